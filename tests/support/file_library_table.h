// The file library's fopen and descriptor hooks, registered as a host
// registers them, for tests that open files from OXE text.
#pragma once

#include "engine/extensions/extensions.h"
#include "textio/file_library.h"

namespace oxe::test {

inline const ExtFunctionRecord kFileLibraryTable[] = {
    {&FopenBuiltin, 0, 0, "fopen", 1, 2, 1, 1},
    {AsExtFn(&FileReadHook), 0, 0, "+read", 0, 0, 0, 0},
    {AsExtFn(&FileWriteHook), 0, 0, "+write", 1, 0, 0, 0},
    {AsExtFn(&FileCloseHook), 0, 0, "+fclose", 0, 0, 0, 0},
    {AsExtFn(&FileIoControlHook), 0, 0, "+iocontrol", 0, 0, 0, 0},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

}  // namespace oxe::test
