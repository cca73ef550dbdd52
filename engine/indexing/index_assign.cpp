// Indexed assignment and deletion through references, and the creation
// rules of the steps that lead an assignment to its target.
#include "engine/indexing/index_assign.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/indexing/append_plans.h"
#include "engine/indexing/cell_append.h"
#include "engine/indexing/cell_cut.h"
#include "engine/indexing/cell_edit.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/errors/errors.h"
#include "engine/values/heap.h"
#include "engine/indexing/index_arith.h"
#include "engine/indexing/index_read.h"
#include "engine/values/list_memory.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/indexing/references.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"

namespace oxe {
namespace {

constexpr int kDeleteMultipleDims = 30;
constexpr int kValueSequenceAssignment = 43;
constexpr int kIncompatibleAssignment = 42;

int32_t* RefWords(InterpContext* ctx, int depth) {
  return static_cast<int32_t*>(PayloadAtDepth(ctx, depth));
}

int NamedForAssignment(InterpContext* ctx, int status, int variable, int number = -1) {
  switch (status) {
    case 27: case 28: case kIndexOutOfRange: case 32: case 33: case kWrongVarType:
    case 37: case 38: case kIncompatibleAssignment:
      return RaiseDetailedError(ctx, status, variable, 0, number, nullptr);
    default:
      return status;
  }
}

int PushRecordValue(InterpContext* ctx, int32_t flags, int32_t size, int32_t aux,
                    const unsigned char* payload) {
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity) return kStackOverflow;
  if (int64_t{ctx->dataUsed} + size > ctx->dataCapacity) return LackOfDataRoom(ctx, size);
  std::memmove(DataStack(ctx) + ctx->dataUsed, payload, 8 * size_t(size));
  ctx->dataUsed += size;
  auto* entry = reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop);
  *entry = {flags, size, aux};
  ctx->typeTop += kEntryWords;
  return kOk;
}

bool ViewAt(InterpContext* ctx, int depth, ArrayView* view) {
  const ValueEntry* v = EntryAtDepth(ctx, depth);
  return DescribeArray(v->flags, v->size, v->aux,
                       static_cast<unsigned char*>(PayloadAtDepth(ctx, depth)), view) == kOk;
}

// (Saturated: the dimensions a subscript grows a value to may multiply past
// any count, and the caller refuses such a shape by its size.)
int64_t Numel(int nd, const int32_t* dims) {
  int64_t n = 1;
  for (int k = 0; k < nd; ++k)
    if (__builtin_mul_overflow(n, int64_t{dims[k]}, &n)) return INT64_MAX;
  return n;
}

// The number of elements of any value: arrays by their dimensions, lists by
// their elements; other values count as one.
int64_t ElementCount(InterpContext* ctx, int depth) {
  const ValueEntry* v = EntryAtDepth(ctx, depth);
  if (IsListFamily(v->flags)) {
    ListShape shape;
    if (DecodeListShape(v, PayloadAtDepth(ctx, depth), '?', &shape) != kOk) return 1;
    return shape.numel;
  }
  ArrayView view;
  if (ViewAt(ctx, depth, &view)) return view.numel;
  if (IsBlob(v->flags) && v->aux == BLOB_NULL) return 0;
  return 1;
}

// An int32 array of shape dims holding 1, 2, ..., numel.
int PushPositions(InterpContext* ctx, int nd, const int32_t* dims) {
  void* data = nullptr;
  if (const int status = PushIntegerArray(ctx, nd, dims, 4, false, &data)) return status;
  ArrayView view;
  ViewAt(ctx, 0, &view);
  auto* p = reinterpret_cast<int32_t*>(view.re);
  for (int64_t i = 0; i < view.numel; ++i) p[i] = static_cast<int32_t>(i + 1);
  return kOk;
}

// The 1-based positions that the indices (topmost at depth idx, before the
// positions array is pushed) select in an array of shape dims: pushes the
// positions array, then the selection (int32) above it.
int SelectPositions(InterpContext* ctx, int nd, const int32_t* dims, int idx, int n, int mask,
                    int m, int32_t* bad) {
  if (const int status = PushPositions(ctx, nd, dims)) return status;
  if (m > 0)
    if (const int status = DuplicateValues(ctx, idx + 1, m)) return status;
  ArrayView q;
  ViewAt(ctx, m, &q);
  return ReadIndexedArray(ctx, q, n, mask, bad);
}

// The shape of the grown target: the selection analysed on copies of the
// indices.
int GrownShape(InterpContext* ctx, int nd, const int32_t* dims, bool hasTarget, int rnd,
               const int32_t* rdims, int idx, int n, int mask, int m, int* gnd, int32_t* gdims,
               int64_t* total, int32_t* bad) {
  const StackMark mark(ctx);
  if (m > 0)
    if (const int status = DuplicateValues(ctx, idx, m)) return status;
  IndexSelection sel;
  const int status = AnalyseIndexSelection(ctx, nd, hasTarget ? dims : nullptr, rnd, rdims, n,
                                           mask, false, true, &sel);
  mark.Restore(ctx);
  if (bad) *bad = sel.badIndex;
  if (status != kOk) return status;
  *total = sel.total;
  if (sel.grows) {
    *gnd = sel.grownCount;
    std::copy(sel.grownDims, sel.grownDims + sel.grownCount, gdims);
  } else {
    *gnd = nd;
    std::copy(dims, dims + nd, gdims);
  }
  while (*gnd > 2 && gdims[*gnd - 1] == 1) --*gnd;
  if (*gnd < 2) {
    gdims[1] = *gnd == 1 ? 1 : 0;
    if (*gnd == 0) gdims[0] = 0;
    *gnd = 2;
  }
  return kOk;
}

// Element class of a result array: an array view's code and kind.
struct ArrayClass {
  int32_t code;  // 64/65 double, 66/67 single, else an integer code
  int kind;      // 0 plain, 5, 6 char, 7 logical
  int width;
  bool isUnsigned;
};


int PushArrayOfClass(InterpContext* ctx, const ArrayClass& c, bool complex, int nd,
                     const int32_t* dims) {
  if (IsDoubleCode(c.code)) {
    double *re = nullptr, *im = nullptr;
    return PushDoubleArray(ctx, nd, dims, &re, complex ? &im : nullptr);
  }
  if (IsSingleCode(c.code)) {
    float *re = nullptr, *im = nullptr;
    return PushSingleArray(ctx, nd, dims, &re, complex ? &im : nullptr);
  }
  if (c.kind == BLOB_CHAR) {
    uint16_t* chars = nullptr;
    return PushCharArray(ctx, nd, dims, &chars);
  }
  if (c.kind == BLOB_LOGICAL) {
    uint8_t* bytes = nullptr;
    return PushLogicalArray(ctx, nd, dims, &bytes);
  }
  void* data = nullptr;
  return PushIntegerArray(ctx, nd, dims, c.width, c.isUnsigned, &data);
}

void ClearArray(const ArrayView& v) {
  if (v.re) std::memset(v.re, 0, size_t(v.width) * size_t(v.numel));
  if (v.im) std::memset(v.im, 0, size_t(v.width) * size_t(v.numel));
}

// Copies `count` elements from position q of `from` to position p of `to`
// (of the same class; `from` without an imaginary part gives zeros).
void CopyElements(const ArrayView& to, int64_t p, const ArrayView& from, int64_t q, int64_t count) {
  const size_t bytes = size_t(to.width) * size_t(count);
  std::memcpy(to.re + to.width * p, from.re + from.width * q, bytes);
  if (to.im == nullptr) return;
  if (from.im)
    std::memcpy(to.im + to.width * p, from.im + from.width * q, bytes);
  else
    std::memset(to.im + to.width * p, 0, bytes);
}

