// The base64 decoder on arbitrary text: one group at a time and whole, into
// buffers of every tight size. The group decoder must stay within the text
// and always advance; the whole decode must agree with the groups, and
// encoding what was decoded must decode to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "textio/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  // A copy of exactly `size` bytes, so that any read past the end is caught.
  std::vector<char> text(data, data + size);
  const int64_t length = static_cast<int64_t>(size);

  std::vector<uint8_t> grouped;
  int64_t position = 0;
  while (position < length) {
    uint8_t out[3];
    int count = -1;
    const int64_t before = position;
    oxe::DecodeBase64Group(text.data(), length, &position, out, &count);
    if (count < 0 || count > 3 || position <= before || position > length) std::abort();
    grouped.insert(grouped.end(), out, out + count);
    if (count < 3) break;
  }

  std::vector<uint8_t> whole(grouped.size() + 3);
  int64_t written = -1;
  if (!oxe::Base64Decode(text.data(), length, whole.data(), static_cast<int64_t>(whole.size()), &written))
    std::abort();
  if (written != static_cast<int64_t>(grouped.size())) std::abort();
  for (int64_t i = 0; i < written; ++i)
    if (whole[i] != grouped[i]) std::abort();

  // Too small a buffer is refused, never overrun.
  std::vector<uint8_t> tight(grouped.size() > 0 ? grouped.size() - 1 : 0);
  int64_t partial = 0;
  if (oxe::Base64Decode(text.data(), length, tight.data(), static_cast<int64_t>(tight.size()), &partial) &&
      partial > static_cast<int64_t>(tight.size()))
    std::abort();

  // The exact length and one more unit (room for a whole group is checked).
  std::vector<char> encoded(static_cast<size_t>(oxe::Base64EncodedLength(written)) + 1);
  int64_t encodedLength = 0;
  if (!oxe::Base64Encode(grouped.data(), written, encoded.data(),
                         static_cast<int64_t>(encoded.size()), &encodedLength) ||
      encodedLength != oxe::Base64EncodedLength(written))
    std::abort();
  std::vector<uint8_t> again(grouped.size() + 3);
  int64_t againLength = 0;
  if (!oxe::Base64Decode(encoded.data(), encodedLength, again.data(),
                         static_cast<int64_t>(again.size()), &againLength) ||
      againLength != written)
    std::abort();
  for (int64_t i = 0; i < written; ++i)
    if (again[i] != grouped[i]) std::abort();
  return 0;
}
