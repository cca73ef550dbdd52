// The host's builtins and hooks as programs see them, through the headless
// runtime's command line and through the plain runner: hasfeature, the
// environment, the clock functions, launchurl and the file dialogs without
// windows, quit, the "=lapack" records behind the operators, library files
// read beside the application, the growth of the block and its limit, and
// an interrupt.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "builtins/lapack/lapack_partings.h"
#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

// One program text and what running it must give. The structure only borrows its strings, so a row
// built from std::string objects is valid only while those live unchanged.
struct HostCase {
  const char* what;
  const char* text;
  int exitCode;
  const char* out;
  // Must not be null, since it goes straight to std::string::find. An empty text matches
  // everything and leaves standard error unchecked.
  const char* errContains;
  const char* errLacks = nullptr;  // a text standard error must not hold
};

// Runs one text with -e in a directory made for this run alone, so rows share no files through it.
Outcome RunText(const char* runner, const std::string& text) {
  oxe::test::ProgramDirectory dir("vzrun_host");
  return dir.Run(runner, {"-e", text}, dir.path());
}

// Takes a pointer and a count so that tables of different lengths can share it. The checks are
// EXPECTs: a failing row is reported under its name and the rows after it still run.
void CheckCases(const char* runner, const HostCase* cases, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    const HostCase& c = cases[k];
    const Outcome outcome = RunText(runner, c.text);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what << "\n" << outcome.err;
    // Standard output must match whole, while standard error is only searched, because growth
    // lines or other notes may stand beside the expected message.
    EXPECT_EQ(outcome.out, c.out) << c.what;
    EXPECT_NE(outcome.err.find(c.errContains), std::string::npos) << c.what << "\n" << outcome.err;
    // Needed where silence is the point: a refused launchurl must answer 0 and also write no
    // "launchurl:" line, which errContains cannot express.
    if (c.errLacks != nullptr) {
      EXPECT_EQ(outcome.err.find(c.errLacks), std::string::npos) << c.what;
    }
  }
}

// What both runners have: the host's builtin libraries and the file library.
const HostCase kBothRunners[] = {
    {"the libraries a program can ask for",
     "fprintf('%d %d %d %d\\n', hasfeature('fileio'), hasfeature(''), hasfeature('nosuchlib'), "
     "hasfeature('FILEIO'))",
     0, "1 0 0 0\n", ""},
    {"hasfeature wants a string", "hasfeature(3)", 1, "", "hasfeature"},
    {"getenv of a variable, of a missing one and of the empty name",
     "disp(['[' getenv('VZRUN_HOST_TEST') '] [' getenv('VZRUN_HOST_MISSING') '] [' getenv('') ']'])", 0,
     "[a value] [] []\n", ""},
    {"getenv wants a string", "getenv(1)", 1, "", "getenv"},
    {"setenv is not supported", "setenv('A', 'b')", 1, "", "Not supported"},
    {"unsetenv is not supported", "unsetenv('A')", 1, "", "Not supported"},
    {"setenv whatever its arguments", "setenv(1, 2)", 1, "", "Not supported"},
    {"toc after tic", "tic; t = toc; fprintf('%d\\n', t >= 0 && t < 5)", 0, "1\n", ""},
    {"toc without tic counts from the start", "t = toc; fprintf('%d\\n', t > 0 && t < 60)", 0, "1\n", ""},
    {"tic starts again", "tic; a = toc; tic; b = toc; fprintf('%d\\n', b < a + 1)", 0, "1\n", ""},
    {"launchurl of an accepted URL",
     "b = launchurl('http://example.org/a b'); fprintf('%d %s\\n', b, class(b))", 0, "1 logical\n",
     "launchurl: http://example.org/a b\n"},
    {"launchurl as a statement", "launchurl('mailto:someone@example.org')", 0, "",
     "launchurl: mailto:someone@example.org\n"},
    {"launchurl refuses other beginnings, upper case included",
     "fprintf('%d %d %d\\n', launchurl('HTTP://example.org'), launchurl('HTTPS://example.org'), "
     "launchurl('javascript:x'))",
     0, "0 0 0\n", "", "launchurl:"},
    {"launchurl of a secure web address", "disp(launchurl('https://example.org/?q=1&r=2'))", 0, "true\n",
     "launchurl: https://example.org/?q=1&r=2\n"},
    {"launchurl refuses a file URL naming a program",
     "fprintf('%d %d\\n', launchurl('file:///bin/sh'), launchurl('file:///bin/%73h'))", 0, "0 0\n", "",
     "launchurl:"},
    {"launchurl of a file URL naming a directory", "disp(launchurl('file:///tmp'))", 0, "true\n",
     "launchurl: file:///tmp\n"},
    {"launchurl wants a string", "launchurl(42)", 1, "", "Wrong type"},
    {"the file dialogs answer nothing without windows",
     "disp(['[' getfile() '] [' getfile('Open', ['text/html' char(10) 'image/gif']) '] [' "
     "putfile('Save', 'a.txt') ']'])",
     0, "[] [] []\n", ""},
    {"getfile wants string arguments", "getfile(1)", 1, "", "getfile"},
    // The runtime's operators are the LAPACK records, which the machine
    // runs itself on two real scalars, replayed loops included.
    {"scalar loops of the three operators answer alike",
     "s = 1; t = 1; u = 1; k = 0; for i = 1:100000, s = s * 1.0000001; t = t / 1.0000001; u = 1.0000001 \\ u; "
     "end; while s > 1, s = s / 1.5; k = k + 1; end; "
     "fprintf('%.17g %.17g %.17g %.17g %d %d\\n', s, t, u, s * t, k, 3/10 == 0.3)",
     0, "0.6733667777233604 0.99004983423842607 0.99004983423842607 0.66666666666667607 1 1\n", ""},
};

