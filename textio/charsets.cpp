/*
 * Finds the character set a source text declares and converts text between ASCII, 8-bit, UTF-8 and
 * UTF-16 codes, one 16-bit character at a time. DecodeChar turns source bytes into a character,
 * EncodeChar turns it into target bytes, and ConvertCharset drives the pair. ConvertedSizeBound
 * gives the room that conversion in place relies on. ConvertCharsetHook chains the steps: declared
 * code, capacity check against the bound, conversion in the same buffer. No state is kept between
 * calls.
 */
#include "textio/charsets.h"

#include <algorithm>
#include <cstring>

#include "base/strings.h"
#include "engine/status.h"

namespace oxe {
namespace {

// What the 8-bit sets give for bytes 0x80 to 0xFF. In the Latin-1 set the
// bytes 0x80 to 0x9F carry the usual Western extensions; the five that have
// none read as a private-use character.
constexpr uint16_t kUnassigned = 0xF702;

// Indexed by byte - 0x80, so byte 0x80 gives 0x20AC. The five unassigned slots share one value, so
// encoding 0xF702 finds the first of them, byte 0x81.
constexpr uint16_t kLatin1Upper[32] = {
    0x20AC, kUnassigned, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030,      0x0160, 0x2039, 0x0152, kUnassigned, 0x017D, kUnassigned,
    kUnassigned, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122,      0x0161, 0x203A, 0x0153, kUnassigned, 0x017E, 0x0178};

// Indexed by byte - 0x80; the note after each row is the byte of its first entry. Byte 0xDB, the
// fourth entry in row D8, gives 0x20AC.
constexpr uint16_t kMacRomanUpper[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // F8
};

uint16_t Latin1Char(unsigned char b) {
  if (b < 0x80) return b;
  // From 0xA0 up a Latin-1 byte equals its character code, so the table need only cover the 32
  // bytes below that.
  return b < 0xA0 ? kLatin1Upper[b - 0x80] : b;
}

uint16_t MacRomanChar(unsigned char b) { return b < 0x80 ? b : kMacRomanUpper[b - 0x80]; }

// The range takes in the alias 7, so the answer is the same before and after NormalisedCode.
bool IsUtf16(int code) { return code >= kCharsetUtf16Marked && code <= 7; }

// The sets a text can be converted from; any other code converts to nothing.
bool IsKnownSource(int code) {
  return code == kCharsetAscii || code == kCharsetUtf8 || IsUtf16(code) ||
         code == kCharsetLatin1 || code == kCharsetMacRoman;
}

// One character of `code` at bytes[*position]; false at the end or for an
// unknown code.
bool DecodeChar(const unsigned char* bytes, int length, int* position, int code, uint16_t* c) {
  const int p = *position;
  if (p >= length) return false;
  switch (code) {
    // The top bit is dropped rather than refused: 0xC1 reads as 0x41.
    case kCharsetAscii:
      *c = bytes[p] & 0x7F;
      *position = p + 1;
      return true;
    case kCharsetUtf8:
      // This fails only at the end of the text; a malformed byte comes back as character 0.
      return DecodeUtf8CharLenient(bytes, length, position, c);
    case kCharsetUtf16Marked:
    case kCharsetUtf16Big:
    case kCharsetUtf16Little:
      if (p + 1 >= length) return false;  // an odd last byte holds no character
      *c = code == kCharsetUtf16Little ? static_cast<uint16_t>(bytes[p] | (bytes[p + 1] << 8))
                                       : static_cast<uint16_t>((bytes[p] << 8) | bytes[p + 1]);
      *position = p + 2;
      return true;
    case kCharsetLatin1:
      *c = Latin1Char(bytes[p]);
      *position = p + 1;
      return true;
    case kCharsetMacRoman:
      *c = MacRomanChar(bytes[p]);
      *position = p + 1;
      return true;
    default:
      return false;
  }
}

// The bytes of c in `code`; 0 when the set cannot hold it.
int EncodeChar(uint16_t c, int code, unsigned char* out) {
  switch (code) {
    case kCharsetAscii:
      if (c >= 0x80) return 0;
      out[0] = static_cast<unsigned char>(c);
      return 1;
    case kCharsetUtf8:
      return EncodeUtf8Char(c, out);
    // No mark is written here, since this runs once per character; ConvertCharset puts FE FF in
    // front once.
    case kCharsetUtf16Marked:
    case kCharsetUtf16Big:
      out[0] = static_cast<unsigned char>(c >> 8);
      out[1] = static_cast<unsigned char>(c);
      return 2;
    case kCharsetUtf16Little:
      out[0] = static_cast<unsigned char>(c);
      out[1] = static_cast<unsigned char>(c >> 8);
      return 2;
    case kCharsetLatin1:
    case kCharsetMacRoman:
      if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
      }
      // Searches the upper half through the decoding functions, so both directions rest on the
      // same tables. 0x20AC is found at 0x80 in Latin-1 and at 0xDB in Mac Roman; U+0081 matches
      // no Latin-1 byte and yields 0.
      for (int b = 0x80; b <= 0xFF; ++b) {
        const uint16_t mapped =
            code == kCharsetLatin1 ? Latin1Char(static_cast<unsigned char>(b))
                                   : MacRomanChar(static_cast<unsigned char>(b));
        if (mapped == c) {
          out[0] = static_cast<unsigned char>(b);
          return 1;
        }
      }
      return 0;
    default:
      return 0;
  }
}

bool IsNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '-';
}

