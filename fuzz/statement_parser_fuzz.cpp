// The statement parser and the compiler driver on arbitrary source text. The
// first two bytes choose the settings (mode, scratch sizes, verbatim markers,
// definitions), the rest is the text. Whatever the text, the parse must end
// with a status, write only well-formed records into its scratch area, and
// leave the code area consistent when the text is compiled into it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/compiler_state.h"
#include "compiler/scanner.h"
#include "compiler/statement_parser.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/status.h"
#include "library/builtin_library.h"

namespace {

using namespace oxe;

void Check(bool condition) {
  if (!condition) std::abort();
}

// One engine serves all inputs: the block and the context are function statics, set up on the
// first call, so whatever an input changes in the context is still there for the next one unless
// it is set again.
InterpContext* Engine() {
  static std::vector<uint64_t> block(64 * 1024);  // 512 KiB
  static InterpContext* ctx = [] {
    InterpContext* c = nullptr;
    InstallBuiltinLibrary();
    Check(InitEngine(block.data(), 8 * int64_t(block.size()), &c) == kOk);
    Check(ResetToBaseFrame(c) == kOk);
    return c;
  }();
  return ctx;
}

// Walks the records by their own sizes. The header must fit before its fields are read, and each
// step must end at or before the count, so the last record has to finish exactly there. An empty
// list passes.
void CheckRecords(const CompilerState& s) {
  Check(s.intermediateCount >= 0 && s.intermediateCount <= s.intermediateCapacity);
  for (int32_t w = 0; w < s.intermediateCount;) {
    const int32_t* r = s.intermediate + w;
    Check(w + kRecordHeaderWords <= s.intermediateCount);
    const int32_t kind = r[kRecordKind];
    Check(kind >= 0 && kind <= kStatementPersistent && kind != 2 && kind != 19);
    Check(r[kRecordLeftLength] >= 0 && r[kRecordRightLength] >= 0 && r[kRecordTargetCount] >= 0);
    w += RecordWords(r);
    Check(w <= s.intermediateCount);
  }
}

void CheckNames(const char* names, int count) {
  for (int i = 0; i < count; ++i) {
    const char* name = names + i * kVariableNameBytes;
    const int length = StoredNameLength(name);
    Check(length >= 1 && IsNameStart(name[0]));
    for (int c = 1; c < length; ++c) Check(IsNameChar(name[c]));
  }
}

// The buffer holds the header words, one word per input, then the names, and nothing after them: 2
// inputs and 3 variables need kCodeHeaderWords + 2 + 3 * kVariableNameWords. Checking that length
// against the capacity first keeps the reads below inside the buffer.
void CheckHeader(const CompilerState& s) {
  const int16_t* h = s.codeBuffer;
  const int inputs = h[kHeaderInputCount];
  const int variables = h[kHeaderVariableCount];
  Check(inputs >= 0 && variables >= 0 && h[kHeaderOutputCount] >= 0);
  Check(h[kHeaderOutputCount] <= variables);
  Check(s.codeLength == kCodeHeaderWords + inputs + kVariableNameWords * variables);
  Check(s.codeLength <= s.codeCapacity);
  // An input word is an index into the names that follow, or -1.
  for (int i = 0; i < inputs; ++i) Check(h[kCodeHeaderWords + i] >= -1 && h[kCodeHeaderWords + i] < variables);
  CheckNames(reinterpret_cast<const char*>(h + kCodeHeaderWords + inputs), variables);
}

void Parse(InterpContext* ctx, const char* text, int length, uint8_t a, uint8_t b) {
  const bool function = a & 1;
  // Small sizes make the parser run out of room often. With b = 0x23 there are 8 + 64 * 3 = 200
  // record words and 64 + 32 * 2 = 128 code words; the largest are 968 and 544.
  std::vector<int32_t> intermediate(8 + 64 * (b & 15));
  std::vector<int16_t> code(64 + 32 * (b >> 4));
  std::vector<char> callerNames(16 * kVariableNameBytes);

  CompilerState s{};
  s.context = ctx;
  s.compileMode = function ? 0 : kModeScript;
  s.source = text;
  s.sourceLength = length;
  s.line = 1;
  s.intermediate = intermediate.data();
  s.intermediateCapacity = static_cast<int32_t>(intermediate.size());
  s.codeBuffer = code.data();
  s.codeCapacity = static_cast<int32_t>(code.size());
  s.codeBufferWord = -1;
  // Only a script gets a caller's name table, whose capacity must match the 16 names allocated
  // above. For a function the pointer stays null and the names are checked in the code buffer.
  if (!function) {
    s.variableNames = callerNames.data();
    s.variableCapacity = 16;
  }
  s.stopAtNextFunction = a & 2;
  s.skipDefinitions = a & 4;
  const int status = ParseStatements(s, function);
  // The position must be in range even after a failed parse; records and names are checked only
  // after success.
  Check(s.position >= 0 && s.position <= length);
  if (status != kOk) return;
  CheckRecords(s);
  if (function)
    CheckHeader(s);
  else
    CheckNames(s.variableNames, s.variableCount);
}

// Compiled into the code area as a function: on success or failure, the
// function table and the code stay consistent.
void CompileIntoCodeArea(InterpContext* ctx, const char* text, int length) {
  ResetEngine(ctx, false);
  Check(ResetToBaseFrame(ctx) == kOk);
  // The status is dropped because arbitrary text may well fail to compile; the checks below hold
  // either way.
  DefineFunction(ctx, "f", nullptr, 0, text, length, 1, false);
  Check(ctx->functionCount >= 1 && ctx->functionCount <= ctx->functionCapacity);
  Check(ctx->codeEnd >= kEntryCodeUnits * ctx->functionCapacity);
  // Widened to 64 bits before doubling, so the comparison itself cannot overflow.
  Check(2 * int64_t{ctx->codeEnd} <= 2 * int64_t{ctx->codeSize} + ctx->identifierFill);
  for (int i = 1; i < ctx->functionCount; ++i) {
    const int32_t* entry = FunctionEntry(ctx, i);
    if (!OwnsCodeBlock(entry)) continue;
    Check(entry[kEntryCode] % kCodeAlignment == 0 && entry[kEntryCode] < ctx->codeEnd);
  }
}

}  // namespace

// The bits of the first byte are independent settings: 0x89 parses as a function (1) with the "{@"
// markers (8), then also compiles the text (128). The text has no terminator, so its length, 0 for
// a two-byte input, is the only bound.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1 << 16)) return 0;
  InterpContext* ctx = Engine();
  const uint8_t a = data[0];
  const uint8_t b = data[1];
  const char* text = reinterpret_cast<const char*>(data + 2);
  const int length = static_cast<int>(size - 2);

  // Both branches set the markers, since those of the previous input would otherwise remain in the
  // shared engine.
  if (a & 8)
    SetVerbatimMarkers(ctx, (a & 16) ? "%{" : "{@", (a & 16) ? "%}" : "@}", a & 32);
  else
    SetVerbatimMarkers(ctx, "", "", false);
  ctx->profilingAllowed = (a & 64) != 0;

  Parse(ctx, text, length, a, b);
  if (a & 128) CompileIntoCodeArea(ctx, text, length);
  return 0;
}
