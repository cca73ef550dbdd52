// Lists, structures, cells and structure arrays built from values on the
// stack; their shapes, elements and fields; blobs and native objects; and the
// transposition of the top value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/transpose.h"
#include "engine/values/value_check.h"
#include "engine/values/values.h"
#include "support/test_host.h"
#include "support/value_builders.h"
#include "support/value_test_support.h"

namespace oxe {
namespace {

using test::Build;
using test::TestEngine;

// Runs each build in turn with the growth protocol; fails the test on error.
void Push(TestEngine& engine, std::initializer_list<Build> builds) {
  // ASSERT_EQ returns from the function it stands in, so this helper returns void, and a failing
  // build skips the remaining ones but does not end the calling test.
  for (const Build& b : builds) ASSERT_EQ(engine.Run(b), kOk);
}

// Copies the record out of the raw payload bytes, so the caller can pass any byte offset without
// forming a typed pointer into the list.
ListElementHeader HeaderAt(const void* at) {
  ListElementHeader h;
  std::memcpy(&h, at, sizeof h);
  return h;
}

// Reads the first eight payload bytes as a double, so the top value must hold at least one real
// element.
double TopPayloadDouble(InterpContext* ctx) {
  return *static_cast<double*>(PayloadAtDepth(ctx, 0));
}

// Appending values to a list and taking them out again leaves the stacks as
// they were, byte for byte; elements appended earlier stay.
TEST(TakeLastElements, UndoesAnAppend) {
  TestEngine engine;
  // The first MakeList packs the 7, leaving a list of one element. The text, the scalar and the
  // empty matrix above it cover three payload sizes, one of them zero.
  Push(engine, {test::Scalar(7), [](InterpContext* c) { return MakeList(c, 1, false, nullptr, 0); },
                test::Text("abc"), test::Scalar(2), [](InterpContext* c) { return PushEmptyMatrix(c); }});
  InterpContext* ctx = engine.ctx();
  // Both heights and both stack contents are copied before the append, because the append and its
  // undo rewrite the same memory in place.
  const int32_t top = ctx->typeTop, used = ctx->dataUsed;
  const std::vector<int32_t> types(TypeStack(ctx), TypeStack(ctx) + top);
  const std::vector<uint64_t> data(reinterpret_cast<uint64_t*>(DataStack(ctx)),
                                   reinterpret_cast<uint64_t*>(DataStack(ctx)) + used);
  ASSERT_EQ(MakeList(ctx, 3, true, nullptr, 0), kOk);
  // The three appended values lose their own entries; only the list's entry and whatever lies
  // below it remain.
  EXPECT_EQ(ctx->typeTop, top - 3 * kEntryWords);
  ASSERT_EQ(TakeLastElements(ctx, 3), kOk);
  EXPECT_EQ(ctx->typeTop, top);
  // Equal data use shows that the headers added by the append are gone again, not just that the
  // entries are back.
  EXPECT_EQ(ctx->dataUsed, used);
  EXPECT_EQ(std::vector<int32_t>(TypeStack(ctx), TypeStack(ctx) + top), types);
  EXPECT_EQ(std::vector<uint64_t>(reinterpret_cast<uint64_t*>(DataStack(ctx)),
                                  reinterpret_cast<uint64_t*>(DataStack(ctx)) + used),
            data);
  // More than the list holds: refused, nothing changed.
  DeleteValues(ctx, 0, 3);
  // The entry is copied by value. A pointer would show the same memory after the refused call, and
  // the size comparison could never fail.
  const ValueEntry list = *EntryAtDepth(ctx, 0);
  // The list is back to its single element, the 7, so asking for two must fail and leave its size
  // alone.
  EXPECT_EQ(TakeLastElements(ctx, 2), kBadArg);
  EXPECT_EQ(EntryAtDepth(ctx, 0)->size, list.size);
  EXPECT_EQ(ctx->typeTop, top - 3 * kEntryWords);
}

// An element reached by the offset of its record.
TEST(PushElementAt, CopiesTheRecordsValue) {
  TestEngine engine;
  Push(engine, {test::Scalar(1), test::Scalar(2),
                [](InterpContext* c) { return MakeList(c, 2, false, nullptr, 0); }});
  InterpContext* ctx = engine.ctx();
  // The second record follows the first (2 header units and 1 unit).
  ASSERT_EQ(PushElementAt(ctx, 0, 3), kOk);
  EXPECT_EQ(TopPayloadDouble(ctx), 2);
  // The first push put a copy on top, so the list is now at depth 1. Offset 0 is the first record,
  // which holds the 1.
  ASSERT_EQ(PushElementAt(ctx, 1, 0), kOk);
  EXPECT_EQ(TopPayloadDouble(ctx), 1);
}

TEST(MakeList, PacksValuesInStackOrder) {
  TestEngine engine;
  Push(engine, {test::Scalar(1), test::Text("a"), [](InterpContext* c) { return PushEmptyMatrix(c); }});
  // The three values leave the stack as the list takes them in. The deepest becomes the first
  // element, so the records read scalar, text, empty matrix.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return MakeList(c, 3, false, nullptr, 0); }), kOk);
  InterpContext* ctx = engine.ctx();
  const ValueEntry* e = EntryAtDepth(ctx, 0);
  EXPECT_EQ(e->flags, VAL_LIST);
  EXPECT_EQ(e->aux, LIST_PLAIN);
  EXPECT_EQ(e->size, 10);  // 1 + 3 + 0 units and three 2-unit headers
  // Offsets here are in bytes and sizes in 8-byte units. Record one has its header at 0 and its
  // payload at 16. Record two starts at 16 + 8 = 24, and with a 3-unit payload it ends at 24 + 16
  // + 24 = 64, where record three starts.
  const auto* p = static_cast<const unsigned char*>(PayloadAtDepth(ctx, 0));
  EXPECT_EQ(HeaderAt(p).size, 1);
  double first;
  std::memcpy(&first, p + 16, 8);
  EXPECT_EQ(first, 1.0);
  EXPECT_EQ(HeaderAt(p + 24).aux, BLOB_CHAR);
  EXPECT_EQ(HeaderAt(p + 24).size, 3);
  // An empty matrix still takes a header, with size 0 and no payload after it.
  EXPECT_EQ(HeaderAt(p + 64).size, 0);
  EXPECT_EQ(CheckValueStacks(ctx), "");

  ListShape shape;
  // A plain list passes the 'c' filter and reports itself as one row: a single dimension, yet
  // dims[0] is 1 and dims[1] is the element count. The 's' filter below refuses the same value.
  ASSERT_EQ(GetListShapeArg(ctx, 0, 'c', &shape), kOk);
  EXPECT_EQ(shape.ndims, 1);
  EXPECT_EQ(shape.dims[0], 1);
  EXPECT_EQ(shape.dims[1], 3);
  EXPECT_EQ(shape.numel, 3);
  EXPECT_EQ(GetListShapeArg(ctx, 0, 's', &shape), kWrongType);
}

TEST(MakeList, NamedFieldsAndAppending) {
  TestEngine engine;
  Push(engine, {test::Scalar(5)});
  ASSERT_EQ(engine.Run([](InterpContext* c) { return MakeList(c, 1, false, "x", 1); }), kOk);
  Push(engine, {test::Scalar(6)});
  // A length of -1 has the name measured up to its terminating zero, while 1 gives the length
  // outright. This call appends the 6 to the structure lying just below it.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return MakeList(c, 1, true, "y", -1); }), kOk);
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(EntryAtDepth(ctx, 0)->aux, LIST_STRUCT);
  const int y = FindIdentifier(ctx, "y", -1);
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return PushStructField(c, 0, y); }), kOk);
  EXPECT_EQ(TopPayloadDouble(engine.ctx()), 6.0);
  // Run may grow the stacks, so the context is fetched again after it instead of reusing a pointer
  // taken before. The tests follow this pattern throughout.
  ctx = engine.ctx();
  DeleteValues(ctx, 0, 1);
  const char* text = nullptr;
  int length = 0;
  // Field numbers start at 1 and follow the order of insertion: 1 is x and 2 is y, so 3 is out of
  // range.
  ASSERT_EQ(GetStructFieldName(ctx, 0, 1, &text, &length), kOk);
  EXPECT_EQ(std::string(text, length), "x");
  EXPECT_EQ(GetStructFieldName(ctx, 0, 3, &text, &length), kIndexOutOfRange);
  EXPECT_EQ(CheckValueStacks(ctx), "");

  // Appending to something that is not a list drops the values.
  const int top = ctx->typeTop;
  Push(engine, {test::Scalar(1), test::Scalar(2)});
  ctx = engine.ctx();
  EXPECT_EQ(MakeList(ctx, 1, true, "z", 1), kBadArg);  // the 2 is gone, the 1 stays
  EXPECT_EQ(ctx->typeTop, top + 3);
  // Zero values: appending changes nothing; an empty name makes a structure.
  EXPECT_EQ(MakeList(ctx, 0, true, nullptr, 0), kOk);
  EXPECT_EQ(ctx->typeTop, top + 3);
  // The name decides the kind of list. An empty but non-null name gives a structure with no
  // fields, where a null name would give a plain list.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return MakeList(c, 0, false, "", 0); }), kOk);
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->aux, LIST_STRUCT);
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->size, 0);
  // A name too long is refused before anything moves.
  const test::StackSnapshot before(engine.ctx());
  // The name has 33 characters. The call is made directly and compared with a snapshot, since a
  // refusal here must keep the value on the stack, unlike the failed append above.
  EXPECT_EQ(MakeList(engine.ctx(), 1, false, std::string(33, 'n').c_str(), -1), kNameTooLong);
  EXPECT_EQ(before.Differences(engine.ctx()), "");
}

