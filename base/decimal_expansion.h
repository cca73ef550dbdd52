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
  // or take one (it only saves work). Without `window` the digits always come
  // from the long division (tests compare the two ways).
  DecimalExpansion(double magnitude, int leadEstimate, bool window = true);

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

  // The first 36 to 38 significant digits, from one product of the mantissa
  // with a power of ten: what formatting needs for most values from 0.01 to
  // 1e37. False when the value lies outside that range. The lower 19 digits
  // are written only when a digit among them is read (FillWindowLow).
  bool FillWindow(int leadEstimate);
  void FillWindowLow();
  // The state of the long division, with lead_ exact or estimated.
  void SetUpDivision(int leadEstimate);
  // Generates digits until `count` are known or the expansion has ended.
  void GenerateUntil(int64_t count);
  int GeneratedDigit(int64_t index);
  void Record(uint32_t digit, bool last);

  // The value still to be expanded is remainder / scale times 10^(place of
  // the next digit). Most doubles met in practice (about 1e-21 to 1e37) have
  // a scale below 2^124 and run in 128-bit integers; the rest in BigUint.
  uint64_t mantissa_ = 0;  // magnitude = mantissa_ * 2^binaryExponent_
  int binaryExponent_ = 0;
  bool windowed_ = false;   // digits_ holds the window; the division is not set up
  bool windowLowPending_ = false;  // the window's lower 19 digits are not written yet
  bool windowLost_ = false;        // the value has nonzero digits below the window
  uint64_t windowLow_ = 0;         // the window's lower 19 digits as a number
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
