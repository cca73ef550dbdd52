// The format builtin: how numbers look in displays.
#include <cstring>

#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "textio/textio.h"

namespace oxe {
namespace {

constexpr int kWordBytes = 16;  // longer words are no format words

bool Is(const char* word, const char* expected) { return std::strcmp(word, expected) == 0; }

}  // namespace

int FormatBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  if (n > 2) return kTooManyArgin;
  char words[2][kWordBytes] = {};
  for (int i = 0; i < n; ++i) {
    // A word is taken only whole: a character narrowed to a letter (or to a
    // NUL that cuts it short) could spell another word.
    if (!IsByteStringArgLossless(ctx, n - 1 - i) ||
        GetByteStringArg(ctx, n - 1 - i, words[i], kWordBytes, nullptr) != kOk)
      return kUnknownOption;
  }
  const char* first = words[0];
  const char* second = n == 2 ? words[1] : nullptr;
  char letter = ctx->displayLetter;
  int digits = ctx->displayDigits;
  char imaginary = ctx->imaginaryLetter;
  bool loose = ctx->displayLoose != 0;

  // A second word names the notation: "e", "g" or "eng", or after "int" the
  // integer form.
  if (second && !Is(first, "int") && !Is(second, "e") && !Is(second, "g") && !Is(second, "eng"))
    return kUnknownOption;
  auto notation = [&](char base) {
    if (second == nullptr) return base;
    return Is(second, "eng") ? 'n' : second[0];
  };
  if (n == 0) {
    letter = 'f';
    digits = 4;
  } else if (Is(first, "compact") && !second) {
    loose = false;
  } else if (Is(first, "loose") && !second) {
    loose = true;
  } else if (Is(first, "short")) {
    letter = notation('f');
    digits = 4;
  } else if (Is(first, "long")) {
    letter = notation('f');
    digits = 15;
  } else if (Is(first, "bank")) {
    letter = notation('F');
    digits = 2;
  } else if (Is(first, "int")) {
    if (second && (std::strlen(second) != 1 || std::strchr("duoxb", second[0]) == nullptr))
      return kUnknownOption;
    letter = second ? second[0] : 'd';
    digits = 0;
  } else if (Is(first, "rat")) {
    letter = '/';
    digits = 4;
  } else if (Is(first, "+")) {
    letter = '+';
    digits = 4;
  } else if ((Is(first, "i") || Is(first, "j")) && !second) {
    imaginary = first[0];
  } else {
    return kUnknownOption;
  }
  ctx->displayLetter = letter;
  ctx->displayDigits = digits;
  ctx->imaginaryLetter = imaginary;
  ctx->displayLoose = loose ? 1 : 0;
  DeleteValues(ctx, 0, n);
  return kOk;
}

}  // namespace oxe
