// The services the compiler driver and the code manager call in stages that
// live in their own files: code generation from the intermediate records,
// the peephole pass, and reading a function's source through the hooks.
#pragma once

#include <cstdint>

#include "compiler/compiler_state.h"

namespace oxe {

// Emits the bytecode of the records in state.intermediate after the
// state.codeLength words already in state.codeBuffer, calling the expression
// compiler for every expression text, and ends it with the return or end
// instruction.
int GenerateStatementCode(CompilerState& state);

// Rewrites jumps and loops of `length` freshly generated instruction words in
// place; the length never changes.
void OptimizePeephole(int16_t* code, int length, bool rewriteLoops);

// Reads the source text of function entry `index` (from its function file, or
// cut out of its library's text) into buffer; *firstLine receives the line
// on which the text starts.
int GetFunctionSourceText(InterpContext* ctx, int index, char* buffer, int bufferSize,
                          int* length, int* firstLine);

}  // namespace oxe
