// uminus and conj, in place: neither needs room, so neither can fail once
// its argument is accepted.
#include "builtins/unary.h"

#include <cstdint>
#include <cstring>

#include "builtins/reduction_walk.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

void NegatePlane(unsigned char* p, int64_t n, int width) {
  if (width == 8) {
    auto* d = reinterpret_cast<double*>(p);
    for (int64_t k = 0; k < n; ++k) d[k] = -d[k];
  } else {
    auto* f = reinterpret_cast<float*>(p);
    for (int64_t k = 0; k < n; ++k) f[k] = -f[k];
  }
}

// Two's complement negation in the element's own width: the low bytes of
// 0 - v, whatever the signedness.
template <typename T>
void NegateIntegers(unsigned char* p, int64_t n) {
  for (int64_t k = 0; k < n; ++k) {
    T v;
    std::memcpy(&v, p + sizeof(T) * k, sizeof(T));
    const T negated = static_cast<T>(T{0} - v);
    std::memcpy(p + sizeof(T) * k, &negated, sizeof(T));
  }
}

}  // namespace

void ConjugatePlane(double* im, int64_t n) {
  for (int64_t k = 0; k < n; ++k) im[k] = -im[k];
}
void ConjugatePlane(float* im, int64_t n) {
  for (int64_t k = 0; k < n; ++k) im[k] = -im[k];
}

int UminusBuiltin(InterpContext* ctx, BuiltinCall) {
  ValueEntry* entry = EntryAtDepth(ctx, 0);
  if (entry->flags == VAL_REAL && entry->size == 1 && entry->aux == 1) {
    // The scalar of every loop counter: no reading of shapes.
    double* x = reinterpret_cast<double*>(DataStack(ctx) + ctx->dataUsed - 1);
    *x = -*x;
    return kOk;
  }
  ArrayView x;
  if (ReadArrayArg(ctx, 0, &x) != kOk) return kWrongTypeBuiltin;
  if (IsDoubleView(x) || IsSingleView(x)) {
    NegatePlane(x.re, x.numel, x.width);
    if (x.im) NegatePlane(x.im, x.numel, x.width);
    return kOk;
  }
  switch (x.width) {
    case 1: NegateIntegers<uint8_t>(x.re, x.numel); break;
    case 2: NegateIntegers<uint16_t>(x.re, x.numel); break;
    case 4: NegateIntegers<uint32_t>(x.re, x.numel); break;
    default: NegateIntegers<uint64_t>(x.re, x.numel); break;
  }
  // Characters and logical values are uint16 and uint8 elements already:
  // only the kind changes.
  entry->aux = BLOB_ARRAY;
  return kOk;
}

int ConjBuiltin(InterpContext* ctx, BuiltinCall) {
  ArrayView x;
  if (ReadArrayArg(ctx, 0, &x) != kOk) return kWrongTypeBuiltin;
  if (!x.im) return kOk;
  if (x.width == 8) ConjugatePlane(reinterpret_cast<double*>(x.im), x.numel);
  else ConjugatePlane(reinterpret_cast<float*>(x.im), x.numel);
  return kOk;
}

}  // namespace oxe
