// The markup converter on hostile text: the first bytes choose the format,
// the flags, the newline, the font size and the work buffer (from 8 bytes);
// the rest is the source. The answer must be 0 or 1; an output must lie
// NUL-terminated inside the buffer with its byte and character counts
// right; neither the caller's source nor its copy may be read past its
// length (the rest of the copy's half is poisoned). Runs of plain text,
// which the converter copies without its tokenizer, must come out as they
// do character by character (a position hook that does nothing forces that).
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "typeset/markup/markup_convert.h"
#include "typeset/markup/markup_state.h"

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
    Check(text >= work.data() + half && textLength >= 0 && text + textLength < work.data() + 2 * half);
    Check(text[textLength] == 0);
    int counted = 0;
    for (int k = 0; k < textLength; ++k) counted += oxe::MarkupCharWeight(static_cast<unsigned char>(text[k]));
    Check(counted == chars);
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
  return 0;
}
