// What the instance builtins offer the host, which has no OXE surface: a
// public handler run by name to the end, the output count it derives, and
// the `_xdata` a failed run leaves until the next top-level handler.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "framework/events/key_events.h"
#include "framework/instances/instance_builtins.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/variable_store.h"
#include "framework/vz/vz_parser.h"
#include "support/framework_host.h"
#include "support/value_text.h"

namespace oxe {
namespace {

// The output count asserted below follows from the handler text: "twice" assigns to _xdata, so it
// yields one output, while "store" and "fails" only read _xdata and yield none. The variable a
// starts at 1, which lets a stored 5 be told from the initial value.
constexpr char kInstanceApp[] =
    "title \"pub\"\nvariable a\ninit a = 1\n"
    "functions\n{@\n"
    "function y = twice(x)\n  y = 2 * x;\n"
    "function broken(x)\n  error('broken');\n"
    "@}\n"
    "publichandler \"twice\" _xdata = twice(_xdata)\n"
    "publichandler \"store\" a = _xdata\n"
    "publichandler \"fails\" broken(_xdata)\n"
    "keydown \"k\" a = a + 1\n";

struct App {
  test::TestFramework fw;
  int32_t id = -1;
  App() {
    EXPECT_EQ(LoadAppText(fw.holder(), &id, "pub", -1, nullptr, kInstanceApp,
                          static_cast<int32_t>(std::strlen(kInstanceApp)), nullptr, 0, false,
                          nullptr, nullptr),
              0)
        << fw.err();
    EXPECT_EQ(StartInstance(fw.holder(), id), 0) << fw.err();
  }
  InterpContext* interp() { return FrameworkInterp(fw.ctx()); }
  // Calls the handler on the number; the output count it used.
  int Call(const char* name, double x, int* outputs) {
    // The number goes on top of the stack first, because the call takes it from there as its
    // single input.
    EXPECT_EQ(PushRealScalar(interp(), x), 0);
    return CallPublicHandlerByName(fw.ctx(), id, name, 1, outputs);
  }
  std::string Pop() {
    const std::string text = test::DescribeAt(interp(), 0);
    // The text is made before the value is deleted, since deletion removes the entry it describes.
    DeleteValues(interp(), 0, 1);
    return text;
  }
  bool HasExchangeData() { return HasStoredValue(FrameworkVariableStore(fw.ctx()), id, 0, kExchangeDataVariable); }
};

TEST(CallPublicHandlerByName, DerivesItsOutputCount) {
  App app;
  const int depth = app.interp()->typeTop;
  int outputs = -1;
  ASSERT_EQ(app.Call("twice", 21, &outputs), 0) << app.fw.err();
  EXPECT_EQ(outputs, 1);
  EXPECT_EQ(app.Pop(), "42");
  // Set back to -1 so that the 0 expected next must have been written by the call.
  outputs = -1;
  ASSERT_EQ(app.Call("store", 5, &outputs), 0) << app.fw.err();
  EXPECT_EQ(outputs, 0);
  EXPECT_EQ(app.interp()->typeTop, depth);
  // Index 0 is a, the only variable the application declares; it now holds the 5 that came in
  // through _xdata.
  ASSERT_EQ(PushApplicationVariable(app.fw.ctx(), app.id, 0), 0);
  EXPECT_EQ(app.Pop(), "5");
  EXPECT_FALSE(app.HasExchangeData());
}

TEST(CallPublicHandlerByName, AFailureLeavesTheDataUntilTheNextRun) {
  App app;
  int outputs = 0;
  EXPECT_NE(app.Call("fails", 7, &outputs), 0);
  EXPECT_TRUE(app.HasExchangeData());
  // The keydown handler never touches _xdata. That it is gone afterwards shows that starting a
  // top-level handler is enough to drop it.
  ASSERT_EQ(HandleKeyDown(app.fw.holder(), app.id, 'k'), 0) << app.fw.err();
  EXPECT_FALSE(app.HasExchangeData());
  outputs = 1;
  // A name without a public handler is reported by status, here 10041.
  EXPECT_EQ(app.Call("nope", 1, &outputs), 10041);
}

}  // namespace
}  // namespace oxe
