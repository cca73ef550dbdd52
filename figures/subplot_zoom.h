// The scale operations that the user and the commands perform on a subplot:
// zoom to a rectangle or an interval, zoom about a point, pan, copying
// another subplot's range, locking, and limits set by commands. A zoomed,
// panned or limited axis is laid out once from its new limits (state 2) and
// then fixed (state 3), so that it no longer follows the data.
// Window coordinates are pixels. None of these operations fails.
#pragma once

#include "figures/subplot_record.h"

namespace oxe {

// The span of an axis may shrink to this fraction of the span it had when
// zooming began and grow to this multiple of it.
inline constexpr double kSmallestZoomSpan = 0.05;
inline constexpr double kLargestZoomSpan = 20;

// Whether zooming in (or out) is allowed on x and y; records the spans that
// zooming starts from on first use.
bool EnsureNonEmptyLimits(SubplotRecord* s, bool zoomIn);
// The same for x alone, on the limits as they stand.
bool CanZoom(SubplotRecord* s, bool zoomIn);

// Zoom to the rectangle with corners (a, c) and (b, d), or by 2 about its
// centre when it is a click; a 3-D subplot zooms its camera instead.
void ZoomToRectangle(SubplotRecord* s, double a, double b, double c, double d);
void ZoomXToInterval(SubplotRecord* s, double a, double b);
// Divides the spans of x and y by f about the window point; f > 1 zooms in.
void ScaleXLimitsAbout(SubplotRecord* s, double windowX, double windowY, double f);
// Doubles the spans about the window point.
void ZoomOutAtPoint(SubplotRecord* s, double windowX, double windowY);
void ZoomOutXAtPoint(SubplotRecord* s, double windowX);

// Shifts the view by a window displacement; every limit keeps its pixel.
void PanSubplot(SubplotRecord* s, double dx, double dy);
void PanSubplotX(SubplotRecord* s, double dx);

// Copies the range that `source` shows (or its overview rectangle) into this
// subplot, or into this subplot's overview rectangle when it shows one.
// Nothing happens when either subplot is 3-D.
void SyncSubplotScale(SubplotRecord* s, const SubplotRecord* source, bool x, bool y);

void LockAxes(SubplotRecord* s);
// Fixed axes back to commanded; the 3-D view angle automatic again.
void UnlockAxes(SubplotRecord* s);
bool AxesLocked(const SubplotRecord* s);
bool XAxisLocked(const SubplotRecord* s);
// The visible ranges of fixed axes, 0 and 0 for the others; a pair is
// written only when both of its outputs are given.
void GetFixedLimits(const SubplotRecord* s, double* xMin, double* xMax, double* yMin,
                    double* yMax);

// Limits of the user's commands: each pair with min < max becomes the axis's
// limits and fixes it; other pairs leave their axis alone. The y pair goes to
// the alternate y while data go there.
void SetAxisLimits(SubplotRecord* s, double xMin, double xMax, double yMin, double yMax);
void SetAxisLimitsXYZ(SubplotRecord* s, double xMin, double xMax, double yMin, double yMax,
                      double zMin, double zMax);
// Limits of the scale command: valid pairs of axes that are not fixed become
// their limits (state 2, zoom spans forgotten); the others keep their view.
void ApplyScaleLimits(SubplotRecord* s, double xMin, double xMax, double yMin, double yMax,
                      double zMin, double zMax);

}  // namespace oxe
