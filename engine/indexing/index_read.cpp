// Indexed reading of values on the stack and through references: a(i, j),
// c{i}, s.f, s.(name), and the index keywords.
#include "engine/indexing/index_read.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/indexing/cell_append.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/code/identifiers.h"
#include "engine/indexing/index_assign.h"
#include "engine/indexing/index_arith.h"
#include "engine/values/list_memory.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/indexing/references.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"
#include "engine/vm/vm_calls.h"

namespace oxe {
int CountListElements(int32_t size, const unsigned char* payload) {
  int count = 0;
  const unsigned char* end = payload + 8 * int64_t{size};
  for (const unsigned char* r = payload; r < end; r += 8 * (kElementHeaderUnits + int64_t{reinterpret_cast<const ListElementHeader*>(r)->size}))
    ++count;
  return count;
}

namespace {

constexpr int kFieldOfNonStruct = 37;
constexpr int kPrivateField = 41;

bool IsCallable(int32_t flags, int32_t aux) {
  return IsBlob(flags) && (aux == BLOB_INLINE || aux == BLOB_FUNCREF);
}

// The detailed forms that name the variable, for errors met through a
// reference.
int NamedForReference(InterpContext* ctx, int status, int variable, int number = -1, int field = 0) {
  switch (status) {
    case kBadIndexType: case kNonIntegerIndex: case kIndexOutOfRange: case kWrongNumInd:
    case 33: case kWrongVarType: case kFieldOfNonStruct: case kElementOfNonList:
      return RaiseDetailedError(ctx, status, variable, field, number, nullptr);
    default:
      return status;
  }
}

int CheckNargout(int nargout) {
  if (nargout >= 2) return kTooManyArgout;
  if (nargout == 0 || nargout < -1) return kTooFewArgout;
  return kOk;
}

// A real double scalar on the stack, and its value.
bool RealScalarAt(InterpContext* ctx, int depth, double* x) {
  const ValueEntry* v = EntryAtDepth(ctx, depth);
  if (v->flags != VAL_REAL || v->size != 1 || v->aux != 1) return false;
  std::memcpy(x, PayloadAtDepth(ctx, depth), sizeof *x);
  return true;
}

// The 0-based position that one or two real scalar indices on top name in a
// real double matrix of rows x columns; false when the general path must
// decide (anything out of range or not an integer included).
bool ScalarPosition(InterpContext* ctx, int n, int64_t rows, int64_t columns, int64_t* position) {
  double i = 0, j = 0;
  if (n == 1) {
    if (!RealScalarAt(ctx, 0, &i) || !(i >= 1 && i <= double(rows * columns)) || i != std::floor(i))
      return false;
    *position = int64_t(i) - 1;
    return true;
  }
  if (!RealScalarAt(ctx, 1, &i) || !RealScalarAt(ctx, 0, &j)) return false;
  if (!(i >= 1 && i <= double(rows)) || i != std::floor(i)) return false;
  if (!(j >= 1 && j <= double(columns)) || j != std::floor(j)) return false;
  *position = (int64_t(i) - 1) * columns + int64_t(j) - 1;
  return true;
}

// Replaces the top `count` values by a real scalar; they hold at least as
// many units as the scalar needs.
void ReplaceTopByScalar(InterpContext* ctx, int count, double x) {
  for (int k = 0; k < count; ++k) {
    ctx->typeTop -= kEntryWords;
    ctx->dataUsed -= TypeStack(ctx)[ctx->typeTop + 1];
  }
  std::memcpy(DataStack(ctx) + ctx->dataUsed, &x, sizeof x);
  ctx->dataUsed += 1;
  auto* entry = reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop);
  *entry = {VAL_REAL, 1, 1};
  ctx->typeTop += kEntryWords;
}

// Pushes a copy of a record's value (header words and payload) found in the
// heap or lower on the stack.
int PushRecordCopy(InterpContext* ctx, int32_t flags, int32_t size, int32_t aux,
                   const unsigned char* payload) {
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity) return kStackOverflow;
  if (int64_t{ctx->dataUsed} + size > ctx->dataCapacity) return LackOfDataRoom(ctx, size);
  std::memcpy(DataStack(ctx) + ctx->dataUsed, payload, 8 * size_t(size));
  ctx->dataUsed += size;
  auto* entry = reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop);
  *entry = {flags, size, aux};
  ctx->typeTop += kEntryWords;
  return kOk;
}

int PushDesignatedCopy(InterpContext* ctx, const Designated& e) {
  return PushRecordCopy(ctx, e.flags, e.size, e.aux, e.payload);
}

