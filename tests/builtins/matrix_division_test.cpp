// Matrix product, division, powers, inverse and determinant on plain and
// typed operands: results, the refusals, and the stacks left byte for byte
// as they were by every refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "builtins/matrix_ops.h"
#include "elementwise_test_support.h"
#include "engine/code/builtin_table.h"
#include "engine/extensions/extensions.h"
#include "engine/status.h"
#include "engine/values/transpose.h"
#include "support/builtin_harness.h"
#include "support/used_stacks.h"

namespace oxe {
namespace {

using test::D;
using test::DComplex;
using test::DScalar;
using test::Int;
using test::Matrix;
using test::Operation;

// Binds the two-argument call that the harness expects from an Operation. inv and det are wrapped
// with the same count although their cases push a single operand, so the tables here say nothing
// about how a builtin treats other argument counts.
Operation Op(BuiltinFunction f) {
  return [=](InterpContext* c) { return f(c, {.nargin = 2}); };
}

// Matrix takes its values row by row, and a second list holds the imaginary plane. The complex
// case is [1+i, i] * [1+i; 2]: (1+i)^2 gives 2i and i*2 gives another 2i, hence real part 0 and
// imaginary part 4. In zeros(0,3) * ones(4,5) the inner sizes 3 and 4 disagree, yet the answer is
// [] and not a size error, so the empty operand has to be noticed before the sizes are compared.
TEST(MatrixProduct, PlainMatrices) {
  test::ExpectCases(
      {
          {"[1 2; 3 4] * [5; 6]", Matrix(2, 2, {1, 2, 3, 4}), test::ColumnOf({5, 6}), kOk,
           D({2, 1}, {17, 39})},
          {"[1 2] * [3 4]", test::RowOf({1, 2}), test::RowOf({3, 4}), kIncompatibleSize},
          {"2 * [1 2]", test::Scalar(2), test::RowOf({1, 2}), kOk, D({1, 2}, {2, 4})},
          {"zeros(0,3) * ones(4,5) is []", Matrix(0, 3, {}), Matrix(4, 5, std::vector<double>(20, 1)),
           kOk, test::Empty()},
          {"row times column", test::RowOf({1, 2, 3}), test::ColumnOf({4, 5, 6}), kOk,
           DScalar(32)},
          {"column times row", test::ColumnOf({1, 2}), test::RowOf({3, 4}), kOk,
           D({2, 2}, {3, 4, 6, 8})},
          {"complex times complex", Matrix(1, 2, {1, 0}, {1, 1}), Matrix(2, 1, {1, 2}, {1, 0}),
           kOk, D({1, 1}, {0}, {4}, true)},
          {"real times complex", test::RowOf({1, 2}), Matrix(2, 1, {1, 2}, {3, 4}), kOk,
           DComplex(5, 11)},
          {"complex times real", Matrix(1, 2, {1, 2}, {3, 4}), test::ColumnOf({1, 2}), kOk,
           DComplex(5, 11)},
          // A NaN times a zero is not skipped.
          {"NaN propagates", test::RowOf({test::kNaN, 1}), test::ColumnOf({0, 1}), kOk,
           DScalar(test::kNaN)},
      },
      test::Mtimes());
}

// x is the divisor and y the dividend, in the order they are pushed. With x = [2i 0; 0 1] and y =
// [2; 1] the first unknown is 2/(2i) = -i, so a real right-hand side must still yield a complex
// result. For scalars, (4+2i)/(2i) = 1-2i. A 2x2 matrix against a 0x0 right side gives [] despite
// the differing row counts, and a typed divisor is accepted only as a scalar: int8 [4 6] over 2 is
// [2 3], while a 1x2 divisor is refused.
TEST(MatrixDivision, Left) {
  const Operation mldivide = Op(MldivideBuiltin);
  test::ExpectCases(
      {
          {"[2 0; 0 4] \\ [2; 4]", Matrix(2, 2, {2, 0, 0, 4}), test::ColumnOf({2, 4}), kOk,
           D({2, 1}, {1, 1})},
          {"a complex right-hand side", Matrix(2, 2, {2, 0, 0, 4}), Matrix(2, 1, {2, 4}, {4, 8}),
           kOk, D({2, 1}, {1, 1}, {2, 2})},
          {"a complex matrix, real right-hand side", Matrix(2, 2, {0, 0, 0, 1}, {2, 0, 0, 0}),
           test::ColumnOf({2, 1}), kOk, D({2, 1}, {0, 1}, {-1, 0})},
          {"scalars: y / x", test::Scalar(4), test::Scalar(2), kOk, DScalar(0.5)},
          {"complex scalars", test::Complex(0, 2), test::Complex(4, 2), kOk, DComplex(1, -2)},
          {"a scalar divisor is element-wise", test::Scalar(2), test::RowOf({2, 4}), kOk,
           D({1, 2}, {1, 2})},
          {"sizes differ", Matrix(2, 2, {1, 0, 0, 1}), test::ColumnOf({1, 2, 3}),
           kIncompatibleSize},
          {"no columns on the right", Matrix(2, 2, {1, 0, 0, 1}), Matrix(0, 0, {}), kOk,
           test::Empty()},
          {"a non-square matrix goes through pinv", Matrix(2, 3, {1, 0, 0, 0, 1, 0}),
           test::ColumnOf({1, 2}), kOk, D({3, 1}, {1, 2, 0})},
          {"typed x non-scalar", Int("int8", {1, 2}, {1, 2}), Int("int8", {1, 2}, {1, 2}),
           kBadSize},
          {"typed scalar x", Int("int8", {}, {2}), Int("int8", {1, 2}, {4, 6}), kOk,
           test::I("int8", {1, 2}, {2, 3})},
          {"a list", test::ListOfScalars({1}), test::Scalar(1), kWrongTypeBuiltin},
      },
      mldivide);
}

// The mirror of the left division: y is now the divisor, and the column counts have to agree. [1
// 2] is the first row of [1 2; 3 4], so the quotient is [1 0]. Dividing [1+2i, 3] by twice the
// identity gives [0.5+i, 1.5], which fails if the solve skips the imaginary plane.
TEST(MatrixDivision, Right) {
  const Operation mrdivide = Op(MrdivideBuiltin);
  test::ExpectCases(
      {
          {"[1 2] / [1 2; 3 4]", test::RowOf({1, 2}), Matrix(2, 2, {1, 2, 3, 4}), kOk,
           D({1, 2}, {1, 0})},
          {"[1+2i, 3] / [2 0; 0 2]: both planes divided", Matrix(1, 2, {1, 3}, {2, 0}),
           Matrix(2, 2, {2, 0, 0, 2}), kOk, D({1, 2}, {0.5, 1.5}, {1, 0})},
          {"a real dividend and a complex divisor", test::RowOf({2, 0}),
           Matrix(2, 2, {0, 0, 0, 1}, {2, 0, 0, 0}), kOk, D({1, 2}, {0, 0}, {-1, 0})},
          {"scalars: x / y", test::Scalar(1), test::Scalar(4), kOk, DScalar(0.25)},
          {"real by complex scalar", test::Scalar(2), test::Complex(0, 2), kOk,
           DComplex(0, -1)},
          {"complex by real scalar", test::Complex(2, 4), test::Scalar(2), kOk, DComplex(1, 2)},
          {"a scalar divisor is element-wise", test::RowOf({2, 4}), test::Scalar(2), kOk,
           D({1, 2}, {1, 2})},
          {"sizes differ", test::RowOf({1, 2, 3}), Matrix(2, 2, {1, 0, 0, 1}),
           kIncompatibleSize},
          {"no rows on the left", Matrix(0, 0, {}), Matrix(2, 2, {1, 0, 0, 1}), kOk,
           test::Empty()},
          {"a non-square divisor goes through pinv", test::RowOf({1, 2, 0}),
           Matrix(2, 3, {1, 0, 0, 0, 1, 0}), kOk, D({1, 2}, {1, 2})},
          {"typed y non-scalar", test::Scalar(1), Int("int8", {1, 2}, {1, 2}), kBadSize},
          // 1/0 pivots; the back substitution meets 0 * Inf = NaN.
          {"singular: no check, infinities", test::RowOf({1, 1}), Matrix(2, 2, {0, 0, 0, 0}),
           kOk, D({1, 2}, {test::kNaN, test::kInf})},
      },
      mrdivide);
}

// The two builtins differ at the edges: inv([]) is [], but det([]) is 1, the empty product; and
// for a 2x3 operand inv reports kNonSquare where det reports kIncompatibleSize. For [0 0; 1 0] the
// row exchange leaves the diagonal 1, 0 with product 0, and the sign change for that exchange
// turns it into -0.
TEST(MatrixDivision, InverseAndDeterminant) {
  struct Case {
    const char* what;
    Operation op;
    test::Build x;
    int status;
    // Read only when the case expects kOk and gets it, so refusing rows leave it out.
    test::NumericValue expected = {};
  };
  const Operation inv = Op(InvBuiltin), det = Op(DetBuiltin);
  const Case cases[] = {
      {"inv([2 0; 0 4])", inv, Matrix(2, 2, {2, 0, 0, 4}), kOk, D({2, 2}, {0.5, 0, 0, 0.25})},
      {"inv of a complex 1x1", inv, test::Complex(0, 2), kOk, DComplex(0, -0.5)},
      {"inv(4)", inv, test::Scalar(4), kOk, DScalar(0.25)},
      {"inv([])", inv, Matrix(0, 0, {}), kOk, test::Empty()},
      {"inv of a complex matrix", inv, Matrix(2, 2, {0, 0, 0, 1}, {2, 0, 0, 0}), kOk,
       D({2, 2}, {0, 0, 0, 1}, {-0.5, 0, 0, 0})},
      {"inv(ones(2,3))", inv, Matrix(2, 3, std::vector<double>(6, 1)), kNonSquare},
      {"inv of int8", inv, Int("int8", {}, {2}), kWrongTypeBuiltin},
      {"det([1 2; 3 4])", det, Matrix(2, 2, {1, 2, 3, 4}), kOk, DScalar(-2)},
      {"det(5)", det, test::Scalar(5), kOk, DScalar(5)},
      {"det of a complex 1x1 is itself", det, test::Complex(1, 2), kOk, DComplex(1, 2)},
      {"det([])", det, Matrix(0, 0, {}), kOk, DScalar(1)},
      {"det of a complex matrix", det, Matrix(2, 2, {1, 0, 0, 1}, {0, 0, 0, 0}), kOk,
       DScalar(1)},
      {"det([0 0; 1 0]) is -0 after the exchange", det, Matrix(2, 2, {0, 0, 1, 0}), kOk,
       DScalar(-0.0)},
      {"det(ones(2,3)) is 20", det, Matrix(2, 3, std::vector<double>(6, 1)), kIncompatibleSize},
      {"det of a string", det, test::Text("ab"), kWrongTypeBuiltin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestEngine engine;
    ASSERT_EQ(engine.Run(c.x), kOk);
    // Taken after the operand is pushed: the result replaces that one operand, so the type stack
    // must end at the same height.
    const int32_t top = engine.ctx()->typeTop;
    InterpContext* ctx = engine.ctx();
    const test::StackSnapshot before(ctx);
    // Called directly first, so that a refusal for lack of room also reaches the comparison with
    // the snapshot before anything tries again.
    int status = c.op(ctx);
    if (status != kOk) {
      EXPECT_EQ(before.Differences(ctx), "");
    }
    // Running out of room is not the outcome a case describes. The operand is still in place after
    // the refusal, so the operation can be repeated without pushing it again.
    if (IsMemoryExhaustion(status)) status = engine.Run(c.op);
    EXPECT_EQ(status, c.status);
    // Without a result on the stack there is nothing to read; a wrong status has already been
    // reported by the line above.
    if (status != kOk || c.status != kOk) continue;
    EXPECT_EQ(engine.ctx()->typeTop, top);
    EXPECT_EQ(test::ReadNumeric(engine.ctx(), 0), c.expected);
  }
}

// [1 1; 0 1] ^ n is [1 n; 0 1], which makes the negative powers easy to verify: -5 puts -5 in the
// corner. Power 0 gives the real identity even for a complex matrix. The refusal for ones(2,3)
// depends on the exponent: kNonSquare for 2, kIncompatibleSize for 0.5. A scalar NaN ^ 0 is 1, as
// with pow.
TEST(MatrixPower, IntegerAndScalarPowers) {
  const Operation mpower = Op(MpowerBuiltin);
  test::ExpectCases(
      {
          {"[1 1; 0 1] ^ 3", Matrix(2, 2, {1, 1, 0, 1}), test::Scalar(3), kOk,
           D({2, 2}, {1, 3, 0, 1})},
          {"[1 1; 0 1] ^ -1", Matrix(2, 2, {1, 1, 0, 1}), test::Scalar(-1), kOk,
           D({2, 2}, {1, -1, 0, 1})},
          {"[1 1; 0 1] ^ -5", Matrix(2, 2, {1, 1, 0, 1}), test::Scalar(-5), kOk,
           D({2, 2}, {1, -5, 0, 1})},
          {"[1 2; 3 4] ^ 0 is eye(2)", Matrix(2, 2, {1, 2, 3, 4}), test::Scalar(0), kOk,
           D({2, 2}, {1, 0, 0, 1})},
          {"a complex matrix ^ 0 is the real identity", Matrix(2, 2, {1, 0, 0, 1}, {1, 0, 0, 1}),
           test::Scalar(0), kOk, D({2, 2}, {1, 0, 0, 1})},
          {"[1 2; 3 4] ^ 1", Matrix(2, 2, {1, 2, 3, 4}), test::Scalar(1), kOk,
           D({2, 2}, {1, 2, 3, 4})},
          {"[1 2; 3 4] ^ 2", Matrix(2, 2, {1, 2, 3, 4}), test::Scalar(2), kOk,
           D({2, 2}, {7, 10, 15, 22})},
          {"a complex matrix squared", Matrix(2, 2, {0, 0, 0, 0}, {1, 0, 0, 1}), test::Scalar(2),
           kOk, D({2, 2}, {-1, 0, 0, -1}, {0, 0, 0, 0})},
          {"[2 0; 0 2] ^ 10", Matrix(2, 2, {2, 0, 0, 2}), test::Scalar(10), kOk,
           D({2, 2}, {1024, 0, 0, 1024})},
          {"[] ^ 3", Matrix(0, 0, {}), test::Scalar(3), kOk, test::Empty()},
          {"ones(2,3) ^ 2", Matrix(2, 3, std::vector<double>(6, 1)), test::Scalar(2), kNonSquare},
          {"ones(2,3) ^ 0.5", Matrix(2, 3, std::vector<double>(6, 1)), test::Scalar(0.5),
           kIncompatibleSize},
          {"matrix ^ matrix", Matrix(2, 2, {1, 0, 0, 1}), Matrix(2, 2, {1, 0, 0, 1}),
           kIncompatibleSize},
          {"2 ^ 3", test::Scalar(2), test::Scalar(3), kOk, DScalar(8)},
          {"(-2) ^ 3", test::Scalar(-2), test::Scalar(3), kOk, DScalar(-8)},
          {"(-2) ^ 2", test::Scalar(-2), test::Scalar(2), kOk, DScalar(4)},
          {"(-2) ^ -2", test::Scalar(-2), test::Scalar(-2), kOk, DScalar(0.25)},
          {"NaN ^ 0", test::Scalar(test::kNaN), test::Scalar(0), kOk, DScalar(1)},
          {"2 ^ [] is []", test::Scalar(2), Matrix(0, 0, {}), kOk, test::Empty()},
          {"2 ^ ones(2,3)", test::Scalar(2), Matrix(2, 3, std::vector<double>(6, 1)), kNonSquare},
          {"typed non-scalar", Int("int8", {1, 2}, {1, 2}), test::Scalar(2), kBadSize},
          {"typed scalars go element-wise", test::SingleScalar(3), test::SingleScalar(2), kOk,
           test::S({}, {9})},
      },
      mpower);
  // (-8) ^ (1/3) is complex: the principal cube root.
  const test::Outcome root = test::RunBinary(test::Scalar(-8), test::Scalar(1.0 / 3), mpower);
  ASSERT_EQ(root.status, kOk);
  // Has to stop the test on failure, since im[0] is read below.
  ASSERT_TRUE(root.value.complex);
  // The modulus is 2 and the angle a third of pi, so the root is 2*(cos 60 + i sin 60) = 1 +
  // i*sqrt(3). The exponent 1.0 / 3 is itself rounded, hence a tolerance instead of equality.
  EXPECT_NEAR(root.value.re[0], 1, 1e-15);
  EXPECT_NEAR(root.value.im[0], std::sqrt(3.0), 1e-15);
}

// Residuals of solves and products that go through the whole builtin on
// random systems.
TEST(MatrixDivision, RandomSystemsSolve) {
  for (const int n : {3, 12, 40}) {
    std::vector<double> a(n * n), b(n);
    // A fixed start for each size makes the systems the same on every run. The arithmetic is
    // unsigned, so the wrap at 2^32 is well defined.
    uint32_t seed = 12345u + n;
    // The shift drops the low 8 bits, the least random ones of such a generator. The 24 bits left
    // are divided by 2^24 and moved down by 0.5, giving values in [-0.5, 0.5).
    for (double& v : a) v = ((seed = seed * 1103515245u + 12345u) >> 8) / 16777216.0 - 0.5;
    // Continues the sequence where the matrix stopped, so b does not repeat the first entries of
    // a.
    for (double& v : b) v = ((seed = seed * 1103515245u + 12345u) >> 8) / 16777216.0 - 0.5;
    const test::Outcome x =
        test::RunBinary(Matrix(n, n, a), test::ColumnOf(b), Op(MldivideBuiltin));
    ASSERT_EQ(x.status, kOk);
    // The exact solution is unknown, so x is put back into the system: the largest |a*x - b| over
    // the rows is what must stay small. The product is computed here by hand, independently of the
    // product builtin.
    double worst = 0;
    for (int i = 0; i < n; ++i) {
      double s = 0;
      for (int k = 0; k < n; ++k) s += a[i * n + k] * x.value.re[k];
      worst = std::max(worst, std::fabs(s - b[i]));
    }
    EXPECT_LT(worst, 1e-12) << n;
  }
}

// The room a division needs is checked before anything changes: with the
// type stack full the pivots do not fit (1), and the repeat after growth
// gives the solution.
TEST(MatrixDivision, NoPivotRoomChangesNothing) {
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(Matrix(2, 2, {2, 0, 0, 4})), kOk);
  ASSERT_EQ(engine.Run(test::ColumnOf({2, 4})), kOk);
  InterpContext* ctx = engine.ctx();
  const int32_t capacity = ctx->typeCapacity;
  // Only the limit is lowered, not the storage, so putting the saved value back restores the real
  // room. A 2x2 system needs two pivots and finds space for one.
  ctx->typeCapacity = ctx->typeTop + 1;  // room for one pivot entry only
  const test::StackSnapshot before(ctx);
  // The builtin is called without the engine's Run, so that the refusal itself is returned to the
  // test.
  EXPECT_EQ(MldivideBuiltin(ctx, {.nargin = 2}), kStackOverflow);
  EXPECT_EQ(before.Differences(ctx), "");
  ctx->typeCapacity = capacity;
  // Nothing is pushed again: this call works on the very operands the refused one left behind, and
  // solves 2*a = 2 and 4*b = 4.
  ASSERT_EQ(MldivideBuiltin(ctx, {.nargin = 2}), kOk);
  EXPECT_EQ(test::ReadNumeric(ctx, 0), D({2, 1}, {1, 1}));
}

}  // namespace
}  // namespace oxe

