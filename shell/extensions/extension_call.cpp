// One call of a protocol-2 function: its answer interpreted, the input
// loop, and the results left in place of the arguments.
#include "engine/context.h"
#include "engine/descriptors/fd.h"
#include "engine/frames/frames.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"
#include "shell/extensions/extension_api.h"

namespace oxe {
namespace {

constexpr int kHalfFreeSpace = -2;
constexpr int kWaitingForLine = 0;  // the state of the call's resume marker

void StartCall(InterpContext* ctx, ExtensionCall* call, int nargin, int nargout) {
  FillExtensionApi(ctx, call);
  call->api.nargin = nargin;
  call->api.nargout = nargout;
  int bytes = 0;
  void* start = nullptr;
  GetFreeDataSpace(ctx, &bytes, &start);
  call->api.scratchBase = static_cast<char*>(start);
  call->api.scratchSize = bytes;
}

// Takes back the results of an answer that asked for input (and a string
// buffer it left open, which is one of them).
void DropResults(InterpContext* ctx, ExtensionCall* call) {
  if (call->api.pushed > 0) DeleteValues(ctx, 0, call->api.pushed);
  call->api.pushed = 0;
  call->api.stringLength = -1;
}

// One line of descriptor 0 as a string above the arguments; 503 (with a
// resume marker pushed) while no line has come.
int ReadInputLine(InterpContext* ctx) {
  int length = kHalfFreeSpace;
  char* buffer = nullptr;
  if (const int status = ReserveByteStringBuffer(ctx, &length, &buffer)) return status;
  int count = 0;
  const int status = ReadFromFd(ctx, 0, buffer, length, true, &count);
  if (status != kOk) {
    DeleteValues(ctx, 0, 1);
    if (status == kRunAgain || status == kWaiting) {
      if (const int pushed = PushResumeMarker(ctx, kWaitingForLine)) return pushed;
      return kRunAgain;
    }
    return status;
  }
  // The line without its line end.
  if (count > 0 && buffer[count - 1] == '\n') --count;
  CommitByteStringBuffer(ctx, count);
  return kOk;
}

int FailedAnswer(const ExtensionCall& call) { return call.api.error != 0 ? call.api.error : 11; }

// Exactly the requested results in place of the call's values (the
// arguments, and the line when one was read).
int FinishCall(InterpContext* ctx, ExtensionCall* call, int values, int nargout) {
  // A string buffer left open becomes the string it was said to hold.
  if (call->api.stringLength >= 0) call->api.ExtCommitString(&call->api);
  int pushed = call->api.pushed;
  if (nargout > pushed) {
    DropResults(ctx, call);
    return kTooManyArgout;
  }
  if (nargout < 0) {
    if (pushed == 0) {
      if (const int status = PushVoid(ctx)) return status;
      pushed = 1;
    }
    nargout = 1;
  }
  if (pushed > nargout) DeleteValues(ctx, 0, pushed - nargout);
  if (values > 0) DeleteValues(ctx, nargout, values);
  return kOk;
}

// The call waited for a line (its resume marker is on top), or the function
// asked for one: lines are read and the function called again until it
// answers otherwise. Kept apart from the common call, which never gets here.
[[gnu::noinline]] int CallWithInputLines(InterpContext* ctx, ExtensionCall* call, ExtensionFunction function,
                                         int nargin, int nargout, bool resumed) {
  if (resumed) {
    DeleteValues(ctx, 0, 1);
  } else {
    DropResults(ctx, call);
  }
  int values = nargin;
  bool needLine = true;
  while (needLine) {
    if (const int status = ReadInputLine(ctx)) return status;
    values = nargin + 1;
    StartCall(ctx, call, nargin + 1, nargout);
    const int r = function(&call->api, nargin + 1, nargout);
    needLine = r == 2;
    if (r == 0 || needLine) {
      DropResults(ctx, call);
      DeleteValues(ctx, 0, 1);
      if (r == 0) return FailedAnswer(*call);
    }
  }
  const int status = FinishCall(ctx, call, values, nargout);
  // Too few results: the line read for the call goes, the arguments stay.
  if (status != kOk && values > nargin) DeleteValues(ctx, 0, 1);
  return status;
}

// Whether the top value is the marker of a call that waited for a line. It
// lies above the call's arguments, among the current frame's own values:
// with no argument, what lies below them is the frame itself, whose words
// are no value, whatever their bits.
bool WaitingForLine(InterpContext* ctx, int nargin) {
  const bool above = ctx->currentFrame >= 0 ? CountFrameValues(ctx) > nargin
                                            : ctx->typeTop >= kEntryWords * (nargin + 1);
  if (!above) return false;
  const ValueEntry* top = EntryAtDepth(ctx, 0);
  return IsResumeMarker(top->flags) && top->aux == kWaitingForLine;
}

}  // namespace

int CallExtensionFunction(InterpContext* ctx, ExtensionFunction function, int nargin, int nargout) {
  ExtensionCall call;
  StartCall(ctx, &call, nargin, nargout);
  if (WaitingForLine(ctx, nargin)) return CallWithInputLines(ctx, &call, function, nargin, nargout, true);
  const int r = function(&call.api, nargin, nargout);
  if (r == 0) {
    DropResults(ctx, &call);
    return FailedAnswer(call);
  }
  if (r == 2) return CallWithInputLines(ctx, &call, function, nargin, nargout, false);
  // One result asked for and pushed, the usual case: it takes the
  // arguments' place.
  if (call.api.pushed == 1 && call.api.stringLength < 0 && (nargout == 1 || nargout < 0)) {
    DeleteValues(ctx, 1, nargin);
    return kOk;
  }
  return FinishCall(ctx, &call, nargin, nargout);
}

}  // namespace oxe
