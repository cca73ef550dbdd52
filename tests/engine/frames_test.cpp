// Call frames driven by hand-made function headers: matching arguments to
// inputs, returning outputs, unwinding, and the queries on frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/arguments/args.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/frames/frame_records.h"
#include "engine/frames/quick_frames.h"
#include "engine/values/heap.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/value_check.h"
#include "engine/values/values.h"
#include "support/test_host.h"
#include "support/value_builders.h"
#include "support/value_test_support.h"

namespace oxe {
namespace {

using test::TestEngine;

// A function header written into the code area: flags, variables, inputs,
// outputs, first line, input slots, then 32-byte names. Answers its word
// offset (the block may move, so callers keep the offset, not an address).
struct Function {
  // Bits such as kFlagVarargin or kFlagNoNameTable. The latter also changes the layout, as Place
  // then writes no names after the input slots.
  int flags = 0;
  std::vector<std::string> variables;  // outputs first, then inputs, then locals
  std::vector<int> inputs;             // slot of each input (-1: "~")
  // Counts a trailing varargout as well: {"first", "varargout"} is given as 2, though its frame
  // later records a return count of 1.
  int outputs = 0;
};

// Sizes are in 16-bit words, so a 32-byte name takes 16. TwoInputs needs 5 + 2 + 16 * 4 = 71
// words. With kFlagNoNameTable only the fixed words and the input slots are written.
int32_t Place(TestEngine& engine, const Function& f) {
  const int words = 5 + static_cast<int>(f.inputs.size()) +
                    ((f.flags & kFlagNoNameTable) ? 0 : 16 * static_cast<int>(f.variables.size()));
  // Reporting kCodeOverflow through Run lets the host make room and try again. The 8 spare words
  // leave space for the rounding at the end. The context is read only afterwards, since making
  // room may move the block.
  EXPECT_EQ(engine.Run([&](InterpContext* c) {
              return FreeCodeWords(c) < words + 8 ? kCodeOverflow : kOk;
            }),
            kOk);
  InterpContext* ctx = engine.ctx();
  const int32_t at = ctx->codeEnd;
  int16_t* h = reinterpret_cast<int16_t*>(CodeArea(ctx) + at);
  h[0] = static_cast<int16_t>(f.flags);
  h[1] = static_cast<int16_t>(f.variables.size());
  h[2] = static_cast<int16_t>(f.inputs.size());
  h[3] = static_cast<int16_t>(f.outputs);
  h[4] = 1;
  for (size_t i = 0; i < f.inputs.size(); ++i) h[5 + i] = static_cast<int16_t>(f.inputs[i]);
  if (!(f.flags & kFlagNoNameTable)) {
    char* names = reinterpret_cast<char*>(h + 5 + f.inputs.size());
    // Clearing first pads each name with zeros to its 32 bytes. The copy below has no bound of its
    // own, so names must fit in their field.
    std::memset(names, 0, 32 * f.variables.size());
    for (size_t i = 0; i < f.variables.size(); ++i)
      std::memcpy(names + 32 * i, f.variables[i].data(), f.variables[i].size());
  }
  // The end moves by the rounded size, not by the words written, so that the next header starts on
  // an aligned word.
  ctx->codeEnd += AlignCodeWords(words);
  return at;
}

// The address holds only until the code area moves. Take it again from the offset for each use
// rather than keeping it across a Run.
const int16_t* FunctionHeader(InterpContext* ctx, int32_t at) {
  return reinterpret_cast<const int16_t*>(CodeArea(ctx) + at);
}

// Calls through Run, so a refusal for lack of room is met by growing and repeating. The header
// address is worked out inside the lambda and is therefore fresh on each attempt. Note the order:
// nargin comes first here, while PushCallFrame takes nargout before nargin.
int Call(TestEngine& engine, int32_t header, int nargin, int nargout) {
  return engine.Run([&](InterpContext* c) {
    // A recognisable return position: the tests look for segment 1 and offset 40 in the frame, and
    // again in the context after the return.
    const ExecPosition caller{1, 0, 40};
    return PushCallFrame(c, &caller, FunctionHeader(c, header), 0, 0, nargout, nargin, false, false,
                         false);
  });
}

// The raw word of a slot: -1 while the variable has no value, otherwise the heap offset of the
// block that holds it.
int Slot(InterpContext* ctx, int i) { return *SlotWord(FrameAt(ctx, ctx->currentFrame), i); }

// The value of local i, pushed and popped as a real scalar.
double LocalScalar(TestEngine& engine, int i) {
  // The push may need more room and goes through Run. The pop then takes the copy off again, so
  // the stacks end as they began and the local keeps its value.
  EXPECT_EQ(engine.Run([&](InterpContext* c) { return PushLocalVariable(c, i); }), kOk);
  double x = -1;
  EXPECT_EQ(PopRealScalar(engine.ctx(), &x), kOk);
  return x;
}

// The last value of the list ends on top, which makes it the last argument of a call. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void PushScalars(TestEngine& engine, std::initializer_list<double> values) {
  for (double v : values) ASSERT_EQ(engine.Run(test::Scalar(v)), kOk);
}

// f(a, b) -> y with a local t.
Function TwoInputs() { return {0, {"y", "a", "b", "t"}, {1, 2}, 1}; }

TEST(PushCallFrame, PositionalArgumentsFillTheirInputs) {
  TestEngine engine;
  const int32_t f = Place(engine, TwoInputs());
  PushScalars(engine, {10, 20});
  ASSERT_EQ(Call(engine, f, 2, 1), kOk);
  InterpContext* ctx = engine.ctx();
  const int32_t* frame = FrameAt(ctx, ctx->currentFrame);
  EXPECT_EQ(frame[kFrameCallerSegment], 1);
  EXPECT_EQ(frame[kFrameCallerOffset], 40);
  EXPECT_EQ(frame[kFrameLocalCount], 4);
  EXPECT_EQ(frame[kFrameNarginCount], 2);
  EXPECT_EQ(frame[kFrameNargoutRequested], 1);
  EXPECT_EQ(frame[kFrameReturnCount], 1);
  EXPECT_EQ(frame[kFrameCurrentLine], -1);
  EXPECT_EQ(frame[kFrameFunctionIndex], -1);
  EXPECT_GT(frame[kFrameNamesAt], 0);
  // The output y and the local t receive no argument, so their slots stay unset.
  EXPECT_EQ(Slot(ctx, 0), -1);
  EXPECT_EQ(Slot(ctx, 3), -1);
  EXPECT_EQ(LocalScalar(engine, 1), 10);
  EXPECT_EQ(LocalScalar(engine, 2), 20);
  const char* name = nullptr;
  int length = 0;
  ASSERT_EQ(GetLocalName(engine.ctx(), 2, &name, &length), kOk);
  EXPECT_EQ(std::string(name, length), "b");
  // There are four variables, 0 to 3, so 4 is the first index out of range.
  EXPECT_EQ(GetLocalName(engine.ctx(), 4, &name, &length), kIndexOutOfRange);
  // Reading the unset output y gives status 120, the same as returning with an output that was
  // never set.
  EXPECT_EQ(PushLocalVariable(engine.ctx(), 0), 120);
  EXPECT_TRUE(IsInFunction(engine.ctx()));
  // The two arguments now live in the heap blocks of their slots, so none of them remains on the
  // stack as a value of the frame.
  EXPECT_EQ(CountFrameValues(engine.ctx()), 0);
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
}

// Each refusal must come before anything is consumed: the arguments are still on the stack
// afterwards, and any block taken on the way has been given back.
TEST(PushCallFrame, RefusalsLeaveStacksAndHeapAsTheyWere) {
  TestEngine engine;
  const int x = test::InternedId(engine, "x");
  const int z = test::InternedId(engine, "z");
  const int32_t f = Place(engine, TwoInputs());
  const int32_t named = Place(engine, {0, {"y", "x", "q"}, {1, 2}, 1});
  struct Case {
    const char* what;
    int32_t header;
    std::vector<test::Build> args;
    int nargout;
    int status;
  };
  // A name marker counts as an argument of its own, so Marker(z) with its value 5 makes an
  // argument count of 2. In the last case 4 already fills x by position and naming x gives it a
  // second value, which is refused with the same status as naming it twice.
  const std::vector<Case> cases = {
      {"three arguments for two inputs", f, {test::Scalar(1), test::Scalar(2), test::Scalar(3)}, 1,
       124},
      {"two outputs of one", f, {test::Scalar(1)}, 2, 126},
      {"named argument that is no input", named, {test::Marker(z), test::Scalar(5)}, 1, 130},
      {"the same name twice", named,
       {test::Marker(x), test::Scalar(5), test::Marker(x), test::Scalar(6)}, 1, 131},
      {"a named argument for an input given by position", named,
       {test::Scalar(4), test::Marker(x), test::Scalar(5)}, 1, 131},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const test::Build& b : c.args) ASSERT_EQ(engine.Run(b), kOk);
    InterpContext* ctx = engine.ctx();
    const int heap = GetHeapUsage(ctx);
    const test::StackSnapshot before(ctx);
    EXPECT_EQ(Call(engine, c.header, static_cast<int>(c.args.size()), c.nargout), c.status);
    EXPECT_EQ(before.Differences(engine.ctx()), "");
    EXPECT_EQ(GetHeapUsage(engine.ctx()), heap);
    // The refused call left its arguments in place. They are removed here so that the next case
    // starts from the same stack.
    DeleteValues(engine.ctx(), 0, static_cast<int>(c.args.size()));
  }
}

