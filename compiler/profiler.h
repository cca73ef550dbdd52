// The profiler: one function at a time, the processor time of each of its
// source lines in a heap block of doubles (counter i is source line
// profiledFirstLine + i). The virtual machine charges the lines at line
// markers and returns; these operations start, stop and reset the counting
// and print the report.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// The report's format when none is given.
inline constexpr char kDefaultProfileFormat[] = "%4l%9.3t%6.1p%% %s\n";

// Starts counting the lines of function `name` (not NUL-terminated). 600
// without a clock or the host's permission; 121 for an unknown name; the
// heap status when the counters do not fit (nothing changes then). A counter
// block of an earlier run is freed. Without a readable source, 200 counters
// are used and "Source code not available." goes to descriptor 2.
int StartProfiler(InterpContext* ctx, const char* name, int nameLength);
// Counting stops and the counters go.
void StopProfiler(InterpContext* ctx);
// Forgets the function but keeps the counters.
void ForgetProfiledFunction(InterpContext* ctx);
// Zeroes the counters, when there are any.
void ClearProfileCounters(InterpContext* ctx);

// The first line of the function's source text and the number of its lines
// up to the next function header (after blanks and comments). The text is
// read into the free part of the data stack. A user break ends the count.
int CountSourceLines(InterpContext* ctx, int function, int* firstLine, int* count);

// Prints on descriptor 1, one line per counter, the format (16-bit text;
// none or empty: kDefaultProfileFormat) with %l the line number, %t its
// seconds, %p its share of the total in percent (blank when not above
// threshold / 100), %s the source line and %% a per-cent sign; each takes
// an optional width and "." precision.
int ProfileReport(InterpContext* ctx, const uint16_t* format, int formatLength, double threshold);

}  // namespace oxe
