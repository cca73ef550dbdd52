// Reading library and function sources through the hooks, scanning library
// texts for headers and directives, registering and compiling their
// functions, and cutting one function's source out of its library again.

#include "compiler/library_source.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "compiler/compiler.h"
#include "compiler/scanner.h"
#include "compiler/stages.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "engine/code/identifiers.h"
#include "engine/status.h"

namespace oxe {
namespace {

constexpr int kLibraryIncludeDepth = 4;
constexpr char kPragmaLineZero[] = "\n_pragma line 0\n";
constexpr int kPragmaLength = sizeof kPragmaLineZero - 1;
constexpr int kIncludeGap = 32;  // between a text and the included text read after it

using ConvertCharsetHookFn = int (*)(InterpContext* ctx, char* buffer, int bufferSize,
                                     int* length, intptr_t cookie);

// The names the reading hooks receive are identifiers (at most 32 bytes)
// for functions and libraries, but file names for a VZ file or an included
// text: a record that holds a whole file name, so that no name reaches a
// hook cut (a cut name could read another file).
constexpr int kMaxSourceNameLength = 255;

struct SourceName {
  char text[kMaxSourceNameLength + 1];
  int length;
};

SourceName CopySourceName(const char* text, int length) {
  SourceName name{};
  name.length = std::clamp(length, 0, kMaxSourceNameLength);
  std::memcpy(name.text, text, name.length);
  name.text[name.length] = '\0';
  return name;
}

SourceName SourceIdentifierName(InterpContext* ctx, int id) {
  const char* text = nullptr;
  int length = 0;
  if (id == 0 || GetIdentifierText(ctx, id, &text, &length) != kOk) return CopySourceName("", 0);
  return CopySourceName(text, length);
}

// The scans walk a local position: a character read through `text` could
// alias *pos, which would otherwise be read and written at every step.
void SkipToLineEnd(const char* text, int length, int* pos) {
  int at = *pos;
  while (at < length && !IsLineBreak(text[at])) ++at;
  *pos = at;
}

void SkipToStatementEnd(const char* text, int length, int* pos) {
  int at = *pos;
  while (at < length && !IsLineBreak(text[at]) && text[at] != ';') ++at;
  *pos = at;
}

void SkipLineBlanks(const char* text, int length, int* pos) {
  int at = *pos;
  while (at < length && IsBlank(text[at])) ++at;
  *pos = at;
}

// True when something other than blanks follows on the line.
bool MoreOnLine(const char* text, int length, int pos) {
  SkipLineBlanks(text, length, &pos);
  return pos < length && !IsLineBreak(text[pos]);
}

// The scans for use directives and function headers look at every
// statement of a text; most texts (a command line, a script) hold none, and
// a text without the keyword's letters anywhere cannot hold one: one quick
// search over the whole text then spares the walk through its statements.
bool TextContains(const char* text, int length, std::string_view word) {
  return std::string_view(text, static_cast<size_t>(length)).find(word) != std::string_view::npos;
}
bool MayHoldUseDirective(const char* text, int length) { return TextContains(text, length, "use"); }
bool MayHoldFunctionHeader(const char* text, int length) {
  return TextContains(text, length, "function") || TextContains(text, length, "define") ||
         TextContains(text, length, "include");
}

int RaiseNotFound(InterpContext* ctx, bool isLibrary, const SourceName& name) {
  return RaiseDetailedError(ctx, isLibrary ? kLibraryNotFound : kSourceNotFound, -1, 0,
                            name.length, name.text);
}

// Calls the reading hooks in order, each with every suffix, until one reads.
int CallReadHooks(InterpContext* ctx, const SourceName& name, const char* suffixes, bool isLibrary,
                  const char* reference, char* buffer, int bufferSize, int* length,
                  int* firstLine, int* sandboxed) {
  const char* hookName = isLibrary ? "+readlib" : "+readfn";
  for (const ExtFunctionRecord* record = FindExtensionRecord(ctx, hookName, nullptr, 0, nullptr);
       record != nullptr; record = FindExtensionRecord(ctx, hookName, record, 0, nullptr)) {
    if (record->function == nullptr) continue;
    const auto hook = HookFunction<ReadSourceHookFn>(record);
    const intptr_t cookie = RecordCookie(ctx, record);
    int status = kFileNotFound;
    if (suffixes == nullptr) {
      status = hook(ctx, name.text, nullptr, reference, buffer, bufferSize, length, firstLine,
                    sandboxed, cookie);
    } else {
      for (const char* suffix = suffixes; *suffix != '\0' && status == kFileNotFound;
           suffix += std::strlen(suffix) + 1)
        status = hook(ctx, name.text, suffix, reference, buffer, bufferSize, length, firstLine,
                      sandboxed, cookie);
    }
    if (status != kFileNotFound) return status;
  }
  return RaiseNotFound(ctx, isLibrary, name);
}

// Replaces each "include" directive of the text by "\n_pragma line 0\n" and
// the text it names, read into the buffer after the text.
int ExpandIncludes(InterpContext* ctx, const SourceName& textName, const char* suffixes,
                   bool isLibrary, const char* reference, int includeDepth, bool convertCharset,
                   char* buffer, int bufferSize, int* length, int* sandboxed) {
  int pos = 0;
  while (pos < *length) {
    while (pos < *length && (IsBlank(buffer[pos]) || IsLineBreak(buffer[pos]))) ++pos;
    const int keyword = pos;
    const bool ifExists = MatchKeyword(buffer, *length, &pos, "includeifexists");
    if (!ifExists && !MatchKeyword(buffer, *length, &pos, "include")) {
      SkipToStatementEnd(buffer, *length, &pos);
      if (pos < *length) ++pos;
      continue;
    }
    SkipLineBlanks(buffer, *length, &pos);
    const int nameStart = pos;
    const int nameLength = NameRunLength(buffer, *length, pos);
    const int nameEnd = nameStart + nameLength;
    if (nameLength == 0 || MoreOnLine(buffer, *length, nameEnd))
      return RaiseDetailedError(ctx, kIncludeSyntax, -1, 0, textName.length, textName.text);
    if (includeDepth == 0)
      return RaiseDetailedError(ctx, kIncludeDepth, -1, 0, textName.length, textName.text);
    const int at = *length + kIncludeGap;
    if (at >= bufferSize) return kDataOverflow;
    int included = 0;
    int innerSandboxed = 0;
    int status = ReadSource(ctx, buffer + nameStart, nameLength, suffixes, isLibrary, reference,
                            includeDepth - 1, convertCharset, buffer + at, bufferSize - at,
                            &included, nullptr,
                            sandboxed != nullptr && *sandboxed == 0 ? &innerSandboxed : nullptr);
    if (ifExists && (status == kFileNotFound || status == kSourceNotFound ||
                     status == kLibraryNotFound)) {
      // A missing text is no error here.
      if (ctx->pendingError > 0) SetErrorMessage(ctx, 0, nullptr, 0, false);
      status = kOk;
      included = 0;
    }
    if (status != kOk) return status;
    if (innerSandboxed != 0 && sandboxed != nullptr) *sandboxed = 1;
    const int rest = *length - nameEnd;
    if (bufferSize - *length - included - kIncludeGap < rest) return kDataOverflow;
    // rest, gap, included -> included, rest, gap; then over the directive.
    std::rotate(buffer + nameEnd, buffer + at, buffer + at + included);
    std::memmove(buffer + keyword + kPragmaLength, buffer + nameEnd,
                 static_cast<size_t>(included + rest));
    std::memcpy(buffer + keyword, kPragmaLineZero, kPragmaLength);
    *length = keyword + kPragmaLength + included + rest;
    pos = keyword + kPragmaLength;
  }
  return kOk;
}

// --- Used-library records ---------------------------------------------------------

// Registering texts and use directives changes what names resolve to: the
// remembered resolutions are made stale when the change is complete.
class NamesChangeScope {
 public:
  explicit NamesChangeScope(InterpContext* ctx) : ctx_(ctx) {}
  ~NamesChangeScope() { NoteNamesChanged(ctx_); }
  NamesChangeScope(const NamesChangeScope&) = delete;
  NamesChangeScope& operator=(const NamesChangeScope&) = delete;