TEST(MakeList, RefusalsLeaveTheStacksUnchanged) {
  TestEngine engine;
  Push(engine, {test::Scalar(1), test::Scalar(2)});
  test::LimitRoom(engine, 3, 3);  // room for one entry, not for 2 headers of 2 units
  const test::StackSnapshot before(engine.ctx());
  // Two headers need 4 units and only 3 are free. MakeList is called directly because Run would
  // answer the overflow by growing the stacks, and the refusal would not be seen.
  EXPECT_EQ(MakeList(engine.ctx(), 2, false, nullptr, 0), kDataOverflow);
  EXPECT_EQ(before.Differences(engine.ctx()), "");
}

TEST(AppendStructField, MovesTheTopValueIntoTheStructure) {
  TestEngine engine;
  const int a = test::InternedId(engine, "a");
  Push(engine, {[](InterpContext* c) { return PushEmptyStruct(c); }, test::Text("hi")});
  // The structure must lie directly below the value to be moved in. The value's entry disappears
  // and the structure is on top again.
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return AppendStructField(c, a); }), kOk);
  InterpContext* ctx = engine.ctx();
  // The field costs a 2-unit header plus the 3 units of the two-character text.
  EXPECT_EQ(EntryAtDepth(ctx, 0)->size, 2 + 3);
  EXPECT_EQ(CheckValueStacks(ctx), "");
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return PushStructField(c, 0, a); }), kOk);
  EXPECT_TRUE(IsString(engine.ctx(), 0));
  // The pushed field value is on top, so the structure is at depth 1. An identifier it lacks and
  // the identifier 0 both give kUndefinedField, while depth 0 holds a string and gives kWrongType.
  EXPECT_EQ(PushStructField(engine.ctx(), 1, test::InternedId(engine, "nope")), kUndefinedField);
  EXPECT_EQ(PushStructField(engine.ctx(), 1, 0), kUndefinedField);
  EXPECT_EQ(PushStructField(engine.ctx(), 0, a), kWrongType);
}

