// Display lists written slot by slot for the renderer's tests, the subplot
// they are drawn into (the axes fixture's plot area with its metrics taken
// as valid, so that coordinates stay where the fixture puts them), and the
// scratch memory a pass draws with.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "axes_fixture.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"

namespace oxe::test {

class ListBuilder {
 public:
  std::vector<double>& slots() { return v_; }
  double* data() { return v_.data(); }
  int32_t count() const { return int32_t(v_.size()); }

  // An object with the given data slots; answers its position.
  int32_t Object(double type, const std::vector<double>& data, double id = -1, double line = -1) {
    const int32_t at = count();
    v_.insert(v_.end(), {type, id, line, double(data.size())});
    v_.insert(v_.end(), data.begin(), data.end());
    return at;
  }
  int32_t Marker(int subplot) { return Object(77, {double(subplot)}); }

  // Type 1 (or 2, 4, 15) with a full style: n, x, y (and z).
  int32_t Curve(const StyleRecord& style, const std::vector<double>& x,
                const std::vector<double>& y, int type = 1, const std::vector<double>& z = {}) {
    std::vector<double> data(8, 0.0);
    data.push_back(double(x.size()));
    data.insert(data.end(), x.begin(), x.end());
    data.insert(data.end(), y.begin(), y.end());
    data.insert(data.end(), z.begin(), z.end());
    const int32_t at = Object(type, data);
    WriteObjectStyle(v_.data(), at, &style, false);
    return at;
  }
  // An object with a short style followed by the data.
  int32_t ShortStyled(int type, const StyleRecord& style, const std::vector<double>& data) {
    std::vector<double> all(4, 0.0);
    all.insert(all.end(), data.begin(), data.end());
    const int32_t at = Object(type, all);
    WriteObjectStyle(v_.data(), at, &style, true);
    return at;
  }

 private:
  std::vector<double> v_;
};

// A solid line in the colour given, no marker.
inline StyleRecord LineStyle(uint32_t color = 0xFF0000FF, uint8_t marker = 0,
                             uint8_t flags = 0) {
  StyleRecord s;
  InitStyleRecord(&s);
  s.lineStyle = '_';
  s.flags = flags;
  s.color = color;
  s.marker = marker;
  return s;
}

// The axes fixture's subplot (x 100..600, y 450..50 for 0..10), in use, with
// its metrics valid and the option bits given.
inline SubplotRecord RenderSubplot(uint32_t options = 0, uint32_t scaleFlags = 0,
                                   double xmin = 0, double xmax = 10, double ymin = 0,
                                   double ymax = 10) {
  AxesPlot p;
  p.options = options;
  p.scaleFlags = scaleFlags;
  p.xmin = xmin;
  p.xmax = xmax;
  p.ymin = ymin;
  p.ymax = ymax;
  SubplotRecord s = MakeAxesSubplot(p);
  s.metricsStale = 0;
  return s;
}

// Calls whose line starts with one of the kinds, in order.
inline std::string CallsOfKinds(const RecordingDevice& device,
                                const std::vector<std::string>& kinds) {
  std::string out;
  for (const std::string& line : device.calls()) {
    for (const std::string& kind : kinds) {
      if (line.compare(0, kind.size(), kind) == 0) {
        out += line + "\n";
        break;
      }
    }
  }
  return out;
}

// The first word of every call: the slots called, in order.
inline std::string SlotsCalled(const RecordingDevice& device) {
  std::string out;
  for (const std::string& line : device.calls()) out += line.substr(0, line.find(' ')) + "\n";
  return out;
}

}  // namespace oxe::test
