// Calls of one function on many arguments in turn (the per-element loops of
// cellfun and arrayfun). The builtin sets the first call up the re-entrant
// way (reentry.h), then marks its frame repeated: from then on a return of
// that frame first asks the builtin's steps whether another call follows.
// When one does, the results are handed to the builtin where they lie and
// the same frame runs the same code again on the next arguments: the code
// value is neither copied nor checked again, and neither the builtin's
// extension instruction nor the frame push runs. Anything unusual (a result
// the steps do not take, a frame feature a fresh frame would not have, a
// break, the last call) makes the frame return the ordinary way, which
// re-enters the builtin: the marked frame is always also a plain resuming
// one, so every other path (errors, aborts, unwinding) treats it as such.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

inline constexpr int kMaxRepeatedInputs = 16;
inline constexpr int kMaxRepeatedResults = 4;

// What a repeated frame needs to start its code again, found when it is
// marked; the builtin keeps it with its state and gives it back at each
// return (it lives on the value stack, so it survives growth and moves).
struct RepeatedCode {
  int32_t segmentKind;
  int32_t bodyOffset;  // the position of the first instruction
  int32_t savedAt;     // a code value: byte offset of its saved value in the payload; 0 none
  int32_t inputs;      // the frame's inputs, a saved value first
  uint32_t nameGeneration;  // compiled code: what names resolved to when it was marked
  int16_t slots[kMaxRepeatedInputs];  // the slot of each input; -1 for an input written "~"
};

// One argument of the next call: a value record's words and its payload.
struct RepeatedArgument {
  int32_t flags, size, aux;
  const uint64_t* payload;
};

// A return of a repeated frame, as the builtin's steps see it.
struct RepeatedReturn {
  int frame;          // type-stack word of the returning frame
  int32_t belowUnit;  // data unit where the values below the frame end
  int results;        // outputs returned, first output first
  const unsigned char* records[kMaxRepeatedResults];  // {flags, size, aux, 0}, then the payload
  uint64_t heldCells[kMaxRepeatedResults][3];         // the records of results held in their cells
  // Set by prepare: the code, and the arguments in next[1 ..] (next[0] is
  // the engine's, for a code value's saved value).
  const RepeatedCode* code;
  int arguments;
  RepeatedArgument next[kMaxRepeatedInputs + 1];
  int32_t notes[2 * kMaxRepeatedInputs + 4];  // the steps' own, from prepare to commit
};

struct RepeatedCallSteps {
  // Checks the results and finds the next call's arguments (pointers into
  // the builtin's values below the frame); false, having changed nothing:
  // the frame returns the ordinary way and the builtin is re-entered.
  bool (*prepare)(InterpContext* ctx, RepeatedReturn* r);
  // Keeps the results and moves the builtin's state on to the next call.
  // Cannot fail: everything that can comes before it.
  void (*commit)(InterpContext* ctx, const RepeatedReturn& r);
};

// The builtins' own identifiers for their steps: an identifier is stored in
// frames, so it stays the same from run to run.
enum RepeatedCallId : int { kRepeatedCellfun = 0, kRepeatedArrayfun = 1, kRepeatedCallIds = 4 };

// Makes the current frame, just pushed by a call that resumes its builtin,
// return through `steps` (registered under `id`) first; *code receives what
// its returns need. False, having changed nothing, when the frame cannot be
// repeated (then it only resumes the builtin).
bool MarkRepeatedCall(InterpContext* ctx, RepeatedCallId id, const RepeatedCallSteps* steps,
                      RepeatedCode* code);

// From the return of a frame: when the frame is a repeated one and its
// steps take the results, sets the next call up in the same frame and
// answers true; false, having changed nothing, otherwise.
bool ReturnToNextCall(InterpContext* ctx, int frame);

}  // namespace oxe
