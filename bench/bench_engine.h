// An interpreter for benchmarks whose data stack has room for `dataUnits`:
// laid out in a small part of the block, then given the rest of it for its
// data stack, as a host does when a push runs out of room.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/context.h"
#include "engine/status.h"
#include "library/builtin_library.h"

namespace oxe::bench {

class Engine {
 public:
  explicit Engine(int64_t dataUnits) {
    constexpr int64_t kStart = int64_t{1} << 20;
    const int64_t size = kStart + 8 * dataUnits;
    block_.assign(static_cast<size_t>(size), 0);
    InstallBuiltinLibrary();
    if (InitEngine(block_.data(), kStart, &ctx_) != 0) std::abort();
    AttachContext(ctx_, size, kDataOverflow);
    if (ctx_->dataCapacity < dataUnits) std::abort();
  }
  InterpContext* ctx() const { return ctx_; }

 private:
  std::vector<char> block_;
  InterpContext* ctx_ = nullptr;
};

}  // namespace oxe::bench
