// Calls of scalar functions run without frames, at their edges: each text
// runs in a session with frameless calls on and in another with them off,
// and every step must write the same text to both descriptors and end with
// the same status. The cases reach where a frameless call could tell
// itself apart: special doubles and the sign of zero, the display of its
// result and `ans`, arguments of every class, calls made from eval, feval,
// handles, cellfun and arrayfun, errors inside try, functions shadowed,
// redefined or cleared between calls, the same name in several libraries,
// the debugger and the profiler, hosts whose break poll breaks, arms the
// debugger or posts a deferred call at any of its polls, and a recursion
// that runs out of room before a frameless call would give up on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/context.h"
#include "library/core_library_table.h"
#include "engine/frames/frames.h"
#include "engine/vm/scalar_calls.h"
#include "engine/status.h"
#include "polling_host.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using test::ExpectSamePolledRun;
using test::OxeOutcome;
using test::OxeSession;
using test::PolledAt;
using test::PolledRun;
using test::PollingHost;
using test::TestEngine;

// A function of `count` locals chained one after the other.
std::string ChainOfLocals(const std::string& name, int count) {
  std::string text = "function y = " + name + "(x)\n  a1 = x;\n";
  for (int k = 2; k < count; ++k) text += "  a" + std::to_string(k) + " = a" + std::to_string(k - 1) + " + 1;\n";
  return text + "  y = a" + std::to_string(count - 1) + ";\n";
}

