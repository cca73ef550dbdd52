// The tests' recording device for the fuzz targets that draw: lines and
// ellipses must reach a device with finite coordinates only, whatever the
// input; the device checks them before it records them.
#pragma once

#include <cmath>
#include <cstdlib>

#include "support/recording_device.h"

namespace oxe::fuzz {

namespace finite_device {

// The device's own slots, called once the coordinates are checked.
inline DrawingCallbacks recorded;

inline void Polyline(const double* x, const double* y, int n, const StyleRecord* style, void* user) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) std::abort();
  recorded.polyline(x, y, n, style, user);
}

inline void Ellipse(double cx, double cy, double rx, double ry, const StyleRecord* style, void* user) {
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rx) || !std::isfinite(ry)) std::abort();
  recorded.ellipse(cx, cy, rx, ry, style, user);
}

}  // namespace finite_device

// Makes `device` abort on a line or an ellipse with a coordinate that is
// not finite (its other slots stay as they are, free to be edited after).
inline void RequireFiniteCoordinates(test::RecordingDevice& device) {
  finite_device::recorded = device.callbacks();
  device.callbacks().polyline = &finite_device::Polyline;
  device.callbacks().ellipse = &finite_device::Ellipse;
}

}  // namespace oxe::fuzz
