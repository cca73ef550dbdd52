// Subscripts and positions in storage order, index validation, selection
// analysis, and the selection of list and cell elements.
#include "engine/indexing/index_arith.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/sorts.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/indexing/references.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"

namespace oxe {
namespace {

// The length covers the header as well as the data, in units of 8 bytes, so a record pointer
// advanced by 8 times this result stands on the next record. The sum is 64-bit, which keeps totals
// over many records from wrapping.
int64_t RecordUnits(const unsigned char* record) {
  return kElementHeaderUnits + int64_t{ReadElementHeader(record).size};
}

// Bit k of the mask stands for index position k. A colon has no argument on the stack, so
// positions and stack depths have to be counted separately.
bool IsColon(int mask, int k) { return (mask >> k & 1) != 0; }

// Absent dims describe a 0-by-0 array, so the first two extents are 0; dimensions past nd have
// extent 1.
int Dim(int nd, const int32_t* dims, int k) {
  if (dims == nullptr) return k < 2 ? 0 : 1;
  return k < nd ? dims[k] : 1;
}

// An index argument after the check: an int32 array, or a logical mask.
struct IndexArg {
  // Tells which pointer ReadIndexArg has set: bytes for a mask, values for an index list. The
  // other one stays null.
  bool isMask = false;
  int nd = 0;
  int32_t dims[kMaxDims] = {};
  int count = 0;
  int32_t* values = nullptr;
  uint8_t* bytes = nullptr;
};

// Reads the argument at `depth` without converting it. The logical test comes first, because the
// demand for signed 4-byte elements applies to index lists only; CheckIndexArguments is what
// brings numeric indices into that form beforehand.
int ReadIndexArg(InterpContext* ctx, int depth, IndexArg* arg) {
  int size = 0;
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  const int status = GetIntegerArrayArg(ctx, depth, &arg->nd, arg->dims, &arg->count, &size,
                                        &isUnsigned, &elements);
  if (status != kOk) return status;
  if (EntryAtDepth(ctx, depth)->aux == BLOB_LOGICAL) {
    arg->isMask = true;
    arg->bytes = static_cast<uint8_t*>(elements);
    return kOk;
  }
  if (size != 4 || isUnsigned) return kWrongType;
  arg->values = static_cast<int32_t*>(elements);
  return kOk;
}

// A byte counts once whatever its nonzero value, so the result is the number of elements the mask
// selects.
int CountNonZero(const uint8_t* bytes, int count) {
  int n = 0;
  for (int i = 0; i < count; ++i) n += bytes[i] != 0;
  return n;
}

// A mask for a single index: a vector of numel elements, or the array's shape
// (missing or extra dimensions being 1).
bool MaskFitsArray(const IndexArg& m, int nd, const int32_t* dims, int64_t numel) {
  // A vector mask is matched by length alone, whatever its orientation: a 1-by-6 mask fits a
  // 2-by-3 array. Another shape must agree dimension by dimension, so a 3-by-2 mask is refused
  // there although it also has 6 elements.
  if (m.nd <= 2 && (m.dims[0] <= 1 || m.dims[1] <= 1)) return m.count == numel;
  const int top = std::max(m.nd, nd);
  for (int k = 0; k < top; ++k) {
    const int a = k < m.nd ? m.dims[k] : 1;
    const int b = dims != nullptr && k < nd ? dims[k] : (dims == nullptr && k < 2 ? 0 : 1);
    if (a != b) return false;
  }
  return true;
}

// Decides whether a single index past the end may enlarge the array: a row, a column or an empty
// array has one obvious direction to grow in, while a 2-by-3 matrix has none. With three or more
// dimensions the answer is false, even for 1-by-1-by-5.
bool IsVectorOrEmpty(int nd, const int32_t* dims) {
  return dims == nullptr || nd <= 1 || (nd == 2 && (dims[0] <= 1 || dims[1] <= 1));
}

// Works in place. Sorting puts equal values side by side, so comparing with the last kept one is
// enough: {3, 1, 3} becomes {1, 3} with a count of 2. Entries past the new count are leftovers.
void SortUnique(int32_t* values, int32_t* count) {
  ShellSortInts(values, *count);
  int32_t kept = 0;
  for (int32_t i = 0; i < *count; ++i)
    if (kept == 0 || values[i] != values[kept - 1]) values[kept++] = values[i];
  *count = kept;
}

}  // namespace

// --- Positions -------------------------------------------------------------------------

int64_t SubscriptsToLinearIndex(int nd, const int32_t* dims, int ns, const int32_t* s) {
  // Subscripts are 0-based and are not range-checked here. The second dimension varies fastest,
  // then the first, then the third and later ones. With dims {2, 3, 4} and s {1, 2, 3}, c becomes
  // 3 and the result is 3 * (3 * 2 + 1) + 2 = 23, the last of 24 elements.
  if (ns <= 0) return 0;
  if (ns == 1) return s[0];
  auto d = [&](int k) -> int64_t { return k < nd ? dims[k] : 1; };
  const int64_t d0 = d(0);
  const int64_t d1 = nd < 2 ? 1 : d(1);
  int64_t c = 0;
  for (int k = ns - 1; k >= 2; --k) c = c * d(k) + s[k];
  return d1 * (c * d0 + s[0]) + s[1];
}

// The inverse of SubscriptsToLinearIndex, peeling off the second dimension first: with dims {2, 3,
// 4}, p = 23 gives s[1] = 2 and leaves 7, then s[0] = 1 and leaves 3, then s[2] = 3. dims must
// hold ns entries when ns is 2 or more.
void LinearIndexToSubscripts(int ns, const int32_t* dims, int64_t p, int32_t* s) {
  if (ns <= 0) return;
  if (ns == 1) {
    s[0] = static_cast<int32_t>(p);
    return;
  }
  // An extent of 0 is taken as 1, since the remainders and divisions below would otherwise divide
  // by zero.
  auto d = [&](int k) -> int64_t { return dims[k] > 0 ? dims[k] : 1; };
  s[1] = static_cast<int32_t>(p % d(1));
  p /= d(1);
  s[0] = static_cast<int32_t>(p % d(0));
  p /= d(0);
  for (int k = 2; k < ns; ++k) {
    s[k] = static_cast<int32_t>(p % d(k));
    p /= d(k);
  }
}

// Splits the array around one dimension: `stride` is the distance between neighbours along it,
// `outer` the number of blocks beyond it. For dims {2, 3, 4}, dimension 0 gives stride 3, length
// 2, outer 4, and dimension 1 gives stride 1, length 3, outer 8. A dimension past nd gets length
// 1.
void GetDimensionStrides(int nd, const int32_t* dims, int* dim, DimensionStrides* out) {
  // A negative *dim asks for the first dimension longer than 1, or 0 if there is none. The search
  // follows the numbering of dims, not storage order, and the choice is written back for the
  // caller.
  if (*dim < 0) {
    *dim = 0;
    for (int k = 0; k < nd; ++k)
      if (dims[k] > 1) {
        *dim = k;
        break;
      }
  }
  // Storage order of dimensions: 1, 0, 2, 3, ...
  auto storagePosition = [](int k) { return k == 0 ? 1 : k == 1 ? 0 : k; };
  // Swapping 0 and 1 is its own inverse, so this mapping back has the same form as
  // storagePosition.
  auto dimensionAt = [](int q) { return q == 0 ? 1 : q == 1 ? 0 : q; };
  const int q = storagePosition(*dim);
  int64_t stride = 1, outer = 1;
  for (int p = 0; p < q; ++p) {
    const int k = dimensionAt(p);
    if (k < nd) stride *= dims[k];
  }
  const int top = std::max(nd, 2);
  for (int p = q + 1; p < top; ++p) {
    const int k = dimensionAt(p);
    if (k < nd) outer *= dims[k];
  }
  out->stride = stride;
  out->length = *dim < nd ? dims[*dim] : 1;
  out->outer = outer;
}

// --- Index arguments -----------------------------------------------------------------

namespace {

// The conversion of a real scalar index on top to a 1-by-1 int32 array,
// done in place: the array's header {int32, 2, 1, 1}, the value and a zero
// pad, where ConvertArgToInteger would push the same value and take the
// scalar away. False, nothing changed, unless the scalar is a whole number
// in range and the stacks have the room that conversion would ask for.
bool RealScalarIndexToInteger(InterpContext* ctx) {
  // Only the top value can be widened in place, as nothing lies above its data. A scalar 4.0 takes
  // one unit; the array {ELEM_INT32, 2, 1, 1, 4, 0} takes 24 bytes, three units, and starts where
  // the scalar was.
  const ValueEntry* v = EntryAtDepth(ctx, 0);
  if (v->flags != VAL_REAL || v->size != 1 || v->aux != 1) return false;
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity || ctx->dataUsed + 3 >= ctx->dataCapacity) return false;
  uint64_t* unit = DataStack(ctx) + ctx->dataUsed - 1;
  double x;
  std::memcpy(&x, unit, sizeof x);
  // The range test is written in negated form so that NaN fails it too. It must precede the cast
  // to int32_t, which is undefined for values out of range.
  if (!(x >= -2147483648.0 && x <= 2147483647.0) || x != std::floor(x)) return false;
  const int32_t words[6] = {ELEM_INT32, 2, 1, 1, static_cast<int32_t>(x), 0};
  std::memcpy(unit, words, sizeof words);
  ctx->dataUsed += 2;
  *EntryAtDepth(ctx, 0) = {VAL_BLOB, 3, BLOB_ARRAY};
  return true;
}

}  // namespace

