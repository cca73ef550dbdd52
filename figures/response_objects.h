// What the control-design curve generators share: the header of a curve
// object, its bounds, and the matrices pushed when the command asks for
// outputs.
#pragma once

#include <cstdint>
#include "figures/object_types.h"

namespace oxe {

struct InterpContext;
struct StyleRecord;
struct SubplotRecord;

inline constexpr int32_t kCurveHeaderSlots = 12;  // header and full style

// Slots 0 to 11 of the object at `start`: type, id, line index, length (the
// slots after slot 3) and the full style.
void WriteCurveHeader(double* list, int32_t start, int type, double id, double lineIndex,
                      const StyleRecord* style, int32_t length);

// Widens the subplot's bounds with n points (no subplot: nothing), and with
// the baseline of the y axis when the style asks for stems.
void WidenBounds(SubplotRecord* subplot, const double* x, const double* y, int32_t n,
                 const StyleRecord* style);

// Pushes an n x columns matrix whose column c is `count` values read from
// data + c * stride.
int PushColumns(InterpContext* ctx, const double* data, int32_t n, int32_t columns,
                int64_t stride);

// A statement (nargout < 0) leaves the void value; otherwise nothing.
int EndAppending(InterpContext* ctx, int nargout);

}  // namespace oxe
