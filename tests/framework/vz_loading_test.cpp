// The ways an application text arrives: the load entries (library files,
// data files), vzload from running code with and without a host that makes
// windows, the notifications of a load, and "+readlib" serving an
// application's function blocks as a library.
#include <string>
#include <vector>

#include "engine/tasks/user_break.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/vz/app_loading_hooks.h"
#include "framework/vz/vz_parser.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

int LoadStatus(TestFramework& fw, const std::string& text, const char* name, bool keepSource,
               int32_t* id) {
  return LoadAppText(fw.holder(), id, name, -1, nullptr, text.data(), static_cast<int32_t>(text.size()), nullptr, 0,
                     keepSource, nullptr, nullptr);
}

TEST(DataFileHeader, OnlyAPlainFileNameBesideTheDataFile) {
  struct HeaderCase {
    const char* text;
    int status;
    const char* name;
  } cases[] = {
      {"%VZ app.vz\r\n\r\nx = 1;", 0, "app.vz"},
      {"%VZ app.vz", 0, "app.vz"},
      {"%VZ caf\xC3\xA9.vz\n", 0, "caf\xC3\xA9.vz"},
      {"%VZ ", 10057, ""},
      {"%VZapp.vz\n", 10057, ""},
      {"%vz app.vz\n", 10057, ""},
      {"title \"x\"", 10057, ""},
      {"%VZ \n", 10057, ""},
      {"%VZ ../app.vz\n", 10057, ""},
      {"%VZ /etc/app.vz\n", 10057, ""},
      {"%VZ sub/app.vz\n", 10057, ""},
      {"%VZ http://host/app.vz\n", 10057, ""},
      {"%VZ c:app.vz\n", 10057, ""},
      {"%VZ ..\n", 10057, ""},
      {"%VZ a\\b.vz\n", 10057, ""},
  };
  for (const HeaderCase& c : cases) {
    char name[250] = "unchanged";
    int32_t length = -1;
    EXPECT_EQ(ReadDataFileHeader(c.text, static_cast<int32_t>(std::strlen(c.text)), name, 250, &length), c.status)
        << c.text;
    if (c.status == 0) {
      EXPECT_STREQ(name, c.name) << c.text;
      EXPECT_EQ(length, static_cast<int32_t>(std::strlen(c.name)));
    }
  }
  // The loader's buffer holds 249 bytes of name and the NUL.
  char name[250];
  int32_t length = 0;
  const std::string fits = "%VZ " + std::string(249, 'a');
  EXPECT_EQ(ReadDataFileHeader(fits.data(), static_cast<int32_t>(fits.size()), name, 250, &length), 0);
  const std::string longer = "%VZ " + std::string(250, 'a');
  EXPECT_EQ(ReadDataFileHeader(longer.data(), static_cast<int32_t>(longer.size()), name, 250, &length), 10000);
}

TEST(LoadAppOrDataText, ALibraryFileIsRefusedUnread) {
  TestFramework fw;
  int32_t id = -2;
  bool isData = true;
  const char text[] = "title \"a\"";
  EXPECT_EQ(LoadAppOrDataText(fw.holder(), &id, "lib.oxl", -1, nullptr, text, 9, false, &isData, nullptr, nullptr),
            10058);
  EXPECT_EQ(fw.ctx()->recordWords, 0);
  EXPECT_EQ(LoadAppOrDataText(fw.holder(), &id, "app.vz", -1, nullptr, text, 9, false, &isData, nullptr, nullptr), 0);
  EXPECT_FALSE(isData);
  EXPECT_EQ(id, 0);
}

TEST(Vzload, WithoutAWindowTheHostSaysItCannot) {
  TestFramework fw;
  EXPECT_EQ(fw.Eval("vzload('title \"x\"')"), 10043);
  EXPECT_EQ(fw.ctx()->instanceCount, 0);
}

