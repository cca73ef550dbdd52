#include "shell/host/lapack_records.h"

#include <cstring>

#include "builtins/lapack/lapack_builtins.h"
#include "engine/builtin_stand_in.h"
#include "engine/not_built.h"
#include "engine/opcodes.h"
#include "engine/status.h"
#include "library/core_library_table.h"
#include "shell/host/host_records.h"

namespace oxe {
namespace {

constexpr const char* kLapackNames[kLapackRecordCount] = {
    "balance", "chol", "cond", "det", "eig", "hess", "inv", "logm", "lu", "mldivide", "mrdivide",
    "mtimes", "null", "orth", "pinv", "qr", "qz", "rank", "rcond", "schur", "sqrtm", "svd"};

ExtFunctionRecord Named(const char* name) { return MakeHostRecord(name); }

// The core library's plain function of that name (not a class's method).
const ExtFunctionRecord* CoreLibraryRecord(const char* name) {
  for (const ExtFunctionRecord* r = CoreLibraryTable(); r->name[0] != '\0'; ++r)
    if (r->classWord == 0 && r->function != nullptr && std::strcmp(r->name, name) == 0) return r;
  return nullptr;
}

uint8_t CountOf(int spec, bool maximum) {
  if (maximum && IsVariableSpec(spec) && SpecMaximum(spec) == kSpecUnlimited) return kAnyCount;
  return static_cast<uint8_t>(maximum ? SpecMaximum(spec) : SpecMinimum(spec));
}

// The operators compile to these records, and the LAPACK builtins have no
// scalar path yet that would keep a scalar loop from becoming a call per
// operation: until they do, `*`, `\` and `/` stay the engine's own builtins.
bool IsOperatorName(const char* name) {
  return std::strcmp(name, "mtimes") == 0 || std::strcmp(name, "mldivide") == 0 ||
         std::strcmp(name, "mrdivide") == 0;
}

ExtFunctionRecord LapackRecord(const char* name) {
  if (!IsOperatorName(name))
    if (const ExtFunctionRecord* built = LapackBuiltinRecord(name)) return *built;
  if (const ExtFunctionRecord* core = CoreLibraryRecord(name)) return *core;
  ExtFunctionRecord r = Named(name);
  const BuiltinRecord* builtin = FindBuiltinByName(name, -1);
  if (builtin == nullptr) {
    r.function = &NotBuiltExtension;
    r.maxInputs = kAnyCount;
    r.minOutputs = 0;
    r.maxOutputs = kAnyCount;
    return r;
  }
  r.function = &CallBuiltinStandIn;
  r.cookie = builtin->opcode;
  r.minInputs = CountOf(builtin->inSpec, false);
  r.maxInputs = CountOf(builtin->inSpec, true);
  r.minOutputs = CountOf(builtin->outSpec, false);
  r.maxOutputs = CountOf(builtin->outSpec, true);
  return r;
}

}  // namespace

void AppendLapackRecords(std::vector<ExtFunctionRecord>* table) {
  table->push_back(Named("!lapack"));
  table->push_back(Named("=lapack"));
  for (const char* name : kLapackNames) table->push_back(LapackRecord(name));
}

}  // namespace oxe
