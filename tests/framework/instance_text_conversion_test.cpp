// The version and help of an instance converted from wiki markup for the
// host: the format each conversion letter picks, the line end of the
// framework's setting, the font size, growth of the block when the free
// space is too small for the conversion, and the stored text when it cannot
// grow.
#include <cmath>
#include <string>
#include <vector>

#include "engine/values/stack_ops.h"
#include "framework/instances/instance_records.h"
#include "framework/instances/instance_texts.h"
#include "framework/status.h"
#include "support/markup_html_head.h"
#include "tests/framework/app_fixture.h"

namespace oxe {
namespace {

using test::AppFramework;
using test::kHtmlHead;
using test::WithHtmlHeadPlaceholder;

// Each expected RTF text starts with this font table. In the cases below the body paragraphs
// select font 0 and the heading font 1.
const std::string kRtfHead =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss Helvetica;}{\\f2\\fmodern Courier;}}\n";

// A new record alone cannot take texts; the history has to be reset first. The order of the two
// steps matters, since the history belongs to the ID that creation hands out.
int32_t StartedInstance(AppFramework& app) {
  int32_t id = -1;
  EXPECT_EQ(app.Do([&](FrameworkContext* c) { return CreateInstanceRecord(c, &id); }), 0);
  // Starting gives the instance its history, where stored texts live.
  EXPECT_EQ(app.Do([&](FrameworkContext* c) { return ResetHistory(FrameworkVariableStore(c), id); }), 0);
  return id;
}

// The letters 't' and 'v' pick title and version, and anything else stores the help. The helper
// returns void because ASSERT_EQ needs that; a failure leaves only the helper, and the calling
// test goes on.
void StoreText(AppFramework& app, int32_t id, char which, const std::string& text) {
  ASSERT_EQ(app.Do([&](FrameworkContext* c) {
    if (which == 't') return SetInstanceTitle(c, id, text.data(), static_cast<int32_t>(text.size()));
    if (which == 'v') return SetInstanceVersion(c, id, text.data(), static_cast<int32_t>(text.size()));
    return SetInstanceHelp(c, id, text.data(), static_cast<int32_t>(text.size()));
  }),
            0);
}

// Only the size is of interest, but the query also hands out the address of the free space, so it
// gets a place to write it.
int FreeDataBytes(AppFramework& app) {
  int bytes = 0;
  void* address = nullptr;
  GetFreeDataSpace(app.interp(), &bytes, &address);
  return bytes;
}

struct ConversionCase {
  const char* what;
  char which;
  char conversion;
  double fontSize;
  int32_t lineEndMode;
  std::string out;  // an HTML document begin as kHtmlHead
};

