// Simplex linear programming: small problems with known optima, the bound
// transformations, phase 1, infeasible and unbounded problems, a problem
// that cycles without the perturbation, and termination on NaN.
#include "linalg/simplex.h"
#include "support/special_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace oxe {
namespace {

using test::kInf;
using test::kNaN;

struct Program {
  const char* name;
  int m, n;
  std::vector<double> A, b, c, lower, upper;
  std::vector<double> expected;  // x
};

struct Outcome {
  bool ok = false;
  std::vector<double> x;
};

Outcome Solve(const Program& p) {
  std::vector<double> scratch(size_t(SimplexScratchSize(p.m, p.n)), -7.0);
  Outcome o;
  o.x.assign(p.n, -99.0);
  o.ok = SimplexSolve(p.A.data(), p.b.data(), p.c.data(), p.m, p.n,
                      p.lower.empty() ? nullptr : p.lower.data(), int(p.lower.size()),
                      p.upper.empty() ? nullptr : p.upper.data(), int(p.upper.size()),
                      o.x.data(), scratch.data());
  return o;
}

void ExpectSame(double expected, double actual, const char* name, int j, double tolerance) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << name << " x" << j;
  } else if (std::isinf(expected)) {
    EXPECT_EQ(actual, expected) << name << " x" << j;
  } else {
    EXPECT_NEAR(actual, expected, tolerance) << name << " x" << j;
  }
}

TEST(SimplexSolve, KnownOptima) {
  const std::vector<Program> programs = {
      {"tie picks the first variable", 1, 2, {1, 1}, {1}, {1, 1}, {0, 0}, {}, {1, 0}},
      {"classic", 3, 2, {1, 0, 0, 2, 3, 2}, {4, 12, 18}, {3, 5}, {0, 0}, {}, {2, 6}},
      {"both bounds", 1, 2, {1, 1}, {10}, {1, 2}, {0, 1}, {4, 3}, {4, 3}},
      {"only an upper bound", 0, 1, {}, {}, {1}, {}, {5}, {5}},
      {"free variable goes negative", 1, 1, {-1}, {2}, {-1}, {}, {}, {-2}},
      {"phase 1 from a negative right-hand side", 1, 2, {-1, -1}, {-2}, {-1, -2}, {0, 0}, {},
       {2, 0}},
      {"infeasible", 2, 1, {1, -1}, {1, -2}, {1}, {0}, {}, {kNaN}},
      {"unbounded", 1, 2, {1, -1}, {1}, {1, 0}, {0, 0}, {}, {kInf, kInf}},
      {"unbounded below an upper bound", 0, 1, {}, {}, {-1}, {}, {5}, {-kInf}},
      {"no rows, nothing to gain", 0, 2, {}, {}, {-1, 0}, {0, 0}, {}, {0, 0}},
      {"no rows, unbounded", 0, 2, {}, {}, {0, 1}, {0, 0}, {}, {kInf, kInf}},
      // Cycles under the largest-coefficient rule without a perturbation.
      {"degenerate cycling example", 3, 4,
       {0.25, -8, -1, 9, 0.5, -12, -0.5, 3, 0, 0, 1, 0}, {0, 0, 1}, {0.75, -20, 0.5, -6},
       {0, 0, 0, 0}, {}, {1, 0, 1, 0}},
  };
  for (const Program& p : programs) {
    const Outcome o = Solve(p);
    ASSERT_TRUE(o.ok) << p.name;
    // The cycling example ends through the perturbation of b, which moves
    // the optimum by about 1e-7.
    const double tolerance = std::string(p.name).starts_with("degenerate") ? 1e-6 : 1e-9;
    for (int j = 0; j < p.n; ++j) ExpectSame(p.expected[j], o.x[j], p.name, j, tolerance);
  }
}

TEST(SimplexSolve, LeavesItsInputsAloneSoXMayShareC) {
  std::vector<double> A = {1, 0, 0, 2, 3, 2}, b = {4, 12, 18}, c = {3, 5}, lower = {0, 0};
  const std::vector<double> a0 = A, b0 = b;
  std::vector<double> scratch(size_t(SimplexScratchSize(3, 2)));
  ASSERT_TRUE(SimplexSolve(A.data(), b.data(), c.data(), 3, 2, lower.data(), 2, nullptr, 0,
                           c.data(), scratch.data()));
  EXPECT_NEAR(c[0], 2, 1e-12);
  EXPECT_NEAR(c[1], 6, 1e-12);
  EXPECT_EQ(A, a0);
  EXPECT_EQ(b, b0);
}

TEST(SimplexSolve, RandomFeasibleProgramsSatisfyTheirConstraints) {
  // A >= 0 with b > 0: x = 0 is feasible and the optimum is bounded.
  uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return double(state >> 11) * 0x1.0p-53;
  };
  for (int trial = 0; trial < 5; ++trial) {
    const int m = 12, n = 9;
    Program p{"random", m, n, {}, {}, {}, std::vector<double>(n, 0.0), {}, {}};
    for (int i = 0; i < m * n; ++i) p.A.push_back(next());
    for (int i = 0; i < m; ++i) p.b.push_back(1 + next());
    for (int j = 0; j < n; ++j) p.c.push_back(next() - 0.2);
    const Outcome o = Solve(p);
    ASSERT_TRUE(o.ok);
    double objective = 0.0;
    for (int j = 0; j < n; ++j) {
      EXPECT_GE(o.x[j], -1e-9);
      objective += p.c[j] * o.x[j];
    }
    for (int i = 0; i < m; ++i) {
      double row = 0.0;
      for (int j = 0; j < n; ++j) row += p.A[i * n + j] * o.x[j];
      EXPECT_LE(row, p.b[i] + 1e-9) << trial << " row " << i;
    }
    // No single coordinate step from the optimum improves while feasible:
    // compare with every vertex on an axis.
    for (int j = 0; j < n; ++j) {
      double reach = kInf;
      for (int i = 0; i < m; ++i) reach = std::min(reach, p.b[i] / p.A[i * n + j]);
      EXPECT_GE(objective, p.c[j] * reach - 1e-9) << trial << " axis " << j;
    }
  }
}

TEST(SimplexSolve, NaNInputEndsWithinTheIterationLimitsAndShowsInTheResult) {
  Program p{"nan", 2, 2, {1, kNaN, 1, 1}, {1, 2}, {1, 1}, {0, 0}, {}, {}};
  Program q{"nan rhs", 2, 2, {1, 1, 1, -1}, {kNaN, -1}, {1, 1}, {0, 0}, {}, {}};
  Program r{"nan cost", 2, 2, {1, 1, 1, -1}, {1, 1}, {kNaN, 1}, {}, {}, {}};
  // The NaN reaches the variables it touches and no further; the solver
  // still answers that it ended within its limits.
  const Outcome a = Solve(p), b = Solve(q), c = Solve(r);
  EXPECT_TRUE(a.ok && b.ok && c.ok);
  EXPECT_TRUE(std::isnan(a.x[0]));
  EXPECT_EQ(a.x[1], 0);
  EXPECT_TRUE(std::isnan(b.x[0]) && std::isnan(b.x[1]));
  EXPECT_EQ(c.x[0], 0);
  EXPECT_EQ(c.x[1], 1);
}

}  // namespace
}  // namespace oxe
