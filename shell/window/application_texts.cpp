/*
 * Cuts texts to the room they get, in UTF-16 units or UTF-8 bytes, without splitting a character.
 */
#include "shell/window/application_texts.h"

#include <QByteArray>

#include "shell/wide_strings.h"

namespace oxe {

QString LeftCharacters(const QString& text, int units) {
  if (units >= text.size()) return text;
  if (units <= 0) return {};
  // The checks above keep units - 1 a valid index.
  return text.left(text.at(units - 1).isHighSurrogate() ? units - 1 : units);
}

int32_t Utf8PrefixLength(const QByteArray& bytes, int32_t capacity) {
  if (capacity <= 0) return 0;
  return Utf8CutLength(bytes.constData(), static_cast<int>(bytes.size()), capacity);
}

}  // namespace oxe
