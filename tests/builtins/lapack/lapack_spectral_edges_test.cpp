// The LAPACK-backed singular-value, eigenvalue and Schur builtins through
// OXE text: each one's edge cases, and the answers where they part from the
// core library's.
#include <gtest/gtest.h>

#include "lang/lang_cases.h"
#include "lapack_support.h"

namespace oxe::test {
namespace {

// Rows of script text and expected print, for the builtins that rest on singular values;
// RunLangCases runs them on an engine prepared by RegisterLapack, and rows for a refusal add a
// status and message. Values are printed where they are unique, and residuals are checked where a
// factor's signs or phases are free, hence abs() around orth([1, 1; 1, 1]). A tolerance cuts the
// singular values: diag([1, 0.1]) with 0.5 keeps 1 and drops 0.1, so the rank is 1. For cond, 1/0
// prints inf and 0/0 prints nan.
const LangCase kSingularValues[] = {
    {"A = [1, 2; 3, 4; 5, 6; 7, 8]; [U, S, V] = svd(A, false); size(U), size(S), size(V)", "ans =\n         4         2\nans =\n         2         2\nans =\n         2         2\n"},
    {"A = [1, 2; 3, 4; 5, 6; 7, 8]; [U, S, V] = svd(A, false); norm(U * S * V' - A) < 1e-13, norm(U' * U - eye(2)) < 1e-14", "ans =\ntrue\nans =\ntrue\n"},
    {"A = [1, 2; 3, 4; 5, 6; 7, 8]; [U, S, V] = svd(A); size(U), size(S), size(V), norm(U * S * V' - A) < 1e-13", "ans =\n         4         4\nans =\n         4         2\nans =\n         2         2\nans =\ntrue\n"},
    {"A = [1, 2; 3, 4; 5, 6; 7, 8]; [U, S, V] = svd(A, true); size(U), size(S)", "ans =\n         4         4\nans =\n         4         2\n"},
    {"[U, S] = svd([3, 0; 0, 4])", "U =\n         0         1\n         1         0\nS =\n         4         0\n         0         3\n"},
    {"svd([3, 0; 0, 4])", "ans =\n         4\n         3\n"},
    {"svd([1i, 0; 0, 2])", "ans =\n         2\n         1\n"},
    {"A = [1, 2i; 3, 4; 5i, 6]; [U, S, V] = svd(A); norm(U * S * V' - A) < 1e-13, norm(imag(S)) == 0", "ans =\ntrue\nans =\ntrue\n"},
    {"size(svd(zeros(0, 3)))", "ans =\n         0         0\n"},
    {"svd({1})", "", kWrongTypeBuiltin, ""},
    {"cond([])", "ans =\n       inf\n"},
    {"cond([1, 0; 0, 0])", "ans =\n       inf\n"},
    {"cond([1, 2; 2, 4]) > 1e15", "ans =\ntrue\n"},
    {"cond(zeros(2))", "ans =\n       nan\n"},
    {"cond([2, 0; 0, 1]), cond([2i, 0; 0, 1])", "ans =\n         2\nans =\n         2\n"},
    {"rank(diag([1, 1, 1e-13]))", "ans =\n         3\n"},
    {"rank(magic(4)), rank([1, 2; 2, 4], 0.5), rank([]), rank(diag([1, 0.1]), 0.5), rank(diag([1, 0.1]), -1)", "ans =\n         3\nans =\n         1\nans =\n         0\nans =\n         1\nans =\n         2\n"},
    {"size(orth(zeros(0, 3))), size(null(zeros(0, 3)))", "ans =\n         0         0\nans =\n         0         0\n"},
    {"null(eye(3))", "ans =\n []\n"},
    {"size(null(zeros(2, 0)))", "ans =\n         0         0\n"},
    {"x = null([1, 1]); size(x), abs(x' * x - 1) < 1e-15, abs([1, 1] * x) < 1e-15", "ans =\n         2         1\nans =\ntrue\nans =\ntrue\n"},
    {"x = null([1, 1i]); size(x), abs([1, 1i] * x) < 1e-15", "ans =\n         2         1\nans =\ntrue\n"},
    {"size(null(zeros(1, 3))), size(null([1, 2, 3; 2, 4, 6]))", "ans =\n         3         3\nans =\n         3         2\n"},
    {"abs(orth([1, 1; 1, 1]))", "ans =\n    0.7071\n    0.7071\n"},
    {"Q = orth([1, 1i; 1i, -1; 0, 0]); size(Q), abs(norm(Q) - 1) < 1e-15", "ans =\n         3         1\nans =\ntrue\n"},
    {"orth(zeros(2))", "ans =\n []\n"},
};

// RegisterLapack has to run before the scripts, because the core library answers to the same names
// with other rules. The core harness in linalg_builtins2_test.cpp expects svd with two outputs to
// be refused with kTooFewArgout, while the row [U, S] = svd([3, 0; 0, 4]) here expects both
// factors. Without the registration such rows would fail.
TEST(LapackSpectralEdges, SingularValues) { RunLangCases(kSingularValues, &RegisterLapack); }

// Rows for eig with one matrix, eig with a pencil, and schur. A diagonal pencil can be followed by
// hand: [2, 0; 0, 3] against [1, 0; 0, 2] gives 2/1 = 2 and 3/2 = 1.5, and a zero on B's diagonal
// gives 1/0, printed inf. A real schur keeps the pair 1 ± 2i of [1, 2; -2, 1] as a 2-by-2 block,
// so T(2, 1) is not zero, while a complex one must reach exactly zero there. A non-square B is
// kBadSize; a square B of another order is kIncompatibleSize.
const LangCase kEigen[] = {
    {"eig([0, 1; -1, 0])", "ans =\n       0 +      1j\n       0 -      1j\n"},
    {"[V, D] = eig([0, 1; -1, 0])", "V =\n  0.7071           0.7071         \n       0 + 0.7071j       0 - 0.7071j\nD =\n       0 +      1j       0         \n       0                0 -      1j\n"},
    {"eig([2, 0; 0, 3]), eig([3, 0; 0, 2])", "ans =\n         2\n         3\nans =\n         3\n         2\n"},
    {"[V, D] = eig([2, 0; 0, 3])", "V =\n         1         0\n         0         1\nD =\n         2         0\n         0         3\n"},
    {"eig([1i, 0; 0, 2])", "ans =\n       0 +      1j\n       2         \n"},
    // A symmetric or Hermitian matrix: real eigenvalues in ascending order,
    // orthonormal vectors; a diagonal one keeps its diagonal's order above.
    {"eig([2, 1; 1, 2]), [V, D] = eig([2, 1; 1, 2])",
     "ans =\n         1\n         3\nV =\n   -0.7071    0.7071\n    0.7071    0.7071\nD =\n         1         0\n         0         3\n"},
    {"e = eig([2, 1i; -1i, 2]), [V, D] = eig([2, 1i; -1i, 2])",
     "e =\n         1\n         3\nV =\n -0.7071           0.7071         \n       0 - 0.7071j       0 - 0.7071j\nD =\n         1         0\n         0         3\n"},
    {"A = [4, 1, 2; 1, 5, 3; 2, 3, 6]; [V, D] = eig(A); [norm(A * V - V * D) < 1e-13, norm(V' * V - eye(3)) < 1e-14, all(diff(diag(D)) > 0)]",
     "ans =\n T T T\n"},
    {"A = [1, 2i; 3, 4]; [V, D] = eig(A); norm(A * V - V * D) < 1e-14", "ans =\ntrue\n"},
    {"A = [4, 1, 2; 0, 3, 1; 1, 0, 2]; [V, D] = eig(A); norm(A * V - V * D) < 1e-13", "ans =\ntrue\n"},
    {"size(eig(zeros(0, 0))), [V, D] = eig(zeros(0, 0))", "ans =\n         0         0\nV =\n []\nD =\n []\n"},
    {"eig([1, 0; 0, 1], [1, 0; 0, 0])", "ans =\n         1\n       inf\n"},
    {"[V, D] = eig([2, 0; 0, 3], [1, 0; 0, 2])", "V =\n         1         0\n         0         1\nD =\n         2         0\n         0       1.5\n"},
    {"eig([1i, 0; 0, 2], [1, 0; 0, 1])", "ans =\n       0 +      1j\n       2         \n"},
    {"A = [1, 2; 3, 4]; B = [2, 1; 1, 3]; [V, D] = eig(A, B); norm(A * V - B * V * D) < 1e-13", "ans =\ntrue\n"},
    {"A = [0, 1; -1, 0]; B = [2, 0; 0, 1]; [V, D] = eig(A, B); norm(A * V - B * V * D) < 1e-14, norm(imag(D)) > 0", "ans =\ntrue\nans =\ntrue\n"},
    {"eig(zeros(0, 0), zeros(0, 0))", "ans =\n []\n"},
    // NaN or an infinity leaves the eigenvalues unknown (the routine itself
    // answers zeros for the first).
    {"eig([NaN, 1; 1, 1]), eig([1i, Inf; 1, 1])", "ans =\n       nan\n       nan\nans =\n     nan +    nanj\n     nan +    nanj\n"},
    {"[V, D] = eig([NaN, 1; 1, 1])", "V =\n       nan       nan\n       nan       nan\nD =\n       nan         0\n         0       nan\n"},
    {"eig([1, 2, 3])", "", kBadSize, "Bad size"},
    {"eig([1, 2; 3, 4], [1, 2, 3])", "", kBadSize, "Bad size"},
    {"eig([1, 2; 3, 4], 1)", "", kIncompatibleSize, "Incompatible size"},
    {"T = schur([1, 2; -2, 1])", "T =\n         1         2\n        -2         1\n"},
    {"A = [1, 2; -2, 1]; [U, T] = schur(A); norm(U * T * U' - A) < 1e-14, T(2, 1) ~= 0", "ans =\ntrue\nans =\ntrue\n"},
    {"A = [1, 2i; 3, 4]; [U, T] = schur(A); norm(U * T * U' - A) < 1e-14, T(2, 1) == 0", "ans =\ntrue\nans =\ntrue\n"},
    {"[U, T] = schur(zeros(0, 0))", "U =\n []\nT =\n []\n"},
    {"schur([1, 2, 3])", "", kBadSize, "Bad size"},
};

// The comparison is on printed text, so the NaN rows can be stated directly, where a numeric
// comparison of NaN with itself would fail. It also fixes the order of eigenvalues: diag(3, 2)
// must print 3 before 2, and a conjugate pair must print its positive imaginary part first.
TEST(LapackSpectralEdges, Eigenvalues) { RunLangCases(kEigen, &RegisterLapack); }

// Rows for sqrtm, logm and qz. The second output of the first two is an error estimate: 2^-52,
// printed 2.2204e-16, for a 1-by-1 argument, and 0 for an empty one. Eigenvalues only 1e-9 apart
// must raise it above 1e-10, yet not beyond 1. A zero eigenvalue gives logm a -inf instead of a
// refusal, and a negative one turns the result complex: logm(-1) is pi times 1i.
const LangCase kFunctions[] = {
    {"[X, e] = sqrtm(4)", "X =\n         2\ne =\n 2.2204e-16\n"},
    {"[X, e] = logm(1); X, e == 2^-52", "X =\n         0\nans =\ntrue\n"},
    {"logm(-1)", "ans =\n       0 + 3.1416j\n"},
    {"sqrtm(-4)", "ans =\n       0 +      2j\n"},
    {"[X, e] = sqrtm(zeros(0, 0))", "X =\n []\ne =\n         0\n"},
    {"logm([0, 0; 0, 1])", "ans =\n      -inf         0\n         0         0\n"},
    {"logm(0)", "ans =\n      -inf\n"},
    {"sqrtm([4, 0; 0, 9])", "ans =\n         2         0\n         0         3\n"},
    {"A = [1, 2; 3, 4]; X = sqrtm(A); norm(X * X - A) / norm(A) < 1e-14", "ans =\ntrue\n"},
    {"A = [2, 1; 0, 3]; norm(expm(logm(A)) - A) / norm(A) < 1e-10", "ans =\ntrue\n"},
    {"A = [2, 1i; 0, 3]; X = sqrtm(A); norm(X * X - A) / norm(A) < 1e-14", "ans =\ntrue\n"},
    {"[X, e] = sqrtm([1, 1; 0, 1 + 1e-9]); e > 1e-10, e <= 1", "ans =\ntrue\nans =\ntrue\n"},
    {"logm([1, 2, 3])", "", kBadSize, "Bad size"},
    {"A = [1, 2; 3, 4]; B = [5, 6; 7, 9]; [AA, BB, Q, Z] = qz(A, B); norm(Q * AA * Z - A) < 1e-13, norm(Q * BB * Z - B) < 1e-13, AA(2, 1) == 0 || BB(2, 1) == 0", "ans =\ntrue\nans =\ntrue\nans =\ntrue\n"},
    {"A = [1, 2; 3, 4i]; B = [5, 6; 7, 9]; [AA, BB, Q, Z] = qz(A, B); norm(Q * AA * Z - A) < 1e-13, norm(Q * BB * Z - B) < 1e-13, BB(2, 1) == 0", "ans =\ntrue\nans =\ntrue\nans =\ntrue\n"},
    {"A = [1, 2; 3, 4]; B = [5, 6; 7, 9]; AA = qz(A, B); [AA2, BB] = qz(A, B); size(AA), isequal(AA, AA2)", "ans =\n         2         2\nans =\ntrue\n"},
    {"[AA, BB, Q] = qz(zeros(0, 0), zeros(0, 0))", "AA =\n []\nBB =\n []\nQ =\n []\n"},
    {"qz([1, 2, 3], [1, 2, 3])", "", kBadSize, "Bad size"},
    {"qz([1, 2; 3, 4], 1)", "", kIncompatibleSize, "Incompatible size"},
};

// The qz rows multiply back as Q * AA * Z, with neither factor transposed, so a change of
// convention in Q or Z shows up as a large residual. For real matrices a 2-by-2 block may stay in
// one of the pair, so the row accepts a zero at (2, 1) in either AA or BB; the complex row demands
// it in BB. AA must also be the same whether one output is asked for or two.
TEST(LapackSpectralEdges, MatrixFunctionsAndQz) { RunLangCases(kFunctions, &RegisterLapack); }

}  // namespace
}  // namespace oxe::test
