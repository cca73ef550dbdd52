// Message tables: what every status code means. A library publishes a static
// table of {code, identifier, message} records through a "+errmsgtable" hook
// record, whose function word holds the table's address; the engine's own
// table covers the codes below 10000.
//
// A code may have two records in one table: the first carries the short
// message, a later one the detailed template, whose placeholders (%v, %n, %f,
// %i, %c, %s, %S, %e) are filled when the error is raised.
#pragma once

#include <cstdint>

namespace oxe {

struct ExtFunctionRecord;

struct ErrMsgRecord {
  int32_t code;
  const char* identifier;  // "prefix:camelCaseWord"
  const char* message;     // null ends the table
};

// The engine's table: 160 short messages, then 36 detailed templates, then
// the terminator.
inline constexpr int kEngineMessageCount = 196;
const ErrMsgRecord* EngineMessageTable();

// A one-record extension table (plus its terminator) whose "+errmsgtable"
// hook publishes the engine's table; hosts register it with their tables.
const ExtFunctionRecord* EngineMessageTableHooks();

// Message of the first record of `table` with `code`, or null.
const char* FindErrorCodeInTable(int code, const ErrMsgRecord* table);

}  // namespace oxe
