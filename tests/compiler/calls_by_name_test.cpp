// Looking functions up by name and calling them through the engine API: user
// functions (defined, or read from a source on first use), extension records
// and core builtins, by name and through a builtin's argument.
#include "compiler/calls_by_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compiler/compiler.h"
#include "compiler_test_support.h"
#include "engine/code/builtin_table.h"
#include "engine/api.h"
#include "engine/arguments/args.h"
#include "engine/code/code_layout.h"
#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/values/push.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"
#include "support/test_host.h"

namespace oxe {
namespace {

// Only fills the function slot of the extension record below. The tests look extfn up or have a
// call to it refused, and none of them executes it, so a bare status is enough.
int Unused(InterpContext*, int, int, intptr_t) { return kOk; }

// One extension function taking one or two inputs and giving at most one output.
const ExtFunctionRecord kExtensionTable[] = {
    {&Unused, 0, 0, "extfn", 1, 2, 0, 1},
    {},
};

// A call takes two steps here: the Push helpers put the designator and arguments on the stack and
// CallFunctionByName or CallFunctionArg prepares the call, then Execute runs it. Results are read
// with Top, counted from the top of the stack.
class CallsByName : public ::testing::Test {
 protected:
  // A fatal assertion inside a helper leaves only the helper: after a failed definition the test
  // is marked failed, but its body goes on.
  void Define(const std::string& name, const std::string& text) {
    ASSERT_EQ(engine_.Run([&](InterpContext* c) {
      return DefineFunction(c, name.c_str(), nullptr, 0, text.data(),
                            static_cast<int>(text.size()), 1, false);
    }), kOk);
  }
  void PushNumber(double x) {
    ASSERT_EQ(engine_.Run([&](InterpContext* c) { return PushRealScalar(c, x); }), kOk);
  }
  void PushText(const std::string& text) {
    ASSERT_EQ(engine_.Run([&](InterpContext* c) {
      return PushByteString(c, static_cast<int>(text.size()), text.data());
    }), kOk);
  }
  // A function reference to `name` resolved in `library`.
  void PushReference(const std::string& name, int library) {
    // The payload is two 16-bit words, the name's length and the library, followed by the name's
    // bytes. For "inc" the blob is asked for 8 bytes and 7 are written.
    ASSERT_EQ(engine_.Run([&](InterpContext* c) {
      void* payload = nullptr;
      const int n = static_cast<int>(name.size());
      if (const int status = PushBlob(c, BLOB_FUNCREF, n + 5, &payload)) return status;
      auto* data = static_cast<unsigned char*>(payload);
      const int16_t words[2] = {static_cast<int16_t>(n), static_cast<int16_t>(library)};
      std::memcpy(data, words, 4);
      std::memcpy(data + 4, name.data(), n);
      // The cast keeps the lambda's return type int, as in the early return above; two different
      // deduced types would not compile.
      return static_cast<int>(kOk);
    }), kOk);
  }
  // Runs what an earlier call prepared. Without it the arguments are still waiting and there is no
  // result to read.
  int Execute() {
    return engine_.Run([](InterpContext* c) { return ExecuteBytecode(c, false); });
  }
  // Depth 0 is the topmost value. If the value is not a real scalar, the expectation fails and -1
  // comes back.
  double Top(int depth = 0) {
    double x = -1;
    EXPECT_EQ(GetRealScalarArg(ctx(), depth, &x), kOk);
    return x;
  }
  // The height of the type stack in words, not a count of values, so tests compare it in multiples
  // of kEntryWords.
  int Values() { return ctx()->typeTop; }
  InterpContext* ctx() { return engine_.ctx(); }
  // The pending error's text (a heap block: the code, then the text).
  std::string PendingMessage() {
    // With no block there is no heap cell to read; the placeholder then makes a message comparison
    // fail with readable text.
    const int32_t block = ctx()->pendingError;
    if (block <= 0) return "(none)";
    return reinterpret_cast<const char*>(GetHeapCell(ctx(), block) + 1);
  }

