// State images restored into a small framework from arbitrary bytes.
//
// The first byte chooses the form: even, the rest is a stream of encoded
// fields read by the image stream's reader (counts, zlib streams); odd,
// the rest patches the fields of a sound image of a running application
// (saved once, kept as plain bytes) that are then served in order as one
// byte sequence, so that changed counts shift every later read. A patch is
// an offset (3 bytes) into the sequence and a byte to store there.
//
// Whatever the bytes, the restore must end with one of its statuses. A
// refused image must leave a framework that loads and starts an
// application; an accepted one must hold a sound store and draw, take a
// key, an idle tick and a command line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/images/engine_image.h"
#include "engine/status.h"
#include "figures/plot_memory.h"
#include "framework/data/state_image.h"
#include "framework/events/idle_handler.h"
#include "framework/events/key_events.h"
#include "framework/figure/figure_dump.h"
#include "framework/figure/redraw.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/variable_store.h"
#include "framework/vz/vz_parser.h"
#include "fuzz/quiet_host.h"
#include "shell/host/engine_host.h"
#include "shell/host/image_stream.h"

namespace {

using namespace oxe;

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr int64_t kSmallBlock = int64_t{1} << 20;
constexpr int64_t kLargestBlock = int64_t{16} << 20;

const char kApp[] =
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
  EngineHost host;
  PictureView picture;
  explicit Host(int64_t firstBlock = kSmallBlock, int64_t largestBlock = kLargestBlock)
      : host(firstBlock, largestBlock) {
    // Handler code read from an image may loop for ever: the user breaks it.
    Check(fuzz::StartQuietHost(host, &picture));
  }
  int LoadAndStart() {
    int32_t id = -1;
    bool isData = false;
    const int status = LoadAppOrDataText(host.handle(), &id, "fuzz.vz", -1, nullptr, kApp, sizeof kApp - 1, true,
                                         &isData, nullptr, nullptr);
    return status != 0 ? status : host.StartInstance(id);
  }
};

// The sound image's fields as one byte sequence.
const std::vector<uint8_t>& SoundFields() {
  static const std::vector<uint8_t> fields = [] {
    Host made;
    Check(made.LoadAndStart() == 0);
    std::vector<uint8_t> bytes;
    auto keep = [](const void* data, int length, void* user) {
      auto* out = static_cast<std::vector<uint8_t>*>(user);
      const auto* p = static_cast<const uint8_t*>(data);
      out->insert(out->end(), p, p + length);
      return true;
    };
    Check(SaveStateImage(made.host.handle(), 1 << 24, "about", 5, true, keep, nullptr, &bytes) == 0);
    return bytes;
  }();
  return fields;
}

struct Plain {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

bool ReadPlain(void* data, int length, void* user) {
  auto* plain = static_cast<Plain*>(user);
  if (length < 0 || plain->bytes->size() - plain->at < size_t(length)) return false;
  std::memcpy(data, plain->bytes->data() + plain->at, size_t(length));
  plain->at += size_t(length);
  return true;
}

char* KeepText(int32_t length, void* user) {
  auto* text = static_cast<std::string*>(user);
  text->assign(size_t(length) + 1, '\0');
  return text->data();
}

int LoadNothing(FrameworkContext*, const char*, int32_t, void*) { return 0; }

// What a restore asks of its host here: no extensions, and the host's text
// kept in `text`.
StateImageSource SourceKeepingText(std::string* text) {
  StateImageSource source;
  source.loadExtension = &LoadNothing;
  source.hostText = &KeepText;
  source.hostTextUser = text;
  return source;
}

bool IsRestoreStatus(int status) {
  return status == 0 || status == kEndOfFile || status == kInit || status == kIllegal ||
         IsFrameworkMemoryStatus(status);
}

}  // namespace