// Colons are not on the stack, so the m real arguments lie at depths 0 to m - 1 and the indexed
// value at depth m. For x(2,:,3), n is 3, the mask is binary 010 and m is 2: the 3 is at depth 0,
// the 2 at depth 1 and x at depth 2.
int CheckIndexArguments(InterpContext* ctx, int n, int mask, int* indexArgs, bool checkIndexed) {
  int m = 0;
  for (int k = 0; k < n; ++k) m += !IsColon(mask, k);
  if (indexArgs) *indexArgs = m;
  if (checkIndexed) {
    int32_t flags = 0, aux = 0;
    if (IsReference(ctx, m)) {
      Designated e;
      if (FindDesignated(ctx, m, &e) == kOk) flags = e.flags, aux = e.aux;
    } else {
      const ValueEntry* v = EntryAtDepth(ctx, m);
      flags = v->flags, aux = v->aux;
    }
    // For these two kinds the function returns before the conversion loop, leaving the arguments
    // exactly as they were given.
    const bool object = IsListFamily(flags) && (aux < 0 || aux > LIST_FIELD_VALUES);
    const bool callable = IsBlob(flags) && (aux == BLOB_INLINE || aux == BLOB_FUNCREF);
    if (object || callable) return kOk;
  }
  for (int depth = 0; depth < m; ++depth) {
    const ValueEntry* v = EntryAtDepth(ctx, depth);
    if (IsBlob(v->flags) && v->aux == BLOB_LOGICAL) continue;
    if (depth == 0 && FastPathsEnabled() && RealScalarIndexToInteger(ctx)) continue;
    // The conversion would keep the real part: a complex index is refused
    // rather than read as another position.
    if (IsComplexFlag(v->flags) ||
        (IsBlob(v->flags) && v->aux == BLOB_ARRAY && v->size >= 1 &&
         IsComplexElementCode(*static_cast<const int32_t*>(PayloadAtDepth(ctx, depth)))))
      return kBadIndexType;
    // The array replaces the argument at its own depth, so the depths of the remaining arguments
    // hold. The statuses of the general conversion are then translated into index errors; others
    // pass through unchanged.
    const int status = ConvertArgToInteger(ctx, depth, 4, false, true);
    switch (status) {
      case kOk: break;
      case kWrongType: return kBadIndexType;
      case kNonIntArg: return kNonIntegerIndex;
      case kOutOfRangeArg: return kIndexOutOfRange;
      default: return status;
    }
  }
  return kOk;
}

