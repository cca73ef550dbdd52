// A framework holding bare instances with declared variables and records
// composed by hand, for the tests of the application records, the instance
// variables and the make machinery. Every step that can run out of room
// goes through the test host's growth protocol, so the tests also run in
// stress mode.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/eval.h"
#include "engine/images/value_image.h"
#include "engine/values/stack_ops.h"
#include "framework/instances/app_records.h"
#include "framework/instances/handler_runner.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/instance_variables.h"
#include "support/app_record_builder.h"
#include "support/framework_host.h"
#include "support/value_builders.h"
#include "support/value_text.h"

namespace oxe::test {

class AppFramework {
 public:
  explicit AppFramework(int64_t size = 0) : fw_(size) {}

  TestFramework& fw() { return fw_; }
  FrameworkContext* ctx() { return fw_.ctx(); }
  InterpContext* interp() { return FrameworkInterp(fw_.ctx()); }

  int32_t AddInstance() {
    int32_t id = -1;
    EXPECT_EQ(fw_.Run([&](FrameworkContext* c) { return AddBareInstance(c, &id); }), 0);
    return id;
  }
  int32_t Declare(int32_t instance, const std::string& name, bool nondumpable = false) {
    int32_t id = 0;
    EXPECT_EQ(fw_.Run([&](FrameworkContext* c) { return DeclareVariable(c, instance, name, &id, nondumpable); }), 0)
        << name;
    return id;
  }
  std::vector<int32_t> Declare(int32_t instance, std::initializer_list<const char*> names) {
    std::vector<int32_t> ids;
    for (const char* name : names) ids.push_back(Declare(instance, name));
    return ids;
  }
  void Place(const RecordStream& stream) {
    EXPECT_EQ(fw_.Run([&](FrameworkContext* c) { return PlaceRecords(c, stream.words()); }), 0);
  }
  void SetLanguage(int32_t instance, int32_t relative) { SetCurrentLanguageOf(ctx(), instance, relative); }
  InstanceRecord* Record(int32_t instance) { return FindInstanceRecord(ctx(), instance); }

  // Stack operations with growth.
  int Push(const Build& build) {
    return fw_.Run([&](FrameworkContext* c) { return build(FrameworkInterp(c)); });
  }
  int Do(const std::function<int(FrameworkContext*)>& op) { return fw_.Run(op); }
  std::string Top() { return DescribeAt(interp(), 0); }
  std::string Pop() {
    const std::string text = Top();
    DeleteValues(interp(), 0, 1);
    return text;
  }
  int32_t Depth() { return interp()->typeTop; }

  // Stores the value into the variable (current row) and removes it.
  void Store(int32_t instance, int32_t variable, const Build& build) {
    ASSERT_EQ(Push(build), 0);
    ASSERT_EQ(Do([&](FrameworkContext* c) { return SetInstanceVariable(c, instance, 0, variable, 0); }), 0);
    DeleteValues(interp(), 0, 1);
  }
  // The variable's value in the row as text; "none" without value.
  std::string Value(int32_t instance, int32_t variable, int32_t back = 0) {
    if (!HasStoredValue(FrameworkVariableStore(ctx()), instance, back, variable)) return "none";
    if (Do([&](FrameworkContext* c) { return PushInstanceVariable(c, instance, back, variable); }) != 0)
      return "failed";
    return Pop();
  }

 private:
  TestFramework fw_;
};

// The saved code value of an expression with `outputs` results, compiled
// in the base library as the loader compiles a handler's expression.
inline RecordWords Code(AppFramework& app, const std::string& text, int outputs) {
  EXPECT_EQ(app.Do([&](FrameworkContext* c) {
    return CompileToCodeValue(FrameworkInterp(c), text.data(), static_cast<int>(text.size()), 0, outputs);
  }), 0) << text;
  int units = 0;
  EXPECT_EQ(GetValueCopySize(app.interp(), 0, &units), 0);
  RecordWords words(2 * static_cast<size_t>(units), 0);
  EXPECT_EQ(CopyValueOut(app.interp(), 0, words.data()), 0);
  DeleteValues(app.interp(), 0, 1);
  return words;
}

// Descriptor 2 without the reports of growth, which stress mode adds
// wherever the block grows.
inline std::string WithoutGrowthReports(const std::string& err) {
  std::string kept;
  for (size_t at = 0; at < err.size();) {
    size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(at, 20, "VZ memory expanded t") != 0) kept += err.substr(at, end - at);
    at = end;
  }
  return kept;
}

// A top-level run of the handler at the position, with retry.
inline int RunOn(AppFramework& app, int32_t instance, int32_t handler, const char* name = "draw",
                 int32_t kind = 41) {
  HandlerRun run;
  run.instance = instance;
  run.handler = handler;
  run.eventKind = kind;
  run.name = name;
  return RunHandler(app.fw().holder(), run);
}

// The handler position the runner takes: its payload, from the header.
inline int32_t Payload(const RecordStream& s, int32_t record) { return s.Relative(record) + 2; }

}  // namespace oxe::test
