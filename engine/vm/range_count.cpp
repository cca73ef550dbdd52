/*
 * Turns the two or three scalar bounds on top of the stack into one RangeBounds. Each operand is
 * first read alone, both as a double and, for integer classes, as 64 bits; the element codes are
 * folded into a common one, which then decides whether the double or the exact integer fields are
 * what counts. Nothing is popped.
 */
#include "engine/vm/range_count.h"

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

struct Bound {
  double value[2] = {0, 0};  // as a double, real and imaginary parts
  int64_t integer = 0;       // as an integer of its own class
  int32_t code = 0;          // element code of its class
  bool signedInteger = false;
};

// Tries double, then single, then integer storage; a failed attempt only leads to the next, and
// the last one's failure becomes kWrongTypeBuiltin.
int ReadBound(InterpContext* ctx, int depth, Bound* b) {
  int numel = 0;
  double *re = nullptr, *im = nullptr;
  if (GetDoubleArrayArg(ctx, depth, nullptr, nullptr, &numel, &re, &im) == kOk) {
    if (numel != 1) return kNonScalarArg;
    b->value[0] = re[0];
    b->value[1] = im ? im[0] : 0.0;
    b->code = ELEM_DOUBLE;
    return kOk;
  }
  float *sre = nullptr, *sim = nullptr;
  if (GetSingleArrayArg(ctx, depth, nullptr, nullptr, &numel, &sre, &sim) == kOk) {
    if (numel != 1) return kNonScalarArg;
    b->value[0] = sre[0];
    b->value[1] = sim ? sim[0] : 0.0;
    b->code = ELEM_SINGLE;
    return kOk;
  }
  int size = 0;
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  if (GetIntegerArrayArg(ctx, depth, nullptr, nullptr, &numel, &size, &isUnsigned, &elements) != kOk)
    return kWrongTypeBuiltin;
  if (numel != 1) return kNonScalarArg;
  b->integer = LoadIntegerElement(static_cast<const unsigned char*>(elements), size, isUnsigned != 0);
  // The 64 bits are held signed, so a uint64 of 2^63 or more would turn negative without the cast
  // back.
  b->value[0] = isUnsigned && size == 8 ? static_cast<double>(static_cast<uint64_t>(b->integer))
                                        : static_cast<double>(b->integer);
  b->code = size | (isUnsigned ? 128 : 0);
  // Only the integer classes proper are signed: characters and logical
  // values read as unsigned.
  b->signedInteger = !isUnsigned && EntryAtDepth(ctx, depth)->aux == BLOB_ARRAY;
  return kOk;
}

__int128 Wide(int64_t v, bool isUnsigned) {
  return isUnsigned ? static_cast<__int128>(static_cast<uint64_t>(v)) : static_cast<__int128>(v);
}

}  // namespace

// On failure *r is left untouched, since it is written only after every bound has been read.
int ReadRangeBounds(InterpContext* ctx, int n, RangeBounds* r) {
  Bound bounds[3];
  int32_t common = 0;
  for (int depth = 0; depth < n; ++depth) {
    if (const int status = ReadBound(ctx, depth, &bounds[depth])) return status;
    common = depth == 0 ? bounds[0].code : CommonElementCode(common, bounds[depth].code);
  }
  // With two bounds, bounds[1] is the start, so it may be taken as the step only when n is 3.
  const Bound& start = bounds[n - 1];
  const Bound& end = bounds[0];
  *r = RangeBounds{};
  r->common = common;
  for (int i = 0; i < 2; ++i) {
    r->start[i] = start.value[i];
    r->end[i] = end.value[i];
    if (n == 3) r->step[i] = bounds[1].value[i];
  }
  if (common == ELEM_DOUBLE || common == ELEM_SINGLE) return kOk;
  // Every bound is taken into the common class, cut to its width.
  const int width = common & 0x7F;
  const bool isUnsigned = (common & 128) != 0;
  const auto inClass = [&](const Bound& b) {
    return Wide(WrapToIntegerClass(b.integer, width, isUnsigned), isUnsigned);
  };
  r->startInt = inClass(start);
  r->endInt = inClass(end);
  if (n == 3) {
    const Bound& step = bounds[1];
    // Wrapped into uint8, an int8 step of -1 would be 255 and 5:-1:1 would count as empty; kept as
    // -1 it gives -4 / -1 + 1 = 5 elements.
    r->stepInt = step.signedInteger && step.integer < 0 && isUnsigned ? static_cast<__int128>(step.integer)
                                                                      : inClass(step);
  }
  return kOk;
}

}  // namespace oxe
