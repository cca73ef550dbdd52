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

struct Case {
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

const Case kCases[] = {
    {"an application whose init handler prints", {{"points.vz", kPoints}}, 0, "hello 41\n", ""},
    {"init handlers run in record order",
     {{"order.vz", "init fprintf('1\\n')\ninit fprintf('2\\n'); init fprintf('3\\n')\n"}}, 0, "1\n2\n3\n", ""},
    {"a charset line and a byte-order mark",
     {{"bom.vz", "\xEF\xBB\xBF// charset=utf-8\ninit fprintf('%d\\n', length('\xC3\xA9'))\n"}}, 0, "1\n", ""},
    {"a data file loads the VZ file beside it",
     {{"saved.vzd", "%VZ points.vz\r\n\r\nn = 5;\r\n"}, {"points.vz", kPoints}}, 0, "hello 41\n", ""},
    // Its first line is then a comment of an empty application.
    {"a data file may name no other directory",
     {{"saved.vzd", "%VZ sub/points.vz\n"}, {"sub/points.vz", kPoints}}, 0, "", ""},
    {"a data file whose VZ file is missing", {{"saved.vzd", "%VZ nothere.vz\n"}}, 1, "", "vzrun: "},
    {"a plain script runs once", {{"script.vz", "x = 6;\nfprintf('%d\\n', x * 7)\n"}}, 0, "42\n", ""},
    {"a text of functions is a library", {{"lib.vz", "function r = f\n  r = 1;\n"}}, 0, "", ""},
    {"a library file is refused", {{"lib.oxl", "function r = f\n  r = 1;\n"}}, 1, "",
     "vzrun: Library file cannot be opened in place of VZ file\n"},
    {"a statement error gives its line",
     {{"bad.vz", "title \"a\"\n\nfigure \"f\"\ndraw disp(1)\ndraw disp(2)\n"}}, 1, "",
     "vzrun: Invalid multiple declaration (line 5)\n"},
    {"a failing init handler", {{"fails.vz", "init error('stop here')\n"}}, 1, "", "in init handler\n"},
    {"an extension cannot be loaded here", {{"ext.vz", "extension \"plotlib\"\ninit disp(1)\n"}}, 1, "",
     "vzrun: Not supported"},
    {"vzload needs a window", {{"load.vz", "init vzload('title \"x\"')\n"}}, 1, "",
     "Creating new figure not supported"},
};

TEST(Vzrun, RunsSmallApplications) {
  for (const Case& c : kCases) {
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
  const char kUsage[] = "usage: vzrun FILE | vzrun --help\n";
  Outcome none = dir.Run(VZRUN, {}, dir.path());
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_EQ(none.err, std::string("vzrun: no file given\n") + kUsage);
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
}

}  // namespace
