// The runner's command line: its options, a program on standard input, and
// what it prints around the system's messages (the name of a file program,
// the memory limit). Each case runs the built
// runner in a fresh temporary directory and compares its standard output,
// its standard error and its exit status exactly.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

const char kUsage[] = "usage: oxe FILE | oxe -e TEXT | oxe - | oxe --help\n";

class CommandLineDirectory : public oxe::test::ProgramDirectory {
 public:
  CommandLineDirectory() : oxe::test::ProgramDirectory("oxe_command_line") {}
  Outcome Run(const std::vector<std::string>& arguments, const std::string& input = "") {
    return oxe::test::ProgramDirectory::Run(OXE_RUNNER, arguments, path(), input);
  }
};

struct CommandLineCase {
  const char* what;
  std::vector<std::string> arguments;
  const char* input;  // standard input
  int exitCode;
  const char* out;
  std::string err;
};

void Expect(const Outcome& outcome, const CommandLineCase& c) {
  EXPECT_EQ(outcome.exitCode, c.exitCode);
  EXPECT_EQ(outcome.out, c.out);
  EXPECT_EQ(outcome.err, c.err);
}

TEST(OxeCommandLine, HelpGoesToStandardOutput) {
  CommandLineDirectory dir;
  const Outcome outcome = dir.Run({"--help"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.err, "");
  // The usage first, then every option and every variable the runner reads.
  EXPECT_EQ(outcome.out.substr(0, sizeof kUsage - 1), kUsage);
  for (const char* part : {"\n  FILE ", "\n  -e TEXT ", "\n  - ", "\n  --help ", "\nEnvironment:\n",
                           "\n  OXE_MEM_MAX ", "\n  OXE_TEST_STRESS ", "\nExit status: "})
    EXPECT_NE(outcome.out.find(part), std::string::npos) << part;
}

TEST(OxeCommandLine, OptionsAndStandardInput) {
  const CommandLineCase cases[] = {
      {"a program on standard input after -", {"-"}, "x = 6;\ndisp(x * 7)\n", 0, "        42\n", ""},
      {"a program on standard input without arguments", {}, "disp('piped')\n", 0, "piped\n", ""},
      {"a byte-order mark before a program on standard input", {"-"}, "\xEF\xBB\xBF" "disp(1)", 0,
       "         1\n", ""},
      {"an error in a program on standard input names no file", {"-"}, "disp(1)\nerror('boom')\n",
       1, "         1\n", "boom (2)\n"},
      {"an empty standard input", {"-"}, "", 0, "", ""},
      // The program used the input up: nothing is left to resume it.
      {"a program from standard input stopped for debugging is abandoned", {"-"},
       "disp(1)\ndbpause\ndisp(2)\n", 1, "         1\n", ""},
      {"-e still runs its text", {"-e", "disp(2)"}, "disp(3)", 0, "         2\n", ""},
      {"an unknown option", {"-x"}, "", 2, "", std::string("oxe: unknown option '-x'\n") + kUsage},
      {"an unknown long option", {"--verbose", "main.oxe"}, "", 2, "",
       std::string("oxe: unknown option '--verbose'\n") + kUsage},
      {"-e without its text", {"-e"}, "", 2, "", std::string("oxe: -e needs the program text\n") + kUsage},
      {"two files", {"a.oxe", "b.oxe"}, "", 2, "", std::string("oxe: too many arguments\n") + kUsage},
      {"- with a file", {"-", "a.oxe"}, "", 2, "", std::string("oxe: too many arguments\n") + kUsage},
      {"--help with more", {"--help", "a.oxe"}, "", 2, "",
       std::string("oxe: --help takes no argument\n") + kUsage},
      {"a file that is not there", {"nosuchfile.oxe"}, "", 2, "", "oxe: cannot read nosuchfile.oxe\n"},
      {"a directory for a file", {"."}, "", 2, "", "oxe: cannot read .\n"},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.what);
    CommandLineDirectory dir;
    Expect(dir.Run(c.arguments, c.input), c);
  }
}

TEST(OxeCommandLine, NoArgumentsOnATerminalShowTheUsage) {
  // A terminal on standard input would have the runner wait for a whole
  // program; it answers with the usage instead.
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0)
    GTEST_SKIP() << "no pseudo-terminal";
  const std::string device = ::ptsname(terminal);
  CommandLineDirectory dir;
  const Outcome outcome = dir.RunReading(OXE_RUNNER, {}, dir.path(), device);
  ::close(terminal);
  Expect(outcome, {"", {}, "", 2, "", std::string("oxe: no program given\n") + kUsage});
}

// A program in a file of its own: its errors come after the file's name,
// the name as the command line gave it.
struct FileCase {
  const char* what;
  const char* main;
  int exitCode;
  const char* out;
  const char* err;
};

