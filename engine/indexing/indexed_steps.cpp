// Indexing statements done in one step (see indexed_steps.h). Each form
// below repeats, for its plain case, what the instructions do one by one:
// PushReference, the subscripts' pushes, PushIndexEnd, then
// ReadIndexedThroughReference's real-matrix case, ReadField and
// ResolveReference, IndexedAssignThroughReference's in-place cases
// (AssignScalarInPlace, AssignElementInPlace), StepIntoElement with
// StoreThroughReference, on the variable's cell directly.
#include "engine/indexing/indexed_steps.h"

#include <array>
#include <cmath>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/values/push.h"
#include "engine/indexing/append_plans.h"
#include "engine/indexing/cell_append.h"
#include "engine/indexing/cell_edit.h"
#include "engine/indexing/held_values.h"
#include "engine/context.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/code/identifiers.h"
#include "engine/values/list_memory.h"
#include "engine/code/opcodes.h"
#include "engine/indexing/references.h"
#include "engine/vm/scalar_variables.h"
#include "engine/values/values.h"
#include "engine/values/variables.h"

namespace oxe {
namespace {

constexpr int kMostSubscripts = 2;
// The elements of a list or a cell array near enough its start to be
// walked to.
constexpr int64_t kElementsWalkedTo = 8;


// The reference the general path would make to it, as Designated.
Designated DesignatedOf(const Held& held, int variable) {
  Designated e;
  e.flags = held.record.flags;
  e.size = held.record.size;
  e.aux = held.record.aux;
  e.payload = held.payload;
  e.block = held.block;
  e.offset = 0;
  e.variable = variable;
  return e;
}

// A held list's records and where its last element begins.
void ListRecords(InterpContext* ctx, Held& held, int variable, int32_t* records, int32_t* last) {
  if (held.records < 0) HeldListRecords(ctx, DesignatedOf(held, variable), 1, &held.records, &held.last);
  *records = held.records;
  *last = held.last;
}

// The shape `end` reads (IndexedShape) for the plain kinds: a real matrix,
// a character array, a list, a two-dimensional cell or structure array.
bool ShapeOf(InterpContext* ctx, Held& held, int variable, int32_t* dims) {
  const ListElementHeader& r = held.record;
  if (r.flags == VAL_REAL) {
    dims[0] = r.aux > 0 ? r.size / r.aux : 0;
    dims[1] = r.aux;
    return true;
  }
  if (r.flags == VAL_BLOB && r.aux == BLOB_CHAR && r.size >= 2) {
    int32_t head[4];
    std::memcpy(head, held.payload, sizeof head);
    if (head[0] != ELEM_UINT16 || head[1] != 2) return false;
    dims[0] = head[2], dims[1] = head[3];
    return true;
  }
  if (!IsListFamily(r.flags)) return false;
  if (r.aux == LIST_PLAIN) {
    int32_t records = 0, last = -1;
    ListRecords(ctx, held, variable, &records, &last);
    dims[0] = records > 0 ? 1 : 0;
    dims[1] = records;
    return true;
  }
  int32_t values[3];
  if (r.aux == LIST_CELL && ReadDims(held.payload, r.size, 2, values)) {
    dims[0] = values[0], dims[1] = values[1];
    return true;
  }
  if (r.aux == LIST_STRUCT_ARRAY && ReadDims(held.payload, r.size, 3, values)) {
    dims[0] = values[0], dims[1] = values[1];
    return true;
  }
  return false;
}

bool IsWholeIndex(double x) { return x >= 1 && x < 2e9 && WholeWithinRange(x); }

// What the subscripts decoded to.
struct Subscripts {
  int n = 0;
  double values[kMostSubscripts] = {};
  int counted = 0;
  const int16_t* next = nullptr;  // the instruction after them
};

// Decodes the subscript pushes from `p`: each a variable holding a real
// scalar, a literal, or `end` (IndexedShape's value for position k of n),
// a variable or `end` with a literal added or taken away (i + 1, end - 1).
// `n` is not known before the final instruction, which DecodeSubscripts'
// caller checks against each end's.
bool DecodeSubscripts(InterpContext* ctx, int frame, Held& held, int variable, const int16_t* p,
                      const int16_t* end, Subscripts* s, int* endN, bool* rangeEnd) {
  *endN = -1;
  *rangeEnd = false;
  // + c or - c after a subscript's value x: the literal's push and the
  // operator, applied as the operator applies them to two real scalars.
  auto addLiteral = [&](double* x) {
    if (end - p < 3 || (Unsigned(p[0]) != OP_PUSH_ONE && Unsigned(p[0]) != OP_PUSH_WORD)) return;
    const bool word = Unsigned(p[0]) == OP_PUSH_WORD;
    const int16_t* q = p + (word ? 2 : 1);
    const uint32_t arithmetic = end - q >= 1 ? Unsigned(q[0]) : 0;
    if (arithmetic != OP_PLUS && arithmetic != OP_MINUS) return;
    const double c = word ? p[1] : 1;
    *x = arithmetic == OP_PLUS ? *x + c : *x - c;
    s->counted += (word ? 1 : 0) + 1;
    p = q + 1;
  };
  for (;;) {
    if (end - p < 1) return false;
    const uint32_t op = Unsigned(p[0]);
    double x = 0;
    switch (op) {
      case OP_LOAD: {
        if (end - p < 2) return false;
        const unsigned char* const value = RealScalarAt(ctx, frame, p[1]);
        if (value == nullptr) return false;
        x = ReadScalarAt(value);
        p += 2;
        s->counted += 1;
        addLiteral(&x);
        break;
      }
      case OP_PUSH_WORD:
        if (end - p < 2) return false;
        x = p[1];
        p += 2;
        s->counted += 1;
        break;
      case OP_PUSH_ONE:
      case OP_PUSH_ZERO:
        x = op == OP_PUSH_ONE ? 1 : 0;
        p += 1;
        break;
      case OP_INDEX_END: {
        if (end - p < 4) return false;
        const int depth = p[1], k = p[2], n = p[3];
        // end of position k of n, the reference below the subscripts before
        // it; or the end of the only position as a range's upper bound, the
        // lower one below it (lo:end), which only the range form takes
        const bool upperBound = s->n == 1 && k == 1 && n == 1;
        if (depth != s->n || (k != s->n + 1 && !upperBound) || n < 1 || n > kMostSubscripts ||
            (*endN >= 0 && *endN != n))
          return false;
        *endN = n;
        if (upperBound) *rangeEnd = true;
        int32_t dims[2];
        if (!ShapeOf(ctx, held, variable, dims)) return false;
        x = k < n ? dims[k - 1] : (k == 1 ? double(dims[0]) * dims[1] : dims[1]);
        p += 4;
        s->counted += 1;
        addLiteral(&x);
        break;
      }
      default:
        s->next = p;
        return true;
    }
    if (s->n == kMostSubscripts) return false;
    s->values[s->n++] = x;
  }
}

// --- Reads -------------------------------------------------------------------------------------

// a(i), a(i, j) from a real matrix (ReadIndexedThroughReference's hot case).
bool ReadReal(InterpContext* ctx, const Held& held, const Subscripts& s, double* x) {
  const ListElementHeader& r = held.record;
  if (r.flags != VAL_REAL || r.aux <= 0) return false;
  const int64_t columns = r.aux, rows = r.size / r.aux;
  int64_t p = 0;
  if (s.n == 1) {
    const double i = s.values[0];
    if (!(i >= 1 && i <= double(rows * columns)) || !WholeWithinRange(i)) return false;
    p = int64_t(i) - 1;
  } else {
    const double i = s.values[0], j = s.values[1];
    if (!(i >= 1 && i <= double(rows)) || !WholeWithinRange(i)) return false;
    if (!(j >= 1 && j <= double(columns)) || !WholeWithinRange(j)) return false;
    p = (int64_t(i) - 1) * columns + int64_t(j) - 1;
  }
  std::memcpy(x, held.payload + 8 * p, sizeof *x);
  (void)ctx;
  return true;
}

bool PushReal(InterpContext* ctx, double x) {
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity || ctx->dataUsed + 1 >= ctx->dataCapacity) return false;
  std::memcpy(DataStack(ctx) + ctx->dataUsed, &x, sizeof x);
  ctx->dataUsed += 1;
  int32_t* entry = TypeStack(ctx) + ctx->typeTop;
  entry[0] = VAL_REAL, entry[1] = 1, entry[2] = 1;
  ctx->typeTop += kEntryWords;
  return true;
}

// A copy of the value of the element or field record at `record` pushed,
// as ResolveReference pushes what a reference designates; false, nothing
// changed, without the room it wants (the reference's own units given
// back).
[[gnu::always_inline]] inline bool PushRecordValue(InterpContext* ctx, const unsigned char* record) {
  const ListElementHeader h = ReadElementHeader(record);
  if (int64_t{ctx->dataUsed} + h.size > ctx->dataCapacity - 16) return false;
  std::memcpy(DataStack(ctx) + ctx->dataUsed, record + 16, 8 * size_t(h.size));
  ctx->dataUsed += h.size;
  auto* entry = reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop);
  *entry = {h.flags, h.size, h.aux};
  ctx->typeTop += kEntryWords;
  return true;
}

