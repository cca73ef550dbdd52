#include "numerics/solvers/solver_protocol.h"

#include <cmath>
#include <cstring>

#include "compiler/calls_by_name.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/descriptors/fd.h"
#include "engine/options/options.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {

const OptionDef kOptimOptions[] = {
    {"Display", kOptionBool, 0, {{0}}},
    {"MaxFunEvals", kOptionEmpty, 0, {{0}}},
    {"MaxIter", kOptionEmpty, 0, {{0}}},
    {"TolX", kOptionEmpty, 0, {{0}}},
    {"", kOptionEnd, 0, {{0}}},
};

namespace {

constexpr int kTraceFd = 2;

// Room for what a first call pushes once its arguments are rearranged: the
// record, the point, the copies of the extra parameters, the options
// structure growing, and the frame of the call. Asked for before anything
// moves, so that no refusal can come after the rearrangement.
bool HasRoomForFirstCall(InterpContext* ctx, int nargs, int reserveUnits) {
  int64_t units = reserveUnits + 512;
  for (int d = 0; d < nargs; ++d) units += EntryAtDepth(ctx, d)->size;
  const int64_t entries = 2 * int64_t{nargs} + 64;
  return ctx->typeTop + kEntryWords * entries < ctx->typeCapacity &&
         ctx->dataUsed + units <= ctx->dataCapacity;
}

}  // namespace

bool IsEmptyNumeric(InterpContext* ctx, int depth) {
  const ValueEntry* e = EntryAtDepth(ctx, depth);
  return IsPlainNumeric(ctx, depth) && e->size == 0;
}

int ReadScalarOptions(InterpContext* ctx, const SolverArgs& args, double tolDefault, double tolFloor,
                      double maxIter, double maxFunEvals, ScalarOptions* o) {
  int status = ReadSolverOption(ctx, args, "TolX", kOptimOptions, tolDefault, &o->tolX);
  if (status == kOk)
    status = ReadSolverOption(ctx, args, "MaxIter", kOptimOptions, maxIter, &o->maxIter);
  if (status == kOk)
    status = ReadSolverOption(ctx, args, "MaxFunEvals", kOptimOptions, maxFunEvals, &o->maxFunEvals);
  if (status == kOk) status = ReadSolverOption(ctx, args, "Display", kOptimOptions, 0, &o->display);
  if (!(o->tolX >= tolFloor)) o->tolX = tolFloor;
  o->display = o->display != 0 && o->display == o->display ? 1 : 0;
  return status;
}

int GatherSolverOptions(InterpContext* ctx, int* nargs, int optionsPosition,
                        const OptionDef* table, int reserveUnits) {
  const int n = *nargs;
  if (!StackHolds(ctx, n)) return kIllegal;
  bool named = false;
  for (int d = 1; d < n && !named; ++d) named = IsNamedArgMarker(ctx, d);
  if (n < optionsPosition && !named) return kOk;
  const int position = n - optionsPosition;
  // The usual forms need no rearranging: no named arguments, and at the
  // options position [] or a structure of options.
  if (!named && (IsEmptyNumeric(ctx, position) || IsOptionStructure(ctx, position, table)))
    return kOk;
  if (!HasRoomForFirstCall(ctx, n, reserveUnits)) return kDataOverflow;
  int count = n;
  int status;
  if (n >= optionsPosition && !IsNamedArgMarker(ctx, position))
    status = CollectOptionArgs(ctx, &count, position, false, table);
  else
    status = CollectOptionArgs(ctx, &count, -1, false, table);
  if (status != kOk) return status;
  // A named argument that is no option of the solver is refused.
  for (int d = 1; d < count; ++d)
    if (IsNamedArgMarker(ctx, d)) return kUnknownNamedArg;
  *nargs = count;
  return kOk;
}

int ReadSolverOption(InterpContext* ctx, const SolverArgs& args, const char* name,
                     const OptionDef* table, double fallback, double* value) {
  *value = fallback;
  if (!args.HasOptions()) return kOk;
  const int depth = args.ArgDepth(args.optionsPosition);
  if (IsEmptyNumeric(ctx, depth)) return kOk;
  return GetRealOption(ctx, depth, name, table, fallback, value);
}

namespace {

// With the point (`pushed` values) on top, copies the extra parameters and
// calls the function; the copies are taken back on refusal.
int CallUserFunction(InterpContext* ctx, const SolverArgs& args, int pushed) {
  const StackMark mark(ctx);
  const int extra = args.Extra();
  if (extra > 0)
    if (const int status = DuplicateValues(ctx, args.above + pushed, extra)) return status;
  const int funDepth = args.ArgDepth(1, pushed + extra);
  const int status = CallFunctionArg(ctx, funDepth, pushed + extra, 1, true);
  if (status != kOk) mark.Restore(ctx);
  return status;
}

int PushPoint(InterpContext* ctx, const SolverPoint& point) {
  if (point.values == nullptr)
    return point.complex ? PushComplexScalar(ctx, point.re, point.im) : PushRealScalar(ctx, point.re);
  double* re = nullptr;
  const int status = PushMatrix(ctx, point.rows, point.columns, &re, nullptr);
  if (status == kOk) std::memcpy(re, point.values, 8 * size_t(point.rows) * size_t(point.columns));
  return status;
}

}  // namespace

