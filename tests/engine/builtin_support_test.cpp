// What builtins share: the argument-count check, the array reader, results
// that replace their arguments, and scratch held at the far end of the free
// data stack while values are pushed (given back in order, refusing pushes
// that would reach it, and counted in the room asked of the host).
#include <gtest/gtest.h>

#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/context.h"
#include "engine/values/push.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "support/test_host.h"
#include "support/used_stacks.h"
#include "support/value_builders.h"
#include "support/value_test_support.h"

namespace oxe {
namespace {

TEST(CheckArgCount, TooFewTooManyOrWithin) {
  struct Case {
    int n, least, most, status;
  };
  for (const Case& c : {Case{0, 1, 2, kTooFewArgin}, Case{1, 1, 2, kOk}, Case{2, 1, 2, kOk},
                        Case{3, 1, 2, kTooManyArgin}, Case{5, 2, kUnboundedArgs, kOk},
                        Case{1, 2, kUnboundedArgs, kTooFewArgin}, Case{0, 0, 0, kOk},
                        Case{1, 0, 0, kTooManyArgin}})
    EXPECT_EQ(CheckArgCount(c.n, c.least, c.most), c.status) << c.n << " in " << c.least << ".." << c.most;
}

TEST(ReadArrayArg, ArraysOfEveryClassAndNothingElse) {
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(test::Matrix(2, 3, {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, -1})), kOk);
  ArrayView v;
  ASSERT_EQ(ReadArrayArg(engine.ctx(), 0, &v), kOk);
  EXPECT_EQ(v.code, ELEM_DOUBLE_COMPLEX);
  EXPECT_EQ(v.nd, 2);
  EXPECT_EQ(v.dims[0], 2);
  EXPECT_EQ(v.dims[1], 3);
  EXPECT_EQ(ElementAsDouble(v, 4), 5);
  EXPECT_EQ(ImaginaryAsDouble(v, 5), -1);

  ASSERT_EQ(engine.Run(test::Integers(2, true, {1, 2}, {65535, 7})), kOk);
  ASSERT_EQ(ReadArrayArg(engine.ctx(), 0, &v), kOk);
  EXPECT_EQ(ElementAsDouble(v, 0), 65535);
  EXPECT_EQ(ImaginaryAsDouble(v, 0), 0);
  ASSERT_EQ(engine.Run(test::Integers(8, true, {1, 1}, {-1})), kOk);
  ASSERT_EQ(ReadArrayArg(engine.ctx(), 0, &v), kOk);
  EXPECT_EQ(ElementAsDouble(v, 0), 18446744073709551615.0);  // unsigned, not -1
  ASSERT_EQ(engine.Run(test::Singles({1, 1}, {0.5f}, {-2.0f})), kOk);
  ASSERT_EQ(ReadArrayArg(engine.ctx(), 0, &v), kOk);
  EXPECT_EQ(ElementAsDouble(v, 0), 0.5);
  EXPECT_EQ(ImaginaryAsDouble(v, 0), -2);
  ASSERT_EQ(engine.Run(test::Text("hi")), kOk);
  ASSERT_EQ(ReadArrayArg(engine.ctx(), 0, &v), kOk);
  EXPECT_EQ(v.kind, BLOB_CHAR);
  EXPECT_EQ(ElementAsDouble(v, 1), 'i');

  ASSERT_EQ(engine.Run(test::StructOneField()), kOk);
  EXPECT_EQ(ReadArrayArg(engine.ctx(), 0, &v), kWrongType);
  ASSERT_EQ(engine.Run(test::Null()), kOk);
  EXPECT_EQ(ReadArrayArg(engine.ctx(), 0, &v), kWrongType);
}

TEST(ReplaceArgs, TheResultTakesTheArgumentsPlaceOrNothingChanges) {
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(test::Scalar(1)), kOk);
  ASSERT_EQ(engine.Run(test::Scalar(2)), kOk);
  InterpContext* ctx = engine.ctx();
  const int32_t top = ctx->typeTop;
  EXPECT_EQ(ReplaceArgs(ctx, 2, PushRealScalar(ctx, 7)), kOk);
  EXPECT_EQ(ctx->typeTop, top - kEntryWords);
  double x = 0;
  ASSERT_EQ(GetRealScalarArg(ctx, 0, &x), kOk);
  EXPECT_EQ(x, 7);

