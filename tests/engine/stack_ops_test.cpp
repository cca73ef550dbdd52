// Stack operations checked against a plain model on random stacks, with the
// cases that pin their meaning; scratch space; named arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/frames/frame_slots.h"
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

using test::StoredValue;

// Reads the values from the base frame up, deepest first: index 0 is the bottom of the stack and
// back() is the top. The tests below index by this order, while the stack operations themselves
// count from the top.
std::vector<StoredValue> Values(InterpContext* ctx) {
  return test::ValuesFrom(ctx, kBaseFrameTop, 0);
}

// The scalars on the stack, deepest first.
std::vector<double> Scalars(InterpContext* ctx) {
  std::vector<double> out;
  for (const StoredValue& v : Values(ctx)) {
    double x;
    // Takes the first 8 bytes of the payload as a double, so each value on the stack must hold at
    // least that much. The tests call this only where nothing but scalars should be left.
    std::memcpy(&x, v.payload.data(), 8);
    out.push_back(x);
  }
  return out;
}

// Pushes in list order, so the last number ends on top. A failed push is reported with EXPECT_EQ
// because the fatal ASSERT macros need a function that returns void.
test::TestEngine* PushEachScalar(test::TestEngine& engine, std::initializer_list<double> xs) {
  for (double x : xs) EXPECT_EQ(engine.Run(test::Scalar(x)), kOk);
  return &engine;
}

