// Contour plots on arbitrary grids: heights with NaN, infinities, ties and
// plateaus, limits, levels and filled styles, traced through PlotContours
// into a display-list window with poisoned slots beyond its capacity. Every
// trace must end, nothing may be written beyond the capacity, the fill must
// stay within it and each object's length must lead to the next.
//
// Input: rows and columns (2 bits each above 1, so 2..9 and up), a byte of
// flags (limits given, levels a count or a vector, a filled style,
// contour3, a small window), then the heights: a tag byte each, below 0xF0
// a small number (tag / 16, so that ties are frequent), 0xF0 NaN, 0xF1 and
// 0xF2 the infinities, else eight raw bytes; then the levels likewise.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "figures/contour_plots.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "framework/framework_context.h"
#include "shell/host/engine_host.h"
#include "shell/host/host_startup.h"

namespace {

using namespace oxe;

void Check(bool condition) {
  if (!condition) std::abort();
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  double Value() {
    const uint8_t tag = Byte();
    if (tag < 0xF0) return tag / 16.0;
    if (tag == 0xF0) return std::nan("");
    if (tag == 0xF1) return INFINITY;
    if (tag == 0xF2) return -INFINITY;
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits |= uint64_t(Byte()) << (8 * k);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

EngineHost& Host() {
  static EngineHost* host = [] {
    auto* made = new EngineHost(kFrameworkHeaderBytes + 53248, int64_t{64} << 20);
    Check(StartEngineHost(*made, HostParts{}) == 0);
    return made;
  }();
  return *host;
}

constexpr double kPoison = 12345.678;
constexpr int32_t kGuard = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const int rows = 2 + in.Byte() % 12, columns = 2 + in.Byte() % 12;
  const uint8_t flags = in.Byte();
  std::vector<double> z(size_t(rows) * columns);
  for (double& v : z) v = in.Value();
  std::vector<double> levels(flags & 2 ? 1 + in.Byte() % 6 : 1);
  for (double& v : levels) v = in.Value();
  const bool limits = flags & 1, filled = flags & 4, is3D = flags & 8;
  const int32_t capacity = flags & 16 ? 40 + in.Byte() : 20000;

  Check(Host().Run([&](FrameworkContext* c) {
    InterpContext* ctx = FrameworkInterp(c);
    double* re = nullptr;
    if (PushMatrix(ctx, rows, columns, &re, nullptr)) return 0;
    std::memcpy(re, z.data(), z.size() * sizeof(double));
    int nargin = 1;
    if (limits || levels.size() > 0 || filled) {
      if (PushMatrix(ctx, limits ? 1 : 0, limits ? 4 : 0, &re, nullptr)) return 0;
      if (limits)
        for (int k = 0; k < 4; ++k) re[k] = in.Value();
      if (PushMatrix(ctx, 1, int(levels.size()), &re, nullptr)) return 0;
      std::memcpy(re, levels.data(), levels.size() * sizeof(double));
      nargin = 3;
    }
    if (filled) {
      const int32_t dims[2] = {1, 3};
      uint16_t* chars = nullptr;
      if (PushCharArray(ctx, 2, dims, &chars)) return 0;
      chars[0] = 'r';
      chars[1] = ',';
      chars[2] = 'f';
      nargin = 4;
    }
    std::vector<double> list(size_t(capacity) + kGuard, kPoison);
    int32_t fill = 0;
    const PlotWindow window{list.data(), capacity, &fill};
    SubplotRecord s;
    std::memset(&s, 0, sizeof s);
    InitSubplot(&s);
    const int status = PlotContours(ctx, nargin, &s, is3D, window, nullptr);
    if (status != 0) DeleteValues(ctx, 0, nargin);
    Check(fill >= 0 && fill <= capacity);
    for (int32_t k = capacity; k < capacity + kGuard; ++k) Check(list[size_t(k)] == kPoison);
    for (int32_t at = 0; at < fill;) {
      const double length = list[size_t(at) + 3];
      Check(length >= 0 && at + 4 + length <= fill);
      at += 4 + int32_t(length);
    }
    return 0;
  }) == 0);
  return 0;
}
