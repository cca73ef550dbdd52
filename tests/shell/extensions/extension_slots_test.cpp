// The slot interface and the answers of a call that the language does not
// show: libraries opened by path into 16 slots, their functions called by
// name with the argument and output counts checked.
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/arguments/args.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"
#include "framework/framework_context.h"
#include "shell/extensions/extension_api.h"
#include "shell/extensions/extension_loader.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

const std::string kDemo = std::string(EXAMPLE_EXTENSIONS) + "/vzdemo.so";
const std::string kShapes = std::string(EXTENSION_OBJECTS) + "/p2_shape1.so";
const std::string kLooks = std::string(EXTENSION_OBJECTS) + "/p2_shape9.so";

struct SlotHost {
  ExtensionLoader loader;
  TestFramework fw;
  InterpContext* ctx() { return FrameworkInterp(fw.ctx()); }
  // The slot number, or -1 with the status.
  int Open(const std::string& path, int* status) {
    PushByteString(ctx(), static_cast<int>(path.size()), path.data());
    *status = loader.OpenExtensionSlot(ctx(), 1, 1);
    if (*status != kOk) {
      DeleteValues(ctx(), 0, 1);
      return -1;
    }
    double slot = -1;
    PopRealScalar(ctx(), &slot);
    return static_cast<int>(slot);
  }
  int Close(double slot) {
    PushRealScalar(ctx(), slot);
    const int status = loader.CloseExtensionSlotArg(ctx(), 1, 0);
    if (status != kOk) DeleteValues(ctx(), 0, 1);
    return status;
  }
  // slot, name, then the inputs; the first result, or the status.
  int Call(double slot, const char* name, std::vector<double> inputs, int nargout, double* result) {
    PushRealScalar(ctx(), slot);
    PushByteString(ctx(), -1, name);
    for (const double x : inputs) PushRealScalar(ctx(), x);
    const int nargin = 2 + static_cast<int>(inputs.size());
    const int status = loader.CallExtensionSlotFunction(ctx(), nargin, nargout);
    if (status != kOk) {
      DeleteValues(ctx(), 0, nargin);
      return status;
    }
    if (nargout > 0) PopRealScalar(ctx(), result);
    return kOk;
  }
};

TEST(ExtensionSlots, SixteenLibrariesOpenAndTheSeventeenthIsRefused) {
  SlotHost h;
  int status = 0;
  for (int i = 0; i < kExtensionSlots; ++i) EXPECT_EQ(h.Open(kDemo, &status), i);
  EXPECT_EQ(h.Open(kDemo, &status), -1);
  EXPECT_EQ(status, 305);
  EXPECT_EQ(h.Close(3), kOk);
  EXPECT_EQ(h.Open(kDemo, &status), 3);
}

TEST(ExtensionSlots, OpeningTakesAPathToASimpleLibrary) {
  SlotHost h;
  int status = 0;
  EXPECT_EQ(h.Open("", &status), -1);
  EXPECT_EQ(status, kBadArg);
  EXPECT_EQ(h.Open("/nonexistent/lib.so", &status), -1);
  EXPECT_EQ(status, kReadWriteError);
  // A library of the engine's kind has no simple entry point.
  EXPECT_EQ(h.Open(std::string(EXAMPLE_EXTENSIONS) + "/vzdemo1.so", &status), -1);
  EXPECT_EQ(status, kReadWriteError);
  PushRealScalar(h.ctx(), 1);
  EXPECT_EQ(h.loader.OpenExtensionSlot(h.ctx(), 1, 1), kWrongTypeBuiltin);
}

TEST(ExtensionSlots, CallsAreCheckedAgainstTheEntry) {
  SlotHost h;
  int status = 0;
  const int demo = h.Open(kDemo, &status);
  const int shapes = h.Open(kShapes, &status);
  ASSERT_EQ(shapes, 1);
  double result = 0;
  EXPECT_EQ(h.Call(demo, "demo_add", {2, 5}, 1, &result), kOk);
  EXPECT_EQ(result, 7);
  const struct {
    double slot;
    const char* name;
    std::vector<double> inputs;
    int nargout;
    int status;
  } kCases[] = {
      {7, "demo_add", {1, 2}, 1, kBadArg},        // a slot not in use
      {16, "demo_add", {1, 2}, 1, kBadArg},       // beyond the slots
      {-1, "demo_add", {1, 2}, 1, kBadArg},
      {0.5, "demo_add", {1, 2}, 1, kBadArg},
      {0, "demo_sub", {1, 2}, 1, kUndefinedFunction},
      {0, "demo_add", {1}, 1, kIncorrectNargin},
      {0, "demo_add", {1, 2, 3}, 1, kIncorrectNargin},
      {1, "area", {}, 0, kIncorrectNargout},      // it gives one output at least
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(h.Call(c.slot, c.name, c.inputs, c.nargout, &result), c.status);
  }
  EXPECT_EQ(h.Close(99), kBadArg);
  EXPECT_EQ(h.Close(shapes), kOk);
  EXPECT_EQ(h.fw.out(), "shutdown 1\n");
  EXPECT_EQ(h.Close(shapes), kBadArg);
  EXPECT_EQ(h.Call(shapes, "area", {}, 1, &result), kBadArg);
}

