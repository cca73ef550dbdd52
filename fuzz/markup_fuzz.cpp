// The markup converter on hostile text: the first bytes choose the format,
// the flags, the newline, the font size and the work buffer (from 8 bytes);
// the rest is the source. The answer must be 0 or 1; an output must lie
// NUL-terminated inside the buffer with its byte and character counts
// right; neither the caller's source nor its copy may be read past its
// length (the rest of the copy's half is poisoned). Runs of plain text,
// which the converter copies without its tokenizer, must come out as they
// do character by character (a position hook that does nothing forces that).
// Then the same format with a text hook and plug-ins of every flag that echo
// their content (each entry's name is a letter: "A" + flags, "a" + flags -
// 26): the answer stays 0 or 1 with the output as above. And the style runs
// of the source, with or without those hooks: every run lies in the text
// (start <= end <= its length) and runs nest in the order they begin.
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "typeset/markup/markup_convert.h"
#include "typeset/markup/markup_services.h"
#include "typeset/markup/markup_state.h"
#include "typeset/markup/style_runs.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

const oxe::MarkupFormat* const kFormats[] = {
    &oxe::kMarkupTextFormat,     &oxe::kMarkupCompactTextFormat, &oxe::kMarkupDebugXmlFormat,
    &oxe::kMarkupNullFormat,     &oxe::kMarkupMarkupFormat,      &oxe::kMarkupHtmlFormat,
    &oxe::kMarkupRtfFormat,      &oxe::kMarkupLatexFormat,       &oxe::kMarkupManFormat,
    &oxe::kMarkupStyleRunFormat,
};

constexpr size_t kSettings = 8;

int Echo(const char*, int, const char* content, int contentLength, oxe::MarkupState* state, void*) {
  return oxe::AppendMarkupText(state, content, contentLength);
}

// Names "A".."Z", "a".."f" for the flags 0 to 31.
struct PluginTable {
  PluginTable() {
    for (int k = 0; k < 32; ++k) {
      names[k][0] = static_cast<char>(k < 26 ? 'A' + k : 'a' + k - 26);
      names[k][1] = 0;
      entries[k] = oxe::MarkupPlugin{names[k], k, Echo, nullptr};
    }
    entries[32] = oxe::MarkupPlugin{nullptr, 0, nullptr, nullptr};
  }
  char names[32][2];
  oxe::MarkupPlugin entries[33];
};

// "@@" becomes a call of the plug-in whose output is markup, on "@@".
int AtHook(const char* source, int length, int* position, oxe::MarkupState* state, void*) {
  const int p = *position;
  if (p + 1 >= length || source[p] != '@' || source[p + 1] != '@') return 0;
  *position = p + 2;
  oxe::AppendMarkupText(state, "<<C @@>>", -1);
  return 1;
}

const oxe::MarkupTextHook kTextHooks[] = {{AtHook, nullptr}, {nullptr, nullptr}};

oxe::MarkupFormat WithHooks(const oxe::MarkupFormat& base) {
  static const PluginTable table;
  oxe::MarkupFormat f = base;
  f.plugins = table.entries;
  f.textHooks = kTextHooks;
  return f;
}

// An output of ConvertMarkup: inside the buffer, NUL-terminated, counted.
void CheckOutput(const std::vector<char>& work, const char* text, int textLength, int chars) {
  Check(text >= work.data() && textLength >= 0 && text + textLength < work.data() + work.size());
  Check(text[textLength] == 0);
  int counted = 0;
  for (int k = 0; k < textLength; ++k) counted += oxe::MarkupCharWeight(static_cast<unsigned char>(text[k]));
  Check(counted == chars);
}

