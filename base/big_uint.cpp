/*
 * Carries out big-integer arithmetic in place on 32-bit limbs, lowest first, passing carries and
 * borrows through 64-bit intermediates. Zero is the empty number, and BitLength and Compare rely
 * on the highest stored limb being nonzero, which Trim restores after an operation may have
 * cleared it. For digit extraction, DigitDivisor prepares the leading bits of a divisor once;
 * TakeDigit then estimates a quotient from them, subtracts that multiple and corrects the result
 * by comparison.
 */
#include "base/big_uint.h"

#include <bit>

namespace oxe {

void BigUint::Set(uint64_t value) {
  size_ = 0;
  while (value != 0) {
    limbs_[size_++] = static_cast<uint32_t>(value);
    value >>= 32;
  }
}

int BigUint::BitLength() const {
  if (size_ == 0) return 0;
  // The top limb is nonzero, so only it needs measuring: 2^32 is stored as limbs 0 and 1 and gives
  // 32 + 1 = 33.
  return 32 * (size_ - 1) + std::bit_width(limbs_[size_ - 1]);
}

uint64_t BigUint::BitsFrom(int low) const {
  int limb = low / 32;
  int shift = low % 32;
  uint64_t bits = 0;
  // Three limbs cover 64 bits at any alignment.
  for (int k = 2; k >= 0; --k) {
    int index = limb + k;
    uint64_t word = index < size_ ? limbs_[index] : 0;
    // With low = 40 the shift is 8: limb 1 supplies 24 bits, limb 2 the next 32 and limb 3 the
    // last 8. An aligned start needs no third limb, and shifting by 64 would be undefined.
    if (k == 2) {
      bits = shift == 0 ? 0 : word << (64 - shift);
    } else {
      bits |= shift == 0 ? word << (32 * k) : (word << (32 * k)) >> shift;
    }
  }
  return bits;
}

void BigUint::PushLimb(uint32_t limb) {
  if (size_ < kMaxLimbs) limbs_[size_++] = limb;
}

void BigUint::Trim() {
  while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
}

void BigUint::AddSmall(uint32_t addend) {
  uint64_t carry = addend;
  for (int i = 0; i < size_ && carry != 0; ++i) {
    uint64_t sum = limbs_[i] + carry;
    limbs_[i] = static_cast<uint32_t>(sum);
    carry = sum >> 32;
  }
  // For an empty number the loop is skipped and the addend becomes the first limb; adding 0 stores
  // nothing, so zero stays empty.
  if (carry != 0) PushLimb(static_cast<uint32_t>(carry));
}

void BigUint::MulSmall(uint32_t factor) {
  uint64_t carry = 0;
  for (int i = 0; i < size_; ++i) {
    uint64_t product = static_cast<uint64_t>(limbs_[i]) * factor + carry;
    limbs_[i] = static_cast<uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) PushLimb(static_cast<uint32_t>(carry));
  Trim();  // a zero factor
}

void BigUint::MulU64(uint64_t factor) {
  uint32_t low = static_cast<uint32_t>(factor);
  uint32_t high = static_cast<uint32_t>(factor >> 32);
  if (high == 0) {
    MulSmall(low);
    return;
  }
  // Two rows of the schoolbook product, accumulated limb by limb.
  uint32_t result[kMaxLimbs];
  int resultSize = size_ + 2 < kMaxLimbs ? size_ + 2 : kMaxLimbs;
  for (int i = 0; i < resultSize; ++i) result[i] = 0;
  for (int row = 0; row < 2; ++row) {
    uint64_t digit = row == 0 ? low : high;
    uint64_t carry = 0;
    for (int i = 0; i < size_ && i + row < resultSize; ++i) {
      // Cannot overflow: (2^32 - 1)^2 plus two terms of at most 2^32 - 1 is exactly 2^64 - 1.
      uint64_t sum = result[i + row] + static_cast<uint64_t>(limbs_[i]) * digit + carry;
      result[i + row] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    for (int i = size_ + row; carry != 0 && i < resultSize; ++i) {
      uint64_t sum = result[i] + carry;
      result[i] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
  }
  for (int i = 0; i < resultSize; ++i) limbs_[i] = result[i];
  size_ = resultSize;
  Trim();
}

void BigUint::MulPow5(int exponent) {
  constexpr uint32_t kPow5To13 = 1220703125;  // the largest power of 5 below 2^32
  // An exponent of 30 takes two steps of 5^13 and leaves 5^4 = 625 for one last multiplication.
  // The rest is at most 5^12, which fits in 32 bits.
  for (; exponent >= 13; exponent -= 13) MulSmall(kPow5To13);
  uint32_t rest = 1;
  for (; exponent > 0; --exponent) rest *= 5;
  if (rest != 1) MulSmall(rest);
}

void BigUint::ShiftLeft(int bits) {
  if (size_ == 0 || bits <= 0) return;
  int limbShift = bits / 32;
  int bitShift = bits % 32;
  int newSize = size_ + limbShift + (bitShift != 0 ? 1 : 0);
  if (newSize > kMaxLimbs) newSize = kMaxLimbs;
  // Runs from the top down because the shift is in place: each limb is built from limbs at or
  // below it, which must not be overwritten yet. A shift by 40 makes limb 2 from limb 1 << 8 and
  // limb 0 >> 24.
  for (int i = newSize - 1; i >= 0; --i) {
    int from = i - limbShift;
    uint64_t high = from >= 0 && from < size_ ? limbs_[from] : 0;
    uint64_t low = from - 1 >= 0 && from - 1 < size_ ? limbs_[from - 1] : 0;
    limbs_[i] = bitShift == 0
                    ? static_cast<uint32_t>(high)
                    : static_cast<uint32_t>((high << bitShift) | (low >> (32 - bitShift)));
  }
  size_ = newSize;
  Trim();
}

void BigUint::SubMulSmall(const BigUint& other, uint32_t factor) {
  uint64_t carry = 0;  // of the product other * factor
  int64_t borrow = 0;
  for (int i = 0; i < size_; ++i) {
    uint64_t product =
        (i < other.size_ ? static_cast<uint64_t>(other.limbs_[i]) * factor : 0) + carry;
    carry = product >> 32;
    int64_t difference = static_cast<int64_t>(limbs_[i]) - static_cast<uint32_t>(product) - borrow;
    // The difference is never below -2^32, so a borrow of one suffices: 3 - 5 gives -2, stored as
    // 2^32 - 2 with 1 owed by the next limb.
    borrow = difference < 0 ? 1 : 0;
    limbs_[i] = static_cast<uint32_t>(difference + (borrow << 32));
  }
  Trim();
}

int Compare(const BigUint& a, const BigUint& b) {
  // More limbs means a larger value only because neither number has zero limbs on top.
  if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
  for (int i = a.size_ - 1; i >= 0; --i) {
    if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
  }
  return 0;
}

// Keeps a reference to the divisor, which must outlive this object and stay unchanged, since low_
// and top_ are computed only here.
DigitDivisor::DigitDivisor(const BigUint& divisor) : divisor_(divisor) {
  // With the divisor's top 60 bits the estimate below is at most two under
  // the quotient and never above it, and the remainder's bits from low_ up
  // (below 16 times the divisor's) fit in 64 bits.
  low_ = divisor.BitLength() > 60 ? divisor.BitLength() - 60 : 0;
  top_ = divisor.BitsFrom(low_) + 1;
}

uint32_t DigitDivisor::TakeDigit(BigUint& remainder) const {
  auto quotient = static_cast<uint32_t>(remainder.BitsFrom(low_) / top_);
  if (quotient != 0) remainder.SubMulSmall(divisor_, quotient);
  // Makes up for an estimate that was too low. For divisor 7, top_ is 8; a remainder of 50 gives
  // 50 / 8 = 6 and leaves 8, so one more subtraction yields digit 7 and remainder 1.
  while (Compare(remainder, divisor_) >= 0) {
    remainder.SubMulSmall(divisor_, 1);
    ++quotient;
  }
  return quotient;
}

}  // namespace oxe
