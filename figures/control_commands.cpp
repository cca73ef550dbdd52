// activeregion, settabs, vertcontrols and the GUI controls slider, button,
// pushbutton, popupmenu and textfield. A control's caption is one segment
// of its label argument: segments end at line feeds (and, for sliders and
// text fields, at tabs, which also move the next control one column pair
// to the right in the same row).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/number_format.h"
#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/values/lists.h"
#include "engine/options/options.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "figures/display_list.h"
#include "figures/object_texts.h"
#include "figures/plot_memory.h"
#include "figures/styles.h"
#include "figures/text_control_commands.h"

namespace oxe {
namespace {


// Appends the object whose header and data the caller has written at the
// window's fill.
void Commit(const PlotWindow& window, int64_t length) {
  *window.fill += static_cast<int32_t>(kObjectHeaderSlots + length);
}

// Successive segments of a label.
struct Segments {
  // The bytes are not owned: they point at a converted string argument on the stack, so that
  // argument must stay in place while segments are being read.
  const uint8_t* text = nullptr;
  int length = 0;
  int at = 0;
  bool tabs = false;  // tabs end segments too

  // A separator at the very end opens no further segment: for "a\nb\n" two calls of Next bring at
  // to length 4, and nothing remains.
  bool Remains() const { return at < length; }
  // The next segment (empty once the text is used up); *tab tells whether
  // a tab ended it.
  void Next(const uint8_t** start, int* count, bool* tab) {
    *start = text + at;
    // With "ab\ncd" the first call yields 2 bytes from 0 and moves at to 3, the second yields 2
    // bytes and moves it to 5, and later calls yield empty segments with *tab false.
    int end = at;
    while (end < length && text[end] != '\n' && !(tabs && text[end] == '\t')) ++end;
    *count = end - at;
    *tab = end < length && text[end] == '\t';
    // Stepping over the separator must not happen when the text itself ran out, or at would pass
    // length and the next count would be negative.
    at = end < length ? end + 1 : end;
  }
};

// The colour slot of a control: 1 for the default colour, else the colour
// (a colour of exactly 1 stored as 0).
double ControlColorSlot(const StyleRecord& style) {
  // The flag is tested before the colour because the slot value 1 is taken as the mark for the
  // default; a real colour of 1 has to give way to 0 to stay distinct from it.
  if (style.flags & StyleDefaultColor) return 1;
  return style.color == 1 ? 0 : static_cast<double>(style.color);
}

// Style i of an optional style-string argument (converted to bytes).
int StyleColorAt(InterpContext* ctx, int depth, int i, const StyleRecord* defaults,
                 double* color) {
  // A negative depth means that the command got no style argument. The string is parsed again on
  // each call, so callers can ask for one index per object without holding style records.
  StyleRecord style;
  if (depth < 0) {
    if (defaults) style = *defaults;
    else InitStyleRecord(&style);
  } else {
    int length = 0;
    const uint8_t* text = ConvertedBytes(ctx, depth, &length);
    if (const int status = GetStyleFromString(reinterpret_cast<const char*>(text), length, i,
                                              defaults, &style))
      return status;
  }
  *color = ControlColorSlot(style);
  return kOk;
}

// The type is checked before the conversion, so a numeric argument is refused with kWrongType
// rather than turned into text.
int ConvertStringArg(InterpContext* ctx, int depth) {
  if (!IsString(ctx, depth)) return kWrongType;
  return ConvertText(ctx, depth);
}

// The named id, other named arguments refused, and the positional id when
// the count is the full one.
int ReadControlId(InterpContext* ctx, int* n, int full, bool positionalAfterNamed, double* id) {
  bool named = false;
  if (const int status =
          ReadPlotCommandHead(ctx, n, id, &named, OtherNamedArgs::refused, kAnyArgs))
    return status;
  // The positional id is the last argument, so it lies at depth 0. When the id was named as well
  // and positionalAfterNamed is false, the full count is left as it is, and the callers' own upper
  // limit, one below full, refuses it.
  if (*n == full && (!named || positionalAfterNamed)) {
    if (const int status = ReadPositionalId(ctx, 0, id)) return status;
    // Removing the id shifts every remaining argument one place towards the top, so callers must
    // compute each ArgDepth from the reduced *n.
    DeleteValues(ctx, 0, 1);
    --*n;
  }
  return kOk;
}

// Copies bytes into an object's text slots from byte `offset` on.
void PutBytes(double* slots, int64_t offset, const uint8_t* bytes, int64_t count) {
  // memcpy requires valid pointers even for zero bytes, and an empty text may come with a null
  // one, hence the test.
  if (count > 0) std::memcpy(reinterpret_cast<uint8_t*>(slots) + offset, bytes, size_t(count));
}
// Zeroes whole slots, including the padding after the last byte. Popup menus and text fields count
// on this for the NUL bytes between and after their strings, which they never write themselves.
void ClearTextSlots(double* slots, int64_t bytes) {
  std::fill(slots, slots + TextSlots(bytes), 0.0);
}

// One item of a text field's format: %[width][.precision]letter.
struct FormatItem {
  // -1 records that the format gave no precision, which differs from "%.f", where the point
  // without digits yields 0.
  int precision = -1;
  char conversion = 'g';
};

// Only the precision and the letter are kept; the width is skipped. "%5.2f%d" yields the items {2,
// 'f'} and {-1, 'd'}. On success *count is at least 1 for a positive capacity, which the caller
// needs because it takes indices modulo the count.
int ParseFieldFormat(const uint8_t* text, int length, FormatItem* items, int capacity,
                     int* count) {
  *count = 0;
  if (length == 0) {
    items[0] = {4, 'g'};
    *count = 1;
    return kOk;
  }
  int at = 0;
  while (at < length) {
    // Items must follow one another directly: a space or any other literal text between them makes
    // the whole format an unknown option.
    if (text[at] != '%') return kUnknownOption;
    ++at;
    while (at < length && text[at] >= '0' && text[at] <= '9') ++at;
    FormatItem item;
    if (at < length && text[at] == '.') {
      ++at;
      int precision = 0;
      while (at < length && text[at] >= '0' && text[at] <= '9') {
        // The cap is applied at every digit, so a long run of digits cannot overflow the int:
        // 99999 goes through 9, 99 and 999 and then stays at 1000.
        precision = std::min(precision * 10 + (text[at] - '0'), 1000);
        ++at;
      }
      item.precision = precision;
    }
    // strchr also matches the terminating NUL of its string, so a zero byte in the format needs
    // the separate test to be refused.
    if (at >= length || std::strchr("gekGEFKdoxXf", text[at]) == nullptr || text[at] == 0)
      return kUnknownOption;
    item.conversion = static_cast<char>(text[at++]);
    // A format longer than the table repeats its first items: the cycle is
    // what matters, and nobody writes hundreds of them.
    if (*count < capacity) items[(*count)++] = item;
  }
  return kOk;
}

}  // namespace

// Accepts a polygon as x and y or a rectangle as four bounds, each with an id. Both are stored in
// one layout: the vertex count, all x, then all y. Nothing is written until the arguments and the
// room have been checked.
int AddActiveRegion(InterpContext* ctx, int nargin, SubplotRecord* subplot,
                    const PlotWindow& window) {
  int n = nargin;
  double id = -1;
  bool named = false;
  if (const int status =
          ReadPlotCommandHead(ctx, &n, &id, &named, OtherNamedArgs::refused))
    return status;
  // Counts the id in either form, so the two branches below see the same number: x, y and a
  // positional id give n = 3, while x, y and a named id give n = 2, and total is 3 for both.
  int total = n + (named ? 1 : 0);
  if (!named) {
    if (n < 1) return kTooFewArgin;
    // The positional id is read but left on the stack; n still counts it, so the final
    // DeleteValues removes it with the data.
    if (const int status = ReadPositionalId(ctx, 0, &id)) return status;
  }
  const int data = total - 1;  // positional data arguments, deepest first
  if (total == 3) {
    PlotMatrix x, y;
    if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, 0), &x)) return status;
    if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, 1), &y)) return status;
    const int64_t count = int64_t{x.rows} * x.columns;
    // Only the numbers of elements are compared, so a 1 x 4 row of x goes with a 4 x 1 column of
    // y.
    if (count != int64_t{y.rows} * y.columns) return kIncompatibleSize;
    const int64_t length = 1 + 2 * count;
    if (const int status = CheckPlotRoom(window, WithSubplotMarker(window, 0) + kObjectHeaderSlots + length))
      return status;
    if (const int status = BeginFigureObjects(window, subplot)) return status;
    // The address is taken from the fill only after BeginFigureObjects, since the room check also
    // reckons with a subplot marker in front of the object.
    double* object = window.base + *window.fill;
    WriteObjectHeader(object, kActiveRegionType, id, -1, length);
    object[4] = static_cast<double>(count);
    std::copy(x.re, x.re + count, object + 5);
    std::copy(y.re, y.re + count, object + 5 + count);
    Commit(window, length);
  } else if (total == 5) {
    double v[4];
    for (int k = 0; k < 4; ++k)
      if (const int status = GetRealScalarArg(ctx, ArgDepth(n, k), &v[k])) return status;
    const int64_t length = 9;
    if (const int status = CheckPlotRoom(window, WithSubplotMarker(window, 0) + kObjectHeaderSlots + length))
      return status;
    if (const int status = BeginFigureObjects(window, subplot)) return status;
    double* object = window.base + *window.fill;
    WriteObjectHeader(object, kActiveRegionType, id, -1, length);
    // The bounds come as two x values, then two y values. For 0, 2, 0, 1 the vertices are (0,0),
    // (2,0), (2,1) and (0,1), walking round the rectangle so that its sides do not cross.
    const double corners[9] = {4, v[0], v[1], v[1], v[0], v[2], v[2], v[3], v[3]};
    std::copy(corners, corners + 9, object + 4);
    Commit(window, length);
  } else {
    // A total of 4 can only be the rectangle form with one bound lacking; any other total matches
    // neither form.
    return total == 4 ? kTooFewArgin : kIllegal;
  }
  (void)data;
  DeleteValues(ctx, 0, n);
  return kOk;
}

