// References to variables and the reads through them, step by step as the
// virtual machine runs them, with the block grown and moved between the steps;
// and subsref with its run-time index descriptions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/code/builtin_table.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/code/identifiers.h"
#include "engine/indexing/index_read.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/indexing/references.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/values/variables.h"
#include "engine/vm/vm_calls.h"
#include "support/container_builders.h"
#include "support/test_host.h"
#include "support/value_builders.h"
#include "support/value_test_support.h"

namespace oxe {
namespace {

using test::Build;
using test::TestEngine;

constexpr int kVarA = 0;  // command-line variables made by Store
constexpr int kVarB = 1;

// Makes the base frame hold variables up to `variable` (named a, b, ...).
void EnsureVariable(TestEngine& engine, int variable) {
  // A raw pointer into the block. Nothing in this function can grow the block, so it stays valid
  // throughout the loop.
  int32_t* base = FrameAt(engine.ctx(), 0);
  while (base[kFrameLocalCount] <= variable) {
    // The old count is the index of the new variable. Asking for b in an empty frame therefore
    // adds a first and then b, both undefined.
    const int index = base[kFrameLocalCount]++;
    // The names lie behind the slots, 32 bytes for each. Clearing all 32 first leaves the single
    // letter terminated by zeros.
    char* names = reinterpret_cast<char*>(base + SlotOffset(base[kFrameInlineNameCount]));
    std::memset(names + 32 * index, 0, 32);
    names[32 * index] = static_cast<char>('a' + index);
    *SlotWord(base, index) = kSlotUndefined;
  }
}

// Leaves the operand stack as it found it: the value is pushed and StoreVariable takes it off
// again. Each of the two steps may grow the block, so pointers obtained before the call are stale
// after it.
void Store(TestEngine& engine, int variable, const Build& value) {
  EnsureVariable(engine, variable);
  ASSERT_EQ(engine.Run(value), kOk);
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return StoreVariable(c, variable); }), kOk);
}

// Reads the top value without popping it. A value that is not a real scalar fails the test and
// yields 0.
double TopScalar(InterpContext* ctx) {
  double x = 0;
  EXPECT_EQ(GetRealScalarArg(ctx, 0, &x), kOk);
  return x;
}

// n = struct('b', {{1, 2, [5 6 7]}}): the chain n.b{3}(2), one instruction
// at a time, with a growth that moves the block before each step.
TEST(References, AChainReachesItsFinalPartAcrossMovesOfTheBlock) {
  TestEngine engine;
  Store(engine, kVarA,
        test::StructOf({{"b", test::CellOf({1, 3}, {test::Scalar(1), test::Scalar(2),
                                                    test::Matrix(1, 3, {5, 6, 7})})}}));
  const int b = test::InternedId(engine, "b");
  const int32_t base = engine.ctx()->typeTop;
  // Growing before every operation moves the block between the steps, so a reference that
  // remembered an address instead of a position would now read from the wrong place.
  auto step = [&](const std::function<int(InterpContext*)>& op) {
    ASSERT_TRUE(engine.Grow(kDataOverflow));
    ASSERT_EQ(engine.Run(op), kOk);
  };
  step([](InterpContext* c) { return PushReference(c, kVarA, false); });
  // Replaces nothing by a copy yet: the reference on the stack now designates the field b inside
  // the variable.
  step([&](InterpContext* c) { return ReadField(c, b, 0); });
  step([](InterpContext* c) { return PushRealScalar(c, 3); });
  step([](InterpContext* c) { return StepIntoElement(c, false, 1, 0, 0); });
  // After {3} the top is still a reference and the index has been consumed; the matrix itself was
  // not copied.
  EXPECT_TRUE(IsReference(engine.ctx(), 0));
  step([](InterpContext* c) { return PushRealScalar(c, 2); });
  step([](InterpContext* c) { return ReadIndexedThroughReference(c, 1, 0, 1, 0); });
  // The reference and its index are gone and one entry has taken their place. Element 2 of [5 6 7]
  // is 6.
  EXPECT_EQ(engine.ctx()->typeTop, base + kEntryWords);
  EXPECT_EQ(TopScalar(engine.ctx()), 6);
}

