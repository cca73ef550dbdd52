// engine/images/ saves language state and reads it back; this header is its
// entry. Also here: value_image.h (one value copied off the stacks).
//
// Engine images: the language state of a context (stacks, heap in use,
// function table, bytecode, identifiers, display format) written through host
// callbacks and read back into another context of any size that holds it.
//
// The image is a fixed sequence of writes, each one call of the host's writer,
// and the reader is called with exactly the same lengths, so a host may encode
// every call separately. All integers are 32-bit little-endian.
//
//   header    22 integers (see ImageHeaderField); the last one holds a
//             fingerprint of the registered extension tables, 0 for none
//   items     type stack, data stack, heap cells, function table (code
//             offsets relative to the bytecode, plus one), bytecode,
//             identifier bytes
//   trailer   the position the seek callback reported, -1 without one
//
// Extension tables, storage blocks and host settings of the receiving context
// are kept: an image holds only the language state.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

enum ImageHeaderField : int {
  kImageTypeTop,
  kImageDataUsed,
  kImageHeapCells,
  kImageFunctionCount,
  kImageBytecodeUnits,
  kImageIdentifierBytes,
  kImageCurrentFrame,
  kImageSegmentKind,
  kImageSegmentFlag,
  kImageExecOffset,
  kImageTaskList,
  kImageNextTaskId,
  kImageSemaphoreTable,
  kImageSemaphoreCapacity,
  kImageLastSemaphoreId,
  kImageDisplayDigits,
  kImageDisplayLetter,
  kImageImaginaryLetter,
  kImageDisplayLoose,
  kImageDisplayWidth,
  kImageDisplayFlag,
  kImageTablesFingerprint,
  kImageHeaderFields
};
inline constexpr int kImageHeaderBytes = 4 * kImageHeaderFields;

using ImageWriterFn = bool (*)(const void* data, int length, void* user);
// Operation 0 reports the current position in *position.
using ImageSeekFn = bool (*)(int operation, int64_t* position, void* user);
using ImageReaderFn = bool (*)(void* buffer, int length, void* user);

// 0, or 303 when the seek callback or any write fails (the context is left
// as it was but for merged free heap blocks).
int SaveEngineImage(InterpContext* ctx, ImageWriterFn writer, ImageSeekFn seek, void* user);

// 0; 306 when the header cannot be read; 1, 3, 5 or 6 when the type stack,
// data stack, heap or code area of this context is too small (nothing
// changed); 600 for a header that is not an image of this runtime (nothing
// changed), and 600 for a short read or a malformed body (stacks, heap,
// function table and the compiled code of every function are checked before
// the image is accepted), after which the context is reset to its base frame
// (never half restored).
int LoadEngineImage(InterpContext* ctx, ImageReaderFn reader, void* user);

// Zeroes the unused parts of the areas (free stack room, free heap blocks,
// unused function entries, the gap between bytecode and identifiers).
void ClearUnusedSpace(InterpContext* ctx);

// Fingerprint of the registered extension tables (their record names and
// counts); never 0.
uint32_t ExtensionTablesFingerprint(InterpContext* ctx);

}  // namespace oxe
