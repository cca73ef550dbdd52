// Trigonometry in degrees written as OXE text: exact zeros and poles of real
// angles, none for complex ones, the complex branches of the inverse cosine
// and sine outside [-1, 1], atan2d's expansion, and the refused kinds.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

TEST(Numerics4, DegreeTrigonometry) {
  const test::LangCase cases[] = {
      // Exact zeros at multiples of 180 (sine, tangent) and odd multiples of
      // 90 (cosine): their reciprocals are +Inf, so the zeros are +0.
      {"y = 1 ./ [sind(180) sind(-360) tand(180) cosd(90) cosd(-270) cosd(450)]",
       "y =\n       inf       inf       inf       inf       inf       inf\n"},
      {"a = [secd(90) cscd(0) cotd(180)]", "a =\n       inf       inf       inf\n"},
      // Elsewhere the double nearest the angle in radians: no rounding to 0.5 or 1.
      {"x = [sind(30) == 0.49999999999999994, tand(45) == 0.9999999999999999]",
       "x =\n T T\n"},
      {"x = [cotd(90) tand(90)]", "x =\n 6.1232e-17 1.6331e16\n"},
      {"x = [sind(-30) cosd(60) sind(390)] - [-0.5 0.5 0.5]",
       "x =\n 5.5511e-17 1.1102e-16         0\n"},
      // A complex angle gets no exact value, also with a zero imaginary part.
      {"z = sind(complex(180, 0))", "z =\n 1.2246e-16      \n"},
      {"z = abs(cosd(30+10i) - cos((30+10i) * pi / 180)) < 1e-15, w = abs(tand(30+10i) - tan((30+10i) * pi / 180)) < 1e-15",
       "z =\ntrue\nw =\ntrue\n"},
      {"z = abs(cscd(30+10i) - 1 / sin((30+10i) * pi / 180)) < 1e-15, w = secd(1i)",
       "z =\ntrue\nw =\n  0.9998         \n"},
      {"z = cotd(complex(0, 0))", "z =\n     inf         \n"},
      // Inverse cosine and sine turn complex outside [-1, 1]; elements inside
      // keep a zero imaginary part.
      {"a = acosd([2 -2]), b = asind([0.5 2])",
       "a =\n       0 +75.4561j     180 -75.4561j\nb =\n      30               90 -75.4561j\n"},
      {"c = asecd(0.5) == acosd(2), d = acscd(0.5) == asind(2)", "c =\ntrue\nd =\ntrue\n"},
      {"d = [acotd(0) atand(Inf) atand(-Inf) acotd(-1)]", "d =\n        90        90       -90       -45\n"},
      {"x = [sind(NaN) acosd(NaN) asind(NaN)]", "x =\n       nan       nan       nan\n"},
      {"x = acosd([NaN 0.5])", "x =\n       nan        60\n"},
      // Complex arguments of the inverse functions: principal branches.
      {"z = abs(acosd(1+2i) - (65.530199479297806 - 87.580662372692771i)) < 1e-12",
       "z =\ntrue\n"},
      {"z = abs(asind(1+2i) - (24.469800520702194 + 87.580662372692771i)) < 1e-12",
       "z =\ntrue\n"},
      {"z = abs(atand(1+2i) - (76.717474411460998 + 23.053499942704928i)) < 1e-12",
       "z =\ntrue\n"},
      {"z = abs(acotd(2i) - (0 - 31.472923730945382i)) < 1e-12, w = abs(asecd(0.3i) - (90 + 109.94466917378897i)) < 1e-12",
       "z =\ntrue\nw =\ntrue\n"},
      // Shapes: any dimensions, empty included; the result keeps the size.
      {"x = sind(ones(1, 2, 2) * 90)",
       "x =\n1x2x2 array\n(:,:,1) =\n         1         1\n(:,:,2) =\n         1         1\n"},
      {"x = acosd(ones(1, 1, 2) * 2)",
       "x =\n1x1x2 complex array\n(:,:,1) =\n       0 +75.4561j\n(:,:,2) =\n       0 +75.4561j\n"},
      {"e = sind([])", "e =\n []\n"},
      // atan2d: the point's angle in (-180, 180], scalars expanded.
      {"m = atan2d(1, -1), n = atan2d([1 2], 0), p = atan2d(0, -1), q = atan2d(-1, -1)",
       "m =\n       135\nn =\n        90        90\np =\n       180\nq =\n      -135\n"},
      {"x = atan2d(1+5i, 1)", "x =\n        45\n"},
      {"x = atan2d([1 2], [1 2 3])", "", kIncompatibleSize, "Incompatible size"},
      // Integer, single, character and logical arrays run again as double;
      // anything else stays refused.
      {"sind(int8(30))", "ans =\n       0.5\n"},
      {"sind(single(30))", "ans =\n       0.5\n"},
      {"acosd('a')", "ans =\n       0 +301.8245j\n"},
      {"cosd(true)", "ans =\n    0.9998\n"},
      {"atan2d(single(1), 1)", "ans =\n        45\n"},
      {"x = {1}; tand(x)", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
