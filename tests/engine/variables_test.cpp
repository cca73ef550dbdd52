// Variables: loads and stores through the frame's slots and the links of
// global and persistent variables, clearing, stepping in place, the clear
// builtin, the variable-name tables and the traceback of an uncaught error.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "compiler/compiler.h"
#include "engine/arguments/args.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/descriptors/fd.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/value_check.h"
#include "engine/values/values.h"
#include "engine/values/variables.h"
#include "engine/vm/vm.h"
#include "support/test_host.h"
#include "support/value_builders.h"
#include "support/value_test_support.h"

namespace oxe {
namespace {

using test::TestEngine;

class Variables : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<TestEngine>();
    test::EnsureRoom(*engine_, 4096, 4096);
    ctx()->fdRedirect[1] = kFdCapture;
  }
  InterpContext* ctx() { return engine_->ctx(); }
  TestEngine& engine() { return *engine_; }

  // A variable of the command line: a name in the base frame's table.
  int AddCommandLineVariable(const char* name) {
    int32_t* base = FrameAt(ctx(), 0);
    const int index = base[kFrameLocalCount]++;
    char* names = reinterpret_cast<char*>(base + SlotOffset(base[kFrameInlineNameCount]));
    std::memset(names + 32 * index, 0, 32);
    std::memcpy(names + 32 * index, name, std::strlen(name));
    return index;
  }

  // A function frame whose variables have these names (in the code area),
  // called from `callerKind`.
  void PushFunctionFrame(const std::vector<std::string>& names, int32_t callerKind = 1) {
    const int words = 5 + 16 * static_cast<int>(names.size());
    ASSERT_EQ(engine_->Run([&](InterpContext* c) { return FreeCodeWords(c) < words + 8 ? kCodeOverflow : kOk; }), kOk);
    InterpContext* c = ctx();
    const int32_t at = c->codeEnd;
    int16_t* h = reinterpret_cast<int16_t*>(CodeArea(c) + at);
    h[0] = 0;
    h[1] = static_cast<int16_t>(names.size());
    h[2] = 0;
    h[3] = 0;
    h[4] = 1;
    char* table = reinterpret_cast<char*>(h + 5);
    std::memset(table, 0, 32 * names.size());
    for (size_t i = 0; i < names.size(); ++i) std::memcpy(table + 32 * i, names[i].data(), names[i].size());
    c->codeEnd += AlignCodeWords(words);
    const ExecPosition caller{callerKind, 0, 0};
    ASSERT_EQ(PushCallFrame(c, &caller, h, 0, 0, 0, 0, false, false, false), kOk);
  }

  int Store(int index, const test::Build& value) {
    EXPECT_EQ(engine_->Run(value), kOk);
    return StoreVariable(ctx(), index);
  }

  // The variable as a short text: "undefined", a number, or a kind.
  std::string Value(int index) {
    const int status = LoadVariable(ctx(), index);
    if (status != kOk) return status == kUndefinedVariable ? "undefined" : "status " + std::to_string(status);
    std::string text;
    double x = 0;
    int rows = 0, columns = 0;
    if (GetRealScalarArg(ctx(), 0, &x) == kOk) {
      char number[32];
      std::snprintf(number, sizeof number, "%g", x);
      text = number;
    } else if (GetRealMatrixArg(ctx(), 0, &rows, &columns, nullptr, nullptr) == kOk) {
      text = std::to_string(rows) + "x" + std::to_string(columns);
    } else {
      text = "flags " + std::to_string(EntryAtDepth(ctx(), 0)->flags);
    }
    DeleteValues(ctx(), 0, 1);
    return text;
  }

  int32_t Slot(int index) { return *FindVariableSlot(ctx(), index, false); }

  // A function-table entry for a global (key -1) or a function's persistent variable.
  void AddVariableEntry(const char* name, int key) {
    int id = 0;
    ASSERT_EQ(engine_->Run([&](InterpContext* c) { return InternIdentifier(c, name, -1, 32, &id); }), kOk);
    ASSERT_LT(ctx()->functionCount, ctx()->functionCapacity);
    int32_t* entry = FunctionEntry(ctx(), ctx()->functionCount++);
    entry[kEntryKey] = kVariableKey;
    entry[kEntryOwner] = id;
    entry[kEntryCode] = -1;
    entry[kEntryQualifier] = key;
  }

