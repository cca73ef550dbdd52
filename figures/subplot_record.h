// The record one subplot keeps between two drawings: axis states and limits,
// its rectangle and plot area, margins and character metrics, the window
// transform, scale flags, the 3-D camera, display options, title and labels,
// and the references of its plot and handlers. Instance records hold 25 of
// them and state images save them raw, so the layout is fixed byte for byte.
// None of these operations fails; null result pointers are skipped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace oxe {

struct DrawingCallbacks;
struct FontRecord;

// Axis indices of the four-element arrays.
enum SubplotAxis { AxisX = 0, AxisY = 1, AxisZ = 2, AxisAltY = 3 };

// Axis states: below 3 the transform follows the limits; 3 and above fixed.
enum SubplotAxisState : int32_t {
  AxisNoLimits = 0,
  AxisAutomatic = 1,
  AxisCommanded = 2,
  AxisFixed = 3,
  AxisDragFlag = 0x40,  // added to all four while a mouse button is held
};

enum SubplotScaleFlags : uint32_t {
  ScaleLogX = 0x1,
  ScaleLogY = 0x2,
  ScaleDbX = 0x8,
  ScaleDbY = 0x10,
  ScaleEqual = 0x40,
  ScaleLogAltY = 0x80,
  ScaleDbAltY = 0x100,
  ScalePixel = 0x200,
  ScaleAnyLogX = 0x9,
  ScaleAnyLogY = 0x12,
  ScaleAnyLogAltY = 0x180,
  ScaleUserChangeable = 0x13,
};

enum SubplotOptionBits : uint32_t {
  OptionGridStyle = 0x70000,
  OptionFrame = 0x80000,
  OptionLabel = 0x100000,
  OptionLegend = 0x200000,
  OptionMargin = 0x1000000,
  OptionDefault = 0x1382D6B,
};

enum SubplotCameraFlags : uint32_t {
  CameraAutoTarget = 1,
  CameraAutoViewPoint = 2,
  CameraAutoUp = 4,
  CameraAutoViewAngle = 8,
  CameraFill = 0x10,
};

inline constexpr int kSubplotTitleSize = 128;
inline constexpr int kSubplotLabelsSize = 128;

struct SubplotRecord {
  uint8_t scaleValid;
  uint8_t gap1[3];
  int32_t axisState[4];  // x, y, z, alternate y
  uint8_t drawn;
  uint8_t gap21[3];
  double currentMin[4];
  double currentMax[4];
  double unused88[3];
  double commandedMin[4];
  double commandedMax[4];
  double plotArea[4];     // x0, x1, y0 (title side), y1 (label side)
  double subplotRect[4];  // x0, x1, y0, y1
  double margins[4];      // left, right, title side, label side
  double smallestSpan[2];
  double largestSpan[2];
  uint8_t xZoomLimitsRecorded;
  uint8_t yZoomLimitsRecorded;
  uint8_t metricsStale;
  uint8_t gap307[5];
  double charWidth;
  double labelLineHeight;  // signed: negative when plot-area y0 > y1
  double titleLineHeight;
  double xOffset, xFactor;
  double yOffset, yFactor;
  double altYOffset, altYFactor;
  uint32_t scaleFlags;
  uint8_t is3D;
  uint8_t gap389[3];
  uint32_t cameraFlags;
  uint8_t gap396[4];
  double cameraPosition[3];
  double cameraTarget[3];
  double upVector[3];
  uint8_t orthographic;
  uint8_t gap473[7];
  double viewFactor;
  uint8_t autoDataAspect;
  uint8_t gap489[7];
  double dataAspect[3];
  double inverseDataAspect[3];
  double viewMatrix[16];  // row by row
  uint8_t polar;
  uint8_t dataToAltY;
  uint8_t altYTransform;
  uint8_t altYAxisShown;
  uint32_t changeableScaleFlags;
  double tickValueFactors[3];
  double minTickSpacing;
  double majorTickLength;
  double minorTickLength;
  uint32_t applicableOptions;
  uint32_t optionWord;
  uint8_t optionsFixed;
  uint8_t gap737[7];
  double legendX, legendY;
  char title[kSubplotTitleSize];    // NUL-padded, not always terminated
  char labels[kSubplotLabelsSize];  // x NUL y NUL z NUL, NUL-padded
  uint8_t overviewShown;
  uint8_t gap1017[3];
  int32_t overviewState;
  double overview[4];  // x0, x1, y0, y1 in data units
  uint8_t scaleInitialised;
  uint8_t gap1057[7];
  int32_t syncGroup;
  int32_t syncMode;
  int32_t plot;           // -3 none, -2 unknown
  int32_t drawHandler;    // -2 none
  int32_t mouseHandlers[10];
};

