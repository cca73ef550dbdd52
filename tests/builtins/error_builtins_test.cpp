// lasterr and lasterror read back the last error exactly as it was raised.
#include <gtest/gtest.h>

#include <string>

#include "builtins/error_builtins.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/frames/frame_slots.h"
#include "engine/errors/errors.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/value_check.h"
#include "support/console.h"
#include "support/test_host.h"
#include "support/value_builders.h"
#include "engine/values/text_args.h"

namespace oxe {
namespace {

using test::TestEngine;

// Copies the characters into a string of its own, so the text stays usable after the caller
// deletes the value from the stack. A refused read fails the test but does not stop it.
std::u16string StringAt(InterpContext* ctx, int depth) {
  uint16_t* chars = nullptr;
  int n = 0;
  EXPECT_EQ(GetStringArg(ctx, depth, &chars, &n), kOk);
  return std::u16string(reinterpret_cast<const char16_t*>(chars), n);
}

// Reads one text field of the struct on top of the stack. The field's value is pushed above the
// struct, copied out and deleted again, so the struct is back at depth 0 and the next field can be
// read the same way.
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
  // Kept outside the lambda because the lambda does not return the raised code as its own status.
  int code = 0;
  ASSERT_EQ(engine.Run([&](InterpContext* c) {
              code = RaiseErrorById(c, id, -1, message, -1);
              // Only a lack of room goes back to Run, which can then make room and repeat the
              // raise. Any other code is the error this helper wants, so it counts as success
              // here.
              return IsMemoryExhaustion(code) ? code : kOk;
            }),
            kOk);
  TakePendingError(engine.ctx());
}

// The message holds percent signs on purpose: it must come back character for character, with %d
// and %s neither filled in nor dropped.
TEST(LastError, MessageAndIdentifierComeBackAsRaised) {
  TestEngine engine;
  Raise(engine, "my:id", "100% done, %d %s");
  ASSERT_EQ(engine.Run([](InterpContext* c) { return LastErrorBuiltin(c, 2, 'l'); }), kOk);
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(StringAt(ctx, 0), u"100% done, %d %s");  // the first output on top
  EXPECT_EQ(StringAt(ctx, 1), u"my:id");
  DeleteValues(ctx, 0, 2);

  // With 'L' the same error comes back as one struct instead of separate strings. Its fields are
  // read one after the other while the struct stays on the stack.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return LastErrorBuiltin(c, 1, 'L'); }), kOk);
  EXPECT_TRUE(IsStruct(engine.ctx(), 0));
  EXPECT_EQ(Field(engine, "message"), u"100% done, %d %s");
  EXPECT_EQ(Field(engine, "identifier"), u"my:id");
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
}

// Covers lasterr before anything was raised, then an error known only by its identifier, whose
// message text is not supplied by the caller.
TEST(LastError, TableErrorsAndNoError) {
  TestEngine engine;
  ASSERT_EQ(engine.Run([](InterpContext* c) { return LastErrorBuiltin(c, 1, 'l'); }), kOk);
  EXPECT_EQ(StringAt(engine.ctx(), 0), u"");
  DeleteValues(engine.ctx(), 0, 1);
  Raise(engine, "OXE:badSize", nullptr);
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(ctx->errorLocationCode, 0);  // no message: only the code is raised
  // Supplies the code that the raise left at 0. 21 is also what error returns for OXE:badSize in
  // the ErrorBuiltin test below.
  RecordErrorLocation(ctx, 21, 0);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return LastErrorBuiltin(c, 2, 'l'); }), kOk);
  EXPECT_EQ(StringAt(engine.ctx(), 0), u"Bad size");
  EXPECT_EQ(StringAt(engine.ctx(), 1), u"OXE:badSize");
  DeleteValues(engine.ctx(), 0, 2);
  // 'M' has to give a struct too, since Field looks the identifier up inside the value on top.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return LastErrorBuiltin(c, 1, 'M'); }), kOk);
  EXPECT_EQ(Field(engine, "identifier"), u"OXE:badSize");
}

// The lambda keeps the pointer, not a copy of the characters, so the text must live as long as the
// Build does. The string literals used here do.
test::Build ByteString(const char* text) {
  return [=](InterpContext* c) { return PushByteString(c, -1, text); };
}

// Pushes the arguments from first to last, so the last one ends on top, and passes their number to
// the builtin. The result is the raised code itself: a table code such as 21, a negative interned
// identifier, or 0 when nothing was raised.
int CallError(TestEngine& engine, std::initializer_list<test::Build> args, bool warning = false) {
  for (const test::Build& b : args) EXPECT_EQ(engine.Run(b), kOk);
  const int n = static_cast<int>(args.size());
  return engine.Run([&](InterpContext* c) { return ErrorBuiltin(c, n, warning); });
}

// The message of the error just raised, as the host reads it once the
// error has reached it.
std::string PendingMessage(InterpContext* ctx, int code) {
  TakePendingError(ctx);
  // Starts as an empty string, so the return below reads a terminated text even if nothing is
  // written to it.
  char text[200] = "";
  int length = 0;
  GetErrorText(ctx, code, false, text, sizeof text, &length);
  return text;
}