  // Takes every free heap cell.
  void FillHeap() {
    int32_t block = 0;
    for (int size = 1 << 20; size >= 1; size /= 2)
      while (AllocHeapCells(ctx(), size, &block) == kOk) {
      }
  }

  std::string Output() { return engine_->captured(); }

  std::unique_ptr<TestEngine> engine_;
};

TEST_F(Variables, StoreAndLoadCopyValuesInAndOut) {
  const int x = AddCommandLineVariable("x");
  ASSERT_EQ(Store(x, test::Scalar(4)), kOk);
  const int32_t top = ctx()->typeTop;
  EXPECT_EQ(Value(x), "4");
  EXPECT_EQ(ctx()->typeTop, top);

  // A value of the same size keeps the block; another size moves it.
  const int32_t block = Slot(x);
  ASSERT_EQ(Store(x, test::Scalar(5)), kOk);
  EXPECT_EQ(Slot(x), block);
  ASSERT_EQ(Store(x, test::Matrix(2, 3, {1, 2, 3, 4, 5, 6})), kOk);
  EXPECT_NE(Slot(x), block);
  EXPECT_EQ(Value(x), "2x3");
  EXPECT_EQ(HeapHeaderAt(ctx(), block - 1) & kHeapInUseBit, 0u);  // the old block was given up

  // A void value leaves the variable as it was; a value sequence of one
  // value stores that value, of two is refused.
  ASSERT_EQ(Store(x, test::Void()), kOk);
  EXPECT_EQ(Value(x), "2x3");
  EXPECT_EQ(ctx()->typeTop, top);
  ASSERT_EQ(Store(x, test::Raw(VAL_LIST, LIST_FIELD_VALUES,
                               test::Payload().Element(VAL_REAL, 1, 1, test::kFieldA).Doubles({8}))),
            kOk);
  EXPECT_EQ(Value(x), "8");
  EXPECT_EQ(Store(x, test::FieldValues()), kFreeListAssignment);
  EXPECT_EQ(ctx()->typeTop, top + kEntryWords);  // the sequence stays for the error handling
  EXPECT_EQ(Value(x), "8");
  DeleteValues(ctx(), 0, 1);
  EXPECT_EQ(CheckValueStacks(ctx()), "");
}

// A value too large to be resident twice leaves the data stack as it is
// copied: the host is asked to take back only bytes of the value itself,
// every byte of it once, and the variable holds the value exactly.
TEST_F(Variables, ALargeStoreGivesTheCopiedStackBackToTheHost) {
  struct Released {
    std::vector<std::pair<const char*, int64_t>> ranges;
  } released;
  SetRoomReleaseCallback(
      ctx(),
      [](void* start, int64_t bytes, void* data) {
        static_cast<Released*>(data)->ranges.emplace_back(static_cast<const char*>(start), bytes);
      },
      &released);
  const int x = AddCommandLineVariable("x");
  const int small = 16, large = static_cast<int>(kReleasedMoveBytes / 8) + 1000;
  for (const int count : {small, large}) {
    std::vector<double> values(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) values[static_cast<size_t>(k)] = 0.5 * k;
    ASSERT_EQ(engine().Run(test::Matrix(1, count, values)), kOk);
    // The store may need the block grown, which moves the stack: where the
    // value lies is read at the try that succeeds.
    const char* payload = nullptr;
    int64_t bytes = 0;
    ASSERT_EQ(engine().Run([&](InterpContext* c) {
      payload = static_cast<const char*>(PayloadAtDepth(c, 0));
      bytes = 8 * int64_t{EntryAtDepth(c, 0)->size};
      released.ranges.clear();
      return StoreVariable(c, x);
    }),
              kOk);
    int64_t covered = 0;
    for (const auto& [start, length] : released.ranges) {
      EXPECT_GE(start, payload) << count;
      EXPECT_LE(start + length, payload + bytes) << count;
      covered += length;
    }
    EXPECT_EQ(covered, count == large ? bytes : 0) << count;
    ValueEntry entry{};
    const unsigned char* stored = nullptr;
    ASSERT_EQ(InspectVariable(ctx(), x, &entry, &stored), 2);
    ASSERT_EQ(entry.size, count);  // a real matrix: its doubles alone
    std::vector<double> got(static_cast<size_t>(count));
    std::memcpy(got.data(), stored, 8 * size_t(count));
    EXPECT_EQ(got, values) << count;
  }
  EXPECT_EQ(CheckValueStacks(ctx()), "");
  SetRoomReleaseCallback(ctx(), nullptr, nullptr);
}

