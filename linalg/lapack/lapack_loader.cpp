// The LAPACK and BLAS routines, reached through the shared library opened
// when the first one is called rather than when the program starts: a
// program that never factors a matrix does not pay for loading the library
// and binding its symbols, and BLAS starts no threads before a matrix is
// large enough to share among them.
//
// Each routine of lapack_interface.h is defined here with its own
// signature and hands its arguments on unchanged. The definitions are weak:
// a program may define a routine itself, in front of these, and reach the
// library's through LapackLibraryRoutine.
#include "linalg/lapack/lapack_loader.h"

#include <dlfcn.h>
#include <sched.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "linalg/lapack/lapack_interface.h"

namespace {

// The distribution's LAPACK, which brings its BLAS.
constexpr char kLibrary[] = "liblapack.so.3";
// Below this order one call runs on one thread: sharing a smaller matrix
// costs more in starting and waking threads than it saves.
constexpr int64_t kThreadedOrder = 256;

// Set once by OpenLibrary. Nothing here closes the handle, so the addresses that the routines
// below keep in their function statics remain valid.
void* library = nullptr;
// The library's thread control, when it has one (a threaded BLAS); the
// threads a large matrix may use (0 when the environment chose the count,
// which then stays) and the count the library was last given.
void (*setThreads)(int) = nullptr;
// At 0 or 1 ThreadsFor leaves the library's count alone. OpenLibrary raises it only when the
// environment made no choice.
int threadsForLargeWork = 0;
// Starts at 1 to agree with the "1" that OpenLibrary places in the environment for loading. When
// the user chose the count instead, ThreadsFor returns before it compares this value, so the
// mismatch does not matter.
int threadsNow = 1;

// The environment's thread count is the user's choice and stays; without
// one the library starts on one thread, and the processors this process
// may run on are kept for the first large matrix.
void OpenLibrary() {
  // Presence is tested, not the value, so a variable set to an empty string also counts as a
  // choice. With OMP_NUM_THREADS=4, for example, threadsForLargeWork stays 0 and the library keeps
  // whatever count it derives itself.
  const bool chosen = std::getenv("OPENBLAS_NUM_THREADS") != nullptr ||
                      std::getenv("GOTO_NUM_THREADS") != nullptr ||
                      std::getenv("OMP_NUM_THREADS") != nullptr;
  // This must precede dlopen, because OpenBLAS reads the variable while its initialiser runs
  // during loading; set any later, its threads would already have been started.
  if (!chosen) setenv("OPENBLAS_NUM_THREADS", "1", 1);
  // RTLD_NOW binds the symbols at once, so an incomplete installation fails here, with a message
  // from dlerror, and not in the middle of a later computation. RTLD_LOCAL keeps the library's
  // names from satisfying references of objects loaded afterwards.
  library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  // The variable was absent before, so removing it restores the environment; otherwise child
  // processes would inherit a limit of one thread that the user did not ask for.
  if (!chosen) unsetenv("OPENBLAS_NUM_THREADS");
  // Several entry points, such as dgemm_, have no info argument through which to report a failure,
  // so a missing library ends the program.
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", kLibrary, dlerror());
    std::abort();
  }
  // dlsym on a handle also searches the libraries that one depends on, so the function is found
  // although it belongs to the BLAS and not to LAPACK. With another BLAS the result is null, and
  // ThreadsFor then does nothing.
  setThreads = reinterpret_cast<void (*)(int)>(dlsym(library, "openblas_set_num_threads"));
  if (!chosen) {
    cpu_set_t cpus;
    // The affinity mask counts the processors this process may use, not those of the machine: on
    // 16 processors with the process confined to 4, the result is 4. If the call fails, 1 is
    // taken, which switches sharing off.
    threadsForLargeWork = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  }
}

// Fn is the pointer type of the declaration in lapack_interface.h, so a wrapper and its library
// routine share one signature. The cast cannot check that against the library itself: a wrong
// declaration compiles and shows up only at run time.
template <typename Fn>
Fn Resolve(const char* name) {
  return reinterpret_cast<Fn>(oxe::lapack::LapackLibraryRoutine(name));
}

