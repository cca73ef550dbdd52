// Calls of extension records by their position over the registered tables,
// of function values (feval and builtin), and of user functions by the host.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "compiler/calls_by_name.h"
#include "compiler/compiler.h"
#include "compiler/eval.h"
#include "compiler/library_source.h"
#include "engine/arguments/args.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/frames/frames.h"
#include "engine/code/identifiers.h"
#include "engine/code/opcodes.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"
#include "support/console.h"
#include "support/container_builders.h"
#include "support/test_host.h"
#include "engine/descriptors/fd.h"

namespace oxe {
namespace {

// What the last called record saw.
struct Seen {
  // The -1 defaults differ from any count or key a call would pass, so a field that was not
  // written cannot be mistaken for a recorded zero.
  int calls = 0, nargin = -1, nargout = -1, classKey = -1;
  intptr_t cookie = 0;
  const char* which = "";
};
// A global, because the table records are plain function pointers and have no object to report to.
// Tests that make several calls reset it between them, so that calls is 0 or 1 for one call.
Seen seen;

// Each Tag gives a separate function, so rows of the tables can be told apart by address as well
// as by the letter left in which. Tag must stay within 0 to 7, the range of kNames; a new tag
// needs a new name.
template <int Tag>
int Record(InterpContext* ctx, int nargin, int nargout, intptr_t cookie) {
  static const char* const kNames[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
  seen.calls++;
  seen.nargin = nargin, seen.nargout = nargout, seen.cookie = cookie;
  seen.classKey = ctx->runningClassKey;
  seen.which = kNames[Tag];
  return kOk;
}

// Has four parameters more than a record's function, so the tables store it through AsExtFn and
// the caller must call it with this longer list. The leading values 0, 0, 0 and 1 are folded into
// which, so a wrong one shows up as a failed name comparison.
int GenericHook(InterpContext* ctx, intptr_t a, intptr_t b, intptr_t c, int first, int nargin,
                int nargout, intptr_t cookie) {
  seen.calls++;
  seen.nargin = nargin, seen.nargout = nargout, seen.cookie = cookie;
  seen.classKey = ctx->runningClassKey;
  seen.which = (a == 0 && b == 0 && c == 0 && first == 1) ? "generic" : "generic, bad arguments";
  return kOk;
}

// Ten records: plain functions in no group, a safe group, a safe group
// closed by a privileged one, a method and a constructor of class 3.
const ExtFunctionRecord kFirstTable[] = {
    {&Record<0>, 0, 0, "ungrouped", 0, 64, 0, 64},         // 0
    {nullptr, 0, 0, "!safe", 0, 0, 0, 0},                  // 1
    {&Record<1>, 77, 0, "safefn", 0, 64, 0, 64},           // 2
    {nullptr, 0, 0, "@priv", 0, 0, 0, 0},                  // 3
    {&Record<2>, 0, 0, "privfn", 0, 64, 0, 64},            // 4
    {nullptr, 0, 0, "!again", 0, 0, 0, 0},                 // 5
    {&Record<3>, 0, 3, "method", 0, 64, 0, 64},            // 6
    {&Record<4>, 0, -3, "Ctor", 0, 64, 0, 64},             // 7
    {AsExtFn(&GenericHook), 5, 0, "+genericFun", 0, 0, 0, 0},  // 8
    {nullptr, 0, 0, "+otherhook", 0, 0, 0, 0},             // 9
    {},
};
// Five records.
const ExtFunctionRecord kSecondTable[] = {
    {&Record<5>, 0, 0, "two0", 0, 64, 0, 64},
    {&Record<6>, 0, 0, "two1", 0, 64, 0, 64},
    {&Record<7>, 0, -2, "_two2", 0, 64, 0, 64},
    {&Record<7>, 0, -2, "two3", 0, 64, 0, 64},
    {&Record<5>, 9, 0, "two4", 0, 64, 0, 64},
    {},
};

// Registers the two tables in a fresh engine for each test and turns table and index pairs into
// opcodes. The records push and pop nothing, so the tests can pass input counts without placing
// values on the stack.
class ExtensionCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine_.Run([](InterpContext* c) { return AddExtensionTable(c, kFirstTable, false); }), kOk);
    ASSERT_EQ(engine_.Run([](InterpContext* c) { return AddExtensionTable(c, kSecondTable, false); }), kOk);
    // The engine may hold tables of its own before these two, so the position of kFirstTable is
    // counted back from the end. This must run after both additions. Tables that a test adds later
    // do not change it.
    first_ = ExtensionTableCount(ctx()) - 2;
    // Records whose selector word is 0 receive this address as their cookie; the other records
    // receive the word itself.
    SetHookCookie(ctx(), &defaultCookie_);
    seen = {};
  }
  InterpContext* ctx() { return engine_.ctx(); }
  // Global position of a record of the first or second table.
  int Opcode(int table, int index) {
    // Opcodes number the records of all tables in one run, markers and hooks included, and the
    // empty name that ends a table is not counted. With first_ at 0, Opcode(1, 2) passes the ten
    // records of the first table and gives kFirstExtensionOpcode + 12.
    int g = 0;
    for (int t = 0; t < first_ + table; ++t) {
      const ExtFunctionRecord* r = ExtensionTableRecords(ctx(), t);
      while (r[0].name[0] != '\0') ++g, ++r;
    }
    // The index is not checked against the table's length. Tests use this to get the position just
    // past the last record.
    return kFirstExtensionOpcode + g + index;
  }
  // Runs one call instruction with two inputs and one output, with the current frame's sandbox
  // flag set for that call alone. Putting the old flag back keeps one case from changing the
  // rights of the next.
  int Call(int opcode, bool sandboxed) {
    int32_t* frame = FrameAt(ctx(), ctx()->currentFrame);
    const int32_t saved = frame[kFrameSandboxed];
    frame[kFrameSandboxed] = sandboxed;
    const int status = CallExtensionInstruction(ctx(), opcode, 2, 1);
    // The frame is looked up again instead of reusing the pointer from before the call, so the
    // restore does not depend on the frames staying at the same address while the record runs.
    FrameAt(ctx(), ctx()->currentFrame)[kFrameSandboxed] = saved;
    return status;
  }
  intptr_t DefaultCookie() { return reinterpret_cast<intptr_t>(&defaultCookie_); }

