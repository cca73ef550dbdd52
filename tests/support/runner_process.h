// Runs the built `oxe` runner as a separate process on files in a fresh
// temporary directory, with a given standard input, and collects what it
// wrote and its exit status. The runner's path comes from the test's
// OXE_RUNNER definition.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace oxe::test {

struct RunnerOutcome {
  int exitCode = -1;
  std::string out, err;
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ProgramDirectory {
 public:
  explicit ProgramDirectory(const char* prefix = "oxe_program") {
    std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    dir_ = made ? made : "/tmp";
  }
  ~ProgramDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  ProgramDirectory(const ProgramDirectory&) = delete;
  ProgramDirectory& operator=(const ProgramDirectory&) = delete;

  const std::filesystem::path& path() const { return dir_; }
  std::string MainPath() const { return (dir_ / "main.oxe").string(); }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  // Runs `runner` with `arguments` from the working directory `from`, with
  // `input` on standard input.
  RunnerOutcome Run(const char* runner, const std::vector<std::string>& arguments,
                    const std::filesystem::path& from, const std::string& input = "") {
    Write(".in", input);
    return RunReading(runner, arguments, from, dir_ / ".in");
  }

  // The same with standard input opened from `in` (a file or a device).
  RunnerOutcome RunReading(const char* runner, const std::vector<std::string>& arguments,
                           const std::filesystem::path& from, const std::filesystem::path& in) {
    const std::filesystem::path out = dir_ / ".out", err = dir_ / ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(from);
    std::vector<char*> argv{const_cast<char*>(runner)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, runner, &actions, nullptr, argv.data(), environ);
    std::filesystem::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    RunnerOutcome outcome;
    if (spawned != 0) return outcome;
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = ReadWholeFile(out);
    outcome.err = ReadWholeFile(err);
    return outcome;
  }

 private:
  std::filesystem::path dir_;
};

// A row of a runner table: the main text, the exit code, the exact
// standard output and a piece the standard error must contain.
struct RunnerCase {
  const char* what;
  const char* main;
  int exitCode;
  const char* out;
  const char* errContains;
};

inline void ExpectOutcome(const RunnerOutcome& outcome, const RunnerCase& c) {
  EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
  EXPECT_EQ(outcome.out, c.out);
  EXPECT_NE(outcome.err.find(c.errContains), std::string::npos) << outcome.err;
}

}  // namespace oxe::test
