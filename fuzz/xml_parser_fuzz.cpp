// The XML tokenizer on random, mutated and truncated documents. The first
// bytes choose the parser memory (tiny to large), trim-blanks and how many
// characters the reader hands over per call. Every run must end within a
// bound of steps proportional to the input, positions must only grow, and
// two runs that both succeed (different buffers, different read pieces)
// must report exactly the same events.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "textio/xml_parser.h"

namespace {

struct Piecewise {
  oxe::XmlMemorySource source;
  int32_t piece;
};

int ReadPieces(char16_t* destination, int32_t room, int32_t* count, int32_t* limit, void* user) {
  auto* reader = static_cast<Piecewise*>(user);
  if (room > reader->piece) room = reader->piece;
  return oxe::ReadXmlUtf8Memory(destination, room, count, limit, &reader->source);
}

struct Log {
  oxe::XmlParser* parser;
  std::u16string events;
  int32_t last_offset;
  bool after_text;
  void Mark(char16_t kind, const char16_t* text, int32_t n) {
    if (parser->offset < last_offset) std::abort();
    last_offset = parser->offset;
    // A text run followed by a CDATA section may be split where a full
    // buffer ends: runs that follow each other compare as one.
    if (kind == u'T' && after_text) {
      events.append(text, static_cast<size_t>(n));
      return;
    }
    after_text = kind == u'T';
    if (after_text) {
      events += kind;
      events += static_cast<char16_t>(parser->depth & 0xFFFF);
      events += static_cast<char16_t>(parser->line & 0xFFFF);
      events += static_cast<char16_t>(parser->offset & 0xFFFF);
      events.append(text, static_cast<size_t>(n));
      return;
    }
    events += u'|';
    events += kind;
    events.append(text, static_cast<size_t>(n));
    events += u'|';
    events += static_cast<char16_t>(parser->depth & 0xFFFF);
    events += static_cast<char16_t>(parser->line & 0xFFFF);
    events += static_cast<char16_t>(parser->offset & 0xFFFF);
    events += u'|';
  }
};

bool Start(const char16_t* name, int32_t n, const char16_t* attributes, bool empty, void* user) {
  auto* log = static_cast<Log*>(user);
  if (n <= 0) std::abort();
  log->Mark(empty ? u'E' : u'S', name, n);
  for (const char16_t* a = attributes; *a != 0;) {
    const char16_t* name_start = a;
    oxe::SkipXmlString(&a);
    log->events.append(name_start, static_cast<size_t>(a - name_start));
    const char16_t* value = a;
    oxe::SkipXmlString(&a);
    log->events.append(value, static_cast<size_t>(a - value));
  }
  return true;
}
bool End(const char16_t* name, int32_t n, bool empty, void* user) {
  static_cast<Log*>(user)->Mark(empty ? u'e' : u'/', name, n);
  return true;
}
bool Text(const char16_t* text, int32_t n, void* user) {
  if (n <= 0) std::abort();
  static_cast<Log*>(user)->Mark(u'T', text, n);
  return true;
}

int Run(const uint8_t* data, size_t size, int32_t memory_size, bool trim, int32_t piece,
        std::u16string* events) {
  oxe::XmlParser parser;
  oxe::InitXmlParser(&parser);
  // Exactly sized, so that any access outside the lent memory is caught.
  std::vector<char16_t> memory(static_cast<size_t>(memory_size));
  Piecewise reader{{data, static_cast<int64_t>(size), 0}, piece};
  Log log{&parser, {}, 0, false};
  oxe::SetXmlReadCallback(&parser, &ReadPieces);
  oxe::SetXmlReadUserData(&parser, &reader);
  oxe::SetXmlBuffer(&parser, memory.data(), memory_size);
  oxe::SetXmlTrimBlanks(&parser, trim);
  oxe::SetXmlStartElementCallback(&parser, &Start);
  oxe::SetXmlEndElementCallback(&parser, &End);
  oxe::SetXmlCharactersCallback(&parser, &Text);
  oxe::SetXmlCallbackUserData(&parser, &log);
  oxe::ResetXmlParser(&parser);
  // Each step reads at least one character or settles at least one
  // construct, so a few steps per input byte are plenty.
  const size_t bound = 4 * size + 16;
  int code = 0;
  size_t steps = 0;
  while (parser.state < oxe::kXmlFinished) {
    if (++steps > bound) std::abort();
    code = oxe::StepXmlParser(&parser, nullptr);
    if (code != 0) break;
    if (parser.fill < 0 || parser.fill > parser.text_capacity || parser.scan > parser.fill) std::abort();
  }
  if (code == 0 && parser.offset > static_cast<int32_t>(size)) std::abort();
  if (oxe::GetXmlErrorText(&parser, code, nullptr) == nullptr) std::abort();
  *events = std::move(log.events);
  return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 16) return 0;
  const uint8_t shape = data[0];
  const uint8_t pieces = data[1];
  data += 2;
  size -= 2;
  const int32_t memory_sizes[] = {2, 8, 24, 64, 200, 1024, 4096, 1 << 16};
  const int32_t memory = memory_sizes[shape & 7];
  const bool trim = (shape & 8) != 0;
  const int32_t piece = 1 + (pieces & 63);

  std::u16string chosen, whole;
  const int code = Run(data, size, memory, trim, piece, &chosen);
  // A text buffer larger than the whole input: nothing is ever too long.
  const int reference = Run(data, size, 2 * static_cast<int32_t>(size) + 64, trim, 1 << 20, &whole);
  if (code == 0 && reference == 0 && chosen != whole) std::abort();
  if (code == 0 && reference != 0) std::abort();  // more memory never fails what less parsed
  return 0;
}
