// The second stage of the compiler: bytecode from the intermediate records.
// Control flow is generated here (jumps, loop steps, case tests, error
// handlers, line markers, stores and displays); every expression text goes
// to the expression compiler. Open constructs wait on a block stack at the
// base of the work area; forward jumps whose target is not known yet are
// chained through their own operand words and patched when it is reached.

#include <cstring>

#include "compiler/expression.h"
#include "compiler/scanner.h"
#include "compiler/stages.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/frames/frames.h"
#include "engine/code/identifiers.h"
#include "engine/code/opcodes.h"
#include "engine/status.h"

namespace oxe {
namespace {

// The values must stay contiguous from kBlockIf: End and Run index their name tables with kind -
// kBlockIf, so a new kind needs an entry at the matching place in both.
enum BlockKind : int32_t {
  kBlockIf = 23,
  kBlockSwitch = 24,
  kBlockWhile = 25,
  kBlockFor = 26,
  kBlockParfor = 27,
  kBlockRepeat = 28,
  kBlockSpmd = 29,
  kBlockTry = 30,
};

// Seven words on the block stack.
struct BlockEntry {
  int32_t marker;   // always 3
  int32_t kind;
  int32_t line;     // of the opening statement
  int32_t pending;  // if, switch: pending conditional jump or case test (-1 none);
                    // loops: loop start; try: head of the handler chain
  int32_t exit;     // exit chain head; try: the jump over the catch body, -1 before catch
  // In a repeat, continue has to jump forward to the until condition, which is not generated yet;
  // while and for jump back to their known start instead and leave this empty.
  int32_t next;     // repeat: continue chain head
  int32_t spare;
};
// Blocks are laid directly over the 32-bit work area, and the scratch space for expressions starts
// kBlockWords * depth_ words in. If the struct grew without kBlockWords, that scratch would
// overwrite open blocks.
static_assert(sizeof(BlockEntry) == 28);
constexpr int kBlockWords = 7;
constexpr int kMaxNestedBlocks = 4096;
// No real operand can have index -1, so it ends a chain safely. In the exit field of a try block
// it also means that no catch has been seen yet.
constexpr int kEndOfChain = -1;

// Opcodes the generator recognises or emits besides those named in opcodes.h.
constexpr int kDealOpcode = 124;  // keeps the first of several values
constexpr int kTrueOpcode = 13;
constexpr int kFalseOpcode = 14;

// Makes one pass over the records and lives for one GenerateStatementCode call. Each statement
// method appends code and updates the block on top of the stack; a later elseif, catch or end
// finds there the jumps it must complete. A non-zero status from any step stops the pass, and code
// already written is not taken back.
class StatementGenerator {
 public:
  explicit StatementGenerator(CompilerState& state) : s_(state), ctx_(state.context) {}

  int Run();

 private:
  // --- Code ---------------------------------------------------------------------
  int Emit(std::initializer_list<int> words) { return EmitCode(s_, words); }
  int here() const { return s_.codeLength; }
  int16_t* code() const { return s_.codeBuffer; }

  // Emits a jump-like instruction whose operand joins `chain`.
  int EmitChained(std::initializer_list<int> opcodeAndExtra, int32_t* chain);
  // Makes every operand of the chain land here; `handlerCount` >= 0 patches
  // try-handler operands (distance from the instruction's end) and writes
  // the count after each.
  int PatchChain(int32_t head, int handlerCount = -1);
  int EmitBackwardJump(int opcode, int target);

  // --- Blocks -------------------------------------------------------------------
  BlockEntry* blocks() const { return reinterpret_cast<BlockEntry*>(s_.workArea); }
  BlockEntry* Top() { return depth_ > 0 ? &blocks()[depth_ - 1] : nullptr; }
  int PushBlock(int kind, int line, int pending, int exit);

  // --- Expressions ----------------------------------------------------------------
  int Compile(const char* text, int length, int wanted, int flags, int* values,
              int* target = nullptr, int* position = nullptr);
  int ExpressionFlags(int extra) const { return extra | (s_.lateBinding ? kLateBinding : 0); }
  int CompileCondition(const int32_t* record, const char* keyword, int* jumpOpcode);
  int CompileOneValue(const char* text, int length, const char* keyword, int flags);
  int LastInstruction(int start) const;

  // --- Statements -----------------------------------------------------------------
  int Statement(const int32_t* record);
  int EmitLineMarker(int line);
  int If(const int32_t* record);
  int Elseif(const int32_t* record);
  int Else();
  int Switch(const int32_t* record);
  int Case(const int32_t* record);
  int Otherwise();
  int While(const int32_t* record);
  int For(const int32_t* record, bool parallel);
  int Until(const int32_t* record);
  int End();
  int BreakOrContinue(bool isBreak);
  int Try(const int32_t* record);
  int Catch(const int32_t* record);
  int EndTry(BlockEntry& block);
  int Declaration(const int32_t* record, bool persistent);
  int ExpressionStatement(const int32_t* record);
  int StoreTargets(const int32_t* record, bool display);
  int ExpressionMode();

  int EnclosingCount(int block) const;
  int OuterTry(int below) const;
  int EmitRestoreHandler(int outer);
  int LookUpVariable(const char* text, int length, bool allowTilde, int* slot) const;
  bool AnsCase() const;
  // The host's answer is a status like any other: callers return it, so a non-zero answer ends the
  // generation.
  int Notify(int code, int a, int b, const char* text = nullptr, int length = -1) {
    return NotifyHost(ctx_, code, a, b, text, length);
  }
  int ReturnOpcode() const { return CompilesFunction(s_) ? OP_RETURN : OP_END; }

