#include "engine/vm_calls.h"

#include "builtins/arithmetic.h"
#include "builtins/elementary.h"
#include "builtins/matrix_ops.h"
#include "compiler/calls_by_name.h"
#include "engine/error_builtins.h"
#include "textio/fd.h"
#include "textio/textio.h"

namespace oxe {
namespace {

// Each part enters its functions here as it is built; the entries left
// empty answer "Not supported".
constexpr CoreBuiltinFunctions BuiltTable() {
  CoreBuiltinFunctions table{};
  table.plus = &PlusBuiltin;
  table.mtimes = &MtimesBuiltin;
  table.mrdivide = &MrdivideBuiltin;
  table.mldivide = &MldivideBuiltin;
  table.mpower = &MpowerBuiltin;
  table.inv = &InvBuiltin;
  table.det = &DetBuiltin;
  // Elementary, trigonometric and hyperbolic functions.
  table.abs = &AbsBuiltin;
  table.angle = &AngleBuiltin;
  table.sign = &SignBuiltin;
  table.fix = &FixBuiltin;
  table.roundn = &RoundnBuiltin;
  table.exp = &ExpBuiltin;
  table.reallog = &ReallogBuiltin;
  table.sin = [](InterpContext* ctx, char sel, int reciprocal) {
    return SinBuiltin(ctx, sel, reciprocal);
  };
  table.sinh = [](InterpContext* ctx, char sel, int reciprocal) {
    return SinhBuiltin(ctx, sel, reciprocal);
  };
  table.atan2 = &Atan2Builtin;
  table.disp = &DispBuiltin;
  table.rat = &RatBuiltin;
  table.format = &FormatBuiltin;
  table.sprintf = &SprintfBuiltin;
  table.fprintf = &FprintfBuiltin;
  table.DisplayNamedResult = [](InterpContext* ctx, int variable, int showObjects, int pop) {
    return DisplayNamedResult(ctx, variable, showObjects != 0, pop != 0);
  };
  return table;
}

constexpr VmServiceFunctions BuiltServices() {
  VmServiceFunctions table{};
  table.ErrorBuiltin = &ErrorBuiltin;
  table.rethrow = &RethrowBuiltin;
  table.CallFunctionByName = &CallFunctionByName;
  table.PushFunctionArgCount = &PushFunctionArgCount;
  table.IoControlFd = [](InterpContext* ctx, int fd, int code, int value, int* result,
                        uint8_t* flag) {
    bool atEnd = false;
    const int status = IoControlFd(ctx, fd, code, value, result, flag ? &atEnd : nullptr);
    if (flag) *flag = atEnd;
    return status;
  };
  return table;
}

}  // namespace

constinit CoreBuiltinFunctions coreBuiltinTable = BuiltTable();
constinit VmServiceFunctions vmServiceTable = BuiltServices();

}  // namespace oxe
