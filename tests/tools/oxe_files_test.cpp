// The runner reads function files (NAME.oxe) and libraries (NAME.oxl) from
// the directory of the main file: each case writes its files to a fresh
// temporary directory, runs the built runner on main.oxe and compares what
// it printed and its exit status.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;
using Outcome = oxe::test::RunnerOutcome;

// Runs the runner on `file` from another directory, so that only the main
// file's directory can supply the files; or with -e from the program
// directory itself.
class FilesDirectory : public oxe::test::ProgramDirectory {
 public:
  FilesDirectory() : oxe::test::ProgramDirectory("oxe_files") {}
  Outcome Run(const std::vector<std::string>& arguments, bool fromProgramDirectory) {
    return oxe::test::ProgramDirectory::Run(OXE_RUNNER, arguments,
                                            fromProgramDirectory ? path() : fs::path("/"));
  }
};

std::string ReadAll(const fs::path& file) { return oxe::test::ReadWholeFile(file); }

const Files kLibrary = {
    {"sq.oxe", "function y = sq(x)\n  y = x * x;\n"},
    {"fact.oxe",
     "function r = fact(n)\n  if n <= 1\n    r = 1;\n  else\n    r = n * fact(n - 1);\n  end\n"},
    {"ping.oxe",
     "function r = ping(n)\n  if n <= 0\n    r = 0;\n  else\n    r = 1 + pong(n - 1);\n  end\n"},
    {"pong.oxe",
     "function r = pong(n)\n  if n <= 0\n    r = 0;\n  else\n    r = 10 + ping(n - 1);\n  end\n"},
    {"counts.oxe",
     "function [n, s] = counts(varargin)\n  n = length(varargin);\n  s = sq(n);\n"},
    {"mylib.oxl",
     "include parts\nfunction r = pub(x)\n  r = helper(x) + 1;\nprivate\n"
     "function r = helper(x)\n  r = x * 10;\n"},
    {"parts.oxl", "function r = included(x)\n  r = x + 100;\n"},
};

using Case = oxe::test::RunnerCase;

const Case kFileCases[] = {
    {"a function file called from the main file", "disp(sq(3))", 0, "         9\n", ""},
    {"a function file calling itself", "disp(fact(5))", 0, "       120\n", ""},
    {"function files calling each other", "disp(ping(3))", 0, "        12\n", ""},
    {"several outputs and varargin", "[n, s] = counts(7, 8, 9);\ndisp(n); disp(s)", 0,
     "         3\n         9\n", ""},
    {"a library with use and include", "use mylib\ndisp(pub(2)); disp(included(1))", 0,
     "        21\n       101\n", ""},
    {"a private function of a library is refused from outside", "use mylib\nhelper(2)", 1, "",
     "Undefined function 'helper'"},
    {"a missing function", "disp(1)\nnosuchfunction(2)", 1, "         1\n",
     "Undefined function 'nosuchfunction'"},
    {"a missing library", "use nosuchlibrary\ndisp(1)", 1, "", "Library not found 'nosuchlibrary'"},
    {"feval by name", "disp(feval('sq', 4))", 0, "        16\n", ""},
    {"feval of a builtin by name", "feval('disp', 5)", 0, "         5\n", ""},
    {"builtin by name", "builtin('disp', 6)", 0, "         6\n", ""},
    {"a name from a cell element", "c = {1, 'fact', 3};\ndisp(feval(c{2}, 4))", 0, "        24\n",
     ""},
    {"feval does not read outside the directory", "feval('../sq', 1)", 1, "", "Undefined function"},
    {"a path is no function name", "feval('/tmp/sq', 1)", 1, "", "Undefined function"},
};

TEST(OxeFiles, ProgramsSplitOverFiles) {
  for (const Case& c : kFileCases) {
    SCOPED_TRACE(c.what);
    FilesDirectory dir;
    for (const auto& [name, text] : kLibrary) dir.Write(name, text);
    dir.Write("main.oxe", c.main);
    const Outcome outcome = dir.Run({dir.MainPath()}, false);
    oxe::test::ExpectOutcome(outcome, c);
  }
}

TEST(OxeFiles, CommandTextReadsFilesOfTheCurrentDirectory) {
  FilesDirectory dir;
  for (const auto& [name, text] : kLibrary) dir.Write(name, text);
  const Outcome outcome = dir.Run({"-e", "use mylib\ndisp(sq(pub(1)))"}, true);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "       121\n");
}

// The runner is started in a working directory that holds `here`, on a
// main file in its subdirectory `programDirectory` that holds `beside`:
// function and library files are looked for in the current directory first,
// then beside the main file.
struct SearchCase {
  const char* what;
  Files here;
  const char* programDirectory;
  Files beside;
  const char* main;
  int exitCode;
  const char* out;
  const char* errContains;
};

