// The standard variables as handler code reads and sets them: the event's
// points and their derived values, the picked object, the event's name and
// key, the figure's size, the offered exchange text, `_v`, and the setters
// of the cursor, the message and the idle timing. Each case runs a handler
// of a hand-made record with an event published as the picking leaves it.
#include <functional>
#include <string>
#include <vector>

#include "engine/status.h"
#include "figures/drawing_callbacks.h"
#include "framework/host_interface.h"
#include "framework/instances/handler_runner.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/variable_store.h"
#include "tests/framework/app_fixture.h"

namespace oxe {
namespace {

using test::AppFramework;
using test::Code;
using test::Payload;
using test::RecordStream;

// The fields the picking fills in, with their validity bits.
struct PickedEvent {
  // Each value below counts only when its bit is set here, so the default of 0 describes an event
  // where nothing was picked. The bits come first because designated initializers must follow the
  // order of declaration: a case writes .flags, then the coordinates, then .q0, and .id last.
  int32_t flags = 0;
  double x = 0, y = 0;
  double x0 = 0, y0 = 0, z0 = 0;
  double x1 = 0, y1 = 0, z1 = 0;
  double dx = 0, dy = 0;
  double q0 = 0, q1 = 0;
  int32_t id = 0, nb = 0, ix = 0;
};

// Copies every picked field, unset ones included, so a value left from before cannot mix with the
// case's own. Other members of the event, such as its subplot, are not touched; the key and the
// event kind reach the handler through HandlerRun instead.
void Publish(EventRecord& e, const PickedEvent& p) {
  e.flags = p.flags;
  e.x = p.x, e.y = p.y;
  e.x0 = p.x0, e.y0 = p.y0, e.z0 = p.z0;
  e.x1 = p.x1, e.y1 = p.y1, e.z1 = p.z1;
  e.dx = p.dx, e.dy = p.dy;
  e.q[0] = p.q0, e.q[1] = p.q1;
  e.id = p.id, e.nb = p.nb, e.ix = p.ix;
}

using Prepare = std::function<void(AppFramework&, int32_t instance)>;

// The cases fill this by position, so one that needs a later member has to spell out those before
// it: a case that offers a text also writes kOk, 0 and nullptr.
struct EventCase {
  const char* what;
  PickedEvent event;
  int32_t kind;      // the handler's kind, published as the event kind
  const char* code;  // the handler's expression, without outputs
  const char* out;
  int status = kOk;
  uint16_t key = 0;
  // Called once the records are placed and before the event is published. It can change the
  // instance, the store or the context, but a picked field it set would be overwritten by Publish.
  Prepare prepare = nullptr;
  const char* text = nullptr;  // offered to the handler
};

// A mousedrag from (2, 0) to (3, 4).
constexpr int32_t kDrag = 32;
constexpr int32_t kDraw = 41;
// Point 0, the z coordinates and the picked object stay without their bits and so read as empty. y
// is 0 but valid, which is what makes _ky a division by zero rather than an empty value.
const PickedEvent kDragEvent{.flags = kEventX | kEventY | kEventX1 | kEventY1, .x = 2, .y = 0, .x1 = 3, .y1 = 4};

// Runs each case on a framework of its own, so output, flags and stored variables cannot leak from
// one case into the next, and the expected output is the whole output of one handler.
void RunEventCases(const std::vector<EventCase>& cases) {
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.what);
    AppFramework app;
    const int32_t id = app.AddInstance();
    RecordStream s;
    s.Header(id, "events");
    // The two empty lists and the final 0 go with an expression that returns nothing: the case is
    // judged by what the handler prints.
    const int32_t handler = s.Handler(c.kind, {}, {}, Code(app, c.code, 0));
    app.Place(s);
    if (c.prepare) c.prepare(app, id);
    Publish(app.ctx()->event, c.event);
    HandlerRun run;
    run.instance = id;
    run.handler = Payload(s, handler);
    run.eventKind = c.kind;
    run.key = c.key;
    // The same name for all cases. _event is nevertheless expected to read "mousedrag" or "draw",
    // so it has to come from eventKind and not from this text.
    run.name = "event";
    if (c.text != nullptr) {
      // The buffer member is not const, hence the cast. The text is a string literal, so nothing
      // may write through this pointer. The length leaves out the terminating null.
      run.buffer = const_cast<char*>(c.text);
      run.bufferLength = static_cast<int32_t>(std::string(c.text).size());
    }
    EXPECT_EQ(RunHandler(app.fw().holder(), run), c.status) << c.code << "\n" << app.fw().err();
    EXPECT_EQ(app.fw().out(), c.out) << c.code;
  }
}