// Both variables are settled in this process before a runner starts, because the getenv row
// expects the child to see them. Unsetting the second keeps a value from the tester's own
// environment out of the answer.
TEST(HostBuiltins, ThroughBothRunners) {
  ::setenv("VZRUN_HOST_TEST", "a value", 1);
  ::unsetenv("VZRUN_HOST_MISSING");
  CheckCases(VZRUN, kBothRunners, std::size(kBothRunners));
  // The same rows must pass unchanged here, so an answer that only vzrun gives belongs in the
  // runtime's own table.
  CheckCases(OXE_RUNNER, kBothRunners, std::size(kBothRunners));
}

// clock: its fields are those of the local time now, the seconds with
// their fraction.
TEST(HostBuiltins, ClockReadsTheLocalTime) {
  for (const char* runner : {VZRUN, OXE_RUNNER}) {
    // The time is taken before and after the run, since the program reads its clock at some
    // unknown moment between the two.
    const std::time_t before = std::time(nullptr);
    const Outcome outcome =
        RunText(runner, "c = clock; fprintf('%d %d %d %d %d %d %.6f\\n', size(c, 2), c(1:5), c(6))");
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    int columns = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = -1;
    // All seven fields must convert; the first is the number of columns, then come the five whole
    // fields and the seconds with their fraction.
    ASSERT_EQ(std::sscanf(outcome.out.c_str(), "%d %d %d %d %d %d %lf", &columns, &year, &month, &day, &hour, &minute,
                          &second),
              7)
        << outcome.out;
    EXPECT_EQ(columns, 6);
    std::tm local{};
    bool matched = false;
    // Tries each second from before to after, both ends included, and compares all fields against
    // one candidate at a time. If the run goes from 12:00:59 to 12:01:01, three candidates are
    // tried, so a minute or a day that turns over meanwhile does no harm.
    for (std::time_t t = before; t <= after && !matched; ++t) {
      localtime_r(&t, &local);
      // tm_year counts from 1900 and tm_mon from 0, hence the additions. The cast drops the
      // fraction, so 41.25 is compared as 41.
      matched = year == local.tm_year + 1900 && month == local.tm_mon + 1 && day == local.tm_mday &&
                hour == local.tm_hour && minute == local.tm_min && static_cast<int>(second) == local.tm_sec;
    }
    EXPECT_TRUE(matched) << outcome.out;
    EXPECT_GE(second, 0);
    // The bound is 61 and not 60 because a leap second may be numbered 60.
    EXPECT_LT(second, 61);
  }
}

