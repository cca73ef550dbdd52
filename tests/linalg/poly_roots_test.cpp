// Polynomial roots: the small exact cases, products of known factors
// through every finder, and termination on coefficients that cannot give
// roots.
#include "linalg/poly_roots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "matrix_support.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::Eigenvalue;

using test::kNaN;
using test::kInf;

// Known roots are turned into coefficients, run through one of four finders by a common helper,
// and compared with the roots that come back. Coefficients are stored from the highest power down,
// so a list of n + 1 values describes degree n. Roots return as parallel real and imaginary lists,
// and most comparisons pair them by distance because the finders may order them differently. The
// remaining tests pin exact small cases, degree one, and what happens when the coefficients can't
// give finite roots.
struct Roots {
  // Starts at 2, neither false nor true, so EXPECT_FALSE also fails if a finder never sets it. The
  // two complex finders return nothing and leave it at 2.
  uint8_t result = 2;
  std::vector<double> re, im;
  std::vector<Eigenvalue> Pairs() const { return test::Pairs(re, im); }
};

enum class Finder { kBairstow, kCompanion, kComplexLaguerre, kComplexCompanion };

// An omitted ci means zero imaginary parts. The Bairstow and companion branches never pass ci on,
// so they see only the real parts of whatever is given.
Roots Find(Finder finder, std::vector<double> c, std::vector<double> ci = {}) {
  const int n = int(c.size()) - 1;
  if (ci.empty()) ci.assign(c.size(), 0.0);
  Roots r;
  // The fill value makes a root that was never written stand out as a large distance from the
  // expected ones.
  r.re.assign(n, -99.0);
  r.im.assign(n, -99.0);
  // One size serves both companion finders, 41 doubles at degree 4; the other two take no scratch.
  std::vector<double> scratch(2 * n * n + 2 * n + 1);
  switch (finder) {
    case Finder::kBairstow:
      r.result = PolyRootsBairstow(c.data(), n, r.re.data(), r.im.data());
      break;
    case Finder::kCompanion:
      r.result = PolyRootsCompanionReal(c.data(), n, r.re.data(), r.im.data(), scratch.data());
      break;
    case Finder::kComplexLaguerre:
      PolyRootsComplexLaguerre(c.data(), ci.data(), n, r.re.data(), r.im.data());
      break;
    case Finder::kComplexCompanion:
      PolyRootsCompanionComplex(c.data(), ci.data(), n, r.re.data(), r.im.data(), scratch.data());
      break;
  }
  return r;
}

// The coefficients of prod (x - root), complex.
void FromRoots(const std::vector<Eigenvalue>& roots, std::vector<double>& cr,
               std::vector<double>& ci) {
  cr = {1.0};
  ci = {0.0};
  for (const Eigenvalue& z : roots) {
    // Multiplying by (x - z) adds one degree: each old coefficient is kept at k and z times it is
    // subtracted at k + 1. Roots 1 and -2 take {1} to {1, -1} and then to {1, 1, -2}. Separate
    // output is needed because step k writes entry k + 1, whose old value the next step still
    // reads.
    std::vector<double> nr(cr.size() + 1, 0.0), ni(cr.size() + 1, 0.0);
    for (size_t k = 0; k < cr.size(); ++k) {
      nr[k] += cr[k];
      ni[k] += ci[k];
      nr[k + 1] -= cr[k] * z.first - ci[k] * z.second;
      ni[k + 1] -= cr[k] * z.second + ci[k] * z.first;
    }
    cr = nr;
    ci = ni;
  }
}

