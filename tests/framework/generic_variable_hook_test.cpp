// Handler code that names the application's variables: while a handler's
// expression compiles, each variable it names becomes one of the handler's
// inputs (once, in order of first use), and at run time the name reads the
// variable from the row the runner chose.
#include <string>
#include <vector>

#include "compiler/eval.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/images/value_image.h"
#include "framework/instances/handler_runner.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/generic_variable_hook.h"
#include "framework/status.h"
#include "framework/variables/generic_variable_hook.h"
#include "framework/variables/variable_store.h"
#include "tests/framework/app_fixture.h"

namespace oxe {
namespace {

using test::AppFramework;
using test::Payload;
using test::RecordStream;
using test::RecordWords;

struct CompiledHandler {
  int status = 0;
  RecordWords inputs;
  RecordWords code;
};

// Compiles a handler's expression as the loader does: the payload's counts
// and output IDs lie just past the words in use, the instance points at
// them while the code compiles, and the hook's inputs follow them.
CompiledHandler CompileAsLoader(AppFramework& app, int32_t instance, const RecordWords& outputs,
                                const std::string& text, int32_t library = 0) {
  CompiledHandler compiled;
  compiled.status = app.Do([&](FrameworkContext* c) {
    const int32_t p = c->recordWords;
    // Room for the counts, the outputs and a few inputs, as the loader checks.
    if (4 * (int64_t{p} + 8 + static_cast<int64_t>(outputs.size())) > c->areaSize[2])
      return int{kRecordsAreaTooSmall};
    int32_t* words = AppRecordWords(c);
    words[p] = 0;
    words[p + 1] = static_cast<int32_t>(outputs.size());
    for (size_t k = 0; k < outputs.size(); ++k) words[p + 2 + k] = outputs[k];
    FindInstanceRecord(c, instance)->handlerPayload = p + 1;
    SetCurrentFigureContext(c, instance, 0);
    const int status =
        CompileToCodeValue(FrameworkInterp(c), text.data(), static_cast<int>(text.size()), library,
                           static_cast<int>(outputs.size()));
    FindInstanceRecord(c, instance)->handlerPayload = 0;
    SetCurrentFigureContext(c, -1, 0);
    if (status == 0) {
      const int32_t* in = AppRecordWords(c) + p + 2 + outputs.size();
      compiled.inputs.assign(in, in + AppRecordWords(c)[p]);
    }
    return status;
  });
  if (compiled.status != 0) return compiled;
  int units = 0;
  EXPECT_EQ(GetValueCopySize(app.interp(), 0, &units), 0);
  compiled.code.assign(2 * static_cast<size_t>(units), 0);
  EXPECT_EQ(CopyValueOut(app.interp(), 0, compiled.code.data()), 0);
  DeleteValues(app.interp(), 0, 1);
  return compiled;
}

TEST(GenericVariableHook, NamedVariablesBecomeInputsInOrderOfFirstUse) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  const int32_t other = app.AddInstance();
  const auto v = app.Declare(id, {"a", "b", "c", "out"});
  app.Declare(other, "elsewhere");
  const struct {
    const char* text;
    RecordWords inputs;
    bool compiles;
  } cases[] = {
      {"b + a * b + c", {v[1], v[0], v[2]}, true},
      {"a + a + a", {v[0]}, true},
      {"3", {}, true},
      // Standard variables are builtins, and an output is an input only when read.
      {"_x + _width", {}, true},
      {"out + 1", {v[3]}, true},
      // Locals of the expression and functions are no variables of the instance.
      {"sum([1 2])", {}, true},
  };
  for (const auto& c : cases) {
    const CompiledHandler compiled = CompileAsLoader(app, id, {v[3]}, c.text);
    EXPECT_EQ(compiled.status == 0, c.compiles) << c.text;
    EXPECT_EQ(compiled.inputs, c.inputs) << c.text;
  }
  // Another instance's variable, and one of the stored standard
  // variables, are not taken: the name stays unknown, when the code
  // compiles at all, until it runs.
  RecordStream s;
  s.Header(id, "unknown");
  std::vector<int32_t> handlers;
  for (const char* text : {"elsewhere + 1", "_pl"}) {
    const CompiledHandler compiled = CompileAsLoader(app, id, {v[3]}, text);
    if (compiled.status != 0) continue;
    EXPECT_TRUE(compiled.inputs.empty()) << text;
    handlers.push_back(s.Handler(kRecordDraw, {}, {}, compiled.code));
  }
  app.Place(s);
  for (const int32_t handler : handlers) EXPECT_NE(test::RunOn(app, id, Payload(s, handler)), 0);
  EXPECT_EQ(app.Value(id, v[3]), "none");
}

TEST(GenericVariableHook, NoNameIsTakenOutsideAHandlersCompilation) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  const int32_t a = app.Declare(id, "a");
  app.Store(id, a, test::Scalar(5));
  // The instance is current but no handler compiles: the name is unknown.
  app.ctx()->figureCall.instance = id;
  EXPECT_NE(app.fw().Eval("fprintf('%g', a)"), 0);
  app.ctx()->figureCall.instance = -1;
  EXPECT_NE(app.fw().Eval("fprintf('%g', a)"), 0);
  EXPECT_EQ(app.fw().out(), "");
  // Code compiled for another library than the instance's.
  const CompiledHandler compiled = CompileAsLoader(app, id, {}, "a", 3);
  EXPECT_TRUE(compiled.inputs.empty());
}

