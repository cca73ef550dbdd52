/*
 * Checks the shell sort kernels for doubles, complex numbers, integers and callback-ordered
 * indices, and the comparison of squared moduli. Small cases with worked-out results pin down
 * ties, NaNs and strides, while the larger tests draw data from a generator with a fixed seed and
 * compare the kernel with std::sort or std::stable_sort on a copy. For doubles, RandomKeys
 * supplies the input, KeyBefore orders the reference, and SameKey compares the two where NaN has
 * to match NaN. Companion arrays are filled with numbers that encode the starting position, so a
 * sorted element can be traced back to its source.
 */
#include "base/sorts.h"
#include "base/squared_magnitude.h"
#include "support/special_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace oxe {
namespace {

using test::kNaN;
using test::kInf;

// Equal as keys: NaN equals NaN, -0 equals +0.
bool SameKey(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// A size mismatch ends this helper before the loop can index past the shorter vector. ASSERT_EQ
// returns from the helper alone, so the calling test goes on with its next statement.
void ExpectSameKeys(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t k = 0; k < actual.size(); ++k) {
    EXPECT_TRUE(SameKey(actual[k], expected[k]))
        << "at " << k << ": " << actual[k] << " vs " << expected[k];
  }
}

// The reference order of the double kernels: NaN after every number in both
// directions.
bool KeyBefore(double a, double b, bool descending) {
  // True when a is a number and b is NaN. Two NaNs give false both ways and so count as equal,
  // which keeps this a strict weak ordering; a plain a < b would break that rule, and
  // std::stable_sort depends on it.
  if (std::isnan(a) || std::isnan(b)) return !std::isnan(a) && std::isnan(b);
  return descending ? a > b : a < b;
}

// Random keys with many ties, signed zeros, infinities and NaNs.
std::vector<double> RandomKeys(std::mt19937_64& random, int n) {
  // The finite values 1.5, -1.5 and zero also come up in the quarter steps below, so ties arise
  // between the two sources as well as within the pool.
  const double pool[] = {kNaN, -0.0, 0.0, kInf, -kInf, 1.5, -1.5, 1e300};
  std::vector<double> keys(n);
  for (double& key : keys) {
    uint64_t r = random() % 16;
    // Half of the draws, r from 0 to 7, pick from the pool. The others give quarters from -2.5 to
    // 2.25: a remainder of 0 becomes -10 / 4 and 19 becomes 9 / 4. The cast to int comes before
    // the subtraction because the remainder is unsigned and would wrap below zero.
    key = r < 8 ? pool[r] : static_cast<double>(static_cast<int>(random() % 20) - 10) / 4;
  }
  return keys;
}

TEST(ShellSortDoubles, PlacesNaNLastInBothDirections) {
  std::vector<double> keys = {3, kNaN, 1, 2};
  ShellSortDoubles(keys.data(), 4, 1, false);
  ExpectSameKeys(keys, {1, 2, 3, kNaN});
  keys = {3, kNaN, 1, 2};
  ShellSortDoubles(keys.data(), 4, 1, true);
  // Descending order is not the ascending result reversed: the numbers turn round, but the NaN
  // stays at the end.
  ExpectSameKeys(keys, {3, 2, 1, kNaN});
}

TEST(ShellSortDoubles, SmallCountsAndZeroStrideChangeNothing) {
  // The two keys are out of order, so a call that did sort them would show in the checks below.
  std::vector<double> keys = {2, 1};
  ShellSortDoubles(keys.data(), 0, 1, false);
  ShellSortDoubles(keys.data(), 1, 1, false);
  ShellSortDoubles(keys.data(), 2, 0, false);
  EXPECT_EQ(keys, (std::vector<double>{2, 1}));
  ShellSortDoubles(keys.data(), -3, 1, false);
  EXPECT_EQ(keys, (std::vector<double>{2, 1}));
}

TEST(ShellSortDoubles, StridesAddressEveryKthElementAndNegativeOnesReverse) {
  // The count of 4 is the number of elements visited, not the length of the array. The -1 fillers
  // are smaller than the keys 5, 3, 4 and 1, so a kernel that took them in would move them to the
  // front.
  std::vector<double> keys = {5, -1, 3, -1, 4, -1, 1, -1};
  ShellSortDoubles(keys.data(), 4, 2, false);
  EXPECT_EQ(keys, (std::vector<double>{1, -1, 3, -1, 4, -1, 5, -1}));
  std::vector<double> reversed = {2, 5, 1, 4, 3};
  // The pointer names the last element, where the walk begins. It meets 3, 4, 1, 5, 2 and leaves
  // 1, 2, 3, 4, 5 in that direction, which reads 5, 4, 3, 2, 1 from the front.
  ShellSortDoubles(reversed.data() + 4, 5, -1, false);  // ascending from the end
  EXPECT_EQ(reversed, (std::vector<double>{5, 4, 3, 2, 1}));
  std::vector<double> withNaN = {kNaN, 2, 1};
  // The walk meets 1, 2, NaN, which is already the wanted order, so the array must come back as it
  // was.
  ShellSortDoubles(withNaN.data() + 2, 3, -1, false);  // NaN last in the walk
  ExpectSameKeys(withNaN, {kNaN, 2, 1});
}

TEST(ShellSortDoubles, AgreesWithAReferenceSortOnRandomData) {
  std::mt19937_64 random(1);
  for (int trial = 0; trial < 300; ++trial) {
    // Lengths run from 0 to 299, so empty and single-element inputs can occur among the trials.
    int n = static_cast<int>(random() % 300);
    bool descending = trial % 2 != 0;
    std::vector<double> keys = RandomKeys(random, n);
    std::vector<double> expected = keys;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](double a, double b) { return KeyBefore(a, b, descending); });
    ShellSortDoubles(keys.data(), n, 1, descending);
    // SameKey accepts -0 for +0, so this test says nothing about how equal keys are arranged among
    // themselves. EXPECT_EQ on the vectors would fail at the first NaN, which is unequal to
    // itself.
    ExpectSameKeys(keys, expected);
  }
}

