// Markup shown in a styled text control, seen through a control that
// records its calls: the text, the base format over all of it, the formats
// run by run, links with their targets taken out of the text, insertion at
// the selection, and a failed conversion that calls nothing. Then the style
// run converter's limits and the run recorder's guards, and the UTF-16 and
// UTF-8 conversions that keep run positions text positions.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "markup_convert_support.h"
#include "typeset/markup/markup_services.h"
#include "typeset/markup/markup_state.h"
#include "typeset/markup/style_runs.h"
#include "typeset/markup/styled_text_control.h"

namespace oxe::test {
namespace {

std::string Narrow(const char16_t* text, int length) {
  std::string s;
  for (int k = 0; k < length; ++k) s += text[k] < 128 ? static_cast<char>(text[k]) : '?';
  return s;
}

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

class RecordingControl final : public StyledTextControl {
 public:
  std::vector<std::string> calls;
  int selectionStart = 0;

  int SelectionStart() override {
    calls.push_back("selection?");
    return selectionStart;
  }
  void ReplaceSelection(const char16_t* text, int length) override {
    calls.push_back("replace " + Narrow(text, length));
  }
  void SetText(const char16_t* text, int length) override { calls.push_back("text " + Narrow(text, length)); }
  void Select(int start, int end) override {
    calls.push_back("select " + std::to_string(start) + " " + std::to_string(end));
  }
  void GetDefaultCharFormat(StyledCharFormat* format) override {
    calls.push_back("default?");
    *format = StyledCharFormat{};
    format->mask = kCharFace | kCharSize;
    format->heightTwips = 200;
    std::snprintf(format->face, sizeof format->face, "Sans");
  }
  void SetSelectionCharFormat(const StyledCharFormat& f) override {
    std::string e = "char";
    if ((f.mask & kCharBold) != 0) e += (f.effects & kCharBold) != 0 ? " bold" : " -bold";
    if ((f.mask & kCharItalic) != 0) e += (f.effects & kCharItalic) != 0 ? " italic" : " -italic";
    if ((f.mask & kCharUnderline) != 0) e += (f.effects & kCharUnderline) != 0 ? " underline" : " -underline";
    if ((f.mask & kCharOffset) != 0) e += " offset " + std::to_string(f.offsetTwips);
    if ((f.mask & kCharFace) != 0) e += std::string(" face ") + f.face;
    if ((f.mask & kCharSize) != 0) e += " size " + std::to_string(f.heightTwips);
    calls.push_back(e);
  }
  void SetParagraphFormat(const StyledParaFormat& f) override {
    std::string e = "para";
    if ((f.mask & kParaIndentBy) != 0) e += " indent+" + std::to_string(f.indentTwips);
    if ((f.mask & kParaOffset) != 0) e += " offset " + std::to_string(f.offsetTwips);
    if ((f.mask & kParaAlignment) != 0) e += f.alignment == kParaAlignCenter ? " centre" : " left";
    calls.push_back(e);
  }
  void SetSelectionLink(const char16_t* target, int length) override {
    calls.push_back("link " + Narrow(target, length));
  }
};

std::vector<std::string> Show(const std::string& markup, bool links = false, bool insert = false,
                              const StyledCharFormat* base = nullptr, int* status = nullptr) {
  RecordingControl control;
  control.selectionStart = 4;
  const std::u16string text = Wide(markup);
  const int s = ShowMarkupInRichEdit(&control, text.data(), static_cast<int64_t>(text.size()), insert, base, links);
  if (status != nullptr) *status = s;
  return control.calls;
}

TEST(MarkupRichEdit, TextThenBaseFormatThenRunsThenSelectionAtTheStart) {
  EXPECT_EQ(Show("= Title\nSome **bold** text."),
            (std::vector<std::string>{
                "text Title\nSome bold text.\n", "default?", "select 0 22", "char face Sans size 200",
                "select 0 6", "char size 360", "para centre",  // the heading, level 1
                "select 6 22", "para indent+300 offset -300",   // the paragraph
                "select 11 15", "char bold",                   // "bold"
                "select 0 0",
            }));
}

TEST(MarkupRichEdit, FormatsOfEveryRunKind) {
  const std::vector<std::string> calls =
      Show("=== H\n//i// __u__ ^^p^^ ,,s,, ##m##\n{{{\npre\n}}}\n: in\n:: deeper\n\n* item\n\n; t\n: d\n\n|=h|c");
  const std::vector<std::string> runs(calls.begin() + 4, calls.end() - 1);
  EXPECT_EQ(runs, (std::vector<std::string>{
                      "select 0 2", "char size 280",  // level 3: no centring
                      "select 2 12", "para indent+300 offset -300",
                      "select 2 3", "char italic", "select 4 5", "char underline",
                      "select 6 7", "char offset 100", "select 8 9", "char offset -100",
                      "select 10 11", "char face Courier",
                      "select 12 16", "char face Courier",  // the preformatted block
                      "select 16 19", "para indent+900 offset -300",
                      "select 19 26", "para indent+1500 offset -300",
                      // the item, term and definition runs have no format; the term's bold has
                      "select 33 35", "char bold",
                      // a header cell's bold, then the cells' runs without a format
                      "select 37 39", "char bold",
                  }));
}

TEST(MarkupRichEdit, LinksLoseTheirTargetFromTheText) {
  // With links the target and "|" leave the text; runs after them move back.
  EXPECT_EQ(Show("a [[page.html|see]] **b**", true),
            (std::vector<std::string>{
                "text a see b\n", "default?", "select 0 8", "char face Sans size 200",
                "select 0 8", "para indent+300 offset -300",
                "select 2 5", "link page.html",
                "select 6 7", "char bold",
                "select 0 0",
            }));
  // Without, the link is plain text and its run has no format.
  EXPECT_EQ(Show("[[page.html|see]]"),
            (std::vector<std::string>{"text see\n", "default?", "select 0 4", "char face Sans size 200",
                                      "select 0 4", "para indent+300 offset -300", "select 0 0"}));
}

TEST(MarkupRichEdit, InsertAtTheSelectionWithTheCallersFormat) {
  StyledCharFormat base{};
  base.mask = kCharBold;
  EXPECT_EQ(Show("**x**", false, true, &base),
            (std::vector<std::string>{"selection?", "replace x\n", "select 4 6", "char -bold", "select 4 6",
                                      "para indent+300 offset -300", "select 4 5", "char bold", "select 0 0"}));
}

// A plug-in of the style-run format that writes more than the buffers may
// ever hold.
int Flood(const char*, int, const char*, int, MarkupState* state, void*) {
  const std::string text(4096, 'x');
  for (int k = 0; k < 64; ++k)
    if (const int status = AppendMarkupText(state, text.data(), static_cast<int>(text.size()))) return status;
  return 0;
}

TEST(StyleRunConverter, BuffersGrowUpToTheirLimit) {
  const MarkupPlugin table[] = {{"x", 0, Flood, nullptr}, {nullptr, 0, nullptr, nullptr}};
  MarkupFormat format = kMarkupStyleRunFormat;
  format.plugins = table;
  StyleRunConverter c;
  InitStyleRunConverter(&c, "<<x>>", -1);
  SetStyleRunFormat(&c, format);
  EXPECT_EQ(ConvertToStyleRuns(&c, nullptr, nullptr), 1);
  EXPECT_EQ(c.workSize, 66176);  // 1034 doubled six times, past 10 x 5 + 65536
  EXPECT_EQ(GetStyleRuns(&c), nullptr);
  FreeStyleRunConverter(&c);

  // Header cells of two bytes record two runs each: 20,000 of them fill the
  // run table up to its limit, and the display calls nothing.
  std::u16string cells;
  for (int k = 0; k < 20000; ++k) cells += u"|=";
  RecordingControl control;
  EXPECT_EQ(ShowMarkupInRichEdit(&control, cells.data(), -1, false, nullptr, false), kStyleRunTableFull);
  EXPECT_TRUE(control.calls.empty());
}

// The recorder behind a hook of a test format that opens more than the
// engine ever nests, or ends what it never opened.
int OpenTwenty(int level, int item, int begin, const char* markup, int offset, int line, MarkupState* state,
               void* table) {
  for (int k = 0; k < 20 && begin != 0; ++k)
    if (const int status = RecordStyleRun(level, item, 1, markup, offset, line, state, table)) return status;
  return 0;
}
int EndOnly(int level, int item, int, const char* markup, int offset, int line, MarkupState* state, void* table) {
  return RecordStyleRun(level, item, 0, markup, offset, line, state, table);
}

TEST(StyleRunConverter, TheRecorderRefusesAFullOpenStackAndUnbalancedEnds) {
  alignas(StyleRunTable) unsigned char block[sizeof(StyleRunTable) + 64 * sizeof(StyleRun)];
  auto* table = reinterpret_cast<StyleRunTable*>(block);
  *table = StyleRunTable{};
  table->capacity = 64;
  MarkupFormat f = kMarkupStyleRunFormat;
  f.blockHook = OpenTwenty;
  f.eventHookData = table;
  EXPECT_EQ(ConvertMarkupText("a", &f, kMarkupNoDocument).status, kStyleRunTableFull);
  EXPECT_EQ(table->openCount, 19);
  *table = StyleRunTable{};
  table->capacity = 64;
  f.blockHook = EndOnly;
  EXPECT_EQ(ConvertMarkupText("a", &f, kMarkupNoDocument).status, kStyleRunBadEnd);
}

TEST(StyleRunConverter, CodesOfHookStrings) {
  struct Case {
    int level;
    const char* markup;
    int code;
  };
  const Case cases[] = {{-1, "**", 1}, {-1, "//", 2}, {-1, "[[", 7}, {-1, "{{", 8}, {-1, "p", 0},
                        {0, "p", 11},  {1, "=", 12},  {0, "|=", 13}, {2, ";", 16}, {2, ";:", 17},
                        {1, ":", 18},  {0, "{{{", 6}, {0, "----", 11}, {0, "$$", 11}};
  for (const Case& c : cases) EXPECT_EQ(StyleRunCode(c.level, c.markup), c.code) << c.markup;
}

TEST(MarkupWideText, PairsAreOneSequenceBothWays) {
  const std::u16string text = u"a\u00e9\u20ac\U0001F600\xD800z";
  int64_t bytes = 0;
  char* utf8 = MarkupWideToUtf8(text.data(), static_cast<int64_t>(text.size()), &bytes);
  ASSERT_NE(utf8, nullptr);
  EXPECT_EQ(std::string(utf8, bytes), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xED\xA0\x80z");
  int64_t units = 0;
  char16_t* back = MarkupUtf8ToWide(utf8, bytes, &units);
  EXPECT_EQ(std::u16string(back, units), text);
  std::free(utf8);
  std::free(back);

  // What is no character: U+FFFD for each unit the engine counts for it.
  struct Case {
    const char* utf8;
    std::u16string wide;
  };
  const Case cases[] = {
      {"\xC3", u"\uFFFD"},                          // a lead at the end
      {"\xE2\x82z", u"\uFFFDz"},                    // a lead without its continuation
      {"\xF0z", u"\uFFFD\uFFFDz"},                  // a four-byte lead counts two
      {"\x80\xBFz\xFF", u"z"},                      // stray continuations count nothing
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD"},        // beyond U+10FFFF
  };
  for (const Case& c : cases) {
    char16_t* wide = MarkupUtf8ToWide(c.utf8, -1, &units);
    EXPECT_EQ(std::u16string(wide, units), c.wide) << c.utf8;
    int counted = 0;
    for (const char* p = c.utf8; *p != 0; ++p) counted += MarkupCharWeight(static_cast<unsigned char>(*p));
    EXPECT_EQ(units, counted);
    std::free(wide);
  }
}

}  // namespace
}  // namespace oxe::test
