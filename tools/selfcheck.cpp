// Engine self-check: lays out an interpreter in a block of the minimum size
// and in a few larger ones, and prints the version and how each block is
// divided. Exits with status 1 when an engine cannot be started.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/context.h"
#include "engine/api.h"
#include "library/builtin_library.h"

namespace {

bool Describe(int64_t size) {
  std::vector<char> block(static_cast<size_t>(size));
  oxe::InterpContext* ctx = nullptr;
  oxe::InstallBuiltinLibrary();
  const int status = oxe::InitEngine(block.data(), size, &ctx);
  if (status != 0) {
    std::printf("block %lld bytes: InitEngine answers %d\n", static_cast<long long>(size), status);
    return false;
  }
  const int reset = oxe::ResetToBaseFrame(ctx);
  std::printf(
      "block %10lld bytes: data stack %9d units, heap %9d cells, type stack %9d words, "
      "code area %9d units (%d functions)%s\n",
      static_cast<long long>(size), ctx->dataCapacity, ctx->heapCells, ctx->typeCapacity,
      ctx->codeSize, ctx->functionCapacity,
      reset == 0 ? "" : ", base frame needs a larger type stack");
  return true;
}

}  // namespace

int main() {
  std::printf("%s\n", oxe::GetEngineVersion());
  std::printf("context header %d bytes, minimum block %lld bytes\n", oxe::GetContextHeaderSize(),
              static_cast<long long>(oxe::kMinimumBlockSize));
  bool ok = true;
  for (int64_t size : {oxe::kMinimumBlockSize, int64_t{1} << 16, int64_t{1} << 20,
                       int64_t{16} << 20})
    ok &= Describe(size);
  return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
