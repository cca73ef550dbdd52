// Class-method dispatch: an operator, builtin, display or index read that
// the engine refused for an object of a user class becomes a call of the
// class's method, with an index structure {type, subs} for the reads.
#include "compiler/class_builtins.h"

#include <cstring>

#include "compiler/calls_by_name.h"
#include "compiler/eval.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/vm/double_retry.h"
#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "engine/values/heap.h"
#include "engine/frames/frames.h"
#include "engine/code/identifiers.h"
#include "engine/indexing/index_assign.h"
#include "engine/indexing/index_read.h"
#include "engine/values/lists.h"
#include "engine/code/opcodes.h"
#include "engine/values/push.h"
#include "engine/indexing/references.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"
#include "engine/values/variables.h"
#include "engine/vm/vm.h"
#include "engine/vm/vm_calls.h"

namespace oxe {
namespace {

constexpr int kMaxClassNameInError = 28;
constexpr int kOpenCount = 64;  // a record bound of 64 or more: any count

// Names the failing method as class::method in the error that follows.
void NameFailedMethod(InterpContext* ctx, int32_t classId, const char* method) {
  const char* text = nullptr;
  int length = 0;
  if (GetIdentifierText(ctx, classId, &text, &length) != kOk) return;
  if (length > kMaxClassNameInError) length = kMaxClassNameInError;
  char name[kMaxClassNameInError + 2 + kMaxNameLength + 1];
  std::memcpy(name, text, size_t(length));
  name[length] = ':';
  name[length + 1] = ':';
  int methodLength = int(std::strlen(method));
  if (methodLength > kMaxNameLength) methodLength = kMaxNameLength;
  std::memcpy(name + length + 2, method, size_t(methodLength));
  name[length + 2 + methodLength] = '\0';
  SetErrorFunctionName(ctx, name, -1);
}

bool IsDisplayInstruction(int opcode) {
  return opcode == 44 || opcode == 100 || opcode == 101 || opcode == 102;
}

// The name of the method an operator or builtin instruction hands an object
// to: "disp" for every display instruction, else the opcode's own name.
void OperandMethodName(InterpContext* ctx, int opcode, char (&method)[kMaxNameLength + 1]) {
  if (IsDisplayInstruction(opcode)) std::memcpy(method, "disp", 5);
  else GetOpcodeName(ctx, opcode, false, method);
  method[kMaxNameLength] = '\0';
}

// A short string's entry and payload, to be written into an index structure.
struct SmallString {
  ValueEntry entry{};
  uint64_t units[4]{};
};

int MakeSmallString(InterpContext* ctx, const char* text, SmallString* out) {
  if (const int s = PushByteString(ctx, int(std::strlen(text)), text)) return s;
  out->entry = *EntryAtDepth(ctx, 0);
  const bool fits = out->entry.size >= 0 && out->entry.size <= 4;
  if (fits) std::memcpy(out->units, PayloadAtDepth(ctx, 0), 8 * size_t(out->entry.size));
  DeleteValues(ctx, 0, 1);
  return fits ? kOk : kIllegal;
}

void WriteRecord(uint64_t* at, const ValueEntry& e, int32_t name) {
  const ListElementHeader h{e.flags, e.size, e.aux, name};
  std::memcpy(at, &h, sizeof h);
}

// Replaces the k index values on top (n subscripts, colons marked in mask)
// by one structure {subs = list of the subscripts, type}. Checks the room
// first, so that it either happens wholly or not at all.
int FoldIndexValues(InterpContext* ctx, int n, int mask, int k, const char* type) {
  SmallString colon, kind;
  if (const int s = MakeSmallString(ctx, ":", &colon)) return s;
  if (const int s = MakeSmallString(ctx, type, &kind)) return s;
  int subsId = 0, typeId = 0;
  if (const int s = InternIdentifier(ctx, "subs", 4, kMaxNameLength, &subsId)) return s;
  if (const int s = InternIdentifier(ctx, "type", 4, kMaxNameLength, &typeId)) return s;
  if (ctx->typeTop + kEntryWords > ctx->typeCapacity) return kStackOverflow;
  int64_t valueUnits = 0;
  for (int j = 0; j < k; ++j) valueUnits += EntryAtDepth(ctx, j)->size;
  const int colons = n - k;
  const int64_t subsUnits =
      int64_t{kElementHeaderUnits} * n + valueUnits + int64_t{colons} * colon.entry.size;
  const int64_t total = kElementHeaderUnits + subsUnits + kElementHeaderUnits + kind.entry.size;
  const int32_t base = ctx->dataUsed - int32_t(valueUnits);
  if (base + total > ctx->dataCapacity) return kDataOverflow;

  // Final offsets of the value payloads; moved last first, so that no
  // payload is overwritten before it has moved up.
  uint64_t* stack = DataStack(ctx);
  int64_t offsets[64];
  ValueEntry entries[64];
  if (n > 64) return kBadArg;
  {
    int64_t at = kElementHeaderUnits;
    int j = 0;
    for (int i = 0; i < n; ++i) {
      offsets[i] = at + kElementHeaderUnits;
      if ((mask >> i) & 1) {
        entries[i] = colon.entry;
      } else {
        entries[i] = *EntryAtDepth(ctx, k - 1 - j);
        ++j;
      }
      at += kElementHeaderUnits + entries[i].size;
    }
  }
  int32_t source = ctx->dataUsed;
  for (int i = n - 1; i >= 0; --i) {
    if ((mask >> i) & 1) continue;
    source -= entries[i].size;
    std::memmove(stack + base + offsets[i], stack + source, 8 * size_t(entries[i].size));
  }
  for (int i = 0; i < n; ++i) {
    WriteRecord(stack + base + offsets[i] - kElementHeaderUnits, entries[i], 0);
    if ((mask >> i) & 1) {
      std::memcpy(stack + base + offsets[i], colon.units, 8 * size_t(colon.entry.size));
    }
  }
  WriteRecord(stack + base, ValueEntry{VAL_LIST, int32_t(subsUnits), LIST_PLAIN}, subsId);
  const int64_t typeAt = kElementHeaderUnits + subsUnits;
  WriteRecord(stack + base + typeAt, kind.entry, typeId);
  std::memcpy(stack + base + typeAt + kElementHeaderUnits, kind.units,
              8 * size_t(kind.entry.size));
  ctx->typeTop -= kEntryWords * k;
  ctx->dataUsed = base + int32_t(total);
  *reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop) =
      ValueEntry{VAL_LIST, int32_t(total), LIST_STRUCT};
  ctx->typeTop += kEntryWords;
  return kOk;
}

// Undoes FoldIndexValues: the structure on top gives back its index values.
void UnfoldIndexValues(InterpContext* ctx, int n, int mask) {
  uint64_t* stack = DataStack(ctx);
  const int32_t base = PayloadUnitAtDepth(ctx, 0);
  ctx->typeTop -= kEntryWords;
  ctx->dataUsed = base;
  int64_t at = base + kElementHeaderUnits;  // first subscript's record
  for (int i = 0; i < n; ++i) {
    ListElementHeader h;
    std::memcpy(&h, stack + at, sizeof h);
    if (((mask >> i) & 1) == 0) {
      std::memmove(stack + ctx->dataUsed, stack + at + kElementHeaderUnits, 8 * size_t(h.size));
      ctx->dataUsed += h.size;
      *reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop) =
          ValueEntry{h.flags, h.size, h.aux};
      ctx->typeTop += kEntryWords;
    }
    at += kElementHeaderUnits + h.size;
  }
}

