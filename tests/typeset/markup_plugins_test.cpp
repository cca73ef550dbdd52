// Plug-in calls and text hooks of a markup format: which entry answers a
// call, what the entry's flags do to the block around it, output converted
// again (and how deep), the answers that end a conversion, and text hooks
// that are never offered their own replacement. The formats are HTML with a
// test table; flags 1 leave out the document begin and end.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "markup_convert_support.h"
#include "typeset/markup/markup_services.h"

namespace oxe::test {
namespace {

// What a test plug-in saw and what it does: writes `output` (or its
// content when `echo` is set) and answers `answer`.
struct Plugin {
  std::vector<std::string> calls;  // "word|content"
  std::string output;
  bool echo = false;
  int answer = 0;
  // Writes `output` only for the first `limit` calls, then `last`.
  int limit = -1;
  std::string last;
};

int RunPlugin(const char* word, int wordLength, const char* content, int contentLength, MarkupState* state,
              void* data) {
  auto* p = static_cast<Plugin*>(data);
  p->calls.push_back(std::string(word, wordLength) + "|" + std::string(content, contentLength));
  const bool past = p->limit >= 0 && static_cast<int>(p->calls.size()) > p->limit;
  const std::string text = p->echo ? std::string(content, contentLength) : past ? p->last : p->output;
  if (const int status = AppendMarkupText(state, text.data(), static_cast<int>(text.size()))) return status;
  return p->answer;
}

struct PluginFormat {
  explicit PluginFormat(const char* name, int32_t flags, Plugin* plugin) {
    table[0] = MarkupPlugin{name, flags, RunPlugin, plugin};
    table[1] = MarkupPlugin{nullptr, 0, nullptr, nullptr};
    format = kMarkupHtmlFormat;
    format.plugins = table;
  }
  MarkupPlugin table[2];
  MarkupFormat format;
};

MarkupResult ConvertWithFormat(const std::string& source, const MarkupFormat& format,
                               int workSize = -1) {
  return ConvertMarkupText(source, &format, kMarkupNoDocument, "\n", 0, workSize);
}

TEST(MarkupPlugins, EntriesAnswerByNameBracketsAndFlags) {
  struct Case {
    const char* what;
    const char* name;
    int32_t flags;
    const char* source;
    std::string out;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"a call begins a paragraph; the line end after it reads as a blank", "x", 0, "<<x\ny\n>>\nafter",
       "<p> after</p>\n", {"x|y"}},
      {"0x4: the call stands for a block of its own", "x", kPluginEndsBlock, "<<x\ny\n>>\nafter",
       "<p>after</p>\n", {"x|y"}},
      {"a name that only begins the word answers nothing", "x", 0, "a <<xy z>> b", "<p>a  b</p>\n", {}},
      {"0x1: the name may begin the word", "x", kPluginPrefixName, "a <<xy z>> b", "<p>a  b</p>\n", {"xy|z"}},
      {"without 0x8 the three-bracket form is not answered", "x", 0, "a <<<x y>>> b", "<p>a  b</p>\n", {}},
      {"0x8 answers the three-bracket form", "x", kPluginThreeBrackets, "a <<<x y>>> b", "<p>a  b</p>\n",
       {"x|y"}},
      {"0x8 does not answer the two-bracket form", "x", kPluginThreeBrackets, "a <<x y>> b", "<p>a  b</p>\n",
       {}},
      {"the block form has no word and vanishes", "x", 0, "<<\nx y\n>>\nafter", "<p>after</p>\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Plugin plugin;
    PluginFormat f(c.name, c.flags, &plugin);
    const MarkupResult r = ConvertWithFormat(c.source, f.format);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, c.out);
    EXPECT_EQ(plugin.calls, c.calls);
  }
}

TEST(MarkupPlugins, OutputConvertedAgainAndTheBlockAroundTheCall) {
  struct Case {
    const char* what;
    int32_t flags;
    const char* source;
    const char* output;
    std::string out;
  };
  const Case cases[] = {
      {"output is written as it is", 0, "a <<x>> c", "**b**", "<p>a **b** c</p>\n"},
      {"0x2: output is markup", kPluginOutputIsMarkup, "a <<x>> c", "**b**", "<p>a <b>b</b> c</p>\n"},
      {"0x2: blocks in the output", kPluginOutputIsMarkup | kPluginEndsBlock, "a\n<<x>>\nc", "= T\n",
       "<p>a</p>\n<h1>T</h1>\n<p>c</p>\n"},
      {"0x2 and 0x10: never converted again", kPluginOutputIsMarkup | kPluginKeepsBlockState, "a <<x>> c",
       "**b**", "<p>a **b** c</p>\n"},
      {"at a line start a call goes on in the text after a blank", 0, "a\n<<x>>b", "X", "<p>a Xb</p>\n"},
      {"0x10 at a line start: still at the line start", kPluginKeepsBlockState, "a\n<<x>>b", "X",
       "<p>aX b</p>\n"},
      {"0x10 between blocks: no paragraph", kPluginKeepsBlockState, "<<x>>", "X", "X"},
      {"0x4 in text ends the paragraph", kPluginEndsBlock, "a <<x>> b", "X", "<p>a </p>\nX<p>b</p>\n"},
      {"in a heading nothing changes", kPluginEndsBlock, "= a <<x>> b", "X", "<h1>a X b</h1>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Plugin plugin;
    plugin.output = c.output;
    PluginFormat f("x", c.flags, &plugin);
    const MarkupResult r = ConvertWithFormat(c.source, f.format);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, c.out);
  }
}

TEST(MarkupPlugins, AnAnswerEndsTheConversion) {
  Plugin plugin;
  plugin.output = "X";
  plugin.answer = 3;  // successfully: what is open is closed
  PluginFormat f("x", 0, &plugin);
  MarkupResult r = ConvertWithFormat("a **b <<x>> c**\n\nd", f.format);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.text, "<p>a <b>b X</b></p>\n");
  plugin.answer = 7;
  r = ConvertWithFormat("a <<x>> c", f.format);
  EXPECT_EQ(r.status, 7);
}