// With the point (2, 0) and point 1 at (3, 4): _kx = 3 / 2 = 1.5, _ky = 4 / 0 = inf, _kz = (3+4i)
// / 2 = 1.5+2i, the displacement is (3-2, 4-0) = (1, 4), and _rho1 = sqrt(9 + 16) = 5. The angle
// is printed as a difference with 17 digits, so it must equal atan2(4, 3) exactly.
TEST(StandardVariables, PointsOfAMouseDrag) {
  RunEventCases({
      {"the point and point 1 as complex numbers", kDragEvent, kDrag,
       "fprintf('%g%+gi %g%+gi', real(_z), imag(_z), real(_z1), imag(_z1))", "2+0i 3+4i"},
      {"a point on the real axis is a real number", kDragEvent, kDrag, "fprintf('%s %d', class(_z), numel(_z))",
       "double 1"},
      {"coordinates", kDragEvent, kDrag, "fprintf('%g ', _x, _y, _x1, _y1)", "2 0 3 4 "},
      {"angle and radius of point 1", kDragEvent, kDrag, "fprintf('%.17g %.17g', _theta1 - atan2(4, 3), _rho1)",
       "0 5"},
      {"angle and radius of the point", kDragEvent, kDrag, "fprintf('%g %g', _theta, _rho)", "0 2"},
      {"ratios of the coordinates", kDragEvent, kDrag, "fprintf('%g %g', _kx, _ky)", "1.5 inf"},
      {"complex ratio", kDragEvent, kDrag, "fprintf('%g%+gi', real(_kz), imag(_kz))", "1.5+2i"},
      {"displacements from the point to point 1", kDragEvent, kDrag,
       "fprintf('%g %g %g%+gi', _dx, _dy, real(_dz), imag(_dz))", "1 4 1+4i"},
      {"point 1 as a column", kDragEvent, kDrag, "fprintf('%d:%s', size(_p1, 1), sprintf('%g;', _p1))", "2:3;4;"},
      {"point 0 is not valid", kDragEvent, kDrag,
       "fprintf('%d', [isempty(_x0), isempty(_y0), isempty(_z0), isempty(_p0), isempty(_theta0), isempty(_rho0)])",
       "111111"},
      {"nothing picked", kDragEvent, kDrag, "fprintf('%d', [isempty(_id), isempty(_nb), isempty(_ix), isempty(_q)])",
       "1111"},
      {"the modifier key is up", kDragEvent, kDrag, "fprintf('%s %d', class(_m), _m)", "logical 0"},
      {"the event's name", kDragEvent, kDrag, "fprintf('%s', _event)", "mousedrag"},
  });
}

