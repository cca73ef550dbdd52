// Does anything still executing refer to this part of the code area? Code
// that a frame runs, will return to, will resume after a debugger stop or
// will jump to in a try handler must not move or disappear under it. The
// code manager asks before it moves or drops code.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// Execution segment of the code area (positions are byte offsets from its
// base).
inline constexpr int32_t kCodeAreaSegment = 1;

// True when the execution position or any frame refers to a code-area word in
// [firstWord, endWord): an instruction to run, return to, resume or handle an
// error at, the names of a frame's locals, or the code of the function a
// frame runs. While cooperative tasks exist their saved frames are not
// walked, so every range counts as in use.
bool CodeRangeInUse(InterpContext* ctx, int32_t firstWord, int32_t endWord);

}  // namespace oxe
