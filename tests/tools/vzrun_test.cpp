// The headless runtime run as a process on small applications: what their
// handlers print, a data file that names the VZ file beside it, plain
// scripts and OXE libraries, and the failures with the framework's text
// and line on standard error.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

struct VzrunCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // name, text; the first one is run
  int exitCode;
  const char* out;
  const char* err;  // what standard error contains
};

const char kPoints[] =
    "title \"Points\"\n"
    "variable n\n"
    "functions {@\n"
    "function r = hello(k)\n"
    "  fprintf('hello %d\\n', k);\n"
    "  r = k + 1;\n"
    "@}\n"
    "init n = hello(41)\n"
    "figure \"Point\"\n"
    "draw disp(1)\n"
    "terminate fprintf('never\\n')\n";

const VzrunCase kCases[] = {
    // The start ends with the first drawing: the draw handler runs once.
    {"an application whose init handler prints", {{"points.vz", kPoints}}, 0, "hello 41\n         1\n", ""},
    {"init handlers run in record order",
     {{"order.vz", "init fprintf('1\\n')\ninit fprintf('2\\n'); init fprintf('3\\n')\n"}}, 0, "1\n2\n3\n", ""},
    {"a charset line and a byte-order mark",
     {{"bom.vz", "\xEF\xBB\xBF// charset=utf-8\ninit fprintf('%d\\n', length('\xC3\xA9'))\n"}}, 0, "1\n", ""},
    {"a data file loads the VZ file beside it",
     {{"saved.vzd", "%VZ points.vz\r\n\r\nn = 5;\r\n"}, {"points.vz", kPoints}}, 0, "hello 41\n         1\n", ""},
    // Its first line is then a comment of an empty application.
    {"a data file may name no other directory",
     {{"saved.vzd", "%VZ sub/points.vz\n"}, {"sub/points.vz", kPoints}}, 0, "", ""},
    {"a data file whose VZ file is missing", {{"saved.vzd", "%VZ nothere.vz\n"}}, 1, "", "vzrun: "},
    // Once as it loads, once more for its first drawing, where firstrun is 1.
    {"a plain script runs at its load and its start",
     {{"script.vz", "x = 6;\nfprintf('%d %d\\n', x * 7, firstrun)\n"}}, 0, "42 0\n42 1\n", ""},
    {"a text of functions is a library", {{"lib.vz", "function r = f\n  r = 1;\n"}}, 0, "", ""},
    {"a library file is refused", {{"lib.oxl", "function r = f\n  r = 1;\n"}}, 1, "",
     "vzrun: Library file cannot be opened in place of VZ file\n"},
    {"a statement error gives its line",
     {{"bad.vz", "title \"a\"\n\nfigure \"f\"\ndraw disp(1)\ndraw disp(2)\n"}}, 1, "",
     "vzrun: Invalid multiple declaration (line 5)\n"},
    {"a failing init handler", {{"fails.vz", "init error('stop here')\n"}}, 1, "", "in init handler\n"},
    {"an extension missing from VZRuntimeExt", {{"ext.vz", "extension \"plotlib\"\ninit disp(1)\n"}}, 1, "",
     "vzrun: Initialization error"},
    {"a constant definition called by name, in a function and in a handler",
     {{"def.vz", "title \"d\"\nfunctions {@\ndefine a = 1\nfunction r = f\n  r = a + 1;\n@}\n"
                 "init fprintf('%d\\n', f())\ninit fprintf('%d\\n', a)\n"}},
     0, "2\n1\n", ""},
    {"a constant definition takes no argument",
     {{"defarg.vz", "functions {@\ndefine a = 1\n@}\ninit disp(a(2))\n"}}, 1, "",
     "Too many input arguments"},
    // _auto gives each definition its own index in the function table.
    {"_auto inside constant definitions",
     {{"auto.vz", "functions {@\ndefine k = _auto\ndefine m = _auto\n@}\n"
                  "init fprintf('%d\\n', m - k)\ninit _auto\n"}},
     1, "1\n", "Bad context"},
    {"vzload needs a window", {{"load.vz", "init vzload('title \"x\"')\n"}}, 1, "",
     "Creating new figure not supported"},
};

