// Style strings and colour texts from arbitrary bytes: counting and selecting
// never disagree, every selected style holds only known letters, and colour
// texts parse the same with and without a terminator.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "figures/styles.h"

// Puts the same bytes through two independent checks and aborts on the first disagreement. A
// successful count leads to fetching the styles both together and singly for comparison. The
// colour check runs whatever the count returned.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  const int length = static_cast<int>(size);

  int count = -1;
  const int status = oxe::CountStyles(text, length, &count);
  if (status != 0 && status != 108) std::abort();
  if (status == 0) {
    if (count < 0 || count > length) std::abort();
    oxe::StyleRecord all[64];
    // The array holds 64 records, so a count of 65 or more passes null instead.
    const int allStatus =
        oxe::GetAllStylesFromString(text, length, nullptr, count <= 64 ? all : nullptr);
    bool anyFailed = false;
    for (int i = 0; i < count && i < 64; ++i) {
      oxe::StyleRecord r;
      const int s = oxe::GetStyleFromString(text, length, i, nullptr, &r);
      if (s != 0 && s != 108) std::abort();
      anyFailed |= s != 0;
      if (s != 0) continue;
      // memcmp compares any padding too, so both calls must fill the whole record alike.
      if (count <= 64 && allStatus == 0 && std::memcmp(&r, &all[i], sizeof r) != 0) std::abort();
      if (r.lineStyle && !std::strchr("_-:!n", r.lineStyle)) std::abort();
      if (r.marker && !std::strchr(".ox+*^vd[", r.marker)) std::abort();
    }
    // With 65 styles the loop would miss the last one's failure, so larger counts skip this
    // comparison.
    if (count <= 64 && anyFailed != (allStatus != 0)) std::abort();
  }

  uint32_t a = 0, b = 0;
  const bool parsed = oxe::ParseColorText(text, length, &a);
  // An embedded NUL would cut the terminated text short, making the two parses see different
  // input.
  if (std::memchr(text, 0, size) == nullptr) {
    const std::string terminated(text, size);
    if (oxe::ParseColorText(terminated.c_str(), -1, &b) != parsed) std::abort();
    if (parsed && a != b) std::abort();
  }
  return 0;
}