TEST(GenericVariableHook, HandlersReadTheirInputsAndMakeHandlersSeeThem) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  const auto v = app.Declare(id, {"a", "made", "shown"});
  const CompiledHandler make = CompileAsLoader(app, id, {v[1]}, "a * 10");
  const CompiledHandler draw = CompileAsLoader(app, id, {v[2]}, "made + a");
  const CompiledHandler probe =
      CompileAsLoader(app, id, {}, "fprintf('%d', isempty(shown) + 2 * isempty(made) + 4 * isempty(a))");
  ASSERT_EQ(make.status, 0);
  ASSERT_EQ(draw.status, 0);
  ASSERT_EQ(probe.status, 0);
  EXPECT_EQ(make.inputs, RecordWords{v[0]});
  EXPECT_EQ(draw.inputs, (RecordWords{v[1], v[0]}));
  EXPECT_EQ(probe.inputs, (RecordWords{v[2], v[1], v[0]}));
  RecordStream s;
  s.Header(id, "inputs");
  s.Handler(kRecordMake, {v[1]}, make.inputs, make.code);
  const int32_t shown = s.Handler(kRecordDraw, {v[2]}, draw.inputs, draw.code);
  const int32_t empty = s.Handler(kRecordDraw, {}, probe.inputs, probe.code);
  app.Place(s);
  // Variables without value read as [], and what cannot be made stays so.
  ASSERT_EQ(test::RunOn(app, id, Payload(s, empty)), 0) << app.fw().err();
  EXPECT_EQ(app.fw().out(), "7");
  app.Store(id, v[0], test::Scalar(4));
  ASSERT_EQ(test::RunOn(app, id, Payload(s, shown)), 0) << app.fw().err();
  EXPECT_EQ(app.Value(id, v[1]), "40");
  EXPECT_EQ(app.Value(id, v[2]), "44");
}

TEST(GenericVariableHook, AMousedragReadsTheOldRowAndWritesTheCurrentOne) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  const auto v = app.Declare(id, {"a", "b"});
  const CompiledHandler drag = CompileAsLoader(app, id, {v[1]}, "a * 10");
  ASSERT_EQ(drag.status, 0);
  RecordStream s;
  s.Header(id, "drag");
  const int32_t handler = s.Handler(kRecordMouseDrag, {v[1]}, drag.inputs, drag.code);
  app.Place(s);
  app.Store(id, v[0], test::Scalar(1));
  // The drag under way opened a row and changed a there.
  ASSERT_EQ(app.Do([&](FrameworkContext* c) { return PushSnapshot(FrameworkVariableStore(c), id, 1); }), 0);
  app.Store(id, v[0], test::Scalar(2));
  HandlerRun run;
  run.instance = id;
  run.handler = Payload(s, handler);
  run.previousRow = true;
  run.eventKind = kRecordMouseDrag;
  run.name = "mousedrag";
  ASSERT_EQ(RunHandler(app.fw().holder(), run), 0) << app.fw().err();
  EXPECT_EQ(app.Value(id, v[1]), "10");
  EXPECT_EQ(app.Value(id, v[0]), "2");
  EXPECT_EQ(app.Value(id, v[1], 1), "none");
  EXPECT_EQ(app.Value(id, v[0], 1), "1");
}

TEST(GenericVariableHook, AnInputThatDoesNotFitTheRecordsAreaIsRefused) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  const auto v = app.Declare(id, {"a", "b"});
  FrameworkContext* ctx = app.ctx();
  const int32_t areaWords = ctx->areaSize[2] / 4;
  // A payload {1 input, 0 outputs, a} in the area's last three words.
  int32_t* words = AppRecordWords(ctx);
  const int32_t p = areaWords - 3;
  words[p] = 1, words[p + 1] = 0, words[p + 2] = v[0];
  app.Record(id)->handlerPayload = p + 1;
  SetCurrentFigureContext(ctx, id, 0);
  const intptr_t cookie = reinterpret_cast<intptr_t>(&ctx->figureCall);
  // A repeated name needs no room; a new one does.
  EXPECT_EQ(GenericVariableHook(app.interp(), "a", 1, 0, 0, 0, 0, cookie), 0);
  EXPECT_EQ(GenericVariableHook(app.interp(), "b", 1, 0, 0, 0, 0, cookie), kRecordsAreaTooSmall);
  EXPECT_EQ(words[p], 1);
  // Unknown names, standard variables and other libraries are left alone.
  EXPECT_EQ(GenericVariableHook(app.interp(), "zz", 2, 0, 0, 0, 0, cookie), kVariableNotFound);
  EXPECT_EQ(GenericVariableHook(app.interp(), "_pl", 3, 0, 0, 0, 0, cookie), kVariableNotFound);
  EXPECT_EQ(GenericVariableHook(app.interp(), "a", 1, 5, 0, 0, 0, cookie), kVariableNotFound);
  SetCurrentFigureContext(ctx, 99, 0);
  EXPECT_EQ(GenericVariableHook(app.interp(), "a", 1, 0, 0, 0, 0, cookie), kBadContext);
  SetCurrentFigureContext(ctx, -1, 0);
  app.Record(id)->handlerPayload = 0;
}

}  // namespace
}  // namespace oxe