TEST(References, ResolvingCopiesOnlyTheDesignatedElement) {
  TestEngine engine;
  // The text makes the second element longer than the first, so copying the whole cell array would
  // show clearly in dataUsed.
  Store(engine, kVarA, test::CellOf({1, 2}, {test::Scalar(4), test::Text("long text here")}));
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushReference(c, kVarA, false); }), kOk);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushRealScalar(c, 1); }), kOk);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return StepIntoElement(c, false, 1, 0, 0); }), kOk);
  const int32_t before = engine.ctx()->dataUsed;
  ASSERT_EQ(engine.Run([](InterpContext* c) { return ResolveReference(c); }), kOk);
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(ctx->dataUsed, before - 4 + 1);  // the reference's four units, one scalar
  EXPECT_EQ(TopScalar(ctx), 4);
  // The copy is the stack's own: replacing the variable leaves it.
  Store(engine, kVarA, test::Scalar(9));
  EXPECT_EQ(TopScalar(engine.ctx()), 4);
}

TEST(References, ResolveLeavesOtherValues) {
  TestEngine engine;
  ASSERT_EQ(engine.Run(test::Scalar(3)), kOk);
  // Called directly, as there is nothing to copy and so no growth to provide for.
  EXPECT_EQ(ResolveReference(engine.ctx()), kOk);
  EXPECT_EQ(TopScalar(engine.ctx()), 3);
}

TEST(References, UndefinedVariables) {
  TestEngine engine;
  test::EnsureRoom(engine, 64, 64);
  EnsureVariable(engine, kVarB);
  EXPECT_EQ(engine.Run([](InterpContext* c) { return PushReference(c, kVarB, false); }),
            kUndefinedVariable);
  // An assignment target comes into being as an empty list, open to retyping.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushReference(c, kVarB, true); }), kOk);
  InterpContext* ctx = engine.ctx();
  // The payload of a reference is a row of 32-bit words, addressed by the kRef constants.
  const auto* words = static_cast<const int32_t*>(PayloadAtDepth(ctx, 0));
  EXPECT_EQ(words[kRefCreate], 1);
  EXPECT_EQ(words[kRefOpen], 1);
  EXPECT_EQ(words[kRefVariable], kVarB);
  EXPECT_EQ(GetVariableListKind(ctx, kVarB), LIST_PLAIN);
  // The designated element is the new variable itself, a list with no units in it.
  Designated e;
  ASSERT_EQ(FindDesignated(ctx, 0, &e), kOk);
  EXPECT_EQ(e.flags, VAL_LIST);
  EXPECT_EQ(e.size, 0);
}

TEST(References, ClassAndBlobKindThroughAReference) {
  TestEngine engine;
  Store(engine, kVarA, test::ObjectOf("Shape", {{"w", test::Scalar(1)}}));
  Store(engine, kVarB, test::Text("ab"));
  const int shape = test::InternedId(engine, "Shape");
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushReference(c, kVarA, false); }), kOk);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushReference(c, kVarB, false); }), kOk);
  // The scalar on top puts the reference to b at depth 1 and the one to a at depth 2.
  ASSERT_EQ(engine.Run(test::Scalar(1)), kOk);
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(GetIndexedClassId(ctx, 2), shape);
  // Characters belong to no class, so the answer is 0 and not an error.
  EXPECT_EQ(GetIndexedClassId(ctx, 1), 0);
  EXPECT_EQ(GetIndexedBlobKind(ctx, 1), BLOB_CHAR);
  EXPECT_EQ(GetIndexedBlobKind(ctx, 2), 0);  // a list-family element is no blob
  EXPECT_EQ(GetIndexedBlobKind(ctx, 0), 1);  // without a reference: the aux word
}

