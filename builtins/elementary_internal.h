// The in-place argument of the one-argument elementary builtins.
#pragma once

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/arguments/conversions.h"
#include "engine/status.h"

namespace oxe::elementary {

// Reads the double array on top of the stack; any class but double answers
// 46.
inline int FetchTop(InterpContext* ctx, DoubleArrayView* a) {
  const int status = ReadDoubleArrayArg(ctx, 0, a);
  return status == kWrongType ? kWrongTypeBuiltin : status;
}

// Gives a real argument its zero imaginary plane when `outside(x)` holds for
// one of its elements, before any element changes.
template <typename Outside>
int PromoteWhen(InterpContext* ctx, DoubleArrayView* a, Outside outside) {
  if (a->im) return kOk;
  for (int i = 0; i < a->numel; ++i) {
    if (!outside(a->re[i])) continue;
    if (const int status = MakeTopComplex(ctx, nullptr)) return status;
    return FetchTop(ctx, a);
  }
  return kOk;
}

}  // namespace oxe::elementary
