/*
 * Reads builtin arguments from the value stacks, checking kind, shape and element type on the way.
 * A reader takes a depth, with 0 as the top, and looks at the entry words first; typed arrays then
 * pass through ReadTypedArray, which checks the header against the payload. Array readers hand
 * back addresses inside the payload, not copies, so these hold only while the value's stack space
 * is untouched. The Get functions leave the value in place, while their Pop counterparts read
 * depth 0 and remove the value only on success, so a refused value can still be read another way.
 * The shape functions built on GetValueSize work from an entry and payload alone and need no
 * context.
 */
#include "engine/arguments/args.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/context.h"
#include "base/convert.h"
#include "engine/values/lists.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

// A value found by depth: its entry words and the start of its payload.
struct ArgValue {
  int32_t flags;
  // Counted in 8-byte units, the step of the data stack, and not in elements or bytes.
  int32_t size;
  // The column count for a plain matrix, the kind (BLOB_ or LIST_ constant) for a blob or list.
  // Test flags before trusting it, since the same number means different things in each family.
  int32_t aux;
  unsigned char* payload;
};

// (In line: every builtin reads its arguments through it.)
[[gnu::always_inline]] inline ArgValue ValueAt(InterpContext* ctx, int depth) {
  const ValueEntry* entry = EntryAtDepth(ctx, depth);
  // The three words are copied, but payload still points into the data stack, so a write through
  // it changes the argument itself.
  return {entry->flags, entry->size, entry->aux,
          static_cast<unsigned char*>(PayloadAtDepth(ctx, depth))};
}

