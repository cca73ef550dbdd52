// The prompt dialog driven with keys: the value starts selected, Return
// presses OK instead of entering a line end, Escape and Cancel cancel;
// and the modal run answered through the dialogs' answer queue.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "shell/platform/platform_dialogs.h"
#include "shell/platform/prompt_dialog.h"

namespace oxe::shell {
namespace {

TEST(PromptDialog, TypingReplacesTheValueAndReturnPressesOk) {
  PromptDialog dialog(nullptr, QStringLiteral("Title"), QStringLiteral("Value of x"), QStringLiteral("3.5"));
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Title"));
  EXPECT_EQ(dialog.promptLabel()->text(), QStringLiteral("Value of x"));
  // The keys go in without clearing the field first, so the exact 41+1 checked below holds only if
  // the starting selection makes the first key replace 3.5.
  QTest::keyClicks(dialog.valueField(), QStringLiteral("41+1"));
  QTest::keyClick(dialog.valueField(), Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
  // Read after the dialog has closed. The text comes back as typed, not worked out to 42.
  EXPECT_EQ(dialog.value(), QStringLiteral("41+1"));
}

TEST(PromptDialog, EscapeAndCancelCancel) {
  PromptDialog byEscape(nullptr, {}, {}, QStringLiteral("1"));
  byEscape.show();
  QTest::keyClick(byEscape.valueField(), Qt::Key_Escape);
  EXPECT_EQ(byEscape.result(), QDialog::Rejected);
  // A QDialog that nobody has answered also reports Rejected, so the hidden window is what shows
  // that Escape ended the run.
  EXPECT_FALSE(byEscape.isVisible());

  PromptDialog byButton(nullptr, {}, {}, QStringLiteral("1"));
  byButton.show();
  QPushButton* cancel = nullptr;
  // The search goes through nested children too and tells the buttons apart by their text, so it
  // depends on the exact label Cancel.
  for (QPushButton* button : byButton.findChildren<QPushButton*>())
    if (button->text() == QStringLiteral("Cancel")) cancel = button;
  ASSERT_NE(cancel, nullptr);
  EXPECT_FALSE(cancel->isDefault());
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_EQ(byButton.result(), QDialog::Rejected);
}

TEST(PromptDialog, TheQueueAnswersTheModalRun) {
  QString value = QStringLiteral("3");
  // The answer has to be queued before the run starts, because the modal call returns only once it
  // is answered.
  QueueDialogAnswer(QStringLiteral("7"));
  EXPECT_TRUE(RunPromptDialog(nullptr, QStringLiteral("Ask"), QStringLiteral("x"), &value));
  EXPECT_EQ(value, QStringLiteral("7"));
  EXPECT_EQ(ShownDialogs().last().caption, QStringLiteral("Ask"));
  QueueDialogAnswer(CancelAnswer());
  EXPECT_FALSE(RunPromptDialog(nullptr, QStringLiteral("Ask"), QStringLiteral("x"), &value));
  // Still the 7 of the first run: a cancelled run returns false and leaves the caller's string
  // alone.
  EXPECT_EQ(value, QStringLiteral("7"));
}

}  // namespace
}  // namespace oxe::shell
