/*
 * Steps discrete models through given input samples and lays the results out as a block of times
 * followed by value blocks of the same length. Both simulators size the curve with PointCount,
 * check the room and then run the recursion; steps before tmin are computed but do not stay in the
 * curve. For stairs they finish with ExpandToStairs, which doubles the blocks in place.
 * ResampleCurves takes the same layout and carries it over to other times. No state is shared: the
 * caller's slots hold curves and scratch alike.
 */
#include "figures/time_simulation.h"

#include <cmath>
#include <cstring>

#include "engine/status.h"
#include "figures/plot_memory.h"

namespace oxe {
namespace {

// A count beyond any display list: refused as too large rather than asking
// plot memory to grow without end.
constexpr double kMostPoints = 1e8;

// Point count of a simulation from `first` (relative to t0) to tmax; -1 when
// the count is not a sane number.
int64_t PointCount(double first, double tmax, double t0, double Ts) {
  // Rounded up so that the last point reaches tmax: 0 to 1 with Ts = 0.3 gives 5 points, the last
  // at 1.2.
  const double n = std::ceil((tmax - t0 - first) / Ts + 1);
  if (std::isnan(n) || n > kMostPoints) return -1;
  return n < 0 ? 0 : static_cast<int64_t>(n);
}

// times[0 .. n) and `curves` blocks of n values after them become 2n
// corners each: (t, y), (t + Ts, y). Works backward so that no source is
// overwritten before it is read.
void ExpandToStairs(double* block, int64_t n, int32_t curves, double Ts) {
  // The last curve moves first, into slots beyond the ones still to be read. With n = 2 and one
  // curve, t0 t1 y0 y1 ends as t0, t0 + Ts, t1, t1 + Ts, y0, y0, y1, y1.
  for (int32_t c = curves; c >= 1; --c) {
    const double* from = block + c * n;
    double* to = block + c * 2 * n;
    for (int64_t i = n - 1; i >= 0; --i) {
      const double y = from[i];
      to[2 * i] = y;
      to[2 * i + 1] = y;
    }
  }
  for (int64_t i = n - 1; i >= 0; --i) {
    const double t = block[i];
    block[2 * i] = t;
    block[2 * i + 1] = t + Ts;
  }
}

}  // namespace

int SimulateDiscreteTf(const double* num, int32_t numDegree, const double* den,
                       int32_t denDegree, const double* inputs, int32_t nInputs, double Ts,
                       double tmin, double tmax, double t0, bool stairs, double* list,
                       int32_t capacity, int32_t* fill) {
  const int64_t at = *fill;
  if (!(Ts > 0)) {
    if (at + 1 > capacity) return kPlotOverflow;
    list[at] = 0.0;
    *fill = static_cast<int32_t>(at + 1);
    return kOk;
  }
  const double before = std::floor((tmin - t0) / Ts);
  // The curve starts at tmin if that lies before t0, otherwise at t0, because the recursion needs
  // its whole past; the surplus is dropped below.
  const double start = before * Ts < 0 ? before * Ts : 0.0;
  const int64_t n = PointCount(start, tmax, t0, Ts);
  if (n < 0) return kObjectTooLarge;
  if (at + 1 + (stairs ? 4 : 2) * n > capacity) return kPlotOverflow;

  double* times = list + at + 1;
  double* values = times + n;
  double t = t0 + start;
  for (int64_t j = 0; j < n; ++j, t += Ts) times[j] = t;
  // Samples before t0 and the model's own delay are both zero. With num = {1}, den = {1, -0.5} and
  // inputs {1, 1} from t0 = tmin, zeros is 1 and the values run 0, 1, 1.5, 0.75.
  const int64_t zeros = std::llround(-start / Ts) + (denDegree - numDegree);
  for (int64_t j = 0; j < n; ++j) {
    const int64_t k = j - zeros;
    if (k < 0) {
      values[j] = 0.0;
      continue;
    }
    double y = 0.0;
    for (int64_t i = 0; i <= numDegree && i <= k; ++i)
      if (k - i < nInputs) y += num[i] * inputs[k - i];
    for (int64_t i = 1; i <= denDegree && i <= k; ++i) y -= den[i] * values[j - i];
    values[j] = y / den[0];
  }

  // Points before tmin were needed only to run the recursion up to it.
  int64_t kept = n;
  if (before > 0) {
    const int64_t drop = static_cast<int64_t>(before) < n ? static_cast<int64_t>(before) : n;
    kept = n - drop;
    // The times must move first: the values land right behind the kept times, on slots that still
    // held times.
    std::memmove(times, times + drop, static_cast<size_t>(kept) * sizeof(double));
    std::memmove(times + kept, values + drop, static_cast<size_t>(kept) * sizeof(double));
  }
  if (stairs) {
    ExpandToStairs(times, kept, 1, Ts);
    kept *= 2;
  }
  list[at] = static_cast<double>(kept);
  *fill = static_cast<int32_t>(at + 1 + 2 * kept);
  return kOk;
}

int SimulateDiscreteSs(const double* A, const double* B, const double* C, const double* D,
                       int32_t n, int32_t nu, int32_t ny, const double* inputs, int32_t nInputs,
                       double Ts, double tmin, double tmax, double t0, const double* x0,
                       bool stairs, double* dest, int64_t room, int32_t* pointCount) {
  *pointCount = 0;
  if (!(Ts > 0)) return kOk;
  if (x0 != nullptr && tmin < 0) tmin = 0;
  const double offSteps = std::floor((tmin - t0) / Ts);
  const double off = offSteps * Ts;
  const int64_t count = PointCount(off, tmax, t0, Ts);
  if (count < 0) return kObjectTooLarge;
  if ((1 + static_cast<int64_t>(ny)) * count * (stairs ? 2 : 1) + 2 * static_cast<int64_t>(n) > room)
    return kPlotOverflow;

  // The state sits at the very top of the room, above the curves even after they double, as the
  // check has counted both.
  double* x = dest + room - 2 * static_cast<int64_t>(n);
  double* next = x + n;
  for (int32_t i = 0; i < n; ++i) x[i] = x0 != nullptr ? x0[i] : 0.0;
  int64_t input = 0;
  // Advances the state by one sample and moves on to the next input row; past the last row the
  // input counts as 0.
  auto step = [&] {
    const double* u = input < nInputs ? inputs + input * nu : nullptr;
    for (int32_t r = 0; r < n; ++r) {
      double s = 0.0;
      for (int32_t c = 0; c < n; ++c) s += A[r * n + c] * x[c];
      if (u != nullptr)
        for (int32_t l = 0; l < nu; ++l) s += B[r * nu + l] * u[l];
      next[r] = s;
    }
    std::memcpy(x, next, static_cast<size_t>(n) * sizeof(double));
    ++input;
  };

  double* times = dest;
  int64_t k = 0;
  if (off <= 0 && x0 == nullptr) {
    // The model is at rest before its first input.
    for (; k < count && off + k * Ts < -Ts / 2; ++k) {
      times[k] = t0 + off + k * Ts;
      for (int32_t j = 0; j < ny; ++j) dest[count * (1 + j) + k] = 0.0;
    }
  } else if (off > 0) {
    // Brings both the state and the input row up to the first point shown.
    for (double skipped = 0; skipped < offSteps; ++skipped) step();
  }
  for (; k < count; ++k) {
    times[k] = t0 + off + k * Ts;
    const double* u = input < nInputs ? inputs + input * nu : nullptr;
    for (int32_t j = 0; j < ny; ++j) {
      double y = 0.0;
      for (int32_t i = 0; i < n; ++i) y += C[j * n + i] * x[i];
      if (D != nullptr && u != nullptr)
        for (int32_t l = 0; l < nu; ++l) y += D[j * nu + l] * u[l];
      dest[count * (1 + j) + k] = y;
    }
    step();
  }
  int64_t points = count;
  if (stairs) {
    ExpandToStairs(dest, count, ny, Ts);
    points *= 2;
  }
  *pointCount = static_cast<int32_t>(points);
  return kOk;
}

int ResampleCurves(double* block, int32_t curves, int32_t n, int64_t room, const double* newTimes,
                   int32_t q) {
  // The old block is still read while the new one is built, so both need room: one curve with n =
  // 100 and q = 50 takes 2 * 150 = 300 slots.
  const int64_t widest = n > q ? n : q;
  if ((static_cast<int64_t>(curves) + 1) * (widest + q) > room) return kPlotOverflow;
  const double* times = block;
  // The new curves are built above the widest block, then moved down.
  double* fresh = block + (static_cast<int64_t>(curves) + 1) * widest;
  double* freshValues = fresh + q;
  // Set once a new time falls between two old ones; while it stays false the whole result is zero,
  // new times past the end included.
  bool placed = false;
  // Only moves forward, so newTimes must ascend.
  int64_t c = 0;
  for (int64_t j = 0; j < q; ++j) {
    const double tau = newTimes[j];
    fresh[j] = tau;
    for (int32_t m = 0; m < curves; ++m) freshValues[m * q + j] = 0.0;
    if (n < 2 || tau < times[0]) continue;
    while (c + 1 < n && times[c + 1] <= tau) ++c;
    if (c + 1 >= n) {
      for (int32_t m = 0; m < curves; ++m) freshValues[m * q + j] = block[(1 + m) * n + n - 1];
      continue;
    }
    placed = true;
    // Here times[c] <= tau < times[c + 1], so the divisor is positive even where old times repeat.
    // Between (0, 2) and (1, 4), tau = 0.25 gives 2.5.
    const double a = (tau - times[c]) / (times[c + 1] - times[c]);
    for (int32_t m = 0; m < curves; ++m) {
      const double* v = block + (1 + m) * static_cast<int64_t>(n);
      freshValues[m * q + j] = a * v[c + 1] + (1 - a) * v[c];
    }
  }
  if (!placed)
    for (int64_t i = 0; i < static_cast<int64_t>(curves) * q; ++i) freshValues[i] = 0.0;
  std::memmove(block, fresh, static_cast<size_t>((curves + 1) * static_cast<int64_t>(q)) * sizeof(double));
  return kOk;
}

}  // namespace oxe
