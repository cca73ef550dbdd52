// oxe-typeset markup [-f FORMAT] [-F FLAGS] [-n lf|cr|crlf] [-s SIZE]
// [-w BYTES] [FILE]: converts wiki markup from FILE (else standard input)
// and writes the output bytes exactly, or "status N" with exit status 1.
// Without -w the work buffer starts at twice the source length plus 1024
// bytes and doubles while the converter answers that it is too small.
//
// oxe-typeset runs [-c] [FILE]: the style runs of the markup, as the text
// window gets them: the plain text, a line "--", then "START END CODE LEVEL"
// per run in table order; positions count bytes, or with -c characters
// (UTF-16 units). A failed conversion writes "status N", exit status 1.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/typeset_commands.h"
#include "typeset/markup/markup_convert.h"
#include "typeset/markup/style_runs.h"

namespace oxe::tools {
namespace {

const char kUsage[] =
    "usage: oxe-typeset markup [-f FORMAT] [-F FLAGS] [-n lf|cr|crlf] [-s SIZE] [-w BYTES] [FILE]\n"
    "formats: text compact xml null markup html rtf latex man runs\n";

struct NamedFormat {
  const char* name;
  const MarkupFormat* format;
};

const NamedFormat kFormats[] = {
    {"text", &kMarkupTextFormat},   {"compact", &kMarkupCompactTextFormat},
    {"xml", &kMarkupDebugXmlFormat}, {"null", &kMarkupNullFormat},
    {"markup", &kMarkupMarkupFormat}, {"html", &kMarkupHtmlFormat},
    {"rtf", &kMarkupRtfFormat},     {"latex", &kMarkupLatexFormat},
    {"man", &kMarkupManFormat},     {"runs", &kMarkupStyleRunFormat},
};

const char kRunsUsage[] = "usage: oxe-typeset runs [-c] [FILE]\n";

int Usage(const char* problem, const char* what) {
  std::fprintf(stderr, "oxe-typeset markup: %s%s\n%s", problem, what, kUsage);
  return 2;
}

// A decimal or 0x hexadecimal number within [low, high].
bool ParseNumber(const char* text, long long low, long long high, long long* value) {
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, hex ? 16 : 10);
  if (end == text || *end != 0 || errno != 0 || v < low || v > high) return false;
  *value = v;
  return true;
}

bool ReadAll(std::FILE* in, std::string* bytes) {
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    bytes->append(buffer, n);
    if (bytes->size() > INT_MAX / 4) return false;
  }
  return !std::ferror(in);
}

// Reads FILE, or standard input without one; false after saying why.
bool ReadSource(const char* command, const char* path, std::string* source) {
  std::FILE* in = path != nullptr ? std::fopen(path, "rb") : stdin;
  if (in == nullptr) {
    std::fprintf(stderr, "oxe-typeset %s: cannot read %s\n", command, path);
    return false;
  }
  const bool read = ReadAll(in, source);
  if (path != nullptr) std::fclose(in);
  if (!read) std::fprintf(stderr, "oxe-typeset %s: cannot read the input\n", command);
  return read;
}

}  // namespace

int RunMarkupCommand(int argc, char** argv) {
  const MarkupFormat* format = &kMarkupTextFormat;
  uint32_t flags = 0;
  const char* newline = "\n";
  int fontSize = 0;
  long long workSize = -1;
  const char* path = nullptr;
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    const bool takesValue = std::strcmp(a, "-f") == 0 || std::strcmp(a, "-F") == 0 ||
                            std::strcmp(a, "-n") == 0 || std::strcmp(a, "-s") == 0 ||
                            std::strcmp(a, "-w") == 0;
    if (takesValue) {
      if (i + 1 >= argc) return Usage("missing value after ", a);
      const char* v = argv[++i];
      long long number = 0;
      if (a[1] == 'f') {
        format = nullptr;
        for (const NamedFormat& f : kFormats)
          if (std::strcmp(v, f.name) == 0) format = f.format;
        if (format == nullptr) return Usage("unknown format ", v);
      } else if (a[1] == 'F') {
        if (!ParseNumber(v, 0, UINT32_MAX, &number)) return Usage("bad flags ", v);
        flags = static_cast<uint32_t>(number);
      } else if (a[1] == 'n') {
        if (std::strcmp(v, "lf") == 0)
          newline = "\n";
        else if (std::strcmp(v, "cr") == 0)
          newline = "\r";
        else if (std::strcmp(v, "crlf") == 0)
          newline = "\r\n";
        else
          return Usage("unknown newline ", v);
      } else if (a[1] == 's') {
        if (!ParseNumber(v, INT_MIN, INT_MAX, &number)) return Usage("bad size ", v);
        fontSize = static_cast<int>(number);
      } else {
        if (!ParseNumber(v, 0, INT_MAX, &number)) return Usage("bad work size ", v);
        workSize = number;
      }
    } else if (a[0] == '-' && a[1] != 0) {
      return Usage("unknown option ", a);
    } else if (path == nullptr) {
      path = a;
    } else {
      return Usage("too many arguments", "");
    }
  }

  std::string source;
  if (!ReadSource("markup", path, &source)) return 2;

  const int length = static_cast<int>(source.size());
  const bool grow = workSize < 0;
  long long size = grow ? 2LL * length + 1024 : workSize;
  for (;;) {
    std::vector<char> work(static_cast<size_t>(size));
    const char* text = nullptr;
    int textLength = 0;
    const int status = ConvertMarkup(source.data(), length, work.data(), static_cast<int>(size), flags,
                                     newline, format, fontSize, &text, &textLength, nullptr);
    if (status == 0) {
      std::fwrite(text, 1, static_cast<size_t>(textLength), stdout);
      return 0;
    }
    if (status != kMarkupBufferTooSmall || !grow || size > INT_MAX / 2) {
      std::printf("status %d\n", status);
      return 1;
    }
    size *= 2;
  }
}

int RunStyleRunsCommand(int argc, char** argv) {
  bool chars = false;
  const char* path = nullptr;
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "-c") == 0) {
      chars = true;
    } else if (a[0] == '-' && a[1] != 0) {
      std::fprintf(stderr, "oxe-typeset runs: unknown option %s\n%s", a, kRunsUsage);
      return 2;
    } else if (path == nullptr) {
      path = a;
    } else {
      std::fprintf(stderr, "oxe-typeset runs: too many arguments\n%s", kRunsUsage);
      return 2;
    }
  }
  std::string source;
  if (!ReadSource("runs", path, &source)) return 2;

  StyleRunConverter converter;
  InitStyleRunConverter(&converter, source.data(), static_cast<int64_t>(source.size()));
  SetStyleRunFormat(&converter, kMarkupStyleRunFormat);
  SetStyleRunCharPositions(&converter, chars);
  const char* text = nullptr;
  int length = 0;
  const int status = ConvertToStyleRuns(&converter, &text, &length);
  if (status != 0) {
    FreeStyleRunConverter(&converter);
    std::printf("status %d\n", status);
    return 1;
  }
  std::fwrite(text, 1, static_cast<size_t>(length), stdout);
  std::printf("--\n");
  const StyleRunTable* table = converter.runs;
  const StyleRun* runs = StyleRunsOf(table);
  for (int k = 0; k < table->count; ++k)
    std::printf("%d %d %d %d\n", runs[k].start, runs[k].end, runs[k].code, runs[k].level);
  FreeStyleRunConverter(&converter);
  return 0;
}

}  // namespace oxe::tools
