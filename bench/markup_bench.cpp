// The markup converter on 1 MB: a generated document with headings,
// paragraphs with inline styles and links, nested and definition lists,
// tables and preformatted blocks, to text, HTML and RTF (goal: each at most
// 20 ms); and a 1 MB line without blanks to text (goal: at most 10 ms,
// which a wrap check that searched the whole line after every byte would
// miss by orders of magnitude). Long table rows and definition lines keep
// their wrap checks linear too: a row of cells with blanks before their
// marks in the markup format, whose break hook allows no break inside a row,
// and definitions that follow their terms line after line in the debug XML
// format, whose space template holds no blank. The same document to style
// runs, buffers and run table grown as the text window's converter grows
// them (goal: at most 30 ms).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "typeset/markup/markup_convert.h"
#include "typeset/markup/style_runs.h"

namespace oxe {
namespace {

constexpr size_t kMegabyte = 1 << 20;

const std::string& GeneratedDocument() {
  static const std::string doc = [] {
    std::string d;
    int n = 0;
    while (d.size() < kMegabyte) {
      const std::string k = std::to_string(n++);
      d += "= Chapter " + k + "\n== Section " + k + " ==\n";
      d += "A paragraph with **bold**, //italic// and ##code## text, a [[http://example.org/" + k +
           "|link to page " + k + "]] and an image {{img" + k + ".png|picture}} that goes on over\n"
           "several lines so that wrapping has something to do, with __underlined__ and ^^raised^^ words.\n\n";
      d += "* first item " + k + "\n** nested item with **bold** text\n** another nested item\n*# numbered inside\n"
           "* last item\n\n";
      d += "# one\n# two\n## two and a half\n# three\n\n";
      d += "; term " + k + "\n: its definition, long enough to wrap once the line reaches the width\n;; inner\n\n";
      d += "|= Name |= Value |\n| a | " + k + " |\n| b | //x// |\n\n";
      d += "{{{\nint main() {\n\treturn " + k + ";\n}\n}}}\n\n: indented paragraph\n\n----\n";
    }
    return d;
  }();
  return doc;
}

void Convert(benchmark::State& state, const std::string& source, const MarkupFormat* format) {
  std::vector<char> work(16 * source.size() + 4096);
  const char* text = nullptr;
  int length = 0;
  for (auto _ : state) {
    const int status = ConvertMarkup(source.data(), static_cast<int>(source.size()), work.data(),
                                     static_cast<int>(work.size()), 0, "\n", format, 0, &text, &length, nullptr);
    if (status != 0) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
  state.counters["output_bytes"] = length;
}

void BM_DocumentToText(benchmark::State& state) { Convert(state, GeneratedDocument(), &kMarkupTextFormat); }
BENCHMARK(BM_DocumentToText)->Unit(benchmark::kMillisecond);

void BM_DocumentToHtml(benchmark::State& state) { Convert(state, GeneratedDocument(), &kMarkupHtmlFormat); }
BENCHMARK(BM_DocumentToHtml)->Unit(benchmark::kMillisecond);

void BM_DocumentToRtf(benchmark::State& state) { Convert(state, GeneratedDocument(), &kMarkupRtfFormat); }
BENCHMARK(BM_DocumentToRtf)->Unit(benchmark::kMillisecond);

void BM_DocumentToStyleRuns(benchmark::State& state) {
  const std::string& doc = GeneratedDocument();
  int runs = 0;
  for (auto _ : state) {
    StyleRunConverter c;
    InitStyleRunConverter(&c, doc.data(), static_cast<int64_t>(doc.size()));
    SetStyleRunFormat(&c, kMarkupStyleRunFormat);
    SetStyleRunCharPositions(&c, true);
    if (ConvertToStyleRuns(&c, nullptr, nullptr) != 0) state.SkipWithError("conversion failed");
    runs = c.runs->count;
    FreeStyleRunConverter(&c);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc.size()));
  state.counters["runs"] = runs;
}
BENCHMARK(BM_DocumentToStyleRuns)->Unit(benchmark::kMillisecond);

void BM_LineWithoutBlanksToText(benchmark::State& state) {
  static const std::string line(kMegabyte, 'x');
  Convert(state, line, &kMarkupTextFormat);
}
BENCHMARK(BM_LineWithoutBlanksToText)->Unit(benchmark::kMillisecond);

void BM_ListItemWordToText(benchmark::State& state) {
  static const std::string item = "* " + std::string(kMegabyte, 'x');
  Convert(state, item, &kMarkupTextFormat);
}
BENCHMARK(BM_ListItemWordToText)->Unit(benchmark::kMillisecond);

void BM_TableRowToMarkup(benchmark::State& state) {
  static const std::string row = [] {
    std::string r = "|";
    while (r.size() < kMegabyte) r += "a |=b |";
    return r;
  }();
  Convert(state, row, &kMarkupMarkupFormat);
}
BENCHMARK(BM_TableRowToMarkup)->Unit(benchmark::kMillisecond);

void BM_DefinitionLinesToDebugXml(benchmark::State& state) {
  static const std::string lines = [] {
    std::string d = "; term\n";
    while (d.size() < kMegabyte) d += ":definition\n";
    return d;
  }();
  Convert(state, lines, &kMarkupDebugXmlFormat);
}
BENCHMARK(BM_DefinitionLinesToDebugXml)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