void CopyElement(const ArrayView& to, int64_t p, const ArrayView& from, int64_t q) {
  CopyElements(to, p, from, q, 1);
}

// Converts the value on top to the class of the target.
int ConvertToClass(InterpContext* ctx, const ArrayView& target) {
  if (IsDoubleCode(target.code)) return ConvertArgToFloat(ctx, 0, false, nullptr);
  if (IsSingleCode(target.code)) return ConvertArgToFloat(ctx, 0, true, nullptr);
  if (target.kind == BLOB_LOGICAL) return ConvertArgToLogical(ctx, 0);
  return ConvertArgToInteger(ctx, 0, target.width, target.isUnsigned, false);
}

// --- Deletion --------------------------------------------------------------------------------

// What a deletion keeps: a byte per element of the source (1 deleted) and
// the new dimensions. Pushes work values; *nothing when no element goes.
struct DeletionResult {
  int nd = 2;
  int32_t dims[kMaxIndexPositions] = {0, 0};
  bool nothing = false;
  bool all = false;
};

int PlanElementDeletion(InterpContext* ctx, int nd, const int32_t* dims, int idx, int n, int mask,
                        int m, DeletionResult* out, int32_t* bad) {
  if ((mask & ((1 << n) - 1)) == (1 << n) - 1) {
    out->all = true;
    return kOk;
  }
  int nonColon = 0, position = -1;
  for (int k = 0, arg = 0; k < n; ++k) {
    if (mask & (1 << k)) continue;
    const int depth = idx + (m - 1 - arg);
    ++arg;
    // An index without elements (or a mask without a true byte) deletes nothing.
    ArrayView v;
    bool empty = !ViewAt(ctx, depth, &v) || v.numel == 0;
    if (!empty && v.kind == BLOB_LOGICAL) {
      empty = true;
      for (int64_t i = 0; i < v.numel && empty; ++i) empty = v.re[i] == 0;
    }
    if (empty) {
      out->nothing = true;
      return kOk;
    }
    ++nonColon;
    position = k;
  }
  if (nonColon > 1) return kDeleteMultipleDims;
  const int64_t numel = Numel(nd, dims);
  // The deleted positions, and a byte per element.
  int status = SelectPositions(ctx, nd, dims, idx, n, mask, m, bad);
  if (status != kOk) return status;
  void* bytes = nullptr;
  if ((status = PushBlob(ctx, BLOB_WORK, static_cast<int>(std::max<int64_t>(numel, 1)), &bytes)))
    return status;
  auto* gone = static_cast<uint8_t*>(PayloadAtDepth(ctx, 0));
  std::memset(gone, 0, size_t(numel));
  ArrayView s;
  ViewAt(ctx, 1, &s);
  const auto* sel = reinterpret_cast<const int32_t*>(s.re);
  if (n == 1) {
    for (int64_t k = 0; k < s.numel; ++k) gone[sel[k] - 1] = 1;
    int64_t kept = 0;
    for (int64_t i = 0; i < numel; ++i) kept += gone[i] == 0;
    const bool column = nd == 2 && dims[1] == 1;
    out->nd = 2;
    out->dims[0] = column ? int32_t(kept) : 1;
    out->dims[1] = column ? 1 : int32_t(kept);
    if (kept == 0) out->dims[0] = out->dims[1] = 0;
    return kOk;
  }
  // Along one dimension: with colons elsewhere, the selection holds every
  // element of the deleted positions.
  int end = std::max(n, nd);
  int32_t ed[kMaxIndexPositions];
  for (int k = 0; k < end; ++k) ed[k] = k < nd ? dims[k] : 1;
  if (n < nd) {
    // The last index spans the remaining dimensions; only whole pages keep
    // the storage order.
    if (n == 2 && position == 1) return kDeleteMultipleDims;
    for (int k = n; k < nd; ++k) ed[n - 1] *= dims[k];
    end = n;
  }
  for (int64_t k = 0; k < s.numel; ++k) gone[sel[k] - 1] = 1;
  int64_t deleted = 0;
  for (int64_t i = 0; i < numel; ++i) deleted += gone[i];
  const int64_t length = ed[position];
  const int64_t distinct = length > 0 ? deleted / (numel / length) : 0;
  out->nd = end;
  std::copy(ed, ed + end, out->dims);
  out->dims[position] = static_cast<int32_t>(length - distinct);
  if (out->dims[position] == 0 || (position >= nd && distinct == 1)) {
    out->nd = 2;
    out->dims[0] = out->dims[1] = 0;
  }
  while (out->nd > 2 && out->dims[out->nd - 1] == 1) --out->nd;
  return kOk;
}

int DeleteFromArray(InterpContext* ctx, int tDepth, int idx, int n, int mask, int m,
                    int variable) {
  ArrayView t;
  if (tDepth >= 0 && !ViewAt(ctx, tDepth, &t)) return NamedForAssignment(ctx, kWrongVarType, variable);
  if (tDepth < 0) {
    t = ArrayView{};
    t.code = ELEM_DOUBLE;
    t.nd = 2;
    t.width = 8;
  }
  const StackMark mark(ctx);
  DeletionResult plan;
  int32_t bad = -1;
  int status = PlanElementDeletion(ctx, t.nd, t.dims, idx, n, mask, m, &plan, &bad);
  if (status != kOk) {
    mark.Restore(ctx);
    return NamedForAssignment(ctx, status, variable, bad);
  }
  const ArrayClass c{t.code, t.kind, t.width, t.isUnsigned};
  if (plan.nothing) {
    if (tDepth < 0) return PushArrayOfClass(ctx, c, false, 2, plan.dims);
    return DuplicateValues(ctx, tDepth, 1);
  }
  if (plan.all) return PushArrayOfClass(ctx, c, false, 2, plan.dims);
  const bool complex = t.im != nullptr && Numel(plan.nd, plan.dims) > 0;
  status = PushArrayOfClass(ctx, c, complex, plan.nd, plan.dims);
  if (status != kOk) {
    mark.Restore(ctx);
    return status;
  }
  if (tDepth >= 0) {
    ViewAt(ctx, tDepth + 4, &t);
    ArrayView r;
    ViewAt(ctx, 0, &r);
    const auto* gone = static_cast<const uint8_t*>(PayloadAtDepth(ctx, 1));
    int64_t w = 0;
    for (int64_t i = 0; i < t.numel; ++i)
      if (gone[i] == 0) CopyElement(r, w++, t, i);
  }
  DeleteValues(ctx, 1, 3);  // the positions, the selection and the marks
  return kOk;
}

// --- Numeric assignment ------------------------------------------------------------------

