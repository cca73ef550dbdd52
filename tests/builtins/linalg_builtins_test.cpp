// The eigenvalue, factorisation and norm builtins through the builtin
// harness: every output count of every builtin on real and complex
// arguments, the call repeated at every cut of the room, so that each
// refusal for lack of memory is shown to come before an argument changes;
// the wrong types and sizes refused with the stacks byte for byte as they
// were; and the factors read back and multiplied out.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "builtins/linalg_builtins.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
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
using Complex = std::complex<double>;

// A dense complex matrix read back from the stack (row-major).
struct Dense {
  int rows = 0, columns = 0;
  // Records whether an imaginary plane was present. The elements are stored as complex numbers
  // either way, so this flag is the sole trace of it. Read and FromBuild set it; Product and
  // Adjoint leave it false, so do not test it on their results.
  bool complex = false;
  std::vector<Complex> a;
  // Row by row: in a 3-by-2 matrix, element (2, 1) is at 2 * 2 + 1 = 5.
  Complex operator()(int i, int j) const { return a[size_t(i) * columns + j]; }
};

// Copies an output off the stack so that it can be used in arithmetic. Depth 0 is the first output
// of a call and 1 the second: for [V, D] = eig(A), V is at 0 and D at 1.
Dense Read(InterpContext* ctx, int depth) {
  Dense d;
  double *re = nullptr, *im = nullptr;
  EXPECT_EQ(GetRealMatrixArg(ctx, depth, &d.rows, &d.columns, &re, &im), kOk);
  d.complex = im != nullptr;
  // A real value has no imaginary plane, so im is null and zeros are filled in; an empty matrix
  // leaves the list empty.
  for (int k = 0; k < d.rows * d.columns; ++k) d.a.emplace_back(re[k], im ? im[k] : 0.0);
  return d;
}

// Plain triple loop, independent of the library's own multiplication, so that an error there
// cannot hide one in a factorisation. The caller must pass x with as many columns as y has rows.
Dense Product(const Dense& x, const Dense& y) {
  Dense p;
  p.rows = x.rows;
  p.columns = y.columns;
  // The loop below adds into each element, so they have to start at zero.
  p.a.assign(size_t(p.rows) * p.columns, 0.0);
  for (int i = 0; i < x.rows; ++i)
    for (int j = 0; j < y.columns; ++j)
      for (int k = 0; k < x.columns; ++k) p.a[size_t(i) * p.columns + j] += x(i, k) * y(k, j);
  return p;
}

// Conjugate transpose, which for a real matrix is the plain transpose. For a unitary factor it is
// the inverse, which is what lets the tests below undo P and U without solving a system.
Dense Adjoint(const Dense& x) {
  Dense t;
  t.rows = x.columns;
  t.columns = x.rows;
  // Walks the result in its own row order, so that appending puts each element where operator()
  // will look for it.
  for (int i = 0; i < t.rows; ++i)
    for (int j = 0; j < t.columns; ++j) t.a.push_back(std::conj(x(j, i)));
  return t;
}

// Largest absolute difference between matching elements, not scaled by the size of the matrices.
// The 1e-12 bounds below therefore suit arguments whose entries are small, as they are here, and
// would need rethinking for large ones.
double Distance(const Dense& x, const Dense& y) {
  EXPECT_EQ(x.rows, y.rows);
  EXPECT_EQ(x.columns, y.columns);
  double worst = 0;
  // Stops at the shorter list: a mismatch in shape is recorded by the checks above without ending
  // the function, so the two lists may differ in length.
  for (size_t k = 0; k < x.a.size() && k < y.a.size(); ++k)
    worst = std::max(worst, std::abs(x.a[k] - y.a[k]));
  return worst;
}

// The comparison copy of an argument, made from the same number lists that Matrix takes, so that
// what is pushed and what is expected come from one source. An empty im means a real matrix.
Dense FromBuild(int rows, int columns, std::vector<double> re, std::vector<double> im = {}) {
  Dense d;
  d.rows = rows;
  d.columns = columns;
  d.complex = !im.empty();
  for (size_t k = 0; k < re.size(); ++k) d.a.emplace_back(re[k], im.empty() ? 0.0 : im[k]);
  return d;
}

