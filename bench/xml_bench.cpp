// XML over a generated document of about 1 MB: the tokenizer alone (every
// event reported and counted, with the parser memory of the SAX class, 4096
// characters, and of the DOM navigator, 1024), and, as programs run by oxe
// use it from a file, xmlimport, a saxnext loop and a nextSibling walk.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/command_line_bench.h"
#include "engine/extensions/extensions.h"
#include "textio/file_library.h"
#include "textio/xml_dom.h"
#include "textio/xml_parser.h"

namespace {

std::string MegabyteDocument() {
  std::string doc = "<?xml version='1.0'?>\n<catalog>\n";
  // The size is tested before an item is added, so the last item is always whole and the text
  // passes 1 MiB by less than one item, plus the closing tag. The items mix both quote styles, an
  // entity, a CDATA section whose markup characters are plain text, and an empty element.
  for (int i = 0; doc.size() < (1 << 20); ++i) {
    doc += "  <item id='" + std::to_string(i) + "' kind=\"book\">\n";
    doc += "    <title>Title &amp; number " + std::to_string(i) + "</title>\n";
    // Prices repeat every 97 items: item 96 costs 96.50, item 97 costs 0.50 again.
    doc += "    <price currency='EUR'>" + std::to_string(i % 97) + ".50</price>\n";
    doc += "    <note><![CDATA[<raw> & text]]> and more</note><empty/>\n";
    doc += "  </item>\n";
  }
  return doc + "</catalog>\n";
}

// The three callbacks share one counter: user is the pointer given to SetXmlCallbackUserData and
// must point to an int64_t.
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
  // The argument counts char16_t units, not bytes: 4096 gives the parser 8 KB.
  std::vector<char16_t> memory(static_cast<size_t>(state.range(0)));
  int64_t events = 0;
  for (auto _ : state) {
    oxe::XmlParser parser;
    oxe::InitXmlParser(&parser);
    // Parser and source are built anew for each pass, so that each one reads the document from its
    // beginning; the text and the parser memory are shared by all passes.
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
  // The counter is never reset, so it holds the events of all passes together; using it here keeps
  // the counting from being optimized away.
  benchmark::DoNotOptimize(events);
}
BENCHMARK(BM_XmlTokenizer)->Arg(4096)->Arg(1024)->Unit(benchmark::kMillisecond);

constexpr const char* kPath = "/tmp/oxe_xml_bench.xml";

// AddExtensionTable gets no row count, so the row with the null function marks the end; new rows
// go before it.
const oxe::ExtFunctionRecord kFileTable[] = {
    {&oxe::FopenBuiltin, 0, 0, "fopen", 1, 2, 1, 1},
    {oxe::AsExtFn(&oxe::FileReadHook), 0, 0, "+read", 0, 0, 0, 0},
    {oxe::AsExtFn(&oxe::FileWriteHook), 0, 0, "+write", 1, 0, 0, 0},
    {oxe::AsExtFn(&oxe::FileCloseHook), 0, 0, "+fclose", 0, 0, 0, 0},
    {oxe::AsExtFn(&oxe::FileIoControlHook), 0, 0, "+iocontrol", 0, 0, 0, 0},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

// The document is written once per process and shared by the benchmarks below. The flag is set
// only after the file was opened and written, so a failed open is tried again by the next
// benchmark.
void WriteDocument() {
  static bool written = false;
  if (written) return;
  const std::string doc = MegabyteDocument();
  std::FILE* out = std::fopen(kPath, "wb");
  if (out == nullptr) return;
  std::fwrite(doc.data(), 1, doc.size(), out);
  std::fclose(out);
  written = true;
}

void RunOnDocument(benchmark::State& state, const std::string& text) {
  WriteDocument();
  // Declared outside the loop so that its storage can serve every engine start; the engine lives
  // in it while the text runs.
  std::vector<uint64_t> block;
  for (auto _ : state) {
    state.PauseTiming();
    // File and document state is global to the process, not part of the engine, so it is cleared
    // along with each new engine. All of this is untimed; the timed part is the program text
    // alone, its fopen and file reading included.
    oxe::ResetFileLibrary();
    oxe::ResetXmlDocuments();
    oxe::InterpContext* ctx = oxe::bench::StartCommandLineEngine(block, int64_t{256} << 20);
    if (ctx == nullptr || oxe::AddExtensionTable(ctx, kFileTable, true) != oxe::kOk) {
      state.SkipWithError("the engine did not start");
      return;
    }
    state.ResumeTiming();
    if (oxe::bench::RunCommandText(ctx, text) != oxe::kOk) {
      state.SkipWithError("the text did not run");
      return;
    }
  }
  // Counts the nominal 1 MiB, slightly less than the file's real length.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (1 << 20));
}

void BM_XmlImport(benchmark::State& state) {
  RunOnDocument(state, std::string("fd = fopen('") + kPath + "'); r = xmlimport(fd); fclose(fd);");
}
BENCHMARK(BM_XmlImport)->Unit(benchmark::kMillisecond);

void BM_SaxLoop(benchmark::State& state) {
  // The first event is fetched before the loop, so n counts the events after it, docEnd included:
  // three events in all would give n = 2.
  RunOnDocument(state, std::string("fd = fopen('") + kPath +
                           "'); p = saxnew(fd, trim = 1); n = 0; e = saxnext(p);"
                           " while ~strcmp(e.event, 'docEnd'), e = saxnext(p); n = n + 1; end;"
                           " saxrelease(p); fclose(fd);");
}
BENCHMARK(BM_SaxLoop)->Unit(benchmark::kMillisecond);

// Every item through childNodes, then every item again through nextSibling.
void BM_DomWalk(benchmark::State& state) {
  // The file is closed as soon as xmlread returns, so both walks work on the document d alone.
  // Reading the file and releasing d are timed along with the walks.
  RunOnDocument(state, std::string("fd = fopen('") + kPath +
                           "'); d = xmlread(fd); fclose(fd); r = d.documentElement; c = r.childNodes;"
                           " n = r.firstChild; k = 0; while ~isnull(n), k = k + 1; n = n.nextSibling; end;"
                           " xmlrelease(d);");
}
BENCHMARK(BM_DomWalk)->Unit(benchmark::kMillisecond);

}  // namespace
