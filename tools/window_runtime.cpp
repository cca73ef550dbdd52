#include "tools/window_runtime.h"

#include <QApplication>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/instance_records.h"
#include "framework/vz_parser.h"
#include "shell/host/host_startup.h"
#include "shell/window/vz_app.h"
#include "shell/window/vz_doc.h"
#include "shell/window/vz_view.h"
#include "shell/host/file_reader.h"
#include "shell/window/window_host.h"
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
  if (!ReadApplicationFile(file, &text)) {
    std::fprintf(stderr, "vzrun: cannot read '%s'\n", file);
    return -1;
  }
  const char* slash = std::strrchr(file, '/');
  const char* name = slash != nullptr ? slash + 1 : file;
  int32_t id = -1;
  bool isDataFile = false;
  int status = LoadAppOrDataText(host.handle(), &id, name, -1, file, text.data(), static_cast<int32_t>(text.size()),
                                 true, &isDataFile, &RefuseExtension, nullptr);
  if (status != 0 || id < 0) return status;
  app.doc()->ApplyLoadedApplication(id);
  int32_t width = 640, height = 480;
  app.view()->GetSize(&width, &height);
  PictureView picture(width, height);
  SizeFirstView(host, picture, id);
  return host.StartInstance(id);
}

}  // namespace

int RunWindowRuntime(int argc, char** argv, const WindowRunRequest& request) {
  QApplication application(argc, argv);
  VZApp app(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());
  const AppSettings& settings = app.settings();
  EngineHostSettings hostSettings;
  hostSettings.memory = &HeapBlockMemory();
  WindowHost host(settings.memMin, settings.memMax, hostSettings);
  HostParts parts;
  parts.hooks.writer = request.writer;
  parts.hooks.writerData = request.writerData;
  parts.hooks.quit = &RequestWindowQuit;
  parts.cancel = &PollCtrlBreak;
  parts.view = app.figureView();
  int status = StartEngineHost(host, parts);
  if (status == 0) status = RegisterRuntimeTables(host);
  if (status != 0) {
    std::fprintf(stderr, "%s: %s\n", argv[0], host.GetFrameworkErrorText(status));
    return 1;
  }
  std::signal(SIGINT, &BreakOnSignal);
  SetProgramDirectory(request.file != nullptr ? DirectoryOf(request.file) : ExecutableDirectory());
  app.ConfigureHost(host);
  app.CreateMainWindow(host);
  if (request.file != nullptr) {
    status = LoadApplicationText(host, app, request.file);
    if (status > 0) std::fprintf(stderr, "vzrun: %s\n", host.GetFrameworkErrorText(status));
  } else {
    app.doc()->LoadApplication(QString::fromLocal8Bit(request.executable));
  }
  if (ExitAfterFirstPaint()) {
    app.view()->repaint();
    return 0;
  }
  return app.Run();
}

}  // namespace oxe