// Pushes {type = ".", subs = name} for a field access.
int PushFieldIndex(InterpContext* ctx, const char* name, int length) {
  int typeId = 0, subsId = 0;
  if (const int s = InternIdentifier(ctx, "type", 4, kMaxNameLength, &typeId)) return s;
  if (const int s = InternIdentifier(ctx, "subs", 4, kMaxNameLength, &subsId)) return s;
  const StackMark mark(ctx);
  int s = PushEmptyStruct(ctx);
  if (s == kOk) s = PushByteString(ctx, 1, ".");
  if (s == kOk) s = AppendStructField(ctx, typeId);
  if (s == kOk) s = PushByteString(ctx, length, name);
  if (s == kOk) s = AppendStructField(ctx, subsId);
  return s == kOk ? kOk : mark.Restore(ctx, s);
}

// Moves the top value to `depth` in place of the value there, which is
// removed.
void MoveTopTo(InterpContext* ctx, int depth) {
  if (depth == 0) {
    DeleteValues(ctx, 1, 1);  // the same, with one move of the top's payload
    return;
  }
  RollValues(ctx, depth + 2, depth + 1);
  DeleteValues(ctx, depth, 1);
}

// A reference saved whole, so that a failed dispatch can put it back.
struct SavedReference {
  bool held = false;
  ValueEntry entry{};
  uint64_t units[8]{};
};

