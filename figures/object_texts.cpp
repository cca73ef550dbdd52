/*
 * Turns text arguments into byte arrays on the stack and packs bytes into the double slots of
 * display-list objects; ConvertText must come before ConvertedBytes at the same depth.
 */
#include "figures/object_texts.h"

#include <cstring>

#include "engine/arguments/args.h"
#include "engine/values/text_args.h"

namespace oxe {

void WriteTextSlots(double* slots, const uint8_t* bytes, int64_t count) {
  const int64_t n = TextSlots(count);
  if (n == 0) return;
  // Clears the tail the copy leaves: 10 bytes take 2 slots, with 6 zero bytes.
  std::memset(slots, 0, static_cast<size_t>(n) * sizeof(double));
  std::memcpy(slots, bytes, static_cast<size_t>(count));
}

int ConvertText(InterpContext* ctx, int depth) {
  return ConvertArgToByteString(ctx, depth, false, nullptr, nullptr);
}

const uint8_t* ConvertedBytes(InterpContext* ctx, int depth, int* count) {
  int ndims = 0, elementSize = 0;
  int32_t dims[16];
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  *count = 0;
  if (GetIntegerArrayArg(ctx, depth, &ndims, dims, count, &elementSize, &isUnsigned, &elements))
    return nullptr;
  return static_cast<const uint8_t*>(elements);
}

}  // namespace oxe
