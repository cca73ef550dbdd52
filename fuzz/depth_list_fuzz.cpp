// The depth-ordered list of a 3-D scene on any primitives: points, segments
// and triangles with coordinates from the input (degenerate, not a number,
// infinite, coplanar, crossing, in cycles, many at one place), on lists from
// no room to a few hundred items, with or without clipping, either
// orientation. Drawing must end, hand back only what was stored or cut from
// it (finite where the input stayed within a million), never read or write
// outside the block, and keep the item count within the capacity.
//
// Input: a byte of settings, a byte of capacity, then per primitive a byte
// of kind and its coordinates: a byte each from a small grid (so that
// pieces touch, cross and share planes), or 0xFF and a raw float.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/depth_list.h"

namespace {

using namespace oxe;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  float Coordinate() {
    const uint8_t b = Byte();
    if (b != 0xFF) return float(int(b % 32) - 8);
    uint32_t bits = 0;
    for (int k = 0; k < 4; ++k) bits |= uint32_t(Byte()) << (8 * k);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct Check {
  int32_t stored;
  int64_t draws = 0;
  bool finiteInput;
};

void Verify(const Check& c, int32_t object, int n, const float* x, const float* y,
            const float* z) {
  if (object < 0 || object >= c.stored) std::abort();
  if (c.finiteInput)
    for (int k = 0; k < n; ++k)
      if (!std::isfinite(x[k]) || !std::isfinite(y[k]) || !std::isfinite(z[k])) std::abort();
}

void OnPoint(void* user, int32_t object, int32_t, int32_t, float x, float y, float z) {
  auto* c = static_cast<Check*>(user);
  ++c->draws;
  Verify(*c, object, 1, &x, &y, &z);
}
void OnLine(void* user, int32_t object, int32_t, int32_t, const float* x, const float* y,
            const float* z, const int32_t* codes) {
  auto* c = static_cast<Check*>(user);
  ++c->draws;
  Verify(*c, object, 2, x, y, z);
  for (int k = 0; k < 2; ++k)
    if (codes[k] != 0 && codes[k] != 1 && codes[k] != kEndCut) std::abort();
}
void OnTriangle(void* user, int32_t object, int32_t, int32_t, const float* x, const float* y,
                const float* z, const int32_t* codes, bool) {
  auto* c = static_cast<Check*>(user);
  ++c->draws;
  Verify(*c, object, 3, x, y, z);
  for (int k = 0; k < 3; ++k)
    if (codes[k] != kEdgeDrawn && codes[k] != kEdgeHidden) std::abort();
  if (z[0] < z[1] || z[1] < z[2]) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t settings = in.Byte();
  const int capacity = in.Byte() + ((settings & 0x80) ? 256 : 0);
  // Block sizes around the header's, and ones that end inside an item.
  const int64_t bytes = kDepthHeaderBytes + int64_t{capacity} * kDepthItemBytes -
                        ((settings & 0x40) ? 1 : 0) - ((settings & 0x20) ? kDepthHeaderBytes : 0);
  std::vector<double> block(size_t(bytes > 0 ? bytes : 0) / 8 + 2, 0.0);
  // Guard slots past the block: they must stay untouched.
  const size_t guard = size_t(bytes > 0 ? bytes : 0) / 8 + 1;
  block[guard] = 12345.0;
  DepthList* list = InitDepthList(block.data(), bytes, settings & 1);
  if ((bytes < kDepthHeaderBytes) != (list == nullptr)) std::abort();
  if (settings & 2) SetDepthListClip(list, -4, 12, -4, 12);

  Check check{0, 0, true};
  int32_t object = 0;
  while (!in.empty()) {
    const uint8_t kind = in.Byte();
    float v[9];
    const int coordinates = kind % 3 == 0 ? 3 : kind % 3 == 1 ? 6 : 9;
    for (int k = 0; k < coordinates; ++k) {
      v[k] = in.Coordinate();
      if (!std::isnan(v[k]) && !(std::fabs(v[k]) <= 1e6f)) check.finiteInput = false;
    }
    int result = 0;
    if (kind % 3 == 0) {
      result = AddDepthPoint(list, object, -1, 0, v[0], v[1], v[2]);
    } else if (kind % 3 == 1) {
      result = AddDepthLine(list, object, -1, 0, v[0], v[1], v[2], v[3], v[4], v[5]);
    } else if (kind & 0x80) {
      // A quad: the fourth vertex mirrors the second through the diagonal.
      const float w[3] = {v[0] + v[6] - v[3], v[1] + v[7] - v[4], v[2] + v[8] - v[5]};
      result = AddDepthQuad(list, object, -1, 0, v, v + 3, v + 6, w, kind & 8, kind & 16,
                            kind >> 3);
    } else {
      result = AddDepthTriangle(list, object, -1, 0, v, v + 3, v + 6, kind & 8, kind & 16,
                                kind >> 3);
    }
    if (result < 0 || result > 2 || (list == nullptr) != (result == kDepthNoList)) std::abort();
    ++object;
    if (DepthItemCount(list) > DepthListCapacityOf(list)) std::abort();
  }
  // Pieces name the object they were cut from.
  check.stored = object;
  const int32_t before = DepthItemCount(list);
  DrawDepthList(list, &OnPoint, &OnLine, &OnTriangle, &check);
  const int32_t after = DepthItemCount(list);
  if (after < before || after > DepthListCapacityOf(list)) std::abort();
  // Every item is drawn at least once; a piece drawn again after a later
  // cut counts again, but never more often than there are cuts to cause it.
  if (check.draws < after) std::abort();
  if (check.draws > int64_t{after} * (after - before + 1)) std::abort();
  if (block[guard] != 12345.0) std::abort();
  return 0;
}
