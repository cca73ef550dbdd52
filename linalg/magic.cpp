// Magic squares: the Siamese construction for odd orders, four shifted odd
// quadrants with a few exchanged columns for orders 2 mod 4, and the
// complement pattern for multiples of 4.
#include "linalg/magic.h"

#include <utility>

namespace oxe {
namespace {

int Wrap(int i, int m) { return ((i % m) + m) % m; }

void SwapElements(double* M, int stride, int r1, int c1, int r2, int c2) {
  std::swap(M[r1 * stride + c1], M[r2 * stride + c2]);
}

// Orders 2 mod 4: quadrants A (top left), C (top right), D (bottom left)
// and B (bottom right) hold the odd square of order m shifted by 0, 2m^2,
// 3m^2 and m^2; exchanging a few columns between the halves balances the
// rows and diagonals.
void SinglyEvenSquare(double* M, int n) {
  const int m = n / 2, k = (m - 1) / 2;
  OddMagicSquare(M, m, n);
  const double shift = double(m) * m;
  for (int r = 0; r < m; ++r) {
    for (int c = 0; c < m; ++c) {
      const double a = M[r * n + c];
      M[r * n + c + m] = a + 2 * shift;
      M[(r + m) * n + c] = a + 3 * shift;
      M[(r + m) * n + c + m] = a + shift;
    }
  }
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < k; ++c) SwapElements(M, n, r, c, r + m, c);
  // The middle row exchanges columns 1 .. k instead of 0 .. k-1.
  SwapElements(M, n, k, 0, m + k, 0);
  SwapElements(M, n, k, k, m + k, k);
  for (int r = 0; r < m; ++r)
    for (int c = n - (m - 3) / 2; c < n; ++c) SwapElements(M, n, r, c, r + m, c);
}

void DoublyEvenSquare(double* M, int n) {
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const bool rowBand = (i + 1) % 4 < 2, columnBand = (j + 1) % 4 < 2;
      const double ascending = double(i) * n + j + 1;
      M[i * n + j] = rowBand != columnBand ? ascending : double(n) * n + 1 - ascending;
    }
  }
}

}  // namespace

void OddMagicSquare(double* M, int m, int stride) {
  int r = 0, c = (m - 1) / 2;
  for (int k = 0; k < m; ++k) {
    for (int j = 0; j < m; ++j) {
      M[r * stride + c] = double(k) * m + j + 1;
      r = Wrap(r - 1, m);
      c = Wrap(c + 1, m);
    }
    r = Wrap(r + 2, m);
    c = Wrap(c - 1, m);
  }
}

void MagicSquare(double* M, int n) {
  if (n <= 0) return;
  if (n % 2 == 1) OddMagicSquare(M, n, n);
  else if (n % 4 == 2) SinglyEvenSquare(M, n);
  else DoublyEvenSquare(M, n);
}

}  // namespace oxe