// Two rows of 40 pushed in a small engine, and its heap filled so that one
// argument's block fits and the second does not: the filler's block.
int32_t TwoRowsWithRoomForOne(TestEngine& engine) {
  // Each row carries 40 doubles and a double fills one heap cell, so the two blocks need more than
  // 80 cells between them.
  std::vector<double> big(40, 1.0);
  EXPECT_EQ(engine.Run(test::Matrix(1, 40, big)), kOk);
  EXPECT_EQ(engine.Run(test::Matrix(1, 40, big)), kOk);
  InterpContext* ctx = engine.ctx();
  int32_t filler = 0;
  // Keeps 1 + 43 + 1 + 10 = 55 cells out of the filler. That holds one row with its record, but is
  // short of the 80 cells that the values of both rows take alone.
  EXPECT_EQ(AllocHeapCells(ctx, ctx->heapCells - 1 - 43 - 1 - 10, &filler), kOk);
  return filler;
}

TEST(PushCallFrame, AHeapTooSmallForEveryArgumentLeavesNoBlockBehind) {
  TestEngine engine(64 * 1024);
  const int32_t f = Place(engine, TwoInputs());
  TwoRowsWithRoomForOne(engine);
  InterpContext* ctx = engine.ctx();
  const int heap = GetHeapUsage(ctx);
  const test::StackSnapshot before(ctx);
  // Called directly and not through Call, because Run would answer the overflow by growing the
  // heap and the refusal would never be seen.
  EXPECT_EQ(PushCallFrame(ctx, nullptr, FunctionHeader(ctx, f), 0, 0, 1, 2, false, false, false),
            kVarOverflow);
  EXPECT_EQ(GetHeapUsage(ctx), heap);
  // The report is only searched for a difference in the stacks, so other differences it may list
  // do not fail the test. The two stack tops are compared on their own below.
  EXPECT_EQ(before.Differences(ctx).find("stack"), std::string::npos);
  EXPECT_EQ(ctx->typeTop, before.typeTop);
  EXPECT_EQ(ctx->dataUsed, before.dataUsed);
  // Once the host has grown the heap the same call succeeds.
  ASSERT_EQ(Call(engine, f, 2, 1), kOk);
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
}

