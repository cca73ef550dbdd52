// Small dense-matrix helpers for the kernel tests: fixed-seed random
// matrices, products, norms and the residuals of factorisations. Plain
// vectors, clarity over speed; the kernels themselves are what is tested.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace oxe::test {

struct Matrix {
  int rows = 0;
  int cols = 0;
  std::vector<double> a;

  Matrix() = default;
  Matrix(int r, int c) : rows(r), cols(c), a(static_cast<size_t>(r) * c, 0.0) {}
  double& operator()(int i, int j) { return a[static_cast<size_t>(i) * cols + j]; }
  double operator()(int i, int j) const { return a[static_cast<size_t>(i) * cols + j]; }
  double* data() { return a.data(); }
};

// The size of a matrix a table of cases runs over.
struct Shape {
  int m;
  int n;
};

// A complex matrix as its two planes.
struct CMatrix {
  Matrix re;
  Matrix im;
  CMatrix() = default;
  CMatrix(int r, int c) : re(r, c), im(r, c) {}
  CMatrix(Matrix r, Matrix i) : re(std::move(r)), im(std::move(i)) {}
};

// Deterministic generator (splitmix64), the same sequence on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [-1, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-52 - 1.0; }

 private:
  uint64_t state_;
};

inline Matrix RandomMatrix(int rows, int cols, uint64_t seed) {
  Random rng(seed);
  Matrix m(rows, cols);
  for (double& x : m.a) x = rng.Uniform();
  return m;
}

inline CMatrix RandomComplexMatrix(int rows, int cols, uint64_t seed) {
  return {RandomMatrix(rows, cols, seed), RandomMatrix(rows, cols, seed + 7919)};
}

inline Matrix Identity(int n) {
  Matrix m(n, n);
  for (int i = 0; i < n; ++i) m(i, i) = 1.0;
  return m;
}

inline Matrix Transpose(const Matrix& m) {
  Matrix t(m.cols, m.rows);
  for (int i = 0; i < m.rows; ++i) {
    for (int j = 0; j < m.cols; ++j) t(j, i) = m(i, j);
  }
  return t;
}

inline Matrix Multiply(const Matrix& x, const Matrix& y) {
  Matrix p(x.rows, y.cols);
  for (int i = 0; i < x.rows; ++i) {
    for (int k = 0; k < x.cols; ++k) {
      const double f = x(i, k);
      for (int j = 0; j < y.cols; ++j) p(i, j) += f * y(k, j);
    }
  }
  return p;
}

inline Matrix Subtract(const Matrix& x, const Matrix& y) {
  Matrix d = x;
  for (size_t i = 0; i < d.a.size(); ++i) d.a[i] -= y.a[i];
  return d;
}

inline double Norm(const Matrix& m) {
  double s = 0.0;
  for (double x : m.a) s += x * x;
  return std::sqrt(s);
}

inline CMatrix ConjugateTranspose(const CMatrix& m) {
  CMatrix t;
  t.re = Transpose(m.re);
  t.im = Transpose(m.im);
  for (double& x : t.im.a) x = -x;
  return t;
}

inline CMatrix Multiply(const CMatrix& x, const CMatrix& y) {
  CMatrix p;
  p.re = Subtract(Multiply(x.re, y.re), Multiply(x.im, y.im));
  p.im = Multiply(x.re, y.im);
  const Matrix cross = Multiply(x.im, y.re);
  for (size_t i = 0; i < p.im.a.size(); ++i) p.im.a[i] += cross.a[i];
  return p;
}

inline CMatrix Subtract(const CMatrix& x, const CMatrix& y) {
  return {Subtract(x.re, y.re), Subtract(x.im, y.im)};
}

inline double Norm(const CMatrix& m) {
  const double r = Norm(m.re), i = Norm(m.im);
  return std::sqrt(r * r + i * i);
}

// ||Q^T Q - I|| for a real square Q.
inline double OrthogonalityError(const Matrix& q) {
  return Norm(Subtract(Multiply(Transpose(q), q), Identity(q.rows)));
}

// ||Q^H Q - I|| for a complex square Q.
inline double UnitarityError(const CMatrix& q) {
  CMatrix id(q.re.rows, q.re.cols);
  id.re = Identity(q.re.rows);
  return Norm(Subtract(Multiply(ConjugateTranspose(q), q), id));
}

// ||A - Q T Q^T||.
inline double SimilarityResidual(const Matrix& a, const Matrix& q, const Matrix& t) {
  return Norm(Subtract(a, Multiply(Multiply(q, t), Transpose(q))));
}

// ||A - Q T Q^H||.
inline double SimilarityResidual(const CMatrix& a, const CMatrix& q, const CMatrix& t) {
  return Norm(Subtract(a, Multiply(Multiply(q, t), ConjugateTranspose(q))));
}

constexpr double kEps = 2.220446049250313e-16;

// An eigenvalue as a (real, imaginary) pair.
using Eigenvalue = std::pair<double, double>;

// The largest distance from an expected eigenvalue to its partner when the
// two lists are paired greedily (each actual value used once).
inline double SpectrumDistance(std::vector<Eigenvalue> expected, std::vector<Eigenvalue> actual) {
  if (expected.size() != actual.size()) return INFINITY;
  double worst = 0.0;
  for (const Eigenvalue& e : expected) {
    size_t best = actual.size();
    double bestDistance = INFINITY;
    for (size_t i = 0; i < actual.size(); ++i) {
      const double dist = std::hypot(actual[i].first - e.first, actual[i].second - e.second);
      if (dist < bestDistance) {
        bestDistance = dist;
        best = i;
      }
    }
    if (best == actual.size()) return INFINITY;
    worst = std::max(worst, bestDistance);
    actual.erase(actual.begin() + static_cast<ptrdiff_t>(best));
  }
  return worst;
}

inline std::vector<Eigenvalue> Pairs(const std::vector<double>& wr, const std::vector<double>& wi) {
  std::vector<Eigenvalue> out;
  for (size_t i = 0; i < wr.size(); ++i) out.emplace_back(wr[i], wi[i]);
  return out;
}

// The sizes the property tables sweep: 1 to 60 and one of 200.
inline std::vector<int> PropertySizes() {
  std::vector<int> sizes;
  for (int n = 1; n <= 60; ++n) sizes.push_back(n);
  sizes.push_back(200);
  return sizes;
}

}  // namespace oxe::test
