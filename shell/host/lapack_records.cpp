/*
 * Copies the LAPACK builtins' table into the host table, in order, up to its empty-named end
 * record.
 */
#include "shell/host/lapack_records.h"

#include "builtins/lapack/lapack_builtins.h"

namespace oxe {

static_assert(kLapackRecordCount == kLapackBuiltinCount);

void AppendLapackRecords(std::vector<ExtFunctionRecord>* table) {
  for (const ExtFunctionRecord* r = LapackBuiltinTable(); r->name[0] != '\0'; ++r) table->push_back(*r);
}

}  // namespace oxe
