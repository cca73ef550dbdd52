// The extension loader over real shared objects: the example extensions
// and objects of the tests' own, copied under the names a case needs into
// a folder of its own.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/images/engine_image.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "framework/framework_context.h"
#include "framework/host_interface.h"
#include "shell/extensions/extension_loader.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

std::string ObjectPath(const std::string& object) { return std::string(EXTENSION_OBJECTS) + "/" + object + ".so"; }

// A fresh folder; the files it was given go with it.
class ExtensionFolder {
 public:
  ExtensionFolder() {
    char pattern[] = "/tmp/vzext-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~ExtensionFolder() {
    for (const std::string& file : files_) std::remove(file.c_str());
    ::rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }
  // A copy of a test object (or of an example's file) under `name`.
  std::string Add(const std::string& source, const std::string& name) {
    const std::string target = path_ + "/" + name;
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(target, std::ios::binary);
    out << in.rdbuf();
    files_.push_back(target);
    return target;
  }
  std::string AddObject(const std::string& object, const std::string& name) { return Add(ObjectPath(object), name); }
  std::string AddText(const std::string& name, const std::string& text) {
    const std::string target = path_ + "/" + name;
    std::ofstream(target) << text;
    files_.push_back(target);
    return target;
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// The loader before the framework, so that it goes after it.
struct LoaderHost {
  ExtensionLoader loader;
  TestFramework fw;
  LoaderHost() { loader.Attach(fw.ctx()); }
  InterpContext* interp() { return FrameworkInterp(fw.ctx()); }
  int LoadFolder(const std::string& folder, const char* filter = nullptr) {
    const int length = filter != nullptr ? static_cast<int>(std::strlen(filter)) : 0;
    return LoadExtensions(fw.ctx(), 97, folder.c_str(), nullptr, filter, length, nullptr, nullptr);
  }
  int LoadFile(const std::string& file) {
    return LoadExtensions(fw.ctx(), 97, "", file.c_str(), nullptr, 0, nullptr, nullptr);
  }
  uint32_t Tables() { return ExtensionTablesFingerprint(interp()); }
};

// The records the loader built, as "name:class" words, "|" for a closing
// record.
std::string BuiltRecords(const ExtensionLoader& loader) {
  std::string text;
  for (int i = 0; i <= loader.tableCount() && i < kExtensionTableRecords; ++i) {
    const ExtFunctionRecord& r = loader.table()[i];
    if (!text.empty()) text += ' ';
    text += r.name[0] == '\0' ? std::string("|") : std::string(r.name) + ":" + std::to_string(r.classWord);
  }
  return text;
}

bool StillLoaded(const std::string& path) {
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) ::dlclose(handle);
  return handle != nullptr;
}

TEST(ExtensionLoader, AFolderWithoutLibrariesRegistersNothing) {
  LoaderHost h;
  ExtensionFolder folder;
  folder.AddText("notes.txt", "not a library\n");
  const uint32_t before = h.Tables();
  EXPECT_EQ(h.LoadFolder(folder.path()), 0);
  EXPECT_EQ(h.loader.tableCount(), 0);
  EXPECT_EQ(h.Tables(), before);
  // A missing folder is as empty.
  EXPECT_EQ(h.LoadFolder(folder.path() + "/none"), 0);
  EXPECT_EQ(h.Tables(), before);
}

TEST(ExtensionLoader, ALibraryThatInstallsNothingIsStillShutDown) {
  LoaderHost h;
  ExtensionFolder folder;
  folder.AddObject("p2_shape2", "zero.so");
  const uint32_t before = h.Tables();
  EXPECT_EQ(h.LoadFolder(folder.path()), 0);
  EXPECT_EQ(h.loader.tableCount(), 0);
  EXPECT_EQ(h.loader.protocol2Count(), 1);
  EXPECT_EQ(h.Tables(), before);
  ShutdownExtensions(h.fw.ctx());
  EXPECT_EQ(h.fw.out(), "shutdown 2\n");
}

TEST(ExtensionLoader, MethodsAndFunctionsFollowTheLibraryRecord) {
  LoaderHost h;
  ExtensionFolder folder;
  folder.AddObject("p2_shape1", "shapes.so");
  ASSERT_EQ(h.LoadFolder(folder.path()), 0);
  EXPECT_EQ(BuiltRecords(h.loader), "@shapes:0 area:-1 draw:1 fit_columns:-1 nothing:-1 scratch_clash:-1 |");
  EXPECT_EQ(h.fw.Eval("fprintf('%g\\n', area())"), 0) << h.fw.err();
  EXPECT_EQ(h.fw.out(), "6\n");
  // The method is no function of its own.
  EXPECT_NE(h.fw.Eval("draw(1)"), 0);
}

TEST(ExtensionLoader, TheFilterTakesTheNameAndWhatFollowsADot) {
  LoaderHost h;
  ExtensionFolder folder;
  folder.AddObject("p2_shape1", "ABC.so");
  folder.AddObject("p2_shape7", "abc.old.so");
  folder.AddObject("p2_shape7", "abcd.so");
  const int tables = ExtensionTableCount(h.interp());
  ASSERT_EQ(h.LoadFolder(folder.path(), "abc"), 0);
  // Both libraries of the scan in one table, in the order of their names.
  EXPECT_EQ(BuiltRecords(h.loader),
            "@ABC:0 area:-1 draw:1 fit_columns:-1 nothing:-1 scratch_clash:-1 @abc:0 second:-1 |");
  EXPECT_EQ(ExtensionTableCount(h.interp()), tables + 1);
  EXPECT_EQ(ExtensionTableRecords(h.interp(), 0), h.loader.table());
  EXPECT_TRUE(StillLoaded(folder.path() + "/ABC.so"));
  EXPECT_FALSE(StillLoaded(folder.path() + "/abcd.so"));

  EXPECT_TRUE(ExtensionNameMatches("Abc.so", "abc", 3));
  EXPECT_FALSE(ExtensionNameMatches("ab", "abc", 3));
  EXPECT_FALSE(ExtensionNameMatches("abx.so", "abc", 3));
}

// Every refused object: 600, the library closed, the registered tables as
// they were, and the shutdown entry of one that had installed itself run.
TEST(ExtensionLoader, HostileObjectsAreRefusedAndLeaveTheTablesAsTheyWere) {
  const struct {
    const char* object;  // null: a file that is no library
    const char* said;    // what its shutdown entry wrote
  } kCases[] = {
      {"no_entry", ""},
      {nullptr, ""},
      {"p1_shape2", ""},                // another version, no simple entry point
      {"p1_shape4", "p1 shutdown\n"},   // no end within 4096 records
      {"p1_shape5", "p1 shutdown\n"},   // a name without its end
      {"p1_shape6", "p1 shutdown\n"},   // counts the wrong way round
      {"p1_shape7", "p1 shutdown\n"},   // a class word beyond 127
      {"p2_shape3", "shutdown 3\n"},    // a name without its end
      {"p2_shape4", "shutdown 4\n"},    // counts the wrong way round
      {"p2_shape5", "shutdown 5\n"},    // an empty name
      {"p2_shape6", "shutdown 6\n"},    // no function
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.object != nullptr ? c.object : "not a library");
    LoaderHost h;
    ExtensionFolder folder;
    const std::string file = c.object != nullptr ? folder.AddObject(c.object, "hostile.so")
                                                 : folder.AddText("hostile.so", "\x7f" "ELF but nothing more");
    const uint32_t before = h.Tables();
    const int tables = ExtensionTableCount(h.interp());
    EXPECT_EQ(h.LoadFile(file), kInit);
    EXPECT_EQ(h.LoadFolder(folder.path()), 0);  // a scan collects no statuses
    EXPECT_EQ(h.Tables(), before);
    EXPECT_EQ(ExtensionTableCount(h.interp()), tables);
    EXPECT_EQ(h.loader.tableCount(), 0);
    EXPECT_EQ(h.loader.protocol1Count() + h.loader.protocol2Count(), 0);
    EXPECT_FALSE(StillLoaded(file));
    EXPECT_EQ(h.fw.out(), std::string(c.said) + c.said);
  }
}

