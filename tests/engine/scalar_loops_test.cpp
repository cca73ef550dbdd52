// A loop whose body is scalar arithmetic on real variables is replayed as
// one decoded run. Each loop here runs twice, replayed and one instruction
// at a time, and both must end alike: the same status, variables, line and
// break polls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/frames/frames.h"
#include "engine/arguments/args.h"
#include "engine/extensions/extensions.h"
#include "engine/values/heap.h"
#include "engine/values/push.h"
#include "engine/vm/scalar_runs.h"
#include "engine/values/stack_ops.h"
#include "engine/tasks/user_break.h"
#include "engine/values/variables.h"
#include "compiler/compiler.h"
#include "vm_fixture.h"

namespace oxe::vm_test {
namespace {

constexpr int kLt = 274, kGt = 275, kLe = 276, kGe = 277, kNe = 270, kEq = 269;
constexpr int kMinus = 251, kTimes = 255, kRdivide = 256, kUminus = 127;

// A loop's code, given the load-store pairs to put at the start of each
// pass (which move the break poll across the pass).
using LoopCode = std::function<void(Assembler&, int pairs)>;

void Pairs(Assembler& code, int pairs) {
  for (int i = 0; i < pairs; ++i) code.Op(OP_LOAD, {3}).Op(OP_STORE, {3});
}
void Back(Assembler& code) { code.Jump(OP_JUMP, "loop"); }

struct LoopShape {
  const char* what;
  LoopCode code;
};

// Variables: 0..2 the loop's own, 3 the one the pairs use.
const LoopShape kShapes[] = {
    {"a for loop over a range: s = s + i*2",
     [](Assembler& code, int pairs) {
       code.Op(OP_PUSH_ONE).Double(30000).Op(OP_MAKE_RANGE, {2})
           .Label("loop").Jump(OP_FOR_RANGE, "done").Op(OP_STORE, {1});
       Pairs(code, pairs);
       code.Op(OP_LINE, {1, 3}).Op(OP_LINE, {1, 4})
           .Op(OP_LOAD, {0}).Op(OP_LOAD, {1}).Op(OP_PUSH_WORD, {2}).Op(OP_MTIMES).Op(OP_PLUS).Op(OP_STORE, {0});
       Back(code);
       code.Label("done").Op(OP_DROP).Op(OP_END_TASK);
     }},
    {"a while loop: k = k + 1 while k < 30000",
     [](Assembler& code, int pairs) {
       code.Label("loop");
       Pairs(code, pairs);
       code.Op(OP_LINE, {1, 2}).Op(OP_LOAD, {0}).Op(OP_PUSH_WORD, {30000}).Op(kLt).Jump(OP_JUMP_IF_FALSE, "done")
           .Op(OP_LINE, {1, 3}).Op(OP_LOAD, {0}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {0});
       Back(code);
       code.Label("done").Op(OP_END_TASK);
     }},
    {"every operator, literal and comparison kind",
     [](Assembler& code, int pairs) {
       code.Label("loop");
       Pairs(code, pairs);
       // a = -(a * 0.5 - b) / 3 .* b; b = b + 1; c = c - 0 ...
       code.Op(OP_LOAD, {0}).Double(0.5).Op(OP_MTIMES).Op(OP_LOAD, {1}).Op(kMinus).Op(kUminus)
           .Op(OP_PUSH_WORD, {3}).Op(kRdivide).Op(OP_LOAD, {1}).Op(kTimes).Op(OP_STORE, {0})
           .Op(OP_LOAD, {1}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {1})
           .Op(OP_LOAD, {2}).Op(OP_PUSH_ZERO).Op(kMinus).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {2})
           .Op(OP_LOAD, {1}).Op(OP_PUSH_WORD, {25000}).Op(kGe).Jump(OP_JUMP_IF_TRUE, "done")
           .Op(OP_LOAD, {0}).Op(OP_LOAD, {0}).Op(kNe).Jump(OP_JUMP_IF_TRUE, "done")  // NaN would leave
           .Op(OP_LOAD, {2}).Op(OP_PUSH_WORD, {-1}).Op(kLe).Jump(OP_JUMP_IF_TRUE, "done")
           .Op(OP_LOAD, {2}).Op(OP_LOAD, {1}).Op(kGt).Jump(OP_JUMP_IF_TRUE, "done")
           .Op(OP_LOAD, {2}).Op(OP_LOAD, {1}).Op(kEq).Jump(OP_JUMP_IF_FALSE, "done");
       Back(code);
       code.Label("done").Op(OP_END_TASK);
     }},
    {"a side exit to code that comes back: u counts to 3 and is reset",
     [](Assembler& code, int pairs) {
       code.Label("loop");
       Pairs(code, pairs);
       code.Op(OP_LOAD, {0}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {0})
           .Op(OP_LOAD, {1}).Op(OP_PUSH_WORD, {3}).Op(kLt).Jump(OP_JUMP_IF_FALSE, "reset")
           .Op(OP_LOAD, {1}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {1});
       Back(code);
       code.Label("reset").Op(OP_PUSH_ZERO).Op(OP_STORE, {1}).Op(OP_LOAD, {2}).Op(OP_PUSH_ONE).Op(OP_PLUS)
           .Op(OP_STORE, {2}).Op(OP_LOAD, {0}).Op(OP_PUSH_WORD, {30000}).Op(kLt).Jump(OP_JUMP_IF_TRUE, "loop")
           .Op(OP_END_TASK);
     }},
    {"an if and an else inside the body, joined by a jump forward, with line markers where they land",
     [](Assembler& code, int pairs) {
       code.Label("loop");
       Pairs(code, pairs);
       code.Op(OP_LINE, {1, 2}).Op(OP_LOAD, {0}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {0})
           .Op(OP_LOAD, {1}).Op(OP_PUSH_WORD, {3}).Op(kLt).Jump(OP_JUMP_IF_FALSE, "else")
           .Op(OP_LINE, {1, 3}).Op(OP_LOAD, {1}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {1})
           .Op(OP_LINE, {1, 4}).Jump(OP_JUMP, "join")
           .Label("else").Op(OP_LINE, {1, 5}).Op(OP_PUSH_ZERO).Op(OP_STORE, {1})
           .Op(OP_LOAD, {2}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {2}).Op(OP_LINE, {1, 6})
           .Label("join").Op(OP_LINE, {1, 7})
           // The last pass takes the if (b < 3 on three passes of four):
           // the line it ends on is the one where the jump over the else
           // lands.
           .Op(OP_LOAD, {0}).Op(OP_PUSH_WORD, {30001}).Op(kLt).Jump(OP_JUMP_IF_FALSE, "done")
           .Op(OP_LOAD, {2}).Op(OP_PUSH_WORD, {9000}).Op(kGt).Jump(OP_JUMP_IF_TRUE, "done");  // a break never taken
       Back(code);
       code.Label("done").Op(OP_END_TASK);
     }},
    {"markers of the line noted already, one where both ways land, and another line after it",
     [](Assembler& code, int pairs) {
       code.Label("loop");
       Pairs(code, pairs);
       code.Op(OP_LINE, {1, 2}).Op(OP_LOAD, {0}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {0})
           .Op(OP_LINE, {1, 2}).Op(OP_LOAD, {1}).Op(OP_PUSH_WORD, {3}).Op(kLt).Jump(OP_JUMP_IF_FALSE, "else")
           .Op(OP_LINE, {1, 3}).Op(OP_LINE, {1, 3}).Op(OP_LOAD, {1}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {1})
           .Jump(OP_JUMP, "join")
           .Label("else").Op(OP_PUSH_ZERO).Op(OP_STORE, {1}).Op(OP_LINE, {1, 3})
           // Line 3 on both ways here: the marker changes nothing, and the
           // jump over the else must still meet the marker of line 4.
           .Label("join").Op(OP_LINE, {1, 3}).Op(OP_LINE, {1, 4})
           .Op(OP_LOAD, {0}).Op(OP_PUSH_WORD, {30001}).Op(kLt).Jump(OP_JUMP_IF_FALSE, "done");
       Back(code);
       code.Label("done").Op(OP_END_TASK);
     }},
    {"a literal too large for a word, padded by the compiler's no-ops",
     [](Assembler& code, int pairs) {
       code.Label("loop");
       Pairs(code, pairs);
       code.Op(OP_LOAD, {0}).Op(OP_NOP).Op(OP_NOP).Double(100000.5).Op(kLt).Jump(OP_JUMP_IF_FALSE, "done")
           .Op(OP_LOAD, {0}).Op(OP_NOP).Double(1.25).Op(OP_PLUS).Op(OP_STORE, {0});
       Back(code);
       code.Label("done").Op(OP_END_TASK);
     }},
    {"a loop closed only by a conditional jump back, which is looked up there but makes no run (its last "
     "step would fall through)",
     [](Assembler& code, int pairs) {
       code.Label("loop");
       Pairs(code, pairs);
       code.Op(OP_LINE, {1, 2}).Op(OP_LOAD, {0}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {0})
           .Op(OP_LOAD, {0}).Op(OP_PUSH_WORD, {30000}).Op(kLt).Jump(OP_JUMP_IF_TRUE, "loop").Op(OP_END_TASK);
     }},
    {"an if at the end of the body whose jump the compiler sends straight back",
     [](Assembler& code, int pairs) {
       code.Label("loop");
       Pairs(code, pairs);
       code.Op(OP_LINE, {1, 2}).Op(OP_LOAD, {0}).Op(OP_PUSH_WORD, {30000}).Op(kLt).Jump(OP_JUMP_IF_FALSE, "done")
           .Op(OP_LOAD, {0}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {0})
           .Op(OP_LOAD, {1}).Op(OP_PUSH_ONE).Op(kMinus).Op(OP_STORE, {1})
           .Op(OP_LOAD, {1}).Op(OP_PUSH_ZERO).Op(kLt).Jump(OP_JUMP_IF_FALSE, "loop")
           .Op(OP_LINE, {1, 3}).Op(OP_PUSH_WORD, {50}).Op(OP_STORE, {1});
       Back(code);
       code.Label("done").Op(OP_END_TASK);
     }},
    {"a value loaded before a store into its variable keeps what it loaded: a swap",
     [](Assembler& code, int pairs) {
       code.Label("loop");
       Pairs(code, pairs);
       code.Op(OP_LOAD, {1}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {1})
           .Op(OP_LOAD, {0}).Op(OP_LOAD, {1}).Op(OP_STORE, {0}).Op(OP_STORE, {1})
           .Op(OP_LOAD, {2}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {2})
           .Op(OP_LOAD, {2}).Op(OP_PUSH_WORD, {30000}).Op(kLt).Jump(OP_JUMP_IF_FALSE, "done");
       Back(code);
       code.Label("done").Op(OP_END_TASK);
     }},
};

class ScalarLoops : public Vm {
 protected:
  // The loop's code (without load-store pairs) decoded as a run, reading
  // extension instructions in the tables of `in`.
  static std::unique_ptr<ScalarRun> Decoded(const LoopCode& loop, InterpContext* in) {
    Assembler assembled;
    loop(assembled, 0);
    const std::vector<int16_t> words = assembled.Words();
    auto run = std::make_unique<ScalarRun>();
    DecodeScalarRun(in, words.data(), words.data() + words.size(), run.get());
    return run;
  }

