// The help files of the runners: the core help file OXE.hlp and the help
// files of the other libraries whose builtins it documents live beside the
// programs in the build tree, and under share/vizimath/help of the install
// prefix once installed (the programs in its bin/). A "+readlib" hook serves
// them when the library search path (the current directory first) holds
// no file of that name; and a "+write" hook that shows descriptor 4, where
// lookfor lists its finds as markup, on standard output as plain text.
#pragma once

namespace oxe {

struct ExtFunctionRecord;

// The table of those hooks, to be registered behind the file library's
// table; it lives as long as the process.
const ExtFunctionRecord* HelpFileTable();

// The records of help and lookfor, for a runner that offers them without
// the debugger's table.
const ExtFunctionRecord* HelpBuiltinTable();

}  // namespace oxe
