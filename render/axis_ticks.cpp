#include "render/axis_ticks.h"

#include <cmath>

namespace oxe {

// Written as decimals so that each multiplier is the double nearest to it:
// labels print these products, and 1.1 must not come out as 1.1000000000000001.
const double LogTickTable[] = {
    1, -1000000,  //
    1, -100000,   //
    1, -10000,    //
    1, -1000,     //
    1, -100,      //
    1, -10,       //
    1, 2, 5, -10,
    1, 2, 4, 6, 8, -10,
    1, 2, 3, 4, 5, 6, 7, 8, 9, -10,
    1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 6, 7, 8, 9, -10,
    1, 1.2, 1.4, 1.6, 1.8, 2, 2.2, 2.4, 2.6, 2.8, 3, 3.2, 3.4, 3.6, 3.8, 4,  //
    4.5, 5, 5.5, 6, 6.5, 7, 7.5, 8, 8.5, 9, 9.5, -10,
    1, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9,                           //
    2, 2.2, 2.4, 2.6, 2.8, 3, 3.2, 3.4, 3.6, 3.8, 4, 4.2, 4.4, 4.6, 4.8,      //
    5, 5.2, 5.4, 5.6, 5.8, 6, 6.2, 6.4, 6.6, 6.8, 7, 7.2, 7.4, 7.6, 7.8,      //
    8, 8.2, 8.4, 8.6, 8.8, 9, 9.2, 9.4, 9.6, 9.8, -10,
    0,
};

// Labels need more room than ticks, so each finer group leaves out values a
// reader can infer (no 7 and 9 next to 6 and 8).
const double LogLabelTable[] = {
    1, -1000000,  //
    1, -100000,   //
    1, -10000,    //
    1, -1000,     //
    1, -100,      //
    1, -10,       //
    1, 2, 5, -10,
    1, 2, 4, 6, 8, -10,
    1, 2, 3, 4, 5, 6, 8, -10,
    1, 2, 3, 4, 5, 6, 7, 8, 9, -10,
    1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 6, 7, 8, 9, -10,
    1, 1.2, 1.4, 1.6, 1.8, 2, 2.2, 2.4, 2.6, 2.8, 3, 3.5, 4, 4.5, 5, 5.5, 6, 6.5, 7, 8, 9, -10,
    1, 1.2, 1.4, 1.6, 1.8, 2, 2.2, 2.4, 2.6, 2.8, 3, 3.2, 3.4, 3.6, 3.8, 4,  //
    4.5, 5, 5.5, 6, 6.5, 7, 7.5, 8, 8.5, 9, 9.5, -10,
    1, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9,                           //
    2, 2.2, 2.4, 2.6, 2.8, 3, 3.2, 3.4, 3.6, 3.8, 4, 4.2, 4.4, 4.6, 4.8,      //
    5, 5.2, 5.4, 5.6, 5.8, 6, 6.2, 6.4, 6.6, 6.8, 7, 7.2, 7.4, 7.6, 7.8,      //
    8, 8.2, 8.4, 8.6, 8.8, 9, 9.2, 9.4, 9.6, 9.8, -10,
    0,
};

namespace {

// Start of group `group` (counted from 1) of a multiplier table.
const double* TableGroup(const double* table, int group) {
  const double* p = table;
  for (int g = 1; g < group; ++g) {
    while (*p > 0) ++p;
    ++p;
  }
  return p;
}

// The last group, from the second on, whose every neighbouring ratio is at
// least minRatio (the first entry of a group is never tested against the end
// of the group before). With majors, also the major sequence that goes with
// it: one per decade while every multiplier so far was whole, else 1 to 9.
const double* FinestGroup(const double* table, double minRatio, const double** majors) {
  const double* chosen = TableGroup(table, 1);
  const double* oneMajor = TableGroup(LogTickTable, 6);
  const double* nineMajors = TableGroup(LogTickTable, 9);
  if (majors) *majors = chosen;
  bool integral = true;
  const double* groupStart = TableGroup(table, 2);
  const double* p = groupStart + 1;
  while (*p != 0) {
    const double e = *p;
    if (std::fabs(e / p[-1]) < minRatio) break;
    if (e != std::floor(e)) integral = false;
    if (e > 0) {
      ++p;
      continue;
    }
    chosen = groupStart;
    if (majors) *majors = integral ? oneMajor : nineMajors;
    groupStart = p + 1;
    if (*groupStart == 0) break;
    p = groupStart + 1;
  }
  return chosen;
}

// Too narrow to step through: a span below kNarrowestSpan, or below that
// fraction of the bounds' magnitude when it is smaller than 1, so that data
// of size 1e-9 have ticks, and residuals from 1e-14 to 1e-10 on a
// logarithmic axis.
constexpr double kNarrowestSpan = 1e-8;
bool TooNarrowToStep(double lo, double hi) {
  const double span = std::fabs(hi - lo);
  const double magnitude = std::fmin(1.0, std::fmax(std::fabs(lo), std::fabs(hi)));
  return span < kNarrowestSpan * magnitude || span == 0;
}

}  // namespace

bool ComputeLinearTicks(double lo, double hi, double labelLimit, double minTickStep,
                        double minLabelStep, double* firstTick, double* tickStep,
                        double* firstMajor, double* majorStep, double* firstLabel,
                        double* labelStep) {
  const double S = minTickStep, T = minLabelStep, L = labelLimit;
  const double d = hi - lo;
  if (std::isnan(d)) {
    *firstTick = *tickStep = *firstMajor = *majorStep = 1.0;
    if (firstLabel) *firstLabel = *labelStep = 1.0;
    return false;
  }
  // Too narrow, or too wide: so near the largest doubles that the decade
  // above the span would overflow (data of size 1e20 or 1e200 has ticks).
  if (TooNarrowToStep(lo, hi) || !(std::fabs(d) <= kWidestTickSpan)) {
    *firstMajor = *firstTick = (lo + hi) / 2;
    *majorStep = *tickStep = 1.0;
    if (firstLabel) {
      *firstLabel = *firstTick;
      *labelStep = 1.0;
    }
    return false;
  }
  if (lo > hi) {
    const double t = lo;
    lo = hi;
    hi = t;
  }
  // Repeated multiplication rather than a logarithm: the decade must be the
  // same power of ten that the steps below are multiples of.
  double g = 1;
  while (hi - lo > g) g *= 10;
  while (hi - lo < g) g *= 0.1;

  double major = std::ceil(lo / g) * g;
  double mStep;
  if (major < lo || major >= hi) {
    mStep = 0.1 * g;
    major = std::ceil(lo / mStep) * mStep;
  } else {
    mStep = g < S ? 10 * g : g;
  }
  double tStep = mStep;
  if (mStep > 50 * S) {
    tStep = mStep * 0.02;
  } else if (mStep > 20 * S) {
    tStep = mStep * 0.05;
  } else if (mStep > 10 * S) {
    tStep = mStep * 0.1;
  } else if (mStep > 5 * S) {
    tStep = mStep * 0.2;
  } else if (mStep > 2 * S) {
    tStep = mStep * 0.5;
  }
  const double tick = std::ceil(lo / tStep) * tStep;
  *firstTick = tick;
  *tickStep = tStep;
  *firstMajor = major;
  *majorStep = mStep;
  if (!firstLabel) return true;

  auto fits = [&](double c, double f) { return f >= lo && f + c < L; };
  auto choose = [&](double c, double f) {
    *labelStep = c;
    *firstLabel = f;
    return true;
  };
  if (tStep >= T && fits(tStep, tick)) return choose(tStep, tick);
  if (tStep <= 0.1 * mStep) {
    const double parts[3] = {10, 5, 2}, fractions[3] = {0.1, 0.2, 0.5};
    for (int i = 0; i < 3; ++i) {
      const double c = fractions[i] * mStep;
      const double f = std::ceil(parts[i] * lo / mStep) * fractions[i] * mStep;
      if (T <= c && fits(c, f)) return choose(c, f);
    }
  }
  if (mStep >= T && fits(mStep, major)) return choose(mStep, major);
  if (T <= 2 * mStep) {
    const double f = 2 * std::ceil(0.5 * lo / mStep) * mStep;
    if (fits(2 * mStep, f)) return choose(2 * mStep, f);
  }
  // Steps of the decade above, coarse to fine; a step is also taken when the
  // next finer one would crowd the labels.
  const double G = 10 * g;
  const double divisors[4] = {1, 2, 5, 10}, fractions[5] = {1, 0.5, 0.2, 0.1, 0.05};
  double c = 0.05 * G, f = std::ceil(20 * lo / G) * 0.05 * G;
  for (int i = 0; i < 4; ++i) {
    const double k = divisors[i];
    const double candidate = fractions[i] * G;
    const double first = std::ceil(k * lo / G) * G / k;
    if (fits(candidate, first) || fractions[i + 1] * G < T) {
      c = candidate;
      f = first;
      break;
    }
  }
  if (c < T) {
    // Too crowded even so: keep one label.
    if (f + c < L || f > L) f += c;
    c = 10 * G;
  }
  return choose(c, f);
}

bool ComputeLogTicks(double lo, double hi, double /*labelLimit*/, double minTickRatio,
                     double minLabelRatio, double* decadeBase, const double** tickSequence,
                     const double** majorSequence, const double** labelSequence) {
  const double* perDecade = TableGroup(LogTickTable, 6);
  auto fallback = [&](double base) {
    *decadeBase = base;
    *tickSequence = *majorSequence = *labelSequence = perDecade;
    return false;
  };
  // A logarithmic axis shows positive values only; a bound of 0 would leave
  // a zero base that no walk can raise, and a negative one a decade search
  // that never ends.
  if (!(lo > 0) || !(hi > 0) || !std::isfinite(lo) || !std::isfinite(hi)) return fallback(1.0);
  if (TooNarrowToStep(lo, hi)) return fallback(lo);
  if (hi < lo) {
    const double t = lo;
    lo = hi;
    hi = t;
  }
  // The base stays finite and above 0 at the ends of the double range.
  double base = 1;
  while (base < lo) {
    const double next = base * 10;
    if (!std::isfinite(next)) break;
    base = next;
  }
  while (lo < base) {
    const double next = base * 0.1;
    if (!(next > 0)) break;
    base = next;
  }
  *decadeBase = base;
  *tickSequence = FinestGroup(LogTickTable, minTickRatio, majorSequence);
  *labelSequence = FinestGroup(LogLabelTable, minLabelRatio, nullptr);
  return true;
}

}  // namespace oxe
