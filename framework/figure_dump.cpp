/*
 * Writes the figures' stored display lists as text through a caller's sink, one line per object.
 * The walk relies on each object's four-slot header, whose last slot gives the number of slots
 * that follow; style, image samples or plain numbers are decoded from those. Where a header cannot
 * be believed, the remaining slots are printed raw, so damaged data still shows up in the dump.
 */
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
  // The shortest text that reads back as the same double, independent of locale; it needs at most
  // 24 characters, so the buffer suffices. No NUL is written, hence the explicit length.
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

// A zero letter printed with %c would put a NUL into the text and cut off whatever follows it.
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
  // Four slots hold only the line and fill part, so there are no marker fields to show.
  if (slots == 4) return;
  char marker[16];
  LetterOrNone(marker, sizeof marker, "marker", r.Marker);
  std::snprintf(text, sizeof text, " size=%d%s edge=%08x face=%08x",
                static_cast<int>(r.MarkerSize), marker, r.MarkerEdgeColor, r.MarkerFaceColor);
  w.Text(text);
}

// Images (codes 10 and 11) pack their samples, 8 bytes or 4 little-endian
// words a slot: they are shown one number a sample, without the bytes after
// the last. False when the object's slots do not hold what its counts say.
bool WriteImageSamples(Writer& w, const double* h, int64_t length) {
  const int type = static_cast<int>(h[0]);
  if ((type != 10 && type != 11) || length < 7) return false;
  const double flags = h[4], rows = h[5], columns = h[6];
  // Written as a negated test so that NaN, which fails every comparison, is refused too.
  if (!(rows >= 0 && columns >= 0 && flags >= 0) || rows != std::floor(rows) ||
      columns != std::floor(columns))
    return false;
  const double width = type == 11 ? 2 : 1;
  // The product stays in double, so huge damaged counts cannot overflow before the size check. A 2
  // x 3 image of type 10 with flag bit 0 set has 18 samples; length 10 leaves 3 slots, 24 bytes,
  // and passes, while length 9 leaves 16 and fails.
  const double samples = (static_cast<int64_t>(flags) & 1 ? 3 : 1) * rows * columns;
  if (samples * width > 8.0 * (static_cast<double>(length) - 7)) return false;
  w.Numbers(h + 4, 7);
  const auto* bytes = reinterpret_cast<const unsigned char*>(h + 11);
  for (int64_t k = 0; k < static_cast<int64_t>(samples); ++k) {
    w.Text(" ");
    // Type 11 puts the low byte first: bytes 52 and 18 give 52 + 18 * 256 = 4660.
    w.Number(type == 11 ? bytes[2 * k] | bytes[2 * k + 1] << 8 : bytes[k]);
  }
  return true;
}

void WriteList(Writer& w, const double* list, int32_t n) {
  int64_t i = 0;
  while (i + 4 <= n) {
    const double* h = list + i;
    const double length = h[3];
    // Converting NaN or an infinity to int is undefined, so such a type becomes -1.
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
    WriteStyle(w, list, i, slots);
    w.Text(" | ");
    if (!WriteImageSamples(w, h, static_cast<int64_t>(length)))
      w.Numbers(h + 4 + slots, static_cast<int64_t>(length) - slots);
    w.Text("\n");
    // An object at slot 0 with length 6 puts the next header at slot 10.
    i += 4 + static_cast<int64_t>(length);
  }
  // One to three slots left over are too few for a header and are printed as they are.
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
    // An instance without a block in plot memory is left out entirely, its heading included.
    if (!FindPlotBlock(pm, id, &data, &n)) continue;
    w.Text("figure ");
    w.Number(id);
    w.Text("\n");
    WriteList(w, PlotSlot(pm, data), n);
  }
}

}  // namespace oxe