// Only the runtime has the host table: quit, the "=lapack" records.
const HostCase kRuntimeOnly[] = {
    {"the runtime's libraries", "fprintf('%d %d\\n', hasfeature('lapack'), hasfeature('fileio'))", 0, "1 1\n", ""},
    {"quit ends the run after the current event", "fprintf('1\\n'); quit; fprintf('2\\n')", 0, "1\n2\n", ""},
    {"quit ends it successfully after an error", "quit; error('late')", 0, "", "late"},
    {"the operators through the lapack records, scalar and not",
     "z = (1 + 2i) * (3 - 1i); fprintf('%g %g %g\\n', 6 * 7, 6 / 4, 4 \\ 6); fprintf('%g ', [1 2; 3 4] * [1; 1], "
     "[2 0; 0 4] \\ [2; 4], [2 4] / [1 2], real(z), imag(z)); fprintf('\\n')",
     0, "42 1.5 1.5\n3 7 1 1 2 5 5 \n", ""},
    {"a product of two N-d arrays is element by element", "disp(size(ones(2, 2, 2) * (ones(2, 2, 2) + 1)))", 0,
     "         2         2         2\n", ""},
    {"a division by zero and a NaN keep their answers", "fprintf('%g %g %g\\n', 1 / 0, 0 \\ 1, NaN * 2)", 0,
     "inf inf nan\n", ""},
    {"the records of the core's builtins and library",
     "fprintf('%g %g %g %g\\n', inv(4), det([2 0; 0 3]), rank(magic(4)), chol(4))", 0, "0.25 6 3 2\n", ""},
    {"rcond comes from the LAPACK builtins", "fprintf('%g\\n', rcond(2))", 0, "1\n", ""},
    {"so do the singular-value, eigenvalue and Schur builtins, qz among them",
     "[AA, BB] = qz(2, 4); [X, e] = sqrtm(4); fprintf('%g ', AA, BB, X, e == 2^-52, eig([2 0; 0 3]), svd(3)); "
     "fprintf('\\n')",
     0, "2 4 2 1 2 3 3 \n", ""},
    {"the block grows with a message", "x = zeros(1, 2e6); fprintf('%d\\n', numel(x))", 0, "2000000\n",
     "VZ memory expanded to "},
    {"and stops at 128 MiB", "x = zeros(1, 3e7); disp(1)", 1, "",
     "VZ memory expanded to 128.0 MB\nvzrun: Data stack overflow\n"},
};

// The quit rows show that the rest of the text still runs, and that an error after quit is
// reported but leaves status 0. The last two rows lie on either side of the limit: 2e6 numbers of
// 8 bytes are 16 million bytes and fit after growing, while 3e7 are 240 million, more than 128
// MiB, so the run fails before disp(1).
TEST(HostBuiltins, ThroughTheRuntime) { CheckCases(VZRUN, kRuntimeOnly, std::size(kRuntimeOnly)); }

// Both runners give the LAPACK builtins' answers where they part from the
// core's (each case beside the core's answer in the library's tests): all
// run as one text.
TEST(HostBuiltins, LapackAnswersInBothRunners) {
  // Three strings grow side by side in table order: the program, the output expected of it, and
  // the names of the rows. The expected outputs are joined with nothing between them, so each must
  // carry its own line ends.
  std::string text, lapack, rows;
  for (const oxe::test::Parting& p : oxe::test::kLapackPartings) {
    text += std::string(p.text) + "\n";
    lapack += p.lapack;
    rows += std::string(p.what) + "\n";
  }
  // A mismatch shows up in the output of the joined text and not in a single row, so the names are
  // attached to each failure reported until the test ends.
  SCOPED_TRACE("the rows, one a line:\n" + rows);
  // Built after the loop because it keeps pointers into text and lapack; appending to either
  // string later could leave them dangling.
  const HostCase kLapackAnswers[] = {{"the LAPACK answers", text.c_str(), 0, lapack.c_str(), ""}};
  CheckCases(VZRUN, kLapackAnswers, std::size(kLapackAnswers));
  CheckCases(OXE_RUNNER, kLapackAnswers, std::size(kLapackAnswers));
}

