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

}  // namespace oxe
