// The "=lapack" library's records of the host table: the LAPACK-backed
// builtins, except that `mtimes`, `mldivide` and `mrdivide` stay the engine's
// builtins (as stand-in records, so that compiled `*`, `/` and `\`, which
// find these records first, keep the machine's paths for scalars). A name
// the library lacks would call the core's record, else answer 1000.
#pragma once

#include <vector>

#include "engine/extensions.h"

namespace oxe {

inline constexpr int kLapackRecordCount = 22;

// Appends "!lapack", "=lapack" and the 22 records, in their order.
void AppendLapackRecords(std::vector<ExtFunctionRecord>* table);

}  // namespace oxe
