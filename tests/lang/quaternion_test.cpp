// The quaternion class written as OXE text: construction and its refusals,
// display, conversions to doubles, angles and rotation matrices, sizes and
// indexing, the arithmetic (non-commutative products, quotients, powers),
// norms and the elementary functions, shapes and concatenation, spherical
// interpolation, and the source text that the value writer produces for a
// quaternion, which reads back as the same quaternion.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

// The argument count picks the components. One argument gives the real part, and a complex one
// also supplies i, so 3+4i stays 3+4i. Two arguments are a real part and a block of three vector
// components; in quaternion(2+1i, [1,2,3]) the real part 2 is kept, the imaginary 1 is dropped and
// 2+1i+2j+3k results. Three arguments are i, j and k with a zero real part, so (1, 2, 'a') gives
// 1i+2j+97k, 97 being the code of 'a'. Four arguments do not expand scalars: 1 beside [1 2 3] is
// refused.
TEST(Quaternion, ConstructionAndDisplay) {
  // Display skips zero components but keeps a unit factor, so (0, 0, -1, 0) prints -1j, and a
  // quaternion with no nonzero part prints 0. Arrays print their size instead of their values.
  // Among the refusals, the two statuses separate two faults in the vector block: ones(2, 1, 4)
  // has no dimension of three components and is a bad size, while ones(3, 1, 3) has one but
  // describes three quaternions beside two real parts, which is an incompatible size.
  const test::LangCase cases[] = {
      {"disp(quaternion(1, 2, 3, 4))",
       "1+2i+3j+4k\n"},
      {"disp(quaternion(0, 0, -1, 0))",
       "-1j\n"},
      {"disp(quaternion())",
       "0\n"},
      {"disp(quaternion(0.5, 0, 0, 1))",
       "0.5+1k\n"},
      {"disp(quaternion(0, 0, 0, -2))",
       "-2k\n"},
      {"q = quaternion(1, 2, 3, 4)",
       "q =\n1+2i+3j+4k\n"},
      {"disp(quaternion([1 2 3], [4 5 6], [7 8 9]))",
       "1x3 quaternion array\n"},
      {"disp(quaternion(zeros(0, 0)))",
       "empty quaternion array\n"},
      {"s = q2str(quaternion(-1.5, 2, 0, -Inf))",
       "s =\n-1.5+2i-infk\n"},
      {"s = q2str(quaternion(1, 2, 3, 4)), t = q2str(quaternion(ones(2, 3, 2)))",
       "s =\n1+2i+3j+4k\nt =\n2x3x2 quaternion array\n"},
      {"format long; disp(quaternion(pi, 0, 0, -1/3))",
       "3.141592653589793-0.333333333333333k\n"},
      {"disp(quaternion(3+4i))",
       "3+4i\n"},
      {"disp(quaternion(2+1i, [1,2,3]))",
       "2+1i+2j+3k\n"},
      {"disp(quaternion(7, [1;2;3]))",
       "7+1i+2j+3k\n"},
      {"quaternion(1, [1 2 3], 0, 0)",
       "", kIncompatibleSize},
      {"quaternion([1;2], [1 2; 3 4; 5 6])",
       "", kIncompatibleSize},
      {"quaternion([1 2], [1 2 3 4 5 6])",
       "", kIncompatibleSize},
      {"quaternion([1;2], ones(2, 1, 4))",
       "", kBadSize},
      {"quaternion([1;2], ones(3, 1, 3))",
       "", kIncompatibleSize},
      // Refused as they stand, then taken converted to double.
      {"quaternion(1, 2, 'a')",
       "ans =\n1i+2j+97k\n"},
      {"quaternion(int8(1))",
       "ans =\n1\n"},
      {"quaternion({1})",
       "", kWrongTypeBuiltin},
      {"q = quaternion(1, 2, 3, 4); disp(quaternion(q))",
       "1+2i+3j+4k\n"},
      {"x = [isquaternion(quaternion(1)), isquaternion(1), isquaternion('q')]",
       "x =\n T F F\n"},
      // A NaN gets the separating sign that it does not carry.
      {"disp(quaternion(NaN, NaN, 0, NaN)), disp(quaternion(1, -NaN, 0, 0)), disp(quaternion(-Inf, Inf, 0, 0))",
       "nan+nani+nank\n1+nani\n-inf+infi\n"},
  };
  test::RunLangCases(cases);
}

