// The runner's debugger, profiler and help: each case writes its files to a
// fresh temporary directory, runs the built runner on main.oxe with the
// given standard input and compares what it printed and its exit status.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ProgramDirectory {
 public:
  ProgramDirectory() {
    char pattern[] = "/tmp/oxe_debugger_XXXXXX";
    const char* made = ::mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    dir_ = made ? made : "/tmp";
    Write("f.oxe", "function y = f(x)\n  a = x + 1;\n  b = g(a);\n  y = b * 2;\n");
    Write("g.oxe", "function r = g(v)\n  r = v * 10;\n");
  }
  ~ProgramDirectory() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  // Runs `main` with `input` on standard input.
  Outcome Run(const std::string& main, const std::string& input) {
    Write("main.oxe", main);
    Write(".in", input);
    const fs::path in = dir_ / ".in", out = dir_ / ".out", err = dir_ / ".err";
    const std::string mainPath = (dir_ / "main.oxe").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{const_cast<char*>(OXE_RUNNER), const_cast<char*>(mainPath.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, OXE_RUNNER, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    if (spawned != 0) return outcome;
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = ReadAll(out);
    outcome.err = ReadAll(err);
    return outcome;
  }

 private:
  fs::path dir_;
};

struct Case {
  const char* what;
  const char* main;
  int exitCode;
  const char* out;
  const char* errContains;
};

const Case kCases[] = {
    {"a report before any profiling", "profiler('report')", 0, "No profile data is available.\n", ""},
    {"a command with a further argument", "profiler('on', 1)", 1, "", "Too many input arguments"},
    {"function without its name", "profiler('function')", 1, "", "Too few input arguments"},
    {"no command", "profiler(5)", 1, "", "Wrong type"},
    {"help without a topic", "help", 0,
     "Type \"help fn\" to get help on function fn or \"help 'op'\" to get help on operator op.\n"
     "Type \"lookfor str\" to get a list of functions whose short description contains \"str\".\n",
     ""},
    {"help of an unknown topic", "help nosuchthing", 0, "Sorry, no help about nosuchthing\n", ""},
    {"breakpoints set and listed", "dbbreak('f', 3); dbbreak g; dbbreaks", 0, "f;3\ng;0\n", ""},
    {"the interrupt key with a line", "dbbreak('-interrupt', 3)", 1, "", "Too many input arguments"},
    {"a step in no direction", "dbstep('sideways')", 1, "", "Unknown option"},
};

TEST(OxeDebugger, Commands) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ProgramDirectory dir;
    const Outcome outcome = dir.Run(c.main, "");
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_NE(outcome.err.find(c.errContains), std::string::npos) << outcome.err;
  }
}

TEST(OxeDebugger, ABreakpointStopsAndStandardInputResumes) {
  ProgramDirectory dir;
  const Outcome outcome = dir.Run("dbbreak('f', 3);\ny = f(1)\ndisp('done')", "disp(a)\ndbresume\n");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "<f:3>   b = g(a);\n");
  EXPECT_EQ(outcome.out, "         2\ny =\n        40\ndone\n");
}

TEST(OxeDebugger, EmptyLinesStepAndErrorsKeepTheStop) {
  ProgramDirectory dir;
  const Outcome outcome = dir.Run("dbbreak('f');\ny = f(1)", "\nnosuchname\n\ndbresume\n");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_NE(outcome.err.find("<f:2>   a = x + 1;\n<f:3>   b = g(a);\n"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("nosuchname"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("<f:4>   y = b * 2;\n"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out, "y =\n        40\n");
}

TEST(OxeDebugger, TheEndOfInputAbandonsTheStoppedRun) {
  ProgramDirectory dir;
  const Outcome outcome = dir.Run("dbbreak('g');\ny = f(1)\ndisp('not reached')", "dbframes\n");
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "g;2\nf;3\n");
}

TEST(OxeDebugger, AProfileReportInTheDefaultFormat) {
  ProgramDirectory dir;
  const Outcome outcome =
      dir.Run("profiler('f');\nfor k = 1:200, y = f(k); end\nprofiler('report')", "");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  const std::regex report(
      "   1 +[0-9]+\\.[0-9]{3}.{6}. function y = f\\(x\\)\n"
      "   2 +[0-9]+\\.[0-9]{3}.{6}.   a = x \\+ 1;\n"
      "   3 +[0-9]+\\.[0-9]{3}.{6}.   b = g\\(a\\);\n"
      "   4 +[0-9]+\\.[0-9]{3}.{6}.   y = b \\* 2;\n\n");
  EXPECT_TRUE(std::regex_match(outcome.out, report)) << outcome.out;
}

}  // namespace
