// A text dump of every figure's display list, for tests and the headless
// runtime's test option: per instance with a list a line "figure ID", then
// a line per object with its four header slots, " | ", its style slots
// decoded ("-" when it has none), " | " and its data slots. Numbers are
// written in the shortest form that reads back to the same double. The
// lists are read as committed: an open window is not looked at.
#pragma once

#include <cstdint>

namespace oxe {

struct FrameworkContext;

using DumpSink = void (*)(const char* text, int32_t length, void* user);

void DumpFigures(FrameworkContext* ctx, DumpSink sink, void* user);

}  // namespace oxe