const SearchCase kSearchCases[] = {
    {"a function file beside the main file", {}, "prog",
     {{"sq.oxe", "function y = sq(x)\n  y = x * x;\n"}}, "disp(sq(3))", 0, "         9\n", ""},
    {"a library beside the main file", {}, "prog",
     {{"lib.oxl", "function r = pub(x)\n  r = x + 1000;\n"}}, "use lib\ndisp(pub(1))", 0,
     "      1001\n", ""},
    {"a function file of the current directory", {{"sq.oxe", "function y = sq(x)\n  y = x * x;\n"}},
     "prog", {}, "disp(sq(4))", 0, "        16\n", ""},
    {"the current directory comes first for function files",
     {{"sq.oxe", "function y = sq(x)\n  y = -x;\n"}}, "prog",
     {{"sq.oxe", "function y = sq(x)\n  y = x * x;\n"}}, "disp(sq(3))", 0, "        -3\n", ""},
    {"the current directory comes first for libraries",
     {{"lib.oxl", "function r = pub(x)\n  r = x + 2000;\n"}}, "prog",
     {{"lib.oxl", "function r = pub(x)\n  r = x + 1000;\n"}}, "use lib\ndisp(pub(1))", 0,
     "      2001\n", ""},
    {"a function file beside the main file calls one of the current directory",
     {{"half.oxe", "function y = half(x)\n  y = x / 2;\n"}}, "prog",
     {{"sq.oxe", "function y = sq(x)\n  y = half(x) * x;\n"}}, "disp(sq(4))", 0, "         8\n",
     ""},
    {"a directory whose name holds a percent sign", {}, "p%fdir%%",
     {{"lib.oxl", "function r = pub(x)\n  r = x + 1000;\n"},
      {"sq.oxe", "function y = sq(x)\n  y = x * x;\n"}},
     "use lib\ndisp(pub(sq(2)))", 0, "      1004\n", ""},
    {"a directory whose name holds a semicolon keeps its function files", {}, "a;b",
     {{"sq.oxe", "function y = sq(x)\n  y = x * x;\n"}}, "disp(sq(5))", 0, "        25\n", ""},
    {"a function file in neither place", {}, "prog", {}, "disp(1)\nsq(2)", 1, "         1\n",
     "Undefined function 'sq'"},
};

TEST(OxeFiles, FilesAreLookedForInTheCurrentDirectoryThenBesideTheMainFile) {
  for (const SearchCase& c : kSearchCases) {
    SCOPED_TRACE(c.what);
    FilesDirectory dir;
    for (const auto& [name, text] : c.here) dir.Write(name, text);
    fs::create_directory(dir.path() / c.programDirectory);
    for (const auto& [name, text] : c.beside)
      dir.Write(std::string(c.programDirectory) + "/" + name, text);
    dir.Write(std::string(c.programDirectory) + "/main.oxe", c.main);
    const Outcome outcome = dir.Run({std::string(c.programDirectory) + "/main.oxe"}, true);
    oxe::test::ExpectOutcome(outcome, {c.what, c.main, c.exitCode, c.out, c.errContains});
  }
}

TEST(OxeFiles, AFileOutsideTheDirectoryIsNotAFunctionFile) {
  // sq.oxe lies in the parent directory only: nothing reaches it.
  FilesDirectory outer;
  outer.Write("sq.oxe", "function y = sq(x)\n  y = x;\n");
  FilesDirectory inner;
  inner.Write("main.oxe", "disp(sq(2))");
  const Outcome outcome = inner.Run({inner.MainPath()}, false);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("Undefined function 'sq'"), std::string::npos) << outcome.err;
}

TEST(OxeFiles, ALargeLibraryIsReadAfterTheBlockGrows) {
  // A library text larger than the first block: the read answers that it
  // does not fit, the runner grows the block and repeats.
  FilesDirectory dir;
  std::string big = "function r = big(x)\n  r = x + 1;\n";
  while (big.size() < (size_t{6} << 20)) big += "% padding padding padding padding padding padding\n";
  dir.Write("biglib.oxl", big);
  dir.Write("main.oxe", "use biglib\ndisp(big(1))");
  const Outcome outcome = dir.Run({dir.MainPath()}, false);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "         2\n");
}

TEST(OxeFiles, AFunctionGoesOnWhereItWasWhenTheCodeItCallsMovesTheCodeArea) {
  // Forty function files read while `chain` runs, inside its try block:
  // where the block is small (the stress run), the code area grows under
  // it and its function table with it, which moves all code. Its position,
  // its return position, its try handler's and the names of its locals
  // move along: it returns, catches and reports where it was.
  FilesDirectory dir;
  std::string chain = "function r = chain(n, fail)\n  r = 0;\n  try\n";
  for (int i = 1; i <= 40; ++i) {
    const std::string f = "f" + std::to_string(i);
    dir.Write(f + ".oxe", "function r = " + f + "(x)\n  r = x + " + std::to_string(i) +
                              ";\n  y = [r r r];\n  r = r + numel(y) - 3;\n");
    chain += "    r = r + " + f + "(n);\n";
  }
  chain += "    error('late %d', r);\n  catch\n    if fail, error('caught %d', r); end\n    r = -r;\n  end\n";
  dir.Write("chain.oxe", chain);
  dir.Write("main.oxe", "for k = 1:2, disp(chain(1, false)); end\nchain(2, true)");
  const Outcome outcome = dir.Run({dir.MainPath()}, false);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "      -860\n      -860\n");
  EXPECT_NE(outcome.err.find("caught 900 (chain;46)"), std::string::npos) << outcome.err;
}

