// The one bound on the size of a figure's picture, wherever a size is taken:
// a program's request (vzwindowsize, a data file's _winsize), a size stored
// in a packed image, a size given on a command line. A picture is held in
// memory whole (4 bytes a pixel), so a size of a few bytes of text could
// otherwise ask for gigabytes; a window is held to its screen as well.
#pragma once

#include <algorithm>
#include <cstdint>

namespace oxe {

// The longest side of a picture painted without a screen (1 GiB at most).
inline constexpr int32_t kLargestPictureSide = 16384;

// Whether a picture of width × height pixels can be made: each side a whole
// number from 1 to kLargestPictureSide.
inline bool IsPictureSizeAllowed(double width, double height) {
  const auto side = [](double v) { return v >= 1 && v <= kLargestPictureSide && v == static_cast<int32_t>(v); };
  return side(width) && side(height);
}

// A requested size held to at most `largestWidth` × `largestHeight` (each at
// least 1): the sides above are brought down, smaller ones are left as they
// are. True when a side was brought down.
inline bool BoundPictureSize(int32_t* width, int32_t* height, int32_t largestWidth = kLargestPictureSide,
                             int32_t largestHeight = kLargestPictureSide) {
  largestWidth = std::clamp(largestWidth, 1, kLargestPictureSide);
  largestHeight = std::clamp(largestHeight, 1, kLargestPictureSide);
  const bool bounded = *width > largestWidth || *height > largestHeight;
  *width = std::min(*width, largestWidth);
  *height = std::min(*height, largestHeight);
  return bounded;
}

}  // namespace oxe
