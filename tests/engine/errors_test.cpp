// Errors: detailed messages from templates, the pending and the last error,
// raising by identifier, error locations over call frames, function names and
// the printed form of an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/api.h"
#include "engine/arguments/args.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/frames/frame_slots.h"
#include "engine/extensions/extensions.h"
#include "engine/descriptors/fd.h"
#include "engine/values/heap.h"
#include "engine/code/identifiers.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "support/test_host.h"

namespace oxe {
namespace {

constexpr uint32_t kPrivate = 1u << 31;
constexpr uint32_t kHidden = 1u << 29;

// What a call frame needs for these tests; the rest of its header is zero.
struct FrameSpec {
  int function = -1;     // functionIndex
  int line = -1;         // currentLine
  int callerSegment = 1;
  int localCount = 0;
  int inlineNames = 0;   // names stored in the frame
  int namesAt = -1;
};

struct Errors : ::testing::Test {
  test::TestEngine engine;
  InterpContext* ctx() { return engine.ctx(); }

  void SetUp() override {
    // Error output is captured with descriptor 6.
    ctx()->fdRedirect[1] = kFdCapture;
  }

  int Intern(const char* name) {
    int id = 0;
    EXPECT_EQ(engine.Run([&](InterpContext* c) {
      return InternIdentifier(c, name, -1, kMaxErrorIdLength, &id);
    }), kOk);
    return id;
  }

  int AddEntry(int key, int owner, int code, int qualifier) {
    InterpContext* c = ctx();
    EXPECT_LT(c->functionCount, c->functionCapacity);
    const int index = c->functionCount++;
    int32_t* entry = FunctionEntry(c, index);
    entry[0] = key;
    entry[1] = owner;
    entry[2] = code;
    entry[3] = qualifier;
    return index;
  }
  int AddLibrary(const char* name) { return AddEntry(0, Intern(name), 0, 0); }
  int AddFunction(const char* name, int library = 0, uint32_t flags = 0,
                  const char* className = nullptr) {
    const int qualifier = className ? Intern(className) : 0;
    const int key = Intern(name);
    return AddEntry(key, static_cast<int>(static_cast<uint32_t>(library) | flags), 1, qualifier);
  }

  // Pushes a frame on top of the current one; answers its index.
  int PushFrame(const FrameSpec& s) {
    const int words = static_cast<int>(
        22 + (s.inlineNames > 0 ? InlineTableWords(s.inlineNames) : SlotAreaWords(s.localCount)));
    while (ctx()->typeTop + words > ctx()->typeCapacity) EXPECT_TRUE(engine.Grow(kStackOverflow));
    InterpContext* c = ctx();
    const int index = c->typeTop;
    int32_t* f = TypeStack(c) + index;
    std::memset(f, 0, 4 * words);
    f[0] = s.callerSegment;
    f[2] = c->currentFrame >= 0 ? index - c->currentFrame : index + 1;
    f[11] = s.localCount;
    f[15] = s.inlineNames;
    f[18] = s.line;
    f[19] = s.function;
    f[21] = s.inlineNames > 0 ? 0 : s.namesAt;
    const int slots = s.inlineNames > 0 ? s.inlineNames : s.localCount;
    for (int k = 0; k < slots; ++k) *SlotWord(f, k) = kSlotUndefined;
    c->currentFrame = index;
    c->typeTop = index + words;
    return index;
  }

  // Name slot k of the base frame's inline names.
  void NameBaseLocal(int k, const char* name) {
    char* slot = reinterpret_cast<char*>(TypeStack(ctx()) + SlotOffset(kBaseFrameSlots)) + 32 * k;
    std::memset(slot, 0, 32);
    std::memcpy(slot, name, std::min<size_t>(32, std::strlen(name)));
    if (TypeStack(ctx())[11] < k + 1) TypeStack(ctx())[11] = k + 1;
  }

