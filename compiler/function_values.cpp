// Calls of functions given as values: a name, a function reference (a name
// with the library it is resolved in), a bound call (a name with its first
// argument) or a reference to a variable holding one of these. feval and
// builtin go through here; so does a function value read as f(x).

#include <cstring>

#include "compiler/calls_by_name.h"
#include "compiler/inline_functions.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/frames/frames.h"
#include "engine/code/identifiers.h"
#include "engine/code/opcodes.h"
#include "engine/values/push.h"
#include "engine/indexing/references.h"
#include "engine/code/safe_code.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

constexpr int kMarkerFlag = 64;
// Room to keep a designator aside while its call is prepared: a name of up
// to 32 characters or a function reference needs far less.
constexpr int kSavedPayloadBytes = 512;


// A value removed from under the arguments of a call, kept so that a call
// that fails can put it back as it was: a failing builtin leaves its inputs.
struct SavedValue {
  ValueEntry entry{};
  unsigned char payload[kSavedPayloadBytes];
  bool kept = false;
};

// Removes the value at `depth`, keeping a copy when it is small enough.
void RemoveKeeping(InterpContext* ctx, int depth, SavedValue* saved) {
  const ValueEntry& e = *EntryAtDepth(ctx, depth);
  saved->kept = int64_t{8} * e.size <= kSavedPayloadBytes;
  if (saved->kept) {
    saved->entry = e;
    std::memcpy(saved->payload, PayloadAtDepth(ctx, depth), 8 * size_t(e.size));
  }
  DeleteValues(ctx, depth, 1);
}

// Puts a removed value back at `depth` (below depth values). Room is there:
// the value was just removed and the failed call gave back what it took.
void PutBack(InterpContext* ctx, int depth, const SavedValue& saved) {
  if (!saved.kept) return;
  if (ctx->typeTop + kEntryWords > ctx->typeCapacity ||
      int64_t{ctx->dataUsed} + saved.entry.size > ctx->dataCapacity)
    return;
  std::memcpy(DataStack(ctx) + ctx->dataUsed, saved.payload, 8 * size_t(saved.entry.size));
  ctx->dataUsed += saved.entry.size;
  *reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop) = saved.entry;
  ctx->typeTop += kEntryWords;
  RollValues(ctx, depth + 1, depth);
}

// The name a string designator gives: at most 32 characters of it are used.
// A string holding anything but a name's characters (and "::" of a method)
// names no function: narrowing it to bytes could make it another name.
int ReadDesignatorName(InterpContext* ctx, int depth, char (&name)[kNameBufferBytes]) {
  uint16_t* chars = nullptr;
  int length = 0;
  const int status = GetStringArg(ctx, depth, &chars, &length);
  if (status == kWrongType) return kWrongTypeBuiltin;
  if (status != kOk) return status;
  if (length == 0) return kNullName;
  if (!IsNameStringArg(ctx, depth, ":")) {
    // No function has such a name; the message names no function either,
    // not even the builtin that was asked (a raiser name that starts with a
    // blank is not shown).
    RaiseDetailedError(ctx, kUndefinedFunction, -1, 0, -1, nullptr);
    SetErrorFunctionName(ctx, " ", 1);
    return kUndefinedFunction;
  }
  // Only the name's characters are left: their low bytes are the name.
  if (length > kMaxNameLength) length = kMaxNameLength;
  for (int i = 0; i < length; ++i) name[i] = static_cast<char>(chars[i]);
  name[length] = '\0';
  return kOk;
}

// The name and library of the function reference at `depth`.
int ReadReference(InterpContext* ctx, int depth, char (&name)[kNameBufferBytes], int* library) {
  const ValueEntry& e = *EntryAtDepth(ctx, depth);
  const auto* data = static_cast<const unsigned char*>(PayloadAtDepth(ctx, depth));
  const char* text = nullptr;
  int length = 0;
  GetFunctionRefText(data, 8 * e.size, &text, &length);
  if (text == nullptr || length == 0) return kIllegal;
  if (length > kMaxNameLength) length = kMaxNameLength;
  std::memcpy(name, text, length);
  name[length] = '\0';
  int16_t word;
  std::memcpy(&word, data + 2, 2);
  *library = word;
  return kOk;
}

