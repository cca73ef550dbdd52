// Descriptors and their hook chains: output with capture on descriptor 6 and
// the redirection of 1 and 2, line ends, numbers, input by lines, control
// codes, buffering, closing and the numbering of descriptors.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>

#include "engine/api.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/descriptors/fd.h"
#include "engine/status.h"
#include "support/console.h"
#include "support/test_host.h"

namespace oxe {
namespace {

// Covers descriptor 6, whose bytes go into a buffer and a length that the caller owns, so each
// result can be checked by reading those two directly.
TEST(WriteToFd, CapturesDescriptorSixUpToItsCapacity) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(WriteToFd(ctx, kFdCapture, "abc", -1), kOk);
  // The explicit length carries the zero byte through, where -1 measures a terminated string. 3 +
  // 4 bytes give the 7 compared below.
  EXPECT_EQ(WriteToFd(ctx, kFdCapture, "de\0f", 4), kOk);
  EXPECT_EQ(engine.captured(), std::string("abcde\0f", 7));

  // There is no room for a terminator, so the contents have to be read back with an explicit
  // count.
  char small[5];
  int length = 0;
  SetCaptureBuffer(ctx, small, sizeof small, &length);
  EXPECT_EQ(WriteToFd(ctx, kFdCapture, "12345", -1), kOk);  // exact fit
  EXPECT_EQ(WriteToFd(ctx, kFdCapture, "6", -1), kDataOverflow);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(std::string(small, 5), "12345");
  // The caller may move the length between writes. At 3 only two bytes are free, so "xyz" is
  // refused, and the old "45" behind position 3 shows that no part of it was copied.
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
  // With no hook registered these three still report success, while 4 and 1024 below have nobody
  // to serve them and are bad descriptors.
  for (int fd : {kFdOutput, kFdError, kFdPrompt}) EXPECT_EQ(WriteToFd(ctx, fd, "x", -1), kOk);
  EXPECT_EQ(WriteToFd(ctx, 4, "x", -1), kBadFileId);
  EXPECT_EQ(WriteToFd(ctx, 1024, "x", -1), kBadFileId);
  EXPECT_EQ(engine.captured(), "");
}

TEST(WriteToFd, RedirectionAndTeeOfOutputAndErrors) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  // The redirection arrays are indexed by descriptor minus one: entry 0 is for descriptor 1, entry
  // 1 for descriptor 2.
  ctx->fdRedirect[0] = kFdCapture;
  EXPECT_EQ(WriteToFd(ctx, kFdOutput, "out;", -1), kOk);
  EXPECT_EQ(WriteToFd(ctx, kFdError, "err;", -1), kOk);  // not redirected
  ctx->fdRedirect[1] = kFdCapture;
  // With the tee set, descriptor 2 gets its own pass as well. No hook takes that pass here, which
  // is no failure, so the capture receives "both;" exactly once.
  ctx->fdRedirectTee[1] = 1;
  EXPECT_EQ(WriteToFd(ctx, kFdError, "both;", -1), kOk);
  EXPECT_EQ(engine.captured(), "out;both;");
}

}  // namespace
}  // namespace oxe

