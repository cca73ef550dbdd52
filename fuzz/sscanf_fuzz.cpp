// The scanning engine on a random format and input: the first byte chooses
// where the data splits into format and input, both taken as 16-bit
// characters. The scan must end, consume no more than the input, store no
// more values than characters consumed, and keep character results in range.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "textio/scanf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  const size_t split = 1 + (data[0] * (size - 1)) / 256;
  std::vector<uint16_t> format;
  std::vector<uint16_t> input;
  for (size_t i = 1; i < size; ++i) (i < split ? format : input).push_back(data[i]);
  // A few wide characters as well: pairs of bytes above 0xF0 become one.
  for (size_t i = 0; i + 1 < input.size(); ++i)
    if (input[i] >= 0xF0) input[i] = static_cast<uint16_t>((input[i] << 8) | input[i + 1]);
  std::vector<uint64_t> area(static_cast<size_t>(oxe::ScanAreaUnits(input.size())));
  const oxe::ScanOutcome scan =
      oxe::ScanText(input.data(), static_cast<int>(input.size()), format.data(),
                    static_cast<int>(format.size()), area.data());
  if (scan.consumed < 0 || scan.consumed > static_cast<int>(input.size())) std::abort();
  if (scan.stored < 0 || scan.stored > scan.consumed) std::abort();
  if (scan.count < 0) std::abort();
  const auto* values = reinterpret_cast<const double*>(area.data());
  if (!scan.numeric)
    for (int i = 0; i < scan.stored; ++i)
      if (values[i] < 0 || values[i] > 0xFFFF) std::abort();
  return 0;
}
