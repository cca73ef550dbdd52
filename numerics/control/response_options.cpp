// responseset and the reader of the response options.
#include "numerics/control/response_options.h"

#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/descriptors/fd.h"
#include "engine/options/options.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "numerics/control/control.h"

namespace oxe {

// The third column is 1 for Range and tOnly only, the two options the header calls hidden. The
// kOptionEnd row closes the table, so a new option goes above it.
const OptionDef kResponseOptions[] = {
    {"Delay", kOptionReal, 0, {{0}}},
    {"NegFreq", kOptionBool, 0, {{0}}},
    {"Offset", kOptionReal, 0, {{0}}},
    {"Range", kOptionEmpty, 1, {{0}}},
    {"tOnly", kOptionBool, 1, {{0}}},
    {"", kOptionEnd, 0, {{0}}},
};

int ResponsesetBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  return BuildOptionStruct(ctx, nargin, kResponseOptions);
}

int ReadResponseOptions(InterpContext* ctx, int depth, bool discrete, ResponseOptionValues* out) {
  *out = ResponseOptionValues{};
  // With no structure gathered the neutral values set just above are the whole answer.
  if (depth < 0) return kOk;
  if (const int status = GetRealOption(ctx, depth, "Delay", kResponseOptions, 0.0, &out->delay))
    return status;
  // The notice does not clear the field: out->delay keeps the value read, so a discrete-time
  // caller must disregard it itself.
  if (discrete && out->delay != 0.0) {
    static const char kNotice[] = "Delay option is ignored for discrete-time responses.";
    if (const int status = WriteToFd(ctx, 2, kNotice, -1)) return status;
    if (const int status = WriteNewlineToFd(ctx, 2)) return status;
  }
  if (const int status = GetRealOption(ctx, depth, "Offset", kResponseOptions, 0.0, &out->offset))
    return status;
  if (const int status = GetBoolOption(ctx, depth, "NegFreq", kResponseOptions, 0, &out->negFreq))
    return status;
  // Range is pushed on the stack, so argument 0 below is the option's value and not one of the
  // caller's arguments.
  int status = PushOptionValue(ctx, depth, "Range", kResponseOptions);
  if (status == kOk) {
    status = ConvertArgToFloat(ctx, 0, false, nullptr);
    int count = 0;
    double* values = nullptr;
    if (status == kOk) status = GetDoubleArrayArg(ctx, 0, nullptr, nullptr, &count, &values, nullptr);
    if (status == kOk && count == 2) {
      out->range[0] = values[0];
      // An empty Range passes both tests and leaves {0, 0}; one or three elements give kBadSize.
      out->range[1] = values[1];
    } else if (status == kOk && count != 0) {
      status = kBadSize;
    }
    // The pushed value is removed before the status is looked at, so a failed conversion leaves
    // the stack as balanced as a success.
    DeleteValues(ctx, 0, 1);
    if (status != kOk) return status;
  } else if (status != kUndefinedField) {
    return status;
  }
  return GetBoolOption(ctx, depth, "tOnly", kResponseOptions, 0, &out->tOnly);
}

}  // namespace oxe