TEST(PushCellArray, ShapesAndSizes) {
  struct Case {
    std::vector<int32_t> dims;
    bool null;
    int ndims, d0, d1, numel, size;
  };
  // Each size is the dimensions, two 32-bit numbers to a unit, plus 4 fixed units, plus a 2-unit
  // header per empty cell. A single dimension n means n by n, so {3} gives 9 cells and 1 + 4 + 18
  // = 23. Trailing ones are dropped, so {2, 3, 1, 1} has two dimensions; the inner 1 of {2, 1, 2}
  // stays, and its three dimensions round up to 2 units.
  const Case cases[] = {
      {{3}, false, 2, 3, 3, 9, 1 + 4 + 18},
      {{2, 0}, false, 2, 0, 0, 0, 5},
      {{}, true, 2, 0, 0, 0, 5},
      {{2, 3, 1, 1}, false, 2, 2, 3, 6, 1 + 4 + 12},
      {{2, 1, 2}, false, 3, 2, 1, 4, 2 + 4 + 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TestEngine engine;
    ASSERT_EQ(engine.Run([&](InterpContext* x) {
                // The null case passes a count of 0 with a null pointer and yields a 0 by 0 cell
                // array.
                return PushCellArray(x, static_cast<int>(c.dims.size()),
                                     c.null ? nullptr : c.dims.data());
              }),
              kOk);
    InterpContext* ctx = engine.ctx();
    EXPECT_EQ(EntryAtDepth(ctx, 0)->size, c.size);
    int ndims = 0, numel = -1;
    int32_t dims[16];
    ASSERT_EQ(GetCellShapeArg(ctx, 0, &ndims, dims, &numel, nullptr), kOk);
    EXPECT_EQ(ndims, c.ndims);
    EXPECT_EQ(dims[0], c.d0);
    EXPECT_EQ(dims[1], c.d1);
    EXPECT_EQ(numel, c.numel);
    EXPECT_EQ(CheckValueStacks(ctx), "");
  }
}

TEST(SetListDims, ListsBecomeCellsAndStructuresStructureArrays) {
  TestEngine engine;
  Push(engine, {test::Scalar(1), test::Scalar(2), test::Scalar(3)});
  ASSERT_EQ(engine.Run([](InterpContext* c) { return MakeList(c, 3, false, nullptr, 0); }), kOk);
  const int32_t row[2] = {1, 3};
  // The three elements take 3 * (2 + 1) = 9 units. Becoming a 1 by 3 cell array adds 5 units in
  // front: 4 fixed ones and 1 for the two dimensions.
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return SetListDims(c, 2, row); }), kOk);
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(EntryAtDepth(ctx, 0)->aux, LIST_CELL);
  EXPECT_EQ(EntryAtDepth(ctx, 0)->size, 9 + 5);
  EXPECT_EQ(CheckValueStacks(ctx), "");
  // Zero dimensions take the shape record away again, so the list is plain and back to 9 units.
  ASSERT_EQ(SetListDims(ctx, 0, nullptr), kOk);
  EXPECT_EQ(EntryAtDepth(ctx, 0)->aux, LIST_PLAIN);
  EXPECT_EQ(EntryAtDepth(ctx, 0)->size, 9);
  const int32_t many[17] = {};
  // Seventeen dimensions are refused; the shape buffers in these tests hold 16.
  EXPECT_EQ(SetListDims(ctx, 17, many), kOutOfRangeArg);

  // A structure with fields a, b becomes a 1x1 structure array: 1, 1, 2.
  Push(engine, {test::Scalar(1), test::Scalar(2)});
  ASSERT_EQ(engine.Run([](InterpContext* c) { return MakeList(c, 1, false, "a", 1); }), kOk);
  // Deletes the leftover scalar 1 at depth 1 and keeps the structure built from the 2 on top. The
  // structure under test is a separate one, built next from the 9 and the 8.
  DeleteValues(engine.ctx(), 1, 1);
  Push(engine, {test::Scalar(9)});
  ASSERT_EQ(engine.Run([](InterpContext* c) { return MakeList(c, 1, false, "a", 1); }), kOk);
  Push(engine, {test::Scalar(8)});
  ASSERT_EQ(engine.Run([](InterpContext* c) { return MakeList(c, 1, true, "b", 1); }), kOk);
  const int before = EntryAtDepth(engine.ctx(), 0)->size;
  const int32_t one[2] = {1, 1};
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return SetListDims(c, 2, one); }), kOk);
  ctx = engine.ctx();
  EXPECT_EQ(EntryAtDepth(ctx, 0)->aux, LIST_STRUCT_ARRAY);
  // The shape record holds three numbers here, 12 bytes rounded up to 2 units, plus the 4 fixed
  // units.
  EXPECT_EQ(EntryAtDepth(ctx, 0)->size, before + 6);
  // The 4 fixed units are 32 bytes, so the numbers start there. The field count follows the two
  // dimensions.
  const auto* dims = reinterpret_cast<const int32_t*>(
      static_cast<const unsigned char*>(PayloadAtDepth(ctx, 0)) + 32);
  EXPECT_EQ(dims[0], 1);
  EXPECT_EQ(dims[1], 1);
  EXPECT_EQ(dims[2], 2);
  ListShape shape;
  ASSERT_EQ(GetListShapeArg(ctx, 0, '?', &shape), kOk);
  EXPECT_EQ(shape.numel, 1);
  EXPECT_EQ(shape.fieldCount, 2);
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