TEST(OxeFiles, AMainTextOfTwentyThousandLinesCompiles) {
  // The whole main text is one command line, compiled at once: the runner
  // sizes its first block from the text.
  FilesDirectory dir;
  std::string text;
  for (int line = 0; line < 20000; ++line)
    text += "x" + std::to_string(line % 50) + " = " + std::to_string(line) + " + 1;\n";
  text += "disp(x1)\n";
  dir.Write("main.oxe", text);
  const Outcome outcome = dir.Run({dir.MainPath()}, false);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "     19952\n");
}

TEST(OxeFiles, ALibraryDeclaringItsCharacterSetIsConverted) {
  // The library is Latin-1: its byte E9 is one character, code 233.
  FilesDirectory dir;
  dir.Write("latin.oxl", "% charset=iso-8859-1\nfunction y = word()\n  y = 'caf\xE9';\n");
  dir.Write("main.oxe", "use latin\ndisp(double(word()))");
  const Outcome outcome = dir.Run({dir.MainPath()}, false);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "        99        97       102       233\n");
}

TEST(OxeFiles, ProgramsReadAndWriteFilesOfTheirOwn) {
  // Relative names are against the current directory; text mode writes
  // CR LF and reads it back as one line end.
  FilesDirectory dir;
  dir.Write("data.bin", std::string("\x01\x02\x03\x04", 4));
  const Outcome outcome = dir.Run(
      {"-e",
       "fd = fopen('notes.txt', 'wt'); fprintf(fd, 'one\\ntwo\\n'); fclose(fd);\n"
       "fd = fopen('notes.txt', 'rt'); a = fgetl(fd); b = fgetl(fd); fclose(fd);\n"
       "fd = fopen('data.bin'); x = fread(fd, [Inf 2]); fclose(fd);\n"
       "fprintf('%s %s %d %d %d', a, b, size(x), x(2, 1));"},
      true);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "one two 2 2 3");
  EXPECT_EQ(ReadAll(fs::path(dir.MainPath()).parent_path() / "notes.txt"), "one\r\ntwo\r\n");
}

// A compile error names the function file and the line where it was found,
// the function being compiled when it is first called; a bracket left open
// is named where it was opened.
TEST(OxeFiles, CompileErrorsAreLocatedInTheirFiles) {
  const Files files = {
      {"quote.oxe", "function quote()\nx = 'abc\n"},
      {"open.oxe", "function open()\ny = 1;\nx = [1 2\ny = 3\n"},
      {"badlib.oxl", "% a library\nfunction r = one()\nr = 1;\nuse 3x\n"},
  };
  const Case cases[] = {
      {"a string without its right quote", "disp(1)\nquote()", 1, "         1\n",
       "String without right quote (quote;2)"},
      {"a bracket left open in a function file", "disp(1)\nopen()", 1, "         1\n",
       "Unbounded language construct '[' (open;3)"},
      {"a bracket left open in the main file", "x = 1;\ny = [1 2\nz = 3\n", 1, "",
       "Unbounded language construct '[' (2)"},
      {"a bad line of a library", "disp(1)\nuse badlib\n", 1, "",
       "Bad library name in \"use\" statement (badlib;4)"},
      {"a bad line of the main file", "disp(1)\nuse 3x\n", 1, "",
       "Bad library name in \"use\" statement (2)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilesDirectory dir;
    for (const auto& [name, text] : files) dir.Write(name, text);
    dir.Write("main.oxe", c.main);
    oxe::test::ExpectOutcome(dir.Run({dir.MainPath()}, false), c);
  }
}

// Recursion through eval goes as deep as the block allows (8 MiB here) and
// ends in a lack of room: an error that a try catches, or that ends the
// program with exit status 1.
TEST(OxeFiles, RecursionThroughEvalEndsInAnError) {
  const char* deeper = "function r = deeper(n)\nr = eval('deeper(n + 1)');\n";
  const Case cases[] = {
      {"uncaught", "deeper(1)\ndisp(1)", 1, "", "overflow"},
      {"caught", "try\n  deeper(1)\ncatch\n  disp('caught')\nend", 0, "caught\n", ""},
  };
  setenv("OXE_MEM_MAX", "8388608", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilesDirectory dir;
    dir.Write("deeper.oxe", deeper);
    dir.Write("main.oxe", c.main);
    oxe::test::ExpectOutcome(dir.Run({dir.MainPath()}, false), c);
  }
  unsetenv("OXE_MEM_MAX");
}

}  // namespace