void AddEdgeFunctions(TestEngine& engine) {
  static const char* const kFunctions[][2] = {
      {"inc", "function y = inc(x)\n  y = x + 1;\n"},
      {"fib", "function r = fib(n)\n  if n < 2\n    r = n;\n  else\n    r = fib(n-1) + fib(n-2);\n  end\n"},
      {"negz", "function y = negz(x)\n  y = -x;\n"},
      {"divz", "function y = divz(a, b)\n  y = a / b;\n"},
      {"ldiv", "function y = ldiv(a, b)\n  y = a \\ b;\n"},
      {"ediv", "function y = ediv(a, b)\n  y = a ./ b;\n"},
      {"emul", "function y = emul(a, b)\n  y = a .* b - b * a;\n"},
      // Conditions of every shape, empty branches, loops.
      {"shapes", "function y = shapes(a, b)\n  y = a;\n  if a > 0\n  end\n  if a < 0, else, y = -y; end\n"
                 "  if (a + 1) * 2 == b, y = y + 100; end\n  if -a > b, y = y + 1000; end\n"
                 "  if a < b < 1, y = y + 1e4; end\n"},
      {"counts", "function y = counts(x)\n  y = 0;\n  while y < x\n    y = y + 1;\n  end\n"
                 "  for k = 1:x\n    y = y + k;\n  end\n"},
      {"tiny", "function y = tiny(x)\n  y = x / 1e300 / 1e10;\n"},
      // The output is the input.
      {"selfout", "function x = selfout(x)\n  x = x * 1;\n"},
      {"keep", "function x = keep(x)\n"},
      {"addy", "function y = addy(x, y)\n  y = y + x;\n"},
      // Returns and comments.
      {"ret1", "function y = ret1(x)\n  y = 1;\n  if x > 0\n    return\n  end\n  y = 2;\n"},
      {"ret2", "function y = ret2(x)\n  % comment\n  if x > 0\n    y = x; return; % after\n  end\n"
               "  y = ret2(x + 1) * 2;\n"},
      {"nancmp", "function r = nancmp(x)\n  r = 0;\n  if x < 1, r = r + 1; end\n  if x >= 1, r = r + 10; end\n"
                 "  if x ~= x, r = r + 100; end\n  if x == x, r = r + 1000; end\n  if x > -x, r = r + 1e4; end\n"},
      // Locals named like functions.
      {"shadow", "function y = shadow(x)\n  sin = x * 2;\n  y = sin + 1;\n"},
      {"usesvar", "function y = usesvar(x)\n  inc = x;\n  y = inc(1);\n"},
      // An error reached only on some inputs.
      {"sometimes", "function y = sometimes(x)\n  if x > 5\n    y = nosuchthing(x);\n  else\n    y = x;\n  end\n"},
      {"unset", "function y = unset(x)\n  if x > 0, y = x; end\n"},
      {"noargs", "function y = noargs()\n  y = 7;\n"},
      {"deep", "function r = deep(n)\n  if n == 0\n    r = 0;\n  else\n    r = deep(n - 1) + 1;\n  end\n"},
      {"mutual", "function r = mutual(n)\n  if n <= 0\n    r = 0;\n  else\n    r = other(n - 1) + 2;\n  end\n"},
      {"other", "function r = other(n)\n  r = mutual(n) * 1;\n"},
      // The same name in the root and in libraries.
      {"sc", "function y = sc(x)\n  y = x - 1;\n"},
      {"callsh", "function y = callsh(x)\n  y = sc(x) + 1;\n"},
      {"outer", "function y = outer(x)\n  y = lxcall(x) + sc(x);\n"},
      // Values pending across calls, up to as many as a frameless call keeps
      // and one more.
      {"nest8", "function y = nest8(a)\n  y = a+(a+(a+(a+(a+(a+(a+(a*2)))))));\n"},
      {"nest9", "function y = nest9(a)\n  y = a+(a+(a+(a+(a+(a+(a+(a+(a*2))))))));\n"},
      {"pending", "function y = pending(a)\n  t = a * 3;\n  y = t - (a + divz(t, inc(a))) * (2 - divz(a, 1 + inc(t)));\n"},
      {"args16", "function y = args16(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16)\n"
                 "  y = a1 - a2 + a3 - a4 + a5 - a6 + a7 - a8 + a9 - a10 + a11 - a12 + a13 - a14 + a15 * a16;\n"},
      {"args17", "function y = args17(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17)\n"
                 "  y = a1 + a17;\n"},
      {"calls16", "function y = calls16(x)\n  y = args16(x, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, x) + 1;\n"},
  };
  for (const auto& function : kFunctions) engine.addFunctionSource(function[0], function[1]);
  for (const int count : {63, 64, 65, 70}) {
    const std::string name = "chain" + std::to_string(count);
    engine.addFunctionSource(name, ChainOfLocals(name, count));
  }
  engine.addLibrarySource("lx", "function r = lxcall(x)\n  r = sc(x) + 1;\nfunction h = lxhandle()\n  h = @(x) sc(x) * 2;\n"
                                "function r = lxloop(n)\n  v = [1 2];\n  r = 0;\n  for k = 1:n\n    w = v;\n"
                                "    r = r + sc(k);\n  end\n"
                                "private\nfunction y = sc(x)\n  y = x * 100;\n");
  engine.addLibrarySource("ly", "function y = sc(x)\n  y = x * 7;\nfunction r = lycall(x)\n  r = sc(x) + callsh(x);\n"
                                "function h = lyhandle()\n  h = @(x) sc(x) + 1;\nfunction y = lyonly(x)\n  y = x * 3;\n");
}

// Steps of one session, separated by form feeds; `between` runs before
// every step but the first (a host changing a source, say).
struct Steps {
  const char* text;
  void (*between)(TestEngine&) = nullptr;
  void (*prepare)(TestEngine&) = nullptr;  // after the functions are added
  int64_t blockBytes = 0;  // the engine's default unless set
};

std::vector<std::string> SplitSteps(const char* text) {
  std::vector<std::string> steps(1);
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '\f') {
      steps.emplace_back();
    } else {
      steps.back() += *c;
    }
  }
  return steps;
}

std::vector<OxeOutcome> RunSteps(const Steps& steps, bool frameless) {
  TestEngine engine(steps.blockBytes);
  AddEdgeFunctions(engine);
  if (steps.prepare != nullptr) steps.prepare(engine);
  OxeSession session(engine);
  std::vector<OxeOutcome> outcomes;
  for (const std::string& text : SplitSteps(steps.text)) {
    if (!outcomes.empty() && steps.between != nullptr) steps.between(engine);
    SetScalarCallsEnabled(frameless);
    outcomes.push_back(session.Run(text));
    SetScalarCallsEnabled(true);
  }
  return outcomes;
}