double LoadDouble(const unsigned char* p) {
  // Copying the bytes avoids any alignment or aliasing assumption about the payload; LoadFloat
  // does the same, which matters for floats that sit at offsets of 4.
  double x;
  std::memcpy(&x, p, sizeof x);
  return x;
}
float LoadFloat(const unsigned char* p) {
  float x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

// The engine's zero test: a NaN counts as zero.
bool IsZero(double x) { return x == 0 || std::isnan(x); }

// Shape of a plain matrix: aux is the column count, size the units of both
// planes.
int PlainRows(const ArgValue& v) {
  // A matrix without columns would divide by zero below, so it reports 0 rows. Otherwise a complex
  // matrix of 12 units with aux 3 has 12 / (3 * 2) = 2 rows.
  if (v.aux == 0) return 0;
  return v.size / (v.aux * (IsComplexFlag(v.flags) ? 2 : 1));
}

// A typed array (blob of kind 5, 6 or 7) read from its header.
struct TypedArray {
  int32_t code;
  int ndims;
  int32_t dims[kMaxDims];
  // Counts elements, not parts: a complex array holds numel real parts followed by numel imaginary
  // parts.
  int64_t numel;
  // Points into the value's payload just past the header; the struct owns nothing.
  unsigned char* elements;
};

// False for any other value, and for a header that does not describe its own
// payload, so that no reader hands out more elements than the value holds.
bool ReadTypedArray(const ArgValue& v, TypedArray* a) {
  if (!IsBlob(v.flags) || (v.aux != BLOB_ARRAY && v.aux != BLOB_CHAR && v.aux != BLOB_LOGICAL))
    return false;
  // The element code and dimension count fill the first 8 bytes, so the value needs at least one
  // unit before they can be read.
  if (v.size < 1) return false;
  int32_t head[2];
  std::memcpy(head, v.payload, sizeof head);
  const int ndims = head[1];
  // Both limits must hold before the dimensions are copied: kMaxDims bounds the fixed array in
  // TypedArray, and the header size bounds what may be read from the payload.
  if (ndims < 2 || ndims > kMaxDims || TypedHeaderUnits(ndims) > v.size) return false;
  a->code = head[0];
  a->ndims = ndims;
  std::memcpy(a->dims, v.payload + 8, sizeof(int32_t) * ndims);
  int64_t numel = 1;
  for (int i = 0; i < ndims && numel > 0; ++i) {
    // A zero or negative dimension makes the array empty and ends the loop. Checking the limit
    // after each factor, and not once at the end, keeps the 64-bit product from growing out of
    // range.
    numel *= a->dims[i] > 0 ? a->dims[i] : 0;
    if (numel > kMaxFloatElements) return false;
  }
  a->numel = numel;
  const int64_t elementBytes =
      numel * ElementWidth(a->code) * (IsComplexElementCode(a->code) ? 2 : 1);
  // Header and elements must fit in the value. A 1-by-1 int32 array takes 16 header bytes and 4
  // element bytes, so 20 fits a size of 3 units (24 bytes) but not 2 (16 bytes). The sum is 64-bit
  // so that it cannot wrap.
  if (8 * int64_t{TypedHeaderUnits(ndims)} + elementBytes > 8 * int64_t{v.size}) return false;
  a->elements = v.payload + 8 * TypedHeaderUnits(ndims);
  return true;
}

// Either output may be null; otherwise dims must have room for count entries, which for typed
// arrays can reach kMaxDims.
void CopyDims(const int32_t* from, int count, int* ndims, int32_t* dims) {
  if (ndims) *ndims = count;
  if (dims) std::memcpy(dims, from, sizeof(int32_t) * count);
}

// The integer a double stands for: truncated, its low 32 bits kept, and
// compared back with the double as a signed or unsigned number.
int IntegerOf(double x, bool isUnsigned, int32_t* value) {
  const int32_t v = DoubleToInt32(x);
  // NaN skips the comparison, which it could never pass, and is accepted with whatever
  // DoubleToInt32 gives. For other input, 3.5 truncates to 3 and is refused; 4294967295 is
  // accepted only as unsigned and stored as the bit pattern of -1; -1 is accepted only as signed.
  if (!std::isnan(x)) {
    const double back = isUnsigned ? double(static_cast<uint32_t>(v)) : double(v);
    if (back != x) return kNonIntArg;
  }
  if (value) *value = v;
  return kOk;
}

// 1- and 2-byte elements are extended by their sign when signed, 8-byte ones
// keep their low 32 bits.
int32_t IntegerElement(const unsigned char* p, int size, bool isUnsigned) {
  switch (size) {
    case 1:
      // The byte 0xFF becomes 255 when unsigned and -1 when signed.
      return isUnsigned ? int32_t{p[0]} : int32_t{static_cast<int8_t>(p[0])};
    case 2: {
      uint16_t u;
      std::memcpy(&u, p, 2);
      return isUnsigned ? int32_t{u} : int32_t{static_cast<int16_t>(u)};
    }
    // Four bytes already fill the result, so isUnsigned makes no difference here: an unsigned
    // value above 2147483647 comes back as a negative number with the same bits.
    case 4: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    default: {
      uint64_t u;
      std::memcpy(&u, p, 8);
      return static_cast<int32_t>(static_cast<uint32_t>(u));
    }
  }
}

bool IsIntegerWidth(int width) { return width == 1 || width == 2 || width == 4 || width == 8; }

bool AnyByteSet(const unsigned char* p, int count) {
  for (int i = 0; i < count; ++i)
    if (p[i] != 0) return true;
  return false;
}

// Truth of an array in a condition: it has elements and every one is true. A
// floating element is true when either part is nonzero or NaN.
bool AllElementsTrue(const TypedArray& a) {
  // An empty array is false, although a plain "every element" loop would have let it pass as true.
  if (a.numel == 0) return false;
  const bool complex = IsComplexElementCode(a.code);
  if (a.code == ELEM_DOUBLE || a.code == ELEM_DOUBLE_COMPLEX ||
      a.code == ELEM_SINGLE || a.code == ELEM_SINGLE_COMPLEX) {
    const bool isDouble = a.code == ELEM_DOUBLE || a.code == ELEM_DOUBLE_COMPLEX;
    const int width = isDouble ? 8 : 4;
    for (int64_t i = 0; i < a.numel; ++i) {
      auto part = [&](int64_t k) {
        const unsigned char* p = a.elements + width * k;
        return isDouble ? LoadDouble(p) : double(LoadFloat(p));
      };
      // The comparison is with == and not IsZero, because NaN has to count as true here. The
      // imaginary part of element i lies numel parts further on, and a complex element is false
      // only if both parts are zero.
      if (part(i) == 0 && (!complex || part(a.numel + i) == 0)) return false;
    }
    return true;
  }
  const int width = a.code & 0x7F;
  // The low seven bits of an integer code are its byte width. A code with another width or with
  // bits above the low byte makes the whole array false instead of being read with a wrong step.
  if (!IsIntegerWidth(width) || (a.code & ~0xFF) != 0) return false;
  for (int64_t i = 0; i < a.numel; ++i)
    if (!AnyByteSet(a.elements + width * i, width)) return false;
  return true;
}

// Addresses read before this call are not cleared by it, but they now refer to released stack
// space.
void Pop(InterpContext* ctx) { DeleteValues(ctx, 0, 1); }

}  // namespace

