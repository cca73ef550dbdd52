// Floating element-wise arithmetic in the double and single classes. Every
// element is computed in double; a single result is rounded on store.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>
#include <utility>

#include "builtins/arithmetic.h"
#include "builtins/elementwise_internal.h"
#include "engine/values/values.h"

namespace oxe::elementwise {
namespace {

// --- Reading operands ----------------------------------------------------------------

template <typename S>
void IntegersToDoubles(const void* plane, int first, int count, bool single, double* out) {
  const S* p = static_cast<const S*>(plane) + first;
  // A conversion to single rounds each element once, so a single operation
  // sees the values the single class holds.
  if (single)
    for (int k = 0; k < count; ++k) out[k] = static_cast<float>(p[k]);
  else
    for (int k = 0; k < count; ++k) out[k] = static_cast<double>(p[k]);
}

void ReadIntegers(int32_t code, const void* plane, int first, int count, bool single,
                  double* out) {
  switch (code) {
    case ELEM_INT8: return IntegersToDoubles<int8_t>(plane, first, count, single, out);
    case ELEM_INT16: return IntegersToDoubles<int16_t>(plane, first, count, single, out);
    case ELEM_INT32: return IntegersToDoubles<int32_t>(plane, first, count, single, out);
    case ELEM_INT64: return IntegersToDoubles<int64_t>(plane, first, count, single, out);
    case ELEM_UINT8: return IntegersToDoubles<uint8_t>(plane, first, count, single, out);
    case ELEM_UINT16: return IntegersToDoubles<uint16_t>(plane, first, count, single, out);
    case ELEM_UINT32: return IntegersToDoubles<uint32_t>(plane, first, count, single, out);
    default: return IntegersToDoubles<uint64_t>(plane, first, count, single, out);
  }
}

// --- Real operations -------------------------------------------------------------------

struct Add {
  static constexpr bool kCommutes = true;
  double operator()(double a, double b) const { return a + b; }
  static __m128d Pair(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
};
struct Subtract {
  static constexpr bool kCommutes = false;
  double operator()(double a, double b) const { return a - b; }
  static __m128d Pair(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
};
struct Multiply {
  static constexpr bool kCommutes = true;
  double operator()(double a, double b) const { return a * b; }
  static __m128d Pair(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
};
struct Divide {
  static constexpr bool kCommutes = false;
  double operator()(double a, double b) const { return a / b; }
  static __m128d Pair(__m128d a, __m128d b) { return _mm_div_pd(a, b); }
};
struct Remainder {
  static constexpr bool kCommutes = false;
  double operator()(double a, double b) const { return RemainderOfReals(a, b); }
};
struct Modulus {
  static constexpr bool kCommutes = false;
  double operator()(double a, double b) const { return ModulusOfReals(a, b); }
};

// The four basic operations take two elements at a time: the same IEEE
// operation on each, so the results are those of the one-element loop. The
// output may be one of the operands (an operation in place), or start below
// it: each pair is read before it, or anything below it, is written.
template <typename Op>
constexpr bool kPairs = requires(__m128d a) { Op::Pair(a, a); };

template <typename Op>
void RealKernel(const FloatBlock& b) {
  const Op op;
  double* out = b.outRe;
  const int n = b.n;
  int i = 0;
  if (b.xs && b.ys) {
    if constexpr (kPairs<Op>)
      for (; i + 2 <= n; i += 2)
        _mm_storeu_pd(out + i, Op::Pair(_mm_loadu_pd(b.xr + i), _mm_loadu_pd(b.yr + i)));
    for (; i < n; ++i) out[i] = op(b.xr[i], b.yr[i]);
  } else if (b.xs) {
    const double y = b.yr[0];  // the scalar is held aside
    if constexpr (kPairs<Op>)
      for (const __m128d yy = _mm_set1_pd(y); i + 2 <= n; i += 2)
        _mm_storeu_pd(out + i, Op::Pair(_mm_loadu_pd(b.xr + i), yy));
    for (; i < n; ++i) out[i] = op(b.xr[i], y);
  } else if (b.ys) {
    const double x = b.xr[0];
    if constexpr (Op::kCommutes) {
      if constexpr (kPairs<Op>)
        for (const __m128d xx = _mm_set1_pd(x); i + 2 <= n; i += 2)
          _mm_storeu_pd(out + i, Op::Pair(_mm_loadu_pd(b.yr + i), xx));
      for (; i < n; ++i) out[i] = op(b.yr[i], x);
    } else {
      if constexpr (kPairs<Op>)
        for (const __m128d xx = _mm_set1_pd(x); i + 2 <= n; i += 2)
          _mm_storeu_pd(out + i, Op::Pair(xx, _mm_loadu_pd(b.yr + i)));
      for (; i < n; ++i) out[i] = op(x, b.yr[i]);
    }
  } else {
    for (int i = 0; i < n; ++i) out[i] = op(b.xr[0], b.yr[0]);
  }
}

// --- Complex operations ------------------------------------------------------------------
// x = a + bi, y = c + di; a real operand has no imaginary part to read (xc or
// yc false), which keeps the sign of a zero and keeps NaNs out of the part
// that it would not touch.

// Smith's method: the larger of |c| and |d| divides, so that no square of the
// divisor overflows.
void ComplexDivide(double a, double b, double c, double d, double* re, double* im) {
  if (std::fabs(d) < std::fabs(c) || std::isnan(c) || std::isnan(d)) {
    const double r = d / c, t = 1 / (c + d * r);
    *re = (r * b + a) * t;
    *im = (b - r * a) * t;
  } else if (d == 0) {
    // Then c is 0 too: a zero divisor.
    if (b == 0) {
      *re = a / c;
      *im = 0;
    } else {
      *re = *im = c / c;  // NaN
    }
  } else {
    const double r = c / d, t = 1 / (c * r + d);
    *re = (r * a + b) * t;
    *im = (r * b - a) * t;
  }
}

struct ComplexAdd {
  static constexpr bool kCommutes = true;
  void operator()(double a, double b, bool xc, double c, double d, bool yc, double* re,
                  double* im) const {
    *re = a + c;
    *im = xc && yc ? b + d : xc ? b : d;
  }
};
struct ComplexSubtract {
  static constexpr bool kCommutes = false;
  void operator()(double a, double b, bool xc, double c, double d, bool yc, double* re,
                  double* im) const {
    *re = a - c;
    *im = xc && yc ? b - d : xc ? b : -d;
  }
};
struct ComplexMultiply {
  static constexpr bool kCommutes = true;
  void operator()(double a, double b, bool xc, double c, double d, bool yc, double* re,
                  double* im) const {
    if (xc && yc) {
      *re = a * c - b * d;
      *im = a * d + b * c;
    } else if (xc) {
      *re = a * c;
      *im = b * c;
    } else {
      *re = a * c;
      *im = a * d;
    }
  }
};
struct ComplexDivideOp {
  static constexpr bool kCommutes = false;
  void operator()(double a, double b, bool xc, double c, double d, bool yc, double* re,
                  double* im) const {
    if (yc) {
      ComplexDivide(a, xc ? b : 0, c, d, re, im);
    } else {
      *re = a / c;
      *im = b / c;
    }
  }
};

template <typename Op>
void ComplexKernel(const FloatBlock& block) {
  const Op op;
  const double *xr = block.xr, *xi = block.xi, *yr = block.yr, *yi = block.yi;
  int xs = block.xs, ys = block.ys;
  if (Op::kCommutes && xs == 0 && ys != 0) {
    // The scalar goes second, where it is held aside.
    std::swap(xr, yr);
    std::swap(xi, yi);
    std::swap(xs, ys);
  }
  const bool xc = xi != nullptr, yc = yi != nullptr;
  for (int i = 0; i < block.n; ++i) {
    const int j = i * xs, k = i * ys;
    op(xr[j], xc ? xi[j] : 0.0, xc, yr[k], yc ? yi[k] : 0.0, yc, &block.outRe[i],
       &block.outIm[i]);
  }
}

}  // namespace

const double* ReadPlane(const Operand& o, const void* plane, int start, int n, bool single,
                        double* buffer) {
  if (plane == nullptr) return nullptr;
  const int first = start * o.step;
  const int count = o.step ? n : 1;
  if (o.code == ELEM_DOUBLE) return static_cast<const double*>(plane) + first;
  if (o.code == ELEM_SINGLE) {
    const float* p = static_cast<const float*>(plane) + first;
    for (int k = 0; k < count; ++k) buffer[k] = p[k];
    return buffer;
  }
  ReadIntegers(o.code, plane, first, count, single, buffer);
  return buffer;
}

FloatKernel ArithmeticKernel(char op, bool complex) {
  if (complex) {
    switch (op) {
      case '+': return &ComplexKernel<ComplexAdd>;
      case '-': return &ComplexKernel<ComplexSubtract>;
      case '*': return &ComplexKernel<ComplexMultiply>;
      case '/': return &ComplexKernel<ComplexDivideOp>;
      default: return nullptr;  // rem and mod take no complex operands
    }
  }
  switch (op) {
    case '+': return &RealKernel<Add>;
    case '-': return &RealKernel<Subtract>;
    case '*': return &RealKernel<Multiply>;
    case '/': return &RealKernel<Divide>;
    case '%': return &RealKernel<Remainder>;
    case 'o': return &RealKernel<Modulus>;
    default: return nullptr;
  }
}

void RunFloat(FloatKernel kernel, const Operand& x, const Operand& y, int numel, bool single,
              const ResultPlanes& result) {
  double xBuffer[2][kBlock], yBuffer[2][kBlock], outBuffer[2][kBlock];
  const bool complex = result.im != nullptr;
  for (int start = 0; start < numel; start += kBlock) {
    const int n = std::min(kBlock, numel - start);
    FloatBlock b;
    b.xr = ReadPlane(x, x.re, start, n, single, xBuffer[0]);
    b.xi = ReadPlane(x, x.im, start, n, single, xBuffer[1]);
    b.xs = x.step;
    b.yr = ReadPlane(y, y.re, start, n, single, yBuffer[0]);
    b.yi = ReadPlane(y, y.im, start, n, single, yBuffer[1]);
    b.ys = y.step;
    b.n = n;
    if (single) {
      b.outRe = outBuffer[0];
      b.outIm = complex ? outBuffer[1] : nullptr;
    } else {
      b.outRe = static_cast<double*>(result.re) + start;
      b.outIm = complex ? static_cast<double*>(result.im) + start : nullptr;
    }
    kernel(b);
    if (single) {
      float* re = static_cast<float*>(result.re) + start;
      for (int k = 0; k < n; ++k) re[k] = static_cast<float>(outBuffer[0][k]);
      if (complex) {
        float* im = static_cast<float*>(result.im) + start;
        for (int k = 0; k < n; ++k) im[k] = static_cast<float>(outBuffer[1][k]);
      }
    }
  }
}

}  // namespace oxe::elementwise