namespace oxe {
namespace {

// A console hook that keeps what each descriptor receives.
struct Streams {
  // Indexed by descriptor number, 1 to 3; entry 0 stays unused.
  std::string out[4];
};
// The cookie carries the address of the receiving object. Answering kBadFileId is how a hook
// declines a descriptor, so that the next record is asked.
int ConsoleWrite(InterpContext*, int fd, const char* bytes, int length, intptr_t cookie) {
  auto* console = reinterpret_cast<Streams*>(cookie);
  if (fd < 1 || fd > 3) return kBadFileId;
  console->out[fd].append(bytes, length);
  return kOk;
}
int FileWrite(InterpContext*, int fd, const char* bytes, int length, intptr_t cookie) {
  if (fd != 1024) return kBadFileId;
  reinterpret_cast<std::string*>(cookie)->append(bytes, length);
  return kOk;
}
// Tells a failure from a refusal: 303 for descriptor 1025 must end the search, while kBadFileId
// for the others must let it go on.
int FailingWrite(InterpContext*, int fd, const char*, int, intptr_t) {
  return fd == 1025 ? 303 : kBadFileId;
}

// Builds one hook record. The last argument lands in minInputs, which "+write" records use for
// their line end and "+read" records to say that they deliver lines themselves. The record starts
// zeroed and one byte less than the field is copied, so the name stays terminated.
ExtFunctionRecord Hook(const char* name, ExtFn fn, intptr_t cookie, uint8_t newline) {
  ExtFunctionRecord r{};
  r.function = fn;
  r.cookie = cookie;
  std::strncpy(r.name, name, sizeof r.name - 1);
  r.minInputs = newline;
  return r;
}

TEST(WriteToFd, HooksAreAskedInListOrderUntilOneTakesTheBytes) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  Streams console;
  std::string file;
  const ExtFunctionRecord consoleTable[] = {
      Hook("+write", AsExtFn(&ConsoleWrite), reinterpret_cast<intptr_t>(&console), 2), {}};
  const ExtFunctionRecord fileTable[] = {
      Hook("+write", AsExtFn(&FileWrite), reinterpret_cast<intptr_t>(&file), 1),
      Hook("+write", AsExtFn(&FailingWrite), 1, 1), {}};
  // Both tables are added at the front, so the later one is asked first: FileWrite, FailingWrite,
  // then ConsoleWrite. The context pointer is fetched again after each Run instead of being kept
  // across it.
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
  // Without the tee only descriptor 2 receives the text, which is why "moved" is missing from
  // out[1] below. With the tee, the text and the line end both reach 1 and 2.
  EXPECT_EQ(WriteToFd(ctx, 1, "moved", -1), kOk);
  ctx->fdRedirectTee[0] = 1;
  EXPECT_EQ(WriteToFd(ctx, 1, "both", -1), kOk);
  EXPECT_EQ(WriteNewlineToFd(ctx, 1), kOk);
  EXPECT_EQ(console.out[1], "one\r\nboth\r\n");
  EXPECT_EQ(console.out[2], "movedboth\r\n");
  // The capture has no hook record to name a line end, so it gets a plain LF.
  EXPECT_EQ(WriteNewlineToFd(ctx, kFdCapture), kOk);
  EXPECT_EQ(engine.captured(), "\n");
}

// The "+write" records are remembered between writes: a table added or
// removed after a write must be seen by the next one, also with more
// records than the memory holds.
TEST(WriteToFd, RememberedHooksFollowTheTables) {
  test::TestEngine engine;
  std::string file;
  const ExtFunctionRecord fileTable[] = {
      Hook("+write", AsExtFn(&FileWrite), reinterpret_cast<intptr_t>(&file), 1), {}};
  // This write comes before any "+write" hook of the test is registered, so there is an outdated
  // result to remember. The next write succeeds only if adding the table discards it.
  EXPECT_EQ(WriteToFd(engine.ctx(), 1024, "x", -1), kBadFileId);
  ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, fileTable, true); }), kOk);
  EXPECT_EQ(WriteToFd(engine.ctx(), 1024, "seen", -1), kOk);
  EXPECT_EQ(file, "seen");
  // With true, the tables in front of the named one are removed too. This one was added at the
  // front, so it goes alone.
  RemoveExtensionTable(engine.ctx(), fileTable, true);
  EXPECT_EQ(WriteToFd(engine.ctx(), 1024, "gone", -1), kBadFileId);
  EXPECT_EQ(file, "seen");

  // Declining hooks ahead of the one that takes the bytes, more of them
  // than are remembered.
  ExtFunctionRecord crowded[kRememberedHookRecords + 3] = {};
  // Fills N + 1 declining records for a memory of N. The record that takes the bytes follows at
  // index N + 1, beyond what is remembered, and the zeroed last element ends the table.
  for (int k = 0; k < kRememberedHookRecords + 1; ++k)
    crowded[k] = Hook("+write", AsExtFn(&FailingWrite), 0, 1);
  crowded[kRememberedHookRecords + 1] =
      Hook("+write", AsExtFn(&FileWrite), reinterpret_cast<intptr_t>(&file), 1);
  ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, crowded, true); }), kOk);
  EXPECT_EQ(WriteToFd(engine.ctx(), 1024, "+last", -1), kOk);
  EXPECT_EQ(WriteToFd(engine.ctx(), 1025, "x", -1), 303);
  EXPECT_EQ(file, "seen+last");
}

}  // namespace
}  // namespace oxe

