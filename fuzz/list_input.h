// The input of the display-list fuzz targets read as small numbers: two
// bytes give a whole number from -64 to 1983 (so that type codes, lengths
// and counts are within reach), or 0xFFFF followed by a raw double.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace oxe::fuzz {

class ListInput {
 public:
  ListInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Word() { return uint16_t(Byte() | (Byte() << 8)); }
  uint32_t Long() { return uint32_t(Word()) | (uint32_t(Word()) << 16); }
  double Double() {
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits |= uint64_t(Byte()) << (8 * k);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  double Token() {
    const uint16_t w = Word();
    if (w == 0xFFFF) return Double();
    return double(int(w % 2048) - 64);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace oxe::fuzz