void CheckStyleRuns(const std::vector<char>& source, const oxe::MarkupFormat& format, bool charPositions) {
  oxe::StyleRunConverter c;
  oxe::InitStyleRunConverter(&c, source.data(), static_cast<int64_t>(source.size()));
  oxe::SetStyleRunFormat(&c, format);
  oxe::SetStyleRunCharPositions(&c, charPositions);
  const char* text = nullptr;
  int length = 0;
  const int status = oxe::ConvertToStyleRuns(&c, &text, &length);
  Check(status == 0 || status == 1 || status == oxe::kStyleRunTableFull);
  if (status == 0) {
    int limit = length;
    if (charPositions) {
      limit = 0;
      for (int k = 0; k < length; ++k) limit += oxe::MarkupCharWeight(static_cast<unsigned char>(text[k]));
    }
    const oxe::StyleRunTable* table = c.runs;
    const oxe::StyleRun* runs = oxe::StyleRunsOf(table);
    Check(table->count <= table->capacity && table->openCount == 0);
    std::vector<int> open;
    for (int k = 0; k < table->count; ++k) {
      const oxe::StyleRun& r = runs[k];
      Check(r.code > 0 && r.code <= oxe::kRunIndented);
      Check(0 <= r.start && r.start <= r.end && r.end <= limit);
      while (!open.empty() && runs[open.back()].end <= r.start)
        open.pop_back();
      if (!open.empty()) Check(r.end <= runs[open.back()].end);
      open.push_back(k);
    }
  }
  oxe::FreeStyleRunConverter(&c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSettings || size > (1 << 20)) return 0;
  const oxe::MarkupFormat* format = kFormats[data[0] % 10];
  const uint32_t flags = (data[1] | data[2] << 8 | data[3] << 16) & 0x7FFFFF;
  const char* const newlines[] = {"\n", "\r", "\r\n"};
  const char* newline = newlines[data[4] % 3];
  const int fontSize = static_cast<int8_t>(data[5]);
  // A copy of exactly the source bytes, so that a read past them is caught.
  const std::vector<char> source(data + kSettings, data + size);
  const int length = static_cast<int>(source.size());
  const int choice = data[6] | data[7] << 8;
  // Mostly tight buffers, sometimes one that surely fits.
  const int workSize = choice == 0xFFFF ? 64 * length + 4096 : 8 + choice % (4 * length + 256);

  std::vector<char> work(static_cast<size_t>(workSize));
  const int half = workSize / 2;
  if (half > length) ASAN_POISON_MEMORY_REGION(work.data() + length, half - length);
  const char* text = nullptr;
  int textLength = -1, chars = -1;
  const int status = oxe::ConvertMarkup(source.data(), length, work.data(), workSize, flags, newline, format,
                                        fontSize, &text, &textLength, &chars);
  ASAN_UNPOISON_MEMORY_REGION(work.data(), work.size());
  Check(status == 0 || status == 1);
  if (status == 0) {
    Check(text >= work.data() + half);
    CheckOutput(work, text, textLength, chars);
    if (format == &oxe::kMarkupNullFormat) Check(textLength == 0);
  }

  oxe::MarkupFormat watched = *format;
  watched.positionHook = [](int, oxe::MarkupState*, void*) { return 0; };
  std::vector<char> again(static_cast<size_t>(workSize));
  const char* watchedText = nullptr;
  int watchedLength = -1;
  const int watchedStatus = oxe::ConvertMarkup(source.data(), length, again.data(), workSize, flags, newline,
                                               &watched, fontSize, &watchedText, &watchedLength, nullptr);
  Check(watchedStatus == status);
  if (status == 0)
    Check(watchedLength == textLength && std::memcmp(watchedText, text, static_cast<size_t>(textLength)) == 0);

  // Plug-ins and text hooks: their output moves between the halves.
  const oxe::MarkupFormat hooked = WithHooks(*format);
  std::vector<char> third(static_cast<size_t>(workSize));
  const char* hookedText = nullptr;
  int hookedLength = -1, hookedChars = -1;
  const int hookedStatus = oxe::ConvertMarkup(source.data(), length, third.data(), workSize, flags, newline, &hooked,
                                              fontSize, &hookedText, &hookedLength, &hookedChars);
  Check(hookedStatus == 0 || hookedStatus == 1);
  if (hookedStatus == 0) CheckOutput(third, hookedText, hookedLength, hookedChars);

  // Style runs, with the hooks when the format byte says so; the converter
  // grows its buffers, so only small sources keep the run fast.
  if (length <= 4096) {
    const bool withHooks = (data[0] & 0x80) != 0;
    CheckStyleRuns(source, withHooks ? WithHooks(oxe::kMarkupStyleRunFormat) : oxe::kMarkupStyleRunFormat,
                   (data[0] & 0x40) != 0);
  }
  return 0;
}
