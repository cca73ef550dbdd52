// Reading and popping arguments. Every getter is run on a value lying under
// another one (depth 1) and must leave every byte of the stacks as it was,
// whether it succeeds or refuses; every pop removes exactly its value on
// success and nothing on a refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/arguments/args.h"
#include "engine/context.h"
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

using test::Build;
using test::kNaN;
// Checks how values on the stack are read as C++ scalars, truth values, shapes and element
// pointers. The scalar and truth tests run a table of rows through two helpers, one for the getter
// and one for the matching pop, each with an engine of its own, so no row sees what another left
// behind. The later tests stack several values in one engine and address them by depth, 0 being
// the last one pushed. They compare the pointers handed out with the payload's address, which pins
// the storage layout as well as the values.
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// Pushes the value and a sentinel above it, runs `read` on the value (depth
// 1) and checks that the stacks did not change.
template <typename Read>
int ReadUnderSentinel(const Build& build, Read read) {
  // The helper returns a status, and gtest's ASSERT macros work only in functions returning void,
  // so a failed push is reported with EXPECT and the run goes on.
  test::TestEngine engine;
  EXPECT_EQ(engine.Run(build), kOk);
  // With 99 on top, a getter that ignored its depth and read the top value would return 99, which
  // no row expects.
  EXPECT_EQ(engine.Run([](InterpContext* c) { return PushRealScalar(c, 99); }), kOk);
  InterpContext* ctx = engine.ctx();
  const test::StackSnapshot before(ctx);
  const int status = read(ctx, 1);
  EXPECT_EQ(before.Differences(ctx), "");
  return status;
}

// Pushes the value and pops it with `pop`: a success removes exactly that
// value, a refusal nothing.
template <typename Pop>
int PopTopValue(const Build& build, Pop pop) {
  test::TestEngine engine;
  EXPECT_EQ(engine.Run(build), kOk);
  InterpContext* ctx = engine.ctx();
  // The size is read before the pop, while the value's entry is still on the type stack.
  const int size = EntryAtDepth(ctx, 0)->size;
  const test::StackSnapshot before(ctx);
  const int status = pop(ctx);
  // The branch follows the status the pop really gave. Whether that status was the right one is
  // for the caller to check against its row.
  if (status == kOk) {
    // Each value has a three-word entry on the type stack, whatever its size; its payload is
    // counted separately in dataUsed.
    EXPECT_EQ(ctx->typeTop, before.typeTop - 3);
    EXPECT_EQ(ctx->dataUsed, before.dataUsed - size);
    EXPECT_EQ(CheckValueStacks(ctx), "");
  } else {
    EXPECT_EQ(before.Differences(ctx), "");
  }
  return status;
}

// --- Scalars ----------------------------------------------------------------------

