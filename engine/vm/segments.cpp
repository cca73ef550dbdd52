// Execution positions, and the instructions that drive switch and for
// statements: the case test, the two loop steps, making a range and taking
// its last value.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/vm/range_count.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"
#include "engine/vm/vm_calls.h"
#include "engine/vm/vm_internal.h"

namespace oxe {
namespace {

// The for-loop counter lives in bits 7 to 30 of the loop value's flags word;
// bits 0 to 6 keep the value's kind. A loop that would count past the field
// is refused rather than wrapped.
constexpr int32_t kKindBits = 0x7F;
constexpr int kCounterShift = 7;
constexpr uint32_t kMaxLoopIterations = (1u << 24) - 1;

constexpr int kAllColonsButSecond = 0xFFFD;
constexpr int kMaxIndices = 16;

struct Span {
  const int16_t* begin;
  int64_t words;
};

// In line: every call and return reads the position through it.
[[gnu::always_inline]] inline Span SegmentCode(InterpContext* ctx) {
  switch (ctx->segmentKind) {
    case SEGMENT_CODE_AREA:
      return {reinterpret_cast<const int16_t*>(CodeArea(ctx)), ctx->codeSize};
    case SEGMENT_DATA_STACK:
      return {reinterpret_cast<const int16_t*>(DataStack(ctx)), 4 * int64_t{ctx->dataUsed}};
    case SEGMENT_HEAP:
      return {reinterpret_cast<const int16_t*>(HeapBase(ctx)), 4 * int64_t{ctx->heapCells}};
    case SEGMENT_STATIC:
      return {VmServices().staticCode, VmServices().staticCode ? VmServices().staticCodeWords : 0};
    default:
      return {nullptr, 0};
  }
}

// The element of a one-element typed or logical array as a double (the real
// part of a complex one).
double ElementAsDouble(const void* element, int32_t code) {
  switch (code) {
    case ELEM_INT8: return *static_cast<const int8_t*>(element);
    case ELEM_UINT8: return *static_cast<const uint8_t*>(element);
    case ELEM_INT16: { int16_t x; std::memcpy(&x, element, 2); return x; }
    case ELEM_UINT16: { uint16_t x; std::memcpy(&x, element, 2); return x; }
    case ELEM_INT32: { int32_t x; std::memcpy(&x, element, 4); return x; }
    case ELEM_UINT32: { uint32_t x; std::memcpy(&x, element, 4); return x; }
    case ELEM_INT64: { int64_t x; std::memcpy(&x, element, 8); return static_cast<double>(x); }
    case ELEM_UINT64: { uint64_t x; std::memcpy(&x, element, 8); return static_cast<double>(x); }
    case ELEM_SINGLE: case ELEM_SINGLE_COMPLEX: { float x; std::memcpy(&x, element, 4); return x; }
    default: { double x; std::memcpy(&x, element, 8); return x; }
  }
}

double LoadDouble(const void* at) {
  double x;
  std::memcpy(&x, at, 8);
  return x;
}

// The switch value reduced to what the case test compares.
struct SwitchValue {
  bool empty = false;
  bool isText = false;
  double number = 0;
  const uint16_t* chars = nullptr;
  int length = 0;
};

int ReadSwitchValue(InterpContext* ctx, SwitchValue* s) {
  const ValueEntry* e = EntryAtDepth(ctx, 1);
  if (IsPlainNumeric(e->flags)) {
    if (e->size == 0) s->empty = true;
    else if (e->flags != VAL_REAL || e->size != 1) return kWrongType;
    else s->number = LoadDouble(PayloadAtDepth(ctx, 1));
    return kOk;
  }
  if (!IsBlob(e->flags)) return kWrongType;
  if (e->aux == BLOB_CHAR) {
    uint16_t* chars = nullptr;
    if (const int status = GetStringArg(ctx, 1, &chars, &s->length)) return status;
    s->isText = true;
    s->chars = chars;
    s->empty = s->length == 0;  // an empty text, like any empty value, matches no case
    return kOk;
  }
  if (e->aux != BLOB_ARRAY && e->aux != BLOB_LOGICAL) return kWrongType;
  // {element code, dimension count, dimensions}, then the elements.
  const auto* payload = static_cast<const unsigned char*>(PayloadAtDepth(ctx, 1));
  int32_t words[4];
  std::memcpy(words, payload, sizeof words);
  if (words[1] != 2) return kBadSize;
  if (words[2] == 0 || words[3] == 0) {
    s->empty = true;
    return kOk;
  }
  if (words[2] != 1 || words[3] != 1) return kBadSize;
  s->number = ElementAsDouble(payload + 8 * TypedHeaderUnits(2), words[0]);
  return kOk;
}

bool SameText(InterpContext* ctx, int depth, const SwitchValue& s, bool* same) {
  uint16_t* chars = nullptr;
  int length = 0;
  if (GetStringArg(ctx, depth, &chars, &length) != kOk) return false;
  *same = length == s.length && (length == 0 || std::memcmp(chars, s.chars, 2 * size_t(length)) == 0);
  return true;
}

// A case list: the first element that matches ends the test.
int MatchCaseList(InterpContext* ctx, const SwitchValue& s, bool* match) {
  int count = 0;
  if (const int status = GetListArg(ctx, 0, &count, nullptr)) return status;
  for (int k = 1; k <= count && !*match; ++k) {
    if (const int status = PushListElement(ctx, 0, k)) return status;
    const ValueEntry* e = EntryAtDepth(ctx, 0);
    int status = kOk;
    if (s.isText) {
      bool same = false;
      if (!SameText(ctx, 0, s, &same)) status = kWrongType;
      *match = same;
    } else if (IsBlob(e->flags) && (e->aux == BLOB_ARRAY || e->aux == BLOB_LOGICAL)) {
      status = kNotSupported;
    } else if (!IsPlainNumeric(e->flags)) {
      status = kWrongType;
    } else if (e->size > 1 || e->flags != VAL_REAL) {
      status = kBadSize;
    } else {
      *match = e->size == 1 && LoadDouble(PayloadAtDepth(ctx, 0)) == s.number;
    }
    DeleteValues(ctx, 0, 1);
    if (status != kOk) return status;
  }
  return kOk;
}

// A typed or logical case value: s == C, reshaped to a column, any. Works on
// a copy of C so that C stays in place when a step fails.
int MatchTypedCase(InterpContext* ctx, const SwitchValue& s, bool* match) {
  const BuiltinFunctionTable& b = BuiltinFunctions();
  if (!b[BuiltinFamily::eq] || !b[BuiltinFamily::reshape] || !b[BuiltinFamily::any]) return kNotSupported;
  const int32_t mark = ctx->typeTop;
  int status = DuplicateValues(ctx, 0, 1);
  if (status == kOk) status = PushRealScalar(ctx, s.number);
  if (status == kOk) status = b[BuiltinFamily::eq](ctx, {2, 1, '=', 0, 0});
  if (status == kOk) status = b[BuiltinFamily::reshape](ctx, {1, 1, 0, 0, 0});
  if (status == kOk) status = b[BuiltinFamily::any](ctx, {1, 1, 0, 0, 0});
  uint8_t truth = 0;
  if (status == kOk) status = PopBool(ctx, &truth);
  if (ctx->typeTop > mark) DeleteValues(ctx, 0, (ctx->typeTop - mark) / kEntryWords);
  *match = truth != 0;
  return status;
}

int MatchCase(InterpContext* ctx, const SwitchValue& s, bool* match) {
  const ValueEntry* c = EntryAtDepth(ctx, 0);
  if (IsListFamily(c->flags)) {
    if (c->aux != LIST_PLAIN) return kWrongType;
    return MatchCaseList(ctx, s, match);
  }
  if (IsBlob(c->flags) && c->aux == BLOB_CHAR) {
    if (!s.isText) return kWrongType;
    SameText(ctx, 0, s, match);
    return kOk;
  }
  // A text switch value compares only with texts.
  if (s.isText) return kWrongType;
  if (IsBlob(c->flags) && (c->aux == BLOB_ARRAY || c->aux == BLOB_LOGICAL))
    return MatchTypedCase(ctx, s, match);
  if (!IsPlainNumeric(c->flags)) return kWrongType;
  const auto* values = static_cast<const unsigned char*>(PayloadAtDepth(ctx, 0));
  const bool complex = IsComplexFlag(c->flags);
  const int64_t numel = complex ? c->size / 2 : c->size;
  if (numel == 1) {
    *match = LoadDouble(values) == s.number;
    return kOk;
  }
  for (int64_t i = 0; i < c->size && !*match; ++i) *match = LoadDouble(values + 8 * i) == s.number;
  return kOk;
}

// --- For loops over arrays and lists ----------------------------------------------------

int PushColumn(InterpContext* ctx, const ValueEntry& v, int32_t column) {
  const bool complex = IsComplexFlag(v.flags);
  const int64_t planeUnits = complex ? v.size / 2 : v.size;
  const int64_t rows = v.aux > 0 ? planeUnits / v.aux : 0;
  const int64_t units = complex ? 2 * rows : rows;
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity) return kStackOverflow;
  if (ctx->dataUsed + units >= ctx->dataCapacity) return kDataOverflow;
  const auto* from = reinterpret_cast<const unsigned char*>(PayloadAtDepth(ctx, 0));
  auto* to = reinterpret_cast<unsigned char*>(DataStack(ctx) + ctx->dataUsed);
  for (int64_t r = 0; r < rows; ++r) {
    std::memcpy(to + 8 * r, from + 8 * (r * v.aux + column), 8);
    if (complex) std::memcpy(to + 8 * (rows + r), from + 8 * (planeUnits + r * v.aux + column), 8);
  }
  ctx->dataUsed += static_cast<int32_t>(units);
  int32_t* entry = TypeStack(ctx) + ctx->typeTop;
  entry[0] = v.flags & kKindBits;
  entry[1] = static_cast<int32_t>(units);
  entry[2] = 1;
  ctx->typeTop += kEntryWords;
  return kOk;
}

// --- Loops over lists, cell arrays and typed arrays -----------------------------------
//
// Each step pushes the next element or column of the loop value without
// copying the value or finding the element from the first again: a loop of
// n steps costs what its elements cost.

// The cursor of the loop over the value whose payload starts at `unit`:
// its own when it has one, otherwise the oldest, made its own.
LoopListCursor& LoopCursorAt(InterpContext* ctx, int32_t unit) {
  for (LoopListCursor& c : ctx->loopListCursors)
    if (c.unit == unit && c.dataStack == ctx->dataStack) return c;
  LoopListCursor& c = ctx->loopListCursors[ctx->nextLoopListCursor];
  ctx->nextLoopListCursor = (ctx->nextLoopListCursor + 1) % kLoopListCursors;
  c = LoopListCursor{ctx->dataStack, unit, -1, 0, 0, 0, 0};
  return c;
}

// The first record of the elements step k takes (`group` records a step)
// of the list-family value `v` on top, whose records begin `first` units
// into its payload: from where step k - 1 left off when the loop's cursor
// has it, from the first record otherwise. Answers the value's element
// records in *records, and -1 past the last step.
int32_t StepRecord(InterpContext* ctx, const ValueEntry& v, int32_t first, int64_t group, uint32_t k,
                   int32_t* records) {
  const int32_t unit = ctx->dataUsed - v.size;
  const auto* payload = reinterpret_cast<const unsigned char*>(DataStack(ctx) + unit);
  const unsigned char* end = payload + 8 * int64_t{v.size};
  LoopListCursor& c = LoopCursorAt(ctx, unit);
  const bool goesOn = k >= 2 && c.step == k - 1 && c.units == v.size && c.at >= first && c.at < v.size &&
                      *reinterpret_cast<const uint64_t*>(payload + 8 * int64_t{c.at}) == c.first;
  if (goesOn) {
    *records = c.records;
  } else {
    int32_t n = 0;
    for (const unsigned char* r = payload + 8 * int64_t{first}; r < end; r = NextElementRecord(r)) ++n;
    *records = n;
  }
  // Counted first: no walk runs past the last record.
  if (int64_t{k} * group > *records) return -1;
  const unsigned char* record = goesOn ? SkipElementRecords(payload + 8 * int64_t{c.at}, group)
                                       : SkipElementRecords(payload + 8 * int64_t{first}, group * (int64_t{k} - 1));
  const auto at = static_cast<int32_t>((record - payload) / 8);
  c = LoopListCursor{ctx->dataStack, unit, v.size, k, at, *records, *reinterpret_cast<const uint64_t*>(record)};
  return at;
}

// Element k of the list on top; *done past the last.
int PushListStep(InterpContext* ctx, const ValueEntry& v, uint32_t k, bool* done) {
  int32_t records = 0;
  const int32_t at = StepRecord(ctx, v, 0, 1, k, &records);
  if (at < 0) {
    *done = true;
    return kOk;
  }
  return PushRecordCopy(ctx, ctx->dataUsed - v.size + at);
}

// Element k of the cell array of one row on top, as a cell array of one
// element; *done past the last, or for an empty one. False, nothing done,
// for any other cell array (its columns' elements lie apart, a row after
// the other), which the indexed read takes.
bool PushCellRowStep(InterpContext* ctx, const ValueEntry& v, uint32_t k, bool* done, int* status) {
  if (v.size < DimensionElementUnits(2)) return false;
  const auto* payload = reinterpret_cast<const unsigned char*>(DataStack(ctx) + ctx->dataUsed - v.size);
  int count = 0;
  const int32_t* dims = DimensionElementValues(payload, &count);
  if (count != 2 || dims[0] > 1) return false;
  if (dims[0] < 1 || dims[1] < 1) {
    *done = true;
    *status = kOk;
    return true;
  }
  const auto first = static_cast<int32_t>((NextElementRecord(payload) - payload) / 8);
  int32_t records = 0;
  const int32_t at = StepRecord(ctx, v, first, 1, k, &records);
  if (records != dims[1]) return false;  // not as its dimensions say: the indexed read decides
  if (at < 0) {
    *done = true;
    *status = kOk;
    return true;
  }
  const StackMark mark(ctx);
  constexpr int32_t kOneByOne[2] = {1, 1};
  if ((*status = PushRecordCopy(ctx, ctx->dataUsed - v.size + at)) == kOk &&
      (*status = MakeList(ctx, 1, false, nullptr, 0)) == kOk)
    *status = SetListDims(ctx, 2, kOneByOne);
  if (*status != kOk) mark.Restore(ctx);
  return true;
}

// Column k of the two-dimensional real typed array (characters, logicals,
// integers, singles) on top, copied straight from it; *done past the last,
// or for an empty one. False, nothing done, for any other value, which the
// indexed read takes.
bool PushTypedColumn(InterpContext* ctx, const ValueEntry& v, uint32_t k, bool* done, int* status) {
  if (!IsBlob(v.flags) || (v.aux != BLOB_ARRAY && v.aux != BLOB_CHAR && v.aux != BLOB_LOGICAL)) return false;
  constexpr int kHeaderBytes = 8 * TypedHeaderUnits(2);  // the header of two dimensions
  if (8 * int64_t{v.size} < kHeaderBytes) return false;
  const int32_t unit = ctx->dataUsed - v.size;
  int32_t head[4];
  std::memcpy(head, DataStack(ctx) + unit, sizeof head);
  const int width = ElementWidth(head[0]);
  const int64_t rows = head[2], columns = head[3];
  if (head[1] != 2 || width == 0 || IsComplexElementCode(head[0]) || rows < 0 || columns < 0 ||
      kHeaderBytes + rows * columns * width > 8 * int64_t{v.size})
    return false;
  if (rows * columns == 0 || k > columns) {
    *done = true;
    *status = kOk;
    return true;
  }
  if (kHeaderBytes + rows * width > INT32_MAX) return false;
  void* out = nullptr;
  if ((*status = PushBlob(ctx, v.aux, static_cast<int>(kHeaderBytes + rows * width), &out)) != kOk) return true;
  const int32_t column[4] = {head[0], 2, head[2], 1};
  std::memcpy(out, column, sizeof column);
  // Rows one after the other: the column's elements lie a row apart.
  const auto* from = reinterpret_cast<const unsigned char*>(DataStack(ctx) + unit) + kHeaderBytes +
                     (int64_t{k} - 1) * width;
  auto* to = static_cast<unsigned char*>(out) + kHeaderBytes;
  for (int64_t r = 0; r < rows; ++r) std::memcpy(to + r * width, from + r * columns * width, static_cast<size_t>(width));
  return true;
}

// V(:, k, :, ...) of any other array through the indexed read; 29 ends the loop.
int PushIndexedColumn(InterpContext* ctx, uint32_t k, bool* done) {
  int numel = 0;
  if (const int status = GetArraySize(ctx, 0, nullptr, nullptr, &numel)) return status;
  if (numel == 0) {
    *done = true;
    return kOk;
  }
  auto read = VmServices().ReadIndexed;
  if (read == nullptr) return kNotSupported;
  const int32_t mark = ctx->typeTop;
  int status = DuplicateValues(ctx, 0, 1);
  if (status == kOk) status = PushRealScalar(ctx, k);
  if (status == kOk) status = read(ctx, kMaxIndices, kAllColonsButSecond, false, 0, 1);
  if (status == kOk) return kOk;
  if (ctx->typeTop > mark) DeleteValues(ctx, 0, (ctx->typeTop - mark) / kEntryWords);
  if (status != kIndexOutOfRange) return status;
  *done = true;
  return kOk;
}

// --- For loops over ranges --------------------------------------------------------------

// Ranges of doubles and singles run by count: the loop value keeps the
// start, the step, the element count (computed once, by the rule the colon
// builtin follows) and the number of elements already taken, as a plain
// row [start step count k], complex when the start or step is. A range of
// singles has a fifth element, 1, and hands out its elements as singles.
// No such loop can run forever.
constexpr int kCountedColumns = kCountedRealColumns;
constexpr int kCountedSingleColumns = 5;

struct FloatRange {
  double start[2], step[2], end[2];  // real and imaginary parts
  bool complex, single;
};

int PushCountedRange(InterpContext* ctx, const FloatRange& r) {
  int64_t count = 0;
  const int status = r.complex ? CountComplexRange(r.start[0], r.start[1], r.step[0], r.step[1],
                                                   r.end[0], r.end[1], &count)
                               : CountDoubleRange(r.start[0], r.step[0], r.end[0], &count);
  if (status != kOk) return status;
  const int columns = r.single ? kCountedSingleColumns : kCountedColumns;
  double *re = nullptr, *im = nullptr;
  if (const int s = PushMatrix(ctx, 1, columns, &re, r.complex ? &im : nullptr)) return s;
  re[0] = r.start[0];
  re[1] = r.step[0];
  re[2] = static_cast<double>(count);
  re[3] = 0;
  if (r.single) re[4] = 1;
  if (im) {
    for (int i = 0; i < columns; ++i) im[i] = 0;
    im[0] = r.start[1];
    im[1] = r.step[1];
  }
  return kOk;
}

// Whether the value on top is a counted range; its columns then.
bool IsCountedRange(const ValueEntry* e, int* columns) {
  if (!IsPlainNumeric(e->flags)) return false;
  const int planes = IsComplexFlag(e->flags) ? 2 : 1;
  if (e->size != planes * e->aux) return false;  // one row
  if (e->aux != kCountedColumns && e->aux != kCountedSingleColumns) return false;
  *columns = e->aux;
  return true;
}

// Element k of a counted range whose row is `re` (and `im`).
void CountedElement(const double* re, const double* im, double k, double* x, double* y) {
  *x = re[0] + k * re[1];
  *y = im ? im[0] + k * im[1] : 0.0;
}

int PushRangeElement(InterpContext* ctx, double x, double y, bool complex, bool single) {
  if (!single) return complex ? PushComplexScalar(ctx, x, y) : PushRealScalar(ctx, x);
  const int32_t dims[2] = {1, 1};
  float *re = nullptr, *im = nullptr;
  if (const int status = PushSingleArray(ctx, 2, dims, &re, complex && y != 0 ? &im : nullptr))
    return status;
  *re = static_cast<float>(x);
  if (im) *im = static_cast<float>(y);
  return kOk;
}

int StepCountedRange(InterpContext* ctx, int columns, bool* done) {
  double *re = nullptr, *im = nullptr;
  GetRealMatrixArg(ctx, 0, nullptr, nullptr, &re, &im);
  const double count = re[2], k = re[3];
  if (!(k < count)) {
    *done = true;
    return kOk;
  }
  double x = 0, y = 0;
  CountedElement(re, im, k, &x, &y);
  if (const int status = PushRangeElement(ctx, x, y, im != nullptr, columns == kCountedSingleColumns))
    return status;
  GetRealMatrixArg(ctx, 1, nullptr, nullptr, &re, nullptr);
  re[3] = k + 1;
  return kOk;
}

// A range given as a row of two or three doubles or singles ([start end] or
// [start step end]) becomes a counted range in its place.
int CountRangeRow(InterpContext* ctx, int n) {
  double re[3] = {}, im[3] = {};
  bool single = false;
  double *dre = nullptr, *dim = nullptr;
  if (GetDoubleArrayArg(ctx, 0, nullptr, nullptr, nullptr, &dre, &dim) == kOk) {
    for (int i = 0; i < n; ++i) re[i] = dre[i], im[i] = dim ? dim[i] : 0.0;
  } else {
    float *sre = nullptr, *sim = nullptr;
    if (const int status = GetSingleArrayArg(ctx, 0, nullptr, nullptr, nullptr, &sre, &sim))
      return status;
    for (int i = 0; i < n; ++i) re[i] = sre[i], im[i] = sim ? sim[i] : 0.0;
    single = true;
  }
  FloatRange r{{re[0], im[0]}, {1, 0}, {re[n - 1], im[n - 1]}, false, single};
  if (n == 3) r.step[0] = re[1], r.step[1] = im[1];
  r.complex = r.start[1] != 0 || r.step[1] != 0;
  if (const int status = PushCountedRange(ctx, r)) return status;
  DeleteValues(ctx, 1, 1);
  return kOk;
}

// Ranges of integers run by count too: the loop value is an int64 row
// [start step count k code], `code` the element code of the range's class,
// in which each element start + k*step is handed out (the sums wrap as the
// class does, which a count in range never needs).
constexpr int kCountedIntegerColumns = 5;

int PushCountedIntegerRange(InterpContext* ctx, int32_t code, __int128 start, __int128 step,
                            __int128 end) {
  int64_t count = 0;
  if (const int status = CountIntegerRange(start, step, end, &count)) return status;
  const int32_t dims[2] = {1, kCountedIntegerColumns};
  void* elements = nullptr;
  if (const int status = PushIntegerArray(ctx, 2, dims, 8, false, &elements)) return status;
  const int64_t row[kCountedIntegerColumns] = {static_cast<int64_t>(start), static_cast<int64_t>(step),
                                               count, 0, code};
  std::memcpy(elements, row, sizeof row);
  return kOk;
}

// The int64 row of the counted integer range at `depth`, or null.
int64_t* CountedIntegerRow(InterpContext* ctx, int depth) {
  const ValueEntry* e = EntryAtDepth(ctx, depth);
  if (!IsBlob(e->flags) || e->aux != BLOB_ARRAY) return nullptr;
  int ndims = 0, numel = 0, size = 0;
  int32_t dims[kMaxDims];
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  if (GetIntegerArrayArg(ctx, depth, &ndims, dims, &numel, &size, &isUnsigned, &elements) != kOk ||
      size != 8 || isUnsigned || numel != kCountedIntegerColumns || dims[0] != 1)
    return nullptr;
  auto* row = static_cast<int64_t*>(elements);
  const int64_t code = row[4];
  return IsIntegerElementCode(static_cast<int32_t>(code)) && code == (code & 0xFF) ? row : nullptr;
}

int PushIntegerElement(InterpContext* ctx, const int64_t* row, int64_t k) {
  // Read before the push: the row lies in the block.
  const int32_t code = static_cast<int32_t>(row[4]);
  const uint64_t value = static_cast<uint64_t>(row[0]) + static_cast<uint64_t>(k) * static_cast<uint64_t>(row[1]);
  const int width = code & 0x7F;
  const int32_t dims[2] = {1, 1};
  void* element = nullptr;
  if (const int status = PushIntegerArray(ctx, 2, dims, width, (code & 128) != 0, &element)) return status;
  StoreIntegerElement(static_cast<unsigned char*>(element), width, static_cast<int64_t>(value));
  return kOk;
}

int StepCountedIntegerRange(InterpContext* ctx, bool* done) {
  const int64_t* row = CountedIntegerRow(ctx, 0);
  const int64_t count = row[2], k = row[3];
  if (k >= count) {
    *done = true;
    return kOk;
  }
  if (const int status = PushIntegerElement(ctx, row, k)) return status;
  CountedIntegerRow(ctx, 1)[3] = k + 1;
  return kOk;
}

// A range given as a row of two or three integers of one class becomes a
// counted one in its place.
int CountIntegerRow(InterpContext* ctx, int n) {
  int size = 0;
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  if (const int status = GetIntegerArrayArg(ctx, 0, nullptr, nullptr, nullptr, &size, &isUnsigned, &elements))
    return status;
  const auto* bytes = static_cast<const unsigned char*>(elements);
  __int128 r[3] = {};  // n is 2 or 3; zeroed so the optimiser sees every read defined
  for (int i = 0; i < n; ++i) {
    const int64_t v = LoadIntegerElement(bytes + i * size, size, isUnsigned != 0);
    r[i] = isUnsigned ? static_cast<__int128>(static_cast<uint64_t>(v)) : static_cast<__int128>(v);
  }
  const int32_t code = size | (isUnsigned ? 128 : 0);
  if (const int status = PushCountedIntegerRange(ctx, code, r[0], n == 3 ? r[1] : 1, r[n - 1])) return status;
  DeleteValues(ctx, 1, 1);
  return kOk;
}

// A range is a row of two or three elements.
int RangeLength(InterpContext* ctx, int* n) {
  int numel = 0;
  if (const int status = GetArraySize(ctx, 0, nullptr, nullptr, &numel)) return status;
  if (numel != 2 && numel != 3) return kBadSize;
  *n = numel;
  return kOk;
}


}  // namespace

