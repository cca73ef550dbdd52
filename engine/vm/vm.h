// engine/vm/ runs compiled code; this header, the virtual machine, is its
// entry. Also here: vm_internal.h and vm_calls.h (what the loop's files
// share, and the service table to the parts above), vm_service_steps.h,
// hot_paths.h, scalar_operators.h and scalar_variables.h (the loop's fast
// paths), scalar_steps.h, scalar_runs.h and scalar_calls.h (the scalar tier:
// loops and frameless calls decoded into one step set), range_count.h (the
// count of a range) and double_retry.h (an instruction run again on doubles).
//
// The virtual machine: runs compiled code from the execution position until
// the code returns to the host, an error is not caught, execution is
// suspended or halted, or the debugger stops it.
//
// The position is a segment kind and a byte offset inside that segment,
// never an address, so that it survives moves of the memory block and can be
// kept in call frames and saved images.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// Where the code of an execution position lies.
enum ExecSegment : int32_t {
  SEGMENT_NONE = 0,        // no code runs; returning to it ends execution
  SEGMENT_CODE_AREA = 1,   // functions of the function table
  SEGMENT_NONE_2 = 2,      // like 0
  SEGMENT_DATA_STACK = 3,  // code values
  SEGMENT_HEAP = 4,        // code held in a heap block
  SEGMENT_STATIC = 5,      // code compiled into the program
  SEGMENT_BASE_CALLER = 6, // the base frame's caller: like 0
};

// Engine API slot 11. Answers 0 when the code returned to the host or there
// was nothing to run, 500 when suspended (also for 502), 503 when an
// instruction must be run again, 505 when stopped for debugging, or the
// status of an uncaught error after it has been reported on descriptor 2.
// With yieldOnBackwardJump every backward jump suspends at its target, so
// that a host can run long loops in slices. A call made while the machine
// runs is refused (0) unless the new position passed the safe-code check;
// such a nested run leaves the outer run's re-entry guard set.
int ExecuteBytecode(InterpContext* ctx, bool yieldOnBackwardJump);

// Whether the calling thread's loop takes the fast paths of its common
// instructions (plain real scalars, remembered calls, plain returns, ...):
// on, except where a test or a fuzz target runs the same code through the
// general dispatch alone to compare.
void SetFastPathsEnabled(bool enabled);
bool FastPathsEnabled();

// The address of the next instruction, or null when the position names no
// segment, or an offset outside the segment's code.
const int16_t* GetInstructionPointer(InterpContext* ctx);
// Stores an address of the current segment as the position's offset.
void SetInstructionPointer(InterpContext* ctx, const int16_t* address);

// Index values on the stack for n indices and a colon mask: n less the
// colons among bits 0 .. n-1.
int CountIndexValues(int n, int mask);

}  // namespace oxe
