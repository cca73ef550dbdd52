#include "engine/errors/errors.h"

#include <cstring>

#include "base/number_format.h"
#include "base/strings.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/frames/frames.h"
#include "engine/extensions/extensions.h"
#include "engine/values/heap.h"
#include "engine/code/identifiers.h"
#include "engine/values/push.h"
#include "engine/status.h"
#include "engine/descriptors/fd.h"
#include "base/char_class.h"

namespace oxe {
namespace {

constexpr char kMessageTableHook[] = "+errmsgtable";

// What every code means while no message table is registered.
const ErrMsgRecord kNoTableShort = {0, "error", "Error"};
const ErrMsgRecord kNoTableDetailed = {0, "error", "Error %e"};

constexpr int kMaxRaiserName = 68;      // errorFunctionName holds 68 bytes and a NUL
constexpr int kMaxShownRaiserName = 32;
constexpr int kMaxLocationName = 66;    // in a stored message
constexpr int kMaxPrintedMessage = 123;
constexpr int kMaxNamePrefix = 32;      // %n
// Below this many bytes of free data stack a template is expanded on the
// machine stack instead, so that an error raised because the data stack is
// full still gets its whole message.
constexpr int kLocalWorkBytes = 512;

constexpr int kNoFunction = -1;
constexpr int kInlineCode = -2;

constexpr char kInlineName[] = "(inline)";

// From `index` outward, the first frame that runs named code or was called
// by the host; -1 when there is none.
int SkipUnnamedFrames(InterpContext* ctx, int index) {
  for (; index >= 0; index = PreviousFrame(ctx, index)) {
    const int32_t* frame = FrameAt(ctx, index);
    if (frame[kFrameFunctionIndex] != kNoFunction || frame[kFrameCallerSegment] == 0)
      return index;
  }
  return -1;
}

// --- Identifiers and function names -------------------------------------------

// Text of identifier `id`, refusing ids that do not lie in the table.
bool IdentifierText(InterpContext* ctx, int id, const char** text, int* length) {
  if (id >= 0 || id < ctx->identifierFill) return false;
  if (GetIdentifierText(ctx, id, text, length) != kOk) return false;
  return int64_t{id} + 1 + *length <= 0;
}

bool AppendIdentifier(InterpContext* ctx, char* buf, int* position, int id, int size) {
  const char* text;
  int length;
  if (!IdentifierText(ctx, id, &text, &length)) return false;
  AppendBytes(buf, position, text, length, size);
  return true;
}

// Copies at most size - 1 bytes and a NUL; answers the bytes copied.
int CopyText(char* buffer, int size, const char* text, int length) {
  if (buffer == nullptr || size <= 0) return 0;
  int position = 0;
  AppendBytes(buffer, &position, text, length, size);
  buffer[position] = '\0';
  return position;
}

// The raiser name recorded for a frame running `function`.
void NameRaiserAfterFunction(InterpContext* ctx, int function) {
  if (function == kInlineCode) {
    SetErrorFunctionName(ctx, kInlineName, -1);
    return;
  }
  const char* text;
  int length;
  if (function >= 0 && GetFunctionName(ctx, function, &text, &length) == kOk)
    SetErrorFunctionName(ctx, text, length);
}

// --- Error blocks -----------------------------------------------------------------

// Text of an error block (the code as a double, then the text and its NUL,
// then a byte that is 1 when the error was raised within a sandbox), read
// no further than the block reaches.
bool ErrorBlockText(InterpContext* ctx, int32_t block, const char** text, int* length) {
  if (block <= 0 || block >= ctx->heapCells) return false;
  const uint32_t header = HeapHeaderAt(ctx, block - 1);
  const int64_t cells = header & kHeapSizeMask;
  if ((header & kHeapInUseBit) == 0 || cells < 1 || block + cells > ctx->heapCells) return false;
  const char* bytes = reinterpret_cast<const char*>(GetHeapCell(ctx, block) + 1);
  const int64_t room = 8 * (cells - 1);
  int n = 0;
  while (n < room && bytes[n] != '\0') ++n;
  *text = bytes;
  *length = n;
  return true;
}

// Replaces the pending error by a block holding the code and the text, with
// " (name;line)" when asked for and the line is above 1.
int StoreError(InterpContext* ctx, int code, const char* text, int length, bool withLocation,
               bool recordLocation) {
  if (ctx->pendingError > 0) FreeHeapCell(ctx, ctx->pendingError);
  ctx->pendingError = -1;
  if (code == 0 && text == nullptr) return kOk;
  if (text == nullptr) {
    const ErrMsgRecord* record = FindErrorRecord(ctx, code, false);
    text = record != nullptr ? record->message : "Error";
    length = -1;
  }
  if (length < 0) length = StringLength(text);
  if (recordLocation) RecordErrorLocation(ctx, code, 0);

  // The suffix is built first so that the block is sized to what it holds.
  char suffix[2 + kMaxLocationName + 1 + 11 + 2];
  int suffixLength = 0;
  if (withLocation) {
    char name[kMaxLocationName + 1];
    const int line = GetErrorLocation(ctx, name, sizeof name, nullptr, 0);
    if (line > 1) {
      const int size = sizeof suffix;
      AppendCString(suffix, &suffixLength, " (", size);
      if (name[0] != '\0') {
        AppendCString(suffix, &suffixLength, name, size);
        AppendCString(suffix, &suffixLength, ";", size);
      }
      FormatInt32Decimal(suffix, &suffixLength, line, false, 0, false, false, false, 1, size);
      AppendCString(suffix, &suffixLength, ")", size);
    }
  }

  const int64_t cells = 1 + (int64_t{length} + suffixLength + 2 + 7) / 8;
  if (cells > kHeapSizeMask) return kObjectTooLarge;
  int32_t block = 0;
  const int status = AllocHeapCells(ctx, static_cast<int>(cells), &block);
  if (status != kOk) return status;
  uint64_t* cell = GetHeapCell(ctx, block);
  const double codeValue = code;
  std::memcpy(cell, &codeValue, sizeof codeValue);
  char* bytes = reinterpret_cast<char*>(cell + 1);
  std::memcpy(bytes, text, length);
  std::memcpy(bytes + length, suffix, suffixLength);
  bytes[length + suffixLength] = '\0';
  bytes[length + suffixLength + 1] = IsWithinSandbox(ctx) ? 1 : 0;
  ctx->pendingError = block;
  return kOk;
}

// The identifier of a code: the interned one for a negative code, the
// table's for a positive one; empty for 0 and for codes without one.
void ErrorIdentifierText(InterpContext* ctx, int code, const char** text, int* length) {
  *text = "";
  *length = 0;
  if (code < 0) {
    IdentifierText(ctx, code, text, length);
  } else if (code > 0) {
    const ErrMsgRecord* record = FindErrorRecord(ctx, code, false);
    if (record != nullptr && record->identifier != nullptr) {
      *text = record->identifier;
      *length = StringLength(record->identifier);
    }
  }
}

// --- Templates ----------------------------------------------------------------------

struct ErrorDetails {
  int code;
  int variableIndex;  // < 0: not given
  int identifierId;   // 0: not given
  int number;         // < 0: not given
  const char* text;   // null: not given
};

void AppendQuoted(char* buf, int* position, const char* text, int length, int size) {
  AppendCString(buf, position, "'", size);
  AppendBytes(buf, position, text, length, size);
  AppendCString(buf, position, "'", size);
}

// Writes the template with its conversions replaced; answers the length.
int ExpandTemplate(InterpContext* ctx, const char* tpl, const ErrorDetails& d, char* buf,
                   int size) {
  int pos = 0;
  int i = 0;
  while (tpl[i] != '\0') {
    if (tpl[i] != '%') {
      AppendBytes(buf, &pos, tpl + i, 1, size);
      ++i;
      continue;
    }
    const int conversion = i;
    const char letter = tpl[i + 1];
    if (letter == '\0') break;
    i += 2;
    bool given = true;  // a name-like detail not given also takes the blank after it
    switch (letter) {
      case 'v': {
        const char* name = d.variableIndex >= 0 ? LocalNameSlot(ctx, d.variableIndex) : nullptr;
        given = name != nullptr;
        if (given) {
          AppendQuoted(buf, &pos, name, StoredNameLength(name), size);
        }
        break;
      }
      case 'n': {
        given = d.text != nullptr && IsNameChar(d.text[0]);
        if (given) {
          int length = 0;
          while (length < kMaxNamePrefix && IsNameChar(d.text[length])) ++length;
          AppendQuoted(buf, &pos, d.text, length, size);
        }
        break;
      }
      case 'f': {
        const char* text;
        int length;
        given = d.identifierId != 0 && IdentifierText(ctx, d.identifierId, &text, &length);
        if (given) AppendQuoted(buf, &pos, text, length, size);
        break;
      }
      case 's':
        given = d.text != nullptr;
        if (given) AppendQuoted(buf, &pos, d.text, StringLength(d.text), size);
        break;
      case 'S':
        given = d.text != nullptr && d.number > 0;
        if (given) AppendQuoted(buf, &pos, d.text, d.number, size);
        break;
      case 'i':
        if (d.number >= 0) {
          FormatInt32Decimal(buf, &pos, d.number, false, 0, false, false, false, 1, size);
        } else if (conversion > 0 && tpl[conversion - 1] == '(' && tpl[i] == ')') {
          // "(%i)" without a number goes altogether, with the blank after it.
          if (pos > 0 && buf[pos - 1] == '(') --pos;
          ++i;
          if (tpl[i] == ' ') ++i;
        }
        continue;
      case 'c':
        if (d.number >= 32 && d.number <= 126) {
          const char c = static_cast<char>(d.number);
          AppendQuoted(buf, &pos, &c, 1, size);
        } else if (d.number >= 0) {
          FormatInt32Hex(buf, &pos, static_cast<uint32_t>(d.number), 0, false, false, true, 2,
                         size);
        }
        continue;
      case 'e':
        FormatInt32Decimal(buf, &pos, d.code, false, 0, false, false, false, 1, size);
        continue;
      default:
        continue;  // an unknown conversion writes nothing
    }
    if (!given && tpl[i] == ' ') ++i;
  }
  return pos;
}

// True when `p` points into the free part of the data stack.
bool InFreeDataSpace(InterpContext* ctx, const char* p) {
  if (p == nullptr) return false;
  const auto at = reinterpret_cast<uintptr_t>(p);
  const auto start = reinterpret_cast<uintptr_t>(DataStack(ctx) + ctx->dataUsed);
  const auto end = reinterpret_cast<uintptr_t>(DataStack(ctx) + ctx->dataCapacity);
  return at >= start && at < end;
}

}  // namespace

// --- Message tables ------------------------------------------------------------------

const ErrMsgRecord* FindErrorRecord(InterpContext* ctx, int code, bool detailed) {
  bool anyTable = false;
  for (const ExtFunctionRecord* hook = nullptr;
       (hook = FindExtensionRecord(ctx, kMessageTableHook, hook, 0, nullptr)) != nullptr;) {
    const auto* table = reinterpret_cast<const ErrMsgRecord*>(hook->function);
    if (table == nullptr) continue;
    anyTable = true;
    const ErrMsgRecord* first = nullptr;
    for (const ErrMsgRecord* r = table; r->message != nullptr; ++r) {
      if (r->code != code) continue;
      if (first != nullptr) return r;  // the detailed record
      first = r;
      if (!detailed) break;
    }
    if (first != nullptr) return first;
  }
  if (anyTable) return nullptr;
  return detailed ? &kNoTableDetailed : &kNoTableShort;
}

int FindErrorCode(InterpContext* ctx, const char* identifier, int length) {
  for (const ExtFunctionRecord* hook = nullptr;
       (hook = FindExtensionRecord(ctx, kMessageTableHook, hook, 0, nullptr)) != nullptr;) {
    const auto* table = reinterpret_cast<const ErrMsgRecord*>(hook->function);
    if (table == nullptr) continue;
    for (const ErrMsgRecord* r = table; r->message != nullptr; ++r)
      if (r->identifier != nullptr && EqualStrings(r->identifier, -1, identifier, length, false))
        return r->code;
  }
  return 0;
}

// --- Raising ----------------------------------------------------------------------------

int SetErrorMessage(InterpContext* ctx, int code, const char* text, int length,
                    bool withLocation) {
  return StoreError(ctx, code, text, length, withLocation, true);
}

void TakePendingError(InterpContext* ctx) {
  // The last error is replaced only by a newer one, so that it never names a
  // freed block.
  if (ctx->pendingError > 0) {
    if (ctx->lastError > 0) FreeHeapCell(ctx, ctx->lastError);
    ctx->lastError = ctx->pendingError;
  }
  ctx->pendingError = -1;
}

bool LastErrorRaisedWithinSandbox(InterpContext* ctx) {
  const char* text = nullptr;
  int length = 0;
  if (!ErrorBlockText(ctx, ctx->lastError, &text, &length)) return false;
  const int64_t room = 8 * (int64_t{HeapHeaderAt(ctx, ctx->lastError - 1) & kHeapSizeMask} - 1);
  return length + 1 < room && text[length + 1] == 1;
}

int LastErrorCode(InterpContext* ctx) {
  const char* text = nullptr;
  int length = 0;
  if (!ErrorBlockText(ctx, ctx->lastError, &text, &length)) return 0;
  double code = 0;
  std::memcpy(&code, GetHeapCell(ctx, ctx->lastError), sizeof code);
  return static_cast<int>(code);
}

int ReplaceLastError(InterpContext* ctx, int code, const char* text, int length) {
  // Where the message cannot be stored the error location is kept as the
  // failure left it.
  const int32_t function = ctx->errorFunction;
  const int32_t line = ctx->errorLine;
  const uint8_t flag = ctx->errorLocationFlag;
  int status = SetErrorMessage(ctx, code, text, length, false);
  if (status != kOk && ctx->lastError > 0) {
    FreeHeapCell(ctx, ctx->lastError);
    ctx->lastError = -1;
    status = SetErrorMessage(ctx, code, text, length, false);
  }
  ctx->errorFunction = function;
  ctx->errorLine = line;
  ctx->errorLocationFlag = flag;
  TakePendingError(ctx);
  return status;
}

int RaiseDetailedError(InterpContext* ctx, int code, int variableIndex, int identifierId,
                       int number, const char* text) {
  const ErrMsgRecord* record = FindErrorRecord(ctx, code, !IsInHiddenFunction(ctx));

  // The upper half of the free data stack, unless the text to quote lies in
  // that space or the space is small.
  char local[kLocalWorkBytes];
  char* buffer = local;
  int size = kLocalWorkBytes;
  const int64_t halfUnits = (int64_t{ctx->dataCapacity} - ctx->dataUsed) / 2;
  if (halfUnits * 8 > kLocalWorkBytes && !InFreeDataSpace(ctx, text)) {
    const int64_t units = halfUnits < INT32_MAX / 8 ? halfUnits : INT32_MAX / 8;
    buffer = reinterpret_cast<char*>(DataStack(ctx) + ctx->dataCapacity - units);
    size = static_cast<int>(8 * units);
  }

  int length = 0;
  if (record == nullptr) {
    AppendCString(buffer, &length, "Error ", size);
    FormatInt32Decimal(buffer, &length, code, false, 0, false, false, false, 1, size);
  } else {
    const ErrorDetails details = {code, variableIndex, identifierId, number, text};
    length = ExpandTemplate(ctx, record->message, details, buffer, size);
  }
  SetErrorMessage(ctx, code, buffer, length, false);
  return code;
}

int RaiseErrorById(InterpContext* ctx, const char* identifier, int idLength,
                   const char* message, int msgLength) {
  int code = kUserError;
  if (identifier != nullptr) {
    if (idLength < 0) idLength = StringLength(identifier);
    code = FindErrorCode(ctx, identifier, idLength);
    if (code == 0) {
      const int status =
          InternIdentifier(ctx, identifier, idLength, kMaxErrorIdLength, &code);
      if (status != kOk) return status;
    }
  }
  if (message != nullptr) {
    if (msgLength < 0) msgLength = StringLength(message);
    if (msgLength > 0) SetErrorMessage(ctx, code, message, msgLength, false);
  }
  return code;
}

// --- Where it happened ---------------------------------------------------------------------

void RecordErrorLocation(InterpContext* ctx, int code, int line) {
  int frame = SkipUnnamedFrames(ctx, ctx->currentFrame);
  if (ctx->errorLocationFlag && frame >= 0) {
    // Raised on behalf of the caller: the raiser is named, the caller located.
    const int32_t* header = FrameAt(ctx, frame);
    if (ctx->errorFunctionName[0] == '\0' && code != kHalted)
      NameRaiserAfterFunction(ctx, header[kFrameFunctionIndex]);
    // The base frame has no caller: the location stays with it.
    const int caller = PreviousFrame(ctx, frame);
    if (header[kFrameCallerSegment] != 0 && caller >= 0) frame = SkipUnnamedFrames(ctx, caller);
  }
  const int32_t* header = frame >= 0 ? FrameAt(ctx, frame) : nullptr;
  ctx->errorLocationCode = code;
  ctx->errorFunction = header != nullptr ? header[kFrameFunctionIndex] : kNoFunction;
  ctx->errorLine = line > 0 ? line : header != nullptr ? header[kFrameCurrentLine] : -1;
}

void ClearErrorLocation(InterpContext* ctx) {
  ctx->errorLocationCode = 0;
  ctx->errorLine = 0;
  ctx->errorFunction = kNoFunction;
  ctx->errorFunctionName[0] = '\0';
}

int GetErrorLocation(InterpContext* ctx, char* nameBuffer, int nameSize, char* raiserBuffer,
                     int raiserSize) {
  if (nameBuffer != nullptr && nameSize > 0) {
    if (ctx->errorFunction == kInlineCode)
      CopyText(nameBuffer, nameSize, kInlineName, StringLength(kInlineName));
    else if (ctx->errorFunction < 0)
      nameBuffer[0] = '\0';
    else
      FormatFunctionName(ctx, ctx->errorFunction, nameBuffer, nameSize, nullptr);
  }
  if (raiserBuffer != nullptr && raiserSize > 0) {
    const char* raiser = ctx->errorFunctionName;
    if (static_cast<unsigned char>(raiser[0]) > ' ') {
      int length = 0;
      while (length < kMaxShownRaiserName && raiser[length] != '\0') ++length;
      CopyText(raiserBuffer, raiserSize, raiser, length);
    } else {
      raiserBuffer[0] = '\0';
    }
  }
  return ctx->errorLine;
}

void SetErrorFunctionName(InterpContext* ctx, const char* name, int length) {
  if (name == nullptr) {
    ctx->errorFunctionName[0] = '\0';
    return;
  }
  const int copied = CopyStringBounded(ctx->errorFunctionName, kMaxRaiserName, name, length);
  ctx->errorFunctionName[copied] = '\0';
}

// --- Function names ------------------------------------------------------------------------

int GetFunctionName(InterpContext* ctx, int index, const char** text, int* length) {
  static const char kNone[] = "(none)";
  static const char kBase[] = "(base)";
  const char* answer = kNone;
  int answerLength = sizeof kNone - 1;
  if (index >= ctx->functionCount) return kUndefinedFunction;
  if (index >= 0) {
    // A function is named by its key; a library (or variable) entry by the
    // identifier it records, the root library by nothing.
    const int32_t* entry = FunctionEntry(ctx, index);
    const int id = entry[kEntryKey] < 0 ? entry[kEntryKey] : entry[kEntryOwner];
    if (!IdentifierText(ctx, id, &answer, &answerLength)) {
      answer = kBase;
      answerLength = sizeof kBase - 1;
    }
  }
  if (text != nullptr) *text = answer;
  if (length != nullptr) *length = answerLength;
  return kOk;
}

void FormatFunctionName(InterpContext* ctx, int index, char* buffer, int size, int* length) {
  int pos = 0;
  if (buffer != nullptr && size > 0) {
    const int32_t* entry = FunctionEntryAt(ctx, index);
    if (entry != nullptr && entry[kEntryKey] < 0) {
      const uint32_t owner = static_cast<uint32_t>(entry[kEntryOwner]);
      // Library 0 is the root, which has no name.
      const int libraryIndex = static_cast<int>(owner & kOwnerLibraryMask);
      const int32_t* library = libraryIndex != 0 ? FunctionEntryAt(ctx, libraryIndex) : nullptr;
      if (library != nullptr && library[kEntryKey] == 0 &&
          AppendIdentifier(ctx, buffer, &pos, library[kEntryOwner], size)) {
        AppendCString(buffer, &pos, (owner & kPrivateFunctionBit) != 0 ? "/." : "/", size);
      }
      if (entry[kEntryQualifier] != 0 &&
          AppendIdentifier(ctx, buffer, &pos, entry[kEntryQualifier], size))
        AppendCString(buffer, &pos, "::", size);
      AppendIdentifier(ctx, buffer, &pos, entry[kEntryKey], size);
    } else {
      const char* text;
      int textLength;
      if (GetFunctionName(ctx, index, &text, &textLength) == kOk)
        AppendBytes(buffer, &pos, text, textLength, size);
    }
    buffer[pos] = '\0';
  }
  if (length != nullptr) *length = pos;
}

int CountFunctions(InterpContext* ctx) {
  int count = 0;
  for (int i = 0; i < ctx->functionCount; ++i)
    if (FunctionEntry(ctx, i)[kEntryKey] < 0) ++count;
  return count;
}

int GetFunctionNameByPosition(InterpContext* ctx, int n, char* buffer, int size) {
  int64_t skip = int64_t{n} + 1;
  if (skip < 0) return kBadArg;
  for (int i = 0; i < ctx->functionCount; ++i) {
    if (FunctionEntry(ctx, i)[kEntryKey] >= 0) continue;
    if (skip-- == 0) {
      FormatFunctionName(ctx, i, buffer, size, nullptr);
      return kOk;
    }
  }
  return kBadArg;
}

// --- Reading and printing ----------------------------------------------------------------------

char* GetErrorText(InterpContext* ctx, int code, bool takePending, char* buffer, int size,
                   int* length) {
  const char* text = "";
  int textLength = 0;
  if (takePending && code > 0 && ctx->pendingError > 0) {
    TakePendingError(ctx);
    ErrorBlockText(ctx, ctx->lastError, &text, &textLength);
  } else if ((takePending && code >= 0 && code != kUserError) || ctx->lastError <= 0) {
    if (code != 0) {
      const ErrMsgRecord* record = FindErrorRecord(ctx, code, false);
      if (record == nullptr) {
        CopyText(buffer, size, "", 0);
        if (length != nullptr) *length = 0;
        return nullptr;
      }
      text = record->message;
      textLength = StringLength(text);
    }
  } else {
    ErrorBlockText(ctx, ctx->lastError, &text, &textLength);
  }
  const int copied = CopyText(buffer, size, text, textLength);
  if (length != nullptr) *length = copied;
  return buffer != nullptr ? buffer + copied : nullptr;
}

void PrintError(InterpContext* ctx, int code, bool takePending) {
  char message[kMaxPrintedMessage + 1];
  int length = 0;
  GetErrorText(ctx, code, takePending, message, sizeof message, &length);
  if (takePending) {
    // Stored back so that the last error holds what was printed. The location
    // recorded when the error was raised stays: it is what is printed next.
    StoreError(ctx, code, message, length, false, false);
    TakePendingError(ctx);
  }
  if (length == 0) return;
  if (const char* prefix = ctx->errorMessagePrefix)
    WriteToFd(ctx, kFdError, prefix, StringLength(prefix));
  WriteToFd(ctx, kFdError, message, length);

  char name[128];
  char raiser[kMaxShownRaiserName + 1];
  const int line = GetErrorLocation(ctx, name, sizeof name, raiser, sizeof raiser);
  char tail[sizeof name + sizeof raiser + 32];
  const int size = sizeof tail;
  int pos = 0;
  if (name[0] != '\0' || line > 1) {
    const bool showName = name[0] != '\0' && std::strcmp(name, "(base)") != 0;
    AppendCString(tail, &pos, " (", size);
    if (showName) AppendCString(tail, &pos, name, size);
    if (showName && line > 0) AppendCString(tail, &pos, ";", size);
    if (line > 1 || (showName && line > 0))
      FormatInt32Decimal(tail, &pos, line, false, 0, false, false, false, 1, size);
    if (pos == 2) pos = 0;  // nothing between the parentheses
    else AppendCString(tail, &pos, ")", size);
  }
  if (raiser[0] != '\0') {
    AppendCString(tail, &pos, " '", size);
    AppendCString(tail, &pos, raiser, size);
    AppendCString(tail, &pos, "'", size);
  }
  if (pos > 0) WriteToFd(ctx, kFdError, tail, pos);
  WriteNewlineToFd(ctx, kFdError);
}

void SetErrorMessagePrefix(InterpContext* ctx, const char* text) { ctx->errorMessagePrefix = text; }

int PushErrorIdentifier(InterpContext* ctx, int code) {
  const char* text;
  int length;
  ErrorIdentifierText(ctx, code, &text, &length);
  uint16_t* chars = nullptr;
  const int status = PushString(ctx, length, &chars);
  if (status != kOk || length == 0) return status;
  // Fetched again: an identifier lies in the block, and nothing in it is
  // kept across a push.
  ErrorIdentifierText(ctx, code, &text, &length);
  for (int i = 0; i < length; ++i) chars[i] = static_cast<unsigned char>(text[i]);
  return kOk;
}

}  // namespace oxe
