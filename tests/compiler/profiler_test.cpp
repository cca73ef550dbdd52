// The profiler with in-memory sources: its counters, the report's layout
// and its charging of lines through a clock that advances one second at
// every reading.
#include "compiler/profiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/context.h"
#include "engine/values/heap.h"
#include "engine/status.h"
#include "library/core_library_table.h"
#include "support/console.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

// Line 12 reads "text", line 13 "small", line 14 "rest".
constexpr const char* kReported =
    "function p\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10\nl11\ntext\nsmall\nrest\n";

void SetCounter(InterpContext* ctx, int index, double seconds) {
  std::memcpy(GetHeapCell(ctx, ctx->profileCounters) + index, &seconds, sizeof seconds);
}

double CounterOf(InterpContext* ctx, int index) {
  double seconds;
  std::memcpy(&seconds, GetHeapCell(ctx, ctx->profileCounters) + index, sizeof seconds);
  return seconds;
}

TEST(Profiler, StartNeedsAClockAndPermission) {
  test::TestEngine engine;
  engine.addFunctionSource("p", kReported);
  InterpContext* ctx = engine.ctx();
  EnableProfiling(ctx, false);
  EXPECT_EQ(StartProfiler(ctx, "p", 1), kInit);
  EnableProfiling(ctx, true);
  EXPECT_EQ(engine.Run([](InterpContext* c) { return StartProfiler(c, "nosuch", 6); }), kUndefinedFunction);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return StartProfiler(c, "p", 1); }), kOk);
  ctx = engine.ctx();
  EXPECT_EQ(ctx->profileLineCount, 14);
  EXPECT_EQ(ctx->profiledFirstLine, 1);
  EXPECT_EQ(ctx->profilingOn, 1);
  // A second start frees the first counters: the heap in use stays the same.
  const int used = GetHeapUsage(ctx);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return StartProfiler(c, "p", 1); }), kOk);
  EXPECT_EQ(GetHeapUsage(engine.ctx()), used);
  StopProfiler(engine.ctx());
  EXPECT_EQ(engine.ctx()->profileCounters, -1);
  EXPECT_EQ(engine.ctx()->profiledFunction, -1);
}

TEST(Profiler, ReportInTheDefaultFormat) {
  test::TestEngine engine;
  engine.addFunctionSource("p", kReported);
  test::Console console(engine);
  EnableProfiling(engine.ctx(), true);
  ASSERT_EQ(ProfileReport(engine.ctx(), nullptr, 0, 1), kOk);
  EXPECT_EQ(console.out(), "No profile data is available.\n");
  console.clear();

  ASSERT_EQ(engine.Run([](InterpContext* c) { return StartProfiler(c, "p", 1); }), kOk);
  InterpContext* ctx = engine.ctx();
  SetCounter(ctx, 11, 0.25);
  SetCounter(ctx, 12, 0.005);  // 0.5 %: a blank share and a blank per-cent sign
  SetCounter(ctx, 13, 0.745);
  ASSERT_EQ(ProfileReport(ctx, nullptr, 0, 1), kOk);
  const std::string out = console.out();
  EXPECT_NE(out.find("\n  12    0.250  25.0% text\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n  13    0.005        small\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n  14    0.745  74.5% rest\n\n"), std::string::npos) << out;
  EXPECT_EQ(out.substr(0, 32), "   1    0.000        function p\n");
  // Output is held around the report.
  EXPECT_EQ(console.buffering(), "+1-1");
}

