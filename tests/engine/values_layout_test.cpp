// Value layouts, addressing by depth, and the stack checker that later tests
// run after every operation. Values are written by hand here: the checker
// must accept every normal form and name the first fault of a broken one.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/context.h"
#include "engine/values/value_check.h"
#include "engine/values/values.h"
#include "support/test_host.h"
#include "support/value_test_support.h"

namespace oxe {
namespace {

// The tests lay values out as plain 32-bit words, so these offsets are fixed: flags, size and aux
// are an entry's first three words.
static_assert(offsetof(ValueEntry, flags) == 0 && offsetof(ValueEntry, size) == 4 &&
              offsetof(ValueEntry, aux) == 8);
// A list element has the same three words and then its name as the fourth, which makes its header
// 16 bytes, or 2 units.
static_assert(offsetof(ListElementHeader, name) == 12);
// The dimensions follow two words, the element code and the number of dimensions.
static_assert(offsetof(TypedArrayHeader, dims) == 8);

using test::Payload;

// Pushes a hand-laid value through the growth protocol.
void PushLaidOut(test::TestEngine& engine, int32_t flags, int32_t aux, const Payload& payload) {
  // RawPush stores the words as given, so broken values can be pushed as well as good ones. A
  // failed ASSERT leaves this helper only; the calling test goes on.
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return test::RawPush(c, flags, aux, payload); }),
            kOk);
}