// A failed read leaves the reference and the index values as they were, so
// that the machine can report it (or grow the block and run it again).
TEST(References, AFailedReadLeavesTheStackAsOnEntry) {
  struct Case {
    const char* what;
    Build value;
    // n counts the subscripts and a bit in mask marks a colon. A colon has no value on the stack:
    // the colon row has n 1, mask 1 and no indices.
    int n, mask;
    std::vector<Build> indices;
    bool brace;
    int status;
    int field = 0;  // a field step after the selection
  };
  const Build int32Of5 = test::Integers(4, false, {1, 1}, {5});
  const Case cases[] = {
      {"past the end", test::Matrix(1, 3, {1, 2, 3}), 1, 0, {int32Of5}, false, kIndexOutOfRange},
      {"past the end of a list", test::ListOf({test::Scalar(1)}), 1, 0, {int32Of5}, false,
       kIndexOutOfRange},
      {"too few indices", test::Doubles({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}), 2, 0,
       {test::Integers(4, false, {1, 1}, {1}), test::Integers(4, false, {1, 1}, {1})}, false, 32},
      {"brace past the end", test::CellOf({1, 1}, {test::Scalar(1)}), 1, 0, {int32Of5}, true,
       kIndexOutOfRange},
      {"brace into a number", test::Scalar(1), 1, 0, {int32Of5}, true, 38},
      {"a structure read by a mask of the wrong size",
       test::StructOf({{"f", test::Scalar(1)}}), 1, 0, {test::Logicals({1, 2}, {1, 1})}, false,
       33},
      {"a missing field of a selection",
       test::StructArrayOf({1, 2}, {{{"f", test::Scalar(1)}}, {{"f", test::Scalar(2)}}}), 1, 0,
       {test::Integers(4, false, {1, 2}, {1, 2})}, true, kUndefinedField, -999},
      {"a function value indexed with a colon", test::InlineFunction(), 1, 1, {}, false,
       kWrongVarType},
      {"a brace selection past the end", test::CellOf({1, 1}, {test::Scalar(1)}), 1, 0,
       {test::Integers(4, false, {1, 2}, {1, 2})}, true, kIndexOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEngine engine;
    Store(engine, kVarA, c.value);
    ASSERT_EQ(engine.Run([](InterpContext* x) { return PushReference(x, kVarA, false); }), kOk);
    for (const Build& b : c.indices) ASSERT_EQ(engine.Run(b), kOk);
    InterpContext* ctx = engine.ctx();
    const int32_t typeTop = ctx->typeTop, dataUsed = ctx->dataUsed;
    // A copy of the contents, because the run may grow and move the block, after which the old
    // addresses mean nothing.
    const std::vector<uint64_t> data(DataStack(ctx), DataStack(ctx) + dataUsed);
    const int status = engine.Run([&](InterpContext* x) {
      // A nonzero field asks the brace step to go on into that field. The identifier -999 belongs
      // to no field of the structure array, so the selection succeeds and the field step fails.
      return c.brace ? StepIntoElement(x, c.field != 0, c.n, c.mask, c.field)
                     : ReadIndexedThroughReference(x, c.n, c.mask, 1, 0);
    });
    EXPECT_EQ(status, c.status);
    // Fetched again, since Run may have replaced the block before the final status came back.
    ctx = engine.ctx();
    EXPECT_EQ(ctx->typeTop, typeTop);
    EXPECT_EQ(ctx->dataUsed, dataUsed);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), DataStack(ctx)));
  }
}

// A function value read as f(2) is called with the indices as its arguments:
// the call goes through the function-value entry with the function first.
struct FevalSeen {
  int calls = 0, nargin = 0, nargout = 0, key = 0, kind = 0;
  double argument = 0;
};
// The service is a plain function pointer that cannot capture anything, so what it saw is kept in
// a global.
FevalSeen fevalSeen;

int RecordingFeval(InterpContext* ctx, bool builtinsOnly, int key, int nargin, int nargout,
                   bool saveSegment) {
  // The read is expected to allow all functions and to save the segment. Any other combination
  // comes back as an error, which the test then sees as its status.
  if (builtinsOnly || !saveSegment) return kIllegal;
  fevalSeen.calls++;
  fevalSeen.nargin = nargin, fevalSeen.nargout = nargout, fevalSeen.key = key;
  // With nargin values on the stack the first one lies at depth nargin - 1: for f(2) that is depth
  // 1, the function value under its argument.
  fevalSeen.kind = EntryAtDepth(ctx, nargin - 1)->aux;
  GetRealScalarArg(ctx, 0, &fevalSeen.argument);
  // A callee removes all its inputs, the function value included, before it pushes its result.
  DeleteValues(ctx, 0, nargin);
  return PushRealScalar(ctx, 42);
}