int AnalyseIndexSelection(InterpContext* ctx, int nd, const int32_t* dims, int sourceNd,
                          const int32_t* sourceDims, int n, int mask, bool sortUnique, bool grow,
                          IndexSelection* sel) {
  *sel = IndexSelection{};
  // Absent dims count as an array without dimensions, whatever nd the caller passed.
  if (dims == nullptr) nd = 0;
  const bool lastIsColon = n >= 1 && IsColon(mask, n - 1);
  // Several subscripts must cover all dimensions unless the last is a colon, which stands for the
  // rest. On a 2-by-3-by-4 array, (1,2) is refused, while (1,:) is widened below to (1,:,:).
  if (n >= 2 && n < nd && !lastIsColon) return kWrongNumInd;
  if (n > kMaxIndexPositions) return kOutOfRangeArg;
  if (n >= 2 && lastIsColon && n < nd) {
    for (int k = n; k < nd; ++k) mask |= 1 << k;
    n = nd;
  }
  int m = 0;
  bool anyColon = false;
  for (int k = 0; k < n; ++k) {
    if (IsColon(mask, k)) anyColon = true;
    else ++m;
  }
  sel->indexArgs = m;
  const bool empty = nd == 0 || dims[0] == 0;
  // A source shape is given for an assignment, which may enlarge its target, so it implies growth.
  grow = grow || sourceDims != nullptr;
  // A colon over an empty array selects nothing. The selection keeps its initial extents and the
  // other arguments are not examined.
  if (empty && anyColon && !grow) {
    sel->selCount = 2;
    return kOk;
  }
  if (grow) {
    // The grown shape starts as the present one, padded with extents of 1 up to the number of
    // subscripts; the index values below can only raise it or, for an empty target, take extents
    // from the source.
    sel->grownCount = std::max({n, 2, nd});
    for (int k = 0; k < sel->grownCount; ++k) sel->grownDims[k] = k < nd ? dims[k] : (nd == 0 && k < 2 ? 0 : 1);
    if (nd == 0) sel->grownDims[0] = sel->grownDims[1] = 0;
  }
  // First every argument is checked, then the lists become 0-based, so that
  // a refusal leaves the arguments as they came.
  int argDepth = m - 1;
  // The first subscript was pushed first and lies deepest, so reading starts at depth m - 1 and
  // moves towards the top, with colons consuming nothing. A single index of the wrong type has an
  // error code of its own.
  auto nextArg = [&](IndexArg* arg) {
    const int status = ReadIndexArg(ctx, argDepth--, arg);
    return status == kWrongType && n == 1 ? kBadIndexType : status;
  };
  if (n == 1) {
    int64_t numel = 1;
    for (int k = 0; k < nd; ++k) numel *= dims[k];
    if (nd == 0) numel = 0;
    sel->extents[0] = static_cast<int32_t>(numel);
    if (IsColon(mask, 0)) {
      int64_t count = numel;
      // Assigning through a colon to an empty array takes the element count from the source.
      if (empty && sourceDims != nullptr) {
        count = 1;
        for (int k = 0; k < sourceNd; ++k) count *= sourceDims[k];
      }
      sel->selDims[0] = static_cast<int32_t>(count);
      sel->extents[0] = static_cast<int32_t>(count);
    } else {
      IndexArg arg;
      if (const int status = nextArg(&arg)) return status;
      if (arg.isMask) {
        if (!MaskFitsArray(arg, nd, dims, numel)) return kSelectionSize;
        sel->selDims[0] = CountNonZero(arg.bytes, arg.count);
        sel->masks[0] = arg.bytes;
      } else {
        int32_t largest = 0;
        for (int i = 0; i < arg.count; ++i) {
          const int32_t v = arg.values[i];
          if (v < 1) {
            sel->badIndex = v;
            return kIndexOutOfRange;
          }
          if (v > numel) {
            // Only a growing selection on a vector or empty array may reach past the end;
            // otherwise the offending value is kept in badIndex for the caller.
            if (!grow || !IsVectorOrEmpty(nd, dims)) {
              sel->badIndex = v;
              return kIndexOutOfRange;
            }
            largest = std::max(largest, v);
          }
        }
        if (largest > 0) {
          sel->grownCount = std::max(sel->grownCount, 2);
          // An empty array or one with a single row grows as a row, another vector as a column.
          // Index 5 turns 1-by-3 into 1-by-5, 3-by-1 into 5-by-1 and 0-by-0 into 1-by-5.
          if (nd == 0 || dims[0] <= 1) sel->grownDims[0] = 1, sel->grownDims[1] = largest;
          else sel->grownDims[0] = largest, sel->grownDims[1] = 1;
        }
        sel->selDims[0] = arg.count;
        sel->lists[0] = arg.values;
      }
    }
  } else {
    for (int k = 0; k < n; ++k) {
      const int dk = Dim(nd, dims, k);
      sel->extents[k] = dk;
      if (IsColon(mask, k)) {
        int count = dk;
        // An empty target takes a colon's extent from the same dimension of the source. With x
        // empty, x(:,2) = a 3-by-1 value gives this position extent 3, the index 2 raises the
        // second one to 2, and the grown shape is 3-by-2.
        if (empty && sourceDims != nullptr) {
          count = k < sourceNd ? sourceDims[k] : 1;
          sel->grownDims[k] = count;
          sel->extents[k] = count;
        }
        sel->selDims[k] = count;
        continue;
      }
      IndexArg arg;
      if (const int status = nextArg(&arg)) return status;
      if (arg.isMask) {
        // A mask in one of several positions must match that extent exactly; unlike an index, it
        // cannot enlarge the array.
        if (arg.count != dk) return kSelectionSize;
        sel->selDims[k] = CountNonZero(arg.bytes, arg.count);
        sel->masks[k] = arg.bytes;
        continue;
      }
      for (int i = 0; i < arg.count; ++i) {
        const int32_t v = arg.values[i];
        if (v < 1 || (v > dk && !grow)) {
          sel->badIndex = v;
          return kIndexOutOfRange;
        }
        // The largest index decides the new extent. Each dimension grows by itself, so no vector
        // shape is needed here.
        if (v > dk) sel->grownDims[k] = std::max(sel->grownDims[k], v);
      }
      sel->selDims[k] = arg.count;
      sel->lists[k] = arg.values;
    }
  }
  for (int k = 0; k < n; ++k) {
    if (sel->lists[k] == nullptr) continue;
    // The subtraction changes the argument's elements in place; RestoreOneBasedLists adds the 1
    // back for a caller that needs the arguments afterwards.
    for (int i = 0; i < sel->selDims[k]; ++i) --sel->lists[k][i];
    if (sortUnique) SortUnique(sel->lists[k], &sel->selDims[k]);
  }
  sel->selCount = n;
  int64_t total = 1;
  for (int k = 0; k < n; ++k) total *= sel->selDims[k];
  sel->total = total;
  if (grow) {
    // Extra dimensions alone count as growth, even with extent 1: three subscripts on a 2-by-3
    // array set `grows` although no element may be added. So does a target without dimensions, as
    // grownCount is at least 2.
    sel->grows = sel->grownCount > nd;
    for (int k = 0; k < nd && !sel->grows; ++k) sel->grows = dims[k] < sel->grownDims[k];
  }
  return kOk;
}

