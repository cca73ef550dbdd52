// Character sets: where a declaration is seen, which name gives which set,
// what the 8-bit sets turn into, room for conversions in place, and the
// UTF-8 / wide-string routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/status.h"
#include "textio/charsets.h"

namespace oxe {
namespace {

// Exercises character set handling from the declaration in a source text to the converted bytes.
// Declared and Convert wrap the raw calls, so tables can state inputs and results as strings.
// Convert also supplies the reference results for the in-place test, where source and destination
// are the same memory. The size bound links the parts: Convert allocates by it, the in-place test
// allocates exactly that much, and the hook refuses a buffer that is smaller. Validity, character
// counts and the wide-string routines are checked separately.
int Declared(const std::string& text) {
  return GetDeclaredCharset(text.data(), static_cast<int>(text.size()));
}

TEST(CharsetDeclaration, WhereItIsSeenAndWhatItNames) {
  struct Case {
    std::string text;
    int code;
  };
  // A declaration counts on the first two lines, with its marker, % or //, at the very start of
  // the line. Having no declaration and naming an unrecognised set give different codes, and
  // "ascii" is treated as UTF-8.
  for (const Case& c : std::vector<Case>{
           {"% charset=iso-8859-1\nx = 1\n", kCharsetLatin1},
           {"//charset=MacOSRoman\n", kCharsetMacRoman},
           {"%charset=UTF-8\n", kCharsetUtf8},
           {"%\tcharset=ascii\r\n", kCharsetUtf8},
           {"% charset=ISO-LATIN-1", kCharsetLatin1},
           {"% charset=macintosh;", kCharsetMacRoman},
           {"x = 1\r\n% charset=iso-8859-1\n", kCharsetLatin1},  // second line
           {"\xEF\xBB\xBF% charset=iso-8859-1\n", kCharsetLatin1},  // after a mark
           {"x\ny\n% charset=iso-8859-1\n", kCharsetNone},  // third line
           {"  % charset=iso-8859-1\n", kCharsetNone},      // blanks before the marker
           {"% Charset=utf-8\n", kCharsetNone},             // the key is case-sensitive
           {"# charset=iso-8859-1\n", kCharsetNone},
           {"% charset=", kCharsetNone},  // nothing after the key
           {"% charset=koi8-r\n", kCharsetUnknown},
           {"% charset= latin\n", kCharsetUnknown},  // an empty name
           {"", kCharsetNone},
       })
    EXPECT_EQ(Declared(c.text), c.code) << c.text;
  const std::string text = "% charset=iso-8859-1 rest";
  const char* name = nullptr;
  int nameLength = 0;
  // The name is returned as a pointer and a length, since it ends at the blank inside the text and
  // not at a NUL. The assertion stops the test before a null pointer could be read.
  ASSERT_TRUE(FindCharsetDeclaration(text.data(), static_cast<int>(text.size()), &name,
                                     &nameLength));
  EXPECT_EQ(std::string(name, nameLength), "iso-8859-1");
  // An unknown name still asks for conversion, which lets the hook report it later; UTF-8 text
  // asks for none.
  EXPECT_TRUE(NeedsCharsetConversion("% charset=koi8-r\n", 17));
  EXPECT_FALSE(NeedsCharsetConversion("% charset=utf8\n", 15));
}

// A replacement of 0 means that characters the target set cannot hold are dropped; another value
// is written in their place.
std::string Convert(const std::string& in, int from, int to, char replacement = 0) {
  std::string out(static_cast<size_t>(ConvertedSizeBound(static_cast<int64_t>(in.size()), from,
                                                         to, true)),
                  '\0');
  // If the converter left this at -1, the resize below would ask for an impossible size and throw,
  // so an unset length cannot pass unnoticed.
  int length = -1;
  ConvertCharset(in.data(), static_cast<int>(in.size()), from, out.data(), &length, to,
                 replacement);
  out.resize(static_cast<size_t>(length));
  return out;
}

TEST(ConvertCharset, EightBitSetsToUtf8) {
  struct Case {
    std::string in;
    int from;
    std::string out;
  };
  // The five bytes 81, 8D, 8F, 90 and 9D share one result, U+F702. ASCII input loses its high bit,
  // so C1 becomes 41, 'A'. The literal "a\xFF" "b" is split because b is a hex digit and would
  // otherwise join the escape.
  for (const Case& c : std::vector<Case>{
           {"\xE9", kCharsetLatin1, "\xC3\xA9"},
           {"\x80", kCharsetLatin1, "\xE2\x82\xAC"},
           {"\x81\x8D\x8F\x90\x9D", kCharsetLatin1,
            "\xEF\x9C\x82\xEF\x9C\x82\xEF\x9C\x82\xEF\x9C\x82\xEF\x9C\x82"},
           {"\x9F\xFF", kCharsetLatin1, "\xC5\xB8\xC3\xBF"},
           {"\x8E", kCharsetMacRoman, "\xC3\xA9"},
           {"\xDB\xF0", kCharsetMacRoman, "\xE2\x82\xAC\xEF\xA3\xBF"},
           {"a\xC1", kCharsetAscii, "aA"},
           {std::string("\x00\x41\x20\xAC", 4), kCharsetUtf16Big, "A\xE2\x82\xAC"},
           {std::string("A\0\xAC\x20", 4), 7, "A\xE2\x82\xAC"},
           {std::string("\x00\x41\x00", 3), kCharsetUtf16Big, "A"},  // odd byte dropped
           {"a\xFF" "b", kCharsetUtf8, std::string("a\0b", 3)},  // invalid byte: U+0000
       })
    EXPECT_EQ(Convert(c.in, c.from, kCharsetUtf8), c.out) << c.in;
}

TEST(ConvertCharset, Utf8ToOtherSets) {
  EXPECT_EQ(Convert("\xC3\xA9\xE2\x82\xAC", kCharsetUtf8, kCharsetLatin1), "\xE9\x80");
  EXPECT_EQ(Convert("\xC3\xA9", kCharsetUtf8, kCharsetMacRoman), "\x8E");
  // What the target cannot hold is dropped, or replaced when asked.
  EXPECT_EQ(Convert("a\xE2\x88\x80" "b", kCharsetUtf8, kCharsetLatin1), "ab");
  // One replacement stands for the whole character: the three bytes of U+2200 become a single '?'.
  EXPECT_EQ(Convert("a\xE2\x88\x80" "b", kCharsetUtf8, kCharsetAscii, '?'), "a?b");
  // The marked form writes the mark FE FF first and then the units high byte first.
  EXPECT_EQ(Convert("A\xE2\x82\xAC", kCharsetUtf8, kCharsetUtf16Marked),
            std::string("\xFE\xFF\x00\x41\x20\xAC", 6));
  EXPECT_EQ(Convert("A", kCharsetUtf8, kCharsetUtf16Little), std::string("A\0", 2));
  // Every Latin-1 and Mac OS Roman byte comes back from its UTF-8 form.
  for (const int code : {kCharsetLatin1, kCharsetMacRoman}) {
    std::string all;
    // Of the five bytes that all become U+F702, one can come back, and that is 0x81. The other
    // four are left out for Latin-1, while Mac OS Roman is tested without gaps.
    for (int b = 0x20; b < 0x100; ++b)
      if (code != kCharsetLatin1 || (b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D))
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(Convert(Convert(all, code, kCharsetUtf8), kCharsetUtf8, code), all) << code;
  }
  // An unknown source set produces nothing.
  EXPECT_EQ(Convert("abc", 42, kCharsetUtf8), "");
}

// Converted in place in an area of exactly the bound, every pair of sets
// gives what a separate destination gives: the output written from the
// start never overtakes the input still to be read.
TEST(ConvertCharset, InPlaceGivesWhatASeparateDestinationGives) {
  // These 512 bytes are malformed in several of the sets, so the test also covers bad input and
  // not just clean text.
  std::string all;  // every byte, and again reversed
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (int b = 255; b >= 0; --b) all.push_back(static_cast<char>(b));
  const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF z \xE2\x88\x80";
  // The third unit, D800, is a lone surrogate. The explicit length 8 keeps the NUL bytes, and
  // "\x00" "a" is split so that a is not read as a hex digit.
  const std::string utf16Big = std::string("\x00" "a" "\x20\xAC" "\xD8\x00" "\x00\x7A", 8);
  // Seven sets as source and as target with four inputs make 196 conversions.
  const int sets[] = {kCharsetAscii, kCharsetUtf8, kCharsetUtf16Marked, kCharsetUtf16Big,
                      kCharsetUtf16Little, kCharsetLatin1, kCharsetMacRoman};
  for (const int from : sets)
    for (const int to : sets)
      for (const std::string& in : {all, utf8, utf16Big, std::string("x")}) {
        const std::string expected = Convert(in, from, to, '?');
        const int64_t bound = ConvertedSizeBound(static_cast<int64_t>(in.size()), from, to, true);
        // Exactly that large, so that a write past it is caught.
        const size_t size = static_cast<size_t>(std::max<int64_t>(bound, in.size()));
        // A raw array ends right at the bound, whereas a std::string would keep a terminator byte
        // beyond it and could hide a write one past the end.
        const std::unique_ptr<char[]> area(new char[size]);
        std::copy(in.begin(), in.end(), area.get());
        int length = -1;
        ConvertCharset(area.get(), static_cast<int>(in.size()), from, area.get(), &length, to, '?');
        EXPECT_EQ(std::string(area.get(), static_cast<size_t>(length)), expected)
            << from << " to " << to << ", " << in.size() << " bytes";
      }
}

TEST(ConvertCharset, InPlaceNeedsTheBound) {
  // 100 bytes of Mac OS Roman need room for 300.
  EXPECT_EQ(ConvertedSizeBound(100, kCharsetMacRoman, kCharsetUtf8, false), 300);
  // The result, 3 * 2^40, does not fit 32 bits, so the bound has to be computed in 64.
  EXPECT_EQ(ConvertedSizeBound(int64_t{1} << 40, kCharsetLatin1, kCharsetUtf8, true),
            int64_t{3} << 40);
  std::string text = "% charset=macintosh\n" + std::string(80, '\x8E');
  ASSERT_EQ(text.size(), 100u);
  // The declaration line is 20 bytes and each of the 80 others grows to 2, so the result takes
  // 180. Room for 299 is refused all the same, because the check uses the bound of three bytes per
  // input byte and not the real outcome.
  for (const int capacity : {299, 300}) {
    std::string buffer = text;
    buffer.resize(static_cast<size_t>(capacity));
    int length = 100;
    const int status = ConvertCharsetHook(nullptr, buffer.data(), capacity, &length, 0);
    if (capacity < 300) {
      EXPECT_EQ(status, kDataOverflow);
      // On refusal both the length and the text stay as they were, so a caller can enlarge the
      // buffer and try again.
      EXPECT_EQ(length, 100);
      EXPECT_EQ(buffer.substr(0, 100), text);
    } else {
      EXPECT_EQ(status, kOk);
      // The declaration is kept unchanged in the converted text, although it still names the old
      // set.
      std::string expected = "% charset=macintosh\n";
      for (int i = 0; i < 80; ++i) expected += "\xC3\xA9";
      EXPECT_EQ(buffer.substr(0, static_cast<size_t>(length)), expected);
    }
  }
  // Unknown names are reported and the text is left alone; UTF-8 is left as is.
  std::string unknown = "% charset=koi8-r\n\xE9";
  int length = static_cast<int>(unknown.size());
  EXPECT_EQ(ConvertCharsetHook(nullptr, unknown.data(), 100, &length, 0), kCharsetUnknown);
  EXPECT_EQ(unknown, "% charset=koi8-r\n\xE9");
  std::string utf8 = "% charset=utf-8\n\xE9";
  length = static_cast<int>(utf8.size());
  // Room for 18 is enough for these 17 bytes since nothing is converted. The lone E9, invalid as
  // UTF-8, is kept and does not become U+0000 as it would in a conversion.
  EXPECT_EQ(ConvertCharsetHook(nullptr, utf8.data(), 18, &length, 0), kOk);
  EXPECT_EQ(utf8, "% charset=utf-8\n\xE9");
}

TEST(CharsetChecks, ValidityAndCounts) {
  struct Case {
    std::string bytes;
    int code;
    bool valid;
    int count;
  };
  // Counts do not depend on validity: the cut-off "a\xC3" is invalid but counts 2. The four-byte
  // form F0 9F 98 80 is refused and counts 4, one per byte. FF FE read high byte first is U+FFFE,
  // which is invalid, while FE FF is U+FEFF, which is valid. An odd byte is not counted in UTF-16,
  // and an unknown set counts 0.
  for (const Case& c : std::vector<Case>{
           {"abc", kCharsetAscii, true, 3},
           {"a\x80", kCharsetAscii, false, 2},
           {"a\xC3\xA9\xE2\x82\xAC", kCharsetUtf8, true, 3},
           {"a\xC3", kCharsetUtf8, false, 2},
           {"\xF0\x9F\x98\x80", kCharsetUtf8, false, 4},
           {"\xFF\xFE", kCharsetUtf16Big, false, 1},
           {"\xFE\xFF", kCharsetUtf16Big, true, 1},
           {"\xFE\xFF", kCharsetUtf16Little, false, 1},
           {"abc", kCharsetUtf16Marked, false, 1},
           {"\x81\xFF", kCharsetLatin1, true, 2},
           {"ab", 42, false, 0},
       }) {
    const int n = static_cast<int>(c.bytes.size());
    EXPECT_EQ(IsValidInCharset(c.bytes.data(), n, c.code), c.valid) << c.bytes << c.code;
    EXPECT_EQ(CharsetCharCount(c.bytes.data(), n, c.code), c.count) << c.bytes << c.code;
  }
}

TEST(WideStrings, Utf16ToUtf8) {
  const uint16_t chars[] = {0x41, 0xE9, 0x20AC};
  // Three units of at most 3 bytes each, plus the terminating NUL that the string comparison below
  // relies on.
  char out[3 * 3 + 1];
  Utf16ToUtf8(chars, 3, out);
  EXPECT_STREQ(out, "A\xC3\xA9\xE2\x82\xAC");
  unsigned char encoded[3];
  // 0x7FF is the last value of the two-byte form and 0x800 the first of the three-byte form. With
  // a null destination the call just reports the length.
  EXPECT_EQ(EncodeUtf8Char(0x7FF, encoded), 2);
  EXPECT_EQ(EncodeUtf8Char(0x800, nullptr), 3);
}

}  // namespace
}  // namespace oxe