namespace oxe {
namespace {

using test::Console;
using test::TestEngine;

// Adds a table at the front of the list. ASSERT_EQ returns from the enclosing function, so this
// helper must be void, and a failure here leaves only the helper: the calling test carries on.
void Register(TestEngine& engine, const ExtFunctionRecord* table) {
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return AddExtensionTable(c, table, true); }), kOk);
}

// A hook that takes only descriptor 1024 and keeps what it gets.
int FileOnlyWrite(InterpContext*, int fd, const char* bytes, int length, intptr_t cookie) {
  if (fd != 1024) return kBadFileId;
  reinterpret_cast<std::string*>(cookie)->append(bytes, length);
  return kOk;
}

TEST(Redirection, FollowsTheTableWithAndWithoutCopies) {
  // One row sets the redirection of both descriptors, then writes "t" to descriptor 1 only. A
  // target equal to the descriptor's own number, without copy, means not redirected.
  struct Case {
    const char* what;
    int target1, copy1, target2, copy2;
    const char* on1;  // what descriptors 1 and 2 show after "t" is written to 1
    const char* on2;
  };
  // In the fourth row the text stops at 2 although 2 itself points to 3, because the target's own
  // redirection is not followed. In the fifth, the mutual copies end with a single "t" on 1 and
  // nothing on 2.
  const Case cases[] = {
      {"no redirection", 1, 0, 2, 0, "t", ""},
      {"1 to 2: only the hooks of 2", 2, 0, 2, 0, "", "t"},
      {"1 to 2 with copy: both", 2, 1, 2, 0, "t", "t"},
      {"1 to 2 to 3: no chain without copies", 2, 0, 3, 0, "", "t"},
      {"1 and 2 copying to each other: no ping-pong", 2, 1, 1, 1, "t", ""},
      {"1 to 1 with copy: written once", 1, 1, 2, 0, "t", ""},
  };
  // A new engine and console for each row keep redirections and collected text from leaking into
  // the next one.
  for (const Case& c : cases) {
    TestEngine engine;
    Console console(engine);
    InterpContext* ctx = engine.ctx();
    ASSERT_EQ(SetFdRedirection(ctx, 1, c.target1, c.copy1), kOk);
    ASSERT_EQ(SetFdRedirection(ctx, 2, c.target2, c.copy2), kOk);
    EXPECT_EQ(WriteToFd(ctx, 1, "t", -1), kOk) << c.what;
    EXPECT_EQ(console.out(1), c.on1) << c.what;
    EXPECT_EQ(console.out(2), c.on2) << c.what;
  }
}

TEST(Redirection, AFailedFirstPassSkipsTheCopyButADeclinedOneDoesNot) {
  TestEngine engine;
  Console console(engine);
  InterpContext* ctx = engine.ctx();
  SetFdRedirection(ctx, 1, 2, true);
  // Descriptor 1 is served first and the copy second. A real error in the first pass is returned
  // at once, so descriptor 2 stays empty for the text and for the line end.
  console.fail(1, kReadWriteError);
  EXPECT_EQ(WriteToFd(ctx, 1, "x", -1), kReadWriteError);
  EXPECT_EQ(WriteNewlineToFd(ctx, 1), kReadWriteError);
  EXPECT_EQ(console.out(2), "");

  // Nobody takes descriptor 1 here, but the copy still reaches 1024.
  TestEngine other;
  std::string file;
  ExtFunctionRecord table[] = {Hook("+write", AsExtFn(&FileOnlyWrite),
                                    reinterpret_cast<intptr_t>(&file), 1),
                               {}};
  // The only write hook here declines descriptor 1. That does not count as a failure, so the copy
  // to 1024 goes ahead and the whole write reports kOk.
  Register(other, table);
  ctx = other.ctx();
  SetFdRedirection(ctx, 1, 1024, true);
  EXPECT_EQ(WriteToFd(ctx, 1, "copied", -1), kOk);
  EXPECT_EQ(file, "copied");
  SetFdRedirection(ctx, 1, 1024, false);
  EXPECT_EQ(WriteToFd(ctx, 1, "+moved", -1), kOk);
  EXPECT_EQ(file, "copied+moved");
  // Descriptors 3 and 6 cannot be redirected; the request is refused with a status.
  EXPECT_EQ(SetFdRedirection(ctx, 3, 1024, false), kBadFileId);
  EXPECT_EQ(SetFdRedirection(ctx, 6, 1024, false), kBadFileId);
}

