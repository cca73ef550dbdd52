/*
 * Maps a method character to its code and finds by bisection the interval that holds a value.
 * Failure shows only in the return value: false with *method left unwritten, or -1 for no
 * interval.
 */
#include "numerics/interpolation.h"

#include <cmath>

namespace oxe {

bool InterpMethodFromChar(int c, InterpMethod* method) {
  switch (c) {
    case 0: case 'l': case '1': *method = InterpMethod::kLinear; return true;
    case 'n': case '0': *method = InterpMethod::kNearest; return true;
    case '<': *method = InterpMethod::kPrevious; return true;
    case '>': *method = InterpMethod::kNext; return true;
    case 'c': case '3': *method = InterpMethod::kCubic; return true;
    case 'p': *method = InterpMethod::kShapePreserving; return true;
    default: return false;
  }
}

int32_t BracketSearch(const double* coords, int32_t n, double value) {
  if (n < 2) return -1;
  if (!coords) {
    if (!(value >= 1.0 && value < static_cast<double>(n))) return -1;
    return static_cast<int32_t>(std::floor(value)) - 1;
  }
  const bool ascending = coords[0] <= coords[n - 1];
  if (ascending ? !(value >= coords[0] && value <= coords[n - 1])
                : !(value <= coords[0] && value >= coords[n - 1]))
    return -1;
  // The value lies between the end coordinates here. mid stays below hi, so lo never passes n - 2:
  // coordinates 1, 2, 3 with value 3 give 1.
  int32_t lo = 0, hi = n - 1;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (ascending ? value < coords[mid] : value > coords[mid]) hi = mid;
    else if (lo == mid) break;
    else lo = mid;
  }
  return lo;
}

}  // namespace oxe
