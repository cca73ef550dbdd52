// The hooks of a markup format as the converter calls them: structure,
// block and inline events with their levels, items, source offsets and
// lines; the position, math, target and variable hooks; the target prefix
// table; targets written after the text; and the answers that end a
// conversion (3 successfully, anything else at once).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "markup_convert_support.h"
#include "typeset/markup/markup_services.h"

namespace oxe::test {
namespace {

// Checks when the converter calls the hooks of a format, what it passes them and how their answers
// steer it. WithEventHooks copies a stock format and points its three event hooks at RecordHook,
// which adds one string per call to a Recorder. The recorder travels as a raw data pointer, so it
// must outlive the conversion, and since its events pile up, each conversion has its own. The
// later tests set single hooks as lambdas without captures, which reach their state only through
// that data pointer.
struct Recorder {
  std::vector<std::string> events;
  std::string stopAt;  // an event that answers `answer`
  int answer = 0;
};

// Turns a call into a string such as "B+* 1,0 @4:2": kind, + for begin or - for end, the markup,
// level, item for blocks only, then source offset and line. Tests that don't care about positions
// cut the string at " @".
int RecordHook(char kind, int level, int item, int begin, const char* markup, int offset, int line,
               MarkupState*, void* data) {
  auto* r = static_cast<Recorder*>(data);
  // The first piece has to be a std::string: adding a char to a string literal would only move a
  // pointer.
  std::string e = std::string(1, kind) + (begin ? "+" : "-") + markup + " " + std::to_string(level);
  if (kind == 'B') e += "," + std::to_string(item);
  e += " @" + std::to_string(offset) + ":" + std::to_string(line);
  r->events.push_back(e);
  // stopAt is compared as a prefix, so "I+**" matches at whatever offset it occurs. An empty
  // stopAt would be a prefix of every event, hence the extra test.
  return e.compare(0, r->stopAt.size(), r->stopAt) == 0 && !r->stopAt.empty() ? r->answer : 0;
}

// The three hooks share one data pointer, so the letter each lambda adds is the only trace of
// which hook was called. The base format stays unchanged because the copy is returned by value.
MarkupFormat WithEventHooks(const MarkupFormat& base, Recorder* recorder) {
  MarkupFormat f = base;
  f.structureHook = [](int l, int i, int b, const char* m, int o, int n, MarkupState* s, void* d) {
    return RecordHook('S', l, i, b, m, o, n, s, d);
  };
  f.blockHook = [](int l, int i, int b, const char* m, int o, int n, MarkupState* s, void* d) {
    return RecordHook('B', l, i, b, m, o, n, s, d);
  };
  f.inlineHook = [](int l, int i, int b, const char* m, int o, int n, MarkupState* s, void* d) {
    return RecordHook('I', l, i, b, m, o, n, s, d);
  };
  f.eventHookData = recorder;
  return f;
}

TEST(MarkupHooks, StructureBlockAndInlineEvents) {
  Recorder r;
  const MarkupFormat f = WithEventHooks(kMarkupTextFormat, &r);
  const MarkupResult result =
      ConvertMarkupText("= A\n* x **y**\n\n|a|=b\n== B\n[[u|v]]", &f, kMarkupNoDocument);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(r.events, (std::vector<std::string>{
                          "S+= 1 @0:1",   "B+= 1,0 @0:1",  "B-= 1,0 @3:1",   "S+* 1 @4:2",
                          "B+* 1,0 @4:2", "I+** -1 @8:2",  "I-** -1 @11:2",  "B-* 1,0 @14:3",
                          "S-* 1 @14:3",  "S+| 0 @15:4",   "B+| 0,0 @15:4",  "B-| 0,0 @17:4",
                          "B+|= 0,0 @17:4", "B-|= 0,0 @21:5", "S-| 0 @21:5",  "S+= 2 @21:5",
                          "B+= 2,0 @21:5", "B-= 2,0 @25:5", "B+p 0,0 @26:6", "I+[[ -1 @26:6",
                          "I-[[ -1 @31:6", "B-p 0,0 @33:6",
                      }));
}

// A heading first closes the open sections of its own level and deeper, innermost first: D closes
// 3 and 2 before it opens 2, and E closes 2 and 1.
TEST(MarkupHooks, SectionsOpenAndClose) {
  Recorder r;
  const MarkupFormat f = WithEventHooks(kMarkupTextFormat, &r);
  ASSERT_EQ(ConvertMarkupText("= A\n== B\n=== C\n== D\n= E", &f, kMarkupNoDocument).status, 0);
  std::vector<std::string> sections;
  for (const std::string& e : r.events)
    if (e[0] == 'S') sections.push_back(e.substr(0, e.find(" @")));
  // Sections still open at the end get no end call.
  EXPECT_EQ(sections, (std::vector<std::string>{"S+= 1", "S+= 2", "S+= 3", "S-= 3", "S-= 2", "S+= 2", "S-= 2",
                                                "S-= 1", "S+= 1"}));
}

TEST(MarkupHooks, ItemEventsStayPairedInNestedLists) {
  struct Case {
    const char* source;
    std::vector<std::string> events;
    // Stands last with a default so that a row can leave it out; only the "** x" row needs more.
    uint32_t flags = kMarkupNoDocument;
  };
  // An outer item stays open around its nested list: B-* 1,0 comes only after S-# 2. For the
  // nested terms, the first term ends and a level 1 definition opens before the inner term begins,
  // so that the inner list has a block to sit in.
  const Case cases[] = {
      {"* a\n*# b\n* c",
       {"S+* 1", "B+* 1,0", "S+# 2", "B+# 2,1", "B-# 2,1", "S-# 2", "B-* 1,0", "B+* 1,0", "B-* 1,0", "S-* 1"}},
      {"** x", {"S+* 1", "B+* 1,0", "S+* 2", "B+* 2,0", "B-* 2,0", "S-* 2", "B-* 1,0", "S-* 1"},
       kMarkupNoDocument | kMarkupNoBoldMark},
      {"; t\n;; u\n: d",
       {"S+; 1", "B+; 1,0", "S+; 2", "B-; 1,0", "B+;: 1,0", "B+; 2,0", "B-; 2,0", "B+;: 2,0", "B-;: 2,0",
        "S-; 2", "B-;: 1,0", "S-; 1"}},
      {"# a\n# b\n\n# c", {"S+# 1", "B+# 1,1", "B-# 1,1", "B+# 1,2", "B-# 1,2", "S-# 1", "S+# 1", "B+# 1,1",
                           "B-# 1,1", "S-# 1"}},
  };
  for (const Case& c : cases) {
    Recorder r;
    const MarkupFormat f = WithEventHooks(kMarkupHtmlFormat, &r);
    ASSERT_EQ(ConvertMarkupText(c.source, &f, c.flags).status, 0) << c.source;
    std::vector<std::string> events;
    for (const std::string& e : r.events) events.push_back(e.substr(0, e.find(" @")));
    EXPECT_EQ(events, c.events) << c.source;
  }
}

// The : before a term reports as ":", the ones after it as ";:". The second definition in a row
// begins without a term event in between. The formula is a block only because kMarkupMath is set.
TEST(MarkupHooks, OtherBlockEvents) {
  Recorder r;
  const MarkupFormat f = WithEventHooks(kMarkupTextFormat, &r);
  ASSERT_EQ(ConvertMarkupText("----\n{{{\nx\n}}}\n$$m$$\n: i\n\n; t\n: d\n: e", &f, kMarkupNoDocument | kMarkupMath)
                .status,
            0);
  std::vector<std::string> events;
  for (const std::string& e : r.events) events.push_back(e.substr(0, e.find(" @")));
  EXPECT_EQ(events, (std::vector<std::string>{"B+---- 0,0", "B----- 0,0", "B+{{{ 0,0", "B-{{{ 0,0", "B+$$ 0,0",
                                              "B-$$ 0,0", "S+: 1", "B+: 1,0", "B-: 1,0", "S-: 1", "S+; 1",
                                              "B+; 1,0", "B-; 1,0", "B+;: 1,0", "B-;: 1,0", "B+;: 1,0",
                                              "B-;: 1,0", "S-; 1"}));
}

TEST(MarkupHooks, AnswersThatEndTheConversion) {
  // 3 ends it successfully: the current token is finished, everything open
  // is closed and the document end written.
  Recorder stop;
  // Matches the begin of the first item, so the heading is already written, while x, y and z never
  // reach the output.
  stop.stopAt = "B+*";
  stop.answer = 3;
  MarkupFormat f = WithEventHooks(kMarkupDebugXmlFormat, &stop);
  MarkupResult r = ConvertMarkupText("= A\n* x\n* y\nz", &f, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.text,
            "<doc>\n<h l=\"1\" i=\"0\">A</h>\n<ul l=\"1\">\n <uli l=\"1\" i=\"0\"></uli l=\"1\" i=\"0\">\n"
            "</ul l=\"1\">\n</doc>\n");

  // Any other answer is returned at once, without output.
  Recorder abort;
  abort.stopAt = "I+**";
  abort.answer = 7;
  // The "a " converted before the stop is not seen either, since text is filled in only for status
  // 0. That the last event is the begin of the bold shows that no closing events follow.
  f = WithEventHooks(kMarkupTextFormat, &abort);
  r = ConvertMarkupText("a **b** c", &f, 0);
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.text, "");
  EXPECT_EQ(abort.events.back(), "I+** -1 @2:1");

