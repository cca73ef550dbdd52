// Exchange texts on arbitrary bytes, as the clipboard and drops deliver
// them: both requests of the reader on a buffer of exactly the text's
// length (a read past it is caught), then an import of the text into a
// small application whose import items read the value and the type, with
// alternatives chosen by its flags. The interpreter's stacks must be as
// they were after every failed read and after every import.
//
// The text's length chooses the import item: a blank more or less at the
// end chooses another, so that a typed text, which starts with its header,
// reaches each of them. The third item keeps the value, and a key then
// calls it when it is a function value (`@(varargin) ...`, `@name`,
// `inline`, `str2fun`) with a name, a number and nothing. Code that came
// from outside runs sandboxed wherever it is called: the record
// `fuzzescape`, which nothing of the application calls and which is in no
// group a sandbox may call, must never run.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/frames/frames.h"
#include "engine/values/stack_ops.h"
#include "engine/values/values.h"
#include "framework/data/exchange_text.h"
#include "framework/events/app_commands.h"
#include "framework/events/menu_walk.h"
#include "framework/framework_context.h"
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
    "title \"fuzz\"\nvariable m, t, f\ninit (m, t, f) = deal(0, '', 0)\n"
    "functions\n{@\n"
    "function calloutside(f)\n"
    "  if isfun(f)\n"
    "    try\n      disp(f('HOME'));\n    catch\n    end\n"
    "    try\n      disp(f(1));\n    catch\n    end\n"
    "    try\n      disp(f());\n    catch\n    end\n"
    "  end\n"
    "@}\n"
    "import \"matrix\" _enable(strcmp(_xdatatype, 'matrix')) m = _xdata\n"
    "import \"\" _enable(strcmp(_xdatatype, 'text')) t = _xdata\n"
    "import \"type\" t = _xdatatype\n"
    "import \"code\" f = _xdata\n"
    "keydown \"c\" calloutside(f)\n";

// Reached only by code that escaped its sandbox.
int Escaped(InterpContext*, int, int, intptr_t) {
  std::abort();
}

const ExtFunctionRecord kEscapeCanary[] = {
    {&Escaped, 0, 0, "fuzzescape", 0, kAnyCount, 0, 1},
    {},
};

struct Fixture {
  EngineHost host{kFrameworkHeaderBytes + 53248, int64_t{64} << 20};
  int32_t id = -1;
  int32_t items[3] = {-1, -1, -1};
};

Fixture& Setup() {
  static Fixture* fixture = [] {
    auto* made = new Fixture;
    HostParts parts;
    Check(StartEngineHost(made->host, parts) == 0);
    Check(AddExtensionTable(FrameworkInterp(made->host.framework()), kEscapeCanary, false) == 0);
    Check(LoadAppText(made->host.handle(), &made->id, "fuzz.vz", -1, nullptr, kApp,
                      static_cast<int32_t>(sizeof kApp - 1), nullptr, 0, false, nullptr, nullptr) == 0);
    Check(StartInstance(made->host.handle(), made->id) == 0);
    Check(FindMenuItemByTitle(made->host.framework(), made->id, 'i', "matrix", -1, &made->items[0]) == 0);
    Check(FindMenuItemByTitle(made->host.framework(), made->id, 'i', "type", -1, &made->items[1]) == 0);
    Check(FindMenuItemByTitle(made->host.framework(), made->id, 'i', "code", -1, &made->items[2]) == 0);
    return made;
  }();
  return *fixture;
}

struct Stacks {
  int32_t typeTop, dataUsed, frame;
};
Stacks StacksOf(InterpContext* ictx) { return {ictx->typeTop, ictx->dataUsed, ictx->currentFrame}; }
bool Same(const Stacks& a, const Stacks& b) {
  return a.typeTop == b.typeTop && a.dataUsed == b.dataUsed && a.frame == b.frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  Fixture& f = Setup();
  const auto text = std::make_unique<char[]>(size > 0 ? size : 1);
  if (size > 0) std::memcpy(text.get(), data, size);
  const auto length = static_cast<int32_t>(size);
  for (const int32_t request : {kExchangeTypeRequest, kExchangeValueRequest}) {
    InterpContext* ictx = FrameworkInterp(f.host.framework());
    const Stacks before = StacksOf(ictx);
    const int status = PushExchangeData(ictx, request, text.get(), length);
    if (status != 0) {
      Check(Same(StacksOf(ictx), before));
      continue;
    }
    Check(ictx->typeTop == before.typeTop + kEntryWords);
    DeleteValues(ictx, 0, 1);
    Check(Same(StacksOf(ictx), before));
  }
  const Stacks before = StacksOf(FrameworkInterp(f.host.framework()));
  const int choice = static_cast<int>(size % 3);
  RunImportHandler(f.host.handle(), f.id, f.items[choice], text.get(), length);
  Check(Same(StacksOf(FrameworkInterp(f.host.framework())), before));
  if (choice == 2) {
    f.host.HandleKeyDown(f.id, 'c');
    Check(Same(StacksOf(FrameworkInterp(f.host.framework())), before));
  }
  return 0;
}
