/*
 * Turns a plot number, a word offset from the instance's header record, into the handlers, title
 * and fresh scale that a subplot record holds. The assigning functions share AssignPlotTo, which
 * picks its targets as a bit mask, then checks the plot and fetches its handlers before it touches
 * a subplot. ChoosePlot wraps this in an undo step and a redraw, and in free layout adds or
 * removes subplots. Calls in between may move the instance, so the code finds it again by its ID
 * instead of keeping pointers. Row count, selection mask and subplot array describe one state and
 * have to change together.
 */
#include "framework/figure/plot_choice.h"

#include <algorithm>
#include <cstring>

#include "engine/errors/errors.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "figures/drawing_callbacks.h"
#include "figures/plot_memory.h"
#include "figures/subplot_record.h"
#include "figures/subplot_zoom.h"
#include "framework/instances/app_records.h"
#include "framework/events/menu_states.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/instance_variables.h"
#include "framework/figure/redraw.h"
#include "framework/status.h"
#include "framework/figure/subplot_layout.h"
#include "framework/variables/variable_store.h"

namespace oxe {

namespace {

constexpr int32_t kPlotChoiceUndoAction = 1;
// The user-interface option bit that turns plot choice off.
// The host's plots menu (its Layout menu), which "noplotchoice" takes away.
constexpr int32_t kPlotsMenuOption = 4;

// The absolute position of the plot's "figure" record; false when the plot
// is not one of the instance's.
bool FindPlotRecord(FrameworkContext* ctx, int32_t header, int32_t plot, int32_t* position) {
  // Zero would be the header record itself, and negative numbers are codes, so neither can name a
  // plot.
  if (plot <= 0) return false;
  // The sum is taken in 64 bits because the plot number may come from outside and be large enough
  // to overflow 32 bits.
  const int64_t wanted = int64_t{header} + plot;
  bool found = false;
  // The walk ends as soon as it passes the wanted position, which relies on records being visited
  // in ascending order. A position inside a record is skipped over and so never matches.
  ForEachInstanceRecord(ctx, header, [&](int32_t p, int32_t kind, int32_t) {
    if (p > wanted) return false;
    found = p == wanted && kind == kRecordFigure;
    return !found;
  });
  if (found) *position = static_cast<int32_t>(wanted);
  return found;
}

// The records of the plot after its "figure" record, up to the next one.
template <class Visit>
void ForEachPlotRecord(FrameworkContext* ctx, int32_t header, int32_t figure, Visit visit) {
  // Records up to and including the "figure" record are skipped, and the next "figure" record ends
  // the walk, so a plot owns exactly what is declared between the two.
  ForEachInstanceRecord(ctx, header, [&](int32_t p, int32_t kind, int32_t size) {
    if (p <= figure) return true;
    if (kind == kRecordFigure) return false;
    visit(p, kind, size);
    return true;
  });
}

bool HeaderOf(FrameworkContext* ctx, int32_t id, int32_t* header) {
  return FindInstanceHeaderRecord(ctx, id, header) == 0;
}

// The index that (row, column) names, or the only selected subplot; -1 none.
int32_t DesignatedSubplot(const InstanceRecord* record, int32_t row, int32_t column) {
  // Both numbers must be non-negative to name a cell. In a grid of 2 rows and 3 columns, row 1 and
  // column 2 give 1 * 3 + 2 = 5. The result is also held against the shown count, which the
  // subplot array is read by elsewhere.
  if (row >= 0 && column >= 0) {
    if (row >= record->rows || column >= record->columns) return -1;
    const int64_t index = int64_t{row} * record->columns + column;
    return index < ShownSubplotCount(record) ? static_cast<int32_t>(index) : -1;
  }
  int32_t only = -1;
  for (int32_t k = 0, n = ShownSubplotCount(record); k < n; ++k) {
    if (!IsSubplotSelected(record, k)) continue;
    // A second selected subplot makes the request ambiguous, so the answer is -1 rather than the
    // first one found.
    if (only >= 0) return -1;
    only = k;
  }
  return only;
}

bool WithinGrid(const InstanceRecord* record, int32_t index) {
  return index >= 0 && index < ShownSubplotCount(record);
}

// The 1 × 1 grid's subplot, the one of (row, column), or the selection.
int32_t AssignTargets(const InstanceRecord* record, int32_t row, int32_t column) {
  // The result has bit k set for subplot k: subplots 0 and 2 give 5. A cell outside the grid gives
  // 0, which makes the assignment succeed without changing anything.
  if (row >= 0 && column >= 0) {
    const int32_t k = DesignatedSubplot(record, row, column);
    return k >= 0 ? int32_t{1} << k : 0;
  }
  if (record->rows == 1 && record->columns == 1) return 1;
  int32_t mask = 0;
  for (int32_t k = 0, n = ShownSubplotCount(record); k < n; ++k)
    if (IsSubplotSelected(record, k)) mask |= int32_t{1} << k;
  return mask;
}

// The plot a subplot may keep: the reference itself when it is one of the
// instance's "figure" records or a negative code, -2 for anything else.
int CheckedPlot(FrameworkContext* ctx, int32_t id, int32_t plot, int32_t* checked) {
  // Negative input needs no record lookup: -3 stays "no plot" and the other negative codes
  // collapse to -2.
  if (plot < 0) {
    *checked = plot == kNoPlot ? kNoPlot : kUnknownPlot;
    return 0;
  }
  int32_t header = 0;
  if (const int status = FindInstanceHeaderRecord(ctx, id, &header)) return status;
  int32_t figure = 0;
  *checked = FindPlotRecord(ctx, header, plot, &figure) ? plot : kUnknownPlot;
  return 0;
}

// Assigning with the parameters left alone, as restoring the layout does:
// the parameters live in _ppl, which comes back with the same history row.
int AssignPlotTo(FrameworkContext* ctx, int32_t id, int32_t row, int32_t column, int32_t plot, bool force,
                 bool clearParameters) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  const int32_t targets = AssignTargets(record, row, column);
  // Targets were fixed before the loop, so changes made on the way cannot alter which subplots are
  // visited.
  for (int32_t k = 0; k < kInstanceSubplots; ++k) {
    if (!((targets >> k) & 1)) continue;
    // The parameter call of the previous round may have moved the instance, so the pointer is
    // fetched anew for each target.
    record = FindInstanceRecord(ctx, id);
    // The comparison uses the plot as given, not the checked one. An unknown positive number is
    // stored as -2, so asking for it again without force does the work again.
    if (!force && record->subplots[k].plot == plot) continue;
    // What can fail comes first, so that a failure leaves this subplot too
    // as it was.
    int32_t checked = kNoPlot;
    if (const int status = CheckedPlot(ctx, id, plot, &checked)) return status;
    PlotHandlers handlers;
    if (const int status = GetPlotHandlers(ctx, id, checked, -1, &handlers)) return status;
    if (clearParameters && record->started) {
      // SetSubplotParameter takes its value from the interpreter's stack, and an empty matrix is
      // what clears the parameter. When the call fails, the pushed value is dropped so that the
      // stack is as before.
      if (const int status = PushEmptyMatrix(FrameworkInterp(ctx))) return status;
      if (const int status = SetSubplotParameter(ctx, id, k)) {
        DeleteValues(FrameworkInterp(ctx), 0, 1);
        return status;
      }
      record = FindInstanceRecord(ctx, id);
    }
    SubplotRecord* s = &record->subplots[k];
    // From here to the end of the round nothing returns early, so a subplot is either changed
    // completely or not at all.
    ResetSubplotScale(s, true);
    s->plot = checked;
    s->drawHandler = handlers.draw;
    std::memcpy(s->mouseHandlers, handlers.mouse, sizeof handlers.mouse);
    const char* title = "";
    if (checked == kUnknownPlot) {
      title = "???";
    } else if (checked >= 0) {
      // The name lookup reads the plot and the draw handler out of the subplot record, so both
      // must be stored before this call. A plot without a draw handler gets an empty title.
      const char* name = GetSubplotPlotName(ctx, id, row, column);
      title = name != nullptr ? name : "";
    }
    SetSubplotTitle(s, title, -1);
    ComputeSubplotViewports(record);
    s->syncMode = kSyncNone;
    s->syncGroup = 0;
  }
  return 0;
}

// The springs of a subplot added to free layout, one direction at a time:
// proportional when every other subplot is, else anchored to the near side.
void SpringsOfAddedSubplot(InstanceRecord* record, int32_t added) {
  // The six springs are two triples, 0 to 2 and 3 to 5, one for each direction. One earlier
  // subplot with a value other than 0.5 in a triple switches that triple to 1, 1, 0 and leaves the
  // other alone. With no earlier subplot both become 0.5.
  for (const int first : {0, 3}) {
    bool proportional = true;
    for (int32_t k = 0; k < added; ++k)
      for (int j = first; j < first + 3; ++j) proportional = proportional && record->layoutSprings[k][j] == 0.5;
    double* springs = &record->layoutSprings[added][first];
    springs[0] = proportional ? 0.5 : 1;
    springs[1] = proportional ? 0.5 : 1;
    springs[2] = proportional ? 0.5 : 0;
  }
}

// A subplot at the end of a free layout, selected, on subplot 0's rectangle
// moved by one layout unit. False when there is no room.
bool AddFreeSubplot(const FrameworkContext* ctx, InstanceRecord* record) {
  // The old count is the index of the new subplot. With two subplots shown, the new one is number
  // 2, rows becomes 3 and the selection becomes 1 << 2 = 4.
  const int32_t n = ShownSubplotCount(record);
  if (n >= kInstanceSubplots) return false;
  SubplotRecord* s = &record->subplots[n];
  EmptySubplot(s);
  const double* unit = ctx->drawing != nullptr ? ctx->drawing->layoutUnit : nullptr;
  // Without a drawing context the shift falls back to 8 in both directions. The first two
  // rectangle values move by dx and the last two by dy, so the size stays that of subplot 0.
  const double dx = unit ? unit[0] : 8, dy = unit ? unit[1] : 8;
  const double* first = record->subplots[0].subplotRect;
  s->subplotRect[0] = first[0] + dx;
  s->subplotRect[1] = first[1] + dx;
  s->subplotRect[2] = first[2] + dy;
  s->subplotRect[3] = first[3] + dy;
  SpringsOfAddedSubplot(record, n);
  record->rows = n + 1;
  record->columns = 1;
  record->selection = int32_t{1} << n;
  return true;
}

}  // namespace