TEST(StackOps, TheExamplesThatFixTheirMeaning) {
  struct Row {
    const char* what;
    std::function<void(InterpContext*)> op;
    std::vector<double> after;
  };
  // Every row starts from 1 2 3 4 with 4 on top. RollValues(n, k) lifts the k deepest of the top n
  // above the rest: (4, 1) moves 1 to the top, and (4, 4) is a full turn that changes nothing.
  // DeleteValues(keep, count) leaves the top keep values alone and removes count below them, so
  // (1, 2) keeps 4 and drops 2 and 3. DuplicateValues(depth, count) skips depth values and copies
  // the next count in their old order.
  const Row rows[] = {
      {"RollValues(4, 1)", [](InterpContext* c) { RollValues(c, 4, 1); }, {2, 3, 4, 1}},
      {"RollValues(4, 3)", [](InterpContext* c) { RollValues(c, 4, 3); }, {4, 1, 2, 3}},
      {"RollValues(4, 4)", [](InterpContext* c) { RollValues(c, 4, 4); }, {1, 2, 3, 4}},
      {"RollValues(4, 0)", [](InterpContext* c) { RollValues(c, 4, 0); }, {1, 2, 3, 4}},
      {"RollValues(2, 1)", [](InterpContext* c) { RollValues(c, 2, 1); }, {1, 2, 4, 3}},
      {"ReverseValues(4)", [](InterpContext* c) { ReverseValues(c, 4); }, {4, 3, 2, 1}},
      {"ReverseValues(3)", [](InterpContext* c) { ReverseValues(c, 3); }, {1, 4, 3, 2}},
      {"ReverseValues(1)", [](InterpContext* c) { ReverseValues(c, 1); }, {1, 2, 3, 4}},
      {"DeleteValues(1, 2)", [](InterpContext* c) { DeleteValues(c, 1, 2); }, {1, 4}},
      {"DeleteValues(0, 1) pops", [](InterpContext* c) { DeleteValues(c, 0, 1); }, {1, 2, 3}},
      {"DeleteValues(2, 0)", [](InterpContext* c) { DeleteValues(c, 2, 0); }, {1, 2, 3, 4}},
      {"DeleteValues(0, 4)", [](InterpContext* c) { DeleteValues(c, 0, 4); }, {}},
      {"DuplicateValues(1, 2)", [](InterpContext* c) { EXPECT_EQ(DuplicateValues(c, 1, 2), kOk); },
       {1, 2, 3, 4, 2, 3}},
      {"DuplicateValues(0, 0)", [](InterpContext* c) { EXPECT_EQ(DuplicateValues(c, 0, 0), kOk); },
       {1, 2, 3, 4}},
      {"SinkTopValue(1)", [](InterpContext* c) { SinkTopValue(c, 1); }, {1, 2, 3, 4}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh engine for each row, so that no row sees the values another one left.
    test::TestEngine engine;
    PushEachScalar(engine, {1, 2, 3, 4});
    InterpContext* ctx = engine.ctx();
    row.op(ctx);
    EXPECT_EQ(Scalars(ctx), row.after);
    // An empty text means the check found nothing to complain of; comparing it as a string puts
    // the complaint itself into the failure message.
    EXPECT_EQ(CheckValueStacks(ctx), "");
  }
}

// Above the scalar lie four values for which the roll has no payload units to move. The scalar at
// the bottom has one, and it must still be found once the entries above it have changed places.
TEST(StackOps, RollingValuesWithoutPayloadsMovesOnlyEntries) {
  test::TestEngine engine;
  for (const test::Build& b : {test::Scalar(7), test::Void(), test::Marker(-20),
                               test::Matrix(0, 0, {}), test::Null()})
    ASSERT_EQ(engine.Run(b), kOk);
  InterpContext* ctx = engine.ctx();
  const int used = ctx->dataUsed;
  // From the bottom the order becomes scalar, marker, empty matrix, null, void. The roll covers
  // four of the five values, so the scalar stays at index 0.
  RollValues(ctx, 4, 1);  // void goes to the top
  std::vector<StoredValue> values = Values(ctx);
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(values[1].flags, VAL_NAMED);
  EXPECT_EQ(values[4].flags, VAL_VOID);
  EXPECT_EQ(ctx->dataUsed, used);
  double x = 0;
  // Arguments are numbered from the top starting at 0, so number 4 of five values is the deepest
  // one, the scalar 7.
  ASSERT_EQ(GetRealScalarArg(ctx, 4, &x), kOk);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

// Random stacks of values of every size, and every rearranging operation
// against a vector of plain records.
TEST(StackOps, RandomRearrangementsAgreeWithAModel) {
  // The seed is fixed, so a failing step comes up again at the same number on the next run.
  std::mt19937 random(20240611);
  // Gives a number from 0 to n - 1, and 0 when n is zero or less, which also keeps the remainder
  // from dividing by zero.
  auto below = [&](int n) { return n <= 0 ? 0 : static_cast<int>(random() % unsigned(n)); };
  auto randomValue = [&]() -> test::Build {
    // The tag goes into the contents of scalars, matrices and integers, so that two values of the
    // same kind and size can mostly be told apart when they change places.
    const double tag = below(1000);
    switch (below(8)) {
      case 0: return test::Scalar(tag);
      case 1: {
        const int rows = 1 + below(4), columns = 1 + below(4);
        std::vector<double> re(rows * columns), im;
        for (double& x : re) x = tag + below(100);
        // About half of the matrices get an imaginary part, which doubles their payload; an empty
        // im stands for a real matrix.
        if (below(2)) im.assign(re.size(), -tag);
        return test::Matrix(rows, columns, re, im);
      }
      case 2: {
        std::string text(below(10), 'a');
        for (char& c : text) c = static_cast<char>('a' + below(26));
        return test::Text(text);
      }
      case 3: return test::Void();
      case 4: return test::Marker(-20 - below(10));
      case 5: return test::Matrix(0, 0, {});
      case 6: return test::Integers(2, false, {1, 3}, {int64_t(tag), 2, 3});
      default: return test::Raw(VAL_RESUME, below(50), test::Payload());
    }
  };

  test::TestEngine engine;
  // One record per value in the order of Values(), so the end of the vector is the top of the
  // stack.
  std::vector<StoredValue> model;
  for (int step = 0; step < 3000; ++step) {
    const int size = static_cast<int>(model.size());
    // With fewer than two values only a push is drawn. Otherwise 0 to 5 pick the cases below and 6
    // falls to the default, a pop. Above 30 values 7 can be drawn as well and also pops, which
    // raises the share of pops from one in seven to two in eight and holds the stack size down.
    const int choice = size < 2 ? 0 : below(size > 30 ? 8 : 7);
    std::string what;
    int sunk = -1;  // index of a value whose payload the model cannot know
    switch (choice) {
      case 0: {
        ASSERT_EQ(engine.Run(randomValue()), kOk);
        // The model learns the new record from the engine, so this step does not check the push
        // itself. What it does check is that the values underneath stayed as they were.
        model.push_back(Values(engine.ctx()).back());
        what = "push";
        break;
      }
      case 1: {
        const int n = 1 + below(size), k = below(n + 1);
        RollValues(engine.ctx(), n, k);
        // std::rotate makes the middle element the first of the range, so the k deepest of the top
        // n end up above the others. With n = 4 and k = 1, 1 2 3 4 becomes 2 3 4 1. A k equal to n
        // is a full turn and is passed as 0.
        std::rotate(model.end() - n, model.end() - n + (k < n ? k : 0), model.end());
        what = "roll " + std::to_string(n) + " " + std::to_string(k);
        break;
      }
      case 2: {
        const int n = below(size + 1);
        ReverseValues(engine.ctx(), n);
        std::reverse(model.end() - n, model.end());
        what = "reverse " + std::to_string(n);
        break;
      }
      case 3: {
        // keep is drawn first because it bounds count: the two together never exceed the size.
        // Both may be 0, and keep 0 with count equal to the size empties the stack.
        const int keep = below(size + 1), count = below(size - keep + 1);
        DeleteValues(engine.ctx(), keep, count);
        // With five values, keep 1 and count 2, this erases indexes 2 and 3 and leaves the top
        // value at index 4 to move down.
        model.erase(model.end() - keep - count, model.end() - keep);
        what = "delete " + std::to_string(keep) + " " + std::to_string(count);
        break;
      }
      case 4: {
        // At most four values are copied in one step, so a duplicate cannot double a large stack.
        const int depth = below(size + 1), count = below(std::min(size - depth, 4) + 1);
        ASSERT_EQ(engine.Run([&](InterpContext* c) { return DuplicateValues(c, depth, count); }),
                  kOk);
        // The copies go through a vector of their own because insert must not be given iterators
        // into the vector it is changing.
        std::vector<StoredValue> copies(model.end() - depth - count, model.end() - depth);
        model.insert(model.end(), copies.begin(), copies.end());
        what = "duplicate " + std::to_string(depth) + " " + std::to_string(count);
        break;
      }
      case 5: {
        // Only values that stay well-formed with any contents are sunk, so
        // that the stacks can still be checked afterwards.
        const StoredValue& top = model.back();
        // For a top value of another kind that has units, n is 0 and the sink does nothing.
        // Otherwise n runs from 0 to the size, and 0 and 1 leave the order alone.
        const int n = IsPlainNumeric(top.flags) || top.size == 0 ? below(size + 1) : 0;
        SinkTopValue(engine.ctx(), n);
        if (n > 1) {
          // The top value moves to the deepest place of the top n and the others each go up by
          // one. With five values and n = 3 it lands at index 2, which is size - n.
          std::rotate(model.end() - n, model.end() - 1, model.end());
          sunk = size - n;
        }
        what = "sink " + std::to_string(n);
        break;
      }
      default: {
        DeleteValues(engine.ctx(), 0, 1);
        model.pop_back();
        what = "pop";
        break;
      }
    }
    SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
    InterpContext* ctx = engine.ctx();
    std::vector<StoredValue> actual = Values(ctx);
    // Must stop the test on a mismatch, since the lines below index both vectors with the same
    // number.
    ASSERT_EQ(actual.size(), model.size());
    if (sunk >= 0) {
      // The sunk value keeps its entry and size; its units hold whatever lay there.
      EXPECT_EQ(actual[sunk].size, model[sunk].size);
      EXPECT_EQ(actual[sunk].flags, model[sunk].flags);
      // Taking over the contents lets the full comparison below succeed, and later steps then
      // follow these contents like those of any other value.
      model[sunk].payload = actual[sunk].payload;
    }
    ASSERT_EQ(actual, model);
    ASSERT_EQ(CheckValueStacks(ctx), "");
  }
}

// The three rows are one entry word short, one data unit short and an exact fit. They show that
// each stack has its own limit and status, and that the last free word and unit may be used.
TEST(StackOps, DuplicateRefusesWithoutRoomAndMayFillTheStacks) {
  struct Row {
    int typeWords, dataUnits, status;
  };
  // Copying a scalar and a 1x4 matrix takes 6 entry words and 5 units.
  const Row rows[] = {{5, 5, kStackOverflow}, {6, 4, kDataOverflow}, {6, 5, kOk}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typeWords * 100 + row.dataUnits);
    test::TestEngine engine;
    ASSERT_EQ(engine.Run(test::Scalar(1)), kOk);
    ASSERT_EQ(engine.Run(test::Matrix(1, 4, {2, 3, 4, 5})), kOk);
    ASSERT_EQ(engine.Run(test::Text("top")), kOk);
    // Comes after the pushes, so that the limits describe the room left for the copies alone.
    test::LimitRoom(engine, row.typeWords, row.dataUnits);
    InterpContext* ctx = engine.ctx();
    const test::StackSnapshot before(ctx);
    EXPECT_EQ(DuplicateValues(ctx, 1, 2), row.status);
    if (row.status != kOk) {
      // A refused duplicate must leave no trace: neither entries nor units may have been half
      // copied.
      EXPECT_EQ(before.Differences(ctx), "");
      continue;
    }
    EXPECT_EQ(ctx->dataUsed, ctx->dataCapacity);
    EXPECT_EQ(ctx->typeTop, ctx->typeCapacity);
    std::vector<StoredValue> values = Values(ctx);
    ASSERT_EQ(values.size(), 5u);
    // Depth 1 skips the text on top, so the copies at indexes 3 and 4 are of the scalar and the
    // matrix, in that order.
    EXPECT_EQ(values[3], values[0]);
    EXPECT_EQ(values[4], values[1]);
    EXPECT_EQ(CheckValueStacks(ctx), "");
  }
}

TEST(StackOps, RestoringAPoppedValueUndoesThePop) {
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(test::Scalar(1)), kOk);
  ASSERT_EQ(engine.Run(test::Matrix(2, 2, {1, 2, 3, 4}, {5, 6, 7, 8})), kOk);
  InterpContext* ctx = engine.ctx();
  const std::vector<StoredValue> before = Values(ctx);
  DeleteValues(ctx, 0, 1);
  ASSERT_EQ(Values(ctx).size(), 1u);
  // Follows the pop directly. A push in between could write over the entry and units of the popped
  // value, which the restore relies on still being there.
  RestorePoppedValue(ctx);
  EXPECT_EQ(Values(ctx), before);
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

TEST(StackOps, SinkingPlacesABufferUnderTheArguments) {
  test::TestEngine engine;
  for (const test::Build& b : {test::Scalar(1), test::Text("xy"), test::Matrix(1, 3, {3, 4, 5})})
    ASSERT_EQ(engine.Run(b), kOk);
  const std::vector<StoredValue> arguments = Values(engine.ctx());
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushBlob(c, BLOB_WORK, 24, nullptr); }), kOk);
  InterpContext* ctx = engine.ctx();
  // Four values are involved, the buffer and the three arguments, so the buffer goes from the top
  // to index 0 and each argument moves up by one.
  SinkTopValue(ctx, 4);
  std::vector<StoredValue> values = Values(ctx);
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0].flags, VAL_BLOB);
  EXPECT_EQ(values[0].aux, BLOB_WORK);
  // Sizes are counted in units of 8 bytes: the 24 bytes asked for make 3 units.
  EXPECT_EQ(values[0].size, 3);
  EXPECT_EQ(std::vector<StoredValue>(values.begin() + 1, values.end()), arguments);
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

