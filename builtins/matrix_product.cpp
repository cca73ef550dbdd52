// The products run in i-k-j order: row i of C is updated with A[i][k] times
// row k of B for ascending k, so B and C are read row by row while every
// element still sees its terms in ascending k. Large B are taken in blocks
// of columns that stay in cache; a block of columns changes no element's
// sequence of operations.
#include "builtins/matrix_product.h"

#include <algorithm>
#include <cstddef>

namespace oxe {
namespace {

using Index = std::ptrdiff_t;

// Columns per block: a block of B rows (kColumnBlock doubles each) for all k
// stays in the second-level cache for moderate n.
constexpr Index kColumnBlock = 256;

}  // namespace

void MultiplyRealMatrices(int m, int n, int p, const double* a, const double* b, double* c) {
  const Index M = m, N = n, P = p;
  for (Index j0 = 0; j0 < P; j0 += kColumnBlock) {
    const Index j1 = std::min(P, j0 + kColumnBlock);
    for (Index i = 0; i < M; ++i) {
      double* row = c + i * P;
      const double* ai = a + i * N;
      for (Index k = 0; k < N; ++k) {
        const double x = ai[k];
        const double* bk = b + k * P;
        for (Index j = j0; j < j1; ++j) row[j] += x * bk[j];
      }
    }
  }
}

void MultiplyComplexMatrices(int m, int n, int p, const double* a, const double* b, double* c) {
  const Index M = m, N = n, P = p;
  const double* aIm = a + M * N;
  const double* bIm = b + N * P;
  double* cIm = c + M * P;
  for (Index j0 = 0; j0 < P; j0 += kColumnBlock) {
    const Index j1 = std::min(P, j0 + kColumnBlock);
    for (Index i = 0; i < M; ++i) {
      double* re = c + i * P;
      double* im = cIm + i * P;
      for (Index k = 0; k < N; ++k) {
        const double xr = a[i * N + k], xi = aIm[i * N + k];
        const double* br = b + k * P;
        const double* bi = bIm + k * P;
        for (Index j = j0; j < j1; ++j) {
          re[j] += xr * br[j] - xi * bi[j];
          im[j] += xr * bi[j] + xi * br[j];
        }
      }
    }
  }
}

}  // namespace oxe