TEST(PolyRootsBairstow, SmallCases) {
  Roots r = Find(Finder::kBairstow, {1, -3, 2});
  // Exact comparison also fixes the order: the larger real root comes first, and for a complex
  // pair the positive imaginary part.
  EXPECT_EQ(r.re, (std::vector<double>{2, 1}));
  EXPECT_EQ(r.im, (std::vector<double>{0, 0}));
  EXPECT_FALSE(r.result);
  r = Find(Finder::kBairstow, {1, 0, 1});
  EXPECT_EQ(r.re, (std::vector<double>{0, 0}));
  EXPECT_EQ(r.im, (std::vector<double>{1, -1}));
  EXPECT_TRUE(r.result);
  // The true roots are +-1e-8 i. They are reported as real zeros, and the result flag agrees by
  // staying false.
  r = Find(Finder::kBairstow, {1, 0, 1e-16});  // imaginary part below 1e-7
  EXPECT_EQ(r.im, (std::vector<double>{0, 0}));
  EXPECT_FALSE(r.result);
  r = Find(Finder::kBairstow, {1, 0, 0, 0});
  EXPECT_EQ(r.re, (std::vector<double>{0, 0, 0}));
  r = Find(Finder::kBairstow, {2, 4, 0});  // trailing zero: 0 last, then -2
  EXPECT_EQ(r.re, (std::vector<double>{-2, 0}));
}

struct FactorCase {
  const char* name;
  std::vector<Eigenvalue> roots;
};

// Complex roots must appear here with their conjugates. The real finders drop the imaginary
// coefficients, so a lone complex root would have them solve a different polynomial.
const std::vector<FactorCase>& RealFactorCases() {
  static const std::vector<FactorCase> cases = {
      {"three real", {{1, 0}, {-2, 0}, {3, 0}}},
      {"pair and real", {{0.5, 2}, {0.5, -2}, {-1, 0}}},
      {"two pairs", {{1, 1}, {1, -1}, {-2, 0.5}, {-2, -0.5}}},
      {"spread", {{10, 0}, {-0.1, 0}, {2, 3}, {2, -3}, {0.7, 0}}},
      {"with zeros", {{4, 0}, {-1, 0}, {0, 0}, {0, 0}}},
      {"degree six", {{1, 0}, {2, 0}, {3, 0}, {-4, 0}, {0, 1}, {0, -1}}},
  };
  return cases;
}

TEST(PolyRoots, RealFindersRecoverKnownFactors) {
  for (const Finder finder : {Finder::kBairstow, Finder::kCompanion, Finder::kComplexLaguerre,
                              Finder::kComplexCompanion}) {
    for (const FactorCase& c : RealFactorCases()) {
      std::vector<double> cr, ci;
      FromRoots(c.roots, cr, ci);
      // Conjugate pairs cancel ci, down to rounding at most, so scaling only the real parts leaves
      // the roots in place.
      for (double& x : cr) x *= 3.0;  // a leading coefficient other than 1
      const Roots r = Find(finder, cr, ci);
      EXPECT_LT(test::SpectrumDistance(c.roots, r.Pairs()), 1e-6)
          << c.name << " finder " << int(finder);
    }
  }
}

TEST(PolyRoots, ResultSaysWhetherAPairWasFound) {
  std::vector<double> cr, ci;
  FromRoots({{1, 0}, {-2, 0}, {3, 0}}, cr, ci);
  EXPECT_FALSE(Find(Finder::kBairstow, cr).result);
  EXPECT_FALSE(Find(Finder::kCompanion, cr).result);
  FromRoots({{0.5, 2}, {0.5, -2}, {-1, 0}}, cr, ci);
  EXPECT_TRUE(Find(Finder::kBairstow, cr).result);
  EXPECT_TRUE(Find(Finder::kCompanion, cr).result);
}

TEST(PolyRoots, ComplexFindersRecoverComplexFactors) {
  const std::vector<FactorCase> cases = {
      {"two", {{1, 2}, {-0.5, 0}}},
      {"three", {{1, 1}, {2, -1}, {0, 3}}},
      {"with zero", {{0.3, -0.2}, {0, 0}, {-1, 1}, {2, 0}}},
  };
  for (const Finder finder : {Finder::kComplexLaguerre, Finder::kComplexCompanion}) {
    for (const FactorCase& c : cases) {
      std::vector<double> cr, ci;
      FromRoots(c.roots, cr, ci);
      const Roots r = Find(finder, cr, ci);
      EXPECT_LT(test::SpectrumDistance(c.roots, r.Pairs()), 1e-6)
          << c.name << " finder " << int(finder);
    }
  }
}