  std::string Pending() { return BlockText(ctx()->pendingError); }
  std::string Last() { return BlockText(ctx()->lastError); }
  std::string BlockText(int32_t block) {
    if (block <= 0) return "(none)";
    return reinterpret_cast<const char*>(GetHeapCell(ctx(), block) + 1);
  }
  double BlockCode(int32_t block) {
    double code;
    std::memcpy(&code, GetHeapCell(ctx(), block), sizeof code);
    return code;
  }
  // The message RaiseDetailedError builds.
  std::string Detailed(int code, int variable, int identifier, int number, const char* text) {
    EXPECT_EQ(RaiseDetailedError(ctx(), code, variable, identifier, number, text), code);
    return Pending();
  }
};

// --- Templates ------------------------------------------------------------------

TEST_F(Errors, TemplatesExpandEachPlaceholder) {
  NameBaseLocal(1, "x");
  NameBaseLocal(2, "exactly_thirty_two_characters_ab");  // no NUL in the slot
  NameBaseLocal(3, "after");
  const int myfun = Intern("myfun");
  const struct {
    int code, variable, identifier, number;
    const char* text;
    const char* expected;
  } cases[] = {
      // %v: a local of the current frame, quoted; without it the blank after
      // the conversion goes too.
      {120, 0, 0, -1, nullptr, "Undefined variable 'ans'"},
      {120, 1, 0, -1, nullptr, "Undefined variable 'x'"},
      {120, 2, 0, -1, nullptr, "Undefined variable 'exactly_thirty_two_characters_ab'"},
      {120, -1, 0, -1, nullptr, "Undefined variable "},
      {120, 4, 0, -1, nullptr, "Undefined variable "},  // beyond the locals in use
      {2, 3, 0, -1, nullptr, "Stack overflow for variable 'after'"},
      // %i: a number, or "(%i)" dropped with its blank.
      {29, 0, 0, 7, nullptr, "Index out of range (7) for variable 'ans'"},
      {29, 0, 0, -1, nullptr, "Index out of range for variable 'ans'"},
      {32, 1, 0, 0, nullptr, "Wrong number of indices (0) for variable 'x'"},
      {34, -1, 0, 2147483647, nullptr, "Bad dimension (2147483647)"},
      {34, -1, 0, -1, nullptr, "Bad dimension "},
      // %n: the name-like prefix of the text, at most 32 characters.
      {191, -1, 0, 3, "f", "Wrong number of input arguments (3) for function 'f'"},
      {191, -1, 0, -1, "f", "Wrong number of input arguments for function 'f'"},
      {192, -1, 0, 2, "my_fun2(x)", "Wrong number of output arguments (2) for function 'my_fun2'"},
      {121, -1, 0, -1, "9lives", "Undefined function '9lives'"},
      {121, -1, 0, -1, "+plus", "Undefined function "},
      {121, -1, 0, -1, nullptr, "Undefined function "},
      {122, -1, 0, -1, "abcdefghijklmnopqrstuvwxyz0123456789",
       "Undefined function or variable 'abcdefghijklmnopqrstuvwxyz012345'"},
      {193, -1, 0, -1, "g", "Named argument not accepted by function 'g'"},
      // %f: an identifier's text.
      {206, -1, myfun, -1, nullptr, "Attempt to redefine function 'myfun'"},
      {207, -1, 0, -1, nullptr, "Can't find function definition "},
      {39, -1, myfun, -1, nullptr, "Undefined structure field 'myfun'"},
      {37, 1, myfun, -1, nullptr, "Attempt to access field 'myfun' of non-struct variable 'x'"},
      // %c: a printable character quoted, any other code in hexadecimal.
      {179, -1, 0, 65, nullptr, "Unrecognized token 'A'"},
      {179, -1, 0, 32, nullptr, "Unrecognized token ' '"},
      {179, -1, 0, 126, nullptr, "Unrecognized token '~'"},
      {179, -1, 0, 10, nullptr, "Unrecognized token 0x0a"},
      {179, -1, 0, 127, nullptr, "Unrecognized token 0x7f"},
      {179, -1, 0, 0, nullptr, "Unrecognized token 00"},
      {213, -1, 0, 0x1234, nullptr, "Bad function reference 0x1234"},
      {179, -1, 0, -1, nullptr, "Unrecognized token "},
      // %s: the whole text; %S: its first `number` characters.
      {196, -1, 0, -1, "while", "Unbounded language construct 'while'"},
      {196, -1, 0, -1, "50% %d", "Unbounded language construct '50% %d'"},
      {196, -1, 0, -1, nullptr, "Unbounded language construct "},
      {195, -1, 0, 3, "abcdef", "Variable not found 'abc'"},
      {195, -1, 0, 0, "abcdef", "Variable not found "},
      {224, -1, 0, 7, "lib.oxl", "\"include\" not followed by a file name in 'lib.oxl'"},
      // A code without template uses its short message; one without any
      // record is "Error" and the code.
      {21, 0, 0, 5, "t", "Bad size"},
      {4242, -1, 0, -1, nullptr, "Error 4242"},
      {-17, -1, 0, -1, nullptr, "Error -17"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Detailed(c.code, c.variable, c.identifier, c.number, c.text), c.expected);
    EXPECT_EQ(BlockCode(ctx()->pendingError), c.code);
  }
}

// %e, conversions no table of the engine uses, and the blanks after
// conversions that are not given.
const ErrMsgRecord kOddTemplates[] = {
    {9001, "t:odd", "short"},
    {9001, "t:odd", "code %e,%q unknown, trailing %"},
    {9002, "t:paren", "(%i) first"},
    {9003, "t:blank", "names %v %n %f %s %S and %c %i done"},
    {0, nullptr, nullptr},
};

TEST_F(Errors, PercentEUnknownConversionsAndBlanks) {
  const ExtFunctionRecord table[] = {
      {reinterpret_cast<ExtFn>(const_cast<ErrMsgRecord*>(kOddTemplates)), 0, 0, "+errmsgtable",
       0, 0, 0, 0},
      {},
  };
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return AddExtensionTable(c, table, true); }), kOk);
  EXPECT_EQ(Detailed(9001, -1, 0, -1, nullptr), "code 9001, unknown, trailing ");
  EXPECT_EQ(Detailed(9002, -1, 0, -1, nullptr), "first");
  EXPECT_EQ(Detailed(9002, -1, 0, 12, nullptr), "(12) first");
  // A name-like detail that is not given takes the blank after it along;
  // %c and a bare %i leave theirs.
  EXPECT_EQ(Detailed(9003, -1, 0, -1, nullptr), "names and   done");
  EXPECT_EQ(Detailed(9003, 0, 0, -1, "q"), "names 'ans' 'q' 'q' and   done");
}

