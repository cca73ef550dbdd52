// Display lists: the sequence of graphics objects of one figure, all stored
// as doubles in the figure's plot-memory block, and the selection window
// through which a figure's list is written while it is drawn.
//
// An object is four header slots {type code, id (-1 none), line index within
// its command, L}, then L slots: S style slots and the object's data, S
// decided by the type code. Each subplot's part of a list begins with a
// subplot marker [77, -1, -1, 1, subplot index].
//
// While a window is open its slots are a free run of plot memory that only
// the commit claims, so nothing may claim, compact or resize plot memory in
// between.
#pragma once

#include <cstdint>

namespace oxe {

struct GraphicsObjectHeader {
  double type;
  double id;         // given by the plot command; -1 none
  double lineIndex;  // 1-based curve or element number within the command; -1 none
  double length;     // L, the slots after the header
};
static_assert(sizeof(GraphicsObjectHeader) == 32);

// The slot counts of an object: its header, then the full (8) or short (4)
// style form; a full-style object's data begin with a count n.
inline constexpr int kObjectHeaderSlots = sizeof(GraphicsObjectHeader) / sizeof(double);
inline constexpr int kFullStyleSlots = 8;
inline constexpr int kShortStyleSlots = 4;
inline constexpr int kFullDataSlot = kObjectHeaderSlots + kFullStyleSlots;  // the slot of n
inline constexpr int kShortDataSlot = kObjectHeaderSlots + kShortStyleSlots;

inline void WriteObjectHeader(double* object, int type, double id, double lineIndex,
                              int64_t length) {
  object[0] = type;
  object[1] = id;
  object[2] = lineIndex;
  object[3] = static_cast<double>(length);
}

inline constexpr int kSubplotMarkerType = 77;
struct SubplotMarker {
  GraphicsObjectHeader header;  // {77, -1, -1, 1}
  double subplot;               // counted from 0
};
static_assert(sizeof(SubplotMarker) == 40);
inline constexpr int32_t kSubplotMarkerSlots = sizeof(SubplotMarker) / sizeof(double);

// Style slots of an object of the given type code: 8 (full form), 4 (short
// form) or 0. Unknown codes carry none.
int ObjectStyleSlots(int type);

// The window fields of the framework context: the list being written.
struct DisplayListWindow {
  int32_t owner = -1;          // instance whose list is being written; -1 none
  int32_t start = 0;           // block-region index of the window's first data slot
  int32_t capacity = 0;        // data slots available
  int32_t fill = 0;            // data slots written
  int32_t currentSubplot = -1; // subplot that plot commands draw into; -1 none
};
static_assert(sizeof(DisplayListWindow) == 20);

// Opens the window on id's list: a new list (fresh) or the continuation of its
// existing one. A window still open is committed first, so that its objects
// are not lost. A continuation that cannot be placed answers kPlotOverflow
// and leaves the window closed.
int SelectDisplayList(double* pm, DisplayListWindow* window, int32_t id, bool fresh);
void SetCurrentSubplot(DisplayListWindow* window, int32_t subplot);
// Turns the window into the owner's block (none when nothing was written)
// and closes it.
void CommitDisplayList(double* pm, DisplayListWindow* window);
// The address of the window's first slot, valid until plot memory changes.
double* DisplayListWindowSlots(double* pm, const DisplayListWindow& window);

// Appends a subplot marker at base + fill when it fits the capacity.
bool AppendSubplotMarker(double* base, int32_t capacity, int32_t* fill, int32_t subplot);

}  // namespace oxe
