// The in-place argument of the one-argument elementary builtins.
#pragma once

#include "engine/args.h"
#include "engine/conversions.h"
#include "engine/status.h"

namespace oxe::elementary {

// The double array on top of the stack; im is null while it is real.
struct TopArray {
  int numel = 0;
  double* re = nullptr;
  double* im = nullptr;
};

// Reads the top value; any class but double answers 46.
inline int FetchTop(InterpContext* ctx, TopArray* a) {
  const int status = GetDoubleArrayArg(ctx, 0, nullptr, nullptr, &a->numel, &a->re, &a->im);
  return status == kWrongType ? kWrongTypeBuiltin : status;
}

// Gives a real argument its zero imaginary plane when `outside(x)` holds for
// one of its elements, before any element changes.
template <typename Outside>
int PromoteWhen(InterpContext* ctx, TopArray* a, Outside outside) {
  if (a->im) return kOk;
  for (int i = 0; i < a->numel; ++i) {
    if (!outside(a->re[i])) continue;
    if (const int status = MakeTopComplex(ctx, nullptr)) return status;
    return FetchTop(ctx, a);
  }
  return kOk;
}

}  // namespace oxe::elementary
