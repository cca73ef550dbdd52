// Formatted output over hostile formats: the input bytes are the format (each
// a character), applied by sprintf or fprintf to a choice of values of every
// kind that can be formatted. Every call must end in a status, leave its
// arguments alone when it fails, and give a string that fits where it lies.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/code/builtin_table.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "library/builtin_library.h"
#include "textio/textio.h"

namespace {

using namespace oxe;

constexpr int64_t kBlockSize = int64_t{1} << 20;
constexpr size_t kLongestFormat = 4096;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The k-th value of the choice; false when it could not be pushed.
bool PushValue(InterpContext* ctx, int k) {
  switch (k) {
    case 0:
      return PushRealScalar(ctx, 3.14159265358979) == kOk;
    case 1: {
      double* re = nullptr;
      if (PushMatrix(ctx, 2, 3, &re, nullptr) != kOk) return false;
      const double values[6] = {-1.5, 2, 1e300, std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::infinity(), 4e9};
      std::memcpy(re, values, sizeof values);
      return true;
    }
    case 2: {
      uint16_t* chars = nullptr;
      if (PushString(ctx, 4, &chars) != kOk) return false;
      const uint16_t text[4] = {'a', '\n', 0x263A, 0};
      std::memcpy(chars, text, sizeof text);
      return true;
    }
    case 3: {
      const int32_t dims[2] = {1, 3};
      void* data = nullptr;
      if (PushIntegerArray(ctx, 2, dims, 8, true, &data) != kOk) return false;
      const uint64_t values[3] = {0, ~uint64_t{0}, uint64_t{1} << 63};
      std::memcpy(data, values, sizeof values);
      return true;
    }
    case 4: {
      const int32_t dims[2] = {2, 1};
      void* data = nullptr;
      if (PushIntegerArray(ctx, 2, dims, 1, false, &data) != kOk) return false;
      const int8_t values[2] = {-128, 127};
      std::memcpy(data, values, sizeof values);
      return true;
    }
    case 5:
      return PushEmptyMatrix(ctx) == kOk;
    default:
      return PushNull(ctx) == kOk;  // cannot be formatted: 45 when reached
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kLongestFormat) return 0;
  static void* block = std::aligned_alloc(16, kBlockSize);
  InterpContext* ctx = nullptr;
  InstallBuiltinLibrary();
  if (InitEngine(block, kBlockSize, &ctx) != kOk || ResetToBaseFrame(ctx) != kOk) return 0;

  // The first byte chooses the builtin, the descriptor and the values.
  const uint8_t choice = data[0];
  const bool toFile = (choice & 0x80) != 0;
  const int values = choice % 8;
  int n = 0;
  if (toFile) {
    if (PushRealScalar(ctx, (choice & 0x40) ? 6 : 1) != kOk) return 0;
    ++n;
  }
  uint16_t* format = nullptr;
  if (PushString(ctx, static_cast<int>(size - 1), &format) != kOk) return 0;
  for (size_t k = 1; k < size; ++k) format[k - 1] = data[k];
  ++n;
  for (int k = 0; k < values; ++k) {
    if (!PushValue(ctx, (choice / 8 + k) % 7)) return 0;
    ++n;
  }

  const int32_t typeTop = ctx->typeTop;
  const int32_t dataUsed = ctx->dataUsed;
  const int status = toFile ? FprintfBuiltin(ctx, {.nargin = n, .nargout = 1}) : SprintfBuiltin(ctx, {.nargin = n});
  if (status != kOk) {
    Check(ctx->typeTop == typeTop && ctx->dataUsed == dataUsed);
    return 0;
  }
  Check(ctx->typeTop == typeTop - kEntryWords * (n - 1));
  if (!toFile) {
    uint16_t* chars = nullptr;
    int length = 0;
    Check(GetStringArg(ctx, 0, &chars, &length) == kOk);
    Check(ctx->dataUsed <= ctx->dataCapacity);
  }
  return 0;
}