template <size_t N>
void ExpectSameBothWays(const Steps (&table)[N]) {
  for (const Steps& steps : table) {
    const std::vector<OxeOutcome> frameless = RunSteps(steps, true);
    const std::vector<OxeOutcome> instructions = RunSteps(steps, false);
    ASSERT_EQ(frameless.size(), instructions.size());
    for (size_t k = 0; k < frameless.size(); ++k) {
      EXPECT_EQ(frameless[k].status, instructions[k].status) << steps.text << "\nstep " << k;
      EXPECT_EQ(frameless[k].out, instructions[k].out) << steps.text << "\nstep " << k;
      EXPECT_EQ(frameless[k].err, instructions[k].err) << steps.text << "\nstep " << k;
    }
  }
}

TEST(ScalarCallEdges, SpecialDoublesAndTheSignOfZero) {
  const Steps table[] = {
      {"a = negz(0); disp(1/a); disp(1/negz(-0)); y = negz(0)"},
      {"y = divz(1, negz(0)), z = divz(0, 0), w = [divz(1, 0) divz(-1, 0) divz(NaN, 1)]"},
      {"y = [shapes(1, 4) shapes(-1, 0) shapes(0, 2) shapes(-3, 1) shapes(NaN, NaN) shapes(0.5, -2)]"},
      {"y = [counts(0) counts(3) counts(2.5) counts(-1)], z = counts(NaN)"},
      {"y = [ldiv(0, 1) ldiv(-0, 1) ldiv(0, 0) ldiv(Inf, Inf) ldiv(NaN, 1) ldiv(2, 6) ldiv(1e-310, 1)]"},
      {"y = [ediv(1, 0) ediv(1, -0) ediv(0, 0) ediv(Inf, Inf) ediv(6, 2) ediv(1, 1e-310)]"},
      {"y = [emul(0, -1) emul(Inf, 0) emul(NaN, 1) emul(1e308, 10)], z = 1 / emul(-0, 1)"},
      {"y = [inc(Inf) inc(-Inf) inc(NaN) inc(realmax) inc(-realmax)]"},
      {"y = tiny(1), z = tiny(realmin), w = tiny(-1e-300), fprintf('%.17g %.17g\\n', tiny(3), tiny(-0))"},
      {"y = selfout(-0); disp(1/y); w = selfout(5); z = keep(-0); disp(1/z)"},
      {"r = [nancmp(NaN) nancmp(0) nancmp(2) nancmp(Inf) nancmp(-Inf) nancmp(-0)]"},
      {"y = inc(0.5), z = divz(1, 3), w = inc(1e10), v = inc(-1e-10), u = inc(2^53)"},
      {"fprintf('%.17g\\n', divz(2, 3)); format long\ny = divz(2, 3)"},
      {"y = [fib(0) fib(1) fib(-1) fib(1.5) fib(-Inf)]"},
  };
  ExpectSameBothWays(table);
}

TEST(ScalarCallEdges, OutputsAnsAndTheDisplayOfTheResult) {
  const Steps table[] = {
      {"inc(3)"},
      {"inc(3); ans"},
      {"ans = 5; inc(ans); ans"},
      {"inc(3), ans + 1"},
      {"fib(6)\ffib(7);\fans"},
      {"x = 1; x(3) = inc(1)"},
      {"c = {inc(1), fib(4)}, s.a = inc(1)"},
      {"y = [inc(1), inc(2); fib(5) 0]"},
      {"[a] = inc(1)"},
      {"[a, b] = inc(1)"},
      {"y = inc(1, 2)"},
      {"y = inc()"},
      {"y = noargs + 1, z = noargs(), w = noargs(1)"},
      {"y = addy(1, 2)\fy = addy(1)"},
      {"disp(inc(2)); fprintf('%d\\n', fib(8)); x = sprintf('%g', inc(0.25))"},
      {"if inc(0) == 1, disp('yes'), end"},
      {"y = -inc(2) + fib(3) * ret2(-2)"},
      {"y = [nest8(1) nest9(1) pending(2) pending(-1) pending(0)]"},
      {"y = calls16(3), z = args16(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)"},
      {"y = args16(1, 2, 3), z = args17(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17)"},
      {"y = args17(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)"},
      {"y = args16(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17)"},
  };
  ExpectSameBothWays(table);
}

