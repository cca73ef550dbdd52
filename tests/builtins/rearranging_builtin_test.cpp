// Every opcode of sorting, flips, rotations, triangles, diagonals,
// differences, Kronecker products, reshaping, permutations, replication,
// grids, ranges, index conversion, transposition and vector products
// through the builtin harness: results replace the arguments, refusals
// (memory statuses included, at every cut of the room) leave the stacks byte
// for byte. Values are shown through OXE text in tests/lang; here what
// matters is the contract on the stacks, for every class and for the
// list-family paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "engine/arguments/args.h"

#include "engine/status.h"
#include "support/builtin_harness.h"
#include "support/test_host.h"
#include "support/container_builders.h"
#include "support/value_builders.h"

namespace oxe {
namespace {

using test::Build;
using test::Matrix;
using test::Scalar;
using test::Text;

using test::OpcodeCase;
using test::RunOpcodeCases;

using test::Row;
using test::EmptyMatrix;
// A 1xN row of signed integers of one byte each.
Build Int8Row(std::vector<int64_t> v) {
  return test::Integers(1, false, {1, static_cast<int32_t>(v.size())}, v);
}
// A 2x3x4 double array holding 24 down to 1 in storage order. The values are distinct and falling,
// so an ascending sort along a dimension has to move elements, and a misplaced one cannot pass for
// another.
Build Cube() {
  std::vector<double> v(24);
  for (int k = 0; k < 24; ++k) v[k] = 24 - k;
  return test::Doubles({2, 3, 4}, v);
}
// The texts are out of order, and "a" is a prefix of "ab", so a comparison must also settle texts
// that agree up to the end of the shorter one.
Build TextList() { return test::ListOf({Text("b"), Text("a"), Text("ab")}); }
// The two elements are of different kinds, a number and a text, so flipping the column exchanges
// unlike values.
Build Column2Cell() { return test::CellOf({2, 1}, {Scalar(1), Text("a")}); }

// Each row gives a label, the arguments in the order they are pushed, the opcode, the number of
// outputs requested and the expected status. A row states no expected values; the random test
// below checks the sorted order itself.
TEST(SortOpcode, ResultsAndRefusals) {
  const double nan = std::nan("");
  // The direction text is accepted only as the last argument, and abbreviations such as "d" count.
  // Lists and cells of texts sort without a dimension: a list with one is refused as a wrong type,
  // as is a list that mixes in a number.
  RunOpcodeCases({
      {"sort of doubles", {Row({3, nan, 1, 2, 1})}, 141, 1, kOk},
      {"with the index", {Row({3, nan, 1, 2, 1})}, 141, 2, kOk},
      {"descending along rows", {Matrix(2, 3, {3, 1, 2, 6, 5, 4}), Scalar(2), Text("descend")}, 141, 2, kOk},
      {"complex", {Matrix(1, 3, {1, -2, 0}, {1, 0, 2})}, 141, 2, kOk},
      {"int8", {Int8Row({5, -3, 0, -3})}, 141, 2, kOk},
      {"single", {test::Singles({1, 3}, {2, static_cast<float>(nan), 1})}, 141, 2, kOk},
      {"characters", {Text("hello")}, 141, 1, kOk},
      {"logical", {test::Logicals({1, 3}, {1, 0, 1})}, 141, 2, kOk},
      {"N-dimensional along 3", {Cube(), Scalar(3)}, 141, 2, kOk},
      {"string list", {TextList()}, 141, 2, kOk},
      {"string cell", {test::CellOf({2, 1}, {Text("b"), Text("a")}), Text("d")}, 141, 1, kOk},
      {"empty", {EmptyMatrix()}, 141, 2, kOk},
      {"no output", {Row({2, 1})}, 141, 0, kOk},
      {"unknown direction", {Row({2, 1}), Text("x")}, 141, 1, kUnknownOption},
      {"direction not last", {Row({2, 1}), Text("d"), Scalar(1)}, 141, 1, kUnknownOption},
      {"three numeric inputs", {Row({2, 1}), Scalar(1), Scalar(2)}, 141, 1, kTooManyArgin},
      {"dimension 0", {Row({2, 1}), Scalar(0)}, 141, 1, kBadDim},
      {"a list with a number", {test::ListOf({Text("b"), Scalar(1)})}, 141, 2, kWrongType},
      {"a list and a dimension", {TextList(), Scalar(1)}, 141, 1, kWrongType},
      {"a structure", {test::StructOneField()}, 141, 1, kWrongType},
      {"an object", {test::Object()}, 141, 1, kWrongTypeBuiltin},
  });
}

// Rows with many ties, signed zeros and NaNs, sorted by the builtin with
// its index output and by a stable sort of the positions: both orders must
// agree element for element, ties and zero signs included.
TEST(SortOpcode, AgreesWithAStableSortOnRandomRows) {
  // The fixed seed gives the same rows on every run, so a failing trial can be repeated.
  std::mt19937 random(7);
  for (int trial = 0; trial < 40; ++trial) {
    const int n = 1 + static_cast<int>(random() % 400);
    std::vector<double> v(n);
    for (double& x : v) {
      const int r = static_cast<int>(random() % 23);
      // Of the 23 outcomes one is NaN and one is -0.0; the rest fall on the seven values -1, -0.5,
      // ... 2. For example r = 9 gives (9 % 7) * 0.5 - 1 = 0, a positive zero that ties with -0.0.
      // So few values in up to 400 elements make ties frequent.
      x = r == 0 ? std::nan("") : r == 1 ? -0.0 : (r % 7) * 0.5 - 1;
    }
    const bool descending = trial % 2 == 1;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // NaNs go last in both directions, since these two tests come before the direction is looked
    // at. Two NaNs compare as equal and keep their original order, which also keeps the comparison
    // a valid strict ordering for std::stable_sort.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      if (std::isnan(v[b])) return !std::isnan(v[a]);
      if (std::isnan(v[a])) return false;
      // Descending order uses its own comparison instead of reversing an ascending result, which
      // would reverse the ties too. For {1, 2, 1} the positions must come out as 1, 0, 2, not 1,
      // 2, 0.
      return descending ? v[a] > v[b] : v[a] < v[b];
    });
    test::TestEngine engine;
    ASSERT_EQ(engine.Run(Row(v)), kOk);
    // The direction is pushed after the row because it has to be the last argument. Ascending
    // trials leave it out and so cover the default, which is why the argument count below varies.
    if (descending) {
      ASSERT_EQ(engine.Run(Text("descend")), kOk);
    }
    ASSERT_EQ(engine.Run(test::CallOpcode(141, descending ? 2 : 1, 2)), kOk);
    InterpContext* ctx = engine.ctx();
    double *sorted = nullptr, *index = nullptr;
    // The first output lies on top of the stack at depth 0 and the index below it at depth 1. A
    // failed read ends the test here, before the null pointers could be used.
    ASSERT_EQ(GetRealMatrixArg(ctx, 0, nullptr, nullptr, &sorted, nullptr), kOk);
    ASSERT_EQ(GetRealMatrixArg(ctx, 1, nullptr, nullptr, &index, nullptr), kOk);
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE(k);
      // The builtin numbers positions from 1 and returns them as doubles, while order counts from
      // 0.
      EXPECT_EQ(index[k], order[k] + 1.0);
      const double want = v[order[k]];
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(sorted[k]));
      } else {
        EXPECT_EQ(sorted[k], want);
        // -0.0 and 0.0 compare equal, so the check above cannot tell them apart. The sign shows
        // whether the zero that was at this position in the stable order is the one that arrived.
        EXPECT_EQ(std::signbit(sorted[k]), std::signbit(want)) << sorted[k];
      }
    }
  }
}

