// Extension tables: registration order, removal, look-up by position and by
// name, the extension area below the data stack, storage blocks, user break.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/code/identifiers.h"
#include "engine/status.h"
#include "engine/tasks/user_break.h"
#include "engine/values/value_check.h"
#include "support/test_host.h"

namespace oxe {
namespace {

int Noop(InterpContext*, int, int, intptr_t) { return 0; }

ExtFunctionRecord Record(const char* name, ExtFn fn = &Noop, intptr_t cookie = 0,
                         int classWord = 0) {
  ExtFunctionRecord r{};
  r.function = fn;
  r.cookie = cookie;
  r.classWord = classWord;
  std::strncpy(r.name, name, kRecordNameBytes - 1);
  return r;
}

// A table's records, terminator included, kept at a stable address.
struct Table {
  std::vector<ExtFunctionRecord> records;
  Table(std::initializer_list<ExtFunctionRecord> list) : records(list) {
    records.push_back(ExtFunctionRecord{});
  }
  const ExtFunctionRecord* get() const { return records.data(); }
};

// Registers the host's test tables the way a host does: A and B at the end,
// C at the front, so that the list reads C, A, B.
struct ThreeTables : ::testing::Test {
  Table a{Record("alpha"), Record("+write"), Record("shared", &Noop, 'a')};
  Table b{Record("!math"), Record("beta"), Record("shared", &Noop, 'b'), Record("=lapack")};
  Table c{Record("@secure"), Record("gamma"), Record("shared", &Noop, 'c'), Record("+write")};
  test::TestEngine engine{0, true, false};  // no message table: positions are counted

  void SetUp() override {
    ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, a.get(), false); }), kOk);
    ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, b.get(), false); }), kOk);
    ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, c.get(), true); }), kOk);
  }
  InterpContext* ctx() { return engine.ctx(); }
};

TEST_F(ThreeTables, ListOrderAndGlobalPositions) {
  ASSERT_EQ(ExtensionTableCount(ctx()), 3);
  EXPECT_EQ(ExtensionTableRecords(ctx(), 0), c.get());
  EXPECT_EQ(ExtensionTableRecords(ctx(), 1), a.get());
  EXPECT_EQ(ExtensionTableRecords(ctx(), 2), b.get());
  // Positions run over all tables in list order: C's 4, A's 3, B's 4 records.
  const struct {
    int index;
    const ExtFunctionRecord* record;
  } positions[] = {{0, &c.records[0]}, {3, &c.records[3]}, {4, &a.records[0]},
                   {6, &a.records[2]}, {7, &b.records[0]}, {10, &b.records[3]},
                   {11, nullptr},      {-1, nullptr}};
  for (const auto& p : positions) EXPECT_EQ(GetExtensionRecordByIndex(ctx(), p.index), p.record);
}

TEST_F(ThreeTables, LookUpByNameVisitsTheTablesInListOrder) {
  int index = -1;
  const ExtFunctionRecord* first = FindExtensionRecord(ctx(), "shared", nullptr, 0, &index);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->cookie, 'c');
  EXPECT_EQ(index, 2);
  const ExtFunctionRecord* second = FindExtensionRecord(ctx(), "shared", first, 0, &index);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->cookie, 'a');
  const ExtFunctionRecord* third = FindExtensionRecord(ctx(), "shared", second, 0, &index);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->cookie, 'b');
  EXPECT_EQ(FindExtensionRecord(ctx(), "shared", third, 0, &index), nullptr);
  EXPECT_EQ(index, 11);  // nothing found: every record was counted

  // After the last "+write" hook there is none.
  const ExtFunctionRecord* hook = FindExtensionRecord(ctx(), "+write", nullptr, 0, nullptr);
  EXPECT_EQ(hook, &c.records[3]);
  hook = FindExtensionRecord(ctx(), "+write", hook, 0, nullptr);
  EXPECT_EQ(hook, &a.records[1]);
  EXPECT_EQ(FindExtensionRecord(ctx(), "+write", hook, 0, nullptr), nullptr);
  EXPECT_EQ(FindExtensionRecord(ctx(), "shar", nullptr, 0, nullptr), nullptr);
}