  const test::UsedStacks before(ctx);
  EXPECT_EQ(ReplaceArgs(ctx, 1, kDataOverflow), kDataOverflow);
  EXPECT_EQ(before.Differences(ctx), "");
}

TEST(EndWithoutResult, ArgumentsGoAndVoidOnlyForNoOutput) {
  for (const int nargout : {0, -1}) {
    test::TestEngine engine;
    const int32_t base = engine.ctx()->typeTop;
    ASSERT_EQ(engine.Run(test::Scalar(1)), kOk);
    ASSERT_EQ(engine.Run(test::Scalar(2)), kOk);
    EXPECT_EQ(EndWithoutResult(engine.ctx(), 2, nargout), kOk);
    EXPECT_EQ(engine.ctx()->typeTop, base + (nargout < 0 ? kEntryWords : 0)) << nargout;
  }
}

// A held area of `units`, filled with a pattern it must keep.
void FillHeld(HeldScratch& held, uint64_t seed) {
  for (int32_t k = 0; k < held.units(); ++k) held.Data()[k] = seed + k;
}
bool Kept(const HeldScratch& held, uint64_t seed) {
  for (int32_t k = 0; k < held.units(); ++k)
    if (held.Data()[k] != seed + k) return false;
  return true;
}

TEST(HeldScratch, ClosesTheFarEndWhilePushesGoOnBelowIt) {
  test::TestEngine engine;
  test::LimitRoom(engine, 3 * 64, 40);
  InterpContext* ctx = engine.ctx();
  const int32_t capacity = ctx->dataCapacity;
  {
    HeldScratch held(ctx);
    ASSERT_EQ(held.Take(20), kOk);
    EXPECT_EQ(ctx->dataCapacity, capacity - 20);
    EXPECT_EQ(held.Data(), DataStack(ctx) + capacity - 20);
    FillHeld(held, 1000);
    // A push that fits below it goes on; one that would reach it is refused
    // and changes nothing.
    double* re = nullptr;
    ASSERT_EQ(PushMatrix(ctx, 1, 10, &re, nullptr), kOk);
    for (int k = 0; k < 10; ++k) re[k] = -1;
    const test::UsedStacks before(ctx);
    EXPECT_EQ(PushMatrix(ctx, 1, 11, &re, nullptr), kDataOverflow);
    EXPECT_EQ(before.Differences(ctx), "");
    EXPECT_TRUE(Kept(held, 1000));
    DeleteValues(ctx, 0, 1);
    EXPECT_TRUE(Kept(held, 1000));
  }
  EXPECT_EQ(ctx->dataCapacity, capacity);
  // Given back, the room is there again.
  double* re = nullptr;
  EXPECT_EQ(PushMatrix(ctx, 1, 30, &re, nullptr), kOk);
}

TEST(HeldScratch, NestedAreasGoBackInTheReverseOrder) {
  test::TestEngine engine;
  test::LimitRoom(engine, 3 * 64, 64);
  InterpContext* ctx = engine.ctx();
  const int32_t capacity = ctx->dataCapacity;
  HeldScratch outer(ctx);
  ASSERT_EQ(outer.Take(8), kOk);
  FillHeld(outer, 10);
  {
    HeldList<int32_t> list(ctx);
    ASSERT_EQ(list.Reserve(5), kOk);  // 3 units
    EXPECT_EQ(ctx->dataCapacity, capacity - 8 - 3);
    for (int k = 0; k < 5; ++k) list.Append(k * k);
    EXPECT_EQ(list.size(), 5);
    EXPECT_EQ(list[4], 16);
    EXPECT_EQ(reinterpret_cast<uint64_t*>(list.Data()) + 3, outer.Data());
  }
  EXPECT_EQ(ctx->dataCapacity, capacity - 8);
  EXPECT_TRUE(Kept(outer, 10));
  outer.GiveBack();
  EXPECT_EQ(ctx->dataCapacity, capacity);
  outer.GiveBack();  // once only
  EXPECT_EQ(ctx->dataCapacity, capacity);
}

