// Formula text in figures: MathML laid out by the formula engine and drawn
// through the drawing callbacks. The engine measures and draws runs and
// polylines through the adapter below (font "Times"; its y grows upwards)
// and allocates from a bump arena over the renderer's scratch memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "typeset/mathml/math_renderer.h"

namespace oxe {

struct DrawingCallbacks;

// The adapter's state for one formula.
struct MathTextContext {
  uint8_t* arena = nullptr;
  size_t capacity = 0;
  size_t used = 0;
  double fontSize = 14;
  uint32_t color = 0xFF000000u;
  const DrawingCallbacks* callbacks = nullptr;
  double buffer[20] = {};
  void* user = nullptr;
};

// Alignment flags: 1 x is the left edge, 2 the right, else centred; 4 y is
// the top, 8 the bottom, else the baseline. size <= 0: from the device's
// font. Answers the layout's status (0 when drawn).
int DrawMathText(double x, double y, int alignment, const char* text, int32_t length, double size,
                 const uint32_t* color, bool layoutBoxes, void* arena, size_t arenaBytes,
                 const DrawingCallbacks* callbacks, void* user);

// The adapter callbacks; `user` is the MathTextContext.
void MeasureMathText(const void* text, int32_t length, int32_t level, uint8_t italic, uint8_t bold,
                     MathBox* box, void* user);
uint8_t DrawMathTextRun(const void* text, int32_t length, int32_t level, uint8_t italic,
                        uint8_t bold, const uint8_t* rgb, double x, double y, void* user);
uint8_t DrawMathPolyline(const double* xs, const double* ys, int32_t count, int32_t widthCode,
                         const uint8_t* rgb, uint8_t fill, void* user);
void* MathArenaAlloc(size_t bytes, void* user);
void MathArenaFree(void* memory, void* user);

}  // namespace oxe