TEST_F(Variables, AStoreWithoutABlockKeepsTheOldValue) {
  const int x = AddCommandLineVariable("x");
  ASSERT_EQ(Store(x, test::Scalar(4)), kOk);
  ASSERT_EQ(engine().Run(test::Matrix(1, 8, {1, 2, 3, 4, 5, 6, 7, 8})), kOk);
  FillHeap();
  const test::StackSnapshot before(ctx());
  EXPECT_EQ(StoreVariable(ctx(), x), kVarOverflow);
  EXPECT_EQ(before.Differences(ctx()), "");  // the value stays, the heap is untouched
  EXPECT_EQ(Value(x), "4");
  // The host grows the heap and repeats the store.
  ASSERT_TRUE(engine().Grow(kVarOverflow));
  EXPECT_EQ(StoreVariable(ctx(), x), kOk);
  EXPECT_EQ(Value(x), "1x8");
}

TEST_F(Variables, LoadsReportUndefinedVariablesAndFullStacksByName) {
  const int x = AddCommandLineVariable("x");
  EXPECT_EQ(LoadVariable(ctx(), x), kUndefinedVariable);
  char text[128];
  GetErrorText(ctx(), kUndefinedVariable, true, text, sizeof text, nullptr);
  EXPECT_STREQ(text, "Undefined variable 'x'");

  ASSERT_EQ(Store(x, test::Matrix(1, 4, {1, 2, 3, 4})), kOk);
  test::LimitRoom(engine(), 3, 100);
  EXPECT_EQ(LoadVariable(ctx(), x), kStackOverflow2);
  GetErrorText(ctx(), kStackOverflow2, true, text, sizeof text, nullptr);
  EXPECT_STREQ(text, "Stack overflow for variable 'x'");
  test::LimitRoom(engine(), 100, 4);
  EXPECT_EQ(LoadVariable(ctx(), x), kDataOverflow2);
  GetErrorText(ctx(), kDataOverflow2, true, text, sizeof text, nullptr);
  EXPECT_STREQ(text, "Data stack overflow for variable 'x'");
  test::LimitRoom(engine(), 100, 5);
  EXPECT_EQ(LoadVariable(ctx(), x), kOk);
}

TEST_F(Variables, IndexesOutsideTheFrameAreRefused) {
  const int count = FrameAt(ctx(), 0)[kFrameLocalCount];
  ASSERT_EQ(engine().Run(test::Scalar(1)), kOk);
  const test::StackSnapshot before(ctx());
  for (int index : {-1, count, 5000}) {
    EXPECT_EQ(FindVariableSlot(ctx(), index, true), nullptr);
    EXPECT_EQ(LoadVariable(ctx(), index), kIllegal);
    EXPECT_EQ(StoreVariable(ctx(), index), kIllegal);
    EXPECT_EQ(ClearVariable(ctx(), index), kIllegal);
    EXPECT_EQ(StepVariable(ctx(), index, 1), kIllegal);
    EXPECT_EQ(IsVariableDefined(ctx(), index), kIllegal);
    EXPECT_EQ(DeclareGlobalVariable(ctx(), index, -1), kIllegal);
    EXPECT_EQ(before.Differences(ctx()), "") << index;
  }
}