// The push from a kept frame, given arguments that take blocks, takes them
// in order: when the heap has a block ready for the first and none for the
// second, it gives the first back and leaves everything as it was, so that
// the push in full decides (and grows the heap).
TEST(KeptFrames, AHeapTooSmallForEveryArgumentLeavesNoBlockBehind) {
  // The template: the words of a frame pushed for the same function.
  EnteredFrameTemplate kept{};
  {
    // This engine exists only to produce the template. The frame words are copied out, so nothing
    // in the template points into an engine that is gone.
    TestEngine engine;
    const int32_t f = Place(engine, TwoInputs());
    PushScalars(engine, {1, 2});
    ASSERT_EQ(Call(engine, f, 2, 1), kOk);
    std::memcpy(kept.words, FrameAt(engine.ctx(), engine.ctx()->currentFrame), sizeof kept.words);
    kept.call = KeptCall(0, 2, 1);  // two arguments, one output
    // These must match the inputs of TwoInputs, {1, 2}: the first argument goes to slot 1 and the
    // second to slot 2.
    kept.inputSlots[0] = 1;
    kept.inputSlots[1] = 2;
    // Read straight after the push, before anything runs, so it is the offset at which the called
    // function starts.
    kept.startOffset = engine.ctx()->execOffset;
  }
  TestEngine engine(64 * 1024);
  // The offset is not needed. The template's words were taken in an engine where this same
  // function was also the first one placed.
  Place(engine, TwoInputs());
  const int32_t filler = TwoRowsWithRoomForOne(engine);
  InterpContext* ctx = engine.ctx();
  const int heap = GetHeapUsage(ctx);
  const test::StackSnapshot before(ctx);
  // This path answers false instead of an overflow status. The caller then has to fall back on the
  // full push, which is possible only if the arguments are untouched.
  EXPECT_FALSE(EnterKeptFrameWithBlocks<2>(ctx, kept));
  EXPECT_EQ(GetHeapUsage(ctx), heap);
  EXPECT_EQ(before.Differences(ctx).find("stack"), std::string::npos);
  EXPECT_EQ(ctx->typeTop, before.typeTop);
  EXPECT_EQ(ctx->dataUsed, before.dataUsed);
  // With room for both, the frame holds a copy of each.
  FreeHeapCell(ctx, filler);
  ASSERT_TRUE(EnterKeptFrameWithBlocks<2>(ctx, kept));
  for (int input : {1, 2}) {
    const int32_t block = Slot(ctx, input);
    // Stops the test on an unset slot, since -1 used as an offset below would read before the
    // heap.
    ASSERT_GT(block, 0);
    // Slot words count 8-byte cells from the heap base. The values follow a record of kRecordCells
    // cells, so element 39, the last of the 40, lies at block + kRecordCells + 39.
    const uint64_t* cells = HeapBase(ctx) + block;
    double last;
    std::memcpy(&last, cells + kRecordCells + 39, sizeof last);
    EXPECT_EQ(last, 1.0);
  }
}

