// Reshaping, reducing and joining quaternion arrays: the core builtin of the
// same name runs on each of the four component arrays and the constructor
// assembles its four results, so that every shape rule is the core's own.
#include <cstring>

#include "engine/stack_ops.h"
#include "engine/status.h"
#include "engine/vm_calls.h"
#include "numerics/quaternion.h"

namespace oxe {
namespace {

// The core builtin a shape method runs on each component, with its n inputs
// on top; 1000 when that builtin is not there, 12 for an unknown selector.
int RunCoreShapeBuiltin(InterpContext* ctx, char selector, int n) {
  const CoreBuiltinFunctions& core = CoreBuiltins();
  const auto run0 = [&](Builtin0 f) { return f ? f(ctx) : kNotSupported; };
  const auto run1 = [&](Builtin1 f, int a) { return f ? f(ctx, a) : kNotSupported; };
  switch (selector) {
    case 'T':
    case 't': return run0(core.transpose);
    case 'U': return core.cumsum ? core.cumsum(ctx, 0, n) : kNotSupported;
    case 'd': return run1(core.diff, n);
    case 'F': return run1(core.flipud, 0);
    case 'g': return run0(core.fliplr);
    case 'f': return run1(core.flipud, 1);
    case 'P': return run1(core.permute, 1);
    case 'p': return run1(core.permute, 0);
    case 'm': return core.sum ? core.sum(ctx, 'm', n) : kNotSupported;
    case 'R': return run1(core.repmat, n);
    case 'r': return run1(core.reshape, n);
    case '9': return run1(core.rot90, n);
    case 's': return run1(core.reshape, -1);
    case 'u': return core.sum ? core.sum(ctx, 's', n) : kNotSupported;
    default: return kIllegal;
  }
}

// A 46 of the core builtin is reported as 45, so that the engine does not
// look for another method on this one's behalf.
int AsMethodStatus(int status) { return status == kWrongTypeBuiltin ? kWrongType : status; }

}  // namespace

int QuaternionShapeBuiltin(InterpContext* ctx, int n, int, intptr_t selector) {
  const char method = static_cast<char>(selector);
  if (method == 0 || std::strchr("TtUdFgfPpmRr9su", method) == nullptr) return kIllegal;
  if (n < 1) return kTooFewArgin;
  const StackMark mark(ctx);
  for (int k = 0; k < 4; ++k) {
    // The quaternion, its n - 1 other arguments and k results lie below.
    int s = PushQuaternionComponentOf(ctx, n - 1 + k, k);
    if (s == kOk && n > 1) s = DuplicateValues(ctx, k + 1, n - 1);
    if (s == kOk) s = RunCoreShapeBuiltin(ctx, method, n);
    if (s != kOk) return mark.Restore(ctx, AsMethodStatus(s));
  }
  if (const int s = QuaternionBuiltin(ctx, 4, 1, 0)) return mark.Restore(ctx, s);
  if (method == 'T') QuaternionElementBuiltin(ctx, 1, 1, 'c');
  DeleteValues(ctx, 1, n);
  return kOk;
}

int QuaternionCatBuiltin(InterpContext* ctx, int n, int, intptr_t selector) {
  int direction = 0, first = 0;
  switch (selector) {
    case 'h': direction = 2; break;
    case 'v': direction = 1; break;
    case 'c':
      direction = -1;
      first = 1;  // the dimension comes first
      break;
    default: return kIllegal;
  }
  if (n <= first) return kTooFewArgin;
  const CoreBuiltinFunctions& core = CoreBuiltins();
  if (core.horzcat == nullptr) return kNotSupported;
  const StackMark mark(ctx);
  for (int k = 0; k < 4; ++k) {
    // The n arguments and k joined components lie below: argument i lies
    // at depth n - 1 - i + k, plus the i values this round pushed before it.
    int s = kOk;
    if (first == 1) s = DuplicateValues(ctx, n - 1 + k, 1);
    for (int i = first; i < n && s == kOk; ++i) s = PushQuaternionComponentOf(ctx, n - 1 + k, k);
    if (s == kOk) s = core.horzcat(ctx, n, direction);
    if (s != kOk) return mark.Restore(ctx, AsMethodStatus(s));
  }
  if (const int s = QuaternionBuiltin(ctx, 4, 1, 0)) return mark.Restore(ctx, s);
  DeleteValues(ctx, 1, n);
  return kOk;
}

}  // namespace oxe
