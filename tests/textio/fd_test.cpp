// Descriptor output: capture on descriptor 6 and the redirection of 1 and 2.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/context.h"
#include "engine/extensions.h"
#include "engine/status.h"
#include "support/test_host.h"
#include "textio/fd.h"

namespace oxe {
namespace {

// Sends bytes to numbered descriptors through WriteToFd and WriteNewlineToFd and checks where they
// land: in the capture buffer, in a console hook or in a file hook. Redirection lives in two
// arrays of the context, indexed by descriptor minus one, so a test changes routing by setting an
// element before it writes. Hooks come from extension tables and are asked in turn; kBadFileId
// from a hook means "not mine" and passes the bytes on, while another status ends the search. Each
// test has its own engine, so captured text and redirections do not carry over.
TEST(WriteToFd, CapturesDescriptorSixUpToItsCapacity) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(WriteToFd(ctx, kFdCapture, "abc", -1), kOk);
  // The explicit length 4 carries the zero byte through; -1 would have ended the text at it. Three
  // bytes from the first call and four from this one make the seven compared below.
  EXPECT_EQ(WriteToFd(ctx, kFdCapture, "de\0f", 4), kOk);
  EXPECT_EQ(engine.captured(), std::string("abcde\0f", 7));

  char small[5];
  int length = 0;
  SetCaptureBuffer(ctx, small, sizeof small, &length);
  EXPECT_EQ(WriteToFd(ctx, kFdCapture, "12345", -1), kOk);  // exact fit
  EXPECT_EQ(WriteToFd(ctx, kFdCapture, "6", -1), kDataOverflow);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(std::string(small, 5), "12345");
  // The fill count lives in the caller's variable, so setting it back to 3 frees two of the five
  // bytes. Three bytes still do not fit, and neither the count nor the buffer changes.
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
  // Element 0 belongs to descriptor 1 and element 1 to descriptor 2. The capture therefore
  // receives "out;" but not "err;", which is written before element 1 is set.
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

namespace oxe {
namespace {

// A console hook that keeps what each descriptor receives.
struct Console {
  std::string out[4];
};
int ConsoleWrite(InterpContext*, int fd, const char* bytes, int length, intptr_t cookie) {
  auto* console = reinterpret_cast<Console*>(cookie);
  if (fd < 1 || fd > 3) return kBadFileId;
  console->out[fd].append(bytes, length);
  return kOk;
}
int FileWrite(InterpContext*, int fd, const char* bytes, int length, intptr_t cookie) {
  if (fd != 1024) return kBadFileId;
  reinterpret_cast<std::string*>(cookie)->append(bytes, length);
  return kOk;
}
int FailingWrite(InterpContext*, int fd, const char*, int, intptr_t) {
  // A status other than kBadFileId, to tell a failed write from a declined one.
  return fd == 1025 ? 303 : kBadFileId;
}

// For a "+write" record the minInputs field carries the line end the hook wants: 2 for CR LF, 1
// for LF.
ExtFunctionRecord Hook(const char* name, ExtFn fn, intptr_t cookie, uint8_t newline) {
  ExtFunctionRecord r{};
  r.function = fn;
  r.cookie = cookie;
  // The record starts zeroed and the last byte is never copied into, so the name stays terminated
  // even when cut.
  std::strncpy(r.name, name, sizeof r.name - 1);
  r.minInputs = newline;
  return r;
}

TEST(WriteToFd, HooksAreAskedInListOrderUntilOneTakesTheBytes) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  Console console;
  std::string file;
  // The empty record at the end closes the table.
  const ExtFunctionRecord consoleTable[] = {
      Hook("+write", AsExtFn(&ConsoleWrite), reinterpret_cast<intptr_t>(&console), 2), {}};
  const ExtFunctionRecord fileTable[] = {
      Hook("+write", AsExtFn(&FileWrite), reinterpret_cast<intptr_t>(&file), 1),
      Hook("+write", AsExtFn(&FailingWrite), 1, 1), {}};
  ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, consoleTable, true); }), kOk);
  ctx = engine.ctx();
  ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, fileTable, true); }), kOk);
  ctx = engine.ctx();

  EXPECT_EQ(WriteToFd(ctx, 1, "one", -1), kOk);
  EXPECT_EQ(WriteNewlineToFd(ctx, 1), kOk);
  EXPECT_EQ(WriteToFd(ctx, 1024, "to file", -1), kOk);
  EXPECT_EQ(WriteNewlineToFd(ctx, 1024), kOk);
  EXPECT_EQ(WriteToFd(ctx, 1025, "x", -1), 303);  // a real failure is returned at once
  EXPECT_EQ(WriteToFd(ctx, 4, "x", -1), kBadFileId);  // every hook declined
  EXPECT_EQ(console.out[1], "one\r\n");  // the console asks for CR LF
  EXPECT_EQ(file, "to file\n");          // the file hook for LF

  // Output redirected from 1 to 2, then copied to both.
  ctx->fdRedirect[0] = 2;
  EXPECT_EQ(WriteToFd(ctx, 1, "moved", -1), kOk);
  ctx->fdRedirectTee[0] = 1;
  EXPECT_EQ(WriteToFd(ctx, 1, "both", -1), kOk);
  EXPECT_EQ(WriteNewlineToFd(ctx, 1), kOk);
  // "moved" is absent here because a plain redirection takes the bytes away from descriptor 1;
  // with the tee set, the text and the newline after it reach both.
  EXPECT_EQ(console.out[1], "one\r\nboth\r\n");
  EXPECT_EQ(console.out[2], "movedboth\r\n");
  EXPECT_EQ(WriteNewlineToFd(ctx, kFdCapture), kOk);
  // No hook handles descriptor 6 here, and its newline is a bare LF.
  EXPECT_EQ(engine.captured(), "\n");
}

}  // namespace
}  // namespace oxe
