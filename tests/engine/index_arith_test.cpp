// Index arithmetic: subscripts and positions in storage order, walks along a
// dimension, the analysis of index arguments, the selection of list and cell
// elements, and reading arrays by a selection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/context.h"
#include "engine/code/identifiers.h"
#include "engine/indexing/index_arith.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "support/container_builders.h"
#include "support/test_host.h"
#include "support/value_builders.h"
#include "support/value_test_support.h"

namespace oxe {
namespace {

using test::Build;
using test::TestEngine;

// Checks how index arguments become positions and how elements are read through them. Most tests
// push a container and its indices on a fresh engine, run one step and look at the value left on
// top. The steps build on one another: indices are converted to int32 or logical arrays, analysed
// into 0-based lists and counts, and then used to copy elements in storage order. Colons are
// passed as bits of a mask and take no stack entry, so the depth of the container depends on how
// many positions are not colons. Refusals are compared with a copy of the stacks made before the
// call.
void PushValues(TestEngine& engine, const std::vector<Build>& builds) {
  // A failed ASSERT returns from this helper only; the calling test is marked as failed but runs
  // on.
  for (const Build& b : builds) ASSERT_EQ(engine.Run(b), kOk);
}

// Four-byte signed integers are the form in which the analysis and the selection functions take
// numeric indices; a plain scalar is refused there. The values given are 1-based, except where a
// test passes cell offsets.
Build Int32(std::vector<int32_t> dims, std::vector<int64_t> values) {
  return test::Integers(4, false, std::move(dims), std::move(values));
}
Build Row(std::vector<double> values) {
  // The size is read before the move: function arguments are evaluated in no fixed order, so
  // values.size() beside std::move(values) could see an emptied vector.
  const int n = static_cast<int>(values.size());
  return test::Matrix(1, n, std::move(values));
}

// The top value read as doubles, with its dimensions.
struct Array {
  std::vector<int32_t> dims;
  // A real array leaves `im` empty, so comparing two Arrays also tells real results from complex
  // ones.
  std::vector<double> re, im;
  bool operator==(const Array&) const = default;
};
// Lets a failed EXPECT_EQ print the contents; imaginary parts carry an "i" in front.
std::ostream& operator<<(std::ostream& out, const Array& a) {
  out << "dims";
  for (int d : a.dims) out << " " << d;
  out << " re";
  for (double x : a.re) out << " " << x;
  for (double x : a.im) out << " i" << x;
  return out;
}

// Tries the double reader, then the single one, then the integer one, and takes the first that
// accepts the value. Widening to double lets one expected table serve several classes, but it also
// means the comparison does not tell the class.
Array TopAsDoubles(InterpContext* ctx) {
  Array a;
  int nd = 0, numel = 0;
  int32_t dims[kMaxDims];
  EXPECT_EQ(GetArraySize(ctx, 0, &nd, dims, &numel), kOk);
  a.dims.assign(dims, dims + nd);
  double *re = nullptr, *im = nullptr;
  if (GetDoubleArrayArg(ctx, 0, nullptr, nullptr, nullptr, &re, &im) == kOk) {
    // A plane the reader did not supply stays null and leaves its vector empty.
    if (re) a.re.assign(re, re + numel);
    if (im) a.im.assign(im, im + numel);
    return a;
  }
  float *fre = nullptr, *fim = nullptr;
  if (GetSingleArrayArg(ctx, 0, nullptr, nullptr, nullptr, &fre, &fim) == kOk) {
    if (fre) a.re.assign(fre, fre + numel);
    if (fim) a.im.assign(fim, fim + numel);
    return a;
  }
  int size = 0;
  uint8_t isUnsigned = 0;
  void* e = nullptr;
  EXPECT_EQ(GetIntegerArrayArg(ctx, 0, nullptr, nullptr, nullptr, &size, &isUnsigned, &e), kOk);
  // The elements lie `size` bytes apart, and signedness has to be passed along: the same byte
  // means -5 or 251 depending on it.
  for (int i = 0; i < numel; ++i)
    a.re.push_back(double(LoadIntegerElement(static_cast<unsigned char*>(e) + size * i, size,
                                             isUnsigned != 0)));
  return a;
}

// Returns a copy, so the offsets stay usable after the value they came from is deleted from the
// stack.
std::vector<int32_t> TopInt32(InterpContext* ctx) {
  int numel = 0, size = 0;
  uint8_t isUnsigned = 0;
  void* e = nullptr;
  EXPECT_EQ(GetIntegerArrayArg(ctx, 0, nullptr, nullptr, &numel, &size, &isUnsigned, &e), kOk);
  EXPECT_EQ(size, 4);
  const auto* v = static_cast<const int32_t*>(e);
  return std::vector<int32_t>(v, v + numel);
}

// The stacks in use (not the free room above them, which a failed read may
// have used as scratch).
struct UsedStacks {
  // Copies the words in use, not their addresses, so two snapshots can be compared even if the
  // block moved between them.
  explicit UsedStacks(InterpContext* ctx)
      : types(TypeStack(ctx), TypeStack(ctx) + ctx->typeTop),
        data(DataStack(ctx), DataStack(ctx) + ctx->dataUsed) {}
  bool operator==(const UsedStacks&) const = default;
  std::vector<int32_t> types;
  std::vector<uint64_t> data;
};

// --- Positions -------------------------------------------------------------------------

TEST(SubscriptsToLinearIndex, FollowsStorageOrder) {
  struct Case {
    // The last two dimensions form a page stored row by row, and further ones count whole pages.
    // For {2, 3, 4} and {1, 2, 3} the position is 3 * 6 + 1 * 3 + 2 = 23.
    std::vector<int32_t> dims, subs;
    int64_t position;
  };
  const Case cases[] = {
      {{2, 3}, {1, 2}, 5},        // row by row: the second row starts at 3
      {{2, 3}, {1, 0}, 3},
      {{2, 3}, {0, 2}, 2},
      {{2, 3, 4}, {1, 2, 3}, 23},  // pages after the rows
      {{2, 3, 4}, {0, 0, 1}, 6},
      {{2, 3}, {}, 0},
      {{2, 3}, {4}, 4},             // one subscript is the position itself
      {{2, 3}, {1, 2, 0}, 5},       // a surplus subscript of 0 changes nothing
      {{5}, {0, 3}, 3},             // one dimension: the second counts as 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SubscriptsToLinearIndex(static_cast<int>(c.dims.size()), c.dims.data(),
                                      static_cast<int>(c.subs.size()), c.subs.data()),
              c.position);
  }
}

