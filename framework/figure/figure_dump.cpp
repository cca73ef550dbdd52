#include "framework/figure/figure_dump.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "figures/display_list.h"
#include "figures/plot_memory.h"
#include "figures/styles.h"
#include "framework/framework_context.h"
#include "framework/instances/instance_records.h"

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

// Objects of texts, fonts and controls: no style part, and their text as
// one quoted item (", \ and bytes outside printable ASCII as \xHH).
bool IsTextControlObject(int type) {
  return type == 14 || (type >= 57 && type <= 61) || (type >= 66 && type <= 76);
}

bool SlotCount(double v, int64_t limit, int64_t* n) {
  if (!(v >= 0 && v <= double(limit)) || v != std::floor(v)) return false;
  *n = static_cast<int64_t>(v);
  return true;
}

// Where the object's text lies: the slot it starts at (from the object's
// start) and its bytes; false when the object has none or its counts do not
// fit the object.
bool FindObjectText(const double* o, int type, int64_t length, int64_t* start, int64_t* bytes) {
  const int64_t end = 4 + length;
  int64_t lengthSlot = -1;
  switch (type) {
    case 57: lengthSlot = 4; break;
    case 58: case 60: lengthSlot = 8; break;
    case 59: case 61: lengthSlot = 11; break;
    case 68: case 69: case 70: lengthSlot = 10; break;
    case 72: lengthSlot = 12; break;
    case 66: case 67: {
      int64_t p = 0;
      if (end <= 11 || !SlotCount(o[11], (end - 13) / 2, &p)) return false;
      lengthSlot = 12 + 2 * p;
      break;
    }
    case 73: {
      int64_t k = 0;
      if (end <= 4 || !SlotCount(o[4], end - 6, &k)) return false;
      lengthSlot = 5 + k;
      break;
    }
    case 71: {
      int64_t a = 0, b = 0;
      if (end < 18 || !SlotCount(o[7], 8 * (end - 18), &a) || !SlotCount(o[8], 8 * (end - 18), &b))
        return false;
      if (a + b > 8 * (end - 18)) return false;
      *start = 18;
      *bytes = a + b;
      return true;
    }
    case 75: {
      if (end <= 7) return false;
      const auto* name = reinterpret_cast<const char*>(o + 7);
      *start = 7;
      *bytes = static_cast<int64_t>(strnlen(name, static_cast<size_t>(8 * (end - 7))));
      return true;
    }
    default: return false;
  }
  if (lengthSlot >= end || !SlotCount(o[lengthSlot], 8 * (end - lengthSlot - 1), bytes))
    return false;
  *start = lengthSlot + 1;
  return true;
}

void WriteQuoted(Writer& w, const uint8_t* bytes, int64_t n) {
  w.Text("\"");
  for (int64_t k = 0; k < n; ++k) {
    const uint8_t c = bytes[k];
    char piece[8];
    if (c == '"' || c == '\\' || c < 0x20 || c > 0x7E) {
      std::snprintf(piece, sizeof piece, "\\x%02X", c);
    } else {
      piece[0] = static_cast<char>(c);
      piece[1] = 0;
    }
    w.Text(piece);
  }
  w.Text("\"");
}

void WriteTextControlObject(Writer& w, const double* o, int type, int64_t length) {
  w.Numbers(o, 4);
  w.Text(" | ");
  int64_t start = 0, bytes = 0;
  if (!FindObjectText(o, type, length, &start, &bytes)) {
    w.Numbers(o + 4, length);
    w.Text("\n");
    return;
  }
  w.Numbers(o + 4, start - 4);
  if (start > 4) w.Text(" ");
  WriteQuoted(w, reinterpret_cast<const uint8_t*>(o + start), bytes);
  w.Text("\n");
}

// The objects of the control-design commands that record a system, and the
// material, lights and sensors of a 3-D scene, carry no style; they show
// their data alone.
bool IsSystemObject(int type) { return (type >= 21 && type <= 48) || (type >= 18 && type <= 20); }

// A polygon mesh (code 17) ends in its vertex numbers packed two 32-bit
// integers a slot: they show as m p integers. False when the object's
// counts do not fit it.
bool WriteMeshData(Writer& w, const double* data, int64_t length) {
  if (length < 3) return false;
  const double flags = data[0], p = data[1], n = data[2];
  if (!(flags >= 0 && flags < 65536 && p >= 0 && n >= 0) || p != std::floor(p) ||
      n != std::floor(n) || flags != std::floor(flags) || n > double(length))
    return false;
  const int64_t bits = static_cast<int64_t>(flags), vertices = static_cast<int64_t>(n);
  const int64_t entries = bits & 0x80 ? 1 : vertices;
  int64_t before = 3 + 3 * vertices;
  if (bits & 0x10) before += 2;
  if (bits & 0x20) before += entries;
  if (bits & 0x40) before += 3 * entries;
  if (before >= length) return false;
  const double m = data[before];
  if (!(m >= 0) || m != std::floor(m) || m * p > 2.0 * double(length)) return false;
  const int64_t count = static_cast<int64_t>(m) * static_cast<int64_t>(p);
  if (before + 1 + count / 2 + 1 != length) return false;
  w.Numbers(data, before + 1);
  const auto* packed = reinterpret_cast<const int32_t*>(data + before + 1);
  for (int64_t k = 0; k < count; ++k) {
    w.Text(" ");
    w.Number(packed[k]);
  }
  return true;
}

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

// Images (codes 10 and 11) pack their samples, 8 bytes or 4 little-endian
// words a slot: they are shown one number a sample, without the bytes after
// the last. False when the object's slots do not hold what its counts say.
bool WriteImageSamples(Writer& w, const double* h, int64_t length) {
  const int type = static_cast<int>(h[0]);
  if ((type != 10 && type != 11) || length < 7) return false;
  const double flags = h[4], rows = h[5], columns = h[6];
  if (!(rows >= 0 && columns >= 0 && flags >= 0) || rows != std::floor(rows) ||
      columns != std::floor(columns))
    return false;
  const double width = type == 11 ? 2 : 1;
  const double samples = (static_cast<int64_t>(flags) & 1 ? 3 : 1) * rows * columns;
  if (samples * width > 8.0 * (static_cast<double>(length) - 7)) return false;
  w.Numbers(h + 4, 7);
  const auto* bytes = reinterpret_cast<const unsigned char*>(h + 11);
  for (int64_t k = 0; k < static_cast<int64_t>(samples); ++k) {
    w.Text(" ");
    w.Number(type == 11 ? bytes[2 * k] | bytes[2 * k + 1] << 8 : bytes[k]);
  }
  return true;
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
    if (IsTextControlObject(type)) {
      WriteTextControlObject(w, h, type, static_cast<int64_t>(length));
      i += 4 + static_cast<int64_t>(length);
      continue;
    }
    w.Numbers(h, 4);
    w.Text(" | ");
    if (IsSystemObject(type)) {
      WriteSystemData(w, h + 4, static_cast<int64_t>(length), type);
    } else {
      WriteStyle(w, list, i, slots);
      w.Text(" | ");
      const int64_t data = static_cast<int64_t>(length) - slots;
      const bool written = type == 17 ? WriteMeshData(w, h + 4 + slots, data)
                                      : WriteImageSamples(w, h, static_cast<int64_t>(length));
      if (!written) w.Numbers(h + 4 + slots, data);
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