void WriteSolverRecord(InterpContext* ctx, int depth, const double* record, int length) {
  std::memcpy(PayloadAtDepth(ctx, depth), record, 8 * size_t(length));
}

int StartEvaluations(InterpContext* ctx, const SolverArgs& args, const double* record,
                     int length, const SolverPoint& point) {
  const StackMark mark(ctx);
  double* slots = nullptr;
  int status = PushMatrix(ctx, 1, length, &slots, nullptr);
  if (status != kOk) return status;
  std::memcpy(slots, record, 8 * size_t(length));
  SolverArgs inside = args;
  inside.above = 1;
  status = PushPoint(ctx, point);
  if (status == kOk) status = CallUserFunction(ctx, inside, 1);
  if (status != kOk) mark.Restore(ctx);
  return status;
}

int ReadRecord(InterpContext* ctx, int k, double* record, int length) {
  if (k < 0 || !StackHolds(ctx, int64_t{k} + 1)) return kIllegal;
  int rows = 0, columns = 0;
  double *re = nullptr, *im = nullptr;
  if (GetRealMatrixArg(ctx, k, &rows, &columns, &re, &im) != kOk || im != nullptr || rows != 1 ||
      columns != length)
    return kIllegal;
  std::memcpy(record, re, 8 * size_t(length));
  return kOk;
}

int TakeScalarResult(InterpContext* ctx, int k, double* re, double* im) {
  // The function is asked for one output: anything else is no value.
  if (k != 1) return kWrongTypeBuiltin;
  if (im == nullptr) return GetRealScalarArg(ctx, 0, re);
  double pair[2] = {0, 0};
  const int status = GetComplexScalarArg(ctx, 0, pair);
  *re = pair[0];
  *im = pair[1];
  return status;
}

int EvaluateNext(InterpContext* ctx, const SolverArgs& args, int k, const double* record,
                 const double* previousRecord, int length, const SolverPoint& point) {
  if (k != 1) return kWrongTypeBuiltin;
  // The result, read back should a refusal have to put it back.
  double result[2] = {0, 0};
  GetComplexScalarArg(ctx, 0, result);
  int rows = 0, columns = 0;
  double *rp = nullptr, *ip = nullptr;
  const bool complexResult =
      GetRealMatrixArg(ctx, 0, &rows, &columns, &rp, &ip) == kOk && ip != nullptr;
  DeleteValues(ctx, 0, 1);
  int status = PushPoint(ctx, point);
  if (status != kOk) {
    RestorePoppedValue(ctx);
    return status;
  }
  WriteSolverRecord(ctx, 1, record, length);
  SolverArgs inside = args;
  inside.above = 1;
  status = CallUserFunction(ctx, inside, 1);
  if (status == kOk) return kOk;
  // The point's room takes the result it replaced (a failed push of a
  // larger point was undone above).
  WriteSolverRecord(ctx, 1, previousRecord, length);
  DeleteValues(ctx, 0, 1);
  if (complexResult) PushComplexScalar(ctx, result[0], result[1]);
  else PushRealScalar(ctx, result[0]);
  return status;
}

int FinishSolver(InterpContext* ctx, const SolverArgs& args, int k, const double* outputs,
                 const bool* complex, int count) {
  const StackMark mark(ctx);
  int status = kOk;
  int slot = 0;
  for (int i = 0; i < count; ++i) slot += complex[i] ? 2 : 1;
  // The last output first, so that the first one ends on top.
  for (int i = count - 1; i >= 0 && status == kOk; --i) {
    slot -= complex[i] ? 2 : 1;
    status = complex[i] ? PushComplexScalar(ctx, outputs[slot], outputs[slot + 1])
                        : PushRealScalar(ctx, outputs[slot]);
  }
  if (status != kOk) return mark.Restore(ctx, status);
  DeleteValues(ctx, count, args.nargs + args.above + k);
  return kOk;
}

void TraceText(InterpContext* ctx, const char* text) { WriteToFd(ctx, kTraceFd, text, -1); }
void TraceNumber(InterpContext* ctx, double x) { WriteNumberToFd(ctx, kTraceFd, x); }
void TraceEnd(InterpContext* ctx) { WriteNewlineToFd(ctx, kTraceFd); }
void TraceHold(InterpContext* ctx, bool hold) { SetFdBuffering(ctx, kTraceFd, hold ? 1 : 0); }

}  // namespace oxe
