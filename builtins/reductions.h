// Reductions and statistics along one dimension, running sums and products,
// counts of non-zero elements, covariance, minimum and maximum, and find.
//
// A reduction works along the dimension it is given, or along the first
// dimension larger than 1 (the first when none is); that dimension becomes 1
// in the result. An explicit dimension below 1 is refused (34). The
// statistics take double arrays only: integer, single, character and logical
// values are refused (46), so that a class of their own can answer them.
//
// Every builtin here checks all its arguments before it changes anything: a
// refusal leaves the stacks as they were, so that the host can grow the block
// and repeat the call, or call an object's own method (46).
#pragma once

#include <cstdint>

#include "engine/code/builtin_table.h"

namespace oxe {

struct BuiltinCall;
struct InterpContext;

// any (all 0, opcode 282), all (all 1, 283): any(x [, dim]) of a double,
// integer, character or logical array (NaN counts as true); a logical result.
// An array without elements gives the scalar false (any) or true (all).
int AnyBuiltin(InterpContext* ctx, BuiltinCall call);

// The statistics, told apart by selector: sum 's' (189), prod 'p' (190), mean
// 'm' (191), median 'd' (192), var 'v' (193), std 't' (194), moment 'M'
// (195), skewness 'e' (196), kurtosis 'k' (197). Forms: f(x [, dim]),
// var(x [, normalize [, dim]]), std likewise, moment(x, order [, dim]).
// Without elements: sum 0, prod 1, the others NaN; [] with a dimension.
// Statuses: 46 x no double array; 34 dim below 1; 103 a negative order; the
// scalar readers' statuses for dim, order and the normalize flag.
int SumBuiltin(InterpContext* ctx, BuiltinCall call);
// sum ('s'), prod ('p') or mean ('m') of the n >= 1 elements of a real
// double vector, as the builtin computes it: the loop's in-place form of
// the call; null for the other statistics.
RealVectorReduction StatisticRealVectorKernel(char selector);

// cumsum (product 0, opcode 199) and cumprod (product 1, 200) of a double
// array along a dimension, in place.
int CumsumBuiltin(InterpContext* ctx, BuiltinCall call);

// nnz (289): the number of non-zero elements (NaN counts) of a numeric,
// character or logical array.
int NnzBuiltin(InterpContext* ctx, BuiltinCall call);

// cov(X [, normalize]) (198): the covariance matrix of the columns of a plain
// matrix, each row an observation; divided by rows - 1, or by rows when
// normalize is non-zero. One row or none gives the zero matrix.
int CovBuiltin(InterpContext* ctx, BuiltinCall call);

// min (max 0, opcode 284) and max (max 1, 285): min(a, b) element by element
// in the common class; min(x), [m, i] = min(x) and min(x, [], dim) along a
// dimension, NaN elements skipped, complex values compared by modulus, ties
// keeping the first index. Statuses: 20 sizes differ; 21 a non-empty middle
// argument; 34 dim below 1; 46 a class not taken; 126 two outputs of the
// element-wise form.
int MinBuiltin(InterpContext* ctx, BuiltinCall call);
// The element min(x, y) or max(x, y) (`max`) of two real doubles, as the
// builtin computes it: the loop's in-place form of the call.
RealScalarBinaryKernel MinMaxRealScalarKernel(bool max);
// min(x) or max(x) (`max`) of the n >= 1 elements of a real double vector,
// as the builtin computes it: the loop's in-place form of the call.
RealVectorReduction MinMaxRealVectorKernel(bool max);

// find(x [, n [, direction]]) (288): the positions (one output), or rows and
// columns (two), and values (three) of the non-zero elements, at most n of
// them, the first or the 'last' ones, in increasing position. Statuses: 21
// several outputs of an array of more than two dimensions; 46 a class not
// taken; 108 an unknown direction; 126 more than three outputs.
int FindBuiltin(InterpContext* ctx, BuiltinCall call);

// The median of the n elements p[0], p[stride], ... of a real vector,
// reordering them: the first NaN met when one is there, 0 for no element.
// Linear on average whatever the order of the elements.
double MedianOfVector(double* p, int64_t n, int64_t stride);

}  // namespace oxe