TEST(PushCallFrame, NamedArgumentsGoToTheInputOfTheirName) {
  TestEngine engine;
  const int x = test::InternedId(engine, "x");
  const int32_t f = Place(engine, {0, {"y", "w", "x"}, {1, 2}, 1});
  // The stack becomes 1, marker x, 5. The 1 fills w by position, and the pair goes to slot 2,
  // where the header has the name x.
  ASSERT_EQ(engine.Run(test::Scalar(1)), kOk);
  ASSERT_EQ(engine.Run(test::Marker(x)), kOk);
  ASSERT_EQ(engine.Run(test::Scalar(5)), kOk);
  ASSERT_EQ(Call(engine, f, 3, 1), kOk);
  // Three entries were passed, but only the positional one is counted: the marker and its value
  // add nothing to nargin.
  EXPECT_EQ(FrameAt(engine.ctx(), engine.ctx()->currentFrame)[kFrameNarginCount], 1);
  EXPECT_EQ(LocalScalar(engine, 1), 1);
  EXPECT_EQ(LocalScalar(engine, 2), 5);
}

TEST(PushCallFrame, VararginCollectsTheRest) {
  TestEngine engine;
  // varargin is listed as an input with a slot of its own. Here a takes the first argument and
  // slot 1 gets a list of the others.
  const int32_t f = Place(engine, {kFlagVarargin, {"a", "varargin"}, {0, 1}, 0});
  PushScalars(engine, {1, 2, 3});
  ASSERT_EQ(Call(engine, f, 3, -1), kOk);
  InterpContext* ctx = engine.ctx();
  // A request of -1, a call that states no nargout, is stored as -2 in the frame and so stays
  // distinct from a request for 0 outputs.
  EXPECT_EQ(FrameAt(ctx, ctx->currentFrame)[kFrameNargoutRequested], -2);
  EXPECT_EQ(LocalScalar(engine, 0), 1);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushLocalVariable(c, 1); }), kOk);
  ListShape shape;
  ASSERT_EQ(GetListShapeArg(engine.ctx(), 0, 'c', &shape), kOk);
  // Three arguments less the one for a leave two, the values 2 and 3. List elements count from 1,
  // so element 2 is the 3.
  EXPECT_EQ(shape.numel, 2);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushListElement(c, 0, 2); }), kOk);
  double x = 0;
  ASSERT_EQ(PopRealScalar(engine.ctx(), &x), kOk);
  EXPECT_EQ(x, 3);
  DeleteValues(engine.ctx(), 0, 1);
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
  // Returning from a function without outputs called without nargout: void.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return ReturnFromCall(c); }), kOk);
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->flags, VAL_VOID);
  // The return restores the position that Call gave as the caller's.
  EXPECT_EQ(engine.ctx()->segmentKind, 1);
  EXPECT_EQ(engine.ctx()->execOffset, 40);

  // Fewer arguments than inputs: varargin is an empty list.
  DeleteValues(engine.ctx(), 0, 1);
  PushScalars(engine, {7});
  ASSERT_EQ(Call(engine, f, 1, 0), kOk);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushLocalVariable(c, 1); }), kOk);
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->flags, VAL_LIST);
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->size, 0);
}

TEST(PushCallFrame, NamedarginGathersNamedArgumentsIntoAStructure) {
  TestEngine engine;
  const int k = test::InternedId(engine, "k");
  const int32_t f = Place(engine, {kFlagNamedargin, {"a", "opts"}, {0, 1}, 0});
  PushScalars(engine, {1});
  ASSERT_EQ(Call(engine, f, 1, 0), kOk);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushLocalVariable(c, 1); }), kOk);
  // With no named arguments the slot still gets a value: a structure without fields, not an unset
  // variable.
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->aux, LIST_STRUCT);
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->size, 0);
  DeleteValues(engine.ctx(), 0, 1);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return ReturnFromCall(c); }), kOk);

  // The arguments are 1, marker k, 9, three entries in all. The 1 goes to a and the pair becomes
  // field k of opts.
  PushScalars(engine, {1});
  ASSERT_EQ(engine.Run(test::Marker(k)), kOk);
  PushScalars(engine, {9});
  ASSERT_EQ(Call(engine, f, 3, 0), kOk);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushLocalVariable(c, 1); }), kOk);
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return PushStructField(c, 0, k); }), kOk);
  double v = 0;
  ASSERT_EQ(PopRealScalar(engine.ctx(), &v), kOk);
  EXPECT_EQ(v, 9);
}

