// The hit test and the drag tracking on display lists and subplot records
// read from outside: every part of an arbitrary list picked at pointers the
// input chooses, with and without the apply flag, then the picked object
// tracked through more pointers, in 2-D and 3-D subplots whose transform
// the input may spoil. Walks must end and read nothing outside the list or
// the scratch memory (both allocated to their exact size).
//
// Input: bytes of subplot settings, pointers, then tokens of the list as in
// the renderer's target: two bytes give a small whole number (-64 .. 1983),
// or 0xFFFF followed by a raw double.
#include <cstdint>
#include <cstring>
#include <vector>

#include "figures/subplot_record.h"
#include "fuzz/list_input.h"
#include "render/figure_driver.h"
#include "render/hit_test.h"

namespace {

using namespace oxe;

using Input = fuzz::ListInput;

SubplotRecord BaseSubplot() {
  SubplotRecord s;
  std::memset(&s, 0, sizeof s);
  InitSubplot(&s);
  const double plot[4] = {100, 600, 50, 450};
  std::memcpy(s.plotArea, plot, sizeof plot);
  s.xFactor = 50;
  s.xOffset = 100;
  s.yFactor = -40;
  s.yOffset = 450;
  s.altYFactor = -4;
  s.altYOffset = 450;
  s.scaleValid = 1;
  for (int axis = 0; axis < 4; ++axis) s.currentMax[axis] = 10;
  for (int k = 0; k < 3; ++k) s.inverseDataAspect[k] = 1;
  const double view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -10, 0, 0, 0, 1};
  std::memcpy(s.viewMatrix, view, sizeof view);
  s.cameraPosition[2] = 10;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  SubplotRecord s = BaseSubplot();
  s.optionWord = in.Long();
  s.scaleFlags = in.Long();
  const uint8_t bytes = in.Byte();
  s.is3D = bytes & 1;
  s.orthographic = (bytes >> 1) & 1;
  s.scaleValid = (bytes >> 2) & 1;
  if (bytes & 0x8) {
    s.xFactor = in.Double();
    s.yFactor = in.Double();
  }
  if (bytes & 0x10)
    for (double& v : s.viewMatrix) v = in.Token();
  const int64_t scratchSize = in.Word() % 2048;
  double pointers[4][2];
  for (auto& p : pointers) {
    p[0] = in.Token();
    p[1] = in.Token();
  }
  const double distance = in.Byte() % 40;
  const bool modifier = in.Byte() & 1;

  std::vector<double> tokens;
  while (!in.empty() && tokens.size() < 20000) tokens.push_back(in.Token());
  std::vector<double> list(tokens.begin(), tokens.end());
  std::vector<double> scratch(static_cast<size_t>(scratchSize));
  const int32_t count = int32_t(list.size());
  for (int32_t n = 0; n < 4; ++n) {
    PickList part{list.data(), count, 0, scratch.data(), scratchSize};
    if (!FindSubplotMarkerInList(list.data(), count, n, &part.marker)) break;
    for (int apply = 0; apply < 2; ++apply) {
      PickEvent e;
      PickEffects fx;
      PickInList(part, &s, n, pointers[0][0], pointers[0][1], distance, modifier, apply != 0, &e, &fx);
      bool out = false, changed = false;
      for (int k = 1; k < 4; ++k) TrackInList(part, &s, pointers[k][0], pointers[k][1], modifier, &e, &out, &changed);
    }
  }
  return 0;
}
