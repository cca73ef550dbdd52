#include "typeset/tex/latex2mathml.h"

#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/errors/errors.h"
#include "engine/code/identifiers.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "typeset/mathml/builtin_args.h"
#include "typeset/tex/mathml_writer.h"
#include "typeset/tex/tex_converter.h"

namespace oxe {
namespace {

// The formula and the nine texts a parameter can name.
constexpr int kMostTexts = 10;

int RaiseTexError(InterpContext* ctx, const char* identifier, int code) {
  return RaiseErrorById(ctx, identifier, -1, TexErrorMessage(code), -1);
}

// Pushes the MathML text, which lies in the free data stack, as a string.
// The text goes to the far end of the free space first: the string grows
// from the near end and must not write over units still to be copied.
int PushTextFromFreeSpace(InterpContext* ctx, const uint16_t* text, int32_t units) {
  int bytes = 0;
  void* address = nullptr;
  GetFreeDataSpace(ctx, &bytes, &address);
  const int64_t needed = 4 * int64_t{units} + 64;
  if (needed > bytes) return kDataOverflow;
  auto* far = reinterpret_cast<uint16_t*>(static_cast<char*>(address) + (bytes & ~1) - 2 * int64_t{units});
  std::memmove(far, text, 2 * size_t(units));
  return PushWideString(ctx, units, far);
}

}  // namespace

int SubstituteTexParameter(int kind, int step, int childCount, int childIndex,
                           const uint16_t* text, int textLength, int font, bool sameColour,
                           uint32_t colour, uint16_t* output, int32_t room, int32_t* written,
                           void* writerData) {
  if (kind != kTexParameter)
    return WriteTexNodeMathML(kind, step, childCount, childIndex, text, textLength, font,
                              sameColour, colour, output, room, written, nullptr);
  *written = 0;
  if (step != kTexStepBegin) return kTexOk;
  auto* record = static_cast<TexParameterRecord*>(writerData);
  const int d = textLength == 1 ? text[0] - '0' : -1;
  if (d < 1 || d > record->inputs - 1) {
    record->status = RaiseErrorById(record->ctx, "tex:param", -1, "TeX parameter out of range", -1);
    return kTexIllegalParameter;
  }
  uint16_t* chars = nullptr;
  int length = 0;
  if (const int status = GetStringArg(record->ctx, record->textDepths[d], &chars, &length)) {
    record->status = status;
    return kTexConversionError;
  }
  if (length > room) {
    record->status = kDataOverflow;
    return kTexStackOverflow;
  }
  if (length > 0) std::memcpy(output, chars, 2 * size_t(length));
  *written = length;
  return kTexOk;
}

int Latex2MathMLBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = CheckArgSignature(ctx, nargin, nullptr)) return status;
  uint8_t displayMath = 1;
  const int displayName = FindIdentifier(ctx, "displaymath", -1);
  const int displayDepth = FindNamedArg(ctx, nargin, displayName);
  if (displayDepth >= 0)
    if (const int status = GetBoolArg(ctx, displayDepth, &displayMath)) return status;
  if (CountArguments(ctx, nargin).named > (displayDepth >= 0 ? 1 : 0)) return kUnknownNamedArg;
  int depths[kMostTexts];
  const int count = PositionalArgDepths(ctx, nargin, depths, kMostTexts);
  if (count == 0) return kWrongType;
  // Every text must be a string, also those beyond the ninth.
  for (int depth = nargin - 1; depth >= 0; --depth) {
    if (depth >= 1 && IsNamedArgMarker(ctx, depth)) {
      --depth;
      continue;
    }
    if (!IsString(ctx, depth)) return kWrongType;
  }
  uint16_t* tex = nullptr;
  int texLength = 0;
  if (const int status = GetStringArg(ctx, depths[0], &tex, &texLength)) return status;

  int bytes = 0;
  void* address = nullptr;
  GetFreeDataSpace(ctx, &bytes, &address);
  auto* area = static_cast<uint16_t*>(address);
  const int32_t units = bytes / 2;
  // A small work area is a lack of memory, not a fault of the formula.
  if (units < kTexMinWorkUnits) return kDataOverflow;
  TexParameterRecord record{ctx, depths, count < kMostTexts ? count : kMostTexts, kOk};
  const int flags = kTexDollarDelimits | kTexRootMathMLOrder | kTexScriptMathMLOrder |
                    (displayMath ? 0 : kTexInlineStyle);
  int code = ConvertTexToMathML(tex, texLength, &ReadUtf16Char, &SubstituteTexParameter, &record,
                                flags, area, units);
  if (code != kTexOk) {
    if (record.status != kOk) return record.status;
    if (TexCodeNeedsRoom(area, units, code)) return kDataOverflow;
    return RaiseTexError(ctx, "tex:convert", code);
  }
  // The 16-bit text itself becomes the string: the engine's UTF-8 decoder
  // would drop the characters outside the basic plane that \hbox text and
  // parameters may hold.
  TexConverterState* state = TexStateOf(area, units);
  const uint16_t* text = TexNodeArea(state) + state->nodeUnitsUsed;
  if (const int status = PushTextFromFreeSpace(ctx, text, state->unitsWritten)) return status;
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

}  // namespace oxe
