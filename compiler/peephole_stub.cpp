// Stand-in for the peephole pass until it exists: leaving the code as the
// generator wrote it is always correct, only slower. Remove this file when
// the real pass is added.

#include "compiler/stages.h"

namespace oxe {

void OptimizePeephole(int16_t*, int, bool) {}

}  // namespace oxe