TEST(References, AFunctionValueIndexedWithoutColonIsCalled) {
  TestEngine engine;
  Store(engine, kVarA, test::InlineFunction());
  auto saved = VmServices().CallFunctionValue;
  VmServices().CallFunctionValue = &RecordingFeval;
  // Clears what an earlier run may have recorded, so that the count of one call belongs to this
  // test.
  fevalSeen = {};
  const int32_t base = engine.ctx()->typeTop;
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushReference(c, kVarA, false); }), kOk);
  ASSERT_EQ(engine.Run(test::Scalar(2)), kOk);
  const int status =
      engine.Run([](InterpContext* c) { return ReadIndexedThroughReference(c, 1, 0, 1, 7); });
  // The service table is shared by all tests. It is put back before the status is asserted, since
  // a failing ASSERT leaves the test at once.
  VmServices().CallFunctionValue = saved;
  ASSERT_EQ(status, kOk);
  EXPECT_EQ(fevalSeen.calls, 1);
  // Two inputs: the function value itself and the one index.
  EXPECT_EQ(fevalSeen.nargin, 2);
  EXPECT_EQ(fevalSeen.nargout, 1);
  EXPECT_EQ(fevalSeen.key, 7);
  EXPECT_EQ(fevalSeen.kind, BLOB_INLINE);
  EXPECT_EQ(fevalSeen.argument, 2);
  EXPECT_EQ(engine.ctx()->typeTop, base + kEntryWords);
  EXPECT_EQ(TopScalar(engine.ctx()), 42);
}

TEST(References, WithoutACallServiceAFunctionValueReadAnswersNotSupported) {
  TestEngine engine;
  Store(engine, kVarA, test::InlineFunction());
  auto saved = VmServices().CallFunctionValue;
  // An empty service entry must be answered with a status and not called.
  VmServices().CallFunctionValue = nullptr;
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushReference(c, kVarA, false); }), kOk);
  ASSERT_EQ(engine.Run(test::Scalar(2)), kOk);
  const int status =
      engine.Run([](InterpContext* c) { return ReadIndexedThroughReference(c, 1, 0, 1, 0); });
  VmServices().CallFunctionValue = saved;
  EXPECT_EQ(status, kNotSupported);
}

// --- Objects -----------------------------------------------------------------------------------

// An object of class C whose data begins with the part of its parent class P
// (a record whose kind and name are both P's identifier), then its own field.
TEST(ObjectFields, EachClassReadsItsOwnPart) {
  // Distinct negative identifiers with no names behind them; the functions under test only compare
  // them.
  constexpr int32_t kC = -40, kP = -44, kX = -48, kY = -52;
  test::Payload inner;
  inner.Element(VAL_REAL, 1, 1, kX).Doubles({1});
  test::Payload data;
  // The parent's part is a record with a 16-byte head whose content is the 3 units of inner,
  // appended byte by byte below. With the record of y the whole comes to 5 + 3 = 8 units.
  data.Element(VAL_LIST, inner.Units(), kP, kP).Doubles({});
  for (uint8_t b : inner.bytes()) data.Bytes({b});
  data.Element(VAL_REAL, 1, 1, kY).Doubles({2});
  const auto& bytes = data.bytes();
  const int64_t units = data.Units();
  const unsigned char* part = nullptr;
  int64_t partUnits = 0;
  ASSERT_EQ(LocateClassPart(bytes.data(), units, kC, kP, &part, &partUnits), kOk);
  // The part starts behind the record's head, so it can itself be searched as a list of fields.
  EXPECT_EQ(part, bytes.data() + 16);
  EXPECT_EQ(partUnits, inner.Units());
  EXPECT_EQ(LocateClassPart(bytes.data(), units, kC, -60, &part, &partUnits), kUndefinedField);
  // Without a class there are no parts to look for, which is a different error from a part that
  // does not exist.
  EXPECT_EQ(LocateClassPart(bytes.data(), units, 0, kP, &part, &partUnits), kWrongType);
  struct Case {
    // classKey is the class whose method is running, or 0 outside any method. It decides which
    // part is searched, so the same object can give a field to one class and deny it to another.
    int32_t field, classKey;
    int status;
    double value;
  };
  const Case cases[] = {
      {kX, kP, kOk, 1},              // a method of the parent reads the parent's part
      {kY, kC, kOk, 2},              // the class's own method reads its own fields
      {kY, kP, kUndefinedField, 0},  // the parent's part has no y
      {kX, 0, 41, 0},                // outside any method: private
  };
  for (const Case& c : cases) {
    const unsigned char* record = nullptr;
    ASSERT_EQ(FindField(bytes.data(), units, kC, c.field, c.classKey, &record), c.status);
    if (c.status != kOk) continue;
    double x = 0;
    // The value lies behind the 16-byte record head; memcpy avoids reading a double through a byte
    // pointer.
    std::memcpy(&x, record + 16, sizeof x);
    EXPECT_EQ(x, c.value);
  }
  // The parent's part counts as one element however many fields it holds: P's record and y.
  EXPECT_EQ(CountListElements(static_cast<int32_t>(units), bytes.data()), 2);
}

