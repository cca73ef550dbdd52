// The handler runner on hand-made records whose handlers are compiled
// expressions: outputs into variables and to their own destinations, the
// make handlers that bring missing inputs up to date, errors with the
// handler's name, and the busy guard that refuses a second top-level run.
#include <string>
#include <vector>

#include "compiler/eval.h"
#include "engine/stack_ops.h"
#include "engine/value_image.h"
#include "framework/handler_runner.h"
#include "framework/instance_lifecycle.h"
#include "framework/instance_records.h"
#include "framework/status.h"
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
  const int32_t init = s.Handler(kRecordInit, {a}, {}, Code(app, "1 + 2", 1));
  app.Place(s);
  *GetInstanceFlags(app.ctx(), id) = 0;
  EXPECT_EQ(RunOn(app, id, Payload(s, init), "init", kRecordInit), 0);
  EXPECT_EQ(app.Value(id, a), "3");
  EXPECT_EQ(*GetInstanceFlags(app.ctx(), id) & kChangeVariables, kChangeVariables);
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
  s.Handler(kRecordMake, {v[1]}, {v[0]}, Code(app, "fprintf('f') + 10", 1));
  const int32_t draw = s.Handler(kRecordDraw, {v[3]}, {v[2]}, Code(app, "7", 1));
  app.Place(s);
  app.Store(id, v[0], test::Scalar(1));
  EXPECT_EQ(RunOn(app, id, Payload(s, draw)), 0);
  EXPECT_EQ(app.fw().out(), "fg");
  EXPECT_EQ(app.Value(id, v[1]), "11");
  EXPECT_EQ(app.Value(id, v[2]), "21");
  EXPECT_EQ(app.Value(id, v[3]), "7");
  // Made values stay until an input changes.
  app.fw().clearOutput();
  EXPECT_EQ(RunOn(app, id, Payload(s, draw)), 0);
  EXPECT_EQ(app.fw().out(), "");
}

TEST(HandlerRunner, FailuresReportTheHandlerAndFreeTheRunner) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  const int32_t a = app.Declare(id, "a");
  RecordStream s;
  s.Header(id, "fails");
  const int32_t draw = s.Handler(kRecordDraw, {a}, {}, Code(app, "[1 2] * [3 4]", 1));
  // A message that is not text ends the run at once, but the runner is free again.
  const int32_t message = s.Handler(kRecordDraw, {40}, {}, Code(app, "{1}", 1));
  const int32_t fine = s.Handler(kRecordDraw, {a}, {}, Code(app, "5", 1));
  app.Place(s);

  EXPECT_NE(RunOn(app, id, Payload(s, draw)), 0);
  const std::string err = app.fw().err();
  // Growth reports may come first in stress mode.
  const std::string expected = "Incompatible size '*'\nin draw handler\n";
  ASSERT_GE(err.size(), expected.size()) << err;
  EXPECT_EQ(err.substr(err.size() - expected.size()), expected);
  EXPECT_EQ(app.Value(id, a), "none");
  EXPECT_EQ(app.ctx()->busy, 0);

  app.fw().clearOutput();
  EXPECT_NE(RunOn(app, id, Payload(s, message)), 0);
  EXPECT_EQ(app.ctx()->busy, 0);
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
  app.ctx()->busy = 1;
  EXPECT_EQ(RunOn(app, id, Payload(s, draw)), 402);
  EXPECT_EQ(app.Value(id, a), "none");
  EXPECT_EQ(app.ctx()->busy, 1);
}

TEST(HandlerRunner, TheMessageOutputShowsItsFirstLine) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  RecordStream s;
  s.Header(id, "msg");
  const int32_t draw = s.Handler(kRecordDraw, {40}, {}, Code(app, "['first' char(10) 'second']", 1));
  app.Place(s);
  EXPECT_EQ(RunOn(app, id, Payload(s, draw)), 0);
  ASSERT_EQ(app.fw().messages().size(), 1u);
  EXPECT_EQ(app.fw().messages()[0].second, "first");
  EXPECT_EQ(app.Record(id)->messageShown, 1);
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
  s.Handler(kRecordTerminate, {}, {}, Code(app, "fprintf('t')", 0));
  s.Handler(kRecordInit, {a}, {}, Code(app, "fprintf('i') + 1", 1));
  s.Word(kRecordUserInterface, 6);
  s.Header(broken, "broken");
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
  EXPECT_EQ(StartInstance(holder, broken), kInstanceInitFailed);
  EXPECT_EQ(app.fw().out(), "");

  // Neither init handlers nor data: the start succeeds, and the idle handler is due.
  EXPECT_EQ(StartInstance(holder, empty), 0);
  EXPECT_EQ(app.Record(empty)->idleState, 2);
  EXPECT_EQ(StartInstance(holder, 42), kNonexistentInstance);

  app.fw().clearOutput();
  const int32_t words = app.ctx()->recordWords;
  EXPECT_EQ(CloseInstance(holder, id), 0);
  EXPECT_EQ(app.fw().out(), "t");
  EXPECT_EQ(FindInstanceRecord(app.ctx(), id), nullptr);
  EXPECT_LT(app.ctx()->recordWords, words);
  int32_t header = 0;
  EXPECT_EQ(FindInstanceHeaderRecord(app.ctx(), broken, &header), 0);
  EXPECT_EQ(CloseInstance(holder, id), kNonexistentInstance);
}

}  // namespace
}  // namespace oxe