TEST(ShellSortDoublesWithIndex, EqualKeysFollowTheirIndex) {
  std::vector<double> keys = {2, 1, 2, 1};
  std::vector<double> index = {1, 2, 3, 4};
  ShellSortDoublesWithIndex(keys.data(), index.data(), 4, 1, false);
  EXPECT_EQ(keys, (std::vector<double>{1, 1, 2, 2}));
  // The key 1 stood at index 2 and 4, the key 2 at 1 and 3. Within both groups the smaller index
  // comes first, giving 2, 4, 1, 3.
  EXPECT_EQ(index, (std::vector<double>{2, 4, 1, 3}));
  keys = {2, 1, 2, 1};
  index = {1, 2, 3, 4};
  ShellSortDoublesWithIndex(keys.data(), index.data(), 4, 1, true);
  EXPECT_EQ(keys, (std::vector<double>{2, 2, 1, 1}));
  // Descending order turns the keys round but not the tie rule: the index still rises within equal
  // keys, so 1, 3 comes before 2, 4.
  EXPECT_EQ(index, (std::vector<double>{1, 3, 2, 4}));
}

// With the index 1..n the result is the stable sort, keys and index alike:
// NaNs among themselves and -0/+0 keep their input order.
TEST(ShellSortDoublesWithIndex, IsAStableSortOnRandomData) {
  std::mt19937_64 random(2);
  for (int trial = 0; trial < 300; ++trial) {
    int n = static_cast<int>(random() % 400);
    bool descending = trial % 2 != 0;
    // The direction depends on trial modulo 2 and the stride on trial modulo 3, so six consecutive
    // trials cover both directions with both strides.
    int stride = trial % 3 == 0 ? 2 : 1;
    std::vector<double> keys = RandomKeys(random, n);
    std::vector<std::pair<double, double>> expected;
    for (int k = 0; k < n; ++k) expected.emplace_back(keys[k], k + 1);
    std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
      return KeyBefore(a.first, b.first, descending);
    });

    // RandomKeys never yields -7 and the index starts at 1, so a filler that has been overwritten
    // by a key or an index can be told apart.
    std::vector<double> strided(static_cast<size_t>(n) * stride, -7);
    std::vector<double> index(static_cast<size_t>(n) * stride, -7);
    for (int k = 0; k < n; ++k) {
      strided[static_cast<size_t>(k) * stride] = keys[k];
      index[static_cast<size_t>(k) * stride] = k + 1;
    }
    ShellSortDoublesWithIndex(strided.data(), index.data(), n, stride, descending);
    for (int k = 0; k < n; ++k) {
      size_t at = static_cast<size_t>(k) * stride;
      ASSERT_TRUE(SameKey(strided[at], expected[k].first)) << k;
      ASSERT_EQ(index[at], expected[k].second) << k;
      // SameKey cannot see the sign of a zero. The index is one-based, so index[at] - 1 leads back
      // to the source key, whose sign bit must have travelled with it.
      ASSERT_EQ(std::signbit(strided[at]), std::signbit(keys[index[at] - 1])) << k;
      if (stride == 2) {
        ASSERT_EQ(strided[at + 1], -7);  // the elements between are untouched
        ASSERT_EQ(index[at + 1], -7);
      }
    }
  }
}

