// Value images: the saved form of one value, written by CopyValueOut and
// pushed back by PushValueCopy, for every kind of value; their room tests;
// and a value kept in a global's heap block across a reset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/arguments/args.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/frames/frame_slots.h"
#include "engine/values/heap.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/value_check.h"
#include "engine/images/value_image.h"
#include "engine/values/values.h"
#include "support/test_host.h"
#include "support/value_builders.h"
#include "support/value_test_support.h"

namespace oxe {
namespace {

using test::StoredValue;

StoredValue TopValue(InterpContext* ctx) { return test::ValuesFrom(ctx, kBaseFrameTop, 0).back(); }

std::vector<uint64_t> ImageOf(InterpContext* ctx, int depth) {
  int units = 0;
  EXPECT_EQ(GetValueCopySize(ctx, depth, &units), kOk);
  std::vector<uint64_t> image(units, 0xEEEEEEEEEEEEEEEEu);
  EXPECT_EQ(CopyValueOut(ctx, depth, image.data()), kOk);
  return image;
}

TEST(ValueImage, TheScalarFive) {
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(test::Scalar(5)), kOk);
  InterpContext* ctx = engine.ctx();
  int units = 0;
  ASSERT_EQ(GetValueCopySize(ctx, 0, &units), kOk);
  EXPECT_EQ(units, 3);
  unsigned char bytes[24];
  ASSERT_EQ(CopyValueOut(ctx, 0, bytes), kOk);
  int32_t words[4];
  std::memcpy(words, bytes, 16);
  EXPECT_EQ(words[0], 0);
  EXPECT_EQ(words[1], 1);
  EXPECT_EQ(words[2], 1);
  EXPECT_EQ(words[3], 0);
  double x = 0;
  std::memcpy(&x, bytes + 16, 8);
  EXPECT_EQ(x, 5);
  ASSERT_EQ(PushValueCopy(ctx, bytes), kOk);
  ASSERT_EQ(GetRealScalarArg(ctx, 0, &x), kOk);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

// Every kind of value comes back exactly, also after the block has moved:
// an image holds no address.
TEST(ValueImage, EveryKindOfValueRoundTrips) {
  struct Row {
    const char* what;
    test::Build build;
  };
  const Row rows[] = {
      {"real scalar", test::Scalar(-2.25)},
      {"NaN", test::Scalar(NAN)},
      {"complex 2x2", test::Matrix(2, 2, {1, 2, 3, 4}, {5, 6, 7, 8})},
      {"empty matrix", test::Matrix(0, 0, {})},
      {"complex empty matrix", test::Raw(VAL_COMPLEX, 0, test::Payload())},
      {"complex double 2x2x2",
       test::Doubles({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1})},
      {"complex single 1x3", test::Singles({1, 3}, {1, 2, 3}, {4, 5, 6})},
      {"int8 2x3", test::Integers(1, false, {2, 3}, {-1, 2, -3, 4, -5, 6})},
      {"uint16 3", test::Integers(2, true, {3}, {1, 65535, 3})},
      {"int32 2x1x2", test::Integers(4, false, {2, 1, 2}, {-1, 2, -3, 4})},
      {"uint64 1x2", test::Integers(8, true, {1, 2}, {-1, 42})},
      {"char 2x3", test::Text("abcdef", 2)},
      {"empty char", test::Text("")},
      {"logical 1x3", test::Logicals({1, 3}, {1, 0, 1})},
      {"null", test::Null()},
      {"work blob", test::Raw(VAL_BLOB, BLOB_WORK, test::Payload().Bytes({9, 8, 7}))},
      {"function reference", test::FunctionReference()},
      {"inline function with a saved value",
       test::Raw(VAL_BLOB, BLOB_INLINE, test::InlinePayload(true))},
      {"bound call", test::BoundCall()},
      {"native object", test::NativeObject()},
      {"list", test::ListOfScalars({1, 2, 3})},
      {"empty list", test::ListOfScalars({})},
      {"structure", test::StructOneField()},
      {"2x2 cell", test::Cell2x2()},
      {"1x2 structure array", test::StructArray1x2()},
      {"field values", test::FieldValues()},
      {"object", test::Object()},
      {"nested list", test::NestedList()},
      {"reference", test::Raw(VAL_REF, 0, test::Payload().Words({3, 1}))},
      {"void", test::Void()},
      {"named-argument marker", test::Marker(-20)},
      {"resume marker", test::Raw(VAL_RESUME, 17, test::Payload())},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    test::TestEngine engine;
    ASSERT_EQ(engine.Run(test::Scalar(1)), kOk);  // so that the payload is not at unit 0
    ASSERT_EQ(engine.Run(row.build), kOk);
    InterpContext* ctx = engine.ctx();
    ASSERT_EQ(CheckValueStacks(ctx), "");
    const StoredValue original = TopValue(ctx);

    const test::StackSnapshot before(ctx);
    std::vector<uint64_t> image = ImageOf(ctx, 0);
    EXPECT_EQ(before.Differences(ctx), "");
    ASSERT_EQ(image.size(), original.payload.size() + 2);
    int32_t header[4];
    std::memcpy(header, image.data(), 16);
    EXPECT_EQ(header[0], original.flags);
    EXPECT_EQ(header[1], original.size);
    EXPECT_EQ(header[2], original.aux);
    EXPECT_EQ(header[3], 0);
    EXPECT_EQ(std::vector<uint64_t>(image.begin() + 2, image.end()), original.payload);
    // Read back from outside, it is sound whole, and not when cut short.
    EXPECT_TRUE(ValueImageIsSound(image.data(), int64_t(image.size())));
    if (original.size > 0) EXPECT_FALSE(ValueImageIsSound(image.data(), int64_t(image.size()) - 1));

    DeleteValues(ctx, 0, 1);
    ASSERT_TRUE(engine.Grow(0));  // the block moves
    ctx = engine.ctx();
    test::PoisonFreeData(ctx);
    header[3] = 12345;  // the fourth word is ignored when read
    std::memcpy(image.data(), header, 16);
    ASSERT_EQ(engine.Run([&](InterpContext* c) { return PushValueCopy(c, image.data()); }), kOk);
    ctx = engine.ctx();
    EXPECT_EQ(TopValue(ctx), original);
    EXPECT_EQ(CheckValueStacks(ctx), "");
  }
}

TEST(ValueImage, PushingACopyChecksRoomBeforeWritingAnything) {
  struct Row {
    int typeWords, dataUnits, status;
  };
  // A 1x4 matrix: one entry of 3 words and 4 units; both stacks may be filled.
  const Row rows[] = {{2, 10, kStackOverflow}, {3, 3, kDataOverflow}, {3, 4, kOk}};
  std::vector<uint64_t> image;
  {
    test::TestEngine source;
    ASSERT_EQ(source.Run(test::Matrix(1, 4, {1, 2, 3, 4})), kOk);
    image = ImageOf(source.ctx(), 0);
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typeWords * 100 + row.dataUnits);
    test::TestEngine engine;
    ASSERT_EQ(engine.Run(test::Text("below")), kOk);
    test::LimitRoom(engine, row.typeWords, row.dataUnits);
    InterpContext* ctx = engine.ctx();
    const test::StackSnapshot before(ctx);
    EXPECT_EQ(PushValueCopy(ctx, image.data()), row.status);
    if (row.status != kOk) {
      EXPECT_EQ(before.Differences(ctx), "");
      continue;
    }
    EXPECT_EQ(ctx->typeTop, ctx->typeCapacity);
    EXPECT_EQ(ctx->dataUsed, ctx->dataCapacity);
    double* re = nullptr;
    int columns = 0;
    ASSERT_EQ(GetRealMatrixArg(ctx, 0, nullptr, &columns, &re, nullptr), kOk);
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(re[3], 4);
  }
}

TEST(ValueImage, AnImageOfNegativeSizeIsRefused) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  const int32_t bad[6] = {VAL_REAL, -1, 1, 0, 0, 0};
  const test::StackSnapshot before(ctx);
  EXPECT_EQ(PushValueCopy(ctx, bad), kIllegal);
  EXPECT_EQ(before.Differences(ctx), "");
}

