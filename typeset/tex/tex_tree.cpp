/*
 * Edits the tree and its stack in place, so no node units move.
 */
#include "typeset/tex/tex_tree.h"

namespace oxe {

void SetTexPrecedence(TexConverterState* s, uint32_t offset, int precedence) {
  uint16_t* node = TexNodeAt(s, offset);
  node[2] = TexKindWord(TexKindOf(node[2]), precedence);
}

int AppendTexText(TexConverterState* s, uint16_t c) {
  const uint32_t offset = TexTopNode(s);
  uint16_t* node = TexNodeAt(s, offset);
  if (node[6] == 0xFFFF) return kTexTokenTooLarge;  // no node text may be longer
  if (!TexHasRoom(s, 1)) return TexOutOfRoom(s);
  // With no children, the top node's text ends at the last used unit, so this extends it.
  TexNodeArea(s)[s->nodeUnitsUsed++] = c;
  ++node[6];
  return kTexOk;
}

void DropTexEntryBelowTop(TexConverterState* s) {
  uint32_t* stack = TexStack(s);
  // Needs two entries: group, node becomes node, its offset unchanged.
  stack[s->openNodes - 2] = stack[s->openNodes - 1];
  --s->openNodes;
}

}  // namespace oxe
