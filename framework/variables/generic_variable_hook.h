// How handler code reads an application's variables by name. The compiler
// asks the hook "+genericFun0" about every name that is no variable and no
// function; while the loader compiles one of an instance's handlers, the
// names of the instance's application variables are taken: each becomes an
// input of that handler (once, in order of first use), and the compiled
// call reads the variable at run time from the history row that the
// handler runner chose.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// Compile time: (name, length, library, run 0, 0, 0); 0 takes the name,
// 10010 leaves it to others (also outside a handler's compilation), 400
// without an instance record, 10006 when the records area has no room for
// another input word. Run time: (0, 0, 0, run 1, nargin, nargout) with the
// name as the first argument; the arguments give way to the value.
int GenericVariableHook(InterpContext* ictx, const char* name, int length, int library, int run,
                        int nargin, int nargout, intptr_t cookie);

}  // namespace oxe
