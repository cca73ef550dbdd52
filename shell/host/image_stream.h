// The byte form of a state image in a file: every field the framework asks
// for with its length n is stored raw when n is at most 8, otherwise as a
// 32-bit little-endian count C followed by C bytes of one zlib stream that
// must inflate to exactly n bytes. The stream is a C file (a real file, or
// an in-memory one from fmemopen or open_memstream); positions are byte
// offsets from the file's start.
#pragma once

#include <cstdint>

namespace oxe {

// Reads one field of `length` bytes into `data`; false for a short file, a
// count beyond what zlib can make of `length` bytes, or a stream that does
// not inflate to exactly `length` bytes. `stream` is a FILE*.
bool ReadImageField(void* data, int length, void* stream);
// Writes one field in the form its length chooses.
bool WriteImageField(const void* data, int length, void* stream);
// Operation 0 stores the current position in *position, 1 returns there.
bool SeekImageStream(int operation, int64_t* position, void* stream);

// The offset of the image at the end of a file: its last 4 bytes; false
// when the file is shorter or the offset does not lie before them.
bool FindAppendedImage(void* stream, int64_t* offset);

}  // namespace oxe
