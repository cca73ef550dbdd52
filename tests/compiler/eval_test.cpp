// Command lines, eval texts and texts prepared by the host: where their code
// goes, which frame runs it, the workspace's variable table, functions
// defined at the command line, and errors reported with their location.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/eval.h"
#include "compiler/stages.h"
#include "compiler_test_support.h"
#include "engine/arguments/args.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/code/identifiers.h"
#include "engine/status.h"
#include "engine/vm/vm.h"
#include "support/oxe_runner.h"

namespace oxe {
namespace {

class EvalTest : public ::testing::Test {
 protected:
  InterpContext* ctx() { return engine_.ctx(); }

  // The names of the workspace's variables, in slot order.
  std::vector<std::string> WorkspaceNames() {
    const int32_t* base = FrameAt(ctx(), 0);
    const auto* names = reinterpret_cast<const char*>(base + SlotOffset(base[kFrameInlineNameCount]));
    std::vector<std::string> out;
    for (int i = 0; i < base[kFrameLocalCount]; ++i)
      out.emplace_back(names + 32 * i, strnlen(names + 32 * i, 32));
    return out;
  }

  // The value of a workspace variable that holds a real scalar.
  double Workspace(const std::string& name) {
    const std::vector<std::string> names = WorkspaceNames();
    for (size_t slot = 0; slot < names.size(); ++slot) {
      if (names[slot] != name) continue;
      EXPECT_EQ(engine_.Run([&](InterpContext* c) { return PushLocalVariable(c, static_cast<int>(slot)); }), kOk);
      double x = -1;
      EXPECT_EQ(PopRealScalar(ctx(), &x), kOk);
      return x;
    }
    ADD_FAILURE() << name << " is no variable";
    return -1;
  }

  // Only the base frame is left, with nothing above it but the words a
  // fresh base frame keeps.
  ::testing::AssertionResult BackAtTheBase() {
    const int end = BaseTableEnd() + baseSpare_;
    if (ctx()->currentFrame != 0) return ::testing::AssertionFailure() << "frame " << ctx()->currentFrame;
    if (ctx()->typeTop != end)
      return ::testing::AssertionFailure() << "typeTop " << ctx()->typeTop << ", not " << end;
    if (ctx()->segmentKind != 0) return ::testing::AssertionFailure() << "segment " << ctx()->segmentKind;
    return ::testing::AssertionSuccess();
  }

  // Where the base frame's names end; its table grows with the workspace.
  int BaseTableEnd() {
    return kFrameHeaderWords + InlineTableWords(FrameAt(ctx(), 0)[kFrameInlineNameCount]);
  }

