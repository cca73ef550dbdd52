/*
 * Edits a focused text field in place, in the bytes of its display list, and commits its text as a
 * number. EditFocusedTextField finds the field from the instance record's focusObject, a position
 * in that list. Characters, arrows and Backspace then change the 16-byte buffer and the selection
 * in EditKey, while Enter, newline and Tab go through CommitTextField. The field's pointers aim
 * into the list, so after a handler run the record, and for Tab the field, must be looked up
 * again.
 */
#include "framework/events/text_field_editing.h"

#include <algorithm>
#include <cstring>

#include "base/number_format.h"
#include "engine/status.h"
#include "figures/object_types.h"
#include "framework/events/key_events.h"
#include "framework/figure/figure_painting.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/redraw.h"
#include "framework/instances/app_records.h"
#include "framework/instances/handler_runner.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/variables/undo_redo.h"
#include "framework/variables/variable_store.h"
#include "render/display_list_walk.h"

namespace oxe {
namespace {

// The edit text's buffer with its terminator, and the longest text typed.
constexpr int32_t kEditBuffer = 16;
// A selection end that stands for the end of the text.
constexpr int32_t kSelectionToEnd = 32000;
constexpr int32_t kTextFieldAction = 8;
// Offsets in slots from the object's start. Behind the length slot lie the label, its terminator
// and the edit buffer, as bytes packed into the doubles.
constexpr int32_t kRadixSlot = 11, kTextLengthSlot = 12;
constexpr int32_t kIdleStopped = 1;

// The focused field in the instance's list: its object and its edit text's
// 16-byte buffer.
struct FocusedField {
  double* list = nullptr;
  int32_t count = 0;
  ListObject object{};
  char* edit = nullptr;
  int32_t radix = 10;
};

// False when the object at the position is no text field whose label and
// edit buffer fit its text slots.
bool ReadField(double* list, int32_t count, int32_t at, FocusedField* f) {
  if (!ReadListObject(list, count, at, &f->object) || f->object.type != kTextFieldType ||
      f->object.length <= kTextLengthSlot - 4)
    return false;
  // The bytes behind the length slot of an object of length + 4 slots: length 13 leaves 8 * (13 +
  // 4 - 13) = 32. A label of 15 characters just fits, 15 + 1 + 16 = 32; one of 16 is refused,
  // which keeps edits inside the object.
  const int64_t room = 8 * (int64_t{f->object.length} + 4 - kTextLengthSlot - 1);
  int32_t bytes = 0;
  if (!ReadSlotCount(list[at + kTextLengthSlot], room, &bytes)) return false;
  char* text = reinterpret_cast<char*>(list + at + kTextLengthSlot + 1);
  const auto label = static_cast<int32_t>(strnlen(text, static_cast<size_t>(bytes)));
  if (int64_t{label} + 1 + kEditBuffer > room) return false;
  f->list = list;
  f->count = count;
  f->edit = text + label + 1;
  const double radix = list[at + kRadixSlot];
  f->radix = radix == 8 ? 8 : radix == 16 ? 16 : 10;
  return true;
}

// The record's focus as a field; 0 found, 1 no focus or no list, 12 not a
// text field.
int LocateFocus(FrameworkContext* ctx, const InstanceRecord* r, FocusedField* f) {
  if (r->focusSubplot < 0 || r->focusObject < 0) return 1;
  double* scratch = nullptr;
  int64_t scratchSize = 0;
  if (!LocateFigureList(ctx, r->id, &f->list, &f->count, &scratch, &scratchSize) || f->list == nullptr) return 1;
  return ReadField(f->list, f->count, r->focusObject, f) ? 0 : kIllegal;
}

// The text's length within its buffer: without a terminator it counts 15.
int32_t EditLength(const char* edit) {
  return static_cast<int32_t>(std::min<size_t>(strnlen(edit, kEditBuffer), kEditBuffer - 1));
}

// Drops focus and selection together and sets a stopped idle state back to active; other idle
// states stay as they are.
void ClearFocus(InstanceRecord* r) {
  r->focusSubplot = r->focusObject = r->selectionStart = r->selectionEnd = -1;
  if (r->idleState == kIdleStopped) r->idleState = kIdleActive;
}

bool FitsRadix(uint16_t c, int32_t radix) {
  if (radix == 8) return c >= '0' && c <= '7';
  if (radix == 16) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Removes the characters from `from` to `to` of a text of `length`.
void DeleteRange(char* edit, int32_t length, int32_t from, int32_t to) {
  // Only the tail moves, then the terminator is set: cutting 1 to 3 from "12345" moves "45" to
  // give "145", ended at 5 - 2 = 3.
  std::memmove(edit + from, edit + to, static_cast<size_t>(length - to));
  edit[length - (to - from)] = '\0';
}

// The value of the text, false when a decimal text holds no number.
bool ConvertText(const char* edit, int32_t length, int32_t radix, double* value) {
  double v = 0;
  // Each character is taken as a digit of the radix, which FitsRadix ensures for typed ones. Octal
  // "17" gives 1 * 8 + 7 = 15, hexadecimal "1F" gives 31, and an empty text gives 0 in both.
  if (radix == 8) {
    for (int32_t k = 0; k < length; ++k) v = v * 8 + (edit[k] - '0');
  } else if (radix == 16) {
    for (int32_t k = 0; k < length; ++k) {
      const char c = edit[k];
      v = v * 16 + (c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c - 'A' + 10);
    }
  } else {
    int position = 0;
    if (!ParseNumber(edit, length, &position, &v)) return false;
  }
  *value = v;
  return true;
}

// Tab: the next text field of the focused subplot's part, from the one
// after the focused field, once round from the part's start; false when
// there is none.
bool FindNextField(FrameworkContext* ctx, InstanceRecord* r, const FocusedField& f, int32_t* found) {
  int32_t at = f.object.next;
  bool wrapped = false;
  for (;;) {
    ListObject o{};
    const bool more = at < f.count && ReadListObject(f.list, f.count, at, &o) && !IsSubplotMarkerType(f.list[at]);
    // A subplot marker, an unreadable object or the end of the list ends the part. The first time,
    // the search restarts at the part's start; the second time it gives up. A lone field is
    // therefore found again itself.
    if (!more) {
      int32_t start = 0;
      if (wrapped || !FindSubplotMarker(ctx, r->id, r->focusSubplot, &start)) return false;
      wrapped = true;
      ListObject marker{};
      // Steps over the part's own marker, which would otherwise end the restarted search at once.
      at = ReadListObject(f.list, f.count, start, &marker) && IsSubplotMarkerType(f.list[start]) ? marker.next : start;
      continue;
    }
    FocusedField candidate;
    if (ReadField(f.list, f.count, at, &candidate)) {
      *found = at;
      return true;
    }
    at = o.next;
  }
}

int EditKey(InstanceRecord* r, FocusedField& f, uint16_t key) {
  const int32_t length = EditLength(f.edit);
  // start is clamped first because it is the lower bound for end. This also resolves an open end:
  // 0 to 32000 over "2.5" becomes 0 to 3.
  int32_t start = std::clamp(r->selectionStart, 0, length);
  int32_t end = std::clamp(r->selectionEnd, start, length);
  switch (key) {
    case kKeyBackspace:
      if (end > start) DeleteRange(f.edit, length, start, end);
      else if (start > 0) {
        DeleteRange(f.edit, length, start - 1, start);
        --start;
      }
      end = start;
      break;
    case kKeyLeft:
      if (end > start) end = start;
      else if (start > 0) end = --start;
      break;
    case kKeyRight:
      if (end > start) start = end;
      else if (start < length) end = ++start;
      break;
    default: {
      if (!FitsRadix(key, f.radix)) break;
      int32_t n = length;
      // The selection goes first, so a full text of 14 still takes a character in place of a
      // selected one: 13 + 2 < 16.
      if (end > start) {
        DeleteRange(f.edit, n, start, end);
        n -= end - start;
        end = start;
      }
      // The buffer keeps room for the terminator and one more: 14 at most.
      if (n + 2 < kEditBuffer) {
        std::memmove(f.edit + start + 1, f.edit + start, static_cast<size_t>(n - start));
        f.edit[start] = static_cast<char>(key & 0xFF);
        f.edit[n + 1] = '\0';
        end = ++start;
      }
      break;
    }
  }
  r->selectionStart = start;
  r->selectionEnd = end;
  r->changeFlags |= kChangeRepaint;
  return 0;
}

}  // namespace

// Decimal text that is no number returns 0 like a missing handler, before any snapshot or handler
// run, so callers cannot tell it from a successful commit.
int CommitTextField(FrameworkContext** holder, int32_t id, bool redraw) {
  FrameworkContext* ctx = *holder;
  InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr) return kNonexistentInstance;
  FocusedField f;
  double* scratch = nullptr;
  int64_t scratchSize = 0;
  if (!LocateFigureList(ctx, id, &f.list, &f.count, &scratch, &scratchSize) || f.list == nullptr) return 0;
  ctx->dragSubplot = -1;
  const int32_t subplot = r->focusSubplot;
  if (subplot < 0 || subplot >= kInstanceSubplots || r->focusObject < 0) return 0;
  // The handler array starts at the mouse-down kind, so the drag handler sits at the difference of
  // the two kinds.
  const int32_t handler = r->subplots[subplot].mouseHandlers[kRecordMouseDrag - kRecordMouseDown];
  if (handler == kNoHandler) return 0;
  if (!ReadField(f.list, f.count, r->focusObject, &f)) return 0;
  double value = 0;
  if (!ConvertText(f.edit, EditLength(f.edit), f.radix, &value)) return 0;
  EventRecord& e = ctx->event;
  // Filled while ctx and the list pointers still hold; from the snapshot on, everything is reached
  // through holder again.
  e.flags = kEventNb | kEventId | kEventX1;
  e.id = static_cast<int32_t>(f.list[f.object.at + 1]);
  e.nb = static_cast<int32_t>(f.list[f.object.at + 2]);
  e.x1 = value;
  if (const int status = PushSnapshotGrowing(holder, id, kTextFieldAction)) return status;
  HandlerRun run;
  run.instance = id;
  run.handler = handler;
  run.previousRow = true;
  run.subplot = subplot;
  run.eventKind = kRecordMouseDrag;
  run.name = "mousedrag";
  const int status = RunHandler(holder, run);
  if (status != 0) {
    DropSnapshot(FrameworkVariableStore(*holder), id);
  } else if (redraw) {
    if ((r = FindInstanceRecord(*holder, id)) != nullptr) r->changeFlags |= kChangeRedraw;
  }
  return status;
}

int EditFocusedTextField(FrameworkContext** holder, int32_t id, uint16_t key) {
  InstanceRecord* r = FindInstanceRecord(*holder, id);
  if (r == nullptr) return kNonexistentInstance;
  FocusedField f;
  const int located = LocateFocus(*holder, r, &f);
  if (located == 1) return 0;
  if (located != 0) return located;
  switch (key) {
    case kKeyEscape: {
      ClearFocus(r);
      const int status = RedrawInstance(holder, id);
      RunWatchHandlers(holder, id);
      return status;
    }
    case kKeyEnter:
    case kKeyNewline: {
      int status = CommitTextField(holder, id, true);
      if ((r = FindInstanceRecord(*holder, id)) == nullptr) return status;
      // The focus goes even when the commit failed or the text held no number, and before the
      // redraw, which runs with no field focused.
      ClearFocus(r);
      if (r->changeFlags & kChangeRedraw) {
        status = RedrawInstance(holder, id);
        RunWatchHandlers(holder, id);
      }
      return status;
    }
    case kKeyTab: {
      // A failing handler keeps the focus on this field; text that is no number returns 0 and lets
      // Tab move on.
      const int status = CommitTextField(holder, id, false);
      if (status != 0) return status;
      if ((r = FindInstanceRecord(*holder, id)) == nullptr) return kNonexistentInstance;
      // The handler may have moved the block: the field is found again.
      if (LocateFocus(*holder, r, &f) != 0) return kIllegal;
      int32_t next = -1;
      if (!FindNextField(*holder, r, f, &next)) return kIllegal;
      r->focusObject = next;
      // Selects the whole text, so the first accepted character replaces it.
      r->selectionStart = 0;
      r->selectionEnd = kSelectionToEnd;
      r->changeFlags |= kChangeRepaint;
      return status;
    }
    default:
      return EditKey(r, f, key);
  }
}

}  // namespace oxe
