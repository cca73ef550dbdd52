// The host's break poll for the tables that break, or post a deferred call,
// at each poll of a run in turn, and compare the run with its general form.
#pragma once

#include <gtest/gtest.h>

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
  explicit PollingHost(InterpContext* context, int breakAt = 0, bool post = false)
      : ctx(context), k(breakAt), postInstead(post) {}
  InterpContext* ctx = nullptr;
  int k = 0;
  bool postInstead = false;
  int asked = 0;
  std::vector<int> deferredRanAt;
  static bool Poll(void* data) {
    auto* self = static_cast<PollingHost*>(data);
    if (++self->asked != self->k) return false;
    if (!self->postInstead) return true;
    DeferredCallPoster poster{};
    GetDeferredCallPoster(self->ctx, &poster);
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

}  // namespace oxe::test
