// The special-function and elliptic kernels against reference values
// computed with mpmath at 40 digits (tests/numerics/reference_values.py
// prints these tables). The tolerances are what the algorithms give: the
// erf series and continued fraction are weakest near their switch at 1.5;
// the continued fraction of the tail has about 1e-10 relative error; the
// six-term log-gamma series limits the incomplete gamma and beta functions
// to about 1e-10.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "numerics/elliptic.h"
#include "numerics/special_functions.h"

namespace oxe {
namespace {

// One row of a table: up to three arguments in the order the kernel takes them, and the expected
// value. Arguments a row leaves out are zero and are not read by its test.
struct Reference {
  double args[3];
  double value;
};

// Arguments are written with the digits of the double nearest the short decimal, so 0.1 appears as
// 0.10000000000000000555 and the reference belongs to the number the kernel really receives. The
// rows 1.5 and 1.5000001 stand on either side of the switch.
const Reference kErf[] = {
    {{0.10000000000000000555}, 0.1124629160182848984},
    {{0.5}, 0.52049987781304653768},
    {{1.0}, 0.84270079294971486934},
    {{1.25}, 0.92290012825645823014},
    {{1.5}, 0.96610514647531072707},
    {{1.5000001000000000584}, 0.96610515836833787242},
    {{1.6999999999999999556}, 0.98379045859077456084},
    {{2.0}, 0.99532226501895273416},
    {{2.5}, 0.99959304798255504106},
    {{3.0}, 0.99997790950300141456},
    {{-0.69999999999999995559}, -0.67780119383741844228},
    {{-2.2000000000000001776}, -0.99813715370201811014},
};
// These values are erfc, not erf. From x = 7 on, 1 - erfc rounds to exactly 1 in a double, so only
// erfc itself can show the accuracy of the tail.
const Reference kErfcTail[] = {
    {{3.5}, 0.00000074309837234141274552},
    {{4.0}, 0.000000015417257900280018852},
    {{5.0}, 0.0000000000015374597944280348502},
    {{7.0}, 0.000000000000000000000041838256077794143986},
    {{10.0}, 2.088487583762544757e-45},
    {{20.0}, 5.3958656116079009289e-176},
};
// exp(x^2) erfc(x). At x = 1000 the first factor overflows and the second underflows, yet the
// result is an ordinary number close to 1 / (x sqrt(pi)) = 0.000564.
const Reference kErfcxTail[] = {
    {{3.5}, 0.1552936556088942974},
    {{10.0}, 0.056140992743822585858},
    {{30.0}, 0.018795888861416751497},
    {{1000.0}, 0.0005641893014533876542},
};
// The slope of the inverse is sqrt(pi)/2 exp(y^2) at the result y, about 199 for the argument
// 0.999, so small errors in erf are magnified most in that row.
const Reference kErfInv[] = {
    {{0.10000000000000000555}, 0.088855990494257691974},
    {{0.5}, 0.47693627620446987338},
    {{0.68999999999999994671}, 0.71787038409775480108},
    {{0.69999999999999995559}, 0.73286907795921678488},
    {{0.9000000000000000222}, 1.1630871536766741628},
    {{0.99899999999999999911}, 2.3267537655135244939},
    {{-0.2999999999999999889}, -0.27246271472675434502},
    {{-0.94999999999999995559}, -1.3859038243496776766},
};
// Moderate arguments from 1 to 11.9, held to a distance in last places and not to the looser
// relative bound of the next but one table.
const Reference kGammaLow[] = {
    {{1.0}, 1.0},
    {{1.5}, 0.88622692545275801365},
    {{2.5}, 1.3293403881791370205},
    {{3.2999999999999998224}, 2.6834373819557683003},
    {{5.5}, 52.342777784553520181},
    {{7.25}, 1155.3810139199896872},
    {{9.9000000000000003553}, 289867.70384010963758},
    {{11.900000000000000355}, 31279623.921386233134},
};
// Below 1, where Γ is Γ(x + 1) / x: down to the smallest x whose Γ is finite.
const Reference kGammaBelowOne[] = {
    {{1.0000000000000000251e-300}, 9.9999999999999997494e+299},
    {{0.0000000000000000000099999999999999994515}, 100000000000000005480.0},
    {{0.00000000010000000000000000364}, 9999999999.4227839709},
    {{0.000010000000000000000818}, 99999.422794225559493},
    {{0.10000000000000000555}, 9.5135076986687312858},
    {{0.69999999999999995559}, 1.298055332647557856},
    {{0.98999999999999999112}, 1.0058719796441077972},
};
// Large arguments up to 170.5, not far below the point near 171.6 where the result overflows a
// double, and negative non-integers, where the sign alternates: the value at -0.5 is -2 sqrt(pi).
const Reference kGammaHigh[] = {
    {{12.5}, 136843365.46556585726},
    {{20.5}, 540624298233507504.47},
    {{50.299999999999997158}, 1.9628298224091642775e+63},
    {{100.70000000000000284}, 2.3417900214543305555e+157},
    {{150.19999999999998863}, 1.0370235662989805236e+261},
    {{170.5}, 5.5620924145599996107e+305},
    {{-0.5}, -3.5449077018110320546},
    {{-2.5}, -0.94530872048294188123},
    {{0.2999999999999999889}, 2.9915689876875907446},
};
// At 1000 and 100000 the gamma function itself overflows, so its logarithm cannot be taken from
// it. The arguments 1 and 2 are absent: the logarithm is zero there and a relative error has no
// meaning.
const Reference kGammaLn[] = {
    {{0.10000000000000000555}, 2.252712651734205902},
    {{0.5}, 0.57236494292470008707},
    {{3.0}, 0.69314718055994530942},
    {{10.0}, 12.801827480081469611},
    {{100.0}, 359.13420536957539878},
    {{1000.0}, 5905.2204232091812118},
    {{100000.0}, 1051287.7089736568949},
};
// Shape a first, then the limit x, of the regularized lower function: {2, 1} gives 1 - 2/e =
// 0.2642. Swapped arguments would give 1 - exp(-2) = 0.8647.
const Reference kGammaInc[] = {
    {{0.5, 0.2000000000000000111}, 0.47291074313446192633},
    {{2.0, 1.0}, 0.26424111765711535681},
    {{2.0, 5.0}, 0.95957231800548719742},
    {{10.0, 8.0}, 0.28337574127298909848},
    {{3.5, 20.0}, 0.99999874120961262869},
    {{50.0, 45.0}, 0.24680203440017027271},
};
const Reference kBetaInc[] = {
    {{0.2000000000000000111, 2.0, 3.0}, 0.18080000000000001705},
    {{0.5, 0.5, 0.5}, 0.5},
    {{0.9000000000000000222, 5.0, 1.5}, 0.77617213431621566833},
    {{0.2999999999999999889, 10.0, 20.0}, 0.36400408107194422775},
};
// The argument is the parameter m, the square of the modulus: 0.5 gives 1.854, where a modulus of
// 0.5 would give 1.686. The rows must stay in step with kEllipE, as the test reads both tables
// with one index.
const Reference kEllipK[] = {
    {{0.0}, 1.5707963267948966192},
    {{0.10000000000000000555}, 1.6124413487202194007},
    {{0.5}, 1.8540746773013719184},
    {{0.9000000000000000222}, 2.5780921133481732927},
    {{0.98999999999999999112}, 3.6956373629898742386},
};
const Reference kEllipE[] = {
    {{0.0}, 1.5707963267948966192},
    {{0.10000000000000000555}, 1.5307576368977632002},
    {{0.5}, 1.3506438810476755025},
    {{0.9000000000000000222}, 1.1047747327040733079},
    {{0.98999999999999999112}, 1.0159935450252239477},
};
// Amplitude first, then the parameter m. The amplitudes 3 and 10 lie beyond pi/2: 10 is 3 pi +
// 0.5752, so the value is 6 K(0.5) plus the integral up to 0.5752. The parameter 2 is still real
// at 0.3, since 2 sin^2(0.3) is about 0.175, below 1.
const Reference kEllipF[] = {
    {{0.2999999999999999889, 0.5}, 0.30225466857501760705},
    {{1.1999999999999999556, 0.9000000000000000222}, 1.5648981345066715187},
    {{-0.69999999999999995559, 0.2999999999999999889}, -0.71651771598539312761},
    {{3.0, 0.5}, 3.5663200246807646707},
    {{10.0, 0.5}, 11.715622315665892972},
    {{0.2999999999999999889, 2.0}, 0.30962057562563439842},
    {{0.2999999999999999889, -1.0}, 0.29574631675037508621},
    {{1.0, -3.0}, 0.78070656622568862541},
};
// The same arguments as for the first kind. At amplitude 0.3 with m = 0.5 this integral is below
// 0.3 and the first kind above it; with m = -1 the two change sides.
const Reference kEllipEIncomplete[] = {
    {{0.2999999999999999889, 0.5}, 0.2977753719531602097},
    {{1.1999999999999999556, 0.9000000000000000222}, 0.96703766028867498538},
    {{-0.69999999999999995559, 0.2999999999999999889}, -0.68414060780670029152},
    {{3.0, 0.5}, 2.5599310751464960242},
    {{10.0, 0.5}, 8.6638861065257422736},
    {{0.2999999999999999889, 2.0}, 0.29091187342645993468},
    {{0.2999999999999999889, -1.0}, 0.30436323726640836324},
    {{1.0, -3.0}, 1.3256631975799981117},
};
// Argument u first, then the parameter m. The sn, cn and dn tables are read with one index and
// only the arguments here are used, so a row added or moved must be changed in all three.
const Reference kJacobiSn[] = {
    {{0.5, 0.2999999999999999889}, 0.47421562271182062559},
    {{1.0, 0.5}, 0.80300182489564388764},
    {{2.0, 0.9000000000000000222}, 0.98161586951849379601},
    {{-1.5, 0.69999999999999995559}, -0.9469465262132325632},
    {{10.0, 0.2000000000000000111}, -0.042243319862042323001},
};
const Reference kJacobiCn[] = {
    {{0.5, 0.2999999999999999889}, 0.88040873642646242999},
    {{1.0, 0.5}, 0.59597656767214067402},
    {{2.0, 0.9000000000000000222}, 0.19086719128611748513},
    {{-1.5, 0.69999999999999995559}, 0.3213911580810705098},
    {{10.0, 0.2000000000000000111}, -0.99910735255378497318},
};
// The rows can be checked against one another by sn^2 + cn^2 = 1 and dn^2 + m sn^2 = 1: for u = 1,
// m = 0.5 the squares are 0.6448, 0.3552 and 0.6776.
const Reference kJacobiDn[] = {
    {{0.5, 0.2999999999999999889}, 0.96567896474595120007},
    {{1.0, 0.5}, 0.82316100163159626945},
    {{2.0, 0.9000000000000000222}, 0.36439985762690166672},
    {{-1.5, 0.69999999999999995559}, 0.61016767658151492552},
    {{10.0, 0.2000000000000000111}, 0.99982153426769451438},
};
// The convention is the integral of ln t / (t - 1) from 1 to x, which is -Li2(1 - x): zero at 1,
// negative below, and pi^2 / 12 = 0.8225 at 2.
const Reference kDilog[] = {
    {{0.10000000000000000555}, -1.299714723004958711},
    {{0.25}, -0.97846939293030610374},
    {{0.5}, -0.5822405264650125059},
    {{0.75}, -0.26765263908273260692},
    {{1.5}, 0.44841420692364620244},
    {{2.0}, 0.82246703342411321824},
    {{10.0}, 3.9506637782441577305},
    {{1000.0}, 25.49556410242890879},
};

// The reference must not be zero, since it is the divisor.
double RelativeError(double got, double want) { return std::fabs(got - want) / std::fabs(want); }

// Distance in units in the last place between two finite doubles of one sign.
int64_t UlpDistance(double a, double b) {
  // The bits of doubles of one sign, read as integers, are ordered by magnitude, so neighbouring
  // doubles differ by 1 even across a power of two. With mixed signs the difference would mean
  // nothing and could overflow.
  int64_t ia, ib;
  std::memcpy(&ia, &a, 8);
  std::memcpy(&ib, &b, 8);
  return ia > ib ? ia - ib : ib - ia;
}

TEST(SpecialFunctionAccuracy, ErrorFunctions) {
  for (const Reference& r : kErf) {
    const double x = r.args[0];
    // Each side of the switch has its own bound, the continued fraction above 1.5 getting the
    // wider one.
    const double tolerance = std::fabs(x) <= 1.5 ? 4e-10 : 2e-9;
    EXPECT_NEAR(ErfScalar(x, ErfKind::kErf), r.value, tolerance) << x;
    // Taking erfc as 1 - erf is good enough under an absolute bound; it also holds for the
    // negative rows, where erfc exceeds 1.
    EXPECT_NEAR(ErfScalar(x, ErfKind::kErfc), 1.0 - r.value, tolerance) << x;
  }
  for (const Reference& r : kErfcTail) {
    const double x = r.args[0];
    // A far tighter bound than for erfc below: a relative error of 2e-10 in a tail of at most
    // 7.4e-7 moves erf by only about 1.5e-16. The negated argument checks the odd symmetry.
    EXPECT_LT(RelativeError(ErfScalar(x, ErfKind::kErf), 1.0 - r.value), 1e-13) << x;
    EXPECT_LT(RelativeError(ErfScalar(-x, ErfKind::kErf), r.value - 1.0), 1e-13) << x;
    EXPECT_LT(RelativeError(ErfScalar(x, ErfKind::kErfc), r.value), 2e-10) << x;
  }
  for (const Reference& r : kErfcxTail)
    EXPECT_LT(RelativeError(ErfScalar(r.args[0], ErfKind::kErfcx), r.value), 2e-10) << r.args[0];
  for (const Reference& r : kErfInv)
    EXPECT_LT(RelativeError(ErfInvScalar(r.args[0]), r.value), 1e-9) << r.args[0];
}

TEST(SpecialFunctionAccuracy, GammaFunctions) {
  // Sixteen last places are at most about 3.6e-15 in relative terms, and the measure works alike
  // for results near 1 and near 1e300.
  for (const Reference& r : kGammaLow)
    EXPECT_LE(UlpDistance(GammaScalar(r.args[0], false), r.value), 16) << r.args[0];
  for (const Reference& r : kGammaBelowOne)
    EXPECT_LE(UlpDistance(GammaScalar(r.args[0], false), r.value), 16) << r.args[0];
  for (const Reference& r : kGammaHigh)
    EXPECT_LT(RelativeError(GammaScalar(r.args[0], false), r.value), 5e-13) << r.args[0];
  for (const Reference& r : kGammaLn)
    EXPECT_LT(RelativeError(LogGammaScalar(r.args[0]), r.value), 5e-13) << r.args[0];
  // Factorials are exact integers as far as doubles hold them.
  EXPECT_EQ(GammaScalar(20, true), 2432902008176640000.0);
  // With the flag set the argument is n of n!: 10 gives 3628800, whereas the gamma function at 10
  // is 9! = 362880.
  EXPECT_EQ(GammaScalar(10, true), 3628800.0);
}

TEST(SpecialFunctionAccuracy, IncompleteGammaAndBeta) {
  for (const Reference& r : kGammaInc) {
    double p = 0;
    // The returned flag says whether the expansion converged. It is asserted first, because p
    // means something only when it is true.
    ASSERT_TRUE(IncompleteGammaScalar(r.args[0], r.args[1], &p)) << r.args[0];
    EXPECT_LT(RelativeError(p, r.value), 1e-10) << r.args[0] << " " << r.args[1];
  }
  for (const Reference& r : kBetaInc) {
    double p = 0;
    ASSERT_TRUE(IncompleteBetaScalar(r.args[0], r.args[1], r.args[2], &p)) << r.args[0];
    EXPECT_LT(RelativeError(p, r.value), 1e-10) << r.args[0] << " " << r.args[1];
  }
  // The series needs more than its 100 terms here.
  double p = 0;
  EXPECT_FALSE(IncompleteGammaScalar(1000, 1000, &p));
}

TEST(SpecialFunctionAccuracy, EllipticFunctions) {
  constexpr double kTolerance = 1e-12;
  // The spacing of doubles at 1, 2^-52, passed as the stopping tolerance of the iteration.
  constexpr double kEps = 2.220446049250313e-16;
  for (size_t i = 0; i < std::size(kEllipK); ++i) {
    double k = 0, e = 0;
    ASSERT_TRUE(CompleteEllipticKE(kEllipK[i].args[0], kEps, &k, &e));
    // Both complete integrals are at least 1 here, so scaling by the value makes the bound a
    // relative one.
    EXPECT_NEAR(k, kEllipK[i].value, kTolerance * kEllipK[i].value) << kEllipK[i].args[0];
    EXPECT_NEAR(e, kEllipE[i].value, kTolerance * kEllipE[i].value) << kEllipE[i].args[0];
  }
  for (const Reference& r : kEllipF) {
    double f = 0;
    ASSERT_TRUE(EllipticFScalar(r.args[0], r.args[1], &f));
    // Absolute for values up to 1 and relative above: the row with 11.7 is allowed about 1.2e-11.
    EXPECT_NEAR(f, r.value, kTolerance * std::fmax(1.0, std::fabs(r.value))) << r.args[0] << " " << r.args[1];
  }
  for (const Reference& r : kEllipEIncomplete) {
    double e = 0;
    ASSERT_TRUE(EllipticEScalar(r.args[0], r.args[1], &e));
    EXPECT_NEAR(e, r.value, kTolerance * std::fmax(1.0, std::fabs(r.value))) << r.args[0] << " " << r.args[1];
  }
  // Working room for four arrays of 64 doubles each; the length passed to the kernel is the total,
  // not the length of one array.
  double scratch[4 * 64];
  for (size_t i = 0; i < std::size(kJacobiSn); ++i) {
    double sn = 0, cn = 0, dn = 0;
    ASSERT_TRUE(JacobiEllipticScalar(kJacobiSn[i].args[0], kJacobiSn[i].args[1], kEps, nullptr, &sn,
                                     &cn, &dn, scratch, 4 * 64));
    EXPECT_NEAR(sn, kJacobiSn[i].value, kTolerance) << i;
    EXPECT_NEAR(cn, kJacobiCn[i].value, kTolerance) << i;
    EXPECT_NEAR(dn, kJacobiDn[i].value, kTolerance) << i;
  }
  for (const Reference& r : kDilog)
    EXPECT_NEAR(DilogarithmScalar(r.args[0]), r.value, kTolerance * std::fmax(1.0, std::fabs(r.value))) << r.args[0];
}

TEST(SpecialFunctionAccuracy, IterationLimits) {
  double scratch[8];
  double sn = 0;
  // Two doubles per array: one AGM step fits, m = 0.5 needs more.
  EXPECT_FALSE(JacobiEllipticScalar(1.0, 0.5, 2.220446049250313e-16, nullptr, &sn, nullptr, nullptr, scratch, 8));
  // With m = 0 the mean starts from two equal numbers, 1 and sqrt(1 - m) = 1, so the same small
  // scratch is enough. The null pointers show that unwanted outputs can be left out.
  EXPECT_TRUE(JacobiEllipticScalar(1.0, 0.0, 2.220446049250313e-16, nullptr, &sn, nullptr, nullptr, scratch, 8));
  double k = 0;
  // A tolerance that no term falls below: bounded at 64 steps.
  EXPECT_FALSE(CompleteEllipticKE(0.5, -1.0, &k, nullptr));
  // Above m = 1 the complete integral is no longer real, since sqrt(1 - m) is imaginary, and the
  // kernel answers false even with an ordinary tolerance.
  EXPECT_FALSE(CompleteEllipticKE(1.5, 1e-16, &k, nullptr));
}

}  // namespace
}  // namespace oxe
