// vzruntime: the runtime of a packed application, in a window. It reads no
// command line of its own besides --help: the application is the image at
// the end of its own file (vzpack --window puts it there).
#include <cstdio>
#include <cstring>

#include "tools/window_runtime.h"

namespace {

constexpr char kHelp[] =
    "usage: vzruntime | vzruntime --help\n"
    "\n"
    "Shows the application stored at the end of its own file (vzpack --window\n"
    "puts it there) in a window with menus, tool bar, status bar and the figure\n"
    "view. A file without a usable application asks for another one. Qt's own\n"
    "options (-platform NAME, -display DISPLAY ...) are accepted.\n"
    "\n"
    "  --help  print this help and exit\n"
    "\n"
    "Files: the settings in ~/.config/Morvane/PROGRAM.ini; at the first start\n"
    "the file types *.vz and *.vzd are made known to the desktop (under\n"
    "XDG_DATA_HOME and XDG_CONFIG_HOME).\n"
    "\n"
    "Exit status: 0 when the window was closed, 1 when the runtime could not\n"
    "start.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  oxe::WindowRunRequest request;
  return oxe::RunWindowRuntime(argc, argv, request);
}
