// The virtual machine run on hand-assembled code: instructions, loops and
// switches, status handling (errors, try handlers, breaks, instructions run
// again, yields, debugger stops), segments and the checks that keep code
// from outside inside what it owns. The builtins the programs call are
// stand-ins put into the builtin table for each test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "engine/code/builtin_table.h"
#include "engine/arguments/args.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/code/disassemble.h"
#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/code/opcodes.h"
#include "engine/values/push.h"
#include "engine/vm/scalar_runs.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/value_check.h"
#include "engine/images/value_image.h"
#include "engine/values/values.h"
#include "engine/values/variables.h"
#include "engine/vm/vm.h"
#include "engine/vm/vm_calls.h"
#include "engine/vm/vm_internal.h"
#include "support/test_host.h"
#include "vm_fixture.h"
#include "support/value_builders.h"
#include "support/value_test_support.h"
#include "engine/descriptors/fd.h"

namespace oxe::vm_test {
namespace {

// --- Straight-line code --------------------------------------------------------------------

TEST_F(Vm, AddsAndMultipliesThroughVariables) {
  // x = 1 + 2; y = x * 3
  Assembler code;
  code.Op(OP_PUSH_ONE).Op(OP_PUSH_WORD, {2}).Op(OP_PLUS).Op(OP_STORE, {1})
      .Op(OP_LOAD, {1}).Op(OP_PUSH_WORD, {3}).Op(OP_MTIMES).Op(OP_STORE, {0}).Op(OP_RETURN);
  const int32_t bottom = ctx()->typeTop;
  StartProgram({{"y", "x"}, {}, 1}, code, 0, 1);
  ASSERT_EQ(Execute(), kOk) << Output() << Disassemble(code.Words().data(), static_cast<int>(code.Words().size()));
  EXPECT_EQ(ctx()->typeTop, bottom + kEntryWords);
  EXPECT_EQ(PopScalar(), 9);
  EXPECT_EQ(ctx()->segmentKind, SEGMENT_NONE);
  EXPECT_EQ(ctx()->vmRunning, 0);
  EXPECT_EQ(CheckValueStacks(ctx()), "");
}

TEST_F(Vm, LiteralsPushTheirValues) {
  struct Case {
    std::vector<int16_t> words;
    std::string value;
  };
  const int16_t ab = 'a' | 'b' << 8;
  const Case cases[] = {
      {{OP_PUSH_ZERO}, "0"},
      {{OP_PUSH_ONE}, "1"},
      {{OP_PUSH_WORD, -7}, "-7"},
      {{OP_PUSH_DOUBLE, 0, 0, 0, 0x4004}, "2.5"},
      {{OP_PI}, "3.14159"},
      {{OP_GOLDEN_RATIO}, "1.61803"},
      {{OP_IMAGINARY_UNIT}, "0+1i"},
      {{OP_PUSH_IMAGINARY_WORD, 5}, "0+5i"},
      {{OP_PUSH_IMAGINARY_DOUBLE, 0, 0, 0, 0x4004}, "0+2.5i"},
      {{OP_PUSH_SINGLE, 0, 0, 0, 0x4004}, "single(2.5)"},
      {{OP_PUSH_INT32, -2, -1}, "int32(-2)"},
      {{OP_PUSH_UINT32, -2, -1}, "uint32(4294967294)"},
      {{OP_PUSH_INT64, 5, 0, 0, 0}, "int64(5)"},
      {{OP_PUSH_BYTE_STRING, 3, ab, 'c'}, "'abc'"},
      {{OP_PUSH_BYTE_STRING, 0}, "''"},
      {{OP_PUSH_WORD_STRING, 2, 'h', 'i'}, "'hi'"},
      {{OP_PUSH_BYTE_ARRAY, 3, 0, ab, 'c'}, "uint8(97 98 99)"},
      {{OP_PUSH_BYTE_ARRAY, 0, 0}, "uint8()"},
      {{OP_PUSH_VOID}, "void"},
      {{OP_EMPTY_MATRIX}, "[]"},
      {{OP_NULL}, "null"},
      {{OP_INFO}, "'OXE 6.1'"},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> words = c.words;
    words.push_back(OP_DISP);
    words.push_back(1);
    words.push_back(OP_END_TASK);
    gRecorded.clear();
    Start(Place({{"v"}, {}, 0}, words));
    ASSERT_EQ(Execute(), kOk) << Output() << Disassemble(words.data(), static_cast<int>(words.size()));
    EXPECT_EQ(gRecorded, std::vector<std::string>{c.value}) << Disassemble(words.data(), static_cast<int>(words.size()));
    EXPECT_EQ(CheckValueStacks(ctx()), "");
    UnwindFrames(ctx(), 0);
  }
  // A byte array's shape: L by 1.
  Start(Place({{"v"}, {}, 0}, {OP_PUSH_BYTE_ARRAY, 3, 0, 0, 0, OP_END_TASK}));
  ASSERT_EQ(Execute(), kOk);
  int ndims = 0;
  int32_t dims[16];
  ASSERT_EQ(GetArraySize(ctx(), 0, &ndims, dims, nullptr), kOk);
  EXPECT_EQ(dims[0], 3);
  EXPECT_EQ(dims[1], 1);
}

TEST_F(Vm, PushingOneThenDroppingItLeavesTheStacksAsTheyWere) {
  Start(Place({{"v"}, {}, 0}, {OP_NOP, OP_PUSH_ONE, OP_DROP, OP_SKIP, 7, OP_END_TASK}));
  const int32_t typeTop = ctx()->typeTop, dataUsed = ctx()->dataUsed;
  const std::vector<int32_t> types(TypeStack(ctx()), TypeStack(ctx()) + typeTop);
  const std::vector<uint64_t> data(DataStack(ctx()), DataStack(ctx()) + dataUsed);
  ASSERT_EQ(Execute(), kOk);
  EXPECT_EQ(ctx()->typeTop, typeTop);
  EXPECT_EQ(ctx()->dataUsed, dataUsed);
  EXPECT_EQ(std::vector<int32_t>(TypeStack(ctx()), TypeStack(ctx()) + typeTop), types);
  EXPECT_EQ(std::vector<uint64_t>(DataStack(ctx()), DataStack(ctx()) + dataUsed), data);
  // The literal's entry and its unit.
  Start(Place({{"v"}, {}, 0}, {OP_PUSH_ZERO, OP_END_TASK}));
  ASSERT_EQ(Execute(), kOk);
  const ValueEntry top = *EntryAtDepth(ctx(), 0);
  EXPECT_EQ(top.flags, 0);
  EXPECT_EQ(top.size, 1);
  EXPECT_EQ(top.aux, 1);
  double zero = -1;
  std::memcpy(&zero, PayloadAtDepth(ctx(), 0), 8);
  EXPECT_EQ(zero, 0.0);
}

TEST_F(Vm, ALiteralWithoutRoomGoesBackToTheHostOnItsInstruction) {
  const Callee f = Place({{"v"}, {}, 0}, {OP_PUSH_ZERO, OP_PUSH_ONE, OP_END_TASK});
  Start(f);
  const int32_t frame = ctx()->currentFrame;
  test::LimitRoom(engine(), 6, 100);
  const int32_t typeTop = ctx()->typeTop;
  EXPECT_EQ(Execute(), kStackOverflow);
  // Nothing reported, nothing unwound, the position on the literal that
  // found no room.
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(ctx()->segmentKind, SEGMENT_CODE_AREA);
  EXPECT_EQ(ctx()->execOffset, 2 * (f.code + 1));
  EXPECT_EQ(ctx()->currentFrame, frame);
  EXPECT_EQ(ctx()->typeTop, typeTop + kEntryWords);
  EXPECT_EQ(ctx()->vmRunning, 0);
  // Once the host has grown the block the literal runs again and the code
  // goes on.
  ASSERT_TRUE(engine().Grow(kStackOverflow));
  EXPECT_EQ(Execute(), kOk) << Output();
  EXPECT_EQ(PopScalar(), 1.0);
  EXPECT_EQ(PopScalar(), 0.0);
}

TEST_F(Vm, ALiteralWithoutRoomFailsWhenTheHostCannotGrow) {
  Start(Place({{"v"}, {}, 0}, {OP_PUSH_ONE, OP_END_TASK}));
  test::LimitRoom(engine(), 3, 100);
  SetGrowthRefused(ctx(), true);
  EXPECT_EQ(Execute(), kStackOverflow);
  SetGrowthRefused(ctx(), false);
  EXPECT_NE(Output().find("Stack overflow"), std::string::npos) << Output();
  EXPECT_EQ(ctx()->segmentKind, SEGMENT_NONE);
}

TEST_F(Vm, DuplicatesRollsAndConcatenates) {
  Assembler code;
  code.Op(OP_PUSH_WORD, {1}).Op(OP_PUSH_WORD, {2}).Op(OP_PUSH_WORD, {3})
      .Op(OP_DUPLICATE, {3, 2})   // copies 1 and 2
      .Op(OP_ROLL, {5, 1})        // moves the deepest (1) to the top
      .Op(OP_HORZCAT, {5})
      .Op(OP_DISP, {1})
      .Op(OP_END_TASK);
  StartProgram({{"v"}, {}, 0}, code);
  ASSERT_EQ(Execute(), kOk) << Output();
  EXPECT_EQ(gRecorded, std::vector<std::string>{"[2 3 1 2 1]"}) << Output();
}

TEST_F(Vm, ValueSequencesExpandInPlaceForConcatenationListsAndFeval) {
  // The frame holds 7, a value sequence (1, 2) and 9 (and a function value
  // for feval): the instructions see 7, 1, 2, 9.
  struct Case {
    std::vector<test::Build> values;
    std::vector<int16_t> code;
    std::vector<std::string> recorded, fevals;
  };
  const test::Build f = test::Text("f");
  const test::Build values[] = {test::Scalar(7), test::FieldValues(), test::Scalar(9)};
  const Case cases[] = {
      {{values[0], values[1], values[2]}, {OP_HORZCAT, 3, OP_DISP, 1, OP_END_TASK}, {"[7 1 2 9]"}, {}},
      {{values[0], values[1], values[2]}, {OP_LIST_LITERAL, 3, OP_DISP, 1, OP_END_TASK}, {"{7, 1, 2, 9}"}, {}},
      // feval with the function last, and with it first and [] on top.
      {{values[0], values[1], values[2], f}, {OP_CALL_FEVAL, 4, 0, OP_END_TASK}, {}, {"feval('f', 7, 1, 2, 9)"}},
      {{f, values[0], values[1], values[2], test::Matrix(0, 0, {})}, {OP_CALL_FEVAL, 5, 0, OP_END_TASK}, {},
       {"feval('f', 7, 1, 2, 9)"}},
  };
  for (const Case& c : cases) {
    gRecorded.clear();
    gFevals.clear();
    Start(Place({{"v"}, {}, 0}, c.code));
    for (const test::Build& b : c.values) Push(b);
    ASSERT_EQ(Execute(), kOk) << Output();
    EXPECT_EQ(gRecorded, c.recorded);
    EXPECT_EQ(gFevals, c.fevals);
    EXPECT_EQ(CountFrameValues(ctx()), 0);
    UnwindFrames(ctx(), 0);
  }
}

TEST_F(Vm, ConditionalJumpsAndShortCircuits) {
  // 331 jumps when true, 332 when false; 339 keeps a true condition and
  // jumps, 340 keeps a false one and jumps.
  struct Case {
    int opcode;
    int condition;
    std::vector<std::string> recorded;
  };
  const Case cases[] = {
      {OP_JUMP_IF_TRUE, 1, {"'taken'"}},   {OP_JUMP_IF_TRUE, 0, {"'fell'"}},
      {OP_JUMP_IF_FALSE, 0, {"'taken'"}},  {OP_JUMP_IF_FALSE, 1, {"'fell'"}},
      {OP_OR_ELSE, 1, {"1", "'taken'"}},   {OP_OR_ELSE, 0, {"'fell'"}},
      {OP_AND_THEN, 0, {"0", "'taken'"}},  {OP_AND_THEN, 1, {"'fell'"}},
  };
  for (const Case& c : cases) {
    const bool keeps = c.opcode == OP_OR_ELSE || c.opcode == OP_AND_THEN;
    Assembler code;
    code.Op(OP_PUSH_WORD, {c.condition}).Jump(c.opcode, "taken")
        .Text(OP_PUSH_BYTE_STRING, "fell").Op(OP_DISP, {1}).Op(OP_END_TASK)
        .Label("taken");
    if (keeps) code.Op(OP_DISP, {1});
    code.Text(OP_PUSH_BYTE_STRING, "taken").Op(OP_DISP, {1}).Op(OP_END_TASK);
    gRecorded.clear();
    StartProgram({{"v"}, {}, 0}, code);
    ASSERT_EQ(Execute(), kOk) << Output();
    EXPECT_EQ(gRecorded, c.recorded) << c.opcode << " " << c.condition;
    EXPECT_EQ(CountFrameValues(ctx()), 0);
    UnwindFrames(ctx(), 0);
  }
}

// --- Loops ------------------------------------------------------------------------------

// for v = <range on the stack>, disp(v), end — leaving the range in place.
std::vector<int16_t> LoopProgram(int step) {
  Assembler code;
  code.Label("loop").Jump(step, "done").Op(OP_STORE, {0}).Op(OP_LOAD, {0}).Op(OP_DISP, {1})
      .Jump(OP_JUMP, "loop").Label("done").Op(OP_END_TASK);
  return code.Words();
}

TEST_F(Vm, ForLoopsOverRangesOfEveryClass) {
  struct Case {
    const char* what;
    test::Build range;
    std::vector<std::string> values;
    std::string finalRange;
  };
  const Case cases[] = {
      {"1:3", test::Matrix(1, 2, {1, 3}), {"1", "2", "3"}, "[1 1 3 3]"},
      {"3:-1:1", test::Matrix(1, 3, {3, -1, 1}), {"3", "2", "1"}, "[3 -1 3 3]"},
      {"1:0", test::Matrix(1, 2, {1, 0}), {}, "[1 1 0 0]"},
      {"5:0:1, step 0", test::Matrix(1, 3, {5, 0, 1}), {}, "[5 0 0 0]"},
      // Steps too small to move the value still count their elements.
      {"1e16:1e16+4", test::Matrix(1, 2, {1e16, 1e16 + 4}), {"1e+16", "1e+16", "1e+16", "1e+16", "1e+16"}, "?"},
      {"1:NaN", test::Matrix(1, 2, {1, NAN}), {}, "[1 1 0 0]"},
      {"int8(120):int8(127)", test::Integers(1, false, {1, 2}, {120, 127}),
       {"int8(120)", "int8(121)", "int8(122)", "int8(123)", "int8(124)", "int8(125)", "int8(126)", "int8(127)"},
       "int64(120 1 8 8 1)"},
      {"uint8(253):uint8(255)", test::Integers(1, true, {1, 2}, {253, 255}),
       {"uint8(253)", "uint8(254)", "uint8(255)"}, "int64(253 1 3 3 129)"},
      {"int8(-126):-1:int8(-128)", test::Integers(1, false, {1, 3}, {-126, -1, -128}),
       {"int8(-126)", "int8(-127)", "int8(-128)"}, "int64(-126 -1 3 3 1)"},
      {"int16(10):5:20", test::Integers(2, false, {1, 3}, {10, 5, 20}),
       {"int16(10)", "int16(15)", "int16(20)"}, "int64(10 5 3 3 2)"},
      {"int8(3):0:1, step 0", test::Integers(1, false, {1, 3}, {3, 0, 1}), {}, "int64(3 0 0 0 1)"},
      {"single(1):single(2)", test::Singles({1, 2}, {1, 2}), {"single(1)", "single(2)"}, "?"},
      {"(1+1i):(2+2i)", test::Matrix(1, 2, {1, 2}, {1, 2}), {"1+1i", "2+1i"}, "[1+1i 1+0i 2+0i 2+0i]"},
      {"0:1i:2i", test::Matrix(1, 3, {0, 0, 0}, {0, 1, 2}), {"0", "0+1i", "0+2i"}, "[0+0i 0+1i 3+0i 3+0i]"},
  };
  const Callee loop = Place({{"v"}, {}, 0}, LoopProgram(OP_FOR_RANGE));
  for (const Case& c : cases) {
    gRecorded.clear();
    Start(loop);
    Push(c.range);
    ASSERT_EQ(Execute(), kOk) << c.what << Output();
    EXPECT_EQ(gRecorded, c.values) << c.what;
    if (c.finalRange != "?") {
      EXPECT_EQ(Describe(ctx(), 0), c.finalRange) << c.what;
    }
    UnwindFrames(ctx(), 0);
  }
}

TEST_F(Vm, ForLoopsOverArraysAndListsStepThroughColumnsAndElements) {
  struct Case {
    const char* what;
    test::Build value;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {"[1 2; 3 4]", test::Matrix(2, 2, {1, 2, 3, 4}), {"[1;3]", "[2;4]"}},
      {"[5 6 7]", test::Matrix(1, 3, {5, 6, 7}), {"5", "6", "7"}},
      {"[1+2i 3]", test::Matrix(1, 2, {1, 3}, {2, 0}), {"1+2i", "3+0i"}},
      {"[]", test::Matrix(0, 0, {}), {}},
      {"{1, 2}", test::ListOfScalars({1, 2}), {"1", "2"}},
      {"{} ", test::ListOfScalars({}), {}},
  };
  const Callee loop = Place({{"v"}, {}, 0}, LoopProgram(OP_FOR_ARRAY));
  for (const Case& c : cases) {
    gRecorded.clear();
    Start(loop);
    Push(c.value);
    ASSERT_EQ(Execute(), kOk) << c.what << Output();
    EXPECT_EQ(gRecorded, c.values) << c.what;
    // The loop value stays, its counter cleared for readers by the time it is dropped.
    EXPECT_EQ(static_cast<uint32_t>(EntryAtDepth(ctx(), 0)->flags) >> 7, c.values.size()) << c.what;
    UnwindFrames(ctx(), 0);
  }
}

// The indexed read that takes V(:, k, :, ...) of the arrays the loop does
// not step through itself (a complex row of singles here): each column of
// three gives a 1-by-1 cell.
int ReadColumn(InterpContext* ctx, int n, int mask, bool callable, int key, int nargout) {
  EXPECT_EQ(n, 16);
  EXPECT_EQ(mask, 0xFFFD);
  EXPECT_FALSE(callable);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(nargout, 1);
  double k = 0;
  int numel = 0;
  if (GetRealScalarArg(ctx, 0, &k) != kOk || GetArraySize(ctx, 1, nullptr, nullptr, &numel) != kOk) return kWrongType;
  if (EntryAtDepth(ctx, 1)->flags >> 7 != 0) return kIllegal;  // the copy must not carry the counter
  if (k > numel) return kIndexOutOfRange;
  DeleteValues(ctx, 0, 2);
  const int32_t dims[2] = {1, 1};
  return PushCellArray(ctx, 2, dims);
}

TEST_F(Vm, ForLoopsOverOtherArraysReadTheirColumnsThroughIndexing) {
  VmServices().ReadIndexed = &ReadColumn;
  const Callee loop = Place({{"v"}, {}, 0}, LoopProgram(OP_FOR_ARRAY));
  Start(loop);
  Push(test::Singles({1, 3}, {1, 2, 3}, {1, 1, 1}));
  ASSERT_EQ(Execute(), kOk) << Output();
  EXPECT_EQ(gRecorded.size(), 3u);
  UnwindFrames(ctx(), 0);

  // Without the indexed read the loop reports that it cannot run.
  VmServices().ReadIndexed = nullptr;
  Start(loop);
  Push(test::Singles({1, 2}, {1, 2}, {1, 1}));
  EXPECT_EQ(Execute(), kNotSupported);
}

// An indexed read that finds every column: the loop would never end.
int AnyColumn(InterpContext* ctx, int, int, bool, int, int) {
  DeleteValues(ctx, 0, 2);
  return PushRealScalar(ctx, 1);
}

TEST_F(Vm, ALoopCounterThatWouldOverflowIsRefused) {
  VmServices().ReadIndexed = &AnyColumn;
  Push(test::Singles({1, 2}, {1, 2}, {1, 1}));
  const int32_t top = ctx()->typeTop;
  const int32_t last = (1 << 24) - 1;  // the last iteration the field can count
  EntryAtDepth(ctx(), 0)->flags = VAL_BLOB | (last << 7);
  bool done = false;
  EXPECT_EQ(StepForArray(ctx(), &done), kObjectTooLarge);
  EXPECT_EQ(ctx()->typeTop, top);
  EXPECT_EQ(EntryAtDepth(ctx(), 0)->flags, VAL_BLOB | (last << 7));
  // One short of it still steps.
  EntryAtDepth(ctx(), 0)->flags = VAL_BLOB | ((last - 1) << 7);
  EXPECT_EQ(StepForArray(ctx(), &done), kOk);
  EXPECT_FALSE(done);
  EXPECT_EQ(EntryAtDepth(ctx(), 1)->flags, VAL_BLOB | (last << 7));
  DeleteValues(ctx(), 0, 1);
  // A value that cannot be looped over.
  DeleteValues(ctx(), 0, 1);
  Push(test::Void());
  EXPECT_EQ(StepForArray(ctx(), &done), kWrongTypeBuiltin);
}

TEST_F(Vm, MakeRangeBuildsARowOfScalarsOfOneClass) {
  // 1:3 and 1:2:7 through 337, then the value the loop would end with.
  struct Case {
    std::vector<test::Build> values;
    int status;
    std::string range;
    std::string last;
  };
  const Case cases[] = {
      {{test::Scalar(1), test::Scalar(3)}, kOk, "[1 1 3 0]", "3"},
      {{test::Scalar(1), test::Scalar(2), test::Scalar(8)}, kOk, "[1 2 4 0]", "7"},
      // The count is taken once, with the tolerance of the colon builtin.
      {{test::Scalar(0), test::Scalar(0.1), test::Scalar(1)}, kOk, "[0 0.1 11 0]", "1"},
      // An empty range ends with nothing to store: the loop variable stays.
      {{test::Scalar(1), test::Scalar(0)}, kOk, "[1 1 0 0]", "void"},
      {{test::Scalar(1), test::Scalar(INFINITY)}, kObjectTooLarge, "", ""},
      {{test::Scalar(1), test::Scalar(0), test::Scalar(5)}, kObjectTooLarge, "", ""},
      {{test::Scalar(1), test::Scalar(1e-17), test::Scalar(2)}, kObjectTooLarge, "", ""},
      {{test::Scalar(1), test::Matrix(1, 2, {1, 2})}, kNonScalarArg, "", ""},
      {{test::Scalar(1), test::Text("a")}, kOk, "?", ""},
      {{test::Scalar(1), test::Void()}, kWrongTypeBuiltin, "", ""},
  };
  for (const Case& c : cases) {
    const int32_t mark = ctx()->typeTop;
    for (const test::Build& b : c.values) Push(b);
    const int status = MakeRange(ctx(), static_cast<int>(c.values.size()));
    EXPECT_EQ(status, c.status);
    if (status == kOk && c.range != "?") {
      EXPECT_EQ(Describe(ctx(), 0), c.range);
      ASSERT_EQ(ReplaceRangeByLast(ctx()), kOk);
      EXPECT_EQ(Describe(ctx(), 0), c.last);
    }
    DeleteValues(ctx(), 0, (ctx()->typeTop - mark) / kEntryWords);
  }
}

TEST_F(Vm, ALongLoopRunsToTheEndWithTheTimingPollsOfTheLoop) {
  // s = 0; for i = 1:20000, s = s + i*2; end — the loop counts past the
  // break poll's interval many times.
  Assembler code;
  code.Op(OP_PUSH_ZERO).Op(OP_STORE, {0})
      .Op(OP_PUSH_ONE).Double(20000).Op(OP_MAKE_RANGE, {2})
      .Label("loop").Jump(OP_FOR_RANGE, "done").Op(OP_STORE, {1})
      .Op(OP_LOAD, {0}).Op(OP_LOAD, {1}).Op(OP_PUSH_WORD, {2}).Op(OP_MTIMES).Op(OP_PLUS).Op(OP_STORE, {0})
      .Jump(OP_JUMP, "loop").Label("done").Op(OP_DROP).Op(OP_RETURN);
  StartProgram({{"s", "i"}, {}, 1}, code, 0, 1);
  ASSERT_EQ(Execute(), kOk) << Output();
  EXPECT_EQ(PopScalar(), 20000.0 * 20001.0);
  EXPECT_EQ(CheckValueStacks(ctx()), "");
}

// --- switch -------------------------------------------------------------------------------

TEST_F(Vm, ASwitchRunsTheBodyOfTheFirstMatchingCase) {
  // r = switch x: case 1 -> 10; case {2, 3} -> 20; otherwise 30
  Assembler code;
  code.Op(OP_LOAD, {1}).Jump(OP_JUMP, "case1")
      .Jump(OP_JUMP, "end")
      .Label("case1").Op(OP_PUSH_ONE).Jump(OP_CASE, "case2").Op(OP_PUSH_WORD, {10}).Op(OP_STORE, {0}).Jump(OP_JUMP, "end")
      .Label("case2").Op(OP_PUSH_WORD, {2}).Op(OP_PUSH_WORD, {3}).Op(OP_LIST_LITERAL, {2})
      .Jump(OP_CASE, "otherwise").Op(OP_PUSH_WORD, {20}).Op(OP_STORE, {0}).Jump(OP_JUMP, "end")
      .Label("otherwise").Op(OP_PUSH_WORD, {30}).Op(OP_STORE, {0})
      .Label("end").Op(OP_DROP).Op(OP_RETURN);
  const Callee f = Place({{"r", "x"}, {1}, 1}, code.Words());
  for (const auto& [x, r] : std::vector<std::pair<double, double>>{{1, 10}, {2, 20}, {3, 20}, {7, 30}}) {
    Push(test::Scalar(x));
    Start(f, 1, 1);
    ASSERT_EQ(Execute(), kOk) << Output();
    EXPECT_EQ(PopScalar(), r) << x;
    EXPECT_EQ(CheckValueStacks(ctx()), "");
  }
}

// eq, reshape and any for a typed case value, as the real builtins would.
int EqualsScalar(InterpContext* ctx, BuiltinCall) {
  double s = 0;
  int numel = 0;
  int size = 0;
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  if (GetRealScalarArg(ctx, 0, &s) != kOk ||
      GetIntegerArrayArg(ctx, 1, nullptr, nullptr, &numel, &size, &isUnsigned, &elements) != kOk)
    return kWrongTypeBuiltin;
  std::vector<uint8_t> equal(numel);
  for (int i = 0; i < numel; ++i) {
    int64_t v = 0;
    std::memcpy(&v, static_cast<char*>(elements) + i * size, size);
    if (!isUnsigned && size < 8 && (v >> (8 * size - 1)) & 1) v -= int64_t{1} << (8 * size);
    equal[i] = static_cast<double>(v) == s;
  }
  DeleteValues(ctx, 0, 2);
  const int32_t dims[2] = {1, numel};
  uint8_t* bytes = nullptr;
  const int status = PushLogicalArray(ctx, 2, dims, &bytes);
  if (status == kOk) std::copy(equal.begin(), equal.end(), bytes);
  return status;
}
int ReshapeKeeps(InterpContext*, BuiltinCall) { return kOk; }
int AnyTrue(InterpContext* ctx, BuiltinCall) {
  int numel = 0;
  int size = 0;
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  if (GetIntegerArrayArg(ctx, 0, nullptr, nullptr, &numel, &size, &isUnsigned, &elements) != kOk) return kWrongTypeBuiltin;
  bool any = false;
  for (int i = 0; i < numel; ++i) any = any || static_cast<uint8_t*>(elements)[i] != 0;
  DeleteValues(ctx, 0, 1);
  return PushLogicalScalar(ctx, any);
}

TEST_F(Vm, CaseTestsCompareEveryKindOfSwitchValue) {
  BuiltinFunctions()[BuiltinFamily::eq] = &EqualsScalar;
  BuiltinFunctions()[BuiltinFamily::reshape] = &ReshapeKeeps;
  BuiltinFunctions()[BuiltinFamily::any] = &AnyTrue;
  struct Case {
    const char* what;
    test::Build switchValue, caseValue;
    int status;
    bool match;
  };
  const Case cases[] = {
      {"2 in {1, 2}", test::Scalar(2), test::ListOfScalars({1, 2}), kOk, true},
      {"4 in {1, 2}", test::Scalar(4), test::ListOfScalars({1, 2}), kOk, false},
      {"2 and 2", test::Scalar(2), test::Scalar(2), kOk, true},
      {"2 and [1 2 3]", test::Scalar(2), test::Matrix(1, 3, {1, 2, 3}), kOk, true},
      {"2 and [1+2i 5]", test::Scalar(2), test::Matrix(1, 2, {1, 5}, {2, 0}), kOk, true},
      {"2 and 2+3i", test::Scalar(2), test::Complex(2, 3), kOk, true},
      {"'ab' and 'ab'", test::Text("ab"), test::Text("ab"), kOk, true},
      {"'ab' and 'abc'", test::Text("ab"), test::Text("abc"), kOk, false},
      {"'ab' in {'x', 'ab'}", test::Text("ab"), [](InterpContext* c) {
         int s = test::Text("x")(c);
         if (s == kOk) s = test::Text("ab")(c);
         return s == kOk ? MakeList(c, 2, false, nullptr, 0) : s;
       }, kOk, true},
      {"[] matches nothing", test::Matrix(0, 0, {}), test::Scalar(2), kOk, false},
      {"int8(3) and 3", test::Integers(1, false, {1, 1}, {3}), test::Scalar(3), kOk, true},
      {"3 and int8([1 3])", test::Scalar(3), test::Integers(1, false, {1, 2}, {1, 3}), kOk, true},
      {"4 and int8([1 3])", test::Scalar(4), test::Integers(1, false, {1, 2}, {1, 3}), kOk, false},
      {"true and 1", test::Logicals({1, 1}, {1}), test::Scalar(1), kOk, true},
      {"int8([1 2]) as a switch value", test::Integers(1, false, {1, 2}, {1, 2}), test::Scalar(1), kBadSize, false},
      {"a complex switch value", test::Complex(1, 1), test::Scalar(1), kWrongType, false},
      {"a list as a switch value", test::ListOfScalars({1}), test::Scalar(1), kWrongType, false},
      {"'ab' and a number", test::Text("ab"), test::Scalar(97), kWrongType, false},
      {"2 and 'b'", test::Scalar(2), test::Text("b"), kWrongType, false},
      {"2 and a structure", test::Scalar(2), test::StructOneField(), kWrongType, false},
      {"a typed case in a list", test::Scalar(2), [](InterpContext* c) {
         int s = test::Integers(1, false, {1, 1}, {2})(c);
         return s == kOk ? MakeList(c, 1, false, nullptr, 0) : s;
       }, kNotSupported, false},
      {"a text case in a numeric list", test::Scalar(2), [](InterpContext* c) {
         int s = test::Text("b")(c);
         return s == kOk ? MakeList(c, 1, false, nullptr, 0) : s;
       }, kWrongType, false},
      {"a longer case in a list", test::Scalar(2), [](InterpContext* c) {
         int s = test::Matrix(1, 2, {2, 2})(c);
         return s == kOk ? MakeList(c, 1, false, nullptr, 0) : s;
       }, kBadSize, false},
      {"a number case in a text list", test::Text("a"), test::ListOfScalars({1}), kWrongType, false},
  };
  for (const Case& c : cases) {
    const int32_t mark = ctx()->typeTop, markUnit = ctx()->dataUsed;
    Push(c.switchValue);
    Push(c.caseValue);
    const std::vector<test::StoredValue> before = test::ValuesFrom(ctx(), mark, markUnit);
    bool match = false;
    EXPECT_EQ(TestCase(ctx(), &match), c.status) << c.what;
    EXPECT_EQ(match, c.match) << c.what;
    if (c.status == kOk) EXPECT_EQ(ctx()->typeTop, mark + kEntryWords) << c.what;  // the case value is gone
    else EXPECT_EQ(test::ValuesFrom(ctx(), mark, markUnit), before) << c.what;
    DeleteValues(ctx(), 0, (ctx()->typeTop - mark) / kEntryWords);
  }
}

// --- Status handling -------------------------------------------------------------------------

TEST_F(Vm, AnErrorInATryBlockResumesAtTheHandlerWithTheKeptValues) {
  // r = 5 (kept by the block, like a loop's range); try: 6; u (undefined);
  // catch: the kept value becomes r.
  Assembler code;
  code.Op(OP_PUSH_WORD, {5})
      .Jump(OP_TRY, "handler", {1})
      .Op(OP_PUSH_WORD, {6}).Op(OP_LOAD, {2})
      .Op(OP_TRY, {0, 0}).Jump(OP_JUMP, "after")
      .Label("handler").Op(OP_TRY, {0, 0}).Op(OP_STORE, {0})
      .Label("after").Op(OP_RETURN);
  StartProgram({{"r", "x", "u"}, {}, 1}, code, 0, 1);
  ASSERT_EQ(Execute(), kOk) << Output();
  EXPECT_EQ(PopScalar(), 5);
  EXPECT_EQ(Output(), "");  // caught: nothing printed
  char message[128];
  GetErrorText(ctx(), kUndefinedVariable, false, message, sizeof message, nullptr);
  EXPECT_STREQ(message, "Undefined variable 'u'");  // u is a local, no input
  EXPECT_EQ(CheckValueStacks(ctx()), "");
}

TEST_F(Vm, AnUncaughtErrorIsPrintedWithItsPlaceAndAQuietStopIsNot) {
  // An error in '+' between arrays of other sizes names "+".
  Assembler code;
  code.Op(OP_LINE, {-1, 4}).Op(OP_PUSH_ONE).Op(OP_EMPTY_MATRIX).Op(OP_PLUS).Op(OP_RETURN);
  StartProgram({{"r"}, {}, 1}, code, 0, 1);
  EXPECT_EQ(Execute(), kIncompatibleSize);
  EXPECT_NE(Output().find("Incompatible size"), std::string::npos) << Output();
  EXPECT_NE(Output().find("'+'"), std::string::npos) << Output();
  EXPECT_EQ(ctx()->segmentKind, SEGMENT_NONE);
  EXPECT_EQ(ctx()->vmRunning, 0);
  UnwindFrames(ctx(), 0);

  // 402 stops quietly.
  engine().clearCaptured();
  BuiltinFunctions()[BuiltinFamily::magic] = [](InterpContext*, BuiltinCall) -> int { return kQuietStop; };
  StartProgram({{"r"}, {}, 1}, Assembler().Op(OP_PUSH_ONE).Op(90).Op(OP_RETURN), 0, 1);
  EXPECT_EQ(Execute(), kQuietStop);
  EXPECT_EQ(Output(), "");
  // A builtin not built answers "Not supported".
  UnwindFrames(ctx(), 0);
  BuiltinFunctions()[BuiltinFamily::abs] = nullptr;
  StartProgram({{"r"}, {}, 1}, Assembler().Op(OP_PUSH_ONE).Op(132).Op(OP_RETURN), 0, 1);
  EXPECT_EQ(Execute(), kNotSupported);
  EXPECT_NE(Output().find("Not supported"), std::string::npos) << Output();
}

TEST_F(Vm, TheTracebackFollowsTheCallsAndCountsRecursion) {
  // main calls f(3) at its line 2; f(n) calls f(n - 1) at line 3 until n is
  // 0, then loads an undefined variable at line 5.
  int mainIndex = 0, fIndex = 0;
  ASSERT_EQ(engine().Run([&](InterpContext* c) {
              return RegisterFunction(c, "main", -1, nullptr, 0, 0, false, false, false, -1, &mainIndex);
            }), kOk);
  ASSERT_EQ(engine().Run([&](InterpContext* c) {
              return RegisterFunction(c, "f", -1, nullptr, 0, 0, false, false, false, -1, &fIndex);
            }), kOk);
  Assembler main;
  main.Op(OP_LINE, {mainIndex, 2}).Op(OP_PUSH_ONE).Op(OP_PUSH_WORD, {3}).Op(OP_FEVAL, {2, 0}).Op(OP_RETURN);
  Assembler f;
  f.Op(OP_LINE, {fIndex, 2}).Op(OP_LOAD, {0}).Jump(OP_JUMP_IF_FALSE, "bottom")
      .Op(OP_LINE, {fIndex, 3}).Op(OP_PUSH_ONE).Op(OP_LOAD, {0}).Op(OP_PUSH_ONE).Op(251).Op(OP_FEVAL, {2, 0}).Op(OP_RETURN)
      .Label("bottom").Op(OP_LINE, {fIndex, 5}).Op(OP_LOAD, {1}).Op(OP_RETURN);
  BuiltinFunctions()[BuiltinFamily::plus] = &Arithmetic;
  gCallees.push_back({});
  gCallees.push_back(Place({{"n", "u"}, {0}, 0}, f.Words()));
  const Callee m = Place({{"v"}, {}, 0}, main.Words());
  Start(m, 0, 0, SEGMENT_BASE_CALLER);
  EXPECT_EQ(Execute(), kUndefinedVariable);
  EXPECT_EQ(Output(),
            "Undefined variable 'u' (f;5)\n"
            "-> f;3\n"
            "3 recursive calls\n"
            "-> main;2\n");
}

TEST_F(Vm, ABuiltinThatMustRunAgainSuspendsAtItsInstruction) {
  BuiltinFunctions()[BuiltinFamily::magic] = &AgainOnce;
  Assembler code;
  code.Op(OP_PUSH_WORD, {4}).Op(90).Op(OP_STORE, {0}).Op(OP_RETURN);
  const Callee f = StartProgram({{"r"}, {}, 1}, code, 0, 1);
  EXPECT_EQ(Execute(), kRunAgain);
  EXPECT_EQ(ctx()->segmentKind, SEGMENT_CODE_AREA);
  EXPECT_EQ(ctx()->execOffset, 2 * (f.code + 2));  // at the builtin, its input still there
  EXPECT_EQ(Describe(ctx(), 0), "4");
  EXPECT_EQ(ctx()->vmRunning, 0);
  EXPECT_EQ(Execute(), kOk);
  EXPECT_EQ(PopScalar(), 16);
  EXPECT_EQ(gCalls, 2);
}

TEST_F(Vm, ABuiltinThatWaitsSuspendsWith500AndRunsAgainWhenCalledAgain) {
  BuiltinFunctions()[BuiltinFamily::fgetl] = &WaitsOnce;
  Assembler code;
  code.Op(OP_PUSH_ZERO).Op(51, {1}).Op(OP_DISP, {1}).Op(OP_END_TASK);
  const Callee f = StartProgram({{"r"}, {}, 0}, code);
  EXPECT_EQ(Execute(), kSuspended);
  EXPECT_EQ(ctx()->execOffset, 2 * (f.code + 1));
  EXPECT_EQ(Execute(), kOk);
  EXPECT_EQ(gRecorded, std::vector<std::string>{"'line'"});
}

TEST_F(Vm, ALoopWithYieldingSuspendsAtEveryBackwardJump) {
  // i = 0; while i < 10000 (counted down here): i = i + 1
  Assembler code;
  code.Op(OP_PUSH_ZERO).Op(OP_STORE, {1}).Double(10000).Op(OP_STORE, {2})
      .Label("loop").Op(OP_INCREMENT, {1}).Op(OP_DECREMENT, {2}).Op(OP_LOAD, {2}).Jump(OP_JUMP_IF_FALSE, "done")
      .Jump(OP_JUMP, "loop")
      .Label("done").Op(OP_LOAD, {1}).Op(OP_STORE, {0}).Op(OP_RETURN);
  const std::vector<int16_t> words = code.Words();
  const Callee f = Place({{"r", "i", "left"}, {}, 1}, words);
  Start(f, 0, 1);
  int loopStart = 0;
  while (words[loopStart] != OP_INCREMENT) ++loopStart;
  EXPECT_EQ(Execute(true), kSuspended);
  EXPECT_EQ(ctx()->execOffset, 2 * (f.code + loopStart));  // the position is the jump's target
  EXPECT_EQ(Variable(1), "1");
  int calls = 1;
  int status = kSuspended;
  while (status == kSuspended && calls < 20000) {
    status = Execute(true);
    ++calls;
  }
  EXPECT_EQ(status, kOk);
  EXPECT_EQ(calls, 10000);
  EXPECT_EQ(PopScalar(), 10000);
  // Without yielding the same loop runs in one call.
  Start(f, 0, 1);
  EXPECT_EQ(Execute(false), kOk);
  EXPECT_EQ(PopScalar(), 10000);
}

TEST_F(Vm, AUserBreakHaltsAtTheNextPollAndNoHandlerCatchesIt) {
  int aborts = 0;
  static int* abortCount;
  abortCount = &aborts;
  static const ExtFunctionRecord kHooks[] = {
      {AsExtFn(+[](InterpContext*, intptr_t) { ++*abortCount; return 0; }), 0, 0, "+onabort", 0, 0, 0, 0},
      {nullptr, 0, 0, "", 0, 0, 0, 0},
  };
  ASSERT_EQ(engine().Run([](InterpContext* c) { return AddExtensionTable(c, kHooks, true); }), kOk);
  Assembler code;
  code.Jump(OP_TRY, "handler", {0})
      .Label("loop").Op(OP_INCREMENT, {0}).Jump(OP_JUMP, "loop")
      .Label("handler").Op(OP_PUSH_WORD, {-1}).Op(OP_STORE, {1}).Op(OP_END_TASK);
  StartProgram({{"i", "caught"}, {}, 0}, code);
  Push(test::Scalar(0));
  ASSERT_EQ(StoreVariable(ctx(), 0), kOk);
  engine().setBreak(true);
  EXPECT_EQ(Execute(), kHalted);
  EXPECT_EQ(Output(), "Execution halted\n");
  EXPECT_EQ(Variable(1), "undefined");
  // The poll ran at the 503rd cycle start: the try, then 251 increments
  // and 250 jumps back, each counted.
  EXPECT_EQ(Variable(0), "251");
  EXPECT_EQ(aborts, 1);
  EXPECT_EQ(ctx()->segmentKind, SEGMENT_NONE);
}

TEST_F(Vm, BreakPollsCountCycleStartsOfOneCall) {
  // 1200 cycle starts: the poll runs at the 503rd and the 1006th.
  int polls = 0;
  static int* pollCount;
  pollCount = &polls;
  Assembler code;
  for (int i = 0; i < 1200; ++i) code.Op(OP_INCREMENT, {0});
  code.Op(OP_END_TASK);
  StartProgram({{"i"}, {}, 0}, code);
  Push(test::Scalar(0));
  ASSERT_EQ(StoreVariable(ctx(), 0), kOk);
  // After the last growth, which installs the host's own poll again.
  SetBreakPollCallback(ctx(), [](void*) { ++*pollCount; return false; }, nullptr);
  ASSERT_EQ(Execute(), kOk);
  EXPECT_EQ(polls, 2);
}

TEST_F(Vm, ScalarInstructionsDoneInPlaceCountTowardTheBreakPoll) {
  // Loads, literals, operators on real scalars and stores end their cycles
  // like any other instruction: each pass of this loop is five cycles (the
  // jump back counts too), so a break seen at the 503rd cycle start finds
  // 100 passes done and the load of the 101st.
  Assembler code;
  code.Label("loop")
      .Op(OP_LOAD, {0}).Op(OP_PUSH_WORD, {1}).Op(OP_PLUS).Op(OP_STORE, {0})
      .Jump(OP_JUMP, "loop");
  StartProgram({{"i"}, {}, 0}, code);
  Push(test::Scalar(0));
  ASSERT_EQ(StoreVariable(ctx(), 0), kOk);
  engine().setBreak(true);
  EXPECT_EQ(Execute(), kHalted);
  EXPECT_EQ(Variable(0), "100");
}

TEST_F(Vm, FusedSequencesCountEachInstructionTowardTheBreakPoll) {
  // The loop runs a load, a literal, a comparison and its conditional jump
  // as one dispatch, and a load, a literal, an operator and a store as
  // another; the poll still comes at the 503rd cycle start. Each pass is
  // eight counted instructions (the push of one goes straight on; the jump
  // back counts), so the break finds 62 passes done and the 63rd past its
  // second load, where a fused group would have overrun the poll.
  Assembler code;
  code.Label("loop")
      .Op(OP_LOAD, {0}).Op(OP_PUSH_WORD, {30000}).Op(274).Jump(OP_JUMP_IF_FALSE, "done")
      .Op(OP_LOAD, {0}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {0})
      .Jump(OP_JUMP, "loop").Label("done").Op(OP_END_TASK);
  StartProgram({{"k"}, {}, 0}, code);
  Push(test::Scalar(0));
  ASSERT_EQ(StoreVariable(ctx(), 0), kOk);
  engine().setBreak(true);
  EXPECT_EQ(Execute(), kHalted);
  EXPECT_EQ(Variable(0), "62");
}

TEST_F(Vm, AFusedRangeStepAndStoreCountTowardTheBreakPoll) {
  // s = 0; for i = 1:20000, s = s + 1; end — the range step and the store
  // of i run as one dispatch. Three counted instructions and a cycle start
  // come before the loop, six per pass (the jump back among them): the
  // break finds 83 passes done and the 84th past its range step, before
  // the store of i.
  Assembler code;
  code.Op(OP_PUSH_ZERO).Op(OP_STORE, {0})
      .Op(OP_PUSH_ONE).Double(20000).Op(OP_MAKE_RANGE, {2})
      .Label("loop").Jump(OP_FOR_RANGE, "done").Op(OP_STORE, {1})
      .Op(OP_LOAD, {0}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {0})
      .Jump(OP_JUMP, "loop").Label("done").Op(OP_DROP).Op(OP_END_TASK);
  StartProgram({{"s", "i"}, {}, 0}, code);
  engine().setBreak(true);
  EXPECT_EQ(Execute(), kHalted);
  EXPECT_EQ(Variable(0), "83");
  EXPECT_EQ(Variable(1), "83");
}

TEST_F(Vm, AChainedOperatorAndStoreCountTowardTheBreakPoll) {
  // s = s + k*2: the load of k, the literal, the product, the sum on the s
  // already on top and the store run as one dispatch. The break must find
  // the loop where the same instructions run one by one leave it: a no-op
  // between the product and the sum (it counts toward nothing) keeps them
  // apart for the comparison, and load-store pairs in front move the poll
  // across every point of the pass.
  for (int pairs = 0; pairs < 5; ++pairs) {
    std::string found[2];
    for (int apart = 0; apart < 2; ++apart) {
      Assembler code;
      code.Label("loop");
      for (int i = 0; i < pairs; ++i) code.Op(OP_LOAD, {2}).Op(OP_STORE, {2});
      code.Op(OP_LOAD, {1}).Op(OP_PUSH_ONE).Op(OP_PLUS).Op(OP_STORE, {1})
          .Op(OP_LOAD, {0}).Op(OP_LOAD, {1}).Op(OP_PUSH_WORD, {2}).Op(OP_MTIMES);
      if (apart == 1) code.Op(OP_NOP);
      code.Op(OP_PLUS).Op(OP_STORE, {0}).Jump(OP_JUMP, "loop");
      StartProgram({{"s", "k", "u"}, {}, 0}, code);
      for (int variable = 0; variable < 3; ++variable) {
        Push(test::Scalar(0));
        ASSERT_EQ(StoreVariable(ctx(), variable), kOk);
      }
      engine().setBreak(true);
      EXPECT_EQ(Execute(), kHalted);
      engine().setBreak(false);
      found[apart] = Variable(0) + " " + Variable(1);
    }
    EXPECT_EQ(found[0], found[1]) << pairs << " load-store pairs";
  }
}

TEST_F(Vm, LoopsMadeOfInstructionsThatCountNothingStillReachTheBreakPoll) {
  // No-ops, line markers, pushes of zero and one, drops and jumps forward go
  // straight on without counting; a loop made only of them still passes a
  // jump back, which counts, so the break flag stops it.
  struct Shape {
    const char* what;
    std::function<void(Assembler&)> body;  // between the label "loop" and the jump back
  };
  const Shape shapes[] = {
      {"a jump to itself", [](Assembler&) {}},
      {"no-ops", [](Assembler& a) { a.Op(OP_NOP).Op(OP_NOP); }},
      {"line markers", [](Assembler& a) { a.Op(OP_LINE, {0, 3}).Op(OP_LINE, {0, 4}); }},
      {"pushes and drops",
       [](Assembler& a) { a.Op(OP_PUSH_ZERO).Op(OP_DROP).Op(OP_PUSH_ONE).Op(OP_DROP); }},
      {"a jump forward over a skip",
       [](Assembler& a) { a.Jump(OP_JUMP, "over").Op(OP_SKIP, {7}).Label("over").Op(OP_NOP); }},
  };
  for (const Shape& shape : shapes) {
    for (bool replay : {true, false}) {
      SetScalarRunsEnabled(replay);
      Assembler code;
      code.Label("loop");
      shape.body(code);
      code.Jump(OP_JUMP, "loop").Op(OP_END_TASK);
      StartProgram({{"i"}, {}, 0}, code);
      engine().setBreak(true);
      EXPECT_EQ(Execute(), kHalted) << shape.what;
      EXPECT_EQ(ctx()->segmentKind, SEGMENT_NONE) << shape.what;
      engine().setBreak(false);
    }
  }
  SetScalarRunsEnabled(true);
}

// --- Re-entry ----------------------------------------------------------------------------------

int gNestedStatus = -1;
uint8_t gRunningAfterNested = 0;
const int16_t* gNestedCode = nullptr;
int gNestedWords = 0;

// A builtin that starts the machine again: refused unless the new position
// passed the safe-code check.
int RunNested(InterpContext* ctx, bool checked) {
  ExecPosition outer{};
  GetExecPosition(ctx, &outer.segmentKind, &outer.execOffset);
  VmServices().staticCode = gNestedCode;
  VmServices().staticCodeWords = gNestedWords;
  SetExecPosition(ctx, SEGMENT_STATIC, 0);
  if (checked) ctx->segmentFlag = 1;
  gNestedStatus = ExecuteBytecode(ctx, false);
  gRunningAfterNested = ctx->vmRunning;
  SetExecPosition(ctx, outer.segmentKind, outer.execOffset);
  DeleteValues(ctx, 0, 1);
  return PushRealScalar(ctx, 1);
}

TEST_F(Vm, ANestedRunIsRefusedUnlessItsCodeWasCheckedAndKeepsTheOuterGuard) {
  static const int16_t kNested[] = {OP_PUSH_WORD, 42, OP_DISP, 1, OP_END_TASK};
  gNestedCode = kNested;
  gNestedWords = 5;
  for (bool checked : {false, true}) {
    gRecorded.clear();
    if (checked) BuiltinFunctions()[BuiltinFamily::magic] = [](InterpContext* c, BuiltinCall) { return RunNested(c, true); };
    else BuiltinFunctions()[BuiltinFamily::magic] = [](InterpContext* c, BuiltinCall) { return RunNested(c, false); };
    StartProgram({{"r"}, {}, 1}, Assembler().Op(OP_PUSH_ONE).Op(90).Op(OP_STORE, {0}).Op(OP_RETURN), 0, 1);
    ASSERT_EQ(Execute(), kOk) << Output();
    EXPECT_EQ(gNestedStatus, kOk);
    EXPECT_EQ(gRecorded, checked ? std::vector<std::string>{"42"} : std::vector<std::string>{});
    EXPECT_EQ(gRunningAfterNested, 1) << "the outer run is still running";
    EXPECT_EQ(ctx()->vmRunning, 0);
    EXPECT_EQ(PopScalar(), 1);
  }
}

TEST_F(Vm, NothingRunsWithoutAPosition) {
  SetExecPosition(ctx(), SEGMENT_NONE, 0);
  EXPECT_EQ(Execute(), kOk);
  SetExecPosition(ctx(), SEGMENT_BASE_CALLER, 0);
  EXPECT_EQ(Execute(), kOk);
  EXPECT_EQ(ctx()->segmentKind, SEGMENT_NONE);
  // An offset outside the code area is no position either.
  SetExecPosition(ctx(), SEGMENT_CODE_AREA, 2 * ctx()->codeSize);
  EXPECT_EQ(Execute(), kOk);
  SetExecPosition(ctx(), SEGMENT_CODE_AREA, 3);
  EXPECT_EQ(Execute(), kOk);
  SetExecPosition(ctx(), SEGMENT_CODE_AREA, -2);
  EXPECT_EQ(Execute(), kOk);
  EXPECT_EQ(ctx()->vmRunning, 0);
}

// --- Segments ----------------------------------------------------------------------------------

TEST_F(Vm, CodeRunsFromEverySegmentKind) {
  static const int16_t kStatic[] = {OP_NOP, OP_PUSH_WORD, 5, OP_DISP, 1, OP_END_TASK};
  const std::vector<int16_t> program(std::begin(kStatic), std::end(kStatic));
  // Static code.
  VmServices().staticCode = kStatic;
  VmServices().staticCodeWords = 6;
  SetExecPosition(ctx(), SEGMENT_STATIC, 2);
  ASSERT_EQ(Execute(), kOk);
  // A code value on the data stack.
  void* payload = nullptr;
  Push([&](InterpContext* c) { return PushBlob(c, BLOB_CODE, 12, &payload); });
  std::memcpy(PayloadAtDepth(ctx(), 0), kStatic, 12);
  const int32_t unit = PayloadUnitAtDepth(ctx(), 0);
  SetExecPosition(ctx(), SEGMENT_DATA_STACK, 8 * unit + 2);
  ASSERT_EQ(Execute(), kOk);
  DeleteValues(ctx(), 0, 1);
  // A heap block.
  int32_t block = 0;
  ASSERT_EQ(AllocHeapCells(ctx(), 2, &block), kOk);
  std::memcpy(GetHeapCell(ctx(), block), kStatic, 12);
  SetExecPosition(ctx(), SEGMENT_HEAP, 8 * block + 2);
  ASSERT_EQ(Execute(), kOk);
  EXPECT_EQ(gRecorded, (std::vector<std::string>{"5", "5", "5"}));

  // The pointer and the offset convert both ways in each segment.
  Push(test::Scalar(0));
  for (int32_t kind : {SEGMENT_CODE_AREA, SEGMENT_DATA_STACK, SEGMENT_HEAP, SEGMENT_STATIC}) {
    SetExecPosition(ctx(), kind, 4);
    const int16_t* ip = GetInstructionPointer(ctx());
    ASSERT_NE(ip, nullptr) << kind;
    SetInstructionPointer(ctx(), ip + 1);
    EXPECT_EQ(ctx()->execOffset, 6) << kind;
    EXPECT_EQ(GetInstructionPointer(ctx()), ip + 1) << kind;
  }
  SetExecPosition(ctx(), SEGMENT_NONE, 4);
  EXPECT_EQ(GetInstructionPointer(ctx()), nullptr);
  SetInstructionPointer(ctx(), kStatic);
  EXPECT_EQ(ctx()->execOffset, 4);
}

// --- Code from outside ------------------------------------------------------------------------

TEST_F(Vm, CodeCannotReachOutsideItsSegmentOrItsFrame) {
  struct Case {
    const char* what;
    std::vector<int16_t> words;
  };
  // Code of its own segment, whose end is the end of the code.
  const Case segmentCases[] = {
      {"a jump before the segment", {OP_JUMP, -3}},
      {"a jump past its end", {OP_NOP, OP_JUMP, 1, OP_END_TASK}},
      {"a conditional jump outside", {OP_PUSH_ONE, OP_JUMP_IF_TRUE, 2, OP_END_TASK}},
      {"a loop step outside", {OP_PUSH_ONE, OP_FOR_ARRAY, -9, OP_END_TASK}},
      {"a handler outside", {OP_TRY, 20, 0, OP_END_TASK}},
      {"running off the end", {OP_NOP, OP_PUSH_ONE}},
      {"a double cut by the end", {OP_NOP, OP_PUSH_DOUBLE, 0, 0}},
      {"a call cut by the end", {OP_NOP, OP_PUSH_ONE, 341, 0}},
      {"a string longer than the code", {OP_PUSH_BYTE_STRING, 20, 0, OP_END_TASK, 0, 0}},
      {"a long string longer than the code", {OP_PUSH_BYTE_ARRAY, 0, 1, OP_END_TASK}},
      // In the last words every instruction's length is checked, whether its
      // opcode fixes it or its operands give it, also where a jump lands.
      {"a jump onto an operand cut by the end", {OP_JUMP, 1, OP_END_TASK, OP_PUSH_WORD}},
      {"a jump onto a double cut by the end", {OP_NOP, OP_JUMP, 1, OP_NOP, OP_PUSH_DOUBLE, 0}},
      {"an extension instruction cut by the end", {OP_NOP, OP_NOP, kFirstExtensionOpcode, 0}},
      {"a string in the last words longer than they are", {OP_NOP, OP_NOP, OP_PUSH_BYTE_STRING, 9}},
  };
  for (const Case& c : segmentCases) {
    engine().clearCaptured();
    VmServices().staticCode = c.words.data();
    VmServices().staticCodeWords = static_cast<int>(c.words.size());
    SetExecPosition(ctx(), SEGMENT_STATIC, 0);
    const int32_t top = ctx()->typeTop;
    EXPECT_EQ(Execute(), kIllegal) << c.what;
    EXPECT_NE(Output().find("Illegal error"), std::string::npos) << c.what << Output();
    if (ctx()->typeTop > top) DeleteValues(ctx(), 0, (ctx()->typeTop - top) / kEntryWords);
  }
  // Operands that address the frame's variables and values.
  const Case frameCases[] = {
      {"a variable beyond the frame", {OP_LOAD, 5, OP_END_TASK}},
      {"a negative variable", {OP_PUSH_ONE, OP_STORE, -1, OP_END_TASK}},
      {"a step of a variable beyond the frame", {OP_INCREMENT, 2, OP_END_TASK}},
      {"dropping what the frame does not have", {OP_DROP, OP_END_TASK}},
      {"duplicating more values than there are", {OP_PUSH_ONE, OP_DUPLICATE, 3, 1, OP_END_TASK}},
      {"rolling more than there are", {OP_PUSH_ONE, OP_ROLL, 2, 1, OP_END_TASK}},
      {"a negative count", {OP_HORZCAT, -2, OP_END_TASK}},
      {"a builtin without its inputs", {OP_PUSH_ONE, OP_PLUS, OP_END_TASK}},
      {"a builtin count beyond the values", {OP_PUSH_ONE, 189, 9, OP_END_TASK}},
      {"an extension call without its inputs", {kFirstExtensionOpcode, 3, 1, OP_END_TASK}},
      {"storing without a value", {OP_STORE, 0, OP_END_TASK}},
      // Identifier operands are checked against the identifier table before
      // their entry is read.
      {"a call by a name beyond the table", {OP_CALL_BY_NAME, 30000, 0, 0, OP_END_TASK}},
      {"a call by a name below the table", {OP_CALL_BY_NAME, -30000, 0, 0, OP_END_TASK}},
      {"a field beyond the table", {OP_PUSH_ONE, OP_READ_FIELD, -30000, OP_END_TASK}},
      {"a field that is no identifier", {OP_PUSH_ONE, OP_READ_FIELD, 7, OP_END_TASK}},
      {"a step into a field beyond the table",
       {OP_PUSH_ONE, OP_PUSH_ONE, OP_STEP_PAREN_FIELD, 1, 0, -32000, OP_END_TASK}},
      {"a named argument beyond the table", {OP_PUSH_NAMED_MARKER, -31000, OP_END_TASK}},
  };
  for (const Case& c : frameCases) {
    engine().clearCaptured();
    Start(Place({{"a", "b"}, {}, 0}, c.words));
    EXPECT_EQ(Execute(), kIllegal) << c.what;
    EXPECT_NE(Output().find("Illegal error"), std::string::npos) << c.what << Output();
    EXPECT_EQ(CheckValueStacks(ctx()), "") << c.what;
    UnwindFrames(ctx(), 0);
  }
}

// --- Calls ----------------------------------------------------------------------------------------

TEST_F(Vm, CallsThroughFevalRunTheCalleeAndReturnToTheNextInstruction) {
  // r = f(20) + 1 where f(n) = n * 2.
  Assembler f;
  f.Op(OP_LOAD, {1}).Op(OP_PUSH_WORD, {2}).Op(OP_MTIMES).Op(OP_STORE, {0}).Op(OP_RETURN);
  gCallees.push_back(Place({{"y", "n"}, {1}, 1}, f.Words()));
  Assembler main;
  main.Op(OP_PUSH_ZERO).Op(OP_PUSH_WORD, {20}).Op(OP_FEVAL, {2, 1}).Op(OP_PUSH_ONE).Op(OP_PLUS)
      .Op(OP_STORE, {0}).Op(OP_RETURN);
  StartProgram({{"r"}, {}, 1}, main, 0, 1);
  ASSERT_EQ(Execute(), kOk) << Output();
  EXPECT_EQ(PopScalar(), 41);
  EXPECT_EQ(CheckValueStacks(ctx()), "");
}

int gExtensionOffset = 0;
int CallExtension(InterpContext* ctx, int opcode, int nin, int nout) {
  gExtensionOffset = ctx->execOffset;
  gRecorded.push_back("ext " + std::to_string(opcode) + " " + std::to_string(nin) + " " + std::to_string(nout));
  DeleteValues(ctx, 0, nin);
  return PushRealScalar(ctx, 8);
}

TEST_F(Vm, ExtensionInstructionsStoreThePositionAfterThemselves) {
  VmServices().CallExtensionInstruction = &CallExtension;
  Assembler code;
  code.Op(OP_PUSH_ONE).Op(kFirstExtensionOpcode + 4, {1, 1}).Op(OP_DISP, {1}).Op(OP_END_TASK);
  const Callee f = StartProgram({{"r"}, {}, 0}, code);
  ASSERT_EQ(Execute(), kOk) << Output();
  EXPECT_EQ(gRecorded, (std::vector<std::string>{"ext 361 1 1", "8"}));
  EXPECT_EQ(gExtensionOffset, 2 * (f.code + 4));
  // Opcode 342 and a missing extension path are not supported.
  UnwindFrames(ctx(), 0);
  StartProgram({{"r"}, {}, 0}, Assembler().Op(OP_RESERVED, {0, 0, 0}).Op(OP_END_TASK));
  EXPECT_EQ(Execute(), kNotSupported);
}

int gDispatchStatus = 0;
int StandInMethod(InterpContext* ctx, const int16_t* instruction, int status, bool* reload) {
  gDispatchStatus = status;
  EXPECT_EQ(*instruction, OP_PLUS);
  DeleteValues(ctx, 0, 2);
  *reload = false;
  return PushRealScalar(ctx, 77);
}

TEST_F(Vm, AFailedOperatorCanBeTakenOverByAClassMethod) {
  VmServices().DispatchToClassMethod = &StandInMethod;
  Assembler code;
  code.Op(OP_PUSH_ONE).Op(OP_PUSH_VOID).Op(OP_PLUS).Op(OP_DISP, {1}).Op(OP_END_TASK);
  StartProgram({{"r"}, {}, 0}, code);
  ASSERT_EQ(Execute(), kOk) << Output();
  EXPECT_EQ(gDispatchStatus, kWrongTypeBuiltin);
  EXPECT_EQ(gRecorded, std::vector<std::string>{"77"});
}

// --- Displaying ---------------------------------------------------------------------------------

TEST_F(Vm, DisplayInstructionsNameTheirVariable) {
  Assembler code;
  code.Op(OP_PUSH_WORD, {3}).Op(OP_STORE_AND_DISPLAY, {0})   // x = 3
      .Op(OP_DISPLAY_VARIABLE, {0})                          // x
      .Op(OP_PUSH_WORD, {4}).Op(OP_DISPLAY_TOP, {1})         // a value shown under y's name
      .Op(OP_PUSH_VOID).Op(OP_STORE_AND_DISPLAY, {0})        // a void result shows nothing
      .Op(OP_STORE_AND_DISPLAY, {1})                         // y = the value sequence (1, 2)
      .Op(OP_END_TASK);
  StartProgram({{"x", "y"}, {}, 0}, code);
  Push(test::FieldValues());
  ASSERT_EQ(Execute(), kOk) << Output();
  EXPECT_EQ(gRecorded, (std::vector<std::string>{"x = 3", "x = 3", "y = 4", "1", "y = 2"}));
  EXPECT_EQ(Variable(0), "3");
  EXPECT_EQ(Variable(1), "2");
}

// --- assert ------------------------------------------------------------------------------------------

int gErrorCalls = 0;
// error: an empty message raises nothing and removes the arguments.
int ErrorStandIn(InterpContext* ctx, int n, bool) {
  ++gErrorCalls;
  uint16_t* chars = nullptr;
  int length = 0;
  if (GetStringArg(ctx, n - 1, &chars, &length) != kOk) return kWrongTypeBuiltin;
  if (length > 0) return RaiseErrorById(ctx, "my:id", -1, "custom", -1);
  DeleteValues(ctx, 0, n);
  return kOk;
}

TEST_F(Vm, AssertRemovesExactlyItsArguments) {
  VmServices().ErrorBuiltin = &ErrorStandIn;
  struct Case {
    const char* what;
    std::vector<test::Build> args;
    int status;
  };
  const Case cases[] = {
      {"true", {test::Scalar(1)}, kOk},
      {"true with a message", {test::Scalar(1), test::Text("m")}, kOk},
      {"false", {test::Scalar(0)}, kAssertionFailed},
      {"false, an empty message", {test::Scalar(0), test::Text("")}, kOk},
      {"false with a message", {test::Scalar(0), test::Text("m")}, -1},
  };
  const Callee f = Place({{"r"}, {}, 0}, {OP_ASSERT, 0, OP_END_TASK});
  for (const Case& c : cases) {
    Start(f);
    Push(test::Scalar(99));  // below the arguments: never touched
    const int32_t below = ctx()->typeTop;
    for (const test::Build& b : c.args) Push(b);
    reinterpret_cast<int16_t*>(CodeArea(ctx()) + f.code)[1] = static_cast<int16_t>(c.args.size());
    const int status = Execute();
    if (c.status >= 0) EXPECT_EQ(status, c.status) << c.what;
    else EXPECT_LT(status, 0) << c.what;  // the user error's identifier
    if (status == kOk) {
      EXPECT_EQ(ctx()->typeTop, below) << c.what;
      EXPECT_EQ(PopScalar(), 99) << c.what;
    } else {
      EXPECT_EQ(ctx()->typeTop, below + kEntryWords * static_cast<int>(c.args.size())) << c.what;
    }
    UnwindFrames(ctx(), 0);
  }
}

// --- Deferred calls -------------------------------------------------------------------------------

TEST_F(Vm, DeferredCallsRunOnePerCycleInTheOrderPosted) {
  static std::vector<std::string>* log;
  log = &gRecorded;
  auto first = [](InterpContext*, void*) { log->push_back("first"); return 0; };
  auto second = [](InterpContext*, void*) { log->push_back("second"); return 0; };
  Assembler code;
  code.Op(OP_PUSH_WORD, {1}).Op(OP_DISP, {1}).Op(OP_PUSH_WORD, {2}).Op(OP_DISP, {1}).Op(OP_END_TASK);
  StartProgram({{"r"}, {}, 0}, code);
  ctx()->deferredQueue[0] = {first, nullptr};
  ctx()->deferredQueue[1] = {second, nullptr};
  ctx()->deferredQueue[2] = {first, nullptr};
  ctx()->deferredCount = 3;
  ASSERT_EQ(Execute(), kOk);
  // One at the start, then one at each cycle start.
  EXPECT_EQ(gRecorded, (std::vector<std::string>{"first", "second", "first", "1", "2"}));
  EXPECT_EQ(ctx()->deferredCount, 0);
}

TEST_F(Vm, APackedDeferredCallPushesItsValuesAndCallsFeval) {
  // The packed call: n = 1, the function value 'f', its argument 3.
  std::vector<uint64_t> buffer(32);
  const double n = 1;
  std::memcpy(buffer.data(), &n, 8);
  Push(test::Text("f"));
  Push(test::Scalar(3));
  int units = 0;
  GetValueCopySize(ctx(), 1, &units);
  CopyValueOut(ctx(), 1, buffer.data() + 1);
  CopyValueOut(ctx(), 0, buffer.data() + 1 + units);
  DeleteValues(ctx(), 0, 2);
  StartProgram({{"r"}, {}, 0}, Assembler().Op(OP_NOP).Op(OP_END_TASK));
  ctx()->deferredQueue[0] = {nullptr, buffer.data()};
  ctx()->deferredCount = 1;
  const int32_t top = ctx()->typeTop;
  ASSERT_EQ(Execute(), kOk);
  EXPECT_EQ(gFevals, std::vector<std::string>{"feval('f', 3)"});
  EXPECT_EQ(ctx()->typeTop, top);
  // A failing call is unwound and not reported.
  BuiltinFunctions()[BuiltinFamily::feval] = nullptr;
  Start(Place({{"r"}, {}, 0}, {OP_NOP, OP_END_TASK}));
  ctx()->deferredQueue[0] = {nullptr, buffer.data()};
  ctx()->deferredCount = 1;
  const int32_t before = ctx()->typeTop;
  ASSERT_EQ(Execute(), kOk);
  EXPECT_EQ(ctx()->typeTop, before);
  EXPECT_EQ(Output(), "");
}

// --- Line markers ------------------------------------------------------------------------------------

TEST_F(Vm, LineMarkersRecordTheLineAndStopForTheDebugger) {
  int fIndex = 0;
  ASSERT_EQ(engine().Run([&](InterpContext* c) {
              return RegisterFunction(c, "g", -1, nullptr, 0, 0, false, false, false, -1, &fIndex);
            }), kOk);
  Assembler code;
  code.Op(OP_LINE, {fIndex, 7}).Op(OP_PUSH_ONE).Op(OP_LINE, {fIndex, 8}).Op(OP_DISP, {1}).Op(OP_END_TASK);
  const Callee f = StartProgram({{"r"}, {}, 0}, code);
  // A breakpoint at line 8.
  int32_t block = 0;
  ASSERT_EQ(AllocHeapCells(ctx(), 1, &block), kOk);
  int32_t pair[2] = {fIndex, 8};
  std::memcpy(GetHeapCell(ctx(), block), pair, 8);
  ctx()->breakpoints = block;
  ctx()->breakpointCount = 1;
  EXPECT_EQ(Execute(), kDebugging);
  EXPECT_EQ(Output(), "<g:8> \n");  // no source text to show
  const int32_t* frame = FrameAt(ctx(), ctx()->currentFrame);
  EXPECT_EQ(frame[kFrameCurrentLine], 8);
  EXPECT_EQ(frame[kFrameFunctionIndex], fIndex);
  EXPECT_EQ(frame[kFrameSuspendSegment], SEGMENT_CODE_AREA);
  EXPECT_EQ(frame[kFrameSuspendOffset], 2 * (f.code + 7));
  EXPECT_EQ(ctx()->execOffset, 2 * (f.code + 7));
  EXPECT_EQ(ctx()->vmRunning, 0);
  // Until the debugger resumes, every call answers 505.
  EXPECT_EQ(Execute(), kDebugging);
  EXPECT_TRUE(gRecorded.empty());
  ctx()->errorLocationCode = 0;
  FrameAt(ctx(), ctx()->currentFrame)[kFrameDebugState] = 0;
  ctx()->breakpointCount = 0;
  EXPECT_EQ(Execute(), kOk);
  EXPECT_EQ(gRecorded, std::vector<std::string>{"1"});
}

TEST_F(Vm, LineTracesAndDebuggerStopsShowTheSourceLines) {
  engine().addFunctionSource("trace", "function trace\nx = 1;\r\ny = 2;\rz = 3;\n");
  int f = 0;
  ASSERT_EQ(engine().Run([&](InterpContext* c) {
              return RegisterFunction(c, "trace", -1, nullptr, 0, 0, false, false, false, -1, &f);
            }), kOk);
  Assembler code;
  code.Op(OP_LINE, {f, 2}).Op(OP_LINE, {f, 3}).Op(OP_LINE, {f, 4}).Op(OP_END_TASK);
  StartProgram({{"x"}, {}, 0}, code);
  ctx()->debugStopFunction = -2;
  ctx()->debugStopMode = kFdCapture;
  ASSERT_EQ(Execute(), kOk) << Output();
  EXPECT_EQ(Output(),
            "trace               2 x = 1;\n"
            "trace               3 y = 2;\n"
            "trace               4 z = 3;\n");
  // A stop shows the line it stops at.
  engine().clearCaptured();
  ctx()->debugStopFunction = -1;
  StartProgram({{"x"}, {}, 0}, code);
  FrameAt(ctx(), ctx()->currentFrame)[kFrameDebugState] = 2;
  EXPECT_EQ(Execute(), kDebugging);
  EXPECT_EQ(Output(), "<trace:2> x = 1;\n");
}

TEST_F(Vm, TheProfilerChargesEachLineWithTheTimeUntilTheNext) {
  int fIndex = 0;
  ASSERT_EQ(engine().Run([&](InterpContext* c) {
              return RegisterFunction(c, "p", -1, nullptr, 0, 0, false, false, false, -1, &fIndex);
            }), kOk);
  // The clock advances by 1 second at each builtin call.
  static TestEngine* clockOwner;
  static double now;
  clockOwner = &engine();
  // The fake clock is the process's: other tests of this program move it.
  now = 0;
  TestEngine::setTime(now);
  BuiltinFunctions()[BuiltinFamily::variables] = [](InterpContext* c, BuiltinCall) {
    now += 1;
    clockOwner->setTime(now);
    return PushRealScalar(c, 0);
  };
  Assembler code;
  code.Op(OP_LINE, {fIndex, 10}).Op(125).Op(OP_DROP).Op(OP_LINE, {fIndex, 11}).Op(125).Op(OP_DROP)
      .Op(125).Op(OP_DROP).Op(OP_LINE, {fIndex, 12}).Op(OP_RETURN);
  StartProgram({{"r"}, {}, 0}, code);
  int32_t counters = 0;
  ASSERT_EQ(AllocHeapCells(ctx(), 3, &counters), kOk);
  std::memset(GetHeapCell(ctx(), counters), 0, 24);
  ctx()->profileCounters = counters;
  ctx()->profileLineCount = 3;
  ctx()->profiledFunction = fIndex;
  ctx()->profiledFirstLine = 10;
  ctx()->profilingOn = 1;
  ctx()->profileLine = -1;
  ASSERT_EQ(Execute(), kOk) << Output();
  double seconds[3];
  std::memcpy(seconds, GetHeapCell(ctx(), counters), 24);
  EXPECT_EQ(seconds[0], 1);
  EXPECT_EQ(seconds[1], 2);
  EXPECT_EQ(seconds[2], 0);  // charged at the return, with nothing spent
  EXPECT_EQ(ctx()->profileLine, -1);
}

TEST_F(Vm, DeclaringAGlobalInASandboxIsRefused) {
  StartProgram({{"g"}, {}, 0}, Assembler().Op(OP_DECLARE_GLOBAL, {0, 0}).Op(OP_END_TASK));
  SandboxCurrentFrame(ctx());
  EXPECT_EQ(Execute(), kSecurityViolationGlobal);
  EXPECT_NE(Output().find("Security violation (global or persistent var)"), std::string::npos) << Output();
}

TEST_F(Vm, AnUndefinedInputOfTheRunningFunctionIsReportedAsAnInputAndAnyOtherLocalAsAVariable) {
  struct Case {
    int variable;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {1, kUndefinedInputArgument, "Undefined input argument 'a'"},
      {2, kUndefinedVariable, "Undefined variable 't'"},
      {0, kUndefinedVariable, "Undefined variable 'r'"},
  };
  for (const Case& c : cases) {
    engine().clearCaptured();
    int index = 0;
    ASSERT_EQ(engine().Run([&](InterpContext* x) {
                return RegisterFunction(x, "g", -1, nullptr, 0, 0, false, false, false, -1, &index);
              }), kOk);
    const Callee g = Place({{"r", "a", "t"}, {1}, 1}, Assembler().Op(OP_LOAD, {c.variable}).Op(OP_RETURN).Words());
    FunctionEntry(ctx(), index)[kEntryCode] = g.header;
    Start(g, 0, 1);
    EXPECT_EQ(Execute(), c.status) << c.message;
    EXPECT_NE(Output().find(c.message), std::string::npos) << Output();
    UnwindFrames(ctx(), 0);
  }
}

// --- Calls that move the code ----------------------------------------------------------------

// A builtin that takes extension storage, which is placed in front of the
// data stack and so moves it, and then answers what the test asks.
int gMovingAnswer = kOk;
int gMoves = 0;
int TakeStorageAndAnswer(InterpContext* ctx, BuiltinCall) {
  char name[32];
  std::snprintf(name, sizeof name, "moved%d", gMoves++);
  void* data = nullptr;
  if (GetExtensionStorage(ctx, name, 4096, &data) != kOk) return kIllegal;
  const int answer = gMovingAnswer;
  gMovingAnswer = kOk;  // the next call succeeds
  return answer;
}

TEST_F(Vm, CodeOnTheDataStackIsFoundAgainAfterACallMovedIt) {
  BuiltinFunctions()[BuiltinFamily::magic] = &TakeStorageAndAnswer;
  // r = 7 after the builtin, run from a code value on the data stack, as a
  // command line is.
  const std::vector<int16_t> words = {OP_PUSH_ONE, 90, OP_DROP, OP_PUSH_WORD, 7, OP_STORE, 0, OP_RETURN};
  struct Row {
    const char* what;
    int answer;  // of the builtin's first call
    int status;  // of the first run
  };
  const Row rows[] = {
      {"a call that succeeds", kOk, kOk},
      // The position goes back to the builtin, in its new place.
      {"a call that runs short of room", kDataOverflow, kDataOverflow},
  };
  for (const Row& row : rows) {
    engine().clearCaptured();
    Start(Place({{"r"}, {}, 1}, {OP_RETURN}), 0, 1);
    const int units = static_cast<int>((2 * words.size() + 7) / 8);
    double* re = nullptr;
    ASSERT_EQ(PushMatrix(ctx(), 1, units, &re, nullptr), kOk);
    std::memcpy(re, words.data(), 2 * words.size());
    const int32_t codeUnit = ctx()->dataUsed - units;
    ASSERT_EQ(SetExecPosition(ctx(), SEGMENT_DATA_STACK, 8 * codeUnit), kOk);
    const BlockOffset before = ctx()->dataStack;
    gMovingAnswer = row.answer;
    EXPECT_EQ(Execute(), row.status) << row.what << Output();
    EXPECT_NE(ctx()->dataStack, before) << row.what;
    if (row.status != kOk) {
      EXPECT_EQ(ctx()->segmentKind, SEGMENT_DATA_STACK) << row.what;
      EXPECT_EQ(ctx()->execOffset, 8 * codeUnit + 2) << row.what;
      EXPECT_EQ(Execute(), kOk) << row.what << Output();
    }
    EXPECT_EQ(PopScalar(), 7.0) << row.what << Output();
  }
}

}  // namespace
}  // namespace oxe::vm_test