TEST(StackOps, ScratchSpaceLiesAtTheFarEndOfTheFreeUnits) {
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(test::Scalar(1)), kOk);
  test::LimitRoom(engine, 30, 7);
  InterpContext* ctx = engine.ctx();
  const test::StackSnapshot before(ctx);
  void* scratch = nullptr;
  // Eight units are one more than the seven left. The pointer must stay null, so a caller cannot
  // mistake a refused request for space.
  EXPECT_EQ(GetScratchSpace(ctx, 8, &scratch), kDataOverflow);
  EXPECT_EQ(scratch, nullptr);
  ASSERT_EQ(GetScratchSpace(ctx, 7, &scratch), kOk);
  EXPECT_EQ(scratch, DataStack(ctx) + ctx->dataUsed);  // exactly the free units
  ASSERT_EQ(GetScratchSpace(ctx, 4, &scratch), kOk);
  // A request smaller than the free room is placed against the upper end: 4 of the 7 units are
  // given, and 3 stay free between the top of the stack and the scratch space.
  EXPECT_EQ(scratch, DataStack(ctx) + ctx->dataCapacity - 4);
  // A request for nothing succeeds and does not need a place to store the pointer.
  EXPECT_EQ(GetScratchSpace(ctx, 0, nullptr), kOk);
  int bytes = 0;
  void* first = nullptr;
  GetFreeDataSpace(ctx, &bytes, &first);
  // Seven free units of 8 bytes each.
  EXPECT_EQ(bytes, 56);
  EXPECT_EQ(first, DataStack(ctx) + ctx->dataUsed);
  EXPECT_EQ(before.Differences(ctx), "");

  // Not reserved, but left intact by pushes that stay below it.
  const uint64_t pattern[4] = {1, 2, 3, 4};
  std::memcpy(scratch, pattern, sizeof pattern);
  double* re = nullptr;
  // The 3 units of the matrix fill exactly the gap below the 4 scratch units. One more element
  // would reach into the pattern.
  ASSERT_EQ(PushMatrix(ctx, 1, 3, &re, nullptr), kOk);
  EXPECT_EQ(std::memcmp(scratch, pattern, sizeof pattern), 0);
}