// The class list of a precedence entry: {count, identifiers...}.
bool ClassListHolds(InterpContext* ctx, int32_t offset, int32_t classId) {
  if (offset <= 0 || offset >= ctx->codeEnd) return false;
  const auto* words = reinterpret_cast<const int16_t*>(CodeArea(ctx)) + offset;
  const int count = words[0];
  if (count < 0 || offset + 1 + count > ctx->codeEnd) return false;
  for (int i = 1; i <= count; ++i)
    if (words[i] == static_cast<int16_t>(classId)) return true;
  return false;
}

}  // namespace

bool IsClassSuperior(InterpContext* ctx, int32_t classA, int32_t classB) {
  for (int i = 0; i < ctx->functionCount; ++i) {
    const int32_t* entry = FunctionEntry(ctx, i);
    if (entry[kEntryKey] != kPrecedenceKey) continue;
    if (entry[kEntryOwner] == classA && ClassListHolds(ctx, entry[kEntryCode], classB))
      return entry[kEntryQualifier] == 1;
    if (entry[kEntryOwner] == classB && ClassListHolds(ctx, entry[kEntryCode], classA))
      return entry[kEntryQualifier] != 1;
  }
  return false;
}

int GetFunctionRefName(InterpContext* ctx, int argIndex, char* buffer, int* nameIdentifier) {
  if (!StackHolds(ctx, argIndex + 1)) return kIllegal;
  const ValueEntry designator = *EntryAtDepth(ctx, argIndex);
  if (!IsBlobOfKind(designator, BLOB_BOUND_CALL)) return kIllegal;
  // Its data is a list of two records: the first argument, then a marker
  // whose aux is the identifier of the function's name.
  const auto* data = static_cast<const unsigned char*>(PayloadAtDepth(ctx, argIndex));
  const int64_t bytes = 8 * int64_t{designator.size};
  ListElementHeader first, marker;
  if (bytes < 2 * int64_t{sizeof first}) return kIllegal;
  std::memcpy(&first, data, sizeof first);
  const int64_t firstBytes = 8 * (int64_t{kElementHeaderUnits} + first.size);
  if (first.size < 0 || firstBytes + int64_t{sizeof marker} > bytes) return kIllegal;
  std::memcpy(&marker, data + firstBytes, sizeof marker);
  if ((marker.flags & kMarkerFlag) == 0) return kIllegal;
  const char* text = nullptr;
  int length = 0;
  if (const int status = GetIdentifierText(ctx, marker.aux, &text, &length)) return status;
  if (length > kMaxNameLength) length = kMaxNameLength;
  // The first element takes the designator's place.
  if (ctx->typeTop + kEntryWords > ctx->typeCapacity) return kStackOverflow;
  if (int64_t{ctx->dataUsed} + first.size > ctx->dataCapacity) return kDataOverflow;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  if (nameIdentifier) *nameIdentifier = marker.aux;
  std::memmove(DataStack(ctx) + ctx->dataUsed, data + 8 * kElementHeaderUnits,
               8 * size_t(first.size));
  ctx->dataUsed += first.size;
  *reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop) =
      ValueEntry{first.flags, first.size, first.aux};
  ctx->typeTop += kEntryWords;
  DeleteValues(ctx, argIndex + 1, 1);
  RollValues(ctx, argIndex + 1, argIndex);
  return kOk;
}

