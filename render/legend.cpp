#include "render/legend.h"

#include <cmath>
#include <initializer_list>

#include "figures/drawing_callbacks.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "render/display_list_walk.h"
#include "render/figure_style_entries.h"
#include "render/line_objects.h"
#include "render/styled_lines.h"
#include "render/text_objects.h"

namespace oxe {

namespace {

constexpr uint32_t kLegendLeft = 0x400000, kLegendBottom = 0x800000;
// The legend's x when it has no position of its own.
constexpr double kNoLegendPosition = -1e9;
constexpr uint32_t kNoFigureShade = 0xFF636363;
// Slots of a legend object from its type slot.
constexpr int32_t kEntrySlot = 10, kSlotsPerEntry = 8;
// A line sample is this many layout units long: more than a whole period of
// the dash patterns (a dash, its gap and the next dash show), with room for
// a marker in its middle that stays clear of the text.
constexpr double kSampleLengthUnits = 4;

// The length of the sample column: a line sample, never shorter than the
// square of a filled sample.
double SampleLength(double ux, double side) { return std::fmax(kSampleLengthUnits * ux, side); }

// Line `index` of the text: its start and length; empty past the last line.
int TextLine(const char* text, int length, int index, const char** start) {
  int at = 0;
  for (int i = 0; i < index && at <= length; ++i) {
    while (at < length && text[at] != '\n') ++at;
    ++at;
  }
  if (at > length) {
    *start = text;
    return 0;
  }
  int end = at;
  while (end < length && text[end] != '\n') ++end;
  *start = text + at;
  return end - at;
}

void SelectFont(const FigureStyleTable* figureStyle, int font, const DrawingCallbacks* cb,
                void* user) {
  if (!cb->font) return;
  if (figureStyle) {
    SelectTextFont(&figureStyle->fonts[font], nullptr, cb, user);
  } else {
    cb->font(nullptr, 0, 0, nullptr, user);
  }
}

// The colour of a moved legend's old place: per byte a quarter of the way
// from the box's fill to its line colour.
uint32_t ShadeColor(const FigureStyleTable* figureStyle) {
  if (!figureStyle) return kNoFigureShade;
  const StyleRecord& legend = figureStyle->styles[kStyleLegend];
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t line = (legend.color >> shift) & 0xFF, fill = (legend.fillColor >> shift) & 0xFF;
    out |= ((line + 3 * fill) / 4) << shift;
  }
  return out;
}

void DrawBox(double cx, double cy, double hw, double hh, const StyleRecord* style,
             const DrawingCallbacks* cb, void* user) {
  const double x0 = cx - hw, x1 = cx + hw, y0 = cy - hh, y1 = cy + hh;
  const double x[5] = {x0, x0, x1, x1, x0}, y[5] = {y0, y1, y1, y0, y0};
  cb->polyline(x, y, 5, style, user);
}

}  // namespace

bool LayoutLegend(const SubplotRecord* s, int entries, int textLength, const char* text,
                  bool framed, const DrawingCallbacks* cb, void* user, double* centreX,
                  double* centreY, double* halfWidth, double* halfHeight, double* sampleX,
                  double* firstRowY, double* rowStep, double* sampleSize) {
  const double ux = cb->layoutUnit[0], uy = cb->layoutUnit[1];
  const double px0 = s->plotArea[0], px1 = s->plotArea[1];
  const double py0 = s->plotArea[2], py1 = s->plotArea[3];
  double widest = 0, h = 0, side = 0;
  if (cb->textExtent) {
    for (int i = 0; i < entries; ++i) {
      const char* line;
      const int n = TextLine(text, textLength, i, &line);
      double w = 0, height = 0;
      cb->textExtent(line, n, &w, &height, nullptr, nullptr, user);
      widest = std::fmax(widest, w);
      h = std::fmax(h, height);
    }
    double height = 0;
    cb->textExtent("M", 1, nullptr, &height, nullptr, nullptr, user);
    side = height / 2;
  } else {
    int characters = 0;
    for (int i = 0; i < entries; ++i) {
      const char* line;
      const int n = TextLine(text, textLength, i, &line);
      if (n > characters) characters = n;
    }
    widest = characters * ux;
    side = ux;
    h = std::fabs(py0 - s->subplotRect[2]);
  }
  // Half a unit before the sample and after the text, a whole unit between
  // them.
  const double length = SampleLength(ux, side);
  const double W = 2 * ux + length + widest, H = entries * h + uy;
  const double mx = framed ? 2 * ux : 2, my = framed ? 2 * uy : 2;
  // Also false when the plot area or the metrics are not numbers.
  if (!(W <= (px1 - px0) - mx && H <= std::fabs(py0 - py1) - my)) return false;

  const double dx = framed ? ux : 1, dy = framed ? uy : 1;
  const uint32_t options = s->optionWord;
  const double cx = (options & kLegendLeft) ? px0 + dx + W / 2 : px1 - dx - W / 2;
  double cy, first, step;
  if (py0 < py1) {
    const double top = (options & kLegendBottom) ? py1 - uy - dy - entries * h : py0 + dy;
    cy = top + H / 2;
    first = top + (h + uy) / 2;
    step = h;
  } else {
    const double top = (options & kLegendBottom) ? py1 + uy + dy + entries * h : py0 - dy;
    cy = top - H / 2;
    first = top - (h + uy) / 2;
    step = -h;
  }
  // A plot area that is not finite has no corner to put the legend in.
  const double sample = cx - W / 2 + (ux + length) / 2;
  for (double v : {cx, cy, W, H, sample, first, step})
    if (!std::isfinite(v)) return false;
  if (centreX) *centreX = cx;
  if (centreY) *centreY = cy;
  if (halfWidth) *halfWidth = W / 2;
  if (halfHeight) *halfHeight = H / 2;
  if (sampleX) *sampleX = sample;
  if (firstRowY) *firstRowY = first;
  if (rowStep) *rowStep = step;
  if (sampleSize) *sampleSize = side;
  return true;
}

