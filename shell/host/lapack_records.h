// The "=lapack" library's records of the host table. Until a LAPACK-backed
// library exists each calls what the core has under its name: the core
// library's record, else the engine's builtin (as a stand-in record, so
// that compiled `*`, `/` and `\`, which find these records first, keep the
// machine's paths for scalars), else it answers 1000.
#pragma once

#include <vector>

#include "engine/extensions.h"

namespace oxe {

inline constexpr int kLapackRecordCount = 22;

// Appends "!lapack", "=lapack" and the 22 records, in their order.
void AppendLapackRecords(std::vector<ExtFunctionRecord>* table);

}  // namespace oxe