// double() puts the four components in a dimension after the elements: a column of 3 becomes 3x4,
// a row of 3 becomes 1x3x4, and a single quaternion becomes a 4x1 column. That added dimension is
// why the array with sixteen dimensions can be built but neither converted nor read through .v:
// the result would need a seventeenth.
TEST(Quaternion, Conversions) {
  // q2mat ignores length, so (1, 2, 3, 4) and (2, 4, 6, 8) give the same matrix, and the zero
  // quaternion gives the identity instead of NaN. At a pitch of pi/2 roll and yaw turn about the
  // same axis and cannot be told apart: q2rpy then reports roll 0 and puts the difference in yaw,
  // here 0.3 - 0.1 = 0.2 up to rounding. The angle 'a' is read as 97 radians; its half, 48.5,
  // gives the cosine -0.1935 and the sine -0.9811.
  const test::LangCase cases[] = {
      {"q = quaternion([1;2], [1 2 3; 4 5 6]); disp(q.x'), disp(q.z')",
       "         1         4\n         3         6\n"},
      {"q = quaternion([1;2], cat(3, [1;2], [3;4], [5;6])); disp(double(q))",
       "         1         1         3         5\n         2         2         4         6\n"},
      {"s = size(double(quaternion(1))), t = size(double(quaternion([1;2;3]))), u = size(double(quaternion([1 2 3])))",
       "s =\n         4         1\nt =\n         3         4\nu =\n         1         3         4\n"},
      {"x = double(quaternion(zeros(0, 0)))", "x =\n []\n"},
      {"q = quaternion(ones([ones(1, 15) 2])); x = double(q)",
       "", kObjectTooLarge},
      {"q = quaternion(ones([ones(1, 15) 2])); x = q.v",
       "", kObjectTooLarge},
      {"v = q2mat(rpy2q(0, 0, pi/2)) * [1; 0; 0]; disp(round(v'))",
       "         0         1         0\n"},
      {"m = q2mat(quaternion(0))",
       "m =\n         1         0         0\n         0         1         0\n         0         0         1\n"},
      {"d = max(max(abs(q2mat(quaternion(1, 2, 3, 4)) - q2mat(quaternion(2, 4, 6, 8)))))",
       "d =\n         0\n"},
      {"m = q2mat(quaternion([1 2]))",
       "", kBadSize},
      {"[r, p, y] = q2rpy(rpy2q(0.1, 0.2, 0.3)); e = abs([r p y] - [0.1 0.2 0.3]) < 1e-15",
       "e =\n T T T\n"},
      {"[r, p, y] = q2rpy(rpy2q(0.1, pi/2, 0.3)); x = [r, p - pi/2, y - 0.2]",
       "x =\n         0         0 5.5511e-17\n"},
      {"[r, p, y] = q2rpy(quaternion(0))",
       "r =\n         0\np =\n         0\ny =\n         0\n"},
      {"r = q2rpy(rpy2q([0.1 0.2], 0, 0))",
       "r =\n      1e-1       0.2\n"},
      {"q = rpy2q([0.1 0.2], [0.3 0.4 0.5], 0)",
       "", kIncompatibleSize},
      {"q = rpy2q('a', 0, 0)",
       "q =\n-0.1935-0.9811i\n"},
      {"q = rpy2q({1}, 0, 0)",
       "", kWrongTypeBuiltin},
      {"q = quaternion(ones(2, 2)); a = size(q, 3), b = size(quaternion(zeros(0, 3)), 3), c = size(q, 1)",
       "a =\n         1\nb =\n         0\nc =\n         2\n"},
      {"q = quaternion(ones(2, 2)); s = size(q, 0)",
       "", kBadDim},
      {"q = quaternion(ones(2, 3, 4)); a = numel(q), b = length(q), c = ndims(q), d = isempty(q), e = isempty(quaternion(zeros(0,0)))",
       "a =\n        24\nb =\n         4\nc =\n         3\nd =\nfalse\ne =\ntrue\n"},
      {"q = quaternion(ones(2, 3, 4)); [r, c] = size(q)",
       "r =\n         2\nc =\n         3\n"},
  };
  test::RunLangCases(cases);
}

