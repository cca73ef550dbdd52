// The integer-type, calendar and path-name builtins through the builtin
// harness (results replace the arguments, refusals leave the stacks byte for
// byte at every cut of the room), with their results read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/integer_calendar.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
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

using test::Row;

// The integer array at `depth` as signed or unsigned 64-bit words, with its
// element size and signedness.
struct IntegerResult {
  // Bytes per element: 1, 2, 4 or 8 in these tests.
  int size = 0;
  bool isUnsigned = false;
  std::vector<int32_t> dims;
  // One 64-bit word per element in storage order, so a single vector type can hold the results of
  // every integer class and be compared with ==.
  std::vector<uint64_t> words;  // sign-extended for signed classes
};

// Widens each element to 64 bits by copying its bytes and then extending the sign where the class
// is signed. An int8 of -128 and an int64 of -128 therefore give the same word, the one
// AsUnsigned(-128) gives.
IntegerResult ReadIntegers(InterpContext* ctx, int depth) {
  IntegerResult r;
  int ndims = 0, numel = 0, size = 0;
  int32_t dims[16];
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  EXPECT_EQ(GetIntegerArrayArg(ctx, depth, &ndims, dims, &numel, &size, &isUnsigned, &elements), kOk);
  r.size = size;
  r.isUnsigned = isUnsigned != 0;
  r.dims.assign(dims, dims + ndims);
  for (int i = 0; i < numel; ++i) {
    // Must start at zero, because the copy fills only the low `size` bytes and the rest would
    // otherwise be undefined.
    uint64_t w = 0;
    std::memcpy(&w, static_cast<unsigned char*>(elements) + i * size, size_t(size));
    // Fills the upper bits with ones when the element's own top bit is set. For an int8 of -128, w
    // is 0x80, w >> 7 is 1, and ones are added from bit 8 up, giving 0xFFFFFFFFFFFFFF80.
    // Eight-byte elements are left out: they are complete already, and a shift by 64 is undefined
    // in C++.
    if (!r.isUnsigned && size < 8 && (w >> (8 * size - 1)) != 0) w |= ~uint64_t{0} << (8 * size);
    r.words.push_back(w);
  }
  return r;
}

// Returns the elements in storage order without their shape, so callers that care about the number
// of fields check the vector's size.
std::vector<double> ReadDoubles(InterpContext* ctx, int depth) {
  int rows = 0, columns = 0;
  double* re = nullptr;
  EXPECT_EQ(GetRealMatrixArg(ctx, depth, &rows, &columns, &re, nullptr), kOk);
  return std::vector<double>(re, re + rows * columns);
}

// Narrows each 16-bit character to one byte, which is exact for the ASCII names and paths used
// here but not for other text.
std::string ReadText(InterpContext* ctx, int depth) {
  uint16_t* chars = nullptr;
  int length = 0;
  EXPECT_EQ(GetStringArg(ctx, depth, &chars, &length), kOk);
  std::string s;
  for (int i = 0; i < length; ++i) s += static_cast<char>(chars[i]);
  return s;
}

// The conversion is modulo 2^64, so -1 becomes the word with all bits set. Expected negative
// values written this way match the sign-extended words of ReadIntegers.
uint64_t AsUnsigned(int64_t v) { return static_cast<uint64_t>(v); }

// --- intmax and intmin ---------------------------------------------------------------

