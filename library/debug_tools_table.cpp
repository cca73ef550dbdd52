// The records of the debugger, profiler, help and lookfor builtins, for a
// host that registers them.
#include "compiler/debugger_builtins.h"
#include "library/core_library_table.h"

namespace oxe {
namespace {

// No index is written beside these rows and no count is checked, but once the table is registered
// they too have positions after the tables ahead of them, so reordering them renumbers them. The
// last row, with a null function and an empty name, has to stay last.
const ExtFunctionRecord kDebugTools[] = {
    {&DbframesBuiltin, 0, 0, "dbframes", 0, kAnyCount, 0, 1},
    {&DbpauseBuiltin, 0, 0, "dbpause", 0, 0, 0, 0},
    {&DbbreakBuiltin, 0, 0, "dbbreak", 0, kAnyCount, 0, 0},
    {&DbunbreakBuiltin, 0, 0, "dbunbreak", 0, kAnyCount, 0, 0},
    {&DbbreaksBuiltin, 0, 0, "dbbreaks", 0, kAnyCount, 0, 0},
    {&DbresumeBuiltin, 0, 0, "dbresume", 0, kAnyCount, 0, 0},
    {&DbstepBuiltin, 0, 0, "dbstep", 0, kAnyCount, 0, 0},
    {&DbabortBuiltin, 0, 0, "dbabort", 0, kAnyCount, 0, 0},
    {&DblistBuiltin, 0, 0, "dblist", 0, kAnyCountNamed, 0, 1},
    {&DbtraceBuiltin, 0, 0, "dbtrace", 0, kAnyCount, 0, 0},
    {&ProfilerBuiltin, 0, 0, "profiler", 0, kAnyCount, 0, 1},
    {&HelpBuiltin, 0, 0, "help", 0, kAnyCountNamed, 0, 1},
    {&LookforBuiltin, 0, 0, "lookfor", 0, kAnyCountNamed, 0, 0},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

}  // namespace

// Only hands out the constant array; registering it in a context is left to the host.
const ExtFunctionRecord* DebugToolsTable() { return kDebugTools; }

}  // namespace oxe
