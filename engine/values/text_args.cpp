#include "engine/values/text_args.h"

#include <algorithm>
#include <cstring>

#include "base/strings.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

constexpr int kStringHeaderUnits = 2;  // TypedArrayHeader of a 2-D array
constexpr int kReserveMargin = 24;      // characters left free by a request of -1

int WideLength(const uint16_t* text) {
  int n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// The longest string: its payload's byte count is a 32-bit number.
constexpr int64_t kLongestString = (INT32_MAX - 8 * kStringHeaderUnits) / 2;

// Characters a reservation of `request` gives: -1 all free space but 24
// characters, -2 half of it, else the request itself. The free space of a
// large block holds more characters than a string can have: such a buffer
// is as long as a string can be, not a lack of room.
int64_t ReservedCharacters(InterpContext* ctx, int request) {
  const int64_t free = ctx->dataCapacity - int64_t{ctx->dataUsed};
  if (request == -1) return std::min<int64_t>(free * 4 - kReserveMargin, kMaxIntegerElements);
  if (request == -2) return std::min<int64_t>(free * 4 / 2, kMaxIntegerElements);
  return request;
}

int ReserveString(InterpContext* ctx, int64_t characters, uint16_t** chars) {
  if (characters > kLongestString) return kObjectTooLarge;
  return PushString(ctx, static_cast<int>(characters < 0 ? 0 : characters), chars);
}

// The number of characters of the buffer string on top (its reserved length).
int TopStringLength(InterpContext* ctx) {
  uint16_t* chars = nullptr;
  int length = 0;
  return GetStringArg(ctx, 0, &chars, &length) == kOk ? length : 0;
}

// Replaces the buffer on top by a 1-by-n string in the same place; its
// characters begin where the buffer's did.
uint16_t* ReplaceTopByString(InterpContext* ctx, int n) {
  DeleteValues(ctx, 0, 1);
  uint16_t* chars = nullptr;
  PushString(ctx, n, &chars);  // cannot fail: the room was just given back
  return chars;
}

// Decodes n bytes of the buffer on top into a string that replaces it. The
// bytes are copied above the result first, so that the characters written
// never overtake bytes still to be read; without room for both nothing
// changes and the answer is 3.
template <typename Decode>
int CommitDecoded(InterpContext* ctx, int n, Decode decode) {
  const int reservedBytes = 2 * TopStringLength(ctx);
  if (n < 0) n = 0;
  if (n > reservedBytes) n = reservedBytes;
  const auto* bytes = static_cast<const unsigned char*>(PayloadAtDepth(ctx, 0)) + 8 * kStringHeaderUnits;
  int k = 0;
  for (int position = 0; position < n;) {
    uint16_t c;
    if (decode(bytes, &c, &position, n)) ++k;
  }
  const int32_t start = ctx->dataUsed - EntryAtDepth(ctx, 0)->size;
  const int64_t resultUnits = kStringHeaderUnits + (2 * int64_t{k} + 7) / 8;
  const int64_t bufferUnits = EntryAtDepth(ctx, 0)->size;
  const int64_t scratch = start + (resultUnits > bufferUnits ? resultUnits : bufferUnits);
  if (scratch + (n + 7) / 8 > ctx->dataCapacity || ctx->typeTop + kEntryWords >= ctx->typeCapacity)
    return kDataOverflow;
  auto* copy = reinterpret_cast<unsigned char*>(DataStack(ctx) + scratch);
  std::memcpy(copy, bytes, n);
  uint16_t* chars = ReplaceTopByString(ctx, k);
  int written = 0;
  for (int position = 0; position < n;) {
    uint16_t c;
    if (decode(copy, &c, &position, n)) chars[written++] = c;
  }
  return kOk;
}

}  // namespace

// --- Pushing text -------------------------------------------------------------

int PushByteString(InterpContext* ctx, int length, const char* text) {
  if (length < 0) length = StringLength(text);
  uint16_t* chars = nullptr;
  if (const int status = PushString(ctx, length, &chars)) return status;
  for (int i = 0; i < length; ++i) chars[i] = static_cast<unsigned char>(text[i]);
  return kOk;
}