TEST(MarkupPlugins, ReconvertedOutputNeedsRoomForTheRestOfTheSource) {
  // 45 bytes of source in a work buffer of 90: the output of the call and
  // the rest of the source (50 bytes) do not fit in one half.
  Plugin plugin;
  plugin.output = "**bold** x";
  PluginFormat f("x", kPluginOutputIsMarkup, &plugin);
  const std::string source = "<<x>>" + std::string(40, 'a');
  EXPECT_EQ(ConvertWithFormat(source, f.format, 90).status, 1);
  const MarkupResult r = ConvertWithFormat(source, f.format, 200);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.text, "<p><b>bold</b> x" + std::string(40, 'a') + "</p>\n");
}

TEST(MarkupPlugins, SelfCallsEndSixteenLevelsDeep) {
  // Each call writes a call of itself: the 17th, inside output converted
  // sixteen times, is answered as a call without an entry.
  Plugin plugin;
  plugin.output = "<<x>>";
  PluginFormat f("x", kPluginOutputIsMarkup, &plugin);
  MarkupResult r = ConvertWithFormat("a <<x>> b", f.format);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.text, "<p>a  b</p>\n");
  EXPECT_EQ(plugin.calls.size(), 16u);

  // The 16th call is still made: its output shows.
  Plugin limited;
  limited.output = "<<x>>";
  limited.limit = 15;
  limited.last = "**end**";
  PluginFormat g("x", kPluginOutputIsMarkup, &limited);
  r = ConvertWithFormat("a <<x>> b", g.format);
  EXPECT_EQ(r.text, "<p>a <b>end</b> b</p>\n");
  // A call after the nested ones is at the top level again.
  plugin.calls.clear();
  r = ConvertWithFormat("<<x>> <<x>>", f.format);
  EXPECT_EQ(plugin.calls.size(), 32u);
}

// A text hook that replaces `from` by `to`.
struct Replacement {
  std::string from, to;
  int offers = 0;
};

int Replace(const char* source, int length, int* position, MarkupState* state, void* data) {
  auto* r = static_cast<Replacement*>(data);
  ++r->offers;
  const int p = *position;
  if (length - p < static_cast<int>(r->from.size()) || std::string(source + p, r->from.size()) != r->from) return 0;
  *position = p + static_cast<int>(r->from.size());
  AppendMarkupText(state, r->to.data(), static_cast<int>(r->to.size()));
  return 1;
}

