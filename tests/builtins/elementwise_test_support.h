// The harness of the arithmetic suites: two operands are pushed, the builtin
// runs on them, and either exactly one result replaced them or the builtin
// refused and every byte of the stacks is as it was. A refusal for room is
// then repeated through the host's growth protocol, as the virtual machine's
// host does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "builtins/arithmetic.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/status.h"
#include "engine/values/value_check.h"
#include "numeric_test_values.h"
#include "support/test_host.h"
#include "support/value_builders.h"
#include "support/value_test_support.h"

namespace oxe::test {

using Operation = std::function<int(InterpContext*)>;

inline Operation Elementwise(char selector) {
  return [=](InterpContext* c) { return PlusBuiltin(c, {.nargin = 2, .selector = selector}); };
}
inline Operation Mtimes() {
  return [](InterpContext* c) { return MtimesBuiltin(c, {.nargin = 2}); };
}

// Operands in the tests' terms.
inline Build Int(const std::string& cls, std::vector<int32_t> dims, std::vector<int64_t> values) {
  const int32_t code = IntegerClassCode(cls);
  return Integers(code & 0x7F, (code & 128) != 0, dims, values);
}
inline Build IntScalar(const std::string& cls, int64_t value) { return Int(cls, {}, {value}); }
inline Build RowOf(std::vector<double> values) {
  return Matrix(1, static_cast<int>(values.size()), values);
}
inline Build ColumnOf(std::vector<double> values) {
  return Matrix(static_cast<int>(values.size()), 1, values);
}
inline Build SingleScalar(double x) { return Singles({}, {static_cast<float>(x)}); }
inline Build True() { return Logicals({}, {1}); }

struct Outcome {
  int status = -1;
  NumericValue value;
};

inline Outcome RunBinary(const Build& x, const Build& y, const Operation& op) {
  TestEngine engine;
  const int32_t baseTop = engine.ctx()->typeTop;
  Outcome out;
  if (engine.Run(x) != kOk || engine.Run(y) != kOk) {
    ADD_FAILURE() << "operands not pushed";
    return out;
  }
  {
    InterpContext* ctx = engine.ctx();
    const StackSnapshot before(ctx);
    out.status = op(ctx);
    if (out.status != kOk) {
      EXPECT_EQ(before.Differences(ctx), "") << "refused with " << out.status;
      if (!IsMemoryExhaustion(out.status)) return out;
      out.status = engine.Run(op);
    }
  }
  if (out.status != kOk) return out;
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(ctx->typeTop, baseTop + kEntryWords) << "one result replaces both operands";
  EXPECT_EQ(CheckValueStacks(ctx), "");
  out.value = ReadNumeric(ctx, 0);
  return out;
}

// One case: the operands, the status and, on success, the result.
struct Case {
  const char* what;
  Build x, y;
  int status;
  NumericValue expected = {};
};

inline void ExpectCases(const std::vector<Case>& cases, const Operation& op) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome out = RunBinary(c.x, c.y, op);
    EXPECT_EQ(out.status, c.status);
    if (c.status == kOk && out.status == kOk) {
      EXPECT_EQ(out.value, c.expected);
    }
  }
}

inline void ExpectCases(const std::vector<Case>& cases, char selector) {
  ExpectCases(cases, Elementwise(selector));
}

}  // namespace oxe::test
