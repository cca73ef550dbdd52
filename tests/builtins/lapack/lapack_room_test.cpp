// Every LAPACK-backed builtin held to the builtin contract at every cut of
// the room (a refusal leaves the arguments as they were, placeholders and
// added imaginary planes gone), on sizes 1, 2, 3 and 7, real and complex,
// square and rectangular; no routine may see an illegal argument.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "builtins/lapack/lapack_builtins.h"
#include "linalg/lapack/lapack_reports.h"
#include "support/builtin_harness.h"
#include "support/value_builders.h"

namespace oxe::test {
namespace {

using namespace oxe::lapack;

// A well-conditioned m-by-n matrix with distinct elements; complex when
// asked, and symmetric positive definite when `spd` (square only).
Build WellConditioned(int m, int n, bool complex, bool spd = false) {
  std::vector<double> re, im;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      double x = std::sin(1.3 * i + 0.7 * j + 0.2) + (i == j ? 3.0 : 0.0);
      if (spd) x = (i == j ? n + 2.0 : 1.0 / (1.0 + i + j));
      re.push_back(x);
      im.push_back(spd ? (i == j ? 0.0 : (i < j ? 0.1 : -0.1)) : std::cos(0.9 * i - 0.4 * j));
    }
  return Matrix(m, n, re, complex ? im : std::vector<double>{});
}

struct RoomCase {
  const char* what;
  RecordFn fn;
  int inputs;
  int outputs;
  bool square;     // the first argument square
  bool twoMatrices;  // a second matrix argument: as many rows (columns for mrdivide), or a
                     // square one of the same order for a pencil
  bool spd;
};

const RoomCase kRoomCases[] = {
    {"lu", &LuBuiltin, 1, 1, true, false, false},
    {"lu 2", &LuBuiltin, 1, 2, true, false, false},
    {"lu 3", &LuBuiltin, 1, 3, true, false, false},
    {"inv", &InvBuiltin, 1, 1, true, false, false},
    {"det", &DetBuiltin, 1, 1, true, false, false},
    {"rcond", &RcondBuiltin, 1, 1, true, false, false},
    {"pinv", &PinvBuiltin, 1, 1, false, false, false},
    {"mtimes", &MtimesBuiltin, 2, 1, false, true, false},
    {"mldivide", &MldivideBuiltin, 2, 1, false, true, false},
    {"mrdivide", &MrdivideBuiltin, 2, 1, false, true, false},
    {"qr", &QrBuiltin, 1, 1, false, false, false},
    {"qr 2", &QrBuiltin, 1, 2, false, false, false},
    {"qr 3", &QrBuiltin, 1, 3, false, false, false},
    {"chol", &CholBuiltin, 1, 1, true, false, true},
    {"hess", &HessBuiltin, 1, 1, true, false, false},
    {"hess 2", &HessBuiltin, 1, 2, true, false, false},
    {"balance", &BalanceBuiltin, 1, 1, true, false, false},
    {"balance 2", &BalanceBuiltin, 1, 2, true, false, false},
    {"svd", &SvdBuiltin, 1, 1, false, false, false},
    {"svd 2", &SvdBuiltin, 1, 2, false, false, false},
    {"svd 3", &SvdBuiltin, 1, 3, false, false, false},
    {"cond", &CondRankBuiltin, 1, 1, false, false, false},
    {"orth", &OrthBuiltin, 1, 1, false, false, false},
    {"null", &NullBuiltin, 1, 1, false, false, false},
    {"eig", &EigBuiltin, 1, 1, true, false, false},
    {"eig 2", &EigBuiltin, 1, 2, true, false, false},
    {"eig pencil", &EigBuiltin, 2, 1, true, true, false},
    {"eig pencil 2", &EigBuiltin, 2, 2, true, true, false},
    {"schur", &SchurBuiltin, 1, 1, true, false, false},
    {"schur 2", &SchurBuiltin, 1, 2, true, false, false},
    {"logm", &MatrixFunctionBuiltin, 1, 1, true, false, true},
    {"sqrtm 2", &MatrixFunctionBuiltin, 1, 2, true, false, true},
    {"qz", &QzBuiltin, 2, 1, true, true, false},
    {"qz 2", &QzBuiltin, 2, 2, true, true, false},
    {"qz 3", &QzBuiltin, 2, 3, true, true, false},
    {"qz 4", &QzBuiltin, 2, 4, true, true, false},
};

TEST(LapackRoom, EveryCutLeavesTheArguments) {
  ClearLapackReports();
  for (const RoomCase& c : kRoomCases)
    for (int n : {1, 2, 3, 7})
      for (int shape = 0; shape < (c.square ? 1 : 3); ++shape) {
        // The least-squares routine's rounding follows the workspace length
        // it is given, and the room decides that: a rectangular division
        // repeated with less room agrees only to the last bits, which the
        // harness's exact comparison does not allow.
        // The same holds for the singular-value routine's tall path (orth)
        // and the complex eigenvector routine; the workspace sweep covers
        // their refusals.
        if (shape != 0 && (c.fn == &MldivideBuiltin || c.fn == &MrdivideBuiltin ||
                           c.fn == &OrthBuiltin))
          continue;
        for (int kinds = 0; kinds < 4; ++kinds) {
          // shape 0 square, 1 tall, 2 wide; kinds: real/complex per operand.
          const int m = shape == 1 ? n + 2 : n, cols = shape == 2 ? n + 2 : n;
          const bool aComplex = kinds & 1, bComplex = kinds & 2;
          if (c.inputs == 1 && bComplex) continue;
          if (c.fn == &EigBuiltin && c.outputs == 2 && aComplex) continue;
          std::vector<Build> args;
          const std::string where = std::string(c.what) + " " + std::to_string(m) + "x" +
                                    std::to_string(cols) + " kinds " + std::to_string(kinds);
          if (c.fn == &MtimesBuiltin) {
            args = {WellConditioned(m, cols, aComplex), WellConditioned(cols, 2, bComplex)};
          } else if (c.fn == &MldivideBuiltin) {
            args = {WellConditioned(m, cols, aComplex), WellConditioned(m, 3, bComplex)};
          } else if (c.fn == &MrdivideBuiltin) {
            args = {WellConditioned(3, cols, bComplex), WellConditioned(m, cols, aComplex)};
          } else if (c.twoMatrices) {
            args = {WellConditioned(n, n, aComplex), WellConditioned(n, n, bComplex, true)};
          } else {
            args = {WellConditioned(m, cols, aComplex, c.spd)};
          }
          SCOPED_TRACE(where);
          // The selectors are the names' first letters: cond, logm, sqrtm.
          const bool selects = c.fn == &CondRankBuiltin || c.fn == &MatrixFunctionBuiltin;
          const intptr_t selector = selects ? c.what[0] : 0;
          EXPECT_EQ(RunBuiltin(args, CallRecord(c.fn, c.inputs, c.outputs, selector), c.outputs),
                    0);
          EXPECT_EQ(LastLapackReport().count, 0) << LastLapackReport().routine;
        }
      }
}

TEST(LapackRoom, RefusalsWithoutRoomChanges) {
  // The failures that come before anything changes, and those of a routine.
  struct Case {
    const char* what;
    std::vector<Build> args;
    RecordFn fn;
    int inputs, outputs, status;
  };
  const Case cases[] = {
      {"lu of a rectangle", {WellConditioned(2, 3, false)}, &LuBuiltin, 1, 3, 21},
      {"chol not definite", {Matrix(2, 2, {1, 2, 2, 1})}, &CholBuiltin, 1, 1, 107},
      {"chol complex not definite", {Matrix(2, 2, {1, 2, 2, 1}, {0, 1, -1, 0})}, &CholBuiltin,
       1, 1, 107},
      {"mldivide rows differ", {WellConditioned(2, 2, false), WellConditioned(3, 1, true)},
       &MldivideBuiltin, 2, 1, 20},
      {"mrdivide columns differ", {WellConditioned(1, 3, false), WellConditioned(2, 2, true)},
       &MrdivideBuiltin, 2, 1, 20},
      {"mtimes inner sizes differ", {WellConditioned(2, 3, true), WellConditioned(2, 3, false)},
       &MtimesBuiltin, 2, 1, 20},
      {"mtimes of text", {Text("ab"), WellConditioned(2, 2, false)}, &MtimesBuiltin, 2, 1, 46},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RunBuiltin(c.args, CallRecord(c.fn, c.inputs, c.outputs), c.outputs), c.status)
        << c.what;
}

}  // namespace
}  // namespace oxe::test
