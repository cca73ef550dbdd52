// The LaTeX and man-page formats on the worked examples of the markup
// converter, and the LaTeX escapes and section levels.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "markup_convert_support.h"

namespace oxe::test {
namespace {

// Compares the LaTeX and man-page output of shared sources with expected strings, calling the
// converter directly instead of through the tool. Each table goes through ExpectFormat, which
// converts a source with the given format and flags and checks status and text. Flags 1 leave out
// the document frame, so only the rows with flags 0 show it.
struct FormatCase {
  const char* what;
  uint32_t flags;
  std::string source;
  std::string out;
};

// A failed row does not stop the loop, and its label tells which one it was. When the status is
// not 0 the text stays empty, so both checks then report.
void ExpectFormat(const MarkupFormat* format, const std::vector<FormatCase>& cases) {
  for (const FormatCase& c : cases) {
    const MarkupResult r = ConvertMarkupText(c.source, format, c.flags);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.text, c.out) << c.what;
  }
}

const char kStyles[] = "= Title\nHello **bold** //world//.\n";
const char kLists[] = "* one\n** two\n* three\n\n# first\n# second\n";
const char kTable[] = "|=A|=B|\n|1|2|\n";
const char kLinkAndPre[] = "See [[page.html|the page]] & more.\n{{{\na < b\n}}}\n";
const char kDefinitions[] = "; term\n: definition\n";

// Flags 0x19 number levels 1 and 2, which in LaTeX means the command without its star; levels 3
// and 4 share the starred \subsubsection. Each table cell is followed by &, the last one too.
TEST(MarkupFormats, LatexOnTheWorkedExamples) {
  ExpectFormat(&kMarkupLatexFormat, {
      {"a document with a heading and styles", 0, kStyles,
       "\\documentclass[10pt]{article}\n\\usepackage{hyperref}\n\\begin{document}\n\n\\section*{Title}\n\n"
       "Hello {\\bfseries bold} {\\itshape world}.\n\n\\end{document}\n"},
      {"lists", 1, kLists,
       "\\begin{itemize}\n  \\item one\n\\begin{itemize}\n    \\item two\n\\end{itemize}\n  \\item three\n"
       "\\end{itemize}\n\\begin{enumerate}\n  \\item first\n  \\item second\n\\end{enumerate}\n"},
      {"a table", 1, kTable,
       "\\begin{tabular}{llllllllllllllll}\n{\\bf A} & {\\bf B} & \\\\\n1 & 2 & \\\\\n\\end{tabular}\n"},
      {"a link and verbatim text", 1, kLinkAndPre,
       "\nSee \\href{page.html}{the page} & more.\n\n\\begin{verbatim}\na < b\n\\end{verbatim}\n"},
      {"a description", 1, kDefinitions,
       "\\begin{description}\n  \\item[term] \ndefinition\n\\end{description}\n"},
      {"the escapes", 1, "x # ^ ~ \\ | ' ` < > { }",
       // The line reaches the wrap width at the last backslash.
       "\nx \\# $\\,\\hat{}\\,$ $\\,\\tilde{}\\,$ $\\backslash$ $|$ '{} `{} $<$ $>$ \\{\n\\}\n"},
      {"section levels, numbered at levels 1 and 2", 0x19, "= a\n== b\n=== c\n==== d",
       "\n\\section{a}\n\n\\subsection{b}\n\n\\subsubsection*{c}\n\n\\subsubsection*{d}\n"},
  });
  // An empty source still writes the document begin, so the class option can be checked alone. The
  // expected line is exactly 30 bytes with its newline; size 0 gave 10pt in the table above.
  const MarkupResult sized = ConvertMarkupText("", &kMarkupLatexFormat, 0, "\n", 12);
  EXPECT_EQ(sized.text.substr(0, 30), "\\documentclass[12pt]{article}\n");
}

// Requests such as .B must start a line, so a style splits the sentence and the blank between two
// styles gets a line of its own. List depth is lost: "two" gets the same .IP * as its parent.
TEST(MarkupFormats, ManPageOnTheWorkedExamples) {
  ExpectFormat(&kMarkupManFormat, {
      {"a page with a heading and styles", 0, kStyles,
       ".TH title 1\n.SH Title\n.P\nHello \n.B bold\n \n.I world\n.\n"},
      {"lists", 1, kLists, ".IP *\none\n.IP *\ntwo\n.IP *\nthree\n.IP 1\nfirst\n.IP 2\nsecond\n"},
      {"a table", 1, kTable, "A B \n1 2 \n"},
      {"a link and a preformatted block", 1, kLinkAndPre, ".P\nSee the page & more.\n a < b\n"},
      {"a definition", 1, kDefinitions, ".IP term\ndefinition\n"},
  });
}

}  // namespace
}  // namespace oxe::test