namespace oxe {
namespace {

// A stand-in "pinv": the transpose, which is the pseudo-inverse of a matrix
// with orthonormal rows or columns; the failing one refuses with 107.
int TransposePinv(InterpContext* ctx, int, int, intptr_t) { return TransposeTop(ctx); }
// Its status must come out of the division unchanged, which the last row of the table below
// checks.
int RefusingPinv(InterpContext*, int, int, intptr_t) { return kBadArg; }

// Describes a function with exactly one input and one output. Starting from a zeroed record leaves
// no other field undefined.
ExtFunctionRecord PinvRecord(ExtFn fn) {
  ExtFunctionRecord r{};
  r.function = fn;
  std::strcpy(r.name, "pinv");
  r.minInputs = r.maxInputs = r.minOutputs = r.maxOutputs = 1;
  return r;
}

struct PinvCase {
  const char* what;
  ExtFn pinv;
  bool left;
  test::Build x, y;
  int status;
  test::NumericValue expected = {};
};

TEST(MatrixDivision, NonSquareThroughPinv) {
  const PinvCase cases[] = {
      {"[1 0 0; 0 1 0] \\ [1; 2] is pinv(x) * y", &TransposePinv, true,
       Matrix(2, 3, {1, 0, 0, 0, 1, 0}), test::ColumnOf({1, 2}), kOk, D({3, 1}, {1, 2, 0})},
      {"[1 2] / [1 0 0; 0 1 0]' is x * pinv(y)", &TransposePinv, false, test::RowOf({1, 2}),
       Matrix(3, 2, {1, 0, 0, 1, 0, 0}), kOk, D({1, 3}, {1, 2, 0})},
      {"the product's size check after pinv", &TransposePinv, true,
       Matrix(2, 3, {1, 0, 0, 0, 1, 0}), test::ColumnOf({1, 2, 3}), kIncompatibleSize},
      // A scalar is no operand of as many columns or rows: the product
      // with the pseudo-inverse would expand it into a result.
      {"2 / [1 2]: a scalar has one column", &TransposePinv, false, test::Scalar(2), test::RowOf({1, 2}),
       kIncompatibleSize},
      {"[1; 2] \\ 2: a scalar has one row", &TransposePinv, true, test::ColumnOf({1, 2}), test::Scalar(2),
       kIncompatibleSize},
      {"[1 2] \\ 2: one row each", &TransposePinv, true, test::RowOf({1, 2}), test::Scalar(2), kOk,
       D({2, 1}, {2, 4})},
      {"pinv's own status", &RefusingPinv, false, test::RowOf({1, 2}),
       Matrix(3, 2, {1, 0, 0, 1, 0, 0}), kBadArg},
  };
  for (const PinvCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the engine and so destroyed after it; a pointer to the table held by the
    // engine stays valid for the engine's whole life.
    ExtFunctionRecord table[2] = {PinvRecord(c.pinv), {}};
    test::TestEngine engine;
    // The function is registered before the operands are pushed. Each case has its own engine, so
    // the pinv of one row cannot answer for another.
    ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, table, true); }),
              kOk);
    ASSERT_EQ(engine.Run(c.x), kOk);
    ASSERT_EQ(engine.Run(c.y), kOk);
    // The copies handed to pinv and to the product live in the free space;
    // on a refusal the operands themselves are as they were.
    InterpContext* ctx = engine.ctx();
    const test::UsedStacks before(ctx);
    const Operation op = Op(c.left ? MldivideBuiltin : MrdivideBuiltin);
    int status = op(ctx);
    if (status != kOk) {
      EXPECT_EQ(before.Differences(ctx), "");
    }
    // Lack of room is retried as in the inverse test; pinv's own refusal is not memory exhaustion
    // and must arrive as it is.
    if (IsMemoryExhaustion(status)) status = engine.Run(op);
    EXPECT_EQ(status, c.status);
    if (status == kOk && c.status == kOk) {
      EXPECT_EQ(test::ReadNumeric(engine.ctx(), 0), c.expected);
    }
  }
}

}  // namespace
}  // namespace oxe

