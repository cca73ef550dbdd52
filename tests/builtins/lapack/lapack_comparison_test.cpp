// The LAPACK-backed builtins against the core library's, on the same
// matrices: random real and complex ones of sizes 1 to 60, symmetric
// positive definite ones, Hilbert 8, singular, wide, tall and empty ones.
// Each row holds both libraries to a backward error, or the two answers to
// each other, within the row's tolerance; the test prints the largest
// measured value beside the tolerance it was held to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lapack_support.h"
#include "support/oxe_runner.h"

namespace oxe::test {
namespace {

// The matrices, as OXE text defining A (and n, the larger dimension).
enum Family : unsigned {
  kSquare = 1,     // random real or complex, square
  kDefinite = 2,   // symmetric (Hermitian) positive definite
  kRectangle = 4,  // wide or tall
  kSingular = 8,
  kEmpty = 16,
};

struct MatrixText {
  const char* name;
  unsigned family;
  std::string text;
};

// Elements of a multiplicative congruence, exact in doubles, in [-0.5, 0.5).
std::string Random(int m, int n, bool complex) {
  const std::string shape = std::to_string(m) + ", " + std::to_string(n);
  const std::string k = "reshape(1:" + std::to_string(m * n) + ", " + shape + ")";
  std::string text = "A = mod(" + k + " .^ 2 * 7919 + 13, 104729) / 104729 - 0.5";
  if (complex) text += " + 1i * (mod(" + k + " * 6007 + 5, 7727) / 7727 - 0.5)";
  return text + "; n = max(size(A));";
}

std::vector<MatrixText> Matrices() {
  std::vector<MatrixText> all;
  for (int n : {1, 2, 5, 17, 60})
    all.push_back({"random", kSquare, Random(n, n, false)});
  for (int n : {3, 17}) all.push_back({"complex", kSquare, Random(n, n, true)});
  for (int n : {5, 30}) {
    all.push_back({"definite", kDefinite, Random(n, n, false) + " A = A * A' + n * eye(n);"});
    all.push_back({"hermitian", kDefinite, Random(n, n, true) + " A = A * A' + n * eye(n);"});
  }
  all.push_back({"hilbert 8", kDefinite,
                 "n = 8; A = 1 ./ ((1:n)' * ones(1, n) + ones(n, 1) * (1:n) - 1);"});
  all.push_back({"wide", kRectangle, Random(3, 5, false)});
  all.push_back({"tall", kRectangle, Random(7, 4, true)});
  all.push_back({"singular", kSingular, "A = [1, 2, 3; 2, 4, 6; 1, 0, 1]; n = 3;"});
  all.push_back({"empty", kEmpty, "A = []; n = 0;"});
  return all;
}

enum class Check {
  kBackward,  // the text prints e and t in each library: e <= t
  kLapackOnly,  // the same in the LAPACK library, for a builtin the core lacks
  kAgree,     // the text prints values Y, the same in both within t
  kSortedAgree,  // Y holds complex values (real parts, then imaginary ones) compared as sets
};

struct Row {
  const char* builtin;
  unsigned families;
  Check check;
  const char* text;       // the measured quantity: "e t" or Y
  const char* tolerance;  // for the agreeing rows: t, printed in the LAPACK library
};

constexpr unsigned kAnySquare = kSquare | kDefinite | kSingular;
constexpr unsigned kInvertible = kSquare | kDefinite;
constexpr unsigned kAll = kAnySquare | kRectangle | kEmpty;

const char* const kPrintPair = "fprintf('%.17g %.17g\\n', e, t);";
const char* const kPrintY = "fprintf('%.17g ', real(Y(:)), imag(Y(:)));";

const Row kRows[] = {
    {"lu", kAnySquare, Check::kBackward,
     "[L, U, P] = lu(A); e = norm(P * A - L * U, 1); t = 20 * n * eps * norm(A, 1);", nullptr},
    {"qr", kAll & ~kEmpty, Check::kBackward,
     "[Q, R] = qr(A); e = max(norm(A - Q * R, 1), norm(Q' * Q - eye(size(Q, 2)), 1) * norm(A, 1)); "
     "t = 20 * n * eps * norm(A, 1);",
     nullptr},
    {"hess", kAnySquare, Check::kBackward,
     "[P, H] = hess(A); e = norm(A - P * H * P', 1); t = 20 * n * eps * norm(A, 1);", nullptr},
    {"inv", kInvertible, Check::kAgree, "Y = inv(A);",
     "X = inv(A); t = 20 * n * eps * norm(A, 1) * norm(X, 1) * max(abs(X(:)));"},
    {"mldivide", kInvertible, Check::kAgree, "Y = A \\ (1:n)';",
     "X = A \\ (1:n)'; t = 20 * n * eps * norm(A, 1) * norm(inv(A), 1) * max(abs(X));"},
    {"mrdivide", kInvertible, Check::kAgree, "Y = (1:n) / A;",
     "X = (1:n) / A; t = 20 * n * eps * norm(A, 1) * norm(inv(A), 1) * max(abs(X));"},
    {"det", kInvertible, Check::kAgree, "Y = det(A);",
     "t = 20 * n * eps * norm(A, 1) * norm(inv(A), 1) * abs(det(A));"},
    {"mtimes", kAll, Check::kAgree, "Y = A * A';", "P = abs(A) * abs(A'); t = 2 * n * eps * max([0; P(:)]);"},
    {"chol", kDefinite, Check::kBackward,
     "R = chol(A); e = norm(R' * R - A, 1); t = 20 * n * eps * norm(A, 1);", nullptr},
    // The factors themselves differ with the conditioning: Hilbert 8 needs
    // the square root of its condition number.
    {"chol between", kDefinite, Check::kAgree, "Y = chol(A);",
     "t = 20 * n * eps * norm(chol(A), 1) * sqrt(norm(A, 1) * norm(inv(A), 1));"},
    {"rcond", kInvertible, Check::kLapackOnly,
     "r = rcond(A); k = 1 / (norm(A, 1) * norm(inv(A), 1)); e = max(r / k, k / r); t = 3;",
     nullptr},
    {"pinv", kRectangle, Check::kAgree, "Y = pinv(A);",
     "s = svd(A); t = 20 * n * eps * s(1) / s(end) * norm(pinv(A), 1);"},
    {"svd values", kAll & ~kEmpty, Check::kAgree, "Y = svd(A);",
     "s = svd(A); t = 20 * n * eps * s(1);"},
    {"svd", kAll & ~kEmpty, Check::kBackward,
     "[U, S, V] = svd(A); e = max([norm(A - U * S * V', 1), norm(U' * U - eye(size(U, 2)), 1) * "
     "norm(A, 1), norm(V' * V - eye(size(V, 2)), 1) * norm(A, 1)]); t = 20 * n * eps * norm(A, 1);",
     nullptr},
    {"eig symmetric", kDefinite, Check::kSortedAgree, "Y = eig(A);",
     "t = 20 * n * eps * norm(A, 1);"},
    {"eig", kSquare, Check::kSortedAgree, "Y = eig(A);", "t = 1e-10 * max(abs(eig(A)));"},
    {"eig vectors", kAnySquare, Check::kBackward,
     "[V, D] = eig(A); e = norm(A * V - V * D, 1); t = 20 * n * eps * norm(A, 1) * norm(V, 1);",
     nullptr},
    {"schur", kAnySquare, Check::kBackward,
     "[U, T] = schur(A); e = norm(A - U * T * U', 1); t = 20 * n * eps * norm(A, 1);", nullptr},
    {"sqrtm", kDefinite, Check::kBackward,
     "X = sqrtm(A); e = norm(X * X - A, 1) / norm(A, 1); t = 1e-10;", nullptr},
    {"sqrtm between", kDefinite, Check::kAgree, "Y = sqrtm(A);",
     "t = 1e-9 * norm(sqrtm(A), 1);"},
    {"logm", kDefinite, Check::kBackward,
     "X = logm(A); e = norm(expm(X) - A, 1) / norm(A, 1); t = 1e-10;", nullptr},
    {"logm between", kDefinite, Check::kAgree, "Y = logm(A);", "t = 1e-9 * norm(logm(A), 1);"},
    {"rank", kAll & ~kEmpty, Check::kAgree, "Y = rank(A);", "t = 0;"},
    {"orth projector", kAll & ~kEmpty, Check::kAgree, "Q = orth(A); Y = Q * Q';",
     "t = 20 * n * eps * n;"},
    {"null projector", kSingular | kRectangle, Check::kAgree, "N = null(A); Y = N * N';",
     "t = 20 * n * eps * n;"},
};

std::vector<double> Numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> values;
  std::string word;
  while (in >> word) {
    if (word == "inf" || word == "Inf") {
      values.push_back(INFINITY);
    } else if (word == "-inf" || word == "-Inf") {
      values.push_back(-INFINITY);
    } else if (word == "nan" || word == "NaN") {
      values.push_back(NAN);
    } else {
      values.push_back(std::stod(word));
    }
  }
  return values;
}

// Runs the text in a fresh engine of one library and reads what it prints.
std::vector<double> Printed(bool lapack, const std::string& text, std::string* error) {
  TestEngine engine;
  if (lapack) RegisterLapack(engine);
  OxeSession session(engine);
  const OxeOutcome run = session.Run(text);
  if (run.status != 0) *error = run.err;
  return Numbers(run.out);
}

// Complex values (real parts, then imaginary ones) in a fixed order.
std::vector<std::pair<double, double>> SortedPairs(const std::vector<double>& y) {
  std::vector<std::pair<double, double>> pairs;
  const size_t half = y.size() / 2;
  for (size_t k = 0; k < half; ++k) pairs.emplace_back(y[k], y[half + k]);
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

double Difference(const std::vector<double>& a, const std::vector<double>& b, bool sets) {
  if (a.size() != b.size()) return INFINITY;
  double largest = 0.0;
  if (sets) {
    const auto pa = SortedPairs(a), pb = SortedPairs(b);
    for (size_t k = 0; k < pa.size(); ++k)
      largest = std::fmax(largest, std::hypot(pa[k].first - pb[k].first,
                                              pa[k].second - pb[k].second));
    return largest;
  }
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k] != b[k]) largest = std::fmax(largest, std::fabs(a[k] - b[k]));
  return largest;
}