TEST(Intmax, LimitsOfEveryType) {
  struct Case {
    const char* type;  // null: no argument
    // 'a' asks for the largest value of the type, 'i' for the smallest.
    char selector;
    int size;
    bool isUnsigned;
    uint64_t value;
  };
  // The table pairs each type's limit with its width and signedness, since the result must itself
  // be of the named class. Without a type name the result is a signed 4-byte integer.
  const Case cases[] = {
      {nullptr, 'a', 4, false, AsUnsigned(2147483647)},
      {nullptr, 'i', 4, false, AsUnsigned(-2147483648LL)},
      {"", 'a', 4, false, AsUnsigned(2147483647)},
      {"uint8", 'a', 1, true, 255},
      {"uint8", 'i', 1, true, 0},
      {"int8", 'i', 1, false, AsUnsigned(-128)},
      {"int16", 'i', 2, false, AsUnsigned(-32768)},
      {"uint16", 'a', 2, true, 65535},
      {"uint32", 'a', 4, true, 4294967295u},
      {"uint64", 'a', 8, true, UINT64_MAX},
      {"uint64", 'i', 8, true, 0},
      {"int64", 'a', 8, false, AsUnsigned(INT64_MAX)},
      {"int64", 'i', 8, false, AsUnsigned(INT64_MIN)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type ? c.type : "(none)");
    std::vector<Build> args;
    // A null type pushes nothing, which makes n 0 and tests the call without arguments.
    if (c.type) args.push_back(Text(c.type));
    const int n = static_cast<int>(args.size());
    EXPECT_EQ(test::RunBuiltin(args, test::CallRecord(&IntmaxBuiltin, n, 1, c.selector), 1,
                               [&](InterpContext* ctx) {
                                 const IntegerResult r = ReadIntegers(ctx, 0);
                                 EXPECT_EQ(r.size, c.size);
                                 EXPECT_EQ(r.isUnsigned, c.isUnsigned);
                                 // Stops this check before words[0] is read if the result is not a
                                 // single element.
                                 ASSERT_EQ(r.words.size(), 1u);
                                 EXPECT_EQ(r.words[0], c.value);
                               }),
              kOk);
  }
}