TEST(ScalarCallEdges, ArgumentsOfEveryClass) {
  const Steps table[] = {
      {"y = inc(int32(5)), class(y)"},
      {"y = inc(uint8(255)), class(y)"},
      {"y = inc(single(1.5)), class(y)"},
      {"y = inc([]), z = inc(zeros(1, 0))"},
      {"y = inc(true), class(y)"},
      {"y = inc(complex(3, 0)), z = inc(3 + 0i), w = fib(complex(5, 0))"},
      {"y = inc('a'), z = fib('a' - 90)"},
      {"y = inc({1})"},
      {"y = inc(struct('a', 1))"},
      {"y = fib(int8(7))"},
      {"y = divz(int16(7), 2), z = divz(7, int16(2))"},
      {"y = inc(1:3), z = fib([3 4])"},
      {"y = inc(@sin)"},
  };
  ExpectSameBothWays(table);
}

TEST(ScalarCallEdges, CallsMadeFromEveryPlace) {
  const Steps table[] = {
      {"try, y = sometimes(9); catch e, disp(e.message), end, y = sometimes(2)"},
      {"try, y = unset(-1); catch, disp(lasterr), end"},
      {"y = sometimes(3), y = sometimes(9)"},
      {"for k = 1:10, y = sometimes(k); end"},
      {"for k = 1:10, try, y = unset(2 - k); catch e, disp(e.message), end, end"},
      {"eval('y = inc(3)'), eval('fib(5)'), try, eval('unset(-1)'), catch, disp(lasterr), end"},
      {"y = feval('inc', 3), z = feval(@fib, 9)"},
      {"h = @inc; y = h(3), g = @(x) inc(x) * 2; z = g(3), w = g(fib(4))"},
      {"y = cellfun(@inc, {1, 2, 3}), z = cellfun(@(x) fib(x), {5, 6})"},
      {"y = arrayfun(@inc, 1:3), z = arrayfun(@(x) fib(x), 1:8)"},
      {"y = arrayfun(@sometimes, 1:8)"},
      {"s = 0; for i = 1:100, s = s + inc(i); end, s"},
      {"s = 0; for i = 1:100, s = inc(s); s = s - ret1(i - 50); end, s"},
      {"s = 0; i = 0; while i < 50, i = inc(i); s = s + ret2(-i); end, s"},
      {"r = [ret1(1) ret1(-1) ret2(3) ret2(-3) ret2(0)]"},
      {"y = mutual(10), z = other(7)"},
      {"y = deep(15000)"},
      {"s = 0; for i = 1:30, s = s + deep(i * 500); end, s"},
  };
  ExpectSameBothWays(table);
}

