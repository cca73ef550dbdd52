// text, math and fontset. A formula given as TeX is converted to MathML
// here, so that the display list only ever holds MathML.
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/errors/errors.h"
#include "engine/code/identifiers.h"
#include "engine/options/options.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "figures/display_list.h"
#include "figures/object_texts.h"
#include "figures/plot_memory.h"
#include "figures/styles.h"
#include "figures/subplot_camera.h"
#include "figures/subplot_transforms.h"
#include "figures/text_control_commands.h"
#include "typeset/tex/mathml_writer.h"
#include "typeset/tex/tex_converter.h"

namespace oxe {
namespace {

constexpr uint32_t kFormulaDefaultColor = 0xFF000000u;

// "l" left, "r" right, "t" top, "b" bottom, "c" centre; at most two.
int ReadAlignment(InterpContext* ctx, int depth, int* flags) {
  // The letters set bits that are combined, so "rt" gives 2 | 4 = 6. A centre letter sets none,
  // and an empty string leaves 0. Text longer than two letters is reported as a wrong type too.
  if (!IsString(ctx, depth)) return kWrongType;
  uint16_t* chars = nullptr;
  int length = 0;
  if (GetStringArg(ctx, depth, &chars, &length) != kOk || length > 2) return kWrongType;
  *flags = 0;
  for (int k = 0; k < length; ++k) {
    switch (chars[k]) {
      case 'l': case 'L': *flags |= 1; break;
      case 'r': case 'R': *flags |= 2; break;
      case 't': case 'T': *flags |= 4; break;
      case 'b': case 'B': *flags |= 8; break;
      case 'c': case 'C': break;
      default: return kWrongType;
    }
  }
  return kOk;
}

// Decides by the first character that is not blank, so that text already in MathML passes
// unconverted. Empty or blank text is not TeX.
bool StartsAsTex(const uint8_t* text, int length) {
  for (int k = 0; k < length; ++k) {
    const uint8_t c = text[k];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    return c == '$';
  }
  return false;
}

// The MathML of a TeX formula, in the free data stack above the values.
int TexToMathML(InterpContext* ctx, const uint8_t* tex, int length, const uint8_t** mathml,
                int* count) {
  int bytes = 0;
  void* address = nullptr;
  GetFreeDataSpace(ctx, &bytes, &address);
  auto* area = static_cast<uint16_t*>(address);
  // Half of the free bytes, counted in 16-bit units: 4000 bytes give 1000 units. TexStateOf must
  // get the same area and count as the conversion did. The result lies in this free space, so
  // nothing may be pushed on the stack until it has been copied.
  const int32_t units = bytes / 2 / 2;
  const int flags = kTexDollarDelimits | kTexRootMathMLOrder | kTexScriptMathMLOrder;
  if (ConvertTexToMathML(tex, length, &ReadUtf8Char, &WriteTexNodeMathML, nullptr, flags, area,
                         units) != kTexOk)
    return RaiseErrorById(ctx, "tex:mathml", -1, "Cannot convert from TeX to MathML", -1);
  const char* utf8 = nullptr;
  int32_t n = 0;
  if (GetMathMLOutput(TexStateOf(area, units), &utf8, &n) != kTexOk)
    return RaiseErrorById(ctx, "tex:mathml", -1, "Cannot get MathML from TeX conversion", -1);
  *mathml = reinterpret_cast<const uint8_t*>(utf8);
  *count = n;
  return kOk;
}

int AppendFontObject(const PlotWindow& window, const FontRecord& font) {
  const int64_t nameLength = static_cast<int64_t>(strnlen(font.name, sizeof font.name));
  // Rounds the name and its NUL up to whole slots after size, flags and colour: 7 characters take
  // (7 + 8) / 8 = 1 slot, 8 take 2.
  const int64_t length = 3 + (nameLength + 8) / 8;
  if (const int status = CheckPlotRoom(window, kObjectHeaderSlots + length)) return status;
  double* object = window.base + *window.fill;
  WriteObjectHeader(object, kObjectFontType, -1, -1, length);
  object[4] = font.size;
  object[5] = font.flags;
  object[6] = font.color;
  // The name with its NUL: the rest of the slots is zero.
  WriteTextSlots(object + 7, reinterpret_cast<const uint8_t*>(font.name), nameLength + 1);
  *window.fill += static_cast<int32_t>(kObjectHeaderSlots + length);
  return kOk;
}

}  // namespace

// Peels optional arguments off the top of the stack, font options first and then alignment, until
// only the text and its coordinates remain. The index stringArg counts from the first argument, so
// it stays valid while n shrinks.
int MakeTextObject(InterpContext* ctx, bool isMath, int nargin, SubplotRecord* subplot,
                   const PlotWindow& window) {
  int n = nargin;
  if (const int status = RefuseObjectArgs(ctx, n)) return status;
  uint8_t debug = 0;
  if (isMath) {
    const int name = FindIdentifier(ctx, "debug", -1);
    if (name != 0 && FindNamedArg(ctx, n, name) >= 0) {
      if (const int status = GetNamedBool(ctx, n, name, &debug)) return status;
      // The name and its value no longer count as arguments.
      n -= 2;
    }
  }
  if (n > 1)
    if (const int status = CollectOptionArgs(ctx, &n, -3, true, FontPropertyTable)) return status;
  if (n > 5) return kTooManyArgin;
  if (n < 1) return kTooFewArgin;

  // With three or more arguments the text follows x and y. It follows z instead when the third
  // argument is no string but the fourth is: 1, 2, 3, "a" is a 3-D text, while 1, 2, "a", "l" is a
  // 2-D text with alignment.
  int stringArg = n <= 2 ? 0 : 2;
  bool is3D = false;
  if (n >= 4 && !IsString(ctx, ArgDepth(n, 2)) && IsString(ctx, ArgDepth(n, 3))) {
    stringArg = 3;
    is3D = true;
  }
  // The font options go first (they lie above the text): text(a, b) is
  // refused for its count, whatever a is.
  FontRecord font;
  bool hasFont = false;
  if (n > 1 && IsOptionStructure(ctx, 0, FontPropertyTable)) {
    if (const int status = ReadFontOptions(ctx, 0, &font)) return status;
    DeleteValues(ctx, 0, 1);
    --n;
    hasFont = true;
  }
  // Two arguments left cannot be a text alone or a text with its coordinates.
  if (n == 2) return kTooManyArgin;
  if (const int status = ConvertText(ctx, ArgDepth(n, stringArg))) return status;
  int alignment = 0;
  if (n >= (is3D ? 5 : 4)) {
    if (const int status = ReadAlignment(ctx, 0, &alignment)) return status;
    DeleteValues(ctx, 0, 1);
    --n;
  }
  const bool positioned = n > 1;
  double point[3] = {0, 0, 0};
  if (positioned) {
    for (int k = is3D ? 2 : 1; k >= 0; --k)
      if (const int status = GetRealScalarArg(ctx, ArgDepth(n, k), &point[k])) return status;
  }

  // For a TeX formula, text and t are replaced by the MathML and its length, so all sizes below
  // are those of the converted form.
  int t = 0;
  const uint8_t* text = ConvertedBytes(ctx, ArgDepth(n, stringArg), &t);
  if (isMath && StartsAsTex(text, t))
    if (const int status = TexToMathML(ctx, text, t, &text, &t)) return status;

  if (const int status = BeginFigureObjects(window, subplot)) return status;
  // A text gets its font from a separate object placed before it and ended after it, whereas a
  // positioned formula carries size and colour in its own slots.
  if (!isMath && hasFont)
    if (const int status = AppendFontObject(window, font)) return status;

  // Slots before the length: position and alignment, and a formula's font.
  const int64_t before = !positioned ? 0 : isMath ? 7 : 4;
  const int64_t lengthSlot = int64_t{*window.fill} + kObjectHeaderSlots + before;
  // Eight bytes fit in a slot, and ten slots are kept back: with 100 slots from the length slot
  // on, 719 bytes pass this test and 720 are refused.
  if (t >= 8 * (int64_t{window.capacity} - lengthSlot) - 80) return kPlotOverflow;
  const int64_t length = before + 1 + TextSlots(t);
  // Room for the closing font object is claimed together with the text, so that it can be written
  // later without another check.
  const int64_t fontEnd = !isMath && hasFont ? kObjectHeaderSlots : 0;
  if (const int status = CheckPlotRoom(window, kObjectHeaderSlots + length + fontEnd)) return status;

  int type = kLabelRowType;
  if (positioned) type = isMath ? (is3D ? kFormula3DType : kFormula2DType)
                                : (is3D ? kText3DType : kText2DType);
  double* object = window.base + *window.fill;
  WriteObjectHeader(object, type, -1, -1, length);
  double* data = object + kObjectHeaderSlots;
  if (positioned) {
    data[0] = point[0];
    data[1] = point[1];
    data[2] = point[2];
    data[3] = alignment;
    if (isMath) {
      data[4] = hasFont ? font.size : 0;
      data[5] = hasFont ? font.color : kFormulaDefaultColor;
      data[6] = debug ? 1 : 0;
    }
  }
  // The byte count comes directly before the text: slot 0 of the data without a position, 4 for a
  // positioned text and 7 for a positioned formula.
  data[before] = t;
  WriteTextSlots(data + before + 1, text, t);
  *window.fill += static_cast<int32_t>(kObjectHeaderSlots + length);
  // Text without a position has no point in data coordinates, so it leaves the bounds alone. A 2-D
  // point passes no z, although its third slot holds 0.
  if (positioned) {
    AccumulateDataBounds(subplot, &point[0], &point[1], is3D ? &point[2] : nullptr, 1);
    if (is3D) MarkSubplot3D(subplot, true);
  }
  if (fontEnd != 0) {
    WriteObjectHeader(window.base + *window.fill, kFontEndType, -1, -1, 0);
    *window.fill += kObjectHeaderSlots;
  }
  DeleteValues(ctx, 0, n);
  return kOk;
}

// Uses the same property table that MakeTextObject checks its last argument against, so the
// structure built here can be given to the text commands.
int FontsetBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  return BuildOptionStruct(ctx, nargin, FontPropertyTable);
}

}  // namespace oxe
