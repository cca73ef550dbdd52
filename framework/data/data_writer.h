// Writing an instance's current data: as a data file (the "%VZ" line that
// names the application, then one assignment per dumpable variable and per
// standard value of the figure's layout), or as the whole VZ file with its
// data section replaced by those assignments, so that the current values
// become the application's defaults. An application's "output" handler
// writes the data itself.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

// Writes onto the output descriptor `fd`, whose output is held meanwhile.
// withSource: the VZ file (10059 without the stored source, nothing then
// written). precision: significant digits of doubles, 0 the shortest text
// that reads back exactly. 10042 without the instance's header. A failing
// variable or handler returns its status after the interpreter's frames are
// unwound; a VZ file then lacks its closing "@}".
int SaveAppWithData(FrameworkContext** holder, int32_t instance, int32_t fd, bool withSource, int precision);

}  // namespace oxe
