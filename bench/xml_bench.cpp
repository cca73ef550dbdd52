// The XML tokenizer over a generated document of about 1 MB: every event
// reported and counted, with the parser memory the SAX class (4096
// characters) and the DOM navigator (1024) use.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "textio/xml_parser.h"

namespace {

std::string MegabyteDocument() {
  std::string doc = "<?xml version='1.0'?>\n<catalog>\n";
  for (int i = 0; doc.size() < (1 << 20); ++i) {
    doc += "  <item id='" + std::to_string(i) + "' kind=\"book\">\n";
    doc += "    <title>Title &amp; number " + std::to_string(i) + "</title>\n";
    doc += "    <price currency='EUR'>" + std::to_string(i % 97) + ".50</price>\n";
    doc += "    <note><![CDATA[<raw> & text]]> and more</note><empty/>\n";
    doc += "  </item>\n";
  }
  return doc + "</catalog>\n";
}

bool CountStart(const char16_t*, int32_t, const char16_t*, bool, void* user) {
  ++*static_cast<int64_t*>(user);
  return true;
}
bool CountEnd(const char16_t*, int32_t, bool, void* user) {
  ++*static_cast<int64_t*>(user);
  return true;
}
bool CountText(const char16_t*, int32_t, void* user) {
  ++*static_cast<int64_t*>(user);
  return true;
}

void BM_XmlTokenizer(benchmark::State& state) {
  const std::string doc = MegabyteDocument();
  std::vector<char16_t> memory(static_cast<size_t>(state.range(0)));
  int64_t events = 0;
  for (auto _ : state) {
    oxe::XmlParser parser;
    oxe::InitXmlParser(&parser);
    oxe::XmlMemorySource source{doc.data(), static_cast<int64_t>(doc.size()), 0};
    oxe::SetXmlReadCallback(&parser, &oxe::ReadXmlUtf8Memory);
    oxe::SetXmlReadUserData(&parser, &source);
    oxe::SetXmlBuffer(&parser, memory.data(), static_cast<int32_t>(memory.size()));
    oxe::SetXmlStartElementCallback(&parser, &CountStart);
    oxe::SetXmlEndElementCallback(&parser, &CountEnd);
    oxe::SetXmlCharactersCallback(&parser, &CountText);
    oxe::SetXmlCallbackUserData(&parser, &events);
    oxe::ResetXmlParser(&parser);
    if (oxe::RunXmlParser(&parser, nullptr) != 0) state.SkipWithError("parse failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
  benchmark::DoNotOptimize(events);
}
BENCHMARK(BM_XmlTokenizer)->Arg(4096)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