TEST(LinearIndexToSubscripts, InvertsEveryPositionOfAnArray) {
  const int32_t dims[3] = {2, 3, 4};
  for (int64_t p = 0; p < 24; ++p) {
    int32_t s[3];
    LinearIndexToSubscripts(3, dims, p, s);
    EXPECT_EQ(SubscriptsToLinearIndex(3, dims, 3, s), p);
    // The round trip alone is not enough: {0, 5, 3} also gives 3 * 6 + 0 * 3 + 5 = 23, although
    // column 5 does not exist. The bounds make the answer unique.
    EXPECT_TRUE(s[0] < 2 && s[1] < 3 && s[2] < 4);
  }
}

TEST(GetDimensionStrides, DescribesTheWalkAlongOneDimension) {
  struct Case {
    std::vector<int32_t> dims;
    int dim, chosen;
    // A walk visits `length` elements that lie `stride` apart, and `outer` counts the blocks of
    // stride * length elements. The three multiply to the element count: for {2, 3, 4} along
    // dimension 0 that is 4 * 3 * 2 = 24.
    int64_t outer, stride, length;
  };
  const Case cases[] = {
      {{3, 4}, 0, 0, 1, 4, 3},       // down a column: one row apart
      {{3, 4}, 1, 1, 3, 1, 4},       // along a row: adjacent
      {{2, 3, 4}, 2, 2, 1, 6, 4},    // across pages
      {{2, 3, 4}, 0, 0, 4, 3, 2},
      {{2, 3, 4}, 1, 1, 8, 1, 3},
      {{1, 5}, -1, 1, 1, 1, 5},      // the first dimension above 1
      {{1, 1}, -1, 0, 1, 1, 1},      // none above 1: dimension 0
      {{3, 4}, 2, 2, 1, 12, 1},      // beyond the dimensions: length 1
  };
  for (const Case& c : cases) {
    // The call writes back the dimension it chose, which matters when -1 asks for the first one
    // above 1, so it gets a copy of the table's value.
    int dim = c.dim;
    DimensionStrides s{};
    GetDimensionStrides(static_cast<int>(c.dims.size()), c.dims.data(), &dim, &s);
    EXPECT_EQ(dim, c.chosen);
    EXPECT_EQ(s.outer, c.outer) << c.dim;
    EXPECT_EQ(s.stride, c.stride) << c.dim;
    EXPECT_EQ(s.length, c.length) << c.dim;
  }
}

// --- Index arguments -------------------------------------------------------------------

