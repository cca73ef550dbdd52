// The joins of the loop done in one step (see indexed_steps.h): `v = [v t]`
// and its kin appended in the variable's cell, planned before anything
// changes or begun with the variable's push reserved while the operands
// run. Each repeats, for its plain case, what the load, the operands'
// pushes, the concatenation and the store do one by one.
#include "engine/indexing/indexed_steps.h"

#include <array>
#include <cmath>
#include <cstring>

#include "engine/indexing/append_plans.h"
#include "engine/indexing/cell_edit.h"
#include "engine/indexing/held_values.h"
#include "engine/context.h"
#include "engine/extensions/operator_records.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/code/identifiers.h"
#include "engine/values/list_memory.h"
#include "engine/code/opcodes.h"
#include "engine/vm/hot_paths.h"
#include "engine/vm/scalar_variables.h"
#include "engine/values/values.h"
#include "engine/values/variables.h"

namespace oxe {

namespace {

// The characters a planned concatenation appends: the other variable's
// row, or the literal's (bytes widened as PushByteString widens them).
struct Appended {
  int64_t length = 0;
  const uint16_t* words = nullptr;
  const unsigned char* bytes = nullptr;
};

bool AppendedChars(InterpContext* ctx, int variableFrame, const ConcatenationPlan& plan, Appended* out) {
  const int16_t* p = plan.operand;
  const uint32_t op = Unsigned(p[0]);
  if (op == OP_LOAD) {
    Held other;
    uint16_t* chars = nullptr;
    if (p[1] == plan.variable || !HeldValue(ctx, variableFrame, p[1], &other) || !CharRow(other, &out->length, &chars))
      return false;
    out->words = chars;
    return true;
  }
  if (op != OP_PUSH_BYTE_STRING && op != OP_PUSH_WORD_STRING) return false;
  out->length = Unsigned(p[1]);
  if (op == OP_PUSH_WORD_STRING) out->words = reinterpret_cast<const uint16_t*>(p + 2);
  else out->bytes = reinterpret_cast<const unsigned char*>(p + 2);
  return out->length >= 1;
}

// Whether a record holds a real row of at least one element; *length its
// count.
bool RealRow(const ListElementHeader& record, int64_t* length) {
  if (record.flags != VAL_REAL || record.size < 1 || record.aux != record.size) return false;
  *length = record.size;
  return true;
}

// Whether a record holds a real matrix of at least one element, of
// `columns` columns.
bool RealRows(const ListElementHeader& record, int32_t columns) {
  return record.flags == VAL_REAL && record.size >= 1 && record.aux == columns && record.size % columns == 0;
}

// Whether the variable's value takes the planned numbers: a real row when
// they are joined beside, a real matrix when they are joined below.
bool JoinedNumbers(const ConcatenationPlan& plan, const ListElementHeader& record) {
  int64_t n = 0;
  return plan.column ? record.aux >= 1 && RealRows(record, record.aux) : RealRow(record, &n);
}

// The numbers a planned concatenation appends, in storage order: a piece
// for each operand joined, the other variables' numbers where they lie in
// the heap and the literals' and scalars' numbers here.
struct AppendedNumbers {
  struct Piece {
    const double* values;
    int64_t length;
  };
  // Filled as the operands are read (left unset: the statement runs once a
  // pass of its loop).
  Piece pieces[kMostJoinedOperands];
  double ones[kMostJoinedOperands];
  int count = 0;
  int64_t length = 0;  // all the pieces'
};

// An instruction computing a real scalar from one or two on top, as the
// loop computes it without a call: an operator of the arithmetic fast
// paths, a library's operator record that stands for one (`*`, `/` and `\`
// compile to it when a library replaces them), the negation, or a builtin
// with a real scalar kernel while the builtin stands (see RealScalarForm).
struct ScalarOperation {
  int words = 0;  // 0: none
  int inputs = 0;
  uint8_t path = kHotGeneral;     // an arithmetic fast path's
  uint32_t recordOperator = 0;    // a record's operator
  RealScalarKernel kernel = nullptr;
};

double Negated(double x) { return -x; }

ScalarOperation ReadScalarOperation(InterpContext* ctx, const int16_t* p, const int16_t* end) {
  const uint32_t op = Unsigned(p[0]);
  ScalarOperation operation;
  if (const uint8_t path = HotPathOf(op); path >= kHotPlus && path <= kHotLeftDivide) {
    operation = {1, 2, path, 0, nullptr};
  } else if (op >= kFirstExtensionOpcode) {
    if (end - p >= 3 && p[1] == 2 && p[2] == 1)
      if (const uint32_t recordOperator = ScalarOperatorOfInstruction(ctx, op))
        operation = {3, 2, kHotGeneral, recordOperator, nullptr};
  } else if (op == OP_UMINUS) {
    operation = {1, 1, kHotGeneral, 0, Negated};
  } else if (op < kCoreOpcodeCount) {
    const RealScalarForm& form = realScalarKernels.of[op];
    // (Only those that take every real scalar: the value is computed later.)
    if (form.kernel != nullptr && form.inside == nullptr && StandsForBuiltin(form))
      operation = {1, 1, kHotGeneral, 0, form.kernel};
  }
  return operation;
}

double ApplyScalarOperation(const ScalarOperation& operation, double a, double b) {
  if (operation.kernel != nullptr) return operation.kernel(a);
  if (operation.recordOperator != 0) return ApplyScalarOperator(operation.recordOperator, a, b);
  return ApplyArithmetic(operation.path, a, b);
}

// The planned operands' numbers, computed as their instructions would
// compute them: each instruction a literal number, another variable's real
// scalar or real row (a real matrix of the variable's columns when it is
// joined below alone), or a ReadScalarOperation on the real scalars it
// takes. `columns` is the variable's.
bool AppendedReals(InterpContext* ctx, int variableFrame, const ConcatenationPlan& plan, int32_t columns,
                   AppendedNumbers* out) {
  const bool alone = plan.items == 1;
  const int16_t* p = plan.operand;
  const int16_t* const operandsEnd = plan.operand + plan.operandWords;
  int depth = 0;  // the pieces made so far; a scalar piece holds its number in ones
  auto scalarAt = [&](int i) { return out->pieces[i].values == &out->ones[i]; };
  while (p < operandsEnd) {
    const uint32_t op = Unsigned(p[0]);
    int length = 2;
    if (op == OP_LOAD) {
      if (depth == kMostJoinedOperands || p[1] == plan.variable) return false;
      AppendedNumbers::Piece& piece = out->pieces[depth];
      if (const unsigned char* x = RealScalarAt(ctx, variableFrame, p[1])) {
        std::memcpy(&out->ones[depth], x, sizeof out->ones[depth]);
        piece = {&out->ones[depth], 1};
      } else {
        Held other;
        if (!HeldValue(ctx, variableFrame, p[1], &other)) return false;
        const ListElementHeader& r = other.record;
        // Beside: rows. Below, alone: rows of the variable's width; with
        // others: rows joined beside first.
        const bool fits = plan.column && alone ? RealRows(r, columns) : RealRows(r, r.size);
        if (!fits) return false;
        piece = {reinterpret_cast<const double*>(other.payload), r.size};
      }
      out->length += piece.length;
      ++depth;
    } else if (depth < kMostJoinedOperands && ReadLiteralPush(p, operandsEnd - p, &out->ones[depth], &length)) {
      out->pieces[depth] = {&out->ones[depth], 1};
      out->length += 1;
      ++depth;
    } else {
      const ScalarOperation operation = ReadScalarOperation(ctx, p, operandsEnd);
      const int n = operation.inputs;
      if (operation.words == 0 || depth < n || !scalarAt(depth - n) || !scalarAt(depth - 1)) return false;
      double& a = out->ones[depth - n];
      a = ApplyScalarOperation(operation, a, out->ones[depth - 1]);
      depth -= n - 1;
      out->length -= n - 1;
      length = operation.words;
    }
    p += length;
  }
  if (depth != plan.items) return false;
  out->count = depth;
  // Below, what is joined must have the variable's width.
  if (plan.column && !alone && out->length != columns) return false;
  if (plan.column && alone && scalarAt(0) && columns != 1) return false;
  return true;
}

// Whether `p` is a join of `count` operands.
bool JoinAt(const int16_t* p, uint32_t opcode, int count) { return Unsigned(p[0]) == opcode && p[1] == count; }

// The statement's shape from the load at `at` on, without the values:
// v = [v t ...] (load, operands, join, store) or v = [v; t ...] (load, join
// of one, operands, their join beside, join below, store); for a field,
// v.f = [v.f t] and v.f = [v.f; t], whose load is a reference, the field
// and its resolution, and whose store is a target reference, the field and
// the store through it. Each operand is a variable, a literal, or computed
// from them by instructions ReadScalarOperation knows; a text is joined
// alone, as it is.
bool ReadConcatenation(InterpContext* ctx, const int16_t* at, const int16_t* end, ConcatenationPlan* plan) {
  const int variable = at[1];
  int field = 0;
  const int16_t* p = at + 2;  // after the load
  if (Unsigned(at[0]) == OP_PUSH_REFERENCE) {
    if (end - at < 5 || Unsigned(at[2]) != OP_READ_FIELD || Unsigned(at[4]) != OP_RESOLVE_REFERENCE || at[3] == 0)
      return false;
    field = at[3];
    p = at + 5;
  } else if (Unsigned(at[0]) != OP_LOAD) {
    return false;
  }
  const int16_t* const loaded = p;
  const bool column = end - p >= 2 && JoinAt(p, OP_HORZCAT, 1);
  if (column) p += 2;
  // The operands, and where each of their instructions that counts toward
  // the poll ends (a push of 0 or 1 goes on to the fetch without counting):
  // variables, literals, and arithmetic on them (AppendedReals computes it).
  const int16_t* const first = p;
  int items = 0;
  int instructions = 0;
  const int16_t* counts[kMostOperandInstructions];  // (set as the operands are read)
  int countedInOperands = 0;
  bool text = false, computed = false;
  while (instructions < kMostOperandInstructions && end - p >= 1) {
    const uint32_t op = Unsigned(p[0]);
    int length = 0;
    double number = 0;
    if (op == OP_LOAD) {
      length = 2;
      ++items;
    } else if (op == OP_PUSH_BYTE_STRING || op == OP_PUSH_WORD_STRING) {
      // The opcode, the count of characters, and the characters: two to
      // a word, or one.
      if (end - p < 2) return false;
      const int count = Unsigned(p[1]);
      length = 2 + (op == OP_PUSH_BYTE_STRING ? (count + 1) / 2 : count);
      text = true;
      ++items;
    } else if (ReadLiteralPush(p, end - p, &number, &length)) {
      ++items;
    } else if (const ScalarOperation operation = ReadScalarOperation(ctx, p, end);
               operation.words > 0 && items >= operation.inputs) {
      length = operation.words;
      items -= operation.inputs - 1;
      computed = true;
    } else {
      break;
    }
    if (length < 1 || end - p < length || items > kMostJoinedOperands) return false;
    p += length;
    ++instructions;
    if (op != OP_PUSH_ZERO && op != OP_PUSH_ONE) counts[countedInOperands++] = p;
  }
  if (items == 0 || (text && (column || items > 1 || computed))) return false;
  // c = [c {t}]: one operand given as a list of one, joined beside.
  const bool boxed = items == 1 && !text && !computed && !column && end - p >= 2 && JoinAt(p, OP_LIST_LITERAL, 1);
  const int16_t* const operandsEnd = p;
  if (boxed) p += 2;
  const int16_t* q = p;
  const int stores = field != 0 ? 5 : 2;
  if (column) {
    if (end - q < 4 + stores || !JoinAt(q, OP_HORZCAT, items)) return false;
    q += 2;
    if (!JoinAt(q, OP_VERTCAT, 2)) return false;
  } else if (end - q < 2 + stores || !JoinAt(q, OP_HORZCAT, items + 1)) {
    return false;
  }
  const int16_t* const stored = q + 2;
  if (field == 0) {
    if (Unsigned(stored[0]) != OP_STORE || stored[1] != variable) return false;
  } else if (Unsigned(stored[0]) != OP_PUSH_TARGET_REFERENCE || stored[1] != variable ||
             Unsigned(stored[2]) != OP_READ_FIELD || stored[3] != field ||
             Unsigned(stored[4]) != OP_STORE_THROUGH_REFERENCE) {
    return false;
  }
  plan->variable = variable;
  plan->field = field;
  plan->operand = first;
  plan->operandWords = static_cast<int>(operandsEnd - first);
  plan->items = items;
  plan->boxed = boxed;
  plan->computed = computed;
  plan->words = static_cast<int>(stored + stores - at);
  plan->column = column;
  int counted = 0;
  auto passes = [&](const int16_t* after) __attribute__((always_inline)) {
    plan->endsAt[counted++] = static_cast<int>(after - at);
  };
  if (field != 0) {
    passes(at + 2);  // the reference
    passes(at + 4);  // the field
  }
  passes(loaded);
  if (column) passes(loaded + 2);
  for (int i = 0; i < countedInOperands; ++i) passes(counts[i]);
  if (boxed) passes(p);  // the list of one
  if (column) passes(p + 2);
  passes(stored);
  if (field != 0) {
    passes(stored + 2);  // the target reference
    passes(stored + 4);  // the field
  }
  plan->counted = counted + 1;  // and the store
  return true;
}

// What a planned concatenation appends to: the variable's value, or the
// field of the structure it holds, its record `offset` units into the cell.
struct JoinTarget {
  Held held;
  // (set by FindJoinTarget)
  int32_t offset;
  ListElementHeader record;
  unsigned char* payload;
};

bool FindJoinTarget(InterpContext* ctx, int variableFrame, const ConcatenationPlan& plan, JoinTarget* t) {
  if (!HeldValue(ctx, variableFrame, plan.variable, &t->held, true)) return false;
  if (plan.field == 0) {
    t->offset = 0;
    t->record = t->held.record;
    t->payload = t->held.payload;
    return true;
  }
  // A structure of one element: its fields are the records of its cell.
  if (!IsListFamily(t->held.record.flags) || t->held.record.aux != LIST_STRUCT || !IsIdentifier(ctx, plan.field))
    return false;
  const unsigned char* record = FieldRecord(t->held, plan.field);
  if (record == nullptr) return false;
  const auto* cell = reinterpret_cast<const unsigned char*>(HeapBase(ctx) + t->held.block);
  t->offset = static_cast<int32_t>((record - cell) / 8);
  t->record = ReadElementHeader(record);
  t->payload = t->held.payload + (record - t->held.payload) + 8 * kElementHeaderUnits;
  return true;
}

// Grows the target's record by `units` at its end; the record's header and
// payload after the growth. The cell keeps its spare room (cell_edit.h).
bool GrowJoinTarget(InterpContext* ctx, JoinTarget& t, int32_t units, uint64_t** header) {
  int32_t block = t.held.block;
  if (GrowRecordInBlock(ctx, &block, t.offset, units, -1) != kOk) return false;
  Rehome(t.held, block);
  t.held.block = block;
  *header = HeapBase(ctx) + block + t.offset;
  t.payload = reinterpret_cast<unsigned char*>(*header + kElementHeaderUnits);
  return true;
}

// The value a boxed operand puts in the cell array: a literal's number or
// a scalar held in its variable's cell (written to `scalar` as a block
// would hold it), or another variable's value where it lies in the heap.
bool BoxedValue(InterpContext* ctx, int variableFrame, const ConcatenationPlan& plan, uint64_t (&scalar)[3],
                StepValue* v) {
  const int16_t* p = plan.operand;
  double x = 0;
  int length = 0;
  if (ReadLiteralPush(p, plan.operandWords, &x, &length)) {
    const int32_t record[4] = {VAL_REAL, 1, 1, 0};
    std::memcpy(scalar, record, sizeof record);
    std::memcpy(scalar + 2, &x, sizeof x);
  } else if (Unsigned(p[0]) != OP_LOAD || p[1] == plan.variable) {
    return false;
  } else if (const int32_t* word = VariableWordOf(ctx, variableFrame, p[1]);
             word != nullptr && *word == kSlotHeldScalar) {
    CopyHeldScalar(word, scalar);
  } else {
    Held other;
    if (!HeldValue(ctx, variableFrame, p[1], &other)) return false;
    *v = {ValueEntry{other.record.flags, other.record.size, other.record.aux}, other.payload};
    return IsStorableValue(v->entry);
  }
  *v = {ValueEntry{VAL_REAL, 1, 1}, reinterpret_cast<const unsigned char*>(scalar + 2)};
  return true;
}

// Whether the target is a cell array of one row with elements, which a
// cell joined beside lengthens by its elements.
bool CellRow(const JoinTarget& t, ElementVector* vector) {
  return IsListFamily(t.record.flags) && t.record.aux == LIST_CELL &&
         ReadElementVector(LIST_CELL, t.payload, t.record.size, 0, vector) && vector->dims[0] == 1 &&
         vector->dims[1] >= 1;
}

// c = [c {t}] on a cell array of one row (its elements `vector`): t's
// value `v` appended as its last element, as c{end + 1} = t appends it,
// the cell growing with spare room.
bool AppendBoxed(InterpContext* ctx, JoinTarget& t, const ElementVector& vector, const StepValue& v) {
  int32_t longer[3];
  if (!LongerElementVector(LIST_CELL, vector, longer) || vector.numel + 1 > INT32_MAX) return false;
  const int32_t groupAt = kElementHeaderUnits + t.record.size;
  const int64_t units = int64_t{kElementHeaderUnits} + v.entry.size;
  if (units > INT32_MAX) return false;
  uint64_t* header = nullptr;
  if (!GrowJoinTarget(ctx, t, static_cast<int32_t>(units), &header)) return false;
  uint64_t* const at = header + groupAt;
  const ListElementHeader r{v.entry.flags, v.entry.size, v.entry.aux, 0};
  std::memcpy(at, &r, sizeof r);
  std::memcpy(at + kElementHeaderUnits, v.payload, 8 * size_t(v.entry.size));
  std::memcpy(t.payload + 32, longer, 2 * sizeof longer[0]);
  const ListElementHeader root = ReadElementHeader(header);
  RememberList(ctx, t.held.block, 0, root.size, static_cast<int32_t>(vector.numel + 1), groupAt);
  return true;
}

// The numbers appended as planned, read by AppendedReals: a row's or a
// column's, both lying end to end in storage order.
bool AppendNumbers(InterpContext* ctx, const ConcatenationPlan& plan, JoinTarget& t,
                   const AppendedNumbers& appended) {
  const int64_t total = int64_t{t.record.size} + appended.length;
  // The other variables' numbers stay where they are (the heap does not
  // move; the cell that grows is another block).
  uint64_t* header = nullptr;
  if (!GrowJoinTarget(ctx, t, static_cast<int32_t>(appended.length), &header)) return false;
  unsigned char* to = t.payload + 8 * int64_t{t.record.size};
  for (int i = 0; i < appended.count; ++i) {
    const AppendedNumbers::Piece& piece = appended.pieces[i];
    std::memmove(to, piece.values, 8 * size_t(piece.length));
    to += 8 * piece.length;
  }
  // Below, the rows keep their width; beside, the row is as long as it all.
  ListElementHeader h = ReadElementHeader(header);
  if (!plan.column) h.aux = static_cast<int32_t>(total);
  std::memcpy(header, &h, sizeof h);
  return true;
}

// The characters appended to the row of `n` characters at `chars`: the
// pieces read by AppendedChars, or the rows a pending join found on top.
// In line: a text built piece by piece runs it every pass.
[[gnu::always_inline]] inline bool AppendChars(InterpContext* ctx, JoinTarget& t, int64_t n, uint16_t* chars,
                                               const Appended* pieces, int count) {
  int64_t total = n;
  for (int i = 0; i < count; ++i) total += pieces[i].length;
  const int64_t units = 2 + (2 * total + 7) / 8;
  const int32_t more = static_cast<int32_t>(units - t.record.size);
  if (more > 0) {
    // The other variable's characters stay where they are (the heap does
    // not move; the cell that grows is another block).
    uint64_t* header = nullptr;
    if (!GrowJoinTarget(ctx, t, more, &header)) return false;
    chars = reinterpret_cast<uint16_t*>(t.payload + 16);
  }
  for (int i = 0; i < count; ++i) {
    const Appended& piece = pieces[i];
    if (piece.words != nullptr) std::memmove(chars + n, piece.words, 2 * size_t(piece.length));
    else
      for (int64_t k = 0; k < piece.length; ++k) chars[n + k] = piece.bytes[k];
    n += piece.length;
  }
  // The unit the last character ends in is zero-filled past it.
  auto* tail = reinterpret_cast<unsigned char*>(chars + total);
  std::memset(tail, 0, size_t(t.payload + 8 * units - tail));
  const int32_t columns = static_cast<int32_t>(total);
  std::memcpy(t.payload + 12, &columns, sizeof columns);
  return true;
}

}  // namespace

bool PlanConcatenation(InterpContext* ctx, int variableFrame, const int16_t* at, const int16_t* end,
                       int runsWithin, ConcatenationPlan* plan, bool* readsAsJoin) {
  if (end - at < 4) return false;
  if (!ReadConcatenation(ctx, at, end, plan)) return false;
  if (readsAsJoin != nullptr) *readsAsJoin = true;
  plan->inPlace = false;
  plan->ran = false;
  JoinTarget target;
  if (!FindJoinTarget(ctx, variableFrame, *plan, &target)) return false;
  // What the plan read is what the run appends when nothing runs between.
  const bool runs = plan->counted - 1 <= runsWithin;
  if (plan->boxed) {
    ElementVector vector;
    uint64_t scalar[3];
    StepValue v;
    if (plan->field != 0 || !CellRow(target, &vector) || !BoxedValue(ctx, variableFrame, *plan, scalar, &v))
      return false;
    plan->inPlace = HasSpareRoom(ctx, target.held, int64_t{kElementHeaderUnits} + v.entry.size);
    if (!runs) return true;
    plan->ran = AppendBoxed(ctx, target, vector, v);
    return plan->ran;
  }
  int64_t n = 0;
  uint16_t* chars = nullptr;
  if (!plan->column && plan->items == 1 && !plan->computed && CharRow(target.record, target.payload, &n, &chars)) {
    Appended appended;
    if (!AppendedChars(ctx, variableFrame, *plan, &appended) ||
        n + appended.length > kMaxIntegerElements)
      return false;
    const int64_t units = 2 + (2 * (n + appended.length) + 7) / 8;
    plan->inPlace = HasSpareRoom(ctx, target.held, units - target.record.size);
    if (!runs) return true;
    plan->ran = AppendChars(ctx, target, n, chars, &appended, 1);
    return plan->ran;
  }
  AppendedNumbers appended;
  if (!JoinedNumbers(*plan, target.record) ||
      !AppendedReals(ctx, variableFrame, *plan, target.record.aux, &appended) ||
      int64_t{target.record.size} + appended.length > kMaxIntegerElements)
    return false;
  plan->inPlace = HasSpareRoom(ctx, target.held, appended.length);
  if (!runs) return true;
  plan->ran = AppendNumbers(ctx, *plan, target, appended);
  return plan->ran;
}

namespace {

// Whether a builtin may run among a pending join's operands: one that
// changes nothing but the value stacks, or whose other effects leave every
// variable alone (the formatting of sprintf, the generators' state of
// rand, randn and randi); never one that may enter code.
bool RunsAmongOperands(uint32_t opcode) {
  static const std::array<bool, kCoreOpcodeCount> runs = [] {
    std::array<bool, kCoreOpcodeCount> table{};
    const OpcodeDescriptor* const descriptors = OpcodeDescriptors();
    for (uint32_t op = 0; op < kCoreOpcodeCount; ++op)
      table[op] = (descriptors[op].flags & kSideEffectFree) != 0 && descriptors[op].arity != kNoArity;
    for (const char* name : {"sprintf", "rand", "randn", "randi"})
      if (const BuiltinRecord* r = FindBuiltinByName(name, -1)) table[r->opcode] = true;
    table[OP_SUBSASGN] = false;
    for (uint32_t op = OP_EVAL; op <= OP_BUILTIN; ++op) table[op] = false;
    return table;
  }();
  return opcode < kCoreOpcodeCount && runs[opcode];
}

// How many values the operand instruction at `p` takes (it leaves one), or
// -1 for one that may not run among a pending join's operands: a literal,
// a load, a builtin or operator of one output that RunsAmongOperands, or a
// library's operator record of two inputs and one output (which the loop
// computes in place on real scalars and calls out for anything else, after
// filling the reserved entry).
int OperandInputs(InterpContext* ctx, const int16_t* p, const int16_t* end) {
  const uint32_t op = Unsigned(p[0]);
  double number = 0;
  int length = 0;
  if (op == OP_LOAD || op == OP_PUSH_BYTE_STRING || op == OP_PUSH_WORD_STRING ||
      ReadLiteralPush(p, end - p, &number, &length))
    return 0;
  // A call of a function by name, for one output: its frame is pushed by
  // the loop's own call and popped by its own return, which leave the
  // caller's values alone; the general call (which may reach an extension
  // function) and anything the callee runs that may look below its frame
  // fill the reserved entry first.
  if (op == OP_CALL_BY_NAME) return end - p >= 4 && p[3] == 1 ? p[2] : -1;
  if (op >= kFirstExtensionOpcode)
    return end - p >= 3 && p[1] == 2 && p[2] == 1 && ScalarOperatorOfInstruction(ctx, op) != 0 ? 2 : -1;
  if (!RunsAmongOperands(op)) return -1;
  const OpcodeDescriptor& d = OpcodeDescriptors()[op];
  const bool variableIn = (d.arity >> 4) == kCountFromOperand;
  const bool variableOut = (d.arity & 15) == kCountFromOperand;
  if (end - p < 1 + d.operandCount) return -1;
  const int outputs = variableOut ? p[variableIn ? 2 : 1] : d.arity & 15;
  return outputs == 1 ? (variableIn ? p[1] : d.arity >> 4) : -1;
}

// Whether the record holds a structure array of one row, with elements;
// `vector` its shape and field count.
bool StructRow(const ListElementHeader& record, const unsigned char* payload, ElementVector* vector) {
  return IsListFamily(record.flags) && record.aux == LIST_STRUCT_ARRAY &&
         ReadElementVector(LIST_STRUCT_ARRAY, payload, record.size, 0, vector) && vector->dims[0] == 1 &&
         vector->group <= kMostAppendedFields;
}

// Whether the record holds a cell array of one row (`column`: of one
// column), with elements; `vector` its shape.
bool CellLine(const ListElementHeader& record, const unsigned char* payload, bool column, ElementVector* vector) {
  return IsListFamily(record.flags) && record.aux == LIST_CELL &&
         ReadElementVector(LIST_CELL, payload, record.size, 0, vector) && vector->numel >= 1 &&
         vector->dims[column ? 1 : 0] == 1;
}

// The value a pending join appends to, when it is one the join takes: a
// row of characters, of numbers, of structures or of cells, or, joined
// below, a real matrix or a column of cells.
bool PendingJoinTarget(InterpContext* ctx, int variableFrame, int variable, bool column, JoinTarget* t) {
  if (!HeldValue(ctx, variableFrame, variable, &t->held)) return false;
  t->offset = 0;
  t->record = t->held.record;
  t->payload = t->held.payload;
  int64_t n = 0;
  uint16_t* chars = nullptr;
  ElementVector vector;
  if (column)
    return (t->record.aux >= 1 && RealRows(t->record, t->record.aux)) || CellLine(t->record, t->payload, true, &vector);
  return RealRow(t->record, &n) || CharRow(t->record, t->payload, &n, &chars) ||
         StructRow(t->record, t->payload, &vector) || CellLine(t->record, t->payload, false, &vector);
}

}  // namespace

namespace {

// The statement of a pending join, read from its instructions alone: the
// load's variable, whether it joins below, where its operands begin and
// where the join stands (null: the statement is no such join).
struct PendingJoinShape {
  int variable = 0;
  bool column = false;
  const int16_t* operands = nullptr;
  const int16_t* join = nullptr;
};
PendingJoinShape ReadPendingJoin(InterpContext* ctx, const int16_t* at, const int16_t* end) {
  PendingJoinShape shape;
  if (end - at < 6 || Unsigned(at[0]) != OP_LOAD) return shape;
  shape.variable = at[1];
  const int16_t* p = at + 2;
  shape.column = JoinAt(p, OP_HORZCAT, 1);
  if (shape.column) p += 2;
  shape.operands = p;
  // The values the operands leave on the stack so far, read instruction by
  // instruction up to the join and the store of v.
  int depth = 0;
  for (int instructions = 0;; ++instructions) {
    if (end - p < 4 || instructions > kMostOperandInstructions) return shape;
    const bool joins = shape.column ? depth == 1 && JoinAt(p, OP_VERTCAT, 2)
                                    : depth >= 1 && JoinAt(p, OP_HORZCAT, depth + 1);
    if (joins) {
      if (Unsigned(p[2]) == OP_STORE && p[3] == shape.variable) shape.join = p;
      return shape;
    }
    if (!InstructionFits(p, end)) return shape;
    const int inputs = OperandInputs(ctx, p, end);
    if (inputs < 0 || inputs > depth || depth - inputs + 1 > kMostJoinedOperands) return shape;
    depth += 1 - inputs;
    p += GetInstructionLength(p);
  }
}

}  // namespace

bool BeginPendingJoin(InterpContext* ctx, int variableFrame, const int16_t* at, const int16_t* end,
                      PendingJoin* join, bool* readsAsJoin) {
  const PendingJoinShape shape = ReadPendingJoin(ctx, at, end);
  if (shape.join == nullptr) return false;
  if (readsAsJoin != nullptr) *readsAsJoin = true;
  const int variable = shape.variable;
  const bool column = shape.column;
  const int16_t* const operands = shape.operands;
  const int16_t* const p = shape.join;
  JoinTarget target;
  if (!PendingJoinTarget(ctx, variableFrame, variable, column, &target)) return false;
  // The room the load would have needed (LoadVariable), reserved.
  const int32_t units = target.record.size;
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity || int64_t{ctx->dataUsed} + units >= ctx->dataCapacity)
    return false;
  *join = {p, operands, ctx->currentFrame, variableFrame, variable, ctx->typeTop, ctx->dataUsed, column};
  int32_t* const entry = TypeStack(ctx) + ctx->typeTop;
  entry[0] = VAL_BLOB;
  entry[1] = units;
  entry[2] = BLOB_WORK;
  ctx->typeTop += kEntryWords;
  ctx->dataUsed += units;
  return true;
}