  test::TestEngine engine_;
};

struct Arity {
  int nin, nout;
  bool varargin, namedargin, varargout;
};

// Covers a compiled function, a variadic one, one known only by its source, an extension record
// and a core builtin, all through the same look-up.
TEST_F(CallsByName, LookupFunctionGivesArityOfEveryKind) {
  Define("two", "function [a, b] = two(x, y)\na = x;\nb = y;\n");
  Define("many", "function varargout = many(varargin)\nvarargout = varargin;\n");
  engine_.addFunctionSource("fromfile", "function y = fromfile(x, y, z)\ny = x;\n");
  ASSERT_EQ(engine_.Run([](InterpContext* c) { return AddExtensionTable(c, kExtensionTable, false); }),
            kOk);
  // A variadic list counts as one argument, so many has 1 and 1 with both flags set. For extfn,
  // which takes one or two inputs, the larger number, 2, is expected.
  struct Case {
    const char* name;
    Arity expected;
  } const cases[] = {
      {"two", {2, 2, false, false, false}},
      {"many", {1, 1, true, false, true}},
      {"fromfile", {3, 1, false, false, false}},  // read and compiled now
      {"extfn", {2, 1, false, false, false}},
      {"mod", {2, 1, false, false, false}},
  };
  for (const Case& c : cases) {
    // The start values -1 and 9 match no expected result, so an output the look-up leaves
    // unwritten fails the comparison.
    int nin = -1, nout = -1;
    uint8_t vin = 9, named = 9, vout = 9;
    EXPECT_EQ(engine_.Run([&](InterpContext* x) {
      return LookupFunction(x, c.name, nullptr, 0, true, &nin, &nout, &vin, &named, &vout);
    }), kOk) << c.name;
    EXPECT_EQ(nin, c.expected.nin) << c.name;
    EXPECT_EQ(nout, c.expected.nout) << c.name;
    EXPECT_EQ(vin, c.expected.varargin) << c.name;
    EXPECT_EQ(named, c.expected.namedargin) << c.name;
    EXPECT_EQ(vout, c.expected.varargout) << c.name;
  }
  // Word 2 of an entry is its code offset. A value above 0 shows that the look-up compiled the
  // source and did not merely register the name.
  EXPECT_GT(FunctionEntry(ctx(), FindFunctionEntry(ctx(), "fromfile", -1, nullptr, 0, 0, false,
                                                   nullptr))[2], 0);
  // Every out pointer may be null.
  EXPECT_EQ(LookupFunction(ctx(), "two", nullptr, 0, true, nullptr, nullptr, nullptr, nullptr,
                           nullptr), kOk);
  EXPECT_EQ(LookupFunction(ctx(), "nosuch", nullptr, 0, true, nullptr, nullptr, nullptr, nullptr,
                           nullptr), kUndefinedFunOrVar);
  EXPECT_TRUE(test::CodeAreaIsConsistent(ctx()));
}

// The call asks for two outputs with one argument. The first output must end nearest the top,
// whatever order the body assigns them in.
TEST_F(CallsByName, UserFunctionGivesItsOutputsFirstOnTop) {
  Define("pair", "function [a, b] = pair(x)\na = x + 1;\nb = x * 2;\n");
  const int before = Values();
  PushNumber(5);
  ASSERT_EQ(engine_.Run([](InterpContext* c) {
    return CallFunctionByName(c, "pair", 0, 1, 2, false, false, false);
  }), kOk);
  ASSERT_EQ(Execute(), kOk);
  // Two values remain and the argument 5 is gone: depth 0 holds a = 5 + 1 = 6 and depth 1 holds b
  // = 5 * 2 = 10.
  ASSERT_EQ(Values(), before + 2 * kEntryWords);
  EXPECT_EQ(Top(0), 6);
  EXPECT_EQ(Top(1), 10);
}

// The first argument is pushed first, so this is mod(7, 3) = 1. An output count of -1 still leaves
// one result.
TEST_F(CallsByName, CoreBuiltinRunsThroughAnInstructionSequence) {
  const int before = Values();
  PushNumber(7);
  PushNumber(3);
  ASSERT_EQ(engine_.Run([](InterpContext* c) {
    return CallFunctionByName(c, "mod", 0, 2, -1, false, false, false);
  }), kOk);
  // Before Execute the prepared instructions lie on the data stack, not in the code area; they go
  // away with their frame.
  EXPECT_EQ(ctx()->segmentKind, SEGMENT_DATA_STACK);
  ASSERT_EQ(Execute(), kOk);
  ASSERT_EQ(Values(), before + kEntryWords);
  EXPECT_EQ(Top(), 1);
  // The frame and its code are gone: the base frame is current again.
  EXPECT_EQ(ctx()->currentFrame, 0);
}

TEST_F(CallsByName, RefusalsAndTheirMessages) {
  ASSERT_EQ(engine_.Run([](InterpContext* c) { return AddExtensionTable(c, kExtensionTable, false); }),
            kOk);
  Define("one", "function y = one(x)\ny = x;\n");
  const int before = Values();
  // With userOnly set, mod is not found although the builtin exists. A null message means that
  // only the status is checked.
  struct Case {
    const char* name;
    int nargin;
    int nargout;
    bool userOnly;
    int status;
    const char* message;
  } const cases[] = {
      {"extfn", 0, -1, false, kIncorrectNargin,
       "Wrong number of input arguments (0) for function 'extfn'"},
      {"nosuch", 0, -1, false, kUndefinedFunction, "Undefined function 'nosuch'"},
      {"mod", 0, 1, true, kUndefinedFunOrVar, "Undefined function or variable 'mod'"},
      {"mod", 0, 3, false, kTooManyArgout, nullptr},
      {"one", 0, 2, false, kTooManyArgout, nullptr},
  };
  for (const Case& c : cases) {
    int status = engine_.Run([&](InterpContext* x) {
      // Only mod gets arguments, two of them, and its nargin column is not used. The other cases
      // push nothing, which is what makes extfn's count of 0 wrong.
      for (int i = 0; i < (std::strcmp(c.name, "mod") == 0 ? 2 : 0); ++i)
        if (const int s = PushRealScalar(x, 1)) return s;
      return CallFunctionByName(x, c.name, 0, std::strcmp(c.name, "mod") == 0 ? 2 : c.nargin,
                                c.nargout, c.userOnly, false, false);
    });
    EXPECT_EQ(status, c.status) << c.name;
    if (c.message) {
      EXPECT_EQ(PendingMessage(), c.message) << c.name;
    }
    // A refused call changes nothing but the arguments left for the caller.
    EXPECT_EQ(ctx()->currentFrame, 0) << c.name;
    // Drops whatever frames and arguments the refusal left, so that each case starts at the same
    // stack height.
    UnwindFrames(ctx(), -1);
    ctx()->typeTop = before;
  }
}

TEST_F(CallsByName, CallFunctionArgTakesNamesAndReferences) {
  Define("inc", "function y = inc(x)\ny = x + 1;\n");
  // A name: the designator stays where the builtin has it.
  PushText("inc");
  PushNumber(41);
  // The designator is at depth 1, under its single argument, and one output is asked for.
  ASSERT_EQ(engine_.Run([](InterpContext* c) { return CallFunctionArg(c, 1, 1, 1, false); }), kOk);
  ASSERT_EQ(Execute(), kOk);
  EXPECT_EQ(Top(), 42);
  char text[8] = {};
  // After the run the result 42 is at depth 0 and the name is still at depth 1.
  EXPECT_EQ(GetByteStringArg(ctx(), 1, text, sizeof text, nullptr), kOk);
  EXPECT_STREQ(text, "inc");

  // A function reference.
  PushReference("inc", 0);
  PushNumber(1);
  ASSERT_EQ(engine_.Run([](InterpContext* c) { return CallFunctionArg(c, 1, 1, 1, false); }), kOk);
  ASSERT_EQ(Execute(), kOk);
  EXPECT_EQ(Top(), 2);

  // The arity of a designator, through nargin(f) and nargout(f).
  PushReference("inc", 0);
  // Selector 0 asks for the number of inputs: 1 for inc, and 2 for mod below.
  ASSERT_EQ(engine_.Run([](InterpContext* c) { return ArgCountBuiltin(c, BuiltinCall{.nargin = 1, .selector = 0}); }), kOk);
  EXPECT_EQ(Top(), 1);
  PushText("mod");
  ASSERT_EQ(engine_.Run([](InterpContext* c) { return ArgCountBuiltin(c, BuiltinCall{.nargin = 1, .selector = 0}); }), kOk);
  EXPECT_EQ(Top(), 2);
}

TEST_F(CallsByName, CallFunctionArgRefusals) {
  Define("inc", "function y = inc(x)\ny = x + 1;\n");
  // The name inc is defined, so only the break can cause its refusal. The 33-letter name is
  // refused as not found, not as too long.
  struct Case {
    std::string designator;  // "#": a number
    bool userBreak;
    int status;
  } const cases[] = {
      {"inc", true, kHalted},
      {"", false, kNullName},
      {std::string(33, 'a'), false, kFunctionNotFound},
      {"#", false, kWrongType},
  };
  for (const Case& c : cases) {
    const int before = Values();
    if (c.designator == "#") PushNumber(3);
    else PushText(c.designator);
    // The break is set after the push and cleared right after the call, so it affects this one
    // call and not the cases that follow.
    engine_.setBreak(c.userBreak);
    EXPECT_EQ(CallFunctionArg(ctx(), 0, 0, 1, true), c.status) << c.designator;
    engine_.setBreak(false);
    EXPECT_EQ(ctx()->currentFrame, 0);
    ctx()->typeTop = before;
  }
  // A malformed reference is refused, not read past its end.
  PushReference("inc", 0);
  {
    // Overwrites the name length in place: the blob was made for the 3 letters of inc but now
    // claims 3000. The length has to be checked against the blob before the name is read.
    auto* data = static_cast<unsigned char*>(PayloadAtDepth(ctx(), 0));
    const int16_t huge = 3000;
    std::memcpy(data, &huge, 2);
  }
  EXPECT_EQ(CallFunctionArg(ctx(), 0, 0, 1, true), kBadFunRef);
}

TEST_F(CallsByName, ApiSlotsAreWired) {
  EXPECT_TRUE(IsApiSlotBuilt(kApiLookupFunction));
  EXPECT_TRUE(IsApiSlotBuilt(kApiCallFunctionArg));
  EXPECT_TRUE(IsApiSlotBuilt(kApiCallFunctionByName));
  using Lookup = int (*)(InterpContext*, const char*, const char*, int, bool, int*, int*,
                         uint8_t*, uint8_t*, uint8_t*);
  int nin = 0;
  // The slot holds an address without its type, so the compiler cannot check this cast. Lookup
  // must repeat the signature of LookupFunction exactly, and must change with it.
  const auto lookup = reinterpret_cast<Lookup>(ctx()->api.slot[kApiLookupFunction]);
  EXPECT_EQ(lookup(ctx(), "mod", nullptr, 0, true, &nin, nullptr, nullptr, nullptr, nullptr), kOk);
  EXPECT_EQ(nin, 2);
}

}  // namespace
}  // namespace oxe
