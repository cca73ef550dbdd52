// The application object of the window: the settings read at start-up
// (with their clamps), the host configured from them, the document, the
// main frame and its view created, the preference commands and the
// maker's web site, and the end of the program.
#pragma once

#include <QString>
#include <memory>

#include "shell/host/host_hooks.h"
#include "shell/platform/settings_store.h"
#include "shell/window/vz_settings.h"

namespace oxe {

class VZDoc;
class VZMainFrame;
class VZView;
class WindowHost;

class VZApp {
 public:
  // Steps before the host: the settings of programName read. A
  // QApplication exists.
  explicit VZApp(const QString& programName);
  ~VZApp();

  const AppSettings& settings() const { return settings_; }
  shell::SettingsStore& store() { return store_; }
  // What the figure-window requests act on, before and after the view
  // exists: the view, else a picture of 640 by 480.
  FigureView* figureView() { return &viewProxy_; }

  // After the host started: compiler options, highlight, thick lines,
  // background and display format from the settings.
  void ConfigureHost(WindowHost& host);
  // The document, the frame and its view; the frame shown.
  void CreateMainWindow(WindowHost& host);
  VZDoc* doc() const { return doc_.get(); }
  VZMainFrame* frame() const { return frame_.get(); }
  VZView* view() const;
  // The event loop until the frame closes; the exit status.
  int Run();
  // The document ended and the window destroyed, before the host goes.
  void DestroyWindow();

  bool OnCommand(int id);
  bool OnUpdateCommand(int id, shell::CommandState* state);
  bool interactiveHilight() const { return settings_.interactiveHilight != 0; }

 private:
  class ViewProxy : public FigureView {
   public:
    explicit ViewProxy(VZApp& app) : app_(app) {}
    void GetSize(int32_t* width, int32_t* height) override;
    void Resize(int32_t width, int32_t height) override;
    void SetTitle(const Utf16String& title) override;
    void RepaintNow() override;

   private:
    VZApp& app_;
  };

  shell::SettingsStore store_;
  AppSettings settings_;
  WindowHost* host_ = nullptr;
  ViewProxy viewProxy_{*this};
  std::unique_ptr<VZDoc> doc_;
  std::unique_ptr<VZMainFrame> frame_;
};

}  // namespace oxe