TEST(ScalarCallEdges, NamesShadowedRedefinedOrCleared) {
  const Steps table[] = {
      {"y = shadow(2), z = usesvar(5)"},
      {"inc = 5; y = inc(1)\fclear inc\fy = inc(1)"},
      {"y = [chain63(1) chain64(1) chain65(1) chain70(1)]"},
      {"function y = f(x)\ny = x + 1;\nendfunction\na = f(1)\f"
       "function y = f(x)\ny = x * 2;\nendfunction\na = f(5)\f"
       "function y = f(x)\ny = [x x];\nendfunction\na = f(5)\f"
       "function f(x)\ndisp(x);\nendfunction\nf(5)\f"
       "function y = f(x)\ny = x - 1;\nendfunction\na = f(5)"},
      {"function r = g(n)\nif n < 1\nr = 0;\nelse\nr = g(n-1) + 1;\nend\nendfunction\nb = g(5)\f"
       "function r = g(n)\nr = numel(n);\nendfunction\nb = g(5)\f"
       "function r = g(n)\nif n < 1\nr = 0;\nelse\nr = g(n-1) + 2;\nend\nendfunction\nb = g(5)"},
      // A function calling another that is redefined under it.
      {"function y = leaf(x)\ny = x + 1;\nendfunction\nfunction y = top(x)\ny = leaf(x) * 10;\nendfunction\na = top(1)\f"
       "function y = leaf(x)\ny = x + 2;\nendfunction\na = top(1)\f"
       "function y = leaf(x)\ny = numel(x);\nendfunction\na = top(1)"},
      {"y = inc(1)\fclear -f\fy = inc(1)\fclear functions\fy = inc(1)"},
      {"y = callsh(1)\fuse lx\ny = [lxcall(1), sc(1), callsh(1), outer(2)]"},
      {"use ly\ny = [callsh(1), sc(1), lycall(1)]\fuse lx\ny = [outer(2) callsh(2) lycall(2)]"},
      {"use lx\nfor k = 1:3, y = [outer(k) lxcall(k) sc(k)]; disp(y), end"},
      // One name that is another function in each of two libraries, called
      // from both in turn in one loop: the library's own sc inside lxcall,
      // the other one outside.
      {"use lx\ns = 0; for k = 1:300, s = s + lxcall(k); s = s + sc(k); t = outer(k); end, s, t"},
      {"use lx\nh = lxhandle(); y = [h(1) sc(1)], eval('z = outer(2)'), w = feval('lxcall', 3)"},
      {"use ly\nh = lyhandle(); y = [h(1) sc(1)]\fuse lx\ny = [h(2) lyhandle()(2)], g = lxhandle(); z = g(2)"},
      {"h = @sc; use lx\ny = [h(1) sc(1)], f = @lxcall; z = f(1)"},
  };
  ExpectSameBothWays(table);
}

void ChangeInc(TestEngine& engine) { engine.addFunctionSource("inc", "function y = inc(x)\n  y = x + 10;\n"); }
void ChangeIncToNonScalar(TestEngine& engine) {
  engine.addFunctionSource("inc", "function y = inc(x)\n  y = x + numel(x) * 100;\n");
}
void ChangeSc(TestEngine& engine) { engine.addFunctionSource("sc", "function y = sc(x)\n  if x > 1, y = x; end\n"); }

TEST(ScalarCallEdges, SourcesChangedBetweenCalls) {
  const Steps table[] = {
      {"y = inc(1)\fclear -f\ny = inc(1)\fy = fib(3) + inc(2)", &ChangeInc},
      {"y = inc(1)\fclear -f\ny = inc(1)\fs = 0; for k = 1:3, s = s + inc(k); end, s", &ChangeIncToNonScalar},
      {"y = callsh(3)\fclear -f\ny = callsh(3)\fy = callsh(1)", &ChangeSc},
      {"for k = 1:3, y = inc(k); disp(y); if k == 2, clear -f; end, end", &ChangeInc},
  };
  ExpectSameBothWays(table);
}

// More scalar functions than the names whose resolutions a thread keeps
// for calls made by the instruction loop: some must share a place.
constexpr int kManyFunctions = 80;
void AddManyFunctions(TestEngine& engine) {
  for (int k = 1; k <= kManyFunctions; ++k) {
    const std::string name = "many" + std::to_string(k);
    engine.addFunctionSource(name, "function y = " + name + "(x)\n  y = x + " + std::to_string(k) + ";\n");
  }
}

// A loop of the instruction loop (the matrix copy keeps it from being
// replayed) calling each of them in turn.
std::string CallsOfManyFunctions() {
  std::string text = "v = [1 2]; s = 0; for i = 1:3, w = v;";
  for (int k = 1; k <= kManyFunctions; ++k) text += " s = s * 0.5 + many" + std::to_string(k) + "(i);";
  return text + " end, s";
}

