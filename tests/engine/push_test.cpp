// Pushing values: every push with its exact room tests (a refusal leaves every
// byte of the stacks and the heap as it was), the normal forms it produces,
// the refusals that have nothing to do with room, and pushes repeated by the
// host after it grew the block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "engine/api.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/frames/frame_slots.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/value_check.h"
#include "engine/images/value_image.h"
#include "engine/values/values.h"
#include "support/test_host.h"
#include "support/value_test_support.h"

namespace oxe {
namespace {

using test::kNaN;

// The addresses a reserving push handed out.
struct Handed {
  // Both start as null so that a refused push can be shown to have written no address: the refusal
  // test compares re with nullptr after the call.
  void* re = nullptr;
  void* im = nullptr;
};

// One push and what it must leave behind. The refusal test and the success test run the same rows,
// so a row's dataRoom is checked from both sides: one unit less must fail, exactly that many must
// succeed.
struct PushRow {
  const char* what;
  std::function<int(InterpContext*, Handed*)> push;
  // Flags, size in 8-byte data units, and aux. In the plain matrix rows flags are 0 for real and 1
  // for complex, and aux is the number of columns: 2x3 gives {0, 6, 3}. Rows with flags 2 carry
  // their own header of 32-bit words inside the payload, and the header counts toward the size.
  ValueEntry entry;  // the entry pushed
  // Fewest free data units with which the push succeeds; 0 when it makes no
  // data test. Every push here needs 4 free type-stack words.
  int dataRoom;
  // Runs after the entry and dataUsed are compared but before CheckValueStacks, so a row may still
  // fill in elements that the push leaves to its caller.
  std::function<void(InterpContext*, const Handed&)> check;
};

// An entry takes three words, as typeTop + 3 in the success test shows, yet a push with three free
// words is refused: one word beyond the entry must remain.
constexpr int kTypeRoom = 4;

// Points into the engine's block, so the address must be fetched again after anything that can
// move the block.
unsigned char* TopPayload(InterpContext* ctx) {
  return static_cast<unsigned char*>(PayloadAtDepth(ctx, 0));
}

// Compares as many leading 32-bit payload words as the caller lists. A header is the element code,
// the number of dimensions and the dimensions, filled with a zero word up to a multiple of 8
// bytes: a double 2x2x2 is {64, 3, 2, 2, 2, 0}, 24 bytes. Listing that last 0 is what checks the
// fill word.
void ExpectHeader(InterpContext* ctx, std::vector<int32_t> expected) {
  std::vector<int32_t> actual(expected.size());
  std::memcpy(actual.data(), TopPayload(ctx), 4 * expected.size());
  EXPECT_EQ(actual, expected);
}

// Counts i in doubles from the first payload byte and skips no header, so it suits plain matrices
// and scalars only. In a complex value of n elements, index n is the first imaginary part.
double TopDouble(InterpContext* ctx, int i) {
  double x;
  std::memcpy(&x, TopPayload(ctx) + 8 * i, 8);
  return x;
}

// Builds the table anew for each test. In most rows dataRoom is one more than the entry's size;
// the rows where the two are equal are pushes that may fill the data stack to its last unit, and a
// 0 means no data test at all.
std::vector<PushRow> PushRows() {
  // For rows where the entry and the stack check already say everything.
  const auto none = [](InterpContext*, const Handed&) {};
  // The vector is a temporary that lives until the end of the full expression, so its data() stays
  // valid through the push it is passed to. The rows capture this helper by value because they
  // outlive the function that builds them.
  auto dims = [](std::initializer_list<int32_t> d) { return std::vector<int32_t>(d); };
  return {
      {"empty matrix", [](InterpContext* c, Handed*) { return PushEmptyMatrix(c); },
       {0, 0, 0}, 0, none},
      {"void", [](InterpContext* c, Handed*) { return PushVoid(c); }, {16, 0, 0}, 0, none},
      {"named-argument marker", [](InterpContext* c, Handed*) { return PushNamedArgMarker(c, -20); },
       {32, 0, -20}, 0, none},
      {"resume marker", [](InterpContext* c, Handed*) { return PushResumeMarker(c, 17); },
       {64, 0, 17}, 0, none},
      {"real scalar", [](InterpContext* c, Handed*) { return PushRealScalar(c, 2.5); },
       {0, 1, 1}, 2, [](InterpContext* c, const Handed&) { EXPECT_EQ(TopDouble(c, 0), 2.5); }},
      {"+Inf", [](InterpContext* c, Handed*) { return PushInf(c); }, {0, 1, 1}, 2,
       [](InterpContext* c, const Handed&) { EXPECT_EQ(TopDouble(c, 0), INFINITY); }},
      {"NaN", [](InterpContext* c, Handed*) { return PushNaN(c); }, {0, 1, 1}, 2,
       [](InterpContext* c, const Handed&) { EXPECT_TRUE(std::isnan(TopDouble(c, 0))); }},
      {"complex scalar", [](InterpContext* c, Handed*) { return PushComplexScalar(c, 1, 2); },
       {1, 2, 1}, 3,
       [](InterpContext* c, const Handed&) {
         // The real part comes first and the imaginary part in the next unit, which makes two
         // units used where three are asked for.
         EXPECT_EQ(TopDouble(c, 0), 1);
         EXPECT_EQ(TopDouble(c, 1), 2);
       }},
      // A real result still asks for the room of a complex one.
      {"complex scalar with imaginary part 0",
       [](InterpContext* c, Handed*) { return PushComplexScalar(c, 2, 0); }, {0, 1, 1}, 3,
       [](InterpContext* c, const Handed&) { EXPECT_EQ(TopDouble(c, 0), 2); }},
      {"complex scalar with imaginary part NaN",
       [](InterpContext* c, Handed*) { return PushComplexScalar(c, 2, kNaN); }, {0, 1, 1}, 3,
       [](InterpContext* c, const Handed&) { EXPECT_EQ(TopDouble(c, 0), 2); }},
      {"logical scalar", [](InterpContext* c, Handed*) { return PushLogicalScalar(c, true); },
       {2, 3, 7}, 4,
       [](InterpContext* c, const Handed&) {
         // Four header words take 16 bytes and the one element byte rounds up to 8 more: 24 bytes,
         // the 3 units of the entry.
         ExpectHeader(c, {129, 2, 1, 1});
         EXPECT_EQ(TopPayload(c)[16], 1);
       }},
      {"zero matrix 2x3", [](InterpContext* c, Handed*) { return PushZeroMatrix(c, 2, 3, false); },
       {0, 6, 3}, 7,
       [](InterpContext* c, const Handed&) {
         // The free data was poisoned before the push, so zeros here can only have been written by
         // the push itself.
         for (int i = 0; i < 6; ++i) EXPECT_EQ(TopDouble(c, i), 0.0);
       }},
      {"complex zero matrix 2x2",
       [](InterpContext* c, Handed*) { return PushZeroMatrix(c, 2, 2, true); }, {1, 8, 2}, 9,
       [](InterpContext* c, const Handed&) {
         // Four real and four imaginary parts; the loop runs over both planes.
         for (int i = 0; i < 8; ++i) EXPECT_EQ(TopDouble(c, i), 0.0);
       }},
      {"zero matrix 0x3", [](InterpContext* c, Handed*) { return PushZeroMatrix(c, 0, 3, true); },
       {0, 0, 0}, 0, none},
      {"matrix 2x3",
       [](InterpContext* c, Handed* h) {
         // No place for an imaginary address is passed, and that is how a caller asks for a real
         // matrix.
         return PushMatrix(c, 2, 3, reinterpret_cast<double**>(&h->re), nullptr);
       },
       {0, 6, 3}, 6,  // may fill the data stack exactly
       [](InterpContext* c, const Handed& h) { EXPECT_EQ(h.re, TopPayload(c)); }},
      {"complex matrix 2x2",
       [](InterpContext* c, Handed* h) {
         // A non-null place for the imaginary address makes the matrix complex: 2 * 4 elements are
         // 8 units.
         return PushMatrix(c, 2, 2, reinterpret_cast<double**>(&h->re),
                           reinterpret_cast<double**>(&h->im));
       },
       {1, 8, 2}, 8,
       [](InterpContext* c, const Handed& h) {
         EXPECT_EQ(h.re, TopPayload(c));
         // The imaginary plane follows the whole real plane, here 4 doubles or 32 bytes further
         // on.
         EXPECT_EQ(h.im, TopPayload(c) + 8 * 4);
       }},
      {"matrix 0x5 with an imaginary plane",
       [](InterpContext* c, Handed* h) {
         // An empty result is stored as real 0x0 even though an imaginary plane was asked for, so
         // the dimension 5 and the complex flag are both lost.
         return PushMatrix(c, 0, 5, reinterpret_cast<double**>(&h->re),
                           reinterpret_cast<double**>(&h->im));
       },
       {0, 0, 0}, 0,
       [](InterpContext* c, const Handed& h) {
         // With no elements, both addresses are the current end of the data stack. They are valid
         // pointers but there is nothing behind them to write to.
         EXPECT_EQ(h.re, DataStack(c) + c->dataUsed);
         EXPECT_EQ(h.im, h.re);
       }},
      {"matrix -2x-3",
       [](InterpContext* c, Handed* h) {
         // The product of -2 and -3 is 6, so a test of the product alone would reserve six
         // elements. Each dimension has to be judged by itself.
         return PushMatrix(c, -2, -3, reinterpret_cast<double**>(&h->re), nullptr);
       },
       {0, 0, 0}, 0, none},
      {"double array 3x1x1",
       [=](InterpContext* c, Handed* h) {
         // Trailing ones are dropped, which leaves 3x1: a plain matrix without a header that may
         // fill the stack exactly, just like one from PushMatrix.
         return PushDoubleArray(c, 3, dims({3, 1, 1}).data(), reinterpret_cast<double**>(&h->re),
                                nullptr);
       },
       {0, 3, 1}, 3, none},
      {"double array 2x0x4 hands out no address",
       [=](InterpContext* c, Handed* h) {
         // Unlike PushMatrix with 0x5, this push leaves the caller's pointers untouched when the
         // array is empty, so a caller that needs to test them must set them beforehand.
         return PushDoubleArray(c, 3, dims({2, 0, 4}).data(), reinterpret_cast<double**>(&h->re),
                                reinterpret_cast<double**>(&h->im));
       },
       {0, 0, 0}, 0, [](InterpContext*, const Handed& h) { EXPECT_EQ(h.re, nullptr); }},
      {"double array 2x-1x3 is empty",
       [=](InterpContext* c, Handed* h) {
         return PushDoubleArray(c, 3, dims({2, -1, 3}).data(),
                                reinterpret_cast<double**>(&h->re), nullptr);
       },
       {0, 0, 0}, 0, none},
      {"double array 2x2x2",
       [=](InterpContext* c, Handed* h) {
         // Three real dimensions need a header: 3 units of header and 8 doubles make 11, and one
         // more unit must be free.
         return PushDoubleArray(c, 3, dims({2, 2, 2}).data(), reinterpret_cast<double**>(&h->re),
                                nullptr);
       },
       {2, 11, 5}, 12,
       [](InterpContext* c, const Handed& h) {
         ExpectHeader(c, {64, 3, 2, 2, 2, 0});
         // The elements start behind the 24-byte header, which is a multiple of 8 and so keeps
         // them aligned.
         EXPECT_EQ(h.re, TopPayload(c) + 8 * 3);
       }},
      {"complex double array 2x2x2",
       [=](InterpContext* c, Handed* h) {
         // Now 3 + 2 * 8 = 19 units, and the element code goes from 64 to 65.
         return PushDoubleArray(c, 3, dims({2, 2, 2}).data(), reinterpret_cast<double**>(&h->re),
                                reinterpret_cast<double**>(&h->im));
       },
       {2, 19, 5}, 20,
       [](InterpContext* c, const Handed& h) {
         ExpectHeader(c, {65, 3, 2, 2, 2, 0});
         EXPECT_EQ(h.im, static_cast<char*>(h.re) + 8 * 8);
       }},
      {"double array 2x3", [=](InterpContext* c, Handed*) {
         // Null for both addresses is allowed when the caller does not want them. Two dimensions
         // give a plain matrix with no header.
         return PushDoubleArray(c, 2, dims({2, 3}).data(), nullptr, nullptr);
       },
       {0, 6, 3}, 6, none},
      {"double array without dimensions",
       [](InterpContext* c, Handed*) { return PushDoubleArray(c, 0, nullptr, nullptr, nullptr); },
       {0, 1, 1}, 1, none},
      {"double array of one dimension", [=](InterpContext* c, Handed*) {
         // A single dimension n is read as n rows and one column, hence aux 1.
         return PushDoubleArray(c, 1, dims({4}).data(), nullptr, nullptr);
       },
       {0, 4, 1}, 4, none},
      {"single array 4", [=](InterpContext* c, Handed*) {
         // 16 header bytes and 4 * 4 element bytes make 32, which is 4 units with nothing to fill.
         return PushSingleArray(c, 1, dims({4}).data(), nullptr, nullptr);
       },
       {2, 4, 5}, 5, [](InterpContext* c, const Handed&) { ExpectHeader(c, {66, 2, 4, 1}); }},
      {"single array 5 with fill bytes", [=](InterpContext* c, Handed*) {
         // 16 + 5 * 4 = 36 bytes round up to 40, so 4 fill bytes follow the last element in the
         // fifth unit.
         return PushSingleArray(c, 1, dims({5}).data(), nullptr, nullptr);
       },
       {2, 5, 5}, 6, none},
      {"single array 2x0x3", [=](InterpContext* c, Handed*) {
         // An empty single array keeps its header, and so its type, where an empty double array
         // becomes a plain 0x0 matrix. The header is the whole payload: 16 bytes, 2 units.
         return PushSingleArray(c, 3, dims({2, 0, 3}).data(), nullptr, nullptr);
       },
       {2, 2, 5}, 3, [](InterpContext* c, const Handed&) { ExpectHeader(c, {66, 2, 0, 0}); }},
      {"complex single array 1x3",
       [=](InterpContext* c, Handed* h) {
         return PushSingleArray(c, 2, dims({1, 3}).data(), reinterpret_cast<float**>(&h->re),
                                reinterpret_cast<float**>(&h->im));
       },
       {2, 5, 5}, 6,
       [](InterpContext* c, const Handed& h) {
         ExpectHeader(c, {67, 2, 1, 3});
         EXPECT_EQ(h.re, TopPayload(c) + 16);
         // The imaginary plane follows at once, with no fill between the planes: 3 floats end at
         // byte 28, which is a multiple of 4 but not of 8. The total of 40 bytes is 5 units.
         EXPECT_EQ(h.im, TopPayload(c) + 16 + 12);
       }},
      {"complex single array 0x2 keeps the real code",
       [=](InterpContext* c, Handed* h) {
         return PushSingleArray(c, 2, dims({0, 2}).data(), reinterpret_cast<float**>(&h->re),
                                reinterpret_cast<float**>(&h->im));
       },
       {2, 2, 5}, 3, [](InterpContext* c, const Handed&) { ExpectHeader(c, {66, 2, 0, 0}); }},
      {"uint8 1x5",
       [=](InterpContext* c, Handed* h) {
         // Element size 1 and unsigned give the code 129, that is 128 + 1; signed types use the
         // bare size as their code. The payload is 16 + 5 = 21 bytes, rounded up to 24.
         return PushIntegerArray(c, 2, dims({1, 5}).data(), 1, true, &h->re);
       },
       {2, 3, 5}, 4,
       [](InterpContext* c, const Handed& h) {
         ExpectHeader(c, {129, 2, 1, 5});
         EXPECT_EQ(h.re, TopPayload(c) + 16);
       }},
      {"int16 2x3x1x1", [=](InterpContext* c, Handed*) {
         // The two trailing ones disappear, so the header says two dimensions and needs no fill
         // word.
         return PushIntegerArray(c, 4, dims({2, 3, 1, 1}).data(), 2, false, nullptr);
       },
       {2, 4, 5}, 5, [](InterpContext* c, const Handed&) { ExpectHeader(c, {2, 2, 2, 3}); }},
      {"int32 2x3x4", [=](InterpContext* c, Handed*) {
         // Five header words are filled up to six: 24 bytes, and 24 elements of 4 bytes add 96.
         // The 120 bytes are 15 units.
         return PushIntegerArray(c, 3, dims({2, 3, 4}).data(), 4, false, nullptr);
       },
       {2, 15, 5}, 16,
       [](InterpContext* c, const Handed&) { ExpectHeader(c, {4, 3, 2, 3, 4, 0}); }},
      {"uint8 of five dimensions", [=](InterpContext* c, Handed*) {
         // The inner ones stay because only trailing ones are dropped. Seven header words are
         // filled up to eight, 32 bytes, and 8 element bytes make 5 units.
         return PushIntegerArray(c, 5, dims({2, 1, 2, 1, 2}).data(), 1, true, nullptr);
       },
       {2, 5, 5}, 6,
       [](InterpContext* c, const Handed&) { ExpectHeader(c, {129, 5, 2, 1, 2, 1, 2, 0}); }},
      {"int64 without dimensions",
       [](InterpContext* c, Handed*) { return PushIntegerArray(c, 0, nullptr, 8, false, nullptr); },
       {2, 3, 5}, 4, [](InterpContext* c, const Handed&) { ExpectHeader(c, {8, 2, 1, 1}); }},
      {"uint32 of one dimension", [=](InterpContext* c, Handed*) {
         return PushIntegerArray(c, 1, dims({3}).data(), 4, true, nullptr);
       },
       {2, 4, 5}, 5, [](InterpContext* c, const Handed&) { ExpectHeader(c, {132, 2, 3, 1}); }},
      {"int8 2x0", [=](InterpContext* c, Handed*) {
         return PushIntegerArray(c, 2, dims({2, 0}).data(), 1, false, nullptr);
       },
       {2, 2, 5}, 3, [](InterpContext* c, const Handed&) { ExpectHeader(c, {1, 2, 0, 0}); }},
      {"char array 2x3", [=](InterpContext* c, Handed*) {
         // Two bytes per character: 16 + 12 = 28, rounded up to 32. The aux word 6 tells
         // characters from the integer arrays, whose aux is 5.
         return PushCharArray(c, 2, dims({2, 3}).data(), nullptr);
       },
       {2, 4, 6}, 5, [](InterpContext* c, const Handed&) { ExpectHeader(c, {130, 2, 2, 3}); }},
      {"string of 5", [](InterpContext* c, Handed*) { return PushString(c, 5, nullptr); },
       {2, 4, 6}, 5, [](InterpContext* c, const Handed&) { ExpectHeader(c, {130, 2, 1, 5}); }},
      {"string of 4", [](InterpContext* c, Handed*) { return PushString(c, 4, nullptr); },
       {2, 3, 6}, 4, none},
      {"empty string", [](InterpContext* c, Handed*) { return PushString(c, 0, nullptr); },
       {2, 2, 6}, 3, [](InterpContext* c, const Handed&) { ExpectHeader(c, {130, 2, 0, 0}); }},
      {"string of negative length", [](InterpContext* c, Handed*) { return PushString(c, -3, nullptr); },
       {2, 2, 6}, 3, [](InterpContext* c, const Handed&) { ExpectHeader(c, {130, 2, 0, 0}); }},
      {"logical 1x3",
       [=](InterpContext* c, Handed* h) {
         return PushLogicalArray(c, 2, dims({1, 3}).data(), reinterpret_cast<uint8_t**>(&h->re));
       },
       {2, 3, 7}, 4,
       [](InterpContext* c, const Handed& h) {
         ExpectHeader(c, {129, 2, 1, 3});
         const uint8_t bits[3] = {1, 0, 1};  // the caller fills the bytes
         // Done here so that the stack check after this function sees the finished bytes and not
         // what the poisoning left in them.
         std::memcpy(h.re, bits, 3);
       }},
      {"work blob of 13 bytes", [](InterpContext* c, Handed* h) { return PushBlob(c, 0, 13, &h->re); },
       {2, 2, 0}, 3,
       [](InterpContext* c, const Handed& h) {
         EXPECT_EQ(h.re, TopPayload(c));
         // 13 bytes occupy two units. The three bytes left over must be zero although the free
         // data was poisoned, so the push has to clear the end of its last unit.
         for (int b = 13; b < 16; ++b) EXPECT_EQ(TopPayload(c)[b], 0) << "byte " << b;
       }},
      {"blob of negative length", [](InterpContext* c, Handed* h) { return PushBlob(c, 4, -5, &h->re); },
       {2, 0, 4}, 1, none},
  };
}

// Each shortage is produced alone, with ample room on the other stack, so that the status names
// the one that ran out: kStackOverflow for the type stack, kDataOverflow for the data stack.
TEST(Push, EveryPushRefusesWithoutRoomAndLeavesTheStacksAlone) {
  for (const PushRow& row : PushRows()) {
    SCOPED_TRACE(row.what);
    {
      test::TestEngine engine;
      // One type word too few, but eight data units more than needed.
      test::LimitRoom(engine, kTypeRoom - 1, row.dataRoom + 8);
      InterpContext* ctx = engine.ctx();
      // Taken after the room was limited, because the comparison is to show what the push changed
      // and not what the preparation did.
      const test::StackSnapshot before(ctx);
      Handed handed;
      EXPECT_EQ(row.push(ctx, &handed), kStackOverflow);
      EXPECT_EQ(before.Differences(ctx), "");
      EXPECT_EQ(handed.re, nullptr);
    }
    // Rows with 0 make no data test and so have no data shortage to provoke.
    if (row.dataRoom > 0) {
      test::TestEngine engine;
      // Exactly one data unit too few: for the 2x2x2 double array 11 are free, enough for the
      // payload itself, and the push must still refuse.
      test::LimitRoom(engine, kTypeRoom + 9, row.dataRoom - 1);
      InterpContext* ctx = engine.ctx();
      const test::StackSnapshot before(ctx);
      Handed handed;
      EXPECT_EQ(row.push(ctx, &handed), kDataOverflow);
      EXPECT_EQ(before.Differences(ctx), "");
      EXPECT_EQ(handed.re, nullptr);
    }
  }
}

// Together with the refusals one unit below, success here proves that each room test is exact and
// neither too strict nor too lax.
TEST(Push, EveryPushSucceedsWithExactlyItsRoomAndWritesTheNormalForm) {
  for (const PushRow& row : PushRows()) {
    SCOPED_TRACE(row.what);
    test::TestEngine engine;
    test::LimitRoom(engine, kTypeRoom, row.dataRoom);
    InterpContext* ctx = engine.ctx();
    // Fills the free data with garbage, so that a push relying on memory that happens to be zero
    // gives itself away in its header, its zeros or its fill bytes.
    test::PoisonFreeData(ctx);
    const int top = ctx->typeTop, used = ctx->dataUsed;
    Handed handed;
    ASSERT_EQ(row.push(ctx, &handed), kOk);
    EXPECT_EQ(ctx->typeTop, top + 3);
    const ValueEntry* entry = EntryAtDepth(ctx, 0);
    EXPECT_EQ(entry->flags, row.entry.flags);
    EXPECT_EQ(entry->size, row.entry.size);
    EXPECT_EQ(entry->aux, row.entry.aux);
    // Only the entry's own size is consumed. The extra free unit that most pushes ask for is a
    // condition and is not used up.
    EXPECT_EQ(ctx->dataUsed, used + row.entry.size);
    row.check(ctx, handed);
    // Must stay after row.check, which completes the payload in the logical row.
    EXPECT_EQ(CheckValueStacks(ctx), "");
  }
}

TEST(Push, ARealScalarKeepsOneUnitFreeWhereAMatrixMayFillTheStack) {
  test::TestEngine engine;
  // One free data unit is just enough for a double and one less than PushRealScalar requires.
  test::LimitRoom(engine, 20, 1);
  InterpContext* ctx = engine.ctx();
  const test::StackSnapshot before(ctx);
  EXPECT_EQ(PushRealScalar(ctx, 1), kDataOverflow);
  EXPECT_EQ(before.Differences(ctx), "");
  double* re = nullptr;
  // The same 1x1 value succeeds in the room the scalar push refused. This can follow on the same
  // engine because the refusal changed nothing.
  ASSERT_EQ(PushMatrix(ctx, 1, 1, &re, nullptr), kOk);
  *re = 4;
  EXPECT_EQ(ctx->dataUsed, ctx->dataCapacity);
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

// Every size no block could hold is 109, so that the host does not grow
// the block for it in vain.
TEST(Push, RefusalsThatNoGrowthCures) {
  // The expected status must be neither of the two overflow codes: those tell the host to grow the
  // block and try again, which could not help here.
  struct Row {
    const char* what;
    std::function<int(InterpContext*)> push;
    int status;
  };
  // Every entry is 2, so there is no trailing one to drop and all seventeen dimensions count.
  const std::vector<int32_t> seventeen(17, 2);
  const Row rows[] = {
      {"integer element size 3",
       [](InterpContext* c) { return PushIntegerArray(c, 0, nullptr, 3, false, nullptr); },
       kWrongType},
      {"integer element count overflowing 32 bits",
       [](InterpContext* c) {
         // The count is 2^32, which is 0 in 32 bits; a wrapped product would pass for an empty
         // array.
         const int32_t d[] = {65536, 65536};
         return PushIntegerArray(c, 2, d, 1, true, nullptr);
       },
       kObjectTooLarge},
      {"integer element count one past 0xFFFFFFF",
       [](InterpContext* c) {
         // 2^14 * 2^14 = 2^28, one above the limit of 2^28 - 1, while still far from overflowing
         // 32 bits. The ones change nothing in the count.
         const int32_t d[] = {16384, 16384, 1, 1};  // 0x10000000
         return PushIntegerArray(c, 4, d, 1, true, nullptr);
       },
       kObjectTooLarge},
      // 0xFFFFFFF eight-byte elements and a header pass the 32-bit byte count.
      {"integer payload wrapping 32 bits",
       [](InterpContext* c) {
         // The elements alone are 2147483640 bytes, just below 2^31. The 16 header bytes bring the
         // sum to 2^31 + 8, past the largest signed 32-bit value.
         const int32_t d[] = {0xFFFFFFF, 1};
         return PushIntegerArray(c, 2, d, 8, false, nullptr);
       },
       kObjectTooLarge},
      {"character array wrapping 32 bits in its step",
       [](InterpContext* c) {
         // The first two dimensions already give 4900000000, more than 2^32, so the count has to
         // be checked at each step and not only at the end.
         const int32_t d[] = {70000, 70000, 2};
         return PushCharArray(c, 3, d, nullptr);
       },
       kObjectTooLarge},
      {"matrix of more than 2^31 - 1 units",
       [](InterpContext* c) { return PushMatrix(c, 46341, 46341, nullptr, nullptr); },
       kObjectTooLarge},
      {"complex matrix of 2^31 units",
       [](InterpContext* c) {
         // The count of 2^30 elements fits; it is the second plane that makes 2^31 units. The
         // pointers are needed only to ask for a complex matrix and are not read.
         double *re, *im;
         return PushMatrix(c, 32768, 32768, &re, &im);
       },
       kObjectTooLarge},
      {"double array of 2^30 elements",
       [](InterpContext* c) {
         const int32_t d[] = {1024, 1024, 1024};
         return PushDoubleArray(c, 3, d, nullptr, nullptr);
       },
       kObjectTooLarge},
      {"double array whose count overflows 32 bits",
       [](InterpContext* c) {
         const int32_t d[] = {65536, 65536, 2};
         return PushDoubleArray(c, 3, d, nullptr, nullptr);
       },
       kObjectTooLarge},
      // Within the element limit, but 16 bytes per element pass 2^31 bytes.
      {"complex double array wrapping 32 bits",
       [](InterpContext* c) {
         // 2^29 elements of 16 bytes are 2^33 bytes, which is 0 in 32 bits.
         const int32_t d[] = {1024, 1024, 512};
         double *re, *im;
         return PushDoubleArray(c, 3, d, &re, &im);
       },
       kObjectTooLarge},
      {"single array of 2^30 elements",
       [](InterpContext* c) {
         // At 4 bytes each this is 2^32 bytes, again 0 in 32 bits, which would leave room for the
         // header alone.
         const int32_t d[] = {1024, 1024, 1024};
         return PushSingleArray(c, 3, d, nullptr, nullptr);
       },
       kObjectTooLarge},
      {"complex single array wrapping 32 bits",
       [](InterpContext* c) {
         // 2^30 - 2^20 elements, a little fewer than in the row before. With two floats each they
         // come to 2^33 - 2^23 bytes, far beyond 32 bits.
         const int32_t d[] = {1024, 1024, 1023};
         float *re, *im;
         return PushSingleArray(c, 3, d, &re, &im);
       },
       kObjectTooLarge},
      {"seventeen dimensions of a double array",
       [&](InterpContext* c) { return PushDoubleArray(c, 17, seventeen.data(), nullptr, nullptr); },
       kBadDim},
      {"seventeen dimensions of an integer array",
       [&](InterpContext* c) { return PushIntegerArray(c, 17, seventeen.data(), 1, false, nullptr); },
       kBadDim},
      {"seventeen dimensions of a single array",
       [&](InterpContext* c) { return PushSingleArray(c, 17, seventeen.data(), nullptr, nullptr); },
       kBadDim},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    test::TestEngine engine;
    InterpContext* ctx = engine.ctx();
    const test::StackSnapshot before(ctx);
    // Called directly and not through engine.Run, so the first answer of the push is what gets
    // compared.
    EXPECT_EQ(row.push(ctx), row.status);
    EXPECT_EQ(before.Differences(ctx), "");
  }
}

TEST(Push, DimensionsAreBroughtIntoNormalForm) {
  // Trailing ones beyond sixteen dimensions are dropped before the count is
  // judged; an empty array of any rank is 0x0.
  std::vector<int32_t> many(20, 1);
  many[0] = 2;
  many[1] = 3;
  // Seventeen dimensions would be refused with kBadDim if one of them were not zero, so emptiness
  // has to be recognised before the count is judged.
  std::vector<int32_t> emptyMany(17, 2);
  emptyMany[9] = 0;
  test::TestEngine engine;
  ASSERT_EQ(engine.Run([&](InterpContext* c) {
    return PushIntegerArray(c, 20, many.data(), 2, false, nullptr);
  }), kOk);
  ASSERT_EQ(engine.Run([&](InterpContext* c) {
    return PushIntegerArray(c, 17, emptyMany.data(), 2, false, nullptr);
  }), kOk);
  ASSERT_EQ(engine.Run([&](InterpContext* c) {
    return PushDoubleArray(c, 17, emptyMany.data(), nullptr, nullptr);
  }), kOk);
  // Fetched after the pushes, since Run may have grown and moved the block.
  InterpContext* ctx = engine.ctx();
  int ndims = 0, numel = 0;
  int32_t dims[kMaxDims];
  // Depth 2 is the first push: twenty dimensions were reduced to 2x3.
  ASSERT_EQ(GetArraySize(ctx, 2, &ndims, dims, &numel), kOk);
  EXPECT_EQ(ndims, 2);
  EXPECT_EQ(dims[0], 2);
  EXPECT_EQ(dims[1], 3);
  ASSERT_EQ(GetArraySize(ctx, 1, &ndims, dims, &numel), kOk);
  EXPECT_EQ(ndims, 2);
  EXPECT_EQ(numel, 0);
  // The empty double array is a plain real entry without payload, while the empty integer array
  // below it still reports its two dimensions through a header.
  EXPECT_EQ(EntryAtDepth(ctx, 0)->flags, VAL_REAL);
  EXPECT_EQ(EntryAtDepth(ctx, 0)->size, 0);
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

TEST(Push, ResumeMarkerIsFoundWithItsState) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  ASSERT_EQ(PushRealScalar(ctx, 3), kOk);
  int state = -1;
  // A value that is no marker gives false and leaves the output as it was.
  EXPECT_FALSE(GetResumeMarker(ctx, 0, &state));
  EXPECT_EQ(state, -1);
  ASSERT_EQ(PushResumeMarker(ctx, 17), kOk);
  EXPECT_TRUE(GetResumeMarker(ctx, 0, &state));
  EXPECT_EQ(state, 17);
  // The state may be left out when the caller only asks whether a marker is there.
  EXPECT_TRUE(GetResumeMarker(ctx, 0, nullptr));
  EXPECT_FALSE(GetResumeMarker(ctx, 1, &state));
  ASSERT_EQ(PushRealScalar(ctx, 4), kOk);
  // Cleared so that the 17 below must come from this call and not from the earlier one.
  state = 0;
  EXPECT_TRUE(GetResumeMarker(ctx, 1, &state));
  EXPECT_EQ(state, 17);
  EXPECT_EQ(CheckValueStacks(ctx), "");
  // An empty stack has no marker at any depth.
  test::TestEngine bare(0, false);
  EXPECT_FALSE(GetResumeMarker(bare.ctx(), 0, &state));
}

// The host's protocol: a push refused for lack of room is repeated after the
// block has grown. In the stress mode every growth moves the block, so the
// addresses handed out are fetched again on every attempt.
TEST(Push, PushesRepeatedAfterGrowthKeepEveryValue) {
  test::TestEngine engine;
  // Sixty values of each of the four kinds, with differing sizes, so that the block runs out of
  // room at many different points.
  constexpr int kValues = 240;
  for (int i = 0; i < kValues; ++i) {
    int status = kOk;
    switch (i % 4) {
      case 0:
        status = engine.Run([&](InterpContext* c) { return PushRealScalar(c, i); });
        break;
      case 1:
        status = engine.Run([&](InterpContext* c) {
          double *re = nullptr, *im = nullptr;
          // The pointers are local to the attempt. If the push is refused, nothing is written and
          // the status goes back to Run, which repeats the whole lambda after growing.
          const int s = PushMatrix(c, 3, 4, &re, &im);
          if (s == kOk)
            for (int k = 0; k < 12; ++k) re[k] = i + k, im[k] = -i;
          return s;
        });
        break;
      case 2:
        status = engine.Run([&](InterpContext* c) {
          uint16_t* chars = nullptr;
          const int s = PushString(c, 9, &chars);
          if (s == kOk)
            for (int k = 0; k < 9; ++k) chars[k] = static_cast<uint16_t>('a' + (i + k) % 26);
          return s;
        });
        break;
      default:
        status = engine.Run([&](InterpContext* c) {
          const int32_t dims[] = {2, 2, 3};
          void* elements = nullptr;
          const int s = PushIntegerArray(c, 3, dims, 4, false, &elements);
          if (s == kOk)
            for (int k = 0; k < 12; ++k) static_cast<int32_t*>(elements)[k] = i * 100 + k;
          return s;
        });
        break;
    }
    ASSERT_EQ(status, kOk) << "value " << i;
  }
  if (test::StressMode()) {
    // Without the stress mode the initial block may be large enough, so the number of growths is
    // asserted only there.
    EXPECT_GE(engine.growths(), 3);
  }
  InterpContext* ctx = engine.ctx();
  ASSERT_EQ(CheckValueStacks(ctx), "");
  for (int i = 0; i < kValues; ++i) {
    // Depth counts from the top: value 0 lies at depth 239 and value 239 at depth 0.
    const int depth = kValues - 1 - i;
    SCOPED_TRACE(i);
    switch (i % 4) {
      case 0: {
        double x = 0;
        ASSERT_EQ(GetRealScalarArg(ctx, depth, &x), kOk);
        EXPECT_EQ(x, i);
        break;
      }
      case 1: {
        int rows = 0, columns = 0;
        double *re = nullptr, *im = nullptr;
        ASSERT_EQ(GetRealMatrixArg(ctx, depth, &rows, &columns, &re, &im), kOk);
        EXPECT_EQ(rows, 3);
        // The last real element and the first imaginary one stand for the two planes; a plane cut
        // short or shifted by a move would show here.
        EXPECT_EQ(re[11], i + 11);
        EXPECT_EQ(im[0], -i);
        break;
      }
      case 2: {
        uint16_t* chars = nullptr;
        int length = 0;
        ASSERT_EQ(GetStringArg(ctx, depth, &chars, &length), kOk);
        EXPECT_EQ(length, 9);
        EXPECT_EQ(chars[8], 'a' + (i + 8) % 26);
        break;
      }
      default: {
        int numel = 0, size = 0;
        void* elements = nullptr;
        // Outputs that are not needed are passed as null; only the count, the element size and the
        // address are asked for.
        ASSERT_EQ(GetIntegerArrayArg(ctx, depth, nullptr, nullptr, &numel, &size, nullptr,
                                     &elements), kOk);
        EXPECT_EQ(numel, 12);
        EXPECT_EQ(static_cast<int32_t*>(elements)[11], i * 100 + 11);
        break;
      }
    }
  }
}

// Extension modules reach these operations only through the table.
TEST(Push, EngineApiSlotsReachTheValueOperations) {
  const int slots[] = {
      kApiPushRealScalar,   kApiPushInf,           kApiPushNaN,           kApiPushLogicalScalar,
      kApiPushComplexScalar, kApiPushEmptyMatrix,  kApiPushVoid,          kApiPushNamedArgMarker,
      kApiPushResumeMarker, kApiGetResumeMarker,   kApiPushMatrix,        kApiPushDoubleArray,
      kApiPushSingleArray,  kApiPushIntegerArray,  kApiPushCharArray,     kApiPushString,
      kApiPushLogicalArray, kApiPopRealMatrix,     kApiPopRealScalar,     kApiPopComplexScalar,
      kApiGetIntScalarArg,  kApiPopIntScalar,      kApiPopBool,           kApiPopCondition,
      kApiGetRealMatrixArg, kApiGetRealScalarArg,  kApiGetBoolArg,        kApiGetArraySize,
      kApiGetDoubleArrayArg, kApiGetSingleArrayArg, kApiGetIntegerArrayArg, kApiIsString,
      kApiIsLogical,        kApiGetScratchSpace,   kApiGetFreeDataSpace,  kApiDeleteValues,
      kApiRollValues,       kApiReverseValues,     kApiDuplicateValues,   kApiHasNamedArgs,
      kApiFindNamedArg,     kApiGetNamedRealScalar, kApiGetNamedIntScalar, kApiGetValueCopySize,
      kApiCopyValueOut,     kApiPushValueCopy,
  };
  // Checked for the whole list first, since only a few of the slots are called below.
  for (int slot : slots) EXPECT_TRUE(IsApiSlotBuilt(slot)) << "slot " << slot;

  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  // A slot holds an untyped function address. Each cast below has to repeat the function's exact
  // signature, because a call through a wrong type is undefined.
  auto slot = [&](int n) { return ctx->api.slot[n]; };
  auto pushScalar = reinterpret_cast<int (*)(InterpContext*, double)>(slot(kApiPushRealScalar));
  auto pushString =
      reinterpret_cast<int (*)(InterpContext*, int, uint16_t**)>(slot(kApiPushString));
  auto isString = reinterpret_cast<bool (*)(InterpContext*, int)>(slot(kApiIsString));
  auto getScalar =
      reinterpret_cast<int (*)(InterpContext*, int, double*)>(slot(kApiGetRealScalarArg));
  auto duplicate = reinterpret_cast<int (*)(InterpContext*, int, int)>(slot(kApiDuplicateValues));
  auto remove = reinterpret_cast<void (*)(InterpContext*, int, int)>(slot(kApiDeleteValues));
  auto popScalar = reinterpret_cast<int (*)(InterpContext*, double*)>(slot(kApiPopRealScalar));
  auto copySize =
      reinterpret_cast<int (*)(InterpContext*, int, int*)>(slot(kApiGetValueCopySize));

  ASSERT_EQ(pushScalar(ctx, 7), kOk);
  uint16_t* chars = nullptr;
  ASSERT_EQ(pushString(ctx, 2, &chars), kOk);
  chars[0] = 'o';
  chars[1] = 'k';
  EXPECT_TRUE(isString(ctx, 0));
  EXPECT_FALSE(isString(ctx, 1));
  double x = 0;
  ASSERT_EQ(getScalar(ctx, 1, &x), kOk);
  EXPECT_EQ(x, 7);
  // Copies the 7 at depth 1 to the top, so the stack reads 7, "ok", 7 from the bottom.
  ASSERT_EQ(duplicate(ctx, 1, 1), kOk);
  int units = 0;
  ASSERT_EQ(copySize(ctx, 0, &units), kOk);
  EXPECT_EQ(units, 3);
  remove(ctx, 1, 1);  // the string between the two sevens
  ASSERT_EQ(popScalar(ctx, &x), kOk);
  EXPECT_EQ(x, 7);
  ASSERT_EQ(popScalar(ctx, &x), kOk);
  // Both sevens are popped and the string was deleted, so the type stack is back at its empty
  // level.
  EXPECT_EQ(ctx->typeTop, kBaseFrameTop);
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

}  // namespace
}  // namespace oxe
