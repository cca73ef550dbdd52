// The current-directory and listing builtins as OXE text over a temporary
// directory whose names hold spaces, quotes, ';' and '$(...)': names travel
// as data and never reach a shell.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/status.h"
#include "support/engine_builtins_table.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

// Runs the directory builtins as program text against a temporary tree that the fixture builds and
// removes for each test. WriteFile and Quoted prepare the tree and the literals, and Run executes
// a text in a new engine and returns its status and output. The current directory belongs to the
// process, so it carries over from one Run to the next and is restored at the end. Expected
// listings spell out the tree made in SetUp, so a change there affects several tests.
void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // An ASSERT needs a function returning void, and a failure here leaves this helper but not its
  // caller.
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// OXE single-quoted text for s.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  // A quote inside the text is doubled: it's becomes 'it''s'.
  for (char c : s) q += c == '\'' ? std::string("''") : std::string(1, c);
  return q + "'";
}

class DirectoryBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    start_ = cwd;
    // mkdtemp writes the chosen name over the XXXXXX, so this has to be a writable array.
    char pattern[] = "/tmp/oxe-dir-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    char real[PATH_MAX];
    // The current directory is reported with links resolved. Where /tmp is a link, comparisons
    // with the unresolved name would fail.
    ASSERT_NE(realpath(pattern, real), nullptr);
    root_ = real;
    WriteFile(root_ + "/a file.txt", "hello");
    WriteFile(root_ + "/it's.txt", "");
    WriteFile(root_ + "/semi;colon.dat", "abc");
    WriteFile(root_ + "/$(touch pwned)", "x");
    ASSERT_EQ(mkdir((root_ + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root_ + "/d;$(touch pwned)").c_str(), 0700), 0);
    WriteFile(root_ + "/sub/inner.txt", "12345678");
  }
  void TearDown() override {
    // Leaving the tree comes first, so that the process is not left in a removed directory, where
    // the next SetUp's getcwd would fail.
    ASSERT_EQ(chdir(start_.c_str()), 0);
    for (const char* name : {"/a file.txt", "/it's.txt", "/semi;colon.dat", "/$(touch pwned)",
                             "/sub/inner.txt"})
      std::remove((root_ + name).c_str());
    // rmdir takes empty directories only, so the files go first and the root goes last.
    rmdir((root_ + "/sub").c_str());
    rmdir((root_ + "/d;$(touch pwned)").c_str());
    rmdir(root_.c_str());
  }

  test::OxeOutcome Run(const std::string& text) {
    test::TestEngine engine;
    EXPECT_EQ(engine.Run([](InterpContext* x) {
      return AddExtensionTable(x, test::kEngineBuiltinsTable, false);
    }), kOk);
    test::OxeSession session(engine);
    return session.Run(text);
  }

  std::string start_, root_;
};

TEST_F(DirectoryBuiltins, ChangesAndShowsTheCurrentDirectory) {
  // cd() with a result shows nothing by itself, so disp prints the first line and the bare cd() at
  // the end prints the second.
  test::OxeOutcome run = Run("cd(" + Quoted(root_) + "); x = cd(); disp(x); cd()");
  EXPECT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(run.out, root_ + "\n" + root_ + "\n");

  // A name that would run a command in a shell is only a name here.
  const std::string odd = root_ + "/d;$(touch pwned)";
  run = Run("cd(" + Quoted(odd) + "); disp(cd())");
  EXPECT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(run.out, odd + "\n");
  struct stat info {};
  // A shell started by cd would have run in root_, where the first Run left the process; one
  // started afterwards would run in the odd directory. Both places are checked for the file.
  EXPECT_NE(stat((root_ + "/pwned").c_str(), &info), 0);
  EXPECT_NE(stat((root_ + "/d;$(touch pwned)/pwned").c_str(), &info), 0);
}

TEST_F(DirectoryBuiltins, RefusalsKeepTheDirectory) {
  ASSERT_EQ(chdir(root_.c_str()), 0);
  struct Case {
    std::string text;
    int status;
  };
  // The directory sub exists, so two of these cases would succeed if checked carelessly: cd with a
  // result must be refused before it changes directory, and a name cut at its NUL would be just
  // 'sub'.
  const Case cases[] = {
      {"cd(" + Quoted(root_ + "/missing") + ")", 309},
      {"cd(" + Quoted(root_ + "/a file.txt") + ")", 309},
      {"x = cd('sub')", kTooManyArgout},
      {"cd(5)", kWrongTypeBuiltin},
      {"cd(['sub' char(0)])", kBadArg},
      {"dir('*.none')", 309},
      {"dir(" + Quoted(root_ + "/missing/*") + ")", 309},
      {"x = dir(5)", kWrongTypeBuiltin},
  };
  for (const Case& c : cases) {
    const test::OxeOutcome run = Run(c.text);
    EXPECT_EQ(run.status, c.status) << c.text << "\n" << run.err;
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), root_) << c.text;
  }
}

TEST_F(DirectoryBuiltins, PrintsEntriesSortedByName) {
  ASSERT_EQ(chdir(root_.c_str()), 0);
  test::OxeOutcome run = Run("dir()");
  EXPECT_EQ(run.status, kOk) << run.err;
  // Files show their size, directories a slash and no size, and each line ends in a blank. Names
  // sort by byte value, so '$' (0x24) comes before the letters.
  EXPECT_EQ(run.out,
            "$(touch pwned) 1 \n"
            "a file.txt 5 \n"
            "d;$(touch pwned)/ \n"
            "it's.txt 0 \n"
            "semi;colon.dat 3 \n"
            "sub/ \n");
  run = Run("dir('*.txt')");
  EXPECT_EQ(run.out, "a file.txt 5 \nit's.txt 0 \n");
  run = Run("dir('sub/*')");
  // Names are listed without the sub/ of the pattern.
  EXPECT_EQ(run.out, "inner.txt 8 \n");
}

TEST_F(DirectoryBuiltins, ReturnsAStructureArray) {
  // The pattern is absolute, so no chdir is needed and the names still come back without their
  // path. Directories have an empty size, while the empty file has the number 0. A pattern
  // matching one entry gives a single structure, so t.name works without an index.
  const test::OxeOutcome run = Run(
      "s = dir(" + Quoted(root_ + "/*") + ");\n"
      "disp(size(s)), f = fieldnames(s); fprintf('%s ', f{:}); fprintf('\\n');\n"
      "for k = 1:numel(s), fprintf('%s|%d|%d|%d\\n', s(k).name, s(k).isdir, isempty(s(k).size), numel(s(k).altname)); end\n"
      "disp(s(2).size)\n"
      "t = dir(" + Quoted(root_ + "/it's.txt") + "); disp(t.name), disp(t.size)");
  EXPECT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(run.out,
            "         6         1\n"
            "name isdir size altname \n"
            "$(touch pwned)|0|0|0\n"
            "a file.txt|0|0|0\n"
            "d;$(touch pwned)|1|1|0\n"
            "it's.txt|0|0|0\n"
            "semi;colon.dat|0|0|0\n"
            "sub|1|1|0\n"
            "         5\n"
            "it's.txt\n"
            "         0\n");
}

}  // namespace
}  // namespace oxe
