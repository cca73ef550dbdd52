// The extensions a state image lists, loaded by the host from the folder
// "VZRuntimeExt" beside the executable (the build links the examples'
// folder beside this test program): a listed library that is missing
// refuses the image and takes back the tables of those loaded before it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/images/engine_image.h"
#include "engine/extensions/extensions.h"
#include "engine/status.h"
#include "framework/data/state_image.h"
#include "framework/framework_context.h"
#include "framework/host_interface.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/vz/vz_parser.h"
#include "shell/extensions/extension_loader.h"
#include "shell/host/image_stream.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

// The saving side only notes the names its application asks for.
int NoteName(FrameworkContext*, const char* name, int32_t length, void* names) {
  static_cast<std::vector<std::string>*>(names)->emplace_back(name, size_t(length));
  return 0;
}

TEST(ListedExtensions, AMissingOneTakesBackTheTablesOfThoseLoadedBeforeIt) {
  const char kApp[] = "extension \"vzdemo\"\nextension \"nosuchlib\"\nvariable x\ninit x = 1\n";
  TestFramework saved;
  std::vector<std::string> names;
  int32_t id = -1;
  ASSERT_EQ(LoadAppText(saved.holder(), &id, "saved", -1, nullptr, kApp, static_cast<int32_t>(std::strlen(kApp)),
                        nullptr, 0, false, &NoteName, &names),
            0)
      << saved.err();
  ASSERT_EQ(StartInstance(saved.holder(), id), 0) << saved.err();
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(SaveStateImage(saved.holder(), 4 << 20, "", 0, true, &WriteImageField, &SeekImageStream, file), 0);
  std::rewind(file);

  // The loader before the framework, so that it goes after it.
  ExtensionLoader loader;
  TestFramework restored;
  loader.Attach(restored.ctx());
  const int tables = ExtensionTableCount(FrameworkInterp(restored.ctx()));
  const uint32_t fingerprint = ExtensionTablesFingerprint(FrameworkInterp(restored.ctx()));
  EXPECT_EQ(restored.host().RestoreImage(&ReadImageField, &SeekImageStream, file), kInit);
  std::fclose(file);
  EXPECT_EQ(restored.host().listedExtensions(), (std::vector<std::string>{"vzdemo", "nosuchlib"}));
  // The first was loaded and registered; the refusal took its table back.
  EXPECT_EQ(loader.protocol2Count(), 1);
  InterpContext* interp = FrameworkInterp(restored.ctx());
  EXPECT_EQ(ExtensionTableCount(interp), tables);
  EXPECT_EQ(ExtensionTablesFingerprint(interp), fingerprint);
  EXPECT_EQ(FindExtensionRecord(interp, "demo_add", nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(restored.ctx()->instanceCount, 0);
  // The shutdown later finds nothing of it registered and removes nothing else.
  ShutdownExtensions(restored.ctx());
  EXPECT_EQ(loader.protocol2Count(), 0);
  EXPECT_EQ(ExtensionTablesFingerprint(FrameworkInterp(restored.ctx())), fingerprint);
}

}  // namespace
}  // namespace oxe