int PushWideString(InterpContext* ctx, int length, const uint16_t* text) {
  if (length < 0) length = WideLength(text);
  uint16_t* chars = nullptr;
  if (const int status = PushString(ctx, length, &chars)) return status;
  if (length > 0) std::memcpy(chars, text, 2 * size_t(length));
  return kOk;
}

int PushUtf8String(InterpContext* ctx, int length, const char* text) {
  if (length < 0) length = StringLength(text);
  int reserved = length;
  char* buffer = nullptr;
  if (const int status = ReserveUtf8Buffer(ctx, &reserved, &buffer)) return status;
  if (length > 0) std::memcpy(buffer, text, length);
  const int status = CommitUtf8Buffer(ctx, length);
  if (status != kOk) DeleteValues(ctx, 0, 1);
  return status;
}

int PushCharsetString(InterpContext* ctx, int length, const char* text) {
  if (length < 0) length = StringLength(text);
  int reserved = length;
  char* buffer = nullptr;
  if (const int status = ReserveCharsetBuffer(ctx, &reserved, &buffer)) return status;
  if (length > 0) std::memcpy(buffer, text, length);
  const int status = CommitCharsetBuffer(ctx, length);
  if (status != kOk) DeleteValues(ctx, 0, 1);
  return status;
}

// --- Reserved buffers -----------------------------------------------------------

int ReserveByteStringBuffer(InterpContext* ctx, int* length, char** buffer) {
  const int64_t characters = ReservedCharacters(ctx, *length);
  uint16_t* chars = nullptr;
  if (const int status = ReserveString(ctx, characters, &chars)) return status;
  *length = TopStringLength(ctx);
  if (buffer) *buffer = reinterpret_cast<char*>(chars);
  return kOk;
}

void CommitByteStringBuffer(InterpContext* ctx, int n) {
  const int reserved = TopStringLength(ctx);
  if (n < 0) n = 0;
  if (n > reserved) n = reserved;
  uint16_t* chars = ReplaceTopByString(ctx, n);
  // Widening from the end keeps every byte readable until it is converted.
  const auto* bytes = reinterpret_cast<const unsigned char*>(chars);
  for (int i = n - 1; i >= 0; --i) chars[i] = bytes[i];
}

int ReserveWideStringBuffer(InterpContext* ctx, int* length, uint16_t** buffer) {
  const int64_t characters = ReservedCharacters(ctx, *length);
  uint16_t* chars = nullptr;
  if (const int status = ReserveString(ctx, characters, &chars)) return status;
  *length = TopStringLength(ctx);
  if (buffer) *buffer = chars;
  return kOk;
}

void CommitWideStringBuffer(InterpContext* ctx, int n) {
  const int reserved = TopStringLength(ctx);
  if (n < 0) n = 0;
  if (n > reserved) n = reserved;
  ReplaceTopByString(ctx, n);
}

int ReopenWideStringBuffer(InterpContext* ctx, int* length, uint16_t** buffer) {
  const int kept = TopStringLength(ctx);
  DeleteValues(ctx, 0, 1);
  int64_t characters = ReservedCharacters(ctx, -1);
  if (characters < kept) characters = kept;
  // The same place as the string: its characters are still there.
  uint16_t* chars = nullptr;
  if (const int status = ReserveString(ctx, characters, &chars)) {
    ReserveString(ctx, kept, &chars);  // the room just given back holds it
    return status;
  }
  *length = TopStringLength(ctx);
  if (buffer) *buffer = chars;
  return kOk;
}

int ReserveUtf8Buffer(InterpContext* ctx, int* length, char** buffer) {
  const int request = *length;
  // A byte request of n needs n/2 characters of room.
  const int64_t characters = request < 0 ? ReservedCharacters(ctx, request) : (int64_t{request} + 1) / 2;
  uint16_t* chars = nullptr;
  if (const int status = ReserveString(ctx, characters, &chars)) return status;
  *length = request < 0 ? 2 * TopStringLength(ctx) : request;
  if (buffer) *buffer = reinterpret_cast<char*>(chars);
  return kOk;
}

int CommitUtf8Buffer(InterpContext* ctx, int n) {
  return CommitDecoded(ctx, n, [](const unsigned char* b, uint16_t* c, int* p, int len) {
    return DecodeUtf8Char(b, len, p, c);
  });
}