// Replaces a reference at `depth` by the value it designates, keeping the
// reference in *saved. Anything else stays.
int ResolveAtDepth(InterpContext* ctx, int depth, SavedReference* saved) {
  if (!IsReference(ctx, depth)) return kOk;
  const ValueEntry* e = EntryAtDepth(ctx, depth);
  if (e->size < 0 || e->size > 8) return kIllegal;
  // Room to put the reference back after the value has gone again.
  if (ctx->typeTop + kEntryWords > ctx->typeCapacity) return kStackOverflow;
  saved->entry = *e;
  std::memcpy(saved->units, PayloadAtDepth(ctx, depth), 8 * size_t(e->size));
  if (const int s = DuplicateValues(ctx, depth, 1)) return s;
  if (const int s = ResolveReference(ctx)) {
    DeleteValues(ctx, 0, 1);
    return s;
  }
  MoveTopTo(ctx, depth);
  saved->held = true;
  return kOk;
}

void RestoreReference(InterpContext* ctx, int depth, const SavedReference& saved) {
  if (!saved.held) return;
  // The reference goes on top and then takes the value's place: MoveTopTo
  // removes the value it replaces.
  std::memcpy(DataStack(ctx) + ctx->dataUsed, saved.units, 8 * size_t(saved.entry.size));
  ctx->dataUsed += saved.entry.size;
  *reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop) = saved.entry;
  ctx->typeTop += kEntryWords;
  MoveTopTo(ctx, depth);
}

bool IsUserClassId(int32_t id) { return id < 0 || id > LIST_FIELD_VALUES; }

bool IsRepeatable(int s) { return s == kStackOverflow || s == kDataOverflow; }

// Assignments into an object through its class's "subsasgn": obj(i...) = b
// (instruction 121), obj{i...} = b and obj.name = b (109 and 106 followed by
// the store 120). The stack holds b, the reference r to obj and the index
// values or nothing. A call sequence gets r, obj, the index structure S and
// b, calls subsasgn(obj, S, b) and either stores its result through r
// itself (121) or hands result and r back to the store that follows. A
// method that fails leaves obj as it was; a refusal on the way puts the
// stack back.
// A native class's subsasgn record is called at once with obj, S and b; its
// result goes back with r to the store that follows or, for 121, is stored
// here. Without such a record the refusal stands.
int CallNativeSubsasgn(InterpContext* ctx, int32_t key, bool stores, int refused,
                       bool* committed) {
  bool safe = false;
  const ExtFunctionRecord* record = FindNativeMethod(ctx, key, "subsasgn", 3, 1, &safe);
  if (record == nullptr) return refused;
  if (IsCurrentFrameSandboxed(ctx) && !safe) return kSecurityViolation;
  // r, obj, S, b from b, r, S, obj.
  RollValues(ctx, 4, 1);
  RollValues(ctx, 3, 1);
  RollValues(ctx, 2, 1);
  ctx->runningClassKey = key;
  const int s = record->function(ctx, 3, 1, RecordCookie(ctx, record));
  if (s != kOk) {
    RollValues(ctx, 2, 1);
    RollValues(ctx, 3, 2);
    RollValues(ctx, 4, 3);
    return s;
  }
  if (ctx->pendingError > 0) FreeHeapCell(ctx, ctx->pendingError);
  ctx->pendingError = -1;
  RollValues(ctx, 2, 1);  // the result, then r
  // The method has run: a store that fails now is an error of its own, and
  // there is nothing left to put back.
  *committed = true;
  const int stored = stores ? StoreThroughReference(ctx) : kOk;
  return stored == kOk || !IsRepeatable(stored) ? stored : kIllegal;
}

