// The markup converter's main loop: one token at a time, acted on by the
// state the converter is in (between blocks, in text, at a line start, in a
// heading, at the start of or inside a preformatted line).
#include "typeset/markup/markup_convert.h"

#include <cstring>
#include <initializer_list>

#include "typeset/markup/markup_char_hooks.h"
#include "typeset/markup/markup_engine.h"
#include "typeset/markup/markup_services.h"

namespace oxe {
namespace {

using Token = MarkupTokenType;
using Block = MarkupBlockState;

// The depth test comes first, so with no level open the answer is false and index -1 is not read.
bool DeepestIsRow(const MarkupState& s) { return s.depth > 0 && IsTableRowLevel(s.levels[s.depth - 1].kind); }

// Decides which bytes of running text can be copied in runs: those that
// begin no token in text or headings, and that the format's character hook
// (one of the engine's own) would write unchanged.
void PreparePlainRuns(MarkupState& s) {
  const MarkupFormat& f = *s.format;
  for (bool& stop : s.plainRunStops) stop = false;
  for (const char c : {'\t', '\n', '\r', ' ', '*', '#', ':', '/', '_', '^', ',', '=', '\\', '{', '}', '[', ']', '$',
                       '<', '|', '~'})
    s.plainRunStops[static_cast<unsigned char>(c)] = true;
  // Runs start out allowed, also for a format without a character hook; the branches below add
  // stop bytes or switch runs off.
  s.plainRunMode = 1;
  // Text hooks are offered every position of running text.
  const bool textHooks = f.textHooks != nullptr && (s.flags & kMarkupNoPlugins) == 0;
  // Such hooks must see the converter at each position, and a run would carry it past positions
  // they were never offered.
  if (f.positionHook != nullptr || textHooks) {
    s.plainRunMode = 0;
  } else if (f.textCharHook == EscapeByTable) {
    // A table entry for '&', for instance, makes '&' end a run, so the byte goes through
    // EscapeByTable and gets its replacement.
    for (const auto* e = static_cast<const MarkupEscapePair*>(f.textCharHookData); e != nullptr && e->ch != 0; ++e)
      s.plainRunStops[static_cast<unsigned char>(e->ch)] = true;
  } else if (f.textCharHook == EscapeRtfChar) {
    for (int c = 0x80; c < 0x100; ++c) s.plainRunStops[c] = true;
  } else if (f.textCharHook != nullptr) {
    // What another hook does to a byte is not known here. EscapeMarkupChar lands here too: its
    // answer depends on the previous output byte, which a fixed set of stop bytes cannot express.
    s.plainRunMode = 0;
  }
}

// Copies `count` plain source bytes at the position.
void CopyPlainBytes(MarkupState& s, int count) {
  // The caller has checked the room and that `count` bytes of source remain. Output length and
  // column grow by bytes, outputChars by the weight of each byte, so the two totals can differ for
  // the same run.
  const char* from = s.source + s.position;
  std::memcpy(s.output + s.outputLength, from, count);
  int chars = 0;
  for (int k = 0; k < count; ++k) chars += MarkupCharWeight(static_cast<unsigned char>(from[k]));
  s.outputLength += count;
  s.outputChars += chars;
  s.column += count;
  s.position += count;
}

// Copies plain bytes that follow a character, as the tokenizer and the
// character writer would one by one: the same room rule, and a wrap check
// after every byte that reaches the wrap width. Such a check is skipped when
// it could find nothing: breaks only at blanks, and the line held none up
// to the run.
int PlainRun(MarkupState& s) {
  if (s.plainRunMode == 0) return 0;
  const MarkupFormat& f = *s.format;
  const char* src = s.source;
  // The run ends before the first stop byte or at the end of the source. It can be empty, and then
  // the loop below does nothing.
  int end = s.position;
  while (end < s.sourceLength && !s.plainRunStops[static_cast<unsigned char>(src[end])]) ++end;
  const int width = f.wrapWidth;
  // MarkupBreakHook is left out although it too breaks at blanks: its answer depends on the byte
  // after the blank and on the open list markers, so a blank refused earlier may be accepted once
  // another byte is written.
  const bool breaksAtBlanks = f.breakHook == nullptr || f.breakHook == RtfBreakHook;
  while (s.position < end) {
    // Each byte needs the room the main loop asks before a token.
    const int room = s.capacity - 2 - s.outputLength;
    // Same limit as the main loop's test outputLength + 2 >= capacity. With a capacity of 100, one
    // more byte fits at length 97 and none at 98.
    if (room <= 0) return 1;
    int count = end - s.position;
    bool check = false;
    if (width > 0) {
      if (s.column < width) {
        // The copy is cut where the column reaches the width, so the wrap check runs at the same
        // byte as it would for single characters. With width 72, column 70 and 10 bytes left, 2
        // are copied and then checked; the other 8 wait for the next round, which sees the column
        // the wrap left behind.
        if (count >= width - s.column) {
          count = width - s.column;
          check = true;
        }
      } else {
        // Already at or past the width. The check may be skipped if wrapScanFloor stands on the
        // last byte written, so the line up to there held no break, and that byte is no blank or
        // line end itself. Empty output counts as a line end and so never takes the shortcut.
        const char last = s.outputLength > 0 ? s.output[s.outputLength - 1] : '\n';
        const bool nothingToFind = breaksAtBlanks && s.wrapScanFloor == s.outputLength - 1 && last != ' ' &&
                                   last != '\t' && last != '\n' && last != '\r';
        // Otherwise one byte is copied and checked at a time, since a wrap may move the column
        // after any of them. When there is nothing to find, the rest goes in one copy: blanks,
        // tabs and line ends are stop bytes, so the run cannot add a place to break.
        if (!nothingToFind) {
          count = 1;
          check = true;
        }
      }
    }
    if (count > room) count = room;
    // Taken before the copy, because the copy moves the column. A run that began below the width
    // must not raise the floor: its line has not been searched yet.
    const bool scanned = width > 0 && s.column >= width;
    CopyPlainBytes(s, count);
    if (check) {
      if (const int status = WrapMarkupLine(s)) return status;
    } else if (scanned) {
      s.wrapScanFloor = s.outputLength - 1;  // still no break on the line
    }
  }
  return 0;
}

// A character of running text and the wrap check after it, and the plain
// characters that follow it.
int ConvertCharacter(MarkupState& s) {
  // The position still stands on the character when its token arrives, so this write consumes it.
  // The run must come last, as it starts at the byte after it.
  if (const int status = WriteMarkupChar(s, s.sourceLength)) return status;
  if (const int status = WrapMarkupLine(s)) return status;
  return PlainRun(s);
}

// Leaves s.block alone; the callers set kText once this has succeeded. `at` is the source position
// reported with the event.
int BeginParagraph(MarkupState& s, int at) {
  if (const int status = MarkupBlockEvent(s, "p", true, 0, 0, at)) return status;
  return WriteMarkupTemplate(s, s.format->paragraphBegin);
}

int Space(MarkupState& s) {
  if (const int status = WriteMarkupTemplate(s, s.format->space)) return status;
  return WrapMarkupLine(s);
}

// Inline marks, link and image marks, inline math: the same in text, in a
// heading and (after a space) at a line start.
int RunningMark(MarkupState& s, const MarkupToken& t) {
  switch (t.type) {
    case Token::kInline: return ToggleInlineStyle(s, t.element, t.position);
    case Token::kLinkOpen: return BeginLinkOrImage(s, false, t.position);
    case Token::kImageOpen: return BeginLinkOrImage(s, true, t.position);
    default: return ConvertMarkupMath(s, false);
  }
}

// Has to agree with the switch in RunningMark, whose default converts inline math: a type added
// here without a case there would be converted as math.
bool IsRunningMark(Token type) {
  return type == Token::kInline || type == Token::kLinkOpen || type == Token::kImageOpen ||
         type == Token::kInlineMath;
}

// The current cell ends and a new one begins in the same row.
int NextCell(MarkupState& s, const MarkupToken& t) {
  // Needs an open row level, because it works on levels[depth - 1]. The old cell is closed
  // completely, styles first, before the new one is announced and written, so that templates and
  // events nest properly.
  const MarkupFormat& f = *s.format;
  MarkupLevel& row = s.levels[s.depth - 1];
  // Blanks before the mark belong to no cell.
  int removed = 0;
  // Trimming stops at hookedOutput; output before that point is not taken back, even if it ends in
  // blanks.
  while (s.outputLength > s.hookedOutput && s.output[s.outputLength - 1] == ' ') {
    --s.outputLength;
    --s.outputChars;
    ++removed;
  }
  // Three blanks removed at column 20 give column 17; the column does not go below 0 when more
  // blanks were removed than it counts.
  s.column = s.column > removed ? s.column - removed : 0;
  MarkupOutputShortened(s);
  if (const int status = CloseInlineStyles(s, t.position)) return status;
  // The ending follows the old cell's kind and the beginning follows the mark just read: a header
  // cell followed by a plain one gets headerCellEnd and then cellBegin.
  const bool wasHeader = row.kind == MarkupLevelKind::kRowHeaderCell;
  if (const int status = WriteMarkupTemplate(s, wasHeader ? f.headerCellEnd : f.cellEnd, s.depth)) return status;
  if (const int status = WrapMarkupLine(s)) return status;
  if (const int status = MarkupBlockEvent(s, MarkupCellMarkup(row.kind), false, 0, 0, t.position)) return status;
  if (const int status = WrapMarkupLine(s)) return status;
  const bool header = t.type == Token::kHeaderCell;
  const MarkupLevelKind kind = header ? MarkupLevelKind::kRowHeaderCell : MarkupLevelKind::kRowCell;
  if (const int status = MarkupBlockEvent(s, MarkupCellMarkup(kind), true, 0, 0, t.position)) return status;
  if (const int status = WriteMarkupTemplate(s, header ? f.headerCellBegin : f.cellBegin, s.depth)) return status;
  if (const int status = WrapMarkupLine(s)) return status;
  // Changed last, since the end template and the end event above still needed the old kind.
  SetMarkupLevelKind(s, s.depth - 1, kind);
  return 0;
}

// A cell mark at a line start or between blocks: a new row, and a new table
// when none is open.
int BeginRow(MarkupState& s, const MarkupToken& t) {
  const MarkupFormat& f = *s.format;
  const bool header = t.type == Token::kHeaderCell;
  const MarkupLevelKind kind = header ? MarkupLevelKind::kRowHeaderCell : MarkupLevelKind::kRowCell;
  // At a line start the block of the line before is still open and must be ended first; between
  // blocks there is nothing to end, and the mark opens a new table.
  if (s.block == Block::kLineStart) {
    if (const int status = CloseInlineStyles(s, t.position)) return status;
    // The next row of the same table: the level stays and just takes the kind of its first cell,
    // so no second tableBegin is written.
    if (DeepestIsRow(s)) {
      if (const int status = EndMarkupBlock(s, false, t.position)) return status;
      SetMarkupLevelKind(s, s.depth - 1, kind);
    } else {
      // Text or a list was open. All of it is closed before the table level is pushed, so the
      // table does not end up inside it.
      if (const int status = EndMarkupBlock(s, true, t.position)) return status;
      PushMarkupLevel(s, kind);
      if (const int status = MarkupStructureEvent(s, "|", true, 0, t.position)) return status;
      if (const int status = WriteMarkupTemplate(s, f.tableBegin, s.depth)) return status;
    }
  } else {
    PushMarkupLevel(s, kind);
    if (const int status = MarkupStructureEvent(s, "|", true, 0, t.position)) return status;
    if (const int status = WriteMarkupTemplate(s, f.tableBegin, s.depth)) return status;
  }
  // Computed after a possible push, so it includes the table's own level: depth 1 with
  // indentPerLevel 2 gives 2.
  s.indentation = s.depth * f.indentPerLevel;
  if (const int status = WriteMarkupTemplate(s, f.rowBegin, s.depth)) return status;
  if (const int status = MarkupBlockEvent(s, MarkupCellMarkup(kind), true, 0, 0, t.position)) return status;
  if (const int status = WriteMarkupTemplate(s, header ? f.headerCellBegin : f.cellBegin, s.depth)) return status;
  // s.block must keep its old value up to this test, which is why kText is set after it.
  if (s.block == Block::kLineStart)
    if (const int status = WrapMarkupLine(s)) return status;
  s.block = Block::kText;
  return 0;
}

// After "{{{": one CR and one LF are skipped; blanks before them are not.
void SkipDelimiterLineEnd(MarkupState& s) {
  if (s.position < s.sourceLength && s.source[s.position] == '\r') ++s.position;
  // In "{{{", LF, LF, "text" one LF is skipped here; the second reaches OnPreStart and becomes an
  // empty preformatted line.
  if (s.position < s.sourceLength && s.source[s.position] == '\n') ++s.position;
}

// The callers set kPreStart themselves and then skip the line end. The matching preEnd and end
// event come from OnPreStart, or from Finish if the text stops first.
int BeginPreformatted(MarkupState& s, int at) {
  if (const int status = MarkupBlockEvent(s, "{{{", true, 0, 0, at)) return status;
  return WriteMarkupTemplate(s, s.format->preBegin);
}

// Begin and end events are both sent here, so a rule leaves no block open behind it. `wrap` is
// true when the rule follows text at a line start and false between blocks.
int HorizontalRule(MarkupState& s, int at, bool wrap) {
  if (const int status = MarkupBlockEvent(s, "----", true, 0, 0, at)) return status;
  if (const int status = WriteMarkupTemplate(s, s.format->horizontalRule)) return status;
  if (wrap)
    if (const int status = WrapMarkupLine(s)) return status;
  return MarkupBlockEvent(s, "----", false, 0, 0, at);
}

// Closes the inline styles and every block: the start of a block of its own.
int EndAllBlocks(MarkupState& s, int at) {
  // Styles go first, so that their end marks fall inside the block that holds them. s.block and
  // s.indentation are not touched; callers that stay outside a block reset them.
  if (const int status = CloseInlineStyles(s, at)) return status;
  return EndMarkupBlock(s, true, at);
}

// A plug-in call: the entry's flags decide what becomes of the block first.
// 0x10 leaves it alone; between blocks a paragraph begins unless 0x4 says
// the call stands for a block of its own; in text 0x4 ends every block; at
// a line start 0x4 ends every block, anything else (no entry too) goes on
// in the text after a space. A heading stays as it is.
int PluginCall(MarkupState& s, const MarkupToken& t) {
  MarkupPluginCall call{};
  ReadMarkupPluginCall(s, t, &call);
  // A call without an entry counts as flags 0 and so neither keeps nor ends the block.
  const int32_t flags = call.entry != nullptr ? call.entry->flags : 0;
  const bool keeps = (flags & kPluginKeepsBlockState) != 0;
  // Keeping wins over ending: with flags 0x14 the block is left as it is.
  const bool ends = (flags & kPluginEndsBlock) != 0 && !keeps;
  switch (s.block) {
    case Block::kBetween:
      // A call without an entry begins no paragraph, and the state stays kBetween.
      if (call.entry != nullptr && !keeps && !ends) {
        if (const int status = BeginParagraph(s, t.position)) return status;
        s.block = Block::kText;
      }
      break;
    case Block::kText:
    case Block::kLineStart:
      if (ends) {
        if (const int status = EndAllBlocks(s, t.position)) return status;
        s.block = Block::kBetween;
        s.indentation = 0;
      } else if (s.block == Block::kLineStart && !keeps) {
        // The line end before the call reads as one space, as it does before a character in
        // OnLineStart.
        if (const int status = WriteMarkupTemplate(s, s.format->space)) return status;
        s.block = Block::kText;
      }
      break;
    default: break;
  }
  // Runs in each case, also without an entry, and after the block work, so that what the call
  // writes lands after the paragraph begin, block end or space chosen above.
  return RunMarkupPlugin(s, call);
}

// No block is open in this state, so running content must first begin a paragraph, while rules and
// display math begin and end within one token and leave the state unchanged. Blanks and empty
// lines write nothing.
int OnBetween(MarkupState& s, const MarkupToken& t) {
  switch (t.type) {
    case Token::kChar:
      if (const int status = BeginParagraph(s, t.position)) return status;
      s.block = Block::kText;
      return ConvertCharacter(s);
    case Token::kLineBreak:
      if (const int status = BeginParagraph(s, t.position)) return status;
      s.block = Block::kText;
      return WriteMarkupTemplate(s, s.format->lineBreak);
    case Token::kHeadingMarks: return BeginMarkupHeading(s, t.count, t.position);
    case Token::kListMarks:
    case Token::kIndentMarks: return OpenMarkupLevels(s, t);
    case Token::kCell:
    case Token::kHeaderCell: return BeginRow(s, t);
    case Token::kRule: return HorizontalRule(s, t.position, false);
    case Token::kPreDelimiter:
      if (const int status = BeginPreformatted(s, t.position)) return status;
      // Set to kPreStart, not kPreLine, so that the next token is tested for the closing marks and
      // otherwise gets preLineBegin.
      s.block = Block::kPreStart;
      SkipDelimiterLineEnd(s);
      return 0;
    case Token::kInline:
    case Token::kLinkOpen:
    case Token::kImageOpen:
      if (const int status = BeginParagraph(s, t.position)) return status;
      s.block = Block::kText;
      return RunningMark(s, t);
    case Token::kDisplayMath:
      if (const int status = MarkupBlockEvent(s, "$$", true, 0, 0, t.position)) return status;
      if (const int status = ConvertMarkupMath(s, true)) return status;
      return MarkupBlockEvent(s, "$$", false, 0, 0, t.position);
    case Token::kPluginOpen: return PluginCall(s, t);
    case Token::kBlank:
    case Token::kTab:
    case Token::kLineEnd: return 0;
    // A token that has no meaning in this state; the nonzero status ends the main loop.
    default: return kMarkupBadToken;
  }
}

int OnText(MarkupState& s, const MarkupToken& t) {
  const MarkupFormat& f = *s.format;
  switch (t.type) {
    case Token::kChar: return ConvertCharacter(s);
    case Token::kBlank:
    case Token::kTab:
      // A run of blanks becomes one space, and none before a line end or the end of the text. In
      // "a", two blanks, LF, "b" nothing is written here; the single space comes from OnLineStart
      // when it reads "b".
      SkipMarkupBlanks(s);
      if (s.position >= s.sourceLength || IsMarkupLineEnd(s.source[s.position])) return 0;
      return Space(s);
    // Nothing is written yet: the first token of the next line decides whether the text goes on
    // after a space or the block ends.
    case Token::kLineEnd: s.block = Block::kLineStart; return 0;
    case Token::kLineBreak:
      if (const int status = WriteMarkupTemplate(s, f.lineBreak)) return status;
      return WrapMarkupLine(s);
    case Token::kDefinitionMark: {
      // Read before the block is ended, so that the kind, the event and the template below all
      // refer to the level on which the mark was found. The term's level itself becomes the
      // definition; no new one is pushed.
      const int depth = s.depth;
      if (const int status = CloseInlineStyles(s, t.position)) return status;
      if (const int status = EndMarkupBlock(s, false, t.position)) return status;
      SetMarkupLevelKind(s, depth - 1, MarkupLevelKind::kDefinition);
      if (const int status = MarkupBlockEvent(s, ";:", true, depth, 0, t.position)) return status;
      if (const int status = WriteMarkupTemplate(s, f.definitionBegin, depth)) return status;
      return WrapMarkupLine(s);
    }
    case Token::kCell:
    case Token::kHeaderCell: return NextCell(s, t);
    case Token::kPluginOpen: return PluginCall(s, t);
    default:
      if (IsRunningMark(t.type)) return RunningMark(s, t);
      return kMarkupBadToken;
  }
}

// The text of the previous line is still open here. A character or running mark normally continues
// it after a space, while headings, rules, preformatted text and an empty line close it first.
int OnLineStart(MarkupState& s, const MarkupToken& t) {
  const MarkupFormat& f = *s.format;
  switch (t.type) {
    case Token::kChar:
      // A plain line after a table row ends the table instead of continuing the last cell. With
      // kMarkupLinePerParagraph each such line becomes a paragraph of its own.
      if ((s.flags & kMarkupLinePerParagraph) != 0 || DeepestIsRow(s)) {
        if (const int status = EndAllBlocks(s, t.position)) return status;
        if (const int status = BeginParagraph(s, t.position)) return status;
        s.indentation = 0;
      } else {
        // The line end inside a paragraph reads as one space.
        if (const int status = WriteMarkupTemplate(s, f.space)) return status;
      }
      if (const int status = WrapMarkupLine(s)) return status;
      s.block = Block::kText;
      if (const int status = WriteMarkupChar(s, s.sourceLength)) return status;
      return PlainRun(s);
    // A second line end with nothing between: an empty line closes every block. Blanks and tabs
    // leave the state unchanged, so a line made up of blanks counts as empty too.
    case Token::kLineEnd:
      if (const int status = EndAllBlocks(s, t.position)) return status;
      s.block = Block::kBetween;
      s.indentation = 0;
      return 0;
    case Token::kHeadingMarks:
      if (const int status = EndAllBlocks(s, t.position)) return status;
      if (const int status = BeginMarkupHeading(s, t.count, t.position)) return status;
      s.indentation = 0;
      return 0;
    // The state stays kLineStart, so the next token is still judged as the first of its line.
    case Token::kLineBreak:
      if (const int status = WriteMarkupTemplate(s, f.lineBreak)) return status;
      return WrapMarkupLine(s);
    case Token::kListMarks:
    case Token::kIndentMarks: return ChangeMarkupLevels(s, t);
    case Token::kDefinitionMark: {
      if (const int status = CloseInlineStyles(s, t.position)) return status;
      if (const int status = EndMarkupBlock(s, false, t.position)) return status;
      // The mark's count picks the level it belongs to: at depth 3 a mark with count 1 closes two
      // levels.
      while (s.depth > t.count)
        if (const int status = CloseMarkupLevel(s, t.position)) return status;
      // The level may already hold a definition, or be of another kind. An empty term is then
      // written, so that the definition still follows a term.
      if (s.levels[s.depth - 1].kind != MarkupLevelKind::kTerm)
        if (const int status = WriteMarkupTemplate(s, f.emptyTerm, s.depth)) return status;
      SkipMarkupBlanks(s);
      SetMarkupLevelKind(s, s.depth - 1, MarkupLevelKind::kDefinition);
      if (const int status = MarkupBlockEvent(s, ";:", true, s.depth, 0, t.position)) return status;
      if (const int status = WriteMarkupTemplate(s, f.definitionBegin, s.depth)) return status;
      if (const int status = WrapMarkupLine(s)) return status;
      s.block = Block::kText;
      return 0;
    }
    case Token::kCell:
    case Token::kHeaderCell: return BeginRow(s, t);
    case Token::kRule:
      if (const int status = EndAllBlocks(s, t.position)) return status;
      // The block is ended before the rule, and its wrap check is on because the rule follows
      // earlier output.
      if (const int status = HorizontalRule(s, t.position, true)) return status;
      s.indentation = 0;
      s.block = Block::kBetween;
      return 0;
    case Token::kPreDelimiter:
      if (const int status = EndAllBlocks(s, t.position)) return status;
      if (const int status = BeginPreformatted(s, t.position)) return status;
      if (const int status = WrapMarkupLine(s)) return status;
      s.block = Block::kPreStart;
      s.indentation = 0;
      SkipDelimiterLineEnd(s);
      return 0;
    case Token::kPluginOpen: return PluginCall(s, t);
    case Token::kBlank:
    case Token::kTab: return 0;
    default:
      if (IsRunningMark(t.type)) {
        // The mark joins the previous line's text after one space, just as a character would.
        if (const int status = WriteMarkupTemplate(s, f.space)) return status;
        s.block = Block::kText;
        return RunningMark(s, t);
      }
      return kMarkupBadToken;
  }
}

// Styles are closed inside the heading. The level is cleared last because the end template and the
// end event still use it. The caller sets the state that follows.
int EndHeading(MarkupState& s, int at) {
  if (const int status = CloseInlineStyles(s, at)) return status;
  if (const int status = WriteMarkupTemplate(s, s.format->headingEnd, s.headingLevel)) return status;
  if (const int status = WrapMarkupLine(s)) return status;
  if (const int status = MarkupBlockEvent(s, "=", false, s.headingLevel, 0, at)) return status;
  s.headingLevel = 0;
  return 0;
}

int OnHeading(MarkupState& s, const MarkupToken& t) {
  switch (t.type) {
    case Token::kChar: return ConvertCharacter(s);
    case Token::kBlank:
    case Token::kTab:
      // Every blank counts, except one just before the end of the line.
      if (s.position >= s.sourceLength || IsMarkupLineEnd(s.source[s.position])) return 0;
      // Blanks are not collapsed here: two between words give two spaces, and of two before the
      // line end the first is written and the second dropped. No wrap check follows.
      return WriteMarkupTemplate(s, s.format->space);
    case Token::kHeadingClose:
    case Token::kLineEnd:
      // Closing marks and a plain line end have the same effect. A line end after closing marks
      // then arrives between blocks, where it is ignored.
      if (const int status = EndHeading(s, t.position)) return status;
      s.block = Block::kBetween;
      return 0;
    case Token::kLineBreak: return WriteMarkupTemplate(s, s.format->lineBreak);
    case Token::kPluginOpen: return PluginCall(s, t);
    default:
      if (IsRunningMark(t.type)) return RunningMark(s, t);
      return kMarkupBadToken;
  }
}

// Writes bytes of a preformatted line, through the format's hook if it has one. It does not move
// the source position, so it also serves for blanks that stand for a tab.
int WritePreBytes(MarkupState& s, const char* bytes, int length) {
  const MarkupFormat& f = *s.format;
  if (f.preCharHook != nullptr) {
    for (int p = 0; p < length;) {
      const int before = p;
      if (const int status = MarkupHookAnswer(s, f.preCharHook(bytes, length, &p, &s, f.preCharHookData)))
        return status;
      // A hook that does not advance would loop forever; its byte counts as done.
      if (p <= before) p = before + 1;
    }
    return 0;
  }
  // Room for all the bytes is checked before the first is written, so a failure leaves no partial
  // output.
  if (!MarkupHasRoom(s, length)) return 1;
  for (int k = 0; k < length; ++k) MarkupPutByte(s, bytes[k]);
  s.column += length;
  return 0;
}

int OnPreLine(MarkupState& s, const MarkupToken& t) {
  const MarkupFormat& f = *s.format;
  switch (t.type) {
    case Token::kChar: {
      if (f.preCharHook == nullptr) return WritePreBytes(s, s.source + s.position++, 1);
      int p = s.position;
      const int status = f.preCharHook(s.source, s.sourceLength, &p, &s, f.preCharHookData);
      // The hook moved a copy, whose result is forced forward and kept inside the source. From
      // position 4 in a source of 10 bytes, an answer of 7 stays 7, 15 becomes 10, and 4 becomes
      // 5.
      s.position = p > s.position ? (p < s.sourceLength ? p : s.sourceLength) : s.position + 1;
      return MarkupHookAnswer(s, status);
    }
    case Token::kBlank: return WritePreBytes(s, " ", 1);
    case Token::kTab: {
      // To the next multiple of 4 of the column, at least one blank; the
      // count is fixed first, so a hook that writes nothing cannot hang it.
      const int blanks = 4 - ((s.column % 4) + 4) % 4;
      // Column 5 gives 3 blanks and ends at 8; column 8 gives 4 and ends at 12. The extra + 4
      // keeps the remainder in 0..3 for a negative column as well: -1 gives one blank.
      for (int k = 0; k < blanks; ++k)
        if (const int status = WritePreBytes(s, " ", 1)) return status;
      return 0;
    }
    case Token::kLineEnd:
      // Back to the line-start state, the only one in which "}}}" can close the block.
      s.block = Block::kPreStart;
      return WriteMarkupTemplate(s, f.preLineEnd);
    default: return kMarkupBadToken;
  }
}

int OnPreStart(MarkupState& s, const MarkupToken& t) {
  const MarkupFormat& f = *s.format;
  // Tested before preLineBegin is written, so the closing marks do not produce a line of their
  // own.
  if (t.type == Token::kPreDelimiter) {
    if (const int status = WriteMarkupTemplate(s, f.preEnd)) return status;
    s.block = Block::kBetween;
    return MarkupBlockEvent(s, "{{{", false, 0, 0, t.position);
  }
  if (const int status = WriteMarkupTemplate(s, f.preLineBegin)) return status;
  // Must be set before OnPreLine runs: for an empty line OnPreLine puts the state back to
  // kPreStart, and a later assignment would undo that.
  s.block = Block::kPreLine;
  // A line "  }}}" keeps the closing marks as text, one blank less.
  if (t.type == Token::kBlank) {
    int q = s.position;
    while (q < s.sourceLength && s.source[q] == ' ') ++q;
    // The token's blank is already consumed, so returning here drops it: two blanks and "}}}" come
    // out as one blank and "}}}". The q + 2 test keeps all three reads inside the source.
    if (q + 2 < s.sourceLength && s.source[q] == '}' && s.source[q + 1] == '}' && s.source[q + 2] == '}') return 0;
  }
  return OnPreLine(s, t);
}

// Picks the handler by the state before the token; the handlers change s.block themselves, so the
// next token may go to another one.
int Act(MarkupState& s, const MarkupToken& t) {
  switch (s.block) {
    case Block::kBetween: return OnBetween(s, t);
    case Block::kText: return OnText(s, t);
    case Block::kLineStart: return OnLineStart(s, t);
    case Block::kHeading: return OnHeading(s, t);
    case Block::kPreStart: return OnPreStart(s, t);
    case Block::kPreLine: return OnPreLine(s, t);
  }
  return kMarkupBadToken;
}

// Closes what is open at the end of the text.
int Finish(MarkupState& s) {
  const MarkupFormat& f = *s.format;
  // A plug-in or hook may have moved the position past the end; events get an offset within the
  // source.
  const int at = s.position < s.sourceLength ? s.position : s.sourceLength;
  switch (s.block) {
    case Block::kText:
    case Block::kLineStart:
      if (const int status = EndAllBlocks(s, at)) return status;
      break;
    case Block::kHeading:
      if (const int status = EndHeading(s, at)) return status;
      break;
    // The text stopped inside a preformatted line: the line is ended first, then the block, as if
    // "}}}" had followed on a line of its own.
    case Block::kPreLine:
      if (const int status = WriteMarkupTemplate(s, f.preLineEnd)) return status;
      [[fallthrough]];
    case Block::kPreStart:
      if (const int status = WriteMarkupTemplate(s, f.preEnd)) return status;
      if (const int status = MarkupBlockEvent(s, "{{{", false, 0, 0, at)) return status;
      break;
    case Block::kBetween: break;
  }
  s.block = Block::kBetween;
  if ((s.flags & kMarkupNoDocument) == 0)
    if (const int status = WriteMarkupTemplate(s, f.documentEnd)) return status;
  return 0;
}

}  // namespace

// Converts the text within the caller's work buffer: a copy of the source goes in the first half,
// the output in the second. The loop offers the position to the text hooks, reads a token and lets
// the current state act on it, until the source ends, a status is nonzero or a stop is requested.
// Returns 0 on success; the out parameters may be null and are set on success only.
int ConvertMarkup(const char* source, int sourceLength, char* work, int workSize, uint32_t flags,
                  const char* newline, const MarkupFormat* format, int fontSize,
                  const char** outText, int* outLength, int* outChars) {
  if (work == nullptr || workSize < 0 || sourceLength < 0 || (source == nullptr && sourceLength > 0))
    return kMarkupBufferTooSmall;
  // Each half gets the same size, and an odd byte stays unused: 1001 bytes give 500. The source
  // may fill its half completely, as no terminator is added to it.
  const int capacity = workSize / 2;
  if (capacity < sourceLength) return kMarkupBufferTooSmall;
  if (format == nullptr) format = &kMarkupTextFormat;

  MarkupState s{};
  s.format = format;
  s.source = work;
  // memmove, because the caller's text may already lie inside the work buffer.
  if (sourceLength > 0) std::memmove(s.source, source, sourceLength);
  s.sourceLength = sourceLength;
  s.output = work + capacity;
  s.capacity = capacity;
  s.line = 1;
  s.block = Block::kBetween;
  // At most two bytes are taken, so CR LF fits and a longer string is cut. Null or an empty string
  // means a single LF.
  const int newlineLength = newline != nullptr && newline[0] != 0 ? (newline[1] != 0 ? 2 : 1) : 0;
  if (newlineLength == 0) {
    s.newline[0] = '\n';
    s.newlineLength = 1;
  } else {
    std::memcpy(s.newline, newline, newlineLength);
    s.newlineLength = newlineLength;
  }
  // The mask gives a value in 0..255 even if the character is negative as an int: -89 becomes 167.
  s.escape = format->escapeChar & 0xFF;
  s.flags = flags;
  s.fontSize = fontSize >= 1 ? fontSize : format->defaultFontSize;
  s.varX = (flags & kMarkupHeadingAnchors) != 0 ? 1 : 0;
  // No part of the output has been searched for breaks. With empty output this equals outputLength
  // - 1, but PlainRun then treats the last byte as a line end and does not use the floor.
  s.wrapScanFloor = -1;
  // Reads the format and the flags, so both must be set by now.
  PreparePlainRuns(s);

  int status = 0;
  if ((flags & kMarkupNoDocument) == 0) status = WriteMarkupTemplate(s, format->documentBegin);
  MarkupToken t{};
  // A requested stop leaves the status at 0, so Finish still closes what is open and the output so
  // far is returned.
  while (status == 0 && s.position < s.sourceLength && !s.stopRequested) {
    // Two bytes are kept free before each token; PlainRun applies the same limit to the bytes it
    // copies without coming back here.
    if (s.outputLength + 2 >= s.capacity) return kMarkupBufferTooSmall;
    status = OfferMarkupTextHooks(s);
    // Hooks may have consumed the rest of the source. The loop condition is then tested again and
    // ends the loop, for an error as well, before a token is read past the end.
    if (status != 0 || s.position >= s.sourceLength) continue;
    NextMarkupToken(s, t);
    if (t.type == Token::kEnd) break;
    status = Act(s, t);
  }
  if (status == 0) status = Finish(s);
  if (status != 0) return status;
  // One byte is needed for the terminator, which outLength does not count.
  if (s.outputLength + 1 >= s.capacity) return kMarkupBufferTooSmall;
  s.output[s.outputLength] = 0;
  // Points into the work buffer, so the text lasts only as long as the caller keeps that buffer
  // unchanged.
  if (outText != nullptr) *outText = s.output;
  if (outLength != nullptr) *outLength = s.outputLength;
  if (outChars != nullptr) *outChars = s.outputChars;
  return 0;
}

}  // namespace oxe
