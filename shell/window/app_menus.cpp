/*
 * Builds the menus an application instance defines, puts them into the frame's menu bar and Edit
 * menu, and runs and updates their commands. Build first removes what an earlier build left, then
 * walks the instance's items; each labelled item gets the next command ID, and a table row ties
 * that ID to the item's position and kind. RunCommand and UpdateItem later look the ID up in this
 * table, while plots have a table of their own. A rebuild starts both tables afresh, so IDs are
 * valid only until the next Build or Remove.
 */
#include "shell/window/app_menus.h"

#include <algorithm>

#include <QMenu>
#include <QMenuBar>

#include "framework/events/app_commands.h"
#include "framework/events/menu_states.h"
#include "framework/events/menu_walk.h"
#include "framework/instances/languages.h"
#include "shell/host/engine_host.h"
#include "shell/platform/clipboard_text.h"
#include "shell/platform/frame_window.h"
#include "shell/platform/menu_items.h"
#include "shell/wide_strings.h"

namespace oxe {
namespace {

const QString kEditMenu = QStringLiteral("&Edit");
const QString kFigureMenu = QStringLiteral("F&igure");

// The standard menus by the option that keeps each in the bar (1 to 6).
const char* const kStandardMenus[6] = {"&File", "&Edit", "F&igure", "&Layout", "&View", "&Help"};
// The same option that keeps "&Layout" in the bar, the fourth of the standard menus, also decides
// whether Build adds the Plots menu.
constexpr int32_t kPlotMenuOption = 4;

QString LabelOf(const MenuWalkStep& step) { return MenuLabel(step.title, step.titleLength); }

QMenu* NewBuiltPopup(shell::FrameWindow& frame, QWidget* parent) {
  QMenu* popup = frame.NewCommandPopup(parent);
  shell::MarkBuiltPopup(popup);
  return popup;
}

// The submenu the items go into while one is open: a submenu mark with a
// label opens it, the mark without one appends it to the popup under that
// label. A submenu whose end never comes is left out with its items.
struct OpenSubmenu {
  QMenu* menu = nullptr;
  QString title;

  // False when the step is no submenu mark.
  bool Follow(shell::FrameWindow& frame, const MenuWalkStep& step, QMenu* popup) {
    // Returning true tells the caller that the step is used up and needs neither an item nor a
    // table row. The label is kept in `title` from the opening mark, because the popup is attached
    // only at the end mark, which carries none.
    if (!step.submenu) return false;
    if (step.title != nullptr) {
      title = LabelOf(step);
      menu = NewBuiltPopup(frame, popup);
    } else if (menu != nullptr) {
      menu->setTitle(title);
      popup->addMenu(menu);
      menu = nullptr;
    }
    return true;
  }
  QMenu* Target(QMenu* popup) const { return menu != nullptr ? menu : popup; }
};

}  // namespace

QString MenuLabel(const char* bytes, int32_t length) {
  if (bytes == nullptr || length <= 0) return QString();
  // Cut by bytes but at a character boundary, so a long label does not end in a broken character.
  return QString::fromUtf8(bytes, Utf8CutLength(bytes, length, kLongestLabel));
}

QByteArray WithCarriageReturns(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return QByteArray();
  int32_t lone = 0;
  // Counts the line feeds that will get a carriage return, so that the reserve fits the result
  // exactly. "a\nb" grows from 3 to 4 bytes as "a\r\nb", while "a\r\nb" stays as it is.
  for (int32_t k = 1; k < length; ++k) lone += text[k] == '\n' && text[k - 1] != '\r';
  QByteArray bytes;
  bytes.reserve(length + lone);
  for (int32_t k = 0; k < length; ++k) {
    if (k > 0 && text[k] == '\n' && text[k - 1] != '\r') bytes.append('\r');
    bytes.append(text[k]);
  }
  return bytes;
}

int CopyTextToClipboard(const char* text, int32_t length) {
  shell::SetClipboardText(WithCarriageReturns(text, length));
  return 1;
}

uint32_t ClipboardHash(const char* bytes, int64_t length) {
  uint32_t h = 0;
  for (int64_t k = 0; k < length; ++k) {
    // The byte is sign-extended explicitly, so the hash does not depend on whether char is signed:
    // 0x80 enters as 0xFFFFFF80. For "ab" the hash goes from 0 to 0x61, then rotates to 0xC2 and
    // becomes 0xC2 ^ 0x62 = 0xA0. No bytes give 0.
    const auto b = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(bytes[k])));
    h = ((h << 1) | (h >> 31)) ^ b;
  }
  return h;
}

