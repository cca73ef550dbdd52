// The template language of the markup formats and its expression
// evaluator, run on a bare conversion state: expressions, repeated and
// conditional text, list markers, line feeds with one- and two-byte
// newlines, the column and the character count, and a full output.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "typeset/markup/markup_format.h"
#include "typeset/markup/markup_services.h"
#include "typeset/markup/markup_state.h"

namespace oxe {
namespace {

// A conversion state with an output of `capacity` bytes and nothing else.
class TemplateState {
 public:
  explicit TemplateState(int capacity = 4096) : out_(static_cast<size_t>(capacity) + 1) {
    s.format = &kMarkupTextFormat;
    s.output = out_.data();
    s.capacity = capacity;
    s.newline[0] = '\n';
    s.newlineLength = 1;
    s.escape = '%';
    s.fontSize = 10;
    s.line = 1;
    s.wrapScanFloor = -1;
  }
  // Expands into an empty output; the answer of the expander in *expanded.
  std::string Expand(const char* text, int* expanded = nullptr) {
    s.outputLength = 0;
    s.outputChars = 0;
    s.column = 0;
    const int answer = ExpandMarkupTemplate(text, -1, '%', &s);
    if (expanded != nullptr) *expanded = answer;
    return std::string(s.output, s.outputLength);
  }
  MarkupState s{};

