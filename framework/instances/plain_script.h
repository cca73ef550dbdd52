// Plain scripts: a text that is no VZ file runs as a command line in the
// figure of its instance.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

// Runs the text of a plain-script instance (its record after the header);
// 10041 when the instance is no plain script. Grows the block and repeats
// on a memory status.
int RunPlainScript(FrameworkContext** holder, int32_t instance);

}  // namespace oxe
