/*
 * Turns stack arguments into the function names and line numbers the debugger commands work with,
 * and raises the errors for names they cannot use. CheckDebugTarget first resolves a name through
 * FindDebugTarget and then asks for its source; its failures mostly end in RaiseNoSource, whose
 * wording depends on whether a listing or a breakpoint was wanted.
 */
#include "compiler/debugger_support.h"

#include "compiler/debugger.h"
#include "engine/arguments/args.h"
#include "engine/errors/errors.h"
#include "engine/status.h"
#include "engine/values/text_args.h"

namespace oxe {
namespace {

// INT32_MAX, 2147483647, has ten digits. Ten digits reach at most 9999999999, which fits the
// 64-bit sum, so the range can be tested after the loop.
constexpr int kLineDigits = 10;

int RaiseUndefFun(InterpContext* ctx, const char* message) {
  return RaiseErrorById(ctx, "OXE:undefFun", -1, message, -1);
}

}  // namespace

int ReadNameArg(InterpContext* ctx, int depth, char* buffer, int* length) {
  if (!IsString(ctx, depth)) return kWrongTypeBuiltin;
  if (!IsByteStringArgLossless(ctx, depth)) return kBadArg;
  return GetByteStringArg(ctx, depth, buffer, kDebuggerNameBytes - 1, length);
}

int ReadLineArg(InterpContext* ctx, int depth, int* line) {
  if (!IsString(ctx, depth)) {
    if (!IsPlainNumeric(ctx, depth)) return kBadArg;
    int32_t value = 0;
    if (GetIntScalarArg(ctx, depth, false, &value) != kOk) return kBadArg;
    *line = value;
    return kOk;
  }
  char digits[kDebuggerNameBytes];
  int length = 0;
  // An empty string is refused here, as it would otherwise pass the loop and give 0.
  if (!IsByteStringArgLossless(ctx, depth) ||
      GetByteStringArg(ctx, depth, digits, sizeof digits, &length) != kOk || length == 0 ||
      length > kLineDigits)
    return kBadArg;
  int64_t value = 0;
  for (int i = 0; i < length; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return kBadArg;
    value = value * 10 + (digits[i] - '0');
  }
  if (value > INT32_MAX) return kBadArg;
  *line = static_cast<int>(value);
  return kOk;
}

int RaiseNoSource(InterpContext* ctx, bool native, bool forListing) {
  if (forListing)
    return RaiseUndefFun(ctx, native ? "No source code for native function" : "No source code for function");
  return RaiseUndefFun(ctx, native ? "Cannot break native function" : "Cannot break function");
}

int CheckDebugTarget(InterpContext* ctx, const char* name, int length, bool forListing, int* function) {
  if (length <= 0) return RaiseUndefFun(ctx, "Empty function name");
  bool native = false;
  const int status = FindDebugTarget(ctx, name, length, function, &native);
  // The native flag means something only when the lookup failed.
  if (status != kOk) return native ? RaiseNoSource(ctx, true, forListing) : status;
  if (!HasFunctionSource(ctx, *function)) return RaiseNoSource(ctx, false, forListing);
  return kOk;
}

}  // namespace oxe
