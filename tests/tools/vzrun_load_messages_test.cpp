// What the headless runtime says when an application cannot be loaded or
// an item it names is not there: the message names what it is about (the
// word, the variable, the menu item, the library and its folder) or why a
// limit was reached, as the engine names what raised an error.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using oxe::test::ProgramDirectory;
using Outcome = oxe::test::RunnerOutcome;

// Standard error without what the block's growth writes (stress mode, and
// the loads that grow to the largest block before they give up).
std::string WithoutGrowth(const std::string& err) {
  std::istringstream lines(err);
  std::string out, line;
  while (std::getline(lines, line))
    if (line.rfind("VZ memory expanded", 0) != 0 && line.rfind("Exhausted resources", 0) != 0) out += line + "\n";
  return out;
}

std::string LongMenu(int items) {
  std::string text = "title \"menus\"\nvariable a\nbeginmenu \"Many\"\n";
  for (int k = 0; k < items; ++k) text += "menu \"item " + std::to_string(k) + "\" a = " + std::to_string(k) + "\n";
  return text + "endmenu\n";
}

TEST(VzrunLoadMessages, EachNamesWhatItIsAbout) {
  const std::string folder =
      std::filesystem::canonical(std::filesystem::path(VZRUN)).parent_path().string() + "/VZRuntimeExt";
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> after;  // options after the file
    std::string err;
  } cases[] = {
      {"an unknown keyword", "title \"k\"\nvariable a\n\nfoo bar\n", {},
       "vzrun: Unknown VZ file keyword 'foo' (line 4)\n"},
      {"a handler's output not declared", "title \"v\"\nvariable a\ninit bee = 1\n", {},
       "vzrun: Variable not found 'bee' (line 3)\n"},
      {"an output list with one not declared", "title \"v\"\nvariable a\ninit [a, cee] = deal(1, 2)\n", {},
       "vzrun: Variable not found 'cee' (line 3)\n"},
      {"a watched variable not declared", "title \"w\"\nvariable a\nwatch {a zz} a = 1\n", {},
       "vzrun: Variable not found 'zz' (line 3)\n"},
      {"a menu item not there", "title \"m\"\nvariable a\nmenu \"Go\" a = 1\n", {"--menu", "Nope"},
       "vzrun: Undefined element 'Nope'\n"},
      {"a library not there", "title \"e\"\nextension \"nosuch\"\nvariable a\n", {},
       "vzrun: Initialization error 'nosuch' in '" + folder + "'\n"},
      {"a menu of 1025 items", LongMenu(1025), {},
       "vzrun: Plot memory overflow: menus too long, more than 1024 items (line 1028)\n"},
  };
  for (const auto& c : cases) {
    ProgramDirectory dir("vzrun_messages");
    dir.Write("app.vz", c.text);
    std::vector<std::string> args{"app.vz"};
    args.insert(args.end(), c.after.begin(), c.after.end());
    const Outcome run = dir.Run(VZRUN, args, dir.path());
    EXPECT_EQ(run.exitCode, 1) << c.what;
    EXPECT_EQ(WithoutGrowth(run.err), c.err) << c.what;
  }
  // At the limit the menu loads.
  ProgramDirectory dir("vzrun_messages");
  dir.Write("app.vz", LongMenu(1024));
  const Outcome run = dir.Run(VZRUN, {"app.vz", "--menu", "item 1023"}, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(WithoutGrowth(run.err), "");
}

}  // namespace