// _kz is point 1 divided by the point, both as complex numbers. (3+4i) / (1+2i) = (11-2i) / 5 =
// 2.2-0.4i takes one branch of the scaled division, (4+3i) / (2+i) = (11+2i) / 5 = 2.2+0.4i the
// other. Scaling matters for 1e300, whose square exceeds the range of a double. _kx needs only x
// and x1, so it still gives 1.5 when y is not valid.
TEST(StandardVariables, RatiosAtTheOrigin) {
  RunEventCases({
      {"x = y = 0: the ratios are infinite, the complex one not a number",
       {.flags = kEventX | kEventY | kEventX1 | kEventY1, .x1 = 3, .y1 = 4}, kDrag,
       "fprintf('%g %g %g', _kx, _ky, _kz)", "inf inf nan"},
      {"x = y = 0 and y1 = 0: x1 / 0", {.flags = kEventX | kEventY | kEventX1 | kEventY1, .x1 = 3}, kDrag,
       "fprintf('%g%+gi', real(_kz), imag(_kz))", "inf+0i"},
      {"abs(x) <= abs(y): divided by y first",
       {.flags = kEventX | kEventY | kEventX1 | kEventY1, .x = 1, .y = 2, .x1 = 3, .y1 = 4}, kDrag,
       "fprintf('%g%+gi', real(_kz), imag(_kz))", "2.2-0.4i"},
      {"abs(x) > abs(y): divided by x first",
       {.flags = kEventX | kEventY | kEventX1 | kEventY1, .x = 2, .y = 1, .x1 = 4, .y1 = 3}, kDrag,
       "fprintf('%g%+gi', real(_kz), imag(_kz))", "2.2+0.4i"},
      {"huge coordinates do not overflow",
       {.flags = kEventX | kEventY | kEventX1 | kEventY1, .x = 1e300, .y = 1e300, .x1 = 2e300, .y1 = 2e300}, kDrag,
       "fprintf('%g%+gi', real(_kz), imag(_kz))", "2+0i"},
      {"the ratio needs all four fields", {.flags = kEventX | kEventX1 | kEventY1, .x = 2, .x1 = 3, .y1 = 4}, kDrag,
       "fprintf('%d %g', isempty(_kz), _kx)", "1 1.5"},
  });
}

// _p0 takes the coordinates in the order x0, y0, z0 and stops at the first one that is not valid:
// without y0 a valid z0 is dropped, and without x0 there is no column at all. The squared radius
// is 49 + 64 = 113. In the displacement case the points alone would give (1, 4), but the published
// (5, -1) is read.
TEST(StandardVariables, PointZeroAndGivenDisplacements) {
  RunEventCases({
      {"x0 and z0 without y0: the one-element column [x0]", {.flags = kEventX0 | kEventZ0, .x0 = 7, .z0 = 9}, kDrag,
       "fprintf('%d:%s', size(_p0, 1), sprintf('%g;', _p0))", "1:7;"},
      {"x0 and y0: two elements", {.flags = kEventX0 | kEventY0, .x0 = 7, .y0 = 8}, kDrag,
       "fprintf('%d:%s', size(_p0, 1), sprintf('%g;', _p0))", "2:7;8;"},
      {"x0, y0 and z0: three elements", {.flags = kEventX0 | kEventY0 | kEventZ0, .x0 = 7, .y0 = 8, .z0 = 9}, kDrag,
       "fprintf('%d:%s', size(_p0, 1), sprintf('%g;', _p0))", "3:7;8;9;"},
      {"y0 alone gives no _p0", {.flags = kEventY0 | kEventZ0, .y0 = 8}, kDrag,
       "fprintf('%d %g', isempty(_p0), _y0)", "1 8"},
      {"point 0 as a complex number", {.flags = kEventX0 | kEventY0, .x0 = 7, .y0 = 8}, kDrag,
       "fprintf('%g%+gi %g', real(_z0), imag(_z0), _rho0 ^ 2)", "7+8i 113"},
      {"a displacement given directly wins over the points",
       {.flags = kEventX | kEventY | kEventX1 | kEventY1 | kEventDisplacement, .x = 2, .x1 = 3, .y1 = 4, .dx = 5,
        .dy = -1},
       kDrag, "fprintf('%g %g %g%+gi', _dx, _dy, real(_dz), imag(_dz))", "5 -1 5-1i"},
      {"a displacement given without any point", {.flags = kEventDisplacement, .dx = 5, .dy = -1}, kDrag,
       "fprintf('%g %g', _dx, _dy)", "5 -1"},
  });
}