bool IsPlotOfInstance(FrameworkContext* ctx, int32_t id, int32_t plot) {
  int32_t header = 0, figure = 0;
  return HeaderOf(ctx, id, &header) && FindPlotRecord(ctx, header, plot, &figure);
}

bool HasPlotMenu(FrameworkContext* ctx, int32_t id) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr || !IsUserInterfaceOptionEnabled(ctx, id, kPlotsMenuOption)) return false;
  int32_t header = 0;
  if (!HeaderOf(ctx, id, &header)) return false;
  bool any = false;
  // The visitor returns false at the first "figure" record, which stops the walk, so `any` keeps
  // the value of the last record seen.
  ForEachInstanceRecord(ctx, header, [&](int32_t, int32_t kind, int32_t) {
    any = kind == kRecordFigure;
    return !any;
  });
  return any;
}

int GetPlotHandlers(FrameworkContext* ctx, int32_t id, int32_t plot, int32_t objectId, PlotHandlers* out) {
  *out = PlotHandlers{};
  // A negative code is a success with no handlers, so the caller can store the result for an empty
  // subplot like that of a real plot.
  if (plot < 0) return 0;
  int32_t header = 0;
  if (const int status = FindInstanceHeaderRecord(ctx, id, &header)) return status;
  int32_t figure = 0;
  if (!FindPlotRecord(ctx, header, plot, &figure)) return 0;
  const int32_t* words = AppRecordWords(ctx);
  ForEachPlotRecord(ctx, header, figure, [&](int32_t p, int32_t kind, int32_t size) {
    // References are stored relative to the header, past the record's two leading words. With the
    // header at 100 and a record at 140 the payload is 42, and a mouse handler, whose first
    // payload word is the object, starts at 43.
    const int32_t payload = p + 2 - header;
    // The mouse handlers' first payload word names their object.
    const bool hasObject = size >= 3;
    const int32_t object = hasObject ? words[p + 2] : -1;
    // A negative object in the record means a general handler, which matches whatever object is
    // asked for. With objectId -1 a record that names an object never matches.
    const bool matches = hasObject && (object < 0 || object == objectId);
    switch (kind) {
      case kRecordDraw: out->draw = payload; break;
      case kRecordMouseDown:
      case kRecordMouseDrag:
      case kRecordMouseDragCont:
      case kRecordMouseUp:
      case kRecordMouseDoubleClick:
      case kRecordMouseScroll:
      case kRecordDragIn:
      case kRecordDragOut:
        if (matches) out->mouse[kind - kRecordMouseDown] = payload + 1;
        break;
      case kRecordMouseOver:
        if (matches) {
          out->mouse[kind - kRecordMouseDown] = payload + 1;
          out->mouseOver = object >= 0;
        }
        break;
      case kRecordMouseOut: out->mouse[kind - kRecordMouseDown] = payload; break;
      // This one handler takes over drawing and all ten mouse slots, replacing what earlier
      // records set. Specific records that follow can still replace single slots.
      case kRecordFigHandler:
        out->draw = payload;
        for (int32_t& handler : out->mouse) handler = payload;
        out->figHandler = size >= 4 && words[p + 3] > 0;
        break;
      default: break;
    }
  });
  return 0;
}

