// The configurable tokenizer: its block, its entries and the tokens it cuts.
#include "compiler/tokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

namespace oxe {
namespace {

// A tokenizer in a block of its own.
class Tok {
 public:
  // EXPECT and not ASSERT, because GoogleTest's fatal checks return from the function and can't be
  // used in a constructor.
  explicit Tok(int size = 1024) : block_(static_cast<size_t>(size)) {
    EXPECT_EQ(InitTokenizer(block_.data(), size), kTokOk);
  }
  void* get() { return block_.data(); }
  // Copies the header out of the raw bytes, so the result is a snapshot: call it again after each
  // step whose effect is to be seen.
  TokenizerHeader header() const {
    TokenizerHeader h;
    std::memcpy(&h, block_.data(), sizeof h);
    return h;
  }
  // The text is kept in the object because the tokenizer is handed a pointer to it, while the
  // argument is often a temporary that ends with the call.
  void text(const std::string& t) {
    text_ = t;
    SetTokenizerText(get(), text_.data(), static_cast<int>(text_.size()));
  }
  // Each token as a short text: "w:x", "s:3", "k:1", "i:-2", "p:31",
  // "r:0.25", "q:it''s"; a failure as "!5".
  std::vector<std::string> All() {
    std::vector<std::string> out;
    for (;;) {
      TokenizerToken t{};
      const int status = NextToken(get(), &t);
      if (status == kTokEnd) return out;
      // A failure ends the list; going on could meet the same character for ever.
      if (status != kTokOk) {
        out.push_back("!" + std::to_string(status));
        return out;
      }
      switch (t.kind) {
        // The token's text is taken by its length, as it is a piece of the text and not a string
        // with an end of its own.
        case kTokenWord: out.push_back("w:" + std::string(t.text, t.length)); break;
        case kTokenSymbol: out.push_back("s:" + std::to_string(t.integer)); break;
        case kTokenKeyword: out.push_back("k:" + std::to_string(t.integer)); break;
        case kTokenInteger: out.push_back("i:" + std::to_string(t.integer)); break;
        case kTokenPrefixed: out.push_back("p:" + std::to_string(t.integer)); break;
        case kTokenReal: {
          char buffer[32];
          // 17 significant digits tell any two doubles apart, so a result that is off by the last
          // bit shows up.
          std::snprintf(buffer, sizeof buffer, "r:%.17g", t.real);
          out.push_back(buffer);
          break;
        }
        case kTokenString: out.push_back("q:" + std::string(t.text, t.length)); break;
        default: out.push_back("?");
      }
    }
  }