TEST(ReturnFromCall, OutputsComeBackWithTheFirstOnTop) {
  TestEngine engine;
  const int32_t f = Place(engine, {0, {"p", "q", "a"}, {2}, 2});
  PushScalars(engine, {5});
  // An entry takes 3 words of the type stack, so this is the top before the argument was pushed.
  // After the return the argument is gone and two outputs stand there, which gives mark + 6.
  const int mark = engine.ctx()->typeTop - 3;
  ASSERT_EQ(Call(engine, f, 1, 2), kOk);
  // p = 1, q = 2, set directly in the slots.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(engine.Run(test::Scalar(i + 1)), kOk);
    int32_t block = 0;
    // The top value moves into a heap block and the slot takes the block's offset. The slot's
    // address is taken only after Run, which may have moved the memory.
    ASSERT_EQ(engine.Run([&](InterpContext* c) { return StoreTopInBlock(c, &block); }), kOk);
    *SlotWord(FrameAt(engine.ctx(), engine.ctx()->currentFrame), i) = block;
  }
  PushScalars(engine, {99});  // a temporary of the function: discarded
  const int heapBefore = GetHeapUsage(engine.ctx());
  ASSERT_EQ(engine.Run([](InterpContext* c) { return ReturnFromCall(c); }), kOk);
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(ctx->typeTop, mark + 6);
  EXPECT_EQ(*static_cast<double*>(PayloadAtDepth(ctx, 0)), 1.0);
  EXPECT_EQ(*static_cast<double*>(PayloadAtDepth(ctx, 1)), 2.0);
  EXPECT_GT(heapBefore, 0);
  EXPECT_EQ(GetHeapUsage(ctx), 0);  // every slot's block is freed
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

TEST(ReturnFromCall, UndefinedOutputIsAnErrorNamingIt) {
  TestEngine engine;
  const int32_t f = Place(engine, {0, {"result"}, {}, 1});
  ASSERT_EQ(Call(engine, f, 0, 1), kOk);
  InterpContext* ctx = engine.ctx();
  const int frame = ctx->currentFrame, top = ctx->typeTop, used = ctx->dataUsed;
  // Called directly so that the status is seen at first hand and the context is not changed by
  // anything Run does.
  EXPECT_EQ(ReturnFromCall(ctx), 120);
  // The frame stays for the error handler; the message names the output.
  EXPECT_EQ(ctx->currentFrame, frame);
  EXPECT_EQ(ctx->typeTop, top);
  EXPECT_EQ(ctx->dataUsed, used);
  char text[80];
  int length = 0;
  ASSERT_NE(GetErrorText(ctx, 120, true, text, sizeof text, &length), nullptr);
  EXPECT_STREQ(text, "Undefined variable 'result'");
}

// Gives a local a value the way the frame holds it, as a block whose offset is in the slot. The
// old slot word is overwritten without freeing its block, so use it only on slots that are still
// -1.
void StoreLocal(TestEngine& engine, int slot, const test::Build& value) {
  ASSERT_EQ(engine.Run(value), kOk);
  int32_t block = 0;
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return StoreTopInBlock(c, &block); }), kOk);
  *SlotWord(FrameAt(engine.ctx(), engine.ctx()->currentFrame), slot) = block;
}

TEST(ReturnFromCall, VarargoutSuppliesTheFurtherOutputs) {
  for (int elements : {2, 1}) {
    SCOPED_TRACE(elements);
    TestEngine engine;
    const int32_t f = Place(engine, {kFlagVarargout, {"first", "varargout"}, {}, 2});
    // Three outputs are requested: one comes from first and two must come from varargout. The list
    // {2, 3} completes 1, 2, 3 with the first on top, while {2} is one short and gives 128.
    ASSERT_EQ(Call(engine, f, 0, 3), kOk);
    // Only the outputs with a slot of their own are counted, so varargout is left out of the 2 in
    // the header.
    EXPECT_EQ(FrameAt(engine.ctx(), engine.ctx()->currentFrame)[kFrameReturnCount], 1);
    StoreLocal(engine, 0, test::Scalar(1));
    StoreLocal(engine, 1, elements == 2 ? test::ListOfScalars({2, 3}) : test::ListOfScalars({2}));
    const int status = engine.Run([](InterpContext* c) { return ReturnFromCall(c); });
    if (elements == 1) {
      EXPECT_EQ(status, 128);
      continue;
    }
    ASSERT_EQ(status, kOk);
    InterpContext* ctx = engine.ctx();
    for (int d = 0; d < 3; ++d) EXPECT_EQ(*static_cast<double*>(PayloadAtDepth(ctx, d)), d + 1.0);
    EXPECT_EQ(GetHeapUsage(ctx), 0);
  }
  // varargout that is not a list.
  TestEngine engine;
  const int32_t f = Place(engine, {kFlagVarargout, {"varargout"}, {}, 1});
  ASSERT_EQ(Call(engine, f, 0, 1), kOk);
  StoreLocal(engine, 0, test::Scalar(4));
  // A real scalar in varargout has no elements to hand out and is refused with 36.
  EXPECT_EQ(ReturnFromCall(engine.ctx()), 36);
}

