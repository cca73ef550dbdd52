/*
 * Follows the roots of a polynomial blend as its parameter x runs from 0 to 1 and stores each
 * root's path as a branch. Every pass computes the roots at the end of the current interval,
 * matches them to the last points of the branches, then either halves the interval or appends the
 * roots. The matching starts with a greedy pass whose cost bounds a search for a cheaper
 * assignment. Branch records and scratch arrays share the caller's area, records in front and
 * scratch at the end, until the records are packed together on exit.
 */
#include "numerics/control/root_locus.h"

#include <cmath>
#include <cstring>

#include "linalg/poly_roots.h"

namespace oxe {

// Dividing by 1 - x shows the gain that x stands for: x / ((1 - x) |q0|). Q[0] must not be zero,
// and b must not exceed a or the index a - b + k would start below 0. With P = {1, 3, 2}, Q = {1,
// 5} and x = 0.5 the result is {0.5, 2, 3.5}.
void FormLocusPolynomial(const double* P, int32_t a, const double* Q, int32_t b, double x,
                         double* result) {
  for (int32_t i = 0; i <= a; ++i) result[i] = (1 - x) * P[i];
  const double scale = x / std::fabs(Q[0]);
  for (int32_t k = 0; k <= b; ++k) result[a - b + k] += scale * Q[k];
}

namespace {

// Starting minimum of the greedy scan, and the cost charged for a round that finds no pair.
constexpr double kFar = 1e30;
constexpr int kSearchIncrements = 10000;

double Distance(const double* pr, const double* pi, int32_t m, const double* nr, const double* ni,
                int32_t l) {
  return std::fabs(nr[l] - pr[m]) + std::fabs(ni[l] - pi[m]);
}

// A zero imaginary part makes the product zero, so a real point may pair with either half-plane;
// parts 2 and -1 give -2 and are refused.
bool Admissible(const double* pi, int32_t m, const double* ni, int32_t l) {
  return pi[m] * ni[l] >= 0;
}

double LargestComplexStep(const double* pr, const double* pi, const double* nr, const double* ni,
                          int32_t nNew, const double* assign) {
  double largest = 0.0;
  for (int32_t l = 0; l < nNew; ++l) {
    const auto m = static_cast<int32_t>(assign[l]);
    // Moves along the real axis draw a straight line however long they are, so they do not count
    // towards a finer step.
    if (pi[m] == 0.0 && ni[l] == 0.0) continue;
    const double d = Distance(pr, pi, m, nr, ni, l);
    if (d > largest) largest = d;
  }
  return largest;
}

}  // namespace

// Each round scans all pairs still open and fixes the closest, which is quick but not always
// cheapest. From points 0 and 3 to roots 2 and 6 it takes 2 to 3 first (cost 1) and is left with 6
// to 0 (cost 6), 7 in all, where 2 to 0 and 6 to 3 would cost 5.
double MatchRootsGreedy(const double* prevRe, const double* prevIm, int32_t nPrev,
                        const double* newRe, const double* newIm, int32_t nNew, double* assign,
                        double* taken, double* largest) {
  if (largest) *largest = 0.0;
  if (nNew <= 0) return 0.0;
  bool finite = true;
  for (int32_t m = 0; m < nPrev; ++m) finite = finite && !std::isnan(prevRe[m]) && !std::isnan(prevIm[m]);
  for (int32_t l = 0; l < nNew; ++l) finite = finite && !std::isnan(newRe[l]) && !std::isnan(newIm[l]);
  // Distances to a NaN compare as false and would never be chosen, so roots keep their own index
  // and the NaN result tells the caller that the cost means nothing.
  if (!finite) {
    for (int32_t l = 0; l < nNew; ++l) assign[l] = l < nPrev ? l : 0;
    return std::nan("");
  }
  for (int32_t m = 0; m < nPrev; ++m) taken[m] = 0;
  for (int32_t l = 0; l < nNew; ++l) assign[l] = -1;
  double total = 0.0;
  for (int32_t round = 0; round < nNew; ++round) {
    double best = kFar;
    int32_t bl = 0, bm = 0;
    bool found = false;
    for (int32_t l = 0; l < nNew; ++l) {
      if (assign[l] >= 0) continue;
      for (int32_t m = 0; m < nPrev; ++m) {
        if (taken[m] != 0 || !Admissible(prevIm, m, newIm, l)) continue;
        const double d = Distance(prevRe, prevIm, m, newRe, newIm, l);
        // The strict comparison settles ties by scan order: lowest new root first, then lowest
        // previous point.
        if (d < best) {
          best = d;
          bl = l;
          bm = m;
          found = true;
        }
      }
    }
    assign[bl] = bm;
    taken[bm] = 1;
    total += found ? best : kFar;
  }
  // A round without an admissible pair left some root unassigned: it takes
  // the first point still free.
  for (int32_t l = 0; l < nNew; ++l) {
    if (assign[l] >= 0) continue;
    for (int32_t m = 0; m < nPrev; ++m)
      if (taken[m] == 0) {
        assign[l] = m;
        taken[m] = 1;
        break;
      }
    // When there are more new roots than previous points, the surplus ones share point 0, which
    // keeps every index valid for the distance computation below.
    if (assign[l] < 0) assign[l] = 0;
  }
  if (largest) *largest = LargestComplexStep(prevRe, prevIm, newRe, newIm, nNew, assign);
  return total;
}

// Depth-first search with a bound: work[l] is the point now tried for root l and partial[l] the
// cost of roots 0 to l. The greedy cost is the first bound; in the example of the greedy pass it
// is 7, and the first complete path, costing 5, replaces it. A NaN bound is never undercut, so the
// greedy assignment then stands. partial must also hold nPrev entries, one flag for each previous
// point.
double MatchLocusBranches(const double* prevRe, const double* prevIm, int32_t nPrev,
                          const double* newRe, const double* newIm, int32_t nNew, double* best,
                          double* work, double* partial, double* largest) {
  if (largest) *largest = 0.0;
  if (nNew <= 0) return 0.0;
  // The previous points' taken flags borrow the partial sums' storage only
  // during the greedy pass.
  double bound = MatchRootsGreedy(prevRe, prevIm, nPrev, newRe, newIm, nNew, best, partial, nullptr);
  const auto used = [&](int32_t m, int32_t depth) {
    for (int32_t k = 0; k < depth; ++k)
      if (static_cast<int32_t>(work[k]) == m) return true;
    return false;
  };
  // The comparisons are exact, so only roots that are conjugate to the last bit are tied together.
  // A pair that leaves two different real points fails here, and the search cannot accept that
  // assignment; the greedy one is not tested.
  const auto conjugatesKept = [&]() {
    for (int32_t l1 = 0; l1 < nNew; ++l1) {
      if (newIm[l1] == 0.0) continue;
      for (int32_t l2 = l1 + 1; l2 < nNew; ++l2) {
        if (newRe[l2] != newRe[l1] || newIm[l2] != -newIm[l1]) continue;
        const auto m1 = static_cast<int32_t>(work[l1]), m2 = static_cast<int32_t>(work[l2]);
        if (prevRe[m1] != prevRe[m2] || prevIm[m1] != -prevIm[m2]) return false;
      }
    }
    return true;
  };
  // Distinct points for all roots exist only when there are at least as many points as roots.
  if (nNew <= nPrev) {
    int increments = 0;
    int32_t l = 0;
    work[0] = -1;
    while (l >= 0 && increments < kSearchIncrements) {
      bool found = false;
      for (auto m = static_cast<int32_t>(work[l]) + 1; m < nPrev; ++m) {
        if (used(m, l) || prevIm[m] * newIm[l] < 0) continue;
        // Only free points on an allowed side count towards the limit. When it is reached, the
        // best assignment found so far is kept.
        ++increments;
        const double sum = (l > 0 ? partial[l - 1] : 0.0) + Distance(prevRe, prevIm, m, newRe, newIm, l);
        // Costs only grow with depth, so a partial sum above the bound cannot lead to a better
        // assignment.
        if (sum > bound) continue;
        work[l] = m;
        partial[l] = sum;
        found = true;
        break;
      }
      if (!found) {
        // Going back a level resumes after the point stored in work[l]; l reaches -1 once root 0
        // has no candidate left, and this ends the search.
        --l;
        continue;
      }
      if (l == nNew - 1) {
        if (partial[l] < bound && conjugatesKept()) {
          std::memcpy(best, work, static_cast<size_t>(nNew) * sizeof(double));
          bound = partial[l];
        }
      } else {
        ++l;
        work[l] = -1;
      }
    }
  }
  if (largest) *largest = LargestComplexStep(prevRe, prevIm, newRe, newIm, nNew, best);
  return bound;
}

namespace {

constexpr double kStepParameter = 0.02;
constexpr int kLocusLevels = 10;
// Stands for a cost not yet known. It is large enough that a normal first cost passes the test
// against 100 * reference.
constexpr double kUnset = 1e9;
constexpr double kNearStep = 0.0002;
constexpr double kMeetingTolerance = 1e-9;

// The branch records and the work arrays of the area.
struct Tracer {
  double* area;
  int32_t a;       // branches
  int32_t M;       // slots per branch record
  // A record is the count in slot 0, real parts from slot 1 and imaginary parts from slot N + 1.
  // For M = 11, N is 5 and slots 1 to 5 and 6 to 10 hold the two parts.
  int32_t N;       // offset of the imaginary parts in a record
  double* poly;
  double* lastRe;
  double* lastIm;
  double* assign;
  double* work;
  double* partial;
  double* rootsRe;  // kLocusLevels blocks of a
  double* rootsIm;
  double* start;
  double* end;

