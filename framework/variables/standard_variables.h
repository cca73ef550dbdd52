// The standard variables: the fixed IDs and names that every reset of the
// framework enters into the name table, in table order, so that the first
// application variable gets ID 109.
#pragma once

#include <cstdint>

namespace oxe {

struct StandardVariableEntry {
  int32_t id;  // -1 ends the table
  char name[12];
};
static_assert(sizeof(StandardVariableEntry) == 16);

inline constexpr int kStandardVariableCount = 51;
inline constexpr int32_t kFirstApplicationVariableId = 109;
// The id of `_param`, the subplot parameter of the running handler.
inline constexpr int32_t kParamId = 32;

// 51 entries and the terminator.
const StandardVariableEntry* StandardVariableTable();

}  // namespace oxe
