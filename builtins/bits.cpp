/*
 * Bit operations on numeric arrays held on the interpreter's value stack. The element-wise
 * built-ins read their arguments into BitOperand records, choose a result class and hand
 * RunElementwise a check and a compute function; BitReduceBuiltin runs its own loop because its
 * result has a different shape from its argument. Both paths keep one order: validate, push the
 * result, read the arguments again one place deeper, fill the result, then delete the arguments.
 * The second read matters because BitOperand::data points into the stack's storage, which a push
 * may move. Elements travel between the steps as uint64_t patterns, whatever their class.
 */
#include "builtins/bits.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/convert.h"
#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/indexing/index_arith.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"

namespace oxe {
namespace {

// One argument seen as numbers: a double array or an integer array.
struct BitOperand {
  bool isDouble = false;
  // Set for integer operands only; code that handles a double must test isDouble first, as
  // PatternBits does.
  int width = 8;  // bytes of an integer element
  bool isUnsigned = true;
  int ndims = 0;
  int32_t dims[16] = {};
  int numel = 0;
  // Borrowed from the value stack, so it must be fetched again after a push.
  const void* data = nullptr;
};

// Tries the double reading first and falls back to the integer one. Depth 0 is the top of the
// stack. The fallback's own status is replaced by kWrongType, so callers see one refusal for every
// unsupported class.
int GetBitOperand(InterpContext* ctx, int depth, BitOperand* op) {
  double* re = nullptr;
  double* im = nullptr;
  if (GetDoubleArrayArg(ctx, depth, &op->ndims, op->dims, &op->numel, &re, &im) == kOk) {
    // An imaginary plane has no bit pattern here, so complex doubles are refused.
    if (im) return kWrongType;
    op->isDouble = true;
    op->data = re;
    return kOk;
  }
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  if (GetIntegerArrayArg(ctx, depth, &op->ndims, op->dims, &op->numel, &op->width, &isUnsigned,
                         &elements) != kOk)
    return kWrongType;
  op->isDouble = false;
  op->isUnsigned = isUnsigned != 0;
  op->data = elements;
  return kOk;
}

// Bits of the pattern an element is used as.
int PatternBits(const BitOperand& op) { return op.isDouble ? 32 : 8 * op.width; }

// A mask of the low `bits` bits: 0 gives 0, 3 gives 7. The 64 case is separate because shifting a
// 64-bit value by 64 is undefined in C++. `bits` must not be negative; the callers' checks ensure
// that.
uint64_t LowMask(int64_t bits) { return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1; }

// Element i (scalars expand) as its value.
int64_t ValueAt(const BitOperand& op, int i) {
  if (op.numel == 1) i = 0;
  if (op.isDouble) return DoubleToInt64(static_cast<const double*>(op.data)[i]);
  // The index is widened before the multiplication so that the byte offset cannot overflow int.
  return LoadIntegerElement(static_cast<const unsigned char*>(op.data) + int64_t{i} * op.width,
                            op.width, op.isUnsigned);
}

// Element i as an unsigned bit pattern: the low 32 bits of a double, the
// stored bits of an integer.
uint64_t PatternAt(const BitOperand& op, int i) {
  const uint64_t v = static_cast<uint64_t>(ValueAt(op, i));
  return op.isDouble ? (v & 0xffffffffu) : (v & LowMask(8 * op.width));
}

// NaN counts as false. Doubles are tested before truncation, so 0.5 is true although its integer
// value is 0.
bool TruthAt(const BitOperand& op, int i) {
  if (op.numel == 1) i = 0;
  if (op.isDouble) {
    const double x = static_cast<const double*>(op.data)[i];
    return x != 0 && !std::isnan(x);
  }
  return ValueAt(op, i) != 0;
}

// Element i as a 32-bit integer (a bit number, shift or width); false when
// it has no such form.
bool Int32At(const BitOperand& op, int i, int32_t* out) {
  int64_t v;
  if (op.isDouble) {
    const double x = static_cast<const double*>(op.data)[op.numel == 1 ? 0 : i];
    // The open bounds admit each double that truncates into the int32 range, such as 2147483647.5.
    // Written as a negated conjunction, the test also rejects NaN, since comparisons with NaN are
    // false.
    if (!(x > -2147483649.0 && x < 2147483648.0)) return false;
    v = DoubleToInt64(x);
  } else {
    v = ValueAt(op, i);
    // An unsigned 64-bit element of 2^63 or more appears negative in int64_t; without this line,
    // the largest ones would pass as small negative numbers.
    if (op.isUnsigned && op.width == 8 && v < 0) return false;
  }
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// The shape that the arguments expand to: that of the non-scalar ones, which
// must agree; the first argument's when all are scalars.
int ExpandedShape(const BitOperand* ops, int count, const BitOperand** shape) {
  *shape = &ops[0];
  for (int k = 0; k < count; ++k) {
    // Only numel 1 expands. An empty array is a non-scalar shape, so a scalar combined with it
    // gives an empty result.
    if (ops[k].numel == 1) continue;
    if ((*shape)->numel == 1) {
      *shape = &ops[k];
      continue;
    }
    // Equal element counts are not enough: 2-by-3 and 3-by-2 are refused.
    if (ops[k].ndims != (*shape)->ndims ||
        std::memcmp(ops[k].dims, (*shape)->dims, sizeof(int32_t) * ops[k].ndims) != 0)
      return kIncompatibleSize;
  }
  return kOk;
}

// The class of a result: a double, or an integer class.
struct BitsResultClass {
  bool isDouble;
  // Used only when isDouble is false.
  int width;
  bool isUnsigned;
};

BitsResultClass ClassOf(const BitOperand& op) { return {op.isDouble, op.width, op.isUnsigned}; }

// Reads the top `count` arguments (the deepest first in `ops`), checks them
// with `check` (which may refuse), pushes the result of `resultClass` in the
// expanded shape, reads the arguments again (now below the result), fills it
// with compute(ops, i) as the result's pattern, and removes the arguments.
template <typename Check, typename Compute>
int RunElementwise(InterpContext* ctx, int count, BitsResultClass resultClass, BitOperand* ops,
                   Check check, Compute compute) {
  const BitOperand* shape = nullptr;
  if (const int status = ExpandedShape(ops, count, &shape)) return status;
  const int numel = shape->numel;
  int32_t dims[16];
  const int ndims = shape->ndims;
  // Copied out because `shape` points into `ops`, which is read again after the push.
  std::memcpy(dims, shape->dims, sizeof dims);
  // The whole array is checked before the push, so a refusal at the last element still leaves the
  // stack untouched.
  for (int i = 0; i < numel; ++i)
    if (const int status = check(ops, i)) return status;
  double* re = nullptr;
  void* elements = nullptr;
  const int pushed =
      resultClass.isDouble
          ? PushDoubleArray(ctx, ndims, dims, &re, nullptr)
          : PushIntegerArray(ctx, ndims, dims, resultClass.width, resultClass.isUnsigned, &elements);
  if (pushed != kOk) return pushed;
  // ops[k] was at depth count - 1 - k, and the result on top moves it down by one. With two
  // arguments, ops[0] is now at depth 2 and ops[1] at depth 1.
  for (int k = 0; k < count; ++k) GetBitOperand(ctx, count - k, &ops[k]);
  for (int i = 0; i < numel; ++i) {
    const uint64_t v = compute(ops, i);
    if (resultClass.isDouble)
      re[i] = static_cast<double>(v);
    else
      StoreIntegerElement(static_cast<unsigned char*>(elements) + int64_t{i} * resultClass.width,
                          resultClass.width, static_cast<int64_t>(v));
  }
  // Deletes from depth 1, so the result stays and becomes the top.
  DeleteValues(ctx, 1, count);
  return kOk;
}

// ops[0] receives the deepest argument, which is the first one passed; with count 2 it is read at
// depth 1.
int GetOperands(InterpContext* ctx, int count, BitOperand* ops) {
  for (int k = 0; k < count; ++k)
    if (const int status = GetBitOperand(ctx, count - 1 - k, &ops[k])) return status;
  return kOk;
}

// A bit number of element i of ops[1], checked for x = ops[0].
int CheckBitNumber(const BitOperand* ops, int i) {
  int32_t b;
  if (!Int32At(ops[1], i, &b)) return kOutOfRangeArg;
  // The limit follows the class of x: 32 for a double, 8 for a one-byte integer. It also keeps the
  // later shifts by b - 1 below 64.
  if (b < 1 || b > PatternBits(ops[0])) return kIndexOutOfRange;
  return kOk;
}

int NoCheck(const BitOperand*, int) { return kOk; }

}  // namespace

int BitgetBuiltin(InterpContext* ctx) {
  BitOperand ops[2];
  if (const int status = GetOperands(ctx, 2, ops)) return status;
  return RunElementwise(ctx, 2, ClassOf(ops[0]), ops, &CheckBitNumber,
                        [](const BitOperand* o, int i) {
                          // For x = 5 (binary 101) and b = 3, 5 >> 2 is 1, so the result is 1.
                          return (PatternAt(o[0], i) >> (ValueAt(o[1], i) - 1)) & 1;
                        });
}

int BitsetBuiltin(InterpContext* ctx, int n) {
  if (n < 2 || n > 3) return kWrongTypeBuiltin;
  BitOperand ops[3];
  if (const int status = GetOperands(ctx, n, ops)) return status;
  const bool withValue = n == 3;
  return RunElementwise(ctx, n, ClassOf(ops[0]), ops, &CheckBitNumber,
                        [withValue](const BitOperand* o, int i) {
                          const uint64_t bit = uint64_t{1} << (ValueAt(o[1], i) - 1);
                          const uint64_t x = PatternAt(o[0], i);
                          // The condition groups as (!withValue || TruthAt(...)), so o[2] is not
                          // touched when there is no third argument. Setting bit 2 of 5 gives 5 |
                          // 2 = 7; clearing it in 7 gives 7 & ~2 = 5.
                          return !withValue || TruthAt(o[2], i) ? x | bit : x & ~bit;
                        });
}

int BitLogicBuiltin(InterpContext* ctx, char sel) {
  BitOperand ops[2];
  if (const int status = GetOperands(ctx, 2, ops)) return status;
  BitsResultClass common = ClassOf(ops[0]);
  if (ops[0].isDouble) {
    // A double yields to the other operand's class; the result is a double only when both are.
    common = ClassOf(ops[1]);
  } else if (!ops[1].isDouble) {
    // The first operand's class stands unless the second is strictly wider. At equal widths one
    // unsigned operand makes the result unsigned, so int8 with uint8 gives uint8.
    if (ops[1].width > ops[0].width) common = ClassOf(ops[1]);
    if (ops[1].width == ops[0].width) common.isUnsigned = ops[0].isUnsigned || ops[1].isUnsigned;
  }
  // Each operand's value in the common class, as that class's bit pattern.
  const auto pattern = [common](const BitOperand& op, int i) -> uint64_t {
    if (common.isDouble) return PatternAt(op, i);
    int64_t v;
    if (op.isDouble)
      v = DoubleToIntegerClass(static_cast<const double*>(op.data)[op.numel == 1 ? 0 : i],
                               common.width, common.isUnsigned);
    else
      v = ValueAt(op, i);
    // Masks the value rather than the stored bits, so a narrow negative is sign-extended: int8 -1
    // meeting int16 becomes 0xffff, not 0x00ff.
    return static_cast<uint64_t>(v) & LowMask(8 * common.width);
  };
  return RunElementwise(ctx, 2, common, ops, &NoCheck,
                        [sel, pattern](const BitOperand* o, int i) -> uint64_t {
                          const uint64_t a = pattern(o[0], i), b = pattern(o[1], i);
                          // Any selector other than '&' and '|' gives exclusive or.
                          return sel == '&' ? (a & b) : sel == '|' ? (a | b) : (a ^ b);
                        });
}

int BitcmpBuiltin(InterpContext* ctx, int n) {
  if (n < 1 || n > 2) return kWrongTypeBuiltin;
  BitOperand ops[2];
  if (const int status = GetOperands(ctx, n, ops)) return status;
  // A double needs an explicit bit count; it is refused only in the one-argument form.
  if (n == 1 && ops[0].isDouble) return kWrongType;
  const auto check = [n](const BitOperand* o, int i) {
    int32_t kept;
    if (n == 2 && (!Int32At(o[1], i, &kept) || kept < 0)) return int{kOutOfRangeArg};
    return int{kOk};
  };
  return RunElementwise(ctx, n, ClassOf(ops[0]), ops, check, [n](const BitOperand* o, int i) {
    const int width = PatternBits(o[0]);
    const int64_t kept = n == 2 ? ValueAt(o[1], i) : width;
    // Bits above the kept ones are cleared, not copied from x. For uint8 5 and n = 3, ~5 is
    // 11111010 in eight bits, and masking with 7 leaves 2.
    return ~PatternAt(o[0], i) & LowMask(kept < width ? kept : width);
  });
}

int BitshiftBuiltin(InterpContext* ctx, int n) {
  if (n < 2 || n > 3) return kWrongTypeBuiltin;
  BitOperand ops[3];
  if (const int status = GetOperands(ctx, n, ops)) return status;
  const auto check = [n](const BitOperand* o, int i) {
    int32_t v;
    if (!Int32At(o[1], i, &v)) return int{kOutOfRangeArg};
    // Reuses v, since only the validity matters here; the compute step reads the values again.
    if (n == 3 && (!Int32At(o[2], i, &v) || v < 0)) return int{kOutOfRangeArg};
    return int{kOk};
  };
  return RunElementwise(ctx, n, ClassOf(ops[0]), ops, check, [n](const BitOperand* o, int i) {
    const BitOperand& x = o[0];
    const int width = PatternBits(x);
    const int64_t shift = ValueAt(o[1], i);
    const uint64_t pattern = PatternAt(x, i);
    uint64_t result;
    if (shift >= 0) {
      // The width test comes first because a C++ shift by 64 or more is undefined. The mask drops
      // bits pushed out of the class: uint8 200 shifted by 1 is 400, which leaves 144.
      result = shift >= width ? 0 : (pattern << shift) & LowMask(width);
    } else if (!x.isDouble && !x.isUnsigned) {
      // Arithmetic: the sign fills in from the left.
      const int64_t value = ValueAt(x, i);
      // Negated in 64 bits, so a shift of INT32_MIN does not overflow.
      const int64_t right = -shift;
      const int64_t shifted = right >= width ? (value < 0 ? -1 : 0) : value >> right;
      // int8 -8 shifted by -1 gives -4, masked to 0xfc. Shifting the pattern 0xf8 instead would
      // give 0x7c, which is 124.
      result = static_cast<uint64_t>(shifted) & LowMask(width);
    } else {
      const int64_t right = -shift;
      result = right >= width ? 0 : pattern >> right;
    }
    if (n == 3) {
      const int64_t kept = ValueAt(o[2], i);
      // Applied after the shift, to the result's bits: 0xfc with w = 3 becomes 4, even for a
      // signed class.
      result &= LowMask(kept < width ? kept : width);
    }
    return result;
  });
}

int GraycodeBuiltin(InterpContext* ctx, char sel) {
  BitOperand ops[1];
  if (const int status = GetOperands(ctx, 1, ops)) return status;
  return RunElementwise(ctx, 1, ClassOf(ops[0]), ops, &NoCheck,
                        [sel](const BitOperand* o, int i) -> uint64_t {
                          const BitOperand& x = o[0];
                          // Doubles use all 64 bits of the truncated value.
                          const int width = x.isDouble ? 64 : 8 * x.width;
                          uint64_t v = x.isDouble
                                           ? DoubleToUint64(static_cast<const double*>(
                                                 x.data)[x.numel == 1 ? 0 : i])
                                           : PatternAt(x, i);
                          // For 5 this is 5 ^ 2 = 7.
                          if (sel == 'g') return v ^ (v >> 1);
                          // Undoes the step above by folding in shifts of 1, 2, 4 and so on, so
                          // each bit ends as the exclusive or of itself and all higher bits. From
                          // 7: 7 ^ 3 = 4, then 4 ^ 1 = 5, and further shifts add 0.
                          for (int s = 1; s < width; s *= 2) v ^= v >> s;
                          return v;
                        });
}

int BitReduceBuiltin(InterpContext* ctx, char sel, int n) {
  if (n < 1 || n > 2) return kWrongTypeBuiltin;
  BitOperand x;
  // With a dimension argument on top, x lies one deeper, at depth n - 1.
  if (GetBitOperand(ctx, n - 1, &x) != kOk) return kWrongTypeBuiltin;
  int dim = -1;  // the first dimension longer than 1
  if (n == 2) {
    int32_t asked = 0;
    if (const int status = GetIntScalarArg(ctx, 0, false, &asked)) return status;
    if (asked < 1) return kBadDim;
    if (asked > kMaxDims) return kOutOfRangeArg;
    dim = asked - 1;
  }
  // A dimension beyond the array's is one of length 1.
  int32_t dims[kMaxDims];
  int ndims = x.ndims;
  std::memcpy(dims, x.dims, sizeof(int32_t) * ndims);
  while (dim >= ndims) dims[ndims++] = 1;
  // GetDimensionStrides takes `dim` by address and must settle it when it is still -1, because
  // dims[dim] is indexed right after. The strides also need the original length, so the reduced
  // dimension is set to 1 only afterwards.
  DimensionStrides walk;
  GetDimensionStrides(ndims, dims, &dim, &walk);
  dims[dim] = 1;
  const int width = PatternBits(x);
  // The neutral element of each operation, and therefore the answer when the dimension is empty.
  // For uint8 elements 6 and 3, 255 & 6 & 3 gives 2, and 0 | 6 | 3 gives 7.
  const uint64_t start = sel == '&' ? LowMask(width) : 0;
  double* re = nullptr;
  void* elements = nullptr;
  const int pushed = x.isDouble ? PushDoubleArray(ctx, ndims, dims, &re, nullptr)
                                : PushIntegerArray(ctx, ndims, dims, x.width, x.isUnsigned, &elements);
  if (pushed != kOk) return pushed;
  // The pushed result puts x at depth n, and its data pointer must be refreshed.
  GetBitOperand(ctx, n, &x);
  for (int64_t o = 0; o < walk.outer; ++o)
    for (int64_t t = 0; t < walk.stride; ++t) {
      uint64_t v = start;
      for (int64_t i = 0; i < walk.length; ++i) {
        // With length 3 and stride 2, the element at o = 1, i = 2, t = 1 is 6 + 4 + 1 = 11.
        const uint64_t p = PatternAt(x, static_cast<int>(o * walk.length * walk.stride + i * walk.stride + t));
        v = sel == '&' ? (v & p) : (v | p);
      }
      // The same position with the reduced dimension collapsed to length 1: o = 1, t = 1 and
      // stride 2 give 3.
      const int64_t at = o * walk.stride + t;
      if (x.isDouble)
        re[at] = static_cast<double>(v);
      else
        StoreIntegerElement(static_cast<unsigned char*>(elements) + at * x.width, x.width,
                            static_cast<int64_t>(v));
    }
  DeleteValues(ctx, 1, n);
  return kOk;
}

}  // namespace oxe
