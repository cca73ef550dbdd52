// The fixture of the virtual machine's tests: code assembled by hand with
// labels, values read back as short texts, stand-ins for the builtins the
// programs call, and a machine with room enough for every program.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/arguments/args.h"
#include "engine/code/builtin_table.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/descriptors/fd.h"
#include "engine/frames/frames.h"
#include "engine/values/lists.h"
#include "engine/code/opcodes.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/values/variables.h"
#include "engine/vm/vm.h"
#include "engine/vm/vm_calls.h"
#include "support/test_host.h"
#include "support/value_builders.h"

namespace oxe::vm_test {

using test::TestEngine;

// --- Hand assembly ----------------------------------------------------------------

// Code words with labels: a jump names its target and gets the offset from
// the word after the whole instruction.
class Assembler {
 public:
  Assembler& Op(int opcode, std::initializer_list<int> operands = {}) {
    words_.push_back(static_cast<int16_t>(opcode));
    for (int w : operands) words_.push_back(static_cast<int16_t>(w));
    return *this;
  }
  Assembler& Double(double x) {
    words_.push_back(OP_PUSH_DOUBLE);
    int16_t parts[4];
    std::memcpy(parts, &x, sizeof x);
    words_.insert(words_.end(), parts, parts + 4);
    return *this;
  }
  Assembler& Text(int opcode, const std::string& text) {
    words_.push_back(static_cast<int16_t>(opcode));
    words_.push_back(static_cast<int16_t>(text.size()));
    for (size_t i = 0; i < text.size(); i += 2) {
      const auto lo = static_cast<unsigned char>(text[i]);
      const auto hi = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      words_.push_back(static_cast<int16_t>(lo | hi << 8));
    }
    return *this;
  }
  Assembler& Label(const std::string& name) {
    labels_[name] = static_cast<int>(words_.size());
    return *this;
  }
  // A jump-like instruction whose first operand is the offset to `target`.
  Assembler& Jump(int opcode, const std::string& target, std::initializer_list<int> more = {}) {
    words_.push_back(static_cast<int16_t>(opcode));
    const int at = static_cast<int>(words_.size());
    words_.push_back(0);
    for (int w : more) words_.push_back(static_cast<int16_t>(w));
    fixups_.push_back({at, static_cast<int>(words_.size()), target});
    return *this;
  }
  std::vector<int16_t> Words() const {
    std::vector<int16_t> words = words_;
    for (const Fixup& f : fixups_) words[f.at] = static_cast<int16_t>(labels_.at(f.label) - f.end);
    return words;
  }

 private:
  struct Fixup {
    int at, end;
    std::string label;
  };
  std::vector<int16_t> words_;
  std::map<std::string, int> labels_;
  std::vector<Fixup> fixups_;
};

// --- Values read back ---------------------------------------------------------------

inline std::string Number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", x);
  return text;
}

inline std::string Describe(InterpContext* ctx, int depth);

inline std::string DescribeList(InterpContext* ctx, int depth) {
  int count = 0;
  GetListArg(ctx, depth, &count, nullptr);
  std::string text = "{";
  for (int k = 1; k <= count; ++k) {
    if (PushListElement(ctx, depth, k) != kOk) return "{?}";
    text += (k > 1 ? ", " : "") + Describe(ctx, 0);
    DeleteValues(ctx, 0, 1);
  }
  return text + "}";
}

