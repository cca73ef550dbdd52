// Runs ConvertMarkup on a source with a work buffer of a given size and
// keeps what it answered, for the C++ tables of the markup engine.
#pragma once

#include <string>
#include <vector>

#include "typeset/markup/markup_convert.h"

namespace oxe::test {

struct MarkupResult {
  int status = -1;
  std::string text;
  int chars = -1;
};

inline MarkupResult ConvertMarkupText(const std::string& source, const MarkupFormat* format, uint32_t flags,
                                      const char* newline = "\n", int fontSize = 0, int workSize = -1) {
  std::vector<char> work(static_cast<size_t>(workSize >= 0 ? workSize : 4 * source.size() + 4096));
  MarkupResult r;
  const char* text = nullptr;
  int length = 0;
  r.status = ConvertMarkup(source.data(), static_cast<int>(source.size()), work.data(),
                           static_cast<int>(work.size()), flags, newline, format, fontSize, &text, &length,
                           &r.chars);
  if (r.status == 0) r.text.assign(text, static_cast<size_t>(length));
  return r;
}

}  // namespace oxe::test