TEST(CheckIndexArguments, ConvertsIndicesAndMapsTheirFailures) {
  struct Case {
    Build index;
    int status;
  };
  const Case cases[] = {
      {test::Scalar(3), kOk},
      {test::Scalar(0), kOk},  // ranges are the analysis's business
      {test::Scalar(2.5), 28},
      {test::Scalar(1e10), 29},
      {test::ListOfScalars({1}), 27},
      {test::Text("ab"), kOk},
      {test::Logicals({1, 2}, {1, 0}), kOk},
      // Complex indices are refused, not read by their real parts.
      {test::Complex(2, 1), 27},
      {test::Complex(2, 0), 27},
      {test::Singles({1, 1}, {2}, {1}), 27},
  };
  for (const Case& c : cases) {
    TestEngine engine;
    PushValues(engine, {Row({1, 2, 3}), c.index});
    // Asked before the call, because a successful check replaces the index by its converted form.
    const bool logical = IsLogical(engine.ctx(), 0);
    int m = -1;
    EXPECT_EQ(CheckIndexArguments(engine.ctx(), 1, 0, &m, false), c.status);
    // The count of positions that are not colons is written on refusals too.
    EXPECT_EQ(m, 1);
    if (c.status == kOk) {
      const ValueEntry* top = EntryAtDepth(engine.ctx(), 0);
      EXPECT_TRUE(IsBlob(top->flags));
      // A logical index stays a mask for the analysis to expand; text and scalars become integer
      // arrays.
      EXPECT_EQ(top->aux, logical ? BLOB_LOGICAL : BLOB_ARRAY);
    }
  }
}

TEST(CheckIndexArguments, LeavesTheArgumentsOfACallableValue) {
  TestEngine engine;
  PushValues(engine, {test::InlineFunction(), test::Scalar(2.5)});
  int m = 0;
  // Bit 0 makes the first position a colon, so only 2.5 is on the stack. As an index into an array
  // it would be refused with 28; as an argument of a function it is a legal value and must arrive
  // unchanged.
  EXPECT_EQ(CheckIndexArguments(engine.ctx(), 2, 0b01, &m, true), kOk);
  EXPECT_EQ(m, 1);
  EXPECT_TRUE(IsPlainNumeric(engine.ctx(), 0));  // not converted
}

struct SelectionCase {
  const char* what;
  std::vector<int32_t> dims;  // empty: no array
  std::vector<Build> indices;
  // `n` counts the positions and bit k of `mask` marks position k as a colon. a(2,:) has n = 2 and
  // mask 0b10, and only one entry in `indices`.
  int n, mask;
  bool sortUnique, grow;
  int status;
  // How many elements each position selects, not the shape of the result: a([2 2 1]) gives {3}. A
  // last colon that covers several dimensions is split, so there can be more counts than
  // positions.
  std::vector<int32_t> selDims;
  // Left empty where the list is not compared, as in the cases with masks.
  std::vector<int32_t> firstList;  // after the analysis (0-based)
  std::vector<int32_t> grownDims;
  // The offending index as the caller wrote it, 1-based. It is -1 for refusals that no single
  // index value causes, such as a wrong number of positions.
  int32_t badIndex = -1;
};