// The entry of the real matrix of `count` elements, `columns` to a row,
// whose units were just written on top of the data stack (the room was
// asked before they were).
void EndRealPush(InterpContext* ctx, int64_t count, int64_t columns) {
  ctx->dataUsed += static_cast<int32_t>(count);
  auto* entry = reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop);
  *entry = {VAL_REAL, static_cast<int32_t>(count), static_cast<int32_t>(columns)};
  ctx->typeTop += kEntryWords;
}

// v(lo:hi) from a real matrix, lo and hi whole numbers within it and lo at
// most hi (the colon's range, then ReadIndexedThroughReference's selection
// of one subscript): the elements lo to hi, which lie one after another,
// pushed as a column when v is one, as a row otherwise.
bool PushRealRange(InterpContext* ctx, const Held& held, const Subscripts& s) {
  const ListElementHeader& r = held.record;
  if (r.flags != VAL_REAL || r.aux <= 0) return false;
  const double lo = s.values[0], hi = s.values[1];
  if (!(lo >= 1 && lo <= hi && hi <= double(r.size)) || !WholeWithinRange(lo) || !WholeWithinRange(hi)) return false;
  const int64_t first = int64_t(lo) - 1, count = int64_t(hi) - first;
  if (int64_t{ctx->dataUsed} + count >= ctx->dataCapacity) return false;
  std::memcpy(DataStack(ctx) + ctx->dataUsed, held.payload + 8 * first, 8 * size_t(count));
  EndRealPush(ctx, count, r.aux == 1 ? 1 : count);
  return true;
}