namespace {

// What a pending join appends: the values on top of the reserved entry,
// read where they lie, and the value they join.
struct PendingOperands {
  JoinTarget target;
  int items = 0;
  int64_t length = 0;          // the characters of a row of them
  uint16_t* chars = nullptr;   // (null: numbers or elements)
  Appended pieces[kMostJoinedOperands];
  AppendedNumbers numbers;
  // Elements of a structure array or a cell array: its shape, and each
  // operand's element records (end to end) and their units.
  bool elements = false;
  ElementVector vector;
  int64_t added = 0;  // the elements the operands add
  const unsigned char* records[kMostJoinedOperands];
  int64_t recordUnits[kMostJoinedOperands];
  int64_t units = 0;  // all of theirs
};

// Whether a structure (the value {e, payload}) has the field records a
// structure array's element has, named as `names` are, in their order:
// joined, it is the array's next element as it is, the concatenation
// keeping the fields' order when the last operand has it.
bool StructLikeElements(const ValueEntry& e, const unsigned char* payload, const int32_t* names, int fields) {
  if (!IsListFamily(e.flags) || e.aux != LIST_STRUCT) return false;
  const unsigned char* record = payload;
  const unsigned char* const end = payload + 8 * int64_t{e.size};
  for (int f = 0; f < fields; ++f, record = NextElementRecord(record))
    if (end - record < 16 || ReadElementHeader(record).name != names[f]) return false;
  return record == end;
}

// The element records a list or a cell array (the value {e, payload})
// adds when it is joined to a cell array of one row (`column`: one
// column): a list's records (below, its one record), or those of a cell
// array of one row (one column) after its shape's; *count their elements.
// Null for anything else, and for no elements.
const unsigned char* CellElements(const ValueEntry& e, const unsigned char* payload, bool column, int64_t* count) {
  if (!IsListFamily(e.flags) || (e.aux != LIST_PLAIN && e.aux != LIST_CELL) || e.size < kElementHeaderUnits)
    return nullptr;
  const unsigned char* const end = payload + 8 * int64_t{e.size};
  const unsigned char* first = payload;
  int64_t expected = -1;
  if (e.aux == LIST_CELL) {
    int32_t dims[2];
    if (!ReadDims(payload, e.size, 2, dims) || dims[column ? 1 : 0] != 1) return nullptr;
    expected = int64_t{dims[0]} * dims[1];
    first = NextElementRecord(payload);
  } else if (column) {
    expected = 1;  // a list is a row: of one element below
  }
  int64_t n = 0;
  for (const unsigned char* r = first; r < end; r = NextElementRecord(r), ++n)
    if (end - r < 16) return nullptr;
  if (n == 0 || (expected >= 0 && n != expected)) return nullptr;
  *count = n;
  return first;
}

// The operands' element records appended to the structure or cell array
// of one row (below: one column) as its next elements, its shape as much
// longer; the cell keeps its spare room.
bool AppendElements(InterpContext* ctx, const PendingOperands& o, bool column) {
  JoinTarget t = o.target;
  const ElementVector& vector = o.vector;
  const int32_t groupAt = kElementHeaderUnits + t.record.size;
  uint64_t* header = nullptr;
  if (!GrowJoinTarget(ctx, t, static_cast<int32_t>(o.units), &header)) return false;
  auto* to = reinterpret_cast<unsigned char*>(header + groupAt);
  for (int i = 0; i < o.items; ++i) {
    std::memcpy(to, o.records[i], 8 * size_t(o.recordUnits[i]));
    to += 8 * o.recordUnits[i];
  }
  const int64_t numel = vector.numel + o.added;
  const int32_t longer[3] = {column ? static_cast<int32_t>(numel) : 1, column ? 1 : static_cast<int32_t>(numel),
                             vector.dims[2]};
  std::memcpy(t.payload + 32, longer, 4 * size_t(t.record.aux == LIST_STRUCT_ARRAY ? 3 : 2));
  // Where the last element's group of records begins: among the last
  // operand's, which end what was appended.
  const unsigned char* last = o.records[o.items - 1];
  const unsigned char* const lastEnd = last + 8 * o.recordUnits[o.items - 1];
  for (const unsigned char* next = last; next < lastEnd;) {
    last = next;
    for (int f = 0; f < vector.group; ++f) next = NextElementRecord(next);
  }
  const auto lastAt = static_cast<int32_t>((to - reinterpret_cast<unsigned char*>(header) - (lastEnd - last)) / 8);
  const ListElementHeader root = ReadElementHeader(header);
  RememberList(ctx, t.held.block, 0, root.size, static_cast<int32_t>(numel * vector.group), lastAt);
  return true;
}

bool ReadPendingOperands(InterpContext* ctx, const PendingJoin& join, PendingOperands* o) {
  o->items = (ctx->typeTop - join.entryWord) / kEntryWords - 1;
  if (o->items < 1 || o->items > kMostJoinedOperands || (join.column && o->items != 1)) return false;
  JoinTarget& target = o->target;
  if (!PendingJoinTarget(ctx, join.variableFrame, join.variable, join.column, &target)) return false;
  const auto* entry = reinterpret_cast<const ValueEntry*>(TypeStack(ctx) + join.entryWord);
  auto* payload = reinterpret_cast<unsigned char*>(DataStack(ctx) + join.dataUnit + entry[0].size);
  if (CharRow(target.record, target.payload, &o->length, &o->chars)) {
    int64_t total = o->length;
    for (int i = 0; i < o->items; ++i) {
      const ValueEntry& e = entry[1 + i];
      uint16_t* row = nullptr;
      if (!CharRow({e.flags, e.size, e.aux, 0}, payload, &o->pieces[i].length, &row)) return false;
      o->pieces[i].words = row;
      total += o->pieces[i].length;
      payload += 8 * int64_t{e.size};
    }
    return total <= kMaxIntegerElements;
  }
  const bool structures = StructRow(target.record, target.payload, &o->vector);
  if (structures || CellLine(target.record, target.payload, join.column, &o->vector)) {
    o->elements = true;
    int32_t names[kMostAppendedFields];
    const int fields = o->vector.group;
    if (structures && !FirstElementNames(target.payload, target.record.size, fields, names)) return false;
    for (int i = 0; i < o->items; ++i) {
      const ValueEntry& e = entry[1 + i];
      int64_t count = 1;
      o->records[i] = structures ? (StructLikeElements(e, payload, names, fields) ? payload : nullptr)
                                 : CellElements(e, payload, join.column, &count);
      if (o->records[i] == nullptr) return false;
      o->recordUnits[i] = e.size - (o->records[i] - payload) / 8;
      o->units += o->recordUnits[i];
      o->added += count;
      payload += 8 * int64_t{e.size};
    }
    return o->vector.numel + o->added <= INT32_MAX && int64_t{target.record.size} + o->units <= INT32_MAX;
  }
  AppendedNumbers& numbers = o->numbers;
  for (int i = 0; i < o->items; ++i) {
    const ValueEntry& e = entry[1 + i];
    // Beside: real rows; below: a row of the matrix's width.
    if (e.flags != VAL_REAL || e.size < 1 || e.aux != e.size || (join.column && e.aux != target.record.aux))
      return false;
    numbers.pieces[i] = {reinterpret_cast<const double*>(payload), e.size};
    numbers.length += e.size;
    payload += 8 * int64_t{e.size};
  }
  numbers.count = o->items;
  return int64_t{target.record.size} + numbers.length <= kMaxIntegerElements;
}

}  // namespace

