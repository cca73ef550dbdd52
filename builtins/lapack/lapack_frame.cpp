/*
 * Supplies the steps that the LAPACK builtins share: fetching and checking matrix arguments,
 * measuring the scratch room above the stack, and passing a call on to the core. A builtin fetches
 * its argument, pushes any results it needs beforehand, and then creates the FreeArea, whose
 * Require must succeed before buffers are taken. The free space is read once, at construction, so
 * a later push would invalidate it. Failures travel back as nonzero status codes, which callers
 * return unchanged.
 */
#include "builtins/lapack/lapack_frame.h"

#include <cstring>

#include "builtins/lapack/lapack_builtins.h"
#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/code/builtin_table.h"
#include "engine/code/opcodes.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"

namespace oxe::lapack {

FreeArea::FreeArea(InterpContext* ctx) {
  int bytes = 0;
  void* address = nullptr;
  GetFreeDataSpace(ctx, &bytes, &address);
  base_ = static_cast<unsigned char*>(address);
  bytes_ = bytes;
}

int FreeArea::Require(InterpContext* ctx, int64_t required) const {
  if (required <= bytes_) return kOk;
  // The host is told the whole requirement in 8-byte units, rounded up: 100 bytes become 13.
  return LackOfDataRoom(ctx, (required + 7) / 8);
}

int RequireSpareTypeEntry(const InterpContext* ctx) {
  return ctx->typeTop >= ctx->typeCapacity ? kStackOverflow : kOk;
}

int FetchMatrix(InterpContext* ctx, int depth, PlainMatrix* a) {
  return GetRealMatrixArg(ctx, depth, &a->rows, &a->columns, &a->re, &a->im);
}

int FetchSquareArgument(InterpContext* ctx, int nargin, PlainMatrix* a) {
  if (const int status = CheckArgSignature(ctx, nargin, "C")) return status;
  if (const int status = FetchMatrix(ctx, 0, a)) return status;
  // The shape is tested last, since rows and columns are filled in by the fetch.
  return a->rows == a->columns ? kOk : kBadSize;
}

bool IsDoubleArray(InterpContext* ctx, int depth) {
  // A plain matrix, the common operand, is one by its entry alone.
  if (IsPlainNumeric(ctx, depth)) return true;
  int ndims = 0, numel = 0;
  int32_t dims[16];
  // Null planes are passed because the status alone answers the question.
  return GetDoubleArrayArg(ctx, depth, &ndims, dims, &numel, nullptr, nullptr) == kOk;
}

int CallCoreBuiltin(InterpContext* ctx, const char* name, int nargin, int nargout) {
  // The LAPACK record may stand in a host's own table, copied there: it is
  // told apart by its function.
  const ExtFunctionRecord* own = LapackBuiltinRecord(name);
  // Passing r back in continues the search behind the last record found, so skipped records do not
  // end it.
  for (const ExtFunctionRecord* r = FindExtensionRecord(ctx, name, nullptr, 0, nullptr); r != nullptr;
       r = FindExtensionRecord(ctx, name, r, 0, nullptr)) {
    if (r->function == nullptr || r->classWord != 0) continue;
    if (own != nullptr && r->function == own->function) continue;
    return r->function(ctx, nargin, nargout, RecordCookie(ctx, r));
  }
  const BuiltinRecord* builtin = FindBuiltinByName(name, -1);
  if (builtin == nullptr) return kWrongTypeBuiltin;
  return CallBuiltinOpcode(ctx, builtin->opcode, nargin, nargout, 0);
}

// value is written on success alone; a false return leaves it untouched.
bool IsRealDoubleScalar(InterpContext* ctx, int depth, double* value) {
  // A plain matrix by its entry: real and 1-by-1 when it has one unit in
  // one column.
  const ValueEntry* const entry = EntryAtDepth(ctx, depth);
  if (IsPlainNumeric(entry->flags)) {
    if (IsComplexFlag(entry->flags) || entry->size != 1 || entry->aux != 1) return false;
    std::memcpy(value, PayloadAtDepth(ctx, depth), sizeof *value);
    return true;
  }
  int ndims = 0, numel = 0;
  int32_t dims[16];
  double* re = nullptr;
  double* im = nullptr;
  if (GetDoubleArrayArg(ctx, depth, &ndims, dims, &numel, &re, &im) != kOk) return false;
  // The element count decides here, so a 1-by-1-by-1 array passes as a scalar.
  if (numel != 1 || im != nullptr) return false;
  *value = re[0];
  return true;
}

}  // namespace oxe::lapack
