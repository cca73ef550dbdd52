// VZ texts on arbitrary bytes, loaded into a small framework that grows:
// every load ends with a status; a failed one leaves no instance and no
// records, and the next instance ID is the one before it. A text that is
// no VZ file would run as a script: the host's cancel poll stops it at its
// first slice, so that no input can hang the run.
#include <cstdint>
#include <cstdlib>

#include "framework/framework_context.h"
#include "framework/instances/instance_records.h"
#include "framework/vz/vz_parser.h"
#include "shell/host/engine_host.h"
#include "shell/host/host_startup.h"

namespace {

using namespace oxe;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool AlwaysCancel(void*) { return true; }

EngineHost& Host() {
  static EngineHost* host = [] {
    auto* made = new EngineHost(kFrameworkHeaderBytes + 53248, int64_t{64} << 20);
    HostParts parts;
    parts.cancel = &AlwaysCancel;
    Check(StartEngineHost(*made, parts) == 0);
    return made;
  }();
  return *host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  EngineHost& host = Host();
  int32_t id = -2;
  const int status = LoadAppText(host.handle(), &id, "fuzz.vz", -1, nullptr, reinterpret_cast<const char*>(data),
                                 static_cast<int32_t>(size), nullptr, 0, true, nullptr, nullptr);
  FrameworkContext* ctx = host.framework();
  if (status != 0) {
    Check(ctx->instanceCount == 0);
    Check(ctx->recordWords == 0);
    Check(ctx->nextInstanceId == 0);
  } else if (id >= 0) {
    // A plain script may make plain figures of its own beside its instance.
    Check(FindInstanceRecord(ctx, id) != nullptr);
  }
  return 0;
}