  f = kMarkupTextFormat;
  // This hook has to move the position on itself, and it answers 5 when the byte it steps over is
  // a q.
  f.textCharHook = [](const char* source, int, int* position, MarkupState*, void*) {
    return source[(*position)++] == 'q' ? 5 : 0;
  };
  EXPECT_EQ(ConvertMarkupText("abc", &f, 0).status, 0);
  EXPECT_EQ(ConvertMarkupText("abqc", &f, 0).status, 5);
}

TEST(MarkupHooks, PositionHookSeesEveryCharacterOfRunningText) {
  std::vector<int> offsets;
  MarkupFormat f = kMarkupTextFormat;
  f.positionHook = [](int offset, MarkupState*, void* data) {
    static_cast<std::vector<int>*>(data)->push_back(offset);
    return 0;
  };
  f.positionHookData = &offsets;
  // The blank is a space template, not a character; "~*" is the '*'; the
  // target of a link without text is its text; preformatted lines are not
  // running text.
  ASSERT_EQ(ConvertMarkupText("a ~*b [[cd]]\n{{{\nxy\n}}}\n= h", &f, 0).status, 0);
  // The escaped star reports 3, its own offset, and not 2, that of the ~. The h of the heading at
  // 26 counts as running text; x and y at 17 and 18 are missing.
  EXPECT_EQ(offsets, (std::vector<int>{0, 3, 4, 8, 9, 26}));
}

TEST(MarkupHooks, MathHookGetsTheFormulas) {
  struct Formula {
    std::string text;
    int display;
  };
  std::vector<Formula> formulas;
  MarkupFormat f = kMarkupTextFormat;
  // The formula comes without its $$ marks and with a length. display is 0 inside a paragraph and
  // 1 for a formula between blocks. A formula that is never closed reaches to the end of the
  // source.
  f.mathHook = [](const char* text, int length, int display, MarkupState* state, void* data) {
    static_cast<std::vector<Formula>*>(data)->push_back({std::string(text, length), display});
    const std::string shown = "<" + std::string(text, length) + ">";
    return AppendMarkupText(state, shown.c_str(), -1);
  };
  f.mathHookData = &formulas;
  const MarkupResult r = ConvertMarkupText("a $$x^2$$ b\n\n$$y$$\n\n$$open", &f, kMarkupMath | kMarkupNoDocument);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.text, "a <x^2> b\n\n<y><open>");
  // Stops the test here if the count is wrong, because the lines below index the vector.
  ASSERT_EQ(formulas.size(), 3u);
  EXPECT_EQ(formulas[0].text, "x^2");
  EXPECT_EQ(formulas[0].display, 0);
  EXPECT_EQ(formulas[1].text, "y");
  EXPECT_EQ(formulas[1].display, 1);
  EXPECT_EQ(formulas[2].text, "open");
}