// The texts are stored once and then read in each format in turn, so the cases also show that a
// conversion leaves the stored wiki text unchanged for the next one.
TEST(InstanceTextConversion, EachLetterPicksItsFormat) {
  const std::string help = "= Orbit\nDrag the **planet**.";
  // The single line break inside the version is no paragraph end: the converted forms join the two
  // lines with a space, and only the form as stored keeps the break.
  const std::string version = "Version **2**\nof //Orbit//";
  // RTF counts font sizes in half points: 12 points give fs24 for the body and, at one and a half
  // times that, fs36 for the heading. A size of 0 or NaN falls back to 10 points, so fs20 and
  // fs30. HTML writes the size in points with the heading at three times the body, 30pt for 10pt,
  // and leaves the style out when the size is 0.
  const std::vector<ConversionCase> cases = {
      {"help as stored", 'h', 'n', 10, 1, help},
      {"help as text", 'h', 't', 10, 1, "   Orbit\n\nDrag the planet.\n\n"},
      {"any other letter is text", 'h', 'x', 10, 1, "   Orbit\n\nDrag the planet.\n\n"},
      {"version as compact text", 'v', 't', 10, 1, "Version 2 of Orbit\n"},
      {"version as stored", 'v', 'n', 10, 1, version},
      {"help as HTML with a font size", 'h', 'h', 10, 1,
       kHtmlHead + "<h1 style=\"font-size:30pt\">Orbit</h1>\n<p style=\"font-size:10pt\">Drag the <b>planet</b>.</p>\n"
                   "</body>\n</html>\n"},
      {"help as HTML without a font size", 'h', 'h', 0, 1,
       kHtmlHead + "<h1>Orbit</h1>\n<p>Drag the <b>planet</b>.</p>\n</body>\n</html>\n"},
      {"version as HTML", 'v', 'h', 0, 1, kHtmlHead + "<p>Version <b>2</b> of <i>Orbit</i></p>\n</body>\n</html>\n"},
      {"help as RTF at the default size", 'h', 'r', 0, 1,
       kRtfHead + "{\\pard\\sb400\\li60\\sa40\\qc\\f1\\fs30\\b Orbit\\par}\n"
                  "{\\pard\\sb80\\li60\\qj\\fi160\\f0\\fs20 Drag the {\\b planet}.\\par}\n\n}\n"},
      {"help as RTF at 12 points", 'h', 'r', 12, 1,
       kRtfHead + "{\\pard\\sb400\\li60\\sa40\\qc\\f1\\fs36\\b Orbit\\par}\n"
                  "{\\pard\\sb80\\li60\\qj\\fi160\\f0\\fs24 Drag the {\\b planet}.\\par}\n\n}\n"},
      {"a size that is no number means the default", 'v', 'r', std::nan(""), 1,
       kRtfHead + "{\\pard\\sb80\\li60\\qj\\fi160\\f0\\fs20 Version {\\b 2} of {\\i Orbit}\\par}\n\n}\n"},
      {"line end mode 2: CR LF", 'h', 't', 10, 2, "   Orbit\r\n\r\nDrag the planet.\r\n\r\n"},
      {"line end mode 0: CR", 'h', 't', 10, 0, "   Orbit\r\rDrag the planet.\r\r"},
      {"HTML with CR LF", 'v', 'h', 0, 2,
       "<!--head-->\r\n<html>\r\n<body>\r\n<p>Version <b>2</b> of <i>Orbit</i></p>\r\n</body>\r\n</html>\r\n"},
      {"the title is never converted", 't', 'h', 10, 1, "= **Orbit**"},
  };
  AppFramework app;
  const int32_t id = StartedInstance(app);
  StoreText(app, id, 't', "= **Orbit**");
  StoreText(app, id, 'v', version);
  StoreText(app, id, 'h', help);
  const int32_t depth = app.Depth();
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The line end is a setting of the whole framework and not an argument of the call, so each
    // case has to set it before it reads.
    app.ctx()->lineEndMode = c.lineEndMode;
    // The HTML head is written with the same line end as the rest, so replacing it by the
    // placeholder needs to know which one: 2 is CR LF, 0 is CR, and the remaining mode is LF.
    const std::string newline = c.lineEndMode == 2 ? "\r\n" : c.lineEndMode == 0 ? "\r" : "\n";
    const char* text = nullptr;
    int32_t length = 0;
    ASSERT_EQ(GetInstanceText(app.fw().holder(), id, c.conversion, c.fontSize, &text, &length, c.which), 0);
    // The string is built from pointer and length, since a text handed out as stored is not
    // promised to end in a NUL.
    const std::string out(text, static_cast<size_t>(length));
    EXPECT_EQ(WithHtmlHeadPlaceholder(out, newline), c.out);
    // The converted text is NUL-terminated where it lies.
    if (c.conversion != 'n' && c.which != 't') {
      EXPECT_EQ(text[length], '\0');
    }
    // Whatever a conversion puts on the value stack while it works has to be gone when it returns,
    // in each format.
    EXPECT_EQ(app.Depth(), depth);
  }
}

TEST(InstanceTextConversion, TheTextGoesOutAsUtf8) {
  // e acute, a CJK character and a brace: UTF-8 as stored and as text, the
  // RTF escapes of their code points.
  const std::string help = "\xC3\xA9 \xE6\x9C\xAC {x}";
  const std::vector<ConversionCase> cases = {
      {"as stored", 'h', 'n', 10, 1, help},
      {"as text", 'h', 't', 10, 1, help + "\n\n"},
      {"as RTF", 'h', 'r', 0, 1,
       kRtfHead + "{\\pard\\sb80\\li60\\qj\\fi160\\f0\\fs20 \\u233? \\u26412? \\{x\\}\\par}\n\n}\n"},
      {"as HTML", 'h', 'h', 0, 1, kHtmlHead + "<p>" + help + "</p>\n</body>\n</html>\n"},
  };
  AppFramework app;
  const int32_t id = StartedInstance(app);
  StoreText(app, id, 'h', help);
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.what);
    const char* text = nullptr;
    int32_t length = 0;
    ASSERT_EQ(GetInstanceText(app.fw().holder(), id, c.conversion, c.fontSize, &text, &length, c.which), 0);
    EXPECT_EQ(WithHtmlHeadPlaceholder(std::string(text, static_cast<size_t>(length))), c.out);
  }
}

