#include "typeset/tex/mathml_writer.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "typeset/tex/tex_tables.h"
#include "typeset/tex/tex_tree.h"

namespace oxe {
namespace {

bool Put(uint16_t* output, int32_t room, int32_t* position, uint16_t c) {
  if (*position >= room) return false;
  output[(*position)++] = c;
  return true;
}

bool PutAscii(uint16_t* output, int32_t room, int32_t* position, const char* text) {
  for (; *text != '\0'; ++text)
    if (!Put(output, room, position, static_cast<unsigned char>(*text))) return false;
  return true;
}

// " mathcolor=\"red\"" or " mathcolor=\"#123\"" / "#123456".
bool PutColourAttribute(uint16_t* output, int32_t room, int32_t* position, uint32_t colour) {
  if (!PutAscii(output, room, position, " mathcolor=\"")) return false;
  const int index = TexColourIndex(colour);
  if (index >= 0) {
    if (!PutAscii(output, room, position, kTexColours[index].name)) return false;
  } else {
    static constexpr char kHex[] = "0123456789abcdef";
    const unsigned rgb[3] = {(colour >> 24) & 0xFF, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF};
    const bool shortForm = rgb[0] % 17 == 0 && rgb[1] % 17 == 0 && rgb[2] % 17 == 0;
    if (!Put(output, room, position, '#')) return false;
    for (const unsigned byte : rgb) {
      if (shortForm) {
        if (!Put(output, room, position, kHex[byte / 17])) return false;
      } else if (!Put(output, room, position, kHex[byte >> 4]) ||
                 !Put(output, room, position, kHex[byte & 15])) {
        return false;
      }
    }
  }
  return Put(output, room, position, '"');
}

bool PutFontAttribute(uint16_t* output, int32_t room, int32_t* position, int font) {
  static constexpr const char* kVariants[] = {nullptr, " mathvariant=\"normal\"",
                                               " mathvariant=\"bold\"", " mathvariant=\"italic\""};
  if (font < 1 || font > 3) return true;
  return PutAscii(output, room, position, kVariants[font]);
}

// The characters the node text escapes: '"', '<' and '>'.
constexpr uint64_t kEscapedMask = (uint64_t{1} << '"') | (uint64_t{1} << '<') | (uint64_t{1} << '>');
inline bool NeedsEscape(uint16_t c) { return c < 64 && ((kEscapedMask >> c) & 1) != 0; }

// The text with '<', '>' and '"' escaped, into room known to suffice.
int32_t PutEscaped(uint16_t* output, int32_t at, const uint16_t* text, int textLength) {
  for (int i = 0; i < textLength; ++i) {
    const uint16_t c = text[i];
    if (!NeedsEscape(c)) {
      output[at++] = c;
      continue;
    }
    for (const char* escaped = c == '<' ? "&lt;" : c == '>' ? "&gt;" : "&quot;"; *escaped != '\0'; ++escaped)
      output[at++] = static_cast<unsigned char>(*escaped);
  }
  return at;
}

// A literal run, eight units at a time (up to eight units past its end are
// written too, in the room the caller made sure of).
inline int32_t PutRun(uint16_t* output, int32_t at, const char16_t* from, int length) {
  std::memcpy(output + at, from, 16);
  for (int k = 8; k < length; k += 8) std::memcpy(output + at + k, from + k, 16);
  return at + length;
}

// Writes a step by its plan for a node without font attribute in its
// parent's colour, in room the caller has made sure of (kMathMLStepUnits
// with the copies' spare units and six units for each unit of the text);
// callbacks check their own.
inline int PutPlannedStep(const MathMLStepPlan& step, const uint16_t* text, int textLength,
                          MathMLRowCallback callback, uint16_t* output, int32_t room, int32_t* position) {
  int32_t at = PutRun(output, *position, step.units, step.headLength);
  if (step.place == u'$') {
    if (textLength == 1 && !NeedsEscape(text[0])) {
      output[at++] = text[0];
    } else {
      at = PutEscaped(output, at, text, textLength);
    }
  } else if (step.place != 0 && callback != nullptr) {
    if (const int code = callback(static_cast<char>(step.place), text, textLength, output, room, &at)) {
      *position = at;
      return code;
    }
  }
  *position = PutRun(output, at, step.units + step.headLength, step.tailLength);
  return kTexOk;
}

// --- The walk --------------------------------------------------------------------------

struct Level {
  uint32_t end;         // the node's offset + size
  uint32_t cursor;      // the next child in tree order
  int32_t childCount;
  int32_t next;         // the next child to write, in writing order
  uint32_t colour;
  int kind;
  int font;
  int textLength;
  bool sameColour;
  bool reordered;
  uint16_t rewrittenCode;  // the text when the limits rule rewrote it, else 0
  const uint16_t* text;    // the node text, or the rewritten code
  uint32_t order[3];
  // With the default writer: the plan of the node's row, found once for
  // all its steps (null with another writer), and the room from which its
  // steps go by the plan (never for a node with a font attribute or a
  // colour of its own).
  const MathMLRowPlan* plan;
  int64_t plannedRoom;
};

struct Walk {
  TexConverterState* state;
  uint32_t treeEnd;
  uint16_t* output;   // the first unit behind the tree
  int64_t capacity;   // units from there to the end of the node area
  bool defaultWriter;
  int flags;
};

// A step by the row's patterns themselves: a node with a font attribute or
// a colour of its own, or one close to the end of the room.
int ExpandStepPatterns(const Level& level, const uint16_t* text, int step, int childIndex, uint16_t* output,
                       int32_t room, int32_t* position) {
  const MathMLTemplateRow* row = level.plan->row;
  const char16_t* first = nullptr;
  const char16_t* second = nullptr;
  switch (step) {
    case kTexStepBegin:
      first = row->begin;
      break;
    case kTexStepBeforeChild:
      if (childIndex > 0) first = row->separator;
      second = row->childBegin;
      break;
    case kTexStepAfterChild:
      first = row->childEnd;
      break;
    case kTexStepEnd:
      first = row->end;
      break;
    default:
      break;
  }
  const int code = ExpandMathMLTemplate(first, text, level.textLength, level.font, level.sameColour,
                                        level.colour, row->callback, output, room, position);
  if (code != kTexOk) return code;
  return ExpandMathMLTemplate(second, text, level.textLength, level.font, level.sameColour, level.colour,
                              row->callback, output, room, position);
}

// The default writer's work for one step, with the row already planned.
[[gnu::always_inline]] inline int ExpandStep(Walk& walk, const Level& level, int step, int childIndex) {
  TexConverterState* s = walk.state;
  const int64_t room64 = walk.capacity - s->unitsWritten;
  const int32_t room = room64 > 0 ? static_cast<int32_t>(room64) : 0;
  uint16_t* output = walk.output + s->unitsWritten;
  const uint16_t* text = level.text;
  int32_t position = 0;
  int code = kTexOk;
  if (room64 >= level.plannedRoom) {
    // Nearly every step: a node without font attribute in its parent's
    // colour, with room to spare, copies whole runs.
    const int index = step == kTexStepBeforeChild && childIndex > 0 ? kMathMLLaterChildBegin : step;
    code = PutPlannedStep(level.plan->step[index], text, level.textLength, level.plan->row->callback, output,
                          room, &position);
  } else {
    code = ExpandStepPatterns(level, text, step, childIndex, output, room, &position);
  }
  s->unitsWritten += position;
  return code;
}

int CallTokenWriter(Walk& walk, const Level& level, int step, int childIndex) {
  TexConverterState* s = walk.state;
  const int64_t room64 = walk.capacity - s->unitsWritten;
  const int32_t room = room64 > 0 ? static_cast<int32_t>(room64) : 0;
  int32_t written = 0;
  const int code = s->writer(level.kind, step, level.childCount, childIndex, level.text,
                             level.textLength, level.font, level.sameColour, level.colour,
                             walk.output + s->unitsWritten, room, &written, s->writerData);
  if (written < 0 || written > room) return kTexInternalError;
  s->unitsWritten += written;
  return code;
}

// The default writer's steps that write nothing (most of them) cost no call.
[[gnu::always_inline]] inline int CallWriter(Walk& walk, const Level& level, int step, int childIndex) {
  if (level.plan == nullptr) return CallTokenWriter(walk, level, step, childIndex);
  if ((level.plan->writingSteps >> step & 1) == 0) return kTexOk;
  return ExpandStep(walk, level, step, childIndex);
}

// Reads the node at `offset` into `level` and checks that its size, text
// and children add up inside [offset, limit).
[[gnu::always_inline]] inline int ReadLevel(Walk& walk, uint32_t offset, uint32_t limit, uint32_t parentColour, Level* level) {
  TexConverterState* s = walk.state;
  const uint16_t* node = TexNodeAt(s, offset);
  const uint32_t size = ReadTexUnits32(node);
  const int textLength = node[6];
  if (size > limit - offset || size < kTexNodeHeaderUnits || uint32_t(kTexNodeHeaderUnits) + textLength > size)
    return kTexInternalError;
  const uint32_t end = offset + size;
  uint32_t children[3];
  int count = 0;
  if (!TexChildOffsets(s, offset, end, children, 3, &count)) return kTexInternalError;
  level->end = end;
  level->cursor = offset + kTexNodeHeaderUnits + textLength;
  level->childCount = count;
  level->next = 0;
  level->kind = TexKindOf(node[2]);
  level->font = node[3];
  level->colour = ReadTexUnits32(node + 4);
  level->sameColour = level->colour == parentColour;
  level->textLength = textLength;
  level->rewrittenCode = 0;
  level->reordered = false;
  uint16_t code = textLength == 1 ? node[7] : 0;
  if ((code == kTexCodeSup || code == kTexCodeSub || code == kTexCodeSubSup) && count > 0 &&
      ReadTexUnits32(TexNodeAt(s, children[0])) >= kTexNodeHeaderUnits &&
      (TexNodeKindWord(s, children[0]) & kTexLimits) != 0) {
    code = code == kTexCodeSup ? kTexCodeOver : code == kTexCodeSub ? kTexCodeUnder : kTexCodeUnderOver;
    level->rewrittenCode = code;
  }
  level->text = level->rewrittenCode != 0 ? &level->rewrittenCode : node + kTexNodeHeaderUnits;
  if ((walk.flags & kTexRootMathMLOrder) && code == 0xE011 && count == 2) {
    level->reordered = true;
    level->order[0] = children[1];
    level->order[1] = children[0];
  } else if ((walk.flags & kTexScriptMathMLOrder) &&
             (code == kTexCodeSubSup || code == kTexCodeUnderOver) && count == 3) {
    level->reordered = true;
    level->order[0] = children[0];
    level->order[1] = children[2];
    level->order[2] = children[1];
  }
  level->plan = nullptr;
  if (walk.defaultWriter) {
    level->plan = FindMathMLRowPlan(level->kind, level->text, textLength);
    if (level->plan == nullptr) return kTexConversionError;
    level->plannedRoom = level->sameColour && (level->font < 1 || level->font > 3)
                             ? int64_t{kMathMLStepUnits} + 8 + 6 * int64_t{textLength}
                             : INT64_MAX;
  }
  return kTexOk;
}

bool IsMarker(TexConverterState* s, uint32_t offset, uint32_t limit) {
  return limit - offset >= kTexMarkerUnits && ReadTexUnits32(TexNodeAt(s, offset)) == kTexMarkerUnits;
}

// An empty marker: kind 19, step 5, no text (the writer gets a valid
// pointer and a length of 0).
int WriteMarker(Walk& walk) {
  static const uint16_t kNoText = 0;
  TexConverterState* s = walk.state;
  const int64_t room64 = int64_t{s->nodeAreaUnits} - walk.treeEnd - s->unitsWritten;
  const int32_t room = room64 > 0 ? static_cast<int32_t>(room64) : 0;
  int32_t written = 0;
  const int code = s->writer(kTexStructure, kTexStepMarker, 0, -1, &kNoText, 0, 0, true, kTexBlack,
                             TexNodeArea(s) + walk.treeEnd + s->unitsWritten, room, &written,
                             s->writerData);
  if (written < 0 || written > room) return kTexInternalError;
  s->unitsWritten += written;
  return code;
}

int PutUtf8(char* bytes, int32_t* p, uint32_t c) {
  if (c < 0x80) {
    bytes[(*p)++] = static_cast<char>(c);
  } else if (c < 0x800) {
    bytes[(*p)++] = static_cast<char>(0xC0 | (c >> 6));
    bytes[(*p)++] = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    bytes[(*p)++] = static_cast<char>(0xE0 | (c >> 12));
    bytes[(*p)++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[(*p)++] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    bytes[(*p)++] = static_cast<char>(0xF0 | (c >> 18));
    bytes[(*p)++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes[(*p)++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[(*p)++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  return kTexOk;
}

}  // namespace

int ExpandMathMLTemplate(const char16_t* pattern, const uint16_t* text, int textLength, int font,
                         bool sameColour, uint32_t colour, MathMLRowCallback callback,
                         uint16_t* output, int32_t room, int32_t* position) {
  if (pattern == nullptr) return kTexOk;
  // One pass with the position in hand: a plain character checks the room
  // itself, the text goes without a check where even its escaped form fits,
  // and attributes and callbacks check their own.
  int32_t at = *position;
  for (const char16_t* p = pattern; *p != u'\0'; ++p) {
    bool fits = true;
    if (*p == u'$') {
      if (int64_t{at} + 6 * int64_t{textLength} <= room) {
        at = PutEscaped(output, at, text, textLength);
        continue;
      }
      for (int i = 0; i < textLength && fits; ++i) {
        switch (text[i]) {
          case '<':
            fits = PutAscii(output, room, &at, "&lt;");
            break;
          case '>':
            fits = PutAscii(output, room, &at, "&gt;");
            break;
          case '"':
            fits = PutAscii(output, room, &at, "&quot;");
            break;
          default:
            fits = Put(output, room, &at, text[i]);
        }
      }
    } else if (*p == u'%' && p[1] != u'\0') {
      const char16_t letter = *++p;
      if (letter == u'c') {
        if (!sameColour) fits = PutColourAttribute(output, room, &at, colour);
      } else if (letter == u'f') {
        fits = PutFontAttribute(output, room, &at, font);
      } else if (callback != nullptr) {
        if (const int code = callback(static_cast<char>(letter), text, textLength, output, room, &at)) {
          *position = at;
          return code;
        }
      }
    } else if (at < room) {
      output[at++] = static_cast<uint16_t>(*p);
    } else {
      fits = false;
    }
    if (!fits) {
      *position = at;
      return kTexWriteOutOfMemory;
    }
  }
  *position = at;
  return kTexOk;
}

int WriteMtableTag(char letter, const uint16_t* text, int textLength, uint16_t* output,
                   int32_t room, int32_t* position) {
  if (letter == 'E') return PutAscii(output, room, position, "</mtable>") ? kTexOk : kTexWriteOutOfMemory;
  if (letter != 'B') return kTexOk;
  if (textLength < 6) return kTexConversionError;
  if (ReadTexUnits32(text) != 0) return kTexOk;
  const uint32_t left = ReadTexUnits32(text + 2);
  const uint32_t right = ReadTexUnits32(text + 4);
  if ((left | right) == 0) return PutAscii(output, room, position, "<mtable>") ? kTexOk : kTexWriteOutOfMemory;
  bool fits = PutAscii(output, room, position, "<mtable columnalign=\"");
  // Columns while a mask still has a bit at their position or above: the
  // centred columns after the last left or right one are not listed.
  for (int i = 0; i < 4 && fits && ((left | right) >> i) != 0; ++i) {
    if (i > 0) fits = Put(output, room, position, ' ');
    const char* align = (left >> i) & 1 ? "left" : (right >> i) & 1 ? "right" : "center";
    fits = fits && PutAscii(output, room, position, align);
  }
  fits = fits && PutAscii(output, room, position, "\">");
  return fits ? kTexOk : kTexWriteOutOfMemory;
}

int WriteTexNodeMathML(int kind, int step, int, int childIndex, const uint16_t* text,
                       int textLength, int font, bool sameColour, uint32_t colour,
                       uint16_t* output, int32_t room, int32_t* written, void*) {
  *written = 0;
  const MathMLTemplateRow* row = FindMathMLTemplateRow(kind, text, textLength);
  if (row == nullptr) return kTexConversionError;
  int32_t position = 0;
  auto expand = [&](const char16_t* pattern) {
    return ExpandMathMLTemplate(pattern, text, textLength, font, sameColour, colour, row->callback,
                                output, room, &position);
  };
  int code = kTexOk;
  switch (step) {
    case kTexStepBegin:
      code = expand(row->begin);
      break;
    case kTexStepBeforeChild:
      if (childIndex > 0) code = expand(row->separator);
      if (code == kTexOk) code = expand(row->childBegin);
      break;
    case kTexStepAfterChild:
      code = expand(row->childEnd);
      break;
    case kTexStepEnd:
      code = expand(row->end);
      break;
    default:
      break;
  }
  *written = position;
  return code;
}

int WriteTexTree(TexConverterState* state, uint32_t offset, uint32_t parentColour) {
  Walk walk{state, uint32_t(state->nodeUnitsUsed), nullptr, 0, state->writer == &WriteTexNodeMathML, state->flags};
  walk.output = TexNodeArea(state) + walk.treeEnd;
  walk.capacity = int64_t{state->nodeAreaUnits} - walk.treeEnd;
  if (offset >= walk.treeEnd) return kTexInternalError;
  if (IsMarker(state, offset, walk.treeEnd)) return WriteMarker(walk);
  Level levels[kTexMaxTreeDepth];
  int depth = 0;
  if (const int code = ReadLevel(walk, offset, walk.treeEnd, parentColour, &levels[0])) return code;
  if (const int code = CallWriter(walk, levels[0], kTexStepBegin, -1)) return code;
  depth = 1;
  while (depth > 0) {
    Level& level = levels[depth - 1];
    if (level.next < level.childCount) {
      uint32_t child = 0;
      if (level.reordered) {
        child = level.order[level.next];
      } else {
        child = level.cursor;
        level.cursor += ReadTexUnits32(TexNodeAt(state, child));
      }
      if (const int code = CallWriter(walk, level, kTexStepBeforeChild, level.next)) return code;
      if (IsMarker(state, child, level.end)) {
        if (const int code = WriteMarker(walk)) return code;
        if (const int code = CallWriter(walk, level, kTexStepAfterChild, level.next)) return code;
        ++level.next;
        continue;
      }
      if (depth == kTexMaxTreeDepth) return kTexStackOverflow;
      Level& inner = levels[depth];
      if (const int code = ReadLevel(walk, child, level.end, level.colour, &inner)) return code;
      if (const int code = CallWriter(walk, inner, kTexStepBegin, -1)) return code;
      if (inner.childCount == 0) {
        // A leaf, most nodes, ends at once: the steps the next pass would take.
        if (const int code = CallWriter(walk, inner, kTexStepEnd, -1)) return code;
        if (const int code = CallWriter(walk, level, kTexStepAfterChild, level.next)) return code;
        ++level.next;
        continue;
      }
      ++depth;
      continue;
    }
    if (const int code = CallWriter(walk, level, kTexStepEnd, -1)) return code;
    --depth;
    if (depth > 0) {
      Level& outer = levels[depth - 1];
      if (const int code = CallWriter(walk, outer, kTexStepAfterChild, outer.next)) return code;
      ++outer.next;
    }
  }
  return kTexOk;
}

int GetMathMLOutput(TexConverterState* state, const char** utf8, int32_t* byteCount) {
  const uint16_t* text = TexNodeArea(state) + state->nodeUnitsUsed;
  const int32_t units = state->unitsWritten;
  const int64_t left = int64_t{state->nodeAreaUnits} - state->nodeUnitsUsed - units;
  const int64_t capacity = 2 * left;
  char* bytes = reinterpret_cast<char*>(const_cast<uint16_t*>(text + units));
  int32_t p = 0;
  for (int32_t i = 0; i < units; ++i) {
    // A run of ASCII, as far as the room surely holds it.
    const int64_t run = capacity - 4 - p;
    const int32_t runEnd = run < units - i ? i + static_cast<int32_t>(run > 0 ? run : 0) : units;
#if defined(__SSE2__)
    // Sixteen units, then eight, narrowed at a time while all are ASCII:
    // tags are most of the text.
    const __m128i nonAscii = _mm_set1_epi16(static_cast<int16_t>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= runEnd) {
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 8));
      const __m128i either = _mm_and_si128(_mm_or_si128(low, high), nonAscii);
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(either, zero)) != 0xFFFF) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + p), _mm_packus_epi16(low, high));
      i += 16;
      p += 16;
    }
    while (i + 8 <= runEnd) {
      const __m128i units8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units8, nonAscii), zero)) != 0xFFFF) break;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + p), _mm_packus_epi16(units8, units8));
      i += 8;
      p += 8;
    }
#endif
    while (i < runEnd && text[i] < 0x80) bytes[p++] = static_cast<char>(text[i++]);
    if (i == units) break;
    // Room for the longest sequence and the final zero byte.
    if (p + 4 >= capacity) return kTexStackOverflow;
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate has no UTF-8 form
    }
    PutUtf8(bytes, &p, c);
  }
  if (p >= capacity) return kTexStackOverflow;
  bytes[p] = '\0';
  *utf8 = bytes;
  if (byteCount != nullptr) *byteCount = p;
  return kTexOk;
}

}  // namespace oxe
