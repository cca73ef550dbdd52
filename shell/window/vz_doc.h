// The document: the loaded application's instance and its title, the
// commands of the document (Reset Data, the interaction modes), the views
// kept in step with the framework's redraw requests, and the end of the
// instance (its terminate handlers, the display format saved).
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <cstdio>

#include "shell/platform/frame_window.h"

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
  VZDoc(WindowHost& host, shell::SettingsStore& store) : host_(host), store_(store) {}

  void SetView(VZView* view) { view_ = view; }
  void SetFrame(VZMainFrame* frame) { frame_ = frame; }
  int32_t instance() const { return instance_; }
  WindowHost& host() const { return host_; }
  VZView* view() const { return view_; }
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
  void SetTitle(const QString& title);
  const QString& title() const { return title_; }

  bool OnCommand(int id);
  bool OnUpdateCommand(int id, shell::CommandState* state);
  void ResetData();
  // The end of the document: the instance closed, the display format saved.
  void Close();

 private:
  void RefreshTitle();

  WindowHost& host_;
  shell::SettingsStore& store_;
  VZView* view_ = nullptr;
  VZMainFrame* frame_ = nullptr;
  int32_t instance_ = -1;
  QString title_;
  bool closed_ = false;
  QPointer<shell::TextWindow> helpWindow_;
};

}  // namespace oxe