// Elements are stored row by row. In reshape(1:24, 2, 3, 4) the element (1, end, 1) is therefore
// 3, where column order would give 5. The source text and reshape cases further down depend on the
// same order, so a change to it shows up in several tables.
TEST(Quaternion, Indexing) {
  // The components w, x, y and z can be read and assigned, but v can only be read, and assigning
  // it reports an undefined field. A scalar assigned to a component spreads over the array, so q.x
  // = 5 yields 5 5 5, while a two-element value for three quaternions is refused. Assigning a
  // plain number to an element replaces the whole quaternion: after q(2) = 7 the old i, j and k
  // parts are gone and 7 is shown.
  const test::LangCase cases[] = {
      {"q = quaternion(1:6); disp(q(end)), disp(q(1, end))",
       "6\n6\n"},
      {"q = quaternion(reshape(1:24, 2, 3, 4)); x = q(1, end, 1), y = q(end)",
       "x =\n3\ny =\n24\n"},
      {"q = quaternion(1, 2, 3, 4); v = q.v",
       "v =\n         2\n         3\n         4\n"},
      {"q = quaternion([1; 2], [1 2 3; 4 5 6]); v = q.v",
       "v =\n         1         2         3\n         4         5         6\n"},
      {"q = quaternion(1, 2, 3, 4); x = q.y", "x =\n         3\n"},
      // Growing by assignment fills with zero quaternions.
      {"x = quaternion(1, 2, 3, 4); x(2, 2) = 5; disp(size(x)), disp(x(2, 1)), disp(x(2, 2))",
       "         2         2\n0\n5\n"},
      {"q = quaternion(1, 2, 3, 4); q.v = 1",
       "", kUndefinedField},
      {"q = quaternion([1 2 3]); q.w = [1 2]",
       "", kIncompatibleSize},
      {"q = quaternion([1 2 3]); q.x = 5; disp(q.x)",
       "         5         5         5\n"},
      {"q = quaternion([1 2 3]); q.y = [7 8 9]; disp(q(3))",
       "3+9j\n"},
      {"q = quaternion(1); x = q{1}",
       "", kWrongVarType},
      {"q = quaternion(1); x = q.a",
       "", kUndefinedField},
      {"q = quaternion(1:3); q(5) = quaternion(0, 1, 0, 0); disp(size(q)), disp(q(5)), disp(q(4))",
       "         1         5\n1i\n0\n"},
      {"q = quaternion(1:3, 1:3, 1:3, 1:3); q(2) = 7; disp(q(2))",
       "7\n"},
      {"q = quaternion(1:3); q(end + 1) = quaternion(0, 0, 0, 9); disp(q(end))", "9k\n"},
      {"q = quaternion(1:3); q(2) = []; disp(q.w)",
       "         1         3\n"},
  };
  test::RunLangCases(cases);
}

