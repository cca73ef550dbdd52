/*
 * Gives interpreted code its access to application instances: calling a public handler of another
 * one, listing them, reading a title, running or querying figure commands and selecting subplots.
 * A public handler runs between two entries of the same builtin: the first stores the data in the
 * target, leaves the state of the call on the stack and enters the handler's code; the second
 * reads that state back, stores the outputs and leaves the result. The builtins share a
 * FigureCallRecord, reached through the cookie, whose current instance is the target while the
 * handler runs. Host code gets the same path through a wrapper that pushes the arguments and runs
 * the interpreter to the end.
 */
#include "framework/instances/instance_builtins.h"

#include <cmath>
#include <cstring>

#include "base/convert.h"
#include "compiler/calls_by_name.h"
#include "compiler/inline_functions.h"
#include "engine/arguments/args.h"
#include "engine/indexing/array_view.h"
#include "engine/arguments/builtin_support.h"
#include "engine/arguments/conversions.h"
#include "engine/errors/errors.h"
#include "engine/frames/frames.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/images/value_image.h"
#include "engine/values/text_args.h"
#include "engine/vm/vm.h"
#include "framework/figure/figure_commands.h"
#include "framework/figure/subplot_layout.h"
#include "framework/instances/app_records.h"
#include "framework/host_interface.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/variable_store.h"