// A function value below its m arguments is called with them.
int CallIndexedFunction(InterpContext* ctx, int m, int key, int nargout) {
  auto call = VmServices().CallFunctionValue;
  if (call == nullptr) return kNotSupported;
  return call(ctx, false, key, m + 1, nargout, true);
}

// Shape of a list-family value for end, matrixrow and matrixcol.
int ListDims(const ValueEntry& v, const unsigned char* payload, bool throughReference, int* nd,
             int32_t* dims) {
  switch (v.aux) {
    case LIST_PLAIN: {
      int count = 0;
      for (const unsigned char* r = payload; r < payload + 8 * int64_t{v.size}; r = NextElementRecord(r))
        ++count;
      *nd = 2;
      dims[0] = count > 0 ? 1 : 0;
      dims[1] = count;
      return kOk;
    }
    case LIST_STRUCT:
      *nd = throughReference ? 0 : 2;
      dims[0] = dims[1] = 1;
      return kOk;
    case LIST_CELL:
    case LIST_STRUCT_ARRAY: {
      if (v.size < kElementHeaderUnits + 2) return kIllegal;
      const ListElementHeader h = ReadElementHeader(payload);
      int32_t head[4];
      std::memcpy(head, payload + 16, sizeof head);
      if (h.flags != VAL_BLOB || h.aux != BLOB_ARRAY || head[0] != ELEM_INT32) return kIllegal;
      const int stored = head[3];
      if (stored < 0 || stored > kMaxDims + 1 || h.size < 2 + (stored + 1) / 2) return kIllegal;
      const int c = std::min(v.aux == LIST_STRUCT_ARRAY ? stored - 1 : stored, kMaxDims);
      if (c < 0) return kIllegal;
      std::memcpy(dims, payload + 32, 4 * size_t(c));
      if (c < 2) dims[1] = c == 1 ? 1 : 0;
      if (c == 0) dims[0] = 0;
      *nd = std::max(c, 2);
      return kOk;
    }
    default:
      return kWrongVarType;
  }
}

// The shape of the indexed value at `depth`, through a reference when there
// is one (then failures name the variable).
int IndexedShape(InterpContext* ctx, int depth, int* nd, int32_t* dims) {
  if (IsReference(ctx, depth)) {
    Designated e;
    if (const int status = FindDesignated(ctx, depth, &e)) return status;
    const ValueEntry v{e.flags, e.size, e.aux};
    if (e.flags == VAL_REAL) {  // a plain real matrix, the common case
      *nd = 2;
      dims[0] = e.aux > 0 ? e.size / e.aux : 0;
      dims[1] = e.aux;
      return kOk;
    }
    if (IsListFamily(e.flags) && e.aux == LIST_PLAIN) {
      // A list's length, remembered for the appends that ask for it.
      int32_t count = 0, last = -1;
      HeldListRecords(ctx, e, 1, &count, &last);
      *nd = 2;
      dims[0] = count > 0 ? 1 : 0;
      dims[1] = count;
      return kOk;
    }
    if (IsListFamily(e.flags)) {
      const int status = ListDims(v, e.payload, true, nd, dims);
      return status == kWrongVarType ? NamedForReference(ctx, status, e.variable) : status;
    }
    ArrayView view;
    if (const int status = DescribeArray(e.flags, e.size, e.aux, e.payload, &view))
      return NamedForReference(ctx, status, e.variable);
    *nd = view.nd;
    std::copy(view.dims, view.dims + view.nd, dims);
    return kOk;
  }
  const ValueEntry* v = EntryAtDepth(ctx, depth);
  if (IsListFamily(v->flags))
    return ListDims(*v, static_cast<unsigned char*>(PayloadAtDepth(ctx, depth)), false, nd, dims);
  return GetArraySize(ctx, depth, nd, dims, nullptr);
}

// --- Fields ------------------------------------------------------------------------------

int UndefinedField(InterpContext* ctx, int field) {
  return RaiseDetailedError(ctx, kUndefinedField, -1, field, -1, nullptr);
}

// The field `field` of every element of the structure array on top, packed
// into a value sequence that replaces it.
int GatherStructArrayField(InterpContext* ctx, int field) {
  ListShape shape;
  if (const int status = GetListShapeArg(ctx, 0, 's', &shape)) return status;
  const StackMark mark(ctx);
  const int f = shape.fieldCount;
  const unsigned char* group = shape.first;
  int found = 0;
  for (int e = 0; e < shape.numel && f > 0; ++e) {
    const unsigned char* end = group;
    for (int i = 0; i < f; ++i) end = NextElementRecord(end);
    for (const unsigned char* r = group; r < end; r = NextElementRecord(r)) {
      const ListElementHeader h = ReadElementHeader(r);
      if (h.name != field) continue;
      const int status = PushRecordCopy(ctx, h.flags, h.size, h.aux, r + 16);
      if (status != kOk) {
        mark.Restore(ctx);
        return status;
      }
      ++found;
      break;
    }
    group = end;
  }
  if (found == 0 && shape.records > 0) return UndefinedField(ctx, field);
  if (const int status = MakeList(ctx, found, false, nullptr, 0)) {
    mark.Restore(ctx);
    return status;
  }
  EntryAtDepth(ctx, 0)->aux = LIST_FIELD_VALUES;
  DeleteValues(ctx, 1, 1);
  return kOk;
}

