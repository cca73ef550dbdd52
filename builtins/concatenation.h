// Concatenation and list literals: horzcat, vertcat and cat over arrays,
// cell arrays and lists, structures and structure arrays (the rows and
// columns of bracketed literals too), the list literal in braces, which
// becomes a structure when its items are named, and structmerge.
//
// Arrays take the class of the FIRST operand whatever its size ([65, 'bc']
// is double, ['a', 66] a string, [int8(100), 300] int8 with 300 cut to its
// low byte); empty operands add nothing. Lists and cell arrays join into a
// cell array (the empty list when nothing is left). Structures join into a
// structure array whose fields are the union of the operands' fields, the
// last operand's first; a field an operand lacks holds [].
//
// The result is built above the operands and replaces them only when it is
// complete: a refusal leaves them as they were.
#pragma once

namespace oxe {

struct BuiltinCall;
struct InterpContext;

// Joins the top n values along the 1-based dimension `dimension` (1 rows,
// 2 columns); a negative one reads the dimension from the value at depth
// n-1, which is then no operand (cat). Statuses: 34 a dimension outside 1 to
// 16, 20 sizes that disagree, 46 values that cannot be joined, 1 and 3.
int ConcatenateTop(InterpContext* ctx, int n, int dimension);
// The builtin family: horzcat (67, 2), vertcat (68, 1), cat (69, -1).
int HorzcatBuiltin(InterpContext* ctx, BuiltinCall call);
// The list literal (71) of n items; named items (a marker, then the value)
// make a structure with the fields in source order. 193 when named and plain
// items mix.
int MakeListLiteral(InterpContext* ctx, BuiltinCall call);
// structmerge(s1, s2) (70): s1's fields with s2's values where s2 has them,
// then s2's other fields; an operand of one element applies to every element
// of the other. 20 when both have several elements in different shapes.
int StructmergeBuiltin(InterpContext* ctx, BuiltinCall call);

}  // namespace oxe