  double* Branch(int32_t b) const { return area + int64_t{b} * M; }
  int32_t Count(int32_t b) const { return static_cast<int32_t>(Branch(b)[0]); }
  double& Re(int32_t b, int32_t k) const { return Branch(b)[1 + k]; }
  double& Im(int32_t b, int32_t k) const { return Branch(b)[N + 1 + k]; }
  // There is no bounds check here: the caller must make sure that the count is below N, or real
  // parts run into the imaginary ones.
  void Append(int32_t b, double x, double y) const {
    const int32_t c = Count(b);
    Re(b, c) = x;
    Im(b, c) = y;
    Branch(b)[0] = c + 1;
  }
};

bool Inside(const LocusBox& box, double x, double y) {
  return x > box.xmin && x < box.xmax && y > box.ymin && y < box.ymax;
}

// All three points beyond one edge of the box.
bool BeyondOneEdge(const LocusBox& box, const double* x, const double* y) {
  // One edge must serve all three points. Points beyond different edges may have a visible line
  // between them.
  const auto all = [&](auto test) { return test(0) && test(1) && test(2); };
  return all([&](int k) { return x[k] < box.xmin; }) || all([&](int k) { return x[k] > box.xmax; }) ||
         all([&](int k) { return y[k] < box.ymin; }) || all([&](int k) { return y[k] > box.ymax; });
}

}  // namespace

int32_t TraceRootLocus(const double* den, int32_t dd, const double* num, int32_t nn,
                       double resolution, const LocusBox& box, double* area, int32_t avail,
                       int32_t max) {
  const double* P = den;
  const double* Q = num;
  int32_t a = dd, b = nn;
  // The higher degree goes to P so that all branches exist from x = 0. After a swap, x runs from
  // infinite gain down to zero.
  if (nn > dd) {
    P = num;
    Q = den;
    a = nn;
    b = dd;
  }
  if (a <= 0) {
    area[0] = -1;
    return 1;
  }
  // The scratch is a + 1 coefficients, five arrays of a, twenty blocks of a for the roots and 20
  // interval limits; a = 3 takes 99 slots.
  const int64_t workSlots = 26 * int64_t{a} + 21;
  const int64_t M = (avail - workSlots) / a;
  // This also catches an area smaller than the scratch, where M comes out zero or negative.
  if (M < 5) {
    area[0] = -1;
    return 1;
  }
  Tracer t{};
  t.area = area;
  t.a = a;
  t.M = static_cast<int32_t>(M);
  t.N = (t.M - 1) / 2;
  double* w = area + (avail - workSlots);
  t.poly = w;
  t.lastRe = t.poly + a + 1;
  t.lastIm = t.lastRe + a;
  t.assign = t.lastIm + a;
  t.work = t.assign + a;
  t.partial = t.work + a;
  t.rootsRe = t.partial + a;
  t.rootsIm = t.rootsRe + kLocusLevels * int64_t{a};
  t.start = t.rootsIm + kLocusLevels * int64_t{a};
  t.end = t.start + kLocusLevels;
  // The roots at x = 0 start the branches.
  FormLocusPolynomial(P, a, Q, b, 0.0, t.poly);
  PolyRootsBairstow(t.poly, a, t.rootsRe, t.rootsIm);
  for (int32_t i = 0; i < a; ++i) {
    t.Branch(i)[0] = 0;
    t.Append(i, t.rootsRe[i], t.rootsIm[i]);
  }
  // Counted in slots: an appended point costs 2, an insertion at the axis 4 more. Tracing stops
  // once the budget falls below 1.
  int64_t budget = int64_t{max} - 6 * int64_t{a} - 1;
  int L = 0;
  t.start[0] = 0.0;
  t.end[0] = kStepParameter;
  double reference = kUnset;
  bool computeRoots = true;
  const double xSpan = box.xmax - box.xmin, ySpan = box.ymax - box.ymin;
  while (t.end[0] <= 1 && budget >= 1) {
    double* nr = t.rootsRe + int64_t{L} * a;
    double* ni = t.rootsIm + int64_t{L} * a;
    const auto rootsAt = [&](int level, double* re, double* im) {
      // At x = 1 the blend has zero leading coefficients when b < a, so Q is solved at its own
      // degree. Then a - b branches receive no root.
      if (t.end[level] >= 1) {
        // x = 1: the roots of Q alone.
        for (int32_t k = 0; k <= b; ++k) t.poly[k] = Q[k];
        if (b > 0) PolyRootsBairstow(t.poly, b, re, im);
        return b;
      }
      FormLocusPolynomial(P, a, Q, b, t.end[level], t.poly);
      PolyRootsBairstow(t.poly, a, re, im);
      return a;
    };
    int32_t count = t.end[L] >= 1 ? b : a;
    if (computeRoots) count = rootsAt(L, nr, ni);
    computeRoots = true;
    // A snapshot of the branch ends before this pass; the axis tests below need it after some
    // branches have already grown.
    for (int32_t i = 0; i < a; ++i) {
      const int32_t c = t.Count(i);
      t.lastRe[i] = t.Re(i, c - 1);
      t.lastIm[i] = t.Im(i, c - 1);
    }
    double largest = 0.0;
    const auto match = [&](const double* re, const double* im, int32_t n, bool atEnd) {
      double cost = MatchLocusBranches(t.lastRe, t.lastIm, a, re, im, n, t.assign, t.work,
                                       t.partial, &largest);
      if (atEnd) {
        // A branch left without a root while still in view: the last
        // interval is subdivided.
        for (int32_t i = 0; i < a; ++i) {
          bool matched = false;
          for (int32_t l = 0; l < n; ++l) matched = matched || static_cast<int32_t>(t.assign[l]) == i;
          if (!matched && Inside(box, t.lastRe[i], t.lastIm[i])) {
            // Raising reference as well lets the cost of 1e9 pass the test below, so the halving
            // goes on while levels remain.
            cost = largest = reference = kUnset;
            break;
          }
        }
      }
      return cost;
    };
    double cost = match(nr, ni, count, t.end[L] >= 1);
    // The first half of the interval is done first, one level down. Ten levels bring a step of
    // 0.02 down to about 0.00004. A cost 100 times the previous one means that halving made the
    // match worse, and is not pursued.
    if (L + 1 < kLocusLevels && largest > resolution && cost < 100 * reference) {
      t.start[L + 1] = t.start[L];
      t.end[L + 1] = (t.start[L] + t.end[L]) / 2;
      reference = cost;
      ++L;
      continue;
    }
    if (cost < 100 * reference || L == 0) {
      reference = cost;
    } else {
      // The finer interval is dropped and the coarser one is accepted whole, without another
      // halving.
      --L;
      nr = t.rootsRe + int64_t{L} * a;
      ni = t.rootsIm + int64_t{L} * a;
      count = rootsAt(L, nr, ni);
      cost = match(nr, ni, count, t.end[L] >= 1);
      reference = cost;
    }
    // The new roots join their branches.
    for (int32_t l = 0; l < count; ++l) {
      const auto m = static_cast<int32_t>(t.assign[l]);
      const int32_t c = t.Count(m);
      const double x = nr[l], y = ni[l];
      const double lx = t.Re(m, c - 1), ly = t.Im(m, c - 1);
      // A run along the real axis needs only its two ends, so the last point moves on instead of a
      // third being added.
      if (c >= 2 && y == 0.0 && ly == 0.0 && t.Im(m, c - 2) == 0.0) {
        t.Re(m, c - 1) = x;
        continue;
      }
      // In a full record the last point is overwritten from here on, so the branch still ends at
      // its newest root.
      bool replace = c >= t.N - 1;
      if (!replace && c >= 2) {
        const double xs[3] = {t.Re(m, c - 2), lx, x}, ys[3] = {t.Im(m, c - 2), ly, y};
        replace = BeyondOneEdge(box, xs, ys);
      }
      // A move below 0.0002 of the box in both directions is too small to show: 0.002 each way for
      // a box 10 wide and high.
      if (!replace)
        replace = std::fabs(x - lx) < kNearStep * xSpan && std::fabs(y - ly) < kNearStep * ySpan;
      if (replace) {
        t.Re(m, c - 1) = x;
        t.Im(m, c - 1) = y;
        continue;
      }
      const bool near = std::fabs(x - lx) < 100 * resolution && std::fabs(y - ly) < 100 * resolution;
      if (near && y == 0.0 && ly != 0.0) {
        // A complex pair arrives on the axis: both meet at one real point.
        for (int32_t o = 0; o < a; ++o) {
          if (o == m || t.lastRe[o] != t.lastRe[m] || t.lastIm[o] != -t.lastIm[m]) continue;
          int32_t other = -1;
          for (int32_t k = 0; k < count; ++k)
            if (static_cast<int32_t>(t.assign[k]) == o) other = k;
          // New roots that already coincide are themselves the meeting point, so none is inserted.
          if (other >= 0 && std::fabs(nr[other] - x) > kMeetingTolerance &&
              t.Count(m) + 2 < t.N && t.Count(o) + 2 < t.N) {
            // Both branches get the point in one go. At the partner's own turn its last point
            // already lies on the axis, so it is not inserted twice.
            t.Append(m, lx, 0.0);
            t.Append(o, lx, 0.0);
            budget -= 4;
          }
          break;
        }
      } else if (near && y != 0.0 && ly == 0.0) {
        // A real pair leaves the axis: it starts from one real point.
        for (int32_t k = 0; k < count; ++k) {
          if (k == l || nr[k] != x || ni[k] != -y) continue;
          const auto o = static_cast<int32_t>(t.assign[k]);
          // Each branch of the pair inserts its own point at its turn; both use the same x and so
          // meet. Branches that already share a last point need none.
          if (std::fabs(t.lastRe[o] - t.lastRe[m]) > kMeetingTolerance && t.Count(m) + 2 < t.N) {
            t.Append(m, x, 0.0);
            budget -= 4;
          }
          break;
        }
      }
      t.Append(m, x, y);
      budget -= 2;
    }
    if (t.end[L] == 1) break;
    if (L == 0) {
      t.start[0] = t.end[0];
      t.end[0] = t.start[0] + kStepParameter;
      // Repeated additions of 0.02 carry rounding errors. Snapping to exactly 1 makes sure that
      // the final roots are computed and that the equality test above ends the loop.
      if (t.end[0] > 0.995) t.end[0] = 1;
      reference = kUnset;
    } else {
      --L;
      // The rest of the coarser interval comes next. Its end has not moved, so the roots kept in
      // that level's block are used again: after 0.03 is accepted within [0.02, 0.04], those at
      // 0.04 are ready.
      t.start[L] = t.end[L + 1];
      computeRoots = false;
    }
  }
  // Packing: the records one after another, then -1.
  int64_t out = 0;
  // Records move only towards the front, since 2c + 1 never exceeds M, so ascending order
  // overwrites nothing still to be read. Source and target may overlap, hence memmove.
  for (int32_t i = 0; i < a; ++i) {
    const int32_t c = t.Count(i);
    double* record = t.Branch(i);
    area[out] = c;
    std::memmove(area + out + 1, record + 1, static_cast<size_t>(c) * sizeof(double));
    std::memmove(area + out + 1 + c, record + t.N + 1, static_cast<size_t>(c) * sizeof(double));
    out += 2 * int64_t{c} + 1;
  }
  area[out++] = -1;
  return static_cast<int32_t>(out);
}

}  // namespace oxe
