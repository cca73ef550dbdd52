/*
 * Decides whether a range of code-area words is still needed by execution, testing the current
 * position first and then each frame from the innermost outward. The walk follows back links
 * between frame headers on the type stack, and a header is bounds-checked before it is read. The
 * first hit ends the search, and nothing is modified.
 */
#include "compiler/frames_walk.h"

#include "compiler/code_area.h"
#include "engine/context.h"

namespace oxe {

const int32_t* FrameHeader(InterpContext* ctx, int frame) {
  // The sum is taken in 64 bits so that a frame index near INT32_MAX cannot wrap and pass the
  // test.
  if (frame < 0 || int64_t{frame} + kFrameHeaderSize > ctx->typeTop) return nullptr;
  return TypeStack(ctx) + frame;
}

int OuterFrame(InterpContext* ctx, int frame) {
  const int32_t* header = FrameHeader(ctx, frame);
  if (header == nullptr || header[kFrameCallerSegment] == kBaseFrameMark) return -1;
  const int32_t backLink = header[kFrameBackLink];
  // A back link always points down the stack; anything else ends the walk.
  if (backLink <= 0 || backLink > frame) return -1;
  // A frame at 120 with back link 40 leads to 80; a link of 0 would visit the same frame forever.
  return frame - backLink;
}

namespace {

bool InRange(int32_t word, int32_t first, int32_t end) { return word >= first && word < end; }

// A position {segment kind, byte offset} inside the code-area range.
bool PositionInRange(int32_t segment, int32_t byteOffset, int32_t first, int32_t end) {
  // Offsets count bytes while the range counts 16-bit words: byte offset 200 is word 100.
  return segment == kCodeAreaSegment && InRange(byteOffset / 2, first, end);
}

bool FrameRefersTo(InterpContext* ctx, const int32_t* f, int32_t first, int32_t end) {
  if (PositionInRange(f[kFrameCallerSegment], f[kFrameCallerOffset], first, end) ||
      PositionInRange(f[kFrameHandlerSegment], f[kFrameHandlerOffset], first, end) ||
      PositionInRange(f[kFrameSuspendSegment], f[kFrameSuspendOffset], first, end))
    return true;
  if (f[kFrameNamesAt] > 0 && InRange(f[kFrameNamesAt], first, end)) return true;
  // The function the frame runs, when its line markers have named it.
  if (const int32_t* entry = FunctionEntryAt(ctx, f[kFrameFunctionIndex]))
    if (IsFunctionEntry(entry) && InRange(entry[kEntryCode], first, end)) return true;
  return false;
}

}  // namespace

bool CodeRangeInUse(InterpContext* ctx, int32_t firstWord, int32_t endWord) {
  if (ctx->taskList != 0 || ctx->currentTask != 0) return true;
  if (PositionInRange(ctx->segmentKind, ctx->execOffset, firstWord, endWord)) return true;
  for (int frame = ctx->currentFrame; frame >= 0; frame = OuterFrame(ctx, frame)) {
    const int32_t* header = FrameHeader(ctx, frame);
    if (header == nullptr) break;
    if (FrameRefersTo(ctx, header, firstWord, endWord)) return true;
  }
  return false;
}

}  // namespace oxe
