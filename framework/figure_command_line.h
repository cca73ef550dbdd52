// Command lines typed for the current figure: the figure they address is
// made ready first (its display list open for appending, its command
// subplot current), so that plot commands append to what it shows, and its
// list is committed when the line has run.
#pragma once

#include <cstdint>

namespace oxe {

struct FrameworkContext;

// Points the figure-call record at the current instance (figure flag 1)
// and, when there is one, opens its list and makes its command subplot
// (kept inside its grid) current. 10042 when the instance has no record.
int PrepareCurrentFigure(FrameworkContext* ctx);

// Prepares the current figure, runs the line (length -1: NUL-terminated)
// until it ends, unwinds after an error and commits the list. On a memory
// status the block grows and the line runs again, with what the failed
// attempt appended and the figures it made taken back first, so that the
// lists are built once. (The host is asked for the windows of those figures
// again, under the same IDs.)
int RunFigureCommandLine(FrameworkContext** holder, const char* text, int32_t length);

}  // namespace oxe
