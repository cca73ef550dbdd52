// Stand-in for reading function sources until the library and function
// source reader exists: no source can be found yet, which callers report as
// a missing definition. Remove this file when the real reader is added.

#include "compiler/stages.h"
#include "engine/status.h"

namespace oxe {

int GetFunctionSourceText(InterpContext*, int, char*, int, int* length, int* firstLine) {
  if (length) *length = 0;
  if (firstLine) *firstLine = 1;
  return kSourceNotFound;
}

}  // namespace oxe