TEST(PushListElement, ElementsGroupsAndRange) {
  TestEngine engine;
  Push(engine, {test::StructArray1x2()});
  // Element numbers start at 1. An element of a structure array is gathered from all its fields
  // and pushed as a plain structure.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushListElement(c, 0, 2); }), kOk);
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(EntryAtDepth(ctx, 0)->aux, LIST_STRUCT);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushStructField(c, 0, test::kFieldA); }), kOk);
  EXPECT_EQ(TopPayloadDouble(engine.ctx()), 2.0);
  ctx = engine.ctx();
  // Removes the field value and the element, so that the structure array is on top again for the
  // range checks.
  DeleteValues(ctx, 0, 2);
  EXPECT_EQ(PushListElement(ctx, 0, 3), kIndexOutOfRange);
  EXPECT_EQ(PushListElement(ctx, 0, 0), kIndexOutOfRange);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushStructArrayField(c, 0, 1, test::kFieldA); }),
            kOk);
  EXPECT_EQ(TopPayloadDouble(engine.ctx()), 1.0);
  // The value pushed by the previous call moved the array to depth 1. The array has two elements,
  // so 3 is out of range, and a field it lacks gives kUndefinedField even for a valid element.
  EXPECT_EQ(PushStructArrayField(engine.ctx(), 1, 3, test::kFieldA), kIndexOutOfRange);
  EXPECT_EQ(PushStructArrayField(engine.ctx(), 1, 1, test::kFieldB), kUndefinedField);

  Push(engine, {test::StructOneField()});
  // A single structure behaves like an array of one: element 1 is a structure and element 2 is out
  // of range.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushListElement(c, 0, 1); }), kOk);
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->aux, LIST_STRUCT);
  EXPECT_EQ(PushListElement(engine.ctx(), 0, 2), kIndexOutOfRange);
  Push(engine, {test::Cell2x2()});
  // The fourth cell is the last of the 2 by 2 array and is empty. Number 5 is then tried at depth
  // 1, below the pushed cell.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushListElement(c, 0, 4); }), kOk);
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->size, 0);
  EXPECT_EQ(PushListElement(engine.ctx(), 1, 5), kIndexOutOfRange);
  Push(engine, {test::Object()});
  EXPECT_EQ(PushListElement(engine.ctx(), 0, 1), kWrongType);
  // The object is still on top, so the refused call pushed nothing.
  EXPECT_TRUE(IsObject(engine.ctx(), 0));
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
}