// Fliplr, flipud and rot90 take containers as well as numbers, while diff and kron refuse int8.
// Tril refuses a third dimension with a status that depends on the class: a wrong type for
// doubles, a bad dimension for int8.
TEST(FlipOpcodes, ResultsAndRefusals) {
  // The second difference of 1 4 9 16 goes through 3 5 7 to 2 2. An order beyond the length, such
  // as 3 for two elements, still succeeds, whereas a negative order is out of range.
  RunOpcodeCases({
      {"fliplr", {Matrix(2, 2, {1, 2, 3, 4}, {0, 1, 0, 1})}, 137, 1, kOk},
      {"fliplr of a list", {test::ListOfScalars({1, 2, 3})}, 137, 1, kOk},
      {"fliplr of a structure array", {test::StructArray1x2()}, 137, 1, kOk},
      {"fliplr of a function", {test::FunctionReference()}, 137, 1, kWrongTypeBuiltin},
      {"flipud of int8", {test::Integers(1, false, {2, 1}, std::vector<int64_t>{1, 2})}, 138, 1, kOk},
      {"flipud of a 2x1 cell", {Column2Cell()}, 138, 1, kOk},
      {"flipdim along 3", {Cube(), Scalar(3)}, 139, 1, kOk},
      {"flipdim along 0", {Cube(), Scalar(0)}, 139, 1, kBadDim},
      {"flipdim of a cell along 1", {test::Cell2x2(), Scalar(1)}, 139, 1, kOk},
      {"rot90", {Matrix(2, 3, {1, 2, 3, 4, 5, 6})}, 140, 1, kOk},
      {"rot90 by -1", {Int8Row({1, 2, 3}), Scalar(-1)}, 140, 1, kOk},
      {"rot90 of a cell", {test::Cell2x2(), Scalar(2)}, 140, 1, kOk},
      {"rot90 of a list", {test::ListOfScalars({1, 2})}, 140, 1, kOk},
      {"rot90 by 1.5", {Row({1, 2}), Scalar(1.5)}, 140, 1, kNonIntArg},
      {"tril", {Matrix(2, 2, {1, 2, 3, 4})}, 202, 1, kOk},
      {"triu with k", {Matrix(2, 2, {1, 2, 3, 4}), Scalar(1)}, 203, 1, kOk},
      {"tril of an N-dimensional double", {Cube()}, 202, 1, kWrongTypeBuiltin},
      {"tril of an N-dimensional int8", {test::Integers(1, false, {1, 1, 2}, std::vector<int64_t>{1, 2})}, 202, 1, kBadDim},
      {"diag of a row", {Row({1, 2}), Scalar(-1)}, 201, 1, kOk},
      {"diag of a matrix", {Matrix(2, 2, {1, 2, 3, 4})}, 201, 1, kOk},
      {"diag of a cube", {Cube()}, 201, 1, kBadDim},
      {"diff", {Row({1, 4, 9, 16}), Scalar(2)}, 210, 1, kOk},
      {"diff along 2", {Matrix(2, 2, {1, 2, 4, 8}), Scalar(1), Scalar(2)}, 210, 1, kOk},
      {"diff beyond the length", {Row({1, 4}), Scalar(3)}, 210, 1, kOk},
      {"diff of int8", {Int8Row({1, 2})}, 210, 1, kWrongTypeBuiltin},
      {"diff of negative order", {Row({1, 2}), Scalar(-1)}, 210, 1, kOutOfRangeArg},
      {"kron", {Matrix(1, 2, {1, 2}, {0, 1}), Matrix(2, 1, {1, 1})}, 211, 1, kOk},
      {"kron of int8", {Int8Row({1}), Scalar(2)}, 211, 1, kWrongTypeBuiltin},
  });
}

