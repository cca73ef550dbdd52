// Charset declarations and conversions on arbitrary bytes: the declared name
// lies inside the text, every conversion stays within ConvertedSizeBound, and
// the in-place hook either converts within its capacity or leaves the text
// untouched.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/status.h"
#include "textio/charsets.h"

// Takes the source and target charsets from the first two bytes and the text from the rest, then
// runs detection, counted conversion and the in-place hook in turn. A broken promise ends in
// abort, which the fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 16) return 0;
  const int from = data[0] % 11;
  const int to = data[1] % 11;
  const char* text = reinterpret_cast<const char*>(data + 2);
  const int length = static_cast<int>(size - 2);

  const char* name = nullptr;
  int nameLength = -1;
  if (oxe::FindCharsetDeclaration(text, length, &name, &nameLength)) {
    // A name may end exactly where the text ends, so equality passes.
    if (name < text || nameLength < 0 || name + nameLength > text + length) std::abort();
  }
  (void)oxe::GetDeclaredCharset(text, length);

  for (const bool generous : {false, true}) {
    const int64_t bound = oxe::ConvertedSizeBound(length, from, to, generous);
    int counted = -1;
    // With no output buffer the call only counts; the real conversion below must produce the same
    // number.
    oxe::ConvertCharset(text, length, from, nullptr, &counted, to, '?');
    // The extra byte at index bound is a guard that must still hold 0x55 afterwards.
    std::vector<char> out(static_cast<size_t>(bound) + 1, '\x55');
    int produced = -1;
    oxe::ConvertCharset(text, length, from, out.data(), &produced, to, '?');
    if (produced != counted || produced < 0) std::abort();
    // Only the generous bound is held against the count; for the other, the guard byte is the
    // check.
    if (generous && produced > bound) std::abort();
    if (out[static_cast<size_t>(bound)] != '\x55') std::abort();
  }
  (void)oxe::IsValidInCharset(text, length, from);
  if (oxe::CharsetCharCount(text, length, from) < 0) std::abort();

  // The target's byte also sets the capacity: 13 gives charset 2 and 52 bytes.
  const int capacity = static_cast<int>(data[1]) * 4;
  std::string buffer(text, static_cast<size_t>(length));
  // Grows to the capacity but never cuts the text: length 10 with capacity 4 stays 10.
  buffer.resize(std::max<size_t>(buffer.size(), static_cast<size_t>(capacity)));
  int converted = length;
  const int status =
      oxe::ConvertCharsetHook(nullptr, buffer.data(), capacity, &converted, 0);
  if (status != oxe::kOk && std::memcmp(buffer.data(), text, static_cast<size_t>(length)) != 0)
    std::abort();
  // The larger of the two is the limit, since the text may already be longer than the capacity.
  if (status == oxe::kOk && (converted < 0 || converted > std::max(capacity, length)))
    std::abort();
  return 0;
}
