// engine/values/ holds the language's values: on the two stacks, in the
// heap of variable cells and in variables; this header is its entry. Also
// here: heap.h (the heap of variable cells), push.h (pushing values),
// lists.h and list_memory.h (lists, cells and structures, and what a cell
// remembers of them), stack_ops.h (rearranging values in place),
// variables.h, text_args.h and charset.h (text across the API and the
// source character set), transpose.h and value_check.h (the diagnostic walk
// over the stacks).
//
// Values on the stacks. Every value is one ValueEntry of three words on the
// type stack and a payload of `size` 8-byte units on the data stack; the
// payloads lie back to back in the order of their entries. This header fixes
// the kinds, the payload layouts and the small address computations that every
// value operation shares.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/context.h"

namespace oxe {

// --- Value entry ---------------------------------------------------------

struct ValueEntry {
  int32_t flags;
  int32_t size;  // payload length in 8-byte units
  int32_t aux;   // columns, blob kind, list kind, marker name or state
};
static_assert(sizeof(ValueEntry) == 12);
inline constexpr int kEntryWords = 3;

enum ValueFlags : int32_t {
  VAL_REAL = 0,
  VAL_COMPLEX = 1,
  VAL_BLOB = 2,
  VAL_LIST = 4,
  VAL_REF = 8,
  VAL_VOID = 16,
  VAL_NAMED = 32,
  VAL_RESUME = 64,
};

enum BlobKind : int32_t {
  BLOB_WORK = 0,
  BLOB_CODE = 1,
  BLOB_NULL = 2,
  BLOB_INLINE = 3,
  BLOB_FUNCREF = 4,
  BLOB_ARRAY = 5,
  BLOB_CHAR = 6,
  BLOB_LOGICAL = 7,
  BLOB_BOUND_CALL = 8,
  BLOB_NATIVE_BASE = 9,  // 128 * table + class number + 9
};

enum ListKind : int32_t {
  LIST_PLAIN = 0,
  LIST_STRUCT = 1,
  LIST_CELL = 2,
  LIST_STRUCT_ARRAY = 3,
  LIST_FIELD_VALUES = 4,
  // any other value: object of a user class, aux = class identifier
};

enum ElementCode : int32_t {
  ELEM_INT8 = 1,
  ELEM_INT16 = 2,
  ELEM_INT32 = 4,
  ELEM_INT64 = 8,
  ELEM_UINT8 = 129,
  ELEM_UINT16 = 130,
  ELEM_UINT32 = 132,
  ELEM_UINT64 = 136,
  ELEM_DOUBLE = 64,
  ELEM_DOUBLE_COMPLEX = 65,
  ELEM_SINGLE = 66,
  ELEM_SINGLE_COMPLEX = 67,
};

inline constexpr int kMaxDims = 16;
// Element-count limits of the pushes: integer arrays, and double or single ones.
inline constexpr uint32_t kMaxIntegerElements = 0xFFFFFFF;
inline constexpr uint32_t kMaxFloatElements = 0x3FFFFFFF;

// The kind tests the engine uses everywhere.
inline bool IsPlainNumeric(int32_t flags) { return (flags & 0x7E) == 0; }
inline bool IsBlob(int32_t flags) { return (flags & VAL_BLOB) != 0; }
inline bool IsBlobOfKind(const ValueEntry& e, int kind) { return IsBlob(e.flags) && e.aux == kind; }
inline bool IsListFamily(int32_t flags) { return (flags & VAL_LIST) != 0; }
// The aux of a list-family value that is an object of a user class.
inline bool IsUserClassAux(int32_t aux) { return aux < 0 || aux > LIST_FIELD_VALUES; }
inline bool IsComplexFlag(int32_t flags) { return (flags & VAL_COMPLEX) != 0; }
// Whether the record {flags, size, columns} says a real double row or
// column with at least one element (a real scalar among them).
inline bool IsRealVectorRecord(int32_t flags, int32_t size, int32_t columns) {
  return flags == VAL_REAL && size >= 1 && columns >= 1 && (columns == 1 || columns == size);
}
inline bool IsNamedMarker(int32_t flags) { return flags == VAL_NAMED; }
inline bool IsResumeMarker(int32_t flags) { return (flags & VAL_RESUME) != 0; }

// Byte width of one element (one plane for the complex codes); 0 for an
// unknown code.
inline int ElementWidth(int32_t code) {
  switch (code) {
    case ELEM_INT8: case ELEM_UINT8: return 1;
    case ELEM_INT16: case ELEM_UINT16: return 2;
    case ELEM_INT32: case ELEM_UINT32: return 4;
    case ELEM_INT64: case ELEM_UINT64: return 8;
    case ELEM_DOUBLE: case ELEM_DOUBLE_COMPLEX: return 8;
    case ELEM_SINGLE: case ELEM_SINGLE_COMPLEX: return 4;
    default: return 0;
  }
}
inline bool IsComplexElementCode(int32_t code) {
  return code == ELEM_DOUBLE_COMPLEX || code == ELEM_SINGLE_COMPLEX;
}
inline bool IsDoubleCode(int32_t code) { return code == ELEM_DOUBLE || code == ELEM_DOUBLE_COMPLEX; }
inline bool IsSingleCode(int32_t code) { return code == ELEM_SINGLE || code == ELEM_SINGLE_COMPLEX; }
inline bool IsIntegerElementCode(int32_t code) {
  const int32_t width = code & 0x7F;
  return (code & ~0xFF) == 0 && (width == 1 || width == 2 || width == 4 || width == 8);
}

// --- Typed arrays --------------------------------------------------------
// TypedArrayHeader: element code, number of dimensions k (at least 2), the k
// dimensions, and one zero word when k is odd, so that it fills whole units.

struct TypedArrayHeader {
  int32_t elementCode;
  int32_t dimCount;
  int32_t dims[1];  // dimCount entries in the payload
};
static_assert(sizeof(TypedArrayHeader) == 12);

inline constexpr int TypedHeaderUnits(int dimCount) { return (dimCount + 3) / 2; }

// A logical 1-by-1 value as the pushes lay it out: the record's size in
// units, and the payload's first two units, the header of a 1-by-1 array
// of bytes; the byte follows in a zero-filled unit.
inline constexpr int kLogicalScalarUnits = 3;
inline constexpr int32_t kLogicalScalarHeader[4] = {ELEM_UINT8, 2, 1, 1};
static_assert(sizeof kLogicalScalarHeader == 8 * TypedHeaderUnits(2));

// Whether the value whose words {flags, size, aux} are at `words` (a stack
// entry, or a record's first words) and whose payload begins at `payload`
// is a logical 1-by-1 value laid out so.
// (Read as one 64-bit and one 32-bit word, the layouts being little-endian.)
inline bool IsLogicalScalarValue(const void* words, const void* payload) {
  uint64_t flagsAndSize;
  int32_t aux;
  std::memcpy(&flagsAndSize, words, sizeof flagsAndSize);
  std::memcpy(&aux, static_cast<const char*>(words) + sizeof flagsAndSize, sizeof aux);
  return flagsAndSize == (uint64_t{kLogicalScalarUnits} << 32 | static_cast<uint32_t>(VAL_BLOB)) &&
         aux == BLOB_LOGICAL && std::memcmp(payload, kLogicalScalarHeader, sizeof kLogicalScalarHeader) == 0;
}
// Its byte.
inline uint8_t LogicalScalarByteAt(const void* payload) {
  uint8_t byte;
  std::memcpy(&byte, static_cast<const char*>(payload) + 8 * TypedHeaderUnits(2), sizeof byte);
  return byte;
}

// --- List family ---------------------------------------------------------
// The payload is a sequence of element records: this header (two units), then
// the element's payload exactly as it would lie on the data stack.

struct ListElementHeader {
  int32_t flags;
  int32_t size;
  int32_t aux;
  int32_t name;  // field identifier in structures and objects; 0 in lists and cells
};
static_assert(sizeof(ListElementHeader) == 16);
inline constexpr int kElementHeaderUnits = 2;

// The header of the element record at `at` (records need not be aligned for
// the header type), and the record that follows it.
inline ListElementHeader ReadElementHeader(const void* at) {
  ListElementHeader h;
  std::memcpy(&h, at, sizeof h);
  return h;
}
inline const unsigned char* NextElementRecord(const unsigned char* record) {
  return record + 8 * (kElementHeaderUnits + int64_t{ReadElementHeader(record).size});
}

// --- Addressing by depth -------------------------------------------------
// Depth 0 is the top value. These read the stacks without checking the depth
// against the current frame: callers address only values they know exist.

inline ValueEntry* EntryAtDepth(InterpContext* ctx, int depth) {
  return reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop - kEntryWords * (depth + 1));
}
// First data-stack unit of the payload of the value at `depth`.
inline int32_t PayloadUnitAtDepth(InterpContext* ctx, int depth) {
  int32_t unit = ctx->dataUsed;
  for (int i = 0; i <= depth; ++i) unit -= EntryAtDepth(ctx, i)->size;
  return unit;
}
inline void* PayloadAtDepth(InterpContext* ctx, int depth) {
  return DataStack(ctx) + PayloadUnitAtDepth(ctx, depth);
}

}  // namespace oxe
