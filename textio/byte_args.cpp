/*
 * Reads the value at a stack depth as bytes, trying a string first and an integer or logical array
 * second, and sets just one of the two pointers, which ByteAt and ForEachBytePiece branch on.
 */
#include "textio/byte_args.h"

#include "engine/arguments/args.h"
#include "engine/status.h"

namespace oxe {

int GetByteArg(InterpContext* ctx, int depth, ByteArg* arg) {
  uint16_t* chars = nullptr;
  int length = 0;
  if (GetStringArg(ctx, depth, &chars, &length) == kOk) {
    *arg = ByteArg{chars, nullptr, length};
    return kOk;
  }
  int ndims = 0, numel = 0, elementSize = 0;
  int32_t dims[16];
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  if (GetIntegerArrayArg(ctx, depth, &ndims, dims, &numel, &elementSize, &isUnsigned,
                         &elements) != kOk)
    return kWrongTypeBuiltin;
  *arg = ByteArg{nullptr, static_cast<const uint8_t*>(elements),
                 static_cast<int64_t>(numel) * elementSize};
  return kOk;
}

}  // namespace oxe