// A type name must match whole and in lower case: neither a missing width, a changed case, nor an
// extra character before or after is accepted. A number fails earlier, as a wrong type rather than
// an unknown option.
TEST(Intmax, Refusals) {
  struct Case {
    const char* what;
    Build arg;
    int status;
  };
  const Case cases[] = {
      {"int", Text("int"), kUnknownOption},
      {"int12", Text("int12"), kUnknownOption},
      {"INT8", Text("INT8"), kUnknownOption},
      {"uuint8", Text("uuint8"), kUnknownOption},
      {"int8 and more", Text("int8x"), kUnknownOption},
      {"a number", Scalar(8), kWrongTypeBuiltin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(test::RunBuiltin({c.arg}, test::CallRecord(&IntmaxBuiltin, 1, 1, 'a')), c.status);
  }
}

// --- map2int ---------------------------------------------------------------------------

TEST(Map2int, MapsOntoTheWholeRange) {
  // NaN has no place in any range. The cases expect it to map to the smallest value, as an input
  // below the range does.
  const double nan = std::nan("");
  struct Case {
    const char* what;
    std::vector<Build> args;
    int size;
    bool isUnsigned;
    std::vector<uint64_t> values;
  };
  // The expected values follow one rule: the position (x - lo) / (hi - lo), limited to 0..1, is
  // scaled to the width of the type, its fraction dropped, and the type's smallest value added.
  // With bounds 10 and 20, 15 sits at 0.5, and 0.5 * 255 = 127.5 gives 127. For int8 the same 127
  // added to -128 gives -1. The 64-bit cases guard the top end, where the largest values are not
  // exact as doubles.
  const std::vector<Case> cases = {
      {"uint8 by default", {Row({0, 0.5, 1})}, 1, true, {0, 127, 255}},
      {"clamped int8", {Row({-1, nan, 2}), Scalar(0), Scalar(1), Text("int8")}, 1, false,
       {AsUnsigned(-128), AsUnsigned(-128), 127}},
      {"int8 middle", {Row({0.5}), Scalar(0), Scalar(1), Text("int8")}, 1, false, {AsUnsigned(-1)}},
      {"another range", {Row({10, 15, 20}), Scalar(10), Scalar(20)}, 1, true, {0, 127, 255}},
      {"uint16", {Row({0, 1}), Scalar(0), Scalar(1), Text("uint16")}, 2, true, {0, 65535}},
      {"int16", {Row({0, 1}), Scalar(0), Scalar(1), Text("int16")}, 2, false,
       {AsUnsigned(-32768), 32767}},
      {"uint32", {Row({0, 1}), Scalar(0), Scalar(1), Text("uint32")}, 4, true, {0, 4294967295u}},
      {"int32", {Row({0, 1}), Scalar(0), Scalar(1), Text("int32")}, 4, false,
       {AsUnsigned(-2147483648LL), 2147483647}},
      {"uint64 top", {Scalar(1), Scalar(0), Scalar(1), Text("uint64")}, 8, true, {UINT64_MAX}},
      {"uint64 three quarters", {Scalar(0.75), Scalar(0), Scalar(1), Text("uint64")}, 8, true,
       {uint64_t{3} << 62}},
      {"int64 bottom and top", {Row({0, 1}), Scalar(0), Scalar(1), Text("int64")}, 8, false,
       {AsUnsigned(INT64_MIN), AsUnsigned(INT64_MAX)}},
      {"int64 middle", {Scalar(0.5), Scalar(0), Scalar(1), Text("int64")}, 8, false, {0}},
      // No range to map from: the smallest value, never a failure.
      {"hi equal to lo", {Row({-1, 3, 5}), Scalar(3), Scalar(3)}, 1, true, {0, 0, 0}},
      {"hi equal to lo, int8", {Row({3}), Scalar(3), Scalar(3), Text("int8")}, 1, false,
       {AsUnsigned(-128)}},
      {"hi equal to lo, uint64", {Row({3}), Scalar(3), Scalar(3), Text("uint64")}, 8, true, {0}},
      {"hi below lo", {Row({0, 1, 2}), Scalar(2), Scalar(0), Text("int16")}, 2, false,
       {AsUnsigned(-32768), AsUnsigned(-32768), AsUnsigned(-32768)}},
      {"empty", {Matrix(0, 0, {})}, 1, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The count decides which defaults apply: with one argument the range is 0 to 1, and with up
    // to three the type is uint8.
    const int n = static_cast<int>(c.args.size());
    EXPECT_EQ(test::RunBuiltin(c.args, test::CallRecord(&Map2intBuiltin, n, 1), 1,
                               [&](InterpContext* ctx) {
                                 const IntegerResult r = ReadIntegers(ctx, 0);
                                 EXPECT_EQ(r.size, c.size);
                                 EXPECT_EQ(r.isUnsigned, c.isUnsigned);
                                 // Compares the whole vector, so the number of elements is checked
                                 // as well. The empty matrix must give no words at all.
                                 EXPECT_EQ(r.words, c.values);
                               }),
              kOk);
  }
}

// All three dimensions must survive, not just the element count. The values also show the
// truncation: 0.25 * 255 = 63.75 becomes 63.
TEST(Map2int, KeepsTheShape) {
  EXPECT_EQ(test::RunBuiltin({test::Doubles({2, 1, 2}, {0, 1, 0.5, 0.25})},
                             test::CallRecord(&Map2intBuiltin, 1, 1), 1,
                             [](InterpContext* ctx) {
                               const IntegerResult r = ReadIntegers(ctx, 0);
                               EXPECT_EQ(r.dims, (std::vector<int32_t>{2, 1, 2}));
                               EXPECT_EQ(r.words, (std::vector<uint64_t>{0, 255, 127, 63}));
                             }),
            kOk);
}

TEST(Map2int, Refusals) {
  struct Case {
    const char* what;
    std::vector<Build> args;
    int status;
  };
  // The bounds come as a pair, so a lower bound without an upper one counts as too few arguments.
  // The type name follows the same strict spelling as in intmax, and the values to map must be
  // real numbers.
  const std::vector<Case> cases = {
      {"type in capitals", {Row({1}), Scalar(0), Scalar(1), Text("UINT8")}, kUnknownOption},
      {"unknown type", {Row({1}), Scalar(0), Scalar(1), Text("int128")}, kUnknownOption},
      {"two arguments", {Row({1}), Scalar(0)}, kTooFewArgin},
      {"a string to map", {Text("a")}, kWrongTypeBuiltin},
      {"complex", {Matrix(1, 1, {1}, {1})}, kWrongTypeBuiltin},
      {"a bound that is no scalar", {Row({1}), Row({0, 1}), Scalar(1)}, kWrongTypeBuiltin},
      {"a type that is no string", {Row({1}), Scalar(0), Scalar(1), Scalar(8)}, kWrongTypeBuiltin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(c.args.size());
    EXPECT_EQ(test::RunBuiltin(c.args, test::CallRecord(&Map2intBuiltin, n, 1)), c.status);
  }
}

// --- Calendar ---------------------------------------------------------------------------

TEST(Cal2julian, DatesToJulianDates) {
  struct Case {
    const char* what;
    std::vector<Build> args;
    double jd;
  };
  // Julian dates change at noon, so midnight falls on .5 and 18:00 is a quarter day past the whole
  // number. 43.2 seconds are 43.2 / 86400 = 0.0005 of a day. The two dates of October 1582 lie 11
  // days apart, 2299160.5 - 2299149.5, which shows that no days are skipped between them.
  const std::vector<Case> cases = {
      {"noon of 1 January 2000", {Scalar(2000), Scalar(1), Scalar(1), Scalar(12)}, 2451545},
      {"midnight, as a vector", {Row({2000, 1, 1})}, 2451544.5},
      {"a month's fraction truncated", {Row({2000, 1.5, 1})}, 2451544.5},
      {"day defaults to 1", {Scalar(2000), Scalar(1)}, 2451544.5},
      {"all six", {Scalar(2000), Scalar(1), Scalar(1), Scalar(18), Scalar(0), Scalar(0)}, 2451545.25},
      {"seconds with a fraction", {Row({2000, 1, 1, 12, 0, 43.2})}, 2451545.0005},
      {"a leap day", {Row({2000, 2, 29})}, 2451603.5},
      {"the Gregorian start, proleptic", {Row({1582, 10, 15})}, 2299160.5},
      {"before it, still Gregorian", {Row({1582, 10, 4})}, 2299149.5},
      {"year 0", {Row({0, 1, 1})}, 1721059.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A date given as a vector is one argument, while the same date given as scalars is two to
    // six.
    const int n = static_cast<int>(c.args.size());
    EXPECT_EQ(test::RunBuiltin(c.args, test::CallRecord(&Cal2julianBuiltin, n, 1), 1,
                               [&](InterpContext* ctx) {
                                 const std::vector<double> v = ReadDoubles(ctx, 0);
                                 ASSERT_EQ(v.size(), 1u);
                                 // Doubles of this size are about 4.7e-10 apart, so the tolerance
                                 // allows roughly two steps of rounding.
                                 EXPECT_NEAR(v[0], c.jd, 1e-9);
                               }),
              kOk);
  }
}

// The two input forms have rules of their own. Separate scalars must be whole in the month,
// although the same fraction in a vector is truncated in the test above. A vector must not be as
// short as two elements or as long as seven.
TEST(Cal2julian, Refusals) {
  struct Case {
    const char* what;
    std::vector<Build> args;
    int status;
  };
  const std::vector<Case> cases = {
      {"a month with a fraction", {Scalar(2000), Scalar(1.5)}, kNonIntArg},
      {"a vector among scalars", {Scalar(2000), Row({1, 2})}, kNonScalarArg},
      {"seven elements", {Row({2000, 1, 1, 0, 0, 0, 0})}, kBadSize},
      {"two elements", {Row({2000, 1})}, kBadSize},
      {"a string", {Text("2000")}, kWrongTypeBuiltin},
      {"an object", {test::NativeObject()}, kWrongTypeBuiltin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(c.args.size());
    EXPECT_EQ(test::RunBuiltin(c.args, test::CallRecord(&Cal2julianBuiltin, n, 1)), c.status);
  }
}

// With one output the builtin returns all six fields in one vector: year, month, day, hour,
// minute, second. The cases near midnight and near a full minute check that rounding the seconds
// carries into the larger fields.
TEST(Julian2cal, JulianDatesToDates) {
  struct Case {
    double jd;
    std::vector<double> fields;
  };
  const Case cases[] = {
      {2451545, {2000, 1, 1, 12, 0, 0}},
      {2451544.5, {2000, 1, 1, 0, 0, 0}},
      {2451545.25, {2000, 1, 1, 18, 0, 0}},
      {2451603.5, {2000, 2, 29, 0, 0, 0}},
      {2299160.5, {1582, 10, 15, 0, 0, 0}},
      {1721059.5, {0, 1, 1, 0, 0, 0}},
      // The last representable instant before midnight rounds up into the
      // next date, never to a second of 60.
      {std::nextafter(2451545.5, 0.0), {2000, 1, 2, 0, 0, 0}},
      // Just below a full minute: carried into the minute.
      {2451545 + (60 - 0.00002) / 86400, {2000, 1, 1, 12, 1, 0}},
      {2451545 + 90.5 / 86400, {2000, 1, 1, 12, 1, 30.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jd);
    EXPECT_EQ(test::RunBuiltin({Scalar(c.jd)}, test::CallRecord(&Julian2calBuiltin, 1, 1), 1,
                               [&](InterpContext* ctx) {
                                 const std::vector<double> v = ReadDoubles(ctx, 0);
                                 ASSERT_EQ(v.size(), 6u);
                                 // The first five fields must be exact whole numbers. A double
                                 // near 2451545 resolves only about 40 microseconds of a day, so
                                 // 30.5 seconds within 1e-9 is reached only because the seconds
                                 // are rounded.
                                 for (int k = 0; k < 5; ++k) EXPECT_EQ(v[k], c.fields[k]) << k;
                                 EXPECT_NEAR(v[5], c.fields[5], 1e-9);
                               }),
              kOk);
  }
}

// Feeds the six-element vector of one builtin straight into the other as its only argument, so the
// two must agree on the order and meaning of the fields.
TEST(Julian2cal, RoundTripsThroughCal2julian) {
  // The step is not a whole number of days, so the 32 dates also fall at different times of day.
  for (double jd = 2400000.5; jd < 2500000; jd += 3131.37) {
    SCOPED_TRACE(jd);
    test::TestEngine engine;
    InterpContext* ctx = engine.ctx();
    ASSERT_EQ(engine.Run(Scalar(jd)), kOk);
    // Leaves its vector in place of the scalar, which is where the next call finds its argument.
    ASSERT_EQ(Julian2calBuiltin(ctx, 1, 1, 0), kOk);
    ASSERT_EQ(Cal2julianBuiltin(ctx, 1, 1, 0), kOk);
    double back = 0;
    ASSERT_EQ(GetRealScalarArg(ctx, 0, &back), kOk);
    // The first term allows a tenth of a millisecond for the rounding of the seconds, converted to
    // days. The second covers the spacing of doubles at this size.
    EXPECT_NEAR(back, jd, 0.0001 / 86400 + 1e-9);
  }
}

// More than one output gives separate scalars instead of the vector, with the year at depth 0 and
// later fields deeper.
TEST(Julian2cal, SeparateOutputsFirstOnTop) {
  EXPECT_EQ(test::RunBuiltin({Scalar(2451545.25)}, test::CallRecord(&Julian2calBuiltin, 1, 3), 3,
                             [](InterpContext* ctx) {
                               double year = 0, month = 0, day = 0;
                               EXPECT_EQ(GetRealScalarArg(ctx, 0, &year), kOk);
                               EXPECT_EQ(GetRealScalarArg(ctx, 1, &month), kOk);
                               EXPECT_EQ(GetRealScalarArg(ctx, 2, &day), kOk);
                               EXPECT_EQ(year, 2000);
                               EXPECT_EQ(month, 1);
                               EXPECT_EQ(day, 1);
                             }),
            kOk);
  // With all six outputs the hour is the fourth, hence depth 3. A quarter day after noon is 18:00.
  EXPECT_EQ(test::RunBuiltin({Scalar(2451545.25)}, test::CallRecord(&Julian2calBuiltin, 1, 6), 6,
                             [](InterpContext* ctx) {
                               double hour = 0;
                               EXPECT_EQ(GetRealScalarArg(ctx, 3, &hour), kOk);
                               EXPECT_EQ(hour, 18);
                             }),
            kOk);
}

TEST(Julian2cal, Refusals) {
  // One call converts one date, so even a row of two numbers is refused.
  EXPECT_EQ(test::RunBuiltin({Row({1, 2})}, test::CallRecord(&Julian2calBuiltin, 1, 1)),
            kWrongTypeBuiltin);
  EXPECT_EQ(test::RunBuiltin({Text("a")}, test::CallRecord(&Julian2calBuiltin, 1, 1)),
            kWrongTypeBuiltin);
  // There are only six fields to return. Asking for a seventh output is refused with the same
  // status as too many inputs.
  EXPECT_EQ(test::RunBuiltin({Scalar(1)}, test::CallRecord(&Julian2calBuiltin, 1, 7)),
            kTooManyArgin);
  // Dates beyond any calendar give NaN fields rather than overflowing.
  EXPECT_EQ(test::RunBuiltin({Scalar(std::nan(""))}, test::CallRecord(&Julian2calBuiltin, 1, 1), 1,
                             [](InterpContext* ctx) {
                               for (double f : ReadDoubles(ctx, 0)) EXPECT_TRUE(std::isnan(f));
                             }),
            kOk);
  // Only the status matters here: a finite date this far out must be accepted as well.
  EXPECT_EQ(test::RunBuiltin({Scalar(1e300)}, test::CallRecord(&Julian2calBuiltin, 1, 1)), kOk);
}

// --- Path names -------------------------------------------------------------------------

TEST(PathNames, Join) {
  struct Case {
    std::vector<std::string> parts;
    const char* joined;
  };
  // A backslash is put between two parts unless the left one already ends in a separator of either
  // kind. "a" and "b/" give "a\b/", and "c" then follows directly. The existing slash is kept as
  // it is, not turned into a backslash.
  const Case cases[] = {
      {{"a", "b/", "", "c"}, "a\\b/c"},
      {{"a\\", "b"}, "a\\b"},
      {{"a", "b", "c"}, "a\\b\\c"},
      {{"a"}, "a"},
      {{"a", ""}, "a\\"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.joined);
    std::vector<Build> args;
    for (const std::string& p : c.parts) args.push_back(Text(p));
    const int n = static_cast<int>(args.size());
    EXPECT_EQ(test::RunBuiltin(args, test::CallRecord(&JoinPathParts, n, 1), 1,
                               [&](InterpContext* ctx) { EXPECT_EQ(ReadText(ctx, 0), c.joined); }),
              kOk);
  }
  // A part that is not text is refused even when the part before it is valid.
  EXPECT_EQ(test::RunBuiltin({Text("a"), Scalar(1)}, test::CallRecord(&JoinPathParts, 2, 1)),
            kWrongTypeBuiltin);
}

TEST(PathNames, Split) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
  };
  // The folder keeps its last separator, so the three pieces put together give the path again. The
  // extension starts at the last dot of the name: "file.tar.gz" splits into "file.tar" and ".gz".
  // A dot that begins the name, or one inside the folder, starts no extension.
  const Case cases[] = {
      {"dir\\file.tar.gz", "dir\\", "file.tar", ".gz"},
      {"dir/.profile", "dir/", ".profile", ""},
      {"file", "", "file", ""},
      {"a.b\\c", "a.b\\", "c", ""},
      {"c:\\x\\y.", "c:\\x\\", "y", "."},
      {"dir\\", "dir\\", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // With three outputs the folder is on top, then the name, then the extension.
    EXPECT_EQ(test::RunBuiltin({Text(c.path)}, test::CallRecord(&SplitPathName, 1, 3), 3,
                               [&](InterpContext* ctx) {
                                 EXPECT_EQ(ReadText(ctx, 0), c.folder);
                                 EXPECT_EQ(ReadText(ctx, 1), c.name);
                                 EXPECT_EQ(ReadText(ctx, 2), c.extension);
                               }),
              kOk);
    // With one output only the folder is returned, and it must equal the first of the three.
    EXPECT_EQ(test::RunBuiltin({Text(c.path)}, test::CallRecord(&SplitPathName, 1, 1), 1,
                               [&](InterpContext* ctx) { EXPECT_EQ(ReadText(ctx, 0), c.folder); }),
              kOk);
  }
  EXPECT_EQ(test::RunBuiltin({Scalar(1)}, test::CallRecord(&SplitPathName, 1, 1)),
            kWrongTypeBuiltin);
}

// The expected text is a single backslash, the same separator that the Join cases insert between
// parts.
TEST(PathNames, Separator) {
  EXPECT_EQ(test::RunBuiltin({}, test::CallRecord(&GetPathSeparator, 0, 1), 1,
                             [](InterpContext* ctx) { EXPECT_EQ(ReadText(ctx, 0), "\\"); }),
            kOk);
}

}  // namespace
}  // namespace oxe
