/*
 * Traces the frequency response of a rational model as a Nyquist curve (real and imaginary part)
 * or a Nichols curve (phase and magnitude), with more points where the curve bends and few outside
 * the visible box. A continuous model is first mapped onto the unit circle, so one sampler per
 * plot serves both kinds and walks an angle theta. A candidate point is compared with the last
 * kept points and is either kept or put off while its interval is halved. The caller's area
 * receives the count, then the packed x, y and optional frequency arrays; the result is the number
 * of doubles used.
 */
#include "numerics/control/curve_samplers.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "numerics/control/frequency_eval.h"
#include "numerics/control/lti_kernels.h"
#include "base/math_constants.h"

namespace oxe {
namespace {

constexpr double kStep = 0.05;
constexpr double kSmallestStep = 0.0001953125;  // kStep / 256
constexpr double kRelativeTolerance = 2.220446049250313e-15;
constexpr double kCurvature = 3.0;
// Level 6 is the last that may split, so level 7 is the deepest and its interval is at most 0.05 /
// 128, about 0.0004.
constexpr int kSampleLevels = 8;
constexpr int32_t kStackSlots = 32;
constexpr double kNoPhaseMagnitude = 1e-9;

struct Point {
  double x = 0, y = 0, frequency = 0;
};

// Evaluates the model along the unit circle.
struct Circle {
  SamplerModel model;
  bool mapped;
  double delay;
  double Sign() const { return model.negFreq ? -1.0 : 1.0; }
  double Frequency(double theta) const {
    // On the unit circle (z - 1) / (z + 1) equals i tan(theta / 2), so theta = pi / 2 stands for
    // frequency 1 and theta = pi for infinity.
    return mapped ? Sign() * std::tan(theta / 2) : Sign() * theta;
  }
  void Value(double theta, double* re, double* im) const {
    // Theta runs upwards for negative frequencies too; the sign of the sine is what puts the point
    // on the lower half of the circle.
    EvalRationalAtComplex(model.num, model.nn, model.den, model.dd, std::cos(theta),
                          std::sin(Sign() * theta), re, im);
  }
};

// The arrays of the work area.
struct Area {
  double* area;
  int32_t M;
  bool frequencies;
  double* X() const { return area + 1; }
  double* Y() const { return area + 1 + M; }
  double* F() const { return area + 1 + 2 * int64_t{M}; }
  void Put(int32_t i, const Point& p) const {  // i is 1-based
    X()[i - 1] = p.x;
    Y()[i - 1] = p.y;
    if (frequencies) F()[i - 1] = p.frequency;
  }
  Point Get(int32_t i) const { return {X()[i - 1], Y()[i - 1], frequencies ? F()[i - 1] : 0.0}; }
  // Moves the arrays together and writes N; the slots used.
  int32_t Finish(int32_t N) const {
    // Y must move before F, whose new place can cover Y's old one: with M = 100 and N = 40, F goes
    // to slots 81 to 120 while Y came from 101 to 140.
    std::memmove(area + 1 + N, Y(), static_cast<size_t>(N) * sizeof(double));
    if (frequencies) std::memmove(area + 1 + 2 * int64_t{N}, F(), static_cast<size_t>(N) * sizeof(double));
    area[0] = N;
    return (frequencies ? 3 : 2) * N + 1;
  }
};

// Sets the capacity M per array, with 32 slots of avail left over: 1000 doubles with frequencies
// give M = 968 / 3 = 322, unless max is smaller. Below 5 points the count is written as 0 and the
// samplers return 1, the count slot alone.
bool MakeArea(double* area, int32_t avail, int32_t max, bool frequencies, Area* out) {
  int32_t M = (avail - kStackSlots) / (frequencies ? 3 : 2);
  if (max < M) M = max;
  *out = Area{area, M, frequencies};
  if (M < 5) {
    area[0] = 0;
    return false;
  }
  return true;
}

// 0 is the visible box; 1 to 8 run around it counterclockwise from the right side, so that
// neighbouring regions have neighbouring numbers.
int NyquistRegion(const Point& p, const VisibleBox& b) {
  const bool right = p.x > b.xmax, left = p.x < b.xmin;
  const bool above = p.y > b.ymax, below = p.y < b.ymin;
  const bool xInside = !right && !left && p.x == p.x;
  const bool yInside = !above && !below && p.y == p.y;
  if (xInside && yInside) return 0;
  if (right && yInside) return 1;
  if (right && above) return 2;
  if (xInside && above) return 3;
  if (left && above) return 4;
  if (left && yInside) return 5;
  if (left && below) return 6;
  if (xInside && below) return 7;
  if (right && below) return 8;
  return 5;  // not a number: some outer region
}

// A difference of 7 joins regions 8 and 1, where the numbering closes. The caller passes outer
// regions only, so 0 does not come into it.
bool Adjacent(int a, int b) {
  const int d = a > b ? a - b : b - a;
  return d <= 1 || d == 7;
}

// Three times the phase class plus the magnitude class, each 0 inside, 1 below and 2 above: a
// phase beyond xmax with a magnitude under ymin gives 6 + 1 = 7. A NaN counts as below.
int NicholsRegion(double phase, double magnitude, const VisibleBox& b) {
  int code = 0;
  if (phase < b.xmin) code += 3;
  else if (phase > b.xmax) code += 6;
  else if (phase != phase) code += 3;
  if (magnitude < b.ymin) code += 1;
  else if (magnitude > b.ymax) code += 2;
  else if (magnitude != magnitude) code += 1;
  return code;
}

double Unwrap(double phase, double previous) {
  if (std::isnan(phase) || std::isnan(previous)) return phase;
  for (int k = 0; k < 20 && previous + kPi < phase; ++k) phase -= kTwoPi;
  for (int k = 0; k < 20 && phase < previous - kPi; ++k) phase += kTwoPi;
  return phase;
}

// The levels of subdivision: interval ends and the candidate at each end.
struct SampleLevels {
  double start[kSampleLevels], end[kSampleLevels];
  Point candidate[kSampleLevels];
  int j = 0;  // the level whose candidate is examined

