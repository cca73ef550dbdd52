// A builtin argument taken as a sequence of bytes: a string gives the low
// byte of each character, an integer or logical array every
// byte of its elements in little-endian order. Used by the digests and the
// base64 codec.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

struct ByteArg {
  const uint16_t* chars = nullptr;  // set for a string
  const uint8_t* bytes = nullptr;   // set for an integer or logical array
  int64_t count = 0;                // bytes
};

// 46 for a value that is neither. The addresses point into the data stack
// and stay valid until the next push, pop or move.
int GetByteArg(InterpContext* ctx, int depth, ByteArg* arg);

// Byte `i` of the argument.
inline uint8_t ByteAt(const ByteArg& arg, int64_t i) {
  return arg.chars ? static_cast<uint8_t>(arg.chars[i]) : arg.bytes[i];
}

// Calls visit(bytes, n) over the argument's bytes in order, in pieces: a
// string is narrowed through a small local buffer, an array is passed whole.
template <typename Visit>
void ForEachBytePiece(const ByteArg& arg, Visit visit) {
  if (!arg.chars) {
    visit(arg.bytes, arg.count);
    return;
  }
  uint8_t piece[4096];
  for (int64_t start = 0; start < arg.count; start += sizeof piece) {
    const int64_t n = arg.count - start < int64_t{sizeof piece} ? arg.count - start : int64_t{sizeof piece};
    for (int64_t i = 0; i < n; ++i) piece[i] = static_cast<uint8_t>(arg.chars[start + i]);
    visit(piece, n);
  }
}

}  // namespace oxe
