// Subplot records come back from state images and data files as they were
// saved: whatever their doubles, states and bytes hold, every scale, camera
// and overview operation returns and touches nothing outside the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "figures/scale_overview.h"
#include "figures/subplot_camera.h"
#include "figures/subplot_zoom.h"
#include "subplot_fixture.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::kNaN;
using test::kInf;

// Differs from 0 and from 0xFF, so a stray write of cleared or all-ones bytes into a guard zone
// shows up.
constexpr unsigned char kGuardByte = 0xA5;

// A record between two guard zones, as records lie in a row in an instance.
struct Guarded {
  // The length is a multiple of the alignment of a double, so the record follows without a gap and
  // a write just before it lands here.
  unsigned char before[64];
  SubplotRecord s;
  unsigned char after[64];
};

// Looks at the zones alone. What an operation does inside the record is not judged here.
bool GuardsIntact(const Guarded& g) {
  for (unsigned char b : g.before) {
    if (b != kGuardByte) return false;
  }
  for (unsigned char b : g.after) {
    if (b != kGuardByte) return false;
  }
  return true;
}

// Fills every 8-byte slot of the record with one of the values, then sets
// the bytes and words that decide which path an operation takes.
SubplotRecord Damaged(std::mt19937& random, const std::vector<double>& values) {
  SubplotRecord s;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(&s);
  // The bound keeps the last copy inside the record even if its size were not a multiple of 8.
  for (size_t offset = 0; offset + 8 <= sizeof s; offset += 8) {
    // The list must not be empty, as its size is the divisor.
    const double v = values[random() % values.size()];
    // The copy ignores field boundaries, so integers and bytes receive pieces of doubles. The
    // assignments below must come after the loop, or it would overwrite them.
    std::memcpy(bytes + offset, &v, 8);
  }
  // Small values mixed with negative and extreme ones, so code that switches on a state or uses it
  // in arithmetic also meets values outside its cases.
  const int32_t states[] = {0, 1, 2, 3, 0x43, -1, 0x7FFFFFFF, INT32_MIN};
  for (int32_t& state : s.axisState) state = states[random() % std::size(states)];
  s.overviewState = states[random() % std::size(states)];
  // The remainder can be 2, a byte that is true without being equal to 1.
  s.scaleValid = uint8_t(random() % 3);
  s.is3D = uint8_t(random() % 3);
  s.orthographic = uint8_t(random() % 3);
  s.dataToAltY = uint8_t(random() % 2);
  s.altYTransform = uint8_t(random() % 2);
  s.overviewShown = uint8_t(random() % 2);
  s.xZoomLimitsRecorded = uint8_t(random() % 2 ? 0xFF : 0);
  s.yZoomLimitsRecorded = uint8_t(random() % 2);
  s.scaleFlags = uint32_t(random());
  // All 32 bits are random, so bits without a named flag get set too.
  s.cameraFlags = uint32_t(random());
  return s;
}

using Operation = std::function<void(SubplotRecord*, const SubplotRecord*, double)>;

// The name appears in failure messages and also selects entries in NoZoomOrPanWithoutAValidScale,
// so renaming an entry means changing the list there as well.
struct Named {
  const char* name;
  Operation run;
};

