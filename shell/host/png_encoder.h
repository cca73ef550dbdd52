// A picture in the PNG format, written for speed: 8-bit RGB, each row with
// the Sub filter, compressed at zlib's fastest level. Lossless like every
// PNG; a plot's flat areas and lines still shrink to a few per cent.
#pragma once

#include <cstdint>
#include <string>

namespace oxe {

// Appends to *png the file of a width x height picture whose rows start
// `stride` pixels apart, each pixel 0xAARRGGBB with the alpha ignored.
// False (with *png unspecified) when the compressor fails.
bool EncodePng(const uint32_t* pixels, int width, int height, int64_t stride, std::string* png);

}  // namespace oxe
