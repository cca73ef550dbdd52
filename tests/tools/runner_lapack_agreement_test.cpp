// The command-line runner and the headless runtime run the dense matrix
// builtins of one library: the same text prints the same digits in both, to
// the last bit of every element.
#include <string>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

// Matrices without a pattern that a kernel could take a short cut through:
// a general one, a symmetric positive definite one and a complex one.
constexpr char kOperands[] =
    "A = [4 -2 1 3; 2 5 -1 0; -3 1 6 2; 1 0 2 7]; "
    "S = [6 2 1 0; 2 5 2 1; 1 2 4 1; 0 1 1 3]; "
    "Z = [2+1i 1 0; -1i 3 1+2i; 1 2-1i 4]; "
    "b = [1; -2; 3; 4]; ";

TEST(RunnerLapackAgreement, BothRunnersPrintTheSameDigitsForEachMatrixProgram) {
  const char* programs[] = {
      "x = A \\ b;",
      "x = b' / A;",
      "x = inv(A);",
      "x = [det(A), det(S), real(det(Z)), imag(det(Z))];",
      "x = svd(A);",
      "[U, s, V] = svd(A); x = [U(:); s(:); V(:)];",
      "x = eig(A); x = [real(x); imag(x)];",
      "x = eig(S);",
      "[V, D] = eig(S); x = [V(:); D(:)];",
      "x = eig(Z); x = [real(x); imag(x)];",
      "x = chol(S);",
      "[Q, R] = qr(A); x = [Q(:); R(:)];",
      "[L, U, P] = lu(A); x = [L(:); U(:); P(:)];",
      "x = A * S;",
      "x = Z * Z'; x = [real(x(:)); imag(x(:))];",
      "x = [rank(A), cond(A), rcond(S)];",
      "x = pinv(A(:, 1:3));",
  };
  for (const char* program : programs) {
    const std::string text = std::string(kOperands) + program + " fprintf('%.17g\\n', x);";
    oxe::test::ProgramDirectory dir("runner_lapack");
    const Outcome fromOxe = dir.Run(OXE_RUNNER, {"-e", text}, dir.path());
    const Outcome fromVzrun = dir.Run(VZRUN, {"-e", text}, dir.path());
    EXPECT_EQ(fromOxe.exitCode, 0) << program << "\n" << fromOxe.err;
    EXPECT_EQ(fromVzrun.exitCode, 0) << program << "\n" << fromVzrun.err;
    EXPECT_FALSE(fromOxe.out.empty()) << program;
    EXPECT_EQ(fromOxe.out, fromVzrun.out) << program;
  }
}

}  // namespace