  test::TestEngine engine_;
  int first_ = 0;
  // Only its address matters: it is a pointer value that no selector word in the tables equals.
  int defaultCookie_ = 0;
};

TEST_F(ExtensionCalls, TheInstructionFindsItsRecordAcrossTables) {
  // The sign of classWord follows the record: positive would be a method, negative a constructor,
  // 0 neither. For refused cases which and classWord are not compared.
  struct Case {
    int table, index;
    bool sandboxed;
    int status;
    const char* which;
    int classWord;  // for the key: 128 * table + |word| + 9
  } const cases[] = {
      {0, 0, false, kOk, "a", 0},
      {0, 2, false, kOk, "b", 0},
      {0, 4, false, kOk, "c", 0},
      {1, 2, false, kOk, "h", -2},      // record 12 of both: the third of the second table
      {1, 3, false, kOk, "h", -2},      // a constructor is called
      {0, 7, false, kOk, "e", -3},
      {0, 6, false, kWrongTypeBuiltin, "", 0},  // a method is not called directly
      {0, 1, false, kIllegal, "", 0},           // a marker
      {0, 9, false, kIllegal, "", 0},           // a hook other than the generic ones
      {0, 8, false, kOk, "generic", 0},
      // Sandboxed frames call only records of a safe group.
      {0, 2, true, kOk, "b", 0},
      {0, 0, true, kSecurityViolation, "", 0},
      {0, 4, true, kSecurityViolation, "", 0},
      {0, 7, true, kOk, "e", -3},
      {1, 0, true, kSecurityViolation, "", 0},  // a table without markers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.table) + "/" + std::to_string(c.index));
    // Without this reset a refused case would still see the call counted by the accepted case
    // before it.
    seen = {};
    const int status = Call(Opcode(c.table, c.index), c.sandboxed);
    EXPECT_EQ(status, c.status);
    // A refusal must come before the record runs, so the status alone is not enough: the call
    // count must still be 0.
    if (c.status != kOk) {
      EXPECT_EQ(seen.calls, 0);
      continue;
    }
    EXPECT_EQ(seen.calls, 1);
    EXPECT_STREQ(seen.which, c.which);
    EXPECT_EQ(seen.nargin, 2);
    EXPECT_EQ(seen.nargout, 1);
    const int word = c.classWord < 0 ? -c.classWord : c.classWord;
    // The key joins the table's position and the class word, so equal class numbers in two tables
    // stay apart. With first_ at 0, the constructor at 0/7 gives 0 + 3 + 9 = 12 and the one at 1/2
    // gives 128 + 2 + 9 = 139.
    EXPECT_EQ(seen.classKey, 128 * (first_ + c.table) + word + 9);
  }
}

