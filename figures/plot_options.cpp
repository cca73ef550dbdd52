// Plot-options structures and style arguments: recognising them, reading
// their fields into style and font records, and describing records as
// structures again.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/arguments/args.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/options/options.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"
#include "figures/styles.h"

namespace oxe {

// Names are compared whole, and the row with a null text ends the table. Letter 0 stands for no
// line.
const OptionLetter LineStyleNameTable[] = {
    {"", 0}, {" ", 0}, {"_", '_'}, {"-", '-'}, {":", ':'}, {"!", '!'}, {nullptr, 0}};

// Several spellings may share a letter: "[" and "[]" both give '['.
const OptionLetter MarkerNameTable[] = {
    {"", 0},     {".", '.'}, {"o", 'o'}, {"x", 'x'}, {"+", '+'},  {"*", '*'},  {"^", '^'},
    {"v", 'v'},  {"<", '<'}, {">", '>'}, {"[", '['}, {"<>", 'd'}, {"[]", '['}, {nullptr, 0}};

namespace {

bool IsPlotPropertyName(const char* text, int length) {
  return FindOption(PlotPropertyTable, text, length) >= 0;
}

// --- Recognition on element records -------------------------------------------------

const unsigned char* NextElement(const unsigned char* record) {
  // The size counts 8-byte units after a 16-byte header, so a size of 3 puts the next record 40
  // bytes on.
  int32_t size;
  std::memcpy(&size, record + 4, 4);
  return record + 16 + 8 * int64_t{size};
}

// Nesting of lists inside lists is bounded by the stack's size, but a bound
// keeps a hostile value from exhausting the machine stack.
constexpr int kMaxOptionNesting = 64;

// Decides by content: character data passes, a structure passes when every field name is a plot
// property, and any other list is judged by its first element alone, recursively. Whatever cannot
// be decoded is no plot option rather than an error.
bool IsPlotOptionsValue(InterpContext* ctx, const ValueEntry& entry, const void* payload,
                        int nesting) {
  if (IsBlob(entry.flags)) return entry.aux == BLOB_CHAR;
  if (!IsListFamily(entry.flags) || nesting > kMaxOptionNesting) return false;
  ListShape shape;
  if (DecodeListShape(&entry, payload, '?', &shape) != kOk) return false;
  if (entry.aux == LIST_STRUCT || entry.aux == LIST_STRUCT_ARRAY) {
    // The loop below reads one record per field, so there must be at least that many.
    if (shape.fieldCount < 1 || shape.records < shape.fieldCount) return false;
    const unsigned char* field = shape.first;
    for (int i = 0; i < shape.fieldCount; ++i, field = NextElement(field)) {
      const char* text = nullptr;
      int length = 0;
      if (GetIdentifierText(ctx, ReadElementHeader(field).name, &text, &length) != kOk) return false;
      if (!IsPlotPropertyName(text, length)) return false;
    }
    return true;
  }
  if (shape.numel < 1) return false;
  const ListElementHeader h = ReadElementHeader(shape.first);
  const ValueEntry element{h.flags, h.size, h.aux};
  // The element's payload begins right after its 16-byte header.
  return IsPlotOptionsValue(ctx, element, shape.first + 16, nesting + 1);
}

}  // namespace

bool IsPlotOptionsArg(InterpContext* ctx, int depth) {
  const ValueEntry entry = *EntryAtDepth(ctx, depth);
  return IsPlotOptionsValue(ctx, entry, PayloadAtDepth(ctx, depth), 0);
}

// --- Field readers ---------------------------------------------------------------------

namespace {

int FieldId(InterpContext* ctx, const char* name) { return FindIdentifier(ctx, name, -1); }

// Pushes the field's value; 39 when the structure has no such field.
int PushOption(InterpContext* ctx, int depth, int element, int field) {
  // A name that was never interned gets the same status as a missing field, so callers handle both
  // alike.
  if (field == 0) return kUndefinedField;
  return PushStructArrayField(ctx, depth, element, field);
}

void PopOption(InterpContext* ctx) { DeleteValues(ctx, 0, 1); }

// An empty numeric array as a field value means "not given", and the readers below then keep their
// fallback.
bool IsEmptyNumeric(InterpContext* ctx) {
  int ndims = 0, numel = 0;
  int32_t dims[16];
  double *re = nullptr, *im = nullptr;
  return !IsString(ctx, 0) && GetDoubleArrayArg(ctx, 0, &ndims, dims, &numel, &re, &im) == kOk &&
         numel == 0;
}

// Integer number of millionths of a size given in window units; sizes that
// no int32 can hold saturate.
int32_t Millionths(double value) {
  const double scaled = value * 1e6;
  // Only NaN differs from itself; it becomes 0.
  if (!(scaled == scaled)) return 0;
  // Saturates before the cast, which is undefined outside the int32 range: 3000 gives 3e9 and so
  // INT32_MAX. Within range the cast truncates, 2.5 giving 2500000.
  if (scaled >= 2147483647.0) return INT32_MAX;
  if (scaled <= -2147483648.0) return INT32_MIN;
  return int32_t(scaled);
}

}  // namespace

// Looks the field's text up in a table and stores its letter. An empty text may store a letter but
// does not count as given, whereas a single blank in the line style table does, with letter 0:
// that is how a line is switched off explicitly. On any error both outputs keep their values.
int ReadCharOption(InterpContext* ctx, int depth, int element, int field,
                   const OptionLetter* table, uint8_t* letter, bool* given) {
  if (const int status = PushOption(ctx, depth, element, field)) return status;
  int status = kOk;
  bool found = false;
  uint8_t value = 0;
  int textLength = 0;
  if (IsString(ctx, 0)) {
    uint16_t* chars = nullptr;
    GetStringArg(ctx, 0, &chars, &textLength);
    // Unknown until a row matches.
    status = kUnknownOption;
    for (const OptionLetter* row = table; row->text != nullptr && !found; ++row) {
      const int n = int(std::strlen(row->text));
      if (n != textLength) continue;
      bool same = true;
      for (int k = 0; k < n && same; ++k) same = chars[k] == uint8_t(row->text[k]);
      if (same) {
        found = true;
        value = row->letter;
        status = kOk;
      }
    }
  } else if (!IsEmptyNumeric(ctx)) {
    status = kWrongType;
  }
  // The pushed value is removed on success and failure alike, so the caller's depths remain valid.
  PopOption(ctx);
  if (status == kOk) {
    if (letter && found) *letter = value;
    if (given) *given = found && textLength > 0;
  }
  return status;
}

// An empty numeric value yields the fallback, and text is refused instead of being tested for
// truth. The output is written on success only.
int ReadBoolOption(InterpContext* ctx, int depth, int element, int field, bool fallback,
                   bool* value) {
  if (const int status = PushOption(ctx, depth, element, field)) return status;
  bool result = fallback;
  int status = kOk;
  if (!IsEmptyNumeric(ctx)) {
    uint8_t truth = 0;
    status = IsString(ctx, 0) ? kWrongType : GetBoolArg(ctx, 0, &truth);
    result = truth != 0;
  }
  PopOption(ctx);
  if (status == kOk && value) *value = result;
  return status;
}

int ReadRealOption(InterpContext* ctx, int depth, int element, int field, double fallback,
                   double* value) {
  if (const int status = PushOption(ctx, depth, element, field)) return status;
  double result = fallback;
  int status = kOk;
  int ndims = 0, numel = 0;
  int32_t dims[16];
  double *re = nullptr, *im = nullptr;
  // Text, logicals and whatever does not read as a double array get a second chance as a real
  // scalar; every failure there is reported as kWrongType. A double array with several elements is
  // kUnknownOption instead, and an empty one keeps the fallback.
  if (IsString(ctx, 0) || IsLogical(ctx, 0) ||
      GetDoubleArrayArg(ctx, 0, &ndims, dims, &numel, &re, &im) != kOk) {
    status = GetRealScalarArg(ctx, 0, &result) == kOk ? kOk : kWrongType;
  } else if (numel > 1) {
    status = kUnknownOption;
  } else if (numel == 1) {
    result = re[0];
  }
  PopOption(ctx);
  if (status == kOk && value) *value = result;
  return status;
}

int ReadColorOption(InterpContext* ctx, int depth, int element, int field, uint32_t* color,
                    bool* given) {
  if (const int status = PushOption(ctx, depth, element, field)) return status;
  bool wasGiven = false;
  uint32_t c = 0;
  const int status = GetColorArg(ctx, &c, &wasGiven);
  if (status != kOk) {
    // Popped on failure only: on success GetColorArg is relied on to have taken the value off the
    // stack.
    PopOption(ctx);
    return status;
  }
  if (wasGiven && color) *color = c;
  if (given) *given = wasGiven;
  return kOk;
}

// --- Style records from options ------------------------------------------------------

namespace {

// Identifiers of the plot properties (0 for a name never interned, which no
// structure can then hold), looked up once per read.
struct PlotFieldIds {
  // Looked up once and shared by all elements of a structure array, which saves a search by name
  // for every field of every element.
  int marker, lineWidth, lineStyle, stairs, fill, stems, arrowEnd, arrowStart, size, fillColor,
      color, markerEdgeColor, markerFaceColor;
  explicit PlotFieldIds(InterpContext* ctx)
      : marker(FieldId(ctx, "Marker")),
        lineWidth(FieldId(ctx, "LineWidth")),
        lineStyle(FieldId(ctx, "LineStyle")),
        stairs(FieldId(ctx, "Stairs")),
        fill(FieldId(ctx, "Fill")),
        stems(FieldId(ctx, "Stems")),
        arrowEnd(FieldId(ctx, "ArrowEnd")),
        arrowStart(FieldId(ctx, "ArrowStart")),
        size(FieldId(ctx, "Size")),
        fillColor(FieldId(ctx, "FillColor")),
        color(FieldId(ctx, "Color")),
        markerEdgeColor(FieldId(ctx, "MarkerEdgeColor")),
        markerFaceColor(FieldId(ctx, "MarkerFaceColor")) {}
};

// Overlays one structure element on the base style already in the record. The order of the reads
// matters: later properties override what earlier ones implied, and colours fall back on colours
// settled before them. On an error the record is left half changed, so the caller discards it.
int ReadStyleElement(InterpContext* ctx, const PlotFieldIds& ids, int depth, int e,
                     StyleRecord* r) {
  uint8_t letter = 0;
  bool given = false, truth = false;
  double real = 0;
  int s;
  if ((s = AbsentFieldOk(ReadCharOption(ctx, depth, e, ids.marker, MarkerNameTable, &letter,
                                 &given))))
    return s;
  // A marker alone means no line; a positive LineWidth or a LineStyle read below can bring the
  // line back.
  if (given) r->marker = letter, r->lineStyle = 0;
  real = 0;
  if ((s = AbsentFieldOk(ReadRealOption(ctx, depth, e, ids.lineWidth, 0, &real)))) return s;
  // Written even when the field is absent, as 0, so the base style's width does not carry over.
  // The marker size below behaves the same.
  r->lineWidth = Millionths(real);
  // A width without any line style implies a solid-type line '_', unless LineStyle then says
  // otherwise.
  if (real > 0 && r->lineStyle == 0) r->lineStyle = '_';
  given = false;
  if ((s = AbsentFieldOk(ReadCharOption(ctx, depth, e, ids.lineStyle, LineStyleNameTable,
                                 &letter, &given))))
    return s;
  if (given) r->lineStyle = letter;
  struct FlagField {
    int id;
    uint8_t flag;
  };
  for (const FlagField f : {FlagField{ids.stairs, StyleStairs}, FlagField{ids.fill, StyleFill}}) {
    truth = false;
    if ((s = AbsentFieldOk(ReadBoolOption(ctx, depth, e, f.id, false, &truth)))) return s;
    // These two flags are set or cleared, so an absent field also removes the base's flag; the
    // stems and arrow flags below are only ever added.
    if (truth) r->flags |= f.flag; else r->flags &= uint8_t(~f.flag);
  }
  truth = false;
  if ((s = AbsentFieldOk(ReadBoolOption(ctx, depth, e, ids.stems, false, &truth)))) return s;
  if (truth) {
    r->flags |= StyleStems;
    // Stems need a marker and a line, so the defaults fill in whichever is still 0 after the reads
    // above.
    if (r->marker == 0) r->marker = 'o';
    if (r->lineStyle == 0) r->lineStyle = '_';
  }
  for (const FlagField f :
       {FlagField{ids.arrowEnd, StyleArrowEnd}, FlagField{ids.arrowStart, StyleArrowStart}}) {
    truth = false;
    if ((s = AbsentFieldOk(ReadBoolOption(ctx, depth, e, f.id, false, &truth)))) return s;
    if (truth) r->flags |= f.flag;
  }
  real = 0;
  if ((s = AbsentFieldOk(ReadRealOption(ctx, depth, e, ids.size, 0, &real)))) return s;
  r->markerSize = Millionths(real);
  uint32_t color = 0;
  given = false;
  if ((s = AbsentFieldOk(ReadColorOption(ctx, depth, e, ids.fillColor, &color, &given))))
    return s;
  if (given) {
    r->fillColor = color;
    // A fill colour implies filling, even when Fill was given as false, because it is read later.
    r->flags = uint8_t((r->flags | StyleFill) & ~StyleDefaultColor);
  }
  given = false;
  if ((s = AbsentFieldOk(ReadColorOption(ctx, depth, e, ids.color, &color, &given)))) return s;
  if (given) {
    r->color = color;
    r->flags &= uint8_t(~StyleDefaultColor);
  } else if (r->flags & StyleFill) {
    r->color = r->fillColor;
    r->lineStyle = '_';
    r->flags &= uint8_t(~StyleBold);
  }
  given = false;
  if ((s = AbsentFieldOk(ReadColorOption(ctx, depth, e, ids.markerEdgeColor,
                                  &r->markerEdgeColor, &given))))
    return s;
  // Falls back on the line colour, which therefore has to be final by now.
  if (given) r->flags &= uint8_t(~StyleDefaultColor); else r->markerEdgeColor = r->color;
  given = false;
  if ((s = AbsentFieldOk(ReadColorOption(ctx, depth, e, ids.markerFaceColor,
                                  &r->markerFaceColor, &given))))
    return s;
  if (given) {
    r->flags &= uint8_t(~StyleDefaultColor);
  } else {
    // An absent face colour is recorded as white together with a flag, which tells it apart from
    // white given explicitly.
    r->markerFaceColor = kColorWhite;
    r->flags |= StyleNoMarkerFace;
  }
  return kOk;
}

// Moves the top value (the style blob) in place of the argument at `depth`
// (counted before the blob was pushed) and drops the argument.
void ReplaceArgumentByTop(InterpContext* ctx, int depth) {
  // For depth 2 the stack A b c blob becomes A blob b c; A, now at depth 3, is then deleted and
  // the blob sits where A was. The arguments above keep their order.
  RollValues(ctx, depth + 1, depth);
  DeleteValues(ctx, depth + 1, 1);
}

// Fetches the address anew at each call, so that none is held while values are pushed or deleted.
StyleRecord* BlobRecords(InterpContext* ctx, int depth = 0) {
  void* payload = nullptr;
  GetBlobArg(ctx, depth, nullptr, nullptr, &payload);
  return static_cast<StyleRecord*>(payload);
}

// Turns a style string into a blob of records in its place. The text is parsed once without output
// to find errors and then again into the blob, so a bad string leaves the argument untouched.
int ReadStringStyles(InterpContext* ctx, int depth, const StyleRecord* defaults, int* count) {
  uint16_t* chars = nullptr;
  int length = 0;
  if (const int status = GetStringArg(ctx, depth, &chars, &length)) return status;
  // The narrowed text lies at the far end of the free data space, beyond the
  // blob pushed below (at most one record per character).
  const int textUnits = (length + 7) / 8;
  int freeBytes = 0;
  void* freeStart = nullptr;
  GetFreeDataSpace(ctx, &freeBytes, &freeStart);
  // Reserves the worst case of one 28-byte record per character beside the text. For 10 characters
  // that is 16 + 280 + 64 = 360 bytes, computed in 64 bits so that a long string cannot wrap.
  if (int64_t{freeBytes} < 8 * int64_t{textUnits} + 28 * int64_t{length} + 64) return kDataOverflow;
  void* scratch = nullptr;
  if (const int status = GetScratchSpace(ctx, textUnits, &scratch)) return status;
  char* text = static_cast<char*>(scratch);
  // Characters beyond 8 bits are no style letters: they become a byte that
  // no table knows, so that they never alias an ASCII letter.
  for (int k = 0; k < length; ++k) text[k] = chars[k] < 128 ? char(chars[k]) : char(0x7F);
  int n = 0;
  if (const int status = CountStyles(text, length, &n)) return status;
  // Checked whole before anything is pushed, then written into the blob.
  if (const int status = GetAllStylesFromString(text, length, defaults, nullptr)) return status;
  // The 28 bytes per record must equal the size of StyleRecord, as the records are written through
  // a StyleRecord pointer.
  if (const int status = PushBlob(ctx, BLOB_WORK, 28 * n, nullptr)) return status;
  // The status can be ignored, because the same text has just passed with the same defaults.
  GetAllStylesFromString(text, length, defaults, BlobRecords(ctx));
  ReplaceArgumentByTop(ctx, depth);
  *count = n;
  return kOk;
}

}  // namespace

// Accepts a style string, a structure or structure array, or a list of structures, and leaves a
// blob of records at the same depth. Temporaries lie above the arguments until the final swap, so
// an error only has to delete them for the original argument to remain.
int ReadPlotStyles(InterpContext* ctx, int depth, const StyleRecord* defaults,
                   StyleRecord** styles, int* count) {
  int n = 0;
  if (IsString(ctx, depth)) {
    if (const int status = ReadStringStyles(ctx, depth, defaults, &n)) return status;
  } else {
    int source = depth;
    bool copied = false;
    if (IsListOrCell(ctx, depth)) {
      ListShape list;
      if (GetListShapeArg(ctx, depth, 'c', &list) == kOk && list.numel == 0) {
        // No structures, no styles (the conversion would give one empty
        // structure).
        if (const int status = PushBlob(ctx, BLOB_WORK, 0, nullptr)) return status;
        ReplaceArgumentByTop(ctx, depth);
        if (styles) *styles = BlobRecords(ctx, depth);
        if (count) *count = 0;
        return kOk;
      }
      // The conversion works on a copy, so the caller's list survives a failure.
      if (const int status = DuplicateValues(ctx, depth, 1)) return status;
      if (const int status = ListToStructArray(ctx)) {
        DeleteValues(ctx, 0, 1);
        return status;
      }
      // From here on the structure array is the copy on top, not the argument.
      source = 0;
      copied = true;
    } else if (!IsStruct(ctx, depth)) {
      return kWrongType;
    }
    ListShape shape;
    if (const int status = GetListShapeArg(ctx, source, 's', &shape)) {
      if (copied) DeleteValues(ctx, 0, 1);
      return status;
    }
    // One record per structure; an empty structure array gives an empty blob and a count of 0.
    n = shape.numel;
    if (const int status = PushBlob(ctx, BLOB_WORK, 28 * n, nullptr)) {
      if (copied) DeleteValues(ctx, 0, 1);
      return status;
    }
    const PlotFieldIds ids(ctx);
    // Elements count from 1, records from 0. Each record starts from the defaults again, so
    // nothing leaks from one element into the next.
    for (int e = 1; e <= n; ++e) {
      StyleRecord r;
      if (defaults) r = *defaults; else InitStyleRecord(&r);
      // One deeper than before, since the blob now lies on top of the source.
      if (const int status = ReadStyleElement(ctx, ids, source + 1, e, &r)) {
        // Drops the half-filled blob, and the converted copy beneath it if there is one.
        DeleteValues(ctx, 0, copied ? 2 : 1);
        return status;
      }
      std::memcpy(BlobRecords(ctx) + (e - 1), &r, sizeof r);
    }
    // The copy lies directly under the blob; removing it first restores the depth that
    // ReplaceArgumentByTop expects, with just the blob pushed.
    if (copied) DeleteValues(ctx, 1, 1);
    ReplaceArgumentByTop(ctx, depth);
  }
  void* payload = nullptr;
  // Looked up after the swap, because the blob now sits at the argument's depth instead of on top.
  GetBlobArg(ctx, depth, nullptr, nullptr, &payload);
  if (styles) *styles = static_cast<StyleRecord*>(payload);
  if (count) *count = n;
  return kOk;
}

}  // namespace oxe