int EnterSubsasgn(InterpContext* ctx, int32_t classId, int32_t nativeKey, bool stores,
                  int refused, bool* committed) {
  if (nativeKey != 0) return CallNativeSubsasgn(ctx, nativeKey, stores, refused, committed);
  const int method = FindIdentifier(ctx, "subsasgn", 8);
  if (method == 0) {
    NameFailedMethod(ctx, classId, "subsasgn");
    return kUndefinedFunction;
  }
  // r, obj, S, b from b, r, S, obj.
  RollValues(ctx, 4, 1);
  RollValues(ctx, 3, 1);
  RollValues(ctx, 2, 1);
  const int16_t sequence[] = {static_cast<int16_t>(OP_CALL_BY_NAME), static_cast<int16_t>(method),
                              3, 1, static_cast<int16_t>(OP_ROLL), 2, 1,
                              static_cast<int16_t>(OP_STORE_THROUGH_REFERENCE)};
  const int words = stores ? 8 : 7;
  const int s = EnterCodeSequence(ctx, sequence, words, 4, stores ? 0 : 2, 0,
                                  GetCurrentLibrary(ctx), true);
  if (s != kOk) {
    RollValues(ctx, 2, 1);
    RollValues(ctx, 3, 2);
    RollValues(ctx, 4, 3);
  }
  return s;
}

// Pushes the value r designates (r at `depth`) on top.
int PushDesignated(InterpContext* ctx, int depth) {
  if (const int s = DuplicateValues(ctx, depth, 1)) return s;
  const int s = ResolveReference(ctx);
  if (s != kOk) DeleteValues(ctx, 0, 1);
  return s;
}

// The native class key of the object a reference at `depth` designates; 0
// for an object of a user class and for anything else.
int32_t NativeKeyAt(InterpContext* ctx, int depth, int32_t classId) {
  if (IsUserClassId(classId)) return 0;
  const int32_t kind = GetIndexedBlobKind(ctx, depth);
  return kind >= BLOB_NATIVE_BASE ? kind : 0;
}

int DispatchIndexedAssignment(InterpContext* ctx, const int16_t* instruction, int opcode,
                              int status) {
  if (opcode == OP_READ_FIELD) {
    if (ctx->typeTop < kEntryWords * 2 || !IsReference(ctx, 0)) return status;
    const int32_t classId = GetIndexedClassId(ctx, 0);
    const int32_t nativeKey = NativeKeyAt(ctx, 0, classId);
    if (!IsUserClassId(classId) && nativeKey == 0) return status;
    const char* text = nullptr;
    int length = 0;
    if (GetIdentifierText(ctx, instruction[1], &text, &length) != kOk) return status;
    char name[kMaxNameLength + 1];
    CopyName(text, length, name, &length);
    // b, r, S, obj
    if (const int s = PushFieldIndex(ctx, name, length)) return s;
    if (const int s = PushDesignated(ctx, 1)) {
      DeleteValues(ctx, 0, 1);
      return s;
    }
    bool committed = false;
    const int s = EnterSubsasgn(ctx, classId, nativeKey, false, status, &committed);
    if (s != kOk && !committed) DeleteValues(ctx, 0, 2);
    return s;
  }
  const int n = instruction[1], mask = instruction[2];
  if (n < 0 || n > 16) return status;
  const int k = CountIndexValues(n, mask);
  if (ctx->typeTop < kEntryWords * (k + 2) || !IsReference(ctx, k)) return status;
  const int32_t classId = GetIndexedClassId(ctx, k);
  const int32_t nativeKey = NativeKeyAt(ctx, k, classId);
  if (!IsUserClassId(classId) && nativeKey == 0) return status;
  // b, r, S, obj
  if (const int s = FoldIndexValues(ctx, n, mask, k, opcode == OP_STEP_BRACE ? "{}" : "()"))
    return s;
  if (const int s = PushDesignated(ctx, 1)) {
    UnfoldIndexValues(ctx, n, mask);
    return s;
  }
  bool committed = false;
  const int s = EnterSubsasgn(ctx, classId, nativeKey, opcode == OP_ASSIGN_INDEXED_REFERENCE,
                              status, &committed);
  if (s != kOk && !committed) {
    DeleteValues(ctx, 0, 1);
    UnfoldIndexValues(ctx, n, mask);
  }
  return s;
}