// A function's record is called with as many inputs as it takes, as the
// compiler calls it: an instruction asking others (code read from outside)
// is refused before the record runs; a record of any number takes any, and
// a hook any count.
const ExtFunctionRecord kCountedTable[] = {
    {&Record<0>, 0, 0, "twoorthree", 2, 3, 1, 3},
    {&Record<1>, 0, 0, "oneormore", 1, kAnyCount, 1, 3},
    {AsExtFn(&GenericHook), 0, 0, "+genericFun", 2, 0, 0, 0},
    {},
};

TEST_F(ExtensionCalls, AFunctionsRecordIsCalledWithTheInputsItTakes) {
  ASSERT_EQ(engine_.Run([](InterpContext* c) { return AddExtensionTable(c, kCountedTable, false); }), kOk);
  // The counted table is registered after the two of SetUp, so it is table 2 relative to first_.
  // Opcode walks the registered tables and therefore has to be called after the addition.
  const int function = Opcode(2, 0), any = Opcode(2, 1), hook = Opcode(2, 2);
  struct Case {
    int opcode, nargin, status;
  } const cases[] = {
      {function, 0, kIncorrectNargin}, {function, 1, kIncorrectNargin}, {function, 2, kOk},
      {function, 3, kOk},              {function, 4, kIncorrectNargin}, {any, 0, kIncorrectNargin},
      {any, 1, kOk},                   {any, 200, kOk},                 {hook, 0, kOk},
      {hook, 5, kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.opcode) + " with " + std::to_string(c.nargin));
    seen = {};
    // Called directly because Call fixes the input count at two. For the record taking 2 to 3
    // inputs, 1 and 4 are refused and 2 and 3 run. The hook's row also holds a 2 in the place of
    // the lower limit, yet it runs with 0 inputs.
    EXPECT_EQ(CallExtensionInstruction(ctx(), c.opcode, c.nargin, 1), c.status);
    EXPECT_EQ(seen.calls, c.status == kOk ? 1 : 0);
  }
}

TEST_F(ExtensionCalls, OpcodesBeyondTheRecordsAreNotSupported) {
  // The second table has records 0 to 4 and is the last one here, so index 5 is the first opcode
  // that belongs to no record. The instruction and the call by opcode report this with different
  // statuses.
  EXPECT_EQ(Call(Opcode(1, 5), false), kNotSupported);
  EXPECT_EQ(Call(OP_RESERVED, false), kNotSupported);
  EXPECT_EQ(CallExtensionByOpcode(ctx(), Opcode(1, 5), 0, 0), kIllegal);
}

TEST_F(ExtensionCalls, CookiesAreTheSelectorWordOrTheDefault) {
  ASSERT_EQ(Call(Opcode(0, 2), false), kOk);
  EXPECT_EQ(seen.cookie, 77);
  ASSERT_EQ(Call(Opcode(0, 0), false), kOk);
  EXPECT_EQ(seen.cookie, DefaultCookie());
  // The hook gets its selector word by the same rule as a plain record, although its cookie comes
  // after four extra arguments.
  ASSERT_EQ(Call(Opcode(0, 8), false), kOk);
  EXPECT_EQ(seen.cookie, 5);
}