TEST(ReshapeOpcodes, ResultsAndRefusals) {
  // An empty matrix among the sizes stands for the one to be worked out: six elements with [] and
  // 3 give 2x3. Three elements cannot be split by 2, and two placeholders leave the sizes
  // undetermined, so both are refused. For the index conversions, subscripts (1,3) and (2,3) in a
  // 2x3 array are 1 + 2*2 = 5 and 6, the scalar 3 serving both rows.
  RunOpcodeCases({
      {"reshape with sizes", {Row({1, 2, 3, 4, 5, 6}), EmptyMatrix(), Scalar(3)}, 80, 1, kOk},
      {"reshape with a vector", {Row({1, 2, 3, 4}), Row({2, 2})}, 80, 1, kOk},
      {"reshape to a column", {Cube()}, 80, 1, kOk},
      {"reshape a list", {test::ListOfScalars({1, 2, 3, 4}), Scalar(2), Scalar(2)}, 80, 1, kOk},
      {"reshape a bad count", {Row({1, 2, 3}), Scalar(2), EmptyMatrix()}, 80, 1, kBadSize},
      {"two placeholders", {Row({1, 2}), EmptyMatrix(), EmptyMatrix()}, 80, 1, kBadArg},
      {"squeeze", {test::Doubles({1, 1, 3}, {1, 2, 3})}, 81, 1, kOk},
      {"permute", {Cube(), Row({3, 1, 2})}, 82, 1, kOk},
      {"ipermute", {Cube(), Row({3, 1, 2})}, 83, 1, kOk},
      {"permute a cell", {test::Cell2x2(), Row({2, 1})}, 82, 1, kOk},
      {"not a permutation", {Cube(), Row({1, 1, 2})}, 82, 1, 106},
      {"repmat", {Row({1, 2}), Scalar(2), Scalar(3)}, 204, 1, kOk},
      {"repmat of a list", {test::ListOfScalars({1, 2}), Row({2, 1})}, 204, 1, kOk},
      {"repmat to nothing", {Text("ab"), Scalar(0), Scalar(1)}, 204, 1, kOk},
      {"repmat too large", {Row({1, 2}), Scalar(2147483647), Scalar(2)}, 204, 1, kObjectTooLarge},
      {"ndgrid", {Row({1, 2}), Row({3, 4, 5})}, 205, 2, kOk},
      {"ndgrid of one input", {Row({1, 2})}, 205, 3, kOk},
      {"ndgrid with too many outputs", {Row({1, 2}), Row({3})}, 205, 3, kTooManyArgout},
      {"meshgrid", {Row({1, 2, 3}), Row({4, 5})}, 206, 2, kOk},
      {"linspace", {Scalar(0), Scalar(1), Scalar(5)}, 207, 1, kOk},
      {"logspace", {test::Complex(0, 1), Scalar(2), Scalar(3)}, 208, 1, kOk},
      {"linspace of a row", {Row({1, 2}), Scalar(2)}, 207, 1, kWrongTypeBuiltin},
      {"sub2ind", {Row({2, 3}), Row({1, 2}), Scalar(3)}, 92, 1, kOk},
      {"sub2ind of mismatched sizes", {Row({2, 3}), Row({1, 2}), Row({1, 2, 3})}, 92, 1, kIncompatibleSize},
      {"ind2sub", {Row({2, 3}), Row({1, 4, 6})}, 93, 2, kOk},
      {"ind2sub with one output", {Row({2, 3}), Scalar(4)}, 93, 1, kTooFewArgout},
  });
}