// --- Arrays and shapes ---------------------------------------------------------------

int GetValueSize(const ValueEntry& entry, unsigned char* payload, int* ndims, int32_t* dims, int* numel) {
  // Wraps the caller's words so that values from the stack and values held elsewhere share the
  // same readers.
  const ArgValue v{entry.flags, entry.size, entry.aux, payload};
  if (IsPlainNumeric(v.flags)) {
    const int32_t shape[2] = {PlainRows(v), v.aux};
    CopyDims(shape, 2, ndims, dims);
    if (numel) *numel = shape[0] * shape[1];
    return kOk;
  }
  if (IsListFamily(v.flags)) {
    // A list reports one dimension but fills two: (1, n), or (0, 0) when empty.
    ListShape shape;
    // A decoding failure is passed on before any output is written.
    if (const int status = DecodeListShape(&entry, v.payload, '?', &shape)) return status;
    // At least two dimensions are copied even when ndims is reported as 1, so a dims buffer needs
    // room for two or more.
    if (dims) std::memcpy(dims, shape.dims, sizeof(int32_t) * std::clamp(shape.ndims, 2, kMaxDims));
    if (ndims) *ndims = shape.ndims;
    if (numel) *numel = shape.numel;
    return kOk;
  }
  TypedArray a;
  if (!ReadTypedArray(v, &a)) return kWrongType;
  CopyDims(a.dims, a.ndims, ndims, dims);
  if (numel) *numel = static_cast<int>(a.numel);
  return kOk;
}

int GetArraySize(InterpContext* ctx, int depth, int* ndims, int32_t* dims, int* numel) {
  return GetValueSize(*EntryAtDepth(ctx, depth), static_cast<unsigned char*>(PayloadAtDepth(ctx, depth)), ndims,
                      dims, numel);
}

int ValueLength(const ValueEntry& entry, unsigned char* payload, bool numel, double* answer) {
  int ndims = 2, count = 0;
  int32_t dims[kMaxDims] = {0, 0};
  if (const int status = GetValueSize(entry, payload, &ndims, dims, &count)) return status;
  *answer = count;
  if (numel) return kOk;
  *answer = 0;
  // Lists report one dimension but fill two, so both are looked at. A 2-by-5-by-3 array answers 5.
  const int known = ndims < 2 ? 2 : ndims;
  for (int j = 0; j < known; ++j)
    if (dims[j] > *answer) *answer = dims[j];
  return kOk;
}

// Here j counts from 1. Dimensions past the known ones are 1 if the value has elements and 0 if
// not: for a 2-by-3 matrix, j = 2 gives 3 and j = 5 gives 1.
double ShapeDimension(int ndims, const int32_t* dims, int numel, int j) {
  const int known = ndims < 2 ? 2 : ndims;
  if (j <= known) return dims[j - 1];
  return numel > 0 ? 1 : 0;
}

int ValueDimension(const ValueEntry& entry, unsigned char* payload, int j, double* answer) {
  int ndims = 2, numel = 0;
  int32_t dims[kMaxDims] = {0, 0};
  if (const int status = GetValueSize(entry, payload, &ndims, dims, &numel)) return status;
  *answer = ShapeDimension(ndims, dims, numel, j);
  return kOk;
}

int ValueIsEmpty(const ValueEntry& entry, unsigned char* payload, bool* empty) {
  if (IsPlainNumeric(entry.flags) ||
      (IsListFamily(entry.flags) && (entry.aux == LIST_PLAIN || entry.aux == LIST_STRUCT))) {
    // An empty list, or a structure without fields.
    *empty = entry.size == 0;
    return kOk;
  }
  // Cell arrays, structure arrays and typed arrays: no element.
  int count = 0;
  if (const int status = GetValueSize(entry, payload, nullptr, nullptr, &count)) return status;
  *empty = count == 0;
  return kOk;
}