namespace {

// Bytes written and rewritten at a cursor, as into a file.
struct Sink {
  std::vector<uint8_t> bytes;
  size_t at = 0;
};

bool WriteSink(const void* data, int length, void* user) {
  auto* sink = static_cast<Sink*>(user);
  if (length < 0) return false;
  if (sink->bytes.size() < sink->at + size_t(length)) sink->bytes.resize(sink->at + size_t(length));
  std::memcpy(sink->bytes.data() + sink->at, data, size_t(length));
  sink->at += size_t(length);
  return true;
}

bool WriteStoreSink(const void* data, size_t length, void* user) {
  return WriteSink(data, static_cast<int>(length), user);
}

bool SeekSink(int operation, int64_t* position, void* user) {
  auto* sink = static_cast<Sink*>(user);
  if (operation == 0) {
    *position = int64_t(sink->at);
    return true;
  }
  if (operation != 1 || *position < 0 || size_t(*position) > sink->bytes.size()) return false;
  sink->at = size_t(*position);
  return true;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  Check(file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  std::fclose(file);
}

// The parts of a started application's image that the engine-image,
// plot-memory and variable-store targets read, each in the form its target
// reads it: the engine image's fields as plain bytes, the plot memory's
// used slots, and the store's three sizes followed by its stream.
void WriteImageParts(const char* app, const std::string& folder) {
  std::FILE* file = std::fopen(app, "rb");
  Check(file != nullptr);
  std::string source;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) source.append(chunk, n);
  std::fclose(file);
  Host restored(kLargestBlock, kLargestBlock);
  int32_t id = -1;
  bool isData = false;
  int status = LoadAppOrDataText(restored.host.handle(), &id, app, -1, nullptr, source.data(),
                                 static_cast<int32_t>(source.size()), true, &isData, nullptr, nullptr);
  if (status == 0) status = restored.host.StartInstance(id);
  if (status != 0) {
    std::fprintf(stderr, "%s: the application does not start (%d)\n", app, status);
    std::exit(1);
  }
  FrameworkContext* ctx = restored.host.framework();
  // Every figure drawn, so that the plot memory holds the display lists
  // its plot commands make.
  for (int32_t k = 0; k < ctx->instanceCount; ++k) restored.host.RedrawInstance(InstanceRecordAt(ctx, k)->id);
  restored.host.ProcessPendingUpdates();
  ctx = restored.host.framework();
  Sink engine;
  Check(SaveEngineImage(FrameworkInterp(ctx), &WriteSink, &SeekSink, &engine) == 0);
  WriteFile(folder + "/engine_image", engine.bytes);

  // As a state image holds it: the used blocks compacted to the front, the
  // region's count cut to them (the target's area is sized to the input).
  double* pm = FrameworkPlotMemory(ctx);
  const int32_t usedSlots = CompactPlotMemory(pm) - 2;
  const auto* plotFirst = reinterpret_cast<const uint8_t*>(pm);
  std::vector<uint8_t> plot(plotFirst, plotFirst + 8 * (size_t(usedSlots) + 3));
  PlotMemoryHeader header{};
  std::memcpy(&header, plot.data(), sizeof header);
  header.count = usedSlots;
  std::memcpy(plot.data(), &header, sizeof header);
  WriteFile(folder + "/plot_memory", plot);

  uint8_t* store = FrameworkVariableStore(ctx);
  const StoreImageSizes sizes = MeasureVariableStore(store);
  Sink stream;
  Check(WriteSink(&sizes, sizeof sizes, &stream));
  Check(SaveVariableStore(store, sizes, &WriteStoreSink, &stream) == 0);
  WriteFile(folder + "/variable_store", stream.bytes);
}

}  // namespace

