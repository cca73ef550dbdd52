// Concatenation of arrays, cells and structures, list literals and
// structmerge. Every operation first checks its operands and sizes, then
// builds the result above them and only then deletes them; a push that runs
// out of room takes back what was pushed, so the operands stay as they were.
#include "builtins/concatenation.h"

#include <cstdint>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "base/convert.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

// --- Shapes and the layout of a concatenation ----------------------------------------

struct Dims {
  int count = 2;
  int32_t size[kMaxDims] = {0, 0};
  int32_t operator[](int i) const { return i < count ? size[i] : 1; }
};

// An operand is passed over when it has no element: every empty array is
// 0-by-0, and a list, cell or structure array without element has 0 columns.
bool PassedOver(const Dims& d) { return (d.count == 2 && d.size[0] == 0) || d.size[1] == 0; }

// Elements stored inside dimension d (rows by rows: dimension 1 varies
// fastest, then 0, then 2, 3 ...) and outside it.
int64_t InnerCount(const Dims& d, int dim) {
  if (dim == 1) return 1;
  if (dim == 0) return d[1];
  int64_t inner = 1;
  for (int i = 0; i < dim; ++i) inner *= d[i];
  return inner;
}
int64_t OuterCount(const Dims& d, int dim, int count) {
  int64_t outer = 1;
  if (dim == 1) outer = d[0];
  for (int i = dim < 2 ? 2 : dim + 1; i < count; ++i) outer *= d[i];
  return outer;
}

// Where the operands go in the result: the result's dimensions, and for each
// operand whether it contributes and its start along the dimension.
struct Layout {
  Dims result;
  int64_t numel = 0;
  int dim = 0;
};

// Plans the join along `dim` of `count` operands whose shapes `shapeOf(k)`
// gives, the first operand first; contributing operands get their start
// along dim in `starts` (-1 when passed over), through `setStart(k, start)`.
template <typename ShapeOf, typename SetStart>
int PlanLayout(int count, int dim, ShapeOf shapeOf, SetStart setStart, Layout* layout) {
  int base = count - 1;
  for (int k = 0; k < count; ++k) {
    const Dims d = shapeOf(k);
    if (d.count > 2 || d.size[0] > 0) {
      base = k;
      break;
    }
  }
  Dims result = shapeOf(base);
  if (result.count < dim + 1) {
    for (int i = result.count; i <= dim; ++i) result.size[i] = 1;
    result.count = dim + 1;
  }
  int64_t along = result.size[dim];
  for (int k = 0; k < count; ++k) setStart(k, -1);
  setStart(base, 0);
  for (int k = base + 1; k < count; ++k) {
    const Dims d = shapeOf(k);
    if (PassedOver(d)) continue;
    if (d.count > result.count) return kIncompatibleSize;
    for (int i = 0; i < result.count; ++i) {
      if (i == dim) continue;
      if (d[i] != result.size[i]) return kIncompatibleSize;
    }
    setStart(k, along);
    along += d[dim];
    if (along > INT32_MAX) return kObjectTooLarge;
  }
  result.size[dim] = static_cast<int32_t>(along);
  double product = 1;
  for (int i = 0; i < result.count; ++i) product *= result.size[i];
  if (product > INT32_MAX) return kObjectTooLarge;
  // Trailing ones go, as in every value.
  while (result.count > 2 && result.size[result.count - 1] == 1) --result.count;
  layout->result = result;
  layout->numel = static_cast<int64_t>(product);
  layout->dim = dim;
  return kOk;
}

// Calls copy(resultIndex, operandIndex) for every element of a contributing
// operand of shape d starting at `start` along the layout's dimension.
template <typename Copy>
void ScatterOperand(const Layout& layout, const Dims& d, int64_t start, Copy copy) {
  const int dim = layout.dim;
  const int count = layout.result.count > dim + 1 ? layout.result.count : dim + 1;
  const int64_t inner = InnerCount(layout.result, dim);
  const int64_t outer = OuterCount(layout.result, dim, count);
  const int64_t resultLength = layout.result[dim];
  const int64_t length = d[dim];
  for (int64_t o = 0; o < outer; ++o)
    for (int64_t j = 0; j < length; ++j)
      for (int64_t i = 0; i < inner; ++i)
        copy(o * inner * resultLength + (start + j) * inner + i, o * inner * length + j * inner + i);
}

// Copies the elements of a contributing operand of shape d, starting at
// `start` along the layout's dimension, that the result stores in the same
// element code: inside each outer slice, its elements are one run in the
// operand and one in the result. `width` bytes an element.
void CopyOperandRuns(const Layout& layout, const Dims& d, int64_t start, int width, const unsigned char* from,
                     unsigned char* to) {
  const int dim = layout.dim;
  const int count = layout.result.count > dim + 1 ? layout.result.count : dim + 1;
  const int64_t inner = InnerCount(layout.result, dim);
  const int64_t outer = OuterCount(layout.result, dim, count);
  const int64_t run = inner * d[dim];
  for (int64_t o = 0; o < outer; ++o)
    std::memcpy(to + width * (o * inner * layout.result[dim] + start * inner), from + width * o * run,
                size_t(width * run));
}

// --- Array operands --------------------------------------------------------------------