TEST(Profiler, ReportFormats) {
  test::TestEngine engine;
  engine.addFunctionSource("p", kReported);
  test::Console console(engine);
  EnableProfiling(engine.ctx(), true);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return StartProfiler(c, "p", 1); }), kOk);
  SetCounter(engine.ctx(), 0, 2);
  struct Case {
    const char* format;
    const char* firstLine;
  } cases[] = {
      {"%l:%.1t:%.0p%%|%.3s\n", "1:2.0:100%|fun\n"},
      {"%2.1l %q%% %", "1.0 % %"},  // an unknown letter writes nothing; a final % stays
      {"%200.200t|", nullptr},
  };
  for (const Case& c : cases) {
    console.clear();
    std::u16string format(c.format, c.format + std::strlen(c.format));
    ASSERT_EQ(ProfileReport(engine.ctx(), reinterpret_cast<const uint16_t*>(format.data()),
                            static_cast<int>(format.size()), 1),
              kOk);
    const std::string out = console.out();
    if (c.firstLine != nullptr) {
      EXPECT_EQ(out.substr(0, std::strlen(c.firstLine)), c.firstLine) << c.format;
    } else {
      EXPECT_GT(out.size(), 14u * 100);  // every line written, none cut short by the buffer
    }
  }
  // Widths are bounded.
  console.clear();
  const std::u16string wide = u"%1000000l|";
  ASSERT_EQ(ProfileReport(engine.ctx(), reinterpret_cast<const uint16_t*>(wide.data()),
                          static_cast<int>(wide.size()), 1),
            kOk);
  EXPECT_EQ(console.out().substr(0, 101), std::string(99, ' ') + "1|");
}

TEST(Profiler, WithoutSourceTrailingZeroLinesAreLeftOut) {
  test::TestEngine engine;
  test::OxeSession session(engine);
  ASSERT_EQ(session.Run("function y = q(x)\ny = x;\nendfunction").status, kOk);
  test::Console console(engine);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return StartProfiler(c, "q", 1); }), kOk);
  EXPECT_EQ(console.out(kFdError), "Source code not available.\n");
  EXPECT_EQ(engine.ctx()->profileLineCount, 200);
  SetCounter(engine.ctx(), 2, 1.0);
  ASSERT_EQ(ProfileReport(engine.ctx(), nullptr, 0, 1), kOk);
  EXPECT_EQ(console.out(), "   1    0.000        \n   2    0.000        \n   3    1.000 100.0% \n\n");
}

// A clock that says one second has passed at every reading.
double OneSecondPerReading(void*, bool, bool) { return 1.0; }

TEST(Profiler, LinesAreChargedAsTheyRun) {
  // A block large enough not to grow, so that the clock stays installed.
  test::TestEngine engine(int64_t{32} << 20);
  engine.addFunctionSource("w", "function y = w(x)\n  y = x + 1;\n  y = y * 2;\n");
  ASSERT_EQ(engine.Run([](InterpContext* c) { return AddExtensionTable(c, DebugToolsTable(), false); }), kOk);
  test::OxeSession session(engine);
  SetClockCallback(engine.ctx(), &OneSecondPerReading, nullptr, 0);
  ASSERT_EQ(session.Run("profiler('w'); y = w(1); y = w(2);").status, kOk);
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(CounterOf(ctx, 0), 0);
  EXPECT_EQ(CounterOf(ctx, 1), 2);  // line 2, charged at line 3's marker
  EXPECT_EQ(CounterOf(ctx, 2), 2);  // line 3, charged at the return
  // Paused, nothing is added; reset zeroes.
  ASSERT_EQ(session.Run("profiler('off'); y = w(3);").status, kOk);
  EXPECT_EQ(CounterOf(engine.ctx(), 1), 2);
  const test::OxeOutcome report = session.Run("profiler('report')");
  EXPECT_EQ(report.out,
            "   1    0.000        function y = w(x)\n"
            "   2    2.000  50.0%   y = x + 1;\n"
            "   3    2.000  50.0%   y = y * 2;\n\n");
  ASSERT_EQ(session.Run("profiler('reset'); y = w(3);").status, kOk);
  EXPECT_EQ(CounterOf(engine.ctx(), 1), 1);
  ASSERT_EQ(session.Run("profiler('done')").status, kOk);
  EXPECT_EQ(engine.ctx()->profileCounters, -1);
}

}  // namespace
}  // namespace oxe