TEST(ErrorBuiltin, IdentifiersFormatsAndEmptyMessages) {
  TestEngine engine;
  test::Console console(engine);
  // An identifier alone raises its code without a message.
  EXPECT_EQ(CallError(engine, {ByteString("OXE:badSize")}), 21);
  // No message came with the identifier, so no pending error is recorded, which the field shows as
  // -1.
  EXPECT_EQ(engine.ctx()->pendingError, -1);
  EXPECT_EQ(engine.ctx()->typeTop, kBaseFrameTop);
  // An identifier no table knows: its interned id, and the message formatted.
  const int code = CallError(engine, {ByteString("my:id"), ByteString("x=%d"), test::Scalar(3)});
  // The sign separates the two kinds of code: OXE:badSize gave 21 above, while an interned
  // identifier is negative.
  EXPECT_LT(code, 0);
  EXPECT_EQ(code, FindIdentifier(engine.ctx(), "my:id", -1));
  EXPECT_EQ(PendingMessage(engine.ctx(), code), "x=3");
  ASSERT_EQ(engine.Run([](InterpContext* c) { return LastErrorBuiltin(c, 1, 'L'); }), kOk);
  EXPECT_EQ(Field(engine, "identifier"), u"my:id");
  // Removes the struct, so that the check of the stack top further down can compare with the empty
  // stack again.
  DeleteValues(engine.ctx(), 0, 1);
  // A space makes it a format, not an identifier; an empty message raises nothing.
  EXPECT_EQ(CallError(engine, {ByteString("a:b c")}), kUserError);
  EXPECT_EQ(PendingMessage(engine.ctx(), kUserError), "a:b c");
  EXPECT_EQ(CallError(engine, {ByteString("")}), 0);
  EXPECT_EQ(engine.ctx()->typeTop, kBaseFrameTop);
  // A warning writes its text and an end of line on descriptor 2.
  EXPECT_EQ(CallError(engine, {ByteString("w")}, true), 0);
  EXPECT_EQ(console.out(2), "w\n");
  EXPECT_EQ(CallError(engine, {}), kTooFewArgin);
}

// A named argument is a marker followed by its value, and both count as arguments. An unknown name
// is refused before anything is raised, while the known one is taken out and changes how the error
// is raised.
TEST(ErrorBuiltin, ThrowAsCallerAndOtherNamedArguments) {
  TestEngine engine;
  const int other = FindIdentifier(engine.ctx(), "tol", -1);
  const int throwId = engine.ctx()->idThrowAsCaller;
  EXPECT_EQ(CallError(engine, {ByteString("boom"), test::Marker(other), test::Scalar(1)}),
            kUnknownNamedArg);
  // Three inputs of three words each make 9.
  EXPECT_EQ(engine.ctx()->typeTop, kBaseFrameTop + 9);  // refused: the inputs stay
  DeleteValues(engine.ctx(), 0, 3);
  // The marker and its value are not format arguments: only the 7 is left to fill %d, which gives
  // "boom 7".
  EXPECT_EQ(CallError(engine, {ByteString("boom %d"), test::Scalar(7), test::Marker(throwId),
                               test::Scalar(1)}),
            kUserError);
  EXPECT_EQ(engine.ctx()->errorLocationFlag, 1);
  EXPECT_EQ(engine.ctx()->typeTop, kBaseFrameTop);
  EXPECT_EQ(PendingMessage(engine.ctx(), kUserError), "boom 7");
}

// Builds the struct the way a script would, field by field: each value is pushed above the struct
// and MakeList stores it there under its name. The message contains %s and %d, which would change
// if rethrow formatted it as error does.
TEST(RethrowBuiltin, RaisesTheMessageAsItWasWithoutFormattingIt) {
  TestEngine engine;
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushEmptyStruct(c); }), kOk);
  ASSERT_EQ(engine.Run(ByteString("my:again")), kOk);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return MakeList(c, 1, true, "identifier", -1); }), kOk);
  ASSERT_EQ(engine.Run(ByteString("50% off %s %d")), kOk);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return MakeList(c, 1, true, "message", -1); }), kOk);
  const int code = engine.Run([](InterpContext* c) { return RethrowBuiltin(c, 1); });
  EXPECT_EQ(code, FindIdentifier(engine.ctx(), "my:again", -1));
  EXPECT_EQ(PendingMessage(engine.ctx(), code), "50% off %s %d");
  EXPECT_EQ(engine.ctx()->typeTop, kBaseFrameTop);

  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushEmptyStruct(c); }), kOk);
  // Called directly rather than through Run, since these refusals need no extra room. A struct
  // without the fields cannot be raised again.
  EXPECT_EQ(RethrowBuiltin(engine.ctx(), 1), kUndefinedField);
  ASSERT_EQ(engine.Run(test::Scalar(1)), kOk);
  EXPECT_EQ(RethrowBuiltin(engine.ctx(), 2), kTooManyArgin);
  EXPECT_EQ(RethrowBuiltin(engine.ctx(), 0), kTooFewArgin);
}

}  // namespace
}  // namespace oxe