 private:
  std::vector<char> out_;
};

struct ExpansionCase {
  const char* what;
  const char* text;
  std::string out;
};

void ExpectExpansions(TemplateState& t, const std::vector<ExpansionCase>& cases) {
  for (const ExpansionCase& c : cases) {
    int expanded = -1;
    EXPECT_EQ(t.Expand(c.text, &expanded), c.out) << c.what << ": " << c.text;
    EXPECT_EQ(expanded, 1) << c.what;
  }
}

TEST(MarkupTemplate, Expressions) {
  TemplateState t;
  ExpectExpansions(t, {
      {"subtraction to a negative value", "%{0-12}", "-12"},
      {"zero", "%{0}", "0"},
      {"precedence", "%{2+3*4}", "14"},
      {"parentheses first", "%{(2+3)*4}", "20"},
      {"parentheses last", "%{2*(3+4)}", "14"},
      {"left to right", "%{10-2-3}", "5"},
      {"division truncates", "%{7/2}", "3"},
      {"division truncates toward zero", "%{7/(0-2)}", "-3"},
      {"a true condition", "%{1?5:6}", "5"},
      {"a false condition", "%{0?5:6}", "6"},
      {"conditions group from the right", "%{0?2:0?3:4}", "4"},
      {"a condition without :", "%{0?5}", "0"},
      {"a true condition without :", "%{3?5}", "5"},
      {"not equal", "%{3!3}", "0"},
      {"equal, less, greater", "%{(2=2)+(1<2)*10+(1>2)*100}", "11"},
      {"or", "%{0|7}", "7"},
      {"or keeps a true left side", "%{4|7}", "4"},
      {"and", "%{4&7}", "7"},
      {"and keeps a false left side", "%{0&7}", "0"},
      {"comparison binds tighter than and", "%{1=1&2=2}", "1"},
      {"blanks and tabs between tokens", "%{ 2 +\t3 }", "5"},
      {"an empty expression", "%{}", "1"},
      {"an expression ending after an operator", "%{2+}", "1"},
      {"an unknown operand", "%{q}", "1"},
      {"no unary minus", "%{-12}", "1"},
      {"an unknown operator", "%{2$3}", "1"},
      {"two operands in a row", "%{2 3}", "1"},
      {"a : without ?", "%{1:2}", "1"},
      {"a ) without (", "%{2)}", "1"},
      {"an upper-case letter without a variable hook", "%{Q}", "0"},
      {"16 parentheses", "%{((((((((((((((((2))))))))))))))))}", "2"},
      {"17 parentheses overflow", "%{(((((((((((((((((2)))))))))))))))))}", "1"},
      // Each pending condition holds two values: seven fit in 16 entries.
      {"seven stacked conditions", "%{0?1:0?1:0?1:0?1:0?1:0?1:0?1:5}", "5"},
      {"eight stacked conditions overflow", "%{0?1:0?1:0?1:0?1:0?1:0?1:0?1:0?1:5}", "1"},
      // 32-bit arithmetic wraps; a division that has no 32-bit result makes
      // the expression malformed.
      {"addition wraps", "%{2147483647+1}", "-2147483648"},
      {"multiplication wraps", "%{65536*65536+3}", "3"},
      {"numbers wrap", "%{99999999999}", "1215752191"},
      {"division by zero", "%{1/0}", "1"},
      {"division by a zero expression", "%{5/(3-3)}", "1"},
      {"the most negative value by -1", "%{(0-2147483647-1)/(0-1)}", "1"},
      {"the most negative value written", "%{0-2147483647-1}", "-2147483648"},
  });
}

TEST(MarkupTemplate, Variables) {
  TemplateState t;
  t.s.varL = 3;
  t.s.varI = 7;
  t.s.fontSize = 12;
  t.s.varX = 1;
  t.s.offsetBase = 100;
  t.s.position = 5;
  char source[] = "a\nb\r\nc\rd";
  t.s.source = source;
  t.s.sourceLength = static_cast<int>(std::strlen(source));
  ExpectExpansions(t, {
      {"level, item, size, anchors", "%{l} %{i} %{s} %{x}", "3 7 12 1"},
      {"the source offset", "%{o}", "105"},
      {"the output length so far", "abc%{p}", "abc3"},
  });
  // Lines counted up to the position: LF, CR LF once, a lone CR.
  const int positions[] = {0, 2, 4, 5, 7, 8};
  const char* lines[] = {"1", "2", "2", "3", "4", "4"};
  for (int k = 0; k < 6; ++k) {
    t.s.position = positions[k];
    EXPECT_EQ(t.Expand("%{L}"), lines[k]) << positions[k];
  }

  MarkupFormat withVariables = kMarkupTextFormat;
  withVariables.variableHook = [](int letter, void* data) { return letter == 'Q' ? *static_cast<int*>(data) : -1; };
  int q = 42;
  withVariables.variableHookData = &q;
  t.s.format = &withVariables;
  ExpectExpansions(t, {{"the variable hook", "%{Q} %{R}", "42 -1"}});
  EXPECT_EQ(EvalMarkupExpr("Q*2", -1, &t.s), 84);
  EXPECT_EQ(EvalMarkupExpr("Q*2", 1, &t.s), 42);  // the length bounds the text
}

TEST(MarkupTemplate, RepeatedAndConditionalText) {
  TemplateState t;
  t.s.fontSize = 10;
  ExpectExpansions(t, {
      {"a zero count writes nothing", "%%{0}x%%", ""},
      {"a negative count writes nothing", "%%{0-3}x%%", ""},
      {"at most 100 times", "%%{150}-%%", std::string(100, '-')},
      {"a body three times", "%%{3}ab%%", "ababab"},
      {"a body with an expression", "%%{2}<%{1+1}>%%", "<2><2>"},
      {"text around a body", "[%%{1}x%%]", "[x]"},
      {"a body without its closing pair runs to the end", "%%{2}ab", "abab"},
      {"an expression without its brace ends the template", "a%{2b", "a"},
      {"a body count without its brace ends the template", "a%%{2b", "a"},
      {"a lone escape at the end", "a%", "a%"},
      {"an escape and a brace at the end", "a%{", "a%{"},
      {"an escape before another byte", "%a", "%a"},
      {"the first pair ends the body; a pair at the end is text", "%%{2}a%%b%%", "aab%%"},
  });
  // The text format's heading begin: three blanks at level 1, none at 4.
  t.s.varL = 1;
  t.s.varI = 0;
  EXPECT_EQ(t.Expand(kMarkupTextFormat.headingBegin), "   ");
  t.s.varL = 4;
  EXPECT_EQ(t.Expand(kMarkupTextFormat.headingBegin), "");
  t.s.varL = 2;
  t.s.varI = 3;
  EXPECT_EQ(t.Expand(kMarkupTextFormat.headingBegin), "  3. ");
  // The HTML heading sizes 3s, 2s, 3s/2 and 5s/4, and no style without a size.
  const char* sizes[] = {"30", "20", "15", "12"};
  for (int level = 1; level <= 4; ++level) {
    t.s.varL = level;
    t.s.varI = 0;
    t.s.fontSize = 10;
    EXPECT_EQ(t.Expand(kMarkupHtmlFormat.headingBegin),
              "<h" + std::to_string(level) + " style=\"font-size:" + sizes[level - 1] + "pt\">");
    EXPECT_EQ(EvalMarkupExpr("l=1?3*s:l=2?2*s:l=3?3*s/2:5*s/4", -1, &t.s), std::stoi(sizes[level - 1]));
    t.s.fontSize = 0;
    EXPECT_EQ(t.Expand(kMarkupHtmlFormat.headingBegin), "<h" + std::to_string(level) + ">");
  }
}

TEST(MarkupTemplate, ListMarkers) {
  TemplateState t;
  const char markers[] = "*#;:|";
  std::memcpy(t.s.listMarkers, markers, sizeof markers);
  t.s.depth = 5;
  EXPECT_EQ(t.Expand("%L "), "*#;:| ");
  EXPECT_EQ(t.Expand("%L"), "%L");  // needs a byte after it
  EXPECT_EQ(std::string(GetMarkupListMarkers(&t.s)), "*#;:|");
  t.s.depth = 0;
  t.s.listMarkers[0] = 0;
  EXPECT_EQ(t.Expand("%L x"), " x");
}

TEST(MarkupTemplate, LineFeedsColumnsAndCharacters) {
  TemplateState t;
  t.s.indentation = 4;
  EXPECT_EQ(t.Expand("ab\ncd"), "ab\ncd");
  EXPECT_EQ(t.s.column, 6);  // the indentation, although no blank was written
  EXPECT_EQ(t.s.outputChars, 5);

  // A two-byte newline writes both bytes, each a character; the column is
  // still the indentation.
  t.s.newline[0] = '\r';
  t.s.newline[1] = '\n';
  t.s.newlineLength = 2;
  EXPECT_EQ(t.Expand("ab\ncd\n"), "ab\r\ncd\r\n");
  EXPECT_EQ(t.s.column, 4);
  EXPECT_EQ(t.s.outputChars, 8);

  t.s.indentation = 0;
  EXPECT_EQ(t.Expand("%%{3}ab%%"), "ababab");
  EXPECT_EQ(t.s.column, 6);
  EXPECT_EQ(t.s.outputChars, 6);
  EXPECT_EQ(t.Expand("%{0-120}"), "-120");
  EXPECT_EQ(t.s.column, 4);

  // Characters: a two- or three-byte sequence is one, a four-byte one two
  // UTF-16 units, continuation bytes none.
  EXPECT_EQ(t.Expand("\xC3\xA9\xE2\x9C\x90\xF0\x9F\x98\x80z"), "\xC3\xA9\xE2\x9C\x90\xF0\x9F\x98\x80z");
  EXPECT_EQ(t.s.outputChars, 5);
  EXPECT_EQ(t.s.column, 10);  // every byte is a column
}

// An output of `capacity` bytes at an indentation: what a template writes
// into it and the expander's answer (0 when it ran out of room).
struct SmallOutputCase {
  const char* what;
  int capacity;
  int indentation;
  const char* text;
  std::string out;
  int expanded;
};

TEST(MarkupTemplate, FullOutput) {
  // A number needs 12 free bytes, the list markers 8, a line feed the
  // newline and the indentation.
  const std::vector<SmallOutputCase> cases = {
      {"text is cut at the end of the output", 5, 0, "abcdefg", "abcde", 0},
      {"text that just fits", 5, 0, "abcde", "abcde", 1},
      {"a number with 11 free bytes", 11, 0, "%{1}", "", 0},
      {"a number with 12 free bytes", 12, 0, "%{1}", "1", 1},
      {"a list marker with 7 free bytes", 7, 0, "%L ", "", 0},
      {"a line feed without room for the indentation", 3, 3, "\n", "", 0},
      {"a line feed with room for the indentation", 3, 2, "\n", "\n", 1},
  };
  for (const SmallOutputCase& c : cases) {
    TemplateState t(c.capacity);
    t.s.indentation = c.indentation;
    int expanded = -1;
    EXPECT_EQ(t.Expand(c.text, &expanded), c.out) << c.what;
    EXPECT_EQ(expanded, c.expanded) << c.what;
  }

  // A repeated body that does not fit is not written at all.
  int expanded = -1;
  TemplateState ten(10);
  EXPECT_EQ(ten.Expand("%%{6}ab%%", &expanded), "");
  EXPECT_EQ(expanded, 0);
  EXPECT_EQ(ten.s.outputChars, 0);
  EXPECT_EQ(ten.Expand("%%{5}ab%%", &expanded), "ababababab");
  EXPECT_EQ(expanded, 1);

  // A null template writes nothing and succeeds.
  EXPECT_EQ(ExpandMarkupTemplate(nullptr, -1, '%', &ten.s), 1);
}

TEST(MarkupTemplate, EscapeCharacterAndLength) {
  TemplateState t;
  t.s.outputLength = 0;
  // Another escape character; the length bounds the template.
  EXPECT_EQ(ExpandMarkupTemplate("#{2*3}%{1}##{2}x##tail", 18, '#', &t.s), 1);
  EXPECT_EQ(std::string(t.s.output, t.s.outputLength), "6%{1}xx");
  // Without an escape character everything is text, NUL bytes included.
  t.s.outputLength = 0;
  EXPECT_EQ(ExpandMarkupTemplate("%{1}\0z", 6, 0, &t.s), 1);
  EXPECT_EQ(std::string(t.s.output, t.s.outputLength), std::string("%{1}\0z", 6));
}

}  // namespace
}  // namespace oxe