namespace {

// The shape and planes of plain matrix `v`.
void ReadPlainMatrix(const ArgValue& v, int* rows, int* columns, double** re, double** im) {
  if (rows) *rows = PlainRows(v);
  if (columns) *columns = v.aux;
  auto* real = reinterpret_cast<double*>(v.payload);
  if (re) *re = real;
  // The real plane fills the first half of the units and the imaginary plane the second. A null im
  // is how callers recognise a real matrix.
  if (im) *im = IsComplexFlag(v.flags) ? real + v.size / 2 : nullptr;
}

}  // namespace

// Complex matrices are accepted too, despite the name, so a caller that wants real input must
// check that im came back null. Typed arrays are refused even when they hold doubles;
// GetDoubleArrayArg takes both.
int GetRealMatrixArg(InterpContext* ctx, int depth, int* rows, int* columns, double** re,
                     double** im) {
  const ArgValue v = ValueAt(ctx, depth);
  if (!IsPlainNumeric(v.flags)) return kWrongType;
  ReadPlainMatrix(v, rows, columns, re, im);
  return kOk;
}

int PopRealMatrix(InterpContext* ctx, int* rows, int* columns, double** re, double** im) {
  const int status = GetRealMatrixArg(ctx, 0, rows, columns, re, im);
  // The planes returned still lie in the popped value's place on the data stack, so finish with
  // them before anything else is pushed.
  if (status == kOk) Pop(ctx);
  return status;
}

int GetDoubleArrayArg(InterpContext* ctx, int depth, int* ndims, int32_t* dims, int* numel,
                      double** re, double** im) {
  const ArgValue v = ValueAt(ctx, depth);
  if (IsPlainNumeric(v.flags)) {
    int rows = 0, columns = 0;
    ReadPlainMatrix(v, &rows, &columns, re, im);
    const int32_t shape[2] = {rows, columns};
    CopyDims(shape, 2, ndims, dims);
    if (numel) *numel = rows * columns;
    return kOk;
  }
  TypedArray a;
  // The BLOB_ARRAY test keeps character and logical blobs out whatever element code their header
  // carries.
  if (!ReadTypedArray(v, &a) || v.aux != BLOB_ARRAY ||
      (a.code != ELEM_DOUBLE && a.code != ELEM_DOUBLE_COMPLEX))
    return kWrongType;
  CopyDims(a.dims, a.ndims, ndims, dims);
  if (numel) *numel = static_cast<int>(a.numel);
  auto* real = reinterpret_cast<double*>(a.elements);
  if (re) *re = real;
  // Counted in doubles, so the imaginary plane starts right after the numel real parts.
  if (im) *im = a.code == ELEM_DOUBLE_COMPLEX ? real + a.numel : nullptr;
  return kOk;
}

int GetSingleArrayArg(InterpContext* ctx, int depth, int* ndims, int32_t* dims, int* numel,
                      float** re, float** im) {
  const ArgValue v = ValueAt(ctx, depth);
  // Only typed arrays can pass, because ReadTypedArray refuses a plain matrix. No output is
  // written on refusal.
  TypedArray a;
  if (!ReadTypedArray(v, &a) || v.aux != BLOB_ARRAY ||
      (a.code != ELEM_SINGLE && a.code != ELEM_SINGLE_COMPLEX))
    return kWrongType;
  CopyDims(a.dims, a.ndims, ndims, dims);
  if (numel) *numel = static_cast<int>(a.numel);
  auto* real = reinterpret_cast<float*>(a.elements);
  if (re) *re = real;
  if (im) *im = a.code == ELEM_SINGLE_COMPLEX ? real + a.numel : nullptr;
  return kOk;
}

int GetIntegerArrayArg(InterpContext* ctx, int depth, int* ndims, int32_t* dims, int* numel,
                       int* elementSize, uint8_t* isUnsigned, void** elements) {
  const ArgValue v = ValueAt(ctx, depth);
  TypedArray a;
  // Only the element code is tested, not the blob kind, so character and logical arrays are also
  // accepted when their elements are integers.
  if (!ReadTypedArray(v, &a) || !IsIntegerElementCode(a.code)) return kWrongType;
  CopyDims(a.dims, a.ndims, ndims, dims);
  if (numel) *numel = static_cast<int>(a.numel);
  // The code splits into a byte width in the low seven bits and an unsigned flag in bit 128.
  if (elementSize) *elementSize = a.code & 0x7F;
  if (isUnsigned) *isUnsigned = (a.code & 128) != 0;
  if (elements) *elements = a.elements;
  return kOk;
}