TEST(ExtensionLoader, AnotherVersionWithTheSimpleEntryIsTakenAsTheSimpleKind) {
  LoaderHost h;
  ExtensionFolder folder;
  folder.AddObject("p1_shape3", "both.so");
  EXPECT_EQ(h.LoadFile(folder.path() + "/both.so"), 0);
  EXPECT_EQ(BuiltRecords(h.loader), "@both:0 p1_as_p2:-1 |");
  EXPECT_EQ(h.fw.Eval("fprintf('%g\\n', p1_as_p2())"), 0) << h.fw.err();
  EXPECT_EQ(h.fw.out(), "3\n");
}

TEST(ExtensionLoader, TheEngineKindRegistersItsOwnTableAndCallsThroughTheEngineApi) {
  LoaderHost h;
  ExtensionFolder folder;
  folder.Add(std::string(EXAMPLE_EXTENSIONS) + "/vzdemo1.so", "vzdemo1.so");
  const uint32_t before = h.Tables();
  ASSERT_EQ(h.LoadFolder(folder.path(), "vzdemo1"), 0);
  EXPECT_EQ(h.loader.protocol1Count(), 1);
  EXPECT_EQ(h.loader.tableCount(), 0);
  EXPECT_EQ(h.fw.Eval("fprintf('%g\\n', demo1_twice(21))"), 0) << h.fw.err();
  EXPECT_EQ(h.fw.out(), "42\n");
  ShutdownExtensions(h.fw.ctx());
  EXPECT_EQ(h.Tables(), before);
}