bool PlotHasMouseHandlers(FrameworkContext* ctx, int32_t id, int32_t plot) {
  int32_t header = 0, figure = 0;
  if (!HeaderOf(ctx, id, &header) || !FindPlotRecord(ctx, header, plot, &figure)) return false;
  bool any = false;
  ForEachPlotRecord(ctx, header, figure, [&](int32_t, int32_t kind, int32_t) {
    // Only the kind counts here. The object a handler names is not looked at, so a plot that
    // reacts on one object alone answers true as well.
    any = any || (kind >= kRecordMouseDown && kind <= kRecordMouseDoubleClick) || kind == kRecordMouseScroll;
  });
  return any;
}

int AssignPlot(FrameworkContext* ctx, int32_t id, int32_t row, int32_t column, int32_t plot, bool force) {
  return AssignPlotTo(ctx, id, row, column, plot, force, true);
}

int AssignPlotKeepingParameters(FrameworkContext* ctx, int32_t id, int32_t index, int32_t plot) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  // This guards the division below. The index must not be negative: it would split into a negative
  // row or column, which AssignTargets takes as a request for the selection. With 3 columns, index
  // 5 gives row 1 and column 2.
  if (record->columns < 1) return 0;
  return AssignPlotTo(ctx, id, index / record->columns, index % record->columns, plot, false, false);
}

