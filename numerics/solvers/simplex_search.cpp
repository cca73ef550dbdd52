// fminsearch: a local minimum of a function of several variables by the
// Nelder-Mead simplex (reflection 1, expansion 2, contraction 1/2, shrink
// 1/2), one evaluation per re-entry (solver_protocol.h).
//
// The whole state is one record: a header, then the simplex (vertex j in
// elements j*n .. j*n+n-1), the vertex values, the centroid, the difference
// worst vertex - centroid, the reflected point and the point under
// evaluation. It is copied to a local buffer on every re-entry, which
// bounds the number of variables.

#include <cmath>
#include <cstring>

#include "engine/args.h"
#include "engine/context.h"
#include "engine/push.h"
#include "engine/stack_ops.h"
#include "engine/status.h"
#include "engine/values.h"
#include "numerics/solvers/solver_protocol.h"
#include "numerics/solvers/solvers.h"

namespace oxe {
namespace {

constexpr double kSqrtEps = 1.4901161193847656e-08;
constexpr int kOptionsPosition = 3;
constexpr int kMaxVariables = 32;

struct SimplexHeader {
  double state, nargs, vertex, kept, rows, columns, tolX, display, maxIter, maxFunEvals,
      iterations, evaluations, penalty, weight;
};
constexpr int kHeaderLength = sizeof(SimplexHeader) / sizeof(double);
static_assert(kHeaderLength == 14);

int RecordLength(int n) { return kHeaderLength + n * (n + 1) + (n + 1) + 4 * n; }
constexpr int kMaxRecord = kHeaderLength + kMaxVariables * (kMaxVariables + 1) +
                           (kMaxVariables + 1) + 4 * kMaxVariables;

enum SimplexState { kInitial = 1, kReflected = 2, kExpanded = 3, kContracted = 4, kShrunk = 5 };

// Views of the parts of a record held in a local buffer.
struct Simplex {
  SimplexHeader h;
  int n = 0;
  double* vertices = nullptr;  // n x (n + 1)
  double* values = nullptr;    // n + 1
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
  s.centroid = s.values + n + 1;
  s.diff = s.centroid + n;
  s.reflected = s.diff + n;
  s.point = s.reflected + n;
  return s;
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

Decision ConvergenceTest(InterpContext* ctx, Simplex& s, int nargout) {
  bool converged = true;
  for (int j = 1; j <= s.n && converged; ++j)
    for (int i = 0; i < s.n && converged; ++i)
      converged = std::fabs(s.Vertex(j)[i] - s.Vertex(0)[i]) <= s.h.tolX;
  if (converged) return Decision{kOk, true, true};
  s.h.iterations += 1;
  s.h.weight *= 3;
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

Decision Transition(InterpContext* ctx, Simplex& s, double cost, int nargout) {
  const int h = static_cast<int>(s.h.vertex);
  switch (static_cast<int>(s.h.state)) {
    case kInitial:
      s.values[h] = cost;
      if (h < s.n) {
        EvaluateVertex(s, h + 1, kInitial);
        return Decision{};
      }
      return StartIteration(s);
    case kReflected:
      if (cost < s.values[h]) {
        s.values[h] = cost;
        return EvaluateAlong(s, -2, kExpanded);
      }
      return EvaluateAlong(s, 0.5, kContracted);
    case kExpanded:
      if (cost < s.values[h]) {
        std::memcpy(s.Vertex(h), s.point, 8 * size_t(s.n));
        s.values[h] = cost;
        TraceVertex(ctx, s, "Expanding vertex ", h);
      } else {
        std::memcpy(s.Vertex(h), s.reflected, 8 * size_t(s.n));
        TraceVertex(ctx, s, "Reflecting vertex ", h);
      }
      return ConvergenceTest(ctx, s, nargout);
    case kContracted: {
      if (cost < s.values[h]) {
        std::memcpy(s.Vertex(h), s.point, 8 * size_t(s.n));
        s.values[h] = cost;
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
      s.values[h] = cost;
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

// x with the shape of x0, its value and the flag replace the arguments,
// the record and the k results.
int Finish(InterpContext* ctx, int nargs, int k, int rows, int columns, const double* x,
           double fx, bool converged, int nargout) {
  const StackMark mark(ctx);
  const int count = nargout < 1 ? 1 : (nargout > 3 ? 3 : nargout);
  int status = kOk;
  if (count >= 3) status = PushRealScalar(ctx, converged ? 1 : 0);
  if (count >= 2 && status == kOk) status = PushRealScalar(ctx, fx);
  double* re = nullptr;
  if (status == kOk) status = PushMatrix(ctx, rows, columns, &re, nullptr);
  if (status != kOk) return mark.Restore(ctx, status);
  if (x != nullptr) std::memcpy(re, x, 8 * size_t(rows) * size_t(columns));
  DeleteValues(ctx, count, nargs + k);
  return kOk;
}

SolverPoint PointOf(const Simplex& s) {
  SolverPoint p;
  p.values = s.point;
  p.rows = static_cast<int>(s.h.rows);
  p.columns = static_cast<int>(s.h.columns);
  return p;
}

int StartFminsearch(InterpContext* ctx, int nargin, int nargout) {
  if (nargin < 2) return kTooFewArgin;
  int n = nargin;
  if (const int status =
          GatherSolverOptions(ctx, &n, kOptionsPosition, kOptimOptions, kMaxRecord + 64))
    return status;
  SolverArgs args{n, kOptionsPosition, 0};
  int rows = 0, columns = 0;
  double *x0 = nullptr, *im = nullptr;
  const int status = GetRealMatrixArg(ctx, args.ArgDepth(2), &rows, &columns, &x0, &im);
  if (status != kOk || im != nullptr) return kWrongTypeBuiltin;
  const int64_t count = int64_t{rows} * columns;
  if (count == 0) return Finish(ctx, n, 0, rows, columns, nullptr, 0, true, nargout);
  if (count > kMaxVariables) return kObjectTooLarge;
  const int vars = static_cast<int>(count);
  double record[kMaxRecord] = {};
  Simplex s = ViewOf(record, vars);
  double tolX = 0, maxIter = 0, maxFunEvals = 0, display = 0;
  int read = ReadSolverOption(ctx, args, "TolX", kOptimOptions, kSqrtEps, &tolX);
  if (read == kOk)
    read = ReadSolverOption(ctx, args, "MaxIter", kOptimOptions, 200.0 * vars, &maxIter);
  if (read == kOk)
    read = ReadSolverOption(ctx, args, "MaxFunEvals", kOptimOptions, 200.0 * vars, &maxFunEvals);
  if (read == kOk) read = ReadSolverOption(ctx, args, "Display", kOptimOptions, 0, &display);
  if (read != kOk) return read;
  // x0 is read again: the options reads pushed nothing, but stay safe.
  GetRealMatrixArg(ctx, args.ArgDepth(2), &rows, &columns, &x0, &im);
  s.h = SimplexHeader{};
  s.h.nargs = n;
  s.h.rows = rows;
  s.h.columns = columns;
  s.h.tolX = tolX >= kSqrtEps ? tolX : kSqrtEps;
  s.h.display = display != 0 && display == display ? 1 : 0;
  s.h.maxIter = maxIter;
  s.h.maxFunEvals = maxFunEvals;
  s.h.weight = 1;
  for (int j = 0; j <= vars; ++j) std::memcpy(s.Vertex(j), x0, 8 * size_t(vars));
  for (int i = 0; i < vars; ++i) {
    const double step = std::fmax(0.05 * std::fabs(x0[i]), 0.001);
    s.Vertex(0)[i] = x0[i] - step / (vars + 1);
    s.Vertex(i + 1)[i] = x0[i] + step;
  }
  EvaluateVertex(s, 0, kInitial);
  std::memcpy(record, &s.h, sizeof s.h);
  return StartEvaluations(ctx, args, record, RecordLength(vars), PointOf(s));
}

int ReenterFminsearch(InterpContext* ctx, int k, int nargout) {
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
  const SolverArgs args{static_cast<int>(s.h.nargs), kOptionsPosition, 1};
  double f = 0;
  if (const int status = TakeScalarResult(ctx, k, &f, nullptr)) return status;
  const double cost = f + s.h.weight * s.h.penalty;
  if (std::isnan(cost)) return kNoConvergence;
  if (s.h.display != 0) {
    TraceText(ctx, "Iteration ");
    TraceNumber(ctx, s.h.iterations);
    TraceText(ctx, ": cost = ");
    TraceNumber(ctx, cost);
    TraceEnd(ctx);
  }
  s.h.evaluations += 1;
  const Decision d = Transition(ctx, s, cost, nargout);
  if (d.status != kOk) return d.status;
  if (d.finished) {
    const int l = Best(s);
    return Finish(ctx, args.nargs + 1, k, static_cast<int>(s.h.rows), static_cast<int>(s.h.columns),
                  s.Vertex(l), s.values[l], d.converged, nargout);
  }
  std::memcpy(record, &s.h, sizeof s.h);
  return EvaluateNext(ctx, args, k, record, previous, length, PointOf(s));
}

}  // namespace

int FminsearchBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  return nargin >= 0 ? StartFminsearch(ctx, nargin, nargout)
                     : ReenterFminsearch(ctx, -1 - nargin, nargout);
}

}  // namespace oxe