// Takes the tab stops as a string or as a vector of widths. Widths are turned into a text of that
// many letters and a tab per column: 3 and 5 become "xxx\txxxxx\t", so k = 2 and t = 4 + 6 = 10.
int SetControlTabs(InterpContext* ctx, SubplotRecord* subplot, const PlotWindow& window) {
  if (const int status = RefuseObjectArgs(ctx, 1)) return status;
  int64_t k = 0, t = 0;
  const uint8_t* text = nullptr;
  const double* widths = nullptr;
  int count = 0;
  auto letters = [](double w) -> int64_t {
    // NaN and negative widths count as 0; nothing near this bound fits.
    if (!(w > 0)) return 0;
    // The bound is applied before the cast because converting an infinite or huge double to
    // int64_t is undefined. Fractions are dropped, so 2.9 gives 2 letters.
    return static_cast<int64_t>(std::min(std::trunc(w), 4.0e15));
  };
  if (IsString(ctx, 0)) {
    if (const int status = ConvertText(ctx, 0)) return status;
    int length = 0;
    text = ConvertedBytes(ctx, 0, &length);
    t = length;
    k = std::count(text, text + length, uint8_t{'\t'});
    // Text after the last tab is a column of its own: "abc\tde" has one tab and two columns,
    // "abc\t" has one, and an empty string has none.
    if (length > 0 && text[length - 1] != '\t') ++k;
  } else {
    int ndims = 0;
    int32_t dims[16];
    double* re = nullptr;
    double* im = nullptr;
    if (!IsPlainNumeric(ctx, 0) ||
        GetDoubleArrayArg(ctx, 0, &ndims, dims, &count, &re, &im) != kOk || im != nullptr)
      return kWrongType;
    widths = re;
    k = count;
    // Sizing and writing both go through letters(), so the bytes written below match exactly the t
    // reserved here.
    for (int j = 0; j < count; ++j) t += letters(re[j]) + 1;
  }
  if (const int status =
          CheckPlotRoom(window, WithSubplotMarker(window, 0) + 4 + k + TextSlots(t) + 2))
    return status;
  if (const int status = BeginFigureObjects(window, subplot)) return status;
  // The data are the column count, k zero slots, the byte count t and then the text, which
  // therefore starts at object + 6 + k.
  const int64_t length = 1 + k + 1 + TextSlots(t);
  double* object = window.base + *window.fill;
  WriteObjectHeader(object, kSetTabsType, -1, -1, length);
  object[4] = static_cast<double>(k);
  std::fill(object + 5, object + 5 + k, 0.0);
  object[5 + k] = static_cast<double>(t);
  double* slots = object + 6 + k;
  if (text) {
    WriteTextSlots(slots, text, t);
  } else {
    ClearTextSlots(slots, t);
    auto* bytes = reinterpret_cast<uint8_t*>(slots);
    for (int j = 0; j < count; ++j) {
      const int64_t w = letters(widths[j]);
      std::memset(bytes, 'x', size_t(w));
      bytes[w] = '\t';
      bytes += w + 1;
    }
  }
  Commit(window, length);
  DeleteValues(ctx, 0, 1);
  return kOk;
}

