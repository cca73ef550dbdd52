// The LAPACK-backed builtins through OXE text: each one's edge cases.
#include <gtest/gtest.h>

#include "builtins/lapack/lapack_edge_cases.h"
#include "lapack_support.h"

namespace oxe::test {
namespace {

TEST(LapackEdges, ProductsAndDivisions) { RunLangCases(kLapackProducts, &RegisterLapack); }

TEST(LapackEdges, Factors) { RunLangCases(kLapackFactors, &RegisterLapack); }

TEST(LapackEdges, Decompositions) { RunLangCases(kLapackDecompositions, &RegisterLapack); }

}  // namespace
}  // namespace oxe::test
