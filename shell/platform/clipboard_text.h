// The clipboard's text: text/plain in UTF-8, handed over as bytes. Reading
// is cheap when nothing changed: the text is kept until the clipboard tells
// of a change, and its generation counts the changes.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace oxe::shell {

struct ClipboardText {
  bool present = false;  // the clipboard holds text
  QByteArray bytes;      // up to the first NUL
  uint64_t generation = 0;
};

// Puts the bytes on the clipboard as its only content.
void SetClipboardText(const QByteArray& bytes);
// The clipboard's text as it stands.
const ClipboardText& ReadClipboardText();

}  // namespace oxe::shell