TEST(ShellSortDoublesWithTwoArrays, CarriesBothCompanionsAndOrdersTiesByIndex) {
  std::mt19937_64 random(3);
  for (int trial = 0; trial < 200; ++trial) {
    int n = static_cast<int>(random() % 200);
    bool descending = trial % 2 != 0;
    // Trials 0 and 1 of every four pass an index, 2 and 3 pass a null pointer, and since the
    // direction alternates, both directions are tried with and without one.
    bool withIndex = trial % 4 < 2;
    const int stride = 3;
    // The keys lie side by side, while the two companions and the index are spaced by the stride.
    // The stride argument therefore applies to those three arrays and not to the keys.
    std::vector<double> keys = RandomKeys(random, n);
    std::vector<double> original = keys;
    std::vector<double> first(static_cast<size_t>(n) * stride), second(first.size()),
        index(first.size());
    for (int k = 0; k < n; ++k) {
      // The companions carry the starting position in their values: position 2 gets 102, 1002 and
      // index 3. These three must still belong together after the sort.
      first[static_cast<size_t>(k) * stride] = 100 + k;
      second[static_cast<size_t>(k) * stride] = 1000 + k;
      index[static_cast<size_t>(k) * stride] = k + 1;
    }
    ShellSortDoublesWithTwoArrays(keys.data(), first.data(), second.data(),
                                  withIndex ? index.data() : nullptr, n, stride, descending);
    std::vector<double> expected = original;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](double a, double b) { return KeyBefore(a, b, descending); });
    ExpectSameKeys(keys, expected);
    for (int k = 0; k < n; ++k) {
      // Recovers the starting position from the first companion, then holds the second companion,
      // the key and the index against it. This checks that they moved together without fixing the
      // order of ties.
      auto from = static_cast<int>(first[static_cast<size_t>(k) * stride]) - 100;
      ASSERT_EQ(second[static_cast<size_t>(k) * stride], 1000 + from);
      ASSERT_TRUE(SameKey(keys[k], original[from]));
      if (withIndex) {
        ASSERT_EQ(index[static_cast<size_t>(k) * stride], from + 1);
        // Ties are checked only when an index was passed. Comparing direct neighbours is enough,
        // since a run of equal keys whose index rises at every step is in order throughout.
        if (k > 0 && SameKey(keys[k], keys[k - 1])) {
          ASSERT_GT(index[static_cast<size_t>(k) * stride],
                    index[static_cast<size_t>(k - 1) * stride]);
        }
      }
    }
  }
}

