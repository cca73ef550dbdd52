/*
 * Carries out the commands that address a figure or instance as a whole. The cookie leads to a
 * figure-call record, which supplies the context and, for some commands, the instance. figure,
 * currentfigure, drawnow and figuretitle use an ID argument or the context's current instance
 * instead. Window work goes to the host through Notify, while clf and redraw set change flags on
 * the record. Inputs are checked and used before they are deleted from the stack, and a negative
 * nargout marks a statement whose value would be shown.
 */
#include "framework/figure/figure_builtins.h"

#include <cmath>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "figures/display_list.h"
#include "figures/plot_memory.h"
#include "figures/subplot_record.h"
#include "framework/figure/plot_frame.h"
#include "framework/framework_context.h"
#include "framework/instances/instance_records.h"
#include "framework/instances/languages.h"
#include "framework/status.h"
#include "framework/variables/instance_variables.h"

namespace oxe {
namespace {

// Codes of the figure-notify callback.
constexpr int kNotifyCurrent = 'f';
constexpr int kNotifyPaint = 'u';
constexpr int kNotifyFigureTitle = 't';
// The two size codes differ only in case: 's' has the host fill the caller's two integers, 'S'
// hands it two integers to apply.
constexpr int kNotifyReadSize = 's';
constexpr int kNotifyResize = 'S';

// False means that no callback is installed or that the callback returned false. An ID without a
// record still reaches the callback, with -1 as its window. Only the reading of the window size
// looks at the result.
bool Notify(FrameworkContext* ctx, int32_t id, int code, const char* text, int32_t* size) {
  if (ctx->notifyFigure == nullptr) return false;
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  const intptr_t window = record != nullptr ? record->hostWindow : -1;
  return ctx->notifyFigure(ctx, id, code, text, size, window, ctx->figureUser);
}

// A plain figure's record, or null for any other ID (an application's too).
InstanceRecord* PlainFigure(FrameworkContext* ctx, int32_t id) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  return record != nullptr && record->plainFigure ? record : nullptr;
}

// After a builtin took its inputs: a statement that has nothing to show
// leaves the void value.
int NothingToShow(InterpContext* interp, int nargout) {
  return nargout < 0 ? PushVoid(interp) : kOk;
}

// Shared body of the four text builtins. With an input it stores the text and then goes on to the
// read, so a call with both an input and an output answers the text as it stands after the change.
int InstanceTextBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie,
                        char letter) {
  const FigureCallRecord& call = FigureCallOf(cookie);
  FrameworkContext* ctx = call.context;
  if (FindInstanceRecord(ctx, call.instance) == nullptr) return kBadContext;
  if (nargin >= 1) {
    const char* text = nullptr;
    int length = 0;
    // An input that is not a string leaves text null and passes only its size on;
    // SetInstanceTextVariable decides what that means.
    if (IsString(interp, 0)) {
      uint8_t* bytes = nullptr;
      if (const int status = ConvertArgToByteString(interp, 0, false, &bytes, &length))
        return status;
      text = reinterpret_cast<const char*>(bytes);
    } else if (const int status = GetArraySize(interp, 0, nullptr, nullptr, &length)) {
      return status == kWrongType ? kWrongTypeBuiltin : status;
    }
    // The text was obtained from the argument, which therefore stays on the stack until the store
    // call has used it.
    if (const int status = SetInstanceTextVariable(ctx, call.instance, text, length, letter))
      return status;
    DeleteValues(interp, 0, 1);
    if (nargout < 0) return PushVoid(interp);
  }
  if (nargout == 0) return kOk;
  const int status = GetInstanceTextVariable(ctx, call.instance, letter, false);
  // A plain figure has no application whose texts stand in.
  if (status == kNonexistentInstance) return PushUtf8String(interp, 0, "");
  return status;
}

}  // namespace

int FigureBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  FrameworkContext* ctx = FigureCallOf(cookie).context;
  if (nargin == 0) {
    if (const int status = CreateDefaultFigure(ctx)) return status;
    // The test is != 0 rather than > 0, so a bare figure statement, with negative nargout, shows
    // the new ID. The branch with an input leaves the void value there instead.
    return nargout != 0 ? PushRealScalar(interp, ctx->currentInstance) : kOk;
  }
  int32_t id = 0;
  if (const int status = GetIntScalarArg(interp, 0, false, &id)) return status;
  if (PlainFigure(ctx, id) == nullptr) return kInvalidFigureId;
  if (const int status = MakeFigureCurrent(ctx, id)) return status;
  Notify(ctx, id, kNotifyCurrent, nullptr, nullptr);
  DeleteValues(interp, 0, 1);
  if (nargout > 0) return PushRealScalar(interp, id);
  return NothingToShow(interp, nargout);
}

int CurrentfigureBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  FrameworkContext* ctx = FigureCallOf(cookie).context;
  if (nargin == 0) return PushRealScalar(interp, ctx->currentInstance);
  int32_t id = 0;
  if (const int status = GetIntScalarArg(interp, 0, false, &id)) return status;
  if (PlainFigure(ctx, id) == nullptr) return kInvalidFigureId;
  // Only what the figure commands address: the display list stays where
  // plot commands draw.
  ctx->currentInstance = id;
  DeleteValues(interp, 0, 1);
  if (nargout > 0) return PushRealScalar(interp, id);
  return NothingToShow(interp, nargout);
}

int DrawnowBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  FrameworkContext* ctx = FigureCallOf(cookie).context;
  int32_t id = ctx->currentInstance;
  if (nargin >= 1)
    if (const int status = GetIntScalarArg(interp, 0, false, &id)) return status;
  if (PlainFigure(ctx, id) == nullptr) return kInvalidFigureId;
  Notify(ctx, id, kNotifyPaint, nullptr, nullptr);
  return EndWithoutResult(interp, nargin, nargout);
}

int FiguretitleBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  FrameworkContext* ctx = FigureCallOf(cookie).context;
  if (ctx->currentInstance == -1) return kIllegal;
  if (!IsString(interp, 0)) return kWrongTypeBuiltin;
  uint8_t* bytes = nullptr;
  int length = 0;
  if (const int status = ConvertArgToByteString(interp, 0, true, &bytes, &length)) return status;
  Notify(ctx, ctx->currentInstance, kNotifyFigureTitle, reinterpret_cast<const char*>(bytes), nullptr);
  return EndWithoutResult(interp, nargin, nargout);
}

int ClfBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  const FigureCallRecord& call = FigureCallOf(cookie);
  FrameworkContext* ctx = call.context;
  if (call.figureFlag != 1) return kBadContext;
  InstanceRecord* record = FindInstanceRecord(ctx, call.instance);
  if (call.instance == -1 || record == nullptr) return EndWithoutResult(interp, nargin, nargout);
  // One subplot without a plot, as a new figure has.
  record->rows = record->columns = 1;
  record->subplots[0].plot = -3;
  // The open window may hold another instance's display list, and emptying that would lose its
  // graphics, so fill is reset only for the owner.
  if (ctx->window.owner == call.instance) ctx->window.fill = 0;
  FreePlotBlock(FrameworkPlotMemory(ctx), call.instance);
  // The grid now has subplot 0 alone, so an index kept from a larger grid, say 3 from 2x2, would
  // point outside it.
  ctx->commandSubplot = 0;
  SetCurrentSubplot(&ctx->window, 0);
  ResetSubplotScale(&record->subplots[0], false);
  record->changeFlags |= kChangeRepaint;
  return EndWithoutResult(interp, nargin, nargout);
}

int RedrawBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  const FigureCallRecord& call = FigureCallOf(cookie);
  if (call.figureFlag != 1) return kBadContext;
  // Without an instance, or without flags for it, the call still succeeds. The |= keeps changes
  // that are already pending.
  if (call.instance != -1)
    if (int32_t* flags = GetInstanceFlags(call.context, call.instance)) *flags |= kChangeRedraw;
  return EndWithoutResult(interp, nargin, nargout);
}

int CancelBuiltin(InterpContext* interp, int nargin, int, intptr_t cookie) {
  if (nargin >= 1) {
    // Starting from 1 makes a call without an input act like cancel(true): the handler stops and
    // nothing is noted. cancel(false) also sets cancelRequested in the context before it stops.
    uint8_t truth = 1;
    if (const int status = GetBoolArg(interp, 0, &truth)) return status;
    if (!truth) FigureCallOf(cookie).context->cancelRequested = 1;
  }
  return kQuietStop;
}

int VztitleBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  return InstanceTextBuiltin(interp, nargin, nargout, cookie, 't');
}
int VzversionBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  return InstanceTextBuiltin(interp, nargin, nargout, cookie, 'v');
}
int VzhelpBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  return InstanceTextBuiltin(interp, nargin, nargout, cookie, 'h');
}
int VzfilepathBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  return InstanceTextBuiltin(interp, nargin, nargout, cookie, 's');
}

int VzwindowsizeBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  const FigureCallRecord& call = FigureCallOf(cookie);
  FrameworkContext* ctx = call.context;
  InstanceRecord* record = FindInstanceRecord(ctx, call.instance);
  if (record == nullptr) return kBadContext;
  if (nargin >= 1) {
    if (ConvertArgToFloat(interp, 0, false, nullptr) != kOk) return kWrongTypeBuiltin;
    int rows = 0, columns = 0;
    double* re = nullptr;
    if (GetRealMatrixArg(interp, 0, &rows, &columns, &re, nullptr) != kOk) return kWrongTypeBuiltin;
    // Widened to 64 bits because the product of two int dimensions can overflow, for instance
    // 65536 by 65536. An empty matrix is accepted and requests no resize.
    const int64_t count = int64_t{rows} * columns;
    if (count != 0 && count != 2) return kBadSize;
    if (count == 2) {
      int32_t size[2];
      for (int k = 0; k < 2; ++k) {
        // Fractions are cut toward zero, so 640.9 becomes 640. NaN becomes 0 and 3e9 is clamped to
        // 2147483647, because casting such values directly would be undefined behaviour.
        const double v = std::trunc(re[k]);
        size[k] = !(v == v) ? 0 : v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN
                                                                       : static_cast<int32_t>(v);
      }
      // A set resizeLock swallows one request: the host is not asked, and the lock is cleared
      // below for the next call.
      if (!record->resizeLock) Notify(ctx, call.instance, kNotifyResize, nullptr, size);
      // The host callback may have run in between, so the record is looked up afresh in case the
      // instance records changed meanwhile.
      record = FindInstanceRecord(ctx, call.instance);
      if (record != nullptr) record->resizeLock = 0;
    }
    DeleteValues(interp, 0, 1);
    if (nargout < 0) return PushVoid(interp);
  }
  if (nargout == 0) return kOk;
  int32_t size[2] = {0, 0};
  // Without an answer from the host the result is an empty matrix, which a script can tell from a
  // real size.
  if (!Notify(ctx, call.instance, kNotifyReadSize, nullptr, size)) return PushEmptyMatrix(interp);
  double* re = nullptr;
  if (const int status = PushMatrix(interp, 1, 2, &re, nullptr)) return status;
  re[0] = size[0];
  re[1] = size[1];
  return kOk;
}

// The state is set before it is read, so a call with an input and an output answers the new state.
int IdlestateBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  const FigureCallRecord& call = FigureCallOf(cookie);
  InstanceRecord* record = FindInstanceRecord(call.context, call.instance);
  if (record == nullptr) return kBadContext;
  if (nargin >= 1) {
    uint8_t truth = 0;
    if (const int status = GetBoolArg(interp, 0, &truth)) return status;
    record->idleEnabled = truth ? 1 : 0;
    DeleteValues(interp, 0, 1);
    if (nargout < 0) return PushVoid(interp);
  }
  if (nargout == 0) return kOk;
  return PushLogicalScalar(interp, record->idleEnabled != 0);
}

int VzcurrentlanguageBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  const FigureCallRecord& call = FigureCallOf(cookie);
  FrameworkContext* ctx = call.context;
  if (FindInstanceRecord(ctx, call.instance) == nullptr) return kBadContext;
  if (nargin >= 1) {
    if (!IsString(interp, 0)) return kWrongTypeBuiltin;
    char* text = nullptr;
    int length = 0;
    if (const int status = GetByteStringInPlace(interp, 0, &text, &length)) return status;
    if (const int status = SelectLanguageByName(ctx, call.instance, text, length)) return status;
    DeleteValues(interp, 0, 1);
    if (nargout < 0) return PushVoid(interp);
    if (nargout == 0) return kOk;
  } else if (nargout == 0) {
    return kOk;
  }
  int32_t position = 0;
  LanguageNames names;
  if (const int status = GetCurrentLanguage(ctx, call.instance, &position, &names)) return status;
  // The first output, the name, ends on top.
  if (nargout >= 2)
    if (const int status = PushCharsetString(interp, names.nameLength, names.name)) return status;
  const int status = PushCharsetString(interp, names.codeLength, names.code);
  // When the second push fails, the first value is taken off again, so that no half result stays
  // on the stack.
  if (status != kOk && nargout >= 2) DeleteValues(interp, 0, 1);
  return status;
}

}  // namespace oxe