int AssignIndexedArray(InterpContext* ctx, int rDepth, int tDepth, int idx, int n, int mask, int m,
                  int variable) {
  ArrayView t;
  const bool hasTarget = tDepth >= 0;
  if (hasTarget && !ViewAt(ctx, tDepth, &t)) return NamedForAssignment(ctx, kWrongVarType, variable);
  const StackMark mark(ctx);
  auto fail = [&](int status, int32_t bad = -1) {
    mark.Restore(ctx);
    return NamedForAssignment(ctx, status, variable, bad);
  };
  // The right-hand side converted to the target's class, as a copy.
  int status = DuplicateValues(ctx, rDepth, 1);
  if (status == kOk && hasTarget) status = ConvertToClass(ctx, t);
  if (status != kOk) return fail(status);
  ArrayView r;
  if (!ViewAt(ctx, 0, &r)) return fail(kWrongTypeBuiltin);
  const int shift = 1;  // the converted copy
  int tnd = 2;
  int32_t tdims[kMaxIndexPositions] = {0, 0};
  if (hasTarget) {
    ViewAt(ctx, tDepth + shift, &t);
    tnd = t.nd;
    std::copy(t.dims, t.dims + t.nd, tdims);
  }
  if (m == 0 && (!hasTarget || t.numel == 0)) {
    // a(:) = b on an empty or undefined a takes b's shape. An empty
    // character array stays one: the conversion gave b the integer class
    // that holds characters, and only the kind tells them apart.
    if (hasTarget && t.kind == BLOB_CHAR) EntryAtDepth(ctx, 0)->aux = BLOB_CHAR;
    return kOk;
  }
  int gnd = 2;
  int32_t gdims[kMaxIndexPositions] = {};
  int64_t total = 0;
  int32_t bad = -1;
  status = GrownShape(ctx, tnd, tdims, hasTarget, r.nd, r.dims, idx + shift, n, mask, m, &gnd,
                      gdims, &total, &bad);
  if (status != kOk) return fail(status, bad);
  if (r.numel != 1 && r.numel != total) return fail(kIncompatibleAssignment);
  ArrayClass c = hasTarget ? ArrayClass{t.code, t.kind, t.width, t.isUnsigned}
                           : ArrayClass{r.code, r.kind, r.width, r.isUnsigned};
  const bool floating = IsDoubleCode(c.code) || IsSingleCode(c.code);
  const bool complex = floating && ((hasTarget && t.im != nullptr) || r.im != nullptr);
  status = PushArrayOfClass(ctx, c, complex, gnd, gdims);
  if (status != kOk) return fail(status);
  ArrayView g;
  ViewAt(ctx, 0, &g);
  ClearArray(g);
  if (hasTarget && t.numel > 0) {
    ViewAt(ctx, tDepth + 2, &t);
    const bool same = tnd == gnd && std::equal(tdims, tdims + tnd, gdims);
    if (same) {
      CopyElements(g, 0, t, 0, t.numel);
    } else {
      // The elements keep their subscripts. Rows lie end to end, and the
      // grown value's rows are at least as long: each row of the value is
      // a run of the grown one.
      const int64_t run = tnd >= 2 && tdims[1] > 0 ? tdims[1] : 1;
      int32_t subs[kMaxIndexPositions];
      for (int64_t i = 0; i < t.numel; i += run) {
        LinearIndexToSubscripts(tnd, tdims, i, subs);
        CopyElements(g, SubscriptsToLinearIndex(gnd, gdims, tnd, subs), t, i, run);
      }
    }
  }
  status = SelectPositions(ctx, gnd, gdims, idx + 2, n, mask, m, &bad);
  if (status != kOk) return fail(status, bad);
  ArrayView s;
  ViewAt(ctx, 0, &s);
  ViewAt(ctx, 2, &g);
  ViewAt(ctx, 3, &r);
  const auto* sel = reinterpret_cast<const int32_t*>(s.re);
  for (int64_t k = 0; k < s.numel; ++k) CopyElement(g, sel[k] - 1, r, r.numel == 1 ? 0 : k);
  DeleteValues(ctx, 0, 2);  // the selection and the positions
  DeleteValues(ctx, 1, 1);  // the converted right-hand side
  return kOk;
}

// --- Lists, cell arrays and structure arrays -----------------------------------------------

// The shape of a list-family value, at least two dimensions.
bool ContainerShape(InterpContext* ctx, int depth, ListShape* shape) {
  const ValueEntry* v = EntryAtDepth(ctx, depth);
  if (DecodeListShape(v, PayloadAtDepth(ctx, depth), '?', shape) != kOk) return false;
  if (shape->ndims < 2) shape->ndims = 2;
  if (v->aux == LIST_STRUCT_ARRAY && shape->fieldCount < 0) return false;
  return true;
}

// Builds a container of aux `kind` and shape gdims on top of the stack, its
// element groups of `fields` records (1 for lists and cell arrays) taken
// from `pick(j)` in storage order; padding groups are [] records named like
// those of `names` (null: unnamed).
template <typename Pick>
int BuildContainer(InterpContext* ctx, int32_t kind, int gnd, const int32_t* gdims, int fields,
                   const unsigned char* names, Pick pick) {
  const int64_t numel = Numel(gnd, gdims);
  const bool withDims = kind == LIST_CELL || kind == LIST_STRUCT_ARRAY;
  const int c = kind == LIST_STRUCT_ARRAY ? gnd + 1 : gnd;
  int64_t units = withDims ? DimensionElementUnits(c) : 0;
  const int group = std::max(fields, kind == LIST_STRUCT_ARRAY ? 0 : 1);
  // Every element takes its headers at least: a shape the stacks could not
  // hold is refused before its elements are walked one by one (c{1e6, 1e6}
  // would count a million million of them first). The elements of a
  // structure array without fields take nothing, and are not walked; their
  // count must still be one that a container's shape can hold, or a field
  // given to every element later reaches only the count's low bits.
  if (numel > INT32_MAX) return kObjectTooLarge;
  const int64_t perElement = int64_t{kElementHeaderUnits} * group;
  const int64_t fewest = perElement > 0 && numel > (INT32_MAX - units) / perElement ? INT64_MAX
                                                                                     : units + numel * perElement;
  if (fewest > INT32_MAX) return kObjectTooLarge;
  if (int64_t{ctx->dataUsed} + fewest > ctx->dataCapacity) return LackOfDataRoom(ctx, fewest);
  const int64_t walked = group > 0 ? numel : 0;
  for (int64_t j = 0; j < walked; ++j) {
    const unsigned char* r = pick(j);
    if (r == nullptr) {
      units += perElement;
      continue;
    }
    for (int f = 0; f < group; ++f) {
      units += kElementHeaderUnits + ReadElementHeader(r).size;
      r = NextElementRecord(r);
    }
  }
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity) return kStackOverflow;
  if (int64_t{ctx->dataUsed} + units > ctx->dataCapacity) return LackOfDataRoom(ctx, units);
  auto* out = reinterpret_cast<unsigned char*>(DataStack(ctx) + ctx->dataUsed);
  if (withDims) {
    int32_t values[kMaxIndexPositions + 1];
    std::copy(gdims, gdims + gnd, values);
    if (kind == LIST_STRUCT_ARRAY) values[gnd] = fields;
    WriteDimensionElement(out, c, values);
    out += 8 * DimensionElementUnits(c);
  }
  for (int64_t j = 0; j < walked; ++j) {
    const unsigned char* r = pick(j);
    const unsigned char* name = names;
    for (int f = 0; f < group; ++f) {
      if (r == nullptr) {
        const ListElementHeader pad{VAL_REAL, 0, 0, name ? ReadElementHeader(name).name : 0};
        std::memcpy(out, &pad, sizeof pad);
        out += 8 * kElementHeaderUnits;
        if (name) name = NextElementRecord(name);
        continue;
      }
      const size_t bytes = 8 * (kElementHeaderUnits + size_t(ReadElementHeader(r).size));
      std::memmove(out, r, bytes);
      out += bytes;
      r = NextElementRecord(r);
    }
  }
  ctx->dataUsed += static_cast<int32_t>(units);
  auto* entry = reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop);
  *entry = {VAL_LIST, static_cast<int32_t>(units), kind};
  ctx->typeTop += kEntryWords;
  return kOk;
}

