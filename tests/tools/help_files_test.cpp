// The core help file against the registries: every builtin name that a
// runner knows has an entry that `help` finds in that runner, every entry
// names a builtin, and every entry's example runs without an error in a
// runner that has the builtin. The help file is the one the build put
// beside the programs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/extensions/extensions.h"
#include "engine/code/opcodes.h"
#include "framework/framework_context.h"
#include "library/core_library_table.h"
#include "shell/host/host_builtins.h"
#include "support/framework_host.h"
#include "support/runner_process.h"

namespace oxe::test {
namespace {

using NameSet = std::set<std::string>;

// A record that a program calls by name (not a hook, a library or class
// marker).
bool IsCallable(const char* name) {
  const char c = name[0];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

void AddTable(const ExtFunctionRecord* records, NameSet* names) {
  for (int i = 0; records != nullptr && records[i].name[0] != '\0'; ++i)
    if (IsCallable(records[i].name)) names->insert(std::string(records[i].name, strnlen(records[i].name, kRecordNameBytes)));
}

void AddCoreBuiltins(NameSet* names) {
  for (const BuiltinRecord* r = BuiltinRecords(); r->name[0] != '\0'; ++r)
    names->insert(std::string(r->name, strnlen(r->name, kBuiltinNameBytes)));
}

// What `oxe` registers besides its hooks.
const NameSet& OxeNames() {
  static const NameSet names = [] {
    NameSet n;
    AddCoreBuiltins(&n);
    AddTable(CoreLibraryTable(), &n);
    AddTable(DebugToolsTable(), &n);
    AddTable(HostLibraryTable(), &n);
    n.insert("fopen");
    return n;
  }();
  return names;
}

// What the runtime's engine host registers, as `vzrun` starts it (with
// figure windows), and the help builtins that vzrun adds.
const NameSet& VzrunNames() {
  static const NameSet names = [] {
    NameSet n;
    AddCoreBuiltins(&n);
    TestFramework framework;
    EXPECT_EQ(framework.EnableFigureWindows(), 0);
    InterpContext* ctx = FrameworkInterp(framework.ctx());
    for (int k = 0; k < ExtensionTableCount(ctx); ++k) AddTable(ExtensionTableRecords(ctx, k), &n);
    n.insert({"help", "lookfor"});
    return n;
  }();
  return names;
}

std::string CellOfNames(const NameSet& names) {
  std::string cell;
  for (const std::string& name : names) cell += (cell.empty() ? "{'" : ", '") + name + "'";
  return cell + "}";
}

// The names of `names` that help does not find in the runner, one a line.
std::string WithoutHelp(const char* runner, const NameSet& names) {
  const std::string script = "names = " + CellOfNames(names) +
                             ";\nfor k = 1:numel(names)\n  if ~help(names{k})\n    fprintf('%s\\n', names{k});\n"
                             "  end\nend\n";
  ProgramDirectory dir("help_walk");
  const RunnerOutcome outcome = dir.Run(runner, {"-e", script}, dir.path());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  return outcome.out;
}

TEST(HelpFiles, EveryBuiltinOfEitherRunnerHasHelpThere) {
  EXPECT_EQ(WithoutHelp(OXE_RUNNER, OxeNames()), "");
  EXPECT_EQ(WithoutHelp(VZRUN, VzrunNames()), "");
}

// --- The entries ------------------------------------------------------------------------

struct Entry {
  std::string name;
  std::string example;  // the lines after "% Example:", without their markers
};

// The entries of the help file: a line that holds a name, followed by its
// text in a block comment. The example is the text after "Example:" on its
// line and the lines after it that are indented by two blanks.
std::vector<Entry> ReadEntries() {
  const std::filesystem::path file = std::filesystem::path(OXE_RUNNER).parent_path() / "OXE.hlp";
  std::istringstream in(ReadWholeFile(file));
  std::vector<Entry> entries;
  std::string line;
  std::getline(in, line);  // the title
  bool inBlock = false, inExample = false;
  constexpr char kExample[] = "Example:";
  while (std::getline(in, line)) {
    if (inBlock) {
      if (line.starts_with("*/")) {
        inBlock = inExample = false;
      } else if (line.starts_with(kExample)) {
        inExample = true;
        const size_t code = line.find_first_not_of(' ', sizeof kExample - 1);
        if (code != std::string::npos) entries.back().example += line.substr(code) + "\n";
      } else if (inExample && line.starts_with("  ")) {
        entries.back().example += line.substr(2) + "\n";
      } else {
        inExample = false;
      }
    } else if (line.starts_with("/*")) {
      inBlock = !entries.empty();
      EXPECT_TRUE(inBlock) << "a block before the first entry";
    } else if (!line.empty() && line[0] != ' ' && line[0] != '\t' && !line.starts_with("//")) {
      EXPECT_EQ(line.find(' '), std::string::npos) << "an entry is a name alone: " << line;
      entries.push_back({line, ""});
    }
  }
  return entries;
}

TEST(HelpFiles, EveryEntryNamesABuiltinOnceAndHasAnExample) {
  std::map<std::string, int> seen;
  for (const Entry& entry : ReadEntries()) {
    EXPECT_TRUE(OxeNames().count(entry.name) || VzrunNames().count(entry.name)) << entry.name;
    EXPECT_EQ(++seen[entry.name], 1) << entry.name << " has two entries";
    EXPECT_NE(entry.example, "") << entry.name << " has no example";
  }
}

// The example as one statement that cannot stop the others: its text runs
// through eval (a syntax error is caught too) in a cleared workspace, with
// the standard streams where they belong, after `prologue`.
std::string Guarded(const Entry& entry, const std::string& prologue = "") {
  std::string codes;
  for (const unsigned char c : entry.example) codes += std::to_string(c) + " ";
  return "clear\nredirect(1, 1); redirect(2, 2);\n" + prologue + "try\n  eval(char([" + codes + "]));\ncatch failure\n  fprintf('\\n!%s: %s\\n', '" + entry.name +
         "', failure.message);\nend\n";
}

// The failures that the runner reported, one a line.
std::string Failures(const std::string& out) {
  std::string lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("!")) lines += line + "\n";
  return lines;
}

// Most builtins of the framework answer only inside an application: vzrun
// runs each example as a command line of its own in a small one, so that
// the figure an example makes current does not carry over to the next.
constexpr char kApplication[] = "title \"Help examples\"\n";

TEST(HelpFiles, EveryExampleRuns) {
  // In oxe what oxe has; the rest (figures, the framework) in vzrun.
  std::string inOxe;
  std::vector<std::string> vzrunArguments = {"app.vz"};
  for (const Entry& entry : ReadEntries()) {
    if (OxeNames().count(entry.name)) {
      inOxe += Guarded(entry);
    } else {
      vzrunArguments.push_back("-e");
      // On a cleared figure: what earlier examples drew would fill the
      // plot memory of a small block.
      vzrunArguments.push_back(Guarded(entry, "clf\n"));
    }
  }
  ProgramDirectory dir("help_examples");
  const RunnerOutcome oxe = dir.Run(OXE_RUNNER, {"-e", inOxe}, dir.path());
  EXPECT_EQ(oxe.exitCode, 0) << oxe.err;
  EXPECT_EQ(Failures(oxe.out), "");
  dir.Write("app.vz", kApplication);
  // The smallest block of the stress mode has no room for a new figure:
  // the figure examples run in vzrun's own block.
  const char* stress = std::getenv("OXE_TEST_STRESS");
  const std::string saved = stress != nullptr ? stress : "";
  ::setenv("OXE_TEST_STRESS", "0", 1);
  const RunnerOutcome vzrun = dir.Run(VZRUN, vzrunArguments, dir.path());
  if (stress != nullptr) ::setenv("OXE_TEST_STRESS", saved.c_str(), 1);
  else ::unsetenv("OXE_TEST_STRESS");
  EXPECT_EQ(vzrun.exitCode, 0) << vzrun.err;
  EXPECT_EQ(Failures(vzrun.out), "");
}


// --- help and lookfor in the runners ----------------------------------------------------

struct HelpCase {
  const char* text;
  const char* out;
};

// The same in both runners: the core help file is found beside the
// programs, also for a builtin of another library (getenv) and for one that
// only vzrun has (plot); lookfor lists name and short description.
const HelpCase kHelpCases[] = {
    {"help sin", "y = sin(x)\nSine of each element, in radians.\nExample: sin(pi/6)\n\n"},
    {"help getenv",
     "v = getenv(name)\nThe value of the environment variable, or '' when it is not set.\n"
     "Example: getenv('NO_SUCH_VARIABLE_HERE')\n\n"},
    {"help nosuchname", "Sorry, no help about nosuchname\n"},
    {"disp([help('plot'), help('quaternion'), help('nosuchname')])", " T T F\n"},
    {"lookfor cotangent",
     "cot           Cotangent 1./tan(x) of each element, in radians.\n"
     "acot          Arc cotangent in radians.\n"
     "coth          Hyperbolic cotangent of each element.\n"
     "acoth         Inverse hyperbolic cotangent of each element.\n"
     "cotd          Cotangent of each element given in degrees.\n"
     "acotd         Arc cotangent in degrees.\n"},
    {"lookfor('RICCATI')",
     "care          The solution of the continuous-time algebraic Riccati equation A'X + XA - XBR^-1B'X + Q = 0.\n"
     "dare          The solution of the discrete-time algebraic Riccati equation.\n"},
    // A help file of the current directory comes before the ones beside
    // the programs.
    {"help mytopic", "mytopic(x)\nMy own topic.\n\n"},
    {"lookfor('own topic', fd=1)", "##[[help:mytopic|mytopic]]## My own topic.\n"},
};

TEST(HelpFiles, HelpAndLookforInBothRunners) {
  for (const char* runner : {OXE_RUNNER, VZRUN}) {
    ProgramDirectory dir("help_runner");
    dir.Write("other.hlp", "Help of this directory\nmytopic\n/*\nmytopic(x)\nMy own topic.\n*/\n");
    for (const HelpCase& c : kHelpCases) {
      const RunnerOutcome outcome = dir.Run(runner, {"-e", c.text}, dir.path());
      EXPECT_EQ(outcome.exitCode, 0) << runner << ": " << c.text << "\n" << outcome.err;
      EXPECT_EQ(outcome.out, c.out) << runner << ": " << c.text;
    }
  }
}

}  // namespace
}  // namespace oxe::test
