// odeset and the option table of ode45 and ode23.

#include "engine/options/options.h"
#include "numerics/solvers/runge_kutta.h"
#include "numerics/solvers/solvers.h"

namespace oxe {

// Holds the names, kinds and defaults of the solver options, which odeset hands to
// BuildOptionStruct. The header's extern declaration gives this const table external linkage, so
// the include has to stay, and the kOptionEnd entry closes the list, so new options go before it.
const OptionDef kOdeOptions[] = {
    {"AbsTol", kOptionReal, 0, {{1e-6}}},
    {"Events", kOptionEmpty, 0, {{0}}},
    {"EventTime", kOptionEmpty, 0, {{0}}},
    {"InitialStep", kOptionEmpty, 0, {{0}}},
    {"MaxStep", kOptionEmpty, 0, {{0}}},
    {"MinStep", kOptionEmpty, 0, {{0}}},
    {"NormControl", kOptionBool, 0, {{0}}},
    {"OnEvent", kOptionEmpty, 0, {{0}}},
    {"OutputFcn", kOptionEmpty, 0, {{0}}},
    {"Past", kOptionBool, 0, {{0}}},
    {"PreArg", kOptionList, 0, {{0}}},
    {"Refine", kOptionEmpty, 0, {{0}}},
    {"RelTol", kOptionReal, 0, {{1e-3}}},
    {"Stats", kOptionBool, 0, {{0}}},
    {"", kOptionEnd, 0, {{0}}},
};

int OdesetBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  return BuildOptionStruct(ctx, nargin, kOdeOptions);
}

}  // namespace oxe
