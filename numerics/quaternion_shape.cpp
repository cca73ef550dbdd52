// Reshaping, reducing and joining quaternion arrays: the core builtin of the
// same name runs on each of the four component arrays and the constructor
// assembles its four results, so that every shape rule is the core's own.
#include <cstring>

#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "numerics/quaternion.h"

namespace oxe {
namespace {

// The core builtin a shape method runs on each component, with its n inputs
// on top, by its opcode; 1000 when that builtin is not there, 12 for an
// unknown selector.
int RunCoreShapeBuiltin(InterpContext* ctx, char selector, int n) {
  int opcode = 0;
  switch (selector) {
    case 'T':
    case 't': opcode = 136; break;  // transpose
    case 'U': opcode = 199; break;  // cumsum
    case 'd': opcode = 210; break;  // diff
    case 'F': opcode = 139; break;  // flipdim
    case 'g': opcode = 137; break;  // fliplr
    case 'f': opcode = 138; break;  // flipud
    case 'P': opcode = 83; break;   // ipermute
    case 'p': opcode = 82; break;   // permute
    case 'm': opcode = 191; break;  // mean
    case 'R': opcode = 204; break;  // repmat
    case 'r': opcode = 80; break;   // reshape
    case '9': opcode = 140; break;  // rot90
    case 's': opcode = 81; break;   // squeeze
    case 'u': opcode = 189; break;  // sum
    default: return kIllegal;
  }
  return CallBuiltinOpcode(ctx, opcode, n, 1, 0);
}

// A 46 of the core builtin is reported as 45, so that the engine does not
// look for another method on this one's behalf.
int AsMethodStatus(int status) { return status == kWrongTypeBuiltin ? kWrongType : status; }

}  // namespace

int QuaternionShapeBuiltin(InterpContext* ctx, int n, int, intptr_t selector) {
  const char method = static_cast<char>(selector);
  if (method == 0 || std::strchr("TtUdFgfPpmRr9su", method) == nullptr) return kIllegal;
  if (const int status = CheckArgCount(n, 1, kUnboundedArgs)) return status;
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
  if (const int status = CheckArgCount(n, first + 1, kUnboundedArgs)) return status;
  if (BuiltinFunctions()[BuiltinFamily::horzcat] == nullptr) return kNotSupported;
  const StackMark mark(ctx);
  for (int k = 0; k < 4; ++k) {
    // The n arguments and k joined components lie below: argument i lies
    // at depth n - 1 - i + k, plus the i values this round pushed before it.
    int s = kOk;
    if (first == 1) s = DuplicateValues(ctx, n - 1 + k, 1);
    for (int i = first; i < n && s == kOk; ++i) s = PushQuaternionComponentOf(ctx, n - 1 + k, k);
    if (s == kOk) s = CallBuiltinFamily(ctx, BuiltinFamily::horzcat, {.nargin = n, .selector = static_cast<int16_t>(direction)});
    if (s != kOk) return mark.Restore(ctx, AsMethodStatus(s));
  }
  if (const int s = QuaternionBuiltin(ctx, 4, 1, 0)) return mark.Restore(ctx, s);
  DeleteValues(ctx, 1, n);
  return kOk;
}

}  // namespace oxe
