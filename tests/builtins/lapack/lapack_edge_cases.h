// The edge cases of the LAPACK-backed solvers, products and factorisations
// as OXE text: run in the test host with the library in front of the core
// table (builtins/lapack) and through the runtime's own tables (tools).
#pragma once

#include "lang/lang_cases.h"

namespace oxe::test {

// Each table pairs a short OXE program with the text it prints, or with an empty output, a status
// and a message where the call is refused. The three tables go separately to RunLangCases with
// RegisterLapack, and no text relies on variables of another. Matrices fill row by row, so C(8, 9)
// sums (56 + i) * 9i over i = 1 to 8, giving 19980. NaN has to survive zero factors and overflow:
// 1e308 * 10 is Inf, and Inf - Inf is NaN. Scalar division must really divide, since 3 * 0.1 is
// not 0.3 in doubles.
inline const LangCase kLapackProducts[] = {
    {"A = [1, 2; 3, 4]; mtimes(2, A)", "ans =\n         2         4\n         6         8\n"},
    {"A = [1, 2; 3, 4]; mtimes(A, 2)", "ans =\n         2         4\n         6         8\n"},
    {"A = [1, 2; 3, 4]; A * [5; 6]", "ans =\n        17\n        39\n"},
    {"A = zeros(2, 2, 2) + 1; B = mtimes(2, A); size(B), B(:, :, 2)", "ans =\n         2         2         2\nans =\n         2         2\n         2         2\n"},
    {"A = [1, 2; 3, 4]; mtimes(2i, A)", "ans =\n       0 +      2j       0 +      4j\n       0 +      6j       0 +      8j\n"},
    {"A = zeros(2, 2, 2) + 2; B = zeros(2, 2, 2) + 3; C = mtimes(A, B); C(:, :, 2)", "ans =\n         6         6\n         6         6\n"},
    {"size(mtimes(zeros(0, 3), ones(3, 2)))", "ans =\n         0         0\n"},
    {"size(mtimes(zeros(2, 0), zeros(0, 3)))", "ans =\n         0         0\n"},
    {"size(mtimes(ones(2, 3), ones(3, 0)))", "ans =\n         0         0\n"},
    {"[1, 2; 3, 4] * [1i; 2]", "ans =\n       4 +      1j\n       8 +      3j\n"},
    {"[1i, 2; 3, 4] * [1i, 0; 0, 1i]", "ans =\n      -1                0 +      2j\n       0 +      3j       0 +      4j\n"},
    {"[1, 2] * [3, 4]", "", kIncompatibleSize, "Incompatible size"},
    // Small products are summed in a plain loop, larger ones by the
    // routine: the same answers on either side of the bound, and infinities
    // and NaNs through every term.
    {"A = reshape(1:64, 8, 8); B = reshape(1:72, 8, 9); C = A * B; D = A * B(:, 1:8); isequal(C(:, 1:8), D), C(8, 9)",
     "ans =\ntrue\nans =\n     19980\n"},
    {"x = [1, 2, 3] * [4; 5; 6], y = [1; 2] * [3, 4]", "x =\n        32\ny =\n         3         4\n         6         8\n"},
    {"x = [Inf, 1] * [0; 1], y = [1, NaN] * [0, 1; 0, 1], z = [1e308, 1e308] * [10; -10]",
     "x =\n       nan\ny =\n       nan       nan\nz =\n       nan\n"},
    {"mldivide(0, [1, 2])", "ans =\n       inf       inf\n"},
    {"mldivide([1, 2; 3, 4], [1; 2; 3])", "", kIncompatibleSize, "Incompatible size"},
    {"[2, 0; 0, 4] \\ [2; 4]", "ans =\n         1\n         1\n"},
    {"[2, 0; 0, 4] \\ [2i; 4]", "ans =\n       0 +      1j\n       1         \n"},
    {"[2i, 0; 0, 4] \\ [2; 4]", "ans =\n       0 -      1j\n       1         \n"},
    {"[1, 0; 0, 0] \\ [1; 1]", "ans =\n       inf\n       inf\n"},
    {"[1; 1] \\ [2; 4]", "ans =\n         3\n"},
    {"[2, 4] / [1, 0; 0, 2]", "ans =\n         2         2\n"},
    {"[2i, 4] / [1, 0; 0, 2]", "ans =\n       0 +      2j       2         \n"},
    {"[2, 4] / [1i, 0; 0, 2]", "ans =\n       0 -      2j       2         \n"},
    {"[2, 4] / [1, 1]", "ans =\n         3\n"},
    {"[1, 2, 3] / [1, 2]", "", kIncompatibleSize, "Incompatible size"},
    {"3/10 == 0.3", "ans =\ntrue\n"},
    {"mrdivide([3, 6], 10) == [0.3, 0.6]", "ans =\n T T\n"},
};

// Singular input yields an answer here, not an error: inv gives +Inf throughout, real even for a
// complex argument, while det and rcond give 0. The tolerance of pinv scales with the largest
// singular value: 0.1 * 10 = 1 drops 0.5 and leaves only 1 / 10. With two outputs lu folds the row
// swap into L: for [1, 2; 3, 4] the pivot is 3, the multiplier 1/3 and the remainder 2 - 4/3 =
// 0.6667, so L has its rows exchanged. One output packs the multipliers below the diagonal of U.
inline const LangCase kLapackFactors[] = {
    {"inv([1, 2; 2, 4])", "ans =\n       inf       inf\n       inf       inf\n"},
    {"inv([1i, 2; 2i, 4])", "ans =\n       inf       inf\n       inf       inf\n"},
    {"inv([2, 0; 0, 4])", "ans =\n       0.5         0\n         0      0.25\n"},
    {"inv([1, 2, 3])", "", kBadSize, "Bad size"},
    {"size(pinv(zeros(0, 3)))", "ans =\n         0         0\n"},
    {"pinv([10, 0; 0, 0.5], 0.1)", "ans =\n       0.1         0\n         0         0\n"},
    {"pinv([1, 2])", "ans =\n       0.2\n       0.4\n"},
    {"pinv([1; 2])", "ans =\n       0.2       0.4\n"},
    {"d = det([1i, 0; 0, 1i])", "d =\n        -1\n"},
    {"det([1, 2; 3, 4])", "ans =\n        -2\n"},
    {"det([1, 2; 2, 4])", "ans =\n         0\n"},
    {"det(zeros(0, 0))", "ans =\n         1\n"},
    {"[L, U, P] = lu([0, 1; 1, 0])", "L =\n         1         0\n         0         1\nU =\n         1         0\n         0         1\nP =\n         0         1\n         1         0\n"},
    {"[L, U] = lu([1, 2; 3, 4])", "L =\n    0.3333         1\n         1         0\nU =\n         3         4\n         0    0.6667\n"},
    {"lu([1, 2; 3, 4])", "ans =\n         3         4\n    0.3333    0.6667\n"},
    {"rcond(eye(3))", "ans =\n         1\n"},
    {"rcond([1, 1; 1, 1])", "ans =\n         0\n"},
};

// With one output qr returns the packed factor: R(1, 1) is -5, from the length of [3; 4], and the
// 0.5 beneath it is the reflector's element 4 / (3 + 5), not part of R. Passing false gives the
// economy sizes and makes E a vector; column 2 comes first because it is the longer. The 99 shows
// that chol reads only the upper triangle. Balancing scales by powers of two: 100 * 0.25 / 16 =
// 1.5625 and 0.01 * 16 / 0.25 = 0.64. For hess the product is checked, so the signs of the factors
// stay free.
inline const LangCase kLapackDecompositions[] = {
    {"[Q, R] = qr([1, 2; 3, 4; 5, 6]); size(Q), size(R), R(2:3, 1)'", "ans =\n         3         3\nans =\n         3         2\nans =\n         0         0\n"},
    {"[Q, R] = qr([1, 2; 3, 4; 5, 6], false); size(Q), size(R)", "ans =\n         3         2\nans =\n         2         2\n"},
    {"qr([3, 1; 4, 2])", "ans =\n        -5      -2.2\n       0.5       0.4\n"},
    {"[Q, R, E] = qr([1, 5; 2, 6; 3, 7], false); E", "E =\n         2         1\n"},
    {"[Q, R, E] = qr([1, 5; 2, 6; 3, 7]); E", "E =\n         0         1\n         1         0\n"},
    {"[Q, R, E] = qr(zeros(0, 3))", "Q =\n []\nR =\n []\nE =\n []\n"},
    {"chol([4, 2; 2, 3])", "ans =\n         2         1\n         0    1.4142\n"},
    {"chol([1, 2; 2, 1])", "", kBadArg, "Bad argument"},
    {"chol([4, 2; 99, 3])", "ans =\n         2         1\n         0    1.4142\n"},
    {"chol([1, 2, 3])", "", kBadSize, "Bad size"},
    {"H = hess([1, 2, 3; 4, 5, 6; 7, 8, 10]); H(3, 1) == 0", "ans =\ntrue\n"},
    {"[P, H] = hess([1, 2, 3; 4, 5, 6; 7, 8, 10]); norm(P * H * P' - [1, 2, 3; 4, 5, 6; 7, 8, 10]) < 1e-12", "ans =\ntrue\n"},
    {"[T, B] = balance([1, 100; 0.01, 1])", "T =\n        16         0\n         0      0.25\nB =\n         1    1.5625\n      0.64         1\n"},
    {"balance([1, 2, 3])", "", kBadSize, "Bad size"},
};

}  // namespace oxe::test
