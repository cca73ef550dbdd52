// The handler runner on hand-made records whose handlers are compiled
// expressions: outputs into variables and to their own destinations, the
// make handlers that bring missing inputs up to date, errors with the
// handler's name, and the busy guard that refuses a second top-level run.
#include <cstdio>
#include <string>
#include <vector>

#include "compiler/debugger_builtins.h"
#include "compiler/eval.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/extensions/extensions.h"
#include "engine/status.h"
#include "engine/images/value_image.h"
#include "engine/values/stack_ops.h"
#include "framework/instances/handler_runner.h"
#include "framework/host_interface.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/variables/variable_store.h"
#include "tests/framework/app_fixture.h"

namespace oxe {
namespace {

using test::AppFramework;
using test::RecordStream;
using test::RecordWords;

using test::Code;
using test::Payload;
using test::RunOn;

TEST(HandlerRunner, OutputsGoIntoTheInstancesVariables) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  const int32_t a = app.Declare(id, "a");
  RecordStream s;
  s.Header(id, "sum");
  // The 1 passed to Code is the number of results the expression gives, equal to the length of the
  // record's output list, here {a}. The handlers in these tests keep the two in step: 0 for {}, 2
  // for a pair.
  const int32_t init = s.Handler(kRecordInit, {a}, {}, Code(app, "1 + 2", 1));
  app.Place(s);
  *GetInstanceFlags(app.ctx(), id) = 0;
  EXPECT_EQ(RunOn(app, id, Payload(s, init), "init", kRecordInit), 0);
  EXPECT_EQ(app.Value(id, a), "3");
  // The flags were zeroed before the run, so this bit can come from nothing but storing the
  // output.
  EXPECT_EQ(*GetInstanceFlags(app.ctx(), id) & kChangeVariables, kChangeVariables);
  // A finished run has to leave the context as idle as it found it: not busy, no event kind, and
  // -1 as the current instance, meaning none.
  EXPECT_EQ(app.ctx()->busy, 0);
  EXPECT_EQ(app.ctx()->event.eventKind, 0);
  EXPECT_EQ(app.ctx()->figureCall.instance, -1);
}

TEST(HandlerRunner, TheNextHandlerThatReadsAMissingValueRunsItsMakeHandlersFirst) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  const auto v = app.Declare(id, {"a", "b", "c", "d"});
  RecordStream s;
  s.Header(id, "chain");
  // g makes c from b, f makes b from a: g comes first in record order but
  // can run only once f has made b.
  s.Handler(kRecordMake, {v[2]}, {v[1]}, Code(app, "fprintf('g') + 20", 1));
  // Neither make handler reads its input in its code; the order follows from the input and output
  // lists of the records alone. fprintf returns the number of characters it wrote, so f gives 1 +
  // 10 = 11 for b and g gives 1 + 20 = 21 for c, while the output text keeps the order of the
  // runs.
  s.Handler(kRecordMake, {v[1]}, {v[0]}, Code(app, "fprintf('f') + 10", 1));
  const int32_t draw = s.Handler(kRecordDraw, {v[3]}, {v[2]}, Code(app, "7", 1));
  app.Place(s);
  // With a stored, the chain can be resolved backwards: draw needs c, g needs b for it, and f
  // needs a, the one value present.
  app.Store(id, v[0], test::Scalar(1));
  EXPECT_EQ(RunOn(app, id, Payload(s, draw)), 0);
  EXPECT_EQ(app.fw().out(), "fg");
  EXPECT_EQ(app.Value(id, v[1]), "11");
  EXPECT_EQ(app.Value(id, v[2]), "21");
  EXPECT_EQ(app.Value(id, v[3]), "7");
  // Made values stay until an input changes.
  app.fw().clearOutput();
  // The draw code prints nothing itself, so empty output here shows that neither f nor g ran
  // again.
  EXPECT_EQ(RunOn(app, id, Payload(s, draw)), 0);
  EXPECT_EQ(app.fw().out(), "");
}