TEST(ReturnFromCall, ARefusalForRoomChangesNothingAndCanBeRepeated) {
  TestEngine engine;
  const int32_t f = Place(engine, {0, {"big"}, {}, 1});
  ASSERT_EQ(Call(engine, f, 0, 1), kOk);
  std::vector<double> values(300, 2.5);
  StoreLocal(engine, 0, test::Matrix(1, 300, values));
  test::LimitRoom(engine, 30, 100);  // room for the entry, not for 300 units
  const test::StackSnapshot before(engine.ctx());
  // The direct call shows the refusal itself. The frame and its block must survive it, because the
  // repeated call through Run below returns the same output once there is room.
  EXPECT_EQ(ReturnFromCall(engine.ctx()), kDataOverflow2);
  EXPECT_EQ(before.Differences(engine.ctx()), "");
  ASSERT_EQ(engine.Run([](InterpContext* c) { return ReturnFromCall(c); }), kOk);
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->size, 300);
  EXPECT_EQ(static_cast<double*>(PayloadAtDepth(engine.ctx(), 0))[299], 2.5);
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
}

TEST(Frames, ManyNestedCallsGrowTheBlockAndUnwindToAMark) {
  TestEngine engine;
  const int32_t f = Place(engine, TwoInputs());
  int mark = -1;
  // The mark is the type stack's top before the first call. Unwinding to it removes each frame
  // pushed since, along with its values.
  ASSERT_EQ(GetStackMark(engine.ctx(), &mark), kOk);
  const int frameBefore = engine.ctx()->currentFrame;
  for (int depth = 0; depth < 200; ++depth) {
    PushScalars(engine, {double(depth), 2.0});
    ASSERT_EQ(Call(engine, f, 2, 1), kOk) << depth;
  }
  // The locals read are those of the innermost frame, whose first argument was the last depth,
  // 199.
  EXPECT_EQ(LocalScalar(engine, 1), 199);
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
  ASSERT_EQ(UnwindFrames(engine.ctx(), mark), kOk);
  EXPECT_EQ(engine.ctx()->currentFrame, frameBefore);
  EXPECT_EQ(engine.ctx()->typeTop, mark);
  // Unwinding also has to free the blocks in the slots of all 200 frames, not just lower the stack
  // tops.
  EXPECT_EQ(GetHeapUsage(engine.ctx()), 0);
  // Unwinding everything keeps the base frame.
  ASSERT_EQ(UnwindFrames(engine.ctx(), 0), kOk);
  EXPECT_EQ(engine.ctx()->currentFrame, 0);
  EXPECT_FALSE(IsInFunction(engine.ctx()));
}

TEST(UnwindToHandler, EntersTheInnermostHandlerThatCounts) {
  TestEngine engine;
  const int32_t f = Place(engine, TwoInputs());
  PushScalars(engine, {1, 2});
  ASSERT_EQ(Call(engine, f, 2, 1), kOk);
  const int outer = engine.ctx()->currentFrame;
  int32_t* frame = FrameAt(engine.ctx(), outer);
  // A handler is set by writing the frame words by hand. A segment of 0 means there is none, which
  // is how the handler is taken away again at the end.
  frame[kFrameHandlerSegment] = 1;
  frame[kFrameHandlerOffset] = 200;
  frame[kFrameHandlerKeep] = 1;
  PushScalars(engine, {7, 8, 9});  // values of the outer frame: one survives
  // These two become the arguments of the inner call, so 7, 8 and 9 are what the outer frame still
  // has on the stack beneath it.
  PushScalars(engine, {3, 4});
  ASSERT_EQ(Call(engine, f, 2, 1), kOk);
  SandboxCurrentFrame(engine.ctx());
  // The inner frame gets a handler too. As its frame is sandboxed, it counts for ordinary errors
  // but is passed over when the second argument is true.
  FrameAt(engine.ctx(), engine.ctx()->currentFrame)[kFrameHandlerSegment] = 1;

  // Sandboxed code cannot catch a security violation: skipped handlers.
  EXPECT_TRUE(UnwindToHandler(engine.ctx(), false, nullptr));
  // Without a position to fill in, the function only answers whether a handler exists. The
  // snapshot checks that such a question unwinds nothing.
  const test::StackSnapshot before(engine.ctx());
  EXPECT_TRUE(UnwindToHandler(engine.ctx(), true, nullptr));
  EXPECT_EQ(before.Differences(engine.ctx()), "");
  ExecPosition position{};
  // With a position it unwinds in earnest: the inner frame goes, and of 7, 8, 9 the handler's keep
  // count of 1 leaves only the 7.
  ASSERT_TRUE(UnwindToHandler(engine.ctx(), true, &position));
  EXPECT_EQ(position.segmentKind, 1);
  EXPECT_EQ(position.execOffset, 200);
  EXPECT_EQ(engine.ctx()->currentFrame, outer);
  EXPECT_EQ(CountFrameValues(engine.ctx()), 1);
  EXPECT_EQ(*static_cast<double*>(PayloadAtDepth(engine.ctx(), 0)), 7.0);
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
  // Without a handler up to the base frame: nothing is found or changed.
  FrameAt(engine.ctx(), outer)[kFrameHandlerSegment] = 0;
  EXPECT_FALSE(UnwindToHandler(engine.ctx(), false, &position));
}