TEST(ShellSortDoublesWithPermutation, AscendingStableWithNaNLast) {
  std::mt19937_64 random(4);
  for (int trial = 0; trial < 200; ++trial) {
    int n = static_cast<int>(random() % 300);
    std::vector<double> keys = RandomKeys(random, n);
    std::vector<int32_t> permutation(n);
    std::iota(permutation.begin(), permutation.end(), 0);
    std::vector<int32_t> expected = permutation;
    // Sorts positions by the keys they point to. Starting from 0, 1, 2, ... the stable sort leaves
    // positions with equal keys rising, and the kernel has to give the same permutation.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int32_t a, int32_t b) { return KeyBefore(keys[a], keys[b], false); });
    // The kernel works on a copy, because the unsorted keys are still needed to look up what each
    // position in the permutation stood for.
    std::vector<double> sorted = keys;
    ShellSortDoublesWithPermutation(sorted.data(), permutation.data(), n, 1);
    ASSERT_EQ(permutation, expected);
    for (int k = 0; k < n; ++k) ASSERT_TRUE(SameKey(sorted[k], keys[expected[k]]));
  }
  // Descending order by a negative stride from the last element.
  std::vector<double> keys = {1, kNaN, 3, 2};
  std::vector<int32_t> permutation = {0, 1, 2, 3};
  // Both walks start at the last element and meet the keys 2, 3, NaN, 1 with the positions 3, 2,
  // 1, 0. Sorted along the walk that is 1, 2, 3, NaN with 0, 3, 2, 1, and the front of the arrays
  // shows it backwards.
  ShellSortDoublesWithPermutation(keys.data() + 3, permutation.data() + 3, 4, -1);
  ExpectSameKeys(keys, {kNaN, 3, 2, 1});
  EXPECT_EQ(permutation, (std::vector<int32_t>{1, 2, 3, 0}));
}

// --- ShellSortComplex ---------------------------------------------------

struct ComplexParts {
  double re;
  double im;
};

TEST(ShellSortComplex, OrdersByMagnitudeThenAbsoluteRealThenImaginary) {
  // The squared magnitudes are 4, 2, 4 and 1. The tie at 4 between -2 and 2i is settled by the
  // absolute real part, 0 before 2.
  std::vector<double> re = {-2, 1, 0, 1};
  std::vector<double> im = {0, 1, 2, 0};
  ShellSortComplex(re.data(), im.data(), nullptr, 4, 1, false);
  EXPECT_EQ(re, (std::vector<double>{1, 1, 0, -2}));  // 1, 1+1i, 2i, -2
  EXPECT_EQ(im, (std::vector<double>{0, 1, 2, 0}));

  re = {-2, 1, 0, 1};
  im = {0, 1, 2, 0};
  ShellSortComplex(re.data(), im.data(), nullptr, 4, 1, true);
  // Here the direction applies to the tie rules too: -2 now precedes 2i, the exact reverse of the
  // ascending result.
  EXPECT_EQ(re, (std::vector<double>{-2, 0, 1, 1}));
  EXPECT_EQ(im, (std::vector<double>{0, 2, 1, 0}));

  re = {1, 1, 1};
  // All three have the absolute real part 1, and 1+2i and 1-2i share the squared magnitude 5. The
  // imaginary part then decides with its sign, so -2 comes before 2.
  im = {2, -2, 0};
  ShellSortComplex(re.data(), im.data(), nullptr, 3, 1, false);
  EXPECT_EQ(im, (std::vector<double>{0, -2, 2}));
}