// Reading through "subsref" and the index keywords through "beginning",
// "end", "matrixrow" and "matrixcol". Assignments are not handed over:
// their status stands.
// Calls the record of native class `key` standing in for an index
// instruction, on the top nin values; `refused` (the instruction's own
// status) when the class has no such record. Sandboxed code reaches only
// records of safe groups.
int CallNativeMethod(InterpContext* ctx, int32_t key, const char* method, int nin, int nout,
                     int refused) {
  bool safe = false;
  const ExtFunctionRecord* record = FindNativeMethod(ctx, key, method, nin, nout, &safe);
  if (record == nullptr) return refused;
  if (IsCurrentFrameSandboxed(ctx) && !safe) return kSecurityViolation;
  ctx->runningClassKey = key;
  const int s = record->function(ctx, nin, nout, RecordCookie(ctx, record));
  if (s == kOk) {
    if (ctx->pendingError > 0) FreeHeapCell(ctx, ctx->pendingError);
    ctx->pendingError = -1;
  }
  return s;
}

int DispatchIndexing(InterpContext* ctx, const int16_t* instruction, int opcode, int status,
                     bool* reload) {
  const int16_t* next = instruction + GetInstructionLength(instruction);
  const bool assigns = (opcode == OP_READ_FIELD || opcode == OP_READ_DYNAMIC_FIELD ||
                        opcode == OP_STEP_BRACE) &&
                       static_cast<uint16_t>(next[0]) == OP_STORE_THROUGH_REFERENCE;
  if ((assigns && opcode != OP_READ_DYNAMIC_FIELD) || opcode == OP_ASSIGN_INDEXED_REFERENCE) {
    const int s = DispatchIndexedAssignment(ctx, instruction, opcode, status);
    if (s == kOk) *reload = true;
    return s;
  }
  // A dynamic field name assigned into an object is not handed over.
  if (assigns) return status;
  const int library = GetCurrentLibrary(ctx);
  // The object at `depth` belongs to a user class (its method is a user
  // function) or to a native class (its method is a record of that class;
  // without one the refusal stands).
  int32_t nativeKey = 0;
  const auto isObjectAt = [&](int depth, int32_t* classId) {
    *classId = GetIndexedClassId(ctx, depth);
    if (IsUserClassId(*classId)) return true;
    const int32_t kind = GetIndexedBlobKind(ctx, depth);
    nativeKey = kind >= BLOB_NATIVE_BASE ? kind : 0;
    return nativeKey != 0;
  };
  const auto call = [&](const char* method, int nin, int nout, int32_t classId) {
    if (nativeKey != 0) return CallNativeMethod(ctx, nativeKey, method, nin, nout, status);
    const int s = CallFunctionByName(ctx, method, library, nin, nout, true, false, true);
    if (s != kOk && !IsRepeatable(s)) NameFailedMethod(ctx, classId, method);
    return s == kUndefinedFunOrVar ? kUndefinedFunction : s;
  };
  switch (opcode) {
    case OP_READ_FIELD: {
      int32_t classId = 0;
      if (!isObjectAt(0, &classId)) return status;
      const char* text = nullptr;
      int length = 0;
      if (GetIdentifierText(ctx, instruction[1], &text, &length) != kOk) return status;
      char name[kMaxNameLength + 1];
      CopyName(text, length, name, &length);
      SavedReference saved;
      if (const int s = ResolveAtDepth(ctx, 0, &saved)) return s;
      if (const int s = PushFieldIndex(ctx, name, length)) {
        RestoreReference(ctx, 0, saved);
        return s;
      }
      const int s = call("subsref", 2, 1, classId);
      if (s != kOk) {
        DeleteValues(ctx, 0, 1);
        RestoreReference(ctx, 0, saved);
        return s;
      }
      *reload = true;
      return kOk;
    }
    case OP_READ_INDEXED:
    case OP_READ_INDEXED_REFERENCE:
    case OP_STEP_BRACE: {
      const int n = instruction[1], mask = instruction[2];
      const int nout = opcode == OP_STEP_BRACE ? 1 : instruction[3];
      if (n < 0 || n > 16) return status;
      const int k = CountIndexValues(n, mask);
      if (ctx->typeTop < kEntryWords * (k + 1)) return status;
      int32_t classId = 0;
      if (!isObjectAt(k, &classId)) return status;
      SavedReference saved;
      if (const int s = ResolveAtDepth(ctx, k, &saved)) return s;
      if (const int s = FoldIndexValues(ctx, n, mask, k, opcode == OP_STEP_BRACE ? "{}" : "()")) {
        RestoreReference(ctx, k, saved);
        return s;
      }
      const int s = call("subsref", 2, nout, classId);
      if (s != kOk) {
        UnfoldIndexValues(ctx, n, mask);
        RestoreReference(ctx, k, saved);
        return s;
      }
      *reload = true;
      return kOk;
    }
    case OP_INDEX_BEGINNING:
    case OP_INDEX_END:
    case 114:
    case 115: {
      const int depth = instruction[1], position = instruction[2], count = instruction[3];
      if (depth < 0 || ctx->typeTop < kEntryWords * (depth + 1)) return status;
      int32_t classId = 0;
      if (!isObjectAt(depth, &classId)) return status;
      static const char* const kNames[] = {"beginning", "end", "matrixrow", "matrixcol"};
      if (const int s = DuplicateValues(ctx, depth, 1)) return s;
      if (const int s = ResolveReference(ctx)) {
        DeleteValues(ctx, 0, 1);
        return s;
      }
      int s = PushRealScalar(ctx, position);
      if (s == kOk) {
        s = PushRealScalar(ctx, count);
        if (s != kOk) DeleteValues(ctx, 0, 1);
      }
      if (s != kOk) {
        DeleteValues(ctx, 0, 1);
        return s;
      }
      s = call(kNames[opcode - OP_INDEX_BEGINNING], 3, 1, classId);
      if (s != kOk) {
        DeleteValues(ctx, 0, 3);
        return s;
      }
      *reload = true;
      return kOk;
    }
    default: return status;
  }
}

