// The styled text control of the markup display on a QTextEdit: plain text,
// character formats of a selection, paragraph formats and links, mapped to
// what a text document holds. Sizes given in twips become points (twips /
// 20); a baseline raised or lowered by twips becomes a baseline offset in
// percent of the text's font size; "Courier" and the other face names
// resolve as the drawing device resolves them; paragraph indents become the
// block's left margin and first-line indent at the widget's resolution.
// The widget's read-only flag is left as it is.
#pragma once

#include <QString>
#include <QTextCursor>

#include "typeset/markup/styled_text_control.h"

class QTextEdit;

namespace oxe::shell {

// Works on the edit's document with a cursor of its own, all changes in one
// edit block and without undo; the widget's selection becomes the last one
// selected when the control is destroyed.
class StyledTextEdit final : public StyledTextControl {
 public:
  explicit StyledTextEdit(QTextEdit* edit);
  ~StyledTextEdit() override;
  StyledTextEdit(const StyledTextEdit&) = delete;
  StyledTextEdit& operator=(const StyledTextEdit&) = delete;

  int SelectionStart() override;
  void ReplaceSelection(const char16_t* text, int length) override;
  void SetText(const char16_t* text, int length) override;
  void Select(int start, int end) override;
  void GetDefaultCharFormat(StyledCharFormat* format) override;
  void SetSelectionCharFormat(const StyledCharFormat& format) override;
  void SetParagraphFormat(const StyledParaFormat& format) override;
  void SetSelectionLink(const char16_t* target, int length) override;

 private:
  // Opens the edit block before the first change.
  void BeginChanges();
  double PixelsOfTwips(double twips) const;
  double FontPointsAt(int position) const;

  QTextEdit* edit_;
  QTextCursor cursor_;
  bool changing_ = false;
  bool undoWasEnabled_ = false;
  bool selected_ = false;
};

// Shows wiki markup formatted in the edit as the text window does: the whole
// content replaced, the document's default format as base, links as plain
// text, the selection at the start. 0 when shown; otherwise the status of
// the conversion, and the edit shows what it showed before.
int ShowMarkupInTextEdit(QTextEdit* edit, const QString& markup);

}  // namespace oxe::shell
