#include "render/control_grids.h"

#include <cmath>

#include "figures/drawing_callbacks.h"
#include "figures/subplot_transforms.h"
#include "base/math_constants.h"
#include "render/grid_lines.h"

namespace oxe {

namespace {

// Phase advanced by one step of a damping spiral, in radians.
constexpr double kSpiralStep = 0.05;
// A spiral reaches the negative real axis within half a turn, about 63
// steps; the bound only guards against arithmetic that never gets there.
constexpr int kMaxSpiralSteps = 1000;
// Period copies of a Nichols contour, and how far their indices may go.
constexpr int kMaxNicholsCopies = 5;
constexpr double kMaxNicholsPeriod = 1e9;

// Points drawn as they are, then mirrored in the real axis.
void DrawWithMirror(const SubplotRecord* s, const StyleRecord* style, const double* x, double* y,
                    int n, const DrawingCallbacks* cb, void* user) {
  DrawDataPolyline(s, style, x, y, n, 0, cb, user);
  double mirror[kDataPolylinePoints];
  for (int i = 0; i < n; ++i) mirror[i] = -y[i];
  DrawDataPolyline(s, style, x, mirror, n, 0, cb, user);
}

// The shifted copies of a Nichols piece, and the piece mirrored about the
// phase -180 degrees with its copies.
struct NicholsCopies {
  int first;   // kmin
  int count;   // copies, 0 to 5
  double period;  // window length of 2 pi along x
};

void DrawNicholsPiece(const SubplotRecord* s, const StyleRecord* style, const NicholsCopies& c,
                      const double* phase, const double* magnitude, const DrawingCallbacks* cb,
                      void* user) {
  double mirrored[kDataPolylinePoints];
  for (int i = 0; i < kDataPolylinePoints; ++i) mirrored[i] = -kTwoPi - phase[i];
  const double* const pieces[2] = {phase, mirrored};
  for (const double* x : pieces) {
    for (int k = 0; k < c.count; ++k) {
      DrawDataPolyline(s, style, x, magnitude, kDataPolylinePoints, -(c.first + k) * c.period, cb,
                       user);
    }
  }
}

void DrawNicholsContour(const SubplotRecord* s, const StyleRecord* style, double M,
                        const DrawingCallbacks* cb, void* user) {
  double xmin, xmax, ymin, ymax;
  GetVisibleXRange(s, &xmin, &xmax);
  GetVisibleYRange(s, &ymin, &ymax);
  if (!(ymax > 0 && xmin < xmax && ymin < ymax)) return;
  // Counted as integers: a loop over huge doubles would never end.
  const double kmin = xmax <= 0 ? std::floor(-xmax / kTwoPi) : 0;
  double kmax = std::ceil(-xmin / kTwoPi);
  if (!std::isfinite(kmin) || !std::isfinite(kmax) || std::fabs(kmin) > kMaxNicholsPeriod ||
      std::fabs(kmax) > kMaxNicholsPeriod) {
    return;
  }
  if (kmax > kmin + (kMaxNicholsCopies - 1)) kmax = kmin + (kMaxNicholsCopies - 1);
  NicholsCopies copies{static_cast<int>(kmin), 0, 0};
  if (kmax >= kmin) copies.count = static_cast<int>(kmax - kmin) + 1;
  const double twoPi = kTwoPi;
  ProjectPoints3D(s, &twoPi, nullptr, nullptr, 1, &copies.period, nullptr);

  double phase[kDataPolylinePoints], magnitude[kDataPolylinePoints];
  if (M == 1.0) {
    if (!(ymax >= 0.5)) return;
    const double t = std::sqrt(ymax * ymax - 0.25);
    for (int i = 0; i < kDataPolylinePoints; ++i) {
      const double u = i * i * (i < 15 ? std::fmin(t, 10) : t) / 225;
      phase[i] = std::atan2(u, -0.5) - kTwoPi;
      magnitude[i] = std::sqrt(u * u + 0.25);
    }
    DrawNicholsPiece(s, style, copies, phase, magnitude, cb, user);
    return;
  }
  const double c = M / (1 - M * M), m = M * c;
  for (int piece = 0; piece < 2; ++piece) {
    const double sign = piece == 0 ? 1 : -1;
    phase[0] = piece == 0 && M <= 1 ? -kTwoPi : -kPi;
    magnitude[0] = std::fabs(m + sign * c);
    for (int i = 1; i < kDataPolylinePoints; ++i) {
      const double a = i * kPi / 30;
      const double re = m + sign * c * std::cos(a), im = c * std::sin(a);
      phase[i] = std::atan2(im, re) - (M < 1 ? kTwoPi : 0);
      magnitude[i] = std::sqrt(re * re + im * im);
    }
    DrawNicholsPiece(s, style, copies, phase, magnitude, cb, user);
  }
}

}  // namespace

void DrawZGrid(const SubplotRecord* s, const StyleRecord* style, bool fullGrid, int dampingLines,
               int frequencyLines, const DrawingCallbacks* cb, void* user) {
  if (!cb || !cb->polyline) return;
  DrawUnitCircle(s, style, cb, user);
  if (!fullGrid) return;
  // Fewer than one line would leave the loops below without a step.
  if (dampingLines >= 1) {
    const double step = 1.0 / dampingLines;
    for (double zeta = step; zeta < 0.9999; zeta += step)
      DrawZDampingCurve(s, style, fullGrid, zeta, cb, user);
  }
  if (frequencyLines >= 1) {
    for (int k = 1; k <= frequencyLines; ++k) {
      const double wn = k * kPi / frequencyLines;
      if (wn > kPi) break;
      DrawZFrequencyCurve(s, style, fullGrid, wn, cb, user);
    }
  }
}

void DrawZDampingCurve(const SubplotRecord* s, const StyleRecord* style, bool, double zeta,
                       const DrawingCallbacks* cb, void* user) {
  if (!cb || !cb->polyline || !(zeta >= 0 && zeta <= 1)) return;
  if (zeta == 1.0) {
    const double x[2] = {0, 1}, y[2] = {0, 0};
    DrawDataPolyline(s, style, x, y, 2, 0, cb, user);
    return;
  }
  // z = exp(s) along the ray of damping zeta: each step turns the point by
  // the step's phase and shrinks it by q.
  const double q = std::exp(-kSpiralStep * zeta / std::sqrt(1 - zeta * zeta));
  const double qc = q * std::cos(kSpiralStep), qs = q * std::sin(kSpiralStep);
  double x[kDataPolylinePoints], y[kDataPolylinePoints];
  x[0] = 1;
  y[0] = 0;
  int i = 0;
  for (int steps = 0; steps < kMaxSpiralSteps && (y[i] > 0 || x[i] > 0); ++steps) {
    const double px = x[i], py = y[i];
    ++i;
    x[i] = px * qc - py * qs;
    y[i] = py * qc + px * qs;
    if (y[i] < 0) {
      // Ends on the negative real axis.
      x[i] = (x[i] * py - px * y[i]) / (py - y[i]);
      y[i] = 0;
    }
    if (i == kDataPolylinePoints - 1 || y[i] == 0) {
      DrawWithMirror(s, style, x, y, i + 1, cb, user);
      x[0] = x[i];
      y[0] = y[i];
      i = 0;
    }
  }
}

void DrawZFrequencyCurve(const SubplotRecord* s, const StyleRecord* style, bool, double wn,
                         const DrawingCallbacks* cb, void* user) {
  if (!cb || !cb->polyline) return;
  double x[kDataPolylinePoints], y[kDataPolylinePoints];
  for (int i = 0; i < 15; ++i) {
    const double a = i * kPi / 30;
    const double rho = std::exp(-wn * std::sin(a)), angle = wn * std::cos(a);
    x[i] = rho * std::cos(angle);
    y[i] = rho * std::sin(angle);
  }
  x[15] = std::exp(-wn);
  y[15] = 0;
  DrawWithMirror(s, style, x, y, kDataPolylinePoints, cb, user);
}

void DrawSGrid(const SubplotRecord* s, const StyleRecord* style, bool fullGrid, int dampingLines,
               int frequencyLines, const DrawingCallbacks* cb, void* user) {
  if (!cb || !cb->polyline) return;
  DrawVerticalDataLine(s, style, 0, cb, user);
  if (!fullGrid) return;
  if (dampingLines >= 1) {
    const double step = 1.0 / dampingLines;
    for (double zeta = step; zeta < 0.9999; zeta += step)
      DrawSDampingLine(s, style, fullGrid, zeta, cb, user);
  }
  // Circles spaced by pi times the power of ten that reaches the left end of
  // the view; without such an end (0 or not finite) the search has nothing
  // to reach.
  double xmin, xmax;
  GetVisibleXRange(s, &xmin, &xmax);
  const double reach = std::fabs(xmin);
  if (frequencyLines < 1 || !(reach > 0) || !std::isfinite(reach) || !cb->ellipse) return;
  double w = kPi;
  for (int n = 0; n < 400 && reach < w; ++n) w /= 10;
  for (int n = 0; n < 400 && w < reach; ++n) w *= 10;
  for (int k = 1; k <= frequencyLines; ++k)
    DrawSFrequencyCircle(s, style, fullGrid, k * w / frequencyLines, cb, user);
}

void DrawSDampingLine(const SubplotRecord* s, const StyleRecord* style, bool, double zeta,
                      const DrawingCallbacks* cb, void* user) {
  if (!cb || !cb->polyline) return;
  if (zeta == 0) {
    DrawVerticalDataLine(s, style, 0, cb, user);
    return;
  }
  double xmin, xmax;
  GetVisibleXRange(s, &xmin, &xmax);
  const double k = std::sqrt(1 - zeta * zeta) / zeta;
  const double x[3] = {xmin, 0, xmin}, y[3] = {-k * xmin, 0, k * xmin};
  DrawDataPolyline(s, style, x, y, 3, 0, cb, user);
}

void DrawSFrequencyCircle(const SubplotRecord* s, const StyleRecord* style, bool, double wn,
                          const DrawingCallbacks* cb, void* user) {
  if (!cb || !cb->ellipse) return;
  DrawDataCircle(s, style, 0, 0, wn, cb, user);
}

void DrawHallGrid(const SubplotRecord* s, const StyleRecord* style, bool fullGrid,
                  const DrawingCallbacks* cb, void* user) {
  if (!cb || !cb->polyline || !cb->ellipse) return;
  DrawUnitCircle(s, style, cb, user);
  DrawHorizontalDataLine(s, style, 0, cb, user);
  if (!fullGrid) return;
  const double d = ((s->currentMax[AxisX] - s->currentMin[AxisX]) +
                    (s->currentMax[AxisY] - s->currentMin[AxisY])) /
                   10;
  // Constant closed-loop magnitude: -20 to -2 dB, the 0 dB line, 2 to 20 dB.
  const double exponents[10] = {-1, -0.5, -0.3, -0.2, -0.1, 0.1, 0.2, 0.3, 0.5, 1};
  for (int k = 0; k < 10; ++k) {
    if (k == 5) DrawVerticalDataLine(s, style, -0.5, cb, user);
    const double M = std::pow(10.0, exponents[k]), M2 = M * M;
    DrawDataCircle(s, style, -M2 / (M2 - 1), 0, std::fabs(M / (M2 - 1)), cb, user);
  }
  DrawDataCircle(s, style, -0.5, 0, 0.5, cb, user);
  // Constant closed-loop phase, only the circles of a size the view shows.
  const double degrees[6] = {75, 60, 45, 30, 20, 10};
  for (double phi : degrees) {
    const double a = phi * kPi / 180;
    const double r = 0.5 / std::sin(a), offset = 0.5 / std::tan(a);
    if (!(d < r && r < 25 * d)) continue;
    DrawDataCircle(s, style, -0.5, offset, r, cb, user);
    DrawDataCircle(s, style, -0.5, -offset, r, cb, user);
  }
}

void DrawNicholsGrid(const SubplotRecord* s, const StyleRecord* style, bool fullGrid,
                     const DrawingCallbacks* cb, void* user) {
  if (!cb || !cb->polyline) return;
  for (int k = 0; k <= 4; ++k) DrawVerticalDataLine(s, style, -kPi - kTwoPi * k, cb, user);
  DrawHorizontalDataLine(s, style, 1, cb, user);
  if (!fullGrid) return;
  const double r2 = std::sqrt(2.0);
  const double magnitudes[7] = {4.0, 2.0, r2, 1.0, 1 / r2, 0.5, 0.25};
  for (double M : magnitudes) DrawNicholsContour(s, style, M, cb, user);
}

}  // namespace oxe