struct HookFormat {
  HookFormat(Replacement* first, Replacement* second = nullptr) {
    hooks[0] = MarkupTextHook{Replace, first};
    hooks[1] = second != nullptr ? MarkupTextHook{Replace, second} : MarkupTextHook{nullptr, nullptr};
    hooks[2] = MarkupTextHook{nullptr, nullptr};
    format = kMarkupHtmlFormat;
    format.textHooks = hooks;
  }
  MarkupTextHook hooks[3];
  MarkupFormat format;
};

TEST(MarkupTextHooks, ReplacementsAreMarkupNotOfferedAgain) {
  Replacement bold{"@@", "**b**"};
  HookFormat f(&bold);
  EXPECT_EQ(ConvertWithFormat("x @@ y@@", f.format).text, "<p>x <b>b</b> y<b>b</b></p>\n");
  // Not with 0x40000, nor in preformatted lines.
  EXPECT_EQ(ConvertMarkupText("x @@", &f.format, kMarkupNoDocument | kMarkupNoPlugins).text, "<p>x @@</p>\n");
  EXPECT_EQ(ConvertWithFormat("{{{\n@@\n}}}", f.format).text, "<pre>\n@@\n</pre>\n");

  // A hook offered its own output would grow it for ever.
  Replacement doubling{"@", "@@"};
  HookFormat g(&doubling);
  EXPECT_EQ(ConvertWithFormat("a@b@", g.format).text, "<p>a@@b@@</p>\n");

  // The first hook that answers wins; the next is not asked there.
  Replacement first{"@", "1"}, second{"@", "2"};
  HookFormat h(&first, &second);
  EXPECT_EQ(ConvertWithFormat("@", h.format).text, "<p>1</p>\n");
  EXPECT_EQ(second.offers, 0);
}

TEST(MarkupTextHooks, TheRestOfTheSourceKeepsItsOffsets) {
  Replacement r{"@@", "= long heading\n"};
  HookFormat f(&r);
  std::vector<int> offsets;
  f.format.blockHook = [](int, int, int begin, const char* markup, int offset, int, MarkupState*, void* data) {
    if (begin != 0 && markup[0] == 'p') static_cast<std::vector<int>*>(data)->push_back(offset);
    return 0;
  };
  f.format.eventHookData = &offsets;
  EXPECT_EQ(ConvertWithFormat("@@x\n\nyz", f.format).text,
            "<h1>long heading</h1>\n<p>x</p>\n<p>yz</p>\n");
  EXPECT_EQ(offsets, (std::vector<int>{2, 5}));
}

TEST(MarkupTextHooks, OutputChangedBetweenReplacementsComesThroughWhole) {
  // Each replacement exchanges the halves of the work buffer; wrapping and
  // blanks taken back before a cell mark change output that an exchange
  // already copied. The result must be that of the replaced text.
  // The tokenizer looks ahead at the source as it stands, so the marks sit
  // where what follows them does not matter.
  std::string longText;
  for (int k = 0; k < 60; ++k) longText += "wo@rd" + std::to_string(k) + (k % 3 == 0 ? "@ " : " ");
  struct Case {
    const char* what;
    const MarkupFormat* format;
    std::string source;
    const char* to;
  };
  const Case cases[] = {
      {"wrapped text", &kMarkupTextFormat, longText, "Q"},
      {"wrapped text, replacements that vanish", &kMarkupTextFormat, longText, ""},
      {"blanks before cell marks", &kMarkupHtmlFormat, "|a @|b @ |c@\n|d@|", ""},
      {"list items", &kMarkupTextFormat, "* " + longText + "\n** @x @y", "QQ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Replacement r{"@", c.to};
    HookFormat f(&r);
    f.format = *c.format;
    f.format.textHooks = f.hooks;
    std::string replaced;
    for (char ch : c.source) replaced += ch == '@' ? std::string(c.to) : std::string(1, ch);
    const MarkupResult hooked = ConvertWithFormat(c.source, f.format);
    const MarkupResult plain = ConvertWithFormat(replaced, *c.format);
    ASSERT_EQ(hooked.status, 0);
    EXPECT_EQ(hooked.text, plain.text);
    EXPECT_EQ(hooked.chars, plain.chars);
  }
}

}  // namespace
}  // namespace oxe::test