TEST(ExpandList, ReplacesTheListByItsElements) {
  TestEngine engine;
  Push(engine, {test::Scalar(7)});
  const int32_t column[2] = {2, 1};
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return PushCellArray(c, 2, column); }), kOk);
  int count = -1;
  // The cell array gives way to its two empty cells and its shape is dropped. The 7 beneath is
  // untouched and now lies at depth 2.
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return ExpandList(c, &count); }), kOk);
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(count, 2);
  EXPECT_EQ(EntryAtDepth(ctx, 0)->size, 0);
  EXPECT_EQ(EntryAtDepth(ctx, 1)->size, 0);
  EXPECT_EQ(*static_cast<double*>(PayloadAtDepth(ctx, 2)), 7.0);
  Push(engine, {test::NestedList()});
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return ExpandList(c, &count); }), kOk);
  ctx = engine.ctx();
  EXPECT_EQ(count, 2);
  // Elements come out in list order with the last one on top: the cell array is the second
  // element, the structure the first.
  EXPECT_EQ(EntryAtDepth(ctx, 0)->aux, LIST_CELL);
  EXPECT_EQ(EntryAtDepth(ctx, 1)->aux, LIST_STRUCT);
  EXPECT_EQ(CheckValueStacks(ctx), "");
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushEmptyList(c); }), kOk);
  const int top = engine.ctx()->typeTop;
  ASSERT_EQ(ExpandList(engine.ctx(), &count), kOk);
  EXPECT_EQ(count, 0);
  // An empty list leaves nothing in its place, so the type stack shrinks by exactly one entry of 3
  // words.
  EXPECT_EQ(engine.ctx()->typeTop, top - 3);
}