// --- Positions ---------------------------------------------------------------------

CodePosition ResolvePosition(InterpContext* ctx) {
  const Span span = SegmentCode(ctx);
  const int64_t offset = ctx->execOffset;
  if (span.begin == nullptr || offset < 0 || offset % 2 != 0 || offset / 2 >= span.words) return {};
  return {span.begin + offset / 2, span.begin, span.begin + span.words};
}

const int16_t* GetInstructionPointer(InterpContext* ctx) { return ResolvePosition(ctx).ip; }

void SetInstructionPointer(InterpContext* ctx, const int16_t* address) {
  const Span span = SegmentCode(ctx);
  if (span.begin == nullptr) return;
  ctx->execOffset = static_cast<int32_t>(2 * (address - span.begin));
}

int CountIndexValues(int n, int mask) {
  if (n <= 0) return 0;
  if (mask == 0) return n;  // no colon, the common case
  const uint32_t bits = n >= 32 ? ~0u : (1u << n) - 1;
  return n - std::popcount(static_cast<uint32_t>(mask) & bits);
}

// --- Loop and switch instructions -------------------------------------------------------

int TestCase(InterpContext* ctx, bool* match) {
  *match = false;
  SwitchValue s;
  if (const int status = ReadSwitchValue(ctx, &s)) return status;
  if (!s.empty) {
    if (const int status = MatchCase(ctx, s, match)) return status;
  }
  DeleteValues(ctx, 0, 1);
  return kOk;
}

