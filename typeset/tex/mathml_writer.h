// Writing the converter's tree as Presentation MathML. WriteTexTree walks the
// tree depth first, without recursion, and calls a token writer for every
// step of every node; the default writer, WriteTexNodeMathML, expands the
// node's row of MathMLTemplateTable. The 16-bit text goes into the work area
// behind the tree, and GetMathMLOutput re-encodes it there as UTF-8.
#pragma once

#include <cstdint>

#include "typeset/tex/tex_converter.h"

namespace oxe {

// Writes the node at `offset` of the node area (whose size must reach to the
// end of the tree when it is the top node) and everything below it. Answers 0
// or the first code of a writer; 34 for node sizes that do not add up, 7 for a
// tree deeper than kTexMaxTreeDepth levels.
int WriteTexTree(TexConverterState* state, uint32_t offset, uint32_t parentColour);

// The default token writer (the arguments of TexTokenWriter).
int WriteTexNodeMathML(int kind, int step, int childCount, int childIndex, const uint16_t* text,
                       int textLength, int font, bool sameColour, uint32_t colour,
                       uint16_t* output, int32_t room, int32_t* written, void* writerData);

// The callback of a template row for the letters of "%B" and "%E".
using MathMLRowCallback = int (*)(char letter, const uint16_t* text, int textLength,
                                  uint16_t* output, int32_t room, int32_t* position);

// One row of MathMLTemplateTable: key is a node kind, -1 for any kind, -2
// for the end of the table; character 0 matches any text.
struct MathMLTemplateRow {
  int key;
  uint16_t character;
  const char16_t* begin;
  const char16_t* end;
  const char16_t* childBegin;
  const char16_t* childEnd;
  const char16_t* separator;
  MathMLRowCallback callback;
};
const MathMLTemplateRow* MathMLTemplateTable();
// A row taken apart once, as it writes a node without font attribute in its
// parent's colour (the common node: "%c" and "%f" write nothing then): per
// step, the literal units before its one place ('$' the node text or a
// callback letter, 0 for none) and the units after it, so that a step copies
// them eight units at a time instead of testing every unit. `units` holds
// both runs joined, with eight units to spare after them for the last copy.
inline constexpr int kMathMLPatternUnits = 64;
struct MathMLStepPlan {
  uint8_t headLength;
  uint8_t tailLength;
  char16_t place;
  char16_t units[kMathMLPatternUnits];
};
// Steps of a plan: kTexStepBegin, kTexStepBeforeChild for the first child,
// kTexStepAfterChild, kTexStepEnd, and kMathMLLaterChildBegin: the separator
// and the child start before a later child.
inline constexpr int kMathMLLaterChildBegin = 4;
struct MathMLRowPlan {
  const MathMLTemplateRow* row;
  uint8_t writingSteps;  // bit s set when step s writes anything
  MathMLStepPlan step[5];
};
// The first matching row of every node, found without walking the table:
// for each kind, the plan row of each single private-use code (the codes of
// the tree and its commands), and the row of any other text, or
// kMathMLScanRows where a row for some other single character comes first
// (fences, large operators); -1 for no row.
inline constexpr int kMathMLCodeSlots = 0x80;
inline constexpr int16_t kMathMLScanRows = -2;
struct MathMLKindIndex {
  int16_t code[kMathMLCodeSlots];  // text U+E000 + slot
  int16_t other;
};
extern const MathMLKindIndex* const kMathMLKindIndex;  // kTexKindMask + 1 kinds
extern const MathMLRowPlan* const kMathMLRowPlans;
// The rows in table order, for the kinds whose index says kMathMLScanRows.
const MathMLRowPlan* ScanMathMLRowPlans(int kind, const uint16_t* text, int textLength);
// The plan of the row FindMathMLTemplateRow finds; null when none matches.
// Inline: the writer looks up every node.
inline const MathMLRowPlan* FindMathMLRowPlan(int kind, const uint16_t* text, int textLength) {
  if (kind < 0 || kind > kTexKindMask) return nullptr;
  const MathMLKindIndex& entry = kMathMLKindIndex[kind];
  int16_t row = entry.other;
  if (textLength == 1 && text[0] >= 0xE000 && text[0] < 0xE000 + kMathMLCodeSlots) {
    row = entry.code[text[0] - 0xE000];
  } else if (row == kMathMLScanRows) {
    return ScanMathMLRowPlans(kind, text, textLength);
  }
  return row >= 0 ? &kMathMLRowPlans[row] : nullptr;
}

// Units that one step of any row writes at most besides its node text (the
// separator and child start of a step together, each "%" place at its
// longest; the node text appears at most once): with that room, the eight units a run's copy may write
// beyond its end and six units for each unit of the text, a step needs no
// check per unit.
inline constexpr int32_t kMathMLStepUnits = 256;
// The first row whose key is the kind or -1 and whose character is 0 or the
// node's text when that is one character; null when none is.
const MathMLTemplateRow* FindMathMLTemplateRow(int kind, const uint16_t* text, int textLength);

// Expands a template at output[*position], room being the units output can
// hold: '$' the node text (<, > and " escaped), "%c" the colour attribute
// unless sameColour, "%f" the font attribute, '%' with another letter the
// row's callback. 32 as soon as a unit does not fit.
int ExpandMathMLTemplate(const char16_t* pattern, const uint16_t* text, int textLength, int font,
                         bool sameColour, uint32_t colour, MathMLRowCallback callback,
                         uint16_t* output, int32_t room, int32_t* position);

// The mtable start tag of an array (letter 'B', with its columnalign taken
// from the column masks in the node text) and its end tag ('E').
int WriteMtableTag(char letter, const uint16_t* text, int textLength, uint16_t* output,
                   int32_t room, int32_t* position);

// The MathML text of the last conversion as UTF-8, written into the work
// area behind it and ended by a zero byte: 0 with its address and byte count
// (byteCount may be null), or 7 when it does not fit.
int GetMathMLOutput(TexConverterState* state, const char** utf8, int32_t* byteCount);

}  // namespace oxe