TEST(HandlerRunner, FailuresReportTheHandlerAndFreeTheRunner) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  const int32_t a = app.Declare(id, "a");
  RecordStream s;
  s.Header(id, "fails");
  // A 1x2 row times a 1x2 row has inner sizes 2 and 1, so the product fails while the handler
  // runs, not while it compiles.
  const int32_t draw = s.Handler(kRecordDraw, {a}, {}, Code(app, "[1 2] * [3 4]", 1));
  // A message that is not text ends the run at once, but the runner is free again.
  const int32_t message = s.Handler(kRecordDraw, {40}, {}, Code(app, "{1}", 1));
  const int32_t fine = s.Handler(kRecordDraw, {a}, {}, Code(app, "5", 1));
  app.Place(s);

  EXPECT_NE(RunOn(app, id, Payload(s, draw)), 0);
  const std::string err = app.fw().err();
  // Growth reports may come first in stress mode.
  const std::string expected = "Incompatible size '*'\nin draw handler\n";
  // This must be fatal: with a shorter err the unsigned subtraction below would wrap and substr
  // would throw instead of reporting a mismatch.
  ASSERT_GE(err.size(), expected.size()) << err;
  EXPECT_EQ(err.substr(err.size() - expected.size()), expected);
  EXPECT_EQ(app.Value(id, a), "none");
  EXPECT_EQ(app.ctx()->busy, 0);

  app.fw().clearOutput();
  EXPECT_NE(RunOn(app, id, Payload(s, message)), 0);
  EXPECT_EQ(app.ctx()->busy, 0);
  // This run comes after both kinds of failure, the failing expression and the rejected message,
  // so a guard left set by either would show here as a refusal.
  EXPECT_EQ(RunOn(app, id, Payload(s, fine)), 0);
  EXPECT_EQ(app.Value(id, a), "5");
}

TEST(HandlerRunner, ASecondTopLevelRunIsRefused) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  const int32_t a = app.Declare(id, "a");
  RecordStream s;
  s.Header(id, "busy");
  const int32_t draw = s.Handler(kRecordDraw, {a}, {}, Code(app, "5", 1));
  app.Place(s);
  // Setting the guard by hand stands in for a run already under way, without needing a handler
  // that starts another one.
  app.ctx()->busy = 1;
  EXPECT_EQ(RunOn(app, id, Payload(s, draw)), 402);
  EXPECT_EQ(app.Value(id, a), "none");
  // The refused call must leave the guard at 1, since it belongs to the run that set it; clearing
  // it would let a further run in too early.
  EXPECT_EQ(app.ctx()->busy, 1);
}

TEST(HandlerRunner, TheMessageOutputShowsItsFirstLine) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  RecordStream s;
  s.Header(id, "msg");
  // char(10) is a newline, so the text has two lines and the message is cut just before it.
  const int32_t draw = s.Handler(kRecordDraw, {40}, {}, Code(app, "['first' char(10) 'second']", 1));
  app.Place(s);
  EXPECT_EQ(RunOn(app, id, Payload(s, draw)), 0);
  ASSERT_EQ(app.fw().messages().size(), 1u);
  EXPECT_EQ(app.fw().messages()[0].second, "first");
  EXPECT_EQ(app.Record(id)->messageShown, 1);
}


// --- Test builtins ------------------------------------------------------------------

// advance(seconds) moves the fake clock on; quietly(flag) ends the handler
// with 402 as cancel does, and with a false flag asks for a quiet end
// first; dbpause stops the code for debugging.
double gClock = 0;

// Moves the clock from within handler code, so a test decides how long a handler takes without
// waiting. setTime takes an absolute time, which is why the running total is kept in gClock; a
// test has to zero both before it relies on elapsed times.
int AdvanceBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t) {
  double seconds = 0;
  if (const int status = GetRealScalarArg(ictx, 0, &seconds)) return status;
  gClock += seconds;
  test::TestFramework::setTime(gClock);
  return EndWithoutResult(ictx, nargin, nargout);
}

// Ends the calling code with kQuietStop for either flag, so an expression such as quietly(true) +
// 1 never reaches the addition. What differs is cancelRequested, set for a false flag alone, by
// which the runner can tell a requested cancel from a plain stop. The cookie has to point at a
// FigureCallRecord whose context is set, because the flag is written through it.
int QuietlyBuiltin(InterpContext* ictx, int, int, intptr_t cookie) {
  uint8_t flag = 1;
  if (const int status = GetBoolArg(ictx, 0, &flag)) return status;
  if (!flag) reinterpret_cast<const FigureCallRecord*>(cookie)->context->cancelRequested = 1;
  return kQuietStop;
}

// An empty record closes the table; it has to stay last when builtins are added, as
// AddExtensionTable is given no count.
const ExtFunctionRecord kRunnerTestTable[] = {
    {&AdvanceBuiltin, 0, 0, "advance", 1, 1, 0, 0},
    {&QuietlyBuiltin, 0, 0, "quietly", 1, 1, 0, 1},
    {&DbpauseBuiltin, 0, 0, "dbpause", 0, 0, 0, 1},
    {},
};