// ReadField on the value on top.
int ReadFieldOfValue(InterpContext* ctx, int field, int classKey) {
  const ValueEntry v = *EntryAtDepth(ctx, 0);
  if (!IsListFamily(v.flags)) return kWrongTypeBuiltin;
  if (v.aux == LIST_STRUCT_ARRAY) return GatherStructArrayField(ctx, field);
  if (v.aux != LIST_STRUCT && !IsUserClassAux(v.aux)) return kWrongTypeBuiltin;
  if (IsUserClassAux(v.aux) && classKey == 0) return kPrivateField;
  const auto* data = static_cast<const unsigned char*>(PayloadAtDepth(ctx, 0));
  const unsigned char* record = nullptr;
  const int status = FindField(data, v.size, v.aux, field, classKey, &record);
  if (status == kUndefinedField) return UndefinedField(ctx, field);
  if (status != kOk) return status;
  const ListElementHeader h = ReadElementHeader(record);
  if (const int s = PushRecordCopy(ctx, h.flags, h.size, h.aux, record + 16)) return s;
  DeleteValues(ctx, 1, 1);
  return kOk;
}

// --- Element steps -------------------------------------------------------------------------

// The element record at 0-based linear position p of a list-family payload
// (after its dims element); for structure arrays the first record of the
// group. Null past the end.
const unsigned char* ElementRecord(const unsigned char* first, const unsigned char* end, int64_t p,
                                   int group) {
  const unsigned char* r = first;
  for (int64_t i = 0; i < p * group; ++i) {
    if (r >= end) return nullptr;
    r = NextElementRecord(r);
  }
  return r < end ? r : nullptr;
}

}  // namespace

// --- Reading by index ---------------------------------------------------------------------------

namespace {
int ReadIndexedValue(InterpContext* ctx, int n, int mask, bool callable, int key, int nargout,
                     int32_t* bad);
}  // namespace

int ReadIndexed(InterpContext* ctx, int n, int mask, bool callable, int key, int nargout) {
  return ReadIndexedValue(ctx, n, mask, callable, key, nargout, nullptr);
}

