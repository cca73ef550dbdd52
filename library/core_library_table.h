// The core library table: the hooks and core library groups that open the
// framework's main extension table, quaternions and XML included. Compiled
// code calls extension records by their position over all registered tables,
// so this table keeps every record in its place and count whether or not its
// function is built yet: a record whose library function does not exist yet
// answers 1000 ("Not supported"), a hook without a function is passed over by
// every caller, and group markers stay markers.
//
// The runner and the test host register it at the front of the table list,
// ahead of their own tables, the way the framework registers its main table.
#pragma once

#include "engine/extensions/extensions.h"
#include "textio/xml_classes.h"

namespace oxe {

inline constexpr int kCoreLibraryRecordCount = 248;

// The records 0 .. 247 followed by the terminator.
const ExtFunctionRecord* CoreLibraryTable();

// Registers the core library table at the front of the table list.
int RegisterCoreLibraryTable(InterpContext* ctx);

// The key of an XML class in ctx, from the class's record in this table: the
// lookup the XML builtins are given when the library is installed.
int CoreLibraryXmlClassKey(InterpContext* ctx, XmlClass which);

// The records of the debugger, profiler, help and lookfor builtins, ended by
// the terminator, for a host that registers them.
const ExtFunctionRecord* DebugToolsTable();

}  // namespace oxe
