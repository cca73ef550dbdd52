// The instance builtins typed as command lines into the headless runtime,
// which runs them in the application's instance: vzcall of public handlers
// (the outputs they store, their `_xdata` result, the sandbox of the
// target), vzcurrentinstance, vzinstances and vzinstancetitle, vzguicmd's
// queries and commands with the keys that share them, and vzselect. The
// folder's stress run repeats them with a block that moves at every growth.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

// Init leaves a = 1 and b = 2, and the handlers work on these variables, so the order of calls
// decides the expected numbers: after swap a is 2, hence add with 10 gives 12. Handler set never
// assigns _xdata, so its call returns [] while a becomes 7; add without data computes a + [],
// again []. The expected refusal names _VZ_calls/writes;10: the title is part of it, and fopen
// stands on the tenth line of this text, so a line added above it changes the message.
constexpr char kCalls[] =
    "title \"calls\"\nvariable a b\ninit (a, b) = deal(1, 2)\n"
    "functions {@\n"
    "function show\n  scale('linlin/loglog'); sgrid; plot(1:3);\n"
    "function report(a, b)\n  fprintf('a=%g b=%g\\n', a, b);\n"
    "function r = writes\n  r = fopen('made.txt', 'w');\n"
    "@}\n"
    "publichandler \"swap\" (a, b) = deal(b, a)\n"
    "publichandler \"add\" _xdata = a + _xdata\n"
    "publichandler \"set\" a = _xdata\n"
    "publichandler \"report\" report(a, b)\n"
    "publichandler \"write\" _xdata = writes\n"
    "figure \"P\"\ndraw show\n";

// One process of the runtime; its events run in order, so each sees the variables, scales and
// selection left by those before it.
struct InstanceCase {
  const char* what;
  // Options placed after the application's file name, in pairs: -e with a command line, or --key
  // with a key.
  std::vector<std::string> events;
  // The whole standard output, compared exactly. A line that fails displays no value: after the
  // refused write handler no "x =" follows.
  const char* out;
  // Each piece is searched for on its own, so the order between pieces is not checked. Repeated
  // messages are joined in one piece because two equal pieces would both match at the same place.
  std::vector<const char*> err;  // pieces standard error contains
};

// No semicolon ends the assignment, so each use displays the three flags in the order no, basic,
// full. The expected rows start at F T F; key g gives T F F, G gives F F T, G again T F F, and z
// goes back to F F T.
const std::string kGrids = "g = [vzguicmd('grid/no', 'c') vzguicmd('grid/basic', 'c') vzguicmd('grid/full', 'c')]";

