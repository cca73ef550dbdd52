// Files embedded in an application, as the framework's main table offers
// them: efopen and its four descriptor hooks, reached with the framework's
// figure-call record as cookie and served from the running instance's
// records through the embedded-file reader.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

int FrameworkEfopenBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);
int FrameworkEmbeddedWriteHook(InterpContext* ictx, int fd, const char* bytes, int length, intptr_t cookie);
int FrameworkEmbeddedReadHook(InterpContext* ictx, int fd, char* buffer, int capacity, int* count,
                              intptr_t cookie);
int FrameworkEmbeddedCloseHook(InterpContext* ictx, int fd, intptr_t cookie);
int FrameworkEmbeddedIoControlHook(InterpContext* ictx, int fd, int code, int32_t* value, intptr_t cookie);

}  // namespace oxe
