// The polynomial builtins written as OXE text: results, shapes, and the
// statuses of wrong arguments.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"
#include "numerics/builtin_support.h"

namespace oxe {
namespace {

TEST(Numerics, Polynomials) {
  // poly, polyval, roots, polyder and polyint.
  const test::LangCase cases[] = {
      // poly: roots, characteristic polynomials and their real or complex results
      {"x = poly([]), y = poly(5), z = poly([2 0; 0 3])",
       "x =\n         1\ny =\n         1        -5\nz =\n         1        -5         6\n"},
      {"x = poly(ones(2, 3))", "", kNonVector, "Non-vector array"},
      // Conjugate pairs give a real row; other complex roots keep it complex.
      {"x = poly([1+2i, 1-2i]), y = poly([1+2i, 2-2i])",
       "x =\n         1        -2         5\ny =\n       1               -3                6 +      2j\n"},
      {"x = poly([1 2; 3 4i])",
       "x =\n       1               -1 -      4j      -6 +      4j\n"},
      // A complex matrix keeps a complex row even when its imaginary parts are 0.
      {"x = poly([0 1i; 1i 0])",
       "x =\n       1                0                1         \n"},
      // A zero pivot in the reduction (a diagonal complex matrix) falls back to the eigenvalues.
      {"x = poly(diag([1i 2i]))",
       "x =\n       1                0 -      3j      -2         \n"},
      {"x = poly({1})", "", kWrongTypeBuiltin, "Wrong type"},
      // polyval: Horner's rule over any array, complex where p or x is
      {"x = polyval([], [1 2; 3 4]), y = polyval([1 2 3], []), z = polyval([1 2 3], 2), w = polyval([1i 0], 2)",
       "x =\n         0         0\n         0         0\ny =\n []\nz =\n        11\nw =\n       0 +      2j\n"},
      {"x = polyval([1; 0; -1], [2 3])",
       "x =\n         3         8\n"},
      {"x = polyval(ones(2), 1)", "", kNonVector, "Non-vector array"},
      // A character runs again as its code; a cell stays refused.
      {"x = polyval([1 2], 'a')", "x =\n        99\n"},
      {"x = polyval([1 2], {1})", "", kWrongTypeBuiltin, "Wrong type"},
      // roots: columns are polynomials, a row vector is one polynomial
      {"x = roots([1 -3 2]), y = roots([1 0 0]), z = roots(5), w = roots([])",
       "x =\n         2\n         1\ny =\n         0\n         0\nz =\n []\nw =\n []\n"},
      {"x = roots([1; -3; 2])",
       "x =\n         2\n         1\n"},
      {"x = roots([1 2; 1 3]), y = roots([1 2; 1 3], 2)",
       "x =\n        -1      -1.5\ny =\n        -2        -3\n"},
      {"x = roots([1 0 1])",
       "x =\n       0 +      1j\n       0 -      1j\n"},
      {"x = roots([1 2], 3)", "", kBadArg, "Bad argument"},
      {"x = roots([1 2], 1.5)", "", kNonIntArg, "Non-integer argument"},
      // Leading zeros lower the degree: a single polynomial has only the
      // roots of the rest (none for a constant); where polynomials share the
      // result's columns, the missing ones are roots at infinity. A zero
      // polynomial of several keeps its roots at 0.
      {"x = roots([0 1 -2]), y = roots([0; 0; 1; -3; 2]), z = roots([0 0 5]), w = roots([0 0 0])",
       "x =\n         2\ny =\n         2\n         1\nz =\n []\nw =\n []\n"},
      {"x = roots([0 0 1 0 1]), y = roots([0 1i -2])",
       "x =\n       0 +      1j\n       0 -      1j\ny =\n       0 -      2j\n"},
      {"x = roots([0 1 -3 2; 1 -3 2 0; 0 0 0 0; 0 0 0 7], 2)",
       "x =\n         2         2         0       inf\n         1         1         0       inf\n       inf         0         0       inf\n"},
      {"x = roots(int8([1 2]))", "x =\n        -2\n"},
      {"x = roots({1})", "", kWrongTypeBuiltin, "Wrong type"},
      // polyder: derivative, of a product, and of a quotient with two outputs
      {"x = polyder([3 2 1]), y = polyder(5), z = polyder([1 1], [1 -1]), w = polyder([])",
       "x =\n         6         2\ny =\n []\nz =\n         2         0\nw =\n []\n"},
      {"[n, d] = polyder([1], [1 1])",
       "n =\n        -1\nd =\n         1         2         1\n"},
      {"[n, d] = polyder([1 0 -1], [1 2])",
       "n =\n         1         4         1\nd =\n         1         4         4\n"},
      {"[n, d] = polyder([1 2 3])",
       "n =\n         2         2\nd =\n         1\n"},
      {"x = polyder([1i 1], [1 1])",
       "x =\n       0 +      2j       1 +      1j\n"},
      {"x = polyder(ones(2))", "", kNonVector, "Non-vector array"},
      // polyint: integral with a real or complex constant
      {"x = polyint([3 2 1]), y = polyint([3 2 1], 5), z = polyint([1], 2i), w = polyint([])",
       "x =\n         1         1         1         0\ny =\n         1         1         1         5\nz =\n       1                0 +      2j\nw =\n []\n"},
      {"x = polyint([2i; 1])",
       "x =\n       0 +      1j       1                0         \n"},
      {"x = polyint(ones(2))", "", kNonVector, "Non-vector array"},
      {"x = polyint({1})", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = polyint([1 2], [1 2])", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