int DispatchOnOperands(InterpContext* ctx, int opcode, int status,
                       int nin, int nout, bool* reload);

}  // namespace

int DispatchToClassMethod(InterpContext* ctx, const int16_t* instruction, int status,
                          bool* reload) {
  const int opcode = int(static_cast<uint16_t>(instruction[0]));
  if (opcode >= OP_READ_FIELD && opcode <= 121) {
    return DispatchIndexing(ctx, instruction, opcode, status, reload);
  }
  // The class builtins work on objects themselves: their refusals stand.
  if (opcode >= 314 && opcode <= 321) return status;
  // A builtin that refused while taking the results of a function it called
  // has only its work state on the stack: there are no operands to hand on.
  if (opcode >= kFirstExtensionOpcode && ctx->refusedOnReentry) return status;
  int nin = 0, nout = 0;
  if (opcode == OP_DISPLAY_VARIABLE) {
    // The instruction took its copy of the variable away again.
    if (const int s = LoadVariable(ctx, instruction[1])) return s;
    const int s = DispatchOnOperands(ctx, opcode, status, 1, 0, reload);
    if (s != kOk) DeleteValues(ctx, 0, 1);
    return s;
  }
  if (IsDisplayInstruction(opcode)) {
    nin = 1;  // the value shown lies on top
  } else if (GetOpcodeArity(instruction, &nin, &nout) != kOk || nin <= 0) {
    return status;
  }
  // Without an object among the operands, refused numbers run again as double.
  if (RetryWithDoubleOperands(ctx, instruction, nin, &status)) {
    *reload = status == kOk;
    return status;
  }
  return DispatchOnOperands(ctx, opcode, status, nin, nout, reload);
}

