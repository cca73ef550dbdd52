#include "base/decimal_expansion.h"

#include <bit>
#include <cmath>

#include "base/convert.h"

namespace oxe {

DecimalExpansion::DecimalExpansion(double magnitude, int leadEstimate) {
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
  mantissa >>= zeros;
  binaryExponent += zeros;

  // remainder_ / scale_ = magnitude / 10^lead, brought into [1, 10).
  remainder_.Set(mantissa);
  scale_.Set(1);
  if (binaryExponent > 0) remainder_.ShiftLeft(binaryExponent);
  if (binaryExponent < 0) scale_.ShiftLeft(-binaryExponent);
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
