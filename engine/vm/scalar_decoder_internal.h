// The scalar tier's decoder (scalar_steps.h) as its files share it: the
// decoding of a body, loops' and functions' (scalar_decoder.cpp), of one
// instruction by its family (scalar_decoder_instructions.cpp), and the steps
// and values it makes (scalar_decoder_steps.cpp). Only the decoder's files
// include it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "engine/context.h"
#include "engine/vm/scalar_steps.h"

namespace oxe {

// Decodes a loop's body (extension instructions read in the tables of
// `ctx`, when there is one) or a function's into `run`. Both go instruction
// by instruction through the one decoding of each instruction, a loop's
// holding more kinds (ranges, line markers, elements and fields, calls of
// builtins and extensions) and a function's its locals and its return.
class ScalarDecoder {
  // What the decoder has found so far.
  struct Progress {
    int steps = 0;
    int words = 0;
    int total = 0;  // the instructions counted toward the poll over all steps
    int room = 0;
    int variables = 0;
    int constants = 0;
    int containers = 0;
    int firstJump = 0;
    int lastJump = 0;
    bool storable[kRunMaxVariables] = {};
    bool logical[kRunMaxVariables] = {};
    bool yields = false;
    bool hasLines = false;
    bool closes = false;  // has a jump back to the start
    bool calls = false;   // has a call step
    bool unwatchable = false;  // a step follows a store within its statement
    bool elementWrites = false;   // has a cell's element write
    int operatorCalls = 0;
  };

 public:
  ScalarDecoder(InterpContext* ctx, const int16_t* site, const int16_t* end, ScalarRun* run, bool function,
                int variableFrame = -1)
      : ctx_(ctx), site_(site), end_(end), run_(run), function_(function), variableFrame_(variableFrame) {
    std::fill(std::begin(stepAtWord_), std::end(stepAtWord_), int16_t{-1});
  }

  void DecodeLoop();

  // What the frame notes of a line, as a loop's decoding follows it.
  struct NotedLine {
    bool unreachable = false;  // only jumps come here (none yet)
    bool known = false;        // every way here noted `function` and `line`
    int16_t function = 0;
    int16_t line = 0;
  };
  // A function's straight run of steps not yet ended: what it loads before
  // storing, what it stores, the instructions it counts.
  struct StraightRun {
    uint64_t reads = 0, stores = 0;
    int weight = 0;
  };
  // What a function's decoding had found where its last statement began
  // (nothing pending), to go back to when the statement is none the tier
  // runs.
  struct StatementStart {
    Progress at;
    int weight = 0;
    uint64_t reads = 0;
    uint64_t logicalLocals = 0;
    StraightRun straight;
    NotedLine line;
    bool landedSinceStep = false;
  };

  void DecodeFunction();
  void KeepWordsRead();
  // The locals a function's decoding found read by element or shape and
  // also taken otherwise (as numbers, as outputs, or not given by the
  // call): a decoding anew takes them as numbers only, their element reads
  // left to the instructions as any statement the tier cannot run.
  uint64_t ElementConflicts() const { return elementConflicts_; }
  void TakeAsNumbersOnly(uint64_t locals) { numbersOnly_ = locals; }
  void KeepWords(int prefix, int bodyStart, int bodyEnd);

 private:
  // One instruction's decoding, by its family (scalar_decoder_instructions.cpp).
  bool DecodeOne();
  bool DecodeFlow(const int16_t* p, int64_t room, uint32_t opcode, ScalarStep& step, int& length, bool& emits,
                  bool& returned);
  bool DecodeValue(const int16_t* p, int64_t room, uint32_t opcode, ScalarStep& step, int& length, bool& emits);
  bool DecodeElements(const int16_t* p, int64_t room, uint32_t opcode, ScalarStep& step, int& length,
                      bool& emits);
  bool DecodeCall(const int16_t* p, int64_t room, ScalarStep& step, int& length, int& moreOutputs);
  bool DecodeBodyElement(const int16_t* p, int64_t room, ScalarStep& step, int length);
  // A function's reference comes with at most this many values pending
  // below it: with its four units and its two subscripts they fit in the
  // room a level leaves for its registers.
  static constexpr int kFunctionValuesBelowReference = 2;

  // Whether a family of the default decoding takes the instruction as its
  // own, and then whether it decoded it.
  enum class Claim : uint8_t { kNotItsOwn, kDecoded, kRefused };