int GetStringArg(InterpContext* ctx, int depth, uint16_t** chars, int* length) {
  const ArgValue v = ValueAt(ctx, depth);
  TypedArray a;
  // The kind is compared before the flags, which is harmless because ReadTypedArray then insists
  // on a blob. The length is the element count whatever the shape, so a 2-by-3 character array
  // gives 6.
  if (v.aux != BLOB_CHAR || !ReadTypedArray(v, &a) || a.code != ELEM_UINT16) return kWrongType;
  if (chars) *chars = reinterpret_cast<uint16_t*>(a.elements);
  if (length) *length = static_cast<int>(a.numel);
  return kOk;
}

int GetInlineFunctionArg(InterpContext* ctx, int depth, uint16_t** code, char** text,
                         int* textLength, void** savedValue) {
  // Payload: int16 code length L, L code words, int16 text length T, T bytes,
  // zeros up to a multiple of 8 bytes, then an optional saved value image.
  const ArgValue v = ValueAt(ctx, depth);
  if (!IsBlob(v.flags) || v.aux != BLOB_INLINE) return kWrongType;
  const int64_t bytes = 8 * int64_t{v.size};
  int16_t codeWords = 0, textBytes = 0;
  if (bytes < 2) return kWrongType;
  std::memcpy(&codeWords, v.payload, 2);
  const int64_t textLengthAt = 2 + 2 * int64_t{codeWords};
  // Each length is checked for sign and fit before it is used to find the next field; the offsets
  // are 64-bit so that the sums cannot wrap.
  if (codeWords < 0 || textLengthAt + 2 > bytes) return kWrongType;
  std::memcpy(&textBytes, v.payload + textLengthAt, 2);
  const int64_t textEnd = textLengthAt + 2 + textBytes;
  if (textBytes < 0 || textEnd > bytes) return kWrongType;
  // With 3 code words and 5 text bytes, the text length is at byte 8, the text ends at 15 and the
  // saved value would start at 16. A payload of 16 bytes therefore has none and gives null, while
  // one of 24 bytes has it at 16.
  const int64_t savedAt = (textEnd + 7) & ~int64_t{7};
  if (code) *code = reinterpret_cast<uint16_t*>(v.payload + 2);
  if (text) *text = reinterpret_cast<char*>(v.payload + textLengthAt + 2);
  if (textLength) *textLength = textBytes;
  if (savedValue) *savedValue = savedAt < bytes ? v.payload + savedAt : nullptr;
  return kOk;
}

// --- Scalars ---------------------------------------------------------------------------

int GetRealScalarArg(InterpContext* ctx, int depth, double* x) {
  const ArgValue v = ValueAt(ctx, depth);
  if (!IsPlainNumeric(v.flags)) return kWrongType;
  const bool complex = IsComplexFlag(v.flags);
  // One column and one element per plane means 1-by-1. A matrix of another shape gets a status
  // different from that of a wrong kind, so callers can tell them apart.
  if (v.aux != 1 || v.size != (complex ? 2 : 1)) return kNonScalarArg;
  // A complex scalar passes as real when its imaginary part is zero or NaN: 3+0i reads as 3, while
  // 3+2i is refused.
  if (complex && !IsZero(LoadDouble(v.payload + 8))) return kWrongType;
  if (x) *x = LoadDouble(v.payload);
  return kOk;
}

int PopRealScalar(InterpContext* ctx, double* x) {
  const int status = GetRealScalarArg(ctx, 0, x);
  if (status == kOk) Pop(ctx);
  return status;
}

int GetComplexScalarArg(InterpContext* ctx, int depth, double* pair) {
  const ArgValue v = ValueAt(ctx, depth);
  if (!IsPlainNumeric(v.flags)) return kWrongType;
  const bool complex = IsComplexFlag(v.flags);
  if (v.aux != 1 || v.size != (complex ? 2 : 1)) return kNonScalarArg;
  if (pair) {
    pair[0] = LoadDouble(v.payload);
    // A real scalar gets an explicit zero, so pair is always filled completely on success.
    pair[1] = complex ? LoadDouble(v.payload + 8) : 0.0;
  }
  return kOk;
}