// --- Named arguments -----------------------------------------------------------------

TEST(NamedArgs, FoundReadAndRemoved) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  const int tol = ctx->idTol;
  for (const test::Build& b : {test::Scalar(1), test::Marker(tol), test::Scalar(2)})
    ASSERT_EQ(engine.Run(b), kOk);
  ctx = engine.ctx();
  EXPECT_TRUE(HasNamedArgs(ctx, 3));
  // The result is the position of the value, not of its marker, counted from 0 at the top. The
  // scalar 2 lies directly above the marker, so it is 0; -1 means not found.
  EXPECT_EQ(FindNamedArg(ctx, 3, tol), 0);
  EXPECT_EQ(FindNamedArg(ctx, 3, ctx->idType), -1);
  EXPECT_EQ(FindNamedArg(ctx, 3, 0), -1);
  // With nargin 1 the marker is not among the arguments.
  EXPECT_FALSE(HasNamedArgs(ctx, 1));
  const test::StackSnapshot before(ctx);
  double x = 0;
  EXPECT_EQ(GetNamedRealScalar(ctx, 1, tol, &x), kUnknownNamedArg);
  EXPECT_EQ(before.Differences(ctx), "");
  // A successful read also takes the marker and its value off the stack, so only the positional
  // argument 1 is left below.
  ASSERT_EQ(GetNamedRealScalar(ctx, 3, tol, &x), kOk);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(Scalars(ctx), std::vector<double>{1});
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