// The colon masks of a read of two positions, one of them a bare ':' that
// pushes nothing: a(i, :) and a(:, j).
constexpr int kColonSecond = 2;
constexpr int kColonFirst = 1;

// a(i, :) and a(:, j) from a real matrix (ReadIndexedThroughReference's
// selection of a whole row or column): the row, whose elements lie one after
// another (rows are stored one after the other), or the column, pushed as
// the general read pushes them. An empty selection is left to it.
bool PushRealRowOrColumn(InterpContext* ctx, const Held& held, double k, bool row) {
  const ListElementHeader& r = held.record;
  if (r.flags != VAL_REAL || r.aux <= 0) return false;
  const int64_t columns = r.aux, rows = r.size / r.aux;
  const int64_t count = row ? columns : rows;
  if (!(k >= 1 && k <= double(row ? rows : columns)) || !WholeWithinRange(k) || count < 1) return false;
  if (int64_t{ctx->dataUsed} + count >= ctx->dataCapacity) return false;
  uint64_t* const to = DataStack(ctx) + ctx->dataUsed;
  const auto* const from = reinterpret_cast<const uint64_t*>(held.payload);
  const int64_t line = int64_t(k) - 1;
  if (row) {
    std::memcpy(to, from + line * columns, 8 * size_t(count));
  } else {
    for (int64_t i = 0; i < rows; ++i) std::memcpy(to + i, from + i * columns + line, 8);
  }
  EndRealPush(ctx, count, row ? count : 1);
  return true;
}

// c{i} from a list or a cell array (StepIntoContainer's case of one whole
// subscript, then ResolveReference): the element's record found as the
// step finds it, and a copy of its value pushed.
bool PushElement(InterpContext* ctx, Held& held, int variable, const Subscripts& s) {
  if (s.n != 1 || !IsListFamily(held.record.flags)) return false;
  const int32_t aux = held.record.aux;
  if (aux != LIST_PLAIN && aux != LIST_CELL) return false;
  const double i = s.values[0];
  if (!(i >= 1 && i <= 2147483647.0) || !WholeWithinRange(i)) return false;
  const int64_t p = int64_t(i) - 1;
  const unsigned char* const first = aux == LIST_PLAIN ? held.payload : NextElementRecord(held.payload);
  const unsigned char* record = nullptr;
  int32_t dims[2];
  if (p < kElementsWalkedTo && (aux == LIST_PLAIN || (ReadDims(held.payload, held.record.size, 2, dims) &&
                                                      p < int64_t{dims[0]} * dims[1]))) {
    // Near the start of a list or a cell array: walked to, in fewer steps
    // than what is remembered of the list is looked up (which a read
    // leaves as it was).
    const unsigned char* const end = held.payload + 8 * int64_t{held.record.size};
    record = first;
    for (int64_t k = 0; k < p && record < end; ++k) record = NextElementRecord(record);
    if (record >= end) return false;
  } else {
    int32_t records = 0, last = -1;
    if (aux == LIST_PLAIN) ListRecords(ctx, held, variable, &records, &last);
    ElementVector vector;
    if (!ReadElementVector(aux, held.payload, held.record.size, records, &vector) || p >= vector.numel) return false;
    const Designated e = DesignatedOf(held, variable);
    record = RememberedLastElement(ctx, e, vector.numel, 1, p);
    if (record == nullptr) record = ReachHeldRecord(ctx, e, first, p);
    if (record == nullptr) return false;
  }
  return PushRecordValue(ctx, record);
}

// --- Assignments ---------------------------------------------------------------------------------

void PopValue(InterpContext* ctx, const StepValue& v) {
  ctx->typeTop -= kEntryWords;
  ctx->dataUsed -= v.entry.size;
}

