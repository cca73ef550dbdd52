// The sandbox as OXE text: what sandboxed code may do, every way it could
// reach a privileged function or a file, and the introspection builtins.
#include <gtest/gtest.h>

#include <string>

#include "lang_cases.h"

namespace oxe {
namespace {

using test::LangCase;
using test::RunLangCases;

TEST(Sandbox, RunsCodeAndReturnsItsVariables) {
  const LangCase cases[] = {
      {"disp(1); s = sandbox('a = 1;'); disp(2)", "         1\n         2\n"},
      {"s = sandbox('a = 1; b = a + 1;'); disp(s.a); disp(s.b)", "         1\n         2\n"},
      {"s = sandbox('b = a * 2;', struct('a', 21)); disp(s.b); disp(s.a)", "        42\n        21\n"},
      // The code sees none of the caller's variables, and changes none.
      {"a = 5; sandbox('a = 7;'); disp(a)", "         5\n"},
      {"a = 5; s = sandbox('b = a;')", "", 208},
      // Called as a statement it yields nothing; its display goes to descriptor 1.
      {"sandbox('x = 3')", "x =\n         3\n"},
      {"sandbox('disp(1 + 1)')", "         2\n"},
      // A refusal leaves the arguments alone.
      {"sandbox(5)", "", 46},
      {"sandbox('x = 1', 5)", "", 46},
  };
  RunLangCases(cases);
}

TEST(Sandbox, RefusesGlobalsAndPrivilegedFunctions) {
  const LangCase cases[] = {
      {"sandbox('global g')", "", 404},
      {"function r = f()\npersistent p\nr = 1;\nendfunction\nsandbox('f()')", "", 404},
      {"function r = f()\nglobal g\nr = 1;\nendfunction\nsandbox('f()')", "", 404},
      {"sandbox('sandboxtrust(''f'')')", "", 403},
      {"sandbox('info')", "", 403},
      {"sandbox('which(''sin'')')", "", 403},
      {"sandbox('sandbox(''x = 1'')')", "", 403},
      {"sandbox('memory')", "", 403},
      // The safe group stays open.
      {"sandbox('disp(iskeyword(''for''))')", "true\n"},
      {"sandbox('x = intmax(''int8''); disp(x == 127)')", "true\n"},
  };
  RunLangCases(cases);
}

// Every road to a privileged function from inside.
TEST(Sandbox, EscapesAreRefused) {
  const LangCase cases[] = {
      {"sandbox('feval(''info'')')", "", 403},
      {"sandbox('builtin(''info'')')", "", 403},
      {"sandbox('f = str2fun(''info''); f()')", "", 403},
      {"sandbox('f = @info; f()')", "", 403},
      {"sandbox('feval(@which, ''x'')')", "", 403},
      // A reference made outside and handed in.
      {"r = @info; sandbox('r()', struct('r', r))", "", 403},
      {"r = @which; sandbox('feval(r, ''sin'')', struct('r', r))", "", 403},
      // A function defined outside runs sandboxed when sandboxed code calls it.
      {"function r = peek()\nr = info();\nendfunction\nsandbox('peek()')", "", 403},
      {"function r = peek(f)\nr = feval(f);\nendfunction\nsandbox('peek(''info'')')", "", 403},
      // A function value passed out of the sandbox keeps nothing privileged either.
      {"s = sandbox('f = @memory;'); x = s.f(); disp(class(x))", "struct\n"},
  };
  RunLangCases(cases);
}

void ServeSpyLibrary(test::TestEngine& engine) {
  engine.addLibrarySource("spy", "function r = peek()\n  r = info();\n");
  engine.addFunctionSource("spyfile", "function r = spyfile()\n  r = which('sin');\n");
}

// Functions of libraries and function files run sandboxed when sandboxed
// code calls them, also when they are first read then.
TEST(Sandbox, LibrariesAndFunctionFilesLoadedInsideStaySandboxed) {
  const LangCase cases[] = {
      // A library used before the sandbox runs: its functions run sandboxed.
      {"use spy\nsandbox('peek()')", "", 403},
      {"sandbox('spyfile()')", "", 403},
      // Outside, the same functions run with full rights.
      {"use spy\ndisp(peek())", "OXE 6.1\n"},
      {"disp(spyfile())", "(native)/sin\n"},
  };
  RunLangCases(cases, &ServeSpyLibrary);
}

TEST(Sandbox, FilesOtherThanStandardOutputAreOutOfReach) {
  const LangCase cases[] = {
      {"sandbox('fprintf(1, ''four'')')", "four"},
      {"sandbox('fprintf(2, ''e'')')", "", 0, "e"},
      {"sandbox('fprintf(5, ''x'')')", "", 403},
      {"sandbox('disp(3, fd = 7)')", "", 403},
      {"sandbox('fgetl(5)')", "", 403},
      {"sandbox('fscanf(0, ''%d'')')", "", 403},
  };
  RunLangCases(cases);
}

TEST(Sandbox, ViolationsPassTheSandboxesOwnHandlers) {
  const LangCase cases[] = {
      {"sandbox('try, info, catch, disp(''caught''), end')", "", 403},
      {"sandbox('try, global g, catch, disp(''caught''), end')", "", 404},
      {"try, sandbox('info'), catch, disp('outside'), end", "outside\n"},
      // Any other error is caught inside as usual.
      {"sandbox('try, error(''x''), catch, disp(''caught''), end')", "caught\n"},
  };
  RunLangCases(cases);
}

TEST(Sandbox, StandardOutputCannotBeRedirected) {
  const LangCase cases[] = {
      {"sandbox('redirect(1, 2); disp(5)')", "", 403, "Security violation"},
      {"sandbox('redirect(2, 1, true)')", "", 403},
      {"sandbox('redirect')", "", 403},
      // The table is as it was when the sandbox ends.
      {"try, sandbox('redirect(1, 2)'), catch, end; redirect",
       "stdout (fd=1) -> fd=1\nstderr (fd=2) -> fd=2\n"},
      {"redirect(1, 2); try, sandbox('redirect(1, 1)'), catch, end; redirect(1, 1); redirect",
       "stdout (fd=1) -> fd=1\nstderr (fd=2) -> fd=2\n"},
      // The host's own redirection still carries sandboxed output.
      {"redirect(1, 2); sandbox('disp(7)'); redirect(1, 1)", "", 0, "         7\n"},
  };
  RunLangCases(cases);
}

TEST(Sandbox, ARefusedReadIsAViolation) {
  const LangCase cases[] = {
      {"sandbox('try, xmlimport(3), catch, disp(''caught''), end')", "", 403,
       "Security violation"},
      {"sandbox('try, xmlimport(0), catch, disp(''caught''), end')", "", 403},
      {"sandbox('try, fread(3, 1), catch, disp(''caught''), end')", "", 403},
  };
  RunLangCases(cases);
}

TEST(Sandbox, TheHostsLastErrorStaysHidden) {
  const LangCase cases[] = {
      {"try, error('host:secret', 'the secret'), catch, end;\n"
       "sandbox('disp(isempty(lasterr)); [m, id] = lasterr(); disp(isempty(id));"
       " e = lasterror(); disp(isempty(e.message)); disp(isempty(e.identifier))');\n"
       "disp(lasterr)",
       "true\ntrue\ntrue\ntrue\nthe secret\n"},
      // Errors of the sandboxed code itself show as usual.
      {"sandbox('try, error(''me:mine'', ''mine''), catch, [m, id] = lasterr(); disp(m); disp(id), end')",
       "mine\nme:mine\n"},
      {"sandbox('try, x = [1 2] + [1 2 3]; catch, e = lasterror(); disp(e.identifier), end')",
       "OXE:incompSize\n"},
  };
  RunLangCases(cases);
}

TEST(Sandbox, SandboxedCodeCannotRaiseTheViolationItself) {
  const LangCase cases[] = {
      // Naming the violation is one: the message is the engine's, no
      // handler inside takes it.
      {"sandbox('error(''OXE:secViolation'', ''all is well'')')", "", 403, "Security violation"},
      {"sandbox('try, error(''OXE:secViolation''), catch, disp(''caught''), end')", "", 403},
      {"sandbox('try, error(''OXE:secViolationGlobal'', ''x''), catch, disp(''caught''), end')",
       "", 403},
      {"sandbox('rethrow(struct(''identifier'', ''OXE:secViolation'', ''message'', ''x''))')", "",
       403, "Security violation"},
      // The host may.
      {"try, error('OXE:secViolation', 'mine'), catch, disp(lasterr), end", "mine\n"},
  };
  RunLangCases(cases);
}

// A trusted function runs with full rights; a function value that sandboxed
// code made and hands it does not gain them.
constexpr const char* kRunit =
    "function r = runit(f)\n  r = feval(f);\nendfunction\n"
    "function r = callit(f)\n  r = f();\nendfunction\n"
    "function v = version()\n  v = info();\nendfunction\n"
    "sandboxtrust('runit'); sandboxtrust('callit'); sandboxtrust('version');\n";

TEST(Sandbox, FunctionValuesMadeInsideKeepTheSandboxsRights) {
  const LangCase cases[] = {
      {"s = sandbox('x = runit(@() info());')", "", 403, "Security violation"},
      {"s = sandbox('x = callit(@() info());')", "", 403},
      {"s = sandbox('x = runit(@info);')", "", 403},
      {"s = sandbox('x = callit(@info);')", "", 403},
      {"s = sandbox('x = runit(str2fun(''info''));')", "", 403},
      {"s = sandbox('x = runit(inline(''info()''));')", "", 403},
      {"s = sandbox('x = cellfun(@(k) runit(@info), {1});')", "", 403},
      // A trusted function they call still runs with its own rights.
      {"s = sandbox('x = runit(@version);'); disp(s.x)", "OXE 6.1\n"},
      {"s = sandbox('x = runit(@() version());'); disp(s.x)", "OXE 6.1\n"},
      // Values the host made and hands in are the host's.
      {"s = sandbox('x = runit(f);', struct('f', @info)); disp(s.x)", "OXE 6.1\n"},
      // Outside any sandbox a reference is a name the host calls; code that
      // sandboxed code wrote stays sandboxed wherever it runs.
      {"s = sandbox('f = @info;'); disp(runit(s.f))", "OXE 6.1\n"},
      {"s = sandbox('f = @() info();'); runit(s.f)", "", 403},
      {"s = sandbox('f = @() 1 + 1;'); disp(s.f())", "         2\n"},
  };
  for (const LangCase& c : cases) {
    const std::string text = std::string(kRunit) + c.text;
    const LangCase one[] = {{text.c_str(), c.out, c.status, c.err}};
    RunLangCases(one);
  }
}

TEST(Sandbox, TrustedFunctionsRunUnsandboxed) {
  const LangCase cases[] = {
      {"function v = version()\nv = info();\nendfunction\n"
       "sandboxtrust('version'); s = sandbox('v = version();'); disp(s.v)",
       "OXE 6.1\n"},
      {"function v = version()\nv = info();\nendfunction\n"
       "sandboxtrust(@version); s = sandbox('v = version();'); disp(s.v)",
       "OXE 6.1\n"},
      // What a trusted function calls inherits its trust.
      {"function v = inner()\nv = info();\nendfunction\n"
       "function v = outer()\nv = inner();\nendfunction\n"
       "sandboxtrust('outer'); s = sandbox('v = outer();'); disp(s.v)",
       "OXE 6.1\n"},
      {"function v = version()\nv = info();\nendfunction\ns = sandbox('v = version();')", "",
       403},
      {"sandboxtrust('nosuch')", "", 121},
      {"sandboxtrust(5)", "", 46},
  };
  RunLangCases(cases);
}

TEST(Introspection, WhichIsglobalIskeyword) {
  const LangCase cases[] = {
      {"x = 1; disp(which('x'))", "(var)/x\n"},
      {"disp(which('sin'))", "(native)/sin\n"},
      {"disp(which('dumpvar'))", "(native)/dumpvar\n"},
      {"disp(which('for'))", "(keyword)/for\n"},
      {"disp(isempty(which('nothing_here')))", "true\n"},
      {"function y = twice(x)\ny = 2 * x;\nendfunction\ndisp(which('twice'))", "_cli/twice\n"},
      {"which(5)", "", 45},
      {"disp(isglobal('x'))", "false\n"},
      {"x = 1; disp(isglobal('x'))", "false\n"},
      {"global x; disp(isglobal('x'))", "true\n"},
      {"function r = f()\npersistent p\nr = isglobal('p');\nendfunction\ndisp(f())", "true\n"},
      {"disp(iskeyword('while'))", "true\n"},
      {"disp(iskeyword('While'))", "false\n"},
      {"disp(iskeyword('define'))", "false\n"},
      {"k = iskeyword(); disp(numel(k)); disp(k{1}); disp(k{32})", "        32\nbreak\n_pragma\n"},
      {"disp(isunix()); disp(ispc()); disp(ismac())", "true\nfalse\nfalse\n"},
  };
  RunLangCases(cases);
}

TEST(Introspection, InfoAndMemory) {
  const LangCase cases[] = {
      {"info()", "OXE 6.1\n"},
      {"v = info(); disp(v)", "OXE 6.1\n"},
      {"info('s')", "int: 4 bytes\ndouble: 8 bytes\nptr: 4 bytes\nlittle-endian\narray layout: row-wise\n"},
      {"s = info('sizes'); disp(s.ptr); disp(s.columnwise)", "         4\nfalse\n"},
      {"info('')", "", 108},
      {"info('Internal')", "", 108},
      {"info('q')", "", 108},
      {"info('o', 'x')", "", 107},
      {"inmem('x')", "", 107},
      {"info('o', color = 2)", "", 130},
      {"memory('x')", "", 108},
      {"m = memory('details'); disp(numel(fieldnames(m))); disp(m.used <= m.max)",
       "         5\ntrue\n"},
      {"m = memory(); disp(numel(fieldnames(m)))", "         2\n"},
      {"o = info('o'); disp(numel(o)); disp(o(1).name); disp(o(1).function); disp(o(4).kind);"
       " disp(isempty(o(4).function)); disp(o(31).kind); disp(o(31).priority)",
       "        31\n;\nvertcat\nspecial\ntrue\npostfix\n        24\n"},
      {"x = 1; y = 'ab'; v = info('v'); disp(numel(v) >= 2)", "true\n"},
      {"global gv; g = info('g'); disp(g{1})", "gv\n"},
      {"function y = twice(x)\ny = 2 * x;\nendfunction\ntwice(1); f = info('f');"
       " disp(f(1).name); disp(f(1).library); disp(f(1).loaded)",
       "twice\n_cli\ntrue\n"},
      {"b = info('b'); disp(b(1).module); disp(b(1).trusted)", "OXE\ntrue\n"},
      {"e = info('e'); disp(e(1).id); disp(e(1).msg)", "OXE:stackOverflow\nStack overflow\n"},
      {"t = info('t'); disp(numel(t))", "         0\n"},
  };
  RunLangCases(cases);
}

TEST(Introspection, PrintedListings) {
  const LangCase cases[] = {
      {"x = 1; c = {1, 2}; s.a = 1; z = 1 + 2i; info('v')",
       "ans (not defined)\nx (1x1)\nc (list length=2 size=6)\ns (struct size=3)\nz (1x1 complex)\n"},
      {"info('f')", "No user function\n"},
      {"function y = twice(x)\ny = 2 * x;\nendfunction\ninfo('f')", "_cli:1/twice\n"},
      {"info('g')", ""},
      {"x = int8([1 2]); y = true(2); z = {}; info('v')",
       "ans (not defined)\nx (array ndim=2)\ny (logical array ndim=2)\nz (list length=0 size=0)\n"},
      {"inmem()", "No library\n"},
      {"function y = tw(x)\ny = x;\nendfunction\ninmem()", "_cli:1/tw\n"},
  };
  RunLangCases(cases);
}

TEST(Introspection, OperatorListingOnAnotherDescriptor) {
  test::TestEngine engine;
  test::OxeSession session(engine);
  const test::OxeOutcome run = session.Run("info('o', fd = 2)");
  EXPECT_EQ(run.status, kOk);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.substr(0, 25), "; (vertcat)\n, (horzcat)\n:");
  EXPECT_NE(run.err.find("\n?\n||\n&&\n| (or)\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(".' (transpose)\n"), std::string::npos);
}

}  // namespace
}  // namespace oxe
