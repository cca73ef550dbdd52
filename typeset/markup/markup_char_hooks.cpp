// Character, target and break hooks of the engine's formats: escaping by a
// table (HTML, LaTeX), escaping markup so that the markup format reads back
// as the same text, RTF escapes with UTF-16 units, and where RTF and markup
// lines may be broken.
#include <cstring>

#include "base/number_format.h"
#include "base/strings.h"
#include "typeset/markup/markup_char_hooks.h"
#include "typeset/markup/markup_services.h"
#include "typeset/markup/markup_state.h"

namespace oxe {
namespace {

// Writes bytes whose room the caller checked; each byte is one column.
void PutBytes(MarkupState& s, const char* bytes, int n) {
  for (int k = 0; k < n; ++k) MarkupPutByte(s, bytes[k]);
  s.column += n;
}

// "\u", the 16-bit unit as a signed decimal, "?".
void PutRtfUnit(MarkupState& s, unsigned unit) {
  const int value = unit > 32767 ? static_cast<int>(unit) - 65536 : static_cast<int>(unit);
  char text[10] = {'\\', 'u'};
  int n = 2;
  n += WriteDecimal(value, text + n);
  text[n++] = '?';
  PutBytes(s, text, n);
}

}  // namespace

int EscapeByTable(const char* source, int sourceLength, int* position, MarkupState* state,
                  void* data) {
  const int p = *position;
  if (p >= sourceLength) return 0;
  *position = p + 1;
  const char c = source[p];
  for (const auto* e = static_cast<const MarkupEscapePair*>(data); e != nullptr && e->ch != 0; ++e)
    if (e->ch == c) return ExpandMarkupTemplate(e->replacement, -1, state->escape, state) ? 0 : 1;
  return ExpandMarkupTemplate(source + p, 1, state->escape, state) ? 0 : 1;
}

int EscapeTargetByTable(const char* target, int length, MarkupState* state, void* data) {
  for (int p = 0; p < length;)
    if (const int status = EscapeByTable(target, length, &p, state, data)) return status;
  return 0;
}

int EscapeMarkupChar(const char* source, int sourceLength, int* position, MarkupState* state,
                     void*) {
  // A character and the previous output byte after which it would read as
  // markup; 0: always.
  static const char kEscaped[][2] = {
      {'*', '\n'}, {'#', '\n'}, {';', '\n'}, {':', '\n'}, {'=', '\n'}, {'-', '\n'},
      {'*', '*'},  {'/', '/'},  {'#', '#'},  {'_', '_'},  {'^', '^'},  {',', ','},
      {'[', '['},  {']', ']'},  {'{', '{'},  {'}', '}'},  {'<', '<'},  {'>', '>'},
      {'\\', '\\'}, {'~', 0},   {'|', 0},
  };
  const int p = *position;
  if (p >= sourceLength) return 0;
  *position = p + 1;
  const MarkupState& s = *state;
  char previous = '\n';
  if (s.outputLength > 0) {
    previous = s.output[s.outputLength - 1];
    if (previous == '\r') previous = '\n';
  }
  const char c = source[p];
  bool escape = false;
  for (const auto& e : kEscaped)
    if (e[0] == c && (e[1] == 0 || e[1] == previous)) escape = true;
  const char escaped[2] = {'~', c};
  return ExpandMarkupTemplate(escape ? escaped : escaped + 1, escape ? 2 : 1, 0, state) ? 0 : 1;
}

int EscapeRtfChar(const char* source, int sourceLength, int* position, MarkupState* state,
                  void*) {
  MarkupState& s = *state;
  const int p = *position;
  if (p >= sourceLength) return 0;
  const unsigned char b = static_cast<unsigned char>(source[p]);
  if (b < 0x80) {
    if (s.outputLength + 1 >= s.capacity) return 1;
    *position = p + 1;
    if (b == '\\' || b == '{' || b == '}') PutBytes(s, "\\", 1);
    PutBytes(s, source + p, 1);
    return 0;
  }
  unsigned code = 0;
  int length = 0;
  if ((b & 0xE0) == 0xC0 && p + 1 < sourceLength && IsUtf8Continuation(source[p + 1])) {
    code = (b & 0x1Fu) << 6 | (source[p + 1] & 0x3Fu);
    length = 2;
  } else if ((b & 0xF0) == 0xE0 && p + 2 < sourceLength && IsUtf8Continuation(source[p + 1]) &&
             IsUtf8Continuation(source[p + 2])) {
    code = (b & 0x0Fu) << 12 | (source[p + 1] & 0x3Fu) << 6 | (source[p + 2] & 0x3Fu);
    length = 3;
  } else if ((b & 0xF8) == 0xF0 && p + 3 < sourceLength && IsUtf8Continuation(source[p + 1]) &&
             IsUtf8Continuation(source[p + 2]) && IsUtf8Continuation(source[p + 3])) {
    code = (b & 0x07u) << 18 | (source[p + 1] & 0x3Fu) << 12 | (source[p + 2] & 0x3Fu) << 6 |
           (source[p + 3] & 0x3Fu);
    if (code >= 0x10000 && code <= 0x10FFFF) length = 4;
  }
  if (length == 0) {  // not a character: skipped
    *position = p + 1;
    return 0;
  }
  if (length == 4) {
    // A character beyond 16 bits as its surrogate pair, so that it is not lost.
    if (s.outputLength + 18 >= s.capacity) return 1;
    PutRtfUnit(s, 0xD800 + ((code - 0x10000) >> 10));
    PutRtfUnit(s, 0xDC00 + ((code - 0x10000) & 0x3FF));
  } else {
    if (s.outputLength + 9 >= s.capacity) return 1;
    PutRtfUnit(s, code);
  }
  *position = p + length;
  return 0;
}

int EscapeRtfTarget(const char* target, int length, MarkupState* state, void* data) {
  for (int p = 0; p < length;)
    if (const int status = EscapeRtfChar(target, length, &p, state, data)) return status;
  return 0;
}

int MarkupBreakHook(const char* output, int outputLength, int index, MarkupState* state, void*) {
  if (std::strchr(state->listMarkers, '|') != nullptr) return 0;  // no breaks inside table rows
  if (output[index] != ' ' || index + 1 >= outputLength) return 0;
  // A wrapped line must not begin with a mark.
  const char next = output[index + 1];
  return next == '*' || next == '#' || next == '|' || next == '=' ? 0 : 1;
}

int RtfBreakHook(const char* output, int, int index, MarkupState*, void*) {
  return output[index] == ' ' ? 2 : 0;
}

int DiscardMarkupTarget(const char*, int, MarkupState*, void*) { return 0; }

int SkipMarkupChar(const char*, int, int* position, MarkupState*, void*) {
  ++*position;
  return 0;
}

}  // namespace oxe
