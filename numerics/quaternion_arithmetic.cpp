// Quaternion arithmetic and functions: sums, Hamilton products and
// quotients, powers, comparison, norms and parts, the elementary functions
// and spherical linear interpolation.
//
// A binary operation pairs elements of equal index, an operand of one
// element serving every element of the other; a real operand counts as
// quaternions with a zero vector part. Its result is written into a new
// quaternion array, so that a refusal (sizes, room) leaves both operands as
// they were; the unary functions work in place.
#include <cmath>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "numerics/builtin_support.h"
#include "numerics/quaternion.h"

namespace oxe {
namespace {


// One operand: a quaternion array or the real part of a double array
// (x, y and z null).
struct Operand {
  bool isQuaternion = false;
  int ndims = 2;
  int32_t dims[kMaxDims] = {1, 1};
  int numel = 0;
  const double* w = nullptr;
  const double* x = nullptr;
  const double* y = nullptr;
  const double* z = nullptr;
  const double* im = nullptr;  // imaginary part of a complex double array

  // A one-element operand answers index 0 for whatever i it is given, which is how a scalar pairs
  // with each element of a larger array.
  Quat At(int i) const {
    const int k = numel == 1 ? 0 : i;
    if (isQuaternion) return {w[k], x[k], y[k], z[k]};
    return {w[k], 0, 0, 0};
  }
  // A complex double array read as w + x*i.
  Quat AtWithImaginary(int i) const {
    const int k = numel == 1 ? 0 : i;
    if (isQuaternion) return {w[k], x[k], y[k], z[k]};
    return {w[k], im ? im[k] : 0, 0, 0};
  }
};

// 46 for a value that is neither a quaternion nor a double array.
int ReadOperand(InterpContext* ctx, int depth, Operand* op) {
  // The quaternion reading is tried first and its refusal is not an error: the value is then read
  // as a double array, and just that second status can reach the caller.
  QuaternionArray q;
  if (GetQuaternionArg(ctx, depth, &q) == kOk) {
    op->isQuaternion = true;
    op->ndims = q.ndims;
    // Copies the whole 16-entry array, so kMaxDims must not be smaller than 16.
    std::memcpy(op->dims, q.dims, sizeof q.dims);
    op->numel = q.numel;
    op->w = q.w;
    op->x = q.x;
    op->y = q.y;
    op->z = q.z;
    return kOk;
  }
  double *re = nullptr, *im = nullptr;
  const int s = GetDoubleArrayArg(ctx, depth, &op->ndims, op->dims, &op->numel, &re, &im);
  if (s != kOk) return AsBuiltinStatus(s);
  op->isQuaternion = false;
  op->w = re;
  op->im = im;
  return kOk;
}

// The common shape of two or more operands: an operand of one element is
// repeated; any other must have the shape of the rest (20 otherwise).
struct CommonShape {
  bool set = false;
  int ndims = 2;
  int32_t dims[kMaxDims] = {1, 1};
  int numel = 1;