TEST(ValueLayout, ElementWidthsAndKinds) {
  struct Row {
    int32_t code;
    int width;
    bool integer;
    bool complex;
  };
  // The width of a complex code is that of one part: 8 for complex double, not 16. The last two
  // rows are codes that name no element type, for which the width is 0 and both tests are false.
  const Row rows[] = {{ELEM_INT8, 1, true, false},    {ELEM_INT16, 2, true, false},
                      {ELEM_INT32, 4, true, false},   {ELEM_INT64, 8, true, false},
                      {ELEM_UINT8, 1, true, false},   {ELEM_UINT16, 2, true, false},
                      {ELEM_UINT32, 4, true, false},  {ELEM_UINT64, 8, true, false},
                      {ELEM_DOUBLE, 8, false, false}, {ELEM_DOUBLE_COMPLEX, 8, false, true},
                      {ELEM_SINGLE, 4, false, false}, {ELEM_SINGLE_COMPLEX, 4, false, true},
                      {3, 0, false, false},           {128, 0, false, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(ElementWidth(r.code), r.width);
    EXPECT_EQ(IsIntegerElementCode(r.code), r.integer);
    EXPECT_EQ(IsComplexElementCode(r.code), r.complex);
  }
  // The header is 2 + n words of 4 bytes, rounded up to units of 8. Three dimensions make 5 words
  // and so 3 units, the last word being padding; four make 6 words and fill the same 3 units.
  EXPECT_EQ(TypedHeaderUnits(2), 2);
  EXPECT_EQ(TypedHeaderUnits(3), 3);
  EXPECT_EQ(TypedHeaderUnits(4), 3);
  EXPECT_EQ(TypedHeaderUnits(5), 4);
  EXPECT_TRUE(IsPlainNumeric(VAL_REAL));
  EXPECT_TRUE(IsPlainNumeric(VAL_COMPLEX));
  EXPECT_FALSE(IsPlainNumeric(VAL_BLOB));
  EXPECT_TRUE(IsNamedMarker(VAL_NAMED));
  // The flags are compared as a whole: another bit beside VAL_NAMED makes the entry something
  // else.
  EXPECT_FALSE(IsNamedMarker(VAL_NAMED | VAL_BLOB));
}

TEST(ValueLayout, DepthAddressesEntriesAndPayloads) {
  test::TestEngine engine;
  // Taken before the first push, so that the payload of the deepest value can be checked against a
  // fixed start and not only against the top.
  const int base = engine.ctx()->dataUsed;
  PushLaidOut(engine, VAL_REAL, 1, Payload().Doubles({1}));
  PushLaidOut(engine, VAL_REAL, 1, Payload().Doubles({2}));
  PushLaidOut(engine, VAL_REAL, 1, Payload().Doubles({3}));
  // A payload is found by going back from the top over the sizes of the values above it. Three
  // scalars of one unit each put depth 2 three units below dataUsed.
  EXPECT_EQ(PayloadUnitAtDepth(engine.ctx(), 2), engine.ctx()->dataUsed - 3);
  EXPECT_EQ(PayloadUnitAtDepth(engine.ctx(), 2), base);
  EXPECT_EQ(*static_cast<double*>(PayloadAtDepth(engine.ctx(), 2)), 1.0);
  EXPECT_EQ(*static_cast<double*>(PayloadAtDepth(engine.ctx(), 0)), 3.0);
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 1)->aux, 1);
  // A complex 2x2 matrix: 8 units, the imaginary plane from double 4 on.
  PushLaidOut(engine, VAL_COMPLEX, 2, Payload().Doubles({1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->size, 8);
  // The real plane comes first as a whole, 4 doubles, so the first imaginary part is at index 4.
  // The parts are not interleaved.
  EXPECT_EQ(static_cast<double*>(PayloadAtDepth(engine.ctx(), 0))[4], 5.0);
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
}

// Normal forms the checker accepts.
TEST(ValueChecker, AcceptsEveryNormalForm) {
  test::TestEngine engine;
  PushLaidOut(engine, VAL_REAL, 0, Payload());                             // []
  PushLaidOut(engine, VAL_REAL, 3, Payload().Doubles({1, 2, 3, 4, 5, 6}));  // 2x3
  PushLaidOut(engine, VAL_COMPLEX, 1, Payload().Doubles({1, 2}));          // 1+2i
  PushLaidOut(engine, VAL_COMPLEX, 0, Payload());                          // complex []
  // 2x3 int8: header of two units, one unit of data.
  PushLaidOut(engine, VAL_BLOB, BLOB_ARRAY,
          Payload().Words({ELEM_INT8, 2, 2, 3}).Bytes({1, 2, 3, 4, 5, 6}));
  // 2x3x4 int16: three header units, the last word zero.
  {
    Payload p;
    p.Words({ELEM_INT16, 3, 2, 3, 4, 0});
    // Each element is written low byte first, the order the engine's int16 has in memory on a
    // little-endian machine.
    for (int i = 0; i < 24; ++i) p.Bytes({static_cast<uint8_t>(i), 0});
    PushLaidOut(engine, VAL_BLOB, BLOB_ARRAY, p);
    // Five header words and one zero word make 3 units; 24 elements of 2 bytes are 48 bytes, or 6
    // units.
    EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->size, 3 + 6);
  }
  // 2x3x2 doubles: a typed array of code 64, 3 + 12 units.
  {
    Payload p;
    // Doubles take this form only from three dimensions on. A 2-D one must be a plain matrix, and
    // the checker faults it as a typed array.
    p.Words({ELEM_DOUBLE, 3, 2, 3, 2, 0});
    for (int i = 0; i < 12; ++i) p.Doubles({double(i)});
    PushLaidOut(engine, VAL_BLOB, BLOB_ARRAY, p);
    EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->size, 15);
  }
  // Characters are 16-bit units, so 'h' and 'i' each bring a zero high byte. The last 4 bytes of
  // the unit are fill.
  PushLaidOut(engine, VAL_BLOB, BLOB_CHAR,
              Payload().Words({ELEM_UINT16, 2, 1, 2}).Bytes({'h', 0, 'i', 0}));
  PushLaidOut(engine, VAL_BLOB, BLOB_LOGICAL,
              Payload().Words({ELEM_UINT8, 2, 1, 3}).Bytes({1, 0, 1}));
  PushLaidOut(engine, VAL_BLOB, BLOB_NULL, Payload());
  PushLaidOut(engine, VAL_BLOB, BLOB_WORK, Payload().Bytes({9, 9, 9}));
  // A list of two scalars and a structure with one named field.
  PushLaidOut(engine, VAL_LIST, LIST_PLAIN,
          Payload().Element(0, 1, 1, 0).Doubles({1}).Element(0, 1, 1, 0).Doubles({2}));
  // A structure's fields need a name, so the element carries an identifier where the plain list
  // above has 0.
  PushLaidOut(engine, VAL_LIST, LIST_STRUCT,
              Payload().Element(0, 1, 1, engine.ctx()->idType).Doubles({7}));
  PushLaidOut(engine, VAL_LIST, LIST_PLAIN, Payload());  // empty list
  // A 2x2 cell of empty matrices: 13 units.
  PushLaidOut(engine, VAL_LIST, LIST_CELL,
          Payload()
              .Element(VAL_BLOB, 3, BLOB_ARRAY, 0)
              .Words({ELEM_INT32, 2, 1, 2, 2, 2})
              .Element(0, 0, 0, 0)
              .Element(0, 0, 0, 0)
              .Element(0, 0, 0, 0)
              .Element(0, 0, 0, 0));
  // The first element holds the dimensions: 2 header units and 3 units of int32 data. The four
  // empty matrices are bare headers of 2 units: 5 + 8 = 13.
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->size, 13);
  // A 1x2 structure array with one field: dimensions (1, 2) and field count 1.
  PushLaidOut(engine, VAL_LIST, LIST_STRUCT_ARRAY,
          Payload()
              .Element(VAL_BLOB, 4, BLOB_ARRAY, 0)
              .Words({ELEM_INT32, 2, 1, 3, 1, 2, 1, 0})
              .Element(0, 1, 1, engine.ctx()->idId)
              .Doubles({1})
              .Element(0, 1, 1, engine.ctx()->idId)
              .Doubles({2}));
  PushLaidOut(engine, VAL_VOID, 0, Payload());
  // A named marker has no payload; its aux holds the identifier. The scalar pushed next is an
  // entry of its own.
  PushLaidOut(engine, VAL_NAMED, engine.ctx()->idTol, Payload());
  PushLaidOut(engine, VAL_REAL, 1, Payload().Doubles({1e-6}));
  PushLaidOut(engine, VAL_RESUME, 17, Payload());
  // One check at the end covers every entry pushed and also that their sizes add up to the data in
  // use.
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
}