static_assert(sizeof(SubplotRecord) == 1120);
static_assert(offsetof(SubplotRecord, gap1) == 1);
static_assert(offsetof(SubplotRecord, axisState) == 4);
static_assert(offsetof(SubplotRecord, drawn) == 20);
static_assert(offsetof(SubplotRecord, gap21) == 21);
static_assert(offsetof(SubplotRecord, currentMin) == 24);
static_assert(offsetof(SubplotRecord, currentMax) == 56);
static_assert(offsetof(SubplotRecord, unused88) == 88);
static_assert(offsetof(SubplotRecord, commandedMin) == 112);
static_assert(offsetof(SubplotRecord, commandedMax) == 144);
static_assert(offsetof(SubplotRecord, plotArea) == 176);
static_assert(offsetof(SubplotRecord, subplotRect) == 208);
static_assert(offsetof(SubplotRecord, margins) == 240);
static_assert(offsetof(SubplotRecord, smallestSpan) == 272);
static_assert(offsetof(SubplotRecord, largestSpan) == 288);
static_assert(offsetof(SubplotRecord, xZoomLimitsRecorded) == 304);
static_assert(offsetof(SubplotRecord, yZoomLimitsRecorded) == 305);
static_assert(offsetof(SubplotRecord, metricsStale) == 306);
static_assert(offsetof(SubplotRecord, gap307) == 307);
static_assert(offsetof(SubplotRecord, charWidth) == 312);
static_assert(offsetof(SubplotRecord, labelLineHeight) == 320);
static_assert(offsetof(SubplotRecord, titleLineHeight) == 328);
static_assert(offsetof(SubplotRecord, xOffset) == 336);
static_assert(offsetof(SubplotRecord, xFactor) == 344);
static_assert(offsetof(SubplotRecord, yOffset) == 352);
static_assert(offsetof(SubplotRecord, yFactor) == 360);
static_assert(offsetof(SubplotRecord, altYOffset) == 368);
static_assert(offsetof(SubplotRecord, altYFactor) == 376);
static_assert(offsetof(SubplotRecord, scaleFlags) == 384);
static_assert(offsetof(SubplotRecord, is3D) == 388);
static_assert(offsetof(SubplotRecord, gap389) == 389);
static_assert(offsetof(SubplotRecord, cameraFlags) == 392);
static_assert(offsetof(SubplotRecord, gap396) == 396);
static_assert(offsetof(SubplotRecord, cameraPosition) == 400);
static_assert(offsetof(SubplotRecord, cameraTarget) == 424);
static_assert(offsetof(SubplotRecord, upVector) == 448);
static_assert(offsetof(SubplotRecord, orthographic) == 472);
static_assert(offsetof(SubplotRecord, gap473) == 473);
static_assert(offsetof(SubplotRecord, viewFactor) == 480);
static_assert(offsetof(SubplotRecord, autoDataAspect) == 488);
static_assert(offsetof(SubplotRecord, gap489) == 489);
static_assert(offsetof(SubplotRecord, dataAspect) == 496);
static_assert(offsetof(SubplotRecord, inverseDataAspect) == 520);
static_assert(offsetof(SubplotRecord, viewMatrix) == 544);
static_assert(offsetof(SubplotRecord, polar) == 672);
static_assert(offsetof(SubplotRecord, dataToAltY) == 673);
static_assert(offsetof(SubplotRecord, altYTransform) == 674);
static_assert(offsetof(SubplotRecord, altYAxisShown) == 675);
static_assert(offsetof(SubplotRecord, changeableScaleFlags) == 676);
static_assert(offsetof(SubplotRecord, tickValueFactors) == 680);
static_assert(offsetof(SubplotRecord, minTickSpacing) == 704);
static_assert(offsetof(SubplotRecord, majorTickLength) == 712);
static_assert(offsetof(SubplotRecord, minorTickLength) == 720);
static_assert(offsetof(SubplotRecord, applicableOptions) == 728);
static_assert(offsetof(SubplotRecord, optionWord) == 732);
static_assert(offsetof(SubplotRecord, optionsFixed) == 736);
static_assert(offsetof(SubplotRecord, gap737) == 737);
static_assert(offsetof(SubplotRecord, legendX) == 744);
static_assert(offsetof(SubplotRecord, legendY) == 752);
static_assert(offsetof(SubplotRecord, title) == 760);
static_assert(offsetof(SubplotRecord, labels) == 888);
static_assert(offsetof(SubplotRecord, overviewShown) == 1016);
static_assert(offsetof(SubplotRecord, gap1017) == 1017);
static_assert(offsetof(SubplotRecord, overviewState) == 1020);
static_assert(offsetof(SubplotRecord, overview) == 1024);
static_assert(offsetof(SubplotRecord, scaleInitialised) == 1056);
static_assert(offsetof(SubplotRecord, gap1057) == 1057);
static_assert(offsetof(SubplotRecord, syncGroup) == 1064);
static_assert(offsetof(SubplotRecord, syncMode) == 1068);
static_assert(offsetof(SubplotRecord, plot) == 1072);
static_assert(offsetof(SubplotRecord, drawHandler) == 1076);
static_assert(offsetof(SubplotRecord, mouseHandlers) == 1080);

