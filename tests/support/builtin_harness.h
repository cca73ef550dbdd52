// The builtin harness: any builtin, reached as an operation over the value
// stacks, is run on arguments pushed by builders and held to the contract of
// every builtin:
//   - on success exactly `outputs` values replace the arguments and the
//     stacks are well formed;
//   - on a refusal every used word of both stacks is as it was, so that the
//     host can grow the block and repeat the call (memory statuses), or call
//     an object's own method (46);
//   - either way the capacities of both stacks are as they were: scratch a
//     builtin held at the free end of the data stack is given back;
//   - room is then taken away: the call is repeated with the free data stack
//     cut to a series of sizes, and with an almost full type stack. Each try
//     either succeeds with the very same result or refuses with a memory
//     status and unchanged stacks.
// Tests reach a core builtin by its opcode with CallOpcode.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/status.h"
#include "engine/values/value_check.h"
#include "engine/values/values.h"
#include "engine/vm/vm_internal.h"
#include "support/test_host.h"
#include "support/used_stacks.h"
#include "support/value_builders.h"
#include "support/value_test_support.h"

namespace oxe::test {

using StackOperation = std::function<int(InterpContext*)>;

// A library record's function called as the extension instruction calls it.
using RecordFn = int (*)(InterpContext*, int, int, intptr_t);
inline StackOperation CallRecord(RecordFn fn, int nargin, int nargout = 1, intptr_t selector = 0) {
  return [=](InterpContext* c) { return fn(c, nargin, nargout, selector); };
}

// The core builtin of `opcode` with the input and output counts of its
// instruction.
inline StackOperation CallOpcode(int opcode, int n, int m = 1) {
  return [=](InterpContext* c) { return CallBuiltinOpcode(c, opcode, n, m, 0); };
}

struct BuiltinOutcome {
  int status = -1;
  // The words and units above the arguments' base on success.
  std::vector<int32_t> types;
  std::vector<uint64_t> data;
};

namespace harness_detail {

inline bool PushArgs(TestEngine& engine, const std::vector<Build>& args) {
  for (const Build& b : args)
    if (engine.Run(b) != kOk) return false;
  return true;
}

// Runs the operation once on a ready engine; checks the contract and keeps
// the result. `base` is the type-stack top and data fill below the arguments.
inline BuiltinOutcome RunOnce(InterpContext* ctx, const StackOperation& op, int outputs,
                              int32_t baseTop, int32_t baseUsed, const std::string& where) {
  BuiltinOutcome out;
  const UsedStacks before(ctx);
  const int32_t typeCapacity = ctx->typeCapacity, dataCapacity = ctx->dataCapacity;
  out.status = op(ctx);
  EXPECT_EQ(ctx->typeCapacity, typeCapacity) << where << ": type stack capacity";
  EXPECT_EQ(ctx->dataCapacity, dataCapacity) << where << ": data stack capacity";
  if (out.status != kOk) {
    EXPECT_EQ(before.Differences(ctx), "") << where << ": refused with " << out.status;
    return out;
  }
  EXPECT_EQ(ctx->typeTop, baseTop + kEntryWords * outputs) << where << ": results replace the arguments";
  EXPECT_EQ(CheckValueStacks(ctx), "") << where;
  out.types.assign(TypeStack(ctx) + baseTop, TypeStack(ctx) + ctx->typeTop);
  out.data.assign(DataStack(ctx) + baseUsed, DataStack(ctx) + ctx->dataUsed);
  return out;
}

}  // namespace harness_detail

// Runs `op` on the arguments (the first pushed first) and holds it to the
// contract above; `inspect` sees the stacks after a success, the results on
// top. Answers the final status (after growth, as a host would repeat it).
inline int RunBuiltin(const std::vector<Build>& args, const StackOperation& op, int outputs = 1,
                      const std::function<void(InterpContext*)>& inspect = nullptr) {
  using namespace harness_detail;
  BuiltinOutcome roomy;
  {
    TestEngine engine;
    const int32_t baseTop = engine.ctx()->typeTop, baseUsed = engine.ctx()->dataUsed;
    if (!PushArgs(engine, args)) {
      ADD_FAILURE() << "arguments not pushed";
      return -1;
    }
    roomy = RunOnce(engine.ctx(), op, outputs, baseTop, baseUsed, "first call");
    while (IsMemoryExhaustion(roomy.status) && engine.Grow(roomy.status))
      roomy = RunOnce(engine.ctx(), op, outputs, baseTop, baseUsed, "after growth");
    if (roomy.status == kOk && inspect) inspect(engine.ctx());
    if (roomy.status != kOk) return roomy.status;
  }
  // Less room: the data stack cut to sizes up to a little more than the
  // result needs, the type stack to a few entries.
  const int resultUnits = static_cast<int>(roomy.data.size());
  const int span = resultUnits + 24;
  const int step = span > 96 ? span / 48 : 1;
  const auto tryWith = [&](int typeWords, int dataUnits) {
    TestEngine engine;
    const int32_t baseTop = engine.ctx()->typeTop, baseUsed = engine.ctx()->dataUsed;
    if (!PushArgs(engine, args)) return;
    InterpContext* ctx = engine.ctx();
    (void)ctx;
    LimitRoom(engine, typeWords >= 0 ? typeWords : 3 * 512, dataUnits >= 0 ? dataUnits : 4 * span + 4096);
    const std::string where = "room " + std::to_string(typeWords) + " words, " +
                              std::to_string(dataUnits) + " units";
    const BuiltinOutcome out = RunOnce(engine.ctx(), op, outputs, baseTop, baseUsed, where);
    if (out.status == kOk) {
      EXPECT_EQ(out.types, roomy.types) << where;
      EXPECT_EQ(out.data, roomy.data) << where;
    } else {
      EXPECT_TRUE(IsMemoryExhaustion(out.status)) << where << ": " << out.status;
    }
  };
  for (int units = 0; units <= span; units += step) tryWith(-1, units);
  for (int words = 0; words <= 3 * 8; words += 3) tryWith(words, -1);
  return roomy.status;
}

// A row of an opcode table: the arguments, the instruction and the status
// it must end with (held to the contract above at every cut of the room).
struct OpcodeCase {
  const char* what;
  std::vector<Build> args;
  int opcode;
  int outputs;
  int status;
};

inline void RunOpcodeCases(const std::vector<OpcodeCase>& cases) {
  for (const OpcodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(c.args.size());
    EXPECT_EQ(RunBuiltin(c.args, CallOpcode(c.opcode, n, c.outputs), c.outputs), c.status);
  }
}

}  // namespace oxe::test