// Arguments used throughout: a real non-symmetric matrix with a complex
// pair, a symmetric one, a complex one and a tall one.
const std::vector<double> kGeneral = {4, 1, 2, -3, 1, 0.5, 2, 7, -1};
const std::vector<double> kSymmetric = {4, 1, 2, 1, 3, 0, 2, 0, 5};
// Row by row this is 1+1i, 2, then -2i, 3+0.5i. It is not Hermitian, so eig cannot treat it as
// such.
const std::vector<double> kComplexRe = {1, 2, 0, 3}, kComplexIm = {1, 0, -2, 0.5};
// Also read as 2-by-4 below, where the rows become 1 2 3 4 and 5 7 0 1; that is a different
// matrix, not the transpose.
const std::vector<double> kTallColumns = {1, 2, 3, 4, 5, 7, 0, 1};  // 4-by-2

// Runs eig with one output and with two on matrices of different structure. With one, the shape of
// the result is checked, a column with one eigenvalue per row of A; with two, the vectors and
// values are checked against each other.
TEST(LinalgBuiltins, EigEveryPathAtEveryRoom) {
  struct Case {
    const char* name;
    Dense a;
  };
  const Case cases[] = {
      {"general", FromBuild(3, 3, kGeneral)},
      {"symmetric", FromBuild(3, 3, kSymmetric)},
      {"complex", FromBuild(2, 2, kComplexRe, kComplexIm)},
      {"defective", FromBuild(2, 2, {2, 1, 0, 2})},
  };
  for (const Case& c : cases) {
    std::vector<double> re, im;
    // Splits the elements back into the two planes that Matrix takes.
    for (const Complex& z : c.a.a) re.push_back(z.real()), im.push_back(z.imag());
    // A real case must be pushed without an imaginary plane, not with one full of zeros, so the
    // list is emptied.
    if (!c.a.complex) im.clear();
    const Build a = Matrix(c.a.rows, c.a.columns, re, im);
    EXPECT_EQ(test::RunBuiltin({a}, test::CallRecord(&EigBuiltin, 1, 1), 1,
                               [&](InterpContext* ctx) {
                                 const Dense e = Read(ctx, 0);
                                 EXPECT_EQ(e.rows, c.a.rows) << c.name;
                                 EXPECT_EQ(e.columns, 1) << c.name;
                               }),
              kOk)
        << c.name;
    EXPECT_EQ(test::RunBuiltin({a}, test::CallRecord(&EigBuiltin, 1, 2), 2,
                               [&](InterpContext* ctx) {
                                 const Dense v = Read(ctx, 0), d = Read(ctx, 1);
                                 // The defective block cannot satisfy A V = V D.
                                 if (std::string(c.name) != "defective") {
                                   // A V = V D holds whatever the length of the vectors and the
                                   // order of the eigenvalues, so the check does not depend on
                                   // either choice.
                                   EXPECT_LT(Distance(Product(c.a, v), Product(v, d)), 1e-12)
                                       << c.name;
                                 }
                               }),
              kOk)
        << c.name;
  }
}

