// The Fortran entry points of the LAPACK and BLAS routines the dense
// library calls. Every argument goes by address; INTEGER is 32 bits, as the
// distribution's libraries are built; complex numbers are interleaved pairs
// of doubles; each CHARACTER argument adds a hidden length, passed by value
// after all the others in the order of the character arguments.
#pragma once

#include <cstddef>
#include <cstdint>

namespace oxe::lapack {

using Int = int32_t;
using CharLength = size_t;

// A complex element as the routines store it: real part, imaginary part.
struct Complex {
  double re;
  // The imaginary part must directly follow the real part, because the routines read an array of
  // these as re, im, re, im and so on; swapping the two members would exchange the parts without
  // any compile error.
  double im;
};
// Two 8-byte doubles make 16 bytes. Padding or a further member would shift the elements after the
// first away from where the routines look for them, so the build stops here instead.
static_assert(sizeof(Complex) == 16);

}  // namespace oxe::lapack

extern "C" {

using oxe::lapack::CharLength;
using oxe::lapack::Complex;
using oxe::lapack::Int;

// --- BLAS products ---------------------------------------------------------------
void dgemm_(const char* transa, const char* transb, const Int* m, const Int* n, const Int* k,
            const double* alpha, const double* a, const Int* lda, const double* b,
            const Int* ldb, const double* beta, double* c, const Int* ldc, CharLength,
            CharLength);
// Matrices are column-major here, element (i, j) at i + j*lda, unlike the row-major ones of
// householder.h. For complex matrices "C" conjugates as well as transposes, while "T" only
// transposes; alpha and beta are complex too and go by address.
void zgemm_(const char* transa, const char* transb, const Int* m, const Int* n, const Int* k,
            const Complex* alpha, const Complex* a, const Int* lda, const Complex* b,
            const Int* ldb, const Complex* beta, Complex* c, const Int* ldc, CharLength,
            CharLength);

// --- LU factorisation, systems and condition ------------------------------------
void dgetrf_(const Int* m, const Int* n, double* a, const Int* lda, Int* ipiv, Int* info);
// ipiv is a sequence of 1-based row exchanges, not a permutation: {3, 3, 3} means row 1 was
// exchanged with row 3, then row 2 with row 3, then row 3 with itself. A positive info names a
// zero pivot in U, and the factors are still complete.
void zgetrf_(const Int* m, const Int* n, Complex* a, const Int* lda, Int* ipiv, Int* info);
// The call replaces a by its LU factors and b by the solution, so a caller that still needs either
// must keep a copy. With a positive info a pivot is exactly zero and b holds no solution.
void dgesv_(const Int* n, const Int* nrhs, double* a, const Int* lda, Int* ipiv, double* b,
            const Int* ldb, Int* info);
void zgesv_(const Int* n, const Int* nrhs, Complex* a, const Int* lda, Int* ipiv, Complex* b,
            const Int* ldb, Int* info);
// A function rather than a subroutine, so the norm comes back by value. work is read and written
// only for the infinity norm, where it needs m doubles.
double dlange_(const char* norm, const Int* m, const Int* n, const double* a, const Int* lda,
               double* work, CharLength);
// The norm of a complex matrix is real, which is why both the result and work are plain doubles
// here.
double zlange_(const char* norm, const Int* m, const Int* n, const Complex* a, const Int* lda,
               double* work, CharLength);
// a holds the LU factors from dgetrf_, but anorm is the norm of the matrix before factoring.
// dlange_ must therefore run first, since dgetrf_ overwrites its input. rcond is the reciprocal
// condition number, near 0 for a nearly singular matrix.
void dgecon_(const char* norm, const Int* n, const double* a, const Int* lda,
             const double* anorm, double* rcond, double* work, Int* iwork, Int* info,
             CharLength);
// The complex form takes a real rwork where dgecon_ takes the integer iwork, so the two argument
// lists are not interchangeable.
void zgecon_(const char* norm, const Int* n, const Complex* a, const Int* lda,
             const double* anorm, double* rcond, Complex* work, double* rwork, Int* info,
             CharLength);

// --- Least squares by singular values ---------------------------------------------
void dgelss_(const Int* m, const Int* n, const Int* nrhs, double* a, const Int* lda, double* b,
             const Int* ldb, double* s, const double* rcond, Int* rank, double* work,
             const Int* lwork, Int* info);
// b carries the right-hand sides in and the solutions out, so it needs max(m, n) rows: for m = 2
// and n = 5, two rows go in and five come out. A negative rcond selects machine precision as the
// rank threshold.
void zgelss_(const Int* m, const Int* n, const Int* nrhs, Complex* a, const Int* lda,
             Complex* b, const Int* ldb, double* s, const double* rcond, Int* rank,
             Complex* work, const Int* lwork, double* rwork, Int* info);

// --- QR, Cholesky, Hessenberg, balancing ------------------------------------------
void dgeqpf_(const Int* m, const Int* n, double* a, const Int* lda, Int* jpvt, double* tau,
             double* work, Int* info);
// jpvt is read as well as written: a nonzero entry moves that column to the front before pivoting,
// so it must be zeroed for a free choice. On return its column numbers count from 1.
void zgeqpf_(const Int* m, const Int* n, Complex* a, const Int* lda, Int* jpvt, Complex* tau,
             Complex* work, double* rwork, Int* info);
// R lands in the upper triangle of a; the reflectors stay below the diagonal with their factors in
// tau, and dorgqr_ needs both to build Q.
void dgeqrf_(const Int* m, const Int* n, double* a, const Int* lda, double* tau, double* work,
             const Int* lwork, Int* info);
void zgeqrf_(const Int* m, const Int* n, Complex* a, const Int* lda, Complex* tau,
             Complex* work, const Int* lwork, Int* info);
void dorgqr_(const Int* m, const Int* n, const Int* k, double* a, const Int* lda,
             const double* tau, double* work, const Int* lwork, Int* info);
// The unblocked routine takes no lwork; its work array has a fixed need of n elements, so there is
// no size to query.
void zung2r_(const Int* m, const Int* n, const Int* k, Complex* a, const Int* lda,
             const Complex* tau, Complex* work, Int* info);
// Only the triangle named by uplo is read and overwritten; the other keeps its old contents and
// must be cleared by a caller that wants a clean factor. A positive info means the matrix is not
// positive definite.
void dpotrf_(const char* uplo, const Int* n, double* a, const Int* lda, Int* info, CharLength);
void zpotrf_(const char* uplo, const Int* n, Complex* a, const Int* lda, Int* info,
             CharLength);
// ilo and ihi count from 1 and come from dgebal_; without balancing they are 1 and n. dorghr_ must
// get the same pair, together with the untouched a and tau.
void dgehrd_(const Int* n, const Int* ilo, const Int* ihi, double* a, const Int* lda,
             double* tau, double* work, const Int* lwork, Int* info);
void zgehrd_(const Int* n, const Int* ilo, const Int* ihi, Complex* a, const Int* lda,
             Complex* tau, Complex* work, const Int* lwork, Int* info);
void dorghr_(const Int* n, const Int* ilo, const Int* ihi, double* a, const Int* lda,
             const double* tau, double* work, const Int* lwork, Int* info);
void zunghr_(const Int* n, const Int* ilo, const Int* ihi, Complex* a, const Int* lda,
             const Complex* tau, Complex* work, const Int* lwork, Int* info);
void dgebal_(const char* job, const Int* n, double* a, const Int* lda, Int* ilo, Int* ihi,
             double* scale, Int* info, CharLength);
void zgebal_(const char* job, const Int* n, Complex* a, const Int* lda, Int* ilo, Int* ihi,
             double* scale, Int* info, CharLength);

// --- Singular values ----------------------------------------------------------------
void dgesvd_(const char* jobu, const char* jobvt, const Int* m, const Int* n, double* a,
             const Int* lda, double* s, double* u, const Int* ldu, double* vt, const Int* ldvt,
             double* work, const Int* lwork, Int* info, CharLength, CharLength);
// vt receives the conjugate transpose of V, not V itself. The singular values are real and in
// descending order, and rwork is an extra argument that dgesvd_ lacks.
void zgesvd_(const char* jobu, const char* jobvt, const Int* m, const Int* n, Complex* a,
             const Int* lda, double* s, Complex* u, const Int* ldu, Complex* vt,
             const Int* ldvt, Complex* work, const Int* lwork, double* rwork, Int* info,
             CharLength, CharLength);

// --- Eigenvalues and Schur forms ----------------------------------------------------
// The selection functions of the Schur routines are never called: every call
// passes SORT = "N" and a null function.
using SelectFn = Int (*)(...);
// The symmetric and Hermitian drivers: eigenvalues in ascending order.
void dsyevr_(const char* jobz, const char* range, const char* uplo, const Int* n, double* a,
             const Int* lda, const double* vl, const double* vu, const Int* il, const Int* iu,
             const double* abstol, Int* m, double* w, double* z, const Int* ldz, Int* isuppz,
             double* work, const Int* lwork, Int* iwork, const Int* liwork, Int* info,
             CharLength, CharLength, CharLength);
void zheevr_(const char* jobz, const char* range, const char* uplo, const Int* n, Complex* a,
             const Int* lda, const double* vl, const double* vu, const Int* il, const Int* iu,
             const double* abstol, Int* m, double* w, Complex* z, const Int* ldz, Int* isuppz,
             Complex* work, const Int* lwork, double* rwork, const Int* lrwork, Int* iwork,
             const Int* liwork, Int* info, CharLength, CharLength, CharLength);
// A complex pair takes two neighbouring entries of wr and wi, the positive imaginary part first.
// Its eigenvectors share two real columns: the first holds the real part, the second the imaginary
// part.
void dgeev_(const char* jobvl, const char* jobvr, const Int* n, double* a, const Int* lda,
            double* wr, double* wi, double* vl, const Int* ldvl, double* vr, const Int* ldvr,
            double* work, const Int* lwork, Int* info, CharLength, CharLength);
void zgeev_(const char* jobvl, const char* jobvr, const Int* n, Complex* a, const Int* lda,
            Complex* w, Complex* vl, const Int* ldvl, Complex* vr, const Int* ldvr,
            Complex* work, const Int* lwork, double* rwork, Int* info, CharLength, CharLength);
// Each eigenvalue is returned as the quotient (alphar + i alphai) / beta, left undivided because
// beta may be zero, which stands for an infinite eigenvalue.
void dgegv_(const char* jobvl, const char* jobvr, const Int* n, double* a, const Int* lda,
            double* b, const Int* ldb, double* alphar, double* alphai, double* beta,
            double* vl, const Int* ldvl, double* vr, const Int* ldvr, double* work,
            const Int* lwork, Int* info, CharLength, CharLength);
void zgegv_(const char* jobvl, const char* jobvr, const Int* n, Complex* a, const Int* lda,
            Complex* b, const Int* ldb, Complex* alpha, Complex* beta, Complex* vl,
            const Int* ldvl, Complex* vr, const Int* ldvr, Complex* work, const Int* lwork,
            double* rwork, Int* info, CharLength, CharLength);
// The real Schur form is only quasi-triangular: a complex pair stays as a 2-by-2 block on the
// diagonal. The complex routine zgees_ yields a truly triangular one.
void dgees_(const char* jobvs, const char* sort, SelectFn select, const Int* n, double* a,
            const Int* lda, Int* sdim, double* wr, double* wi, double* vs, const Int* ldvs,
            double* work, const Int* lwork, Int* bwork, Int* info, CharLength, CharLength);
void zgees_(const char* jobvs, const char* sort, SelectFn select, const Int* n, Complex* a,
            const Int* lda, Int* sdim, Complex* w, Complex* vs, const Int* ldvs, Complex* work,
            const Int* lwork, double* rwork, Int* bwork, Int* info, CharLength, CharLength);
void dgges_(const char* jobvsl, const char* jobvsr, const char* sort, SelectFn selctg,
            const Int* n, double* a, const Int* lda, double* b, const Int* ldb, Int* sdim,
            double* alphar, double* alphai, double* beta, double* vsl, const Int* ldvsl,
            double* vsr, const Int* ldvsr, double* work, const Int* lwork, Int* bwork,
            Int* info, CharLength, CharLength, CharLength);
void zgges_(const char* jobvsl, const char* jobvsr, const char* sort, SelectFn selctg,
            const Int* n, Complex* a, const Int* lda, Complex* b, const Int* ldb, Int* sdim,
            Complex* alpha, Complex* beta, Complex* vsl, const Int* ldvsl, Complex* vsr,
            const Int* ldvsr, Complex* work, const Int* lwork, double* rwork, Int* bwork,
            Int* info, CharLength, CharLength, CharLength);

// The library's own error handler, which the routines call on an illegal
// argument (defined in lapack_reports.cpp).
void xerbla_(const char* name, const Int* info, CharLength length);

}  // extern "C"