struct ArrayOperand {
  int32_t code = ELEM_DOUBLE;  // element code; complex codes for complex values
  int32_t kind = BLOB_ARRAY;   // BLOB_CHAR and BLOB_LOGICAL for those arrays
  Dims dims;
  int64_t numel = 0;
  int64_t dataByte = 0;  // offset of the first element from the data stack's base
  int64_t start = -1;    // along the dimension; -1 when passed over
};

bool DecodeArray(InterpContext* ctx, const ValueEntry* e, int32_t unit, ArrayOperand* a) {
  if (IsPlainNumeric(e->flags)) {
    const bool complex = IsComplexFlag(e->flags);
    const int32_t plane = complex ? e->size / 2 : e->size;
    a->code = complex ? ELEM_DOUBLE_COMPLEX : ELEM_DOUBLE;
    a->kind = BLOB_ARRAY;
    a->dims.count = 2;
    a->dims.size[0] = e->aux == 0 ? 0 : plane / e->aux;
    a->dims.size[1] = e->aux;
    a->numel = e->aux == 0 ? 0 : plane;
    a->dataByte = 8 * int64_t{unit};
    return true;
  }
  if (!IsBlob(e->flags) || (e->aux != BLOB_ARRAY && e->aux != BLOB_CHAR && e->aux != BLOB_LOGICAL))
    return false;
  const auto* header = reinterpret_cast<const int32_t*>(DataStack(ctx) + unit);
  const int count = header[1];
  if (count < 2 || count > kMaxDims) return false;
  a->code = header[0];
  a->kind = e->aux;
  a->dims.count = count;
  a->numel = 1;
  for (int i = 0; i < count; ++i) {
    a->dims.size[i] = header[2 + i];
    a->numel *= header[2 + i];
  }
  a->dataByte = 8 * (int64_t{unit} + TypedHeaderUnits(count));
  return true;
}

bool IsFloatCode(int32_t code) {
  return code == ELEM_DOUBLE || code == ELEM_DOUBLE_COMPLEX || code == ELEM_SINGLE ||
         code == ELEM_SINGLE_COMPLEX;
}

// Element k of an operand (its real or imaginary plane) as a double, and as
// an integer the way a non-strict conversion makes one.
double ReadDouble(const unsigned char* base, const ArrayOperand& a, int64_t k, bool imaginary) {
  const int width = ElementWidth(a.code);
  const unsigned char* at = base + a.dataByte + (imaginary ? a.numel * width : 0) + k * width;
  if (a.code == ELEM_DOUBLE || a.code == ELEM_DOUBLE_COMPLEX) {
    double x;
    std::memcpy(&x, at, 8);
    return x;
  }
  if (a.code == ELEM_SINGLE || a.code == ELEM_SINGLE_COMPLEX) {
    float x;
    std::memcpy(&x, at, 4);
    return x;
  }
  const bool isUnsigned = (a.code & 128) != 0;
  const int64_t v = LoadIntegerElement(at, width, isUnsigned);
  return isUnsigned && width == 8 ? static_cast<double>(static_cast<uint64_t>(v)) : static_cast<double>(v);
}
int64_t ReadInteger(const unsigned char* base, const ArrayOperand& a, int64_t k) {
  if (IsFloatCode(a.code)) return DoubleToInt64(ReadDouble(base, a, k, false));
  const int width = ElementWidth(a.code);
  return LoadIntegerElement(base + a.dataByte + k * width, width, (a.code & 128) != 0);
}

// The vertical join of the two arrays on top, done where they lie: their
// payloads are back to back and elements are stored row by row, so the
// rows of the second go right after those of the first and only they are
// touched. A literal's rows are joined one at a time to all the rows before
// them; joined this way, a literal of many rows costs time in proportion to
// its rows instead of their square. It applies to two real two-dimensional
// arrays of the same number of columns, both with elements, when the
// second's elements are at least as wide as the result's (each one is read
// before the converted ones reach it); false leaves the general join to do
// the rest, and every refusal.
bool AppendRowsInPlace(InterpContext* ctx) {
  ValueEntry* first = EntryAtDepth(ctx, 1);
  const ValueEntry* second = EntryAtDepth(ctx, 0);
  const int32_t secondUnit = ctx->dataUsed - second->size;
  const int32_t firstUnit = secondUnit - first->size;
  ArrayOperand a, b;
  if (!DecodeArray(ctx, first, firstUnit, &a) || !DecodeArray(ctx, second, secondUnit, &b))
    return false;
  if (IsComplexElementCode(a.code) || IsComplexElementCode(b.code)) return false;
  if (a.dims.count != 2 || b.dims.count != 2 || a.numel == 0 || b.numel == 0 ||
      a.dims[1] != b.dims[1])
    return false;
  const bool plain = IsPlainNumeric(first->flags);
  const int width = plain ? 8 : ElementWidth(a.code);
  const int readWidth = ElementWidth(b.code);
  if (width == 0 || readWidth < width) return false;
  const int64_t rows = int64_t{a.dims[0]} + b.dims[0];
  const int64_t numel = rows * a.dims[1];
  const int headerUnits = plain ? 0 : TypedHeaderUnits(2);
  const int64_t units = headerUnits + (numel * width + 7) / 8;
  if (numel > kMaxIntegerElements || 8 * units > INT32_MAX) return false;

  auto* base = reinterpret_cast<unsigned char*>(DataStack(ctx));
  unsigned char* out = base + a.dataByte + a.numel * width;
  if (b.code == a.code || (plain && b.code == ELEM_DOUBLE)) {
    std::memmove(out, base + b.dataByte, size_t(b.numel * width));
  } else {
    // Converted as the general join converts them, element by element.
    const bool toDouble = a.code == ELEM_DOUBLE;
    const bool toSingle = a.code == ELEM_SINGLE;
    for (int64_t k = 0; k < b.numel; ++k) {
      unsigned char* to = out + k * width;
      if (toDouble) {
        const double x = ReadDouble(base, b, k, false);
        std::memcpy(to, &x, 8);
      } else if (toSingle) {
        const float x = static_cast<float>(ReadDouble(base, b, k, false));
        std::memcpy(to, &x, 4);
      } else {
        StoreIntegerElement(to, width, ReadInteger(base, b, k));
      }
    }
  }
  // The padding of the last unit stays zero, as in every pushed array.
  const int64_t end = 8 * (firstUnit + units);
  std::memset(out + b.numel * width, 0, size_t(end - (out - base) - b.numel * width));
  if (!plain) {
    const int32_t newRows = static_cast<int32_t>(rows);
    std::memcpy(base + 8 * int64_t{firstUnit} + 8, &newRows, 4);  // dims[0] of the header
  }
  first->size = static_cast<int32_t>(units);
  ctx->dataUsed = firstUnit + static_cast<int32_t>(units);
  ctx->typeTop -= kEntryWords;
  return true;
}

