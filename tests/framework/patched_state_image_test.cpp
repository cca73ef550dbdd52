// A state image that differs from a sound one in a single byte, as the state
// image fuzz target found it: the byte lies in the compiled code of the idle
// handler. The restore refuses it, where the first idle tick ran the code
// and crashed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/status.h"
#include "framework/data/state_image.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/variable_store.h"
#include "framework/vz/vz_parser.h"
#include "shell/host/engine_host.h"
#include "shell/host/host_startup.h"

namespace oxe {
namespace {

// The fuzz target's application and host, so that the image is the one the
// target patches.
const char kFuzzApp[] =
    "title \"Fuzz\"\n"
    "variable px py n\n"
    "functions\n"
    "{@\n"
    "function [x, y] = startpos\n"
    "  x = 1; y = 2;\n"
    "function show(x, y)\n"
    "  scale([0 5 0 5]);\n"
    "  plot([0, x], [0, y], 'b');\n"
    "  plot(x, y, 'ro', 1);\n"
    "function x = inc(x)\n"
    "  x = x + 1;\n"
    "@}\n"
    "init (px, py) = startpos\n"
    "restore n = inc(px)\n"
    "beforedump py = inc(py)\n"
    "idle px = inc(px)\n"
    "figure \"Point\"\n"
    "draw show(px, py)\n"
    "mousedrag 1 (px, py) = startpos\n"
    "keydown \"right\" px = inc(px)\n";

struct Host {
  EngineHost host{int64_t{1} << 20, int64_t{16} << 20};
  PictureView picture;
  Host() {
    HostParts parts;
    parts.hooks.writer = [](int, const char*, int, void*) {};
    parts.view = &picture;
    EXPECT_EQ(StartEngineHost(host, parts), 0);
  }
};

struct Fields {
  std::vector<uint8_t> bytes;
  std::vector<size_t> ends;  // where each field ends
  size_t at = 0;
};

bool Keep(const void* data, int length, void* user) {
  auto* fields = static_cast<Fields*>(user);
  const auto* p = static_cast<const uint8_t*>(data);
  fields->bytes.insert(fields->bytes.end(), p, p + length);
  fields->ends.push_back(fields->bytes.size());
  return true;
}

bool Serve(void* data, int length, void* user) {
  auto* fields = static_cast<Fields*>(user);
  if (length < 0 || fields->bytes.size() - fields->at < size_t(length)) return false;
  std::memcpy(data, fields->bytes.data() + fields->at, size_t(length));
  fields->at += size_t(length);
  return true;
}

Fields SoundImage() {
  Host made;
  int32_t id = -1;
  bool isData = false;
  EXPECT_EQ(LoadAppOrDataText(made.host.handle(), &id, "fuzz.vz", -1, nullptr, kFuzzApp, sizeof kFuzzApp - 1, true,
                              &isData, nullptr, nullptr),
            0);
  EXPECT_EQ(made.host.StartInstance(id), 0);
  Fields fields;
  EXPECT_EQ(SaveStateImage(made.host.handle(), 1 << 24, "about", 5, true, &Keep, nullptr, &fields), 0);
  return fields;
}

// The record words of the image: the field after the instance records.
// Without an extension list the fields are the header, the list's length,
// the interpreter's eight fields, plot memory, the instance records, then
// the application records.
constexpr size_t kRecordField = 12;

size_t FieldStart(const Fields& fields, size_t field) { return field == 0 ? 0 : fields.ends[field - 1]; }

// Where in the image the word that gives the size of a handler's code
// lies: the code image after the payload's counts and IDs, its size its
// second word.
size_t CodeSizeByte(const Fields& fields, int32_t kind) {
  const size_t start = FieldStart(fields, kRecordField);
  const size_t words = (fields.ends[kRecordField] - start) / 4;
  auto word = [&](size_t k) {
    int32_t w = 0;
    std::memcpy(&w, fields.bytes.data() + start + 4 * k, 4);
    return w;
  };
  for (size_t p = 0; p < words && word(p + 1) > 0; p += size_t(word(p + 1))) {
    if (word(p) != kind) continue;
    const size_t code = p + 2 + 2 + size_t(word(p + 2)) + size_t(word(p + 3));
    return start + 4 * (code + 1);
  }
  ADD_FAILURE() << "no record of kind " << kind;
  return 0;
}

Host* Restored(Fields& fields, int* status) {
  auto* fresh = new Host;
  StateImageSource source;
  source.read = &Serve;
  source.user = &fields;
  fields.at = 0;
  *status = RestoreStateImage(fresh->host.handle(), source, nullptr, nullptr);
  return fresh;
}

TEST(PatchedStateImage, TheIdleHandlerOfTheSoundImageTicks) {
  Fields fields = SoundImage();
  int status = -1;
  std::unique_ptr<Host> fresh(Restored(fields, &status));
  ASSERT_EQ(status, 0);
  const int32_t id = InstanceRecordAt(fresh->host.framework(), 0)->id;
  EXPECT_EQ(fresh->host.RedrawInstance(id), 0);
  fresh->host.OnIdleStep(id);
  EXPECT_TRUE(CheckVariableStore(FrameworkVariableStore(fresh->host.framework())));
}

// The fuzz target's finding (patch mode, input "ef+AAKI="): byte 33023 of
// the sound image set to 0xA2, the second byte of the size of the idle
// handler's code, which then claimed 41,000 units more than its record.
TEST(PatchedStateImage, ACodeSizePastItsRecordIsRefusedAndLeavesAFrameworkThatLoads) {
  Fields fields = SoundImage();
  const size_t patched = CodeSizeByte(fields, kRecordIdle) + 1;
  ASSERT_LT(patched, fields.bytes.size());
  fields.bytes[patched] = 0xA2;
  int status = -1;
  std::unique_ptr<Host> fresh(Restored(fields, &status));
  EXPECT_EQ(status, kInit);
  EXPECT_EQ(fresh->host.framework()->instanceCount, 0);
  int32_t id = -1;
  bool isData = false;
  EXPECT_EQ(LoadAppOrDataText(fresh->host.handle(), &id, "fuzz.vz", -1, nullptr, kFuzzApp, sizeof kFuzzApp - 1,
                              true, &isData, nullptr, nullptr),
            0);
  EXPECT_EQ(fresh->host.StartInstance(id), 0);
}

}  // namespace
}  // namespace oxe
