#include "engine/values/push.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/context.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

// The byte length of a blob is a 32-bit count wherever it is handled, so a
// typed array whose payload would pass it is refused outright (109) rather
// than reserved with a wrapped length.
constexpr int64_t kMaxBlobBytes = INT32_MAX;

// Most pushes keep at least one type-stack word and one data unit free: they
// refuse when the new entry, or the new payload, would reach the capacity.
bool TypeStackRefuses(const InterpContext* ctx) {
  return ctx->typeTop + kEntryWords >= ctx->typeCapacity;
}
bool DataStackRefuses(const InterpContext* ctx, int64_t units) {
  return ctx->dataUsed + units >= ctx->dataCapacity;
}

// Both of these assume the room was checked.
void AppendEntry(InterpContext* ctx, int32_t flags, int64_t size, int32_t aux) {
  int32_t* words = TypeStack(ctx) + ctx->typeTop;
  words[0] = flags;
  words[1] = static_cast<int32_t>(size);
  words[2] = aux;
  ctx->typeTop += kEntryWords;
}
uint64_t* TakeUnits(InterpContext* ctx, int64_t units) {
  uint64_t* payload = DataStack(ctx) + ctx->dataUsed;
  ctx->dataUsed += static_cast<int32_t>(units);
  return payload;
}

int PushMarker(InterpContext* ctx, int32_t flags, int32_t aux) {
  if (TypeStackRefuses(ctx)) return kStackOverflow;
  AppendEntry(ctx, flags, 0, aux);
  return kOk;
}

int ReserveBlob(InterpContext* ctx, int32_t kind, int64_t bytes, unsigned char** payload) {
  const int64_t units = (bytes + 7) / 8;
  if (TypeStackRefuses(ctx)) return kStackOverflow;
  if (DataStackRefuses(ctx, units)) return LackOfDataRoom(ctx, units);
  auto* p = reinterpret_cast<unsigned char*>(TakeUnits(ctx, units));
  std::memset(p + bytes, 0, static_cast<size_t>(8 * units - bytes));
  AppendEntry(ctx, VAL_BLOB, units, kind);
  *payload = p;
  return kOk;
}

// The dimensions of an N-dimensional request in normal form.
struct Shape {
  int count;  // 2 .. kMaxDims
  int32_t dims[kMaxDims];
  int64_t numel;  // stops counting just above kMaxFloatElements
};

// Trailing ones are dropped while more than two dimensions remain; no
// dimension means 1x1 and one dimension d means d-by-1. A dimension of 0 or
// below makes the whole array empty, 0x0, wherever it stands. More than
// kMaxDims dimensions are refused: every reader hands dimensions out into a
// caller's buffer of that size.
int ReadShape(int ndims, const int32_t* dims, Shape* shape) {
  int n = ndims > 0 ? ndims : 0;
  while (n > 2 && dims[n - 1] == 1) --n;
  for (int i = 0; i < n; ++i) {
    if (dims[i] <= 0) {
      *shape = {2, {0, 0}, 0};
      return kOk;
    }
  }
  if (n > kMaxDims) return kBadDim;
  shape->count = n < 2 ? 2 : n;
  shape->dims[0] = n >= 1 ? dims[0] : 1;
  shape->dims[1] = n >= 2 ? dims[1] : 1;
  for (int i = 2; i < n; ++i) shape->dims[i] = dims[i];
  int64_t numel = 1;
  for (int i = 0; i < shape->count; ++i) {
    numel *= shape->dims[i];
    if (numel > kMaxFloatElements) {
      numel = int64_t{kMaxFloatElements} + 1;
      break;
    }
  }
  shape->numel = numel;
  return kOk;
}

// Reserves a typed array (blob of kind 5, 6 or 7) with its header written and
// `elementBytes` bytes of elements after it; hands out the first element.
int PushTypedArray(InterpContext* ctx, int32_t kind, int32_t code, const Shape& shape,
                   int64_t elementBytes, unsigned char** elements) {
  const int headerUnits = TypedHeaderUnits(shape.count);
  const int64_t bytes = 8 * int64_t{headerUnits} + elementBytes;
  if (bytes > kMaxBlobBytes) return kObjectTooLarge;
  unsigned char* payload = nullptr;
  if (const int status = ReserveBlob(ctx, kind, bytes, &payload)) return status;
  int32_t header[2 + kMaxDims + 1] = {code, shape.count};  // the pad word stays 0
  std::memcpy(header + 2, shape.dims, sizeof(int32_t) * shape.count);
  std::memcpy(payload, header, 8 * size_t(headerUnits));
  *elements = payload + 8 * headerUnits;
  return kOk;
}

