// Control skins: the divisor a control scale chooses, the canvas operations
// (reduction, alpha, tint, dimming, replication) on small images made here,
// and skinned controls drawn through a device that keeps the pixels of its
// one Image call.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "figures/drawing_callbacks.h"
#include "render/control_skin.h"
#include "render/figure_controls.h"
#include "render/skinned_controls.h"
#include "support/recording_device.h"

namespace oxe::test {
namespace {

// A device with only Image (and, when asked, TextExtent and Text): it keeps
// every image it is given.
struct SkinPicture {
  double x = 0, y = 0;
  int columns = 0, rows = 0;
  std::vector<uint8_t> red, green, blue;
  uint32_t Pixel(int c, int r) const {
    const size_t k = size_t(r) * columns + c;
    return red[k] | green[k] << 8 | blue[k] << 16;
  }
};

class ImageDevice {
 public:
  ImageDevice() {
    callbacks_.image = [](double x, double y, int columns, int rows, int, int,
                          const uint8_t* r, const uint8_t* g, const uint8_t* b, void* u) {
      const size_t n = size_t(columns) * rows;
      static_cast<ImageDevice*>(u)->pictures.push_back(
          {x, y, columns, rows, {r, r + n}, {g, g + n}, {b, b + n}});
    };
    callbacks_.textExtent = [](const char*, int length, double* w, double* h, double*, double*,
                               void*) {
      if (w) *w = 6.0 * length;
      if (h) *h = 12;
    };
  }
  ControlDevice Device(int64_t scratchBytes = 1 << 16, const uint8_t* background = nullptr) {
    scratch_.assign(size_t(scratchBytes), 0);
    return {&BuiltinControlSkin(), &callbacks_, this, scratch_.data(), scratchBytes, background};
  }
  DrawingCallbacks& callbacks() { return callbacks_; }
  std::vector<SkinPicture> pictures;