TEST_F(Variables, ClearingAndTesting) {
  const int x = AddCommandLineVariable("x");
  ASSERT_EQ(IsVariableDefined(ctx(), x), kOk);
  uint8_t defined = 1;
  ASSERT_EQ(PopBool(ctx(), &defined), kOk);
  EXPECT_FALSE(defined);
  ASSERT_EQ(Store(x, test::Matrix(1, 2, {1, 2}, {5, 6})), kOk);
  const int used = GetHeapUsage(ctx());
  ASSERT_EQ(IsVariableDefined(ctx(), x), kOk);
  ASSERT_EQ(PopBool(ctx(), &defined), kOk);
  EXPECT_TRUE(defined);
  EXPECT_EQ(ClearVariable(ctx(), x), kOk);
  EXPECT_EQ(Slot(x), -1);
  EXPECT_LT(GetHeapUsage(ctx()), used);
  EXPECT_EQ(Value(x), "undefined");
  EXPECT_EQ(ClearVariable(ctx(), x), kOk);  // clearing an undefined variable is harmless
}

TEST_F(Variables, StepsAddInPlaceToDoubleMatrices) {
  const int x = AddCommandLineVariable("x");
  ASSERT_EQ(Store(x, test::Matrix(1, 2, {1, 2}, {5, 6})), kOk);
  const int32_t block = Slot(x);
  ASSERT_EQ(StepVariable(ctx(), x, 1), kOk);
  ASSERT_EQ(StepVariable(ctx(), x, 1), kOk);
  EXPECT_EQ(Slot(x), block);  // in place
  ASSERT_EQ(LoadVariable(ctx(), x), kOk);
  double *re = nullptr, *im = nullptr;
  ASSERT_EQ(GetRealMatrixArg(ctx(), 0, nullptr, nullptr, &re, &im), kOk);
  EXPECT_EQ(re[0], 3);
  EXPECT_EQ(re[1], 4);
  EXPECT_EQ(im[0], 5);  // the imaginary plane is left alone
  EXPECT_EQ(im[1], 6);
  DeleteValues(ctx(), 0, 1);

  ASSERT_EQ(Store(x, test::Text("ab")), kOk);
  EXPECT_EQ(StepVariable(ctx(), x, -1), kWrongVarType);
  char text[128];
  GetErrorText(ctx(), kWrongVarType, true, text, sizeof text, nullptr);
  EXPECT_STREQ(text, "Wrong type for variable 'x'");
  ClearVariable(ctx(), x);
  EXPECT_EQ(StepVariable(ctx(), x, 1), kUndefinedVariable);
}

TEST_F(Variables, GlobalAndPersistentVariablesAreSharedThroughLinks) {
  AddVariableEntry("g", -1);
  AddVariableEntry("p", 3);  // persistent p of function 3
  AddVariableEntry("p", 4);  // and of function 4
  const int g = AddCommandLineVariable("g");
  const int x = AddCommandLineVariable("x");

  // The first declaration makes the global []; the base frame sets it to 5.
  ASSERT_EQ(DeclareGlobalVariable(ctx(), g, -1), kOk);
  EXPECT_EQ(Value(g), "0x0");
  ASSERT_EQ(Store(g, test::Scalar(5)), kOk);

  // A function that declares it sees its value; its persistent p is its own.
  PushFunctionFrame({"g", "p"});
  ASSERT_EQ(DeclareGlobalVariable(ctx(), 0, -1), kOk);
  EXPECT_EQ(Value(0), "5");
  ASSERT_EQ(DeclareGlobalVariable(ctx(), 1, 3), kOk);
  ASSERT_EQ(Store(1, test::Scalar(7)), kOk);
  PushFunctionFrame({"p"});
  ASSERT_EQ(DeclareGlobalVariable(ctx(), 0, 4), kOk);
  EXPECT_EQ(Value(0), "0x0");
  ASSERT_EQ(UnwindFrames(ctx(), ctx()->currentFrame), kOk);
  EXPECT_EQ(Value(1), "7");

  // Clearing the declared global clears it for every frame linked to it;
  // a later store defines it again.
  ASSERT_EQ(ClearVariable(ctx(), 0), kOk);
  ASSERT_EQ(UnwindFrames(ctx(), ctx()->currentFrame), kOk);
  EXPECT_EQ(Value(g), "undefined");
  ASSERT_EQ(Store(g, test::Scalar(6)), kOk);
  PushFunctionFrame({"g", "p"});
  ASSERT_EQ(DeclareGlobalVariable(ctx(), 0, -1), kOk);
  EXPECT_EQ(Value(0), "6");
  // The persistent p of function 3 kept its value while no frame linked it.
  ASSERT_EQ(DeclareGlobalVariable(ctx(), 1, 3), kOk);
  EXPECT_EQ(Value(1), "7");
  ASSERT_EQ(UnwindFrames(ctx(), ctx()->currentFrame), kOk);

  // A name without an entry, and a declaration without room, change nothing.
  ASSERT_EQ(Store(x, test::Scalar(1)), kOk);
  EXPECT_EQ(DeclareGlobalVariable(ctx(), x, -1), kIllegal);
  EXPECT_EQ(Value(x), "1");
  AddVariableEntry("x", -1);
  FillHeap();
  EXPECT_EQ(DeclareGlobalVariable(ctx(), x, -1), kVarOverflow);
  EXPECT_EQ(Value(x), "1");
  EXPECT_EQ(FunctionEntry(ctx(), ctx()->functionCount - 1)[kEntryCode], -1);
  EXPECT_EQ(CheckValueStacks(ctx()), "");
}