  // Runs the loop from fresh variables (all 0, or `first` for variable 0),
  // replayed or not, and describes how it ended.
  std::string RunLoop(const LoopCode& loop, int pairs, bool replay, bool withBreak, int* polls = nullptr,
                      double first = 0) {
    Assembler code;
    loop(code, pairs);
    StartProgram({{"a", "b", "c", "u"}, {}, 0}, code);
    for (int variable = 0; variable < 4; ++variable) {
      Push(test::Scalar(variable == 0 ? first : 0));
      EXPECT_EQ(StoreVariable(ctx(), variable), kOk);
    }
    static int* pollCount;
    pollCount = polls;
    if (polls != nullptr)
      SetBreakPollCallback(ctx(), [](void*) { ++*pollCount; return false; }, nullptr);
    engine().setBreak(withBreak);
    SetScalarRunsEnabled(replay);
    const int status = Execute();
    SetScalarRunsEnabled(true);
    engine().setBreak(false);
    const int32_t* frame = FrameAt(ctx(), ctx()->currentFrame);
    std::string found = "status " + std::to_string(status) + ", line " + std::to_string(frame[kFrameCurrentLine]);
    for (int variable = 0; variable < 4; ++variable) found += ", " + Variable(variable);
    if (polls != nullptr) found += ", polls " + std::to_string(*polls);
    UnwindFrames(ctx(), 0);
    return found;
  }
};

TEST_F(ScalarLoops, ABreakFindsAReplayedLoopWhereOneByOneLeavesIt) {
  for (const LoopShape& shape : kShapes) {
    for (int pairs = 0; pairs < 5; ++pairs) {
      const std::string replayed = RunLoop(shape.code, pairs, true, true);
      const std::string oneByOne = RunLoop(shape.code, pairs, false, true);
      EXPECT_EQ(replayed, oneByOne) << shape.what << ", " << pairs << " load-store pairs";
      EXPECT_NE(replayed.find("status " + std::to_string(kHalted)), std::string::npos) << replayed;
    }
  }
}

TEST_F(ScalarLoops, ALoopRunToItsEndPollsAsOftenAndEndsAlike) {
  for (const LoopShape& shape : kShapes) {
    for (int pairs = 0; pairs < 3; ++pairs) {
      int pollsReplayed = 0, pollsOneByOne = 0;
      const std::string replayed = RunLoop(shape.code, pairs, true, false, &pollsReplayed);
      const std::string oneByOne = RunLoop(shape.code, pairs, false, false, &pollsOneByOne);
      EXPECT_EQ(replayed, oneByOne) << shape.what << ", " << pairs << " load-store pairs";
      EXPECT_NE(replayed.find("status 0"), std::string::npos) << replayed;
      EXPECT_GT(pollsReplayed, 100) << shape.what;  // the loops are long enough to poll often
    }
  }
}

TEST_F(ScalarLoops, ALoopAtTheLengthARunCanHoldEndsAsOneByOne) {
  // Bodies of every length around the most words a run holds: the jump
  // back lies inside, across or past that limit.
  for (int fours = 0; fours < 24; ++fours) {
    for (int fives = 0; fives < 4; ++fives) {
      const LoopCode loop = [=](Assembler& code, int pairs) {
        code.Label("loop");
        Pairs(code, pairs);
        code.Op(OP_LOAD, {0}).Op(OP_PUSH_WORD, {3000}).Op(kLt).Jump(OP_JUMP_IF_FALSE, "done")
            .Op(OP_LOAD, {0}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {0});
        for (int i = 0; i < fours; ++i) code.Op(OP_LOAD, {1}).Op(OP_STORE, {1});
        for (int i = 0; i < fives; ++i) code.Op(OP_LOAD, {2}).Op(kUminus).Op(OP_STORE, {2});
        Back(code);
        code.Label("done").Op(OP_END_TASK);
      };
      const int jumpAt = 13 + 4 * fours + 5 * fives;
      EXPECT_EQ(RunLoop(loop, 0, true, false, nullptr, 0.5), RunLoop(loop, 0, false, false, nullptr, 0.5))
          << "the jump back at word " << jumpAt;
      EXPECT_EQ(RunLoop(loop, 0, true, true), RunLoop(loop, 0, false, true)) << "the jump back at word " << jumpAt;
    }
  }
}

TEST_F(ScalarLoops, AValueThatIsNoRealScalarIsLeftToTheInstructions) {
  // Variable 0 holds a row: every pass takes the general path (the stand-in
  // for plus refuses it), replayed or not.
  const LoopShape& loop = kShapes[1];
  Assembler code;
  loop.code(code, 0);
  StartProgram({{"a", "b", "c", "u"}, {}, 0}, code);
  Push(test::Matrix(1, 2, {1, 2}));
  ASSERT_EQ(StoreVariable(ctx(), 0), kOk);
  EXPECT_NE(Execute(), kOk);
  EXPECT_EQ(Variable(0), "[1 2]");
  UnwindFrames(ctx(), 0);
}

TEST_F(ScalarLoops, CodeChangedInPlaceIsDecodedAgain) {
  // The same loop at the same place, its limit rewritten between runs: a
  // replay of the old decoding would stop at the old limit.
  const Callee placed = StartProgram(
      {{"k"}, {}, 0}, Assembler()
                          .Label("loop").Op(OP_LOAD, {0}).Op(OP_PUSH_WORD, {1000}).Op(kLt)
                          .Jump(OP_JUMP_IF_FALSE, "done").Op(OP_LOAD, {0}).Op(OP_PUSH_ONE).Op(OP_PLUS)
                          .Op(OP_STORE, {0}).Jump(OP_JUMP, "loop").Label("done").Op(OP_END_TASK));
  int16_t* limit = reinterpret_cast<int16_t*>(CodeArea(ctx()) + placed.code) + 3;
  ASSERT_EQ(*limit, 1000);
  for (const int16_t newLimit : {1000, 2000, 700}) {
    *limit = newLimit;
    Start(placed);
    Push(test::Scalar(0));
    ASSERT_EQ(StoreVariable(ctx(), 0), kOk);
    EXPECT_EQ(Execute(), kOk);
    EXPECT_EQ(Variable(0), std::to_string(newLimit));
    UnwindFrames(ctx(), 0);
  }
}

TEST_F(ScalarLoops, AJumpOutsideTheSegmentFailsAsItWouldOneByOne) {
  // The first passes leave the loop's body early (k < 3) and come back
  // through a jump of their own; from k = 3 on the body reaches a way out
  // that lands past the end of the segment, which fails as soon as it is
  // met, replayed or not.
  for (const bool replay : {true, false}) {
    std::vector<int16_t> words = {OP_LOAD, 0, OP_PUSH_ONE, OP_PLUS, OP_STORE, 0,
                                  OP_LOAD, 0, OP_PUSH_WORD, 3, static_cast<int16_t>(kGe), OP_JUMP_IF_FALSE, 0,
                                  OP_LOAD, 0, OP_PUSH_WORD, 50, static_cast<int16_t>(kLt), OP_JUMP_IF_FALSE, 100};
    words.push_back(OP_JUMP);
    words.push_back(static_cast<int16_t>(-static_cast<int>(words.size()) - 1));
    words[12] = static_cast<int16_t>(words.size() - 13);  // to the jump back below
    words.push_back(OP_JUMP);
    words.push_back(static_cast<int16_t>(-static_cast<int>(words.size()) - 1));
    Start(Place({{"k"}, {}, 0}, {OP_END_TASK}));
    Push(test::Scalar(0));
    ASSERT_EQ(StoreVariable(ctx(), 0), kOk);
    VmServices().staticCode = words.data();
    VmServices().staticCodeWords = static_cast<int>(words.size());
    SetExecPosition(ctx(), SEGMENT_STATIC, 0);
    SetScalarRunsEnabled(replay);
    const int status = Execute();
    SetScalarRunsEnabled(true);
    EXPECT_EQ(status, kIllegal) << replay;
    EXPECT_EQ(Variable(0), "3") << replay;
    UnwindFrames(ctx(), 0);
  }
}

// Records standing for `*`, `/` and `\` (their selector words are the
// operators' opcodes), and plain records that, put in front, take their
// extension opcodes; each counts its calls and answers 7.
int gAnswerSevenCalls = 0;
int CountedAnswerSeven(InterpContext* ctx, int nargin, int, intptr_t) {
  ++gAnswerSevenCalls;
  DeleteValues(ctx, 0, nargin);
  return PushRealScalar(ctx, 7);
}
const ExtFunctionRecord kOperatorRecords[] = {
    {nullptr, 0, 0, "!ops", 0, 0, 0, 0},
    {&CountedAnswerSeven, OP_MTIMES, 0, "mtimes", 2, 2, 1, 1},
    {&CountedAnswerSeven, OP_MRDIVIDE, 0, "mrdivide", 2, 2, 1, 1},
    {&CountedAnswerSeven, OP_MLDIVIDE, 0, "mldivide", 2, 2, 1, 1},
    {}};
const ExtFunctionRecord kPlainRecords[] = {{nullptr, 0, 0, "!plain", 0, 0, 0, 0},
                                           {&CountedAnswerSeven, 0, 0, "f", 2, 2, 1, 1},
                                           {&CountedAnswerSeven, 0, 0, "g", 2, 2, 1, 1},
                                           {&CountedAnswerSeven, 0, 0, "h", 2, 2, 1, 1},
                                           {}};
constexpr int kTimesRecord = kFirstExtensionOpcode + 1, kRightRecord = kFirstExtensionOpcode + 2,
              kLeftRecord = kFirstExtensionOpcode + 3;

// b = b + 1; a = (a + b) * 0.5 / 2; c = 3 \ (c + b) while b < 30000, the
// operators being the records of kOperatorRecords registered in front.
void OperatorRecordLoop(Assembler& code, int pairs) {
  code.Label("loop");
  Pairs(code, pairs);
  code.Op(OP_LOAD, {1}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {1})
      .Op(OP_LOAD, {0}).Op(OP_LOAD, {1}).Op(OP_PLUS).Double(0.5).Op(kTimesRecord, {2, 1})
      .Op(OP_PUSH_WORD, {2}).Op(kRightRecord, {2, 1}).Op(OP_STORE, {0})
      .Op(OP_PUSH_WORD, {3}).Op(OP_LOAD, {2}).Op(OP_LOAD, {1}).Op(OP_PLUS).Op(kLeftRecord, {2, 1})
      .Op(OP_STORE, {2})
      .Op(OP_LOAD, {1}).Op(OP_PUSH_WORD, {30000}).Op(kLt).Jump(OP_JUMP_IF_FALSE, "done");
  Back(code);
  code.Label("done").Op(OP_END_TASK);
}

TEST_F(ScalarLoops, OperatorRecordsAreStepsOfTheirOperators) {
  VmServices().CallExtensionInstruction = &CallExtensionInstruction;
  gAnswerSevenCalls = 0;
  ASSERT_EQ(engine().Run([](InterpContext* c) { return AddExtensionTable(c, kOperatorRecords, true); }), kOk);
  // Decoded as steps in this context's tables; without them the extension
  // instructions end the body before its jump back.
  EXPECT_TRUE(Decoded(&OperatorRecordLoop, ctx())->usable);
  EXPECT_EQ(Decoded(&OperatorRecordLoop, ctx())->operatorCallCount, 3);
  EXPECT_FALSE(Decoded(&OperatorRecordLoop, nullptr)->usable);
  // Replayed as the instructions run one by one (the left division's
  // operands in their order), and neither calls a record.
  for (int pairs = 0; pairs < 3; ++pairs) {
    int pollsReplayed = 0, pollsOneByOne = 0;
    const std::string replayed = RunLoop(&OperatorRecordLoop, pairs, true, false, &pollsReplayed);
    EXPECT_EQ(replayed, RunLoop(&OperatorRecordLoop, pairs, false, false, &pollsOneByOne)) << pairs;
    EXPECT_NE(replayed.find("status 0"), std::string::npos) << replayed;
    // (The poll counter stays installed: every run here counts.)
    int breakReplayed = 0, breakOneByOne = 0;
    EXPECT_EQ(RunLoop(&OperatorRecordLoop, pairs, true, true, &breakReplayed),
              RunLoop(&OperatorRecordLoop, pairs, false, true, &breakOneByOne))
        << pairs;
  }
  EXPECT_EQ(gAnswerSevenCalls, 0);
}

TEST_F(ScalarLoops, ALoopWhoseRecordsNoLongerStandForOperatorsCallsThem) {
  VmServices().CallExtensionInstruction = &CallExtensionInstruction;
  gAnswerSevenCalls = 0;
  ASSERT_EQ(engine().Run([](InterpContext* c) { return AddExtensionTable(c, kOperatorRecords, true); }), kOk);
  Assembler code;
  OperatorRecordLoop(code, 0);
  const Callee placed = StartProgram({{"a", "b", "c", "u"}, {}, 0}, code);
  for (const bool plainInFront : {false, true}) {
    if (plainInFront) {
      UnwindFrames(ctx(), 0);
      // The same code at the same place now names other records.
      ASSERT_EQ(engine().Run([](InterpContext* c) { return AddExtensionTable(c, kPlainRecords, true); }), kOk);
      Start(placed);
    }
    for (int variable = 0; variable < 4; ++variable) {
      Push(test::Scalar(0));
      ASSERT_EQ(StoreVariable(ctx(), variable), kOk);
    }
    EXPECT_EQ(Execute(), kOk);
    EXPECT_EQ(gAnswerSevenCalls, plainInFront ? 3 * 30000 : 0);
    EXPECT_EQ(Variable(0) == "7", plainInFront) << Variable(0);
  }
}

// Plain records called inside a loop's body: f(x, y) answers x + y; g(x, y)
// does too, except on its 700th call, which does what gOddCall says.
enum OddCall {
  kNothingOdd,
  kFails,
  kAnswersLogical,
  kAnswersTwo,
  kStoresIntoB,
  kStoresLogicalIntoB,  // in b's block or a new one: no real scalar there any more
  kGrowsTheStack,       // which moves the areas in the stress mode
  kPushesNothing,
  kAnswersMore,  // the sum and 5
};
OddCall gOddCall = kNothingOdd;
int gSumCalls = 0;
int SumRecord(InterpContext* ctx, int nargin, int, intptr_t selector) {
  ++gSumCalls;
  double sum = 0;
  for (int depth = 0; depth < nargin; ++depth) {
    double x = 0;
    if (const int status = GetRealScalarArg(ctx, depth, &x)) return status;
    sum += x;
  }
  DeleteValues(ctx, 0, nargin);
  if (selector != 1 || gSumCalls != 700) return PushRealScalar(ctx, sum);
  switch (gOddCall) {
    case kNothingOdd: return PushRealScalar(ctx, sum);
    case kFails: return kWrongType;
    case kAnswersLogical: return PushLogicalScalar(ctx, true);
    case kAnswersTwo: return PushRealScalar(ctx, 1) != kOk ? kStackOverflow : PushRealScalar(ctx, sum);
    case kStoresIntoB:
      // b, which the pass reads again after the call.
      if (const int status = PushRealScalar(ctx, 900)) return status;
      if (const int status = StoreVariable(ctx, 1)) return status;
      return PushRealScalar(ctx, sum);
    case kStoresLogicalIntoB:
      if (const int status = PushLogicalScalar(ctx, true)) return status;
      if (const int status = StoreVariable(ctx, 1)) return status;
      return PushRealScalar(ctx, sum);
    case kGrowsTheStack:
      if (const int status = PushZeroMatrix(ctx, 300, 300, false)) return status;
      DeleteValues(ctx, 0, 1);
      return PushRealScalar(ctx, sum);
    case kPushesNothing: return kOk;
    case kAnswersMore: return PushRealScalar(ctx, sum + 5);
  }
  return kOk;
}
const ExtFunctionRecord kSumRecords[] = {{nullptr, 0, 0, "!sums", 0, 0, 0, 0},
                                         {&SumRecord, 0, 0, "f", 0, 3, 1, 1},
                                         {&SumRecord, 1, 0, "g", 2, 2, 1, 1},
                                         {}};
constexpr int kF = kFirstExtensionOpcode + 1, kG = kFirstExtensionOpcode + 2;

// b = b + 1; a = g(a, b); c = f(c, b, 1); u = f() + u while b < 1000.
void CallingLoop(Assembler& code, int pairs) {
  code.Label("loop");
  Pairs(code, pairs);
  code.Op(OP_LINE, {1, 2}).Op(OP_LOAD, {1}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {1})
      .Op(OP_LINE, {1, 3}).Op(OP_LOAD, {0}).Op(OP_LOAD, {1}).Op(kG, {2, 1}).Op(OP_STORE, {0})
      .Op(OP_LINE, {1, 4}).Op(OP_LOAD, {2}).Op(OP_LOAD, {1}).Op(OP_PUSH_ONE).Op(kF, {3, 1}).Op(OP_STORE, {2})
      .Op(OP_LINE, {1, 5}).Op(kF, {0, 1}).Op(OP_LOAD, {3}).Op(OP_PLUS).Op(OP_STORE, {3})
      .Op(OP_LOAD, {1}).Op(OP_PUSH_WORD, {1000}).Op(kLt).Jump(OP_JUMP_IF_FALSE, "done");
  Back(code);
  code.Label("done").Op(OP_END_TASK);
}

// b = b + 1; c = f(b, 0) + a(u + 1); u = g(b, -b) while b < 1000: the
// 700th call, g's, answers 5, and the next pass reads a(6), out of range,
// after the call of f in its statement.
void CallThenReadLoop(Assembler& code, int pairs) {
  code.Label("loop");
  Pairs(code, pairs);
  code.Op(OP_LINE, {1, 2}).Op(OP_LOAD, {1}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {1})
      .Op(OP_LINE, {1, 3}).Op(OP_LOAD, {1}).Op(OP_PUSH_ZERO).Op(kF, {2, 1}).Op(OP_PUSH_REFERENCE, {0})
      .Op(OP_LOAD, {3}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_READ_INDEXED_REFERENCE, {1, 0, 1}).Op(OP_PLUS)
      .Op(OP_STORE, {2})
      .Op(OP_LINE, {1, 4}).Op(OP_LOAD, {1}).Op(OP_LOAD, {1}).Op(OP_UMINUS).Op(kG, {2, 1}).Op(OP_STORE, {3})
      .Op(OP_LOAD, {1}).Op(OP_PUSH_WORD, {1000}).Op(kLt).Jump(OP_JUMP_IF_FALSE, "done");
  Back(code);
  code.Label("done").Op(OP_END_TASK);
}

TEST_F(ScalarLoops, ExtensionCallsInsideTheLoopEndAsOneByOne) {
  VmServices().CallExtensionInstruction = &CallExtensionInstruction;
  ASSERT_EQ(engine().Run([](InterpContext* c) { return AddExtensionTable(c, kSumRecords, true); }), kOk);
  EXPECT_TRUE(Decoded(&CallingLoop, ctx())->usable);
  // An element read after a call in its statement, failing: each call is
  // made once.
  for (const LoopCode loop : {&CallingLoop, &CallThenReadLoop}) {
    for (const OddCall odd : {kNothingOdd, kFails, kAnswersLogical, kAnswersTwo, kStoresIntoB, kStoresLogicalIntoB,
                              kGrowsTheStack, kPushesNothing, kAnswersMore}) {
      gOddCall = odd;
      for (int pairs = 0; pairs < 2; ++pairs) {
        for (const bool withBreak : {false, true}) {
          int pollsReplayed = 0, pollsOneByOne = 0;
          gSumCalls = 0;
          const std::string replayed = RunLoop(loop, pairs, true, withBreak, &pollsReplayed);
          const int callsReplayed = gSumCalls;
          gSumCalls = 0;
          const std::string oneByOne = RunLoop(loop, pairs, false, withBreak, &pollsOneByOne);
          EXPECT_EQ(replayed, oneByOne) << odd << ", " << pairs << " pairs, break " << withBreak;
          EXPECT_EQ(callsReplayed, gSumCalls) << odd;
        }
      }
    }
  }
  gOddCall = kNothingOdd;
}

// b = b + 1; a = max(a, b - 3000); c = sqrt(1000 - b) while b < 4000: c is
// complex from the 1001st pass on, which the run hands over.
void BuiltinLoop(Assembler& code, int pairs) {
  constexpr int kMax = 285, kSqrt = 186;
  code.Label("loop");
  Pairs(code, pairs);
  code.Op(OP_LINE, {1, 2}).Op(OP_LOAD, {1}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {1})
      .Op(OP_LINE, {1, 3}).Op(OP_LOAD, {0}).Op(OP_LOAD, {1}).Op(OP_PUSH_WORD, {3000}).Op(kMinus)
      .Op(kMax, {2, 1}).Op(OP_STORE, {0})
      .Op(OP_LINE, {1, 4}).Op(OP_PUSH_WORD, {1000}).Op(OP_LOAD, {1}).Op(kMinus).Op(kSqrt).Op(OP_STORE, {2})
      .Op(OP_LOAD, {1}).Op(OP_PUSH_WORD, {4000}).Op(kLt).Jump(OP_JUMP_IF_FALSE, "done");
  Back(code);
  code.Label("done").Op(OP_END_TASK);
}

TEST_F(ScalarLoops, BuiltinCallsInsideTheLoopEndAsOneByOne) {
  EXPECT_TRUE(Decoded(&BuiltinLoop, ctx())->usable);
  for (int pairs = 0; pairs < 2; ++pairs) {
    for (const bool withBreak : {false, true}) {
      int pollsReplayed = 0, pollsOneByOne = 0;
      const std::string replayed = RunLoop(&BuiltinLoop, pairs, true, withBreak, &pollsReplayed);
      EXPECT_EQ(replayed, RunLoop(&BuiltinLoop, pairs, false, withBreak, &pollsOneByOne))
          << pairs << " pairs, break " << withBreak;
      if (!withBreak) {
        EXPECT_NE(replayed.find("1000"), std::string::npos) << replayed;
      }
    }
  }
}

TEST_F(ScalarLoops, ABreakpointInsideTheLoopStopsAtItsLine) {
  // With a breakpoint set, line markers do more than note the line: the loop
  // is not replayed, and the debugger stops at the marker on the first pass.
  int fIndex = -1;
  ASSERT_EQ(engine().Run([&](InterpContext* c) {
              return RegisterFunction(c, "g", -1, nullptr, 0, 0, false, false, false, -1, &fIndex);
            }), kOk);
  Assembler code;
  code.Label("loop").Op(OP_LOAD, {0}).Op(OP_PUSH_WORD, {100}).Op(kLt).Jump(OP_JUMP_IF_FALSE, "done")
      .Op(OP_LINE, {fIndex, 5}).Op(OP_LOAD, {0}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {0})
      .Jump(OP_JUMP, "loop").Label("done").Op(OP_END_TASK);
  StartProgram({{"k"}, {}, 0}, code);
  Push(test::Scalar(0));
  ASSERT_EQ(StoreVariable(ctx(), 0), kOk);
  int32_t block = 0;
  ASSERT_EQ(AllocHeapCells(ctx(), 1, &block), kOk);
  const int32_t pair[2] = {fIndex, 5};
  std::memcpy(GetHeapCell(ctx(), block), pair, 8);
  ctx()->breakpoints = block;
  ctx()->breakpointCount = 1;
  EXPECT_EQ(Execute(), kDebugging);
  EXPECT_EQ(FrameAt(ctx(), ctx()->currentFrame)[kFrameCurrentLine], 5);
  EXPECT_EQ(Variable(0), "0");
}

}  // namespace
}  // namespace oxe::vm_test