TEST(Args, RealScalars) {
  struct Row {
    const char* what;
    Build build;
    int status;
    double value;
  };
  // A stored imaginary part is accepted if it is 0 or NaN, so 3+0i reads as 3 while 3+1i is
  // kWrongType. Double matrices that do not have exactly one element, the empty one included, give
  // kNonScalarArg. Other classes give kWrongType even when they hold a single 3, because this
  // reading does not convert.
  const Row rows[] = {
      {"3", test::Scalar(3), kOk, 3},
      {"3+0i stored complex", test::Complex(3, 0), kOk, 3},
      {"3+NaN i: a NaN imaginary part counts as 0", test::Complex(3, kNaN), kOk, 3},
      {"3+1i", test::Complex(3, 1), kWrongType, 0},
      {"[1 2]", test::Matrix(1, 2, {1, 2}), kNonScalarArg, 0},
      {"[1; 2]", test::Matrix(2, 1, {1, 2}), kNonScalarArg, 0},
      {"complex [1 2]", test::Matrix(1, 2, {1, 2}, {0, 0}), kNonScalarArg, 0},
      {"[]", test::Matrix(0, 0, {}), kNonScalarArg, 0},
      {"int8(3)", test::Integers(1, false, {}, {3}), kWrongType, 0},
      {"single(3)", test::Singles({}, {3}), kWrongType, 0},
      {"'a'", test::Text("a"), kWrongType, 0},
      {"void", test::Void(), kWrongType, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // No row expects -1, so finding it afterwards shows that a refusal left the output alone.
    double x = -1;
    EXPECT_EQ(ReadUnderSentinel(row.build, [&](InterpContext* c, int d) {
                return GetRealScalarArg(c, d, &x);
              }), row.status);
    EXPECT_EQ(x, row.status == kOk ? row.value : -1);
    EXPECT_EQ(PopTopValue(row.build, [&](InterpContext* c) { return PopRealScalar(c, &x); }),
              row.status);
  }
}

TEST(Args, ComplexScalars) {
  struct Row {
    const char* what;
    Build build;
    int status;
    double re, im;
  };
  const Row rows[] = {
      {"2", test::Scalar(2), kOk, 2, 0},
      {"1+2i", test::Complex(1, 2), kOk, 1, 2},
      {"[1 2]", test::Matrix(1, 2, {1, 2}), kNonScalarArg, 0, 0},
      {"complex [1 2]", test::Matrix(1, 2, {1, 2}, {3, 4}), kNonScalarArg, 0, 0},
      {"[]", test::Matrix(0, 0, {}), kNonScalarArg, 0, 0},
      {"int8(1)", test::Integers(1, false, {}, {1}), kWrongType, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The getter writes both parts into one array, real part first, while the pop takes two
    // separate pointers. Both must give the same numbers, and a real scalar must set the imaginary
    // part to 0 rather than leave the -1.
    double pair[2] = {-1, -1};
    EXPECT_EQ(ReadUnderSentinel(row.build, [&](InterpContext* c, int d) {
                return GetComplexScalarArg(c, d, pair);
              }), row.status);
    double re = -1, im = -1;
    EXPECT_EQ(PopTopValue(row.build, [&](InterpContext* c) { return PopComplexScalar(c, &re, &im); }),
              row.status);
    if (row.status == kOk) {
      EXPECT_EQ(pair[0], row.re);
      EXPECT_EQ(pair[1], row.im);
      EXPECT_EQ(re, row.re);
      EXPECT_EQ(im, row.im);
    }
  }
}

// The reading accepts doubles, singles, integers, characters and logicals, but its range check
// depends on the class. Doubles and singles must be whole and fit the requested signedness: signed
// takes -2^31 to 2^31 - 1, unsigned 0 to 2^32 - 1. Stored integers are not checked against the
// request: int16(-2) read as unsigned succeeds and gives -2.
TEST(Args, IntegerScalarsOfEveryClass) {
  struct Row {
    const char* what;
    Build build;
    // This is the signedness the caller asks for, not that of the stored class.
    bool isUnsigned;
    int status;
    // The result is a 32-bit pattern even for an unsigned request, so 3e9 comes back as 3000000000
    // - 2^32 = -1294967296 and 2^31 as INT32_MIN.
    int32_t value;
  };
  // The status for more than one element depends on the class: a double [1 2] ends as kWrongType,
  // while single and int8 [1 2] give kNonScalarArg. NaN passes as 0 in both floating classes, and
  // 2.5 or an infinity is kNonIntArg. A 64-bit integer is cut to its low word without an error, so
  // 2^32 + 7 reads as 7.
  const Row rows[] = {
      {"2.5", test::Scalar(2.5), false, kNonIntArg, 0},
      {"3e9 signed", test::Scalar(3e9), false, kNonIntArg, 0},
      {"3e9 unsigned", test::Scalar(3e9), true, kOk, static_cast<int32_t>(3000000000u)},
      {"-1 unsigned", test::Scalar(-1), true, kNonIntArg, 0},
      {"-1 signed", test::Scalar(-1), false, kOk, -1},
      {"2^31 - 1", test::Scalar(2147483647.0), false, kOk, INT32_MAX},
      {"2^31 signed", test::Scalar(2147483648.0), false, kNonIntArg, 0},
      {"2^31 unsigned", test::Scalar(2147483648.0), true, kOk, INT32_MIN},
      {"2^32 unsigned", test::Scalar(4294967296.0), true, kNonIntArg, 0},
      {"1e300", test::Scalar(1e300), false, kNonIntArg, 0},
      {"Inf", test::Scalar(INFINITY), false, kNonIntArg, 0},
      {"NaN counts as 0", test::Scalar(kNaN), false, kOk, 0},
      {"-0", test::Scalar(-0.0), true, kOk, 0},
      {"5+0i", test::Complex(5, 0), false, kOk, 5},
      {"5+1i", test::Complex(5, 1), false, kWrongType, 0},
      // The double reading refuses [1 2]; the integer reading has the last word.
      {"[1 2]", test::Matrix(1, 2, {1, 2}), false, kWrongType, 0},
      {"uint8(200)", test::Integers(1, true, {}, {200}), false, kOk, 200},
      {"int8(-5)", test::Integers(1, false, {}, {-5}), false, kOk, -5},
      {"uint16(65535)", test::Integers(2, true, {}, {65535}), false, kOk, 65535},
      {"int16(-2)", test::Integers(2, false, {}, {-2}), true, kOk, -2},
      {"int32(-7)", test::Integers(4, false, {}, {-7}), false, kOk, -7},
      {"uint32(4e9) keeps its pattern", test::Integers(4, true, {}, {4000000000}), false, kOk,
       static_cast<int32_t>(4000000000u)},
      {"int64(5)", test::Integers(8, false, {}, {5}), false, kOk, 5},
      {"int64(2^32 + 7) keeps its low word", test::Integers(8, false, {}, {(int64_t{1} << 32) + 7}),
       false, kOk, 7},
      {"single(7)", test::Singles({}, {7}), false, kOk, 7},
      {"single(7.5)", test::Singles({}, {7.5f}), false, kNonIntArg, 0},
      {"single(-1) unsigned", test::Singles({}, {-1}), true, kNonIntArg, 0},
      {"single(NaN)", test::Singles({}, {kNaNf}), false, kOk, 0},
      {"single 7+1i", test::Singles({}, {7}, {1}), false, kWrongType, 0},
      {"single 7+0i", test::Singles({}, {7}, {0}), false, kOk, 7},
      {"single [1 2]", test::Singles({1, 2}, {1, 2}), false, kNonScalarArg, 0},
      {"int8 [1 2]", test::Integers(1, false, {1, 2}, {1, 2}), false, kNonScalarArg, 0},
      {"'A'", test::Text("A"), false, kOk, 65},
      {"true", test::Logicals({}, {1}), false, kOk, 1},
      {"a list", test::ListOfScalars({1}), false, kWrongType, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    int32_t value = -99;
    EXPECT_EQ(ReadUnderSentinel(row.build, [&](InterpContext* c, int d) {
                return GetIntScalarArg(c, d, row.isUnsigned, &value);
              }), row.status);
    // A refused reading must leave the -99 in place, a value that no row expects.
    EXPECT_EQ(value, row.status == kOk ? row.value : -99);
    // The pop is given the same signedness as the getter, since the status of rows such as -1 and
    // 3e9 depends on it.
    EXPECT_EQ(PopTopValue(row.build, [&](InterpContext* c) {
                return PopIntScalar(c, row.isUnsigned, &value);
              }), row.status);
  }
}

// GetBoolArg wants exactly one element, so [] and [1 2] are refused here though GetConditionArg
// accepts both. NaN counts as false, the opposite of a condition.
TEST(Args, TruthValues) {
  struct Row {
    const char* what;
    Build build;
    int status;
    uint8_t truth;
  };
  // The double 1+2i is refused, but a complex single is accepted and is true if either part is
  // nonzero and not NaN: 0+1i gives 1 and 0+NaN i gives 0. The int64 row holds 2^56, whose low 32
  // bits are all zero, so it reads as true only if the whole element is tested. An unknown element
  // width has its own status, kNotSupported.
  const Row rows[] = {
      {"[]", test::Matrix(0, 0, {}), kWrongType, 0},
      {"0", test::Scalar(0), kOk, 0},
      {"2", test::Scalar(2), kOk, 1},
      {"NaN counts as 0", test::Scalar(kNaN), kOk, 0},
      {"-0", test::Scalar(-0.0), kOk, 0},
      {"1+2i", test::Complex(1, 2), kWrongType, 0},
      {"[1 2]", test::Matrix(1, 2, {1, 2}), kWrongType, 0},
      {"int16(-3)", test::Integers(2, false, {}, {-3}), kOk, 1},
      {"int64 with only its top byte set", test::Integers(8, false, {}, {int64_t{1} << 56}), kOk, 1},
      {"uint8(0)", test::Integers(1, true, {}, {0}), kOk, 0},
      {"'a'", test::Text("a"), kOk, 1},
      {"false", test::Logicals({}, {0}), kOk, 0},
      {"single(NaN)", test::Singles({}, {kNaNf}), kOk, 0},
      {"single 0+1i", test::Singles({}, {0}, {1}), kOk, 1},
      {"single 0+NaN i", test::Singles({}, {0}, {kNaNf}), kOk, 0},
      {"single [1 2]", test::Singles({1, 2}, {1, 2}), kWrongType, 0},
      {"int8 [1 2]", test::Integers(1, false, {1, 2}, {1, 2}), kWrongType, 0},
      {"a list", test::ListOfScalars({1}), kWrongType, 0},
      {"null", test::Null(), kWrongType, 0},
      {"an element code of width 3",
       test::Raw(VAL_BLOB, BLOB_ARRAY, test::Payload().Words({3, 2, 1, 1}).Bytes({1, 0, 0})),
       kNotSupported, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A truth value is 0 or 1, so 7 can only mean that nothing was written.
    uint8_t truth = 7;
    EXPECT_EQ(ReadUnderSentinel(row.build, [&](InterpContext* c, int d) {
                return GetBoolArg(c, d, &truth);
              }), row.status);
    EXPECT_EQ(truth, row.status == kOk ? row.truth : 7);
    EXPECT_EQ(PopTopValue(row.build, [&](InterpContext* c) { return PopBool(c, &truth); }),
              row.status);
  }
}

// A condition is true when the value has at least one element and none of them is zero. Hence [1
// 2] is true, [1 2 0] false, and empty values and null are false without being errors. A complex
// element counts as zero only if both parts are zero, and NaN counts as nonzero.
TEST(Args, Conditions) {
  struct Row {
    const char* what;
    Build build;
    int status;
    uint8_t truth;
  };
  // Some rows catch shortcuts. The int64 256 has a zero low byte, so testing one byte per element
  // would call it false. A logical array has 16 bytes before its elements, so one element (17
  // bytes) and eight (24 bytes) both take three 8-byte units, and the size alone cannot mark a
  // scalar. The element code of width 3, refused by GetBoolArg, is simply false here. Values that
  // cannot be a condition give kWrongBoolType, not kWrongType.
  const Row rows[] = {
      {"[]", test::Matrix(0, 0, {}), kOk, 0},
      {"[1 2 0]", test::Matrix(1, 3, {1, 2, 0}), kOk, 0},
      {"[1 2]", test::Matrix(1, 2, {1, 2}), kOk, 1},
      {"[1 NaN]", test::Matrix(1, 2, {1, kNaN}), kOk, 1},
      {"NaN", test::Scalar(kNaN), kOk, 1},
      {"0", test::Scalar(0), kOk, 0},
      {"0+1i", test::Complex(0, 1), kOk, 1},
      {"0+NaN i", test::Complex(0, kNaN), kOk, 1},
      {"0+0i", test::Complex(0, 0), kOk, 0},
      {"[0+0i 1]", test::Matrix(1, 2, {0, 1}, {0, 0}), kOk, 0},
      {"null", test::Null(), kOk, 0},
      {"'abc'", test::Text("abc"), kOk, 1},
      {"''", test::Text(""), kOk, 0},
      {"int8 [1 0]", test::Integers(1, false, {1, 2}, {1, 0}), kOk, 0},
      {"int8 empty", test::Integers(1, false, {0, 0}, {}), kOk, 0},
      {"int64 [256]", test::Integers(8, false, {}, {256}), kOk, 1},
      {"logical [1 1]", test::Logicals({1, 2}, {1, 1}), kOk, 1},
      {"logical true", test::Logicals({}, {1}), kOk, 1},
      {"logical false", test::Logicals({}, {0}), kOk, 0},
      // As many units as a logical scalar, but eight elements.
      {"logical [1 1 1 1 1 1 1 0]", test::Logicals({1, 8}, {1, 1, 1, 1, 1, 1, 1, 0}), kOk, 0},
      {"logical [1 1 1 1 1 1 1 1]", test::Logicals({1, 8}, {1, 1, 1, 1, 1, 1, 1, 1}), kOk, 1},
      {"logical column of eight", test::Logicals({8, 1}, {1, 1, 1, 1, 1, 1, 1, 0}), kOk, 0},
      {"-0", test::Scalar(-0.0), kOk, 0},
      {"single [1 NaN]", test::Singles({1, 2}, {1, kNaNf}), kOk, 1},
      {"single 0", test::Singles({}, {0}), kOk, 0},
      {"single 0+0i", test::Singles({}, {0}, {0}), kOk, 0},
      {"ones(2,2,2)", test::Doubles({2, 2, 2}, {1, 1, 1, 1, 1, 1, 1, 1}), kOk, 1},
      {"ones(2,2,2) with one zero", test::Doubles({2, 2, 2}, {1, 1, 1, 1, 1, 1, 0, 1}), kOk, 0},
      {"an element code of width 3",
       test::Raw(VAL_BLOB, BLOB_ARRAY, test::Payload().Words({3, 2, 1, 1}).Bytes({1, 0, 0})),
       kOk, 0},
      {"a list", test::ListOfScalars({1}), kWrongBoolType, 0},
      {"a structure", test::StructOneField(), kWrongBoolType, 0},
      {"void", test::Void(), kWrongBoolType, 0},
      {"a named-argument marker", test::Marker(-20), kWrongBoolType, 0},
      {"a function reference", test::FunctionReference(), kWrongBoolType, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    uint8_t truth = 7;
    EXPECT_EQ(ReadUnderSentinel(row.build, [&](InterpContext* c, int d) {
                return GetConditionArg(c, d, &truth);
              }), row.status);
    EXPECT_EQ(truth, row.status == kOk ? row.truth : 7);
    // The getter has already stored the right answer in truth. Without this reset, a pop that
    // succeeded but wrote nothing would still pass the check below.
    truth = 7;
    EXPECT_EQ(PopTopValue(row.build, [&](InterpContext* c) { return PopCondition(c, &truth); }),
              row.status);
    EXPECT_EQ(truth, row.status == kOk ? row.truth : 7) << "popped";
  }
}

// --- Shapes and array data ----------------------------------------------------------

TEST(Args, ArraySizesOfEveryKind) {
  struct Row {
    const char* what;
    Build build;
    int status;
    int ndims;
    // For lists and single structures two extents are written although the reported dimension
    // count is 1: a list of 5 gives ndims 1 with dims {1, 5}. Code that walks the extents cannot
    // rely on ndims alone for these kinds.
    std::vector<int32_t> dims;
    int numel;
  };
  // The element count is the product of the extents, for example 2 * 3 * 4 = 24 for the uint8
  // array, and a 1 in the middle of a shape is kept. An empty list is 0 by 0, not 1 by 0. A
  // structure array has a size even without fields, but a function reference, an object, field
  // values, null and void have none.
  const Row rows[] = {
      {"2x3", test::Matrix(2, 3, {1, 2, 3, 4, 5, 6}), kOk, 2, {2, 3}, 6},
      {"[]", test::Matrix(0, 0, {}), kOk, 2, {0, 0}, 0},
      {"complex 2x2", test::Matrix(2, 2, {1, 2, 3, 4}, {1, 1, 1, 1}), kOk, 2, {2, 2}, 4},
      {"uint8 2x3x4", test::Integers(1, true, {2, 3, 4}, {}), kOk, 3, {2, 3, 4}, 24},
      {"char 2x3", test::Text("abcdef", 2), kOk, 2, {2, 3}, 6},
      {"single 2x2x1x3", test::Singles({2, 2, 1, 3}, {}), kOk, 4, {2, 2, 1, 3}, 12},
      {"a list of 5", test::ListOfScalars({1, 2, 3, 4, 5}), kOk, 1, {1, 5}, 5},
      {"an empty list", test::ListOfScalars({}), kOk, 1, {0, 0}, 0},
      {"a structure", test::StructOneField(), kOk, 1, {1, 1}, 1},
      {"a 2x2 cell", test::Cell2x2(), kOk, 2, {2, 2}, 4},
      {"a 1x2 structure array", test::StructArray1x2(), kOk, 2, {1, 2}, 2},
      {"a 1x3 structure array without fields", test::StructArrayWithoutFields(), kOk, 2, {1, 3}, 3},
      {"a function reference", test::FunctionReference(), kWrongType, 0, {}, 0},
      {"an object", test::Object(), kWrongType, 0, {}, 0},
      {"field values", test::FieldValues(), kWrongType, 0, {}, 0},
      {"null", test::Null(), kWrongType, 0, {}, 0},
      {"void", test::Void(), kWrongType, 0, {}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    int ndims = -1, numel = -1;
    // The getter is not told how much room there is, so the array must hold the largest number of
    // dimensions a value can have.
    int32_t dims[kMaxDims] = {};
    EXPECT_EQ(ReadUnderSentinel(row.build, [&](InterpContext* c, int d) {
                return GetArraySize(c, d, &ndims, dims, &numel);
              }), row.status);
    // After a refusal there is no shape to compare; ndims still being -1 shows that the refusal
    // came before that output was written.
    if (row.status != kOk) {
      EXPECT_EQ(ndims, -1);
      continue;
    }
    EXPECT_EQ(ndims, row.ndims);
    // Only as many extents as the row lists are compared, which is what lets the one-dimensional
    // kinds check both of theirs.
    EXPECT_EQ(std::vector<int32_t>(dims, dims + row.dims.size()), row.dims);
    EXPECT_EQ(numel, row.numel);
  }
}

// Despite its name the getter also accepts complex matrices and hands out both planes. The
// pointers lead into the data stack itself, so nothing is copied and they last only as long as the
// payload does.
TEST(Args, RealMatricesHandOutTheirPlanes) {
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(test::Matrix(0, 0, {})), kOk);
  ASSERT_EQ(engine.Run(test::Matrix(2, 3, {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1})), kOk);
  ASSERT_EQ(engine.Run(test::Text("x")), kOk);
  InterpContext* ctx = engine.ctx();
  const test::StackSnapshot before(ctx);
  int rows = -1, columns = -1;
  // Starting im at a non-null address shows that the getter itself clears it for a matrix without
  // an imaginary part.
  double *re = nullptr, *im = reinterpret_cast<double*>(1);
  ASSERT_EQ(GetRealMatrixArg(ctx, 2, &rows, &columns, &re, &im), kOk);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(columns, 0);
  // The elements of a two-dimensional double matrix start right at the payload, with no header
  // before them. Even an empty matrix gets this address rather than null.
  EXPECT_EQ(static_cast<void*>(re), PayloadAtDepth(ctx, 2));
  EXPECT_EQ(im, nullptr);
  ASSERT_EQ(GetRealMatrixArg(ctx, 1, &rows, &columns, &re, &im), kOk);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(columns, 3);
  // The imaginary plane follows the whole real plane, so for 2 by 3 it starts 6 doubles on; parts
  // are not stored in pairs.
  EXPECT_EQ(im, re + 6);
  EXPECT_EQ(re[5], 6);
  EXPECT_EQ(im[0], 6);
  rows = -1;
  EXPECT_EQ(GetRealMatrixArg(ctx, 0, &rows, &columns, &re, &im), kWrongType);
  EXPECT_EQ(rows, -1);
  EXPECT_EQ(before.Differences(ctx), "");

  // A popped payload stays where it was until the next push.
  DeleteValues(ctx, 0, 1);
  // Deleting the text brought the 2 by 3 matrix to the top, where a pop can reach it.
  ASSERT_EQ(PopRealMatrix(ctx, &rows, &columns, &re, &im), kOk);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(re[4], 5);
  EXPECT_EQ(im[4], 2);
  // The empty matrix is still on the stack, but it has no elements and so uses no data units. Only
  // its type entry remains.
  EXPECT_EQ(ctx->dataUsed, 0);
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

// GetDoubleArrayArg covers both ways doubles are stored, the plain matrix at depth 3 and the 2 by
// 2 by 2 array at depth 2, so callers need not tell them apart. In both, the imaginary plane
// starts numel elements after the real one, at re + 4 and re + 8.
TEST(Args, DoubleAndSingleArrays) {
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(test::Matrix(2, 2, {1, 2, 3, 4}, {5, 6, 7, 8})), kOk);
  ASSERT_EQ(engine.Run(test::Doubles({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8},
                                     {9, 10, 11, 12, 13, 14, 15, 16})),
            kOk);
  ASSERT_EQ(engine.Run(test::Singles({1, 3}, {1, 2, 3}, {4, 5, 6})), kOk);
  ASSERT_EQ(engine.Run(test::Integers(4, false, {1, 2}, {1, 2})), kOk);
  InterpContext* ctx = engine.ctx();
  const test::StackSnapshot before(ctx);
  int ndims = 0, numel = 0;
  int32_t dims[kMaxDims];
  double *re = nullptr, *im = nullptr;
  ASSERT_EQ(GetDoubleArrayArg(ctx, 3, &ndims, dims, &numel, &re, &im), kOk);
  EXPECT_EQ(ndims, 2);
  EXPECT_EQ(numel, 4);
  EXPECT_EQ(im, re + 4);
  EXPECT_EQ(im[3], 8);
  ASSERT_EQ(GetDoubleArrayArg(ctx, 2, &ndims, dims, &numel, &re, &im), kOk);
  EXPECT_EQ(ndims, 3);
  EXPECT_EQ(dims[2], 2);
  EXPECT_EQ(numel, 8);
  EXPECT_EQ(im, re + 8);
  EXPECT_EQ(re[7], 8);
  EXPECT_EQ(im[7], 16);
  // Neither getter converts between classes: singles and int32 are refused as doubles, and below,
  // doubles and int32 are refused as singles.
  EXPECT_EQ(GetDoubleArrayArg(ctx, 1, &ndims, dims, &numel, &re, &im), kWrongType);
  EXPECT_EQ(GetDoubleArrayArg(ctx, 0, &ndims, dims, &numel, &re, &im), kWrongType);

  float *fre = nullptr, *fim = nullptr;
  ASSERT_EQ(GetSingleArrayArg(ctx, 1, &ndims, dims, &numel, &fre, &fim), kOk);
  EXPECT_EQ(numel, 3);
  // The distance is counted in floats here: three elements, or 12 bytes.
  EXPECT_EQ(fim, fre + 3);
  EXPECT_EQ(fim[2], 6.0f);
  EXPECT_EQ(GetSingleArrayArg(ctx, 3, &ndims, dims, &numel, &fre, &fim), kWrongType);
  EXPECT_EQ(GetSingleArrayArg(ctx, 0, &ndims, dims, &numel, &fre, &fim), kWrongType);
  EXPECT_EQ(before.Differences(ctx), "");
}

TEST(Args, IntegerCharacterAndLogicalArrays) {
  struct Row {
    const char* what;
    Build build;
    int status;
    int size;
    uint8_t isUnsigned;
    int numel;
  };
  // Characters and logicals go through the integer getter as unsigned elements of 2 bytes and 1
  // byte. Doubles are refused in both their storage forms, and singles too.
  const Row rows[] = {
      {"char 2x3", test::Text("abcdef", 2), kOk, 2, 1, 6},
      {"logical 1x3", test::Logicals({1, 3}, {1, 0, 1}), kOk, 1, 1, 3},
      {"int32 2x2", test::Integers(4, false, {2, 2}, {1, 2, 3, 4}), kOk, 4, 0, 4},
      {"uint64 3", test::Integers(8, true, {3}, {1, 2, 3}), kOk, 8, 1, 3},
      {"double", test::Scalar(1), kWrongType, 0, 0, 0},
      {"single", test::Singles({}, {1}), kWrongType, 0, 0, 0},
      {"double 2x2x2", test::Doubles({2, 2, 2}, {}), kWrongType, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    int size = -1, numel = -1;
    uint8_t isUnsigned = 9;
    void* elements = nullptr;
    void* payload = nullptr;
    EXPECT_EQ(ReadUnderSentinel(row.build, [&](InterpContext* c, int d) {
                // The payload's address has to be taken inside the callback, because the engine
                // belongs to ReadUnderSentinel and is gone once that returns.
                payload = PayloadAtDepth(c, d);
                // The dimension count and the extents are passed as null, so a caller that needs
                // only the elements may leave them out.
                return GetIntegerArrayArg(c, d, nullptr, nullptr, &numel, &size, &isUnsigned,
                                          &elements);
              }), row.status);
    if (row.status != kOk) continue;
    EXPECT_EQ(size, row.size);
    EXPECT_EQ(isUnsigned, row.isUnsigned);
    EXPECT_EQ(numel, row.numel);
    // Unlike a plain double matrix, these arrays have a header, and their elements begin 16 bytes
    // into the payload. Only the two addresses are compared; the elements are not read here.
    EXPECT_EQ(elements, static_cast<char*>(payload) + 16);
  }
}

// The length counts all the characters whatever the shape, so a 2 by 3 text gives 6. The uint16
// array holds character codes in elements of the same width, yet it is not a string: the kind
// decides, not the element size.
TEST(Args, StringsOfAnyShape) {
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(test::Integers(2, true, {1, 2}, {'h', 'i'})), kOk);
  ASSERT_EQ(engine.Run(test::Text("abcdef", 2)), kOk);
  InterpContext* ctx = engine.ctx();
  const test::StackSnapshot before(ctx);
  uint16_t* chars = nullptr;
  int length = 0;
  ASSERT_EQ(GetStringArg(ctx, 0, &chars, &length), kOk);
  EXPECT_EQ(length, 6);
  EXPECT_EQ(chars[5], 'f');
  EXPECT_EQ(GetStringArg(ctx, 1, &chars, &length), kWrongType);
  EXPECT_TRUE(IsString(ctx, 0));
  EXPECT_FALSE(IsString(ctx, 1));
  EXPECT_EQ(before.Differences(ctx), "");
}

// The values lie in reverse order of pushing: no saved value at depth 3, one with it at 2, the
// overlong text length at 1 and the function reference at 0. The last two are both refused as
// kWrongType, so a damaged inline function is not told apart from another kind of value.
TEST(Args, InlineFunctionsWithAndWithoutASavedValue) {
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(test::Raw(VAL_BLOB, BLOB_INLINE, test::InlinePayload(false))), kOk);
  ASSERT_EQ(engine.Run(test::Raw(VAL_BLOB, BLOB_INLINE, test::InlinePayload(true))), kOk);
  // A text length that passes the payload.
  ASSERT_EQ(engine.Run(test::Raw(VAL_BLOB, BLOB_INLINE, test::InlinePayload(false, 100))), kOk);
  ASSERT_EQ(engine.Run(test::FunctionReference()), kOk);
  InterpContext* ctx = engine.ctx();
  const test::StackSnapshot before(ctx);
  uint16_t* code = nullptr;
  char* text = nullptr;
  int textLength = 0;
  // A non-null start shows that the getter writes null when no value was saved.
  void* saved = reinterpret_cast<void*>(1);
  ASSERT_EQ(GetInlineFunctionArg(ctx, 3, &code, &text, &textLength, &saved), kOk);
  EXPECT_EQ(static_cast<void*>(code), static_cast<char*>(PayloadAtDepth(ctx, 3)) + 2);
  EXPECT_EQ(code[2], 13);
  EXPECT_EQ(textLength, 5);
  // The text is built from its pointer and length, so the check does not depend on a terminator
  // after it.
  EXPECT_EQ(std::string(text, textLength), "x + 1");
  EXPECT_EQ(saved, nullptr);

  ASSERT_EQ(GetInlineFunctionArg(ctx, 2, &code, &text, &textLength, &saved), kOk);
  // This is an ASSERT because the pointer is read further down, where three units are copied from
  // it.
  ASSERT_EQ(saved, static_cast<char*>(PayloadAtDepth(ctx, 2)) + 16);
  EXPECT_EQ(GetInlineFunctionArg(ctx, 1, &code, &text, &textLength, &saved), kWrongType);
  EXPECT_EQ(GetInlineFunctionArg(ctx, 0, &code, &text, &textLength, &saved), kWrongType);
  EXPECT_EQ(before.Differences(ctx), "");

  // The saved value is an image that pushes back as the scalar 5.
  std::vector<uint64_t> image(static_cast<uint64_t*>(saved), static_cast<uint64_t*>(saved) + 3);
  // The push reads from the copy, not through saved, which points into the same data stack that
  // the push writes to.
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return PushValueCopy(c, image.data()); }), kOk);
  double x = 0;
  // The context is asked of the engine again instead of using the pointer taken before the push.
  ASSERT_EQ(GetRealScalarArg(engine.ctx(), 0, &x), kOk);
  EXPECT_EQ(x, 5);
}

// The four tests exclude one another: at each depth at most one is true, and the structure passes
// none of them. A complex scalar counts as plain numeric, but a logical and a named-argument
// marker do not.
TEST(Args, KindTests) {
  test::TestEngine engine;
  for (const Build& build : {test::Scalar(1), test::Complex(1, 1), test::Text("s"),
                             test::Logicals({}, {1}), test::Marker(-20), test::Scalar(2),
                             test::StructOneField()})
    ASSERT_EQ(engine.Run(build), kOk);
  InterpContext* ctx = engine.ctx();
  // Depth:          struct scalar marker logical string complex scalar
  const bool plain[] = {false, true, false, false, false, true, true};
  // Like the other tables, this one is indexed by depth and so runs opposite to the order of
  // pushing: entry 0 is the structure, pushed last, and entry 6 the first scalar.
  const bool text[] = {false, false, false, false, true, false, false};
  const bool logical[] = {false, false, false, true, false, false, false};
  const bool marker[] = {false, false, true, false, false, false, false};
  for (int depth = 0; depth < 7; ++depth) {
    SCOPED_TRACE(depth);
    EXPECT_EQ(IsPlainNumeric(ctx, depth), plain[depth]);
    EXPECT_EQ(IsString(ctx, depth), text[depth]);
    EXPECT_EQ(IsLogical(ctx, depth), logical[depth]);
    EXPECT_EQ(IsNamedArgMarker(ctx, depth), marker[depth]);
  }
}

}  // namespace
}  // namespace oxe