int SetVerticalControls(InterpContext* ctx, SubplotRecord* subplot, const PlotWindow& window) {
  uint8_t truth = 0;
  // Whatever goes wrong with the argument, the caller sees the same kWrongTypeBuiltin, not the
  // status of the failing check.
  if (RefuseObjectArgs(ctx, 1) != kOk || GetBoolArg(ctx, 0, &truth) != kOk)
    return kWrongTypeBuiltin;
  if (const int status = CheckPlotRoom(window, WithSubplotMarker(window, 0) + kObjectHeaderSlots + 1))
    return status;
  if (const int status = BeginFigureObjects(window, subplot)) return status;
  double* object = window.base + *window.fill;
  WriteObjectHeader(object, kVertControlsType, -1, -1, 1);
  object[4] = truth ? 1 : 0;
  Commit(window, 1);
  DeleteValues(ctx, 0, 1);
  return kOk;
}

// The arguments are label, values, ranges, then optionally kind, style and id. Each row of values
// becomes one slider with a thumb per column, and row i takes the next label segment. Options and
// the id are stripped first, as the later depths depend on the final n.
int SliderCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot,
                  const PlotWindow& window) {
  int n = nargin;
  if (const int status = RefuseObjectArgs(ctx, n)) return status;
  if (n < 3) return kTooFewArgin;
  if (const int status = ConvertStringArg(ctx, ArgDepth(n, 0))) return status;
  double id = -1;
  bool named = false;
  if (const int status = ReadPlotCommandHead(ctx, &n, &id, &named, OtherNamedArgs::plotProperties,
                                             kAnyArgs))
    return status;
  if (n == 6) {
    if (const int status = ReadPositionalId(ctx, 0, &id)) return status;
    DeleteValues(ctx, 0, 1);
    --n;
  }
  if (n > 5) return kTooManyArgin;
  if (n < 3) return kTooFewArgin;
  // A fourth argument alone may be either optional one: it is the style if it is an option
  // structure, else it has to be the kind string. With five arguments both are present, the style
  // on top.
  const bool hasStyle = n == 5 || (n == 4 && IsOptionStructure(ctx, 0, PlotPropertyTable));
  const bool hasKind = n == 5 || (n == 4 && !hasStyle);
  StyleRecord* styles = nullptr;
  int styleCount = 0;
  if (hasStyle)
    if (const int status = ReadPlotStyles(ctx, 0, nullptr, &styles, &styleCount)) return status;
  if (hasKind && !IsString(ctx, ArgDepth(n, 3))) return kWrongType;
  PlotMatrix ranges, values;
  if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, 2), &ranges)) return status;
  if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, 1), &values)) return status;
  // Empty ranges are no error: no slider is drawn, but the arguments are still consumed.
  if (ranges.rows == 0 || ranges.columns == 0) {
    DeleteValues(ctx, 0, n);
    return kOk;
  }
  if (ranges.columns != 2) return kBadSize;
  // A single row of ranges serves all sliders; otherwise each slider needs its own row.
  if (values.rows != ranges.rows && ranges.rows != 1) return kIncompatibleSize;
  int labelLength = 0;
  ConvertedBytes(ctx, ArgDepth(n, 0), &labelLength);
  const int64_t p = values.columns;
  // This is an estimate for the whole command; the loop below checks the exact size of every
  // slider before writing it.
  if (const int status = CheckPlotRoom(
          window, WithSubplotMarker(window, 0) + (p + 15) * values.rows + labelLength / 8))
    return status;
  if (const int status = BeginFigureObjects(window, subplot)) return status;

  // Pointers into the stack stay valid from here on: nothing is pushed.
  if (hasStyle) {
    // The address ReadPlotStyles returned is fetched again because the matrix reads came in
    // between; styleCount still holds.
    void* records = nullptr;
    GetBlobArg(ctx, 0, nullptr, nullptr, &records);
    styles = static_cast<StyleRecord*>(records);
  }
  uint16_t* kind = nullptr;
  int kindLength = 0;
  if (hasKind) GetStringArg(ctx, ArgDepth(n, 3), &kind, &kindLength);
  Segments label;
  label.text = ConvertedBytes(ctx, ArgDepth(n, 0), &label.length);
  label.tabs = true;
  int64_t column = 0;
  for (int i = 0; i < values.rows; ++i) {
    const uint8_t* caption = nullptr;
    int captionLength = 0;
    bool tab = false;
    label.Next(&caption, &captionLength, &tab);
    // Seven fixed slots, the value count, p values, p colours, the caption's byte count and its
    // text. With p = 2 the text begins at object + 17.
    const int64_t length = 7 + 1 + 2 * p + 1 + TextSlots(captionLength);
    // A failure here leaves the sliders already committed in the list and the arguments on the
    // stack.
    if (const int status = CheckPlotRoom(window, kObjectHeaderSlots + length)) return status;
    const int range = ranges.rows == 1 ? 0 : i;
    // The kind letters repeat when there are more sliders than letters, and an absent or empty
    // kind gives 0, which selects the linear slider.
    const char letter = kindLength > 0 ? static_cast<char>(kind[i % kindLength]) : 0;
    const int type = letter == 'l' || letter == 'L' ? kLogSliderType : kSliderType;
    double* object = window.base + *window.fill;
    WriteObjectHeader(object, type, id, i + 1, length);
    object[4] = ranges.At(range, 0);
    object[5] = ranges.At(range, 1);
    // A slider sharing its row through tabs stores its column, one alone in its row stores -1. The
    // label "a\tb\nc" gives 0, 2 and -1: the tab after a moves column to 2, the line feed after b
    // resets it to 0.
    object[6] = tab || column > 0 ? static_cast<double>(column) : -1;
    std::fill(object + 7, object + 11, 0.0);
    object[11] = static_cast<double>(p);
    for (int64_t j = 0; j < p; ++j) {
      object[12 + j] = values.At(i, static_cast<int>(j));
      double color = 1;
      if (styleCount > 0) {
        // Styles repeat over the columns, not over the sliders. A default colour is stored here as
        // black, whereas the slot stays 1 when no style was given at all.
        const StyleRecord& style = styles[j % styleCount];
        color = (style.flags & StyleDefaultColor) ? double(kColorBlack)
                : style.color == 1                ? 0
                                                  : double(style.color);
      }
      object[12 + p + j] = color;
    }
    object[12 + 2 * p] = captionLength;
    WriteTextSlots(object + 13 + 2 * p, caption, captionLength);
    Commit(window, length);
    column = tab ? column + 2 : 0;
  }
  DeleteValues(ctx, 0, n);
  return kOk;
}