// A call made again by the instruction loop takes what the last one of the
// name resolved to, while the name, the library it is called from and the
// code it resolved to are as they were.
TEST(ScalarCallEdges, CallsMadeAgainByTheInstructionLoop) {
  static const std::string many = CallsOfManyFunctions();
  const Steps table[] = {
      {many.c_str(), nullptr, &AddManyFunctions},
      // The same name called from a library's loop and from the root's.
      {"use lx\nv = [1 2]; s = 0; for k = 1:3, w = v; s = s + sc(k) + lxloop(2) + sc(k); end, s"},
      // A name that resolves to another function once one of its name is
      // defined where the call looks first.
      {"use ly\nv = [1 2]; s = 0; for k = 1:3, w = v; s = s + lyonly(k); end, s\f"
       "function y = lyonly(x)\ny = x + 1000;\nendfunction\ns = 0; for k = 1:3, w = v; s = s + lyonly(k); end, s"},
      // Redefined, and cleared, between two runs of the same loop.
      {"function y = fresh(x)\ny = x + 1;\nendfunction\nv = [1 2]; for k = 1:3, w = v; y = fresh(k); end, y\f"
       "function y = fresh(x)\ny = x * 2;\nendfunction\nfor k = 1:3, w = v; y = fresh(k); end, y\f"
       "function y = fresh(x)\ny = [x x];\nendfunction\nfor k = 1:3, w = v; y = fresh(k); end, y\f"
       "function y = fresh(x)\ny = x - 1;\nendfunction\nfor k = 1:3, w = v; y = fresh(k); end, y\f"
       "clear fresh\nfor k = 1:3, w = v; y = fresh(k); end, y"},
      {"v = [1 2]; for k = 1:3, w = v; y = inc(k); end, y\fclear -f\nfor k = 1:3, w = v; y = inc(k); end, y",
       &ChangeInc},
      {"v = [1 2]; for k = 1:3, w = v; y = inc(k); end, y\fclear -f\nfor k = 1:3, w = v; y = inc(k); end, y",
       &ChangeIncToNonScalar},
      {"v = [1 2]; for k = 1:3, w = v; y = sc(k); end, y\fclear -f\nfor k = 1:3, w = v; y = sc(k); end, y",
       &ChangeSc},
      // Each call of a recursion from the loop, and the area growing
      // between calls (the code moves with it).
      {"v = [1 2]; s = 0; for k = 1:6, w = v; s = s + fib(k) + deep(k * 100); end, s"},
      {"v = [1 2]; s = 0; c = {}; for k = 1:400, w = v; s = s + inc(k); c{k} = zeros(1, 2000); end, s"},
  };
  ExpectSameBothWays(table);
}

void AddDebugTools(TestEngine& engine) {
  ASSERT_EQ(engine.Run([](InterpContext* c) { return AddExtensionTable(c, DebugToolsTable(), false); }), kOk);
}

double OneSecondPerReading(void*, bool, bool) { return 1.0; }

// A block large enough not to grow, so that the clock installed stays.
constexpr int64_t kNoGrowth = int64_t{32} << 20;

void AddDebugToolsAndClock(TestEngine& engine) {
  AddDebugTools(engine);
  SetClockCallback(engine.ctx(), &OneSecondPerReading, nullptr, 0);
}