TEST(Capture, StoresWholeWritesUpToTheCapacity) {
  TestEngine engine;
  InterpContext* ctx = engine.ctx();
  char buffer[10];
  // The capture continues behind what the buffer already holds. 6 + 5 is more than 10 and is
  // refused whole; 6 + 3 fits, and the line end brings the length to exactly 10.
  int length = 6;
  std::memcpy(buffer, "123456", 6);
  ASSERT_EQ(SetOutputCapture(ctx, buffer, sizeof buffer, &length), kOk);
  EXPECT_EQ(WriteToFd(ctx, kFdCapture, "abcde", 5), kDataOverflow);
  EXPECT_EQ(length, 6);
  EXPECT_EQ(WriteToFd(ctx, kFdCapture, "abc", -1), kOk);
  EXPECT_EQ(WriteNewlineToFd(ctx, kFdCapture), kOk);  // exactly full now
  EXPECT_EQ(length, 10);
  EXPECT_EQ(std::string(buffer, 10), "123456abc\n");
  EXPECT_EQ(WriteNewlineToFd(ctx, kFdCapture), kDataOverflow);
  // An empty write needs no room, so it succeeds even in a full buffer.
  EXPECT_EQ(WriteToFd(ctx, kFdCapture, "", 0), kOk);
  // Setting the length back makes the room usable again: 6 + 4 = 10, and "wxyz" overwrites the
  // four bytes behind "123456".
  length = 6;
  EXPECT_EQ(WriteToFd(ctx, kFdCapture, "wxyz", 4), kOk);
  EXPECT_EQ(std::string(buffer, 10), "123456wxyz");
  EXPECT_EQ(SetOutputCapture(ctx, nullptr, 0, nullptr), kOk);
  EXPECT_EQ(WriteNewlineToFd(ctx, kFdCapture), kOk);  // dropped
  // Once the capture is detached the caller's counter is no longer touched, so it keeps the 10
  // from the last stored write.
  EXPECT_EQ(length, 10);
}

TEST(WriteNewlineToFd, EachRecordGetsItsOwnStyle) {
  // The style is the line-end number of the console's record: 1 gives LF, 2 gives CR LF, and the
  // other values tried, 0 and 7, give CR.
  for (const auto& [style, expected] :
       {std::pair<int, const char*>{1, "\n"}, {2, "\r\n"}, {0, "\r"}, {7, "\r"}}) {
    TestEngine engine;
    Console console(engine, static_cast<uint8_t>(style));
    EXPECT_EQ(WriteNewlineToFd(engine.ctx(), 1), kOk);
    EXPECT_EQ(console.out(1), expected) << "style " << style;
    // Three bytes hold the longest line end, CR LF, and its terminator. The "?" shows that the
    // call really filled the array.
    char newline[3] = "?";
    GetStdoutNewline(engine.ctx(), newline);
    EXPECT_STREQ(newline, expected) << "style " << style;
  }
  // With no console to ask, standard output falls back to LF.
  TestEngine bare;
  char newline[3] = "?";
  GetStdoutNewline(bare.ctx(), newline);
  EXPECT_STREQ(newline, "\n");
}

