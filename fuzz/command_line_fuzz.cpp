// Command lines run to their end in an engine of a fixed block, with the
// engine's builtins, the core library and the dense matrix library (no
// files, no host). The first byte chooses the form: even, the rest is the
// text; odd, the rest draws a few calls of builtins, each named by two bytes,
// or (bit 1 set too) a few statements of operators, indexing, assignments
// and loops (and, bit 3 set too, calls of a few functions the text defines,
// in loops among them), on values taken from a table of every kind and
// shape (and the results of the statements before), so that the builtins
// and the instructions meet the values their callers rarely give them.
//
// Whatever the text, the run must end with a status, however it ends (an
// error, a lack of room the block cannot give, the user's break after a
// number of polls), and leave an engine that runs the next command line.
// Statements, and texts whose first byte is 6 modulo 8 (but those that ask a
// clock), run three times, in the ways the machine can run them (loops
// replayed and scalar functions called without frames; one instruction at a
// time with the fast paths; the general path alone), and must end alike:
// the same status at the same poll, the same errors caught and the same
// variables, byte for byte, unless a way ran short of room.
// (A text may define functions of the command line: a function named after
// an operator's, such as ne, takes the operator's place.)
#include <cctype>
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
#include "engine/values/stack_ops.h"
#include "engine/values/variables.h"
#include "engine/vm/scalar_calls.h"
#include "engine/vm/scalar_runs.h"
#include "engine/vm/vm.h"
#include "fuzz/drawn_values.h"
#include "fuzz/value_bytes.h"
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

// Calls of the functions below (X, Y, A, B as above), some in loops, so
// that a call takes its frame again and again: values of every kind given,
// given back, read, grown and handed on by the frames' fast paths.
const char* const kCallStatements[] = {
    "X = echo(A)", "X = echo(Y)", "X = pick(Y)", "X = pick(A) + B", "X = twice(Y)", "[X, u] = both(Y)",
    "X = grow(Y, A)", "X = first(Y)", "for k = 1:3, X = echo(Y); end", "for k = 1:3, X = pick(Y) + k; end",
    "for k = 1:3, X = grow(X, A); end", "for k = A, X = echo(k); end", "X = Y; for k = 1:2, X = twice(X); end",
    "for k = 1:3, u = both(Y); X = u; end", "for k = 1:3, X = first(Y); end",
};
constexpr int kCallStatementCount = sizeof kCallStatements / sizeof kCallStatements[0];
const char kCalledFunctions[] =
    "function y = echo(x)\n  y = x;\nendfunction\n"
    "function y = pick(x)\n  y = x(end);\nendfunction\n"
    "function y = twice(x)\n  t = [x, x];\n  y = t;\nendfunction\n"
    "function [y, v] = both(v)\n  y = v;\nendfunction\n"
    "function x = grow(x, k)\n  x(end + 1) = k;\nendfunction\n"
    "function y = first(x)\n  y = x{1};\nendfunction\n";

