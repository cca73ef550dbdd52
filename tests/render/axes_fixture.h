// Subplots for the axes tests: a plot area and data ranges given directly,
// the transform that maps one onto the other, a known character cell, and
// the drawing calls filtered by kind.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "support/recording_device.h"

namespace oxe::test {

// The bits of a subplot's axis options: frame, ticks, grid, labels and
// custom ticks of each axis.
inline constexpr uint32_t kFrameH = 0x1, kXTicks = 0x2, kXGrid = 0x4, kXLabels = 0x8,
                          kXCustom = 0x10;
inline constexpr uint32_t kFrameV = 0x20, kYTicks = 0x40, kYGrid = 0x80, kYLabels = 0x100,
                          kYCustom = 0x200;

// Plot area x0..x1, y0 (where ymax is shown) .. y1, inside a viewport 60
// wider on the left and 30 taller on the title side; x from xmin to xmax and
// y from ymin to ymax fill it exactly. Character cell 6 by 12 (negative
// height when y0 > y1, as the metrics store it). Only the option bits given.
struct AxesPlot {
  double x0 = 100, x1 = 600, y0 = 50, y1 = 450;
  double xmin = 0, xmax = 10, ymin = 0, ymax = 10;
  uint32_t options = 0;
  uint32_t scaleFlags = 0;
};

inline double Transformed(double v, bool logarithmic) { return logarithmic ? std::log(v) : v; }

inline SubplotRecord MakeAxesSubplot(const AxesPlot& p) {
  SubplotRecord s;
  std::memset(&s, 0, sizeof s);
  InitSubplot(&s);
  s.plotArea[0] = p.x0;
  s.plotArea[1] = p.x1;
  s.plotArea[2] = p.y0;
  s.plotArea[3] = p.y1;
  const double titleSide = p.y0 < p.y1 ? -30 : 30;
  s.subplotRect[0] = p.x0 - 60;
  s.subplotRect[1] = p.x1 + 10;
  s.subplotRect[2] = p.y0 + titleSide;
  s.subplotRect[3] = p.y1 - titleSide;
  s.charWidth = 6;
  s.labelLineHeight = p.y0 < p.y1 ? 12 : -12;
  s.optionWord = p.options;
  s.scaleFlags = p.scaleFlags;
  const bool logX = p.scaleFlags & ScaleAnyLogX, logY = p.scaleFlags & ScaleAnyLogY;
  s.xFactor = (p.x1 - p.x0) / (Transformed(p.xmax, logX) - Transformed(p.xmin, logX));
  s.xOffset = p.x0 - Transformed(p.xmin, logX) * s.xFactor;
  s.yFactor = (p.y0 - p.y1) / (Transformed(p.ymax, logY) - Transformed(p.ymin, logY));
  s.yOffset = p.y1 - Transformed(p.ymin, logY) * s.yFactor;
  s.currentMin[AxisX] = p.xmin;
  s.currentMax[AxisX] = p.xmax;
  s.currentMin[AxisY] = p.ymin;
  s.currentMax[AxisY] = p.ymax;
  s.scaleValid = 1;
  return s;
}

// The alternate y axis shows amin..amax over the same plot area.
inline void AddAlternateY(SubplotRecord* s, double amin, double amax, bool logarithmic) {
  s->altYAxisShown = 1;
  if (logarithmic) s->scaleFlags |= ScaleLogAltY;
  const double y0 = s->plotArea[2], y1 = s->plotArea[3];
  s->altYFactor = (y0 - y1) / (Transformed(amax, logarithmic) - Transformed(amin, logarithmic));
  s->altYOffset = y1 - Transformed(amin, logarithmic) * s->altYFactor;
  s->currentMin[AxisAltY] = amin;
  s->currentMax[AxisAltY] = amax;
}

inline void SetTitles(SubplotRecord* s, const char* x, const char* y, const char* third) {
  SetSubplotLabels(s, x, -1, y, -1, third, -1);
}

// The calls of one kind ("Polyline", "Text", ...), lines of two points
// without their style.
inline std::vector<std::string> CallsOf(const RecordingDevice& device, const std::string& kind) {
  std::vector<std::string> out;
  for (const std::string& line : device.calls()) {
    if (line.compare(0, kind.size() + 1, kind + " ") != 0) continue;
    const size_t style = line.find("] ");
    out.push_back(style == std::string::npos ? line : line.substr(0, style + 1));
  }
  return out;
}

// Every call joined by newlines, polylines without their style.
inline std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

}  // namespace oxe::test
