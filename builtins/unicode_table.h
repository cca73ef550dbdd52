// The Unicode character data of the 16-bit code units: general category and
// simple case mapping, compressed into consecutive runs from U+0000. The rows
// are generated from the Unicode Character Database by
// tools/gen_unicode_table.py; the lookups are in builtins/unicode.h.
#pragma once

#include <cstdint>

namespace oxe {

// One run of code units. `code` is a category 0..28 for a plain run; 30 for a
// run of alternating upper/lower pairs (even offsets upper case with +delta,
// odd offsets lower case with -delta); 31 for a long run of length * 256 units
// whose category and delta are those of the next row (itself a run, often of
// length 0). For an upper-case unit, unit + delta is its lower-case form; for a
// lower-case unit, its upper-case form; 0 means no mapping.
struct UnicodeRun {
  uint8_t code;
  uint8_t length;
  uint16_t zero;
  int32_t delta;
};
static_assert(sizeof(UnicodeRun) == 8);

inline constexpr int kAlternatingRun = 30;
inline constexpr int kLongRun = 31;

extern const UnicodeRun kUnicodeRunTable[];
extern const int kUnicodeRunCount;

}  // namespace oxe