// --- subsref ----------------------------------------------------------------------------------

Build Description(const char* type, Build subs) {
  // The explicit form of an index: a structure with the kind of access and its subscripts. A bare
  // value in its place leaves the kind to be chosen from what is being indexed.
  return test::StructOf({{"type", test::Text(type)}, {"subs", std::move(subs)}});
}

struct SubsrefCase {
  const char* what;
  Build a, s;
  int status;
  std::vector<int32_t> dims;
  std::vector<double> values;
};

TEST(Subsref, Table) {
  // The elements are stored row by row, so the single subscripts 5 and 6 fall in the second row
  // and (2, :) gives 4, 5, 6.
  const Build m = test::Matrix(2, 3, {1, 2, 3, 4, 5, 6});
  const Build c = test::CellOf({1, 3}, {test::Scalar(10), test::Scalar(20), test::Scalar(30)});
  const Build st = test::StructOf({{"f", test::Scalar(8)}});
  const SubsrefCase cases[] = {
      {"row 2", m, Description("()", test::ListOf({test::Scalar(2), test::Text(":")})), kOk,
       {1, 3}, {4, 5, 6}},
      {"all elements in storage order", m, Description("()", test::ListOf({test::Text(":")})),
       kOk, {6, 1}, {1, 2, 3, 4, 5, 6}},
      {"one subscript, not in a list", m, Description("()", test::Scalar(5)), kOk, {1, 1}, {5}},
      {"brace by default on a cell array", c, test::Scalar(3), kOk, {1, 1}, {30}},
      {"explicit brace", c, Description("{}", test::ListOf({test::Scalar(2)})), kOk, {1, 1},
       {20}},
      {"parentheses by default on an array", m, test::Scalar(6), kOk, {1, 1}, {6}},
      {"field by default on a structure", st, test::Text("f"), kOk, {1, 1}, {8}},
      {"explicit field", st, Description(".", test::Text("f")), kOk, {1, 1}, {8}},
      {"a string other than ':'", m, Description("()", test::ListOf({test::Text("x")})), 27, {},
       {}},
      {"a type of three characters", m, Description("(){", test::Scalar(1)), kUnknownOption, {},
       {}},
      {"a description without subs", m, test::StructOf({{"type", test::Text("()")}}),
       kUndefinedField, {}, {}},
      {"a structure array", test::StructArrayOf({1, 2}, {{{"f", test::Scalar(1)}},
                                                         {{"f", test::Scalar(2)}}}),
       test::Scalar(1), kWrongTypeBuiltin, {}, {}},
      {"out of range", m, test::Scalar(7), kIndexOutOfRange, {}, {}},
  };
  for (const SubsrefCase& k : cases) {
    SCOPED_TRACE(k.what);
    TestEngine engine;
    ASSERT_EQ(engine.Run(k.a), kOk);
    ASSERT_EQ(engine.Run(k.s), kOk);
    const int32_t typeTop = engine.ctx()->typeTop, dataUsed = engine.ctx()->dataUsed;
    // Both inputs in full, to be compared after a failure.
    const std::vector<uint64_t> inputs(DataStack(engine.ctx()),
                                       DataStack(engine.ctx()) + dataUsed);
    const int status = engine.Run([](InterpContext* x) { return subsref(x, {.nargin = 2}); });
    ASSERT_EQ(status, k.status);
    InterpContext* ctx = engine.ctx();
    if (status != kOk) {
      // A failing builtin leaves its inputs as they were.
      EXPECT_EQ(ctx->typeTop, typeTop);
      EXPECT_EQ(ctx->dataUsed, dataUsed);
      EXPECT_TRUE(std::equal(inputs.begin(), inputs.end(), DataStack(ctx)));
      continue;
    }
    // Two inputs have become one result, so the type stack is shorter by one entry.
    EXPECT_EQ(ctx->typeTop, typeTop - kEntryWords);
    int nd = 0, numel = 0;
    int32_t dims[kMaxDims];
    double* re = nullptr;
    // The output for imaginary parts is null because every expected result is real.
    ASSERT_EQ(GetDoubleArrayArg(ctx, 0, &nd, dims, &numel, &re, nullptr), kOk);
    EXPECT_EQ(std::vector<int32_t>(dims, dims + nd), k.dims);
    EXPECT_EQ(std::vector<double>(re, re + numel), k.values);
  }
}

}  // namespace
}  // namespace oxe
