#include <cstddef>
#include <cstring>

#include "builtins/lapack/lapack_builtins.h"
#include "builtins/lapack/lapack_frame.h"
#include "engine/code/opcodes.h"

namespace oxe {
namespace lapack {
namespace {

// A name as a template argument.
template <size_t N>
struct BuiltinRecordName {
  char text[N];
  constexpr BuiltinRecordName(const char (&name)[N]) {
    for (size_t k = 0; k < N; ++k) text[k] = name[k];
  }
};

// A record of a name the core also answers: the first `kMatrices` arguments
// must be double arrays for the routines to run, and any other operands go
// to the core's builtin of the name, whose class rules (an integer quotient,
// a single or logical result, a refusal) the routines would lose in their
// double planes. The two runners then print what the core prints for them.
template <ExtFn kBuiltin, BuiltinRecordName kName, int kMatrices>
int UnlessCoreOperands(InterpContext* ctx, int nargin, int nargout, intptr_t selector) {
  for (int k = 0; k < kMatrices && k < nargin; ++k)
    if (!IsDoubleArray(ctx, nargin - 1 - k)) return CallCoreBuiltin(ctx, kName.text, nargin, nargout);
  return kBuiltin(ctx, nargin, nargout, selector);
}

// One matrix argument, or the two operands of an operator.
template <ExtFn kBuiltin, BuiltinRecordName kName>
constexpr ExtFn kOne = &UnlessCoreOperands<kBuiltin, kName, 1>;
template <ExtFn kBuiltin, BuiltinRecordName kName>
constexpr ExtFn kTwo = &UnlessCoreOperands<kBuiltin, kName, 2>;

// qz and rcond have no core builtin: they are the routines' alone.
// The operators' records give the opcode of the engine's operator as their
// selector word: on two real scalars they answer what it answers, and on a
// real array and a real scalar (the divisor, for a division) each element
// times or divided by the scalar (ScaleDoubleArray), so the machine does
// that work itself, without the call (operator_records.h).
constexpr ExtFunctionRecord kTable[] = {
    {nullptr, 0, 0, "!lapack", 0, 0, 0, 0},
    {nullptr, 0, 0, "=lapack", 0, 0, 0, 0},
    {kOne<&BalanceBuiltin, "balance">, 0, 0, "balance", 1, 1, 1, 2},
    {kOne<&CholBuiltin, "chol">, 0, 0, "chol", 1, 1, 1, 1},
    {kOne<&CondRankBuiltin, "cond">, 'c', 0, "cond", 1, 1, 1, 1},
    {kOne<&DetBuiltin, "det">, 0, 0, "det", 1, 1, 1, 1},
    {kOne<&EigBuiltin, "eig">, 0, 0, "eig", 1, 2, 1, 2},
    {kOne<&HessBuiltin, "hess">, 0, 0, "hess", 1, 1, 1, 2},
    {kOne<&InvBuiltin, "inv">, 0, 0, "inv", 1, 1, 1, 1},
    {kOne<&MatrixFunctionBuiltin, "logm">, 'l', 0, "logm", 1, 1, 1, 2},
    {kOne<&LuBuiltin, "lu">, 0, 0, "lu", 1, 1, 1, 3},
    {kTwo<&MldivideBuiltin, "mldivide">, OP_MLDIVIDE, 0, "mldivide", 2, 2, 1, 1},
    {kTwo<&MrdivideBuiltin, "mrdivide">, OP_MRDIVIDE, 0, "mrdivide", 2, 2, 1, 1},
    {kTwo<&MtimesBuiltin, "mtimes">, OP_MTIMES, 0, "mtimes", 2, 2, 1, 1},
    {kOne<&NullBuiltin, "null">, 0, 0, "null", 1, 1, 1, 1},
    {kOne<&OrthBuiltin, "orth">, 0, 0, "orth", 1, 1, 1, 1},
    {kOne<&PinvBuiltin, "pinv">, 0, 0, "pinv", 1, 2, 1, 1},
    {kOne<&QrBuiltin, "qr">, 0, 0, "qr", 1, 2, 1, 3},
    {&QzBuiltin, 0, 0, "qz", 2, 2, 1, 4},
    {kOne<&CondRankBuiltin, "rank">, 'r', 0, "rank", 1, 2, 1, 1},
    {&RcondBuiltin, 0, 0, "rcond", 1, 1, 1, 1},
    {kOne<&SchurBuiltin, "schur">, 0, 0, "schur", 1, 1, 1, 2},
    {kOne<&MatrixFunctionBuiltin, "sqrtm">, 's', 0, "sqrtm", 1, 1, 1, 2},
    {kOne<&SvdBuiltin, "svd">, 0, 0, "svd", 1, 2, 1, 3},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};
static_assert(sizeof kTable / sizeof kTable[0] == kLapackBuiltinCount + 3);

}  // namespace
}  // namespace lapack

const ExtFunctionRecord* LapackBuiltinTable() { return lapack::kTable; }

const ExtFunctionRecord* LapackBuiltinRecord(const char* name) {
  for (const ExtFunctionRecord& r : lapack::kTable)
    if (r.function != nullptr && std::strcmp(r.name, name) == 0) return &r;
  return nullptr;
}

}  // namespace oxe