// --- Initialisation and reset ------------------------------------------------------

// Every field to its initial value; the gaps and the unused doubles become 0
// so that two images of the same state compare equal. The synchronisation
// group and mode, the plot and the handler references are left alone.
void InitSubplot(SubplotRecord* s);
// As InitSubplot, keeping the plot area, rectangle, margins and metrics, and
// the option word, applicable options, options-fixed byte and legend position
// unless resetOptions.
void ResetSubplotScale(SubplotRecord* s, bool resetOptions);
void InitSubplotCamera(SubplotRecord* s);

// --- Metrics -----------------------------------------------------------------------

void RequestSubplotMetrics(SubplotRecord* s);
bool SubplotMetricsValid(const SubplotRecord* s);
// Measures the character cell in the label and title fonts and sets the
// margins from the device's margin factors; clears metrics stale.
void UpdateSubplotMetrics(SubplotRecord* s, const FontRecord* labelFont,
                          const FontRecord* titleFont, const DrawingCallbacks* callbacks,
                          void* user);
void SetSubplotFontMetrics(SubplotRecord* s, double charWidth, double labelLineHeight,
                           double titleLineHeight);
void SelectTextFont(const FontRecord* font, const FontRecord* fallback,
                    const DrawingCallbacks* callbacks, void* user);

// --- Option and scale-flag words ---------------------------------------------------

void MarkPlotOptionsSet(SubplotRecord* s);
void SetScaleInitialised(SubplotRecord* s, uint8_t value);
void SetApplicableOptions(SubplotRecord* s, uint32_t word);
uint32_t GetSubplotStyleFlags(const SubplotRecord* s);
void SetSubplotOptionFlags(SubplotRecord* s, uint32_t value, uint32_t mask);
uint32_t GetSubplotOptionFlags(const SubplotRecord* s);
void SetPlotGridDefaults(SubplotRecord* s, uint32_t applicableBits, uint32_t gridStyle);
void SetSubplotScaleFlags(SubplotRecord* s, uint32_t value, uint32_t mask);
void GetSubplotScaleFlags(const SubplotRecord* s, uint32_t* flags);
void SetScaleCommandFlags(SubplotRecord* s, uint32_t changeableMask, uint32_t flags);
void SetScaleOptionMask(SubplotRecord* s, uint32_t mask);
uint32_t GetScaleOptionMask(const SubplotRecord* s);

// --- Data aspect, tick factors, default limits --------------------------------------

// Null: automatic data aspect; else the three values. Recomputes the view.
void SetSubplotDataAspect(SubplotRecord* s, const double* aspect);
// True when the aspect is not automatic.
bool GetSubplotDataAspect(const SubplotRecord* s, double* aspect);
void SetSubplotScaleFactors(SubplotRecord* s, double x, double y, double z);
void GetSubplotScaleFactors(const SubplotRecord* s, double* x, double* y, double* z);
void SetSubplotTickLengths(SubplotRecord* s, double major, double minor);
void SetDefaultLimits(SubplotRecord* s, double xMin, double xMax, double yMin, double yMax);

// --- Title and labels --------------------------------------------------------------

// length < 0: up to the NUL.
void SetSubplotTitle(SubplotRecord* s, const char* text, int length);
void SetSubplotLabels(SubplotRecord* s, const char* x, int xLength, const char* y, int yLength,
                      const char* z, int zLength);
void GetSubplotLabels(const SubplotRecord* s, const char** x, int* xLength, const char** y,
                      int* yLength, const char** z, int* zLength);

// --- Comparisons and axis states ---------------------------------------------------

bool SubplotScalesMatch(const SubplotRecord* a, const SubplotRecord* b, bool xOnly);
// A window point of `from` expressed in `to`'s window.
void AddSubplotOffset(const SubplotRecord* from, const SubplotRecord* to, double* x, double* y);
void ResetAxisLimits(SubplotRecord* s, bool clearAlternate);
void SetAxisStateFlag(SubplotRecord* s, bool on);

}  // namespace oxe