// Undoes the shift to 0-based for the selDims[k] entries still in each list. Order and duplicates
// that sortUnique removed do not come back. Calling it twice would shift the lists twice.
void RestoreOneBasedLists(IndexSelection* sel) {
  for (int k = 0; k < sel->selCount; ++k)
    if (sel->lists[k] != nullptr)
      for (int i = 0; i < sel->selDims[k]; ++i) ++sel->lists[k][i];
}

// --- Lists and cells ---------------------------------------------------------------

int SelectListElements(InterpContext* ctx, const unsigned char* first, int count, bool colon) {
  // Builds a plain list of the picked records on top of the stacks. Sizes are summed before
  // anything is copied, so a lack of room is reported with no partial result pushed. An index
  // picked twice is copied twice.
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity) return kStackOverflow;
  const int32_t* values = nullptr;
  int picks = count;
  int descents = 0;  // where an index is below the one before it
  if (!colon) {
    const ValueEntry* top = EntryAtDepth(ctx, 0);
    int size = 0;
    uint8_t isUnsigned = 0;
    void* elements = nullptr;
    if (!IsBlob(top->flags) || top->aux != BLOB_ARRAY ||
        GetIntegerArrayArg(ctx, 0, nullptr, nullptr, &picks, &size, &isUnsigned, &elements) !=
            kOk ||
        size != 4 || isUnsigned)
      return kIllegal;
    values = static_cast<const int32_t*>(elements);
    for (int i = 0; i < picks; ++i) {
      if (values[i] < 1 || values[i] > count) return kIndexOutOfRange;
      // One step back costs a single restart of the walk, as in {3, 4, 1, 2}; {5, 4, 3} has two
      // and gets the table of places.
      descents += i > 0 && values[i] < values[i - 1];
    }
  }
  // The records are found by walking; a walk resumes where the last one
  // stopped when the indices ascend. Indices that go back more than once (a
  // reversal, a shuffle) would walk from the first again each time: the
  // records' places are then listed in one walk first, at the far end of
  // the data stack's free room, which the selection then leaves alone.
  const int64_t placeUnits = descents >= 2 ? (int64_t{count} + 1) / 2 : 0;
  if (ctx->dataUsed + placeUnits > ctx->dataCapacity) return LackOfDataRoom(ctx, placeUnits);
  int32_t* places = nullptr;
  if (placeUnits > 0) {
    places = reinterpret_cast<int32_t*>(DataStack(ctx) + ctx->dataCapacity - placeUnits);
    const unsigned char* r = first;
    for (int i = 0; i < count; ++i, r += 8 * RecordUnits(r)) places[i] = static_cast<int32_t>((r - first) / 8);
  }
  const unsigned char* at = first;
  int atIndex = 0;
  auto recordAt = [&](int i) {
    if (places != nullptr) return first + 8 * int64_t{places[i]};
    // The walk only goes forward, so an earlier record means starting over from the first. The
    // copying pass may need this too, because the sizing pass leaves the walk at its last pick.
    if (i < atIndex) at = first, atIndex = 0;
    for (; atIndex < i; ++atIndex) at += 8 * RecordUnits(at);
    return at;
  };
  int64_t units = 0;
  for (int i = 0; i < picks; ++i) units += RecordUnits(recordAt(colon ? i : values[i] - 1));
  // The table of places is still read during the copy, so its units are counted in; otherwise the
  // copied records could overwrite it.
  if (ctx->dataUsed + units + placeUnits > ctx->dataCapacity) return LackOfDataRoom(ctx, units + placeUnits);
  auto* to = reinterpret_cast<unsigned char*>(DataStack(ctx) + ctx->dataUsed);
  for (int i = 0; i < picks; ++i) {
    const unsigned char* record = recordAt(colon ? i : values[i] - 1);
    const size_t bytes = 8 * size_t(RecordUnits(record));
    std::memcpy(to, record, bytes);
    to += bytes;
  }
  ctx->dataUsed += static_cast<int32_t>(units);
  auto* entry = reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop);
  *entry = {VAL_LIST, static_cast<int32_t>(units), LIST_PLAIN};
  ctx->typeTop += kEntryWords;
  // The index now lies just below the new list and is removed only here, because `values` is read
  // until the last record has been copied.
  if (!colon) DeleteValues(ctx, 1, 1);
  return kOk;
}

