// The packager and the packed program run as processes: an application is
// started once by vzpack, and its packed program restores it without
// starting it again and draws what vzrun draws for its text; a packed
// program whose image is damaged says so and fails.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

const char kPackedCounter[] =
    "title \"Counter\"\n"
    "variable k\n"
    "functions {@\n"
    "function k = first\n"
    "  fprintf('init\\n'); k = 1;\n"
    "function show(k)\n"
    "  scale([0 5 0 5]);\n"
    "  plot(k, k, 'ro', 1);\n"
    "@}\n"
    "init k = first\n"
    "restore fprintf('restore %d\\n', k)\n"
    "figure \"Point\"\n"
    "draw show(k)\n"
    "keydown \"right\" k = k + 1\n";

// With --window the image follows the window's runtime, which restores it
// and paints it (the benchmark's variable ends it after that first paint).
TEST(Vzpack, WindowPacksAfterTheWindowRuntime) {
  oxe::test::ProgramDirectory dir("vzpack-window");
  dir.Write("counter.vz", kPackedCounter);
  const Outcome packed = dir.Run(VZPACK, {"counter.vz", "-o", "counter", "--window"}, dir.path());
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  const std::string runtime = oxe::test::ReadWholeFile(VZRUNTIME);
  const std::string program = oxe::test::ReadWholeFile(dir.path() / "counter");
  ASSERT_GT(program.size(), runtime.size());
  EXPECT_EQ(program.compare(0, runtime.size(), runtime), 0);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("VZ_EXIT_AFTER_FIRST_PAINT", "1", 1);
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  // The runtime registers its file types at its start: here, not at home.
  setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  const Outcome run = dir.Run((dir.path() / "counter").c_str(), {}, dir.path());
  unsetenv("VZ_EXIT_AFTER_FIRST_PAINT");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "applications" / "Vizimath.VZFile.desktop"));
}

