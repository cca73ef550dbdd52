// The used part of the stacks, for builtins that must leave their arguments
// as they were when they fail: the entries up to the type-stack top and the
// payloads up to the data-stack fill. Unlike StackSnapshot it ignores the
// free space above them, which builtins use as scratch (line buffers, the
// text of formatted output) before they know whether they will succeed.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/context.h"

namespace oxe::test {

struct UsedStacks {
  explicit UsedStacks(InterpContext* ctx)
      : typeTop(ctx->typeTop),
        dataUsed(ctx->dataUsed),
        types(TypeStack(ctx), TypeStack(ctx) + ctx->typeTop),
        data(DataStack(ctx), DataStack(ctx) + ctx->dataUsed) {}

  // Empty when the used parts are exactly as they were; else what differs.
  std::string Differences(InterpContext* ctx) const {
    if (ctx->typeTop != typeTop) return "typeTop moved";
    if (ctx->dataUsed != dataUsed) return "dataUsed moved";
    if (!types.empty() && std::memcmp(types.data(), TypeStack(ctx), 4 * types.size()) != 0)
      return "type stack words changed";
    if (!data.empty() && std::memcmp(data.data(), DataStack(ctx), 8 * data.size()) != 0)
      return "data stack units changed";
    return {};
  }

  int32_t typeTop, dataUsed;
  std::vector<int32_t> types;
  std::vector<uint64_t> data;
};

}  // namespace oxe::test