  CompilerState& s_;
  InterpContext* ctx_;
  int depth_ = 0;  // blocks open
};

// --- Chains and jumps -----------------------------------------------------------------

int StatementGenerator::EmitChained(std::initializer_list<int> words, int32_t* chain) {
  if (const int status = Emit(words)) return status;
  // The operand is the word after the opcode, whatever the instruction's length. With three words
  // emitted and here() now 20, the opcode is at 17 and the operand at 20 - 3 + 1 = 18.
  const int operand = here() - static_cast<int>(words.size()) + 1;
  // Until it is patched, the operand word holds the index of the previous operand in the chain, so
  // the list needs no storage of its own.
  code()[operand] = static_cast<int16_t>(*chain);
  *chain = operand;
  return kOk;
}

// Walks from the newest operand to the oldest. With head 30, code[30] holding 11 and code[11]
// holding -1, operands 30 and 11 are patched and the walk ends. An empty chain does nothing, so
// callers may pass one freely.
int StatementGenerator::PatchChain(int32_t head, int handlerCount) {
  for (int operand = head; operand >= 0;) {
    // The link must be read first, because patching overwrites the word that holds it.
    const int previous = code()[operand];
    if (handlerCount >= 0) {
      // A handler's distance counts from the end of its instruction.
      const int distance = here() - operand - 2;
      // For an operand at 18 the three-word instruction ends at 20, so a handler at 40 gets the
      // distance 40 - 18 - 2 = 20. A distance that does not fit the 16-bit word is refused instead
      // of being cut off.
      if (distance < INT16_MIN || distance > INT16_MAX) return kExprTooLarge;
      code()[operand] = static_cast<int16_t>(distance);
      code()[operand + 1] = static_cast<int16_t>(handlerCount);
    } else {
      if (const int status = PatchJumpOperand(code(), operand, here())) return status;
    }
    operand = previous;
  }
  return kOk;
}

// The target of a backward jump is already known, so its operand is patched at once and joins no
// chain.
int StatementGenerator::EmitBackwardJump(int opcode, int target) {
  if (const int status = Emit({opcode, 0})) return status;
  return PatchJumpOperand(code(), here() - 1, target);
}

int StatementGenerator::PushBlock(int kind, int line, int pending, int exit) {
  // The block stack lies in the free words of the type stack: when they run
  // short the host grows the block (185, the compiler's scratch), up to a
  // nesting that no sensible program reaches (190).
  if (depth_ + 1 >= kMaxNestedBlocks) return kTooManyNestedBlocks;
  // The comparison leaves at least one word free above the new block. With a capacity of 21 words
  // a third block, which would need all 21, is refused.
  if (int64_t{depth_ + 1} * kBlockWords >= s_.workCapacity) return kCompilationOverflow;
  blocks()[depth_++] = BlockEntry{3, kind, line, pending, exit, kEndOfChain, 0};
  return kOk;
}

// --- Expressions ------------------------------------------------------------------------

int StatementGenerator::Compile(const char* text, int length, int wanted, int flags, int* values,
                                int* target, int* position) {
  // Without a position from the caller, compilation starts at the beginning of the text and the
  // end position is dropped.
  int local = 0;
  int* pos = position != nullptr ? position : &local;
  // The expression compiler gets the words above the open blocks, so a block must be pushed or
  // popped before the next expression is compiled, never while one is under way.
  int32_t* stack = s_.workArea + kBlockWords * depth_;
  const int capacity = s_.workCapacity - kBlockWords * depth_;
  return GenerateExpressionCode(s_, text, pos, length, stack, capacity, wanted, flags, values,
                                target);
}

int StatementGenerator::CompileOneValue(const char* text, int length, const char* keyword,
                                        int flags) {
  int values = 0;
  const int status = Compile(text, length, 1, ExpressionFlags(flags), &values);
  // Both ways of getting the wrong number of values, a refusal by the expression compiler or a
  // count other than one, end in the same error naming the keyword. Other failures pass through
  // unchanged.
  if (status == kIncorrectNargout || (status == kOk && values != 1))
    return RaiseCompileError(ctx_, kIncorrectNargout, 0, values, keyword);
  return status;
}

// True when code[0, length) is exactly the constant false (or true).
bool IsConstantCondition(const int16_t* code, int length, bool wantTrue) {
  if (length == 1) return code[0] == (wantTrue ? OP_PUSH_ONE : OP_PUSH_ZERO);
  // The two-word forms count as constants only when their operand is 0.
  if (length == 2) return code[0] == (wantTrue ? kTrueOpcode : kFalseOpcode) && code[1] == 0;
  return false;
}

// Leaves the condition's code in place and tells the caller which jump must follow it. The caller
// emits that jump with an operand in either case, so chains are built the same way for constant
// and computed conditions.
int StatementGenerator::CompileCondition(const int32_t* record, const char* keyword,
                                         int* jumpOpcode) {
  const int start = here();
  if (const int status =
          CompileOneValue(RecordRightText(record), record[kRecordRightLength], keyword, 0))
    return status;
  *jumpOpcode = OP_JUMP_IF_FALSE;
  if (ctx_->optimizationLevel >= 1) {
    // A constant condition needs no test: never or always taken.
    if (IsConstantCondition(code() + start, here() - start, false)) {
      // Rewinding removes the constant's push, so no condition value is left for the unconditional
      // jump.
      s_.codeLength = start;
      *jumpOpcode = OP_JUMP;
    } else if (IsConstantCondition(code() + start, here() - start, true)) {
      // OP_SKIP takes the place of a jump that would never be taken; its operand word still joins
      // the chain and is patched like the others.
      s_.codeLength = start;
      *jumpOpcode = OP_SKIP;
    }
  }
  return kOk;
}

// Position of the last instruction of the code from `start` on.
int StatementGenerator::LastInstruction(int start) const {
  // Instructions differ in length, so the last one can only be found by walking from a known
  // start; the final word may be an operand. The result is -1 when no code was emitted.
  int last = -1;
  for (int at = start; at < here(); at += GetInstructionLength(code() + at)) last = at;
  return last;
}

bool IsSideEffectFree(const int16_t* code, int start, int end) {
  for (int at = start; at < end; at += GetInstructionLength(code + at)) {
    // Opcodes are stored in signed words; without the cast a large one would turn negative and
    // slip under the range test.
    const int opcode = static_cast<uint16_t>(code[at]);
    // Opcodes beyond the core set count as having effects, and this test also keeps the index
    // inside the descriptor table.
    if (opcode >= kCoreOpcodeCount) return false;
    if ((OpcodeDescriptors()[opcode].flags & kSideEffectFree) == 0) return false;
  }
  return true;
}

int StatementGenerator::LookUpVariable(const char* text, int length, bool allowTilde,
                                       int* slot) const {
  int position = 0;
  // A copy of the count and a capacity of 0 make this a pure lookup: a name must already be in the
  // table. The null context keeps a failure silent, so callers can return a code of their own,
  // such as kBadForVar.
  int count = s_.variableCount;
  const int status = FindOrAddVariable(text, length, &position, s_.variableNames, &count, 0,
                                       false, allowTilde, slot, nullptr, nullptr, s_.variableIndex);
  if (status != kOk) return status;
  // The name must fill the whole text, so "a b" is refused although "a" may exist.
  return position == length ? kOk : kBadVarName;
}

// "ans" must be the first name in the table: the stores for it are emitted with slot 0 and no
// further lookup.
bool StatementGenerator::AnsCase() const {
  return s_.ansMode && s_.variableCount > 0 && s_.variableNames != nullptr &&
         StoredNameLength(s_.variableNames) == 3 && std::memcmp(s_.variableNames, "ans", 3) == 0;
}

// --- Statements ----------------------------------------------------------------------

int StatementGenerator::EmitLineMarker(int line) {
  // Line markers are optional. With profiling off, or with fewer than 4 words left, the marker is
  // left out and the compilation goes on.
  if (!ctx_->profilingAllowed || s_.codeCapacity - s_.codeLength < 4) return kOk;
  if (const int status = Emit({OP_LINE, static_cast<int16_t>(ctx_->errorFunction), line}))
    return status;
  return Notify('-', 0, 0, reinterpret_cast<const char*>(&line), 4);
}

int StatementGenerator::If(const int32_t* record) {
  int jump = 0;
  if (const int status = CompileCondition(record, "if", &jump)) return status;
  // The jump is emitted before its block exists, so its chain starts in a local variable and is
  // handed to PushBlock.
  int32_t pending = kEndOfChain;
  if (const int status = EmitChained({jump, 0}, &pending)) return status;
  if (const int status = PushBlock(kBlockIf, record[kRecordLine], pending, kEndOfChain))
    return status;
  return Notify(':', 1, 0, "if");
}

int StatementGenerator::Elseif(const int32_t* record) {
  BlockEntry* block = Top();
  // Else sets pending to -1, so this test also refuses an elseif that follows else.
  if (block == nullptr || block->kind != kBlockIf || block->pending < 0) return kUnexpectedElse;
  // The finished branch must jump away before the pending test is patched; in the other order a
  // failed test would land on this jump and leave the whole if.
  if (const int status = EmitChained({OP_JUMP, 0}, &block->exit)) return status;
  if (const int status = PatchChain(block->pending)) return status;
  // The marker stands where the failed test lands, so the line is noted only when this condition
  // is really tried.
  if (const int status = EmitLineMarker(record[kRecordLine])) return status;
  int jump = 0;
  if (const int status = CompileCondition(record, "elseif", &jump)) return status;
  block = Top();
  block->pending = kEndOfChain;
  if (const int status = EmitChained({jump, 0}, &block->pending)) return status;
  return Notify(':', 1, 0, "elseif");
}

int StatementGenerator::Else() {
  BlockEntry* block = Top();
  if (block == nullptr || block->kind != kBlockIf || block->pending < 0) return kUnexpectedElse;
  if (const int status = EmitChained({OP_JUMP, 0}, &block->exit)) return status;
  if (const int status = PatchChain(block->pending)) return status;
  // Marks that else was seen: a second else is refused, and End has no failed test left to patch.
  block->pending = kEndOfChain;
  return Notify(':', 0, 0, "else");
}

// Every case begins with a jump to the exit, and the next test follows it. For two cases the
// layout is: value, JUMP t1; JUMP exit, t1: test, CASE t2, body; JUMP exit, t2: test, CASE exit,
// body; exit: DROP.
int StatementGenerator::Switch(const int32_t* record) {
  if (const int status = CompileOneValue(RecordRightText(record), record[kRecordRightLength],
                                         "switch", 0))
    return status;
  // The switch value stays on the stack; the jump enters the first case test.
  int32_t pending = kEndOfChain;
  if (const int status = EmitChained({OP_JUMP, 0}, &pending)) return status;
  if (const int status = PushBlock(kBlockSwitch, record[kRecordLine], pending, kEndOfChain))
    return status;
  return Notify(':', 1, 0, "switch");
}

int StatementGenerator::Case(const int32_t* record) {
  BlockEntry* block = Top();
  if (block == nullptr || block->kind != kBlockSwitch) return kUnexpectedCase;
  // Ends the branch before it. At the first case nothing falls into this jump, since the switch's
  // own jump leads past it.
  if (const int status = EmitChained({OP_JUMP, 0}, &block->exit)) return status;
  if (block->pending >= 0)
    if (const int status = PatchChain(block->pending)) return status;
  if (const int status = EmitLineMarker(record[kRecordLine])) return status;
  if (const int status = CompileOneValue(RecordRightText(record), record[kRecordRightLength],
                                         "case", 0))
    return status;
  block = Top();
  block->pending = kEndOfChain;
  if (const int status = EmitChained({OP_CASE, 0}, &block->pending)) return status;
  return Notify(':', 1, 0, "case");
}

int StatementGenerator::Otherwise() {
  BlockEntry* block = Top();
  if (block == nullptr || block->kind != kBlockSwitch) return kUnexpectedCase;
  if (const int status = EmitChained({OP_JUMP, 0}, &block->exit)) return status;
  if (block->pending >= 0)
    if (const int status = PatchChain(block->pending)) return status;
  // No test is waiting any more, so End patches only the exit chain.
  block->pending = kEndOfChain;
  return Notify(':', 0, 0, "otherwise");
}

int StatementGenerator::While(const int32_t* record) {
  // The loop start is taken before the marker and the condition, so both run again on each pass.
  if (const int status = PushBlock(kBlockWhile, record[kRecordLine], here(), kEndOfChain))
    return status;
  if (const int status = EmitLineMarker(record[kRecordLine])) return status;
  int jump = 0;
  if (const int status = CompileCondition(record, "while", &jump)) return status;
  // A failed condition shares the exit chain with the breaks, and End makes them all land after
  // the backward jump.
  if (const int status = EmitChained({jump, 0}, &Top()->exit)) return status;
  return Notify(':', 1, 0, "while");
}

int StatementGenerator::For(const int32_t* record, bool parallel) {
  const int start = here();
  if (const int status = CompileOneValue(RecordRightText(record), record[kRecordRightLength],
                                         "for", kRangeObject))
    return status;
  // The loop step depends on how the expression's code ends: when its last instruction is
  // OP_MAKE_RANGE the loop steps over a range object, otherwise over the columns or elements of a
  // finished value.
  const int last = LastInstruction(start);
  const bool range = last >= 0 && code()[last] == OP_MAKE_RANGE;
  // The loop start lies after the expression, which therefore runs once. With its code in words 10
  // to 15, the step is at 16 and each pass jumps back to 16.
  if (const int status =
          PushBlock(parallel ? kBlockParfor : kBlockFor, record[kRecordLine], here(), kEndOfChain))
    return status;
  if (const int status = EmitChained({range ? OP_FOR_RANGE : OP_FOR_ARRAY, 0}, &Top()->exit))
    return status;
  int slot = -1;
  if (LookUpVariable(RecordLeftText(record), record[kRecordLeftLength], false, &slot) != kOk)
    return kBadForVar;
  // The store belongs to the loop head, so each pass sets the variable before the body runs.
  if (const int status = Emit({OP_STORE, slot})) return status;
  return Notify(':', 1, 0, range ? "for-range" : "for-array");
}

int StatementGenerator::Until(const int32_t* record) {
  BlockEntry* block = Top();
  if (block == nullptr || block->kind != kBlockRepeat) return kUnexpectedUntil;
  // Continue jumps land here, before the condition, so a continue still tests whether the loop is
  // done.
  if (const int status = PatchChain(block->next)) return status;
  int jump = 0;
  if (const int status = CompileCondition(record, "until", &jump)) return status;
  block = Top();
  // A false condition jumps back to the body. A constant true gives OP_SKIP, so the body runs
  // once; a constant false gives OP_JUMP, so only a break, a return or an error leaves the loop.
  if (const int status = EmitBackwardJump(jump, block->pending)) return status;
  if (const int status = PatchChain(block->exit)) return status;
  // The block is closed here, because a repeat takes no end.
  --depth_;
  return Notify(':', 1, 0, "until");
}

// Number of for, parfor and switch blocks below block index `block`: the
// values they keep on the stack while the block's code runs.
int StatementGenerator::EnclosingCount(int block) const {
  // The block itself is not counted. For a try at index 2 inside a switch inside a for, the result
  // is 2; if, while, repeat and try blocks add nothing.
  int n = 0;
  for (int i = 0; i < block; ++i) {
    const int kind = blocks()[i].kind;
    if (kind == kBlockFor || kind == kBlockParfor || kind == kBlockSwitch) ++n;
  }
  return n;
}

// Index of the nearest try block below index `below` that is still in its
// try part, or -1.
int StatementGenerator::OuterTry(int below) const {
  // A try whose exit is set is already in its catch part, where its own handler no longer applies,
  // so the search goes on outwards.
  for (int i = below - 1; i >= 0; --i)
    if (blocks()[i].kind == kBlockTry && blocks()[i].exit == kEndOfChain) return i;
  return -1;
}

// 352 that makes the handler of try block `outer` (none when -1) current.
int StatementGenerator::EmitRestoreHandler(int outer) {
  // With both operands left at 0 the instruction names no handler.
  if (outer < 0) return Emit({OP_TRY, 0, 0});
  // The outer handler's address is not known yet, so this instruction joins the outer try's chain.
  // That chain can thus hold several OP_TRY operands, which all receive the same handler and the
  // same value count.
  return EmitChained({OP_TRY, 0, 0}, &blocks()[outer].pending);
}

int StatementGenerator::End() {
  BlockEntry* block = Top();
  if (block == nullptr) return kUnexpectedEnd;
  switch (block->kind) {
    case kBlockIf:
      // Without an else, the last failed condition lands on the end. After an else nothing is
      // pending.
      if (block->pending >= 0)
        if (const int status = PatchChain(block->pending)) return status;
      if (const int status = PatchChain(block->exit)) return status;
      break;
    case kBlockSwitch:
      // Finished branches and a failed last test both arrive at the drop below, so the switch
      // value is removed on either path.
      if (const int status = PatchChain(block->exit)) return status;
      if (block->pending >= 0)
        if (const int status = PatchChain(block->pending)) return status;
      if (const int status = Emit({OP_DROP})) return status;  // the switch value
      break;
    case kBlockWhile:
      if (const int status = EmitBackwardJump(OP_JUMP, block->pending)) return status;
      if (const int status = PatchChain(block->exit)) return status;
      break;
    case kBlockFor:
    case kBlockParfor:
      // The exit chain is patched after the backward jump and before the drop. A loop that runs
      // out and one left by break therefore both remove the range or array.
      if (const int status = EmitBackwardJump(OP_JUMP, block->pending)) return status;
      if (const int status = PatchChain(block->exit)) return status;
      if (const int status = Emit({OP_DROP})) return status;  // the range or array
      break;
    case kBlockSpmd:
      break;
    case kBlockTry:
      if (const int status = EndTry(*block)) return status;
      break;
    default:
      return kUnexpectedEnd;  // a repeat ends with until
  }
  // Indexed by kind - kBlockIf. The repeat entry is not reached, as the switch above refuses that
  // kind, and the end of an spmd block sends no event.
  static const char* const kEndEvents[] = {"endif", "endswitch", "endwhile", "endfor", "endfor",
                                           nullptr, nullptr, "endtry"};
  const char* event = kEndEvents[Top()->kind - kBlockIf];
  --depth_;
  return event != nullptr ? Notify(':', 0, 0, event) : kOk;
}

// Looks outwards for the nearest loop and collects what must be undone on the way. A break in a
// switch inside a try body inside a for emits DROP for the switch value, OP_TRY for the handler
// outside the loop, then the jump. The blocks stay open, since the source after the break still
// belongs to them.
int StatementGenerator::BreakOrContinue(bool isBreak) {
  int loop = depth_ - 1;
  bool passedTry = false;
  int drops = 0;
  for (; loop >= 0; --loop) {
    const int kind = blocks()[loop].kind;
    if (kind == kBlockWhile || kind == kBlockRepeat || kind == kBlockFor ||
        kind == kBlockParfor || kind == kBlockSpmd)
      break;
    if (kind == kBlockSwitch) ++drops;
    // In a catch part the outer handler is already current, so only a try body counts.
    if (kind == kBlockTry && blocks()[loop].exit == kEndOfChain) passedTry = true;
  }
  if (loop < 0) return kUnexpectedBreak;
  const int kind = blocks()[loop].kind;
  // Neither break nor continue may leave a pass of a parallel block. The spmd kind stops the
  // search too, so a loop around it cannot be reached from inside.
  if (kind == kBlockParfor || kind == kBlockSpmd) return kIllegalParBreak;
  for (int i = 0; i < drops; ++i)
    if (const int status = Emit({OP_DROP})) return status;  // switch values
  // Leaving a try body: the handler active at the loop comes back.
  if (passedTry)
    if (const int status = EmitRestoreHandler(OuterTry(loop))) return status;
  BlockEntry& block = blocks()[loop];
  int status;
  // Break waits for the loop's end and a repeat's continue waits for its until; the other loops go
  // straight back to their start. A for loop's own value is not dropped here, because the end of
  // the loop does that.
  if (isBreak) status = EmitChained({OP_JUMP, 0}, &block.exit);
  else if (kind == kBlockRepeat) status = EmitChained({OP_JUMP, 0}, &block.next);
  else status = EmitBackwardJump(OP_JUMP, block.pending);
  if (status != kOk) return status;
  return Notify(':', 0, 0, "break");
}

int StatementGenerator::Try(const int32_t* record) {
  // The chain starts with this instruction alone; inner blocks may add to it when they make this
  // handler current again.
  int32_t chain = kEndOfChain;
  if (const int status = EmitChained({OP_TRY, 0, 0}, &chain)) return status;
  if (const int status = PushBlock(kBlockTry, record[kRecordLine], chain, kEndOfChain))
    return status;
  return Notify(':', 0, 0, "try");
}

// The code around a catch is laid out as: body, OP_TRY outer, JUMP end, handler: OP_TRY outer,
// store of the error, catch body, end. The outer handler is restored twice because the normal path
// and the error path each need it.
int StatementGenerator::Catch(const int32_t* record) {
  BlockEntry* block = Top();
  // A set exit means that this try already has its catch.
  if (block == nullptr || block->kind != kBlockTry || block->exit != kEndOfChain)
    return kUnexpectedCatch;
  const int index = depth_ - 1;
  const int outer = OuterTry(index);
  // The body ended normally: the outer handler again, and over the catch.
  if (const int status = EmitRestoreHandler(outer)) return status;
  if (const int status = Emit({OP_JUMP, 0})) return status;
  // Besides keeping the jump for EndTry, this moves the block into its catch part, which OuterTry
  // and BreakOrContinue read from the same field.
  blocks()[index].exit = here() - 1;
  // The handler entry.
  if (const int status = PatchChain(blocks()[index].pending, EnclosingCount(index))) return status;
  // Comes first in the handler, so an error inside the catch body goes to the outer try and not
  // back to this one.
  if (const int status = EmitRestoreHandler(outer)) return status;
  const bool withVariable = record[kRecordTargetCount] == 1;
  if (withVariable) {
    int slot = -1;
    if (LookUpVariable(RecordLeftText(record), record[kRecordLeftLength], true, &slot) != kOk)
      return kBadCatchVar;
    // A '~' gives slot -1: the error is caught but stored nowhere.
    if (slot >= 0)
      if (const int status = Emit({OP_PUSH_LAST_ERROR, OP_STORE, slot})) return status;
  }
  return Notify(':', 0, 0, withVariable ? "catchv" : "catch");
}

int StatementGenerator::EndTry(BlockEntry& block) {
  const int index = static_cast<int>(&block - blocks());
  // The patched chain lands on the OP_TRY emitted next, so one instruction restores the outer
  // handler for both a body that finished and one that failed.
  if (block.exit == kEndOfChain) {
    // Without catch an error continues after the block.
    if (const int status = PatchChain(block.pending, EnclosingCount(index))) return status;
    return EmitRestoreHandler(OuterTry(index));
  }
  // With a catch, the handler chain was patched there; only the normal path's jump over the catch
  // body is still open.
  return PatchJumpOperand(code(), block.exit, here());
}

int StatementGenerator::Declaration(const int32_t* record, bool persistent) {
  const char* text = RecordLeftText(record);
  const int length = record[kRecordLeftLength];
  // A persistent variable belongs to the function being compiled, so two functions can use the
  // same name for different variables. A global has owner -1 and is shared by name.
  const int32_t owner = persistent ? ctx_->errorFunction : -1;
  for (int at = 0; at < length;) {
    int next = at;
    while (next < length && text[next] != ',') ++next;
    int slot = -1;
    // The text between two commas must be exactly one known name; an empty piece, as in "a,,b",
    // gives kBadVarName.
    if (const int status = LookUpVariable(text + at, next - at, false, &slot)) return status;
    int id = 0;
    if (const int status = InternCompilerName(s_, text + at, next - at, &id)) return status;
    if (const int status = Emit({OP_DECLARE_GLOBAL, slot, persistent ? 1 : 0})) return status;
    // The function table holds the variable: one entry per name and owner.
    bool found = false;
    // A name declared before by the same owner keeps its entry, so compiling the declaration again
    // adds nothing.
    for (int i = 0; i < ctx_->functionCount && !found; ++i) {
      const int32_t* entry = FunctionEntry(ctx_, i);
      found = IsVariableEntry(entry) && entry[kEntryOwner] == id && entry[kEntryQualifier] == owner;
    }
    if (!found) {
      if (ctx_->functionCount >= ctx_->functionCapacity) return kTooManyUserFunctions;
      int32_t* entry = FunctionEntry(ctx_, ctx_->functionCount++);
      entry[kEntryKey] = kVariableKey;
      entry[kEntryOwner] = id;
      entry[kEntryCode] = -1;
      entry[kEntryQualifier] = owner;
      NoteNamesChanged(ctx_);
    }
    at = next + 1;
  }
  return kOk;
}

// Runs after the right side's code, so the values are already on the stack, and takes the targets
// from left to right. One position moves through the whole target text and is shared with the
// expression compiler, which leaves it where a target ends.
int StatementGenerator::StoreTargets(const int32_t* record, bool display) {
  const char* text = RecordLeftText(record);
  const int length = record[kRecordLeftLength];
  const int targets = record[kRecordTargetCount];
  // Steps over the opening bracket of a target list.
  int position = length > 0 && (text[0] == '[' || text[0] == '(') ? 1 : 0;
  for (int t = 0; t < targets; ++t) {
    if (position < length && text[position] == '~') {
      // A '~' still has to use up its value, or the next target would receive the wrong one.
      if (const int status = Emit({OP_DROP})) return status;
      if (const int status = Notify('V', 0, 1, "$discard")) return status;
      ++position;
    } else {
      int instruction = -1;
      int values = 0;
      const int status = Compile(text, length, 0, ExpressionFlags(kAssignTarget), &values,
                                 &instruction, &position);
      // A target ends at its ','.
      if (status != kOk && status != kUnexpectedExprEnd) return status;
      // A target that yields no instruction index cannot be assigned to.
      if (instruction < 0) return kBadAsgnVar;
      const int opcode = code()[instruction];
      // A plain variable is compiled as a load and turned into a store in place, with the same
      // slot operand. The reference forms stay as generated; any other instruction cannot be a
      // target.
      if (opcode == OP_LOAD) code()[instruction] = OP_STORE;
      else if (opcode != OP_PUSH_REFERENCE && opcode != OP_PUSH_TARGET_REFERENCE) return kBadAsgnVar;
      // Each target is shown right after its own store, so in "[a, b]" a is displayed before b is
      // assigned.
      if (display)
        if (const int status = Emit({OP_DISPLAY_VARIABLE, code()[instruction + 1]})) return status;
    }
    // Over the separator to the next target.
    while (position < length && (text[position] == ',' || text[position] == ' ')) ++position;
  }
  return Notify('c', targets + 1, 0, display ? "$setShow" : "$set");
}

int StatementGenerator::ExpressionStatement(const int32_t* record) {
  const int kind = record[kRecordKind];
  const int targets = record[kRecordTargetCount];
  const bool ans = AnsCase();
  // The optional result is kept when something will use it: a display, or a silent statement that
  // stores ans.
  int flags = 0;
  if ((kind == kStatementDisplayed && s_.compileMode != kModeCodeValue) ||
      (kind == kStatementSilent && ans))
    flags |= kKeepOptionalResult;
  const int start = here();
  int values = 0;
  // Receives an instruction index from the expression compiler. For a lone "x" loaded at words 40
  // and 41, here() is 42 and target is 40, so target == here() - 2 holds and the value is shown as
  // x. Further code after the load makes that test fail.
  int target = -1;
  if (const int status = Compile(RecordRightText(record), record[kRecordRightLength], targets,
                                 ExpressionFlags(flags), &values, &target))
    return status;
  if (values == 0) {
    // An expression without a value is a fine statement but cannot be assigned.
    if (targets > 0) return kIncorrectNargout;
    if (const int status = Notify('c', 0, 0, "$void")) return status;
  } else if (values > targets) {
    // Past this line there are no targets, so the remaining branches only choose between storing
    // ans, discarding and displaying.
    if (targets > 0) return kTooManyArgout;
    if (kind == kStatementSilent && ans) {
      if (const int status = Emit({OP_STORE, 0})) return status;
      if (const int status = Notify('V', 0, 1, "ans")) return status;
      if (const int status = Notify('c', 1, 0, "$set")) return status;
    } else if (kind == kStatementSilent) {
      // From level 4 on, a silent value whose code has no effects is removed entirely, together
      // with its drop. At lower levels it is computed and then discarded.
      if (ctx_->optimizationLevel >= 4 && IsSideEffectFree(code(), start, here())) {
        s_.codeLength = start;  // nobody would see it
      } else {
        if (const int status = Emit({OP_DROP})) return status;
        if (const int status = Notify('c', 1, 0, "$void")) return status;
      }
    } else if (target >= 0 && target == here() - 2 && code()[target] == OP_LOAD) {
      // A lone variable is shown under its own name; ans stays.
      if (const int status = Emit({OP_DISPLAY_TOP, code()[target + 1]})) return status;
      if (const int status = Notify('c', 1, 0, "$disp")) return status;
    } else if (ans) {
      if (const int status = Emit({OP_STORE_AND_DISPLAY, 0})) return status;
      if (const int status = Notify('V', 0, 1, "ans")) return status;
      if (const int status = Notify('c', 1, 0, "$setShow")) return status;
    } else {
      if (const int status = Emit({OP_DISP, 1})) return status;
      if (const int status = Notify('c', 1, 0, "$disp")) return status;
    }
  } else {
    if (const int status = StoreTargets(record, kind == kStatementDisplayed)) return status;
  }
  return Notify(';', 0, 0);
}

int StatementGenerator::Statement(const int32_t* record) {
  switch (record[kRecordKind]) {
    case kStatementSilent:
    case kStatementDisplayed:
      return ExpressionStatement(record);
    case kStatementIf: return If(record);
    case kStatementElseif: return Elseif(record);
    case kStatementElse: return Else();
    case kStatementEnd: return End();
    case kStatementSwitch: return Switch(record);
    case kStatementCase: return Case(record);
    case kStatementOtherwise: return Otherwise();
    case kStatementFor: return For(record, false);
    case kStatementParfor: return For(record, true);
    case kStatementWhile: return While(record);
    case kStatementRepeat:
      // The loop start is the first word of the body. Run has emitted this statement's line marker
      // already, so the marker lies outside the loop.
      if (const int status = PushBlock(kBlockRepeat, record[kRecordLine], here(), kEndOfChain))
        return status;
      return Notify(':', 0, 0, "repeat");
    case kStatementUntil: return Until(record);
    case kStatementBreak: return BreakOrContinue(true);
    case kStatementContinue: return BreakOrContinue(false);
    case kStatementSpmd:
      return PushBlock(kBlockSpmd, record[kRecordLine], kEndOfChain, kEndOfChain);
    case kStatementReturn:
      // Open blocks stay as they are, because the code that follows still has to close them.
      if (const int status = Emit({ReturnOpcode()})) return status;
      return Notify(':', 0, 0, "return");
    case kStatementTry: return Try(record);
    case kStatementCatch: return Catch(record);
    case kStatementGlobal: return Declaration(record, false);
    case kStatementPersistent: return Declaration(record, true);
    default:
      return kUnexpectedStatement;
  }
}

// Code that computes values: an eval text with outputs, a code value, a
// definition.
int StatementGenerator::ExpressionMode() {
  if (ctx_->profilingAllowed) {
    // The marker carries the function's index for a definition and -1 for other texts; its line is
    // 0.
    const int function = s_.isDefinition ? s_.compileMode : -1;
    if (const int status = Emit({OP_LINE, static_cast<int16_t>(function), 0})) return status;
  }
  const int32_t* record = s_.intermediate;
  const int32_t* recordsEnd = s_.intermediate + s_.intermediateCount;
  int values = 0;
  // With a result count requested, each record leaves exactly one value on the stack and the
  // number of records is reported back.
  if (s_.resultCount != nullptr) {
    // A list of expressions, one value each.
    int count = 0;
    for (; record < recordsEnd; record += RecordWords(record), ++count) {
      ctx_->errorLine = record[kRecordLine];
      // Only a plain expression is accepted: an assignment, or a statement compiled as silent, is
      // refused.
      if (record[kRecordKind] != kStatementDisplayed || record[kRecordTargetCount] != 0)
        return kUnexpectedStatement;
      int produced = 0;
      const int status = Compile(RecordRightText(record), record[kRecordRightLength], 1,
                                 ExpressionFlags(0), &produced);
      if (status != kOk) return status;
      if (produced != 1) return kTooManyArgout;
    }
    *s_.resultCount = count;
    values = count;
  } else {
    // Empty text cannot supply the requested value.
    if (record >= recordsEnd) return kIncompleteExpr;
    ctx_->errorLine = record[kRecordLine];
    if (record[kRecordKind] != kStatementDisplayed || record[kRecordTargetCount] != 0)
      return kUnexpectedStatement;
    const int wanted = s_.outputsWanted;
    if (const int status = Compile(RecordRightText(record), record[kRecordRightLength], wanted,
                                   ExpressionFlags(0), &values))
      return status == kIncorrectNargout ? kTooFewArgout : status;
    if (values > wanted) {
      // Surplus values are cut down to the number wanted: with 3 produced and 1 wanted, the
      // instruction is {kDealOpcode, 3, 1} and the count sent to the host below is 1.
      if (const int status = Emit({kDealOpcode, values, wanted})) return status;
      if (const int status = Notify('c', values, wanted, "deal")) return status;
      values = wanted;
    }
  }
  if (const int status = Emit({OP_END})) return status;
  if (s_.isDefinition) return Notify('>', 1, 0);
  return Notify('.', 1, 1, reinterpret_cast<const char*>(&values), 4);
}

int StatementGenerator::Run() {
  // Three cases must yield values and not run statements: a code value, a script called with
  // outputs, and a definition.
  const bool expressionMode = s_.compileMode == kModeCodeValue ||
                              (s_.compileMode == kModeScript && s_.outputsWanted > 0) ||
                              s_.isDefinition;
  if (expressionMode) return ExpressionMode();

  const int32_t* recordsEnd = s_.intermediate + s_.intermediateCount;
  for (const int32_t* record = s_.intermediate; record < recordsEnd;
       record += RecordWords(record)) {
    const int kind = record[kRecordKind];
    // Set before any work on the record, so a failure is reported at the line of its statement.
    ctx_->errorLine = record[kRecordLine];
    // An elseif, case or while places its own marker at the point its test is entered; one here
    // would run at the end of the previous branch, or only once before the loop. An until gets
    // none.
    if (kind != kStatementElseif && kind != kStatementCase && kind != kStatementWhile &&
        kind != kStatementUntil)
      if (const int status = EmitLineMarker(record[kRecordLine])) return status;
    if (const int status = Statement(record)) return status;
  }
  // The innermost open block is reported, at the line where it was opened, since the end of the
  // text says nothing about which construct lacks its end.
  if (const BlockEntry* open = Top()) {
    static const char* const kKeywords[] = {"if", "switch", "while", "for", "parfor",
                                            "repeat", "spmd", "try"};
    ctx_->errorLine = open->line;
    return RaiseCompileError(ctx_, kUnboundedConstruct, 0, -1, kKeywords[open->kind - kBlockIf]);
  }
  // Emitted even after an explicit return: jumps patched at the last end point to this word, so
  // there must be an instruction here.
  if (const int status = Emit({ReturnOpcode()})) return status;
  if (CompilesFunction(s_)) return Notify('}', 0, 0);
  return kOk;
}

}  // namespace

int GenerateStatementCode(CompilerState& state) {
  InterpContext* ctx = state.context;
  const int status = StatementGenerator(state).Run();
  // Frame 0 is left untouched. For other frames the line comes from errorLine, which Run and
  // ExpressionMode update as they go through the records.
  if (status != kOk && ctx->currentFrame > 0) {
    // The running frame reports the line of the statement that failed.
    int32_t* frame = FrameAt(ctx, ctx->currentFrame);
    frame[kFrameCurrentLine] = ctx->errorLine;
    frame[kFrameFunctionIndex] = state.compileMode;
  }
  return status;
}

}  // namespace oxe
