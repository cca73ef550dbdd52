// Walking the lines of one function's source text, as the debugger's
// listing, the profiler's line count and its report do. Source text is
// outside input: every routine stays inside the length it is given.
#pragma once

namespace oxe {

struct InterpContext;

// The end of the line that contains `position` (its line break, or the end).
int SourceLineEnd(const char* text, int length, int position);
// The start of the next line: past the line break at `position`, where CR LF
// and LF CR count as one; `length` when there is none.
int NextSourceLineStart(const char* text, int length, int position);
// Whether the line that starts at `position` begins, after blanks and
// comments, with "function" (or, with alsoDefine, "define"): the end of the
// function that came before.
bool BeginsNextFunction(InterpContext* ctx, const char* text, int length, int position,
                        bool alsoDefine);

}  // namespace oxe