TEST(Vzrun, RunsSmallApplications) {
  for (const VzrunCase& c : kCases) {
    oxe::test::ProgramDirectory dir("vzrun");
    std::filesystem::create_directory(dir.path() / "sub");
    for (const auto& [name, text] : c.files) dir.Write(name, text);
    const Outcome outcome = dir.Run(VZRUN, {c.files.front().first}, dir.path());
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.what;
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << c.what << "\n" << outcome.err;
  }
}

TEST(Vzrun, ItsCommandLineIsCheckedInOnePlace) {
  oxe::test::ProgramDirectory dir("vzrun");
  const char kUsage[] =
      "usage: vzrun FILE | vzrun [FILE] -e TEXT [--dump-figures] | vzrun --help\n"
      "       vzrun FILE [--key K | --idle N | --png DIR | -e TEXT | --save-data FILE |\n"
      "                   --save-vz FILE]... [--size WxH] [--dpi N]\n";
  // Without FILE and -e it looks for a packed application after itself.
  Outcome none = dir.Run(VZRUN, {}, dir.path());
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.err.rfind("vzrun: no application could be restored from this executable: ", 0), 0u) << none.err;
  Outcome unknown = dir.Run(VZRUN, {"--bogus"}, dir.path());
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.err, std::string("vzrun: unknown option '--bogus'\n") + kUsage);
  Outcome two = dir.Run(VZRUN, {"a.vz", "b.vz"}, dir.path());
  EXPECT_EQ(two.exitCode, 2);
  Outcome missing = dir.Run(VZRUN, {"missing.vz"}, dir.path());
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err, "vzrun: cannot read 'missing.vz'\n");
  Outcome help = dir.Run(VZRUN, {"--help"}, dir.path());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind(kUsage, 0), 0u);
  EXPECT_NE(help.out.find("OXE_TEST_STRESS"), std::string::npos);
  Outcome noText = dir.Run(VZRUN, {"-e"}, dir.path());
  EXPECT_EQ(noText.exitCode, 2);
}

// -e runs a command line in the current figure; without a file vzrun acts
// as a host with a command window, so `figure` makes plain figures.
TEST(Vzrun, CommandLinesInTheCurrentFigure) {
  struct CommandCase {
    const char* text;
    bool dump;
    int exitCode;
    const char* out;
    const char* err;  // what standard error contains
  };
  const CommandCase cases[] = {
      {"plot([0 1], [0 2], 'r', 7)", true, 0,
       "figure 0\n"
       "77 -1 -1 1 | - | 0\n"
       "1 7 1 13 | width=0 line=_ flags=0 color=ff0000ff fill=ff000000 size=0 marker=none "
       "edge=ffffffff face=ffffffff | 2 0 1 0 2\n",
       ""},
      {"figure", false, 0, "ans =\n         0\n", ""},
      {"figure; figure; disp(currentfigure)", false, 0, "         1\n", ""},
      {"figure(99)", false, 1, "", "Invalid figure ID 'figure'\n"},
      {"drawnow(99)", false, 1, "", "Invalid figure ID 'drawnow'\n"},
      {"figure; plot(1:3); figure; line([0 1], 2)", true, 0, nullptr, ""},
  };
  for (const CommandCase& c : cases) {
    oxe::test::ProgramDirectory dir("vzrun");
    std::vector<std::string> args{"-e", c.text};
    if (c.dump) args.push_back("--dump-figures");
    const Outcome outcome = dir.Run(VZRUN, args, dir.path());
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.text << "\n" << outcome.err;
    if (c.out != nullptr) {
      EXPECT_EQ(outcome.out, c.out) << c.text;
    }
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << c.text << "\n" << outcome.err;
  }
  // Two figures, each with its own list.
  oxe::test::ProgramDirectory dir("vzrun");
  const Outcome two = dir.Run(VZRUN, {"-e", "figure; plot(1:3); figure; line([0 1], 2)", "--dump-figures"},
                              dir.path());
  EXPECT_NE(two.out.find("figure 0\n"), std::string::npos) << two.out;
  EXPECT_NE(two.out.find("figure 1\n"), std::string::npos) << two.out;
  EXPECT_NE(two.out.find("| 0 1 2\n"), std::string::npos) << two.out;
}

}  // namespace