TEST(HeldScratch, TooLittleRoomIsThreeWithTheBlockThatWouldHoldIt) {
  test::TestEngine engine;
  test::LimitRoom(engine, 3 * 64, 40);
  InterpContext* ctx = engine.ctx();
  const int32_t capacity = ctx->dataCapacity;
  ctx->roomWanted = 0;
  HeldScratch held(ctx);
  EXPECT_EQ(held.Take(41), kDataOverflow);
  EXPECT_EQ(ctx->dataCapacity, capacity);
  EXPECT_EQ(held.units(), 0);
  EXPECT_GT(ctx->roomWanted, 0);
  // No block could hold a count past 32 bits.
  EXPECT_EQ(held.Take(int64_t{1} << 33), kObjectTooLarge);
  EXPECT_EQ(ctx->dataCapacity, capacity);
}

// Scratch taken for the moment, without holding it, answers the same way.
TEST(TakeScratch, TooLittleRoomIsThreeAndACountPast32BitsTooLarge) {
  test::TestEngine engine;
  test::LimitRoom(engine, 3 * 64, 40);
  InterpContext* ctx = engine.ctx();
  const int32_t capacity = ctx->dataCapacity;
  ctx->roomWanted = 0;
  void* at = nullptr;
  EXPECT_EQ(TakeScratch(ctx, 41, &at), kDataOverflow);
  EXPECT_GT(ctx->roomWanted, 0);
  EXPECT_EQ(TakeScratch(ctx, (int64_t{1} << 31) + 1, &at), kObjectTooLarge);
  EXPECT_EQ(TakeScratch(ctx, 8, &at), kOk);
  EXPECT_EQ(ctx->dataCapacity, capacity);
}

// A push refused while an area is held asks the host for room for both: the
// area's units more than the same refusal without it.
TEST(HeldScratch, ARefusalWhileHeldAsksForTheHeldUnitsToo) {
  int64_t wanted[2] = {};
  for (const int held : {0, 1}) {
    test::TestEngine engine;
    test::LimitRoom(engine, 3 * 64, 40);
    InterpContext* ctx = engine.ctx();
    ctx->roomWanted = 0;
    HeldScratch area(ctx);
    if (held) {
      ASSERT_EQ(area.Take(16), kOk);
    }
    double* re = nullptr;
    ASSERT_EQ(PushMatrix(ctx, 1, 50, &re, nullptr), kDataOverflow);
    area.GiveBack();
    wanted[held] = ctx->roomWanted;
  }
  ASSERT_GT(wanted[0], 0);
  EXPECT_EQ(wanted[1], wanted[0] + 8 * 16);
}

// The repeat the host makes after growing to the room asked for finds the
// held area and the push both.
TEST(HeldScratch, TheRepeatAfterGrowthFits) {
  test::TestEngine engine;
  test::LimitRoom(engine, 3 * 64, 40);
  const auto op = [](InterpContext* ctx) -> int {
    HeldScratch area(ctx);
    if (const int status = area.Take(30)) return status;
    double* re = nullptr;
    if (const int status = PushMatrix(ctx, 1, 30, &re, nullptr)) return status;
    return kOk;
  };
  EXPECT_EQ(op(engine.ctx()), kDataOverflow);
  ASSERT_TRUE(engine.Grow(kDataOverflow));
  EXPECT_EQ(op(engine.ctx()), kOk);
}

}  // namespace
}  // namespace oxe
