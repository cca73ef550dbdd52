// The constant tables of the TeX converter: control words and the command
// codes they stand for, the classes of characters, the negations of \not,
// the named colours (shared with the writer), the limits set, the delimiter
// sets and the names of the named functions.
#pragma once

#include <array>
#include <cstdint>

namespace oxe {

// Command codes: U+E000 + n, in the private-use range.
enum TexCommand : uint16_t {
  kTexCmdAtop = 0xE000,
  kTexCmdBf = 0xE001,
  kTexCmdBmatrix = 0xE002,
  kTexCmdBigBmatrix = 0xE003,  // \Bmatrix
  kTexCmdColor = 0xE004,
  kTexCmdCr = 0xE005,
  kTexCmdFrac = 0xE006,
  kTexCmdHbox = 0xE007,
  kTexCmdLeft = 0xE008,
  kTexCmdMatrix = 0xE009,
  kTexCmdMit = 0xE00A,
  kTexCmdNot = 0xE00B,
  kTexCmdOf = 0xE00C,
  kTexCmdOver = 0xE00D,
  kTexCmdPmatrix = 0xE00E,
  kTexCmdRight = 0xE00F,
  kTexCmdRm = 0xE010,
  kTexCmdRoot = 0xE011,
  kTexCmdVmatrix = 0xE014,
  kTexCmdBigVmatrix = 0xE015,  // \Vmatrix
  kTexCmdLimits = 0xE016,
  kTexCmdNolimits = 0xE017,
  kTexCmdLeftBrace = 0xE018,   // \{
  kTexCmdRightBrace = 0xE019,  // \}
  kTexCmdBackslash = 0xE01A,
  kTexCmdNewRow = 0xE01B,      // \\ (as \cr)
  kTexCmdFirstFunction = 0xE01C,  // \arccos
  kTexCmdLastFunction = 0xE03D,   // \tanh
  kTexCmdFirstAccent = 0xE03E,    // \acute
  kTexCmdSqrt = 0xE048,
  kTexCmdLastAccent = 0xE04D,     // \widetilde
  kTexCmdBegin = 0xE04E,
  kTexCmdEnd = 0xE04F,
};

inline bool IsTexCommandCode(uint16_t c) { return c >= 0xE000 && c <= kTexCmdEnd; }
inline bool IsTexSpacingCode(uint16_t c) { return c >= 0xE05E && c <= 0xE064; }
inline bool IsPrivateUse(uint16_t c) { return c >= 0xE000 && c <= 0xF8FF; }
inline bool IsSurrogate(uint16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Character classes of TexSymbolTable.
enum TexClass : int {
  kTexOrdinary = 0,
  kTexLargeOp = 1,
  kTexBinary = 2,
  kTexPlusMinus = 3,      // operators that may be prefix
  kTexSlash = 4,          // '/', '\', '|'
  kTexRelationClass = 5,  // relations and arrows
  kTexOpening = 6,
  kTexClosing = 7,
  kTexPunctuation = 8,
  kTexCapitalGreek = 9,   // treated as ordinary
};

struct TexSymbolRow {
  const char* name;  // null: the row only classifies its character
  uint16_t code;
  uint8_t texClass;
};
struct TexCommandRow {
  const char* name;
  uint16_t code;
};

// The tables in their documented order.
const TexCommandRow* TexCommandTable(int* count);
const TexSymbolRow* TexSymbolTable(int* count);

// The character a control word or symbol stands for (the first row of the
// command table, then of the symbol table, whose name matches exactly),
// found through an index built once; false when no row matches.
bool LookUpTexControl(const uint16_t* name, int length, uint16_t* code);

// The class of a character (ordinary when it is in no row).
// ASCII, most characters of a formula, takes no call.
extern const std::array<uint8_t, 128> kTexAsciiClasses;
int TexClassOfWide(uint16_t c);
inline int TexClassOf(uint16_t c) { return c < 128 ? kTexAsciiClasses[c] : TexClassOfWide(c); }

// The negated relation for \not; 0 when the character has none.
uint16_t TexNegationOf(uint16_t c);

// Limits set: named functions and large operators whose scripts go under and
// over.
bool IsTexLimitsCode(uint16_t c);

bool IsTexOpeningDelimiter(uint16_t c);
bool IsTexClosingDelimiter(uint16_t c);
// Delimiters \left and \right accept besides the opening and closing ones.
bool IsTexLeftRightOnly(uint16_t c);

// The text a named function is written with (\injlim: "inj lim").
const char* TexFunctionName(uint16_t code);

// Named colours, 0xRRGGBBAA; black (index 0) is the inherited colour.
struct TexColourName {
  const char* name;
  uint32_t value;
};
inline constexpr int kTexColourCount = 16;
extern const TexColourName kTexColours[kTexColourCount];
inline constexpr uint32_t kTexBlack = 0x000000FF;
// Index of a colour value in kTexColours, -1 when it has no name.
int TexColourIndex(uint32_t value);

}  // namespace oxe