// One thread below kThreadedOrder, all of them from there: the library
// starts its threads at the first large matrix, not at the first call.
void ThreadsFor(int64_t order) {
  // The wrappers resolve their routine before they call this, and that order matters: OpenLibrary,
  // run by the first resolution, fills in both values tested here.
  if (setThreads == nullptr || threadsForLargeWork <= 1) return;
  // With 8 processors, order 255 asks for 1 thread and order 256 for 8.
  const int wanted = order >= kThreadedOrder ? threadsForLargeWork : 1;
  // A run of calls on the same side of the threshold costs one comparison each, and the library is
  // told only of a change. Its count is a setting that outlasts the call, so it holds until a
  // later wrapper changes it.
  if (wanted == threadsNow) return;
  setThreads(wanted);
  threadsNow = wanted;
}

// The fold goes through the arguments from left to right: for 10, 300, 20 the running value goes
// 0, 10, 300, 300.
template <typename... T>
int64_t LargestOf(T... orders) {
  // Starting from 0 means that negative dimensions give 0, hence one thread; rejecting them is
  // left to the routine, which receives the arguments unchanged.
  int64_t largest = 0;
  ((largest = orders > largest ? orders : largest), ...);
  return largest;
}

}  // namespace

// Returns the address inside the opened library, or does not return at all, so callers need no
// null test.
void* oxe::lapack::LapackLibraryRoutine(const char* name) {
  static std::once_flag opened;
  // Threads that arrive during the first call wait until OpenLibrary has finished, so none of them
  // sees a null handle or half-set thread values. Later calls pass straight through.
  std::call_once(opened, OpenLibrary);
  // The lookup uses the library's handle and not the global scope, where the wrapper of the same
  // name could be found; the wrapper would then call itself without end.
  void* routine = dlsym(library, name);
  // Routines are looked up one by one, so a library without, say, dgegv_ still serves the others,
  // and the program ends only when the absent one is first asked for.
  if (routine == nullptr) {
    std::fprintf(stderr, "%s lacks %s\n", kLibrary, name);
    std::abort();
  }
  return routine;
}