TEST(StandardVariables, ThePickedObject) {
  // id, nb, ix and the parameter have a bit each. kEventQPair only adds q1 to a parameter that
  // kEventQ has already made valid; on its own it leaves _q empty.
  const int32_t picked = kEventId | kEventNb | kEventIx | kEventQ;
  RunEventCases({
      {"id, nb, ix and one parameter", {.flags = picked, .q0 = 0.25, .id = 12, .nb = 3, .ix = 4}, kDrag,
       "fprintf('%g ', _id, _nb, _ix, _q)", "12 3 4 0.25 "},
      {"two parameters as a column", {.flags = picked | kEventQPair, .q0 = 0.25, .q1 = 0.75}, kDrag,
       "fprintf('%d:%s', size(_q, 1), sprintf('%g;', _q))", "2:0.25;0.75;"},
      {"the pair flag without a parameter", {.flags = kEventQPair, .q0 = 0.25}, kDrag, "fprintf('%d', isempty(_q))",
       "1"},
      {"the modifier key is down", {.flags = kEventModifier}, kDrag, "fprintf('%d', _m)", "1"},
  });
}

// The modifier differs from the other picking variables: without an event it is false and not
// empty, which is why the row of ones ends in 0.
TEST(StandardVariables, ADrawHandlerHasNoPicking) {
  RunEventCases({
      {"no point, no object, no modifier", {}, kDraw,
       "fprintf('%d', [isempty(_x), isempty(_id), isempty(_p0), isempty(_z), _m])", "11110"},
      {"the event's name", {}, kDraw, "fprintf('%s', _event)", "draw"},
      {"the descriptor offered to the handler", {}, kDraw, "fprintf('%g', _fd)", "1"},
  });
}

TEST(StandardVariables, EventNamesByKind) {
  // Kinds 33, 8 and 21 have no event name and give an empty text. 33 lies in the middle of the
  // mouse kinds, so the names cannot be looked up by assuming an unbroken range.
  const struct {
    int32_t kind;
    const char* name;
  } kinds[] = {{31, "mousedown"}, {32, "mousedrag"}, {33, ""},         {34, "mouseup"},
               {35, "mousedoubleclick"}, {36, "mouseover"}, {37, "mouseout"}, {38, "mousescroll"},
               {39, "dragin"},    {40, "dragout"},   {41, "draw"},     {8, ""},
               {21, ""}};
  std::vector<EventCase> cases;
  std::vector<std::string> expected;
  // The brackets make an empty name visible as "[]". All strings are built before the next loop
  // takes their c_str(): a later push_back could move them and leave the cases with dangling
  // pointers.
  for (const auto& k : kinds) expected.push_back("[" + std::string(k.name) + "]");
  // The index is shared by kinds and expected, which the loop above filled in the same order.
  for (size_t i = 0; i < expected.size(); ++i)
    cases.push_back({"kind", {}, kinds[i].kind, "fprintf('%s', ['[' _event ']'])", expected[i].c_str()});
  // A drag that reruns a plain script names no event.
  cases.push_back({"script event seen", {}, kDrag, "fprintf('%s', ['[' _event ']'])", "[]", kOk, 0,
                   [](AppFramework& app, int32_t id) { app.Record(id)->scriptEventSeen = 1; }});
  // The cases point into expected, so that vector has to stay alive and unchanged until this call
  // returns.
  RunEventCases(cases);
}

// The codes 0xF700 to 0xF703 read as the names of the arrows, any other key here as the character
// itself, and 0 as an empty text. 0x20AC is 8364 and must stay a single element, neither cut to
// eight bits nor split into several bytes.
TEST(StandardVariables, TheTypedKey) {
  const char* code = "fprintf('%s', ['[' _key ']'])";
  RunEventCases({
      {"the right arrow", {}, 45, code, "[right]", kOk, 0xF703},
      {"the left arrow", {}, 45, code, "[left]", kOk, 0xF702},
      {"the up arrow", {}, 45, code, "[up]", kOk, 0xF700},
      {"the down arrow", {}, 45, code, "[down]", kOk, 0xF701},
      {"a letter", {}, 45, code, "[a]", kOk, 'a'},
      {"no key", {}, 45, code, "[]", kOk, 0},
      {"a character past eight bits", {}, 45, "fprintf('%d %d', double(_key), numel(_key))", "8364 1", kOk, 0x20AC},
  });
}

