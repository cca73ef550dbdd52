// What the files of the eigenvalue, factorisation and norm builtins share
// beyond the matrix builtin support.
#pragma once

#include "engine/values/stack_ops.h"
#include "engine/status.h"

namespace oxe::matrix_builtins {

// Runs `body` and, when it refuses, truncates the stacks to where they stood
// before it, so that only the arguments remain (a builtin's results and any
// value pushed on the way are given back together).
template <typename Body>
int GivingBackOnRefusal(InterpContext* ctx, Body body) {
  const StackMark mark(ctx);
  const int status = body();
  return status == kOk ? kOk : mark.Restore(ctx, status);
}

}  // namespace oxe::matrix_builtins
