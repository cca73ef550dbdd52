// Files that are no regular files, named as the application, by a data file
// or as the text an import item reads: refused at once. A FIFO without a
// writer held the open for ever, and a break could not end it; each run
// here is bounded by a timeout so that such a wait fails the test instead
// of hanging it.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using oxe::test::ProgramDirectory;
using Outcome = oxe::test::RunnerOutcome;

// Seconds a run may take before it counts as hanging (stress mode and the
// sanitizers included); a run that does not end then is killed.
constexpr const char* kPatience = "60";
constexpr const char* kGrace = "10";
constexpr int kTimedOut = 124;  // the status `timeout` gives a run it ended
constexpr int kKilled = 128 + 9;

constexpr char kImportApp[] = R"(title "import"
variable a
init a = 0
import "matrix" a = _xdata
)";

TEST(VzrunSpecialFiles, AFifoOrADeviceIsRefusedWithoutWaitingForAWriter) {
  ProgramDirectory dir("vzrun_fifo");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.vz").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir.path() / "paste.txt").c_str(), 0600), 0);
  dir.Write("d.vzd", "%VZ fifo.vz\n");
  dir.Write("import.vz", kImportApp);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"fifo.vz"}, 2, "vzrun: cannot read 'fifo.vz'\n"},
      {{"/dev/zero"}, 2, "vzrun: cannot read '/dev/zero'\n"},
      {{"d.vzd"}, 1, "vzrun: Source code not found\n"},
      {{"import.vz", "--paste", "matrix", "paste.txt"}, 1, "vzrun: cannot read 'paste.txt'\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"-k", kGrace, kPatience, VZRUN};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = dir.Run("/usr/bin/timeout", args, dir.path());
    ASSERT_TRUE(run.exitCode != kTimedOut && run.exitCode != kKilled) << c.args[0] << " is still being opened";
    EXPECT_EQ(run.exitCode, c.status) << c.args[0];
    EXPECT_EQ(run.err, c.err) << c.args[0];
    EXPECT_EQ(run.out, "") << c.args[0];
  }
}

}  // namespace