// Does not check for room: the building loops test count_ against kMenuTableSize before each step,
// and a step adds at most one row.
void AppMenus::Add(int id, int32_t position, int kind) { entries_[count_++] = {id, position, kind}; }

void AppMenus::Insert(QWidget* parent, int position, QMenu* popup, const QString& title) {
  shell::InsertPopupAt(parent, position, popup, title);
  // Remembered so that Remove can find the popup again without relying on its title or place.
  inserted_.push_back({parent, popup});
}

void AppMenus::BuildTopLevelMenus(shell::FrameWindow& frame, int32_t instance, QMenuBar* bar, int* insertAt,
                                  int firstId) {
  FrameworkContext* ctx = host_.framework();
  // Collects items that come before the first menu heading; if there are none, the popup is
  // deleted at that heading.
  QMenu* popup = NewBuiltPopup(frame, &frame);
  QString title;
  bool hasEntries = false;
  OpenSubmenu submenu;
  int id = firstId;
  for (int32_t p = -1; count_ < kMenuTableSize;) {
    MenuWalkStep step;
    if (NextMenuItem(ctx, instance, 'm', &p, &step, true, true) != 0) break;
    if (step.menu) {
      // A heading closes the menu before it. Only a menu with entries goes into the bar and moves
      // insertAt on, so the caller finds the place after the last one there.
      if (hasEntries) Insert(bar, (*insertAt)++, popup, title);
      else delete popup;
      popup = NewBuiltPopup(frame, &frame);
      title = LabelOf(step);
      hasEntries = false;
      // A submenu still open at a new heading must not take the next menu's items.
      submenu = OpenSubmenu{};
      continue;
    }
    if (submenu.Follow(frame, step, popup)) continue;
    const bool labelled = step.title != nullptr;
    if (labelled) frame.AddCommandItem(submenu.Target(popup), id, LabelOf(step));
    else submenu.Target(popup)->addSeparator();
    // With firstId 100, the steps item, separator, item get the IDs 100, -1 and 101: a separator
    // takes a row but no command ID.
    Add(labelled ? id++ : -1, labelled ? p : -1, kMenuItem);
    hasEntries = true;
  }
  if (hasEntries) Insert(bar, (*insertAt)++, popup, title);
  else delete popup;
}

// Builds one popup without submenus from the languages (kind 'l') or from the menu items of the
// given kind. The caller has to insert or delete the popup it gets. Null means that no labelled
// item was found; rows already added for separators stay in the table.
QMenu* AppMenus::BuildFlatMenu(shell::FrameWindow& frame, int32_t instance, char kind, int firstId, int entryKind) {
  FrameworkContext* ctx = host_.framework();
  QMenu* popup = NewBuiltPopup(frame, &frame);
  bool added = false;
  int id = firstId;
  for (int32_t p = -1; count_ < kMenuTableSize;) {
    QString label;
    bool separator = false;
    if (kind == 'l') {
      LanguageNames names;
      if (NextLanguageName(ctx, instance, &p, &names) != 0) break;
      label = MenuLabel(names.name, names.nameLength);
    } else {
      MenuWalkStep step;
      if (NextMenuItem(ctx, instance, kind, &p, &step, false, false) != 0) break;
      separator = step.title == nullptr;
      label = LabelOf(step);
    }
    if (separator) {
      popup->addSeparator();
      Add(-1, -1, entryKind);
    } else {
      frame.AddCommandItem(popup, id, label);
      Add(id++, p, entryKind);
      added = true;
    }
  }
  if (added) return popup;
  delete popup;
  return nullptr;
}