  // Folds one operand into the shape. While the shape so far holds one element, an operand with
  // another count replaces it, even an empty one: 1x1 then 2x3 gives 2x3, and 1x1 then 0x0 gives
  // 0x0. After that, one-element operands pass and others must match exactly, so 2x3 then 3x2 is
  // refused.
  int Take(int nd, const int32_t* d, int n) {
    if (!set || numel == 1) {
      if (!set || n != 1) {
        ndims = nd;
        std::memcpy(dims, d, 4 * size_t(nd));
        numel = n;
      }
      set = true;
      return kOk;
    }
    if (n == 1) return kOk;
    // The count of dimensions is compared first, so memcmp looks at nd entries that are set on
    // both sides.
    if (nd != ndims || std::memcmp(d, dims, 4 * size_t(nd)) != 0) return kIncompatibleSize;
    return kOk;
  }
};

// The left operand lies at depth 1 and the right one on top. Nothing is pushed here, so a refusal
// leaves the stack untouched.
int ReadOperandPair(InterpContext* ctx, Operand* a, Operand* b, CommonShape* shape) {
  if (const int s = ReadOperand(ctx, 1, a)) return s;
  if (const int s = ReadOperand(ctx, 0, b)) return s;
  if (const int s = shape->Take(a->ndims, a->dims, a->numel)) return s;
  return shape->Take(b->ndims, b->dims, b->numel);
}

// Runs `op` over the elements of the common shape of the two operands on
// top into a new quaternion array, which replaces them.
template <typename Op>
int BinaryIntoNew(InterpContext* ctx, const CommonShape& shape, Op op) {
  QuaternionArray r;
  if (const int s = NewQuaternionArray(ctx, shape.ndims, shape.dims, &r)) return s;
  // The new array now lies on top, so the operands are one deeper than in ReadOperandPair. They
  // are read again to get pointers that hold after the push; their types were accepted before, so
  // the status is not checked.
  Operand a, b;
  ReadOperand(ctx, 2, &a);
  ReadOperand(ctx, 1, &b);
  for (int i = 0; i < r.numel; ++i) {
    StoreElement(r, i, op(a, b, i));
  }
  // Removes the two values under the result, which then stands in their place.
  DeleteValues(ctx, 1, 2);
  return kOk;
}

Quat Scaled(const Quat& q, double s) { return {q.w * s, q.x * s, q.y * s, q.z * s}; }

// One factor of a product or quotient: inverted for the quotient forms, a
// real factor staying real (1/a).
struct Factor {
  Quat q;
  bool real;
};

// Inversion happens per factor and the order of the factors is kept, because quaternion products
// do not commute: a right quotient is a * inv(b), a left one inv(a) * b.
Factor FactorOf(const Operand& op, int i, bool invert) {
  Factor f{op.At(i), !op.isQuaternion};
  if (invert) f.q = f.real ? Quat{1 / f.q.w, 0, 0, 0} : QuaternionInverse(f.q);
  return f;
}

// A real factor commutes, so plain scaling is enough on either side: 2 times 1+3i gives 2+6i. The
// full product would also multiply by the zero vector part, and an infinite component times 0
// would spread NaN into other components.
Quat Multiply(const Factor& a, const Factor& b) {
  if (a.real) return Scaled(b.q, a.q.w);
  if (b.real) return Scaled(a.q, b.q.w);
  return QuaternionProduct(a.q, b.q);
}

double VectorLength(const Quat& q) { return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z); }

Quat ApplyElementFunction(const Quat& q, char selector) {
  switch (selector) {
    case 'c': return {q.w, -q.x, -q.y, -q.z};
    case 'i': return {0, q.x, q.y, q.z};
    case 'v': return QuaternionInverse(q);
    case 's': {
      // Divides by the length: 3i+4j has length 5 and becomes 0.6i+0.8j.
      const double s = static_cast<double>(std::sqrt(QuaternionSquaredNorm(q.w, q.x, q.y, q.z)));
      return {q.w / s, q.x / s, q.y / s, q.z / s};
    }
    case 'e': return QuaternionExp(q);
    case 'l': return QuaternionLog(q);
    case 'q': return QuaternionSqrt(q);
    case 'S': return QuaternionSin(q);
    // Stands for 'C'; QuaternionElementBuiltin has rejected unknown selectors before calling here.
    default: return QuaternionCos(q);
  }
}

}  // namespace

// --- Kernels ------------------------------------------------------------------------

long double QuaternionSquaredNorm(double w, double x, double y, double z) {
  // Widened before squaring, so that the squares themselves are formed in long double and not
  // rounded to double first.
  const long double lw = w, lx = x, ly = y, lz = z;
  return ((lz * lz + ly * ly) + lx * lx) + lw * lw;
}

Quat QuaternionProduct(const Quat& a, const Quat& b) {
  // The order of a and b matters: i*j has a.x = b.y = 1 and gives z = 1, while j*i has a.y = b.x =
  // 1 and gives z = -1.
  return {((a.w * b.w - a.x * b.x) - a.y * b.y) - a.z * b.z,
          ((a.y * b.z + a.x * b.w) + a.w * b.x) - a.z * b.y,
          ((a.z * b.x + a.y * b.w) + a.w * b.y) - a.x * b.z,
          ((a.x * b.y + a.z * b.w) + a.w * b.z) - a.y * b.x};
}

Quat QuaternionInverse(const Quat& q) {
  // The inverse is the conjugate over the squared norm: for 2i, n is 4 and x becomes 2 / -4 =
  // -0.5.
  const double n = static_cast<double>(QuaternionSquaredNorm(q.w, q.x, q.y, q.z));
  return {q.w / n, q.x / -n, q.y / -n, q.z / -n};
}

Quat QuaternionExp(const Quat& q) {
  const double e = q.w == INFINITY ? INFINITY : std::exp(q.w);
  const double v = VectorLength(q);
  // Without a vector part there is no direction to scale, and the division by v below would be
  // 0/0.
  if (v == 0) return {e, 0, 0, 0};
  const double s = static_cast<double>(static_cast<long double>(std::sin(v)) * e / v);
  return {std::cos(v) * e, q.x * s, q.y * s, q.z * s};
}

