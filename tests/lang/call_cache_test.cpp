// Calls by name remember the user function a name resolved to. Every change
// that can make the name resolve elsewhere must be seen by the next call:
// a function defined again at the command line, compiled code cleared and
// its source changed, a variable of the function's name, the libraries a
// library uses and their order, a method of the argument's class, private
// access, a function file that appears. Most calls go through a function
// file (`g` calls `f`), so that the second call comes from the very call
// site whose resolution was remembered; the loops do the same at the
// command line. Each table runs in one session, step after step.
#include <gtest/gtest.h>

#include <string>

#include "engine/context.h"
#include "engine/status.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using test::OxeOutcome;
using test::OxeSession;
using test::TestEngine;

struct Step {
  const char* text;
  const char* out;
  int status = kOk;
  const char* err = "";
  void (*before)(TestEngine&) = nullptr;  // what the host changes first
};

void AddCallCacheSources(TestEngine& engine) {
  engine.addFunctionSource("f", "function y = f(x)\n  y = x + 1;\n");
  engine.addFunctionSource("g", "function r = g(x)\n  r = f(x);\n");
  engine.addFunctionSource("gh", "function r = gh(x)\n  r = h(x);\n");
  engine.addFunctionSource("gq", "function r = gq(x)\n  r = q(x);\n");
  engine.addFunctionSource("gs", "function r = gs(x)\n  r = secret(x);\n");
  engine.addFunctionSource("gc", "function r = gc(x)\n  r = cf(x);\n");
  engine.addFunctionSource("kind", "function s = kind(x)\n  s = 'plain';\n");
  engine.addFunctionSource("gk", "function s = gk(x)\n  s = kind(x);\n");
  engine.addLibrarySource("la", "function y = h(x)\n  y = x + 1000;\n");
  engine.addLibrarySource("lb", "function y = h(x)\n  y = x + 2000;\n");
  // A library with a function of the root function's name: the same name
  // from two libraries is two resolutions.
  engine.addLibrarySource("lc", "function r = callf(x)\n  r = f(x);\nfunction y = f(x)\n"
                                "  y = x * 10;\n");
  // The same for functions that push a frame (abs keeps them from running
  // without one). The callers take two arguments, whose push keeps no frame:
  // the frame kept for fa from one library is there when the other calls it.
  engine.addFunctionSource("fa", "function y = fa(x)\n  y = abs(x) + 1;\n");
  engine.addFunctionSource("gfa", "function r = gfa(x, ~)\n  r = fa(x);\n");
  engine.addLibrarySource("ld", "function r = callfa(x, ~)\n  r = fa(x);\nfunction y = fa(x)\n"
                                "  y = abs(x) * 10;\n");
  engine.addLibrarySource("lp", "function r = pub(x)\n  r = secret(x) * 2;\nprivate\n"
                                "function r = secret(x)\n  r = x + 1;\n");
}

template <size_t N>
void RunSteps(const Step (&steps)[N]) {
  TestEngine engine;
  AddCallCacheSources(engine);
  OxeSession session(engine);
  for (const Step& step : steps) {
    if (step.before) step.before(engine);
    const OxeOutcome run = session.Run(step.text);
    EXPECT_EQ(run.status, step.status) << step.text << "\n" << run.err;
    EXPECT_EQ(run.out, step.out) << step.text;
    if (step.err[0] != '\0') {
      EXPECT_NE(run.err.find(step.err), std::string::npos) << step.text << "\n" << run.err;
    }
  }
}

TEST(CallCache, AFunctionDefinedAgainAtTheCommandLineIsCalled) {
  const Step steps[] = {
      {"function y = cf(x)\n  y = x + 100;\nendfunction\ndisp(gc(1))", "       101\n"},
      {"function y = cf(x)\n  y = x + 200;\nendfunction\ndisp(gc(1))", "       201\n"},
      {"for k = 1:2, disp(cf(k)), end", "       201\n       202\n"},
      // A command-line function is found before a function file of its
      // name, which is registered only when nothing else has the name.
      {"function y = f(x)\n  y = x + 300;\nendfunction\ndisp(g(1))", "       301\n"},
      {"disp(f(1))", "       301\n"},
  };
  RunSteps(steps);
}

void ChangeSourceOfF(TestEngine& engine) {
  engine.addFunctionSource("f", "function y = f(x)\n  y = x + 10;\n");
}

