// The engine API table at the head of the context.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/api.h"
#include "engine/context.h"
#include "engine/code/identifiers.h"
#include "engine/status.h"
#include "support/test_host.h"

namespace oxe {
namespace {

// Checks the table of function pointers through which the engine is called. Layout is pinned at
// compile time; the other tests start an engine, take a slot from its context, cast it to the
// function's signature and call it. Slots that are not built are still filled, with functions that
// answer a fixed result, so a null check cannot tell them apart and IsApiSlotBuilt has to.
TEST(EngineApi, IsTheFirstMemberOfTheContext) {
  static_assert(offsetof(InterpContext, api) == 0);
  // Indices run from 0 to 128, so the table is 129 pointers and nothing else.
  static_assert(sizeof(EngineApi) == 129 * sizeof(void*));
  static_assert(kApiWriteToFd == 115 && kApiPackDeferredCall == 128);
}

TEST(EngineApi, EverySlotButSeventyFiveIsFilled) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  for (int slot = 0; slot < kApiSlotCount; ++slot) {
    if (slot == kApiReserved75) EXPECT_EQ(ctx->api.slot[slot], nullptr);
    else EXPECT_NE(ctx->api.slot[slot], nullptr) << "slot " << slot;
  }
  auto version = reinterpret_cast<const char* (*)()>(ctx->api.slot[kApiGetEngineVersion]);
  EXPECT_STREQ(version(), "OXE 6.1");
}

TEST(EngineApi, WiredSlotsAreTheEngineFunctions) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  auto intern = reinterpret_cast<int (*)(InterpContext*, const char*, int, int, int*)>(
      ctx->api.slot[kApiInternIdentifier]);
  auto find = reinterpret_cast<int (*)(InterpContext*, const char*, int)>(
      ctx->api.slot[kApiFindIdentifier]);
  int id = 0;
  // The name is added through the table and then looked up through the table and directly. Equal
  // ids show that both routes reach the same identifiers.
  ASSERT_EQ(intern(ctx, "viaTable", -1, 32, &id), kOk);
  EXPECT_EQ(find(ctx, "viaTable", -1), id);
  EXPECT_EQ(FindIdentifier(ctx, "viaTable", -1), id);
  EXPECT_TRUE(IsApiSlotBuilt(kApiInternIdentifier));
}

TEST(EngineApi, SlotsNotBuiltAnswerNotSupported) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  for (int slot : {kApiPushRealScalar, kApiExecuteBytecode, kApiMakeList}) {
    // A slot that has been built is passed over, so the list need not shrink as functions are
    // added.
    if (IsApiSlotBuilt(slot)) continue;
    auto call = reinterpret_cast<int (*)(InterpContext*)>(ctx->api.slot[slot]);
    EXPECT_EQ(call(ctx), kNotSupported) << "slot " << slot;
  }
  // Slots answering a value answer nothing rather than a status.
  if (!IsApiSlotBuilt(kApiIsString)) {
    auto isString = reinterpret_cast<intptr_t (*)(InterpContext*)>(ctx->api.slot[kApiIsString]);
    EXPECT_EQ(isString(ctx), 0);
  }
}

TEST(EngineApi, SurvivesAMoveOfTheBlock) {
  test::TestEngine engine(kMinimumBlockSize, false);
  ASSERT_TRUE(engine.Grow(0));
  // The context is asked for after Grow, because a pointer taken earlier could still point at the
  // old block.
  InterpContext* ctx = engine.ctx();
  auto version = reinterpret_cast<const char* (*)()>(ctx->api.slot[kApiGetEngineVersion]);
  EXPECT_STREQ(version(), "OXE 6.1");
}

}  // namespace
}  // namespace oxe
