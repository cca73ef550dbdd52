// Quaternion records held to the contract of every builtin: a refusal (room
// included) leaves both stacks as they were at every cut of the free space,
// and a success gives the same result whatever the room. The value writer's
// hook path commits its text, runs the class's "+dump" above it and reopens
// the buffer: it is cut the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/code/identifiers.h"
#include "engine/values/push.h"
#include "engine/values/text_args.h"
#include "engine/values/lists.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "numerics/quaternion.h"
#include "library/core_library_table.h"
#include "support/builtin_harness.h"
#include "support/container_builders.h"
#include "support/value_builders.h"
#include "textio/dump.h"

namespace oxe {
namespace {

using test::Build;

// Position of the quaternion class record in the core library table. The class key is taken from
// the record at this index, so it has to move whenever the table's order does.
constexpr int kQuaternionRecord = 162;

// The key is asked of each context anew and not kept, since a test may run its builders and calls
// in more than one context.
int QuaternionKey(InterpContext* ctx) {
  return NativeClassKey(ctx, &CoreLibraryTable()[kQuaternionRecord]);
}

// A quaternion array of the given shape whose element i is
// (w0 + i, x0 + i, y0 + i, z0 + i).
Build Quaternions(std::vector<int32_t> dims, double w0, double x0, double y0, double z0) {
  // Captures by value, the dims vector included, because the closure is run later and may be run
  // again after the caller's arguments are gone.
  return [=](InterpContext* c) -> int {
    // Builders run outside any method, so the class key is set by hand before the array is
    // created.
    c->runningClassKey = QuaternionKey(c);
    QuaternionArray q;
    // A refused allocation returns here, before the component pointers in q are written through.
    if (const int s = NewQuaternionArray(c, int(dims.size()), dims.data(), &q)) return s;
    // All four components step together: Quaternions({1, 3}, 1, 2, 3, 4) holds (1,2,3,4),
    // (2,3,4,5) and (3,4,5,6), the values behind most expectations below.
    for (int i = 0; i < q.numel; ++i) {
      q.w[i] = w0 + i;
      q.x[i] = x0 + i;
      q.y[i] = y0 + i;
      q.z[i] = z0 + i;
    }
    return kOk;
  };
}

// A record called as the engine calls a method of the class.
test::StackOperation Method(test::RecordFn fn, int nargin, int nargout, intptr_t selector) {
  // The key is set inside the operation, just before the record runs, so it holds whatever the
  // builders left there. The selector picks the variant where several operations share one
  // function.
  return [=](InterpContext* c) {
    c->runningClassKey = QuaternionKey(c);
    return fn(c, nargin, nargout, selector);
  };
}

// Uses EXPECT and not ASSERT because the function returns a value. On a failed read the failure is
// recorded and q comes back without the array, which is why most callers assert numel before
// indexing.
QuaternionArray TopQuaternion(InterpContext* ctx) {
  ctx->runningClassKey = QuaternionKey(ctx);
  QuaternionArray q;
  EXPECT_EQ(GetQuaternionArg(ctx, 0, &q), kOk);
  return q;
}

// Runs the products and the sum both to success and to refusal; the calls without a check closure
// compare the status alone.
TEST(QuaternionRecords, ProductsKeepTheirArgumentsOnRefusal) {
  // The Hamilton product is not commutative: (1+2i+3j+4k)(2+3i+4j+5k).
  EXPECT_EQ(test::RunBuiltin({Quaternions({1, 1}, 1, 2, 3, 4), Quaternions({1, 1}, 2, 3, 4, 5)},
                             Method(&QuaternionProductBuiltin, 2, 1, 't'), 1,
                             [](InterpContext* ctx) {
                               // The parts other than w tell the operand order: the swapped
                               // product would be (-36, 8, 8, 14), with the same w.
                               const QuaternionArray q = TopQuaternion(ctx);
                               EXPECT_EQ(q.w[0], -36);
                               EXPECT_EQ(q.x[0], 6);
                               EXPECT_EQ(q.y[0], 12);
                               EXPECT_EQ(q.z[0], 12);
                             }),
            kOk);
  // A real row first and a quaternion row second: each real over its
  // quaternion, 3 / (3+2i+2j+2k) = 3 (3-2i-2j-2k) / 21.
  EXPECT_EQ(test::RunBuiltin({test::Matrix(1, 3, {1, 2, 3}), Quaternions({1, 3}, 1, 0, 0, 0)},
                             Method(&QuaternionProductBuiltin, 2, 1, 'r'), 1,
                             [](InterpContext* ctx) {
                               const QuaternionArray q = TopQuaternion(ctx);
                               ASSERT_EQ(q.numel, 3);
                               // The last pair is 3 over (3,2,2,2), whose squared norm is 9 + 12 =
                               // 21. The comparison is exact, so the expected value divides before
                               // it multiplies; 9.0 / 21 could round differently.
                               EXPECT_EQ(q.w[2], 3 * (3.0 / 21));
                               EXPECT_EQ(q.x[2], 3 * (2.0 / -21));
                             }),
            kOk);
  // Sizes that do not pair: refused with both operands in place.
  EXPECT_EQ(test::RunBuiltin({Quaternions({1, 2}, 1, 0, 0, 0), Quaternions({2, 1}, 1, 0, 0, 0)},
                             Method(&QuaternionPlusBuiltin, 2, 1, 0)),
            kIncompatibleSize);
  // Two characters beside a 1x2 array, so the sizes agree and the refusal comes from the type of
  // the second operand.
  EXPECT_EQ(test::RunBuiltin({Quaternions({1, 2}, 1, 0, 0, 0), test::Text("ab")},
                             Method(&QuaternionProductBuiltin, 2, 1, 'T')),
            kWrongTypeBuiltin);
}

TEST(QuaternionRecords, ConstructorAndComponentsAtEveryRoom) {
  // The first operand gives w, the columns of the second give x, y and z. The matrix is listed by
  // rows, (1,2,3) and (4,5,6), so x is {1, 4} and z[0] is 3.
  EXPECT_EQ(test::RunBuiltin({test::Matrix(2, 1, {1, 2}), test::Matrix(2, 3, {1, 2, 3, 4, 5, 6})},
                             Method(&QuaternionBuiltin, 2, 1, 0), 1,
                             [](InterpContext* ctx) {
                               const QuaternionArray q = TopQuaternion(ctx);
                               ASSERT_EQ(q.numel, 2);
                               EXPECT_EQ(q.x[1], 4);
                               EXPECT_EQ(q.z[0], 3);
                             }),
            kOk);
  EXPECT_EQ(test::RunBuiltin({Quaternions({2, 3}, 1, 2, 3, 4)}, Method(&QuaternionDoubleBuiltin, 1, 1, 0)),
            kOk);
  // The output count appears twice, once as the nargout given to the record and once as the number
  // of results expected on the stack; the two must agree.
  EXPECT_EQ(test::RunBuiltin({Quaternions({1, 1}, 1, 2, 3, 4)}, Method(&Q2rpyBuiltin, 1, 3, 0), 3), kOk);
  // One quaternion is converted at a time: a 1x2 array is refused for its size.
  EXPECT_EQ(test::RunBuiltin({Quaternions({1, 2}, 1, 2, 3, 4)}, Method(&Q2matBuiltin, 1, 1, 0)),
            kBadSize);
}

// The index structure {type, subs} of q(k) ("()") or q.name (".").
Build Index(const char* type, double k, const char* name = nullptr) {
  // Builds the structure on the stack one field at a time: each value is pushed and then appended
  // under its name. A non-null name gives the "." form and k is ignored.
  return [=](InterpContext* c) -> int {
    int typeId = 0, subsId = 0;
    // Both names are interned before the first push, so a refusal here leaves no half-built
    // structure.
    if (const int s = InternIdentifier(c, "type", 4, 32, &typeId)) return s;
    if (const int s = InternIdentifier(c, "subs", 4, 32, &subsId)) return s;
    // From here each step runs only while s is still kOk, so the first refusal is the status
    // returned.
    int s = PushEmptyStruct(c);
    if (s == kOk) s = PushByteString(c, -1, type);
    if (s == kOk) s = AppendStructField(c, typeId);
    if (s == kOk && name != nullptr) s = PushByteString(c, -1, name);
    if (s == kOk && name == nullptr) {
      s = PushRealScalar(c, k);
      // The subscript of "()" is wrapped in a list of one element, while the field name of "."
      // stays a bare string.
      if (s == kOk) s = MakeList(c, 1, false, nullptr, -1);
    }
    if (s == kOk) s = AppendStructField(c, subsId);
    return s;
  };
}

TEST(QuaternionRecords, IndexingAtEveryRoom) {
  // q(2) of a 1x3 array: the core index read on each component.
  EXPECT_EQ(test::RunBuiltin({Quaternions({1, 3}, 1, 2, 3, 4), Index("()", 2)},
                             Method(&QuaternionSubsrefBuiltin, 2, 1, 0), 1,
                             [](InterpContext* ctx) {
                               // Indices count from 1, so q(2) is element 1 of the fill,
                               // (2,3,4,5).
                               const QuaternionArray q = TopQuaternion(ctx);
                               ASSERT_EQ(q.numel, 1);
                               EXPECT_EQ(q.w[0], 2);
                               EXPECT_EQ(q.z[0], 5);
                             }),
            kOk);
  EXPECT_EQ(test::RunBuiltin({Quaternions({1, 3}, 1, 2, 3, 4), Index("()", 7)},
                             Method(&QuaternionSubsrefBuiltin, 2, 1, 0)),
            kIndexOutOfRange);
  // The name "v" is accepted although it is no single component; "u" in the next call is an
  // undefined field.
  EXPECT_EQ(test::RunBuiltin({Quaternions({1, 3}, 1, 2, 3, 4), Index(".", 0, "v")},
                             Method(&QuaternionSubsrefBuiltin, 2, 1, 0)),
            kOk);
  EXPECT_EQ(test::RunBuiltin({Quaternions({1, 3}, 1, 2, 3, 4), Index(".", 0, "u")},
                             Method(&QuaternionSubsrefBuiltin, 2, 1, 0)),
            kUndefinedField);
  // q(5) = 2: the core assignment on each component, grown with zeros.
  EXPECT_EQ(test::RunBuiltin({Quaternions({1, 3}, 1, 2, 3, 4), Index("()", 5), test::Scalar(2)},
                             Method(&QuaternionSubsasgnBuiltin, 3, 1, 0), 1,
                             [](InterpContext* ctx) {
                               // Growing from 3 to 5 elements leaves three cases to check: the
                               // assigned element is the real 2 with a zero vector part, the
                               // skipped element 3 is zero, and the old element 2 keeps y = 3 + 2
                               // = 5.
                               const QuaternionArray q = TopQuaternion(ctx);
                               ASSERT_EQ(q.numel, 5);
                               EXPECT_EQ(q.w[4], 2);
                               EXPECT_EQ(q.x[4], 0);
                               EXPECT_EQ(q.x[3], 0);
                               EXPECT_EQ(q.y[2], 5);
                             }),
            kOk);
  // Two values for the x of three elements: a component assignment must match the array's size.
  EXPECT_EQ(test::RunBuiltin({Quaternions({1, 3}, 1, 2, 3, 4), Index(".", 0, "x"),
                              test::Matrix(1, 2, {1, 2})},
                             Method(&QuaternionSubsasgnBuiltin, 3, 1, 0)),
            kIncompatibleSize);
}

TEST(QuaternionRecords, ShapesAndJoinsAtEveryRoom) {
  EXPECT_EQ(test::RunBuiltin({Quaternions({1, 4}, 1, 2, 3, 4), test::Scalar(2), test::Scalar(2)},
                             Method(&QuaternionShapeBuiltin, 3, 1, 'r'), 1,
                             [](InterpContext* ctx) {
                               // Reshaping keeps the linear order, so element 3 still has y = 3 +
                               // 3 = 6.
                               const QuaternionArray q = TopQuaternion(ctx);
                               ASSERT_EQ(q.ndims, 2);
                               EXPECT_EQ(q.dims[0], 2);
                               EXPECT_EQ(q.dims[1], 2);
                               EXPECT_EQ(q.y[3], 6);
                             }),
            kOk);
  // ctranspose conjugates after the core transpose.
  EXPECT_EQ(test::RunBuiltin({Quaternions({1, 2}, 1, 2, 3, 4)}, Method(&QuaternionShapeBuiltin, 1, 1, 'T'),
                             1,
                             [](InterpContext* ctx) {
                               // Element 1 was (2,3,4,5); the column shape shows the transpose and
                               // the sign of x the conjugation.
                               const QuaternionArray q = TopQuaternion(ctx);
                               EXPECT_EQ(q.dims[0], 2);
                               EXPECT_EQ(q.x[1], -3);
                             }),
            kOk);
  // Four elements cannot fill 3x2. The expected status is taken from the same request on a real
  // matrix, so the method has to refuse just as the core does, whichever code that is.
  EXPECT_EQ(test::RunBuiltin({Quaternions({1, 4}, 1, 2, 3, 4), test::Scalar(3), test::Scalar(2)},
                             Method(&QuaternionShapeBuiltin, 3, 1, 'r')),
            test::RunBuiltin({test::Matrix(1, 4, {1, 2, 3, 4}), test::Scalar(3), test::Scalar(2)},
                             test::CallOpcode(80, 3)));
  // A real joins as a quaternion with a zero vector part: 7 lands at index 2 as (7,0,0,0), between
  // the pair and the last element.
  EXPECT_EQ(test::RunBuiltin({Quaternions({1, 2}, 1, 2, 3, 4), test::Scalar(7), Quaternions({1, 1}, 0, 0, 0, 1)},
                             Method(&QuaternionCatBuiltin, 3, 1, 'h'), 1,
                             [](InterpContext* ctx) {
                               const QuaternionArray q = TopQuaternion(ctx);
                               ASSERT_EQ(q.numel, 4);
                               EXPECT_EQ(q.w[2], 7);
                               EXPECT_EQ(q.x[2], 0);
                               EXPECT_EQ(q.z[3], 1);
                             }),
            kOk);
}

// dumpvar(q) with one output: the text of the hook, at every room.
std::string DumpOf(const Build& value, int* status) {
  // The text is copied out inside the check, while the context's stack still holds it, and
  // assigned rather than appended, so a repeated check leaves one copy. Characters are narrowed to
  // char, which suits only the plain text of quaternions.
  std::string text;
  *status = test::RunBuiltin({value}, test::CallRecord(&DumpvarBuiltin, 1), 1,
                             [&](InterpContext* ctx) {
                               uint16_t* chars = nullptr;
                               int n = 0;
                               ASSERT_EQ(GetStringArg(ctx, 0, &chars, &n), kOk);
                               text.assign(chars, chars + n);
                             });
  return text;
}

TEST(QuaternionRecords, DumpHookAtEveryRoom) {
  // Starts at a value other than kOk, so a status that was never written cannot pass.
  int status = -1;
  EXPECT_EQ(DumpOf(Quaternions({1, 1}, 1, 2, 3, 4), &status), "quaternion(1,2,3,4)");
  EXPECT_EQ(status, kOk);
  // Eight elements stepping by one let each component be written as a range, and the shape follows
  // in the outer reshape. The single quaternion above needs neither.
  EXPECT_EQ(DumpOf(Quaternions({2, 2, 2}, 1, 0.5, 0, -1), &status),
            "reshape(quaternion([1:8],[0.5:7.5],[0:7],[-1:6]),[2,2,2])");
  EXPECT_EQ(status, kOk);
}

TEST(QuaternionRecords, DumpHookRefusesAShortArea) {
  // The hook is called directly on an engine, not through dumpvar, so that the test chooses the
  // size of the area itself.
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(Quaternions({1, 3}, 1, 2, 3, 4)), kOk);
  InterpContext* ctx = engine.ctx();
  ctx->runningClassKey = QuaternionKey(ctx);
  // Marks of both stacks, taken before the refused call; equality afterwards shows that the
  // quaternion is still in place.
  const int32_t top = ctx->typeTop, used = ctx->dataUsed;
  char area[40];
  int count = -1;
  // The full text has 50 characters and the area 40, so the hook runs out of room partway.
  EXPECT_EQ(QuaternionDumpHook(ctx, area, sizeof area, &count, 0), kDataOverflow);
  EXPECT_EQ(ctx->typeTop, top);
  EXPECT_EQ(ctx->dataUsed, used);
  char roomy[400];
  // Uses the quaternion that the refused call left behind; nothing is pushed again.
  ASSERT_EQ(QuaternionDumpHook(ctx, roomy, sizeof roomy, &count, 0), kOk);
  EXPECT_EQ(std::string(roomy, roomy + count),
            "reshape(quaternion([1:3],[2:4],[3:5],[4:6]),[1,3])");
  EXPECT_EQ(ctx->typeTop, top - kEntryWords);  // the quaternion is taken
}

// A class of a table of its own whose objects write themselves as 16-bit
// text through "+wdump": a character beyond eight bits comes through.
int ThingDump(InterpContext* ctx, uint16_t* area, int capacity, int* count, intptr_t) {
  // The hook's contract in small: each refusal returns before anything is written or deleted, and
  // the object is taken only once the text and its count are in place. Capacity counts 16-bit
  // characters, not bytes; this text needs 8.
  if (GetObjectArg(ctx, 0, nullptr, nullptr) != kOk) return kWrongType;
  const std::u16string text = u"thing(\u0141)";
  if (capacity < int(text.size())) return kDataOverflow;
  std::copy(text.begin(), text.end(), area);
  *count = int(text.size());
  DeleteValues(ctx, 0, 1);
  return kOk;
}

// The first record has no function and serves as the class, whose key kThing takes; the second is
// the hook. The empty record closes the table, which is registered without a length.
const ExtFunctionRecord kThingTable[] = {
    {nullptr, 0, 5, "^thing", 0, 0, 0, 0},
    {AsExtFn(&ThingDump), 0, 5, "+wdump", 0, 0, 0, 0},
    {},
};

const Build kThing = [](InterpContext* c) -> int {
  // The table is added only if it is not already the last one. The structure array test builds
  // four things in one value, and they must share one table and so one class.
  if (ExtensionTableCount(c) == 0 || ExtensionTableRecords(c, ExtensionTableCount(c) - 1) != kThingTable)
    if (const int s = AddExtensionTable(c, kThingTable, false)) return s;
  c->runningClassKey = NativeClassKey(c, &kThingTable[0]);
  void* payload = nullptr;
  // The payload is left unwritten, since ThingDump only checks that the object is there.
  return PushObject(c, 8, &payload);
};

// Keeps all 16 bits of each character, where DumpOf would cut U+0141 down to eight.
std::u16string WideDumpOf(const Build& value) {
  std::u16string text;
  EXPECT_EQ(test::RunBuiltin({value}, test::CallRecord(&DumpvarBuiltin, 1), 1,
                             [&](InterpContext* ctx) {
                               uint16_t* chars = nullptr;
                               int n = 0;
                               ASSERT_EQ(GetStringArg(ctx, 0, &chars, &n), kOk);
                               text.assign(chars, chars + n);
                             }),
            kOk);
  return text;
}

TEST(DumpHooks, WideHookWritesItsTextAtEveryRoom) {
  EXPECT_EQ(WideDumpOf(kThing), u"thing(\u0141)");
}

// In a structure array the text goes on beside the table of its records,
// which the hook's own area must leave alone.
TEST(DumpHooks, HooksInsideAStructureArray) {
  // Things alternate between the two fields and the numbers are all different, so a value written
  // out of place shows in the text.
  const Build things = test::StructArrayOf(
      {2, 2}, {{{"a", kThing}, {"b", test::Scalar(5)}}, {{"a", test::Scalar(2)}, {"b", kThing}},
               {{"a", kThing}, {"b", test::Scalar(7)}}, {{"a", test::Scalar(4)}, {"b", kThing}}});
  // Counting records as listed above, the text gives a of the first and third, then their b (5 and
  // 7), then a of the second and fourth (2 and 4), then their b. Hook text thus opens and closes
  // the list, with plain values between.
  EXPECT_EQ(WideDumpOf(things),
            u"cell2struct(reshape({thing(\u0141),\nthing(\u0141),\n5,\n7,\n2,\n4,\n"
            u"thing(\u0141),\nthing(\u0141)},[2,2,2]),{'a','b'})");
}

}  // namespace
}  // namespace oxe