// Each entry gets the record under test, a second record to read from, and one argument that may
// be NaN, infinite or huge. Calls within an entry run in order on the same record, so later ones
// meet what earlier ones left. Results are dropped: returning without a stray write is what
// counts.
std::vector<Named> Operations() {
  return {
      {"EnsureNonEmptyLimits", [](SubplotRecord* s, const SubplotRecord*, double) {
         EnsureNonEmptyLimits(s, true);
         EnsureNonEmptyLimits(s, false);
       }},
      {"CanZoom", [](SubplotRecord* s, const SubplotRecord*, double) {
         CanZoom(s, true);
         CanZoom(s, false);
       }},
      {"ZoomToRectangle click", [](SubplotRecord* s, const SubplotRecord*, double a) {
         // Both corners coincide, so the rectangle has no area, as after a click without a drag.
         ZoomToRectangle(s, a, a, a, a);
       }},
      {"ZoomToRectangle", [](SubplotRecord* s, const SubplotRecord*, double a) {
         ZoomToRectangle(s, a, 300, 100, a);
       }},
      {"ZoomXToInterval", [](SubplotRecord* s, const SubplotRecord*, double a) {
         ZoomXToInterval(s, a, 300);
         ZoomXToInterval(s, a, a);
       }},
      {"ScaleXLimitsAbout", [](SubplotRecord* s, const SubplotRecord*, double a) {
         ScaleXLimitsAbout(s, a, 200, 2);
         // Here the argument is the factor instead of a position, so factors of 0, NaN and
         // infinity are tried.
         ScaleXLimitsAbout(s, 300, 200, a);
       }},
      {"ZoomOutAtPoint", [](SubplotRecord* s, const SubplotRecord*, double a) {
         ZoomOutAtPoint(s, a, 200);
         ZoomOutXAtPoint(s, a);
       }},
      {"PanSubplot", [](SubplotRecord* s, const SubplotRecord*, double a) {
         PanSubplot(s, a, 10);
         PanSubplotX(s, a);
       }},
      {"SyncSubplotScale", [](SubplotRecord* s, const SubplotRecord* other, double) {
         SyncSubplotScale(s, other, true, true);
       }},
      {"locks", [](SubplotRecord* s, const SubplotRecord*, double) {
         // Room for the outputs, whose values do not matter.
         double sink[4];
         AxesLocked(s);
         XAxisLocked(s);
         GetFixedLimits(s, &sink[0], &sink[1], &sink[2], &sink[3]);
         LockAxes(s);
         UnlockAxes(s);
       }},
      {"limits", [](SubplotRecord* s, const SubplotRecord*, double a) {
         SetAxisLimits(s, 0, a, -a, 1);
         SetAxisLimitsXYZ(s, a, 1e300, 0, 1, -1, a);
         ApplyScaleLimits(s, -a, a, 0, 1, a, 2);
       }},
      {"camera accessors", [](SubplotRecord* s, const SubplotRecord*, double) {
         double sink[6];
         bool flags[4];
         GetAxisLimits(s, &sink[0], &sink[1], &sink[2], &sink[3], &sink[4], &sink[5]);
         GetCameraAutoFlags(s, &flags[0], &flags[1], &flags[2], &flags[3]);
         IsSubplot3D(s);
         IsPerspective(s);
         GetCameraDistance(s);
         GetCameraViewAngle(s);
         SetAltYAxisShown(s, true);
         SetDataToAltY(s, true);
         SelectAltYScale(s, false);
         SetSubplotAutoTarget(s, true);
         SetSubplotAutoViewPoint(s, false);
         SetSubplotAutoUpVector(s, true);
         SetSubplotPerspective(s, true);
       }},
      {"camera vectors", [](SubplotRecord* s, const SubplotRecord*, double a) {
         SetCameraPosition(s, a, 1, 2);
         SetCameraTarget(s, 0, a, 0);
         SetCameraUpVector(s, 0, 0, a);
       }},
      {"camera moves", [](SubplotRecord* s, const SubplotRecord*, double a) {
         const double v[3] = {a, 1, -a};
         MoveCamera(s, v, false);
         DollyCameraByDrag(s, a, 2, 3, true);
         PanCamera(s, a, 0.5);
         OrbitCamera(s, 0.5, a);
         RollCamera(s, a);
       }},
      {"camera projection", [](SubplotRecord* s, const SubplotRecord*, double a) {
         // Goes through both projections in one run: the damaged argument is applied as angle and
         // as zoom factor, then an ordinary angle of 30 has to cope with whatever these left
         // behind.
         SetOrthographic(s, true);
         SetCameraViewAngle(s, a);
         ZoomCamera(s, a);
         SetOrthographic(s, false);
         SetCameraViewAngle(s, 30);
       }},
      {"overview", [](SubplotRecord* s, const SubplotRecord*, double a) {
         double sink[4];
         double x = a, y = -a;
         ClampToWindow(s, &x, &y);
         GetOverviewRect(s, &sink[0], &sink[1], &sink[2], &sink[3]);
         // Covers each value of four bits, 0 to 15, and one value on either side of that range.
         for (int handles : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 255}) {
           // The last pointer position starts afresh for each value, while the record carries the
           // effects of the previous drags along.
           double lastX = 300, lastY = a;
           DragOverviewRect(s, a, 200, &lastX, &lastY, handles, 20);
         }
         SetOverviewRect(s, a, 1, 0, a, false);
         SetOverviewRect(s, 0, a, 2, 3, true);
       }},
  };
}

