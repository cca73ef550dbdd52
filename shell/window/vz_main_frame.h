// The main frame: menu 107, tool bar 102 and the two-pane status bar around
// the figure view; its 10 ms timer resumes a paused run and redraws what
// the framework asked for; its placement and bar layout live in the
// settings; closing it ends the document and the program.
#pragma once

#include "shell/platform/frame_window.h"

namespace oxe {

class VZApp;
class VZDoc;
class VZView;
class WindowHost;

namespace shell {
class SettingsStore;
}

class VZMainFrame : public shell::FrameWindow {
 public:
  VZMainFrame(VZApp& app, WindowHost& host, shell::SettingsStore& store, VZDoc& doc);
  ~VZMainFrame() override;

  VZView* view() const { return view_; }
  WindowHost& host() const { return host_; }
  // The saved placement applied (after creation).
  void RestorePlacement();
  void SavePlacementAndBars();
  // The frame resized so that the view becomes width by height pixels.
  void FitViewTo(int width, int height);
  // The figure's context menu: with the figure options its items, with
  // plot choice the "&Plots" menu first (or alone).
  void ShowFigureMenu(const QPoint& globalPoint, bool figureOptions, bool plotChoice);
  void RunCommand(int id) { OnCommand(id); }
  // Pane 0 with what the current mouse mode says under the pointer when it
  // is over the view, else the idle text.
  void ShowCurrentHint();
  shell::CommandState CommandStateOf(int id) { return OnUpdateCommand(id); }

 protected:
  void OnCommand(int id) override;
  shell::CommandState OnUpdateCommand(int id) override;
  void OnTimer() override;
  bool OnClose() override;
  void OnMenuClosed() override;

 private:
  VZApp& app_;
  WindowHost& host_;
  shell::SettingsStore& store_;
  VZDoc& doc_;
  VZView* view_ = nullptr;
  QMenu* contextMenu_ = nullptr;
  int ticks_ = 0;
};

}  // namespace oxe