Quat QuaternionLog(const Quat& q) {
  const double r = std::sqrt(((q.z * q.z + q.y * q.y) + q.x * q.x) + q.w * q.w);
  const double v = VectorLength(q);
  // A negative real has no axis of its own, so i is chosen: log(-1) is 0 + pi*i.
  if (v == 0) return {std::log(r), q.w >= 0 ? 0.0 : M_PI, 0, 0};
  // atan2 gives the angle between q and the real axis, from 0 to pi. For q = i it is pi/2, so the
  // logarithm is (pi/2)*i, which QuaternionExp takes back to i up to rounding.
  const double f = static_cast<double>(static_cast<long double>(std::atan2(v, q.w)) / v);
  return {std::log(r), q.x * f, q.y * f, q.z * f};
}

Quat QuaternionSqrt(const Quat& q) {
  const double v = VectorLength(q);
  if (v == 0) {
    if (q.w >= 0) return {std::sqrt(q.w), 0, 0, 0};
    return {0, std::sqrt(-q.w), 0, 0};
  }
  const double r = std::sqrt(((q.w * q.w + q.x * q.x) + q.y * q.y) + q.z * q.z);
  double w = 0, b = 0;
  // The root is taken of the sum that cannot cancel, r + |w|, and the other part follows by
  // division. 3+4i has r = 5, a = 2, b = 4/4 = 1, giving 2+i; -3+4i has b = 2, w = 4/4 = 1, giving
  // 1+2i.
  if (q.w >= 0) {
    const double a = std::sqrt((r + q.w) * 0.5);
    w = a;
    b = v / (2 * a);
  } else {
    b = std::sqrt((r - q.w) * 0.5);
    w = v / (2 * b);
  }
  return {w, (q.x * b) / v, (q.y * b) / v, (q.z * b) / v};
}

Quat QuaternionSin(const Quat& q) {
  const double v = VectorLength(q);
  if (v == 0) return {std::sin(q.w), 0, 0, 0};
  const double ep = std::exp(v), em = std::exp(-v);
  // cos(w) * sinh(v) / v, with sinh built from the two exponentials; the real part uses cosh from
  // the same pair.
  const double f = std::cos(q.w) * (((ep - em) * 0.5) / v);
  return {std::sin(q.w) * ((em + ep) * 0.5), f * q.x, f * q.y, f * q.z};
}

Quat QuaternionCos(const Quat& q) {
  const double v = VectorLength(q);
  if (v == 0) return {std::cos(q.w), 0, 0, 0};
  const double ep = std::exp(v), em = std::exp(-v);
  // em - ep is the reverse of the order in QuaternionSin and supplies the minus sign of the
  // cosine's vector part.
  const double f = std::sin(q.w) * (((em - ep) * 0.5) / v);
  return {std::cos(q.w) * ((em + ep) * 0.5), f * q.x, f * q.y, f * q.z};
}

Quat QuaternionPow(const Quat& q, const Quat& p) {
  // The exponent is the left factor; swapping the two changes the result when the vector parts of
  // p and log(q) are not parallel.
  return QuaternionExp(QuaternionProduct(p, QuaternionLog(q)));
}

// --- Records -----------------------------------------------------------------------------

int QuaternionPlusBuiltin(InterpContext* ctx, int, int, intptr_t) {
  Operand a, b;
  CommonShape shape;
  if (const int s = ReadOperandPair(ctx, &a, &b, &shape)) return s;
  return BinaryIntoNew(ctx, shape, [](const Operand& p, const Operand& q, int i) {
    const Quat u = p.At(i), v = q.At(i);
    return Quat{u.w + v.w, u.x + v.x, u.y + v.y, u.z + v.z};
  });
}

int QuaternionMinusBuiltin(InterpContext* ctx, int, int, intptr_t) {
  Operand a, b;
  CommonShape shape;
  if (const int s = ReadOperandPair(ctx, &a, &b, &shape)) return s;
  return BinaryIntoNew(ctx, shape, [](const Operand& p, const Operand& q, int i) {
    const Quat u = p.At(i), v = q.At(i);
    return Quat{u.w + -v.w, u.x + -v.x, u.y + -v.y, u.z + -v.z};
  });
}

