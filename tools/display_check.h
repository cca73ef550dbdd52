// Whether the runtime's window can open here. Qt ends the process when no
// platform can connect; the runners say what is missing instead.
#pragma once

namespace oxe {

// True when QT_QPA_PLATFORM names a platform (it is taken as it is), or
// when DISPLAY or WAYLAND_DISPLAY names a display.
bool DisplayAvailable();

// 0 when a display is available; else 2 after a message on standard error
// that names the program (argv[0]'s last component).
int RefuseWithoutDisplay(const char* program);

}  // namespace oxe