int PopComplexScalar(InterpContext* ctx, double* re, double* im) {
  double pair[2];
  const int status = GetComplexScalarArg(ctx, 0, pair);
  if (status != kOk) return status;
  if (re) *re = pair[0];
  if (im) *im = pair[1];
  Pop(ctx);
  return kOk;
}

int GetIntScalarArg(InterpContext* ctx, int depth, bool isUnsigned, int32_t* value) {
  // A 1-by-1 int32 array (an index as the indexing paths convert it) is
  // read at once, as the last reading below would read it.
  const ValueEntry* v = EntryAtDepth(ctx, depth);
  // Three units are the two of a two-dimensional header and one for the element. The five words
  // copied are code, dimension count, rows, columns and value; any mismatch falls through to the
  // general readings.
  if (v->flags == VAL_BLOB && v->size == 3 && v->aux == BLOB_ARRAY) {
    int32_t words[5];
    std::memcpy(words, PayloadAtDepth(ctx, depth), sizeof words);
    if (words[0] == ELEM_INT32 && words[1] == 2 && words[2] == 1 && words[3] == 1) {
      if (value) *value = words[4];
      return kOk;
    }
  }
  // Three readings in turn, each when the one before refused: a double
  // scalar, a single array, an integer, character or logical array.
  double x = 0;
  // Once the value reads as a double scalar, IntegerOf decides alone and 2.5 ends here as
  // kNonIntArg. If it does not, that status is dropped and the later readings supply the answer.
  if (GetRealScalarArg(ctx, depth, &x) == kOk) return IntegerOf(x, isUnsigned, value);
  int numel = 0;
  float *re = nullptr, *im = nullptr;
  if (GetSingleArrayArg(ctx, depth, nullptr, nullptr, &numel, &re, &im) == kOk) {
    if (numel != 1) return kNonScalarArg;
    // As with doubles, a complex single is accepted only if its imaginary part is zero or NaN.
    if (im && !IsZero(LoadFloat(reinterpret_cast<unsigned char*>(im)))) return kWrongType;
    return IntegerOf(LoadFloat(reinterpret_cast<unsigned char*>(re)), isUnsigned, value);
  }
  int size = 0;
  uint8_t elementUnsigned = 0;
  void* elements = nullptr;
  if (const int status = GetIntegerArrayArg(ctx, depth, nullptr, nullptr, &numel, &size,
                                            &elementUnsigned, &elements))
    return status;
  if (numel != 1) return kNonScalarArg;
  // The element's own signedness decides how it is extended, not the isUnsigned argument: an int8
  // of -1 gives -1 even when the caller asks for unsigned.
  if (value)
    *value = IntegerElement(static_cast<unsigned char*>(elements), size, elementUnsigned != 0);
  return kOk;
}

int PopIntScalar(InterpContext* ctx, bool isUnsigned, int32_t* value) {
  const int status = GetIntScalarArg(ctx, 0, isUnsigned, value);
  if (status == kOk) Pop(ctx);
  return status;
}

int GetBoolArg(InterpContext* ctx, int depth, uint8_t* truth) {
  const ArgValue v = ValueAt(ctx, depth);
  bool result = false;
  if (IsPlainNumeric(v.flags)) {
    // A real scalar only: a complex or larger value is refused.
    if (v.size != 1) return kWrongType;
    // NaN counts as false here, unlike in GetConditionArg, where it is true. The two readers are
    // not interchangeable.
    result = !IsZero(LoadDouble(v.payload));
  } else {
    TypedArray a;
    if (!ReadTypedArray(v, &a) || a.code == ELEM_DOUBLE || a.code == ELEM_DOUBLE_COMPLEX ||
        a.numel != 1)
      return kWrongType;
    if (a.code == ELEM_SINGLE || a.code == ELEM_SINGLE_COMPLEX) {
      // The imaginary part of a single complex element follows 4 bytes after the real one; either
      // part being nonzero makes the value true.
      result = !IsZero(LoadFloat(a.elements)) ||
               (a.code == ELEM_SINGLE_COMPLEX && !IsZero(LoadFloat(a.elements + 4)));
    } else {
      const int width = a.code & 0x7F;
      if (!IsIntegerWidth(width)) return kNotSupported;
      result = AnyByteSet(a.elements, width);
    }
  }
  if (truth) *truth = result ? 1 : 0;
  return kOk;
}

