// Style runs: markup converted to plain text with, for every element, a run
// (start, end, kind) recorded by the block and inline hooks while the text
// is written, for a text control to format run by run. The converter's work
// buffer and run table come from the process heap and grow by doubling.
#pragma once

#include <cstdint>

#include "typeset/markup/markup_format.h"

namespace oxe {

// Kinds of runs.
enum : int32_t {
  kRunNone = 0,
  kRunBold = 1,
  kRunItalic = 2,
  kRunUnderline = 3,
  kRunSuperscript = 4,
  kRunSubscript = 5,
  kRunMonospace = 6,  // monospace text and preformatted blocks
  kRunLink = 7,
  kRunImage = 8,
  kRunTermBold = 9,    // beside a term's run, over the same text
  kRunHeaderBold = 10,  // beside a header cell's run
  kRunParagraph = 11,  // paragraphs, rules and display math
  kRunHeading = 12,
  kRunCell = 13,
  kRunBulletItem = 14,
  kRunNumberedItem = 15,
  kRunTerm = 16,
  kRunDefinition = 17,
  kRunIndented = 18,
};

// Positions count characters (UTF-16 units) or bytes of the plain text.
struct StyleRun {
  int32_t start;
  int32_t end;
  int32_t code;
  int32_t level;  // -1 for inline elements
  int32_t targetOffset;  // the link target in the source, as GetMarkupLinkTarget gives it
  int32_t targetLength;
};

constexpr int kStyleRunOpenLimit = 19;

// One allocated block: this header, then `capacity` runs.
struct StyleRunTable {
  int32_t capacity;
  int32_t count;
  int32_t charPositions;
  int32_t openCount;
  int32_t open[kStyleRunOpenLimit];  // indices of the runs not ended yet
};
static_assert(sizeof(StyleRunTable) == 92, "the header of a run table is 92 bytes");

inline StyleRun* StyleRunsOf(StyleRunTable* table) { return reinterpret_cast<StyleRun*>(table + 1); }
inline const StyleRun* StyleRunsOf(const StyleRunTable* table) {
  return reinterpret_cast<const StyleRun*>(table + 1);
}

// Answers of the converter besides those of ConvertMarkup.
enum : int {
  kStyleRunBadEnd = 4,     // an end without its begin
  kStyleRunTableFull = 5,  // the table (or its open stack) is full
};

struct StyleRunConverter {
  const char* text;
  int64_t length;
  char* work;  // null until the first conversion
  int64_t workSize;
  const char* output;  // inside the work buffer; null until converted
  int outputLength;
  MarkupFormat format;  // a private copy
  int fontSize;         // 0: the format's default
  bool charPositions;
  StyleRunTable* runs;  // null until the first conversion
  int64_t runsSize;     // bytes
};

// Text and length (-1: up to the NUL); no buffers, the text format.
void InitStyleRunConverter(StyleRunConverter* c, const char* text, int64_t length);
// Copies the format and forgets any output.
void SetStyleRunFormat(StyleRunConverter* c, const MarkupFormat& format);
void SetStyleRunCharPositions(StyleRunConverter* c, bool on);
// Converts with RecordStyleRun as block and inline hook, growing the buffers
// by doubling up to 10 x length + 65536 bytes. 0 with the plain text (outs
// may be null); 1 when the work buffer, 5 when the run table reached its
// limit; another answer of ConvertMarkup.
int ConvertToStyleRuns(StyleRunConverter* c, const char** outText, int* outLength);
// The run table after a successful conversion (converting first when
// needed); null when the conversion fails, the table then emptied.
const StyleRunTable* GetStyleRuns(StyleRunConverter* c);
void FreeStyleRunConverter(StyleRunConverter* c);

// The code of a hook call's markup string: level -1 is an inline element.
int32_t StyleRunCode(int level, const char* markup);
// The block and inline hook; its data is the run table. Answers 5 when the
// table or its open stack is full, 4 on an end without an open run.
int RecordStyleRun(int level, int item, int begin, const char* markup, int sourceOffset, int line,
                   MarkupState* state, void* table);

// UTF-16 to UTF-8 (count -1: up to the NUL), a surrogate pair as one
// four-byte sequence; a new NUL-terminated buffer to free with std::free, or
// null when it cannot be allocated. *outLength gets the bytes (may be null).
char* MarkupWideToUtf8(const char16_t* text, int64_t count, int64_t* outLength);
// UTF-8 to UTF-16 (length -1: up to the NUL), one unit for each character
// the markup engine counts one and two (a surrogate pair) for a four-byte
// sequence, so that positions counted by the engine are positions here.
// What is no character becomes U+FFFD; stray continuation bytes vanish, as
// they count nothing. A new NUL-terminated buffer to free with std::free.
char16_t* MarkupUtf8ToWide(const char* text, int64_t length, int64_t* outLength);

}  // namespace oxe
