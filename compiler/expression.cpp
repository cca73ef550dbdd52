// The operator-precedence loop of the expression compiler: operands and
// operators are read left to right; operators, brackets, calls and indexes
// wait on an explicit stack of seven-word entries until an operator of lower
// precedence, a closing bracket or the end of the text reduces them into
// code. Operators compile to calls of the functions of the operator table,
// resolved when compiling, so a user function of that name overrides one.

#include <cstring>

#include "base/strings.h"
#include "compiler/compiler.h"
#include "compiler/expression_parser.h"
#include "compiler/scanner.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "engine/code/identifiers.h"
#include "engine/code/opcodes.h"
#include "engine/code/operator_table.h"
#include "engine/status.h"

namespace oxe {
namespace {

// Turns an operator kind into a set member, so that a lookup can ask for several kinds at once.
// The parser's position picks the set: prefix operators where an operand is due, the others after
// one.
constexpr uint32_t KindBit(int kind) { return 1u << kind; }

// The row must point into the operator table. Stack entries keep this index as their target, and
// the reduction turns it back into a record.
int RowIndex(const OperatorRecord* row) { return static_cast<int>(row - OperatorTable()); }

// Length of a fixed-size name field up to its NUL.
template <int N>
int FieldLength(const char (&field)[N]) {
  // The bound is tested before the character, because a name that fills its field has no NUL.
  int n = 0;
  while (n < N && field[n] != '\0') ++n;
  return n;
}

// Raises an error whose details are a count and a name (191, 192, 121).
int CountError(ExpressionParser& p, int code, int count, const char* name) {
  // One byte more than the longest name leaves room for the NUL; a longer name is cut.
  char buffer[kMaxNameLength + 1];
  int n = 0;
  while (n < kMaxNameLength && name[n] != '\0') {
    buffer[n] = name[n];
    ++n;
  }
  buffer[n] = '\0';
  return RaiseCompileError(p.ctx, code, 0, count, buffer);
}

int UnrecognizedToken(ExpressionParser& p) {
  // The cast keeps bytes above 127 positive where char is signed.
  return RaiseCompileError(p.ctx, kUnrecognizedToken, 0, static_cast<unsigned char>(p.Peek()),
                           nullptr);
}

// --- Operators --------------------------------------------------------------------

int NotifyRow(ExpressionParser& p, int row, int inputs) {
  const OperatorRecord* record = GetOperatorRecord(row);
  return NotifyCall(p, record->functionName, inputs, 1);
}

// A ':' after an operand: a range, its step, or the else-branch of a "?".
int CompileColon(ExpressionParser& p) {
  // Everything that binds as tightly as "||" or tighter belongs to the value before the ':'.
  // Ranges and "?" entries sit on a lower level and stay, since the code below decides which of
  // them this ':' continues.
  if (const int status = ReduceOperatorStack(p, kLevelOrElse)) return status;
  // A range that already has its step is finished by a further ':'. In 1:2:9:3 the first three
  // values become one three-input colon call, and its result starts a new range that ends at 3.
  if (p.depth > 0 && p.Top().kind == kExprRange && p.Top().count == 1)
    if (const int status = ReduceOperatorStack(p, kLevelRange)) return status;
  if (p.depth > 0 && p.Top().kind == kExprRange && p.Top().count == 0) {
    p.Top().count = 1;  // a:step:b
  } else if (p.depth > 0 && p.Top().kind == kExprJump) {
    if (p.Top().count == 1) {
      // This conditional is complete: its ':' closes the one below it, as in
      // x ? a ? b : c : d.
      if (const int status = ReduceOperatorStack(p, kLevelRange)) return status;
      if (p.depth == 0 || p.Top().kind != kExprJump || p.Top().level != kLevelRange ||
          p.Top().count != 0)
        return kUnexpectedColon;
    }
    if (p.Top().level != kLevelRange) return kUnexpectedColon;  // a || b : c
    // The then-branch jumps over the else-branch, which the "?" jump enters.
    if (const int status = Emit(p, {OP_JUMP, 2})) return status;
    // The operand is the word just written, and its 2 is only a placeholder. With the jump at 10
    // the operand is at 11 and the else-branch starts at 12, so a "?" operand at 5 is patched to
    // 12 - 5 - 1 = 6. The entry then keeps 11, which is patched once the else-branch is complete.
    const int operand = p.codePosition() - 1;
    if (const int status = PatchJump(p, p.Top().target, p.codePosition())) return status;
    p.Top().target = operand;
    p.Top().count = 1;
  } else {
    // No code is written yet, as the end value is still to come. The reduction reads only the
    // entry's count: 0 for start:stop, 1 once a step was seen.
    if (const int status = PushEntry(p, kLevelRange, kExprRange, 91)) return status;
  }
  ++p.pos;
  p.expectOperand = true;
  return kOk;
}

// --- Literals ------------------------------------------------------------------------

// The values of a matrix row become one (horzcat).
int EmitRow(ExpressionParser& p, const ExprStackEntry& row) {
  // A row's count is the number of values before the current one, so [1,2,3] arrives with 2 and
  // joins 3 values.
  if (const int status = Emit(p, {OP_HORZCAT, row.count + 1})) return status;
  return NotifyCall(p, "horzcat", row.count + 1, 1);
}

// An operator after an operand: binary, postfix, short-circuit or "?".
int CompileOperator(ExpressionParser& p) {
  // Prefix operators are left out of the set, so a symbol that exists in both forms is taken as
  // the binary one here.
  const OperatorRecord* row =
      FindOperatorBySymbol(p.text + p.pos, p.end - p.pos,
                           KindBit(kOperatorJump) | KindBit(kOperatorBinary) | KindBit(kOperatorPostfix));
  if (row == nullptr) return UnrecognizedToken(p);
  const int symbolLength = FieldLength(row->symbol);
  if (row->kind == kOperatorJump && row->symbol[0] == '?') {
    // Reduced to 13 only, so that a pending "?" stays: right-associative.
    if (const int status = ReduceOperatorStack(p, kLevelOrElse)) return status;
    // The operand's 2 is a placeholder; the matching ':' overwrites it. Count 0 in the entry marks
    // that this ':' has not come yet.
    if (const int status = Emit(p, {OP_JUMP_IF_FALSE, 2})) return status;
    if (const int status = PushEntry(p, kLevelRange, kExprJump, p.codePosition() - 1, 0))
      return status;
    p.expectOperand = true;
  } else if (row->kind == kOperatorJump) {
    if (const int status = ReduceOperatorStack(p, row->precedence)) return status;
    const int opcode = row->symbol[0] == '&' ? OP_AND_THEN : OP_OR_ELSE;
    // The -1 ends the list of jump operands that the reduction walks. It is replaced by the real
    // distance once the right side is compiled.
    if (const int status = Emit(p, {opcode, -1})) return status;
    if (const int status =
            PushEntry(p, row->precedence, kExprJump, p.codePosition() - 1, 1))
      return status;
    p.expectOperand = true;
  } else if (row->kind == kOperatorBinary) {
    // Pending operators of the same precedence are reduced too, which makes them left-associative:
    // in a-b-c the first call is written before the second '-' is pushed.
    if (const int status = ReduceOperatorStack(p, row->precedence)) return status;
    if (const int status = PushEntry(p, row->precedence, kExprBinary, RowIndex(row), 1))
      return status;
    p.expectOperand = true;
  } else {
    // A postfix operator has its only operand in the code already, so its call is written at once
    // and no entry is pushed. The parser stays behind an operand, and another operator may follow
    // directly.
    if (const int status = ReduceOperatorStack(p, row->precedence)) return status;
    if (const int status = EmitOperatorCall(p, row, 1)) return status;
    if (const int status = NotifyCall(p, row->functionName, 1, 1)) return status;
  }
  p.pos += symbolLength;
  return kOk;
}

// --- Operand position -------------------------------------------------------------

int CompileOperand(ExpressionParser& p) {
  const char c = p.Peek();
  // A '.' counts as the start of a number only before a digit, as in .5.
  if (IsDecimalDigit(c) || (c == '.' && IsDecimalDigit(p.Peek(1)))) {
    if (const int status = CompileNumber(p)) return status;
    p.expectOperand = false;
    return kOk;
  }
  // A quote opens a string only in this position; after an operand the same character goes to the
  // operator lookup.
  if (c == '\'') return CompileString(p);
  if (IsNameStart(c)) return CompileName(p);
  switch (c) {
    case '(':
      // The parser still expects an operand after an opening bracket, so expectOperand is left as
      // it is.
      ++p.pos;
      return PushEntry(p, kLevelGroup, kExprGroup, 0);
    case '[':
      ++p.pos;
      // Two entries are pushed: the literal waits for its closing bracket, while the row above it
      // counts the values and is replaced at each ';'.
      if (const int status = PushEntry(p, kLevelMatrixLiteral, kExprMatrixLiteral, 0)) return status;
      return PushEntry(p, kLevelRow, kExprMatrixRow, 0);
    case '{':
      ++p.pos;
      if (const int status = PushEntry(p, kLevelListLiteral, kExprListLiteral, 0)) return status;
      return PushEntry(p, kLevelRow, kExprListRow, 0);
    case ']':
      // A ']' where an operand is due is legal only straight after its '['. In [1,] the row's
      // count is 1, and in [1;] the entry below the new row is the pending join and not the
      // literal, so both fail here.
      if (p.depth < 2 || p.Top().kind != kExprMatrixRow || p.Top().count != 0 ||
          p.stack[p.depth - 2].kind != kExprMatrixLiteral)
        return kUnexpectedRightBracket;
      if (const int status = Emit(p, {OP_EMPTY_MATRIX})) return status;
      p.depth -= 2;
      ++p.pos;
      p.expectOperand = false;
      return NotifyCall(p, "$empty", 0, 1);
    case '}':
      // The same test as for ']': only {} passes, and both of its entries are dropped together.
      if (p.depth < 2 || p.Top().kind != kExprListRow || p.Top().count != 0 ||
          p.stack[p.depth - 2].kind != kExprListLiteral)
        return kUnexpectedRightBrace;
      if (const int status = Emit(p, {OP_LIST_LITERAL, 0})) return status;
      p.depth -= 2;
      ++p.pos;
      p.expectOperand = false;
      return NotifyCall(p, "$makeList", 0, 1);
    case ':': {
      // A bare ':' stands for a whole index position: it pushes nothing.
      if (p.depth == 0 ||
          (p.Top().kind != kExprParenIndex && p.Top().kind != kExprBraceIndex) ||
          p.pos + 1 >= p.end)
        return kUnexpectedColon;
      // The mask has one bit for each of the positions 0 to 15, so a ':' in a later position is
      // refused.
      if (p.Top().count > 15) return kIndexOutOfRange;
      // The count is the number of commas passed so far: a(:,3) sets bit 0 and gives mask 1,
      // a(2,:) sets bit 1 and gives mask 2.
      p.Top().colonMask |= 1 << p.Top().count;
      ++p.pos;
      p.expectOperand = false;
      return NotifyCall(p, "$colon", 0, 1);
    }
    case '@':
      return CompileAtSign(p);
    default:
      break;
  }
  // Nothing is reduced before a prefix operator is pushed, because the operator waiting below
  // still lacks its right operand, as in 2^-1. The parser goes on expecting an operand.
  if (const OperatorRecord* row =
          FindOperatorBySymbol(p.text + p.pos, p.end - p.pos, KindBit(kOperatorPrefix))) {
    p.pos += FieldLength(row->symbol);
    return PushEntry(p, row->precedence, kExprPrefix, RowIndex(row));
  }
  int status = kOk;
  // A true result means that the text was taken, and status then holds the outcome; otherwise the
  // character is reported as unknown.
  if (CompileVerbatim(p, &status)) return status;
  return UnrecognizedToken(p);
}

// --- After an operand ---------------------------------------------------------------

int CompileAfterOperand(ExpressionParser& p) {
  const char c = p.Peek();
  switch (c) {
    case '.':
      // The '.' is a field access only before a name or a '('; otherwise it begins an operator.
      if (IsNameStart(p.Peek(1))) {
        // A field of the value just compiled.
        if (const int status = ConvertToFreeListCall(p, p.depth - 1)) return status;
        const int start = p.pos + 1;
        const int length = NameRunLength(p.text, p.end, start);
        int id = 0;
        if (const int status = InternCompilerName(p.state, p.text + start, length, &id))
          return status;
        // The host gets a different event for a field step at the outer level of an assignment
        // target, where a single entry is on the stack, than for a field read elsewhere.
        const int event = p.Has(kAssignTarget) && p.depth == 1 ? 70 : 102;
        if (const int status = Notify(p, event, 1, 1, p.text + start, length)) return status;
        if (const int status = Emit(p, {OP_READ_FIELD, id})) return status;
        p.pos = start + length;
        return kOk;
      }
      if (p.Peek(1) == '(') {
        if (const int status = ConvertToFreeListCall(p, p.depth - 1)) return status;
        if (const int status =
                PushEntry(p, kLevelCall, kExprDynamicField, OP_READ_DYNAMIC_FIELD))
          return status;
        // Skips both the '.' and the '('. The entry stays on the stack until the closing
        // parenthesis.
        p.pos += 2;
        p.expectOperand = true;
        return kOk;
      }
      return CompileOperator(p);
    case ')':
      return CloseParenthesis(p);
    case ',': {
      // The comma ends a value, so its pending operators are written out first. What is then on
      // top must be a bracket that takes several values; a plain group, as in (1,2), is refused.
      if (const int status = ReduceOperatorStack(p, kLevelComma)) return status;
      if (p.depth == 0) return kUnexpectedExprEnd;  // the position stays on the ','
      switch (p.Top().kind) {
        case kExprListRow: case kExprMatrixRow: case kExprBuiltinCall:
        case kExprExtensionCall: case kExprNamedExtensionCall: case kExprUserCall:
        case kExprParenIndex: case kExprBraceIndex: case kExprFreeListCall:
          break;
        default:
          return kUnexpectedComma;
      }
      ExprStackEntry& top = p.Top();
      if (top.kind != kExprMatrixRow) {
        if (top.count >= kMaxArgumentCount) return kExprTooLarge;
      } else if (top.count + 1 == kMaxValueCount) {
        // The values so far become one, which the rest of the row follows.
        if (const int status = EmitRow(p, top)) return status;
        // The increment below then counts the joined value as the first of the continued row, so
        // the next value is its second.
        top.count = 0;
      }
      ++top.count;
      ++p.pos;
      p.expectOperand = true;
      return kOk;
    }
    case ';': {
      // This closes the current row and also a join left from an earlier ';'. In [1;2;3] the
      // second ';' joins rows 1 and 2 before row 3 starts, so rows are joined from left to right.
      if (const int status = ReduceOperatorStack(p, kLevelRowSeparator)) return status;
      if (p.depth == 0) return kUnexpectedSemicolon;
      int rowKind;
      if (p.Top().kind == kExprMatrixLiteral) rowKind = kExprMatrixRow;
      else if (p.Top().kind == kExprListLiteral) rowKind = kExprListRow;
      else return kUnexpectedSemicolon;
      // Rows are joined by the binary operator of the ';' row.
      if (const int status =
              PushEntry(p, kLevelRowSeparator, kExprBinary, kRowVertcat, 1))
        return status;
      // The new row lies above the join, so its values are gathered before the two rows are
      // joined.
      if (const int status = PushEntry(p, kLevelRow, rowKind, 0)) return status;
      ++p.pos;
      p.expectOperand = true;
      return kOk;
    }
    case ']':
      // The last row and its pending join are reduced here. The literal itself needs no code, so
      // its entry is simply dropped.
      if (const int status = ReduceOperatorStack(p, kLevelMatrixLiteral)) return status;
      if (p.depth == 0) return kUnexpectedExprEnd;
      if (p.Top().kind != kExprMatrixLiteral) return kUnexpectedRightBracket;
      --p.depth;
      ++p.pos;
      return kOk;
    case '}': {
      if (const int status = ReduceOperatorStack(p, kLevelListLiteral)) return status;
      if (p.depth == 0) return kUnexpectedExprEnd;
      ExprStackEntry& top = p.Top();
      if (top.kind == kExprBraceIndex) {
        // The commas counted so far are one fewer than the positions, so the last position is
        // added before the count goes into the code.
        ++top.count;
        if (const int status = Emit(p, {OP_STEP_BRACE, top.count, top.colonMask})) return status;
        // The index's own entry is still on the stack, so the outer level of an assignment target
        // shows here as depth 2, not 1.
        const int event = p.Has(kAssignTarget) && p.depth == 2 ? 76 : 108;
        if (const int status = Notify(p, event, top.count + 1, 1)) return status;
      } else if (top.kind != kExprListLiteral) {
        return kUnexpectedRightBrace;
      }
      --p.depth;
      ++p.pos;
      return kOk;
    }
    case '(': {
      // Empty parentheses always make a call. Parentheses with contents do so only at the outer
      // level, when more than one output is wanted and the expression is not an assignment target;
      // otherwise they are an index.
      if (p.Peek(1) == ')' ||
          (p.depth == 0 && p.wantedOutputs > 1 && !p.Has(kAssignTarget))) {
        // The value is called: it becomes the first argument of feval.
        if (const int status = ReduceOperatorStack(p, kLevelChain)) return status;
        const bool noArguments = p.Peek(1) == ')';
        const int feval = static_cast<int>(FindBuiltinByOpcode(OP_FEVAL) - BuiltinRecords());
        // The count again means arguments before the current one. With () the called value is
        // itself the last argument, so it starts at 0; otherwise that value comes before the first
        // written argument, so it starts at 1.
        if (const int status =
                PushEntry(p, kLevelCall, kExprBuiltinCall, feval, noArguments ? 0 : 1))
          return status;
        ++p.pos;
        // With no arguments the parser must stand behind an operand, or the ')' would be rejected
        // as a missing operand.
        p.expectOperand = !noArguments;
        return kOk;
      }
      const int positions = CountIndexPositions(p.text + p.pos + 1, p.end - p.pos - 1);
      if (p.depth > 0 &&
          (p.Top().kind == kExprIndexChain || p.Top().kind == kExprTargetChain)) {
        // The chain's entry is turned into the index instead of pushing a new one. The index then
        // reads or assigns through the reference, and the separate resolve or store instruction of
        // the chain is not written.
        ExprStackEntry& top = p.Top();
        // The opcode must be chosen before kind is overwritten, since it depends on which chain
        // this was.
        top.target = top.kind == kExprIndexChain ? OP_READ_INDEXED_REFERENCE
                                                 : OP_ASSIGN_INDEXED_REFERENCE;
        top.level = kLevelCall;
        top.kind = kExprParenIndex;
        top.count = 0;
        top.colonMask = 0;
        top.positions = positions;
      } else {
        if (const int status = PushEntry(p, kLevelCall, kExprParenIndex, OP_READ_INDEXED))
          return status;
        p.Top().positions = positions;
      }
      ++p.pos;
      p.expectOperand = true;
      return kOk;
    }
    case '{': {
      // This comes before the push, while depth - 1 still names the present top entry, or is -1 on
      // an empty stack.
      if (const int status = ConvertToFreeListCall(p, p.depth - 1)) return status;
      if (const int status = PushEntry(p, kLevelCall, kExprBraceIndex, OP_STEP_BRACE))
        return status;
      p.Top().positions = CountIndexPositions(p.text + p.pos + 1, p.end - p.pos - 1);
      ++p.pos;
      p.expectOperand = true;
      return kOk;
    }
    case ':':
      return CompileColon(p);
    default:
      return CompileOperator(p);
  }
}

// The end of the text: everything pending is reduced.
int FinishExpression(ExpressionParser& p, int* resultCount) {
  // Catches a text that ends after an operator, such as 1+, and an empty text as well, because
  // compiling starts out expecting an operand.
  if (p.expectOperand) return kIncompleteExpr;
  if (p.depth > 0) {
    // A pending entry turns the values into a single one, so the count left by the last operand no
    // longer holds. With an empty stack that count stands.
    p.results = 1;
    if (const int status = ReduceOperatorStack(p, 0)) return status;
    // An entry left after a reduction to level 0 is normally an unclosed bracket, as in (1.
    if (p.depth > 0) {
      // Only a verbatim block's hook may remain: it consumes the value.
      if (p.depth != 1 || p.Top().kind != kExprVerbatimHook) return kIncompleteExpr;
      // The hook is called with one input and no outputs, which is why the expression leaves no
      // value.
      if (const int status = Emit(p, {kFirstExtensionOpcode + p.Top().target, 1, 0}))
        return status;
      p.depth = 0;
      p.results = 0;
    }
  }
  // Stored before the check, so the caller learns the count even when too few values are left.
  if (resultCount != nullptr) *resultCount = p.results;
  if (p.results < p.wantedOutputs) return kIncorrectNargout;
  // Folding starts at this expression's first word, so code written earlier is not touched, and it
  // may shorten the buffer's used length.
  if (p.ctx->optimizationLevel > 3)
    FoldConstants(p.state.codeBuffer, p.entryCode, &p.state.codeLength);
  return kOk;
}

}  // namespace

// --- Shared services -----------------------------------------------------------------

int StackFull(const ExpressionParser& p) {
  // The fixed limit on entries is reported first, since a larger stack buffer would not lift it.
  // Otherwise the buffer itself was too small.
  return p.depth + 1 >= kMaxExprEntries ? kTooManyNestedSubexpr : kCompilationOverflow;
}

int PushEntry(ExpressionParser& p, int level, int kind, int target, int count) {
  // The product is taken in 64 bits so it cannot overflow. The comparison is strict: with
  // seven-word entries, 21 words hold two entries, because a third would give 21 >= 21.
  if (int64_t{p.depth + 1} * kExprEntryWords >= p.capacityWords || p.depth + 1 >= kMaxExprEntries)
    return StackFull(p);
  p.stack[p.depth++] = ExprStackEntry{level, kind, -1, target, 0, count, 0};
  return kOk;
}

int Emit(ExpressionParser& p, std::initializer_list<int> words) {
  return EmitCode(p.state, words);
}

int Notify(ExpressionParser& p, int event, int inputs, int outputs, const char* text,
           int length) {
  // Without a host hook a notification costs nothing. With one, the host's status is passed back,
  // and callers stop compiling when it is not zero.
  if (p.ctx->hostNotify == nullptr) return kOk;
  return NotifyHost(p.ctx, event, inputs, outputs, text, length);
}

int NotifyCall(ExpressionParser& p, const char* name, int inputs, int outputs) {
  if (p.ctx->hostNotify == nullptr) return kOk;
  int length = 0;
  while (length < kMaxNameLength && name[length] != '\0') ++length;
  // A call without a name is still announced, with a fixed text in its place.
  if (length == 0) return NotifyHost(p.ctx, 99, inputs, outputs, "???", 3);
  return NotifyHost(p.ctx, 99, inputs, outputs, name, length);
}

int NotifyOpcodeCall(ExpressionParser& p, int opcode, int inputs, int outputs) {
  if (p.ctx->hostNotify == nullptr) return kOk;
  // The buffer has no extra byte for a NUL. That suffices because NotifyCall reads at most
  // kMaxNameLength characters.
  char name[kMaxNameLength];
  GetOpcodeName(p.ctx, opcode, false, name);
  return NotifyCall(p, name, inputs, outputs);
}

int PatchJump(ExpressionParser& p, int operand, int target) {
  return PatchJumpOperand(p.state.codeBuffer, operand, target);
}

int EmitCode(CompilerState& state, std::initializer_list<int> words) {
  const int n = static_cast<int>(words.size());
  // The room is checked before the first word is written, so an instruction is appended whole or
  // not at all. One that exactly fills the buffer still fits.
  if (int64_t{state.codeLength} + n > state.codeCapacity) return CodeBufferFull(state);
  int16_t* out = state.codeBuffer + state.codeLength;
  // Each word is narrowed to 16 bits without a check, so callers must pass values that fit.
  for (const int word : words) *out++ = static_cast<int16_t>(word);
  state.codeLength += n;
  return kOk;
}

int PatchJumpOperand(int16_t* code, int operand, int target) {
  // The distance counts from the word after the operand: an operand at 11 with target 20 gets 8,
  // and target 12 gets 0. A target further back gives a negative distance.
  const int distance = target - operand - 1;
  // Code that a 16-bit jump cannot span is too large, however much room the
  // block has: not a status the host answers by growing it.
  if (distance < INT16_MIN || distance > INT16_MAX) return kExprTooLarge;
  code[operand] = static_cast<int16_t>(distance);
  return kOk;
}

// Writes the code of pending entries from the top down and stops at the first entry below the
// level, or at a bracket, call or index. Such an entry stays on top with kOk, so callers must
// check which one they reached.
int ReduceOperatorStack(ExpressionParser& p, int level) {
  bool firstReduced = true;
  for (; p.depth > 0 && p.Top().level >= level; firstReduced = false) {
    const ExprStackEntry e = p.Top();
    switch (e.kind) {
      case kExprBinary:
        if (const int status = EmitOperatorCall(p, GetOperatorRecord(e.target), 2)) return status;
        if (const int status = NotifyRow(p, e.target, 2)) return status;
        break;
      case kExprPrefix:
        if (const int status = EmitOperatorCall(p, GetOperatorRecord(e.target), 1)) return status;
        if (const int status = NotifyRow(p, e.target, 1)) return status;
        break;
      case kExprRange: {
        // Two values make start:stop, and three make start:step:stop.
        const int inputs = e.count == 1 ? 3 : 2;
        // Level 0 is used at the end of the text, so only a range at the outer level becomes a
        // range object; others become a normal colon call.
        if (p.Has(kRangeObject) && level == 0) {
          if (const int status = Emit(p, {OP_MAKE_RANGE, inputs})) return status;
          if (const int status = NotifyCall(p, "$makeRange", inputs, 1)) return status;
        } else {
          if (const int status = EmitOperatorCall(p, GetOperatorRecord(kRowColon), inputs))
            return status;
          if (const int status = NotifyCall(p, "colon", inputs, 1)) return status;
        }
        break;
      }
      case kExprJump:
        if (e.level == kLevelRange) {
          // A "?" whose ':' never came, such as x ? a, ends here with an argument count error.
          if (e.count == 0) return CountError(p, kIncorrectNargin, 2, "?");
          // The jump at the end of the then-branch now lands just after the else-branch.
          if (const int status = PatchJump(p, e.target, p.codePosition())) return status;
          if (const int status = NotifyCall(p, "?:", 3, 1)) return status;
          // A reduction to exactly this level closes one conditional and stops. In x ? a ? b : c :
          // d the outer "?" below still has count 0, and going on would report it as incomplete.
          if (level == kLevelRange) {
            --p.depth;
            return kOk;
          }
        } else {
          // Every jump of the chain lands here.
          for (int operand = e.target; operand >= 0;) {
            // The link to the previous jump is stored in the operand itself, so it must be read
            // before the patch overwrites it.
            const int previous = p.code()[operand];
            if (const int status = PatchJump(p, operand, p.codePosition())) return status;
            operand = previous;
          }
          if (const int status = NotifyCall(p, e.level == kLevelOrElse ? "||" : "&&", 2, 1))
            return status;
        }
        break;
      case kExprListRow:
        if (const int status = Emit(p, {OP_LIST_LITERAL, e.count + 1})) return status;
        if (const int status = NotifyCall(p, "$makeList", e.count + 1, 1)) return status;
        break;
      case kExprMatrixRow:
        if (const int status = EmitRow(p, e)) return status;
        break;
      case kExprIndexChain:
        // No further index step took over the chain, so the reference is turned into its value
        // here.
        if (const int status = Emit(p, {OP_RESOLVE_REFERENCE})) return status;
        if (const int status = Notify(p, 71, 0, 0)) return status;
        break;
      case kExprTargetChain:
        if (const int status = Emit(p, {OP_STORE_THROUGH_REFERENCE})) return status;
        break;
      case kExprAnonymous:
        // The flag tells whether this entry was the topmost when the reduction began.
        if (const int status = ReduceAnonymousFunction(p, e, firstReduced)) return status;
        break;
      default:
        // Brackets, calls and indexes wait for their closing character.
        return kOk;
    }
    // The entry is dropped only after its code was written; on an error it stays on the stack.
    --p.depth;
  }
  return kOk;
}

namespace {

// The words an operator's call compiles to when no user function takes it:
// an extension function of its name that takes this many inputs, else the
// builtin. *count 0 with kOk: none of them.
int OperatorCallWords(ExpressionParser& p, const OperatorRecord* row, int inputs,
                      int16_t words[3], int16_t* count) {
  InterpContext* ctx = p.ctx;
  const char* name = row->functionName;
  const int nameLength = FieldLength(row->functionName);
  *count = 0;
  int index = 0;
  // Each round passes the last record back in to get the next one of the same name, while index
  // follows along for the opcode.
  for (const ExtFunctionRecord* record = FindExtensionRecord(ctx, name, nullptr, 0, &index);
       record != nullptr; record = FindExtensionRecord(ctx, name, record, 0, &index)) {
    // Records with a classWord of 1 or more are passed over here.
    if (record->classWord >= 1) continue;
    // A maximum above 63 means no upper limit, so a record with minimum 1 and maximum 64 also
    // takes 70 inputs.
    const bool inputsFit = record->minInputs <= inputs &&
                           (record->maxInputs >= inputs || record->maxInputs > 63);
    // The record must give a value, and its opcode must fit a 16-bit code word; otherwise the
    // search goes on.
    if (inputsFit && record->maxOutputs > 0 && index <= INT16_MAX - kFirstExtensionOpcode) {
      words[0] = static_cast<int16_t>(kFirstExtensionOpcode + index);
      words[1] = static_cast<int16_t>(inputs);
      words[2] = 1;
      *count = 3;
      return kOk;
    }
  }
  const BuiltinRecord* builtin = FindBuiltinByName(name, nameLength);
  if (builtin == nullptr) return kUndefinedFunction;
  // The error names the symbol as the user wrote it, not the function behind it.
  if (!SpecAccepts(builtin->inSpec, inputs))
    return CountError(p, kIncorrectNargin, inputs, row->symbol);
  if (!SpecAccepts(builtin->outSpec, 1)) return CountError(p, kUndefinedFunction, 1, row->symbol);
  // Counts are written only where the builtin allows a varying number. A builtin with fixed inputs
  // and outputs takes one word; one with only variable inputs takes its opcode and then, for a
  // binary operator, 2.
  const bool countIn = IsVariableSpec(builtin->inSpec);
  const bool countOut = IsVariableSpec(builtin->outSpec);
  words[(*count)++] = static_cast<int16_t>(builtin->opcode);
  if (countIn) words[(*count)++] = static_cast<int16_t>(inputs);
  if (countOut) words[(*count)++] = 1;
  return kOk;
}

int EmitWords(ExpressionParser& p, const int16_t* words, int count) {
  // The length of an initializer list is fixed at compile time, so each count from 1 to 3 needs
  // its own call.
  switch (count) {
    case 1: return Emit(p, {words[0]});
    case 2: return Emit(p, {words[0], words[1]});
    default: return Emit(p, {words[0], words[1], words[2]});
  }
}

}  // namespace

int EmitOperatorCall(ExpressionParser& p, const OperatorRecord* row, int inputs) {
  InterpContext* ctx = p.ctx;
  // A remembered call stands while no name changed: no user function of the
  // operator's name has come since (adding one changes the generation).
  const int64_t rowIndex = row - OperatorTable();
  CompilerState::OperatorCall* memo = nullptr;
  // Only calls with one or two inputs are remembered; a colon call with a step has three and is
  // resolved afresh each time.
  if (rowIndex >= 0 && rowIndex < kOperatorCount && (inputs == 1 || inputs == 2))
    memo = &p.state.operatorCalls[rowIndex][inputs - 1];
  // A count of 0 marks a slot that holds nothing yet.
  if (memo != nullptr && memo->count > 0 && memo->generation == ctx->nameGeneration)
    return EmitWords(p, memo->words, memo->count);
  // A user function of the operator's name overrides it.
  const int entry = FindFunctionEntry(ctx, row->functionName, FieldLength(row->functionName),
                                      nullptr, 0, p.state.libraryIndex, true, nullptr);
  // A user function returns before the memo is filled, so the memo holds only extension and
  // builtin calls.
  if (entry >= 0) {
    int32_t* function = FunctionEntry(ctx, entry);
    // Only an entry in the known state moves to pending, now that a call refers to it; other
    // states stay as they are.
    if (function[kEntryCode] == kCodeKnown) function[kEntryCode] = kCodePending;
    return Emit(p, {OP_CALL_BY_NAME, function[kEntryKey], inputs, 1});
  }
  int16_t words[3] = {};
  int16_t count = 0;
  if (const int status = OperatorCallWords(p, row, inputs, words, &count)) return status;
  if (count == 0) return kUndefinedFunction;
  // The memo is filled only after a successful lookup, so a failing operator is looked up, and
  // reported, again at its next use.
  if (memo != nullptr) {
    memo->generation = ctx->nameGeneration;
    memo->count = count;
    std::memcpy(memo->words, words, sizeof words);
  }
  return EmitWords(p, words, count);
}

int GenerateExpressionCode(CompilerState& state, const char* text, int* position, int end,
                           int32_t* stack, int stackCapacity, int wantedOutputs, int flags,
                           int* resultCount, int* targetInstruction) {
  // The parser borrows the caller's word buffer as its entry stack and starts out expecting an
  // operand, with an empty stack. The present code length is kept as the start of this
  // expression's code.
  ExpressionParser p{state,
                     state.context,
                     text,
                     *position,
                     end,
                     reinterpret_cast<ExprStackEntry*>(stack),
                     0,
                     stackCapacity,
                     wantedOutputs,
                     flags,
                     1,
                     true,
                     false,
                     state.codeLength,
                     -1,
                     targetInstruction != nullptr};
  if (targetInstruction != nullptr) *targetInstruction = -1;
  int status = kOk;
  while (status == kOk && p.pos < p.end) {
    // Checked before each token, so with a full stack even a token that would push nothing is
    // refused.
    if (int64_t{p.depth + 1} * kExprEntryWords >= p.capacityWords || p.depth + 1 >= kMaxExprEntries) {
      status = StackFull(p);
      break;
    }
    // The same character can mean different things in the two positions: '(' opens a group or an
    // index, '[' is valid only as an operand, and ':' is a whole index position or a range.
    status = p.expectOperand ? CompileOperand(p) : CompileAfterOperand(p);
  }
  // Finishing is skipped after an error, but the position is handed back either way and shows
  // where compiling stopped.
  if (status == kOk) status = FinishExpression(p, resultCount);
  *position = p.pos;
  if (targetInstruction != nullptr) *targetInstruction = p.targetInstruction;
  return status;
}

}  // namespace oxe