TEST(CallCache, ClearedCodeIsCompiledAgainFromTheChangedSource) {
  const Step steps[] = {
      {"disp(g(1))", "         2\n"},
      // The old code stays until it is cleared; the next call from the
      // same site compiles the new source.
      {"for k = 1:2, disp(g(k)); if k == 1, clear -f; end, end", "         2\n        12\n",
       kOk, "", &ChangeSourceOfF},
      {"disp(g(3))", "        13\n"},
  };
  RunSteps(steps);
}

TEST(CallCache, AVariableOfTheFunctionsNameHidesItUntilCleared) {
  const Step steps[] = {
      {"disp(f(1))", "         2\n"},
      {"f = [7 8 9]; disp(f(2))", "         8\n"},
      {"disp(f(3))", "         9\n"},
      // The call inside g never sees the command line's variable.
      {"disp(g(3))", "         4\n"},
      {"clear f\ndisp(g(3))", "         4\n"},
  };
  RunSteps(steps);
}

TEST(CallCache, TheLibraryUsedLastAndTheOwnLibraryComeFirst) {
  const Step steps[] = {
      {"disp(gh(1))", "", kUndefinedFunction, "Undefined function 'h'"},
      {"use la\ndisp(gh(1))", "      1001\n"},
      {"use lb\ndisp(gh(1))", "      2001\n"},
      {"use la\ndisp(gh(1))", "      1001\n"},
      // f of lc for lc's own code, the root's f (its function file, found
      // first) for everyone else, in turn.
      {"disp(f(1))", "         2\n"},
      {"use lc\nfor k = 1:2, disp([callf(k) f(k) g(k)]), end",
       "        10         2         2\n        20         3         3\n"},
      {"disp(fa(1))", "         2\n"},
      {"use ld\nfor k = 1:3, a = callfa(k, 0); b = callfa(-k, 0); c = gfa(k, 0); d = gfa(-k, 0); "
       "disp([a b c d]), end",
       "        10        10         2         2\n        20        20         3         3\n"
       "        30        30         4         4\n"},
  };
  RunSteps(steps);
}

TEST(CallCache, AMethodOfTheArgumentsClassComesBeforeTheFunction) {
  const Step steps[] = {
      {"p = class(struct('a', 1), 'pt'); disp(gk(p)); disp(gk(3))", "plain\nplain\n"},
      {"function s = pt::kind(o)\n  s = 'method';\nendfunction\ndisp(gk(p)); disp(gk(3))",
       "method\nplain\n"},
      {"for k = 1:2, disp(gk(k)); disp(gk(p)); end", "plain\nmethod\nplain\nmethod\n"},
  };
  RunSteps(steps);
}

void AllowPrivate(TestEngine& engine) { SetPrivateAccess(engine.ctx(), true); }
void ForbidPrivate(TestEngine& engine) { SetPrivateAccess(engine.ctx(), false); }

TEST(CallCache, PrivateFunctionsFollowPrivateAccess) {
  const Step steps[] = {
      {"use lp\ndisp(gs(1))", "         2\n", kOk, "", &AllowPrivate},
      {"disp(gs(1))", "", kUndefinedFunction, "Undefined function 'secret'", &ForbidPrivate},
      // The library's own code still reaches its private function.
      {"disp(pub(1))", "         4\n"},
      {"disp(gs(2))", "         3\n", kOk, "", &AllowPrivate},
  };
  RunSteps(steps);
}

void AddQ(TestEngine& engine) {
  engine.addFunctionSource("q", "function y = q(x)\n  y = 3 * x;\n");
}

TEST(CallCache, AFunctionFileThatAppearsIsFound) {
  const Step steps[] = {
      {"disp(gq(1))", "", kUndefinedFunction, "Undefined function 'q'"},
      {"disp(gq(2))", "         6\n", kOk, "", &AddQ},
  };
  RunSteps(steps);
}

// More names than the memory has places: names that share a place take it
// from each other and every call still reaches its own function.
TEST(CallCache, NamesSharingAPlaceReachTheirOwnFunctions) {
  TestEngine engine;
  constexpr int kNames = 2 * kResolvedNameSlots + 3;
  std::string calls = "s = 0; for k = 1:2, s = s";
  int expected = 0;
  for (int n = 1; n <= kNames; ++n) {
    const std::string name = "add" + std::to_string(n);
    engine.addFunctionSource(name, "function y = " + name + "(x)\n  y = x + " +
                                       std::to_string(n) + ";\n");
    calls += " + " + name + "(0)";
    expected += 2 * n;
  }
  calls += "; end, disp(s)";
  OxeSession session(engine);
  const OxeOutcome run = session.Run(calls);
  EXPECT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(run.out, std::string(10 - std::to_string(expected).size(), ' ') +
                         std::to_string(expected) + "\n");
}

}  // namespace
}  // namespace oxe