TEST(ExtensionLoader, BeyondTheTablesRoomRecordsAreDropped) {
  LoaderHost h;
  ExtensionFolder folder;
  folder.AddObject("p2_shape8", "many.so");
  folder.AddObject("p2_shape7", "next.so");
  ASSERT_EQ(h.LoadFolder(folder.path()), 0);
  EXPECT_EQ(h.loader.tableCount(), kExtensionTableRecords - 1);
  EXPECT_EQ(ExtensionTableSize(h.interp(), 0), kExtensionTableRecords - 1);
  EXPECT_EQ(h.loader.protocol2Count(), 2);
}

TEST(ExtensionLoader, AFullListRefusesFurtherLibraries) {
  LoaderHost h;
  ExtensionFolder folder;
  for (int i = 0; i <= kLoaderListLength; ++i) {
    const std::string file = folder.AddObject("p2_shape7", "lib" + std::to_string(i) + ".so");
    EXPECT_EQ(h.LoadFile(file), i < kLoaderListLength ? 0 : kInit) << i;
  }
  EXPECT_EQ(h.loader.protocol2Count(), kLoaderListLength);
}

// A table the interpreter cannot take leaves nothing registered: the
// scan's records are taken back and its libraries shut down.
TEST(ExtensionLoader, ARefusedRegistrationTakesTheScanBack) {
  LoaderHost h;
  ExtensionFolder folder;
  folder.AddObject("p2_shape1", "a.so");
  folder.AddObject("p2_shape7", "b.so");
  InterpContext* ctx = h.interp();
  int pushed = 0;
  for (const int rows : {4096, 256, 16, 1}) {
    double* re = nullptr;
    while (PushMatrix(ctx, rows, 1, &re, nullptr) == kOk) ++pushed;
  }
  const uint32_t before = h.Tables();
  EXPECT_EQ(h.LoadFolder(folder.path()), kDataOverflow);
  DeleteValues(ctx, 0, pushed);
  EXPECT_EQ(h.Tables(), before);
  EXPECT_EQ(h.loader.tableCount(), 0);
  EXPECT_EQ(h.loader.protocol2Count(), 0);
  EXPECT_EQ(h.fw.out(), "shutdown 7\nshutdown 1\n");
  // Room again: the same scan registers.
  EXPECT_EQ(h.LoadFolder(folder.path()), 0);
  EXPECT_EQ(h.loader.tableCount(), 8);
}

TEST(ExtensionLoader, ShutdownRemovesEachRunOnceAndShutsTheNewestDownFirst) {
  LoaderHost h;
  ExtensionFolder engineKind, pair, single;
  engineKind.AddObject("p1_shape1", "one.so");
  pair.AddObject("p2_shape1", "a.so");
  pair.AddObject("p2_shape7", "b.so");
  single.AddObject("p2_shape2", "c.so");
  const uint32_t before = h.Tables();
  ASSERT_EQ(h.LoadFolder(engineKind.path()), 0);
  ASSERT_EQ(h.LoadFolder(pair.path()), 0);
  ASSERT_EQ(h.LoadFolder(single.path()), 0);
  EXPECT_NE(h.Tables(), before);
  ShutdownExtensions(h.fw.ctx());
  EXPECT_EQ(h.fw.out(), "p1 shutdown\nshutdown 2\nshutdown 7\nshutdown 1\n");
  EXPECT_EQ(h.Tables(), before);
  EXPECT_EQ(h.loader.protocol1Count() + h.loader.protocol2Count(), 0);
  // A second shutdown has nothing left to do.
  h.fw.clearOutput();
  ShutdownExtensions(h.fw.ctx());
  EXPECT_EQ(h.fw.out(), "");
}

// The shutdown takes its own tables only: one that another caller put in
// front of them afterwards stays registered.
TEST(ExtensionLoader, ShutdownLeavesATableRegisteredInFrontOfItsOwn) {
  LoaderHost h;
  ExtensionFolder engineKind, simple;
  engineKind.AddObject("p1_shape1", "one.so");
  simple.AddObject("p2_shape1", "a.so");
  const int before = ExtensionTableCount(h.interp());
  ASSERT_EQ(h.LoadFolder(engineKind.path()), 0);
  ASSERT_EQ(h.LoadFolder(simple.path()), 0);
  static const ExtFunctionRecord kOther[] = {{nullptr, 0, 0, "@other", 0, 0, 0, 0}, {}};
  ASSERT_EQ(h.fw.Run([](FrameworkContext* ctx) { return AddExtensionTable(FrameworkInterp(ctx), kOther, true); }),
            kOk);
  ShutdownExtensions(h.fw.ctx());
  ASSERT_EQ(ExtensionTableCount(h.interp()), before + 1);
  EXPECT_EQ(ExtensionTableRecords(h.interp(), 0), kOther);
  RemoveOneExtensionTable(h.interp(), kOther);
  EXPECT_EQ(ExtensionTableCount(h.interp()), before);
}

}  // namespace
}  // namespace oxe
