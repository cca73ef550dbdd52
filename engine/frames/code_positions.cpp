#include "engine/frames/code_positions.h"

#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/frames/frames.h"

namespace oxe {
namespace {

bool InRange(int32_t word, int32_t first, int32_t end) { return word >= first && word < end; }

// A position {segment kind, byte offset} inside the code-area range.
bool PositionInRange(int32_t segment, int32_t byteOffset, int32_t first, int32_t end) {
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

// Each frame of the main program, from the innermost outward, until `visit`
// answers true; whether one did. A back link always points down the stack,
// so the walk ends.
template <typename Visit>
bool AnyFrame(InterpContext* ctx, Visit visit) {
  for (int frame = ctx->currentFrame; frame >= 0 && int64_t{frame} + kFrameHeaderWords <= ctx->typeTop;) {
    int32_t* const header = TypeStack(ctx) + frame;
    if (visit(header)) return true;
    if (header[kFrameCallerSegment] == kBaseFrameMark) break;
    const int outer = PreviousFrame(ctx, frame);
    if (outer >= frame) break;
    frame = outer;
  }
  return false;
}

}  // namespace

bool CodeRangeInUse(InterpContext* ctx, int32_t firstWord, int32_t endWord) {
  if (!CodePositionsAreWalked(ctx)) return true;
  if (PositionInRange(ctx->segmentKind, ctx->execOffset, firstWord, endWord)) return true;
  return AnyFrame(ctx, [&](const int32_t* header) { return FrameRefersTo(ctx, header, firstWord, endWord); });
}

bool CodePositionsAreWalked(const InterpContext* ctx) { return ctx->taskList == 0 && ctx->currentTask == 0; }

void ShiftCodePositions(InterpContext* ctx, int32_t words) {
  const int32_t bytes = 2 * words;
  auto shift = [&](int32_t segment, int32_t& offset) {
    if (segment == kCodeAreaSegment) offset += bytes;
  };
  shift(ctx->segmentKind, ctx->execOffset);
  AnyFrame(ctx, [&](int32_t* f) {
    shift(f[kFrameCallerSegment], f[kFrameCallerOffset]);
    shift(f[kFrameHandlerSegment], f[kFrameHandlerOffset]);
    shift(f[kFrameSuspendSegment], f[kFrameSuspendOffset]);
    if (f[kFrameNamesAt] > 0) f[kFrameNamesAt] += words;
    return false;
  });
}

}  // namespace oxe
