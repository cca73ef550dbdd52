// The services through which hooks read and write a running markup
// conversion: what they report from inside a conversion, and how they
// append, insert, copy and clear output on a state of their own.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "markup_convert_support.h"
#include "typeset/markup/markup_char_hooks.h"
#include "typeset/markup/markup_services.h"
#include "typeset/markup/markup_state.h"

namespace oxe::test {
namespace {

std::vector<std::string>* g_seen = nullptr;

int RecordServices(int, int, int begin, const char* markup, int, int, MarkupState* s, void*) {
  if (!begin) return 0;
  std::vector<std::string>& seen = *g_seen;
  const std::string m = markup;
  if (m == "=") seen.push_back("heading " + std::to_string(GetMarkupHeadingLevel(s)));
  if (m == "#" || m == "*") {
    seen.push_back(std::string("markers ") + GetMarkupListMarkers(s) + " offset " +
                   std::to_string(GetMarkupSourceOffset(s)) + " output " + std::to_string(GetMarkupOutputLength(s)) +
                   "/" + std::to_string(GetMarkupOutputChars(s)));
  }
  if (m == "[[") {
    int offset = -1, length = -1;
    GetMarkupLinkTarget(s, &offset, &length);
    seen.push_back("target " + std::to_string(offset) + "+" + std::to_string(length));
  }
  if (m == "p") {
    const MarkupFormat* format = nullptr;
    uint32_t flags = 0;
    int size = 0;
    GetMarkupSettings(s, &format, &flags, &size);
    GetMarkupSettings(s, nullptr, nullptr, nullptr);
    char* output = nullptr;
    int length = -1;
    GetMarkupOutput(s, &output, &length);
    int scratchBytes = -1;
    char* scratch = GetMarkupScratch(s, &scratchBytes);
    seen.push_back("settings " + std::string(format->space) + std::to_string(flags) + " " + std::to_string(size) +
                   " " + std::to_string(GetMarkupFontSize(s)) + " scratch " + std::to_string(output - scratch) +
                   " " + std::to_string(scratchBytes) + " length " + std::to_string(length));
  }
  return 0;
}

TEST(MarkupServices, WhatHooksSeeDuringAConversion) {
  std::vector<std::string> seen;
  g_seen = &seen;
  MarkupFormat f = kMarkupTextFormat;
  f.space = "_";
  f.blockHook = RecordServices;
  f.inlineHook = RecordServices;
  // 32 source bytes in a work buffer of 400: the output half begins 200
  // bytes in, the scratch space after the source copy holds 168.
  const std::string source = "== H\n# a\n#* \xC3\xA9 b\n\n[[ target |t]]";
  ASSERT_EQ(source.size(), 32u);
  const MarkupResult r = ConvertMarkupText(source, &f, kMarkupNoDocument, "\n", 12, 400);
  g_seen = nullptr;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "heading 2",
                      "markers # offset 7 output 5/5",
                      "markers #* offset 12 output 10/10",
                      "settings _1 12 12 scratch 168 168 length 22",
                      "target 21+6",
                  }));
}

// A state with its own source and output, as a conversion sets them up.
class ServiceState {
 public:
  ServiceState(const char* source, int capacity) : out_(static_cast<size_t>(capacity)), source_(source) {
    s.format = &kMarkupHtmlFormat;
    s.output = out_.data();
    s.capacity = capacity;
    s.source = source_.data();
    s.sourceLength = static_cast<int>(source_.size());
    s.newline[0] = '\n';
    s.newlineLength = 1;
    s.escape = '%';
    s.line = 1;
    s.wrapScanFloor = -1;
  }
  std::string Output() const { return std::string(s.output, s.outputLength); }
  MarkupState s{};

 private:
  std::vector<char> out_;
  std::string source_;
};

TEST(MarkupServices, AppendAndInsert) {
  ServiceState t("", 8);
  t.s.column = 5;
  EXPECT_EQ(AppendMarkupText(&t.s, "ab\xC3\xA9", -1), 0);
  EXPECT_EQ(t.Output(), "ab\xC3\xA9");
  EXPECT_EQ(t.s.outputChars, 3);
  EXPECT_EQ(t.s.column, 0);
  EXPECT_EQ(AppendMarkupText(&t.s, nullptr, 3), 0);
  EXPECT_EQ(AppendMarkupText(&t.s, "12345", 5), 1);  // full: nothing written
  EXPECT_EQ(t.Output(), "ab\xC3\xA9");
  EXPECT_EQ(AppendMarkupText(&t.s, "xyzw", 2), 0);  // the length counts
  EXPECT_EQ(t.Output(), "ab\xC3\xA9xy");

  EXPECT_EQ(InsertMarkupText(&t.s, "-", -1, 2), 1);
  EXPECT_EQ(t.Output(), "ab-\xC3\xA9xy");
  EXPECT_EQ(InsertMarkupText(&t.s, "!", 1, 99), 1);  // past the end: appended
  EXPECT_EQ(t.Output(), "ab-\xC3\xA9xy!");
  EXPECT_EQ(t.s.outputChars, 7);
  EXPECT_EQ(InsertMarkupText(&t.s, "??", 2, 0), 0);  // full
  EXPECT_EQ(InsertMarkupText(&t.s, nullptr, 0, 0), 0);
  EXPECT_EQ(t.Output(), "ab-\xC3\xA9xy!");

  ClearMarkupOutput(&t.s);
  EXPECT_EQ(t.Output(), "");
  EXPECT_EQ(GetMarkupOutputChars(&t.s), 0);
}

TEST(MarkupServices, CopySource) {
  ServiceState t("a<b\xC3\xA9", 32);
  // Through the HTML character hook, two bytes.
  EXPECT_EQ(CopyMarkupSource(&t.s, 2, 1, 1), 0);
  EXPECT_EQ(t.Output(), "a&lt;");
  EXPECT_EQ(t.s.position, 2);
  // Raw, more than is left: up to the end.
  EXPECT_EQ(CopyMarkupSource(&t.s, 10, 1, 0), 0);
  EXPECT_EQ(t.Output(), "a&lt;b\xC3\xA9");
  EXPECT_EQ(t.s.position, 5);
  EXPECT_EQ(t.s.outputChars, 7);
  EXPECT_EQ(t.s.column, 0);
  // Skipped.
  t.s.position = 0;
  EXPECT_EQ(CopyMarkupSource(&t.s, 3, 0, 1), 0);
  EXPECT_EQ(t.s.position, 3);
  EXPECT_EQ(t.Output(), "a&lt;b\xC3\xA9");

  ServiceState small("<<<<", 6);
  // The second escape does not fit; what was written before stays.
  EXPECT_EQ(CopyMarkupSource(&small.s, 4, 1, 1), 1);
  EXPECT_EQ(small.Output(), "&lt;&l");
  ServiceState raw("abcd", 3);
  EXPECT_EQ(CopyMarkupSource(&raw.s, 4, 1, 0), 1);
  EXPECT_EQ(raw.Output(), "");
}

}  // namespace
}  // namespace oxe::test