TEST(LapackComparison, AgainstTheCoreLibrary) {
  const std::vector<MatrixText> matrices = Matrices();
  std::printf("%-16s %-12s %12s %12s\n", "builtin", "matrix", "measured", "tolerance");
  for (const Row& row : kRows) {
    double worst = 0.0, worstTolerance = 0.0;
    const char* worstMatrix = "";
    for (const MatrixText& matrix : matrices) {
      if ((row.families & matrix.family) == 0) continue;
      SCOPED_TRACE(std::string(row.builtin) + " on " + matrix.name + ": " + matrix.text);
      std::string error;
      double measured = 0.0, tolerance = 0.0;
      if (row.check == Check::kBackward || row.check == Check::kLapackOnly) {
        const std::string text = matrix.text + row.text + kPrintPair;
        for (bool lapack : {false, true}) {
          if (!lapack && row.check == Check::kLapackOnly) continue;
          const std::vector<double> et = Printed(lapack, text, &error);
          ASSERT_EQ(error, "");
          ASSERT_EQ(et.size(), 2u);
          EXPECT_LE(et[0], et[1]) << (lapack ? "LAPACK" : "core");
          if (et[0] >= measured) {
            measured = et[0];
            tolerance = et[1];
          }
        }
      } else {
        const std::string text = matrix.text + row.text + kPrintY;
        const std::vector<double> core = Printed(false, text, &error);
        ASSERT_EQ(error, "") << "core";
        const std::vector<double> lapack = Printed(true, text, &error);
        ASSERT_EQ(error, "") << "LAPACK";
        const std::vector<double> t =
            Printed(true, matrix.text + row.tolerance + "fprintf('%.17g', t);", &error);
        ASSERT_EQ(error, "");
        ASSERT_EQ(t.size(), 1u);
        measured = Difference(core, lapack, row.check == Check::kSortedAgree);
        tolerance = t[0];
        EXPECT_LE(measured, tolerance);
      }
      if (measured / std::fmax(tolerance, 1e-300) >= worst / std::fmax(worstTolerance, 1e-300)) {
        worst = measured;
        worstTolerance = tolerance;
        worstMatrix = matrix.name;
      }
    }
    std::printf("%-16s %-12s %12.3g %12.3g\n", row.builtin, worstMatrix, worst, worstTolerance);
  }
}

}  // namespace
}  // namespace oxe::test