int StepForArray(InterpContext* ctx, bool* done) {
  *done = false;
  ValueEntry* v = EntryAtDepth(ctx, 0);
  const int32_t saved = v->flags;
  const int32_t kind = saved & kKindBits;
  if (!IsPlainNumeric(kind) && !IsListFamily(kind) &&
      !(IsBlob(kind) && (v->aux == BLOB_ARRAY || v->aux == BLOB_CHAR || v->aux == BLOB_LOGICAL)))
    return kWrongTypeBuiltin;
  const uint32_t k = (static_cast<uint32_t>(saved) >> kCounterShift) + 1;
  // The value is examined without its counter, so that every reader sees a
  // value of the normal form.
  v->flags = kind;
  const ValueEntry clean = *v;
  int status = kOk;
  if (IsListFamily(kind) && clean.aux == LIST_PLAIN) {
    status = PushListStep(ctx, clean, k, done);
  } else if (IsPlainNumeric(kind)) {
    if (static_cast<uint32_t>(clean.aux) < k) *done = true;
    else status = PushColumn(ctx, clean, static_cast<int32_t>(k - 1));
  } else if (!(kind == VAL_LIST && clean.aux == LIST_CELL && PushCellRowStep(ctx, clean, k, done, &status)) &&
             !PushTypedColumn(ctx, clean, k, done, &status)) {
    status = PushIndexedColumn(ctx, k, done);
  }
  if (status == kOk && !*done && k > kMaxLoopIterations) {
    DeleteValues(ctx, 0, 1);
    status = kObjectTooLarge;
  }
  if (status != kOk || *done) {
    EntryAtDepth(ctx, 0)->flags = saved;
    return status;
  }
  EntryAtDepth(ctx, 1)->flags = kind | static_cast<int32_t>(k << kCounterShift);
  return kOk;
}