 private:
  InterpContext* ctx_;
};

int16_t* CodeWords(InterpContext* ctx) { return reinterpret_cast<int16_t*>(CodeArea(ctx)); }

// The slots of the library's used-library record, or null.
int16_t* UsedSlots(InterpContext* ctx, int library, int* count) {
  const int32_t* entry = FunctionEntryAt(ctx, library);
  *count = 0;
  if (entry == nullptr || !IsLibraryEntry(entry) || entry[kEntryCode] <= 0) return nullptr;
  int16_t* record = CodeWords(ctx) + entry[kEntryCode];
  *count = record[kUsedLibrarySlotCountWord];
  return record + record[kUsedLibraryFirstSlotWord];
}

const char* RecordReference(InterpContext* ctx, int library) {
  const int32_t* entry = FunctionEntryAt(ctx, library);
  if (entry == nullptr || !IsLibraryEntry(entry) || entry[kEntryCode] <= 0) return nullptr;
  const auto* text = reinterpret_cast<const char*>(CodeWords(ctx) + entry[kEntryCode] + 2);
  return text[0] != '\0' ? text : nullptr;
}

int GrowUsedLibraryRecord(InterpContext* ctx, int library, const char* reference) {
  int32_t* entry = FunctionEntryAt(ctx, library);
  if (entry == nullptr || !IsLibraryEntry(entry)) return kIllegal;
  int oldCount = 0;
  const int16_t* oldSlots = UsedSlots(ctx, library, &oldCount);
  const int newCount = oldCount < 16 ? oldCount + 16 : 2 * oldCount;
  if (newCount > INT16_MAX) return kCodeOverflow;
  // The reference's directory part, with its NUL.
  int referenceBytes = 1;
  if (reference != nullptr) {
    const int n = static_cast<int>(std::strlen(reference));
    int cut = n;
    while (cut > 0 && reference[cut - 1] != '/' && reference[cut - 1] != '\\') --cut;
    referenceBytes = (cut > 0 ? cut : n) + 1;
  }
  const int32_t limit = ctx->codeSize + ctx->identifierFill / 2 - 1;
  const int32_t start = AlignCodeWords(ctx->codeEnd);
  if (int64_t{start} + 2 * newCount + referenceBytes / 2 + 17 >= limit) return kCodeOverflow;

  int16_t* code = CodeWords(ctx);
  if (oldSlots != nullptr && AlignCodeWords(static_cast<int32_t>(oldSlots + oldCount - code)) == ctx->codeEnd) {
    // The last block: it grows in place.
    int16_t* record = code + entry[kEntryCode];
    for (int i = oldCount; i < newCount; ++i) record[record[0] + i] = -1;
    record[kUsedLibrarySlotCountWord] = static_cast<int16_t>(newCount);
    ctx->codeEnd = AlignCodeWords(static_cast<int32_t>(record + record[0] + newCount - code));
    return kOk;
  }
  int16_t* record = code + start;
  const int referenceWords = (referenceBytes + 1) / 2;
  record[kUsedLibraryFirstSlotWord] = static_cast<int16_t>(2 + referenceWords);
  record[kUsedLibrarySlotCountWord] = static_cast<int16_t>(newCount);
  auto* text = reinterpret_cast<char*>(record + 2);
  std::memset(text, 0, 2 * static_cast<size_t>(referenceWords));
  if (reference != nullptr) std::memcpy(text, reference, referenceBytes - 1);
  int16_t* slots = record + 2 + referenceWords;
  for (int i = 0; i < newCount; ++i) slots[i] = i < oldCount ? oldSlots[i] : -1;
  FunctionEntry(ctx, library)[kEntryCode] = start;
  ctx->codeEnd = AlignCodeWords(start + 2 + referenceWords + newCount);
  return kOk;
}

// Puts `used` last among the library's used libraries.
int AddUsedLibrary(InterpContext* ctx, int library, int used) {
  int count = 0;
  int16_t* slots = UsedSlots(ctx, library, &count);
  int last = -1;  // last occupied slot
  for (int i = 0; i < count; ++i)
    if (slots[i] >= 0) last = i;
  for (int i = 0; i <= last; ++i) {
    if (slots[i] != used) continue;
    for (int j = i; j < last; ++j) slots[j] = slots[j + 1];
    slots[last] = static_cast<int16_t>(used);
    return kOk;
  }
  if (last + 1 >= count) {
    if (const int status = GrowUsedLibraryRecord(ctx, library, nullptr)) return status;
    slots = UsedSlots(ctx, library, &count);
    if (last + 1 >= count) return kIllegal;
  }
  slots[last + 1] = static_cast<int16_t>(used);
  return kOk;
}

int RaiseAtLine(InterpContext* ctx, int code, int line, bool quiet) {
  if (!quiet) ctx->errorLine = line;
  return code;
}

// One pass of registration: the use directives and the headers of one text.
// A failure located on a line of the library's text (and not already in
// some other text) is located in the library, as a compile error in one of
// its functions is in that function.
int LocatedInLibrary(InterpContext* ctx, int library, int status) {
  if (ctx->errorFunction < 0 && ctx->errorLine > 0) ctx->errorFunction = library;
  return status;
}

// The function headers of a library text one after another, with what the
// last one said: its name and class, where it stands, and the directives
// (private, hidden) in force for it.
struct FunctionHeaders {
  const char* text = nullptr;
  int length = 0;
  bool headersRequired = false;
  int line = 1;
  int position = -1;  // the last header's keyword; -1 before the first
  int isPrivate = 0;
  int hidden = 0;
  const char* name = nullptr;
  const char* className = nullptr;
  int nameLength = 0;
  int classLength = 0;

