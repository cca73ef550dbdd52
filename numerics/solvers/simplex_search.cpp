// The simplex search behind fminsearch, fsolve, lsqnonlin, lsqcurvefit and
// fmincon: a local minimum of a cost of several variables by the
// Nelder-Mead simplex (reflection 1, expansion 2, contraction 1/2, shrink
// 1/2), one evaluation per re-entry (solver_protocol.h). What each builtin
// makes of the function's result is its `SimplexVariant`.
//
// The whole state is one record: a header, then the simplex (vertex j in
// elements j*n .. j*n+n-1), the vertex values, the function values and
// penalties of the vertices, the centroid, the difference worst vertex -
// centroid, the reflected point and the point under evaluation. It is
// copied to a local buffer on every re-entry, which bounds the number of
// variables. The stack during an evaluation:
//   fun, x0, ..., options, p1 .. pk | record | x, [xdata], p1 .. pk (copies)

#include <cmath>
#include <cstddef>
#include <cstring>

#include "compiler/calls_by_name.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/context.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "base/math_constants.h"
#include "numerics/solvers/simplex_variants.h"
#include "numerics/solvers/solver_protocol.h"
#include "numerics/solvers/solvers.h"

namespace oxe {
namespace {

constexpr int kMaxVariables = 32;

// `pending` is set when setting up an evaluation was refused after the
// function's result had been given up: a placeholder lies where the result
// was, and the repeated re-entry sets up the evaluation of `point` again.
struct SimplexHeader {
  double state, nargs, vertex, kept, rows, columns, tolX, display, maxIter, maxFunEvals,
      iterations, evaluations, penalty, weight, pending;
};
constexpr int kHeaderLength = sizeof(SimplexHeader) / sizeof(double);
static_assert(kHeaderLength == 15);

int RecordLength(int n) { return kHeaderLength + n * (n + 1) + 3 * (n + 1) + 4 * n; }
constexpr int kMaxRecord = kHeaderLength + kMaxVariables * (kMaxVariables + 1) +
                           3 * (kMaxVariables + 1) + 4 * kMaxVariables;

// fmincon's penalty weight grows threefold every iteration up to this
// bound: a larger weight gains little feasibility (the violation at the
// penalised minimum falls as 1/w) but makes the valley along the
// constraints so narrow that the simplex crawls.
constexpr double kMaxWeight = 1e6;
// A returned point whose penalty (the sum of the squared violations) is
// above this is not feasible, and the search does not count as converged.
constexpr double kFeasiblePenalty = 1e-10;

enum SimplexState { kInitial = 1, kReflected = 2, kExpanded = 3, kContracted = 4, kShrunk = 5 };

// Views of the parts of a record held in a local buffer.
struct Simplex {
  SimplexHeader h;
  int n = 0;
  double* vertices = nullptr;  // n x (n + 1)
  // n + 1 costs, f + w P under the current weight w: compared under one
  // weight, and brought up to date from f and P whenever w grows
  double* values = nullptr;
  double* objective = nullptr;  // f of each vertex
  double* penalties = nullptr;  // P of each vertex
  double* centroid = nullptr;
  double* diff = nullptr;
  double* reflected = nullptr;
  double* point = nullptr;
  double* Vertex(int j) const { return vertices + j * n; }
};

Simplex ViewOf(double* record, int n) {
  Simplex s;
  std::memcpy(&s.h, record, sizeof s.h);
  s.n = n;
  s.vertices = record + kHeaderLength;
  s.values = s.vertices + n * (n + 1);
  s.objective = s.values + n + 1;
  s.penalties = s.objective + n + 1;
  s.centroid = s.penalties + n + 1;
  s.diff = s.centroid + n;
  s.reflected = s.diff + n;
  s.point = s.reflected + n;
  return s;
}

// One evaluated point: the function's value f, the penalty P and the cost.
struct Evaluation {
  double f = 0, penalty = 0, cost = 0;
};

// Without a penalty the weight stays out of the cost.
double CostOf(double f, double penalty, double weight) {
  return penalty != 0 ? f + weight * penalty : f;
}

void Store(Simplex& s, int j, const Evaluation& e) {
  s.values[j] = e.cost;
  s.objective[j] = e.f;
  s.penalties[j] = e.penalty;
}

struct Decision {
  int status = kOk;
  bool finished = false;
  bool converged = true;
};

void TraceVertex(InterpContext* ctx, const Simplex& s, const char* text, int index) {
  if (s.h.display == 0) return;
  TraceText(ctx, text);
  TraceNumber(ctx, index + 1);
  TraceEnd(ctx);
}

int Worst(const Simplex& s) {
  int h = 0;
  for (int j = 1; j <= s.n; ++j)
    if (s.values[j] > s.values[h]) h = j;
  return h;
}

int Best(const Simplex& s) {
  int l = 0;
  for (int j = 1; j <= s.n; ++j)
    if (s.values[j] < s.values[l]) l = j;
  return l;
}

// The point c + factor * d under evaluation in `state`.
Decision EvaluateAlong(Simplex& s, double factor, int state) {
  for (int i = 0; i < s.n; ++i) s.point[i] = s.centroid[i] + factor * s.diff[i];
  s.h.state = state;
  return Decision{};
}

void EvaluateVertex(Simplex& s, int j, int state) {
  std::memcpy(s.point, s.Vertex(j), 8 * size_t(s.n));
  s.h.vertex = j;
  s.h.state = state;
}

// Steps 1 to 3 of an iteration: worst vertex, centroid, reflection.
Decision StartIteration(Simplex& s) {
  const int h = Worst(s);
  for (int i = 0; i < s.n; ++i) {
    double sum = 0;
    for (int j = 0; j <= s.n; ++j)
      if (j != h) sum += s.Vertex(j)[i];
    s.centroid[i] = sum / s.n;
    s.diff[i] = s.Vertex(h)[i] - s.centroid[i];
  }
  s.h.vertex = h;
  Decision d = EvaluateAlong(s, -1, kReflected);
  std::memcpy(s.reflected, s.point, 8 * size_t(s.n));
  return d;
}

// The penalty weight grows, and the costs of the vertices with it.
void GrowWeight(Simplex& s) {
  s.h.weight = std::fmin(s.h.weight * 3, kMaxWeight);
  for (int j = 0; j <= s.n; ++j)
    s.values[j] = CostOf(s.objective[j], s.penalties[j], s.h.weight);
}

// The simplex has converged when it has shrunk to TolX and its best vertex
// is feasible. Shrunk on an infeasible point, it goes on while the weight
// can still grow and pull it towards the constraints, else it ends
// unconverged.
Decision ConvergenceTest(InterpContext* ctx, Simplex& s, int nargout) {
  bool small = true;
  for (int j = 1; j <= s.n && small; ++j)
    for (int i = 0; i < s.n && small; ++i)
      small = std::fabs(s.Vertex(j)[i] - s.Vertex(0)[i]) <= s.h.tolX;
  const bool feasible = s.penalties[Best(s)] <= kFeasiblePenalty;
  if (small && feasible) return Decision{kOk, true, true};
  if (small && s.h.weight >= kMaxWeight) {
    if (nargout < 3) return Decision{kNoConvergence};
    return Decision{kOk, true, false};
  }
  s.h.iterations += 1;
  GrowWeight(s);
  const bool iterations = s.h.iterations > s.h.maxIter;
  if (iterations || s.h.evaluations > s.h.maxFunEvals) {
    if (s.h.display != 0) {
      TraceText(ctx, iterations ? "Too many iterations (" : "Too many evaluations (");
      TraceNumber(ctx, iterations ? s.h.iterations : s.h.evaluations);
      TraceText(ctx, ")");
      TraceEnd(ctx);
    }
    if (nargout < 3) return Decision{kNoConvergence};
    return Decision{kOk, true, false};
  }
  return StartIteration(s);
}

// The next vertex to re-evaluate after a shrink, from `from` on; -1 when
// none is left.
int NextShrunkVertex(const Simplex& s, int from) {
  for (int j = from; j <= s.n; ++j)
    if (j != static_cast<int>(s.h.kept)) return j;
  return -1;
}

Decision Transition(InterpContext* ctx, Simplex& s, const Evaluation& e, int nargout) {
  const int h = static_cast<int>(s.h.vertex);
  const double cost = e.cost;
  switch (static_cast<int>(s.h.state)) {
    case kInitial:
      Store(s, h, e);
      if (h < s.n) {
        EvaluateVertex(s, h + 1, kInitial);
        return Decision{};
      }
      return StartIteration(s);
    case kReflected:
      if (cost < s.values[h]) {
        Store(s, h, e);
        return EvaluateAlong(s, -2, kExpanded);
      }
      return EvaluateAlong(s, 0.5, kContracted);
    case kExpanded:
      if (cost < s.values[h]) {
        std::memcpy(s.Vertex(h), s.point, 8 * size_t(s.n));
        Store(s, h, e);
        TraceVertex(ctx, s, "Expanding vertex ", h);
      } else {
        std::memcpy(s.Vertex(h), s.reflected, 8 * size_t(s.n));
        TraceVertex(ctx, s, "Reflecting vertex ", h);
      }
      return ConvergenceTest(ctx, s, nargout);
    case kContracted: {
      if (cost < s.values[h]) {
        std::memcpy(s.Vertex(h), s.point, 8 * size_t(s.n));
        Store(s, h, e);
        TraceVertex(ctx, s, "Contracting vertex ", h);
        return StartIteration(s);
      }
      const int l = Best(s);
      for (int j = 0; j <= s.n; ++j)
        if (j != l)
          for (int i = 0; i < s.n; ++i) s.Vertex(j)[i] = (s.Vertex(l)[i] + s.Vertex(j)[i]) / 2;
      s.h.kept = l;
      TraceVertex(ctx, s, "Shrinking around vertex ", l);
      EvaluateVertex(s, NextShrunkVertex(s, 0), kShrunk);
      return Decision{};
    }
    case kShrunk: {
      Store(s, h, e);
      const int next = NextShrunkVertex(s, h + 1);
      if (next >= 0) {
        EvaluateVertex(s, next, kShrunk);
        return Decision{};
      }
      return ConvergenceTest(ctx, s, nargout);
    }
    default:
      return Decision{kIllegal};
  }
}

const SimplexVariant kFminsearch{2, false, false, &ScalarResultCost, nullptr, nullptr};
const SimplexVariant kFsolve{2, true, true, &SumOfSquaresCost, nullptr, nullptr};
const SimplexVariant kLsqnonlin{2, true, false, &SumOfSquaresCost, nullptr, nullptr};
const SimplexVariant kLsqcurvefit{4, false, false, &CurveFitCost, &PassCurveFitData, nullptr};
const SimplexVariant kFmincon{8, false, false, &ScalarResultCost, nullptr,
                              &LinearConstraintPenalty};
// A ninth argument is a function of nonlinear constraints: refused when the
// first evaluation is set up.
const SimplexVariant kFminconNonlinear{9, false, false, &ScalarResultCost,
                                       &RefuseNonlinearConstraints, nullptr};

int Clamp(int nargout) { return nargout < 1 ? 1 : (nargout > 3 ? 3 : nargout); }

// x with the shape of x0, its value and the flag replace the `below`
// values under the top `k` ones (the arguments and the record) and those k.
int Finish(InterpContext* ctx, int below, int k, int rows, int columns, const double* x,
           double fx, bool converged, int nargout) {
  const StackMark mark(ctx);
  const int count = Clamp(nargout);
  int status = kOk;
  if (count >= 3) status = PushRealScalar(ctx, converged ? 1 : 0);
  if (count >= 2 && status == kOk) status = PushRealScalar(ctx, fx);
  double* re = nullptr;
  if (status == kOk) status = PushMatrix(ctx, rows, columns, &re, nullptr);
  if (status != kOk) return mark.Restore(ctx, status);
  if (x != nullptr) std::memcpy(re, x, 8 * size_t(rows) * size_t(columns));
  DeleteValues(ctx, count, below + k);
  return kOk;
}

// As Finish, the function's last result (on top) being the second output
// as it was returned.
int FinishWithResult(InterpContext* ctx, int below, int rows, int columns, const double* x,
                     bool converged, int nargout) {
  const StackMark mark(ctx);
  const int count = Clamp(nargout);
  int status = kOk;
  if (count >= 3) status = PushRealScalar(ctx, converged ? 1 : 0);
  if (status == kOk) status = DuplicateValues(ctx, count >= 3 ? 1 : 0, 1);
  double* re = nullptr;
  if (status == kOk) status = PushMatrix(ctx, rows, columns, &re, nullptr);
  if (status != kOk) return mark.Restore(ctx, status);
  std::memcpy(re, x, 8 * size_t(rows) * size_t(columns));
  DeleteValues(ctx, count, below + 1);
  return kOk;
}

// True when the first n elements of the result on top (all when it has
// fewer) are at most 2 TolX in magnitude.
bool ResidualIsSmall(InterpContext* ctx, const Simplex& s) {
  int32_t dims[16];
  int ndims = 0, count = 0;
  double *re = nullptr, *im = nullptr;
  if (GetDoubleArrayArg(ctx, 0, &ndims, dims, &count, &re, &im) != kOk) return false;
  if (count > s.n) count = s.n;
  for (int i = 0; i < count; ++i) {
    const double magnitude = im != nullptr ? std::hypot(re[i], im[i]) : std::fabs(re[i]);
    if (!(magnitude <= 2 * s.h.tolX)) return false;
  }
  return true;
}

// With the solver's own values on top (args.above of them): pushes the
// point, what the variant adds, the copies of the extra parameters, and
// calls the function. On refusal the caller takes back what was pushed.
int PushPointAndCall(InterpContext* ctx, const SimplexVariant& v, const SolverArgs& args,
                     const Simplex& s) {
  double* re = nullptr;
  const int rows = static_cast<int>(s.h.rows), columns = static_cast<int>(s.h.columns);
  if (const int status = PushMatrix(ctx, rows, columns, &re, nullptr)) return status;
  std::memcpy(re, s.point, 8 * size_t(s.n));
  int pushed = 1;
  if (v.extraInput != nullptr) {
    if (const int status = v.extraInput(ctx, args, pushed)) return status;
    ++pushed;
  }
  const int extra = args.Extra();
  if (extra > 0)
    if (const int status = DuplicateValues(ctx, args.above + pushed, extra)) return status;
  return CallFunctionArg(ctx, args.ArgDepth(1, pushed + extra), pushed + extra, 1, true);
}

// Re-entry: the result on top gives way to the next point. A refusal puts
// back a real scalar result and the record as they were; any other result
// cannot be rebuilt, so a placeholder takes its place and the record is
// marked pending: the repeated re-entry then only sets up this evaluation.
int EvaluateNextPoint(InterpContext* ctx, const SimplexVariant& v, const SolverArgs& args,
                      double* record, const double* previous, int length, const Simplex& s) {
  int rows = 0, columns = 0;
  double *re = nullptr, *im = nullptr;
  const bool realScalar = GetRealMatrixArg(ctx, 0, &rows, &columns, &re, &im) == kOk &&
                          rows == 1 && columns == 1 && im == nullptr;
  const double result = realScalar ? *re : 0;
  DeleteValues(ctx, 0, 1);
  WriteSolverRecord(ctx, 0, record, length);
  const StackMark mark(ctx);
  const int status = PushPointAndCall(ctx, v, args, s);
  if (status == kOk) return kOk;
  mark.Restore(ctx);
  if (realScalar) {
    WriteSolverRecord(ctx, 0, previous, length);
    PushRealScalar(ctx, result);
  } else {
    record[offsetof(SimplexHeader, pending) / sizeof(double)] = 1;
    WriteSolverRecord(ctx, 0, record, length);
    PushEmptyMatrix(ctx);
  }
  return status;
}

int ReadOptions(InterpContext* ctx, const SolverArgs& args, int vars, SimplexHeader* h) {
  ScalarOptions o;
  if (const int read = ReadScalarOptions(ctx, args, kSqrtEps, kSqrtEps, 200.0 * vars, 200.0 * vars, &o))
    return read;
  h->tolX = o.tolX;
  h->display = o.display;
  h->maxIter = o.maxIter;
  h->maxFunEvals = o.maxFunEvals;
  return kOk;
}

int StartSearch(InterpContext* ctx, int nargin, int nargout, intptr_t selector) {
  const SimplexVariant* v = SimplexVariantOf(selector, nargin);
  if (v == nullptr) return kIllegal;
  if (const int status = CheckArgCount(nargin, v == &kLsqcurvefit ? 4 : 2, kUnboundedArgs)) return status;
  int n = nargin;
  const int optionsPosition = v->leading + 1;
  if (n < optionsPosition && v->penalty != nullptr) {
    // fmincon takes no options: a named argument is none of its own.
    if (n > 0 && int64_t{kEntryWords} * n > ctx->typeTop) return kIllegal;
    if (HasNamedArgs(ctx, n)) return kUnknownNamedArg;
  } else if (const int status =
                 GatherSolverOptions(ctx, &n, optionsPosition, kOptimOptions, kMaxRecord + 64)) {
    return status;
  }
  SolverArgs args{n, optionsPosition, 0};
  int rows = 0, columns = 0;
  double *x0 = nullptr, *im = nullptr;
  if (GetRealMatrixArg(ctx, args.ArgDepth(2), &rows, &columns, &x0, &im) != kOk || im != nullptr)
    return kWrongTypeBuiltin;
  const int64_t count = int64_t{rows} * columns;
  if (count == 0) return Finish(ctx, n, 0, rows, columns, nullptr, 0, true, nargout);
  if (count > kMaxVariables) return kObjectTooLarge;
  if (v == &kLsqcurvefit)
    if (const int status = CheckCurveFitData(ctx, args)) return status;
  const int vars = static_cast<int>(count);
  double record[kMaxRecord] = {};
  Simplex s = ViewOf(record, vars);
  s.h = SimplexHeader{};
  if (const int status = ReadOptions(ctx, args, vars, &s.h)) return status;
  // x0 is read again: the options reads pushed nothing, but stay safe.
  GetRealMatrixArg(ctx, args.ArgDepth(2), &rows, &columns, &x0, &im);
  s.h.nargs = n;
  s.h.rows = rows;
  s.h.columns = columns;
  s.h.weight = 1;
  for (int j = 0; j <= vars; ++j) std::memcpy(s.Vertex(j), x0, 8 * size_t(vars));
  for (int i = 0; i < vars; ++i) {
    const double step = std::fmax(0.05 * std::fabs(x0[i]), 0.001);
    s.Vertex(0)[i] = x0[i] - step / (vars + 1);
    s.Vertex(i + 1)[i] = x0[i] + step;
  }
  EvaluateVertex(s, 0, kInitial);
  if (v->penalty != nullptr)
    if (const int status = v->penalty(ctx, args, 0, s.point, vars, &s.h.penalty)) return status;
  std::memcpy(record, &s.h, sizeof s.h);
  const StackMark mark(ctx);
  double* slots = nullptr;
  const int length = RecordLength(vars);
  if (const int status = PushMatrix(ctx, 1, length, &slots, nullptr)) return status;
  std::memcpy(slots, record, 8 * size_t(length));
  args.above = 1;
  if (const int status = PushPointAndCall(ctx, *v, args, s)) return mark.Restore(ctx, status);
  return kOk;
}

int FinishSearch(InterpContext* ctx, const SimplexVariant& v, const SolverArgs& args, int k,
                 const Simplex& s, bool converged, int nargout) {
  const int l = Best(s);
  const int rows = static_cast<int>(s.h.rows), columns = static_cast<int>(s.h.columns);
  if (v.residualTest && converged) converged = ResidualIsSmall(ctx, s);
  if (v.vectorResult && nargout >= 2)
    return FinishWithResult(ctx, args.nargs + 1, rows, columns, s.Vertex(l), converged, nargout);
  return Finish(ctx, args.nargs + 1, k, rows, columns, s.Vertex(l), s.values[l], converged,
                nargout);
}

int ReenterSearch(InterpContext* ctx, int k, int nargout, intptr_t selector) {
  if (k < 0 || int64_t{kEntryWords} * (k + 1) > ctx->typeTop) return kIllegal;
  // The record's length tells the number of variables.
  int rows = 0, columns = 0;
  double *re = nullptr, *im = nullptr;
  if (GetRealMatrixArg(ctx, k, &rows, &columns, &re, &im) != kOk || rows != 1) return kIllegal;
  int vars = 0;
  while (vars < kMaxVariables && RecordLength(vars) < columns) ++vars;
  if (RecordLength(vars) != columns) return kIllegal;
  double previous[kMaxRecord];
  double record[kMaxRecord];
  const int length = columns;
  if (const int status = ReadRecord(ctx, k, previous, length)) return status;
  std::memcpy(record, previous, 8 * size_t(length));
  Simplex s = ViewOf(record, vars);
  const SimplexVariant* v = SimplexVariantOf(selector, static_cast<int>(s.h.nargs));
  if (v == nullptr) return kIllegal;
  const SolverArgs args{static_cast<int>(s.h.nargs), v->leading + 1, 1};
  // The function is asked for one output: anything else is no value.
  if (k != 1) return kWrongTypeBuiltin;
  if (s.h.pending == 0) {
    double f = 0;
    if (const int status = v->objective(ctx, args, &f)) return status;
    const double cost = CostOf(f, s.h.penalty, s.h.weight);
    if (std::isnan(cost)) return kNoConvergence;
    if (s.h.display != 0) {
      TraceText(ctx, "Iteration ");
      TraceNumber(ctx, s.h.iterations);
      TraceText(ctx, ": cost = ");
      TraceNumber(ctx, cost);
      TraceEnd(ctx);
    }
    s.h.evaluations += 1;
    const Decision d = Transition(ctx, s, Evaluation{f, s.h.penalty, cost}, nargout);
    if (d.status != kOk) return d.status;
    if (d.finished) return FinishSearch(ctx, *v, args, k, s, d.converged, nargout);
    if (v->penalty != nullptr)
      if (const int status = v->penalty(ctx, args, 1, s.point, vars, &s.h.penalty)) return status;
  }
  s.h.pending = 0;
  std::memcpy(record, &s.h, sizeof s.h);
  return EvaluateNextPoint(ctx, *v, args, record, previous, length, s);
}

}  // namespace

int ScalarResultCost(InterpContext* ctx, const SolverArgs&, double* cost) {
  return GetRealScalarArg(ctx, 0, cost);
}

const SimplexVariant* SimplexVariantOf(intptr_t selector, int nargs) {
  switch (selector) {
    case 'm': return &kFminsearch;
    case 's': return &kFsolve;
    case 'l': return &kLsqnonlin;
    case 'c': return &kLsqcurvefit;
    case 'o': return nargs >= 9 ? &kFminconNonlinear : &kFmincon;
    default: return nullptr;
  }
}

int SimplexSolverBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector) {
  return nargin >= 0 ? StartSearch(ctx, nargin, nargout, selector)
                     : ReenterSearch(ctx, -1 - nargin, nargout, selector);
}

}  // namespace oxe