int StepForRange(InterpContext* ctx, bool* done) {
  *done = false;
  int status = kOk;
  if (StepRealRow(ctx, done, &status)) return status;
  int columns = 0;
  if (IsCountedRange(EntryAtDepth(ctx, 0), &columns)) return StepCountedRange(ctx, columns, done);
  if (CountedIntegerRow(ctx, 0) != nullptr) return StepCountedIntegerRange(ctx, done);
  int n = 0;
  if (const int status = RangeLength(ctx, &n)) return status;
  if (GetDoubleArrayArg(ctx, 0, nullptr, nullptr, nullptr, nullptr, nullptr) == kOk ||
      GetSingleArrayArg(ctx, 0, nullptr, nullptr, nullptr, nullptr, nullptr) == kOk) {
    if (const int status = CountRangeRow(ctx, n)) return status;
    IsCountedRange(EntryAtDepth(ctx, 0), &columns);
    return StepCountedRange(ctx, columns, done);
  }
  if (const int status = CountIntegerRow(ctx, n)) return status;
  return StepCountedIntegerRange(ctx, done);
}

int MakeRange(InterpContext* ctx, int n) {
  if (n != 2 && n != 3) return kIllegal;
  // The bounds are read where they lie, in their common class; nothing is
  // converted, so a refusal leaves them as they were.
  RangeBounds b;
  if (const int status = ReadRangeBounds(ctx, n, &b)) return status;
  int status;
  if (b.common == ELEM_DOUBLE || b.common == ELEM_SINGLE) {
    FloatRange r{{b.start[0], b.start[1]}, {b.step[0], b.step[1]}, {b.end[0], b.end[1]},
                 b.start[1] != 0 || b.step[1] != 0, b.common == ELEM_SINGLE};
    // A complex end with a real start and step runs along the real axis.
    if (!r.complex) r.end[1] = 0;
    status = PushCountedRange(ctx, r);
  } else {
    status = PushCountedIntegerRange(ctx, b.common, b.startInt, b.stepInt, b.endInt);
  }
  if (status != kOk) return status;
  DeleteValues(ctx, 1, n);
  return kOk;
}