// The element groups of a container visited by increasing position: each
// look-up walks on from the last one (from the nearest mark for an earlier one).
class GroupCursor {
 public:
  GroupCursor(const unsigned char* first, int group, int64_t count)
      : at_(first), group_(group), count_(count), stride_((count + kMarks - 1) / kMarks) {
    marks_[0] = first;
  }
  const unsigned char* Get(int64_t p) {
    if (p < 0 || p >= count_) return nullptr;
    // Going back starts from the last mark at or before p, every mark up to
    // where the walk has been being known: an assignment by indices that go
    // back (a reversal) walks a stride for each element, not the whole
    // container.
    if (p < index_) {
      index_ = p / stride_ * stride_;
      at_ = marks_[p / stride_];
      nextMark_ = index_ + stride_;
    }
    for (; index_ < p; ++index_) {
      for (int f = 0; f < group_; ++f) at_ = NextElementRecord(at_);
      if (index_ + 1 == nextMark_) {
        marks_[nextMark_ / stride_] = at_;
        nextMark_ += stride_;
      }
    }
    return at_;
  }

 private:
  static constexpr int kMarks = 1024;
  const unsigned char* marks_[kMarks + 1];
  const unsigned char* at_;
  int group_;
  int64_t count_;
  int64_t stride_;
  int64_t index_ = 0;
  int64_t nextMark_ = stride_;  // the index of the next mark to note when reached
};

// The subscripts of the next position of an array of `nd` (at least 2)
// dimensions `dims` in storage order: the column first, then the row, then
// each page dimension.
void NextSubscripts(int nd, const int32_t* dims, int32_t* subs) {
  if (++subs[1] < dims[1]) return;
  subs[1] = 0;
  if (++subs[0] < dims[0]) return;
  subs[0] = 0;
  for (int k = 2; k < nd; ++k) {
    if (++subs[k] < dims[k]) return;
    subs[k] = 0;
  }
}

// A container of the same kind resized to gdims (a list under more than one
// dimension, or not a row, becomes a cell array; a structure a structure
// array), old elements kept at their subscripts.
int BuildResizedContainer(InterpContext* ctx, int depth, int gnd, const int32_t* gdims) {
  ListShape shape;
  if (!ContainerShape(ctx, depth, &shape)) return kWrongTypeBuiltin;
  const int32_t aux = EntryAtDepth(ctx, depth)->aux;
  const bool structs = aux == LIST_STRUCT || aux == LIST_STRUCT_ARRAY;
  const int fields = structs ? (shape.numel > 0 ? shape.fieldCount : 0) : 1;
  int32_t kind = structs ? LIST_STRUCT_ARRAY : LIST_CELL;
  if (aux == LIST_PLAIN && gnd == 2 && gdims[0] <= 1) kind = LIST_PLAIN;
  GroupCursor old(shape.first, structs ? fields : 1, shape.numel);
  const unsigned char* names = structs && shape.numel > 0 ? shape.first : nullptr;
  const int ond = shape.ndims;
  const int32_t* od = shape.dims;
  // Rows lie end to end: with the rows as wide as before and no pages
  // before, every element keeps its position (rows appended, a column
  // lengthened), as the elements of a list do.
  auto oldDim = [&](int k) { return k < ond ? od[k] : 1; };
  bool samePositions = (aux == LIST_PLAIN && kind == LIST_PLAIN) || (gnd >= 2 && oldDim(1) == gdims[1]);
  for (int k = 2; k < ond; ++k) samePositions = samePositions && od[k] == 1;
  if (samePositions)
    return BuildContainer(ctx, kind, gnd, gdims, fields, names, [&](int64_t j) { return old.Get(j); });
  // Otherwise the elements keep their subscripts, walked in storage order
  // (BuildContainer asks for the elements in order, from the first on each
  // of its passes).
  int32_t subs[kMaxIndexPositions];
  int64_t last = -1;
  auto pick = [&](int64_t j) -> const unsigned char* {
    if (j == last + 1 && j > 0) NextSubscripts(gnd, gdims, subs);
    else LinearIndexToSubscripts(gnd, gdims, j, subs);
    last = j;
    for (int k = 0; k < gnd; ++k)
      if (subs[k] >= oldDim(k)) return nullptr;
    return old.Get(SubscriptsToLinearIndex(ond, od, gnd, subs));
  };
  return BuildContainer(ctx, kind, gnd, gdims, fields, names, pick);
}

// Gives the element designated by the reference at `refDepth` (whose copy
// lies on top) the shape gdims: the resized container is built on the
// stacks and replaces the element in the cell.
int ResizeContainerInCell(InterpContext* ctx, int refDepth, int gnd, const int32_t* gdims) {
  if (const int status = BuildResizedContainer(ctx, 0, gnd, gdims)) return status;
  const int status = ReplaceDesignated(ctx, refDepth + 1, 0);
  DeleteValues(ctx, 0, 1);
  return status;
}

int DeleteFromContainer(InterpContext* ctx, int tDepth, int idx, int n, int mask, int m,
                        int variable) {
  ListShape shape;
  if (!ContainerShape(ctx, tDepth, &shape)) return NamedForAssignment(ctx, kWrongVarType, variable);
  const int32_t aux = EntryAtDepth(ctx, tDepth)->aux;
  const StackMark mark(ctx);
  DeletionResult plan;
  int32_t bad = -1;
  const int status = PlanElementDeletion(ctx, shape.ndims, shape.dims, idx, n, mask, m, &plan, &bad);
  if (status != kOk) {
    mark.Restore(ctx);
    return NamedForAssignment(ctx, status, variable, bad);
  }
  if (plan.nothing) return DuplicateValues(ctx, tDepth, 1);
  const bool structs = aux == LIST_STRUCT || aux == LIST_STRUCT_ARRAY;
  const int fields = structs ? shape.fieldCount : 1;
  int32_t kind = structs ? LIST_STRUCT_ARRAY : aux;
  if (aux == LIST_PLAIN && !(plan.nd == 2 && plan.dims[0] <= 1)) kind = LIST_CELL;
  const int extra = plan.all ? 0 : 3;
  ContainerShape(ctx, tDepth + extra, &shape);
  GroupCursor old(shape.first, structs ? fields : 1, shape.numel);
  const uint8_t* gone =
      plan.all ? nullptr : static_cast<const uint8_t*>(PayloadAtDepth(ctx, 0));
  // The j-th kept element, j increasing from 0 on each pass.
  int64_t i = -1;
  const int s = BuildContainer(ctx, kind, plan.nd, plan.dims, fields, nullptr, [&](int64_t j) {
    if (j == 0) i = -1;
    do ++i; while (gone[i] != 0);
    return old.Get(i);
  });
  if (s != kOk) {
    mark.Restore(ctx);
    return s;
  }
  if (extra > 0) DeleteValues(ctx, 1, extra);
  return kOk;
}

