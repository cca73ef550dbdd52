// Positions in the code area that something still executing holds: the
// execution position, and each frame's place to return to, to resume at
// after a debugger stop, to jump to in a try handler, and the names of its
// locals. Code must not move or disappear under them: the code manager asks
// before it moves or drops code, and a growth of the block that moves all
// code (a longer function table in front of it) moves them with it.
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

// Whether the positions the main program holds are all it holds: no
// cooperative task saved any (their frames are not walked).
bool CodePositionsAreWalked(const InterpContext* ctx);

// Moves every code-area position the execution position and the frames
// hold by `words`, all code having moved so far (CodePositionsAreWalked).
void ShiftCodePositions(InterpContext* ctx, int32_t words);

}  // namespace oxe
