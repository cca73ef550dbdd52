// Images, pcolor and error-locus objects, and the colour map a subplot's
// part takes from its colour-map object. Each action gets the object's place
// in the list and the renderer's scratch memory for the image planes; an
// object whose planes do not fit the scratch is skipped.
//
// None of them is drawn in a 3-D subplot. The colour lookup is ColourFromMap
// (render/colour_map.h).
#pragma once

#include <cstdint>

#include "render/display_list_walk.h"

namespace oxe {

struct DrawingCallbacks;
struct SubplotRecord;

struct ColorMap {
  const double* entries = nullptr;
  int32_t count = 0;
};

// The part's colour map from a colour-map object (code 13).
void ReadColorMapObject(const double* list, const ListObject& object, ColorMap* map);
// Codes 10 (8-bit samples) and 11 (16-bit samples).
void DrawImageObject(const double* list, const ListObject& object, const SubplotRecord* s,
                     const ColorMap& map, double* scratch, int64_t scratchSize,
                     const DrawingCallbacks* callbacks, void* user);
// Code 12.
void DrawPcolorObject(const double* list, const ListObject& object, const SubplotRecord* s,
                      const ColorMap& map, double* scratch, int64_t scratchSize,
                      const DrawingCallbacks* callbacks, void* user);
// Code 48.
void DrawErlocusObject(const double* list, const ListObject& object, const SubplotRecord* s,
                       const ColorMap& map, double* scratch, int64_t scratchSize,
                       const DrawingCallbacks* callbacks, void* user);

// The statistic of the polynomial p (d + 1 coefficients, highest power
// first) with coefficient covariance q (d x d, row by row) at s = x + j y:
// the squared distance of P(s) from 0 under the covariance it induces.
// work: 2 d doubles.
double PolynomialRootStatistic(const double* p, const double* q, int32_t d, double x, double y,
                               double* work);
// Colours every device pixel of the plot rectangle by the statistic under
// it: the colour of the first of the k levels it is below (white when none),
// or a fixed grey-blue scale without levels. Rows are drawn in pairs, mirrored
// about the real axis.
void DrawRootStatisticMap(const double* p, const double* q, int32_t d, int32_t k,
                          const double* levels, const uint8_t* colours, double* scratch,
                          int64_t scratchSize, const SubplotRecord* s,
                          const DrawingCallbacks* callbacks, void* user);

}  // namespace oxe