// A function asked for one result or none (nargout -1) that pushes
// nothing leaves the void value.
TEST(ExtensionCall, NothingPushedForAnOptionalResultLeavesVoid) {
  SlotHost h;
  int status = 0;
  const int shapes = h.Open(kShapes, &status);
  PushRealScalar(h.ctx(), shapes);
  PushByteString(h.ctx(), -1, "nothing");
  const int32_t top = h.ctx()->typeTop;
  ASSERT_EQ(h.loader.CallExtensionSlotFunction(h.ctx(), 2, -1), kOk);
  EXPECT_EQ(h.ctx()->typeTop, top - 2 * kEntryWords + kEntryWords);
  EXPECT_EQ(EntryAtDepth(h.ctx(), 0)->flags, VAL_VOID);
  DeleteValues(h.ctx(), 0, 1);
}

// (3, -1) asks how many columns of three doubles fit: as many as the free
// room holds, and that many can then be pushed.
TEST(ExtensionCall, AnOpenDimensionIsAnsweredWithWhatFits) {
  SlotHost h;
  int status = 0;
  const int shapes = h.Open(kShapes, &status);
  PushRealScalar(h.ctx(), shapes);
  PushByteString(h.ctx(), -1, "fit_columns");
  int freeBytes = 0;
  void* start = nullptr;
  GetFreeDataSpace(h.ctx(), &freeBytes, &start);
  ASSERT_EQ(h.loader.CallExtensionSlotFunction(h.ctx(), 2, 1), kOk);
  int rows = 0, columns = 0;
  double* re = nullptr;
  double* im = nullptr;
  ASSERT_EQ(GetRealMatrixArg(h.ctx(), 0, &rows, &columns, &re, &im), kOk);
  EXPECT_EQ(rows, 3);
  EXPECT_GT(columns, 0);
  // Not one more column would have fitted.
  int left = 0;
  GetFreeDataSpace(h.ctx(), &left, &start);
  EXPECT_LT(left, 24);
  EXPECT_GT(24 * int64_t{columns}, freeBytes - 64);
  DeleteValues(h.ctx(), 0, 1);
}

TEST(ExtensionCall, APushOverScratchMemoryFails) {
  SlotHost h;
  int status = 0;
  const int shapes = h.Open(kShapes, &status);
  double result = 0;
  EXPECT_EQ(h.Call(shapes, "scratch_clash", {}, 1, &result), kDataOverflow);
}

// The elements of the real matrix on top, which is popped (none when the
// top value is something else).
std::vector<double> PopElements(InterpContext* ctx) {
  int rows = 0, columns = 0;
  double* re = nullptr;
  double* im = nullptr;
  std::vector<double> elements;
  if (GetRealMatrixArg(ctx, 0, &rows, &columns, &re, &im) == kOk) elements.assign(re, re + rows * columns);
  DeleteValues(ctx, 0, 1);
  return elements;
}

// A function that spoils its table (versions, counts, callbacks) is handed
// an unspoiled one on its next call, whatever ran in between.
TEST(ExtensionCall, EveryCallIsHandedAFreshTable) {
  SlotHost h;
  int status = 0;
  const int demo = h.Open(kDemo, &status);
  const int looks = h.Open(kLooks, &status);
  ASSERT_EQ(looks, 1);
  double result = 0;
  for (const std::vector<double>& inputs : {std::vector<double>{}, {1}, {1, 2, 3}, {}}) {
    SCOPED_TRACE(inputs.size());
    result = 0;
    EXPECT_EQ(h.Call(looks, "fresh_table", inputs, 1, &result), kOk);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(h.Call(demo, "demo_add", {2, 5}, 1, &result), kOk);
    EXPECT_EQ(result, 7);
  }
  EXPECT_EQ(h.Call(looks, "fresh_table", {}, -1, &result), kOk);
}

