/*
 * Transposes the top stack value by the route its storage calls for. Plain double matrices are
 * described by the entry's column count, while integer, character, logical and single arrays carry
 * their dimensions in the payload. Vectors only get those dimensions rewritten. For a larger
 * matrix the result is pushed above the input, filled plane by plane, and the input beneath is
 * deleted last.
 */
#include "engine/values/transpose.h"

#include <cstring>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

constexpr int kNonMatrix = 25;

// Copies an r-by-c plane of `width`-byte elements, stored row by row, into
// its c-by-r transpose.
void TransposePlane(const unsigned char* from, unsigned char* to, int rows, int columns,
                    int width) {
  // Element (i, j) moves from index i * columns + j to j * rows + i: in a 2-by-3 plane, (0, 2)
  // goes from index 2 to index 4.
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j)
      std::memcpy(to + (size_t(j) * rows + i) * width, from + (size_t(i) * columns + j) * width,
                  width);
}

int TransposePlainMatrix(InterpContext* ctx) {
  const ValueEntry entry = *EntryAtDepth(ctx, 0);
  const bool complex = IsComplexFlag(entry.flags);
  const int columns = entry.aux;
  // The entry holds only columns, so rows come from the size, halved for the two planes of a
  // complex value: 12 units and 3 columns give 2 rows. Zero columns must not reach the division.
  const int rows = columns == 0 ? 0 : (complex ? entry.size / 2 : entry.size) / columns;
  if (rows <= 1 || columns <= 1) {  // a vector reads the same either way
    EntryAtDepth(ctx, 0)->aux = columns == 0 ? 0 : rows;
    return kOk;
  }
  if (const int status = PushZeroMatrix(ctx, columns, rows, complex)) return status;
  // The push has moved the input to depth 1.
  const auto* from = static_cast<const unsigned char*>(PayloadAtDepth(ctx, 1));
  auto* to = static_cast<unsigned char*>(PayloadAtDepth(ctx, 0));
  const size_t plane = size_t(rows) * columns * sizeof(double);
  TransposePlane(from, to, rows, columns, sizeof(double));
  if (complex) TransposePlane(from + plane, to + plane, rows, columns, sizeof(double));
  DeleteValues(ctx, 1, 1);
  return kOk;
}

}  // namespace

int TransposeTop(InterpContext* ctx) {
  const ValueEntry* entry = EntryAtDepth(ctx, 0);
  if (IsPlainNumeric(entry->flags)) return TransposePlainMatrix(ctx);

  int ndims = 0, numel = 0, width = 0;
  int32_t dims[kMaxDims];
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  float* imaginary = nullptr;
  bool single = false;
  int status = GetIntegerArrayArg(ctx, 0, &ndims, dims, &numel, &width, &isUnsigned, &elements);
  if (status != kOk) {
    float* real = nullptr;
    status = GetSingleArrayArg(ctx, 0, &ndims, dims, &numel, &real, &imaginary);
    if (status != kOk) {
      const int32_t kind = entry->aux;
      // Array kinds that both readers refuse answer 25; for other values the second reader's
      // status is passed on.
      if (IsBlob(entry->flags) && (kind == BLOB_ARRAY || kind == BLOB_CHAR || kind == BLOB_LOGICAL))
        return kNonMatrix;
      return status;
    }
    single = true;
    elements = real;
    width = sizeof(float);
  }
  if (ndims != 2) return kNonMatrix;
  const int rows = dims[0], columns = dims[1];
  if (rows < 2 || columns < 2) {  // a vector: swap the dimensions in place
    auto* header = static_cast<int32_t*>(PayloadAtDepth(ctx, 0));
    header[2] = columns;
    header[3] = rows;
    return kOk;
  }
  // The kind, not the element width, separates characters and logicals from ordinary uint16 and
  // uint8 arrays, so the result keeps its class.
  const int32_t kind = entry->aux;
  const int32_t swapped[2] = {columns, rows};
  void* out = nullptr;
  if (single) {
    float* re = nullptr;
    float* im = nullptr;
    status = PushSingleArray(ctx, 2, swapped, &re, imaginary ? &im : nullptr);
    out = re;
  } else if (kind == BLOB_CHAR) {
    uint16_t* chars = nullptr;
    status = PushCharArray(ctx, 2, swapped, &chars);
    out = chars;
  } else if (kind == BLOB_LOGICAL) {
    uint8_t* bytes = nullptr;
    status = PushLogicalArray(ctx, 2, swapped, &bytes);
    out = bytes;
  } else {
    status = PushIntegerArray(ctx, 2, swapped, width, isUnsigned != 0, &out);
  }
  if (status != kOk) return status;
  // Fetch the input again: the push may not move the stack, but the address
  // is only trusted from the stack itself.
  const auto* header = static_cast<const int32_t*>(PayloadAtDepth(ctx, 1));
  const auto* from = reinterpret_cast<const unsigned char*>(header) + 8 * TypedHeaderUnits(2);
  auto* to = static_cast<unsigned char*>(out);
  const size_t plane = size_t(rows) * columns * width;
  TransposePlane(from, to, rows, columns, width);
  // The imaginary plane follows the real one without padding: 36 bytes on for a 3-by-3 single.
  if (single && imaginary) TransposePlane(from + plane, to + plane, rows, columns, width);
  DeleteValues(ctx, 1, 1);
  return kOk;
}

}  // namespace oxe