int ChoosePlot(FrameworkContext** holder, int32_t id, int32_t plot) {
  FrameworkContext* ctx = *holder;
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  ClearErrorLocation(FrameworkInterp(ctx));
  uint8_t* store = FrameworkVariableStore(ctx);
  if (plot < 0 && record->freeLayout) {
    PushSnapshot(store, id, kPlotChoiceUndoAction);
    RemoveSelectedSubplots(ctx, id);
    // The redraw takes the holder and may replace the context in it, so the flags below are set
    // through *holder and not through ctx.
    const int drawn = RedrawInstance(holder, id);
    if ((record = FindInstanceRecord(*holder, id))) record->changeFlags |= kChangeVariables;
    return drawn;
  }
  int status = 0;
  bool anySelected = false;
  for (int32_t k = 0, n = ShownSubplotCount(record); k < n; ++k)
    anySelected = anySelected || ((static_cast<uint32_t>(record->selection) >> k) & 1);
  if (record->freeLayout && !anySelected && ShownSubplotCount(record) < kInstanceSubplots) {
    // Room for a repeat after growth: a refused assignment takes the new
    // subplot away again.
    const int32_t rows = record->rows, selection = record->selection;
    double springs[6];
    std::memcpy(springs, record->layoutSprings[rows], sizeof springs);
    // The new subplot becomes the whole selection, which is how the assignment with -1, -1 reaches
    // it.
    AddFreeSubplot(ctx, record);
    status = AssignPlot(ctx, id, -1, -1, plot, true);
    record = FindInstanceRecord(ctx, id);
    // Undoing the addition needs the saved row count, selection and springs, since AddFreeSubplot
    // has overwritten all three. The columns are left at 1.
    if (status != 0 && record != nullptr) {
      record->rows = rows;
      record->selection = selection;
      std::memcpy(record->layoutSprings[rows], springs, sizeof springs);
      EmptySubplot(&record->subplots[rows]);
    }
  } else {
    status = AssignPlot(ctx, id, -1, -1, plot, true);
  }
  if (status == 0) {
    // Only a successful assignment earns an undo step, so a call repeated after a memory shortage
    // does not leave a second one behind.
    PushSnapshot(FrameworkVariableStore(ctx), id, kPlotChoiceUndoAction);
    record = FindInstanceRecord(ctx, id);
    if (record->rows == 1 && record->columns == 1 && GetSubplotPlotName(ctx, id, -1, -1) == nullptr) {
      // Nothing to draw: the figure's old objects go at once.
      if (ctx->window.owner == id) ctx->window.fill = 0;
      FreePlotBlock(FrameworkPlotMemory(ctx), id);
    } else {
      status = RedrawInstance(holder, id);
      ctx = *holder;
    }
  }
  if ((record = FindInstanceRecord(ctx, id))) record->changeFlags |= kChangeVariables;
  return status;
}