// Pushes an int32 array shaped like the list, holding for each element the unit offset of its
// first record. ExtractCellElements takes such offsets: those relative to the stack go with a
// negative sourceDepth, the others with the depth of the list itself.
int GetCellElementOffsets(InterpContext* ctx, int depth, bool relativeToStack) {
  ListShape shape;
  if (const int status = GetListShapeArg(ctx, depth, '?', &shape)) return status;
  // The entry is copied and the payload located before the push below, after which the same depth
  // would designate another value.
  const ValueEntry entry = *EntryAtDepth(ctx, depth);
  const auto* payload = static_cast<const unsigned char*>(PayloadAtDepth(ctx, depth));
  int32_t dims[kMaxDims] = {0, 0};
  int nd = 2;
  int groups = shape.numel, fields = 1;
  switch (entry.aux) {
    case LIST_PLAIN:
      if (shape.records > 0) dims[0] = 1, dims[1] = shape.records;
      break;
    case LIST_STRUCT:
      dims[0] = dims[1] = 1;
      groups = 1;
      fields = 0;  // one group holding every field
      break;
    default:
      nd = std::max(shape.ndims, 2);
      std::copy(shape.dims, shape.dims + nd, dims);
      // An element of a structure array spans one record per field. With 2 elements of 3 fields,
      // the offsets are those of records 0 and 3.
      if (entry.aux == LIST_STRUCT_ARRAY) fields = shape.fieldCount;
  }
  void* elements = nullptr;
  if (const int status = PushIntegerArray(ctx, nd, dims, 4, false, &elements)) return status;
  auto* out = static_cast<int32_t*>(elements);
  const auto* origin =
      relativeToStack ? reinterpret_cast<const unsigned char*>(DataStack(ctx)) : payload;
  const unsigned char* at = shape.first;
  for (int g = 0; g < groups; ++g) {
    out[g] = static_cast<int32_t>((at - origin) / 8);
    for (int f = 0; f < fields; ++f) at += 8 * RecordUnits(at);
  }
  return kOk;
}

