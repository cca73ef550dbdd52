// The framework's extension tables. Compiled code calls a record by its
// position over all registered tables, so every record keeps its place and
// count bytes whether or not its function is built yet (a record not built
// answers 1000).
//
// The main table is 440 records: the core library's 248 (hooks, core groups,
// quaternions, XML), with the framework's standard-input hook in record 0,
// the engine's message table in 1, the input-data hook in 2 and findstr in
// 16, then the graphics and instance library below. The core records belong
// to the library floor, which assembles the whole table.
#pragma once

#include "engine/extensions/extensions.h"

namespace oxe {

struct FrameworkContext;

inline constexpr int kFrameworkMainTableRecords = 440;
inline constexpr int kFrameworkLibraryFirstRecord = 248;
inline constexpr int kFigureTableRecords = 6;

// Records 248 to 439 of the main table, then the terminator.
const ExtFunctionRecord* FrameworkLibraryRecords();
// The framework's own functions of records 0, 1, 2, 16 and 247 written over a copy
// of the core records (the main table's first 248).
void PutFrameworkCoreRecords(ExtFunctionRecord* records);
// "!Vizimath", figure, drawnow, currentfigure, figuretitle, vzload, terminator.
const ExtFunctionRecord* FigureTable();

}  // namespace oxe
