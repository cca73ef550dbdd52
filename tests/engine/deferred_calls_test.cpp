// Posting deferred calls from outside the interpreter and their running
// between instructions: the queue's bound, order, packed language calls with
// and without arguments, and a failing packed call that leaves no trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/tasks/deferred_calls.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"
#include "support/value_builders.h"

namespace oxe {
namespace {

std::vector<int> ran;

int RecordRun(InterpContext*, void* data) {
  ran.push_back(static_cast<int>(reinterpret_cast<intptr_t>(data)));
  return kOk;
}

void* Tag(int n) { return reinterpret_cast<void*>(static_cast<intptr_t>(n)); }

DeferredCallPoster PosterOf(test::TestEngine& engine) {
  DeferredCallPoster poster{};
  GetDeferredCallPoster(engine.ctx(), &poster);
  return poster;
}

TEST(DeferredCalls, SixteenPostsThenFalseUntilOneHasRun) {
  ran.clear();
  test::TestEngine engine;
  test::OxeSession session(engine);
  for (int k = 1; k <= kDeferredQueueSize; ++k)
    EXPECT_TRUE(PostDeferredFunction(PosterOf(engine), &RecordRun, Tag(k))) << k;
  EXPECT_FALSE(PostDeferredFunction(PosterOf(engine), &RecordRun, Tag(17)));
  EXPECT_FALSE(PostDeferredFunction(PosterOf(engine), nullptr, Tag(18)));
  EXPECT_EQ(session.Run("x = 1;").status, kOk);
  ASSERT_FALSE(ran.empty());
  EXPECT_TRUE(PostDeferredFunction(PosterOf(engine), &RecordRun, Tag(19)));
  session.Run("for k = 1:40, x = x + 1; end");
  // Every entry ran once, in posting order.
  std::vector<int> expected;
  for (int k = 1; k <= kDeferredQueueSize; ++k) expected.push_back(k);
  expected.push_back(19);
  EXPECT_EQ(ran, expected);
  EXPECT_EQ(engine.ctx()->deferredCount, 0);
}

TEST(DeferredCalls, AResolverFindsTheContext) {
  ran.clear();
  test::TestEngine engine;
  static test::TestEngine* current = nullptr;
  current = &engine;
  int handle = 0;
  SetContextResolver(engine.ctx(), [](void* target) {
    return *static_cast<int*>(target) == 0 ? current->ctx() : nullptr;
  }, &handle);
  const DeferredCallPoster poster = PosterOf(engine);
  EXPECT_EQ(poster.target, &handle);
  EXPECT_TRUE(poster.postFunction(poster, &RecordRun, Tag(7)));
  handle = 1;  // the resolver no longer knows it
  EXPECT_FALSE(poster.postFunction(poster, &RecordRun, Tag(8)));
  test::OxeSession session(engine);
  session.Run("x = 1;");
  EXPECT_EQ(ran, std::vector<int>{7});
}

// Packs the call of the function named `function` with string arguments.
std::vector<unsigned char> PackCall(test::TestEngine& engine, const std::string& function,
                                    const std::vector<std::string>& args,
                                    DeferredCallPoster* poster) {
  std::vector<unsigned char> buffer;
  const int n = static_cast<int>(args.size());
  EXPECT_EQ(engine.Run([&](InterpContext* ctx) {
    const StackMark mark(ctx);
    if (int s = test::Text(function)(ctx)) return mark.Restore(ctx, s);
    for (const std::string& a : args)
      if (int s = test::Text(a)(ctx)) return mark.Restore(ctx, s);
    int bytes = 0;
    if (int s = GetDeferredCallSize(ctx, n, n, &bytes)) return mark.Restore(ctx, s);
    buffer.assign(static_cast<size_t>(bytes), 0);
    const int s = PackDeferredCall(ctx, n, n, poster, buffer.data());
    mark.Restore(ctx);
    return s;
  }), kOk);
  return buffer;
}

// The value stack after `text` ran in a fresh engine with nothing posted
// (its variables live there).
int32_t TopWithoutPosts(const std::string& text) {
  test::TestEngine engine;
  test::OxeSession session(engine);
  session.Run(text);
  return engine.ctx()->typeTop;
}

TEST(DeferredCalls, PackedCallsRunWithTheirArguments) {
  test::TestEngine engine;
  engine.addFunctionSource("greet", "function greet\n  disp('greetings')\n");
  DeferredCallPoster poster{};
  std::vector<unsigned char> show = PackCall(engine, "fprintf", {"%s-%s\n", "a", "b"}, &poster);
  std::vector<unsigned char> greet = PackCall(engine, "greet", {}, &poster);
  EXPECT_TRUE(poster.postValues(poster, show.data()));
  EXPECT_TRUE(PostDeferredValues(poster, greet.data()));
  test::OxeSession session(engine);
  const std::string text = "x = 1; y = 2; disp(x + y)";
  const test::OxeOutcome run = session.Run(text);
  EXPECT_EQ(run.status, kOk) << run.err;
  // One entry runs before each instruction: the second call is entered
  // before the first instruction of the first one, so it writes first.
  EXPECT_EQ(run.out, "greetings\na-b\n         3\n");
  EXPECT_EQ(engine.ctx()->typeTop, TopWithoutPosts(text));
}

// A call that cannot be set up (no such function, a function value that
// is not one) is dropped silently; an error raised while the called function
// runs is an error of the running program like any other.
TEST(DeferredCalls, AFailingPackedCallIsDroppedWithoutATrace) {
  test::TestEngine engine;
  engine.addFunctionSource("broken", "function broken(a)\n  error('inside');\n");
  DeferredCallPoster poster{};
  std::vector<unsigned char> missing = PackCall(engine, "nosuchfunction", {"x"}, &poster);
  std::vector<unsigned char> empty = PackCall(engine, "", {}, &poster);
  EXPECT_TRUE(PostDeferredValues(poster, missing.data()));
  EXPECT_TRUE(PostDeferredValues(poster, empty.data()));
  test::OxeSession session(engine);
  const std::string text = "x = 1; y = 2; z = 3; disp(x + y + z)";
  test::OxeOutcome run = session.Run(text);
  EXPECT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(run.out, "         6\n");
  EXPECT_EQ(engine.ctx()->typeTop, TopWithoutPosts(text));
  EXPECT_EQ(engine.ctx()->deferredCount, 0);

  std::vector<unsigned char> broken = PackCall(engine, "broken", {"x"}, &poster);
  EXPECT_TRUE(PostDeferredValues(poster, broken.data()));
  run = session.Run("disp(1)");
  EXPECT_NE(run.err.find("inside"), std::string::npos) << run.err;
  run = session.Run("disp(2)");
  EXPECT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(run.out, "         2\n");
}

TEST(DeferredCalls, SizesAndPackingCheckTheirPositions) {
  test::TestEngine engine;
  EXPECT_EQ(engine.Run([](InterpContext* ctx) {
    const StackMark mark(ctx);
    test::Text("disp")(ctx);
    test::Text("hello")(ctx);
    int bytes = 0;
    EXPECT_EQ(GetDeferredCallSize(ctx, 1, 1, &bytes), kOk);
    // Four times the images: the string headers and payloads, the count unit
    // always inside.
    EXPECT_GE(bytes, 8 + 2 * 16);
    EXPECT_EQ(bytes % 32, 0);
    EXPECT_EQ(GetDeferredCallSize(ctx, 0, 1, &bytes), kBadArg);  // function among its arguments
    EXPECT_EQ(GetDeferredCallSize(ctx, 1, -1, &bytes), kBadArg);
    EXPECT_EQ(GetDeferredCallSize(ctx, ctx->typeTop / kEntryWords, 0, &bytes), kBadArg);
    DeferredCallPoster poster{};
    std::vector<unsigned char> buffer(512);
    EXPECT_EQ(PackDeferredCall(ctx, ctx->typeTop / kEntryWords, 0, &poster, buffer.data()), kBadArg);
    EXPECT_EQ(PackDeferredCall(ctx, 1, 300, &poster, buffer.data()), kBadArg);
    mark.Restore(ctx);
    return kOk;
  }), kOk);
}

}  // namespace
}  // namespace oxe