// quit lets the remaining init statements finish, so "after" is still printed, but the -e text
// that would follow never runs and no 5 appears.
TEST(HostBuiltins, QuitInAnApplicationEndsBeforeTheCommandLine) {
  oxe::test::ProgramDirectory dir("vzrun_host");
  dir.Write("app.vz", "init fprintf('init\\n')\ninit quit\ninit fprintf('after\\n')\n");
  const Outcome outcome = dir.Run(VZRUN, {"app.vz", "-e", "disp(5)"}, dir.path());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "init\nafter\n");
}

// Library files are read from the application's directory, whatever the
// current one.
TEST(HostBuiltins, LibrariesBesideTheApplication) {
  // The program runs from the parent of app, where no library lies, so twice.oxl can be found only
  // by way of the application's own directory. f(21) answers 42 only if the library's function was
  // really called.
  oxe::test::ProgramDirectory dir("vzrun_host");
  std::filesystem::create_directory(dir.path() / "app");
  dir.Write("app/app.vz", "functions {@\nuse twice\nfunction r = f(x)\n  r = twice(x);\n@}\n"
                         "init fprintf('%d\\n', f(21))\n");
  dir.Write("app/twice.oxl", "function r = twice(x)\n  r = 2 * x;\n");
  dir.Write("app/empty.oxl", "");
  const Outcome found = dir.Run(VZRUN, {"app/app.vz"}, dir.path());
  EXPECT_EQ(found.exitCode, 0) << found.err;
  EXPECT_EQ(found.out, "42\n");
  // Replaces the application but keeps the directory: empty.oxl exists there, yet a library file
  // with nothing in it is reported as not found.
  dir.Write("app/app.vz", "functions {@\nuse empty\n@}\n");
  const Outcome empty = dir.Run(VZRUN, {"app/app.vz"}, dir.path());
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_NE(empty.err.find("Library not found 'empty'"), std::string::npos) << empty.err;
}

// An interrupt stops the running code with the break message; what was
// written before is there already.
TEST(HostBuiltins, AnInterruptStopsTheRun) {
  // The process is spawned by hand because the test needs its pid while it is still running; a
  // finished Outcome would come too late for a signal.
  oxe::test::ProgramDirectory dir("vzrun_host");
  // Output goes to files so that this process can look at it while the child is in its loop.
  const std::string out = (dir.path() / "out").string(), err = (dir.path() / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string text = "fprintf('7\\n'); while true, end";
  // posix_spawn wants pointers to writable characters and a null pointer at the end. text is a
  // non-const string for that reason and must outlive the call.
  std::vector<char*> argv{const_cast<char*>(VZRUN), const_cast<char*>("-e"), text.data(), nullptr};
  pid_t pid = 0;
  // Has to stop the test on failure: pid would still be 0, and kill with 0 signals the whole
  // process group of the test itself.
  ASSERT_EQ(posix_spawn(&pid, VZRUN, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The line is written before the loop starts: wait for it, then interrupt.
  for (int k = 0; k < 500 && oxe::test::ReadWholeFile(out).empty(); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The wait above gives up after 500 rounds of 20 ms, about 10 seconds. This is an EXPECT so that
  // the signal and the waitpid below are still reached when the line never came, and the endless
  // loop is not left running.
  EXPECT_EQ(oxe::test::ReadWholeFile(out), "7\n");
  ::kill(pid, SIGINT);
  int status = 0;
  // Blocks until the child has ended, so its files are complete when they are read below.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // A process that SIGINT ends by default counts as signaled, not exited. Passing here means the
  // runner took the interrupt itself and left in its own way, and only then does WEXITSTATUS have
  // a meaning.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(oxe::test::ReadWholeFile(err).find("Execution halted"), std::string::npos)
      << oxe::test::ReadWholeFile(err);
}

}  // namespace