int PushIntegerBlob(InterpContext* ctx, int32_t kind, int ndims, const int32_t* dims,
                    int elementSize, bool isUnsigned, void** elements) {
  if (elementSize != 1 && elementSize != 2 && elementSize != 4 && elementSize != 8)
    return kWrongType;
  Shape shape;
  if (const int status = ReadShape(ndims, dims, &shape)) return status;
  // No growth of the block makes room for more elements than that.
  if (shape.numel > kMaxIntegerElements) return kObjectTooLarge;
  const int32_t code = elementSize + (isUnsigned ? 128 : 0);
  unsigned char* first = nullptr;
  const int status =
      PushTypedArray(ctx, kind, code, shape, shape.numel * elementSize, &first);
  if (status == kOk && elements) *elements = first;
  return status;
}

}  // namespace

// --- Markers and the empty matrix --------------------------------------------

int PushEmptyMatrix(InterpContext* ctx) { return PushMarker(ctx, VAL_REAL, 0); }
int PushVoid(InterpContext* ctx) { return PushMarker(ctx, VAL_VOID, 0); }
int PushNamedArgMarker(InterpContext* ctx, int name) { return PushMarker(ctx, VAL_NAMED, name); }
int PushResumeMarker(InterpContext* ctx, int state) { return PushMarker(ctx, VAL_RESUME, state); }

bool GetResumeMarker(InterpContext* ctx, int depth, int* state) {
  if (depth < 0 || ctx->typeTop < kEntryWords * (depth + 1)) return false;
  const ValueEntry* entry = EntryAtDepth(ctx, depth);
  if (!IsResumeMarker(entry->flags)) return false;
  if (state) *state = entry->aux;
  return true;
}

// --- Scalars -------------------------------------------------------------------

int PushRealScalar(InterpContext* ctx, double x) {
  if (TypeStackRefuses(ctx)) return kStackOverflow;
  if (DataStackRefuses(ctx, 1)) return kDataOverflow;
  *reinterpret_cast<double*>(TakeUnits(ctx, 1)) = x;
  AppendEntry(ctx, VAL_REAL, 1, 1);
  return kOk;
}

int PushInf(InterpContext* ctx) {
  return PushRealScalar(ctx, std::numeric_limits<double>::infinity());
}
int PushNaN(InterpContext* ctx) {
  return PushRealScalar(ctx, std::numeric_limits<double>::quiet_NaN());
}

int PushComplexScalar(InterpContext* ctx, double re, double im) {
  if (TypeStackRefuses(ctx)) return kStackOverflow;
  if (DataStackRefuses(ctx, 2)) return kDataOverflow;
  // A NaN imaginary part counts as zero here, as in every equality test of
  // the engine.
  const bool real = im == 0 || std::isnan(im);
  auto* parts = reinterpret_cast<double*>(TakeUnits(ctx, real ? 1 : 2));
  parts[0] = re;
  if (real) {
    AppendEntry(ctx, VAL_REAL, 1, 1);
  } else {
    parts[1] = im;
    AppendEntry(ctx, VAL_COMPLEX, 2, 1);
  }
  return kOk;
}

// The commonest logical, every predicate's answer: laid out at once, as the
// push of a 1-by-1 logical array lays it out.
int PushLogicalScalar(InterpContext* ctx, bool value) {
  if (TypeStackRefuses(ctx)) return kStackOverflow;
  if (DataStackRefuses(ctx, kLogicalScalarUnits)) return LackOfDataRoom(ctx, kLogicalScalarUnits);
  uint64_t* const units = TakeUnits(ctx, kLogicalScalarUnits);
  const uint64_t byte = value ? 1 : 0;  // the first byte of the unit, little-endian
  std::memcpy(units, kLogicalScalarHeader, sizeof kLogicalScalarHeader);
  std::memcpy(units + TypedHeaderUnits(2), &byte, sizeof byte);
  AppendEntry(ctx, VAL_BLOB, kLogicalScalarUnits, BLOB_LOGICAL);
  return kOk;
}

// --- Matrices and N-dimensional arrays -----------------------------------------

int PushZeroMatrix(InterpContext* ctx, int rows, int columns, bool complex) {
  if (TypeStackRefuses(ctx)) return kStackOverflow;
  if (rows <= 0 || columns <= 0) {
    AppendEntry(ctx, VAL_REAL, 0, 0);
    return kOk;
  }
  const int64_t units = int64_t{rows} * columns * (complex ? 2 : 1);
  if (DataStackRefuses(ctx, units)) return LackOfDataRoom(ctx, units);
  auto* payload = reinterpret_cast<double*>(TakeUnits(ctx, units));
  for (int64_t i = 0; i < units; ++i) payload[i] = 0.0;
  AppendEntry(ctx, complex ? VAL_COMPLEX : VAL_REAL, units, columns);
  return kOk;
}

