// The signature check of a builtin's arguments (the letters are listed in
// conversions.h). A mismatch answers 46, the status on which the virtual
// machine looks for a method of an object argument's class, so a signature is
// also what lets classes overload builtins.
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "base/convert.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

bool IsUserObject(const ValueEntry& e) {
  return IsListFamily(e.flags) && (e.aux < 0 || e.aux > LIST_FIELD_VALUES);
}
bool IsNativeObject(const ValueEntry& e) {
  return IsBlob(e.flags) && e.aux > BLOB_BOUND_CALL;
}
bool IsList(const ValueEntry& e, int32_t kind) { return IsListFamily(e.flags) && e.aux == kind; }
bool IsBlobOf(const ValueEntry& e, int32_t kind) { return IsBlob(e.flags) && e.aux == kind; }

// A plain scalar: one element, real or complex.
bool IsPlainScalar(const ValueEntry& e) {
  return IsPlainNumeric(e.flags) && e.size == (IsComplexFlag(e.flags) ? 2 : 1);
}

// Every element equals its truncation to a signed 32-bit integer; an
// unordered comparison (a NaN element) counts as equal.
bool AllInt32Valued(InterpContext* ctx, int depth, const ValueEntry& e) {
  const auto* x = static_cast<const double*>(PayloadAtDepth(ctx, depth));
  for (int k = 0; k < e.size; ++k) {
    const double v = x[k];
    if (v < DoubleToInt32(v) || v > DoubleToInt32(v)) return false;
  }
  return true;
}

int32_t ElementCodeOf(InterpContext* ctx, int depth) {
  int32_t code = 0;
  std::memcpy(&code, PayloadAtDepth(ctx, depth), sizeof code);
  return code;
}

bool MatchesLetter(InterpContext* ctx, int depth, char letter) {
  const ValueEntry e = *EntryAtDepth(ctx, depth);
  const bool real = !IsComplexFlag(e.flags);
  switch (letter) {
    case '?':
      return true;
    case 'A':
    case 'a': {
      double* im = nullptr;
      if (GetDoubleArrayArg(ctx, depth, nullptr, nullptr, nullptr, nullptr, &im) != kOk)
        return false;
      return letter == 'A' || im == nullptr;
    }
    case 'B':
    case 'b': {
      float* im = nullptr;
      if (GetSingleArrayArg(ctx, depth, nullptr, nullptr, nullptr, nullptr, &im) != kOk)
        return false;
      return letter == 'B' || im == nullptr;
    }
    case 'C':
      return IsPlainNumeric(e.flags);
    case 'c':
      return IsPlainScalar(e);
    case 'R':
      return IsPlainNumeric(e.flags) && real;
    case 'r':
      return IsPlainNumeric(e.flags) && real && IsPlainScalar(e);
    case 'I':
    case 'i':
      return IsPlainNumeric(e.flags) && real && (letter == 'I' || IsPlainScalar(e)) &&
             AllInt32Valued(ctx, depth, e);
    case 'j':
      return (IsBlobOf(e, BLOB_ARRAY) && IsIntegerElementCode(ElementCodeOf(ctx, depth))) ||
             IsBlobOf(e, BLOB_CHAR) || IsBlobOf(e, BLOB_LOGICAL);
    case 'L':
      return IsBlobOf(e, BLOB_LOGICAL);
    case 'S':
      return IsBlobOf(e, BLOB_CHAR);
    case 's': {
      int length = 0;
      return IsBlobOf(e, BLOB_CHAR) && GetStringArg(ctx, depth, nullptr, &length) == kOk &&
             length == 1;
    }
    case 'f':
      return IsBlobOf(e, BLOB_INLINE) || IsBlobOf(e, BLOB_FUNCREF);
    case 'l':
      return IsList(e, LIST_PLAIN);
    case 'e':
      return IsList(e, LIST_CELL);
    case 'E':
      return IsList(e, LIST_PLAIN) || IsList(e, LIST_CELL);
    case 't':
      return IsList(e, LIST_STRUCT);
    case 'T':
      return IsList(e, LIST_STRUCT) || IsList(e, LIST_STRUCT_ARRAY);
    default:
      return false;  // any other character never matches
  }
}

}  // namespace

int CheckArgSignature(InterpContext* ctx, int nargs, const char* signature) {
  if (signature == nullptr) {
    for (int depth = 0; depth < nargs; ++depth) {
      const ValueEntry& e = *EntryAtDepth(ctx, depth);
      if (IsUserObject(e) || IsNativeObject(e)) return kWrongTypeBuiltin;
    }
    return kOk;
  }
  const bool skipNamed = signature[0] == '$';
  int p = skipNamed ? 1 : 0;
  int depth = nargs - 1;
  bool optional = false;
  char previous = '\0';  // the letter that a '+' repeats
  for (;;) {
    const char letter = signature[p];
    if (letter == '\0') return kOk;
    if (skipNamed && depth >= 0 && IsNamedMarker(EntryAtDepth(ctx, depth)->flags)) {
      depth -= 2;
      continue;
    }
    if (depth < 0)
      return optional || letter == '[' || letter == '*' || letter == '+' ? kOk
                                                                          : kWrongTypeBuiltin;
    if (letter == '*') return kOk;
    if (letter == '[') {
      optional = true;
      ++p;
      continue;
    }
    if (letter == '+') {
      // Stays on the '+' so that every further argument meets the letter.
      if (!MatchesLetter(ctx, depth, previous)) return kWrongTypeBuiltin;
      --depth;
      continue;
    }
    if (!MatchesLetter(ctx, depth, letter)) return kWrongTypeBuiltin;
    previous = letter;
    ++p;
    --depth;
  }
}

}  // namespace oxe
