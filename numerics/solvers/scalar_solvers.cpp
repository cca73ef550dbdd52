// fzero and fminbnd: a zero and a local minimum of a function of one real
// variable, by Brent's methods, after widening a starting point into an
// interval with a sign change (fzero) or a bracket around a minimum
// (fminbnd). Each step is one evaluation of the user's function and one
// re-entry (solver_protocol.h); the state record is a plain struct of
// doubles copied to and from the row vector on the stack.

#include <cmath>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/context.h"
#include "engine/status.h"
#include "base/math_constants.h"
#include "numerics/solvers/solver_protocol.h"
#include "numerics/solvers/solvers.h"

namespace oxe {
namespace {

// One line of fzero's widening trace: what moved and where to.
void TraceLimit(InterpContext* ctx, const char* text, double limit) {
  TraceText(ctx, text);
  TraceNumber(ctx, limit);
  TraceEnd(ctx);
}

constexpr double kEps = 2.220446049250313e-16;          // 2^-52
constexpr int kOptionsPosition = 3;

// The interval or starting point: argument 2, one or two real elements.
int ReadStart(InterpContext* ctx, const SolverArgs& args, double* lo, double* hi,
              bool* interval) {
  int rows = 0, columns = 0;
  double *re = nullptr, *im = nullptr;
  const int status = GetRealMatrixArg(ctx, args.ArgDepth(2), &rows, &columns, &re, &im);
  if (status != kOk) return status == kWrongType ? kWrongTypeBuiltin : status;
  const int64_t numel = int64_t{rows} * columns;
  // Comes before the reads below, since an empty matrix has no first element. A single value gives
  // lo equal to hi, and a pair such as [2 2] is likewise taken as a starting point.
  if (numel != 1 && numel != 2) return kBadSize;
  *lo = re[0];
  *hi = re[numel - 1];
  if (*lo > *hi) return kBadArg;
  *interval = numel == 2 && *lo != *hi;
  return kOk;
}

SolverArgs ArgsOf(int nargs) { return SolverArgs{nargs, kOptionsPosition, 1}; }

// What fzero and fminbnd read first: their options gathered (room kept for a
// state record of `recordLength`), the start point or interval and the
// scalar options with the solver's defaults.
struct ScalarStart {
  int nargs = 0;
  SolverArgs args{};
  double lo = 0, hi = 0;
  bool interval = false;
  ScalarOptions options{};
};
int ReadScalarStart(InterpContext* ctx, int nargin, int recordLength, double tolDefault,
                    double tolFloor, double maxIter, double maxFunEvals, ScalarStart* start) {
  if (const int status = CheckArgCount(nargin, 2, kUnboundedArgs)) return status;
  start->nargs = nargin;
  if (const int status = GatherSolverOptions(ctx, &start->nargs, kOptionsPosition, kOptimOptions,
                                             recordLength + 8))
    return status;
  start->args = ArgsOf(start->nargs);
  // No record has been pushed yet, so the 1 set by ArgsOf would make the argument depths wrong.
  start->args.above = 0;
  if (const int status = ReadStart(ctx, start->args, &start->lo, &start->hi, &start->interval))
    return status;
  return ReadScalarOptions(ctx, start->args, tolDefault, tolFloor, maxIter, maxFunEvals,
                           &start->options);
}

// --- fzero --------------------------------------------------------------------------

struct FzeroRecord {
  // While the start is being widened or checked, a and c are the lower and upper ends; in Brent's
  // loop b is the iterate. d is the current step and e the one before it, both kept across
  // evaluations.
  double state, nargs, a, b, c, fa, fb, fc, d, e, tolX, maxIter, maxFunEvals, display;
};
constexpr int kFzeroLength = sizeof(FzeroRecord) / sizeof(double);
static_assert(kFzeroLength == 14);

// Each state names the evaluation whose value is awaited, so it must be set together with the
// point that is returned.
enum FzeroState { kWidenLower = 1, kWidenUpper = 2, kCheckLower = 3, kCheckUpper = 4, kBrent = 5 };

// What a step decided: evaluate at `point`, or finish with `point`.
struct Step {
  int status = kOk;
  bool finished = false;
  double point = 0;
};

void Trace3(InterpContext* ctx, const double* r, double x, double y, double z) {
  TraceNumber(ctx, x);
  TraceText(ctx, ",");
  TraceNumber(ctx, y);
  TraceText(ctx, ",");
  TraceNumber(ctx, z);
  TraceEnd(ctx);
  (void)r;
}

// One step of Brent's root finding after f(b) is known; b the latest
// point, c the other end of the sign change, a the previous b.
Step BrentRootStep(InterpContext* ctx, FzeroRecord& r) {
  // Equal signs at b and c mean the zero now lies between b and the previous iterate. With f(1) <
  // 0, f(1.2) > 0 and f(2) > 0, where a = 1, b = 1.2 and c = 2, c becomes 1 and both step lengths
  // 0.2.
  if ((r.fb > 0 && r.fc > 0) || (r.fb < 0 && r.fc < 0)) {
    r.c = r.a;
    r.fc = r.fa;
    r.d = r.e = r.b - r.a;
  }
  // Makes b the end with the smaller |f|. The exchange leaves a equal to c, which leads to the
  // two-point formula below.
  if (std::fabs(r.fc) < std::fabs(r.fb)) {
    r.a = r.b;
    r.b = r.c;
    r.c = r.a;
    r.fa = r.fb;
    r.fb = r.fc;
    r.fc = r.fa;
  }
  const double xm = (r.c - r.b) * 0.5;
  // The added 1 keeps the tolerance above zero near b = 0. With tolX = 2^-52 and b = 1 it is 4 *
  // 2^-52, about 8.9e-16.
  const double tol1 = 2 * r.tolX * (std::fabs(r.b) + 1);
  if (std::fabs(xm) <= tol1 || r.fb == 0) return Step{kOk, true, r.b};
  const bool trace = r.display != 0;
  bool interpolated = false;
  // Interpolation is tried only if the step before last was not tiny and |f| has shrunk since the
  // previous iterate; otherwise the formulas would work from poor data.
  if (std::fabs(r.e) >= tol1 && std::fabs(r.fa) > std::fabs(r.fb)) {
    const double s = r.fb / r.fa;
    double p, q;
    // Two distinct points allow the secant only. From a = c = 0 with f = -3 and b = 1 with f = 1:
    // xm = -0.5, s = -1/3, p = 1/3, q = 4/3, then q = -4/3, so the step is -0.25 and b becomes
    // 0.75.
    if (r.a == r.c) {
      p = 2 * xm * s;
      q = 1 - s;
    } else {
      q = r.fa / r.fc;
      const double t = r.fb / r.fc;
      p = s * (2 * xm * q * (q - t) - (r.b - r.a) * (t - 1));
      q = (q - 1) * (t - 1) * (s - 1);
    }
    if (p > 0) q = -q;
    p = std::fabs(p);
    // In terms of the step: it must stay within three quarters of the way from b to c, less a
    // margin of half tol1, and be shorter than half of e.
    if (2 * p < 3 * xm * q - std::fabs(tol1 * q) && 2 * p < std::fabs(r.e * q)) {
      r.e = r.d;
      r.d = p / q;
      interpolated = true;
    }
  }
  if (!interpolated) {
    r.d = xm;
    r.e = r.d;
  }
  if (trace) TraceText(ctx, interpolated ? "Inverse quadratic interpolation " : "Bisection ");
  r.a = r.b;
  r.fa = r.fb;
  // Moves at least tol1 towards c; smaller steps could leave b on one side of the zero without
  // shrinking the interval.
  if (std::fabs(r.d) > tol1) r.b += r.d;
  else r.b += xm > 0 ? tol1 : -tol1;
  if (trace) Trace3(ctx, nullptr, r.a, r.b, r.c);
  r.state = kBrent;
  return Step{kOk, false, r.b};
}

// Enters Brent's loop with the sign change between a (lower end) and c
// (upper end): the iterate b starts at the lower end, the upper end is the
// previous iterate a.
Step StartBrentRoot(InterpContext* ctx, FzeroRecord& r) {
  r.b = r.a;
  r.fb = r.fa;
  // At the end b and c both hold the lower end and a the upper one. BrentRootStep then sees equal
  // signs at b and c, sets c to the upper end and both step lengths to b - a.
  r.a = r.c;
  r.fa = r.fc;
  r.c = r.b;
  r.fc = r.fb;
  return BrentRootStep(ctx, r);
}

// The transition for the value fx of the pending evaluation.
Step FzeroTransition(InterpContext* ctx, FzeroRecord& r, double fx) {
  if (!std::isfinite(fx)) return Step{kNoConvergence};
  const bool trace = r.display != 0;
  switch (static_cast<int>(r.state)) {
    case kWidenLower:
      if (fx == 0) return Step{kOk, true, r.a};
      r.fa = fx;
      // On the first pass fc is still 0, so the product is 0 and the upper end is moved before its
      // first evaluation: the range 0.98 to 1.02 becomes 0.98 to about 1.0366. Each extension
      // makes the range 1.4142 times as wide, so two double it.
      if (r.fa * r.fc >= 0) {
        r.c += 0.4142 * (r.c - r.a);
        if (trace) TraceLimit(ctx, "Extending upper limit ->", r.c);
        if (!std::isfinite(r.c)) return Step{kNoConvergence};
        r.state = kWidenUpper;
        return Step{kOk, false, r.c};
      }
      return StartBrentRoot(ctx, r);
    case kWidenUpper:
      if (fx == 0) return Step{kOk, true, r.c};
      r.fc = fx;
      if (r.fc * r.fa >= 0) {
        r.a -= 0.4142 * (r.c - r.a);
        if (trace) TraceLimit(ctx, "Extending lower limit ->", r.a);
        if (!std::isfinite(r.a)) return Step{kNoConvergence};
        r.state = kWidenLower;
        return Step{kOk, false, r.a};
      }
      return StartBrentRoot(ctx, r);
    case kCheckLower:
      if (fx == 0) return Step{kOk, true, r.a};
      r.fa = fx;
      if (trace) {
        TraceText(ctx, "Checking upper bound");
        TraceEnd(ctx);
      }
      r.state = kCheckUpper;
      return Step{kOk, false, r.c};
    case kCheckUpper:
      if (fx == 0) return Step{kOk, true, r.c};
      r.fc = fx;
      // A given interval is not widened: equal signs at its ends are a failure.
      if (r.fa * r.fc >= 0) return Step{kNoConvergence};
      return StartBrentRoot(ctx, r);
    case kBrent:
      r.fb = fx;
      return BrentRootStep(ctx, r);
    default:
      return Step{kIllegal};
  }
}

int StartFzero(InterpContext* ctx, int nargin) {
  ScalarStart start;
  if (const int status = ReadScalarStart(ctx, nargin, kFzeroLength, kEps, kEps, 0, 0, &start))
    return status;
  const SolverArgs& args = start.args;
  const double lo = start.lo, hi = start.hi;
  const bool interval = start.interval;
  const ScalarOptions& o = start.options;
  FzeroRecord r{};
  r.nargs = start.nargs;
  r.tolX = o.tolX;
  r.maxIter = o.maxIter;
  r.maxFunEvals = o.maxFunEvals;
  r.display = o.display;
  if (interval) {
    r.a = lo;
    r.c = hi;
    r.state = kCheckLower;
    if (r.display != 0) {
      TraceText(ctx, "Checking lower bound");
      TraceEnd(ctx);
    }
  } else {
    const double x0 = lo;
    // A margin of 2 % on each side: 50 gives 49 to 51, and the absolute value keeps -50 in order
    // as -51 to -49. Close to 0 this margin would vanish, hence the fixed 0.02.
    if (std::fabs(x0) >= 1e-9) {
      r.a = x0 - std::fabs(x0) / 50;
      r.c = x0 + std::fabs(x0) / 50;
    } else {
      r.a = -0.02;
      r.c = 0.02;
    }
    r.state = kWidenLower;
    if (r.display != 0) {
      TraceText(ctx, "Extending");
      TraceEnd(ctx);
    }
  }
  double record[kFzeroLength];
  std::memcpy(record, &r, sizeof record);
  return StartEvaluations(ctx, args, record, kFzeroLength, SolverPoint::Real(r.a));
}

int ReenterFzero(InterpContext* ctx, int k) {
  double previous[kFzeroLength];
  if (const int status = ReadRecord(ctx, k, previous, kFzeroLength)) return status;
  FzeroRecord r;
  std::memcpy(&r, previous, sizeof r);
  const SolverArgs args = ArgsOf(static_cast<int>(r.nargs));
  double fx = 0;
  if (const int status = TakeScalarResult(ctx, k, &fx, nullptr)) return status;
  const Step step = FzeroTransition(ctx, r, fx);
  if (step.status != kOk) return step.status;
  if (step.finished) {
    const bool real = false;
    return FinishSolver(ctx, args, k, &step.point, &real, 1);
  }
  double record[kFzeroLength];
  std::memcpy(record, &r, sizeof record);
  return EvaluateNext(ctx, args, k, record, previous, kFzeroLength,
                      SolverPoint::Real(step.point));
}

// --- fminbnd ------------------------------------------------------------------------

struct FminbndRecord {
  // In the main loop x is the best point, w the second best and v the next one; u is the trial
  // point. Before it, v and u have the other uses given with the states.
  double state, nargs, a, b, fa, fb, u, v, w, x, d, e, fx, fv, fw, tolX, maxIter, maxFunEvals,
      display, iterations, evaluations;
};
constexpr int kFminbndLength = sizeof(FminbndRecord) / sizeof(double);
static_assert(kFminbndLength == 21);

enum FminbndState {
  kAtLower = 1,      // f(a) of an interval
  kAtUpper = 2,      // f(b) of an interval
  kAtInterior = 3,   // f(m) of an interval, m in v
  kAtStart = 4,      // f(x0)
  kAtFirstStep = 5,  // f(x0 + step)
  kAtNewEnd = 6,     // the end an extension step moved; u: +1 upper, -1 lower
  kAtTrial = 7,      // f(u) of the main loop
};

constexpr double kGoldenSection = 0.381966;
constexpr double kGoldenGrowth = 1.618034;

// What a step of fminbnd decided.
struct MinStep {
  int status = kOk;
  bool finished = false;
  double x = 0, fx = 0;
  bool converged = true;
  double point = 0;  // the next point to evaluate
};

// The common ending on a limit: status 9 below three outputs, else the
// better of two (point, value) pairs with the flag false.
MinStep LimitEnding(int nargout, double x1, double f1, double x2, double f2) {
  // Without the third output the caller could not see that the limit was hit, so this ends as a
  // failure instead.
  if (nargout < 3) return MinStep{kNoConvergence};
  MinStep s;
  s.finished = true;
  s.converged = false;
  if (f1 <= f2) {
    s.x = x1;
    s.fx = f1;
  } else {
    s.x = x2;
    s.fx = f2;
  }
  return s;
}

// Counts evaluations already requested and compares strictly: a limit of 10 is reached once 11
// have been made.
bool LimitReached(const FminbndRecord& r) { return r.evaluations > r.maxFunEvals; }

MinStep Evaluate(FminbndRecord& r, int state, double point) {
  r.evaluations += 1;
  r.state = state;
  MinStep s;
  s.point = point;
  return s;
}

void TraceValue(InterpContext* ctx, const FminbndRecord& r, const char* text, double x) {
  if (r.display == 0) return;
  TraceText(ctx, text);
  TraceNumber(ctx, x);
  TraceEnd(ctx);
}

void TraceBracket(InterpContext* ctx, const FminbndRecord& r, double m) {
  if (r.display == 0) return;
  TraceText(ctx, "Initial bracketing: ");
  Trace3(ctx, nullptr, r.a, m, r.b);
}

// Steps 1 to 7 of Brent's minimisation: a success, a limit or the next
// trial point u.
MinStep BrentMinStep(InterpContext* ctx, FminbndRecord& r, int nargout) {
  const double xm = (r.a + r.b) * 0.5;
  const double tol1 = r.tolX * std::fabs(r.x) + 1e-20;
  const double tol2 = 2 * tol1;
  // Equivalent to asking that the farther end of the bracket is at most tol2 away from x.
  if (std::fabs(r.x - xm) <= tol2 - (r.b - r.a) * 0.5) {
    MinStep s;
    s.finished = true;
    s.x = r.x;
    s.fx = r.fx;
    return s;
  }
  r.iterations += 1;
  if (r.iterations > r.maxIter) return LimitEnding(nargout, r.x, r.fx, r.x, r.fx);
  bool parabolic = false;
  // On the first step e is 0, so it is a golden section; a parabola needs three points, and x, w
  // and v still coincide then.
  if (std::fabs(r.e) > tol1) {
    const double t = (r.x - r.w) * (r.fx - r.fv);
    double q = (r.x - r.v) * (r.fx - r.fw);
    double p = (r.x - r.v) * q - (r.x - r.w) * t;
    q = 2 * (q - t);
    if (q > 0) p = -p;
    q = std::fabs(q);
    const double etemp = r.e;
    r.e = r.d;
    // Refuses a step of at least half of the old e or a point outside the open bracket. Written as
    // products, the test needs no division and also refuses q = 0.
    const bool rejected = std::fabs(0.5 * q * etemp) <= std::fabs(p) || p <= q * (r.a - r.x) ||
                          q * (r.b - r.x) <= p;
    if (!rejected) {
      r.d = p / q;
      const double u = r.x + r.d;
      if (u - r.a < tol2 || r.b - u < tol2) r.d = xm < r.x ? -tol1 : tol1;
      parabolic = true;
    }
  }
  if (!parabolic) {
    // Steps into the larger part of the bracket. With a = 0, b = 1 and x = 0.4, e is 0.6 and d
    // 0.2291796, so the trial lies near 0.629.
    r.e = r.x < xm ? r.b - r.x : r.a - r.x;
    r.d = kGoldenSection * r.e;
  }
  // Points closer than tol1 to x would differ in f by little more than rounding.
  if (std::fabs(r.d) >= tol1) r.u = r.x + r.d;
  else r.u = r.d < 0 ? r.x - tol1 : r.x + tol1;
  if (r.display != 0) {
    TraceText(ctx, parabolic ? "Parabolic fit: " : "Golden section: ");
    Trace3(ctx, nullptr, r.a, r.v, r.b);
  }
  if (LimitReached(r)) return LimitEnding(nargout, r.x, r.fx, r.x, r.fx);
  return Evaluate(r, kAtTrial, r.u);
}

MinStep StartBrentMin(InterpContext* ctx, FminbndRecord& r, double m, double fm, int nargout) {
  TraceBracket(ctx, r, m);
  r.x = r.v = r.w = m;
  r.fx = r.fv = r.fw = fm;
  r.d = r.e = 0;
  return BrentMinStep(ctx, r, nargout);
}

// An extension step of the bracketing from a starting point; the interior
// point lies in x with its value in fx.
MinStep ExtendBracket(InterpContext* ctx, FminbndRecord& r, int nargout) {
  // x keeps the old end as interior point while the new end moves beyond it by 1.618034 times the
  // width: from 1 and 1.001 the next end is about 1.002618.
  double end;
  if (r.fb <= r.fa) {
    r.x = r.b;
    r.fx = r.fb;
    end = r.b + kGoldenGrowth * (r.b - r.a);
    r.u = 1;
  } else {
    r.x = r.a;
    r.fx = r.fa;
    end = r.a - kGoldenGrowth * (r.b - r.a);
    r.u = -1;
  }
  if (LimitReached(r)) return LimitEnding(nargout, r.x, r.fx, r.x, r.fx);
  TraceValue(ctx, r, "Extending bracketing to ", end);
  if (r.u > 0) r.b = end;
  else r.a = end;
  return Evaluate(r, kAtNewEnd, end);
}

MinStep FminbndTransition(InterpContext* ctx, FminbndRecord& r, double f, int nargout) {
  const int state = static_cast<int>(r.state);
  if (!std::isfinite(f)) {
    // With three outputs, minus infinity or NaN at a new end is returned as the result with the
    // flag 0; plus infinity still fails.
    if (nargout >= 3 && state == kAtNewEnd && !(f > 0)) {
      MinStep s;
      s.finished = true;
      s.converged = false;
      s.x = r.u > 0 ? r.b : r.a;
      s.fx = f;
      return s;
    }
    return MinStep{kNoConvergence};
  }
  switch (state) {
    case kAtLower:
      r.fa = f;
      TraceValue(ctx, r, "Calculating f(xmin)=", f);
      if (LimitReached(r)) return LimitEnding(nargout, r.a, r.fa, r.a, r.fa);
      return Evaluate(r, kAtUpper, r.b);
    case kAtUpper:
      r.fb = f;
      TraceValue(ctx, r, "Calculating f(xmax)=", f);
      r.v = (r.a + r.b) / 2;
      if (LimitReached(r)) return LimitEnding(nargout, r.a, r.fa, r.b, r.fb);
      return Evaluate(r, kAtInterior, r.v);
    case kAtInterior: {
      r.fv = f;
      // The interior point must lie strictly below both ends. With f = 1 at 0, 3 at 1 and 2 at
      // 0.5, it moves to 0.25, halfway to the lower-valued end; the ends themselves stay.
      if (r.fa <= r.fv || r.fb <= r.fv) {
        r.v = r.fb <= r.fa ? (r.v + r.b) / 2 : (r.a + r.v) / 2;
        if (std::fabs(r.a - r.v) < 0.001 * r.tolX || std::fabs(r.b - r.v) < 0.001 * r.tolX) {
          MinStep s;
          s.finished = true;
          s.x = r.fb <= r.fa ? r.b : r.a;
          s.fx = r.fb <= r.fa ? r.fb : r.fa;
          return s;
        }
        if (LimitReached(r)) return LimitEnding(nargout, r.a, r.fa, r.b, r.fb);
        TraceValue(ctx, r, "Checking ", r.v);
        return Evaluate(r, kAtInterior, r.v);
      }
      return StartBrentMin(ctx, r, r.v, r.fv, nargout);
    }
    case kAtStart:
      r.fa = f;
      // A step of 0.001, or of a thousandth of |x0| if that is above 1: 5000 gives 5.
      r.b = r.a + 0.001 * std::fmax(std::fabs(r.a), 1);
      if (LimitReached(r)) return LimitEnding(nargout, r.a, r.fa, r.a, r.fa);
      TraceValue(ctx, r, "Calculating f(x0)=", f);
      return Evaluate(r, kAtFirstStep, r.b);
    case kAtFirstStep:
      r.fb = f;
      return ExtendBracket(ctx, r, nargout);
    case kAtNewEnd:
      if (r.u > 0) r.fb = f;
      else r.fa = f;
      // Equal values also extend the bracket, so the main loop starts with x strictly below both
      // ends.
      if (r.fa <= r.fx || r.fb <= r.fx) return ExtendBracket(ctx, r, nargout);
      return StartBrentMin(ctx, r, r.x, r.fx, nargout);
    case kAtTrial:
      if (f <= r.fx) {
        // The bounds use the old x and must change before v, w and x are shifted. A better trial
        // makes the old x an end; a worse one becomes an end itself.
        if (r.u < r.x) r.b = r.x;
        else r.a = r.x;
        r.v = r.w;
        r.fv = r.fw;
        r.w = r.x;
        r.fw = r.fx;
        r.x = r.u;
        r.fx = f;
      } else {
        if (r.u < r.x) r.a = r.u;
        else r.b = r.u;
        // The equality tests replace duplicates left from the start, so the parabola soon has
        // distinct points.
        if (f <= r.fw || r.w == r.x) {
          r.v = r.w;
          r.fv = r.fw;
          r.w = r.u;
          r.fw = f;
        } else if (f <= r.fv || r.v == r.x || r.v == r.w) {
          r.v = r.u;
          r.fv = f;
        }
      }
      return BrentMinStep(ctx, r, nargout);
    default:
      return MinStep{kIllegal};
  }
}

int FinishFminbnd(InterpContext* ctx, const SolverArgs& args, int k, const MinStep& s,
                  int nargout) {
  const double outputs[3] = {s.x, s.fx, s.converged ? 1.0 : 0.0};
  const bool complex[3] = {false, false, false};
  const int count = nargout < 1 ? 1 : (nargout > 3 ? 3 : nargout);
  return FinishSolver(ctx, args, k, outputs, complex, count);
}

int StartFminbnd(InterpContext* ctx, int nargin) {
  ScalarStart start;
  if (const int status =
          ReadScalarStart(ctx, nargin, kFminbndLength, kSqrtEps, kSqrtEps, 500, 1000, &start))
    return status;
  const SolverArgs& args = start.args;
  const double lo = start.lo, hi = start.hi;
  const bool interval = start.interval;
  const ScalarOptions& o = start.options;
  if (o.maxFunEvals < 0) return kNoConvergence;
  FminbndRecord r{};
  r.nargs = start.nargs;
  r.tolX = o.tolX;
  r.maxIter = o.maxIter;
  r.maxFunEvals = o.maxFunEvals;
  r.display = o.display;
  r.a = lo;
  r.b = hi;
  // Counts the evaluation requested below, which does not pass through Evaluate.
  r.evaluations = 1;
  r.state = interval ? kAtLower : kAtStart;
  double record[kFminbndLength];
  std::memcpy(record, &r, sizeof record);
  return StartEvaluations(ctx, args, record, kFminbndLength, SolverPoint::Real(lo));
}

int ReenterFminbnd(InterpContext* ctx, int k, int nargout) {
  double previous[kFminbndLength];
  if (const int status = ReadRecord(ctx, k, previous, kFminbndLength)) return status;
  FminbndRecord r;
  std::memcpy(&r, previous, sizeof r);
  const SolverArgs args = ArgsOf(static_cast<int>(r.nargs));
  double f = 0;
  if (const int status = TakeScalarResult(ctx, k, &f, nullptr)) return status;
  // nargout takes part in the transition because it decides whether a limit is an error or a
  // result.
  const MinStep step = FminbndTransition(ctx, r, f, nargout);
  if (step.status != kOk) return step.status;
  if (step.finished) return FinishFminbnd(ctx, args, k, step, nargout);
  double record[kFminbndLength];
  std::memcpy(record, &r, sizeof record);
  return EvaluateNext(ctx, args, k, record, previous, kFminbndLength,
                      SolverPoint::Real(step.point));
}

}  // namespace

int FzeroBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  return nargin >= 0 ? StartFzero(ctx, nargin) : ReenterFzero(ctx, -1 - nargin);
}

int FminbndBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  // Outputs matter only on re-entry, as the first call does not produce results itself.
  return nargin >= 0 ? StartFminbnd(ctx, nargin) : ReenterFminbnd(ctx, -1 - nargin, nargout);
}

}  // namespace oxe
