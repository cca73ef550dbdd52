// The "=lapack" library's records of the host table. Until a LAPACK-backed
// library exists each calls what the core has under its name: the core
// library's record, else the engine's builtin (with the engine's in-place
// path for real scalars kept, since compiled `*`, `/` and `\` call these
// records), else it answers 1000.
#pragma once

#include <vector>

#include "engine/extensions.h"

namespace oxe {

inline constexpr int kLapackRecordCount = 22;

// Appends "!lapack", "=lapack" and the 22 records, in their order.
void AppendLapackRecords(std::vector<ExtFunctionRecord>* table);

}  // namespace oxe