namespace {

// The first form's restore: the encoded fields as a file would hold them.
// Its status, or -1 when there is nothing to read.
int RestoreEncoded(Host& fresh, StateImageSource& source, const uint8_t* fields, size_t size) {
  std::FILE* stream = size > 0 ? fmemopen(const_cast<uint8_t*>(fields), size, "rb") : nullptr;
  if (stream == nullptr) return -1;
  source.read = &ReadImageField;
  source.seek = &SeekImageStream;
  source.user = stream;
  const int status = RestoreStateImage(fresh.host.handle(), source, nullptr, nullptr);
  std::fclose(stream);
  return status;
}

// STATE_IMAGE_FUZZ_CHECK's seed restored as the target restores it; the
// run ends with status 0 when it was accepted, else 1 after a message.
[[noreturn]] void CheckSeed(const char* path) {
  std::vector<uint8_t> seed;
  if (std::FILE* file = std::fopen(path, "rb")) {
    for (int c; (c = std::fgetc(file)) != EOF;) seed.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
  }
  Host fresh;
  std::string text;
  StateImageSource source = SourceKeepingText(&text);
  const int status = seed.empty() || seed[0] % 2 != 0 ? -1 : RestoreEncoded(fresh, source, seed.data() + 1, seed.size() - 1);
  if (status != 0) std::fprintf(stderr, "%s: the seed's image is refused (%d)\n", path, status);
  std::exit(status == 0 ? 0 : 1);
}

}  // namespace

// With STATE_IMAGE_FUZZ_SEED set, the sound image is written there in the
// first form (a 0 byte, then the encoded fields), as a seed of the corpus.
// With STATE_IMAGE_FUZZ_APP (a VZ file) and STATE_IMAGE_FUZZ_PARTS (a
// folder), the parts of the started application's image are written into
// the folder for the other targets' corpora, and the run ends. With
// STATE_IMAGE_FUZZ_CHECK (a seed of the first form), the seed is restored
// and the run ends: status 1 when its image is refused.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seed = std::getenv("STATE_IMAGE_FUZZ_CHECK")) CheckSeed(seed);
  const char* packed = std::getenv("STATE_IMAGE_FUZZ_APP");
  const char* parts = std::getenv("STATE_IMAGE_FUZZ_PARTS");
  if (packed != nullptr && parts != nullptr) {
    WriteImageParts(packed, parts);
    std::exit(0);
  }
  const char* path = std::getenv("STATE_IMAGE_FUZZ_SEED");
  if (path == nullptr) return 0;
  Host made;
  Check(made.LoadAndStart() == 0);
  std::FILE* seed = std::fopen(path, "wb");
  Check(seed != nullptr && std::fputc(0, seed) == 0);
  Check(SaveStateImage(made.host.handle(), 1 << 24, "about", 5, true, &WriteImageField, &SeekImageStream, seed) == 0);
  std::fclose(seed);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  fuzz::BreakingUser::NewInput();
  Host fresh;
  std::string text;
  StateImageSource source = SourceKeepingText(&text);
  int status = 0;
  if (data[0] % 2 == 0) {
    status = RestoreEncoded(fresh, source, data + 1, size - 1);
    if (status < 0) return 0;
  } else {
    std::vector<uint8_t> bytes = SoundFields();
    for (size_t k = 1; k + 4 <= size; k += 4) {
      const size_t offset = data[k] | size_t{data[k + 1]} << 8 | size_t{data[k + 2]} << 16;
      if (offset < bytes.size()) bytes[offset] = data[k + 3];
    }
    Plain plain{&bytes};
    source.read = &ReadPlain;
    source.user = &plain;
    status = RestoreStateImage(fresh.host.handle(), source, nullptr, nullptr);
  }
  Check(IsRestoreStatus(status));
  if (status != 0) {
    Check(fresh.LoadAndStart() == 0);
    return 0;
  }
  FrameworkContext* ctx = fresh.host.framework();
  Check(CheckVariableStore(FrameworkVariableStore(ctx)));
  Check(StoredValuesAreSound(FrameworkVariableStore(ctx)));
  for (int32_t k = 0; k < fresh.host.framework()->instanceCount; ++k) {
    const int32_t id = InstanceRecordAt(fresh.host.framework(), k)->id;
    fresh.host.RedrawInstance(id);
    fresh.host.HandleKeyDown(id, kKeyRight);
    fresh.host.OnIdleStep(id);
  }
  fresh.host.ProcessPendingUpdates();
  fresh.host.SubmitCommandLine("x = 1 + 2;", -1);
  DumpFigures(fresh.host.framework(), [](const char*, int32_t, void*) {}, nullptr);
  return 0;
}
