// The products run in i-k-j order: rows of C are updated with A[i][k] times
// row k of B for ascending k, so B and C are read row by row while every
// element still sees its terms in ascending k. Tiles of four by four
// elements of C stay in registers over a block of k, and B is taken in
// blocks of columns and of k that stay in cache: the blocks of k are visited
// in ascending order, so no element's sequence of operations changes.
#include "builtins/matrix_product.h"

#include <algorithm>
#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace oxe {
namespace {

using Index = std::ptrdiff_t;

constexpr Index kColumnBlock = 512;
constexpr Index kDepthBlock = 256;  // 8 KiB of packed B per tile

// Four rows of C by four columns, terms k in [k0, k1): the 16 elements are
// loaded once, each receives its products in ascending k (a multiply, then
// an add), and they are stored back. Keeping them in registers changes no
// element's sequence of operations.
// `b` holds the four columns of B packed, four doubles per k from k0 on.
inline void Tile4x4(const double* a, Index N, const double* b, Index P, double* c, Index k0,
                    Index k1) {
#ifdef __SSE2__
  double* c0 = c;
  double* c1 = c0 + P;
  double* c2 = c1 + P;
  double* c3 = c2 + P;
  __m128d r00 = _mm_loadu_pd(c0), r01 = _mm_loadu_pd(c0 + 2);
  __m128d r10 = _mm_loadu_pd(c1), r11 = _mm_loadu_pd(c1 + 2);
  __m128d r20 = _mm_loadu_pd(c2), r21 = _mm_loadu_pd(c2 + 2);
  __m128d r30 = _mm_loadu_pd(c3), r31 = _mm_loadu_pd(c3 + 2);
  for (Index k = k0; k < k1; ++k) {
    const double* bk = b + 4 * (k - k0);
    const __m128d v0 = _mm_loadu_pd(bk), v1 = _mm_loadu_pd(bk + 2);
    const __m128d x0 = _mm_set1_pd(a[k]), x1 = _mm_set1_pd(a[N + k]);
    const __m128d x2 = _mm_set1_pd(a[2 * N + k]), x3 = _mm_set1_pd(a[3 * N + k]);
    r00 = _mm_add_pd(r00, _mm_mul_pd(x0, v0));
    r01 = _mm_add_pd(r01, _mm_mul_pd(x0, v1));
    r10 = _mm_add_pd(r10, _mm_mul_pd(x1, v0));
    r11 = _mm_add_pd(r11, _mm_mul_pd(x1, v1));
    r20 = _mm_add_pd(r20, _mm_mul_pd(x2, v0));
    r21 = _mm_add_pd(r21, _mm_mul_pd(x2, v1));
    r30 = _mm_add_pd(r30, _mm_mul_pd(x3, v0));
    r31 = _mm_add_pd(r31, _mm_mul_pd(x3, v1));
  }
  _mm_storeu_pd(c0, r00), _mm_storeu_pd(c0 + 2, r01);
  _mm_storeu_pd(c1, r10), _mm_storeu_pd(c1 + 2, r11);
  _mm_storeu_pd(c2, r20), _mm_storeu_pd(c2 + 2, r21);
  _mm_storeu_pd(c3, r30), _mm_storeu_pd(c3 + 2, r31);
#else
  for (Index r = 0; r < 4; ++r)
    for (Index j = 0; j < 4; ++j) {
      double sum = c[r * P + j];
      for (Index k = k0; k < k1; ++k) sum += a[r * N + k] * b[4 * (k - k0) + j];
      c[r * P + j] = sum;
    }
#endif
}

// Rows [0, M) of C, columns [j0, j1), terms k in [k0, k1) (at most
// kDepthBlock of them). Each tile of four columns of B is first packed into
// a small buffer on the machine stack, so the tiles read it in sequence.
void RealBlock(Index M, Index j0, Index j1, Index k0, Index k1, Index N, Index P,
               const double* a, const double* b, double* c) {
  const Index jTiles = j0 + (j1 - j0) / 4 * 4;
  const Index mTiles = M / 4 * 4;
  alignas(16) double packed[4 * kDepthBlock];
  for (Index j = j0; j < jTiles; j += 4) {
    for (Index k = k0; k < k1; ++k)
      for (Index t = 0; t < 4; ++t) packed[4 * (k - k0) + t] = b[k * P + j + t];
    for (Index i = 0; i < mTiles; i += 4) Tile4x4(a + i * N, N, packed, P, c + i * P + j, k0, k1);
  }
  // The rows and columns that do not fill a tile.
  for (Index i = 0; i < M; ++i) {
    double* __restrict row = c + i * P;
    const Index from = i < mTiles ? jTiles : j0;
    for (Index k = k0; k < k1; ++k) {
      const double x = a[i * N + k];
      const double* __restrict bk = b + k * P;
#pragma GCC ivdep
      for (Index j = from; j < j1; ++j) row[j] += x * bk[j];
    }
  }
}

}  // namespace

void MultiplyRealMatrices(int m, int n, int p, const double* a, const double* b, double* c) {
  const Index M = m, N = n, P = p;
  for (Index j0 = 0; j0 < P; j0 += kColumnBlock) {
    const Index j1 = std::min(P, j0 + kColumnBlock);
    for (Index k0 = 0; k0 < N; k0 += kDepthBlock)
      RealBlock(M, j0, j1, k0, std::min(N, k0 + kDepthBlock), N, P, a, b, c);
  }
}

void MultiplyComplexMatrices(int m, int n, int p, const double* a, const double* b, double* c) {
  const Index M = m, N = n, P = p;
  const double* aIm = a + M * N;
  const double* bIm = b + N * P;
  double* cIm = c + M * P;
  for (Index j0 = 0; j0 < P; j0 += kColumnBlock) {
    const Index j1 = std::min(P, j0 + kColumnBlock);
    for (Index k0 = 0; k0 < N; k0 += kDepthBlock) {
      const Index k1 = std::min(N, k0 + kDepthBlock);
      for (Index i = 0; i < M; ++i) {
        double* __restrict re = c + i * P;
        double* __restrict im = cIm + i * P;
        for (Index k = k0; k < k1; ++k) {
          const double xr = a[i * N + k], xi = aIm[i * N + k];
          const double* __restrict br = b + k * P;
          const double* __restrict bi = bIm + k * P;
#pragma GCC ivdep
          for (Index j = j0; j < j1; ++j) {
            re[j] += xr * br[j] - xi * bi[j];
            im[j] += xr * bi[j] + xi * br[j];
          }
        }
      }
    }
  }
}

}  // namespace oxe
