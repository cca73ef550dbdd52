// Function values in texts that come from outside as data: a pasted
// exchange text, a dialog's answer and str2obj's text may hold anonymous
// functions, references and inline functions, which an application that
// indexes the value then calls. Such a value runs sandboxed wherever it is
// called: what it would read is refused with a security violation, and what
// a sandbox allows still works.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using oxe::test::ProgramDirectory;
using Outcome = oxe::test::RunnerOutcome;

const std::filesystem::path kData = std::filesystem::path(TOOLS_TEST_DATA) / "outside_code";
constexpr char kSecret[] = "the secret line\n";

// A folder with the exchange application, its texts and a file to steal.
void Prepare(ProgramDirectory& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(kData))
    std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
  dir.Write("secret.txt", kSecret);
}

// The exchange text of a fixture without its header line and line end.
std::string Body(const char* file) {
  const std::string text = oxe::test::ReadWholeFile(kData / file);
  const size_t start = text.find('\n') + 1;
  return text.substr(start, text.find('\n', start) - start);
}

struct HostileText {
  const char* file;
  const char* key;  // the key whose handler calls the value
};

constexpr HostileText kHostile[] = {
    {"anonymous_reads_file.txt", "p"},
    {"anonymous_reads_environment.txt", "p"},
    {"reference.txt", "h"},
    {"str2fun.txt", "h"},
    {"inline.txt", "h"},
};

// Standard output without the scripted dialog's prompt line.
std::string WithoutPrompt(const std::string& out) {
  std::string kept;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    end = end == std::string::npos ? out.size() : end + 1;
    if (out.compare(at, 7, "dialog ") != 0) kept += out.substr(at, end - at);
    at = end;
  }
  return kept;
}

// Nothing shown: neither the file's line nor the environment's folder.
void ExpectRefused(const Outcome& outcome, const std::string& what) {
  EXPECT_EQ(outcome.exitCode, 1) << what << "\n" << outcome.err;
  EXPECT_EQ(WithoutPrompt(outcome.out), "") << what;
  EXPECT_NE(outcome.err.find("Security violation"), std::string::npos) << what << "\n" << outcome.err;
}

TEST(VzrunOutsideCode, APastedFunctionValueRunsSandboxed) {
  for (const HostileText& text : kHostile) {
    ProgramDirectory dir("vzrun_outside");
    Prepare(dir);
    const Outcome outcome =
        dir.Run(VZRUN, {"exchange.vz", "--paste", "matrix", text.file, "--key", text.key}, dir.path());
    ExpectRefused(outcome, text.file);
  }
  ProgramDirectory dir("vzrun_outside");
  Prepare(dir);
  const Outcome harmless =
      dir.Run(VZRUN, {"exchange.vz", "--paste", "matrix", "harmless.txt", "--key", "p"}, dir.path());
  EXPECT_EQ(harmless.exitCode, 0) << harmless.err;
  EXPECT_EQ(harmless.out, "         2\n");
}

TEST(VzrunOutsideCode, AFunctionValueAnsweredToADialogRunsSandboxed) {
  for (const HostileText& text : kHostile) {
    ProgramDirectory dir("vzrun_outside");
    Prepare(dir);
    const std::string call = std::string(text.key) == "p" ? "x(1)" : "x('HOME')";
    const Outcome outcome =
        dir.Run(VZRUN, {"--answer", Body(text.file), "-e", "x = dialog('Value', 3.5); disp(" + call + ")"},
                dir.path());
    ExpectRefused(outcome, text.file);
  }
  ProgramDirectory dir("vzrun_outside");
  const Outcome harmless =
      dir.Run(VZRUN, {"--answer", Body("harmless.txt"), "-e", "x = dialog('Value', 3.5); disp(x(4))"}, dir.path());
  EXPECT_EQ(harmless.exitCode, 0) << harmless.err;
  // After the scripted prompt's line, what the function gives.
  const std::string result = "\n         8\n";
  ASSERT_GE(harmless.out.size(), result.size()) << harmless.out;
  EXPECT_EQ(harmless.out.substr(harmless.out.size() - result.size()), result) << harmless.out;
}

TEST(VzrunOutsideCode, AFunctionValueReadByStr2objRunsSandboxed) {
  for (const HostileText& text : kHostile) {
    ProgramDirectory dir("vzrun_outside");
    Prepare(dir);
    const std::string call = std::string(text.key) == "p" ? "x(1)" : "x('HOME')";
    // The text as str2obj's argument: a string with its quotes doubled.
    std::string quoted;
    for (const char c : Body(text.file)) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    const Outcome outcome =
        dir.Run(VZRUN, {"-e", "x = str2obj('" + quoted + "'); disp(" + call + ")"}, dir.path());
    ExpectRefused(outcome, text.file);
  }
}

}  // namespace