TEST(ShellSortComplex, SquaresOfLargeAndTinyPartsNeitherOverflowNorVanish) {
  // |1e200 + 1.2e200i|^2 = 2.44e400 > |1.5e200|^2 = 2.25e400.
  std::vector<double> re = {1e200, 1.5e200};
  // Squared directly, both magnitudes would overflow to infinity and tie. The absolute real part
  // would then keep 1e200 in front, the opposite of what is expected here.
  std::vector<double> im = {1.2e200, 0};
  ShellSortComplex(re.data(), im.data(), nullptr, 2, 1, false);
  EXPECT_EQ(re, (std::vector<double>{1.5e200, 1e200}));
  re = {1e-200, 1.2e-200};
  // The same trap at the small end: 2e-400 against 1.44e-400 would both become 0, and the tie rule
  // would leave the input order in place.
  im = {1e-200, 0};
  ShellSortComplex(re.data(), im.data(), nullptr, 2, 1, false);
  EXPECT_EQ(re, (std::vector<double>{1.2e-200, 1e-200}));
  // The middle value has finite parts and must stay below infinity although its square does not
  // fit in a double. The last one is built from the smallest positive double and must not be lost.
  re = {kInf, 1e308, 5e-324};
  im = {0, 1e308, 5e-324};
  ShellSortComplex(re.data(), im.data(), nullptr, 3, 1, false);
  EXPECT_EQ(re, (std::vector<double>{5e-324, 1e308, kInf}));
}

TEST(ShellSortComplex, CarriesTheIndexAsWholeNumbersAndKeepsEqualValuesInIndexOrder) {
  std::vector<double> re = {-1, 1, 3, -1, 1};
  std::vector<double> im = {2, 2, 0, 2, 2};
  // The fractions are dropped, 1.9 to 1 and 5.7 to 5. The values -1+2i and 1+2i are equal under
  // the order, since the sign of the real part does not count, so the four of them follow their
  // index and 3 comes last.
  std::vector<double> index = {1.9, 2.2, 3.5, 4.0, 5.7};
  ShellSortComplex(re.data(), im.data(), index.data(), 5, 1, false);
  EXPECT_EQ(index, (std::vector<double>{1, 2, 4, 5, 3}));
  EXPECT_EQ(re, (std::vector<double>{-1, 1, -1, 1, 3}));
}

TEST(ShellSortComplex, ValuesWithANaNPartGoLastInBothDirections) {
  for (bool descending : {false, true}) {
    std::vector<double> re = {kNaN, 1, 0, 2, 5};
    std::vector<double> im = {0, kNaN, 0, 0, kNaN};
    std::vector<double> index = {1, 2, 3, 4, 5};
    ShellSortComplex(re.data(), im.data(), index.data(), 5, 1, descending);
    std::vector<double> numbers(index.begin(), index.begin() + 2);
    EXPECT_EQ(numbers, descending ? (std::vector<double>{4, 3}) : (std::vector<double>{3, 4}));
    // The NaN group keeps index order in both directions, whichever part holds the NaN and
    // whatever the other part is.
    EXPECT_EQ(std::vector<double>(index.begin() + 2, index.end()), (std::vector<double>{1, 2, 5}));
  }
}