TEST(PolyRootsComplexLaguerre, RealCoefficientsGoToTheRealFinder) {
  // Imaginary parts too small to change any real coefficient count as zero.
  const std::vector<double> c = {1, -2, 0.5, 3, -1};
  const Roots real = Find(Finder::kBairstow, c);
  // Adding 1e-30 to 1 or 1e-40 to 0.5 changes neither double. The results must then equal the real
  // finder's bit for bit, not just within a tolerance.
  const Roots viaComplex = Find(Finder::kComplexLaguerre, c, {1e-30, 0, 1e-40, 0, 0});
  EXPECT_EQ(viaComplex.re, real.re);
  EXPECT_EQ(viaComplex.im, real.im);
}

TEST(PolyRoots, DegreeOneNeedsNoMatrix) {
  // data() of an empty vector may be null, so any use of scratch at degree one would be an invalid
  // access.
  std::vector<double> scratch;  // empty: nothing may be touched
  std::vector<double> c = {2, -3}, re(1), im(1);
  EXPECT_FALSE(PolyRootsCompanionReal(c.data(), 1, re.data(), im.data(), scratch.data()));
  EXPECT_EQ(re[0], 1.5);
  std::vector<double> cr = {0, 1}, ci = {1, 0};  // i x + 1: root i
  PolyRootsCompanionComplex(cr.data(), ci.data(), 1, re.data(), im.data(), scratch.data());
  EXPECT_EQ(re[0], 0.0);
  EXPECT_EQ(im[0], 1.0);
}

TEST(PolyRoots, NonFiniteCoefficientsEndWithNonFiniteRoots) {
  for (const Finder finder : {Finder::kBairstow, Finder::kCompanion, Finder::kComplexLaguerre,
                              Finder::kComplexCompanion}) {
    for (const double bad : {kNaN, kInf}) {
      // The bad value is the x^2 coefficient of a quartic. The 0.5 on x^3 is large enough to keep
      // the input truly complex for the complex finders.
      const Roots r = Find(finder, {1, 2, bad, 1, 1}, {0, 0.5, 0, 0, 0});
      bool anyNonFinite = false;
      for (size_t i = 0; i < r.re.size(); ++i) {
        anyNonFinite = anyNonFinite || !std::isfinite(r.re[i]) || !std::isfinite(r.im[i]);
        EXPECT_NE(r.re[i], 30.0) << "made-up root, finder " << int(finder);
      }
      EXPECT_TRUE(anyNonFinite) << "finder " << int(finder) << " " << bad;
    }
  }
}

TEST(PolyRoots, ZeroLeadingCoefficientGivesNonFiniteRoots) {
  for (const Finder finder : {Finder::kBairstow, Finder::kCompanion, Finder::kComplexLaguerre,
                              Finder::kComplexCompanion}) {
    // Without its leading zero this is x^2 - 3x + 2 with roots 1 and 2, but the finders must not
    // drop a degree quietly. Unlike the test above, every root has to be non-finite in at least
    // one part.
    const Roots r = Find(finder, {0, 1, -3, 2});
    for (size_t i = 0; i < r.re.size(); ++i) {
      EXPECT_FALSE(std::isfinite(r.re[i]) && std::isfinite(r.im[i]))
          << "finder " << int(finder) << " root " << i;
    }
  }
}

TEST(LaguerreRoot, RealModeStaysRealForARealRoot) {
  const double c[] = {1, -6, 11, -6};  // roots 1, 2, 3
  // x is both the starting guess and the result. y starts at a value no real root would produce,
  // so finding -1 afterwards shows that real mode left it alone.
  double x = 2.2, y = -1;
  EXPECT_TRUE(LaguerreRoot(c, 3, &x, &y, 1e-7));
  EXPECT_NEAR(x, 2.0, 1e-9);
  EXPECT_EQ(y, -1.0);
}

}  // namespace
}  // namespace oxe
