// The slot interface and the answers of a call that the language does not
// show: libraries opened by path into 16 slots, their functions called by
// name with the argument and output counts checked.
#include "engine/args.h"
#include "engine/push.h"
#include "engine/stack_ops.h"
#include "engine/status.h"
#include "engine/text_args.h"
#include "engine/values.h"
#include "framework/framework_context.h"
#include "shell/extensions/extension_api.h"
#include "shell/extensions/extension_loader.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

const std::string kDemo = std::string(EXAMPLE_EXTENSIONS) + "/vzdemo.so";
const std::string kShapes = std::string(EXTENSION_OBJECTS) + "/p2_shape1.so";

struct SlotHost {
  ExtensionLoader loader;
  TestFramework fw;
  InterpContext* ctx() { return FrameworkInterp(fw.ctx()); }
  // The slot number, or -1 with the status.
  int Open(const std::string& path, int* status) {
    PushByteString(ctx(), static_cast<int>(path.size()), path.data());
    *status = loader.OpenDllSlot(ctx(), 1, 1);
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
    const int status = loader.CloseDllSlotArg(ctx(), 1, 0);
    if (status != kOk) DeleteValues(ctx(), 0, 1);
    return status;
  }
  // slot, name, then the inputs; the first result, or the status.
  int Call(double slot, const char* name, std::vector<double> inputs, int nargout, double* result) {
    PushRealScalar(ctx(), slot);
    PushByteString(ctx(), -1, name);
    for (const double x : inputs) PushRealScalar(ctx(), x);
    const int nargin = 2 + static_cast<int>(inputs.size());
    const int status = loader.CallDllSlotFunction(ctx(), nargin, nargout);
    if (status != kOk) {
      DeleteValues(ctx(), 0, nargin);
      return status;
    }
    if (nargout > 0) PopRealScalar(ctx(), result);
    return kOk;
  }
};

TEST(DllSlots, SixteenLibrariesOpenAndTheSeventeenthIsRefused) {
  SlotHost h;
  int status = 0;
  for (int i = 0; i < kDllSlots; ++i) EXPECT_EQ(h.Open(kDemo, &status), i);
  EXPECT_EQ(h.Open(kDemo, &status), -1);
  EXPECT_EQ(status, 305);
  EXPECT_EQ(h.Close(3), kOk);
  EXPECT_EQ(h.Open(kDemo, &status), 3);
}

TEST(DllSlots, OpeningTakesAPathToASimpleLibrary) {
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
  EXPECT_EQ(h.loader.OpenDllSlot(h.ctx(), 1, 1), kWrongTypeBuiltin);
}

TEST(DllSlots, CallsAreCheckedAgainstTheEntry) {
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
  ASSERT_EQ(h.loader.CallDllSlotFunction(h.ctx(), 2, -1), kOk);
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
  ASSERT_EQ(h.loader.CallDllSlotFunction(h.ctx(), 2, 1), kOk);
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

}  // namespace
}  // namespace oxe