TEST_F(Errors, LocalNamesComeFromTheFrameThatHoldsThem) {
  const int f = AddFunction("f");
  // Names in the code area, above the code.
  const int namesAt = ctx()->codeEnd;
  char* names = reinterpret_cast<char*>(CodeArea(ctx()) + namesAt);
  std::memset(names, 0, 64);
  std::strcpy(names, "first");
  std::strcpy(names + 32, "second");
  PushFrame({.function = f, .line = 4, .localCount = 2, .namesAt = namesAt});
  EXPECT_EQ(Detailed(120, 1, 0, -1, nullptr), "Undefined variable 'second'");
  EXPECT_EQ(Detailed(120, 2, 0, -1, nullptr), "Undefined variable ");

  // An evaluation frame without locals lets the names of the frame below
  // show; a function frame without locals hides them.
  PushFrame({.function = -1, .line = 1});
  EXPECT_EQ(Detailed(120, 0, 0, -1, nullptr), "Undefined variable 'first'");
  PushFrame({.function = f, .line = 2});
  EXPECT_EQ(Detailed(120, 0, 0, -1, nullptr), "Undefined variable ");

  // A frame whose names are inline; one without names.
  PushFrame({.function = -2, .localCount = 1, .inlineNames = 2});
  std::strcpy(reinterpret_cast<char*>(TypeStack(ctx()) + ctx()->currentFrame + SlotOffset(2)), "v");
  EXPECT_EQ(Detailed(5, 0, 0, -1, nullptr), "Not enough memory for variable 'v'");
  PushFrame({.function = f, .localCount = 1, .namesAt = -1});
  EXPECT_EQ(Detailed(5, 0, 0, -1, nullptr), "Not enough memory for variable ");
}

TEST_F(Errors, LocalNamesOfACodeValueOnTheDataStack) {
  // The names of a code value lie on the data stack, at minus a byte offset.
  ASSERT_GE(ctx()->dataCapacity, 8);
  const int used = ctx()->dataUsed;
  ctx()->dataUsed = 8;
  char* names = reinterpret_cast<char*>(DataStack(ctx()) + 2);
  std::memset(names, 0, 32);
  std::strcpy(names, "arg");
  PushFrame({.function = -2, .localCount = 1, .namesAt = -16});
  EXPECT_EQ(Detailed(123, 0, 0, -1, nullptr), "Undefined input argument 'arg'");
  // A table that would reach past the used data stack is not read.
  TypeStack(ctx())[ctx()->currentFrame + 21] = -8 * 8;
  EXPECT_EQ(Detailed(123, 0, 0, -1, nullptr), "Undefined input argument ");
  ctx()->dataUsed = used;
}

TEST_F(Errors, HiddenFunctionsGetShortMessagesUnlessPrivateAccessIsOn) {
  const int hidden = AddFunction("secret", 0, kHidden);
  const int plain = AddFunction("open");
  PushFrame({.function = hidden, .line = 2});
  PushFrame({.function = plain, .line = 5});
  EXPECT_EQ(Detailed(191, -1, 0, 3, "f"), "Wrong number of input arguments");
  SetPrivateAccess(ctx(), true);
  EXPECT_EQ(Detailed(191, -1, 0, 3, "f"), "Wrong number of input arguments (3) for function 'f'");
  SetPrivateAccess(ctx(), false);
  // A frame the host called ends the chain that is searched.
  PushFrame({.function = plain, .line = 1, .callerSegment = 0});
  EXPECT_EQ(Detailed(191, -1, 0, 3, "f"), "Wrong number of input arguments (3) for function 'f'");
}

TEST_F(Errors, TheWorkingBufferNeverClobbersTheMessageOrItsText) {
  // A full data stack still gives the whole message.
  const int used = ctx()->dataUsed;
  ctx()->dataUsed = ctx()->dataCapacity;
  EXPECT_EQ(Detailed(196, -1, 0, -1, "while"), "Unbounded language construct 'while'");
  ctx()->dataUsed = used;

  // Text to quote that lies in the free data stack, where the buffer would be.
  char* text = reinterpret_cast<char*>(DataStack(ctx()) + ctx()->dataCapacity - 2);
  std::strcpy(text, "scratch_text");
  EXPECT_EQ(Detailed(196, -1, 0, -1, text), "Unbounded language construct 'scratch_text'");
  EXPECT_EQ(Detailed(195, -1, 0, 7, text), "Variable not found 'scratch'");
}

// --- Pending and last error --------------------------------------------------------

TEST_F(Errors, SetErrorMessageStoresTheCodeAndTheText) {
  ASSERT_EQ(SetErrorMessage(ctx(), 21, "custom text", -1, false), kOk);
  EXPECT_EQ(Pending(), "custom text");
  EXPECT_EQ(BlockCode(ctx()->pendingError), 21);
  EXPECT_EQ(ctx()->errorLocationCode, 21);
  // A given length may end the text early; a null text is the short message.
  ASSERT_EQ(SetErrorMessage(ctx(), 21, "abcdef", 3, false), kOk);
  EXPECT_EQ(Pending(), "abc");
  ASSERT_EQ(SetErrorMessage(ctx(), 29, nullptr, 0, false), kOk);
  EXPECT_EQ(Pending(), "Index out of range");
  ASSERT_EQ(SetErrorMessage(ctx(), 4242, nullptr, 0, false), kOk);
  EXPECT_EQ(Pending(), "Error");
  // Neither code nor text: the pending error is only dropped.
  const int32_t before = ctx()->pendingError;
  ASSERT_EQ(SetErrorMessage(ctx(), 0, nullptr, 0, false), kOk);
  EXPECT_EQ(ctx()->pendingError, -1);
  EXPECT_EQ(HeapHeaderAt(ctx(), before - 1) & kHeapInUseBit, 0u);
}