// A pushbutton takes label and style, a button also states and kind before the style. The number
// of objects is settled first; then each one takes the next label segment and the style of its
// index.
int ButtonCommand(InterpContext* ctx, int nargin, bool pushbutton, SubplotRecord* subplot,
                  const PlotWindow& window) {
  int n = nargin;
  if (const int status = RefuseObjectArgs(ctx, n)) return status;
  double id = -1;
  if (const int status = ReadControlId(ctx, &n, pushbutton ? 3 : 5, false, &id)) return status;
  if (n > (pushbutton ? 2 : 4)) return kTooManyArgin;
  if (n < (pushbutton ? 1 : 2)) return kTooFewArgin;
  if (const int status = ConvertStringArg(ctx, ArgDepth(n, 0))) return status;
  if (!pushbutton)
    if (const int status = ConvertArgToFloat(ctx, ArgDepth(n, 1), false, nullptr)) return status;
  const int styleArg = pushbutton ? 1 : 3;
  // Without a style argument the depth is -1, which makes StyleColorAt fall back to an initialised
  // record.
  const int styleDepth = n > styleArg ? ArgDepth(n, styleArg) : -1;
  if (styleDepth >= 0)
    if (const int status = ConvertStringArg(ctx, styleDepth)) return status;
  int kind = 0;
  if (!pushbutton && n >= 3) {
    if (!IsString(ctx, ArgDepth(n, 2))) return kWrongType;
    uint16_t* chars = nullptr;
    int length = 0;
    GetStringArg(ctx, ArgDepth(n, 2), &chars, &length);
    // An empty kind string counts as no kind and leaves the value for 'b'.
    if (length > 0) {
      switch (chars[0]) {
        case 'b': case 'B': kind = 0; break;
        case 'c': case 'C': kind = 1; break;
        case 'r': case 'R': kind = 2; break;
        default: return kUnknownOption;
      }
    }
  }
  PlotMatrix states;
  if (!pushbutton) {
    if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, 1), &states)) return status;
    // An empty matrix passes whatever its shape; otherwise the states must form one column.
    if (states.rows > 0 && states.columns > 0 && states.columns != 1) return kBadSize;
  }
  const int64_t stateCount = int64_t{states.rows} * states.columns;
  Segments label;
  label.text = ConvertedBytes(ctx, ArgDepth(n, 0), &label.length);
  int64_t segments = 0;
  {
    // Counting runs on a copy, so label.at is still 0 when the drawing loop starts handing out
    // captions.
    Segments count = label;
    while (count.Remains()) {
      const uint8_t* s;
      int c;
      bool tab;
      count.Next(&s, &c, &tab);
      ++segments;
    }
  }
  // Kind 0 ignores the states' values, so the longer of captions and states decides: three
  // captions with one state give three buttons. The other kinds show a state each, so surplus
  // captions are dropped and lacking ones are empty.
  const int64_t objects = kind == 0 ? (pushbutton ? segments : std::max(segments, stateCount))
                                    : stateCount;
  if (!pushbutton)
    if (const int status = CheckPlotRoom(
            window, WithSubplotMarker(window, 0) + 15 * objects + label.length / 8))
      return status;
  if (objects > 0)
    if (const int status = BeginFigureObjects(window, subplot)) return status;
  // The type is computed from kind, so the codes for kinds 1 and 2 must follow kPushButtonType
  // directly.
  const int type = pushbutton ? kPushButtonType : kPushButtonType + kind;
  for (int64_t i = 0; i < objects; ++i) {
    if (pushbutton)
      if (const int status =
              CheckPlotRoom(window, (label.length - label.at) / 8 + 15))
        return status;
    double color = 1;
    if (const int status = StyleColorAt(ctx, styleDepth, static_cast<int>(i), nullptr, &color))
      return status;
    const uint8_t* caption = nullptr;
    int captionLength = 0;
    bool tab = false;
    label.Next(&caption, &captionLength, &tab);
    const int64_t length = 7 + TextSlots(captionLength);
    if (const int status = CheckPlotRoom(window, kObjectHeaderSlots + length)) return status;
    double* object = window.base + *window.fill;
    WriteObjectHeader(object, type, id, static_cast<double>(i + 1), length);
    // For kind 0 the index may run past the states, or there may be none, so states.re must not be
    // read.
    object[4] = kind == 0 ? 0 : states.re[i];
    std::fill(object + 5, object + 9, 0.0);
    object[9] = color;
    object[10] = captionLength;
    WriteTextSlots(object + 11, caption, captionLength);
    Commit(window, length);
  }
  DeleteValues(ctx, 0, n);
  return kOk;
}

