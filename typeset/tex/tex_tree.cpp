#include "typeset/tex/tex_tree.h"

#include <algorithm>
#include <cstring>

#include "typeset/tex/tex_tables.h"

namespace oxe {
namespace {

// The height an open node keeps in its size field.
uint32_t HeightOf(TexConverterState* s, uint32_t offset) { return ReadTexUnits32(TexNodeAt(s, offset)); }
void SetHeight(TexConverterState* s, uint32_t offset, uint32_t height) {
  WriteTexUnits32(TexNodeAt(s, offset), height);
}

void WriteHeader(TexConverterState* s, uint32_t offset, uint16_t kindWord, const uint16_t* text,
                 int textLength, uint32_t height) {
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

int PushEntry(TexConverterState* s, uint32_t entry) {
  if (s->openNodes >= s->stackCapacity) return TexOutOfRoom(s);
  TexStack(s)[s->openNodes++] = entry;
  return kTexOk;
}

bool HasRoom(TexConverterState* s, int64_t units) {
  return int64_t{s->nodeUnitsUsed} + units <= s->nodeAreaUnits;
}

}  // namespace

uint32_t TexGroupEntry(TexGroupRole role, int font, int colourIndex) {
  return kTexGroupEntry | (uint32_t{role} << 8) | (uint32_t(font & 3) << 5) |
         uint32_t(colourIndex & 0x1F);
}

uint16_t TexNodeCode(TexConverterState* s, uint32_t offset) {
  return TexNodeTextLength(s, offset) > 0 ? TexNodeText(s, offset)[0] : 0;
}

void SetTexPrecedence(TexConverterState* s, uint32_t offset, int precedence) {
  uint16_t* node = TexNodeAt(s, offset);
  node[2] = TexKindWord(TexKindOf(node[2]), precedence);
}

int PushTexGroup(TexConverterState* s, TexGroupRole role) {
  const int colourIndex = TexColourIndex(s->colour);
  return PushEntry(s, TexGroupEntry(role, s->font, colourIndex < 0 ? 0 : colourIndex));
}

int PushTexNode(TexConverterState* s, uint16_t kindWord, const uint16_t* text, int textLength) {
  if (!HasRoom(s, kTexNodeHeaderUnits + textLength)) return TexOutOfRoom(s);
  const uint32_t offset = static_cast<uint32_t>(s->nodeUnitsUsed);
  if (const int code = PushEntry(s, offset)) return code;
  WriteHeader(s, offset, kindWord, text, textLength, 1);
  s->nodeUnitsUsed += kTexNodeHeaderUnits + textLength;
  return kTexOk;
}

int PushTexNode(TexConverterState* s, uint16_t kindWord, uint16_t code) {
  return PushTexNode(s, kindWord, &code, 1);
}

int AppendTexText(TexConverterState* s, uint16_t c) {
  const uint32_t offset = TexTopNode(s);
  uint16_t* node = TexNodeAt(s, offset);
  if (node[6] == 0xFFFF) return kTexTokenTooLarge;  // no node text may be longer
  if (!HasRoom(s, 1)) return TexOutOfRoom(s);
  TexNodeArea(s)[s->nodeUnitsUsed++] = c;
  ++node[6];
  return kTexOk;
}

int WrapTexTop(TexConverterState* s, uint16_t kindWord, const uint16_t* text, int textLength) {
  const uint32_t offset = TexTopNode(s);
  const uint32_t childSize = TexTopExtent(s);
  const uint32_t childHeight = HeightOf(s, offset);
  if (childHeight >= kTexMaxTreeDepth) return kTexStackOverflow;
  const int header = kTexNodeHeaderUnits + textLength;
  if (!HasRoom(s, header)) return TexOutOfRoom(s);
  uint16_t* node = TexNodeAt(s, offset);
  std::memmove(node + header, node, 2 * size_t(childSize));
  WriteTexUnits32(node + header, childSize);
  WriteHeader(s, offset, kindWord, text, textLength, childHeight + 1);
  s->nodeUnitsUsed += header;
  return kTexOk;
}

int AttachTexTop(TexConverterState* s) {
  const uint32_t child = TexTopNode(s);
  const uint32_t childHeight = HeightOf(s, child);
  WriteTexUnits32(TexNodeAt(s, child), TexTopExtent(s));
  PopTexEntry(s);
  const uint32_t parent = TexTopNode(s);
  if (childHeight + 1 > HeightOf(s, parent)) {
    if (childHeight >= kTexMaxTreeDepth) return kTexStackOverflow;
    SetHeight(s, parent, childHeight + 1);
  }
  return kTexOk;
}

void DropTexEntryBelowTop(TexConverterState* s) {
  uint32_t* stack = TexStack(s);
  stack[s->openNodes - 2] = stack[s->openNodes - 1];
  --s->openNodes;
}

int CloseTexTo(TexConverterState* s, int level) {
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

}  // namespace oxe
