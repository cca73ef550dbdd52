// oxe-typeset layout [--utf16] [--arena BYTES] TEXT and
// oxe-typeset draw [--curves] TEXT ("-": standard input): run the formula
// engine with fixed metrics (n characters: depth 5, height 20, width 10 n at
// script level 0, 0.7 of each deeper) and print every node's box, or every
// drawing callback, one per line; a failure prints "status N" and exits 1.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/typeset_commands.h"
#include "typeset/mathml/math_renderer.h"

namespace oxe::tools {
namespace {

// Both commands go through Run, which reads the options and the text and sets up a renderer whose
// text measuring, drawing output and memory come from the callbacks defined here. Layout comes
// first in either case; then "layout" walks the resulting node table, while "draw" places the
// returned box at the origin and lets the Print callbacks write the lines. The arena and the
// device are locals of Run handed over as user pointers, so they have to outlive the renderer's
// last call. The metrics are plain arithmetic, so they depend on no installed font.
const char* const kKindNames[] = {
    "math", "merror", "mfenced", "mfrac", "mi", "mn", "mo", "mover", "?", "mphantom", "mroot", "mrow",
    "ms", "mspace", "msqrt", "msub", "msubsup", "msup", "mtable", "mtd", "mtext", "mtr", "munder",
    "munderover",
};

// A bump arena of 8-byte aligned blocks whose free does nothing, as the
// figure renderer lends the engine.
struct Arena {
  // Held as 64-bit words so that the block's start is 8-byte aligned; used stays a multiple of 8,
  // which keeps later blocks aligned too.
  std::vector<uint64_t> memory;
  size_t used = 0;  // in bytes
};

void* ArenaAllocate(size_t size, void* user) {
  auto* a = static_cast<Arena*>(user);
  // Rounds up to a multiple of 8: 13 gives 20 with the low three bits cleared, 16.
  const size_t rounded = (size + 7) & ~size_t{7};
  // A size within 7 of the largest size_t wraps to a small number, which the first test catches.
  // The second compares with the room left instead of adding to used, so it cannot overflow
  // itself.
  if (rounded < size || rounded > a->memory.size() * 8 - a->used) return nullptr;
  void* block = reinterpret_cast<unsigned char*>(a->memory.data()) + a->used;
  a->used += rounded;
  return block;
}

// Freed blocks stay counted in used, so the arena has to hold the sum of all requests, not just
// the peak.
void ArenaFree(void*, void*) {}

struct Device {
  bool utf8 = true;
};

// UTF-8 continuation bytes have the top bits 10 and are skipped, so the two bytes C3 A9 count as
// one character. Without utf8 the length is already the count.
int32_t CountCharacters(const void* text, int32_t length, bool utf8) {
  if (!utf8) return length;
  int32_t n = 0;
  const auto* bytes = static_cast<const unsigned char*>(text);
  for (int32_t i = 0; i < length; ++i) n += (bytes[i] & 0xC0) != 0x80;
  return n;
}

void FixedMeasure(const void* text, int32_t length, int32_t level, uint8_t, uint8_t, MathBox* box, void* user) {
  // Levels other than 0 share one scale, so level 2 is no smaller than level 1. Two characters at
  // level 1 get lower -3.5, upper 14 and width 14.
  const double scale = level == 0 ? 1 : 0.7;
  const int32_t n = CountCharacters(text, length, static_cast<Device*>(user)->utf8);
  if (n == 0) {
    box->lower = box->upper = box->width = 0;  // a dropped token takes no room
    return;
  }
  box->lower = -5 * scale;
  box->upper = 20 * scale;
  box->width = 10 * n * scale;
}

// %.6g with a negative zero written as 0.
std::string Number(double v) {
  if (v == 0) v = 0;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

std::string Colour(const uint8_t* c) {
  if (c == nullptr) return "-";
  return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

uint8_t PrintText(const void* text, int32_t length, int32_t level, uint8_t italic, uint8_t bold,
                  const uint8_t* colour, double x, double y, void*) {
  std::printf("text %s %s %d %d %d %s ", Number(x).c_str(), Number(y).c_str(), level, italic, bold,
              Colour(colour).c_str());
  std::fwrite(text, 1, static_cast<size_t>(length), stdout);
  std::printf("\n");
  return 1;
}

// Prints the number of points but only the first and last of them, so count must be at least 1.
uint8_t PrintPoints(const char* what, const double* xs, const double* ys, int32_t count, int32_t code,
                    const uint8_t* colour, uint8_t fill) {
  std::printf("%s %d %d %d %s %s %s %s %s\n", what, count, code, fill, Colour(colour).c_str(),
              Number(xs[0]).c_str(), Number(ys[0]).c_str(), Number(xs[count - 1]).c_str(),
              Number(ys[count - 1]).c_str());
  return 1;
}

uint8_t PrintPoly(const double* xs, const double* ys, int32_t count, int32_t code, const uint8_t* colour,
                  uint8_t fill, void*) {
  return PrintPoints("poly", xs, ys, count, code, colour, fill);
}

uint8_t PrintCurve(const double* xs, const double* ys, int32_t count, int32_t code, const uint8_t* colour,
                   uint8_t fill, void*) {
  return PrintPoints("curve", xs, ys, count, code, colour, fill);
}

struct Options {
  bool utf16 = false;
  bool curves = false;
  long long arena = 4 << 20;
  const char* text = nullptr;
};

int Usage(const char* command, const char* problem, const char* what) {
  std::fprintf(stderr, "oxe-typeset %s: %s%s\n", command, problem, what);
  if (std::strcmp(command, "layout") == 0)
    std::fprintf(stderr, "usage: oxe-typeset layout [--utf16] [--arena BYTES] TEXT\n");
  else
    std::fprintf(stderr, "usage: oxe-typeset draw [--curves] TEXT\n");
  return 2;
}

// Reads the options of a command; 0 when they are usable, else the exit status.
int ReadOptions(const char* command, int argc, char** argv, Options* o) {
  // Each command knows only its own options: --curves after "layout" is an unknown option. A lone
  // "-" has no second character, so it passes as TEXT.
  const bool layout = std::strcmp(command, "layout") == 0;
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    if (layout && std::strcmp(a, "--utf16") == 0) {
      o->utf16 = true;
    } else if (!layout && std::strcmp(a, "--curves") == 0) {
      o->curves = true;
    } else if (layout && std::strcmp(a, "--arena") == 0) {
      if (i + 1 >= argc) return Usage(command, "missing value after ", a);
      errno = 0;
      char* end = nullptr;
      o->arena = std::strtoll(argv[++i], &end, 10);
      // Rejects a value without digits, trailing characters as in "64k", overflow, and sizes
      // outside 0 to 1 GiB.
      if (end == argv[i] || *end != 0 || errno != 0 || o->arena < 0 || o->arena > (1LL << 30))
        return Usage(command, "bad arena size ", argv[i]);
    } else if (a[0] == '-' && a[1] != 0) {
      return Usage(command, "unknown option ", a);
    } else if (o->text == nullptr) {
      o->text = a;
    } else {
      return Usage(command, "too many arguments", "");
    }
  }
  if (o->text == nullptr) return Usage(command, "missing text", "");
  return 0;
}

bool ReadText(const char* argument, std::string* text) {
  if (std::strcmp(argument, "-") != 0) {
    *text = argument;
    return true;
  }
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    text->append(buffer, n);
    // Keeps a text from standard input well inside the int32_t lengths that Run casts to.
    if (text->size() > INT_MAX / 4) return false;
  }
  return !std::ferror(stdin);
}

std::u16string ToUtf16(const std::string& bytes) {
  std::u16string out;
  int64_t position = 0;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int64_t>(bytes.size());
  // The loop relies on the decoder moving position forward on each call; one UTF-16 unit is stored
  // per call.
  while (position < length) {
    char16_t c = 0;
    DecodeXmlUtf8Char(data, length, &position, &c);
    out.push_back(c);
  }
  return out;
}

int Run(const char* command, int argc, char** argv) {
  Options o;
  if (const int usage = ReadOptions(command, argc, argv, &o)) return usage;
  std::string text;
  if (!ReadText(o.text, &text)) {
    std::fprintf(stderr, "oxe-typeset %s: cannot read the text\n", command);
    return 2;
  }
  const std::u16string wide = o.utf16 ? ToUtf16(text) : std::u16string();
  Arena arena;
  // Rounds the byte count up to whole words: 100 bytes become 13 words, or 104 bytes.
  arena.memory.resize(static_cast<size_t>(o.arena + 7) / 8);
  Device device;
  device.utf8 = !o.utf16;
  MathRenderer renderer;
  InitMathRenderer(&renderer, device.utf8 ? 1 : 0);
  // Without --curves the curve callback is null, so no "curve" line can appear.
  SetMathDrawingCallbacks(&renderer, &FixedMeasure, &PrintText, &PrintPoly, o.curves ? &PrintCurve : nullptr,
                          &device);
  SetMathAllocator(&renderer, &ArenaAllocate, &ArenaFree, &arena);
  MathBox* box = nullptr;
  // The length counts units of the chosen encoding, UTF-16 units or bytes, and must agree with the
  // flag given to InitMathRenderer.
  int status = o.utf16 ? LayoutMathML(&renderer, wide.data(), static_cast<int32_t>(wide.size()), &box)
                       : LayoutMathML(&renderer, text.data(), static_cast<int32_t>(text.size()), &box);
  if (status == 0 && std::strcmp(command, "layout") == 0) {
    const MathLayout* layout = renderer.layout;
    for (int32_t i = 0; i < layout->node_count; ++i) {
      const MathNode& n = layout->nodes[i];
      const MathBox& b = n.box;
      // The kind indexes kKindNames directly, so the order of that table must follow the engine's
      // numbering; negative kinds print "?".
      std::printf("%s %s %s %s %s %s\n", n.kind < 0 ? "?" : kKindNames[n.kind], Number(b.x).c_str(),
                  Number(b.y).c_str(), Number(b.lower).c_str(), Number(b.upper).c_str(),
                  Number(b.width).c_str());
    }
  } else if (status == 0) {
    box->x = 0;
    box->y = 0;
    // Replaces the layout's status, so a failed drawing is reported below like a failed layout,
    // after any lines already printed.
    status = DrawMathLayout(&renderer);
  }
  // Comes after the last use of the nodes and before the status test, so that failures pass
  // through it too.
  FreeMathLayout(&renderer);
  if (status != 0) {
    std::printf("status %d\n", status);
    return 1;
  }
  return 0;
}

}  // namespace

// The name passed here selects the accepted options, the usage text and what is printed.
int RunLayoutCommand(int argc, char** argv) { return Run("layout", argc, argv); }
int RunDrawCommand(int argc, char** argv) { return Run("draw", argc, argv); }

}  // namespace oxe::tools
