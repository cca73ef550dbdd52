/*
 * Composes control images in memory as separate red, green and blue planes and hands the result to
 * the device as one picture. PlaceSkinCanvas comes first and lays the planes out in the caller's
 * buffer; blits, fills and line replication then write to them in call order, later ones over
 * earlier ones, and ShowSkinCanvas passes them on. The canvas holds pointers into that buffer,
 * which has to outlive it. Nothing clears the planes, so pixels not written keep what the buffer
 * held.
 */
#include "render/control_skin.h"

#include <algorithm>

#include "figures/drawing_callbacks.h"

namespace oxe {
namespace {

// A tint keeps a pixel's luminance Y and takes the tint colour's
// chrominance U, V.
struct Chroma {
  double u = 0, v = 0;
};

// Red is the lowest byte of the colour. A grey gives chrominance of practically 0, so a grey tint
// turns an image into shades of grey.
Chroma ChromaOf(uint32_t color) {
  const double r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  return {-0.14713 * r - 0.28886 * g + 0.436 * b, 0.615 * r - 0.51499 * g - 0.10001 * b};
}

// The weights add up to 1, so a grey pixel keeps its value.
double Luminance(int r, int g, int b) { return 0.299 * r + 0.587 * g + 0.114 * b; }

// Truncated; a whole number that the sums leave a rounding error below
// (0.299 + 0.587 + 0.114 of 128 is just under 128) counts as whole.
int ClampByte(double v) {
  v += 1e-9;
  // Written as a negation so that NaN also ends up as 0 and does not reach the cast.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<int>(v);
}

// A pure red tint (u about -37.5, v about 156.8) at luminance 100 gives 278, cut to 255, for red
// and 23 for green and blue.
void Tinted(const Chroma& c, double y, int* r, int* g, int* b) {
  *r = ClampByte(y + 1.13983 * c.v);
  *g = ClampByte(y - 0.39465 * c.u - 0.5806 * c.v);
  *b = ClampByte(y + 2.03211 * c.u);
}

// Alpha 0 keeps `under` and 255 gives `over`; 100 under 200 at alpha 128 gives 38300 / 255 = 150.
uint8_t Blend(uint8_t under, int over, int alpha) {
  return static_cast<uint8_t>((under * (255 - alpha) + over * alpha) / 255);
}

}  // namespace

bool PlaceSkinCanvas(void* scratch, int64_t scratchBytes, int32_t width, int32_t height,
                     SkinCanvas* canvas) {
  if (scratch == nullptr || width <= 0 || height <= 0) return false;
  const int64_t plane = int64_t{width} * height;
  // Dividing the buffer size avoids the overflow that 3 * plane could have. A canvas of 100 by 50
  // needs 15000 bytes; on failure `canvas` stays unchanged.
  if (plane > scratchBytes / 3) return false;
  auto* bytes = static_cast<uint8_t*>(scratch);
  canvas->width = width;
  canvas->height = height;
  canvas->red = bytes;
  canvas->green = bytes + plane;
  canvas->blue = bytes + 2 * plane;
  return true;
}

// Draws the image at (x, y), with each d by d block of pixels merged into one, and clips it to the
// canvas. Pixels left over by the division are dropped: a width of 21 at d = 2 gives 10.
void BlitSkinImage(const SkinImage& image, int32_t d, const uint32_t* tint, bool dimmed,
                   int32_t x, int32_t y, SkinCanvas* canvas) {
  if (d < 1 || image.red == nullptr || image.green == nullptr || image.blue == nullptr) return;
  // A 1-pixel-long image is a strip to be replicated: it keeps that length.
  const int32_t rx = image.width == 1 ? 1 : d, ry = image.height == 1 ? 1 : d;
  const int32_t width = std::min(image.width / rx, canvas->width - x);
  const int32_t height = std::min(image.height / ry, canvas->height - y);
  const bool reduced = rx * ry > 1;
  const int32_t block = rx * ry;
  Chroma chroma;
  if (tint) chroma = ChromaOf(*tint);
  // A negative x or y skips the part of the image that lies before the canvas edge.
  for (int32_t j = std::max(0, -y); j < height; ++j) {
    const int64_t row = int64_t{y + j} * canvas->width;
    for (int32_t i = std::max(0, -x); i < width; ++i) {
      int r = 0, g = 0, b = 0, a = 255;
      bool halfContribution = false;
      if (!reduced) {
        const int64_t k = int64_t{j} * image.width + i;
        r = image.red[k];
        g = image.green[k];
        b = image.blue[k];
        if (image.alpha) a = image.alpha[k];
        if (tint) {
          double lum = Luminance(r, g, b);
          // Halving the luminance alone darkens the pixel and leaves the tint's chrominance at
          // full strength.
          if (dimmed) lum /= 2;
          Tinted(chroma, lum, &r, &g, &b);
        } else if (dimmed) {
          if (a == 255) {
            r >>= 1;
            g >>= 1;
            b >>= 1;
          } else {
            // A translucent pixel is halved when it is blended, so the canvas beneath keeps its
            // full share.
            halfContribution = true;
          }
        }
      } else {
        // Colours are weighted by alpha so that transparent pixels do not bleed in. One opaque
        // pixel of red 200 among three transparent ones gives red 200 with alpha 255 / 4 = 63.
        int64_t sr = 0, sg = 0, sb = 0, sa = 0;
        for (int32_t q = 0; q < ry; ++q) {
          const int64_t k0 = (int64_t{j} * ry + q) * image.width + int64_t{i} * rx;
          for (int32_t p = 0; p < rx; ++p) {
            const int64_t k = k0 + p;
            const int w = image.alpha ? image.alpha[k] : 255;
            sr += int64_t{image.red[k]} * w;
            sg += int64_t{image.green[k]} * w;
            sb += int64_t{image.blue[k]} * w;
            sa += w;
          }
        }
        if (sa <= 0) continue;  // wholly transparent: the canvas stays
        r = static_cast<int>(sr / sa);
        g = static_cast<int>(sg / sa);
        b = static_cast<int>(sb / sa);
        a = static_cast<int>(sa / block);
        if (dimmed) {
          r >>= 1;
          g >>= 1;
          b >>= 1;
        }
        if (tint) Tinted(chroma, Luminance(r, g, b), &r, &g, &b);
      }
      if (a == 0) continue;
      const int64_t at = row + x + i;
      if (a == 255) {
        canvas->red[at] = static_cast<uint8_t>(r);
        canvas->green[at] = static_cast<uint8_t>(g);
        canvas->blue[at] = static_cast<uint8_t>(b);
      } else if (halfContribution) {
        // For example, red 200 at alpha 128 over 100 gives (12700 + 12800) / 255 = 100.
        canvas->red[at] = static_cast<uint8_t>((canvas->red[at] * (255 - a) + r * a / 2) / 255);
        canvas->green[at] =
            static_cast<uint8_t>((canvas->green[at] * (255 - a) + g * a / 2) / 255);
        canvas->blue[at] = static_cast<uint8_t>((canvas->blue[at] * (255 - a) + b * a / 2) / 255);
      } else {
        canvas->red[at] = Blend(canvas->red[at], r, a);
        canvas->green[at] = Blend(canvas->green[at], g, a);
        canvas->blue[at] = Blend(canvas->blue[at], b, a);
      }
    }
  }
}

void FillCanvasRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color,
                    const uint32_t* tint, bool dimmed, SkinCanvas* canvas) {
  int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  if (dimmed) {
    r >>= 1;
    g >>= 1;
    b >>= 1;
  }
  if (tint) Tinted(ChromaOf(*tint), Luminance(r, g, b), &r, &g, &b);
  const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
  // Added in 64 bits, since x + width may exceed the range of int32_t.
  const int64_t x1 = std::min<int64_t>(int64_t{x} + width, canvas->width);
  const int64_t y1 = std::min<int64_t>(int64_t{y} + height, canvas->height);
  // std::fill needs an ordered range; empty row ranges are already handled by the loop.
  if (x0 >= x1) return;
  for (int64_t row = y0; row < y1; ++row) {
    const int64_t at = row * canvas->width;
    std::fill(canvas->red + at + x0, canvas->red + at + x1, static_cast<uint8_t>(r));
    std::fill(canvas->green + at + x0, canvas->green + at + x1, static_cast<uint8_t>(g));
    std::fill(canvas->blue + at + x0, canvas->blue + at + x1, static_cast<uint8_t>(b));
  }
}