TEST(AnalyseIndexSelection, Table) {
  const SelectionCase cases[] = {
      {"a(2,3) on 4x5x6", {4, 5, 6}, {Int32({1, 1}, {2}), Int32({1, 1}, {3})}, 2, 0, false, false,
       32, {}, {}, {}},
      {"a(2,:) on 4x5x6 reads a(2,:,:)", {4, 5, 6}, {Int32({1, 1}, {2})}, 2, 0b10, false, false,
       kOk, {1, 5, 6}, {1}, {}},
      {"a([2 2 1])", {1, 4}, {Int32({1, 3}, {2, 2, 1})}, 1, 0, false, false, kOk, {3}, {1, 1, 0},
       {}},
      {"a([2 2 1]) sorted and unique", {1, 4}, {Int32({1, 3}, {2, 2, 1})}, 1, 0, true, false, kOk,
       {2}, {0, 1}, {}},
      {"a(7) grows a row", {1, 3}, {Int32({1, 1}, {7})}, 1, 0, false, true, kOk, {1}, {6}, {1, 7}},
      {"a(7) grows a column", {3, 1}, {Int32({1, 1}, {7})}, 1, 0, false, true, kOk, {1}, {6},
       {7, 1}},
      {"a(7) on a matrix", {2, 2}, {Int32({1, 1}, {7})}, 1, 0, false, true, 29, {}, {}, {}, 7},
      {"a(3,4) grows both", {2, 2}, {Int32({1, 1}, {3}), Int32({1, 1}, {4})}, 2, 0, false, true,
       kOk, {1, 1}, {2}, {3, 4}},
      {"a(5) reading past the end", {1, 4}, {Int32({1, 1}, {5})}, 1, 0, false, false, 29, {}, {},
       {}, 5},
      {"a(0)", {1, 4}, {Int32({1, 1}, {0})}, 1, 0, false, false, 29, {}, {}, {}, 0},
      {"2x2 mask on a 1x4 row", {1, 4}, {test::Logicals({2, 2}, {1, 0, 0, 1})}, 1, 0, false, false,
       33, {}, {}, {}},
      {"4x1 mask on a 1x4 row", {1, 4}, {test::Logicals({4, 1}, {1, 0, 1, 1})}, 1, 0, false, false,
       kOk, {3}, {}, {}},
      {"2x2 mask on a 2x2 matrix", {2, 2}, {test::Logicals({2, 2}, {0, 1, 1, 1})}, 1, 0, false,
       false, kOk, {3}, {}, {}},
      {"mask of the wrong length on a dimension", {2, 3},
       {Int32({1, 1}, {1}), test::Logicals({1, 2}, {1, 1})}, 2, 0, false, false, 33, {}, {}, {}},
      {"a(:) on an empty array", {}, {}, 1, 1, false, false, kOk, {0, 0}, {}, {}},
      {"more indices than dimensions", {2, 3}, {Int32({1, 1}, {2}), Int32({1, 1}, {1}),
       Int32({1, 1}, {1})}, 3, 0, false, false, kOk, {1, 1, 1}, {1}, {}},
      {"a non-integer-array index", {1, 3}, {test::Scalar(1)}, 1, 0, false, false, 27, {}, {}, {}},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestEngine engine;
    PushValues(engine, c.indices);
    InterpContext* ctx = engine.ctx();
    IndexSelection sel;
    const int status = AnalyseIndexSelection(
        ctx, static_cast<int>(c.dims.size()), c.dims.empty() ? nullptr : c.dims.data(), 0, nullptr,
        c.n, c.mask, c.sortUnique, c.grow, &sel);
    // An ASSERT, because the counts and lists read below have a meaning only after the expected
    // status.
    ASSERT_EQ(status, c.status);
    if (status != kOk) {
      EXPECT_EQ(sel.badIndex, c.badIndex);
      continue;
    }
    std::vector<int32_t> selDims(sel.selDims, sel.selDims + sel.selCount);
    EXPECT_EQ(selDims, c.selDims);
    // The total is the product of the counts: {1, 5, 6} gives 30, and {0, 0} for a(:) on an empty
    // array gives 0.
    int64_t total = 1;
    for (int32_t d : c.selDims) total *= d;
    EXPECT_EQ(sel.total, total);
    if (!c.firstList.empty()) {
      // A colon has no list, so the first position that has one is looked for. The loop relies on
      // a case with a `firstList` having at least one index that is no colon.
      int k = 0;
      while (sel.lists[k] == nullptr) ++k;
      EXPECT_EQ(std::vector<int32_t>(sel.lists[k], sel.lists[k] + sel.selDims[k]), c.firstList);
    }
    if (!c.grownDims.empty()) {
      EXPECT_EQ(std::vector<int32_t>(sel.grownDims, sel.grownDims + sel.grownCount), c.grownDims);
      EXPECT_TRUE(sel.grows);
    }
  }
}

