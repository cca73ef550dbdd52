// Ranges: the range literal and the colon builtin over doubles, singles,
// complex bounds and integers. Counts are taken before anything is pushed.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "builtins/constructors.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/vm/range_count.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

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

int ColonBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  if (const int status = CheckArgCount(n, 2, 3)) return status;
  RangeBounds r;
  if (const int status = ReadRangeBounds(ctx, n, &r)) return status;
  int status;
  if (r.common == ELEM_DOUBLE || r.common == ELEM_SINGLE) {
    const bool single = r.common == ELEM_SINGLE;
    if (r.start[1] != 0 || r.step[1] != 0) {
      status = PushComplexRange(ctx, r.start, r.step, r.end, single);
    } else {
      // A complex end with a real start and step: along the real axis.
      status = PushRangeLiteral(ctx, r.start[0], r.end[0], r.step[0], single);
    }
  } else {
    status = PushIntegerRange(ctx, r.common, r.startInt, r.stepInt, r.endInt);
  }
  if (status != kOk) return status;
  DeleteValues(ctx, 1, n);
  return kOk;
}

}  // namespace oxe
