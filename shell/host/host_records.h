// The one way the host's tables write a record: a name (cut to the record's
// field), the function and its cookie, and the counts the engine checks
// before a call. A record without a function is a table marker.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/extensions/extensions.h"

namespace oxe {

inline ExtFunctionRecord MakeHostRecord(const char* name, ExtFn function = nullptr, intptr_t cookie = 0,
                                        uint8_t minIn = 0, uint8_t maxIn = 0, uint8_t minOut = 0,
                                        uint8_t maxOut = 0) {
  ExtFunctionRecord r{};
  r.function = function;
  r.cookie = cookie;
  std::strncpy(r.name, name, sizeof r.name - 1);
  r.minInputs = minIn;
  r.maxInputs = maxIn;
  r.minOutputs = minOut;
  r.maxOutputs = maxOut;
  return r;
}

}  // namespace oxe