int ReserveCharsetBuffer(InterpContext* ctx, int* length, char** buffer) {
  return ReserveUtf8Buffer(ctx, length, buffer);
}

int CommitCharsetBuffer(InterpContext* ctx, int n) {
  const CharDecoderFn decoder = ctx->charDecoder;
  if (decoder) return CommitDecoded(ctx, n, decoder);
  return CommitDecoded(ctx, n, [](const unsigned char* b, uint16_t* c, int* p, int) {
    *c = b[(*p)++];
    return true;
  });
}

// --- Reading text -----------------------------------------------------------------

int GetByteStringArg(InterpContext* ctx, int depth, char* buffer, int size, int* length) {
  uint16_t* chars = nullptr;
  int n = 0;
  if (const int status = GetStringArg(ctx, depth, &chars, &n)) return status;
  if (length) *length = n;
  const int room = length ? size : size - 1;
  if (n > room) return kObjectTooLarge;
  for (int i = 0; i < n; ++i) buffer[i] = static_cast<char>(chars[i]);
  if (!length) buffer[n] = '\0';
  return kOk;
}

int PopByteString(InterpContext* ctx, char* buffer, int size, int* length) {
  const int status = GetByteStringArg(ctx, 0, buffer, size, length);
  if (status == kOk) DeleteValues(ctx, 0, 1);
  return status;
}

int GetByteStringInPlace(InterpContext* ctx, int depth, char** text, int* length) {
  uint16_t* chars = nullptr;
  int n = 0;
  if (const int status = GetStringArg(ctx, depth, &chars, &n)) return status;
  static char empty[1] = {'\0'};  // an empty string has no room of its own
  char* bytes = reinterpret_cast<char*>(chars);
  if (n == 0) bytes = empty;
  for (int i = 0; i < n; ++i) bytes[i] = static_cast<char>(chars[i]);
  if (n > 0) bytes[n] = '\0';
  if (text) *text = bytes;
  if (length) *length = n;
  return kOk;
}

int ConvertArgToByteString(InterpContext* ctx, int depth, bool terminator, uint8_t** bytes,
                           int* length) {
  uint16_t* chars = nullptr;
  int n = 0;
  if (const int status = GetStringArg(ctx, depth, &chars, &n)) return status;
  int m = n;
  const CharEncoderFn encoder = ctx->charEncoder;
  if (encoder) {
    // Encode into the free space where the new array's elements will lie,
    // keeping 3 bytes of room for every character.
    const int64_t start = 8 * (int64_t{ctx->dataUsed} + kStringHeaderUnits);
    const int64_t capacity = 8 * int64_t{ctx->dataCapacity} - start;
    if (capacity < 1 || capacity > INT32_MAX) return kDataOverflow;
    char* out = reinterpret_cast<char*>(DataStack(ctx)) + start;
    int position = 0;
    for (int i = 0; i < n; ++i) {
      if (capacity - position < 3) return kDataOverflow;
      encoder(chars[i], out, &position, static_cast<int>(capacity));
    }
    if (terminator && capacity - position < 1) return kDataOverflow;
    m = position;
  }
  const int total = m + (terminator ? 1 : 0);
  const int32_t dims[2] = {total > 0 ? 1 : 0, total};
  void* elements = nullptr;
  if (const int status = PushIntegerArray(ctx, 2, dims, 1, true, &elements)) return status;
  auto* out = static_cast<uint8_t*>(elements);
  if (!encoder) {
    GetStringArg(ctx, depth + 1, &chars, &n);
    for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(chars[i]);
  }
  if (terminator) out[m] = 0;
  // The string goes, and the array takes its place.
  DeleteValues(ctx, depth + 1, 1);
  if (depth > 0) RollValues(ctx, depth + 1, depth);
  if (bytes) *bytes = static_cast<uint8_t*>(PayloadAtDepth(ctx, depth)) + 8 * kStringHeaderUnits;
  if (length) *length = m;
  return kOk;
}

// --- Source text -------------------------------------------------------------------

namespace {

// True when the compiler, reading bytes[from, to) of source text, finds the
// one character c: a byte below 0x80, or one that no decoder stands for,
// is its own character; a longer sequence goes through the decoder.
bool ReadsBackAs(InterpContext* ctx, const unsigned char* bytes, int from, int to, uint16_t c) {
  if (to <= from) return false;
  if (bytes[from] < 0x80 || ctx->charDecoder == nullptr) return to == from + 1 && bytes[from] == c;
  uint16_t decoded = 0;
  int position = from;
  return ctx->charDecoder(bytes, &decoded, &position, to) && position == to && decoded == c;
}

}  // namespace