TEST(Quaternion, Arithmetic) {
  // Several expected texts hold rounding residue, such as 1.2246e-16+2i for (1+i)^2, which is
  // 2*cos(pi/2) in floating point. Reordering the arithmetic can change these digits without
  // making the result wrong. A negative real has no vector direction of its own, so i is taken:
  // log(-1) is 3.1416i and sqrt(-4) is 2i. qnorm is the sum of squares, 1+4+9+16 = 30, while abs
  // is its root. Zero has no inverse or sign, and both give NaN in all four components.
  const test::LangCase cases[] = {
      {"i = quaternion(0, 1, 0, 0); j = quaternion(0, 0, 1, 0); a = i * j, b = j * i, c = i .* i",
       "a =\n1k\nb =\n-1k\nc =\n-1\n"},
      {"q = quaternion(1, 2, 3, 4); a = 2 + q, b = q - 1, c = 1 - q",
       "a =\n3+2i+3j+4k\nb =\n2i+3j+4k\nc =\n-2i-3j-4k\n"},
      {"a = [1 2 3] + quaternion(1, 1, 1, 1); disp(a), disp(a(3))",
       "1x3 quaternion array\n4+1i+1j+1k\n"},
      {"a = quaternion([1 2]) + quaternion([1; 2])",
       "", kIncompatibleSize},
      {"a = quaternion(1, 2, 3, 4); b = quaternion(0, 1, -1, 2); d = abs(a ./ b - a * qinv(b)) < 1e-15, e = abs(a .\\ b - qinv(a) * b) < 1e-15",
       "d =\ntrue\ne =\ntrue\n"},
      {"q = quaternion(1, 2, 3, 4); a = 2 ./ q; d = abs(a - 2 * qinv(q)) < 1e-15",
       "d =\ntrue\n"},
      {"q = quaternion(1, 2, 3, 4); r = quaternion([1 2]); x = q / r",
       "", kIncompatibleSize},
      {"q = quaternion([1 2]); x = q \\ quaternion(1)",
       "", kIncompatibleSize},
      {"p = quaternion([1 2]); x = p * p",
       "", kIncompatibleSize},
      {"q = quaternion([1 2+3i]); x = [1 2] .* q; disp(x(2))",
       "4+6i\n"},
      {"q = quaternion([1 2+3i]); x = [1 2] ./ q; disp(x(2))",
       "0.3077-0.4615i\n"},
      {"q = quaternion(1, 2, 3, 4); d = abs(q.^2 - q * q) < 1e-13",
       "d =\ntrue\n"},
      {"x = quaternion(2).^3; e = abs(x - 8) < 1e-13, v = x.v'",
       "e =\ntrue\nv =\n         0         0         0\n"},
      {"x = quaternion(-1).^0.5; d = abs(x - quaternion(0, 1, 0, 0)) < 1e-15",
       "d =\ntrue\n"},
      {"x = 2.^quaternion(0, pi, 0, 0); d = abs(x - quaternion(cos(pi*log(2)), sin(pi*log(2)), 0, 0)) < 1e-15",
       "d =\ntrue\n"},
      {"x = quaternion(1, 1, 0, 0)^2",
       "x =\n1.2246e-16+2i\n"},
      // The base is always the first operand, the exponent the second.
      {"x = [2 3] .^ quaternion(0, 1, 0, 0); disp(x(2))", "0.4548+0.8906i\n"},
      {"x = quaternion(0, 1, 0, 0) .^ [2 3]; disp(x(1)), disp(x(2))", "-1+1.2246e-16i\n-1.837e-16-1i\n"},
      {"x = quaternion([1 2])^2",
       "", kIncompatibleSize},
      {"x = exp(quaternion(0, pi, 0, 0)); d = abs(x + 1) < 1e-15",
       "d =\ntrue\n"},
      {"x = [exp(quaternion(1)) log(quaternion(exp(1)))]; disp(double(x))",
       "1x2x4 array\n(:,:,1) =\n    2.7183         1\n(:,:,2) =\n         0         0\n(:,:,3) =\n         0         0\n(:,:,4) =\n         0         0\n"},
      {"x = log(quaternion(-1))",
       "x =\n3.1416i\n"},
      {"x = sqrt(quaternion(-4)), y = sqrt(quaternion(4))",
       "x =\n2i\ny =\n2\n"},
      {"x = sqrt(quaternion(1, 2, 3, 4)); d = abs(x * x - quaternion(1, 2, 3, 4)) < 1e-14",
       "d =\ntrue\n"},
      {"x = sin(quaternion(1, 0, 1, 0)), y = cos(quaternion(1, 0, 1, 0))",
       "x =\n1.2985+0.635j\ny =\n0.8337-0.9889j\n"},
      {"q = quaternion(1, 2, 3, 4); a = qnorm(q), b = abs(q) == sqrt(30), c = qinv(q) * q",
       "a =\n        30\nb =\ntrue\nc =\n1-5.5511e-17j-2.7756e-17k\n"},
      {"q = quaternion(1, 2, 3, 4); a = qimag(q), b = real(q), c = conj(q), d = -q, e = +q",
       "a =\n2i+3j+4k\nb =\n         1\nc =\n1-2i-3j-4k\nd =\n-1-2i-3j-4k\ne =\n1+2i+3j+4k\n"},
      // The functions that work in place leave the variable they read alone.
      {"p = quaternion(1, 2, 3, 4); r = exp(p); s = -p; t = conj(p); u = qinv(p); disp(p)",
       "1+2i+3j+4k\n"},
      {"c = {quaternion(1, 2, 3, 4)}; x = conj(c{1}); s = struct('a', c{1}); y = sign(s.a); disp(c{1}), disp(s.a)",
       "1+2i+3j+4k\n1+2i+3j+4k\n"},
      {"x = sign(quaternion(0, 3, 0, 4))",
       "x =\n0.6i+0.8k\n"},
      {"x = sign(quaternion(0))",
       "x =\nnan+nani+nanj+nank\n"},
      {"x = qinv(quaternion(0))",
       "x =\nnan+nani+nanj+nank\n"},
      {"q = quaternion([1 1i]); a = q == 1, b = q ~= 1, c = q == q",
       "a =\n T F\nb =\n F T\nc =\n T T\n"},
      {"q = quaternion(NaN); a = q == q, b = q ~= q",
       "a =\nfalse\nb =\ntrue\n"},
      {"x = quaternion([1 2 3]) == [1 5 3]", "x =\n T F T\n"},
      {"x = ldivide(2, quaternion(0, 2, 0, 0))", "x =\n1i\n"},
      {"x = mtimes([1 2], quaternion(0, 1, 0, 0)); disp(x(2))", "2i\n"},
      {"x = quaternion(1) * 'a'", "", kWrongTypeBuiltin},
      {"x = quaternion(1) == 'a'",
       "", kWrongTypeBuiltin},
      {"x = quaternion(1) + int8(1)",
       "", kWrongTypeBuiltin},
  };
  test::RunLangCases(cases);
}

