// The builtin opcodes as data. Each core opcode that behaves as a call names
// the builtin family that runs it and the selector that tells the family's
// members apart; its name and counts are in the same rows (opcodes.cpp). The
// engine keeps one function slot per family, all of one signature, and knows
// none of the functions: the library floor fills the slots, and an empty
// slot makes its instruction fail with 1000 "Not supported".
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/code/opcodes.h"
#include "engine/status.h"

namespace oxe {

// What a builtin opcode passes to its family function: the instruction's
// input and output counts, the selector and variant of the opcode's row, and
// the library key of the calling frame (a function reference passes its
// library operand).
// Sixteen bytes, passed by value in two registers, so that the opcode's
// dispatch hands it on without a store.
struct BuiltinCall {
  int32_t nargin = 0;
  int32_t nargout = 1;
  int16_t selector = 0;  // a letter's code or a small number, per family
  int16_t variant = 0;   // a second axis: reciprocal functions, unsigned integer types
  int32_t key = 0;
};
static_assert(sizeof(BuiltinCall) == 16);

using BuiltinFunction = int (*)(InterpContext* ctx, BuiltinCall call);

// The families, named after their functions. list_literal and join_list run
// the list instructions 71 and 73, which carry no builtin name.
enum class BuiltinFamily : uint8_t {
  none,
  // Constants and constructors.
  constant, eps, true_, horzcat, structmerge, list_literal, join_list, join, zeros, rand,
  randi, magic, colon, sub2ind, ind2sub,
  // Sizes and shapes.
  ndims, size, length, reshape, permute, deal,
  // Reductions, grids and products.
  sum, cov, cumsum, diag, tril, repmat, ndgrid, linspace, trace, diff, kron, min, cross, dot,
  find, nnz,
  // Unary operators and elementary functions.
  uplus, uminus, conj, complex, real, imag, abs, angle, sign, ctranspose, transpose, fliplr,
  flipud, rot90, sort, unique, union_, intersect, setdiff, setxor, ismember, fix, roundn, exp,
  reallog, sin, sinh, atan2, det,
  // Binary operators, convolution and polynomials.
  plus, mtimes, mrdivide, mldivide, conv, conv2, deconv, filter, addpol, mpower, inv,
  // Types, strings and tests.
  ischar, setstr, double_, single, integer, isnumeric, isfloat, isinteger, isscalar, isvector,
  swapbytes, cast, isletter, upper, strcmp, strfind, strmatch, strrep, deblank, strtok,
  // Relational and logical operators.
  eq, same, isequal, and_, not_, any, isempty, islogical, isfinite,
  // Lists, cells and structures.
  num2list, num2cell, list2num, islist, replist, struct_, structarray, struct2cell,
  cell2struct, isstruct, isfield, getfield, setfield, rmfield, fieldnames, orderfields,
  // Function values and calls that may enter new code.
  eval, feval, str2fun, fun2str, isfun, argcount, exist, inline_,
  // Text, data and I/O.
  disp, rat, format, sprintf, fprintf, sscanf, fscanf, fgetl, fread, fwrite, fclose, redirect,
  fflush, fseek, ftell, feof, clc, variables,
  // Indexing builtins and classes.
  subsref, subsasgn, class_, isobject, isa, methods, superclasses, inferiorto, superiorto,
  isnull,
  count_
};

inline constexpr int kBuiltinFamilyCount = static_cast<int>(BuiltinFamily::count_);

// The family row of one core opcode.
struct BuiltinOpcode {
  BuiltinFamily family = BuiltinFamily::none;
  int16_t selector = 0;
  int16_t variant = 0;
};

// The family rows indexed by opcode (BuiltinFamily::none for the opcodes the
// loop runs itself), made from the builtin rows of opcodes.cpp.
struct BuiltinOpcodeTable {
  BuiltinOpcode of[kCoreOpcodeCount];
};
extern const BuiltinOpcodeTable kBuiltinOpcodes;

// The function slots: code addresses only, shared by every context of the
// process. Tests put stand-ins in and take them out again.
struct BuiltinFunctionTable {
  BuiltinFunction slot[kBuiltinFamilyCount];
  constexpr BuiltinFunction& operator[](BuiltinFamily f) { return slot[static_cast<int>(f)]; }
  constexpr BuiltinFunction operator[](BuiltinFamily f) const { return slot[static_cast<int>(f)]; }
};

// Empty until the library floor fills it (InstallBuiltinLibrary).
extern BuiltinFunctionTable builtinFunctionTable;
inline BuiltinFunctionTable& BuiltinFunctions() { return builtinFunctionTable; }

// A builtin opcode of one input and one output whose answer for a real
// double scalar is always the real double scalar the kernel computes from
// it, with no other effect: the loop then computes it in place, without the
// builtin's call (the same function computes each element in the builtin,
// so that both give the same bits). Some answer a real scalar only inside a
// domain (sqrt of x >= 0), which `inside` tells; it is null for the others.
// Empty entries, the most, call the builtin; the library floor fills the
// others. A kernel stands for the builtin beside it only while the family's
// slot holds that builtin (a test's stand-in is called). Every such builtin
// works element by element: on a small real array whose every element is
// inside the domain, the loop applies the kernel to each where they lie.
using RealScalarKernel = double (*)(double);
using RealScalarDomain = bool (*)(double);
struct RealScalarKernelOf {
  RealScalarKernel kernel = nullptr;
  RealScalarDomain inside = nullptr;
};
struct RealScalarForm {
  BuiltinFunction builtin = nullptr;
  RealScalarKernel kernel = nullptr;
  BuiltinFamily family = BuiltinFamily::none;  // the slot the builtin must still hold
  RealScalarDomain inside = nullptr;
};
// Whether the form computes the builtin's answer for `x`.
inline bool FormTakes(const RealScalarForm& form, double x) { return form.inside == nullptr || form.inside(x); }
struct RealScalarKernelTable {
  RealScalarForm of[kCoreOpcodeCount];
};
extern RealScalarKernelTable realScalarKernels;

// The same for a builtin opcode called with two inputs and one output
// (min, max, atan2, rem, mod): `operandCount` words of operands follow the opcode, the
// counts of inputs and outputs when it has them.
using RealScalarBinaryKernel = double (*)(double first, double second);
using RealScalarBinaryDomain = bool (*)(double first, double second);
struct RealScalarBinaryForm {
  BuiltinFunction builtin = nullptr;
  RealScalarBinaryKernel kernel = nullptr;
  BuiltinFamily family = BuiltinFamily::none;
  int8_t operandCount = 0;
  RealScalarBinaryDomain inside = nullptr;  // null: every pair
  // The builtin applies the kernel element by element (max(v, 0), v .^ 2,
  // mod(v, n)), a scalar paired with every element of the other operand:
  // the loop does so over small real arrays. Not a ^ b, a matrix power.
  bool elementwise = false;
};
// Whether the form computes the builtin's answer for (`first`, `second`).
inline bool FormTakes(const RealScalarBinaryForm& form, double first, double second) {
  return form.inside == nullptr || form.inside(first, second);
}
struct RealScalarBinaryKernelTable {
  RealScalarBinaryForm of[kCoreOpcodeCount];
};
extern RealScalarBinaryKernelTable realScalarBinaryKernels;

// The same for a builtin opcode of one input and one output that reduces
// a real double vector (a row or a column, at least one element) to one
// number (sum, prod, mean, max, min): the kernel gets its n elements in
// order and answers what the builtin answers. `operandCount` words of
// operands follow the opcode, the counts of inputs and outputs (1 each)
// when it has them.
using RealVectorReduction = double (*)(const double* elements, int64_t n);
struct RealVectorReductionForm {
  BuiltinFunction builtin = nullptr;
  RealVectorReduction kernel = nullptr;
  BuiltinFamily family = BuiltinFamily::none;
  int8_t operandCount = 0;
};
struct RealVectorReductionTable {
  RealVectorReductionForm of[kCoreOpcodeCount];
};
extern RealVectorReductionTable realVectorReductions;

// Whether an in-place form stands for its builtin now: the family's slot
// still holds that builtin.
template <typename Form>
bool StandsForBuiltin(const Form& form) {
  return builtinFunctionTable[form.family] == form.builtin;
}

// A builtin opcode whose answer depends on its argument's shape alone
// (numel, length, isempty of one input and one output; size, which the
// loop answers when asked one dimension): the loop answers it for a
// variable where the variable's value lies, without the copy of the value
// its load would push. Filled by the library floor; an entry stands for the
// builtin beside it only while the family's slot holds that builtin.
enum class ShapeQuery : uint8_t { kNone, kNumel, kLength, kIsEmpty, kDimension };
struct ShapeQueryForm {
  BuiltinFunction builtin = nullptr;
  BuiltinFamily family = BuiltinFamily::none;
  ShapeQuery query = ShapeQuery::kNone;
};
struct ShapeQueryTable {
  ShapeQueryForm of[kCoreOpcodeCount];
};
extern ShapeQueryTable shapeQueries;

// nargin and nargout asked without an input: the count of the running
// function's frame ('i' inputs, 'o' outputs, as FrameArgCount takes it),
// which the loop pushes without the builtin's call. Their one operand is
// the count of inputs. Filled by the library floor; an entry stands for the
// builtin beside it only while the family's slot holds that builtin.
struct FrameCountForm {
  BuiltinFunction builtin = nullptr;
  BuiltinFamily family = BuiltinFamily::none;
  char which = 0;  // 0: no such form
};
struct FrameCountTable {
  FrameCountForm of[kCoreOpcodeCount];
};
extern FrameCountTable frameCounts;

// A builtin opcode of one input and one output whose answer is the same
// logical for every real scalar (isnumeric, isscalar, ischar, isempty ...),
// so that a scalar function's condition on it (`if ~isnumeric(x), error(...);
// end`) is decided without the call; and `not`, which such a condition may
// apply to the answer. Filled by the library floor; an entry stands for the
// builtin beside it only while the family's slot holds that builtin.
struct RealScalarPredicate {
  BuiltinFunction builtin = nullptr;
  BuiltinFamily family = BuiltinFamily::none;
  int8_t answer = -1;  // -1: no such form
};
struct RealScalarPredicateTable {
  RealScalarPredicate of[kCoreOpcodeCount];
  RealScalarPredicate logicalNot;  // `not` (the answer unused), opcode `notOpcode`
  int notOpcode = -1;
  // `and` and `or` (`&`, `|`), which a loop's condition may apply to the
  // answers of two comparisons, opcodes `andOpcode` and `orOpcode`.
  RealScalarPredicate logicalAnd, logicalOr;
  int andOpcode = -1, orOpcode = -1;
  // `true` and `false` asked without an input, which a loop may store into
  // a variable it keeps a logical in, opcodes `trueOpcode` and `falseOpcode`.
  RealScalarPredicate logicalTrue, logicalFalse;
  int trueOpcode = -1, falseOpcode = -1;
};
extern RealScalarPredicateTable realScalarPredicates;

// isnan ('n'), isinf ('i') and isfinite ('f') of one real scalar, whose
// logical answer a loop computes in place (`if ~isnan(x(k))`). Filled by
// the library floor; an entry stands for the builtin beside it only while
// the family's slot holds that builtin.
struct RealScalarTest {
  BuiltinFunction builtin = nullptr;
  BuiltinFamily family = BuiltinFamily::none;
  char which = 0;  // 0: no such test
};
struct RealScalarTestTable {
  RealScalarTest of[kCoreOpcodeCount];
};
extern RealScalarTestTable realScalarTests;
// The answer of test `which` on `x`: 1 or 0.
inline double RealScalarTestOf(char which, double x) {
  return which == 'n' ? std::isnan(x) : which == 'i' ? std::isinf(x) : std::isfinite(x);
}

// horzcat and vertcat (OP_HORZCAT, OP_VERTCAT) of real arrays whose
// elements already lie one after the other in the result's order where they
// were pushed (scalars, rows side by side, matrices of as many columns one
// above the other): their join made there without the builtin's call
// (JoinRealArraysInPlace). Filled by the library floor; it stands for the
// builtin only while the family's slot holds that builtin.
struct RealJoinForm {
  BuiltinFunction builtin = nullptr;
  BuiltinFamily family = BuiltinFamily::none;
};
extern RealJoinForm realJoin;

// The range a:b given as the only subscript of a real matrix (v(2:5),
// v(k:end)): the loop copies the elements where they lie, without making
// the range (the colon builtin's opcode, `opcode`, with its count of two
// inputs). Filled by the library floor; it stands for the builtin only
// while the family's slot holds that builtin.
struct RangeSubscriptForm {
  BuiltinFunction builtin = nullptr;
  BuiltinFamily family = BuiltinFamily::none;
  uint32_t opcode = 0;
};
extern RangeSubscriptForm rangeSubscript;

// x.' and x' (the transpose and ctranspose builtin opcodes, `opcode`) of a
// real double row or column: the same elements read the other way, only its
// count of columns changed, without the builtin's call. Filled by the
// library floor; each stands for its builtin only while the family's slot
// holds that builtin.
struct RealTransposeForm {
  BuiltinFunction builtin = nullptr;
  BuiltinFamily family = BuiltinFamily::none;
  uint32_t opcode = 0;
};
extern RealTransposeForm realTranspose, realConjugateTranspose;

// The arithmetic operators the loop computes element by element on real
// double arrays where they lie (+, -, .* and ./ of one shape, and each of
// those and *, / and \ of an array and a real scalar), by opcode: the
// builtin the opcode's family slot holds when the loop stands for it.
// Filled by the library floor; an entry stands for the builtin only while
// the family's slot holds that builtin.
struct ArrayArithmeticForm {
  BuiltinFunction builtin = nullptr;
  BuiltinFamily family = BuiltinFamily::none;
};
struct ArrayArithmeticTable {
  ArrayArithmeticForm of[kCoreOpcodeCount];
};
extern ArrayArithmeticTable arrayArithmetic;

// A family called directly (the loop's own uses: list literals, displays,
// case values); 1000 when its slot is empty.
inline int CallBuiltinFamily(InterpContext* ctx, BuiltinFamily family, BuiltinCall call) {
  const BuiltinFunction fn = builtinFunctionTable[family];
  return fn != nullptr ? fn(ctx, call) : kNotSupported;
}

// A core builtin opcode run with the instruction's counts; n and m are its
// input and output counts, key the current frame's library key.
int CallBuiltinOpcode(InterpContext* ctx, int opcode, int n, int m, int key);

}  // namespace oxe