TEST(DamagedSubplotRecord, EveryOperationStaysInsideTheRecord) {
  // Fills with a single value still give different records in each round, because Damaged draws
  // the states, bytes and flags at random. The mixed fill puts unlike values side by side, such as
  // an infinite minimum with a finite maximum.
  const std::vector<std::vector<double>> fills = {
      {kNaN},
      {kInf},
      {-kInf},
      {kNaN, kInf, -kInf, 0.0, -0.0, 1e308, -1e308, 5e-324, 1.0, -1.0},
      {0.0},
  };
  const double arguments[] = {kNaN, kInf, -kInf, 300, 1e308, 0};
  const std::vector<Named> operations = Operations();
  std::mt19937 random(11);
  for (size_t f = 0; f < fills.size(); ++f) {
    for (int round = 0; round < 40; ++round) {
      const SubplotRecord damaged = Damaged(random, fills[f]);
      const SubplotRecord other = Damaged(random, fills[f]);
      for (const Named& op : operations) {
        for (double a : arguments) {
          Guarded g;
          // This covers the record as well as the guards, so the damaged record has to be copied
          // in afterwards.
          std::memset(&g, kGuardByte, sizeof g);
          // Each run starts from the same damage, so a failure does not depend on the operations
          // before it.
          g.s = damaged;
          op.run(&g.s, &other, a);
          ASSERT_TRUE(GuardsIntact(g)) << op.name << " fill " << f << " round " << round;
        }
      }
    }
  }
  // Every byte 0xFF: NaN doubles, states -1, all flags set.
  Guarded g;
  std::memset(&g, kGuardByte, sizeof g);
  std::memset(&g.s, 0xFF, sizeof g.s);
  const SubplotRecord ones = g.s;
  for (const Named& op : operations) {
    // Just the record is restored. The guards need no refill, since the assertion below ends the
    // test at the first changed byte.
    g.s = ones;
    op.run(&g.s, &ones, 300);
    ASSERT_TRUE(GuardsIntact(g)) << op.name;
  }
}

// A zoom or a pan on a subplot whose scale is not valid does nothing,
// whatever else the record holds.
TEST(DamagedSubplotRecord, NoZoomOrPanWithoutAValidScale) {
  const std::vector<double> values = {kNaN, kInf, -kInf, 0.0, 1.0, 1e308};
  std::mt19937 random(5);
  // These must match names in Operations exactly, because an entry that is not found here is
  // skipped.
  const char* zooms[] = {"ZoomToRectangle click", "ZoomToRectangle", "ZoomXToInterval",
                         "ScaleXLimitsAbout", "ZoomOutAtPoint", "PanSubplot"};
  const std::vector<Named> operations = Operations();
  for (int round = 0; round < 100; ++round) {
    SubplotRecord s = Damaged(random, values);
    // Has to follow Damaged, which picks this byte at random.
    s.scaleValid = 0;
    for (const Named& op : operations) {
      if (std::find_if(std::begin(zooms), std::end(zooms), [&](const char* name) {
            // Compares the text; comparing the two pointers would depend on where the literals are
            // stored.
            return std::string(name) == op.name;
          }) == std::end(zooms)) {
        continue;
      }
      SubplotRecord t = s;
      // An ordinary argument of 300, so a refusal cannot be put down to the argument itself.
      op.run(&t, &s, 300);
      // Bytes are compared because the record may hold NaN, which is unequal even to itself.
      ASSERT_EQ(std::memcmp(&t, &s, sizeof s), 0) << op.name << " round " << round;
    }
  }
}

}  // namespace
}  // namespace oxe
