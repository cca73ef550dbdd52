// Which routine a division calls, and with how many right sides: this
// program's own DGESV and ZGESV record each call and hand it on to the
// library's (the executable's definitions take precedence over the weak
// ones that open the library). A real divisor with a complex dividend solves the dividend's
// two planes as extra columns of one real call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/lang_cases.h"
#include "lapack_support.h"
#include "linalg/lapack/lapack_interface.h"
#include "linalg/lapack/lapack_loader.h"

namespace {

struct SolveCall {
  char routine;  // 'd' or 'z'
  int n, nrhs;
};
std::vector<SolveCall>& CallLog() {
  static std::vector<SolveCall> log;
  return log;
}

template <typename Fn>
Fn Library(const char* name) {
  return reinterpret_cast<Fn>(oxe::lapack::LapackLibraryRoutine(name));
}

}  // namespace

extern "C" void dgesv_(const Int* n, const Int* nrhs, double* a, const Int* lda, Int* ipiv,
                       double* b, const Int* ldb, Int* info) {
  using Fn = void (*)(const Int*, const Int*, double*, const Int*, Int*, double*, const Int*,
                      Int*);
  static const Fn library = Library<Fn>("dgesv_");
  CallLog().push_back({'d', *n, *nrhs});
  library(n, nrhs, a, lda, ipiv, b, ldb, info);
}

extern "C" void zgesv_(const Int* n, const Int* nrhs, Complex* a, const Int* lda, Int* ipiv,
                       Complex* b, const Int* ldb, Int* info) {
  using Fn = void (*)(const Int*, const Int*, Complex*, const Int*, Int*, Complex*, const Int*,
                      Int*);
  static const Fn library = Library<Fn>("zgesv_");
  CallLog().push_back({'z', *n, *nrhs});
  library(n, nrhs, a, lda, ipiv, b, ldb, info);
}

namespace oxe::test {
namespace {

struct LogCase {
  const char* text;
  const char* out;
  std::vector<SolveCall> calls;
};

TEST(LapackCallLog, ComplexRightSidesOfARealDivisor) {
  const LogCase cases[] = {
      {"[2, 0; 0, 4] \\ [2i, 2; 4, 4i]",
       "ans =\n       0 +      1j       1         \n       1                0 +      1j\n",
       {{'d', 2, 4}}},
      {"[2, 0; 0, 4] \\ [2; 4]", "ans =\n         1\n         1\n", {{'d', 2, 1}}},
      {"[2i, 4] / [1, 0; 0, 2]", "ans =\n       0 +      2j       2         \n", {{'d', 2, 2}}},
      {"[2, 0; 0, 4i] \\ [2; 4]", "ans =\n       1         \n       0 -      1j\n", {{'z', 2, 1}}},
      // A scalar divisor divides each element and solves nothing.
      {"mldivide(4, [2i, 8])", "ans =\n       0 +    0.5j       2         \n", {}},
  };
  for (const LogCase& c : cases) {
    TestEngine engine;
    RegisterLapack(engine);
    OxeSession session(engine);
    CallLog().clear();
    const OxeOutcome run = session.Run(c.text);
    EXPECT_EQ(run.status, 0) << c.text << run.err;
    EXPECT_EQ(run.out, c.out) << c.text;
    ASSERT_EQ(CallLog().size(), c.calls.size()) << c.text;
    for (size_t k = 0; k < c.calls.size(); ++k) {
      EXPECT_EQ(CallLog()[k].routine, c.calls[k].routine) << c.text;
      EXPECT_EQ(CallLog()[k].n, c.calls[k].n) << c.text;
      EXPECT_EQ(CallLog()[k].nrhs, c.calls[k].nrhs) << c.text;
    }
  }
}

}  // namespace
}  // namespace oxe::test