TEST(StandardVariables, TheFiguresSize) {
  // The width is 420 - 20 = 400. The vertical pair is stored with the larger value first, and the
  // height is still positive: 300 - 0 = 300.
  const Prepare extents = [](AppFramework& app, int32_t id) {
    double* e = app.Record(id)->figureExtents;
    e[0] = 20, e[1] = 420, e[2] = 300, e[3] = 0;
  };
  // Static storage keeps the address given to SetDrawingCallbacks valid beyond the single case.
  // The factors apply per axis: 400 * 2 = 800 for the width and 300 * 0.5 = 150 for the height.
  static DrawingCallbacks scaled{};
  scaled.SizeFactors[0] = 2;
  scaled.SizeFactors[1] = 0.5;
  RunEventCases({
      {"the extents in pixels", {}, kDraw, "fprintf('%g %g', _width, _height)", "400 300", kOk, 0, extents},
      {"scaled by the device's metrics", {}, kDraw, "fprintf('%g %g', _width, _height)", "800 150", kOk, 0,
       [&](AppFramework& app, int32_t id) {
         // Each case has a new instance, so the extents must be set again here before the factors
         // have anything to scale.
         extents(app, id);
         SetDrawingCallbacks(app.ctx(), &scaled);
       }},
  });
}

// The type reads as "text" although the run names none. In the last case "%g" prints the codes of
// the characters 1, space, 2, space, 3 one after another: 49 32 50 32 51. Had the stored scalar
// been read, the output would be 7.
TEST(StandardVariables, TheOfferedExchangeText) {
  RunEventCases({
      {"a plain text and its type", {}, 19, "fprintf('[%s|%s]', _xdata, _xdatatype)", "[1 2 3|text]", kOk, 0,
       nullptr, "1 2 3"},
      {"no text", {}, 19, "fprintf('%d%d', isempty(_xdata), isempty(_xdatatype))", "11"},
      // A top-level run drops what a failed vzcall left: it reads its own
      // text (the byte codes of "1 2 3").
      {"what vzcall left is not read by a later run", {}, 19, "fprintf('%g', _xdata)", "4932503251", kOk, 0,
       [](AppFramework& app, int32_t id) { app.Store(id, kExchangeDataVariable, test::Scalar(7)); }, "1 2 3"},
  });
}

// firstrun follows the instance's firstRun field and is a logical value, not a number. _auto has
// no neutral value to fall back on: outside a suitable function it fails, and nothing is printed.
TEST(StandardVariables, InstanceFlagsAndTheRunningFunction) {
  RunEventCases({
      {"firstrun before the first redraw of a plain script", {}, kDraw, "fprintf('%d', firstrun)", "1", kOk, 0,
       [](AppFramework& app, int32_t id) { app.Record(id)->firstRun = 1; }},
      {"firstrun afterwards", {}, kDraw, "fprintf('%s %d', class(firstrun), firstrun)", "logical 0"},
      {"_auto outside a function that qualifies", {}, kDraw, "_auto", "", kBadContext},
  });
}

TEST(StandardVariables, TheParameterOfTheEventsSubplot) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  RecordStream s;
  s.Header(id, "param");
  // Here 32 is the number of the output, not the event kind of the same value: it makes the
  // handler's result [5 6] the parameter of the subplot it runs for.
  const int32_t set = s.Handler(kDraw, {32}, {}, Code(app, "[5 6]", 1));
  const int32_t read = s.Handler(kDraw, {}, {}, Code(app, "fprintf('%g ', _param)", 0));
  app.Place(s);
  HandlerRun run;
  run.instance = id;
  run.handler = Payload(s, set);
  run.subplot = 2;
  run.eventKind = kDraw;
  ASSERT_EQ(RunHandler(app.fw().holder(), run), 0);
  run.handler = Payload(s, read);
  // run.subplot stays 2 for both reading runs and only the event's subplot changes, so it is the
  // event that decides whose parameter _param gives. Subplot 1 has none, and the last run adds
  // nothing to the output.
  app.ctx()->event.subplot = 2;
  ASSERT_EQ(RunHandler(app.fw().holder(), run), 0);
  app.ctx()->event.subplot = 1;
  ASSERT_EQ(RunHandler(app.fw().holder(), run), 0);
  EXPECT_EQ(app.fw().out(), "5 6 ");
}