extern "C" {

[[gnu::weak]] void dgemm_(const char* transa, const char* transb, const Int* m, const Int* n,
                          const Int* k, const double* alpha, const double* a, const Int* lda,
                          const double* b, const Int* ldb, const double* beta, double* c,
                          const Int* ldc, CharLength length1, CharLength length2) {
  // The static is initialised on the first call, under the language's guarantee for concurrent
  // callers; later calls reuse the address without another dlsym. The wrappers below follow the
  // same three steps: resolve, choose the threads, hand on.
  static const auto routine = Resolve<decltype(&dgemm_)>("dgemm_");
  // k counts too, because the work grows with the inner dimension: a 10-by-10 product with k =
  // 1000 is large although its result is small. The dimensions are read here, before the library
  // has checked them, so the pointers must be valid.
  ThreadsFor(LargestOf(*m, *n, *k));
  // The hidden lengths go last, in the order of the character arguments. Leaving them out would
  // break the Fortran calling convention this interface is declared with.
  routine(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, length1, length2);
}

[[gnu::weak]] void zgemm_(const char* transa, const char* transb, const Int* m, const Int* n,
                          const Int* k, const Complex* alpha, const Complex* a, const Int* lda,
                          const Complex* b, const Int* ldb, const Complex* beta, Complex* c,
                          const Int* ldc, CharLength length1, CharLength length2) {
  static const auto routine = Resolve<decltype(&zgemm_)>("zgemm_");
  // The threshold counts elements, not doubles, so a complex product switches to more threads at
  // the same order as a real one.
  ThreadsFor(LargestOf(*m, *n, *k));
  routine(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, length1, length2);
}

[[gnu::weak]] void dgetrf_(const Int* m, const Int* n, double* a, const Int* lda, Int* ipiv,
                           Int* info) {
  static const auto routine = Resolve<decltype(&dgetrf_)>("dgetrf_");
  // The larger side decides, so a narrow 1000-by-10 panel counts as large. lda plays no part: a
  // 100-by-100 block inside a matrix with lda 5000 stays on one thread.
  ThreadsFor(LargestOf(*m, *n));
  routine(m, n, a, lda, ipiv, info);
}

[[gnu::weak]] void zgetrf_(const Int* m, const Int* n, Complex* a, const Int* lda, Int* ipiv,
                           Int* info) {
  static const auto routine = Resolve<decltype(&zgetrf_)>("zgetrf_");
  ThreadsFor(LargestOf(*m, *n));
  routine(m, n, a, lda, ipiv, info);
}

[[gnu::weak]] void dgesv_(const Int* n, const Int* nrhs, double* a, const Int* lda, Int* ipiv,
                          double* b, const Int* ldb, Int* info) {
  static const auto routine = Resolve<decltype(&dgesv_)>("dgesv_");
  // Only the order of the system counts, not nrhs: 1000 right-hand sides for a system of order 100
  // are still solved on one thread.
  ThreadsFor(*n);
  routine(n, nrhs, a, lda, ipiv, b, ldb, info);
}

[[gnu::weak]] void zgesv_(const Int* n, const Int* nrhs, Complex* a, const Int* lda, Int* ipiv,
                          Complex* b, const Int* ldb, Int* info) {
  static const auto routine = Resolve<decltype(&zgesv_)>("zgesv_");
  ThreadsFor(*n);
  routine(n, nrhs, a, lda, ipiv, b, ldb, info);
}

[[gnu::weak]] double dlange_(const char* norm, const Int* m, const Int* n, const double* a,
                             const Int* lda, double* work, CharLength length1) {
  static const auto routine = Resolve<decltype(&dlange_)>("dlange_");
  ThreadsFor(LargestOf(*m, *n));
  // One of the two wrappers with a result, the other being zlange_; the norm must be passed back,
  // as there is no output argument for it.
  return routine(norm, m, n, a, lda, work, length1);
}

[[gnu::weak]] double zlange_(const char* norm, const Int* m, const Int* n, const Complex* a,
                             const Int* lda, double* work, CharLength length1) {
  static const auto routine = Resolve<decltype(&zlange_)>("zlange_");
  ThreadsFor(LargestOf(*m, *n));
  return routine(norm, m, n, a, lda, work, length1);
}

[[gnu::weak]] void dgecon_(const char* norm, const Int* n, const double* a, const Int* lda,
                           const double* anorm, double* rcond, double* work, Int* iwork, Int* info,
                           CharLength length1) {
  static const auto routine = Resolve<decltype(&dgecon_)>("dgecon_");
  ThreadsFor(*n);
  routine(norm, n, a, lda, anorm, rcond, work, iwork, info, length1);
}

[[gnu::weak]] void zgecon_(const char* norm, const Int* n, const Complex* a, const Int* lda,
                           const double* anorm, double* rcond, Complex* work, double* rwork,
                           Int* info, CharLength length1) {
  static const auto routine = Resolve<decltype(&zgecon_)>("zgecon_");
  ThreadsFor(*n);
  routine(norm, n, a, lda, anorm, rcond, work, rwork, info, length1);
}

[[gnu::weak]] void dgelss_(const Int* m, const Int* n, const Int* nrhs, double* a, const Int* lda,
                           double* b, const Int* ldb, double* s, const double* rcond, Int* rank,
                           double* work, const Int* lwork, Int* info) {
  static const auto routine = Resolve<decltype(&dgelss_)>("dgelss_");
  // A workspace query (lwork = -1) takes this path as well, so asking for the size for a matrix of
  // order 1000 already raises the thread count before the real call.
  ThreadsFor(LargestOf(*m, *n));
  routine(m, n, nrhs, a, lda, b, ldb, s, rcond, rank, work, lwork, info);
}

[[gnu::weak]] void zgelss_(const Int* m, const Int* n, const Int* nrhs, Complex* a, const Int* lda,
                           Complex* b, const Int* ldb, double* s, const double* rcond, Int* rank,
                           Complex* work, const Int* lwork, double* rwork, Int* info) {
  static const auto routine = Resolve<decltype(&zgelss_)>("zgelss_");
  ThreadsFor(LargestOf(*m, *n));
  routine(m, n, nrhs, a, lda, b, ldb, s, rcond, rank, work, lwork, rwork, info);
}

[[gnu::weak]] void dgeqpf_(const Int* m, const Int* n, double* a, const Int* lda, Int* jpvt,
                           double* tau, double* work, Int* info) {
  static const auto routine = Resolve<decltype(&dgeqpf_)>("dgeqpf_");
  // Resolving precedes this line here as elsewhere; with the two swapped, the first LAPACK call of
  // a program would find setThreads still null and run a large matrix on one thread.
  ThreadsFor(LargestOf(*m, *n));
  routine(m, n, a, lda, jpvt, tau, work, info);
}

[[gnu::weak]] void zgeqpf_(const Int* m, const Int* n, Complex* a, const Int* lda, Int* jpvt,
                           Complex* tau, Complex* work, double* rwork, Int* info) {
  static const auto routine = Resolve<decltype(&zgeqpf_)>("zgeqpf_");
  ThreadsFor(LargestOf(*m, *n));
  routine(m, n, a, lda, jpvt, tau, work, rwork, info);
}

[[gnu::weak]] void dgeqrf_(const Int* m, const Int* n, double* a, const Int* lda, double* tau,
                           double* work, const Int* lwork, Int* info) {
  static const auto routine = Resolve<decltype(&dgeqrf_)>("dgeqrf_");
  ThreadsFor(LargestOf(*m, *n));
  routine(m, n, a, lda, tau, work, lwork, info);
}

[[gnu::weak]] void zgeqrf_(const Int* m, const Int* n, Complex* a, const Int* lda, Complex* tau,
                           Complex* work, const Int* lwork, Int* info) {
  static const auto routine = Resolve<decltype(&zgeqrf_)>("zgeqrf_");
  ThreadsFor(LargestOf(*m, *n));
  routine(m, n, a, lda, tau, work, lwork, info);
}

[[gnu::weak]] void dorgqr_(const Int* m, const Int* n, const Int* k, double* a, const Int* lda,
                           const double* tau, double* work, const Int* lwork, Int* info) {
  static const auto routine = Resolve<decltype(&dorgqr_)>("dorgqr_");
  // A valid call has k <= n <= m, so m decides; including the others costs nothing and needs no
  // assumption about the arguments.
  ThreadsFor(LargestOf(*m, *n, *k));
  routine(m, n, k, a, lda, tau, work, lwork, info);
}

[[gnu::weak]] void zung2r_(const Int* m, const Int* n, const Int* k, Complex* a, const Int* lda,
                           const Complex* tau, Complex* work, Int* info) {
  static const auto routine = Resolve<decltype(&zung2r_)>("zung2r_");
  ThreadsFor(LargestOf(*m, *n, *k));
  routine(m, n, k, a, lda, tau, work, info);
}

[[gnu::weak]] void dpotrf_(const char* uplo, const Int* n, double* a, const Int* lda, Int* info,
                           CharLength length1) {
  static const auto routine = Resolve<decltype(&dpotrf_)>("dpotrf_");
  ThreadsFor(*n);
  routine(uplo, n, a, lda, info, length1);
}

[[gnu::weak]] void zpotrf_(const char* uplo, const Int* n, Complex* a, const Int* lda, Int* info,
                           CharLength length1) {
  static const auto routine = Resolve<decltype(&zpotrf_)>("zpotrf_");
  ThreadsFor(*n);
  routine(uplo, n, a, lda, info, length1);
}

[[gnu::weak]] void dgehrd_(const Int* n, const Int* ilo, const Int* ihi, double* a, const Int* lda,
                           double* tau, double* work, const Int* lwork, Int* info) {
  static const auto routine = Resolve<decltype(&dgehrd_)>("dgehrd_");
  // The full order counts, not the active range: n = 500 with ilo = 200 and ihi = 210 asks for all
  // threads although just 11 rows and columns are being reduced.
  ThreadsFor(*n);
  routine(n, ilo, ihi, a, lda, tau, work, lwork, info);
}

[[gnu::weak]] void zgehrd_(const Int* n, const Int* ilo, const Int* ihi, Complex* a, const Int* lda,
                           Complex* tau, Complex* work, const Int* lwork, Int* info) {
  static const auto routine = Resolve<decltype(&zgehrd_)>("zgehrd_");
  ThreadsFor(*n);
  routine(n, ilo, ihi, a, lda, tau, work, lwork, info);
}

[[gnu::weak]] void dorghr_(const Int* n, const Int* ilo, const Int* ihi, double* a, const Int* lda,
                           const double* tau, double* work, const Int* lwork, Int* info) {
  static const auto routine = Resolve<decltype(&dorghr_)>("dorghr_");
  ThreadsFor(*n);
  routine(n, ilo, ihi, a, lda, tau, work, lwork, info);
}

[[gnu::weak]] void zunghr_(const Int* n, const Int* ilo, const Int* ihi, Complex* a, const Int* lda,
                           const Complex* tau, Complex* work, const Int* lwork, Int* info) {
  static const auto routine = Resolve<decltype(&zunghr_)>("zunghr_");
  ThreadsFor(*n);
  routine(n, ilo, ihi, a, lda, tau, work, lwork, info);
}

[[gnu::weak]] void dgebal_(const char* job, const Int* n, double* a, const Int* lda, Int* ilo,
                           Int* ihi, double* scale, Int* info, CharLength length1) {
  static const auto routine = Resolve<decltype(&dgebal_)>("dgebal_");
  ThreadsFor(*n);
  routine(job, n, a, lda, ilo, ihi, scale, info, length1);
}

[[gnu::weak]] void zgebal_(const char* job, const Int* n, Complex* a, const Int* lda, Int* ilo,
                           Int* ihi, double* scale, Int* info, CharLength length1) {
  static const auto routine = Resolve<decltype(&zgebal_)>("zgebal_");
  ThreadsFor(*n);
  routine(job, n, a, lda, ilo, ihi, scale, info, length1);
}

[[gnu::weak]] void dgesvd_(const char* jobu, const char* jobvt, const Int* m, const Int* n,
                           double* a, const Int* lda, double* s, double* u, const Int* ldu,
                           double* vt, const Int* ldvt, double* work, const Int* lwork, Int* info,
                           CharLength length1, CharLength length2) {
  static const auto routine = Resolve<decltype(&dgesvd_)>("dgesvd_");
  ThreadsFor(LargestOf(*m, *n));
  // length1 belongs to jobu and length2 to jobvt, following their order at the front of the list.
  routine(jobu, jobvt, m, n, a, lda, s, u, ldu, vt, ldvt, work, lwork, info, length1, length2);
}

[[gnu::weak]] void zgesvd_(const char* jobu, const char* jobvt, const Int* m, const Int* n,
                           Complex* a, const Int* lda, double* s, Complex* u, const Int* ldu,
                           Complex* vt, const Int* ldvt, Complex* work, const Int* lwork,
                           double* rwork, Int* info, CharLength length1, CharLength length2) {
  static const auto routine = Resolve<decltype(&zgesvd_)>("zgesvd_");
  ThreadsFor(LargestOf(*m, *n));
  routine(jobu, jobvt, m, n, a, lda, s, u, ldu, vt, ldvt, work, lwork, rwork, info, length1,
          length2);
}

[[gnu::weak]] void dsyevr_(const char* jobz, const char* range, const char* uplo, const Int* n,
                           double* a, const Int* lda, const double* vl, const double* vu,
                           const Int* il, const Int* iu, const double* abstol, Int* m, double* w,
                           double* z, const Int* ldz, Int* isuppz, double* work, const Int* lwork,
                           Int* iwork, const Int* liwork, Int* info, CharLength length1,
                           CharLength length2, CharLength length3) {
  static const auto routine = Resolve<decltype(&dsyevr_)>("dsyevr_");
  // m is an output here, the number of eigenvalues found, unlike the row count of the same name in
  // the routines above. It may be uninitialised on entry, so it must not be given to LargestOf.
  ThreadsFor(*n);
  routine(jobz, range, uplo, n, a, lda, vl, vu, il, iu, abstol, m, w, z, ldz, isuppz, work, lwork,
          iwork, liwork, info, length1, length2, length3);
}

[[gnu::weak]] void zheevr_(const char* jobz, const char* range, const char* uplo, const Int* n,
                           Complex* a, const Int* lda, const double* vl, const double* vu,
                           const Int* il, const Int* iu, const double* abstol, Int* m, double* w,
                           Complex* z, const Int* ldz, Int* isuppz, Complex* work, const Int* lwork,
                           double* rwork, const Int* lrwork, Int* iwork, const Int* liwork,
                           Int* info, CharLength length1, CharLength length2, CharLength length3) {
  static const auto routine = Resolve<decltype(&zheevr_)>("zheevr_");
  // As in dsyevr_, n alone is read, since m is written by the routine.
  ThreadsFor(*n);
  routine(jobz, range, uplo, n, a, lda, vl, vu, il, iu, abstol, m, w, z, ldz, isuppz, work, lwork,
          rwork, lrwork, iwork, liwork, info, length1, length2, length3);
}

[[gnu::weak]] void dgeev_(const char* jobvl, const char* jobvr, const Int* n, double* a,
                          const Int* lda, double* wr, double* wi, double* vl, const Int* ldvl,
                          double* vr, const Int* ldvr, double* work, const Int* lwork, Int* info,
                          CharLength length1, CharLength length2) {
  static const auto routine = Resolve<decltype(&dgeev_)>("dgeev_");
  ThreadsFor(*n);
  routine(jobvl, jobvr, n, a, lda, wr, wi, vl, ldvl, vr, ldvr, work, lwork, info, length1, length2);
}

[[gnu::weak]] void zgeev_(const char* jobvl, const char* jobvr, const Int* n, Complex* a,
                          const Int* lda, Complex* w, Complex* vl, const Int* ldvl, Complex* vr,
                          const Int* ldvr, Complex* work, const Int* lwork, double* rwork,
                          Int* info, CharLength length1, CharLength length2) {
  static const auto routine = Resolve<decltype(&zgeev_)>("zgeev_");
  ThreadsFor(*n);
  routine(jobvl, jobvr, n, a, lda, w, vl, ldvl, vr, ldvr, work, lwork, rwork, info, length1,
          length2);
}

[[gnu::weak]] void dgegv_(const char* jobvl, const char* jobvr, const Int* n, double* a,
                          const Int* lda, double* b, const Int* ldb, double* alphar, double* alphai,
                          double* beta, double* vl, const Int* ldvl, double* vr, const Int* ldvr,
                          double* work, const Int* lwork, Int* info, CharLength length1,
                          CharLength length2) {
  static const auto routine = Resolve<decltype(&dgegv_)>("dgegv_");
  // Both matrices of the pair have order n, so one dimension describes the whole problem.
  ThreadsFor(*n);
  routine(jobvl, jobvr, n, a, lda, b, ldb, alphar, alphai, beta, vl, ldvl, vr, ldvr, work, lwork,
          info, length1, length2);
}

[[gnu::weak]] void zgegv_(const char* jobvl, const char* jobvr, const Int* n, Complex* a,
                          const Int* lda, Complex* b, const Int* ldb, Complex* alpha, Complex* beta,
                          Complex* vl, const Int* ldvl, Complex* vr, const Int* ldvr, Complex* work,
                          const Int* lwork, double* rwork, Int* info, CharLength length1,
                          CharLength length2) {
  static const auto routine = Resolve<decltype(&zgegv_)>("zgegv_");
  ThreadsFor(*n);
  routine(jobvl, jobvr, n, a, lda, b, ldb, alpha, beta, vl, ldvl, vr, ldvr, work, lwork, rwork,
          info, length1, length2);
}

[[gnu::weak]] void dgees_(const char* jobvs, const char* sort, SelectFn select, const Int* n,
                          double* a, const Int* lda, Int* sdim, double* wr, double* wi, double* vs,
                          const Int* ldvs, double* work, const Int* lwork, Int* bwork, Int* info,
                          CharLength length1, CharLength length2) {
  static const auto routine = Resolve<decltype(&dgees_)>("dgees_");
  ThreadsFor(*n);
  // select is handed on as it came, null included, and adds no hidden length; the two lengths
  // belong to jobvs and sort.
  routine(jobvs, sort, select, n, a, lda, sdim, wr, wi, vs, ldvs, work, lwork, bwork, info, length1,
          length2);
}

[[gnu::weak]] void zgees_(const char* jobvs, const char* sort, SelectFn select, const Int* n,
                          Complex* a, const Int* lda, Int* sdim, Complex* w, Complex* vs,
                          const Int* ldvs, Complex* work, const Int* lwork, double* rwork,
                          Int* bwork, Int* info, CharLength length1, CharLength length2) {
  static const auto routine = Resolve<decltype(&zgees_)>("zgees_");
  ThreadsFor(*n);
  routine(jobvs, sort, select, n, a, lda, sdim, w, vs, ldvs, work, lwork, rwork, bwork, info,
          length1, length2);
}

[[gnu::weak]] void dgges_(const char* jobvsl, const char* jobvsr, const char* sort, SelectFn selctg,
                          const Int* n, double* a, const Int* lda, double* b, const Int* ldb,
                          Int* sdim, double* alphar, double* alphai, double* beta, double* vsl,
                          const Int* ldvsl, double* vsr, const Int* ldvsr, double* work,
                          const Int* lwork, Int* bwork, Int* info, CharLength length1,
                          CharLength length2, CharLength length3) {
  static const auto routine = Resolve<decltype(&dgges_)>("dgges_");
  ThreadsFor(*n);
  // Three character arguments precede selctg, so three lengths close the call: for jobvsl, jobvsr
  // and sort, in that order.
  routine(jobvsl, jobvsr, sort, selctg, n, a, lda, b, ldb, sdim, alphar, alphai, beta, vsl, ldvsl,
          vsr, ldvsr, work, lwork, bwork, info, length1, length2, length3);
}

[[gnu::weak]] void zgges_(const char* jobvsl, const char* jobvsr, const char* sort, SelectFn selctg,
                          const Int* n, Complex* a, const Int* lda, Complex* b, const Int* ldb,
                          Int* sdim, Complex* alpha, Complex* beta, Complex* vsl, const Int* ldvsl,
                          Complex* vsr, const Int* ldvsr, Complex* work, const Int* lwork,
                          double* rwork, Int* bwork, Int* info, CharLength length1,
                          CharLength length2, CharLength length3) {
  static const auto routine = Resolve<decltype(&zgges_)>("zgges_");
  ThreadsFor(*n);
  // The complex form has a single alpha where dgges_ has alphar and alphai, and adds rwork before
  // bwork. The arguments are positional, so a call copied from the real wrapper would not fit.
  routine(jobvsl, jobvsr, sort, selctg, n, a, lda, b, ldb, sdim, alpha, beta, vsl, ldvsl, vsr,
          ldvsr, work, lwork, rwork, bwork, info, length1, length2, length3);
}

}  // extern "C"