 private:
  std::vector<unsigned char> block_;
  std::string text_;
};

using Tokens = std::vector<std::string>;

TEST(Tokenizer, BlockSizes) {
  std::vector<unsigned char> block(200);
  // One byte less than the header is refused, the boundary below which nothing can be stored.
  EXPECT_EQ(InitTokenizer(block.data(), kTokenizerHeaderSize - 1), kTokNoRoom);
  EXPECT_EQ(InitTokenizer(block.data(), 63), kTokNoRoom);
  // The size is rounded down to a multiple of 4, so 102 bytes give a capacity of 100.
  ASSERT_EQ(InitTokenizer(block.data(), 102), kTokOk);
  TokenizerHeader h;
  std::memcpy(&h, block.data(), sizeof h);
  EXPECT_EQ(h.capacity, 100);
  EXPECT_EQ(h.used, kTokenizerHeaderSize);
  EXPECT_EQ(h.exactCase, 1);
  EXPECT_EQ(h.markPosition, -1);
}

TEST(Tokenizer, EntriesTakeTheirRoundedSizeAndAFullBlockRefusesUnchanged) {
  // Room for exactly two entries of 20 bytes, so the third one must fail.
  Tok tok(kTokenizerHeaderSize + 40);
  ASSERT_EQ(AddSymbolToken(tok.get(), 1, "+", 1), kTokOk);  // (1 + 19) & ~3 = 20
  EXPECT_EQ(tok.header().used, kTokenizerHeaderSize + 20);
  ASSERT_EQ(AddSymbolToken(tok.get(), 2, "abcd", 4), kTokOk);  // 23 & ~3 = 20
  const std::vector<unsigned char> before(static_cast<unsigned char*>(tok.get()),
                                          static_cast<unsigned char*>(tok.get()) + kTokenizerHeaderSize + 40);
  EXPECT_EQ(AddKeywordToken(tok.get(), 3, "x", 1), kTokNoRoom);
  // A list that does not fit as a whole adds none of its words.
  EXPECT_EQ(AddSymbolTokenList(tok.get(), "- *", -1), kTokNoRoom);
  // Compares the block byte for byte, header included, so neither a half-written entry nor a
  // changed count of used bytes goes unseen.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), static_cast<unsigned char*>(tok.get())));
  // The block is full by now, yet the answer is about the base: it is checked before the room.
  EXPECT_EQ(AddNumberPrefix(tok.get(), 37, "0z", 2), kTokBadBase);
}

TEST(Tokenizer, SymbolsComeBeforeNumbersButALoneDotStartsAFraction) {
  Tok tok;
  // Without leading spaces the values count from 0: "+" is 0, "-" is 1 and "." is 4.
  ASSERT_EQ(AddSymbolTokenList(tok.get(), "+ - * / .", -1), kTokOk);
  tok.text("x = -2.5e-1 + .5");
  // "=" has no entry yet, so the list stops there with the code for a bad character.
  EXPECT_EQ(tok.All(), (Tokens{"w:x", "!5"}));
  ASSERT_EQ(AddSymbolToken(tok.get(), 9, "=", 1), kTokOk);
  tok.text("x = -2.5e-1 + .5");
  // The "-" comes out as symbol 1 and the number after it is positive, 2.5e-1 = 0.25. The "."
  // before a digit is not symbol 4 but the start of 0.5.
  EXPECT_EQ(tok.All(), (Tokens{"w:x", "s:9", "s:1", "r:0.25", "s:0", "r:0.5"}));
}

TEST(Tokenizer, ListValuesCountWordsFromOneAfterLeadingSpaces) {
  Tok tok;
  // The leading spaces move the count: "if" gets 1 and "else" 2, where the first word would
  // otherwise get 0.
  ASSERT_EQ(AddKeywordTokenList(tok.get(), "  if else", -1), kTokOk);
  tok.text("else if");
  EXPECT_EQ(tok.All(), (Tokens{"k:2", "k:1"}));
}

TEST(Tokenizer, NumbersWithoutSymbols) {
  // No symbols are entered here, so a leading "-" belongs to the number and "-2" is one integer
  // token.
  struct Case {
    const char* text;
    Tokens tokens;
  } cases[] = {
      {"-2", {"i:-2"}},
      {"3.25", {"r:3.25"}},
      {"0.1", {"r:0.10000000000000001"}},  // the nearest double, not a sum of tenths
      {"1e-1", {"r:0.10000000000000001"}},
      {"123456789012345678e-17", {"r:1.2345678901234567"}},
      {"2e", {"!5"}},
      {"2e+3", {"!5"}},  // no '+' in an exponent
      {"4294967297", {"i:1"}},     // wraps at 32 bits
      {"-2147483648", {"i:-2147483648"}},
      {"1e400", {"r:inf"}},
      {"7.", {"r:7"}},
  };
  for (const Case& c : cases) {
    Tok tok;
    tok.text(c.text);
    EXPECT_EQ(tok.All(), c.tokens) << c.text;
  }
}

TEST(Tokenizer, PrefixedNumbers) {
  Tok tok;
  ASSERT_EQ(AddNumberPrefix(tok.get(), 16, "0x", 2), kTokOk);
  tok.text("0x1F 0xZ");
  // A prefix without a digit after it still gives a token, of value 0, and the "Z" is then read as
  // a word.
  EXPECT_EQ(tok.All(), (Tokens{"p:31", "p:0", "w:Z"}));
  tok.text("0x100000001");
  // The value is 2^32 + 1, which wraps to 1 as a decimal integer does.
  EXPECT_EQ(tok.All(), (Tokens{"p:1"}));
}

TEST(Tokenizer, CommentsAndLines) {
  Tok tok;
  ASSERT_EQ(AddLineComment(tok.get(), "%", 1), kTokOk);
  ASSERT_EQ(AddBlockComment(tok.get(), "/* */", -1), kTokOk);
  tok.text("% a\n/* b\nc */ d");
  TokenizerToken t{};
  ASSERT_EQ(NextToken(tok.get(), &t), kTokOk);
  EXPECT_EQ(std::string(t.text, t.length), "d");
  EXPECT_EQ(tok.header().line, 3);
  // The start line is the one on which the call began, before it passed the two comments; the
  // header's line is the one it reached.
  EXPECT_EQ(GetTokenStartLine(tok.get()), 1);
  // CR LF counts once; a lone CR counts.
  tok.text("a\r\nb\rc\n\nd");
  for (int i = 0; i < 4; ++i) ASSERT_EQ(NextToken(tok.get(), &t), kTokOk);
  EXPECT_EQ(tok.header().line, 5);
  // An unclosed block comment runs to the end.
  tok.text("x /* y");
  EXPECT_EQ(tok.All(), (Tokens{"w:x"}));
}

TEST(Tokenizer, Strings) {
  {
    Tok tok;
    ASSERT_EQ(AddStringDelimiters(tok.get(), 1, false, false, "'", 1), kTokOk);
    tok.text("'it''s' 'a");
    // A doubled delimiter does not close the string and stays doubled in the token. The second
    // string never closes and fails.
    EXPECT_EQ(tok.All(), (Tokens{"q:it''s", "!6"}));
    tok.text("'a\nb'");
    EXPECT_EQ(tok.All(), (Tokens{"!6"}));
  }
  {
    Tok tok;
    ASSERT_EQ(AddStringDelimiters(tok.get(), 2, true, false, "\"", 1), kTokOk);
    tok.text("\"a\\\"b\" \"x\ny\"");
    // Under these settings a backslash keeps the quote from closing the string, and a line break
    // may stand inside it. The backslash stays in the token's text.
    EXPECT_EQ(tok.All(), (Tokens{"q:a\\\"b", "q:x\ny"}));
  }
  {
    Tok tok;
    // Two characters give different opening and closing delimiters.
    ASSERT_EQ(AddStringDelimiters(tok.get(), 0, false, true, "<>", 2), kTokOk);
    tok.text("<ab>");
    TokenizerToken t{};
    EXPECT_EQ(NextToken(tok.get(), &t), kTokStringHeld);
    EXPECT_EQ(tok.header().position, 3);  // on the closing character
  }
}

TEST(Tokenizer, CaseModeAndWordCharacters) {
  Tok tok;
  ASSERT_EQ(AddKeywordToken(tok.get(), 4, "end", 3), kTokOk);
  ASSERT_EQ(AddKeywordToken(tok.get(), 5, "LOOP", 4), kTokOk);
  SetTokenizerCaseMode(tok.get(), false);
  tok.text("END End eND LOOP");
  // Without exact case the text is compared in lower case but the entry as it was given. "end"
  // therefore matches each spelling, while the entry "LOOP" can't match even its own, and the word
  // keeps its capitals.
  EXPECT_EQ(tok.All(), (Tokens{"k:4", "k:4", "k:4", "w:LOOP"}));
  // No word boundary is needed after a match.
  tok.text("endx");
  EXPECT_EQ(tok.All(), (Tokens{"k:4", "w:x"}));
  ASSERT_EQ(AddWordCharacters(tok.get(), "_$", 2), kTokOk);
  tok.text("a_b$c #");
  // The added characters join the word; "#" was not added and still fails.
  EXPECT_EQ(tok.All(), (Tokens{"w:a_b$c", "!5"}));
}

TEST(Tokenizer, UngetStepsBackOnce) {
  Tok tok;
  TokenizerToken t{};
  EXPECT_EQ(NextToken(tok.get(), &t), kTokNoText);
  tok.text("a\nb");
  // Setting a text clears the way back, so there is nothing to return to before the first token.
  EXPECT_EQ(UngetToken(tok.get()), kTokNothingToUnget);
  ASSERT_EQ(NextToken(tok.get(), &t), kTokOk);
  ASSERT_EQ(NextToken(tok.get(), &t), kTokOk);
  EXPECT_EQ(tok.header().line, 2);
  EXPECT_EQ(UngetToken(tok.get()), kTokOk);
  // Back to where the last call started, right after "a" and before the line break, which is why
  // the line returns to 1 as well.
  EXPECT_EQ(tok.header().position, 1);
  EXPECT_EQ(tok.header().line, 1);
  EXPECT_EQ(UngetToken(tok.get()), kTokNothingToUnget);
  ASSERT_EQ(NextToken(tok.get(), &t), kTokOk);
  EXPECT_EQ(std::string(t.text, t.length), "b");
  // A failed call steps back to its own start.
  tok.text("a #");
  ASSERT_EQ(NextToken(tok.get(), &t), kTokOk);
  EXPECT_EQ(NextToken(tok.get(), &t), kTokBadCharacter);
  EXPECT_EQ(UngetToken(tok.get()), kTokOk);
  // The failed call had already passed the blank, so the step back goes to 1, in front of it, not
  // to the "#" at 2.
  EXPECT_EQ(tok.header().position, 1);
}

}  // namespace
}  // namespace oxe
