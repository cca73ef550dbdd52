// The room each LAPACK-backed builtin asks for, at its edge: with the least
// room it accepts every routine gets the workspace it documents (no
// illegal-argument report) and the result is the roomy one; one unit less
// is refused with the arguments left. And the routines' own minimums, where
// a smaller workspace was once considered: measured on the linked library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "builtins/lapack/lapack_builtins.h"
#include "linalg/lapack/lapack_interface.h"
#include "linalg/lapack/lapack_reports.h"
#include "support/builtin_harness.h"
#include "support/used_stacks.h"
#include "support/value_builders.h"
#include "support/value_test_support.h"

namespace oxe::test {
namespace {

using namespace oxe::lapack;

// A well-conditioned m-by-n matrix with distinct elements; complex when asked.
Build Sample(int m, int n, bool complex, double shift = 3.0) {
  std::vector<double> re, im;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      re.push_back(std::sin(1.3 * i + 0.7 * j + 0.2) + (i == j ? shift : 0.0));
      im.push_back(std::cos(0.9 * i - 0.4 * j));
    }
  return Matrix(m, n, re, complex ? im : std::vector<double>{});
}

// Symmetric positive definite (Hermitian when complex).
Build Definite(int n, bool complex) {
  std::vector<double> re, im;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      re.push_back(i == j ? n + 2.0 : 1.0 / (1.0 + i + j));
      im.push_back(i == j ? 0.0 : (i < j ? 0.1 : -0.1));
    }
  return Matrix(n, n, re, complex ? im : std::vector<double>{});
}

enum class Operands { kOne, kSquare, kDefinite, kProduct, kLeftDivision, kRightDivision, kPencil };

struct WorkspaceCase {
  const char* what;
  RecordFn fn;
  int inputs, outputs;
  intptr_t selector;
  Operands operands;
};

const WorkspaceCase kCases[] = {
    {"lu 3", &LuBuiltin, 1, 3, 0, Operands::kSquare},
    {"inv", &InvBuiltin, 1, 1, 0, Operands::kSquare},
    {"det", &DetBuiltin, 1, 1, 0, Operands::kSquare},
    {"rcond", &RcondBuiltin, 1, 1, 0, Operands::kSquare},
    {"pinv", &PinvBuiltin, 1, 1, 0, Operands::kOne},
    {"mtimes", &MtimesBuiltin, 2, 1, 0, Operands::kProduct},
    {"mldivide", &MldivideBuiltin, 2, 1, 0, Operands::kLeftDivision},
    {"mrdivide", &MrdivideBuiltin, 2, 1, 0, Operands::kRightDivision},
    {"qr", &QrBuiltin, 1, 1, 0, Operands::kOne},
    {"qr 2", &QrBuiltin, 1, 2, 0, Operands::kOne},
    {"qr 3", &QrBuiltin, 1, 3, 0, Operands::kOne},
    {"chol", &CholBuiltin, 1, 1, 0, Operands::kDefinite},
    {"hess 2", &HessBuiltin, 1, 2, 0, Operands::kSquare},
    {"balance 2", &BalanceBuiltin, 1, 2, 0, Operands::kSquare},
    {"svd", &SvdBuiltin, 1, 1, 0, Operands::kOne},
    {"svd 2", &SvdBuiltin, 1, 2, 0, Operands::kOne},
    {"svd 3", &SvdBuiltin, 1, 3, 0, Operands::kOne},
    {"cond", &CondRankBuiltin, 1, 1, 'c', Operands::kOne},
    {"rank", &CondRankBuiltin, 1, 1, 'r', Operands::kOne},
    {"orth", &OrthBuiltin, 1, 1, 0, Operands::kOne},
    {"null", &NullBuiltin, 1, 1, 0, Operands::kOne},
    {"eig", &EigBuiltin, 1, 1, 0, Operands::kSquare},
    {"eig 2", &EigBuiltin, 1, 2, 0, Operands::kSquare},
    {"eig pencil", &EigBuiltin, 2, 1, 0, Operands::kPencil},
    {"eig pencil 2", &EigBuiltin, 2, 2, 0, Operands::kPencil},
    {"schur 2", &SchurBuiltin, 1, 2, 0, Operands::kSquare},
    {"logm 2", &MatrixFunctionBuiltin, 1, 2, 'l', Operands::kDefinite},
    {"sqrtm", &MatrixFunctionBuiltin, 1, 1, 's', Operands::kDefinite},
    {"qz", &QzBuiltin, 2, 1, 0, Operands::kPencil},
    {"qz 4", &QzBuiltin, 2, 4, 0, Operands::kPencil},
};