// Stretches pixels already on the canvas, so the strip has to be blitted first. Each line starts
// at its own source pixel and is n pixels long including it: n = 5 from 10 fills 11 to 14.
void ReplicateCanvasLines(SkinCanvas* canvas, int32_t x, int32_t y, bool horizontal,
                          int32_t lines, int32_t n) {
  uint8_t* planes[3] = {canvas->red, canvas->green, canvas->blue};
  const int64_t w = canvas->width, h = canvas->height;
  for (int32_t k = 0; k < lines; ++k) {
    const int64_t px = horizontal ? x : int64_t{x} + k;
    const int64_t py = horizontal ? int64_t{y} + k : y;
    if (px < 0 || py < 0 || px >= w || py >= h) continue;
    if (horizontal) {
      const int64_t end = std::min<int64_t>(px + n, w);
      for (uint8_t* plane : planes) {
        uint8_t* line = plane + py * w;
        // The max keeps the range from reversing when n is below 1.
        std::fill(line + px + 1, line + std::max(end, px + 1), line[px]);
      }
    } else {
      const int64_t end = std::min<int64_t>(py + n, h);
      for (uint8_t* plane : planes) {
        const uint8_t first = plane[py * w + px];
        for (int64_t row = py + 1; row < end; ++row) plane[row * w + px] = first;
      }
    }
  }
}

// `callbacks` must not be null; a device without an image callback gets nothing.
void ShowSkinCanvas(const SkinCanvas& canvas, double x, double y,
                    const DrawingCallbacks* callbacks, void* user) {
  if (!callbacks->image) return;
  callbacks->image(x, y, canvas.width, canvas.height, 1, 1, canvas.red, canvas.green, canvas.blue,
                   user);
}

}  // namespace oxe
