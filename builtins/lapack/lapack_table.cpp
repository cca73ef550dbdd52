#include <cstring>

#include "builtins/lapack/lapack_builtins.h"
#include "engine/code/opcodes.h"

namespace oxe {
namespace {

using namespace lapack;

// The operators' records give the opcode of the engine's operator as their
// selector word: on two real scalars they answer what it answers, so the
// machine does that work itself, without the call (operator_records.h).
constexpr ExtFunctionRecord kTable[] = {
    {nullptr, 0, 0, "!lapack", 0, 0, 0, 0},
    {nullptr, 0, 0, "=lapack", 0, 0, 0, 0},
    {&BalanceBuiltin, 0, 0, "balance", 1, 1, 1, 2},
    {&CholBuiltin, 0, 0, "chol", 1, 1, 1, 1},
    {&CondRankBuiltin, 'c', 0, "cond", 1, 1, 1, 1},
    {&DetBuiltin, 0, 0, "det", 1, 1, 1, 1},
    {&EigBuiltin, 0, 0, "eig", 1, 2, 1, 2},
    {&HessBuiltin, 0, 0, "hess", 1, 1, 1, 2},
    {&InvBuiltin, 0, 0, "inv", 1, 1, 1, 1},
    {&MatrixFunctionBuiltin, 'l', 0, "logm", 1, 1, 1, 2},
    {&LuBuiltin, 0, 0, "lu", 1, 1, 1, 3},
    {&MldivideBuiltin, OP_MLDIVIDE, 0, "mldivide", 2, 2, 1, 1},
    {&MrdivideBuiltin, OP_MRDIVIDE, 0, "mrdivide", 2, 2, 1, 1},
    {&MtimesBuiltin, OP_MTIMES, 0, "mtimes", 2, 2, 1, 1},
    {&NullBuiltin, 0, 0, "null", 1, 1, 1, 1},
    {&OrthBuiltin, 0, 0, "orth", 1, 1, 1, 1},
    {&PinvBuiltin, 0, 0, "pinv", 1, 2, 1, 1},
    {&QrBuiltin, 0, 0, "qr", 1, 2, 1, 3},
    {&QzBuiltin, 0, 0, "qz", 2, 2, 1, 4},
    {&CondRankBuiltin, 'r', 0, "rank", 1, 2, 1, 1},
    {&RcondBuiltin, 0, 0, "rcond", 1, 1, 1, 1},
    {&SchurBuiltin, 0, 0, "schur", 1, 1, 1, 2},
    {&MatrixFunctionBuiltin, 's', 0, "sqrtm", 1, 1, 1, 2},
    {&SvdBuiltin, 0, 0, "svd", 1, 2, 1, 3},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};
static_assert(sizeof kTable / sizeof kTable[0] == kLapackBuiltinCount + 3);

}  // namespace

const ExtFunctionRecord* LapackBuiltinTable() { return kTable; }

const ExtFunctionRecord* LapackBuiltinRecord(const char* name) {
  for (const ExtFunctionRecord& r : kTable)
    if (r.function != nullptr && std::strcmp(r.name, name) == 0) return &r;
  return nullptr;
}

}  // namespace oxe