// A marker counts only with a value above it. Here it is the topmost value, so it names nothing.
TEST(NamedArgs, AMarkerWithoutAValueIsNotSeen) {
  test::TestEngine engine;
  const int tol = engine.ctx()->idTol;
  for (const test::Build& b : {test::Scalar(1), test::Marker(tol)}) ASSERT_EQ(engine.Run(b), kOk);
  InterpContext* ctx = engine.ctx();
  EXPECT_FALSE(HasNamedArgs(ctx, 2));
  EXPECT_EQ(FindNamedArg(ctx, 2, tol), -1);
}

TEST(NamedArgs, TheDeepestOfTwoOfTheSameNameIsTaken) {
  test::TestEngine engine;
  const int tol = engine.ctx()->idTol;
  for (const test::Build& b : {test::Scalar(1), test::Marker(tol), test::Scalar(2),
                               test::Marker(tol), test::Scalar(3)})
    ASSERT_EQ(engine.Run(b), kOk);
  InterpContext* ctx = engine.ctx();
  // From the top the stack reads 3, marker, 2, marker, 1, so the value of the deeper marker is at
  // position 2.
  EXPECT_EQ(FindNamedArg(ctx, 5, tol), 2);
  double x = 0;
  ASSERT_EQ(GetNamedRealScalar(ctx, 5, tol, &x), kOk);
  EXPECT_EQ(x, 2);
  std::vector<StoredValue> values = Values(ctx);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[1].flags, VAL_NAMED);
  // Only the first pair was removed. The second is still there and would be found by another read
  // of the same name.
  EXPECT_EQ(FindNamedArg(ctx, 3, tol), 0);
}

