/*
 * Sorts a builtin's stack arguments into positional and named ones by depth alone, and turns two
 * named options into a NumberFormat. Depths count down from nargin - 1 to 0 at the top, and a
 * failed read returns its status at once.
 */
#include "typeset/mathml/builtin_args.h"

#include "engine/arguments/args.h"
#include "engine/code/identifiers.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"

namespace oxe {

int PositionalArgDepths(InterpContext* ctx, int nargin, int* depths, int capacity) {
  int count = 0;
  for (int depth = nargin - 1; depth >= 0; --depth) {
    // With nargin 3 and a marker at depth 1, depth 2 is stored while depths 1 and 0 are skipped.
    if (depth >= 1 && IsNamedArgMarker(ctx, depth)) {
      --depth;  // the value above the marker
      continue;
    }
    if (count < capacity) depths[count] = depth;
    ++count;
  }
  return count;
}

int ReadFormatOptions(InterpContext* ctx, int nargin, NumberFormat* format) {
  *format = NumberFormat{};
  const int formatName = FindIdentifier(ctx, "Format", -1);
  const int precisionName = FindIdentifier(ctx, "NPrec", -1);
  int known = 0;
  const int formatDepth = FindNamedArg(ctx, nargin, formatName);
  if (formatDepth >= 0) {
    uint16_t* chars = nullptr;
    int length = 0;
    if (const int status = GetStringArg(ctx, formatDepth, &chars, &length)) return status;
    // A wide character is refused rather than narrowed into some letter.
    if (length != 1 || chars[0] > 0xFF) return kWrongType;
    format->letter = static_cast<char>(chars[0]);
    ++known;
  }
  const int precisionDepth = FindNamedArg(ctx, nargin, precisionName);
  if (precisionDepth >= 0) {
    if (const int status = GetIntScalarArg(ctx, precisionDepth, false, &format->precision)) return status;
    ++known;
  }
  // An option counts as known once it is found and read, so a surplus means a name that neither
  // lookup accounts for.
  if (CountArguments(ctx, nargin).named > known) return kUnknownNamedArg;
  if (format->letter >= 'A' && format->letter <= 'Z') format->letter = static_cast<char>(format->letter - 'A' + 'a');
  return kOk;
}

}  // namespace oxe
