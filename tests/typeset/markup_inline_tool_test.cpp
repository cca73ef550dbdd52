// Running text of the markup converter as `oxe-typeset markup` shows it:
// inline styles, nowiki text, links and images, math marks, plug-in calls
// without a plug-in table, and the RTF escapes. Flags 1 leave out the
// document begin and end.
#include <string>
#include <vector>

#include "markup_tool_cases.h"

namespace oxe::test {
namespace {

const std::vector<std::string> kHtml = {"-F", "1", "-f", "html"};

// The value is the whole -F argument, so each case adds bit 1 itself: 0x101 is 0x100 plus 1.
// Without that bit the output would also carry the document begin and end, which the expected
// strings do not have.
std::vector<std::string> HtmlWithFlags(const char* flags) { return {"-F", flags, "-f", "html"}; }

// A closing mark ends its style even when a later one is still open. In "**a //b** c//" the second
// ** closes i, then b, and opens i again for " c", so the tags stay nested. A paragraph end closes
// what is open and carries nothing over, hence the plain c.
TEST(MarkupTool, InlineStyles) {
  // 0x3e001 is 1 plus the five bits 0x2000 to 0x20000, which together turn six marks into text. A
  // ~ that escapes is itself dropped: ~** gives **, ~~ gives ~, but before a blank it stays.
  RunMarkupToolCases({
      {"overlapping marks nest", kHtml, "**a //b** c//", "<p><b>a <i>b</i></b><i> c</i></p>\n"},
      {"every style", kHtml, "**b** //i// __u__ ^^p^^ ,,s,, ##m##",
       // The line reaches the wrap width in the last end template.
       "<p><b>b</b> <i>i</i> <u>u</u> <sup>p</sup> <sub>s</sub>\n<code>m</code></p>\n"},
      {"styles left open are closed with the paragraph", kHtml, "**a //b\n\nc",
       "<p><b>a <i>b</i></b></p>\n<p>c</p>\n"},
      {"flags turn marks into text", HtmlWithFlags("0x3e001"), "x **a** ##b## //c// __d__ ^^e^^ ,,f,,",
       "<p>x **a** ##b## //c// __d__ ^^e^^ ,,f,,</p>\n"},
      {"// after a URL scheme is text", kHtml, "see http://x.org now", "<p>see http://x.org now</p>\n"},
      {"// after a scheme and before a blank is a mark", kHtml, "http:// x//", "<p>http:<i> x</i></p>\n"},
      {"stray closing marks are text", kHtml, "a ]] b }} c }}} d", "<p>a ]] b }} c }}} d</p>\n"},
      {"~ makes a mark text", kHtml, "~**a~** ~~ ~ b", "<p>**a** ~ ~ b</p>\n"},
      {"with 0x100 ~ is text", HtmlWithFlags("0x101"), "~**a**", "<p>~<b>a</b></p>\n"},
      {"a mark at a line start continues the paragraph", kHtml, "a\n//b//", "<p>a <i>b</i></p>\n"},
  });
}

// Between the braces only the closing }}} counts, so the ** in "{{{**b}}}" does not end the bold
// opened before it. With four closing braces the last three close and the first belongs to the
// text, which lets nowiki text end in a brace.
TEST(MarkupTool, Nowiki) {
  RunMarkupToolCases({
      {"nowiki text is written plain", kHtml, "x {{{a}}} y", "<p>x a y</p>\n"},
      {"with 0x100000 in monospace", HtmlWithFlags("0x100001"), "x {{{a}}} y", "<p>x <code>a</code> y</p>\n"},
      {"marks inside nowiki are text", kHtml, "**a {{{**b}}} c**", "<p><b>a **b c</b></p>\n"},
      {"marks inside shown nowiki are text", HtmlWithFlags("0x100001"), "**a {{{**b}}} c**",
       "<p><b>a <code>**b</code> c</b></p>\n"},
      {"inside monospace nowiki is not shown again", HtmlWithFlags("0x100001"), "##a {{{b}}}##",
       "<p><code>a b</code></p>\n"},
      {"of four braces the first is text", kHtml, "{{{a}}}}", "<p>a}</p>\n"},
      {"nowiki keeps blanks and escapes", kHtml, "{{{a  <b>}}}", "<p>a  &lt;b&gt;</p>\n"},
  });
}

// A ]] closes the link together with styles opened inside it, and those open again behind it:
// "[[u|**a]] b**" gives one b element in the link and another after it. Once a link is closed, by
// ]] or by a blank line, a later ]] is plain text.
TEST(MarkupTool, LinksAndImages) {
  // A target runs to the first | or ]], so "[[a [[b]] c]]" has the target "a [[b" and leaves "
  // c]]" as text. Blanks are dropped around the target and before the text, but not before ]].
  // Alternative text lands in an attribute, so style marks there must vanish instead of becoming
  // tags.
  RunMarkupToolCases({
      {"a link closed by a style that opened inside it", kHtml, "[[u|**a]] b**",
       "<p><a href=\"u\"><b>a</b></a><b> b</b></p>\n"},
      {"an image inside a link", kHtml, "[[u|{{i.png|alt}}]]",
       "<p><a href=\"u\"><img src=\"i.png\" alt=\"alt\" /></a></p>\n"},
      {"a link mark inside an image is dropped", kHtml, "{{i.png|x [[u]] y}}",
       "<p><img src=\"i.png\" alt=\"x u]] y\" /></p>\n"},
      {"a link mark inside a link is text of the target", kHtml, "[[a [[b]] c]]",
       "<p><a href=\"a [[b\">a [[b</a> c]]</p>\n"},
      {"blanks around the target and the text", kHtml, "[[ u  |  t ]]", "<p><a href=\"u\">t </a></p>\n"},
      {"an empty target opens nothing", kHtml, "[[]]", "<p>]]</p>\n"},
      {"a blank line ends a link", kHtml, "[[u|a\n\nb]]", "<p><a href=\"u\">a</a></p>\n<p>b]]</p>\n"},
      {"no bold in alternative text", kHtml, "{{i.png|**alt**}}", "<p><img src=\"i.png\" alt=\"alt\" /></p>\n"},
      {"a target with quote, angle brackets and ampersand is escaped", kHtml, "[[a\"b<c>&d|x]] {{\"|\"}}",
       "<p><a href=\"a&quot;b&lt;c&gt;&amp;d\">x</a> <img src=\"&quot;\"\nalt=\"&quot;\" /></p>\n"},
      {"a link without text in text", {"-F", "1"}, "go [[there]] now", "go there now\n\n"},
      {"an unclosed link ends with its paragraph", kHtml, "[[u|a b", "<p><a href=\"u\">a b</a></p>\n"},
      {"with 0x400 and 0x800 the marks are text", HtmlWithFlags("0xc01"), "[[u]] {{i}}", "<p>[[u]] {{i}}</p>\n"},
      {"an RTF link", {"-F", "1", "-f", "rtf"}, "[[a{b|t]]",
       "{\\pard\\sb80\\li60\\qj\\fi160\\f0\\fs20 {\\field{\\*\\fldinst{HYPERLINK \"a\\{b\"}}{\\fldrslt \nt}}\\par}\n"},
      {"a debug XML image", {"-F", "1", "-f", "xml"}, "{{i|**a**}}", "<p><img src=\"i\" alt=\"a\" /></p>\n"},
  });
}

// A vanished call takes only its own bytes, so the blanks on both sides remain. In running text a
// line end has already become a blank by then, which is why "para\n<<x>>" ends in "para ".
TEST(MarkupTool, MathAndPlugins) {
  // Unclosed calls swallow the source up to one byte fewer than their bracket count: "<<x abc"
  // leaves "c", "<<<x abcd" leaves "cd". Unclosed math stops at the blank line instead, so the
  // next paragraph survives.
  RunMarkupToolCases({
      {"$$ is text without 0x400000", kHtml, "a $$x^2$$ b", "<p>a $$x^2$$ b</p>\n"},
      {"math without a math hook vanishes", HtmlWithFlags("0x400001"), "a $$x^2$$ b", "<p>a  b</p>\n"},
      {"display math vanishes between blocks", HtmlWithFlags("0x400001"), "$$x$$\nb", "<p>b</p>\n"},
      {"unclosed math stops at a blank line", HtmlWithFlags("0x400001"), "a $$x\n\nb", "<p>a </p>\n<p>b</p>\n"},
      {"a plug-in call vanishes, both blanks stay", kHtml, "a <<x y>> b", "<p>a  b</p>\n"},
      {"a vanished call at a line start continues the paragraph", kHtml, "para\n<<x>>more",
       "<p>para more</p>\n"},
      {"a vanished call alone on the last line", kHtml, "para\n<<x>>", "<p>para </p>\n"},
      {"without closing marks the last byte is markup", kHtml, "a <<x abc", "<p>a c</p>\n"},
      {"three brackets leave the last two bytes", kHtml, "a <<<x abcd", "<p>a cd</p>\n"},
      {"the block form vanishes with its lines", kHtml, "<<\nx y\n>>\nafter", "<p>after</p>\n"},
      {"a block form ends only at >> alone on its line", kHtml, "<<\nx >> y\n>> z\n>>  \nafter",
       "<p>after</p>\n"},
      {"with 0x40000 << is text", HtmlWithFlags("0x40001"), "a <<x>> b", "<p>a &lt;&lt;x&gt;&gt; b</p>\n"},
      {"<< at the very end is text", kHtml, "a <<", "<p>a &lt;&lt;</p>\n"},
  });
}

TEST(MarkupTool, RtfEscapes) {
  // What opens a plain paragraph at the default font size; \fs counts half points, so 20 is 10
  // points.
  const std::string begin = "{\\pard\\sb80\\li60\\qj\\fi160\\f0\\fs20 ";
  const std::string end = "\\par}\n";
  // The document case below does not use these arguments: without -F it also gets the header with
  // the font table and the final brace.
  const std::vector<std::string> rtf = {"-F", "1", "-f", "rtf"};
  RunMarkupToolCases({
      {"e acute", rtf, "\xC3\xA9", begin + "\\u233?" + end},
      {"U+03E8", rtf, "\xCF\xA8", begin + "\\u1000?" + end},
      {"U+2710", rtf, "\xE2\x9C\x90", begin + "\\u10000?" + end},
      {"U+FFFD is negative", rtf, "\xEF\xBF\xBD", begin + "\\u-3?" + end},
      {"braces and backslash", rtf, "{a} \\b", begin + "\\{a\\} \\\\b" + end},
      {"a four-byte character as its surrogate pair", rtf, "\xF0\x9F\x98\x80", begin + "\\u-10179?\\u-8704?" + end},
      {"bytes that begin no character are skipped", rtf, "a\x80\xC3z\xF8", begin + "az" + end},
      {"a truncated sequence at the end is skipped", rtf, "a\xE2\x9C", begin + "a" + end},
      {"the RTF document", {"-f", "rtf"}, "= Title\nHello **bold** //world//.",
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss Helvetica;}{\\f2\\fmodern Courier;}}\n"
       "{\\pard\\sb400\\li60\\sa40\\qc\\f1\\fs30\\b Title\\par}\n" +
           begin + "Hello {\\b bold} {\\i world}." + end + "\n}\n"},
  });
}

