// Calls by name. A user function gets its frame and the execution position
// moves to its first instruction. An extension function or a core builtin
// has no code of its own: it gets a frame without locals whose code is a
// short instruction sequence written on the data stack (the call, then the
// end of code), placed just below the arguments, so that the same machinery
// runs it and hands its results back.

#include "compiler/calls_by_name.h"

#include "compiler/inline_functions.h"

#include <algorithm>
#include <cstring>

#include "compiler/compiler.h"
#include "compiler/inline_functions.h"
#include "compiler/library_source.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "engine/frames/frames.h"
#include "engine/code/identifiers.h"
#include "engine/code/opcodes.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/tasks/user_break.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"

namespace oxe {
namespace {

// Pushes a copy of the value at `depth` under the top n values (n <= depth),
// which move up: the stacks end as after DuplicateValues(ctx, depth, 1)
// and RollValues(ctx, n + 1, n), but the copy is written once, in its
// place. 1 or 3 when there is no room (nothing is changed then).
int CopyValueUnderTop(InterpContext* ctx, int depth, int n) {
  if (ctx->typeTop + int64_t{kEntryWords} > ctx->typeCapacity) return kStackOverflow;
  int64_t top = 0, above = 0;  // payload units of the top n values, of all above `depth`
  for (int d = 0; d < depth; ++d) {
    above += EntryAtDepth(ctx, d)->size;
    if (d + 1 == n) top = above;
  }
  const ValueEntry copied = *EntryAtDepth(ctx, depth);
  if (ctx->dataUsed + int64_t{copied.size} > ctx->dataCapacity) return LackOfDataRoom(ctx, copied.size);
  uint64_t* data = DataStack(ctx);
  uint64_t* topPayloads = data + ctx->dataUsed - top;
  // The source lies below the top values: moving them up leaves it whole.
  std::memmove(topPayloads + copied.size, topPayloads, 8 * size_t(top));
  std::memcpy(topPayloads, data + ctx->dataUsed - above - copied.size, 8 * size_t(copied.size));
  ctx->dataUsed += copied.size;
  int32_t* topEntries = TypeStack(ctx) + ctx->typeTop - kEntryWords * n;
  std::memmove(topEntries + kEntryWords, topEntries, 4 * size_t(kEntryWords) * n);
  std::memcpy(topEntries, &copied, sizeof copied);
  ctx->typeTop += kEntryWords;
  return kOk;
}

constexpr int kUnlimitedExtensionCount = 64;  // maxIn/maxOut >= 64: any number
constexpr int kRootLibrary = 0;  // function files belong to the root library

// --- Values seen as designators ----------------------------------------------------

// Class key of a value: the class identifier of an object of a user class.
int32_t UserClassKey(const ValueEntry& e) {
  if (!IsListFamily(e.flags) || (e.aux >= LIST_PLAIN && e.aux <= LIST_FIELD_VALUES)) return 0;
  return e.aux;
}

// Native class key of a value: the aux of a native object.
int32_t NativeKey(const ValueEntry& e) {
  return IsBlob(e.flags) && e.aux >= BLOB_NATIVE_BASE ? e.aux : 0;
}


// A function reference at `depth`: its name (cut to 32 characters) and library.
int ReadFunctionRef(InterpContext* ctx, int depth, char (&name)[kNameBufferBytes], int* library) {
  const ValueEntry& e = *EntryAtDepth(ctx, depth);
  const auto* data = static_cast<const unsigned char*>(PayloadAtDepth(ctx, depth));
  const char* text = nullptr;
  int length = 0;
  GetFunctionRefText(data, 8 * e.size, &text, &length);
  if (text == nullptr) return kBadFunRef;
  if (length > kMaxNameLength) length = kMaxNameLength;
  std::memcpy(name, text, length);
  name[length] = '\0';
  int16_t lib;
  std::memcpy(&lib, data + 2, 2);
  *library = lib;
  return kOk;
}

// A string argument at `depth` as a name of at most 32 characters, possibly
// qualified by its library ("lib::name"): `tooLong` when longer or when it
// holds anything but a name's characters (it names no function then; it is
// never narrowed into another name), 211 when empty, the string reader's
// status when it is no string.
int ReadNameArg(InterpContext* ctx, int depth, int tooLong, char (&name)[kNameBufferBytes]) {
  int length = 0;
  const int status = GetNameStringArg(ctx, depth, ":", name, kNameBufferBytes, &length);
  if (status == kBadArg || status == kObjectTooLarge || length > kMaxNameLength) return tooLong;
  if (status != kOk) return status;
  if (length == 0) return kNullName;
  name[length] = '\0';
  return kOk;
}

// --- Resolution ----------------------------------------------------------------------

// An input or output specification of a core builtin accepts `count`.
bool SpecAccepts(int32_t spec, int count) {
  if (!IsVariableSpec(spec)) return count == spec;
  const int maximum = SpecMaximum(spec);
  return count >= SpecMinimum(spec) && (maximum == kSpecUnlimited || count <= maximum);
}

bool CountWithin(int count, int minimum, int maximum) {
  return count >= minimum && (maximum >= kUnlimitedExtensionCount || count <= maximum);
}

// The first extension record of that name that accepts the counts. Without a
// native object among the arguments only plain functions and constructors
// are candidates; with one, the methods and constructors of its class.
const ExtFunctionRecord* FindExtensionCandidate(InterpContext* ctx, const char* name,
                                                int32_t nativeKey, int nargin, int nargout,
                                                int* globalIndex, int* refusal) {
  const ExtFunctionRecord* record = nullptr;
  for (;;) {
    int index = 0;
    record = FindExtensionRecord(ctx, name, record, nativeKey, &index);
    if (record == nullptr) return nullptr;
    if (nativeKey == 0 && record->classWord > 0) continue;
    if (!CountWithin(nargin, record->minInputs, record->maxInputs)) {
      *refusal = kIncorrectNargin;
      continue;
    }
    if (nargout >= 0 && !CountWithin(nargout, record->minOutputs, record->maxOutputs)) {
      *refusal = kIncorrectNargout;
      continue;
    }
    *globalIndex = index;
    return record;
  }
}

// The dispatch class of a call: the class of the first argument that is an
// object of a user class, unless a later argument's class is declared
// superior to it. *depth receives the depth of the dispatching argument.
int32_t DispatchClass(InterpContext* ctx, int nargin, int* depth) {
  int32_t chosen = 0;
  for (int d = nargin - 1; d >= 0; --d) {
    const int32_t key = UserClassKey(*EntryAtDepth(ctx, d));
    if (key == 0) continue;
    if (chosen == 0 || (key != chosen && IsClassSuperior(ctx, key, chosen))) {
      chosen = key;
      *depth = d;
    }
  }
  return chosen;
}

// The method `name` of class `classId`, searched from `library`; -1 when none.
int FindMethod(InterpContext* ctx, const char* name, int nameLength, int32_t classId, int library) {
  const char* className = nullptr;
  int classLength = 0;
  if (GetIdentifierText(ctx, classId, &className, &classLength) != kOk) return -1;
  char classText[kNameBufferBytes];
  if (classLength > kMaxNameLength) classLength = kMaxNameLength;
  std::memcpy(classText, className, classLength);
  return FindFunctionEntry(ctx, name, nameLength, classText, classLength, library, true, nullptr);
}

// A parent object inside an object: an element of the list family whose
// class key is its own field name.
bool IsParentRecord(const ListElementHeader& h) {
  return IsListFamily(h.flags) && (h.aux < LIST_PLAIN || h.aux > LIST_FIELD_VALUES) &&
         h.aux != 0 && h.name == h.aux;
}

constexpr int kParentWalkDepth = 64;

// Looks for the method among the parents of the object at `depth`, depth
// first: each leading element that is a parent, then its own parents. The
// first element that is no parent ends a level. 3 when the parents nest
// deeper than the walk keeps track of.
int FindParentMethod(InterpContext* ctx, const char* name, int nameLength, int library,
                     int depth, int* index, int32_t* classKey) {
  const ValueEntry& object = *EntryAtDepth(ctx, depth);
  const auto* payload = static_cast<const unsigned char*>(PayloadAtDepth(ctx, depth));
  struct Level {
    const unsigned char* at;
    const unsigned char* end;
  };
  Level stack[kParentWalkDepth];
  int levels = 0;
  stack[levels++] = Level{payload, payload + 8 * int64_t{object.size}};
  while (levels > 0) {
    Level& level = stack[levels - 1];
    if (level.end - level.at < int64_t{sizeof(ListElementHeader)}) {
      --levels;
      continue;
    }
    ListElementHeader h;
    std::memcpy(&h, level.at, sizeof h);
    const int64_t recordBytes = 8 * (int64_t{kElementHeaderUnits} + h.size);
    if (h.size < 0 || recordBytes > level.end - level.at || !IsParentRecord(h)) {
      --levels;
      continue;
    }
    const unsigned char* inner = level.at + 8 * kElementHeaderUnits;
    level.at += recordBytes;
    const int found = FindMethod(ctx, name, nameLength, h.aux, library);
    if (found >= 0) {
      *index = found;
      *classKey = h.aux;
      return kOk;
    }
    if (levels == kParentWalkDepth) return kDataOverflow;
    stack[levels++] = Level{inner, inner + 8 * int64_t{h.size}};
  }
  return kOk;
}

// A function that nothing registered yet but whose source the host can
// serve as a function file: it joins the root library, pending, and is
// compiled when called. Asked last, so that a function file never hides an
// extension function or a builtin of the same name. 222 when there is no
// such source.
int RegisterFunctionFile(InterpContext* ctx, const char* name, int nameLength, int* index) {
  if (nameLength <= 0 || nameLength > kMaxNameLength) return kSourceNotFound;
  int sandboxed = 0;
  const int status = ReadSource(ctx, name, nameLength, kFunctionFileSuffixes, false, nullptr, -1,
                                false, nullptr, 0, nullptr, nullptr, &sandboxed);
  if (status != kOk) return kSourceNotFound;
  return RegisterFunction(ctx, name, nameLength, nullptr, 0, kRootLibrary, false, sandboxed != 0,
                          false, -1, index);
}

// --- Preparing the call ------------------------------------------------------------

int CallUserFunction(InterpContext* ctx, int index, int32_t classKey, int nargin, int nargout,
                     bool saveSegment, bool resumeCaller) {
  int status = kOk;
  if (FunctionEntry(ctx, index)[kEntryCode] <= 0) {
    // Compiled on first use, from its source; a function whose source
    // cannot be found is an undefined function for its caller.
    status = CompileFunctionEntry(ctx, index, nullptr, 0, true, 1, false);
    if (status != kOk && status != kUndefinedFunOrVar) return status;
  }
  const int32_t* entry = FunctionEntry(ctx, index);
  const int32_t code = entry[kEntryCode];
  if (status != kOk || code <= 0) {
    char name[kNameBufferBytes] = {};
    const char* text = nullptr;
    int length = 0;
    if (GetIdentifierText(ctx, entry[kEntryKey], &text, &length) == kOk) {
      if (length > kMaxNameLength) length = kMaxNameLength;
      std::memcpy(name, text, length);
    }
    return RaiseDetailedError(ctx, kUndefinedFunction, -1, 0, -1, name);
  }
  const ExecPosition caller = CurrentPosition(ctx);
  return EnterCompiledFunction(ctx, index, classKey, nargout, nargin, saveSegment ? &caller : nullptr,
                               resumeCaller);
}

// Runs a one-instruction sequence (the call, then the end of code) in a
// frame of its own above the frame's code and the nargin arguments; the end
// of code keeps the first `keep` results (the first output is on top).
int CallThroughSequence(InterpContext* ctx, const int16_t* sequence, int words, int library,
                        int nargin, int keep, bool saveSegment, bool resumeCaller) {
  if (nargin < 0 || int64_t{kEntryWords} * nargin > ctx->typeTop) return kIllegal;
  if (int64_t{ctx->typeTop} + kFrameHeaderWords + kEntryWords > ctx->typeCapacity)
    return kStackOverflow;
  const ExecPosition caller = CurrentPosition(ctx);
  double* units = nullptr;
  if (const int status = PushMatrix(ctx, 1, (words + 3) / 4, &units, nullptr)) return status;
  std::memset(units, 0, 8 * size_t((words + 3) / 4));
  std::memcpy(units, sequence, 2 * size_t(words));
  return EnterCodeBelowArguments(ctx, saveSegment ? &caller : nullptr, library, nargin, keep,
                                 resumeCaller);
}

// The call instruction of a sequence counts its arguments in a 16-bit word:
// more values (a value sequence expanded at run time) are too many.
constexpr int kMaxSequenceCount = INT16_MAX;

int CallExtensionRecord(InterpContext* ctx, const ExtFunctionRecord* record, int opcode,
                        int library, int nargin, int nargout, bool saveSegment,
                        bool resumeCaller) {
  int outputs = nargout;
  if (outputs < 0) outputs = record->maxOutputs > 0 ? 1 : 0;
  if (record->maxOutputs < kUnlimitedExtensionCount && outputs > record->maxOutputs)
    return kTooManyArgout;
  if (outputs < record->minOutputs) outputs = record->minOutputs;
  if (const int status = CheckArgCount(nargin, 0, kMaxSequenceCount)) return status;
  int16_t sequence[5];
  int words = 0;
  sequence[words++] = static_cast<int16_t>(opcode);
  sequence[words++] = static_cast<int16_t>(nargin);
  sequence[words++] = static_cast<int16_t>(outputs);
  const bool pushVoid = nargout < 0 && outputs == 0;
  if (pushVoid) sequence[words++] = OP_PUSH_VOID;
  sequence[words++] = OP_END;
  const int keep = nargout < 0 ? 1 : nargout;
  return CallThroughSequence(ctx, sequence, words, library, nargin, keep, saveSegment,
                             resumeCaller);
}

int CallBuiltinRecord(InterpContext* ctx, const BuiltinRecord* record, int library, int nargin,
                    int nargout, bool saveSegment, bool resumeCaller) {
  const int least = record->outSpec & 0x7F;
  int outputs = nargout < 0 ? (least != 0 ? 1 : 0) : nargout;
  if (!SpecAccepts(record->outSpec, outputs)) {
    // Fewer outputs than the builtin always gives: it gives its least and
    // the frame keeps the first ones. More than it can give: refused.
    if (least - outputs < 0) return kTooManyArgout;
    outputs = least;
  }
  if (const int status = CheckArgCount(nargin, 0, kMaxSequenceCount)) return status;
  int16_t sequence[5];
  int words = 0;
  sequence[words++] = record->opcode;
  if (IsVariableSpec(record->inSpec)) sequence[words++] = static_cast<int16_t>(nargin);
  if (IsVariableSpec(record->outSpec)) sequence[words++] = static_cast<int16_t>(outputs);
  if (nargout < 0 && outputs == 0) sequence[words++] = OP_PUSH_VOID;
  sequence[words++] = OP_END;
  const int keep = nargout < 0 ? 1 : nargout;
  return CallThroughSequence(ctx, sequence, words, library, nargin, keep, saveSegment,
                             resumeCaller);
}

// What a name resolved to for a call.
struct Resolved {
  int index = -1;  // a user function
  int32_t classKey = 0;
  const ExtFunctionRecord* record = nullptr;
  const BuiltinRecord* builtin = nullptr;
  int opcode = 0;
};

int CallResolved(InterpContext* ctx, const Resolved& r, const char* name, int library, int nargin,
                 int nargout, bool userFunctionsOnly, bool saveSegment, bool resumeCaller) {
  if (r.index >= 0)
    return CallUserFunction(ctx, r.index, r.classKey, nargin, nargout, saveSegment, resumeCaller);
  if (userFunctionsOnly) return RaiseDetailedError(ctx, kUndefinedFunOrVar, -1, 0, -1, name);
  if (r.record != nullptr)
    return CallExtensionRecord(ctx, r.record, r.opcode, library, nargin, nargout, saveSegment,
                               resumeCaller);
  return CallBuiltinRecord(ctx, r.builtin, library, nargin, nargout, saveSegment, resumeCaller);
}

int CallByName(InterpContext* ctx, const char* name, int library, int nargin, int nargout,
               bool userFunctionsOnly, bool builtinsOnly, bool saveSegment, bool resumeCaller) {
  if (nargin < 0 || int64_t{kEntryWords} * nargin > ctx->typeTop) return kIllegal;
  Resolved r;
  if (const int status = ResolveFunctionName(ctx, name, library, nargin, -1,
                                             builtinsOnly ? nullptr : &r.index, &r.classKey,
                                             &r.record, &r.opcode, &r.builtin))
    return status;
  return CallResolved(ctx, r, name, library, nargin, nargout, userFunctionsOnly, saveSegment,
                      resumeCaller);
}

// Whether an object of a user class is among the top nargin values: its
// class's methods then come before any function of the name.
bool HasUserClassArgument(InterpContext* ctx, int nargin) {
  for (int depth = 0; depth < nargin; ++depth)
    if (UserClassKey(*EntryAtDepth(ctx, depth)) != 0) return true;
  return false;
}

ResolvedName& ResolvedNameSlot(InterpContext* ctx, int nameId) {
  return ctx->resolvedNames[static_cast<uint32_t>(nameId) & (kResolvedNameSlots - 1)];
}

}  // namespace

// --- Interface -----------------------------------------------------------------------

void GetFunctionRefText(const void* referenceData, int dataBytes, const char** name,
                        int* length) {
  *name = nullptr;
  *length = 0;
  if (referenceData == nullptr || dataBytes < 5) return;
  const auto* data = static_cast<const unsigned char*>(referenceData);
  int16_t n;
  std::memcpy(&n, data, 2);
  if (n < 0 || n > dataBytes - 5) return;  // a reference is never trusted
  *name = reinterpret_cast<const char*>(data + 4);
  *length = n;
}

int GetCurrentLibrary(InterpContext* ctx) {
  static_assert(kRootLibrary == 0, "the library CallingLibrary answers for the base frame");
  return CallingLibrary(TypeStack(ctx), ctx->currentFrame);
}

int ResolveFunctionName(InterpContext* ctx, const char* name, int library, int nargin,
                        int nargout, int* functionIndex, int32_t* classKey,
                        const ExtFunctionRecord** extensionRecord, int* opcode,
                        const BuiltinRecord** builtinRecord) {
  if (functionIndex) *functionIndex = -1;
  if (classKey) *classKey = 0;
  if (extensionRecord) *extensionRecord = nullptr;
  if (builtinRecord) *builtinRecord = nullptr;
  *opcode = 0;
  const int nameLength = static_cast<int>(std::strlen(name));
  if (library < 0) library = kRootLibrary;  // the base frame's key

  if (functionIndex != nullptr && classKey != nullptr) {
    // A method of the dispatching argument's class, or of one of its parents.
    int depth = -1;
    const int32_t dispatch = DispatchClass(ctx, nargin, &depth);
    if (dispatch != 0) {
      const int found = FindMethod(ctx, name, nameLength, dispatch, library);
      if (found >= 0) {
        *functionIndex = found;
        *classKey = dispatch;
        return kOk;
      }
      if (const int status =
              FindParentMethod(ctx, name, nameLength, library, depth, functionIndex, classKey))
        return status;
      if (*functionIndex >= 0) return kOk;
    }
  }
  if (functionIndex != nullptr) {
    const int found = FindFunctionEntry(ctx, name, nameLength, nullptr, 0, library, true, nullptr);
    if (found >= 0) {
      *functionIndex = found;
      return kOk;
    }
  }
  int refusal = kUndefinedFunction;
  if (extensionRecord != nullptr) {
    int32_t nativeKey = 0;
    for (int depth = nargin - 1; depth >= 0 && nativeKey == 0; --depth)
      nativeKey = NativeKey(*EntryAtDepth(ctx, depth));
    int global = 0;
    const ExtFunctionRecord* record =
        FindExtensionCandidate(ctx, name, nativeKey, nargin, nargout, &global, &refusal);
    if (record != nullptr) {
      *extensionRecord = record;
      *opcode = kFirstExtensionOpcode + global;
      return kOk;
    }
  }
  if (builtinRecord != nullptr) {
    const BuiltinRecord* record = FindBuiltinByName(name, nameLength);
    if (record != nullptr) {
      if (!SpecAccepts(record->inSpec, nargin)) return kIncorrectNargin;
      if (nargout >= 0 && !SpecAccepts(record->outSpec, nargout)) return kIncorrectNargout;
      *builtinRecord = record;
      *opcode = record->opcode;
      return kOk;
    }
  }
  if (functionIndex != nullptr && refusal == kUndefinedFunction) {
    const int registered = RegisterFunctionFile(ctx, name, nameLength, functionIndex);
    if (registered != kSourceNotFound) return registered;
  }
  const int count = refusal == kIncorrectNargin ? nargin : refusal == kIncorrectNargout ? nargout : -1;
  return RaiseDetailedError(ctx, refusal, -1, 0, count, name);
}

int LookupFunction(InterpContext* ctx, const char* name, const char* className, int library,
                   bool searchUsed, int* nin, int* nout, uint8_t* varargin,
                   uint8_t* namedargin, uint8_t* varargout) {
  int in = 0, out = 0;
  bool vin = false, named = false, vout = false;
  int index = className != nullptr
                  ? FindFunctionEntry(ctx, name, -1, className, -1, library, searchUsed, nullptr)
                  : FindQualifiedFunction(ctx, name, -1, library);
  const ExtFunctionRecord* record = FindExtensionRecord(ctx, name, nullptr, 0, nullptr);
  const BuiltinRecord* builtin = record ? nullptr : FindBuiltinByName(name, -1);
  if (index < 0 && record == nullptr && builtin == nullptr && className == nullptr) {
    const int registered =
        RegisterFunctionFile(ctx, name, static_cast<int>(std::strlen(name)), &index);
    if (registered != kOk && registered != kSourceNotFound) return registered;
  }
  if (index >= 0) {
    if (FunctionEntry(ctx, index)[kEntryCode] <= 0) {
      if (const int status = CompileFunctionEntry(ctx, index, nullptr, 0, true, 1, false))
        return status;
    }
    const auto* header =
        reinterpret_cast<const int16_t*>(CodeArea(ctx)) + FunctionEntry(ctx, index)[kEntryCode];
    in = header[kHeaderInputCount];
    out = header[kHeaderOutputCount];
    vin = header[kHeaderFlags] & kFlagVarargin;
    named = header[kHeaderFlags] & kFlagNamedargin;
    vout = header[kHeaderFlags] & kFlagVarargout;
  } else if (record != nullptr) {
    in = static_cast<int8_t>(record->maxInputs);
    out = static_cast<int8_t>(record->maxOutputs);
    vin = record->maxInputs == kAnyCount || record->maxInputs == kAnyCountNamed;
    named = record->maxInputs == kAnyCountNamed;
    vout = record->maxOutputs > 63;
  } else if (builtin != nullptr) {
    const int inMax = SpecMaximum(builtin->inSpec);
    const int outMax = SpecMaximum(builtin->outSpec);
    in = inMax == kSpecUnlimited ? 32767 : inMax;
    out = outMax == kSpecUnlimited ? 32767 : outMax;
    vin = inMax == kSpecUnlimited;
    vout = outMax == kSpecUnlimited;
  } else {
    return RaiseDetailedError(ctx, kUndefinedFunOrVar, -1, 0, -1, name);
  }
  if (nin) *nin = in;
  if (nout) *nout = out;
  if (varargin) *varargin = vin;
  if (namedargin) *namedargin = named;
  if (varargout) *varargout = vout;
  return kOk;
}

int CallFunctionByName(InterpContext* ctx, const char* name, int library, int nargin,
                       int nargout, bool userFunctionsOnly, bool builtinsOnly, bool saveSegment) {
  return CallByName(ctx, name, library, nargin, nargout, userFunctionsOnly, builtinsOnly,
                    saveSegment, false);
}

int CallFunctionById(InterpContext* ctx, int nameId, int library, int nargin, int nargout) {
  if (nargin < 0 || int64_t{kEntryWords} * nargin > ctx->typeTop) return kIllegal;
  if (library < 0) library = kRootLibrary;  // the base frame's key
  const bool plainArguments = !HasUserClassArgument(ctx, nargin);
  if (plainArguments) {
    const int known = RememberedFunction(ctx, nameId, library);
    if (known >= 0) return CallUserFunction(ctx, known, 0, nargin, nargout, true, false);
  }

  const char* text = nullptr;
  int length = 0;
  if (const int status = GetIdentifierText(ctx, nameId, &text, &length)) return status;
  char name[kNameBufferBytes];
  if (length > kMaxNameLength) length = kMaxNameLength;
  std::memcpy(name, text, length);
  name[length] = '\0';
  // Stamped with the generation before the resolution: a resolution that
  // itself changed the names (a function file registered) is not trusted.
  const uint32_t generation = ctx->nameGeneration;
  Resolved r;
  // With the outputs asked for: a name that only an extension function
  // bears, called for more outputs than it has (the compiler left such a
  // call to a function that might take them), is refused for that, by name.
  if (const int status = ResolveFunctionName(ctx, name, library, nargin, nargout, &r.index,
                                             &r.classKey, &r.record, &r.opcode, &r.builtin))
    return status;
  if (r.index >= 0 && r.classKey == 0 && plainArguments && nameId != 0)
    ResolvedNameSlot(ctx, nameId) = ResolvedName{nameId, library, generation, r.index};
  // Code calls only user functions by name; the compiler gave every other
  // function its own instruction.
  return CallResolved(ctx, r, name, library, nargin, nargout, true, true, false);
}

int CallFunctionArg(InterpContext* ctx, int argIndex, int nargin, int nargout,
                    bool resumeBuiltin) {
  if (PollUserBreak(ctx)) return kHalted;
  if (argIndex < 0 || nargin < 0 || int64_t{kEntryWords} * (argIndex + 1) > ctx->typeTop)
    return kIllegal;
  const ValueEntry designator = *EntryAtDepth(ctx, argIndex);
  char name[kNameBufferBytes];
  if (IsBlobOfKind(designator, BLOB_INLINE)) {
    // A copy of the value goes below the arguments: its frame runs its code.
    if (argIndex >= nargin) {
      if (const int status = CopyValueUnderTop(ctx, argIndex, nargin)) return status;
    } else {
      if (const int status = DuplicateValues(ctx, argIndex, 1)) return status;
      RollValues(ctx, nargin + 1, nargin);
    }
    const int status =
        EnterInlineFunction(ctx, GetCurrentLibrary(ctx), nargin, nargout, true, resumeBuiltin);
    if (status != kOk) {
      RollValues(ctx, nargin + 1, 1);
      DeleteValues(ctx, 0, 1);
    }
    return status;
  }
  if (IsBlobOfKind(designator, BLOB_FUNCREF)) {
    int library = 0;
    if (const int status = ReadFunctionRef(ctx, argIndex, name, &library)) return status;
    const SandboxedCallScope scope(ctx, ReferenceCallRunsSandboxed(ctx, argIndex));
    return CallByName(ctx, name, library, nargin, nargout, false, false, true, resumeBuiltin);
  }
  if (const int status = ReadNameArg(ctx, argIndex, kFunctionNotFound, name)) {
    if (status == kFunctionNotFound) return RaiseDetailedError(ctx, status, -1, 0, -1, nullptr);
    return status;
  }
  return CallByName(ctx, name, GetCurrentLibrary(ctx), nargin, nargout, false, false, true,
                    resumeBuiltin);
}

int GetFunctionArg(InterpContext* ctx, int argIndex, int32_t classId, int library, int* nin,
                   int* nout) {
  if (argIndex < 0 || int64_t{kEntryWords} * (argIndex + 1) > ctx->typeTop) return kIllegal;
  const ValueEntry designator = *EntryAtDepth(ctx, argIndex);
  char name[kNameBufferBytes];
  if (IsBlobOfKind(designator, BLOB_INLINE)) {
    // {int16 code length, FunctionCodeHeader, ...}
    const auto* data = static_cast<const unsigned char*>(PayloadAtDepth(ctx, argIndex));
    if (8 * int64_t{designator.size} < 2 + 2 * kCodeHeaderWords) return kBadArg;
    int16_t header[kCodeHeaderWords];
    std::memcpy(header, data + 2, sizeof header);
    if (nin) *nin = header[kHeaderInputCount];
    if (nout) *nout = header[kHeaderOutputCount];
    return kOk;
  }
  if (IsBlobOfKind(designator, BLOB_FUNCREF)) {
    int ownLibrary = 0;
    if (const int status = ReadFunctionRef(ctx, argIndex, name, &ownLibrary)) return status;
    return LookupFunction(ctx, name, nullptr, ownLibrary, true, nin, nout, nullptr, nullptr,
                          nullptr);
  }
  if (const int status = ReadNameArg(ctx, argIndex, kUndefinedFunction, name)) {
    if (status == kUndefinedFunction) return RaiseDetailedError(ctx, status, -1, 0, -1, nullptr);
    return status;
  }
  char classText[kNameBufferBytes];
  const char* className = nullptr;
  if (classId != 0) {
    const char* text = nullptr;
    int length = 0;
    if (const int status = GetIdentifierText(ctx, classId, &text, &length)) return status;
    if (length > kMaxNameLength) length = kMaxNameLength;
    std::memcpy(classText, text, length);
    classText[length] = '\0';
    className = classText;
  }
  return LookupFunction(ctx, name, className, library, true, nin, nout, nullptr, nullptr,
                        nullptr);
}

int ArgCountBuiltin(InterpContext* ctx, BuiltinCall call) {
  if (call.nargin == 0) return PushFrameArgCount(ctx, call.selector != 0 ? 'o' : 'i');
  if (ctx->typeTop < kEntryWords) return kIllegal;
  int nin = 0, nout = 0;
  if (const int status = GetFunctionArg(ctx, 0, 0, call.key, &nin, &nout)) return status;
  DeleteValues(ctx, 0, 1);
  const int status = PushRealScalar(ctx, call.selector == 0 ? nin : nout);
  if (status != kOk) RestorePoppedValue(ctx);
  return status;
}

}  // namespace oxe