void DrawLegend(const SubplotRecord* s, int entries, int textLength, const char* text,
                const double* entryStyles, bool framed, const FigureStyleTable* figureStyle,
                double* centreX, double* centreY, double* halfWidth, double* halfHeight,
                const DrawingCallbacks* cb, void* user) {
  if (!cb || !cb->polyline) return;
  SelectFont(figureStyle, kFontLegend, cb, user);
  double sampleX, rowY, rowStep, side;
  if (!LayoutLegend(s, entries, textLength, text, framed, cb, user, centreX, centreY, halfWidth,
                    halfHeight, &sampleX, &rowY, &rowStep, &side)) {
    *halfWidth = *halfHeight = 0;
    if (figureStyle) SelectFont(figureStyle, kFontFigure, cb, user);
    return;
  }
  double cx = *centreX, cy = *centreY;
  const double hw = *halfWidth, hh = *halfHeight;

  // A dragged legend: its automatic place stays shaded and the box moves
  // so that its top-left corner is at the position. A position that is not
  // finite or lies beyond what a device is given counts as none.
  const double limit = CoordinateLimit(s);
  const double px = s->legendX, py = s->legendY;
  if (px != kNoLegendPosition && std::fabs(px) <= limit && std::fabs(py) <= limit) {
    StyleRecord shade;
    InitStyleRecord(&shade);
    shade.lineStyle = 0;
    shade.flags = StyleFill;
    shade.fillColor = ShadeColor(figureStyle);
    DrawBox(cx, cy, hw, hh, &shade, cb, user);
    const double top = s->plotArea[2] < s->plotArea[3] ? cy - hh : cy + hh;
    const double moveX = px - (cx - hw), moveY = py - top;
    cx += moveX;
    cy += moveY;
    sampleX += moveX;
    rowY += moveY;
    *centreX = cx;
    *centreY = cy;
  }

  StyleRecord box;
  if (figureStyle) {
    box = figureStyle->styles[kStyleLegend];
  } else {
    InitStyleRecord(&box);
  }
  DrawBox(cx, cy, hw, hh, &box, cb, user);

  const StyleRecord* defaults = figureStyle ? &figureStyle->styles[kStyleDraw] : nullptr;
  const double ux = cb->layoutUnit[0];
  const double length = SampleLength(ux, side);
  for (int i = 0; i < entries; ++i, rowY += rowStep) {
    // The entry's eight slots read as if they followed a header of their own.
    double entry[4 + kSlotsPerEntry] = {};
    for (int k = 0; k < kSlotsPerEntry; ++k) entry[4 + k] = entryStyles[kSlotsPerEntry * i + k];
    StyleRecord style;
    ReadObjectStyle(entry, 0, false, defaults, &style);
    const uint8_t lineStyle = style.lineStyle, marker = style.marker;
    style.lineStyle = 0;
    style.marker = 0;
    if (style.flags & StyleFill) {
      const double h = side / 2;
      const double x[4] = {sampleX - h, sampleX + h, sampleX + h, sampleX - h};
      const double y[4] = {rowY - h, rowY - h, rowY + h, rowY + h};
      cb->polyline(x, y, 4, &style, user);
    }
    StyleRecord part = style;
    part.flags &= static_cast<uint8_t>(~StyleFill);
    if (lineStyle != 0) {
      part.lineStyle = lineStyle;
      const double x[2] = {sampleX - length / 2, sampleX + length / 2}, y[2] = {rowY, rowY};
      cb->polyline(x, y, 2, &part, user);
      part.lineStyle = 0;
    }
    if (marker != 0) {
      part.marker = marker;
      DrawStyledPolyline(&sampleX, &rowY, 1, &part, cb, user);
    }
    if (cb->text) {
      const char* line;
      const int n = TextLine(text, textLength, i, &line);
      cb->text(sampleX + length / 2 + ux, rowY, line, n, 1, nullptr, user);
    }
  }
  if (figureStyle) SelectFont(figureStyle, kFontFigure, cb, user);
}

// The renderer's action for a legend object, drawn when the subplot shows
// its legend. The counts come from the list: n entries of eight slots and t
// text bytes must fit the object.
void DrawLegend(double* list, const ListObject& object, ControlPass* pass,
                const DrawingCallbacks* cb, void* user) {
  const SubplotRecord* s = pass->subplot;
  if (!(s->optionWord & OptionLegend) || object.length < kEntrySlot - 4) return;
  double* o = list + object.at;
  const int64_t slots = int64_t{object.length} + 4;
  int32_t n = 0, t = 0;
  if (!ReadSlotCount(o[4], (slots - kEntrySlot) / kSlotsPerEntry, &n)) return;
  const int64_t textSlot = kEntrySlot + int64_t{kSlotsPerEntry} * n;
  if (!ReadSlotCount(o[5], (slots - textSlot) * 8, &t)) return;
  const bool framed = s->scaleValid && (s->optionWord & OptionFrame);
  const char* text = reinterpret_cast<const char*>(o + textSlot);
  DrawLegend(s, n, t, text, o + kEntrySlot, framed, pass->figureStyle, &o[6], &o[7], &o[8], &o[9],
             cb, user);
}

}  // namespace oxe