TEST_F(ExtensionCalls, ByOpcodeCallsWithoutChecks) {
  // A method record, which the instruction refuses, is called.
  ASSERT_EQ(CallExtensionByOpcode(ctx(), Opcode(0, 6), 3, 0), kOk);
  EXPECT_STREQ(seen.which, "d");
  EXPECT_EQ(seen.nargin, 3);
  // The running class key is set on this path too: a method's word 3 gives 3 + 9 = 12 above the
  // table's 128 * first_.
  EXPECT_EQ(seen.classKey, 128 * first_ + 3 + 9);
}

// A call by address has no opcode to name its record, so the cookie and the class key must be
// found by searching the tables for the function.
TEST_F(ExtensionCalls, ByAddressTakesTheFirstRecordHoldingTheFunction) {
  // Record<5> is held by two0 (selector 0) and two4 (selector 9): the first counts.
  ctx()->runningClassKey = -5;
  // The key -5 is none that a record could produce, so it shows whether the call replaced the
  // running key. Had two4 been chosen, the cookie would be 9 and not the default.
  ASSERT_EQ(CallExtensionFunction(ctx(), &Record<5>, 1, 0), kOk);
  EXPECT_EQ(seen.cookie, DefaultCookie());
  EXPECT_EQ(seen.classKey, 128 * (first_ + 1) + 9);
  // A function of no record keeps the running key.
  ctx()->runningClassKey = -5;
  // A lambda without captures converts to a plain function pointer, and this one stands in no
  // table. It reports through seen like the records do.
  auto unlisted = [](InterpContext* c, int, int, intptr_t cookie) -> int {
    seen.cookie = cookie;
    seen.classKey = c->runningClassKey;
    return kOk;
  };
  ASSERT_EQ(CallExtensionFunction(ctx(), unlisted, 0, 0), kOk);
  EXPECT_EQ(seen.classKey, -5);
  EXPECT_EQ(seen.cookie, DefaultCookie());
}

TEST_F(ExtensionCalls, CompiledCodeCallsRecordsThroughTheVirtualMachine) {
  // opcode, nin, nout, end: the call runs inside the machine.
  const int16_t code[] = {static_cast<int16_t>(Opcode(1, 1)), 0, 0};
  // Two steps are needed: the words are entered as a code sequence here, and the machine runs them
  // in the next call. The instruction asks for no inputs and no outputs, so the stack needs no
  // preparation.
  ASSERT_EQ(engine_.Run([&](InterpContext* c) {
    return EnterCodeSequence(c, code, 3, 0, 0, 0, 0, false);
  }), kOk);
  ASSERT_EQ(engine_.Run([](InterpContext* c) { return ExecuteBytecode(c, false); }), kOk);
  EXPECT_STREQ(seen.which, "g");
  EXPECT_EQ(seen.classKey, 128 * (first_ + 1) + 9);
}

// --- Function values ----------------------------------------------------------------------

// The entries and payloads of the top n values, byte for byte.
std::string StackImage(InterpContext* ctx, int n) {
  // Goes from the deepest value to the top. Comparing the images taken before and after a call
  // detects a changed entry as well as changed contents.
  std::string image;
  for (int d = n - 1; d >= 0; --d) {
    const ValueEntry& e = *EntryAtDepth(ctx, d);
    image.append(reinterpret_cast<const char*>(&e), sizeof e);
    // An entry's size counts units of 8 bytes, hence the factor.
    image.append(static_cast<const char*>(PayloadAtDepth(ctx, d)), 8 * size_t(e.size));
  }
  return image;
}