// The look-up by name goes through an index of the table set: it must see
// every change of the set, tell engines with other sets apart, and keep the
// class-key restriction.
TEST_F(ThreeTables, LookUpByNameFollowsTheTableSet) {
  // The records of table B (list position 2) only: class key 128 * 2 + 9.
  int index = -1;
  const ExtFunctionRecord* keyed = FindExtensionRecord(ctx(), "shared", nullptr, 128 * 2 + 9, &index);
  EXPECT_EQ(keyed, &b.records[2]);
  EXPECT_EQ(index, 9);
  EXPECT_EQ(FindExtensionRecord(ctx(), "shared", keyed, 128 * 2 + 9, &index), nullptr);
  EXPECT_EQ(FindExtensionRecord(ctx(), "alpha", nullptr, 128 * 2 + 9, nullptr), nullptr);

  // Another engine with another set, looked up in turn with this one.
  Table d{Record("shared", &Noop, 'd'), Record("delta")};
  test::TestEngine other{0, true, false};
  ASSERT_EQ(other.Run([&](InterpContext* x) { return AddExtensionTable(x, d.get(), false); }), kOk);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(FindExtensionRecord(other.ctx(), "shared", nullptr, 0, nullptr), &d.records[0]);
    EXPECT_EQ(FindExtensionRecord(other.ctx(), "gamma", nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(FindExtensionRecord(ctx(), "shared", nullptr, 0, nullptr), &c.records[2]);
    EXPECT_EQ(FindExtensionRecord(ctx(), "delta", nullptr, 0, nullptr), nullptr);
  }

  // A table added in front, then the front tables removed.
  ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, d.get(), true); }), kOk);
  EXPECT_EQ(FindExtensionRecord(ctx(), "shared", nullptr, 0, &index), &d.records[0]);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(FindExtensionRecord(ctx(), "delta", nullptr, 0, nullptr), &d.records[1]);
  RemoveExtensionTable(ctx(), c.get(), true);
  EXPECT_EQ(FindExtensionRecord(ctx(), "shared", nullptr, 0, &index), &a.records[2]);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(FindExtensionRecord(ctx(), "delta", nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(FindExtensionRecord(ctx(), "gamma", nullptr, 0, &index), nullptr);
  EXPECT_EQ(index, 7);  // A's 3 and B's 4 records counted
}

TEST_F(ThreeTables, MarkersLibrariesAndFeatures) {
  EXPECT_EQ(FindLibraryMarker(ctx(), "math"), &b.records[0]);
  EXPECT_EQ(FindLibraryMarker(ctx(), "secure"), &c.records[0]);
  EXPECT_EQ(FindLibraryMarker(ctx(), "lapack"), nullptr);  // '=' is not a marker
  EXPECT_STREQ(GetLibraryMarkerName(ctx(), &b.records[0]), "math");
  EXPECT_EQ(GetLibraryMarkerName(ctx(), &b.records[1]), nullptr);
  EXPECT_STREQ(GetRecordLibrary(ctx(), &b.records[2]), "math");
  // The search does not restart at a table boundary: A follows C's '@' group.
  EXPECT_STREQ(GetRecordLibrary(ctx(), &a.records[0]), "secure");
  Table lone{Record("lonely")};
  EXPECT_EQ(GetRecordLibrary(ctx(), lone.get()), nullptr);
  EXPECT_TRUE(HasExtensionLibrary(ctx(), "lapack"));
  EXPECT_FALSE(HasExtensionLibrary(ctx(), "math"));
  EXPECT_FALSE(HasExtensionLibrary(ctx(), ""));
  EXPECT_EQ(SetLibraryFlag(ctx(), "secure", 1), kSecurityViolation);
  EXPECT_EQ(SetLibraryFlag(ctx(), "math", 1), kOk);
}

TEST_F(ThreeTables, RemovalKeepsTheRestAndResetsTheEngine) {
  int id = 0;
  ASSERT_EQ(InternIdentifier(ctx(), "compiledName", -1, 32, &id), kOk);
  RemoveExtensionTable(ctx(), b.get(), false);  // C, A, B -> C, A
  ASSERT_EQ(ExtensionTableCount(ctx()), 2);
  EXPECT_EQ(ExtensionTableRecords(ctx(), 0), c.get());
  EXPECT_EQ(ExtensionTableRecords(ctx(), 1), a.get());
  // Compiled code referred to positions that changed: the engine is reset.
  EXPECT_EQ(FindIdentifier(ctx(), "compiledName", -1), 0);
  EXPECT_EQ(FindIdentifier(ctx(), "dim", -1), -4);

  ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, b.get(), false); }), kOk);  // C, A, B
  RemoveExtensionTable(ctx(), a.get(), true);                // drops C and A
  ASSERT_EQ(ExtensionTableCount(ctx()), 1);
  EXPECT_EQ(ExtensionTableRecords(ctx(), 0), b.get());
  Table unknown{Record("nobody")};
  RemoveExtensionTable(ctx(), unknown.get(), true);  // ignored
  EXPECT_EQ(ExtensionTableCount(ctx()), 1);
  RemoveExtensionTable(ctx(), b.get(), false);
  EXPECT_EQ(ExtensionTableCount(ctx()), 0);
  EXPECT_EQ(ctx()->extTables, 0);
}

