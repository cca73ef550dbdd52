// lasterr and lasterror read back the last error exactly as it was raised.
#include <gtest/gtest.h>

#include <string>

#include "engine/args.h"
#include "engine/context.h"
#include "engine/error_builtins.h"
#include "engine/errors.h"
#include "engine/identifiers.h"
#include "engine/lists.h"
#include "engine/stack_ops.h"
#include "engine/status.h"
#include "engine/value_check.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using test::TestEngine;

// The text is copied out by its length, so the result stays valid after the callers delete the
// value from the stack.
std::u16string StringAt(InterpContext* ctx, int depth) {
  uint16_t* chars = nullptr;
  int n = 0;
  EXPECT_EQ(GetStringArg(ctx, depth, &chars, &n), kOk);
  return std::u16string(reinterpret_cast<const char16_t*>(chars), n);
}

// The field is pushed above the struct, read, and deleted again, which leaves the struct at depth
// 0 so that calls can follow one another.
std::u16string Field(TestEngine& engine, const char* name) {
  const int id = FindIdentifier(engine.ctx(), name, -1);
  EXPECT_EQ(engine.Run([&](InterpContext* c) { return PushStructField(c, 0, id); }), kOk);
  std::u16string text = StringAt(engine.ctx(), 0);
  DeleteValues(engine.ctx(), 0, 1);
  return text;
}

// Raises an error with an identifier and a message the way the virtual
// machine leaves it when it reaches the host.
void Raise(TestEngine& engine, const char* id, const char* message) {
  int code = 0;
  ASSERT_EQ(engine.Run([&](InterpContext* c) {
              code = RaiseErrorById(c, id, -1, message, -1);
              // Memory exhaustion goes back to Run, which can make room and try again; any other
              // code is the error being raised and counts as success here.
              return IsMemoryExhaustion(code) ? code : kOk;
            }),
            kOk);
  TakePendingError(engine.ctx());
}

// The percent signs in the message would show up changed if raising or reading it back treated the
// text as a format.
TEST(LastError, MessageAndIdentifierComeBackAsRaised) {
  TestEngine engine;
  Raise(engine, "my:id", "100% done, %d %s");
  ASSERT_EQ(engine.Run([](InterpContext* c) { return LastErrorBuiltin(c, 2, 'l'); }), kOk);
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(StringAt(ctx, 0), u"100% done, %d %s");  // the first output on top
  EXPECT_EQ(StringAt(ctx, 1), u"my:id");
  DeleteValues(ctx, 0, 2);

  // With 'L' the single output is a struct, whose fields must hold the same two texts that 'l'
  // gave as separate values.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return LastErrorBuiltin(c, 1, 'L'); }), kOk);
  EXPECT_TRUE(IsStruct(engine.ctx(), 0));
  EXPECT_EQ(Field(engine, "message"), u"100% done, %d %s");
  EXPECT_EQ(Field(engine, "identifier"), u"my:id");
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
}

// Before any error is raised, reading the last one succeeds and gives an empty string.
TEST(LastError, TableErrorsAndNoError) {
  TestEngine engine;
  ASSERT_EQ(engine.Run([](InterpContext* c) { return LastErrorBuiltin(c, 1, 'l'); }), kOk);
  EXPECT_EQ(StringAt(engine.ctx(), 0), u"");
  DeleteValues(engine.ctx(), 0, 1);
  Raise(engine, "OXE:badSize", nullptr);
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(ctx->errorLocationCode, 0);  // no message: only the code is raised
  // The recorded location must not leak into the message, which is read back below as the bare
  // table text.
  RecordErrorLocation(ctx, 21, 0);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return LastErrorBuiltin(c, 2, 'l'); }), kOk);
  EXPECT_EQ(StringAt(engine.ctx(), 0), u"Bad size");
  EXPECT_EQ(StringAt(engine.ctx(), 1), u"OXE:badSize");
  DeleteValues(engine.ctx(), 0, 2);
  // 'M' also leaves a struct, so the identifier is read as a field.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return LastErrorBuiltin(c, 1, 'M'); }), kOk);
  EXPECT_EQ(Field(engine, "identifier"), u"OXE:badSize");
}

}  // namespace
}  // namespace oxe
