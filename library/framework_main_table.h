// The framework's main extension table, assembled from the core library's
// records and the framework's own, for the hosts that start a framework.
#pragma once

#include "engine/extensions/extensions.h"

namespace oxe {

// 440 records and the terminator; built once, lives as long as the process.
const ExtFunctionRecord* FrameworkMainTable();

}  // namespace oxe