// Takes label, item list, selected index and an optional style. The items are walked twice, first
// to size the object and then to copy their bytes, since its length must be known before anything
// is written.
int PopupMenuCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot,
                     const PlotWindow& window) {
  int n = nargin;
  if (const int status = CheckArgSignature(ctx, n, "$Sli[Si")) return status;
  double id = -1;
  if (const int status = ReadControlId(ctx, &n, 5, false, &id)) return status;
  if (n > 4) return kTooManyArgin;
  if (n < 3) return kTooFewArgin;
  double selected = 0;
  if (const int status = GetRealScalarArg(ctx, ArgDepth(n, 2), &selected)) return status;
  int items = 0;
  void* payload = nullptr;
  if (const int status = GetListArg(ctx, ArgDepth(n, 1), &items, &payload)) return status;
  // Written as a negated test so that NaN is refused too. With an empty list no index can pass.
  if (!(selected >= 1 && selected <= items)) return kIndexOutOfRange;
  if (const int status = ConvertText(ctx, ArgDepth(n, 0))) return status;
  const int styleDepth = n == 4 ? 0 : -1;
  if (styleDepth >= 0)
    if (const int status = ConvertText(ctx, styleDepth)) return status;
  double color = 1;
  if (const int status = StyleColorAt(ctx, styleDepth, 0, nullptr, &color)) return status;
  int labelLength = 0;
  ConvertedBytes(ctx, ArgDepth(n, 0), &labelLength);
  if (const int status = CheckPlotRoom(window, WithSubplotMarker(window, 0) + labelLength / 8 + 15))
    return status;

  // The items' bytes, each pushed and converted in turn: first their sizes.
  const int listDepth = ArgDepth(n, 1);
  int64_t itemBytes = 0;
  for (int k = 1; k <= items; ++k) {
    if (const int status = PushListElement(ctx, listDepth, k)) return status;
    int length = 0;
    uint8_t* bytes = nullptr;
    const int status = IsString(ctx, 0) ? ConvertArgToByteString(ctx, 0, false, &bytes, &length)
                                        : kWrongTypeBuiltin;
    // The element is removed before the status is looked at, so that a failure leaves the stack as
    // the command found it; listDepth also holds for the next push only if this one is gone.
    DeleteValues(ctx, 0, 1);
    if (status != kOk) return status;
    itemBytes += length + 1;
    // Checked after every item, so a list that is too long stops early. The 18 slots are the
    // header and the 14 fixed data slots before the text.
    if (CheckPlotRoom(window, WithSubplotMarker(window, 0) + 18 + TextSlots(labelLength + itemBytes)) !=
        kOk)
      return kPlotOverflow;
  }
  if (const int status = BeginFigureObjects(window, subplot)) return status;
  // The label is followed at once by the items, each ending in a NUL. The label "Pick" with items
  // "ab" and "c" gives labelLength 4, itemBytes 3 + 2 = 5 and 9 text bytes.
  const int64_t textBytes = labelLength + itemBytes;
  const int64_t length = 14 + TextSlots(textBytes);
  double* object = window.base + *window.fill;
  WriteObjectHeader(object, kPopupMenuType, id, 0, length);
  object[4] = selected;
  object[5] = -1;
  object[6] = items;
  object[7] = labelLength;
  object[8] = static_cast<double>(itemBytes);
  std::fill(object + 9, object + 17, 0.0);
  object[17] = color;
  double* slots = object + 18;
  ClearTextSlots(slots, textBytes);
  // The label's address is asked for again because elements have been pushed and removed since it
  // was last converted.
  PutBytes(slots, 0, ConvertedBytes(ctx, ArgDepth(n, 0), &labelLength), labelLength);
  int64_t at = labelLength;
  for (int k = 1; k <= items; ++k) {
    // The first pass already pushed and converted every one of these items with success, so the
    // statuses are not tested again.
    PushListElement(ctx, listDepth, k);
    int count = 0;
    uint8_t* bytes = nullptr;
    ConvertArgToByteString(ctx, 0, false, &bytes, &count);
    PutBytes(slots, at, bytes, count);
    at += count + 1;  // the NUL is already there
    DeleteValues(ctx, 0, 1);
  }
  Commit(window, length);
  DeleteValues(ctx, 0, n);
  return kOk;
}