// The quote operator transposes and conjugates, while .' only transposes, so 2+4i becomes 2-4i in
// the first and stays in the second. This explains the cumsum case: q(:)' turns each +1i into -1i,
// and four terms add up to 10-4i. The sum of a matrix runs down its columns, giving 2+4 = 6 with
// 2i for the second.
TEST(Quaternion, ShapesAndConcatenation) {
  // Shape functions move whole quaternions and leave their components in place, which the double()
  // pages show: only the first page, the real parts, has changed order. Plain numbers join as real
  // quaternions. Brackets join three parts, whereas vertcat called by name with three arguments is
  // refused. The status also tells the failures apart: parts of unequal height are an incompatible
  // size, a character part a wrong type.
  const test::LangCase cases[] = {
      {"q = quaternion([1 2+4i]); x = q'; disp(size(x)), disp(x(2))",
       "         2         1\n2-4i\n"},
      {"q = quaternion([1 2+4i]); x = q.'; disp(size(x)), disp(x(2))",
       "         2         1\n2+4i\n"},
      {"q = quaternion([1 2; 3 4] + 1i); s = sum(q); disp(size(s)), disp(s(2))",
       "         1         2\n6+2i\n"},
      {"q = quaternion([1 2; 3 4] + 1i); m = mean(q(:)), c = cumsum(q(:)'); disp(c(4))",
       "m =\n2.5+1i\n10-4i\n"},
      {"q = quaternion([1 2 3; 4 5 6]); disp(double(fliplr(q))), disp(double(flipud(q)))",
       "2x3x4 array\n(:,:,1) =\n         3         2         1\n         6         5         4\n(:,:,2) =\n         0         0         0\n         0         0         0\n(:,:,3) =\n         0         0         0\n         0         0         0\n(:,:,4) =\n         0         0         0\n         0         0         0\n2x3x4 array\n(:,:,1) =\n         4         5         6\n         1         2         3\n(:,:,2) =\n         0         0         0\n         0         0         0\n(:,:,3) =\n         0         0         0\n         0         0         0\n(:,:,4) =\n         0         0         0\n         0         0         0\n"},
      {"q = quaternion(1:6); r = reshape(q, 2, 3); disp(size(r)), disp(r(2, 1))",
       "         2         3\n4\n"},
      {"q = quaternion(1:4); d = diff(q), r = repmat(quaternion(1), 2, 3)",
       "d =\n1x3 quaternion array\nr =\n2x3 quaternion array\n"},
      {"q = quaternion(reshape(1:6, 1, 2, 3)); p = permute(q, [3 1 2]); disp(size(p)), disp(size(squeeze(q)))",
       "         3         1         2\n         2         3\n"},
      {"q = quaternion([1 2; 3 4]); r = rot90(q); disp(double(r))",
       "2x2x4 array\n(:,:,1) =\n         2         4\n         1         3\n(:,:,2) =\n         0         0\n         0         0\n(:,:,3) =\n         0         0\n         0         0\n(:,:,4) =\n         0         0\n         0         0\n"},
      {"x = horzcat(quaternion(1, 1, 1, 1), 1); disp(x(2)), disp(size(x))",
       "1\n         1         2\n"},
      {"x = [quaternion(1); 2; quaternion(0, 0, 0, 3)]; disp(size(x)), disp(x(3))",
       "         3         1\n3k\n"},
      {"x = cat(3, quaternion(1), 2); disp(size(x))",
       "         1         1         2\n"},
      {"x = vertcat(quaternion(1), 2, 3)",
       "", kWrongTypeBuiltin},
      {"x = [quaternion(1), [1; 2]]",
       "", kIncompatibleSize},
      // A component the core cannot join: the method's own 45.
      {"x = [quaternion(1), 'a']", "", kWrongType},
  };
  test::RunLangCases(cases);
}