int EncodeSourceTextArg(InterpContext* ctx, int depth, int32_t unit, int* length) {
  uint16_t* chars = nullptr;
  int n = 0;
  if (const int status = GetStringArg(ctx, depth, &chars, &n))
    return status == kWrongType ? kWrongTypeBuiltin : status;
  const int64_t room = 8 * (int64_t{ctx->dataCapacity} - unit);
  const int capacity = room > INT32_MAX ? INT32_MAX : static_cast<int>(room);
  auto* out = reinterpret_cast<unsigned char*>(DataStack(ctx) + unit);
  const CharEncoderFn encoder = ctx->charEncoder;
  int position = 0;
  for (int i = 0; i < n; ++i) {
    const uint16_t c = chars[i];
    const int before = position;
    if (capacity - position < 3) return kDataOverflow;
    if (encoder == nullptr)
      out[position++] = static_cast<unsigned char>(c);
    else if (!encoder(c, reinterpret_cast<char*>(out), &position, capacity))
      return kBadArg;
    if (!ReadsBackAs(ctx, out, before, position, c)) return kBadArg;
  }
  *length = position;
  return kOk;
}

// --- Names -------------------------------------------------------------------------

bool IsNameStringArg(InterpContext* ctx, int depth, const char* extra) {
  uint16_t* chars = nullptr;
  int n = 0;
  if (GetStringArg(ctx, depth, &chars, &n) != kOk) return false;
  for (int i = 0; i < n; ++i) {
    const uint16_t c = chars[i];
    const bool name = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || (c > 0 && c < 128 && extra && std::strchr(extra, c) != nullptr);
    if (!name) return false;
  }
  return true;
}

bool IsByteStringArgLossless(InterpContext* ctx, int depth) {
  uint16_t* chars = nullptr;
  int n = 0;
  if (GetStringArg(ctx, depth, &chars, &n) != kOk) return false;
  for (int i = 0; i < n; ++i)
    if (chars[i] == 0 || chars[i] > 255) return false;
  return true;
}

int GetNameStringArg(InterpContext* ctx, int depth, const char* extra, char* buffer, int size,
                     int* length) {
  if (!IsString(ctx, depth)) return kWrongType;
  if (!IsNameStringArg(ctx, depth, extra)) return kBadArg;
  return GetByteStringArg(ctx, depth, buffer, size, length);
}

// --- Paths -------------------------------------------------------------------------

int GetPathStringArg(InterpContext* ctx, int depth, char* buffer, int size, int* length) {
  uint16_t* chars = nullptr;
  int n = 0;
  if (const int status = GetStringArg(ctx, depth, &chars, &n)) return status;
  // First the length, so that nothing is written for a refusal.
  int64_t bytes = 0;
  for (int i = 0; i < n; ++i) {
    const uint16_t c = chars[i];
    if (c == 0) return kBadArg;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= n || chars[i + 1] < 0xDC00 || chars[i + 1] > 0xDFFF) return kBadArg;
      bytes += 4;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return kBadArg;
    } else {
      bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    }
  }
  if (length) *length = static_cast<int>(bytes);
  if (bytes + 1 > size) return kObjectTooLarge;
  auto* out = reinterpret_cast<unsigned char*>(buffer);
  for (int i = 0; i < n; ++i) {
    uint32_t c = chars[i];
    if (c >= 0xD800 && c <= 0xDBFF) c = 0x10000 + ((c - 0xD800) << 10) + (chars[++i] - 0xDC00);
    if (c < 0x80) {
      *out++ = static_cast<unsigned char>(c);
    } else if (c < 0x800) {
      *out++ = static_cast<unsigned char>(0xC0 | (c >> 6));
      *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out++ = static_cast<unsigned char>(0xE0 | (c >> 12));
      *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else {
      *out++ = static_cast<unsigned char>(0xF0 | (c >> 18));
      *out++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
      *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
  }
  *out = 0;
  return kOk;
}

}  // namespace oxe