// Takes label, format, values and an optional style, and appends one field per value. Captions,
// formats and styles are advanced together with the value index; an empty matrix appends nothing
// and still consumes the arguments.
int TextFieldCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot,
                     const PlotWindow& window, const StyleRecord* drawStyle) {
  int n = nargin;
  if (const int status = CheckArgSignature(ctx, n, "$SSR[Si")) return status;
  double id = -1;
  if (const int status = ReadControlId(ctx, &n, 5, false, &id)) return status;
  if (n > 4) return kTooManyArgin;
  if (n < 3) return kTooFewArgin;
  if (const int status = ConvertText(ctx, ArgDepth(n, 0))) return status;
  if (const int status = ConvertText(ctx, ArgDepth(n, 1))) return status;
  const int styleDepth = n == 4 ? 0 : -1;
  if (styleDepth >= 0)
    if (const int status = ConvertText(ctx, styleDepth)) return status;
  constexpr int kMostItems = 64;
  FormatItem items[kMostItems];
  int itemCount = 0;
  int formatLength = 0;
  const uint8_t* format = ConvertedBytes(ctx, ArgDepth(n, 1), &formatLength);
  if (const int status = ParseFieldFormat(format, formatLength, items, kMostItems, &itemCount))
    return status;
  PlotMatrix values;
  if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, 2), &values)) return status;
  const int64_t count = int64_t{values.rows} * values.columns;
  Segments label;
  label.text = ConvertedBytes(ctx, ArgDepth(n, 0), &label.length);
  label.tabs = true;
  int64_t column = 0;
  bool previousTab = false;
  for (int64_t i = 0; i < count; ++i) {
    if (const int status =
            CheckPlotRoom(window, WithSubplotMarker(window, 0) + (label.length - label.at) / 8 + 16))
      return status;
    double color = 1;
    if (const int status = StyleColorAt(ctx, styleDepth, static_cast<int>(i), drawStyle, &color))
      return status;
    const uint8_t* caption = nullptr;
    int captionLength = 0;
    bool tab = false;
    label.Next(&caption, &captionLength, &tab);
    // The tab that ended the previous caption decides this field's column: "a\tb\nc" gives 0, 2
    // and 0. Unlike a slider, a field alone in its row stores 0.
    if (i > 0) column = previousTab ? column + 2 : 0;
    previousTab = tab;
    // With "%d%x" and three values the conversions are d, x and d.
    const FormatItem& item = items[i % itemCount];
    char formatted[32];
    int written = 0;
    FormatDoubleByConversion(formatted, &written, values.re[i], item.precision, item.conversion,
                             0, false, false, false, false, false, 15);
    written = std::clamp(written, 0, 15);
    // Room for the caption, a NUL, at most 15 characters of the number and at least two more NUL
    // bytes; the clamp above keeps written within that share.
    const int64_t textLength = int64_t{captionLength} + 18;
    const int64_t length = 9 + TextSlots(textLength);
    if (const int status = CheckPlotRoom(window, WithSubplotMarker(window, 0) + kObjectHeaderSlots + length))
      return status;
    // Called inside the loop, which is why the room checks of each pass count the subplot marker
    // again.
    if (const int status = BeginFigureObjects(window, subplot)) return status;
    double* object = window.base + *window.fill;
    WriteObjectHeader(object, kTextFieldType, id, static_cast<double>(i + 1), length);
    std::fill(object + 4, object + 8, 0.0);
    object[8] = static_cast<double>(column);
    object[9] = values.re[i];
    object[10] = color;
    const char radix = item.conversion;
    // The number base goes with the value, so it follows the conversion letter: 8 for o, 16 for x
    // and X, 10 for the rest.
    object[11] = radix == 'o' ? 8 : radix == 'x' || radix == 'X' ? 16 : 10;
    object[12] = static_cast<double>(textLength);
    double* slots = object + 13;
    ClearTextSlots(slots, textLength);
    PutBytes(slots, 0, caption, captionLength);
    // Starting one byte past the caption leaves a zero byte that separates the two strings.
    PutBytes(slots, captionLength + 1, reinterpret_cast<const uint8_t*>(formatted), written);
    Commit(window, length);
  }
  DeleteValues(ctx, 0, n);
  return kOk;
}

}  // namespace oxe