void AppMenus::Build(shell::FrameWindow& frame, int32_t instance, const AppMenuIds& ids) {
  QMenuBar* bar = frame.menuBar();
  // Comes before the search for the Edit menu, because it deletes menus and empties the tables
  // that are filled below.
  Remove(bar);
  if (!host_.HasFramework()) return;
  const int edit = shell::FindMenuItemByText(bar, kEditMenu);
  // The application's menus follow Edit, or go to the end of the bar when there is no Edit menu.
  int insertAt = edit >= 0 ? edit + 1 : shell::MenuItemCount(bar);
  BuildTopLevelMenus(frame, instance, bar, &insertAt, ids.firstMenu);

  QMenu* editMenu = edit >= 0 ? shell::PopupAt(bar, edit) : nullptr;
  struct Submenu {
    int position;
    char kind;
    int firstId;
    int entryKind;
    bool* flag;
    const char* title;
  };
  // This order is also the order of the table rows, after those of the top-level menus, and
  // UpdateItem reaches only the first kUpdatedItems rows. Paste As and Copy As share one position
  // in the Edit menu.
  const Submenu submenus[3] = {
      {ids.languagePosition, 'l', ids.firstLanguage, kLanguageItem, &hasLanguages_, "Language"},
      {ids.copyPastePosition, 'i', ids.firstPaste, kPasteItem, &hasPasteItems_, "Paste As"},
      {ids.copyPastePosition, 'e', ids.firstCopy, kCopyItem, &hasCopyItems_, "Copy As"},
  };
  for (const Submenu& s : submenus) {
    // Position 0 switches the submenu off: no rows are added and its flag stays false.
    if (s.position == 0) continue;
    QMenu* popup = BuildFlatMenu(frame, instance, s.kind, s.firstId, s.entryKind);
    if (popup == nullptr) continue;
    *s.flag = true;
    // Without the Edit menu the items have no place: their entries stay
    // in the table, unreachable, as the IDs of later items depend on them.
    if (editMenu != nullptr) Insert(editMenu, s.position, popup, QString::fromLatin1(s.title));
    else delete popup;
  }

  // insertAt has moved past the menus inserted above, so Plots comes after them.
  if (IsUserInterfaceOptionEnabled(host_.framework(), instance, kPlotMenuOption)) {
    QMenu* plots = NewBuiltPopup(frame, &frame);
    if (BuildPlotsMenu(frame, instance, plots, ids.remove, ids.plotBase))
      Insert(bar, insertAt, plots, QStringLiteral("&Plots"));
    else
      delete plots;
  }
}

void AppMenus::HideStandardMenus(shell::FrameWindow& frame, int32_t instance) {
  if (!host_.HasFramework()) return;
  for (int32_t option = 1; option <= 6; ++option)
    if (!IsUserInterfaceOptionEnabled(host_.framework(), instance, option))
      shell::DeleteMenuItemByText(frame.menuBar(), QString::fromLatin1(kStandardMenus[option - 1]));
}

void AppMenus::Remove(QMenuBar* bar) {
  // A null bar skips only the search by title; the recorded popups and the tables are still
  // cleared.
  if (bar != nullptr) {
    const int edit = shell::FindMenuItemByText(bar, kEditMenu);
    if (edit >= 0) {
      shell::DeleteMenuItemsBefore(bar, edit + 1, kFigureMenu);
      if (QMenu* editMenu = shell::PopupAt(bar, edit)) {
        for (const char* title : {"Paste As", "Copy As", "Language"})
          shell::DeleteMenuItemByText(editMenu, QString::fromLatin1(title));
      }
    }
  }
  // Without the "&Edit" anchor the range above finds nothing: every popup
  // the last build inserted goes, wherever it is, so a rebuild never
  // shows a menu twice.
  for (const Inserted& item : inserted_) {
    if (item.popup == nullptr) continue;
    if (item.parent != nullptr) item.parent->removeAction(item.popup->menuAction());
    // Deferred to the event loop, so a popup whose event is still being handled is not destroyed
    // under it.
    item.popup->deleteLater();
  }
  inserted_.clear();
  // With a count of 0 the old IDs match nothing, even though the rows are not wiped.
  count_ = 0;
  plotCount_ = 0;
  hasLanguages_ = hasPasteItems_ = hasCopyItems_ = false;
}

bool AppMenus::BuildPlotsMenu(shell::FrameWindow& frame, int32_t instance, QMenu* popup, int removeId,
                              int plotBase) {
  // Cleared first, so the same popup can be filled again. Remove and its separator are not counted
  // in plotCount_, which is why a menu holding nothing else returns false.
  popup->clear();
  frame.AddCommandItem(popup, removeId, QStringLiteral("&Remove"));
  popup->addSeparator();
  removeId_ = removeId;
  plotCount_ = 0;
  if (!host_.HasFramework()) return false;
  FrameworkContext* ctx = host_.framework();
  OpenSubmenu submenu;
  // Plot IDs start one above plotBase: with a base of 200 the first plot is 201.
  int id = plotBase + 1;
  for (int32_t p = -1; plotCount_ < kMenuTableSize;) {
    MenuWalkStep step;
    if (NextMenuItem(ctx, instance, 'f', &p, &step, true, false) != 0) break;
    if (submenu.Follow(frame, step, popup)) continue;
    const bool labelled = step.title != nullptr;
    if (labelled) frame.AddCommandItem(submenu.Target(popup), id, LabelOf(step));
    else submenu.Target(popup)->addSeparator();
    plots_[plotCount_++] = {labelled ? id++ : -1, labelled ? p : -1};
  }
  return plotCount_ > 0;
}