// A short text for the value at `depth`: 3, 1+2i, [1;3], 'ab', int8(5),
// single(2), {1, 'a'}, true, void.
inline std::string Describe(InterpContext* ctx, int depth) {
  const ValueEntry e = *EntryAtDepth(ctx, depth);
  if (e.flags == VAL_VOID) return "void";
  if (IsListFamily(e.flags)) return DescribeList(ctx, depth);
  if (IsPlainNumeric(e.flags)) {
    int rows = 0, columns = 0;
    double *re = nullptr, *im = nullptr;
    GetRealMatrixArg(ctx, depth, &rows, &columns, &re, &im);
    auto element = [&](int k) { return im ? Number(re[k]) + "+" + Number(im[k]) + "i" : Number(re[k]); };
    if (rows == 1 && columns == 1) return element(0);
    std::string text = "[";
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        text += (c > 0 ? " " : r > 0 ? ";" : "") + element(r * columns + c);
    return text + "]";
  }
  if (IsBlob(e.flags) && e.aux == BLOB_CHAR) {
    uint16_t* chars = nullptr;
    int length = 0;
    GetStringArg(ctx, depth, &chars, &length);
    std::string text = "'";
    for (int i = 0; i < length; ++i) text += static_cast<char>(chars[i]);
    return text + "'";
  }
  if (IsBlob(e.flags) && e.aux == BLOB_LOGICAL) {
    uint8_t truth = 0;
    GetBoolArg(ctx, depth, &truth);
    return truth ? "true" : "false";
  }
  if (IsBlob(e.flags) && e.aux == BLOB_NULL) return "null";
  float* single = nullptr;
  if (GetSingleArrayArg(ctx, depth, nullptr, nullptr, nullptr, &single, nullptr) == kOk)
    return "single(" + Number(single[0]) + ")";
  int size = 0, numel = 0;
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  if (GetIntegerArrayArg(ctx, depth, nullptr, nullptr, &numel, &size, &isUnsigned, &elements) == kOk) {
    std::string text = std::string(isUnsigned ? "uint" : "int") + std::to_string(8 * size) + "(";
    for (int i = 0; i < numel; ++i) {
      int64_t v = 0;
      std::memcpy(&v, static_cast<char*>(elements) + i * size, size);
      if (!isUnsigned && size < 8 && (v >> (8 * size - 1)) & 1) v -= int64_t{1} << (8 * size);
      text += (i ? " " : "") + std::to_string(v);
    }
    return text + ")";
  }
  return "?";
}

// --- Stand-ins for the builtins the programs call ----------------------------------------

inline std::vector<std::string> gRecorded;
inline int gCalls = 0;

inline int Arithmetic(InterpContext* ctx, BuiltinCall call) {
  const int selector = call.selector;
  double a = 0, b = 0;
  if (GetRealScalarArg(ctx, 1, &a) != kOk || GetRealScalarArg(ctx, 0, &b) != kOk) {
    // Two arrays of different sizes, as the real operator reports them.
    if (IsPlainNumeric(ctx, 0) && IsPlainNumeric(ctx, 1)) return kIncompatibleSize;
    return kWrongTypeBuiltin;
  }
  const double r = selector == '+' ? a + b : selector == '-' ? a - b : a * b;
  DeleteValues(ctx, 0, 2);
  return PushRealScalar(ctx, r);
}
inline int Mtimes(InterpContext* ctx, BuiltinCall) { return Arithmetic(ctx, {.nargin = 2, .selector = '*'}); }

// Concatenates real scalars into a row (direction 2) or a column (1).
inline int Horzcat(InterpContext* ctx, BuiltinCall call) {
  const int count = call.nargin, direction = call.selector;
  std::vector<double> values(count);
  for (int i = 0; i < count; ++i)
    if (GetRealScalarArg(ctx, count - 1 - i, &values[i]) != kOk) return kWrongTypeBuiltin;
  DeleteValues(ctx, 0, count);
  double* re = nullptr;
  const int status = direction == 1 ? PushMatrix(ctx, count, 1, &re, nullptr) : PushMatrix(ctx, 1, count, &re, nullptr);
  if (status == kOk) std::copy(values.begin(), values.end(), re);
  return status;
}

inline int ListLiteral(InterpContext* ctx, BuiltinCall call) {
  return MakeList(ctx, call.nargin, false, nullptr, 0);
}