int AssignToContainer(InterpContext* ctx, int rDepth, int tDepth, int idx, int n, int mask, int m,
                      int variable) {
  const ValueEntry r = *EntryAtDepth(ctx, rDepth);
  const int32_t aux = EntryAtDepth(ctx, tDepth)->aux;
  if (!IsListFamily(r.flags) || aux == LIST_STRUCT || aux == LIST_STRUCT_ARRAY)
    return kWrongTypeBuiltin;
  ListShape rs, ts;
  if (!ContainerShape(ctx, rDepth, &rs) || rs.fieldCount >= 0) return kWrongTypeBuiltin;
  if (!ContainerShape(ctx, tDepth, &ts)) return NamedForAssignment(ctx, kWrongVarType, variable);
  const StackMark mark(ctx);
  auto fail = [&](int status, int32_t bad = -1) {
    mark.Restore(ctx);
    return NamedForAssignment(ctx, status, variable, bad);
  };
  if (m == 0 && ts.numel == 0) {
    // c(:) = d on an empty c takes d's shape.
    return DuplicateValues(ctx, rDepth, 1);
  }
  int gnd = 2;
  int32_t gdims[kMaxIndexPositions] = {};
  int64_t total = 0;
  int32_t bad = -1;
  int status = GrownShape(ctx, ts.ndims, ts.dims, true, rs.ndims, rs.dims, idx, n, mask, m, &gnd,
                          gdims, &total, &bad);
  if (status != kOk) return fail(status, bad);
  // The right-hand list is refused on its own count, before any position is
  // known: the plain message, without the variable.
  if (rs.numel != 1 && rs.numel != total) {
    mark.Restore(ctx);
    return kIncompatibleAssignment;
  }
  // The grown container, then the positions it receives.
  const bool grows = !(gnd == ts.ndims && std::equal(gdims, gdims + gnd, ts.dims));
  int at = tDepth;
  if (grows) {
    if ((status = BuildResizedContainer(ctx, tDepth, gnd, gdims))) return fail(status);
    at = 0;
  }
  const int pushed = grows ? 1 : 0;
  status = SelectPositions(ctx, gnd, gdims, idx + pushed, n, mask, m, &bad);
  if (status != kOk) return fail(status, bad);
  // The positions array becomes the table of which right-hand element goes
  // where; with repeated positions the last one wins.
  ArrayView s, q;
  ViewAt(ctx, 0, &s);
  ViewAt(ctx, 1, &q);
  auto* owner = reinterpret_cast<int32_t*>(q.re);
  std::fill(owner, owner + q.numel, 0);
  const auto* sel = reinterpret_cast<const int32_t*>(s.re);
  for (int64_t k = 0; k < s.numel; ++k) owner[sel[k] - 1] = static_cast<int32_t>(k + 1);
  const int shift = pushed + 2;
  ListShape cs;
  ContainerShape(ctx, at == 0 ? 2 : tDepth + shift, &cs);
  ContainerShape(ctx, rDepth + shift, &rs);
  GroupCursor olds(cs.first, 1, cs.numel);
  GroupCursor news(rs.first, 1, rs.numel);
  // A list that the assignment grows becomes a cell array (unlike c{k} = v,
  // which appends to the list); one that keeps its shape stays a list.
  const int32_t containerAux = EntryAtDepth(ctx, at == 0 ? 2 : tDepth + shift)->aux;
  const int32_t kind = containerAux == LIST_PLAIN && !grows ? LIST_PLAIN : LIST_CELL;
  status = BuildContainer(ctx, kind, gnd, gdims, 1, nullptr, [&](int64_t j) {
    const int32_t k = owner[j];
    if (k > 0) return news.Get(rs.numel == 1 ? 0 : k - 1);
    return olds.Get(j);
  });
  if (status != kOk) return fail(status);
  DeleteValues(ctx, 1, 2 + pushed);
  return kOk;
}

bool IsEmptyValue(InterpContext* ctx, int depth) { return ElementCount(ctx, depth) == 0; }

// The value an assignment stores is one value: a value sequence of one
// value gives way to that value (in place, the values above it moving
// down), a sequence of any other length or a void value is refused (129).
int SingleValueAt(InterpContext* ctx, int depth) {
  const ValueEntry v = *EntryAtDepth(ctx, depth);
  if (v.flags == VAL_VOID) return kFreeListAssignment;
  if (!IsListFamily(v.flags) || v.aux != LIST_FIELD_VALUES) return kOk;
  auto* payload = static_cast<unsigned char*>(PayloadAtDepth(ctx, depth));
  if (v.size < kElementHeaderUnits) return kFreeListAssignment;
  const ListElementHeader h = ReadElementHeader(payload);
  if (kElementHeaderUnits + h.size != v.size) return kFreeListAssignment;
  auto* stackEnd = reinterpret_cast<unsigned char*>(DataStack(ctx) + ctx->dataUsed);
  const unsigned char* after = payload + 8 * int64_t{v.size};
  std::memmove(payload, payload + 8 * kElementHeaderUnits, 8 * size_t(h.size));
  std::memmove(payload + 8 * int64_t{h.size}, after, size_t(stackEnd - after));
  ctx->dataUsed -= kElementHeaderUnits;
  *EntryAtDepth(ctx, depth) = {h.flags, h.size, h.aux};
  return kOk;
}

}  // namespace

void ForgetCreatedVariable(InterpContext* ctx, int refDepth, int status) {
  // After a memory status the host grows the block and repeats the
  // instruction, which needs what the earlier steps made.
  if (status == kStackOverflow || status == kDataOverflow || status == kVarOverflow) return;
  int32_t* ref = RefWords(ctx, refDepth);
  if (ref[kRefCreated] == 0) return;
  int32_t* word = ReferenceBlockWord(ctx, refDepth);
  if (word == nullptr || *word <= 0 || *word >= ctx->heapCells) return;
  FreeHeapCell(ctx, *word);
  *word = -1;
  ref[kRefCreated] = 0;
}

