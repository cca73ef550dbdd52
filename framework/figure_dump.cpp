#include "framework/figure_dump.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "figures/display_list.h"
#include "figures/plot_memory.h"
#include "figures/styles.h"
#include "framework/framework_context.h"
#include "framework/instance_records.h"

namespace oxe {
namespace {

class Writer {
 public:
  Writer(DumpSink sink, void* user) : sink_(sink), user_(user) {}
  void Text(const char* text) { sink_(text, static_cast<int32_t>(std::strlen(text)), user_); }
  void Number(double v) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v);
    sink_(buffer, static_cast<int32_t>(end.ptr - buffer), user_);
  }
  void Numbers(const double* v, int64_t n) {
    for (int64_t k = 0; k < n; ++k) {
      if (k > 0) Text(" ");
      Number(v[k]);
    }
  }

 private:
  DumpSink sink_;
  void* user_;
};

void LetterOrNone(char* out, size_t size, const char* name, uint8_t letter) {
  if (letter == 0) std::snprintf(out, size, " %s=none", name);
  else std::snprintf(out, size, " %s=%c", name, static_cast<char>(letter));
}

void WriteStyle(Writer& w, const double* list, int64_t start, int slots) {
  if (slots == 0) {
    w.Text("-");
    return;
  }
  StyleRecord r;
  ReadObjectStyle(list, static_cast<int>(start), slots == 4, nullptr, &r);
  char text[160];
  char line[16];
  LetterOrNone(line, sizeof line, "line", r.LineStyle);
  std::snprintf(text, sizeof text, "width=%d%s flags=%d color=%08x fill=%08x",
                static_cast<int>(r.LineWidth), line, r.Flags, r.Color, r.FillColor);
  w.Text(text);
  if (slots == 4) return;
  char marker[16];
  LetterOrNone(marker, sizeof marker, "marker", r.Marker);
  std::snprintf(text, sizeof text, " size=%d%s edge=%08x face=%08x",
                static_cast<int>(r.MarkerSize), marker, r.MarkerEdgeColor, r.MarkerFaceColor);
  w.Text(text);
}

// The objects of the control-design commands that record a system carry no
// style; they show their data alone.
bool IsSystemObject(int type) { return type >= 21 && type <= 48; }

// The eigenvalue-region object ends in its colours packed as bytes: they
// show as three integers per colour.
void WriteSystemData(Writer& w, const double* data, int64_t length, int type) {
  if (type != 48 || length < 1) {
    w.Numbers(data, length);
    return;
  }
  const double n = data[0];
  // n, the n + 1 coefficients and the n x n matrix come before the count.
  const int64_t size = n >= 0 && n < 1e6 ? static_cast<int64_t>(n) : -1;
  const int64_t beforeCount = size >= 0 ? 2 + size * (size + 1) : -1;
  const double s = beforeCount >= 0 && beforeCount < length ? data[beforeCount] : -1;
  const int64_t colours = s >= 0 && s < 1e9 ? static_cast<int64_t>(s) : -1;
  const int64_t byteStart = beforeCount + 1 + colours;
  if (colours < 0 || byteStart + (3 * colours + 7) / 8 != length) {
    w.Numbers(data, length);
    return;
  }
  w.Numbers(data, byteStart);
  unsigned char bytes[3];
  for (int64_t j = 0; j < 3 * colours; j += 3) {
    std::memcpy(bytes, reinterpret_cast<const unsigned char*>(data + byteStart) + j, 3);
    for (int k = 0; k < 3; ++k) {
      w.Text(" ");
      w.Number(bytes[k]);
    }
  }
}

void WriteList(Writer& w, const double* list, int32_t n) {
  int64_t i = 0;
  while (i + 4 <= n) {
    const double* h = list + i;
    const double length = h[3];
    const int type = std::isfinite(h[0]) ? static_cast<int>(h[0]) : -1;
    const int slots = ObjectStyleSlots(type);
    // A damaged length: the rest is shown as it is.
    if (!(length >= slots) || length != std::floor(length) || i + 4 + length > n) {
      w.Numbers(h, n - i);
      w.Text("\n");
      return;
    }
    w.Numbers(h, 4);
    w.Text(" | ");
    if (IsSystemObject(type)) {
      WriteSystemData(w, h + 4, static_cast<int64_t>(length), type);
    } else {
      WriteStyle(w, list, i, slots);
      w.Text(" | ");
      w.Numbers(h + 4 + slots, static_cast<int64_t>(length) - slots);
    }
    w.Text("\n");
    i += 4 + static_cast<int64_t>(length);
  }
  if (i < n) {
    w.Numbers(list + i, n - i);
    w.Text("\n");
  }
}

}  // namespace

void DumpFigures(FrameworkContext* ctx, DumpSink sink, void* user) {
  Writer w(sink, user);
  double* pm = FrameworkPlotMemory(ctx);
  const int32_t count = GetInstanceCount(ctx);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t id = InstanceRecordAt(ctx, k)->id;
    int32_t data = 0, n = 0;
    if (!FindPlotBlock(pm, id, &data, &n)) continue;
    w.Text("figure ");
    w.Number(id);
    w.Text("\n");
    WriteList(w, PlotSlot(pm, data), n);
  }
}

}  // namespace oxe