TEST(StandardVariables, TheApplicationsVariables) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  const auto v = app.Declare(id, {"alpha", "beta", "unset"});
  // The third argument makes the variable nondumpable. It gets the value 3 below, so its absence
  // from _v is due to this mark and not to a missing value.
  const int32_t hidden = app.Declare(id, "hidden", true);
  // This name has 29 characters, one more than the table holds, so the field loses its final x.
  const int32_t last = app.Declare(id, "a_name_longer_than_28_chars_x");
  RecordStream s;
  s.Header(id, "vars");
  const int32_t draw = s.Handler(kDraw, {}, {}, Code(app, "disp(_v)", 0));
  // Run before anything is stored: _v is then a structure without fields, not an empty array.
  const int32_t empty = s.Handler(kDraw, {}, {}, Code(app, "fprintf('%d %d', isstruct(_v), numel(fieldnames(_v)))", 0));
  app.Place(s);
  EXPECT_EQ(test::RunOn(app, id, Payload(s, empty)), 0);
  EXPECT_EQ(app.fw().out(), "1 0");

  app.Store(id, v[0], test::Scalar(1));
  app.Store(id, v[1], test::Scalar(2));
  app.Store(id, hidden, test::Scalar(3));
  app.Store(id, last, test::Scalar(4));
  app.fw().clearOutput();
  EXPECT_EQ(test::RunOn(app, id, Payload(s, draw)), 0) << app.fw().err();
  // Declaration order; nondumpable and unset variables are left out; a
  // name keeps the 28 characters the name table holds.
  EXPECT_EQ(app.fw().out(), "alpha: 1\nbeta: 2\na_name_longer_than_28_chars_: 4\n");

  // With the previous-row flag the values come from the row before, the
  // fields from the current one.
  ASSERT_EQ(app.Do([&](FrameworkContext* c) { return PushSnapshot(FrameworkVariableStore(c), id, 1); }), 0);
  // Written after the snapshot, so these go into the current row while the row before keeps alpha
  // at 1 and has no value for the third variable.
  app.Store(id, v[0], test::Scalar(10));
  app.Store(id, v[2], test::Scalar(30));
  app.fw().clearOutput();
  HandlerRun run;
  run.instance = id;
  run.handler = Payload(s, draw);
  // Now "unset" appears because the current row has a value for it, but shows [] because the row
  // before has none. For the same reason alpha prints 1 and not the new 10.
  run.previousRow = true;
  run.eventKind = kDrag;
  EXPECT_EQ(RunHandler(app.fw().holder(), run), 0) << app.fw().err();
  EXPECT_EQ(app.fw().out(), "alpha: 1\nbeta: 2\nunset: []\na_name_longer_than_28_chars_: 4\n");
}

// Evaluates the variables outside any handler. Most read as empty, the sizes and firstrun as 0 and
// _v as a structure without fields; _auto alone is an error. The output is not cleared between the
// calls, so the expected text is all of them joined.
TEST(StandardVariables, NeutralValuesWithoutAnInstance) {
  test::TestFramework fw;
  EXPECT_EQ(fw.Eval("fprintf('%d', [isempty(_x), isempty(_z1), isempty(_p0), isempty(_param), isempty(_fd)])"), 0)
      << fw.err();
  EXPECT_EQ(fw.Eval("fprintf('|%d', isempty(_event), isempty(_key), isempty(_xdata), isempty(_xdatatype))"), 0);
  EXPECT_EQ(fw.Eval("fprintf('|%d %d %d', _width, _height, firstrun)"), 0);
  EXPECT_EQ(fw.Eval("fprintf('|%d %d', isstruct(_v), numel(fieldnames(_v)))"), 0);
  EXPECT_EQ(fw.out(), "11111|1|1|1|1|0 0 0|1 0");
  EXPECT_EQ(fw.Eval("_auto"), kBadContext);
}

