// TeX math to Presentation MathML. The converter reads a formula through a
// reader callback, builds a tree of nodes in a work area its caller lends and
// hands the tree to the MathML writer (mathml_writer.h), which writes the text
// behind the tree in the same area. Nothing else is allocated and nothing
// outside the work area is written, so a caller may lend the free part of a
// stack. The text is hostile: every malformed formula ends with a code of the
// table below, never with a crash or a cut text reported as success.
#pragma once

#include <cstdint>

namespace oxe {

// Converter codes; TexErrorMessage gives their texts.
enum TexCode : int {
  kTexOk = 0,
  kTexInitError = 1,        // a work area of fewer than kTexMinWorkUnits units
  kTexEnd = 2,              // end of the text where a \color, \begin or \end needed more
  kTexTrailingBackslash = 3,
  kTexTokenTooLarge = 4,
  kTexUnknownControl = 5,
  kTexUnknownEnvironment = 6,
  kTexStackOverflow = 7,    // full stack or node area, or a tree deeper than the writer walks
  kTexInvalidToken = 8,
  kTexInvalidParenthesis = 9,
  kTexMultipleOver = 10,
  kTexMissingArgument = 11,
  kTexInvalidArgument = 12,
  kTexRootWithoutOf = 13,
  kTexInvalidNot = 14,
  kTexInvalidLimits = 15,
  kTexEmptyMath = 16,
  kTexUnclosedGroup = 17,
  kTexUnexpectedRightBrace = 18,
  kTexMultipleSuperscripts = 19,
  kTexMultipleSubscripts = 20,
  kTexIllegalParameter = 21,
  kTexUnexpectedAmpersand = 22,
  kTexUnexpectedCr = 23,
  kTexUnexpectedDollar = 24,
  kTexUnexpectedRight = 25,
  kTexUnexpectedEnd = 26,
  kTexMismatchedEnd = 27,
  kTexUnexpectedOf = 28,
  kTexUnknownColor = 29,
  kTexMissingRight = 30,
  kTexGarbageAfterDollar = 31,
  kTexWriteOutOfMemory = 32,
  kTexConversionError = 33,
  kTexInternalError = 34,
  kTexNotImplemented = 35,
};

const char* TexErrorMessage(int code);

// Flags of a conversion.
enum TexFlag : int {
  kTexDollarDelimits = 1,     // '$' or "$$" may open the formula and ends it
  kTexRootMathMLOrder = 2,    // \root written radicand first, index second
  kTexScriptMathMLOrder = 4,  // sub-and-superscripts written base, sub, sup
  kTexInlineStyle = 8,        // named functions take their limits at the side
};

// --- The tree ----------------------------------------------------------------------
// A node in 16-bit units, one directly after the other, children after their
// parent's text:
//   0-1 size in units, children included (low unit first)
//   2   kind word: bits 0-4 kind, bits 5-13 precedence (0x1000 associative,
//       0x2000 limits, both inside the precedence)
//   3   font: 0 none, 1 normal, 2 bold, 3 italic
//   4-5 colour 0xRRGGBBAA (low unit first)
//   6   text length n
//   7.. text: n characters or one node code; then the children
// A node of size 2 is an empty marker (an argument still to be read).
struct TexNodeHeader {
  uint16_t sizeLow;
  uint16_t sizeHigh;
  uint16_t kindWord;
  uint16_t font;
  uint16_t colourLow;
  uint16_t colourHigh;
  uint16_t textLength;
};
static_assert(sizeof(TexNodeHeader) == 14, "a node header is seven 16-bit units");
inline constexpr int kTexNodeHeaderUnits = 7;
inline constexpr int kTexMarkerUnits = 2;

inline constexpr int kTexKindMask = 0x1F;
inline constexpr int kTexPrecedenceShift = 5;
inline constexpr uint16_t kTexAssociative = 0x1000;
inline constexpr uint16_t kTexLimits = 0x2000;

enum TexNodeKind : int {
  kTexInfix = 0,
  kTexRelation = 1,
  kTexAccent = 2,
  kTexLargeOperator = 3,
  kTexPrefix = 4,
  kTexFunction = 5,
  kTexScriptedFunction = 6,
  kTexFenced = 7,
  kTexFence = 8,
  kTexLeftRight = 9,
  kTexLeftRightFence = 10,
  kTexMatrix = 11,
  kTexIdentifier = 12,
  kTexNumber = 13,
  kTexText = 14,
  kTexSpaceBetween = 15,
  kTexSpaceBefore = 16,
  kTexArray = 17,
  kTexParameter = 18,
  kTexStructure = 19,
};

// Node codes the tree uses as text.
enum TexNodeCode : uint16_t {
  kTexCodeEmpty = 0xE050,
  kTexCodeGroup = 0xE051,
  kTexCodeArgumentGroup = 0xE052,
  kTexCodeInvisibleTimes = 0xE053,
  kTexCodeApply = 0xE054,
  kTexCodeRow = 0xE055,
  kTexCodeCell = 0xE056,
  kTexCodeSup = 0xE057,
  kTexCodeSub = 0xE058,
  kTexCodeSubSup = 0xE059,
  kTexCodeOver = 0xE05B,
  kTexCodeUnder = 0xE05C,
  kTexCodeUnderOver = 0xE05D,
  kTexCodeThinSpace = 0xE05E,   // \, ; then \! \: \; \quad \qquad and 0xE064
  kTexCodeLastSpace = 0xE064,
};

// The writer walks at most this many levels (the top node is level 1).
inline constexpr int kTexMaxTreeDepth = 1000;
// The smallest work area, in 16-bit units.
inline constexpr int32_t kTexMinWorkUnits = 256;

// --- Callbacks -----------------------------------------------------------------------
// Reader: the character at *position, advancing it. Answers kTexReadChar with
// the character, kTexReadEnd at the end of the text, or a converter code
// (kTexInvalidToken for a malformed sequence).
inline constexpr int kTexReadChar = 1;
inline constexpr int kTexReadEnd = 0;
using TexReader = int (*)(const void* text, int32_t length, int32_t* position, uint16_t* c);

// Token writer, called by the tree walk for every step of every node (see
// mathml_writer.h). Answers 0 or a converter code and stores the units it
// wrote in *written.
enum TexWriteStep : int {
  kTexStepBegin = 0,
  kTexStepBeforeChild = 1,
  kTexStepAfterChild = 2,
  kTexStepEnd = 3,
  kTexStepMarker = 5,
};
using TexTokenWriter = int (*)(int kind, int step, int childCount, int childIndex,
                               const uint16_t* text, int textLength, int font, bool sameColour,
                               uint32_t colour, uint16_t* output, int32_t room, int32_t* written,
                               void* writerData);

// The state of one conversion, at the 8-byte aligned start of the work area.
// The stack and the node area follow it; their places are unit offsets from
// the state itself, so that nothing in the area holds an address of the area.
// The text, the callbacks and the writer data are the caller's, valid for the
// one call.
struct TexConverterState {
  const void* text;
  int32_t textLength;  // -1: up to a zero character
  int32_t readPosition;
  TexReader reader;
  TexTokenWriter writer;
  void* writerData;
  int32_t unitsWritten;  // MathML units behind the tree
  int32_t flags;
  int32_t stackOffset;   // units from the state to the stack
  int32_t stackCapacity; // entries of 32 bits
  int32_t openNodes;
  int32_t nodeOffset;    // units from the state to the node area
  int32_t nodeAreaUnits;
  int32_t nodeUnitsUsed;
  uint8_t expectingOperand;
  uint8_t scriptJustClosed;
  uint16_t font;
  uint32_t colour;
  // Bookkeeping of this implementation: the last token extended the number
  // on top, and a code 7 came from a full stack or node area (more room
  // would help) rather than from the depth of the tree.
  uint8_t numberOpen;
  uint8_t outOfRoom;
};

inline uint16_t* TexNodeArea(TexConverterState* state) {
  return reinterpret_cast<uint16_t*>(state) + state->nodeOffset;
}
inline uint32_t* TexStack(TexConverterState* state) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint16_t*>(state) + state->stackOffset);
}

