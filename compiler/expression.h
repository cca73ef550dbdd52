// The expression compiler: turns the text of one expression, as the
// statement parser prepared it (no blanks, explicit separators inside
// brackets), into postfix bytecode appended to the compilation's code buffer.
// Names are resolved while compiling: variables, generic-function hooks, user
// functions, index keywords, extension functions and core builtins, in that
// order; the counts of every call are checked against the callee's limits.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "compiler/compiler_state.h"

namespace oxe {

// Flags of GenerateExpressionCode.
enum ExpressionFlag : int {
  // A call at the top of an expression that nobody needs a value from asks
  // for one output when the callee gives one (the value is displayed or
  // stored into "ans").
  kKeepOptionalResult = 1,
  // Unknown names compile to calls by name instead of failing.
  kLateBinding = 2,
  // The expression is the target of an assignment.
  kAssignTarget = 4,
  // A range at the top compiles to a range object (the range of a for loop).
  kRangeObject = 8,
};

// Compiles text[*position, end) at state.codeBuffer + state.codeLength,
// using `stack` (stackCapacity 32-bit words) for its operator stack, and
// advances state.codeLength and *position. wantedOutputs: values the
// statement needs (0 none). *resultCount receives the number of values the
// expression leaves; *targetInstruction the code position of the variable
// load (96) of an expression that is a lone variable, or of the instruction
// that starts an assignment target's index chain (117); -1 when there is
// none. Either output may be null. On failure the code written so far is
// left as it is for the caller to discard.
int GenerateExpressionCode(CompilerState& state, const char* text, int* position, int end,
                           int32_t* stack, int stackCapacity, int wantedOutputs, int flags,
                           int* resultCount, int* targetInstruction);

// Appends words to state.codeBuffer; 6 "Code overflow" when they do not fit.
int EmitCode(CompilerState& state, std::initializer_list<int> words);

// Makes the jump operand at code[operand] land on `target` (operand =
// distance from the word after it); 185 when the distance does not fit the
// signed 16-bit operand.
int PatchJumpOperand(int16_t* code, int operand, int target);

// Folds literals followed by a unary operation on them (sign changes,
// integer conversions, a few elementary functions) in code[start,
// *codePosition) and compacts the code; never across the target of a jump.
void FoldConstants(int16_t* code, int start, int* codePosition);

}  // namespace oxe
