// oxe-disasm: prints code words as instructions. The words are read from a
// file, or from standard input without one, as numbers separated by blanks
// or commas (decimal, or hexadecimal with 0x), each a signed or unsigned
// 16-bit value; with -b the input is raw little-endian 16-bit words instead.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/code/disassemble.h"

namespace {

constexpr size_t kMaxWords = size_t{1} << 24;

constexpr char kUsage[] = "usage: oxe-disasm [-b] [FILE]\n";

constexpr char kHelp[] =
    "Prints compiled code words as instructions. The words are read from FILE,\n"
    "or from standard input without one, as numbers separated by blanks or\n"
    "commas (decimal, or hexadecimal with 0x), each a signed or unsigned 16-bit\n"
    "value.\n"
    "\n"
    "Options:\n"
    "  -b      the input is raw little-endian 16-bit words instead of text\n"
    "  --help  print this help and exit\n"
    "\n"
    "Exit status: 0 when the listing was written, 1 when the input cannot be\n"
    "read or holds something that is not a word, 2 for a bad command line.\n";

// The limit works out at 268,435,456 bytes, 16 for each word of kMaxWords. It is tested after each
// chunk is appended, so the string can pass it by up to one buffer before reading stops. False
// stands for both an oversized input and a read error.
bool ReadAll(std::FILE* in, std::string* bytes) {
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    bytes->append(buffer, n);
    if (bytes->size() > 2 * kMaxWords * 8) return false;
  }
  return !std::ferror(in);
}

// Appends to words until the terminating NUL; blank input succeeds with no words. A number ends
// where strtol stops, so "12abc" stores 12 and is then refused at "abc".
bool ParseText(const std::string& text, std::vector<int16_t>* words) {
  const char* p = text.c_str();
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ',') ++p;
    if (*p == '\0') return true;
    char* end = nullptr;
    // strtol leaves errno alone on success, so an old value would otherwise look like an overflow
    // here.
    errno = 0;
    const long value = std::strtol(p, &end, 0);
    // The range joins the signed and unsigned 16-bit ranges; end == p means that no number was
    // found.
    if (end == p || errno != 0 || value < -32768 || value > 65535) {
      const int token = static_cast<int>(std::strcspn(p, " \t\r\n,"));
      std::fprintf(stderr, "oxe-disasm: not a 16-bit word: \"%.*s\"\n", token < 20 ? token : 20, p);
      return false;
    }
    if (words->size() >= kMaxWords) {
      std::fprintf(stderr, "oxe-disasm: more than %zu words\n", kMaxWords);
      return false;
    }
    // Both spellings of a bit pattern give the same word: 65535 and -1 are each stored as -1.
    words->push_back(static_cast<int16_t>(static_cast<uint16_t>(value)));
    p = end;
  }
}

bool ParseBinary(const std::string& bytes, std::vector<int16_t>* words) {
  if (bytes.size() % 2 != 0) {
    std::fprintf(stderr, "oxe-disasm: odd number of bytes\n");
    return false;
  }
  words->resize(bytes.size() / 2);
  for (size_t i = 0; i < words->size(); ++i) {
    // Going through unsigned char prevents sign extension, which would let a low byte of 0x80 or
    // more overwrite the high one. Bytes 34 12 (hex) give 0x1234.
    const auto lo = static_cast<unsigned char>(bytes[2 * i]);
    const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
    (*words)[i] = static_cast<int16_t>(static_cast<uint16_t>(lo | hi << 8));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool binary = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("%s\n%s", kUsage, kHelp);
      return 0;
    }
    if (std::strcmp(argv[i], "-b") == 0) {
      binary = true;
    } else if (path == nullptr && argv[i][0] != '-') {
      path = argv[i];
    } else {
      // Reached by an unknown option and by a second FILE alike.
      std::fprintf(stderr, "%s", kUsage);
      return 2;
    }
  }
  std::FILE* in = path ? std::fopen(path, "rb") : stdin;
  if (in == nullptr) {
    std::fprintf(stderr, "oxe-disasm: cannot open %s\n", path);
    return 1;
  }
  std::string bytes;
  // The result is kept so that the file is closed before either exit; standard input is left open.
  const bool read = ReadAll(in, &bytes);
  if (path) std::fclose(in);
  if (!read) {
    std::fprintf(stderr, "oxe-disasm: cannot read the input\n");
    return 1;
  }
  std::vector<int16_t> words;
  if (!(binary ? ParseBinary(bytes, &words) : ParseText(bytes, &words))) return 1;
  // The count fits an int: ReadAll's limit allows at most 134,217,728 two-byte words.
  const std::string listing = oxe::Disassemble(words.data(), static_cast<int>(words.size()));
  std::fwrite(listing.data(), 1, listing.size(), stdout);
  return 0;
}