// a(i) = x, a(i, j) = x into a real matrix (AssignScalarInPlace).
int AssignReal(InterpContext* ctx, Held& held, const Subscripts& s, const StepValue& v, bool* done) {
  if (v.entry.flags != VAL_REAL || v.entry.size != 1 || v.entry.aux != 1) return kOk;
  if (held.record.flags != VAL_REAL) return kOk;
  for (int k = 0; k < s.n; ++k)
    if (!IsWholeIndex(s.values[k])) return kOk;
  const int64_t columns = held.record.aux, rows = columns > 0 ? held.record.size / columns : 0;
  const int64_t numel = rows * columns;
  int64_t p = 0;
  bool append = false, widens = false;
  if (s.n == 1) {
    p = int64_t(s.values[0]) - 1;
    if (p > numel) return kOk;
    append = p == numel;
    if (append && !(rows <= 1 || columns == 1)) return kOk;
  } else {
    const int64_t i = int64_t(s.values[0]) - 1, j = int64_t(s.values[1]) - 1;
    // Past the end: a row lengthened (x(1, end + 1) = k), or a column
    // (x(end + 1, 1) = k), each lying end to end.
    widens = i == 0 && j == columns && rows == 1;
    if (!widens && (j >= columns || i > rows)) return kOk;
    if (i == rows) {
      if (columns != 1) return kOk;
      append = true;
    }
    append = append || widens;
    p = widens ? numel : i * columns + j;
  }
  double x;
  std::memcpy(&x, v.payload, sizeof x);
  if (append) {
    const uint32_t cells = HeapHeaderAt(ctx, held.block - 1) & kHeapSizeMask;
    uint64_t* cell = HeapBase(ctx) + held.block;
    if (cells > kElementHeaderUnits + int64_t{held.record.size}) {
      // The variable grows into its spare room.
      ListElementHeader h = ReadElementHeader(cell);
      h.size += 1;
      std::memcpy(cell, &h, sizeof h);
    } else {
      int32_t block = held.block;
      if (const int status = GrowRecordInBlock(ctx, &block, 0, 1, -1)) return status;
      Rehome(held, block);
      held.block = block;
      cell = HeapBase(ctx) + block;
    }
    ListElementHeader h = ReadElementHeader(cell);
    if (numel == 0) h.aux = 1;
    else if (s.n == 1 ? rows == 1 : widens) h.aux = static_cast<int32_t>(columns + 1);
    std::memcpy(cell, &h, sizeof h);
    held.payload = reinterpret_cast<unsigned char*>(cell + kElementHeaderUnits);
  }
  std::memcpy(held.payload + 8 * p, &x, sizeof x);
  *done = true;
  return kOk;
}

// s(i) = ch into a character array (AssignElementInPlace).
int AssignChar(InterpContext* ctx, Held& held, const Subscripts& s, const StepValue& v, bool* done) {
  if (s.n != 1 || held.record.flags != VAL_BLOB || held.record.aux != BLOB_CHAR || !IsWholeIndex(s.values[0]))
    return kOk;
  CharWrite w;
  if (!PlanCharWrite(held.payload, held.record.size, v.entry, v.payload, int64_t(s.values[0]) - 1, &w)) return kOk;
  if (w.units > 0) {
    int32_t block = held.block;
    if (const int status = GrowRecordInBlock(ctx, &block, 0, w.units, -1)) return status;
    Rehome(held, block);
    held.block = block;
    held.payload = reinterpret_cast<unsigned char*>(HeapBase(ctx) + block + kElementHeaderUnits);
  }
  WriteChar(held.payload, held.record.size, w);
  *done = true;
  return kOk;
}

// Grows the held value's root record by `units` at its end; the new room
// begins at the returned unit offset from the cell's start.
int GrowHeld(InterpContext* ctx, Held& held, int32_t units, int32_t* at) {
  *at = kElementHeaderUnits + held.record.size;
  int32_t block = held.block;
  if (const int status = GrowRecordInBlock(ctx, &block, 0, units, -1)) return status;
  Rehome(held, block);
  held.block = block;
  uint64_t* cell = HeapBase(ctx) + block;
  held.record = ReadElementHeader(cell);
  held.payload = reinterpret_cast<unsigned char*>(cell + kElementHeaderUnits);
  return kOk;
}

// c(i) = {v} appended to a cell array, or in place of one of its elements
// (AssignElementInPlace).
// c{i, j} = v, c(i, j) = {v} and r(i, j).f = v on a list, a cell array
// or a structure array that is a vector: the element's linear index, when
// the other subscript is 1, along a row (a list, or one row: i is 1) or a
// column (one column: j is 1), one past the end among them. One element
// grows into a row only, as the steps grow it (LongerVector): (2, 1) is
// left to the general path.
bool AsLinearSubscript(const Held& held, Subscripts* s) {
  if (s->n != 2) return s->n == 1;
  const int32_t aux = held.record.aux;
  int32_t dims[3] = {1, 1, 0};  // (a list's are not read)
  if (!IsListFamily(held.record.flags) || (aux != LIST_PLAIN && aux != LIST_CELL && aux != LIST_STRUCT_ARRAY) ||
      (aux != LIST_PLAIN && !ReadDims(held.payload, held.record.size, aux == LIST_CELL ? 2 : 3, dims)))
    return false;
  // Subscripts that are no whole numbers of at least 1 are left to the
  // general path (as one subscript, the steps check theirs).
  const double i = s->values[0], j = s->values[1];
  if (!IsWholeIndex(i) || !IsWholeIndex(j)) return false;
  int64_t linear = 0;
  if (!LinearIndexOnVector(aux, dims, int64_t(i) - 1, int64_t(j) - 1, &linear)) return false;
  s->n = 1;
  s->values[0] = double(linear + 1);
  return true;
}

