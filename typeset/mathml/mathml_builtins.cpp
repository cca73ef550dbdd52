// The builtins mathml and mathmlpoly: MathML text of a matrix or of a
// polynomial, returned as a string. The text is written straight into a
// string reserved over the free data stack, which the commit only shortens.
// A text that would not fit answers 3, so that the host grows the memory and
// calls again, rather than a cut text.
#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "typeset/mathml/builtin_args.h"
#include "typeset/mathml/value_mathml.h"

namespace oxe {
namespace {

constexpr int32_t kDefaultMaxSize = 100;
// Positional arguments the builtins look at; more are left alone.
constexpr int kMostPositional = 4;

// Writes the text with `write` into a string reserved over all the free
// space (one depth above the arguments) and commits it in place of the
// nargin inputs; a text that does not fit answers 3.
template <typename Write>
int WriteResult(InterpContext* ctx, int nargin, Write write) {
  int capacity = -1;
  uint16_t* buffer = nullptr;
  if (const int status = ReserveWideStringBuffer(ctx, &capacity, &buffer)) return status;
  MathMLText text{buffer, capacity, 0, false};
  int status = write(&text);
  if (status == kOk && text.full) status = kDataOverflow;
  if (status != kOk) {
    DeleteValues(ctx, 0, 1);
    return status;
  }
  CommitWideStringBuffer(ctx, text.length);
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

// The arguments both builtins begin with: the format options, the depths of
// the positional arguments (at least one, at most kMostPositional looked at)
// and a last logical one, when there are two or more, that says whether the
// text is wrapped in a math element (count then leaves it out).
struct LeadingArgs {
  NumberFormat format;
  int depths[kMostPositional];
  int count = 0;
  uint8_t wrap = 1;
};

int ReadLeadingArgs(InterpContext* ctx, int nargin, LeadingArgs* args) {
  if (const int status = ReadFormatOptions(ctx, nargin, &args->format)) return status;
  args->count = PositionalArgDepths(ctx, nargin, args->depths, kMostPositional);
  if (args->count > kMostPositional) args->count = kMostPositional;
  if (args->count == 0) return kWrongType;
  const int last = args->depths[args->count - 1];
  if (args->count >= 2 && IsLogical(ctx, last)) {
    if (const int status = GetBoolArg(ctx, last, &args->wrap)) return status;
    --args->count;
  }
  return kOk;
}

}  // namespace

int MathMLBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = CheckArgSignature(ctx, nargin, "C*")) return status;
  LeadingArgs args;
  if (const int status = ReadLeadingArgs(ctx, nargin, &args)) return status;
  int32_t maxSize = kDefaultMaxSize;
  if (args.count >= 2) {
    if (const int status = GetIntScalarArg(ctx, args.depths[args.count - 1], true, &maxSize)) return status;
  }
  const int matrixDepth = args.depths[0] + 1;
  const NumberFormat& format = args.format;
  return WriteResult(ctx, nargin, [&](MathMLText* text) {
    const int status =
        MathMLMatrix(ctx, matrixDepth, args.wrap != 0, format.letter, format.precision, maxSize, text);
    return status == kWrongTypeBuiltin ? kWrongType : status;
  });
}

int MathMLPolyBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = CheckArgSignature(ctx, nargin, nullptr)) return status;
  LeadingArgs args;
  if (const int status = ReadLeadingArgs(ctx, nargin, &args)) return status;
  const int* depths = args.depths;
  int count = args.count;
  int powersDepth = -1;
  if (count >= 2 && !IsString(ctx, depths[count - 1]) &&
      GetRealMatrixArg(ctx, depths[count - 1], nullptr, nullptr, nullptr, nullptr) == kOk) {
    powersDepth = depths[count - 1];
    --count;
  }
  const int variableDepth = count >= 2 ? depths[1] : -1;
  int variableLength = 0;
  if (variableDepth >= 0) {
    uint16_t* chars = nullptr;
    if (const int status = GetStringArg(ctx, variableDepth, &chars, &variableLength)) return status;
  }
  int ndims = 0, n = 0;
  int32_t dims[16];
  if (const int status = GetDoubleArrayArg(ctx, depths[0], &ndims, dims, &n, nullptr, nullptr)) return status;
  if (powersDepth >= 0) {
    int rows = 0, columns = 0;
    GetRealMatrixArg(ctx, powersDepth, &rows, &columns, nullptr, nullptr);
    if (int64_t{rows} * columns != n) return kIncompatibleSize;
  }
  // Every address is read again above the reserved string, one depth
  // further down.
  return WriteResult(ctx, nargin, [&](MathMLText* text) {
    double* re = nullptr;
    double* im = nullptr;
    GetDoubleArrayArg(ctx, depths[0] + 1, &ndims, dims, &n, &re, &im);
    double* powers = nullptr;
    if (powersDepth >= 0) GetRealMatrixArg(ctx, powersDepth + 1, nullptr, nullptr, &powers, nullptr);
    uint16_t* variable = nullptr;
    if (variableDepth >= 0) GetStringArg(ctx, variableDepth + 1, &variable, &variableLength);
    MathMLPolynomial(text, re, im, n, powers, variable, variableLength, args.wrap != 0, args.format.letter,
                     args.format.precision);
    return kOk;
  });
}

}  // namespace oxe