TEST(Frames, CodeValuesCarryTheirSavedValueAsFirstArgument) {
  TestEngine engine;
  // An inline function x -> ... with the saved value 5: its header
  // {flags, vars, inputs, outputs, line, slot} and one name, on the data stack.
  test::Payload code;
  // That makes 39 words, counted from the flags to the end of the names. The source text and the
  // saved value come after them.
  code.Int16(5 + 2 + 32);  // code length in words: header, two input slots, two names
  code.Int16(0).Int16(2).Int16(2).Int16(0).Int16(1).Int16(0).Int16(1);
  for (const char* name : {"k", "x"})
    for (int i = 0; i < 32; ++i) code.Bytes({static_cast<uint8_t>(i == 0 ? name[0] : 0)});
  code.Int16(3).Bytes({'x', '+', '1'}).Pad();
  // The saved value: four words that describe a 1 by 1 real, then its number, 5.
  code.Words({VAL_REAL, 1, 1, 0}).Doubles({5});
  ASSERT_EQ(engine.Run(test::Raw(VAL_BLOB, BLOB_INLINE, code)), kOk);
  PushScalars(engine, {6});
  ASSERT_EQ(engine.Run([](InterpContext* c) {
              // No header is passed. The first of the three flags has it taken from the code
              // value, which lies below the one argument on the stack.
              return PushCallFrame(c, nullptr, nullptr, 0, 0, 0, 1, true, false, false);
            }),
            kOk);
  InterpContext* ctx = engine.ctx();
  const int32_t* frame = FrameAt(ctx, ctx->currentFrame);
  EXPECT_EQ(frame[kFrameFunctionIndex], -2);
  // One argument was given and the saved value goes in before it, so k is 5, x is 6 and the count
  // is 2.
  EXPECT_EQ(frame[kFrameNarginCount], 2);
  EXPECT_LT(frame[kFrameNamesAt], -1);
  EXPECT_EQ(CountFrameValues(ctx), 1);  // the code value
  EXPECT_EQ(LocalScalar(engine, 0), 5);
  EXPECT_EQ(LocalScalar(engine, 1), 6);
  // Variable 1 exists and has just been read, yet its name cannot be fetched this way for a code
  // value. The refusal comes before the null results are used.
  EXPECT_EQ(GetLocalName(engine.ctx(), 1, nullptr, nullptr), kIndexOutOfRange);
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
  ASSERT_EQ(ReturnFromInlineCall(engine.ctx()), kOk);
  EXPECT_EQ(GetHeapUsage(engine.ctx()), 0);
}

TEST(Frames, VariablesFromAListAndInlineResults) {
  TestEngine engine;
  const int alpha = test::InternedId(engine, "alpha");
  PushScalars(engine, {1.5});
  // The first call makes a list with the one field alpha. The second, with true, adds beta to the
  // list already below its value, so one list with two fields is left.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return MakeList(c, 1, false, "alpha", -1); }), kOk);
  PushScalars(engine, {2.5});
  ASSERT_EQ(engine.Run([](InterpContext* c) { return MakeList(c, 1, true, "beta", -1); }), kOk);
  // The second flag makes the frame from the list on top: each field becomes a local under its own
  // name and in list order, with no function header involved.
  ASSERT_EQ(engine.Run([](InterpContext* c) {
              return PushCallFrame(c, nullptr, nullptr, 0, 0, 1, 0, false, true, false);
            }),
            kOk);
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(FrameAt(ctx, ctx->currentFrame)[kFrameInlineNameCount], 2);
  const char* name = nullptr;
  int length = 0;
  ASSERT_EQ(GetLocalName(ctx, 1, &name, &length), kOk);
  EXPECT_EQ(std::string(name, length), "beta");
  EXPECT_STREQ(GetLocalNameEntry(ctx, 0), "alpha");
  EXPECT_EQ(LocalScalar(engine, 1), 2.5);
  (void)alpha;
  // An inline call keeps its requested top values as results.
  PushScalars(engine, {7, 8});
  ASSERT_EQ(ReturnFromInlineCall(engine.ctx()), kOk);
  ctx = engine.ctx();
  EXPECT_EQ(*static_cast<double*>(PayloadAtDepth(ctx, 0)), 8.0);
  // One output was requested, so of 7 and 8 only the top one is kept. A single entry of 3 words is
  // left above the base, the list having been used up by the call.
  EXPECT_EQ(ctx->typeTop, kBaseFrameTop + 3);
  EXPECT_EQ(GetHeapUsage(ctx), 0);
  EXPECT_EQ(CheckValueStacks(ctx), "");
  // The stack now ends in a real scalar and not a list, and one argument is claimed, so no frame
  // can be made.
  EXPECT_EQ(PushCallFrame(ctx, nullptr, nullptr, 0, 0, 1, 1, false, true, false), kIllegal);
}

