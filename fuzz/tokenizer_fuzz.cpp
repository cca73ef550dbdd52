// The configurable tokenizer on a configuration and a text taken from the
// input. The input is the configuration, a NUL byte, then the text. The
// configuration is lines, each a letter and its text: s/k symbol or keyword
// lists, S/K single entries (with alternatives), p a number prefix (its
// first byte the base), l a line comment, b a block comment, q a delimiter
// pair (its first byte the escape mode and flags), w word characters, c the
// case mode. Every token must lie inside the text, the scan must move
// forward, the line count must only grow and a step back must restore the
// position.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compiler/tokenizer.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

oxe::TokenizerHeader Header(const void* tok) {
  oxe::TokenizerHeader h;
  std::memcpy(&h, tok, sizeof h);
  return h;
}

void Configure(void* tok, const char* config, int length) {
  for (int at = 0; at < length;) {
    int end = at;
    while (end < length && config[end] != '\n') ++end;
    const char kind = config[at];
    const char* text = config + at + 1;
    const int n = end - at - 1;
    if (n >= 0) {
      const oxe::TokenizerHeader before = Header(tok);
      int status = 0;
      switch (kind) {
        case 's': status = oxe::AddSymbolTokenList(tok, text, n); break;
        case 'k': status = oxe::AddKeywordTokenList(tok, text, n); break;
        case 'S': status = oxe::AddSymbolToken(tok, n, text, n); break;
        case 'K': status = oxe::AddKeywordToken(tok, n, text, n); break;
        case 'p':
          if (n >= 1) status = oxe::AddNumberPrefix(tok, static_cast<unsigned char>(text[0]) % 40, text + 1, n - 1);
          break;
        case 'l': status = oxe::AddLineComment(tok, text, n); break;
        case 'b': status = oxe::AddBlockComment(tok, text, n); break;
        case 'q':
          if (n >= 1) {
            const int flags = static_cast<unsigned char>(text[0]);
            status = oxe::AddStringDelimiters(tok, flags & 3, flags & 4, flags & 8, text + 1, n - 1);
          }
          break;
        case 'w': status = oxe::AddWordCharacters(tok, text, n); break;
        case 'c': oxe::SetTokenizerCaseMode(tok, n > 0 && text[0] == '1'); break;
        default: break;
      }
      const oxe::TokenizerHeader after = Header(tok);
      Check(after.used <= after.capacity);
      if (status != 0) Check(after.used == before.used);
    }
    at = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* input = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(input, '\0', size);
  const int configLength = nul ? static_cast<int>(static_cast<const char*>(nul) - input) : 0;
  const int textStart = nul ? configLength + 1 : 0;
  // The text in an allocation of its own size, so that a read past it is caught.
  std::vector<char> text(input + textStart, input + size);
  const int length = static_cast<int>(text.size());

  const int blockSize = oxe::kTokenizerHeaderSize + (configLength * 7) % 2048;
  std::vector<unsigned char> block(static_cast<size_t>(blockSize));
  Check(oxe::InitTokenizer(block.data(), blockSize) == 0);
  void* tok = block.data();
  Configure(tok, input, configLength);
  oxe::SetTokenizerText(tok, length > 0 ? text.data() : "", length);

  int lastLine = 1;
  for (int steps = 0; steps <= length + 1; ++steps) {
    const oxe::TokenizerHeader before = Header(tok);
    oxe::TokenizerToken token{};
    const int status = oxe::NextToken(tok, &token);
    const oxe::TokenizerHeader after = Header(tok);
    Check(after.position >= before.position && after.position <= length);
    Check(after.line >= lastLine);
    lastLine = after.line;
    if (status == 0 && (token.kind == oxe::kTokenWord || token.kind == oxe::kTokenString)) {
      Check(token.text >= text.data() && token.length >= 0);
      Check(token.text + token.length <= text.data() + length);
    }
    if (status == 0 && steps % 3 == 0) {
      // A step back and the same token again.
      Check(oxe::UngetToken(tok) == 0);
      Check(Header(tok).position == before.position);
      oxe::TokenizerToken again{};
      Check(oxe::NextToken(tok, &again) == 0 && again.kind == token.kind);
      Check(Header(tok).position == after.position);
    }
    if (status != 0) break;
    Check(after.position > before.position);  // a token always takes characters
  }
  return 0;
}
