// conv, conv2, deconv and addpol: each checks its arguments where they lie,
// pushes its results, fills them, and then removes the arguments.
#include "builtins/signal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/tasks/user_break.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

enum class ConvolutionShape { kFull, kSame, kValid };

int ReadConvolutionShape(InterpContext* ctx, int depth, ConvolutionShape* shape) {
  uint16_t* chars = nullptr;
  int length = 0;
  if (GetStringArg(ctx, depth, &chars, &length) != kOk) return kWrongTypeBuiltin;
  auto is = [&](const char* word) {
    const int n = static_cast<int>(std::strlen(word));
    if (n != length) return false;
    for (int k = 0; k < n; ++k)
      if (chars[k] != static_cast<unsigned char>(word[k])) return false;
    return true;
  };
  if (length == 0 || is("f") || is("full")) *shape = ConvolutionShape::kFull;
  else if (is("s") || is("same")) *shape = ConvolutionShape::kSame;
  else if (is("v") || is("valid")) *shape = ConvolutionShape::kValid;
  else return kUnknownOption;
  return kOk;
}

// A plain matrix where it lies.
struct Matrix {
  int rows = 0;
  int columns = 0;
  double* re = nullptr;
  double* im = nullptr;
};

Matrix SignalMatrixAt(InterpContext* ctx, int depth) {
  Matrix m;
  GetRealMatrixArg(ctx, depth, &m.rows, &m.columns, &m.re, &m.im);
  return m;
}

// Length and offset of a convolution result along one dimension, for
// operands of lengths la and lb.
void ResultExtent(ConvolutionShape shape, int64_t la, int64_t lb, int64_t* m, int64_t* offset) {
  switch (shape) {
    case ConvolutionShape::kFull: *m = la + lb - 1, *offset = 0; break;
    case ConvolutionShape::kSame: *m = la, *offset = (lb - 1) / 2; break;
    case ConvolutionShape::kValid: *m = la - lb + 1, *offset = lb - 1; break;
  }
}

// One vector of a convolution operand: element j at p[j * step].
struct Strided {
  const double* re;
  const double* im;
  int64_t step;
};

// Elements j0 .. j1-1 of a's vector convolved with b's into the m elements
// of the result (its first at `offset` of the full convolution), each
// element's sum taken in the order of j.
void ConvolveVectors(const Strided& a, int64_t j0, int64_t j1, const Strided& b, int64_t lb, int64_t m,
                     int64_t offset, double* outRe, double* outIm, int64_t outStep) {
  const bool complex = outIm != nullptr;
  const bool adjacent = b.step == 1 && outStep == 1;
  for (int64_t j = j0; j < j1; ++j) {
    const double ar = a.re[j * a.step], ai = a.im ? a.im[j * a.step] : 0;
    // The k for which f = j + k - offset falls in 0 .. m-1.
    const int64_t kFirst = std::max<int64_t>(0, offset - j), kEnd = std::min(lb, m + offset - j);
    if (!complex && adjacent) {
      // Rows of real values, the common case, in a loop the compiler
      // makes vector steps of.
      const double* const from = b.re + kFirst;
      double* const to = outRe + (j + kFirst - offset);
      for (int64_t i = 0; i < kEnd - kFirst; ++i) to[i] += from[i] * ar;
      continue;
    }
    for (int64_t k = kFirst; k < kEnd; ++k) {
      const int64_t f = j + k - offset;
      const double br = b.re[k * b.step];
      if (!complex) {
        outRe[f * outStep] += br * ar;
        continue;
      }
      const double bi = b.im ? b.im[k * b.step] : 0;
      outRe[f * outStep] += br * ar - bi * ai;
      outIm[f * outStep] += br * ai + ar * bi;
    }
  }
}

// The multiply-adds a convolution makes between two polls for the user's
// break: some milliseconds' work, so that a long one can be stopped. (The
// poll may run code that moves the values: their places are found again
// after it.)
constexpr int64_t kWorkBetweenPolls = int64_t{1} << 24;

}  // namespace

// --- conv ---------------------------------------------------------------------------------

