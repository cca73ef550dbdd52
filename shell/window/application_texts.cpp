#include "shell/window/application_texts.h"

#include <QByteArray>

namespace oxe {
namespace {

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

QString LeftCharacters(const QString& text, int units) {
  if (units >= text.size()) return text;
  if (units <= 0) return {};
  return text.left(text.at(units - 1).isHighSurrogate() ? units - 1 : units);
}

int32_t Utf8PrefixLength(const QByteArray& bytes, int32_t capacity) {
  if (capacity <= 0) return 0;
  if (bytes.size() <= capacity) return static_cast<int32_t>(bytes.size());
  // The byte after the cut starts a character unless it continues one.
  int32_t length = capacity;
  while (length > 0 && IsContinuationByte(bytes.at(length))) --length;
  return length;
}

}  // namespace oxe