TEST(NamedArgs, ReadersOfEveryKind) {
  struct Row {
    const char* what;
    test::Build value;
    std::function<int(InterpContext*, int name)> read;
    int status;
  };
  // The readers write to these through references, and the last two are looked at only after all
  // rows have run. The absent name comes after the row that sets truth to 1, so it also shows that
  // this refusal does not clear the result.
  int32_t integer = 0;
  uint8_t truth = 0;
  double x = 0;
  const Row rows[] = {
      {"real scalar from a string", test::Text("no"),
       [&](InterpContext* c, int n) { return GetNamedRealScalar(c, 3, n, &x); }, kWrongType},
      {"real scalar from [1 2]", test::Matrix(1, 2, {1, 2}),
       [&](InterpContext* c, int n) { return GetNamedRealScalar(c, 3, n, &x); }, kNonScalarArg},
      {"integer from 2.5", test::Scalar(2.5),
       [&](InterpContext* c, int n) { return GetNamedIntScalar(c, 3, n, false, &integer); },
       kNonIntArg},
      {"unsigned integer from uint8(200)", test::Integers(1, true, {}, {200}),
       [&](InterpContext* c, int n) { return GetNamedIntScalar(c, 3, n, true, &integer); }, kOk},
      {"truth from []", test::Matrix(0, 0, {}),
       [&](InterpContext* c, int n) { return GetNamedBool(c, 3, n, &truth); }, kWrongType},
      {"truth from true", test::Logicals({}, {1}),
       [&](InterpContext* c, int n) { return GetNamedBool(c, 3, n, &truth); }, kOk},
      {"an absent name", test::Scalar(1),
       [&](InterpContext* c, int) { return GetNamedBool(c, 3, c->idDim, &truth); },
       kUnknownNamedArg},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    test::TestEngine engine;
    const int name = engine.ctx()->idType;
    for (const test::Build& b : {test::Scalar(1), test::Marker(name), row.value})
      ASSERT_EQ(engine.Run(b), kOk);
    InterpContext* ctx = engine.ctx();
    const test::StackSnapshot before(ctx);
    // Each reader is given three arguments: the scalar 1, the marker and the value under test.
    EXPECT_EQ(row.read(ctx, name), row.status);
    if (row.status != kOk) {
      // A refused read leaves the marker and its value on the stack, unlike a successful one.
      EXPECT_EQ(before.Differences(ctx), "");
    } else {
      EXPECT_EQ(Scalars(ctx), std::vector<double>{1});
    }
  }
  EXPECT_EQ(integer, 200);
  EXPECT_EQ(truth, 1);
}

}  // namespace
}  // namespace oxe
