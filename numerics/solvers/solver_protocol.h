// What the solvers that evaluate a user's function share: where their
// arguments lie, how they gather and read their options, how one evaluation
// is set up and its result taken back, how a run finishes, and the trace
// lines they write on descriptor 2.
//
// A solver is re-entrant (engine/frames/reentry.h): its first call checks the
// arguments, pushes one state record (a real row of doubles) above them and
// sets up the first evaluation; each re-entry finds the function's result
// above the record, advances the state machine by one step and either sets
// up the next evaluation or finishes. The stack during an evaluation:
//   fun, arg2, ..., options, p1 .. pk | record | point, p1 .. pk (copies)
// Nothing is kept anywhere else, so solvers nest and the block may move
// between evaluations.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;
struct OptionDef;

// The option table of the minimisers and the root finder.
extern const OptionDef kOptimOptions[];

// Where a solver's arguments lie.
struct SolverArgs {
  int nargs = 0;            // the argument count, options gathered
  int optionsPosition = 0;  // 1-based; the user's extra parameters follow it
  int above = 0;            // values the solver keeps above its arguments
  int Extra() const { return nargs > optionsPosition ? nargs - optionsPosition : 0; }
  bool HasOptions() const { return nargs >= optionsPosition; }
  // Depth of argument i (1-based) under `pushed` further values.
  int ArgDepth(int i, int pushed = 0) const { return nargs - i + above + pushed; }
};

// First call: leaves exactly one options structure at the options position
// when there are arguments from there on (a structure of options stays as
// it is, [] and named options become one, anything else is the first extra
// parameter and gets a default structure in front of it). 130 for a named
// argument that is no option. Every refusal leaves the arguments as they
// were; the arguments are only rearranged once there is room for the rest
// of the first call (`reserveUnits` data units).
int GatherSolverOptions(InterpContext* ctx, int* nargs, int optionsPosition,
                        const OptionDef* table, int reserveUnits);
// The option `name` as a real number (fallback when missing or []); 21 for
// a value that is not a scalar. Without options, the fallback.
int ReadSolverOption(InterpContext* ctx, const SolverArgs& args, const char* name,
                     const OptionDef* table, double fallback, double* value);

// The options every minimiser reads: TolX (raised to `tolFloor`, which a
// NaN also gets), MaxIter, MaxFunEvals and Display (1 or 0).
struct ScalarOptions {
  double tolX = 0, maxIter = 0, maxFunEvals = 0, display = 0;
};
int ReadScalarOptions(InterpContext* ctx, const SolverArgs& args, double tolDefault, double tolFloor,
                      double maxIter, double maxFunEvals, ScalarOptions* o);

// Whether the value at `depth` is an empty plain numeric array ([]).
bool IsEmptyNumeric(InterpContext* ctx, int depth);

// The point handed to the function: a real or complex scalar, or (values
// set) a real matrix of rows x columns.
struct SolverPoint {
  double re = 0, im = 0;
  bool complex = false;
  const double* values = nullptr;
  int rows = 1, columns = 1;
  static SolverPoint Real(double x) { return SolverPoint{x}; }
};

// Copies the record (`length` doubles) over the payload of the value at
// `depth`.
void WriteSolverRecord(InterpContext* ctx, int depth, const double* record, int length);

// First call: pushes the record (`length` doubles) and the point, then
// calls the function. On refusal nothing stays.
int StartEvaluations(InterpContext* ctx, const SolverArgs& args, const double* record,
                     int length, const SolverPoint& point);

// Re-entry: the record read from below the k results (12 when the stack
// does not hold the record that the solver left there).
int ReadRecord(InterpContext* ctx, int k, double* record, int length);
// The function's result on top as a real scalar (im null) or a real or
// complex one. A non-finite value is reported through *finite.
int TakeScalarResult(InterpContext* ctx, int k, double* re, double* im);

// Re-entry: replaces the result by the next point, writes the record and
// sets up the call. A refusal puts the result and the record back.
int EvaluateNext(InterpContext* ctx, const SolverArgs& args, int k, const double* record,
                 const double* previousRecord, int length, const SolverPoint& point);

// Re-entry: the outputs (first one first; a complex one as two doubles with
// complex[i] set) replace the arguments, the record and the results.
int FinishSolver(InterpContext* ctx, const SolverArgs& args, int k, const double* outputs,
                 const bool* complex, int count);

// Trace lines on descriptor 2 (all write errors are ignored: a trace must
// not stop a solver).
void TraceText(InterpContext* ctx, const char* text);
void TraceNumber(InterpContext* ctx, double x);
void TraceEnd(InterpContext* ctx);
void TraceHold(InterpContext* ctx, bool hold);

}  // namespace oxe