namespace oxe {

int RunFunctionByName(InterpContext* ctx, const char* name, int library, int nargin, int nargout,
                      bool sandboxed, bool yieldOnBackwardJump) {
  int index = -1;
  int32_t classKey = 0;
  int opcode = 0;
  int status = kStackOverflow;
  if (int64_t{kEntryWords} * nargin <= ctx->typeTop && nargin >= 0)
    status = ResolveFunctionName(ctx, name, library, nargin, nargout, &index, &classKey, nullptr,
                                 &opcode, nullptr);
  if (status == kOk && index >= 0 && FunctionEntry(ctx, index)[kEntryCode] <= 0) {
    // A function whose source is known is compiled when it is first run.
    status = CompileFunctionEntry(ctx, index, nullptr, 0, true, 1, false);
    if (status == kUndefinedFunOrVar) status = kUndefinedFunction;
  }
  if (status == kOk && (index < 0 || FunctionEntry(ctx, index)[kEntryCode] <= 0))
    status = kUndefinedFunction;
  int32_t code = 0;
  if (status == kOk) {
    code = FunctionEntry(ctx, index)[kEntryCode];
    const auto* header = reinterpret_cast<const int16_t*>(CodeArea(ctx)) + code;
    status = PushCallFrame(ctx, nullptr, header, library, classKey, nargout, nargin, false, false,
                           false);
  }
  if (status != kOk) {
    std::memset(ctx->errorFunctionName, 0, sizeof ctx->errorFunctionName);
    std::strncpy(ctx->errorFunctionName, name,
                 std::min<size_t>(kMaxNameLength, sizeof ctx->errorFunctionName - 1));
    ctx->errorFunction = -1;
    ctx->errorLine = 0;
    ctx->errorLocationFlag = 0;
    PrintError(ctx, status, false);
    ctx->segmentKind = SEGMENT_NONE;
    return status;
  }
  if (sandboxed) SandboxCurrentFrame(ctx);
  const auto* header = reinterpret_cast<const int16_t*>(CodeArea(ctx)) + code;
  ctx->segmentKind = SEGMENT_CODE_AREA;
  ctx->segmentFlag = 0;
  ctx->execOffset = 2 * (code + HeaderWordsOf(header));
  return ExecuteBytecode(ctx, yieldOnBackwardJump);
}

ExecPosition CurrentPosition(const InterpContext* ctx) {
  return ExecPosition{ctx->segmentKind, ctx->segmentFlag, ctx->execOffset};
}

int EnterCodeBelowArguments(InterpContext* ctx, const ExecPosition* caller, int library,
                            int nargin, int keep, bool resumeCaller) {
  RollValues(ctx, nargin + 1, nargin);  // the code goes below the arguments
  // The frame is written where the code's entry lies; the entries of the
  // code and the arguments move up above it (their payloads stay).
  const int moved = kEntryWords * (nargin + 1);
  const int first = ctx->typeTop - moved;
  int32_t* stack = TypeStack(ctx);
  std::memmove(stack + first + kFrameHeaderWords, stack + first, 4 * size_t(moved));
  ctx->typeTop = first;
  const int status =
      PushCallFrame(ctx, caller, nullptr, library, 0, keep, 0, false, false, resumeCaller);
  stack = TypeStack(ctx);
  if (status != kOk) {
    std::memmove(stack + first, stack + first + kFrameHeaderWords, 4 * size_t(moved));
    ctx->typeTop = first + moved;
    RollValues(ctx, nargin + 1, 1);
    DeleteValues(ctx, 0, 1);
    return status;
  }
  ctx->typeTop += moved;
  FrameAt(ctx, ctx->currentFrame)[kFrameNarginCount] = nargin;
  ctx->segmentKind = SEGMENT_DATA_STACK;
  ctx->segmentFlag = 0;
  ctx->execOffset = 8 * PayloadUnitAtDepth(ctx, nargin);
  ctx->errorFunction = -1;
  ctx->errorLine = 0;
  ctx->errorLocationFlag = 0;
  return kOk;
}

}  // namespace oxe
