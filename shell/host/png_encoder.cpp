/*
 * Builds a PNG in the caller's string: the signature, a header chunk, one chunk of compressed rows
 * and an empty end chunk. EncodePng passes the rows one at a time through FilterRow into a single
 * zlib stream, using the same row buffer again for each. PutChunk frames every part with its
 * length and checksum. All output is appended, so bytes already in the string stay in front.
 */
#include "shell/host/png_encoder.h"

#include <vector>

#include <zlib.h>

namespace oxe {
namespace {

constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr int kBytesPerPixel = 3;
constexpr unsigned char kBitDepth = 8;
constexpr unsigned char kTrueColour = 2;
constexpr unsigned char kSubFilter = 1;

// Most significant byte first, as PNG stores its integers: a width of 520 (0x208) becomes 00 00 02
// 08.
void PutBigEndian(std::string* out, uint32_t v) {
  const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  out->append(bytes, sizeof bytes);
}

// A chunk: its length, type and data, and the CRC of type and data.
void PutChunk(std::string* out, const char type[4], const unsigned char* data, size_t length) {
  PutBigEndian(out, static_cast<uint32_t>(length));
  // An offset and not a pointer, because the appends below may move the string's storage.
  const size_t start = out->size();
  out->append(type, 4);
  out->append(reinterpret_cast<const char*>(data), length);
  const auto* typed = reinterpret_cast<const Bytef*>(out->data() + start);
  PutBigEndian(out, static_cast<uint32_t>(crc32(0, typed, static_cast<uInt>(4 + length))));
}

// One row as the filter byte and the differences of each byte from the
// same byte of the pixel on its left.
void FilterRow(const uint32_t* row, int width, unsigned char* out) {
  *out++ = kSubFilter;
  // The first pixel has no left neighbour and is measured against zeros, so its bytes are stored
  // as they are.
  unsigned char left[kBytesPerPixel] = {};
  for (int x = 0; x < width; ++x) {
    const uint32_t p = row[x];
    const unsigned char rgb[kBytesPerPixel] = {static_cast<unsigned char>(p >> 16),
                                               static_cast<unsigned char>(p >> 8), static_cast<unsigned char>(p)};
    // Differences wrap modulo 256: 5 after 250 is stored as 11, and a decoder's 250 + 11 wraps
    // back to 5.
    for (int k = 0; k < kBytesPerPixel; ++k) {
      *out++ = static_cast<unsigned char>(rgb[k] - left[k]);
      left[k] = rgb[k];
    }
  }
}

}  // namespace

bool EncodePng(const uint32_t* pixels, int width, int height, int64_t stride, std::string* png) {
  png->append(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
  std::string header;
  PutBigEndian(&header, static_cast<uint32_t>(width));
  PutBigEndian(&header, static_cast<uint32_t>(height));
  const char rest[] = {char(kBitDepth), char(kTrueColour), 0, 0, 0};  // deflate, adaptive filters, no interlace
  header.append(rest, sizeof rest);
  PutChunk(png, "IHDR", reinterpret_cast<const unsigned char*>(header.data()), header.size());

  z_stream z{};
  if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return false;
  // The filter byte plus three bytes a pixel: 7 for a row two pixels wide.
  const size_t rowBytes = 1 + size_t{kBytesPerPixel} * static_cast<size_t>(width);
  std::vector<unsigned char> row(rowBytes);
  // The bound covers the worst case for all rows together, so the loop never has to enlarge the
  // buffer.
  std::vector<unsigned char> compressed(deflateBound(&z, static_cast<uLong>(rowBytes * static_cast<size_t>(height))));
  z.next_out = compressed.data();
  z.avail_out = static_cast<uInt>(compressed.size());
  bool ok = true;
  for (int y = 0; y < height && ok; ++y) {
    FilterRow(pixels + y * stride, width, row.data());
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(rowBytes);
    // The last row also finishes the stream, which zlib answers with Z_STREAM_END; the rows before
    // it must give Z_OK.
    ok = deflate(&z, y + 1 == height ? Z_FINISH : Z_NO_FLUSH) == (y + 1 == height ? Z_STREAM_END : Z_OK);
  }
  // Without rows the loop never runs, yet the stream still has to be ended to be valid.
  if (height == 0) ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
  const size_t length = compressed.size() - z.avail_out;
  // Before the failure return, so that zlib's state is freed either way.
  deflateEnd(&z);
  if (!ok) return false;
  PutChunk(png, "IDAT", compressed.data(), length);
  PutChunk(png, "IEND", nullptr, 0);
  return true;
}

}  // namespace oxe