int PopBool(InterpContext* ctx, uint8_t* truth) {
  const int status = GetBoolArg(ctx, 0, truth);
  if (status == kOk) Pop(ctx);
  return status;
}

int GetConditionArg(InterpContext* ctx, int depth, uint8_t* truth) {
  const ArgValue v = ValueAt(ctx, depth);
  bool result = false;
  // A null value is a valid condition and is false; other kinds without a shape of their own get
  // kWrongBoolType below.
  if (IsBlob(v.flags) && v.aux == BLOB_NULL) {
    result = false;
  } else if (IsPlainNumeric(v.flags)) {
    // The planes of a plain matrix read as a typed double array.
    const bool complex = IsComplexFlag(v.flags);
    // Only code, numel and elements are set, since AllElementsTrue reads nothing else. If it ever
    // needs the dimensions, they must be filled here as well.
    TypedArray a;
    a.code = complex ? ELEM_DOUBLE_COMPLEX : ELEM_DOUBLE;
    a.numel = complex ? v.size / 2 : v.size;
    a.elements = v.payload;
    result = AllElementsTrue(a);
  } else {
    TypedArray a;
    if (!ReadTypedArray(v, &a)) return kWrongBoolType;
    result = AllElementsTrue(a);
  }
  if (truth) *truth = result ? 1 : 0;
  return kOk;
}

int PopCondition(InterpContext* ctx, uint8_t* truth) {
  // The conditions of nearly every loop, a comparison's logical scalar or a
  // real double scalar, are read and popped without the general reader.
  ValueEntry* top = EntryAtDepth(ctx, 0);
  if (top->flags == VAL_BLOB && top->aux == BLOB_LOGICAL && top->size == 3) {
    // Element code, two dimensions, 1 by 1: these 16 bytes fill the first two units, which leaves
    // the truth byte at the start of the third.
    static constexpr int32_t kScalarHeader[4] = {ELEM_UINT8, 2, 1, 1};
    const uint64_t* payload = DataStack(ctx) + ctx->dataUsed - 3;
    if (std::memcmp(payload, kScalarHeader, sizeof kScalarHeader) == 0) {
      uint8_t byte;
      std::memcpy(&byte, payload + 2, 1);
      if (truth) *truth = byte != 0 ? 1 : 0;
      // The entry and its units must leave together, because payloads are located from the top of
      // the data stack. An error in either count would misplace the values below.
      ctx->typeTop -= kEntryWords;
      ctx->dataUsed -= 3;
      return kOk;
    }
  } else if (top->flags == VAL_REAL && top->size == 1 && top->aux == 1) {
    // NaN is true in a condition.
    const auto* payload = reinterpret_cast<const unsigned char*>(DataStack(ctx) + ctx->dataUsed - 1);
    if (truth) *truth = LoadDouble(payload) != 0 ? 1 : 0;
    ctx->typeTop -= kEntryWords;
    ctx->dataUsed -= 1;
    return kOk;
  }
  // Everything else comes here, including logical arrays larger than one element. The shortcuts
  // above must give the same truth as this path.
  const int status = GetConditionArg(ctx, 0, truth);
  if (status == kOk) Pop(ctx);
  return status;
}

// --- Kind tests -------------------------------------------------------------------------

bool IsPlainNumeric(InterpContext* ctx, int depth) {
  return IsPlainNumeric(EntryAtDepth(ctx, depth)->flags);
}

bool IsString(InterpContext* ctx, int depth) {
  // Looks at the kind alone and does not check the header, so a true answer does not promise that
  // GetStringArg will succeed.
  const ValueEntry* entry = EntryAtDepth(ctx, depth);
  return IsBlob(entry->flags) && entry->aux == BLOB_CHAR;
}

bool IsLogical(InterpContext* ctx, int depth) {
  const ValueEntry* entry = EntryAtDepth(ctx, depth);
  return IsBlob(entry->flags) && entry->aux == BLOB_LOGICAL;
}

bool IsNamedArgMarker(InterpContext* ctx, int depth) {
  // CheckArgSignature makes the same test when its signature starts with '$', and then steps over
  // the marker and the entry above it as a pair.
  return IsNamedMarker(EntryAtDepth(ctx, depth)->flags);
}

}  // namespace oxe