// A library's own table goes alone, whatever was put in front of it or
// after it since; the records behind it move up.
TEST_F(ThreeTables, OneTableIsRemovedWhereverItStands) {
  int id = 0;
  ASSERT_EQ(InternIdentifier(ctx(), "compiledName", -1, 32, &id), kOk);
  RemoveOneExtensionTable(ctx(), a.get());  // C, A, B -> C, B
  ASSERT_EQ(ExtensionTableCount(ctx()), 2);
  EXPECT_EQ(ExtensionTableRecords(ctx(), 0), c.get());
  EXPECT_EQ(ExtensionTableRecords(ctx(), 1), b.get());
  EXPECT_EQ(GetExtensionRecordByIndex(ctx(), ExtensionTableSize(ctx(), 0)), &b.records[0]);
  EXPECT_EQ(FindIdentifier(ctx(), "compiledName", -1), 0);
  Table unknown{Record("nobody")};
  RemoveOneExtensionTable(ctx(), unknown.get());  // ignored
  EXPECT_EQ(ExtensionTableCount(ctx()), 2);
  RemoveOneExtensionTable(ctx(), b.get());  // the last
  RemoveOneExtensionTable(ctx(), c.get());  // and the front one
  EXPECT_EQ(ExtensionTableCount(ctx()), 0);
  EXPECT_EQ(ctx()->extTables, 0);
  EXPECT_EQ(CheckValueStacks(ctx()), "");
}

TEST(ExtensionTables, RefusalsChangeNothing) {
  test::TestEngine engine(1 << 20, true, false);
  InterpContext* ctx = engine.ctx();
  Table a{Record("a")};
  Table bad{Record("ok", &Noop, 0, -127), Record("tooHigh", &Noop, 0, 128)};
  Table edge{Record("constructor", &Noop, 0, -127), Record("method", &Noop, 0, 127)};
  ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, a.get(), true); }), kOk);
  ctx = engine.ctx();
  const InterpContext before = *ctx;
  EXPECT_EQ(AddExtensionTable(ctx, a.get(), false), kInit);
  EXPECT_EQ(AddExtensionTable(ctx, bad.get(), false), kInit);
  EXPECT_EQ(ctx->extTableCount, before.extTableCount);
  EXPECT_EQ(ctx->dataStack, before.dataStack);
  EXPECT_EQ(ctx->dataCapacity, before.dataCapacity);
  EXPECT_EQ(AddExtensionTable(ctx, edge.get(), false), kOk);
  // Null and empty tables register nothing.
  Table empty{};
  EXPECT_EQ(AddExtensionTable(ctx, nullptr, true), kOk);
  EXPECT_EQ(AddExtensionTable(ctx, empty.get(), true), kOk);
  EXPECT_EQ(ctx->extTableCount, 2);
}

TEST(ExtensionTables, RoomIsTakenFromTheDataStackWhichKeepsItsValues) {
  test::TestEngine engine(1 << 20, true, false);
  InterpContext* ctx = engine.ctx();
  // A value on the data stack must survive the area moving up.
  DataStack(ctx)[0] = 0xC0FFEE;
  ctx->dataUsed = 1;
  TypeStack(ctx)[ctx->typeTop] = 0;
  TypeStack(ctx)[ctx->typeTop + 1] = 1;
  TypeStack(ctx)[ctx->typeTop + 2] = 1;
  ctx->typeTop += 3;
  const int32_t capacity = ctx->dataCapacity;
  const BlockOffset base = ctx->dataStack;
  std::vector<Table> tables;
  tables.reserve(10);
  for (int i = 0; i < 10; ++i) {
    tables.push_back(Table{Record(("fn" + std::to_string(i)).c_str())});
    ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, tables.back().get(), i % 2 == 0); }), kOk);
    ctx = engine.ctx();
    EXPECT_EQ(DataStack(ctx)[0], 0xC0FFEEu);
    EXPECT_EQ(ctx->dataCapacity + (ctx->dataStack - base) / 8, capacity);
  }
  EXPECT_EQ(ctx->extTables, base);
  EXPECT_EQ(CheckValueStacks(ctx), "");
  // A data stack that would keep fewer than 100 free units refuses with 3.
  ctx->dataUsed = ctx->dataCapacity - 101;
  Table more{Record("more")};
  const InterpContext before = *ctx;
  EXPECT_EQ(AddExtensionTable(ctx, more.get(), true), kDataOverflow);
  EXPECT_EQ(ctx->dataStack, before.dataStack);
  EXPECT_EQ(ctx->extTableCount, before.extTableCount);
  ctx->dataUsed = 1;
}