int ConcatenateArrays(InterpContext* ctx, int count, int extra, int dim) {
  // Real doubles whose elements already lie in the result's order (rows side
  // by side, matrices of as many columns one above the other): only their
  // entries change.
  if (extra == 0 && dim <= 1 && JoinRealArraysInPlace(ctx, count, dim == 0)) return kOk;
  if (count == 2 && extra == 0 && dim == 0 && AppendRowsInPlace(ctx)) return kOk;
  // The operands, first to last, decoded from the deepest payload upward.
  // Their number is not bounded, so they are decoded again where needed
  // rather than kept.
  const int32_t firstUnit = PayloadUnitAtDepth(ctx, count - 1);
  // `lift` values lie above the operands.
  int lift = 0;
  const auto decode = [&](int k, int32_t unit, ArrayOperand* a) {
    return DecodeArray(ctx, EntryAtDepth(ctx, count - 1 - k + lift), unit, a);
  };
  // Walks the operands with their data units.
  const auto forEach = [&](auto visit) {
    int32_t unit = firstUnit;
    for (int k = 0; k < count; ++k) {
      ArrayOperand a;
      decode(k, unit, &a);
      visit(k, a);
      unit += EntryAtDepth(ctx, count - 1 - k + lift)->size;
    }
  };
  // Shapes by index: a walk from the first operand each time would be
  // quadratic, so the layout reads them through a cursor that moves forward.
  int cursor = 0;
  int32_t cursorUnit = firstUnit;
  const auto shapeOf = [&](int k) {
    if (k < cursor) {
      cursor = 0;
      cursorUnit = firstUnit;
    }
    while (cursor < k) cursorUnit += EntryAtDepth(ctx, count - 1 - cursor++)->size;
    ArrayOperand a;
    decode(k, cursorUnit, &a);
    return a.dims;
  };
  Layout layout;
  bool complex = false;
  const auto ignoreStart = [](int, int64_t) {};
  if (const int status = PlanLayout(count, dim, shapeOf, ignoreStart, &layout)) return status;
  // Which operands contribute, and whether any brings an imaginary part.
  ArrayOperand first;
  decode(0, firstUnit, &first);
  forEach([&](int, const ArrayOperand& a) {
    if (!PassedOver(a.dims) && (a.code == ELEM_DOUBLE_COMPLEX || a.code == ELEM_SINGLE_COMPLEX))
      complex = true;
  });

  // The class of the first operand decides.
  const bool toDouble = first.code == ELEM_DOUBLE || first.code == ELEM_DOUBLE_COMPLEX;
  const bool toSingle = first.code == ELEM_SINGLE || first.code == ELEM_SINGLE_COMPLEX;
  const int width = toDouble ? 8 : toSingle ? 4 : ElementWidth(first.code);
  const bool isUnsigned = (first.code & 128) != 0;
  void* elements = nullptr;
  void* imaginary = nullptr;
  int status;
  const int nd = layout.result.count;
  const int32_t* dims = layout.result.size;
  if (toDouble) {
    double *re = nullptr, *im = nullptr;
    status = PushDoubleArray(ctx, nd, dims, &re, complex ? &im : nullptr);
    elements = re;
    imaginary = im;
  } else if (toSingle) {
    float *re = nullptr, *im = nullptr;
    status = PushSingleArray(ctx, nd, dims, &re, complex ? &im : nullptr);
    elements = re;
    imaginary = im;
  } else if (first.kind == BLOB_CHAR) {
    uint16_t* chars = nullptr;
    status = PushCharArray(ctx, nd, dims, &chars);
    elements = chars;
  } else if (first.kind == BLOB_LOGICAL) {
    uint8_t* bytes = nullptr;
    status = PushLogicalArray(ctx, nd, dims, &bytes);
    elements = bytes;
  } else {
    status = PushIntegerArray(ctx, nd, dims, width, isUnsigned, &elements);
  }
  if (status != kOk) return status;
  lift = 1;
  if (layout.numel > 0 && elements != nullptr) {
    // Again, as the result now lies on top: contributing operands in order.
    const auto* base = reinterpret_cast<const unsigned char*>(DataStack(ctx));
    auto* out = static_cast<unsigned char*>(elements);
    auto* outIm = static_cast<unsigned char*>(imaginary);
    // Every operand with elements contributes, in order; the empty ones
    // (all 0-by-0) add nothing.
    int64_t along = 0;
    // The code the result's elements are stored in, when it has no
    // imaginary plane: an operand in that code is copied run by run.
    const int32_t resultCode = complex ? -1 : toDouble ? ELEM_DOUBLE : toSingle ? ELEM_SINGLE : first.code;
    forEach([&](int, const ArrayOperand& a) {
      if (a.numel == 0) return;
      if (a.code == resultCode) {
        CopyOperandRuns(layout, a.dims, along, width, base + a.dataByte, out);
        along += a.dims[layout.dim];
        return;
      }
      const bool hasIm = a.code == ELEM_DOUBLE_COMPLEX || a.code == ELEM_SINGLE_COMPLEX;
      ScatterOperand(layout, a.dims, along, [&](int64_t to, int64_t from) {
        if (toDouble || toSingle) {
          const double re = ReadDouble(base, a, from, false);
          const double im = hasIm ? ReadDouble(base, a, from, true) : 0.0;
          if (toDouble) {
            std::memcpy(out + 8 * to, &re, 8);
            if (outIm) std::memcpy(outIm + 8 * to, &im, 8);
          } else {
            const float r = static_cast<float>(re), i = static_cast<float>(im);
            std::memcpy(out + 4 * to, &r, 4);
            if (outIm) std::memcpy(outIm + 4 * to, &i, 4);
          }
        } else {
          StoreIntegerElement(out + width * to, width, ReadInteger(base, a, from));
        }
      });
      along += a.dims[layout.dim];
    });
  }
  DeleteValues(ctx, 1, count + extra);
  return kOk;
}

