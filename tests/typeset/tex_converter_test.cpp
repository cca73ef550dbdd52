// The TeX converter below the builtin: the tokenizer and the readers, the
// flags no builtin passes alone, work areas of every size, the writer's
// templates, colours, column alignment and tree checks, and the UTF-8 output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "typeset/tex/mathml_writer.h"
#include "typeset/tex/tex_converter.h"
#include "typeset/tex/tex_tables.h"
#include "typeset/tex/tex_tokenizer.h"

namespace oxe {
namespace {

struct Conversion {
  int code = -1;
  std::string mathml;  // UTF-8, when the code is 0
  bool needsRoom = false;
};

template <typename Char>
Conversion ConvertTex(const std::basic_string<Char>& text, int flags, int32_t units,
                      TexTokenWriter writer = &WriteTexNodeMathML, int32_t skipUnits = 0) {
  std::vector<uint16_t> area(static_cast<size_t>(units + skipUnits));
  uint16_t* start = area.data() + skipUnits;
  const TexReader reader = sizeof(Char) == 1 ? &ReadUtf8Char : &ReadUtf16Char;
  Conversion out;
  out.code = ConvertTexToMathML(text.data(), static_cast<int32_t>(text.size()), reader, writer,
                                nullptr, flags, start, units);
  out.needsRoom = TexCodeNeedsRoom(start, units, out.code);
  if (out.code != kTexOk) return out;
  const char* utf8 = nullptr;
  int32_t count = 0;
  out.code = GetMathMLOutput(TexStateOf(start, units), &utf8, &count);
  if (out.code == kTexOk) {
    out.mathml.assign(utf8, static_cast<size_t>(count));
    EXPECT_EQ(utf8[count], '\0');
    EXPECT_GE(utf8, reinterpret_cast<const char*>(start));
    EXPECT_LE(utf8 + count + 1, reinterpret_cast<const char*>(start + units));
  }
  return out;
}

Conversion Convert8(const std::string& text, int flags = 7, int32_t units = 4096) {
  return ConvertTex(text, flags, units);
}

// --- Reading ---------------------------------------------------------------------------

struct TokenRow {
  const char* text;
  std::vector<uint32_t> tokens;  // characters; a control token has 0x10000 added
  int end;                       // the code that ends the row
};

constexpr uint32_t kControl = 0x10000;

TEST(TexTokenizer, Tokens) {
  const TokenRow rows[] = {
      {"a b\t\n\rc", {'a', 'b', 'c'}, kTexEnd},
      {"\\alpha2", {kControl + 0x03B1, '2'}, kTexEnd},
      {"\\le\\leq", {kControl + 0x2264, kControl + 0x2264}, kTexEnd},
      {"\\bot\\perp", {kControl + 0x22A5, kControl + 0x22A5}, kTexEnd},
      {"\\{\\}\\|\\\\", {kControl + 0xE018, kControl + 0xE019, kControl + 0x2016, kControl + 0xE01B}, kTexEnd},
      {"\\sp\\sb", {kControl + '^', kControl + '_'}, kTexEnd},
      {"\\,\\!\\:\\;\\quad\\qquad",
       {kControl + 0xE05E, kControl + 0xE05F, kControl + 0xE060, kControl + 0xE061, kControl + 0xE062,
        kControl + 0xE063},
       kTexEnd},
      {"\\frac\\sqrt\\end", {kControl + 0xE006, kControl + 0xE048, kControl + 0xE04F}, kTexEnd},
      {"\\lbrace{", {kControl + '{', '{'}, kTexEnd},
      // The letters of a word end at the first other character, a blank
      // included; a control symbol is any one character.
      {"\\sin x", {kControl + 0xE039, 'x'}, kTexEnd},
      {"\\ x", {}, kTexUnknownControl},
      {"\\#", {}, kTexUnknownControl},
      {"\\Sin", {}, kTexUnknownControl},
      {"x\\", {'x'}, kTexTrailingBackslash},
      {"\\abcdefghijklmnopqrstuvwxyzabcd", {}, kTexUnknownControl},
      {"\\abcdefghijklmnopqrstuvwxyzabcde", {}, kTexTokenTooLarge},
      {"\xEE\x80\x80", {}, kTexInvalidToken},
      {"a\x01", {'a'}, kTexInvalidToken},
      {"\xC3\xA9\xE2\x82\xAC", {0x00E9, 0x20AC}, kTexEnd},
  };
  // A text of known length is read byte by byte where it is ASCII; a text
  // ended by a zero byte goes through the reader for every character. Both
  // give the same tokens.
  for (const TokenRow& row : rows) {
    for (const bool terminated : {false, true}) {
      SCOPED_TRACE(std::string(row.text) + (terminated ? " (terminated)" : ""));
      TexConverterState state{};
      state.text = row.text;
      state.textLength = terminated ? -1 : static_cast<int32_t>(std::strlen(row.text));
      state.reader = &ReadUtf8Char;
      std::vector<uint32_t> tokens;
      int code = kTexOk;
      for (int guard = 0; guard < 20; ++guard) {
        TexToken token{};
        code = NextTexToken(&state, &token);
        if (code != kTexOk) break;
        tokens.push_back(token.c + (token.control ? kControl : 0));
      }
      EXPECT_EQ(code, row.end);
      EXPECT_EQ(tokens, row.tokens);
    }
  }
}

// Control words are found through a hash of the names; the code must be the
// one of the first row with the name, the command table before the symbol
// table, and nothing else may match.
TEST(TexTables, ControlWordsGiveTheirFirstRow) {
  std::vector<std::pair<std::string, uint16_t>> firstRows;
  auto add = [&](const char* name, uint16_t code) {
    for (const auto& row : firstRows)
      if (row.first == name) return;
    firstRows.emplace_back(name, code);
  };
  int count = 0;
  const TexCommandRow* commands = TexCommandTable(&count);
  for (int i = 0; i < count; ++i) add(commands[i].name, commands[i].code);
  const TexSymbolRow* symbols = TexSymbolTable(&count);
  for (int i = 0; i < count; ++i)
    if (symbols[i].name != nullptr) add(symbols[i].name, symbols[i].code);
  auto lookUp = [](const std::string& name, uint16_t* code) {
    const std::vector<uint16_t> units(name.begin(), name.end());
    return LookUpTexControl(units.data(), static_cast<int>(units.size()), code);
  };
  for (const auto& [name, expected] : firstRows) {
    uint16_t code = 0;
    EXPECT_TRUE(lookUp(name, &code)) << name;
    EXPECT_EQ(code, expected) << name;
    // One unit more or less, or another case, is another name.
    for (const std::string& other : {name + "x", name.substr(0, name.size() - 1), std::string(1, '\x01') + name}) {
      uint16_t otherCode = 0;
      const bool known = std::any_of(firstRows.begin(), firstRows.end(),
                                     [&](const auto& row) { return row.first == other; });
      EXPECT_EQ(lookUp(other, &otherCode), known) << other;
    }
  }
  uint16_t code = 0;
  EXPECT_FALSE(lookUp("", &code));
  EXPECT_FALSE(lookUp("ALPHA", &code));
  const uint16_t wide[] = {'c', 'd', 'o', 't' + 0x100};
  EXPECT_FALSE(LookUpTexControl(wide, 4, &code));
}

TEST(TexReaders, Utf8) {
  struct Row {
    std::string bytes;
    std::vector<int> chars;  // characters read; -code for the code that ends the row
  };
  const Row rows[] = {
      {"A\x7F", {'A', 0x7F}},
      {"\xC3\xA9\xE2\x82\xAC", {0xE9, 0x20AC}},
      // Four bytes: both halves of the surrogate pair, one per call.
      {"\xF0\x9F\x98\x80x", {0xD83D, 0xDE00, 'x'}},
      {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
      // Not UTF-8: overlong, surrogates, stray continuation, beyond U+10FFFF,
      // cut off by the end.
      {"\xC0\x80", {-kTexInvalidToken}},
      {"\xE0\x80\x80", {-kTexInvalidToken}},
      {"\xED\xA0\x80", {-kTexInvalidToken}},
      {"a\x80", {'a', -kTexInvalidToken}},
      {"\xF4\x90\x80\x80", {-kTexInvalidToken}},
      {"\xE2\x82", {-kTexInvalidToken}},
      {"\xF0\x9F\x98", {-kTexInvalidToken}},
      {"\xFF", {-kTexInvalidToken}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    int32_t position = 0;
    std::vector<int> got;
    for (int guard = 0; guard < 10; ++guard) {
      uint16_t c = 0;
      const int answer = ReadUtf8Char(row.bytes.data(), static_cast<int32_t>(row.bytes.size()), &position, &c);
      if (answer == kTexReadEnd) break;
      if (answer != kTexReadChar) {
        got.push_back(-answer);
        break;
      }
      got.push_back(c);
    }
    EXPECT_EQ(got, row.chars);
  }
  // Length -1: the text ends at a zero byte, also inside a sequence.
  int32_t position = 0;
  uint16_t c = 0;
  EXPECT_EQ(ReadUtf8Char("a", -1, &position, &c), kTexReadChar);
  EXPECT_EQ(ReadUtf8Char("a", -1, &position, &c), kTexReadEnd);
  position = 0;
  EXPECT_EQ(ReadUtf8Char("\xE2\x82", -1, &position, &c), kTexInvalidToken);
}

TEST(TexReaders, Utf16) {
  const uint16_t text[] = {'a', 0xD800, 0};
  int32_t position = 0;
  uint16_t c = 0;
  EXPECT_EQ(ReadUtf16Char(text, -1, &position, &c), kTexReadChar);
  EXPECT_EQ(ReadUtf16Char(text, -1, &position, &c), kTexReadChar);
  EXPECT_EQ(c, 0xD800);
  EXPECT_EQ(ReadUtf16Char(text, -1, &position, &c), kTexReadEnd);
  // With a length a zero unit is a character, which no formula may hold: it
  // would end the MathML text early.
  position = 0;
  EXPECT_EQ(ReadUtf16Char(text, 3, &position, &c), kTexReadChar);
  EXPECT_EQ(ConvertTex(std::u16string(u"x\0y", 3), 0, 4096).code, kTexInvalidToken);
}

// --- Flags ---------------------------------------------------------------------------

TEST(TexConverter, EachFlagAlone) {
  struct Row {
    const char* tex;
    int flags;
    const char* mathml;
    int code = kTexOk;
  };
  const Row rows[] = {
      // 2: the root's radicand first.
      {"\\root 3 \\of x", 0, "<mroot><mn>3</mn><mi>x</mi></mroot>"},
      {"\\root 3 \\of x", 2, "<mroot><mi>x</mi><mn>3</mn></mroot>"},
      // 4: base, subscript, superscript; the tree keeps the superscript first.
      {"x_i^2", 0, "<msubsup><mi>x</mi><mn>2</mn><mi>i</mi></msubsup>"},
      {"x^2_i", 0, "<msubsup><mi>x</mi><mn>2</mn><mi>i</mi></msubsup>"},
      {"x_i^2", 4, "<msubsup><mi>x</mi><mi>i</mi><mn>2</mn></msubsup>"},
      {"x_{ab}^{cd}", 4,
       "<msubsup><mi>x</mi><mrow><mi>a</mi><mo>&it;</mo><mi>b</mi></mrow><mrow><mi>c</mi><mo>&it;</mo>"
       "<mi>d</mi></mrow></msubsup>"},
      {"\\sum_i^n", 0, "<munderover><mrow><mo>&sum;</mo></mrow><mi>n</mi><mi>i</mi></munderover>"},
      {"\\sum_i^n", 4, "<munderover><mrow><mo>&sum;</mo></mrow><mi>i</mi><mi>n</mi></munderover>"},
      // 8: named functions take their limits at the side, large operators not.
      {"\\max_x", 0, "<munder><mi>max</mi><mi>x</mi></munder>"},
      {"\\max_x", 8, "<msub><mi>max</mi><mi>x</mi></msub>"},
      {"\\max\\limits_x", 8, "<munder><mi>max</mi><mi>x</mi></munder>"},
      {"\\prod_x", 8, "<munder><mrow><mo>&prod;</mo></mrow><mi>x</mi></munder>"},
      // 1: '$' delimits the formula; without it a '$' is refused.
      {"$x$", 1, "<mi>x</mi>"},
      {"$x$", 0, "", kTexUnexpectedDollar},
      {"x^$", 0, "", kTexUnexpectedDollar},
      {"x^$", 1, "", kTexMissingArgument},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.tex) + " flags " + std::to_string(row.flags));
    const Conversion c = Convert8(row.tex, row.flags);
    EXPECT_EQ(c.code, row.code);
    EXPECT_EQ(c.mathml, row.mathml);
  }
}

// --- Work areas ---------------------------------------------------------------------

TEST(TexConverter, SmallestWorkArea) {
  EXPECT_EQ(Convert8("x", 7, 255).code, kTexInitError);
  EXPECT_TRUE(Convert8("x", 7, 255).needsRoom);
  EXPECT_EQ(Convert8("x", 7, 256).mathml, "<mi>x</mi>");
  // An area that does not start on an 8-byte boundary.
  EXPECT_EQ(ConvertTex(std::string("x+y"), 7, 300, &WriteTexNodeMathML, 1).mathml,
            "<mrow><mi>x</mi><mo>+</mo><mi>y</mi></mrow>");
}

// In every area a formula either converts to the same text or fails with a
// code that more room would take away (7 from GetMathMLOutput included):
// never another code, never a cut text.
TEST(TexConverter, EveryAreaSize) {
  const std::string formulas[] = {
      "\\frac{a_{i}^{2}\\cdot b_i + \\sqrt{x}}{\\left( 1 - \\alpha \\right)} = \\sum_{k=1}^{n} k!",
      "\\begin{array}{lr} a & b \\\\ \\hbox{text} & {\\color{red} c} \\end{array}",
      "x^{x^{x^{x^{x^{x^{x^{x}}}}}}}",
      // Fonts, colours and escapes, written unit by unit near the end of
      // the room and by whole runs before it.
      "{\\bf x} + {\\color{red} y < z} + {\\rm d} > \\hbox{\"q\"}",
  };
  for (const std::string& tex : formulas) {
    SCOPED_TRACE(tex);
    const Conversion roomy = Convert8(tex, 7, 1 << 16);
    ASSERT_EQ(roomy.code, kTexOk);
    int working = 0;
    for (int32_t units = 256; units < 4096; ++units) {
      const Conversion c = Convert8(tex, 7, units);
      if (c.code == kTexOk) {
        EXPECT_EQ(c.mathml, roomy.mathml) << units;
        ++working;
      } else {
        EXPECT_TRUE(c.needsRoom || c.code == kTexStackOverflow) << units << ": " << c.code;
      }
    }
    EXPECT_GT(working, 0);
  }
}

// --- Writing ---------------------------------------------------------------------------

std::string Expand(const char16_t* pattern, const std::u16string& text, int font, bool same,
                   uint32_t colour, int32_t room = 200, int* code = nullptr) {
  std::vector<uint16_t> out(static_cast<size_t>(room) + 1, 0xFFFF);
  int32_t position = 0;
  const int c = ExpandMathMLTemplate(pattern, reinterpret_cast<const uint16_t*>(text.data()),
                                     static_cast<int>(text.size()), font, same, colour, nullptr,
                                     out.data(), room, &position);
  if (code) *code = c;
  EXPECT_LE(position, room);
  EXPECT_EQ(out[static_cast<size_t>(room)], 0xFFFF) << "written beyond the room";
  std::string s;
  for (int32_t i = 0; i < position; ++i) s += static_cast<char>(out[static_cast<size_t>(i)]);
  return s;
}

TEST(MathMLTemplates, ColoursFontsAndEscapes) {
  struct Row {
    uint32_t colour;
    bool same;
    int font;
    const char* out;
  };
  const Row rows[] = {
      {0x000000FF, true, 0, "<mi>x</mi>"},
      {0xFF0000FF, false, 0, "<mi mathcolor=\"red\">x</mi>"},
      {0x00FFFFFF, false, 0, "<mi mathcolor=\"aqua\">x</mi>"},
      {0x112233FF, false, 0, "<mi mathcolor=\"#123\">x</mi>"},
      {0x123456FF, false, 0, "<mi mathcolor=\"#123456\">x</mi>"},
      {0xFFEEDD00, false, 0, "<mi mathcolor=\"#fed\">x</mi>"},
      {0xFF000080, false, 0, "<mi mathcolor=\"#f00\">x</mi>"},
      {0x000000FF, true, 1, "<mi mathvariant=\"normal\">x</mi>"},
      {0x000000FF, true, 2, "<mi mathvariant=\"bold\">x</mi>"},
      {0x000000FF, true, 3, "<mi mathvariant=\"italic\">x</mi>"},
      {0x000000FF, true, 4, "<mi>x</mi>"},
      {0xFF0000FF, false, 2, "<mi mathvariant=\"bold\" mathcolor=\"red\">x</mi>"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Expand(u"<mi%f%c>$</mi>", u"x", row.font, row.same, row.colour), row.out) << row.out;
  // The node text: the characters that end an element or an attribute value
  // are escaped, an ampersand is not (ready-made entities pass).
  EXPECT_EQ(Expand(u"$", u"<&amp;>\"", 0, true, 0), "&lt;&amp;&gt;&quot;");
  // A template that does not fit stops at the room.
  int code = -1;
  EXPECT_EQ(Expand(u"<mi>$</mi>", u"x", 0, true, 0, 10, &code), "<mi>x</mi>");
  EXPECT_EQ(code, kTexOk);
  EXPECT_EQ(Expand(u"<mi>$</mi>", u"x", 0, true, 0, 9, &code), "<mi>x</mi");
  EXPECT_EQ(code, kTexWriteOutOfMemory);
  EXPECT_EQ(Expand(u"$", u"<", 0, true, 0, 3, &code), "&lt");
  EXPECT_EQ(code, kTexWriteOutOfMemory);
}

// The writer finds rows through an index; it must give the row the rule
// gives: the first whose key is the kind or -1 and whose character is 0 or
// the node's one character.
TEST(MathMLTemplates, IndexGivesTheFirstMatchingRow) {
  auto byRule = [](int kind, const std::vector<uint16_t>& text) -> const MathMLTemplateRow* {
    for (const MathMLTemplateRow* row = MathMLTemplateTable(); row->key != -2; ++row)
      if ((row->key == kind || row->key == -1) &&
          (row->character == 0 || (text.size() == 1 && text[0] == row->character)))
        return row;
    return nullptr;
  };
  std::vector<std::vector<uint16_t>> texts = {{}, {'a', 'b'}, {'x'}, {'<'}, {'>'}, {'/'}, {'\\'},
                                              {0x2211}, {0x222B}, {0x2A06}, {0x22C0}, {0xE0FF}};
  for (uint16_t c = 0xE000; c < 0xE090; ++c) texts.push_back({c});
  for (int kind = 0; kind < 32; ++kind)
    for (const auto& text : texts)
      EXPECT_EQ(FindMathMLTemplateRow(kind, text.data(), static_cast<int>(text.size())), byRule(kind, text))
          << "kind " << kind << " text " << (text.empty() ? 0 : text[0]);
}

std::string MtableTag(char letter, std::vector<uint16_t> text, int* code = nullptr) {
  uint16_t out[64];
  int32_t position = 0;
  const int c = WriteMtableTag(letter, text.data(), static_cast<int>(text.size()), out, 64, &position);
  if (code) *code = c;
  return std::string(out, out + position);
}

std::vector<uint16_t> Masks(uint32_t left, uint32_t right, uint32_t first = 0) {
  return {uint16_t(first), uint16_t(first >> 16), uint16_t(left), uint16_t(left >> 16),
          uint16_t(right), uint16_t(right >> 16)};
}

TEST(MathMLTemplates, ColumnAlignment) {
  EXPECT_EQ(MtableTag('B', Masks(0b001, 0b100)), "<mtable columnalign=\"left center right\">");
  EXPECT_EQ(MtableTag('B', Masks(0, 0)), "<mtable>");
  EXPECT_EQ(MtableTag('B', Masks(0b01, 0)), "<mtable columnalign=\"left\">");
  EXPECT_EQ(MtableTag('B', Masks(0, 0b10)), "<mtable columnalign=\"center right\">");
  EXPECT_EQ(MtableTag('B', Masks(0b10000, 0)), "<mtable columnalign=\"center center center center\">");
  EXPECT_EQ(MtableTag('B', Masks(0b1, 0b1)), "<mtable columnalign=\"left\">");
  EXPECT_EQ(MtableTag('B', Masks(1, 0, 1)), "");
  EXPECT_EQ(MtableTag('E', Masks(1, 0)), "</mtable>");
  int code = -1;
  EXPECT_EQ(MtableTag('B', {0, 0}, &code), "");
  EXPECT_EQ(code, kTexConversionError);
  // Through the converter: the array's column letters by position.
  EXPECT_EQ(Convert8("\\begin{array}{ccccl} x \\end{array}").mathml,
            "<mtable columnalign=\"center center center center\"><mtr><mtd><mi>x</mi></mtd></mtr></mtable>");
  EXPECT_EQ(Convert8("\\begin{array}{l|r} x \\end{array}").mathml,
            "<mtable columnalign=\"left center right\"><mtr><mtd><mi>x</mi></mtd></mtr></mtable>");
}

// A tree laid out by hand: a node with its text and children.
std::vector<uint16_t> Node(int kind, std::vector<uint16_t> text,
                           std::vector<std::vector<uint16_t>> children = {}) {
  std::vector<uint16_t> node(kTexNodeHeaderUnits);
  node[2] = static_cast<uint16_t>(kind | (16 << kTexPrecedenceShift));
  node[4] = 0x00FF;  // black
  node[6] = static_cast<uint16_t>(text.size());
  node.insert(node.end(), text.begin(), text.end());
  for (const auto& child : children) node.insert(node.end(), child.begin(), child.end());
  node[0] = static_cast<uint16_t>(node.size());
  node[1] = static_cast<uint16_t>(node.size() >> 16);
  return node;
}

struct Written {
  int code;
  std::string mathml;
};

Written WriteTree(const std::vector<uint16_t>& tree, int flags = 0,
                  TexTokenWriter writer = &WriteTexNodeMathML) {
  const int32_t units = static_cast<int32_t>(tree.size()) * 8 + 4096;
  std::vector<uint16_t> area(static_cast<size_t>(units));
  TexConverterState* state = TexStateOf(area.data(), units);
  const int32_t stateUnits = static_cast<int32_t>((sizeof(TexConverterState) + 7) / 8 * 4);
  state->writer = writer;
  state->flags = flags;
  state->nodeOffset = stateUnits;
  state->nodeAreaUnits = units - stateUnits - 8;
  state->nodeUnitsUsed = static_cast<int32_t>(tree.size());
  std::copy(tree.begin(), tree.end(), TexNodeArea(state));
  Written w{WriteTexTree(state, 0, 0x000000FF), ""};
  if (w.code != kTexOk) return w;
  const char* utf8 = nullptr;
  int32_t count = 0;
  w.code = GetMathMLOutput(state, &utf8, &count);
  if (w.code == kTexOk) w.mathml.assign(utf8, static_cast<size_t>(count));
  return w;
}

TEST(MathMLWriter, TreesItRefuses) {
  const auto x = Node(kTexIdentifier, {'x'});
  EXPECT_EQ(WriteTree(Node(kTexPrefix, {'-'}, {x})).mathml, "<mrow><mo>-</mo><mi>x</mi></mrow>");
  // A macro parameter has no template.
  EXPECT_EQ(WriteTree(Node(kTexParameter, {'1'})).code, kTexConversionError);
  EXPECT_EQ(Convert8("#1").code, kTexConversionError);
  // An empty marker reaches the writer as step 5, which the default writer
  // has no row for.
  EXPECT_EQ(WriteTree(Node(kTexPrefix, {'-'}, {{2, 0}})).code, kTexConversionError);
  // Sizes that do not add up.
  auto bad = Node(kTexPrefix, {'-'}, {x});
  bad[kTexNodeHeaderUnits + 1] = 6;  // the child's size falls short of the parent's end
  EXPECT_EQ(WriteTree(bad).code, kTexInternalError);
  auto longText = Node(kTexIdentifier, {'x'});
  longText[6] = 5;
  EXPECT_EQ(WriteTree(longText).code, kTexInternalError);
  auto tooSmall = Node(kTexPrefix, {'-'}, {x});
  tooSmall[kTexNodeHeaderUnits + 1] = 3;
  EXPECT_EQ(WriteTree(tooSmall).code, kTexInternalError);
}

TEST(MathMLWriter, DepthLimit) {
  // A chain of prefix operators: 1000 levels are written, 1001 are refused.
  for (const int levels : {1000, 1001}) {
    std::vector<uint16_t> tree = Node(kTexIdentifier, {'x'});
    for (int i = 1; i < levels; ++i) tree = Node(kTexPrefix, {'-'}, {tree});
    const Written w = WriteTree(tree);
    if (levels == 1000) {
      EXPECT_EQ(w.code, kTexOk);
      EXPECT_EQ(w.mathml.size(), 999 * std::string("<mrow><mo>-</mo></mrow>").size() + 10);
    } else {
      EXPECT_EQ(w.code, kTexStackOverflow);
    }
  }
}

TEST(MathMLWriter, Utf8Output) {
  EXPECT_EQ(Convert8("\xC3\xA9").mathml, "<mi>\xC3\xA9</mi>");
  EXPECT_EQ(Convert8("\xE2\x82\xAC").mathml, "<mi>\xE2\x82\xAC</mi>");
  // A pair read from four bytes is written as four bytes again; a lone
  // surrogate (possible only in \hbox text of 16-bit input) as U+FFFD.
  EXPECT_EQ(Convert8("\\hbox{\xF0\x9F\x98\x80}").mathml, "<mtext>\xF0\x9F\x98\x80</mtext>");
  EXPECT_EQ(ConvertTex(std::u16string(u"\\hbox{\xD83D\xDE00}"), 7, 4096).mathml,
            "<mtext>\xF0\x9F\x98\x80</mtext>");
  EXPECT_EQ(ConvertTex(std::u16string(u"\\hbox{\xDE00\xD83D}"), 7, 4096).mathml,
            "<mtext>\xEF\xBF\xBD\xEF\xBF\xBD</mtext>");
  // No room left for the bytes behind the text: 7, which more room takes away.
  std::string euros;
  for (int i = 0; i < 100; ++i) euros += "\xE2\x82\xAC";
  const std::string tex = "\\hbox{" + euros + "}";
  bool sawShortOutput = false;
  for (int32_t units = 256; units < 800; ++units) {
    const Conversion c = Convert8(tex, 7, units);
    if (c.code == kTexOk) {
      EXPECT_EQ(c.mathml, "<mtext>" + euros + "</mtext>");
    } else {
      EXPECT_TRUE(c.code == kTexStackOverflow || c.needsRoom) << c.code;
      sawShortOutput = sawShortOutput || (c.code == kTexStackOverflow && !c.needsRoom);
    }
  }
  EXPECT_TRUE(sawShortOutput);
}

TEST(TexConverter, Messages) {
  EXPECT_STREQ(TexErrorMessage(0), "OK");
  EXPECT_STREQ(TexErrorMessage(7), "Stack overflow");
  EXPECT_STREQ(TexErrorMessage(32), "Write out-of-memory error");
  EXPECT_STREQ(TexErrorMessage(35), "Not implemented");
  EXPECT_STREQ(TexErrorMessage(36), "???");
  EXPECT_STREQ(TexErrorMessage(-1), "???");
}

}  // namespace
}  // namespace oxe
