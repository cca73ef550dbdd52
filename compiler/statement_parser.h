// The statement parser: the first stage of the compiler. It walks the source
// text statement by statement and writes one intermediate record per
// statement (compiler_state.h) into the free data-stack space, parsing the
// function header on the way and entering every assigned variable into the
// variable table, so that the table is complete before code is generated.
//
// Errors end the parse at once; the context's errorLine then holds the line
// of the statement being parsed.
#pragma once

#include "compiler/compiler_state.h"

namespace oxe {

// Parses state.source from state.position. With functionExpected the text
// must start with a function header (or a "define" header), which is written
// at the start of state.codeBuffer with its name table (codeLength is set to
// its length).
int ParseStatements(CompilerState& state, bool functionExpected);

// Copies one statement into output (room bytes). With targetCount and
// leftLength given, "targets = expression" is split: the targets first, the
// expression from the next multiple of 4 bytes, rightLength its length.
int CopyStatementText(InterpContext* ctx, const char* source, int length, int* position,
                      char* output, int room, int* rightLength, int* targetCount, int* leftLength,
                      int* line);

// Rewrites a command ("format long g") as a call with string arguments
// ("format('long','g')").
int CommandSyntaxToCall(InterpContext* ctx, const char* source, int length, int* position,
                        char* output, int room, int* outLength, int* line);

}  // namespace oxe
