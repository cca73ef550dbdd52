// The texts of a subplot: its labels and title in the record, and the
// ticks, tick formats and legends that go into the display list for the
// renderer. Texts are taken as bytes in the interpreter's character set.
#include <algorithm>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/values/lists.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "figures/display_list.h"
#include "figures/frame_commands.h"
#include "figures/object_texts.h"
#include "figures/plot_memory.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"

namespace oxe {
namespace {

// Turns text and tick arguments into subplot settings or display list objects. Labels and titles
// go straight to the subplot record; ticks, tick formats and legends first check the room for the
// whole object, then write it at the fill and advance the fill past it. The commands share one
// order: validate, convert texts, fetch addresses, copy, and delete the arguments last. That order
// matters because a conversion can push on the value stack and make earlier addresses stale, and
// because the copied data belong to the arguments.
constexpr int kStyleGroupSlots = 8;
constexpr uint32_t kTicksGivenX = 0x10;
constexpr uint32_t kTicksGivenY = 0x200;

// Objects that only the renderer reads bring the subplot marker into an
// empty list (without it they would hide the whole figure from the
// renderer), but leave the axis limits alone.
void AppendMarkerWhenEmpty(const PlotWindow& window) {
  // There is no status to return, so callers include the marker in their room check before they
  // come here.
  if (*window.fill == 0) AppendSubplotMarker(window.base, window.capacity, window.fill, 0);
}

// Borrows the values of an argument on the stack. The pointer has to be fetched again after a text
// conversion and must not be used once the argument is deleted.
struct ValuesArg {
  int count = 0;
  const double* values = nullptr;
};

// Accepts an array of any shape up to 16 dimensions and treats it as a flat list of count values.
int ReadValues(InterpContext* ctx, int depth, ValuesArg* v) {
  int ndims = 0;
  int32_t dims[16];
  double* re = nullptr;
  if (const int status = GetDoubleArrayArg(ctx, depth, &ndims, dims, &v->count, &re, nullptr))
    return status;
  v->values = re;
  return kOk;
}

}  // namespace

int LabelCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot) {
  if (const int status = CheckArgSignature(ctx, nargin, "S[SS")) return status;
  // All texts are converted before the first address is taken in the loop below, since a later
  // conversion could invalidate an earlier pointer.
  for (int k = 0; k < nargin; ++k)
    if (const int status = ConvertText(ctx, ArgDepth(nargin, k))) return status;
  const char* text[3] = {"", "", ""};
  int length[3] = {0, 0, 0};
  for (int k = 0; k < nargin; ++k) {
    const uint8_t* bytes = ConvertedBytes(ctx, ArgDepth(nargin, k), &length[k]);
    if (bytes != nullptr) text[k] = reinterpret_cast<const char*>(bytes);
  }
  SetSubplotLabels(subplot, text[0], length[0], text[1], length[1], text[2], length[2]);
  // The arguments go last because text may still point into them while the labels are set.
  DeleteValues(ctx, 0, nargin);
  return kOk;
}

int TitleCommand(InterpContext* ctx, SubplotRecord* subplot) {
  if (const int status = CheckArgSignature(ctx, 1, "S")) return status;
  if (const int status = ConvertText(ctx, 0)) return status;
  int length = 0;
  const uint8_t* bytes = ConvertedBytes(ctx, 0, &length);
  // A null address is replaced by an empty string, so the setter gets a valid pointer.
  SetSubplotTitle(subplot, bytes ? reinterpret_cast<const char*>(bytes) : "", length);
  DeleteValues(ctx, 0, 1);
  return kOk;
}

// Leaves the arguments in place and writes *axis only on success. nargin is needed to find the
// first argument, which lies deepest.
int ReadTickAxis(InterpContext* ctx, int nargin, int* axis) {
  if (const int status = RefuseObjectArgs(ctx, nargin)) return status;
  const int depth = ArgDepth(nargin, 0);
  if (IsString(ctx, depth)) {
    uint16_t* chars = nullptr;
    int n = 0;
    if (const int status = GetStringArg(ctx, depth, &chars, &n)) return status;
    // The length is tested before chars[0] is read, so an empty text is refused without touching
    // its characters.
    if (n != 1) return kBadArg;
    if (chars[0] == 'x' || chars[0] == 'X') *axis = 0;
    else if (chars[0] == 'y' || chars[0] == 'Y') *axis = 1;
    else return kBadArg;
    return kOk;
  }
  int32_t number = 0;
  if (const int status = GetIntScalarArg(ctx, depth, false, &number)) return status;
  if (number != 1 && number != 2) return kBadArg;
  *axis = number - 1;
  return kOk;
}

int TicksCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot,
                 const PlotWindow& window) {
  int axis = 0;
  if (const int status = ReadTickAxis(ctx, nargin, &axis)) return status;
  ValuesArg values, values2;
  if (const int status = ReadValues(ctx, ArgDepth(nargin, 1), &values)) return status;
  bool second = false;
  int labelDepth = -1;
  if (nargin >= 3) {
    const int depth = ArgDepth(nargin, 2);
    // The type of the third argument decides its role: a text is the labels, anything else must be
    // the second list of values.
    if (IsString(ctx, depth)) {
      if (nargin > 3) return kWrongType;  // the labels come last
      labelDepth = depth;
    } else {
      if (const int status = ReadValues(ctx, depth, &values2)) return status;
      second = true;
    }
  }
  // With four arguments the third was read as values, so the labels can only be the top one, at
  // depth 0.
  if (nargin == 4) {
    if (!IsString(ctx, 0)) return kWrongType;
    labelDepth = 0;
  }

  int t = 0;
  const uint8_t* label = nullptr;
  if (labelDepth >= 0) {
    if (const int status = ConvertText(ctx, labelDepth)) return status;
    // The conversion pushed: every address is read again.
    ReadValues(ctx, ArgDepth(nargin, 1), &values);
    // The statuses of these repeated reads are ignored because the same arguments were read
    // successfully above.
    if (second) ReadValues(ctx, ArgDepth(nargin, 2), &values2);
    label = ConvertedBytes(ctx, labelDepth, &t);
  }
  const int na = values.count, nb = second ? values2.count : 0;
  // The room check counts one slot per text byte although eight fit in a slot, so it is an upper
  // bound: 3 values and 10 bytes ask for 21 slots and take 13, not counting a marker.
  if (const int status =
          CheckPlotRoom(window, WithSubplotMarker(window, 0) + int64_t{na} + nb + t + 8))
    return status;
  // The marker advances the fill, so it must be in place before the object's address is computed.
  AppendMarkerWhenEmpty(window);

  double* object = window.base + *window.fill;
  // The 4 stands for the axis and the three counts; the header's own slots are not part of the
  // length.
  const int64_t length = int64_t{na} + nb + TextSlots(t) + 4;
  WriteObjectHeader(object, kTicksObjectType, -1, -1, length);
  double* p = object + kObjectHeaderSlots;
  *p++ = axis;
  *p++ = na;
  // With a count of zero the pointer may be null, which memcpy must not be given.
  if (na > 0) std::memcpy(p, values.values, sizeof(double) * na);
  p += na;
  *p++ = nb;
  if (nb > 0) std::memcpy(p, values2.values, sizeof(double) * nb);
  p += nb;
  *p++ = t;
  WriteTextSlots(p, label, t);
  *window.fill += static_cast<int32_t>(kObjectHeaderSlots + length);

  // The renderer draws these ticks instead of computed ones.
  const uint32_t given = axis == 0 ? kTicksGivenX : kTicksGivenY;
  SetSubplotOptionFlags(subplot, given, given);
  DeleteValues(ctx, 0, nargin);
  return kOk;
}

int TickFormatCommand(InterpContext* ctx, int nargin, SubplotRecord*,
                      const PlotWindow& window) {
  int axis = 0;
  if (const int status = ReadTickAxis(ctx, nargin, &axis)) return status;
  if (const int status = ConvertText(ctx, 0)) return status;
  int t = 0;
  const uint8_t* format = ConvertedBytes(ctx, 0, &t);
  // The 6 covers the header's four slots, the axis and the byte count; the text is again counted
  // at a full slot per byte.
  if (const int status = CheckPlotRoom(window, WithSubplotMarker(window, 0) + int64_t{t} + 6))
    return status;
  AppendMarkerWhenEmpty(window);

  double* object = window.base + *window.fill;
  const int64_t length = TextSlots(t) + 2;
  WriteObjectHeader(object, kTickFormatType, -1, -1, length);
  object[4] = axis;
  object[5] = t;
  WriteTextSlots(object + 6, format, t);
  *window.fill += static_cast<int32_t>(kObjectHeaderSlots + length);
  DeleteValues(ctx, 0, nargin);
  return kOk;
}

int LegendCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window,
                  const StyleRecord* defaultStyle) {
  if (const int status = RefuseObjectArgs(ctx, nargin)) return status;
  const int textDepth = ArgDepth(nargin, 0);
  if (!IsString(ctx, textDepth)) return kWrongType;
  // Declared at function level because defaultStyle may point to it until the last style group is
  // written.
  StyleRecord plain;
  if (defaultStyle == nullptr) {
    InitStyleRecord(&plain);
    defaultStyle = &plain;
  }
  StyleRecord* styles = nullptr;
  int styleCount = 0;
  // Without a styles argument styles stays null and the count 0, and the lines fall back on the
  // default style.
  if (nargin >= 2)
    if (const int status = ReadPlotStyles(ctx, 0, defaultStyle, &styles, &styleCount))
      return status;
  // Last, so that a refused style leaves the arguments as they came; the
  // conversion pushes, so the styles are found again.
  if (const int status = ConvertText(ctx, textDepth)) return status;
  if (nargin >= 2) {
    void* records = nullptr;
    GetBlobArg(ctx, 0, nullptr, nullptr, &records);
    styles = static_cast<StyleRecord*>(records);
  }
  int t = 0;
  const uint8_t* text = ConvertedBytes(ctx, textDepth, &t);
  // An empty legend succeeds without adding an object. Returning here also keeps text[t - 1] below
  // from reading before the text.
  if (t == 0) {
    DeleteValues(ctx, 0, nargin);
    return kOk;
  }

  // A final newline ends the last line rather than starting another: "a\nb\n" has two newlines,
  // giving 3 and then 2 lines.
  int64_t lines = 1 + std::count(text, text + t, uint8_t{10});
  if (text[t - 1] == 10) --lines;
  // The 6 is the line count, the byte count and four zeros. Two lines with 4 bytes of text make 16
  // + 1 + 6 = 23 slots after the header.
  const int64_t length = kStyleGroupSlots * lines + TextSlots(t) + 6;
  const int64_t marker = *window.fill == 0 ? kSubplotMarkerSlots : 0;
  if (const int status = CheckPlotRoom(window, marker + kObjectHeaderSlots + length)) return status;
  if (const int status = BeginFigureObjects(window, subplot)) return status;

  // Read after BeginFigureObjects, which may have moved the fill by adding the marker.
  const int32_t start = *window.fill;
  double* object = window.base + start;
  WriteObjectHeader(object, kLegendObjectType, -1, -1, length);
  object[4] = static_cast<double>(lines);
  object[5] = t;
  std::fill(object + 6, object + 10, 0.0);
  for (int64_t j = 0; j < lines; ++j) {
    // Each group as if it followed a header of its own.
    const int32_t group = start + 10 + static_cast<int32_t>(kStyleGroupSlots * j);
    std::fill(window.base + group, window.base + group + kStyleGroupSlots, 0.0);
    const StyleRecord* style = StyleForLine(styles, styleCount, static_cast<int>(j), defaultStyle);
    // The style is written behind an assumed header, so passing the group's start less the
    // header's four slots puts it exactly in the group.
    WriteObjectStyle(window.base, group - kObjectHeaderSlots, style, false);
  }
  WriteTextSlots(object + 10 + kStyleGroupSlots * lines, text, t);
  *window.fill += static_cast<int32_t>(kObjectHeaderSlots + length);

  // The legend flag is added to the flags already set, so the subplot's other options survive.
  SetApplicableOptions(subplot, GetSubplotStyleFlags(subplot) | OptionLegend);
  DeleteValues(ctx, 0, nargin);
  return kOk;
}

}  // namespace oxe
