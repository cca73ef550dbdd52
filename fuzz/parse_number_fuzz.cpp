// ParseNumber on arbitrary bytes, then the value written with 17 significant
// digits and read back (it must be the same double), and the bytes used as a
// printf-like format for that value in a small buffer.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/number_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  int length = static_cast<int>(size);

  int pos = 0;
  double value = 0;
  bool parsed = oxe::ParseNumber(text, length, &pos, &value);
  if (pos < 0 || pos > length) std::abort();
  if (!parsed) return 0;

  char buf[64];
  int written = 0;
  oxe::FormatReal(buf, &written, value, 16, 'e', 0, false, false, false, false, false, false,
                  sizeof buf);
  if (std::isfinite(value)) {
    double back = 0;
    if (!oxe::ParseNumber(buf, written, nullptr, &back)) std::abort();
    if (back != value) std::abort();
  }

  // The input as a format, into a buffer whose size the input chooses.
  char small[48];
  int capacity = 1 + static_cast<int>(data[0] % sizeof small);
  std::memset(small, 0x55, sizeof small);
  int at = 0;
  oxe::FormatNumberByFormat(small, &at, value, text, length, 3, capacity);
  if (at < 0 || at > capacity - 1) std::abort();
  for (size_t k = static_cast<size_t>(capacity) - 1; k < sizeof small; ++k) {
    if (small[k] != 0x55) std::abort();
  }
  return 0;
}
