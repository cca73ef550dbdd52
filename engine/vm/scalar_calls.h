// Scalar functions: a compiled function whose body is only scalar
// arithmetic on its own locals (line markers, loads, literals, the four
// operators and negation, stores, comparisons deciding forward jumps) and
// remembered calls by name of such functions, is decoded once into the
// scalar tier's steps (scalar_steps.h) on an array of doubles. A call of it
// whose arguments are real scalars then runs those steps without pushing a
// frame, in the dispatch that replays loops (whose calls of it, for one
// output, are steps too): nothing of it is visible but its results, which
// are left on the stack as the return leaves them. An input the body only
// reads elements and the shape of (`v(k)`, `v(end)`, `numel(v)`) takes a
// real matrix instead, which only a loop's call step gives (the matrix a
// variable of the run holds, read where it lies); the call by the
// instructions of such a function is made with a frame.
//
// As with scalar runs (scalar_runs.h), a function is found again by the
// address of its code and used only while the code there reads word for
// word as it did when it was decoded, and a decoded call checks everything
// the instructions would have checked. Whenever it meets anything that is
// not the plain case (a local read before it is set, an output left unset,
// a callee it cannot run, calls nested too deep, a callee that no longer
// resolves as it did) it abandons the call, having written only its own
// doubles, and the instructions run it from the start.
//
// The break poll comes where the instructions would have polled: a decoded
// call counts what they would have counted and asks the host at the same
// points. When the host answers no and nothing else changed it goes on;
// otherwise it abandons the call and leaves the answers it got for the
// instructions to take again (user_break.h), so that the host sees each
// poll once and a break lands where it would have landed.
#pragma once

#include <cstdint>

#include "engine/context.h"
#include "engine/vm/scalar_steps.h"

namespace oxe {

// Whether the calling thread runs calls of scalar functions without
// frames: on, except where a test or a fuzz target compares with the
// instructions run one by one.
void SetScalarCallsEnabled(bool enabled);
bool ScalarCallsEnabled();

enum class ScalarCallResult : uint8_t {
  kNotTried,   // not a plain call of a scalar function: nothing changed
  kNoScalarFunction,  // the same, the name resolving to a function that is no scalar function
  kDone,       // the call ran: its result replaces its arguments
  kAbandoned,  // the call began and was abandoned: nothing changed but the answers to replay
};

struct ScalarCallEnd {
  ScalarCallResult result = ScalarCallResult::kNotTried;
  int pollCount = 0;  // after the call, when it ran
};

// The call by name of identifier `nameId` with `nin` arguments on top and
// `nout` outputs, made from the current frame at poll count `pollCount`
// (`skipLimit` as the loop has it: the count up to which instructions go
// straight on, negative when something is due). The caller has checked
// that the line markers are plain and that the arguments lie in the frame.
ScalarCallEnd RunScalarCall(InterpContext* ctx, ScalarTier* cache, int nameId, int nin, int nout,
                            int pollCount, int skipLimit);

// What a call by name of `nameId` with `nin` arguments from the current
// frame resolves to now: a scalar function that can take them (real
// matrices as the arguments whose bits `matrices` has, which it reads
// elements of, numbers as the others), anything else, or nothing known yet
// (the name is not remembered as resolved). `takes`, when given, receives
// the arguments a scalar function found there takes as matrices.
enum class ScalarCallee : uint8_t { kUnknown, kScalar, kOther };
ScalarCallee CalleeOfCall(InterpContext* ctx, int nameId, int nin, uint32_t matrices = 0,
                          uint32_t* takes = nullptr);

}  // namespace oxe
