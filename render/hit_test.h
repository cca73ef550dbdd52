// Which object of one subplot lies under the pointer, and the values a
// mouse handler reads about it; and, during a drag, what the pointer's
// current position means for the object picked at the press.
//
// Both work on a figure's display list as the framework hands it in (the
// list, the subplot's part, scratch memory for transformed points) and on
// a PickEvent, the pick fields of the framework's event record, which the
// framework copies in and out. Nothing here keeps a pointer beyond a call.
#pragma once

#include <cstdint>

namespace oxe {

struct SubplotRecord;

// Validity bits beyond those a handler sees.
enum PickValidity : int32_t {
  kPickControlConsumed = 0x8000,  // a control took the press: no drag handler runs
  kPickLegend = 0x10000,
  kPickOverview = 0x20000,
};

struct PickEvent {
  int32_t subplot = 0;
  double downX = 0, downY = 0;  // the pointer at the pick
  double x = 0, y = 0;
  double x0 = 0, y0 = 0, z0 = 0;
  double pointerX = 0, pointerY = 0;  // the pointer during a drag
  double x1 = 0, y1 = 0, z1 = 0;
  double dx = 0, dy = 0;
  double q[2] = {0, 0};
  int32_t id = -1, nb = -1, ix = -1;
  uint8_t alternateScale = 0;
  double controlBox[4] = {0, 0, 0, 0};
  int32_t flags = 0;
};

// One subplot's part of a list. `marker` is the position of its subplot
// marker; the scratch memory bounds every object's transformed points.
struct PickList {
  double* list = nullptr;
  int32_t count = 0;
  int32_t marker = 0;
  double* scratch = nullptr;
  int64_t scratchSize = 0;  // doubles
};

// What a pick with the apply flag changed besides the event and the list.
struct PickEffects {
  bool changed = false;      // the figure must be painted again
  bool releaseIdle = false;  // an idle state of 2 becomes 1 while the control is held
  bool focusText = false;    // a text field takes the keyboard focus
  int32_t focusObject = -1;  // its position in the list
};

// A slot read as an integer: truncated; NaN is -1 and values past the
// 32-bit range take its nearest bound, so that a hostile list never casts
// out of range.
int32_t SlotToInt(double v);

// The legend's box test: strictly inside the half sizes about the centre.
bool InsideHalfBox(double x, double y, double centreX, double centreY, double halfWidth,
                   double halfHeight);

// The end of column k of a control row from x0 to x1 with `columns`
// columns and the tab stops of the part (null: none).
double TabColumnEnd(double x0, double x1, int32_t columns, const double* tabs, int32_t tabCount,
                    int32_t k);
// The column under x, -1 before the row or past its last column.
int32_t FindTabColumn(double x, double x0, double x1, int32_t columns, const double* tabs,
                      int32_t tabCount);

// Picks the object of the part nearest to (x, y) within `distance` pixels.
// False when a control of the part has never been drawn (its box is empty);
// true otherwise, whether or not something was picked. With `apply`, a
// pressed button row, pop-up menu or text field changes its state in the
// list and reports the rest in *effects (may be null without apply).
bool PickInList(const PickList& part, SubplotRecord* s, int32_t subplot, double x, double y,
                double distance, bool modifier, bool apply, PickEvent* event, PickEffects* effects);

// Sets the wheel's displacements.
void SetEventDelta(double dx, double dy, PickEvent* event);

// The drag of the object picked at the press to (x, y): the current point,
// a control's value under the pointer (button rows and pop-up menus write
// their pressed or open state into the list), a root-locus gain ratio, a
// 3-D sensor's point. *out (may be null) reports that the pointer had to
// be moved into the plot rectangle; *changed (may be null) that a control's
// state in the list changed.
void TrackInList(const PickList& part, SubplotRecord* s, double x, double y, bool modifier,
                 PickEvent* event, bool* out, bool* changed);

}  // namespace oxe
