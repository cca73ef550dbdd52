// Ranges: the range literal and the colon builtin over doubles, singles,
// complex bounds and integers. Counts are taken before anything is pushed.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "builtins/constructors.h"
#include "engine/args.h"
#include "engine/context.h"
#include "engine/conversions.h"
#include "engine/push.h"
#include "engine/range_count.h"
#include "engine/stack_ops.h"
#include "engine/status.h"
#include "engine/values.h"

namespace oxe {
namespace {

// A row of `count` elements start + k*step; complex when `im` parts are
// given, of singles when `single`.
int PushRow(InterpContext* ctx, int64_t count, const double* start, const double* step,
            bool complex, bool single) {
  if (count == 0) return PushEmptyMatrix(ctx);
  const int32_t dims[2] = {1, static_cast<int32_t>(count)};
  if (single) {
    float *re = nullptr, *im = nullptr;
    if (const int status = PushSingleArray(ctx, 2, dims, &re, complex ? &im : nullptr)) return status;
    for (int64_t k = 0; k < count; ++k) {
      re[k] = static_cast<float>(start[0] + double(k) * step[0]);
      if (im) im[k] = static_cast<float>(start[1] + double(k) * step[1]);
    }
    return kOk;
  }
  double *re = nullptr, *im = nullptr;
  if (const int status = PushDoubleArray(ctx, 2, dims, &re, complex ? &im : nullptr)) return status;
  for (int64_t k = 0; k < count; ++k) {
    re[k] = start[0] + double(k) * step[0];
    if (im) im[k] = start[1] + double(k) * step[1];
  }
  return kOk;
}

int PushComplexRange(InterpContext* ctx, const double* start, const double* step,
                     const double* end, bool single) {
  if (start[0] == end[0] && start[1] == end[1]) return PushComplexScalar(ctx, start[0], start[1]);
  int64_t count = 0;
  if (const int status = CountComplexRange(start[0], start[1], step[0], step[1], end[0], end[1], &count))
    return status;
  return PushRow(ctx, count, start, step, true, single);
}

// --- Arguments of colon -------------------------------------------------------------------

enum class BoundClass { kDouble, kSingle, kInteger };

struct Bound {
  double value[2] = {0, 0};  // as a double, real and imaginary parts
  int64_t integer = 0;       // as an integer of its own class
  int32_t code = 0;          // element code of its class
  bool signedInteger = false;
};

// One scalar argument of colon, read where it lies.
int ReadBound(InterpContext* ctx, int depth, Bound* b) {
  int numel = 0;
  double *re = nullptr, *im = nullptr;
  if (GetDoubleArrayArg(ctx, depth, nullptr, nullptr, &numel, &re, &im) == kOk) {
    if (numel != 1) return kNonScalarArg;
    b->value[0] = re[0];
    b->value[1] = im ? im[0] : 0.0;
    b->code = ELEM_DOUBLE;
    return kOk;
  }
  float *sre = nullptr, *sim = nullptr;
  if (GetSingleArrayArg(ctx, depth, nullptr, nullptr, &numel, &sre, &sim) == kOk) {
    if (numel != 1) return kNonScalarArg;
    b->value[0] = sre[0];
    b->value[1] = sim ? sim[0] : 0.0;
    b->code = ELEM_SINGLE;
    return kOk;
  }
  int size = 0;
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  if (GetIntegerArrayArg(ctx, depth, nullptr, nullptr, &numel, &size, &isUnsigned, &elements) != kOk)
    return kWrongTypeBuiltin;
  if (numel != 1) return kNonScalarArg;
  b->integer = LoadIntegerElement(static_cast<const unsigned char*>(elements), size, isUnsigned != 0);
  b->value[0] = isUnsigned && size == 8 ? static_cast<double>(static_cast<uint64_t>(b->integer))
                                        : static_cast<double>(b->integer);
  b->code = size | (isUnsigned ? 128 : 0);
  // Only the integer classes proper are signed: characters and logical
  // values read as unsigned.
  b->signedInteger = !isUnsigned && EntryAtDepth(ctx, depth)->aux == BLOB_ARRAY;
  return kOk;
}

// A value of an integer class as an exact wide integer.
__int128 Wide(int64_t v, bool isUnsigned) {
  return isUnsigned ? static_cast<__int128>(static_cast<uint64_t>(v)) : static_cast<__int128>(v);
}

// The integer range start:step:end of one class. The step may be a negative
// signed value over unsigned bounds, which then count down.
int PushIntegerRange(InterpContext* ctx, int32_t code, __int128 start, __int128 step, __int128 end) {
  const int width = code & 0x7F;
  const bool isUnsigned = (code & 128) != 0;
  int64_t count = 0;
  if (const int status = CountIntegerRange(start, step, end, &count)) return status;
  const int32_t dims[2] = {1, static_cast<int32_t>(count)};
  void* elements = nullptr;
  if (const int status = PushIntegerArray(ctx, 2, dims, width, isUnsigned, &elements)) return status;
  auto* out = static_cast<unsigned char*>(elements);
  for (int64_t k = 0; k < count; ++k)
    StoreIntegerElement(out + k * width, width, static_cast<int64_t>(start + step * k));
  return kOk;
}

}  // namespace

int PushRangeLiteral(InterpContext* ctx, double start, double end, double step, int single) {
  int64_t count = 0;
  if (const int status = CountDoubleRange(start, step, end, &count)) return status;
  const double first[2] = {start, 0}, by[2] = {step, 0};
  return PushRow(ctx, count, first, by, false, single != 0);
}

int ColonBuiltin(InterpContext* ctx, int n) {
  if (n < 2) return kTooFewArgin;
  if (n > 3) return kTooManyArgin;
  // Depth 0 is the end, depth n-1 the start, depth 1 the step of three.
  Bound bounds[3];
  int32_t common = 0;
  for (int depth = 0; depth < n; ++depth) {
    if (const int status = ReadBound(ctx, depth, &bounds[depth])) return status;
    common = depth == 0 ? bounds[0].code : CommonElementCode(common, bounds[depth].code);
  }
  const Bound& end = bounds[0];
  const Bound& start = bounds[n - 1];
  Bound unitStep;
  unitStep.value[0] = 1;
  unitStep.integer = 1;
  unitStep.code = common;
  const Bound& step = n == 3 ? bounds[1] : unitStep;
  int status;
  if (common == ELEM_DOUBLE || common == ELEM_SINGLE) {
    const bool single = common == ELEM_SINGLE;
    if (start.value[1] != 0 || step.value[1] != 0) {
      status = PushComplexRange(ctx, start.value, step.value, end.value, single);
    } else {
      // A complex end with a real start and step: along the real axis.
      status = PushRangeLiteral(ctx, start.value[0], end.value[0], step.value[0], single);
    }
  } else {
    const int width = common & 0x7F;
    const bool isUnsigned = (common & 128) != 0;
    // Every bound is taken into the common class, cutting to its width; a
    // negative signed step keeps its sign, so that it counts down over
    // unsigned bounds.
    const auto inClass = [&](const Bound& b) {
      return Wide(WrapToIntegerClass(b.integer, width, isUnsigned), isUnsigned);
    };
    const __int128 by = step.signedInteger && step.integer < 0 && isUnsigned
                            ? static_cast<__int128>(step.integer)
                            : inClass(step);
    status = PushIntegerRange(ctx, common, inClass(start), by, inClass(end));
  }
  if (status != kOk) return status;
  DeleteValues(ctx, 1, n);
  return kOk;
}

}  // namespace oxe