// One result asked for and pushed takes a short way into the arguments'
// place; every other count goes the general way. Either way exactly the
// requested results are left, the first output on top, and the arguments
// are gone.
TEST(ExtensionCall, ResultsTakeTheArgumentsPlaceOnEveryPath) {
  SlotHost h;
  int status = 0;
  const int demo = h.Open(kDemo, &status);
  const int looks = h.Open(kLooks, &status);
  const struct {
    int slot;
    const char* name;
    std::vector<double> inputs;
    int nargout;
    std::vector<std::vector<double>> results;  // top first; a row for each
  } kCases[] = {
      {demo, "demo_add", {2, 5}, 1, {{7}}},
      {demo, "demo_add", {2, 5}, -1, {{7}}},
      {demo, "demo_add", {2, 5}, 0, {}},
      {demo, "demo_three", {}, 1, {{1}}},  // the last pushed go
      {demo, "demo_three", {}, -1, {{1}}},
      {demo, "demo_three", {}, 2, {{2}, {1}}},
      {demo, "demo_three", {}, 3, {{3}, {2}, {1}}},
      {looks, "spread", {4, 5}, 1, {{4, 5, 9}}},  // a result of more than one unit
      {looks, "spread", {4, 5}, -1, {{4, 5, 9}}},
      {looks, "spread", {-1, 0.5}, 0, {}},
  };
  InterpContext* ctx = h.ctx();
  PushRealScalar(ctx, 99);  // a value below the call, which stays
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " nargout " + std::to_string(c.nargout));
    const int32_t typeTop = ctx->typeTop;
    PushRealScalar(ctx, c.slot);
    PushByteString(ctx, -1, c.name);
    for (const double x : c.inputs) PushRealScalar(ctx, x);
    ASSERT_EQ(h.loader.CallExtensionSlotFunction(ctx, 2 + static_cast<int>(c.inputs.size()), c.nargout), kOk);
    ASSERT_EQ(ctx->typeTop, typeTop + kEntryWords * static_cast<int>(c.results.size()));
    for (const auto& expected : c.results) EXPECT_EQ(PopElements(ctx), expected);
    double below = 0;
    EXPECT_EQ(GetRealScalarArg(ctx, 0, &below), kOk);
    EXPECT_EQ(below, 99);
  }
}

