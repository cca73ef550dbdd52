// Elementary operations of the subplot record.
#include "figures/subplot_record.h"

#include <cmath>
#include <cstring>

#include "figures/drawing_callbacks.h"
#include "figures/styles.h"
#include "figures/subplot_scale.h"

namespace oxe {
namespace {

// Fills, resets and edits a caller-owned SubplotRecord in place; the record is the only state
// these functions share. InitSubplot and ResetSubplotScale both run through InitFields, which
// leaves the limits inverted and the scale invalid. UpdateSubplotMetrics then measures text and
// passes margins to SetSubplotMargins, which lays out the plot area and recomputes the window
// transform. Several setters, among them SetDefaultLimits, ResetAxisLimits and
// SetSubplotScaleFlags, only store values, so the transform follows at the next
// ComputeScaleFactors.
constexpr double kEmptyMin = 1e30, kEmptyMax = -1e30;
constexpr int kMaxXLabel = 125;

// A negative length means NUL-terminated text, scanned for at most bound bytes, so a missing
// terminator is harmless up to there. A length of 0 or more is taken at its word and only clipped:
// the caller must own that many readable bytes. Null text counts as empty.
int BoundedLength(const char* text, int length, int bound) {
  if (!text) return 0;
  if (length < 0) return static_cast<int>(strnlen(text, static_cast<size_t>(bound)));
  return length < bound ? length : bound;
}

// The gaps and unused doubles, which no operation reads, start as 0 so that
// two images of the same state are equal byte for byte.
void ClearFreeBytes(SubplotRecord* s) {
  std::memset(s->gap1, 0, sizeof s->gap1);
  std::memset(s->gap21, 0, sizeof s->gap21);
  std::memset(s->unused88, 0, sizeof s->unused88);
  std::memset(s->gap307, 0, sizeof s->gap307);
  std::memset(s->gap389, 0, sizeof s->gap389);
  std::memset(s->gap396, 0, sizeof s->gap396);
  std::memset(s->gap473, 0, sizeof s->gap473);
  std::memset(s->gap489, 0, sizeof s->gap489);
  std::memset(s->gap737, 0, sizeof s->gap737);
  std::memset(s->gap1017, 0, sizeof s->gap1017);
  std::memset(s->gap1057, 0, sizeof s->gap1057);
}

// keepGeometry spares the rectangles, margins and character metrics; keepOptions spares the option
// words, the legend position and the options-fixed byte. Everything else assigned here is reset in
// both cases, including title, labels and camera.
void InitFields(SubplotRecord* s, bool keepGeometry, bool keepOptions) {
  ClearFreeBytes(s);
  s->scaleValid = 0;
  for (int& state : s->axisState) state = AxisNoLimits;
  s->scaleInitialised = 0;
  s->drawn = 0;
  if (!keepGeometry) {
    const double rect[4] = {0, 1000, 0, 1000};
    std::memcpy(s->plotArea, rect, sizeof rect);
    std::memcpy(s->subplotRect, rect, sizeof rect);
    for (double& m : s->margins) m = 0;
    // The character sizes below are provisional; the stale mark stays until SetSubplotMargins
    // clears it.
    s->metricsStale = 1;
    s->charWidth = 12.0;
    s->labelLineHeight = 20.0;
    s->titleLineHeight = 20.0;
  }
  s->minTickSpacing = 10.0;
  s->xZoomLimitsRecorded = 0;
  s->yZoomLimitsRecorded = 0;
  for (int i = 0; i < 4; ++i) {
    // Minimum above maximum marks an axis without data. With x in this state ComputeScaleFactors
    // returns false and does not mark the scale valid.
    s->currentMin[i] = s->commandedMin[i] = kEmptyMin;
    s->currentMax[i] = s->commandedMax[i] = kEmptyMax;
  }
  s->xOffset = 0;
  s->xFactor = 1.0;
  s->yOffset = 0;
  s->yFactor = 1.0;
  s->changeableScaleFlags = 0;
  s->scaleFlags = 0;
  s->is3D = 0;
  InitSubplotCamera(s);
  ComputeSubplotLayout(s);
  s->polar = 0;
  s->dataToAltY = 0;
  s->altYTransform = 0;
  s->altYAxisShown = 0;
  for (double& f : s->tickValueFactors) f = 1.0;
  s->majorTickLength = 4.0;
  s->minorTickLength = 2.0;
  if (!keepOptions) {
    s->applicableOptions = 0;
    s->optionWord = OptionDefault;
    s->legendX = -1e9;
    s->legendY = -1e9;
    s->optionsFixed = 0;
  }
  // Whole buffers rather than their first bytes: readers stop at the first
  // NUL anyway, and a reset record then equals a fresh one.
  std::memset(s->labels, 0, sizeof s->labels);
  std::memset(s->title, 0, sizeof s->title);
  s->overviewShown = 0;
  s->overviewState = 0;
  for (double& v : s->overview) v = 0;
}

}  // namespace

void InitSubplot(SubplotRecord* s) { InitFields(s, false, false); }

// The second flag of InitFields means keep, hence the negation. Geometry is kept, so metrics that
// were valid stay valid and need no new measurement.
void ResetSubplotScale(SubplotRecord* s, bool resetOptions) {
  InitFields(s, true, !resetOptions);
}

// Puts the eye at (-3, -2, 1) looking at the origin with z up, and leaves target, view point, up
// vector and view angle on automatic. It does not recompute the view itself; InitFields calls
// ComputeSubplotLayout right after it.
void InitSubplotCamera(SubplotRecord* s) {
  s->cameraFlags = CameraAutoTarget | CameraAutoViewPoint | CameraAutoUp | CameraAutoViewAngle;
  const double position[3] = {-3, -2, 1}, up[3] = {0, 0, 1};
  std::memcpy(s->cameraPosition, position, sizeof position);
  for (double& t : s->cameraTarget) t = 0;
  std::memcpy(s->upVector, up, sizeof up);
  s->orthographic = 1;
  s->viewFactor = 1.0;
  s->autoDataAspect = 1;
  for (double& a : s->dataAspect) a = 1.0;
}

// --- Metrics -----------------------------------------------------------------------

void RequestSubplotMetrics(SubplotRecord* s) { s->metricsStale = 1; }

bool SubplotMetricsValid(const SubplotRecord* s) { return s->metricsStale == 0; }

void SetSubplotFontMetrics(SubplotRecord* s, double charWidth, double labelLineHeight,
                           double titleLineHeight) {
  // When y0 lies above y1 in value, line heights are stored negative so that adding a title margin
  // to y0 still moves into the rectangle. With y0 = 1000, height 12 and factor 1.5,
  // SetSubplotViewport gets 1000 - 18 = 982. It flips the signs itself if the direction changes
  // later.
  const bool flipped = s->plotArea[2] > s->plotArea[3];
  s->charWidth = charWidth;
  s->labelLineHeight = flipped ? -std::fabs(labelLineHeight) : labelLineHeight;
  s->titleLineHeight = flipped ? -std::fabs(titleLineHeight) : titleLineHeight;
}

// Size, colour and name are resolved separately, each from the fallback when the font leaves it
// open (size 0, FontNoColor, empty name). The flags come from the font alone. A null name or
// colour reaches the callback when neither record supplies one.
void SelectTextFont(const FontRecord* font, const FontRecord* fallback,
                    const DrawingCallbacks* callbacks, void* user) {
  if (!callbacks || !callbacks->font || !font) return;
  const double size = font->size != 0 || !fallback ? font->size : fallback->size;
  const uint32_t* color = nullptr;
  if (!(font->flags & FontNoColor)) {
    color = &font->color;
  } else if (fallback && !(fallback->flags & FontNoColor)) {
    color = &fallback->color;
  }
  const char* name = nullptr;
  if (font->name[0]) {
    name = font->name;
  } else if (fallback && fallback->name[0]) {
    name = fallback->name;
  }
  callbacks->font(name, size, font->flags, color, user);
}

// Takes the extent of a single "0" as the character cell, then derives the margins from it.
// Without a textExtent callback the cell is 10 by 12 for both fonts.
void UpdateSubplotMetrics(SubplotRecord* s, const FontRecord* labelFont,
                          const FontRecord* titleFont, const DrawingCallbacks* callbacks,
                          void* user) {
  double charWidth = 10.0, labelHeight = 12.0, titleHeight = 12.0;
  if (callbacks && callbacks->textExtent) {
    double width = 0, height = 0;
    // Both font records are needed to select fonts; otherwise one measurement in whatever font is
    // current serves labels and title alike.
    if (callbacks->font && labelFont && titleFont) {
      callbacks->font(titleFont->name, titleFont->size, titleFont->flags, &titleFont->color, user);
      callbacks->textExtent("0", 1, nullptr, &height, nullptr, nullptr, user);
      titleHeight = height;
      // The label font comes second, so it is the one left selected. The title height has to be
      // saved before this point because height is reused.
      callbacks->font(labelFont->name, labelFont->size, labelFont->flags, &labelFont->color, user);
      callbacks->textExtent("0", 1, &width, &height, nullptr, nullptr, user);
      charWidth = width;
      labelHeight = height;
    } else {
      callbacks->textExtent("0", 1, &width, &height, nullptr, nullptr, user);
      charWidth = width;
      labelHeight = titleHeight = height;
    }
  }
  // Must precede SetSubplotMargins, which multiplies the margin factors by these sizes and clears
  // the stale mark.
  SetSubplotFontMetrics(s, charWidth, labelHeight, titleHeight);
  if (callbacks) {
    const double* f = callbacks->marginFactors;
    SetSubplotMargins(s, f[0], f[1], f[2], f[3]);
  } else {
    // With the 10 by 12 cell, a rectangle of 0..1000 both ways, margins switched on and no
    // alternate y axis, the plot area becomes 50..995 by 18..982.
    SetSubplotMargins(s, 5.0, 0.5, 1.5, 1.5);
  }
}

// --- Option and scale-flag words ---------------------------------------------------

void MarkPlotOptionsSet(SubplotRecord* s) { s->optionsFixed = 1; }

// Storing 0 makes the next SetScaleCommandFlags take its flags whole and recompute the transform,
// as on a first drawing.
void SetScaleInitialised(SubplotRecord* s, uint8_t value) { s->scaleInitialised = value; }

void SetApplicableOptions(SubplotRecord* s, uint32_t word) { s->applicableOptions = word; }

uint32_t GetSubplotStyleFlags(const SubplotRecord* s) {
  uint32_t flags = 0;
  // 0x80000 in this constant is OptionFrame, so the frame is reported only with a valid scale.
  if (s->scaleValid) flags = 0x80084u | (s->is3D ? 0x1000u : 0u);
  // The mask leaves out OptionFrame and OptionLabel: these two follow from the record's state, not
  // from the applicable word.
  flags |= s->applicableOptions & 0xE70000u;
  if (s->title[0] && (s->optionWord & OptionMargin)) flags |= OptionLabel;
  return flags | OptionMargin;
}

void SetSubplotOptionFlags(SubplotRecord* s, uint32_t value, uint32_t mask) {
  const uint32_t old = s->optionWord;
  s->optionWord = (old & ~mask) | (value & mask);
  // The margin bit decides whether SetSubplotViewport insets the plot area, so a real change lays
  // the unchanged rectangle out again. Setting a bit to the value it already has costs no layout.
  if ((old ^ s->optionWord) & (OptionMargin | OptionFrame)) {
    const double* r = s->subplotRect;
    SetSubplotViewport(s, r[0], r[1], r[2], r[3]);
  }
}

// Hides the frame without a valid scale and the label without a title, but leaves the stored word
// alone. Writing the result back under a full mask would therefore lose those choices.
uint32_t GetSubplotOptionFlags(const SubplotRecord* s) {
  uint32_t word = s->optionWord;
  if (!s->scaleValid) word &= ~static_cast<uint32_t>(OptionFrame);
  if (!s->title[0]) word &= ~static_cast<uint32_t>(OptionLabel);
  return word;
}

// The applicable bits are replaced on every call, the grid style only while optionsFixed is 0.
// MarkPlotOptionsSet closes that door early; a reset that includes the options opens it again.
void SetPlotGridDefaults(SubplotRecord* s, uint32_t applicableBits, uint32_t gridStyle) {
  s->applicableOptions = applicableBits;
  if (!s->optionsFixed) {
    s->optionWord = (s->optionWord & ~static_cast<uint32_t>(OptionGridStyle)) |
                    (gridStyle & OptionGridStyle);
    s->optionsFixed = 1;
  }
}

// Bits outside mask keep their value. Offsets and factors are not touched here.
void SetSubplotScaleFlags(SubplotRecord* s, uint32_t value, uint32_t mask) {
  s->scaleFlags = (s->scaleFlags & ~mask) | (value & mask);
}

void GetSubplotScaleFlags(const SubplotRecord* s, uint32_t* flags) {
  if (flags) *flags = s->scaleFlags;
}

void SetScaleCommandFlags(SubplotRecord* s, uint32_t changeableMask, uint32_t flags) {
  s->changeableScaleFlags = changeableMask;
  // Only the bits in ScaleUserChangeable (0x13) are kept from the record. Stored 0x1 and commanded
  // 0x42 give 0x40 | 0x1 = 0x41: equal scales from the command, logarithmic x from the user.
  if (s->scaleInitialised) {
    // The user's choice of logarithmic axes survives every redraw.
    s->scaleFlags = (flags & ~static_cast<uint32_t>(ScaleUserChangeable)) |
                    (s->scaleFlags & ScaleUserChangeable);
  } else {
    // Stored before ComputeScaleFactors runs, because that reads the equal and pixel bits from the
    // record.
    s->scaleFlags = flags;
    ComputeScaleFactors(s, true, kAutomaticMargin);
    s->scaleInitialised = 1;
  }
}

void SetScaleOptionMask(SubplotRecord* s, uint32_t mask) { s->changeableScaleFlags = mask; }

uint32_t GetScaleOptionMask(const SubplotRecord* s) { return s->changeableScaleFlags; }

// --- Data aspect, tick factors, default limits --------------------------------------

void SetSubplotDataAspect(SubplotRecord* s, const double* aspect) {
  if (!aspect) {
    s->autoDataAspect = 1;
  } else {
    s->autoDataAspect = 0;
    std::memcpy(s->dataAspect, aspect, sizeof s->dataAspect);
  }
  ComputeSubplotLayout(s);
}

// The three values are copied out even when the aspect is automatic; the return value tells the
// cases apart.
bool GetSubplotDataAspect(const SubplotRecord* s, double* aspect) {
  if (aspect) std::memcpy(aspect, s->dataAspect, sizeof s->dataAspect);
  return !s->autoDataAspect;
}

void SetSubplotScaleFactors(SubplotRecord* s, double x, double y, double z) {
  s->tickValueFactors[0] = x;
  s->tickValueFactors[1] = y;
  s->tickValueFactors[2] = z;
}

void GetSubplotScaleFactors(const SubplotRecord* s, double* x, double* y, double* z) {
  if (x) *x = s->tickValueFactors[0];
  if (y) *y = s->tickValueFactors[1];
  if (z) *z = s->tickValueFactors[2];
}

void SetSubplotTickLengths(SubplotRecord* s, double major, double minor) {
  s->majorTickLength = major;
  s->minorTickLength = minor;
}

// Sets the commanded limits only. The current limits take them over when ResetAxisLimits runs on
// an axis that is not fixed.
void SetDefaultLimits(SubplotRecord* s, double xMin, double xMax, double yMin, double yMax) {
  s->commandedMin[AxisX] = xMin;
  s->commandedMax[AxisX] = xMax;
  // dataToAltY must already be set when this is called, as it picks which y axis receives the
  // limits. The y spans below are shared by both.
  const int y = s->dataToAltY ? AxisAltY : AxisY;
  s->commandedMin[y] = yMin;
  s->commandedMax[y] = yMax;
  // Spans run from a twentieth to twenty times the default range: limits 0..10 give 0.5 and 200.
  s->smallestSpan[0] = 0.05 * (xMax - xMin);
  s->smallestSpan[1] = 0.05 * (yMax - yMin);
  s->largestSpan[0] = 20 * (xMax - xMin);
  s->largestSpan[1] = 20 * (yMax - yMin);
}

// --- Title and labels --------------------------------------------------------------

void SetSubplotTitle(SubplotRecord* s, const char* text, int length) {
  // All 128 bytes may be used, so a title of that length has no terminator and readers must bound
  // their scan.
  const int n = BoundedLength(text, length, kSubplotTitleSize);
  // Clearing first removes the tail of a longer earlier title. It also means text must not point
  // into this title.
  std::memset(s->title, 0, sizeof s->title);
  if (n > 0) std::memcpy(s->title, text, static_cast<size_t>(n));
}

// The x label keeps at most 125 characters, the y label ends by byte 126 and
// the z label by byte 127, so the three terminators fit and the last byte is
// always NUL.
void SetSubplotLabels(SubplotRecord* s, const char* x, int xLength, const char* y, int yLength,
                      const char* z, int zLength) {
  // The texts must not point into this buffer, as pointers from GetSubplotLabels do, since it is
  // wiped before copying.
  std::memset(s->labels, 0, sizeof s->labels);
  int position = 0;
  const char* texts[3] = {x, y, z};
  const int lengths[3] = {xLength, yLength, zLength};
  for (int i = 0; i < 3; ++i) {
    // An x label of 200 characters is cut to 125 and position becomes 126; y then has 126 - 126 =
    // 0 bytes of room and z 127 - 127 = 0, so both come out empty yet terminated.
    const int room = kMaxXLabel + i - position;
    const int n = room > 0 ? BoundedLength(texts[i], lengths[i], room) : 0;
    if (n > 0) std::memcpy(s->labels + position, texts[i], static_cast<size_t>(n));
    // The skipped byte is already 0 and ends the label. An explicit-length text containing a NUL
    // would be read back as two labels.
    position += n + 1;
  }
}

// The pointers returned lead into the record, so a later SetSubplotLabels changes what they show.
// Use the lengths with them, as a terminator is not guaranteed.
void GetSubplotLabels(const SubplotRecord* s, const char** x, int* xLength, const char** y,
                      int* yLength, const char** z, int* zLength) {
  const char** texts[3] = {x, y, z};
  int* lengths[3] = {xLength, yLength, zLength};
  int position = 0;
  for (int i = 0; i < 3; ++i) {
    // A buffer restored from outside may lack terminators: stay inside it.
    const int start = position < kSubplotLabelsSize ? position : kSubplotLabelsSize - 1;
    const int n = position < kSubplotLabelsSize
                      ? static_cast<int>(strnlen(s->labels + start,
                                                 static_cast<size_t>(kSubplotLabelsSize - start)))
                      : 0;
    if (texts[i]) *texts[i] = s->labels + start;
    if (lengths[i]) *lengths[i] = n;
    position += n + 1;
  }
}

// --- Comparisons and axis states ---------------------------------------------------

bool SubplotScalesMatch(const SubplotRecord* a, const SubplotRecord* b, bool xOnly) {
  const uint32_t diff = a->scaleFlags ^ b->scaleFlags;
  // These bits are compared even for xOnly, since equal or pixel scaling can alter the x factor
  // too.
  if (diff & (ScaleAnyLogX | ScaleEqual | ScalePixel)) return false;
  if (std::fabs(a->xFactor / b->xFactor - 1) > 0.001) return false;
  // Offsets are measured from each plot area's own corner, so equal subplots at different places
  // match: offset 150 with x0 = 100 equals offset 650 with x0 = 600. The alternate y axis is not
  // compared.
  if (std::fabs((a->xOffset - a->plotArea[0]) - (b->xOffset - b->plotArea[0])) > 0.1) return false;
  if (xOnly) return true;
  if (diff & ScaleAnyLogY) return false;
  if (std::fabs(a->yFactor / b->yFactor - 1) > 0.001) return false;
  return std::fabs((a->yOffset - a->plotArea[2]) - (b->yOffset - b->plotArea[2])) <= 0.1;
}

// Adds to the values passed in, so they must hold the point beforehand. From x0 = 100 to x0 = 600,
// an x of 120 becomes 620.
void AddSubplotOffset(const SubplotRecord* from, const SubplotRecord* to, double* x, double* y) {
  if (x) *x += to->plotArea[0] - from->plotArea[0];
  if (y) *y += to->plotArea[2] - from->plotArea[2];
}

void ResetAxisLimits(SubplotRecord* s, bool clearAlternate) {
  for (int i = 0; i < 4; ++i) {
    // Fixed axes keep their limits. So does an axis carrying AxisDragFlag, since 1 | 0x40 = 65 is
    // not below AxisFixed.
    if (s->axisState[i] < AxisFixed) {
      s->currentMin[i] = s->commandedMin[i];
      s->currentMax[i] = s->commandedMax[i];
      s->axisState[i] = AxisAutomatic;
    }
  }
  if (clearAlternate) {
    s->dataToAltY = 0;
    s->altYTransform = 0;
    s->altYAxisShown = 0;
  }
}

void SetAxisStateFlag(SubplotRecord* s, bool on) {
  for (int32_t& state : s->axisState) {
    // The flag is added as a bit, so the state beneath survives and repeated calls do no harm: 2
    // becomes 66 and returns to 2.
    state = on ? (state | AxisDragFlag) : (state & ~static_cast<int32_t>(AxisDragFlag));
  }
}

}  // namespace oxe