int QuaternionUminusBuiltin(InterpContext* ctx, int, int, intptr_t) {
  QuaternionArray q;
  if (const int s = GetQuaternionArg(ctx, 0, &q)) return AsBuiltinStatus(s);
  // Runs through all four components from w on, which relies on x, y and z following w without a
  // gap. The count is 64-bit because 4 * numel may exceed an int.
  for (int64_t i = 0; i < 4 * int64_t{q.numel}; ++i) q.w[i] = -q.w[i];
  return kOk;
}

int QuaternionUplusBuiltin(InterpContext*, int, int, intptr_t) { return kOk; }

int QuaternionProductBuiltin(InterpContext* ctx, int, int, intptr_t selector) {
  const char mode = static_cast<char>(selector);
  // strchr also finds the terminating zero of its string, so a zero selector needs its own test.
  if (std::strchr("tTrRlL", mode) == nullptr || mode == 0) return kIllegal;
  Operand a, b;
  CommonShape shape;
  if (const int s = ReadOperandPair(ctx, &a, &b, &shape)) return s;
  // There is no true matrix product or solve: the matrix forms need a divisor, or one factor of
  // 'T', of at most one element. Two 2x2 arrays are refused under 'T' but multiplied element by
  // element under 't'.
  if ((mode == 'L' && a.numel > 1) || (mode == 'R' && b.numel > 1) ||
      (mode == 'T' && a.numel > 1 && b.numel > 1))
    return kIncompatibleSize;
  const bool invertFirst = mode == 'l' || mode == 'L';
  const bool invertSecond = mode == 'r' || mode == 'R';
  return BinaryIntoNew(ctx, shape, [&](const Operand& p, const Operand& q, int i) {
    return Multiply(FactorOf(p, i, invertFirst), FactorOf(q, i, invertSecond));
  });
}

int QuaternionPowerBuiltin(InterpContext* ctx, int, int, intptr_t selector) {
  if (selector != 'p' && selector != 'm') return kIllegal;
  Operand a, b;
  CommonShape shape;
  if (const int s = ReadOperandPair(ctx, &a, &b, &shape)) return s;
  // Both must hold exactly one element, so an empty operand is refused here too.
  if (selector == 'm' && (a.numel != 1 || b.numel != 1)) return kIncompatibleSize;
  return BinaryIntoNew(ctx, shape, [](const Operand& base, const Operand& exponent, int i) {
    return QuaternionPow(base.At(i), exponent.At(i));
  });
}

int QuaternionEqualBuiltin(InterpContext* ctx, int, int, intptr_t selector) {
  if (selector != 'e' && selector != 'n') return kIllegal;
  Operand a, b;
  CommonShape shape;
  if (const int s = ReadOperandPair(ctx, &a, &b, &shape)) return s;
  uint8_t* out = nullptr;
  if (const int s = PushLogicalArray(ctx, shape.ndims, shape.dims, &out)) return s;
  ReadOperand(ctx, 2, &a);
  ReadOperand(ctx, 1, &b);
  for (int i = 0; i < shape.numel; ++i) {
    const Quat u = a.At(i), v = b.At(i);
    const bool equal = u.w == v.w && u.x == v.x && u.y == v.y && u.z == v.z;
    // The comparison with the selector flips the answer for 'n': equal elements give true != true,
    // which is false. A NaN component makes a pair unequal.
    out[i] = equal != (selector == 'n');
  }
  DeleteValues(ctx, 1, 2);
  return kOk;
}