// Arguments read after a result was pushed are found below it, also when
// they are not doubles (the general reader) and when they are wrong.
TEST(ExtensionCall, ArgumentsAreFoundBelowTheResults) {
  SlotHost h;
  int status = 0;
  const int looks = h.Open(kLooks, &status);
  InterpContext* ctx = h.ctx();
  const struct {
    const char* what;
    std::function<void()> pushSecond;
    int status;
    double second;
  } kCases[] = {
      {"a double", [&] { PushRealScalar(ctx, 2.5); }, kOk, 2.5},
      {"an int8", [&] {
         const int32_t dims[2] = {1, 1};
         void* data = nullptr;
         PushIntegerArray(ctx, 2, dims, 1, false, &data);
         *static_cast<int8_t*>(data) = -5;
       }, kOk, -5},
      {"a logical", [&] { PushLogicalScalar(ctx, true); }, kOk, 1},
      {"a complex", [&] { PushComplexScalar(ctx, 3, 4); }, kOk, 3},
      {"a row", [&] {
         double* re = nullptr;
         PushMatrix(ctx, 1, 2, &re, nullptr);
         re[0] = re[1] = 1;
       }, kNonScalarArg, 0},
      {"a string", [&] { PushByteString(ctx, -1, "ab"); }, kNonScalarArg, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const int32_t typeTop = ctx->typeTop;
    PushRealScalar(ctx, looks);
    PushByteString(ctx, -1, "spread");
    PushRealScalar(ctx, 10);
    c.pushSecond();
    ASSERT_EQ(h.loader.CallExtensionSlotFunction(ctx, 4, 1), c.status);
    if (c.status != kOk) {
      // Refused: the results are gone, the arguments stay.
      EXPECT_EQ(ctx->typeTop, typeTop + 2 * kEntryWords);
      DeleteValues(ctx, 0, 2);
      continue;
    }
    EXPECT_EQ(PopElements(ctx), (std::vector<double>{10, c.second, 10 + c.second}));
    EXPECT_EQ(ctx->typeTop, typeTop);
  }
}

TEST(ExtensionCall, TheApiTableCarriesItsVersionsAndTheContext) {
  TestFramework fw;
  ExtensionCall call;
  FillExtensionApi(FrameworkInterp(fw.ctx()), &call);
  EXPECT_EQ(call.api.version, 62);
  EXPECT_EQ(call.api.version2, 62);
  EXPECT_EQ(call.api.context, FrameworkInterp(fw.ctx()));
  EXPECT_EQ(call.api.stringLength, -1);
  EXPECT_EQ(call.api.scratchBase, nullptr);
  EXPECT_EQ(call.api.ExtCommitString(&call.api), 0);
  EXPECT_EQ(call.api.error, kIllegal);
  EXPECT_EQ(call.api.ExtAllocScratch(&call.api, 8), nullptr);
  EXPECT_EQ(call.api.error, kDataOverflow);
  EXPECT_EQ(call.api.ExtCheckBreak(&call.api), 1);
  double x = 0;
  EXPECT_EQ(call.api.ExtGetScalar(&call.api, 1, &x, nullptr), 0);
  EXPECT_EQ(call.api.error, kTooFewArgin);
}

// A function whose result is a scalar: real, real with a negative zero or
// NaN for its imaginary part, or complex.
double gPushedIm = 0;
int PushScalarResult(::ExtensionApi* api, int, int) { return api->ExtPushScalar(api, 4.5, gPushedIm); }

// A scalar result pushed where the stacks are all but full fits, or the call
// fails with the full stack's status and leaves both stacks as they were.
TEST(ExtensionCall, AScalarResultFitsOrFailsWithoutChange) {
  TestFramework fw;
  InterpContext* ctx = FrameworkInterp(fw.ctx());
  const struct {
    double im;
    int needed;  // data units the push asks to find free beyond the last
    int units;   // the result's payload
  } kResults[] = {{0, 1, 1}, {-0.0, 1, 1}, {std::nan(""), 2, 1}, {2, 2, 2}};
  // Calls the function on no arguments: whether its result fitted, having
  // checked the outcome against the free room the stack had.
  auto callFits = [&](int needed, int units, int free, int overflow) {
    const int32_t typeTop = ctx->typeTop, dataUsed = ctx->dataUsed;
    const int status = CallExtensionFunction(ctx, &PushScalarResult, 0, 1);
    if (free <= needed) {
      EXPECT_EQ(status, overflow);
      EXPECT_EQ(ctx->typeTop, typeTop);
      EXPECT_EQ(ctx->dataUsed, dataUsed);
      return false;
    }
    EXPECT_EQ(status, kOk);
    EXPECT_EQ(ctx->typeTop, typeTop + kEntryWords);
    EXPECT_EQ(ctx->dataUsed, dataUsed + units);
    double re = 0;
    std::memcpy(&re, DataStack(ctx) + dataUsed, sizeof re);
    EXPECT_EQ(re, 4.5);
    DeleteValues(ctx, 0, 1);
    return true;
  };
  for (const auto& r : kResults) {
    SCOPED_TRACE(r.im);
    gPushedIm = r.im;
    // The data stack filled a unit at a time up to a few units from its end.
    const int32_t typeTop = ctx->typeTop, dataUsed = ctx->dataUsed;
    double* re = nullptr;
    ASSERT_EQ(PushMatrix(ctx, 1, ctx->dataCapacity - ctx->dataUsed - 24, &re, nullptr), kOk);
    bool refused = false;
    while (!refused) {
      const int free = ctx->dataCapacity - ctx->dataUsed;
      if (free <= 6) refused = !callFits(r.needed, r.units, free, kDataOverflow);
      if (!refused && PushRealScalar(ctx, 0) != kOk) break;
    }
    EXPECT_TRUE(refused);
    DeleteValues(ctx, 0, (ctx->typeTop - typeTop) / kEntryWords);
    ASSERT_EQ(ctx->dataUsed, dataUsed);
    // The type stack filled an entry at a time.
    refused = false;
    while (!refused) {
      const int free = ctx->typeCapacity - ctx->typeTop;
      if (free <= 12) refused = !callFits(kEntryWords, r.units, free, kStackOverflow);
      if (!refused && PushNull(ctx) != kOk) break;
    }
    EXPECT_TRUE(refused);
    DeleteValues(ctx, 0, (ctx->typeTop - typeTop) / kEntryWords);
  }
}

}  // namespace
}  // namespace oxe