TEST(ExtensionTables, CopiedTablesMoveWithTheBlock) {
  test::TestEngine engine(64 * 1024, true, false);
  InterpContext* ctx = engine.ctx();
  SetCopyTables(ctx, true);
  const ExtFunctionRecord* copied = nullptr;
  {
    Table transient{Record("first"), Record("second", &Noop, 77)};
    ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, transient.get(), true); }), kOk);
    ctx = engine.ctx();
    copied = ExtensionTableRecords(ctx, 0);
    EXPECT_NE(copied, transient.get());
  }  // the caller's records are gone; the copy lives in the block
  Table plain{Record("plain")};
  SetCopyTables(ctx, false);
  ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, plain.get(), true); }), kOk);
  ctx = engine.ctx();
  const ExtFunctionRecord* second = FindExtensionRecord(ctx, "second", nullptr, 0, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->cookie, 77);
  SetRecordSelector(ctx, &Noop, 5);
  EXPECT_EQ(FindExtensionRecord(ctx, "second", nullptr, 0, nullptr)->cookie, 5);

  ASSERT_TRUE(engine.Grow(0));
  ctx = engine.ctx();
  second = FindExtensionRecord(ctx, "second", nullptr, 0, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->name, "second");
  EXPECT_EQ(GetExtensionRecordByIndex(ctx, 0), plain.get());
  // plain is first: removing it with the tables after it empties the list.
  RemoveExtensionTable(ctx, plain.get(), false);
  EXPECT_EQ(ExtensionTableCount(ctx), 0);
}

TEST(ExtensionTables, NativeClassKeysCountTablesAndClassWords) {
  test::TestEngine engine(0, true, false);
  InterpContext* ctx = engine.ctx();
  Table first{Record("^point", nullptr, 0, 3), Record("point", &Noop, 0, -3)};
  Table second{Record("^quat", nullptr, 0, 1), Record("norm", &Noop, 0, 1)};
  ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, first.get(), false); }), kOk);
  ctx = engine.ctx();
  ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, second.get(), false); }), kOk);
  ctx = engine.ctx();
  EXPECT_EQ(NativeClassKey(ctx, &first.records[1]), 0 * 128 + 3 + 9);
  EXPECT_EQ(NativeClassKey(ctx, &second.records[1]), 1 * 128 + 1 + 9);
  EXPECT_EQ(FindExtensionRecord(ctx, "norm", nullptr, 138, nullptr), &second.records[1]);
  EXPECT_EQ(FindExtensionRecord(ctx, "norm", nullptr, -138, nullptr), &second.records[1]);
  EXPECT_EQ(FindExtensionRecord(ctx, "norm", nullptr, 12, nullptr), nullptr);
}

int keyedHookCalls = 0;
int KeyedHook(InterpContext*, intptr_t argument, intptr_t cookie) {
  ++keyedHookCalls;
  return static_cast<int>(argument + cookie);
}

TEST(ExtensionTables, HooksByKeyAndCookies) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  Table t{Record("+custom", nullptr, 0, 4), Record("+custom", AsExtFn(&KeyedHook), 0, 4),
          Record("+custom", AsExtFn(&KeyedHook), 1000, 4)};
  ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, t.get(), true); }), kOk);
  ctx = engine.ctx();
  SetHookCookie(ctx, reinterpret_cast<void*>(intptr_t{20}));
  keyedHookCalls = 0;
  // The record without a function is passed over; the first with one answers,
  // with the default cookie because its own is 0.
  EXPECT_EQ(CallHookByKey(ctx, "+custom", 4, 1), 21);
  EXPECT_EQ(keyedHookCalls, 1);
  EXPECT_EQ(CallHookByKey(ctx, "+custom", 5, 1), kUnknownFunction);
  EXPECT_EQ(CallHookByKey(ctx, "+other", 4, 1), kUnknownFunction);
  EXPECT_EQ(RecordCookie(ctx, &t.records[2]), 1000);
}