int ReplaceRangeByLast(InterpContext* ctx) {
  int columns = 0;
  if (!IsCountedRange(EntryAtDepth(ctx, 0), &columns) && CountedIntegerRow(ctx, 0) == nullptr) {
    int n = 0;
    if (const int status = RangeLength(ctx, &n)) return status;
    const int status =
        GetIntegerArrayArg(ctx, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == kOk
            ? CountIntegerRow(ctx, n)
            : CountRangeRow(ctx, n);
    if (status != kOk) return status;
    IsCountedRange(EntryAtDepth(ctx, 0), &columns);
  }
  if (const int64_t* row = CountedIntegerRow(ctx, 0)) {
    const int status = row[2] >= 1 ? PushIntegerElement(ctx, row, row[2] - 1) : PushVoid(ctx);
    if (status != kOk) return status;
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  // The last element taken, or the void value when the loop takes none: a
  // loop over an empty range leaves its variable as it was, and a store of
  // the void value stores nothing.
  double *re = nullptr, *im = nullptr;
  GetRealMatrixArg(ctx, 0, nullptr, nullptr, &re, &im);
  const double count = re[2];
  int status;
  if (count >= 1) {
    double x = 0, y = 0;
    CountedElement(re, im, count - 1, &x, &y);
    status = PushRangeElement(ctx, x, y, im != nullptr, columns == kCountedSingleColumns);
  } else {
    status = PushVoid(ctx);
  }
  if (status != kOk) return status;
  DeleteValues(ctx, 1, 1);
  return kOk;
}

}  // namespace oxe
