// The picture options of vzrun (--size, --dpi), read without the picture
// machinery: a run that paints nothing never loads it.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "shell/host/picture_size.h"
#include "tools/figure_pictures.h"

namespace oxe {
namespace {

constexpr double kLeastDpi = 24, kMostDpi = 2400;

}  // namespace

bool ParsePictureSize(const char* text, int* width, int* height) {
  const auto side = [](const char* at, char** end, long* value) {
    // strtol alone would skip leading blanks and take a sign, so each side must begin with a
    // digit: "640x480" passes, "640x-480" and "640x 480" do not.
    if (*at < '0' || *at > '9') return false;
    *value = std::strtol(at, end, 10);
    return true;
  };
  char* end = nullptr;
  long w = 0, h = 0;
  if (!side(text, &end, &w) || *end != 'x') return false;
  if (!side(end + 1, &end, &h) || *end != '\0') return false;
  if (!IsPictureSizeAllowed(static_cast<double>(w), static_cast<double>(h))) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

bool ParsePictureDpi(const char* text, double* dpi) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // Written as a negated range test so that "nan", which strtod accepts, fails too.
  if (end == text || *end != '\0' || !(value >= kLeastDpi && value <= kMostDpi)) return false;
  *dpi = value;
  return true;
}

// Scales by kScreenDpi / dpi and rounds to nearest: at twice kScreenDpi, 1280 pixels lay out as
// 640. A tiny picture at a high dpi still gets 1.
int LayoutPixels(int pixels, double dpi) {
  return std::max(1, static_cast<int>(std::lround(pixels * kScreenDpi / dpi)));
}

}  // namespace oxe
