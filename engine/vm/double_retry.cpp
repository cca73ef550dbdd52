// Many builtins compute in double only and refuse integer, character,
// logical and single arrays with the status that also sends an object to its
// class's method. When no operand is an object, the operands are converted to
// double and the instruction runs again. The conversion is all or nothing:
// the room it needs is checked first, so that a lack of it leaves the
// operands as they were for the repeat after the block has grown.
//
// The retry happens once: after it every operand is double, so a second
// refusal finds nothing to convert and stands, with the status it had.
#include "engine/vm/double_retry.h"

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/code/opcodes.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"

namespace oxe {
namespace {

// Instructions a retry cannot help. Concatenation takes every numeric,
// character and logical mix itself, and it expands value sequences in place
// of its operands before it runs, so that after a refusal the values on the
// stack need not be the ones it counts. Display shows every array.
bool RetryCannotHelp(int opcode) {
  return opcode == OP_HORZCAT || opcode == OP_LIST_LITERAL || opcode == OP_DISP ||
         opcode == OP_DISPLAY_VARIABLE || opcode == OP_STORE_AND_DISPLAY ||
         opcode == OP_DISPLAY_TOP;
}

// What converting the value at `depth` to double takes.
enum class Operand { kDouble, kConverted, kRefused };

// An integer, character, logical or single array is converted; *units is
// what it may add to the data stack: its element count (a complex single
// array has two planes of four bytes, the same as one plane of eight).
// Anything but an array of numbers, characters or truth values is refused.
Operand ClassifyOperand(InterpContext* ctx, int depth, int64_t* units) {
  int ndims = 0, numel = 0;
  int32_t dims[kMaxDims];
  *units = 0;
  double *re = nullptr, *im = nullptr;
  if (GetDoubleArrayArg(ctx, depth, &ndims, dims, &numel, &re, &im) == kOk) return Operand::kDouble;
  float *fre = nullptr, *fim = nullptr;
  if (GetSingleArrayArg(ctx, depth, &ndims, dims, &numel, &fre, &fim) == kOk) {
    *units = numel;
    return Operand::kConverted;
  }
  int size = 0;
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  if (GetIntegerArrayArg(ctx, depth, &ndims, dims, &numel, &size, &isUnsigned, &elements) ==
      kOk) {
    *units = numel;
    return Operand::kConverted;
  }
  return Operand::kRefused;
}

}  // namespace

bool RetryWithDoubleOperands(InterpContext* ctx, const int16_t* instruction, int nin,
                             int* status) {
  const int opcode = int(Unsigned(instruction[0]));
  if (nin <= 0 || RetryCannotHelp(opcode)) return false;
  const int32_t frameEnd = ctx->currentFrame >= 0 ? FrameEnd(ctx, ctx->currentFrame) : 0;
  if (int64_t{ctx->typeTop} - frameEnd < int64_t{kEntryWords} * nin) return false;

  int64_t needed = 0;
  bool anyToConvert = false;
  for (int depth = 0; depth < nin; ++depth) {
    int64_t units = 0;
    const Operand kind = ClassifyOperand(ctx, depth, &units);
    if (kind == Operand::kRefused) return false;
    anyToConvert = anyToConvert || kind == Operand::kConverted;
    needed += units;
  }
  if (!anyToConvert) return false;

  // Each conversion widens its value in place on top of the stack and needs
  // its element count free there; checking the sum first makes every step
  // succeed.
  if (int64_t{ctx->dataCapacity} - ctx->dataUsed < needed) {
    *status = kDataOverflow;
    return true;
  }
  uint8_t changed = 0;
  if (const int s = ConvertArgToFloat(ctx, -nin, false, &changed)) {
    *status = s;
    return true;
  }
  SetInstructionPointer(ctx, instruction);
  *status = kOk;
  return true;
}

}  // namespace oxe