TEST(WriteNumberToFd, UsesTheDisplayDigits) {
  TestEngine engine;
  Console console(engine);
  InterpContext* ctx = engine.ctx();
  struct Case {
    int digits;
    double x;
    const char* text;
  };
  // The digits count places after the point: pi gives 3.1416 with 4 and 3.14 with 2. Trailing
  // zeros are dropped, so 5 stays "5", and 0.05 comes out in exponent form while 0.1 does not.
  for (const Case& c : {Case{4, 3.14159265358979, "3.1416"}, Case{4, 5, "5"}, Case{4, 1e10, "1e10"},
                        Case{4, 0.05, "5e-2"}, Case{2, 3.14159265358979, "3.14"},
                        Case{15, 0.1, "0.1"}}) {
    ctx->displayDigits = c.digits;
    EXPECT_EQ(WriteNumberToFd(ctx, 2, c.x), kOk);
    EXPECT_EQ(console.out(2), c.text);
    // The console appends, so the text of one case has to go before the next is compared.
    console.clear();
  }
  // A digit count no line could hold is cut to 78 characters.
  ctx->displayDigits = 100000;
  EXPECT_EQ(WriteNumberToFd(ctx, 1, 1.0 / 3), kOk);
  EXPECT_LE(console.out(1).size(), 78u);
}

// --- Reading ----------------------------------------------------------------------

// A hook that hands out a fixed text for descriptor 5, one request at a time.
struct Source {
  std::string text;
  // Position of the next byte to hand out. It lasts between calls, so successive reads continue in
  // the text; assigning a new Source sets it back to 0.
  size_t next = 0;
  bool stall = false;  // answers 0 without a byte
};
// Serves descriptor 5 only. Stalling is tested before the end of the text, so a stalled source
// answers kOk with a count of 0 and never kEndOfFile.
int SourceRead(InterpContext*, int fd, char* buffer, int capacity, int* count, intptr_t cookie) {
  auto* source = reinterpret_cast<Source*>(cookie);
  if (fd != 5) return kBadFileId;
  *count = 0;
  if (source->stall) return kOk;
  if (source->next >= source->text.size()) return kEndOfFile;
  while (*count < capacity && source->next < source->text.size())
    buffer[(*count)++] = source->text[source->next++];
  return kOk;
}

struct ReadResult {
  int status;
  std::string text;
};
// Wraps one read. The capacity must not exceed the 64 bytes of the local buffer, and the count is
// used only after kOk, since otherwise it may still be -1.
ReadResult Read(InterpContext* ctx, int fd, int capacity, bool lineMode) {
  char buffer[64];
  int count = -1;
  const int status = ReadFromFd(ctx, fd, buffer, capacity, lineMode, &count);
  return {status, status == kOk ? std::string(buffer, count) : std::string()};
}

TEST(ReadFromFd, LineModeOverAByteWiseHook) {
  TestEngine engine;
  Source source{"ab\rcd"};
  ExtFunctionRecord table[] = {
      Hook("+read", AsExtFn(&SourceRead), reinterpret_cast<intptr_t>(&source), 0), {}};
  Register(engine, table);
  InterpContext* ctx = engine.ctx();
  // The hook knows nothing of lines, so the line is cut on this side of it, and the CR that ends
  // it arrives as LF.
  EXPECT_EQ(Read(ctx, 5, 64, true).text, "ab\n");
  // The source ends after "cd". Bytes already gathered are delivered with kOk, and the end of the
  // file is reported only by the following read.
  const ReadResult last = Read(ctx, 5, 64, true);
  EXPECT_EQ(last.status, kOk);
  EXPECT_EQ(last.text, "cd");  // a last line without its end
  EXPECT_EQ(Read(ctx, 5, 64, true).status, kEndOfFile);

  source = {"abcdef\n"};
  // A line longer than the capacity is split: four bytes now, and the rest with its line end on
  // the next read.
  EXPECT_EQ(Read(ctx, 5, 4, true).text, "abcd");
  EXPECT_EQ(Read(ctx, 5, 4, true).text, "ef\n");

  source = {"x\r\ny"};  // CR LF ends two lines
  EXPECT_EQ(Read(ctx, 5, 64, true).text, "x\n");
  EXPECT_EQ(Read(ctx, 5, 64, true).text, "\n");

  // A hook that succeeds without delivering a byte means that input is not there yet, which is
  // reported as kWaiting and not as an end of file.
  source = {"abc", 0, true};
  EXPECT_EQ(Read(ctx, 5, 64, true).status, kWaiting);

  // Outside line mode the hook gets the whole request.
  source = {"one\ntwo"};
  EXPECT_EQ(Read(ctx, 5, 64, false).text, "one\ntwo");
}