// The state inside a work area of `units` 16-bit units (null when the area
// is too small to hold it).
TexConverterState* TexStateOf(uint16_t* workArea, int32_t units);

// Converts the formula; 0 when the whole text was converted and the MathML
// text lies behind the tree (GetMathMLOutput re-encodes it), else a code.
int ConvertTexToMathML(const void* text, int32_t length, TexReader reader, TexTokenWriter writer,
                       void* writerData, int flags, uint16_t* workArea, int32_t workUnits);

// Whether a code 7 or 32 of the last conversion in the area would go away
// with a larger work area (a full stack, node area or output), as opposed
// to a tree too deep to write.
bool TexCodeNeedsRoom(uint16_t* workArea, int32_t workUnits, int code);

// Readers. 16-bit text: the end at `length` or, with -1, at a zero unit.
int ReadUtf16Char(const void* text, int32_t length, int32_t* position, uint16_t* c);
// UTF-8: one to three bytes give one character; a four-byte sequence gives
// the two units of its surrogate pair, one per call (the position stays on
// the sequence after the first). Overlong forms, encoded surrogates, stray
// continuation bytes and sequences cut off by the end are kTexInvalidToken.
int ReadUtf8Char(const void* text, int32_t length, int32_t* position, uint16_t* c);

}  // namespace oxe
