// A help text of 100 KB (headings, paragraphs with styles and links, lists,
// definitions, tables, preformatted code) shown formatted in a read-only
// QTextEdit of the size of the text window, on the offscreen platform, and
// the first paint of its top (goal: at most 60 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextEdit>
#include <string>

#include "shell/platform/styled_text_edit.h"

namespace oxe {
namespace {

const QString& HelpText() {
  static const QString text = [] {
    std::string t;
    for (int n = 0; t.size() < 100 * 1024; ++n) {
      const std::string k = std::to_string(n);
      t += "= Command " + k + "\n== Usage ==\n";
      t += "The command **" + k + "** draws the //current// figure again; see [[http://example.org/" + k +
           "|the page]] and ##plot(" + k + ")## for the options, with x^^2^^ and a,,i,, as examples.\n\n";
      t += "* the first option\n* the second option, with __underlined__ words\n## a numbered one\n\n";
      t += "; Term " + k + "\n: what it means, in a sentence long enough to wrap in the window\n\n";
      t += "|= Name |= Value |\n| width | " + k + " |\n\n";
      t += "{{{\nplot(x, y);\n}}}\n: an indented note\n\n";
    }
    return QString::fromStdString(t);
  }();
  return text;
}

void BM_ShowHelpText(benchmark::State& state) {
  QTextEdit edit;
  edit.setReadOnly(true);
  edit.resize(640, 480);
  edit.show();
  for (auto _ : state) {
    if (shell::ShowMarkupInTextEdit(&edit, HelpText()) != 0) state.SkipWithError("conversion failed");
    QApplication::processEvents();
  }
  state.counters["markup_chars"] = HelpText().size();
}
BENCHMARK(BM_ShowHelpText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