bool PendingJoinTakes(InterpContext* ctx, const PendingJoin& join) {
  PendingOperands operands;
  return ReadPendingOperands(ctx, join, &operands);
}

bool EndPendingJoin(InterpContext* ctx, const PendingJoin& join) {
  PendingOperands o;
  if (!ReadPendingOperands(ctx, join, &o)) return false;
  if (o.chars != nullptr) {
    if (!AppendChars(ctx, o.target, o.length, o.chars, o.pieces, o.items)) return false;
  } else if (o.elements) {
    if (!AppendElements(ctx, o, join.column)) return false;
  } else {
    ConcatenationPlan plan;
    plan.column = join.column;
    if (!AppendNumbers(ctx, plan, o.target, o.numbers)) return false;
  }
  ctx->typeTop = join.entryWord;
  ctx->dataUsed = join.dataUnit;
  return true;
}

void FillPendingLoad(InterpContext* ctx, const PendingJoin& join) {
  Held held;
  int32_t* const entry = TypeStack(ctx) + join.entryWord;
  // Nothing among the operands changes v: it has the size reserved (were it
  // otherwise, the entry would stay a block of work and the join refuse it).
  if (!HeldValue(ctx, join.variableFrame, join.variable, &held) || held.record.size != entry[1]) return;
  entry[0] = held.record.flags;
  entry[2] = held.record.aux;
  std::memcpy(DataStack(ctx) + join.dataUnit, held.payload, 8 * size_t(held.record.size));
}

}  // namespace oxe