MarkupFormat AngleLinks() {
  MarkupFormat f = kMarkupTextFormat;
  f.linkBegin = "<";
  f.linkMiddle = "|";
  f.linkEnd = ">";
  f.imageBegin = "{";
  f.imageMiddle = "=";
  f.imageEnd = "}";
  // Static because the returned format keeps a pointer to the table. The null pair ends it. Both
  // entries fit "wiki:Page" and the first one wins, so "never" would appear if the order were
  // ignored.
  static const MarkupTargetPrefix kPrefixes[] = {{"wiki:", "W/"}, {"w", "never"}, {nullptr, nullptr}};
  f.targetPrefixes = kPrefixes;
  // Targets in capitals, through the services.
  f.targetHook = [](const char* target, int length, MarkupState* state, void*) {
    std::string upper(target, length);
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return AppendMarkupText(state, upper.c_str(), static_cast<int>(upper.size()));
  };
  return f;
}

TEST(MarkupHooks, TargetsPrefixesAndTargetsAfterText) {
  MarkupFormat f = AngleLinks();
  MarkupResult r = ConvertMarkupText("[[wiki:Page|x]] [[other]] {{i|a}}", &f, kMarkupNoDocument);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.text, "<W/PAGE|x> <OTHER|other> {I=a}\n\n");

  // Now the text comes first and the target follows the middle string. The image closes before the
  // link around it, so {a=I} is complete when the link adds its own U.
  f.linkTargetAfterText = 1;
  f.imageTargetAfterText = 1;
  // An image inside a link: each writes its own target when it closes.
  r = ConvertMarkupText("[[wiki:Page|x]] [[u|{{i|a}}]]", &f, kMarkupNoDocument);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.text, "<x|W/PAGE> <{a=I}|U>\n\n");

  // Target bytes without a hook are copied and counted by the character rule.
  f = AngleLinks();
  f.targetHook = nullptr;
  r = ConvertMarkupText("[[\xC3\xA9|x]]", &f, kMarkupNoDocument);
  EXPECT_EQ(r.text, "<\xC3\xA9|x>\n\n");
  // The two bytes of the accented letter count as one character: five for <, the letter, |, x and
  // >, and two for the newlines.
  EXPECT_EQ(r.chars, 7);
}

TEST(MarkupHooks, BreakHookChoosesWhereLinesBreak) {
  MarkupFormat f = kMarkupTextFormat;
  // The width is a limit only where a break is allowed. The second line runs to 12 bytes because
  // its first comma comes that late, and the answer 2 leaves the comma at the end of the line.
  f.wrapWidth = 10;
  // Only after a comma, keeping it.
  f.breakHook = [](const char* output, int, int index, MarkupState*, void*) { return output[index] == ',' ? 2 : 0; };
  MarkupResult r = ConvertMarkupText("aaa bbb,ccc ddd eee,fff", &f, kMarkupNoDocument);
  EXPECT_EQ(r.text, "aaa bbb,\nccc ddd eee,\nfff\n\n");
  // A hook that never breaks leaves the line whole.
  f.breakHook = [](const char*, int, int, MarkupState*, void*) { return 0; };
  r = ConvertMarkupText("aaa bbb ccc ddd eee", &f, kMarkupNoDocument);
  EXPECT_EQ(r.text, "aaa bbb ccc ddd eee\n\n");
}

}  // namespace
}  // namespace oxe::test
