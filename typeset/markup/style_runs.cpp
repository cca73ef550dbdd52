// The style-run converter: ConvertMarkup with a run-recording copy of a
// format, its work buffer and run table grown by doubling (sizes in 64
// bits, so that a large text never wraps them), and the conversions between
// the UTF-16 text of a control and the UTF-8 markup.
#include "typeset/markup/style_runs.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "typeset/markup/markup_convert.h"
#include "typeset/markup/markup_services.h"
#include "typeset/markup/markup_state.h"

namespace oxe {
namespace {

// The 92 bytes of the header and 24 for one run, so even an empty text gets a table with room for
// one. A text of 240 bytes starts with 356 bytes, which hold 11 runs.
constexpr int64_t kRunTableSlack = 116;  // header and a run beyond the length
constexpr int64_t kWorkSlack = 1024;

int64_t GrowthLimit(int64_t length) { return 10 * length + 65536; }

// The runs that fit behind the header in a block of this size, rounded down and kept within 0 to
// INT32_MAX.
int32_t RunCapacity(int64_t bytes) {
  const int64_t runs = (bytes - static_cast<int64_t>(sizeof(StyleRunTable))) / static_cast<int64_t>(sizeof(StyleRun));
  return runs < 0 ? 0 : (runs > INT32_MAX ? INT32_MAX : static_cast<int32_t>(runs));
}

void ClearRunTable(StyleRunTable* table, bool charPositions) {
  table->count = 0;
  table->openCount = 0;
  table->charPositions = charPositions ? 1 : 0;
}

bool NewRunTable(StyleRunConverter* c, int64_t bytes) {
  // The old runs are not carried over, because a larger table is followed by a fresh conversion.
  // Pointers that GetStyleRuns gave out earlier end here.
  std::free(c->runs);
  c->runs = static_cast<StyleRunTable*>(std::malloc(static_cast<size_t>(bytes)));
  c->runsSize = c->runs != nullptr ? bytes : 0;
  if (c->runs == nullptr) return false;
  c->runs->capacity = RunCapacity(bytes);
  ClearRunTable(c->runs, c->charPositions);
  return true;
}

bool NewWorkBuffer(StyleRunConverter* c, int64_t bytes) {
  // The output lies inside this buffer, so it may be replaced only while c->output is null, as
  // RunStyleRunConversion makes sure.
  std::free(c->work);
  c->work = static_cast<char*>(std::malloc(static_cast<size_t>(bytes)));
  c->workSize = c->work != nullptr ? bytes : 0;
  return c->work != nullptr;
}

// Converts unless there is output already, growing the work buffer while
// the converter answers that it is too small.
int RunStyleRunConversion(StyleRunConverter* c) {
  // Existing output means that the run table belongs to it too, so both are reused until a setter
  // clears the output.
  if (c->output != nullptr) return 0;
  const int64_t limit = GrowthLimit(c->length);
  if (c->work == nullptr && !NewWorkBuffer(c, 2 * c->length + kWorkSlack)) return kMarkupBufferTooSmall;
  for (;;) {
    // Runs of an attempt that ran out of room are not runs of the text.
    ClearRunTable(c->runs, c->charPositions);
    const int size = c->workSize < INT_MAX ? static_cast<int>(c->workSize) : INT_MAX;
    const char* text = nullptr;
    int length = 0;
    const int status = ConvertMarkup(c->text, static_cast<int>(c->length), c->work, size, 0, "\n", &c->format,
                                     c->fontSize, &text, &length, nullptr);
    if (status == 0) {
      c->output = text;
      c->outputLength = length;
      return 0;
    }
    if (status != kMarkupBufferTooSmall) return status;
    // The limit is tested before doubling, so the last size can pass it. For 100 bytes the limit
    // is 66536 and the sizes go 1224, 2448 and on to 39168, then 78336. At INT_MAX more memory
    // would not help, as the converter takes an int.
    if (c->workSize >= limit || size == INT_MAX) return kMarkupBufferTooSmall;
    if (!NewWorkBuffer(c, 2 * c->workSize)) return kMarkupBufferTooSmall;
  }
}

}  // namespace

// The text is kept by pointer, not copied, and must outlive the conversions. Buffers of an earlier
// use are not freed here, so a used converter goes through FreeStyleRunConverter first.
void InitStyleRunConverter(StyleRunConverter* c, const char* text, int64_t length) {
  c->text = text;
  c->length = length >= 0 ? length : (text != nullptr ? static_cast<int64_t>(std::strlen(text)) : 0);
  c->work = nullptr;
  c->workSize = 0;
  c->output = nullptr;
  c->outputLength = 0;
  c->format = kMarkupTextFormat;
  c->fontSize = 0;
  c->charPositions = false;
  c->runs = nullptr;
  c->runsSize = 0;
}

void SetStyleRunFormat(StyleRunConverter* c, const MarkupFormat& format) {
  c->format = format;
  // Forgetting the output forces a new conversion; the work buffer and run table stay allocated
  // for it.
  c->output = nullptr;
}

void SetStyleRunCharPositions(StyleRunConverter* c, bool on) {
  c->charPositions = on;
  c->output = nullptr;
}

int ConvertToStyleRuns(StyleRunConverter* c, const char** outText, int* outLength) {
  // The converter takes a length that fits an int, and half its buffer.
  if (c->length > INT_MAX / 2) return kMarkupBufferTooSmall;
  // A failed allocation is answered like a full table, so callers have one status for both.
  if (c->runs == nullptr && !NewRunTable(c, c->length + kRunTableSlack)) return kStyleRunTableFull;
  for (;;) {
    // Installed for every conversion, so that a format set after the first
    // one records runs too.
    c->format.blockHook = RecordStyleRun;
    c->format.inlineHook = RecordStyleRun;
    // Must be set again on each pass, since NewRunTable puts the table at another address.
    c->format.eventHookData = c->runs;
    const int status = RunStyleRunConversion(c);
    if (status == 0) break;
    // RecordStyleRun's answer for a full table comes back as the conversion's status. The table is
    // then doubled and the text converted from the beginning, while the work buffer is kept at the
    // size it has reached.
    if (status != kStyleRunTableFull) return status;
    if (c->runsSize >= GrowthLimit(c->length)) return kStyleRunTableFull;
    if (!NewRunTable(c, 2 * c->runsSize)) return kStyleRunTableFull;
  }
  if (outText != nullptr) *outText = c->output;
  if (outLength != nullptr) *outLength = c->outputLength;
  return 0;
}

// The table stays the converter's own: it lasts until a later conversion replaces it or the
// converter is freed.
const StyleRunTable* GetStyleRuns(StyleRunConverter* c) {
  if (ConvertToStyleRuns(c, nullptr, nullptr) == 0) return c->runs;
  if (c->runs != nullptr) ClearRunTable(c->runs, c->charPositions);
  return nullptr;
}

// Frees the buffers but not the converter or its text. As the pointers are nulled, a second call
// does nothing and a later conversion allocates anew.
void FreeStyleRunConverter(StyleRunConverter* c) {
  std::free(c->runs);
  std::free(c->work);
  c->runs = nullptr;
  c->runsSize = 0;
  c->work = nullptr;
  c->workSize = 0;
  c->output = nullptr;
}

int32_t StyleRunCode(int level, const char* markup) {
  if (markup == nullptr) return kRunNone;
  // The same mark means different things by level: '*' is bold inline but a bullet item as a
  // block, and '#' is monospace or a numbered item.
  if (level == -1) {
    switch (markup[0]) {
      case '*': return kRunBold;
      case '/': return kRunItalic;
      case '_': return kRunUnderline;
      case '^': return kRunSuperscript;
      case ',': return kRunSubscript;
      case '#': return kRunMonospace;
      case '[': return kRunLink;
      case '{': return kRunImage;
      default: return kRunNone;
    }
  }
  switch (markup[0]) {
    case '#': return kRunNumberedItem;
    case '*': return kRunBulletItem;
    case ':': return kRunIndented;
    case ';': return markup[1] == ':' ? kRunDefinition : kRunTerm;
    case '=': return kRunHeading;
    case '{': return kRunMonospace;
    case '|': return kRunCell;
    default: return kRunParagraph;
  }
}

int RecordStyleRun(int level, int, int begin, const char* markup, int, int, MarkupState* state, void* data) {
  auto* table = static_cast<StyleRunTable*>(data);
  const int32_t code = StyleRunCode(level, markup);
  if (code == kRunNone) return 0;
  int32_t extra = kRunNone;
  // The whole string is compared, because a definition's ";:" also begins with ';' and gets no
  // bold run.
  if (level != -1 && std::strcmp(markup, ";") == 0) extra = kRunTermBold;
  if (level != -1 && std::strcmp(markup, "|=") == 0) extra = kRunHeaderBold;
  const int needed = extra != kRunNone ? 2 : 1;
  const int position = table->charPositions != 0 ? GetMarkupOutputChars(state) : GetMarkupOutputLength(state);
  StyleRun* runs = StyleRunsOf(table);
  if (begin != 0) {
    // A format with hooks of its own could open more than the engine's
    // nesting allows: the open stack answers as a full table does.
    if (needed > table->capacity - table->count || needed > kStyleRunOpenLimit - table->openCount)
      return kStyleRunTableFull;
    StyleRun run{position, position, code, level, 0, 0};
    GetMarkupLinkTarget(state, &run.targetOffset, &run.targetLength);
    for (int k = 0; k < needed; ++k) {
      if (k == 1) run.code = extra;
      runs[table->count] = run;
      // The open stack holds indices into the table. A term begun at count 4 writes run 4 for the
      // term and run 5 for its bold, and pushes both.
      table->open[table->openCount++] = table->count++;
    }
    return 0;
  }
  if (table->openCount < needed) return kStyleRunBadEnd;
  // The end pops the newest runs without comparing their codes, so begins and ends must nest. A
  // term's end closes its bold run and then its own, both at the same position.
  for (int k = 0; k < needed; ++k) runs[table->open[--table->openCount]].end = position;
  return 0;
}

char* MarkupWideToUtf8(const char16_t* text, int64_t count, int64_t* outLength) {
  if (text == nullptr) count = 0;
  if (count < 0)
    for (count = 0; text[count] != 0;) ++count;
  // Three bytes are the most one unit needs; a surrogate pair takes four for its two units. The
  // extra byte is the NUL.
  char* out = static_cast<char*>(std::malloc(static_cast<size_t>(3 * count + 1)));
  if (out == nullptr) return nullptr;
  int64_t n = 0;
  for (int64_t k = 0; k < count; ++k) {
    uint32_t c = text[k];
    if (c >= 0xD800 && c < 0xDC00 && k + 1 < count && text[k + 1] >= 0xDC00 && text[k + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80. The second
      // unit is consumed by the increment inside the expression.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++k] - 0xDC00);
      out[n++] = static_cast<char>(0xF0 | (c >> 18));
      out[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x80) {
      out[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
      out[n++] = static_cast<char>(0xC0 | (c >> 6));
      out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out[n++] = static_cast<char>(0xE0 | (c >> 12));
      out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out[n] = 0;
  if (outLength != nullptr) *outLength = n;
  return out;
}

char16_t* MarkupUtf8ToWide(const char* text, int64_t length, int64_t* outLength) {
  if (text == nullptr) length = 0;
  if (length < 0) length = static_cast<int64_t>(std::strlen(text));
  // A broken four-byte lead stands for two units.
  char16_t* out = static_cast<char16_t*>(std::malloc(static_cast<size_t>(2 * length + 1) * sizeof(char16_t)));
  if (out == nullptr) return nullptr;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  int64_t n = 0;
  for (int64_t k = 0; k < length;) {
    const unsigned char b = bytes[k];
    if (b < 0x80) {
      out[n++] = b;
      ++k;
      continue;
    }
    const int weight = MarkupCharWeight(b);
    if (weight == 0) {  // a continuation byte out of place, or no lead at all
      ++k;
      continue;
    }
    const int follow = b < 0xE0 ? 1 : (b < 0xF0 ? 2 : 3);
    bool whole = k + follow < length;
    // The mask keeps the lead byte's payload: 0x1F for one following byte, 0x0F for two and 0x07
    // for three.
    uint32_t c = b & (0x3F >> follow);
    for (int j = 1; whole && j <= follow; ++j) {
      whole = (bytes[k + j] & 0xC0) == 0x80;
      c = (c << 6) | (bytes[k + j] & 0x3F);
    }
    if (!whole || (follow == 3 && (c < 0x10000 || c > 0x10FFFF))) {
      for (int j = 0; j < weight; ++j) out[n++] = 0xFFFD;
      // A broken sequence gives up only its lead, so an ordinary character after it is still read.
      // A complete sequence whose value is out of range, such as F4 90 80 80 for 0x110000, is
      // passed over whole.
      k += whole ? follow + 1 : 1;
      continue;
    }
    if (follow == 3) {
      // 0x1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its lower ten bits 0x200
      // give DE00.
      c -= 0x10000;
      out[n++] = static_cast<char16_t>(0xD800 + (c >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out[n++] = static_cast<char16_t>(c);
    }
    k += follow + 1;
  }
  out[n] = 0;
  if (outLength != nullptr) *outLength = n;
  return out;
}

}  // namespace oxe
