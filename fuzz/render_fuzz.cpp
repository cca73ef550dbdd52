// The renderer on display lists and subplot records read from outside: a
// list of arbitrary objects drawn part by part into a recording device,
// through a subplot whose flags, transform and plot area the input chooses,
// with drag rectangles, and with limits, label factors, a legend position and
// an overview box read from the input; in 3-D, a view matrix from the input
// and well-formed scene objects (lines of two planes, meshes with colours
// and faces, material, lights, sensors) whose counts and vertex numbers the
// input then spoils or not. Every walk must end and read nothing
// outside the list or the scratch memory; each part must move the index
// forward; lines and ellipses reach the device with finite coordinates only.
//
// Input: bytes of subplot and figure settings, then tokens of the list:
// two bytes give a small whole number (-64 .. 1983, so that type codes,
// lengths and counts are within reach), or 0xFFFF followed by a raw double.
// In the structured mode (a figure bit) the list is built object by object:
// a known type code, an id, a part number and a length that matches the
// tokens that follow, so that the checks inside the texts, formulas,
// fonts and controls are reached and not only the walker's own.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <initializer_list>
#include <vector>

#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "fuzz/finite_device.h"
#include "fuzz/list_input.h"
#include "render/figure_driver.h"
#include "support/recording_device.h"

