// Eigenvalues and eigenvectors of one matrix or of a pencil, the Schur form
// and the generalized Schur form. Nothing is copied back before the routine
// succeeded: a refusal or a failure leaves the arguments, with the
// placeholders and any zero imaginary plane added here taken away again.
#include <cmath>
#include <cstdint>

#include "builtins/lapack/lapack_builtins.h"
#include "builtins/lapack/lapack_frame.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "linalg/lapack/layout.h"

namespace oxe::lapack {
namespace {


// A NaN counts as nonzero here, since it compares unequal to 0.
bool AnyNonzero(const double* v, int n) {
  for (int i = 0; i < n; ++i)
    if (v[i] != 0.0) return true;
  return false;
}

// An imaginary plane is tested as strictly as the real one: one NaN or infinity in either makes
// the answer false.
bool AllFinite(const PlainMatrix& a) {
  for (int64_t k = 0; k < a.count(); ++k)
    if (!std::isfinite(a.re[k]) || (a.im != nullptr && !std::isfinite(a.im[k]))) return false;
  return true;
}

// The routines answer a matrix with NaN or an infinity without complaint,
// with eigenvalues that may look sound (zeros): its eigenvalues and vectors
// are unknown.
void MarkUnknown(double* values, int64_t count) {
  // Complex arrays are passed as their first real part with twice the count, since each element is
  // two doubles. A count of 0 writes nothing.
  for (int64_t k = 0; k < count; ++k) values[k] = NAN;
}

// Undoes MakeTopComplex on the value `depth` below the top (0 or 1).
void DropAddedPlane(InterpContext* ctx, int depth) {
  // The plane can only be dropped from the top value, so the two values change places before and
  // after.
  if (depth == 1) RollValues(ctx, 2, 1);
  DropImaginaryPart(ctx);
  if (depth == 1) RollValues(ctx, 2, 1);
}

// Gives the value at `depth` (0 or 1) a zero imaginary plane.
int AddPlane(InterpContext* ctx, int depth) {
  if (depth == 1) RollValues(ctx, 2, 1);
  // The status is kept until the second roll has run, so the two values are back in order on
  // failure too.
  const int status = MakeTopComplex(ctx, nullptr);
  if (depth == 1) RollValues(ctx, 2, 1);
  return status;
}

// A finite matrix equal to its (conjugate) transpose, with some element off
// the diagonal: the symmetric driver's, several times faster than the general
// one and exact in giving real eigenvalues. A diagonal matrix stays with the
// general routine, which answers its diagonal in place and in its order.
bool IsSymmetricNotDiagonal(const PlainMatrix& a) {
  const int64_t n = a.rows;
  bool offDiagonal = false;
  for (int64_t i = 0; i < n; ++i) {
    // A Hermitian matrix has a real diagonal. A NaN there also fails this test, as it is unequal
    // to 0.
    if (a.im != nullptr && a.im[i * n + i] != 0.0) return false;
    for (int64_t j = 0; j < i; ++j) {
      const int64_t ij = i * n + j, ji = j * n + i;
      // A NaN is unequal to its mirror element and fails at once; two equal infinities pass the
      // comparison and need the finiteness test.
      if (a.re[ij] != a.re[ji] || !std::isfinite(a.re[ij])) return false;
      if (a.im != nullptr && (a.im[ij] != -a.im[ji] || !std::isfinite(a.im[ij]))) return false;
      offDiagonal = offDiagonal || a.re[ij] != 0.0 || (a.im != nullptr && a.im[ij] != 0.0);
    }
    // The inner loop stops short of the diagonal, so its real parts are tested here.
    if (!std::isfinite(a.re[i * n + i])) return false;
  }
  // [2 1; 1 2] gives true and [2 0; 0 3] false; a 1 x 1 matrix has nothing off the diagonal and is
  // false as well.
  return offDiagonal;
}

// Workspace of the symmetric drivers beyond the arrays: per order n,
// ISUPPZ and IWORK integers, and RWORK doubles of the Hermitian one.
constexpr int64_t kSupportIntsPerOrder = 2;
constexpr int64_t kIntWorkPerOrder = 10;
// Doubles of workspace per order for the real driver, dsyevr.
constexpr int64_t kRealWorkPerOrder = 26;
// The Hermitian driver, zheevr, splits its workspace: this many doubles per order, and below it
// the complex elements per order.
constexpr int64_t kHermitianRealWorkPerOrder = 24;
constexpr int64_t kHermitianWorkPerOrder = 2;
// Bytes added once to the whole request, beyond the sum of the array sizes.
constexpr int64_t kAlignmentSlack = 64;

// eig of a symmetric or Hermitian A on top: real eigenvalues in ascending
// order, and orthonormal eigenvectors when asked.
int EigOfSymmetric(InterpContext* ctx, int outs, const PlainMatrix& fetched) {
  PlainMatrix a = fetched;
  const Int n = a.rows;
  const bool vectors = outs >= 2, complex = a.complex();
  // v counts the eigenvector arrays, 0 or 1. It scales the sizes below and is also A's depth once
  // the placeholder is pushed.
  const int64_t n64 = n, nn = n64 * n64, v = vectors ? 1 : 0;
  const char* jobz = vectors ? "V" : "N";
  const StackMark mark(ctx);
  double *vRe = nullptr, *vIm = nullptr;
  if (vectors)
    if (const int status = PushMatrix(ctx, n, n, &vRe, complex ? &vIm : nullptr)) return status;
  FetchMatrix(ctx, v, &a);
  FreeArea area(ctx);
  const int64_t element = complex ? 16 : 8;
  const int64_t ints = (kSupportIntsPerOrder + kIntWorkPerOrder) * n64 * 4;
  const int64_t work = complex ? kHermitianRealWorkPerOrder * n64 * 8 + kHermitianWorkPerOrder * n64 * 16
                               : kRealWorkPerOrder * n64 * 8;
  // For a real matrix of order 10 with eigenvectors: 1600 bytes for the copy and the vectors, 80
  // for the eigenvalues, 480 for integers, 2080 of workspace and 64 of slack, 4304 in all.
  if (const int status = area.Require(ctx, (1 + v) * nn * element + n64 * 8 + ints + work + kAlignmentSlack))
    return mark.Restore(ctx, status);
  // With range "A" the routine ignores the value and index bounds. The same zero also serves as
  // the tolerance, where it selects the routine's default.
  const double unused = 0.0;
  const Int noIndex = 0, liwork = static_cast<Int>(kIntWorkPerOrder * n64);
  Int found = 0, info = 0;
  double* w = area.Take<double>(n64);
  Int* isuppz = area.Take<Int>(kSupportIntsPerOrder * n64);
  Int* iwork = area.Take<Int>(liwork);
  if (complex) {
    Complex* copy = area.Take<Complex>(nn);
    Complex* z = area.Take<Complex>(v * nn);
    const Int lrwork = static_cast<Int>(kHermitianRealWorkPerOrder * n64);
    double* rwork = area.Take<double>(lrwork);
    const Int lwork = area.Rest<Complex>();
    Complex* zwork = area.Take<Complex>(0);
    PackComplex(a.re, a.im, n, n, copy);
    // Only the lower triangle is read, which is enough because the caller has checked the
    // symmetry. The routine destroys its input, so it works on the copy.
    zheevr_(jobz, "A", "L", &n, copy, &n, &unused, &unused, &noIndex, &noIndex, &unused, &found, w, z,
            &n, isuppz, zwork, &lwork, rwork, &lrwork, iwork, &liwork, &info, 1, 1, 1);
    // A has not been written yet, so taking away the placeholder restores the caller's stack.
    if (info != 0) return mark.Restore(ctx, kNoConvergence);
    if (vectors) UnpackComplex(z, n, n, vRe, vIm);
  } else {
    double* copy = area.Take<double>(nn);
    double* z = area.Take<double>(v * nn);
    const Int lwork = area.Rest<double>();
    double* dwork = area.Take<double>(0);
    PackReal(a.re, n, n, copy);
    dsyevr_(jobz, "A", "L", &n, copy, &n, &unused, &unused, &noIndex, &noIndex, &unused, &found, w, z, &n,
            isuppz, dwork, &lwork, iwork, &liwork, &info, 1, 1, 1);
    if (info != 0) return mark.Restore(ctx, kNoConvergence);
    if (vectors) UnpackReal(z, n, n, vRe);
  }
  if (vectors) {
    // A's storage takes D, real.
    UnpackDiagonalReal(w, n, n, a.re);
    // D is real, so the imaginary plane of a Hermitian A has to go; A lies at depth 1, under the
    // eigenvectors.
    if (complex) DropAddedPlane(ctx, 1);
    return kOk;
  }
  // The column is no larger than A and falls into its storage, below w.
  DeleteValues(ctx, 0, 1);
  double* re = nullptr;
  if (const int status = PushMatrix(ctx, n, 1, &re, nullptr)) return status;
  // The eigenvalues in w survive the deletion and the push, because w lies in the free area above
  // both.
  UnpackReal(w, n, 1, re);
  return kOk;
}

int EigOfMatrix(InterpContext* ctx, int outs) {
  PlainMatrix a;
  if (const int status = FetchMatrix(ctx, 0, &a)) return status;
  if (a.rows != a.columns) return kBadSize;
  const Int n = a.rows;
  const bool vectors = outs >= 2;
  // An empty matrix is its own list of eigenvalues; the eigenvectors add a second empty one.
  if (n == 0) return vectors ? PushEmptyMatrix(ctx) : kOk;
  // This test comes before any placeholder or plane is added, so the symmetric path starts from
  // the untouched argument.
  if (IsSymmetricNotDiagonal(a)) return EigOfSymmetric(ctx, outs, a);
  // k is the number of n x n arrays in the work area: the copy, and the eigenvectors when asked
  // for.
  const int64_t n64 = n, nn = n64 * n64, k = vectors ? 2 : 1;
  const char* jobvr = vectors ? "V" : "N";
  Int info = 0;
  if (a.complex()) {
    const StackMark mark(ctx);
    double *vRe = nullptr, *vIm = nullptr;
    if (vectors)
      if (const int status = PushMatrix(ctx, n, n, &vRe, &vIm)) return status;
    FetchMatrix(ctx, vectors ? 1 : 0, &a);
    FreeArea area(ctx);
    // For n = 4 with eigenvectors this is 48 complex elements: 16 for the copy, 16 for the
    // vectors, 4 eigenvalues, 8 of workspace and 4 that hold the 8 doubles of rwork.
    if (const int status = area.Require(ctx, (Max(2 * n64, 1) + n64 * (k * n64 + 2)) * 16))
      return mark.Restore(ctx, status);
    Complex* copy = area.Take<Complex>(nn);
    Complex* w = area.Take<Complex>(n64);
    Complex* vr = area.Take<Complex>(vectors ? nn : 0);
    // The argument is the number of bytes held back for rwork, 2n doubles, which is taken after
    // the workspace.
    const Int lwork = area.Rest<Complex>(16 * n64);
    Complex* work = area.Take<Complex>(lwork);
    double* rwork = area.Take<double>(2 * n64);
    const bool finite = AllFinite(a);
    PackComplex(a.re, a.im, n, n, copy);
    // No left eigenvectors are asked for, so vr only fills the place of that array and is not used
    // for it.
    zgeev_("N", jobvr, &n, copy, &n, w, vr, &n, vr, &n, work, &lwork, rwork, &info, 1, 1);
    if (info > 0) return mark.Restore(ctx, kNoConvergence);
    if (!finite) {
      // Each eigenvalue is two doubles, so both its parts become NaN.
      MarkUnknown(&w[0].re, 2 * n64);
      MarkUnknown(&vr[0].re, vectors ? 2 * nn : 0);
    }
    if (vectors) {
      // D replaces A here, after the last step that can fail.
      UnpackDiagonalComplex(w, n, n, a.re, a.im);
      UnpackComplex(vr, n, n, vRe, vIm);
      return kOk;
    }
    // The column is no larger than A and falls into its storage.
    DeleteValues(ctx, 0, 1);
    double *re = nullptr, *im = nullptr;
    if (const int status = PushMatrix(ctx, n, 1, &re, &im)) return status;
    UnpackComplex(w, n, 1, re, im);
    return kOk;
  }
  // A takes a zero imaginary plane first, so that the deleted argument and
  // placeholder leave room for complex results below the buffers.
  if (const int status = MakeTopComplex(ctx, nullptr)) return status;
  // The mark already includes the added plane, so a refusal must drop that plane separately after
  // restoring.
  const StackMark mark(ctx);
  const auto refuse = [&](int status) {
    mark.Restore(ctx);
    DropImaginaryPart(ctx);
    return status;
  };
  // This placeholder is never filled. It only keeps room under the buffers and is deleted before
  // the results are pushed.
  if (vectors)
    if (const int status = PushMatrix(ctx, n, n, nullptr, nullptr)) return refuse(status);
  FetchMatrix(ctx, vectors ? 1 : 0, &a);
  FreeArea area(ctx);
  // With eigenvectors the routine asks for 4n doubles of workspace.
  const int64_t workMin = vectors ? 4 * n64 : Max(3 * n64, 1);
  if (const int status = area.Require(ctx, (workMin + n64 * (k * n64 + 2)) * 8))
    return refuse(status);
  // The copy has to be the first buffer. Complex D and V take 4n*n doubles, while A with its plane
  // and the placeholder held 3n*n, so the pushes can run on over the copy. By then it is spent,
  // but wr, wi and vr are still needed.
  double* copy = area.Take<double>(nn);
  double* wr = area.Take<double>(n64);
  double* wi = area.Take<double>(n64);
  double* vr = area.Take<double>(vectors ? nn : 0);
  const Int lwork = area.Rest<double>();
  double* work = area.Take<double>(0);
  const bool finite = AllFinite(a);
  PackReal(a.re, n, n, copy);
  dgeev_("N", jobvr, &n, copy, &n, wr, wi, vr, &n, vr, &n, work, &lwork, &info, 1, 1);
  if (info > 0) return refuse(kNoConvergence);
  if (!finite) {
    MarkUnknown(wr, n64);
    // Zero imaginary parts keep the unknown results real: no imaginary plane is made below, and
    // the values come out as plain NaN.
    for (int i = 0; i < n; ++i) wi[i] = 0.0;
    MarkUnknown(vr, vectors ? nn : 0);
  }
  // A real matrix gets complex results only if at least one eigenvalue has an imaginary part.
  const bool complex = AnyNonzero(wi, n);
  double *re = nullptr, *im = nullptr;
  if (!vectors) {
    DeleteValues(ctx, 0, 1);
    if (const int status = PushMatrix(ctx, n, 1, &re, complex ? &im : nullptr)) return status;
    UnpackReal(wr, n, 1, re);
    if (complex) UnpackReal(wi, n, 1, im);
    return kOk;
  }
  DeleteValues(ctx, 0, 2);
  double *vRe = nullptr, *vIm = nullptr;
  if (const int status = PushMatrix(ctx, n, n, &re, complex ? &im : nullptr)) return status;
  if (const int status = PushMatrix(ctx, n, n, &vRe, complex ? &vIm : nullptr)) return status;
  UnpackDiagonalReal(wr, n, n, re);
  if (complex) {
    UnpackDiagonalReal(wi, n, n, im);
    // The routine stores a conjugate pair as two real columns. For wi = 0, 2, -2 the first column
    // is a vector by itself, and the other two, c1 and c2, stand for c1 + i*c2 and c1 - i*c2.
    UnpackEigenvectorPairs(vr, wi, n, vRe, vIm);
  } else {
    UnpackReal(vr, n, n, vRe);
  }
  return kOk;
}

// The pencil (A, B): A at depth 1, B on top.
int EigOfPencil(InterpContext* ctx, int outs) {
  PlainMatrix a, b;
  if (const int status = FetchMatrix(ctx, 1, &a)) return status;
  if (const int status = FetchMatrix(ctx, 0, &b)) return status;
  // Both must be square before their orders are compared, so a 2 x 3 matrix gives kBadSize
  // whatever the other one is.
  if (a.rows != a.columns || b.rows != b.columns) return kBadSize;
  if (a.rows != b.rows) return kIncompatibleSize;
  const Int n = a.rows;
  const bool vectors = outs >= 2;
  // With eigenvectors the two empty arguments serve as the two results; without them one is
  // dropped.
  if (n == 0) {
    if (!vectors) DeleteValues(ctx, 0, 1);
    return kOk;
  }
  const int64_t n64 = n, nn = n64 * n64, v = vectors ? 1 : 0;
  const char* jobvr = vectors ? "V" : "N";
  const StackMark mark(ctx);
  double *vRe = nullptr, *vIm = nullptr;
  // The placeholder is complex even for a real pencil, whose eigenvectors may turn out complex.
  // With A and B it covers the room of a complex D and V.
  if (vectors)
    if (const int status = PushMatrix(ctx, n, n, &vRe, &vIm)) return status;
  FetchMatrix(ctx, 1 + v, &a);
  FetchMatrix(ctx, v, &b);
  FreeArea area(ctx);
  Int info = 0;
  double *re = nullptr, *im = nullptr;
  if (a.complex() || b.complex()) {
    if (const int status =
            area.Require(ctx, (Max(2 * n64, 1) + n64 * ((2 + v) * n64 + 2)) * 16 + 64 * n64))
      return mark.Restore(ctx, status);
    Complex* copyA = area.Take<Complex>(nn);
    Complex* copyB = area.Take<Complex>(nn);
    Complex* alpha = area.Take<Complex>(n64);
    Complex* beta = area.Take<Complex>(n64);
    Complex* vr = area.Take<Complex>(v * nn);
    // 64n bytes are held back for the 8n doubles of rwork taken below.
    const Int lwork = area.Rest<Complex>(64 * n64);
    Complex* work = area.Take<Complex>(lwork);
    double* rwork = area.Take<double>(8 * n64);
    PackComplex(a.re, a.im, n, n, copyA);
    PackComplex(b.re, b.im, n, n, copyB);
    zgegv_("N", jobvr, &n, copyA, &n, copyB, &n, alpha, beta, vr, &n, vr, &n, work, &lwork,
           rwork, &info, 1, 1);
    if (info > 0) return mark.Restore(ctx, kNoConvergence);
    // alpha / beta; a zero beta gives infinite or NaN values, not an error.
    for (int i = 0; i < n; ++i) {
      const Complex x = alpha[i], y = beta[i];
      // The quotient is x times the conjugate of y over its squared modulus. For x = 4 + 2i and y
      // = 1 + i, inverse is 0.5 and the result is 3 - i.
      const double inverse = 1.0 / (y.re * y.re + y.im * y.im);
      alpha[i] = {(x.re * y.re + x.im * y.im) * inverse, (x.im * y.re - x.re * y.im) * inverse};
    }
    // Both arguments and any placeholder go at once. No failure can be undone after this, so it
    // waits until the routine has succeeded.
    DeleteValues(ctx, 0, 2 + v);
    if (!vectors) {
      if (const int status = PushMatrix(ctx, n, 1, &re, &im)) return status;
      UnpackComplex(alpha, n, 1, re, im);
      return kOk;
    }
    if (const int status = PushMatrix(ctx, n, n, &re, &im)) return status;
    if (const int status = PushMatrix(ctx, n, n, &vRe, &vIm)) return status;
    UnpackDiagonalComplex(alpha, n, n, re, im);
    UnpackComplex(vr, n, n, vRe, vIm);
    return kOk;
  }
  // The sum counts 16 bytes for each element although the arrays are doubles; what they leave over
  // goes to the routine as workspace through Rest.
  if (const int status = area.Require(ctx, (Max(8 * n64, 1) + (2 + v) * nn + 3 * n64) * 16))
    return mark.Restore(ctx, status);
  double* copyA = area.Take<double>(nn);
  double* copyB = area.Take<double>(nn);
  double* alphar = area.Take<double>(n64);
  double* alphai = area.Take<double>(n64);
  double* beta = area.Take<double>(n64);
  double* vr = area.Take<double>(v * nn);
  const Int lwork = area.Rest<double>();
  double* work = area.Take<double>(0);
  PackReal(a.re, n, n, copyA);
  PackReal(b.re, n, n, copyB);
  dgegv_("N", jobvr, &n, copyA, &n, copyB, &n, alphar, alphai, beta, vr, &n, vr, &n, work,
         &lwork, &info, 1, 1);
  if (info > 0) return mark.Restore(ctx, kNoConvergence);
  // Decided before the division, since 0 / 0 would turn a zero imaginary part into NaN and make a
  // real result complex.
  const bool complex = AnyNonzero(alphai, n);
  DeleteValues(ctx, 0, 2 + v);
  if (vectors) {
    if (const int status = PushMatrix(ctx, n, n, &re, complex ? &im : nullptr)) return status;
    if (const int status = PushMatrix(ctx, n, n, &vRe, complex ? &vIm : nullptr)) return status;
    // The pairs are read from the routine's ALPHAI before the division, which
    // can turn a zero into NaN for an infinite eigenvalue.
    if (complex)
      UnpackEigenvectorPairs(vr, alphai, n, vRe, vIm);
    else
      UnpackReal(vr, n, n, vRe);
  } else {
    if (const int status = PushMatrix(ctx, n, 1, &re, complex ? &im : nullptr)) return status;
  }
  // The division works in place. A zero beta gives an infinity for a nonzero alphar and NaN for a
  // zero one.
  for (int i = 0; i < n; ++i) {
    alphar[i] /= beta[i];
    if (complex) alphai[i] /= beta[i];
  }
  if (vectors) {
    UnpackDiagonalReal(alphar, n, n, re);
    if (complex) UnpackDiagonalReal(alphai, n, n, im);
  } else {
    UnpackReal(alphar, n, 1, re);
    if (complex) UnpackReal(alphai, n, 1, im);
  }
  return kOk;
}

}  // namespace

int EigBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (const int status = RequireSpareTypeEntry(ctx)) return status;
  if (const int status = CheckArgSignature(ctx, nargin, "C[C")) return status;
  const int outs = nargout < 1 ? 1 : nargout;
  // Both paths receive at least one output, so a call without outputs still computes the
  // eigenvalues.
  return nargin == 2 ? EigOfPencil(ctx, outs) : EigOfMatrix(ctx, outs);
}

int SchurBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  PlainMatrix a;
  if (const int status = FetchSquareArgument(ctx, nargin, &a)) return status;
  const Int n = a.rows;
  const bool vectors = nargout >= 2;
  if (n == 0) return vectors ? PushEmptyMatrix(ctx) : kOk;
  const int64_t n64 = n, nn = n64 * n64, k = vectors ? 2 : 1;
  const char* jobvs = vectors ? "V" : "N";
  const bool complex = a.complex();
  const StackMark mark(ctx);
  double *uRe = nullptr, *uIm = nullptr;
  if (vectors)
    if (const int status = PushMatrix(ctx, n, n, &uRe, complex ? &uIm : nullptr)) return status;
  FetchMatrix(ctx, vectors ? 1 : 0, &a);
  FreeArea area(ctx);
  // No ordering of the eigenvalues is requested, so the selection function is null and a single
  // bwork serves, which the routine does not read.
  Int info = 0, sdim = 0, bwork = 0;
  if (complex) {
    if (const int status =
            area.Require(ctx, (k * nn + n64 + Max(2 * n64, 1)) * 16 + 8 * n64))
      return mark.Restore(ctx, status);
    Complex* copy = area.Take<Complex>(nn);
    Complex* w = area.Take<Complex>(n64);
    Complex* vs = area.Take<Complex>(vectors ? nn : 0);
    // 8n bytes are held back for the n doubles of rwork.
    const Int lwork = area.Rest<Complex>(8 * n64);
    Complex* work = area.Take<Complex>(lwork);
    double* rwork = area.Take<double>(n64);
    PackComplex(a.re, a.im, n, n, copy);
    zgees_(jobvs, "N", nullptr, &n, copy, &n, &sdim, w, vs, &n, work, &lwork, rwork, &bwork,
           &info, 1, 1);
    if (info > 0) return mark.Restore(ctx, kNoConvergence);
    // A receives the triangular factor only now; until here the work was done on the copy.
    UnpackComplex(copy, n, n, a.re, a.im);
    if (vectors) UnpackComplex(vs, n, n, uRe, uIm);
    return kOk;
  }
  // The eigenvalues in wr and wi are not returned, but the routine writes them and they need their
  // 2n doubles.
  if (const int status = area.Require(ctx, (Max(3 * n64, 1) + n64 * (k * n64 + 2)) * 8))
    return mark.Restore(ctx, status);
  double* copy = area.Take<double>(nn);
  double* wr = area.Take<double>(n64);
  double* wi = area.Take<double>(n64);
  double* vs = area.Take<double>(vectors ? nn : 0);
  const Int lwork = area.Rest<double>();
  double* work = area.Take<double>(0);
  PackReal(a.re, n, n, copy);
  dgees_(jobvs, "N", nullptr, &n, copy, &n, &sdim, wr, wi, vs, &n, work, &lwork, &bwork, &info,
         1, 1);
  if (info > 0) return mark.Restore(ctx, kNoConvergence);
  // The real form is triangular except for 2 x 2 blocks on the diagonal, one for each conjugate
  // pair of eigenvalues.
  UnpackReal(copy, n, n, a.re);
  if (vectors) UnpackReal(vs, n, n, uRe);
  return kOk;
}

int QzBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (const int status = CheckArgSignature(ctx, nargin, "CC")) return status;
  PlainMatrix a, b;
  if (const int status = FetchMatrix(ctx, 1, &a)) return status;
  if (const int status = FetchMatrix(ctx, 0, &b)) return status;
  if (a.rows != a.columns || b.rows != b.columns) return kBadSize;
  if (a.rows != b.rows) return kIncompatibleSize;
  const int outs = nargout < 1 ? 1 : nargout;
  const Int n = a.rows;
  if (n == 0) {
    // The empty results are pushed above A and B before these are deleted from under them, so a
    // failed push can still restore the arguments.
    const StackMark mark(ctx);
    for (int k = 0; k < outs; ++k)
      if (const int status = PushEmptyMatrix(ctx)) return mark.Restore(ctx, status);
    DeleteValues(ctx, outs, 2);
    return kOk;
  }
  const int64_t n64 = n, nn = n64 * n64;
  // Q comes with the third output and Z with the fourth; extra counts these placeholders and gives
  // B's depth below them.
  const bool withQ = outs >= 3, withZ = outs == 4;
  const int extra = (withQ ? 1 : 0) + (withZ ? 1 : 0);
  const int64_t arrays = 2 + extra;
  const char* jobvsl = withQ ? "V" : "N";
  const char* jobvsr = withZ ? "V" : "N";
  const bool complex = a.complex() || b.complex();
  // The real operand of a complex pencil takes a zero imaginary plane; a
  // refusal or failure takes it away again.
  const bool planeA = complex && !a.complex(), planeB = complex && !b.complex();
  if (planeB)
    if (const int status = AddPlane(ctx, 0)) return status;
  if (planeA)
    if (const int status = AddPlane(ctx, 1)) {
      // B's plane was added first, so it has to be taken off again when A's cannot be added.
      if (planeB) DropAddedPlane(ctx, 0);
      return status;
    }
  const StackMark mark(ctx);
  // The placeholders go first, which brings A and B back to depths 1 and 0, where DropAddedPlane
  // expects them.
  const auto refuse = [&](int status) {
    mark.Restore(ctx);
    if (planeA) DropAddedPlane(ctx, 1);
    if (planeB) DropAddedPlane(ctx, 0);
    return status;
  };
  double *qRe = nullptr, *qIm = nullptr, *zRe = nullptr, *zIm = nullptr;
  if (withQ)
    if (const int status = PushMatrix(ctx, n, n, &qRe, complex ? &qIm : nullptr))
      return refuse(status);
  if (withZ)
    if (const int status = PushMatrix(ctx, n, n, &zRe, complex ? &zIm : nullptr))
      return refuse(status);
  FetchMatrix(ctx, 1 + extra, &a);
  FetchMatrix(ctx, extra, &b);
  FreeArea area(ctx);
  Int info = 0, sdim = 0, bwork = 0;
  if (complex) {
    // The arrays, and no less than the routine's minimum workspace.
    if (const int status =
            area.Require(ctx, (2 * arrays * nn + 12 * n64) * 8 + Max(2 * n64, 1) * 16))
      return refuse(status);
    Complex* copyA = area.Take<Complex>(nn);
    Complex* copyB = area.Take<Complex>(nn);
    Complex* alpha = area.Take<Complex>(n64);
    Complex* beta = area.Take<Complex>(n64);
    Complex* vsl = area.Take<Complex>(withQ ? nn : 0);
    Complex* vsr = area.Take<Complex>(withZ ? nn : 0);
    double* rwork = area.Take<double>(8 * n64);
    const Int lwork = area.Rest<Complex>();
    Complex* work = area.Take<Complex>(0);
    PackComplex(a.re, a.im, n, n, copyA);
    PackComplex(b.re, b.im, n, n, copyB);
    zgges_(jobvsl, jobvsr, "N", nullptr, &n, copyA, &n, copyB, &n, &sdim, alpha, beta, vsl, &n,
           vsr, &n, work, &lwork, rwork, &bwork, &info, 1, 1, 1);
    // Nonzero info of either sign refuses the call. A and B still hold their elements, as the
    // routine worked on copies.
    if (info != 0) return refuse(kBadArg);
    UnpackComplex(copyA, n, n, a.re, a.im);
    UnpackComplex(copyB, n, n, b.re, b.im);
    if (withQ) UnpackComplex(vsl, n, n, qRe, qIm);
    // The routine factors A as VSL * S * VSR^H. Q is VSL itself, while Z is handed out as VSR^H,
    // already conjugated and transposed.
    if (withZ) UnpackComplexConjTransposed(vsr, n, n, zRe, zIm);
  } else {
    // The 11n doubles are 3n for alphar, alphai and beta and 8n of workspace, to which the 16 also
    // belongs.
    if (const int status = area.Require(ctx, (n64 * (arrays * n64 + 11) + 16) * 8))
      return refuse(status);
    double* copyA = area.Take<double>(nn);
    double* copyB = area.Take<double>(nn);
    double* alphar = area.Take<double>(n64);
    double* alphai = area.Take<double>(n64);
    double* beta = area.Take<double>(n64);
    double* vsl = area.Take<double>(withQ ? nn : 0);
    double* vsr = area.Take<double>(withZ ? nn : 0);
    const Int lwork = area.Rest<double>();
    double* work = area.Take<double>(0);
    PackReal(a.re, n, n, copyA);
    PackReal(b.re, n, n, copyB);
    dgges_(jobvsl, jobvsr, "N", nullptr, &n, copyA, &n, copyB, &n, &sdim, alphar, alphai, beta,
           vsl, &n, vsr, &n, work, &lwork, &bwork, &info, 1, 1, 1);
    if (info != 0) return refuse(kBadArg);
    UnpackReal(copyA, n, n, a.re);
    UnpackReal(copyB, n, n, b.re);
    if (withQ) UnpackReal(vsl, n, n, qRe);
    if (withZ) UnpackRealTransposed(vsr, n, n, zRe);
  }
  // The routine has transformed both matrices, but a single output keeps only A's.
  if (outs == 1) DeleteValues(ctx, 0, 1);
  // From the bottom the results lie as A, B, Q, Z, as far as asked for; the reversal brings A's to
  // the top.
  ReverseValues(ctx, outs);
  return kOk;
}

}  // namespace oxe::lapack