namespace {

// The mark after a reference's name: who made it (none for trusted code).
enum ReferenceMark : unsigned char { kMadeByTrustedCode = 0, kMadeInSandbox = 1, kMadeFromData = 2 };

ReferenceMark MarkForNewValue(InterpContext* ctx) {
  if (IsRunningSafeCode(ctx)) return kMadeFromData;
  return IsCurrentFrameSandboxed(ctx) ? kMadeInSandbox : kMadeByTrustedCode;
}

// {int16 name length, int16 library word, the name, NUL}, then the mark of
// a reference that sandboxed code or a safe-code text made.
int PushReferenceData(InterpContext* ctx, const char* name, int length, int library,
                      ReferenceMark mark) {
  if (length < 0) length = static_cast<int>(std::strlen(name));
  if (length > kMaxNameLength) length = kMaxNameLength;
  const int marked = mark != kMadeByTrustedCode ? 1 : 0;
  void* payload = nullptr;
  if (const int status = PushBlob(ctx, BLOB_FUNCREF, length + 5 + marked, &payload))
    return status;
  auto* data = static_cast<unsigned char*>(payload);
  const int16_t n = static_cast<int16_t>(length);
  const int16_t lib = static_cast<int16_t>(library);
  std::memcpy(data, &n, 2);
  std::memcpy(data + 2, &lib, 2);
  std::memcpy(data + 4, name, length);
  data[4 + length] = '\0';
  if (marked) data[5 + length] = mark;
  return kOk;
}

}  // namespace

int PushFunctionRef(InterpContext* ctx, const char* name, int length, int library) {
  return PushReferenceData(ctx, name, length, library, kMadeByTrustedCode);
}

bool ReferenceCallRunsSandboxed(InterpContext* ctx, int depth) {
  const ValueEntry& e = *EntryAtDepth(ctx, depth);
  if (!IsBlobOfKind(e, BLOB_FUNCREF)) return false;
  const auto* data = static_cast<const unsigned char*>(PayloadAtDepth(ctx, depth));
  const char* text = nullptr;
  int length = 0;
  GetFunctionRefText(data, 8 * e.size, &text, &length);
  if (text == nullptr || 5 + int64_t{length} >= 8 * int64_t{e.size}) return false;
  const unsigned char mark = data[5 + length];
  return mark == kMadeFromData || (mark == kMadeInSandbox && IsWithinSandbox(ctx));
}

int Str2funBuiltin(InterpContext* ctx, BuiltinCall call) {
  int library = call.key;
  if (!StackHolds(ctx, 1)) return kIllegal;
  char name[kNameBufferBytes];
  if (const int status = ReadDesignatorName(ctx, 0, name)) return status;
  if (const int status = PushReferenceData(ctx, name, -1, library, MarkForNewValue(ctx)))
    return status;
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int GetOpcodeArity(const int16_t* instruction, int* nin, int* nout) {
  const int opcode = static_cast<uint16_t>(instruction[0]);
  if (opcode >= kFirstExtensionOpcode) {
    *nin = instruction[1];
    *nout = instruction[2];
    return kOk;
  }
  const int arity = OpcodeDescriptors()[opcode].arity;
  if (arity == kNoArity) return kBadArg;
  int in = arity >> 4;
  int out = arity & 15;
  int operand = 1;
  if (in == kCountFromOperand) in = instruction[operand++];
  if (out == kCountFromOperand) out = instruction[operand];
  *nin = in;
  *nout = out;
  return kOk;
}

int CallFunctionValue(InterpContext* ctx, bool builtinsOnly, int library, int count, int nargout,
                      bool saveSegment) {
  if (const int status = CheckArgCount(count, 1, kUnboundedArgs)) return status;
  if (!StackHolds(ctx, count)) return kIllegal;
  const int depth = count - 1;
  if (!builtinsOnly && IsReference(ctx, depth)) {
    // A reference designates the function value it leads to.
    RollValues(ctx, count, 1);
    const int status = ResolveReference(ctx);
    RollValues(ctx, count, count - 1);
    if (status != kOk) return status;
  }
  const ValueEntry designator = *EntryAtDepth(ctx, depth);
  char name[kNameBufferBytes];
  if (!builtinsOnly && IsBlobOfKind(designator, BLOB_INLINE))
    return EnterInlineFunction(ctx, library, count - 1, nargout, saveSegment, false);
  if (!builtinsOnly && IsBlobOfKind(designator, BLOB_BOUND_CALL)) {
    if (const int status = GetFunctionRefName(ctx, depth, name, nullptr)) return status;
    return CallFunctionByName(ctx, name, library, count, nargout, false, false, saveSegment);
  }
  int callLibrary = library;
  bool sandboxed = false;
  if (!builtinsOnly && IsBlobOfKind(designator, BLOB_FUNCREF)) {
    if (const int status = ReadReference(ctx, depth, name, &callLibrary)) return status;
    sandboxed = ReferenceCallRunsSandboxed(ctx, depth);
  } else if (const int status = ReadDesignatorName(ctx, depth, name)) {
    return status;
  }
  SavedValue saved;
  RemoveKeeping(ctx, depth, &saved);
  int status = kOk;
  {
    const SandboxedCallScope scope(ctx, sandboxed);
    status = CallFunctionByName(ctx, name, callLibrary, count - 1, nargout, false, builtinsOnly,
                                saveSegment);
  }
  if (status != kOk) PutBack(ctx, depth, saved);
  return status;
}

int DealBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  int nargout = call.nargout;
  if (n < 0 || !StackHolds(ctx, n)) return kIllegal;
  if (nargout < 0) {
    if (n == 0) return PushVoid(ctx);
    nargout = 1;
  }
  if (n == 1) {
    if (nargout == 0) {
      DeleteValues(ctx, 0, 1);
      return kOk;
    }
    const StackMark mark(ctx);
    for (int k = 1; k < nargout; ++k)
      if (const int status = DuplicateValues(ctx, 0, 1)) return mark.Restore(ctx, status);
    return kOk;
  }
  if (nargout > n) return kTooManyArgout;
  // a1 .. a(nargout), the first on top.
  DeleteValues(ctx, 0, n - nargout);
  ReverseValues(ctx, nargout);
  return kOk;
}