TEST(Vzload, WithAWindowTheInstanceWaitsForItsStart) {
  TestFramework fw(int64_t{8} << 20, false, true);
  ASSERT_EQ(fw.Eval("id = vzload(['title \"Loaded\"' char(10) 'init fprintf(''started\\\\n'')']); "
                    "fprintf('%d\\n', id)"),
            0)
      << fw.err();
  EXPECT_EQ(fw.out(), "0\n");
  EXPECT_EQ(fw.windowsMade(), std::vector<int32_t>{0});
  EXPECT_EQ(fw.picture().titles(), std::vector<Utf16String>{u"Loaded"});
  const InstanceRecord* record = FindInstanceRecord(fw.ctx(), 0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->changeFlags, kChangeRestart);
  EXPECT_EQ(record->hostWindow, 100);
  // Its source is kept.
  const char* source = nullptr;
  int32_t length = 0;
  ASSERT_EQ(GetInstanceSourceText(fw.ctx(), 0, &source, &length), 0);
  EXPECT_EQ(std::string(source, static_cast<size_t>(length)), "title \"Loaded\"\ninit fprintf('started\\n')");
  // A text that fails to parse answers its status and leaves no instance.
  EXPECT_EQ(fw.Eval("vzload(['title \"a\"' char(10) 'title 3'])"), 10020);
  EXPECT_EQ(fw.ctx()->instanceCount, 1);
}

TEST(Vzload, ACommandLineThatRanOutOfRecordsRoomRunsAgainAfterGrowth) {
  // The smallest block has no room for the records: the failed attempt
  // leaves no instance behind, and the repeated line runs to its end.
  TestFramework fw(test::kSmallestFrameworkBlock, false, true);
  ASSERT_EQ(fw.Eval("id = vzload(['title \"Loaded\"' char(10) 'init fprintf(''started\\\\n'')']); "
                    "fprintf('%d\\n', id)"),
            0)
      << fw.err();
  EXPECT_GT(fw.growths(), 0);
  EXPECT_EQ(fw.out(), "0\n");
  EXPECT_EQ(fw.errWithoutGrowth(), "");
  EXPECT_EQ(fw.ctx()->instanceCount, 1);
  EXPECT_EQ(fw.windowsMade(), std::vector<int32_t>{0});
}

TEST(Vzload, SandboxedCodeLoadsASandboxedInstance) {
  TestFramework fw(0, false, true);
  int32_t id = -1;
  ASSERT_EQ(LoadStatus(fw, "variable n\ninit vzload('title \"inner\"')", "outer", false, &id), 0)
      << fw.err();
  FindInstanceRecord(fw.ctx(), id)->sandbox = 1;
  ASSERT_EQ(fw.Run([&](FrameworkContext*) { return 0; }), 0);
  // The outer instance's init handler runs sandboxed; what it loads is too.
  ASSERT_EQ(StartInstance(fw.holder(), id), 0) << fw.err();
  ASSERT_EQ(fw.ctx()->instanceCount, 2);
  const int32_t inner = 1;
  ASSERT_NE(FindInstanceRecord(fw.ctx(), inner), nullptr);
  EXPECT_EQ(FindInstanceRecord(fw.ctx(), inner)->sandbox, 1);
}

// The load's reports to the notification callback, as "code a b text"
// (the compiler reports too: only the load's codes are kept). The id of a
// mouse handler comes as the 8 bytes of a double.
std::vector<std::string> notes;
int RecordNotification(InterpContext*, int code, int a, int b, int, const char* text, int length, void*) {
  std::string line = std::to_string(code) + " " + std::to_string(a) + " " + std::to_string(b);
  const std::string given = text != nullptr ? std::string(text, static_cast<size_t>(length)) : "";
  // The compiler reports 56 too, while a handler compiles; the load's
  // comes right after the handler's output count.
  if (code == 56 && length == 8 && !notes.empty() && notes.back().rfind("131 ", 0) == 0) {
    double id = 0;
    std::memcpy(&id, text, 8);
    notes.push_back(line + " " + std::to_string(static_cast<int>(id)));
  } else if ((code >= 128 && code <= 136) || (code == 99 && given == "$vzvar") || (code == 46 && a == 0 && b == 0)) {
    notes.push_back(text != nullptr ? line + " " + given : line);
  }
  return 0;
}

