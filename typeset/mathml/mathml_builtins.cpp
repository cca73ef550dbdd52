// The builtins mathml and mathmlpoly: MathML text of a matrix or of a
// polynomial, returned as a string. The text is written straight into a
// string reserved over the free data stack, which the commit only shortens.
// A text that would not fit answers 3, so that the host grows the memory and
// calls again, rather than a cut text.
#include "engine/args.h"
#include "engine/conversions.h"
#include "engine/stack_ops.h"
#include "engine/status.h"
#include "engine/text_args.h"
#include "typeset/mathml/builtin_args.h"
#include "typeset/mathml/value_mathml.h"

namespace oxe {
namespace {

constexpr int32_t kDefaultMaxSize = 100;
// Positional arguments the builtins look at; more are left alone.
constexpr int kMostPositional = 4;

// Reserves the output buffer on top of the stack (every depth below it grows
// by one).
int ReserveText(InterpContext* ctx, MathMLText* text) {
  int capacity = -1;
  uint16_t* buffer = nullptr;
  if (const int status = ReserveWideStringBuffer(ctx, &capacity, &buffer)) return status;
  *text = MathMLText{buffer, capacity, 0, false};
  return kOk;
}

// Commits the text as the result in place of the nargin inputs, or drops the
// buffer and answers 3 when the text did not fit.
int CommitText(InterpContext* ctx, MathMLText* text, int nargin) {
  if (text->full) {
    DeleteValues(ctx, 0, 1);
    return kDataOverflow;
  }
  CommitWideStringBuffer(ctx, text->length);
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

}  // namespace

int MathMLBuiltin(InterpContext* ctx, int nargin) {
  if (const int status = CheckArgSignature(ctx, nargin, "C*")) return status;
  NumberFormat format;
  if (const int status = ReadFormatOptions(ctx, nargin, &format)) return status;
  int depths[kMostPositional];
  int count = PositionalArgDepths(ctx, nargin, depths, kMostPositional);
  if (count > kMostPositional) count = kMostPositional;
  if (count == 0) return kWrongType;
  uint8_t wrap = 1;
  if (count >= 2 && IsLogical(ctx, depths[count - 1])) {
    if (const int status = GetBoolArg(ctx, depths[count - 1], &wrap)) return status;
    --count;
  }
  int32_t maxSize = kDefaultMaxSize;
  if (count >= 2) {
    if (const int status = GetIntScalarArg(ctx, depths[count - 1], true, &maxSize)) return status;
    --count;
  }
  MathMLText text{};
  if (const int status = ReserveText(ctx, &text)) return status;
  const int status = MathMLMatrix(ctx, depths[0] + 1, wrap != 0, format.letter, format.precision,
                                  maxSize, &text);
  if (status != kOk) {
    DeleteValues(ctx, 0, 1);
    return status == kWrongTypeBuiltin ? kWrongType : status;
  }
  return CommitText(ctx, &text, nargin);
}

int MathMLPolyBuiltin(InterpContext* ctx, int nargin) {
  if (const int status = CheckArgSignature(ctx, nargin, nullptr)) return status;
  NumberFormat format;
  if (const int status = ReadFormatOptions(ctx, nargin, &format)) return status;
  int depths[kMostPositional];
  int count = PositionalArgDepths(ctx, nargin, depths, kMostPositional);
  if (count > kMostPositional) count = kMostPositional;
  if (count == 0) return kWrongType;
  uint8_t wrap = 1;
  if (count >= 2 && IsLogical(ctx, depths[count - 1])) {
    if (const int status = GetBoolArg(ctx, depths[count - 1], &wrap)) return status;
    --count;
  }
  int powersDepth = -1;
  if (count >= 2 && !IsString(ctx, depths[count - 1]) &&
      GetRealMatrixArg(ctx, depths[count - 1], nullptr, nullptr, nullptr, nullptr) == kOk) {
    powersDepth = depths[count - 1];
    --count;
  }
  const int variableDepth = count >= 2 ? depths[1] : -1;
  if (variableDepth >= 0) {
    uint16_t* chars = nullptr;
    int length = 0;
    if (const int status = GetStringArg(ctx, variableDepth, &chars, &length)) return status;
  }
  {
    int ndims = 0, n = 0;
    int32_t dims[16];
    if (const int status = GetDoubleArrayArg(ctx, depths[0], &ndims, dims, &n, nullptr, nullptr)) return status;
    if (powersDepth >= 0) {
      int rows = 0, columns = 0;
      GetRealMatrixArg(ctx, powersDepth, &rows, &columns, nullptr, nullptr);
      if (int64_t{rows} * columns != n) return kIncompatibleSize;
    }
  }
  MathMLText text{};
  if (const int status = ReserveText(ctx, &text)) return status;
  // The buffer moved nothing below it; the arguments are read again for
  // their addresses, one deeper now.
  int ndims = 0, n = 0;
  int32_t dims[16];
  double* re = nullptr;
  double* im = nullptr;
  GetDoubleArrayArg(ctx, depths[0] + 1, &ndims, dims, &n, &re, &im);
  double* powers = nullptr;
  if (powersDepth >= 0) GetRealMatrixArg(ctx, powersDepth + 1, nullptr, nullptr, &powers, nullptr);
  uint16_t* variable = nullptr;
  int variableLength = 0;
  if (variableDepth >= 0) GetStringArg(ctx, variableDepth + 1, &variable, &variableLength);
  MathMLPolynomial(&text, re, im, n, powers, variable, variableLength, wrap != 0, format.letter,
                   format.precision);
  return CommitText(ctx, &text, nargin);
}

}  // namespace oxe