namespace {

using namespace oxe;

using Input = fuzz::ListInput;

SubplotRecord BaseSubplot() {
  SubplotRecord s;
  std::memset(&s, 0, sizeof s);
  InitSubplot(&s);
  const double plot[4] = {100, 600, 50, 450}, view[4] = {40, 610, 20, 480};
  std::memcpy(s.plotArea, plot, sizeof plot);
  std::memcpy(s.subplotRect, view, sizeof view);
  s.xFactor = 50;
  s.xOffset = 100;
  s.yFactor = -40;
  s.yOffset = 450;
  s.altYFactor = -4;
  s.altYOffset = 450;
  s.scaleValid = 1;
  s.charWidth = 6;
  s.labelLineHeight = 12;
  for (int axis = 0; axis < 4; ++axis) s.currentMax[axis] = 10;
  return s;
}

// The codes of the objects whose insides the renderer reads: lines, shapes,
// the subplot marker (77), texts and formulas (57-61, 75, 76), fonts and
// settabs (14, 62-65), regions and controls (66-74).
constexpr int kObjectCodes[] = {1,  2,  4,  14, 15, 57, 58, 59, 60, 61, 62, 63, 64,
                                65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77};

// Objects of known codes with honest lengths, their slots from the input;
// now and then the length is off by a little on either side.
void BuildStructuredList(Input& in, std::vector<double>* list) {
  while (!in.empty() && list->size() < 20000) {
    const uint8_t pick = in.Byte();
    const int code = kObjectCodes[pick % std::size(kObjectCodes)];
    const int slots = in.Byte() % 48;
    const int skew = (pick & 0xC0) == 0xC0 ? int(in.Byte() % 5) - 2 : 0;
    list->push_back(code);
    list->push_back(in.Token());  // id
    list->push_back(in.Byte() % 4);  // part
    list->push_back(slots + skew);
    for (int k = 0; k < slots && !in.empty(); ++k) list->push_back(in.Token());
  }
}

void Append(std::vector<double>* list, std::initializer_list<double> values) {
  list->insert(list->end(), values);
}

// Objects of codes 16 to 20 as the commands write them, built from the
// input; some of their counts or vertex numbers then taken from it too.
void AppendSceneObjects(Input& in, std::vector<double>* list) {
  Append(list, {77, -1, -1, 1, 0});
  const int objects = in.Byte() % 8;
  for (int o = 0; o < objects; ++o) {
    const uint8_t kind = in.Byte();
    StyleRecord style;
    InitStyleRecord(&style);
    style.marker = (kind & 8) ? 'o' : 0;
    style.flags = (kind & 16) ? StyleStems : 0;
    const size_t at = list->size();
    switch (kind % 5) {
      case 0: {  // two planes
        Append(list, {16, -1, -1, 12, 0, 0, 0, 0});
        for (int k = 0; k < 8; ++k) list->push_back(in.Token());
        WriteObjectStyle(list->data(), int(at), &style, true);
        break;
      }
      case 1: {  // a mesh
        const int n = 1 + in.Byte() % 12, p = 1 + in.Byte() % 6, faces = in.Byte() % 10;
        const int flags = in.Word() & 0xFFF;
        std::vector<double> d(8, 0.0);
        Append(&d, {double(flags), double(p), double(n)});
        for (int k = 0; k < 3 * n; ++k) d.push_back(in.Token() / 4);
        const int entries = (flags & 0x80) ? 1 : n;
        if (flags & 0x10) Append(&d, {0, 5});
        if (flags & 0x20)
          for (int k = 0; k < entries; ++k) d.push_back(in.Byte() / 255.0);
        if (flags & 0x40)
          for (int k = 0; k < 3 * entries; ++k) d.push_back(in.Byte() / 255.0);
        d.push_back(faces);
        std::vector<int32_t> indices(size_t(faces) * p);
        for (int32_t& v : indices) v = (in.Byte() & 0x80) ? int32_t(in.Long()) : in.Byte() % n;
        std::vector<double> packed(indices.size() / 2 + 1, 0.0);
        if (!indices.empty())
          std::memcpy(packed.data(), indices.data(), indices.size() * sizeof(int32_t));
        d.insert(d.end(), packed.begin(), packed.end());
        // Spoil a slot now and then: lists come back from state images.
        if (kind & 0x80) d[in.Byte() % d.size()] = in.Token();
        Append(list, {17, -1, 1, double(d.size())});
        list->insert(list->end(), d.begin(), d.end());
        WriteObjectStyle(list->data(), int(at), &style, false);
        break;
      }
      case 2:  // material
        Append(list, {18, -1, -1, 5, in.Token() / 8, in.Token() / 8, 1, 3, 1});
        break;
      case 3: {  // lights
        const int n = in.Byte() % 4;
        Append(list, {19, -1, -1, double(6 * n)});
        for (int k = 0; k < 6 * n; ++k) list->push_back(in.Token() / 64);
        break;
      }
      default:  // a sensor
        Append(list, {20, 1, 0, 5, 115, 3, in.Token(), in.Token(), in.Token()});
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  SubplotRecord s = BaseSubplot();
  s.optionWord = in.Long();
  s.scaleFlags = in.Long();
  const uint8_t bytes = in.Byte();
  s.is3D = bytes & 1;
  s.polar = (bytes >> 1) & 1;
  s.altYTransform = (bytes >> 2) & 1;
  s.altYAxisShown = (bytes >> 3) & 1;
  s.scaleValid = (bytes >> 4) & 1;
  s.metricsStale = (bytes >> 5) & 1;
  s.orthographic = (bytes >> 6) & 1;
  if (bytes & 0x80) {
    s.xFactor = in.Double();
    s.yFactor = in.Double();
  }
  const uint8_t more = in.Byte();
  if (more & 1) {
    for (int axis = 0; axis < 2; ++axis) {
      s.currentMin[axis] = in.Token();
      s.currentMax[axis] = in.Token();
    }
  }
  if (more & 2) {
    s.legendX = in.Token();
    s.legendY = in.Token();
  }
  if (more & 4) {
    s.overviewShown = 1;
    for (double& v : s.overview) v = in.Token();
  }
  if (more & 8) {
    s.tickValueFactors[0] = in.Token();
    s.tickValueFactors[1] = in.Token();
    s.minTickSpacing = in.Token();
  }
  if (s.is3D) {
    for (double& v : s.inverseDataAspect) v = 1;
    const double oblique[16] = {-1, 0, 0, 0, 0, -1, -0.5, 0, 0, 0, 1, s.orthographic ? 1.0 : -40.0};
    std::memcpy(s.viewMatrix, oblique, sizeof oblique);
    if (more & 16)
      for (int k = 0; k < 12; ++k) s.viewMatrix[k] = in.Token() / 8;
    s.currentMin[2] = 0;
    s.currentMax[2] = 10;
  }
  const uint8_t figure = in.Byte();
  const int64_t scratchSize = in.Word() % 4096;
  const bool noDraw = figure & 1;
  const bool withoutSlots = figure & 2;
  FigureParts parts;
  parts.drag.shown = (figure & 4) != 0;
  parts.drag.dragSubplot = int32_t(in.Byte() % 30) - 2;
  parts.drag.mask = int32_t(in.Long());
  parts.drag.x1 = in.Token();
  parts.drag.y1 = in.Token();
  parts.gridCells = int32_t(in.Byte() % 30);

  std::vector<double> list;
  if (more & 32) AppendSceneObjects(in, &list);
  if (figure & 8) {
    BuildStructuredList(in, &list);
  } else {
    while (!in.empty() && list.size() < 20000) list.push_back(in.Token());
  }
  std::vector<SubplotRecord> subplots(25, s);
  std::vector<double> scratch(size_t(scratchSize) + 1);
  parts.list = list.data();
  parts.count = int32_t(list.size());
  parts.scratch = scratch.data();
  parts.scratchSize = scratchSize;
  parts.subplots = subplots.data();
  parts.subplotCount = 25;

  test::RecordingDevice device;
  fuzz::RequireFiniteCoordinates(device);
  if (withoutSlots) {
    DrawingCallbacks& cb = device.callbacks();
    cb.clipRect = nullptr;
    cb.endClip = nullptr;
    cb.ellipse = nullptr;
    cb.text = nullptr;
    cb.textExtent = nullptr;
    cb.font = nullptr;
    cb.focusRect = nullptr;
  }
  int32_t index = 0;
  // Each part moves the index forward, so the loop ends.
  for (int32_t before = -1; index > before;) {
    before = index;
    if (!DrawFigurePart(parts, &index, noDraw, &device.callbacks(), device.user())) break;
    if (index <= before || index > parts.count) std::abort();
    device.clear();
  }
  int32_t found = 0;
  for (int32_t n = -1; n < 4; ++n) {
    FindSubplotMarkerInList(list.data(), parts.count, n, &found);
    if (found < 0 || found > parts.count) std::abort();
  }
  return 0;
}