// A few statements drawn from the bytes: each names its form, the variable
// it assigns, then its values. Each error caught is kept in z.
std::string DrawStatements(const uint8_t* data, size_t size, bool withCalls) {
  std::string text = "r = 1; s = 'text'; t = {1, 2}; u = magic(4); z = {};\n";
  size_t at = 0;
  auto next = [&]() -> unsigned { return at < size ? data[at++] : 0; };
  const int forms = kStatementCount + (withCalls ? kCallStatementCount : 0);
  for (int statement = 0; statement < 6 && at < size; ++statement) {
    const unsigned drawn = next() % forms;
    const char* const form = drawn < kStatementCount ? kStatements[drawn] : kCallStatements[drawn - kStatementCount];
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
    text += "; catch, z{end + 1} = lasterr; end\n";
  }
  if (withCalls) text += kCalledFunctions;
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

// The ways the machine runs code.
enum class Way { kReplayed, kFastPaths, kGeneral };

void RunAs(Way way) {
  SetScalarRunsEnabled(way == Way::kReplayed);
  SetScalarCallsEnabled(way == Way::kReplayed);
  SetFastPathsEnabled(way != Way::kGeneral);
  // The general path keeps its scalars in blocks: the two forms meet.
  SetScalarsHeldInCells(way != Way::kGeneral);
}

// Whether the bytes of a value hold one of the messages of a lack of room
// (a text's characters may lie a byte or two apart: the zeros are skipped).
bool HoldsRoomMessage(const unsigned char* bytes, int64_t units) {
  std::string text;
  for (int64_t i = 0; i < 8 * units; ++i)
    if (bytes[i] != 0) text += static_cast<char>(bytes[i]);
  for (const char* said : {"overflow", "Not enough memory", "Too many user functions", "Object too large"})
    if (text.find(said) != std::string::npos) return true;
  return false;
}

struct Outcome {
  std::string text;  // the status, the polls and every variable's value
  bool shortOfRoom;  // a way that runs short of room stops elsewhere
};

// The text run in a fresh engine, the way given.
Outcome RunTheWay(const std::string& text, Way way) {
  InterpContext* ctx = FreshEngine();
  RunAs(way);
  const int status = RunCommandLine(ctx, text);
  RunAs(Way::kReplayed);
  Check(ctx->currentFrame == 0);
  Outcome outcome{"status " + std::to_string(status) + " polls " + std::to_string(gPolls),
                  IsMemoryExhaustion(status)};
  const int variables = TypeStack(ctx)[kFrameLocalCount];
  for (int v = 0; v < variables; ++v) {
    if (const int loaded = LoadVariable(ctx, v); loaded != kOk) {
      outcome.shortOfRoom = outcome.shortOfRoom || IsMemoryExhaustion(loaded);
      outcome.text += " ?";
      continue;
    }
    const ValueEntry e = *EntryAtDepth(ctx, 0);
    const auto* const bytes = static_cast<const unsigned char*>(PayloadAtDepth(ctx, 0));
    outcome.text += " [" + std::to_string(e.flags) + " " + std::to_string(e.size) + " " + std::to_string(e.aux);
    fuzz::AppendPayload(outcome.text, e.flags, bytes, e.size);
    outcome.text += "]";
    outcome.shortOfRoom = outcome.shortOfRoom || HoldsRoomMessage(bytes, e.size);
    DeleteValues(ctx, 0, 1);
  }
  // And the engine runs the next command line, as below.
  Check(RunCommandLine(ctx, "z = 3;") == kOk);
  return outcome;
}

// Whether a text may ask what depends on when it runs (a clock, a time
// taken), so that its three runs need not end alike.
bool AsksTheClock(const std::string& text) {
  auto partOfName = [&](size_t at) {
    return at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_');
  };
  for (const std::string name : {"tic", "toc", "clock", "now", "cputime", "etime", "date", "time", "pause"}) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
      if ((at == 0 || !partOfName(at - 1)) && !partOfName(at + name.size())) return true;
  }
  return false;
}

// The text run the three ways must end alike, but where a way ran short of
// room.
void RunCompared(const std::string& text) {
  const Outcome replayed = RunTheWay(text, Way::kReplayed);
  const Outcome fast = RunTheWay(text, Way::kFastPaths);
  const Outcome general = RunTheWay(text, Way::kGeneral);
  if (replayed.shortOfRoom || fast.shortOfRoom || general.shortOfRoom) return;
  Check(replayed.text == fast.text && fast.text == general.text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  if (data[0] % 4 == 3) {
    RunCompared(DrawStatements(data + 1, size - 1, (data[0] & 8) != 0));
    return 0;
  }
  if (data[0] % 8 == 6) {
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!AsksTheClock(text)) RunCompared(text);
    return 0;
  }
  InterpContext* ctx = FreshEngine();
  const std::string text = data[0] % 2 == 0 ? std::string(reinterpret_cast<const char*>(data + 1), size - 1)
                                            : DrawCalls(data + 1, size - 1);
  RunCommandLine(ctx, text);
  Check(ctx->currentFrame == 0);
  // The engine runs the next command line, whatever the last one left (a
  // store of a literal: the text may have defined functions of any name,
  // operators' among them).
  Check(RunCommandLine(ctx, "z = 3;") == kOk);
  return 0;
}