int AssignCell(InterpContext* ctx, Held& held, int variable, const Subscripts& s, const StepValue& v, bool* done) {
  if (s.n != 1 || !IsListFamily(held.record.flags) || held.record.aux != LIST_CELL || !IsWholeIndex(s.values[0]))
    return kOk;
  const int64_t p = int64_t(s.values[0]) - 1;
  CellAppend a;
  if (!PlanCellAppend(held.payload, held.record.size, v.entry, v.payload, p, &a)) {
    const unsigned char* single = nullptr;
    int32_t units = 0;
    int32_t dims[2];
    if (!ReadDims(held.payload, held.record.size, 2, dims) || p >= int64_t{dims[0]} * dims[1] ||
        !SingleElementRecord(v.entry, v.payload, &single, &units))
      return kOk;
    const unsigned char* record =
        ReachHeldRecord(ctx, DesignatedOf(held, variable), NextElementRecord(held.payload), p);
    if (record == nullptr) return kOk;
    const ListElementHeader h = ReadElementHeader(single);
    if (!HasSpareRoom(ctx, held, int64_t{h.size} - ReadElementHeader(record).size)) return kOk;
    const auto* cell = reinterpret_cast<const unsigned char*>(HeapBase(ctx) + held.block);
    int32_t block = held.block;
    const int status = ReplaceRecordInBlock(ctx, &block, static_cast<int32_t>((record - cell) / 8),
                                            ValueEntry{h.flags, h.size, h.aux}, single + 8 * kElementHeaderUnits);
    if (block != held.block) Rehome(held, block);
    if (status != kOk) return status;
    *done = true;
    return kOk;
  }
  int32_t at = 0;
  if (const int status = GrowHeld(ctx, held, a.units, &at)) return status;
  uint64_t* cell = HeapBase(ctx) + held.block;
  std::memcpy(cell + at, a.record, 8 * size_t(a.units));
  std::memcpy(held.payload + 32, a.longer, sizeof a.longer);
  if (p + 1 <= INT32_MAX) RememberList(ctx, held.block, 0, held.record.size, static_cast<int32_t>(p + 1), at);
  *done = true;
  return kOk;
}

// c(i, :) = v: a row appended to a cell array of one or more columns (see
// PlanCellRowAppend), in its cell, which keeps spare room.
int AssignCellRow(InterpContext* ctx, Held& held, const Subscripts& s, const StepValue& v, bool* done) {
  if (s.n != 1 || !IsListFamily(held.record.flags) || held.record.aux != LIST_CELL || !IsWholeIndex(s.values[0]))
    return kOk;
  CellRowAppend a;
  if (!PlanCellRowAppend(held.payload, held.record.size, v.entry, v.payload, int64_t(s.values[0]) - 1, &a))
    return kOk;
  const int64_t count = int64_t{a.longer[0]} * a.longer[1];
  int32_t at = 0;
  if (const int status = GrowHeld(ctx, held, a.units, &at)) return status;
  uint64_t* cell = HeapBase(ctx) + held.block;
  std::memcpy(cell + at, a.records, 8 * size_t(a.units));
  std::memcpy(held.payload + 32, a.longer, sizeof a.longer);
  if (count <= INT32_MAX)
    RememberList(ctx, held.block, 0, held.record.size, static_cast<int32_t>(count), at + a.lastAt);
  else
    ForgetListMemory(ctx);
  *done = true;
  return kOk;
}

