// Markup shown formatted in a styled text control: the plain text of the
// style-run conversion goes into the control, then character and paragraph
// formats are applied run by run. The control is the small interface below;
// the shell implements it on its text widget, the tests with a recorder.
#pragma once

#include <cstdint>

namespace oxe {

// Which fields of a character format apply.
enum : uint32_t {
  kCharBold = 0x1,
  kCharItalic = 0x2,
  kCharUnderline = 0x4,
  kCharLink = 0x8,
  kCharOffset = 0x10,
  kCharFace = 0x20,
  kCharSize = 0x40,
};

// Sizes in twips (1/20 point).
struct StyledCharFormat {
  uint32_t mask;
  uint32_t effects;      // kCharBold, kCharItalic, kCharUnderline, kCharLink: set or clear
  int32_t heightTwips;   // kCharSize
  int32_t offsetTwips;   // kCharOffset: the baseline raised (positive) or lowered
  char face[32];         // kCharFace: a UTF-8 font name, NUL-terminated
};

// Which fields of a paragraph format apply.
enum : uint32_t {
  kParaIndentBy = 0x1,  // the start indent grows by indentTwips
  kParaOffset = 0x2,    // later lines of a paragraph begin offsetTwips from its first
  kParaAlignment = 0x4,
};

enum : int32_t {
  kParaAlignLeft = 0,
  kParaAlignCenter = 1,
};

struct StyledParaFormat {
  uint32_t mask;
  int32_t indentTwips;
  int32_t offsetTwips;
  int32_t alignment;
};

// Positions count UTF-16 units; a line feed of the text ends a paragraph
// and takes one position.
class StyledTextControl {
 public:
  virtual ~StyledTextControl() = default;
  virtual int SelectionStart() = 0;
  // Replaces the selection, or the whole text, with plain text.
  virtual void ReplaceSelection(const char16_t* text, int length) = 0;
  virtual void SetText(const char16_t* text, int length) = 0;
  virtual void Select(int start, int end) = 0;
  // The control's default character format, every field given.
  virtual void GetDefaultCharFormat(StyledCharFormat* format) = 0;
  virtual void SetSelectionCharFormat(const StyledCharFormat& format) = 0;
  // Formats the paragraphs the selection touches.
  virtual void SetParagraphFormat(const StyledParaFormat& format) = 0;
  // Makes the selected text a link to the target.
  virtual void SetSelectionLink(const char16_t* target, int length) = 0;
};

// Shows markup formatted: the whole content replaced, or (insert) the
// selection; the base character format applied to all of the new text
// (null: the control's default); with `links`, links become links to their
// targets. The selection ends at the start. 0 when shown; otherwise the
// conversion's status, and the control is as it was.
int ShowMarkupInRichEdit(StyledTextControl* control, const char16_t* text, int64_t length, bool insert,
                         const StyledCharFormat* base, bool links);
int ShowMarkupRunsInRichEdit(StyledTextControl* control, const char* text, int64_t length, bool insert,
                             const StyledCharFormat* base, bool links);

}  // namespace oxe
