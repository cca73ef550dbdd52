// Fields of state images: raw up to 8 bytes, zlib streams beyond.
#include "shell/host/image_stream.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace oxe {
namespace {

constexpr int kLongestRawField = 8;

std::FILE* File(void* stream) { return static_cast<std::FILE*>(stream); }

// Each byte is widened to 32 unsigned bits before its shift, so a top byte of 128 or more never
// reaches the sign bit of an int.
uint32_t LittleEndian32(const unsigned char* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

void PutLittleEndian32(uint32_t value, unsigned char* bytes) {
  for (int k = 0; k < 4; ++k) bytes[k] = static_cast<unsigned char>(value >> (8 * k));
}

}  // namespace

// On false, the data may be partly overwritten and the stream stands wherever the failing read
// left it, so the caller cannot simply go on to the next field.
bool ReadImageField(void* data, int length, void* stream) {
  if (length < 0) return false;
  if (length <= kLongestRawField) return std::fread(data, 1, size_t(length), File(stream)) == size_t(length);
  unsigned char countBytes[4];
  if (std::fread(countBytes, 1, 4, File(stream)) != 4) return false;
  // A count beyond zlib's bound for the field cannot be one of its streams:
  // refused before the buffer is taken, whatever the file claims.
  const uint32_t count = LittleEndian32(countBytes);
  if (count == 0 || count > compressBound(uLong(length))) return false;
  std::vector<unsigned char> compressed(count);
  if (std::fread(compressed.data(), 1, count, File(stream)) != count) return false;
  // Goes in as the room in data and comes out as the bytes produced. A stream that inflates to
  // fewer bytes still gives Z_OK, hence the second comparison.
  uLongf inflated = uLongf(length);
  return uncompress(static_cast<Bytef*>(data), &inflated, compressed.data(), count) == Z_OK &&
         inflated == uLongf(length);
}

bool WriteImageField(const void* data, int length, void* stream) {
  if (length < 0) return false;
  if (length <= kLongestRawField)
    return length == 0 || std::fwrite(data, 1, size_t(length), File(stream)) == size_t(length);
  uLongf count = compressBound(uLong(length));
  // Four bytes are kept in front for the count, which is known only after compressing, so that
  // count and stream go out in one write.
  std::vector<unsigned char> compressed(4 + count);
  if (compress2(compressed.data() + 4, &count, static_cast<const Bytef*>(data), uLong(length), Z_DEFAULT_COMPRESSION) !=
      Z_OK)
    return false;
  PutLittleEndian32(static_cast<uint32_t>(count), compressed.data());
  return std::fwrite(compressed.data(), 1, 4 + count, File(stream)) == 4 + count;
}

bool SeekImageStream(int operation, int64_t* position, void* stream) {
  if (operation == 0) {
    const long at = std::ftell(File(stream));
    if (at < 0) return false;
    *position = at;
    return true;
  }
  // The position must come from operation 0 on the same stream; a negative one and any other
  // operation are refused.
  return operation == 1 && *position >= 0 && std::fseek(File(stream), long(*position), SEEK_SET) == 0;
}

// On success the stream is left at the image's first byte, ready for ReadImageField.
bool FindAppendedImage(void* stream, int64_t* offset) {
  std::FILE* file = File(stream);
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file);
  unsigned char bytes[4];
  if (size < 4 || std::fseek(file, size - 4, SEEK_SET) != 0 || std::fread(bytes, 1, 4, file) != 4) return false;
  const uint32_t at = LittleEndian32(bytes);
  // In a file of 1000 bytes the offset itself fills bytes 996 to 999, so 995 is the largest one
  // accepted.
  if (int64_t{at} >= size - 4) return false;
  *offset = at;
  return std::fseek(file, long(at), SEEK_SET) == 0;
}

}  // namespace oxe