bool IsArrayOperand(const ValueEntry* e) {
  return IsPlainNumeric(e->flags) ||
         (IsBlob(e->flags) && (e->aux == BLOB_ARRAY || e->aux == BLOB_CHAR || e->aux == BLOB_LOGICAL));
}
bool IsCellOperand(const ValueEntry* e) {
  return IsListFamily(e->flags) && (e->aux == LIST_PLAIN || e->aux == LIST_CELL);
}
bool IsStructOperand(const ValueEntry* e) {
  return IsListFamily(e->flags) && (e->aux == LIST_STRUCT || e->aux == LIST_STRUCT_ARRAY);
}

// --- Cells and structures -----------------------------------------------------------------

// The shape of a list-family operand as the concatenation sees it: a list
// of n elements is 1-by-n (0-by-0 when empty), a structure 1-by-1.
Dims ListDimsOf(const ListShape& shape, int* fieldCount) {
  Dims d;
  d.count = shape.ndims < 2 ? 2 : shape.ndims;
  for (int i = 0; i < d.count; ++i) d.size[i] = shape.dims[i];
  if (shape.numel == 0) d.size[0] = d.size[1] = 0, d.count = 2;
  if (fieldCount) *fieldCount = shape.fieldCount < 0 ? 0 : shape.fieldCount;
  return d;
}
Dims ListDims(InterpContext* ctx, int depth, int* fieldCount) {
  ListShape shape;
  GetListShapeArg(ctx, depth, '?', &shape);
  return ListDimsOf(shape, fieldCount);
}

// The list-family operands below the top `above` values, first (deepest)
// to last, read through a cursor that walks their payloads forward: finding
// each payload from the top would make a join of many operands (a literal
// of many rows) quadratic. Values pushed later do not move them.
class OperandWalk {
 public:
  OperandWalk(InterpContext* ctx, int count, int above)
      : ctx_(ctx),
        firstEntry_(ctx->typeTop - kEntryWords * (count + above)),
        firstUnit_(PayloadUnitAtDepth(ctx, count - 1 + above)),
        unit_(firstUnit_) {}

  // The shape of operand k ('?' or 'c' as for GetListShapeArg).
  ListShape Shape(int k, char letter) {
    ListShape shape;
    DecodeListShape(Entry(k), DataStack(ctx_) + Unit(k), letter, &shape);
    return shape;
  }
  Dims Dimensions(int k) { return ListDimsOf(Shape(k, '?'), nullptr); }
  const ValueEntry* Entry(int k) const {
    return reinterpret_cast<const ValueEntry*>(TypeStack(ctx_) + firstEntry_ + kEntryWords * k);
  }
  int32_t Unit(int k) {
    if (k < cursor_) {
      cursor_ = 0;
      unit_ = firstUnit_;
    }
    while (cursor_ < k) unit_ += Entry(cursor_++)->size;
    return unit_;
  }

 private:
  InterpContext* ctx_;
  int32_t firstEntry_, firstUnit_, unit_;
  int cursor_ = 0;
};

// The operand holding result element r, and the element's index in it.
struct ConcatSource {
  int operand;
  int64_t index;
};