  // The next header: kOk, kEndOfFile past the last, or the scan's fault.
  int Next(InterpContext* ctx) {
    name = nullptr;
    className = nullptr;
    nameLength = 0;
    classLength = 0;
    return ScanFunctionHeader(ctx, text, length, &position, &line, &name, &nameLength, &className,
                              &classLength, &isPrivate, &hidden, headersRequired, false);
  }

  // Registers the function of the last header in `library`; its entry at *index.
  int Register(InterpContext* ctx, int library, bool sandboxed, int alternativeLibrary,
               int* index) const {
    return RegisterFunction(ctx, name, nameLength, className, classLength, library,
                            isPrivate != 0, sandboxed, hidden != 0, alternativeLibrary, index);
  }
};

int RegisterText(InterpContext* ctx, int library, const char* text, int length,
                 const char* reference, int firstLine, bool reloadUsed, bool headersRequired,
                 bool isTopText, int alternativeLibrary, bool sandboxed) {
  if (const int status = ApplyUseDirectives(ctx, library, text, length, reference, firstLine,
                                            reloadUsed, isTopText)) {
    FunctionEntry(ctx, library)[kEntryCode] = std::max(FunctionEntry(ctx, library)[kEntryCode], 0);
    return LocatedInLibrary(ctx, library, status);
  }
  // Without headers required, a text that cannot hold one registers nothing.
  if (!headersRequired && !MayHoldFunctionHeader(text, length)) return kOk;
  FunctionHeaders headers{text, length, headersRequired, firstLine};
  for (;;) {
    const int status = headers.Next(ctx);
    if (status == kEndOfFile) return kOk;
    if (status != kOk) return LocatedInLibrary(ctx, library, status);
    int index = -1;
    const bool isNew = FindFunctionEntry(ctx, headers.name, headers.nameLength, headers.className,
                                         headers.classLength, library, false, nullptr) < 0;
    if (const int registered =
            headers.Register(ctx, library, sandboxed, alternativeLibrary, &index))
      return registered;
    int32_t* entry = FunctionEntry(ctx, index);
    if (isNew && entry[kEntryCode] == kCodePending) entry[kEntryCode] = kCodeKnown;
  }
}

}  // namespace

// --- Reading ------------------------------------------------------------------------------

int ReadSource(InterpContext* ctx, const char* name, int nameLength, const char* suffixes,
               bool isLibrary, const char* reference, int includeDepth, bool convertCharset,
               char* buffer, int bufferSize, int* length, int* firstLine, int* sandboxed) {
  if (nameLength < 0) nameLength = static_cast<int>(std::strlen(name));
  const SourceName wanted = CopySourceName(name, nameLength);
  if (sandboxed != nullptr) *sandboxed = 0;
  if (nameLength > kMaxSourceNameLength) return RaiseNotFound(ctx, isLibrary, wanted);
  int read = 0;
  if (const int status = CallReadHooks(ctx, wanted, suffixes, isLibrary, reference, buffer,
                                       bufferSize, &read, firstLine, sandboxed))
    return status;
  if (buffer == nullptr) return kOk;
  read = std::min(read, bufferSize);
  if (read <= 0) {
    const int status = RaiseNotFound(ctx, isLibrary, wanted);
    TakePendingError(ctx);
    return status;
  }
  if (includeDepth >= 0 && !IsLineBreak(buffer[read - 1])) {
    if (read + 1 >= bufferSize) return kDataOverflow;
    buffer[read++] = '\n';
  }
  if (ctx->bomDetector != nullptr) {
    const int drop = std::clamp(ctx->bomDetector(reinterpret_cast<const unsigned char*>(buffer), read), 0, read);
    std::memmove(buffer, buffer + drop, static_cast<size_t>(read - drop));
    read -= drop;
  }
  if (convertCharset) {
    if (const ExtFunctionRecord* record =
            FindExtensionRecord(ctx, "+convertcharset", nullptr, 0, nullptr);
        record != nullptr && record->function != nullptr) {
      const auto hook = HookFunction<ConvertCharsetHookFn>(record);
      if (const int status = hook(ctx, buffer, bufferSize, &read, RecordCookie(ctx, record)))
        return status;
      read = std::clamp(read, 0, bufferSize);
    }
  }
  if (includeDepth >= 0)
    if (const int status = ExpandIncludes(ctx, wanted, suffixes, isLibrary, reference,
                                          includeDepth, convertCharset, buffer, bufferSize, &read,
                                          sandboxed))
      return status;
  if (length != nullptr) *length = read;
  return kOk;
}

// --- Scanning ----------------------------------------------------------------------------

int ScanFunctionHeader(InterpContext* ctx, const char* text, int length, int* position,
                       int* line, const char** name, int* nameLength, const char** className,
                       int* classLength, int* isPrivate, int* hidden, bool headersRequired,
                       bool quiet) {
  int lineCounter = line != nullptr ? *line : 1;
  int pos = *position;
  bool inside = false;
  if (pos >= 0) {
    // A later call: the scan resumes after the previous header's line.
    int at = pos;
    if (MatchKeyword(text, length, &at, "function") || MatchKeyword(text, length, &at, "define"))
      SkipToLineEnd(text, length, &at);
    pos = at;
    inside = true;
  } else {
    pos = 0;
  }
  for (;;) {
    while (pos < length &&
           SkipBlanksAndComments(ctx, text, length, &pos, true, true, &lineCounter) != kSkippedNothing) {
    }
    if (line != nullptr) *line = lineCounter;
    if (pos >= length) return kEndOfFile;
    *position = pos;
    int at = pos;
    if (MatchKeyword(text, length, &at, "function") && MoreOnLine(text, length, at)) {
      SkipLineBlanks(text, length, &at);
      if (text[at] == '(' || text[at] == '[') {
        // An output list, then '='.
        while (at < length && text[at] != ')' && text[at] != ']' && !IsLineBreak(text[at])) ++at;
        if (at < length && !IsLineBreak(text[at])) ++at;
        SkipLineBlanks(text, length, &at);
        if (at >= length || text[at] != '=' || !MoreOnLine(text, length, at + 1))
          return RaiseAtLine(ctx, kBadFunHeader, lineCounter, quiet);
        ++at;
        SkipLineBlanks(text, length, &at);
      }
      for (int part = 0; part < 2; ++part) {
        if (at >= length || !IsNameStart(text[at]))
          return RaiseAtLine(ctx, kBadFunHeader, lineCounter, quiet);
        *className = nullptr;
        *classLength = 0;
        *name = text + at;
        *nameLength = NameRunLength(text, length, at);
        at += *nameLength;
        if (at + 2 < length && text[at] == ':' && text[at + 1] == ':') {
          *className = *name;
          *classLength = *nameLength;
          at += 2;
          *name = text + at;
          *nameLength = NameRunLength(text, length, at);
          at += *nameLength;
        }
        int after = at;
        SkipLineBlanks(text, length, &after);
        if (part == 1 || after >= length || text[after] != '=') break;
        // That was the single output: the name follows the '='.
        at = after + 1;
        SkipLineBlanks(text, length, &at);
      }
      if (*nameLength == 0) return RaiseAtLine(ctx, kBadFunHeader, lineCounter, quiet);
      return kOk;
    }
    at = pos;
    if (MatchKeyword(text, length, &at, "define") && MoreOnLine(text, length, at)) {
      SkipLineBlanks(text, length, &at);
      if (!IsNameStart(text[at])) return RaiseAtLine(ctx, kBadDefinition, lineCounter, quiet);
      *name = text + at;
      *nameLength = NameRunLength(text, length, at);
      *className = nullptr;
      *classLength = 0;
      return kOk;
    }
    at = pos;
    if (MatchKeyword(text, length, &at, "useifexists") || MatchKeyword(text, length, &at, "use")) {
      SkipToStatementEnd(text, length, &at);
      pos = at;
      continue;
    }
    if (MatchKeyword(text, length, &at, "includeifexists") ||
        MatchKeyword(text, length, &at, "include"))
      return RaiseAtLine(ctx, kIncludeNotPermitted, lineCounter, quiet);
    bool directive = true;
    if (MatchKeyword(text, length, &at, "private")) {
      if (isPrivate != nullptr) *isPrivate = 1;
    } else if (MatchKeyword(text, length, &at, "public")) {
      if (isPrivate != nullptr) *isPrivate = 0;
    } else if (MatchKeyword(text, length, &at, "hideimplementation")) {
      if (hidden != nullptr) *hidden = 1;
    } else if (!MatchKeyword(text, length, &at, "endfunction")) {
      directive = false;
    }
    if (directive) {
      inside = false;
    } else if (MatchKeyword(text, length, &at, "_pragma")) {
      SkipLineBlanks(text, length, &at);
      if (MatchKeyword(text, length, &at, "line")) {
        SkipLineBlanks(text, length, &at);
        if (at < length && IsDecimalDigit(text[at])) {
          int number = 0;
          for (; at < length && IsDecimalDigit(text[at]); ++at)
            number = std::min(number * 10 + (text[at] - '0'), INT32_MAX / 10 - 1);
          lineCounter = number;
        }
      }
    } else if (headersRequired && !inside) {
      return RaiseAtLine(ctx, kExpectedFunHeader, lineCounter, quiet);
    }
    SkipToLineEnd(text, length, &at);
    pos = at;
  }
}

// --- Libraries ----------------------------------------------------------------------------

bool LibraryUsesLibrary(InterpContext* ctx, int used, int library) {
  int count = 0;
  const int16_t* slots = UsedSlots(ctx, library, &count);
  for (int i = 0; i < count; ++i)
    if (slots[i] == used) return true;
  return false;
}

int ApplyUseDirectives(InterpContext* ctx, int library, const char* text, int length,
                       const char* reference, int firstLine, bool reloadUsed, bool isTopText) {
  const NamesChangeScope changes(ctx);
  ctx->errorFunction = -1;
  ctx->errorLine = -1;
  ctx->errorLocationFlag = 0;
  const int32_t* entry = FunctionEntryAt(ctx, library);
  if (entry == nullptr || !IsLibraryEntry(entry)) return kIllegal;
  if (entry[kEntryCode] <= 0 && reference != nullptr)
    if (const int status = GrowUsedLibraryRecord(ctx, library, reference)) return status;

  int line = firstLine;
  int pos = MayHoldUseDirective(text, length) ? 0 : length;
  while (pos < length) {
    while (pos < length &&
           SkipBlanksAndComments(ctx, text, length, &pos, true, true, &line) != kSkippedNothing) {
    }
    if (pos >= length) break;
    const bool ifExists = MatchKeyword(text, length, &pos, "useifexists");
    if (!ifExists && !MatchKeyword(text, length, &pos, "use")) {
      SkipToStatementEnd(text, length, &pos);
      continue;
    }
    for (;;) {
      SkipLineBlanks(text, length, &pos);
      if (pos >= length || !IsNameStart(text[pos])) {
        ctx->errorLine = line;
        return kBadLibName;
      }
      const int nameLength = NameRunLength(text, length, pos);
      const char* name = text + pos;
      pos += nameLength;
      bool skip = false;
      if (ifExists) {
        const int exists = ReadSource(ctx, name, nameLength, nullptr, true, nullptr, -1, false,
                                      nullptr, 0, nullptr, nullptr, nullptr);
        if (exists == kLibraryNotFound) {
          SetErrorMessage(ctx, 0, nullptr, 0, false);  // not an error here
          skip = true;
        }
      }
      if (!skip) {
        int used = -1;
        if (const int status = FindOrAddLibrary(ctx, name, nameLength, false, &used)) {
          ctx->errorLine = line;
          return status;
        }
        if (used != library) {
          if (const int status = AddUsedLibrary(ctx, library, used)) return status;
          if (reloadUsed && !(nameLength >= 4 && std::memcmp(name, "_cli", 4) == 0)) {
            for (int i = 0; i < ctx->functionCount; ++i) {
              const int32_t* f = FunctionEntry(ctx, i);
              if (IsFunctionEntry(f) && OwnerLibrary(f) == used) DeleteFunctionCode(ctx, i);
            }
            if (isTopText) FunctionEntry(ctx, used)[kEntryCode] = kCodePending;
          }
        }
      }
      SkipLineBlanks(text, length, &pos);
      if (pos >= length || text[pos] != ',') break;
      ++pos;
      if (!MoreOnLine(text, length, pos)) {
        ctx->errorLine = line;
        return kBadLibName;
      }
    }
    SkipToStatementEnd(text, length, &pos);
  }
  int32_t* own = FunctionEntry(ctx, library);
  if (own[kEntryCode] == kCodePending) own[kEntryCode] = kCodeKnown;
  return kOk;
}

namespace {

// Reads every library that is still unread, with headers required: kOk, the
// status of the last that could not be read, or the failure of a text read.
int ReadUnreadLibraries(InterpContext* ctx, int library, const char* reference, bool reloadUsed) {
  int remembered = kOk;
  for (;;) {
    int unread = -1;
    for (int i = 1; i < ctx->functionCount && unread < 0; ++i) {
      const int32_t* entry = FunctionEntry(ctx, i);
      if (IsLibraryEntry(entry) && entry[kEntryCode] == kCodePending) unread = i;
    }
    if (unread < 0) return remembered;
    const SourceName name = SourceIdentifierName(ctx, FunctionEntry(ctx, unread)[kEntryOwner]);
    char suffixes[16] = {};
    std::strncpy(suffixes, ctx->libraryExtension ? ctx->libraryExtension : "", sizeof suffixes - 2);
    char* buffer = reinterpret_cast<char*>(DataStack(ctx) + ctx->dataUsed);
    const int size = static_cast<int>(std::min<int64_t>(
        8 * int64_t{ctx->dataCapacity - ctx->dataUsed}, INT32_MAX));
    int read = 0;
    int textFirstLine = 1;
    int sandboxed = 0;
    int status = ReadSource(ctx, name.text, name.length, suffixes, true, reference,
                            kLibraryIncludeDepth, true, buffer, size, &read, &textFirstLine,
                            &sandboxed);
    // A text that does not fit leaves the library unread, so that the
    // host can grow the block and repeat the whole registration.
    if (IsMemoryExhaustion(status)) return status;
    if (status != kOk) {
      FunctionEntry(ctx, unread)[kEntryCode] = kCodeKnown;
      remembered = status;
      continue;
    }
    // The text stays reserved on the data stack while it is processed.
    const int32_t units = (read + 7) / 8;
    ctx->dataUsed += units;
    const int alternative = LibraryUsesLibrary(ctx, unread, library) ? library : -1;
    status = RegisterText(ctx, unread, buffer, read, reference, textFirstLine, reloadUsed, true,
                          false, alternative, sandboxed != 0);
    ctx->dataUsed -= units;
    if (status != kOk) return status;
  }
}

}  // namespace

int RegisterLibrarySource(InterpContext* ctx, int library, const char* text, int length,
                          const char* reference, int firstLine, bool reloadUsed,
                          bool headersRequired) {
  const NamesChangeScope changes(ctx);
  ctx->errorFunction = -1;
  ctx->errorLine = -1;
  ctx->errorLocationFlag = 0;
  const int registered = RegisterText(ctx, library, text, length, reference, firstLine, reloadUsed,
                                      headersRequired, true, -1, false);
  if (registered == kOk) return ReadUnreadLibraries(ctx, library, reference, reloadUsed);
  if (IsMemoryExhaustion(registered)) return registered;
  // A text that fails past its use directives has named its libraries all
  // the same: they are read now, else the next text registered anywhere
  // (the next command line) would read them and fail for a library it
  // never named. A library that cannot be read is the failure reported,
  // as it comes first in the text; otherwise the text's own.
  const int32_t errorFunction = ctx->errorFunction, errorLine = ctx->errorLine;
  const uint8_t errorLocationFlag = ctx->errorLocationFlag;
  ctx->errorFunction = -1;
  ctx->errorLine = -1;
  ctx->errorLocationFlag = 0;
  const int read = ReadUnreadLibraries(ctx, library, reference, reloadUsed);
  if (read != kOk) return read;
  ctx->errorFunction = errorFunction;
  ctx->errorLine = errorLine;
  ctx->errorLocationFlag = errorLocationFlag;
  return registered;
}

namespace {

// What the header scan below leaves for a text of statements without
// headers or use directives: the functions still pending are loaded when a
// statement starts past the text's first character, as the scan finds when
// it has walked past a first statement (it records each statement's start).
int FinishStatementsText(InterpContext* ctx, const char* text, int length) {
  int pos = 0;
  const auto skip = [&]() {
    int line = 1;
    while (pos < length &&
           SkipBlanksAndComments(ctx, text, length, &pos, true, true, &line) != kSkippedNothing) {
    }
  };
  skip();
  if (pos >= length) return kOk;
  if (pos == 0) {
    SkipToLineEnd(text, length, &pos);
    skip();
    if (pos >= length) return kOk;
  }
  return LoadPendingFunctions(ctx, false);
}

}  // namespace

int LoadLibraryText(InterpContext* ctx, int library, const char* text, int length,
                    const char* reference, int firstLine, bool sandboxed, bool deleteOldCode,
                    bool allowStatements) {
  const NamesChangeScope changes(ctx);
  if (const int status = RegisterLibrarySource(ctx, library, text, length, reference, firstLine,
                                               true, !allowStatements))
    return status;
  if (allowStatements && !MayHoldFunctionHeader(text, length) && !MayHoldUseDirective(text, length))
    return FinishStatementsText(ctx, text, length);
  FunctionHeaders headers{text, length, !allowStatements, firstLine};
  for (;;) {
    const int status = headers.Next(ctx);
    if (status == kEndOfFile) break;
    if (status != kOk) return status;
    if (headers.nameLength > kMaxNameLength || headers.classLength > kMaxNameLength) {
      const SourceName shown = CopySourceName(
          headers.nameLength > kMaxNameLength ? headers.name : headers.className, kMaxNameLength);
      return RaiseDetailedError(ctx, kNameTooLong, -1, 0, shown.length, shown.text);
    }
    int index = -1;
    if (const int registered = headers.Register(ctx, library, sandboxed, -1, &index))
      return registered;
    // Registration above made the entry first, without the flag: the
    // functions of a sandboxed text must not run with full rights.
    if (sandboxed) FunctionEntry(ctx, index)[kEntryOwner] |= static_cast<int32_t>(kSandboxedFunctionBit);
    if (deleteOldCode && FunctionEntry(ctx, index)[kEntryCode] > 0) DeleteFunctionCode(ctx, index);
    if (const int compiled =
            CompileFunctionEntry(ctx, index, text + headers.position, length - headers.position,
                                 true, headers.line, false))
      return compiled;
  }
  if (headers.position <= 0) return kOk;
  return LoadPendingFunctions(ctx, false);
}

// --- One function's source -----------------------------------------------------------------

int GetFunctionSourceText(InterpContext* ctx, int index, char* buffer, int bufferSize, int* length,
                          int* firstLine) {
  const int32_t* entry = FunctionEntryAt(ctx, index);
  if (entry == nullptr || !IsFunctionEntry(entry)) return kUndefinedFunOrVar;
  if (firstLine != nullptr) *firstLine = 1;
  const SourceName name = SourceIdentifierName(ctx, entry[kEntryKey]);
  const SourceName qualifier = SourceIdentifierName(ctx, entry[kEntryQualifier]);
  const int library = OwnerLibrary(entry);
  if (library == 0)
    return ReadSource(ctx, name.text, name.length, kFunctionFileSuffixes, false, nullptr, -1,
                      false, buffer, bufferSize, length, nullptr, nullptr);

  const int32_t* libraryEntry = FunctionEntryAt(ctx, library);
  if (libraryEntry == nullptr || !IsLibraryEntry(libraryEntry)) return kUndefinedFunOrVar;
  const SourceName libraryName = SourceIdentifierName(ctx, libraryEntry[kEntryOwner]);
  char suffixes[16] = {};
  std::strncpy(suffixes, ctx->libraryExtension ? ctx->libraryExtension : "", sizeof suffixes - 2);
  int read = 0;
  int textFirstLine = 1;
  if (const int status = ReadSource(ctx, libraryName.text, libraryName.length, suffixes, true,
                                    RecordReference(ctx, library), kLibraryIncludeDepth, true,
                                    buffer, bufferSize, &read, &textFirstLine, nullptr))
    return status;
  int position = -1;
  int line = 1;
  for (;;) {
    const char* found = nullptr;
    const char* className = nullptr;
    int foundLength = 0;
    int classLength = 0;
    const int status = ScanFunctionHeader(ctx, buffer, read, &position, &line, &found,
                                          &foundLength, &className, &classLength, nullptr,
                                          nullptr, true, false);
    if (status == kEndOfFile) return RaiseNotFound(ctx, false, name);
    if (status != kOk) return status;
    if (foundLength == name.length && std::memcmp(found, name.text, foundLength) == 0 &&
        classLength == qualifier.length &&
        (classLength == 0 || std::memcmp(className, qualifier.text, classLength) == 0)) {
      std::memmove(buffer, buffer + position, static_cast<size_t>(read - position));
      if (length != nullptr) *length = read - position;
      if (firstLine != nullptr) *firstLine = line + textFirstLine - 1;
      return kOk;
    }
  }
}

}  // namespace oxe

