// The markup converter on generated hostile documents, in every format
// with random flags, newlines, font sizes and work buffers from 8 bytes: it
// answers 0 or 1, leaves a NUL-terminated output inside the buffer with its
// byte and character counts right, never reads the source copy past its
// length (the rest of that half is poisoned for the sanitizer), and a
// larger buffer never changes an output that fitted.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include "typeset/markup/markup_convert.h"
#include "typeset/markup/markup_state.h"

namespace oxe::test {
namespace {

const MarkupFormat* const kFormats[] = {
    &kMarkupTextFormat, &kMarkupCompactTextFormat, &kMarkupDebugXmlFormat, &kMarkupNullFormat,
    &kMarkupMarkupFormat, &kMarkupHtmlFormat, &kMarkupRtfFormat, &kMarkupLatexFormat,
    &kMarkupManFormat, &kMarkupStyleRunFormat,
};

// Pieces that mean something to the tokenizer, and some that do not; the
// empty piece stands for a NUL byte. (Not "\0": the compiler may share
// those two zero bytes with a u"" of another file of the batch, placed at an
// odd address.)
const char* const kPieces[] = {
    "*", "#", ";", ":", "=", "==", "|", "|=", "{{{", "}}}", "}}}}", "[[", "]]", "{{", "}}", "<<", "<<<", ">>",
    ">>>", "$$", "~", "//", "**", "##", "__", "^^", ",,", "\\\\", "----", " ", "  ", "\t", "\n", "\n\n", "\r\n",
    "\r", "a", "word", "http://x.y", "\xC3\xA9", "\xE2\x9C\x90", "\xF0\x9F\x98\x80", "\x80", "\xF8", "%{1}", "\"",
    "<", "&", "{", "\\", "",
};

std::string RandomDocument(std::mt19937& rng) {
  std::string doc;
  const int pieces = static_cast<int>(rng() % 60);
  for (int k = 0; k < pieces; ++k) {
    if (rng() % 10 == 0) {
      doc += static_cast<char>(rng() & 0xFF);
    } else {
      const char* piece = kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
      doc += piece[0] == 0 ? std::string(1, '\0') : std::string(piece);
    }
  }
  return doc;
}

struct Converted {
  int status;
  std::string text;
};

// The test sources are built without the sanitizer, whose runtime the test
// build still links: the region is marked through the runtime's entry points.
void PoisonForSanitizer(const char* at, size_t size) {
#ifdef OXE_SANITIZER_RUNTIME
  __asan_poison_memory_region(at, size);
#else
  (void)at, (void)size;
#endif
}

void UnpoisonForSanitizer(const char* at, size_t size) {
#ifdef OXE_SANITIZER_RUNTIME
  __asan_unpoison_memory_region(at, size);
#else
  (void)at, (void)size;
#endif
}

Converted ConvertChecked(const std::string& source, const MarkupFormat* format, uint32_t flags, const char* newline,
                         int fontSize, int workSize) {
  const int length = static_cast<int>(source.size());
  std::vector<char> work(static_cast<size_t>(workSize));
  const int half = workSize / 2;
  // The half that takes the source copy is read only up to its length.
  if (half > length) PoisonForSanitizer(work.data() + length, half - length);
  const char* text = nullptr;
  int textLength = -1, chars = -1;
  const int status = ConvertMarkup(source.data(), length, work.data(), workSize, flags, newline, format, fontSize,
                                   &text, &textLength, &chars);
  UnpoisonForSanitizer(work.data(), work.size());
  EXPECT_TRUE(status == 0 || status == 1) << status;
  Converted c{status, {}};
  if (status != 0) return c;
  const char* lowest = work.data() + half;
  const char* end = work.data() + 2 * half;
  EXPECT_TRUE(text >= lowest && textLength >= 0 && text + textLength < end);
  if (!(text >= lowest && textLength >= 0 && text + textLength < end)) return c;
  EXPECT_EQ(text[textLength], 0);
  int counted = 0;
  for (int k = 0; k < textLength; ++k) counted += MarkupCharWeight(static_cast<unsigned char>(text[k]));
  EXPECT_EQ(chars, counted);
  c.text.assign(text, static_cast<size_t>(textLength));
  return c;
}

TEST(MarkupRobustness, GeneratedDocumentsInEveryFormat) {
  std::mt19937 rng(20240611);
  const char* const newlines[] = {"\n", "\r", "\r\n"};
  for (int round = 0; round < 400; ++round) {
    const std::string source = RandomDocument(rng);
    const uint32_t flags = static_cast<uint32_t>(rng()) & 0x7FFFFF;
    const char* newline = newlines[rng() % 3];
    const int fontSize = static_cast<int>(rng() % 32) - 1;
    for (const MarkupFormat* format : kFormats) {
      SCOPED_TRACE(testing::Message() << "round " << round << " flags " << flags);
      const int large = 256 * static_cast<int>(source.size()) + 8192;
      const Converted whole = ConvertChecked(source, format, flags, newline, fontSize, large);
      EXPECT_EQ(whole.status, 0);
      const int small = 8 + static_cast<int>(rng() % (2 * source.size() + 64));
      const Converted tight = ConvertChecked(source, format, flags, newline, fontSize, small);
      if (tight.status == 0) {
        EXPECT_EQ(tight.text, whole.text);
      }
      if (format == &kMarkupNullFormat) {
        EXPECT_EQ(whole.text, "");
      }
    }
  }
}

// Runs of plain text are copied without the tokenizer unless a position
// hook must see every character: with a hook that does nothing, the output
// must be the same byte for byte, at every work size. Long words and long
// lines make the wrap checks inside runs matter.
TEST(MarkupRobustness, PlainRunsWriteWhatCharactersWouldWrite) {
  std::mt19937 rng(7);
  const char* const words[] = {"a", "word", "averyveryverylongwordwithoutanyblanksinsideitatall", "x.y", "\xC3\xA9t\xC3\xA9",
                               "**b**", "[[u|v w]]", "\n", "\n\n", "* ", "|", " ", "  ", "\t"};
  for (const MarkupFormat* base : {&kMarkupTextFormat, &kMarkupHtmlFormat, &kMarkupRtfFormat, &kMarkupManFormat}) {
    MarkupFormat watched = *base;
    watched.positionHook = [](int, MarkupState*, void*) { return 0; };
    for (int round = 0; round < 30; ++round) {
      std::string source;
      const int count = static_cast<int>(rng() % 200);
      for (int k = 0; k < count; ++k) {
        source += words[rng() % (sizeof words / sizeof words[0])];
        if (rng() % 3 != 0) source += ' ';
      }
      if (round % 10 == 0) source += std::string(1000 + rng() % 100, 'z');
      const int large = 64 * static_cast<int>(source.size()) + 4096;
      const Converted expected = ConvertChecked(source, &watched, 0, "\n", 0, large);
      ASSERT_EQ(expected.status, 0);
      EXPECT_EQ(ConvertChecked(source, base, 0, "\n", 0, large).text, expected.text) << source;
      for (int size = static_cast<int>(source.size()) * 2; size < 4 * static_cast<int>(source.size()) + 64;
           size += 1 + static_cast<int>(rng() % 60)) {
        const Converted runs = ConvertChecked(source, base, 0, "\n", 0, size);
        const Converted characters = ConvertChecked(source, &watched, 0, "\n", 0, size);
        EXPECT_EQ(runs.status, characters.status) << size;
        EXPECT_EQ(runs.text, characters.text) << size;
      }
    }
  }
}

// Every work size from 8 bytes up to one that fits: 1 until the output
// fits, then the same output.
TEST(MarkupRobustness, EveryWorkSize) {
  const std::string source = "= T\n* a **b**\n## c\n|x|y\n{{{\np\tq\n}}}\n[[u|v]] \xF0\x9F\x98\x80 end";
  for (const MarkupFormat* format : kFormats) {
    const Converted whole = ConvertChecked(source, format, 0, "\r\n", 0, 1 << 16);
    ASSERT_EQ(whole.status, 0);
    bool fitted = false;
    for (int size = 8; size < 2 * static_cast<int>(whole.text.size()) + 2 * static_cast<int>(source.size()) + 8;
         ++size) {
      const Converted c = ConvertChecked(source, format, 0, "\r\n", 0, size);
      if (c.status == 0) {
        EXPECT_EQ(c.text, whole.text) << size;
        fitted = true;
      } else {
        EXPECT_FALSE(fitted) << "a larger buffer answered 1 at " << size;
      }
    }
    EXPECT_TRUE(fitted);
  }
}

}  // namespace
}  // namespace oxe::test
