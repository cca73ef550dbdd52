// margin and dmargin: the gain and phase margins of an open loop num/den
// under unit negative feedback, continuous or discrete.
#include <cmath>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "numerics/control/control.h"
#include "numerics/control/frequency_eval.h"

namespace oxe {
namespace {

constexpr int kNotRowVector = 24;  // "Not a row vector"

int PushRow(InterpContext* ctx, double a, double b) {
  double* re = nullptr;
  if (const int status = PushMatrix(ctx, 1, 2, &re, nullptr)) return status;
  re[0] = a;
  re[1] = b;
  return kOk;
}

int MarginOf(InterpContext* ctx, int nargin, int nargout, bool discrete) {
  if (CheckArgSignature(ctx, nargin, nullptr) != kOk) return kWrongTypeBuiltin;
  double Ts = 1.0;
  int count = nargin;
  if (discrete && nargin > 2) {
    if (const int status = GetRealScalarArg(ctx, 0, &Ts)) return status;
    --count;
  }
  if (count != 2) return kIllegal;
  // Depth 0 is the last argument: den sits at 0, or at 1 when a sampling period follows it, and
  // num lies one deeper.
  const int denDepth = nargin - count;
  int rows[2] = {}, columns[2] = {};
  double* data[2] = {};
  for (int k = 0; k < 2; ++k) {
    if (const int status =
            GetRealMatrixArg(ctx, denDepth + 1 - k, &rows[k], &columns[k], &data[k], nullptr))
      return status;
    if (rows[k] != 1) return kNotRowVector;
  }
  const int32_t nn = columns[0] - 1, dd = columns[1] - 1;
  HeldScratch area(ctx);
  if (const int status = area.Take(3 * (int64_t{dd} + 1))) return status;
  // An empty row gives degree -1 and is rejected here, as is a numerator of higher degree than the
  // denominator.
  if (dd < nn || nn < 0) return kIncompatibleSize;
  // The data pointers are fetched again after the scratch area is taken, and these are the ones
  // used below. Keep further allocations above this point.
  GetRealMatrixArg(ctx, denDepth + 1, nullptr, nullptr, &data[0], nullptr);
  GetRealMatrixArg(ctx, denDepth, nullptr, nullptr, &data[1], nullptr);
  StabilityMargins m;
  const bool stable =
      discrete ? DiscreteStabilityMargins(data[1], dd, data[0], nn, &m, area.Data<double>())
               : ContinuousStabilityMargins(data[1], dd, data[0], nn, &m, area.Data<double>());
  const int outputs = nargout < 1 ? 1 : nargout > 4 ? 4 : nargout;
  const StackMark mark(ctx);
  // Pushed from last to first, so that the first output ends on top of the stack.
  for (int k = outputs - 1; k >= 0; --k) {
    int status = kOk;
    // A phaseMargin of 5 or more counts as no crossing: outputs 1 and 3 become empty while the
    // gain rows are still returned. An unstable loop makes every output empty.
    const bool crossed = m.phaseMargin < 5;
    if (!stable || (!crossed && (k == 1 || k == 3))) {
      status = PushEmptyMatrix(ctx);
    } else if (k == 0) {
      status = PushRow(ctx, m.gain[0], m.gain[1]);
    } else if (k == 1) {
      status = PushRealScalar(ctx, m.phaseMargin);
    } else if (k == 2) {
      // Turns angles per sample into frequencies: 0.5 with Ts = 0.1 becomes 5. For margin, Ts
      // stays 1 and changes nothing.
      status = PushRow(ctx, m.gainAngle[0] / Ts, m.gainAngle[1] / Ts);
    } else {
      status = PushRealScalar(ctx, m.phaseAngle / Ts);
    }
    if (status != kOk) return mark.Restore(ctx, status);
  }
  // The arguments are removed from beneath the results only once all pushes have succeeded; a
  // failed push restores the stack mark instead.
  DeleteValues(ctx, outputs, nargin);
  return kOk;
}

}  // namespace

int MarginBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  return MarginOf(ctx, nargin, nargout, false);
}

int DmarginBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  return MarginOf(ctx, nargin, nargout, true);
}

}  // namespace oxe