TEST(ListToStructArray, StacksStructuresIntoAColumn) {
  TestEngine engine;
  for (double v : {1.0, 2.0, 3.0}) {
    Push(engine, {test::Scalar(v)});
    ASSERT_EQ(engine.Run([](InterpContext* c) { return MakeList(c, 1, false, "a", 1); }), kOk);
  }
  ASSERT_EQ(engine.Run([](InterpContext* c) { return MakeList(c, 3, false, nullptr, 0); }), kOk);
  // All three structures have the single field a. The list is replaced by a 3 by 1 array whose
  // element order is the list order, so element 3 holds 3.0.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return ListToStructArray(c); }), kOk);
  InterpContext* ctx = engine.ctx();
  ListShape shape;
  ASSERT_EQ(GetListShapeArg(ctx, 0, 's', &shape), kOk);
  EXPECT_EQ(shape.dims[0], 3);
  EXPECT_EQ(shape.dims[1], 1);
  EXPECT_EQ(shape.numel, 3);
  EXPECT_EQ(shape.fieldCount, 1);
  EXPECT_EQ(CheckValueStacks(ctx), "");
  const int a = FindIdentifier(ctx, "a", -1);
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return PushStructArrayField(c, 0, 3, a); }), kOk);
  EXPECT_EQ(TopPayloadDouble(engine.ctx()), 3.0);

  // Not all structures: 45 and nothing changes.
  Push(engine, {test::Scalar(1), test::Scalar(2)});
  ASSERT_EQ(engine.Run([](InterpContext* c) { return MakeList(c, 2, false, nullptr, 0); }), kOk);
  const test::StackSnapshot before(engine.ctx());
  EXPECT_EQ(ListToStructArray(engine.ctx()), kWrongType);
  EXPECT_EQ(before.Differences(engine.ctx()), "");
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushEmptyList(c); }), kOk);
  // An empty list is accepted, but the result is a plain structure and not a structure array.
  ASSERT_EQ(ListToStructArray(engine.ctx()), kOk);
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->aux, LIST_STRUCT);
}

TEST(ReshapeTop, MatricesAndTypedArrays) {
  TestEngine engine;
  Push(engine, {test::Matrix(2, 3, {1, 2, 3, 4, 5, 6})});
  const int32_t d32[2] = {3, 2};
  ASSERT_EQ(ReshapeTop(engine.ctx(), 2, d32), kOk);
  // For a matrix, aux holds the number of columns, which goes from 3 to 2 here.
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->aux, 2);
  const int32_t d123[3] = {1, 2, 3};
  // Three dimensions do not fit a plain matrix entry, so the value becomes a typed array blob
  // whose payload begins with its element class. That takes more room, hence the call through Run.
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return ReshapeTop(c, 3, d123); }), kOk);
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(EntryAtDepth(ctx, 0)->flags, VAL_BLOB);
  EXPECT_EQ(static_cast<int32_t*>(PayloadAtDepth(ctx, 0))[0], ELEM_DOUBLE);
  EXPECT_EQ(CheckValueStacks(ctx), "");
  const int32_t d42[2] = {4, 2};
  const test::StackSnapshot before(ctx);
  // The new shape must keep the element count: 4 * 2 = 8 does not match the 6 elements present.
  EXPECT_EQ(ReshapeTop(ctx, 2, d42), kBadSize);
  EXPECT_EQ(before.Differences(ctx), "");
  // Back to two dimensions: a plain matrix again, elements unchanged.
  const int32_t d61[2] = {6, 1};
  ASSERT_EQ(ReshapeTop(ctx, 2, d61), kOk);
  EXPECT_EQ(EntryAtDepth(ctx, 0)->flags, VAL_REAL);
  EXPECT_EQ(EntryAtDepth(ctx, 0)->aux, 1);
  EXPECT_EQ(static_cast<double*>(PayloadAtDepth(ctx, 0))[5], 6.0);
  // An integer array keeps its class; null dims make a column.
  Push(engine, {test::Integers(1, false, {2, 2}, {1, 2, 3, 4})});
  ASSERT_EQ(engine.Run([](InterpContext* c) { return ReshapeTop(c, 0, nullptr); }), kOk);
  int ndims = 0, numel = 0;
  int32_t dims[16];
  ASSERT_EQ(GetArraySize(engine.ctx(), 0, &ndims, dims, &numel), kOk);
  EXPECT_EQ(dims[0], 4);
  EXPECT_EQ(dims[1], 1);
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
}

