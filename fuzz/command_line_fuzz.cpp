// Command lines run to their end in an engine of a fixed block, with the
// engine's builtins, the core library and the dense matrix library (no
// files, no host). The first byte chooses the form: even, the rest is the
// text; odd, the rest draws a few calls of builtins, each named by two bytes,
// or (bit 1 set too) a few statements of operators, indexing, assignments
// and loops, on values taken from a table of every kind and shape (and the
// results of the statements before), so that the builtins and the
// instructions meet the values their callers rarely give them.
//
// Whatever the text, the run must end with a status, however it ends (an
// error, a lack of room the block cannot give, the user's break after a
// number of polls), and leave an engine that runs the next command line.
// (A text may define functions of the command line: a function named after
// an operator's, such as ne, takes the operator's place.)
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/lapack/lapack_builtins.h"
#include "compiler/eval.h"
#include "engine/code/opcodes.h"
#include "engine/context.h"
#include "engine/errors/messages.h"
#include "engine/extensions/extensions.h"
#include "engine/frames/frames.h"
#include "engine/status.h"
#include "engine/vm/vm.h"
#include "fuzz/drawn_values.h"
#include "library/builtin_library.h"
#include "library/core_library_table.h"

namespace {

using namespace oxe;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Room for two million doubles: large enough for every builtin's work
// on the values below, small enough that a request past it is refused soon.
constexpr size_t kBlockWords = size_t{2} << 20;  // 16 MiB
// The break polls a command line runs for before the "user" breaks it.
constexpr int kPollLimit = 200;
int gPolls = 0;

// A fresh engine for every input, in the same block: a text's functions of
// the command line, globals and settings stay in an engine, and would make
// the next input's run depend on this one's.
InterpContext* FreshEngine() {
  static std::vector<uint64_t> block(kBlockWords);
  static const bool installed = (InstallBuiltinLibrary(), true);
  (void)installed;
  InterpContext* c = nullptr;
  const int64_t bytes = 8 * static_cast<int64_t>(block.size());
  Check(InitEngine(block.data(), bytes, &c) == kOk);
  // The block never grows: a lack of room is the command's error.
  SetLargestBlock(c, bytes);
  SetGrowthRefused(c, true);
  SetBreakPollCallback(c, [](void*) { return ++gPolls > kPollLimit; }, nullptr);
  Check(AddExtensionTable(c, EngineMessageTableHooks(), true) == kOk);
  Check(RegisterCoreLibraryTable(c) == kOk);
  Check(AddExtensionTable(c, LapackBuiltinTable(), true) == kOk);
  Check(ResetToBaseFrame(c) == kOk);
  return c;
}

// The names a call may take: the builtins and the libraries' functions.
const std::vector<std::string>& CallableNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> found;
    for (const BuiltinRecord* r = BuiltinRecords(); r->opcode != -1; ++r)
      found.emplace_back(r->name, strnlen(r->name, kBuiltinNameBytes));
    for (const ExtFunctionRecord* table : {CoreLibraryTable(), LapackBuiltinTable()})
      for (const ExtFunctionRecord* r = table; r->name[0] != '\0'; ++r)
        if (r->function != nullptr && r->name[0] != '+' && r->name[0] != '@' && r->name[0] != '!')
          found.emplace_back(r->name);
    return found;
  }();
  return names;
}

using fuzz::kDrawnValueCount;
using fuzz::kDrawnValues;

// A few calls drawn from the bytes: each byte after the first names a
// builtin, then the count of outputs and inputs, then the inputs.
std::string DrawCalls(const uint8_t* data, size_t size) {
  const std::vector<std::string>& names = CallableNames();
  std::string text = "r = 1; s = 'text'; t = {1, 2};\n";
  size_t at = 0;
  auto next = [&]() -> unsigned { return at < size ? data[at++] : 0; };
  for (int call = 0; call < 4 && at < size; ++call) {
    const std::string& name = names[(next() | next() << 8) % names.size()];
    const unsigned counts = next();
    const int outputs = counts & 3, inputs = (counts >> 2) % 5;
    static const char* const kTargets[] = {"", "r = ", "[r, s] = ", "[r, s, t] = "};
    text += "try, ";
    text += kTargets[outputs];
    text += name;
    text += "(";
    for (int k = 0; k < inputs; ++k) {
      if (k > 0) text += ", ";
      text += kDrawnValues[next() % kDrawnValueCount];
    }
    text += "); catch, end\n";
  }
  return text;
}

