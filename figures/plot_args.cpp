/*
 * Reads the arguments plot commands have in common and guards the room in the display list they
 * append to. A command's head is read in a fixed order: signature, named id, then the remaining
 * named arguments, with the first failing status returned at once. Positional values are then read
 * by depth, which is why the named pairs have to be gone and the argument count lowered before.
 * The window's fill counter decides whether a subplot marker is still due and how much room is
 * left.
 */
#include "figures/plot_args.h"

#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/code/identifiers.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "figures/display_list.h"
#include "figures/plot_memory.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"

namespace oxe {

int64_t WithSubplotMarker(const PlotWindow& window, int64_t objects) {
  return objects + (*window.fill == 0 ? kSubplotMarkerSlots : 0);
}

int RefuseObjectArgs(InterpContext* ctx, int nargin) {
  return CheckArgSignature(ctx, nargin, nullptr);
}

int TakeNamedId(InterpContext* ctx, int* nargin, double* id, bool* given) {
  *given = false;
  const int name = FindIdentifier(ctx, "id", -1);
  // Identifier 0 means the name was never interned, so no argument can carry it.
  if (name == 0 || FindNamedArg(ctx, *nargin, name) < 0) return kOk;
  if (const int status = GetNamedRealScalar(ctx, *nargin, name, id)) return status;
  *nargin -= 2;
  *given = true;
  return kOk;
}

int GatherPlotProperties(InterpContext* ctx, int* nargin) {
  if (!HasNamedArgs(ctx, *nargin)) return kOk;
  if (const int status = MergePlotOptionArgs(ctx, nargin)) return status;
  return HasNamedArgs(ctx, *nargin) ? kUnknownNamedArg : kOk;
}

int ReadPlotCommandHead(InterpContext* ctx, int* nargin, double* id, bool* namedId,
                        OtherNamedArgs others, const char* signature) {
  if (const int status = CheckArgSignature(ctx, *nargin, signature)) return status;
  bool given = false;
  if (const int status = TakeNamedId(ctx, nargin, id, &given)) return status;
  // Set but never cleared here, so the caller initialises it.
  if (given) *namedId = true;
  switch (others) {
    case OtherNamedArgs::plotProperties: return GatherPlotProperties(ctx, nargin);
    case OtherNamedArgs::refused: return HasNamedArgs(ctx, *nargin) ? kUnknownNamedArg : kOk;
    case OtherNamedArgs::kept: break;
  }
  return kOk;
}

int ReadPositionalId(InterpContext* ctx, int depth, double* id) {
  return GetRealScalarArg(ctx, depth, id);
}

int ReadPositionalIdUnlessNamed(InterpContext* ctx, int depth, bool namedGiven, double* id) {
  // Read into a local so that a bad positional id is refused even when the named one wins.
  double positional = -1;
  if (const int status = ReadPositionalId(ctx, depth, &positional)) return status;
  if (!namedGiven) *id = positional;
  return kOk;
}

int ReadPlotMatrix(InterpContext* ctx, int depth, PlotMatrix* m) {
  double* re = nullptr;
  if (const int status = GetRealMatrixArg(ctx, depth, &m->rows, &m->columns, &re, nullptr))
    return status;
  m->re = re;
  return kOk;
}

int ReadStyleArg(InterpContext* ctx, int depth, const StyleRecord* base, StyleRecord** styles,
                 int* count) {
  return ReadPlotStyles(ctx, depth, base, styles, count);
}

const StyleRecord* StyleForLine(const StyleRecord* styles, int count, int i,
                                const StyleRecord* base) {
  return count > 0 ? &styles[i % count] : base;
}

int BeginFigureObjects(const PlotWindow& window, SubplotRecord* subplot) {
  if (*window.fill != 0) return kOk;
  if (!AppendSubplotMarker(window.base, window.capacity, window.fill, 0)) return kPlotOverflow;
  // Reached only after the marker fitted, so a refused command leaves the limits alone.
  if (subplot) ResetAxisLimits(subplot, false);
  return kOk;
}

int CheckPlotRoom(const PlotWindow& window, int64_t slots) {
  // With capacity 100 and fill 90, 9 slots need exactly 100 and pass; 10 need 101, are refused,
  // and raise the wanted capacity to 101 unless it is larger already.
  const int64_t needed = int64_t{*window.fill} + slots + 1;
  if (needed <= window.capacity) return kOk;
  if (window.wanted != nullptr && *window.wanted < needed) *window.wanted = needed;
  return kPlotOverflow;
}

}  // namespace oxe