int AppMenus::RunCommand(int32_t instance, int id) {
  const Entry* entry = nullptr;
  for (int k = 0; k < count_ && entry == nullptr; ++k)
    if (entries_[k].id == id) entry = &entries_[k];
  // An ID that is not in the table counts as done and returns 0; only a known one can return the
  // host's start status or a handler's.
  if (entry == nullptr) return 0;
  if (!host_.HasFramework()) return host_.initStatus();
  switch (entry->kind) {
    case kMenuItem:
      return RunMenuHandler(host_.handle(), instance, entry->position);
    case kPasteItem: {
      const shell::ClipboardText& clipboard = shell::ReadClipboardText();
      if (!clipboard.present) return 0;
      // The clipboard's text may change while the handler runs: a copy goes.
      const QByteArray text = clipboard.bytes;
      return RunImportHandler(host_.handle(), instance, entry->position, text.constData(),
                              static_cast<int32_t>(text.size()));
    }
    case kCopyItem: {
      const char* text = nullptr;
      int32_t length = 0;
      // On a nonzero status the clipboard keeps its content, since the copy below is not reached.
      if (const int status = RunExportHandler(host_.handle(), instance, entry->position, -1, &text, &length))
        return status;
      CopyTextToClipboard(text, length);
      return 0;
    }
    default:
      // What is left are the language entries, whose position selects the language.
      return SetCurrentLanguage(host_.framework(), instance, entry->position);
  }
}

uint32_t AppMenus::ClipboardKey() {
  const shell::ClipboardText& clipboard = shell::ReadClipboardText();
  // Hashes again only when the clipboard's generation has changed, because UpdateItem asks for the
  // key once per item.
  if (clipboard.generation != hashedGeneration_) {
    hash_ = ClipboardHash(clipboard.bytes.constData(), clipboard.bytes.size());
    hashedGeneration_ = clipboard.generation;
  }
  return hash_;
}

void AppMenus::UpdateItem(int32_t instance, int id, shell::CommandState* state) {
  // Rows past kUpdatedItems are not looked at, so their items keep the state the caller passed in.
  // The same holds for an unknown ID or when there is no framework.
  const int searched = std::min(count_, kUpdatedItems);
  for (int k = 0; k < searched; ++k) {
    if (entries_[k].id != id) continue;
    if (!host_.HasFramework()) return;
    const shell::ClipboardText& clipboard = shell::ReadClipboardText();
    uint8_t flags = 0;
    if (clipboard.present) {
      const uint32_t key = ClipboardKey();
      flags = UpdateMenuStates(host_.framework(), instance, entries_[k].position, static_cast<int32_t>(key),
                               clipboard.bytes.constData(), static_cast<int32_t>(clipboard.bytes.size()));
    } else {
      // Without clipboard text the framework gets key 0 and no bytes.
      flags = UpdateMenuStates(host_.framework(), instance, entries_[k].position, 0, nullptr, 0);
    }
    state->enabled = (flags & kItemEnabled) != 0;
    state->check = (flags & kItemChecked) != 0 ? 1 : 0;
    return;
  }
}

int AppMenus::RunPlotCommand(int32_t instance, int id) {
  for (int k = 0; k < plotCount_; ++k) {
    if (plots_[k].id != id) continue;
    // The row turns the command ID into the plot's position, and the redraw follows so that the
    // new choice shows. An unknown ID does neither.
    host_.ChoosePlot(instance, plots_[k].position);
    host_.RedrawInstance(instance);
    break;
  }
  return 0;
}

void AppMenus::UpdatePlotItem(int32_t instance, int id, shell::CommandState* state) {
  if (!host_.HasFramework()) return;
  int32_t plot = 0;
  // Remove has no row in the plot table; it is recognised by the ID that BuildPlotsMenu stored and
  // asked about as plot -3. The search below is then skipped.
  bool found = id == removeId_;
  if (found) plot = -3;
  const int searched = std::min(plotCount_, kUpdatedItems);
  for (int k = 0; k < searched && !found; ++k)
    if (plots_[k].id == id) plot = plots_[k].position, found = true;
  if (!found) return;
  const uint8_t flags = GetPlotMenuState(host_.framework(), instance, plot);
  state->enabled = (flags & kItemEnabled) != 0;
  state->check = (flags & kItemChecked) != 0 ? 1 : 0;
}

}  // namespace oxe