TEST(ScalarCallEdges, TheDebuggerAndTheProfilerSeeEveryCall) {
  const Steps table[] = {
      {"dbbreak('fib', 3); y = fib(4)\fdbframes\fdbstep('in')\fdbframes\f\fdbstep('out')\fdbresume",
       nullptr, &AddDebugTools},
      {"dbbreak('callsh', 2); y = callsh(1)\fdbstep('in')\fdbframes\fdbstep('out')\fdbresume\fy = callsh(2)",
       nullptr, &AddDebugTools},
      {"dbbreak('sc', 2); use lx\ny = outer(2)\fdbframes\fdbresume\fdbresume\fdbunbreak\fy = outer(3)",
       nullptr, &AddDebugTools},
      {"dbbreak('deep', 3); s = 0; for i = 1:3, s = s + deep(i); end\fdbresume\fdbunbreak; dbresume\fs",
       nullptr, &AddDebugTools},
      {"dbtrace('ON')\fy = fib(3);\fdbtrace('fib', 'on', 1)\fy = ret2(-1) + fib(3);\fdbtrace(false)\fy = fib(3);",
       nullptr, &AddDebugTools},
      {"x = 1; dbpause; y = fib(5) + mutual(3)\fdbstep\fdbstep('in')\fdbresume", nullptr, &AddDebugTools},
      {"profiler('fib'); y = fib(6); z = callsh(2) + fib(3);\fprofiler('report')\fprofiler('off'); y = fib(6);"
       "\fprofiler('report')\fprofiler('done'); y = fib(6)",
       nullptr, &AddDebugToolsAndClock, kNoGrowth},
      {"profiler('sc'); use lx\ny = [outer(2) callsh(1)];\fprofiler('report')", nullptr, &AddDebugToolsAndClock,
       kNoGrowth},
  };
  ExpectSameBothWays(table);
}

// `largest` (when set) is all the block may ever be.
PolledRun RunPolled(const std::string& text, int k, bool postInstead, bool debugger, bool frameless,
                    int64_t largest = 0) {
  // A block that never grows: a growth installs the test host's own poll
  // again.
  TestEngine engine(largest > 0 ? largest : int64_t{4} << 20);
  if (largest > 0) engine.setLargestBlock(largest);
  OxeSession session(engine);
  AddEdgeFunctions(engine);
  // The functions are read and their names resolved before the polls are
  // counted.
  { const OxeOutcome warm = session.Run("fib(3); deep(3); ret2(-2); mutual(3);"); EXPECT_EQ(warm.status, kOk) << warm.err; }
  PollingHost host(engine, k, postInstead);
  engine.setBreakPoll(&PollingHost::Poll, &host);
  engine.ctx()->breakEntersDebugger = debugger ? 1 : 0;
  SetScalarCallsEnabled(frameless);
  PolledRun run;
  run.outcome = session.Run(text);
  run.after = session.Run("disp(fib(4))");
  SetScalarCallsEnabled(true);
  run.asked = host.asked;
  run.deferredRanAt = host.deferredRanAt;
  return run;
}

void ExpectSamePolledRuns(const char* text, bool postInstead, bool debugger) {
  const PolledRun whole = RunPolled(text, 0, postInstead, debugger, false);
  ASSERT_EQ(whole.outcome.status, kOk) << text;
  ASSERT_GT(whole.asked, 3) << text;
  for (int k = 1; k <= whole.asked + 1; ++k) {
    const PolledRun frameless = RunPolled(text, k, postInstead, debugger, true);
    const PolledRun instructions = RunPolled(text, k, postInstead, debugger, false);
    const std::string where = PolledAt(text, postInstead, k);
    ExpectSamePolledRun(frameless, instructions, where);
    EXPECT_EQ(frameless.after.status, instructions.after.status) << where;
  }
}

const char* const kPolledTexts[] = {
    "r = fib(10)",
    "s = 0; for i = 1:150, s = s + deep(mod(i, 9)) + ret2(-mod(i, 4)); end, s",
    "r = mutual(300)",
    "y = arrayfun(@(x) inc(x) + fib(mod(x, 7)), 1:120);",
    "for i = 1:40, eval('s = fib(6) + ret2(-3);'); end",
    "s = 0; for i = 1:60, try, s = s + unset(mod(i, 3) - 1); catch, s = s + deep(4); end, end",
    // Loops replayed with their calls: polls between calls, and within a
    // callee's recursion.
    "s = 0; for i = 1:1500, s = inc(s); end, s",
    "s = 0; for i = 1:120, t = fib(7); s = addy(t, s); end, s",
};

TEST(ScalarCallEdges, ABreakWithTheDebuggerOnLandsAsWithoutFramelessCalls) {
  for (const char* text : kPolledTexts) ExpectSamePolledRuns(text, false, true);
}

