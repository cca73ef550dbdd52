// help and lookfor over function sources, a library and help files served
// from memory: which comment is printed, on which descriptor, and which
// help file answers for which kind of name.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "engine/extensions/extensions.h"
#include "engine/status.h"
#include "library/core_library_table.h"
#include "support/console.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

// Library texts and help files by "name.extension".
std::map<std::string, std::string> files;

int ReadFile(InterpContext*, const char* name, const char* suffix, const char*, char* buffer, int bufferSize,
             int* length, int* firstLine, int*, intptr_t) {
  const auto it = files.find(std::string(name) + "." + suffix);
  if (it == files.end()) return kFileNotFound;
  if (buffer == nullptr) return kOk;
  if (static_cast<int64_t>(it->second.size()) > bufferSize) return kDataOverflow;
  std::memcpy(buffer, it->second.data(), it->second.size());
  *length = static_cast<int>(it->second.size());
  if (firstLine) *firstLine = 1;
  return kOk;
}

const ExtFunctionRecord kFiles[] = {
    {AsExtFn(&ReadFile), 0, 0, "+readlib", 0, 0, 0, 0},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

class Help : public ::testing::Test {
 protected:
  void SetUp() override {
    files = {
        {"lib.oxl",
         "function r = libfun(x)\n  r = x;\n"
         "function r = other(x)\n% OTHER(x)\n% Gives Things back.\n  r = x;\n"
         "private\nfunction r = hidden(x)\n% HIDDEN(x)\n% Things kept inside.\n  r = x;\n"},
        {"lib.hlp", "Help of lib\nlibfun % LIBFUN(x)\n% Does things.\n\nother % OTHER(x)\n% Gives things back.\n"},
        {"OXE.hlp",
         "Core help\nsin % Sine.\n%   y = sin(x)\n// a remark\nquat::quat % Quaternions.\n"
         "/*\nnotanentry % inside a block\n*/\n"},
        {"other.hlp", "Other help\nextra % Extra help.\n% More things here.\n"},
    };
    engine_.addFunctionSource("f", "function y = f(x)\n% F doubles its input.\n% y = f(x)\n  y = 2 * x;\n");
    engine_.addFunctionSource("h", "function y = h(x, ...\n  z)\n%=Title\n% text\n  y = x;\n");
    engine_.addFunctionSource("k", "function y = k(x)\n/*\nBlock line one\n\n\nline two\n*/\n  y = x;\n");
    engine_.addFunctionSource("bare", "function y = bare(x)\n  y = x;\n");
    ASSERT_EQ(engine_.Run([](InterpContext* c) { return AddExtensionTable(c, kFiles, true); }), kOk);
    ASSERT_EQ(engine_.Run([](InterpContext* c) { return AddExtensionTable(c, DebugToolsTable(), false); }), kOk);
  }

  // Runs the text and answers what descriptors 1 and 4 received.
  std::pair<std::string, std::string> Run(const std::string& text, int expectedStatus = kOk) {
    if (session_ == nullptr) {
      session_ = std::make_unique<test::OxeSession>(engine_);
      console_ = std::make_unique<test::Console>(engine_);  // in front of the session's
      console_->accept(4);
    }
    console_->clear();
    const test::OxeOutcome run = session_->Run(text);
    EXPECT_EQ(run.status, expectedStatus) << text << "\n" << console_->out(2);
    return {console_->out(1), console_->out(4)};
  }

  test::TestEngine engine_;
  std::unique_ptr<test::OxeSession> session_;
  std::unique_ptr<test::Console> console_;
};

TEST_F(Help, WithoutATopic) {
  EXPECT_EQ(Run("help").first,
            "Type \"help fn\" to get help on function fn or \"help 'op'\" to get help on operator op.\n"
            "Type \"lookfor str\" to get a list of functions whose short description contains \"str\".\n");
  EXPECT_EQ(Run("disp(help())").first, "true\n");
}

TEST_F(Help, CommentsOfFunctions) {
  EXPECT_EQ(Run("help f").first, " F doubles its input.\n y = f(x)\n\n");
  // A first line beginning with '=' goes to descriptor 4, unless fd names one.
  EXPECT_EQ(Run("help h").second, "=Title\n text\n\n");
  EXPECT_EQ(Run("help('h', fd=1)").first, "=Title\n text\n\n");
  // A block comment: a run of empty lines gives one.
  EXPECT_EQ(Run("help k").first, "Block line one\n\nline two\n\n");
}

TEST_F(Help, HelpFiles) {
  // A library function without a comment: its library's help file.
  EXPECT_EQ(Run("use lib\nhelp libfun").first, " LIBFUN(x)\n Does things.\n\n");
  // A core builtin: the core help file.
  // Lines beginning with '//' go on the comment too.
  EXPECT_EQ(Run("help sin").first, " Sine.\n   y = sin(x)\n a remark\n\n");
  // quat::quat documents quat.
  EXPECT_EQ(Run("help quat").first, " Quaternions.\n\n");
  // After the core file comes "other".
  EXPECT_EQ(Run("help extra").first, " Extra help.\n More things here.\n\n");
  // Nothing in any file; entries inside /* */ blocks do not count.
  EXPECT_EQ(Run("help nosuch").first, "Sorry, no help about nosuch\n");
  EXPECT_EQ(Run("help notanentry").first, "Sorry, no help about notanentry\n");
  EXPECT_EQ(Run("help bare").first, "Sorry, no help about bare\n");
  EXPECT_EQ(Run("disp([help('f'), help('sin'), help('nosuch')])").first, " T T F\n");
}

TEST_F(Help, Refusals) {
  Run("help(3)", kWrongTypeBuiltin);
  Run("help('f', 'g')", kTooManyArgin);
  Run("help('f', tol=1)", kUnknownNamedArg);
  Run("lookfor()", kBadArg);
  Run("lookfor('a', 'b')", kBadArg);
}

TEST_F(Help, LookforListsEachFunctionOnce) {
  // other is documented in its source and in the help file: listed once;
  // the private function is not listed; case is ignored.
  const auto [out, markup] = Run("use lib\nlookfor THINGS");
  EXPECT_EQ(out, "");
  EXPECT_EQ(markup,
            "##[[help:other|other]]## Gives Things back.\n"
            "##[[help:libfun|libfun]]## Does things.\n"
            "##[[help:extra|extra]]## More things here.\n");
  EXPECT_EQ(Run("lookfor('sine', fd=1)").first, "");  // "Sine." is a first line, not the description
  EXPECT_EQ(Run("lookfor('SIN', fd=1)").first, "##[[help:sin|sin]]## y = sin(x)\n");
}

}  // namespace
}  // namespace oxe
