// What has no OXE surface of its own: the safe-code check of texts meant to
// hold data, the extension barrier, the vocabulary enumerators, and the byte
// counts memory prints.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/enumerators.h"
#include "compiler/eval.h"
#include "compiler/introspection.h"
#include "compiler/sandbox.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/code/opcodes.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"
#include "engine/values/push.h"
#include "engine/code/safe_code.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

int PushOne(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = PushRealScalar(ctx, 1)) return status;
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

// Constructors in a safe and in a privileged group, and plain records named
// after a harmless and a harmful core builtin.
const ExtFunctionRecord kClassTable[] = {
    {&PushOne, 0, 0, "beforemarker", 0, 0, 0, 1},
    {nullptr, 0, 0, "!safelib", 0, 0, 0, 0},
    {&PushOne, 0, -1, "safemake", 0, 0, 0, 1},
    {&PushOne, 0, 0, "zeros", 0, 2, 0, 1},
    {nullptr, 0, 0, "@privlib", 0, 0, 0, 0},
    {&PushOne, 0, -2, "privmake", 0, 0, 0, 1},
    {&PushOne, 0, 0, "sin", 0, 1, 0, 1},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

// Compiles the text as the host compiles data and answers the check; the
// workspace holds a variable x and the user function twice.
bool SafeText(const std::string& text, bool withTable = false) {
  test::TestEngine engine;
  test::OxeSession session(engine);  // its tables stay registered while it lives
  EXPECT_EQ(session.Run("x = 1;\nfunction y = twice(v)\ny = 2 * v;\nendfunction").status, kOk);
  if (withTable) {
    EXPECT_EQ(engine.Run([](InterpContext* c) { return AddExtensionTable(c, kClassTable, false); }),
              kOk);
  }
  int count = 0;
  const int prepared =
      engine.Run([&](InterpContext* c) { return PrepareEvalText(c, text.c_str(), -1, &count); });
  EXPECT_EQ(prepared, kOk) << text;
  if (prepared != kOk) return false;
  const bool safe = IsSafeCode(engine.ctx());
  EXPECT_EQ(engine.ctx()->segmentFlag != 0, safe) << text;
  return safe;
}

TEST(SafeCode, DataTextsPassAndAnythingElseFails) {
  struct Case {
    const char* text;
    bool safe;
  };
  const Case cases[] = {
      {"[1 2; 3 4]", true},
      {"{'text', 5}", true},
      {"struct('a', 1)", true},
      {"int8(5)", true},
      {"-2.5e3 + 1i", true},
      {"[true, false]'", true},
      {"{}", true},
      {"x", false},
      {"sin(1)", false},
      {"twice(1)", false},
      {"[1, x]", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeText(c.text), c.safe) << c.text;
}

TEST(SafeCode, ExtensionRecordsByGroupAndName) {
  EXPECT_TRUE(SafeText("safemake()", true));
  EXPECT_FALSE(SafeText("privmake()", true));
  // A plain record is judged as the core builtin of its name.
  EXPECT_TRUE(SafeText("zeros(2)", true));
  EXPECT_FALSE(SafeText("sin(2)", true));
}

// Code words placed on the data stack and made the execution position.
bool SafeWords(std::vector<int16_t> words) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  const int units = static_cast<int>((words.size() + 3) / 4);
  double* re = nullptr;
  EXPECT_EQ(PushMatrix(ctx, 1, units, &re, nullptr), kOk);
  std::memset(re, 0, 8 * size_t(units));
  std::memcpy(re, words.data(), 2 * words.size());
  ctx->segmentKind = SEGMENT_DATA_STACK;
  ctx->execOffset = 8 * PayloadUnitAtDepth(ctx, 0);
  ctx->segmentFlag = 0;
  const bool safe = IsSafeCode(ctx);
  ctx->segmentKind = SEGMENT_NONE;
  return safe;
}

TEST(SafeCode, HandMadeCode) {
  EXPECT_TRUE(SafeWords({OP_PUSH_ONE, OP_PUSH_ONE, OP_PLUS, OP_END}));
  // Jumps, ranges and integer literals of two or four words are refused.
  EXPECT_FALSE(SafeWords({OP_PUSH_ONE, OP_JUMP, 0, OP_END}));
  EXPECT_FALSE(SafeWords({OP_PUSH_RANGE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, OP_END}));
  EXPECT_FALSE(SafeWords({OP_PUSH_INT32, 5, 0, OP_END}));
  EXPECT_FALSE(SafeWords({OP_PUSH_INT64, 5, 0, 0, 0, OP_END}));
  // An extension opcode that names no record.
  EXPECT_FALSE(SafeWords({static_cast<int16_t>(kFirstExtensionOpcode + 5000), 0, 1, OP_END}));
  // Code that runs off its segment without an end instruction.
  EXPECT_FALSE(SafeWords({OP_PUSH_ONE, OP_PUSH_ONE, OP_PUSH_ONE, OP_PUSH_ONE}));
  // A string literal whose length reaches past the segment.
  EXPECT_FALSE(SafeWords({OP_PUSH_BYTE_STRING, 2000, 0x6161, OP_END}));
}

TEST(ExtensionBarrier, CallsBeforeTheMarkerAreFound) {
  static const ExtFunctionRecord kBarrierTable[] = {
      {&PushOne, 0, 0, "beforebarrier", 0, 0, 0, 1},
      {nullptr, 0, 0, "&&extUsageCheckBarrier", 0, 0, 0, 0},
      {&PushOne, 0, 0, "afterbarrier", 0, 0, 0, 1},
      {nullptr, 0, 0, "", 0, 0, 0, 0},
  };
  struct Case {
    const char* body;
    bool clear;
  };
  const Case cases[] = {
      {"y = 1;", true},
      {"y = afterbarrier();", true},
      {"y = beforebarrier();", false},
      // Past a return that a jump reaches over.
      {"y = 1;\nif y > 2\nreturn\nend\ny = beforebarrier();", false},
      // The core library lies in front of the marker too.
      {"y = intmax('int8');", false},
  };
  for (const Case& c : cases) {
    test::TestEngine engine;
    ASSERT_EQ(engine.Run([](InterpContext* x) { return AddExtensionTable(x, kBarrierTable, false); }),
              kOk);
    test::OxeSession session(engine);
    const std::string text =
        std::string("function y = g()\n") + c.body + "\nendfunction\ng();";
    ASSERT_EQ(session.Run(text).status, kOk) << text;
    EXPECT_EQ(CheckExtensionBarrier(engine.ctx()), c.clear) << c.body;
  }
  // Without a marker every extension call counts.
  test::TestEngine engine;
  test::OxeSession session(engine);
  ASSERT_EQ(session.Run("function y = g()\ny = 1;\nendfunction\ng();").status, kOk);
  EXPECT_TRUE(CheckExtensionBarrier(engine.ctx()));
  ASSERT_EQ(session.Run("function y = h()\ny = intmax('int8');\nendfunction\nh();").status, kOk);
  EXPECT_FALSE(CheckExtensionBarrier(engine.ctx()));
}

TEST(Enumerators, KeywordsAreWalkedByAddress) {
  int count = 0;
  const char* last = nullptr;
  for (const char* k = GetKeyword(nullptr); k != nullptr; k = GetKeyword(k)) {
    if (count == 0) {
      EXPECT_STREQ(k, "break");
    }
    last = k;
    ++count;
  }
  EXPECT_EQ(count, 32);
  EXPECT_STREQ(last, "_pragma");
  // An equal text that is not the table's own entry ends the walk.
  const char copy[] = "break";
  EXPECT_EQ(GetKeyword(copy), nullptr);
  EXPECT_TRUE(IsKeyword("classdef", 8));
  EXPECT_TRUE(IsKeyword("goto", 4));
  EXPECT_FALSE(IsKeyword("define", 6));
  EXPECT_FALSE(IsKeyword("fo", 2));
}

TEST(Enumerators, FunctionNamesWithTheirLibraries) {
  test::TestEngine engine;
  ASSERT_EQ(engine.Run([](InterpContext* c) { return AddExtensionTable(c, kClassTable, false); }),
            kOk);
  InterpContext* ctx = engine.ctx();
  const char* library = nullptr;
  bool safe = false;
  const char* first = NextFunctionName(ctx, 0, &library, &safe);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(library, "OXE");
  EXPECT_TRUE(safe);
  bool lowerInf = false, upperInf = false;
  struct Seen {
    std::string library;
    bool safe = false;
    bool found = false;
  } before, inSafe, inPrivileged;
  int n = 0;
  for (const char* name; (name = NextFunctionName(ctx, n, &library, &safe)) != nullptr; ++n) {
    const std::string text(name, strnlen(name, 32));
    lowerInf |= text == "inf";
    upperInf |= text == "Inf";
    Seen* seen = text == "beforemarker" ? &before
                 : text == "safemake"   ? &inSafe
                 : text == "privmake"   ? &inPrivileged
                                        : nullptr;
    if (seen) *seen = Seen{library, safe, true};
    EXPECT_NE(text.substr(0, 1), "!");
    EXPECT_NE(text.substr(0, 1), "+");
  }
  EXPECT_TRUE(lowerInf && upperInf);
  ASSERT_TRUE(before.found && inSafe.found && inPrivileged.found);
  EXPECT_EQ(before.library, "OXE");
  EXPECT_EQ(inSafe.library, "safelib");
  EXPECT_TRUE(inSafe.safe);
  EXPECT_EQ(inPrivileged.library, "privlib");
  EXPECT_FALSE(inPrivileged.safe);
  EXPECT_EQ(NextFunctionName(ctx, n + 5, nullptr, nullptr), nullptr);
  EXPECT_EQ(NextFunctionName(ctx, -1, nullptr, nullptr), nullptr);
}

TEST(Enumerators, Operators) {
  struct Case {
    int row;
    const char* symbol;
    const char* function;  // null: none
    int category;
    int precedence;
  };
  const Case cases[] = {
      {0, ";", "vertcat", kCategoryInfix, 8},
      {3, "?", nullptr, kCategorySpecial, 12},
      {5, "&&", nullptr, kCategorySpecial, 14},
      {12, "===", "same", kCategoryInfix, 19},
      {26, "~", "not", kCategoryPrefix, 18},
      {27, "-", "uminus", kCategoryPrefix, 22},
      {30, ".'", "transpose", kCategoryPostfix, 24},
  };
  for (const Case& c : cases) {
    const char* function = "unset";
    int category = 0, precedence = 0;
    const char* symbol = NextOperator(nullptr, c.row, &function, &category, &precedence);
    ASSERT_NE(symbol, nullptr) << c.row;
    EXPECT_STREQ(symbol, c.symbol);
    if (c.function) {
      EXPECT_STREQ(function, c.function);
    } else {
      EXPECT_EQ(function, nullptr);
    }
    EXPECT_EQ(category, c.category) << c.row;
    EXPECT_EQ(precedence, c.precedence) << c.row;
  }
  EXPECT_EQ(NextOperator(nullptr, 31, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(NextOperator(nullptr, -1, nullptr, nullptr, nullptr), nullptr);
}

TEST(Memory, ByteCountsChangeUnitAtTheirBounds) {
  struct Case {
    double bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "0 bytes"},           {65535, "65535 bytes"}, {65536, "64 KB"},
      {67108863, "65535 KB"},   {67108864, "64 MB"},    {1.5 * 1048576 * 1024, "1536 MB"},
  };
  for (const Case& c : cases) {
    char out[32];
    const int n = FormatByteCount(c.bytes, out, sizeof out);
    EXPECT_EQ(std::string(out, n), c.text);
  }
}

}  // namespace
}  // namespace oxe