// Maps a result index to its source through the starts along the dimension.
// `*last` is the operand found before: the results are visited in storage
// order, so the source mostly is that operand or one after it, and the
// search starts there unless the position lies before it (the starts grow
// with the operands). A column of many rows thus costs time in proportion
// to its elements, not to their square.
template <typename ShapeOf, typename StartOf>
ConcatSource SourceOf(const Layout& layout, int count, int64_t r, ShapeOf shapeOf, StartOf startOf,
                int* last) {
  const int dim = layout.dim;
  const int64_t inner = InnerCount(layout.result, dim);
  const int64_t resultLength = layout.result[dim];
  const int64_t i = r % inner, p = (r / inner) % resultLength, o = r / (inner * resultLength);
  int k = *last;
  if (k < 0 || k >= count || startOf(k) < 0 || p < startOf(k)) k = 0;
  for (; k < count; ++k) {
    const int64_t start = startOf(k);
    if (start < 0) continue;
    const int64_t length = shapeOf(k)[dim];
    if (p >= start && p < start + length) {
      *last = k;
      return {k, o * inner * length + (p - start) * inner + i};
    }
  }
  return {-1, 0};
}

bool HasField(InterpContext* ctx, int depth, int id) {
  int fields = 0;
  ListDims(ctx, depth, &fields);
  for (int f = 1; f <= fields; ++f) {
    int name = 0;
    if (GetStructFieldId(ctx, depth, f, &name) == kOk && name == id) return true;
  }
  return false;
}

// The vertical join of a two-dimensional cell array with the list or
// two-dimensional cell array on top, done where they lie, as for arrays
// (AppendRowsInPlace): the element records of the second follow those of
// the first once the second's dimension element is gone, and the first's
// row count grows. Both must have elements and the same number of columns.
bool AppendCellRowsInPlace(InterpContext* ctx) {
  ValueEntry* first = EntryAtDepth(ctx, 1);
  const ValueEntry* second = EntryAtDepth(ctx, 0);
  if (first->aux != LIST_CELL || !IsCellOperand(second)) return false;
  const int32_t secondUnit = ctx->dataUsed - second->size;
  const int32_t firstUnit = secondUnit - first->size;
  auto* base = reinterpret_cast<unsigned char*>(DataStack(ctx));
  // The first's shape from its dimension element alone: counting its
  // records would visit all the rows before again.
  int32_t dimension[4], firstDims[2];
  std::memcpy(dimension, base + 8 * int64_t{firstUnit} + 16, sizeof dimension);
  std::memcpy(firstDims, base + 8 * int64_t{firstUnit} + 32, sizeof firstDims);
  if (dimension[3] != 2 || firstDims[0] <= 0 || firstDims[1] <= 0) return false;
  ListShape b;
  if (DecodeListShape(second, base + 8 * int64_t{secondUnit}, 'c', &b) != kOk) return false;
  if (b.ndims > 2 || b.numel == 0 || b.dims[1] != firstDims[1]) return false;
  const int64_t rows = int64_t{firstDims[0]} + b.dims[0];
  if (rows * firstDims[1] > INT32_MAX) return false;
  unsigned char* secondPayload = base + 8 * int64_t{secondUnit};
  const int32_t skipped = static_cast<int32_t>((b.first - secondPayload) / 8);
  const int32_t recordUnits = second->size - skipped;
  std::memmove(secondPayload, b.first, 8 * size_t(recordUnits));
  const int32_t newRows = static_cast<int32_t>(rows);
  std::memcpy(base + 8 * int64_t{firstUnit} + 32, &newRows, 4);  // the first dimension
  first->size += recordUnits;
  ctx->dataUsed -= skipped;
  ctx->typeTop -= kEntryWords;
  return true;
}

