// The tree under construction: nodes in the node area, and the stack of the
// open ones. Open nodes lie one after the other at the end of the tree, each
// directly behind the children already closed into the one below it, so the
// top node always reaches to the end of the used units: closing it into the
// node below is a matter of bookkeeping, and giving it a new parent means
// moving only the top node to make room for the parent's header.
//
// While a node is open its size is the distance to the end of the tree (or to
// the open node above it) and need not be stored; its size field holds
// instead the height of its subtree, so that a tree the writer could not walk
// is refused while it is being built, before a long chain makes every new
// parent move ever more units. The real size is written when the node closes.
//
// Braced groups take no node: a group is a stack entry (bit 31 set) that
// keeps the font and colour to restore and what its content is for. When the
// group closes its content is already in place; nothing moves.
#pragma once

#include <cstdint>
#include <cstring>

#include "typeset/tex/tex_converter.h"
#include "typeset/tex/tex_tables.h"

namespace oxe {

// Precedences as the parser compares them (the associative and limits marks
// included); open nodes whose precedence is at most 5 are barriers.
enum TexPrecedence : int {
  kTexPrecBarrier = 0,  // \left, matrices and arrays while open
  kTexPrecRow = 1,
  kTexPrecCell = 2,
  kTexPrecOpenRoot = 3,
  kTexPrecOver = 4,
  kTexPrecOpenFence = 5,
  kTexPrecSpace = 6,
  kTexPrecRelation = 8,
  kTexPrecLargeOp = 9,
  kTexPrecPrefix = 12,
  kTexPrecSlash = 13,
  kTexPrecFunction = 14,
  kTexPrecOperand = 16,
  kTexPrecApply = 17,
  kTexPrecPunctuation = 135,
  kTexPrecPlus = 138,
  kTexPrecBinary = 141,
  kTexPrecInvisibleTimes = 143,
  kTexPrecLimitsMark = 256,
};

inline uint16_t TexKindWord(int kind, int precedence) {
  return static_cast<uint16_t>(kind | (precedence << kTexPrecedenceShift));
}
inline int TexKindOf(uint16_t kindWord) { return kindWord & kTexKindMask; }
inline int TexPrecedenceOf(uint16_t kindWord) { return (kindWord >> kTexPrecedenceShift) & 0x1FF; }

inline uint32_t ReadTexUnits32(const uint16_t* p) { return p[0] | (uint32_t{p[1]} << 16); }
inline void WriteTexUnits32(uint16_t* p, uint32_t v) {
  p[0] = static_cast<uint16_t>(v);
  p[1] = static_cast<uint16_t>(v >> 16);
}

// --- Stack entries ---------------------------------------------------------------------
inline constexpr uint32_t kTexGroupEntry = 0x80000000u;

// What a group's content becomes when its '}' arrives.
enum TexGroupRole : uint32_t {
  kTexGroupBrace = 0,       // a group written by the user: it gives way to its content
  kTexGroupLastArg = 1,     // the last argument of the node below
  kTexGroupFirstFracArg = 2,  // the numerator of \frac; the denominator follows
  kTexGroupScriptArg = 3,   // a script
  kTexGroupSupAfterSub = 4, // a superscript given after the subscript
};

inline uint32_t TexGroupEntry(TexGroupRole role, int font, int colourIndex) {
  return kTexGroupEntry | (uint32_t{role} << 8) | (uint32_t(font & 3) << 5) |
         uint32_t(colourIndex & 0x1F);
}
inline bool IsTexGroupEntry(uint32_t entry) { return (entry & kTexGroupEntry) != 0; }
inline TexGroupRole TexGroupRoleOf(uint32_t entry) { return static_cast<TexGroupRole>((entry >> 8) & 0xF); }
inline int TexGroupFont(uint32_t entry) { return (entry >> 5) & 3; }
inline int TexGroupColourIndex(uint32_t entry) { return entry & 0x1F; }

// The entry `depth` places below the top (0 = the top).
inline uint32_t TexEntry(TexConverterState* s, int depth) {
  return TexStack(s)[s->openNodes - 1 - depth];
}

// --- Nodes -------------------------------------------------------------------------------
inline uint16_t* TexNodeAt(TexConverterState* s, uint32_t offset) { return TexNodeArea(s) + offset; }
inline uint16_t TexNodeKindWord(TexConverterState* s, uint32_t offset) {
  return TexNodeAt(s, offset)[2];
}
inline int TexNodeTextLength(TexConverterState* s, uint32_t offset) { return TexNodeAt(s, offset)[6]; }
inline uint16_t* TexNodeText(TexConverterState* s, uint32_t offset) { return TexNodeAt(s, offset) + 7; }
// The first character of a node's text, 0 when it has none.
inline uint16_t TexNodeCode(TexConverterState* s, uint32_t offset) {
  return TexNodeTextLength(s, offset) > 0 ? TexNodeText(s, offset)[0] : 0;
}
// The top node (the stack's top entry must be a node).
inline uint32_t TexTopNode(TexConverterState* s) { return TexEntry(s, 0); }
inline bool TexTopIsNode(TexConverterState* s) {
  return s->openNodes > 0 && !IsTexGroupEntry(TexEntry(s, 0));
}
// Units of an open node up to the end of the tree (the top node's size).
inline uint32_t TexTopExtent(TexConverterState* s) {
  return static_cast<uint32_t>(s->nodeUnitsUsed) - TexTopNode(s);
}
void SetTexPrecedence(TexConverterState* s, uint32_t offset, int precedence);

// Code 7 for a full stack or node area: more room would help.
inline int TexOutOfRoom(TexConverterState* s) {
  s->outOfRoom = 1;
  return kTexStackOverflow;
}

// Pops a node or group entry without closing it (the node stays in place).
inline void PopTexEntry(TexConverterState* s) { --s->openNodes; }

// The operations below run several times per token: they are inline, so a
// token costs the parser no calls for its bookkeeping.

inline bool TexHasRoom(TexConverterState* s, int64_t units) {
  return int64_t{s->nodeUnitsUsed} + units <= s->nodeAreaUnits;
}

inline int PushTexEntry(TexConverterState* s, uint32_t entry) {
  if (s->openNodes >= s->stackCapacity) return TexOutOfRoom(s);
  TexStack(s)[s->openNodes++] = entry;
  return kTexOk;
}

// The height an open node keeps in its size field.
inline uint32_t TexOpenHeight(TexConverterState* s, uint32_t offset) {
  return ReadTexUnits32(TexNodeAt(s, offset));
}

inline void WriteTexNodeHeader(TexConverterState* s, uint32_t offset, uint16_t kindWord,
                               const uint16_t* text, int textLength, uint32_t height) {
  uint16_t* node = TexNodeAt(s, offset);
  WriteTexUnits32(node, height);
  node[2] = kindWord;
  node[3] = s->font;
  WriteTexUnits32(node + 4, s->colour);
  node[6] = static_cast<uint16_t>(textLength);
  // Most nodes have one character or code: no call for it.
  if (textLength == 1) {
    node[7] = text[0];
  } else if (textLength > 0) {
    std::memcpy(node + 7, text, 2 * size_t(textLength));
  }
}

// Pushes a group entry; 7 when the stack is full.
inline int PushTexGroup(TexConverterState* s, TexGroupRole role) {
  const int colourIndex = s->colour == kTexBlack ? 0 : TexColourIndex(s->colour);
  return PushTexEntry(s, TexGroupEntry(role, s->font, colourIndex < 0 ? 0 : colourIndex));
}

// Pushes a leaf node in the current font and colour; 7 when the stack or the
// node area is full.
inline int PushTexNode(TexConverterState* s, uint16_t kindWord, const uint16_t* text, int textLength) {
  if (!TexHasRoom(s, kTexNodeHeaderUnits + textLength)) return TexOutOfRoom(s);
  const uint32_t offset = static_cast<uint32_t>(s->nodeUnitsUsed);
  if (const int code = PushTexEntry(s, offset)) return code;
  WriteTexNodeHeader(s, offset, kindWord, text, textLength, 1);
  s->nodeUnitsUsed += kTexNodeHeaderUnits + textLength;
  return kTexOk;
}
inline int PushTexNode(TexConverterState* s, uint16_t kindWord, uint16_t code) {
  return PushTexNode(s, kindWord, &code, 1);
}
// Appends one character to the text of the top node, which has no children.
int AppendTexText(TexConverterState* s, uint16_t c);
// Puts a new node, in the current font and colour, in place of the top node,
// which becomes its first child.
inline int WrapTexTop(TexConverterState* s, uint16_t kindWord, const uint16_t* text, int textLength) {
  const uint32_t offset = TexTopNode(s);
  const uint32_t childSize = TexTopExtent(s);
  const uint32_t childHeight = TexOpenHeight(s, offset);
  if (childHeight >= kTexMaxTreeDepth) return kTexStackOverflow;
  const int header = kTexNodeHeaderUnits + textLength;
  if (!TexHasRoom(s, header)) return TexOutOfRoom(s);
  uint16_t* node = TexNodeAt(s, offset);
  std::memmove(node + header, node, 2 * size_t(childSize));
  WriteTexUnits32(node + header, childSize);
  WriteTexNodeHeader(s, offset, kindWord, text, textLength, childHeight + 1);
  s->nodeUnitsUsed += header;
  return kTexOk;
}
inline int WrapTexTop(TexConverterState* s, uint16_t kindWord, uint16_t code) {
  return WrapTexTop(s, kindWord, &code, 1);
}
// Closes the top node into the node below it as its last child.
inline int AttachTexTop(TexConverterState* s) {
  const uint32_t child = TexTopNode(s);
  const uint32_t childHeight = TexOpenHeight(s, child);
  WriteTexUnits32(TexNodeAt(s, child), TexTopExtent(s));
  PopTexEntry(s);
  const uint32_t parent = TexTopNode(s);
  if (childHeight + 1 > TexOpenHeight(s, parent)) {
    if (childHeight >= kTexMaxTreeDepth) return kTexStackOverflow;
    WriteTexUnits32(TexNodeAt(s, parent), childHeight + 1);
  }
  return kTexOk;
}
// Removes the entry just below the top (a group whose content is on top).
void DropTexEntryBelowTop(TexConverterState* s);

// Supplies the empty operand when one is expected, then closes the open
// nodes down to `level`.
[[gnu::always_inline]] inline int CloseTexTo(TexConverterState* s, int level) {
  if (s->expectingOperand) {
    if (const int code = PushTexNode(s, TexKindWord(kTexStructure, kTexPrecOperand), kTexCodeEmpty))
      return code;
    s->expectingOperand = 0;
  }
  while (s->openNodes >= 2) {
    const uint32_t top = TexEntry(s, 0);
    const uint32_t below = TexEntry(s, 1);
    // A group keeps its content until its '}' (which then puts the content
    // in its place).
    if (IsTexGroupEntry(top) || IsTexGroupEntry(below)) break;
    const int topPrecedence = TexPrecedenceOf(TexNodeKindWord(s, top));
    const int belowPrecedence = TexPrecedenceOf(TexNodeKindWord(s, below));
    if (topPrecedence == kTexPrecBarrier || topPrecedence == kTexPrecOpenRoot) break;
    if (belowPrecedence < level) break;
    if (level == kTexPrecOpenFence && topPrecedence <= kTexPrecOpenFence) break;
    if (level == kTexPrecOver && belowPrecedence == kTexPrecOver) return kTexMultipleOver;
    if (belowPrecedence == kTexPrecOpenRoot && level < kTexPrecOpenRoot) return kTexRootWithoutOf;
    if (const int code = AttachTexTop(s)) return code;
  }
  return kTexOk;
}

// Children of a closed or open node, walked by their sizes; false when they
// do not fill the node exactly.
inline bool TexChildOffsets(TexConverterState* s, uint32_t offset, uint32_t end, uint32_t* children,
                            int capacity, int* count) {
  uint32_t at = offset + kTexNodeHeaderUnits + TexNodeTextLength(s, offset);
  int n = 0;
  while (at < end) {
    const uint32_t size = ReadTexUnits32(TexNodeAt(s, at));
    if (size < kTexMarkerUnits || size > end - at) return false;
    if (n < capacity) children[n] = at;
    ++n;
    at += size;
  }
  *count = n;
  return at == end;
}

}  // namespace oxe
