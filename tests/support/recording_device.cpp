/*
 * Turns drawing calls into lines of text that a test can compare. The constructor fills the
 * callback record with functions that format their arguments and append one line each to the list
 * of calls, which log() joins. They find their device through the user value, so drawing code must
 * pass user() along with callbacks().
 */
#include "support/recording_device.h"

#include <cstdio>

#include "figures/styles.h"

namespace oxe::test {

namespace {

// Six significant digits hide small rounding differences: 0.5 gives "0.5" and 1234567 gives
// "1.23457e+06".
std::string Number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

std::string Hex(uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X", v);
  return buffer;
}

// Line style as a visible character ('0' for none), flags, width and colours.
std::string Style(const StyleRecord* s) {
  if (s == nullptr) return "style=null";
  std::string out = "ls=";
  out += s->lineStyle ? char(s->lineStyle) : '0';
  char flags[8];
  std::snprintf(flags, sizeof flags, "%02X", s->flags);
  out += " flags=" + std::string(flags) + " w=" + Number(s->lineWidth) + " color=" + Hex(s->color) +
         " fill=" + Hex(s->fillColor);
  return out;
}

}  // namespace

std::string FormatPoint(double x, double y) { return Number(x) + "," + Number(y); }

// The record starts zeroed, so a slot that is not assigned below stays null.
RecordingDevice::RecordingDevice() : callbacks_{} {
  callbacks_.clipRect = [](double x0, double x1, double y0, double y1, void* u) {
    Of(u).Add("ClipRect " + Number(x0) + " " + Number(x1) + " " + Number(y0) + " " + Number(y1));
  };
  callbacks_.endClip = [](void* u) { Of(u).Add("EndClip"); };
  // The points (0,0) and (10,5) are logged as "Polyline 2 [0,0 10,5]", followed by the style.
  callbacks_.polyline = [](const double* x, const double* y, int n, const StyleRecord* s,
                           void* u) {
    std::string line = "Polyline " + std::to_string(n) + " [";
    for (int i = 0; i < n; ++i) line += (i ? " " : "") + FormatPoint(x[i], y[i]);
    Of(u).Add(line + "] " + Style(s));
  };
  callbacks_.ellipse = [](double cx, double cy, double rx, double ry, const StyleRecord* s,
                          void* u) {
    Of(u).Add("Ellipse " + FormatPoint(cx, cy) + " r=" + FormatPoint(rx, ry) + " " + Style(s));
  };
  // The text is taken by its length and needs no terminating zero; a null colour leaves the colour
  // out of the line.
  callbacks_.text = [](double x, double y, const char* text, int length, int flags,
                       const uint32_t* color, void* u) {
    Of(u).Add("Text " + FormatPoint(x, y) + " '" + std::string(text, size_t(length)) +
              "' flags=" + std::to_string(flags) + (color ? " color=" + Hex(*color) : ""));
  };
  // A caller may pass null for a measure it does not want. Five bytes measure 30 wide, and the
  // query is logged with its length only.
  callbacks_.textExtent = [](const char*, int length, double* w, double* h, double* d,
                             double* a, void* u) {
    if (w) *w = kCharWidth * length;
    if (h) *h = kTextHeight;
    if (d) *d = kDescent;
    if (a) *a = kAxisHeight;
    Of(u).Add("TextExtent " + std::to_string(length));
  };
  callbacks_.font = [](const char* name, double size, int style, const uint32_t* color,
                       void* u) {
    Of(u).Add("Font '" + std::string(name ? name : "") + "' " + Number(size) + " " +
              std::to_string(style) + (color ? " color=" + Hex(*color) : ""));
  };
  callbacks_.focusRect = [](double x0, double y0, double x1, double y1, void* u) {
    Of(u).Add("FocusRect " + FormatPoint(x0, y0) + " " + FormatPoint(x1, y1));
  };
  // The pixel values are not logged. The line ends in "rgb" only when both the green and the blue
  // plane are given, otherwise in "grey".
  callbacks_.image = [](double x, double y, int columns, int rows, int pw, int ph,
                        const uint8_t*, const uint8_t* g, const uint8_t* b, void* u) {
    Of(u).Add("Image " + FormatPoint(x, y) + " " + std::to_string(columns) + "x" +
              std::to_string(rows) + " px=" + std::to_string(pw) + "x" + std::to_string(ph) +
              (g && b ? " rgb" : " grey"));
  };
  callbacks_.resolutionFactors = [](double* xf, double* yf, void* u) {
    if (xf) *xf = 1;
    if (yf) *yf = 1;
    Of(u).Add("ResolutionFactors");
  };
  // These metrics are plain data and log nothing when read; fixed values keep layouts computed
  // from them repeatable.
  const double margins[4] = {5.0, 0.5, 2.0, 2.0};
  for (int i = 0; i < 4; ++i) callbacks_.marginFactors[i] = margins[i];
  callbacks_.sizeFactors[0] = callbacks_.sizeFactors[1] = 1.0;
  callbacks_.layoutUnit[0] = callbacks_.layoutUnit[1] = 8.0;
  callbacks_.pickDistance = 20.0;
}

// Every call ends in a newline, the last one too, and a device without calls gives an empty
// string.
std::string RecordingDevice::log() const {
  std::string out;
  for (const std::string& line : calls_) out += line + "\n";
  return out;
}

}  // namespace oxe::test