TEST_F(Errors, SetErrorMessageWithLocationAppendsFunctionAndLine) {
  const int lib = AddLibrary("lib");
  const int g = AddFunction("g", lib);
  const int longLib = AddLibrary("a_library_with_a_name_of_forty_characters");  // 41
  const int longFn = AddFunction("function_whose_name_is_32_chars_", longLib);
  const struct {
    int function, line, callerSegment;
    const char* expected;
  } cases[] = {
      {g, 3, 1, "text (lib/g;3)"},
      {g, 1, 1, "text"},
      {g, -1, 1, "text"},
      {-1, 7, 0, "text (7)"},  // code the host runs directly
      {-1, 7, 1, "text"},      // an evaluated text: the base frame has no line
      {-2, 9, 1, "text ((inline);9)"},
      {g, 123456789, 1, "text (lib/g;123456789)"},
      {g, 2147483647, 1, "text (lib/g;2147483647)"},
      // The qualified name is cut to 66 characters.
      {longFn, 12, 1,
       "text (a_library_with_a_name_of_forty_characters/function_whose_name_is_3;12)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const int frame =
        PushFrame({.function = c.function, .line = c.line, .callerSegment = c.callerSegment});
    ASSERT_EQ(engine.Run([](InterpContext* x) { return SetErrorMessage(x, 10, "text", -1, true); }),
              kOk);
    EXPECT_EQ(Pending(), c.expected);
    ctx()->currentFrame -= TypeStack(ctx())[frame + 2];
    ctx()->typeTop = frame;
  }
}

TEST_F(Errors, AFullHeapLosesThePendingErrorAndGrowthRepeatsTheStore) {
  test::TestEngine small(kMinimumBlockSize + 4096);
  InterpContext* ctx = small.ctx();
  ASSERT_EQ(SetErrorMessage(ctx, 21, "old", -1, false), kOk);
  int32_t block = 0;
  while (AllocHeapCells(ctx, 1, &block) == kOk) {
  }
  const std::string longText(200, 'x');
  EXPECT_EQ(SetErrorMessage(ctx, 22, longText.c_str(), -1, false), kVarOverflow);
  EXPECT_EQ(ctx->pendingError, -1);
  ASSERT_EQ(small.Run([&](InterpContext* c) {
    return SetErrorMessage(c, 22, longText.c_str(), -1, false);
  }), kOk);
  ctx = small.ctx();
  EXPECT_EQ(reinterpret_cast<const char*>(GetHeapCell(ctx, ctx->pendingError) + 1), longText);
}

TEST_F(Errors, TakePendingErrorReplacesTheLastError) {
  ASSERT_EQ(SetErrorMessage(ctx(), 21, "first", -1, false), kOk);
  TakePendingError(ctx());
  EXPECT_EQ(ctx()->pendingError, -1);
  EXPECT_EQ(Last(), "first");
  const int32_t firstBlock = ctx()->lastError;
  ASSERT_EQ(SetErrorMessage(ctx(), 22, "second", -1, false), kOk);
  TakePendingError(ctx());
  EXPECT_EQ(Last(), "second");
  EXPECT_EQ(BlockCode(ctx()->lastError), 22);
  EXPECT_EQ(HeapHeaderAt(ctx(), firstBlock - 1) & kHeapInUseBit, 0u);
  // Without a pending error the last one stays.
  TakePendingError(ctx());
  EXPECT_EQ(Last(), "second");
}

TEST_F(Errors, AFullHeapGivesTheOlderLastErrorsRoomToTheNewOne) {
  // The heap full but for what the last error holds.
  test::TestEngine small(kMinimumBlockSize + 4096);
  InterpContext* ctx = small.ctx();
  ASSERT_EQ(SetErrorMessage(ctx, 21, std::string(60, 'o').c_str(), -1, false), kOk);
  TakePendingError(ctx);
  int32_t block = 0;
  while (AllocHeapCells(ctx, 1, &block) == kOk) {
  }
  struct Row {
    const char* what;
    int length;        // of the new message
    int status;
    const char* last;  // "" for its own text, else what the last error holds
  };
  const Row rows[] = {
      {"fits where the older one was", 40, kOk, ""},
      {"fits nowhere", 4000, kVarOverflow, "(none)"},
  };
  for (const Row& row : rows) {
    const std::string text(row.length, 'n');
    EXPECT_EQ(ReplaceLastError(ctx, 22, text.c_str(), -1), row.status) << row.what;
    EXPECT_EQ(ctx->pendingError, -1) << row.what;
    const std::string last = ctx->lastError > 0
                                 ? reinterpret_cast<const char*>(GetHeapCell(ctx, ctx->lastError) + 1)
                                 : "(none)";
    EXPECT_EQ(last, row.last[0] ? std::string(row.last) : text) << row.what;
  }
}

TEST_F(Errors, GetErrorTextChoosesBetweenPendingLastAndTable) {
  const struct {
    const char* pending;  // null: none
    const char* last;
    int code;
    bool takePending;
    const char* expected;  // null: no text for the code
    const char* lastAfter;
  } cases[] = {
      {"P", nullptr, 21, true, "P", "P"},
      {"P", "L", 21, true, "P", "P"},
      {nullptr, "L", 21, true, "Bad size", "L"},
      {nullptr, "L", 10, true, "L", "L"},
      {nullptr, "L", -5, true, "L", "L"},
      {nullptr, "L", 21, false, "L", "L"},
      {"P", "L", 21, false, "L", "L"},
      {nullptr, nullptr, 21, false, "Bad size", "(none)"},
      {nullptr, nullptr, 0, false, "", "(none)"},
      {"P", nullptr, 0, true, "", "(none)"},
      {nullptr, nullptr, 4242, false, nullptr, "(none)"},
      {nullptr, nullptr, -5, true, nullptr, "(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pending ? c.pending : "-") + "/" + (c.last ? c.last : "-") + "/" +
                 std::to_string(c.code) + (c.takePending ? " take" : ""));
    ResetEngine(ctx(), false);
    if (c.last) {
      ASSERT_EQ(SetErrorMessage(ctx(), 30, c.last, -1, false), kOk);
      TakePendingError(ctx());
    }
    if (c.pending) {
      ASSERT_EQ(SetErrorMessage(ctx(), 31, c.pending, -1, false), kOk);
    }
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    int length = -1;
    char* end = GetErrorText(ctx(), c.code, c.takePending, buffer, sizeof buffer, &length);
    if (c.expected == nullptr) {
      EXPECT_EQ(end, nullptr);
      EXPECT_EQ(length, 0);
    } else {
      EXPECT_EQ(std::string(buffer), c.expected);
      EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected)));
      EXPECT_EQ(end, buffer + length);
    }
    EXPECT_EQ(Last(), c.lastAfter);
  }
}

