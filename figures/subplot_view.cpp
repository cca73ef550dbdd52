// The 3-D view of a subplot: data aspect, automatic camera, view matrix and
// the window transform that fits the projected scene into the plot area.
#include <cmath>

#include "figures/subplot_scale.h"
#include "figures/subplot_transforms.h"
#include "figures/vec3.h"

namespace oxe {
namespace {

// Beyond this, up and the viewing direction count as parallel: the cross
// product's length is lost in rounding.
constexpr double kParallelLimit = 450359962737049.6;

// The limits shown (GetShownLimits3D) and the spans of the axes with data.
struct ShownBox {
  double lo[3], hi[3];
  double Span(const SubplotRecord* s, int axis) const { return s->axisState[axis] > 0 ? hi[axis] - lo[axis] : 0; }
};

void ComputeDataAspect(SubplotRecord* s, const ShownBox& box) {
  const double spans[3] = {box.Span(s, 0), box.Span(s, 1), box.Span(s, 2)};
  const double r = std::fmin(spans[0], std::fmin(spans[1], spans[2]));
  for (int i = 0; i < 3; ++i) {
    if (!(r > 0) || (s->scaleFlags & ScaleEqual) || s->axisState[i] <= 0) {
      s->dataAspect[i] = 1;
    } else {
      s->dataAspect[i] = RoundAspectRatio(spans[i] / r);
    }
  }
}

// Last of the view's set-up: scale so that the projected data box just fills the available
// size. An axis without projected extent sets no bound; with none at all
// (or a box that does not project to finite points) the factors stay.
void FitProjectedBox(SubplotRecord* s, const ShownBox& box, double width, double height) {
  double largestX = 0, largestY = 0;
  for (int corner = 0; corner < 8; ++corner) {
    const double x = corner & 1 ? box.hi[0] : box.lo[0];
    const double y = corner & 2 ? box.hi[1] : box.lo[1];
    const double z = corner & 4 ? box.hi[2] : box.lo[2];
    double wx, wy, depth;
    ProjectToWindow3D(s, x, y, z, &wx, &wy, &depth);
    largestX = std::fmax(largestX, std::fabs(wx - s->xOffset));
    largestY = std::fmax(largestY, std::fabs(wy - s->yOffset));
  }
  double scale = INFINITY;
  if (largestX > 0) scale = std::fabs(width) / 2 / largestX;
  if (largestY > 0) scale = std::fmin(scale, std::fabs(height) / 2 / largestY);
  if (!std::isfinite(scale) || !(scale > 0)) return;
  s->xFactor *= scale;
  s->yFactor *= scale;
}

}  // namespace

double RoundAspectRatio(double ratio) {
  static constexpr double kNiceRatios[14] = {1,   1.2, 1.25, 4.0 / 3, 1.5, 5.0 / 3, 1.75,
                                             2,   2.25, 2.5, 3,       3.5, 4,       4.5};
  if (ratio >= 5) return std::floor(ratio + 0.5);
  for (double nice : kNiceRatios) {
    if (std::fabs(ratio - nice) < 0.05) return nice;
  }
  return ratio;
}

void ComputeSubplotLayout(SubplotRecord* s) {
  const double* area = s->plotArea;
  double width = area[1] - area[0];
  double height = std::fabs(area[2] - area[3]);
  if (s->optionWord & OptionFrame) {
    width -= 2 * s->margins[0] * s->charWidth;
    height -= 2 * s->margins[3] * std::fabs(s->labelLineHeight);
  }
  ShownBox box;
  GetShownLimits3D(s, box.lo, box.hi);
  if (s->autoDataAspect) ComputeDataAspect(s, box);
  for (int i = 0; i < 3; ++i) s->inverseDataAspect[i] = 1 / s->dataAspect[i];

  double sum = 0;
  for (int i = 0; i < 3; ++i) {
    if (s->axisState[i] > 0) {
      const double scaled = box.Span(s, i) * s->inverseDataAspect[i];
      sum += scaled * scaled;
    }
  }
  const double diagonal = sum > 0 ? std::sqrt(sum) : 1;

  if (s->cameraFlags & CameraAutoTarget) {
    for (int i = 0; i < 3; ++i) {
      s->cameraTarget[i] = s->axisState[i] > 0 ? (box.lo[i] + box.hi[i]) / 2 * s->inverseDataAspect[i] : 0;
    }
  }
  const bool orthographic = s->orthographic != 0;
  if (s->cameraFlags & CameraAutoViewPoint) {
    if (orthographic) {
      const double direction[3] = {-3, -2, 1};
      for (int i = 0; i < 3; ++i) s->cameraPosition[i] = direction[i];
    } else {
      const double away[3] = {-7.8, -5.2, 2.6};
      for (int i = 0; i < 3; ++i) s->cameraPosition[i] = s->cameraTarget[i] + diagonal * away[i];
    }
  }
  if (s->cameraFlags & CameraAutoUp) {
    s->upVector[0] = 0;
    s->upVector[1] = 0;
    s->upVector[2] = 1;
  }

  const Vec3 position = Load(s->cameraPosition), target = Load(s->cameraTarget);
  const Vec3 up = Load(s->upVector);
  const Vec3 toEye = Difference(position, target);
  Vec3 view = orthographic ? position : toEye;
  view = Scaled(view, 1 / Length(view));
  Vec3 right = Cross(up, view);
  if (1 / Length(right) > kParallelLimit) {
    right = std::fabs(up.x) + std::fabs(up.y) < std::fabs(up.z) ? Vec3{view.z, 0, -view.x}
                                                                 : Vec3{-view.y, view.x, 0};
  }
  right = Scaled(right, 1 / Length(right));
  const Vec3 trueUp = Cross(view, right);
  const Vec3 eye = orthographic ? target : position;

  double* m = s->viewMatrix;
  const Vec3 rows[3] = {right, trueUp, view};
  for (int r = 0; r < 3; ++r) {
    Store(rows[r], m + 4 * r);
    m[4 * r + 3] = -Dot(rows[r], eye);
  }
  m[12] = m[13] = m[14] = 0;
  m[15] = 1;
  if (orthographic) m[11] = -1;

  s->xOffset = (area[0] + area[1]) / 2;
  s->yOffset = (area[2] + area[3]) / 2;
  if (s->cameraFlags & CameraAutoViewAngle) s->viewFactor = 1;
  const double smaller = std::fmin(width, height);
  s->xFactor = orthographic ? smaller * s->viewFactor / diagonal
                            : smaller * s->viewFactor * Length(toEye) / diagonal;
  // Up on the screen is up in the scene whatever the device's y direction.
  s->yFactor = area[2] >= area[3] ? s->xFactor : -s->xFactor;
  if (s->cameraFlags & CameraFill) FitProjectedBox(s, box, width, height);
}

}  // namespace oxe