int QuaternionMeasureBuiltin(InterpContext* ctx, int, int, intptr_t selector) {
  if (selector != 'a' && selector != 'n' && selector != 'r') return kIllegal;
  QuaternionArray q;
  if (const int s = GetQuaternionArg(ctx, 0, &q)) return AsBuiltinStatus(s);
  double* out = nullptr;
  if (const int s = PushDoubleArray(ctx, q.ndims, q.dims, &out, nullptr)) return s;
  // The output was pushed on top, so the quaternion is now at depth 1 and its pointers are fetched
  // anew.
  GetQuaternionArg(ctx, 1, &q);
  for (int i = 0; i < q.numel; ++i) {
    const long double n = QuaternionSquaredNorm(q.w[i], q.x[i], q.y[i], q.z[i]);
    if (selector == 'a') out[i] = static_cast<double>(std::sqrt(n));
    else if (selector == 'n') out[i] = static_cast<double>(n);
    else out[i] = q.w[i];
  }
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int QuaternionElementBuiltin(InterpContext* ctx, int, int, intptr_t selector) {
  const char function = static_cast<char>(selector);
  if (function == 0 || std::strchr("civselqSC", function) == nullptr) return kIllegal;
  QuaternionArray q;
  if (const int s = GetQuaternionArg(ctx, 0, &q)) return AsBuiltinStatus(s);
  // ElementOf copies the four components before StoreElement writes, so working in place cannot
  // mix old and new values.
  for (int i = 0; i < q.numel; ++i) {
    StoreElement(q, i, ApplyElementFunction(ElementOf(q, i), function));
  }
  return kOk;
}

// --- Spherical linear interpolation ------------------------------------------------------

namespace {

Quat Unit(const Quat& q) {
  const double s = static_cast<double>(1.0L / std::sqrt(QuaternionSquaredNorm(q.w, q.x, q.y, q.z)));
  return Scaled(q, s);
}

Quat Slerp(const Quat& a, const Quat& b, double t) {
  // Both inputs come from Unit, so this dot product is the cosine of the angle between them as
  // 4-vectors. b is not negated when it is negative, so the path can span up to pi.
  const double c = ((a.z * b.z + a.y * b.y) + a.x * b.x) + a.w * b.w;
  if (c <= 0.9995) {
    // Rounding can push c slightly below -1, where acos would return NaN; the angle is then taken
    // as pi.
    const double theta = c >= -1 ? std::acos(c) * t : t * M_PI;
    // Removes from b its part along a, leaving the direction to turn towards. With a = 1, b = i
    // and t = 0.5, c is 0, u is i and theta is pi/4, giving about 0.7071 + 0.7071i.
    Quat u{b.w - c * a.w, b.x - c * a.x, b.y - c * a.y, b.z - c * a.z};
    double r = static_cast<double>(std::sqrt(QuaternionSquaredNorm(u.w, u.x, u.y, u.z)));
    if (r == 0) {
      // b = +-a: any direction perpendicular to a will do.
      if (a.x == 0 && a.y == 0 && a.z == 0) {
        // a is real here, so the projection used in the other branch would be zero; i is
        // perpendicular to it.
        u = {0, 1, 0, 0};
        r = 1;
      } else {
        // The real unit 1 minus its part along a, which is perpendicular to a and not zero because
        // a has a vector part.
        u = {1 - a.w * a.w, -a.w * a.x, -a.w * a.y, -a.w * a.z};
        r = static_cast<double>(std::sqrt(QuaternionSquaredNorm(u.w, u.x, u.y, u.z)));
      }
    }
    u = Scaled(u, 1 / r);
    const double sn = std::sin(theta), cs = std::cos(theta);
    return {sn * u.w + cs * a.w, sn * u.x + cs * a.x, sn * u.y + cs * a.y, sn * u.z + cs * a.z};
  }
  // Close together: the straight line, not normalised.
  return {t * b.w + (1 - t) * a.w, t * b.x + (1 - t) * a.x, t * b.y + (1 - t) * a.y,
          t * b.z + (1 - t) * a.z};
}

}  // namespace

int QslerpBuiltin(InterpContext* ctx, int, int, intptr_t) {
  Operand q1, q2, t;
  if (const int s = ReadOperand(ctx, 2, &q1)) return s;
  if (const int s = ReadOperand(ctx, 1, &q2)) return s;
  if (const int s = ReadOperand(ctx, 0, &t)) return s;
  if (t.isQuaternion) return kWrongTypeBuiltin;
  CommonShape shape;
  // The first Take cannot fail, so its status is dropped. Starting from t lets a 1x5 t with single
  // q1 and q2 give a 1x5 path.
  shape.Take(t.ndims, t.dims, t.numel);
  if (const int s = shape.Take(q1.ndims, q1.dims, q1.numel)) return s;
  if (const int s = shape.Take(q2.ndims, q2.dims, q2.numel)) return s;
  QuaternionArray r;
  if (const int s = NewQuaternionArray(ctx, shape.ndims, shape.dims, &r)) return s;
  // Each argument is one deeper now that the result lies on top.
  ReadOperand(ctx, 3, &q1);
  ReadOperand(ctx, 2, &q2);
  ReadOperand(ctx, 1, &t);
  for (int i = 0; i < r.numel; ++i) {
    StoreElement(r, i, Slerp(Unit(q1.AtWithImaginary(i)), Unit(q2.AtWithImaginary(i)), t.At(i).w));
  }
  DeleteValues(ctx, 1, 3);
  return kOk;
}

}  // namespace oxe
