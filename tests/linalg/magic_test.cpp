// Magic squares of orders 0 to 30: the sums that make them magic, every
// value 1 .. n^2 once, and the small squares whose layout is known.
#include <gtest/gtest.h>

#include <vector>

#include "linalg/magic.h"

namespace oxe {
namespace {

std::vector<double> Square(int n) {
  std::vector<double> m(size_t(n) * n, -1);
  MagicSquare(m.data(), n);
  return m;
}

TEST(MagicSquare, EveryOrderFromThreeOnIsMagic) {
  for (int n = 1; n <= 30; ++n) {
    if (n == 2) continue;
    SCOPED_TRACE(n);
    const std::vector<double> m = Square(n);
    const double magic = n * (double(n) * n + 1) / 2;
    std::vector<int> seen(size_t(n) * n + 1, 0);
    double diagonal = 0, antidiagonal = 0;
    for (int i = 0; i < n; ++i) {
      double row = 0, column = 0;
      for (int j = 0; j < n; ++j) {
        row += m[i * n + j];
        column += m[j * n + i];
        const double v = m[i * n + j];
        ASSERT_TRUE(v >= 1 && v <= double(n) * n && v == int(v)) << v;
        ++seen[int(v)];
      }
      EXPECT_EQ(row, magic) << "row " << i;
      EXPECT_EQ(column, magic) << "column " << i;
      diagonal += m[i * n + i];
      antidiagonal += m[i * n + n - 1 - i];
    }
    EXPECT_EQ(diagonal, magic);
    EXPECT_EQ(antidiagonal, magic);
    for (int v = 1; v <= n * n; ++v) EXPECT_EQ(seen[v], 1) << "value " << v;
  }
}

TEST(MagicSquare, KnownLayouts) {
  EXPECT_EQ(Square(1), (std::vector<double>{1}));
  EXPECT_EQ(Square(2), (std::vector<double>{1, 3, 4, 2}));
  EXPECT_EQ(Square(3), (std::vector<double>{8, 1, 6, 3, 5, 7, 4, 9, 2}));
  EXPECT_EQ(Square(4), (std::vector<double>{16, 2, 3, 13, 5, 11, 10, 8, 9, 7, 6, 12, 4, 14, 15, 1}));
  // Order 0 writes nothing.
  double untouched = -1;
  MagicSquare(&untouched, 0);
  EXPECT_EQ(untouched, -1);
}

// The odd square goes into a block of a larger matrix by its row stride and
// touches nothing else.
TEST(MagicSquare, OddSquareWritesOnlyItsBlock) {
  std::vector<double> m(5 * 5, 0);
  OddMagicSquare(m.data() + 5 + 1, 3, 5);
  const std::vector<double> expected = {0, 0, 0, 0, 0,  //
                                        0, 8, 1, 6, 0,  //
                                        0, 3, 5, 7, 0,  //
                                        0, 4, 9, 2, 0,  //
                                        0, 0, 0, 0, 0};
  EXPECT_EQ(m, expected);
}

}  // namespace
}  // namespace oxe
