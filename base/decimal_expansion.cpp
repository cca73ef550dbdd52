#include "base/decimal_expansion.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "base/convert.h"

namespace oxe {

namespace {

// 10^k for k = 0 .. 38, the powers that fit in 128 bits.
constexpr auto kPowersOfTen = [] {
  struct Table {
    unsigned __int128 value[39];
  } t{};
  t.value[0] = 1;
  for (int k = 1; k < 39; ++k) t.value[k] = t.value[k - 1] * 10;
  return t;
}();

// A 192-bit number as three 64-bit limbs, lowest first.
struct Wide192 {
  uint64_t limb[3] = {0, 0, 0};
};

Wide192 Multiply(uint64_t a, unsigned __int128 b) {
  const auto low = static_cast<unsigned __int128>(a) * static_cast<uint64_t>(b);
  const auto high = static_cast<unsigned __int128>(a) * static_cast<uint64_t>(b >> 64) + (low >> 64);
  return {{static_cast<uint64_t>(low), static_cast<uint64_t>(high), static_cast<uint64_t>(high >> 64)}};
}

// n >> shift; *lost tells whether a nonzero bit was shifted out.
Wide192 ShiftRight(const Wide192& n, int shift, bool* lost) {
  Wide192 out;
  *lost = false;
  const int limbs = shift / 64, bits = shift % 64;
  for (int i = 0; i < 3; ++i) {
    if (i < limbs) {
      *lost |= n.limb[i] != 0;
    } else if (i == limbs && bits != 0) {
      *lost |= (n.limb[i] << (64 - bits)) != 0;
    }
  }
  for (int i = 0; i + limbs < 3; ++i) {
    uint64_t v = n.limb[i + limbs] >> bits;
    if (bits != 0 && i + limbs + 1 < 3) v |= n.limb[i + limbs + 1] << (64 - bits);
    out.limb[i] = v;
  }
  return out;
}

// n << shift; false when a nonzero bit would leave the 192 bits.
bool ShiftLeft(const Wide192& n, int shift, Wide192* out) {
  const int limbs = shift / 64, bits = shift % 64;
  if (limbs >= 3) return false;
  for (int i = 3 - limbs; i < 3; ++i)
    if (n.limb[i] != 0) return false;
  if (bits != 0 && (n.limb[2 - limbs] >> (64 - bits)) != 0) return false;
  *out = Wide192{};
  for (int i = 2; i >= limbs; --i) {
    uint64_t v = n.limb[i - limbs] << bits;
    if (bits != 0 && i - limbs - 1 >= 0) v |= n.limb[i - limbs - 1] >> (64 - bits);
    out->limb[i] = v;
  }
  return true;
}

// The 9 decimal digits of x < 10^9, most significant first: x / 10^8 as a
// fixed-point number with 57 fraction bits, one digit per multiplication by
// ten. The rounding error of the scale, below 2e-9 of a unit, never carries
// into a digit (the digits are spaced 1e-8 apart at every step).
void WriteNineDigits(uint32_t x, uint8_t* out) {
  constexpr int kFractionBits = 57;
  constexpr uint64_t kMask = (uint64_t{1} << kFractionBits) - 1;
  uint64_t y = uint64_t{x} * 1441151881u;  // ceil(2^57 / 10^8)
  out[0] = static_cast<uint8_t>(y >> kFractionBits);
  for (int i = 1; i < 9; ++i) {
    y = (y & kMask) * 10;
    out[i] = static_cast<uint8_t>(y >> kFractionBits);
  }
}

// The 19 decimal digits of v < 10^19 (leading zeros included).
void WriteNineteenDigits(uint64_t v, uint8_t* out) {
  const uint64_t upper = v / 1000000000u;
  out[0] = static_cast<uint8_t>(upper / 1000000000u);
  WriteNineDigits(static_cast<uint32_t>(upper % 1000000000u), out + 1);
  WriteNineDigits(static_cast<uint32_t>(v % 1000000000u), out + 10);
}

// value / 10^19 and its remainder, for value < 10^38 (the quotient fits in
// 64 bits, so one hardware division does where it exists).
void SplitAtTenToTheNineteen(unsigned __int128 value, uint64_t* high, uint64_t* low) {
  constexpr uint64_t kTen19 = 10000000000000000000ull;
#if defined(__x86_64__)
  uint64_t quotient, remainder;
  __asm__("divq %4"
          : "=a"(quotient), "=d"(remainder)
          : "a"(static_cast<uint64_t>(value)), "d"(static_cast<uint64_t>(value >> 64)),
            "r"(kTen19));
  *high = quotient;
  *low = remainder;
#else
  *high = static_cast<uint64_t>(value / kTen19);
  *low = static_cast<uint64_t>(value % kTen19);
#endif
}

}  // namespace

DecimalExpansion::DecimalExpansion(double magnitude, int leadEstimate, bool window) {
  if (!(magnitude > 0) || !std::isfinite(magnitude)) {
    isZero_ = true;
    ended_ = true;
    return;
  }
  // magnitude = mantissa * 2^binaryExponent with an integer mantissa; frexp
  // normalises subnormals too, and 53 bits always hold the fraction exactly.
  int frexpExponent = 0;
  double fraction = std::frexp(magnitude, &frexpExponent);
  uint64_t mantissa = DoubleToUint64(std::ldexp(fraction, 53));
  int binaryExponent = frexpExponent - 53;
  int zeros = std::countr_zero(mantissa);
  mantissa_ = mantissa >> zeros;
  binaryExponent_ = binaryExponent + zeros;
  if (window && FillWindow(leadEstimate)) return;
  SetUpDivision(leadEstimate);
}

bool DecimalExpansion::FillWindow(int leadEstimate) {
  // N = floor(magnitude * 10^k) with k chosen so that N has 36 to 38 digits
  // when the estimate is within one of the lead.
  const int k = 36 - leadEstimate;
  if (k < 0 || k > 38) return false;
  const Wide192 product = Multiply(mantissa_, kPowersOfTen.value[k]);
  Wide192 n;
  bool lost = false;
  if (binaryExponent_ >= 0) {
    if (!ShiftLeft(product, binaryExponent_, &n)) return false;
  } else {
    if (-binaryExponent_ >= 192) return false;
    n = ShiftRight(product, -binaryExponent_, &lost);
  }
  if (n.limb[2] != 0) return false;
  const unsigned __int128 value = (static_cast<unsigned __int128>(n.limb[1]) << 64) | n.limb[0];
  if (value >= kPowersOfTen.value[38] || value < kPowersOfTen.value[35]) return false;
  uint64_t high = 0, low = 0;
  SplitAtTenToTheNineteen(value, &high, &low);
  uint8_t upper[19];
  WriteNineteenDigits(high, upper);
  // high >= 10^16: at most two leading zeros.
  const int first = high >= 1000000000000000000ull ? 0 : high >= 100000000000000000ull ? 1 : 2;
  const int length = 19 - first;  // digits written now
  lead_ = 37 - first - k;
  std::memcpy(digits_, upper + first, length);
  lastNonZero_ = length - 1;
  while (digits_[lastNonZero_] == 0) --lastNonZero_;  // the lead digit is nonzero
  windowed_ = true;
  windowLost_ = lost;
  windowLow_ = low;
  if (low == 0 && !lost) {
    // The expansion ends among the upper digits: its trailing zeros are not
    // digits of it.
    count_ = lastNonZero_ + 1;
    ended_ = true;
  } else {
    count_ = length;
    windowLowPending_ = true;
  }
  return true;
}

void DecimalExpansion::FillWindowLow() {
  windowLowPending_ = false;
  WriteNineteenDigits(windowLow_, digits_ + count_);
  const int length = count_ + 19;
  for (int i = count_; i < length; ++i)
    if (digits_[i] != 0) lastNonZero_ = i;
  count_ = windowLost_ ? length : lastNonZero_ + 1;
  ended_ = !windowLost_;
}

void DecimalExpansion::SetUpDivision(int leadEstimate) {
  // remainder_ / scale_ = magnitude / 10^lead, brought into [1, 10).
  remainder_.Set(mantissa_);
  scale_.Set(1);
  if (binaryExponent_ > 0) remainder_.ShiftLeft(binaryExponent_);
  if (binaryExponent_ < 0) scale_.ShiftLeft(-binaryExponent_);
  // The estimate comes from log10 of a finite positive double, so it lies
  // within the double range of exponents; clamp it all the same.
  int lead = leadEstimate < -330 ? -330 : leadEstimate > 310 ? 310 : leadEstimate;
  if (lead > 0) scale_.MulPow10(lead);
  if (lead < 0) remainder_.MulPow10(-lead);
  for (;;) {
    BigUint tenTimesScale = scale_;
    tenTimesScale.MulSmall(10);
    if (Compare(remainder_, tenTimesScale) < 0) break;
    scale_ = tenTimesScale;
    ++lead;
  }
  while (Compare(remainder_, scale_) < 0) {
    remainder_.MulSmall(10);
    --lead;
  }
  lead_ = lead;

  if (scale_.BitLength() <= 124) {
    auto wide = [](const BigUint& n) {
      return (static_cast<unsigned __int128>(n.BitsFrom(64)) << 64) | n.BitsFrom(0);
    };
    narrow_ = true;
    narrowRemainder_ = wide(remainder_);
    narrowScale_ = wide(scale_);
    narrowLow_ = scale_.BitLength() > 60 ? scale_.BitLength() - 60 : 0;
    narrowInverse_ = UINT64_MAX / (static_cast<uint64_t>(narrowScale_ >> narrowLow_) + 1);
  }
}

void DecimalExpansion::GenerateUntil(int64_t count) {
  if (count_ >= count || ended_) return;
  if (windowLowPending_) {
    FillWindowLow();
    if (count_ >= count || ended_) return;
  }
  if (windowed_) {
    // Past the window: the division starts over from the first digit (it
    // yields the same digits) with the lead now known.
    windowed_ = false;
    count_ = 0;
    lastNonZero_ = -1;
    SetUpDivision(lead_);
  }
  if (narrow_) {
    while (count_ < count && !ended_ && count_ < kMaxDigits) {
      // The estimate from the top bits, by a multiplication with the
      // inverse, is at most a few units below the digit and never above it.
      auto top = static_cast<uint64_t>(narrowRemainder_ >> narrowLow_);
      auto digit =
          static_cast<uint32_t>((static_cast<unsigned __int128>(top) * narrowInverse_) >> 64);
      narrowRemainder_ -= digit * narrowScale_;
      while (narrowRemainder_ >= narrowScale_) {
        narrowRemainder_ -= narrowScale_;
        ++digit;
      }
      Record(digit, narrowRemainder_ == 0);
      narrowRemainder_ *= 10;
    }
    return;
  }
  DigitDivisor divisor(scale_);
  while (count_ < count && !ended_ && count_ < kMaxDigits) {
    uint32_t digit = divisor.TakeDigit(remainder_);
    Record(digit, remainder_.IsZero());
    remainder_.MulSmall(10);
  }
}

void DecimalExpansion::Record(uint32_t digit, bool last) {
  digits_[count_] = static_cast<uint8_t>(digit);
  if (digit != 0) lastNonZero_ = count_;
  ++count_;
  ended_ = last;
}

int DecimalExpansion::GeneratedDigit(int64_t index) {
  if (index >= kMaxDigits) return 0;  // beyond the longest expansion of a double
  GenerateUntil(index + 1);
  return index < count_ ? digits_[index] : 0;
}

bool DecimalExpansion::AnyNonZeroBelow(int64_t place) {
  if (isZero_) return false;
  if (place > lead_) return true;
  int64_t firstIndex = lead_ - place + 1;  // index of the digit at place - 1
  if (firstIndex >= kMaxDigits) return false;
  GenerateUntil(firstIndex);
  if (lastNonZero_ >= firstIndex) return true;
  return !ended_;  // a remainder left over yields a nonzero digit later
}

}  // namespace oxe
