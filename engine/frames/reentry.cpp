// The engine's half of the re-entry protocol (see reentry.h): a marker on
// the results of the called function and the position set back on the
// extension instruction, so that running that instruction again re-enters
// the builtin.

#include "engine/frames/reentry.h"

#include <cstdint>
#include <cstring>

#include "engine/context.h"
#include "engine/code/opcodes.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"

namespace oxe {
namespace {

// The state word of a pending re-entry: a tag in the high bits, the number
// of results in the low 16. The builtins that suspend with a resume marker
// of their own use small numbers.
constexpr int32_t kReentryTag = 0x52450000;
constexpr int32_t kReentryTagMask = 0x7FFF0000;

}  // namespace

bool ArmReentry(InterpContext* ctx, int results) {
  if (ctx->segmentKind == SEGMENT_NONE || results < 0 || results > 0xFFFF) return false;
  if (ctx->execOffset < 2 * kExtensionInstructionWords) return false;
  // Code after a call always goes on (a return, an end of code), so the
  // position lies inside its segment.
  const int16_t* after = GetInstructionPointer(ctx);
  if (after == nullptr) return false;
  const int16_t* instruction = after - kExtensionInstructionWords;
  if (Unsigned(instruction[0]) < kFirstExtensionOpcode) return false;
  if (PushResumeMarker(ctx, kReentryTag | results) != kOk) return false;
  ctx->execOffset -= 2 * kExtensionInstructionWords;
  return true;
}

bool ReentryPending(InterpContext* ctx) {
  if (ctx->typeTop < kEntryWords) return false;
  const ValueEntry& top = *EntryAtDepth(ctx, 0);
  return top.flags == VAL_RESUME && top.size == 0 && (top.aux & kReentryTagMask) == kReentryTag;
}

bool TakeReentry(InterpContext* ctx, int* results) {
  if (!ReentryPending(ctx)) return false;
  *results = EntryAtDepth(ctx, 0)->aux & 0xFFFF;
  DeleteValues(ctx, 0, 1);
  return true;
}

void RestoreReentry(InterpContext* ctx, int results) {
  PushResumeMarker(ctx, kReentryTag | results);
}

}  // namespace oxe
