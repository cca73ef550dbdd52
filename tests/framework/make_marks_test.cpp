// The marks of the make machinery: the variables a handler still needs,
// through chains of make handlers, and the derived values a change drops.
#include <string>
#include <vector>

#include "framework/instances/make_marks.h"
#include "framework/status.h"
#include "framework/variables/variable_store.h"
#include "tests/framework/app_fixture.h"

namespace oxe {
namespace {

using test::AppFramework;
using test::RecordStream;
using test::Scalar;

// Each variable as "v" (a value), "-" (none) or "*" (marked), in order.
std::string Marks(AppFramework& app, int32_t instance, const std::vector<int32_t>& ids, int32_t back = 0) {
  const uint8_t* store = FrameworkVariableStore(app.ctx());
  std::string s;
  for (const int32_t id : ids) {
    s += IsStoredValueMarked(store, instance, back, id) ? '*' : HasStoredValue(store, instance, back, id) ? 'v' : '-';
  }
  return s;
}

// The handler payload of a record at stream position p (payload at word 2).
int32_t PayloadOf(const RecordStream& s, int32_t p) { return s.Relative(p) + 2; }

TEST(InvalidateDependentVariables, ADroppedInputDropsWhatIsMadeFromIt) {
  const int32_t three = 3 + (1 << 30);
  struct Case {
    const char* what;
    bool single;
    int source;  // below 10: one of the handlers below; else variable source - 9
    const char* after;  // a b c d
  } cases[] = {
      // The make of another language would drop d: it is not consulted.
      {"a handler that sets a", false, 0, "v--v"},
      {"the variable a", true, 10, "v--v"},
      {"the variable b", true, 11, "vv-v"},
      {"the variable c, which nothing reads", true, 12, "vvvv"},
      {"a handler that sets a and b: b kept", false, 1, "vv-v"},
      // Reached through b's handler, c loses its value though it was set.
      {"a handler that sets a and c", false, 2, "v--v"},
      {"a handler without outputs", false, 3, "vvvv"},
      {"a handler that sets d only", false, 4, "vvvv"},
  };
  for (const Case& c : cases) {
    AppFramework app;
    const int32_t id = app.AddInstance();
    const std::vector<int32_t> v = app.Declare(id, {"x", "a", "b", "c", "d"});
    const int32_t a = v[1], b = v[2], cc = v[3], d = v[4];
    RecordStream s;
    s.Header(id, "derived");
    const int32_t handlers[] = {
        s.Handler(kRecordInit, {a}, {}),
        s.Handler(kRecordInit, {a, b}, {}),
        s.Handler(kRecordInit, {a, cc}, {}),
        s.Handler(kRecordInit, {}, {}),
        s.Handler(kRecordInit, {d}, {}),
    };
    s.Make({b}, {a, three});  // b = f(a, 3)
    s.Make({cc}, {b});        // c = g(b)
    // Another language, not current: its make would drop d.
    s.Language("fr;French");
    s.Make({d}, {a});
    s.Bare(kRecordEndLanguage);
    app.Place(s);
    for (const int32_t var : {v[0], a, b, cc, d}) app.Store(id, var, Scalar(var));
    const int32_t source = c.source < 10 ? PayloadOf(s, handlers[c.source]) : v[c.source - 9];
    ASSERT_EQ(InvalidateDependentVariables(app.ctx(), id, source, c.single), 0) << c.what;
    EXPECT_EQ(Marks(app, id, {a, b, cc, d}), c.after) << c.what;
  }
}

TEST(InvalidateDependentVariables, ChainsInAnyRecordOrder) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  const std::vector<int32_t> v = app.Declare(id, {"a", "b", "c", "d", "e"});
  RecordStream s;
  s.Header(id);
  // e = f(d), d = f(c), c = f(b), b = f(a): each found only after the next.
  for (int k = 4; k >= 1; --k) s.Make({v[k]}, {v[k - 1]});
  app.Place(s);
  for (const int32_t var : v) app.Store(id, var, Scalar(var));
  ASSERT_EQ(InvalidateDependentVariables(app.ctx(), id, v[0], true), 0);
  EXPECT_EQ(Marks(app, id, v), "v----");
  // No marks are left behind.
  EXPECT_EQ(InvalidateDependentVariables(app.ctx(), id, v[4], true), 0);
  EXPECT_EQ(Marks(app, id, v), "v----");
  EXPECT_EQ(InvalidateDependentVariables(app.ctx(), id, 5000, false), kUndefinedElement);
  EXPECT_EQ(InvalidateDependentVariables(app.ctx(), 77, v[0], true), kNonexistentInstance);
}

TEST(MarkMissingVariables, WhatAHandlerNeedsThroughChains) {
  const int32_t three = 3 + (1 << 30);
  struct Case {
    const char* what;
    const char* stored;  // a b c d e: 'v' stored
    int handler;         // 0 the draw handler, -1 every variable
    bool previousRow;
    bool result;
    const char* marks;  // a b c d e
  } cases[] = {
      {"nothing stored", "-----", 0, false, true, "****-"},
      {"a stored", "v----", 0, false, true, "v***-"},
      {"b stored: a is not needed", "-v---", 0, false, true, "-v**-"},
      {"c and d stored", "--vv-", 0, false, false, "--vv-"},
      {"every variable", "v----", -1, false, true, "v****"},
      // The instance's standard variables without value are marked.
      {"every variable stored", "vvvvv", -1, false, true, "vvvvv"},
      {"no row before the current one", "-----", 0, true, false, "-----"},
  };
  for (const Case& c : cases) {
    AppFramework app;
    const int32_t id = app.AddInstance();
    const std::vector<int32_t> v = app.Declare(id, {"a", "b", "c", "d", "e"});
    RecordStream s;
    s.Header(id);
    // c = g(b) stands before b = f(a): the chain is followed all the same.
    s.Make({v[2]}, {v[1], three});
    s.Make({v[1]}, {v[0]});
    // The draw handler reads c, d, the constant 3 and _xdata.
    const int32_t draw = s.Handler(kRecordDraw, {}, {v[2], v[3], three, 38});
    // e is made from what nobody reads here.
    s.Make({v[4]}, {v[0]});
    app.Place(s);
    for (size_t k = 0; k < v.size(); ++k)
      if (c.stored[k] == 'v') app.Store(id, v[k], Scalar(1));
    const int32_t handler = c.handler < 0 ? -1 : PayloadOf(s, draw);
    EXPECT_EQ(MarkMissingVariables(app.ctx(), id, handler, c.previousRow), c.result) << c.what;
    EXPECT_EQ(Marks(app, id, v), c.marks) << c.what;
    // Event variables and constants are never marked; the instance's own
    // standard variables are when every variable is asked for.
    const uint8_t* store = FrameworkVariableStore(app.ctx());
    EXPECT_FALSE(IsStoredValueMarked(store, id, 0, 38)) << c.what;
    EXPECT_EQ(IsStoredValueMarked(store, id, 0, kTitleVariable), c.handler < 0 && c.result) << c.what;
  }
}

TEST(MarkMissingVariables, WorksOnTheRowAskedForAndClearsItsOldMarks) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  const std::vector<int32_t> v = app.Declare(id, {"a", "b"});
  RecordStream s;
  s.Header(id);
  s.Make({v[1]}, {v[0]});
  const int32_t draw = s.Handler(kRecordDraw, {}, {v[1]});
  app.Place(s);
  app.Store(id, v[0], Scalar(1));
  app.Store(id, v[1], Scalar(2));
  uint8_t* store = FrameworkVariableStore(app.ctx());
  ASSERT_EQ(PushSnapshot(store, id, kFirstMouseAction), 0);
  ASSERT_EQ(MarkStoredValue(store, id, 0, v[1], false), 0);  // b has no value now

  EXPECT_TRUE(MarkMissingVariables(app.ctx(), id, PayloadOf(s, draw), false));
  EXPECT_EQ(Marks(app, id, v), "v*");
  EXPECT_EQ(Marks(app, id, v, 1), "vv");
  EXPECT_FALSE(MarkMissingVariables(app.ctx(), id, PayloadOf(s, draw), true));
  EXPECT_EQ(Marks(app, id, v, 1), "vv");
  // The marks of the row are cleared first.
  app.Store(id, v[1], Scalar(3));
  EXPECT_FALSE(MarkMissingVariables(app.ctx(), id, PayloadOf(s, draw), false));
  ASSERT_EQ(MarkStoredValue(store, id, 0, v[0], true), 0);
  EXPECT_FALSE(MarkMissingVariables(app.ctx(), id, PayloadOf(s, draw), false));
  EXPECT_EQ(Marks(app, id, v), "-v");
  // A handler position that holds no payload marks nothing.
  EXPECT_FALSE(MarkMissingVariables(app.ctx(), id, 100000, false));
  EXPECT_FALSE(MarkMissingVariables(app.ctx(), 77, -1, false));
}

}  // namespace
}  // namespace oxe