TEST(InstanceTextConversion, MissingTextsAndInstances) {
  AppFramework app;
  const int32_t id = StartedInstance(app);
  const char* text = nullptr;
  int32_t length = 0;
  // The conversion letter makes no difference to the failure: a text that is missing is reported
  // as such and not converted into an empty document.
  for (const char conversion : {'n', 'h', 'r', 't'}) {
    SCOPED_TRACE(conversion);
    EXPECT_EQ(GetInstanceHelp(app.fw().holder(), id, conversion, 10, &text, &length), kUndefinedElement);
    EXPECT_EQ(GetInstanceVersion(app.fw().holder(), id, conversion, 10, &text, &length), kUndefinedElement);
    EXPECT_EQ(GetInstanceHelp(app.fw().holder(), 77, conversion, 10, &text, &length), kNonexistentInstance);
  }
}

// A help text of '&' only: its HTML is five times as long, so the conversion
// needs more than the free space while the stored text itself fits.
std::string Ampersands(AppFramework& app) { return std::string(static_cast<size_t>(FreeDataBytes(app) / 8), '&'); }

// Builds the expected document from the number of characters: each & becomes the five bytes of its
// HTML entity, all in one paragraph.
std::string AmpersandsAsHtml(size_t count) {
  std::string html = kHtmlHead + "<p>";
  for (size_t k = 0; k < count; ++k) html += "&amp;";
  return html + "</p>\n</body>\n</html>\n";
}

TEST(InstanceTextConversion, TheBlockGrowsWhenTheConversionDoesNotFit) {
  AppFramework app;
  const int32_t id = StartedInstance(app);
  const std::string help = Ampersands(app);
  StoreText(app, id, 'h', help);
  // Checks the premise of the test: ten bytes for each character must exceed the free space. With
  // 8000 bytes free the text has 1000 characters, and 10 * 1000 is more than 8000 if storing left
  // the free space as it was.
  ASSERT_GT(10 * help.size(), static_cast<size_t>(FreeDataBytes(app)));
  // Counted only after the text is stored, because storing may itself have made the block grow.
  const int growths = app.fw().growths();
  const char* text = nullptr;
  int32_t length = 0;
  ASSERT_EQ(GetInstanceHelp(app.fw().holder(), id, 'h', 0, &text, &length), 0);
  EXPECT_GT(app.fw().growths(), growths);
  // The whole document is compared, so a text cut off at the old free space, or one damaged when
  // the block grew, would be noticed.
  EXPECT_EQ(WithHtmlHeadPlaceholder(std::string(text, static_cast<size_t>(length))), AmpersandsAsHtml(help.size()));
}

TEST(InstanceTextConversion, TheStoredTextWhenTheBlockCannotGrow) {
  AppFramework app;
  const int32_t id = StartedInstance(app);
  const std::string help = Ampersands(app);
  StoreText(app, id, 'h', help);
  ASSERT_GT(10 * help.size(), static_cast<size_t>(FreeDataBytes(app)));
  // The largest block allowed is the present one, so any request to grow is refused from here on.
  // This has to come after the setup, which may need growth itself.
  app.fw().setLargestBlock(app.fw().blockSize());
  const int refusals = app.fw().refusals();
  const int32_t depth = app.Depth();
  for (const char conversion : {'h'}) {
    SCOPED_TRACE(conversion);
    const char* text = nullptr;
    int32_t length = 0;
    // The status is 0 even though the conversion was not possible. A caller that asked for HTML
    // gets the wiki text as stored and cannot tell this from the status.
    ASSERT_EQ(GetInstanceHelp(app.fw().holder(), id, conversion, 0, &text, &length), 0);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), help);
    // The abandoned conversion must leave nothing behind on the value stack.
    EXPECT_EQ(app.Depth(), depth);
  }
  // At least one refusal was counted, which shows that growth was tried before the stored text was
  // given instead.
  EXPECT_GT(app.fw().refusals(), refusals);
}

}  // namespace
}  // namespace oxe