TEST(VzParserNotifications, ALoadReportsItsProgress) {
  TestFramework fw;
  notes.clear();
  SetHostNotifyCallback(FrameworkInterp(fw.ctx()), &RecordNotification, nullptr);
  int32_t id = -1;
  ASSERT_EQ(LoadStatus(fw, "title \"T\"\nvariable a\nfigure \"F\"\nmousedown 3 a = 1\ninit disp(1)",
                       "app", false, &id),
            0);
  const std::vector<std::string> expected = {
      "128 0 0 T", "133 0 0 F", "130 0 1", "132 0 1 a", "131 1 1", "56 0 1 3", "129 4 0 mousedown", "134 0 0",
      "130 0 1",   "131 0 1",   "129 3 0 init", "132 0 1 a", "99 1 0 $vzvar", "46 0 0",
  };
  EXPECT_EQ(notes, expected);
  notes.clear();
  TestFramework script;
  SetHostNotifyCallback(FrameworkInterp(script.ctx()), &RecordNotification, nullptr);
  ASSERT_EQ(LoadStatus(script, "x = 1;", "s", false, &id), 0);
  EXPECT_EQ(notes, (std::vector<std::string>{"135 0 0", "136 0 0"}));
  SetHostNotifyCallback(FrameworkInterp(script.ctx()), nullptr, nullptr);
}

int ReadLibrary(TestFramework& fw, const char* name, const char* suffix, std::string* text, int* line,
                int* sandboxed) {
  char buffer[256] = {};
  int length = -1;
  const int status = ReadAppLibraryHook(FrameworkInterp(fw.ctx()), name, suffix, nullptr, buffer, sizeof buffer,
                                        &length, line, sandboxed, reinterpret_cast<intptr_t>(&fw.ctx()->figureCall));
  if (status == 0) *text = std::string(buffer, static_cast<size_t>(length));
  return status;
}

TEST(ReadAppLibrary, ServesTheFunctionBlocksOfTheNamedApplication) {
  TestFramework fw(0, false);
  const std::string app = "title \"a\"\n\nfunctions {@\nfunction r = one\n  r = 1;\n@}\n";
  int32_t id = -1;
  ASSERT_EQ(LoadStatus(fw, app, "app", true, &id), 0);
  ASSERT_EQ(LoadStatus(fw, "title \"b\"\nfunctions {@\nfunction r = two\n  r = 2;\n@}\n",
                       "application", true, &id),
            0);
  struct LibraryCase {
    const char* name;
    const char* suffix;
    int status;
    const char* text;
    int line;
  } cases[] = {
      {"_VZ_app", "oxl", 0, "function r = one\n  r = 1;\n", 4},
      {"_VZ_application", "oxl", 0, "function r = two\n  r = 2;\n", 3},
      {"_VZ_app", "m", 300, "", 0},
      {"_VZ_app", nullptr, 300, "", 0},
      {"_VZ_ap", "oxl", 300, "", 0},
      {"_VZ_nothere", "oxl", 300, "", 0},
      {"app", "oxl", 300, "", 0},
  };
  for (const LibraryCase& c : cases) {
    std::string text;
    int line = -1;
    int sandboxed = -1;
    EXPECT_EQ(ReadLibrary(fw, c.name, c.suffix, &text, &line, &sandboxed), c.status) << c.name;
    if (c.status != 0) continue;
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(line, c.line) << c.name;
    EXPECT_EQ(sandboxed, 0) << c.name;
  }
  // A name that continues the application's with a full stop matches.
  TestFramework dotted(0, false);
  ASSERT_EQ(LoadStatus(dotted, app, "app.x", true, &id), 0);
  std::string text;
  int line = 0;
  EXPECT_EQ(ReadLibrary(dotted, "_VZ_app", "oxl", &text, &line, nullptr), 0);
  EXPECT_EQ(text, "function r = one\n  r = 1;\n");
  // Without a buffer only the length is given.
  int length = 0;
  EXPECT_EQ(ReadAppLibraryHook(FrameworkInterp(dotted.ctx()), "_VZ_app", "oxl", nullptr, nullptr, 0, &length,
                               nullptr, nullptr, reinterpret_cast<intptr_t>(&dotted.ctx()->figureCall)),
            0);
  EXPECT_EQ(length, 26);
}

}  // namespace
}  // namespace oxe