namespace oxe {

namespace {

constexpr char kBadInstanceId[] = "vz:badInstanceId";
constexpr char kBadInstanceIdText[] = "Bad VZ instance ID";
constexpr char kTitleId[] = "vz:title";
constexpr char kTitleText[] = "Cannot get title of VZ instance";
constexpr int kLongestHandlerName = 256;

// The cookie is the record's address, so an instance switched by vzcall is at once the current one
// for the other builtins given the same cookie.
FigureCallRecord& InstanceCallOf(intptr_t cookie) { return *reinterpret_cast<FigureCallRecord*>(cookie); }

// Turns the argument readers' wrong-type status into the one builtins answer with; other statuses
// pass unchanged.
int BuiltinStatus(int status) { return status == kWrongType ? kWrongTypeBuiltin : status; }

// A real scalar argument truncated to an instance ID.
int InstanceIdArg(InterpContext* interp, int depth, int32_t* id) {
  // Truncation is toward zero: 3.7 names instance 3 and -1.5 gives -1. Whether such an instance
  // exists is left to the caller to check.
  double x = 0;
  if (const int status = GetRealScalarArg(interp, depth, &x)) return BuiltinStatus(status);
  *id = DoubleToInt32(std::trunc(x));
  return kOk;
}

// The public handler: its payload position relative to the instance's
// header. By name (compared exactly), or, with name null, the handler
// whose payload lies at *relative: the position is trusted only when one of
// the instance's own public handlers has it.
int FindPublicHandler(FrameworkContext* ctx, int32_t id, const char* name, int32_t length, int32_t* relative,
                      HandlerPayload* handler) {
  int32_t header = 0;
  if (FindInstanceHeaderRecord(ctx, id, &header) != 0) return kInvalidFigureId;
  // The search starts before the first record, and NextAppRecordOfKind moves p along.
  // kUndefinedElement from it means that the records are used up, which is also the answer for a
  // handler not found.
  for (int32_t p = -1;;) {
    const int status = NextAppRecordOfKind(ctx, id, &p, kRecordPublicHandler);
    if (status == kUndefinedElement) return kUndefinedElement;
    if (status) return status;
    TextPart text{};
    HandlerPayload payload{};
    int32_t position = 0;
    // A record that cannot be read as a name with a handler is passed over; the search goes on
    // behind it.
    if (!ReadTextAndHandler(ctx, p, header, &text, &payload, &position)) continue;
    // The length is compared first, so a name that is merely the beginning of another does not
    // match. Of two handlers with the same name the first in record order wins.
    const bool found = name != nullptr ? text.length == length && std::memcmp(text.text, name, length) == 0
                                       : position == *relative;
    if (found) {
      *relative = position;
      *handler = payload;
      return kOk;
    }
  }
}

// The output of the handler that is `_xdata`: its index, -1 when none.
int32_t ExchangeOutputIndex(const HandlerPayload& handler) {
  // Since the first output lies on top of the stack, the index is also the depth of that output's
  // value once the handler has returned.
  for (int32_t k = 0; k < handler.outputs; ++k)
    if (handler.outputIds()[k] == kExchangeDataVariable) return k;
  return -1;
}

int ClearExchangeData(FrameworkContext* ctx, int32_t id) {
  uint8_t* store = FrameworkVariableStore(ctx);
  // Without a stored value there is nothing to unmark, so clearing twice is no error.
  if (!HasStoredValue(store, id, 0, kExchangeDataVariable)) return kOk;
  return MarkStoredValue(store, id, 0, kExchangeDataVariable, false);
}

// vzcall's first call: the data into the target's `_xdata`, the state of
// the call pushed, the handler's code entered with the resume flag.
int StartPublicHandler(InterpContext* interp, int nargin, intptr_t cookie) {
  // The arguments are the target's ID (deepest), the handler's name and optionally the data. On
  // success they stay on the stack below the pushed state, because the second call finds the
  // target again through them.
  FigureCallRecord& call = InstanceCallOf(cookie);
  FrameworkContext* ctx = call.context;
  if (const int status = CheckArgSignature(interp, nargin, nullptr)) return status;
  int32_t target = 0;
  if (const int status = InstanceIdArg(interp, nargin - 1, &target)) return status;
  if (FindInstanceRecord(ctx, target) == nullptr) return kInvalidFigureId;
  int32_t header = 0;
  if (FindInstanceHeaderRecord(ctx, target, &header) != 0) return kInvalidFigureId;
  if (!IsString(interp, nargin - 2)) return kWrongTypeBuiltin;
  char name[kLongestHandlerName];
  int length = 0;
  // A name longer than any public handler's names none.
  if (GetByteStringArg(interp, nargin - 2, name, sizeof name, &length) != kOk) return kUndefinedElement;
  int32_t relative = 0;
  HandlerPayload handler{};
  if (const int status = FindPublicHandler(ctx, target, name, length, &relative, &handler)) return status;

  // From here on the values pushed are taken back on failure.
  const StackMark mark(interp);
  // Missing data becomes [], so that three arguments lie under the state in either case and the
  // depths the second call reads are fixed.
  if (nargin == 2)
    if (const int status = PushEmptyMatrix(interp)) return status;
  int status = SetInstanceVariable(ctx, target, 0, kExchangeDataVariable, 0);
  // Remembered so that a later failure takes back the data only if this call has stored it.
  const bool stored = status == kOk;
  // Pushed for the second call: first the caller's ID, then the handler's position relative to the
  // header, then the code. The order must match the depths FinishPublicHandler reads.
  if (status == kOk) status = PushRealScalar(interp, call.instance);
  if (status == kOk) status = PushRealScalar(interp, relative);
  if (status == kOk) status = PushValueCopy(interp, GetHandlerCode(handler.words));
  // The frame takes a copy of the code; the value stays for the second call.
  if (status == kOk) status = DuplicateValues(interp, 0, 1);
  if (status == kOk)
    status = EnterInlineFunction(interp, GetInstanceLibraryIndex(ctx, target), 0, handler.outputs, true, true);
  if (status != kOk) {
    // Restoring the mark drops what was pushed since it was taken, the [] for missing data
    // included; the caller's own arguments remain.
    mark.Restore(interp);
    if (stored) ClearExchangeData(ctx, target);
    return status;
  }
  // A sandboxed instance's handler stays in its sandbox whoever calls it.
  InstanceRecord* record = FindInstanceRecord(ctx, target);
  if (record->sandbox) SandboxCurrentFrame(interp);
  // An instance calling its own handler keeps the row its running handler reads from. A different
  // target starts at its current row, whatever an earlier run had set.
  if (target != call.instance) record->previousRow = 0;
  // Switched last, so that a failure above leaves the caller as the current instance.
  call.instance = target;
  return kOk;
}

// vzcall's second call: `results` values on top (the first on top), then
// the code, the payload position, the caller's ID and the three arguments.
int FinishPublicHandler(InterpContext* interp, int results, int nargout, intptr_t cookie) {
  // With 2 results the code is at depth 2, the position at 3, the caller at 4, the data at 5, the
  // name at 6 and the target at 7.
  FigureCallRecord& call = InstanceCallOf(cookie);
  FrameworkContext* ctx = call.context;
  double caller = 0, position = 0, targetValue = 0;
  GetRealScalarArg(interp, results + 2, &caller);
  GetRealScalarArg(interp, results + 1, &position);
  GetRealScalarArg(interp, results + 5, &targetValue);
  // The caller becomes current again before any of the checks below can return, so a failed finish
  // does not leave the target in its place.
  call.instance = static_cast<int32_t>(caller);
  const int32_t target = DoubleToInt32(std::trunc(targetValue));
  // The handler's code has run since the first call, so instance and handler are looked up anew
  // instead of relying on what was found then.
  if (FindInstanceRecord(ctx, target) == nullptr) return kNonexistentInstance;
  int32_t relative = static_cast<int32_t>(position);
  HandlerPayload handler{};
  if (const int status = FindPublicHandler(ctx, target, nullptr, 0, &relative, &handler)) return status;
  // The loop below takes output k from depth k; with fewer results it would reach into the saved
  // state.
  if (results < handler.outputs) return kTooFewArgout;

  int32_t exchange = -1;
  for (int32_t k = 0; k < handler.outputs; ++k) {
    const int32_t variable = handler.outputIds()[k];
    // `_xdata` is not stored in the target: it is the value vzcall itself returns, so only its
    // depth is noted.
    if (variable == kExchangeDataVariable) {
      exchange = k;
      continue;
    }
    if (IsConstantId(variable)) continue;
    // The value is read at depth k and stays there, which keeps the depths of the later outputs
    // valid; everything is removed together at the end.
    if (const int status = SetInstanceVariable(ctx, target, 0, variable, k)) return status;
    // A store may have grown the heap: the payload is read again.
    if (const int status = FindPublicHandler(ctx, target, nullptr, 0, &relative, &handler)) return status;
  }
  if (handler.outputs > 0)
    if (int32_t* flags = GetInstanceFlags(ctx, target)) *flags |= kChangeRedraw;
  // The data belonged to this call alone and must not be found by the target's next handler.
  ClearExchangeData(ctx, target);

  // The code, the position, the caller's ID and the three arguments.
  const int stateValues = 6;
  // A negative nargout accepts a call without a value, so a handler without `_xdata` gives void
  // there; when a value is required, it gives [] further down.
  if (nargout == 0 || (nargout < 0 && exchange < 0)) {
    DeleteValues(interp, 0, results + stateValues);
    return nargout < 0 ? PushVoid(interp) : kOk;
  }
  if (exchange < 0) {
    DeleteValues(interp, 0, results + stateValues);
    return PushEmptyMatrix(interp);
  }
  // The `_xdata` result to the top, everything else below it goes.
  RollValues(interp, exchange + 1, 1);
  // With 2 results 8 values lie on the stack; the one rolled to the top stays and the 7 below it
  // go.
  DeleteValues(interp, 1, results + stateValues - 1);
  return kOk;
}

// The command name and query of vzguicmd; 108 for a name no command has
// and for a query letter other than e or c.
int ReadCommand(InterpContext* interp, int depth, int32_t* code) {
  if (!IsString(interp, depth)) return kWrongTypeBuiltin;
  char name[64];
  int length = 0;
  // A name that does not fit the buffer is answered like an unknown command.
  if (GetByteStringArg(interp, depth, name, sizeof name, &length) != kOk) return kUnknownOption;
  *code = FigureCommandCode(name, length);
  return *code == 0 ? kUnknownOption : kOk;
}

int ReadQuery(InterpContext* interp, int depth, char* query) {
  if (!IsString(interp, depth)) return kWrongTypeBuiltin;
  uint16_t* chars = nullptr;
  int length = 0;
  if (const int status = GetStringArg(interp, depth, &chars, &length)) return BuiltinStatus(status);
  // Only the first letter counts, in either case: 'E' (0x45) with bit 0x20 set is 'e' (0x65). An
  // empty text gives 0 and is refused.
  const uint16_t letter = length > 0 ? chars[0] | 0x20 : 0;
  if (letter != 'e' && letter != 'c') return kUnknownOption;
  *query = static_cast<char>(letter);
  return kOk;
}

}  // namespace

int VzcallBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  // A negative nargin marks the second call and carries the number of results: -1 stands for none,
  // -3 for two.
  if (nargin >= 0) return StartPublicHandler(interp, nargin, cookie);
  return FinishPublicHandler(interp, -1 - nargin, nargout, cookie);
}