// Call this before Code compiles an expression that names one of these builtins, as the tests do
// right after creating the app. The return type has to stay void because ASSERT_EQ returns without
// a value.
void AddTestBuiltins(AppFramework& app) {
  ASSERT_EQ(app.Do([](FrameworkContext* c) {
    return AddExtensionTable(FrameworkInterp(c), kRunnerTestTable, false);
  }), 0);
}

// The user pointer must be the std::vector<std::string> handed to SetBusyCallback, and it has to
// outlive the run. One decimal hides the rounding error of adding 0.1 repeatedly, so on = 1 at
// about 0.7 seconds becomes "1 0.7" and can be compared as text.
void RecordBusy(int32_t on, double elapsed, void* user) {
  char text[32];
  std::snprintf(text, sizeof text, "%d %.1f", on, elapsed);
  static_cast<std::vector<std::string>*>(user)->push_back(text);
}

// Each loop pass advances the clock by 0.1. With 12 passes the first call comes after the fifth,
// at 0.5, and one follows each later pass up to 1.2, which makes eight calls with 1; the closing
// "0 0.0" hides the indication. With 3 passes the threshold is not reached, so there is nothing to
// hide either.
TEST(HandlerRunner, TheBusyIndicationComesAfterHalfASecondThenEveryTenth) {
  const struct {
    const char* what;
    int tenths;  // the handler's run time
    std::vector<std::string> calls;
  } cases[] = {
      {"1.2 seconds", 12, {"1 0.5", "1 0.6", "1 0.7", "1 0.8", "1 0.9", "1 1.0", "1 1.1", "1 1.2", "0 0.0"}},
      {"0.3 seconds: never shown, never hidden", 3, {}},
      {"0.5 seconds: shown once", 5, {"1 0.5", "0 0.0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppFramework app;
    AddTestBuiltins(app);
    const int32_t id = app.AddInstance();
    RecordStream s;
    s.Header(id, "slow");
    // A for loop is a statement and a handler here is compiled from an expression, so the loop is
    // wrapped in eval. It gives no result, hence the output count 0.
    const std::string code = "eval('for k = 1:" + std::to_string(c.tenths) + ", advance(0.1); end')";
    const int32_t draw = s.Handler(kRecordDraw, {}, {}, Code(app, code, 0));
    app.Place(s);
    std::vector<std::string> calls;
    SetBusyCallback(app.ctx(), &RecordBusy, &calls);
    // The clock outlives each app, so a case would otherwise start at the time where the one
    // before it stopped.
    gClock = 0;
    test::TestFramework::setTime(0);
    EXPECT_EQ(RunOn(app, id, Payload(s, draw)), 0) << app.fw().err();
    EXPECT_EQ(calls, c.calls);
  }
}

TEST(HandlerRunner, ACancelledHandlerEndsQuietly) {
  const struct {
    const char* what;
    const char* code;
    int status;
  } cases[] = {
      {"a quiet end counts as success and stores nothing", "quietly(false) + 1", 0},
      {"a plain 402 is a failure without the handler's line", "quietly(true) + 1", kQuietStop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppFramework app;
    AddTestBuiltins(app);
    const int32_t id = app.AddInstance();
    const int32_t a = app.Declare(id, "a");
    RecordStream s;
    s.Header(id, "cancel");
    const int32_t draw = s.Handler(kRecordDraw, {a, 41}, {}, Code(app, "quietly(true)", 2));
    const int32_t cancelled = s.Handler(kRecordDraw, {a}, {}, Code(app, c.code, 1));
    app.Place(s);
    (void)draw;
    // Taken after the records are placed, so that a difference after the run can come only from
    // values the stopped handler left on the stack.
    const int32_t depth = app.Depth();
    // quietly(false) sets cancelRequested before it stops, and the runner turns the stop into 0.
    // quietly(true) leaves the request unset, so kQuietStop reaches the caller unchanged. In both
    // cases nothing is stored and no error text appears.
    EXPECT_EQ(RunOn(app, id, Payload(s, cancelled)), c.status);
    EXPECT_EQ(app.Value(id, a), "none");
    EXPECT_EQ(test::WithoutGrowthReports(app.fw().err()), "");
    EXPECT_EQ(app.Depth(), depth);
    EXPECT_EQ(app.ctx()->busy, 0);
  }
}

TEST(HandlerRunner, CodeThatStopsForDebuggingListsItsLocals) {
  AppFramework app;
  AddTestBuiltins(app);
  const int32_t id = app.AddInstance();
  const int32_t a = app.Declare(id, "a");
  RecordStream s;
  s.Header(id, "debug");
  // The assignment needs eval because it is a statement. It makes q a local of the code that
  // dbpause stops, which is the variable the report lists as q = 3.
  const int32_t stop = s.Handler(kRecordDraw, {}, {}, Code(app, "eval('q = 3; dbpause;')", 0));
  const int32_t fine = s.Handler(kRecordDraw, {a}, {}, Code(app, "5", 1));
  app.Place(s);
  EXPECT_EQ(RunOn(app, id, Payload(s, stop)), kDebugging);
  EXPECT_EQ(test::WithoutGrowthReports(app.fw().err()),
            "Cannot step in VZ handlers.\nLocal variables:\nq = 3;\n");
  EXPECT_EQ(app.Value(id, a), "none");
  EXPECT_EQ(app.ctx()->busy, 0);
  // Every frame is gone: the next handler runs as usual.
  EXPECT_EQ(RunOn(app, id, Payload(s, fine)), 0);
  EXPECT_EQ(app.Value(id, a), "5");
}

TEST(HandlerRunner, AHandlerRunsAgainAfterTheBlockGrew) {
  AppFramework app(test::kSmallestFrameworkBlock);
  const int32_t id = app.AddInstance();
  const int32_t a = app.Declare(id, "a");
  RecordStream s;
  s.Header(id, "grows");
  // fprintf yields 1, so the result is a row of 20000 ones, too much for the smallest block. When
  // the block grows, the handler starts over from its beginning, and each attempt therefore prints
  // another r. Handler code with side effects can thus repeat them.
  const int32_t draw = s.Handler(kRecordDraw, {a}, {}, Code(app, "fprintf('r') + zeros(1, 20000)", 1));
  app.Place(s);
  // Counted just before the run, since declaring, compiling and placing may already have made the
  // block grow.
  const int growths = app.fw().growths();
  EXPECT_EQ(RunOn(app, id, Payload(s, draw)), 0) << app.fw().err();
  EXPECT_GT(app.fw().growths(), growths);
  // Each attempt wrote its mark; the last one stored the value.
  const std::string out = app.fw().out();
  EXPECT_GE(out.size(), 2u);
  EXPECT_EQ(out, std::string(out.size(), 'r'));
  // This checks that a value is there, not its 20000 elements. The store is reached through
  // app.ctx() after the growth rather than through a pointer kept from before it.
  EXPECT_TRUE(HasStoredValue(FrameworkVariableStore(app.ctx()), id, 0, a));
  EXPECT_EQ(app.ctx()->busy, 0);
}

TEST(HandlerRunner, ABadValueForAnOutputOfItsOwnEndsLikeAnyFailure) {
  // Sorting the cell {'b', 'a'} gives a cell first and the places [2 1] second. A cell suits none
  // of these four outputs, so the run ends at the first value and a stays without one, although
  // its own value would have been fine.
  for (const int32_t output : {40, 41, 42, 43}) {
    SCOPED_TRACE(output);
    AppFramework app;
    const int32_t id = app.AddInstance();
    const int32_t a = app.Declare(id, "a");
    RecordStream s;
    s.Header(id, "bad");
    // The bad value comes first; a's value is not taken.
    const int32_t bad = s.Handler(kRecordDraw, {output, a}, {}, Code(app, "sort({'b', 'a'})", 2));
    const int32_t fine = s.Handler(kRecordDraw, {a}, {}, Code(app, "5", 1));
    app.Place(s);
    const int32_t depth = app.Depth();
    HandlerRun run;
    run.instance = id;
    run.handler = Payload(s, bad);
    // A valid subplot is set on purpose: the check for currentSubplot == -1 below then shows that
    // the runner resets it on the failure path too.
    run.subplot = 0;
    run.eventKind = kRecordDraw;
    const int status = RunHandler(app.fw().holder(), run);
    EXPECT_TRUE(status == kWrongType || status == kWrongTypeBuiltin) << status;
    // Two results were on the stack when the first was rejected; both have to be gone, including
    // the one meant for a.
    EXPECT_EQ(app.Depth(), depth);
    EXPECT_EQ(app.Value(id, a), "none");
    EXPECT_EQ(app.ctx()->busy, 0);
    EXPECT_EQ(app.ctx()->figureCall.instance, -1);
    EXPECT_EQ(app.ctx()->window.currentSubplot, -1);
    EXPECT_EQ(app.ctx()->event.eventKind, 0);
    EXPECT_EQ(RunOn(app, id, Payload(s, fine)), 0);
    EXPECT_EQ(app.Value(id, a), "5");
  }
}

TEST(HandlerRunner, TheMessageAndTheOutputsAfterIt) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  const auto v = app.Declare(id, {"a", "b"});
  RecordStream s;
  s.Header(id, "msg");
  // sort gives the sorted text first, then the places it came from.
  const int32_t draw = s.Handler(kRecordDraw, {40, v[0]}, {}, Code(app, "sort('ba')", 2));
  app.Place(s);
  const int32_t depth = app.Depth();
  EXPECT_EQ(RunOn(app, id, Payload(s, draw)), 0) << app.fw().err();
  ASSERT_EQ(app.fw().messages().size(), 1u);
  EXPECT_EQ(app.fw().messages()[0].second, "ab");
  // In 'ba' the a stood at place 2 and the b at place 1, hence [2 1]. It also shows that the value
  // after the message still reaches its variable.
  EXPECT_EQ(app.Value(id, v[0]), "[2 1]");
  EXPECT_EQ(app.Depth(), depth);
}

// Output 42 sets idleOutput to 1 and output 43 sets it to 2, and in both cases idleValue takes the
// first element, so [0.25 9] gives 0.25. An empty value sets idleOutput to 0 and leaves idleValue
// alone.
TEST(HandlerRunner, IdleOutputs) {
  const struct {
    int32_t output;
    const char* code;
    int32_t idleOutput;
    double idleValue;
  } cases[] = {
      {42, "0.5", 1, 0.5},
      {43, "3", 2, 3},
      {42, "[0.25 9]", 1, 0.25},
      // No first element: no idle timing, the value kept.
      {42, "[]", 0, -1},
      {43, "zeros(0, 3)", 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    AppFramework app;
    const int32_t id = app.AddInstance();
    RecordStream s;
    s.Header(id, "idle");
    const int32_t idle = s.Handler(kRecordIdle, {c.output}, {}, Code(app, c.code, 1));
    app.Place(s);
    // Start values that no case would produce for idleOutput, and -1 for idleValue, make it
    // visible which of the two fields the run wrote.
    app.Record(id)->idleOutput = 7;
    app.Record(id)->idleValue = -1;
    EXPECT_EQ(RunOn(app, id, Payload(s, idle), "idle", kRecordIdle), 0) << app.fw().err();
    EXPECT_EQ(app.Record(id)->idleOutput, c.idleOutput);
    EXPECT_EQ(app.Record(id)->idleValue, c.idleValue);
  }
}
}  // namespace
}  // namespace oxe

namespace oxe {
namespace {

TEST(InstanceLifecycle, StartRestartFailureAndClose) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  const int32_t broken = app.AddInstance();
  const int32_t empty = app.AddInstance();
  const int32_t a = app.Declare(id, "a");
  const int32_t b = app.Declare(broken, "b");
  RecordStream s;
  s.Header(id, "life");
  // The terminate handler is recorded ahead of the init handler, so a start that went by record
  // order instead of kind would print t first.
  s.Handler(kRecordTerminate, {}, {}, Code(app, "fprintf('t')", 0));
  s.Handler(kRecordInit, {a}, {}, Code(app, "fprintf('i') + 1", 1));
  s.Word(kRecordUserInterface, 6);
  s.Header(broken, "broken");
  // The product is worked out from the left: 1 * [1 2] succeeds, then the product with [3 4]
  // fails. The b is printed before that, so the output tells whether the handler was run at all.
  s.Handler(kRecordInit, {b}, {}, Code(app, "fprintf('b') * [1 2] * [3 4]", 1));
  s.Header(empty, "empty");
  s.Handler(kRecordIdle, {}, {});
  app.Place(s);
  FrameworkContext** holder = app.fw().holder();

  EXPECT_EQ(StartInstance(holder, id), 0);
  EXPECT_EQ(app.fw().out(), "i");
  EXPECT_EQ(app.Value(id, a), "2");
  EXPECT_EQ(app.Record(id)->started, 1);
  EXPECT_EQ(app.Record(id)->application, 1);
  EXPECT_EQ(app.Record(id)->idleState, 0);
  EXPECT_EQ(app.Record(id)->userInterfaceOptions, 6);
  // A restart ends the running application first.
  *GetInstanceFlags(app.ctx(), id) = kChangeRestart;
  app.fw().clearOutput();
  EXPECT_EQ(StartInstance(holder, id), 0);
  EXPECT_EQ(app.fw().out(), "ti");

  app.fw().clearOutput();
  EXPECT_NE(StartInstance(holder, broken), 0);
  EXPECT_EQ(app.Record(broken)->startFailed, 1);
  EXPECT_EQ(app.Record(broken)->started, 0);
  EXPECT_EQ(app.fw().out(), "b");
  app.fw().clearOutput();
  // The failed start is remembered in startFailed, so a second one returns kInstanceInitFailed
  // without running the init handler again, as the empty output shows.
  EXPECT_EQ(StartInstance(holder, broken), kInstanceInitFailed);
  EXPECT_EQ(app.fw().out(), "");

  // Neither init handlers nor data: the start succeeds, and the idle handler is due.
  EXPECT_EQ(StartInstance(holder, empty), 0);
  EXPECT_EQ(app.Record(empty)->idleState, 2);
  EXPECT_EQ(StartInstance(holder, 42), kNonexistentInstance);

  app.fw().clearOutput();
  // Closing removes the instance's records from the shared area. The count must therefore shrink,
  // and the header of broken, placed behind them, must still be found afterwards.
  const int32_t words = app.ctx()->recordWords;
  EXPECT_EQ(CloseInstance(holder, id), 0);
  EXPECT_EQ(app.fw().out(), "t");
  EXPECT_EQ(FindInstanceRecord(app.ctx(), id), nullptr);
  EXPECT_LT(app.ctx()->recordWords, words);
  int32_t header = 0;
  EXPECT_EQ(FindInstanceHeaderRecord(app.ctx(), broken, &header), 0);
  EXPECT_EQ(CloseInstance(holder, id), kNonexistentInstance);
}

TEST(InstanceLifecycle, ANewLanguageRerunsItsOwnInitHandlers) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  RecordStream s;
  s.Header(id, "langs");
  // This init handler stands outside any language section, so its c must not turn up in any case
  // below.
  s.Handler(kRecordInit, {}, {}, Code(app, "fprintf('c')", 0));
  const int32_t english = s.Language("en;English");
  s.Handler(kRecordInit, {}, {}, Code(app, "fprintf('e1')", 0));
  s.Handler(kRecordInit, {}, {}, Code(app, "fprintf('e2')", 0));
  s.Bare(kRecordEndLanguage);
  const int32_t french = s.Language("fr;French");
  // The f is printed before [1 2] * [3 4] fails, so this handler counts as run; the one after it
  // must be skipped.
  s.Handler(kRecordInit, {}, {}, Code(app, "fprintf('f') * [1 2] * [3 4]", 0));
  s.Handler(kRecordInit, {}, {}, Code(app, "fprintf('never')", 0));
  s.Bare(kRecordEndLanguage);
  const int32_t german = s.Language("de;Deutsch");
  s.Bare(kRecordEndLanguage);
  app.Place(s);

  // The language bit is cleared, the variables bit already set is kept, and the menus bit is added
  // in each case. The redraw bit is added when the section has init handlers, even if one fails as
  // in French.
  const struct {
    const char* what;
    int32_t language;
    const char* out;
    int32_t flags;  // after a language change (0x10) with variables changed (0x04)
  } cases[] = {
      {"only the section's own handlers, in record order", s.Relative(english), "e1e2",
       kChangeVariables | kChangeRedraw | kChangeMenus},
      {"up to the first that fails", s.Relative(french), "f", kChangeVariables | kChangeRedraw | kChangeMenus},
      {"a section without init handlers: nothing to draw again", s.Relative(german), "",
       kChangeVariables | kChangeMenus},
      {"no current language", kNoCurrentLanguage, "", kChangeVariables | kChangeMenus},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app.SetLanguage(id, c.language);
    *GetInstanceFlags(app.ctx(), id) = kChangeLanguage | kChangeVariables;
    app.fw().clearOutput();
    // The call returns no status, so a failing init handler shows up here only through the output
    // and the flags.
    RerunLanguageInitHandlers(app.fw().holder(), id);
    EXPECT_EQ(app.fw().out(), c.out);
    EXPECT_EQ(*GetInstanceFlags(app.ctx(), id), c.flags);
    EXPECT_EQ(app.ctx()->busy, 0);
  }
  // An unknown instance changes nothing.
  RerunLanguageInitHandlers(app.fw().holder(), 42);
}

}  // namespace
}  // namespace oxe
