// The LAPACK-backed builtins through OXE text: each one's edge cases.
#include <gtest/gtest.h>

#include "builtins/lapack/lapack_edge_cases.h"
#include "engine/vm/scalar_runs.h"
#include "engine/vm/vm.h"
#include "lapack_support.h"

namespace oxe::test {
namespace {

// The records of `*`, `/` and `\` on a small real array and a real scalar,
// which the machine computes where the operands lie as the records promise
// to: the same answers as the records' own, each case run with the fast
// paths on and off (and loops run instruction by instruction).
const LangCase kScalarFactors[] = {
    {"v = [1 2 3]; w = v * 2, x = 2 * v, y = v / 4, z = 4 \\ v",
     "w =\n         2         4         6\nx =\n         2         4         6\n"
     "y =\n      0.25       0.5      0.75\nz =\n      0.25       0.5      0.75\n"},
    {"A = [1 2 3; 4 5 6]; B = A' * -1, C = 10 \\ A", "B =\n        -1        -4\n        -2        -5\n        -3        -6\n"
     "C =\n       0.1       0.2       0.3\n       0.4       0.5       0.6\n"},
    {"x = [0 -0 Inf NaN] * -1, y = 1 ./ ([0 -0] * -1), z = [1 -1 0] / 0, u = 0 \\ [1 -1 0]",
     "x =\n         0         0      -inf       nan\ny =\n      -inf       inf\n"
     "z =\n       inf      -inf       nan\nu =\n       inf      -inf       nan\n"},
    {"x = [3 6] / 10 == [0.3 0.6], y = [1 2] * 0.1 == [0.1 0.2]", "x =\n T T\ny =\n T T\n"},
    // Either side of the bound of the arrays taken in place.
    {"x = (1:256) * 3; y = (1:257) / 2; disp([sum(x) sum(y)])", "     98688   16576.5\n"},
    // Other classes, complex values and empty arrays are the records'.
    {"x = int8([1 2]) * 2; y = [1 2] * int8(2); z = single([1 2]) / 2; disp({class(x), class(y), class(z)})",
     " {'double','double','double'}\n"},
    {"x = [1 2i] * 2, y = [1 2] / 2i, z = zeros(1, 0) * 2", "x =\n       2                0 +      4j\n"
     "y =\n       0 -    0.5j       0 -      1j\nz =\n []\n"},
    // A scalar divided by an array, or an array dividing a scalar, solves a
    // system; two arrays make a product.
    {"x = 2 / [1 2]", "", kIncompatibleSize, "Incompatible size"},
    {"y = [1 2] \\ 2, z = [1 2] * [3; 4]", "y =\n       0.4\n       0.8\nz =\n        11\n"},
    {"v = [1 2 3]; s = 0; for k = 1:300, w = v * k; u = w / 2; s = s + u(2); end, s, w",
     "s =\n     45150\nw =\n       300       600       900\n"},
};

TEST(LapackEdges, ScalarFactorsOfSmallArraysAsTheRecordsGiveThem) {
  RunLangCases(kScalarFactors, &RegisterLapack);
  LangRun general;
  general.setUp = [](TestEngine& engine, OxeSession&) { RegisterLapack(engine); };
  general.run = [](TestEngine&, OxeSession& session, const std::string& text) {
    SetFastPathsEnabled(false);
    SetScalarRunsEnabled(false);
    const OxeOutcome outcome = session.Run(text);
    SetFastPathsEnabled(true);
    SetScalarRunsEnabled(true);
    return outcome;
  };
  RunLangCases(kScalarFactors, general);
}

TEST(LapackEdges, ProductsAndDivisions) { RunLangCases(kLapackProducts, &RegisterLapack); }

TEST(LapackEdges, Factors) { RunLangCases(kLapackFactors, &RegisterLapack); }

TEST(LapackEdges, Decompositions) { RunLangCases(kLapackDecompositions, &RegisterLapack); }

}  // namespace
}  // namespace oxe::test