  Claim DecodeArithmetic(const int16_t* p, int64_t room, uint32_t opcode, ScalarStep& step, int& length);
  Claim DecodeBuiltin(const int16_t* p, int64_t room, uint32_t opcode, ScalarStep& step, int& length);
  Claim DecodeCondition(const int16_t* p, int64_t room, uint32_t opcode, ScalarStep& step, int& length);

  StatementStart Mark() const {
    return {at_, weight_, reads_, logicalLocals_, straight_, line_, landedSinceStep_};
  }

  // The first word past `from` that a jump decoded before it lands on
  // (kNoWord: none), and whether some way through a function's body ends
  // before it (a return, a step that abandons the call).
  static constexpr int kNoWord = kScalarMaxWords + 1;
  struct WayPast {
    int resume = kNoWord;
    bool someEndBefore = false;
  };
  // Statements, jumps and line markers (scalar_decoder.cpp).
  WayPast WayPastStatement(const StatementStart& start) const;
  void Rewind(const StatementStart& start);
  bool SkipStatement(const StatementStart& start);
  void DropUnseenLines();
  void FoldFirstLine();
  bool Unseen(int k) const;
  void MeetJumps();
  // What the instruction at `p` is (scalar_decoder_instructions.cpp).
  bool IsOperatorCall(const int16_t* p, int64_t room) const;
  bool IsCall(const int16_t* p, int64_t room) const;
  static bool HasKernel(uint32_t opcode);
  static bool IsPredicateJump(const int16_t* p, int64_t room, int* nots, int* length);
  static bool JumpTakesAnswer(const int16_t* p, int64_t room);
  bool ShortCircuitLanding(bool answer, int32_t* exit, int* passed) const;
  static bool IsFrameCount(const int16_t* p, int64_t room);
  static int BinaryKernelLength(const int16_t* p, int64_t room);
  static int BuiltinCounts(const int16_t* p, int64_t room, int* in, int* out);
  static int LogicalConstantLength(const int16_t* p, int64_t room);
  int BuiltinCallLength(const int16_t* p, int64_t room, int* n) const;
  // The steps and the values they take (scalar_decoder_steps.cpp).
  bool NoteOperatorCall(uint32_t opcode, uint32_t op);
  bool Resumable(ScalarStep& step) const;
  void NoteScalarCall(ScalarStep& step);

  // A reference pending below its subscripts; a mark is that or a value
  // boxed as a cell of one, which only an element's assignment takes.
  bool IsReference(int k) const { return k >= 0 && k < depth_ && stack_[k] == kReferenceMark; }
  bool IsMark(int k) const {
    return IsReference(k) || (k >= 0 && k == boxedAt_) || IsLogical(k) || IsMatrixArgument(k);
  }
  // A loop's variable holding a real matrix, pending as the argument of
  // the call it was loaded for (kMatrixArgument and its container): only
  // that call takes it.
  bool IsMatrixArgument(int k) const {
    return !function_ && k >= 0 && k < depth_ && stack_[k] != kReferenceMark && (stack_[k] & kMatrixArgument) != 0;
  }
  bool LoadsCallArgument(const int16_t* p, int64_t room) const;
  // A comparison's answer pending as a logical (or a logical variable's
  // value), which `&`, `|`, `~`, a conditional jump and a store into a
  // logical variable take as it is, and arithmetic as the number 0 or 1.
  bool IsLogical(int k) const { return k >= 0 && k < depth_ && ((logicals_ >> k) & 1) != 0; }
  // What variable slot `index` of the loop's frame holds when the loop is
  // decoded (bind checks it again): a real matrix that is no scalar, the
  // elements of a list, a cell array or a structure array, or neither.
  enum class Shaped : uint8_t { kNone, kMatrix, kElements };
  Shaped ShapedValue(int16_t index) const;

  // Whether arithmetic may take the value at depth k: a number, or a
  // logical (with a number, see the arithmetic's step).
  bool TakesAsNumber(int k) const { return k >= 0 && !IsReference(k) && k != boxedAt_ && !IsMatrixArgument(k); }

  int Container(int16_t index, int32_t field);
  int ShapeContainer(int16_t index);
  int ElementsContainer(int16_t index);
  static bool UsesContainer(uint8_t kind);
  bool ElementWrite(int mark, bool boxed, ScalarStep* step, int field = 0);
  bool Emit(ScalarStep step);
  bool FoldStore(uint8_t value, uint8_t target);

