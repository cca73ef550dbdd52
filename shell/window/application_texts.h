// Texts the application hands to the window are outside input: where one
// is cut to the room it gets (a caption, a title, an answer's buffer), the
// cut falls at a character boundary.
#pragma once

#include <QString>
#include <cstdint>

class QByteArray;

namespace oxe {

// Captions and the document's title keep at most this many characters.
inline constexpr int kLongestCaption = 120;

// The first `units` 16-bit units of the text, one fewer when the last
// would be the first half of a surrogate pair.
QString LeftCharacters(const QString& text, int units);
// The length of the longest start of the UTF-8 bytes that has at most
// `capacity` bytes and ends at a character boundary.
int32_t Utf8PrefixLength(const QByteArray& bytes, int32_t capacity);

}  // namespace oxe
