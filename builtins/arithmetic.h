// Element-wise arithmetic: the nine two-operand operators + - .* ./ .\ rem
// mod .^ realpow, run by one engine that tells them apart by a selector
// letter, the scalar case of the matrix product, and the complex power they
// share with the matrix and elementary functions.
//
// Operands are double, single, integer, character and logical arrays. They
// meet in their common class (double over single over the widest integer
// class, unsigned winning at equal width, characters counting as uint16 and
// logical values as uint8); a value of exactly one element is applied to
// every element of the other, otherwise the shapes must be equal (20).
// Integer arithmetic wraps in two's complement; division truncates, and
// dividing by zero gives 0.
//
// Calling convention of the core builtins: the operands lie on the value
// stack, the first one deepest; on success the result replaces them. A
// builtin that fails leaves its operands exactly as they were, so that the
// virtual machine can grow the block and repeat it, or call an overloaded
// method of an object operand (status 46).
#pragma once

#include <cmath>
#include <cstdint>

namespace oxe {

struct BuiltinCall;
struct InterpContext;

// The element-wise engine, reached by the opcodes of plus '+' (250), minus
// '-' (251), times '*' (255), rdivide '/' (256), ldivide '\\' (257), rem '%'
// (258), mod 'o' (259), power '^' (266) and realpow 'r' (267). Statuses: 20
// sizes differ; 45 rem or mod of a complex operand; 46 an operand that is not
// numeric, character or logical; 107 power or realpow of integers; 1, 3 and
// 109 from the result's push.
int PlusBuiltin(InterpContext* ctx, BuiltinCall call);

// mtimes (252): the product of two scalars in place; a scalar factor, or a
// single, integer, character, logical or N-dimensional operand, through
// element-wise times (two typed non-scalar operands give 21); the matrix
// product of two plain matrices (20 when the inner sizes differ; [] when x
// has no rows or y no columns).
int MtimesBuiltin(InterpContext* ctx, BuiltinCall call);

// (a + bi)^(c + di) in double: 1 for a zero exponent (also for a zero base),
// 0 for a zero base, otherwise exp(exponent * log(base)) with the principal
// logarithm.
void ComplexPower(double a, double b, double c, double d, double* re, double* im);

// rem and mod of two real doubles, as every element of theirs is computed
// (so that a form computed in place gives the builtin's bits): rem the
// remainder of the division truncated toward zero, with the sign of a (NaN
// when b is 0 or a infinite, a when b is infinite); mod the remainder of the
// floored division, with the sign of b, and a when b is 0 (a NaN b is no
// zero: it gives NaN).
//
// Whole numbers below 2^52 in magnitude, the commonest operands (counters,
// indices), divide exactly as integers: the same bits as fmod gives them,
// a zero remainder signed as fmod signs it, without fmod's loop over the
// bits of the quotient.
inline constexpr double kWholeDivisionBound = 0x1p52;
inline bool AsWholeNumbers(double a, double b, int64_t* wholeA, int64_t* wholeB) {
  if (!(std::fabs(a) < kWholeDivisionBound && std::fabs(b) < kWholeDivisionBound)) return false;
  *wholeA = static_cast<int64_t>(a);
  *wholeB = static_cast<int64_t>(b);
  return static_cast<double>(*wholeA) == a && static_cast<double>(*wholeB) == b && *wholeB != 0;
}
// a ^ b of two real scalars, where the answer is real (HasRealPower): b = 2
// as a product, a base not below zero raised with pow, a negative (or NaN)
// base to a whole power as |a| ^ b, signed by the power's parity.
inline bool HasRealPower(double a, double b) { return b == 2 || a >= 0 || std::floor(b + 0.5) == b; }
inline double RealPowerOfReals(double a, double b) {
  if (b == 2) return a * a;
  if (a >= 0) return std::pow(a, b);
  const double p = std::pow(std::fabs(a), b);
  return std::fmod(b, 2) == 0 ? p : -p;
}

// The same element by element (.^): an exponent that rounds to itself (or
// is NaN) raises a negative base to a real answer, signed by the power's
// parity (NaN and infinite powers count as even); a negative base to any
// other power is complex (HasRealElementPower false).
inline bool IsIntegerValuedOrNaN(double y) { return std::floor(y + 0.5) == y || std::isnan(y); }
inline bool IsEvenPower(double y) {
  const double r = std::fmod(y, 2);
  return r == 0 || std::isnan(r);
}
inline bool HasRealElementPower(double a, double b) { return !(a < 0) || IsIntegerValuedOrNaN(b); }
inline double RealElementPowerOfReals(double a, double b) {
  if (b == 2) return a * a;
  if (IsIntegerValuedOrNaN(b))
    return IsEvenPower(b) ? std::pow(std::fabs(a), b) : a >= 0 ? std::pow(a, b) : -std::pow(-a, b);
  return std::pow(a, b);
}

inline double RemainderOfReals(double a, double b) {
  int64_t wholeA, wholeB;
  if (AsWholeNumbers(a, b, &wholeA, &wholeB)) {
    const int64_t r = wholeA % wholeB;
    return r != 0 ? static_cast<double>(r) : std::copysign(0.0, a);
  }
  return std::fmod(a, b);
}
inline double ModulusOfReals(double a, double b) {
  if (b == 0) return a;
  int64_t wholeA, wholeB;
  if (AsWholeNumbers(a, b, &wholeA, &wholeB)) {
    // fmod(fmod(a, b) + b, b): the sum lies strictly between 0 and 2b, so
    // a zero remainder takes b's sign.
    const int64_t sum = wholeA % wholeB + wholeB;
    const int64_t r = sum % wholeB;
    return r != 0 ? static_cast<double>(r) : std::copysign(0.0, b);
  }
  return std::fmod(std::fmod(a, b) + b, b);
}

}  // namespace oxe
