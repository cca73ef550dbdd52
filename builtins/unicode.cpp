/*
 * Finds the category and case mapping of single 16-bit code units in a run-length table, and gives
 * interpreter code access to them along with conversion between strings and UTF-8 bytes. Category
 * and case queries both go through LookUp, which searches a lazily built index of run starts. The
 * two conversions make two passes over their argument: one to measure the result, one to fill it
 * after it has been pushed. They and the category query then delete the argument from under the
 * result, while case mapping overwrites the string where it lies.
 */
#include "builtins/unicode.h"

#include <algorithm>
#include <array>

#include "base/strings.h"
#include "builtins/unicode_table.h"
#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"

namespace oxe {
namespace {

constexpr int kLu = 0, kLl = 1;

// Indexed by category number, so the order must match the codes stored in the run table.
constexpr const char* kCategoryNames[] = {
    "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No", "Pc", "Pd", "Ps", "Pe",
    "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co", "Cn"};

// A long row of length 2 covers 512 units; a plain row of length 2 covers two.
int RunLength(const UnicodeRun& row) {
  return row.code == kLongRun ? row.length * 256 : row.length;
}

// The first code unit of every row, built once: a binary search over it
// finds the same row as a walk from the table's start would.
const std::array<int32_t, 4096>& RunStarts() {
  // Slots past kUnicodeRunCount stay zero, so a search must stop at that count or the order it
  // relies on is broken. The table may not have more than 4096 rows.
  static const std::array<int32_t, 4096> starts = [] {
    std::array<int32_t, 4096> s{};
    int32_t start = 0;
    for (int i = 0; i < kUnicodeRunCount; ++i) {
      s[i] = start;
      start += RunLength(kUnicodeRunTable[i]);
    }
    return s;
  }();
  return starts;
}

struct UnitData {
  int category;
  int32_t delta;
};

UnitData LookUp(uint16_t c) {
  const auto& starts = RunStarts();
  // The row of c is the last row starting at or before c that is not empty.
  int row = static_cast<int>(std::upper_bound(starts.begin(), starts.begin() + kUnicodeRunCount,
                                              int32_t{c}) - starts.begin()) - 1;
  while (RunLength(kUnicodeRunTable[row]) == 0) --row;
  const UnicodeRun& run = kUnicodeRunTable[row];
  // With a run starting at 0x100 and delta 1, unit 0x101 has odd offset 1: it is lower case with
  // delta -1, which leads back to 0x100.
  if (run.code == kAlternatingRun) {
    const bool upper = (c - starts[row]) % 2 == 0;
    return {upper ? kLu : kLl, upper ? run.delta : -run.delta};
  }
  if (run.code == kLongRun) {
    // The long row spends its code on the marker, so a table must never end with one.
    const UnicodeRun& next = kUnicodeRunTable[row + 1];
    return {next.code, next.delta};
  }
  return {run.code, run.delta};
}

int Utf8Length(uint16_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : 3; }

}  // namespace

int GetUnicodeCategory(uint16_t c) { return LookUp(c).category; }

uint16_t MapUnicodeCase(uint16_t c, bool toUpper) {
  const UnitData unit = LookUp(c);
  // Only the opposite case is mapped. A letter without a counterpart has delta 0 and comes back
  // unchanged.
  const bool maps = unit.category == (toUpper ? kLl : kLu);
  return maps ? static_cast<uint16_t>(c + unit.delta) : c;
}

const char* UnicodeCategoryName(int category) {
  return category >= 0 && category <= 29 ? kCategoryNames[category] : "Cn";
}

int Utf8EncodeBuiltin(InterpContext* ctx, int, int, intptr_t) {
  uint16_t* chars = nullptr;
  int length = 0;
  if (!IsString(ctx, 0)) return kWrongTypeBuiltin;
  GetStringArg(ctx, 0, &chars, &length);
  int64_t bytes = 0;
  for (int i = 0; i < length; ++i) bytes += Utf8Length(chars[i]);
  // Keeps the narrowing to int32_t in the dimensions below lossless.
  if (bytes > INT32_MAX / 2) return kDataOverflow;
  // An empty string gives a 0-by-0 array; the single unit U+00E9 gives 1-by-2.
  const int32_t dims[2] = {bytes ? 1 : 0, static_cast<int32_t>(bytes)};
  void* elements = nullptr;
  if (const int status = PushIntegerArray(ctx, 2, dims, 1, true, &elements)) return status;
  // The pushed result is now on top, so the string is fetched again one level deeper.
  GetStringArg(ctx, 1, &chars, &length);
  // Surrogates are encoded one by one, three bytes each, like any other unit.
  auto* out = static_cast<char*>(elements);
  int position = 0;
  // Writes exactly the bytes counted above, so Utf8Length and the encoder must agree on every
  // unit.
  for (int i = 0; i < length; ++i) AppendUtf8Char(out, &position, chars[i], position + 3);
  DeleteValues(ctx, 1, 1);
  return kOk;
}

namespace {

// Decodes `count` bytes; invalid bytes (stray continuations, lead bytes of
// four-byte forms, cut sequences) are dropped. Only counts when out is null.
int DecodeUtf8Units(const unsigned char* data, int count, uint16_t* out) {
  int n = 0;
  for (int position = 0; position < count;) {
    uint16_t c = 0;
    // The decoder has to advance position even when it rejects a byte, or this loop would not end.
    if (!DecodeUtf8Char(data, count, &position, &c)) continue;
    if (out) out[n] = c;
    ++n;
  }
  return n;
}

}  // namespace

int Utf8DecodeBuiltin(InterpContext* ctx, int, int, intptr_t) {
  int ndims = 0, numel = 0, elementSize = 0;
  int32_t dims[16];
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  // Bytes are int8, uint8 or logical elements; characters are two bytes wide.
  if (GetIntegerArrayArg(ctx, 0, &ndims, dims, &numel, &elementSize, &isUnsigned, &elements) !=
          kOk ||
      elementSize != 1)
    return kWrongTypeBuiltin;
  const int decoded = DecodeUtf8Units(static_cast<const unsigned char*>(elements), numel, nullptr);
  uint16_t* out = nullptr;
  if (const int status = PushString(ctx, decoded, &out)) return status;
  GetIntegerArrayArg(ctx, 1, &ndims, dims, &numel, &elementSize, &isUnsigned, &elements);
  DecodeUtf8Units(static_cast<const unsigned char*>(elements), numel, out);
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int UnicodeClassBuiltin(InterpContext* ctx, int, int, intptr_t) {
  // chars[0] is read below without consulting length, so this check must admit only a string that
  // has a character.
  if (CheckArgSignature(ctx, 1, "s") != kOk) return kWrongTypeBuiltin;
  uint16_t* chars = nullptr;
  int length = 0;
  GetStringArg(ctx, 0, &chars, &length);
  if (const int status = PushByteString(ctx, 2, UnicodeCategoryName(GetUnicodeCategory(chars[0]))))
    return status;
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int UnicodeCaseBuiltin(InterpContext* ctx, int, int, intptr_t selector) {
  const bool toUpper = selector == 'u';
  if (CheckArgSignature(ctx, 1, "S") != kOk) return kWrongTypeBuiltin;
  uint16_t* chars = nullptr;
  int length = 0;
  GetStringArg(ctx, 0, &chars, &length);
  // One unit always maps to one unit, so the length holds and no new value is needed.
  for (int i = 0; i < length; ++i) chars[i] = MapUnicodeCase(chars[i], toUpper);
  return kOk;
}

}  // namespace oxe