// Lists and cell arrays: the result's element records are copied straight
// from the operands into one new value, in the result's storage order. Two
// work values hold, per operand, its start and length along the dimension
// and where its element positions begin, and the data-stack position of
// every element record of every operand.
int ConcatenateCells(InterpContext* ctx, int count, int extra, int dim) {
  if (count == 2 && extra == 0 && dim == 0 && AppendCellRowsInPlace(ctx)) return kOk;
  const StackMark mark(ctx);
  constexpr int kSlots = 3;  // start, length, first position
  if (const int status = PushBlob(ctx, BLOB_WORK, 8 * kSlots * count, nullptr)) return status;
  const int32_t tableUnit = ctx->dataUsed - EntryAtDepth(ctx, 0)->size;
  const auto table = [&]() { return reinterpret_cast<int64_t*>(DataStack(ctx) + tableUnit); };
  OperandWalk operands(ctx, count, 1);  // below the table
  const auto shapeOf = [&](int k) { return operands.Dimensions(k); };
  Layout layout;
  const auto setStart = [&](int k, int64_t start) { table()[kSlots * k] = start; };
  if (const int status = PlanLayout(count, dim, shapeOf, setStart, &layout))
    return mark.Restore(ctx, status);
  // Lengths, positions and the room the records take.
  int64_t elements = 0, units = 0;
  for (int k = 0; k < count; ++k) {
    table()[kSlots * k + 1] = shapeOf(k)[dim];
    const ListShape shape = operands.Shape(k, 'c');
    table()[kSlots * k + 2] = elements;
    elements += shape.records;
    const auto* payload = reinterpret_cast<const unsigned char*>(DataStack(ctx) + operands.Unit(k));
    units += operands.Entry(k)->size - (shape.first - payload) / 8;
  }
  if (units > INT32_MAX / 8 || elements > INT32_MAX / 4) return mark.Restore(ctx, kObjectTooLarge);
  if (const int status = PushBlob(ctx, BLOB_WORK, static_cast<int>(4 * elements), nullptr))
    return mark.Restore(ctx, status);
  const int32_t positionsUnit = ctx->dataUsed - EntryAtDepth(ctx, 0)->size;
  OperandWalk below(ctx, count, 2);  // below the table and the positions
  for (int k = 0; k < count; ++k) {
    const ListShape shape = below.Shape(k, 'c');
    auto* positions = reinterpret_cast<int32_t*>(DataStack(ctx) + positionsUnit) + table()[kSlots * k + 2];
    const auto* record = shape.first;
    for (int e = 0; e < shape.records; ++e) {
      positions[e] = static_cast<int32_t>((record - reinterpret_cast<const unsigned char*>(DataStack(ctx))) / 8);
      ListElementHeader h;
      std::memcpy(&h, record, sizeof h);
      record += 8 * (kElementHeaderUnits + int64_t{h.size});
    }
  }
  if (const int status = PushBlob(ctx, BLOB_WORK, static_cast<int>(8 * units), nullptr))
    return mark.Restore(ctx, status);
  // Nothing is pushed from here on: the addresses hold.
  uint64_t* base = DataStack(ctx);
  const int64_t* slots = table();
  const auto* positions = reinterpret_cast<const int32_t*>(base + positionsUnit);
  uint64_t* out = base + (ctx->dataUsed - EntryAtDepth(ctx, 0)->size);
  const auto lengthOf = [&](int k) {
    Dims d;
    d.count = kMaxDims;
    for (int i = 0; i < kMaxDims; ++i) d.size[i] = 1;
    d.size[dim] = static_cast<int32_t>(slots[kSlots * k + 1]);
    return d;
  };
  const auto startOf = [&](int k) { return slots[kSlots * k]; };
  int last = 0;
  for (int64_t r = 0; r < layout.numel; ++r) {
    const ConcatSource s = SourceOf(layout, count, r, lengthOf, startOf, &last);
    if (s.operand < 0) return mark.Restore(ctx, kIllegal);
    const int32_t at = positions[slots[kSlots * s.operand + 2] + s.index];
    ListElementHeader h;
    std::memcpy(&h, base + at, sizeof h);
    const int64_t recordUnits = kElementHeaderUnits + int64_t{h.size};
    std::memcpy(out, base + at, 8 * size_t(recordUnits));
    out += recordUnits;
  }
  // The records become a list, and a cell array of the result's shape.
  *EntryAtDepth(ctx, 0) = {VAL_LIST, static_cast<int32_t>(units), LIST_PLAIN};
  if (layout.numel > 0) {
    if (const int status = SetListDims(ctx, layout.result.count, layout.result.size))
      return mark.Restore(ctx, status);
  }
  DeleteValues(ctx, 1, count + extra + 2);
  return kOk;
}

