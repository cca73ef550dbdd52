// The exact decimal digits of a double's magnitude, produced on demand.
//
// Every finite double is a dyadic fraction, so its decimal expansion ends: at
// most 767 significant digits. Number formatting reads the digits it needs by
// their place (place p has the value 10^p) and asks whether anything nonzero
// lies below a place, which is all that rounding and the digit-count rules
// need. Nothing allocates.
#pragma once

#include <cstdint>

#include "base/big_uint.h"

namespace oxe {

class DecimalExpansion {
 public:
  // magnitude: finite and >= 0. leadEstimate: floor(log10(magnitude)), give
  // or take one (it only saves work).
  DecimalExpansion(double magnitude, int leadEstimate);

  bool IsZero() const { return isZero_; }
  // The place of the first nonzero digit, floor(log10(magnitude)) exactly;
  // 0 for zero.
  int LeadPlace() const { return lead_; }
  // The digit at the given place (0 above the lead and below the last digit).
  int DigitAt(int64_t place) {
    if (isZero_ || place > lead_) return 0;
    int64_t index = lead_ - place;
    return index < count_ ? digits_[index] : GeneratedDigit(index);
  }
  // Whether any digit at a place below the given one is nonzero.
  bool AnyNonZeroBelow(int64_t place);

 private:
  static constexpr int kMaxDigits = 800;

  // Generates digits until `count` are known or the expansion has ended.
  void GenerateUntil(int64_t count);
  int GeneratedDigit(int64_t index);
  void Record(uint32_t digit, bool last);

  // The value still to be expanded is remainder / scale times 10^(place of
  // the next digit). Most doubles met in practice (about 1e-21 to 1e37) have
  // a scale below 2^124 and run in 128-bit integers; the rest in BigUint.
  bool narrow_ = false;
  unsigned __int128 narrowRemainder_ = 0;
  unsigned __int128 narrowScale_ = 0;
  int narrowLow_ = 0;           // the digit estimate uses the bits from here up
  uint64_t narrowInverse_ = 0;  // 2^64 / (the scale's bits from narrowLow_ up, plus one)
  BigUint remainder_;
  BigUint scale_;
  uint8_t digits_[kMaxDigits];
  int count_ = 0;
  int lastNonZero_ = -1;  // index of the last nonzero digit generated
  int lead_ = 0;
  bool isZero_ = false;
  bool ended_ = false;  // all nonzero digits have been generated
};

}  // namespace oxe