// c{i} = v, r(i).f = v: the element just past the end of a vector is
// appended as the element step appends it (a [] record, a group of []
// records named like the first element's) and then receives the value,
// as the store through the reference puts it there; the last element
// receives it in place.
int AssignElement(InterpContext* ctx, Held& held, int variable, const Subscripts& s, const StepValue& v,
                  bool fieldMode, int field, bool* done) {
  if (s.n != 1 || !IsListFamily(held.record.flags) || !IsStorableValue(v.entry)) return kOk;
  const double i = s.values[0];
  // The step converts the subscript to an integer and wants it at least 1.
  if (!(i >= 1 && i <= 2147483647.0) || !WholeWithinRange(i)) return kOk;
  const int64_t p = int64_t(i) - 1;
  const int32_t aux = held.record.aux;
  // Elements of a list or a cell array, fields of a structure array's.
  if (fieldMode ? aux != LIST_STRUCT_ARRAY : (aux != LIST_PLAIN && aux != LIST_CELL)) return kOk;
  int32_t records = 0, last = -1;
  if (aux == LIST_PLAIN) ListRecords(ctx, held, variable, &records, &last);
  ElementVector vector;
  if (!ReadElementVector(aux, held.payload, held.record.size, records, &vector)) return kOk;
  const int64_t numel = vector.numel;
  const int group = vector.group;
  // The field's place in a group, from the first element's names.
  int32_t names[kMostAppendedFields];  // set for a structure array's group
  int fieldAt = 0;
  if (fieldMode) {
    if (!FirstElementNames(held.payload, held.record.size, group, names)) return kOk;
    fieldAt = -1;
    for (int f = 0; f < group && fieldAt < 0; ++f)
      if (names[f] == field && field != 0) fieldAt = f;
    if (fieldAt < 0) return kOk;
  }
  int32_t groupAt = 0;  // where the element's group begins, in units from the cell's start
  if (p == numel) {
    int32_t longer[3];
    if (!LongerElementVector(aux, vector, longer)) return kOk;
    // The element (its [] records, named in a structure array) and the
    // value put in its place, within the spare room of the cell: the bytes
    // the two growths of the general path write, where they write them.
    // Without spare room, the cell grows first, keeping spare room as the
    // steps' growth keeps it (a growth by two subscripts makes a cell of
    // the exact size, which every append would then make anew).
    const int64_t units = int64_t{kElementHeaderUnits} * group + v.entry.size;
    if (units > INT32_MAX) return kOk;
    if (HasSpareRoom(ctx, held, units)) {
      groupAt = kElementHeaderUnits + held.record.size;
      held.record.size += static_cast<int32_t>(units);
    } else if (const int status = GrowHeld(ctx, held, static_cast<int32_t>(units), &groupAt)) {
      return status;
    }
    uint64_t* cell = HeapBase(ctx) + held.block;
    uint64_t* at = cell + groupAt;
    for (int f = 0; f < group; ++f) {
      const bool given = f == fieldAt;
      const ListElementHeader r{given ? v.entry.flags : VAL_REAL, given ? v.entry.size : 0,
                                given ? v.entry.aux : 0, fieldMode ? names[f] : 0};
      std::memcpy(at, &r, sizeof r);
      at += kElementHeaderUnits;
      if (given) {
        std::memcpy(at, v.payload, 8 * size_t(v.entry.size));
        at += v.entry.size;
      }
    }
    std::memcpy(cell, &held.record, sizeof held.record);
    if (aux != LIST_PLAIN) std::memcpy(held.payload + 32, longer, 4 * size_t(aux == LIST_STRUCT_ARRAY ? 3 : 2));
    const int64_t total = aux == LIST_PLAIN ? int64_t{records} + 1 : (numel + 1) * group;
    if (total <= INT32_MAX) RememberList(ctx, held.block, 0, held.record.size, static_cast<int32_t>(total), groupAt);
    else ForgetListMemory(ctx);
    *done = true;
    return kOk;
  } else if (p == numel - 1) {
    // The last element, found from what is remembered of the list.
    int32_t count = 0;
    HeldListRecords(ctx, DesignatedOf(held, variable), group, &count, &last);
    if (last < 0 || count != numel * group) return kOk;
    groupAt = last;
  } else if (p < numel) {
    // Any other element, walked to from where the last step reached.
    const unsigned char* first = aux == LIST_PLAIN ? held.payload : NextElementRecord(held.payload);
    const unsigned char* record = ReachHeldRecord(ctx, DesignatedOf(held, variable), first, p * group);
    if (record == nullptr) return kOk;
    groupAt = static_cast<int32_t>((record - reinterpret_cast<const unsigned char*>(HeapBase(ctx) + held.block)) / 8);
  } else {
    return kOk;
  }
  // The record that receives the value: the element, or its field.
  int32_t target = groupAt;
  uint64_t* cell = HeapBase(ctx) + held.block;
  for (int f = 0; f < fieldAt; ++f) target += kElementHeaderUnits + ReadElementHeader(cell + target).size;
  if (p != numel && !HasSpareRoom(ctx, held, int64_t{v.entry.size} - ReadElementHeader(cell + target).size)) return kOk;
  int32_t block = held.block;
  const int status = ReplaceRecordInBlock(ctx, &block, target, v.entry, v.payload);
  if (block != held.block) Rehome(held, block);
  if (status != kOk) return status;
  *done = true;
  return kOk;
}

// t.f = v into a structure's field (the field step and the store).
int AssignField(InterpContext* ctx, Held& held, int field, const StepValue& v, bool* done) {
  if (!IsListFamily(held.record.flags) || held.record.aux != LIST_STRUCT || !IsStorableValue(v.entry)) return kOk;
  const unsigned char* record = FieldRecord(held, field);
  if (record == nullptr || !HasSpareRoom(ctx, held, int64_t{v.entry.size} - ReadElementHeader(record).size)) return kOk;
  const auto* cell = reinterpret_cast<const unsigned char*>(HeapBase(ctx) + held.block);
  int32_t block = held.block;
  const int status = ReplaceRecordInBlock(ctx, &block, static_cast<int32_t>((record - cell) / 8), v.entry, v.payload);
  if (block != held.block) Rehome(held, block);
  if (status != kOk) return status;
  *done = true;
  return kOk;
}

}  // namespace

bool ReadShapeQuestion(const int16_t* at, const int16_t* end, ShapeQuestion* question) {
  const int16_t* p = at + 2;  // after the load
  if (end - p < 1) return false;
  int dimension = 0, literalWords = 0;
  bool literalCounted = false;
  // size's k: a push of one (which does not count toward the poll) or of a
  // positive word.
  const uint32_t push = Unsigned(p[0]);
  if (push == OP_PUSH_ONE) {
    dimension = 1, literalWords = 1;
  } else if (push == OP_PUSH_WORD && end - p >= 2 && p[1] >= 1) {
    dimension = p[1], literalWords = 2, literalCounted = true;
  }
  const int16_t* const builtin = p + literalWords;
  if (end - builtin < 1 || Unsigned(builtin[0]) >= kCoreOpcodeCount) return false;
  const ShapeQueryForm& form = shapeQueries.of[Unsigned(builtin[0])];
  if (form.builtin == nullptr || !StandsForBuiltin(form)) return false;
  int length = 1;
  if (form.query == ShapeQuery::kDimension) {
    // size(v, k) for one output; size(v) and its several outputs make
    // rows or more values.
    length = 3;
    if (literalWords == 0 || end - builtin < length || builtin[1] != 2 || builtin[2] != 1) return false;
  } else if (literalWords != 0) {
    return false;
  }
  *question = {form.query, dimension, static_cast<int>(builtin + length - at), builtin, literalCounted};
  return true;
}

