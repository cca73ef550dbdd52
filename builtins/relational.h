// Comparisons and truth values: the six relational operators, the
// element-wise and, or and xor, the element tests isfinite, isinf and isnan,
// the identity tests same and unsame, and isequal.
//
// The element-wise ones follow the arithmetic operators: both operands meet in
// their common class, a value of exactly one element is applied to every
// element of the other, otherwise the shapes must be equal (20); the result
// is a logical array. Floating comparisons follow IEEE 754 (NaN is unequal to
// everything and never ordered); < and <= look at real parts only, == and ~=
// at both parts.
//
// Every builtin here leaves its operands exactly as they were when it
// refuses, so that the virtual machine can grow the block and repeat it, or
// call an overloaded method of an object operand (status 46).
#pragma once

namespace oxe {

struct BuiltinCall;
struct InterpContext;

// eq '=' (269), ne '~' (270), lt '<' (274), gt '>' (275), le 'L' (276),
// ge 'G' (277). Two real double scalars are compared in place. null == null
// is true and null == anything else false (== and ~= only). Statuses: 46 an
// operand that is not numeric, character or logical; 20 sizes differ; 1 and 3
// from the result's push; 107 an unknown selector.
int CompareBuiltin(InterpContext* ctx, BuiltinCall call);

// and '&' (278), or '|' (279), xor '^' (280). A double element is true when
// either part is nonzero, a NaN part counting as zero. Statuses: 46 an object
// operand; 45 a single, list, structure, function or null operand; 20 sizes
// differ; 107 an unknown selector.
int LogicalBuiltin(InterpContext* ctx, BuiltinCall call);

// isfinite 'f' (293), isinf 'i' (294), isnan 'n' (295) on a double array,
// real or complex; 46 for any other class; 12 an unknown selector.
int ElementTestBuiltin(InterpContext* ctx, BuiltinCall call);

// same (negate 0, opcode 271) and unsame (negate 1, 272): whether the two
// top values are the same bit for bit, kind and shape included.
int SameBuiltin(InterpContext* ctx, BuiltinCall call);

// isequal(a1, ..., an) (273): true when each neighbouring pair is equal in
// value, whatever their classes. Structures compare field by field, matched
// by name in any order; structure arrays element by element; lists and cell
// arrays element by element with equal shapes. Statuses: 46 an object
// argument; 45 arrays met by a value that is neither an array nor a list
// family value (null, function values).
int IsequalBuiltin(InterpContext* ctx, BuiltinCall call);

}  // namespace oxe