TEST_F(Errors, GetErrorTextNeverWritesPastItsBuffer) {
  ASSERT_EQ(SetErrorMessage(ctx(), 21, "a message", -1, false), kOk);
  TakePendingError(ctx());
  for (int size : {0, 1, 2, 5, 9, 10, 11}) {
    SCOPED_TRACE(size);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    int length = -1;
    GetErrorText(ctx(), 21, false, buffer, size, &length);
    const int expected = size > 0 ? std::min(size - 1, 9) : 0;
    EXPECT_EQ(length, expected);
    if (size > 0) {
      EXPECT_EQ(std::string(buffer), std::string("a message").substr(0, expected));
    }
    for (int i = size; i < static_cast<int>(sizeof buffer); ++i) EXPECT_EQ(buffer[i], '#') << i;
  }
}

// --- Raising by identifier ---------------------------------------------------------------------

TEST_F(Errors, RaiseErrorByIdentifier) {
  // A known identifier gives its code and leaves no message.
  EXPECT_EQ(RaiseErrorById(ctx(), "OXE:badSize", -1, nullptr, -1), 21);
  EXPECT_EQ(ctx()->pendingError, -1);
  EXPECT_EQ(RaiseErrorById(ctx(), "OXE:badSize", -1, "custom", -1), 21);
  EXPECT_EQ(Pending(), "custom");
  // An unknown one is interned: its id is the (negative) code.
  const int code = RaiseErrorById(ctx(), "my:id", -1, "x=3", -1);
  EXPECT_LT(code, 0);
  EXPECT_EQ(code, FindIdentifier(ctx(), "my:id", -1));
  EXPECT_EQ(Pending(), "x=3");
  EXPECT_EQ(BlockCode(ctx()->pendingError), code);
  // A given length cuts both texts.
  EXPECT_EQ(RaiseErrorById(ctx(), "OXE:badSizeXYZ", 11, "abcdef", 2), 21);
  EXPECT_EQ(Pending(), "ab");
  // No identifier: the user error.
  EXPECT_EQ(RaiseErrorById(ctx(), nullptr, -1, "plain", -1), kUserError);
  EXPECT_EQ(Pending(), "plain");
  // An empty message leaves the pending error alone.
  EXPECT_EQ(RaiseErrorById(ctx(), nullptr, -1, "", -1), kUserError);
  EXPECT_EQ(RaiseErrorById(ctx(), nullptr, -1, "ignored", 0), kUserError);
  EXPECT_EQ(Pending(), "plain");
  // Interning failures are answered instead of a code.
  const std::string longest(kMaxErrorIdLength, 'i');
  EXPECT_LT(RaiseErrorById(ctx(), longest.c_str(), -1, nullptr, -1), 0);
  const std::string tooLong(kMaxErrorIdLength + 1, 'i');
  EXPECT_EQ(RaiseErrorById(ctx(), tooLong.c_str(), -1, nullptr, -1), kNameTooLong);
  EXPECT_EQ(RaiseErrorById(ctx(), "", -1, nullptr, -1), kNullName);
}

TEST_F(Errors, AStoredMessageComesBackExactlyAsRaised) {
  const char* text = "100% done: %d %s %v %% %";
  // Raised with the user error's code, taken when read.
  EXPECT_EQ(RaiseErrorById(ctx(), nullptr, -1, text, -1), kUserError);
  char buffer[64];
  GetErrorText(ctx(), kUserError, true, buffer, sizeof buffer, nullptr);
  EXPECT_STREQ(buffer, text);
  // Raised with an identifier of its own, taken by the caller.
  const int code = RaiseErrorById(ctx(), "my:percent", -1, text, -1);
  TakePendingError(ctx());
  GetErrorText(ctx(), code, false, buffer, sizeof buffer, nullptr);
  EXPECT_STREQ(buffer, text);
  engine.clearCaptured();
  PrintError(ctx(), code, false);
  EXPECT_EQ(engine.captured(), std::string(text) + "\n");
}

