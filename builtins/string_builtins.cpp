/*
 * Runs string operations on values of the data stack, where an argument is named by its depth and
 * depth 0 is the last one. A builtin checks the kinds of its arguments, scans them for the size or
 * the bounds of its result, and only then pushes it. A push may move the stack and puts every
 * argument one place deeper, so string pointers taken before it are fetched again, one depth
 * further down, before their characters are used. The arguments under the result are deleted last,
 * so a failed push still finds them in place. Case mapping alone pushes nothing and rewrites its
 * argument.
 */
#include "builtins/string_builtins.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "base/char_class.h"

namespace oxe {
namespace {

// Space, tab, carriage return and line feed: the white space of isspace and
// the default delimiters of strtok. Vertical tab and form feed are not in it.
constexpr uint16_t kWhiteSpace[] = {' ', '\t', '\r', '\n'};

// deblank and strtrim also drop NUL characters.
bool IsBlankOrNul(uint16_t c) { return c == 0 || IsWhiteSpace(c); }
uint16_t AsciiUpper(uint16_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// Compares `count` units from the start of both strings; the caller makes sure that both have that
// many. A count of 0 gives true, so an empty prefix matches anything.
bool SameUnits(const uint16_t* a, const uint16_t* b, int count, bool foldCase) {
  if (!foldCase) return std::memcmp(a, b, sizeof(uint16_t) * size_t(count)) == 0;
  for (int i = 0; i < count; ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

// Checks no bounds: the caller must have tested at + patternLength against the text's length. A
// pattern of length 0 would match everywhere, which is why the callers rule it out first.
bool MatchesAt(const uint16_t* text, int at, const uint16_t* pattern, int patternLength) {
  return std::memcmp(text + at, pattern, sizeof(uint16_t) * size_t(patternLength)) == 0;
}

// Turns any failure of the fetch into the one status the builtins report for a wrong kind.
int StringArg(InterpContext* ctx, int depth, uint16_t** chars, int* length) {
  return GetStringArg(ctx, depth, chars, length) != kOk ? kWrongTypeBuiltin : kOk;
}

// Pushes chars[from .. to) of the string at `depth` (counted before the push)
// as a 1-by-n row; the source is read again after the room is taken.
int PushPiece(InterpContext* ctx, int depth, int from, int to) {
  uint16_t* out = nullptr;
  if (const int status = PushString(ctx, to - from, &out)) return status;
  if (to > from) {
    uint16_t* chars = nullptr;
    int length = 0;
    // The push made the source one deeper, hence depth + 1, and may have moved it, so no pointer
    // from before the push is used.
    GetStringArg(ctx, depth + 1, &chars, &length);
    std::memcpy(out, chars + from, sizeof(uint16_t) * size_t(to - from));
  }
  return kOk;
}

}  // namespace

int FindCharInSet(const uint16_t* chars, int count, const uint16_t* set, int setCount,
                  bool wantMember) {
  // With an empty set no character is a member: a search for a member returns count, and one for a
  // non-member returns 0.
  for (int i = 0; i < count; ++i) {
    bool member = false;
    for (int k = 0; k < setCount && !member; ++k) member = chars[i] == set[k];
    if (member == wantMember) return i;
  }
  return count;
}

// --- Character classes and case -----------------------------------------------------

int IsletterBuiltin(InterpContext* ctx, BuiltinCall call) {
  char selector = static_cast<char>(call.selector);
  uint16_t* chars = nullptr;
  int length = 0;
  if (StringArg(ctx, 0, &chars, &length) != kOk) return kWrongTypeBuiltin;
  int ndims = 0, numel = 0;
  int32_t dims[kMaxDims];
  // The result takes the argument's own dimensions, so a character matrix gives a logical matrix,
  // filled below as one flat sequence.
  GetArraySize(ctx, 0, &ndims, dims, &numel);
  uint8_t* truth = nullptr;
  if (const int status = PushLogicalArray(ctx, ndims, dims, &truth)) return status;
  GetStringArg(ctx, 1, &chars, &length);
  for (int i = 0; i < length; ++i) {
    const uint16_t c = chars[i];
    switch (selector) {
      // Setting bit 32 folds upper case onto lower: 'A' (65) becomes 97. The neighbours stay out
      // of range, as '@' (64) becomes 96 and '[' (91) becomes 123, one past 'z'.
      case 'l': truth[i] = (c | 32) >= 'a' && (c | 32) <= 'z'; break;
      case 'd': truth[i] = c >= '0' && c <= '9'; break;
      default: truth[i] = IsWhiteSpace(c); break;
    }
  }
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int UpperBuiltin(InterpContext* ctx, BuiltinCall call) {
  char selector = static_cast<char>(call.selector);
  uint16_t* chars = nullptr;
  int length = 0;
  if (StringArg(ctx, 0, &chars, &length) != kOk) return kWrongTypeBuiltin;
  // The 26 letters to be changed start here. Flipping bit 32 maps either way, 97 to 65 or 65 to
  // 97, and is right only because the range test has already excluded everything else.
  const uint16_t from = selector == 'u' ? 'a' : 'A';
  for (int i = 0; i < length; ++i)
    if (chars[i] >= from && chars[i] <= from + 25) chars[i] ^= 32;
  return kOk;
}

// --- Comparison -------------------------------------------------------------------------

int StrcmpBuiltin(InterpContext* ctx, BuiltinCall call) {
  int foldCase = call.selector;
  int n = call.nargin;
  // The upper limit is tested only after the signature, so a wrong kind is reported ahead of a
  // surplus argument.
  if (const int status = CheckArgCount(n, 2, kUnboundedArgs)) return status;
  if (CheckArgSignature(ctx, n, "SS[i") != kOk) return kWrongTypeBuiltin;
  if (const int status = CheckArgCount(n, 0, 3)) return status;
  int32_t count = -1;  // no count: whole strings
  if (n == 3) GetIntScalarArg(ctx, 0, false, &count);
  bool equal = true;
  // A count below 1 compares nothing and leaves the answer true, whatever the strings are.
  if (n < 3 || count >= 1) {
    uint16_t *a = nullptr, *b = nullptr;
    int la = 0, lb = 0;
    GetStringArg(ctx, n - 1, &a, &la);
    GetStringArg(ctx, n - 2, &b, &lb);
    // Different lengths are tolerated only if both strings reach the count: 'abcd' and 'abx' agree
    // for a count of 2, but for 4 the second is too short and the answer is false.
    if (la != lb && !(n == 3 && la >= count && lb >= count)) {
      equal = false;
    } else {
      // Strings of equal length may be shorter than the count; the comparison then stops at their
      // end.
      const int compared = n == 3 && count < la ? count : la;
      equal = SameUnits(a, b, compared, foldCase != 0);
    }
  }
  return ReplaceArgs(ctx, n, PushLogicalScalar(ctx, equal));
}

// --- Search and replacement ----------------------------------------------------------

int StrfindBuiltin(InterpContext* ctx, BuiltinCall) {
  if (CheckArgSignature(ctx, 2, "SS") != kOk) return kWrongTypeBuiltin;
  uint16_t *text = nullptr, *pattern = nullptr;
  int lt = 0, lp = 0;
  GetStringArg(ctx, 1, &text, &lt);
  GetStringArg(ctx, 0, &pattern, &lp);
  int matches = 0;
  // This pass only counts, so that the row can be pushed at its final size. Starts advance by one,
  // which lets matches overlap: 'aa' in 'aaa' is found at s = 0 and 1 and gives [1 2].
  if (lt > 0 && lp > 0)
    for (int s = 0; s + lp <= lt; ++s) matches += MatchesAt(text, s, pattern, lp);
  if (matches == 0) {
    if (const int status = PushEmptyMatrix(ctx)) return status;
  } else {
    double* at = nullptr;
    if (const int status = PushMatrix(ctx, 1, matches, &at, nullptr)) return status;
    GetStringArg(ctx, 2, &text, &lt);
    GetStringArg(ctx, 1, &pattern, &lp);
    for (int s = 0; s + lp <= lt; ++s)
      if (MatchesAt(text, s, pattern, lp)) *at++ = s + 1;
  }
  DeleteValues(ctx, 1, 2);
  return kOk;
}

int StrrepBuiltin(InterpContext* ctx, BuiltinCall) {
  if (CheckArgSignature(ctx, 3, "SSS") != kOk) return kWrongTypeBuiltin;
  uint16_t *text = nullptr, *pattern = nullptr, *replacement = nullptr;
  int lt = 0, lp = 0, lr = 0;
  GetStringArg(ctx, 2, &text, &lt);
  GetStringArg(ctx, 1, &pattern, &lp);
  GetStringArg(ctx, 0, &replacement, &lr);
  // An empty pattern must not reach the loops below: it would match at every step and advance j by
  // 0, without end.
  if (lt == 0 || lp == 0) {  // nothing to find: the text as it is
    DeleteValues(ctx, 0, 2);
    return kOk;
  }
  // The length of the result first, so that it is pushed whole or not at all.
  int64_t length = 0;
  // A match skips the whole pattern, so matches never overlap: replacing 'aa' by 'b' in 'aaa'
  // counts 1 for the match, then 1 for the last 'a', and gives 'ba'.
  for (int j = 0; j < lt;) {
    if (j + lp <= lt && MatchesAt(text, j, pattern, lp)) {
      length += lr;
      j += lp;
    } else {
      ++length;
      ++j;
    }
  }
  // The sum is kept in 64 bits because a long replacement for a short pattern can exceed an int;
  // past this limit the cast below is never reached.
  if (length > INT32_MAX / 2) return kDataOverflow;
  uint16_t* out = nullptr;
  if (const int status = PushString(ctx, static_cast<int>(length), &out)) return status;
  GetStringArg(ctx, 3, &text, &lt);
  GetStringArg(ctx, 2, &pattern, &lp);
  GetStringArg(ctx, 1, &replacement, &lr);
  // This loop must take the same decisions as the counting loop, since `out` has room for exactly
  // the length found there.
  for (int j = 0; j < lt;) {
    if (j + lp <= lt && MatchesAt(text, j, pattern, lp)) {
      if (lr > 0) std::memcpy(out, replacement, sizeof(uint16_t) * size_t(lr));
      out += lr;
      j += lp;
    } else {
      *out++ = text[j++];
    }
  }
  DeleteValues(ctx, 1, 3);
  return kOk;
}

int StrmatchBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  if (const int status = CheckArgCount(n, 2, 3)) return status;
  // The first argument lies deepest, so both depths shift by one when the option is present.
  const int sDepth = n - 1, strsDepth = n - 2;
  if (!IsString(ctx, sDepth)) return kWrongTypeBuiltin;
  const bool matrix = IsString(ctx, strsDepth);
  if (!matrix && !IsListOrCell(ctx, strsDepth)) return kWrongTypeBuiltin;
  bool exact = false;
  if (n == 3) {
    uint16_t* option = nullptr;
    int lo = 0;
    if (StringArg(ctx, 0, &option, &lo) != kOk) return kWrongTypeBuiltin;
    // Only the first character of the option is looked at, and an empty option asks for the prefix
    // match.
    if (lo > 0 && option[0] != 'e') return kUnknownOption;
    exact = lo > 0;
  }
  uint16_t* s = nullptr;
  int ls = 0;
  GetStringArg(ctx, sDepth, &s, &ls);
  int found = 0;
  if (matrix) {
    uint16_t* rows = nullptr;
    int numel = 0, ndims = 0;
    int32_t dims[kMaxDims];
    GetStringArg(ctx, strsDepth, &rows, &numel);
    GetArraySize(ctx, strsDepth, &ndims, dims, &numel);
    const int width = dims[1];
    // Rows lie one after another, `width` units each. Rows of width 0 cannot be counted by
    // division, so their number comes from dims[0]: a 3-by-0 matrix has three empty rows, and an
    // empty s matches the first.
    const int count = width > 0 ? numel / width : (numel == 0 && dims[0] > 0 ? dims[0] : 0);
    // A row narrower than s cannot begin with it. For an exact match the full width counts,
    // including any padding in the row.
    if (width >= ls && (!exact || width == ls))
      for (int r = 0; r < count && found == 0; ++r)
        if (SameUnits(rows + int64_t{r} * width, s, ls, false)) found = r + 1;
  } else {
    ListShape shape;
    if (GetListShapeArg(ctx, strsDepth, 'c', &shape) != kOk) return kWrongTypeBuiltin;
    for (int k = 1; k <= shape.numel && found == 0; ++k) {
      if (const int status = PushListElement(ctx, strsDepth, k)) return status;
      uint16_t* element = nullptr;
      int le = 0;
      const bool isString = GetStringArg(ctx, 0, &element, &le) == kOk;
      // Pushing the element may have moved s and put it one deeper.
      GetStringArg(ctx, sDepth + 1, &s, &ls);
      // This is settled before the element is popped, because `element` points into it.
      const bool match = isString && (exact ? le == ls : le >= ls) && SameUnits(element, s, ls, false);
      DeleteValues(ctx, 0, 1);
      // An element that is not a string is an error only if the search gets that far; the loop
      // ends at the first match.
      if (!isString) return kWrongType;
      if (match) found = k;
    }
  }
  return ReplaceArgs(ctx, n, PushRealScalar(ctx, found));
}

// --- Tokens and blanks --------------------------------------------------------------

int StrtokBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  int m = call.nargout;
  if (const int status = CheckArgCount(n, 1, 2)) return status;
  if (CheckArgSignature(ctx, n, "S[S") != kOk) return kWrongTypeBuiltin;
  const int sDepth = n - 1;
  uint16_t* s = nullptr;
  int length = 0;
  GetStringArg(ctx, sDepth, &s, &length);
  const uint16_t* set = kWhiteSpace;
  int setCount = 4;
  if (n == 2) {
    uint16_t* delimiters = nullptr;
    GetStringArg(ctx, 0, &delimiters, &setCount);
    set = delimiters;
  }
  // The token begins at the first non-delimiter and ends at the next delimiter, whose index is
  // found relative to start. For '  ab cd' start is 2 and end is 2 + 2 = 4, so the token is 'ab'
  // and the remainder ' cd'.
  int start = FindCharInSet(s, length, set, setCount, false), end = 0;
  if (start < length)
    end = start + FindCharInSet(s + start, length - start, set, setCount, true);
  else
    start = 0;
  int outputs = 1;
  // The remainder is pushed first, so that the token ends up on top of it.
  if (m >= 2) {
    outputs = 2;
    if (const int status = PushPiece(ctx, sDepth, end, length)) return status;
  }
  // The string is one deeper if the remainder has been pushed; should this push fail, the
  // remainder is taken off again.
  if (const int status = PushPiece(ctx, sDepth + outputs - 1, start, end)) {
    if (outputs == 2) DeleteValues(ctx, 0, 1);
    return status;
  }
  DeleteValues(ctx, outputs, n);
  return kOk;
}

int DeblankBuiltin(InterpContext* ctx, BuiltinCall call) {
  int trimLeading = call.selector;
  uint16_t* chars = nullptr;
  int length = 0;
  if (StringArg(ctx, 0, &chars, &length) != kOk) return kWrongTypeBuiltin;
  // The end is trimmed first and bounds the leading scan, so a string of blanks gives start = end
  // = 0 and an empty result.
  int end = length;
  while (end > 0 && IsBlankOrNul(chars[end - 1])) --end;
  int start = 0;
  if (trimLeading)
    while (start < end && IsBlankOrNul(chars[start])) ++start;
  return ReplaceArgs(ctx, 1, PushPiece(ctx, 0, start, end));
}

// --- Splitting -----------------------------------------------------------------------

int SplitBuiltin(InterpContext* ctx, int, int, intptr_t) {
  if (CheckArgSignature(ctx, 2, "SS") != kOk) return kWrongTypeBuiltin;
  // Several pieces may be on the stack when a push fails; the mark lets every later error return
  // drop them all.
  const StackMark mark(ctx);
  uint16_t *text = nullptr, *sep = nullptr;
  int lt = 0, ls = 0;
  GetStringArg(ctx, 1, &text, &lt);
  GetStringArg(ctx, 0, &sep, &ls);
  // The pieces pushed above the arguments may move the stack, never the
  // arguments within it: they are found again from their offsets (finding
  // them by depth walks every piece pushed so far).
  const auto offsetOf = [&](const uint16_t* p) { return p - reinterpret_cast<uint16_t*>(DataStack(ctx)); };
  const ptrdiff_t textAt = offsetOf(text), sepAt = offsetOf(sep);
  int pieces = 0;
  int start = 0;  // of the piece under way
  // An empty separator matches nowhere: the whole string is the one piece.
  for (int s = 0;; ++s) {
    // The pass at the end of the text acts as a last separator and closes the final piece.
    const bool atEnd = s >= lt;
    const bool match = !atEnd && ls > 0 && s + ls <= lt && MatchesAt(text, s, sep, ls);
    if (!atEnd && !match) continue;
    // Adjacent, leading and trailing separators enclose nothing and push nothing: 'a,,b' gives two
    // pieces.
    if (s > start) {
      uint16_t* out = nullptr;
      if (const int status = PushString(ctx, s - start, &out)) return mark.Restore(ctx, status);
      text = reinterpret_cast<uint16_t*>(DataStack(ctx)) + textAt;
      sep = reinterpret_cast<uint16_t*>(DataStack(ctx)) + sepAt;
      std::memcpy(out, text + start, 2 * size_t(s - start));
      ++pieces;
    }
    if (atEnd) break;
    start = s + ls;
    // Together with the loop's ++s this lands just behind the separator. For 'a--b' split at '--'
    // the match at s = 1 sets start to 3, and s goes to 2, then 3.
    s += ls - 1;
  }
  if (const int status = MakeList(ctx, pieces, false, nullptr, 0)) return mark.Restore(ctx, status);
  DeleteValues(ctx, 1, 2);
  return kOk;
}

}  // namespace oxe