namespace {

// x(i) = s and x(end+1) = s for a real double matrix and a real scalar s,
// written in place without copying the variable. False when the general
// path must decide.
bool AssignScalarInPlace(InterpContext* ctx, int n, int mask, int* status) {
  if (mask != 0 || (n != 1 && n != 2)) return false;
  const ValueEntry* rhs = EntryAtDepth(ctx, n + 1);
  if (rhs->flags != VAL_REAL || rhs->size != 1 || rhs->aux != 1) return false;
  double idx[2];
  for (int k = 0; k < n; ++k) {
    const ValueEntry* v = EntryAtDepth(ctx, n - 1 - k);
    if (v->flags != VAL_REAL || v->size != 1 || v->aux != 1) return false;
    std::memcpy(&idx[k], PayloadAtDepth(ctx, n - 1 - k), sizeof(double));
    if (!(idx[k] >= 1 && idx[k] < 2e9) || idx[k] != std::floor(idx[k])) return false;
  }
  Designated e;
  if (FindDesignated(ctx, n, &e) != kOk || e.block == 0) return false;
  if (e.flags != VAL_REAL) return false;
  const int64_t columns = e.aux, rows = columns > 0 ? e.size / columns : 0;
  const int64_t numel = rows * columns;
  int64_t p;
  bool append = false;
  if (n == 1) {
    p = int64_t(idx[0]) - 1;
    if (p > numel) return false;
    append = p == numel;
    if (append && !(rows <= 1 || columns == 1)) return false;
  } else {
    const int64_t i = int64_t(idx[0]) - 1, j = int64_t(idx[1]) - 1;
    if (j >= columns || i > rows) return false;
    if (i == rows) {
      // A new last row: only a one-column matrix gains it element by element.
      if (columns != 1) return false;
      append = true;
    }
    p = i * columns + j;
  }
  double x;
  std::memcpy(&x, PayloadAtDepth(ctx, n + 1), sizeof x);
  if (append) {
    uint64_t* cell = CellOf(ctx, e.block);
    if (e.offset == 0 && CellBlockCells(ctx, e.block) > kElementHeaderUnits + int64_t{e.size}) {
      // The variable itself grows into its spare room.
      reinterpret_cast<ListElementHeader*>(cell)->size += 1;
    } else {
      *status = GrowElementInCell(ctx, n, e.offset, 1);
      if (*status != kOk) return true;
      FindDesignated(ctx, n, &e);
      cell = CellOf(ctx, e.block);
    }
    ListElementHeader h;
    std::memcpy(&h, cell + e.offset, sizeof h);
    if (numel == 0) h.aux = 1;
    else if (rows == 1 && !(columns == 1 && n == 2)) h.aux = static_cast<int32_t>(columns + 1);
    std::memcpy(cell + e.offset, &h, sizeof h);
    e.payload = reinterpret_cast<unsigned char*>(cell + e.offset + kElementHeaderUnits);
  }
  std::memcpy(e.payload + 8 * p, &x, sizeof x);
  DeleteValues(ctx, 0, n + 2);
  *status = kOk;
  return true;
}

// a(end+1, :) = row for a real double matrix: the new row extends the
// storage order, so it is appended in place. False when the general path
// must decide.
bool AppendRowInPlace(InterpContext* ctx, int n, int mask, int* status) {
  if (n != 2 || (mask & 3) != 2) return false;
  const ValueEntry* index = EntryAtDepth(ctx, 0);
  const ValueEntry* rhs = EntryAtDepth(ctx, 2);
  if (index->flags != VAL_REAL || index->size != 1 || index->aux != 1) return false;
  if (rhs->flags != VAL_REAL || rhs->aux != rhs->size || rhs->size < 1) return false;
  double row;
  std::memcpy(&row, PayloadAtDepth(ctx, 0), sizeof row);
  Designated e;
  if (FindDesignated(ctx, 1, &e) != kOk || e.block == 0) return false;
  if (e.flags != VAL_REAL || e.aux < 1) return false;
  const int32_t columns = e.aux, rows = e.size / e.aux;
  if (row != double(rows) + 1 || (rhs->size != 1 && rhs->size != columns)) return false;
  if ((*status = GrowElementInCell(ctx, 1, e.offset, columns)) != kOk) return true;
  FindDesignated(ctx, 1, &e);
  const auto* values = static_cast<const double*>(PayloadAtDepth(ctx, 2));
  auto* to = reinterpret_cast<double*>(e.payload) + int64_t{rows} * columns;
  for (int32_t j = 0; j < columns; ++j) to[j] = values[rhs->size == 1 ? 0 : j];
  DeleteValues(ctx, 0, 3);
  return true;
}

// a(i, j) = b and a(k) = b into a real matrix a (the designated element
// `e`: numbers of any class, characters or logical values) without growing
// it, its indices checked, b real: b is converted to a's class as the
// general path converts it, and the selected elements are written where
// they lie, in the order the general path writes them into its copy (row
// by row of the selection, as the engine stores a matrix). Filling a
// matrix row by row (a(k, :) = row) or marking a logical array
// (b(k) = true) then costs the elements written, not the whole array.
// False, having changed nothing, when the general path must decide.
bool AssignWithinInPlace(InterpContext* ctx, const Designated& e, int n, int mask, int m, int* status) {
  if (n != 1 && n != 2) return false;
  ArrayView t, r;
  if (DescribeArray(e.flags, e.size, e.aux, e.payload, &t) != kOk || t.im != nullptr || t.nd != 2 ||
      t.numel == 0)
    return false;
  if (!ViewAt(ctx, m + 1, &r) || r.im != nullptr || r.numel == 0) return false;
  // What each index selects: a colon every position along its extent (the
  // whole array for one index), a numeric index its values.
  const int64_t extent[2] = {n == 1 ? t.numel : t.dims[0], n == 1 ? 1 : t.dims[1]};
  ArrayView index[2];
  int64_t count[2] = {1, 1};
  for (int k = 0, depth = m; k < n; ++k) {
    if ((mask >> k & 1) != 0) {  // a colon
      count[k] = extent[k];
      continue;
    }
    --depth;  // the pushed indices lie above the reference, the first deepest
    if (!ViewAt(ctx, depth, &index[k]) || index[k].kind == BLOB_LOGICAL || index[k].im != nullptr) return false;
    count[k] = index[k].numel;
  }
  // The indices in range and b's count of elements as the general path
  // asks, the target keeping its shape.
  int gnd = 2;
  int32_t gdims[kMaxIndexPositions] = {};
  int64_t total = 0;
  if (GrownShape(ctx, t.nd, t.dims, true, r.nd, r.dims, 0, n, mask, m, &gnd, gdims, &total, nullptr) != kOk ||
      gnd != t.nd || !std::equal(t.dims, t.dims + t.nd, gdims) || total != count[0] * count[1] ||
      (r.numel != 1 && r.numel != total))
    return false;
  // b of another class is converted on a copy; the elements of one of a's
  // class are a's already, whatever the general path's conversion says.
  const bool sameClass = r.code == t.code && r.kind == t.kind && r.width == t.width && r.isUnsigned == t.isUnsigned;
  if (!sameClass) {
    const StackMark mark(ctx);
    const int64_t numel = r.numel;
    if (DuplicateValues(ctx, m + 1, 1) != kOk || ConvertToClass(ctx, t) != kOk || !ViewAt(ctx, 0, &r) ||
        r.im != nullptr || r.width != t.width || r.numel != numel) {
      mark.Restore(ctx);
      return false;
    }
  }
  auto position = [&](int k, int64_t q) {
    return index[k].re == nullptr ? q : static_cast<int64_t>(ElementAsDouble(index[k], q)) - 1;
  };
  const int64_t columns = extent[1];
  const int64_t step = r.numel == 1 ? 0 : 1;
  int64_t from = 0;
  for (int64_t p = 0; p < count[0]; ++p) {
    const int64_t row = position(0, p) * columns;
    for (int64_t q = 0; q < count[1]; ++q, from += step) CopyElement(t, row + (n == 2 ? position(1, q) : 0), r, from);
  }
  DeleteValues(ctx, 0, m + 2 + (sameClass ? 0 : 1));
  *status = kOk;
  return true;
}

// x(k:end) = [] on a real vector and a(k:end, :) = [] on a real matrix
// that is the variable's whole value (the designated element `e`), its
// indices checked and something left: the elements deleted end the
// storage order, so the value is cut short where it lies, and popping the
// end of a vector used as a stack costs one element. The block keeps its
// spare room unless it has become much too large. False, having changed
// nothing, when the general path must decide.
bool DeleteEndInPlace(InterpContext* ctx, const Designated& e, int n, int mask, int m, int* status) {
  if (e.offset != 0 || e.flags != VAL_REAL || e.aux < 1 || !IsEmptyValue(ctx, m + 1)) return false;
  const int64_t columns = e.aux, rows = e.size / e.aux;
  // The run of rows (of elements, for a vector indexed by one index) that
  // ends the value.
  int64_t extent = 0;
  if (n == 1 && mask == 0 && (rows == 1 || columns == 1)) extent = rows * columns;
  else if (n == 2 && mask == 2 && columns > 1) extent = rows;
  else return false;
  ArrayView index;
  if (!ViewAt(ctx, 0, &index) || index.kind == BLOB_LOGICAL || index.im != nullptr || index.numel < 1) return false;
  const int64_t first = extent - index.numel + 1;  // the first deleted, from 1
  if (first < 2) return false;
  for (int64_t q = 0; q < index.numel; ++q)
    if (ElementAsDouble(index, q) != static_cast<double>(first + q)) return false;
  const int64_t kept = first - 1;
  ListElementHeader h = ReadElementHeader(e.payload - 8 * kElementHeaderUnits);
  if (n == 1) {
    h.size = static_cast<int32_t>(kept);
    h.aux = rows == 1 ? static_cast<int32_t>(kept) : 1;
  } else {
    h.size = static_cast<int32_t>(kept * columns);
  }
  std::memcpy(e.payload - 8 * kElementHeaderUnits, &h, sizeof h);
  GiveBackSpareRoom(ctx, e.block, kElementHeaderUnits + int64_t{h.size});
  DeleteValues(ctx, 0, m + 2);
  *status = kOk;
  return true;
}

}  // namespace

