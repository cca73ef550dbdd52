/*
 * Moves one value between the interpreter's two stacks and a flat image in memory. A caller gets
 * the size in units, provides a buffer that large and has the entry words and payload copied into
 * it; pushing appends the payload and then the entry at the stack tops. The soundness check is a
 * separate step that touches no context.
 */
#include "engine/images/value_image.h"

#include <cstring>

#include "engine/context.h"
#include "engine/status.h"
#include "engine/values/value_check.h"
#include "engine/values/values.h"

namespace oxe {

int GetValueCopySize(InterpContext* ctx, int depth, int* units) {
  *units = EntryAtDepth(ctx, depth)->size + kValueImageHeaderUnits;
  return kOk;
}

int CopyValueOut(InterpContext* ctx, int depth, void* buffer) {
  const ValueEntry* entry = EntryAtDepth(ctx, depth);
  const ValueImage header{entry->flags, entry->size, entry->aux, 0};
  auto* out = static_cast<unsigned char*>(buffer);
  // The buffer may be scratch space of this same data stack.
  std::memmove(out + sizeof header, PayloadAtDepth(ctx, depth), 8 * size_t(entry->size));
  // Stored after the payload has moved: if the buffer overlaps the source, writing these 16 bytes
  // first could overwrite payload not yet copied.
  std::memcpy(out, &header, sizeof header);
  return kOk;
}

bool ValueImageIsSound(const void* image, int64_t units) {
  if (units < kValueImageHeaderUnits) return false;
  ValueImage header;
  std::memcpy(&header, image, sizeof header);
  // Units after the payload are accepted: with 5 units, sizes 0 to 3 pass and 4 fails.
  if (header.size < 0 || int64_t{header.size} > units - kValueImageHeaderUnits) return false;
  return ValueLayoutIsSound(header.flags, header.size, header.aux,
                            static_cast<const unsigned char*>(image) + sizeof header);
}

int PushValueCopy(InterpContext* ctx, const void* image) {
  ValueImage header;
  std::memcpy(&header, image, sizeof header);
  // Both tests come before anything is written, so that a refusal leaves
  // every byte of the stacks as it was.
  if (header.size < 0) return kIllegal;
  if (ctx->typeTop + kEntryWords > ctx->typeCapacity) return kStackOverflow;
  // The sum is taken in 64 bits so that a huge size cannot wrap past the test.
  if (int64_t{ctx->dataUsed} + header.size > ctx->dataCapacity) return kDataOverflow;
  const auto* payload = static_cast<const unsigned char*>(image) + sizeof header;
  std::memmove(DataStack(ctx) + ctx->dataUsed, payload, 8 * size_t(header.size));
  ctx->dataUsed += header.size;
  auto* entry = reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop);
  *entry = {header.flags, header.size, header.aux};
  ctx->typeTop += kEntryWords;
  return kOk;
}

}  // namespace oxe
