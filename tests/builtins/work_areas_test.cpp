// Builtins whose work areas outgrow their results. The work areas are held at
// the far end of the free data stack: with room for the result but not for
// the work area the call refuses with 3 and leaves its arguments and both
// capacities as they were; repeated in the block the host grows to, it
// gives the result a roomy block gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/str2obj.h"
#include "engine/context.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "support/builtin_harness.h"
#include "support/container_builders.h"
#include "support/test_host.h"
#include "support/used_stacks.h"
#include "support/value_builders.h"
#include "support/value_test_support.h"

namespace oxe {
namespace {

using test::Build;

constexpr int kUniqueOpcode = 142;
constexpr int kIntersectOpcode = 144;
constexpr int kSetxorOpcode = 146;
constexpr int kRmfieldOpcode = 311;
constexpr int kSscanfOpcode = 49;

Build ComputedRow(int n, double (*value)(int)) {
  std::vector<double> v;
  for (int k = 0; k < n; ++k) v.push_back(value(k));
  return test::Matrix(1, n, v);
}

// A structure of fields f1 .. fn, and the list of their names.
Build ManyFields(int n) {
  std::vector<test::Field> fields;
  for (int k = 1; k <= n; ++k) fields.push_back({"f" + std::to_string(k), test::Scalar(k)});
  return test::StructOf(fields);
}
Build NamesOfManyFields(int n) {
  std::vector<Build> names;
  for (int k = 1; k <= n; ++k) names.push_back(test::Text("f" + std::to_string(k)));
  return test::ListOf(names);
}

struct WorkAreaCase {
  const char* what;
  std::vector<Build> args;
  test::StackOperation op;
};

// The result's words and units above the arguments' base after a call in a
// block with room for everything.
test::BuiltinOutcome Roomy(const WorkAreaCase& c, int32_t* baseTop, int32_t* baseUsed) {
  test::TestEngine engine;
  *baseTop = engine.ctx()->typeTop;
  *baseUsed = engine.ctx()->dataUsed;
  for (const Build& b : c.args) EXPECT_EQ(engine.Run(b), kOk);
  test::BuiltinOutcome out;
  out.status = engine.Run(c.op);
  out.types.assign(TypeStack(engine.ctx()) + *baseTop, TypeStack(engine.ctx()) + engine.ctx()->typeTop);
  out.data.assign(DataStack(engine.ctx()) + *baseUsed, DataStack(engine.ctx()) + engine.ctx()->dataUsed);
  return out;
}

TEST(WorkAreas, RoomForTheResultButNotTheWorkAreaIsThreeAndTheRepeatSucceeds) {
  const std::vector<WorkAreaCase> cases = {
      {"unique of 300 equal numbers", {ComputedRow(300, [](int) { return 5.0; })},
       test::CallOpcode(kUniqueOpcode, 1)},
      {"unique of 60 equal strings",
       {test::ListOf(std::vector<Build>(60, test::Text("same text")))},
       test::CallOpcode(kUniqueOpcode, 1)},
      {"intersect of disjoint rows",
       {ComputedRow(200, [](int k) { return double(k); }), test::Scalar(-1)},
       test::CallOpcode(kIntersectOpcode, 2)},
      {"setxor of a row with itself",
       {ComputedRow(150, [](int k) { return double(k); }),
        ComputedRow(150, [](int k) { return double(k); })},
       test::CallOpcode(kSetxorOpcode, 2)},
      {"rmfield of every field of 80", {ManyFields(80), NamesOfManyFields(80)},
       test::CallOpcode(kRmfieldOpcode, 2)},
      {"sscanf of one number after 400 blanks",
       {test::Text(std::string(400, ' ') + "5"), test::Text("%d")},
       test::CallOpcode(kSscanfOpcode, 2)},
      {"str2obj of one number after 600 blanks", {test::Text(std::string(600, ' ') + "7")},
       test::CallRecord(&Str2objBuiltin, 1)},
  };
  for (const WorkAreaCase& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t baseTop = 0, baseUsed = 0;
    const test::BuiltinOutcome roomy = Roomy(c, &baseTop, &baseUsed);
    ASSERT_EQ(roomy.status, kOk);
    const int resultUnits = static_cast<int>(roomy.data.size());

    test::TestEngine engine;
    for (const Build& b : c.args) ASSERT_EQ(engine.Run(b), kOk);
    // A few units more than the result takes.
    test::LimitRoom(engine, 3 * 512, resultUnits + 4);
    InterpContext* ctx = engine.ctx();
    const test::UsedStacks before(ctx);
    const int32_t dataCapacity = ctx->dataCapacity;
    EXPECT_EQ(c.op(ctx), kDataOverflow);
    EXPECT_EQ(before.Differences(ctx), "");
    EXPECT_EQ(ctx->dataCapacity, dataCapacity);

    ASSERT_TRUE(engine.Grow(kDataOverflow));
    ctx = engine.ctx();
    ASSERT_EQ(c.op(ctx), kOk);
    EXPECT_EQ(std::vector<int32_t>(TypeStack(ctx) + baseTop, TypeStack(ctx) + ctx->typeTop),
              roomy.types);
    EXPECT_EQ(std::vector<uint64_t>(DataStack(ctx) + baseUsed, DataStack(ctx) + ctx->dataUsed),
              roomy.data);
  }
}

}  // namespace
}  // namespace oxe