TEST(ShellSortComplex, AgreesWithAStableReferenceSortOnRandomData) {
  std::mt19937_64 random(5);
  const double parts[] = {0, -0.0, 1, -1, 2, -2, 0.5, kNaN, kInf, 1e300, -1e-300};
  auto magnitude = [](const ComplexParts& c) { return std::hypot(c.re, c.im); };
  for (int trial = 0; trial < 300; ++trial) {
    int n = static_cast<int>(random() % 200);
    bool descending = trial % 2 != 0;
    int stride = 1 + trial % 3;
    std::vector<ComplexParts> values(n);
    for (ComplexParts& c : values) c = {parts[random() % 11], parts[random() % 11]};
    // hypot orders these magnitudes like the squared magnitude, without
    // overflow, for every pair drawn from the table.
    std::vector<int> expected(n);
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
      const ComplexParts& x = values[a];
      const ComplexParts& y = values[b];
      // The NaN test has to precede the magnitudes: hypot of an infinity and a NaN is infinity,
      // which would place such a value among the numbers.
      bool xNaN = std::isnan(x.re) || std::isnan(x.im);
      bool yNaN = std::isnan(y.re) || std::isnan(y.im);
      if (xNaN || yNaN) return !xNaN && yNaN;
      // The keys in order of weight. Zeros of either sign compare equal here, as do real parts
      // that differ in sign alone, and such full ties fall through to false, so that the stable
      // sort keeps their input order.
      double keysX[] = {magnitude(x), std::fabs(x.re), x.im};
      double keysY[] = {magnitude(y), std::fabs(y.re), y.im};
      for (int k = 0; k < 3; ++k) {
        if (keysX[k] != keysY[k]) return descending ? keysX[k] > keysY[k] : keysX[k] < keysY[k];
      }
      return false;
    });
    std::vector<double> re(static_cast<size_t>(n) * stride), im(re.size()), index(re.size());
    for (int k = 0; k < n; ++k) {
      re[static_cast<size_t>(k) * stride] = values[k].re;
      im[static_cast<size_t>(k) * stride] = values[k].im;
      // This index is zero-based, so after the sort it can be compared directly with the
      // permutation in expected.
      index[static_cast<size_t>(k) * stride] = k;
    }
    ShellSortComplex(re.data(), im.data(), index.data(), n, stride, descending);
    for (int k = 0; k < n; ++k) {
      size_t at = static_cast<size_t>(k) * stride;
      ASSERT_EQ(index[at], expected[k]) << "trial " << trial << " at " << k;
      ASSERT_TRUE(SameKey(re[at], values[expected[k]].re));
      ASSERT_TRUE(SameKey(im[at], values[expected[k]].im));
    }
  }
}

TEST(ShellSortComplex, AStrideBelowOneSortsNothing) {
  std::vector<double> re = {2, 1};
  std::vector<double> im = {0, 0};
  ShellSortComplex(re.data(), im.data(), nullptr, 2, 0, false);
  // A negative stride does not walk backwards here as it does in ShellSortDoubles. Both pointers
  // name the second element, so that a step of -1 would stay inside the arrays.
  ShellSortComplex(re.data() + 1, im.data() + 1, nullptr, 2, -1, false);
  EXPECT_EQ(re, (std::vector<double>{2, 1}));
}

// --- Integer and callback kernels ----------------------------------------

TEST(ShellSortInts, AgreesWithAReferenceSort) {
  std::mt19937_64 random(6);
  for (int trial = 0; trial < 200; ++trial) {
    int n = static_cast<int>(random() % 500);
    std::vector<int32_t> keys(n);
    for (int32_t& key : keys) {
      // Even trials draw from -15 to 14 and so have many ties; odd trials use all 32 bits and
      // reach keys of both signs and any size.
      key = trial % 2 == 0 ? static_cast<int32_t>(random() % 30) - 15
                           : static_cast<int32_t>(static_cast<uint32_t>(random()));
    }
    std::vector<int32_t> expected = keys;
    // Equal integers cannot be told apart, so an unstable reference sort is enough.
    std::sort(expected.begin(), expected.end());
    ShellSortInts(keys.data(), n);
    ASSERT_EQ(keys, expected);
  }
}