TEST(OxeCommandLine, AnErrorOfAFileProgramNamesTheFile) {
  const FileCase cases[] = {
      {"an error raised by the program", "disp(1)\nerror('boom')\ndisp(2)", 1, "         1\n",
       "main.oxe: boom (2)\n"},
      {"an error with an identifier and a format", "error('My:id', 'custom %d', 5)", 1, "",
       "main.oxe: custom 5 'error'\n"},
      {"a run-time error inside a function file", "x = 1;\ny = half(x)", 1, "",
       "main.oxe: Undefined function 'nosuch' (half;2)\n"},
      {"a traceback names the file once",
       "x = 1;\nfunction g()\n  y = [1 2];\n  y(3)\nendfunction\nfunction f()\n  g();\n"
       "endfunction\nf()",
       1, "", "main.oxe: Index out of range (3) for variable 'y' (_cli/g;4)\n-> _cli/f;7\n"},
      {"the program's own writes on descriptor 2 are its own",
       "fprintf(2, 'note\\n');\nerror('late')", 1, "", "note\nmain.oxe: late (2)\n"},
      {"a caught error prints nothing", "try\n  error('inner')\ncatch\n  disp('caught')\nend", 0,
       "caught\n", ""},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    CommandLineDirectory dir;
    dir.Write("half.oxe", "function y = half(x)\n  y = nosuch(x) / 2;\n");
    dir.Write("main.oxe", c.main);
    const Outcome outcome = dir.Run({"main.oxe"});
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
  }
}

TEST(OxeCommandLine, ACompileErrorOfAFileProgramNamesTheFile) {
  // The message's location is the compiler's: only its start is fixed here.
  for (const char* text : {"x = 1 +", "disp(1)\ny = [1 2", "if 1\n  disp(2)\n"}) {
    SCOPED_TRACE(text);
    CommandLineDirectory dir;
    std::filesystem::create_directory(dir.path() / "sub");
    dir.Write("sub/prog.oxe", text);
    const Outcome outcome = dir.Run({"sub/prog.oxe"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.out, "");
    const std::string prefix = "sub/prog.oxe: ";
    EXPECT_EQ(outcome.err.rfind(prefix, 0), 0u) << outcome.err;
    // Named once, on the message's one line.
    EXPECT_EQ(outcome.err.find("prog.oxe", prefix.size()), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
  }
}

// OXE_MEM_MAX for the runners started while it lives.
class MemoryLimit {
 public:
  explicit MemoryLimit(const char* bytes) { ::setenv("OXE_MEM_MAX", bytes, 1); }
  ~MemoryLimit() { ::unsetenv("OXE_MEM_MAX"); }
};

const char kLimitLine[] =
    "oxe: the memory block stopped at OXE_MEM_MAX=3000000 bytes; raise OXE_MEM_MAX (at most "
    "2147483647) for more room\n";

TEST(OxeCommandLine, TheLimitOfTheBlockIsNamedAfterTheError) {
  const MemoryLimit limit("3000000");
  const std::string line = kLimitLine;
  const CommandLineCase cases[] = {
      {"a value larger than the limit", {"-e", "disp(0); x = zeros(1000); disp(1)"}, "", 1,
       "         0\n", "Data stack overflow 'zeros'\n" + line},
      {"a caught lack of room says nothing", {"-e", "try, x = zeros(1000); catch, disp(2), end"}, "",
       0, "         2\n", ""},
      {"another error after a caught lack of room",
       {"-e", "try, x = zeros(1000); catch, end, error('later')"}, "", 1, "", "later\n"},
      {"a second lack of room after a caught one",
       {"-e", "try, x = zeros(1000); catch, end, y = repmat('a', 1, 2e6);"}, "", 1, "",
       "Data stack overflow 'repmat'\n" + line},
      {"a program within the limit says nothing", {"-e", "x = zeros(100); disp(size(x, 1))"}, "", 0,
       "       100\n", ""},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.what);
    CommandLineDirectory dir;
    Expect(dir.Run(c.arguments, c.input), c);
  }
}

TEST(OxeCommandLine, TheLimitFollowsTheNameOfAFileProgramAndItsError) {
  const MemoryLimit limit("3000000");
  CommandLineDirectory dir;
  dir.Write("main.oxe", "x = zeros(1000);");
  const Outcome outcome = dir.Run({"main.oxe"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, std::string("main.oxe: Data stack overflow 'zeros'\n") + kLimitLine);
}

TEST(OxeCommandLine, TheLimitIsNamedAfterATraceback) {
  // The recursion runs out of room deep down: the whole report comes first.
  const MemoryLimit limit("3000000");
  CommandLineDirectory dir;
  const Outcome outcome =
      dir.Run({"-e", "function down(n)\n  down(n + 1);\nendfunction\ndown(1)"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "");
  // Which area runs out first, the frames' stack (at a push, or at the load
  // of the argument that follows it) or the variables' heap, depends on how
  // the block grew on the way (stress mode grows it from the smallest size).
  const bool stackFirst = outcome.err.rfind("Stack overflow (_cli/down;2)\n-> _cli/down;2\n", 0) == 0;
  const bool loadFirst =
      outcome.err.rfind("Stack overflow for variable 'n' (_cli/down;2)\n-> _cli/down;2\n", 0) == 0;
  const bool heapFirst = outcome.err.rfind("Variable overflow (_cli/down;2)\n-> _cli/down;2\n", 0) == 0;
  EXPECT_TRUE(stackFirst || loadFirst || heapFirst) << outcome.err;
  const std::string tail = std::string(" recursive calls\n") + kLimitLine;
  ASSERT_GE(outcome.err.size(), tail.size());
  EXPECT_EQ(outcome.err.substr(outcome.err.size() - tail.size()), tail) << outcome.err;
}

}  // namespace
