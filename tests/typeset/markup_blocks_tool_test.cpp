// Block structure of the markup converter as `oxe-typeset markup` shows
// it: paragraphs, headings, lists, definition lists, indentation, tables,
// preformatted blocks, rules and wrapping, in the text, HTML and other
// formats. Flags 1 leave out the document begin and end.
#include <string>
#include <vector>

#include "markup_tool_cases.h"

namespace oxe::test {
namespace {

// Feeds small marked-up sources to the converter and compares the complete output with an expected
// string. A row holds a label, the arguments, the source and the expected output; the rows that
// expect a failure add a final 1. -f picks the format, with text as the result where it is left
// out, -F gives the flags, -n the newline, -s the font size and -w the work buffer size. The tests
// go through the block kinds one after the other, then wrapping and the smaller formats. Since
// whole outputs are compared, a changed blank or newline in a format shows up here.
TEST(MarkupTool, WorkedExamplesInTextAndHtml) {
  // The same sources run as text and as HTML, so a difference between two rows comes from the
  // format and not from parsing. In HTML a nested list stands inside its parent item, whose </li>
  // follows the inner </ul>. In text a tab follows each cell, the last one too, and the |= header
  // cells look like the others.
  RunMarkupToolCases({
      {"heading and inline styles as text", {}, "= Title\nHello **bold** //world//.\n",
       "   Title\n\nHello bold world.\n\n"},
      {"heading and inline styles as an HTML document", {"-f", "html"}, "= Title\nHello **bold** //world//.\n",
       kHtmlHead + "<h1>Title</h1>\n<p>Hello <b>bold</b> <i>world</i>.</p>\n</body>\n</html>\n"},
      {"nested and numbered lists as text", {"-F", "1"}, "* one\n** two\n* three\n\n# first\n# second\n",
       " - one\n    - two\n - three\n\n1. first\n2. second\n\n"},
      {"nested and numbered lists as HTML", {"-F", "1", "-f", "html"}, "* one\n** two\n* three\n\n# first\n# second\n",
       "\n<ul>\n  <li>one\n<ul>\n    <li>two</li>\n</ul>\n</li>\n  <li>three</li>\n</ul>\n\n<ol>\n  <li>first</li>\n"
       "  <li>second</li>\n</ol>\n"},
      {"a table as text", {"-F", "1"}, "|=A|=B|\n|1|2|\n", "A\tB\t\n1\t2\t\n\n"},
      {"a table as HTML", {"-F", "1", "-f", "html"}, "|=A|=B|\n|1|2|\n",
       "<table>\n<tr><th>A</th>\n<th>B</th>\n</tr>\n<tr><td>1</td>\n<td>2</td>\n</tr>\n</table>\n"},
      {"a link and a preformatted block as text", {"-F", "1"}, "See [[page.html|the page]] & more.\n{{{\na < b\n}}}\n",
       "See the page & more.\n\na < b\n\n"},
      {"a link and a preformatted block as HTML", {"-F", "1", "-f", "html"},
       "See [[page.html|the page]] & more.\n{{{\na < b\n}}}\n",
       "<p>See <a href=\"page.html\">the page</a> &amp; more.</p>\n<pre>\na &lt; b\n</pre>\n"},
      {"a definition list as text", {"-F", "1"}, "; term\n: definition\n", "term\n  definition\n\n"},
      {"a definition list as HTML", {"-F", "1", "-f", "html"}, "; term\n: definition\n",
       "\n<dl>\n  <dt>term</dt>\n  <dd>definition</dd>\n</dl>\n"},
      {"the first example in compact text", {"-f", "compact"}, "= Title\nHello **bold** //world//.\n",
       "   Title\nHello bold world.\n"},
  });
}

// The -w rows trace the buffer limits. With 20 bytes, 11 source bytes exceed the half and fail; 10
// bytes pass that check, but their output of 12 bytes with the two newlines does not fit; 3 bytes
// with 5 bytes of output do.
TEST(MarkupTool, DocumentsAndParagraphs) {
  // An anchor number is the offset just behind the = marks, not that of the line: the second
  // heading starts at offset 4, and its two marks make it h6. The heading sizes are the base size
  // times 3, 2, 1.5 and 1.2, so 10 gives 30, 20, 15 and 12. Paragraphs and list items take the
  // base size itself.
  RunMarkupToolCases({
      {"an empty source as text", {}, "", ""},
      {"an empty source as HTML: the document begin and end", {"-f", "html"}, "",
       kHtmlHead + "</body>\n</html>\n"},
      {"an empty source as debug XML", {"-f", "xml"}, "", "<doc>\n</doc>\n"},
      {"two lines make one paragraph", {"-F", "1"}, "a\nb", "a b\n\n"},
      {"with 0x80 each line is a paragraph", {"-F", "0x81"}, "a\nb", "a\n\nb\n\n"},
      {"a blank line ends a paragraph", {"-F", "1", "-f", "html"}, "a\n\nb", "<p>a</p>\n<p>b</p>\n"},
      {"runs of blanks and tabs are one space", {"-F", "1", "-f", "html"}, "a  \t b   \nc",
       "<p>a b c</p>\n"},
      {"a line break at the start of a continuation line", {"-F", "1", "-f", "html"}, "a\n\\\\b",
       "<p>a<br /> b</p>\n"},
      {"a line break between blocks begins a paragraph", {"-F", "1", "-f", "html"}, "\\\\  b",
       "<p><br />b</p>\n"},
      {"CR LF line ends", {"-F", "1", "-f", "html"}, "a\r\nb\r\n\r\nc", "<p>a b</p>\n<p>c</p>\n"},
      {"a carriage-return newline", {"-F", "1", "-n", "cr"}, "a\n\nb", "a\r\rb\r\r"},
      {"a CR LF newline", {"-F", "1", "-n", "crlf"}, "= T\na", "   T\r\n\r\na\r\n\r\n"},
      {"a font size in HTML", {"-F", "1", "-f", "html", "-s", "10"}, "= T\npara\n* i",
       "<h1 style=\"font-size:30pt\">T</h1>\n<p style=\"font-size:10pt\">para</p>\n\n<ul>\n"
       "  <li style=\"font-size:10pt\">i</li>\n</ul>\n"},
      {"the HTML heading sizes of levels 1 to 4", {"-F", "1", "-f", "html", "-s", "10"}, "=a\n==b\n===c\n====d",
       "<h1 style=\"font-size:30pt\">a</h1>\n<h2 style=\"font-size:20pt\">b</h2>\n"
       "<h3 style=\"font-size:15pt\">c</h3>\n<h4 style=\"font-size:12pt\">d</h4>\n"},
      {"heading anchors name the source offset", {"-F", "0x200001", "-f", "html"}, "= T\n== U",
       "<h1 id=\"h1\">T</h1>\n<h2 id=\"h6\">U</h2>\n"},
      {"a source one byte longer than half the buffer", {"-w", "20"}, "abcdefghijk", "status 1\n", 1},
      {"an output that does not fit", {"-w", "20", "-F", "1"}, "abcdefghij", "status 1\n", 1},
      {"a buffer that is large enough", {"-w", "20", "-F", "1"}, "abc", "abc\n\n"},
  });
}

// In text a heading is indented by three blanks at level 1, two at level 2 and none at level 4,
// and five marks still count as level 4. With 0x1d every heading here lands on level 2, so a
// single series runs from 1 to 5. With 0x19 the levels count apart and a level 1 heading restarts
// the level 2 numbers: E is 1 again after D.
TEST(MarkupTool, Headings) {
  // Trailing blanks depend on the closing marks: "= A  " has two and writes one, while blanks
  // before a closing run vanish with it. A style left open in a heading does not leak into the
  // next paragraph.
  RunMarkupToolCases({
      {"levels 1, 2, 2 and 4; a closing run followed by text is text", {"-F", "1"},
       "=A\n== B ==\n== B == x\n===== five", "   A\n\n  B\n\n  B == x\n\nfive\n\n"},
      {"a single = is level 2 with 0x4, all numbered", {"-F", "0x1d"}, "= A\n== B\n== C\n= D\n== E",
       "  1. A\n\n  2. B\n\n  3. C\n\n  4. D\n\n  5. E\n\n"},
      {"numbered levels 1 and 2", {"-F", "0x19"}, "= A\n== B\n== C\n= D\n== E",
       "   1. A\n\n  1. B\n\n  2. C\n\n   2. D\n\n  1. E\n\n"},
      {"blanks inside a heading are kept, before its closing marks dropped", {"-F", "1", "-f", "html"},
       "= A  B   =  ", "<h1>A  B</h1>\n"},
      {"all but the last of the trailing blanks write a space", {"-F", "1", "-f", "html"}, "= A  \n",
       "<h1>A </h1>\n"},
      {"a heading ends a list and a paragraph", {"-F", "1", "-f", "html"}, "* a\n= H\np\n== I",
       "\n<ul>\n  <li>a</li>\n</ul>\n<h1>H</h1>\n<p>p</p>\n<h2>I</h2>\n"},
      {"styles in a heading are closed with it", {"-F", "1", "-f", "html"}, "= a **b\nc",
       "<h1>a <b>b</b></h1>\n<p>c</p>\n"},
      {"the man format has two heading levels", {"-F", "1", "-f", "man"}, "= A\n=== B", ".SH A\n.SS B\n"},
  });
}

// The meaning of a mark depends on what is open. ** nests below a * item, but it is bold between
// blocks and inside a *# list, where the kinds of the levels differ; 0x10000 makes it a list mark
// between blocks. A line with a single mark of another kind is plain text of the current item. An
// outer list keeps its count while an inner one runs, so a, b, c get 1, 1, 2, whereas a blank line
// ends the list. In the XML, l is the level and i the number.
TEST(MarkupTool, Lists) {
  RunMarkupToolCases({
      {"an item of another kind continues the item", {"-F", "1"}, "# a\n* b\n# c", "1. a * b\n2. c\n\n"},
      {"** between blocks is bold", {"-F", "1", "-f", "html"}, "** x", "<p><b> x</b></p>\n"},
      {"** is a two-level list with 0x10000", {"-F", "0x10001", "-f", "html"}, "** x",
       "\n<ul>\n  <li>\n<ul>\n    <li>x</li>\n</ul>\n</li>\n</ul>\n"},
      {"blanks before list marks are ignored", {"-F", "1", "-f", "html"}, "* a\n  * b",
       "\n<ul>\n  <li>a</li>\n  <li>b</li>\n</ul>\n"},
      {"a blank line makes two lists", {"-F", "1", "-f", "html"}, "* a\n\n* b",
       "\n<ul>\n  <li>a</li>\n</ul>\n\n<ul>\n  <li>b</li>\n</ul>\n"},
      {"** inside a list of two kinds is bold", {"-F", "1", "-f", "html"}, "* a\n*# b\n** c",
       "\n<ul>\n  <li>a\n<ol>\n    <li>b <b> c</b></li>\n</ol>\n</li>\n</ul>\n"},
      {"levels and numbers in the debug XML format", {"-F", "1", "-f", "xml"}, "# a\n## b",
       "<ol l=\"1\">\n <oli l=\"1\" i=\"1\">a</oli l=\"1\" i=\"1\">\n <ol l=\"2\">\n"
       "  <oli l=\"2\" i=\"1\">b</oli l=\"2\" i=\"1\">\n </ol l=\"2\">\n</ol l=\"1\">\n"},
      {"more than 8 levels flatten to 8", {"-F", "1", "-f", "markup"}, "* a\n********** b", "* a\n******** b\n\n"},
      {"numbers go on after a nested list", {"-F", "1", "-f", "html"}, "# a\n## b\n# c",
       "\n<ol>\n  <li>a\n<ol>\n    <li>b</li>\n</ol>\n</li>\n  <li>c</li>\n</ol>\n"},
      {"numbers go on after a nested list in text", {"-F", "1"}, "# a\n## b\n# c", "1. a\n   1. b\n2. c\n\n"},
      {"a paragraph ends before a list", {"-F", "1", "-f", "html"}, "p\n* a", "<p>p</p>\n\n<ul>\n  <li>a</li>\n</ul>\n"},
  });
}

// A : line is a definition when a term is open and an indented section otherwise, at three blanks
// a level in text. In "; t", ";; u", ": d" the single : belongs to the deepest open term, so d
// defines u, and the nested list sits in a definition opened for t. A second : in a row has no
// term of its own, which the XML shows as <dlt/>.
TEST(MarkupTool, DefinitionsAndIndentation) {
  RunMarkupToolCases({
      {"a paragraph and then an indented section", {"-F", "1", "-f", "html"}, "para\n: ind",
       "<p>para</p>\n<div style=\"margin-left:2em\">\n  <p>ind</p>\n</div>\n"},
      {"a bullet line continues a term", {"-F", "1", "-f", "html"}, "; t\n* x", "\n<dl>\n  <dt>t * x</dt>\n</dl>\n"},
      {"a definition list nested in the definition of a term", {"-F", "1", "-f", "html"}, "; t\n;; u\n: d",
       "\n<dl>\n  <dt>t</dt>\n  <dd>\n<dl>\n    <dt>u</dt>\n    <dd>d</dd>\n</dl>\n</dd>\n</dl>\n"},
      {"a definition on the line of its term", {"-F", "1", "-f", "html"}, "; t: d",
       "\n<dl>\n  <dt>t</dt>\n  <dd>d</dd>\n</dl>\n"},
      {"a definition after a definition gets an empty term", {"-F", "1", "-f", "xml"}, "; t\n: d\n: e",
       "<dl l=\"1\">\n <dlt l=\"1\" i=\"0\">t </dlt l=\"1\" i=\"0\">\n <dld l=\"1\" i=\"0\">d </dld l=\"1\" i=\"0\">\n"
       "<dlt/> <dld l=\"1\" i=\"0\">e </dld l=\"1\" i=\"0\">\n</dl l=\"1\">\n"},
      {"indentation levels", {"-F", "1"}, ":: a\n: b", "      a\n   b\n\n"},
      {"with 0x20 and 0x40 ; and : are text", {"-F", "0x61"}, "; t\n: d", "; t : d\n\n"},
  });
}

// A line after a table starts a paragraph even if it begins with *, so "* x" is no list there.
// Closing marks end a preformatted block only at the very start of a line; behind two blanks they
// are content and come out with one blank less. Tabs fill up to the next multiple of 4: after "a"
// three blanks are written, after "ab" two. The end of the source closes an open block without
// adding an empty line.
TEST(MarkupTool, TablesPreformattedAndRules) {
  RunMarkupToolCases({
      {"a table and then a paragraph", {"-F", "1", "-f", "html"}, "|a|b|\nplain",
       "<table>\n<tr><td>a</td>\n<td>b</td>\n</tr>\n</table>\n<p>plain</p>\n"},
      {"a table and then a paragraph beginning with *", {"-F", "1", "-f", "html"}, "|a|b|\n* x",
       "<table>\n<tr><td>a</td>\n<td>b</td>\n</tr>\n</table>\n<p>* x</p>\n"},
      {"a last | followed only by blanks ends the text: no empty cell", {"-F", "1"}, "|a|b|   ",
       "a\tb\t\n\n"},
      {"blanks around cell marks belong to no cell", {"-F", "1", "-f", "html"}, "| a  |  b",
       "<table>\n<tr><td>a</td>\n<td>b</td>\n</tr>\n</table>\n"},
      {"with 0x1000 | is text", {"-F", "0x1001"}, "|a|b", "|a|b\n\n"},
      {"closing marks after blanks stay in the block", {"-F", "1"}, "{{{\n  }}}\nx\n}}}", " }}}\nx\n\n"},
      {"tabs in preformatted lines go to columns of 4", {"-F", "1"}, "{{{\na\tb\nab\tc\n}}}", "a   b\nab  c\n\n"},
      {"blanks after the opening marks make a first line", {"-F", "1", "-f", "xml"}, "{{{  \nx\n}}}",
       "<pre><preline>  </preline>\n<preline>x</preline>\n</pre>\n"},
      {"a preformatted line begin before the first line", {"-F", "1", "-f", "xml"}, "para\n{{{\ncode\n}}}",
       "<p>para</p>\n<pre><preline>code</preline>\n</pre>\n"},
      {"an unclosed preformatted block", {"-F", "1", "-f", "html"}, "{{{\na <\n", "<pre>\na &lt;\n</pre>\n"},
      {"a rule and then a paragraph", {"-F", "1", "-f", "html"}, "----- trailing", "<hr />\n<p>trailing</p>\n"},
      {"a rule in the text format", {"-F", "1"}, "a\n----\nb", "a\n\n----------\n\nb\n\n"},
      {"with 0x200 hyphens are text", {"-F", "0x201"}, "----", "----\n\n"},
  });
}

TEST(MarkupTool, Wrapping) {
  // Thirteen times "word " is 65 bytes, and "wordx" makes 70, the shortest line that breaks. The
  // 69-byte row cuts this string to 68 bytes and adds an x, so its last word is "worx".
  const std::string seventy = "word word word word word word word word word word word word word wordx";
  // Twenty words of 8 letters, each with a blank behind it, 180 bytes in all. The blank after the
  // last word must not appear in the expected output.
  const std::string words20 = [] {
    std::string s;
    for (int k = 0; k < 20; ++k) s += "abcdefgh ";
    return s;
  }();
  // Ten words of 9 bytes each, again with the blank at the end.
  const std::string words10 = words20.substr(0, 90);
  // Seven words take 62 bytes. An eighth would make 71, too long even without an indentation.
  const std::string seven = "abcdefgh abcdefgh abcdefgh abcdefgh abcdefgh abcdefgh abcdefgh";
  const std::string six = "abcdefgh abcdefgh abcdefgh abcdefgh abcdefgh abcdefgh";
  // A million bytes without a blank offer no place to break inside the word, so only the blank
  // after a list mark can be used.
  const std::string millionWord(1000000, 'x');
  // The list rows can be checked by counting words: the first item is 7 + 7 + 6, the second 6 + 7
  // + 7 and the third 6 + 4. In RTF the control words count towards the width: the opening takes
  // 34 bytes, seven words with their blanks 35, and the next word would pass 69, so the break
  // comes there.
  RunMarkupToolCases({
      {"a line of 70 bytes breaks at its last blank", {"-F", "1"}, seventy,
       "word word word word word word word word word word word word word\nwordx\n\n"},
      {"a line of 69 bytes stays whole", {"-F", "1"}, seventy.substr(0, 68) + "x",
       seventy.substr(0, 68) + "x\n\n"},
      {"wrapped list items are indented by 3 x depth", {"-F", "1"},
       "* " + words20 + "\n** " + words20 + "\n* " + words10,
       " - " + seven + "\n   " + seven + "\n   " + six + "\n    - " + six + "\n      " + seven + "\n      " +
           seven + "\n - " + six + "\n   abcdefgh abcdefgh abcdefgh abcdefgh\n\n"},
      {"RTF keeps the blank and breaks after it", {"-F", "1", "-f", "rtf"}, seventy,
       "{\\pard\\sb80\\li60\\qj\\fi160\\f0\\fs20 word word word word word word word \nword word word word "
       "word word wordx\\par}\n"},
      {"a word longer than the width stays whole", {"-F", "1"}, millionWord, millionWord + "\n\n"},
      // Breaking at the indentation would leave a line of blanks and the
      // word as long as before, again after every byte.
      {"a long word in a list item is not broken at its indentation", {"-F", "1"},
       "* a\n** " + std::string(100, 'x') + " y",
       " - a\n    -\n      " + std::string(100, 'x') + "\n      y\n\n"},
      {"a 1 MB word in a list item", {"-F", "1"}, "* " + millionWord, " -\n   " + millionWord + "\n\n"},
  });
}

// The markup format has to write text that reads back the same, so it escapes a mark only where it
// would act as one. In "x ~*~*" the first star stands alone and loses its ~, but the second would
// complete a ** and keeps it. Wrapping follows the same rule: the line breaks one word early
// because = at a line start would open a heading, and a table row is left long because a newline
// would end it.
TEST(MarkupTool, Formats) {
  RunMarkupToolCases({
      {"the null format writes nothing", {"-f", "null"},
       "= T\nsome **text** [[u|v]] {{i|a}}\n* a\n# b\n|c|d\n{{{\nx\ty\n}}}\n----\n; t: d", ""},
      {"style runs", {"-F", "1", "-f", "runs"}, "= H\n* a\n\n# b\n\n; t\n: d", "H\n- a\n1. b\nt d\n"},
      {"the markup format escapes ~", {"-F", "1", "-f", "markup"}, "~~", "~~\n\n"},
      {"the markup format escapes * at a line start", {"-F", "1", "-f", "markup"}, "~* x", "~* x\n\n"},
      {"the markup format escapes * after *", {"-F", "1", "-f", "markup"}, "x ~*~*", "x *~*\n\n"},
      {"the markup format leaves - inside a line", {"-F", "1", "-f", "markup"}, "a-b", "a-b\n\n"},
      {"the markup format breaks no line before a mark", {"-F", "1", "-f", "markup"},
       "word word word word word word word word word word word word word ~=abcd",
       "word word word word word word word word word word word word\nword =abcd\n\n"},
      {"the markup format breaks no table row", {"-F", "1", "-f", "markup"},
       "|word word word word word word word word word word word word word word word word",
       "|word word word word word word word word word word word word word word word word\n\n"},
      {"the markup format writes markup back", {"-F", "1", "-f", "markup"},
       "== H\n\n* a **b**\n*# c\n\n|=x|y\n{{{\np\n}}}\n----\n[[u|t]] {{i|a}} ~| x",
       "==H==\n* a **b**\n*# c\n\n|=x|y\n\n{{{\np\n}}}\n\n----\n\n[[u|t]] {{i|a}} ~| x\n\n"},
  });
}

}  // namespace
}  // namespace oxe::test