namespace {

// --- Native classes -------------------------------------------------------------

// Whether a sandboxed frame may call the record: the nearest group marker
// before it in its own table must open a safe ("!") group.
bool InSafeGroup(const ExtFunctionRecord* records, int index) {
  bool safe = false;
  for (int r = 0; r < index; ++r) {
    if (records[r].name[0] == '!') safe = true;
    else if (records[r].name[0] == '@') safe = false;
  }
  return safe;
}

bool MethodCountWithin(int count, int minimum, int maximum) {
  return count >= minimum && (maximum >= kOpenCount || count <= maximum);
}

}  // namespace

const ExtFunctionRecord* FindNativeMethod(InterpContext* ctx, int32_t key, const char* method,
                                          int nin, int nout, bool* safeGroup) {
  if (key < BLOB_NATIVE_BASE) return nullptr;
  const int tables = ExtensionTableCount(ctx);
  for (int t = 0; t < tables; ++t) {
    const ExtFunctionRecord* records = ExtensionTableRecords(ctx, t);
    for (int r = 0; records[r].name[0] != '\0'; ++r) {
      const ExtFunctionRecord& record = records[r];
      const int32_t word = record.classWord < 0 ? -record.classWord : record.classWord;
      if (128 * t + word + BLOB_NATIVE_BASE != key || record.function == nullptr) continue;
      if (!MethodCountWithin(nin, record.minInputs, record.maxInputs)) continue;
      if (nout >= 0 ? !MethodCountWithin(nout, record.minOutputs, record.maxOutputs)
                    : record.minOutputs > 1)
        continue;
      if (std::strncmp(record.name, method, kRecordNameBytes) != 0) continue;
      if (safeGroup) *safeGroup = InSafeGroup(records, r);
      return &record;
    }
  }
  return nullptr;
}

namespace {

// An operator or builtin on a native object: the method record of the
// object's class with that name and counts. Sandboxed code reaches only
// methods of safe groups, as it reaches functions.
int DispatchToNativeMethod(InterpContext* ctx, int opcode, int status, int nin, int nout,
                           bool* reload) {
  int32_t key = 0;
  for (int depth = nin - 1; depth >= 0 && key == 0; --depth) {
    const ValueEntry* e = EntryAtDepth(ctx, depth);
    if (IsBlob(e->flags) && e->aux >= BLOB_NATIVE_BASE) key = e->aux;
  }
  if (key == 0 || ExtensionTableCount(ctx) == 0) return status;
  char method[kMaxNameLength + 1];
  OperandMethodName(ctx, opcode, method);
  // `status` is the instruction's refusal, never 0 nor a suspension: only a
  // method that ran (or was suspended in a call back) moves the instruction.
  const int s = CallNativeMethod(ctx, key, method, nin, nout, status);
  if (s == kOk || s == kSuspended) *reload = true;
  return s;
}

int DispatchOnOperands(InterpContext* ctx, int opcode, int status,
                       int nin, int nout, bool* reload) {
  // The operands must all lie in the current frame.
  if (ctx->typeTop < kEntryWords * nin) return status;

  int32_t classId = 0;
  for (int depth = nin - 1; depth >= 0 && classId == 0; --depth) {
    const ValueEntry* e = EntryAtDepth(ctx, depth);
    if (IsObjectEntry(e)) classId = e->aux;
  }

  if (classId != 0) {
    // Code checked to hold only data (str2obj's text) runs no other code: an
    // object among its operands stays a wrong type instead of calling into
    // the class's methods.
    if (ctx->segmentFlag != 0) return kWrongTypeBuiltin;
    char method[kMaxNameLength + 1];
    OperandMethodName(ctx, opcode, method);
    const int s = CallFunctionByName(ctx, method, GetCurrentLibrary(ctx), nin, nout, true, false,
                                     true);
    if (s == kOk) {
      *reload = true;
      return kOk;
    }
    if (s == kUndefinedFunOrVar && IsDisplayInstruction(opcode)) {
      // No display method: the object is shown as a structure would be.
      auto display = VmServices().DisplayValue;
      const int shown = display ? display(ctx, 1, true) : kNotSupported;
      if (shown == kOk) *reload = true;
      return shown;
    }
    NameFailedMethod(ctx, classId, method);
    return s == kUndefinedFunOrVar ? kUndefinedFunction : s;
  }

  return DispatchToNativeMethod(ctx, opcode, status, nin, nout, reload);
}

}  // namespace
}  // namespace oxe
