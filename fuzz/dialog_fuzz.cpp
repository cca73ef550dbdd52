// Dialogs answered with arbitrary edited texts: a key runs a handler that
// asks for values, and the input prompt confirms the input's pieces one
// after the other (a piece ends at a NUL byte), then cancels. Every text
// that does not give the right count of safe values is shown again: at
// every prompt the interpreter's stacks and frames must be exactly as at
// the first one, and after the handler as before the key.
//
// Input: a byte choosing the handler (values with a flag, values only,
// several values on one line), then the pieces.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/context.h"
#include "framework/events/key_events.h"
#include "framework/framework_context.h"
#include "framework/host_interface.h"
#include "framework/instances/dialogs.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/vz/vz_parser.h"
#include "shell/host/engine_host.h"
#include "shell/host/host_startup.h"

namespace {

using namespace oxe;

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr char kApp[] =
    "title \"fuzz\"\nvariable a b ok\ninit (a, b, ok) = deal([1 2; 3 4], 'two', false)\n"
    "keydown \"k\" (ok, a, b) = dialog('Values', a, b)\n"
    "keydown \"m\" a = dialog('Value', a, NPrec=4)\n"
    "keydown \"n\" (ok, b) = dialog(dialogset('Prompt', 'B', 'SingleLine', true), b)\n";

struct Stacks {
  int32_t typeTop, dataUsed, frame;
  bool operator==(const Stacks&) const = default;
};
Stacks StacksOf(InterpContext* ictx) { return {ictx->typeTop, ictx->dataUsed, ictx->currentFrame}; }

struct Answers {
  const uint8_t* data = nullptr;
  size_t size = 0, at = 0;
  bool first = true;
  Stacks seen{};
};

bool Answer(InterpContext* ictx, const void* request, void* user) {
  auto& answers = *static_cast<Answers*>(user);
  const auto& p = *static_cast<const DialogPrompt*>(request);
  // A text shown again comes back to the same stacks: whatever the last
  // text left was taken away.
  if (answers.first) answers.seen = StacksOf(ictx);
  Check(answers.first || StacksOf(ictx) == answers.seen);
  answers.first = false;
  Check(p.editText != nullptr && p.editCapacity > 0 && p.editLength != nullptr);
  Check(std::strlen(p.editText) <= static_cast<size_t>(p.editCapacity));
  if (answers.at >= answers.size) return false;
  const auto* piece = answers.data + answers.at;
  const auto* end = static_cast<const uint8_t*>(std::memchr(piece, 0, answers.size - answers.at));
  const size_t length = end != nullptr ? static_cast<size_t>(end - piece) : answers.size - answers.at;
  answers.at += length + 1;
  // Lengths beyond the room are the dialog's to cut.
  const size_t copied = length < static_cast<size_t>(p.editCapacity) ? length : p.editCapacity;
  std::memcpy(p.editText, piece, copied);
  *p.editLength = static_cast<int32_t>(length);
  return true;
}

struct Fixture {
  EngineHost host{kFrameworkHeaderBytes + 53248, int64_t{64} << 20};
  int32_t id = -1;
  Answers answers;
};

Fixture& Setup() {
  static Fixture* fixture = [] {
    auto* made = new Fixture;
    Check(StartEngineHost(made->host, HostParts{}) == 0);
    Check(LoadAppText(made->host.handle(), &made->id, "fuzz.vz", -1, nullptr, kApp,
                      static_cast<int32_t>(sizeof kApp - 1), nullptr, 0, false, nullptr, nullptr) == 0);
    Check(StartInstance(made->host.handle(), made->id) == 0);
    return made;
  }();
  return *fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  Fixture& f = Setup();
  f.answers = Answers{data + 1, size - 1};
  SetInputCallback(f.host.framework(), &Answer, &f.answers);
  const uint16_t keys[] = {'k', 'm', 'n'};
  const Stacks before = StacksOf(FrameworkInterp(f.host.framework()));
  f.host.HandleKeyDown(f.id, keys[data[0] % 3]);
  Check(StacksOf(FrameworkInterp(f.host.framework())) == before);
  return 0;
}