int Fun2strBuiltin(InterpContext* ctx, BuiltinCall) {
  if (!StackHolds(ctx, 1)) return kIllegal;
  const ValueEntry e = *EntryAtDepth(ctx, 0);
  const auto* data = static_cast<const unsigned char*>(PayloadAtDepth(ctx, 0));
  const int64_t bytes = 8 * int64_t{e.size};
  const char* text = nullptr;
  int length = 0;
  if (IsBlobOfKind(e, BLOB_INLINE)) {
    // {int16 code length n, n words, int16 source length m, m bytes}
    int16_t words = 0, m = 0;
    if (bytes < 4) return kWrongType;
    std::memcpy(&words, data, 2);
    const int64_t at = 2 + 2 * int64_t{words};
    if (words < 0 || at + 2 > bytes) return kWrongType;
    std::memcpy(&m, data + at, 2);
    if (m <= 0 || at + 2 + m > bytes) return kWrongType;
    text = reinterpret_cast<const char*>(data + at + 2);
    length = m;
  } else if (IsBlobOfKind(e, BLOB_FUNCREF)) {
    GetFunctionRefText(data, static_cast<int>(bytes), &text, &length);
    if (text == nullptr) return kWrongTypeBuiltin;
  } else {
    return kWrongTypeBuiltin;
  }
  // The text is pushed above the value (nothing moves the block meanwhile),
  // then the value goes.
  return ReplaceArgs(ctx, 1, PushByteString(ctx, length, text));
}

int IsfunBuiltin(InterpContext* ctx, BuiltinCall) {
  if (!StackHolds(ctx, 1)) return kIllegal;
  const ValueEntry e = *EntryAtDepth(ctx, 0);
  const bool truth = IsBlobOfKind(e, BLOB_INLINE) || IsBlobOfKind(e, BLOB_FUNCREF);
  DeleteValues(ctx, 0, 1);
  const int status = PushLogicalScalar(ctx, truth);
  if (status != kOk) RestorePoppedValue(ctx);
  return status;
}

int FevalBuiltin(InterpContext* ctx, BuiltinCall call) {
  int builtinOnly = call.selector;
  int key = call.key;
  int nargin = call.nargin;
  int nargout = call.nargout;
  return CallFunctionValue(ctx, builtinOnly != 0, key, nargin, nargout, true);
}

}  // namespace oxe
