#include "base/strings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace oxe {
namespace {

using namespace std::string_literals;

// A heap copy of exactly the given bytes, with no terminator behind them, so
// that the sanitizer reports any read past the end.
std::unique_ptr<char[]> ExactCopy(std::string_view bytes) {
  auto copy = std::make_unique<char[]>(bytes.size() ? bytes.size() : 1);
  for (size_t i = 0; i < bytes.size(); ++i) copy[i] = bytes[i];
  return copy;
}

std::string Show(std::string_view bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else {
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  return out;
}

TEST(StringLength, CountsBytesBeforeTheFirstNul) {
  EXPECT_EQ(StringLength(""), 0);
  EXPECT_EQ(StringLength("a"), 1);
  EXPECT_EQ(StringLength("abc"), 3);
  EXPECT_EQ(StringLength("ab\0cd"), 2);
  EXPECT_EQ(StringLength("\xC3\xA9\xFF"), 3);
}

// --- CopyStringBounded ---------------------------------------------------

struct CopyCase {
  int dstSize;
  std::string src;  // always NUL-terminated behind its bytes
  int n;
  int copied;
  std::string dstAfter;  // the first 8 bytes of a '#'-filled destination
};

TEST(CopyStringBounded, CutsToTheDestinationAndTerminatesOnlyWhenShorter) {
  const CopyCase cases[] = {
      {0, "abc", -1, 0, "########"},
      {0, "abc", 3, 0, "########"},
      {0, "", -1, 0, "########"},
      {-1, "abc", -1, 0, "########"},
      {-5, "abc", 2, 0, "########"},
      {1, "abc", -1, 1, "a#######"},
      {1, "", -1, 0, "\0#######"s},
      {1, "abc", 0, 0, "\0#######"s},
      {2, "abcdef", 5, 2, "ab######"},
      // Exact fit: all bytes copied, nothing terminated.
      {3, "abc", -1, 3, "abc#####"},
      {3, "abc", 3, 3, "abc#####"},
      // One byte shorter than the destination: the NUL takes the last byte.
      {4, "abc", -1, 3, "abc\0####"s},
      {3, "ab", -1, 2, "ab\0#####"s},
      {6, "abcdef", 3, 3, "abc\0####"s},
      {8, "", -1, 0, "\0#######"s},
      // An explicit length copies NUL bytes like any other.
      {5, "a\0bc"s, 4, 4, "a\0bc\0###"s},
      {8, "ab\0cd"s, -1, 2, "ab\0#####"s},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE("dstSize " + std::to_string(c.dstSize) + " src '" + Show(c.src) + "' n " +
                 std::to_string(c.n));
    char dst[8];
    for (char& b : dst) b = '#';
    EXPECT_EQ(CopyStringBounded(dst, c.dstSize, c.src.c_str(), c.n), c.copied);
    EXPECT_EQ(Show(std::string_view(dst, 8)), Show(c.dstAfter));
  }
}

TEST(CopyStringBounded, ReadsNoFurtherThanTheDestinationCanHold) {
  // Only dstSize bytes can be copied, so an unterminated source of that length
  // is enough even when its length is asked for.
  auto src = ExactCopy("abcd");
  char dst[4] = {};
  EXPECT_EQ(CopyStringBounded(dst, 4, src.get(), -1), 4);
  EXPECT_EQ(std::string_view(dst, 4), "abcd");
}

struct OverlapCase {
  const char* name;
  int dstOffset;
  int dstSize;
  int srcOffset;
  int n;
  int copied;
  std::string bufferAfter;
};

TEST(CopyStringBounded, MovesTextInsideOneBufferInEitherDirection) {
  const OverlapCase cases[] = {
      // dst after src: back-to-front, otherwise "abc" would repeat.
      {"right by 3", 3, 9, 0, 6, 6, "abcabcdef\0##"s},
      {"right by 1", 1, 11, 0, -1, 6, "aabcdef\0####"s},
      {"right by 1, cut", 1, 3, 0, -1, 3, "aabcef\0#####"s},
      // dst before src: front-to-back, otherwise "ef" would repeat.
      {"left by 2", 0, 12, 2, -1, 4, "cdef\0f\0#####"s},
      {"left by 1, cut", 0, 3, 1, 6, 3, "bcddef\0#####"s},
      // dst equal to src: nothing moves, only the terminator is written.
      {"in place", 0, 12, 0, 3, 3, "abc\0ef\0#####"s},
      {"in place, n < 0", 0, 12, 0, -1, 6, "abcdef\0#####"s},
      {"in place, exact fit", 0, 6, 0, -1, 6, "abcdef\0#####"s},
  };
  for (const OverlapCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string buffer = "abcdef\0#####"s;
    EXPECT_EQ(CopyStringBounded(buffer.data() + c.dstOffset, c.dstSize,
                                buffer.data() + c.srcOffset, c.n),
              c.copied);
    EXPECT_EQ(Show(buffer), Show(c.bufferAfter));
  }
}

// --- EqualStrings ----------------------------------------------------------

struct EqualCase {
  std::string a;
  int lenA;
  std::string b;
  int lenB;
  bool foldCase;
  bool equal;
};

TEST(EqualStrings, ComparesUntilBothSidesEndTogether) {
  const EqualCase cases[] = {
      {"abc", -1, "abc", -1, false, true},
      {"abc", -1, "abd", -1, false, false},
      {"abc", -1, "ab", -1, false, false},
      {"ab", -1, "abc", -1, false, false},
      {"", -1, "", -1, false, true},
      {"", 0, "", -1, false, true},
      {"", -1, "", 0, false, true},
      {"", 0, "", 0, false, true},
      {"a", -1, "", 0, false, false},
      {"", -1, "a", 1, false, false},
      // Mixed conventions: the terminated side must stand on its NUL exactly
      // where the explicit side reaches its length.
      {"abc", -1, "abc", 3, false, true},
      {"abc", 3, "abc", -1, false, true},
      {"abc", -1, "abc\0"s, 4, false, false},
      {"abc\0"s, 4, "abc", -1, false, false},
      {"ab", -1, "abc", 3, false, false},
      {"abc", -1, "ab", 2, false, false},
      {"abc", 2, "ab", -1, false, true},
      // Explicit lengths: bytes past the length do not count, NULs inside do.
      {"abcX", 3, "abcY", 3, false, true},
      {"a\0b"s, 3, "a\0b"s, 3, false, true},
      {"a\0b"s, 3, "a\0c"s, 3, false, false},
      {"abc", 3, "abcd", 4, false, false},
  };
  for (const EqualCase& c : cases) {
    SCOPED_TRACE("'" + Show(c.a) + "' " + std::to_string(c.lenA) + " vs '" + Show(c.b) + "' " +
                 std::to_string(c.lenB));
    EXPECT_EQ(EqualStrings(c.a.c_str(), c.lenA, c.b.c_str(), c.lenB, c.foldCase), c.equal);
  }
}

TEST(EqualStrings, FoldsOnlyAsciiLetters) {
  const EqualCase cases[] = {
      {"ABC", -1, "abc", -1, true, true},
      {"ABC", -1, "abc", -1, false, false},
      {"HeLLo", -1, "hello", 5, true, true},
      {"AZ", -1, "az", -1, true, true},
      {"az", -1, "AZ", -1, true, true},
      // Neighbours of the letter ranges differ by 0x20 as well but are not letters.
      {"@", -1, "`", -1, true, false},
      {"[", -1, "{", -1, true, false},
      {"^", -1, "~", -1, true, false},
      // Bytes from 0x80 up are never folded, although 0xC4 and 0xE4 are
      // upper and lower case in Latin-1.
      {"\xC4", -1, "\xE4", -1, true, false},
      {"\xE4", -1, "\xC4", -1, true, false},
      {"\xC3\x84", -1, "\xC3\xA4", -1, true, false},
      {"\xC4", -1, "\xC4", -1, true, true},
      {"ABC", 3, "abd", 3, true, false},
  };
  for (const EqualCase& c : cases) {
    SCOPED_TRACE("'" + Show(c.a) + "' vs '" + Show(c.b) + "' fold " +
                 std::to_string(c.foldCase));
    EXPECT_EQ(EqualStrings(c.a.c_str(), c.lenA, c.b.c_str(), c.lenB, c.foldCase), c.equal);
  }
}

TEST(EqualStrings, DifferentExplicitLengthsAnswerWithoutReadingAByte) {
  EXPECT_FALSE(EqualStrings(nullptr, 3, nullptr, 4, false));
  EXPECT_FALSE(EqualStrings(nullptr, 0, nullptr, 1, true));
}

TEST(EqualStrings, ExplicitLengthsReadNoFurther) {
  auto a = ExactCopy("hello");
  auto b = ExactCopy("HELLO");
  EXPECT_TRUE(EqualStrings(a.get(), 5, b.get(), 5, true));
  EXPECT_FALSE(EqualStrings(a.get(), 5, b.get(), 5, false));
}

// --- FindSubstring ---------------------------------------------------------

struct FindCase {
  std::string text;
  int textLen;
  std::string pattern;
  int patternLen;
  int index;
};

TEST(FindSubstring, ReturnsTheFirstExactOccurrence) {
  const FindCase cases[] = {
      {"abcabc", -1, "ca", -1, 2},
      {"abcabc", -1, "abc", -1, 0},
      {"abcabc", -1, "bc", -1, 1},
      {"abc", -1, "c", -1, 2},
      {"abcabd", -1, "abd", -1, 3},
      {"aaab", -1, "aab", -1, 1},
      {"ab", -1, "abc", -1, -1},
      {"abc", -1, "abc", -1, 0},
      {"abc", -1, "x", -1, -1},
      {"ABC", -1, "b", -1, -1},
      // The empty pattern is found at once, also in an empty text.
      {"abc", -1, "", -1, 0},
      {"", -1, "", -1, 0},
      {"abc", -1, "xyz", 0, 0},
      {"", -1, "a", -1, -1},
      // Explicit lengths bound both sides.
      {"abcabc", 4, "bc", -1, 1},
      {"abcabc", 3, "ca", -1, -1},
      {"abcabc", 4, "ca", -1, 2},
      {"abcabc", -1, "cax", 2, 2},
      {"abcabc", 0, "a", -1, -1},
      {"a\0bc"s, 4, "bc", -1, 2},
      {"a\0bc"s, 4, "\0b"s, 2, 1},
      {"a\0bc"s, -1, "bc", -1, -1},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE("'" + Show(c.pattern) + "' " + std::to_string(c.patternLen) + " in '" +
                 Show(c.text) + "' " + std::to_string(c.textLen));
    EXPECT_EQ(FindSubstring(c.text.c_str(), c.textLen, c.pattern.c_str(), c.patternLen),
              c.index);
  }
}

TEST(FindSubstring, ExplicitLengthsReadNoFurther) {
  auto text = ExactCopy("xxxxxab");
  auto pattern = ExactCopy("ab");
  EXPECT_EQ(FindSubstring(text.get(), 7, pattern.get(), 2), 5);
  EXPECT_EQ(FindSubstring(text.get(), 6, pattern.get(), 2), -1);
  EXPECT_EQ(FindSubstring(text.get(), 1, pattern.get(), 2), -1);
}

// --- HasExtensionInList ----------------------------------------------------

struct ExtensionCase {
  std::string name;
  int nameLen;
  bool foldCase;
  bool found;
};

TEST(HasExtensionInList, MatchesTheTextAfterTheLastDot) {
  const char* list = "txt\0vz\0Dat\0";  // the literal's own NUL ends the list
  const ExtensionCase cases[] = {
      {"a.txt", -1, false, true},
      {"a.vz", -1, false, true},
      {"a.Dat", -1, false, true},
      {"a.TXT", -1, false, false},
      {"a.TXT", -1, true, true},
      {"a.dat", -1, false, false},
      {"a.DAT", -1, true, true},
      {".txt", -1, false, true},
      {"a.b.txt", -1, false, true},
      {"a.txt.bak", -1, false, false},
      {"a.tx", -1, false, false},
      {"a.txtx", -1, false, false},
      {"a.xt", -1, false, false},
      // No dot, or nothing after the last one.
      {"atxt", -1, false, false},
      {"", -1, false, false},
      {"a.", -1, false, false},
      {".", -1, false, false},
      {"a.txt.", -1, false, false},
      // An explicit length ends the name early.
      {"a.txt.bak", 5, false, true},
      {"a.txt", 4, false, false},
      {"a.txt", 1, false, false},
      {"a.vz\0x"s, 6, false, false},
  };
  for (const ExtensionCase& c : cases) {
    SCOPED_TRACE("'" + Show(c.name) + "' " + std::to_string(c.nameLen) + " fold " +
                 std::to_string(c.foldCase));
    EXPECT_EQ(HasExtensionInList(c.name.c_str(), c.nameLen, list, c.foldCase), c.found);
  }
}

TEST(HasExtensionInList, IgnoresPathSeparators) {
  // The extension of "old.dir/file" is "dir/file".
  EXPECT_TRUE(HasExtensionInList("old.dir/file", -1, "txt\0dir/file\0", false));
  EXPECT_FALSE(HasExtensionInList("old.dir/file", -1, "txt\0file\0", false));
  EXPECT_TRUE(HasExtensionInList("a.b\\c", -1, "b\\c\0", false));
}

TEST(HasExtensionInList, FoldsOnlyAsciiAndStopsAtTheEmptyEntry) {
  EXPECT_FALSE(HasExtensionInList("a.\xC4", -1, "\xE4\0", true));
  EXPECT_TRUE(HasExtensionInList("a.\xC4", -1, "\xC4\0", true));
  EXPECT_FALSE(HasExtensionInList("a.txt", -1, "", true));
  // Entries behind the first empty one are not part of the list.
  EXPECT_FALSE(HasExtensionInList("a.vz", -1, "txt\0\0vz\0", false));
  auto name = ExactCopy("file.vz");
  EXPECT_TRUE(HasExtensionInList(name.get(), 7, "txt\0vz\0", false));
}

// --- Appenders that keep room for the terminator ---------------------------

// Each case appends n elements to a buffer of `size` elements at `start`.
struct BoundedAppendCase {
  int size;
  int start;
  int n;
  int stored;
};

const BoundedAppendCase kBoundedAppendCases[] = {
    {0, 0, 3, 0},   // capacity 0
    {1, 0, 3, 0},   // capacity 1: only the terminator fits
    {1, 0, 0, 0},
    {2, 0, 3, 1},
    {3, 0, 3, 2},   // one element short
    {4, 0, 3, 3},   // exact fit: the position ends on the last element
    {5, 0, 3, 3},
    {8, 5, 6, 2},   // "abcdef" at 5 in 8 stores "ab", position 7
    {6, 0, 5, 5},   // five spaces at 0 in 6 all fit
    {8, 0, 0, 0},
    {8, 6, 1, 1},
    {8, 7, 3, 0},   // already at the last element
    {8, 8, 3, 0},   // position at size
    {8, 12, 3, 0},  // position beyond size
    {-1, 0, 3, 0},  // negative size
    {8, -1, 3, 0},  // negative position: nothing before the buffer is touched
    {8, -4, 3, 0},
};

// The buffer of a case starts kGuardUnits elements into a sentinel-filled array,
// so that a write before it or past `size` shows up.
constexpr int kGuardUnits = 8;
constexpr int kArena = 40;

template <typename Element, typename Append, typename Expected>
void CheckBoundedAppender(Element sentinel, Append append, Expected expected) {
  for (const BoundedAppendCase& c : kBoundedAppendCases) {
    SCOPED_TRACE("size " + std::to_string(c.size) + " start " + std::to_string(c.start) +
                 " n " + std::to_string(c.n));
    Element arena[kArena];
    for (Element& e : arena) e = sentinel;
    Element* buf = arena + kGuardUnits;
    int position = c.start;
    append(buf, &position, c.n, c.size);
    EXPECT_EQ(position, c.start + c.stored);
    for (int i = -kGuardUnits; i < kArena - kGuardUnits; ++i) {
      bool written = c.stored > 0 && i >= c.start && i < c.start + c.stored;
      EXPECT_EQ(buf[i], written ? expected(i - c.start) : sentinel) << "element " << i;
    }
  }
}

TEST(BoundedAppenders, AppendCStringKeepsTheLastElementFree) {
  CheckBoundedAppender<char>(
      '#',
      [](char* buf, int* position, int n, int size) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>('a' + i);
        AppendCString(buf, position, s.c_str(), size);
      },
      [](int i) { return static_cast<char>('a' + i); });
}

TEST(BoundedAppenders, AppendBytesKeepsTheLastElementFree) {
  CheckBoundedAppender<char>(
      '#',
      [](char* buf, int* position, int n, int size) {
        auto src = ExactCopy(std::string("a\0c\xFF" "efghijk", n > 0 ? n : 0));
        AppendBytes(buf, position, src.get(), n, size);
      },
      [](int i) { return "a\0c\xFF" "efghijk"[i]; });
}

TEST(BoundedAppenders, AppendRepeatedCharKeepsTheLastElementFree) {
  CheckBoundedAppender<char>(
      '#',
      [](char* buf, int* position, int n, int size) {
        AppendRepeatedChar(buf, position, ' ', n, size);
      },
      [](int) { return ' '; });
}

TEST(BoundedAppenders, AppendRepeatedChar16KeepsTheLastElementFree) {
  CheckBoundedAppender<uint16_t>(
      0x2323,
      [](uint16_t* buf, int* position, int n, int size) {
        AppendRepeatedChar16(buf, position, 0x20AC, n, size);
      },
      [](int) { return uint16_t{0x20AC}; });
}

TEST(BoundedAppenders, AppendCStringStopsAtTheNulAndAppendBytesDoesNot) {
  char buf[8] = {};
  int position = 0;
  AppendCString(buf, &position, "ab\0cd", 8);
  EXPECT_EQ(position, 2);
  AppendBytes(buf, &position, "x\0y", 3, 8);
  EXPECT_EQ(position, 5);
  EXPECT_EQ(std::string_view(buf, 5), "abx\0y"s);
}

TEST(BoundedAppenders, NegativeCountsAppendNothing) {
  char buf[4] = {'#', '#', '#', '#'};
  int position = 0;
  AppendBytes(buf, &position, "abc", -1, 4);
  AppendRepeatedChar(buf, &position, 'x', -3, 4);
  uint16_t wide[4] = {1, 1, 1, 1};
  int widePosition = 0;
  AppendRepeatedChar16(wide, &widePosition, 7, -1, 4);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(std::string_view(buf, 4), "####");
  EXPECT_EQ(widePosition, 0);
  EXPECT_EQ(wide[0], 1);
}

TEST(BoundedAppenders, AChainAlwaysLeavesRoomForTheTerminator) {
  char buf[8];
  int position = 0;
  AppendCString(buf, &position, "key", 8);
  AppendRepeatedChar(buf, &position, ' ', 2, 8);
  AppendBytes(buf, &position, "=value", 6, 8);
  AppendCString(buf, &position, "more", 8);
  ASSERT_EQ(position, 7);
  buf[position] = '\0';
  EXPECT_STREQ(buf, "key  =v");
}

TEST(BoundedAppenders, AppendRepeatedChar16StoresFullCodeUnits) {
  uint16_t buf[4] = {};
  int position = 0;
  AppendRepeatedChar16(buf, &position, 0xFFFF, 1, 4);
  AppendRepeatedChar16(buf, &position, 0x0041, 1, 4);
  AppendRepeatedChar16(buf, &position, 0xD800, 5, 4);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(buf[0], 0xFFFF);
  EXPECT_EQ(buf[1], 0x0041);
  EXPECT_EQ(buf[2], 0xD800);
  EXPECT_EQ(buf[3], 0);
}

// --- AppendUtf8Char ---------------------------------------------------------

TEST(AppendUtf8Char, EncodesEachLengthAtItsBoundaries) {
  struct Case {
    uint16_t c;
    std::string bytes;
  };
  const Case cases[] = {
      {0x0000, "\0"s},
      {0x0041, "A"},
      {0x007F, "\x7F"},
      {0x0080, "\xC2\x80"},
      {0x00E9, "\xC3\xA9"},
      {0x07FF, "\xDF\xBF"},
      {0x0800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xD800, "\xED\xA0\x80"},  // surrogates are encoded like any value
      {0xDFFF, "\xED\xBF\xBF"},
      {0xFFFF, "\xEF\xBF\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    char buf[3] = {'#', '#', '#'};
    int position = 0;
    AppendUtf8Char(buf, &position, c.c, 3);
    ASSERT_EQ(position, static_cast<int>(c.bytes.size()));
    EXPECT_EQ(Show(std::string_view(buf, position)), Show(c.bytes));
  }
}

TEST(AppendUtf8Char, NeedsThreeFreeBytesWhateverTheCharacter) {
  struct Case {
    int size;
    int start;
    uint16_t c;
    int stored;
  };
  const Case cases[] = {
      {0, 0, 'A', 0},       // capacity 0
      {1, 0, 'A', 0},       // capacity 1
      {2, 0, 'A', 0},
      {2, 0, 0xE9, 0},      // a two-byte character that would fit exactly
      {3, 0, 'A', 1},
      {3, 0, 0xE9, 2},
      {3, 0, 0x20AC, 3},    // exact fit: the position ends on size
      {5, 3, 'A', 0},       // position = size - 2
      {5, 2, 'A', 1},
      {5, 2, 0x20AC, 3},
      {5, 5, 'A', 0},       // position at size
      {5, 9, 'A', 0},       // position beyond size
      {-3, 0, 'A', 0},      // negative size
      {5, -1, 'A', 0},      // negative position
      {5, -3, 0x20AC, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size) + " start " + std::to_string(c.start) +
                 " c " + std::to_string(c.c));
    char arena[kArena];
    for (char& b : arena) b = '#';
    char* buf = arena + kGuardUnits;
    int position = c.start;
    AppendUtf8Char(buf, &position, c.c, c.size);
    EXPECT_EQ(position, c.start + c.stored);
    for (int i = -kGuardUnits; i < kArena - kGuardUnits; ++i) {
      bool written = c.stored > 0 && i >= c.start && i < c.start + c.stored;
      if (!written) {
        EXPECT_EQ(buf[i], '#') << "byte " << i;
      }
    }
  }
}

// --- DecodeUtf8Char ---------------------------------------------------------

struct DecodeCase {
  std::string bytes;
  int len;
  int start;
  bool ok;
  uint16_t c;  // expected when ok
  int end;
};

constexpr uint16_t kUntouched = 0xBEEF;

TEST(DecodeUtf8Char, DecodesOneCharacterOrSkipsOneByte) {
  const DecodeCase cases[] = {
      {"A", 1, 0, true, 0x41, 1},
      {"\0"s, 1, 0, true, 0x00, 1},
      {"\x7F", 1, 0, true, 0x7F, 1},
      {"\xC3\xA9", 2, 0, true, 0xE9, 2},
      {"\xC2\x80", 2, 0, true, 0x80, 2},
      {"\xDF\xBF", 2, 0, true, 0x7FF, 2},
      {"\xE2\x82\xAC", 3, 0, true, 0x20AC, 3},
      {"\xEF\xBF\xBF", 3, 0, true, 0xFFFF, 3},
      {"\xED\xA0\x80", 3, 0, true, 0xD800, 3},
      {"A\xC3\xA9", 3, 1, true, 0xE9, 3},
      {"\xC3\xA9" "A", 3, 0, true, 0xE9, 2},
      // Overlong forms decode to their value.
      {"\xC0\x80", 2, 0, true, 0x00, 2},
      {"\xC1\xBF", 2, 0, true, 0x7F, 2},
      {"\xE0\x80\x80", 3, 0, true, 0x00, 3},
      // Sequences cut by len, even when more bytes follow in memory.
      {"\xE2\x82", 2, 0, false, 0, 1},
      {"\xE2\x82\xAC", 2, 0, false, 0, 1},
      {"\xE2", 1, 0, false, 0, 1},
      {"\xC3", 1, 0, false, 0, 1},
      {"\xC3\xA9", 1, 0, false, 0, 1},
      {"A\xE2\x82", 3, 1, false, 0, 2},
      // Broken by a byte that is not a continuation.
      {"\xC3" "A", 2, 0, false, 0, 1},
      {"\xC3\xC3", 2, 0, false, 0, 1},
      {"\xE2" "A\xAC", 3, 0, false, 0, 1},
      {"\xE2\x82" "A", 3, 0, false, 0, 1},
      // Stray continuation bytes and lead bytes of longer forms.
      {"\x80", 1, 0, false, 0, 1},
      {"\xBF\xBF", 2, 0, false, 0, 1},
      {"\xF0\x9F\x98\x80", 4, 0, false, 0, 1},
      {"\xF8\x80\x80\x80", 4, 0, false, 0, 1},
      {"\xFE", 1, 0, false, 0, 1},
      {"\xFF\xFF\xFF", 3, 0, false, 0, 1},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE("'" + Show(c.bytes) + "' len " + std::to_string(c.len) + " at " +
                 std::to_string(c.start));
    auto data = ExactCopy(c.bytes);
    int position = c.start;
    uint16_t decoded = kUntouched;
    EXPECT_EQ(DecodeUtf8Char(reinterpret_cast<const unsigned char*>(data.get()), c.len,
                             &position, &decoded),
              c.ok);
    EXPECT_EQ(position, c.end);
    EXPECT_EQ(decoded, c.ok ? c.c : kUntouched);
  }
}

TEST(DecodeUtf8Char, AFourByteSequenceFailsByteByByte) {
  const unsigned char data[] = {0xF0, 0x9F, 0x98, 0x80};
  int position = 0;
  for (int call = 1; call <= 4; ++call) {
    uint16_t c = kUntouched;
    EXPECT_FALSE(DecodeUtf8Char(data, 4, &position, &c));
    EXPECT_EQ(position, call);
    EXPECT_EQ(c, kUntouched);
  }
}

TEST(DecodeUtf8Char, WithoutAPositionDecodesTheFirstCharacter) {
  const unsigned char euro[] = {0xE2, 0x82, 0xAC, 'A'};
  uint16_t c = kUntouched;
  EXPECT_TRUE(DecodeUtf8Char(euro, 4, nullptr, &c));
  EXPECT_EQ(c, 0x20AC);
  const unsigned char stray[] = {0x80};
  c = kUntouched;
  EXPECT_FALSE(DecodeUtf8Char(stray, 1, nullptr, &c));
  EXPECT_EQ(c, kUntouched);
  EXPECT_FALSE(DecodeUtf8Char(euro, 0, nullptr, &c));
  EXPECT_EQ(c, kUntouched);
}

TEST(DecodeUtf8Char, APositionOutsideTheDataReadsAndChangesNothing) {
  auto data = ExactCopy("ab");
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.get());
  for (int start : {2, 3, 100, -1, -100}) {
    SCOPED_TRACE(start);
    int position = start;
    uint16_t c = kUntouched;
    EXPECT_FALSE(DecodeUtf8Char(bytes, 2, &position, &c));
    EXPECT_EQ(position, start);
    EXPECT_EQ(c, kUntouched);
  }
}

