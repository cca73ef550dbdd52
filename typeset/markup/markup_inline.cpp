// Running text of the markup converter: inline styles on a stack that keeps
// overlapping marks properly nested, inline nowiki text, links and images
// with their targets, and math between "$$" marks.
#include <cstring>

#include "typeset/markup/markup_convert.h"
#include "typeset/markup/markup_engine.h"

namespace oxe {
namespace {

// Turns inline marks into the begin and end templates of the current format, with the stack in
// s.inlines recording what is open. ToggleInlineStyle opens a style or closes an open element;
// BeginLinkOrImage reads a target and pushes an entry that a later toggle or CloseInlineStyles
// ends through CloseEntry. Since a format may want the target after the text, its offset and
// length wait in that entry. Math bypasses the stack and goes to the hook in one piece. A nonzero
// status returns at once, leaving the stack as it stood at that moment.
struct InlineTemplates {
  const char* MarkupFormat::*begin;
  const char* MarkupFormat::*end;
  const char* markup;  // of inline hook calls; null: no call
};

const InlineTemplates& TemplatesOf(MarkupInline element) {
  // The enum value is the row index, so the rows must keep the order of MarkupInline. Member
  // pointers let one table serve every format.
  static const InlineTemplates kTemplates[] = {
      {&MarkupFormat::boldBegin, &MarkupFormat::boldEnd, "**"},
      {&MarkupFormat::italicBegin, &MarkupFormat::italicEnd, "//"},
      {&MarkupFormat::underlineBegin, &MarkupFormat::underlineEnd, "__"},
      {&MarkupFormat::superscriptBegin, &MarkupFormat::superscriptEnd, "^^"},
      {&MarkupFormat::subscriptBegin, &MarkupFormat::subscriptEnd, ",,"},
      {&MarkupFormat::monospaceBegin, &MarkupFormat::monospaceEnd, "##"},
      {&MarkupFormat::monospaceBegin, &MarkupFormat::monospaceEnd, nullptr},  // nowiki shown
      {&MarkupFormat::linkBegin, &MarkupFormat::linkEnd, "[["},
      {&MarkupFormat::imageBegin, &MarkupFormat::imageEnd, "{{"},
  };
  return kTemplates[static_cast<int>(element)];
}

// Recomputes the flag from the stack instead of flipping it, so it stays right when an entry is
// dropped or reopened below or above a nowiki.
void NoteNowiki(MarkupState& s) {
  s.nowikiOpen = false;
  for (int k = 0; k < s.inlineDepth; ++k)
    if (s.inlines[k].element == MarkupInline::kNowiki) s.nowikiOpen = true;
}

// Writes the end of one entry but does not pop it; the caller adjusts inlineDepth. The hook call
// comes after the end template, as the begin call comes before the begin template, so the two
// calls enclose the output.
int CloseEntry(MarkupState& s, const MarkupInlineEntry& entry, int at) {
  const MarkupFormat& f = *s.format;
  // Nowiki that was opened without a template must not write an end template either.
  if (entry.element == MarkupInline::kNowiki && !entry.shown) return 0;
  if (entry.element == MarkupInline::kLink || entry.element == MarkupInline::kImage) {
    const bool image = entry.element == MarkupInline::kImage;
    const char* middle = image ? f.imageMiddle : f.linkMiddle;
    // With the target after the text, middle and target could not be written at the opening, so
    // they go out here, just before the end template.
    if (middle != nullptr && (image ? f.imageTargetAfterText : f.linkTargetAfterText) != 0) {
      if (const int status = WriteMarkupTemplate(s, middle)) return status;
      if (const int status = WriteLinkTarget(s, entry.targetPosition, entry.targetLength)) return status;
      if (const int status = WrapMarkupLine(s)) return status;
    }
  }
  const InlineTemplates& t = TemplatesOf(entry.element);
  if (const int status = WriteMarkupTemplate(s, f.*t.end)) return status;
  if (const int status = WrapMarkupLine(s)) return status;
  return t.markup != nullptr ? MarkupInlineEvent(s, t.markup, false, at) : 0;
}

bool IsLinkOrImage(MarkupInline element) {
  return element == MarkupInline::kLink || element == MarkupInline::kImage;
}

// True at a line end that another line end follows directly.
bool IsBlankLine(const MarkupState& s, int q) {
  const char* src = s.source;
  const int n = s.sourceLength;
  if (!IsMarkupLineEnd(src[q])) return false;
  // CR LF counts as one line end: "\r\nx" is not a blank line, "\r\n\r\n" is. A line holding only
  // spaces does not count, nor does a line end that is the last of the source.
  const int next = q + (src[q] == '\r' && q + 1 < n && src[q + 1] == '\n' ? 2 : 1);
  return next < n && IsMarkupLineEnd(src[next]);
}

}  // namespace

int ToggleInlineStyle(MarkupState& s, MarkupInline element, int at) {
  const MarkupFormat& f = *s.format;
  int j = -1;
  for (int k = 0; k < s.inlineDepth; ++k)
    if (s.inlines[k].element == element) j = k;
  if (j < 0) {
    // A closing mark whose link or image is not open, for example after an empty target, writes
    // nothing.
    if (IsLinkOrImage(element)) return 0;
    // Style marks inside the alternative text of an image are dropped.
    if (f.imageTextPlain != 0 && MarkupInlineOpen(s, MarkupInline::kImage)) return 0;
    // Inside open monospace, nowiki stays unshown, since it uses the same templates and would nest
    // them in themselves.
    const bool shown = element == MarkupInline::kNowiki && (s.flags & kMarkupShowNowiki) != 0 &&
                       !MarkupInlineOpen(s, MarkupInline::kMonospace);
    // Reached only when the element is not on the stack, so an element is there at most once.
    // Unshown nowiki is pushed too, so that its closing mark finds it.
    s.inlines[s.inlineDepth++] = MarkupInlineEntry{element, shown, 0, 0};
    if (element == MarkupInline::kNowiki) {
      s.nowikiOpen = true;
      if (!shown) return 0;
    }
    const InlineTemplates& t = TemplatesOf(element);
    if (t.markup != nullptr)
      if (const int status = MarkupInlineEvent(s, t.markup, true, at)) return status;
    if (const int status = WriteMarkupTemplate(s, f.*t.begin)) return status;
    return WrapMarkupLine(s);
  }
  // Close from the top down to the element, then reopen what was above it
  // (links and images stay closed), so that overlapping marks nest.
  for (int k = s.inlineDepth - 1; k >= j; --k)
    if (const int status = CloseEntry(s, s.inlines[k], at)) return status;
  // For "**a //b** c//" the second "**" writes italic end, bold end and italic begin, and leaves
  // only italic on the stack. The entries above are copied out before the stack is cut back to j
  // and refilled.
  MarkupInlineEntry above[kMarkupMaxInlines];
  int aboveCount = 0;
  for (int k = j + 1; k < s.inlineDepth; ++k)
    if (!IsLinkOrImage(s.inlines[k].element)) above[aboveCount++] = s.inlines[k];
  s.inlineDepth = j;
  NoteNowiki(s);
  for (int k = 0; k < aboveCount; ++k) {
    s.inlines[s.inlineDepth++] = above[k];
    const InlineTemplates& t = TemplatesOf(above[k].element);
    if (t.markup != nullptr)
      if (const int status = MarkupInlineEvent(s, t.markup, true, at)) return status;
    if (above[k].element != MarkupInline::kNowiki)
      if (const int status = WriteMarkupTemplate(s, f.*t.begin)) return status;
    if (const int status = WrapMarkupLine(s)) return status;
  }
  // Needed a second time because the loop may have put a nowiki entry back after the first call
  // cleared the flag.
  NoteNowiki(s);
  return 0;
}

int CloseInlineStyles(MarkupState& s, int at) {
  while (s.inlineDepth > 0) {
    // Popped before it is closed, innermost first, so the end templates come in the reverse order
    // of the begin templates.
    const MarkupInlineEntry entry = s.inlines[--s.inlineDepth];
    if (const int status = CloseEntry(s, entry, at)) return status;
  }
  s.nowikiOpen = false;
  return 0;
}

int BeginLinkOrImage(MarkupState& s, bool image, int at) {
  const MarkupFormat& f = *s.format;
  // A second link mark inside a link, or any inside an image, is dropped.
  if (MarkupInlineOpen(s, MarkupInline::kImage) || (!image && MarkupInlineOpen(s, MarkupInline::kLink)))
    return 0;
  SkipMarkupBlanks(s);
  const char* src = s.source;
  const int n = s.sourceLength;
  const char close = image ? '}' : ']';
  const int start = s.position;
  int stop = start;
  // The target runs to "|", the doubled closing mark, a blank line or the end of the source. A
  // single "]" or a single line end belongs to it. In "[[a b |text]]" stop is at "|" and the
  // trimmed target is "a b", three bytes.
  while (stop < n) {
    const char c = src[stop];
    if (c == '|' || (c == close && stop + 1 < n && src[stop + 1] == close) || IsBlankLine(s, stop)) break;
    ++stop;
  }
  int end = stop;
  while (end > start && (IsMarkupBlank(src[end - 1]) || IsMarkupLineEnd(src[end - 1]))) --end;
  if (end == start) {  // an empty target opens nothing
    // The position moves to the stop, so a "|" and the text after it are read on as running text,
    // with no entry pushed.
    s.position = stop;
    return 0;
  }
  // Set before the first hook call, so the state handed to the hooks already describes this
  // target.
  s.targetPosition = start;
  s.targetLength = end - start;
  if (const int status = MarkupInlineEvent(s, image ? "{{" : "[[", true, at)) return status;
  const char* middle = image ? f.imageMiddle : f.linkMiddle;
  if (middle != nullptr) {
    if (const int status = WriteMarkupTemplate(s, image ? f.imageBegin : f.linkBegin)) return status;
    if (const int status = WrapMarkupLine(s)) return status;
    if ((image ? f.imageTargetAfterText : f.linkTargetAfterText) == 0) {
      if (const int status = WriteLinkTarget(s, start, end - start)) return status;
      if (const int status = WrapMarkupLine(s)) return status;
      if (const int status = WriteMarkupTemplate(s, middle)) return status;
      if (const int status = WrapMarkupLine(s)) return status;
    }
  }
  if (stop < n && src[stop] == '|') {
    // The text is the markup that follows, up to the closing mark.
    s.position = stop + 1;
    SkipMarkupBlanks(s);
  } else {
    // The target is its own text.
    s.position = start;
    // Bounded by the trimmed end, so trailing blanks are not written; the position then jumps to
    // the stop, where the closing mark is read next.
    while (s.position < end) {
      if (const int status = WriteMarkupChar(s, end)) return status;
      if (const int status = WrapMarkupLine(s)) return status;
    }
    s.position = stop;
  }
  // Pushed only after the target's own text is out. The text after a "|" is converted later, with
  // this entry already open.
  s.inlines[s.inlineDepth++] =
      MarkupInlineEntry{image ? MarkupInline::kImage : MarkupInline::kLink, false, start, end - start};
  return 0;
}

int WriteLinkTarget(MarkupState& s, int position, int length) {
  const MarkupFormat& f = *s.format;
  const char* target = s.source + position;
  if (f.targetPrefixes != nullptr) {
    // The first matching prefix in table order wins, so a longer prefix must stand before a
    // shorter one that it begins with. Only the remainder goes on: a 5-byte prefix of a 12-byte
    // target leaves 7 bytes for the hook or the copy.
    for (const MarkupTargetPrefix* p = f.targetPrefixes; p->prefix != nullptr; ++p) {
      const int prefixLength = static_cast<int>(std::strlen(p->prefix));
      if (prefixLength > length || std::memcmp(target, p->prefix, prefixLength) != 0) continue;
      if (const int status = WriteMarkupTemplate(s, p->replacement)) return status;
      if (const int status = WrapMarkupLine(s)) return status;
      target += prefixLength;
      length -= prefixLength;
      break;
    }
  }
  if (f.targetHook != nullptr) return MarkupHookAnswer(s, f.targetHook(target, length, &s, f.targetHookData));
  // Room is checked for the whole remainder first, so the plain copy writes either all of it or
  // nothing.
  if (!MarkupHasRoom(s, length)) return 1;
  for (int k = 0; k < length; ++k) MarkupPutByte(s, target[k]);  // the column stays
  return 0;
}

int ConvertMarkupMath(MarkupState& s, bool display) {
  const MarkupFormat& f = *s.format;
  const char* src = s.source;
  const int n = s.sourceLength;
  const int start = s.position;
  // Starts just past the opening marks. For "a+b$$ c" the formula is three bytes and the position
  // ends five bytes on. A lone "$" does not stop the scan, so a "$" found at the stop is the first
  // of two closing marks.
  int stop = start;
  while (stop < n && !(src[stop] == '$' && stop + 1 < n && src[stop + 1] == '$') && !IsBlankLine(s, stop))
    ++stop;
  // Without a hook the formula is skipped and writes nothing.
  if (f.mathHook != nullptr) {
    if (const int status = MarkupHookAnswer(s, f.mathHook(src + start, stop - start, display ? 1 : 0, &s,
                                                          f.mathHookData)))
      return status;
  }
  // Past the closing marks; an unclosed formula leaves the blank line that
  // ends it, so that the paragraph still ends there.
  s.position = stop + 1 < n && src[stop] == '$' ? stop + 2 : stop;
  return 0;
}

}  // namespace oxe
