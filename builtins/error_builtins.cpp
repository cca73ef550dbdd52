#include "builtins/error_builtins.h"

#include <cstring>

#include "base/strings.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/descriptors/fd.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"
#include "engine/vm/vm_calls.h"

namespace oxe {
namespace {

// The code kept in the last error's block, or `otherwise` when there is none.
int LastErrorCode(InterpContext* ctx, int otherwise) {
  if (ctx->lastError <= 0) return otherwise;
  double code;
  std::memcpy(&code, GetHeapCell(ctx, ctx->lastError), sizeof code);
  return static_cast<int>(code);
}

// The buffer length that reserves half the free space: the decoding commit
// keeps a copy of the bytes above the buffer.
constexpr int kHalfOfFreeSpace = -2;

// Pushes the message of the last error as a string. The message holds the
// bytes that error's formatting wrote through the source character set, so
// it is decoded by the same set: a character beyond ASCII comes back as one
// character, not as the bytes that encode it.
int PushLastMessage(InterpContext* ctx) {
  int length = kHalfOfFreeSpace;
  char* buffer = nullptr;
  if (const int status = ReserveCharsetBuffer(ctx, &length, &buffer)) return status;
  int written = 0;
  // `length` counts the buffer's bytes; the text's NUL takes the last one.
  if (length > 1) GetErrorText(ctx, ctx->errorLocationCode, false, buffer, length, &written);
  if (written >= length) written = length > 0 ? length - 1 : 0;
  return CommitCharsetBuffer(ctx, written);
}

// Adds the top value to the structure below it as field `name`.
int AppendField(InterpContext* ctx, const char* name) {
  int id = 0;
  if (const int status = InternIdentifier(ctx, name, -1, kMaxNameLength, &id)) return status;
  return AppendStructField(ctx, id);
}

constexpr int kMaxIdentifierText = 66;

// The arguments of error, warning and rethrow: positional values with at most
// one named argument throwAsCaller among them.
struct ErrorArgs {
  int positional = 0;     // positional values
  int throwDepth = -1;    // depth of the throwAsCaller value, -1 none
  bool throwAsCaller = false;
};

int ReadErrorArgs(InterpContext* ctx, int nargin, ErrorArgs* args) {
  for (int depth = 0; depth < nargin; ++depth) {
    if (depth + 1 < nargin && IsNamedMarker(EntryAtDepth(ctx, depth + 1)->flags)) {
      if (EntryAtDepth(ctx, depth + 1)->aux != ctx->idThrowAsCaller) return kUnknownNamedArg;
      uint8_t truth = 0;
      if (const int status = GetBoolArg(ctx, depth, &truth)) return status;
      args->throwDepth = depth;
      args->throwAsCaller = truth != 0;
      ++depth;  // the marker
      continue;
    }
    ++args->positional;
  }
  return kOk;
}

// Moves a named pair below the positional arguments, so that these are the
// top values; a permutation only, so that a refusal can be repeated.
void SinkNamedPair(InterpContext* ctx, int nargin, const ErrorArgs& args) {
  if (args.throwDepth < 0) return;
  RollValues(ctx, args.throwDepth + 2, 2);  // the pair to the top
  RollValues(ctx, nargin, nargin - 2);      // the positional values above it
}

// The code of an identifier text: its table code, else its interned id.
// *inTable tells which, when given. Sandboxed code that names a security
// violation commits one: it cannot pass a raise of its own for the engine's
// refusal, which no handler inside a sandbox catches.
int IdentifierCode(InterpContext* ctx, const char* text, int length, int* code,
                   bool* inTable = nullptr) {
  const int found = FindErrorCode(ctx, text, length);
  if ((found == kSecurityViolation || found == kSecurityViolationGlobal) &&
      IsCurrentFrameSandboxed(ctx))
    return kSecurityViolation;
  if (inTable) *inTable = found != 0;
  if (found) {
    *code = found;
    return kOk;
  }
  return InternIdentifier(ctx, text, length, kMaxErrorIdLength, code);
}

// Whether the string at `depth` reads as an error identifier: at most 66
// letters, digits, '_' and ':', with at least one ':'. Its text goes to `text`.
bool ReadsAsIdentifier(InterpContext* ctx, int depth, char* text, int* length) {
  if (GetNameStringArg(ctx, depth, ":", text, kMaxIdentifierText + 1, nullptr) != kOk) return false;
  *length = StringLength(text);
  bool colon = false;
  for (int i = 0; i < *length; ++i) {
    const char c = text[i];
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == ':';
    if (!word) return false;
    colon |= c == ':';
  }
  return colon;
}

// Raises `code` with its message (stored as given: a message is never used
// as a format again).
int RaiseWithMessage(InterpContext* ctx, int code, const char* text, int length,
                     bool throwAsCaller) {
  ctx->errorLocationFlag = throwAsCaller;
  if (const int status = SetErrorMessage(ctx, code, text, length, false)) return status;
  return code;
}

}  // namespace

int ErrorBuiltin(InterpContext* ctx, int nargin, bool isWarning) {
  ErrorArgs args;
  if (const int status = ReadErrorArgs(ctx, nargin, &args)) return status;
  if (const int status = CheckArgCount(args.positional, 1, kUnboundedArgs)) return status;
  int code = isWarning ? 0 : kUserError;
  char identifier[kMaxIdentifierText + 2];
  int identifierLength = 0;
  // A warning's only argument is its text even when it reads as an
  // identifier: a warning raises nothing, so it warns with that text.
  const bool hasIdentifier = !(isWarning && args.positional == 1) &&
                             ReadsAsIdentifier(ctx, nargin - 1, identifier, &identifierLength);
  if (hasIdentifier) {
    bool inTable = false;
    if (const int status = IdentifierCode(ctx, identifier, identifierLength, &code, &inTable))
      return status;
    if (args.positional == 1) {
      // An identifier of the message table raises with the table's message;
      // any other identifier alone is its own message.
      if (!inTable) {
        const int result = RaiseWithMessage(ctx, code, identifier, identifierLength,
                                            args.throwAsCaller);
        if (IsMemoryExhaustion(result)) return result;
      }
      ctx->errorLocationFlag = args.throwAsCaller;
      DeleteValues(ctx, 0, nargin);
      return code;
    }
  }
  SinkNamedPair(ctx, nargin, args);
  const int formatted = args.positional - (hasIdentifier ? 1 : 0);
  uint8_t* text = nullptr;
  int length = 0;
  auto format = VmServices().FormatPrintf;
  if (format == nullptr) return kNotSupported;
  if (const int status = format(ctx, formatted, false, &text, &length)) return status;
  int result = 0;
  if (length > 0) {
    if (isWarning) {
      WriteToFd(ctx, 2, reinterpret_cast<const char*>(text), length);
      WriteNewlineToFd(ctx, 2);
    } else {
      result = RaiseWithMessage(ctx, code, reinterpret_cast<const char*>(text), length,
                                args.throwAsCaller);
      if (IsMemoryExhaustion(result)) return result;
    }
  }
  DeleteValues(ctx, 0, nargin);
  return result;
}

int RethrowBuiltin(InterpContext* ctx, int nargin) {
  ErrorArgs args;
  if (const int status = ReadErrorArgs(ctx, nargin, &args)) return status;
  if (const int status = CheckArgCount(args.positional, 1, 1)) return status;
  SinkNamedPair(ctx, nargin, args);
  if (!IsStruct(ctx, 0)) return kWrongTypeBuiltin;
  int messageId = 0, identifierId = 0;
  InternIdentifier(ctx, "message", -1, kMaxNameLength, &messageId);
  InternIdentifier(ctx, "identifier", -1, kMaxNameLength, &identifierId);
  // The identifier's code, when the structure has one.
  int code = kUserError;
  bool any = false;
  if (PushStructField(ctx, 0, identifierId) == kOk) {
    any = true;
    char text[kMaxErrorIdLength + 1];
    int length = 0;
    const int status = GetNameStringArg(ctx, 0, ":", text, sizeof text, &length);
    DeleteValues(ctx, 0, 1);
    if (status == kOk && length > 0) {
      if (const int s = IdentifierCode(ctx, text, length, &code)) return s;
    }
  }
  // The message, raised as it stands.
  int result = 0;
  if (PushStructField(ctx, 0, messageId) == kOk) {
    any = true;
    uint8_t* text = nullptr;
    int length = 0;
    // Encoded as error's formatting encodes a message, so that a message
    // read back from the last error is raised again with the same bytes.
    const int encoded =
        IsString(ctx, 0) ? ConvertArgToByteString(ctx, 0, true, &text, &length) : kWrongType;
    if (IsMemoryExhaustion(encoded)) {
      DeleteValues(ctx, 0, 1);
      return encoded;
    }
    if (encoded == kOk && length > 0) {
      // The text lies on the data stack, not in the heap, as SetErrorMessage needs.
      result = RaiseWithMessage(ctx, code, reinterpret_cast<const char*>(text), length,
                                args.throwAsCaller);
    } else if (code != kUserError) {
      ctx->errorLocationFlag = args.throwAsCaller;
      result = code;
    }
    DeleteValues(ctx, 0, 1);
    if (IsMemoryExhaustion(result)) return result;
  } else if (any && code != kUserError) {
    ctx->errorLocationFlag = args.throwAsCaller;
    result = code;
  }
  if (!any) return kUndefinedField;
  DeleteValues(ctx, 0, nargin);
  return result;
}

int LastErrorBuiltin(InterpContext* ctx, int nargout, char selector) {
  // A refusal leaves the stack as it was, so that the call can be repeated.
  const StackMark mark(ctx);
  // Sandboxed code sees only errors raised on behalf of a sandbox: the
  // host's last error, whose text may tell of its files and values, reads
  // as no error at all.
  const bool hidden = IsCurrentFrameSandboxed(ctx) && !LastErrorRaisedWithinSandbox(ctx);
  auto pushMessage = [&] { return hidden ? PushByteString(ctx, 0, "") : PushLastMessage(ctx); };
  if (selector == 'l') {
    if (nargout > 1) {
      if (const int status = PushErrorIdentifier(ctx, hidden ? 0 : ctx->errorLocationCode))
        return mark.Restore(ctx, status);
    }
    if (const int status = pushMessage()) return mark.Restore(ctx, status);
    return kOk;
  }
  // lasterror: a structure {message, identifier}.
  if (const int status = PushEmptyStruct(ctx)) return mark.Restore(ctx, status);
  if (const int status = pushMessage()) return mark.Restore(ctx, status);
  if (const int status = AppendField(ctx, "message")) return mark.Restore(ctx, status);
  if (const int status =
          PushErrorIdentifier(ctx, hidden ? 0 : LastErrorCode(ctx, ctx->errorLocationCode)))
    return mark.Restore(ctx, status);
  if (const int status = AppendField(ctx, "identifier")) return mark.Restore(ctx, status);
  return kOk;
}

}  // namespace oxe