void RemoveSelectedSubplots(FrameworkContext* ctx, int32_t id) {
  // The removal below treats rows as a plain list of subplots, which holds once the layout is a
  // single column.
  SetSingleColumnFreeLayout(ctx, id);
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return;
  const int32_t n = ShownSubplotCount(record);
  int32_t dropped = 0;
  for (int32_t k = 0; k < n; ++k) dropped += IsSubplotSelected(record, k) ? 1 : 0;
  // Every subplot selected: the last stays, without a plot. What can fail
  // comes before the records move.
  if (n > 0 && dropped == n) {
    // The subplot to keep is named as row n - 1, column 0. If emptying it fails, the function
    // leaves before any record has moved.
    if (AssignPlot(ctx, id, n - 1, 0, kNoPlot, true) != 0) return;
    record = FindInstanceRecord(ctx, id);
  }
  int32_t kept = 0;
  // Kept records slide down over the dropped ones. With four subplots and 1 and 2 selected, 0
  // stays, 3 moves to place 1 and rows becomes 2. Since kept never exceeds k, no record is
  // overwritten before it has been read.
  for (int32_t k = 0; k < n; ++k) {
    const bool lastOfAll = k == n - 1 && kept == 0;
    if (IsSubplotSelected(record, k) && !lastOfAll) continue;
    if (kept != k)
      std::memcpy(static_cast<void*>(&record->subplots[kept]), &record->subplots[k], sizeof(SubplotRecord));
    ++kept;
  }
  record->rows = kept;
  record->selection = 0;
}