TEST(ExtensionTables, StorageBlocksAreFoundAgainAndMoveWithTheBlock) {
  test::TestEngine engine(64 * 1024, true, false);
  InterpContext* ctx = engine.ctx();
  void* data = nullptr;
  ASSERT_EQ(GetExtensionStorage(ctx, "lib.state", 20, &data), kOk);
  for (int i = 0; i < 24; ++i) ASSERT_EQ(static_cast<char*>(data)[i], 0);
  std::memcpy(data, "remember", 9);
  const int32_t capacity = ctx->dataCapacity;
  void* again = nullptr;
  ASSERT_EQ(GetExtensionStorage(ctx, "lib.state", 20, &again), kOk);
  EXPECT_EQ(again, data);
  EXPECT_EQ(ctx->dataCapacity, capacity);  // the second call needs no room
  void* other = nullptr;
  ASSERT_EQ(GetExtensionStorage(ctx, "other", 8, &other), kOk);
  // Registering a table moves the storage blocks up with the data stack.
  Table t{Record("t")};
  ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, t.get(), true); }), kOk);
  ctx = engine.ctx();
  ASSERT_EQ(GetExtensionStorage(ctx, "lib.state", 20, &again), kOk);
  EXPECT_STREQ(static_cast<char*>(again), "remember");
  ASSERT_TRUE(engine.Grow(0));
  ctx = engine.ctx();
  ASSERT_EQ(GetExtensionStorage(ctx, "lib.state", 20, &again), kOk);
  EXPECT_STREQ(static_cast<char*>(again), "remember");
  // Storage that would leave the data stack under 100 units is refused.
  EXPECT_EQ(GetExtensionStorage(ctx, "huge", 8 * ctx->dataCapacity, &again), kInit);
}

// --- User break -------------------------------------------------------------

std::vector<intptr_t> abortCalls;
int RecordAbort(InterpContext*, intptr_t cookie) {
  abortCalls.push_back(cookie);
  return 0;
}

TEST(UserBreak, WithoutACallbackThereIsNoBreak) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  SetBreakPollCallback(ctx, nullptr, nullptr);
  EXPECT_FALSE(PollUserBreak(ctx));
  EXPECT_EQ(HandleUserBreak(ctx), kSuspended);
}

TEST(UserBreak, AbortHooksRunInTableOrderOnEveryPoll) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  Table first{Record("+onabort", AsExtFn(&RecordAbort), 1)};
  Table second{Record("+onabort", AsExtFn(&RecordAbort), 2)};
  ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, second.get(), true); }), kOk);
  ctx = engine.ctx();
  ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, first.get(), true); }), kOk);
  ctx = engine.ctx();
  abortCalls.clear();
  EXPECT_FALSE(PollUserBreak(ctx));
  EXPECT_TRUE(abortCalls.empty());
  engine.setBreak(true);
  EXPECT_TRUE(PollUserBreak(ctx));
  EXPECT_EQ(abortCalls, (std::vector<intptr_t>{1, 2}));
  EXPECT_EQ(HandleUserBreak(ctx), kHalted);
  EXPECT_EQ(abortCalls.size(), 4u);
}

TEST(UserBreak, WithTheDebuggerBreaksAlternate) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  Table hooks{Record("+onabort", AsExtFn(&RecordAbort), 9)};
  ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, hooks.get(), true); }), kOk);
  ctx = engine.ctx();
  ctx->breakEntersDebugger = 1;
  engine.setBreak(true);
  abortCalls.clear();
  const bool expected[] = {false, true, false, true};
  for (bool e : expected) EXPECT_EQ(PollUserBreak(ctx), e);
  EXPECT_EQ(abortCalls.size(), 4u);
  // Suspending for debugging marks the current frame to stop at the next line.
  EXPECT_EQ(HandleUserBreak(ctx), kDebugging);
  EXPECT_EQ(TypeStack(ctx)[ctx->currentFrame + 20], 2);
  EXPECT_EQ(ctx->breakPending, 0);
  ctx->currentFrame = -1;  // no frame: nothing is touched
  EXPECT_EQ(HandleUserBreak(ctx), kDebugging);
}

}  // namespace
}  // namespace oxe