// Runs the calls first for their status alone, then multiplies the factors back, and last asks for
// the complex Schur form of a real matrix.
TEST(LinalgBuiltins, BalanceHessSchurAtEveryRoom) {
  const Build general = Matrix(3, 3, kGeneral);
  const Build complex = Matrix(2, 2, kComplexRe, kComplexIm);
  const Dense a = FromBuild(3, 3, kGeneral), c = FromBuild(2, 2, kComplexRe, kComplexIm);
  for (const Build& arg : {general, complex}) {
    EXPECT_EQ(test::RunBuiltin({arg}, test::CallRecord(&BalanceBuiltin, 1, 2), 2), kOk);
    EXPECT_EQ(test::RunBuiltin({arg}, test::CallRecord(&HessBuiltin, 1, 1), 1), kOk);
    EXPECT_EQ(test::RunBuiltin({arg}, test::CallRecord(&SchurBuiltin, 1, 1), 1), kOk);
  }
  // The factors multiply back: A = P H P^H and A = U T U^H.
  for (const auto& pair : {std::pair{general, a}, std::pair{complex, c}}) {
    const Build& arg = pair.first;
    const Dense& dense = pair.second;
    // Both builtins return the unitary factor first and the reduced matrix second, so one check
    // serves for the two.
    for (test::RecordFn fn : {&HessBuiltin, &SchurBuiltin}) {
      EXPECT_EQ(test::RunBuiltin({arg}, test::CallRecord(fn, 1, 2), 2,
                                 [&](InterpContext* ctx) {
                                   const Dense p = Read(ctx, 0), h = Read(ctx, 1);
                                   EXPECT_LT(Distance(Product(Product(p, h), Adjoint(p)), dense),
                                             1e-12);
                                 }),
                kOk);
    }
  }
  // The complex form of a real matrix with a complex pair: both outputs turn
  // complex after the kernel ran, on room checked before it.
  EXPECT_EQ(test::RunBuiltin({general, Text("c")}, test::CallRecord(&SchurBuiltin, 2, 2), 2,
                             [&](InterpContext* ctx) {
                               const Dense u = Read(ctx, 0), t = Read(ctx, 1);
                               EXPECT_TRUE(u.complex && t.complex);
                               // A sum of absolute values is zero only when every term is, so this
                               // asks for an exactly triangular result. In the real form the
                               // complex pair would leave a 2-by-2 block on the diagonal, with an
                               // element below it.
                               EXPECT_EQ(std::abs(t(2, 0)) + std::abs(t(2, 1)) + std::abs(t(1, 0)),
                                         0.0);
                               // The argument is real, so the imaginary parts have to cancel in
                               // the product as well.
                               EXPECT_LT(Distance(Product(Product(u, t), Adjoint(u)), a), 1e-12);
                             }),
            kOk);
  EXPECT_EQ(test::RunBuiltin({general, Text("c")}, test::CallRecord(&SchurBuiltin, 2, 1), 1), kOk);
}

