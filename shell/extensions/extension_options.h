// Option handling for protocol-2 functions: name and value pairs (after an
// optional options structure) applied to the structure of defaults the
// function has just pushed.
#pragma once

#include "shell/extensions/vzext.h"

namespace oxe {

// The last n arguments are pairs, or an options structure and pairs (n
// odd). Each name must be a field of the defaults D on top (108 otherwise);
// its value replaces that field in a copy of D (or of the options
// structure), which then takes D's place. The status; on failure D is on
// top as before.
int ApplyOptionArgs(::ExtensionApi* api, int n);

}  // namespace oxe