int ConvBuiltin(InterpContext* ctx, BuiltinCall call) {
  int nargin = call.nargin;
  if (const int status = CheckArgCount(nargin, 2, 3)) return status;
  if (const int status = CheckArgSignature(ctx, nargin, "CC*")) return status;
  ConvolutionShape shape = ConvolutionShape::kFull;
  int dim = 0;
  if (nargin == 3) {
    if (IsString(ctx, 0)) {
      if (const int status = ReadConvolutionShape(ctx, 0, &shape)) return status;
    } else {
      int32_t d = 0;
      if (const int status = GetIntScalarArg(ctx, 0, false, &d)) return status;
      if (d != 1 && d != 2) return kBadDim;
      dim = d;
    }
  }
  Matrix a = SignalMatrixAt(ctx, nargin - 1), b = SignalMatrixAt(ctx, nargin - 2);
  if (dim == 0) dim = a.rows == 1 && b.rows == 1 ? 2 : 1;
  if (a.rows == 0 || b.rows == 0) {
    return ReplaceArgs(ctx, nargin, PushEmptyMatrix(ctx));
  }
  // Lengths along the dimension, and counts of vectors across it.
  const bool down = dim == 1;
  const int64_t la = down ? a.rows : a.columns, lb = down ? b.rows : b.columns;
  const int64_t na = down ? a.columns : a.rows, nb = down ? b.columns : b.rows;
  if (na != nb && na != 1 && nb != 1) return kIncompatibleSize;
  const int64_t vectors = std::max(na, nb);
  int64_t m = 0, offset = 0;
  ResultExtent(shape, la, lb, &m, &offset);
  if (m < 1) m = 0;
  if (m * vectors > kMaxFloatElements) return kObjectTooLarge;
  const bool complex = a.im || b.im;
  const int rows = static_cast<int>(down ? m : vectors), columns = static_cast<int>(down ? vectors : m);
  if (const int status = PushZeroMatrix(ctx, rows, columns, complex && m > 0)) return status;
  // Elements of a's vector taken between two polls.
  const int64_t perPoll = std::max<int64_t>(1, kWorkBetweenPolls / std::max<int64_t>(lb, 1));
  int64_t work = 0;
  for (int64_t v = 0; m > 0 && v < vectors; ++v) {
    const int64_t va = na == 1 ? 0 : v, vb = nb == 1 ? 0 : v;
    for (int64_t j = 0; j < la; j += perPoll) {
      const Matrix out = SignalMatrixAt(ctx, 0);
      a = SignalMatrixAt(ctx, nargin);
      b = SignalMatrixAt(ctx, nargin - 1);
      // Down the columns neighbours are a row apart; along the rows, adjacent.
      const int64_t aFirst = down ? va : va * a.columns, bFirst = down ? vb : vb * b.columns;
      const int64_t outFirst = down ? v : v * m;
      const Strided sa{a.re + aFirst, a.im ? a.im + aFirst : nullptr, down ? a.columns : 1};
      const Strided sb{b.re + bFirst, b.im ? b.im + bFirst : nullptr, down ? b.columns : 1};
      const int64_t end = std::min(la, j + perPoll);
      ConvolveVectors(sa, j, end, sb, lb, m, offset, out.re + outFirst, out.im ? out.im + outFirst : nullptr,
                      down ? vectors : 1);
      work += (end - j) * lb;
      if (work < kWorkBetweenPolls) continue;
      work = 0;
      if (PollUserBreak(ctx)) {
        DeleteValues(ctx, 0, 1);
        return kHalted;
      }
    }
  }
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

// --- conv2 --------------------------------------------------------------------------------

namespace {

// Adds kv * A[ai][j + shift] to row[j] wherever both exist.
void AddShiftedRow(double* row, int64_t width, const double* a, int64_t aColumns, int64_t shift,
                   double kv) {
  const int64_t first = std::max<int64_t>(0, -shift);
  const int64_t end = std::min(width, aColumns - shift);
  for (int64_t j = first; j < end; ++j) row[j] += kv * a[j + shift];
}

// Complex products of both operands complex, in one pass.
void AddShiftedComplexRow(double* rowRe, double* rowIm, int64_t width, const double* ar,
                          const double* ai, int64_t aColumns, int64_t shift, double kr, double ki) {
  const int64_t first = std::max<int64_t>(0, -shift);
  const int64_t end = std::min(width, aColumns - shift);
  for (int64_t j = first; j < end; ++j) {
    rowRe[j] += kr * ar[j + shift] - ki * ai[j + shift];
    rowIm[j] += ki * ar[j + shift] + kr * ai[j + shift];
  }
}

}  // namespace

int Conv2Builtin(InterpContext* ctx, BuiltinCall call) {
  int nargin = call.nargin;
  if (const int status = CheckArgCount(nargin, 2, 3)) return status;
  if (const int status = CheckArgSignature(ctx, nargin, "CC[S")) return status;
  ConvolutionShape shape = ConvolutionShape::kFull;
  if (nargin == 3)
    if (const int status = ReadConvolutionShape(ctx, 0, &shape)) return status;
  Matrix a = SignalMatrixAt(ctx, nargin - 1), k = SignalMatrixAt(ctx, nargin - 2);
  if (a.rows == 0 || a.columns == 0 || k.rows == 0 || k.columns == 0) {
    DeleteValues(ctx, 0, nargin - 1);  // A is the result
    return kOk;
  }
  int64_t rows = 0, columns = 0, rowOffset = 0, columnOffset = 0;
  switch (shape) {
    case ConvolutionShape::kFull:
      rows = int64_t{a.rows} + k.rows - 1, columns = int64_t{a.columns} + k.columns - 1;
      rowOffset = 1 - k.rows, columnOffset = 1 - k.columns;
      break;
    case ConvolutionShape::kSame:
      rows = a.rows, columns = a.columns;
      rowOffset = -(k.rows / 2), columnOffset = -(k.columns / 2);
      break;
    case ConvolutionShape::kValid:
      rows = int64_t{a.rows} - k.rows + 1, columns = int64_t{a.columns} - k.columns + 1;
      break;
  }
  if (rows < 1 || columns < 1) rows = columns = 0;
  if (rows * columns > kMaxFloatElements) return kObjectTooLarge;
  const bool complex = a.im || k.im;
  if (const int status = PushZeroMatrix(ctx, static_cast<int>(rows), static_cast<int>(columns),
                                        complex && rows > 0))
    return status;
  // The values' places, found again after every poll (the poll runs hooks),
  // and the work done since the last poll: a row of a long row vector is
  // long work of its own.
  Matrix out;
  double* rowRe = nullptr;
  double* rowIm = nullptr;
  auto place = [&](int64_t i) {
    out = SignalMatrixAt(ctx, 0);
    a = SignalMatrixAt(ctx, nargin);
    k = SignalMatrixAt(ctx, nargin - 1);
    rowRe = out.re + i * columns;
    rowIm = out.im ? out.im + i * columns : nullptr;
  };
  int64_t work = 0;
  // True when the user breaks at a poll made once a row's share of work
  // passes kWorkBetweenPolls (the values found again otherwise).
  auto breaksWithinRow = [&](int64_t i) {
    work += columns;
    if (work < kWorkBetweenPolls) return false;
    work = 0;
    if (PollUserBreak(ctx)) return true;
    place(i);
    return false;
  };
  for (int64_t i = 0; i < rows; ++i) {
    place(i);
    for (int64_t o = std::max<int64_t>(0, -(i + rowOffset)); o < k.rows; ++o) {
      const int64_t ai = i + o + rowOffset;
      if (ai >= a.rows) break;
      const int64_t kRow = (k.rows - 1 - o) * int64_t{k.columns};
      for (int64_t t = 0; t < k.columns; ++t) {
        const int64_t kAt = kRow + k.columns - 1 - t, shift = t + columnOffset;
        const double* aRe = a.re + ai * a.columns;
        if (a.im && k.im) {
          AddShiftedComplexRow(rowRe, rowIm, columns, aRe, a.im + ai * a.columns, a.columns, shift, k.re[kAt],
                               k.im[kAt]);
        } else {
          AddShiftedRow(rowRe, columns, aRe, a.columns, shift, k.re[kAt]);
        }
        if (breaksWithinRow(i)) {
          DeleteValues(ctx, 0, 1);
          return kHalted;
        }
      }
    }
    if (complex && !(a.im && k.im)) {
      // One operand complex: the imaginary part from its imaginary plane and
      // the other's real plane, in a pass of its own.
      for (int64_t o = std::max<int64_t>(0, -(i + rowOffset)); o < k.rows; ++o) {
        const int64_t ai = i + o + rowOffset;
        if (ai >= a.rows) break;
        const int64_t kRow = (k.rows - 1 - o) * int64_t{k.columns};
        for (int64_t t = 0; t < k.columns; ++t) {
          const double* aPlane = (a.im ? a.im : a.re) + ai * a.columns;
          const double* kPlane = k.im ? k.im : k.re;
          AddShiftedRow(rowIm, columns, aPlane, a.columns, t + columnOffset, kPlane[kRow + k.columns - 1 - t]);
          if (breaksWithinRow(i)) {
            DeleteValues(ctx, 0, 1);
            return kHalted;
          }
        }
      }
    }
    work = 0;
    if (PollUserBreak(ctx)) {
      DeleteValues(ctx, 0, 1);
      return kHalted;
    }
  }
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

// --- deconv -------------------------------------------------------------------------------

int DeconvBuiltin(InterpContext* ctx, BuiltinCall call) {
  int nargout = call.nargout;
  if (nargout > 2) return kTooManyArgout;
  const int outputs = nargout == 2 ? 2 : 1;
  if (!IsPlainNumeric(ctx, 0) || !IsPlainNumeric(ctx, 1)) return kWrongTypeBuiltin;
  Matrix y = SignalMatrixAt(ctx, 1), a = SignalMatrixAt(ctx, 0);
  int64_t ly = 0, la = 0;
  if (y.rows == 1) ly = y.columns;
  else if (y.columns <= 1) ly = y.rows;
  else return kIncompatibleSize;
  if (a.rows == 1) la = a.columns;
  else if (a.columns == 1) la = a.rows;
  else return kIncompatibleSize;

  const bool complex = y.im || a.im;
  const bool row = y.rows < 2;
  const int64_t lq = std::max<int64_t>(0, ly - la + 1), lr = la - 1;
  // The dividend, behind zeros when it is shorter than the remainder, is
  // reduced in a work area.
  const int64_t work = std::max(ly, lr);
  const int planes = complex ? 2 : 1;
  if (work * planes > kMaxFloatElements / 8) return kObjectTooLarge;
  if (const int status = PushBlob(ctx, BLOB_WORK, static_cast<int>(8 * work * planes), nullptr))
    return status;
  auto pushVector = [&](int64_t n, double** re, double** im) {
    return PushMatrix(ctx, static_cast<int>(row ? 1 : n), static_cast<int>(row ? n : 1), re,
                      complex ? im : nullptr);
  };
  double *rRe = nullptr, *rIm = nullptr, *qRe = nullptr, *qIm = nullptr;
  if (outputs == 2)
    if (const int status = pushVector(lr, &rRe, &rIm)) {
      DeleteValues(ctx, 0, 1);
      return status;
    }
  if (const int status = pushVector(lq, &qRe, &qIm)) {
    DeleteValues(ctx, 0, outputs);
    return status;
  }
  y = SignalMatrixAt(ctx, outputs + 2);
  a = SignalMatrixAt(ctx, outputs + 1);
  auto* wRe = static_cast<double*>(PayloadAtDepth(ctx, outputs));
  double* wIm = complex ? wRe + work : nullptr;
  for (int64_t i = 0; i < work; ++i) {
    const int64_t from = i - (work - ly);
    wRe[i] = from >= 0 ? y.re[from] : 0;
    if (wIm) wIm[i] = from >= 0 && y.im ? y.im[from] : 0;
  }
  const double a0r = a.re[0], a0i = a.im ? a.im[0] : 0;
  const double e = a0r * a0r + a0i * a0i;
  for (int64_t i = 0; i < lq; ++i) {
    double qr, qi = 0;
    if (a.im) {
      const double wr = wRe[i], wi = wIm[i];
      qr = (wr * a0r + wi * a0i) / e;
      qi = (wi * a0r - wr * a0i) / e;
    } else {
      qr = wRe[i] / a0r;
      if (wIm) qi = wIm[i] / a0r;
    }
    qRe[i] = qr;
    if (qIm) qIm[i] = qi;
    for (int64_t j = 1; j < la; ++j) {
      const double ar = a.re[j];
      if (!complex) {
        wRe[i + j] -= ar * qr;
        continue;
      }
      const double ai = a.im ? a.im[j] : 0;
      wRe[i + j] -= ar * qr - ai * qi;
      wIm[i + j] -= ar * qi + ai * qr;
    }
  }
  for (int64_t i = 0; i < lr && rRe; ++i) {
    rRe[i] = wRe[work - lr + i];
    if (rIm) rIm[i] = wIm[work - lr + i];
  }
  DeleteValues(ctx, outputs, 3);
  return kOk;
}

// --- addpol -------------------------------------------------------------------------------

int AddpolBuiltin(InterpContext* ctx, BuiltinCall) {
  if (!IsPlainNumeric(ctx, 0) || !IsPlainNumeric(ctx, 1)) return kWrongTypeBuiltin;
  Matrix p = SignalMatrixAt(ctx, 1), q = SignalMatrixAt(ctx, 0);
  if (q.rows == 0) {
    DeleteValues(ctx, 0, 1);
    return kOk;
  }
  if (p.rows == 0) {
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  const int rows = std::max(p.rows, q.rows), columns = std::max(p.columns, q.columns);
  const bool complex = p.im || q.im;
  if (const int status = PushZeroMatrix(ctx, rows, columns, complex)) return status;
  const Matrix out = SignalMatrixAt(ctx, 0);
  p = SignalMatrixAt(ctx, 2);
  q = SignalMatrixAt(ctx, 1);
  // p is copied into place and q added to it, each aligned on the last row
  // and column.
  for (int pass = 0; pass < 2; ++pass) {
    const Matrix& m = pass == 0 ? p : q;
    const int64_t dr = rows - m.rows, dc = columns - m.columns;
    for (int64_t i = 0; i < m.rows; ++i)
      for (int64_t j = 0; j < m.columns; ++j) {
        const int64_t from = i * m.columns + j, to = (i + dr) * columns + j + dc;
        if (pass == 0) {
          out.re[to] = m.re[from];
          if (m.im) out.im[to] = m.im[from];
        } else {
          out.re[to] += m.re[from];
          if (m.im) out.im[to] += m.im[from];
        }
      }
  }
  DeleteValues(ctx, 1, 2);
  return kOk;
}

}  // namespace oxe
