#include "tools/window_runtime.h"

#include <QApplication>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/vz/vz_parser.h"
#include "shell/file_registration.h"
#include "shell/host/file_reader.h"
#include "shell/host/host_startup.h"
#include "shell/platform/markup_links.h"
#include "shell/window/vz_doc.h"
#include "shell/window/vz_view.h"
#include "tools/host_files.h"
#include "tools/runtime_start.h"

namespace oxe {
namespace {

void BreakOnSignal(int) { RaiseBreak(); }

// The benchmark's end: with VZ_EXIT_AFTER_FIRST_PAINT set the runtime ends
// as soon as the view has painted once.
bool ExitAfterFirstPaint() { return std::getenv("VZ_EXIT_AFTER_FIRST_PAINT") != nullptr; }

// The text of a VZ or data file loaded and started in the view; its status.
int LoadApplicationText(WindowHost& host, VZApp& app, const char* file) {
  std::string text;
  if (!ReadApplicationFile(file, &text)) return -1;
  const char* slash = std::strrchr(file, '/');
  const char* name = slash != nullptr ? slash + 1 : file;
  int32_t id = -1;
  bool isDataFile = false;
  const int status = LoadAppOrDataText(host.handle(), &id, name, -1, file, text.data(),
                                       static_cast<int32_t>(text.size()), true, &isDataFile, &LoadRequestedExtension,
                                       nullptr);
  if (status != 0 || id < 0) return status;
  // The About window shows the application's title as it does for a
  // packed program.
  host.BuildApplicationText();
  app.doc()->ApplyLoadedApplication(id);
  // Started at the view's size, so that the start's redraw is the first
  // paint's.
  int32_t width = 640, height = 480;
  app.view()->GetSize(&width, &height);
  PictureView picture(width, height);
  SizeFirstView(host, picture, id);
  return host.StartInstance(id);
}

}  // namespace

int WindowRuntime::Start(const WindowRunRequest& request) {
  const AppSettings& settings = app_.settings();
  // The tests' stress mode: the smallest block, moved at every growth.
  const char* stress = std::getenv("OXE_TEST_STRESS");
  const bool stressed = stress != nullptr && stress[0] != '\0' && stress[0] != '0';
  EngineHostSettings hostSettings;
  hostSettings.memory = stressed ? &MovingBlockMemory() : &HeapBlockMemory();
  host_ = std::make_unique<WindowHost>(stressed ? kFrameworkHeaderBytes + 53248 : settings.memMin, settings.memMax,
                                       hostSettings);
  HostParts parts;
  parts.hooks.writer = request.writer;
  parts.hooks.writerData = request.writerData;
  parts.hooks.quit = &RequestWindowQuit;
  // In the window getfile and putfile ask the user, and launchurl starts
  // the desktop's opener.
  parts.hooks.library.dialog = &WindowHost::AskForFile;
  parts.hooks.library.dialogData = host_.get();
  parts.hooks.library.launch = &shell::StartDesktopOpener;
  parts.cancel = &PollCtrlBreak;
  parts.view = app_.figureView();
  int status = StartEngineHost(*host_, parts);
  if (status == 0) status = RegisterRuntimeTables(*host_);
  if (status != 0) return status;
  SetProgramDirectory(request.file != nullptr ? DirectoryOf(request.file) : ExecutableDirectory());
  app_.ConfigureHost(*host_);
  app_.CreateMainWindow(*host_);
  if (request.file != nullptr) return LoadApplicationText(*host_, app_, request.file);
  // The runtime proper (not a development run of vzrun) makes its file
  // types known to the desktop when they are not yet.
  RegisterMissingFileTypes(CurrentRegistrationPlace());
  app_.doc()->LoadApplication(QString::fromLocal8Bit(request.executable));
  return 0;
}

int RunWindowRuntime(int argc, char** argv, const WindowRunRequest& request) {
  QApplication application(argc, argv);
  WindowRuntime runtime(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());
  const int status = runtime.Start(request);
  if (status == -1) {
    std::fprintf(stderr, "%s: cannot read '%s'\n", argv[0], request.file);
    return 2;
  }
  if (!runtime.host().HasFramework() || runtime.app().frame() == nullptr) {
    std::fprintf(stderr, "%s: %s\n", argv[0], runtime.host().GetFrameworkErrorText(status));
    return 1;
  }
  // A failed load leaves the window open, its message on standard error.
  if (status != 0) std::fprintf(stderr, "%s: %s\n", argv[0], runtime.host().GetFrameworkErrorText(status));
  std::signal(SIGINT, &BreakOnSignal);
  if (ExitAfterFirstPaint()) {
    runtime.app().view()->repaint();
    return 0;
  }
  return runtime.app().Run();
}

}  // namespace oxe