TEST(Frames, ArgumentCountsAndNamedPairs) {
  TestEngine engine;
  // Outside any function the count is 0 and not an error.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushFrameArgCount(c, 'i'); }), kOk);
  double n = -1;
  ASSERT_EQ(PopRealScalar(engine.ctx(), &n), kOk);
  EXPECT_EQ(n, 0);
  const int32_t f = Place(engine, TwoInputs());
  PushScalars(engine, {1, 2});
  ASSERT_EQ(Call(engine, f, 2, 1), kOk);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushFrameArgCount(c, 'i'); }), kOk);
  ASSERT_EQ(PopRealScalar(engine.ctx(), &n), kOk);
  EXPECT_EQ(n, 2);

  // Named pairs move above the positional values, each group in its order.
  const int a = test::InternedId(engine, "a"), b = test::InternedId(engine, "b");
  ASSERT_EQ(engine.Run(test::Marker(a)), kOk);
  PushScalars(engine, {10, 1});
  ASSERT_EQ(engine.Run(test::Marker(b)), kOk);
  PushScalars(engine, {20, 2});
  // The six entries a, 10, 1, b, 20, 2 become 1, 2, a, 10, b, 20. The count covers markers as well
  // as values, and each marker stays directly below its value.
  GatherNamedArgs(engine.ctx(), 6);
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(EntryAtDepth(ctx, 5)->flags, VAL_REAL);
  EXPECT_EQ(*static_cast<double*>(PayloadAtDepth(ctx, 5)), 1.0);
  EXPECT_EQ(*static_cast<double*>(PayloadAtDepth(ctx, 4)), 2.0);
  EXPECT_EQ(EntryAtDepth(ctx, 3)->aux, a);
  EXPECT_EQ(*static_cast<double*>(PayloadAtDepth(ctx, 2)), 10.0);
  EXPECT_EQ(EntryAtDepth(ctx, 1)->aux, b);
  EXPECT_EQ(*static_cast<double*>(PayloadAtDepth(ctx, 0)), 20.0);
}

}  // namespace
// Two inputs that name one slot leave the plain frame to the planned one,
// whether the slot is among the first 64 or beyond them; distinct slots
// beyond 64 are filled as any others.
TEST(PushCallFrame, InputsSharingASlotAreDecidedByThePlannedFrame) {
  struct Case {
    int first, second;
  };
  std::vector<int> results;
  for (const Case c : {Case{1, 1}, Case{65, 65}}) {
    TestEngine engine;
    Function f{0, std::vector<std::string>(70, "v"), {c.first, c.second}, 1};
    // Without names the header is 5 + 2 = 7 words. A table for 70 variables would add 16 * 70 =
    // 1120.
    f.flags = kFlagNoNameTable;
    const int32_t at = Place(engine, f);
    PushScalars(engine, {10, 20});
    results.push_back(Call(engine, at, 2, 1));
    EXPECT_EQ(CheckValueStacks(engine.ctx()), "") << c.first;
    // No status is prescribed for a shared slot, only that both cases agree. If the call is
    // accepted, the later argument has to win, so the slot holds 20.
    if (results.back() == kOk) {
      EXPECT_EQ(LocalScalar(engine, c.first), 20) << c.first;
    }
  }
  EXPECT_EQ(results[0], results[1]);

  TestEngine engine;
  Function f{kFlagNoNameTable, std::vector<std::string>(70, "v"), {65, 66}, 1};
  const int32_t at = Place(engine, f);
  PushScalars(engine, {10, 20});
  ASSERT_EQ(Call(engine, at, 2, 1), kOk);
  EXPECT_EQ(LocalScalar(engine, 65), 10);
  EXPECT_EQ(LocalScalar(engine, 66), 20);
  // The slot just before the filled ones is still unset, so the arguments did not land one slot
  // too low.
  EXPECT_EQ(Slot(engine.ctx(), 64), -1);
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
}

}  // namespace oxe