// Only `name` is folded to lower case, so `known` must be given in lower case. The name points
// into the source text and has no terminator, hence the explicit length.
bool EqualsIgnoringCase(const char* name, int length, const char* known) {
  const int knownLength = static_cast<int>(std::strlen(known));
  if (length != knownLength) return false;
  for (int i = 0; i < length; ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != known[i]) return false;
  }
  return true;
}

// DecodeChar and EncodeChar have no case for 7, so a code must pass through here before it reaches
// them.
int NormalisedCode(int code) { return code == 7 ? kCharsetUtf16Little : code; }

}  // namespace

bool FindCharsetDeclaration(const char* text, int length, const char** name, int* nameLength) {
  if (text == nullptr || length <= 0) return false;
  int p = 0;
  // A UTF-8 byte order mark is stepped over, because the comment sign must be the very first
  // character of its line to be recognised.
  if (length > 2 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    p = 3;
  for (int line = 0; line < 2 && p < length; ++line) {
    int at = -1;
    if (p + 1 < length && text[p] == '/' && text[p + 1] == '/') at = p + 2;
    else if (text[p] == '%') at = p + 1;
    if (at >= 0) {
      while (at < length && (text[at] == ' ' || text[at] == '\t')) ++at;
      // At least one byte must follow "charset=", but it need not be a name byte. "%charset= x"
      // therefore counts as a declaration with an empty name, which GetDeclaredCharset reports as
      // unknown.
      if (length - at > 8 && std::memcmp(text + at, "charset=", 8) == 0) {
        const int start = at + 8;
        int end = start;
        while (end < length && IsNameByte(text[end])) ++end;
        if (name) *name = text + start;
        if (nameLength) *nameLength = end - start;
        return true;
      }
    }
    while (p < length && text[p] != '\r' && text[p] != '\n') ++p;
    // CR, LF and CR LF each end one line, so a CR LF pair does not use up both of the lines
    // searched.
    if (p < length && text[p] == '\r') ++p;
    if (p < length && text[p] == '\n') ++p;
  }
  return false;
}

int GetDeclaredCharset(const char* text, int length) {
  const char* name = nullptr;
  int nameLength = 0;
  if (!FindCharsetDeclaration(text, length, &name, &nameLength)) return kCharsetNone;
  // The ASCII names map to UTF-8 because ASCII bytes mean the same there, so such a text needs no
  // conversion.
  for (const char* known : {"ascii", "usascii", "utf-8", "utf8"})
    if (EqualsIgnoringCase(name, nameLength, known)) return kCharsetUtf8;
  for (const char* known : {"iso-8859-1", "iso-latin-1"})
    if (EqualsIgnoringCase(name, nameLength, known)) return kCharsetLatin1;
  for (const char* known : {"macintosh", "macosroman"})
    if (EqualsIgnoringCase(name, nameLength, known)) return kCharsetMacRoman;
  return kCharsetUnknown;
}

bool NeedsCharsetConversion(const char* text, int length) {
  const int code = GetDeclaredCharset(text, length);
  // An unknown name counts as needing conversion, though ConvertCharsetHook answers it with
  // kCharsetUnknown and leaves the text alone.
  return code == kCharsetLatin1 || code == kCharsetMacRoman || code == kCharsetUnknown;
}

int64_t GetUtf8ConvertedSize(const char* text, int length) {
  // With no declaration, or an unknown one, the source code matches no special case in the bound
  // and the result is three bytes per input byte.
  return ConvertedSizeBound(length, GetDeclaredCharset(text, length), kCharsetUtf8, true);
}

int64_t ConvertedSizeBound(int64_t n, int from, int to, bool generous) {
  from = NormalisedCode(from);
  to = NormalisedCode(to);
  if (n < 0) n = 0;
  if (to == kCharsetAscii) return IsUtf16(from) ? (n + 1) / 2 : n;
  if (to == kCharsetUtf8) {
    // Decoding and encoding again cannot lengthen UTF-8, since an invalid byte becomes a single
    // zero byte.
    if (from == kCharsetUtf8) return n;
    // Ten bytes are five characters, at most 15 bytes in UTF-8; the bound gives 6 * 3 = 18, or 6 *
    // 5 = 30 when generous.
    if (IsUtf16(from)) return (n / 2 + 1) * (generous ? 5 : 3);
    // One 8-bit byte can need three: Latin-1 0x80 is U+20AC, which is E2 82 AC.
    return 3 * n;
  }
  if (IsUtf16(to)) {
    const int64_t mark = to == kCharsetUtf16Marked ? 2 : 0;
    if (from == kCharsetUtf8) return (generous ? 3 * n : 2 * n) + mark;
    if (IsUtf16(from)) return n + mark;
    return 2 * n + mark;
  }
  return IsUtf16(from) ? n / 2 + 1 : n;
}

void ConvertCharset(const char* source, int length, int fromCode, char* destination,
                    int* outLength, int toCode, char replacement) {
  fromCode = NormalisedCode(fromCode);
  toCode = NormalisedCode(toCode);
  if (length < 0) length = 0;
  // Converted in place, the input first moves to the end of the area, which
  // holds the bound: no character's output is wider than the bound allows
  // per input byte, so the output written from the start never overtakes the
  // input still to be read.
  if (destination != nullptr && destination == source && length > 0 && IsKnownSource(fromCode)) {
    // The generous bound is used, so the caller's area must hold that one and not the smaller. For
    // 100 Latin-1 bytes to UTF-8 the bound is 300 and the input moves up by 200. After k
    // characters at most 3k bytes are written while reading stands at 200 + k, and 3k stays within
    // that up to k = 100.
    const int64_t bound = ConvertedSizeBound(length, fromCode, toCode, true);
    char* moved = destination + std::max<int64_t>(bound - length, 0);
    // The old and new places can overlap, which memmove allows and memcpy does not.
    std::memmove(moved, source, static_cast<size_t>(length));
    source = moved;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(source);
  auto* out = reinterpret_cast<unsigned char*>(destination);
  int64_t produced = 0;
  // With a null destination the bytes are only counted, so a first call can measure the exact
  // output length.
  auto emit = [&](const unsigned char* encoded, int count) {
    if (out) std::memcpy(out + produced, encoded, static_cast<size_t>(count));
    produced += count;
  };
  // The mark is written even for empty input, which then gives two bytes.
  if (toCode == kCharsetUtf16Marked) {
    const unsigned char mark[2] = {0xFE, 0xFF};
    emit(mark, 2);
  }
  int position = 0;
  uint16_t c = 0;
  bool known = true;
  while (position < length) {
    // Bytes remain here, so a failure means either an odd last byte of UTF-16, where the output so
    // far stands, or an unknown source, where the count is reset to 0 below.
    if (!DecodeChar(bytes, length, &position, fromCode, &c)) {
      known = IsKnownSource(fromCode);
      break;
    }
    unsigned char encoded[3];
    const int count = EncodeChar(c, toCode, encoded);
    // The replacement goes out as one raw byte. That suits the targets that can refuse a
    // character, ASCII and the 8-bit sets; the UTF-8 and UTF-16 encoders accept every 16-bit
    // value.
    if (count > 0) emit(encoded, count);
    else if (replacement != 0) emit(reinterpret_cast<const unsigned char*>(&replacement), 1);
  }
  if (!known) produced = 0;
  if (outLength) *outLength = static_cast<int>(std::min<int64_t>(produced, INT32_MAX));
}

bool IsValidInCharset(const char* text, int length, int code) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // Looks at even offsets only, where characters start. The callers search for the byte order mark
  // as it appears in the opposite byte order, and one anywhere in the text makes it invalid.
  auto pairFound = [&](unsigned char first, unsigned char second) {
    for (int i = 0; i + 1 < length; i += 2)
      if (bytes[i] == first && bytes[i + 1] == second) return true;
    return false;
  };
  switch (code) {
    case kCharsetAscii:
      return std::none_of(bytes, bytes + length, [](unsigned char b) { return b >= 0x80; });
    case kCharsetUtf8: {
      int position = 0;
      while (position < length)
        if (!IsValidUtf8Step(bytes, length, &position)) return false;
      return true;
    }
    case kCharsetUtf16Marked:
      return length % 2 == 0;
    case kCharsetUtf16Big:
      return length % 2 == 0 && !pairFound(0xFF, 0xFE);
    case kCharsetUtf16Little:
    case 7:
      return length % 2 == 0 && !pairFound(0xFE, 0xFF);
    case kCharsetLatin1:
    // Every byte decodes to something in both 8-bit sets, so no text can be invalid.
    case kCharsetMacRoman:
      return true;
    default:
      return false;
  }
}

int CharsetCharCount(const char* text, int length, int code) {
  if (length <= 0) return 0;
  switch (code) {
    case kCharsetAscii:
    case kCharsetLatin1:
    case kCharsetMacRoman:
      return length;
    case kCharsetUtf16Marked:
    case kCharsetUtf16Big:
    case kCharsetUtf16Little:
    case 7:
      // The division drops an odd last byte, as DecodeChar does: five bytes count as two
      // characters.
      return length / 2;
    case kCharsetUtf8: {
      // Text that is not valid UTF-8 counts as its lenient decoding does.
      const auto* bytes = reinterpret_cast<const unsigned char*>(text);
      int position = 0;
      int count = 0;
      uint16_t c = 0;
      while (DecodeUtf8CharLenient(bytes, length, &position, &c)) ++count;
      return count;
    }
    default:
      return 0;
  }
}

bool IsValidUtf8Step(const unsigned char* bytes, int length, int* position) {
  const int p = *position;
  if (p >= length) return false;
  const unsigned char b0 = bytes[p];
  // The lead byte sets the length. Stray continuation bytes and leads from 0xF0 up are refused,
  // because four-byte sequences hold characters beyond 16 bits.
  int size = 0;
  if (b0 < 0x80) size = 1;
  else if ((b0 & 0xE0) == 0xC0) size = 2;
  else if ((b0 & 0xF0) == 0xE0) size = 3;
  else return false;
  // A sequence cut off by the end of the text is invalid; *position is left unchanged on every
  // failure.
  if (size > length - p) return false;
  for (int i = 1; i < size; ++i)
    if (!IsUtf8Continuation(bytes[p + i])) return false;
  *position = p + size;
  return true;
}

bool DecodeUtf8CharLenient(const unsigned char* bytes, int length, int* position, uint16_t* c) {
  const int p = *position;
  if (p >= length) return false;
  int next = p;
  // Only one byte is skipped, so decoding picks up again at the next valid lead byte. The four
  // bytes F0 9F 98 80 thus give four zero characters, which the caller cannot tell from real ones.
  if (!IsValidUtf8Step(bytes, length, &next)) {
    *c = 0;
    *position = p + 1;
    return true;
  }
  // The lead byte's low bits come first, then six bits from each following byte: E2 82 AC gives
  // 0x2000 | 0x80 | 0x2C = 0x20AC.
  const unsigned char b0 = bytes[p];
  if (next - p == 1) *c = b0;
  else if (next - p == 2) *c = static_cast<uint16_t>(((b0 & 0x1F) << 6) | (bytes[p + 1] & 0x3F));
  else
    *c = static_cast<uint16_t>(((b0 & 0x0F) << 12) | ((bytes[p + 1] & 0x3F) << 6) |
                               (bytes[p + 2] & 0x3F));
  *position = next;
  return true;
}

int EncodeUtf8Char(uint16_t c, unsigned char* out) {
  // Stands in for a null `out`, so that counting and writing share one path.
  unsigned char local[3];
  unsigned char* o = out ? out : local;
  if (c < 0x80) {
    o[0] = static_cast<unsigned char>(c);
    return 1;
  }
  // Up to 11 bits fit in two bytes: 0xE9 becomes C3 A9.
  if (c < 0x800) {
    o[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
    o[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 2;
  }
  // Each 16-bit unit is encoded alone, surrogate halves included, so a surrogate pair takes six
  // bytes.
  o[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
  o[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
  o[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  return 3;
}

int ConvertCharsetHook(InterpContext*, char* buffer, int capacity, int* length, intptr_t) {
  if (buffer == nullptr || length == nullptr) return kOk;
  // The inner max keeps the upper limit from falling below 0, which std::clamp requires.
  const int n = std::clamp(*length, 0, std::max(capacity, 0));
  const int code = GetDeclaredCharset(buffer, n);
  if (code == kCharsetNone || code == kCharsetAscii || code == kCharsetUtf8) return kOk;
  if (code == kCharsetUnknown) return kCharsetUnknown;
  // Must be the same generous bound ConvertCharset uses to move the input, or that move would run
  // past the buffer. A Latin-1 text of 1000 bytes needs a capacity of 3000, even if it would
  // hardly grow.
  if (static_cast<int64_t>(capacity) < ConvertedSizeBound(n, code, kCharsetUtf8, true))
    return kDataOverflow;
  // No replacement is needed, as UTF-8 holds every 16-bit character. The declaration stays in the
  // text, so a second call on the same buffer would convert it again.
  ConvertCharset(buffer, n, code, buffer, length, kCharsetUtf8, 0);
  return kOk;
}

// --- Wide strings ------------------------------------------------------------------

void Utf16ToUtf8(const uint16_t* chars, int count, char* destination) {
  auto* out = reinterpret_cast<unsigned char*>(destination);
  int at = 0;
  // A zero character is written as a zero byte, so the terminator need not be the first one in the
  // result.
  for (int i = 0; i < count; ++i) at += EncodeUtf8Char(chars[i], out + at);
  out[at] = 0;
}

}  // namespace oxe
