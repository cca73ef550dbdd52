// Objects handed to their class's methods: operators on objects of a native
// class (a table registered by the test), the sandbox's group rule on those
// methods, and assignments into user objects through their subsasgn method.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/values/heap.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/values/values.h"
#include "lang_cases.h"

namespace oxe {
namespace {

using test::LangCase;
using test::RunLangCases;

int ObjectKey(InterpContext* ctx, int depth) {
  const ValueEntry* e = EntryAtDepth(ctx, depth);
  return IsBlob(e->flags) && e->aux >= BLOB_NATIVE_BASE ? e->aux : 0;
}

// The number an argument stands for: an object's stored number, or a scalar.
int NumberOf(InterpContext* ctx, int depth, double* x) {
  if (ObjectKey(ctx, depth) != 0) {
    int bytes = 0;
    void* payload = nullptr;
    if (const int status = GetObjectArg(ctx, depth, &bytes, &payload)) return status;
    if (bytes < 8) return kBadArg;
    std::memcpy(x, payload, 8);
    return kOk;
  }
  return GetRealScalarArg(ctx, depth, x);
}

// mkobj(x): an object holding x.
int MakeObject(InterpContext* ctx, int, int, intptr_t) {
  double x = 0;
  if (const int status = GetRealScalarArg(ctx, 0, &x)) return status;
  void* payload = nullptr;
  if (const int status = PushObject(ctx, 8, &payload)) return status;
  std::memcpy(payload, &x, 8);
  DeleteValues(ctx, 1, 1);
  return kOk;
}

// plus: the sum of the two numbers, plus the cookie. It also leaves a
// pending error behind, which a successful dispatch releases, and checks that
// it runs with its object's class key.
int ObjectPlus(InterpContext* ctx, int nargin, int, intptr_t cookie) {
  const int key = ObjectKey(ctx, 0) != 0 ? ObjectKey(ctx, 0) : ObjectKey(ctx, 1);
  if (ctx->runningClassKey != key) return kIllegal;
  double a = 0, b = 0;
  if (nargin != 2) return kBadArg;
  if (const int status = NumberOf(ctx, 1, &a)) return status;
  if (const int status = NumberOf(ctx, 0, &b)) return status;
  int32_t cell = 0;
  if (ctx->pendingError < 0 && AllocHeapCells(ctx, 1, &cell) == kOk) ctx->pendingError = cell;
  if (const int status = PushRealScalar(ctx, a + b + static_cast<double>(cookie))) return status;
  DeleteValues(ctx, 1, 2);
  return kOk;
}

// mtimes (any number of inputs): 100 times the input count.
int ObjectMtimes(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = PushRealScalar(ctx, 100.0 * nargin)) return status;
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

// subsref(obj, S): the object's number plus 10.
int ObjectSubsref(InterpContext* ctx, int nargin, int, intptr_t) {
  double x = 0;
  if (nargin != 2 || !IsStruct(ctx, 0)) return kBadArg;
  if (const int status = NumberOf(ctx, 1, &x)) return status;
  if (const int status = PushRealScalar(ctx, x + 10)) return status;
  DeleteValues(ctx, 1, 2);
  return kOk;
}

// subsasgn(obj, S, b): a new object holding b; 7 as b is refused.
int ObjectSubsasgn(InterpContext* ctx, int nargin, int, intptr_t) {
  double b = 0;
  if (nargin != 3 || !IsStruct(ctx, 1)) return kBadArg;
  if (const int status = GetRealScalarArg(ctx, 0, &b)) return status;
  if (b == 7) return kBadArg;
  void* payload = nullptr;
  if (const int status = PushObject(ctx, 8, &payload)) return status;
  std::memcpy(payload, &b, 8);
  DeleteValues(ctx, 1, 3);
  return kOk;
}

// end(obj, k, n): 1.
int ObjectEnd(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = PushRealScalar(ctx, 1)) return status;
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

constexpr intptr_t kPlusCookie = 1000;

const ExtFunctionRecord kNativeClass[] = {
    {nullptr, 0, 0, "!natlib", 0, 0, 0, 0},
    {&MakeObject, 0, -1, "mkobj", 1, 1, 0, 1},
    {&ObjectPlus, kPlusCookie, 1, "plus", 2, 2, 0, 1},
    {&ObjectMtimes, 0, 1, "mtimes", 1, 64, 0, 1},
    // Refuses two inputs: an object times a number stays an error.
    {&ObjectMtimes, 0, 1, "times", 1, 1, 0, 1},
    // Gives no output: a result asked for finds no method.
    {&ObjectMtimes, 0, 1, "rdivide", 2, 2, 0, 0},
    {&ObjectSubsref, 0, 1, "subsref", 2, 2, 0, 1},
    {&ObjectSubsasgn, 0, 1, "subsasgn", 3, 3, 0, 1},
    {nullptr, 0, 0, "@natpriv", 0, 0, 0, 0},
    {&ObjectEnd, 0, 1, "end", 3, 3, 0, 1},
    {&ObjectPlus, 0, 1, "minus", 2, 2, 0, 1},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

void RegisterNativeClass(test::TestEngine& engine) {
  ASSERT_EQ(engine.Run([](InterpContext* c) { return AddExtensionTable(c, kNativeClass, false); }),
            kOk);
}

TEST(NativeClassDispatch, OperatorsReachTheMatchingRecord) {
  const LangCase cases[] = {
      {"a = mkobj(2); disp(a + 3)", "      1005\n"},
      {"a = mkobj(2); disp(3 + a)", "      1005\n"},
      {"a = mkobj(2); b = mkobj(5); disp(a + b)", "      1007\n"},
      // An open maximum takes any count.
      {"a = mkobj(2); disp(a * a)", "       200\n"},
      // No record with that name and counts: the refusal stands.
      {"a = mkobj(2); x = a .* 2", "", 46},
      {"a = mkobj(2); x = a ./ 2", "", 46},
      {"a = mkobj(2); x = a ^ 2", "", 46},
      // Outside a sandbox every group is open (minus has the default cookie, 0).
      {"a = mkobj(2); disp(a - 1)", "         3\n"},
  };
  RunLangCases(cases, &RegisterNativeClass);
}

TEST(NativeClassDispatch, IndexingReachesSubsrefAndEnd) {
  const LangCase cases[] = {
      {"a = mkobj(2); disp(a.abc)", "        12\n"},
      {"a = mkobj(2); disp(a(1, :))", "        12\n"},
      {"a = mkobj(2); x = a{3}; disp(x)", "        12\n"},
      {"a = mkobj(2); disp(a(end))", "        12\n"},
      {"s = sandbox('x = a.abc;', struct('a', mkobj(2))); disp(s.x)", "        12\n"},
      {"sandbox('x = a(end);', struct('a', mkobj(2)))", "", 403},
  };
  RunLangCases(cases, &RegisterNativeClass);
}

TEST(NativeClassDispatch, AssignmentsReachSubsasgn) {
  const LangCase cases[] = {
      {"a = mkobj(2); a(1) = 5; disp(a.abc)", "        15\n"},
      {"a = mkobj(2); a{1, 2} = 6; disp(a.abc)", "        16\n"},
      {"a = mkobj(2); a.x = 8; disp(a.abc)", "        18\n"},
      // A refusing method leaves the object as it was.
      {"a = mkobj(2); try, a(1) = 7; catch, end; disp(a.abc)", "        12\n"},
      {"a = mkobj(2); try, a.x = 7; catch, end; disp(a.abc)", "        12\n"},
      {"s = sandbox('a(1) = 9;', struct('a', mkobj(2))); disp(s.a.abc)", "        19\n"},
  };
  RunLangCases(cases, &RegisterNativeClass);
}

TEST(NativeClassDispatch, SandboxedCodeReachesSafeGroupsOnly) {
  const LangCase cases[] = {
      {"s = sandbox('b = a + 1;', struct('a', mkobj(2))); disp(s.b)", "      1003\n"},
      {"sandbox('b = a - 1;', struct('a', mkobj(2)))", "", 403},
      {"sandbox('a = mkobj(2); b = a - a;')", "", 403},
      {"try, sandbox('b = a - 1;', struct('a', mkobj(2))), catch, disp('outside'), end",
       "outside\n"},
  };
  RunLangCases(cases, &RegisterNativeClass);
}

TEST(NativeClassDispatch, SuccessReleasesThePendingError) {
  test::TestEngine engine;
  RegisterNativeClass(engine);
  test::OxeSession session(engine);
  const test::OxeOutcome run = session.Run("a = mkobj(2); b = a + 1;");
  EXPECT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(engine.ctx()->pendingError, -1);
}

// A class pt whose subsasgn stores the assigned value in x, and records
// what it was given.
constexpr char kAssigningPoint[] =
    "function r = pt::subsasgn(a, S, b)\n"
    "  a.x = b;\n"
    "  a.kind = S.type;\n"
    "  a.count = numel(S.subs);\n"
    "  r = a;\n"
    "endfunction\n"
    "function r = pt::x(a)\n"
    "  r = a.x;\n"
    "endfunction\n";

std::string WithAssigningPoint(const char* text) { return std::string(kAssigningPoint) + text; }

TEST(UserClassAssignment, IndexedAssignmentGoesThroughSubsasgn) {
  const std::string texts[] = {
      WithAssigningPoint("p = class(struct('x', 3, 'kind', '', 'count', 0), 'pt'); p(2) = 5;"
                         " s = struct(p); disp(s.x); disp(s.kind); disp(s.count)"),
      WithAssigningPoint("p = class(struct('x', 3, 'kind', '', 'count', 0), 'pt'); p(2, :) = 7;"
                         " s = struct(p); disp(s.x); disp(s.count); disp(class(p))"),
      WithAssigningPoint("p = class(struct('x', 3, 'kind', '', 'count', 0), 'pt'); p{2} = 6;"
                         " s = struct(p); disp(s.x); disp(s.kind); disp(s.count)"),
      // A field: S.subs is the name, a string of one row.
      WithAssigningPoint("p = class(struct('x', 3, 'kind', '', 'count', 0), 'pt'); p.abc = 8;"
                         " s = struct(p); disp(s.x); disp(s.kind); disp(s.count)"),
  };
  const char* outs[] = {"         5\n()\n         1\n", "         7\n         2\npt\n",
                        "         6\n{}\n         1\n", "         8\n.\n         3\n"};
  for (int i = 0; i < 4; ++i) {
    test::TestEngine engine;
    test::OxeSession session(engine);
    const test::OxeOutcome run = session.Run(texts[i]);
    EXPECT_EQ(run.status, kOk) << run.err;
    EXPECT_EQ(run.out, outs[i]) << texts[i];
  }
}

TEST(UserClassAssignment, AFailingOrMissingMethodChangesNothing) {
  struct Case {
    std::string text;
    const char* out;
    int status;
  };
  const Case cases[] = {
      {"function r = pt::subsasgn(a, S, b)\n  error('no way');\nendfunction\n"
       "p = class(struct('x', 3), 'pt');\ntry, p(2) = 5; catch, end; s = struct(p); disp(s.x)",
       "         3\n", kOk},
      {"p = class(struct('x', 3), 'pt');\ntry, p(2) = 5; catch, disp(lasterr), end;"
       " s = struct(p); disp(s.x)",
       nullptr, kOk},
      {"p = class(struct('x', 3), 'pt');\np(2) = 5;", "", kUndefinedFunction},
      {"p = class(struct('x', 3), 'pt');\np{2} = 5;", "", kUndefinedFunction},
      {"function r = pt::subsasgn(a, S, b)\n  error('no way');\nendfunction\n"
       "p = class(struct('x', 3), 'pt');\ntry, p.x = 5; catch, end; s = struct(p); disp(s.x)",
       "         3\n", kOk},
  };
  for (const Case& c : cases) {
    test::TestEngine engine;
    test::OxeSession session(engine);
    const test::OxeOutcome run = session.Run(c.text);
    EXPECT_EQ(run.status, c.status) << c.text << run.err;
    if (c.out != nullptr) {
      EXPECT_EQ(run.out, c.out) << c.text;
    }
    if (c.status == kUndefinedFunction) {
      EXPECT_NE(run.err.find("pt::subsasgn"), std::string::npos) << run.err;
    }
  }
}

}  // namespace
}  // namespace oxe
