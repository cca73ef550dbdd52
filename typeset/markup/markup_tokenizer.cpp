// The markup tokenizer. Every look-ahead stays inside the source; scans that
// could be repeated for every byte of a long run (blanks before a heading's
// closing marks, a run of '=' that is not one) are remembered, so that the
// time stays linear in the source.
#include "typeset/markup/markup_tokenizer.h"

#include "typeset/markup/markup_convert.h"

namespace oxe {
namespace {

// NextMarkupToken clamps the format's maxHeadingLevel into 1 to 30 with this, so a heading token's
// count stays within the bits of that word.
constexpr int kMaxHeadingLevel = 30;  // heading sections are bits of a word

bool IsTermOrDefinition(MarkupLevelKind kind) {
  return kind == MarkupLevelKind::kTerm || kind == MarkupLevelKind::kDefinition;
}

bool IsUrlSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

int RunEnd(const MarkupState& s, int p, char c) {
  while (p < s.sourceLength && s.source[p] == c) ++p;
  return p;
}

// A run of '=' at p inside a heading closes it when only blanks follow.
bool IsClosingHeadingRun(MarkupState& s, int p) {
  // Inside a run already found not to close the heading, each further '=' is answered without a
  // scan. In "= a ===b" the run at 4 sets headingPlainEnd to 7, so the calls at 5 and 6 return
  // here.
  if (p < s.headingPlainEnd) return false;
  const int end = RunEnd(s, p, '=');
  if (MarkupOnlyBlanksToLineEnd(s, end)) return true;
  s.headingPlainEnd = end;
  return false;
}

// The blanks from p on are dropped when a closing run follows them.
bool BlanksBeforeClosingRun(MarkupState& s, int p, int* runStart) {
  // The answer holds for the whole stretch of blanks, so it is worked out at the first one and
  // reused until p reaches headingBlankEnd. Without this a long stretch would be scanned again
  // from each of its blanks.
  if (p >= s.headingBlankEnd) {
    int q = p;
    while (q < s.sourceLength && IsMarkupBlank(s.source[q])) ++q;
    s.headingBlankEnd = q;
    s.headingBlankSkips = q < s.sourceLength && s.source[q] == '=' && IsClosingHeadingRun(s, q);
  }
  *runStart = s.headingBlankEnd;
  return s.headingBlankSkips;
}

// A list-mark run: '*', '#', ';' and, at the positions of open levels, ':'.
// At the position of an open level the mark must fit that level.
void ListMarkRun(MarkupState& s, MarkupToken& t) {
  // Callers come here only when the first mark fits, so the run holds at least one mark and the
  // position moves on.
  int q = t.position, count = 0;
  char last = 0;
  while (q < s.sourceLength) {
    const char c = s.source[q];
    const int k = q - t.position;
    bool fits;
    // k is both the offset in the run and the level the mark speaks for. Marks below s.depth must
    // agree with the open level; marks beyond it would open new levels, where ':' is not accepted.
    if (k < s.depth) {
      const MarkupLevelKind kind = s.levels[k].kind;
      if (c == '*')
        fits = kind == MarkupLevelKind::kBullet;
      else if (c == ';' || c == ':')
        fits = IsTermOrDefinition(kind);
      else if (c == '#')
        fits = kind != MarkupLevelKind::kBullet && !IsTermOrDefinition(kind);
      else
        fits = false;
    } else {
      fits = c == '*' || c == '#' || c == ';';
    }
    if (!fits) break;
    if (count < kMarkupMaxLevels) t.run[count++] = c;  // deeper marks are taken and ignored
    last = c;
    ++q;
  }
  t.count = count;
  // The last mark decides the type. With a numbered level and a term inside it open, "#:" gives a
  // definition mark with count 2, while "#;" gives list marks.
  t.type = last == ':' ? MarkupTokenType::kDefinitionMark : MarkupTokenType::kListMarks;
  s.position = q;
}

// The helpers fill the caller's token in place and are used as
// `return Helper(...);` from the functions that read a token.
void CharacterToken(MarkupState& s, MarkupToken& t, int at) {
  // The source position stays on the character, so the caller must consume it before asking for
  // the next token, or the same token comes back.
  t.type = MarkupTokenType::kChar;
  t.position = at;
  s.position = at;
}

void Take(MarkupState& s, MarkupToken& t, MarkupTokenType type, int length) {
  t.type = type;
  // The length counts from the token's start, not from s.position, because the start may have been
  // moved past dropped blanks.
  s.position = t.position + length;
}

void InlineMark(MarkupState& s, MarkupToken& t, MarkupInline element, int length) {
  t.element = element;
  return Take(s, t, MarkupTokenType::kInline, length);
}

void LineEnd(MarkupState& s, MarkupToken& t, int at) {
  // A CR LF pair is one line end. The start is passed separately because Bar calls this with a
  // line end that lies beyond its "|".
  const bool crlf = s.source[at] == '\r' && at + 1 < s.sourceLength && s.source[at + 1] == '\n';
  t.type = MarkupTokenType::kLineEnd;
  s.position = at + (crlf ? 2 : 1);
}

// "*" or "#" at a line start or between blocks.
void StarOrHash(MarkupState& s, MarkupToken& t) {
  const int p = t.position;
  const char c = s.source[p];
  const bool doubled = p + 1 < s.sourceLength && s.source[p + 1] == c;
  const MarkupInline element = c == '*' ? MarkupInline::kBold : MarkupInline::kMonospace;
  // With the flag a pair is no style mark: a list mark here, text elsewhere.
  const bool pairIsList = (s.flags & (c == '*' ? kMarkupNoBoldMark : kMarkupNoMonospaceMark)) != 0;
  bool run;
  // With no level open a single mark starts a list and a pair is a style mark, unless the flag has
  // taken the pair's style meaning away.
  if (s.depth == 0) {
    run = !doubled || pairIsList;
  } else {
    const MarkupLevelKind outer = s.levels[0].kind;
    if ((outer == MarkupLevelKind::kBullet && c == '*') ||
        (outer == MarkupLevelKind::kNumbered && c == '#')) {
      // Under a matching outer level a pair usually means a second list level. It is a style mark
      // when the second open level is of another kind, or when the source ends right after it.
      // With one bullet level open, "**x" gives two list marks; with a numbered level inside the
      // bullet it begins bold.
      const bool pairIsStyle = doubled && !pairIsList &&
                               ((s.depth >= 2 && s.levels[1].kind != outer) || p + 2 >= s.sourceLength);
      run = !pairIsStyle;
    } else {
      // A mark that does not match the outermost level starts no list run: it is a style mark when
      // doubled and otherwise a plain character.
      run = false;
    }
  }
  if (run) return ListMarkRun(s, t);
  if (doubled && !pairIsList) return InlineMark(s, t, element, 2);
  return CharacterToken(s, t, p);
}

void Colon(MarkupState& s, MarkupToken& t) {
  const int p = t.position;
  const MarkupBlockState block = s.block;
  // The bullet kind is a filler for an empty stack; it only has to be neither term nor definition.
  const MarkupLevelKind deepest = s.depth > 0 ? s.levels[s.depth - 1].kind : MarkupLevelKind::kBullet;
  if ((s.flags & kMarkupNoIndentation) == 0 &&
      (block == MarkupBlockState::kBetween ||
       (block == MarkupBlockState::kLineStart &&
        (s.depth == 0 ||
         (s.levels[0].kind == MarkupLevelKind::kIndentation && !IsTermOrDefinition(deepest)))))) {
    const int end = RunEnd(s, p, ':');
    // All the colons are consumed, but count and the stored run stop at kMarkupMaxLevels, the size
    // of the run array.
    t.count = end - p < kMarkupMaxLevels ? end - p : kMarkupMaxLevels;
    for (int k = 0; k < t.count; ++k) t.run[k] = ':';
    return Take(s, t, MarkupTokenType::kIndentMarks, end - p);
  }
  // At a line start the colon gives a definition to an open term or adds one after a definition.
  // Within text it does so only while a term is deepest, so in "; a : b : c" the second colon is
  // text once the definition has become the deepest level.
  if (s.depth > 0 && ((block == MarkupBlockState::kLineStart && IsTermOrDefinition(deepest)) ||
                      (block == MarkupBlockState::kText && deepest == MarkupLevelKind::kTerm))) {
    t.count = s.depth;
    Take(s, t, MarkupTokenType::kDefinitionMark, 1);
    SkipMarkupBlanks(s);
    return;
  }
  return CharacterToken(s, t, p);
}

void Bar(MarkupState& s, MarkupToken& t) {
  const int p = t.position;
  const bool header = p + 1 < s.sourceLength && s.source[p + 1] == '=';
  if (s.block == MarkupBlockState::kText && !header) {
    // No empty last cell: "|" and blanks before a line end end the line,
    // before the end of the text the conversion.
    int q = p + 1;
    while (q < s.sourceLength && IsMarkupBlank(s.source[q])) ++q;
    if (q >= s.sourceLength) return Take(s, t, MarkupTokenType::kEnd, q - p);
    // The line end found after the blanks becomes the token, so "|a|  " followed by a line feed
    // yields no second cell. The "|" and blanks are passed over with it.
    if (IsMarkupLineEnd(s.source[q])) return LineEnd(s, t, q);
  }
  // Reached for "|=" anywhere, and for a plain "|" at a line start or with content after it.
  // Blanks behind the mark are skipped so that the cell begins with its content.
  Take(s, t, header ? MarkupTokenType::kHeaderCell : MarkupTokenType::kCell, header ? 2 : 1);
  SkipMarkupBlanks(s);
  return;
}

}  // namespace

bool MarkupOnlyBlanksToLineEnd(const MarkupState& s, int p) {
  while (p < s.sourceLength && IsMarkupBlank(s.source[p])) ++p;
  // The end of the source counts as a line end, so marks on a last line without a line feed are
  // recognized too.
  return p >= s.sourceLength || IsMarkupLineEnd(s.source[p]);
}

bool MarkupInlineOpen(const MarkupState& s, MarkupInline element) {
  for (int k = 0; k < s.inlineDepth; ++k)
    if (s.inlines[k].element == element) return true;
  return false;
}

void NextMarkupToken(MarkupState& s, MarkupToken& t) {
  const char* src = s.source;
  const int n = s.sourceLength;
  // Only position, count and blockForm get fresh values; element and run are meaningful just for
  // the token types that set them.
  t.position = s.position;
  t.count = 0;
  t.blockForm = false;
  int p = s.position;
  // This byte is read before any bounds test, so the position must be below the source length when
  // a token is asked for.
  char c = src[p];

  if (s.nowikiOpen) {
    // Raw text up to the closing marks; of "}}}}" the first brace is text.
    if (c == '}' && p + 2 < n && src[p + 1] == '}' && src[p + 2] == '}' && !(p + 3 < n && src[p + 3] == '}'))
      return InlineMark(s, t, MarkupInline::kNowiki, 3);
    // Line ends and blanks are characters here as well, since this return comes before every other
    // rule.
    return CharacterToken(s, t, p);
  }

  const MarkupBlockState block = s.block;
  if (block == MarkupBlockState::kPreStart || block == MarkupBlockState::kPreLine) {
    switch (c) {
      case '\t': return Take(s, t, MarkupTokenType::kTab, 1);
      case ' ': return Take(s, t, MarkupTokenType::kBlank, 1);
      case '\n':
      case '\r': return LineEnd(s, t, p);
      default: break;
    }
    // The closing braces count only at the start of a preformatted line; after any other text on
    // the line they are characters.
    if (block == MarkupBlockState::kPreStart && c == '}' && p + 2 < n && src[p + 1] == '}' && src[p + 2] == '}')
      return Take(s, t, MarkupTokenType::kPreDelimiter, 3);
    return CharacterToken(s, t, p);
  }

  if (block == MarkupBlockState::kHeading && IsMarkupBlank(c)) {
    int runStart;
    if (BlanksBeforeClosingRun(s, p, &runStart)) {
      // The switch then sees '=' and returns the closing mark. In "= a  ==" the blank at 3 moves
      // the token to 5, and the two marks there are taken as one token.
      p = runStart;  // blanks before the closing marks are dropped
      t.position = p;
      c = src[p];
    }
  }

  const bool atStart = block == MarkupBlockState::kLineStart || block == MarkupBlockState::kBetween;
  const bool doubled = p + 1 < n && src[p + 1] == c;
  const uint32_t flags = s.flags;
  switch (c) {
    case '\t': return Take(s, t, MarkupTokenType::kTab, 1);
    case ' ': return Take(s, t, MarkupTokenType::kBlank, 1);
    case '\n':
    case '\r': return LineEnd(s, t, p);
    case '*':
    case '#':
      if (atStart) return StarOrHash(s, t);
      if (doubled && (flags & (c == '*' ? kMarkupNoBoldMark : kMarkupNoMonospaceMark)) == 0)
        return InlineMark(s, t, c == '*' ? MarkupInline::kBold : MarkupInline::kMonospace, 2);
      break;
    case ';':
      if (atStart && (flags & kMarkupNoDefinitionLists) == 0 &&
          (s.depth == 0 || IsTermOrDefinition(s.levels[0].kind)))
        return ListMarkRun(s, t);
      break;
    case ':':
      return Colon(s, t);
    case '/':
      if (doubled && (flags & kMarkupNoItalic) == 0) {
        // The "//" of a URL after its scheme is text.
        const bool url = p >= 2 && src[p - 1] == ':' && IsUrlSchemeChar(src[p - 2]) && p + 2 < n &&
                         !IsMarkupBlank(src[p + 2]) && !IsMarkupLineEnd(src[p + 2]);
        if (!url) return InlineMark(s, t, MarkupInline::kItalic, 2);
      }
      break;
    case '_':
      if (doubled && (flags & kMarkupNoUnderline) == 0) return InlineMark(s, t, MarkupInline::kUnderline, 2);
      break;
    case '^':
      if (doubled && (flags & kMarkupNoScripts) == 0) return InlineMark(s, t, MarkupInline::kSuperscript, 2);
      break;
    case ',':
      if (doubled && (flags & kMarkupNoScripts) == 0) return InlineMark(s, t, MarkupInline::kSubscript, 2);
      break;
    case '=':
      if (atStart) {
        const int length = RunEnd(s, p, '=') - p;
        // With the flag a single '=' means level 2, the same as "==". The whole run is consumed
        // even where the level is capped: "=====" with a maximum of 3 gives count 3 and length 5.
        int level = length == 1 && (flags & kMarkupSingleEqualsLevel2) != 0 ? 2 : length;
        int maxLevel = s.format->maxHeadingLevel;
        if (maxLevel < 1) maxLevel = 1;
        if (maxLevel > kMaxHeadingLevel) maxLevel = kMaxHeadingLevel;
        t.count = level < maxLevel ? level : maxLevel;
        return Take(s, t, MarkupTokenType::kHeadingMarks, length);
      }
      if (block == MarkupBlockState::kHeading && IsClosingHeadingRun(s, p)) {
        Take(s, t, MarkupTokenType::kHeadingClose, RunEnd(s, p, '=') - p);
        SkipMarkupBlanks(s);
        return;
      }
      break;
    case '\\':
      if (doubled) {
        Take(s, t, MarkupTokenType::kLineBreak, 2);
        SkipMarkupBlanks(s);
        return;
      }
      break;
    case '-':
      // Four dashes are the least that make a rule; longer runs are taken whole, so none are left
      // over as text.
      if (atStart && (flags & kMarkupNoRules) == 0 && p + 3 < n && src[p + 1] == '-' && src[p + 2] == '-' &&
          src[p + 3] == '-')
        return Take(s, t, MarkupTokenType::kRule, RunEnd(s, p, '-') - p);
      break;
    case '{':
      // Three braces must be tested before two, or the image mark would take the first two of
      // them. Alone on its line at a start the mark opens a preformatted block, elsewhere inline
      // nowiki.
      if (doubled && p + 2 < n && src[p + 2] == '{') {
        if (atStart && MarkupOnlyBlanksToLineEnd(s, p + 3)) return Take(s, t, MarkupTokenType::kPreDelimiter, 3);
        return InlineMark(s, t, MarkupInline::kNowiki, 3);
      }
      if (doubled && (flags & kMarkupNoImages) == 0 && !MarkupInlineOpen(s, MarkupInline::kImage))
        return Take(s, t, MarkupTokenType::kImageOpen, 2);
      break;
    case '}':
      // Closing braces mean something only while an image is open; otherwise they are text. The
      // "]]" of a link follows the same rule.
      if (doubled && (flags & kMarkupNoImages) == 0 && MarkupInlineOpen(s, MarkupInline::kImage))
        return InlineMark(s, t, MarkupInline::kImage, 2);
      break;
    case '[':
      if (doubled && (flags & kMarkupNoLinks) == 0) return Take(s, t, MarkupTokenType::kLinkOpen, 2);
      break;
    case ']':
      if (doubled && (flags & kMarkupNoLinks) == 0 && MarkupInlineOpen(s, MarkupInline::kLink))
        return InlineMark(s, t, MarkupInline::kLink, 2);
      break;
    case '$':
      if (doubled && (flags & kMarkupMath) != 0)
        return Take(s, t, block == MarkupBlockState::kBetween ? MarkupTokenType::kDisplayMath : MarkupTokenType::kInlineMath, 2);
      break;
    case '<':
      if (doubled && (flags & kMarkupNoPlugins) == 0 && p + 2 < n) {
        // The bracket count travels with the token, so that the reader of the call can look for a
        // matching number of closing brackets.
        t.count = src[p + 2] == '<' ? 3 : 2;
        t.blockForm = atStart && MarkupOnlyBlanksToLineEnd(s, p + t.count);
        return Take(s, t, MarkupTokenType::kPluginOpen, t.count);
      }
      break;
    case '|':
      // Within text a bar divides cells only when the deepest level is a table row; in a paragraph
      // or list item it is a character.
      if ((flags & kMarkupNoTables) == 0 &&
          (atStart || (block == MarkupBlockState::kText && s.depth > 0 && IsTableRowLevel(s.levels[s.depth - 1].kind))))
        return Bar(s, t);
      break;
    case '~':
      // The token starts at the byte after the tilde, which drops the tilde and keeps the next
      // byte from being read as a mark: "~*" writes "*". Before a blank, a line end or the end of
      // the source the tilde is itself text.
      if ((flags & kMarkupNoTildeEscape) == 0 && p + 1 < n && !IsMarkupBlank(src[p + 1]) && !IsMarkupLineEnd(src[p + 1]))
        return CharacterToken(s, t, p + 1);
      break;
    default:
      break;
  }
  CharacterToken(s, t, p);
}

}  // namespace oxe
