/*
 * Turns a key press into an action, trying three receivers in order: the focused text field, the
 * application's "keydown" handler, and the built-in shortcuts. HandleKeyDown makes that choice,
 * and the first receiver found takes the key alone. An application handler is wrapped in a
 * snapshot that is dropped on failure, and is followed by a redraw and the watch handlers.
 * Shortcuts are passed on to the plot, layout, undo and figure commands, apart from the digits 1
 * to 5, which set the framework's interaction mode directly.
 */
#include "framework/events/key_events.h"

#include "engine/status.h"
#include "figures/subplot_record.h"
#include "framework/events/menu_states.h"
#include "framework/events/menu_walk.h"
#include "framework/events/text_field_editing.h"
#include "framework/figure/figure_commands.h"
#include "framework/figure/figure_options.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/redraw.h"
#include "framework/figure/subplot_layout.h"
#include "framework/figure/view_selection.h"
#include "framework/instances/app_records.h"
#include "framework/instances/handler_runner.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/variables/undo_redo.h"
#include "framework/variables/variable_store.h"
#include "textio/charsets.h"

namespace oxe {

namespace {

// Grid levels of the display options.
constexpr uint32_t kNoGrid = 0x10000, kFullGrid = 0x40000;

// The grid the keys change stays within 4 x 4.
constexpr int32_t kLargestKeyGrid = 4;

// The key text is exactly one character, the key.
bool KeyTextMatches(const char* text, int32_t length, uint16_t key) {
  // position ends up behind the decoded character, so comparing it with length rejects longer
  // texts: "ab" does not match the key 'a'.
  int position = 0;
  uint16_t c = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (!DecodeUtf8CharLenient(bytes, length, &position, &c)) return false;
  return c == key && position == length;
}

// The payload position (relative to the header) of the handler for the
// key: the first record naming it, else the last with an empty key text;
// -1 when none.
int FindKeyHandler(FrameworkContext* ctx, int32_t id, uint16_t key, int32_t header, int32_t* handler) {
  int32_t forEveryKey = -1;
  *handler = -1;
  // The search starts at -1 and each call moves p on to the next keydown record. kUndefinedElement
  // marks the end of the records and is no error.
  for (int32_t p = -1;;) {
    const int status = NextAppRecordOfKind(ctx, id, &p, kRecordKeyDown);
    if (status == kUndefinedElement) break;
    if (status) return status;
    TextPart text{};
    HandlerPayload payload{};
    int32_t relative = 0;
    // A record whose text or handler cannot be read is passed over and does not end the search.
    if (!ReadTextAndHandler(ctx, p, header, &text, &payload, &relative)) continue;
    // An empty text is only remembered, since a later record may still name the key. A second
    // empty text replaces the first.
    if (text.length == 0) {
      forEveryKey = relative;
    } else if (KeyTextMatches(text.text, text.length, key)) {
      *handler = relative;
      return 0;
    }
  }
  *handler = forEveryKey;
  return 0;
}

int ChangeGridByKey(FrameworkContext** holder, int32_t id, int32_t rowStep, int32_t columnStep) {
  int32_t rows = 0, columns = 0;
  GetSubplotGrid(*holder, id, &rows, &columns);
  const int32_t newRows = rows + rowStep, newColumns = columns + columnStep;
  // A step outside 1 to 4 is ignored and reported as success: 'k' in a grid of 4 rows asks for 5
  // and changes nothing. The limit applies to the result, so a grid of 6 rows cannot be stepped
  // down to 5 by key either.
  if (newRows < 1 || newColumns < 1 || newRows > kLargestKeyGrid || newColumns > kLargestKeyGrid) return 0;
  return ChangeLayout(holder, id, newRows, newColumns);
}

// "+" and "-": the next or previous plot of the plot menu in the only
// selected subplot. A plot counts as offered when its item is enabled.
int CyclePlot(FrameworkContext** holder, int32_t id, bool forward) {
  FrameworkContext* ctx = *holder;
  // Needs exactly one subplot to act on; otherwise the key does nothing and still counts as
  // handled.
  if (GetSelectedSubplot(ctx, id) < 0) return 0;
  const int32_t current = GetSubplotPlot(ctx, id, -1, -1);
  // Negative: the subplot shows no plot.
  const bool hasCurrent = current >= 0;
  // The shown plot must belong to this instance, as its position is compared below with those of
  // the instance's own menu items.
  if (hasCurrent && !IsPlotOfInstance(ctx, id, current)) return 0;
  int32_t firstOffered = -1, lastPlot = -1;
  int32_t nextOffered = -1, previousOffered = -1;
  for (int32_t p = -1;;) {
    MenuWalkStep step;
    if (NextMenuItem(ctx, id, 'f', &p, &step, false, false) != 0) break;
    if (step.title == nullptr) continue;  // a separator
    lastPlot = p;
    if (!(GetPlotMenuState(ctx, id, p) & kItemEnabled)) continue;
    if (firstOffered < 0) firstOffered = p;
    // nextOffered keeps the first match after the current plot, while previousOffered is
    // overwritten up to the last match before it. With plots offered at 40, 90 and 150 and 90
    // shown, they end as 150 and 40.
    if (hasCurrent && p > current && nextOffered < 0) nextOffered = p;
    if (hasCurrent && p < current) previousOffered = p;
  }
  int32_t target = -1;
  if (forward) {
    // Past the last offered plot the search wraps to the first. When none is offered, the plot
    // that is shown is just drawn again.
    target = nextOffered >= 0 ? nextOffered : firstOffered;
    if (target < 0) return hasCurrent ? RedrawInstance(holder, id) : 0;
  } else {
    target = previousOffered >= 0 ? previousOffered : lastPlot;
    if (target < 0) return 0;
  }
  return ChoosePlot(holder, id, target);
}

// "G": the full grid, or none when every selected subplot has it already.
void ToggleFullGrid(FrameworkContext* ctx, int32_t id) {
  // Without kFullGrid among the applicable options the key has no effect. Otherwise exactly one of
  // the two grid levels is set.
  uint32_t options = 0, applicable = 0;
  GetDisplayOptions(ctx, id, &options, &applicable, nullptr);
  if (!(applicable & kFullGrid)) return;
  SetDisplayOptions(ctx, id, OptionGridStyle, (options & kFullGrid) ? kNoGrid : kFullGrid);
}

// A figure command on the selected subplots, then the figure drawn again.
int CommandAndRedraw(FrameworkContext** holder, int32_t id, int32_t code) {
  // A refused command returns its status at once, and the figure is not redrawn.
  if (const int status = ExecuteFigureCommand(*holder, id, code)) return status;
  return RedrawInstance(holder, id);
}

// The keys that work in every figure.
int ApplyShortcut(FrameworkContext** holder, int32_t id, uint16_t key) {
  switch (key) {
    // Backspace and delete choose plot -1, which leaves the selected subplots without a plot.
    case 8:
    case 127:
      return ChoosePlot(holder, id, -1);
    case '+':
      return CyclePlot(holder, id, true);
    case '-':
      return CyclePlot(holder, id, false);
    case '0':
    case 'Z':
      return RedoInstance(holder, id);
    case '9':
    case 'z':
      return UndoInstance(holder, id);
    case '1': case '2': case '3': case '4': case '5':
      (*holder)->interactionMode = key - '0';
      return 0;
    case 'g':
      return ExecuteFigureCommand(*holder, id, kFigureCommandBasicGrid);
    case 'G':
      ToggleFullGrid(*holder, id);
      return 0;
    case 'l':
      return CommandAndRedraw(holder, id, kFigureCommandLogX);
    case 'L':
      return CommandAndRedraw(holder, id, kFigureCommandLogY);
    case 'd':
      return CommandAndRedraw(holder, id, kFigureCommandDbY);
    case 'o':
      return CommandAndRedraw(holder, id, kFigureCommandScaleLock);
    case 'j':
      return ChangeGridByKey(holder, id, -1, 0);
    case 'k':
      return ChangeGridByKey(holder, id, 1, 0);
    case 'n':
      return ChangeGridByKey(holder, id, 0, -1);
    case 'm':
      return ChangeGridByKey(holder, id, 0, 1);
    default:
      return kUndefinedElement;
  }
}

}  // namespace

// Both the subplot and the object must be set; an unknown instance has no focus.
bool IsTextFieldFocused(FrameworkContext* ctx, int32_t id) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  return record != nullptr && record->focusSubplot >= 0 && record->focusObject >= 0;
}