// 129 is 0x81, bit 1 plus 0x80, and with it the single line end separates two paragraphs. 0129
// must give the same result; read as octal it would stop before the 9. In the failing cases
// nothing may reach the output, not even a partial conversion.
TEST(MarkupTool, CommandLine) {
  RunMarkupToolCases({
      {"flags in decimal", {"-F", "129"}, "a\nb", "a\n\nb\n\n"},
      {"a leading zero is still decimal", {"-F", "0129"}, "a\nb", "a\n\nb\n\n"},
      {"a negative font size means the default", {"-F", "1", "-f", "rtf", "-s", "-4"}, "a",
       "{\\pard\\sb80\\li60\\qj\\fi160\\f0\\fs20 a\\par}\n"},
      {"a file argument", {"-F", "1", "/nonexistent/markup"}, "", "", 2},
      {"two files", {"a", "b"}, "", "", 2},
      {"an unknown format", {"-f", "pdf"}, "", "", 2},
      {"bad flags", {"-F", "x1"}, "", "", 2},
      {"an unknown newline", {"-n", "lfcr"}, "", "", 2},
      {"a missing value", {"-w"}, "", "", 2},
  });
}

// Unlike the cases above, this gives the program a real file, named relative to the directory it
// runs in.
TEST(MarkupTool, ReadsAFileAndNamesItsCommands) {
  ProgramDirectory dir("oxe_typeset_markup");
  dir.Write("doc.txt", "**a**\n");
  RunnerOutcome outcome = dir.Run(OXE_TYPESET, {"markup", "-F", "1", "-f", "html", "doc.txt"}, dir.path());
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.out, "<p><b>a</b></p>\n");
  outcome = dir.Run(OXE_TYPESET, {"--help"}, dir.path());
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_NE(outcome.out.find("commands: markup"), std::string::npos) << outcome.out;
  // "mark" is the beginning of a real command, so this also shows that commands cannot be
  // abbreviated.
  outcome = dir.Run(OXE_TYPESET, {"mark"}, dir.path());
  EXPECT_EQ(outcome.exitCode, 2);
  // rfind with position 0 can match only at the start, so the message must come first but more
  // text may follow it.
  EXPECT_EQ(outcome.err.rfind("oxe-typeset: unknown command 'mark'\n", 0), 0u) << outcome.err;
  // No command at all fails with the same code as an unknown one, while --help succeeds.
  outcome = dir.Run(OXE_TYPESET, {}, dir.path());
  EXPECT_EQ(outcome.exitCode, 2);
}

}  // namespace
}  // namespace oxe::test