TEST(ReadFromFd, LineHooksAndDescriptorsNobodyServes) {
  TestEngine engine;
  InterpContext* ctx = engine.ctx();
  // Descriptor 0 reads as an empty input when nobody serves it, while other unserved descriptors
  // are errors. The same holds further down, once a hook exists that declines 0.
  EXPECT_EQ(Read(ctx, 0, 64, true).status, kEndOfFile);
  EXPECT_EQ(Read(ctx, 5, 64, true).status, kBadFileId);
  Source source{"whole\nlines"};
  ExtFunctionRecord table[] = {
      Hook("+read", AsExtFn(&SourceRead), reinterpret_cast<intptr_t>(&source), 1), {}};
  Register(engine, table);
  ctx = engine.ctx();
  EXPECT_EQ(Read(ctx, 5, 64, true).text, "whole\nlines");  // reads lines itself
  EXPECT_EQ(Read(ctx, 0, 64, true).status, kEndOfFile);
  EXPECT_EQ(Read(ctx, 4, 64, false).status, kBadFileId);
}

// --- Control, buffering, closing, numbering ------------------------------------------

struct Calls {
  std::string log;
};
// Logs the incoming value before changing it, so the log shows what the caller of the hook passed
// in and not what the previous hook left behind.
int ControlHook(InterpContext*, int fd, int code, int32_t* value, intptr_t cookie) {
  auto* calls = reinterpret_cast<Calls*>(cookie);
  calls->log += "c" + std::to_string(fd) + ":" + std::to_string(*value) + ";";
  if (fd != 1024) {
    *value = 99;  // a hook that declines must not leak its value
    return kBadFileId;
  }
  if (code == kIocTell) *value = 1234;
  if (code == kIocAtEnd) *value = 1;
  if (code == kIocAvailable) {
    *value = 7;
    return kReadWriteError;  // outputs are set whatever the answer
  }
  return code == 42 ? kNotSupported : kOk;
}
// Accepts kFdAll as well as 1024. That lets the test tell a search that stops at the first success
// from a round that asks everyone.
int CloseHook(InterpContext*, int fd, intptr_t cookie) {
  auto* calls = reinterpret_cast<Calls*>(cookie);
  calls->log += "x" + std::to_string(fd) + ";";
  return fd == 1024 || fd == kFdAll ? kOk : kBadFileId;
}
// The mode is promoted to int by std::to_string, so the log shows a digit and not a character.
// Descriptors above 2 are logged, then declined.
int BufferingHook(InterpContext*, int fd, uint8_t mode, intptr_t cookie) {
  reinterpret_cast<Calls*>(cookie)->log +=
      "b" + std::to_string(fd) + "=" + std::to_string(mode) + ";";
  return fd <= 2 ? kOk : kBadFileId;
}

TEST(IoControlFd, AsksEveryHookWithAFreshValue) {
  TestEngine engine;
  Calls first, second;
  ExtFunctionRecord table[] = {
      Hook("+iocontrol", AsExtFn(&ControlHook), reinterpret_cast<intptr_t>(&first), 0),
      Hook("+iocontrol", nullptr, 0, 0),  // no function: skipped
      Hook("+iocontrol", AsExtFn(&ControlHook), reinterpret_cast<intptr_t>(&second), 0), {}};
  Register(engine, table);
  InterpContext* ctx = engine.ctx();
  // A start value that no hook produces: after both hooks decline, it must still be there.
  int out = -5;
  bool atEnd = false;
  EXPECT_EQ(IoControlFd(ctx, 3, kIocTell, 8, &out, &atEnd), kBadFileId);
  EXPECT_EQ(out, -5);
  EXPECT_EQ(first.log, "c3:8;");
  EXPECT_EQ(second.log, "c3:8;");  // not 99: every hook gets the value given
  EXPECT_EQ(IoControlFd(ctx, 1024, kIocTell, 0, &out, nullptr), kOk);
  EXPECT_EQ(out, 1234);
  EXPECT_EQ(IoControlFd(ctx, 1024, kIocAtEnd, 0, nullptr, &atEnd), kOk);
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(IoControlFd(ctx, 1024, kIocAvailable, 0, &out, nullptr), kReadWriteError);
  EXPECT_EQ(out, 7);
  EXPECT_EQ(IoControlFd(ctx, 1024, 42, 0, nullptr, nullptr), kNotSupported);
  EXPECT_EQ(IoControlFd(ctx, 1024, kIocFlush, 0, nullptr, nullptr), kOk);
  // Control requests are never redirected.
  SetFdRedirection(ctx, 1, 1024, false);
  // Drops the entries of the requests to 1024, so that the log shows which descriptor this one
  // request reached.
  first.log.clear();
  EXPECT_EQ(IoControlFd(ctx, 1, kIocFlush, 0, nullptr, nullptr), kBadFileId);
  EXPECT_EQ(first.log, "c1:0;");
}