int AssignIndexedValue(InterpContext* ctx, int rDepth, int tDepth, int idx, int n, int mask,
                       int variable) {
  const int m = CountIndexValues(n, mask);
  const bool listTarget = tDepth >= 0 && IsListFamily(EntryAtDepth(ctx, tDepth)->flags);
  const bool empty = IsEmptyValue(ctx, rDepth);
  if (listTarget) {
    if (empty) return DeleteFromContainer(ctx, tDepth, idx, n, mask, m, variable);
    return AssignToContainer(ctx, rDepth, tDepth, idx, n, mask, m, variable);
  }
  if (tDepth < 0 && IsListFamily(EntryAtDepth(ctx, rDepth)->flags)) {
    // Nothing to assign to yet: the elements of a list go into a new list.
    const StackMark mark(ctx);
    if (const int status = PushEmptyList(ctx)) return status;
    const int status = AssignToContainer(ctx, rDepth + 1, 0, idx + 1, n, mask, m, variable);
    if (status != kOk) {
      mark.Restore(ctx);
      return status;
    }
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  if (empty) return DeleteFromArray(ctx, tDepth, idx, n, mask, m, variable);
  return AssignIndexedArray(ctx, rDepth, tDepth, idx, n, mask, m, variable);
}

int StoreThroughReference(InterpContext* ctx) {
  if (!IsReference(ctx, 0)) {
    const ValueEntry* v = EntryAtDepth(ctx, 0);
    if (IsListFamily(v->flags) && v->aux == LIST_FIELD_VALUES) return kValueSequenceAssignment;
    return kIllegal;
  }
  int status = SingleValueAt(ctx, 1);
  if (status == kOk) status = ReplaceDesignated(ctx, 0, 1);
  if (status != kOk) {
    ForgetCreatedVariable(ctx, 0, status);
    return status;
  }
  DeleteValues(ctx, 0, 2);
  return kOk;
}

int IndexedAssignThroughReference(InterpContext* ctx, int n, int mask) {
  if (n < 0 || n > kMaxIndexPositions) return kBadDim;
  const int m = CountIndexValues(n, mask);
  if (!IsReference(ctx, m)) return kIllegal;
  int status = SingleValueAt(ctx, m + 1);
  if (status != kOk) {
    ForgetCreatedVariable(ctx, m, status);
    return status;
  }
  if (AssignScalarInPlace(ctx, n, mask, &status) || AppendRowInPlace(ctx, n, mask, &status) ||
      AssignElementInPlace(ctx, n, mask, &status)) {
    if (status != kOk) ForgetCreatedVariable(ctx, n, status);
    return status;
  }
  Designated e;
  if ((status = FindDesignated(ctx, m, &e))) return status;
  // An object's subsasgn method receives the indices as they were written:
  // they are not converted.
  int checked = 0;
  if (!(IsListFamily(e.flags) && IsUserClassAux(e.aux)) &&
      (status = CheckIndexArguments(ctx, n, mask, &checked, false))) {
    ForgetCreatedVariable(ctx, m, status);
    return NamedForAssignment(ctx, status, e.variable);
  }
  FindDesignated(ctx, m, &e);
  const bool open = RefWords(ctx, m)[kRefOpen] != 0;
  // An open element without data is a placeholder that the assignment
  // gives its type; a list placeholder stays a list for list values.
  const bool rList = IsListFamily(EntryAtDepth(ctx, m + 1)->flags);
  const bool noTarget = open && e.size == 0 && !(rList && IsListFamily(e.flags));
  if (!noTarget && (DeleteEndInPlace(ctx, e, n, mask, m, &status) || CutListEndInPlace(ctx, e, n, mask, m, &status) ||
                    AssignWithinInPlace(ctx, e, n, mask, m, &status)))
    return status;
  const StackMark mark(ctx);
  if (!noTarget) status = PushRecordValue(ctx, e.flags, e.size, e.aux, e.payload);
  const int pushed = noTarget ? 0 : 1;
  if (status == kOk)
    status = AssignIndexedValue(ctx, m + 1 + pushed, noTarget ? -1 : 0, pushed, n, mask,
                                e.variable);
  if (status == kOk) status = ReplaceDesignated(ctx, m + 1 + pushed, 0);
  if (status != kOk) {
    mark.Restore(ctx);
    ForgetCreatedVariable(ctx, m, status);
    return status;
  }
  DeleteValues(ctx, 0, m + 3 + pushed);
  return kOk;
}

// --- Creation by steps ---------------------------------------------------------------------

namespace {

// Gives the designated element of the reference at `refDepth` the value
// pushed by `push`.
template <typename Push>
int RetypeDesignated(InterpContext* ctx, int refDepth, Push push) {
  if (const int status = push(ctx)) return status;
  const int status = ReplaceDesignated(ctx, refDepth + 1, 0);
  DeleteValues(ctx, 0, 1);
  return status;
}


}  // namespace

int PrepareFieldStep(InterpContext* ctx, int field, int classKey, bool* done) {
  *done = false;
  Designated e;
  if (const int status = FindDesignated(ctx, 0, &e)) return status;
  const bool open = RefWords(ctx, 0)[kRefOpen] != 0;
  const bool object = IsListFamily(e.flags) && IsUserClassAux(e.aux);
  // An object without fields is no placeholder: it keeps its class.
  if (open && e.size == 0 && !object && !(IsListFamily(e.flags) && e.aux == LIST_STRUCT)) {
    if (const int status = RetypeDesignated(ctx, 0, PushEmptyStruct)) return status;
    FindDesignated(ctx, 0, &e);
  }
  if (!IsListFamily(e.flags) || (e.aux != LIST_STRUCT && !object)) return kOk;
  // Where a new field goes: the structure's data, or the part of the object
  // that belongs to the running method's class. Outside that class's
  // methods the step itself refuses the field as private.
  int32_t partOffset = e.offset;
  const unsigned char* part = e.payload;
  int64_t partUnits = e.size;
  if (object) {
    if (classKey == 0) return kOk;
    if (e.aux != classKey) {
      if (LocateClassPart(e.payload, e.size, e.aux, classKey, &part, &partUnits) != kOk)
        return kOk;
      const auto* cell = reinterpret_cast<const unsigned char*>(CellOf(ctx, e.block));
      partOffset = static_cast<int32_t>((part - cell) / 8) - kElementHeaderUnits;
    }
  }
  const unsigned char* record = nullptr;
  if (FindField(part, partUnits, LIST_STRUCT, field, 0, &record) != kUndefinedField) return kOk;
  // The missing field is appended, open.
  const int32_t end = partOffset + kElementHeaderUnits + static_cast<int32_t>(partUnits);
  if (const int status = GrowElementInCell(ctx, 0, partOffset, kElementHeaderUnits)) return status;
  FindDesignated(ctx, 0, &e);
  const ListElementHeader h{VAL_LIST, 0, LIST_PLAIN, field};
  std::memcpy(CellOf(ctx, e.block) + end, &h, sizeof h);
  RefWords(ctx, 0)[kRefOffset] = end;
  RefWords(ctx, 0)[kRefOpen] = 1;
  *done = true;
  return kOk;
}

void MarkReachedElement(InterpContext* ctx, int depth) {
  Designated e;
  if (FindDesignated(ctx, depth, &e) != kOk) return;
  RefWords(ctx, depth)[kRefOpen] = e.size == 0 ? 1 : 0;
}

namespace {
int GiveEveryElementField(InterpContext* ctx, int m, int field);
}  // namespace

int PrepareElementStep(InterpContext* ctx, bool fieldMode, int n, int mask, int field) {
  const int m = CountIndexValues(n, mask);
  Designated e;
  if (const int status = FindDesignated(ctx, m, &e)) return status;
  const bool open = RefWords(ctx, m)[kRefOpen] != 0;
  const bool fits = IsListFamily(e.flags) &&
                    (fieldMode ? e.aux == LIST_STRUCT || e.aux == LIST_STRUCT_ARRAY
                               : e.aux == LIST_PLAIN || e.aux == LIST_CELL);
  if (!fits) {
    if (!(open && e.size == 0)) return kOk;  // the step reports the wrong kind
    const int status = fieldMode ? RetypeDesignated(ctx, m, PushEmptyStruct)
                                 : RetypeDesignated(ctx, m, PushEmptyList);
    if (status != kOk) return status;
    FindDesignated(ctx, m, &e);
  }
  // Scalar subscripts of at least 1 decide the needed shape.
  int32_t subs[kMaxIndexPositions] = {};
  if ((mask & ((1 << n) - 1)) != 0 || n == 0) return kOk;
  for (int k = 0; k < n; ++k) {
    int32_t value = 0;
    if (IsLogical(ctx, n - 1 - k) || GetIntScalarArg(ctx, n - 1 - k, false, &value) != kOk ||
        value < 1)
      return kOk;
    subs[k] = value - 1;
  }
  // An element that exists, or one appended to a vector, without a copy of
  // the container; by two subscripts, on a vector, the other one 1.
  int64_t linear = subs[0];
  if (n == 2 && FastPathsEnabled()) {
    int32_t records = 0, last = -1;
    if (e.aux == LIST_PLAIN && e.block != 0) HeldListRecords(ctx, e, 1, &records, &last);
    ElementVector vector;
    if (e.block == 0 || !ReadElementVector(e.aux, e.payload, e.size, records, &vector) ||
        !LinearIndexOnVector(e.aux, vector.dims, subs[0], subs[1], &linear))
      linear = -1;
  }
  if ((n == 1 || (n == 2 && linear >= 0)) && FastPathsEnabled()) {
    bool handled = false;
    if (const int status = PrepareVectorElementStep(ctx, m, static_cast<int32_t>(linear), &handled)) return status;
    if (handled) return fieldMode ? GiveEveryElementField(ctx, m, field) : kOk;
  }
  const StackMark mark(ctx);
  int status = PushRecordValue(ctx, e.flags, e.size, e.aux, e.payload);
  if (status != kOk) return status;
  ListShape shape;
  if (!ContainerShape(ctx, 0, &shape)) {
    mark.Restore(ctx);
    return kOk;
  }
  int gnd = shape.ndims;
  int32_t g[kMaxIndexPositions];
  std::copy(shape.dims, shape.dims + gnd, g);
  const bool structure = e.aux == LIST_STRUCT;
  bool change = structure;
  if (n == 1) {
    const int64_t numel = shape.numel;
    if (subs[0] >= numel) {
      if (e.aux == LIST_PLAIN || (gnd == 2 && g[0] <= 1)) {
        gnd = 2, g[0] = 1, g[1] = subs[0] + 1;
      } else if (gnd == 2 && g[1] == 1) {
        g[0] = subs[0] + 1;
      } else {
        mark.Restore(ctx);
        return kOk;  // the step reports the index out of range
      }
      change = true;
    }
  } else {
    for (int k = 0; k < n; ++k) {
      const int32_t have = k < gnd ? g[k] : 1;
      if (subs[k] >= have) {
        if (k >= gnd) {
          for (int q = gnd; q <= k; ++q) g[q] = 1;
          gnd = k + 1;
        }
        g[k] = subs[k] + 1;
        change = true;
      }
    }
    while (gnd > 2 && g[gnd - 1] == 1) --gnd;
  }
  if (change) {
    // The copy on top is the container to resize.
    status = ResizeContainerInCell(ctx, m + 1, gnd, g);
    if (status != kOk) {
      mark.Restore(ctx);
      return status;
    }
  }
  mark.Restore(ctx);
  return fieldMode ? GiveEveryElementField(ctx, m, field) : kOk;
}

namespace {

// A structure array, designated by the reference at `m`, whose elements
// lack the field gets it in every element.
int GiveEveryElementField(InterpContext* ctx, int m, int field) {
  Designated e;
  FindDesignated(ctx, m, &e);
  if (e.aux != LIST_STRUCT_ARRAY) return kOk;
  // Most often the first element has it already: its records are looked at
  // where they lie.
  if (e.size >= kElementHeaderUnits && FastPathsEnabled()) {
    const unsigned char* dims = e.payload;
    const unsigned char* end = e.payload + 8 * int64_t{e.size};
    const ListElementHeader h = ReadElementHeader(dims);
    int32_t head[4];
    std::memcpy(head, dims + 16, sizeof head);
    if (h.flags == VAL_BLOB && h.aux == BLOB_ARRAY && h.size >= 2 && head[0] == ELEM_INT32 && head[3] >= 1 &&
        h.size >= 2 + (head[3] + 1) / 2 && kElementHeaderUnits + int64_t{h.size} <= e.size) {
      int32_t fields = 0;
      std::memcpy(&fields, dims + 32 + 4 * (head[3] - 1), sizeof fields);
      const unsigned char* r = NextElementRecord(dims);
      for (int f = 0; f < fields && r + 16 <= end; ++f, r = NextElementRecord(r))
        if (ReadElementHeader(r).name == field) return kOk;
    }
  }
  const StackMark mark(ctx);
  ListShape shape;
  int status = kOk;
  if ((status = PushRecordValue(ctx, e.flags, e.size, e.aux, e.payload))) return status;
  ContainerShape(ctx, 0, &shape);
  const unsigned char* r = shape.first;
  for (int f = 0; f < shape.fieldCount; ++f, r = NextElementRecord(r))
    if (ReadElementHeader(r).name == field) {
      mark.Restore(ctx);
      return kOk;
    }
  // Each group gains a [] record named `field` after its own.
  const int fields = shape.fieldCount;
  const int64_t numel = shape.numel;
  const int64_t units = DimensionElementUnits(shape.ndims + 1) +
                        (EntryAtDepth(ctx, 0)->size - DimensionElementUnits(shape.ndims + 1)) +
                        numel * kElementHeaderUnits;
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity || ctx->dataUsed + units > ctx->dataCapacity) {
    mark.Restore(ctx);
    return ctx->typeTop + kEntryWords >= ctx->typeCapacity ? kStackOverflow : kDataOverflow;
  }
  auto* out = reinterpret_cast<unsigned char*>(DataStack(ctx) + ctx->dataUsed);
  int32_t values[kMaxIndexPositions + 1];
  std::copy(shape.dims, shape.dims + shape.ndims, values);
  values[shape.ndims] = fields + 1;
  WriteDimensionElement(out, shape.ndims + 1, values);
  out += 8 * DimensionElementUnits(shape.ndims + 1);
  const unsigned char* group = shape.first;
  for (int64_t j = 0; j < numel; ++j) {
    const unsigned char* q = group;
    for (int f = 0; f < fields; ++f) q = NextElementRecord(q);
    std::memmove(out, group, size_t(q - group));
    out += q - group;
    group = q;
    const ListElementHeader pad{VAL_REAL, 0, 0, field};
    std::memcpy(out, &pad, sizeof pad);
    out += 8 * kElementHeaderUnits;
  }
  ctx->dataUsed += static_cast<int32_t>(units);
  auto* entry = reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop);
  *entry = {VAL_LIST, static_cast<int32_t>(units), LIST_STRUCT_ARRAY};
  ctx->typeTop += kEntryWords;
  status = ReplaceDesignated(ctx, m + 2, 0);
  mark.Restore(ctx);
  return status;
}

}  // namespace
}  // namespace oxe
