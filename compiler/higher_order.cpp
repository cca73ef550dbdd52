// Library builtins that call a function given as an argument: apply (one
// call, its outputs as a list), cellfun, arrayfun and map (one call per
// element) and fevalx (one call on arguments expanded to a common size),
// and split. They never run the function themselves: each sets a call up
// and is re-entered with its results (engine/frames/reentry.h).
//
// The per-element builtins keep, above their arguments, the results of the
// calls made so far and then four scalars: the argument count m, the
// element count, the outputs per call (-1 until the first call returned)
// and the number of the call under way. While a call runs, its arguments
// lie above those. On re-entry the new results lie above the four scalars;
// they are rolled below them and the next call is set up. Every step that
// can fail comes before the state is written, so that a refusal for lack of
// room leaves the stack as the re-entry found it.

#include "compiler/higher_order.h"

#include <cmath>
#include <cstring>

#include "builtins/reshaping.h"
#include "compiler/calls_by_name.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/indexing/index_arith.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/frames/repeated_calls.h"
#include "engine/vm/scalar_variables.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"

namespace oxe {
namespace {

double ScalarAt(InterpContext* ctx, int depth) {
  double x = 0;
  std::memcpy(&x, PayloadAtDepth(ctx, depth), 8);
  return x;
}

bool IsFunctionDesignator(InterpContext* ctx, int depth) {
  const ValueEntry& e = *EntryAtDepth(ctx, depth);
  return (IsBlob(e.flags) && (e.aux == BLOB_INLINE || e.aux == BLOB_FUNCREF)) ||
         IsString(ctx, depth);
}

// Elements of a list-family value (a structure is one element); -1 for
// anything else.
int CollectionCount(InterpContext* ctx, int depth) {
  const ValueEntry& e = *EntryAtDepth(ctx, depth);
  if (!IsListFamily(e.flags)) return -1;
  if (e.aux == LIST_STRUCT) return 1;
  if (e.aux != LIST_PLAIN && e.aux != LIST_CELL && e.aux != LIST_STRUCT_ARRAY) return -1;
  ListShape shape;
  if (GetListShapeArg(ctx, depth, '?', &shape) != kOk) return -1;
  return e.aux == LIST_PLAIN ? shape.records : shape.numel;
}

// The dimensions of a collection or array (a list counts as 1 x n).
int ShapeOf(InterpContext* ctx, int depth, int* nd, int32_t* dims) {
  const ValueEntry& e = *EntryAtDepth(ctx, depth);
  if (IsListFamily(e.flags) && (e.aux == LIST_CELL || e.aux == LIST_STRUCT_ARRAY)) {
    ListShape shape;
    if (const int status = GetListShapeArg(ctx, depth, '?', &shape)) return status;
    *nd = shape.ndims < 2 ? 2 : shape.ndims;
    std::memcpy(dims, shape.dims, 4 * size_t(*nd));
    if (shape.ndims < 2) dims[1] = 1;
    return kOk;
  }
  if (IsListFamily(e.flags)) {
    *nd = 2;
    dims[0] = 1;
    dims[1] = CollectionCount(ctx, depth);
    return kOk;
  }
  ArrayView view;
  if (ReadArrayArg(ctx, depth, &view) != kOk) return kWrongTypeBuiltin;
  *nd = view.nd;
  std::memcpy(dims, view.dims, 4 * size_t(view.nd));
  return kOk;
}

// --- Scalar results gathered into an array ----------------------------------------

// The class of a scalar result: the element code without its complex bit,
// or one of these two for characters and logicals.
constexpr int32_t kCharacterClass = 1000;
constexpr int32_t kLogicalClass = 1001;
int32_t ScalarClass(const ArrayView& v) {
  if (v.kind == BLOB_CHAR) return kCharacterClass;
  if (v.kind == BLOB_LOGICAL) return kLogicalClass;
  if (v.code == ELEM_DOUBLE_COMPLEX) return ELEM_DOUBLE;
  if (v.code == ELEM_SINGLE_COMPLEX) return ELEM_SINGLE;
  return v.code;
}

// A view of a numeric, character or logical value given by its entry words
// and payload; 46 for any other value.
int ViewOf(int32_t flags, int32_t size, int32_t aux, unsigned char* payload, ArrayView* view) {
  if (IsListFamily(flags) || (flags & (VAL_REF | VAL_VOID | VAL_NAMED | VAL_RESUME)) != 0 ||
      (IsBlob(flags) && aux != BLOB_ARRAY && aux != BLOB_CHAR && aux != BLOB_LOGICAL))
    return kWrongTypeBuiltin;
  return DescribeArray(flags, size, aux, payload, view) == kOk ? kOk : kWrongTypeBuiltin;
}

int ViewAt(InterpContext* ctx, int depth, ArrayView* view) {
  const ValueEntry& e = *EntryAtDepth(ctx, depth);
  return ViewOf(e.flags, e.size, e.aux, static_cast<unsigned char*>(PayloadAtDepth(ctx, depth)), view);
}

int ViewOfRecord(const unsigned char* record, ArrayView* view) {
  const ListElementHeader h = ReadElementHeader(record);
  return ViewOf(h.flags, h.size, h.aux, const_cast<unsigned char*>(record) + 8 * kElementHeaderUnits,
                view);
}

// The first element record of the list-family value at `depth`.
unsigned char* FirstRecord(InterpContext* ctx, int depth) {
  return static_cast<unsigned char*>(PayloadAtDepth(ctx, depth));
}

// A result that may go into an output array: one number, character or
// logical value of the class `wanted` (0: any). sizeStatus answers a result
// of another size.
int CheckScalarResult(InterpContext* ctx, int depth, int32_t wanted, int sizeStatus) {
  // A real double scalar, the common result, is one of class double
  // without a view of it; so is a logical scalar, a predicate's answer, one
  // of class logical.
  if (FastPathsEnabled()) {
    const ValueEntry* const entry = EntryAtDepth(ctx, depth);
    if (IsRealScalarRecord(entry)) return wanted == 0 || wanted == ELEM_DOUBLE ? kOk : kWrongTypeBuiltin;
    if (IsLogicalScalarValue(entry, PayloadAtDepth(ctx, depth)))
      return wanted == 0 || wanted == kLogicalClass ? kOk : kWrongTypeBuiltin;
  }
  ArrayView v;
  if (const int status = ViewAt(ctx, depth, &v)) return status;
  if (v.numel != 1) return sizeStatus;
  if (wanted != 0 && ScalarClass(v) != wanted) return kWrongTypeBuiltin;
  return kOk;
}

// Whether the list record at `record` holds a logical scalar laid out as
// the pushes lay it out (its byte after its typed header).
bool IsLogicalScalarRecord(const unsigned char* record) {
  return IsLogicalScalarValue(record, record + 8 * kElementHeaderUnits);
}

// PushGathered's common case: every result a real double scalar, so that
// the records all have one size. False when some result is another value.
bool PushGatheredRealScalars(InterpContext* ctx, int nd, const int32_t* dims, int accDepth, int count,
                             int per, int j, int* status) {
  constexpr int kRecordBytes = 8 * (kElementHeaderUnits + 1);
  const ValueEntry& list = *EntryAtDepth(ctx, accDepth);
  if (int64_t{list.size} * 8 != int64_t{kRecordBytes} * count * per) return false;
  const unsigned char* first = FirstRecord(ctx, accDepth);
  for (int64_t r = 0; r < int64_t{count} * per; ++r)
    if (!IsRealScalarRecord(first + kRecordBytes * r)) return false;
  double* re = nullptr;
  if ((*status = PushDoubleArray(ctx, nd, dims, &re, nullptr)) != kOk) return true;
  // The list lies one value deeper now; nothing moved.
  first = FirstRecord(ctx, accDepth + 1) + kRecordBytes * j + 8 * kElementHeaderUnits;
  for (int i = 0; i < count; ++i) std::memcpy(re + i, first + int64_t{kRecordBytes} * per * i, 8);
  return true;
}

// Pushes an array of dims holding output j of each of the `count` calls
// whose results (per call each) are the records of the list at `accDepth`,
// all scalars of one class; complex when one of them has an imaginary part
// that is not 0.
int PushGathered(InterpContext* ctx, int nd, const int32_t* dims, int accDepth, int count,
                 int per, int j) {
  int status = kOk;
  auto nth = [&](const unsigned char* r, int steps) {
    for (int s = 0; s < steps; ++s) r = NextElementRecord(r);
    return r;
  };
  if (FastPathsEnabled() && PushGatheredRealScalars(ctx, nd, dims, accDepth, count, per, j, &status))
    return status;
  const unsigned char* first = nth(FirstRecord(ctx, accDepth), j);
  ArrayView v0;
  if (const int status = ViewOfRecord(first, &v0)) return status;
  bool complex = false;
  const unsigned char* r = first;
  // A real double scalar, the common result, has no imaginary part and its
  // eight bytes lie right after its record: no view of it is needed.
  const bool fast = FastPathsEnabled();
  for (int i = 0; i < count && !complex; ++i, r = i < count ? nth(r, per) : r) {
    if (fast && (IsRealScalarRecord(r) || IsLogicalScalarRecord(r))) continue;
    ArrayView v;
    ViewOfRecord(r, &v);
    for (int b = 0; v.im != nullptr && b < v.width && !complex; ++b) complex = v.im[b] != 0;
  }
  const int32_t cls = ScalarClass(v0);
  void* re = nullptr;
  void* im = nullptr;
  if (cls == kCharacterClass) {
    uint16_t* chars = nullptr;
    status = PushCharArray(ctx, nd, dims, &chars);
    re = chars;
  } else if (cls == kLogicalClass) {
    uint8_t* bytes = nullptr;
    status = PushLogicalArray(ctx, nd, dims, &bytes);
    re = bytes;
  } else if (cls == ELEM_DOUBLE) {
    double *rp = nullptr, *ip = nullptr;
    status = PushDoubleArray(ctx, nd, dims, &rp, complex ? &ip : nullptr);
    re = rp;
    im = ip;
  } else if (cls == ELEM_SINGLE) {
    float *rp = nullptr, *ip = nullptr;
    status = PushSingleArray(ctx, nd, dims, &rp, complex ? &ip : nullptr);
    re = rp;
    im = ip;
  } else {
    status = PushIntegerArray(ctx, nd, dims, v0.width, v0.isUnsigned, &re);
  }
  if (status != kOk) return status;
  // The list lies one value deeper now; nothing moved.
  r = nth(FirstRecord(ctx, accDepth + 1), j);
  for (int i = 0; i < count; ++i, r = i < count ? nth(r, per) : r) {
    if (fast && cls == ELEM_DOUBLE && IsRealScalarRecord(r)) {
      std::memcpy(static_cast<unsigned char*>(re) + 8 * int64_t{i}, r + 8 * kElementHeaderUnits, 8);
      if (im != nullptr) std::memset(static_cast<unsigned char*>(im) + 8 * int64_t{i}, 0, 8);
      continue;
    }
    if (fast && cls == kLogicalClass && IsLogicalScalarRecord(r)) {
      static_cast<uint8_t*>(re)[i] = LogicalScalarByteAt(r + 8 * kElementHeaderUnits);
      continue;
    }
    ArrayView v;
    ViewOfRecord(r, &v);
    std::memcpy(static_cast<unsigned char*>(re) + int64_t{i} * v.width, v.re, size_t(v.width));
    if (im != nullptr) {
      auto* out = static_cast<unsigned char*>(im) + int64_t{i} * v.width;
      if (v.im != nullptr) std::memcpy(out, v.im, size_t(v.width));
      else std::memset(out, 0, size_t(v.width));
    }
  }
  return kOk;
}

// Pushes element i (0-based, storage order) of an array as a value of its
// own: a double as a scalar (complex only with an imaginary part), any
// other class as a 1 x 1 array of that class.
int PushArrayElement(InterpContext* ctx, int depth, int64_t i) {
  ArrayView v;
  if (const int status = ViewAt(ctx, depth, &v)) return status;
  const int64_t at = i * v.width;
  const int32_t one[2] = {1, 1};
  if (v.kind == BLOB_CHAR) {
    uint16_t c;
    std::memcpy(&c, v.re + at, 2);
    uint16_t* out = nullptr;
    if (const int status = PushCharArray(ctx, 2, one, &out)) return status;
    *out = c;
    return kOk;
  }
  if (v.kind == BLOB_LOGICAL) {
    const uint8_t b = v.re[at];
    uint8_t* out = nullptr;
    if (const int status = PushLogicalArray(ctx, 2, one, &out)) return status;
    *out = b;
    return kOk;
  }
  const int32_t cls = ScalarClass(v);
  if (cls == ELEM_DOUBLE) {
    double re = 0, im = 0;
    std::memcpy(&re, v.re + at, 8);
    if (v.im != nullptr) std::memcpy(&im, v.im + at, 8);
    return im != 0 ? PushComplexScalar(ctx, re, im) : PushRealScalar(ctx, re);
  }
  if (cls == ELEM_SINGLE) {
    float re = 0, im = 0;
    std::memcpy(&re, v.re + at, 4);
    if (v.im != nullptr) std::memcpy(&im, v.im + at, 4);
    float *r = nullptr, *m = nullptr;
    if (const int status = PushSingleArray(ctx, 2, one, &r, im != 0 ? &m : nullptr)) return status;
    *r = re;
    if (m != nullptr) *m = im;
    return kOk;
  }
  unsigned char bytes[8];
  std::memcpy(bytes, v.re + at, size_t(v.width));
  void* out = nullptr;
  if (const int status = PushIntegerArray(ctx, 2, one, v.width, v.isUnsigned, &out)) return status;
  std::memcpy(out, bytes, size_t(v.width));
  return kOk;
}

// --- The per-element loop -----------------------------------------------------------
//
// Above the m arguments (the function first) lie the state and the
// accumulator:
//   per collection argument a (1 .. m-1) the offset, in units from its
//   payload, of the record of the element the current call received (lists
//   and cell arrays; 0 for other arguments), then m, the element count, the
//   outputs per call (-1 until the first call returned) and the number of
//   the call under way (1-based), then the direct plan (below), then a
//   list of every result so far, each call's outputs in order. A returning
//   call's results are appended to the list, so that nothing lies between
//   the arguments and the top but a few values: reaching an argument costs
//   the same at every element.
//
// The direct loop: when the first call's results are real double scalars,
// cellfun and arrayfun make room in the list for every call's results at
// once (real scalar records, filled as the calls return) and mark the frame
// of the second call repeated (engine/frames/repeated_calls.h): its returns then
// hand their results over and run the next call in the same frame, without
// re-entering the builtin. Whatever the direct steps do not take returns
// the ordinary way; the re-entry first cuts the list back to the results
// gathered so far, and the loop goes on as before.

enum class Loop { kCellfun, kMap, kArrayfun };

constexpr int kStateScalars = 4;

// The direct plan, kept as the payload of a real row whose elements are
// never read as numbers: whether the list holds room for every result,
// and what the repeated frame needs.
// Where the loop's values lie below its repeated frame (see FindStateBelow).
struct StateBelow {
  int32_t frameKey;  // the frame's word + 1 when found; 0 not yet
  int32_t belowUnit;
  int32_t m;
  int32_t perCall, count;  // fixed while the list holds room for every result
  int32_t listUnit;
  int32_t scalarUnits[kStateScalars];
  int32_t cursorUnits[kMaxRepeatedInputs + 1];
  int32_t argWords[kMaxRepeatedInputs + 1];
  int32_t argUnits[kMaxRepeatedInputs + 1];
};

struct DirectPlan {
  int32_t preallocated;
  RepeatedCode code;
  StateBelow below;
};
constexpr int kPlanUnits = (sizeof(DirectPlan) + 7) / 8;
// The plan lies between the call number and the list.
constexpr int kPlanAboveCall = 1;
// A real double scalar as a list element: its header and its number.
constexpr int kScalarRecordUnits = kElementHeaderUnits + 1;

struct LoopState {
  int top = 0;  // depth of the call number
  int m = 0;
  int count = 0;
  int perCall = -1;
  int call = 0;
  int CursorDepth(int a) const { return top + kStateScalars - 1 + a; }
  int ArgDepth(int a) const { return top + kStateScalars + (m - 1) + (m - 1 - a); }
};

LoopState ReadState(InterpContext* ctx, int top) {
  // The four scalars lie one below the other: one walk down to them.
  double scalars[kStateScalars];
  int32_t unit = PayloadUnitAtDepth(ctx, top);
  for (int i = 0; i < kStateScalars; ++i) {
    if (i > 0) unit -= EntryAtDepth(ctx, top + i)->size;
    std::memcpy(&scalars[i], DataStack(ctx) + unit, sizeof scalars[i]);
  }
  LoopState s;
  s.top = top;
  s.call = static_cast<int>(scalars[0]);
  s.perCall = static_cast<int>(scalars[1]);
  s.count = static_cast<int>(scalars[2]);
  s.m = static_cast<int>(scalars[3]);
  return s;
}

bool HasCursor(InterpContext* ctx, int depth) {
  const ValueEntry& e = *EntryAtDepth(ctx, depth);
  return e.flags == VAL_LIST && (e.aux == LIST_PLAIN || e.aux == LIST_CELL);
}

// The offset of the first element record of a list or cell array.
int32_t FirstCursor(InterpContext* ctx, int depth) {
  const ValueEntry& e = *EntryAtDepth(ctx, depth);
  if (e.aux != LIST_CELL) return 0;
  const unsigned char* payload = FirstRecord(ctx, depth);
  return static_cast<int32_t>((NextElementRecord(payload) - payload) / 8);
}

// The cursor after `cursor` in the list or cell array whose payload starts
// at data-stack unit `unit`.
int32_t NextCursor(InterpContext* ctx, int32_t unit, int32_t cursor) {
  const auto* payload = reinterpret_cast<const unsigned char*>(DataStack(ctx) + unit);
  return static_cast<int32_t>((NextElementRecord(payload + 8 * int64_t{cursor}) - payload) / 8);
}

// A struct array with fields, walked element by element with a cursor too
// (finding the element of each call from the first made the loop
// quadratic); its last element's cursor stays where it is, so that map gives
// the one element of a struct array to every call.
bool HasElementCursor(InterpContext* ctx, int depth) {
  const ValueEntry& e = *EntryAtDepth(ctx, depth);
  return e.flags == VAL_LIST && e.aux == LIST_STRUCT_ARRAY && StructArrayFieldCount(FirstRecord(ctx, depth)) > 0;
}

// Whether the list or cell array at `depth` has exactly one element, which
// map gives to every call: seen from its first records (counting them all
// at every call made the loop quadratic).
bool HoldsOneElement(InterpContext* ctx, int depth) {
  const ValueEntry& e = *EntryAtDepth(ctx, depth);
  const unsigned char* payload = FirstRecord(ctx, depth);
  const unsigned char* end = payload + 8 * int64_t{e.size};
  const unsigned char* first = payload + 8 * int64_t{FirstCursor(ctx, depth)};
  return first < end && NextElementRecord(first) >= end;
}

// The deepest value a loop's re-entry reads: the function, below the state.
constexpr int kMaxLoopDepth = 1 + kPlanAboveCall + kStateScalars + 2 * kMaxIndexPositions;

// The first payload unit of every value from the top down to `deepest`, in
// one walk: a re-entry reads many of them, each walk from the top.
void PayloadUnits(InterpContext* ctx, int deepest, int32_t* units) {
  int32_t unit = ctx->dataUsed;
  for (int d = 0; d <= deepest; ++d) {
    unit -= EntryAtDepth(ctx, d)->size;
    units[d] = unit;
  }
}

double ScalarAtUnit(InterpContext* ctx, int32_t unit) {
  double x = 0;
  std::memcpy(&x, DataStack(ctx) + unit, 8);
  return x;
}

// Pushes the arguments of call `call` (1-based) above the accumulator
// (depth 0, the plan at depth 1, the call number at depth 2) and sets the
// call up; the pushes are undone on failure.
int SetUpCall(InterpContext* ctx, Loop kind, const LoopState& s, int call, const int32_t* cursors,
              int nout) {
  const StackMark mark(ctx);
  int pushed = 0;
  int status = kOk;
  for (int a = 1; a < s.m && status == kOk; ++a, ++pushed) {
    const int depth = s.ArgDepth(a) + pushed;
    if (kind == Loop::kCellfun && a >= 2) status = DuplicateValues(ctx, depth, 1);
    else if (HasCursor(ctx, depth)) status = PushElementAt(ctx, depth, cursors[a]);
    else if (HasElementCursor(ctx, depth)) status = PushStructArrayElementAt(ctx, depth, cursors[a]);
    else if (IsListFamily(EntryAtDepth(ctx, depth)->flags))
      status = PushListElement(ctx, depth, kind == Loop::kMap && CollectionCount(ctx, depth) == 1 ? 1 : call);
    else status = PushArrayElement(ctx, depth, call - 1);
  }
  if (status == kOk) status = CallFunctionArg(ctx, s.ArgDepth(0) + pushed, pushed, nout, true);
  if (status != kOk) mark.Restore(ctx);
  return status;
}

void WriteScalar(InterpContext* ctx, int32_t unit, double x) {
  std::memcpy(DataStack(ctx) + unit, &x, 8);
}

// The cursors of the elements call `call` receives, from those of the call
// before (call 1: the first records); `units` from PayloadUnits, for every
// call after the first.
void AdvanceCursors(InterpContext* ctx, Loop kind, const LoopState& s, int call, const int32_t* units,
                    int32_t* cursors) {
  for (int a = 1; a < s.m; ++a) {
    const int depth = s.ArgDepth(a);
    if (kind == Loop::kCellfun && a >= 2) {
      cursors[a] = 0;
      continue;
    }
    if (HasElementCursor(ctx, depth)) {
      const unsigned char* payload = FirstRecord(ctx, depth);
      const auto cursor = [&] { return static_cast<int32_t>(ScalarAtUnit(ctx, units[s.CursorDepth(a)])); };
      cursors[a] = call == 1 ? FirstStructArrayElement(payload)
                             : NextStructArrayElement(*EntryAtDepth(ctx, depth), payload, cursor());
      continue;
    }
    if (!HasCursor(ctx, depth)) {
      cursors[a] = 0;
      continue;
    }
    if (call == 1) cursors[a] = FirstCursor(ctx, depth);
    else if (!(kind == Loop::kMap && HoldsOneElement(ctx, depth)))
      cursors[a] = NextCursor(ctx, units[depth], static_cast<int32_t>(ScalarAtUnit(ctx, units[s.CursorDepth(a)])));
    else cursors[a] = static_cast<int32_t>(ScalarAtUnit(ctx, units[s.CursorDepth(a)]));
  }
}

// The first call: checks the arguments, pushes the state and calls the
// function on the first element; with no element, leaves the empty results.
int StartLoop(InterpContext* ctx, Loop kind, int n, int nargout) {
  if (const int status = CheckArgCount(n, 2, kUnboundedArgs)) return status;
  if (!StackHolds(ctx, n)) return kIllegal;
  if (const int status = CheckArgCount(n, 0, kMaxIndexPositions)) return status;
  if (!IsFunctionDesignator(ctx, n - 1)) return kWrongTypeBuiltin;
  int count = -1;
  if (kind == Loop::kCellfun) {
    count = CollectionCount(ctx, n - 2);
    if (count < 0) return kWrongTypeBuiltin;
  } else if (kind == Loop::kMap) {
    for (int d = n - 2; d >= 0; --d) {
      const int c = CollectionCount(ctx, d);
      if (c < 0) return kWrongTypeBuiltin;
      if (c == 1) continue;
      if (count >= 0 && c != count) return kIncompatibleSize;
      count = c;
    }
    if (count < 0) count = 1;
  } else {
    int32_t dims[kMaxIndexPositions];
    int nd = 0;
    if (const int status = ShapeOf(ctx, n - 2, &nd, dims)) return status;
    for (int d = n - 3; d >= 0; --d) {
      int32_t other[kMaxIndexPositions];
      int otherNd = 0;
      if (const int status = ShapeOf(ctx, d, &otherNd, other)) return status;
      if (otherNd != nd || std::memcmp(other, dims, 4 * size_t(nd)) != 0) return kIncompatibleSize;
    }
    int64_t numel = 1;
    for (int k = 0; k < nd; ++k) numel *= dims[k];
    count = static_cast<int>(numel);
  }

  const StackMark mark(ctx);
  int status = kOk;
  if (count == 0) {
    // No call: the empty results replace the arguments.
    const int outputs = kind == Loop::kCellfun ? 1 : (nargout < 0 ? 1 : nargout);
    for (int k = 0; k < outputs && status == kOk; ++k)
      status = kind == Loop::kMap ? PushEmptyList(ctx) : PushEmptyMatrix(ctx);
    if (status != kOk) return mark.Restore(ctx, status);
    DeleteValues(ctx, outputs, n);
    return kOk;
  }
  // The cursors of the first elements, then the scalars and the empty list.
  LoopState s;
  s.m = n;
  // Depths as they will be once the state is pushed, seen from now.
  s.top = -(kStateScalars + (n - 1));
  int32_t cursors[kMaxIndexPositions] = {};
  AdvanceCursors(ctx, kind, s, 1, nullptr, cursors);
  for (int a = n - 1; a >= 1 && status == kOk; --a) status = PushRealScalar(ctx, cursors[a]);
  const double scalars[kStateScalars] = {double(n), double(count), -1, 1};
  for (int i = 0; i < kStateScalars && status == kOk; ++i) status = PushRealScalar(ctx, scalars[i]);
  double* plan = nullptr;
  if (status == kOk && (status = PushMatrix(ctx, 1, kPlanUnits, &plan, nullptr)) == kOk)
    std::memset(plan, 0, 8 * size_t{kPlanUnits});
  if (status == kOk) status = PushEmptyList(ctx);
  if (status != kOk) return mark.Restore(ctx, status);
  s = ReadState(ctx, 1 + kPlanAboveCall);
  const int nout = kind == Loop::kCellfun ? 1 : (kind == Loop::kArrayfun && nargout < 0 ? 1 : nargout);
  if ((status = SetUpCall(ctx, kind, s, 1, cursors, nout)) != kOk) return mark.Restore(ctx, status);
  return kOk;
}

// Checks the k results of the call that returned (above the accumulator).
int CheckResults(InterpContext* ctx, Loop kind, const LoopState& s, int k, int nargout) {
  if (kind == Loop::kMap) {
    if (k == 0 && nargout > 0) return kTooManyArgout;
    if (s.perCall >= 0 && k != s.perCall) return kTooManyArgout;
    return kOk;
  }
  if (k == 0 || (k == 1 && EntryAtDepth(ctx, 0)->flags == VAL_VOID)) return kTooManyArgout;
  if (s.perCall >= 0 && k != s.perCall) return kTooManyArgout;
  const int sizeStatus = kind == Loop::kCellfun ? kBadSize : kNonScalarArg;
  const unsigned char* first = s.call > 1 ? FirstRecord(ctx, k) : nullptr;
  for (int j = 0; j < k; ++j) {
    int32_t wanted = 0;
    if (first != nullptr) {
      // Output j of the first call fixed the class.
      if (FastPathsEnabled() && IsRealScalarRecord(first)) {
        wanted = ELEM_DOUBLE;
      } else if (FastPathsEnabled() && IsLogicalScalarRecord(first)) {
        wanted = kLogicalClass;
      } else {
        ArrayView v;
        if (const int status = ViewOfRecord(first, &v)) return status;
        wanted = ScalarClass(v);
      }
      first = NextElementRecord(first);
    }
    if (const int status = CheckScalarResult(ctx, j, wanted, sizeStatus)) return status;
  }
  return kOk;
}

// After the last call (the accumulator on top): pushes the outputs.
int PushOutputs(InterpContext* ctx, Loop kind, const LoopState& s, int nargout, int* outputs) {
  const StackMark mark(ctx);
  const int per = s.perCall;
  int status = kOk;
  *outputs = per;
  if (kind == Loop::kMap) {
    if (per <= 0) {
      *outputs = nargout < 0 ? 1 : 0;
      if (nargout < 0 && (status = PushVoid(ctx)) != kOk) return status;
      return kOk;
    }
    // Of the collections, the last one (from the end) that is a cell array
    // with an element per call shapes the outputs.
    int nd = 0;
    int32_t dims[kMaxIndexPositions];
    for (int a = s.m - 1; a >= 1 && nd == 0; --a) {
      const int depth = s.ArgDepth(a);
      const ValueEntry& e = *EntryAtDepth(ctx, depth);
      if (e.flags == VAL_LIST && e.aux == LIST_CELL && CollectionCount(ctx, depth) == s.count)
        ShapeOf(ctx, depth, &nd, dims);
    }
    for (int j = per - 1; j >= 0 && status == kOk; --j) {
      // Copies of output j of every call, packed into a list.
      const int p = per - 1 - j;  // outputs pushed so far
      // The records stay at their units while the copies are pushed above
      // them (finding the accumulator again, ever deeper, at each copy made
      // the gathering quadratic).
      const unsigned char* r = FirstRecord(ctx, p);
      for (int i = 0; i < j; ++i) r = NextElementRecord(r);
      auto unitOf = [&](const unsigned char* record) {
        return static_cast<int32_t>((record - reinterpret_cast<const unsigned char*>(DataStack(ctx))) / 8);
      };
      int32_t unit = unitOf(r);
      for (int c = 0; c < s.count && status == kOk; ++c) {
        status = PushRecordCopy(ctx, unit);
        r = reinterpret_cast<const unsigned char*>(DataStack(ctx) + unit);
        for (int i = 0; i < per && c + 1 < s.count; ++i) r = NextElementRecord(r);
        unit = unitOf(r);
      }
      if (status == kOk) status = MakeList(ctx, s.count, false, nullptr, 0);
      if (status == kOk && nd > 0) status = SetListDims(ctx, nd, dims);
    }
  } else {
    int nd = 0;
    int32_t dims[kMaxIndexPositions];
    if ((status = ShapeOf(ctx, s.ArgDepth(1), &nd, dims)) != kOk) return status;
    for (int j = per - 1; j >= 0 && status == kOk; --j)
      status = PushGathered(ctx, nd, dims, per - 1 - j, s.count, per, j);
  }
  if (status != kOk) return mark.Restore(ctx, status);
  return kOk;
}

// The plan at `depth` (a real row of kPlanUnits elements).
DirectPlan* PlanAt(InterpContext* ctx, int depth) {
  return reinterpret_cast<DirectPlan*>(PayloadAtDepth(ctx, depth));
}

// Cuts the list at depth k, which holds room for every result, back to
// the `kept` records gathered so far; the k values above it move down.
void CutPreallocatedList(InterpContext* ctx, int k, int kept) {
  ValueEntry& list = *EntryAtDepth(ctx, k);
  const int64_t keptUnits = int64_t{kScalarRecordUnits} * kept;
  const int32_t removed = static_cast<int32_t>(list.size - keptUnits);
  if (removed <= 0) return;
  int32_t from = ctx->dataUsed;  // where the values above the list begin
  for (int i = 0; i < k; ++i) from -= EntryAtDepth(ctx, i)->size;
  std::memmove(DataStack(ctx) + from - removed, DataStack(ctx) + from, 8 * size_t(ctx->dataUsed - from));
  list.size -= removed;
  ctx->dataUsed -= removed;
}

// Whether the direct steps can hand every argument of kind's calls over
// from where it lies: a list or cell array element by element, cellfun's
// extra arguments whole, a real double array element by element.
bool DirectArguments(InterpContext* ctx, Loop kind, const LoopState& s) {
  if (kind == Loop::kMap || s.m - 1 > kMaxRepeatedInputs) return false;
  for (int a = 1; a < s.m; ++a) {
    const int depth = s.ArgDepth(a);
    if (kind == Loop::kCellfun && a >= 2) continue;
    if (HasCursor(ctx, depth)) continue;
    if (kind == Loop::kArrayfun && EntryAtDepth(ctx, depth)->flags == VAL_REAL) continue;
    return false;
  }
  return true;
}

// After the first call's k results joined the list on top: when they are
// real double scalars and at least two calls follow, gives the list room
// for every call's results (filled with real scalar records). False, having
// changed nothing, when the loop stays as it is; a refusal for lack of room.
int PreallocateResults(InterpContext* ctx, Loop kind, const LoopState& s, int k, bool* done) {
  *done = false;
  if (!FastPathsEnabled() || k < 1 || k > kMaxRepeatedResults || s.call != 1 || s.count - s.call < 2)
    return kOk;
  if (!DirectArguments(ctx, kind, s)) return kOk;
  const unsigned char* record = FirstRecord(ctx, 0);
  for (int j = 0; j < k; ++j, record = NextElementRecord(record))
    if (!IsRealScalarRecord(record)) return kOk;
  const int64_t units = int64_t{kScalarRecordUnits} * k * (s.count - 1);
  if (EntryAtDepth(ctx, 0)->size + units > INT32_MAX) return kOk;
  if (ctx->dataCapacity - ctx->dataUsed < units) return LackOfDataRoom(ctx, units);
  auto* at = reinterpret_cast<unsigned char*>(DataStack(ctx) + ctx->dataUsed);
  const ListElementHeader scalar{VAL_REAL, 1, 1, 0};
  const double zero = 0;
  for (int64_t r = 0; r < int64_t{k} * (s.count - 1); ++r, at += 8 * kScalarRecordUnits) {
    std::memcpy(at, &scalar, sizeof scalar);
    std::memcpy(at + 8 * kElementHeaderUnits, &zero, 8);
  }
  ctx->dataUsed += static_cast<int32_t>(units);
  EntryAtDepth(ctx, 0)->size += static_cast<int32_t>(units);
  *done = true;
  return kOk;
}

const RepeatedCallSteps* DirectSteps(Loop kind);

int ReenterLoop(InterpContext* ctx, Loop kind, int k, int nargout) {
  if (!StackHolds(ctx, int64_t{k} + 2 + kPlanAboveCall + kStateScalars)) return kIllegal;
  const LoopState s = ReadState(ctx, k + 1 + kPlanAboveCall);
  if (s.m < 2 || s.m > kMaxIndexPositions || s.call < 1 || s.call > s.count ||
      !StackHolds(ctx, int64_t{k} + 1 + kPlanAboveCall + kStateScalars + 2 * int64_t{s.m}))
    return kIllegal;
  {
    // A direct loop that handed over: its list keeps the results so far only.
    const ValueEntry& planEntry = *EntryAtDepth(ctx, k + 1);
    if (planEntry.flags != VAL_REAL || planEntry.size != kPlanUnits) return kIllegal;
    DirectPlan* plan = PlanAt(ctx, k + 1);
    if (plan->preallocated != 0) {
      if (s.perCall < 1 || EntryAtDepth(ctx, k)->size != int64_t{kScalarRecordUnits} * s.perCall * s.count)
        return kIllegal;
      CutPreallocatedList(ctx, k, s.perCall * (s.call - 1));
      PlanAt(ctx, k + 1)->preallocated = 0;
    }
  }
  if (const int status = CheckResults(ctx, kind, s, k, nargout)) return status;
  // The results join the accumulator, first output first; map asked for no
  // output keeps none of them. A refusal below puts them back (voids for
  // discarded ones: the repeated re-entry discards them alike).
  const bool discard = kind == Loop::kMap && nargout == 0;
  if (discard) {
    DeleteValues(ctx, 0, k);
  } else {
    ReverseValues(ctx, k);
    if (const int status = MakeList(ctx, k, true, nullptr, 0)) {
      ReverseValues(ctx, k);
      return status;
    }
  }
  auto refuse = [&](int status) {
    if (discard) {
      for (int i = 0; i < k; ++i) PushVoid(ctx);
    } else {
      TakeLastElements(ctx, k);
      ReverseValues(ctx, k);
    }
    return status;
  };
  const int kept = discard ? 0 : k;
  LoopState now = s;
  now.top = 1 + kPlanAboveCall;  // the accumulator is on top
  if (s.call == s.count) {
    // The last call returned: the outputs replace everything.
    now.perCall = kept;
    int outputs = 0;
    if (const int status = PushOutputs(ctx, kind, now, nargout, &outputs)) return refuse(status);
    DeleteValues(ctx, outputs, 1 + kPlanAboveCall + kStateScalars + 2 * (s.m - 1) + 1);
    return kOk;
  }
  bool preallocated = false;
  if (const int status = PreallocateResults(ctx, kind, now, kept, &preallocated)) return refuse(status);
  const int64_t preallocatedUnits = preallocated ? int64_t{kScalarRecordUnits} * kept * (s.count - 1) : 0;
  auto undoPreallocation = [&] {
    EntryAtDepth(ctx, 0)->size -= static_cast<int32_t>(preallocatedUnits);
    ctx->dataUsed -= static_cast<int32_t>(preallocatedUnits);
  };
  int32_t units[kMaxLoopDepth + 1];
  PayloadUnits(ctx, now.ArgDepth(0), units);
  int32_t cursors[kMaxIndexPositions] = {};
  AdvanceCursors(ctx, kind, now, s.call + 1, units, cursors);
  // The state is written once the next call is set up; it lies below and
  // does not move.
  int32_t cursorUnits[kMaxIndexPositions] = {};
  for (int a = 1; a < s.m; ++a) cursorUnits[a] = units[now.CursorDepth(a)];
  const int32_t callUnit = units[now.top];
  const int32_t perCallUnit = units[now.top + 1];
  const int32_t planUnit = units[1];
  const int nout = kind == Loop::kCellfun ? 1 : (kind == Loop::kArrayfun ? kept : nargout);
  // The frame of the next call, if it has one, lies right above the list.
  const int frameWord = ctx->typeTop;
  if (const int status = SetUpCall(ctx, kind, now, s.call + 1, cursors, nout)) {
    undoPreallocation();
    return refuse(status);
  }
  WriteScalar(ctx, callUnit, s.call + 1);
  WriteScalar(ctx, perCallUnit, kept);
  for (int a = 1; a < s.m; ++a) WriteScalar(ctx, cursorUnits[a], cursors[a]);
  if (preallocated) {
    auto* plan = reinterpret_cast<DirectPlan*>(DataStack(ctx) + planUnit);
    plan->preallocated = 1;
    RepeatedCode code{};
    const RepeatedCallId id = kind == Loop::kCellfun ? kRepeatedCellfun : kRepeatedArrayfun;
    if (ctx->currentFrame == frameWord && MarkRepeatedCall(ctx, id, DirectSteps(kind), &code))
      plan->code = code;
  }
  return kOk;
}

// --- The direct steps ----------------------------------------------------------------
//
// Seen from a returning frame, the loop's values lie below it: the list, the
// plan, the call number, the outputs per call, the count, m, the cursors of
// arguments 1 .. m-1, the arguments m-1 .. 1, the function. Where they lie
// is found once and kept in the plan, with the frame and the data unit it
// was found from: nothing below a frame moves while it runs.

// Walks down from the frame; false when the values are not the loop's.
bool FindStateBelow(InterpContext* ctx, const RepeatedReturn& r, StateBelow* b) {
  const int32_t* types = TypeStack(ctx);
  int word = r.frame;
  int32_t unit = r.belowUnit;
  auto down = [&](ValueEntry* e) {
    word -= kEntryWords;
    std::memcpy(e, types + word, sizeof *e);
    unit -= e->size;
    return unit;
  };
  ValueEntry e;
  if (word < kEntryWords * (2 + kPlanAboveCall + kStateScalars)) return false;
  b->listUnit = down(&e);
  down(&e);  // the plan, checked by the caller
  for (int i = 0; i < kStateScalars; ++i) {
    b->scalarUnits[i] = down(&e);
    if (!IsRealScalarRecord(&e)) return false;
  }
  b->perCall = static_cast<int>(ScalarAtUnit(ctx, b->scalarUnits[1]));
  b->count = static_cast<int>(ScalarAtUnit(ctx, b->scalarUnits[2]));
  b->m = static_cast<int>(ScalarAtUnit(ctx, b->scalarUnits[3]));
  if (b->m < 2 || b->m - 1 > kMaxRepeatedInputs || word < kEntryWords * 2 * (b->m - 1)) return false;
  for (int a = 1; a < b->m; ++a) {
    b->cursorUnits[a] = down(&e);
    if (!IsRealScalarRecord(&e)) return false;
  }
  for (int a = b->m - 1; a >= 1; --a) {
    b->argUnits[a] = down(&e);
    b->argWords[a] = word;
  }
  b->frameKey = r.frame + 1;
  b->belowUnit = r.belowUnit;
  return true;
}

template <Loop kKind>
bool PrepareDirectCall(InterpContext* ctx, RepeatedReturn* r) {
  const int32_t* types = TypeStack(ctx);
  if (r->frame < kEntryWords * 2) return false;
  ValueEntry list, planEntry;
  std::memcpy(&list, types + r->frame - kEntryWords, sizeof list);
  std::memcpy(&planEntry, types + r->frame - 2 * kEntryWords, sizeof planEntry);
  if (list.flags != VAL_LIST || planEntry.flags != VAL_REAL || planEntry.size != kPlanUnits) return false;
  const int32_t planUnit = r->belowUnit - list.size - kPlanUnits;
  auto* plan = reinterpret_cast<DirectPlan*>(DataStack(ctx) + planUnit);
  if (plan->preallocated == 0) return false;
  StateBelow& b = plan->below;
  if ((b.frameKey != r->frame + 1 || b.belowUnit != r->belowUnit) && !FindStateBelow(ctx, *r, &b))
    return false;
  const int call = static_cast<int>(ScalarAtUnit(ctx, b.scalarUnits[0]));
  // The last call returns the ordinary way: the builtin gives the outputs.
  if (call < 2 || call >= b.count || b.perCall != r->results) return false;
  for (int j = 0; j < r->results; ++j)
    if (!IsRealScalarRecord(r->records[j])) return false;
  const auto* base = reinterpret_cast<const unsigned char*>(DataStack(ctx));
  for (int a = 1; a < b.m; ++a) {
    ValueEntry e;
    std::memcpy(&e, types + b.argWords[a], sizeof e);
    const unsigned char* payload = base + 8 * int64_t{b.argUnits[a]};
    RepeatedArgument& next = r->next[a];
    r->notes[a] = -1;
    if (kKind == Loop::kCellfun && a >= 2) {
      next = {e.flags, e.size, e.aux, reinterpret_cast<const uint64_t*>(payload)};
    } else if (e.flags == VAL_LIST && (e.aux == LIST_PLAIN || e.aux == LIST_CELL)) {
      // The element after the one the returning call received.
      const int32_t cursor = static_cast<int32_t>(ScalarAtUnit(ctx, b.cursorUnits[a]));
      const unsigned char* record = NextElementRecord(payload + 8 * int64_t{cursor});
      const unsigned char* end = payload + 8 * int64_t{e.size};
      if (record + 8 * kElementHeaderUnits > end) return false;
      const ListElementHeader h = ReadElementHeader(record);
      if (record + 8 * (kElementHeaderUnits + int64_t{h.size}) > end) return false;
      next = {h.flags, h.size, h.aux, reinterpret_cast<const uint64_t*>(record + 8 * kElementHeaderUnits)};
      r->notes[a] = static_cast<int32_t>((record - payload) / 8);
    } else if (kKind == Loop::kArrayfun && e.flags == VAL_REAL && call < e.size) {
      next = {VAL_REAL, 1, 1, reinterpret_cast<const uint64_t*>(payload) + call};
    } else {
      return false;
    }
    // An object brings its class's methods in: the general call decides.
    if (IsNamedMarker(next.flags) || (IsListFamily(next.flags) && IsUserClassAux(next.aux)))
      return false;
  }
  r->code = &plan->code;
  r->arguments = b.m - 1;
  r->notes[0] = planUnit;
  r->notes[kMaxRepeatedInputs + 1] = call;
  return true;
}

void CommitDirectCall(InterpContext* ctx, const RepeatedReturn& r) {
  const auto* plan = reinterpret_cast<const DirectPlan*>(DataStack(ctx) + r.notes[0]);
  const StateBelow& b = plan->below;
  const int call = r.notes[kMaxRepeatedInputs + 1];
  // Result j of call c goes to record (c - 1) * perCall + j, made ready.
  uint64_t* list = DataStack(ctx) + b.listUnit;
  for (int j = 0; j < r.results; ++j) {
    const int64_t record = int64_t{call - 1} * r.results + j;
    std::memcpy(list + kScalarRecordUnits * record + kElementHeaderUnits, r.records[j] + 16, 8);
  }
  WriteScalar(ctx, b.scalarUnits[0], call + 1);
  for (int a = 1; a < b.m; ++a)
    if (r.notes[a] >= 0) WriteScalar(ctx, b.cursorUnits[a], r.notes[a]);
}

constexpr RepeatedCallSteps kCellfunSteps{&PrepareDirectCall<Loop::kCellfun>, &CommitDirectCall};
constexpr RepeatedCallSteps kArrayfunSteps{&PrepareDirectCall<Loop::kArrayfun>, &CommitDirectCall};

const RepeatedCallSteps* DirectSteps(Loop kind) {
  return kind == Loop::kCellfun ? &kCellfunSteps : &kArrayfunSteps;
}

// --- apply ------------------------------------------------------------------------

int StartApply(InterpContext* ctx, int n, int nargout) {
  if (const int status = CheckArgCount(n, 2, 4)) return status;
  if (!StackHolds(ctx, n)) return kIllegal;
  int named = -1, noutDepth = -1;
  if (n >= 3 && IsStruct(ctx, 0)) named = 0;
  if (n == 4 && named < 0) return kWrongTypeBuiltin;
  if (n == 4) noutDepth = 1;
  if (n == 3 && named < 0) noutDepth = 0;
  const int argsDepth = n - 2;
  if (!IsListOrCell(ctx, argsDepth)) return kWrongTypeBuiltin;
  int nout = -1;
  if (noutDepth >= 0) {
    double x = 0;
    // The range first: a double past an int's has no int to compare with.
    if (GetRealScalarArg(ctx, noutDepth, &x) != kOk || !(x >= 0 && x <= 65536) || x != std::trunc(x))
      return kOutOfRangeArg;
    nout = static_cast<int>(x);
  }
  const StackMark mark(ctx);
  int status = PushRealScalar(ctx, n);
  if (status != kOk) return status;
  // The elements of args, then the named arguments.
  const int count = CollectionCount(ctx, argsDepth + 1);
  int pushed = 0;
  for (int i = 1; i <= count && status == kOk; ++i, ++pushed)
    status = PushListElement(ctx, argsDepth + 1 + pushed, i);
  if (named >= 0 && status == kOk) {
    int fields = 0;
    GetListArg(ctx, named + 1 + pushed, &fields, nullptr);
    for (int f = 1; f <= fields && status == kOk; ++f) {
      int id = 0;
      status = GetStructFieldId(ctx, named + 1 + pushed, f, &id);
      if (status != kOk || id == 0) continue;
      status = PushNamedArgMarker(ctx, id);
      if (status == kOk) status = PushStructField(ctx, named + 2 + pushed, id);
      pushed += 2;
    }
  }
  if (status != kOk) return mark.Restore(ctx, status);
  const int funDepth = n - 1 + 1 + pushed;
  if (nout < 0) {
    int nin = 0;
    status = GetFunctionArg(ctx, funDepth, 0, GetCurrentLibrary(ctx), &nin, &nout);
    if (status != kOk) return mark.Restore(ctx, status);
    if (nout == 0 && nargout != 0) nout = 1;
    if (nout > 256) nout = 256;
  }
  // A function that refuses that many outputs is asked for fewer.
  for (;;) {
    status = CallFunctionArg(ctx, funDepth, pushed, nout, true);
    const bool refused = status == kIncorrectNargin || status == kIncorrectNargout ||
                         status == kTooManyArgout;
    if (!refused || nout == 0) break;
    --nout;
  }
  if (status != kOk) return mark.Restore(ctx, status);
  return kOk;
}

int ReenterApply(InterpContext* ctx, int k) {
  if (!StackHolds(ctx, int64_t{k} + 1)) return kIllegal;
  const int n = static_cast<int>(ScalarAt(ctx, k));
  if (!StackHolds(ctx, int64_t{k} + 1 + n)) return kIllegal;
  // The list holds the first output first.
  ReverseValues(ctx, k);
  if (const int status = MakeList(ctx, k, false, nullptr, 0)) {
    ReverseValues(ctx, k);
    return status;
  }
  DeleteValues(ctx, 1, n + 1);
  return kOk;
}

// --- fevalx -----------------------------------------------------------------------

int StartFevalx(InterpContext* ctx, int n, int nargout) {
  if (const int status = CheckArgCount(n, 1, kUnboundedArgs)) return status;
  if (!StackHolds(ctx, n)) return kIllegal;
  if (!IsFunctionDesignator(ctx, n - 1)) return kWrongTypeBuiltin;
  const int args = n - 1;
  // The common size: per dimension the size other than 1 that some
  // argument has there.
  int32_t common[kMaxIndexPositions];
  int commonNd = 2;
  for (int d = 0; d < kMaxIndexPositions; ++d) common[d] = 1;
  for (int a = 0; a < args; ++a) {
    int nd = 0;
    int32_t dims[kMaxIndexPositions];
    if (ShapeOf(ctx, a, &nd, dims) != kOk) continue;  // not an array: taken as it is
    if (nd > kMaxIndexPositions) return kOutOfRangeArg;
    if (nd > commonNd) commonNd = nd;
    for (int d = 0; d < nd; ++d) {
      if (dims[d] == 1) continue;
      if (common[d] != 1 && common[d] != dims[d]) return kIncompatibleSize;
      common[d] = dims[d];
    }
  }
  const StackMark mark(ctx);
  int status = PushRealScalar(ctx, n);
  // Each argument, expanded where its size differs.
  for (int a = 0; a < args && status == kOk; ++a) {
    const int depth = n - 2 - a + 1 + a;  // argument a, past the state and those pushed
    int nd = 0;
    int32_t dims[kMaxIndexPositions];
    const bool array = ShapeOf(ctx, depth, &nd, dims) == kOk;
    bool same = !array || nd <= commonNd;
    for (int d = 0; d < commonNd && same && array; ++d) same = (d < nd ? dims[d] : 1) == common[d];
    if (same) {
      status = DuplicateValues(ctx, depth, 1);
      continue;
    }
    const ValueEntry& e = *EntryAtDepth(ctx, depth);
    if (IsListFamily(e.flags)) {
      status = kWrongTypeBuiltin;
      break;
    }
    if ((status = DuplicateValues(ctx, depth, 1)) != kOk) break;
    double* reps = nullptr;
    if ((status = PushMatrix(ctx, 1, commonNd, &reps, nullptr)) != kOk) break;
    for (int d = 0; d < commonNd; ++d) reps[d] = (d < nd && dims[d] != 1) ? 1 : common[d];
    status = RepmatBuiltin(ctx, {.nargin = 2});
  }
  if (status == kOk) status = CallFunctionArg(ctx, n + args, args, nargout, true);
  if (status != kOk) return mark.Restore(ctx, status);
  return kOk;
}

int ReenterFevalx(InterpContext* ctx, int k) {
  if (!StackHolds(ctx, int64_t{k} + 1)) return kIllegal;
  const int n = static_cast<int>(ScalarAt(ctx, k));
  if (!StackHolds(ctx, int64_t{k} + 1 + n)) return kIllegal;
  DeleteValues(ctx, k, n + 1);
  return kOk;
}

}  // namespace

int FevalxBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  return nargin >= 0 ? StartFevalx(ctx, nargin, nargout) : ReenterFevalx(ctx, -1 - nargin);
}

int ApplyBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  return nargin >= 0 ? StartApply(ctx, nargin, nargout) : ReenterApply(ctx, -1 - nargin);
}

int CellfunBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  return nargin >= 0 ? StartLoop(ctx, Loop::kCellfun, nargin, nargout)
                     : ReenterLoop(ctx, Loop::kCellfun, -1 - nargin, nargout);
}

int ArrayfunBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  return nargin >= 0 ? StartLoop(ctx, Loop::kArrayfun, nargin, nargout)
                     : ReenterLoop(ctx, Loop::kArrayfun, -1 - nargin, nargout);
}

int MapBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  return nargin >= 0 ? StartLoop(ctx, Loop::kMap, nargin, nargout)
                     : ReenterLoop(ctx, Loop::kMap, -1 - nargin, nargout);
}

}  // namespace oxe