// disp: records the value and removes it.
inline int Record(InterpContext* ctx, BuiltinCall call) {
  const int n = call.nargin;
  for (int depth = n - 1; depth >= 0; --depth) gRecorded.push_back(Describe(ctx, depth));
  DeleteValues(ctx, 0, n);
  return kOk;
}

inline int DisplayNamed(InterpContext* ctx, int variable, bool, bool) {
  const char* name = nullptr;
  int length = 0;
  GetLocalName(ctx, variable, &name, &length);
  gRecorded.push_back(std::string(name, length) + " = " + Describe(ctx, 0));
  DeleteValues(ctx, 0, 1);
  return kOk;
}

// magic: must be run again once (503), then pushes 16.
inline int AgainOnce(InterpContext* ctx, BuiltinCall) {
  if (gCalls++ == 0) return kRunAgain;
  DeleteValues(ctx, 0, 1);
  return PushRealScalar(ctx, 16);
}

// fgetl: waits once (502), then pushes 'line'.
inline int WaitsOnce(InterpContext* ctx, BuiltinCall call) {
  const int n = call.nargin;
  if (gCalls++ == 0) return kWaiting;
  DeleteValues(ctx, 0, n);
  uint16_t* chars = nullptr;
  const int status = PushString(ctx, 4, &chars);
  if (status == kOk) std::memcpy(chars, u"line", 8);
  return status;
}

// The functions a program can call: feval with a real scalar k calls the
// k-th placed function with the other values as its arguments.
struct Callee {
  int32_t header = 0;
  int32_t code = 0;
};
inline std::vector<Callee> gCallees;
inline std::vector<std::string> gFevals;

inline int CallPlaced(InterpContext* ctx, BuiltinCall call) {
  const int key = call.key, n = call.nargin, m = call.nargout;
  double which = 0;
  if (GetRealScalarArg(ctx, n - 1, &which) != kOk || which < 0 || which >= gCallees.size()) {
    std::string call = "feval(";
    for (int depth = n - 1; depth >= 0; --depth) call += Describe(ctx, depth) + (depth ? ", " : "");
    gFevals.push_back(call + ")");
    DeleteValues(ctx, 0, n);
    return kOk;
  }
  const Callee callee = gCallees[static_cast<int>(which)];
  DeleteValues(ctx, n - 1, 1);  // the function value
  ExecPosition caller{};
  GetExecPosition(ctx, &caller.segmentKind, &caller.execOffset);
  const auto* header = reinterpret_cast<const int16_t*>(CodeArea(ctx) + callee.header);
  if (const int status = PushCallFrame(ctx, &caller, header, key, 0, m, n - 1, false, false, false))
    return status;
  return SetExecPosition(ctx, SEGMENT_CODE_AREA, 2 * callee.code);
}

// --- The fixture --------------------------------------------------------------------------

// A compiled function for the code area: variables (outputs first, then
// inputs, then locals), input slots, outputs.
struct Function {
  std::vector<std::string> variables;
  std::vector<int> inputs;
  int outputs = 0;
};

class Vm : public ::testing::Test {
 protected:
  void SetUp() override {
    savedBuiltins_ = BuiltinFunctions();
    savedServices_ = VmServices();
    BuiltinFunctions()[BuiltinFamily::plus] = &Arithmetic;
    BuiltinFunctions()[BuiltinFamily::mtimes] = &Mtimes;
    BuiltinFunctions()[BuiltinFamily::horzcat] = &Horzcat;
    BuiltinFunctions()[BuiltinFamily::list_literal] = &ListLiteral;
    BuiltinFunctions()[BuiltinFamily::disp] = &Record;
    BuiltinFunctions()[BuiltinFamily::feval] = &CallPlaced;
    VmServices().DisplayNamedResult = &DisplayNamed;
    gRecorded.clear();
    gFevals.clear();
    gCallees.clear();
    gCalls = 0;
    engine_ = std::make_unique<TestEngine>();
    Reserve();
  }
  void TearDown() override {
    BuiltinFunctions() = savedBuiltins_;
    VmServices() = savedServices_;
  }