bool PushShapeQueryAnswer(InterpContext* ctx, int variable, ShapeQuery query, int dimension, Held* held) {
  const ValueEntry entry{held->record.flags, held->record.size, held->record.aux};
  // The elements of a list or a cell array are its records, which the
  // builtin counts: the count the engine remembers of the list spares the
  // walk, so that a loop asking numel(c) or isempty(c) does not walk c each
  // time.
  const bool listOrCell = IsListFamily(entry.flags) && (entry.aux == LIST_PLAIN || entry.aux == LIST_CELL);
  if (listOrCell && (query == ShapeQuery::kNumel || (query == ShapeQuery::kIsEmpty && entry.aux == LIST_CELL))) {
    int32_t records = 0, last = -1;
    ListRecords(ctx, *held, variable, &records, &last);
    return query == ShapeQuery::kNumel ? PushRealScalar(ctx, records) == kOk
                                       : PushLogicalScalar(ctx, records == 0) == kOk;
  }
  if (query == ShapeQuery::kDimension) {
    double answer = 0;
    return ValueDimension(entry, held->payload, dimension, &answer) == kOk && PushRealScalar(ctx, answer) == kOk;
  }
  if (query == ShapeQuery::kIsEmpty) {
    bool empty = false;
    return ValueIsEmpty(entry, held->payload, &empty) == kOk && PushLogicalScalar(ctx, empty) == kOk;
  }
  double answer = 0;
  return ValueLength(entry, held->payload, query == ShapeQuery::kNumel, &answer) == kOk &&
         PushRealScalar(ctx, answer) == kOk;
}

bool PushReductionOfVariable(InterpContext* ctx, const RealVectorReductionForm& reduction, const Held& held) {
  const double answer = reduction.kernel(reinterpret_cast<const double*>(held.payload), held.record.size);
  return PushRealScalar(ctx, answer) == kOk;
}

