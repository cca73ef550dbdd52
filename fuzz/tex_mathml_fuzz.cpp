// The TeX converter on hostile formulas, through both readers, with every
// combination of flags and work areas from the smallest (256 units) to 1 MB.
// The first bytes choose the reader, the flags and the area size; the rest is
// the formula. Every run must end with a code of the converter's table and
// write nothing outside the work area, and a converted formula without \hbox
// text (which is ready-made MathML and passes unchecked) must be well-formed
// XML for the system's XML parser, given the entity names the templates use.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sanitizer/asan_interface.h>

#include "textio/xml_parser.h"
#include "typeset/tex/mathml_writer.h"
#include "typeset/tex/tex_converter.h"

namespace {

constexpr int32_t kLargestArea = 1 << 19;  // units: 1 MB
constexpr int32_t kGuardUnits = 64;
constexpr uint16_t kGuard = 0xA55A;

// The entities the templates write, each standing for one character.
const oxe::XmlEntity kEntities[] = {
    {"&it;", "\xE2\x81\xA2"},        {"&af;", "\xE2\x81\xA1"},        {"&lang;", "\xE2\x9F\xA8"},
    {"&rang;", "\xE2\x9F\xA9"},      {"&prod;", "\xE2\x88\x8F"},      {"&coprod;", "\xE2\x88\x90"},
    {"&sum;", "\xE2\x88\x91"},       {"&int;", "\xE2\x88\xAB"},       {"&Int;", "\xE2\x88\xAC"},
    {"&iiint;", "\xE2\x88\xAD"},     {"&iiiint;", "\xE2\xA8\x8C"},    {"&oint;", "\xE2\x88\xAE"},
    {"&Conint;", "\xE2\x88\xAF"},    {"&bigwedge;", "\xE2\x8B\x80"},  {"&bigvee;", "\xE2\x8B\x81"},
    {"&bigcap;", "\xE2\x8B\x82"},    {"&bigcup;", "\xE2\x8B\x83"},    {"&bigodot;", "\xE2\xA8\x80"},
    {"&bigoplus;", "\xE2\xA8\x81"},  {"&bigotimes;", "\xE2\xA8\x82"}, {"&biguplus;", "\xE2\xA8\x84"},
    {"&bigsqcup;", "\xE2\xA8\x86"},  {"&OverBar;", "\xE2\x80\xBE"},   {"&breve;", "\xCB\x98"},
    {"&caron;", "\xCB\x87"},         {"&TripleDot;", "\xE2\x83\x9B"}, {"&DoubleDot;", "\xC2\xA8"},
    {"&dot;", "\xCB\x99"},           {"&UnderBar;", "_"},             {"&RightArrow;", "\xE2\x86\x92"},
    {"&Vert;", "\xE2\x80\x96"},      {nullptr, nullptr},
};

// Element names opened and not yet closed: end tags must match them.
struct Nesting {
  std::vector<std::u16string> open;
  bool mismatch = false;
};

bool OpenElement(const char16_t* name, int32_t length, const char16_t*, bool empty, void* user) {
  auto* nesting = static_cast<Nesting*>(user);
  if (!empty) nesting->open.emplace_back(name, static_cast<size_t>(length));
  return true;
}

bool CloseElement(const char16_t* name, int32_t length, bool empty, void* user) {
  auto* nesting = static_cast<Nesting*>(user);
  if (empty) return true;
  if (nesting->open.empty() || nesting->open.back() != std::u16string(name, static_cast<size_t>(length))) {
    nesting->mismatch = true;
    return false;
  }
  nesting->open.pop_back();
  return true;
}

bool AnyText(const char16_t*, int32_t, void*) { return true; }

void CheckWellFormed(const char* utf8, int32_t count) {
  std::string document = "<math>";
  document.append(utf8, static_cast<size_t>(count));
  document += "</math>";
  std::vector<char16_t> memory(2 * document.size() + 4096);
  oxe::XmlParser parser;
  oxe::InitXmlParser(&parser);
  oxe::XmlMemorySource source{document.data(), static_cast<int64_t>(document.size()), 0};
  oxe::SetXmlReadCallback(&parser, &oxe::ReadXmlUtf8Memory);
  oxe::SetXmlReadUserData(&parser, &source);
  oxe::SetXmlBuffer(&parser, memory.data(), static_cast<int32_t>(memory.size()));
  oxe::SetXmlEntityTable(&parser, kEntities);
  Nesting nesting;
  oxe::SetXmlStartElementCallback(&parser, &OpenElement);
  oxe::SetXmlEndElementCallback(&parser, &CloseElement);
  oxe::SetXmlCharactersCallback(&parser, &AnyText);
  oxe::SetXmlCallbackUserData(&parser, &nesting);
  oxe::ResetXmlParser(&parser);
  const int code = oxe::RunXmlParser(&parser, nullptr);
  if ((code != oxe::kXmlOk && code != oxe::kXmlEndOfDocument && code != oxe::kXmlEndOfFile) ||
      nesting.mismatch || !nesting.open.empty())
    std::abort();
}

bool MentionsHbox(const uint8_t* text, size_t size, bool wide) {
  static const char kWord[] = "hbox";
  const size_t step = wide ? 2 : 1;
  for (size_t i = 0; i + 4 * step <= size; i += step) {
    bool match = true;
    for (size_t k = 0; k < 4 && match; ++k)
      match = text[i + k * step] == kWord[k] && (!wide || text[i + k * step + 1] == 0);
    if (match) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const bool wide = (data[0] & 0x10) != 0;
  const int flags = data[0] & 0x0F;
  const uint32_t pick = data[1] | (uint32_t{data[2]} << 8) | (uint32_t{data[3]} << 16);
  // Mostly small areas, where every kind of exhaustion happens.
  const int32_t units = oxe::kTexMinWorkUnits +
                        static_cast<int32_t>(pick % ((data[0] & 0x20) ? kLargestArea - oxe::kTexMinWorkUnits + 1 : 4096));
  const uint8_t* text = data + 4;
  size_t length = size - 4;
  if (wide) length &= ~size_t{1};

  // One buffer for every run: the area lies at its end between two guards,
  // and what lies before the first guard is poisoned, so that the sanitizer
  // sees any access outside the area as it would in a buffer of its own. The
  // area keeps what earlier runs left in it: nothing may depend on a cleared
  // area.
  static std::vector<uint16_t> buffer(static_cast<size_t>(kLargestArea) + 2 * kGuardUnits);
  const size_t unused = buffer.size() - (static_cast<size_t>(units) + 2 * kGuardUnits);
  uint16_t* memory = buffer.data() + unused;
  std::fill_n(memory, kGuardUnits, kGuard);
  std::fill_n(memory + kGuardUnits + units, kGuardUnits, kGuard);
  ASAN_POISON_MEMORY_REGION(buffer.data(), unused * sizeof(uint16_t));
  uint16_t* area = memory + kGuardUnits;
  const int code = oxe::ConvertTexToMathML(text, static_cast<int32_t>(wide ? length / 2 : length),
                                           wide ? &oxe::ReadUtf16Char : &oxe::ReadUtf8Char,
                                           &oxe::WriteTexNodeMathML, nullptr, flags, area, units);
  if (code < 0 || code > oxe::kTexNotImplemented) std::abort();
  if (code == oxe::kTexOk) {
    const char* utf8 = nullptr;
    int32_t count = 0;
    const int output = oxe::GetMathMLOutput(oxe::TexStateOf(area, units), &utf8, &count);
    if (output != oxe::kTexOk && output != oxe::kTexStackOverflow) std::abort();
    if (output == oxe::kTexOk) {
      const auto* first = reinterpret_cast<const char*>(area);
      if (utf8 < first || utf8 + count + 1 > first + 2 * int64_t{units} || utf8[count] != '\0') std::abort();
      if (!MentionsHbox(text, length, wide)) CheckWellFormed(utf8, count);
    }
  }
  for (int32_t i = 0; i < kGuardUnits; ++i)
    if (memory[i] != kGuard || memory[kGuardUnits + units + i] != kGuard) std::abort();
  ASAN_UNPOISON_MEMORY_REGION(buffer.data(), unused * sizeof(uint16_t));
  return 0;
}
