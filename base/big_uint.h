// Unsigned integers of a few thousand bits in a fixed array: the exact
// arithmetic behind number formatting and parsing. Nothing allocates.
//
// The capacity covers every value those routines form (they bound their
// inputs first: at most 801 significant digits and decimal exponents within a
// few hundred of the double range). An operation that would still need more
// limbs keeps the low ones, so a logic error could give a wrong digit but can
// never write outside the object.
#pragma once

#include <cstdint>

namespace oxe {

class BigUint {
 public:
  static constexpr int kMaxLimbs = 144;  // 4608 bits

  BigUint() = default;
  explicit BigUint(uint64_t value) { Set(value); }
  // Copies only the limbs in use.
  BigUint(const BigUint& other) { *this = other; }
  BigUint& operator=(const BigUint& other) {
    size_ = other.size_;
    for (int i = 0; i < size_; ++i) limbs_[i] = other.limbs_[i];
    return *this;
  }

  void Set(uint64_t value);
  bool IsZero() const { return size_ == 0; }
  int BitLength() const;
  // The 64 bits of the value starting at bit `low` (bits above the value are 0).
  uint64_t BitsFrom(int low) const;

  void AddSmall(uint32_t addend);
  void MulSmall(uint32_t factor);
  void MulU64(uint64_t factor);
  void MulPow5(int exponent);
  void ShiftLeft(int bits);
  void MulPow10(int exponent) {
    MulPow5(exponent);
    ShiftLeft(exponent);
  }
  // *this -= other * factor; the caller guarantees the result is not negative.
  void SubMulSmall(const BigUint& other, uint32_t factor);

  friend int Compare(const BigUint& a, const BigUint& b);  // -1, 0 or 1

 private:
  void PushLimb(uint32_t limb);
  void Trim();

  uint32_t limbs_[kMaxLimbs];  // little-endian; only [0, size_) is meaningful
  int size_ = 0;
};

// Division with a quotient below 16, by a divisor fixed in advance: the
// digit loop of a radix conversion.
class DigitDivisor {
 public:
  explicit DigitDivisor(const BigUint& divisor);  // not zero
  // For remainder < 16 * divisor: answers floor(remainder / divisor) and
  // leaves remainder mod divisor in `remainder`.
  uint32_t TakeDigit(BigUint& remainder) const;

 private:
  const BigUint& divisor_;
  int low_;       // the estimate works on the bits from low_ up
  uint64_t top_;  // the divisor's bits from low_ up, plus one
};

}  // namespace oxe
