// Data texts imported into a started application in a framework that starts
// small and grows: random matrices, strings and lists given to every
// standard value (so to every subplot setter), or the input as raw text;
// then the data written back, which runs every getter. Whatever the text
// holds, the import must answer a status, leave no generated function
// behind, and keep the layout sound (a grid of 1 to 25 subplots, springs
// within 0 and 1, a free layout in one column); a text that loops is
// stopped by the host's cancel poll.
//
// Input: a first byte choosing raw text (odd) or assignments (even); for
// assignments, per statement a name byte and a value: a kind byte, then
// sizes and tagged numbers (below 0xF0 a small number in eighths, 0xF0 to
// 0xF5 NaN, ±Inf, -0, 1e300 and 2^31, above that eight raw bytes).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/calls_by_name.h"
#include "engine/descriptors/fd.h"
#include "framework/data/data_import.h"
#include "framework/data/data_writer.h"
#include "framework/framework_context.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/vz/vz_parser.h"
#include "shell/host/engine_host.h"
#include "shell/host/host_startup.h"

namespace {

using namespace oxe;

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr char kApp[] = R"(title "fuzz"
variable a b
variable _nondumpable k
init (a, b, k) = deal(1, 'two', 3)
figure "a"
draw plot(1:3)
figure "b"
draw plot([2 1 3])
figure "c"
draw plot3([0 1], [0 1], [0 1])
)";

int polls = 0;
// A text that loops runs until the poll says stop.
bool PollLimit(void*) { return ++polls > 2000; }

struct App {
  EngineHost* host = nullptr;
  int32_t id = -1;
};

App& TheApp() {
  static App app = [] {
    App made;
    made.host = new EngineHost(kFrameworkHeaderBytes + 53248, int64_t{64} << 20);
    HostParts parts;
    parts.cancel = &PollLimit;
    Check(StartEngineHost(*made.host, parts) == 0);
    FrameworkContext** holder = made.host->handle();
    Check(LoadAppText(holder, &made.id, "fuzz.vz", -1, nullptr, kApp, static_cast<int32_t>(sizeof kApp - 1), nullptr,
                      0, true, nullptr, nullptr) == 0);
    Check(StartInstance(holder, made.id) == 0);
    return made;
  }();
  return app;
}

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
};

std::string Number(Input& in) {
  const uint8_t tag = in.Byte();
  if (tag < 0xF0) return std::to_string(tag / 8.0 - 8);
  switch (tag) {
    case 0xF0: return "NaN";
    case 0xF1: return "Inf";
    case 0xF2: return "-Inf";
    case 0xF3: return "-0";
    case 0xF4: return "1e300";
    case 0xF5: return "2147483648";
    default: break;
  }
  uint8_t raw[8];
  for (uint8_t& b : raw) b = in.Byte();
  double v = 0;
  std::memcpy(&v, raw, sizeof v);
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  // NaN and infinities print as words the language reads.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
  return text;
}

std::string Value(Input& in, int depth) {
  switch (in.Byte() % 6) {
    case 0: {
      const int rows = in.Byte() % 6, columns = in.Byte() % 20;
      std::string text = "zeros(" + std::to_string(rows) + ", " + std::to_string(columns) + ")";
      if (rows * columns == 0) return text;
      text = "[";
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) text += Number(in) + (c + 1 < columns ? " " : r + 1 < rows ? "; " : "]");
      return text;
    }
    case 1: {
      // Any bytes, control characters and tabs included.
      const int n = in.Byte() % 24;
      std::string text = "char([";
      for (int k = 0; k < n; ++k) text += std::to_string(in.Byte()) + " ";
      return text + "])";
    }
    case 2:
      if (depth < 2) {
        const int n = in.Byte() % 5;
        std::string text = "{";
        for (int k = 0; k < n; ++k) text += Value(in, depth + 1) + (k + 1 < n ? ", " : "");
        return text + "}";
      }
      return "{}";
    case 3: return "[]";
    case 4: return "''";
    default: return Number(in);
  }
}

constexpr const char* kNames[] = {"_plots", "_plotprops", "_plot3d", "_plotsync", "_plotpos", "_plotsize",
                                  "_plotspring", "_plotparam", "_title", "_version", "_help", "_winsize",
                                  "a", "b", "k"};

std::string Assignments(Input& in) {
  std::string text = "%VZ fuzz.vz\n\n";
  for (int statements = 0; in.More() && statements < 24; ++statements) {
    const char* name = kNames[in.Byte() % (sizeof kNames / sizeof kNames[0])];
    text += std::string(name) + " = " + Value(in, 0) + ";\n";
  }
  return text;
}

void CheckLayout(FrameworkContext* ctx, int32_t id) {
  const InstanceRecord* r = FindInstanceRecord(ctx, id);
  Check(r != nullptr);
  Check(r->rows >= 1 && r->columns >= 1 && r->rows * r->columns <= kInstanceSubplots);
  Check(!r->freeLayout || r->columns == 1);
  for (int32_t k = 0; k < r->rows * r->columns; ++k)
    for (double spring : r->layoutSprings[k]) Check(!r->freeLayout || (spring >= 0 && spring <= 1));
}

char captured[1 << 20];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  App& app = TheApp();
  Input in{data, size, 1};
  const std::string text =
      (data[0] & 1) ? std::string(reinterpret_cast<const char*>(data + 1), size - 1) : Assignments(in);
  polls = 0;
  FrameworkContext** holder = app.host->handle();
  for (;;) {
    const int status = ImportDataText(holder, app.id, text.data(), static_cast<int32_t>(text.size()));
    if (!IsFrameworkMemoryStatus(status) || !GrowFrameworkMemory(holder, status)) break;
  }
  InterpContext* ictx = FrameworkInterp(*holder);
  Check(LookupFunction(ictx, kDataFunctionName, nullptr, 0, false, nullptr, nullptr, nullptr, nullptr, nullptr) != 0);
  CheckLayout(*holder, app.id);
  int length = 0;
  SetOutputCapture(ictx, captured, sizeof captured, &length);
  SaveAppWithData(holder, app.id, kFdCapture, false, 0);
  SetOutputCapture(FrameworkInterp(*holder), nullptr, 0, nullptr);
  CheckLayout(*holder, app.id);
  return 0;
}