int HandleKeyDown(FrameworkContext** holder, int32_t id, uint16_t key) {
  if (FindInstanceRecord(*holder, id) == nullptr) return kNonexistentInstance;
  int32_t header = 0;
  if (const int status = FindInstanceHeaderRecord(*holder, id, &header)) return status;
  // A focused field takes every key.
  if (IsTextFieldFocused(*holder, id)) return EditFocusedTextField(holder, id, key);
  int32_t handler = -1;
  if (const int status = FindKeyHandler(*holder, id, key, header, &handler)) return status;
  // Shortcuts come last, so an application can take over any of them. A handler with an empty key
  // text takes them all.
  if (handler < 0) return ApplyShortcut(holder, id, key);
  // Taken before the run, so that the step holds the variables as they were. The handler position
  // is relative to the header and remains valid if the block moves here.
  if (const int status = PushSnapshotGrowing(holder, id, kKeysAction)) return status;
  HandlerRun run;
  run.instance = id;
  run.handler = handler;
  run.eventKind = kRecordKeyDown;
  run.key = key;
  run.name = "keydown";
  int status = RunHandler(holder, run);
  if (status != 0) {
    DropSnapshot(FrameworkVariableStore(*holder), id);
  } else {
    status = RedrawInstance(holder, id);
    if (status == 0) status = RunWatchHandlers(holder, id);
  }
  // kQuietStop becomes 0 only after its snapshot was dropped, so a refused key leaves no undo
  // step.
  return status == kQuietStop ? 0 : status;
}

}  // namespace oxe