TEST(CloseFd, OneDescriptorStopsAtItsOwnerAllDescriptorsAskEveryone) {
  TestEngine engine;
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(CloseFd(ctx, 1024), kBadFileId);
  Calls first, second;
  ExtFunctionRecord table[] = {
      Hook("+fclose", AsExtFn(&CloseHook), reinterpret_cast<intptr_t>(&first), 0),
      Hook("+fclose", AsExtFn(&CloseHook), reinterpret_cast<intptr_t>(&second), 0), {}};
  Register(engine, table);
  ctx = engine.ctx();
  // The first hook owns 1024, so the second is not asked. With kFdAll the round goes on after the
  // first kOk, and both logs gain "x-1;".
  EXPECT_EQ(CloseFd(ctx, 1024), kOk);
  EXPECT_EQ(second.log, "");
  EXPECT_EQ(CloseFd(ctx, kFdAll), kOk);
  EXPECT_EQ(first.log, "x1024;x-1;");
  EXPECT_EQ(second.log, "x-1;");
  EXPECT_EQ(CloseFd(ctx, 77), kBadFileId);
}

TEST(SetFdBuffering, FollowsRedirectionAndNeverTouchesTheCapture) {
  TestEngine engine;
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(SetFdBuffering(ctx, 1, 1), kBadFileId);  // no hook: callers ignore it
  EXPECT_EQ(SetFdBuffering(ctx, kFdCapture, 1), kOk);
  Calls calls;
  ExtFunctionRecord table[] = {
      Hook("+iocbuffering", AsExtFn(&BufferingHook), reinterpret_cast<intptr_t>(&calls), 0), {}};
  Register(engine, table);
  ctx = engine.ctx();
  EXPECT_EQ(SetFdBuffering(ctx, 1, 1), kOk);
  SetFdRedirection(ctx, 1, 2, false);
  EXPECT_EQ(SetFdBuffering(ctx, 1, 0), kOk);
  SetFdRedirection(ctx, 1, 2, true);
  EXPECT_EQ(SetFdBuffering(ctx, 1, 1), kOk);
  SetFdRedirection(ctx, 1, kFdCapture, false);
  EXPECT_EQ(SetFdBuffering(ctx, 1, 1), kOk);
  EXPECT_EQ(SetFdBuffering(ctx, 9, 1), kBadFileId);
  // The log in order: descriptor 1 itself; only its target 2 after redirection; both 1 and 2 with
  // the copy; nothing for the capture; and 9, which the hook was asked for and declined.
  EXPECT_EQ(calls.log, "b1=1;b2=0;b1=1;b2=1;b9=1;");
}

TEST(AllocateFds, HandsOutBlocksThatAreNeverReused) {
  TestEngine engine;
  InterpContext* ctx = engine.ctx();
  // Each call returns the first number of its block: 1024, then 1024 + 1024 = 2048. A count of 0
  // returns the start of the next block, 3072.
  EXPECT_EQ(AllocateFds(ctx, 1024), 1024);
  EXPECT_EQ(AllocateFds(ctx, 1024), 2048);
  EXPECT_EQ(AllocateFds(ctx, 0), 3072);
  // Placed near the limit directly, as reaching it in steps of 1024 would take about two million
  // calls. The sum would overflow an int, so the counter is held at INT_MAX.
  ctx->nextFileId = INT_MAX - 10;
  EXPECT_EQ(AllocateFds(ctx, 1024), INT_MAX - 10);
  EXPECT_EQ(AllocateFds(ctx, 1024), INT_MAX);  // stops rather than wrapping
}