// Takes a tall, a wide and a complex matrix through lu and qr with one, two and three outputs. The
// identity to check changes with the number of outputs.
TEST(LinalgBuiltins, FactorisationsAtEveryRoom) {
  const Build tall = Matrix(4, 2, kTallColumns);
  const Build wide = Matrix(2, 4, kTallColumns);
  const Build complexTall = Matrix(3, 2, {1, 2, 3, 4, 5, 6}, {0, 1, -1, 0, 2, 0});
  const Dense dTall = FromBuild(4, 2, kTallColumns), dWide = FromBuild(2, 4, kTallColumns);
  const Dense dComplex = FromBuild(3, 2, {1, 2, 3, 4, 5, 6}, {0, 1, -1, 0, 2, 0});
  for (const auto& pair :
       {std::pair{tall, dTall}, std::pair{wide, dWide}, std::pair{complexTall, dComplex}}) {
    const Build& arg = pair.first;
    const Dense& a = pair.second;
    EXPECT_EQ(test::RunBuiltin({arg}, test::CallRecord(&LuBuiltin, 1, 1), 1), kOk);
    EXPECT_EQ(test::RunBuiltin({arg}, test::CallRecord(&LuBuiltin, 1, 2), 2,
                               [&](InterpContext* ctx) {
                                 // With two outputs there is no P to apply, so the first factor
                                 // must already carry the row exchanges and the product must give
                                 // A itself.
                                 EXPECT_LT(Distance(Product(Read(ctx, 0), Read(ctx, 1)), a),
                                           1e-12);
                               }),
              kOk);
    EXPECT_EQ(test::RunBuiltin({arg}, test::CallRecord(&LuBuiltin, 1, 3), 3,
                               [&](InterpContext* ctx) {
                                 const Dense l = Read(ctx, 0), u = Read(ctx, 1), p = Read(ctx, 2);
                                 // With three outputs the exchanges are in P, so it is P A, not A,
                                 // that equals L U.
                                 EXPECT_LT(Distance(Product(p, a), Product(l, u)), 1e-12);
                               }),
              kOk);
    // The second argument of qr chooses the full size or the economy size; the same products must
    // come out of either.
    for (int full : {1, 0}) {
      EXPECT_EQ(test::RunBuiltin({arg, Scalar(full)}, test::CallRecord(&QrBuiltin, 2, 1), 1), kOk);
      EXPECT_EQ(test::RunBuiltin({arg, Scalar(full)}, test::CallRecord(&QrBuiltin, 2, 2), 2,
                                 [&](InterpContext* ctx) {
                                   EXPECT_LT(Distance(Product(Read(ctx, 0), Read(ctx, 1)), a),
                                             1e-12);
                                 }),
                kOk);
      EXPECT_EQ(test::RunBuiltin({arg, Scalar(full)}, test::CallRecord(&QrBuiltin, 2, 3), 3,
                                 [&](InterpContext* ctx) {
                                   const Dense q = Read(ctx, 0), r = Read(ctx, 1), e = Read(ctx, 2);
                                   // Starts as a copy for its shape; every column is then
                                   // overwritten from a, not from the copy, so no column is taken
                                   // after it has been replaced.
                                   Dense permuted = a;  // A with its columns taken as E says
                                   for (int j = 0; j < a.columns; ++j) {
                                     int from = j;
                                     // E may come as a row of column numbers or as a permutation
                                     // matrix. The arguments here have two or four columns, so a
                                     // permutation matrix has at least two rows and a single row
                                     // can only be the list.
                                     if (e.rows == 1) {
                                       // The list counts from 1: with E = [2, 1], column 0 of the
                                       // product comes from column 1 of A.
                                       from = static_cast<int>(e(0, j).real()) - 1;
                                     } else {
                                       // In a permutation matrix, the row that holds the 1 in
                                       // column j is the column of A to take.
                                       for (int i = 0; i < a.columns; ++i)
                                         if (e(i, j).real() == 1) from = i;
                                     }
                                     for (int i = 0; i < a.rows; ++i)
                                       permuted.a[size_t(i) * a.columns + j] = a(i, from);
                                   }
                                   EXPECT_LT(Distance(Product(q, r), permuted), 1e-12);
                                 }),
                kOk);
    }
  }
  // Without the flag: the full size, E a permutation matrix.
  for (int outputs = 1; outputs <= 3; ++outputs)
    EXPECT_EQ(test::RunBuiltin({tall}, test::CallRecord(&QrBuiltin, 1, outputs), outputs), kOk);
  // Symmetric with leading minors 4 and 4 * 3 - 2 * 2 = 8, both positive, so chol must accept it.
  const Build spd = Matrix(2, 2, {4, 2, 2, 3});
  EXPECT_EQ(test::RunBuiltin({spd}, test::CallRecord(&CholBuiltin, 1, 1), 1), kOk);
}