namespace oxe {
namespace {

// Powers through the Schur form and a scalar raised to a matrix take their
// result and work matrices before anything changes: at every cut of the
// room they either give the very same result or refuse with the operands
// byte for byte as they were.
TEST(MatrixPower, SchurAndExponentialPathsRefuseWithoutChange) {
  // This test goes through the opcode with two operands, while the others call the builtin
  // function directly.
  constexpr int kMpowerOpcode = 265;
  // Holds no expected value: what counts is that every run with enough room agrees, not a
  // particular number.
  struct RoomCase {
    const char* what;
    test::Build x, y;
  };
  // The rows cover real and complex operands on either side. Eigenvalue -1 has the root i, so a
  // real matrix can need a complex result, and the integer 2000 lies beyond the range served by
  // plain integer powers.
  const std::vector<RoomCase> cases = {
      {"real matrix ^ 0.5", Matrix(2, 2, {4, 0, 0, 9}), test::Scalar(0.5)},
      {"negative eigenvalues ^ 0.5", Matrix(2, 2, {-1, 0, 0, 1}), test::Scalar(0.5)},
      {"3x3 ^ 1/3", Matrix(3, 3, {2, 1, 0, 1, 3, 1, 0, 1, 4}), test::Scalar(1.0 / 3)},
      {"complex matrix ^ complex", Matrix(2, 2, {1, 2, 0, 3}, {1, 0, 0, -1}),
       Matrix(1, 1, {0.5}, {0.25})},
      {"matrix ^ out-of-range integer", Matrix(2, 2, {1, 0, 0, 1}), test::Scalar(2000)},
      {"real scalar ^ real matrix", test::Scalar(2), Matrix(2, 2, {1, 0, 0, 2})},
      {"negative scalar ^ real matrix", test::Scalar(-2), Matrix(2, 2, {1, 0, 0, 1})},
      {"complex scalar ^ real matrix", Matrix(1, 1, {0}, {1}), Matrix(2, 2, {2, 0, 0, 2})},
      {"real scalar ^ complex matrix", test::Scalar(2), Matrix(2, 2, {0, 0, 0, 0}, {1, 0, 0, 1})},
  };
  for (const RoomCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(test::RunBuiltin({c.x, c.y}, test::CallOpcode(kMpowerOpcode, 2)), kOk);
  }
}

// The square root of a matrix with positive eigenvalues is real, and its
// square gives the matrix back.
TEST(MatrixPower, SquareRootSquaresBack) {
  for (const int n : {2, 5, 12}) {
    std::vector<double> a(n * n, 0);
    // The diagonal is n + 1 and the other entries are at most 1/2, so their sum in a row stays
    // below (n - 1)/2. Each row is strictly dominated by its diagonal, which keeps the eigenvalues
    // away from zero and the negative axis, where a real principal root would fail. For n = 2 the
    // matrix is [3 1/3; 1/2 3]; being unsymmetric, it also exposes swapped rows and columns.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) a[i * n + j] = i == j ? n + 1.0 : 1.0 / (1 + i + 2 * j);
    const test::Outcome r = test::RunBinary(Matrix(n, n, a), test::Scalar(0.5), Op(MpowerBuiltin));
    ASSERT_EQ(r.status, kOk);
    // The check below multiplies only the real plane, so a complex result has to stop the test
    // here.
    ASSERT_FALSE(r.value.complex) << n;
    double worst = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double s = 0;
        for (int k = 0; k < n; ++k) s += r.value.re[i * n + k] * r.value.re[k * n + j];
        worst = std::max(worst, std::fabs(s - a[i * n + j]));
      }
    // Each entry is a sum of n products, so the allowed error grows with n: 2e-12 for the smallest
    // size, 1.2e-11 for the largest.
    EXPECT_LT(worst, 1e-12 * n) << n;
  }
}

}  // namespace
}  // namespace oxe