std::vector<Build> Arguments(Operands operands, int m, int n, bool aComplex, bool bComplex) {
  switch (operands) {
    case Operands::kOne: return {Sample(m, n, aComplex)};
    case Operands::kSquare: return {Sample(n, n, aComplex)};
    case Operands::kDefinite: return {Definite(n, aComplex)};
    case Operands::kProduct: return {Sample(m, n, aComplex), Sample(n, 2, bComplex)};
    case Operands::kLeftDivision: return {Sample(n, n, aComplex), Sample(n, 3, bComplex)};
    case Operands::kRightDivision: return {Sample(3, n, bComplex), Sample(n, n, aComplex)};
    case Operands::kPencil: return {Sample(n, n, aComplex), Definite(n, bComplex)};
  }
  return {};
}

// Data units above the arguments that every case here leaves unused.
constexpr int kPlenty = 1 << 12;

struct Attempt {
  int status = -1;
  int reports = 0;
  std::vector<int32_t> types;
  std::vector<double> data;
  std::string unchanged;  // the used stacks' differences after a refusal
};

// The operation on fresh arguments with `units` free data units above them
// (-1: plenty).
Attempt Try(const std::vector<Build>& args, const StackOperation& op, int units) {
  Attempt out;
  TestEngine engine;
  const int32_t baseTop = engine.ctx()->typeTop, baseUsed = engine.ctx()->dataUsed;
  for (const Build& b : args)
    if (engine.Run(b) != kOk) return out;
  LimitRoom(engine, 3 * 64, units >= 0 ? units : kPlenty);
  InterpContext* ctx = engine.ctx();
  const UsedStacks before(ctx);
  ClearLapackReports();
  out.status = op(ctx);
  out.reports = LastLapackReport().count;
  if (out.status != kOk) {
    out.unchanged = before.Differences(ctx);
    return out;
  }
  out.types.assign(TypeStack(ctx) + baseTop, TypeStack(ctx) + ctx->typeTop);
  for (int32_t k = baseUsed; k < ctx->dataUsed; ++k) {
    double x;
    std::memcpy(&x, DataStack(ctx) + k, 8);
    out.data.push_back(x);
  }
  return out;
}

// The routines' rounding may follow the workspace length they are given.
bool Close(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  double scale = 1.0;
  for (double x : a)
    if (std::isfinite(x)) scale = std::fmax(scale, std::fabs(x));
  for (size_t k = 0; k < a.size(); ++k) {
    if (std::isnan(a[k]) && std::isnan(b[k])) continue;
    if (a[k] == b[k]) continue;
    if (!(std::fabs(a[k] - b[k]) <= 1e-9 * scale)) return false;
  }
  return true;
}

