// Descriptor output: capture on descriptor 6 and the redirection of 1 and 2.
#include <gtest/gtest.h>

#include <string>

#include "engine/context.h"
#include "engine/status.h"
#include "support/test_host.h"
#include "textio/fd.h"

namespace oxe {
namespace {

TEST(WriteToFd, CapturesDescriptorSixUpToItsCapacity) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(WriteToFd(ctx, kFdCapture, "abc", -1), kOk);
  EXPECT_EQ(WriteToFd(ctx, kFdCapture, "de\0f", 4), kOk);
  EXPECT_EQ(engine.captured(), std::string("abcde\0f", 7));

  char small[5];
  int length = 0;
  SetCaptureBuffer(ctx, small, sizeof small, &length);
  EXPECT_EQ(WriteToFd(ctx, kFdCapture, "12345", -1), kOk);  // exact fit
  EXPECT_EQ(WriteToFd(ctx, kFdCapture, "6", -1), kDataOverflow);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(std::string(small, 5), "12345");
  length = 3;
  EXPECT_EQ(WriteToFd(ctx, kFdCapture, "xyz", -1), kDataOverflow);  // nothing partial
  EXPECT_EQ(length, 3);
  EXPECT_EQ(std::string(small, 5), "12345");

  // Without a buffer the bytes are dropped quietly.
  SetCaptureBuffer(ctx, nullptr, 0, nullptr);
  EXPECT_EQ(WriteToFd(ctx, kFdCapture, "lost", -1), kOk);
}

TEST(WriteToFd, StandardDescriptorsWithoutHooksSucceedQuietly) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  for (int fd : {kFdOutput, kFdError, kFdPrompt}) EXPECT_EQ(WriteToFd(ctx, fd, "x", -1), kOk);
  EXPECT_EQ(WriteToFd(ctx, 4, "x", -1), kBadFileId);
  EXPECT_EQ(WriteToFd(ctx, 1024, "x", -1), kBadFileId);
  EXPECT_EQ(engine.captured(), "");
}

TEST(WriteToFd, RedirectionAndTeeOfOutputAndErrors) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  ctx->fdRedirect[0] = kFdCapture;
  EXPECT_EQ(WriteToFd(ctx, kFdOutput, "out;", -1), kOk);
  EXPECT_EQ(WriteToFd(ctx, kFdError, "err;", -1), kOk);  // not redirected
  ctx->fdRedirect[1] = kFdCapture;
  ctx->fdRedirectTee[1] = 1;
  EXPECT_EQ(WriteToFd(ctx, kFdError, "both;", -1), kOk);
  EXPECT_EQ(engine.captured(), "out;both;");
}

}  // namespace
}  // namespace oxe