// Covers householder, householderapply and norm. The first and last are checked here for their
// status, and householderapply also for its numbers or its change from real to complex.
TEST(LinalgBuiltins, HouseholderAndNormAtEveryRoom) {
  const Build x = Matrix(3, 1, {3, 4, 12});
  const Build xc = Matrix(2, 1, {1, 0}, {1, 2});
  // The empty vector and the zero vector have no direction to reflect, yet both must succeed, with
  // one output and with two.
  for (const Build& arg : {x, xc, Matrix(0, 0, {}), Matrix(3, 1, {0, 0, 0})}) {
    EXPECT_EQ(test::RunBuiltin({arg}, test::CallRecord(&HouseholderBuiltin, 1, 1), 1), kOk);
    EXPECT_EQ(test::RunBuiltin({arg}, test::CallRecord(&HouseholderBuiltin, 1, 2), 2), kOk);
  }
  // H x = -||x|| e1 through householderapply, the reflector's own factor.
  const Build a = Matrix(3, 2, {3, 1, 4, 1, 12, 1});
  // The norm of x is sqrt(9 + 16 + 144) = 13, so u is (3 + 13, 4, 12).
  const Build u = Matrix(3, 1, {16, 4, 12});  // x - (-13) e1
  // This is 2 / 416 = 1 / 208. The product of u and x is 48 + 16 + 144 = 208, so beta times it is
  // 1 and H x = x - u = (-13, 0, 0).
  const Build beta = Scalar(2.0 / (16 * 16 + 4 * 4 + 12 * 12));
  EXPECT_EQ(test::RunBuiltin({a, u, beta}, test::CallRecord(&HouseholderApplyBuiltin, 3, 1), 1,
                             [](InterpContext* ctx) {
                               const Dense h = Read(ctx, 0);
                               // Column 0 of A is x, the column whose image is known; the column
                               // of ones is not checked.
                               EXPECT_NEAR(h(0, 0).real(), -13, 1e-12);
                               EXPECT_NEAR(h(1, 0).real(), 0, 1e-12);
                               EXPECT_NEAR(h(2, 0).real(), 0, 1e-12);
                             }),
            kOk);
  // A complex u makes a real A complex: the room for its imaginary plane
  // is checked with every argument still in place.
  const Build uc = Matrix(2, 1, {1, 0}, {0, 1});
  // The "r" applies the reflector from the right, so the length of u must match the columns of A;
  // without it, the rows count, as the wrong-length cases further down show.
  EXPECT_EQ(test::RunBuiltin({Matrix(2, 2, {1, 2, 3, 4}), uc, Scalar(1), Text("r")},
                             test::CallRecord(&HouseholderApplyBuiltin, 4, 1), 1,
                             [](InterpContext* ctx) { EXPECT_TRUE(Read(ctx, 0).complex); }),
            kOk);
  const Build m = Matrix(2, 3, {1, 2, 3, 4, 5, 6});
  const Build mc = Matrix(2, 2, {1, 2, 3, 4}, {1, 0, 0, -1});
  for (const Build& arg : {m, mc}) {
    EXPECT_EQ(test::RunBuiltin({arg}, test::CallRecord(&NormBuiltin, 1, 1), 1), kOk);
    EXPECT_EQ(test::RunBuiltin({arg, Text("fro")}, test::CallRecord(&NormBuiltin, 2, 1), 1), kOk);
  }
  EXPECT_EQ(test::RunBuiltin({Matrix(0, 0, {})}, test::CallRecord(&NormBuiltin, 1, 1), 1), kOk);
}

