// Styles and colours of figure elements: the style record every graphics
// object carries, the font record of figure text, the default figure styles,
// colour values and names, style strings ('r-', 'bo,g:'), colour arguments,
// plot-options structures and the encoding of a style into an object's eight
// style slots.
//
// Colours are 32-bit words 0xAABBGGRR: red in the low byte, alpha 0xFF opaque.
// Every operation that returns a status returns 0 on success; the ones that
// read the value stack leave it as it was when they fail.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/status.h"

namespace oxe {

struct InterpContext;

// --- Records ----------------------------------------------------------------------

enum StyleFlags : uint8_t {
  StyleDefaultColor = 1,   // no colour given: the renderer's default style supplies it
  StyleBold = 2,           // upper-case colour letter: default-width lines drawn thicker
  StyleFill = 4,
  StyleArrowStart = 8,
  StyleArrowEnd = 16,
  StyleStems = 32,
  StyleStairs = 64,
  StyleNoMarkerFace = 128,  // no face colour given: arrow heads are drawn open
};

// Stored byte for byte in figure style tables and state images.
#pragma pack(push, 1)
struct StyleRecord {
  int32_t lineWidth;   // millionths of a window unit; 0 = device default
  int32_t markerSize;  // millionths; 0 = default (8 for markers, 6 for arrow heads)
  uint8_t lineStyle;   // '_' '-' ':' '!' 'n' or 0 (no line)
  uint8_t marker;      // '.' 'o' 'x' '+' '*' '^' 'v' '<' '>' 'd' '[' or 0
  uint8_t flags;       // StyleFlags
  uint8_t reserved;
  uint32_t color;
  uint32_t fillColor;
  uint32_t markerEdgeColor;
  uint32_t markerFaceColor;
};

enum FontFlags : uint8_t {
  FontBold = 1,
  FontItalic = 2,
  FontUnderline = 4,
  FontNoColor = 0x40,
  FontOutline = 0x80,
};

struct FontRecord {
  char name[32];  // at most 31 characters and a NUL; empty = device default
  double size;    // 0 = device default
  uint32_t color;
  uint8_t flags;  // FontFlags
  uint8_t reserved[3];
};

// A status of reading an option field: an absent field (39) keeps the
// default and reads as success; every other failure ends the reading.
inline int AbsentFieldOk(int status) { return status == kUndefinedField ? kOk : status; }

inline constexpr int kFigureStyleCount = 10;
inline constexpr int kFigureFontCount = 5;
struct FigureStyleTable {
  StyleRecord styles[kFigureStyleCount];  // "draw" ... "scaleoverview"
  FontRecord fonts[kFigureFontCount];     // "titlefont" ... "controlfont"
};
#pragma pack(pop)
static_assert(sizeof(StyleRecord) == 28);
static_assert(sizeof(FontRecord) == 48);
static_assert(sizeof(FigureStyleTable) == 520);
static_assert(offsetof(FigureStyleTable, fonts) == 280);

inline constexpr uint32_t kColorBlack = 0xFF000000u;
inline constexpr uint32_t kColorWhite = 0xFFFFFFFFu;

void InitStyleRecord(StyleRecord* style);
void InitFontRecord(FontRecord* font);
// The table every new framework context starts from.
void CopyDefaultFigureStyles(FigureStyleTable* destination);
// Names of the table's entries, in order ("draw" ... "controlfont").
const char* FigureStyleName(int index);
const char* FigureFontName(int index);

// --- Style strings ----------------------------------------------------------------

// Number of styles of a style string; 108 for a leading comma or a malformed
// hexadecimal colour.
int CountStyles(const char* text, int length, int* count);
// index -1 counts (count may be null); index i >= 0 applies style i to *style.
int ParseStyleString(const char* text, int length, int index, int* count, StyleRecord* style);
// *out starts as the default (or InitStyleRecord when defaults is null); style
// i mod n of the text's n styles is applied; an empty text leaves the default.
int GetStyleFromString(const char* text, int length, int i, const StyleRecord* defaults,
                       StyleRecord* out);

// Every style of the text applied to a copy of the default, in one pass;
// `out` (null to check only) has room for CountStyles records.
int GetAllStylesFromString(const char* text, int length, const StyleRecord* defaults,
                           StyleRecord* out);

// --- Colours ----------------------------------------------------------------------

// Colour from 3, 4, 6 or 8 hexadecimal digits (rgb, rgba, rrggbb, rrggbbaa).
bool ColorFromHexDigits(const char* digits, int count, uint32_t* color);
// '#rgb', '#rgba', '#rrggbb', '#rrggbbaa' or a colour name (any ASCII case).
// length -1: NUL-terminated.
bool ParseColorText(const char* text, int length, uint32_t* color);
// Name of the first colour-name entry with the colour's red, green and blue;
// null when none has them.
const char* ColorName(uint32_t color);
// Reads the top value as a colour and pops it: a string (empty: not given), a
// real array of fractions, or a uint8 or uint16 array, of 0, 1, 3 or 4
// elements. 21 for other counts, 45 for other types, "vz:colorname" for an
// unknown name.
int GetColorArg(InterpContext* ctx, uint32_t* color, bool* given);

// --- Plot options ----------------------------------------------------------------

// A string, a structure whose fields are all plot properties, or a list or
// cell array whose first element is plot options.
bool IsPlotOptionsArg(InterpContext* ctx, int depth);
// Replaces the style argument at `depth` by a blob of StyleRecords; *styles
// points into the value stack (valid until the next push or pop).
int ReadPlotStyles(InterpContext* ctx, int depth, const StyleRecord* defaults,
                   StyleRecord** styles, int* count);

// One name-to-letter table of the option readers.
struct OptionLetter {
  const char* text;
  uint8_t letter;
};
extern const OptionLetter LineStyleNameTable[];
extern const OptionLetter MarkerNameTable[];

// Field readers of element `element` (1-based) of the structure (array) at
// `depth`; 39 when the field is absent.
int ReadCharOption(InterpContext* ctx, int depth, int element, int field,
                   const OptionLetter* table, uint8_t* letter, bool* given);
int ReadBoolOption(InterpContext* ctx, int depth, int element, int field, bool fallback,
                   bool* value);
int ReadRealOption(InterpContext* ctx, int depth, int element, int field, double fallback,
                   double* value);
int ReadColorOption(InterpContext* ctx, int depth, int element, int field, uint32_t* color,
                    bool* given);
int ReadFontOptions(InterpContext* ctx, int depth, FontRecord* font);

// Push the options structure that describes a record.
int StyleToOptions(InterpContext* ctx, const StyleRecord* style);
int FontToOptions(InterpContext* ctx, const FontRecord* font);
// Push a value and add it under `name` to the structure just below it.
int SetBoolField(InterpContext* ctx, const char* name, bool value);
int SetStringField(InterpContext* ctx, const char* name, const char* text, int length);
int SetRealField(InterpContext* ctx, const char* name, double value);
int SetColorField(InterpContext* ctx, const char* name, uint32_t color);

// --- Option tables ------------------------------------------------------------------

struct OptionDef;
// The plot properties in the order of a plot-options structure, with the
// defaults of plotset; the font properties ("Outline" hidden).
extern const OptionDef PlotPropertyTable[];
extern const OptionDef FontPropertyTable[];
// Merges the named arguments among the top *count that are plot properties
// into the last plot-options structure argument (a structure array of more
// than one element is left alone), or gathers them into a new one in their
// place; nothing changes when there are none. *count follows.
int MergePlotOptionArgs(InterpContext* ctx, int* count);
// Builtin plotset(): the defaults; plotset(name, value, ...) or
// plotset(options, name, value, ...): with those properties set. 108 for an
// unknown property; a refusal leaves the arguments as they were.
int plotset(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);

// --- Object style slots ------------------------------------------------------------

// The eight style slots follow the object's four header slots; the short form
// covers the first four (line width, line style and flags, colour, fill).
void WriteObjectStyle(double* list, int objectStart, const StyleRecord* style, bool shortForm);
void ReadObjectStyle(const double* list, int objectStart, bool shortForm,
                     const StyleRecord* defaults, StyleRecord* out);

}  // namespace oxe