TEST_F(Variables, ListAndBlobKinds) {
  const int a = AddCommandLineVariable("a");
  const int b = AddCommandLineVariable("b");
  const int c = AddCommandLineVariable("c");
  ASSERT_EQ(Store(a, test::Cell2x2()), kOk);
  ASSERT_EQ(Store(b, test::Text("t")), kOk);
  EXPECT_EQ(GetVariableListKind(ctx(), a), LIST_CELL);
  EXPECT_EQ(GetVariableBlobKind(ctx(), a), 0);
  EXPECT_EQ(GetVariableBlobKind(ctx(), b), BLOB_CHAR);
  EXPECT_EQ(GetVariableListKind(ctx(), b), 0);
  EXPECT_EQ(GetVariableListKind(ctx(), c), 0);
  EXPECT_EQ(GetVariableBlobKind(ctx(), c), 0);
}

TEST_F(Variables, ClearTakesNamesOrClearsEverything) {
  const int a = AddCommandLineVariable("a");
  const int b = AddCommandLineVariable("b");
  const int longName = AddCommandLineVariable("abcdefghijklmnopqrstuvwxyz012345");
  for (int i : {a, b, longName}) ASSERT_EQ(Store(i, test::Scalar(i)), kOk);
  const int32_t top = ctx()->typeTop;
  // Two names, one of them no variable: the other is cleared, nothing reported.
  ASSERT_EQ(engine().Run(test::Text("a")), kOk);
  ASSERT_EQ(engine().Run(test::Text("zz")), kOk);
  EXPECT_EQ(clear(ctx(), 2), kOk);
  EXPECT_EQ(ctx()->typeTop, top);
  EXPECT_EQ(Value(a), "undefined");
  EXPECT_EQ(Value(b), std::to_string(b));
  // A text longer than 32 characters matches on its first 32.
  ASSERT_EQ(engine().Run(test::Text("abcdefghijklmnopqrstuvwxyz0123456789")), kOk);
  EXPECT_EQ(clear(ctx(), 1), kOk);
  EXPECT_EQ(Value(longName), "undefined");
  // A prefix of a name is no match.
  ASSERT_EQ(engine().Run(test::Text("")), kOk);
  EXPECT_EQ(clear(ctx(), 1), kOk);
  EXPECT_EQ(Value(b), std::to_string(b));
  // An argument that is no string: nothing happens, the arguments stay.
  ASSERT_EQ(engine().Run(test::Text("b")), kOk);
  ASSERT_EQ(engine().Run(test::Scalar(1)), kOk);
  EXPECT_EQ(clear(ctx(), 2), kWrongType);
  EXPECT_EQ(ctx()->typeTop, top + 2 * kEntryWords);
  EXPECT_EQ(Value(b), std::to_string(b));
  DeleteValues(ctx(), 0, 2);
  // Without arguments every variable goes.
  EXPECT_EQ(clear(ctx(), 0), kOk);
  for (int i : {a, b, longName}) EXPECT_EQ(Value(i), "undefined");
}