// The statements drawn: X is the variable assigned, Y a variable read
// (each of r, s, t, u), A, B and C values from the table.
const char* const kStatements[] = {
    "X = A + B", "X = A - B", "X = A * B", "X = A .* B", "X = A / B", "X = A ./ B", "X = A \\ B", "X = A ^ B",
    "X = A .^ B", "X = A == B", "X = A < B", "X = A & B", "X = A | B", "X = ~A", "X = -A", "X = A'",
    "X = A.'", "X = Y(B)", "X = Y(B, C)", "X = Y(B, C, 1)", "X = Y(end)", "X = Y(B:end)", "X = Y(:, B)",
    "X = Y(:)", "X = Y{B}", "X = {Y{:}}", "X = Y.a", "X = Y(B).a", "X(B) = A", "X(B, C) = A", "X(B, C, 2) = A",
    "X{B} = A", "X{B, C} = A", "X(B) = []", "X(:, B) = []", "X(:) = A", "X(B).a = A", "X.a = A", "X.a(B) = A",
    "X{B}(C) = A", "X(end+1) = A", "X(end+B) = A", "X = [A, B]", "X = [A; B]", "X = [A, B; C]", "X = {A, B}",
    "X = [Y{:}]", "X = A:B", "X = A:B:C", "X = A && B", "X = A || B", "for k = A, X = k; end",
    "for k = A, X(k) = B; end", "if A, X = B; else, X = C; end", "while A, X = B; break; end",
    "switch A, case B, X = C; otherwise, X = A; end", "X = Y; X(B) = C", "[X, u] = size(A)",
    "[X, u] = max(A)", "X = numel(Y(B))", "X = [Y, A]", "X = [Y; A]", "X = Y + A", "X = Y(Y)",
};
constexpr int kStatementCount = sizeof kStatements / sizeof kStatements[0];

// A few statements drawn from the bytes: each names its form, the variable
// it assigns, then its values.
std::string DrawStatements(const uint8_t* data, size_t size) {
  std::string text = "r = 1; s = 'text'; t = {1, 2}; u = magic(4);\n";
  size_t at = 0;
  auto next = [&]() -> unsigned { return at < size ? data[at++] : 0; };
  for (int statement = 0; statement < 6 && at < size; ++statement) {
    const char* const form = kStatements[next() % kStatementCount];
    static const char* const kTargets[] = {"r", "s", "t", "u"};
    const char* const target = kTargets[next() % 4];
    const char* const read = kTargets[next() % 4];
    const char* values[3];
    for (const char*& value : values) value = kDrawnValues[next() % kDrawnValueCount];
    text += "try, ";
    for (const char* c = form; *c != '\0'; ++c) {
      if (*c == 'X') text += target;
      else if (*c == 'Y') text += read;
      else if (*c >= 'A' && *c <= 'C') text += std::string("(") + values[*c - 'A'] + ")";
      else text += *c;
    }
    text += "; catch, end\n";
  }
  return text;
}

// Runs one command line to its end, as the command-line tool does; its status.
int RunCommandLine(InterpContext* ctx, const std::string& text) {
  gPolls = 0;
  int status = ExecuteCommandLine(ctx, text.data(), static_cast<int>(text.size()), true);
  while (status == kSuspended) status = ExecuteBytecode(ctx, false);
  if (status != kOk) UnwindFrames(ctx, -1);
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  InterpContext* ctx = FreshEngine();
  const std::string text = data[0] % 2 == 0   ? std::string(reinterpret_cast<const char*>(data + 1), size - 1)
                           : data[0] % 4 == 1 ? DrawCalls(data + 1, size - 1)
                                              : DrawStatements(data + 1, size - 1);
  RunCommandLine(ctx, text);
  Check(ctx->currentFrame == 0);
  // The engine runs the next command line, whatever the last one left (a
  // store of a literal: the text may have defined functions of any name,
  // operators' among them).
  Check(RunCommandLine(ctx, "z = 3;") == kOk);
  return 0;
}