// --- Setters -------------------------------------------------------------------

struct SetterCase {
  const char* what;
  const char* code;
  int status;
  // Called after the handler has run, whatever its status, so that a refused argument can be shown
  // to have left the destination as it was.
  std::function<void(AppFramework&, int32_t)> check;
};

TEST(StandardVariables, SettersReachTheirDestinations) {
  const std::vector<SetterCase> cases = {
      {"the cursor flag", "_cursor(true)", kOk,
       [](AppFramework& app, int32_t) { EXPECT_EQ(app.ctx()->cursorFlag, 1); }},
      {"the cursor flag off", "_cursor(0)", kOk,
       [](AppFramework& app, int32_t) { EXPECT_EQ(app.ctx()->cursorFlag, 0); }},
      {"the message's first line", "_msg(['one' char(13) 'two'])", kOk,
       [](AppFramework& app, int32_t id) {
         // A failed ASSERT_EQ leaves only this lambda, which is enough to keep messages()[0] from
         // being read on an empty list. The text is cut at the carriage return, char(13), and
         // arrives paired with the instance's ID.
         ASSERT_EQ(app.fw().messages().size(), 1u);
         EXPECT_EQ(app.fw().messages()[0], std::make_pair(id, std::string("one")));
         EXPECT_EQ(app.Record(id)->messageShown, 1);
       }},
      {"idle time", "_idletime(0.25)", kOk,
       [](AppFramework& app, int32_t id) {
         // The two idle setters share idleValue, and idleOutput tells how to read it: 1 for a
         // time, 2 for a proportion, 0 when neither was set.
         EXPECT_EQ(app.Record(id)->idleOutput, 1);
         EXPECT_EQ(app.Record(id)->idleValue, 0.25);
       }},
      {"idle proportion", "_idleprop(3)", kOk,
       [](AppFramework& app, int32_t id) {
         EXPECT_EQ(app.Record(id)->idleOutput, 2);
         EXPECT_EQ(app.Record(id)->idleValue, 3);
       }},
      // The flag is set from the start.
      {"a cursor flag that is no truth value", "_cursor({1})", kWrongTypeBuiltin,
       [](AppFramework& app, int32_t) { EXPECT_EQ(app.ctx()->cursorFlag, 1); }},
      {"a message that is no text", "_msg({1})", kWrongTypeBuiltin,
       [](AppFramework& app, int32_t id) {
         EXPECT_TRUE(app.fw().messages().empty());
         EXPECT_EQ(app.Record(id)->messageShown, 0);
       }},
      {"an idle time that is no number", "_idletime({1})", kWrongTypeBuiltin,
       [](AppFramework& app, int32_t id) { EXPECT_EQ(app.Record(id)->idleOutput, 0); }},
      {"an idle proportion that is no scalar", "_idleprop([1 2])", kNonScalarArg,
       [](AppFramework& app, int32_t id) { EXPECT_EQ(app.Record(id)->idleOutput, 0); }},
  };
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(c.what);
    AppFramework app;
    const int32_t id = app.AddInstance();
    RecordStream s;
    s.Header(id, "setters");
    const int32_t handler = s.Handler(kDraw, {}, {}, Code(app, c.code, 0));
    app.Place(s);
    EXPECT_EQ(test::RunOn(app, id, Payload(s, handler)), c.status) << app.fw().err();
    c.check(app, id);
    // The context must be released after a failing handler as well: while busy is set, idle steps
    // are refused.
    EXPECT_EQ(app.ctx()->busy, 0);
  }
}

}  // namespace
}  // namespace oxe
