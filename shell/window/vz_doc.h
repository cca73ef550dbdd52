// The document: the loaded application's instance and its title, the
// commands of the document (Reset Data, the interaction modes, the Figure
// and Layout menus, the help, the application's own menus and plots), the
// views kept in step with the framework's redraw requests and the menus
// with the application's changes of them, and the end of the instance (its
// terminate handlers, the display format saved).
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <cstdio>

#include "shell/platform/frame_window.h"
#include "shell/window/app_menus.h"

namespace oxe {

class VZMainFrame;
class VZView;
class WindowHost;

namespace shell {
class SettingsStore;
class TextWindow;
}

class VZDoc {
 public:
  VZDoc(WindowHost& host, shell::SettingsStore& store);

  void SetView(VZView* view) { view_ = view; }
  void SetFrame(VZMainFrame* frame) { frame_ = frame; }
  int32_t instance() const { return instance_; }
  WindowHost& host() const { return host_; }
  VZView* view() const { return view_; }
  VZMainFrame* frame() const { return frame_; }
  AppMenus& appMenus() { return appMenus_; }
  bool modified() const { return modified_; }
  void SetModifiedFlag(bool modified) { modified_ = modified; }
  // The window that shows the application's help: made on first use, a
  // window of the view's (text_windows.h).
  QPointer<shell::TextWindow>& helpWindow() { return helpWindow_; }

  // Restores the application stored at the end of the executable; after a
  // failed restore asks for another executable until one restores or the
  // user cancels. True when an application was loaded.
  bool LoadApplication(const QString& executable);
  // The success steps of a load: the instance, its window, the title, the
  // frame fitted to the application's options and requested size.
  void ApplyLoadedApplication(int32_t id);

  void UpdateAllViews();
  void UpdateViewsIfDirty();
  void RefreshChangedViews();
  // The views repainted and the document marked modified.
  void Refresh();
  // The application's menus built into the frame's bar again; with plots
  // (a newly loaded application) the standard menus its options exclude go.
  void RebuildMenus(bool plots);
  void SetTitle(const QString& title);
  const QString& title() const { return title_; }

  bool OnCommand(int id);
  bool OnUpdateCommand(int id, shell::CommandState* state);
  void ResetData();
  // The end of the document: the instance closed, the display format saved.
  void Close();

 private:
  void RefreshTitle();
  void RefreshAfterMenuChange();
  void RunAppMenuCommand(int id);
  // The framework's text of the status in a message box, or the fallback
  // when it has none.
  void ShowError(int status, const QString& fallback);
  bool HelpState(shell::CommandState* state);

  WindowHost& host_;
  shell::SettingsStore& store_;
  VZView* view_ = nullptr;
  VZMainFrame* frame_ = nullptr;
  int32_t instance_ = -1;
  QString title_;
  AppMenus appMenus_;
  bool modified_ = false;
  bool closed_ = false;
  QPointer<shell::TextWindow> helpWindow_;
};

}  // namespace oxe
