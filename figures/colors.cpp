// Colour texts, colour names and colour arguments.
#include <cmath>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/errors/errors.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "figures/styles.h"

namespace oxe {


namespace {

// Converts between colours as callers write them and one packed 32-bit form, and looks up the name
// of a packed colour. GetColorArg takes the interpreter value at depth 0: a string goes through
// ParseColorText, which reads hex digits after '#' or searches the name table, while a numeric
// array is reduced to one byte per component and packed by ComponentsToColor. The value is deleted
// only on success, so every error return comes before the deletion.
struct NamedColor {
  const char* name;
  // Packed with red in the low byte, then green, blue and alpha: red is 0xFF0000FF, blue
  // 0xFFFF0000.
  uint32_t value;
};

// Order matters when a colour is turned back into a name: the first entry
// with the colour wins ("cyan" before "aqua", "gray" before "grey").
constexpr NamedColor kColorNameTable[] = {
    {"black", 0xFF000000},   {"blue", 0xFFFF0000},     {"green", 0xFF008000},
    {"cyan", 0xFFFFFF00},    {"red", 0xFF0000FF},      {"magenta", 0xFFFF00FF},
    {"yellow", 0xFF00FFFF},  {"white", 0xFFFFFFFF},    {"aqua", 0xFFFFFF00},
    {"fuchsia", 0xFFFF00FF}, {"gray", 0xFF808080},     {"lime", 0xFF00FF00},
    {"maroon", 0xFF000080},  {"navy", 0xFF800000},     {"olive", 0xFF008080},
    {"orange", 0xFF00A5FF},  {"purple", 0xFF800080},   {"silver", 0xFFC0C0C0},
    {"teal", 0xFF808000},    {"grey", 0xFF808080},     {"darkgray", 0xFFA9A9A9},
    {"darkgrey", 0xFFA9A9A9}, {"darkgreen", 0xFF004000},
};

// Only `a` is folded, so `b` must already be lower case, as the table names are. `a` needs no
// terminator.
bool EqualsIgnoringAsciiCase(const char* a, int length, const char* b) {
  if (int(std::strlen(b)) != length) return false;
  for (int k = 0; k < length; ++k) {
    char c = a[k];
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (c != b[k]) return false;
  }
  return true;
}

}  // namespace

bool ParseColorText(const char* text, int length, uint32_t* color) {
  if (text == nullptr) return false;
  if (length < 0) length = int(std::strlen(text));
  // Lengths count the '#', so 3, 4, 6 or 8 digits follow it. Other lengths fall through to the
  // names, none of which starts with '#'.
  if (length > 0 && text[0] == '#' && (length == 4 || length == 5 || length == 7 || length == 9))
    return ColorFromHexDigits(text + 1, length - 1, color);
  for (const NamedColor& entry : kColorNameTable) {
    if (EqualsIgnoringAsciiCase(text, length, entry.name)) {
      *color = entry.value;
      return true;
    }
  }
  return false;
}

const char* ColorName(uint32_t color) {
  // The mask drops alpha, so 0x800000FF is still "red".
  for (const NamedColor& entry : kColorNameTable)
    if (((entry.value ^ color) & 0xFFFFFF) == 0) return entry.name;
  return nullptr;
}

namespace {

// A component given as a fraction from 0 to 1. Values outside that range (and
// NaN) are clamped, so that 2.0 is full intensity rather than spilling into
// the next component.
uint32_t ColorFractionToByte(double v) {
  // With 255.9, 1.0 truncates to 255 and 0.5 to 127.
  const double scaled = 255.9 * v;
  // Negated so that NaN, which fails every comparison, also gives 0.
  if (!(scaled >= 0)) return 0;
  if (scaled >= 255) return 255;
  return uint32_t(scaled);
}

// Components must be 0 to 255. One is a grey level; three are opaque, so 255, 165, 0 gives
// 0xFF00A5FF.
uint32_t ComponentsToColor(const uint32_t* c, int count) {
  if (count == 1) return c[0] | c[0] << 8 | c[0] << 16 | 0xFF000000u;
  const uint32_t alpha = count == 4 ? c[3] : 0xFF;
  return c[0] | c[1] << 8 | c[2] << 16 | alpha << 24;
}

constexpr int kLongestColorText = 16;

int UnknownColorName(InterpContext* ctx) {
  return RaiseErrorById(ctx, "vz:colorname", -1, "Unknown color name", -1);
}

}  // namespace

// An empty string or array succeeds with `given` false and leaves `color` untouched; `given` may
// be null.
int GetColorArg(InterpContext* ctx, uint32_t* color, bool* given) {
  uint32_t c[4] = {0, 0, 0, 0};
  int count = 0;
  if (IsString(ctx, 0)) {
    uint16_t* chars = nullptr;
    int length = 0;
    if (const int status = GetStringArg(ctx, 0, &chars, &length)) return status;
    if (length == 0) {
      DeleteValues(ctx, 0, 1);
      if (given) *given = false;
      return kOk;
    }
    if (length > kLongestColorText) return UnknownColorName(ctx);
    // Holds no terminator, so the length travels with it.
    char text[kLongestColorText];
    for (int k = 0; k < length; ++k) {
      // Checked before narrowing, which would turn 0x172 into 'r'.
      if (chars[k] > 127) return UnknownColorName(ctx);
      text[k] = char(chars[k]);
    }
    uint32_t parsed = 0;
    if (!ParseColorText(text, length, &parsed)) return UnknownColorName(ctx);
    DeleteValues(ctx, 0, 1);
    *color = parsed;
    if (given) *given = true;
    return kOk;
  }
  int ndims = 0, numel = 0;
  int32_t dims[16];
  if (IsLogical(ctx, 0)) return kWrongType;
  double *re = nullptr, *im = nullptr;
  float *fre = nullptr, *fim = nullptr;
  int elementSize = 0;
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  if (GetDoubleArrayArg(ctx, 0, &ndims, dims, &numel, &re, &im) == kOk) {
    if (im) return kWrongType;
    count = numel;
    // Guards the four slots of `c`; other counts are refused below.
    if (count == 1 || count == 3 || count == 4)
      for (int k = 0; k < count; ++k) c[k] = ColorFractionToByte(re[k]);
  } else if (GetSingleArrayArg(ctx, 0, &ndims, dims, &numel, &fre, &fim) == kOk) {
    if (fim) return kWrongType;
    count = numel;
    if (count == 1 || count == 3 || count == 4)
      for (int k = 0; k < count; ++k) c[k] = ColorFractionToByte(fre[k]);
  } else if (GetIntegerArrayArg(ctx, 0, &ndims, dims, &numel, &elementSize, &isUnsigned,
                                &elements) == kOk) {
    if (!isUnsigned || (elementSize != 1 && elementSize != 2)) return kWrongType;
    count = numel;
    if (count == 1 || count == 3 || count == 4) {
      for (int k = 0; k < count; ++k) {
        if (elementSize == 1) {
          c[k] = static_cast<const uint8_t*>(elements)[k];
        } else {
          uint16_t v;
          std::memcpy(&v, static_cast<const char*>(elements) + 2 * k, 2);
          // Keeps the high byte: 65535 becomes 255, 32768 becomes 128.
          c[k] = v >> 8;
        }
      }
    }
  } else {
    return kWrongType;
  }
  if (count != 0 && count != 1 && count != 3 && count != 4) return kBadSize;
  // The components are already copied into `c`, so the array is no longer needed.
  DeleteValues(ctx, 0, 1);
  if (count == 0) {
    if (given) *given = false;
    return kOk;
  }
  *color = ComponentsToColor(c, count);
  if (given) *given = true;
  return kOk;
}

}  // namespace oxe
