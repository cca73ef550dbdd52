// The state of one markup conversion and the small output primitives that
// every part of the engine shares. Hooks see the state only as an opaque
// pointer and go through the services.
#pragma once

#include <cstdint>

#include "typeset/markup/markup_format.h"

namespace oxe {

constexpr int kMarkupMaxLevels = 8;
constexpr int kMarkupMaxInlines = 9;
// Plug-in output converted again inside plug-in output this deep: a call
// there is answered as one without an entry, so a plug-in whose output
// calls itself cannot loop for ever.
constexpr int kMarkupMaxReparseDepth = 16;

enum class MarkupBlockState : uint8_t {
  kBetween,    // between blocks (the start state)
  kText,       // inside a paragraph, list item, term, definition or cell
  kLineStart,  // just after a line end inside such a block
  kHeading,
  kPreStart,  // at the start of a preformatted line
  kPreLine,
};

enum class MarkupLevelKind : uint8_t {
  kBullet,
  kNumbered,
  kTerm,
  kDefinition,
  kIndentation,
  kRowCell,        // a table row whose current cell is a normal cell
  kRowHeaderCell,  // ... a header cell
};

inline bool IsTableRowLevel(MarkupLevelKind kind) {
  return kind == MarkupLevelKind::kRowCell || kind == MarkupLevelKind::kRowHeaderCell;
}

struct MarkupLevel {
  MarkupLevelKind kind;
  int item;  // number of the current item of a numbered list
};

enum class MarkupInline : uint8_t {
  kBold,
  kItalic,
  kUnderline,
  kSuperscript,
  kSubscript,
  kMonospace,
  kNowiki,
  kLink,
  kImage,
};

struct MarkupInlineEntry {
  MarkupInline element;
  bool shown;          // a nowiki written with the monospace templates
  int targetPosition;  // of a link or image, in the source buffer
  int targetLength;
};

struct MarkupState {
  const MarkupFormat* format;
  char* output;
  int outputLength;
  int outputChars;
  int capacity;  // of each half of the work buffer

  char* source;  // the copy in the work buffer
  int sourceLength;
  int position;
  int offsetBase;  // maps positions to offsets in the caller's source

  int line;          // line number of linePosition, the first line being 1
  int linePosition;  // source position up to which lines are counted

  MarkupBlockState block;
  int indentation;  // width used after a wrapped line and a template line feed
  int column;       // bytes written since the last line end

  MarkupLevel levels[kMarkupMaxLevels];
  int depth;
  char listMarkers[kMarkupMaxLevels + 1];

  int headingLevel;  // of the heading being written, 0 otherwise
  int previousHeadingLevel;
  int headingCount1;
  int headingCount2;
  uint32_t openSections;  // bit k: a section of level k is open

  int varL;  // template variables l and i
  int varI;

  char newline[2];
  int newlineLength;
  int escape;
  uint32_t flags;
  int fontSize;
  int varX;

  MarkupInlineEntry inlines[kMarkupMaxInlines];
  int inlineDepth;
  bool nowikiOpen;  // the tokenizer reads raw text up to the closing marks
  int targetPosition;  // of the link or image being written
  int targetLength;

  // Wrapping: output indices below wrapScanFloor on the current line are
  // known to hold no break, so a long word is not searched again after
  // every byte; -1 when unknown.
  int wrapScanFloor;
  // Headings: a run of '=' ending at headingPlainEnd is not a closing run;
  // the blanks ending at headingBlankEnd are (not) followed by one.
  int headingPlainEnd;
  int headingBlankEnd;
  bool headingBlankSkips;

  bool stopRequested;  // a hook answered 3: finish after the current token
  // The output length when a block or inline hook was last called: blanks
  // before a cell mark are taken back only after it, so that a position a
  // hook was given stays inside the output.
  int hookedOutput;

  // Re-conversion of plug-in and text-hook output exchanges the halves of
  // the work buffer. The other half holds the first mirroredOutput bytes of
  // the output too, so an exchange copies only what changed since the last.
  int mirroredOutput;
  // Text hooks are offered no position below this: the end of the last
  // replacement, so that they never see their own output.
  int textHookFloor;
  // The plug-in outputs being converted again, innermost last: where each
  // ends in the source, and how deep it lies (1: written by a call of the
  // caller's text).
  int reparseEnds[kMarkupMaxReparseDepth];
  int reparseLevels[kMarkupMaxReparseDepth];
  int reparseDepth;

  // Running text is mostly bytes that begin no token and that the format
  // writes as they are: such runs are copied without the tokenizer.
  // plainRunMode 0: never; 1: copied; plainRunStops: the bytes a run stops at.
  uint8_t plainRunMode;
  bool plainRunStops[256];
};

// Characters counted for an output byte: UTF-16 units of what it begins.
inline int MarkupCharWeight(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0 || (b & 0xF0) == 0xE0) return 1;
  if ((b & 0xF8) == 0xF0) return 2;
  return 0;
}
inline bool MarkupHasRoom(const MarkupState& s, int bytes) {
  return bytes <= s.capacity - s.outputLength;
}

// Writes one byte whose room the caller checked.
inline void MarkupPutByte(MarkupState& s, char c) {
  s.output[s.outputLength++] = c;
  s.outputChars += MarkupCharWeight(static_cast<unsigned char>(c));
}

// The output changed from `index` on other than by appending: the other
// half of the work buffer no longer mirrors it there.
inline void MarkupOutputChangedFrom(MarkupState& s, int index) {
  if (s.mirroredOutput > index) s.mirroredOutput = index > 0 ? index : 0;
}
// Output was changed other than by appending: the wrap memory is stale.
inline void MarkupForgetWrapScan(MarkupState& s) { s.wrapScanFloor = -1; }
// Bytes were taken off the end: the bytes before them were asked already,
// all but the new last one, whose follower changed.
inline void MarkupOutputShortened(MarkupState& s) {
  MarkupOutputChangedFrom(s, s.outputLength);
  if (s.wrapScanFloor > s.outputLength - 1) s.wrapScanFloor = s.outputLength > 0 ? s.outputLength - 1 : -1;
}
// The list markers changed: a break hook may answer otherwise now (no break
// inside a table row), while the search for blanks does not depend on them.
inline void MarkupListMarkersChanged(MarkupState& s) {
  if (s.format->breakHook != nullptr) MarkupForgetWrapScan(s);
}

// Counts lines forward to `position`.
int MarkupLineAt(MarkupState& s, int position);

// A hook's answer: 3 asks the conversion to finish after the current token
// and goes on as 0.
inline int MarkupHookAnswer(MarkupState& s, int answer) {
  if (answer == 3) {
    s.stopRequested = true;
    return 0;
  }
  return answer;
}

}  // namespace oxe
