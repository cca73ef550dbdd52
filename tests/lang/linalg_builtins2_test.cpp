// The singular-value, matrix-function and matrix-equation builtins as OXE
// text: shapes and edge cases with exact output, factors checked by
// multiplying them out, and the statuses of wrong calls.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang/lang_cases.h"

namespace oxe {
namespace {

using test::LangCase;
using test::RunLangCases;

// svd: economy sizes U m-by-k, S k-by-k, V n-by-k; the values alone come
// min(m, n) to a column; two outputs, or two inputs with one output, are
// refused.
TEST(LinalgBuiltins2Language, Svd) {
  const LangCase cases[] = {
      {"s = svd([1 2; 3 4; 5 6])",
       "s =\n    9.5255\n    0.5143\n"},
      {"[U, S, V] = svd([1 2; 3 4; 5 6]); disp([size(U), size(S), size(V)])",
       "         3         3         3         2         2         2\n"},
      {"[U, S, V] = svd([1 2; 3 4; 5 6], false); disp([size(U), size(S), size(V)])",
       "         3         2         2         2         2         2\n"},
      {"[U, S, V] = svd([1 2 3 4; 5 6 7 8]); disp([size(U), size(S), size(V)])",
       "         2         2         2         4         4         4\n"},
      {"[U, S, V] = svd([1 2 3 4; 5 6 7 8], false); disp([size(U), size(S), size(V)])",
       "         2         2         2         2         4         2\n"},
      {"s = svd([1 2 3 4; 5 6 7 8]); disp(size(s))",
       "         2         1\n"},
      {"A = [1 2; 3 4; 5 6]; [U, S, V] = svd(A); disp(max(max(abs(U * S * V' - A))) < 1e-12 * 9.5255)",
       "true\n"},
      {"A = [1 2 3 4; 5 6 7 8]; [U, S, V] = svd(A); disp(max(max(abs(U * S * V' - A))) < 1e-12 * 14.23)",
       "true\n"},
      {"A = [1 2; 3 4; 5 6]; [U, S, V] = svd(A, false); disp(max(max(abs(U' * U - eye(2)))) < 1e-14)",
       "true\n"},
      {"A = [1 2i; 3 4; 5i 6]; [U, S, V] = svd(A); disp(max(max(abs(U * S * V' - A))) < 1e-12 * 10)",
       "true\n"},
      {"A = [1 2i 3; 4 5 6i]; [U, S, V] = svd(A, false); disp([size(U), size(S), size(V)]); disp(max(max(abs(U * S * V' - A))) < 1e-12 * 10)",
       "         2         2         2         2         3         2\ntrue\n"},
      {"s = svd([3 4i])",
       "s =\n         5\n"},
      {"s = svd([2 0; 0 -3])",
       "s =\n         3\n         2\n"},
      {"s = svd([])",
       "s =\n []\n"},
      {"[U, S, V] = svd(zeros(0, 3))",
       "U =\n []\nS =\n []\nV =\n []\n"},
      {"[U, S, V] = svd([1 2])",
       "U =\n        -1\nS =\n    2.2361         0\nV =\n   -0.4472    0.8944\n   -0.8944   -0.4472\n"},
      {"s = svd([1 2], false)", "", kTooFewArgout},
      {"[U, S] = svd([1 2])", "", kTooFewArgout},
      // Characters run again as their codes; a cell stays refused.
      {"s = svd('ab')", "s =\n  137.8876\n"},
      {"s = svd({1})", "", kWrongTypeBuiltin},
  };
  RunLangCases(cases);
}

// The value list has one entry per column, zeros beyond the rows: rank of
// a wide matrix never exceeds its rows, cond of one is +Inf. A negative or
// NaN tolerance means the default; the positional one wins over tol=.
TEST(LinalgBuiltins2Language, RankAndCond) {
  const LangCase cases[] = {
      {"r = rank([1 2 3 4; 5 6 7 8])",
       "r =\n         2\n"},
      {"r = rank(zeros(2, 4))",
       "r =\n         0\n"},
      {"r = rank([1 2; 2 4])",
       "r =\n         1\n"},
      {"r = rank(magic(4))",
       "r =\n         3\n"},
      {"r = rank(magic(4), -1)",
       "r =\n         3\n"},
      {"r = rank(magic(4), NaN)",
       "r =\n         3\n"},
      {"r = rank(magic(4), 0)",
       "r =\n         4\n"},
      {"r = rank([1 0; 0 1e-3], 0.5)",
       "r =\n         1\n"},
      {"r = rank([1 0; 0 1e-3], tol=0.5)",
       "r =\n         1\n"},
      {"r = rank([1 0; 0 1e-3], 0, tol=0.5)",
       "r =\n         2\n"},
      {"r = rank([1 0; 0 1e-3], tol=0.5, foo=1)", "", kUnknownNamedArg},
      {"r = rank([1 0; 0 1e-3], foo=1)", "", kUnknownNamedArg},
      {"r = rank([1 2], 1, 2)", "", kTooManyArgin},
      {"r = rank([])",
       "r =\n         0\n"},
      {"c = cond([1 2; 3 4])",
       "c =\n    14.933\n"},
      {"c = cond([1 2 3; 4 5 6])",
       "c =\n       inf\n"},
      {"c = cond([])",
       "c =\n         0\n"},
      {"c = cond([1 1; 1 1])",
       "c =\n       inf\n"},
      {"c = cond(2)",
       "c =\n         1\n"},
      {"c = cond('ab')", "c =\n 8.7397e31\n"},
      {"c = cond({1})", "", kWrongTypeBuiltin},
  };
  RunLangCases(cases);
}

// pinv's default tolerance is 5000 eps; orth and null use the default only
// for a tolerance of exactly -1. A result with a zero dimension is 0-by-0.
TEST(LinalgBuiltins2Language, PinvOrthNull) {
  const LangCase cases[] = {
      {"P = pinv([1 2; 3 4; 5 6])",
       "P =\n   -1.3333   -0.3333    0.6667\n    1.0833    0.3333   -0.4167\n"},
      {"P = pinv([1 2; 3 4]); disp(max(max(abs(P - inv([1 2; 3 4])))) < 1e-14)",
       "true\n"},
      {"P = pinv(zeros(2, 3))",
       "P =\n         0         0\n         0         0\n         0         0\n"},
      {"P = pinv([1 0; 0 1e-3], 0.5)",
       "P =\n         1         0\n         0         0\n"},
      {"P = pinv([1 0; 0 1e-3], tol=0.5)",
       "P =\n         1         0\n         0         0\n"},
      {"P = pinv([2i 0; 0 4])",
       "P =\n       0 -    0.5j       0         \n       0             0.25         \n"},
      {"A = [1 2i; 3 4; 5 6i]; P = pinv(A); disp(max(max(abs(P * A - eye(2)))) < 1e-14)",
       "true\n"},
      {"P = pinv([1 2], foo=1)", "", kUnknownNamedArg},
      {"O = orth([1 1; 1 1])",
       "O =\n   -0.7071\n   -0.7071\n"},
      {"O = orth(zeros(2))",
       "O =\n []\n"},
      {"O = orth([1 0; 0 1e-3], tol=0.5)",
       "O =\n        -1\n         0\n"},
      {"O = orth([1 0; 0 1e-3], tol=-1)",
       "O =\n        -1         0\n         0        -1\n"},
      {"O = orth([1 0; 0 0], tol=-2)",
       "O =\n        -1         0\n         0         1\n"},
      {"O = orth([1 2], 0.1)", "", kTooManyArgin},
      {"O = orth([1 2], foo=2)", "", kUnknownNamedArg},
      {"N = null([1 2 3]); disp(size(N)); disp(max(abs([1 2 3] * N)) < 1e-15); disp(max(max(abs(N' * N - eye(2)))) < 1e-15)",
       "         3         2\ntrue\ntrue\n"},
      {"N = null([1 1; 1 1; 1 1])",
       "N =\n    0.7071\n   -0.7071\n"},
      {"N = null(eye(3))",
       "N =\n []\n"},
      {"N = null([1 0; 0 1e-3], tol=0.5)",
       "N =\n         0\n        -1\n"},
      {"x = null",
       "x =\nnull\n"},
      {"N = null(tol=1)", "", kTooFewArgin},
      {"N = null([1 2], 3)", "", kTooManyArgin},
  };
  RunLangCases(cases);
}

// An empty argument comes back unchanged; the exponential of zeros is
// exactly the identity.
TEST(LinalgBuiltins2Language, Expm) {
  const LangCase cases[] = {
      {"E = expm(zeros(3))",
       "E =\n         1         0         0\n         0         1         0\n         0         0         1\n"},
      {"E = expm([0 1; 0 0])",
       "E =\n         1         1\n         0         1\n"},
      {"E = expm([0 -1; 1 0]); disp(max(max(abs(E - [cos(1) -sin(1); sin(1) cos(1)]))) < 1e-15)",
       "true\n"},
      {"E = expm([1i 0; 0 -1i]); disp(max(max(abs(E - [exp(1i) 0; 0 exp(-1i)]))) < 1e-15)",
       "true\n"},
      {"E = expm(zeros(0, 3)); disp(size(E))",
       "         0         0\n"},
      {"E = expm([])",
       "E =\n []\n"},
      {"E = expm([1 2 3; 4 5 6])", "", kNonSquare},
      {"E = expm('ab')", "", kNonSquare, "Non-square matrix 'expm'"},
      {"E = expm({1})", "", kWrongTypeBuiltin},
  };
  RunLangCases(cases);
}

// Through the complex Schur form: a real result when the imaginary part is
// negligible. A defective matrix gives a wrong root that only the error
// estimate reveals: the root of [1 1; 0 1] is [1 0.5; 0 1], but the
// recurrence cannot fill the element between equal eigenvalues.
TEST(LinalgBuiltins2Language, SqrtmLogm) {
  const LangCase cases[] = {
      {"X = sqrtm([4 0; 0 9])",
       "X =\n         2         0\n         0         3\n"},
      {"X = sqrtm(-1)",
       "X =\n       0 +      1j\n"},
      {"X = sqrtm([1 2; 3 4]); disp(max(max(abs(X * X - [1 2; 3 4]))) < 1e-14)",
       "true\n"},
      {"X = sqrtm([0 0; 0 4])",
       "X =\n         0         0\n         0         2\n"},
      // A defective matrix: the square-root recurrence, and the residual as
      // the accuracy.
      {"[X, e] = sqrtm([1 1; 0 1])",
       "X =\n         1       0.5\n         0         1\ne =\n 2.2204e-16\n"},
      // Eigenvalue 2 twice, not diagonalisable: sqrt(2) I + (A - 2I) / (2 sqrt(2)).
      {"X = sqrtm([3 1; -1 1])", "X =\n    1.7678    0.3536\n   -0.3536    1.0607\n"},
      {"X = sqrtm([2 1 0; 0 2 1; 0 0 2])",
       "X =\n    1.4142    0.3536 -4.4194e-2\n         0    1.4142    0.3536\n         0         0    1.4142\n"},
      {"v = magic(4) + eye(4); a = v * [2 1 0 0; 0 2 1 0; 0 0 2 0; 0 0 0 5] / v;\n"
       "[x, e] = sqrtm(a); disp(norm(x * x - a) / norm(a) < 1e-13), disp(e < 1e-13)",
       "true\ntrue\n"},
      // A nilpotent part at eigenvalue 0 has no square root and no logarithm.
      {"X = sqrtm([0 1; 0 0])", "", kBadArg},
      {"X = logm([0 1; 0 0])", "", kBadArg},
      {"[X, e] = sqrtm([4 1; 0 9]); disp(X * X); disp(e < 1e-15)",
       "         4         1\n         0         9\ntrue\n"},
      {"[X, e] = sqrtm([])",
       "X =\n []\ne =\n         0\n"},
      {"X = logm(-1)",
       "X =\n       0 + 3.1416j\n"},
      // log(0) = -Inf on the diagonal of F stays -Inf: the exact zeros
      // around it contribute nothing.
      {"X = logm(0)", "X =\n      -inf\n"},
      {"X = logm([0 0; 0 1])", "X =\n      -inf         0\n         0         0\n"},
      {"X = logm([1 0; 0 1])",
       "X =\n         0         0\n         0         0\n"},
      {"X = logm(expm([1 2; 0 3])); disp(max(max(abs(X - [1 2; 0 3]))) < 1e-13)",
       "true\n"},
      // Not diagonalisable: log(2) I + (A - 2I) / 2, and exp(L) = A as the
      // accuracy.
      {"X = logm([2 1; 0 2])", "X =\n    0.6931       0.5\n         0    0.6931\n"},
      {"[L, e] = logm([1 1; 0 1])", "L =\n         0         1\n         0         0\ne =\n 2.2204e-16\n"},
      {"v = magic(4) + eye(4); a = v * [2 1 0 0; 0 2 1 0; 0 0 2 0; 0 0 0 5] / v;\n"
       "[l, e] = logm(a); disp(norm(expm(l) - a) / norm(a) < 1e-13), disp(e < 1e-13)",
       "true\ntrue\n"},
      {"[X, e] = logm(2); disp(X == log(2)); disp(e)",
       "true\n 2.2204e-16\n"},
      {"X = logm([1 2])", "", kNonSquare},
      {"X = logm('a')", "", kWrongType},
  };
  RunLangCases(cases);
}

// care(-1, 1, 1): X = sqrt(2) - 1, L = -sqrt(2), K = sqrt(2) - 1;
// dare(0.5, 1, 1): X is the root of X^2 - X/4 - 1. The oscillator's
// Hamiltonian has complex eigenvalues: L is complex, X real.
TEST(LinalgBuiltins2Language, Riccati) {
  const LangCase cases[] = {
      {"X = care(-1, 1, 1)",
       "X =\n    0.4142\n"},
      {"[X, L, K] = care(-1, 1, 1); disp([X, L, K] - [sqrt(2) - 1, -sqrt(2), sqrt(2) - 1])",
       " -5.5511e-17 2.2204e-16 -5.5511e-17\n"},
      {"[X, L] = care(-1, 1, 1, true)",
       "X =\n    0.4142\nL =\n   -1.4142\n"},
      {"X = care(-1, 1, 1, false)",
       "X =\n    0.4142\n"},
      {"[X, L, K] = care(-1, 1, 1, true)", "", kTooManyArgout},
      {"X = care(-1, [1 1], 1, eye(2), [1 1])",
       "X =\n   -0.1771\n"},
      {"X = care([1 2; 3 4], [1; 1], 1)", "", kIncompatibleSize},
      {"X = care(-1, 1, 1, [1 2])", "", kIncompatibleSize},
      {"X = care(-1, [1 2], 1, 1)", "", kIncompatibleSize},
      {"X = care([1 2; 3 4], [1 2; 3 4; 5 6], eye(2), true)", "", kNonSquare},
      {"X = care(1i, 1, 1)", "", kWrongTypeBuiltin},
      {"A = [0 1; -1 0]; B = [0; 1]; [X, L, K] = care(A, B, eye(2))",
       "X =\n    1.9123    0.4142\n    0.4142    1.3522\nL =\n -0.6761 + 0.9783j\n -0.6761 - 0.9783j\nK =\n    0.4142    1.3522\n"},
      {"A = [0 1; -1 0]; B = [0; 1]; X = care(A, B, eye(2)); disp(max(max(abs(A' * X + X * A - X * B * B' * X + eye(2)))) < 1e-13)",
       "true\n"},
      {"A = [1 2; 3 4]; B = eye(2); Q = [2 1; 1 2]; R = [3 1; 1 2]; S = [0.1 0.2; 0.3 0.4]; [X, L, K] = care(A, B, Q, R, S); disp(max(max(abs(A' * X + X * A - (X * B + S) * inv(R) * (B' * X + S') + Q))) < 1e-11); disp(max(max(abs(K - inv(R) * (B' * X + S')))) < 1e-12)",
       "true\ntrue\n"},
      {"A = [1 2; 3 4]; G = [1 0.5; 0.5 2]; Q = eye(2); X = care(A, G, Q, true); disp(max(max(abs(A' * X + X * A - X * G * X + Q))) < 1e-12)",
       "true\n"},
      {"X = dare(0.5, 1, 1)",
       "X =\n    1.1328\n"},
      {"[X, L, K] = dare(0.5, 1, 1); disp(abs(X^2 - X/4 - 1) < 1e-15); disp(abs(L) < 1); disp(abs(K - X / 2 / (1 + X)) < 1e-15)",
       "true\ntrue\ntrue\n"},
      {"A = [1 2; 3 4]; B = eye(2); Q = [2 1; 1 2]; R = [3 1; 1 2]; [X, L, K] = dare(A, B, Q, R); disp(max(max(abs(A' * X * A - X - A' * X * B * inv(R + B' * X * B) * B' * X * A + Q))) < 1e-11 * 30); disp(max(max(abs(K - inv(R + B' * X * B) * B' * X * A))) < 1e-12)",
       "true\ntrue\n"},
      {"X = dare(0.5, [1 2], 1, 1)", "", kIncompatibleSize},
  };
  RunLangCases(cases);
}

// Mismatches are 20 for lyap, 21 for dlyap; the empty equation has the
// empty solution.
TEST(LinalgBuiltins2Language, Lyapunov) {
  const LangCase cases[] = {
      {"X = lyap(-1, 2)",
       "X =\n         1\n"},
      {"X = lyap(1, 2, 3)",
       "X =\n        -1\n"},
      {"X = lyap(1, [1 2; 3 4], [1 2])",
       "X =\n      0.25      -0.5\n"},
      {"X = lyap([-1 0; 0 -2], [1 2 3; 4 5 6])", "", kIncompatibleSize},
      {"X = lyap(1, [1 2; 3 4], [1 2 3])", "", kIncompatibleSize},
      {"X = lyap([], [])",
       "X =\n []\n"},
      {"X = lyap(1i, 1)", "", kWrongTypeBuiltin},
      {"A = [-2 1 0; 0 -3 1; 1 0 -4]; C = [1 2 3; 2 5 1; 3 1 6]; X = lyap(A, C); disp(max(max(abs(A * X + X * A' + C))) < 1e-13)",
       "true\n"},
      {"X = dlyap(0.5, 1)",
       "X =\n    1.3333\n"},
      {"X = dlyap(1, [1 2])", "", kBadSize},
      {"X = dlyap([1 2; 3 4], 1)", "", kBadSize},
      {"A = [0.5 0.1; -0.2 0.3]; C = [1 2; 3 4]; X = dlyap(A, C); disp(max(max(abs(A * X * A' - X + C))) < 1e-14)",
       "true\n"},
  };
  RunLangCases(cases);
}

// The optimum at a vertex; unbounded gives +Inf entries, infeasible NaN;
// variables without bounds are free; only real parts are read.
TEST(LinalgBuiltins2Language, Linprog) {
  const LangCase cases[] = {
      {"x = linprog([-1 -1], [1 2; 3 1], [4; 6])",
       "x =\n       1.6\n       1.2\n"},
      {"x = linprog([-1 -1], [1 -1], 1)",
       "x =\n       inf\n       inf\n"},
      {"x = linprog([1 1], [1 1; -1 -1], [-1; -1])",
       "x =\n       nan\n       nan\n"},
      {"x = linprog([1 1], [-1 0; 0 -1], [0; 0])",
       "x =\n         0\n         0\n"},
      {"x = linprog([1 1], [1 1], 1, [1; 2])",
       "x =\n       nan\n       nan\n"},
      {"x = linprog([-1 -1], [1 1], 10, [], [2; 3])",
       "x =\n         2\n         3\n"},
      {"x = linprog([1; 1], [1 1], 1)", "", kIncompatibleSize},
      {"x = linprog([1 1], [1 1], [1; 2])", "", kIncompatibleSize},
      {"x = linprog([1 1], [1 1], 1, [0; 0; 0])", "", kIncompatibleSize},
      {"x = linprog([1 1], [1 1], 1, [0; 0], [1; 1; 1])", "", kIncompatibleSize},
      {"x = linprog([-1-5i -1], [1 2; 3 1] + 7i, [4; 6])",
       "x =\n       1.6\n       1.2\n"},
      {"x = linprog('ab', [1 1], 1)", "", kWrongType},
      {"x = linprog([1 1], 'ab', 1)", "x =\n       inf\n       inf\n"},
      {"x = linprog([1 1], {1}, 1)", "", kWrongTypeBuiltin},
  };
  RunLangCases(cases);
}

// funm calls fun once per eigenvalue and is re-entered after each call,
// its state on the stack: it agrees with expm, works inside fun, and an
// error in fun unwinds it.
TEST(LinalgBuiltins2Language, Funm) {
  const LangCase cases[] = {
      {"A = [1 2; 3 4]; X = funm(A, @exp); disp(max(max(abs(X - expm(A)))) < 1e-12)",
       "true\n"},
      {"A = [1 2i; 0 3]; X = funm(A, @exp); disp(max(max(abs(X - expm(A)))) < 1e-12)",
       "true\n"},
      {"X = funm([4 0; 0 9], @sqrt)", "X =\n         2         0\n         0         3\n"},
      {"[X, e] = funm([4 1; 0 9], @sqrt); disp(X * X); disp(e < 1e-15)",
       "         4         1\n         0         9\ntrue\n"},
      {"[X, e] = funm([], @exp)", "X =\n []\ne =\n         0\n"},
      {"X = funm([1 0; 0 4], @(x) funm(x, @sqrt))", "X =\n         1         0\n         0         2\n"},
      {"X = funm([1 2; 3 4], @(x) [x x])", "", 22},  // non-vector array
      {"X = funm([1 2], @exp)", "", kNonSquare},
      {"try; X = funm([1 0; 0 2], @(x) x(2)); catch err; disp(err.message); end; disp(1)",
       "Index out of range (2) for variable 'x'\n         1\n"},
  };
  RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