// A recursion that runs out of room before it is as deep as a frameless
// call goes (in a block that cannot grow, so that the host's poll stays
// installed): the host is asked as often as the instructions ask it, during
// the recursion and in the next command.
TEST(ScalarCallEdges, ARecursionOutOfRoomAsksTheHostAsOften) {
  int asked[2][2] = {};
  std::string reports[2];
  for (const bool frameless : {true, false}) {
    TestEngine engine(int64_t{1} << 20);
    engine.setLargestBlock(int64_t{1} << 20);
    OxeSession session(engine);
    AddEdgeFunctions(engine);
    ASSERT_EQ(session.Run("deep(3);").status, kOk);
    PollingHost host(engine);
    engine.setBreakPoll(&PollingHost::Poll, &host);
    SetScalarCallsEnabled(frameless);
    const OxeOutcome runaway = session.Run("x = deep(1e6)");
    EXPECT_EQ(runaway.status, kStackOverflow) << runaway.err;
    asked[frameless][0] = host.asked;
    reports[frameless] = runaway.err;
    EXPECT_EQ(session.Run("s = 0; for i = 1:3000, s = s + mod(i, 3); end, s").out, "s =\n      3000\n");
    SetScalarCallsEnabled(true);
    asked[frameless][1] = host.asked - asked[frameless][0];
  }
  EXPECT_EQ(reports[0], reports[1]);
  EXPECT_EQ(asked[0][0], asked[1][0]) << "during the recursion";
  EXPECT_EQ(asked[0][1], asked[1][1]) << "in the next command";
}

TEST(ScalarCallEdges, ABreakAtEveryPollOfARecursionOutOfRoomLandsAsWithoutFramelessCalls) {
  constexpr int64_t kLargest = int64_t{1} << 20;
  for (const char* text : {"x = deep(1e6)", "x = mutual(1e6)", "s = 0; for i = 1:5, s = s + mutual(i * 300); end"}) {
    const PolledRun whole = RunPolled(text, 0, false, false, false, kLargest);
    // Which of the stacks runs out first follows the block's layout.
    ASSERT_TRUE(whole.outcome.status == kStackOverflow || whole.outcome.status == kStackOverflow2)
        << text << ": " << whole.outcome.status;
    for (int k = 1; k <= whole.asked + 1; ++k) {
      const PolledRun frameless = RunPolled(text, k, false, false, true, kLargest);
      const PolledRun instructions = RunPolled(text, k, false, false, false, kLargest);
      EXPECT_EQ(frameless.outcome.status, instructions.outcome.status) << text << ", poll " << k;
      // (Tracebacks a thousand calls long: compared whole, shown by their first line.)
      EXPECT_TRUE(frameless.outcome.err == instructions.outcome.err)
          << text << ", poll " << k << "\n" << frameless.outcome.err.substr(0, frameless.outcome.err.find('\n'))
          << "\n" << instructions.outcome.err.substr(0, instructions.outcome.err.find('\n'));
      EXPECT_EQ(frameless.after.status, instructions.after.status) << text << ", poll " << k;
      EXPECT_EQ(frameless.after.out, instructions.after.out) << text << ", poll " << k;
      EXPECT_EQ(frameless.asked, instructions.asked) << text << ", poll " << k;
    }
  }
}

// The least case: the third poll of a recursion posts the call, which the
// instructions run at the line they polled at.
TEST(ScalarCallEdges, ADeferredCallPostedInsideARecursionRunsAtTheLineThatPolled) {
  const PolledRun frameless = RunPolled("r = mutual(300)", 3, true, false, true);
  const PolledRun instructions = RunPolled("r = mutual(300)", 3, true, false, false);
  EXPECT_EQ(frameless.deferredRanAt, instructions.deferredRanAt);
}

TEST(ScalarCallEdges, ADeferredCallPostedAtAnyPollRunsWhereItWouldHaveRun) {
  for (const char* text : kPolledTexts) ExpectSamePolledRuns(text, true, false);
}

}  // namespace
}  // namespace oxe
