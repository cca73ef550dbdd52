// quad and integral: Romberg's trapezoidal levels with one extrapolation
// (Simpson's rule) as the estimate, one point evaluated per re-entry. Each
// level adds the midpoints of the previous one, so every point is evaluated
// once; the integration gives up after 13 levels.

#include <cmath>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/context.h"
#include "engine/options/options.h"
#include "engine/status.h"
#include "numerics/builtin_support.h"
#include "base/math_constants.h"
#include "numerics/solvers/solver_protocol.h"
#include "numerics/solvers/solvers.h"

namespace oxe {
namespace {

// Integrates by the trapezoidal rule as a machine that is left and re-entered for each function
// value. A Start function reads the arguments, sets up level 1 and asks for the value at the first
// point. A Reenter function restores the record, adds the value with AddValue and either asks for
// the next point or, at the end of a level, tests the change of the Simpson estimate and then
// finishes, fails or goes on through NextLevel. QuadratureLevels is a working copy: LevelsOf fills
// it from the record, and StoreLevels must write it back before the next evaluation is requested.
constexpr int kMinTestedLevel = 4;
// Level k rests on 2^(k-1) + 1 points in total, so level 4 is the first tested with 9 points and
// level 13 the last with 4097.
constexpr int kLastLevel = 13;

// Complex sums kept as pairs; quad's imaginary parts stay 0.
struct Pair {
  double re = 0, im = 0;
};
Pair Add(Pair x, Pair y) { return {x.re + y.re, x.im + y.im}; }
Pair Sub(Pair x, Pair y) { return {x.re - y.re, x.im - y.im}; }
Pair Scale(Pair x, double s) { return {x.re * s, x.im * s}; }
Pair Mul(Pair x, Pair y) { return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re}; }

// The levels shared by both builtins.
struct QuadratureLevels {
  double level, count, done;  // level k, its new points n, points evaluated in it
  Pair a, b, point, sum, t, tPrev, sPrev;
};

// Point i (0-based) of the current level.
Pair PointOf(const QuadratureLevels& q, int i) {
  const Pair length = Sub(q.b, q.a);
  // Level 1 takes the two ends. Later levels take odd multiples of half the spacing: for a = 0 and
  // b = 1, level 3 has count 2 and gives 1/4 and 3/4.
  if (q.level == 1) return i == 0 ? q.a : q.b;
  return Add(q.a, Scale(length, (2.0 * i + 1) / (2 * q.count)));
}

void StartLevels(QuadratureLevels& q) {
  q.level = 1;
  q.count = 2;
  q.done = 0;
  q.sum = Pair{};
  q.tPrev = Pair{HUGE_VAL, 0};
  q.sPrev = Pair{HUGE_VAL, 0};
  q.point = PointOf(q, 0);
}

// Adds f at the pending point. True when the level is complete: *t and *s
// are then T_k and S_k.
bool AddValue(QuadratureLevels& q, Pair f, Pair* t, Pair* s) {
  q.sum = Add(q.sum, f);
  q.done += 1;
  // Choosing the next point here means the caller's StoreLevels also saves it, so the record names
  // the point whose value is pending.
  if (q.done < q.count) {
    q.point = PointOf(q, static_cast<int>(q.done));
    return false;
  }
  const Pair length = Sub(q.b, q.a);
  // On [0, 1] with f = x^2, level 1 gives T = (0 + 1) / 2 = 0.5. Level 2 adds f(0.5) = 0.25 and
  // gives T = (0.25 + 0.5) / 2 = 0.375, hence S = (4 * 0.375 - 0.5) / 3 = 1/3.
  if (q.level == 1) *t = Scale(Mul(length, q.sum), 0.5);
  else *t = Scale(Add(Scale(Mul(length, q.sum), 1 / q.count), q.tPrev), 0.5);
  *s = Scale(Sub(Scale(*t, 4), q.tPrev), 1.0 / 3);
  if (q.level == 1) *s = Pair{-HUGE_VAL, 0};  // 4 T_1 - Inf, without a NaN imaginary part
  return true;
}

void NextLevel(QuadratureLevels& q, Pair t, Pair s) {
  q.tPrev = t;
  q.sPrev = s;
  q.level += 1;
  // Needs the level already raised: level 2 has 1 new point, level 3 has 2, level 4 has 4. PointOf
  // below in turn reads both fields.
  q.count = std::ldexp(1.0, static_cast<int>(q.level) - 2);
  q.done = 0;
  q.sum = Pair{};
  q.point = PointOf(q, 0);
}

// "Phase k: n points, y=S" on descriptor 2, held as one block.
void TracePhase(InterpContext* ctx, const QuadratureLevels& q, Pair s, bool complex) {
  TraceHold(ctx, true);
  TraceText(ctx, "Phase ");
  TraceNumber(ctx, q.level);
  TraceText(ctx, ": ");
  // The total up to this level, not q.count, which holds the new points alone: 2, 3, 5, 9 for
  // levels 1 to 4.
  TraceNumber(ctx, std::ldexp(1.0, static_cast<int>(q.level) - 1) + 1);
  TraceText(ctx, " points, y=");
  TraceNumber(ctx, s.re);
  if (complex && s.im != 0) {
    TraceText(ctx, s.im >= 0 ? "+" : "-");
    TraceNumber(ctx, std::fabs(s.im));
    char format = 0, unit = 'i';
    int digits = 0, width = 0;
    bool loose = false, flag = false;
    GetDisplayFormat(ctx, &format, &digits, &unit, &loose, &width, &flag);
    const char letter[2] = {unit, 0};
    TraceText(ctx, letter);
  }
  TraceEnd(ctx);
  TraceHold(ctx, false);
}

bool Finite(Pair x) { return std::isfinite(x.re) && std::isfinite(x.im); }

// --- quad ---------------------------------------------------------------------------

struct QuadRecord {
  double nargs, level, count, done, a, b, point, sum, t, tPrev, sPrev, tol, trace;
};
constexpr int kQuadLength = sizeof(QuadRecord) / sizeof(double);
// The record travels as a plain row of doubles through memcpy, so each field must be a double; a
// new one changes this count.
static_assert(kQuadLength == 13);
constexpr int kQuadExtrasAfter = 5;

QuadratureLevels LevelsOf(const QuadRecord& r) {
  QuadratureLevels q;
  q.level = r.level;
  q.count = r.count;
  q.done = r.done;
  q.a = {r.a, 0};
  q.b = {r.b, 0};
  q.point = {r.point, 0};
  q.sum = {r.sum, 0};
  q.t = {r.t, 0};
  q.tPrev = {r.tPrev, 0};
  q.sPrev = {r.sPrev, 0};
  return q;
}

void StoreLevels(const QuadratureLevels& q, QuadRecord& r) {
  r.level = q.level;
  r.count = q.count;
  r.done = q.done;
  r.point = q.point.re;
  r.sum = q.sum.re;
  r.t = q.t.re;
  r.tPrev = q.tPrev.re;
  r.sPrev = q.sPrev.re;
}

// tol or trace: a real or integer scalar, or empty for the default.
int ReadQuadScalar(InterpContext* ctx, int depth, double fallback, double* value) {
  ArrayView e;
  if (const int status = ReadArrayArg(ctx, depth, &e)) return AsBuiltinStatus(status);
  if (e.numel > 1) return kBadSize;
  *value = e.numel == 0 ? fallback : ElementAsDouble(e, 0);
  return kOk;
}

int StartQuad(InterpContext* ctx, int nargin) {
  if (const int status = CheckArgCount(nargin, 3, kUnboundedArgs)) return status;
  const SolverArgs args{nargin, kQuadExtrasAfter, 0};
  QuadRecord r{};
  r.nargs = nargin;
  int status = GetRealScalarArg(ctx, args.ArgDepth(2), &r.a);
  if (status == kOk) status = GetRealScalarArg(ctx, args.ArgDepth(3), &r.b);
  if (status != kOk) return AsBuiltinStatus(status);
  r.tol = 0;
  if (nargin >= 4 && (status = ReadQuadScalar(ctx, args.ArgDepth(4), 0, &r.tol)) != kOk)
    return status;
  if (nargin >= 5 && (status = ReadQuadScalar(ctx, args.ArgDepth(5), 0, &r.trace)) != kOk)
    return status;
  // The negated test also replaces a NaN tolerance, and an omitted or empty one, which arrives as
  // 0.
  if (!(r.tol >= kSqrtEps)) r.tol = kSqrtEps;
  r.trace = r.trace != 0 ? 1 : 0;
  QuadratureLevels q = LevelsOf(r);
  StartLevels(q);
  StoreLevels(q, r);
  double record[kQuadLength];
  std::memcpy(record, &r, sizeof record);
  return StartEvaluations(ctx, args, record, kQuadLength, SolverPoint::Real(q.point.re));
}

int ReenterQuad(InterpContext* ctx, int k) {
  double previous[kQuadLength];
  if (const int status = ReadRecord(ctx, k, previous, kQuadLength)) return status;
  QuadRecord r;
  std::memcpy(&r, previous, sizeof r);
  // The 1 counts the record, which now lies above the arguments; StartQuad passed 0 because it was
  // not there yet.
  const SolverArgs args{static_cast<int>(r.nargs), kQuadExtrasAfter, 1};
  double f = 0;
  if (const int status = TakeScalarResult(ctx, k, &f, nullptr)) return status;
  // An infinite or NaN value would spoil every later T, because each level builds on the previous
  // one.
  if (!std::isfinite(f)) return kNoConvergence;
  QuadratureLevels q = LevelsOf(r);
  Pair t, s;
  if (AddValue(q, Pair{f, 0}, &t, &s)) {
    // The 1e-6 keeps the allowed change above zero when the previous estimate is 0: with tol 1e-3
    // the change may then be 1e-9.
    if (q.level >= kMinTestedLevel &&
        std::fabs(s.re - q.sPrev.re) <= (std::fabs(q.sPrev.re) + 1e-6) * r.tol) {
      const bool real = false;
      return FinishSolver(ctx, args, k, &s.re, &real, 1);
    }
    if (q.level >= kLastLevel) return kNoConvergence;
    // Must come before NextLevel, which raises the level and clears the sum. A level that ends the
    // run prints no line.
    if (r.trace != 0) TracePhase(ctx, q, s, false);
    NextLevel(q, t, s);
  }
  StoreLevels(q, r);
  double record[kQuadLength];
  std::memcpy(record, &r, sizeof record);
  return EvaluateNext(ctx, args, k, record, previous, kQuadLength, SolverPoint::Real(q.point.re));
}

// --- integral -----------------------------------------------------------------------

const OptionDef kIntegralOptions[] = {
    {"AbsTol", kOptionReal, 0, {{1e-10}}},
    {"Display", kOptionBool, 0, {{0}}},
    {"RelTol", kOptionReal, 0, {{1e-6}}},
    {"", kOptionEnd, 0, {{0}}},
};
constexpr int kIntegralOptionsPosition = 4;

// The record: the argument count, the levels as pairs, the tolerances.
struct IntegralRecord {
  double nargs, level, count, done;
  Pair a, b, point, sum, t, tPrev, sPrev;
  double relTol, absTol, display;
};
constexpr int kIntegralLength = sizeof(IntegralRecord) / sizeof(double);
static_assert(kIntegralLength == 21);

QuadratureLevels LevelsOf(const IntegralRecord& r) {
  QuadratureLevels q;
  q.level = r.level;
  q.count = r.count;
  q.done = r.done;
  q.a = r.a;
  q.b = r.b;
  q.point = r.point;
  q.sum = r.sum;
  q.t = r.t;
  q.tPrev = r.tPrev;
  q.sPrev = r.sPrev;
  return q;
}

void StoreLevels(const QuadratureLevels& q, IntegralRecord& r) {
  r.level = q.level;
  r.count = q.count;
  r.done = q.done;
  r.point = q.point;
  r.sum = q.sum;
  r.t = q.t;
  r.tPrev = q.tPrev;
  r.sPrev = q.sPrev;
}

// The path leaves the real axis: the points are passed as complex values.
bool ComplexPath(const IntegralRecord& r) { return r.a.im != 0 || r.b.im != 0; }

int StartIntegral(InterpContext* ctx, int nargin) {
  if (const int status = CheckArgCount(nargin, 3, kUnboundedArgs)) return status;
  int n = nargin;
  // Gathering the options may change the argument count, so args and the record use n rather than
  // nargin from here on.
  if (const int status = GatherSolverOptions(ctx, &n, kIntegralOptionsPosition,
                                             kIntegralOptions, kIntegralLength + 8))
    return status;
  SolverArgs args{n, kIntegralOptionsPosition, 0};
  IntegralRecord r{};
  r.nargs = n;
  double pair[2];
  int status = GetComplexScalarArg(ctx, args.ArgDepth(2), pair);
  r.a = {pair[0], pair[1]};
  if (status == kOk) status = GetComplexScalarArg(ctx, args.ArgDepth(3), pair);
  r.b = {pair[0], pair[1]};
  if (status != kOk) return AsBuiltinStatus(status);
  if ((status = ReadSolverOption(ctx, args, "AbsTol", kIntegralOptions, 1e-10, &r.absTol)) ||
      (status = ReadSolverOption(ctx, args, "RelTol", kIntegralOptions, 1e-6, &r.relTol)) ||
      (status = ReadSolverOption(ctx, args, "Display", kIntegralOptions, 0, &r.display)))
    return status;
  if (r.absTol < 0) r.absTol = 0;
  if (r.relTol < 0) r.relTol = 0;
  // With both tolerances practically 0 the test could hardly be met. AbsTol 0 with RelTol 1e-12
  // therefore raises RelTol to kSqrtEps, while AbsTol 1e-10 leaves even RelTol 0 as it is.
  if (r.absTol < 100 * 2.220446049250313e-16 && r.relTol < kSqrtEps) r.relTol = kSqrtEps;
  // The self-comparison is false for NaN, which thus counts as off.
  r.display = r.display != 0 && r.display == r.display ? 1 : 0;
  QuadratureLevels q = LevelsOf(r);
  StartLevels(q);
  StoreLevels(q, r);
  double record[kIntegralLength];
  std::memcpy(record, &r, sizeof record);
  return StartEvaluations(ctx, args, record, kIntegralLength,
                          SolverPoint{q.point.re, q.point.im, ComplexPath(r)});
}

int ReenterIntegral(InterpContext* ctx, int k) {
  double previous[kIntegralLength];
  if (const int status = ReadRecord(ctx, k, previous, kIntegralLength)) return status;
  IntegralRecord r;
  std::memcpy(&r, previous, sizeof r);
  const SolverArgs args{static_cast<int>(r.nargs), kIntegralOptionsPosition, 1};
  Pair f;
  if (const int status = TakeScalarResult(ctx, k, &f.re, &f.im)) return status;
  if (!Finite(f)) return kNoConvergence;
  QuadratureLevels q = LevelsOf(r);
  Pair t, s;
  if (AddValue(q, f, &t, &s)) {
    if (q.level >= kMinTestedLevel) {
      const Pair change = Sub(s, q.sPrev);
      // The size of a complex number is taken as |re| + |im| here and in the bound: a change of
      // 3e-8 + 4e-8i counts as 7e-8.
      const double d = std::fabs(change.re) + std::fabs(change.im);
      if (d <= (std::fabs(q.sPrev.re) + std::fabs(q.sPrev.im)) * r.relTol || d <= r.absTol) {
        // The result is complex only when its imaginary part is nonzero, whatever the path was.
        const bool complex = s.im != 0;
        const double out[2] = {s.re, s.im};
        return FinishSolver(ctx, args, k, out, &complex, 1);
      }
    }
    if (q.level >= kLastLevel) return kNoConvergence;
    if (r.display != 0) TracePhase(ctx, q, s, true);
    NextLevel(q, t, s);
  }
  StoreLevels(q, r);
  double record[kIntegralLength];
  std::memcpy(record, &r, sizeof record);
  return EvaluateNext(ctx, args, k, record, previous, kIntegralLength,
                      SolverPoint{q.point.re, q.point.im, ComplexPath(r)});
}

}  // namespace

int QuadBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  // A first call has nargin >= 0; a re-entry encodes k as -1 - k, so -1 means k = 0 and -3 means k
  // = 2.
  return nargin >= 0 ? StartQuad(ctx, nargin) : ReenterQuad(ctx, -1 - nargin);
}

int IntegralBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  return nargin >= 0 ? StartIntegral(ctx, nargin) : ReenterIntegral(ctx, -1 - nargin);
}

int OptimsetBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  return BuildOptionStruct(ctx, nargin, kOptimOptions);
}

}  // namespace oxe
