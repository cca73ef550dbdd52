// vzruntime: the runtime of a packed application, in a window. It reads no
// command line: the application is the image at the end of its own file
// (vzpack --window puts it there). --help alone prints what it is, without
// a display; without one, anything else says that a display is needed and
// ends with status 2.
#include <cstdio>
#include <cstring>

#include "tools/display_check.h"
#include "tools/window_runtime.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    const char* slash = std::strrchr(argv[0], '/');
    std::printf("usage: %s\n"
                "Shows the application packed at the end of this file in a window; it takes no\n"
                "options. A display is needed (DISPLAY or WAYLAND_DISPLAY, or QT_QPA_PLATFORM).\n",
                slash != nullptr ? slash + 1 : argv[0]);
    return 0;
  }
  if (const int refused = oxe::RefuseWithoutDisplay(argv[0])) return refused;
  oxe::WindowRunRequest request;
  return oxe::RunWindowRuntime(argc, argv, request);
}
