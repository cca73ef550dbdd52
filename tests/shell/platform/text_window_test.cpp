// The text window: its font and tab stops, the close box that only hides
// it, and the selection of a line.
#include <gtest/gtest.h>

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "shell/platform/text_window.h"

namespace oxe::shell {
namespace {

TEST(TextWindow, PlainTextInTheResolvedFontWithTabStopsEvery480Twips) {
  TextWindow window(QStringLiteral("Help"), {}, nullptr);
  window.SetText(QStringLiteral("a\tb\nsecond"), true);
  const QTextEdit* edit = window.control();
  EXPECT_TRUE(edit->isReadOnly());
  EXPECT_EQ(edit->lineWrapMode(), QTextEdit::WidgetWidth);
  EXPECT_EQ(window.size(), QSize(500, 300));
  const QFont font = edit->document()->defaultFont();
  EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));  // "Arial"
  EXPECT_EQ(font.pointSize(), 11);
  EXPECT_FALSE(font.bold());
  const QList<QTextOption::Tab> tabs = edit->document()->defaultTextOption().tabs();
  ASSERT_EQ(tabs.size(), 32);
  // A third of an inch apart, the first at 0.
  const qreal third = edit->logicalDpiX() / 3.0;
  EXPECT_EQ(tabs.first().position, 0);
  // An inch is 1440 twips, so 480 twips are a third of it. At 96 dpi that is 32 pixels, and the
  // last of the 32 stops, with index 31, sits at 31 * 32 = 992.
  EXPECT_DOUBLE_EQ(tabs.last().position, 31 * third);
  EXPECT_EQ(window.CopyText(), QStringLiteral("a\tb\nsecond"));
  // The tab and the line end count as one character each: 3 for the first line, 1 for its end and
  // 6 for "second".
  EXPECT_EQ(window.GetTextLength(), 10);
}

// A formatted window shows markup with its styles unless the text comes as
// plain; a text the converter refuses leaves the window as it was.
TEST(TextWindow, FormattedTextIsShownWithItsStyles) {
  TextWindowStyle style;
  style.formatted = true;
  TextWindow window(QStringLiteral("About"), style, nullptr);
  window.SetText(QStringLiteral("= Usage\nDrag the **point**."), false);
  const QTextEdit* edit = window.control();
  const QString shown = edit->toPlainText();
  // Only the start is compared, which is enough to fix the character positions used below; a
  // mismatch ends the test before they are used.
  ASSERT_TRUE(shown.startsWith(QStringLiteral("Usage\nDrag the point."))) << shown.toStdString();
  QTextCursor cursor(edit->document());
  cursor.setPosition(2);
  // Qt keeps vertical alignment bits in the same value, so the mask leaves just the horizontal
  // part to compare.
  EXPECT_EQ(cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  const int bold = static_cast<int>(shown.indexOf(QStringLiteral("point")));
  // A cursor without a selection gives the format of the character before it. "point" starts at
  // 15, so position 17 reads its "o" at 16, and position 13 below reads the "h" of "the" at 12.
  cursor.setPosition(bold + 2);
  EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
  cursor.setPosition(bold - 2);
  EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);
  EXPECT_TRUE(edit->isReadOnly());

  // The plain argument wins over the window's formatted style, so the asterisks stay in the text
  // as ordinary characters.
  window.SetText(QStringLiteral("Drag the **point**."), true);
  EXPECT_EQ(window.CopyText(), QStringLiteral("Drag the **point**."));
  // Twenty thousand header cells pass the converter's table of style runs.
  window.SetText(QStringLiteral("kept"), false);
  // Conversion may change the text, for instance at its end, so the refused call is compared with
  // what the window held and not with the literal "kept".
  const QString kept = window.CopyText();
  window.SetText(QStringLiteral("|=").repeated(20000), false);
  EXPECT_EQ(window.CopyText(), kept);
}

TEST(TextWindow, ANewFontNameReachesThePresentText) {
  TextWindow window(QStringLiteral("Help"), {}, nullptr);
  window.SetText(QStringLiteral("text"), true);
  // Called after SetText on purpose: the name has to reach characters that are already in the
  // document, as well as the default font for later ones.
  window.SetFontName(QStringLiteral("Courier"));
  const QTextEdit* edit = window.control();
  EXPECT_EQ(edit->document()->defaultFont().family(), QStringLiteral("DejaVu Sans Mono"));
  QTextCursor cursor(edit->document()->firstBlock());
  // One step past the "t", since the character format is read from the character before the cursor
  // and the block's start has none.
  cursor.movePosition(QTextCursor::NextCharacter);
  EXPECT_EQ(cursor.charFormat().fontFamilies().toStringList(), QStringList{QStringLiteral("DejaVu Sans Mono")});
  // The next text keeps the name.
  window.SetText(QStringLiteral("more"), true);
  EXPECT_EQ(edit->document()->defaultFont().family(), QStringLiteral("DejaVu Sans Mono"));
}

TEST(TextWindow, TheCloseBoxHidesAndShowingBringsTheTextBack) {
  TextWindow window(QStringLiteral("Help"), {}, nullptr);
  window.SetText(QStringLiteral("the help"), true);
  window.ShowAndActivate();
  // Showing a window finishes in the event loop, so the test waits for it to be on screen before
  // closing it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The window is a local object that is used again below, so closing must hide it without
  // destroying it or its text.
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.isVisible());
  window.ShowAndActivate();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.CopyText(), QStringLiteral("the help"));
  // A minimised window comes back restored.
  window.showMinimized();
  window.ShowAndActivate();
  EXPECT_FALSE(window.isMinimized());
}

TEST(TextWindow, SelectLineSelectsToTheNextLine) {
  TextWindow window(QStringLiteral("Errors"), {}, nullptr);
  window.SetText(QStringLiteral("one\ntwo\nthree"), true);
  struct Case {
    // Lines count from 1 and a selection includes the line's end: "two" covers 4 to 8, where
    // "three" begins. The last line has no line after it and stops at the end of the text, 13.
    int line, start, end;
  };
  // Lines past the end and below 1 keep the selection.
  for (const Case c : {Case{2, 4, 8}, Case{1, 0, 4}, Case{3, 8, 13}, Case{4, 8, 13}, Case{0, 8, 13}}) {
    window.SelectLine(c.line);
    const QTextCursor cursor = window.control()->textCursor();
    EXPECT_EQ(cursor.selectionStart(), c.start) << c.line;
    EXPECT_EQ(cursor.selectionEnd(), c.end) << c.line;
  }
}

TEST(TextWindow, StyleFlags) {
  TextWindowStyle style;
  // Wrapping, read-only and topmost are switched off here because a default style has them on, so
  // each check fails if its flag is ignored.
  style.wordWrap = false;
  style.readOnly = false;
  style.maximizeBox = true;
  style.topmost = false;
  TextWindow window(QStringLiteral("Notes"), style, nullptr);
  EXPECT_EQ(window.control()->lineWrapMode(), QTextEdit::NoWrap);
  EXPECT_FALSE(window.control()->isReadOnly());
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(TextWindow(QStringLiteral("Help"), {}, nullptr).windowFlags() & Qt::WindowStaysOnTopHint);
  // A later call overrides the style the window was made with, and the setting must outlast the
  // next SetText.
  window.SetReadOnly(true);
  window.SetText(QStringLiteral("x"), true);
  EXPECT_TRUE(window.control()->isReadOnly());
}

}  // namespace
}  // namespace oxe::shell