// Four runs: the sandbox and the layout change stay for the later lines.
const InstanceCase kInstanceCases[] = {
    {"vzcall stores the outputs, returns _xdata or [], and its data is the handler's _xdata; refusals; "
     "the instances and their titles",
     {"-e", "id = vzcurrentinstance; vzcall(id, 'report'); vzcall(id, 'swap'); vzcall(id, 'report')",
      "-e", "x = vzcall(vzcurrentinstance, 'add', 10)",
      "-e", "y = vzcall(vzcurrentinstance, 'set', 7)",
      "-e", "vzcall(vzcurrentinstance, 'report')",
      "-e", "x = vzcall(vzcurrentinstance, 'add')",
      "-e", "vzcall(vzcurrentinstance, 'nope')",
      "-e", "vzcall(99, 'report')",
      "-e", "t = vzinstancetitle(vzcurrentinstance)",
      "-e", "try, vzinstancetitle(99), catch e, disp(e.identifier), end",
      "-e", "figure; vzcall(currentfigure, 'report')",
      // The next line runs in the application again, not in the new figure.
      "-e", "disp(vzinstances), disp(vzcurrentinstance)",
      "-e", "try, vzinstancetitle(1), catch e, disp(e.identifier), end",
      "-e", "vzinstancetitle(99)"},
     "a=1 b=2\na=2 b=1\nx =\n        12\ny =\n []\na=7 b=1\nx =\n []\nt =\ncalls\nvz:badInstanceId\n"
     "         0         1\n         0\nvz:title\n",
     {"Undefined element 'vzcall'", "Invalid figure ID 'vzcall'", "Bad VZ instance ID 'vzinstancetitle'"}},
    {"log x checked, executed, then toggled back by its key; the lock and grid keys; queries",
     {"-e", "[c, m] = vzguicmd('scale/log-x', 'c')",
      "-e", "vzguicmd('scale/log-x'); [c, m] = vzguicmd('scale/log-x', 'c')",
      "--key", "l", "-e", "c = vzguicmd('scale/log-x', 'c')",
      "--key", "L", "-e", "c = vzguicmd('scale/log-y', 'c')",
      "-e", "c = vzguicmd('scale/locked', 'c')", "--key", "o", "-e", "c = vzguicmd('scale/locked', 'c')",
      "-e", kGrids, "--key", "g", "-e", kGrids, "--key", "G", "-e", kGrids, "--key", "G", "-e", kGrids,
      "--key", "z", "-e", kGrids,
      "-e", "vzguicmd(vzcurrentinstance, 'scale/log-y', 'Enabled')", "-e", "vzguicmd(99, 'scale/log-y', 'e')",
      "-e", "vzguicmd('nope')", "-e", "vzguicmd('scale/log-x', 'q')", "-e", "vzguicmd('scale/log-x', '')",
      "-e", "vzguicmd('layout/2X2')"},
     "c =\nfalse\nm =\nfalse\nc =\ntrue\nm =\nfalse\nc =\nfalse\nc =\ntrue\n"
     "c =\nfalse\nc =\ntrue\n"
     "g =\n F T F\ng =\n T F F\ng =\n F F T\ng =\n T F F\ng =\n F F T\n"
     "ans =\ntrue\nans =\nfalse\n",
     {"Unknown option 'vzguicmd'\nUnknown option 'vzguicmd'\nUnknown option 'vzguicmd'\nUnknown option 'vzguicmd'"}},
    {"the sandbox is entered once and never left by code; a sandboxed instance's handler runs in its "
     "sandbox, whoever calls it",
     {"-e",
      "r1 = vzguicmd('vz/sandbox'), r2 = vzguicmd('vz/sandbox'), e = vzguicmd('vz/sandbox', 'e'), "
      "c = vzguicmd('vz/sandbox', 'c')",
      "-e", "x = vzcall(vzcurrentinstance, 'write')"},
     "r1 =\ntrue\nr2 =\nfalse\ne =\nfalse\nc =\ntrue\n", {"Security violation (_VZ_calls/writes;10) 'fopen'"}},
    {"vzselect on a 2 x 2 grid; a wrong number changes nothing",
     {"-e", "vzguicmd('layout/2x2'); vzselect([1 3]); disp(vzselect)", "-e", "vzselect(5)", "-e", "vzselect([2 0])",
      "-e", "disp(vzselect)", "-e", "vzguicmd('edit/select-all'); disp(vzselect)", "-e",
      "vzselect([]); disp(size(vzselect))"},
     "         1         3\n         1         3\n         1         2         3         4\n         0         0\n",
     {"Argument out of range 'vzselect'\nArgument out of range 'vzselect'"}},
};

TEST(VzrunInstanceBuiltins, CommandLinesInTheApplication) {
  for (const InstanceCase& c : kInstanceCases) {
    // A process for each case keeps the sandbox entered in one case from refusing anything in the
    // next.
    oxe::test::ProgramDirectory dir("vzrun_instance");
    dir.Write("calls.vz", kCalls);
    std::vector<std::string> args{"calls.vz"};
    args.insert(args.end(), c.events.begin(), c.events.end());
    const Outcome outcome = dir.Run(VZRUN, args, dir.path());
    // The exit status is not compared here, so failing events show only in the pieces of standard
    // error. A failed expectation does not stop the loop.
    EXPECT_EQ(outcome.out, c.out) << c.what << "\n" << outcome.err;
    for (const char* piece : c.err)
      EXPECT_NE(outcome.err.find(piece), std::string::npos) << c.what << "\n" << outcome.err;
  }
}

}  // namespace
