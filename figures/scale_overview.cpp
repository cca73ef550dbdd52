// The scale-overview rectangle: setter, getter and the mouse drag of its
// edges, and the clamp of a window point into the plot area.
#include "figures/scale_overview.h"

#include <cmath>

#include "figures/subplot_scale.h"
#include "figures/subplot_transforms.h"

namespace oxe {
namespace {

// Limits v to the closed interval between two bounds, first against `first`
// (from beyond it, away from `second`), then against `second`. Where the
// bounds run downwards (first not above second) a value equal to a bound
// counts as set as well.
bool ClampAxis(double* v, double first, double second) {
  const bool upwards = first > second;
  bool set = false;
  if (upwards ? *v > first : *v <= first) {
    *v = first;
    set = true;
  }
  if (upwards ? *v < second : *v >= second) {
    *v = second;
    set = true;
  }
  return set;
}

// The window point of one data point.
void WindowPoint(const SubplotRecord* s, double x, double y, double* windowX, double* windowY) {
  DataToWindow(s, &x, &y, nullptr, 1, windowX, windowY, nullptr);
}

// An edge moved by a window displacement, in data units: by displacement /
// factor on a linear axis, by the ratio exp(displacement / factor) on a
// logarithmic one.
void MoveEdge(double* edge, double displacement, double factor, bool logarithmic) {
  if (displacement == 0) return;
  if (logarithmic) {
    *edge *= std::exp(displacement / factor);
  } else {
    *edge += displacement / factor;
  }
}

// What one drag step does in window pixels: the displacements of the edges
// x0, x1 (e) and y0, y1 (f), the edges that move, and the mouse motion the
// rectangle took up.
struct DragStep {
  double e0, e1, f0, f1;
  int handles;
  double takenX, takenY;
};

// Window corners (X0, Y0), (X1, Y1) of the rectangle, the smallest size d
// and the sense s in which window y grows away from the plot area's y0.
struct DragFrame {
  double X0, X1, Y0, Y1, d, s;
};

// Each edge that moves alone keeps d pixels from the opposite one; the
// motion beyond that is not taken up.
void LimitFreeEdges(const DragFrame& w, DragStep* step) {
  const double s = w.s, dx = step->e0, dy = step->f0;
  switch (step->handles & (OverviewEdgeX0 | OverviewEdgeX1)) {
    case OverviewEdgeX0:
      if (dx > (w.X1 - w.X0) - w.d) step->e0 = step->takenX = (w.X1 - w.d) - w.X0;
      break;
    case OverviewEdgeX1:
      if (dx < w.d - (w.X1 - w.X0)) step->e1 = step->takenX = w.d - (w.X1 - w.X0);
      break;
  }
  switch (step->handles & (OverviewEdgeY0 | OverviewEdgeY1)) {
    case OverviewEdgeY0:
      if (s * dy > s * (w.Y1 - w.Y0) - w.d) step->f0 = step->takenY = (w.Y1 - w.Y0) - s * w.d;
      break;
    case OverviewEdgeY1:
      if (s * dy < w.d - s * (w.Y1 - w.Y0)) step->f1 = step->takenY = s * w.d - (w.Y1 - w.Y0);
      break;
  }
}

// With equal scales the rectangle keeps its proportions r = height / width:
// an edge drags the two edges across it along, half on each side, and a
// corner moves along its diagonal. The size limit applies to the smaller
// side.
void KeepProportions(const DragFrame& w, double r, DragStep* step) {
  const double s = w.s, dx = step->e0, dy = step->f0;
  const double height = (w.Y1 - w.Y0) * s, width = w.X1 - w.X0;
  // The furthest the x0 edge may move right and the x1 edge left.
  const double x0Limit = r <= 1 ? (height - w.d) / r : (w.X1 - w.d) - w.X0;
  const double x1Limit = r <= 1 ? (w.d - height) / r : w.d - width;
  switch (step->handles) {
    case OverviewEdgeX0:
      step->e0 = dx > x0Limit ? x0Limit : dx;
      step->f0 = s * r * step->e0 / 2;
      step->f1 = -step->f0;
      step->handles |= OverviewEdgeY0 | OverviewEdgeY1;
      step->takenX = step->e0;
      break;
    case OverviewEdgeX1:
      step->e1 = dx < x1Limit ? x1Limit : dx;
      step->f1 = s * r * step->e1 / 2;
      step->f0 = -step->f1;
      step->handles |= OverviewEdgeY0 | OverviewEdgeY1;
      step->takenX = step->e1;
      break;
    case OverviewEdgeY0:
      if (r <= 1) {
        if (height - w.d < s * dy) step->f0 = (w.Y1 - w.Y0) - s * w.d;
      } else if (width - w.d < s * dy / r) {
        step->f0 = (width - w.d) * s * r;
      }
      step->e0 = step->f0 / (2 * s * r);
      step->e1 = -step->e0;
      step->handles |= OverviewEdgeX0 | OverviewEdgeX1;
      step->takenY = step->f0;
      break;
    case OverviewEdgeY1:
      if (r <= 1) {
        if (s * dy < w.d - height) step->f1 = s * w.d - (w.Y1 - w.Y0);
      } else if (s * dy / r < w.d - width) {
        step->f1 = (w.d - width) * s * r;
      }
      step->e1 = step->f1 / (2 * s * r);
      step->e0 = -step->e1;
      step->handles |= OverviewEdgeX0 | OverviewEdgeX1;
      step->takenY = step->f1;
      break;
    case OverviewEdgeX0 | OverviewEdgeY0:
    case OverviewEdgeX0 | OverviewEdgeY1: {
      const bool withY0 = step->handles & OverviewEdgeY0;
      double t = (dx + (withY0 ? 1 : -1) * s * dy / r) / 2;
      if (t > x0Limit) t = x0Limit;
      step->e0 = step->takenX = t;
      if (withY0) {
        step->f0 = step->takenY = s * r * t;
      } else {
        step->f1 = -s * r * t;
      }
      break;
    }
    case OverviewEdgeX1 | OverviewEdgeY0:
    case OverviewEdgeX1 | OverviewEdgeY1: {
      const bool withY1 = step->handles & OverviewEdgeY1;
      double t = (dx + (withY1 ? 1 : -1) * s * dy / r) / 2;
      if (t < x1Limit) t = x1Limit;
      step->e1 = step->takenX = t;
      if (withY1) {
        step->f1 = s * r * t;
      } else {
        step->f0 = -s * r * t;
      }
      break;
    }
  }
}

}  // namespace

bool ClampToWindow(const SubplotRecord* s, double* x, double* y) {
  const double* area = s->plotArea;
  const bool xSet = ClampAxis(x, area[1], area[0]);
  const bool ySet = ClampAxis(y, area[2], area[3]);
  return xSet || ySet;
}

void SetOverviewRect(SubplotRecord* s, double x0, double x1, double y0, double y1, bool force) {
  double* overview = s->overview;
  if (x0 != x1 || y0 != y1) {
    s->overviewShown = 1;
    // A rectangle the user has moved stays until the user's own command.
    if (s->overviewState < AxisFixed || force) {
      overview[0] = x0;
      overview[1] = x1;
      overview[2] = y0;
      overview[3] = y1;
    }
  } else {
    s->overviewShown = 0;
    for (int i = 0; i < 4; ++i) overview[i] = 0;
  }
}

bool GetOverviewRect(const SubplotRecord* s, double* x0, double* x1, double* y0, double* y1) {
  const bool shown = s->overviewShown != 0;
  double* outputs[4] = {x0, x1, y0, y1};
  for (int i = 0; i < 4; ++i) {
    if (outputs[i]) *outputs[i] = shown ? s->overview[i] : 0;
  }
  return shown;
}

void DragOverviewRect(SubplotRecord* s, double mouseX, double mouseY, double* lastX,
                      double* lastY, int handles, double minimumSize) {
  ClampToWindow(s, &mouseX, &mouseY);
  double* overview = s->overview;
  DragFrame w;
  WindowPoint(s, overview[0], overview[2], &w.X0, &w.Y0);
  WindowPoint(s, overview[1], overview[3], &w.X1, &w.Y1);
  w.d = minimumSize;
  w.s = s->plotArea[3] <= s->plotArea[2] ? 1 : -1;
  // A side without extent cannot be dragged.
  if (overview[0] == overview[1]) handles &= ~(OverviewEdgeX0 | OverviewEdgeX1);
  if (overview[2] == overview[3]) handles &= ~(OverviewEdgeY0 | OverviewEdgeY1);

  const double dx = mouseX - *lastX, dy = mouseY - *lastY;
  DragStep step = {dx, dx, dy, dy, handles, dx, dy};
  if (s->scaleFlags & ScaleEqual) {
    if (overview[0] == overview[1] || overview[2] == overview[3]) return;
    KeepProportions(w, (overview[3] - overview[2]) / (overview[1] - overview[0]), &step);
  } else {
    LimitFreeEdges(w, &step);
  }

  const bool logX = IsLogarithmicAxis(s, AxisX);
  const YWindowTransform y = DrawnYTransform(s);
  if (step.handles & OverviewEdgeX0) MoveEdge(&overview[0], step.e0, s->xFactor, logX);
  if (step.handles & OverviewEdgeX1) MoveEdge(&overview[1], step.e1, s->xFactor, logX);
  if (step.handles & OverviewEdgeY0) MoveEdge(&overview[2], step.f0, y.factor, y.logarithmic);
  if (step.handles & OverviewEdgeY1) MoveEdge(&overview[3], step.f1, y.factor, y.logarithmic);
  s->overviewState = AxisFixed;
  *lastX += step.takenX;
  *lastY += step.takenY;
}

}  // namespace oxe
