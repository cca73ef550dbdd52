// The framework's records that load applications from running code and
// serve their functions to the compiler: the builtin vzload and the hook
// "+readlib" for the libraries "_VZ_" + an application's name.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// vzload(text): loads the text as a new instance with a window of its own,
// which starts at the next pending update; its ID when asked. 10043
// without a create-window callback, 10044 when the host refuses the window.
int VzloadBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);

// "+readlib": the function blocks of the instance whose name follows
// "_VZ_", concatenated; 300 for any other library or suffix.
int ReadAppLibraryHook(InterpContext* ictx, const char* name, const char* suffix, const char* reference,
                       char* buffer, int bufferSize, int* length, int* firstLine, int* sandboxed,
                       intptr_t cookie);

}  // namespace oxe