int PushMatrix(InterpContext* ctx, int rows, int columns, double** re, double** im) {
  if (rows <= 0 || columns <= 0) rows = columns = 0;
  const int64_t elements = int64_t{rows} * columns;
  const int64_t units = elements * (im ? 2 : 1);
  if (units > INT32_MAX) return kObjectTooLarge;
  if (TypeStackRefuses(ctx)) return kStackOverflow;
  // Unlike most pushes this one may fill the data stack exactly.
  if (ctx->dataCapacity - ctx->dataUsed < units) return LackOfDataRoom(ctx, units);
  auto* payload = reinterpret_cast<double*>(TakeUnits(ctx, units));
  if (re) *re = payload;
  if (im) *im = payload + elements;
  AppendEntry(ctx, im && rows > 0 ? VAL_COMPLEX : VAL_REAL, units, columns);
  return kOk;
}

int PushDoubleArray(InterpContext* ctx, int ndims, const int32_t* dims, double** re,
                    double** im) {
  Shape shape;
  if (const int status = ReadShape(ndims, dims, &shape)) return status;
  if (shape.numel == 0) return PushEmptyMatrix(ctx);
  if (shape.count == 2) return PushMatrix(ctx, shape.dims[0], shape.dims[1], re, im);
  if (shape.numel > kMaxFloatElements) return kObjectTooLarge;
  const int planes = im ? 2 : 1;
  unsigned char* first = nullptr;
  const int status = PushTypedArray(ctx, BLOB_ARRAY, im ? ELEM_DOUBLE_COMPLEX : ELEM_DOUBLE,
                                    shape, 8 * shape.numel * planes, &first);
  if (status != kOk) return status;
  auto* real = reinterpret_cast<double*>(first);
  if (re) *re = real;
  if (im) *im = real + shape.numel;
  return kOk;
}

int PushSingleArray(InterpContext* ctx, int ndims, const int32_t* dims, float** re,
                    float** im) {
  Shape shape;
  if (const int status = ReadShape(ndims, dims, &shape)) return status;
  if (shape.numel > kMaxFloatElements) return kObjectTooLarge;
  // An empty array keeps the real code.
  const bool complex = im != nullptr && shape.numel > 0;
  unsigned char* first = nullptr;
  const int status =
      PushTypedArray(ctx, BLOB_ARRAY, complex ? ELEM_SINGLE_COMPLEX : ELEM_SINGLE, shape,
                     4 * shape.numel * (complex ? 2 : 1), &first);
  if (status != kOk) return status;
  auto* real = reinterpret_cast<float*>(first);
  if (re) *re = real;
  if (im) *im = real + shape.numel;
  return kOk;
}

int PushIntegerArray(InterpContext* ctx, int ndims, const int32_t* dims, int elementSize,
                     bool isUnsigned, void** elements) {
  return PushIntegerBlob(ctx, BLOB_ARRAY, ndims, dims, elementSize, isUnsigned, elements);
}

int PushCharArray(InterpContext* ctx, int ndims, const int32_t* dims, uint16_t** chars) {
  void* first = nullptr;
  const int status = PushIntegerBlob(ctx, BLOB_CHAR, ndims, dims, 2, true, &first);
  if (status == kOk && chars) *chars = static_cast<uint16_t*>(first);
  return status;
}

// A row of characters, every text a builtin makes: laid out at once, as the
// push of a 1-by-length character array lays it out (an empty one is 0-by-0,
// the general push's).
int PushString(InterpContext* ctx, int length, uint16_t** chars) {
  const int32_t dims[2] = {1, length};
  if (length <= 0) return PushCharArray(ctx, 2, dims, chars);
  if (static_cast<uint32_t>(length) > kMaxIntegerElements) return kObjectTooLarge;
  constexpr int kHeaderUnits = TypedHeaderUnits(2);
  const int64_t bytes = 8 * int64_t{kHeaderUnits} + 2 * int64_t{length};
  if (bytes > kMaxBlobBytes) return kObjectTooLarge;
  unsigned char* payload = nullptr;
  if (const int status = ReserveBlob(ctx, BLOB_CHAR, bytes, &payload)) return status;
  const int32_t header[2 * kHeaderUnits] = {ELEM_UINT16, 2, dims[0], dims[1]};
  std::memcpy(payload, header, sizeof header);
  if (chars) *chars = reinterpret_cast<uint16_t*>(payload + sizeof header);
  return kOk;
}

int PushLogicalArray(InterpContext* ctx, int ndims, const int32_t* dims, uint8_t** bytes) {
  void* first = nullptr;
  const int status = PushIntegerBlob(ctx, BLOB_LOGICAL, ndims, dims, 1, true, &first);
  if (status == kOk && bytes) *bytes = static_cast<uint8_t*>(first);
  return status;
}

int PushBlob(InterpContext* ctx, int kind, int bytes, void** payload) {
  // A negative length would have the zero fill write below the new payload.
  unsigned char* p = nullptr;
  const int status = ReserveBlob(ctx, kind, bytes > 0 ? bytes : 0, &p);
  if (status == kOk && payload) *payload = p;
  return status;
}

}  // namespace oxe