TEST_F(Errors, EngineApiSlotsTenAndTwelve) {
  using RaiseFn = int (*)(InterpContext*, const char*, int, const char*, int);
  using ClearFn = void (*)(InterpContext*);
  ASSERT_TRUE(IsApiSlotBuilt(kApiRaiseErrorById));
  ASSERT_TRUE(IsApiSlotBuilt(kApiClearErrorLocation));
  auto raise = reinterpret_cast<RaiseFn>(ctx()->api.slot[kApiRaiseErrorById]);
  EXPECT_EQ(raise(ctx(), "OXE:undefVar", -1, "through the table", -1), 120);
  EXPECT_EQ(Pending(), "through the table");

  ctx()->errorLocationCode = 7;
  ctx()->errorLine = 12;
  ctx()->errorFunction = 3;
  SetErrorFunctionName(ctx(), "raiser", -1);
  reinterpret_cast<ClearFn>(ctx()->api.slot[kApiClearErrorLocation])(ctx());
  EXPECT_EQ(ctx()->errorLocationCode, 0);
  EXPECT_EQ(ctx()->errorLine, 0);
  EXPECT_EQ(ctx()->errorFunction, -1);
  EXPECT_STREQ(ctx()->errorFunctionName, "");
}

TEST_F(Errors, PushErrorIdentifierPushesTheIdentifierOfACode) {
  const int user = Intern("my:own");
  const struct {
    int code;
    const char* expected;
  } cases[] = {{0, ""},           {21, "OXE:badSize"},        {28, "OXE:nonIntegerIndex"},
               {40, "OXE:invalidKey"}, {user, "my:own"},   {4242, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const int depthBefore = ctx()->typeTop;
    ASSERT_EQ(engine.Run([&](InterpContext* x) { return PushErrorIdentifier(x, c.code); }), kOk);
    uint16_t* chars = nullptr;
    int length = -1;
    ASSERT_EQ(GetStringArg(ctx(), 0, &chars, &length), kOk);
    EXPECT_EQ(std::string(chars, chars + length), c.expected);
    DeleteValues(ctx(), 0, 1);
    EXPECT_EQ(ctx()->typeTop, depthBefore);
  }
}

// --- Locations ----------------------------------------------------------------------------------

struct Locations : Errors {
  int lib = 0, f = 0, g = 0;
  void SetUp() override {
    Errors::SetUp();
    lib = AddLibrary("lib");
    f = AddFunction("f");
    g = AddFunction("g", lib);
  }
};

TEST_F(Locations, TheInnermostFrameThatRunsNamedCodeIsRecorded) {
  // Only the base frame: it runs nothing named.
  RecordErrorLocation(ctx(), 21, 0);
  EXPECT_EQ(ctx()->errorLocationCode, 21);
  EXPECT_EQ(ctx()->errorFunction, -1);
  EXPECT_EQ(ctx()->errorLine, -1);
  RecordErrorLocation(ctx(), 21, 5);
  EXPECT_EQ(ctx()->errorLine, 5);

  PushFrame({.function = f, .line = 10});
  PushFrame({.function = g, .line = 3});
  PushFrame({.function = -1, .line = 1});  // an evaluated text
  RecordErrorLocation(ctx(), 22, 0);
  EXPECT_EQ(ctx()->errorFunction, g);
  EXPECT_EQ(ctx()->errorLine, 3);
  RecordErrorLocation(ctx(), 22, 8);
  EXPECT_EQ(ctx()->errorLine, 8);
  EXPECT_STREQ(ctx()->errorFunctionName, "");

  // A frame the host called stops the search even without a function.
  PushFrame({.function = -1, .line = 6, .callerSegment = 0});
  RecordErrorLocation(ctx(), 23, 0);
  EXPECT_EQ(ctx()->errorFunction, -1);
  EXPECT_EQ(ctx()->errorLine, 6);
}

TEST_F(Locations, AnErrorRaisedAsTheCallerIsLocatedInTheCaller) {
  PushFrame({.function = f, .line = 10});
  PushFrame({.function = g, .line = 3});
  PushFrame({.function = -1, .line = 1});
  ctx()->errorLocationFlag = 1;
  RecordErrorLocation(ctx(), 21, 0);
  EXPECT_EQ(ctx()->errorFunction, f);
  EXPECT_EQ(ctx()->errorLine, 10);
  EXPECT_STREQ(ctx()->errorFunctionName, "g");

  // A name already set stays; 501 names no raiser.
  SetErrorFunctionName(ctx(), "error", -1);
  RecordErrorLocation(ctx(), 21, 0);
  EXPECT_STREQ(ctx()->errorFunctionName, "error");
  SetErrorFunctionName(ctx(), nullptr, 0);
  RecordErrorLocation(ctx(), kHalted, 0);
  EXPECT_STREQ(ctx()->errorFunctionName, "");
  EXPECT_EQ(ctx()->errorFunction, f);

  // Inline code is named "(inline)"; a frame the host called has no caller
  // to move to.
  PushFrame({.function = -2, .line = 4, .callerSegment = 0});
  RecordErrorLocation(ctx(), 21, 0);
  EXPECT_STREQ(ctx()->errorFunctionName, "(inline)");
  EXPECT_EQ(ctx()->errorFunction, -2);
  EXPECT_EQ(ctx()->errorLine, 4);
}

TEST_F(Locations, RaisingAsTheCallerFromTheBaseFrameStaysInBounds) {
  PushFrame({.function = f, .line = 2});
  ctx()->errorLocationFlag = 1;
  RecordErrorLocation(ctx(), 21, 0);
  // f's caller is the base frame, which runs nothing named.
  EXPECT_EQ(ctx()->errorFunction, -1);
  EXPECT_STREQ(ctx()->errorFunctionName, "f");
  ctx()->currentFrame = 0;
  SetErrorFunctionName(ctx(), nullptr, 0);
  TypeStack(ctx())[19] = f;  // the base frame itself at a line of f
  TypeStack(ctx())[18] = 6;
  RecordErrorLocation(ctx(), 21, 0);
  // The base frame has no caller: the location stays where it is.
  EXPECT_EQ(ctx()->errorFunction, f);
  EXPECT_EQ(ctx()->errorLine, 6);
  EXPECT_STREQ(ctx()->errorFunctionName, "f");
}

TEST_F(Locations, GetErrorLocationFillsBothBuffersWithinTheirSizes) {
  ctx()->errorFunction = g;
  ctx()->errorLine = 3;
  SetErrorFunctionName(ctx(), "raiser_with_a_name_longer_than_thirty_two", -1);
  char name[32], raiser[64];
  EXPECT_EQ(GetErrorLocation(ctx(), name, sizeof name, raiser, sizeof raiser), 3);
  EXPECT_STREQ(name, "lib/g");
  EXPECT_STREQ(raiser, "raiser_with_a_name_longer_than_t");
  EXPECT_EQ(GetErrorLocation(ctx(), nullptr, 0, nullptr, 0), 3);

  for (int size : {0, 1, 2, 4, 6}) {
    SCOPED_TRACE(size);
    char n[8], r[8];
    std::memset(n, '#', sizeof n);
    std::memset(r, '#', sizeof r);
    GetErrorLocation(ctx(), n, size, r, size);
    if (size > 0) {
      EXPECT_EQ(std::string(n), std::string("lib/g").substr(0, size - 1));
      EXPECT_EQ(std::string(r), std::string("raiser").substr(0, size - 1));
    }
    for (int i = size; i < 8; ++i) {
      EXPECT_EQ(n[i], '#');
      EXPECT_EQ(r[i], '#');
    }
  }

  ctx()->errorFunction = -2;
  SetErrorFunctionName(ctx(), " leading blank", -1);
  GetErrorLocation(ctx(), name, sizeof name, raiser, sizeof raiser);
  EXPECT_STREQ(name, "(inline)");
  EXPECT_STREQ(raiser, "");
  ctx()->errorFunction = -1;
  GetErrorLocation(ctx(), name, sizeof name, raiser, sizeof raiser);
  EXPECT_STREQ(name, "");
}

TEST_F(Locations, SetErrorFunctionNameKeepsAtMost68Characters) {
  const std::string longName(100, 'n');
  SetErrorFunctionName(ctx(), longName.c_str(), -1);
  EXPECT_EQ(std::string(ctx()->errorFunctionName), longName.substr(0, 68));
  SetErrorFunctionName(ctx(), "abcdef", 3);
  EXPECT_STREQ(ctx()->errorFunctionName, "abc");
  SetErrorFunctionName(ctx(), nullptr, 5);
  EXPECT_STREQ(ctx()->errorFunctionName, "");
}

// --- Function names -----------------------------------------------------------------------------

TEST_F(Errors, FunctionNamesPlainAndQualified) {
  const int lib = AddLibrary("lib");
  const int g = AddFunction("g", lib);
  const int p = AddFunction("p", lib, kPrivate);
  const int m = AddFunction("m", 0, 0, "Cls");
  const int n = AddFunction("n", lib, kPrivate, "Cls");
  const int variable = AddEntry(1, Intern("gv"), -1, -1);

  const struct {
    int index;
    const char* plain;  // null: 121
    const char* qualified;
  } cases[] = {
      {-1, "(none)", "(none)"}, {0, "(base)", "(base)"}, {lib, "lib", "lib"},
      {g, "g", "lib/g"},        {p, "p", "lib/.p"},      {m, "m", "Cls::m"},
      {n, "n", "lib/.Cls::n"},  {variable, "gv", "gv"},  {variable + 1, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const char* text = nullptr;
    int length = -1;
    if (c.plain == nullptr) {
      EXPECT_EQ(GetFunctionName(ctx(), c.index, &text, &length), kUndefinedFunction);
    } else {
      ASSERT_EQ(GetFunctionName(ctx(), c.index, &text, &length), kOk);
      EXPECT_EQ(std::string(text, length), c.plain);
    }
    char buffer[40];
    int written = -1;
    FormatFunctionName(ctx(), c.index, buffer, sizeof buffer, &written);
    EXPECT_STREQ(buffer, c.qualified);
    EXPECT_EQ(written, static_cast<int>(std::strlen(c.qualified)));
  }

  // Each part is cut to the room left; nothing is written past the size.
  for (int size : {0, 1, 3, 5, 6, 8, 11, 12}) {
    SCOPED_TRACE(size);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    int written = -1;
    FormatFunctionName(ctx(), n, buffer, size, &written);
    const std::string full = "lib/.Cls::n";
    const int expected = size > 0 ? std::min<int>(size - 1, full.size()) : 0;
    EXPECT_EQ(written, expected);
    if (size > 0) {
      EXPECT_EQ(std::string(buffer), full.substr(0, expected));
    }
    for (int i = size; i < 16; ++i) EXPECT_EQ(buffer[i], '#');
  }
}

TEST_F(Errors, FunctionsAreCountedAndNamedByPosition) {
  const int lib = AddLibrary("lib");
  AddFunction("first");
  AddEntry(1, Intern("gv"), -1, -1);
  AddFunction("second", lib);
  AddFunction("third", lib, kPrivate);
  EXPECT_EQ(CountFunctions(ctx()), 3);
  const struct {
    int n;
    int status;
    const char* name;
  } cases[] = {{-1, kOk, "first"}, {0, kOk, "lib/second"}, {1, kOk, "lib/.third"},
               {2, kBadArg, ""},   {-2, kBadArg, ""},      {2147483647, kBadArg, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    char buffer[32] = "";
    EXPECT_EQ(GetFunctionNameByPosition(ctx(), c.n, buffer, sizeof buffer), c.status);
    EXPECT_STREQ(buffer, c.name);
  }
  char small[4];
  ASSERT_EQ(GetFunctionNameByPosition(ctx(), 0, small, sizeof small), kOk);
  EXPECT_STREQ(small, "lib");
}

// --- Printing ------------------------------------------------------------------------------------

TEST_F(Locations, AnErrorInNestedCallsIsPrintedWithItsLocation) {
  PushFrame({.function = f, .line = 10});
  PushFrame({.function = g, .line = 3});
  PushFrame({.function = -1, .line = 1});
  EXPECT_EQ(RaiseErrorById(ctx(), nullptr, -1, "boom", -1), kUserError);
  engine.clearCaptured();
  PrintError(ctx(), kUserError, true);
  EXPECT_EQ(engine.captured(), "boom (lib/g;3)\n");
  EXPECT_EQ(Last(), "boom");
  EXPECT_EQ(ctx()->pendingError, -1);

  // Raised on behalf of the caller with an identifier of its own: located in
  // f, raised by g. A user identifier's error is taken by the caller.
  ClearErrorLocation(ctx());
  ctx()->errorLocationFlag = 1;
  const int code = RaiseErrorById(ctx(), "my:boom", -1, "bang", -1);
  TakePendingError(ctx());
  engine.clearCaptured();
  PrintError(ctx(), code, false);
  EXPECT_EQ(engine.captured(), "bang (f;10) 'g'\n");
}

TEST_F(Locations, TheLocationPartOfAPrintedError) {
  const struct {
    int function, line;
    const char* raiser;
    const char* expected;
  } cases[] = {
      {-1, 0, "", "Bad size\n"},
      {-1, 1, "", "Bad size\n"},
      {-1, 5, "", "Bad size (5)\n"},
      {g, 3, "", "Bad size (lib/g;3)\n"},
      {g, 1, "", "Bad size (lib/g;1)\n"},
      {g, 0, "", "Bad size (lib/g)\n"},
      {g, -1, "", "Bad size (lib/g)\n"},
      {0, 5, "", "Bad size (5)\n"},
      {0, 1, "", "Bad size\n"},
      {-2, 2, "", "Bad size ((inline);2)\n"},
      {-1, 0, "error", "Bad size 'error'\n"},
      {f, 4, "assert", "Bad size (f;4) 'assert'\n"},
      {-1, 0, " blank", "Bad size\n"},
      {-1, 0, "a_raiser_name_of_more_than_32_characters",
       "Bad size 'a_raiser_name_of_more_than_32_ch'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    ctx()->errorFunction = c.function;
    ctx()->errorLine = c.line;
    SetErrorFunctionName(ctx(), c.raiser, -1);
    engine.clearCaptured();
    PrintError(ctx(), 21, false);
    EXPECT_EQ(engine.captured(), c.expected);
  }
}

TEST_F(Errors, PrintingWithTakePendingKeepsWhatWasPrintedAsTheLastError) {
  // An identifier without message: the table's text is printed and kept.
  EXPECT_EQ(RaiseErrorById(ctx(), "OXE:badSize", -1, nullptr, -1), 21);
  engine.clearCaptured();
  PrintError(ctx(), 21, true);
  EXPECT_EQ(engine.captured(), "Bad size\n");
  EXPECT_EQ(Last(), "Bad size");
  EXPECT_EQ(BlockCode(ctx()->lastError), 21);

  // A message longer than 123 characters is printed and kept cut.
  const std::string longText(200, 'z');
  RaiseErrorById(ctx(), nullptr, -1, longText.c_str(), -1);
  engine.clearCaptured();
  PrintError(ctx(), kUserError, true);
  EXPECT_EQ(engine.captured(), longText.substr(0, 123) + "\n");
  EXPECT_EQ(Last(), longText.substr(0, 123));

  // An empty message prints nothing at all.
  ResetEngine(ctx(), false);
  SetErrorFunctionName(ctx(), "raiser", -1);
  engine.clearCaptured();
  PrintError(ctx(), 0, false);
  PrintError(ctx(), 4242, false);
  EXPECT_EQ(engine.captured(), "");
}

}  // namespace
}  // namespace oxe