 private:
  DrawingCallbacks callbacks_{};
  std::vector<uint8_t> scratch_;
};

// A canvas over local planes.
struct LocalCanvas {
  explicit LocalCanvas(int w, int h, uint8_t fill = 0) : bytes(size_t(3 * w * h), fill) {
    PlaceSkinCanvas(bytes.data(), int64_t(bytes.size()), w, h, &canvas);
  }
  uint32_t Pixel(int c, int r) const {
    const size_t k = size_t(r) * canvas.width + c;
    return canvas.red[k] | canvas.green[k] << 8 | canvas.blue[k] << 16;
  }
  std::vector<uint8_t> bytes;
  SkinCanvas canvas;
};

uint32_t GreyColour(int v) { return uint32_t(v) * 0x010101u; }
double Luminance(uint32_t rgb) {
  return 0.299 * (rgb & 0xFF) + 0.587 * ((rgb >> 8) & 0xFF) + 0.114 * ((rgb >> 16) & 0xFF);
}

TEST(ControlSkin, DivisorForTheControlScale) {
  struct Case {
    double s;
    double resolution;  // 0: the device has no resolutionFactors
    int32_t d;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {1, 0, 2},      // N itself
      {1.5, 0, 2},    // 1 * 1.5 < 2
      {2, 0, 1},      // 1 * 2 >= 2 and 1 divides 4
      {7, 0, 1},      //
      {0.7, 0, 2},    // 3 * 0.7 > 2
      {0.5, 0, 4},    // 3 does not divide 4; 4 * 0.5 <= 2
      {1e-300, 0, 4}, // the search stops at M
      {2, 2, 2},      // s divided by the device's factor
      {4, 2, 1},
      // Scales that are not positive and finite keep N.
      {0, 0, 2},
      {-3, 0, 2},
      {nan, 0, 2},
      {inf, 0, 2},
  };
  for (const Case& c : cases) {
    ImageDevice device;
    if (c.resolution > 0) {
      static double factor;
      factor = c.resolution;
      device.callbacks().resolutionFactors = [](double* fx, double* fy, void*) {
        *fx = *fy = factor;
      };
    }
    const SkinScale k = ChooseSkinDivisor(c.s, device.Device());
    EXPECT_EQ(k.d, c.d) << "s " << c.s << " resolution " << c.resolution;
    if (c.resolution > 0) {
      EXPECT_EQ(k.fx, c.resolution);
    }
  }
  ImageDevice device;
  ControlDevice none = device.Device();
  none.skin = nullptr;
  EXPECT_EQ(ChooseSkinDivisor(2, none).d, 1);
}

TEST(ControlSkin, ReductionAlphaAndStrips) {
  // 4 x 4 grey image: top-left block opaque 100, top-right transparent,
  // bottom-left a quarter opaque white, bottom-right half-transparent 0.
  const uint8_t grey[16] = {100, 100, 0, 0, 100, 100, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};
  const uint8_t alpha[16] = {255, 255, 0, 0, 255, 255, 0, 0, 255, 0, 128, 128, 0, 0, 128, 128};
  const SkinImage image{4, 4, grey, grey, grey, alpha};
  LocalCanvas at2(2, 2, 200);
  BlitSkinImage(image, 2, nullptr, false, 0, 0, &at2.canvas);
  EXPECT_EQ(at2.Pixel(0, 0), GreyColour(100));
  EXPECT_EQ(at2.Pixel(1, 0), GreyColour(200)) << "transparent pixels leave the background";
  // Mean alpha 63: the white pixel's own colour blended with the background.
  EXPECT_EQ(at2.Pixel(0, 1), GreyColour((200 * (255 - 63) + 255 * 63) / 255));
  EXPECT_EQ(at2.Pixel(1, 1), GreyColour((200 * 127) / 255)) << "half transparent black blends";

  // Unreduced: the same rules pixel by pixel.
  LocalCanvas at1(4, 4, 200);
  BlitSkinImage(image, 1, nullptr, false, 0, 0, &at1.canvas);
  EXPECT_EQ(at1.Pixel(2, 0), GreyColour(200));
  EXPECT_EQ(at1.Pixel(2, 2), GreyColour(99));

  // A 1-pixel-long strip keeps its length: 1 x 4 gives 1 x 2, 4 x 1 gives 2 x 1.
  const uint8_t ramp[4] = {10, 30, 50, 70};
  LocalCanvas column(3, 3, 0);
  BlitSkinImage(SkinImage{1, 4, ramp, ramp, ramp, nullptr}, 2, nullptr, false, 1, 0,
                &column.canvas);
  EXPECT_EQ(column.Pixel(1, 0), GreyColour(20));
  EXPECT_EQ(column.Pixel(1, 1), GreyColour(60));
  EXPECT_EQ(column.Pixel(2, 0), 0u);
  EXPECT_EQ(column.Pixel(1, 2), 0u);
  LocalCanvas row(3, 3, 0);
  BlitSkinImage(SkinImage{4, 1, ramp, ramp, ramp, nullptr}, 2, nullptr, false, 0, 1, &row.canvas);
  EXPECT_EQ(row.Pixel(0, 1), GreyColour(20));
  EXPECT_EQ(row.Pixel(1, 1), GreyColour(60));
  EXPECT_EQ(row.Pixel(0, 2), 0u);

  // Cut at the canvas edges, also at negative positions.
  LocalCanvas small(1, 1, 0);
  BlitSkinImage(SkinImage{4, 1, ramp, ramp, ramp, nullptr}, 1, nullptr, false, -2, 0,
                &small.canvas);
  EXPECT_EQ(small.Pixel(0, 0), GreyColour(50));
}

TEST(ControlSkin, TintKeepsLuminanceAndTakesChrominance) {
  struct Case {
    int grey;
    uint32_t tint;  // 0xAABBGGRR
    uint32_t rgb;   // expected, 0x00BBGGRR
  };
  const Case cases[] = {
      // Pure red's own luminance becomes pure red.
      {76, 0xFF0000FFu, 0x0000FEu},
      // A black tint (no chrominance) leaves grey unchanged.
      {128, 0xFF000000u, GreyColour(128)},
  };
  for (const Case& c : cases) {
    const uint8_t g[1] = {uint8_t(c.grey)};
    LocalCanvas canvas(1, 1);
    BlitSkinImage(SkinImage{1, 1, g, g, g, nullptr}, 2, &c.tint, false, 0, 0, &canvas.canvas);
    EXPECT_EQ(canvas.Pixel(0, 0), c.rgb) << c.grey << " " << std::hex << c.tint;
  }
  // White has a trace of chrominance in the constants: grey stays within a
  // unit, truncated.
  const uint8_t g128[1] = {128};
  const uint32_t white = 0xFFFFFFFFu;
  LocalCanvas whiteTinted(1, 1);
  BlitSkinImage(SkinImage{1, 1, g128, g128, g128, nullptr}, 1, &white, false, 0, 0,
                &whiteTinted.canvas);
  for (int shift : {0, 8, 16}) EXPECT_NEAR(int(whiteTinted.Pixel(0, 0) >> shift & 0xFF), 128, 1);
  // Mid-grey tinted red is red: green and blue equal and lower, its
  // luminance kept but for what the clamp at 255 takes.
  const uint8_t mid[1] = {100};
  const uint32_t red = 0xFF0000FFu;
  LocalCanvas canvas(1, 1);
  BlitSkinImage(SkinImage{1, 1, mid, mid, mid, nullptr}, 1, &red, false, 0, 0, &canvas.canvas);
  const uint32_t p = canvas.Pixel(0, 0);
  EXPECT_EQ(p & 0xFF, 255u);
  EXPECT_EQ((p >> 8) & 0xFF, (p >> 16) & 0xFF);
  EXPECT_LT((p >> 8) & 0xFF, 100u);
  const double unclamped = 0.299 * (100 + 1.13983 * 156.82) + 0.701 * ((p >> 8) & 0xFF);
  EXPECT_NEAR(unclamped, 100, 1.5);

  // A fill is tinted the same way, after dimming halves it.
  LocalCanvas fill(2, 1);
  FillCanvasRect(0, 0, 5, 5, 0xFF989898u, &red, true, &fill.canvas);
  EXPECT_EQ(fill.Pixel(1, 0), 0x0000FEu) << "152 halved is red's luminance";
  EXPECT_NEAR(Luminance(fill.Pixel(0, 0)), 76, 1);
}

TEST(ControlSkin, ReplicationCopiesTheFirstPixelOfEachLine) {
  LocalCanvas c(4, 3, 0);
  c.canvas.red[0] = 9;
  c.canvas.red[4] = 7;
  ReplicateCanvasLines(&c.canvas, 0, 0, true, 2, 3);
  EXPECT_EQ(c.canvas.red[2], 9);
  EXPECT_EQ(c.canvas.red[3], 0) << "n pixels in all";
  EXPECT_EQ(c.canvas.red[6], 7);
  ReplicateCanvasLines(&c.canvas, 3, 0, false, 5, 10);  // cut to the canvas
  EXPECT_EQ(c.canvas.red[11], 0);
}

TEST(ControlSkin, CanvasOutsideTheScratchDrawsNothing) {
  ImageDevice device;
  // A check box at d = 2 needs 14 x 14 x 3 bytes.
  DrawCheckBox(1, nullptr, 0, 0, 1, device.Device(14 * 14 * 3 - 1));
  DrawPushButton(nullptr, 1, nullptr, 0, 0, false, "Go", 2, device.Device(100));
  DrawSliderControl(1, nullptr, 0, 0, 100, false, false, nullptr, 0, device.Device(100));
  ControlDevice noScratch = device.Device();
  noScratch.scratch = nullptr;
  DrawCheckBox(1, nullptr, 0, 0, 1, noScratch);
  EXPECT_TRUE(device.pictures.empty());
  DrawCheckBox(1, nullptr, 10, 20, 1, device.Device(14 * 14 * 3));
  ASSERT_EQ(device.pictures.size(), 1u);
  EXPECT_EQ(device.pictures[0].columns, 14);
  EXPECT_EQ(device.pictures[0].x, 11);  // left inset 2 / 2
  EXPECT_EQ(device.pictures[0].y, 13);  // half of 28 / 2 above
}

TEST(ControlSkin, CheckedBoxShowsItsBlueMarkAndTheColourTintsIt) {
  const uint8_t white[3] = {255, 255, 255};
  auto bluest = [](const SkinPicture& p) {
    int best = -1000;
    for (int r = 0; r < p.rows; ++r)
      for (int c = 0; c < p.columns; ++c) {
        const uint32_t v = p.Pixel(c, r);
        best = std::max(best, int((v >> 16) & 0xFF) - int(v & 0xFF));
      }
    return best;
  };
  ImageDevice device;
  DrawCheckBox(1, nullptr, 0, 0, 0, device.Device(1 << 16, white));
  DrawCheckBox(1, nullptr, 0, 0, 1, device.Device(1 << 16, white));
  const uint32_t red = 0xFF0000FFu;
  DrawCheckBox(1, &red, 0, 0, 1, device.Device(1 << 16, white));
  ASSERT_EQ(device.pictures.size(), 3u);
  EXPECT_LT(bluest(device.pictures[0]), 5) << "an empty box is grey";
  EXPECT_GT(bluest(device.pictures[1]), 80) << "the mark is blue";
  EXPECT_LE(bluest(device.pictures[2]), 0) << "a red control colour turns it red";
  // The corners are transparent: the background shows.
  EXPECT_EQ(device.pictures[1].Pixel(0, 0), 0xFFFFFFu);
}

TEST(ControlSkin, PressedButtonIsTheSameFrameAtHalfBrightness) {
  ImageDevice device;
  // A tall text, so that the frame's fill shows between its edges.
  device.callbacks().textExtent = [](const char*, int length, double* w, double* h, double*,
                                     double*, void*) {
    if (w) *w = 6.0 * length;
    if (h) *h = 40;
  };
  DrawPushButton(nullptr, 1, nullptr, 0, 0, false, "Go", 2, device.Device());
  DrawPushButton(nullptr, 1, nullptr, 0, 0, true, "Go", 2, device.Device());
  ASSERT_EQ(device.pictures.size(), 2u);
  const SkinPicture& up = device.pictures[0];
  const SkinPicture& down = device.pictures[1];
  ASSERT_EQ(up.columns, down.columns);
  ASSERT_EQ(up.rows, down.rows);
  EXPECT_EQ(up.Pixel(up.columns / 2, up.rows / 2), 0xE5E5E5u);
  EXPECT_EQ(down.Pixel(up.columns / 2, up.rows / 2), 0x727272u);
  for (int r = 0; r < up.rows; ++r)
    for (int c = 0; c < up.columns; ++c)
      for (int shift : {0, 8, 16}) {
        const int a = int(up.Pixel(c, r) >> shift & 0xFF), b = int(down.Pixel(c, r) >> shift & 0xFF);
        ASSERT_LE(std::abs(a / 2 - b), 1) << c << "," << r;
      }
}

TEST(ControlSkin, SingleValuedSliderOutsideItsRangeShowsNoThumb) {
  ImageDevice device;
  const uint8_t grey[3] = {240, 240, 240};
  const double values[] = {-0.5, 1.5, 0.5, 1.03};
  const uint32_t none[] = {1, 1, 1, 1};
  auto draw = [&](const double* v, int count, bool narrow) {
    DrawSliderControl(1, none, 0, 0, 100, false, narrow, v, count, device.Device(1 << 16, grey));
    return device.pictures.back();
  };
  const SkinPicture empty = draw(nullptr, 0, false);
  EXPECT_EQ(empty.columns, 110);
  EXPECT_EQ(empty.rows, 18);
  EXPECT_EQ(draw(&values[0], 1, false).red, empty.red);
  EXPECT_EQ(draw(&values[1], 1, false).red, empty.red);
  EXPECT_NE(draw(&values[2], 1, false).red, empty.red);
  // Narrow thumbs are drawn for every value.
  EXPECT_EQ(draw(&values[3], 1, false).red, empty.red);
  EXPECT_NE(draw(&values[3], 1, true).red, empty.red) << "cut at the canvas";
  EXPECT_EQ(draw(&values[1], 1, true).red, empty.red) << "wholly beyond the canvas";
  EXPECT_EQ(device.pictures.size(), 7u);
}

TEST(ControlSkin, PopupListFrameWithItsHighlightedRow) {
  ImageDevice device;
  const char items[] = "one\0two\0three";
  double textX = 0, right = 0, top = 0, bottom = 0;
  DrawPopupList(1, 100, 50, items, 13, 0, 1, 2, &textX, &right, &top, &bottom, device.Device());
  ASSERT_EQ(device.pictures.size(), 1u);
  const SkinPicture& p = device.pictures[0];
  // The widest item (30) and 42 of rows inside the frame's insets.
  EXPECT_EQ(p.columns, 38);
  EXPECT_EQ(p.rows, 46);
  EXPECT_EQ(p.x, 106);
  EXPECT_EQ(p.y, 50 - 21 - 2);
  EXPECT_EQ(right, p.x + p.columns);
  EXPECT_EQ(p.Pixel(19, 8), 0xFFFFFFu) << "the list's fill";
  EXPECT_EQ(p.Pixel(0, 20), 0x808080u) << "its border";
  // The third row (from 2 + 2 * 14) in the highlight colour, across the
  // whole width.
  EXPECT_EQ(p.Pixel(19, 36), 0xDD1122u);
  EXPECT_EQ(p.Pixel(0, 36), 0xDD1122u);
  EXPECT_EQ(p.Pixel(19, 29), 0xFFFFFFu);
}

TEST(ControlSkin, TextFieldSelectionInTheHighlightColour) {
  ImageDevice device;
  // "abcd" left-aligned in 40 units with "ab" selected: the selection from
  // the text's left edge (insets and margins 4 + 4 over 2) for 12 pixels.
  DrawTextField(nullptr, 1, nullptr, 0, 0, "abcd", 4, 40, 'l', 0, 2, device.Device());
  ASSERT_EQ(device.pictures.size(), 1u);
  const SkinPicture& p = device.pictures[0];
  EXPECT_EQ(p.columns, 40 + 16 / 2);
  EXPECT_EQ(p.Pixel(4, 6), 0xFF9900u);
  EXPECT_EQ(p.Pixel(15, 6), 0xFF9900u);
  EXPECT_EQ(p.Pixel(16, 6), 0xFFFFFFu);
  EXPECT_EQ(p.Pixel(3, 6), 0xFFFFFFu);
}

TEST(ControlSkin, SkinnedPopupListWithoutImagesDrawsItsTexts) {
  RecordingDevice d;
  d.callbacks().image = nullptr;
  const ControlDevice device{&BuiltinControlSkin(), &d.callbacks(), d.user()};
  double textX = 0, right = 0, top = 0, bottom = 0;
  const char items[] = "one\0two\0three";
  DrawPopupList(1, 100, 50, items, 13, 0, 1, 2, &textX, &right, &top, &bottom, device);
  EXPECT_EQ(textX, 110);  // (12 + 4 + 4) / 2
  EXPECT_EQ(right, 110 + 30 + 4);
  // Rows of 12 + 2: the chosen middle item centred on 50.
  EXPECT_EQ(top, 50 - 21);
  EXPECT_EQ(bottom, 50 + 21);
  const std::string log = d.log();
  EXPECT_EQ(log.find("Image"), std::string::npos);
  EXPECT_NE(log.find("two"), std::string::npos);
  // The highlighted item in white, the others in black.
  EXPECT_NE(log.find("'three' flags=1 color=FFFFFFFF"), std::string::npos) << log;
  EXPECT_NE(log.find("'one' flags=1 color=FF000000"), std::string::npos) << log;
}

}  // namespace
}  // namespace oxe::test