namespace {

// ReadIndexed; *bad receives the index value behind a 29 when it is known.
int ReadIndexedValue(InterpContext* ctx, int n, int mask, bool callable, int key, int nargout,
                     int32_t* bad) {
  if (n < 0 || n > kMaxIndexPositions) return kBadDim;
  // A real scalar index (or two) into a real double matrix skips the tables.
  if (mask == 0 && (n == 1 || n == 2)) {
    const ValueEntry* v = EntryAtDepth(ctx, n);
    if (v->flags == VAL_REAL && v->aux > 0) {
      int64_t p = 0;
      if (ScalarPosition(ctx, n, v->size / v->aux, v->aux, &p)) {
        double x;
        std::memcpy(&x, static_cast<double*>(PayloadAtDepth(ctx, n)) + p, sizeof x);
        ReplaceTopByScalar(ctx, n + 1, x);
        return kOk;
      }
    }
  }
  int m = 0;
  if (const int status = CheckIndexArguments(ctx, n, mask, &m, true)) return status;
  const ValueEntry v = *EntryAtDepth(ctx, m);
  if (IsCallable(v.flags, v.aux)) {
    if (!callable || (mask & ((1 << n) - 1)) != 0) return kWrongTypeBuiltin;
    return CallIndexedFunction(ctx, m, key, nargout);
  }
  auto* payload = static_cast<unsigned char*>(PayloadAtDepth(ctx, m));
  ArrayView view;
  if (DescribeArray(v.flags, v.size, v.aux, payload, &view) == kOk) {
    if (const int status = ReadIndexedArray(ctx, view, n, mask, bad)) return status;
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  if (const int status = CheckNargout(nargout)) return status;
  if (!IsListFamily(v.flags) || v.aux < LIST_PLAIN || v.aux > LIST_STRUCT_ARRAY)
    return kWrongTypeBuiltin;
  // Whether a single index gives a list: a colon, a mask, or a row of numbers.
  bool givesList = false;
  if (n == 1 && (v.aux == LIST_PLAIN || v.aux == LIST_CELL)) {
    givesList = (mask & 1) != 0 || IsLogical(ctx, 0);
    if (!givesList) {
      int nd = 0;
      int32_t dims[kMaxDims];
      givesList = GetArraySize(ctx, 0, &nd, dims, nullptr) == kOk && nd == 2 && dims[0] <= 1;
    }
  }
  // The element positions, indexed like an integer array with a copy of the
  // indices, so that a failure can give everything back.
  const StackMark mark(ctx);
  int status = GetCellElementOffsets(ctx, m, false);
  if (status == kOk) status = m > 0 ? DuplicateValues(ctx, 1, m) : kOk;
  if (status == kOk) {
    ArrayView offsets;
    const int od = m;  // the offsets lie just below the copied indices
    const ValueEntry* o = EntryAtDepth(ctx, od);
    DescribeArray(o->flags, o->size, o->aux, static_cast<unsigned char*>(PayloadAtDepth(ctx, od)),
                  &offsets);
    status = ReadIndexedArray(ctx, offsets, n, mask, bad);
  }
  // container, indices, offsets, positions
  if (status == kOk) status = ExtractCellElements(ctx, m + 2, 0, 0);
  if (status == kOk && givesList && EntryAtDepth(ctx, 0)->aux == LIST_CELL)
    status = SetListDims(ctx, 0, nullptr);
  if (status != kOk) {
    mark.Restore(ctx);
    return status;
  }
  DeleteValues(ctx, 1, m + 3);
  return kOk;
}

}  // namespace

int ReadIndexedThroughReference(InterpContext* ctx, int n, int mask, int nargout, int key) {
  if (n < 0 || n > kMaxIndexPositions) return kBadDim;
  const int m = CountIndexValues(n, mask);
  const bool anyColon = (mask & ((1 << n) - 1)) != 0;
  if (!IsReference(ctx, m)) {
    const ValueEntry* v = EntryAtDepth(ctx, m);
    if (IsBlob(v->flags) && v->aux == BLOB_BOUND_CALL) return kNotSupported;
    if (IsCallable(v->flags, v->aux)) return ReadIndexed(ctx, n, mask, true, key, nargout);
    if (nargout >= 2) return kTooManyArgout;
    if (nargout < -1) return kTooFewArgout;
    const int status = ReadIndexed(ctx, n, mask, true, key, nargout == 0 ? 1 : nargout);
    if (status == kOk && nargout == 0) DeleteValues(ctx, 0, 1);
    return status;
  }
  Designated e;
  if (const int status = FindDesignated(ctx, m, &e)) return status;
  if (IsCallable(e.flags, e.aux) && !anyColon) {
    // The function value is called with the indices: a copy takes the
    // reference's place, and the call takes it and the indices.
    if (const int status = PushDesignatedCopy(ctx, e)) return status;
    RollValues(ctx, m + 1, m);
    DeleteValues(ctx, m + 1, 1);
    return CallIndexedFunction(ctx, m, key, nargout);
  }
  if (nargout >= 2) return kTooManyArgout;
  if (nargout < -1) return kTooFewArgout;
  // The hot case: real scalar indices into a real double matrix.
  if (mask == 0 && (n == 1 || n == 2) && e.flags == VAL_REAL && e.aux > 0) {
    int64_t p = 0;
    if (ScalarPosition(ctx, n, e.size / e.aux, e.aux, &p)) {
      double x;
      std::memcpy(&x, e.payload + 8 * p, sizeof x);
      ReplaceTopByScalar(ctx, n + 1, x);
      if (nargout == 0) DeleteValues(ctx, 0, 1);
      return kOk;
    }
  }
  int checked = 0;
  if (const int status = CheckIndexArguments(ctx, n, mask, &checked, true))
    return NamedForReference(ctx, status, e.variable);
  FindDesignated(ctx, m, &e);
  const StackMark mark(ctx);
  int status = kOk;
  int below = m + 1;  // what lies between the result and the values under the reference
  ArrayView view;
  if (DescribeArray(e.flags, e.size, e.aux, e.payload, &view) == kOk) {
    // Read where it lies, in the variable's cell.
    int32_t bad = -1;
    status = ReadIndexedArray(ctx, view, n, mask, &bad);
    if (status != kOk) return NamedForReference(ctx, status, e.variable, bad);
    below = 1;
  } else if (!IsListFamily(e.flags)) {
    return NamedForReference(ctx, kWrongVarType, e.variable);
  } else if ((e.aux == LIST_PLAIN || e.aux == LIST_CELL) && n == 1 && !IsLogical(ctx, 0)) {
    // Straight from the variable: only the chosen elements are copied.
    const unsigned char* first = e.payload;
    const unsigned char* end = e.payload + 8 * int64_t{e.size};
    if (e.aux == LIST_CELL) first = NextElementRecord(first);
    int count = 0;
    for (const unsigned char* r = first; r < end; r = NextElementRecord(r)) ++count;
    const bool colon = (mask & 1) != 0;
    int ind = 0, picks = 0;
    int32_t idims[kMaxDims] = {};
    if (!colon) {
      int size = 0;
      uint8_t isUnsigned = 0;
      void* values = nullptr;
      if (GetIntegerArrayArg(ctx, 0, &ind, idims, &picks, &size, &isUnsigned, &values) != kOk ||
          size != 4)
        return NamedForReference(ctx, kBadIndexType, e.variable);
      for (int i = 0; i < picks; ++i) {
        const int32_t k = static_cast<const int32_t*>(values)[i];
        if (k < 1 || k > count) return NamedForReference(ctx, kIndexOutOfRange, e.variable, k);
      }
      // The selection consumes a copy, so that the indices stay until the end.
      if ((status = DuplicateValues(ctx, 0, 1)) != kOk) return status;
    }
    status = SelectListElements(ctx, first, count, colon);
    if (status == kOk && !colon && ind == 2 && idims[0] > 1) status = SetListDims(ctx, ind, idims);
    if (status != kOk) {
      mark.Restore(ctx);
      return status;
    }
  } else {
    // Anything else is read from a copy of the element.
    status = PushDesignatedCopy(ctx, e);
    if (status == kOk) status = DuplicateValues(ctx, 1, m);
    int32_t bad = -1;
    if (status == kOk)
      status = ReadIndexedValue(ctx, n, mask, false, key, nargout == 0 ? 1 : nargout, &bad);
    if (status != kOk) {
      mark.Restore(ctx);
      return NamedForReference(ctx, status, e.variable, bad);
    }
  }
  DeleteValues(ctx, 1, below);
  if (nargout == 0) DeleteValues(ctx, 0, 1);
  return kOk;
}

// --- Fields ------------------------------------------------------------------------------------

namespace {
int ReadFieldThroughReference(InterpContext* ctx, int field, int classKey);
int StepIntoContainer(InterpContext* ctx, bool fieldMode, int n, int mask, int field);
}  // namespace

// The steps of an assignment target may create the variable; a step that
// fails gives it up again, as the whole assignment fails.
int ReadField(InterpContext* ctx, int field, int classKey) {
  if (!IsReference(ctx, 0)) return ReadFieldOfValue(ctx, field, classKey);
  const int status = ReadFieldThroughReference(ctx, field, classKey);
  if (status != kOk) ForgetCreatedVariable(ctx, 0, status);
  return status;
}

int StepIntoElement(InterpContext* ctx, bool fieldMode, int n, int mask, int field) {
  if (n < 0 || n > kMaxIndexPositions) return kBadDim;
  const int status = StepIntoContainer(ctx, fieldMode, n, mask, field);
  const int m = CountIndexValues(n, mask);
  if (status != kOk && IsReference(ctx, m)) ForgetCreatedVariable(ctx, m, status);
  return status;
}

namespace {

int ReadFieldThroughReference(InterpContext* ctx, int field, int classKey) {
  Designated e;
  if (const int status = FindDesignated(ctx, 0, &e)) return status;
  const bool create = static_cast<int32_t*>(PayloadAtDepth(ctx, 0))[kRefCreate] != 0;
  if (create) {
    // An assignment target creates what it reaches.
    bool done = false;
    if (const int status = PrepareFieldStep(ctx, field, classKey, &done)) return status;
    if (done) return kOk;
    if (const int status = FindDesignated(ctx, 0, &e)) return status;
  }
  if (!IsListFamily(e.flags) || e.aux == LIST_PLAIN || e.aux == LIST_CELL ||
      e.aux == LIST_FIELD_VALUES)
    return NamedForReference(ctx, kFieldOfNonStruct, e.variable, -1, field);
  if (e.aux == LIST_STRUCT_ARRAY) {
    const StackMark mark(ctx);
    int status = PushDesignatedCopy(ctx, e);
    if (status == kOk) status = GatherStructArrayField(ctx, field);
    if (status != kOk) {
      mark.Restore(ctx);
      return status;
    }
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  const unsigned char* record = nullptr;
  const int status = FindField(e.payload, e.size, e.aux, field, classKey, &record);
  if (status == kUndefinedField) return UndefinedField(ctx, field);
  if (status != kOk) return status;
  MoveReference(ctx, 0, e, record);
  if (create) MarkReachedElement(ctx, 0);
  return kOk;
}

}  // namespace

int FieldNameOnTop(InterpContext* ctx, int* id) {
  char* text = nullptr;
  int length = 0;
  if (IsString(ctx, 0) && !IsNameStringArg(ctx, 0, nullptr)) return kUndefinedField;
  if (const int status = GetByteStringInPlace(ctx, 0, &text, &length)) return status;
  if (length == 0) return kNullName;
  return InternIdentifier(ctx, text, length, kMaxNameLength, id);
}

int ReadDynamicField(InterpContext* ctx, int classKey) {
  int id = 0;
  if (const int status = FieldNameOnTop(ctx, &id)) return status;
  RollValues(ctx, 2, 1);  // the container on top, the name below it
  const int status = ReadField(ctx, id, classKey);
  if (status != kOk) {
    RollValues(ctx, 2, 1);
    return status;
  }
  DeleteValues(ctx, 1, 1);
  return kOk;
}

// --- Steps into elements -----------------------------------------------------------------------

namespace {

int StepIntoContainer(InterpContext* ctx, bool fieldMode, int n, int mask, int field) {
  const int m = CountIndexValues(n, mask);
  const bool throughReference = IsReference(ctx, m);
  Designated e;
  int32_t flags, size, aux;
  unsigned char* payload;
  if (throughReference) {
    if (const int status = FindDesignated(ctx, m, &e)) return status;
    flags = e.flags, size = e.size, aux = e.aux, payload = e.payload;
  } else {
    const ValueEntry* v = EntryAtDepth(ctx, m);
    flags = v->flags, size = v->size, aux = v->aux;
    payload = static_cast<unsigned char*>(PayloadAtDepth(ctx, m));
  }
  // An object's subsref or subsasgn method receives the indices as they
  // were written: they are not converted.
  int checked = 0;
  if (!(IsListFamily(flags) && IsUserClassAux(aux)))
    if (const int status = CheckIndexArguments(ctx, n, mask, &checked, false))
      return throughReference ? NamedForReference(ctx, status, e.variable) : status;
  const bool create =
      throughReference && static_cast<int32_t*>(PayloadAtDepth(ctx, m))[kRefCreate] != 0;
  if (create)
    if (const int status = PrepareElementStep(ctx, fieldMode, n, mask, field)) return status;
  if (throughReference) {
    FindDesignated(ctx, m, &e);
    flags = e.flags, size = e.size, aux = e.aux, payload = e.payload;
  } else {
    payload = static_cast<unsigned char*>(PayloadAtDepth(ctx, m));
  }
  const bool fits = IsListFamily(flags) &&
                    (fieldMode ? aux == LIST_STRUCT || aux == LIST_STRUCT_ARRAY
                               : aux == LIST_PLAIN || aux == LIST_CELL);
  if (!fits) {
    if (!throughReference) return kWrongTypeBuiltin;
    int32_t last = -1;
    if (m > 0) GetIntScalarArg(ctx, 0, false, &last);
    return NamedForReference(ctx, kElementOfNonList, e.variable, last);
  }
  // Scalar subscripts of at least 1, else a selection.
  int32_t subs[kMaxIndexPositions] = {};
  bool scalar = (mask & ((1 << n) - 1)) == 0;
  for (int k = 0; k < n && scalar; ++k) {
    int32_t value = 0;
    scalar = !IsLogical(ctx, n - 1 - k) && GetIntScalarArg(ctx, n - 1 - k, false, &value) == kOk &&
             value >= 1;
    subs[k] = value - 1;
  }
  if (!scalar) {
    // The selection runs on copies of the container (or reference) and the
    // indices, so that a failure at any step leaves the stack as it was.
    const StackMark mark(ctx);
    int status = DuplicateValues(ctx, 0, m + 1);
    if (status == kOk)
      status = throughReference ? ReadIndexedThroughReference(ctx, n, mask, 1, 0)
                                : ReadIndexed(ctx, n, mask, false, 0, 1);
    if (status == kOk) {
      if (fieldMode) {
        status = ReadFieldOfValue(ctx, field, 0);
      } else {
        if (EntryAtDepth(ctx, 0)->aux == LIST_CELL) status = SetListDims(ctx, 0, nullptr);
        if (status == kOk) EntryAtDepth(ctx, 0)->aux = LIST_FIELD_VALUES;
      }
    }
    if (status != kOk) {
      mark.Restore(ctx);
      return status;
    }
    DeleteValues(ctx, 1, m + 1);
    return kOk;
  }
  // The container's shape.
  int nd = 2;
  int32_t dims[kMaxDims] = {1, 1};
  const unsigned char* first = payload;
  const unsigned char* end = payload + 8 * int64_t{size};
  int group = 1;
  if (aux == LIST_CELL || aux == LIST_STRUCT_ARRAY) {
    const ValueEntry v{flags, size, aux};
    if (const int status = ListDims(v, payload, false, &nd, dims)) return status;
    first = NextElementRecord(payload);
    if (aux == LIST_STRUCT_ARRAY) {
      int32_t head[4];
      std::memcpy(head, payload + 16, sizeof head);
      std::memcpy(&group, payload + 32 + 4 * (head[3] - 1), sizeof group);
    }
  } else if (aux == LIST_PLAIN) {
    int32_t count = 0;
    if (throughReference) {
      int32_t last = -1;
      HeldListRecords(ctx, e, 1, &count, &last);
    } else {
      for (const unsigned char* r = payload; r < end; r = NextElementRecord(r)) ++count;
    }
    dims[0] = count > 0 ? 1 : 0;
    dims[1] = count;
  }
  const int variable = throughReference ? e.variable : -1;
  auto outOfRange = [&](int32_t value) {
    return throughReference ? NamedForReference(ctx, kIndexOutOfRange, variable, value) : kIndexOutOfRange;
  };
  if (n >= 2 && n < nd)
    return throughReference ? NamedForReference(ctx, kWrongNumInd, variable, n) : kWrongNumInd;
  // A list answers to (i, 1) and (1, i) alike; a cell array keeps its
  // subscripts, so that c{1, 3} on a 2x2 array never wraps to another element.
  const bool twoWithAZero = aux == LIST_PLAIN && n == 2 && (subs[0] == 0 || subs[1] == 0);
  if (n >= 2) {
    for (int k = 0; k < n; ++k) {
      const int32_t dk = k < nd ? dims[k] : 1;
      if (aux == LIST_STRUCT && subs[k] != 0) return outOfRange(subs[k] + 1);
      if (subs[k] >= dk && !twoWithAZero) return outOfRange(subs[k] + 1);
    }
  } else if (aux == LIST_STRUCT && subs[0] != 0) {
    return outOfRange(subs[0] + 1);
  }
  int64_t p = 0;
  if (aux == LIST_PLAIN || aux == LIST_STRUCT) {
    for (int k = 0; k < n; ++k) p += subs[k];
  } else {
    p = SubscriptsToLinearIndex(nd, dims, n, subs);
  }
  const unsigned char* record = nullptr;
  if (aux == LIST_STRUCT) {
    record = payload;
  } else {
    // The last element of a held container (the one an append reaches) is
    // found from what is remembered of it; any other by walking.
    if (throughReference) {
      int64_t numel = 1;
      for (int k = 0; k < nd; ++k) numel *= dims[k];
      record = RememberedLastElement(ctx, e, numel, group, p);
      if (record == nullptr) record = ReachHeldRecord(ctx, e, first, p * group);
    } else {
      record = ElementRecord(first, end, p, group);
    }
  }
  if (record == nullptr) return outOfRange(static_cast<int32_t>(p + 1));
  if (fieldMode) {
    const unsigned char* groupEnd = aux == LIST_STRUCT ? end : record;
    if (aux != LIST_STRUCT)
      for (int i = 0; i < group; ++i) groupEnd = NextElementRecord(groupEnd);
    const unsigned char* found = nullptr;
    for (const unsigned char* r = record; r < groupEnd; r = NextElementRecord(r))
      if (ReadElementHeader(r).name == field && field != 0) {
        found = r;
        break;
      }
    if (found == nullptr) return UndefinedField(ctx, field);
    record = found;
  }
  if (throughReference) {
    MoveReference(ctx, m, e, record);
    DeleteValues(ctx, 0, m);
    if (create) MarkReachedElement(ctx, 0);
    return kOk;
  }
  const ListElementHeader h = ReadElementHeader(record);
  if (const int status = PushRecordCopy(ctx, h.flags, h.size, h.aux, record + 16)) return status;
  DeleteValues(ctx, 1, m + 1);
  return kOk;
}

}  // namespace

int StepIntoDynamicField(InterpContext* ctx, int n, int mask) {
  if (n < 0 || n > kMaxIndexPositions) return kBadDim;
  char* text = nullptr;
  int length = 0;
  if (IsString(ctx, 0) && !IsNameStringArg(ctx, 0, nullptr)) return kUndefinedField;
  if (GetByteStringInPlace(ctx, 0, &text, &length) != kOk) return kWrongTypeBuiltin;
  if (length == 0) return kNullName;
  int id = 0;
  if (const int status = InternIdentifier(ctx, text, length, kMaxNameLength, &id)) return status;
  // The name waits below the container while the step runs, and goes back
  // on top should the step fail.
  const int m = CountIndexValues(n, mask);
  RollValues(ctx, m + 2, m + 1);
  const int status = StepIntoElement(ctx, true, n, mask, id);
  if (status != kOk) {
    RollValues(ctx, m + 2, 1);
    return status;
  }
  DeleteValues(ctx, 1, 1);
  return kOk;
}

// --- Index keywords ----------------------------------------------------------------------------

int PushIndexEnd(InterpContext* ctx, bool end, int depth, int k, int n) {
  int nd = 0;
  int32_t dims[kMaxDims] = {};
  if (const int status = IndexedShape(ctx, depth, &nd, dims)) return status;
  if (!end) return PushRealScalar(ctx, 1);
  double value = 1;
  if (k < n) {
    value = k >= 1 && k <= nd ? dims[k - 1] : 1;
  } else {
    for (int q = std::max(k, 1) - 1; q < nd; ++q) value *= dims[q];
  }
  return PushRealScalar(ctx, value);
}

int PushMatrixRowCol(InterpContext* ctx, bool column, int depth, int n) {
  int nd = 0;
  int32_t dims[kMaxDims] = {};
  if (const int status = IndexedShape(ctx, depth, &nd, dims)) return status;
  if (nd < 2) nd = 2, dims[0] = dims[1] = 1;
  double* re = nullptr;
  if (n > 1) {
    const int count = column ? dims[1] : dims[0];
    if (const int status = PushMatrix(ctx, count > 0 ? 1 : 0, count, &re, nullptr)) return status;
    for (int i = 0; i < count; ++i) re[i] = i + 1;
    return kOk;
  }
  if (const int status = PushDoubleArray(ctx, nd, dims, &re, nullptr)) return status;
  int64_t numel = 1;
  for (int q = 0; q < nd; ++q) numel *= dims[q];
  const int64_t rows = dims[0], columns = dims[1];
  for (int64_t i = 0; i < numel && rows > 0 && columns > 0; ++i) {
    const int64_t inPage = i % (rows * columns);
    re[i] = double(column ? inPage % columns + 1 : inPage / columns + 1);
  }
  return kOk;
}

// --- Objects ------------------------------------------------------------------------------

// The part of an object's data that belongs to class `wanted`: a depth-first
// search through the parent parts (list-family records whose aux and name are
// both the parent's class identifier).
int LocateClassPart(const unsigned char* data, int64_t units, int32_t objectClass, int32_t wanted,
                    const unsigned char** part, int64_t* partUnits) {
  if (objectClass == 0) return kWrongType;
  if (objectClass == wanted) {
    *part = data;
    *partUnits = units;
    return kOk;
  }
  struct Level {
    const unsigned char* at;
    const unsigned char* end;
  };
  constexpr int kMaxNesting = 64;
  Level levels[kMaxNesting];
  int depth = 0;
  levels[0] = {data, data + 8 * units};
  while (depth >= 0) {
    Level& level = levels[depth];
    if (level.at >= level.end) {
      --depth;
      continue;
    }
    const ListElementHeader h = ReadElementHeader(level.at);
    const unsigned char* payload = level.at + 8 * kElementHeaderUnits;
    const bool parent = IsListFamily(h.flags) && h.aux == h.name && h.aux != 0;
    if (!parent) {  // the parent parts come first: this level is done
      --depth;
      continue;
    }
    level.at = NextElementRecord(level.at);
    if (h.aux == wanted) {
      *part = payload;
      *partUnits = h.size;
      return kOk;
    }
    if (depth + 1 >= kMaxNesting) return kDataOverflow;
    levels[++depth] = {payload, payload + 8 * int64_t{h.size}};
  }
  return kUndefinedField;
}

// The record of field `field` in a structure or object's data; for an object
// of another class than `classKey` only that class's part is searched.
int FindField(const unsigned char* data, int64_t units, int32_t aux, int32_t field,
                    int32_t classKey, const unsigned char** record) {
  const unsigned char* from = data;
  int64_t span = units;
  if (IsUserClassAux(aux) && aux != classKey) {
    if (LocateClassPart(data, units, aux, classKey, &from, &span) != kOk) return kPrivateField;
  }
  const unsigned char* end = from + 8 * span;
  for (const unsigned char* r = from; r < end; r = NextElementRecord(r))
    if (ReadElementHeader(r).name == field && field != 0) {
      *record = r;
      return kOk;
    }
  return kUndefinedField;
}

}  // namespace oxe