// Structures and structure arrays: each element of the result is built as
// a structure with the union of the fields, then they become one structure
// array of the result's shape (a structure when there is one element).
// Three work values hold, per operand, its start and length along the
// dimension, its field count and where its element positions begin; the
// union of the fields; and the data-stack position of every element's
// first field record. Every element is then found in constant time, however
// many elements were pushed above the operands.
int ConcatenateStructs(InterpContext* ctx, int count, int extra, int dim) {
  const StackMark mark(ctx);
  constexpr int kSlots = 4;  // start, length, field count, first position
  constexpr int kWorkValues = 3;
  int64_t totalFields = 0, elements = 0;
  {
    OperandWalk operands(ctx, count, 0);
    for (int k = 0; k < count; ++k) {
      const ListShape shape = operands.Shape(k, '?');
      totalFields += shape.fieldCount < 0 ? 0 : shape.fieldCount;
      elements += shape.numel;
    }
  }
  if (totalFields > INT32_MAX / 4 || elements > INT32_MAX / 4) return kObjectTooLarge;
  if (const int status = PushBlob(ctx, BLOB_WORK, 8 * kSlots * count, nullptr)) return status;
  const int32_t tableUnit = ctx->dataUsed - EntryAtDepth(ctx, 0)->size;
  if (const int status = PushBlob(ctx, BLOB_WORK, static_cast<int>(4 * totalFields), nullptr))
    return mark.Restore(ctx, status);
  const int32_t fieldsUnit = ctx->dataUsed - EntryAtDepth(ctx, 0)->size;
  if (const int status = PushBlob(ctx, BLOB_WORK, static_cast<int>(4 * elements), nullptr))
    return mark.Restore(ctx, status);
  const int32_t positionsUnit = ctx->dataUsed - EntryAtDepth(ctx, 0)->size;
  const auto table = [&]() { return reinterpret_cast<int64_t*>(DataStack(ctx) + tableUnit); };
  const auto unionIds = [&]() { return reinterpret_cast<int32_t*>(DataStack(ctx) + fieldsUnit); };
  const auto positions = [&]() { return reinterpret_cast<int32_t*>(DataStack(ctx) + positionsUnit); };
  const auto recordAt = [&](int32_t unit) {
    return reinterpret_cast<const unsigned char*>(DataStack(ctx) + unit);
  };
  const auto unitOf = [&](const unsigned char* record) {
    return static_cast<int32_t>((record - reinterpret_cast<const unsigned char*>(DataStack(ctx))) / 8);
  };

  OperandWalk operands(ctx, count, kWorkValues);
  Layout layout;
  const auto shapeOf = [&](int k) { return operands.Dimensions(k); };
  const auto setStart = [&](int k, int64_t start) { table()[kSlots * k] = start; };
  if (const int status = PlanLayout(count, dim, shapeOf, setStart, &layout))
    return mark.Restore(ctx, status);
  // Lengths, field counts and the position of each element's fields.
  int64_t position = 0;
  for (int k = 0; k < count; ++k) {
    const ListShape shape = operands.Shape(k, '?');
    const int fields = shape.fieldCount < 0 ? 0 : shape.fieldCount;
    int64_t* slots = table() + kSlots * k;
    slots[1] = ListDimsOf(shape, nullptr)[dim];
    slots[2] = fields;
    slots[3] = position;
    int32_t* at = positions() + position;
    const unsigned char* record = shape.first;
    for (int e = 0; e < shape.numel; ++e) {
      at[e] = unitOf(record);
      for (int f = 0; f < fields; ++f) record = NextElementRecord(record);
    }
    position += shape.numel;
  }
  // The union of the fields, the last operand's first. An operand without
  // elements has no field records and adds none.
  int fieldCount = 0;
  for (int k = count - 1; k >= 0; --k) {
    const int64_t* slots = table() + kSlots * k;
    const int64_t first = slots[3];
    const int64_t end = k + 1 < count ? table()[kSlots * (k + 1) + 3] : position;
    if (first == end) continue;
    const unsigned char* record = recordAt(positions()[first]);
    for (int f = 0; f < slots[2]; ++f, record = NextElementRecord(record)) {
      const int id = ReadElementHeader(record).name;
      int32_t* ids = unionIds();
      bool known = false;
      for (int i = 0; i < fieldCount && !known; ++i) known = ids[i] == id;
      if (!known) ids[fieldCount++] = id;
    }
  }
  // The record of field `id` among the `fields` records from `unit`, or -1.
  const auto findField = [&](int32_t unit, int64_t fields, int id) -> int32_t {
    if (id == 0) return -1;
    const unsigned char* record = recordAt(unit);
    for (int64_t f = 0; f < fields; ++f, record = NextElementRecord(record))
      if (ReadElementHeader(record).name == id) return unitOf(record);
    return -1;
  };
  const auto hasField = [&](int32_t unit, int64_t fields, int id) {
    const unsigned char* record = recordAt(unit);
    for (int64_t f = 0; f < fields; ++f, record = NextElementRecord(record))
      if (ReadElementHeader(record).name == id) return true;
    return false;
  };
  const auto lengthOf = [&](int k) {
    Dims d;
    d.count = kMaxDims;
    for (int i = 0; i < kMaxDims; ++i) d.size[i] = 1;
    d.size[dim] = static_cast<int32_t>(table()[kSlots * k + 1]);
    return d;
  };
  const auto startOf = [&](int k) { return table()[kSlots * k]; };

  // Each element of the result in storage order, pushed above everything.
  int pushed = 0;
  int last = 0;
  for (int64_t r = 0; r < layout.numel; ++r) {
    const ConcatSource s = SourceOf(layout, count, r, lengthOf, startOf, &last);
    if (s.operand < 0) return mark.Restore(ctx, kIllegal);
    if (const int status = PushEmptyStruct(ctx)) return mark.Restore(ctx, status);
    const int64_t* slots = table() + kSlots * s.operand;
    const int64_t fields = slots[2];
    const int32_t group = positions()[slots[3] + s.index];
    const int32_t firstGroup = positions()[slots[3]];
    for (int f = 0; f < fieldCount; ++f) {
      const int id = unionIds()[f];
      const int32_t unit = findField(group, fields, id);
      int status = kOk;
      if (unit >= 0)
        status = PushElementAt(ctx, 0, unit - PayloadUnitAtDepth(ctx, 0));
      else if (hasField(firstGroup, fields, id))
        status = kUndefinedField;
      else
        status = PushEmptyMatrix(ctx);
      if (status == kOk) status = AppendStructField(ctx, id);
      if (status != kOk) return mark.Restore(ctx, status);
    }
    ++pushed;
  }
  int status = kOk;
  if (layout.numel == 0 || fieldCount == 0) {
    DeleteValues(ctx, 0, pushed);
    status = PushEmptyStruct(ctx);
  } else if (layout.numel > 1) {
    status = MakeList(ctx, pushed, false, nullptr, 0);
    if (status == kOk) status = ListToStructArray(ctx);
    if (status == kOk) status = SetListDims(ctx, layout.result.count, layout.result.size);
  }
  if (status != kOk) return mark.Restore(ctx, status);
  DeleteValues(ctx, 1, count + extra + kWorkValues);
  return kOk;
}

}  // namespace

int ConcatenateTop(InterpContext* ctx, int n, int dimension) {
  int count = n;
  int extra = 0;
  if (dimension < 0) {
    if (const int status = CheckArgCount(n, 1, kUnboundedArgs)) return status;
    int32_t value = 0;
    const int status = GetIntScalarArg(ctx, n - 1, false, &value);
    if (status != kOk) return status == kWrongType ? kWrongTypeBuiltin : status;
    dimension = value;
    count = n - 1;
    extra = 1;
  }
  const int dim = dimension - 1;
  if (dim < 0 || dim >= kMaxDims) return kBadDim;
  if (count == 0) {
    return ReplaceArgs(ctx, extra, PushEmptyMatrix(ctx));
  }
  if (count == 1) {
    DeleteValues(ctx, 1, extra);
    return kOk;
  }
  const ValueEntry* last = EntryAtDepth(ctx, 0);
  const bool cells = IsCellOperand(last), structs = IsStructOperand(last);
  for (int depth = 0; depth < count; ++depth) {
    const ValueEntry* e = EntryAtDepth(ctx, depth);
    const bool fits = cells ? IsCellOperand(e) : structs ? IsStructOperand(e) : IsArrayOperand(e);
    if (!fits) return kWrongTypeBuiltin;
  }
  if (cells) return ConcatenateCells(ctx, count, extra, dim);
  if (structs) return ConcatenateStructs(ctx, count, extra, dim);
  return ConcatenateArrays(ctx, count, extra, dim);
}

int HorzcatBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  int dimension = call.selector; return ConcatenateTop(ctx, n, dimension); }

int MakeListLiteral(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  bool named = false;
  for (int depth = 0; depth < n && !named; ++depth) named = IsNamedArgMarker(ctx, depth);
  if (!named) return MakeList(ctx, n, false, nullptr, 0);
  // Named: every item a pair, the marker below its value.
  if (n % 2 != 0) return kNamedArgNotAccepted;
  for (int depth = 0; depth < n; ++depth)
    if (IsNamedArgMarker(ctx, depth) != (depth % 2 == 1)) return kNamedArgNotAccepted;
  const StackMark mark(ctx);
  if (const int status = PushEmptyStruct(ctx)) return status;
  // Pairs in source order: the deepest first. A copy of each value goes in.
  for (int pair = n / 2 - 1; pair >= 0; --pair) {
    const int valueDepth = 2 * pair + 1;  // below the structure on top
    const int name = EntryAtDepth(ctx, valueDepth + 1)->aux;
    int status = DuplicateValues(ctx, valueDepth, 1);
    if (status == kOk) status = AppendStructField(ctx, name);
    if (status != kOk) return mark.Restore(ctx, status);
  }
  DeleteValues(ctx, 1, n);
  return kOk;
}

int StructmergeBuiltin(InterpContext* ctx, BuiltinCall) {
  if (const int status = CheckArgSignature(ctx, 2, "TT")) return status;
  ListShape a, b;
  GetListShapeArg(ctx, 1, 's', &a);
  GetListShapeArg(ctx, 0, 's', &b);
  if (a.numel != 1 && b.numel != 1) {
    const Dims da = ListDims(ctx, 1, nullptr), db = ListDims(ctx, 0, nullptr);
    if (da.count != db.count) return kIncompatibleSize;
    for (int i = 0; i < da.count; ++i)
      if (da.size[i] != db.size[i]) return kIncompatibleSize;
  }
  const StackMark mark(ctx);
  // The field table: s1's fields, then s2's others; each with its source
  // (1 s1, 0 s2), as pairs in a work value.
  int fa = 0, fb = 0;
  ListDims(ctx, 1, &fa);
  ListDims(ctx, 0, &fb);
  void* work = nullptr;
  if (const int status = PushBlob(ctx, BLOB_WORK, 8 * (fa + fb), &work)) return status;
  int fields = 0;
  for (int f = 1; f <= fa; ++f) {
    int id = 0;
    GetStructFieldId(ctx, 2, f, &id);
    auto* table = static_cast<int32_t*>(PayloadAtDepth(ctx, 0));
    table[2 * fields] = id;
    table[2 * fields + 1] = HasField(ctx, 1, id) ? 0 : 1;
    ++fields;
  }
  for (int f = 1; f <= fb; ++f) {
    int id = 0;
    GetStructFieldId(ctx, 1, f, &id);
    if (HasField(ctx, 2, id)) continue;
    auto* table = static_cast<int32_t*>(PayloadAtDepth(ctx, 0));
    table[2 * fields] = id;
    table[2 * fields + 1] = 0;
    ++fields;
  }
  const int numel = a.numel == 1 ? b.numel : a.numel;
  // Each element as a structure, above the table (at depth `pushed`).
  for (int k = 0; k < numel; ++k) {
    if (const int status = PushEmptyStruct(ctx)) return mark.Restore(ctx, status);
    for (int f = 0; f < fields; ++f) {
      const auto* table = static_cast<const int32_t*>(PayloadAtDepth(ctx, k + 1));
      const int id = table[2 * f];
      const bool fromFirst = table[2 * f + 1] != 0;
      // Above them: the table, then s2, then s1.
      const int sourceDepth = fromFirst ? k + 3 : k + 2;
      const int sourceCount = fromFirst ? a.numel : b.numel;
      int status = PushStructArrayField(ctx, sourceDepth, sourceCount == 1 ? 1 : k + 1, id);
      if (status == kOk) status = AppendStructField(ctx, id);
      if (status != kOk) return mark.Restore(ctx, status);
    }
  }
  int status = kOk;
  if (numel == 0) {
    status = PushEmptyStruct(ctx);
  } else if (numel != 1) {
    status = MakeList(ctx, numel, false, nullptr, 0);
    if (status == kOk) status = ListToStructArray(ctx);
    if (status == kOk) {
      const Dims d = ListDims(ctx, a.numel != 1 ? 3 : 2, nullptr);
      status = SetListDims(ctx, d.count, d.size);
    }
  }
  if (status != kOk) return mark.Restore(ctx, status);
  DeleteValues(ctx, 1, 3);
  return kOk;
}

}  // namespace oxe
