// The seven names every context knows, in the order they are interned in
// (so that they take the first identifier positions), and the field of the
// context that keeps each one's identifier: a new context interns them, a
// restored image finds them again.
#pragma once

#include <cstdint>

#include "engine/context.h"

namespace oxe {

struct StartupName {
  const char* text;
  int32_t InterpContext::*field;
};

inline constexpr StartupName kStartupNames[] = {
    {"dim", &InterpContext::idDim},   {"fd", &InterpContext::idFd},
    {"id", &InterpContext::idId},     {"tol", &InterpContext::idTol},
    {"type", &InterpContext::idType}, {"subs", &InterpContext::idSubs},
    {"throwAsCaller", &InterpContext::idThrowAsCaller},
};

}  // namespace oxe