TEST(ValueChecker, NamesTheFirstFault) {
  struct Case {
    const char* what;
    int32_t flags;
    int32_t aux;
    Payload payload;
    int size;  // -1: the payload's own
    // A part of the expected report, so the rest of its wording may change without breaking the
    // test.
    const char* expect;
  };
  // Each row breaks one rule and keeps the rest of its value well formed, so the fault named is
  // the one meant. For example, 3 units cannot fill rows of 4 columns; a 1x1 int8 needs 2 + 1
  // units but is given 4; and an element claims 5 units where its list has 1 left.
  const Case cases[] = {
      {"rows not whole", VAL_REAL, 4, Payload().Doubles({1, 2, 3}), -1, "whole rows"},
      {"units without columns", VAL_REAL, 0, Payload().Doubles({1}), -1, "0 columns"},
      {"columns without rows", VAL_REAL, 2, Payload(), -1, "0 rows"},
      {"kept trailing singleton", VAL_BLOB, BLOB_ARRAY,
       Payload().Words({ELEM_INT8, 3, 2, 2, 1, 0}).Bytes({1, 2, 3, 4}), -1, "trailing"},
      {"nonzero header padding", VAL_BLOB, BLOB_ARRAY,
       Payload().Words({ELEM_INT8, 3, 2, 2, 2, 5}).Bytes({1, 2, 3, 4, 5, 6, 7, 8}), -1,
       "padding"},
      {"2-D double as typed array", VAL_BLOB, BLOB_ARRAY,
       Payload().Words({ELEM_DOUBLE, 2, 1, 1}).Doubles({1}), -1, "2-D double"},
      {"nonzero fill byte", VAL_BLOB, BLOB_ARRAY,
       Payload().Words({ELEM_UINT8, 2, 1, 3}).Bytes({1, 2, 3, 0, 0, 0, 0, 9}), -1, "fill byte"},
      {"logical element 2", VAL_BLOB, BLOB_LOGICAL,
       Payload().Words({ELEM_UINT8, 2, 1, 2}).Bytes({1, 2}), -1, "logical element"},
      {"char of the wrong code", VAL_BLOB, BLOB_CHAR,
       Payload().Words({ELEM_UINT8, 2, 1, 2}).Bytes({1, 2}), -1, "char array"},
      {"empty not 0x0", VAL_BLOB, BLOB_ARRAY, Payload().Words({ELEM_INT8, 2, 0, 3}), -1,
       "0x0"},
      {"too many units", VAL_BLOB, BLOB_ARRAY,
       Payload().Words({ELEM_INT8, 2, 1, 1}).Bytes({1}).Pad().Doubles({0}), -1, "needs"},
      {"structure field without a name", VAL_LIST, LIST_STRUCT,
       Payload().Element(0, 1, 1, 0).Doubles({7}), -1, "no name"},
      {"element passing its list", VAL_LIST, LIST_PLAIN,
       Payload().Element(0, 5, 1, 0).Doubles({7}), -1, "passes the list"},
      {"cell with too few elements", VAL_LIST, LIST_CELL,
       Payload().Element(VAL_BLOB, 3, BLOB_ARRAY, 0).Words({ELEM_INT32, 2, 1, 2, 1, 2})
           .Element(0, 0, 0, 0),
       -1, "element records"},
      {"null with a payload", VAL_BLOB, BLOB_NULL, Payload().Doubles({0}), -1, "null"},
      {"void with aux", VAL_VOID, 3, Payload(), -1, "void"},
      {"marker without a name", VAL_NAMED, 0, Payload(), -1, "identifier"},
      {"unknown flags", 3, 0, Payload(), -1, "flags"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestEngine engine;
      // A sound value lies beneath, so the checker has to pass over a good entry before it meets
      // the broken one.
      PushLaidOut(engine, VAL_REAL, 1, Payload().Doubles({1}));
    PushLaidOut(engine, c.flags, c.aux, c.payload);
    const std::string fault = CheckValueStacks(engine.ctx());
    EXPECT_NE(fault.find(c.expect), std::string::npos) << fault;
  }
}

TEST(ValueChecker, CatchesStacksThatDoNotAgree) {
  test::TestEngine engine;
  PushLaidOut(engine, VAL_REAL, 1, Payload().Doubles({1}));
  engine.ctx()->dataUsed += 1;  // a unit that no entry owns
  EXPECT_NE(CheckValueStacks(engine.ctx()).find("payloads cover"), std::string::npos);
  // Undone first, so that the second check meets a single fault.
  engine.ctx()->dataUsed -= 1;
  // typeTop counts words and an entry takes three, so one extra word cannot be an entry.
  engine.ctx()->typeTop += 1;  // a partial entry
  EXPECT_NE(CheckValueStacks(engine.ctx()).find("whole entries"), std::string::npos);
}

}  // namespace
}  // namespace oxe
