/*
 * Converts text between bytes and 16-bit characters through three function pointers kept in the
 * context: a byte order mark detector, a decoder and an encoder. SetSourceCharset installs them
 * together, and null pointers stand for 8-bit text. The installed decoder also serves as the
 * record of which set was chosen. EncodeOutputText uses the encoder to write a bounded, terminated
 * byte string, and has a separate path for encoding a buffer onto itself.
 */
#include "engine/values/charset.h"

#include <cstring>

#include "base/strings.h"
#include "engine/context.h"

namespace oxe {
namespace {

int Utf8ByteOrderMark(const unsigned char* text, int length) {
  return length > 2 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF ? 3 : 0;
}

bool DecodeUtf8(const unsigned char* bytes, uint16_t* character, int* position, int length) {
  return DecodeUtf8Char(bytes, length, position, character);
}

// The result is true whatever happens, so it can't signal a full buffer; EncodeOutputText checks
// for room before each call.
bool EncodeUtf8(uint16_t character, char* buffer, int* position, int capacity) {
  AppendUtf8Char(buffer, position, character, capacity);
  return true;
}

// The lead byte becomes the high half of the character: bytes 0x81 0x40 give 0x8140. On failure
// the character is left unset.
bool DecodeDoubleByte(const unsigned char* bytes, uint16_t* character, int* position, int length) {
  const int at = *position;
  if (at < 0 || at >= length) return false;
  const unsigned char lead = bytes[at];
  if (lead < 0x80) {
    *character = lead;
    *position = at + 1;
    return true;
  }
  // The position still moves past the lone lead byte, so a caller that goes on after the failure
  // doesn't meet it again.
  if (at + 1 >= length) {  // a lead byte without its second byte
    *position = at + 1;
    return false;
  }
  *character = static_cast<uint16_t>(lead * 256 + bytes[at + 1]);
  *position = at + 2;
  return true;
}

bool EncodeDoubleByte(uint16_t character, char* buffer, int* position, int capacity) {
  const int at = *position;
  if (character < 128) {
    // A character that doesn't fit leaves both buffer and position untouched, so no half character
    // is written.
    if (at + 1 > capacity) return false;
    buffer[at] = static_cast<char>(character);
    *position = at + 1;
    return true;
  }
  if (at + 2 > capacity) return false;
  buffer[at] = static_cast<char>(character >> 8);
  buffer[at + 1] = static_cast<char>(character & 0xFF);
  *position = at + 2;
  return true;
}

// Appends one output byte or end of line for a character without an encoder.
void PutLowByte(char* out, int* position, uint16_t c) { out[(*position)++] = static_cast<char>(c); }

// The host's end of line for a line feed; false when the style drops it.
int EndOfLine(int style, char line[2]) {
  switch (style) {
    case 0: line[0] = '\r'; return 1;
    case 1: line[0] = '\n'; return 1;
    case 2: line[0] = '\r'; line[1] = '\n'; return 2;
    default: return 0;
  }
}

}  // namespace

void SetSourceCharset(InterpContext* ctx, char letter) {
  switch (letter) {
    case 'u':
      ctx->bomDetector = &Utf8ByteOrderMark;
      ctx->charDecoder = &DecodeUtf8;
      ctx->charEncoder = &EncodeUtf8;
      break;
    case 's':
    case 'G':
      ctx->bomDetector = nullptr;
      // The two letters select one conversion; the letter reported back is
      // told apart by which decoder is installed.
      ctx->charDecoder = letter == 's' ? &DecodeDoubleByte : [](const unsigned char* b, uint16_t* c,
                                                                int* p, int n) {
        return DecodeDoubleByte(b, c, p, n);
      };
      ctx->charEncoder = &EncodeDoubleByte;
      break;
    default:
      ctx->bomDetector = nullptr;
      ctx->charDecoder = nullptr;
      ctx->charEncoder = nullptr;
  }
}

// Works by comparing function addresses, so the decoder for 'G' must stay a function distinct from
// DecodeDoubleByte. An unknown letter given to SetSourceCharset reads back as '8'.
char GetSourceCharset(InterpContext* ctx) {
  if (ctx->charDecoder == nullptr) return '8';
  if (ctx->charDecoder == &DecodeUtf8) return 'u';
  return ctx->charDecoder == &DecodeDoubleByte ? 's' : 'G';
}

int GetByteOrderMarkLength(InterpContext* ctx, const unsigned char* text, int length) {
  return ctx->bomDetector ? ctx->bomDetector(text, length) : 0;
}

bool EncodeOutputText(InterpContext* ctx, int style, const uint16_t* text, int count, char* out,
                      int outSize, int* outLength) {
  int position = 0;
  bool whole = true;
  char line[2];
  const CharEncoderFn encoder = ctx->charEncoder;
  // Only an encoder needs the move below: without one, a two-byte character yields at most two
  // bytes and is read before they are written, so output can't pass the input.
  const bool inPlace = reinterpret_cast<const void*>(text) == reinterpret_cast<const void*>(out);
  if (encoder && inPlace) {
    // Encoding in place: the characters move to the end of the buffer first,
    // so that the output, written from the start, never overtakes them.
    int keep = count;
    // Leaves at least 10 bytes free ahead of the moved text: an outSize of 100 keeps at most 45
    // characters, which start at byte 10.
    const int room = outSize / 2 - 5;
    if (keep > room) {
      keep = room < 0 ? 0 : room;
      whole = false;
    }
    auto* moved = reinterpret_cast<uint16_t*>(out + outSize - 2 * keep) ;
    // An odd address is rounded down to keep the 16-bit reads aligned, at the cost of one byte of
    // the gap.
    moved = reinterpret_cast<uint16_t*>(reinterpret_cast<uintptr_t>(moved) & ~uintptr_t{1});
    std::memmove(moved, text, 2 * size_t(keep));
    for (int i = 0; i < keep; ++i) {
      const char* next = reinterpret_cast<const char*>(moved + i);
      // Stops while the output is still short of the character about to be read. From a gap of 10
      // bytes, three-byte characters close it by one byte each, so the seventh is refused (18 + 4
      // reaches 10 + 12).
      if (out + position + 4 >= next) {
        whole = false;
        break;
      }
      const uint16_t c = moved[i];
      if (c == '\n') {
        const int n = EndOfLine(style, line);
        for (int k = 0; k < n; ++k) out[position++] = line[k];
      } else if (!encoder(c, out, &position, outSize - 1)) {
        whole = false;
        break;
      }
    }
  } else {
    for (int i = 0; i < count; ++i) {
      const uint16_t c = text[i];
      // Room for the longest output of one character plus the NUL: without an encoder that is CR
      // LF and the NUL, so an outSize of 10 takes 8 plain characters and refuses a ninth.
      if (outSize - position < (encoder ? 5 : 3)) {
        whole = false;
        break;
      }
      if (c == '\n') {
        const int n = EndOfLine(style, line);
        for (int k = 0; k < n; ++k) out[position++] = line[k];
      } else if (encoder) {
        if (!encoder(c, out, &position, outSize - 1)) {
          whole = false;
          break;
        }
      } else {
        PutLowByte(out, &position, c);
      }
    }
  }
  // The terminator is not counted in the reported length, and an outSize of 0 writes nothing at
  // all.
  if (outSize > 0) out[position < outSize ? position : outSize - 1] = '\0';
  if (outLength) *outLength = position;
  return whole;
}

}  // namespace oxe
