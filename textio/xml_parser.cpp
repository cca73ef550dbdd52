/*
 * Turns XML characters pulled from a read callback into calls for elements, text and document
 * ends, one construct per step at most. StepXmlParser appends a chunk to the text half of the
 * caller's memory and StepBufferedText hands the head of that buffer to the markup or text parser.
 * What is settled is removed from the front, so an unfinished construct stays at text[0] until
 * more data arrives. Attributes are collected in the other half as a NUL-separated list, which the
 * lookup functions at the end walk. Initialise first, then set the read callback and buffer, then
 * step.
 */
#include "textio/xml_parser.h"
#include "base/char_class.h"

#include <algorithm>
#include <cstring>

namespace oxe {
namespace {

// XML names also take hyphens and dots after their first character.
bool IsXmlNameChar(char16_t c) { return IsNameChar(c) || c == '-' || c == '.'; }

// A CR, or an LF that no CR precedes, ends a line.
bool EndsLine(const char16_t* text, int32_t i) {
  // With "\r\n" only the CR counts, with a lone "\n" the LF does, so both forms give one line.
  return text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'));
}

// Sums the line ends of a finished text run, since runs are not counted while they are being
// decoded.
int32_t CountLineEnds(const char16_t* text, int32_t n) {
  int32_t lines = 0;
  for (int32_t i = 0; i < n; ++i) lines += EndsLine(text, i) ? 1 : 0;
  return lines;
}

// The names keep their '&' and ';' because DecodeReference looks up the whole reference. The null
// name ends the table.
const XmlEntity kPredefinedEntities[] = {
    {"&lt;", "<"}, {"&amp;", "&"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {nullptr, nullptr},
};

// Compares the low byte of each character of text[0, n) with a name.
bool MatchesEntityName(const char16_t* text, int32_t n, const char* name) {
  // The '\0' test comes first so that a longer text never reads past the name's end. The final
  // test rejects the reverse case, a name that goes on after n characters.
  for (int32_t i = 0; i < n; ++i)
    if (name[i] == '\0' || static_cast<uint8_t>(text[i] & 0xFF) != static_cast<uint8_t>(name[i]))
      return false;
  return name[n] == '\0';
}

// The first matching entry wins. A null result means unknown, which lets the caller fall through
// from one table to the next.
const char* LookUpEntity(const XmlEntity* table, const char16_t* text, int32_t n) {
  if (table == nullptr) return nullptr;
  for (; table->name != nullptr; ++table)
    if (MatchesEntityName(text, n, table->name)) return table->value;
  return nullptr;
}

// Decodes the reference starting at text[at] == '&' within text[at, end):
// its characters, at most `room` and never more than the reference is long,
// the reference's length and the count written. 24 when no ';' is buffered
// yet.
int DecodeReference(const XmlParser* p, const char16_t* text, int32_t at, int32_t end,
                    char16_t* out, int32_t room, int32_t* length, int32_t* written) {
  int32_t i = at + 1;
  const bool literal = i < end && text[i] == '#';
  if (literal) ++i;
  const int32_t name_start = i;
  while (i < end && text[i] != ';') {
    // A character that cannot belong to a name settles the matter at once: "a & b" fails at the
    // blank instead of waiting for a ';' that may never come.
    if (!IsXmlNameChar(text[i])) return kXmlBadEntity;
    ++i;
  }
  // Neither the length nor the count is written on this path, so callers must test for this code
  // before using them.
  if (i >= end) return kXmlEndOfFile;
  *length = i + 1 - at;
  if (literal) {
    uint32_t value = 0;
    int32_t j = name_start;
    const bool hex = j < i && text[j] == 'x';
    if (hex) ++j;
    for (; j < i; ++j) {
      const char16_t c = text[j];
      uint32_t digit;
      if (IsDecimalDigit(c)) digit = c - '0';
      else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return kXmlInvalidLiteralEntity;
      // For "&#65;" the value goes 6, then 6 * 10 + 5 = 65; "&#x41;" gives 4 * 16 + 1 = 65 too.
      // Masking at each digit keeps the result to one 16-bit unit and the accumulator from
      // overflowing.
      value = (value * (hex ? 16 : 10) + digit) & 0xFFFF;
    }
    *out = static_cast<char16_t>(value);
    *written = 1;
    return kXmlOk;
  }
  // The caller's table is asked first, so it can redefine a predefined entity.
  const char* value = LookUpEntity(p->entities, text + at, *length);
  if (value == nullptr) value = LookUpEntity(kPredefinedEntities, text + at, *length);
  if (value == nullptr) return kXmlUnknownEntity;
  // Every character of the value ("&true;" is four). Text is decoded in
  // place, so a value never takes more characters than its reference; the
  // tables' values are all shorter.
  const auto* bytes = reinterpret_cast<const uint8_t*>(value);
  const int64_t size = static_cast<int64_t>(std::strlen(value));
  // The reference's own length is a bound because ParseCharacters writes over the text it is
  // reading: output longer than the reference would overwrite characters not yet decoded.
  const int32_t limit = std::min(room, *length);
  int64_t position = 0;
  int32_t n = 0;
  while (position < size && n < limit) {
    char16_t c = 0;
    if (!DecodeXmlUtf8Char(bytes, size, &position, &c)) break;
    out[n++] = c;
  }
  *written = n;
  return kXmlOk;
}

// Drops the first n characters of the buffer and accounts for them.
void Consume(XmlParser* p, int32_t n, int32_t lines) {
  // The ranges overlap, hence memmove. Adding n to the offset is right only while buffered and
  // source characters correspond one to one; decoded runs are therefore accounted for separately
  // in ParseCharacters, through scan_source.
  std::memmove(p->text, p->text + n, static_cast<size_t>(p->fill - n) * sizeof(char16_t));
  p->fill -= n;
  p->offset += n;
  p->line += lines;
  p->scan = 0;
  p->scan_source = 0;
}

// Skips blanks from *i, counting their line ends.
void SkipBlanks(const XmlParser* p, int32_t* i, int32_t* lines) {
  // Works on the caller's index and line count, not on the parser. A tag given up as incomplete is
  // scanned again from its '<', and its lines reach p->line only through Consume, so none is
  // counted twice.
  while (*i < p->fill && IsWhiteSpace(p->text[*i])) {
    if (EndsLine(p->text, *i)) ++*lines;
    ++*i;
  }
}

// Outcome of a construct that is not wholly buffered.
int Incomplete(bool at_end) { return at_end ? kXmlIncompleteTag : kXmlOk; }

// Blanks after an element tag, skipped across reads so that the result does
// not depend on where the reads happened to split the source.
void SkipTrailingBlanks(XmlParser* p) {
  int32_t i = 0, lines = 0;
  // Whether the last blank was a CR is carried across reads: if one read ends in CR and the next
  // begins with LF, the pair still counts as one line.
  bool after_cr = p->trim_after_cr != 0;
  while (i < p->fill && IsWhiteSpace(p->text[i])) {
    const char16_t c = p->text[i];
    if (c == '\r' || (c == '\n' && !after_cr)) ++lines;
    after_cr = c == '\r';
    ++i;
  }
  p->trim_after_cr = after_cr ? 1 : 0;
  // When blanks run to the end of the buffer, or it is empty, more may follow in the next read;
  // StepBufferedText then resumes here before it looks at anything else.
  p->trim_pending = i == p->fill ? 1 : 0;
  if (i > 0) Consume(p, i, lines);
}

// Parses a start, end or empty-element tag with i just past the '<' and its blanks. Nothing in the
// parser's counters changes and no callback runs until the closing '>' is seen, so returning
// Incomplete at any earlier point is harmless: the next step starts over with more text and
// rebuilds the attribute list.
int ParseTag(XmlParser* p, int32_t i, int32_t lines, bool at_end) {
  char16_t* text = p->text;
  const int32_t fill = p->fill;
  const bool end_tag = text[i] == '/';
  if (end_tag) {
    ++i;
    SkipBlanks(p, &i, &lines);
    if (i >= fill) return Incomplete(at_end);
  }
  if (!IsNameStart(text[i])) return kXmlBadTag;
  int32_t name = i;
  while (i < fill && IsXmlNameChar(text[i])) ++i;
  if (i >= fill) return Incomplete(at_end);
  // The prefix is dropped from element names: "x:item" is reported as "item" with length 4.
  // Attribute names keep theirs, and the lookup functions can strip it on request.
  if (text[i] == ':') {
    name = ++i;
    while (i < fill && IsXmlNameChar(text[i])) ++i;
    if (i >= fill) return Incomplete(at_end);
    if (i == name) return kXmlBadTag;
  }
  const int32_t name_length = i - name;
  SkipBlanks(p, &i, &lines);
  if (i >= fill) return Incomplete(at_end);
  // An end tag takes no attributes, so "</a b>" is refused here before the attribute loop.
  if (end_tag && text[i] != '>') return kXmlBadTag;

  char16_t* area = p->attributes;
  const int32_t capacity = p->attributes_capacity;
  int32_t a = 0;
  while (text[i] != '>' && text[i] != '/') {
    if (!IsNameStart(text[i])) return kXmlBadAttributeName;
    const int32_t attribute = i;
    while (i < fill && (IsXmlNameChar(text[i]) || text[i] == ':')) ++i;
    if (i >= fill) return Incomplete(at_end);
    const int32_t attribute_length = i - attribute;
    // The extra unit is for the NUL that ends the name.
    if (a + attribute_length + 1 > capacity) return kXmlAttributesTooLong;
    std::memcpy(area + a, text + attribute, static_cast<size_t>(attribute_length) * sizeof(char16_t));
    a += attribute_length;
    area[a++] = 0;
    SkipBlanks(p, &i, &lines);
    if (i >= fill) return Incomplete(at_end);
    if (text[i] != '=') return kXmlAttributeWithoutValue;
    ++i;
    SkipBlanks(p, &i, &lines);
    if (i >= fill) return Incomplete(at_end);
    const char16_t quote = text[i];
    if (quote != '"' && quote != '\'') return kXmlAttributeWithoutValue;
    ++i;
    for (;;) {
      if (i >= fill) return Incomplete(at_end);
      if (text[i] == quote) break;
      // Room for one more character, the value's NUL and the NUL that ends the list. With capacity
      // 10 and a == 7 the character goes to 7 and the two NULs to 8 and 9; at a == 8 the value no
      // longer fits. It also leaves DecodeReference a room of at least 1.
      if (a + 3 > capacity) return kXmlAttributesTooLong;
      if (text[i] == '&') {
        int32_t length = 0;
        int32_t written = 0;
        const int code = DecodeReference(p, text, i, fill, &area[a], capacity - 2 - a, &length, &written);
        if (code == kXmlEndOfFile) return Incomplete(at_end);
        if (code != kXmlOk) return code;
        // The attribute list separates names and values by NUL characters:
        // a NUL inside a value would split it and end the list early.
        for (int32_t k = 0; k < written; ++k)
          if (area[a + k] == 0) return kXmlInvalidLiteralEntity;
        a += written;
        i += length;
        continue;
      }
      // A raw NUL would break the separated list just as a decoded one does.
      if (text[i] == 0) return kXmlBadTag;
      if (EndsLine(text, i)) ++lines;
      area[a++] = text[i++];
    }
    ++i;  // the closing quote
    if (a + 2 > capacity) return kXmlAttributesTooLong;
    area[a++] = 0;
    SkipBlanks(p, &i, &lines);
    if (i >= fill) return Incomplete(at_end);
  }
  if (a + 1 > capacity) return kXmlAttributesTooLong;
  // The empty name that ends the list; a tag without attributes yields a list consisting of this
  // NUL alone.
  area[a] = 0;

  // Points into the text buffer and has no terminating NUL, so callbacks get a length with it.
  // Consume overwrites the place afterwards: a callback must copy what it wants to keep.
  const char16_t* local = text + name;
  // An empty element such as "<a/>" calls both callbacks, each with the flag set to true, and
  // leaves the depth alone.
  if (text[i] == '/') {
    if (end_tag) return kXmlBadTag;
    ++i;
    SkipBlanks(p, &i, &lines);
    if (i >= fill) return Incomplete(at_end);
    if (text[i] != '>') return kXmlBadTag;
    if (p->start_element && !p->start_element(local, name_length, area, true, p->user))
      return kXmlStartElementStopped;
    if (p->end_element && !p->end_element(local, name_length, true, p->user))
      return kXmlEndElementStopped;
  } else if (end_tag) {
    // The depth drops before the end callback and rises after the start callback, so both calls of
    // one element see the same depth, 0 for a top-level one.
    --p->depth;
    if (p->end_element && !p->end_element(local, name_length, false, p->user))
      return kXmlEndElementStopped;
  } else {
    if (p->start_element && !p->start_element(local, name_length, area, false, p->user))
      return kXmlStartElementStopped;
    ++p->depth;
  }
  ++i;  // the '>'
  Consume(p, i, lines);
  if (p->trim_blanks) {
    // The character before these blanks is '>', so an LF that comes first is a line end of its
    // own.
    p->trim_after_cr = 0;
    SkipTrailingBlanks(p);
  }
  return kXmlOk;
}

// Finds `what` (ASCII) in text[from, end); -1 when absent.
int32_t Find(const char16_t* text, int32_t from, int32_t end, const char* what) {
  const int32_t n = static_cast<int32_t>(std::strlen(what));
  for (int32_t i = from; i + n <= end; ++i) {
    int32_t k = 0;
    while (k < n && text[i + k] == static_cast<char16_t>(what[k])) ++k;
    if (k == n) return i;
  }
  return -1;
}

constexpr char kCdataStart[] = "<![CDATA[";
constexpr int32_t kCdataStartLength = 9;

// 1 when text[at, end) starts a CDATA section, 0 when it cannot, -1 when the
// buffered text is a proper prefix of the opener.
int StartsCdata(const char16_t* text, int32_t at, int32_t end) {
  // "<![C" with nothing behind it gives -1, "<a" gives 0 at the second character. A lone '<' is
  // also a prefix, so the answer depends on the next read.
  for (int32_t k = 0; k < kCdataStartLength; ++k) {
    if (at + k >= end) return -1;
    if ((text[at + k] & 0xFF) != static_cast<uint8_t>(kCdataStart[k])) return 0;
  }
  return 1;
}

// Decodes a text run in place. The head text[0, scan) is finished output, scan_source is how many
// source characters it came from, and both survive between steps. For "a&lt;b<c>" the run is
// "a<b": scan is 3 and scan_source 6, and the offset must advance by 6. The run is delivered only
// when markup follows or the data ends, so splitting a run over several reads does not split the
// callback.
int ParseCharacters(XmlParser* p, bool at_end, bool read_nothing) {
  // A full buffer that got nothing new cannot make the run any longer, and its end has not been
  // found.
  if (p->fill == p->text_capacity && read_nothing) return kXmlTextTooLong;
  char16_t* text = p->text;
  const int32_t fill = p->fill;
  int32_t out = p->scan;
  int32_t in = p->scan;
  bool followed_by_tag = false;
  int cut = kXmlOk;  // why decoding stopped short of the buffered end
  while (in < fill) {
    const char16_t c = text[in];
    if (c == '&') {
      int32_t length = 0;
      int32_t written = 0;
      const int code = DecodeReference(p, text, in, fill, &text[out], fill - out, &length, &written);
      // The reference is cut by the buffer's end. It stays undecoded from its '&' on and is tried
      // again after the next read.
      if (code == kXmlEndOfFile) { cut = kXmlEndOfFile; break; }
      if (code != kXmlOk) return code;
      out += written;
      in += length;
    } else if (c == '<') {
      const int cdata = StartsCdata(text, in, fill);
      if (cdata == 1) {
        // The section is copied only once its "]]>" is buffered, and references inside it are left
        // as they are. For "<![CDATA[x<y]]>" close is 12, so n = 12 - 9 = 3 and reading goes on at
        // 15.
        const int32_t close = Find(text, in + kCdataStartLength, fill, "]]>");
        if (close < 0) { cut = kXmlIncompleteCdata; break; }
        const int32_t n = close - (in + kCdataStartLength);
        std::memmove(text + out, text + in + kCdataStartLength, static_cast<size_t>(n) * sizeof(char16_t));
        out += n;
        in = close + 3;
      } else if (cdata == -1 && !at_end) {
        // Perhaps a CDATA opener cut by the read: wait for more. In a full
        // buffer the '<' ends the run instead (most often it opens a tag);
        // should a section follow after all, it becomes a run of its own.
        if (fill < p->text_capacity || out < in) {
          cut = kXmlIncompleteCdata;
          break;
        }
        followed_by_tag = true;
        break;
      } else {
        followed_by_tag = true;
        break;
      }
    } else {
      text[out++] = c;
      ++in;
    }
  }
  // Close the gap between the decoded head and the raw rest, so that the
  // next read appends to the rest and no character is decoded twice.
  std::memmove(text + out, text + in, static_cast<size_t>(fill - in) * sizeof(char16_t));
  p->fill = out + (fill - in);
  // An empty section adds 12 here and nothing to scan, which is how a run that has begun without
  // any output is recognised.
  p->scan_source += in - p->scan;
  p->scan = out;

  if (!followed_by_tag) {
    // Unfinished input is an error only when no more can come. Otherwise the offset is unchanged,
    // which makes StepXmlParser read before the next step.
    if (cut != kXmlOk) return at_end ? cut : kXmlOk;
    if (!at_end) return kXmlOk;
  }
  if (p->scan_source == 0) {
    // "<!" starting nothing this parser knows: it can never be consumed.
    return kXmlBadTag;
  }
  // Only empty CDATA sections stood between the last construct and the end of the data, so there
  // is no text to deliver and the document ends in this step.
  if (p->scan == 0 && !followed_by_tag) {
    p->fill = 0;
    p->offset += p->scan_source;
    p->scan_source = 0;
    if (p->end_document && !p->end_document(p->user)) return kXmlEndDocStopped;
    p->state = kXmlFinished;
    return kXmlOk;
  }
  if (p->scan > 0 && p->characters && !p->characters(text, p->scan, p->user))
    return kXmlCharactersStopped;
  // Counted before the memmove below overwrites the run.
  const int32_t lines = CountLineEnds(text, p->scan);
  const int32_t source = p->scan_source;
  const int32_t decoded = p->scan;
  std::memmove(text, text + decoded, static_cast<size_t>(p->fill - decoded) * sizeof(char16_t));
  p->fill -= decoded;
  // Advances by the source length, not by the decoded length, so that GetXmlOffset stays a
  // position in the source.
  p->offset += source;
  p->line += lines;
  p->scan = 0;
  p->scan_source = 0;
  return kXmlOk;
}

// Handles a buffer whose head is '<' with no text run begun. Processing instructions, comments and
// declarations are skipped without a callback; other tags go to ParseTag, and what is left after
// "<!" may still be a CDATA section, which belongs to the text parser.
int ParseMarkup(XmlParser* p, bool at_end, bool read_nothing) {
  const char16_t* text = p->text;
  const int32_t fill = p->fill;
  int32_t i = 1, lines = 0;
  SkipBlanks(p, &i, &lines);
  if (i >= fill) return Incomplete(at_end);
  if (text[i] == '?') {
    const int32_t close = Find(text, i + 1, fill, "?>");
    if (close < 0) return Incomplete(at_end);
    Consume(p, close + 2, lines);
    return kXmlOk;
  }
  if (text[i] != '!') return ParseTag(p, i, lines, at_end);
  if (i + 2 >= fill) return Incomplete(at_end);
  if (text[i + 1] == '-' && text[i + 2] == '-') {
    // The search starts behind the opening dashes. The first "--" found has to be followed by '>',
    // so "<!-- a--b -->" is malformed; if the character after it is not buffered yet, the decision
    // waits.
    const int32_t dashes = Find(text, i + 3, fill, "--");
    if (dashes < 0 || dashes + 2 >= fill) return Incomplete(at_end);
    if (text[dashes + 2] != '>') return kXmlMalformedComment;
    Consume(p, dashes + 3, lines);
    return kXmlOk;
  }
  if (IsXmlNameChar(text[i + 1])) {
    bool quoted = false;
    for (int32_t k = i + 1; k < fill; ++k) {
      // A '>' between double quotes does not end the declaration: <!DOCTYPE a "x>y"> is skipped up
      // to its last character.
      if (text[k] == '"') quoted = !quoted;
      else if (quoted && EndsLine(text, k)) ++lines;
      else if (!quoted && text[k] == '>') {
        Consume(p, k + 1, lines);
        return kXmlOk;
      }
    }
    return Incomplete(at_end);
  }
  return ParseCharacters(p, at_end, read_nothing);
}

int StepBufferedText(XmlParser* p, bool at_end, bool read_nothing);

}  // namespace

void InitXmlParser(XmlParser* parser) {
  *parser = XmlParser{};
  // Value initialisation has cleared the callbacks, buffer and entity table, so the setters must
  // be called after this function. Trimming of blanks after tags is on unless switched off.
  parser->line = 1;
  parser->trim_blanks = 1;
}

void SetXmlReadCallback(XmlParser* parser, XmlReadFn read) { parser->read = read; }
void SetXmlReadUserData(XmlParser* parser, void* user) { parser->read_user = user; }

// Splits n characters into text and attributes; for n = 101 they get 50 and 51. The memory remains
// the caller's, and text buffered so far is forgotten.
void SetXmlBuffer(XmlParser* parser, char16_t* memory, int32_t n) {
  if (n < 0) n = 0;
  parser->text = memory;
  parser->text_capacity = n / 2;
  parser->attributes = memory + n / 2;
  parser->attributes_capacity = n - n / 2;
  parser->fill = 0;
  parser->scan = 0;
  parser->scan_source = 0;
}

// For memory that has moved together with its contents: fill and scan are kept, so the buffered
// text must already be at the new address. XmlImportBuiltin does this before each step because its
// buffer lies on the data stack.
void SetXmlBufferPointer(XmlParser* parser, char16_t* memory) {
  parser->text = memory;
  parser->attributes = memory + parser->text_capacity;
}

void SetXmlTrimBlanks(XmlParser* parser, bool trim) { parser->trim_blanks = trim ? 1 : 0; }
// The table must end with a null name and stay valid while parsing, since only the pointer is
// kept. Values are UTF-8 and are cut to the length of their reference: "&ab;" yields at most four
// characters.
void SetXmlEntityTable(XmlParser* parser, const XmlEntity* table) { parser->entities = table; }
void SetXmlStartDocCallback(XmlParser* parser, XmlDocumentFn fn) { parser->start_document = fn; }
void SetXmlEndDocCallback(XmlParser* parser, XmlDocumentFn fn) { parser->end_document = fn; }
void SetXmlStartElementCallback(XmlParser* parser, XmlStartElementFn fn) { parser->start_element = fn; }
void SetXmlEndElementCallback(XmlParser* parser, XmlEndElementFn fn) { parser->end_element = fn; }
void SetXmlCharactersCallback(XmlParser* parser, XmlCharactersFn fn) { parser->characters = fn; }
// Shared by the document, element and text callbacks; the read callback has its own pointer.
void SetXmlCallbackUserData(XmlParser* parser, void* user) { parser->user = user; }

// Returns to the start of a document but keeps callbacks, buffer memory and entity table. Buffered
// text is dropped and the source is not rewound.
void ResetXmlParser(XmlParser* parser) {
  parser->fill = 0;
  parser->scan = 0;
  parser->scan_source = 0;
  parser->offset = 0;
  parser->depth = 0;
  parser->line = 1;
  parser->state = kXmlStart;
  parser->trim_pending = 0;
  parser->trim_after_cr = 0;
  parser->wants_data = 1;
}

// Sets the counters only: bringing the source to the same offset is the caller's part. The next
// step calls the start-document callback again.
void RestartXmlParserAt(XmlParser* parser, int32_t offset, int32_t depth, int32_t line) {
  ResetXmlParser(parser);
  parser->offset = offset;
  parser->depth = depth;
  parser->line = line;
}

int32_t GetXmlOffset(const XmlParser* parser) { return parser->offset; }
int32_t GetXmlDepth(const XmlParser* parser) { return parser->depth; }
int32_t GetXmlLine(const XmlParser* parser) { return parser->line; }

// Does one unit of work: the first step only announces the document, later ones settle at most one
// construct. kXmlOk does not promise progress, as a step may merely have buffered more data, so
// callers loop on the state.
int StepXmlParser(XmlParser* p, int32_t* limit) {
  if (p->read == nullptr) return kXmlNoReadCallback;
  if (p->text == nullptr || p->text_capacity <= 0 || p->attributes == nullptr) return kXmlNoBuffer;
  switch (p->state) {
    case kXmlStart:
      if (p->start_document && !p->start_document(p->user)) return kXmlStartDocStopped;
      p->state = kXmlReading;
      return kXmlOk;
    case kXmlFinished:
      return kXmlEndOfDocument;
    case kXmlEndPending:
      if (p->end_document && !p->end_document(p->user)) return kXmlEndDocStopped;
      p->state = kXmlFinished;
      return kXmlOk;
    default:
      break;
  }
  // Reads happen only when the buffer is empty or its head could not be
  // settled, and bring at most a chunk: the buffer then stays short, and
  // moving its rest forward after each construct stays cheap however large
  // the caller's memory. A full buffer cannot take more: it counts as the
  // end of the data, so a construct or text run that outgrows the buffer
  // ends in an error.
  bool at_end = false;
  bool read_nothing = false;
  int32_t count = 0;
  const bool should_read = p->fill == 0 || p->wants_data;
  p->wants_data = 0;
  int32_t room = p->text_capacity - p->fill;
  if (room > kXmlReadChunk) room = kXmlReadChunk;
  if (!should_read) {
    // The head is parsed from what is buffered.
  } else if ((limit != nullptr && *limit < 1) || room <= 0) {
    // A spent limit is treated like a full buffer: the callback is not called and the data counts
    // as ended.
    at_end = true;
    read_nothing = true;
  } else {
    const int code = p->read(p->text + p->fill, room, &count, limit, p->read_user);
    if (code == kXmlEndOfFile) {
      at_end = true;
      count = 0;
    } else if (code != kXmlOk) {
      return code;
    }
    // Checked before fill grows, because a count beyond the room would put later scans past the
    // text buffer.
    if (count < 0 || count > room) return kXmlReadError;
    p->fill += count;
    read_nothing = count == 0;
  }
  // Removing a settled construct advances the offset, while decoding part of a run moves only
  // scan, so comparing offsets tells whether the step settled anything.
  const int32_t offset_before = p->offset;
  const int code = StepBufferedText(p, at_end, read_nothing);
  // A step that settled nothing needs more data before the next one.
  if (code == kXmlOk && p->state == kXmlReading && p->offset == offset_before) p->wants_data = 1;
  return code;
}

namespace {

// Chooses the parser for the head of the buffer. Pending blanks go first, or they would start a
// text run of their own. An empty buffer at the end finishes the document whatever the depth is;
// elements still open are left to the caller, as XmlImportBuiltin shows.
int StepBufferedText(XmlParser* p, bool at_end, bool read_nothing) {
  if (p->trim_pending) SkipTrailingBlanks(p);
  if (p->fill == 0) {
    if (!at_end) return kXmlOk;
    p->offset += p->scan_source;  // an empty CDATA section just before the end
    p->scan_source = 0;
    if (p->end_document && !p->end_document(p->user)) return kXmlEndDocStopped;
    p->state = kXmlFinished;
    return kXmlOk;
  }
  // A run already begun (an empty CDATA section counts) goes on as text.
  if (p->scan != 0 || p->scan_source != 0 || p->text[0] != '<')
    return ParseCharacters(p, at_end, read_nothing);
  return ParseMarkup(p, at_end, read_nothing);
}

}  // namespace

// Steps to the end of the document or the first failure. The buffer must stay where it is
// throughout; a caller whose memory moves has to write its own loop, as XmlImportBuiltin does.
int RunXmlParser(XmlParser* parser, int32_t* limit) {
  int code = kXmlOk;
  while (parser->state < kXmlFinished) {
    code = StepXmlParser(parser, limit);
    if (code != kXmlOk) break;
  }
  return code;
}

// A text stored in the parser takes precedence over the table. Unknown codes give an empty string,
// never null, and the line is 0 without a parser.
const char* GetXmlErrorText(const XmlParser* parser, int code, int32_t* line) {
  if (line != nullptr) *line = parser != nullptr ? parser->line : 0;
  if (parser != nullptr && parser->error_text != nullptr) return parser->error_text;
  switch (code) {
    case 1: return "Parsing interrupted";
    case 2: return "SAX start document interrupted";
    case 3: return "SAX end document interrupted";
    case 4: return "SAX start element interrupted";
    case 5: return "SAX end element interrupted";
    case 6: return "SAX characters interrupted";
    case 7: return "No read callback";
    case 8: return "No buffer";
    case 9: return "Not enough memory for text";
    case 10: return "Not enough memory for attribute";
    case 11: return "Read error";
    case 12: return "Timeout";
    case 13: return "Incomplete XML tag";
    case 14: return "Incomplete CDATA";
    case 15: return "Bad XML tag";
    case 16: return "Bad XML attribute name";
    case 17: return "XML attribute without value";
    case 18: return "Incomplete XML attribute";
    case 19: return "Malformed XML comment";
    case 20: return "Incomplete XML entity";
    case 21: return "Unknown XML entity";
    case 22: return "Invalid literal XML entity";
    case 23: return "Bad XML entity";
    case 24: return "End of file";
    case 25: return "No data";
    case 26: return "End of XML document";
    case 27: return "HTTP error";
    case 28: return "Not found";
    case 29: return "Memory allocation error";
    case 31: return "Unsupported XML feature";
    default: return "";
  }
}

// Returns the first buffered line without its line end and without consuming it, so repeated calls
// give the same line until SkipXmlLine. The text points into the buffer. At the end of the data,
// or when the buffer is full, whatever is buffered is returned as the line.
int ReadXmlLine(XmlParser* p, const char16_t** text, int32_t* length, int32_t* limit) {
  if (p->read == nullptr) return kXmlNoReadCallback;
  if (p->text == nullptr || p->text_capacity <= 0) return kXmlNoBuffer;
  for (;;) {
    for (int32_t i = 0; i < p->fill; ++i) {
      if (p->text[i] == '\r' || p->text[i] == '\n') {
        *text = p->text;
        *length = i;
        return kXmlOk;
      }
    }
    const int32_t room = p->text_capacity - p->fill;
    int32_t count = 0;
    int code = kXmlEndOfFile;
    if (room > 0 && (limit == nullptr || *limit >= 1))
      code = p->read(p->text + p->fill, room, &count, limit, p->read_user);
    if (code != kXmlOk && code != kXmlEndOfFile) return code;
    if (count < 0 || count > room) return kXmlReadError;
    p->fill += count;
    if (code == kXmlEndOfFile || count == 0) {
      if (p->fill == 0) return kXmlEndOfFile;
      *text = p->text;
      *length = p->fill;
      return kXmlOk;
    }
  }
}

// Removes the line that ReadXmlLine showed, taking CR LF as one end: from "ab\r\ncd" four
// characters go and "cd" remains.
void SkipXmlLine(XmlParser* p) {
  int32_t i = 0;
  while (i < p->fill && p->text[i] != '\r' && p->text[i] != '\n') ++i;
  // No line end is buffered, so everything goes and the line number stays as it is.
  if (i == p->fill) {
    p->offset += p->fill;
    p->fill = 0;
    return;
  }
  if (p->text[i] == '\r' && i + 1 < p->fill && p->text[i + 1] == '\n') ++i;
  Consume(p, i + 1, 1);
}

// Position and length count bytes here, whereas room and limit count decoded characters: a
// two-byte sequence uses up one of each. The end is reported only by a call that delivers nothing,
// so the last characters still arrive with kXmlOk.
int ReadXmlUtf8Memory(char16_t* destination, int32_t room, int32_t* count, int32_t* limit,
                      void* user) {
  auto* source = static_cast<XmlMemorySource*>(user);
  const auto* data = static_cast<const uint8_t*>(source->data);
  int32_t n = 0;
  while (n < room && (limit == nullptr || *limit > 0) && source->position < source->length) {
    char16_t c = 0;
    // An invalid byte is skipped and decoding goes on, so that a stray byte
    // never reads as the end of the document.
    if (!DecodeXmlUtf8Char(data, source->length, &source->position, &c)) continue;
    destination[n++] = c;
    if (limit != nullptr) --*limit;
  }
  *count = n;
  return n == 0 ? kXmlEndOfFile : kXmlOk;
}

// Position and length count 16-bit units here. With length 10, position 7 and room 5, the call
// copies 3.
int ReadXmlUtf16Memory(char16_t* destination, int32_t room, int32_t* count, int32_t* limit,
                       void* user) {
  auto* source = static_cast<XmlMemorySource*>(user);
  *count = 0;
  if (source->position >= source->length) return kXmlEndOfFile;
  int64_t n = source->length - source->position;
  if (n > room) n = room;
  if (limit != nullptr) {
    // A negative limit is taken as 0, which keeps the size passed to memcpy from going negative.
    if (n > *limit) n = *limit < 0 ? 0 : *limit;
    *limit -= static_cast<int32_t>(n);
  }
  std::memcpy(destination, static_cast<const char16_t*>(source->data) + source->position,
              static_cast<size_t>(n) * sizeof(char16_t));
  source->position += n;
  *count = static_cast<int32_t>(n);
  return kXmlOk;
}

// Decodes one character of up to three bytes. A negative length means the data ends at a NUL. C3
// A9 gives (3 << 6) | 0x29 = 233. On an invalid byte the position moves on by one so that callers
// can retry, but at the end of the data it stays put; a retrying loop must therefore check for the
// end itself.
bool DecodeXmlUtf8Char(const uint8_t* data, int64_t length, int64_t* position, char16_t* character) {
  const int64_t at = *position;
  auto available = [&](int64_t i) { return length < 0 ? data[i] != 0 : i < length; };
  if (!available(at)) return false;
  // Evaluated left to right, so the byte after next is looked at only when the next one is a
  // continuation; data ended by a NUL is never read beyond it.
  auto continuation = [&](int64_t i) { return available(i) && (data[i] & 0xC0) == 0x80; };
  const uint8_t b = data[at];
  if (b < 0x80) {
    *character = b;
    *position = at + 1;
    return true;
  }
  if ((b & 0xE0) == 0xC0 && continuation(at + 1)) {
    *character = static_cast<char16_t>(((b & 0x1F) << 6) | (data[at + 1] & 0x3F));
    *position = at + 2;
    return true;
  }
  if ((b & 0xF0) == 0xE0 && continuation(at + 1) && continuation(at + 2)) {
    *character = static_cast<char16_t>(((b & 0x0F) << 12) | ((data[at + 1] & 0x3F) << 6) |
                                       (data[at + 2] & 0x3F));
    *position = at + 3;
    return true;
  }
  *character = 0;
  *position = at + 1;
  return false;
}

namespace {
// Without a colon the whole name is returned, so stripping does no harm to names that have no
// prefix.
const char16_t* AfterPrefix(const char16_t* name, bool strip_prefix) {
  if (!strip_prefix) return name;
  for (const char16_t* c = name; *c != 0; ++c)
    if (*c == ':') return c + 1;
  return name;
}
}  // namespace

// Only `name` is stripped, so with strip_prefix the wanted name must be given without one: "x:id"
// equals "id". The cast keeps bytes above 0x7F from being sign-extended.
bool XmlNameEquals(const char16_t* name, const char* bytes, bool strip_prefix) {
  name = AfterPrefix(name, strip_prefix);
  size_t i = 0;
  for (; bytes[i] != '\0'; ++i)
    if (name[i] != static_cast<uint8_t>(bytes[i])) return false;
  return name[i] == 0;
}

// `other` needs no terminating NUL. The test for 0 in the loop stops at the end of a shorter name,
// which keeps the final read inside it.
bool XmlNameEquals16(const char16_t* name, const char16_t* other, int32_t length, bool strip_prefix) {
  name = AfterPrefix(name, strip_prefix);
  for (int32_t i = 0; i < length; ++i)
    if (name[i] == 0 || name[i] != other[i]) return false;
  return name[length] == 0;
}

// Steps over the NUL as well, to the start of the next string. Callers must check for the list's
// final NUL first, or this would step past the list.
void SkipXmlString(const char16_t** pointer) {
  while (**pointer != 0) ++*pointer;
  ++*pointer;
}

int32_t XmlStringLength(const char16_t* text) {
  int32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Each attribute is two strings, name and value, so two skips count as one.
int32_t CountXmlAttributes(const char16_t* list) {
  if (list == nullptr) return 0;
  int32_t n = 0;
  while (*list != 0) {
    SkipXmlString(&list);
    SkipXmlString(&list);
    ++n;
  }
  return n;
}

// Returns the value of the first match as a pointer into the list. An attribute with an empty
// value gives a pointer to its NUL, and null means absent.
const char16_t* FindXmlAttribute(const char16_t* list, const char* name, bool strip_prefix) {
  if (list == nullptr) return nullptr;
  while (*list != 0) {
    // Compared before the skip, which moves the pointer from the name to its value.
    const bool match = XmlNameEquals(list, name, strip_prefix);
    SkipXmlString(&list);
    if (match) return list;
    SkipXmlString(&list);
  }
  return nullptr;
}

const char16_t* FindXmlAttribute16(const char16_t* list, const char16_t* name, int32_t length,
                                   bool strip_prefix) {
  if (list == nullptr) return nullptr;
  while (*list != 0) {
    const bool match = XmlNameEquals16(list, name, length, strip_prefix);
    SkipXmlString(&list);
    if (match) return list;
    SkipXmlString(&list);
  }
  return nullptr;
}

// The prefix must be followed directly by the colon: "x:id" has the prefix "x", but "xy:id" does
// not.
bool HasXmlPrefix(const char16_t* name, const char* prefix) {
  size_t i = 0;
  for (; prefix[i] != '\0'; ++i)
    if (name[i] != static_cast<uint8_t>(prefix[i])) return false;
  return name[i] == ':';
}

}  // namespace oxe