  InterpContext* ctx() { return engine_->ctx(); }
  TestEngine& engine() { return *engine_; }

  // Room enough that no program here runs out: the machine reports that as an
  // error, not as a request to grow.
  void Reserve() {
    test::EnsureRoom(*engine_, 8192, 8192);
    while (ctx()->heapCells < 8192) ASSERT_TRUE(engine_->Grow(kVarOverflow));
    ctx()->fdRedirect[0] = kFdCapture;
    ctx()->fdRedirect[1] = kFdCapture;
  }

  // Places the function's header and code in the code area.
  Callee Place(const Function& f, const std::vector<int16_t>& code) {
    const int headerWords = 5 + static_cast<int>(f.inputs.size()) + 16 * static_cast<int>(f.variables.size());
    const int words = headerWords + static_cast<int>(code.size());
    EXPECT_EQ(engine_->Run([&](InterpContext* c) { return FreeCodeWords(c) < words + 8 ? kCodeOverflow : kOk; }), kOk);
    InterpContext* c = ctx();
    const int32_t at = c->codeEnd;
    int16_t* h = reinterpret_cast<int16_t*>(CodeArea(c) + at);
    h[0] = 0;
    h[1] = static_cast<int16_t>(f.variables.size());
    h[2] = static_cast<int16_t>(f.inputs.size());
    h[3] = static_cast<int16_t>(f.outputs);
    h[4] = 1;
    for (size_t i = 0; i < f.inputs.size(); ++i) h[5 + i] = static_cast<int16_t>(f.inputs[i]);
    char* names = reinterpret_cast<char*>(h + 5 + f.inputs.size());
    std::memset(names, 0, 32 * f.variables.size());
    for (size_t i = 0; i < f.variables.size(); ++i) std::memcpy(names + 32 * i, f.variables[i].data(), f.variables[i].size());
    std::memcpy(h + headerWords, code.data(), 2 * code.size());
    c->codeEnd += AlignCodeWords(words);
    return {at, at + headerWords};
  }

  // Calls the function with the top nargin values, returning to `callerKind`
  // (0 the host), and points the position at its first instruction.
  void Start(const Callee& f, int nargin = 0, int nargout = 0, int32_t callerKind = SEGMENT_NONE) {
    const ExecPosition caller{callerKind, 0, 0};
    const auto* header = reinterpret_cast<const int16_t*>(CodeArea(ctx()) + f.header);
    ASSERT_EQ(PushCallFrame(ctx(), &caller, header, 0, 0, nargout, nargin, false, false, false), kOk);
    SetExecPosition(ctx(), SEGMENT_CODE_AREA, 2 * f.code);
  }

  Callee StartProgram(const Function& f, const Assembler& code, int nargin = 0, int nargout = 0) {
    const Callee placed = Place(f, code.Words());
    Start(placed, nargin, nargout);
    return placed;
  }

  int Execute(bool yield = false) { return ExecuteBytecode(ctx(), yield); }

  void Push(const test::Build& build) { ASSERT_EQ(engine_->Run(build), kOk); }

  double PopScalar() {
    double x = -999;
    EXPECT_EQ(PopRealScalar(ctx(), &x), kOk);
    return x;
  }

  // The program's variable, read as a short text ("undefined" when it has none).
  std::string Variable(int index) {
    if (LoadVariable(ctx(), index) != kOk) return "undefined";
    const std::string text = Describe(ctx(), 0);
    DeleteValues(ctx(), 0, 1);
    return text;
  }

  std::string Output() { return engine_->captured(); }

  std::unique_ptr<TestEngine> engine_;
  BuiltinFunctionTable savedBuiltins_;
  VmServiceFunctions savedServices_;
};

}  // namespace oxe::vm_test