TEST(ShellSortIntPairs, SortsByKeyAndKeepsEqualKeysInValueOrder) {
  std::mt19937_64 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    int n = static_cast<int>(random() % 500);
    std::vector<int32_t> keys(n), values(n);
    for (int32_t& key : keys) key = static_cast<int32_t>(random() % 20) - 10;
    // Because the values rise with position, ordering ties by value and keeping the order of
    // appearance are the same thing here, which lets a stable sort by key alone serve as the
    // reference.
    std::iota(values.begin(), values.end(), 0);  // order of appearance
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (int k = 0; k < n; ++k) expected.emplace_back(keys[k], values[k]);
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    ShellSortIntPairs(keys.data(), values.data(), n);
    for (int k = 0; k < n; ++k) {
      ASSERT_EQ(keys[k], expected[k].first);
      ASSERT_EQ(values[k], expected[k].second);
    }
  }
  // The difference of the first two keys does not fit in 32 bits, so an order found by subtraction
  // would go wrong on them.
  std::vector<int32_t> keys = {INT32_MAX, INT32_MIN, 0};
  std::vector<int32_t> values = {7, 8, 9};
  ShellSortIntPairs(keys.data(), values.data(), 3);
  EXPECT_EQ(keys, (std::vector<int32_t>{INT32_MIN, 0, INT32_MAX}));
  EXPECT_EQ(values, (std::vector<int32_t>{8, 9, 7}));
}

// Passed to the callbacks as userData. It does not own the items, which must outlive the sort, and
// the pointer may stay null for AllEqual, which never reads it. The calls are kept in the order
// they were made.
struct CallbackLog {
  const std::vector<int>* items = nullptr;
  std::vector<std::pair<int, int>> calls;
};

// The arguments a and b are positions in the item list, not the values to compare. The log must
// have its items set.
int CompareItems(int a, int b, void* userData) {
  auto* log = static_cast<CallbackLog*>(userData);
  log->calls.emplace_back(a, b);
  int x = (*log->items)[a];
  int y = (*log->items)[b];
  return x > y ? 1 : x < y ? -1 : 0;
}

int AllEqual(int a, int b, void* userData) {
  static_cast<CallbackLog*>(userData)->calls.emplace_back(a, b);
  return 0;
}

// Here userData is the item vector itself, not a CallbackLog. The void pointer hides the
// difference, so callback and argument have to be changed together.
int ExtremeResults(int a, int b, void* userData) {
  const auto& items = *static_cast<const std::vector<int>*>(userData);
  return items[a] > items[b] ? INT32_MAX : items[a] < items[b] ? INT32_MIN : 0;
}

TEST(ShellSortIndicesByCallback, IsAStableSortInBothDirections) {
  std::mt19937_64 random(8);
  for (int trial = 0; trial < 200; ++trial) {
    int n = static_cast<int>(random() % 300);
    bool descending = trial % 2 != 0;
    std::vector<int> items(n);
    for (int& item : items) item = static_cast<int>(random() % 15);
    std::vector<int32_t> expected(n);
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
      return descending ? items[a] > items[b] : items[a] < items[b];
    });
    CallbackLog log{&items, {}};
    // No position is -1, so a correct result shows that the kernel fills in the starting positions
    // itself.
    std::vector<int32_t> index(n, -1);
    ShellSortIndicesByCallback(n, CompareItems, index.data(), &log, descending);
    ASSERT_EQ(index, expected);
    // The extreme callback results are negated without overflow.
    ShellSortIndicesByCallback(n, ExtremeResults, index.data(), &items, descending);
    ASSERT_EQ(index, expected);
  }
}

