// The "=lapack" library's records of the host table: the LAPACK-backed
// builtins, the operators' `mtimes`, `mrdivide` and `mldivide` among them,
// so that compiled `*`, `/` and `\`, which find these records first, call
// them (on two real scalars the machine does the operator's work itself).
#pragma once

#include <vector>

#include "engine/extensions/extensions.h"

namespace oxe {

inline constexpr int kLapackRecordCount = 22;

// Appends "!lapack", "=lapack" and the 22 records, in their order.
void AppendLapackRecords(std::vector<ExtFunctionRecord>* table);

}  // namespace oxe