  bool Local(int index) const { return index >= 0 && index < locals_; }

  // While a function is decoded, values above its locals stand for
  // registers and literals by number; a loop's are numbered at once.
  static constexpr uint8_t kRegisterMark = 0x40;
  static constexpr uint8_t kConstantMark = 0x80;
  static_assert(kBodyMaxLocals <= kRegisterMark);

  uint8_t RegisterValue(int k) const { return static_cast<uint8_t>(function_ ? kRegisterMark + k : k); }
  void TakeOperands(ScalarStep& step, int count);
  uint8_t ConstantValue(int j) const {
    return static_cast<uint8_t>(function_ ? kConstantMark + j : kFirstConstantValue + j);
  }

  bool MoveToRegister(int k);

  // Whether step k always goes elsewhere (a jump, not a branch).
  bool Unconditional(int k) const { return k >= 0 && run_->steps[k].kind == kStepJump; }

  bool Pending(int at = -1) const;

  bool FitsWords(int length) const { return at_.words + length <= (function_ ? kBodyMaxWords : kRunMaxWords); }

  bool Push(int value);
  int Variable(int16_t index, bool stored);
  int Constant(double x);
  void Leave(ScalarStep& step, int exit);

  InterpContext* const ctx_;
  const int16_t* const site_;
  const int16_t* const end_;
  ScalarRun* const run_;
  const bool function_;  // a function's body, not a loop's
  Progress at_;
  int16_t stepAtWord_[kScalarMaxWords];  // the step an instruction with nothing pending begins at
  int jumpFrom_[kScalarMaxSteps] = {};   // the word each step was decoded at
  // A reference pending below the subscripts of its element.
  static constexpr uint8_t kReferenceMark = 0xFE;
  uint8_t stack_[kRunMaxRegisters] = {};  // where each pending value is held
  uint32_t logicals_ = 0;  // bit k: the value at depth k is a comparison's logical answer
  int16_t refVariable_[kRunMaxRegisters] = {};
  bool refTarget_[kRunMaxRegisters] = {};
  int8_t refEnds_[kRunMaxRegisters] = {};  // the subscript count an `end` below it was for
  int depth_ = 0;
  int boxedAt_ = -1;  // the depth of a value pending as a cell of one, or -1
  int weight_ = 0;  // counted instructions folded into the next step
  // What the frame notes of the line where decoding has come, and where
  // each step was decoded (for the jumps).
  NotedLine line_;
  NotedLine lineAtStep_[kRunMaxSteps];
  bool landedSinceStep_ = false;  // a jump lands after the last step decoded
  int statementStart_ = 0;     // the last word with nothing pending
  int statementCounted_ = 0;   // the instructions counted up to there
  bool calledInStatement_ = false;  // an extension's call step since there
  bool scalarCalledInStatement_ = false;  // a scalar function's or a function value's since there
  bool builtinInStatement_ = false;  // a builtin's call step since there
  bool changedInStatement_ = false;  // a store's step since there
  const int variableFrame_;  // a loop's: the frame whose slots its variables are
  // A function's: its locals, those loaded for the next step, the straight
  // run of steps not yet ended, and whether the last instruction decoded
  // returns.
  int locals_ = 0;
  uint64_t reads_ = 0;
  // The outputs (the first locals), which the call gives back as numbers,
  // and the locals given a logical answer so far (flags), one bit each: a
  // local loaded after such a store is read as a flag, which at worst
  // leaves to the instructions what a number would have run.
  int outputs_ = 0;
  uint64_t logicalLocals_ = 0;
  // The locals read by element (`v(i)`) and those loaded or stored as
  // numbers: a function whose inputs are read only by element takes
  // matrices there (neither set is taken back with a statement the tier
  // cannot run: at worst a function is no scalar function).
  uint64_t elementLocals_ = 0;
  uint64_t numberLocals_ = 0;
  uint64_t elementConflicts_ = 0;
  uint64_t numbersOnly_ = 0;  // locals whose elements and shape are not read here
  bool NumbersOnly(int local) const { return ((numbersOnly_ >> local) & 1) != 0; }
  StraightRun straight_;
  bool returned_ = false;
};

}  // namespace oxe
