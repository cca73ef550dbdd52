// The engine-image reader on arbitrary bytes, served to the reader call by
// call in the lengths it asks for. Whatever the bytes, loading must end with
// a status; a refused image leaves a context that takes command lines, and an
// accepted one must run a command line too (its code is not called by it,
// but its frames, values, heap and identifiers are used).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compiler/eval.h"
#include "engine/context.h"
#include "engine/images/engine_image.h"
#include "engine/frames/frames.h"
#include "engine/status.h"
#include "engine/vm/vm.h"
#include "library/builtin_library.h"

namespace {

using namespace oxe;

void Check(bool condition) {
  if (!condition) std::abort();
}

struct Source {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
};

bool ReadBytes(void* buffer, int length, void* user) {
  auto* source = static_cast<Source*>(user);
  if (length < 0 || source->size - source->at < static_cast<size_t>(length)) return false;
  std::memcpy(buffer, source->data + source->at, static_cast<size_t>(length));
  source->at += static_cast<size_t>(length);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  static std::vector<uint64_t> block(64 * 1024);  // 512 KiB
  InterpContext* ctx = nullptr;
  InstallBuiltinLibrary();
  Check(InitEngine(block.data(), 8 * int64_t(block.size()), &ctx) == kOk);
  Check(ResetToBaseFrame(ctx) == kOk);
  Source source{data, size};
  const int status = LoadEngineImage(ctx, &ReadBytes, &source);
  Check(status == kOk || status == kEndOfFile || status == kInit || status == kStackOverflow ||
        status == kDataOverflow || status == kVarOverflow || status == kCodeOverflow);
  if (status != kOk) Check(ResetToBaseFrame(ctx) == kOk);
  static const char kLine[] = "x = 1 + 2; y = x * [1 2 3];";
  int run = ExecuteCommandLine(ctx, kLine, static_cast<int>(sizeof kLine - 1), true);
  while (run == kSuspended) run = ExecuteBytecode(ctx, false);
  if (run != kOk) UnwindFrames(ctx, -1);
  return 0;
}
