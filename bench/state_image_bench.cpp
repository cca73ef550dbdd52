// Restoring a packed application: an image holding about 1 MB of variables
// (random values, which do not compress) and its compiled code, restored
// from an in-memory stream into a fresh framework and drawn once. The
// framework's construction is outside the timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/data/state_image.h"
#include "framework/figure/redraw.h"
#include "framework/instances/instance_records.h"
#include "framework/vz/vz_parser.h"
#include "shell/host/image_stream.h"
#include "support/framework_host.h"

namespace {

using namespace oxe;

void Check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "state image benchmark: check at line %d failed\n", line);
  std::abort();
}

const char kApp[] =
    "title \"Samples\"\n"
    "variable data k\n"
    "functions\n"
    "{@\n"
    "function d = samples\n"
    "  d = rand(1, 131072);\n"
    "function show(d, k)\n"
    "  plot(1:200, d(k:k+199));\n"
    "@}\n"
    "init data = samples\n"
    "init k = 1\n"
    "figure \"Samples\"\n"
    "draw show(data, k)\n"
    "keydown \"right\" k = k + 1\n";

// The image of the started application, encoded as in a packed program.
const std::string& Image() {
  static const std::string image = [] {
    test::TestFramework fw;
    int32_t id = -1;
    Check(LoadAppText(fw.holder(), &id, "samples", -1, nullptr, kApp, sizeof kApp - 1, nullptr, 0, false, nullptr,
                      nullptr) == 0);
    Check(fw.host().StartInstance(id) == 0);
    char* bytes = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&bytes, &size);
    Check(SaveStateImage(fw.holder(), 1 << 27, "", 0, true, &WriteImageField, &SeekImageStream, stream) == 0);
    std::fclose(stream);
    std::string kept(bytes, size);
    std::free(bytes);
    return kept;
  }();
  return image;
}

void BM_RestoreToFirstRedraw(benchmark::State& state) {
  std::string image = Image();
  for (auto _ : state) {
    state.PauseTiming();
    test::TestFramework fw;
    std::FILE* stream = fmemopen(image.data(), image.size(), "rb");
    state.ResumeTiming();
    Check(fw.host().RestoreImage(&ReadImageField, &SeekImageStream, stream) == 0);
    Check(RedrawInstance(fw.holder(), InstanceRecordAt(fw.ctx(), 0)->id) == 0);
    state.PauseTiming();
    std::fclose(stream);
    state.ResumeTiming();
  }
  state.counters["image_bytes"] = static_cast<double>(image.size());
}
BENCHMARK(BM_RestoreToFirstRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