TEST(CheckDisplayFd, AcceptsLowDescriptorsAndThoseAHookTakes) {
  TestEngine engine;
  Console console(engine);
  InterpContext* ctx = engine.ctx();
  for (int fd : {0, 1, 2, 3, 4, 5, 6}) EXPECT_EQ(CheckDisplayFd(ctx, fd), kOk) << fd;
  // Nobody takes 7 until the console is told to accept it, so the same question has two answers
  // around that call.
  EXPECT_EQ(CheckDisplayFd(ctx, 7), kBadFileId);
  console.accept(7);
  EXPECT_EQ(CheckDisplayFd(ctx, 7), kOk);
  // A failure of the hook that takes the descriptor is passed on as it is, not turned into
  // kBadFileId.
  console.fail(8, kReadWriteError);
  console.accept(8);
  EXPECT_EQ(CheckDisplayFd(ctx, 8), kReadWriteError);
  // Nothing takes 9, so descriptor 1 cannot show anything while it is moved there.
  SetFdRedirection(ctx, 1, 9, false);
  EXPECT_EQ(CheckDisplayFd(ctx, 1), kBadFileId);
  SetFdRedirection(ctx, 1, 9, true);  // a copy still shows on 1
  EXPECT_EQ(CheckDisplayFd(ctx, 1), kOk);
  EXPECT_EQ(console.out(7), "");  // asking wrote nothing
}

TEST(EngineApi, PublishesTheDescriptorOperations) {
  TestEngine engine;
  Console console(engine);
  InterpContext* ctx = engine.ctx();
  // The slots carry no function type, so each cast must repeat the exact signature of the
  // operation. The compiler cannot notice a mismatch, and calling through a wrong type is
  // undefined.
  auto write = reinterpret_cast<int (*)(InterpContext*, int, const char*, int)>(
      ctx->api.slot[kApiWriteToFd]);
  auto number = reinterpret_cast<int (*)(InterpContext*, int, double)>(
      ctx->api.slot[kApiWriteNumberToFd]);
  auto newline =
      reinterpret_cast<int (*)(InterpContext*, int)>(ctx->api.slot[kApiWriteNewlineToFd]);
  auto buffering = reinterpret_cast<int (*)(InterpContext*, int, int)>(
      ctx->api.slot[kApiSetFdBuffering]);
  auto control = reinterpret_cast<int (*)(InterpContext*, int, int, int, int*, bool*)>(
      ctx->api.slot[kApiIoControlFd]);
  auto read = reinterpret_cast<int (*)(InterpContext*, int, char*, int, bool, int*)>(
      ctx->api.slot[kApiReadFromFd]);
  auto allocate = reinterpret_cast<int (*)(InterpContext*, int)>(ctx->api.slot[kApiAllocateFds]);
  EXPECT_EQ(buffering(ctx, 1, 1), kOk);
  EXPECT_EQ(write(ctx, 1, "n=", -1), kOk);
  EXPECT_EQ(number(ctx, 1, 2.5), kOk);
  EXPECT_EQ(newline(ctx, 1), kOk);
  EXPECT_EQ(buffering(ctx, 1, 0), kOk);
  EXPECT_EQ(console.out(1), "n=2.5\n");
  // The console's record of the two buffering calls: switched on, then off, for descriptor 1.
  EXPECT_EQ(console.buffering(), "+1-1");
  EXPECT_EQ(control(ctx, 1, kIocFlush, 0, nullptr, nullptr), kBadFileId);
  char buffer[4];
  int count = 0;
  EXPECT_EQ(read(ctx, 0, buffer, 4, true, &count), kEndOfFile);
  EXPECT_EQ(allocate(ctx, 1024), 1024);
  // Relies on the descriptor operations having consecutive slot numbers from kApiWriteToFd to
  // kApiAllocateFds; a slot number added between them is checked here too.
  for (int slot = kApiWriteToFd; slot <= kApiAllocateFds; ++slot) EXPECT_TRUE(IsApiSlotBuilt(slot));
}

}  // namespace
}  // namespace oxe