// The end points are scaled to unit length first, so interpolating from a to itself returns a /
// abs(a), not a. The parameter may be an array and gives one quaternion for each value, with 0 and
// 1 reaching the two ends.
TEST(Quaternion, Interpolation) {
  // Between 1 and -1 every direction is equally short, and the path goes through i, the same
  // choice as in log(-1); halfway the real part is cos(pi/2), printed as 6.1232e-17. From 1 to i,
  // halfway is an angle of pi/4, hence 0.7071 twice. At least one end must be a quaternion: 1 and
  // 1i alone are refused, although 1i is accepted beside one.
  const test::LangCase cases[] = {
      {"a = quaternion(1, 2, 3, 4); x = qslerp(a, a, 0.3); d = abs(x - a / abs(a)) < 1e-15",
       "d =\ntrue\n"},
      {"a = quaternion(1, 2, 3, 4); b = quaternion(0, 1, 0, 1); x = qslerp(a, b, [0 1]); d = [abs(x(1) - a / abs(a)), abs(x(2) - b / abs(b))] < 1e-15",
       "d =\n T T\n"},
      {"x = qslerp(quaternion(1), quaternion(-1), 0.5)",
       "x =\n6.1232e-17+1i\n"},
      // No sign flip: past a right angle the path takes the longer arc.
      {"x = qslerp(quaternion(1), quaternion(cos(2), sin(2), 0, 0), 0.5); d = abs(x - quaternion(cos(1), sin(1), 0, 0)) < 1e-15",
       "d =\ntrue\n"},
      // A complex number takes part as w + x*i.
      {"x = qslerp(quaternion(1), 1i, 0.5)", "x =\n0.7071+0.7071i\n"},
      {"x = qslerp(quaternion(1), quaternion(0, 0, 1, 0), [0 0.5 1])",
       "x =\n1x3 quaternion array\n"},
      {"x = qslerp(1, 1i, 0.5)",
       "", kWrongTypeBuiltin},
      {"x = qslerp(quaternion([1 2]), quaternion([1 2 3]), 0.5)",
       "", kIncompatibleSize},
  };
  test::RunLangCases(cases);
}