IndexedStepResult RunIndexedStep(InterpContext* ctx, int variableFrame, const int16_t* at, const int16_t* end,
                                 int32_t valuesStart, int mostCounted) {
  constexpr IndexedStepResult kNothing{};
  if (end - at < 2) return kNothing;
  const bool target = Unsigned(at[0]) == OP_PUSH_TARGET_REFERENCE;
  const int variable = at[1];
  Held held;
  if (!HeldValue(ctx, variableFrame, variable, &held)) return kNothing;
  if (!RoomForIndexedStep(ctx)) return kNothing;
  Subscripts s;
  s.counted = 1;  // the reference push
  const int16_t* subscripts = at + 2;
  // t.f(i), t.f(i, j), t.f(lo:hi): read from the real matrix a structure's
  // field holds as from a variable's (the field's step moves the reference
  // to the field's record). Only a real matrix: `end` reads its record.
  if (!target && end - at >= 5 && Unsigned(at[2]) == OP_READ_FIELD && Unsigned(at[4]) != OP_RESOLVE_REFERENCE) {
    const int field = at[3];
    if (!IsListFamily(held.record.flags) || held.record.aux != LIST_STRUCT || !IsIdentifier(ctx, field))
      return kNothing;
    const unsigned char* const record = FieldRecord(held, field);
    if (record == nullptr) return kNothing;
    const ListElementHeader h = ReadElementHeader(record);
    if (h.flags != VAL_REAL) return kNothing;
    held.record = h;
    held.payload = const_cast<unsigned char*>(record) + 16;
    subscripts = at + 4;
    s.counted = 2;  // and the field's step
  }
  int endN = -1;
  bool rangeEnd = false;
  if (!DecodeSubscripts(ctx, variableFrame, held, variable, subscripts, end, &s, &endN, &rangeEnd)) return kNothing;
  const int16_t* p = s.next;
  const int64_t room = end - p;
  const uint32_t op = room >= 1 ? Unsigned(p[0]) : 0;
  if (op != OP_READ_INDEXED_REFERENCE && op != OP_ASSIGN_INDEXED_REFERENCE && op != OP_STEP_BRACE &&
      op != OP_STEP_PAREN_FIELD && op != OP_READ_FIELD && op != rangeSubscript.opcode)
    return {0, 0, true};
  int words = 0;
  int counted = s.counted;
  // c(i, :) = v: the colon (the mask's bit of the second position) pushes
  // nothing, but `end` counts its position.
  auto rowAssignment = [&]() {
    return target && op == OP_ASSIGN_INDEXED_REFERENCE && room >= 3 && p[1] == 2 && p[2] == 2 && s.n == 1;
  };
  // v(lo:hi): the two bounds, the colon of two inputs and the read of one
  // subscript (an end among the bounds is the only position's).
  const bool range = !target && s.n == 2 && op == rangeSubscript.opcode && rangeSubscript.builtin != nullptr &&
                     room >= 6 && p[1] == 2 && Unsigned(p[2]) == OP_READ_INDEXED_REFERENCE && p[3] == 1 &&
                     p[4] == 0 && p[5] == 1;
  if (range) {
    if ((endN >= 0 && endN != 1) || counted + 2 > mostCounted || !StandsForBuiltin(rangeSubscript) ||
        !PushRealRange(ctx, held, s))
      return kNothing;
    return {static_cast<int>(p + 6 - at), counted + 2};
  }
  // a(i, :), a(:, j): one subscript pushed for two positions (an `end`
  // among them is the first position's).
  const bool rowOrColumn = !target && op == OP_READ_INDEXED_REFERENCE && room >= 4 && s.n == 1 && p[1] == 2 &&
                           (p[2] == kColonSecond || p[2] == kColonFirst) && p[3] == 1;
  if (rangeEnd) return kNothing;
  if (endN >= 0 && endN != s.n && !(endN == 2 && (rowAssignment() || rowOrColumn))) return kNothing;

  if (!target) {
    if (op == OP_READ_INDEXED_REFERENCE && room >= 4 && p[1] == s.n && p[2] == 0 && p[3] == 1 && s.n >= 1) {
      // a(i), a(i, j)
      double x;
      if (counted + 1 > mostCounted || !ReadReal(ctx, held, s, &x) || !PushReal(ctx, x)) return kNothing;
      return {static_cast<int>(p + 4 - at), counted + 1};
    }
    if (rowOrColumn) {
      if (counted + 1 > mostCounted || !PushRealRowOrColumn(ctx, held, s.values[0], p[2] == kColonSecond))
        return kNothing;
      return {static_cast<int>(p + 4 - at), counted + 1};
    }
    if (op == OP_STEP_BRACE && room >= 4 && p[1] == s.n && p[2] == 0 && Unsigned(p[3]) == OP_RESOLVE_REFERENCE) {
      // c{i}
      if (counted + 2 > mostCounted || !PushElement(ctx, held, variable, s)) return kNothing;
      return {static_cast<int>(p + 4 - at), counted + 2};
    }
    if (op == OP_READ_FIELD && s.n == 0 && room >= 3 && Unsigned(p[2]) == OP_RESOLVE_REFERENCE) {
      // t.f
      const int field = p[1];
      if (counted + 2 > mostCounted || !IsListFamily(held.record.flags) || held.record.aux != LIST_STRUCT ||
          !IsIdentifier(ctx, field))
        return kNothing;
      const unsigned char* record = FieldRecord(held, field);
      if (record == nullptr || !PushRecordValue(ctx, record)) return kNothing;
      return {static_cast<int>(p + 3 - at), counted + 2};
    }
    return kNothing;
  }

  // An assignment: the value lies just below where the reference would go,
  // among the frame's own values.
  if (ctx->typeTop - valuesStart < kEntryWords) return kNothing;
  StepValue v;
  v.entry = *EntryAtDepth(ctx, 0);
  if (v.entry.size < 0 || v.entry.size > ctx->dataUsed) return kNothing;
  v.payload = reinterpret_cast<const unsigned char*>(DataStack(ctx) + ctx->dataUsed - v.entry.size);
  bool done = false;
  int status = kOk;
  if (op == OP_ASSIGN_INDEXED_REFERENCE && room >= 3 && p[1] == s.n && p[2] == 0 && s.n >= 1) {
    // a(i) = x, a(i, j) = x, s(i) = ch, c(i) = {v}
    words = static_cast<int>(p + 3 - at);
    counted += 1;
    if (counted > mostCounted) return kNothing;
    status = AssignReal(ctx, held, s, v, &done);
    if (status == kOk && !done) status = AssignChar(ctx, held, s, v, &done);
    if (status == kOk && !done && AsLinearSubscript(held, &s)) status = AssignCell(ctx, held, variable, s, v, &done);
  } else if ((op == OP_STEP_BRACE && room >= 4 && p[1] == s.n && p[2] == 0 &&
              Unsigned(p[3]) == OP_STORE_THROUGH_REFERENCE) ||
             (op == OP_STEP_PAREN_FIELD && room >= 5 && p[1] == s.n && p[2] == 0 &&
              Unsigned(p[4]) == OP_STORE_THROUGH_REFERENCE)) {
    // c{i} = v, r(i).f = v, and c{i, j} = v, r(i, j).f = v on a vector
    const bool fieldMode = op == OP_STEP_PAREN_FIELD;
    const int field = fieldMode ? p[3] : 0;
    if (!AsLinearSubscript(held, &s) || (fieldMode && !IsIdentifier(ctx, field))) return kNothing;
    words = static_cast<int>(p + (fieldMode ? 5 : 4) - at);
    counted += 2;
    if (counted > mostCounted) return kNothing;
    status = AssignElement(ctx, held, variable, s, v, fieldMode, field, &done);
  } else if (op == OP_READ_FIELD && s.n == 0 && room >= 3 && Unsigned(p[2]) == OP_STORE_THROUGH_REFERENCE) {
    // t.f = v
    const int field = p[1];
    if (!IsIdentifier(ctx, field)) return kNothing;
    words = static_cast<int>(p + 3 - at);
    counted += 2;
    if (counted > mostCounted) return kNothing;
    status = AssignField(ctx, held, field, v, &done);
  } else if (rowAssignment()) {
    // c(i, :) = {v, w}
    words = static_cast<int>(p + 3 - at);
    counted += 1;
    if (counted > mostCounted) return kNothing;
    status = AssignCellRow(ctx, held, s, v, &done);
  }
  // A refusal for want of room changed nothing: the instructions run one
  // by one and meet it themselves.
  if (status != kOk || !done) return kNothing;
  PopValue(ctx, v);
  return {words, counted};
}

}  // namespace oxe