// For an assignment into an empty array, colons count the right-hand side.
TEST(AnalyseIndexSelection, ColonsOfAnEmptyTargetTakeTheSourceSize) {
  // The size of the right-hand side: one colon takes its 2 * 3 = 6 elements, two colons take 2 and
  // 3.
  const int32_t source[2] = {2, 3};
  {
    TestEngine engine;
    IndexSelection sel;
    ASSERT_EQ(AnalyseIndexSelection(engine.ctx(), 0, nullptr, 2, source, 1, 0b1, false, true,
                                    &sel),
              kOk);
    EXPECT_EQ(sel.selCount, 1);
    EXPECT_EQ(sel.selDims[0], 6);
  }
  {
    TestEngine engine;
    IndexSelection sel;
    ASSERT_EQ(AnalyseIndexSelection(engine.ctx(), 0, nullptr, 2, source, 2, 0b11, false, true,
                                    &sel),
              kOk);
    EXPECT_EQ(std::vector<int32_t>(sel.selDims, sel.selDims + 2), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(std::vector<int32_t>(sel.grownDims, sel.grownDims + sel.grownCount),
              (std::vector<int32_t>{2, 3}));
    EXPECT_TRUE(sel.grows);
  }
}

TEST(AnalyseIndexSelection, RefusesMoreThanSixteenPositions) {
  TestEngine engine;
  IndexSelection sel;
  const int32_t dims[2] = {1, 1};
  // The mask has 17 bits set, one for each position. With nothing but colons no index value is
  // needed on the stack, so the refusal can only come from the count.
  EXPECT_EQ(AnalyseIndexSelection(engine.ctx(), 2, dims, 0, nullptr, 17, 0x1FFFF, false, false,
                                  &sel),
            kOutOfRangeArg);
}

TEST(AnalyseIndexSelection, ARefusalLeavesTheIndicesAsTheyCame) {
  TestEngine engine;
  // The first index fits a dimension of 3 and the second does not. The analysis turns lists into
  // 0-based ones in place, so a refusal at the second must also leave the first 1-based.
  PushValues(engine, {Int32({1, 2}, {1, 2}), Int32({1, 1}, {9})});
  const test::StackSnapshot before(engine.ctx());
  const int32_t dims[2] = {3, 3};
  IndexSelection sel;
  EXPECT_EQ(AnalyseIndexSelection(engine.ctx(), 2, dims, 0, nullptr, 2, 0, false, false, &sel),
            kIndexOutOfRange);
  EXPECT_EQ(before.Differences(engine.ctx()), "");
}

// --- Lists and cells ---------------------------------------------------------------

TEST(SelectListElements, CopiesChosenElementsInIndexOrder) {
  struct Case {
    std::vector<int64_t> index;  // empty: colon
    int status;
    std::vector<double> result;
  };
  const Case cases[] = {
      {{3, 1, 3}, kOk, {30, 10, 30}},
      {{}, kOk, {10, 20, 30}},
      {{0}, 29, {}},
      {{4}, 29, {}},
  };
  for (const Case& c : cases) {
    TestEngine engine;
    const int32_t base = engine.ctx()->typeTop;
    PushValues(engine, {test::ListOfScalars({10, 20, 30})});
    const bool colon = c.index.empty();
    if (!colon)
      PushValues(engine, {Int32({1, static_cast<int32_t>(c.index.size())}, c.index)});
    InterpContext* ctx = engine.ctx();
    const test::StackSnapshot before(ctx);
    // With a colon nothing lies above the list; otherwise the index does, and the list is one
    // deeper.
    const int depth = colon ? 0 : 1;
    // Taken after the last push and used at once. The call does not go through engine.Run, since a
    // block that moved would leave this pointer behind.
    const auto* first = static_cast<const unsigned char*>(PayloadAtDepth(ctx, depth));
    ASSERT_EQ(SelectListElements(ctx, first, 3, colon), c.status);
    if (c.status != kOk) {
      EXPECT_EQ(before.Differences(ctx), "");
      continue;
    }
    EXPECT_EQ(ctx->typeTop, base + 2 * kEntryWords);  // the index went
    int count = 0;
    ASSERT_EQ(GetListArg(ctx, 0, &count, nullptr), kOk);
    ASSERT_EQ(count, static_cast<int>(c.result.size()));
    for (int i = 0; i < count; ++i) {
      // The element is pushed above the list and popped again, which brings the list back to depth
      // 0 for the next round.
      ASSERT_EQ(PushListElement(ctx, 0, i + 1), kOk);
      double x = 0;
      EXPECT_EQ(PopRealScalar(ctx, &x), kOk);
      EXPECT_EQ(x, c.result[i]);
    }
  }
}

TEST(SelectListElements, RefusesAnIndexThatIsNoInt32Array) {
  TestEngine engine;
  // The scalar 1 is a valid subscript but not yet converted. This function does no conversion
  // itself, so the caller has to run the index check first.
  PushValues(engine, {test::ListOfScalars({10}), test::Scalar(1)});
  const auto* first = static_cast<const unsigned char*>(PayloadAtDepth(engine.ctx(), 1));
  EXPECT_EQ(SelectListElements(engine.ctx(), first, 1, false), kIllegal);
}

TEST(GetCellElementOffsets, GivesTheFirstRecordOfEachElementInTheContainersShape) {
  TestEngine engine;
  PushValues(engine, {test::CellOf({2, 2}, {test::Scalar(1), test::Text("ab"), test::Scalar(3),
                                            test::Scalar(4)})});
  ASSERT_EQ(engine.Run([](InterpContext* c) { return GetCellElementOffsets(c, 0, false); }), kOk);
  const Array shape = TopAsDoubles(engine.ctx());
  EXPECT_EQ(shape.dims, (std::vector<int32_t>{2, 2}));
  // A dims element of 5 units, then records of 3, 5 and 3 units.
  EXPECT_EQ(TopInt32(engine.ctx()), (std::vector<int32_t>{5, 8, 13, 16}));
}

TEST(ExtractCellElements, OnePositionOfACellArrayStaysACellArray) {
  TestEngine engine;
  PushValues(engine, {test::CellOf({1, 3}, {test::Scalar(1), test::Scalar(2), test::Scalar(3)})});
  ASSERT_EQ(engine.Run([](InterpContext* c) { return GetCellElementOffsets(c, 0, false); }), kOk);
  const int32_t second = TopInt32(engine.ctx())[1];
  // Removes the offsets so that the cell array is on top again and the chosen position can be
  // pushed directly above it.
  DeleteValues(engine.ctx(), 0, 1);
  PushValues(engine, {Int32({1, 1}, {second})});
  ASSERT_EQ(engine.Run([](InterpContext* c) { return ExtractCellElements(c, 1, 0, 0); }), kOk);
  InterpContext* ctx = engine.ctx();
  // The single element keeps its container, a 1x1 cell array; the number is reached only by
  // pushing that array's element.
  EXPECT_EQ(EntryAtDepth(ctx, 0)->aux, LIST_CELL);
  int nd = 0, numel = 0;
  int32_t dims[kMaxDims];
  ASSERT_EQ(GetCellShapeArg(ctx, 0, &nd, dims, &numel, nullptr), kOk);
  EXPECT_EQ(numel, 1);
  EXPECT_EQ(dims[0], 1);
  EXPECT_EQ(dims[1], 1);
  ASSERT_EQ(PushListElement(ctx, 0, 1), kOk);
  double x = 0;
  EXPECT_EQ(PopRealScalar(ctx, &x), kOk);
  EXPECT_EQ(x, 2);
}

TEST(ExtractCellElements, PositionsRelativeToTheDataStackBase) {
  TestEngine engine;
  PushValues(engine, {test::CellOf({1, 3}, {test::Scalar(7), test::Scalar(8), test::Scalar(9)})});
  ASSERT_EQ(engine.Run([](InterpContext* c) { return GetCellElementOffsets(c, 0, true); }), kOk);
  const std::vector<int32_t> offsets = TopInt32(engine.ctx());
  // These offsets count from the base of the data stack, so they hold only while the cell array
  // stays in its place there. Deleting the value above it does not move it.
  DeleteValues(engine.ctx(), 0, 1);
  // The third element is named before the first, so the result must be 9 and then 7.
  PushValues(engine, {Int32({2, 1}, {offsets[2], offsets[0]})});
  ASSERT_EQ(engine.Run([](InterpContext* c) { return ExtractCellElements(c, -1, 0, -1); }), kOk);
  InterpContext* ctx = engine.ctx();
  int nd = 0, numel = 0;
  int32_t dims[kMaxDims];
  ASSERT_EQ(GetCellShapeArg(ctx, 0, &nd, dims, &numel, nullptr), kOk);
  EXPECT_EQ(dims[0], 2);  // the positions' shape
  EXPECT_EQ(dims[1], 1);
  for (double expected : {9.0, 7.0}) {
    ASSERT_EQ(PushListElement(ctx, 0, expected == 9.0 ? 1 : 2), kOk);
    double x = 0;
    EXPECT_EQ(PopRealScalar(ctx, &x), kOk);
    EXPECT_EQ(x, expected);
  }
}

TEST(ExtractCellElements, GroupsOfAStructureArray) {
  using test::Field;
  struct Case {
    std::vector<int64_t> picks;  // 1-based elements
    // Several picked elements stay a structure array, while one or none gives a plain structure.
    int aux;
    std::vector<double> a;  // field "a" of each picked element
  };
  const Case cases[] = {
      {{3, 1}, LIST_STRUCT_ARRAY, {30, 10}},
      {{2}, LIST_STRUCT, {20}},
      {{}, LIST_STRUCT, {}},
  };
  for (const Case& c : cases) {
    TestEngine engine;
    std::vector<std::vector<Field>> elements;
    for (double v : {10, 20, 30})
      elements.push_back({{"a", test::Scalar(v)}, {"b", test::Text("x")}});
    PushValues(engine, {test::StructArrayOf({1, 3}, elements)});
    ASSERT_EQ(engine.Run([](InterpContext* x) { return GetCellElementOffsets(x, 0, false); }), kOk);
    const std::vector<int32_t> offsets = TopInt32(engine.ctx());
    DeleteValues(engine.ctx(), 0, 1);
    std::vector<int64_t> positions;
    for (int64_t p : c.picks) positions.push_back(offsets[p - 1]);
    const int32_t count = static_cast<int32_t>(positions.size());
    // No picks make a 0x0 index array, not a 1x0 one.
    PushValues(engine, {Int32({count > 0 ? 1 : 0, count}, positions)});
    ASSERT_EQ(engine.Run([](InterpContext* x) { return ExtractCellElements(x, 1, 0, 0); }), kOk);
    InterpContext* ctx = engine.ctx();
    EXPECT_EQ(EntryAtDepth(ctx, 0)->aux, c.aux);
    int a = 0;
    // Finds the id that building the structure array already gave the field name, since interning
    // an existing name returns its old id.
    ASSERT_EQ(InternIdentifier(ctx, "a", -1, 32, &a), kOk);
    for (size_t i = 0; i < c.a.size(); ++i) {
      ASSERT_EQ(PushStructArrayField(ctx, 0, static_cast<int>(i) + 1, a), kOk);
      double x = 0;
      EXPECT_EQ(PopRealScalar(ctx, &x), kOk);
      EXPECT_EQ(x, c.a[i]);
    }
  }
}

// --- Reading arrays ---------------------------------------------------------------

struct ReadCase {
  const char* what;
  Build array;
  std::vector<Build> indices;
  int n, mask;
  int status;
  Array result;
};

int ReadTop(InterpContext* ctx, int n, int mask, int32_t* bad) {
  // The indices lie above the array, one for each position that is no colon, so their count is the
  // array's depth. Only the first n bits are looked at: n = 3 with mask 0b011 gives 1, and n = 0
  // gives 0 whatever the mask holds.
  const int m = [&] {
    int c = 0;
    for (int k = 0; k < n; ++k) c += (mask >> k & 1) == 0;
    return c;
  }();
  const ValueEntry* v = EntryAtDepth(ctx, m);
  ArrayView view;
  // The view points into the data stack. It is described anew on each call, so a repeated attempt
  // after the block has grown does not use an old address.
  if (const int status = DescribeArray(v->flags, v->size, v->aux,
                                       static_cast<unsigned char*>(PayloadAtDepth(ctx, m)), &view))
    return status;
  return ReadIndexedArray(ctx, view, n, mask, bad);
}

TEST(ReadIndexedArray, Table) {
  const Build m22 = test::Matrix(2, 2, {1, 2, 3, 4});
  // Row r, column c holds 4 * (r - 1) + c. So a([3 1],[2 2]) reads 10 twice from row 3 and then 2
  // twice from row 1.
  const Build m34 = test::Matrix(3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  const Build row = Row({10, 20, 30});
  const Build column = test::Matrix(3, 1, {10, 20, 30});
  // With a single index the shape depends on both sides: a vector read by a vector or a vector
  // mask keeps its own direction, a matrix index gives its shape to the result, and a matrix mask
  // gives a column.
  const ReadCase cases[] = {
      // The shared reference of every subsystem: linear indices run along rows.
      {"a(2) on [1 2; 3 4]", m22, {Int32({1, 1}, {2})}, 1, 0, kOk, {{1, 1}, {2}, {}}},
      {"a(:) on [1 2; 3 4]", m22, {}, 1, 1, kOk, {{4, 1}, {1, 2, 3, 4}, {}}},
      {"a([3 1]) on a row", row, {Int32({1, 2}, {3, 1})}, 1, 0, kOk, {{1, 2}, {30, 10}, {}}},
      {"a([3 1]) on a column", column, {Int32({1, 2}, {3, 1})}, 1, 0, kOk, {{2, 1}, {30, 10}, {}}},
      {"a([3; 1]) on a row", row, {Int32({2, 1}, {3, 1})}, 1, 0, kOk, {{1, 2}, {30, 10}, {}}},
      {"a([1 2; 3 4]) takes the index's shape", Row({5, 6, 7, 8}),
       {Int32({2, 2}, {4, 3, 2, 1})}, 1, 0, kOk, {{2, 2}, {8, 7, 6, 5}, {}}},
      {"mask on a row", row, {test::Logicals({1, 3}, {1, 0, 1})}, 1, 0, kOk, {{1, 2}, {10, 30}, {}}},
      {"mask on a column", column, {test::Logicals({3, 1}, {1, 0, 1})}, 1, 0, kOk,
       {{2, 1}, {10, 30}, {}}},
      {"matrix mask gives a column in storage order", m22,
       {test::Logicals({2, 2}, {0, 1, 1, 1})}, 1, 0, kOk, {{3, 1}, {2, 3, 4}, {}}},
      {"a(2,:) on 3x4", m34, {Int32({1, 1}, {2})}, 2, 0b10, kOk, {{1, 4}, {5, 6, 7, 8}, {}}},
      {"a(:,[4 1]) on 3x4", m34, {Int32({1, 2}, {4, 1})}, 2, 0b01, kOk,
       {{3, 2}, {4, 1, 8, 5, 12, 9}, {}}},
      {"a([3 1],[2 2]) on 3x4", m34, {Int32({1, 2}, {3, 1}), Int32({1, 2}, {2, 2})}, 2, 0, kOk,
       {{2, 2}, {10, 10, 2, 2}, {}}},
      {"a(:,logical) on 3x4", m34, {test::Logicals({1, 4}, {0, 1, 0, 1})}, 2, 0b01, kOk,
       {{3, 2}, {2, 4, 6, 8, 10, 12}, {}}},
      {"a(:) on empty", test::Matrix(0, 0, {}), {}, 1, 1, kOk, {{0, 0}, {}, {}}},
      {"a([]) on a row", row, {Int32({0, 0}, {})}, 1, 0, kOk, {{0, 0}, {}, {}}},
      {"pages: a(:,:,2) on 2x2x2", test::Doubles({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}),
       {Int32({1, 1}, {2})}, 3, 0b011, kOk, {{2, 2}, {5, 6, 7, 8}, {}}},
      {"a(2,:) on 2x2x2 reads a(2,:,:)", test::Doubles({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}),
       {Int32({1, 1}, {2})}, 2, 0b10, kOk, {{1, 2, 2}, {3, 4, 7, 8}, {}}},
      {"a(7) linear across pages", test::Doubles({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}),
       {Int32({1, 1}, {7})}, 1, 0, kOk, {{1, 1}, {7}, {}}},
      {"complex: both planes", test::Matrix(1, 3, {1, 2, 3}, {-1, -2, -3}),
       {Int32({1, 2}, {3, 2})}, 1, 0, kOk, {{1, 2}, {3, 2}, {-3, -2}}},
      {"int16 keeps its class", test::Integers(2, false, {1, 3}, {-5, 6, 7}),
       {Int32({1, 1}, {1})}, 1, 0, kOk, {{1, 1}, {-5}, {}}},
      {"single", test::Singles({1, 3}, {1.5f, 2.5f, 3.5f}), {Int32({1, 1}, {3})}, 1, 0, kOk,
       {{1, 1}, {3.5}, {}}},
      {"out of range", row, {Int32({1, 1}, {4})}, 1, 0, 29, {{}, {}, {}}},
      {"wrong number of indices", test::Doubles({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}),
       {Int32({1, 1}, {1}), Int32({1, 1}, {1})}, 2, 0, 32, {{}, {}, {}}},
      // No code the compiler makes reads by no index; code read from outside
      // may, with mask bits past its positions.
      {"no index", row, {}, 0, 0, kBadDim, {{}, {}, {}}},
      {"no index, colon bits past it", row, {}, 0, 67, kBadDim, {{}, {}, {}}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestEngine engine;
    const int32_t base = engine.ctx()->typeTop;
    // The array goes first so that it ends up below its indices, where ReadTop looks for it.
    std::vector<Build> all = {c.array};
    all.insert(all.end(), c.indices.begin(), c.indices.end());
    PushValues(engine, all);
    const UsedStacks before(engine.ctx());
    int32_t bad = 0;
    const int status =
        engine.Run([&](InterpContext* ctx) { return ReadTop(ctx, c.n, c.mask, &bad); });
    ASSERT_EQ(status, c.status);
    InterpContext* ctx = engine.ctx();
    if (status != kOk) {
      // The indices must be 1-based again here, because a caller may grow the block and run the
      // same read once more.
      EXPECT_TRUE(before == UsedStacks(ctx));
      continue;
    }
    EXPECT_EQ(ctx->typeTop, base + 2 * kEntryWords);  // the array and the result
    EXPECT_EQ(TopAsDoubles(ctx), c.result);
  }
}

TEST(ReadIndexedArray, CharacterAndLogicalArraysKeepTheirKind) {
  for (const Build& b : {test::Text("hello"), test::Logicals({1, 5}, {1, 0, 1, 1, 0})}) {
    TestEngine engine;
    PushValues(engine, {b, Int32({1, 2}, {5, 1})});
    // The index is on top, so the source array is at depth 1; after the read the result is at
    // depth 0.
    const int kind = EntryAtDepth(engine.ctx(), 1)->aux;
    ASSERT_EQ(engine.Run([](InterpContext* c) { return ReadTop(c, 1, 0, nullptr); }), kOk);
    EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->aux, kind);
  }
}

// Every failure, for lack of room included, leaves the stack as it was: the
// indices are 1-based again and the work areas are gone.
TEST(ReadIndexedArray, FailingForRoomLeavesTheStackAsOnEntry) {
  for (int room = 0; room < 80; room += 3) {
    TestEngine engine;
    PushValues(engine, {test::Matrix(3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
                        Int32({1, 2}, {3, 1}), Int32({1, 3}, {4, 4, 2})});
    // The room grows by 3 from one round to the next, so the read runs out at different points of
    // its work.
    test::LimitRoom(engine, 64, room);
    const UsedStacks before(engine.ctx());
    // Called without engine.Run, which would answer the overflow by growing the block and hide the
    // state being checked.
    const int status = ReadTop(engine.ctx(), 2, 0, nullptr);
    // Once the read fits, larger rooms have no failure left to show.
    if (status == kOk) break;
    EXPECT_EQ(status, kDataOverflow);
    EXPECT_TRUE(before == UsedStacks(engine.ctx())) << room;
  }
}

}  // namespace
}  // namespace oxe
