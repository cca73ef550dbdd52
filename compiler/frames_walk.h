// A read-only walk over the call frames on the type stack, and the question
// the code manager asks with it: does anything still executing refer to this
// part of the code area? Code that a frame runs, will return to, will resume
// after a debugger stop or will jump to in a try handler must not move or
// disappear under it.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// Words of a call-frame header read here (the frame record is 22 words).
enum FrameWord : int {
  kFrameCallerSegment = 0,  // segment kind to return to; 6 marks the base frame
  kFrameCallerOffset = 1,   // byte offset to return to
  kFrameBackLink = 2,       // this frame's index minus the previous frame's
  kFrameHandlerSegment = 3,
  kFrameHandlerOffset = 4,
  kFrameCodeOnStack = 6,
  kFrameSuspendSegment = 7,
  kFrameSuspendOffset = 8,
  kFrameFunctionIndex = 19,
  kFrameNamesAt = 21,  // > 0: word offset of the local names in the code area
};

inline constexpr int kFrameHeaderSize = 22;
inline constexpr int32_t kBaseFrameMark = 6;
inline constexpr int32_t kCodeAreaSegment = 1;

// The frame header at type-stack word `frame`, or null when no whole header
// lies below the type stack's top there.
const int32_t* FrameHeader(InterpContext* ctx, int frame);
// The frame that was current when `frame` was pushed; -1 after the base frame
// or the outermost frame.
int OuterFrame(InterpContext* ctx, int frame);

// True when the execution position or any frame refers to a code-area word in
// [firstWord, endWord): an instruction to run, return to, resume or handle an
// error at, the names of a frame's locals, or the code of the function a
// frame runs. While cooperative tasks exist their saved frames are not
// walked, so every range counts as in use.
bool CodeRangeInUse(InterpContext* ctx, int32_t firstWord, int32_t endWord);

}  // namespace oxe
