// The product kernels against a plain triple loop that accumulates every
// element from zero in ascending k: the results must agree bit for bit for
// shapes on both sides of the tile and block sizes.
#include "builtins/matrix_product.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace oxe {
namespace {

std::vector<double> Random(size_t count, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(count);
  for (double& x : v) x = dist(gen);
  return v;
}

struct Shape {
  int m, n, p;
};
const Shape kShapes[] = {{1, 1, 1}, {3, 5, 2},   {4, 4, 4},    {5, 3, 9},    {8, 7, 12},
                         {9, 300, 7}, {6, 257, 13}, {5, 2, 600}, {13, 513, 5}, {0, 3, 4}};

TEST(MatrixProduct, RealKernelMatchesAscendingSums) {
  for (const Shape& s : kShapes) {
    const std::vector<double> a = Random(size_t(s.m) * s.n, 1), b = Random(size_t(s.n) * s.p, 2);
    std::vector<double> c(size_t(s.m) * s.p, 0.0);
    MultiplyRealMatrices(s.m, s.n, s.p, a.data(), b.data(), c.data());
    for (int i = 0; i < s.m; ++i)
      for (int j = 0; j < s.p; ++j) {
        double sum = 0;
        for (int k = 0; k < s.n; ++k) sum += a[i * s.n + k] * b[k * s.p + j];
        ASSERT_EQ(std::memcmp(&sum, &c[i * s.p + j], sizeof sum), 0)
            << s.m << "x" << s.n << "x" << s.p << " at " << i << "," << j;
      }
  }
}

TEST(MatrixProduct, ComplexKernelMatchesAscendingSums) {
  for (const Shape& s : kShapes) {
    const size_t an = size_t(s.m) * s.n, bn = size_t(s.n) * s.p, cn = size_t(s.m) * s.p;
    const std::vector<double> a = Random(2 * an, 3), b = Random(2 * bn, 4);
    std::vector<double> c(2 * cn, 0.0);
    MultiplyComplexMatrices(s.m, s.n, s.p, a.data(), b.data(), c.data());
    for (int i = 0; i < s.m; ++i)
      for (int j = 0; j < s.p; ++j) {
        double re = 0, im = 0;
        for (int k = 0; k < s.n; ++k) {
          const double ar = a[i * s.n + k], ai = a[an + i * s.n + k];
          const double br = b[k * s.p + j], bi = b[bn + k * s.p + j];
          re += ar * br - ai * bi;
          im += ar * bi + ai * br;
        }
        ASSERT_EQ(re, c[i * s.p + j]) << s.m << "x" << s.n << "x" << s.p;
        ASSERT_EQ(im, c[cn + i * s.p + j]) << s.m << "x" << s.n << "x" << s.p;
      }
  }
}

// Products with infinities and NaN are not skipped: 0 * Inf is NaN.
TEST(MatrixProduct, SpecialValuesPropagate) {
  const double inf = std::numeric_limits<double>::infinity();
  const double a[8] = {0, 1, 2, 3, 4, 5, 6, 7};  // 4x2
  const double b[8] = {inf, 0, 0, 0, 0, 0, 0, 1};  // 2x4
  double c[16] = {};
  MultiplyRealMatrices(4, 2, 4, a, b, c);
  EXPECT_TRUE(std::isnan(c[0]));  // 0 * Inf
  EXPECT_EQ(c[4], inf);
  EXPECT_EQ(c[3], 1);
}

}  // namespace
}  // namespace oxe