void BringSelectionToFront(FrameworkContext* ctx, int32_t id, int32_t* tracked) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr || !record->freeLayout) return;
  const int32_t n = ShownSubplotCount(record);
  uint32_t mask = static_cast<uint32_t>(record->selection);
  // Each round finds a selected subplot directly below an unselected one and swaps the two, until
  // no such pair is left. With three subplots and mask 3, the swap of 1 and 2 gives 5 and the swap
  // of 0 and 1 gives 6. Selected subplots never swap with each other, which keeps their order.
  for (;;) {
    int32_t i = 0;
    while (i + 1 < n && !(((mask >> i) & 1) && !((mask >> (i + 1)) & 1))) ++i;
    if (i + 1 >= n) break;
    SubplotRecord swap;
    std::memcpy(static_cast<void*>(&swap), &record->subplots[i], sizeof swap);
    std::memcpy(static_cast<void*>(&record->subplots[i]), &record->subplots[i + 1], sizeof swap);
    std::memcpy(static_cast<void*>(&record->subplots[i + 1]), &swap, sizeof swap);
    mask = (mask & ~(3u << i)) | (1u << (i + 1));
    if (tracked != nullptr) {
      if (*tracked == i)
        *tracked = i + 1;
      else if (*tracked == i + 1)
        *tracked = i;
    }
  }
  record->selection = static_cast<int32_t>(mask);
}

int32_t GetSubplotPlot(FrameworkContext* ctx, int32_t id, int32_t row, int32_t column) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return -2;
  const int32_t k = DesignatedSubplot(record, row, column);
  return k >= 0 ? record->subplots[k].plot : -1;
}

const char* GetSubplotPlotName(FrameworkContext* ctx, int32_t id, int32_t row, int32_t column) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return nullptr;
  const int32_t k = DesignatedSubplot(record, row, column);
  if (k < 0) return nullptr;
  const SubplotRecord& s = record->subplots[k];
  // A plot code below zero has no "figure" record, and a subplot without a draw handler counts as
  // having no name even when its record carries a title.
  if (s.drawHandler == kNoHandler || s.plot < 0) return nullptr;
  int32_t header = 0, figure = 0;
  if (!HeaderOf(ctx, id, &header) || !FindPlotRecord(ctx, header, s.plot, &figure)) return nullptr;
  TextPart part{};
  if (!ReadTextPart(AppRecordWords(ctx) + figure, AppRecordSizeAt(ctx, figure), 2, &part)) return nullptr;
  return part.text;
}

int32_t FindSubplotOfPlot(FrameworkContext* ctx, int32_t id, int32_t plot, SubplotRecord** out) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return -1;
  for (int32_t k = 0, n = ShownSubplotCount(record); k < n; ++k) {
    if (record->subplots[k].plot != plot) continue;
    if (out != nullptr) *out = &record->subplots[k];
    return k;
  }
  return -1;
}

void SetSubplotSync(FrameworkContext* ctx, int32_t id, int32_t index, int32_t group, int32_t mode) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr || !WithinGrid(record, index)) return;
  record->subplots[index].syncMode = mode;
  record->subplots[index].syncGroup = mode == 0 ? 0 : group;
}

void CopySubplotScale(FrameworkContext* ctx, int32_t id, int32_t source, int32_t destination, int32_t mode) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr || mode == kSyncNone) return;
  if (!WithinGrid(record, source) || !WithinGrid(record, destination)) return;
  // The masks join a single-axis mode with the mode for both: 0xA is 2 or 8 for x, 0xC is 4 or 8
  // for y. Mode 8 therefore copies both scales and mode 2 only x.
  SyncSubplotScale(&record->subplots[destination], &record->subplots[source], (mode & 0xA) != 0,
                   (mode & 0xC) != 0);
  record->changeFlags |= kChangeRedraw;
}

int32_t NewSyncGroupId(FrameworkContext* ctx, int32_t id) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return 0;
  bool any = false;
  int32_t largest = 0;
  for (int32_t k = 0, n = ShownSubplotCount(record); k < n; ++k) {
    const SubplotRecord& s = record->subplots[k];
    if (s.syncMode == 0) continue;
    // The first group found is taken as it is, so the start value 0 plays no part in the maximum.
    // Groups 2 and 5 give 6.
    largest = any ? std::max(largest, s.syncGroup) : s.syncGroup;
    any = true;
  }
  // A group number read back from outside may be the largest there is.
  if (!any || largest == INT32_MAX) return 0;
  return largest + 1;
}

}  // namespace oxe
