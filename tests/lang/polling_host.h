// The host's break poll for the tables that break, or post a deferred call,
// at each poll of a run in turn, and compare the run with its general form.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/frames/frames.h"
#include "engine/status.h"
#include "engine/tasks/deferred_calls.h"
#include "support/oxe_runner.h"

namespace oxe::test {

// Answers yes at its k-th question (never when k is 0), or posts a deferred
// call there instead; counts every question, and notes where each deferred
// call ran (the question and the current frame's line, -2 outside frames).
struct PollingHost {
  explicit PollingHost(TestEngine& host, int breakAt = 0, bool post = false)
      : engine(&host), k(breakAt), postInstead(post) {}
  TestEngine* engine = nullptr;  // its context moves as its block grows
  int k = 0;
  bool postInstead = false;
  int asked = 0;
  std::vector<int> deferredRanAt;
  static bool Poll(void* data) {
    auto* self = static_cast<PollingHost*>(data);
    if (++self->asked != self->k) return false;
    if (!self->postInstead) return true;
    DeferredCallPoster poster{};
    GetDeferredCallPoster(self->engine->ctx(), &poster);
    EXPECT_TRUE(PostDeferredFunction(poster, &Deferred, self));
    return false;
  }
  static int Deferred(InterpContext* ctx, void* data) {
    auto* self = static_cast<PollingHost*>(data);
    self->deferredRanAt.push_back(self->asked);
    self->deferredRanAt.push_back(ctx->currentFrame >= 0 ? FrameAt(ctx, ctx->currentFrame)[kFrameCurrentLine] : -2);
    return kOk;
  }
};

// What a polled run ended with, and a plain command after it in the same
// session.
struct PolledRun {
  OxeOutcome outcome;
  OxeOutcome after;
  int asked = 0;
  std::vector<int> deferredRanAt;
};

// Where a polled run broke, or had a deferred call posted, for messages.
inline std::string PolledAt(const std::string& text, bool postInstead, int k) {
  return text + (postInstead ? ", posted at poll " : ", break at poll ") + std::to_string(k);
}

// Two runs of one text polled alike ended alike: status, output, errors,
// what the command after them showed, the polls asked and where the
// deferred calls ran.
inline void ExpectSamePolledRun(const PolledRun& a, const PolledRun& b, const std::string& where) {
  EXPECT_EQ(a.outcome.status, b.outcome.status) << where;
  EXPECT_EQ(a.outcome.out, b.outcome.out) << where;
  EXPECT_EQ(a.outcome.err, b.outcome.err) << where;
  EXPECT_EQ(a.after.out, b.after.out) << where;
  EXPECT_EQ(a.asked, b.asked) << where;
  EXPECT_EQ(a.deferredRanAt, b.deferredRanAt) << where;
}

}  // namespace oxe::test
