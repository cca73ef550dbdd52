// The template expander, its expression evaluator and the services through
// which hooks read and write the state of a running conversion.
#pragma once

#include "typeset/markup/markup_format.h"

namespace oxe {

// Expands a template (length -1: NUL-terminated; null writes nothing) into
// the output with the escape character (0: none). 1 when expanded, 0 when the
// output is full.
int ExpandMarkupTemplate(const char* text, int length, int escape, MarkupState* state);

// The integer value of a template expression; 1 when it is malformed.
int EvalMarkupExpr(const char* text, int length, MarkupState* state);

// Appends text (length -1: NUL-terminated; null: nothing). 0, or 1 when the
// output is full and nothing was written. Sets the column to 0.
int AppendMarkupText(MarkupState* state, const char* text, int length);
// Inserts text at an output index (appends at or past the end). 1 when
// inserted, 0 when the output is full or the text is null. Sets the column to 0.
int InsertMarkupText(MarkupState* state, const char* text, int length, int index);
// Copies (write) or skips the next n source bytes, each through the text
// character hook when throughHook is set and there is one. 0, 1 when full, or
// the hook's status. Sets the column to 0.
int CopyMarkupSource(MarkupState* state, int n, int write, int throughHook);
void ClearMarkupOutput(MarkupState* state);
// The work space just after the source copy, to the end of its half.
char* GetMarkupScratch(MarkupState* state, int* bytes);
void GetMarkupSettings(MarkupState* state, const MarkupFormat** format, uint32_t* flags,
                       int* fontSize);
int GetMarkupSourceOffset(MarkupState* state);
int GetMarkupOutputLength(MarkupState* state);
int GetMarkupOutputChars(MarkupState* state);
void GetMarkupLinkTarget(MarkupState* state, int* sourceOffset, int* length);
void GetMarkupOutput(MarkupState* state, char** output, int* length);
int GetMarkupFontSize(MarkupState* state);
int GetMarkupHeadingLevel(MarkupState* state);
// One character per open list level, outermost first: '*' bullet list,
// '#' numbered list, ';' term, ':' definition or indentation, '|' table row.
// The string lives in the state.
const char* GetMarkupListMarkers(MarkupState* state);

}  // namespace oxe