TEST(DecodeUtf8Char, RoundTripsEveryCodeUnitThroughAppendUtf8Char) {
  for (int value = 0; value <= 0xFFFF; ++value) {
    char buf[3];
    int written = 0;
    AppendUtf8Char(buf, &written, static_cast<uint16_t>(value), 3);
    int position = 0;
    uint16_t c = kUntouched;
    ASSERT_TRUE(DecodeUtf8Char(reinterpret_cast<const unsigned char*>(buf), written,
                               &position, &c))
        << value;
    ASSERT_EQ(c, value);
    ASSERT_EQ(position, written) << value;
  }
}

TEST(DecodeUtf8Char, HostileStreamsEndExactlyAtTheirLength) {
  // Random bytes biased towards lead and continuation bytes, each stream in a
  // heap block of its exact length: every call must advance and the walk must
  // stop on len without the sanitizer seeing a read beyond it.
  std::mt19937 random(20240607);
  const unsigned char interesting[] = {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC3,
                                       0xDF, 0xE0, 0xE2, 0xEF, 0xF0, 0xFF};
  for (int trial = 0; trial < 5000; ++trial) {
    int len = static_cast<int>(random() % 9);
    std::vector<unsigned char> bytes(len);
    for (unsigned char& b : bytes) {
      b = random() % 2 ? interesting[random() % sizeof interesting]
                       : static_cast<unsigned char>(random());
    }
    auto data = std::make_unique<unsigned char[]>(len ? len : 1);
    for (int i = 0; i < len; ++i) data[i] = bytes[i];
    int position = 0;
    int calls = 0;
    while (position < len) {
      int before = position;
      uint16_t c = kUntouched;
      bool ok = DecodeUtf8Char(data.get(), len, &position, &c);
      ASSERT_GT(position, before);
      ASSERT_LE(position, len);
      if (!ok) {
        ASSERT_EQ(position, before + 1);
      }
      ASSERT_LE(++calls, len);
    }
    EXPECT_EQ(position, len);
  }
}

}  // namespace
}  // namespace oxe
