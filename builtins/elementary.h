// Element-wise elementary, trigonometric and hyperbolic functions of double
// arrays (plain matrices or N-dimensional, real or complex). The
// one-argument builtins compute in place on the top value; a real argument
// gets an imaginary plane when one of its elements lies outside the real
// domain (logarithms, square root, the inverse functions), and that plane is
// taken before any element changes, so a refusal for lack of room (3) leaves
// the argument as it was. Any class but double answers 46.
#pragma once

#include "engine/code/builtin_table.h"

namespace oxe {

struct BuiltinCall;
struct InterpContext;

// The function that computes one element of a real plane for the builtin
// opcode of `family`, `selector` and `variant`, when the builtin answers a
// real double scalar for every one (abs, sign, the roundings, exp, expm1,
// sin, cos, tan, atan, sinc, sinh, cosh, tanh, asinh) or for those inside a
// domain (sqrt, log, log10, log2, log1p, asin, acos, acosh, atanh): the
// loop's in-place form of the call. Null for every other builtin.
RealScalarKernelOf ElementaryRealScalarKernel(BuiltinFamily family, int selector, int variant);
// The same for the circular and hyperbolic families (trigonometric.cpp).
RealScalarKernelOf CircularRealScalarKernel(BuiltinFamily family, int selector, int variant);
// atan2(y, x) of two real doubles, as the builtin computes it.
double Atan2OfReals(double y, double x);

int AbsBuiltin(InterpContext* ctx, BuiltinCall call);  // real result
int AngleBuiltin(InterpContext* ctx, BuiltinCall call);  // real result
int SignBuiltin(InterpContext* ctx, BuiltinCall call);
// fix 't' (148), floor 'f' (149), ceil 'c' (150), round 'r' (151): on each
// plane separately.
int FixBuiltin(InterpContext* ctx, BuiltinCall call);
// roundn(x, n) (152): x rounded to a multiple of 10^n; 102 for an n that is
// not a real integer.
int RoundnBuiltin(InterpContext* ctx, BuiltinCall call);
// exp 'e', expm1 'E', log 'l', log10 '1', log1p 'L', log2 '2', sqrt 's'
// (153-158, 186); 12 for another selector.
int ExpBuiltin(InterpContext* ctx, BuiltinCall call);
// reallog 'l' (159) and realsqrt 's' (187): the real part only, NaN outside
// the domain.
int ReallogBuiltin(InterpContext* ctx, BuiltinCall call);

// The circular family: base 's' sin, 'c' cos, 't' tan, 'S' asin, 'C' acos,
// 'T' atan, 'n' sinc. With `reciprocal`, a lower-case base is inverted after
// (csc, sec, cot) and an upper-case one applied to the inverted argument
// (acsc, asec, acot). 12 for another letter.
int SinBuiltin(InterpContext* ctx, BuiltinCall call);
// The hyperbolic family with the same letters (no sinc).
int SinhBuiltin(InterpContext* ctx, BuiltinCall call);
// atan2(y, x) (178) of the real parts, with scalar expansion; 20 for shapes
// that differ.
int Atan2Builtin(InterpContext* ctx, BuiltinCall call);

}  // namespace oxe
