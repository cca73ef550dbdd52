// The builtins through which OXE code reads and changes the subplot layout
// of the instance it runs for: the plot each subplot shows, display flags,
// fixed limits and 3-D views, scale synchronisation, free-layout positions,
// springs and size, the subplot parameters, the overview rectangle, and the
// grid of a figure addressed directly. Each getter's value is accepted back
// by its setter: data files store exactly these values, so their encodings
// are a stored format, and every setter treats its value as outside input.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

int SubplotsBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);
int SubplotpropsBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);
int SubplotsyncBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);
int SubplotposBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);
int SubplotsizeBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);
int SubplotspringBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);
int SubplotparamBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);
int ScalesyncBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);
int ScaleoverviewBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);
int SubplotBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);

}  // namespace oxe