  // Halves the interval of level j: its first half becomes level j + 1.
  void Split() {
    start[j + 1] = start[j];
    end[j + 1] = (start[j] + end[j]) / 2;
    ++j;
  }
  // After a candidate is accepted: the next step of the range at level 0
  // (false once theta1 is reached), or back to the level above, whose
  // candidate is then examined again without being evaluated.
  bool Advance(double theta1, bool* evaluate) {
    if (j == 0) {
      start[0] = end[0];
      if (!(start[0] < theta1)) return false;
      end[0] = std::fmin(start[0] + kStep, theta1);
    } else {
      // Example: 0 to 0.05 was split and 0.025 is accepted at level 1. Level 0 then covers 0.025
      // to 0.05, and its candidate at 0.05 is still the right one, now measured from a nearer
      // point; it may be split again.
      const double accepted = end[j];
      --j;
      start[j] = accepted;
      *evaluate = false;
    }
    return true;
  }
};

// Keeps an accepted point: a run of points in one outside region keeps only
// its ends, so the point replaces the last one while the region repeats.
void KeepPoint(const Area& a, const Point& p, int region, int32_t* i, int* P1, int* P2) {
  // P1 is the region of the last point and P2 that of the one before. For regions 0, 3, 3, 3, 3
  // the first two 3s take new slots, and each later one overwrites the second, leaving the ends of
  // the run.
  if (!(*P2 == *P1 && *P1 == region && region != 0)) {
    ++*i;
    *P2 = *P1;
    *P1 = region;
  }
  a.Put(*i, p);
}

// ------------------------------------------------------------------ Nyquist

Point NyquistPoint(const Circle& c, double theta, bool withDelay = true) {
  double re = 0, im = 0;
  c.Value(theta, &re, &im);
  const double omega = c.Frequency(theta);
  if (withDelay && c.mapped && c.delay != 0.0) {
    // A delay multiplies the response by exp(-i delay omega), which turns the point and keeps its
    // modulus.
    const double cr = std::cos(c.delay * omega), ci = -std::sin(c.delay * omega);
    const double r = re * cr - im * ci;
    im = re * ci + im * cr;
    re = r;
  }
  return {re, im, omega};
}

int32_t SampleNyquistCurve(const Circle& c, double theta0, double theta1, double resolution,
                           bool frequencies, const VisibleBox& box, double* area, int32_t avail,
                           int32_t max) {
  Area a;
  if (!MakeArea(area, avail, max, frequencies, &a)) return 1;
  const int32_t M = a.M;
  Point first = NyquistPoint(c, theta0);
  int t = NyquistRegion(first, box);
  double thetaStart = theta0;
  a.Put(1, first);
  if (t != 0) {
    // The curve starts outside: step towards the box, then close in on the
    // place where it enters.
    double h = kStep, thetaC = theta0 + h;
    bool entered = false;
    while (thetaC < theta1) {
      const Point p = NyquistPoint(c, thetaC);
      const int r = NyquistRegion(p, box);
      if (r == 0) {
        entered = true;
        break;
      }
      // Moving to the same or a neighbouring region cannot have skipped across the box unnoticed
      // by region number, so point 1 follows the curve there.
      if (r == t || Adjacent(r, t)) {
        a.Put(1, p);
        thetaStart = thetaC;
        t = r;
      } else {
        // The region jumped, so the box may lie between: go back and retry with half the step.
        // Once the step falls under 0.05 / 256 the jump is accepted as real and the full step
        // returns.
        thetaC -= h;
        h /= 2;
        if (h < kSmallestStep) {
          t = r;
          thetaC += h;
          h = kStep;
        }
      }
      thetaC += h;
    }
    // A curve that never enters has nothing to close in on (and the angle
    // reached may lie past the end).
    if (entered) {
      while (thetaC - thetaStart > kRelativeTolerance * thetaC) {
        // The bracket runs from an outside angle to an inside one. Each outside probe moves the
        // start up by 30 percent of the gap: from 1.00 and 1.05 the first probe is 1.015.
        const double thetaM = 0.7 * thetaStart + 0.3 * thetaC;
        const Point p = NyquistPoint(c, thetaM);
        const int r = NyquistRegion(p, box);
        if (r == 0) break;
        thetaStart = thetaM;
        a.Put(1, p);
        t = r;
      }
      // An inside probe ended the loop above, so look for one more outside point at 1/2, 1/4, 1/8
      // of the gap. Point 1 stays outside the box, which lets the curve be drawn across its
      // border.
      for (double f = 0.5; (thetaC - thetaStart) * f > kRelativeTolerance * thetaC; f /= 2) {
        const double thetaM = thetaStart + f * (thetaC - thetaStart);
        const Point p = NyquistPoint(c, thetaM);
        const int r = NyquistRegion(p, box);
        if (r != 0) {
          thetaStart = thetaM;
          a.Put(1, p);
          t = r;
          break;
        }
      }
    }
  }
  int32_t i = 1;
  int H = t, P1 = t, P2 = t;
  SampleLevels L;
  L.start[0] = thetaStart;
  L.end[0] = std::fmin(thetaStart + kStep, theta1);
  bool evaluate = true;
  while (i < M - 3) {
    if (evaluate) L.candidate[L.j] = NyquistPoint(c, L.end[L.j]);
    evaluate = true;
    const Point& p = L.candidate[L.j];
    double g = 0.0;
    // Splitting stops when space runs short. A range of pi needs 63 plain steps, so the reserve
    // lets the curve still reach its end, only more coarsely; g stays 0 and the candidate is kept.
    if (L.j <= 6 && i < M - L.j - 67) {
      const Point last = a.Get(i);
      const double dist = std::fabs(last.x - p.x) + std::fabs(last.y - p.y);
      g = dist;
      if (dist > resolution && i >= 2) {
        const Point before = a.Get(i - 1);
        // Roughly three times the distance of p from the line through the last two points. With
        // before (0, 0), last (1, 0) and p (2, 0.1) the cross product is 0.1 and the length 1, so
        // g = 0.3; a straight stretch gives 0 however long the step.
        g = kCurvature *
            std::fabs((last.x - p.x) * (before.y - p.y) - (before.x - p.x) * (last.y - p.y)) /
            (std::fabs(last.x - before.x) + std::fabs(last.y - before.y));
      }
    }
    const int e = NyquistRegion(p, box);
    // Outside the box a candidate is refined only where the region changes, since the course
    // within one outer region is not visible.
    if (g > resolution && (e == 0 || e != H)) {
      L.Split();
      continue;
    }
    H = e;
    KeepPoint(a, p, e, &i, &P1, &P2);
    if (!L.Advance(theta1, &evaluate)) break;
  }
  // The loop leaves i at M - 3 or less, so the end point has a slot even when the area ran full.
  ++i;
  Point last = NyquistPoint(c, theta1, false);
  // The tangent of the rounded pi / 2 is large but finite, so the infinite frequency is written
  // explicitly.
  last.frequency = c.mapped ? (theta1 == kPi ? c.Sign() * std::numeric_limits<double>::infinity()
                                             : c.Sign() * std::tan(theta1 / 2))
                            : c.Sign() * theta1;
  a.Put(i, last);
  return a.Finish(i);
}

// ------------------------------------------------------------------ Nichols

struct NicholsValue {
  double magnitude, phase, frequency;
};

NicholsValue NicholsAt(const Circle& c, double theta) {
  double re = 0, im = 0;
  c.Value(theta, &re, &im);
  const double omega = c.Frequency(theta);
  double phase = std::atan2(im, re);
  if (c.mapped) phase -= c.delay * omega;
  return {std::sqrt(re * re + im * im), phase, omega};
}

int32_t SampleNicholsCurve(const Circle& c, double theta0, double theta1, double xResolution,
                           double yResolution, bool logarithmicY, bool frequencies,
                           const VisibleBox& box, double* area, int32_t avail, int32_t max) {
  Area a;
  if (!MakeArea(area, avail, max, frequencies, &a)) return 1;
  const int32_t M = a.M;
  {
    double re = 0, im = 0;
    c.Value(theta0, &re, &im);
    const double omega = c.Frequency(theta0);
    double phase = 0.0;
    // At theta = 0 the sign of re decides the phase, because a negative zero or rounding in im
    // would let atan2 choose -pi instead of pi.
    if (theta0 == 0.0) {
      phase = re >= 0 ? 0.0 : kPi;
    } else {
      phase = std::atan2(im, re);
      if (c.mapped) phase -= c.delay * omega;
    }
    a.Put(1, {phase, std::sqrt(re * re + im * im), omega});
  }
  // Phase and magnitude of a candidate, the phase kept next to point i's.
  const auto candidate = [&](double theta, int32_t i) {
    NicholsValue v = NicholsAt(c, theta);
    const double previous = a.X()[i - 1];
    // Near zero magnitude the angle is only noise, so the phase of point i is carried on and no
    // false jump appears.
    v.phase = v.magnitude <= kNoPhaseMagnitude ? previous : Unwrap(v.phase, previous);
    return Point{v.phase, v.magnitude, v.frequency};
  };
  int32_t i = 1;
  int H = 0, P1 = 0, P2 = 0;
  SampleLevels L;
  L.start[0] = theta0;
  L.end[0] = std::fmin(theta0 + kStep, theta1);
  bool evaluate = true;
  while (i < M - 3) {
    if (evaluate) {
      L.candidate[L.j] = candidate(L.end[L.j], i);
    } else if (!(L.candidate[L.j].y <= kNoPhaseMagnitude)) {
      // Re-examined against a newer last point: unwrapped against it.
      L.candidate[L.j].x = Unwrap(L.candidate[L.j].x, a.X()[i - 1]);
    } else {
      L.candidate[L.j].x = a.X()[i - 1];
    }
    evaluate = true;
    const Point& p = L.candidate[L.j];
    double dx = 0.0, dy = 0.0;
    if (L.j <= 6 && i < M - L.j - 67) {
      const Point last = a.Get(i);
      dx = std::fabs(last.x - p.x);
      dy = logarithmicY ? std::fabs(std::log(last.y / p.y)) : std::fabs(last.y - p.y);
      // Bending is measured only for moderate steps. One that is ten or more resolutions long in
      // either direction keeps its plain distances and so asks for a split, even on a straight
      // stretch.
      if ((dx > xResolution || dy > yResolution) && dx < 10 * xResolution &&
          dy < 10 * yResolution && i >= 2) {
        const Point before = a.Get(i - 1);
        double ya = before.y - p.y, yb = last.y - p.y, span = last.y - before.y;
        if (logarithmicY) {
          ya = std::log(before.y / p.y);
          yb = std::log(last.y / p.y);
          span = std::log(last.y / before.y);
        }
        // The factor yResolution / xResolution turns the phase difference into units of y, so the
        // quotient is in units of x and is compared with xResolution alone; hence dy = 0.
        dx = kCurvature * std::fabs((last.x - p.x) * ya - (before.x - p.x) * yb) /
             (std::fabs(span) + std::fabs(last.x - before.x) * (yResolution / xResolution));
        dy = 0.0;
      }
    }
    const int e = NicholsRegion(p.x, p.y, box);
    if ((dx > xResolution || dy > yResolution) && (e == 0 || e != H)) {
      L.Split();
      continue;
    }
    H = e;
    KeepPoint(a, p, e, &i, &P1, &P2);
    if (!L.Advance(theta1, &evaluate)) break;
  }
  ++i;
  double re = 0, im = 0;
  c.Value(theta1, &re, &im);
  const double magnitude = std::sqrt(re * re + im * im);
  // i has already moved on, so the point before the end is at index i - 2.
  const double previous = a.X()[i - 2];
  double phase = previous;
  // With a delay the end point repeats the previous phase: at theta = pi the delay's share, -delay
  // omega, has no finite value.
  if (!(magnitude <= kNoPhaseMagnitude) && !(c.mapped && c.delay != 0.0))
    phase = Unwrap(std::atan2(im, re), previous);
  const double frequency =
      c.mapped ? (theta1 == kPi ? c.Sign() * std::numeric_limits<double>::infinity()
                                : c.Sign() * std::tan(theta1 / 2))
               : c.Sign() * theta1;
  a.Put(i, {phase, magnitude, frequency});
  return a.Finish(i);
}

// The continuous model mapped onto the unit circle at the end of the area;
// the area shrinks by 3 (dd + 1).
SamplerModel MapToCircle(const SamplerModel& model, double* area, int32_t* avail) {
  const int32_t d = model.dd;
  *avail -= 3 * (d + 1);
  // Three arrays of d + 1 doubles: for d = 2, nine slots at the end. The returned model points
  // into them, so avail must be lowered before the sampler sizes its arrays, or points would
  // overwrite the coefficients.
  double* work = area + *avail;
  double* numz = work + d + 1;
  double* denz = numz + d + 1;
  SubstitutePolynomialMobius(model.num, model.nn, model.den, d, 1.0, -1.0, 1.0, 1.0, true, numz,
                             denz, work);
  return SamplerModel{denz, d, numz, d, model.negFreq};
}

// The inverse of the frequency tan(theta / 2); an upper limit of 0 means no limit and gives theta
// = pi.
void MappedRange(double lower, double upper, double* theta0, double* theta1) {
  *theta0 = 2 * std::atan(lower);
  *theta1 = upper != 0.0 ? 2 * std::atan(upper) : kPi;
}

}  // namespace

// No mapping and no delay here: theta0 and theta1 are the frequencies themselves, and are reported
// as such up to sign.
int32_t SampleNyquistDiscrete(const SamplerModel& model, double theta0, double theta1,
                              double resolution, bool storeFrequencies, const VisibleBox& box,
                              double* area, int32_t avail, int32_t max) {
  return SampleNyquistCurve(Circle{model, false, 0.0}, theta0, theta1, resolution,
                            storeFrequencies, box, area, avail, max);
}

int32_t SampleNyquistContinuous(const SamplerModel& model, double delay, double rangeLower,
                                double rangeUpper, double resolution, bool storeFrequencies,
                                const VisibleBox& box, double* area, int32_t avail, int32_t max) {
  const SamplerModel mapped = MapToCircle(model, area, &avail);
  double theta0 = 0, theta1 = 0;
  MappedRange(rangeLower, rangeUpper, &theta0, &theta1);
  return SampleNyquistCurve(Circle{mapped, true, delay}, theta0, theta1, resolution,
                            storeFrequencies, box, area, avail, max);
}

int32_t SampleNicholsDiscrete(const SamplerModel& model, double theta0, double theta1,
                              double xResolution, double yResolution, bool logarithmicY,
                              bool storeFrequencies, const VisibleBox& box, double* area,
                              int32_t avail, int32_t max) {
  return SampleNicholsCurve(Circle{model, false, 0.0}, theta0, theta1, xResolution, yResolution,
                            logarithmicY, storeFrequencies, box, area, avail, max);
}

int32_t SampleNicholsContinuous(const SamplerModel& model, double delay, double rangeLower,
                                double rangeUpper, double xResolution, double yResolution,
                                bool logarithmicY, bool storeFrequencies, const VisibleBox& box,
                                double* area, int32_t avail, int32_t max) {
  // MapToCircle also shortens avail, so it has to run before avail is passed on.
  const SamplerModel mapped = MapToCircle(model, area, &avail);
  double theta0 = 0, theta1 = 0;
  MappedRange(rangeLower, rangeUpper, &theta0, &theta1);
  return SampleNicholsCurve(Circle{mapped, true, delay}, theta0, theta1, xResolution,
                            yResolution, logarithmicY, storeFrequencies, box, area, avail, max);
}

}  // namespace oxe
