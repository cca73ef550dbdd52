// Element-wise operands and imaginary parts: the shape check with scalar
// expansion that every element-wise builtin starts with, and the two
// operations that give the top value a zero imaginary part or take it away.
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

template <typename T>
void Put(T* array, int i, T value) {
  if (array) array[i] = value;
}

// The counts are compared first, so memcmp reads only entries that both shapes have.
bool SameShape(int ndimsA, const int32_t* a, int ndimsB, const int32_t* b) {
  return ndimsA == ndimsB && std::memcmp(a, b, sizeof(int32_t) * ndimsA) == 0;
}

// Room is counted in 8-byte units. Widening the capacity first makes the subtraction 64-bit.
bool HasRoom(const InterpContext* ctx, int64_t units) {
  return int64_t{ctx->dataCapacity} - ctx->dataUsed >= units;
}

}  // namespace

// Reads each of the n operands as double, then single, then integer, trying only the kinds the
// caller's output arrays ask for. An output pointer may be null, and dims needs space for the
// common dimensions. With operands 1x1, 2x3 and 1x1 the result is dims {2, 3}, numel 6 and
// nonScalar {0, 1, 0}. On failure, entries of earlier operands are already written.
int GetElementwiseArgs(InterpContext* ctx, int n, int* ndims, int32_t* dims, int* numel,
                       double** re, double** im, float** singleRe, float** singleIm,
                       void** integers, int* elementSizes, uint8_t* isUnsigned,
                       int* nonScalar) {
  const bool wantsInteger = integers || elementSizes || isUnsigned;
  // A caller that asks for no integer output gets the double read even with re and im null, so
  // double operands still count towards the shape.
  const bool readsDouble = re || im || !wantsInteger;
  const bool readsSingle = singleRe || singleIm;
  int commonNdims = 2;
  int32_t commonDims[kMaxDims] = {1, 1};
  int commonNumel = 1;
  bool shapeSet = false;
  for (int i = 0; i < n; ++i) {
    int argNdims = 0, argNumel = 0;
    int32_t argDims[kMaxDims];
    double *dre = nullptr, *dim = nullptr;
    float *sre = nullptr, *sim = nullptr;
    void* elements = nullptr;
    int size = 0;
    uint8_t argUnsigned = 0;
    // Starting from a failure lets the first wanted reader run when the double read is skipped.
    int status = kWrongType;
    if (readsDouble)
      status = GetDoubleArrayArg(ctx, i, &argNdims, argDims, &argNumel, &dre, &dim);
    if (status != kOk && readsSingle)
      status = GetSingleArrayArg(ctx, i, &argNdims, argDims, &argNumel, &sre, &sim);
    if (status != kOk && wantsInteger)
      status = GetIntegerArrayArg(ctx, i, &argNdims, argDims, &argNumel, &size, &argUnsigned,
                                  &elements);
    if (status != kOk) return status;
    Put(re, i, dre);
    Put(im, i, dim);
    Put(singleRe, i, sre);
    Put(singleIm, i, sim);
    Put(integers, i, elements);
    Put(elementSizes, i, size);
    Put(isUnsigned, i, argUnsigned);
    // Only a value of exactly one element expands; an empty one does not.
    const bool scalar = argNumel == 1;
    Put(nonScalar, i, scalar ? 0 : 1);
    // Scalars never set the common shape, so all-scalar operands leave it 1x1, and a scalar with a
    // 0x0 operand gives 0x0.
    if (scalar) continue;
    if (!shapeSet) {
      shapeSet = true;
      commonNdims = argNdims;
      std::memcpy(commonDims, argDims, sizeof(int32_t) * argNdims);
      commonNumel = argNumel;
    } else if (argNumel != commonNumel ||
               !SameShape(argNdims, argDims, commonNdims, commonDims)) {
      // Equal element counts are not enough: 2x3 and 3x2 both hold 6 and are refused.
      return kIncompatibleSize;
    }
  }
  if (ndims) *ndims = commonNdims;
  if (dims) std::memcpy(dims, commonDims, sizeof(int32_t) * commonNdims);
  if (numel) *numel = commonNumel;
  return kOk;
}