// Copies the records at the given 0-based unit offsets into a new list on top; the positions and
// the source stay on the stack. A negative `fields` means cell elements, otherwise it is the
// number of records per structure. Each position must be the start of a record.
int ExtractCellElements(InterpContext* ctx, int sourceDepth, int positionsDepth, int fields) {
  int pnd = 0, count = 0, size = 0;
  int32_t pdims[kMaxDims];
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  if (const int status = GetIntegerArrayArg(ctx, positionsDepth, &pnd, pdims, &count, &size,
                                            &isUnsigned, &elements))
    return status;
  if (size != 4) return kIllegal;
  const auto* positions = static_cast<const int32_t*>(elements);
  const unsigned char* origin = reinterpret_cast<const unsigned char*>(DataStack(ctx));
  // Without a source value, offsets count from the bottom of the data stack and must lie below its
  // used part; with one, they count from its payload, and its size is the limit.
  int64_t sourceUnits = ctx->dataUsed;
  if (sourceDepth >= 0) {
    ListShape shape;
    if (const int status = GetListShapeArg(ctx, sourceDepth, '?', &shape)) return status;
    const ValueEntry* source = EntryAtDepth(ctx, sourceDepth);
    fields = source->aux == LIST_STRUCT ? shape.records : shape.fieldCount;
    origin = static_cast<const unsigned char*>(PayloadAtDepth(ctx, sourceDepth));
    sourceUnits = source->size;
  }
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity) return kStackOverflow;
  if (count == 0 || fields == 0)
    return fields < 0 ? PushEmptyList(ctx) : PushEmptyStruct(ctx);
  const int group = fields < 0 ? 1 : fields;
  // Units of each chosen record or group, checked against the source.
  int64_t units = 0;
  for (int i = 0; i < count; ++i) {
    if (positions[i] < 0 || positions[i] >= sourceUnits) return kIllegal;
    const unsigned char* at = origin + 8 * int64_t{positions[i]};
    for (int f = 0; f < group; ++f) {
      const int64_t r = RecordUnits(at);
      units += r;
      at += 8 * r;
    }
  }
  // A single structure is stored without a dimension element; cells and structure arrays begin
  // with one. For structures the field count follows as a last extent, which is why dimValues has
  // one extra place: two structures of 3 fields picked by a 1-by-2 array give {1, 2, 3}.
  const bool withDims = fields < 0 || count >= 2;
  int32_t dimValues[kMaxDims + 1];
  int dimCount = 0;
  if (withDims) {
    pnd = std::max(pnd, 2);
    std::copy(pdims, pdims + pnd, dimValues);
    dimCount = pnd;
    if (fields > 0) dimValues[dimCount++] = fields;
    units += DimensionElementUnits(dimCount);
  }
  if (ctx->dataUsed + units > ctx->dataCapacity) return LackOfDataRoom(ctx, units);
  auto* to = reinterpret_cast<unsigned char*>(DataStack(ctx) + ctx->dataUsed);
  if (withDims) {
    WriteDimensionElement(to, dimCount, dimValues);
    to += 8 * DimensionElementUnits(dimCount);
  }
  for (int i = 0; i < count; ++i) {
    const unsigned char* at = origin + 8 * int64_t{positions[i]};
    const unsigned char* end = at;
    // The records of one group lie next to each other, so finding the end of the last one allows a
    // single copy.
    for (int f = 0; f < group; ++f) end += 8 * RecordUnits(end);
    std::memcpy(to, at, size_t(end - at));
    to += end - at;
  }
  ctx->dataUsed += static_cast<int32_t>(units);
  const int32_t aux = fields < 0 ? LIST_CELL : count == 1 ? LIST_STRUCT : LIST_STRUCT_ARRAY;
  auto* entry = reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop);
  *entry = {VAL_LIST, static_cast<int32_t>(units), aux};
  ctx->typeTop += kEntryWords;
  return kOk;
}

}  // namespace oxe
