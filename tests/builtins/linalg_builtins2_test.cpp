// The singular-value, matrix-function and matrix-equation builtins through
// the builtin harness: each call repeated at every cut of the room, so that
// every refusal for lack of memory is shown to come before an argument
// changes; refusals for wrong types and sizes, and kernels that give up,
// leave the stacks byte for byte as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "builtins/equation_builtins.h"
#include "builtins/matrix_function_builtins.h"
#include "builtins/singular_value_builtins.h"
#include "engine/context.h"
#include "engine/values/push.h"
#include "engine/status.h"
#include "support/builtin_harness.h"
#include "support/test_host.h"
#include "support/value_builders.h"

namespace oxe {
namespace {

using test::Build;
using test::Matrix;
using test::Scalar;
using test::Text;
using test::kNaN;
// tol=x as the call passes it: the marker, then the value.
std::vector<Build> NamedTol(double x) {
  // The marker's id is read from the context when the argument is pushed, so it needs a function
  // instead of a ready value. Marker and value are two stack entries: rank of one matrix with
  // tol=0.5 is called with three inputs, a count that three plain values are refused for with
  // kTooManyArgin.
  return {[](InterpContext* c) { return PushNamedArgMarker(c, c->idTol); }, Scalar(x)};
}

// Joins two argument lists in push order. The named pair has to come after the matrix, so it goes
// in as the second list; the first is taken by value and the caller's list stays as it was.
std::vector<Build> With(std::vector<Build> args, const std::vector<Build>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// One call and the status it must end with. The rows are written as plain aggregates, so the order
// of the fields is part of every row below.
struct LinalgCase {
  const char* what;
  test::RecordFn fn;
  // Lets one function serve several builtins: 's' and 'l' pick sqrtm and logm in
  // SchurFunctionBuiltin, 'c' and 'd' pick care and dare in RiccatiBuiltin. The other rows pass 0.
  intptr_t selector;
  std::vector<Build> args;
  int outputs;
  // The rows give no expected numbers, so kOk says that the call succeeds, not that its answer is
  // accurate.
  int status;
};

void RunCases(const std::vector<LinalgCase>& cases) {
  for (const LinalgCase& c : cases) {
    // Names the row in any failure reported below it, including those raised inside the harness.
    SCOPED_TRACE(c.what);
    // Counts stack entries, so a tol= marker adds one to the number of inputs.
    const int nargin = static_cast<int>(c.args.size());
    // The output count goes in twice: in the call record for the builtin, and separately for the
    // harness.
    EXPECT_EQ(test::RunBuiltin(c.args, test::CallRecord(c.fn, nargin, c.outputs, c.selector),
                               c.outputs),
              c.status);
  }
}

// Elements are given row by row: the rows here are 1 2, 3 4 and 5 6, while the same six numbers in
// kWide make the rows 1 2 3 and 4 5 6.
const Build kTallMatrix = Matrix(3, 2, {1, 2, 3, 4, 5, 6});
const Build kWide = Matrix(2, 3, {1, 2, 3, 4, 5, 6});
// The second list is the imaginary plane, in the same order: the element at (1, 2) is 2i and the
// last one is 6i.
const Build kWideComplex = Matrix(2, 3, {1, 0, 3, 4, 5, 0}, {0, 2, 0, 0, 0, 6});
// Its singular values are about 5.5 and 0.37, so the tol=1 given to pinv below falls between them.
const Build kSquare = Matrix(2, 2, {1, 2, 3, 4});
const Build kSquareComplex = Matrix(2, 2, {1, 0, 3, 4}, {0, 2, 0, 1});
// Its NaN entries stop the complex singular value and Schur iterations.
const Build kStuckComplex = Matrix(2, 2, {1, kNaN, kNaN, 0}, {0, 0, 0, 1});
// The real counterpart, needed for care: a complex matrix is refused there with kWrongTypeBuiltin,
// so it could not show what happens when the Schur iteration gives up.
const Build kStuck = Matrix(2, 2, {1, kNaN, kNaN, 1});

// These are the core builtins, whose rules on counts are narrow: svd refuses two outputs, and also
// a second input with a single output, both with kTooFewArgout. A positional tolerance is taken by
// rank but refused by orth, which accepts it as tol= alone. null is also called with no input at
// all, and must succeed.
TEST(LinalgBuiltins2Harness, SingularValues) {
  RunCases({
      {"svd values of a tall matrix", &SvdBuiltin, 0, {kTallMatrix}, 1, kOk},
      {"svd factors of a tall matrix", &SvdBuiltin, 0, {kTallMatrix}, 3, kOk},
      {"svd economy factors of a tall matrix", &SvdBuiltin, 0, {kTallMatrix, Scalar(0)}, 3, kOk},
      {"svd factors of a wide matrix", &SvdBuiltin, 0, {kWide}, 3, kOk},
      {"svd economy factors of a wide complex matrix", &SvdBuiltin, 0,
       {kWideComplex, Scalar(0)}, 3, kOk},
      {"svd values of a complex matrix", &SvdBuiltin, 0, {kWideComplex}, 1, kOk},
      {"svd factors of an empty matrix", &SvdBuiltin, 0, {Matrix(0, 0, {})}, 3, kOk},
      {"svd with two outputs", &SvdBuiltin, 0, {kTallMatrix}, 2, kTooFewArgout},
      {"svd with two inputs and one output", &SvdBuiltin, 0, {kTallMatrix, Scalar(1)}, 1,
       kTooFewArgout},
      {"svd of text", &SvdBuiltin, 0, {Text("ab")}, 1, kWrongTypeBuiltin},
      {"svd factors that do not converge", &SvdBuiltin, 0, {kStuckComplex}, 3, kNoConvergence},
      {"rank", &RankBuiltin, 0, {kWide}, 1, kOk},
      {"rank with a tolerance", &RankBuiltin, 0, {kWide, Scalar(0.5)}, 1, kOk},
      {"rank with tol=", &RankBuiltin, 0, With({kWideComplex}, NamedTol(0.5)), 1, kOk},
      {"rank with an unknown named argument", &RankBuiltin, 0,
       {kWide, [](InterpContext* c) { return PushNamedArgMarker(c, c->idDim); }, Scalar(1)}, 1,
       kUnknownNamedArg},
      {"rank with three inputs", &RankBuiltin, 0, {kWide, Scalar(1), Scalar(2)}, 1,
       kTooManyArgin},
      {"cond", &CondBuiltin, 0, {kSquareComplex}, 1, kOk},
      {"cond of an empty matrix", &CondBuiltin, 0, {Matrix(0, 0, {})}, 1, kOk},
      {"cond of text", &CondBuiltin, 0, {Text("ab")}, 1, kWrongTypeBuiltin},
      {"pinv of a tall matrix", &PinvBuiltin, 0, {kTallMatrix}, 1, kOk},
      {"pinv of a wide complex matrix", &PinvBuiltin, 0, {kWideComplex}, 1, kOk},
      {"pinv with tol=", &PinvBuiltin, 0, With({kSquare}, NamedTol(1)), 1, kOk},
      {"pinv that does not converge", &PinvBuiltin, 0, {kStuckComplex}, 1, kNoConvergence},
      {"orth", &OrthBuiltin, 0, {kTallMatrix}, 1, kOk},
      {"orth with tol=", &OrthBuiltin, 0, With({kSquareComplex}, NamedTol(2)), 1, kOk},
      {"orth with a positional tolerance", &OrthBuiltin, 0, {kTallMatrix, Scalar(0.1)}, 1,
       kTooManyArgin},
      {"orth of text", &OrthBuiltin, 0, {Text("ab")}, 1, kWrongTypeBuiltin},
      {"null of a row", &NullBuiltin, 0, {Matrix(1, 3, {1, 2, 3})}, 1, kOk},
      {"null of a complex matrix", &NullBuiltin, 0, {kWideComplex}, 1, kOk},
      {"null without input", &NullBuiltin, 0, {}, 1, kOk},
  });
}

// Text is refused with a different status by each function, kWrongTypeBuiltin from expm and
// kWrongType from logm, so the two must not be merged into one expectation.
TEST(LinalgBuiltins2Harness, MatrixFunctions) {
  RunCases({
      {"expm", &ExpmBuiltin, 0, {kSquare}, 1, kOk},
      {"expm complex", &ExpmBuiltin, 0, {kSquareComplex}, 1, kOk},
      {"expm of a non-square matrix", &ExpmBuiltin, 0, {kTallMatrix}, 1, kNonSquare},
      {"expm of text", &ExpmBuiltin, 0, {Text("ab")}, 1, kWrongTypeBuiltin},
      {"sqrtm with its estimate", &SchurFunctionBuiltin, 's', {kSquare}, 2, kOk},
      {"sqrtm of a complex matrix", &SchurFunctionBuiltin, 's', {kSquareComplex}, 1, kOk},
      {"sqrtm of an empty matrix", &SchurFunctionBuiltin, 's', {Matrix(0, 0, {})}, 2, kOk},
      {"logm with its estimate", &SchurFunctionBuiltin, 'l', {kSquareComplex}, 2, kOk},
      {"logm of a non-square matrix", &SchurFunctionBuiltin, 'l', {kWide}, 1, kNonSquare},
      {"logm of text", &SchurFunctionBuiltin, 'l', {Text("ab")}, 1, kWrongType},
  });
}

// The sizes are chosen so that one rule fails at a time. With b as a single column, R has to be
// 1-by-1, so q in its place is kIncompatibleSize. In lyap, a of order 2 and the scalar 2 of order
// 1 fit the 2-by-1 b, while q of order 2 does not. linprog has two unknowns, so three bounds are
// refused.
TEST(LinalgBuiltins2Harness, Equations) {
  const Build a = Matrix(2, 2, {1, 2, 3, 4});
  const Build b = Matrix(2, 1, {0, 1});
  // Symmetric with eigenvalues 1 and 3, hence positive definite; it also stands in for G in the
  // form that a fourth argument of true selects, where a third output is refused.
  const Build q = Matrix(2, 2, {2, 1, 1, 2});
  const Build s = Matrix(2, 1, {0.1, 0.2});
  RunCases({
      {"care", &RiccatiBuiltin, 'c', {a, b, q}, 3, kOk},
      {"care with R and S", &RiccatiBuiltin, 'c', {a, b, q, Scalar(2), s}, 3, kOk},
      {"care in the G form", &RiccatiBuiltin, 'c',
       {a, q, q, [](InterpContext* c) { return PushLogicalScalar(c, true); }}, 2, kOk},
      {"care in the G form with three outputs", &RiccatiBuiltin, 'c',
       {a, q, q, [](InterpContext* c) { return PushLogicalScalar(c, true); }}, 3,
       kTooManyArgout},
      {"care with R of the wrong size", &RiccatiBuiltin, 'c', {a, b, q, q}, 1,
       kIncompatibleSize},
      {"care of a complex matrix", &RiccatiBuiltin, 'c', {kSquareComplex, b, q}, 1,
       kWrongTypeBuiltin},
      {"care whose Schur iteration gives up", &RiccatiBuiltin, 'c', {kStuck, b, q}, 2,
       kNoConvergence},
      {"dare", &RiccatiBuiltin, 'd', {a, b, q, Scalar(3)}, 3, kOk},
      {"dare with Q of the wrong size", &RiccatiBuiltin, 'd', {a, b, Scalar(1)}, 1,
       kIncompatibleSize},
      {"lyap", &LyapBuiltin, 0, {a, q}, 1, kOk},
      {"lyap of a Sylvester equation", &LyapBuiltin, 0, {a, Scalar(2), b}, 1, kOk},
      {"lyap with B of the wrong order", &LyapBuiltin, 0, {a, q, b}, 1, kIncompatibleSize},
      {"dlyap", &DlyapBuiltin, 0, {Matrix(2, 2, {0.5, 0.1, -0.2, 0.3}), q}, 1, kOk},
      {"dlyap with a non-square C", &DlyapBuiltin, 0, {a, b}, 1, kBadSize},
      {"linprog", &LinprogBuiltin, 0,
       {Matrix(1, 2, {-1, -1}), Matrix(2, 2, {1, 2, 3, 1}), Matrix(2, 1, {4, 6})}, 1, kOk},
      {"linprog with bounds and complex costs", &LinprogBuiltin, 0,
       {Matrix(1, 2, {-1, -1}, {3, 4}), Matrix(1, 2, {1, 1}), Scalar(10), Matrix(0, 0, {}),
        Matrix(2, 1, {2, 3})},
       1, kOk},
      {"linprog with c as a column", &LinprogBuiltin, 0,
       {Matrix(2, 1, {1, 1}), Matrix(1, 2, {1, 1}), Scalar(1)}, 1, kIncompatibleSize},
      {"linprog with too many bounds", &LinprogBuiltin, 0,
       {Matrix(1, 2, {1, 1}), Matrix(1, 2, {1, 1}), Scalar(1), Matrix(3, 1, {0, 0, 0})}, 1,
       kIncompatibleSize},
  });
}

}  // namespace
}  // namespace oxe