TEST(TranspositionOpcodes, ResultsAndRefusals) {
  // Cross accepts a row with a column as long as each has three elements, but a 2x2 pair has no
  // dimension of length 3 and is refused. Dot needs equal shapes. The trace row adds the diagonal
  // 1+1i and 4+1i to 5+2i.
  RunOpcodeCases({
      {"transpose of a matrix", {Matrix(2, 3, {1, 2, 3, 4, 5, 6})}, 136, 1, kOk},
      {"transpose of a cube", {Cube()}, 136, 1, kOk},
      {"transpose of a cell", {test::Cell2x2()}, 136, 1, kOk},
      {"transpose of a list", {test::ListOfScalars({1, 2})}, 136, 1, kOk},
      {"transpose of a function", {test::FunctionReference()}, 136, 1, kWrongTypeBuiltin},
      {"ctranspose of complex", {Matrix(2, 2, {1, 2, 3, 4}, {1, 0, 0, 1})}, 135, 1, kOk},
      {"ctranspose of a complex cube",
       {test::Doubles({2, 1, 2}, {1, 2, 3, 4}, {1, 1, 1, 1})}, 135, 1, kOk},
      {"ctranspose of an object", {test::Object()}, 135, 1, kWrongTypeBuiltin},
      {"trace", {Matrix(2, 2, {1, 2, 3, 4}, {1, 0, 0, 1})}, 209, 1, kOk},
      {"trace of int8", {Int8Row({1})}, 209, 1, kWrongTypeBuiltin},
      {"cross", {Row({1, 0, 0}), Matrix(3, 1, {0, 1, 0})}, 286, 1, kOk},
      {"cross of 2x2", {Matrix(2, 2, {1, 2, 3, 4}), Matrix(2, 2, {1, 2, 3, 4})}, 286, 1, kBadSize},
      {"cross with dimension 0", {Row({1, 0, 0}), Row({0, 1, 0}), Scalar(0)}, 286, 1, kBadDim},
      {"dot", {Matrix(2, 2, {1, 2, 3, 4}, {1, 1, 1, 1}), Matrix(2, 2, {1, 2, 3, 4})}, 287, 1, kOk},
      {"dot along 2", {Matrix(2, 2, {1, 2, 3, 4}), Matrix(2, 2, {1, 2, 3, 4}), Scalar(2)}, 287, 1, kOk},
      {"dot of different shapes", {Row({1, 2}), Row({1, 2, 3})}, 287, 1, kIncompatibleSize},
  });
}

}  // namespace
}  // namespace oxe