// Images read from outside that no value of their kind lays out so are
// refused before anything pushes them: a matrix whose columns do not divide
// its units would have its reader take more elements than it holds.
TEST(ValueImage, AnImageNoValueLaysOutIsUnsound) {
  struct Row {
    const char* what;
    std::vector<int32_t> words;  // the header's four words, then the payload's
  };
  const Row rows[] = {
      {"fewer units than a header", {VAL_REAL, 0}},
      {"a payload past the units", {VAL_REAL, 2, 1, 0, 0, 0}},
      {"a negative size", {VAL_REAL, -1, 1, 0}},
      {"one unit of 145 columns", {VAL_REAL, 1, 145, 0, 0, 0}},
      {"three units of two columns", {VAL_REAL, 3, 2, 0, 0, 0, 0, 0, 0, 0}},
      {"negative columns", {VAL_REAL, 1, -1, 0, 0, 0}},
      {"units and no columns", {VAL_REAL, 1, 0, 0, 0, 0}},
      {"no units and columns", {VAL_REAL, 0, 3, 0}},
      {"a complex unit of one column", {VAL_COMPLEX, 1, 1, 0, 0, 0}},
      {"a typed array of 3 by 3 bytes in one unit",
       {VAL_BLOB, 2, BLOB_ARRAY, 0, ELEM_UINT8, 2, 3, 3, 0, 0}},
      {"a list element past its list", {VAL_LIST, 2, LIST_PLAIN, 0, VAL_REAL, 5, 1, 0}},
      {"an unknown kind", {99, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    std::vector<uint64_t> image((row.words.size() + 1) / 2, 0);
    std::memcpy(image.data(), row.words.data(), 4 * row.words.size());
    EXPECT_FALSE(ValueImageIsSound(image.data(), int64_t(image.size()))) << row.what;
  }
  // The same units as a sound row of three and a 3x1 column.
  const int32_t row3[] = {VAL_REAL, 3, 3, 0, 0, 0, 0, 0, 0, 0};
  const int32_t column3[] = {VAL_REAL, 3, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(ValueImageIsSound(row3, 5));
  EXPECT_TRUE(ValueImageIsSound(column3, 5));
}

// A variable's value lives in a heap block as its image. The reset keeps the
// block of a global and frees the block of a variable of the base frame.
TEST(ValueImage, AGlobalsBlockSurvivesTheResetWhileALocalsIsFreed) {
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(test::NestedList()), kOk);
  ASSERT_EQ(engine.Run(test::Text("local")), kOk);
  const StoredValue kept = test::ValuesFrom(engine.ctx(), kBaseFrameTop, 0)[0];

  // Stores the value at `depth` into a fresh heap block.
  auto store = [&](int depth) {
    int32_t block = 0;
    EXPECT_EQ(engine.Run([&](InterpContext* c) {
      int units = 0;
      GetValueCopySize(c, depth, &units);
      return AllocHeapCells(c, units, &block);
    }), kOk);
    EXPECT_EQ(CopyValueOut(engine.ctx(), depth, GetHeapCell(engine.ctx(), block)), kOk);
    return block;
  };
  const int32_t global = store(1);
  const int32_t local = store(0);
  InterpContext* ctx = engine.ctx();
  int32_t* entry = FunctionEntry(ctx, 1);  // function-table entry 1: a global variable
  entry[0] = 1;
  entry[1] = 0;
  entry[2] = global;
  entry[3] = 0;
  ctx->functionCount = 2;
  TypeStack(ctx)[22] = local;  // the base frame's first variable slot
  const uint32_t globalSize = HeapHeaderAt(ctx, global - 1) & kHeapSizeMask;

  ASSERT_EQ(ResetToBaseFrame(ctx), kOk);
  EXPECT_EQ(ctx->typeTop, kBaseFrameTop);
  EXPECT_EQ(ctx->dataUsed, 0);
  EXPECT_EQ(TypeStack(ctx)[22], -1);
  EXPECT_EQ(HeapHeaderAt(ctx, global - 1), globalSize | kHeapInUseBit | kHeapMarkBit);
  EXPECT_EQ(HeapHeaderAt(ctx, local - 1) & (kHeapInUseBit | kHeapMarkBit), 0u);
  EXPECT_EQ(GetHeapUsage(ctx), static_cast<int>(globalSize) + 1);

  ASSERT_EQ(engine.Run([&](InterpContext* c) { return PushValueCopy(c, GetHeapCell(c, global)); }),
            kOk);
  ctx = engine.ctx();
  EXPECT_EQ(TopValue(ctx), kept);
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

}  // namespace
}  // namespace oxe
