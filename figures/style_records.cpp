// Default style and font records and the default figure style table.
#include <cstring>

#include "figures/display_list.h"
#include "figures/styles.h"

namespace oxe {

// The assignment resets every field first, so callers may pass an uninitialised record, and fields
// not set below keep the value of a fresh StyleRecord. The default-colour flag marks the black
// colours as not chosen by the user, which the shape commands test before putting in a cycle
// colour.
void InitStyleRecord(StyleRecord* style) {
  *style = StyleRecord{};
  style->lineStyle = '_';
  style->flags = StyleDefaultColor;
  style->color = kColorBlack;
  style->fillColor = kColorBlack;
  style->markerEdgeColor = kColorBlack;
  style->markerFaceColor = kColorWhite;
}

void InitFontRecord(FontRecord* font) {
  *font = FontRecord{};
  font->color = kColorBlack;
  font->flags = FontNoColor;
}

namespace {

// The fields stand in the order of the table rows. A row's position is its style index, shared by
// the record in FigureStyleTable and by FigureStyleName, so rows cannot be reordered on their own;
// PlotCircles, for one, takes index 0 as its base style.
struct DefaultStyle {
  const char* name;
  uint8_t lineStyle, flags, reserved;
  uint32_t color, fill, edge, face;
};

// Backgrounds are filled shapes without a line; the grids use the plain line
// letter that devices draw solid.
constexpr DefaultStyle kDefaultStyles[kFigureStyleCount] = {
    {"draw", '_', 0x01, 0, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF},
    {"winbg", 0, 0x04, 1, 0xFFEEEEEE, 0xFFEEEEEE, 0xFF000000, 0xFFEEEEEE},
    {"plotbg", 0, 0x04, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF},
    {"controlbg", 0, 0x04, 1, 0xFFEEEEEE, 0xFFEEEEEE, 0xFF000000, 0xFFEEEEEE},
    {"grid", 'n', 0x00, 0, 0xFFC0C0C0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
    {"xygrid", 'n', 0x00, 0, 0xFFC0C0C0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
    {"frame", '_', 0x01, 0, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF},
    {"hilight", '_', 0x01, 0, 0xFF0000FF, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF},
    {"legend", '_', 0x05, 3, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
    {"scaleoverview", 0, 0x04, 1, 0xFFC0C0C0, 0xFFC0C0C0, 0xFF000000, 0xFFC0C0C0},
};

// The order matches the fonts array of the figure style table; entry 0 is the one made bold below.
constexpr const char* kFontNames[kFigureFontCount] = {"titlefont", "labelfont", "legendfont",
                                                      "figfont", "controlfont"};

}  // namespace

// Builds the whole table locally and copies it over the destination in one go, so nothing of the
// old contents survives. Line width, marker and marker size are not in the default rows and stay
// as table{} sets them.
void CopyDefaultFigureStyles(FigureStyleTable* destination) {
  FigureStyleTable table{};
  for (int i = 0; i < kFigureStyleCount; ++i) {
    const DefaultStyle& d = kDefaultStyles[i];
    StyleRecord& s = table.styles[i];
    s.lineStyle = d.lineStyle;
    s.flags = d.flags;
    s.reserved = d.reserved;
    s.color = d.color;
    s.fillColor = d.fill;
    s.markerEdgeColor = d.edge;
    s.markerFaceColor = d.face;
  }
  for (int i = 0; i < kFigureFontCount; ++i) {
    InitFontRecord(&table.fonts[i]);
    if (i == 0) table.fonts[i].flags |= FontBold;
  }
  std::memcpy(destination, &table, sizeof table);
}

// An index outside the table gives null, so a caller can loop until null to list the names.
const char* FigureStyleName(int index) {
  return index >= 0 && index < kFigureStyleCount ? kDefaultStyles[index].name : nullptr;
}

const char* FigureFontName(int index) {
  return index >= 0 && index < kFigureFontCount ? kFontNames[index] : nullptr;
}

// --- Object style slots --------------------------------------------------------------
// Each slot is a double; the byte-valued fields are written into its leading
// bytes in memory order and the other bytes are left as they were.

namespace {


void PutBytes(double* slot, const void* bytes, size_t count) { std::memcpy(slot, bytes, count); }
template <typename T>
T GetBytes(const double* slot) {
  T value;
  std::memcpy(&value, slot, sizeof value);
  return value;
}

}  // namespace

// Widths and sizes are stored as ordinary numbers, the other fields as raw bytes. The short form
// stops after four slots because the object's own data begins there: in a circle object the next
// slot is the count.
void WriteObjectStyle(double* list, int objectStart, const StyleRecord* style, bool shortForm) {
  double* s = list + objectStart + kObjectHeaderSlots;
  s[0] = style->lineWidth;
  const uint8_t lineAndFlags[2] = {style->lineStyle, style->flags};
  PutBytes(&s[1], lineAndFlags, 2);
  PutBytes(&s[2], &style->color, 4);
  PutBytes(&s[3], &style->fillColor, 4);
  if (shortForm) return;
  s[4] = style->markerSize;
  PutBytes(&s[5], &style->marker, 1);
  PutBytes(&s[6], &style->markerEdgeColor, 4);
  PutBytes(&s[7], &style->markerFaceColor, 4);
}

namespace {

// The integer part of a stored double; values that no int32 holds (a list
// written by hand or damaged) saturate instead of converting undefinedly.
int32_t SlotInteger(double v) {
  // NaN must be caught first: both range tests are false for it, and it would reach the cast.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

// The inverse of WriteObjectStyle, and shortForm has to match the one used for writing, or the
// object's data would be read as marker fields. In the short form the marker fields come from the
// defaults. The result is built in a local record, so defaults and out may be the same record.
void ReadObjectStyle(const double* list, int objectStart, bool shortForm,
                     const StyleRecord* defaults, StyleRecord* out) {
  StyleRecord r;
  if (defaults) r = *defaults; else InitStyleRecord(&r);
  const double* s = list + objectStart + kObjectHeaderSlots;
  r.lineWidth = SlotInteger(s[0]);
  const auto lineAndFlags = GetBytes<uint16_t>(&s[1]);
  // The two bytes were written line style first, so on a little-endian machine the style is the
  // low byte: '_' (0x5F) with flags 0x01 reads back as 0x015F.
  r.lineStyle = static_cast<uint8_t>(lineAndFlags & 0xFF);
  r.flags = static_cast<uint8_t>(lineAndFlags >> 8);
  // With the default-colour flag set, the stored colours are skipped and those of the defaults
  // stay, except that a full-form object with a marker gets a black edge and a white face.
  const bool ownColors = (r.flags & StyleDefaultColor) == 0;
  if (ownColors) {
    r.color = GetBytes<uint32_t>(&s[2]);
    r.fillColor = GetBytes<uint32_t>(&s[3]);
  }
  if (!shortForm) {
    r.markerSize = SlotInteger(s[4]);
    r.marker = GetBytes<uint8_t>(&s[5]);
    if (ownColors) {
      r.markerEdgeColor = GetBytes<uint32_t>(&s[6]);
      r.markerFaceColor = GetBytes<uint32_t>(&s[7]);
    } else if (r.marker != 0) {
      r.markerEdgeColor = kColorBlack;
      r.markerFaceColor = kColorWhite;
    }
  }
  *out = r;
}

}  // namespace oxe
