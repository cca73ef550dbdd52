// Which cursor the view shows over a figure: a code that says what a press
// there would do (pick, zoom, pan, resize, move the camera), per point or
// as a list of areas for hosts that set cursors per region.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

struct SubplotRecord;

// 0 nothing, 1 an active element, 2 to 5 zooms, 6 to 8 moves, 9 select,
// 10 to 17 resizing, 18 to 23 camera moves, 24 no pick was possible yet
// (the view keeps its cursor).
// The camera cursors and the answer before any pick.
enum CursorCode : int32_t {
  kCursorOrbit = 18,
  kCursorOrbitWithModifier = 19,
  kCursorRoll = 20,
  kCursorCameraPan = 21,
  kCursorDollySideways = 22,
  kCursorDollyForward = 23,
  kCursorNoPickYet = 24,
};
int32_t GetCursorAtPoint(FrameworkContext* ctx, int32_t id, double x, double y, bool modifier);
// Area n (from 0): its codes without and with the modifier and its bounds.
// 29 past the last area, 10042 for an unknown instance.
int GetActiveArea(FrameworkContext* ctx, int32_t id, int32_t n, int32_t* code, int32_t* codeWithModifier,
                  double* x0, double* x1, double* y0, double* y1);
// The overview rectangle's pixel bounds (x0, x1 of its first and second x
// value; y1, y0 of its second and first y value), its inner lines and the
// pick distance. False without an overview rectangle or in select mode.
bool GetOverviewGripBands(FrameworkContext* ctx, const SubplotRecord* s, double* X0, double* X1, double* Y1,
                          double* Y0, double* innerX0, double* innerX1, double* innerY0, double* innerY1,
                          double* distance);

}  // namespace oxe
