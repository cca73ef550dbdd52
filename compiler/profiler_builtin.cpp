// The profiler builtin: profiler('on' | 'off' | 'reset' | 'done' | 'report'
// [, format] | 'function', name | name).
#include "base/strings.h"
#include "compiler/debugger_builtins.h"
#include "compiler/debugger_support.h"
#include "compiler/profiler.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/values/push.h"
#include "engine/status.h"

namespace oxe {
namespace {

constexpr double kReportThreshold = 1;  // per cent: shares up to this show a blank

}  // namespace

// Arguments are addressed by depth from the top of the stack: the last one is at 0, so the command
// word, which comes first, is at nargin - 1. With no arguments the call yields false when a result
// is wanted.
int ProfilerBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (nargin == 0)
    return nargout > 0 ? PushLogicalScalar(ctx, false) : EndWithoutResult(ctx, 0, nargout);
  const int commandDepth = nargin - 1;
  if (!IsString(ctx, commandDepth)) return kWrongTypeBuiltin;
  uint16_t* command = nullptr;
  int length = 0;
  if (const int status = GetStringArg(ctx, commandDepth, &command, &length)) return status;
  auto is = [&](const char* word) { return EqualsAsciiWord(command, length, word); };

  if (is("off") || is("on") || is("reset") || is("done")) {
    if (const int status = CheckArgCount(nargin, 1, 1)) return status;
    // Off and on only switch the flag; the counters stay, so what was counted so far can still be
    // reported.
    if (is("off")) {
      ctx->profilingOn = 0;
    } else if (is("on")) {
      ctx->profilingOn = 1;
    } else if (is("reset")) {
      ClearProfileCounters(ctx);
      ctx->profilingOn = 1;
    } else {
      StopProfiler(ctx);
    }
    return EndWithoutResult(ctx, nargin, nargout);
  }
  if (is("report")) {
    if (const int status = CheckArgCount(nargin, 1, 2)) return status;
    // Stays null with length 0 when no format is given, which makes ProfileReport use its default.
    uint16_t* format = nullptr;
    int formatLength = 0;
    if (nargin == 2) {
      if (!IsString(ctx, 0)) return kWrongTypeBuiltin;
      if (const int status = GetStringArg(ctx, 0, &format, &formatLength)) return status;
    }
    if (const int status = ProfileReport(ctx, format, formatLength, kReportThreshold)) return status;
    return EndWithoutResult(ctx, nargin, nargout);
  }
  char name[64];
  int nameLength = 0;
  // The two-argument form reaches a function whose name is itself a command word:
  // profiler('function', 'report') profiles report, while profiler('report') prints. In either
  // form the name is the last argument, at depth 0.
  if (is("function")) {
    if (const int status = CheckArgCount(nargin, 2, 2)) return status;
    if (const int status = ReadNameArg(ctx, 0, name, &nameLength)) return status;
  } else {
    if (const int status = CheckArgCount(nargin, 1, 1)) return status;
    if (const int status = ReadNameArg(ctx, 0, name, &nameLength)) return status;
  }
  if (const int status = StartProfiler(ctx, name, nameLength)) return status;
  return EndWithoutResult(ctx, nargin, nargout);
}

}  // namespace oxe