TEST(LapackWorkspace, AtTheEdgeOfTheRoom) {
  for (const WorkspaceCase& c : kCases)
    for (int n : {1, 2, 3, 7})
      for (int shape = 0; shape < (c.operands == Operands::kOne ? 3 : 1); ++shape)
        for (int kinds = 0; kinds < (c.inputs == 2 ? 4 : 2); ++kinds) {
          const int m = shape == 1 ? n + 2 : shape == 2 ? (n > 1 ? n - 1 : 1) : n;
          const int cols = shape == 2 ? n + 1 : n;
          const std::vector<Build> args = Arguments(c.operands, m, cols, kinds & 1, kinds & 2);
          const StackOperation op = CallRecord(c.fn, c.inputs, c.outputs, c.selector);
          SCOPED_TRACE(std::string(c.what) + " " + std::to_string(m) + "x" +
                       std::to_string(cols) + " kinds " + std::to_string(kinds));
          const Attempt roomy = Try(args, op, -1);
          ASSERT_EQ(roomy.status, kOk);
          ASSERT_EQ(roomy.reports, 0);
          // The least room accepted (success grows with the room).
          int low = 0, high = kPlenty;
          while (low < high) {
            const int middle = (low + high) / 2;
            if (Try(args, op, middle).status == kOk)
              high = middle;
            else
              low = middle + 1;
          }
          const Attempt edge = Try(args, op, low);
          EXPECT_EQ(edge.status, kOk) << low << " units";
          EXPECT_EQ(edge.reports, 0) << low << " units: " << LastLapackReport().routine;
          EXPECT_EQ(edge.types, roomy.types);
          EXPECT_TRUE(Close(edge.data, roomy.data)) << low << " units";
          if (low == 0) continue;
          const Attempt below = Try(args, op, low - 1);
          EXPECT_TRUE(IsMemoryExhaustion(below.status)) << below.status;
          EXPECT_EQ(below.unchanged, "");
          EXPECT_EQ(below.reports, 0);
        }
}

// Workspace lengths measured on the linked library: each routine, on a
// 6-by-6 matrix, refuses LWORK one element below its documented minimum
// and takes the minimum itself.
// The builtins never go below these minimums, where shorter lengths were
// once considered: DGESVD's max(3mn + mx, 5mn - 4), DGEEV's 3n with
// eigenvectors, and a complex qz's arrays without ZGGES's 2n.
TEST(LapackWorkspace, TheRoutinesMinimums) {
  const Int n = 6, one = 1;
  std::vector<double> a(36), b(36), wr(6), wi(6), beta(6), vr(36), work(64), rwork(64);
  std::vector<lapack::Complex> ca(36), cb(36), alpha(6), cbeta(6), cwork(64);
  const auto fill = [&] {
    for (int k = 0; k < 36; ++k) {
      a[k] = std::sin(1.7 * k) + (k % 7 == 0 ? 4.0 : 0.0);
      b[k] = k % 7 == 0 ? 2.0 : 0.1 * std::cos(k);
      ca[k] = {a[k], 0.5 * b[k]};
      cb[k] = {b[k], 0.0};
    }
  };
  Int info = 0, sdim = 0, bwork = 0;
  struct Row {
    const char* routine;
    Int minimum;
    int argument;
    std::function<void(Int)> call;
  };
  const Row rows[] = {
      {"DGESVD", 30, 13,
       [&](Int lwork) {
         dgesvd_("N", "N", &n, &n, a.data(), &n, wr.data(), vr.data(), &one, vr.data(), &one,
                 work.data(), &lwork, &info, 1, 1);
       }},
      {"DGEEV", 24, 13,
       [&](Int lwork) {
         dgeev_("N", "V", &n, a.data(), &n, wr.data(), wi.data(), vr.data(), &n, vr.data(), &n,
                work.data(), &lwork, &info, 1, 1);
       }},
      {"ZGGES", 12, 18,
       [&](Int lwork) {
         zgges_("N", "N", "N", nullptr, &n, ca.data(), &n, cb.data(), &n, &sdim, alpha.data(),
                cbeta.data(), ca.data(), &n, ca.data(), &n, cwork.data(), &lwork, rwork.data(),
                &bwork, &info, 1, 1, 1);
       }},
  };
  for (const Row& row : rows) {
    fill();
    ClearLapackReports();
    row.call(row.minimum - 1);
    EXPECT_EQ(info, -row.argument) << row.routine;
    EXPECT_EQ(LastLapackReport().count, 1) << row.routine;
    EXPECT_EQ(LastLapackReport().argument, row.argument) << row.routine;
    EXPECT_EQ(std::string(LastLapackReport().routine).substr(0, 6), row.routine);
    fill();
    ClearLapackReports();
    row.call(row.minimum);
    EXPECT_EQ(info, 0) << row.routine;
    EXPECT_EQ(LastLapackReport().count, 0) << row.routine;
  }
}

}  // namespace
}  // namespace oxe::test