TEST(BlobsAndObjects, ReadingAndClassNames) {
  TestEngine engine;
  void* payload = nullptr;
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return PushBlob(c, BLOB_WORK, 13, &payload); }),
            kOk);
  int kind = -1, bytes = 0;
  ASSERT_EQ(GetBlobArg(engine.ctx(), 0, &kind, &bytes, &payload), kOk);
  EXPECT_EQ(kind, BLOB_WORK);
  // The 13 bytes asked for are rounded up to whole 8-byte units, and the rounded size is what is
  // reported.
  EXPECT_EQ(bytes, 16);
  Push(engine, {[](InterpContext* c) { return PushNull(c); }});
  EXPECT_TRUE(IsNull(engine.ctx(), 0));
  EXPECT_FALSE(IsNull(engine.ctx(), 1));

  // Two records of the same class word are filled in and the third stays zeroed. The class name is
  // taken from the one starting with a caret.
  ExtFunctionRecord table[3] = {};
  table[0].classWord = 2;
  std::strcpy(table[0].name, "^point");
  table[1].classWord = 2;
  std::strcpy(table[1].name, "norm");
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return AddExtensionTable(c, table, true); }), kOk);
  InterpContext* ctx = engine.ctx();
  // The kind is 128 times the table's index, plus the class word, plus 9. The first table and
  // class word 2 give 11, and the name comes back without its caret. Kind 12 would be class word
  // 3, which no record here has.
  EXPECT_STREQ(GetClassNameOfKind(ctx, 0 * 128 + 2 + 9), "point");
  EXPECT_EQ(GetClassNameOfKind(ctx, 0), nullptr);
  EXPECT_EQ(GetClassNameOfKind(ctx, 12), nullptr);
  // The object is created while this class is running, and reading it back works only while the
  // same key is set.
  ctx->runningClassKey = 11;
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return PushObject(c, 8, &payload); }), kOk);
  ctx = engine.ctx();
  EXPECT_EQ(GetObjectArg(ctx, 0, &bytes, &payload), kOk);
  ctx->runningClassKey = 140;  // another class's function cannot read it
  EXPECT_EQ(GetObjectArg(ctx, 0, &bytes, &payload), kWrongType);
  // Depth 1 holds the null value pushed earlier, which is not an object at all.
  EXPECT_EQ(GetObjectArg(ctx, 1, &bytes, &payload), kWrongType);
}

// --- Transposition ------------------------------------------------------------

TEST(TransposeTop, VectorsOnlyChangeTheirShape) {
  TestEngine engine;
  Push(engine, {test::Matrix(1, 3, {1, 2, 3})});
  const int used = engine.ctx()->dataUsed;
  // A vector's elements lie in the same order either way, so only the column count changes, from 3
  // to 1. No extra data room is needed and the call is made directly.
  ASSERT_EQ(TransposeTop(engine.ctx()), kOk);
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->aux, 1);
  EXPECT_EQ(engine.ctx()->dataUsed, used);
  EXPECT_EQ(static_cast<double*>(PayloadAtDepth(engine.ctx(), 0))[2], 3.0);
  Push(engine, {[](InterpContext* c) { return PushEmptyMatrix(c); }});
  ASSERT_EQ(TransposeTop(engine.ctx()), kOk);
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->size, 0);
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->aux, 0);
}