// A single quaternion is written as four numbers, an array as four flat rows inside a reshape to
// its size. The rows list elements in storage order, so [1 2; 3 4] becomes 1:4, and reading back
// relies on reshape filling in that same order. An empty array comes back as 0x0 even when it was
// asked for as 0x3.
TEST(Quaternion, SourceText) {
  // The read-back checks use same, which accepts NaN against NaN, because == would be false for a
  // quaternion holding one. Fractions need enough digits to restore the exact double, so 1/3 is
  // written with sixteen threes. Given a name, dumpvar writes a complete assignment ending in a
  // semicolon; without one it returns just the expression, also for quaternions nested in cells
  // and structs.
  const test::LangCase cases[] = {
      {"s = dumpvar(quaternion(1, 2, 3, 4))",
       "s =\nquaternion(1,2,3,4)\n"},
      {"s = dumpvar(quaternion([1 2; 3 4], zeros(2, 2), -ones(2, 2), [0.5 0; 0 0]))",
       "s =\nreshape(quaternion([1:4],[zeros(1,4)],[-1*ones(1,4)],[0.5,0,0,0]),[2,2])\n"},
      {"s = dumpvar(quaternion(zeros(0, 3)))",
       "s =\nreshape(quaternion([],[],[],[]),[0,0])\n"},
      {"s = dumpvar(quaternion(1/3, 0.1, -0, NaN)), same(str2obj(s), quaternion(1/3, 0.1, -0, NaN))",
       "s =\nquaternion(0.3333333333333333,0.1,-0,NaN)\nans =\ntrue\n"},
      {"q = quaternion(rand(2, 3, 2), rand(2, 3, 2), -Inf(2, 3, 2), pi * ones(2, 3, 2)); r = str2obj(dumpvar(q)); x = same(r, q)",
       "x =\ntrue\n"},
      {"dumpvar('q', quaternion(1, 2, 3, 4))",
       "q = quaternion(1,2,3,4);\n"},
      {"s = dumpvar({quaternion(1), struct('a', quaternion(0, 1, 0, 0))})",
       "s =\n{quaternion(1,0,0,0),\nstruct('a',quaternion(0,1,0,0))}\n"},
      {"r = str2obj(dumpvar({quaternion(1), 2})); x = r{1} == 1",
       "x =\ntrue\n"},
      // Onto a descriptor, as an assignment.
      {"dumpvar(1, 'q', quaternion([1 2]))",
       "q = reshape(quaternion([1,2],[0,0],[0,0],[0,0]),[1,2]);\n"},
      // A native object whose class has no hook has no source text.
      {"d = xmlreadstring('<r/>'); s = dumpvar(d)",
       "", kWrongTypeBuiltin},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