  test::TestEngine engine_;
  test::OxeSession session_{engine_};
  const int baseSpare_ = ctx()->typeTop - BaseTableEnd();
};

TEST_F(EvalTest, ACommandLineLeavesItsVariablesInTheWorkspace) {
  const test::OxeOutcome run = session_.Run("x = 1 + 2; y = x * 3;");
  ASSERT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(Workspace("x"), 3);
  EXPECT_EQ(Workspace("y"), 9);
  EXPECT_TRUE(BackAtTheBase());
  // The next line sees them.
  ASSERT_EQ(session_.Run("z = y;").status, kOk);
  EXPECT_EQ(Workspace("z"), 9);
}

TEST_F(EvalTest, TheCodeRunsFromTheDataStackInAFrameOfItsOwn) {
  const std::string text = "q = 5;";
  const int typeTop = ctx()->typeTop;
  ASSERT_EQ(engine_.Run([&](InterpContext* c) { return ExecuteCommandLine(c, text.data(), -1, true); }),
            kSuspended);
  InterpContext* c = ctx();
  EXPECT_EQ(c->segmentKind, SEGMENT_DATA_STACK);
  EXPECT_GT(c->currentFrame, 0);
  const int32_t* frame = FrameAt(c, c->currentFrame);
  EXPECT_EQ(frame[kFrameCodeOnStack], 1);
  EXPECT_EQ(frame[kFrameLocalCount], 0);
  EXPECT_EQ(frame[kFrameFunctionIndex], -1);
  EXPECT_GT(c->typeTop, typeTop);
  ASSERT_EQ(engine_.Run([](InterpContext* x) { return ExecuteBytecode(x, false); }), kOk);
  EXPECT_TRUE(BackAtTheBase());
  EXPECT_EQ(Workspace("q"), 5);
}

TEST_F(EvalTest, TheWorkspaceTableGrowsAsTheTextNeeds) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  const test::OxeOutcome run = session_.Run(text);
  ASSERT_EQ(run.status, kOk) << run.err;
  EXPECT_GE(FrameAt(ctx(), 0)[kFrameInlineNameCount], 41);
  EXPECT_EQ(WorkspaceNames().size(), 41u);
  EXPECT_EQ(Workspace("v1"), 1);
  EXPECT_EQ(Workspace("v40"), 40);
  EXPECT_TRUE(BackAtTheBase());
}

TEST_F(EvalTest, VariablesThatNeverGotAValueAreDroppedFromTheWorkspace) {
  ASSERT_EQ(session_.Run("a = 1;").status, kOk);
  // b is entered when the line compiles; the line fails before b is stored.
  const test::OxeOutcome failed = session_.Run("b = nosuchfunction(1);");
  EXPECT_NE(failed.status, kOk);
  EXPECT_FALSE(failed.err.empty());
  ASSERT_EQ(session_.Run("c = 2;").status, kOk);
  EXPECT_EQ(WorkspaceNames(), (std::vector<std::string>{"ans", "a", "c"}));
}

// Dropping emptied variables moves the others down: the slots given up must
// be free ones again, since a name an eval text adds later takes its slot as
// it finds it (a word left there was a second owner of another variable's
// block).
TEST_F(EvalTest, SlotsGivenUpWhenTheWorkspaceIsCompactedAreFreeAgain) {
  ASSERT_EQ(session_.Run("a = 1; b = [1 2 3]; c = 4; clear a").status, kOk);
  ASSERT_EQ(session_.Run("b;").status, kOk);
  EXPECT_EQ(WorkspaceNames(), (std::vector<std::string>{"ans", "b", "c"}));
  const int32_t* base = FrameAt(ctx(), 0);
  for (int i = base[kFrameLocalCount]; i < base[kFrameInlineNameCount]; ++i)
    EXPECT_EQ(*SlotWord(base, i), kSlotUndefined) << "slot " << i;
  // An eval text run by a command line names q in the first free slot.
  const test::OxeOutcome run = session_.Run("eval('q = [7 8 9];'); disp(b)");
  ASSERT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(run.out, "         1         2         3\n");
  EXPECT_EQ(Workspace("c"), 4);
}

TEST_F(EvalTest, ASyntaxErrorIsPrintedWithItsLineAndLeavesNoFrame) {
  const test::OxeOutcome run = session_.Run("x = 1;\ny = 2 +;\n");
  EXPECT_EQ(run.status, kIncompleteExpr);
  EXPECT_NE(run.err.find("Incomplete expression"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("2"), std::string::npos) << run.err;
  EXPECT_TRUE(BackAtTheBase());
  // Nothing of the line ran.
  EXPECT_EQ(WorkspaceNames(), (std::vector<std::string>{"ans"}));
}

TEST_F(EvalTest, ALineThatOnlyDefinesAFunctionCompilesItIntoTheCommandLineLibrary) {
  const std::string text = "function y = twice(x)\ny = x;\nendfunction\n";
  ASSERT_EQ(engine_.Run([&](InterpContext* c) { return ExecuteCommandLine(c, text.data(), -1, true); }),
            kSuspended);
  const int cli = FindLibraryEntry(ctx(), FindIdentifier(ctx(), "_cli", -1));
  ASSERT_GT(cli, 0);
  const int twice = FindFunctionEntry(ctx(), "twice", -1, nullptr, 0, cli, false, nullptr);
  ASSERT_GE(twice, 0);
  EXPECT_GT(FunctionEntry(ctx(), twice)[kEntryCode], 0);
  // The root library now uses "_cli": the function is visible at top level.
  EXPECT_EQ(FindFunctionEntry(ctx(), "twice", -1, nullptr, 0, 0, true, nullptr), twice);
  // What is left to run is the end of the code.
  ASSERT_EQ(engine_.Run([](InterpContext* c) { return ExecuteBytecode(c, false); }), kOk);
  EXPECT_TRUE(BackAtTheBase());
  EXPECT_TRUE(test::CodeAreaIsConsistent(ctx()));
}

TEST_F(EvalTest, PreparedTextsReturnTheirValues) {
  const std::string text = "1, 2, 40000.5";
  int count = 0;
  ASSERT_EQ(engine_.Run([&](InterpContext* c) { return PrepareEvalText(c, text.data(), -1, &count); }),
            kOk);
  EXPECT_EQ(count, 3);
  const int typeTop = BaseTableEnd() + baseSpare_;
  ASSERT_EQ(engine_.Run([](InterpContext* c) { return ExecuteBytecode(c, false); }), kOk);
  // Three values above the base frame, the last on top.
  EXPECT_EQ(ctx()->typeTop, typeTop + 9);
  double x = 0;
  ASSERT_EQ(PopRealScalar(ctx(), &x), kOk);
  EXPECT_EQ(x, 40000.5);
  ASSERT_EQ(PopRealScalar(ctx(), &x), kOk);
  EXPECT_EQ(x, 2);
  // A failure leaves no frame behind.
  EXPECT_EQ(engine_.Run([](InterpContext* c) { return PrepareEvalText(c, "1 +", -1, nullptr); }),
            kIncompleteExpr);
  EXPECT_EQ(ctx()->currentFrame, 0);
}

TEST_F(EvalTest, TheSlotOfTheApiTableIsWired) {
  using Fn = int (*)(InterpContext*, const char*, int, int*);
  const auto prepare = reinterpret_cast<Fn>(ctx()->api.slot[kApiPrepareEvalText]);
  int count = 0;
  ASSERT_EQ(engine_.Run([&](InterpContext* c) { return prepare(c, "7", 1, &count); }), kOk);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(engine_.Run([](InterpContext* c) { return ExecuteBytecode(c, false); }), kOk);
  double x = 0;
  ASSERT_EQ(PopRealScalar(ctx(), &x), kOk);
  EXPECT_EQ(x, 7);
}

TEST_F(EvalTest, PendingFunctionsAreCompiledFromTheirSources) {
  engine_.addFunctionSource("seven", "function y = seven()\ny = 7;\n");
  int seven = -1;
  ASSERT_EQ(engine_.Run([&](InterpContext* c) {
              return RegisterFunction(c, "seven", -1, nullptr, 0, 0, false, false, false, -1, &seven);
            }),
            kOk);
  EXPECT_EQ(FunctionEntry(ctx(), seven)[kEntryCode], kCodePending);
  ASSERT_EQ(engine_.Run([](InterpContext* c) { return LoadPendingFunctions(c, false); }), kOk);
  EXPECT_GT(FunctionEntry(ctx(), seven)[kEntryCode], 0);
  EXPECT_TRUE(test::CodeAreaIsConsistent(ctx()));
}

TEST_F(EvalTest, ALibraryNamedInAUseLineIsReadAndItsFunctionsCutOutOfIt) {
  engine_.addLibrarySource("shapes", "% shapes\nfunction y = one()\ny = 1;\n\nfunction y = two()\ny = 2;\n");
  ASSERT_EQ(session_.Run("use shapes").status, kOk);
  const int library = FindLibraryEntry(ctx(), FindIdentifier(ctx(), "shapes", -1));
  ASSERT_GT(library, 0);
  const int two = FindFunctionEntry(ctx(), "two", -1, nullptr, 0, library, false, nullptr);
  ASSERT_GE(two, 0);
  // The line's use applies to the top level too.
  EXPECT_EQ(FindFunctionEntry(ctx(), "two", -1, nullptr, 0, 0, true, nullptr), two);
  std::vector<char> buffer(4096);
  int length = 0;
  int firstLine = 0;
  ASSERT_EQ(GetFunctionSourceText(ctx(), two, buffer.data(), 4096, &length, &firstLine), kOk);
  EXPECT_EQ(std::string(buffer.data(), length), "function y = two()\ny = 2;\n");
  EXPECT_EQ(firstLine, 5);
  ASSERT_EQ(engine_.Run([](InterpContext* c) { return LoadPendingFunctions(c, true); }), kOk);
  EXPECT_GT(FunctionEntry(ctx(), two)[kEntryCode], 0);
  EXPECT_TRUE(test::CodeAreaIsConsistent(ctx()));
  // A library nobody provides is reported when it is read.
  const test::OxeOutcome missing = session_.Run("use nowhere");
  EXPECT_EQ(missing.status, kLibraryNotFound);
  EXPECT_NE(missing.err.find("nowhere"), std::string::npos) << missing.err;
}

// An eval that runs short of room is repeated, once the block has grown, by
// the code that called it, which then goes on; recursion through eval as
// deep as the block allows ends in a lack of room that a try catches. Each
// engine starts from the smallest block.
TEST(EvalShortOfRoom, IsRepeatedByItsCallerAfterGrowth) {
  constexpr char kCountDown[] =
      "function r = down(n)\n"
      "if n == 0\n r = 0;\nelse\n r = eval('down(n - 1)') + 1;\nend\n"
      "endfunction\n";
  constexpr char kEndless[] =
      "function r = deeper(n)\n"
      "global depth\n"
      "depth = n;\n"
      "r = eval('deeper(n + 1)');\n"
      "endfunction\n";
  struct Case {
    std::string text;
    const char* out;
  } cases[] = {
      {std::string(kCountDown) + "disp(down(3000)), disp('after')", "      3000\nafter\n"},
      {std::string(kEndless) +
           "global depth\n"
           "try\n deeper(1)\ncatch e\n"
           " disp(depth > 3000)\n"
           " switch e.identifier\n"
           "  case {'OXE:stackOverflow', 'OXE:dataOverflow', 'OXE:varOverflow', 'OXE:compOutOfMemory'}\n"
           "   disp('out of room')\n"
           " end\n"
           "end\n"
           "disp('after')",
       "true\nout of room\nafter\n"},
  };
  for (const Case& c : cases) {
    test::TestEngine engine(kMinimumBlockSize);
    engine.setLargestBlock(int64_t{8} << 20);
    test::OxeSession session(engine);
    const test::OxeOutcome run = session.Run(c.text);
    EXPECT_EQ(run.status, kOk) << c.text << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << c.text;
    EXPECT_EQ(run.err, "") << c.text;
  }
}

}  // namespace
}  // namespace oxe
