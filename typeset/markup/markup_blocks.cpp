// Block structure of the markup converter: list, indentation and table
// levels, item and paragraph ends, headings with their sections, and the
// wrapping of long output lines.
#include <cstring>

#include "typeset/markup/markup_convert.h"
#include "typeset/markup/markup_engine.h"
#include "typeset/markup/markup_services.h"

namespace oxe {
namespace {

// Gives the byte that stands for a level in listMarkers. Definition and indentation share ':', and
// every table kind gets '|', so changing a row cell to a row header cell leaves the marker string
// as it was.
char LevelMarker(MarkupLevelKind kind) {
  switch (kind) {
    case MarkupLevelKind::kBullet: return '*';
    case MarkupLevelKind::kNumbered: return '#';
    case MarkupLevelKind::kTerm: return ';';
    case MarkupLevelKind::kDefinition:
    case MarkupLevelKind::kIndentation: return ':';
    default: return '|';
  }
}

// The markup string of a level in structure hook calls.
const char* StructureMarkup(MarkupLevelKind kind) {
  switch (kind) {
    case MarkupLevelKind::kBullet: return "*";
    case MarkupLevelKind::kNumbered: return "#";
    case MarkupLevelKind::kTerm:
    case MarkupLevelKind::kDefinition: return ";";
    case MarkupLevelKind::kIndentation: return ":";
    default: return "|";
  }
}

// The markup string of an item in block hook calls.
const char* ItemMarkup(MarkupLevelKind kind) {
  switch (kind) {
    case MarkupLevelKind::kBullet: return "*";
    case MarkupLevelKind::kNumbered: return "#";
    case MarkupLevelKind::kTerm: return ";";
    case MarkupLevelKind::kDefinition: return ";:";
    case MarkupLevelKind::kIndentation: return ":";
    default: return MarkupCellMarkup(kind);
  }
}

// Never yields a definition or table kind: a definition comes about only when SetMarkupLevelKind
// changes a term level. With indentation set the mark itself is not looked at.
MarkupLevelKind KindOfMark(char mark, bool indentation) {
  if (indentation) return MarkupLevelKind::kIndentation;
  if (mark == '*') return MarkupLevelKind::kBullet;
  if (mark == ';') return MarkupLevelKind::kTerm;
  return MarkupLevelKind::kNumbered;
}

// The list begin template of a new level.
const char* ListBegin(const MarkupFormat& f, MarkupLevelKind kind) {
  // The kinds passed in come from KindOfMark, so the default case serves a term level, which opens
  // a definition list.
  switch (kind) {
    case MarkupLevelKind::kBullet: return f.bulletListBegin;
    case MarkupLevelKind::kNumbered: return f.numberedListBegin;
    case MarkupLevelKind::kIndentation: return f.indentSectionBegin;
    default: return f.definitionListBegin;
  }
}

// Inside a nested list, the enclosing level's item begins (a term level's
// item is a definition). Block hook calls stay paired with the item's end.
int BeginEnclosingItem(MarkupState& s, int index, int at) {
  const MarkupFormat& f = *s.format;
  MarkupLevel& level = s.levels[index];
  const char* begin;
  switch (level.kind) {
    case MarkupLevelKind::kBullet: begin = f.bulletItemBegin; break;
    case MarkupLevelKind::kNumbered: begin = f.numberedItemBegin; break;
    case MarkupLevelKind::kTerm:
      SetMarkupLevelKind(s, index, MarkupLevelKind::kDefinition);
      begin = f.definitionBegin;
      break;
    default: return 0;
  }
  // level is a reference, so a term changed to a definition in the switch is seen here as a
  // definition, and the hook gets ";:" rather than ";". The begin event goes out before the
  // template, the reverse of the order at an item's end.
  const int item = level.kind == MarkupLevelKind::kNumbered ? level.item : 0;
  if (const int status = MarkupBlockEvent(s, ItemMarkup(level.kind), true, index + 1, item, at)) return status;
  return WriteMarkupTemplate(s, begin, index + 1, item);
}

// Ends the item of the deepest level after a nested list inside it closed.
int EndEnclosingItem(MarkupState& s, int at) {
  const MarkupFormat& f = *s.format;
  MarkupLevel& level = s.levels[s.depth - 1];
  const char* end;
  switch (level.kind) {
    case MarkupLevelKind::kNumbered: end = f.numberedItemEnd; break;
    case MarkupLevelKind::kBullet: end = f.bulletItemEnd; break;
    case MarkupLevelKind::kTerm:
    case MarkupLevelKind::kDefinition: end = f.definitionEnd; break;
    default: return 0;
  }
  // The template and the event both carry the number the item began with; the count moves on only
  // after both have succeeded. If item 2 of a numbered list holds a nested list, its end is
  // reported as 2 and the next item begins as 3.
  const int item = level.kind == MarkupLevelKind::kNumbered ? level.item : 0;
  if (const int status = WriteMarkupTemplate(s, end, s.depth, item)) return status;
  if (const int status = WrapMarkupLine(s)) return status;
  if (const int status = MarkupBlockEvent(s, ItemMarkup(level.kind), false, s.depth, item, at)) return status;
  if (level.kind == MarkupLevelKind::kNumbered) ++level.item;
  return 0;
}

}  // namespace

const char* MarkupCellMarkup(MarkupLevelKind kind) {
  return kind == MarkupLevelKind::kRowHeaderCell ? "|=" : "|";
}

// Returns 0 on success, also for a null or empty template, and 1 when the output has no room or
// the expansion fails. l and i are the level and item number the template can refer to.
int WriteMarkupTemplate(MarkupState& s, const char* text, int l, int i) {
  if (text == nullptr || text[0] == 0) return 0;
  // One plain byte, as the space of most formats: written directly.
  if (text[1] == 0 && text[0] != '\n' && static_cast<unsigned char>(text[0]) != s.escape) {
    if (!MarkupHasRoom(s, 1)) return 1;
    MarkupPutByte(s, text[0]);
    ++s.column;
    return 0;
  }
  // The expansion reads the level and item from the state, so they are set just for this call and
  // put back to 0 on success and failure alike. Otherwise a later expansion could pick up a stale
  // number.
  s.varL = l;
  s.varI = i;
  const int expanded = ExpandMarkupTemplate(text, -1, s.escape, &s);
  s.varL = 0;
  s.varI = 0;
  return expanded ? 0 : 1;
}

// The item argument is always 0 here. Offsets given to hooks count from offsetBase, so at is a
// position within the current source and not yet the caller's offset. Unlike the block and inline
// events, this one leaves hookedOutput alone.
int MarkupStructureEvent(MarkupState& s, const char* markup, bool begin, int level, int at) {
  const MarkupFormat& f = *s.format;
  if (f.structureHook == nullptr) return 0;
  return MarkupHookAnswer(s, f.structureHook(level, 0, begin ? 1 : 0, markup, s.offsetBase + at,
                                             MarkupLineAt(s, at), &s, f.eventHookData));
}

int MarkupBlockEvent(MarkupState& s, const char* markup, bool begin, int level, int item, int at) {
  const MarkupFormat& f = *s.format;
  if (f.blockHook == nullptr) return 0;
  // Must be noted before the hook is called, as the hook receives the state and may change the
  // output length.
  s.hookedOutput = s.outputLength;
  return MarkupHookAnswer(s, f.blockHook(level, item, begin ? 1 : 0, markup, s.offsetBase + at,
                                         MarkupLineAt(s, at), &s, f.eventHookData));
}

// Inline events have no level or item: the hook can tell them by level -1 with item 0.
int MarkupInlineEvent(MarkupState& s, const char* markup, bool begin, int at) {
  const MarkupFormat& f = *s.format;
  if (f.inlineHook == nullptr) return 0;
  s.hookedOutput = s.outputLength;
  return MarkupHookAnswer(s, f.inlineHook(-1, 0, begin ? 1 : 0, markup, s.offsetBase + at,
                                          MarkupLineAt(s, at), &s, f.eventHookData));
}

// Handles the source at s.position, which must be below end. The position hook runs first and can
// stop the conversion; a text hook then takes the place of the plain copy, which moves exactly one
// byte and one column.
int WriteMarkupChar(MarkupState& s, int end) {
  const MarkupFormat& f = *s.format;
  if (f.positionHook != nullptr) {
    if (const int status = MarkupHookAnswer(s, f.positionHook(s.offsetBase + s.position, &s, f.positionHookData)))
      return status;
  }
  if (f.textCharHook != nullptr) {
    int p = s.position;
    const int status = f.textCharHook(s.source, end, &p, &s, f.textCharHookData);
    // A hook must consume at least one byte and no more than it was given.
    s.position = p > s.position ? (p < end ? p : end) : s.position + 1;
    return MarkupHookAnswer(s, status);
  }
  if (!MarkupHasRoom(s, 1)) return 1;
  MarkupPutByte(s, s.source[s.position++]);
  ++s.column;
  return 0;
}

// Blanks at a line start beyond the indentation that the wrap check still
// looks at.
constexpr int kMarkupBlankRunLimit = 128;

// Breaks the current output line at its last possible place once the column reaches wrapWidth.
// Returns 0 when nothing had to be or could be broken, and 1 only when the output has no room for
// the newline and indentation.
int WrapMarkupLine(MarkupState& s) {
  const MarkupFormat& f = *s.format;
  if (f.wrapWidth <= 0 || s.column < f.wrapWidth) return 0;
  char* out = s.output;
  const int length = s.outputLength;
  // Indices below the floor were asked before; the last byte is asked again
  // because a break hook reads the byte after it, which may be new.
  const int floor = s.wrapScanFloor >= 0 && s.wrapScanFloor <= length ? s.wrapScanFloor : 0;
  // at is the index of the break, -1 for none. Answer 1 means the byte there is dropped in favour
  // of the newline, as with a blank; answer 2 means the byte stays and the newline follows it.
  // Other hook answers allow no break.
  int at = -1, answer = 0;
  for (int k = length - 1; k >= floor; --k) {
    const char c = out[k];
    // Reaching the previous line end means the whole current line was searched; earlier lines are
    // never broken again.
    if (c == '\n' || c == '\r') break;
    if (f.breakHook != nullptr) {
      const int a = f.breakHook(out, length, k, &s, f.breakHookData);
      if (a == 1 || a == 2) {
        at = k;
        answer = a;
        break;
      }
    } else if (c == ' ' || c == '\t') {
      at = k;
      answer = 1;
      break;
    }
  }
  // A break that would leave only blanks before it on the line gains no
  // room: the rest would start a new line as long as before, to be broken
  // at its indentation again after every byte. A long word in a list item
  // stays whole instead. Only a short run of blanks is looked at, so a
  // check costs the same whatever the line.
  if (at >= 0) {
    // k starts at the last byte that would stay on the old line and moves left over blanks.
    // Arriving at a line end or the start of the output shows that only blanks would stay, so the
    // break is given up. If the limit stops the walk first, the break is kept.
    int k = answer == 2 ? at : at - 1;
    const int stop = k - s.indentation - kMarkupBlankRunLimit;
    while (k >= 0 && k > stop && (out[k] == ' ' || out[k] == '\t')) --k;
    if (k < 0 || out[k] == '\n' || out[k] == '\r') at = -1;
  }
  if (at < 0) {
    // Remembers that nothing up to here can break, so the next check looks only at the last byte
    // and those added since, not at the whole long word again.
    s.wrapScanFloor = length > 0 ? length - 1 : 0;
    return 0;
  }
  // With wrapWidth 10, a one-byte newline and indentation 2, "aaaa bbbbb" has column 10 and its
  // blank at 4. So lineStart is 4, removed 1, inserted 3 and extra 2: five bytes move from 5 to 7,
  // the length becomes 12 and the column 12 - 5 = 7.
  const int lineStart = answer == 2 ? at + 1 : at;  // where the newline goes
  const int removed = answer == 1 ? 1 : 0;
  const int inserted = s.newlineLength + s.indentation;
  const int extra = inserted - removed;
  // Tested before anything is changed, so that a full buffer leaves the text and its counts as
  // they were.
  if (extra > s.capacity - length) return 1;
  // The dropped byte's weight has to be taken off before the move below, which can overwrite it.
  if (removed != 0) s.outputChars -= MarkupCharWeight(static_cast<unsigned char>(out[at]));
  MarkupOutputChangedFrom(s, lineStart);
  // The tail moves first, since the newline and indentation are written over the place it leaves.
  // The ranges can overlap, hence memmove.
  std::memmove(out + lineStart + inserted, out + lineStart + removed, length - lineStart - removed);
  for (int k = 0; k < s.newlineLength; ++k) out[lineStart + k] = s.newline[k];
  std::memset(out + lineStart + s.newlineLength, ' ', s.indentation);
  for (int k = 0; k < s.newlineLength; ++k) s.outputChars += MarkupCharWeight(static_cast<unsigned char>(s.newline[k]));
  s.outputChars += s.indentation;
  s.outputLength = length + extra;
  s.column = s.outputLength - (lineStart + s.newlineLength);
  // The bytes after the break have moved, so the remembered floor no longer matches their indices.
  MarkupForgetWrapScan(s);
  return 0;
}

// Item numbers start at 1. Nothing is checked here: the caller must see to it that levels has a
// free entry and listMarkers room for the marker and its closing zero.
void PushMarkupLevel(MarkupState& s, MarkupLevelKind kind) {
  s.levels[s.depth] = MarkupLevel{kind, 1};
  s.listMarkers[s.depth] = LevelMarker(kind);
  ++s.depth;
  s.listMarkers[s.depth] = 0;
  MarkupListMarkersChanged(s);
}

// Only the kind changes; the level's item count and its place in the stack stay.
void SetMarkupLevelKind(MarkupState& s, int index, MarkupLevelKind kind) {
  s.levels[index].kind = kind;
  // A cell of another kind in the same row keeps the markers: forgetting
  // there would search the whole row again at every cell.
  if (s.listMarkers[index] == LevelMarker(kind)) return;
  s.listMarkers[index] = LevelMarker(kind);
  MarkupListMarkersChanged(s);
}

// Closes the deepest level, whose own item must have been ended already. The template and the
// event still use the old depth; only then is the level taken off. Table levels are reported to
// the structure hook with level 0.
int CloseMarkupLevel(MarkupState& s, int at) {
  const MarkupFormat& f = *s.format;
  const int depth = s.depth;
  const MarkupLevelKind kind = s.levels[depth - 1].kind;
  const char* end;
  switch (kind) {
    case MarkupLevelKind::kNumbered: end = f.numberedListEnd; break;
    case MarkupLevelKind::kBullet: end = f.bulletListEnd; break;
    case MarkupLevelKind::kIndentation: end = f.indentSectionEnd; break;
    case MarkupLevelKind::kTerm:
    case MarkupLevelKind::kDefinition: end = f.definitionListEnd; break;
    default: end = f.tableEnd; break;
  }
  if (const int status = WriteMarkupTemplate(s, end, depth)) return status;
  if (const int status = MarkupStructureEvent(s, StructureMarkup(kind), false, IsTableRowLevel(kind) ? 0 : depth, at))
    return status;
  --s.depth;
  s.listMarkers[s.depth] = 0;
  MarkupListMarkersChanged(s);
  // With nested lists the closed list lay inside an item of the level now deepest, so that item
  // ends too. EndEnclosingItem looks at s.depth - 1 and therefore needs the depth already lowered.
  if (f.nestedLists != 0 && s.depth > 0) return EndEnclosingItem(s, at);
  return 0;
}

// Ends the open paragraph when no level is open, else the deepest level's item; with all set it
// then closes every level. For two nested bullet levels with nestedLists on, the order is inner
// item, inner list, outer item, outer list.
int EndMarkupBlock(MarkupState& s, bool all, int at) {
  const MarkupFormat& f = *s.format;
  if (s.depth == 0) {
    if (const int status = WriteMarkupTemplate(s, f.paragraphEnd)) return status;
    if (const int status = WrapMarkupLine(s)) return status;
    return MarkupBlockEvent(s, "p", false, 0, 0, at);
  }
  const int depth = s.depth;
  MarkupLevel& level = s.levels[depth - 1];
  const MarkupLevelKind kind = level.kind;
  int status = 0;
  switch (kind) {
    case MarkupLevelKind::kNumbered:
      status = WriteMarkupTemplate(s, f.numberedItemEnd, depth, level.item);
      break;
    case MarkupLevelKind::kRowCell:
    case MarkupLevelKind::kRowHeaderCell:
      status = WriteMarkupTemplate(s, kind == MarkupLevelKind::kRowCell ? f.cellEnd : f.headerCellEnd, depth);
      if (status == 0) status = WrapMarkupLine(s);
      // The cell's event comes between the cell end and the row end, so the row's closing text
      // lies outside the cell for the hook. That is why table levels are left out of the common
      // event below.
      if (status == 0) status = MarkupBlockEvent(s, MarkupCellMarkup(kind), false, 0, 0, at);
      if (status == 0) status = WriteMarkupTemplate(s, f.rowEnd, depth);
      break;
    case MarkupLevelKind::kBullet: status = WriteMarkupTemplate(s, f.bulletItemEnd, depth); break;
    case MarkupLevelKind::kTerm: status = WriteMarkupTemplate(s, f.termEnd, depth); break;
    case MarkupLevelKind::kDefinition: status = WriteMarkupTemplate(s, f.definitionEnd, depth); break;
    case MarkupLevelKind::kIndentation: status = WriteMarkupTemplate(s, f.indentParagraphEnd, depth); break;
  }
  if (status == 0) status = WrapMarkupLine(s);
  if (status == 0 && !IsTableRowLevel(kind))
    status = MarkupBlockEvent(s, ItemMarkup(kind), false, depth,
                              kind == MarkupLevelKind::kNumbered ? level.item : 0, at);
  if (status != 0) return status;
  if (kind == MarkupLevelKind::kNumbered) ++level.item;
  if (all) {
    while (s.depth > 0)
      if (const int closed = CloseMarkupLevel(s, at)) return closed;
  }
  return 0;
}

// Needs at least one open level and takes kind and number from the deepest. Table kinds have no
// begin template here, so nothing is written for them.
int BeginMarkupItem(MarkupState& s, int at) {
  const MarkupFormat& f = *s.format;
  const int depth = s.depth;
  const MarkupLevel& level = s.levels[depth - 1];
  const int item = level.kind == MarkupLevelKind::kNumbered ? level.item : 0;
  if (const int status = MarkupBlockEvent(s, ItemMarkup(level.kind), true, depth, item, at)) return status;
  const char* begin;
  switch (level.kind) {
    case MarkupLevelKind::kBullet: begin = f.bulletItemBegin; break;
    case MarkupLevelKind::kNumbered: begin = f.numberedItemBegin; break;
    case MarkupLevelKind::kTerm: begin = f.termBegin; break;
    case MarkupLevelKind::kDefinition: begin = f.definitionBegin; break;
    case MarkupLevelKind::kIndentation: begin = f.indentParagraphBegin; break;
    default: begin = nullptr; break;
  }
  if (const int status = WriteMarkupTemplate(s, begin, depth, item)) return status;
  s.block = MarkupBlockState::kText;
  return 0;
}

int BeginMarkupHeading(MarkupState& s, int level, int at) {
  const MarkupFormat& f = *s.format;
  // Sections: a heading closes the open sections of its own and deeper
  // levels and opens its own.
  for (int k = s.previousHeadingLevel; k >= level; --k) {
    if ((s.openSections & (1u << k)) == 0) continue;
    if (const int status = MarkupStructureEvent(s, "=", false, k, at)) return status;
  }
  // Keeps the shallower sections and adds the new one. After headings of levels 1, 2 and 3 the
  // bits are 14; a level 2 heading gives (14 & 3) | 4 = 6, which is levels 1 and 2.
  s.openSections = (s.openSections & ((1u << level) - 1)) | (1u << level);
  if (const int status = MarkupStructureEvent(s, "=", true, level, at)) return status;
  // Counted whether or not numbering is switched on, and level 2 starts again under each level 1
  // heading. Deeper headings, and those whose flag is off, get number 0.
  if (level == 1) {
    ++s.headingCount1;
    s.headingCount2 = 0;
  } else if (level == 2) {
    ++s.headingCount2;
  }
  int number = 0;
  if (level == 1 && (s.flags & kMarkupNumberLevel1) != 0) number = s.headingCount1;
  if (level == 2 && (s.flags & kMarkupNumberLevel2) != 0) number = s.headingCount2;
  s.headingLevel = level;
  s.previousHeadingLevel = level;
  if (const int status = MarkupBlockEvent(s, "=", true, level, number, at)) return status;
  if (const int status = WriteMarkupTemplate(s, f.headingBegin, level, number)) return status;
  SkipMarkupBlanks(s);
  s.block = MarkupBlockState::kHeading;
  return 0;
}

// Opens all levels of a mark run and begins the item in the deepest. It counts levels from 1 while
// PushMarkupLevel appends at s.depth, so no level may be open. For "#*" with nestedLists on:
// numbered list, its item 1, bullet list, bullet item.
int OpenMarkupLevels(MarkupState& s, const MarkupToken& t) {
  const MarkupFormat& f = *s.format;
  const bool indentation = t.type == MarkupTokenType::kIndentMarks;
  for (int k = 1; k <= t.count; ++k) {
    const MarkupLevelKind kind = KindOfMark(t.run[k - 1], indentation);
    if (const int status = MarkupStructureEvent(s, StructureMarkup(kind), true, k, t.position)) return status;
    if (const int status = WriteMarkupTemplate(s, ListBegin(f, kind), k)) return status;
    PushMarkupLevel(s, kind);
    if (f.nestedLists != 0 && k < t.count && !indentation)
      if (const int status = BeginEnclosingItem(s, k - 1, t.position)) return status;
  }
  s.indentation = t.count * f.indentPerLevel;
  SkipMarkupBlanks(s);
  return BeginMarkupItem(s, t.position);
}

// Goes from the open block to a run of n marks: ends what must end, closes levels deeper than n,
// opens the missing ones and begins an item. Marks are read only for newly opened levels; a level
// that stays keeps its kind and item count.
int ChangeMarkupLevels(MarkupState& s, const MarkupToken& t) {
  const MarkupFormat& f = *s.format;
  const bool nested = f.nestedLists != 0;
  const bool indentation = t.type == MarkupTokenType::kIndentMarks;
  const int n = t.count;
  // Styles opened inside the item must end before the item does, or their ends would come after
  // the block's.
  if (const int status = CloseInlineStyles(s, t.position)) return status;
  // With nested lists and a deeper run the open item is left open, because the new list belongs
  // inside it; CloseMarkupLevel ends it later. A paragraph or an indentation level cannot hold the
  // list and is ended first.
  if (!nested || s.depth == 0 || s.levels[s.depth - 1].kind == MarkupLevelKind::kIndentation || n <= s.depth)
    if (const int status = EndMarkupBlock(s, false, t.position)) return status;
  while (s.depth > n)
    if (const int status = CloseMarkupLevel(s, t.position)) return status;
  for (bool first = true; s.depth < n; first = false) {
    const MarkupLevelKind kind = KindOfMark(t.run[s.depth], indentation);
    if (const int status = MarkupStructureEvent(s, StructureMarkup(kind), true, s.depth + 1, t.position))
      return status;
    if (nested && s.depth > 0) {
      // On the first round the deepest level still has its item open, so only a term needs
      // changing. Each later round stands on a level pushed just before, which has no item yet.
      // From "*" to "*#*", the numbered level gets its item 1 before the inner bullet list opens.
      if (!first) {
        if (const int status = BeginEnclosingItem(s, s.depth - 1, t.position)) return status;
      } else if (s.levels[s.depth - 1].kind == MarkupLevelKind::kTerm) {
        // The new list goes into a definition of the open term.
        if (const int status = WriteMarkupTemplate(s, f.termEnd, s.depth)) return status;
        if (const int status = MarkupBlockEvent(s, ";", false, s.depth, 0, t.position)) return status;
        SetMarkupLevelKind(s, s.depth - 1, MarkupLevelKind::kDefinition);
        if (const int status = MarkupBlockEvent(s, ";:", true, s.depth, 0, t.position)) return status;
        if (const int status = WriteMarkupTemplate(s, f.definitionBegin, s.depth)) return status;
      }
    }
    if (const int status = WriteMarkupTemplate(s, ListBegin(f, kind), s.depth + 1)) return status;
    PushMarkupLevel(s, kind);
  }
  // Set only after the old blocks are closed, so that lines wrapped while ending them still get
  // the old indentation.
  s.indentation = n * f.indentPerLevel;
  SkipMarkupBlanks(s);
  // A new item in a definition list starts with its term again, though the last item may have left
  // the level as a definition. BeginMarkupItem chooses its template by this kind.
  if (s.levels[s.depth - 1].kind == MarkupLevelKind::kDefinition)
    SetMarkupLevelKind(s, s.depth - 1, MarkupLevelKind::kTerm);
  return BeginMarkupItem(s, t.position);
}

}  // namespace oxe
