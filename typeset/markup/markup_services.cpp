// The services through which hooks read and write a running conversion,
// and the line counter they share with the engine.
#include <cstring>

#include "typeset/markup/markup_services.h"
#include "typeset/markup/markup_state.h"

namespace oxe {

int MarkupLineAt(MarkupState& s, int position) {
  if (position > s.sourceLength) position = s.sourceLength;
  const char* src = s.source;
  for (int k = s.linePosition; k < position; ++k) {
    // A CR LF pair counts once, at its LF.
    if (src[k] == '\n' || (src[k] == '\r' && (k + 1 >= s.sourceLength || src[k + 1] != '\n')))
      ++s.line;
  }
  if (position > s.linePosition) s.linePosition = position;
  return s.line;
}

int AppendMarkupText(MarkupState* state, const char* text, int length) {
  MarkupState& s = *state;
  if (text == nullptr) return 0;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  // Room is checked for the whole text first, so a refusal leaves the output and its counts as
  // they were.
  if (!MarkupHasRoom(s, length)) return 1;
  for (int k = 0; k < length; ++k) MarkupPutByte(s, text[k]);
  s.column = 0;
  return 0;
}

// The tail moves up before the text goes in, so text must not point into the output. With output
// "abcd", "XY" at index 1 moves "bcd" to index 3 and gives "aXYbcd". Success is 1 here but 0 in
// AppendMarkupText.
int InsertMarkupText(MarkupState* state, const char* text, int length, int index) {
  MarkupState& s = *state;
  if (text == nullptr) return 0;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  if (!MarkupHasRoom(s, length)) return 0;
  if (index < 0) index = 0;
  if (index > s.outputLength) index = s.outputLength;
  MarkupOutputChangedFrom(s, index);
  std::memmove(s.output + index + length, s.output + index, s.outputLength - index);
  std::memcpy(s.output + index, text, length);
  s.outputLength += length;
  for (int k = 0; k < length; ++k) s.outputChars += MarkupCharWeight(static_cast<unsigned char>(text[k]));
  s.column = 0;
  MarkupForgetWrapScan(s);
  return 1;
}

int CopyMarkupSource(MarkupState* state, int n, int write, int throughHook) {
  MarkupState& s = *state;
  if (n < 0) n = 0;
  // Comparing n with what is left, instead of adding it to the position first, keeps a huge n from
  // overflowing: at position 7 of 10, any n from 3 up ends at 10.
  const int end = n < s.sourceLength - s.position ? s.position + n : s.sourceLength;
  const MarkupFormat& f = *s.format;
  int status = 0;
  if (!write) {
    s.position = end;
  } else if (throughHook && f.textCharHook != nullptr) {
    while (s.position < end) {
      int p = s.position;
      status = f.textCharHook(s.source, end, &p, &s, f.textCharHookData);
      // Whatever the hook left in p, the position moves on by at least one byte and not past end,
      // so the loop ends. It is set before the status is tested, so bytes the hook handled stay
      // consumed when it stops the copy.
      s.position = p > s.position ? (p < end ? p : end) : s.position + 1;
      if (status != 0) break;
    }
  } else {
    if (!MarkupHasRoom(s, end - s.position)) return 1;
    while (s.position < end) MarkupPutByte(s, s.source[s.position++]);
  }
  s.column = 0;
  return status;
}

void ClearMarkupOutput(MarkupState* state) {
  state->outputLength = 0;
  state->outputChars = 0;
  MarkupOutputChangedFrom(*state, 0);
  MarkupForgetWrapScan(*state);
}

char* GetMarkupScratch(MarkupState* state, int* bytes) {
  if (bytes != nullptr) *bytes = state->capacity - state->sourceLength;
  return state->source + state->sourceLength;
}

void GetMarkupSettings(MarkupState* state, const MarkupFormat** format, uint32_t* flags,
                       int* fontSize) {
  if (format != nullptr) *format = state->format;
  if (flags != nullptr) *flags = state->flags;
  if (fontSize != nullptr) *fontSize = state->fontSize;
}

int GetMarkupSourceOffset(MarkupState* state) { return state->offsetBase + state->position; }

int GetMarkupOutputLength(MarkupState* state) { return state->outputLength; }

int GetMarkupOutputChars(MarkupState* state) { return state->outputChars; }

void GetMarkupLinkTarget(MarkupState* state, int* sourceOffset, int* length) {
  if (sourceOffset != nullptr) *sourceOffset = state->offsetBase + state->targetPosition;
  if (length != nullptr) *length = state->targetLength;
}

// Asking for the pointer gives up the whole mirror, so the next exchange of the halves copies all
// the output again; asking for the length alone leaves the mirror as it is.
void GetMarkupOutput(MarkupState* state, char** output, int* length) {
  // The caller may write into what it gets.
  if (output != nullptr) MarkupOutputChangedFrom(*state, 0);
  if (output != nullptr) *output = state->output;
  if (length != nullptr) *length = state->outputLength;
}

int GetMarkupFontSize(MarkupState* state) { return state->fontSize; }

int GetMarkupHeadingLevel(MarkupState* state) { return state->headingLevel; }

const char* GetMarkupListMarkers(MarkupState* state) { return state->listMarkers; }

}  // namespace oxe