int VzcurrentinstanceBuiltin(InterpContext* interp, int, int, intptr_t cookie) {
  return PushRealScalar(interp, InstanceCallOf(cookie).instance);
}

int VzinstancesBuiltin(InterpContext* interp, int, int, intptr_t cookie) {
  FrameworkContext* ctx = InstanceCallOf(cookie).context;
  const int32_t count = GetInstanceCount(ctx);
  double* re = nullptr;
  // Without instances the result is 0 by 0, otherwise a row with one ID per instance.
  if (const int status = PushMatrix(interp, count > 0 ? 1 : 0, count, &re, nullptr)) return status;
  for (int32_t k = 0; k < count; ++k) re[k] = InstanceRecordAt(ctx, k)->id;
  return kOk;
}

int VzinstancetitleBuiltin(InterpContext* interp, int, int, intptr_t cookie) {
  FrameworkContext* ctx = InstanceCallOf(cookie).context;
  int32_t id = 0;
  if (const int status = InstanceIdArg(interp, 0, &id)) return status;
  // The argument goes first, so that the title pushed below ends up alone in its place as the
  // result.
  DeleteValues(interp, 0, 1);
  if (FindInstanceRecord(ctx, id) == nullptr)
    return RaiseErrorById(interp, kBadInstanceId, -1, kBadInstanceIdText, -1);
  if (GetInstanceTextVariable(ctx, id, 't', false) != kOk)
    return RaiseErrorById(interp, kTitleId, -1, kTitleText, -1);
  uint16_t* chars = nullptr;
  int length = 0;
  // An empty title raises the same error as one that cannot be read. Otherwise the text stays
  // where it is and is the return value.
  if (GetStringArg(interp, 0, &chars, &length) != kOk || length == 0) {
    DeleteValues(interp, 0, 1);
    return RaiseErrorById(interp, kTitleId, -1, kTitleText, -1);
  }
  return kOk;
}

int VzguicmdBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  FrameworkContext* ctx = InstanceCallOf(cookie).context;
  if (const int status = CheckArgSignature(interp, nargin, nullptr)) return status;
  int32_t id = InstanceCallOf(cookie).instance;
  int first = 0;  // the argument the command is
  // A leading argument that is no text is the instance; otherwise the current one is meant. A
  // single argument is always taken as the command.
  if (nargin >= 2 && !IsString(interp, nargin - 1)) {
    if (const int status = GetIntScalarArg(interp, nargin - 1, false, &id)) return BuiltinStatus(status);
    first = 1;
  }
  const int remaining = nargin - first;
  if (remaining < 1 || remaining > 2) return kWrongTypeBuiltin;
  int32_t code = 0;
  // Of three arguments the command is at depth 1, with the query at 0 above it; of an ID and a
  // command, the command is at depth 0.
  if (const int status = ReadCommand(interp, nargin - 1 - first, &code)) return status;
  char query = 0;
  if (remaining == 2)
    if (const int status = ReadQuery(interp, 0, &query)) return status;

  bool answer = false, mixed = false;
  if (code == kFigureCommandSandbox) {
    // Code can only ever enter its sandbox, never leave it.
    const bool clear = !GetInstanceSandbox(ctx, id);
    // Checked means already sandboxed, enabled means not yet. The state is read before the command
    // runs, so a call that enters the sandbox still answers true.
    if (query == 'c') {
      answer = !clear;
    } else {
      answer = clear;
      if (query == 0 && clear) ExecuteFigureCommand(ctx, id, code);
    }
  } else if (query == 'c') {
    answer = FigureCommandChecked(ctx, id, code, &mixed);
  } else {
    // Without a query the command runs first, and the answer tells whether it is enabled
    // afterwards.
    if (query == 0)
      if (const int status = ExecuteFigureCommand(ctx, id, code)) return status;
    answer = FigureCommandEnabled(ctx, id, code);
  }
  DeleteValues(interp, 0, nargin);
  if (nargout == 0) return kOk;
  if (nargout < 0 && query == 0) return PushVoid(interp);
  // The second output is pushed first, because the first output has to be on top.
  if (nargout >= 2)
    if (const int status = PushLogicalScalar(interp, mixed)) return status;
  return PushLogicalScalar(interp, answer);
}

int VzselectBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  FrameworkContext* ctx = InstanceCallOf(cookie).context;
  const int32_t id = InstanceCallOf(cookie).instance;
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kBadContext;
  if (nargin >= 1) {
    ArrayView numbers;
    if (ReadArrayArg(interp, 0, &numbers) != kOk) return kWrongTypeBuiltin;
    const int32_t shown = ShownSubplotCount(record);
    // Bit number - 1 stands for a subplot: [1 3] gives 1 + 4 = 5. Repeated numbers set the same
    // bit again, and an empty argument clears the selection.
    uint32_t selection = 0;
    // Every number is checked before the selection changes.
    for (int64_t k = 0; k < numbers.numel; ++k) {
      const int32_t number = DoubleToInt32(ElementAsDouble(numbers, k));
      if (number < 1 || number > shown) return kOutOfRangeArg;
      selection |= 1u << (number - 1);
    }
    record->selection = static_cast<int32_t>(selection);
    record->changeFlags |= kChangeRepaint;
    DeleteValues(interp, 0, 1);
    if (nargout < 0) return PushVoid(interp);
  }
  if (nargout == 0) return kOk;
  const int32_t shown = ShownSubplotCount(record);
  int32_t count = 0;
  // Counted beforehand because the matrix needs its size; the second pass fills in the numbers,
  // which start at 1 while k starts at 0.
  for (int32_t k = 0; k < shown; ++k) count += IsSubplotSelected(record, k) ? 1 : 0;
  double* re = nullptr;
  if (const int status = PushMatrix(interp, count > 0 ? 1 : 0, count, &re, nullptr)) return status;
  for (int32_t k = 0, n = 0; k < shown; ++k)
    if (IsSubplotSelected(record, k)) re[n++] = k + 1;
  return kOk;
}

int CallPublicHandlerByName(FrameworkContext* ctx, int32_t id, const char* name, int n, int* outputs) {
  InterpContext* interp = FrameworkInterp(ctx);
  // A negative *outputs asks for the count to be found: 1 if the handler has an `_xdata` output,
  // else 0. An unknown handler also gives 0, and vzcall then reports it.
  if (*outputs < 0) {
    int32_t relative = 0;
    HandlerPayload handler{};
    const int status =
        FindPublicHandler(ctx, id, name, static_cast<int32_t>(std::strlen(name)), &relative, &handler);
    *outputs = status == kOk && ExchangeOutputIndex(handler) >= 0 ? 1 : 0;
  }
  if (const int status = PushRealScalar(interp, id)) return status;
  if (const int status = PushByteString(interp, -1, name)) {
    DeleteValues(interp, 0, 1);
    return status;
  }
  // The caller's n values were on the stack first; they are moved above ID and name, where vzcall
  // expects the data. With n = 1, (data, ID, name) becomes (ID, name, data).
  RollValues(interp, n + 2, n);
  int status = CallFunctionByName(interp, "vzcall", 0, n + 2, *outputs, false, true, false);
  // The call is set up: the interpreter runs it, and the handler, to the end.
  if (status == kOk) status = kSuspended;
  while (status == kSuspended) status = ExecuteBytecode(interp, false);
  if (status != kOk) UnwindFrames(interp, -1);
  return status;
}

}  // namespace oxe