namespace oxe {

bool IsPlainScriptText(InterpContext* ctx, const char* text, int length) {
  int position = 0;
  for (;;) {
    while (position < length) {
      const int before = position;
      SkipBlanksAndComments(ctx, text, length, &position, true, true, nullptr);
      if (position == before) break;
    }
    if (position >= length) return true;
    int at = position;
    if (MatchKeyword(text, length, &at, "useifexists") || MatchKeyword(text, length, &at, "use") ||
        MatchKeyword(text, length, &at, "includeifexists") ||
        MatchKeyword(text, length, &at, "include")) {
      while (position < length && text[position] != '\n' && text[position] != '\r') ++position;
      continue;
    }
    for (const char* keyword : {"function", "define", "public", "private", "hideimplementation"}) {
      at = position;
      if (MatchKeyword(text, length, &at, keyword)) return false;
    }
    return true;
  }
}

int UseLibraryByName(InterpContext* ctx, const char* name, int nameLength, int library,
                     int* index) {
  if (nameLength < 0) nameLength = static_cast<int>(std::strlen(name));
  char text[4 + kMaxNameLength] = "use ";
  int n = 0;
  while (n < nameLength && n < kMaxNameLength - 1 && name[n] != '.' && name[n] != '\0') {
    text[4 + n] = name[n];
    ++n;
  }
  if (const int status = RegisterLibrarySource(ctx, library, text, 4 + n, nullptr, 1, false, false))
    return status;
  return FindOrAddLibrary(ctx, text + 4, n, true, index);
}

int GetFunctionLibraryName(InterpContext* ctx, int index, const char** name, int* nameLength) {
  const int32_t* entry = FunctionEntryAt(ctx, index);
  if (entry == nullptr || !IsFunctionEntry(entry)) return kUndefinedFunOrVar;
  const int library = OwnerLibrary(entry);
  if (library <= 0 || library >= ctx->functionCount) return kSourceNotFound;
  return GetIdentifierText(ctx, FunctionEntry(ctx, library)[kEntryOwner], name, nameLength);
}

}  // namespace oxe
