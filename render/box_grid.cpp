/*
 * Files box numbers under the cells of a square grid, so that a search reads only the cells its
 * box touches plus one list of wide boxes. No coordinates are kept, so results are candidates
 * whose overlap the caller still has to test. A search stamps the numbers it has met, so two
 * searches must not run on one grid at once.
 */
#include "render/box_grid.h"

#include <algorithm>
#include <cmath>

namespace oxe {

namespace {

// Cells along a side at most: a finer grid costs more memory than it saves.
constexpr int32_t kMostCellsPerSide = 1024;
// A box touching more cells than this is kept in one list that every search
// returns, instead of in its cells.
constexpr int64_t kWideCells = 256;

}  // namespace

BoxGrid::BoxGrid(float xmin, float xmax, float ymin, float ymax, int64_t boxes,
                 int64_t numbers) {
  // 1000 boxes give a side of 32, so 1024 cells; two million would give 1415, capped at 1024.
  const double side = std::ceil(std::sqrt(static_cast<double>(std::max<int64_t>(boxes, 1))));
  side_ = static_cast<int32_t>(std::min<double>(side, kMostCellsPerSide));
  x0_ = xmin;
  y0_ = ymin;
  const double width = double(xmax) - xmin, height = double(ymax) - ymin;
  xScale_ = width > 0 && std::isfinite(width) ? side_ / width : 0;
  yScale_ = height > 0 && std::isfinite(height) ? side_ / height : 0;
  // With an infinite origin, Column and Row would multiply infinity by the zero scale and cast a
  // NaN to an integer.
  if (!std::isfinite(x0_)) x0_ = 0;
  if (!std::isfinite(y0_)) y0_ = 0;
  cells_.resize(size_t(side_) * size_t(side_));
  seen_.assign(size_t(std::max<int64_t>(numbers, 0)), 0);
}

int32_t BoxGrid::Column(double x) const {
  const double c = std::floor((x - x0_) * xScale_);
  // Clamping before the cast avoids integer overflow and puts places outside the window in the
  // edge cells, where overlapping boxes still meet.
  return c <= 0 ? 0 : c >= side_ - 1 ? side_ - 1 : static_cast<int32_t>(c);
}

int32_t BoxGrid::Row(double y) const {
  const double c = std::floor((y - y0_) * yScale_);
  return c <= 0 ? 0 : c >= side_ - 1 ? side_ - 1 : static_cast<int32_t>(c);
}

bool BoxGrid::SpanOf(float xmin, float xmax, float ymin, float ymax, Span* span) const {
  if (!std::isfinite(xmin) || !std::isfinite(xmax) || !std::isfinite(ymin) ||
      !std::isfinite(ymax))
    return false;
  *span = {Column(xmin), Column(xmax), Row(ymin), Row(ymax)};
  return span->x0 <= span->x1 && span->y0 <= span->y1;
}

void BoxGrid::Add(int32_t number, float xmin, float xmax, float ymin, float ymax) {
  Span span;
  // Boxes without a usable span go to the wide list too, so no search misses them.
  if (!SpanOf(xmin, xmax, ymin, ymax, &span) || span.Cells() > kWideCells) {
    wide_.push_back(number);
    return;
  }
  for (int32_t y = span.y0; y <= span.y1; ++y)
    for (int32_t x = span.x0; x <= span.x1; ++x)
      cells_[size_t(y) * size_t(side_) + size_t(x)].push_back(number);
}

bool BoxGrid::Near(float xmin, float xmax, float ymin, float ymax, std::vector<int32_t>* out) {
  Span span;
  if (!SpanOf(xmin, xmax, ymin, ymax, &span) || span.Cells() > kWideCells) return false;
  // When the counter wraps to 0, old stamps could match new ones, so all are cleared.
  if (++visit_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    visit_ = 1;
  }
  const auto take = [&](int32_t number) {
    if (number < 0 || size_t(number) >= seen_.size() || seen_[size_t(number)] == visit_) return;
    seen_[size_t(number)] = visit_;
    out->push_back(number);
  };
  for (int32_t y = span.y0; y <= span.y1; ++y)
    for (int32_t x = span.x0; x <= span.x1; ++x)
      for (int32_t number : cells_[size_t(y) * size_t(side_) + size_t(x)]) take(number);
  for (int32_t number : wide_) take(number);
  return true;
}

}  // namespace oxe
