// Every opcode of the string builtins and of the random numbers through the
// builtin harness: results replace the arguments, refusals (memory statuses
// included, at every cut of the room) leave the stacks byte for byte. The
// values themselves are shown through OXE text in tests/lang.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "builtins/random.h"
#include "builtins/string_builtins.h"
#include "engine/code/builtin_table.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/values/push.h"
#include "engine/status.h"
#include "support/builtin_harness.h"
#include "support/container_builders.h"
#include "support/test_host.h"
#include "support/value_builders.h"

namespace oxe {
namespace {

using test::Build;
using test::Matrix;
using test::Scalar;
using test::Text;

using test::OpcodeCase;
using test::RunOpcodeCases;


TEST(StringOpcodes, ResultsAndRefusals) {
  // Against the pattern "ab" used below, the entries differ in kind: the first contains it further
  // in, the second begins with it, and the third equals it.
  const Build list = test::ListOf({Text("xab"), Text("abc"), Text("ab")});
  // The number stands behind a string, so the list itself has an accepted type and the fault lies
  // in one of its elements. The strmatch row expects kWrongType for it, while a number passed
  // directly as an argument gives kWrongTypeBuiltin.
  const Build mixed = test::ListOf({Text("xab"), Scalar(1), Text("ab")});
  const Build cell = test::CellOf({2, 1}, {Text("xab"), Text("abc")});
  // A row holds a label, the arguments, the opcode, the number of results asked for and the status
  // the call must end with. The strtok rows ask for 1 or 2 results because the remainder is a
  // second one.
  RunOpcodeCases({
      {"isletter", {Text("a1 B")}, 236, 1, kOk},
      {"isdigit of a matrix", {Text("a1b2", 2)}, 238, 1, kOk},
      {"isspace of an empty string", {Text("")}, 239, 1, kOk},
      {"isletter of a number", {Scalar(65)}, 236, 1, kWrongTypeBuiltin},
      {"upper", {Text("abc1")}, 240, 1, kOk},
      {"lower of a matrix", {Text("ABCD", 2)}, 241, 1, kOk},
      {"lower of a list", {list}, 241, 1, kWrongTypeBuiltin},
      {"strcmp", {Text("abc"), Text("abc")}, 242, 1, kOk},
      {"strcmp with a count", {Text("abc"), Text("abd"), Scalar(2)}, 242, 1, kOk},
      {"strcmp with count 0", {Text("ab"), Text("xy"), Scalar(0)}, 242, 1, kOk},
      {"strcmpi", {Text("ABC"), Text("abc")}, 243, 1, kOk},
      {"strcmp of a number", {Text("a"), Scalar(97)}, 242, 1, kWrongTypeBuiltin},
      {"strcmp with a broken count", {Text("a"), Text("a"), Scalar(1.5)}, 242, 1, kWrongTypeBuiltin},
      {"strfind", {Text("abcabc"), Text("bc")}, 244, 1, kOk},
      {"strfind without a match", {Text("abc"), Text("x")}, 244, 1, kOk},
      {"strfind of an empty pattern", {Text("abc"), Text("")}, 244, 1, kOk},
      {"strfind of a number", {Text("abc"), Scalar(1)}, 244, 1, kWrongTypeBuiltin},
      {"strrep growing", {Text("abcabcabc"), Text("b"), Text("XYZW")}, 246, 1, kOk},
      {"strrep shrinking", {Text("aaaa"), Text("aa"), Text("b")}, 246, 1, kOk},
      {"strrep to nothing", {Text("abab"), Text("ab"), Text("")}, 246, 1, kOk},
      {"strrep of an empty pattern", {Text("ab", 2), Text(""), Text("x")}, 246, 1, kOk},
      {"strrep of a number", {Text("ab"), Text("a"), Scalar(1)}, 246, 1, kWrongTypeBuiltin},
      {"strmatch over a list", {Text("ab"), list}, 245, 1, kOk},
      {"strmatch exact", {Text("ab"), list, Text("exact")}, 245, 1, kOk},
      {"strmatch over a cell", {Text("ab"), cell}, 245, 1, kOk},
      {"strmatch over a matrix", {Text("ab"), Text("abcabd", 2)}, 245, 1, kOk},
      {"strmatch meets a number", {Text("ab"), mixed}, 245, 1, kWrongType},
      {"strmatch option", {Text("ab"), list, Text("x")}, 245, 1, kUnknownOption},
      {"strmatch of a number", {Scalar(1), list}, 245, 1, kWrongTypeBuiltin},
      {"deblank", {Text("ab  ")}, 247, 1, kOk},
      {"strtrim of a matrix", {Text(" a b ", 1)}, 248, 1, kOk},
      {"strtrim of blanks", {Text("   ")}, 248, 1, kOk},
      {"deblank of a number", {Scalar(1)}, 247, 1, kWrongTypeBuiltin},
      {"strtok", {Text("  hello world")}, 249, 1, kOk},
      {"strtok with the remainder", {Text("  hello world")}, 249, 2, kOk},
      {"strtok with delimiters", {Text("a,b"), Text(",")}, 249, 2, kOk},
      {"strtok of delimiters only", {Text("   ")}, 249, 2, kOk},
      {"strtok of a number", {Scalar(1)}, 249, 2, kWrongTypeBuiltin},
  });
}

// OXE text reaches the library's Unicode upper and lower first; the core
// ones change only ASCII letters.
TEST(StringOpcodes, CaseChangesOnlyAsciiLetters) {
  // The backquote and the opening brace are the neighbours of a and z in ASCII, so a range check
  // that is off by one would change them. The last three are letters outside ASCII, one of them
  // beyond a single byte, and must stay as they are in both directions.
  const std::vector<uint16_t> text = {'a', 'Z', '1', '`', '{', 0xE9, 0xC0, 0x101};
  // One function serves both directions and the selector chooses between them. Each round gets an
  // engine of its own, so nothing is left over from the round before.
  for (const char selector : {'u', 'l'}) {
    test::TestEngine engine;
    InterpContext* ctx = engine.ctx();
    uint16_t* chars = nullptr;
    // The push hands back a pointer to the characters of the new string, which are filled in
    // before the builtin runs.
    ASSERT_EQ(PushString(ctx, static_cast<int>(text.size()), &chars), kOk);
    std::copy(text.begin(), text.end(), chars);
    ASSERT_EQ(UpperBuiltin(ctx, {.nargin = 1, .selector = selector}), kOk);
    int length = 0;
    // The result has taken the place of the argument, so pointer and length are fetched again
    // instead of relying on those from the push.
    ASSERT_EQ(GetStringArg(ctx, 0, &chars, &length), kOk);
    const std::vector<uint16_t> expected =
        selector == 'u' ? std::vector<uint16_t>{'A', 'Z', '1', '`', '{', 0xE9, 0xC0, 0x101}
                        : std::vector<uint16_t>{'a', 'z', '1', '`', '{', 0xE9, 0xC0, 0x101};
    EXPECT_EQ(std::vector<uint16_t>(chars, chars + length), expected) << selector;
  }
}

TEST(RandomOpcodes, ResultsAndRefusals) {
  // The status tells what was wrong: a list as the state gives kWrongType, but as a size
  // kWrongTypeBuiltin; three values where two are the limit give kBadSize, the bound 2.5 gives
  // kNonIntArg, and an unknown class name kUnknownOption. The rows with the key "s" are refused
  // for the value or the count of arguments, not for the key.
  RunOpcodeCases({
      {"rand", {}, 87, 1, kOk},
      {"rand of sizes", {Scalar(3), Scalar(4)}, 87, 1, kOk},
      {"randn of a size vector", {Matrix(1, 3, {2, 3, 2})}, 88, 1, kOk},
      {"rand empty", {Scalar(0)}, 87, 1, kOk},
      {"rand state", {Text("state")}, 87, 1, kOk},
      {"rand set state", {Text("state"), Matrix(1, 2, {5, 7})}, 87, 1, kOk},
      {"randn set seed", {Text("seed"), Scalar(5)}, 88, 1, kOk},
      {"rand state of three", {Text("s"), Matrix(1, 3, {1, 2, 3})}, 87, 1, kBadSize},
      {"rand state of a list", {Text("s"), test::ListOfScalars({1})}, 87, 1, kWrongType},
      {"rand state with too many", {Text("s"), Scalar(1), Scalar(2)}, 87, 1, kTooManyArgin},
      {"rand of a list", {test::ListOfScalars({1})}, 87, 1, kWrongTypeBuiltin},
      {"randi", {Scalar(10), Scalar(2), Scalar(3)}, 89, 1, kOk},
      {"randi of a range", {Matrix(1, 2, {5, 7}), Scalar(1), Scalar(20)}, 89, 1, kOk},
      {"randi uint8", {Scalar(10), Scalar(2), Text("uint8")}, 89, 1, kOk},
      {"randi int64", {Scalar(10), Scalar(5), Text("int64")}, 89, 1, kOk},
      {"randi single", {Scalar(10), Scalar(3), Text("single")}, 89, 1, kOk},
      {"randi empty int16", {Scalar(10), Scalar(0), Text("int16")}, 89, 1, kOk},
      {"randi non-integer", {Matrix(1, 2, {1, 2.5})}, 89, 1, kNonIntArg},
      {"randi of three bounds", {Matrix(1, 3, {1, 2, 3})}, 89, 1, kBadSize},
      {"randi class", {Scalar(10), Text("int128")}, 89, 1, kUnknownOption},
      {"randi of a string", {Text("a")}, 89, 1, kWrongTypeBuiltin},
  });
}

// A refusal leaves the generator where it was: repeating the call after the
// host grew the block gives the numbers the first call would have given.
TEST(RandomOpcodes, RefusalsKeepTheGenerator) {
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(Scalar(3)), kOk);
  // The room is limited after the argument is on the stack, so that the shortage strikes the call
  // to rand and not the setup.
  test::LimitRoom(engine, 3 * 512, 4);
  InterpContext* ctx = engine.ctx();
  EXPECT_TRUE(IsMemoryExhaustion(CallBuiltinOpcode(ctx, 87, 1, 1, 0)));
  // These are the words a fresh engine starts with. Numbers drawn before the shortage was noticed
  // would have moved the generator on and would show here.
  EXPECT_EQ(ctx->randState[0], 0u);
  EXPECT_EQ(ctx->randState[1], 1u);
}

TEST(RandomDraws, SeedsAndSingleDraws) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  // The results are compared exactly, so a change in the generator or in its rounding shows even
  // in the last place. The draws must come before the seeding below, since they rely on the
  // starting state of a fresh engine.
  EXPECT_EQ(DrawRandomNumber(ctx, 'r'), 0.2360050375573337);
  EXPECT_EQ(DrawRandomNumber(ctx, 'n'), 1.6936321150733453);
  // The selectors r and n lead to separate states. The seed goes into the first word and the
  // second is set to 1 or 2, never to 0, from which the xorshift word could not move away.
  SetRandomSeeds(ctx, 'r', 5);
  SetRandomSeeds(ctx, 'n', 6);
  EXPECT_EQ(ctx->randState[0], 5u);
  EXPECT_EQ(ctx->randState[1], 1u);
  EXPECT_EQ(ctx->randnState[0], 6u);
  EXPECT_EQ(ctx->randnState[1], 2u);
  // With x = 0 the xorshift word stays 0: only the congruential word is left.
  uint32_t generator[2] = {0, 0};
  // The divisor is 2^32, which turns a 32-bit word into a fraction below 1, here about 0.236.
  EXPECT_EQ(NextUniformRandom(generator), 1013904223.0 / 4294967296.0);
  EXPECT_EQ(generator[1], 0u);
}

TEST(FindCharInSet, MembersAndNonMembers) {
  const uint16_t text[] = {' ', ',', 'a', 'b', ','};
  const uint16_t set[] = {',', ' '};
  // The last argument chooses what is sought: false finds the first character outside the set,
  // true the first one inside it. Here the blank and the comma are skipped, and the a at position
  // 2 is the answer.
  EXPECT_EQ(FindCharInSet(text, 5, set, 2, false), 2);
  // Positions count from the pointer passed in, so the comma at text[4] is found at 2.
  EXPECT_EQ(FindCharInSet(text + 2, 3, set, 2, true), 2);
  EXPECT_EQ(FindCharInSet(text, 2, set, 2, false), 2);  // none: the count
  // An empty set has no members, so nothing is found and the count of 5 comes back.
  EXPECT_EQ(FindCharInSet(text, 5, set, 0, true), 5);
  const uint16_t wide[] = {0x12C};  // low byte ','
  // All 16 bits are compared: 0x12C is not the comma 0x2C, so the answer is the count, 1.
  EXPECT_EQ(FindCharInSet(wide, 1, set, 2, true), 1);
}

}  // namespace
}  // namespace oxe
