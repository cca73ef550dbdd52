// The dense matrix builtins on LAPACK and BLAS, as both runners have them:
// the same text prints the same digits in both, to the last bit of every
// element, and operands the routines do not own (integer, single, logical
// and character values, and values that are not numbers) keep the core's
// answers, class and refusals included.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

struct OperandCase {
  const char* text;
  const char* out;  // what it prints; "!message" for a refusal
};

// The core's answers, one a line.
const OperandCase kCoreOperands[] = {
    // The operators: an integer quotient keeps its class and its rounding.
    {"x = int32(7) / int32(2); fprintf('%d %s\\n', x, class(x))", "3 int32"},
    {"x = int8(2) \\ int8(21); fprintf('%d %s\\n', x, class(x))", "10 int8"},
    {"x = int16([1 2; 3 4]) * int16(3); fprintf('%d ', x); fprintf('%s\\n', class(x))", "3 6 9 12 int16"},
    {"x = true / true; fprintf('%d %s\\n', x, class(x))", "1 uint8"},
    {"x = single(7) / single(2); fprintf('%g %s\\n', x, class(x))", "3.5 single"},
    {"x = uint8([10 20]) * 2.6; fprintf('%d ', x); fprintf('%s\\n', class(x))", "26 52 double"},
    {"x = [1 2; 3 4] * int32(2); fprintf('%d ', x); fprintf('%s\\n', class(x))", "2 4 6 8 double"},
    {"x = uint16([100 200]) / 3; fprintf('%d ', x); fprintf('%s\\n', class(x))", "33 67 double"},
    {"x = [true false] * 3; fprintf('%d ', x); fprintf('%s\\n', class(x))", "3 0 double"},
    {"x = 'ab' * 2; fprintf('%d ', x); fprintf('%s\\n', class(x))", "194 196 double"},
    // Two integer matrices have no matrix product; a cell is no operand.
    {"x = int8([1 2; 3 4]) * int8([1 2; 3 4])", "!Bad size"},
    {"x = [1 2; 3 4] * {1}", "!Wrong type"},
    // The factorisations and functions of one matrix.
    {"x = inv(int32(4)); fprintf('%g %s\\n', x, class(x))", "0.25 double"},
    {"x = inv(single([2 0; 0 4])); fprintf('%g ', x); fprintf('%s\\n', class(x))", "0.5 0 0 0.25 double"},
    {"x = det(int8([2 1; 1 3])); fprintf('%g %s\\n', x, class(x))", "5 double"},
    {"x = det(true); fprintf('%g %s\\n', x, class(x))", "1 double"},
    {"[L, U] = lu(int16([4 3; 6 3])); fprintf('%g ', L, U); fprintf('%s\\n', class(U))",
     "0.6667 1 1 0 6 3 0 1 double"},
    {"x = chol(single([4 2; 2 3])); fprintf('%g ', x); fprintf('%s\\n', class(x))", "2 1 0 1.4142 double"},
    {"x = qr(int8([3 1; 4 2]))", "!Wrong type"},
    {"x = hess(uint8([1 2; 3 4])); fprintf('%g ', x); fprintf('%s\\n', class(x))", "1 2 3 4 double"},
    {"x = svd(int8([3 0; 0 4])); fprintf('%g ', x); fprintf('%s\\n', class(x))", "4 3 double"},
    {"x = cond(single([2 0; 0 4])); fprintf('%g %s\\n', x, class(x))", "2 double"},
    {"x = rank(int8([1 2; 2 4])); fprintf('%g %s\\n', x, class(x))", "1 double"},
    {"x = null('ab'); fprintf('%g ', size(x)); fprintf('%s\\n', class(x))", "2 1 double"},
    {"x = pinv(int16([2 0; 0 4])); fprintf('%g ', x); fprintf('%s\\n', class(x))", "0.5 0 0 0.25 double"},
    {"x = eig(uint8([2 0; 0 3])); fprintf('%g ', x); fprintf('%s\\n', class(x))", "2 3 double"},
    {"x = schur(int32([1 2; 0 3]))", "!Wrong type"},
    {"x = logm(single([1 0; 0 1]))", "!Wrong type"},
    {"x = sqrtm(int8([4 0; 0 9]))", "!Wrong type"},
    {"x = inv({1})", "!Wrong type"},
};

constexpr char kAgreementMark[] = "@@\n";

// Every case in one text, each after a mark and in a try block of its own;
// what each printed, in order.
std::vector<std::string> RunMarkedCases(const char* runner, const OperandCase* cases, size_t count) {
  std::string text;
  for (size_t k = 0; k < count; ++k)
    text += std::string("fprintf('@@\\n'); try, ") + cases[k].text +
            ", catch failure, fprintf('!%s\\n', failure.message); end\n";
  oxe::test::ProgramDirectory dir("runner_lapack");
  const Outcome outcome = dir.Run(runner, {"-e", text}, dir.path());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  std::vector<std::string> printed;
  for (size_t at = outcome.out.find(kAgreementMark); at != std::string::npos;) {
    const size_t from = at + sizeof kAgreementMark - 1;
    at = outcome.out.find(kAgreementMark, from);
    std::string one = outcome.out.substr(from, at == std::string::npos ? std::string::npos : at - from);
    if (!one.empty() && one.back() == '\n') one.pop_back();
    printed.push_back(one);
  }
  return printed;
}

TEST(RunnerLapackAgreement, OperandsTheRoutinesDoNotOwnKeepTheCoresAnswers) {
  for (const char* runner : {OXE_RUNNER, VZRUN}) {
    SCOPED_TRACE(runner);
    const std::vector<std::string> printed = RunMarkedCases(runner, kCoreOperands, std::size(kCoreOperands));
    ASSERT_EQ(printed.size(), std::size(kCoreOperands));
    for (size_t k = 0; k < printed.size(); ++k) EXPECT_EQ(printed[k], kCoreOperands[k].out) << kCoreOperands[k].text;
  }
}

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
      "x = double([int32(7) / int32(2), int16(-7) / int16(2), int8(21) \\ int8(100)]);",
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