namespace oxe::vm_test {

// A function found to be no scalar function keeps only the words that
// decided it, without a prefix: those words read at its header are the
// same code whatever lies before the header, so that its calls do not
// decode it again; any of them changed is new code.
TEST(ScalarFunctionRecords, AFunctionThatIsNoneIsKnownByTheWordsThatDecidedIt) {
  auto run = std::make_unique<ScalarRun>();
  constexpr int kKept = 9;
  run->keptPrefix = 0;
  run->bodyStart = 0;
  run->bodyEnd = kKept;
  std::vector<int16_t> code = {0x7777, 0x7777, 0x7777, 0x7777};
  for (int k = 0; k < kKept; ++k) {
    run->words[k] = static_cast<int16_t>(100 + k);
    code.push_back(static_cast<int16_t>(100 + k));
  }
  code.insert(code.end(), {0, 0, 0});
  const int16_t* const site = code.data() + 4;
  const int16_t* const end = code.data() + code.size();
  EXPECT_TRUE(SameWords<true>(*run, site, end));
  for (int k = 0; k < kKept; ++k) {
    code[4 + k] += 1;
    EXPECT_FALSE(SameWords<true>(*run, site, end)) << "word " << k;
    code[4 + k] -= 1;
  }
  // Fewer words left than were kept: other code.
  EXPECT_FALSE(SameWords<true>(*run, site, site + kKept - 1));
}

// The words kept are compared whatever their count, four and eight at a
// time with the last ones overlapping: each one changed is other code, a
// function's local names between its prefix and its body are not looked at.
TEST(ScalarFunctionRecords, EveryKeptWordIsCompared) {
  struct Shape {
    int16_t prefix, bodyStart, bodyEnd;
  };
  const Shape shapes[] = {{0, 0, 4},  {0, 0, 5},  {0, 0, 7},   {0, 0, 8},   {0, 0, 9},  {0, 0, 15},
                          {0, 0, 16}, {0, 0, 17}, {4, 10, 14}, {6, 20, 27}, {7, 9, 25}, {6, 30, 49}};
  for (const Shape& shape : shapes) {
    auto run = std::make_unique<ScalarRun>();
    run->keptPrefix = shape.prefix;
    run->bodyStart = shape.bodyStart;
    run->bodyEnd = shape.bodyEnd;
    std::vector<int16_t> code(shape.bodyEnd + 3, 0x5555);
    std::vector<bool> kept(code.size(), false);
    int held = 0;
    auto keep = [&](int at) {
      code[at] = static_cast<int16_t>(100 + at);
      run->words[held++] = code[at];
      kept[at] = true;
    };
    for (int at = 0; at < shape.prefix; ++at) keep(at);
    for (int at = shape.bodyStart; at < shape.bodyEnd; ++at) keep(at);
    const int16_t* const site = code.data();
    const int16_t* const end = code.data() + code.size();
    ASSERT_TRUE(SameWords<true>(*run, site, end)) << shape.bodyEnd;
    for (size_t at = 0; at < code.size(); ++at) {
      code[at] += 1;
      EXPECT_EQ(SameWords<true>(*run, site, end), !kept[at]) << "word " << at << " of " << shape.bodyEnd;
      code[at] -= 1;
    }
  }
}

// A function's decoding takes a slot of the pair its header picks: an
// empty one, else the one found longer ago, never one that the present run
// of the executor found (its steps may be running, or held for a function
// value's calls): with both so, none.
TEST(ScalarFunctionRecords, ADecodingTakesNoPlaceThePresentRunFound) {
  std::unique_ptr<ScalarTier, decltype(&std::free)> tier(static_cast<ScalarTier*>(std::calloc(1, sizeof(ScalarTier))),
                                                         &std::free);
  ASSERT_NE(tier, nullptr);
  // Three headers a period of the pairs apart pick the same pair.
  constexpr int kPeriodWords = ScalarTier::kFunctionSlots / 2 * 8 / sizeof(int16_t);
  alignas(64) static int16_t code[3 * kPeriodWords + 8];
  const int16_t* const headers[] = {code, code + kPeriodWords, code + 2 * kPeriodWords};
  ScalarRun* const pair = tier->FunctionPair(headers[0]);
  ASSERT_EQ(tier->FunctionPair(headers[1]), pair);
  ASSERT_EQ(tier->FunctionPair(headers[2]), pair);
  ASSERT_NE(tier->FunctionPair(code + 8), pair);
  auto found = [&](ScalarRun* slot, const int16_t* header) {
    slot->site = header;
    slot->foundBy = tier->runSerial;
  };
  tier->runSerial = 7;
  ASSERT_EQ(tier->PlaceForFunction(headers[0]), &pair[0]);
  found(&pair[0], headers[0]);
  ASSERT_EQ(tier->PlaceForFunction(headers[1]), &pair[1]);
  found(&pair[1], headers[1]);
  EXPECT_EQ(tier->PlaceForFunction(headers[2]), nullptr);
  // The next run: the one it has not found yet, the older first.
  tier->runSerial = 8;
  pair[1].foundBy = 6;
  EXPECT_EQ(tier->PlaceForFunction(headers[2]), &pair[1]);
  found(&pair[1], headers[1]);
  EXPECT_EQ(tier->PlaceForFunction(headers[2]), &pair[0]);
  found(&pair[0], headers[0]);
  EXPECT_EQ(tier->PlaceForFunction(headers[2]), nullptr);
  // The serial wraps around: ages are told by difference.
  tier->runSerial = 1;
  pair[0].foundBy = 0xFFFFFFFFu;
  pair[1].foundBy = 0;
  EXPECT_EQ(tier->PlaceForFunction(headers[2]), &pair[0]);
}

}  // namespace oxe::vm_test