// The members are public because the case tables hold lambdas that receive the fixture by
// reference, and protected members could not be reached that way from a test's derived class.
class FunctionValues : public ::testing::Test {
 public:
  // Compiles text as a plain function, with no class, into the given library. Without a library
  // number it goes to library 0, where the tests' calls by name look.
  void Define(const std::string& name, const std::string& text, int library = 0) {
    ASSERT_EQ(engine_.Run([&](InterpContext* c) {
      return DefineFunction(c, name.c_str(), nullptr, library, text.data(),
                            static_cast<int>(text.size()), 1, false);
    }), kOk);
  }
  void Push(const std::function<int(InterpContext*)>& push) { ASSERT_EQ(engine_.Run(push), kOk); }
  void PushText(const std::string& text) {
    Push([&](InterpContext* c) { return PushByteString(c, static_cast<int>(text.size()), text.data()); });
  }
  void PushNumber(double x) { Push([=](InterpContext* c) { return PushRealScalar(c, x); }); }
  // The count includes the function value itself, which lies below its inputs: a function with one
  // input is called with 2. A compiled function still has to be run afterwards, which RunAndTop
  // does.
  int CallValue(bool builtinsOnly, int count, int nargout) {
    return engine_.Run([&](InterpContext* c) {
      return CallFunctionValue(c, builtinsOnly, 0, count, nargout, false);
    });
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. If reading the
  // result fails, the -1 returned matches none of the results the tests expect.
  double RunAndTop() {
    EXPECT_EQ(engine_.Run([](InterpContext* c) { return ExecuteBytecode(c, false); }), kOk);
    double x = -1;
    EXPECT_EQ(GetRealScalarArg(ctx(), 0, &x), kOk);
    return x;
  }
  InterpContext* ctx() { return engine_.ctx(); }
  test::TestEngine engine_;
};

constexpr char kLongName[] = "abcdefghijabcdefghijabcdefghijab";  // 32 characters

TEST_F(FunctionValues, DesignatorsOfEveryKindAreCalled) {
  Define("twice", "function y = twice(x)\ny = 2 * x;\n");
  // The name has exactly the 32 characters that are kept, so the longer designator below finds
  // this function once its tail is cut off.
  Define(kLongName, std::string("function y = ") + kLongName + "(x)\ny = 3 * x;\n");
  struct Case {
    const char* what;
    std::function<void(FunctionValues&)> designator;
    bool builtinsOnly;
    double expected;
  } const cases[] = {
      {"a name", [](FunctionValues& t) { t.PushText("twice"); }, false, 8},
      {"a reference", [](FunctionValues& t) {
         t.Push([](InterpContext* c) { return PushFunctionRef(c, "twice", -1, 0); });
       }, false, 8},
      {"a builtin by name", [](FunctionValues& t) { t.PushText("double"); }, true, -4},
      {"a name longer than 32 characters is cut",
       [](FunctionValues& t) { t.PushText(std::string(kLongName) + "ignored"); }, false, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before the designator is pushed. After the call both the designator and the input must
    // be gone and one result left, which is one entry above this mark.
    const int before = ctx()->typeTop;
    c.designator(*this);
    // The functions called by user code turn 4 into 8 or 12, while the builtin double returns its
    // input, so -4 is a result that the others cannot give.
    PushNumber(c.builtinsOnly ? -4 : 4);
    ASSERT_EQ(CallValue(c.builtinsOnly, 2, 1), kOk);
    EXPECT_EQ(RunAndTop(), c.expected);
    EXPECT_EQ(ctx()->typeTop, before + kEntryWords);
    // Removes the result, so the next case starts from the same stack height.
    engine_.Run([](InterpContext* c) { DeleteValues(c, 0, 1); return int(kOk); });
  }
}

TEST_F(FunctionValues, AReferenceResolvesInItsOwnLibrary) {
  int library = -1;
  ASSERT_EQ(engine_.Run([&](InterpContext* c) { return FindOrAddLibrary(c, "other", -1, true, &library); }), kOk);
  Define("which", "function y = which(x)\ny = 1;\n", 0);
  Define("which", "function y = which(x)\ny = 2;\n", library);
  // Both libraries define the same name, so the result tells which one was used: 1 for library 0,
  // 2 for the library stored in the reference.
  Push([&](InterpContext* c) { return PushFunctionRef(c, "which", -1, library); });
  PushNumber(0);
  ASSERT_EQ(CallValue(false, 2, 1), kOk);
  EXPECT_EQ(RunAndTop(), 2);
}

// A caller that gets an error must find its values untouched, so each case compares the stack byte
// for byte around the failed call. Defining twice makes the near misses meaningful, since a
// careless lookup would find it.
TEST_F(FunctionValues, RefusalsLeaveTheInputsAsTheyWere) {
  Define("twice", "function y = twice(x)\ny = 2 * x;\n");
  struct Case {
    const char* what;
    std::function<void(FunctionValues&)> designator;
    bool builtinsOnly;
    int status;
  } const cases[] = {
      {"an unknown name", [](FunctionValues& t) { t.PushText("nosuchthing"); }, false, kUndefinedFunction},
      {"an empty name", [](FunctionValues& t) { t.PushText(""); }, false, kNullName},
      {"a number", [](FunctionValues& t) { t.PushNumber(3); }, false, kWrongTypeBuiltin},
      {"a path", [](FunctionValues& t) { t.PushText("../twice"); }, false, kUndefinedFunction},
      {"a character that narrows to a name's", [](FunctionValues& t) {
         t.Push([](InterpContext* c) {
           // The last character is 'e' + 0x100, whose low byte is 'e'. If wide characters were cut
           // to bytes before the lookup, this would become "twice" and run the function defined
           // above.
           const uint16_t chars[] = {'t', 'w', 'i', 'c', 'e' + 0x100};
           return PushWideString(c, 5, chars);
         });
       }, false, kUndefinedFunction},
      {"builtin of a user function", [](FunctionValues& t) { t.PushText("twice"); }, true, kUndefinedFunction},
      {"builtin of a reference", [](FunctionValues& t) {
         // With builtinsOnly a reference is refused for its type, before its name could matter;
         // the status differs from that of an unknown name.
         t.Push([](InterpContext* c) { return PushFunctionRef(c, "abs", -1, 0); });
       }, true, kWrongTypeBuiltin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.designator(*this);
    PushNumber(5);
    // Must be taken after both pushes, so that it covers the designator and its input.
    const std::string before = StackImage(ctx(), 2);
    EXPECT_EQ(CallValue(c.builtinsOnly, 2, 1), c.status);
    EXPECT_EQ(StackImage(ctx(), 2), before);
    // The refused call consumed nothing, so both values are still there to delete.
    engine_.Run([](InterpContext* c) { DeleteValues(c, 0, 2); return int(kOk); });
  }
  // With a count of 0 there is not even a function value to call.
  EXPECT_EQ(CallValue(false, 0, 1), kTooFewArgin);
}

TEST_F(FunctionValues, ReferencesKeepTheirNameAndLibrary) {
  Push([](InterpContext* c) { return PushFunctionRef(c, "somename", -1, 3); });
  const ValueEntry& e = *EntryAtDepth(ctx(), 0);
  const char* name = nullptr;
  int length = 0;
  // The payload is a whole number of 8-byte units and can be longer than the name, so the length
  // comes from the stored text. Here it must be 8, the letters of "somename", with no padding
  // counted.
  GetFunctionRefText(PayloadAtDepth(ctx(), 0), 8 * e.size, &name, &length);
  ASSERT_EQ(length, 8);
  EXPECT_EQ(std::string(name, length), "somename");
  int16_t library;
  // The library number is a 16-bit value at byte 2 of the payload. It is copied out with memcpy,
  // which needs no alignment of the payload.
  std::memcpy(&library, static_cast<const char*>(PayloadAtDepth(ctx(), 0)) + 2, 2);
  EXPECT_EQ(library, 3);
}

TEST_F(FunctionValues, OpcodeArityReadsOperandsWhereNeeded) {
  // The words are laid out as in compiled code: the opcode first, then the input and output counts
  // it may carry as operands.
  struct Case {
    int16_t words[3];
    int status, nin, nout;
  } const cases[] = {
      {{static_cast<int16_t>(kFirstExtensionOpcode + 4), 3, 2}, kOk, 3, 2},
      {{OP_CALL_FEVAL, 4, 1}, kBadArg, 0, 0},
      {{323, 5, 2}, kOk, 5, 2},  // feval: both counts from the operands
  };
  for (const Case& c : cases) {
    int nin = 0, nout = 0;
    EXPECT_EQ(GetOpcodeArity(c.words, &nin, &nout), c.status) << c.words[0];
    // On failure the counts are not compared, so the zeros in that row are placeholders.
    if (c.status != kOk) continue;
    EXPECT_EQ(nin, c.nin) << c.words[0];
    EXPECT_EQ(nout, c.nout) << c.words[0];
  }
}

// --- Running a function for the host ---------------------------------------------------------

TEST_F(FunctionValues, RunFunctionByNameRunsACompiledFunction) {
  Define("addone", "function y = addone(x)\ny = x + 1;\n");
  // Taken before the input is pushed: the call must replace 41 by one result, leaving the stack
  // one entry above this mark.
  const int before = ctx()->typeTop;
  PushNumber(41);
  ASSERT_EQ(engine_.Run([](InterpContext* c) {
    return RunFunctionByName(c, "addone", 0, 1, 1, false, false);
  }), kOk);
  ASSERT_EQ(ctx()->typeTop, before + kEntryWords);
  double x = 0;
  ASSERT_EQ(GetRealScalarArg(ctx(), 0, &x), kOk);
  EXPECT_EQ(x, 42);
}

TEST_F(FunctionValues, RunFunctionByNameOfAnUnknownNamePrintsAndFails) {
  // Must exist before the call, since it collects what the engine writes to each descriptor.
  test::Console console(engine_);
  EXPECT_EQ(engine_.Run([](InterpContext* c) {
    return RunFunctionByName(c, "nosuchhandler", 0, 0, 0, false, false);
  }), kUndefinedFunction);
  EXPECT_NE(console.out(kFdError).find("Undefined function 'nosuchhandler'"), std::string::npos)
      << console.out(kFdError);
  // The failed run must leave no code segment open in the context.
  EXPECT_EQ(ctx()->segmentKind, SEGMENT_NONE);
}

TEST_F(FunctionValues, CodeValuesAreInlineFunctions) {
  const std::string text = "1 + 2";
  ASSERT_EQ(engine_.Run([&](InterpContext* c) {
    return CompileToCodeValue(c, text.data(), static_cast<int>(text.size()), 0, 1);
  }), kOk);
  const ValueEntry& e = *EntryAtDepth(ctx(), 0);
  ASSERT_TRUE(IsBlob(e.flags));
  EXPECT_EQ(e.aux, BLOB_INLINE);
  int16_t words;
  // The payload starts with a 16-bit count of its code words.
  std::memcpy(&words, PayloadAtDepth(ctx(), 0), 2);
  EXPECT_GT(words, 5);
  // This is 2 * words + 4 bytes rounded up to units of 8. For 6 words that is 16 bytes, and (12 +
  // 11) / 8 gives 2 units; for 7 words it is 18 bytes, and 25 / 8 gives 3.
  EXPECT_EQ(e.size, (2 * words + 11) / 8);
}

// --- Class dispatch ---------------------------------------------------------------------

TEST_F(FunctionValues, MethodsAreFoundThroughTheParentsOfAnObject) {
  // C holds its parent P first, P holds G; "data" ends C's parents.
  auto define = [&](const char* cls, const char* name) {
    // The bodies are all alike because nothing is run here: the test looks at which entry a name
    // resolves to.
    const std::string text = std::string("function y = ") + name + "(x)\ny = 1;\n";
    ASSERT_EQ(engine_.Run([&](InterpContext* c) {
      return DefineFunction(c, name, cls, 0, text.data(), static_cast<int>(text.size()), 1, false);
    }), kOk);
  };
  define("C", "own");
  define("P", "fromparent");
  define("G", "fromgrandparent");
  // The same name exists as a method of Other and as a plain function. The plain one must be
  // found, although the object holds an Other after "data".
  define("Other", "elsewhere");
  define(nullptr, "elsewhere");
  Push(test::ObjectOf("C", {{"P", test::ObjectOf("P", {{"G", test::ObjectOf("G", {{"x", test::Scalar(1)}})}})},
                            {"data", test::Scalar(2)},
                            {"Other", test::ObjectOf("Other", {})}}));
  struct Case {
    const char* name;
    const char* cls;  // the class of the method found; null for a plain function
  } const cases[] = {
      {"own", "C"}, {"fromparent", "P"}, {"fromgrandparent", "G"},
      // Other is no leading element: the walk stops at "data".
      {"elsewhere", nullptr},
  };
  for (const Case& c : cases) {
    int index = -1;
    int32_t classKey = -1;
    int opcode = 0;
    ASSERT_EQ(ResolveFunctionName(ctx(), c.name, 0, 1, 1, &index, &classKey, nullptr, &opcode,
                                  nullptr), kOk) << c.name;
    ASSERT_GE(index, 0) << c.name;
    // A plain function has class key 0; a method's key is the identifier number of its class name.
    // The resolver's key and the qualifier stored in the found entry must agree on it.
    int expectedClass = 0;
    if (c.cls != nullptr) expectedClass = FindIdentifier(ctx(), c.cls, -1);
    EXPECT_EQ(classKey, expectedClass) << c.name;
    EXPECT_EQ(FunctionEntry(ctx(), index)[kEntryQualifier], expectedClass) << c.name;
  }
}

// --- Library texts ------------------------------------------------------------------------

TEST_F(FunctionValues, ASandboxedTextMarksItsOwnFunctions) {
  // Registration sees the functions first; loading sandboxed must still
  // mark them, or they would run with full rights.
  const std::string text = "function y = first(x)\ny = x;\nfunction y = second(x)\ny = x;\n";
  // Both settings are tried, each in its own engine, so a flag that is set regardless of the
  // argument fails the first round.
  for (const bool sandboxed : {false, true}) {
    test::TestEngine engine;
    int library = -1;
    ASSERT_EQ(engine.Run([&](InterpContext* c) { return FindOrAddLibrary(c, sandboxed ? "s" : "t", -1, true, &library); }), kOk);
    ASSERT_EQ(engine.Run([&](InterpContext* c) {
      return LoadLibraryText(c, library, text.data(), static_cast<int>(text.size()), nullptr, 1,
                             sandboxed, true, false);
    }), kOk);
    for (const char* name : {"first", "second"}) {
      const int index = FindFunctionEntry(engine.ctx(), name, -1, nullptr, 0, library, false, nullptr);
      ASSERT_GE(index, 0) << name;
      // Checking second as well as first shows that the mark reaches every function of the text
      // and not just the one at its start.
      EXPECT_EQ(HasOwnerFlag(FunctionEntry(engine.ctx(), index), kSandboxedFunctionBit), sandboxed)
          << name;
    }
  }
}

TEST_F(FunctionValues, LibraryTextsAndTheirNames) {
  // Lines with use, include or comments leave a text a plain script, while a function, private,
  // hideimplementation or define line does not. Keywords count as whole words, so "functions = 3"
  // is an ordinary assignment.
  struct Case {
    const char* text;
    bool plainScript;
  } const cases[] = {
      {"x = 1;", true},
      {"use a, b\n% note\ninclude c\ny = 2;", true},
      {"use a\nfunction y = f()\ny = 1;", false},
      {"\n\n  private\nfunction y = f()", false},
      {"hideimplementation", false},
      {"define d 3", false},
      {"functions = 3", true},
      {"", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsPlainScriptText(ctx(), c.text, static_cast<int>(std::strlen(c.text))), c.plainScript)
        << c.text;

  // A library used by name, and the library that owns a function.
  engine_.addLibrarySource("tools", "function y = tool(x)\ny = x;\n");
  int used = -1;
  // The source is registered as "tools" and asked for as "tools.oxl"; the library name read back
  // below has no extension.
  ASSERT_EQ(engine_.Run([&](InterpContext* c) { return UseLibraryByName(c, "tools.oxl", -1, 0, &used); }), kOk);
  EXPECT_TRUE(LibraryUsesLibrary(ctx(), used, 0));
  // The search starts from library 0, which does not own tool, so finding it depends on the use
  // made above.
  const int tool = FindFunctionEntry(ctx(), "tool", -1, nullptr, 0, 0, true, nullptr);
  ASSERT_GE(tool, 0);
  const char* name = nullptr;
  int length = 0;
  ASSERT_EQ(GetFunctionLibraryName(ctx(), tool, &name, &length), kOk);
  EXPECT_EQ(std::string(name, length), "tools");
  // A function of library 0 has no library name to report, so asking for one must fail with a
  // status instead of returning an empty name.
  Define("rootfn", "function y = rootfn()\ny = 1;\n");
  EXPECT_EQ(GetFunctionLibraryName(ctx(), FindFunctionEntry(ctx(), "rootfn", -1, nullptr, 0, 0,
                                                            false, nullptr), &name, &length),
            kSourceNotFound);
}

}  // namespace
}  // namespace oxe
