// The application's own menus in the window's menu bar: its menus between
// "&Edit" and "F&igure", the "Copy As", "Paste As" and "Language" submenus
// at the end of the Edit menu, and the "&Plots" menu (also shown by the
// figure's context menu). Their commands go back to the application, their
// states come from it; "Copy As" and "Paste As" exchange texts with the
// clipboard. Standard menus that the application's options exclude are
// taken out of the bar.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <vector>

#include "shell/platform/command_actions.h"

class QMenu;
class QMenuBar;
class QWidget;

namespace oxe {

class EngineHost;

namespace shell {
class FrameWindow;
}

// The generated command IDs, and the positions in the Edit menu where the
// submenus go.
struct AppMenuIds {
  int firstMenu = 11200;
  int remove = 12000;
  int plotBase = 12001;  // the first plot takes plotBase + 1
  int languagePosition = 8;
  int firstLanguage = 11400;
  int copyPastePosition = 7;
  int firstPaste = 11600;
  int firstCopy = 11800;
};

inline constexpr int kFirstAppMenuCommand = 11200;
inline constexpr int kLastAppMenuCommand = 11999;
inline constexpr int kRemovePlotCommand = 12000;
inline constexpr int kLastPlotCommand = 12999;

// Items of a table, separators included; only the first kUpdatedItems of
// each table follow the application's states.
inline constexpr int kMenuTableSize = 256;
inline constexpr int kUpdatedItems = 64;
// Bytes of a label shown.
inline constexpr int kLongestLabel = 60;

class AppMenus {
 public:
  explicit AppMenus(EngineHost& host) : host_(host) {}

  // The menus of the instance built into the frame's bar (the earlier ones
  // removed first).
  void Build(shell::FrameWindow& frame, int32_t instance, const AppMenuIds& ids = {});
  // The standard menus whose options the application turned off leave the bar.
  void HideStandardMenus(shell::FrameWindow& frame, int32_t instance);
  // Removes the menus the last build inserted; the tables are cleared.
  void Remove(QMenuBar* bar);
  // Fills the popup with "&Remove", a separator and the plot choices; true
  // when the plot table holds an entry.
  bool BuildPlotsMenu(shell::FrameWindow& frame, int32_t instance, QMenu* popup, int removeId, int plotBase);

  // The application-menu command (a menu item, a paste, a copy, a
  // language); its status, 0 when no entry has the ID.
  int RunCommand(int32_t instance, int id);
  void UpdateItem(int32_t instance, int id, shell::CommandState* state);
  // A plot choice shown in the selection; 0.
  int RunPlotCommand(int32_t instance, int id);
  void UpdatePlotItem(int32_t instance, int id, shell::CommandState* state);

  int entries() const { return count_; }
  int plotEntries() const { return plotCount_; }

 private:
  enum Kind { kMenuItem = 0, kPasteItem = 1, kCopyItem = 2, kLanguageItem = 3 };
  struct Entry {
    int id;
    int32_t position;
    int kind;
  };
  struct PlotEntry {
    int id;
    int32_t position;
  };
  struct Inserted {
    QPointer<QWidget> parent;
    QPointer<QMenu> popup;
  };

  void BuildTopLevelMenus(shell::FrameWindow& frame, int32_t instance, QMenuBar* bar, int* insertAt, int firstId);
  QMenu* BuildFlatMenu(shell::FrameWindow& frame, int32_t instance, char kind, int firstId, int entryKind);
  void Insert(QWidget* parent, int position, QMenu* popup, const QString& title);
  void Add(int id, int32_t position, int kind);
  // The clipboard's hash, computed again only after the clipboard changed.
  uint32_t ClipboardKey();

  EngineHost& host_;
  Entry entries_[kMenuTableSize] = {};
  int count_ = 0;
  bool hasLanguages_ = false, hasPasteItems_ = false, hasCopyItems_ = false;
  PlotEntry plots_[kMenuTableSize] = {};
  int plotCount_ = 0;
  int removeId_ = kRemovePlotCommand;
  std::vector<Inserted> inserted_;
  uint64_t hashedGeneration_ = ~uint64_t{0};
  uint32_t hash_ = 0;
};

// A label as the menus show it: at most kLongestLabel bytes, cut before a
// character that would not fit whole.
QString MenuLabel(const char* bytes, int32_t length);
// A carriage return before each line feed that does not follow one (a line
// feed at the very start stays alone).
QByteArray WithCarriageReturns(const char* text, int32_t length);
// The text of a "Copy As" item on the clipboard; 1.
int CopyTextToClipboard(const char* text, int32_t length);
// The hash the application's state function receives for the clipboard's
// text: rotated left by one bit, then XOR-ed with each byte as a signed value.
uint32_t ClipboardHash(const char* bytes, int64_t length);

}  // namespace oxe
