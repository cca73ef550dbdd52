// vzruntime: the runtime of a packed application, in a window. It reads no
// command line: the application is the image at the end of its own file
// (vzpack --window puts it there). --help alone prints what it is, without
// a display; without one, anything else says that a display is needed and
// ends with status 2.
#include <cstdio>
#include <cstring>

#include "tools/display_check.h"
#include "tools/window_runtime.h"

namespace {

// After the line "usage: NAME", NAME the program's own (a packed program's).
constexpr char kHelp[] =
    "\n"
    "Shows the application stored at the end of its own file (vzpack --window\n"
    "puts it there) in a window with menus, tool bar, status bar and the figure\n"
    "view. A file without a usable application asks for another one. Qt's own\n"
    "options (-platform NAME, -display DISPLAY ...) are accepted. A display is\n"
    "needed (DISPLAY or WAYLAND_DISPLAY, or QT_QPA_PLATFORM), except for --help.\n"
    "\n"
    "  --help  print this help and exit\n"
    "\n"
    "Files: the settings in ~/.config/Morvane/PROGRAM.ini; at the first start\n"
    "the file types *.vz and *.vzd are made known to the desktop (under\n"
    "XDG_DATA_HOME and XDG_CONFIG_HOME).\n"
    "\n"
    "Exit status: 0 when the window was closed, 1 when the runtime could not\n"
    "start, 2 without a display.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    const char* slash = std::strrchr(argv[0], '/');
    std::printf("usage: %s\n%s", slash != nullptr ? slash + 1 : argv[0], kHelp);
    return 0;
  }
  if (const int refused = oxe::RefuseWithoutDisplay(argv[0])) return refused;
  oxe::WindowRunRequest request;
  return oxe::RunWindowRuntime(argc, argv, request);
}