TEST(TransposeTop, MatricesOfEveryClass) {
  TestEngine engine;
  // A 2x3 complex matrix: imaginary parts keep their sign.
  Push(engine, {test::Matrix(2, 3, {1, 2, 3, 4, 5, 6}, {-1, -2, -3, -4, -5, -6})});
  ASSERT_EQ(engine.Run([](InterpContext* c) { return TransposeTop(c); }), kOk);
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(EntryAtDepth(ctx, 0)->flags, VAL_COMPLEX);
  EXPECT_EQ(EntryAtDepth(ctx, 0)->aux, 2);
  const double* z = static_cast<double*>(PayloadAtDepth(ctx, 0));
  // The real parts come first, then the imaginary ones. Elements lie row by row: rows 1 2 3 and 4
  // 5 6 become 1 4, 2 5 and 3 6. This is a plain transpose, not a conjugate one.
  const double expected[12] = {1, 4, 2, 5, 3, 6, -1, -4, -2, -5, -3, -6};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(z[i], expected[i]) << i;

  Push(engine, {test::Text("abcdef", 2)});
  ASSERT_EQ(engine.Run([](InterpContext* c) { return TransposeTop(c); }), kOk);
  uint16_t* chars = nullptr;
  int length = 0;
  ASSERT_EQ(GetStringArg(engine.ctx(), 0, &chars, &length), kOk);
  // The two rows abc and def become the three rows ad, be and cf.
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(chars), length), u"adbecf");
  int ndims = 0, numel = 0;
  int32_t dims[16];
  ASSERT_EQ(GetArraySize(engine.ctx(), 0, &ndims, dims, &numel), kOk);
  EXPECT_EQ(dims[0], 3);
  EXPECT_EQ(dims[1], 2);

  Push(engine, {test::Logicals({2, 3}, {1, 0, 0, 0, 1, 1})});
  ASSERT_EQ(engine.Run([](InterpContext* c) { return TransposeTop(c); }), kOk);
  EXPECT_TRUE(IsLogical(engine.ctx(), 0));
  // With two dimensions the elements of a typed array start 16 bytes into the payload. Rows 1 0 0
  // and 0 1 1 become 1 0, 0 1 and 0 1.
  const auto* bits = static_cast<const uint8_t*>(PayloadAtDepth(engine.ctx(), 0)) + 16;
  const uint8_t logical[6] = {1, 0, 0, 1, 0, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bits[i], logical[i]) << i;

  // Both arrays are pushed at once. The single-precision one is on top and is transposed first,
  // then deleted to bring up the integer one.
  Push(engine, {test::Integers(2, true, {2, 2}, {1, 2, 3, 4}), test::Singles({2, 2}, {1, 2, 3, 4})});
  ASSERT_EQ(engine.Run([](InterpContext* c) { return TransposeTop(c); }), kOk);
  const float* f = reinterpret_cast<const float*>(
      static_cast<const unsigned char*>(PayloadAtDepth(engine.ctx(), 0)) + 16);
  // Rows 1 2 and 3 4 become 1 3 and 2 4, so index 1 changes from 2 to 3. The integer array below
  // has the same elements and the same check.
  EXPECT_EQ(f[1], 3.0f);
  DeleteValues(engine.ctx(), 0, 1);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return TransposeTop(c); }), kOk);
  const auto* u = reinterpret_cast<const uint16_t*>(
      static_cast<const unsigned char*>(PayloadAtDepth(engine.ctx(), 0)) + 16);
  EXPECT_EQ(u[1], 3);
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
}

TEST(TransposeTop, RefusesWhatIsNotAMatrix) {
  TestEngine engine;
  Push(engine, {test::Integers(1, false, {2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8})});
  // Arrays of three dimensions give the same status whether they hold integers or doubles, while
  // lists and cell arrays are refused as a wrong type.
  EXPECT_EQ(TransposeTop(engine.ctx()), 25);
  Push(engine, {test::Doubles({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8})});
  EXPECT_EQ(TransposeTop(engine.ctx()), 25);
  Push(engine, {test::ListOfScalars({1, 2})});
  EXPECT_EQ(TransposeTop(engine.ctx()), kWrongType);
  Push(engine, {test::Cell2x2()});
  EXPECT_EQ(TransposeTop(engine.ctx()), kWrongType);
  // No room for the result: the input stays.
  Push(engine, {test::Matrix(2, 2, {1, 2, 3, 4})});
  // The transposed 2 by 2 matrix needs 4 units beside its input and only 3 are left. There is
  // ample room for entries, so the data stack alone causes the refusal.
  test::LimitRoom(engine, 30, 3);
  const test::StackSnapshot before(engine.ctx());
  EXPECT_EQ(TransposeTop(engine.ctx()), kDataOverflow);
  EXPECT_EQ(before.Differences(engine.ctx()), "");
}

}  // namespace
}  // namespace oxe