// Works only on the top value, because the new plane is written directly past its payload. Room is
// checked before any write, so a lack of it leaves the value real. A value that is already complex
// just has its imaginary plane reported.
int MakeTopComplex(InterpContext* ctx, void** imaginary) {
  ValueEntry* entry = EntryAtDepth(ctx, 0);
  auto* payload = static_cast<unsigned char*>(PayloadAtDepth(ctx, 0));
  if (IsPlainNumeric(entry->flags)) {
    if (!IsComplexFlag(entry->flags)) {
      // The zero plane follows the real one; the empty matrix only changes
      // its flags.
      const int32_t units = entry->size;
      if (!HasRoom(ctx, units)) return LackOfDataRoom(ctx, units);
      std::memset(payload + 8 * size_t(units), 0, 8 * size_t(units));
      entry->flags = VAL_COMPLEX;
      entry->size = 2 * units;
      ctx->dataUsed += units;
    }
    // The size is that of both planes by now, whether just widened or complex from the start, so
    // half of it is the offset: 3 real units become 6, and the imaginary part begins at byte 24.
    if (imaginary) *imaginary = payload + 8 * size_t(entry->size / 2);
    return kOk;
  }
  int count = 0;
  double *dre = nullptr, *dim = nullptr;
  if (GetDoubleArrayArg(ctx, 0, nullptr, nullptr, &count, &dre, &dim) == kOk) {
    if (dim == nullptr) {
      if (!HasRoom(ctx, count)) return LackOfDataRoom(ctx, count);
      // A double fills one unit, so the array grows by exactly count units behind its real
      // elements.
      dim = dre + count;
      std::memset(dim, 0, sizeof(double) * size_t(count));
      const int32_t code = ELEM_DOUBLE_COMPLEX;
      std::memcpy(payload, &code, sizeof code);
      entry->size += count;
      ctx->dataUsed += count;
    }
    if (imaginary) *imaginary = dim;
    return kOk;
  }
  float *sre = nullptr, *sim = nullptr;
  if (const int status = GetSingleArrayArg(ctx, 0, nullptr, nullptr, &count, &sre, &sim))
    return status;
  if (sim == nullptr && count > 0) {
    // An empty array keeps the real code, as every complex array without
    // elements does.
    const int64_t headerBytes = reinterpret_cast<unsigned char*>(sre) - payload;
    // A complex single takes two 4-byte parts, so count elements need count units after the
    // header. With a 16-byte header and 3 elements, the size goes from 4 units to 5, and extra is
    // 1.
    const int64_t units = headerBytes / 8 + count;
    const int64_t extra = units - entry->size;
    if (!HasRoom(ctx, extra)) return LackOfDataRoom(ctx, extra);
    sim = sre + count;
    // Clears to the end of the last unit. In the same example that is 40 - 16 - 12 = 12 bytes,
    // starting in the padding half of the old last unit.
    std::memset(sim, 0, static_cast<size_t>(8 * units - headerBytes - 4 * int64_t{count}));
    const int32_t code = ELEM_SINGLE_COMPLEX;
    std::memcpy(payload, &code, sizeof code);
    entry->size = static_cast<int32_t>(units);
    ctx->dataUsed += static_cast<int32_t>(extra);
  }
  // For an empty array this points at no elements; sim itself is still null then.
  if (imaginary) *imaginary = sre + count;
  return kOk;
}

// Keeps the real plane where it lies and gives back the units behind it; a real value is left
// unchanged.
int DropImaginaryPart(InterpContext* ctx) {
  ValueEntry* entry = EntryAtDepth(ctx, 0);
  auto* payload = static_cast<unsigned char*>(PayloadAtDepth(ctx, 0));
  if (IsPlainNumeric(entry->flags)) {
    if (IsComplexFlag(entry->flags)) {
      entry->size /= 2;
      entry->flags = VAL_REAL;
      // The size is already halved here, so it equals the units of the dropped plane; the order of
      // these statements matters.
      ctx->dataUsed -= entry->size;
    }
    return kOk;
  }
  int count = 0;
  double *dre = nullptr, *dim = nullptr;
  if (GetDoubleArrayArg(ctx, 0, nullptr, nullptr, &count, &dre, &dim) == kOk) {
    if (dim != nullptr) {
      const int32_t code = ELEM_DOUBLE;
      std::memcpy(payload, &code, sizeof code);
      entry->size -= count;
      ctx->dataUsed -= count;
    }
    return kOk;
  }
  float *sre = nullptr, *sim = nullptr;
  if (const int status = GetSingleArrayArg(ctx, 0, nullptr, nullptr, &count, &sre, &sim))
    return status;
  if (sim != nullptr) {
    const int32_t code = ELEM_SINGLE;
    std::memcpy(payload, &code, sizeof code);
    // Real singles need count / 2 units rounded up, so the units freed are count / 2 rounded down:
    // 3 elements free 1 unit, 4 free 2.
    entry->size -= count / 2;
    ctx->dataUsed -= count / 2;
    // The bytes after the last real part fill the last unit with zeros.
    auto* end = payload + 8 * size_t(entry->size);
    auto* after = reinterpret_cast<unsigned char*>(sre + count);
    // With an odd count, the first imaginary part shares the last kept unit, and these 4 bytes
    // clear it; with an even count the length is 0.
    std::memset(after, 0, static_cast<size_t>(end - after));
  }
  return kOk;
}

}  // namespace oxe
