// A grid of cells over a window that finds, for a box, the numbered boxes
// that may overlap it: each box is listed in every cell it touches, so two
// boxes that overlap share at least one cell. The depth ordering asks it for
// a primitive's neighbours instead of testing the primitive against every
// other one.
#pragma once

#include <cstdint>
#include <vector>

namespace oxe {

class BoxGrid {
 public:
  // About `boxes` cells over the rectangle; numbers run from 0 to
  // `numbers` - 1.
  BoxGrid(float xmin, float xmax, float ymin, float ymax, int64_t boxes, int64_t numbers);

  // Lists box `number`. A box may be listed again after it changed: the
  // grid then knows both places, which only adds candidates.
  void Add(int32_t number, float xmin, float xmax, float ymin, float ymax);

  // Appends to `out`, once each, the numbers listed in the cells the box
  // touches and every box too wide for the cells. False, appending nothing,
  // when the box itself covers too many cells to be searched by them.
  bool Near(float xmin, float xmax, float ymin, float ymax, std::vector<int32_t>* out);

 private:
  struct Span {
    int32_t x0, x1, y0, y1;
    int64_t Cells() const { return int64_t{x1 - x0 + 1} * (y1 - y0 + 1); }
  };
  bool SpanOf(float xmin, float xmax, float ymin, float ymax, Span* span) const;
  int32_t Column(double x) const;
  int32_t Row(double y) const;

  double x0_ = 0, y0_ = 0, xScale_ = 0, yScale_ = 0;
  int32_t side_ = 1;
  std::vector<std::vector<int32_t>> cells_;
  std::vector<int32_t> wide_;
  std::vector<uint32_t> seen_;
  uint32_t visit_ = 0;
};

}  // namespace oxe