// An all-equal callback makes no element move, so every pass compares each
// position once with the one a gap below: the first comparison shows the
// first gap, the count shows all of them (1, 4, 13, 40, ... below n).
TEST(ShellSortIndicesByCallback, FollowsTheGapSequence) {
  struct Case {
    int n;
    int firstGap;
    std::vector<int> gaps;
  };
  // Sizes on both sides of a gap show that it is used only when smaller than n: 13 elements start
  // with gap 4, 14 start with 13, and likewise 121 and 122 around the gap 121.
  const Case cases[] = {{2, 1, {1}},
                        {4, 1, {1}},
                        {5, 4, {4, 1}},
                        {13, 4, {4, 1}},
                        {14, 13, {13, 4, 1}},
                        {41, 40, {40, 13, 4, 1}},
                        {121, 40, {40, 13, 4, 1}},
                        {122, 121, {121, 40, 13, 4, 1}}};
  for (bool descending : {false, true}) {
    for (const Case& c : cases) {
      CallbackLog log;
      std::vector<int32_t> index(c.n, -1);
      ShellSortIndicesByCallback(c.n, AllEqual, index.data(), &log, descending);
      std::vector<int32_t> identity(c.n);
      std::iota(identity.begin(), identity.end(), 0);
      EXPECT_EQ(index, identity);
      size_t comparisons = 0;
      // A pass with a given gap makes n - gap comparisons. For n = 14 that is 1 + 10 + 13 = 24.
      for (int gap : c.gaps) comparisons += static_cast<size_t>(c.n - gap);
      EXPECT_EQ(log.calls.size(), comparisons) << "n = " << c.n;
      ASSERT_FALSE(log.calls.empty());
      // The callback gets the later element first, here position firstGap, and the one a gap below
      // it second.
      EXPECT_EQ(log.calls[0], std::make_pair(c.firstGap, 0)) << "n = " << c.n;
    }
  }
  CallbackLog log;
  // A single element needs no comparison, but its position must still be written, turning -1 into
  // 0. With a count of 0 the index pointer may even be null.
  int32_t index[1] = {-1};
  ShellSortIndicesByCallback(1, AllEqual, index, &log, false);
  EXPECT_EQ(index[0], 0);
  EXPECT_TRUE(log.calls.empty());
  ShellSortIndicesByCallback(0, AllEqual, nullptr, &log, false);
  EXPECT_TRUE(log.calls.empty());
}

// The comparison of squared moduli on plain sums, where they lie in range,
// answers as the scaled one everywhere: parts spread over the whole range of
// exponents (the thresholds of the plain sums among them), ties included.
template <typename T>
void ExpectPlainSumsCompareAsScaledOnes(int widestExponent, std::mt19937_64& random) {
  std::uniform_int_distribution<int> exponent(-widestExponent, widestExponent);
  std::uniform_real_distribution<double> mantissa(0.5, 1.0);
  std::bernoulli_distribution coin(0.5);
  auto part = [&](int e) {
    const T x = static_cast<T>(std::ldexp(mantissa(random), e));
    return coin(random) ? -x : x;
  };
  for (int k = 0; k < 200000; ++k) {
    const int e = exponent(random);
    // Near each other often, so that ties and last-place differences come up.
    const int f = coin(random) ? e : exponent(random);
    // With the exponent 30 lower, the square of ai is about 2^-60 of that of ar, too small to
    // change a double sum by itself.
    const T ar = part(e), ai = coin(random) ? part(e - 30) : part(exponent(random));
    // Half of the time br copies ar and, independently, bi copies ai. About a quarter of the
    // rounds thus compare a number with itself and must report a tie.
    const T br = coin(random) ? ar : part(f), bi = coin(random) ? ai : part(f - 2);
    const int scaled = CompareMagnitudes(SquaredMagnitudeOf(ar, ai), SquaredMagnitudeOf(br, bi));
    // The two results must be the same integer, not merely agree in sign. The first mismatch ends
    // this run and prints the four parts.
    ASSERT_EQ(CompareSquaredModuli(ar, ai, br, bi), scaled) << ar << " " << ai << " / " << br << " " << bi;
  }
}

TEST(SquaredModuli, PlainSumsCompareAsScaledOnesAcrossTheExponents) {
  std::mt19937_64 random(20261218);
  // Exponents above 1024 make ldexp return infinity and those below -1021 give subnormals, so the
  // range takes in both ends of double. The float run continues with the same generator, so its
  // data depend on how much this one drew.
  ExpectPlainSumsCompareAsScaledOnes<double>(1070, random);
  ExpectPlainSumsCompareAsScaledOnes<float>(148, random);
}

}  // namespace
}  // namespace oxe
