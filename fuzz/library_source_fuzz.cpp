// The library text reader on arbitrary sources held in memory: headers,
// use / include directives, private sections, pragmas. The input is cut at
// 0xFF bytes into a main text and the texts of libraries "a", "b" and "c"
// (also served as function files). Reading, registering and compiling them
// must end with a status and never read or write outside their buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/library_source.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/status.h"
#include "library/builtin_library.h"

namespace {

using namespace oxe;

std::vector<std::string> sources;  // main, a, b, c

int ServeSource(InterpContext*, const char* name, const char*, const char*, char* buffer,
                int bufferSize, int* length, int* firstLine, int* sandboxed, intptr_t) {
  if (name == nullptr || name[0] < 'a' || name[0] > 'c' || name[1] != '\0') return kFileNotFound;
  const std::string& text = sources[1 + (name[0] - 'a')];
  if (buffer == nullptr) return kOk;
  if (static_cast<int64_t>(text.size()) > bufferSize) return kDataOverflow;
  std::memcpy(buffer, text.data(), text.size());
  *length = static_cast<int>(text.size());
  if (firstLine) *firstLine = 1;
  if (sandboxed) *sandboxed = name[0] == 'c';
  return kOk;
}

const ExtFunctionRecord kHooks[] = {
    {AsExtFn(&ServeSource), 0, 0, "+readlib", 0, 0, 0, 0},
    {AsExtFn(&ServeSource), 0, 0, "+readfn", 0, 0, 0, 0},
    {},
};

std::vector<uint64_t> block(256 * 1024);  // 2 MiB

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sources.assign(4, std::string());
  size_t part = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF) {
      if (++part == sources.size()) break;
      continue;
    }
    sources[part] += static_cast<char>(data[i]);
  }
  std::memset(block.data(), 0, 8 * block.size());
  InterpContext* ctx = nullptr;
  InstallBuiltinLibrary();
  if (InitEngine(block.data(), 8 * int64_t(block.size()), &ctx) != kOk) std::abort();
  if (ResetToBaseFrame(ctx) != kOk || AddExtensionTable(ctx, kHooks, true) != kOk) std::abort();

  const std::string& main = sources[0];
  const int length = static_cast<int>(main.size());
  IsPlainScriptText(ctx, main.data(), length);

  int position = -1, line = 1, isPrivate = 0, hidden = 0;
  for (int steps = 0; steps < 10000; ++steps) {
    const char *name = nullptr, *className = nullptr;
    int nameLength = 0, classLength = 0;
    const int status = ScanFunctionHeader(ctx, main.data(), length, &position, &line, &name,
                                          &nameLength, &className, &classLength, &isPrivate,
                                          &hidden, false, true);
    if (status != kOk) break;
    if (name < main.data() || name + nameLength > main.data() + length) std::abort();
  }

  char buffer[8192];
  int read = 0, firstLine = 0, sandboxed = 0;
  ReadSource(ctx, "a", 1, "oxl\0", true, nullptr, 4, true, buffer, sizeof buffer, &read,
             &firstLine, &sandboxed);
  if (read < 0 || read > static_cast<int>(sizeof buffer)) std::abort();

  int library = -1;
  if (FindOrAddLibrary(ctx, "fuzzed", -1, true, &library) == kOk)
    LoadLibraryText(ctx, library, main.data(), length, nullptr, 1, (size & 1) != 0, true,
                    (size & 2) != 0);
  return 0;
}