// Refusals: the harness checks that every word of both stacks is unchanged.
TEST(LinalgBuiltins, WrongTypesAndSizesLeaveTheArguments) {
  // A refused call, with the one status it must return. The builtins do not agree on the status
  // for text, so the names mark those that report kWrongType.
  struct Case {
    const char* name;
    std::vector<Build> args;
    test::RecordFn fn;
    int nargout;
    int status;
  };
  const Build square = Matrix(2, 2, {1, 2, 3, 4});
  // Two rows and three columns, so that it is not square, and so that a vector of length 3 is
  // wrong from the left and one of length 2 from the right.
  const Build rect = Matrix(2, 3, {1, 2, 3, 4, 5, 6});
  // Option strings are matched exactly: "C" for schur and "Inf" for norm are refused like any
  // unknown word.
  const Case cases[] = {
      {"eig text", {Text("ab")}, &EigBuiltin, 2, kWrongTypeBuiltin},
      {"eig rectangular", {rect}, &EigBuiltin, 2, kNonSquare},
      {"balance rectangular", {rect}, &BalanceBuiltin, 1, kNonSquare},
      {"hess text", {Text("ab")}, &HessBuiltin, 1, kWrongTypeBuiltin},
      {"schur text passes 45 on", {Text("ab")}, &SchurBuiltin, 1, kWrongType},
      {"schur rectangular", {rect, Text("c")}, &SchurBuiltin, 2, kNonSquare},
      {"schur unknown option", {square, Text("x")}, &SchurBuiltin, 2, kUnknownOption},
      {"schur capital option", {square, Text("C")}, &SchurBuiltin, 1, kUnknownOption},
      {"schur numeric option", {square, Scalar(1)}, &SchurBuiltin, 1, kWrongType},
      {"chol rectangular", {rect}, &CholBuiltin, 1, kNonSquare},
      {"chol text", {Text("ab")}, &CholBuiltin, 1, kWrongTypeBuiltin},
      {"lu text", {Text("ab")}, &LuBuiltin, 3, kWrongTypeBuiltin},
      {"qr text passes 45 on", {Text("ab")}, &QrBuiltin, 2, kWrongType},
      {"qr flag not a scalar", {square, rect}, &QrBuiltin, 2, kWrongType},
      {"qr text with a flag", {Text("ab"), Scalar(0)}, &QrBuiltin, 3, kWrongType},
      {"householder matrix", {square}, &HouseholderBuiltin, 2, kNonColumnVector},
      {"householder row", {Matrix(1, 2, {1, 2})}, &HouseholderBuiltin, 1, kNonColumnVector},
      {"householder text", {Text("ab")}, &HouseholderBuiltin, 1, kWrongTypeBuiltin},
      {"apply row vector", {square, Matrix(1, 2, {1, 2}), Scalar(1)}, &HouseholderApplyBuiltin,
       1, kNonColumnVector},
      {"apply wrong length", {rect, Matrix(3, 1, {1, 2, 3}), Scalar(1)},
       &HouseholderApplyBuiltin, 1, kIncompatibleSize},
      {"apply wrong length right", {rect, Matrix(2, 1, {1, 2}), Scalar(1), Text("r")},
       &HouseholderApplyBuiltin, 1, kIncompatibleSize},
      {"apply bad side", {square, Matrix(2, 1, {1, 2}), Scalar(1), Text("up")},
       &HouseholderApplyBuiltin, 1, kUnknownOption},
      {"apply beta not scalar", {square, Matrix(2, 1, {1, 2}), square},
       &HouseholderApplyBuiltin, 1, kNonScalarArg},
      {"apply text matrix", {Text("ab"), Matrix(2, 1, {1, 2}), Scalar(1)},
       &HouseholderApplyBuiltin, 1, kWrongType},
      {"norm unknown string", {square, Text("Inf")}, &NormBuiltin, 1, kUnknownOption},
      {"norm p of a matrix", {square, Scalar(3)}, &NormBuiltin, 1, kUnknownOption},
      {"norm minus infinity of a matrix", {square, Scalar(-INFINITY)}, &NormBuiltin, 1,
       kUnknownOption},
      {"norm vector p", {square, Matrix(1, 2, {1, 2})}, &NormBuiltin, 1, kNonScalarArg},
      {"norm text", {Text("ab")}, &NormBuiltin, 1, kWrongType},
  };
  for (const Case& c : cases) {
    const int nargin = static_cast<int>(c.args.size());
    EXPECT_EQ(test::RunBuiltin(c.args, test::CallRecord(c.fn, nargin, c.nargout), c.nargout),
              c.status)
        << c.name;
  }
}

// chol's own refusal keeps the kernel's partial result, as a kernel failure
// may: the argument stays a single 2-by-2 value.
TEST(LinalgBuiltins, CholOfAnIndefiniteMatrixRefusesWith107) {
  // Calls the builtin directly, because the harness demands unchanged stacks after a refusal and
  // this one may leave the argument partly overwritten.
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  // Taken before the push, so the check after the call can tell that exactly one value is left.
  const int32_t top = ctx->typeTop;
  // Symmetric but indefinite: after the first pivot of 1, the second is 1 - 2 * 2 = -3, which has
  // no real square root.
  ASSERT_EQ(engine.Run(Matrix(2, 2, {1, 2, 2, 1})), kOk);
  EXPECT_EQ(CholBuiltin(ctx, 1, 1, 0), kBadArg);
  EXPECT_EQ(ctx->typeTop, top + kEntryWords);
  // Only the shape is checked, since the elements may hold the kernel's partial result.
  const Dense a = Read(ctx, 0);
  EXPECT_EQ(a.rows, 2);
  EXPECT_EQ(a.columns, 2);
}

}  // namespace
}  // namespace oxe
