// Markup shown in a read-only QTextEdit through the styled text control:
// the plain text, character formats at positions (bold, sizes in points,
// baseline shifts, the resolved monospace face, anchors), block formats
// (centred headings, indents) and what stays as it was: the read-only flag,
// the content after a failed conversion, text outside an insertion. Then the
// link handler and opener with a launcher of the test's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <string>
#include <vector>

#include "shell/platform/markup_links.h"
#include "shell/platform/painter_device.h"
#include "shell/platform/styled_text_edit.h"

namespace oxe::shell {
namespace {

// The format of the character at a position.
QTextCharFormat CharAt(QTextEdit& edit, int position) {
  QTextCursor c(edit.document());
  c.setPosition(position + 1);
  return c.charFormat();
}

QTextBlockFormat BlockAt(QTextEdit& edit, int position) {
  return edit.document()->findBlock(position).blockFormat();
}

double Points(QTextEdit& edit, double twips) { return twips / 20.0 / 72.0 * edit.logicalDpiX(); }

struct Edit {
  Edit() {
    edit.setReadOnly(true);
    edit.document()->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  }
  int Show(const char* markup) { return ShowMarkupInTextEdit(&edit, QString::fromUtf8(markup)); }
  QString Text() { return edit.toPlainText(); }
  QTextEdit edit;
};

TEST(StyledTextEdit, HeadingsParagraphsAndBold) {
  Edit e;
  ASSERT_EQ(e.Show("= Title\nSome **bold** text.\n=== Three"), 0);
  EXPECT_EQ(e.Text(), QStringLiteral("Title\nSome bold text.\nThree\n"));
  EXPECT_EQ(CharAt(e.edit, 0).fontPointSize(), 18.0);  // 360 twips
  EXPECT_EQ(BlockAt(e.edit, 0).alignment(), Qt::AlignHCenter);
  EXPECT_EQ(CharAt(e.edit, 11).fontWeight(), QFont::Bold);
  EXPECT_EQ(CharAt(e.edit, 10).fontWeight(), QFont::Normal);
  EXPECT_EQ(CharAt(e.edit, 6).fontPointSize(), 10.0);
  EXPECT_EQ(CharAt(e.edit, 22).fontPointSize(), 14.0);  // level 3: 280 twips, not centred
  EXPECT_NE(BlockAt(e.edit, 22).alignment(), Qt::AlignHCenter);
  // Read-only still; the selection at the start.
  EXPECT_TRUE(e.edit.isReadOnly());
  EXPECT_EQ(e.edit.textCursor().position(), 0);
  EXPECT_FALSE(e.edit.textCursor().hasSelection());
}

TEST(StyledTextEdit, ScriptsAndMonospace) {
  Edit e;
  ASSERT_EQ(e.Show("a^^2^^ b,,i,, ##code##"), 0);
  EXPECT_EQ(e.Text(), QStringLiteral("a2 bi code\n"));
  // 5 points of a 10-point font.
  EXPECT_DOUBLE_EQ(CharAt(e.edit, 1).baselineOffset(), 50.0);
  EXPECT_DOUBLE_EQ(CharAt(e.edit, 4).baselineOffset(), -50.0);
  EXPECT_DOUBLE_EQ(CharAt(e.edit, 0).baselineOffset(), 0.0);
  EXPECT_EQ(CharAt(e.edit, 6).fontFamilies().toStringList(), QStringList{ResolveFontFamily("Courier")});
  EXPECT_EQ(ResolveFontFamily("Courier"), QStringLiteral("DejaVu Sans Mono"));
}

TEST(StyledTextEdit, IndentsOfParagraphsItemsAndIndentedParagraphs) {
  Edit e;
  ASSERT_EQ(e.Show("para\n* item\n\n: one\n:: two"), 0);
  EXPECT_EQ(e.Text(), QStringLiteral("para\n- item\none\ntwo\n"));
  // A paragraph: first line 300 twips in, the rest at the margin.
  EXPECT_DOUBLE_EQ(BlockAt(e.edit, 0).leftMargin(), 0.0);
  EXPECT_DOUBLE_EQ(BlockAt(e.edit, 0).textIndent(), Points(e.edit, 300));
  // Items have no paragraph format.
  EXPECT_DOUBLE_EQ(BlockAt(e.edit, 5).leftMargin(), 0.0);
  EXPECT_DOUBLE_EQ(BlockAt(e.edit, 5).textIndent(), 0.0);
  // Indented paragraphs: 600 twips a level, and the first line 300 more.
  EXPECT_DOUBLE_EQ(BlockAt(e.edit, 12).leftMargin(), Points(e.edit, 600));
  EXPECT_DOUBLE_EQ(BlockAt(e.edit, 12).textIndent(), Points(e.edit, 300));
  EXPECT_DOUBLE_EQ(BlockAt(e.edit, 16).leftMargin(), Points(e.edit, 1200));
}

TEST(StyledTextEdit, LinksWithAndWithoutTheLinksFlag) {
  Edit e;
  StyledTextEdit control(&e.edit);
  const std::u16string markup = u"x [[page.html|see]] y";
  ASSERT_EQ(ShowMarkupInRichEdit(&control, markup.data(), static_cast<int64_t>(markup.size()), false, nullptr, true),
            0);
  EXPECT_EQ(e.Text(), QStringLiteral("x see y\n"));
  EXPECT_TRUE(CharAt(e.edit, 2).isAnchor());
  EXPECT_EQ(CharAt(e.edit, 2).anchorHref(), QStringLiteral("page.html"));
  EXPECT_EQ(CharAt(e.edit, 4).anchorHref(), QStringLiteral("page.html"));
  EXPECT_FALSE(CharAt(e.edit, 6).isAnchor());

  Edit plain;
  ASSERT_EQ(plain.Show("x [[page.html|see]] y"), 0);
  EXPECT_EQ(plain.Text(), QStringLiteral("x see y\n"));
  EXPECT_FALSE(CharAt(plain.edit, 2).isAnchor());
}

TEST(StyledTextEdit, AFailedConversionKeepsTheOldContent) {
  Edit e;
  ASSERT_EQ(e.Show("**old**"), 0);
  // Header cells of two bytes record two runs each: 20,000 of them fill the
  // run table up to its limit.
  QString cells;
  for (int k = 0; k < 20000; ++k) cells += QStringLiteral("|=");
  EXPECT_EQ(ShowMarkupInTextEdit(&e.edit, cells), 5);
  EXPECT_EQ(e.Text(), QStringLiteral("old\n"));
  EXPECT_EQ(CharAt(e.edit, 0).fontWeight(), QFont::Bold);
}

TEST(StyledTextEdit, InsertionReplacesOnlyTheSelection) {
  Edit e;
  e.edit.setPlainText(QStringLiteral("ab"));
  QTextCursor c(e.edit.document());
  c.setPosition(1);
  e.edit.setTextCursor(c);
  {
    StyledTextEdit control(&e.edit);
    const std::u16string markup = u"**X**";
    ASSERT_EQ(ShowMarkupInRichEdit(&control, markup.data(), -1, true, nullptr, false), 0);
  }
  EXPECT_EQ(e.Text(), QStringLiteral("aX\nb"));
  EXPECT_EQ(CharAt(e.edit, 1).fontWeight(), QFont::Bold);
  EXPECT_NE(CharAt(e.edit, 0).fontWeight(), QFont::Bold);
}

// A launcher that records instead of opening.
std::vector<std::string> launched;
bool RecordLaunch(const char* url, void*) {
  launched.push_back(url);
  return true;
}

TEST(MarkupLinks, LeftButtonDownOpensTheTargetThroughTheLauncher) {
  SetMarkupLinkLauncher(RecordLaunch, nullptr);
  launched.clear();
  std::vector<std::string> seen;
  auto callback = [](const char* target, void* data) { static_cast<std::vector<std::string>*>(data)->push_back(target); };
  int result = 7;
  OnMarkupLinkClick(MarkupLinkNotice{true, QStringLiteral("http://example.org/a|see")}, &result, callback, &seen);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"http://example.org/a"}));
  EXPECT_EQ(launched, (std::vector<std::string>{"http://example.org/a"}));
  // Other mouse events do nothing.
  OnMarkupLinkClick(MarkupLinkNotice{false, QStringLiteral("http://example.org/b")}, &result, callback, &seen);
  EXPECT_EQ(seen.size(), 1u);
  // What launchurl refuses is not opened: no known prefix, a program.
  EXPECT_FALSE(OpenMarkupLink("page.html"));
  EXPECT_FALSE(OpenMarkupLink("file:///bin/sh"));
  EXPECT_TRUE(OpenMarkupLink("mailto:someone@example.org"));
  EXPECT_EQ(launched.size(), 2u);
  SetMarkupLinkLauncher(nullptr, nullptr);
}

}  // namespace
}  // namespace oxe::shell

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