TEST(Vzpack, ThePackedProgramRestoresTheStartedApplicationAndDrawsAsVzrunDoes) {
  oxe::test::ProgramDirectory dir("vzpack");
  dir.Write("counter.vz", kPackedCounter);
  const Outcome packed = dir.Run(VZPACK, {"counter.vz", "-o", "counter", "--about", "A counter"}, dir.path());
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  // The application starts in the packager, and its restore handler runs
  // after the save.
  EXPECT_EQ(packed.out, "init\nrestore 1\n");
  const std::filesystem::path program = dir.path() / "counter";
  EXPECT_NE(std::filesystem::status(program).permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::none);

  const std::vector<std::string> options = {"--key", "right", "--png", "pictures", "--dump-figures"};
  const Outcome run = dir.Run(program.c_str(), options, dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> fromText = options;
  fromText.insert(fromText.begin(), "counter.vz");
  fromText[4] = "text-pictures";
  const Outcome text = dir.Run(VZRUN, fromText, dir.path());
  ASSERT_EQ(text.exitCode, 0) << text.err;
  // Not started again: no init; the figures are the text's.
  EXPECT_EQ(run.out.rfind("restore 1\n", 0), 0u) << run.out;
  EXPECT_EQ(run.out.substr(std::strlen("restore 1\n")), text.out.substr(std::strlen("init\n")));
  const std::string picture = oxe::test::ReadWholeFile(dir.path() / "pictures" / "counter.png");
  EXPECT_FALSE(picture.empty());
  EXPECT_EQ(picture, oxe::test::ReadWholeFile(dir.path() / "text-pictures" / "counter.png"));

  // The image's first field damaged: a message and status 1.
  std::string bytes = oxe::test::ReadWholeFile(program);
  uint32_t offset = 0;
  std::memcpy(&offset, bytes.data() + bytes.size() - 4, 4);
  bytes[offset + 8] = static_cast<char>(bytes[offset + 8] ^ 0x55);
  std::ofstream(dir.path() / "damaged", std::ios::binary) << bytes;
  std::filesystem::permissions(dir.path() / "damaged", std::filesystem::perms::owner_all);
  const Outcome damaged = dir.Run((dir.path() / "damaged").c_str(), {}, dir.path());
  EXPECT_EQ(damaged.exitCode, 1);
  EXPECT_EQ(damaged.out, "");
  EXPECT_EQ(damaged.err.rfind("vzrun: no application could be restored from this executable: ", 0), 0u)
      << damaged.err;
}

TEST(Vzpack, ItsCommandLineIsChecked) {
  oxe::test::ProgramDirectory dir("vzpack");
  const char kUsage[] = "usage: vzpack APP.vz -o OUT [--memory BYTES] [--about TEXT] [--window]\n";
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    std::string err;
  } cases[] = {
      {{}, 2, std::string("vzpack: no application given\n") + kUsage},
      {{"app.vz"}, 2, std::string("vzpack: no output given (-o OUT)\n") + kUsage},
      {{"app.vz", "-o", "out", "--memory", "12"}, 2,
       std::string("vzpack: not a block size in bytes (8 MiB to 128 MiB): '12'\n") + kUsage},
      // Above vzrun's largest block, which runs the packed program.
      {{"app.vz", "-o", "out", "--memory", "500000000"}, 2,
       std::string("vzpack: not a block size in bytes (8 MiB to 128 MiB): '500000000'\n") + kUsage},
      {{"app.vz", "-o", "out", "--memory", "134217729"}, 2,
       std::string("vzpack: not a block size in bytes (8 MiB to 128 MiB): '134217729'\n") + kUsage},
      {{"missing.vz", "-o", "out"}, 2, "vzpack: cannot read 'missing.vz'\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = dir.Run(VZPACK, c.arguments, dir.path());
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    EXPECT_EQ(outcome.err, c.err);
  }
}

// The largest block allowed packs.
TEST(Vzpack, TheLargestBlockIsVzrunsOwn) {
  oxe::test::ProgramDirectory dir("vzpack");
  dir.Write("counter.vz", kPackedCounter);
  const Outcome packed = dir.Run(VZPACK, {"counter.vz", "-o", "counter", "--memory", "134217728"}, dir.path());
  EXPECT_EQ(packed.exitCode, 0) << packed.err;
}

// The output is opened for writing before anything is copied: an output
// that is the application under any name would be lost, and so would the
// runtime. The file stays as it was.
TEST(Vzpack, AnOutputThatIsTheInputIsRefused) {
  oxe::test::ProgramDirectory dir("vzpack");
  dir.Write("counter.vz", kPackedCounter);
  std::filesystem::create_symlink("counter.vz", dir.path() / "link.vz");
  std::filesystem::create_hard_link(dir.path() / "counter.vz", dir.path() / "hard.vz");
  std::filesystem::create_directory(dir.path() / "sub");
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"counter.vz", "-o", "counter.vz"}, "vzpack: the output 'counter.vz' is the application 'counter.vz' itself\n"},
      {{"counter.vz", "-o", "./sub/../counter.vz"},
       "vzpack: the output './sub/../counter.vz' is the application 'counter.vz' itself\n"},
      {{"counter.vz", "-o", "link.vz"}, "vzpack: the output 'link.vz' is the application 'counter.vz' itself\n"},
      {{"link.vz", "-o", "hard.vz"}, "vzpack: the output 'hard.vz' is the application 'link.vz' itself\n"},
      {{"counter.vz", "-o", "bin/vzrun"}, "vzpack: the output 'bin/vzrun' is the runtime itself\n"},
      {{"counter.vz", "-o", "bin/vzruntime", "--window"},
       "vzpack: the output 'bin/vzruntime' is the runtime itself\n"},
  };
  // Copies, so that a packager that overwrote its runtime spoils no other test.
  std::filesystem::create_directory(dir.path() / "bin");
  for (const char* program : {VZPACK, VZRUN, VZRUNTIME})
    std::filesystem::copy_file(program, dir.path() / "bin" / std::filesystem::path(program).filename());
  const std::string packager = (dir.path() / "bin" / "vzpack").string();
  for (const auto& c : cases) {
    const Outcome outcome = dir.Run(packager.c_str(), c.arguments, dir.path());
    EXPECT_EQ(outcome.exitCode, 2) << c.arguments[2];
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "") << c.arguments[2];
  }
  EXPECT_EQ(oxe::test::ReadWholeFile(dir.path() / "counter.vz"), kPackedCounter);
}

}  // namespace
