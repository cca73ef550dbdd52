/*
 * Applies text, character and paragraph formats and links to a QTextEdit through a cursor of its
 * own, converting twips to the units Qt uses. The first change switches undo off and opens one
 * edit block; the destructor closes the block, restores the undo setting and hands the cursor to
 * the widget if Select() was called. An object is therefore meant to live for one round of
 * changes, and the widget must outlive it. Formats apply to the range held by the object's cursor,
 * which the widget does not show until the end.
 */
#include "shell/platform/styled_text_edit.h"

#include <QFont>
#include <QPalette>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextEdit>
#include <cstring>

#include "shell/platform/painter_device.h"

namespace oxe::shell {
namespace {

constexpr double kTwipsPerPoint = 20.0;
constexpr double kPointsPerInch = 72.0;

// The length counts UTF-16 units, so the text needs no terminator; a zero or negative length gives
// an empty string.
QString FromUtf16(const char16_t* text, int length) {
  return QString(reinterpret_cast<const QChar*>(text), length > 0 ? length : 0);
}

// Rich-edit geometry of a block: the first line at `start`, later lines
// `offset` from it; in a text block the left margin holds the later lines
// and the first-line indent the difference.
struct BlockIndents {
  double start;
  double offset;
};

// A left margin of 30 with a text indent of -10 reads as start 20 and offset 10. SetIndents() is
// the exact inverse, so one value can be changed without moving the other.
BlockIndents IndentsOf(const QTextBlockFormat& f) {
  return BlockIndents{f.leftMargin() + f.textIndent(), -f.textIndent()};
}

void SetIndents(QTextBlockFormat* f, const BlockIndents& indents) {
  f->setLeftMargin(indents.start + indents.offset);
  f->setTextIndent(-indents.offset);
}

}  // namespace

StyledTextEdit::StyledTextEdit(QTextEdit* edit) : edit_(edit), cursor_(edit->document()) {}

// The edit block is closed before undo comes back on, so the changes stay out of the undo history.
// The cursor is handed over last, once the document is settled.
StyledTextEdit::~StyledTextEdit() {
  if (changing_) {
    cursor_.endEditBlock();
    edit_->document()->setUndoRedoEnabled(undoWasEnabled_);
  }
  if (selected_) edit_->setTextCursor(cursor_);
}

// Each method that edits calls this first, and only the first call acts. An object that merely
// selects leaves the undo setting alone.
void StyledTextEdit::BeginChanges() {
  if (changing_) return;
  changing_ = true;
  // Shown text is no edit of the user's to undo.
  undoWasEnabled_ = edit_->document()->isUndoRedoEnabled();
  // Switching undo off also clears the document's undo stack, so earlier edits cannot be undone
  // afterwards either.
  edit_->document()->setUndoRedoEnabled(false);
  cursor_.beginEditBlock();
}

int StyledTextEdit::SelectionStart() { return edit_->textCursor().selectionStart(); }

void StyledTextEdit::ReplaceSelection(const char16_t* text, int length) {
  BeginChanges();
  const QTextCursor selection = edit_->textCursor();
  // Takes the range from the widget's own cursor, not from an earlier Select(). Setting the anchor
  // first and then moving with KeepAnchor copies the selection with its direction, and
  // insertText() replaces it.
  cursor_.setPosition(selection.anchor());
  cursor_.setPosition(selection.position(), QTextCursor::KeepAnchor);
  cursor_.insertText(FromUtf16(text, length));
}

void StyledTextEdit::SetText(const char16_t* text, int length) {
  BeginChanges();
  cursor_.select(QTextCursor::Document);
  // The old text's formats stay out of the new one.
  cursor_.setCharFormat(QTextCharFormat());
  cursor_.setBlockFormat(QTextBlockFormat());
  cursor_.insertText(FromUtf16(text, length), QTextCharFormat());
}

void StyledTextEdit::Select(int start, int end) {
  // The document ends with a paragraph mark no selection takes.
  const int last = edit_->document()->characterCount() - 1;
  // For "abcde" the character count is 6 and the last position 5, so Select(2, 100) takes 2 to 5.
  // Negative positions become 0.
  auto clamp = [last](int p) { return p < 0 ? 0 : (p > last ? last : p); };
  cursor_.setPosition(clamp(start));
  cursor_.setPosition(clamp(end), QTextCursor::KeepAnchor);
  selected_ = true;
}

void StyledTextEdit::GetDefaultCharFormat(StyledCharFormat* format) {
  const QFont font = edit_->document()->defaultFont();
  *format = StyledCharFormat{};
  format->mask = kCharBold | kCharItalic | kCharUnderline | kCharLink | kCharOffset | kCharFace | kCharSize;
  const QByteArray face = font.family().toUtf8();
  std::strncpy(format->face, face.constData(), sizeof format->face - 1);
  // A font sized in pixels reports no point size, so it is converted: 11 pixels at 96 dots per
  // inch are 8.25 points, or 165 twips.
  const double points = font.pointSizeF() > 0
                            ? font.pointSizeF()
                            : font.pixelSize() * kPointsPerInch / edit_->logicalDpiY();
  format->heightTwips = static_cast<int32_t>(points * kTwipsPerPoint + 0.5);
}

double StyledTextEdit::PixelsOfTwips(double twips) const {
  // 720 twips are 36 points or half an inch, which is 48 pixels at 96 dots per inch.
  return twips / kTwipsPerPoint / kPointsPerInch * edit_->logicalDpiX();
}

// The font size of the character at the position.
double StyledTextEdit::FontPointsAt(int position) const {
  QTextCursor probe(edit_->document());
  // charFormat() describes the character before the cursor, so the probe stands one position
  // further, except at the document's end.
  probe.setPosition(position + 1 < edit_->document()->characterCount() ? position + 1 : position);
  const double size = probe.charFormat().fontPointSize();
  if (size > 0) return size;
  const QFont font = edit_->document()->defaultFont();
  return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * kPointsPerInch / edit_->logicalDpiY();
}

void StyledTextEdit::SetSelectionCharFormat(const StyledCharFormat& format) {
  BeginChanges();
  // Starts with no properties set. Merging changes only those the mask adds below, so the rest of
  // the text's formatting survives.
  QTextCharFormat f;
  const uint32_t mask = format.mask;
  if ((mask & kCharBold) != 0) f.setFontWeight((format.effects & kCharBold) != 0 ? QFont::Bold : QFont::Normal);
  if ((mask & kCharItalic) != 0) f.setFontItalic((format.effects & kCharItalic) != 0);
  if ((mask & kCharUnderline) != 0) f.setFontUnderline((format.effects & kCharUnderline) != 0);
  if ((mask & kCharLink) != 0) f.setAnchor((format.effects & kCharLink) != 0);
  if ((mask & kCharFace) != 0) {
    // The extra zero byte ends the name even when it fills the whole field.
    char face[sizeof format.face + 1] = {};
    std::memcpy(face, format.face, sizeof format.face);
    f.setFontFamilies(QStringList{ResolveFontFamily(face)});
  }
  if ((mask & kCharSize) != 0) f.setFontPointSize(format.heightTwips / kTwipsPerPoint);
  if ((mask & kCharOffset) != 0) {
    // A size set by the same call counts, as both are merged together; otherwise the selection's
    // first character decides for the whole range.
    const double size = (mask & kCharSize) != 0 ? format.heightTwips / kTwipsPerPoint
                                                : FontPointsAt(cursor_.selectionStart());
    // Qt takes the offset as a percentage of the font size: 60 twips are 3 points, which in a
    // 12-point font is 25.
    f.setBaselineOffset(size > 0 ? 100.0 * format.offsetTwips / kTwipsPerPoint / size : 0.0);
  }
  cursor_.mergeCharFormat(f);
}

void StyledTextEdit::SetParagraphFormat(const StyledParaFormat& format) {
  BeginChanges();
  QTextDocument* doc = edit_->document();
  const int start = cursor_.selectionStart();
  const int end = cursor_.selectionEnd();
  // The paragraphs the selection touches: a selection that ends where a
  // paragraph begins leaves that one alone.
  QTextBlock block = doc->findBlock(start);
  const QTextBlock first = block;
  // The first block is always formatted, even for an empty selection. With paragraphs at 0 and 10,
  // a selection from 3 to 10 changes only the first.
  for (; block.isValid() && (block == first || block.position() < end); block = block.next()) {
    QTextBlockFormat f = block.blockFormat();
    BlockIndents indents = IndentsOf(f);
    // The indent is added to the present one, so repeated calls accumulate, while the offset below
    // replaces the old value.
    if ((format.mask & kParaIndentBy) != 0) indents.start += PixelsOfTwips(format.indentTwips);
    if ((format.mask & kParaOffset) != 0) indents.offset = PixelsOfTwips(format.offsetTwips);
    SetIndents(&f, indents);
    if ((format.mask & kParaAlignment) != 0)
      f.setAlignment(format.alignment == kParaAlignCenter ? Qt::AlignHCenter : Qt::AlignLeft);
    // A separate cursor sets the format, leaving the selection in cursor_ intact for later calls.
    QTextCursor at(block);
    at.setBlockFormat(f);
  }
}

void StyledTextEdit::SetSelectionLink(const char16_t* target, int length) {
  BeginChanges();
  QTextCharFormat f;
  f.setAnchor(true);
  f.setAnchorHref(FromUtf16(target, length));
  f.setFontUnderline(true);
  // The colour is taken from the palette now; a later palette change does not recolour the link.
  f.setForeground(edit_->palette().link());
  cursor_.mergeCharFormat(f);
}

int ShowMarkupInTextEdit(QTextEdit* edit, const QString& markup) {
  // Its destructor runs on return, which closes the edit block and restores the undo setting.
  StyledTextEdit control(edit);
  return ShowMarkupInRichEdit(&control, reinterpret_cast<const char16_t*>(markup.utf16()), markup.size(), false,
                              nullptr, false);
}

}  // namespace oxe::shell
