#include "framework/events/menu_walk.h"

#include <cstring>

#include "framework/framework_hooks.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"

namespace oxe {
namespace {

constexpr char kSettingsTitle[] = "Settings";

// The instance's records with their activity: records are active from the
// start, after the current language's beginlanguage record or a
// continuation of it, and again after an endlanguage record. The language
// records themselves are not passed on. visit(position, kind, size, active)
// answers false to stop.
template <class Visit>
void WalkWithActivity(FrameworkContext* ctx, int32_t header, int32_t language, Visit visit) {
  const int32_t* words = AppRecordWords(ctx);
  bool active = true;
  ForEachInstanceRecord(ctx, header, [&](int32_t p, int32_t kind, int32_t size) {
    switch (kind) {
      case kRecordBeginLanguage:
      case kRecordLanguageContinuation:
        active = IsCurrentLanguage(words, p, size, header, language);
        return true;
      case kRecordEndLanguage:
        active = true;
        return true;
      default:
        return visit(p, kind, size, active);
    }
  });
}

// An active record of the wanted kind follows `after` before the menu
// records end (a header text or the instance's end).
bool ItemFollows(FrameworkContext* ctx, int32_t header, int32_t language, int32_t after, int32_t wanted) {
  bool found = false;
  WalkWithActivity(ctx, header, language, [&](int32_t p, int32_t kind, int32_t, bool active) {
    if (kind == kRecordHeaderText) return false;
    if (p <= after || !active) return true;
    found = kind == wanted;
    return !found;
  });
  return found;
}

// The submenu opened at `at` holds an active item of the wanted kind before
// its end, nested submenus counted.
bool SubmenuHoldsItem(FrameworkContext* ctx, int32_t header, int32_t language, int32_t at, int32_t wanted) {
  bool found = false;
  int32_t depth = 1;
  WalkWithActivity(ctx, header, language, [&](int32_t p, int32_t kind, int32_t, bool active) {
    if (kind == kRecordHeaderText) return false;
    if (p <= at || !active) return true;
    if (kind == kRecordBeginSubmenu) ++depth;
    if (kind == kRecordEndSubmenu) --depth;
    found = kind == wanted;
    return !found && depth > 0;
  });
  return found;
}

// The title part of a record: the text after the two link words of an
// import record for 'i', the text at the usual place otherwise; none when
// it does not lie whole in the record. For 'I' the place of the title holds
// the link words: the link number's address and the link instance ID.
void ReadItemTitle(const int32_t* record, int32_t size, char kind, MenuWalkStep* step) {
  if (kind == 'I' && record[0] == kRecordImport) {
    if (size < 4) return;
    step->title = reinterpret_cast<const char*>(record + 3);
    step->titleLength = record[2];
    return;
  }
  TextPart part{};
  const int32_t at = kind == 'i' && record[0] == kRecordImport ? 4 : 2;
  if (!ReadTextPart(record, size, at, &part)) return;
  step->title = part.text;
  step->titleLength = part.length;
}

bool HasEmptyType(const int32_t* record, int32_t size) {
  TextPart part{};
  return ReadTextPart(record, size, 4, &part) && part.length == 0;
}

}  // namespace

int32_t MenuItemRecordKind(char kind) {
  switch (kind) {
    case 'i':
    case 'I': return kRecordImport;
    case 'f': return kRecordFigure;
    case 'm': return kRecordMenu;
    default: return kRecordExport;
  }
}

bool IsRecordOfKindAt(FrameworkContext* ctx, int32_t id, int32_t relative, int32_t kind) {
  int32_t header = 0;
  if (relative <= 0 || FindInstanceHeaderRecord(ctx, id, &header) != 0) return false;
  const int64_t wanted = int64_t{header} + relative;
  bool found = false;
  ForEachInstanceRecord(ctx, header, [&](int32_t p, int32_t k, int32_t) {
    if (p >= wanted) {
      found = p == wanted && k == kind;
      return false;
    }
    return true;
  });
  return found;
}

int NextMenuItem(FrameworkContext* ctx, int32_t id, char kind, int32_t* position, MenuWalkStep* step,
                 bool askSubmenus, bool askMenus) {
  *step = MenuWalkStep{};
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  int32_t header = 0;
  if (record == nullptr || FindInstanceHeaderRecord(ctx, id, &header) != 0) return kNonexistentInstance;
  const int32_t language = record->currentLanguage;
  const int32_t wanted = MenuItemRecordKind(kind);
  const int32_t* words = AppRecordWords(ctx);
  const bool fromStart = *position < 0;
  // The walk goes on from a record of the instance or from the header
  // (position 0, after "Settings"); any other word ends it.
  int64_t start = header;
  bool afterItem = false;
  if (!fromStart) {
    start = int64_t{header} + *position;
    if (*position > 0) {
      bool isRecord = false;
      int32_t startKind = 0;
      ForEachInstanceRecord(ctx, header, [&](int32_t p, int32_t k, int32_t) {
        if (p >= start) {
          isRecord = p == start;
          startKind = k;
          return false;
        }
        return true;
      });
      if (!isRecord) return kUndefinedElement;
      const bool boundary = startKind == kRecordSeparator ||
                            (!askSubmenus && (startKind == kRecordBeginSubmenu || startKind == kRecordEndSubmenu));
      afterItem = !boundary;
    }
  }

  int status = kUndefinedElement;
  bool settings = false;
  int32_t skipped = 0;  // depth inside a submenu without items
  WalkWithActivity(ctx, header, language, [&](int32_t p, int32_t k, int32_t size, bool active) {
    if (k == kRecordHeaderText) return false;
    if (p <= start || !active) return true;
    if (skipped > 0) {
      if (k == kRecordBeginSubmenu) ++skipped;
      if (k == kRecordEndSubmenu) --skipped;
      return true;
    }
    const bool stopsForSettings = kind == 'm' && askMenus && fromStart;
    if (k == wanted) {
      if (kind == 'i' && !fromStart && HasEmptyType(words + p, size)) return true;
      if (stopsForSettings) {
        settings = true;
        return false;
      }
      ReadItemTitle(words + p, size, kind, step);
      *position = p - header;
      status = 0;
      return false;
    }
    const bool separator = k == kRecordSeparator ||
                           (!askSubmenus && (k == kRecordBeginSubmenu || k == kRecordEndSubmenu)) ||
                           (!askMenus && k == kRecordBeginMenu);
    if (separator) {
      if (!afterItem) return true;
      // Never at the end: only in front of another item.
      if (ItemFollows(ctx, header, language, p, wanted)) {
        *position = p - header;
        status = 0;
      }
      return false;
    }
    if (k == kRecordBeginMenu) {
      ReadItemTitle(words + p, size, 'm', step);
      step->menu = true;
      *position = p - header;
      status = 0;
      return false;
    }
    if (k == kRecordBeginSubmenu && askSubmenus) {
      if (!SubmenuHoldsItem(ctx, header, language, p, wanted)) {
        skipped = 1;
        return true;
      }
      if (stopsForSettings) {
        settings = true;
        return false;
      }
      ReadItemTitle(words + p, size, 'm', step);
      step->submenu = true;
      *position = p - header;
      status = 0;
      return false;
    }
    if (k == kRecordEndSubmenu && askSubmenus) {
      step->submenu = true;
      *position = p - header;
      status = 0;
      return false;
    }
    return true;
  });
  if (settings) {
    // Items before any menu go into a menu of that name; the walk goes on
    // from the header.
    *step = MenuWalkStep{};
    step->title = kSettingsTitle;
    step->titleLength = static_cast<int32_t>(sizeof kSettingsTitle - 1);
    step->menu = true;
    *position = 0;
    return 0;
  }
  return status;
}

int FindMenuItemByTitle(FrameworkContext* ctx, int32_t id, char kind, const char* title, int32_t length,
                        int32_t* position) {
  if (length < 0) length = title != nullptr ? static_cast<int32_t>(std::strlen(title)) : 0;
  // The link words that 'I' answers are no title.
  if (kind == 'I') kind = 'i';
  for (int32_t p = -1;;) {
    MenuWalkStep step;
    if (const int status = NextMenuItem(ctx, id, kind, &p, &step, false, false)) {
      if (status == kUndefinedElement) NameFrameworkFailure(ctx, status, title, length);
      return status;
    }
    if (step.title == nullptr || step.menu || step.submenu || step.titleLength != length) continue;
    if (length == 0 || std::memcmp(step.title, title, static_cast<size_t>(length)) == 0) {
      *position = p;
      return 0;
    }
  }
}

}  // namespace oxe
