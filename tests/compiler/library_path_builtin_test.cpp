// The library-path builtin: replacing and extending the path, the ';' it
// ends each part with, the room of 1023 characters, and what it gives back.
#include <gtest/gtest.h>

#include <string>

#include "compiler/library_path.h"
#include "compiler/library_path_builtin.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/status.h"
#include "support/builtin_harness.h"
#include "support/value_builders.h"

namespace oxe {
namespace {

using test::Build;
using test::Text;

// Reads the string in argument slot 0, or gives "?" when there is none, which matches no path
// expected here. The 16-bit characters are narrowed to char, which is enough for the plain ASCII
// these tests use.
std::string TopText(InterpContext* ctx) {
  uint16_t* chars = nullptr;
  int n = 0;
  if (GetStringArg(ctx, 0, &chars, &n) != kOk) return "?";
  return std::string(chars, chars + n);
}

// The buffer is larger than the 1023 characters a path can have, so a path is read whole. The
// string is built from the returned count and does not depend on a closing NUL.
std::string Path() {
  char buffer[1100];
  const int n = GetLibraryPath(buffer, sizeof buffer);
  return std::string(buffer, static_cast<size_t>(n));
}

TEST(LibraryPathBuiltin, ReplacesExtendsAndAnswers) {
  // The first argument replaces the path and a second one is added behind it. A ';' is added only
  // where a part lacks one, so "a" and "a;" both store "a;", and an empty text stores ";" alone.
  struct Case {
    std::vector<Build> args;
    std::string path;  // afterwards, and given back
  } cases[] = {
      {{Text("lib")}, "lib;"},
      {{Text("lib;")}, "lib;"},
      {{Text("a"), Text("b")}, "a;b;"},
      {{Text("a;"), Text("b;")}, "a;b;"},
      {{Text("")}, ";"},
  };
  for (const Case& c : cases) {
    std::string given;
    const int n = static_cast<int>(c.args.size());
    const int status = test::RunBuiltin(
        c.args, [n](InterpContext* ctx) { return LibraryPathBuiltin(ctx, n, 1); }, 1,
        [&](InterpContext* ctx) { given = TopText(ctx); });
    EXPECT_EQ(status, kOk);
    EXPECT_EQ(Path(), c.path);
    EXPECT_EQ(given, c.path);
  }
  // The path is reached without a context, so it outlives the engine of each run. It is emptied
  // here to keep it out of the next test.
  SetLibraryPath("", 0);
}

TEST(LibraryPathBuiltin, RefusesWhatDoesNotFit) {
  // A known path is set first, so that a refused call can be seen to have left it alone.
  SetLibraryPath("kept;", -1);
  const std::string full(1022, 'p');
  // 1022 characters and the ';' fill the path; one more does not fit.
  EXPECT_EQ(test::RunBuiltin({Text(full + "q")},
                             [](InterpContext* ctx) { return LibraryPathBuiltin(ctx, 1, 1); }),
            kObjectTooLarge);
  EXPECT_EQ(Path(), "kept;");
  // The first part would fit by itself. The old path must survive all the same, so nothing may be
  // stored before both parts have been measured: 1022 + 1 + 1 + 1 is 1025, over 1023.
  EXPECT_EQ(test::RunBuiltin({Text(full), Text("x")},
                             [](InterpContext* ctx) { return LibraryPathBuiltin(ctx, 2, 1); }),
            kObjectTooLarge);
  EXPECT_EQ(Path(), "kept;");
  EXPECT_EQ(test::RunBuiltin({test::Scalar(1)},
                             [](InterpContext* ctx) { return LibraryPathBuiltin(ctx, 1, 1); }),
            kWrongTypeBuiltin);
  EXPECT_EQ(test::RunBuiltin({full.size() > 0 ? Text(full) : Text("")},
                             [](InterpContext* ctx) { return LibraryPathBuiltin(ctx, 1, 1); }),
            kOk);
  EXPECT_EQ(Path(), full + ";");
  SetLibraryPath("", 0);
}

TEST(LibraryPathBuiltin, ShowsEachEntryOnALine) {
  SetLibraryPath(";lib;other", -1);
  test::TestEngine engine;
  const int32_t top = engine.ctx()->typeTop;
  // Nothing asked back: nothing is left on the stack.
  EXPECT_EQ(LibraryPathBuiltin(engine.ctx(), 0, 0), kOk);
  EXPECT_EQ(engine.ctx()->typeTop, top);
  // Showing the path must not tidy it: the empty first entry stays, and no closing ';' is added.
  EXPECT_EQ(Path(), ";lib;other");
  SetLibraryPath("", 0);
}

}  // namespace
}  // namespace oxe
