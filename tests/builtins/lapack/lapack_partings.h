// Where the LAPACK builtins part from the core library's: each case's text
// with both answers. The library's tests run them with and without the
// LAPACK table (builtins/lapack); both runners, which register it, print
// the LAPACK answers (tools).
#pragma once

namespace oxe::test {

struct Parting {
  const char* what;
  const char* text;
  const char* lapack;
  const char* core;
};
inline const Parting kLapackPartings[] = {
    {"cond of an empty matrix", "fprintf('%g\\n', cond([]))", "inf\n", "0\n"},
    {"rank with the machine epsilon instead of 1e-12", "fprintf('%g\\n', rank(diag([1, 1, 1e-13])))", "3\n",
     "2\n"},
    {"a singular system solved by the operators: all +Inf",
     "fprintf('%g ', [1 0; 0 0] \\ [1; 1], [1 1] / [1 0; 0 0]); fprintf('\\n')", "inf inf inf inf \n",
     "1 inf 1 inf \n"},
    {"a rectangular argument of a square-only builtin: 21, where the core says 26",
     "try, inv([1 2 3]), catch e, disp(e.message), end", "Bad size\n", "Non-square matrix\n"},
    {"qr with one output: the packed factor", "fprintf('%g ', qr([3, 1; 4, 2])); fprintf('\\n')",
     "-5 -2.2 0.5 0.4 \n", "-5 -2.2 0 -0.4 \n"},
    {"pinv's tolerance, relative to the largest singular value",
     "fprintf('%g ', pinv([10, 0; 0, 0.5], 0.1)); fprintf('\\n')", "0.1 0 0 0 \n", "0.1 0 0 2 \n"},
    {"balance never permutes", "[T, B] = balance([1 0 0; 1 2 0; 1 1 3]); fprintf('%g ', T); fprintf('\\n')",
     "1 0 0 0 1 0 0 0 1 \n", "0.5 0 0 0 1 0 0 0 1 \n"},
    {"inv of a singular complex matrix: a real matrix of +Inf",
     "Y = inv([1i, 2; 2i, 4]); fprintf('%g %d\\n', Y(1), all(imag(Y(:)) == 0))", "inf 1\n", "nan 0\n"},
    {"det of an exactly singular matrix: 0", "fprintf('%d\\n', det([1 2 3; 4 5 6; 7 8 9]) == 0)", "1\n", "0\n"},
    {"the empty products, as the core gives them",
     "fprintf('%g ', size(zeros(2, 0) * zeros(0, 3)), size(mtimes(ones(2, 3), ones(3, 0)))); fprintf('\\n')",
     "0 0 0 0 \n", "0 0 0 0 \n"},
};

}  // namespace oxe::test