TEST_F(Variables, ClearMinusFDiscardsCompiledCodeOutsideFunctionsOnly) {
  int f = 0;
  ASSERT_EQ(engine().Run([&](InterpContext* c) {
              return RegisterFunction(c, "f", -1, nullptr, 0, 0, false, false, false, -1, &f);
            }), kOk);
  ASSERT_EQ(engine().Run([](InterpContext* c) { return FreeCodeWords(c) < 64 ? kCodeOverflow : kOk; }), kOk);
  const int32_t at = ctx()->codeEnd;
  ctx()->codeEnd += 8;
  FunctionEntry(ctx(), f)[kEntryCode] = at;

  // Inside a function: refused, the argument stays.
  PushFunctionFrame({"v"});
  ASSERT_EQ(engine().Run(test::Text("-f")), kOk);
  const int32_t top = ctx()->typeTop;
  EXPECT_EQ(clear(ctx(), 1), kBadContext);
  EXPECT_EQ(ctx()->typeTop, top);
  EXPECT_EQ(FunctionEntry(ctx(), f)[kEntryCode], at);
  ASSERT_EQ(UnwindFrames(ctx(), ctx()->currentFrame), kOk);

  // At the command line: every function is compiled again on its next call.
  const int variable = AddCommandLineVariable("-fx");
  ASSERT_EQ(Store(variable, test::Scalar(1)), kOk);
  ASSERT_EQ(engine().Run(test::Text("-fx")), kOk);
  EXPECT_EQ(clear(ctx(), 1), kOk);
  EXPECT_EQ(FunctionEntry(ctx(), f)[kEntryCode], kCodeKnown);
  EXPECT_EQ(ctx()->codeEnd, at);
  EXPECT_EQ(Value(variable), "1");  // taken as the option, not as the name
  // With a second argument the same text names a variable.
  ASSERT_EQ(engine().Run(test::Text("-fx")), kOk);
  ASSERT_EQ(engine().Run(test::Text("none")), kOk);
  EXPECT_EQ(clear(ctx(), 2), kOk);
  EXPECT_EQ(Value(variable), "undefined");
}

TEST_F(Variables, NameTablesComeFromTheFrameThatHoldsTheVariables) {
  const char* names = nullptr;
  int count = 0;
  GetVariableTable(ctx(), &names, &count);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(names, "ans");

  PushFunctionFrame({"alpha", "beta"});
  GetVariableTable(ctx(), &names, &count);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(names + 32, "beta");
  EXPECT_GE(names, reinterpret_cast<const char*>(CodeArea(ctx())));

  // Code compiled from text runs in a frame without variables: it sees the
  // function's variables, and stores into them.
  const ExecPosition caller{SEGMENT_CODE_AREA, 0, 0};
  ASSERT_EQ(PushCallFrame(ctx(), &caller, nullptr, 0, 0, 0, 0, false, false, false), kOk);
  GetVariableTable(ctx(), &names, &count);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(names, "alpha");
  ASSERT_EQ(engine().Run(test::Scalar(3)), kOk);
  ASSERT_EQ(StoreVariable(ctx(), 1), kOk);
  EXPECT_EQ(VariableFrame(ctx()), PreviousFrame(ctx(), ctx()->currentFrame));
  ASSERT_EQ(UnwindFrames(ctx(), ctx()->currentFrame), kOk);
  EXPECT_EQ(Value(1), "3");
}

// --- Tracebacks ----------------------------------------------------------------------------

