// Font records from font-options structures, and options structures that
// describe style and font records.
#include <cstring>
#include <initializer_list>

#include "engine/arguments/args.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "figures/styles.h"

namespace oxe {

namespace {

// The first `room` bytes of the UTF-8 form of a string, cut before a
// character that would not fit whole.
int Utf8Prefix(const uint16_t* chars, int length, char* out, int room) {
  int n = 0;
  for (int k = 0; k < length; ++k) {
    const uint16_t c = chars[k];
    const int width = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    // Stops at the first character that does not fit instead of trying shorter ones behind it, so
    // the result is a true prefix. No terminator is written.
    if (n + width > room) break;
    if (width == 1) {
      out[n++] = char(c);
    } else if (width == 2) {
      // The lead byte takes the high bits and the next byte the low six: 0xE9 becomes C3 A9.
      out[n++] = char(0xC0 | c >> 6);
      out[n++] = char(0x80 | (c & 0x3F));
    } else {
      out[n++] = char(0xE0 | c >> 12);
      out[n++] = char(0x80 | ((c >> 6) & 0x3F));
      out[n++] = char(0x80 | (c & 0x3F));
    }
  }
  return n;
}

}  // namespace

// Fills a local record and copies it out at the end, so *font is untouched on failure. Absent
// fields keep the defaults: empty name, size 0, no flags.
int ReadFontOptions(InterpContext* ctx, int depth, FontRecord* font) {
  FontRecord f{};
  f.color = kColorBlack;
  int s = kOk;
  const int fontField = FindIdentifier(ctx, "Font", -1);
  if (fontField != 0) {
    s = PushStructArrayField(ctx, depth, 1, fontField);
    if (s == kOk) {
      uint16_t* chars = nullptr;
      int length = 0;
      s = GetStringArg(ctx, 0, &chars, &length);
      // One byte less than the array is offered; as f starts zeroed, the name stays terminated.
      if (s == kOk) Utf8Prefix(chars, length, f.name, int(sizeof f.name) - 1);
      // The pushed field goes whether or not it was a string, so the stack is level again before
      // any return.
      DeleteValues(ctx, 0, 1);
    }
    if ((s = AbsentFieldOk(s))) return s;
  }
  struct FlagField {
    const char* name;
    uint8_t flag;
  };
  for (const FlagField b : {FlagField{"Bold", FontBold}, FlagField{"Italic", FontItalic},
                            FlagField{"Underline", FontUnderline},
                            FlagField{"Outline", FontOutline}}) {
    // Reset for each option, so an absent one sets no flag.
    bool truth = false;
    if ((s = AbsentFieldOk(ReadBoolOption(ctx, depth, 1, FindIdentifier(ctx, b.name, -1), false, &truth))))
      return s;
    if (truth) f.flags |= b.flag;
  }
  if ((s = AbsentFieldOk(ReadRealOption(ctx, depth, 1, FindIdentifier(ctx, "Size", -1), 0, &f.size))))
    return s;
  bool given = false;
  if ((s = AbsentFieldOk(ReadColorOption(ctx, depth, 1, FindIdentifier(ctx, "Color", -1), &f.color,
                                  &given))))
    return s;
  // Separates a colour that was never given from a chosen black; FontToOptions then leaves the
  // Color field out.
  if (!given) f.flags |= FontNoColor;
  *font = f;
  return kOk;
}

// --- Options structures ------------------------------------------------------------------

namespace {

// Adds the value just pushed (status `pushed`) under `name` to the structure
// below it; on any failure the structure is left as it was.
int AddField(InterpContext* ctx, const char* name, int pushed) {
  // Taking the push status as an argument lets the setters pass their push call directly. A failed
  // push left no value, so there is nothing to remove.
  if (pushed != kOk) return pushed;
  int id = 0;
  int status = InternIdentifier(ctx, name, -1, kMaxNameLength, &id);
  if (status != kOk) {
    DeleteValues(ctx, 0, 1);
    return status;
  }
  status = AppendStructField(ctx, id);
  // A second delete after kBadArg would remove the structure itself.
  if (status != kOk && status != kBadArg) DeleteValues(ctx, 0, 1);  // kBadArg popped it
  return status;
}

}  // namespace

int SetBoolField(InterpContext* ctx, const char* name, bool value) {
  return AddField(ctx, name, PushLogicalScalar(ctx, value));
}

int SetStringField(InterpContext* ctx, const char* name, const char* text, int length) {
  return AddField(ctx, name, PushUtf8String(ctx, length, text));
}

int SetRealField(InterpContext* ctx, const char* name, double value) {
  return AddField(ctx, name, PushRealScalar(ctx, value));
}

// Opaque colours with a known name are stored as that name, others as a uint8 row of three values,
// or four when alpha is not 255.
int SetColorField(InterpContext* ctx, const char* name, uint32_t color) {
  const uint8_t alpha = uint8_t(color >> 24);
  if (const char* colorName = alpha == 0xFF ? ColorName(color) : nullptr)
    return SetStringField(ctx, name, colorName, -1);
  const int count = alpha == 0xFF ? 3 : 4;
  const int32_t dims[2] = {1, count};
  void* elements = nullptr;
  const int pushed = PushIntegerArray(ctx, 2, dims, 1, true, &elements);
  // Relies on little-endian order with red in the lowest byte: 0x80FF0000 gives 0, 0, 255, 128.
  // For an opaque colour the count of 3 drops the alpha byte.
  if (pushed == kOk) std::memcpy(elements, &color, size_t(count));  // bytes r, g, b, a
  return AddField(ctx, name, pushed);
}

namespace {

int SetEmptyField(InterpContext* ctx, const char* name) {
  return AddField(ctx, name, PushEmptyMatrix(ctx));
}

// Pops the partial structure when a field could not be added.
int Finish(InterpContext* ctx, int status) {
  // AddField removes its own value on failure, so the structure is on top here and one delete
  // restores the stack.
  if (status != kOk) DeleteValues(ctx, 0, 1);
  return status;
}

}  // namespace

// Builds the structure field by field, with s carrying the first failure past all later steps to
// Finish. Flags that are not set are left out instead of being written as false.
int StyleToOptions(InterpContext* ctx, const StyleRecord* style) {
  const StyleRecord r = *style;
  if (const int status = PushEmptyStruct(ctx)) return status;
  int s = kOk;
  const bool fill = r.flags & StyleFill;
  const char lineText = r.lineStyle == 0 ? ' ' : char(r.lineStyle);
  const char markerText = char(r.marker);
  if (!s && (r.flags & StyleArrowEnd)) s = SetBoolField(ctx, "ArrowEnd", true);
  if (!s && (r.flags & StyleArrowStart)) s = SetBoolField(ctx, "ArrowStart", true);
  if (!s) s = SetColorField(ctx, "Color", r.color);
  if (!s && fill) s = SetBoolField(ctx, "Fill", true);
  if (!s && fill) s = SetColorField(ctx, "FillColor", r.fillColor);
  // A filled shape without an outline gets no LineStyle, while an unfilled one always does, a
  // blank standing for no line.
  if (!s && (!fill || (r.lineStyle != 0 && r.lineStyle != ' ')))
    s = SetStringField(ctx, "LineStyle", &lineText, 1);
  // Widths and sizes are kept in millionths, so 1500000 is written as 1.5.
  if (!s && r.lineWidth != 0) s = SetRealField(ctx, "LineWidth", r.lineWidth * 1e-6);
  if (!s && r.marker != 0) {
    s = SetStringField(ctx, "Marker", &markerText, 1);
    if (!s && !(r.flags & StyleDefaultColor)) {
      s = SetColorField(ctx, "MarkerEdgeColor", r.markerEdgeColor);
      if (!s) s = SetColorField(ctx, "MarkerFaceColor", r.markerFaceColor);
    }
  }
  // The size applies to markers and arrow heads alike, so it is left out when the style has
  // neither.
  const bool hasHead = r.marker != 0 || (r.flags & (StyleArrowStart | StyleArrowEnd));
  if (!s && r.markerSize != 0 && hasHead) s = SetRealField(ctx, "Size", r.markerSize * 1e-6);
  if (!s && (r.flags & StyleStairs)) s = SetBoolField(ctx, "Stairs", true);
  if (!s && (r.flags & StyleStems)) s = SetBoolField(ctx, "Stems", true);
  return Finish(ctx, s);
}

int FontToOptions(InterpContext* ctx, const FontRecord* font) {
  const FontRecord f = *font;
  if (const int status = PushEmptyStruct(ctx)) return status;
  // The bounded length also copes with a name that fills the array without a terminator.
  const int nameLength = int(strnlen(f.name, sizeof f.name));
  int s = SetStringField(ctx, "Font", f.name, nameLength);
  // A size of 0, which ReadFontOptions leaves when none is given, is written as an empty matrix.
  if (!s) s = f.size != 0 ? SetRealField(ctx, "Size", f.size) : SetEmptyField(ctx, "Size");
  // Bold, Italic and Underline are written even when false, Outline only when set.
  if (!s) s = SetBoolField(ctx, "Bold", f.flags & FontBold);
  if (!s) s = SetBoolField(ctx, "Italic", f.flags & FontItalic);
  if (!s) s = SetBoolField(ctx, "Underline", f.flags & FontUnderline);
  if (!s && (f.flags & FontOutline)) s = SetBoolField(ctx, "Outline", true);
  if (!s && !(f.flags & FontNoColor)) s = SetColorField(ctx, "Color", f.color);
  return Finish(ctx, s);
}

}  // namespace oxe