class Traceback : public Variables {
 protected:
  int Function(const char* name, int library = 0, bool isPrivate = false, bool hidden = false) {
    int index = 0;
    EXPECT_EQ(engine().Run([&](InterpContext* c) {
                return RegisterFunction(c, name, -1, nullptr, 0, library, isPrivate, false, hidden, -1, &index);
              }), kOk);
    return index;
  }
  // A frame running `function` at `line`, called from code.
  void Frame(int function, int line) {
    PushFunctionFrame({"v"}, function == -3 ? SEGMENT_BASE_CALLER : SEGMENT_CODE_AREA);
    int32_t* f = FrameAt(ctx(), ctx()->currentFrame);
    f[kFrameFunctionIndex] = function == -3 ? 0 : function;
    f[kFrameCurrentLine] = line;
  }
  void Fail(int code) {
    SetErrorMessage(ctx(), code, nullptr, 0, false);
    TakePendingError(ctx());
    RecordErrorLocation(ctx(), code, 0);
    PrintTraceback(ctx(), code);
  }
};

TEST_F(Traceback, RecursionIsCountedAndTheChainEndsAtTheHost) {
  const int main = Function("main");
  const int f = Function("f");
  // main (called from the base frame's caller), then f four deep.
  PushFunctionFrame({"v"}, SEGMENT_BASE_CALLER);
  FrameAt(ctx(), ctx()->currentFrame)[kFrameFunctionIndex] = main;
  FrameAt(ctx(), ctx()->currentFrame)[kFrameCurrentLine] = 2;
  for (int i = 0; i < 3; ++i) Frame(f, 3);
  Frame(f, 5);
  Fail(kIncompatibleSize);
  EXPECT_EQ(Output(),
            "Incompatible size (f;5)\n"
            "-> f;3\n"
            "3 recursive calls\n"
            "-> main;2\n");
}

TEST_F(Traceback, LibrariesPrivateFunctionsClassesAndInlineCode) {
  int library = 0;
  ASSERT_EQ(engine().Run([&](InterpContext* c) { return FindOrAddLibrary(c, "lib", -1, true, &library); }), kOk);
  const int g = Function("g", library, true);
  const int h = Function("h", library, false);
  int classId = 0;
  ASSERT_EQ(engine().Run([&](InterpContext* c) { return InternIdentifier(c, "Pt", -1, 32, &classId); }), kOk);
  PushFunctionFrame({"v"}, SEGMENT_BASE_CALLER);
  FrameAt(ctx(), ctx()->currentFrame)[kFrameFunctionIndex] = h;
  FrameAt(ctx(), ctx()->currentFrame)[kFrameCurrentLine] = 7;
  FrameAt(ctx(), ctx()->currentFrame)[kFrameClassKey] = classId;
  Frame(g, 4);
  Frame(-1, 6);
  FrameAt(ctx(), ctx()->currentFrame)[kFrameFunctionIndex] = -2;  // inline code called from g
  Frame(-1, 0);                                                      // the error is in unnamed code
  Fail(kBadSize);
  EXPECT_EQ(Output(),
            "Bad size ((inline);6)\n"
            "-> (inline);6\n"
            "-> lib/.g;4\n"
            "-> lib/Pt::h;7\n");
}

TEST_F(Traceback, AHiddenFunctionShowsOnlyWhereItWasCalled) {
  const int main = Function("main");
  const int hidden = Function("secret", 0, false, true);
  const int inner = Function("inner");
  PushFunctionFrame({"v"}, SEGMENT_BASE_CALLER);
  FrameAt(ctx(), ctx()->currentFrame)[kFrameFunctionIndex] = main;
  FrameAt(ctx(), ctx()->currentFrame)[kFrameCurrentLine] = 2;
  Frame(hidden, 9);
  Frame(inner, 4);
  Fail(kBadSize);
  EXPECT_EQ(Output(), "Bad size (main;2) 'secret'\n-> main;2\n");

  // With private access the whole chain shows.
  engine().clearCaptured();
  SetPrivateAccess(ctx(), true);
  ClearErrorLocation(ctx());
  Fail(kBadSize);
  EXPECT_EQ(Output(), "Bad size (inner;4)\n-> secret;9\n-> main;2\n");
}

}  // namespace
}  // namespace oxe
