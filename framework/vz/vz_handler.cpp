// Handler declarations: the output list, the expression, its compilation
// into a code value of the application's library and the payload words.
#include "compiler/eval.h"
#include "engine/images/value_image.h"
#include "engine/values/stack_ops.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/name_table.h"
#include "framework/status.h"
#include "framework/variables/name_table.h"
#include "framework/variables/standard_variables.h"
#include "framework/variables/variable_store.h"
#include "framework/vz/vz_parse_state.h"

namespace oxe {
namespace {

// Standard outputs with destinations of their own.
enum : int32_t {
  // The IDs up to 43 are outputs that certain handler kinds accept. The last one, 44, serves as
  // the upper end of the standard range when an output is refused.
  kXDataId = 38,
  kXDataTypeId = 39,
  kMessageId = 40,
  kCursorId = 41,
  kIdleRateId = 42,
  kIdleAmountId = 43,
  kLastEventVariableId = 44,
};

bool AcceptsStandardOutput(int32_t kind, int32_t id) {
  // This range test relies on the mouse and drag record kinds being consecutive, from
  // kRecordMouseDown to kRecordDragOut. A kind added between them is accepted here too.
  if (kind >= kRecordMouseDown && kind <= kRecordDragOut)
    return id == kParamId || id == kMessageId || id == kCursorId;
  switch (kind) {
    case kRecordMenu:
    case kRecordImport:
      return id == kParamId;
    case kRecordExport:
      return id == kXDataId || id == kXDataTypeId || id == kParamId;
    case kRecordPublicHandler:
      return id == kXDataId;
    case kRecordIdle:
      return id == kIdleRateId || id == kIdleAmountId;
    default:
      return false;
  }
}

// The ID an output name stands for.
int ResolveOutput(VzParse& p, int32_t kind, const VzSpan& name, int32_t* id) {
  // A name the table lacks can't be a standard one, so it is either declared at once or, without
  // implicit declaration, kept in failedName for the error.
  if (p.names.Find(FrameworkNameTable(p.ctx), name.text, name.length, id) != 0) {
    if (!p.implicit) {
      p.failedName = name;
      return kVariableNotFound;
    }
    return DeclareVariable(p, name, false, id);
  }
  // The order of the tests matters: a variable this instance has declared is accepted before its
  // ID is compared with the standard range.
  if (StoreHasVariable(FrameworkVariableStore(p.ctx), p.instance, *id)) return 0;
  if (AcceptsStandardOutput(kind, *id)) return 0;
  if (*id >= 1 && *id <= kLastEventVariableId) return kVzUnexpectedStandardVariable;
  if (!p.implicit) {
    p.failedName = name;
    return kVariableNotFound;
  }
  // The name is in the table but this instance has no variable for it yet, so only the store gets
  // an entry.
  const int status = DeclareStoreVariable(FrameworkVariableStore(p.ctx), p.instance, *id, false);
  return status == kVariableDuplicate ? 0 : status;
}

int AddOutput(VzParse& p, int32_t kind, int32_t payload, const VzSpan& name) {
  int32_t id = 0;
  if (const int status = ResolveOutput(p, kind, name, &id)) return status;
  // The ID is appended before the count rises, so a full area leaves a count that matches the
  // words written. The words are fetched anew for the count instead of kept across the append.
  if (const int status = AppendWord(p, id)) return status;
  ++AppRecordWords(p.ctx)[payload + 1];
  return 0;
}

// "=" after blanks on this line, not "==".
bool EqualFollows(VzCursor c) {
  while (IsVzBlank(c.Peek())) ++c.pos;
  // The cursor is a copy, so looking ahead does not move the caller's. For "x == 3" this answers
  // false and the whole text stays an expression.
  return c.Peek() == '=' && c.Peek(1) != '=';
}

// "[" names "]" or "(" names ")", then "=".
int ReadOutputList(VzParse& p, int32_t kind, int32_t payload) {
  VzCursor& c = p.cursor;
  // The closing bracket must be of the kind that opened the list: "[a, b]" is taken, "[a)" is
  // unbalanced. Blanks and commas separate alike, so "[a b]" gives two outputs as well, and "[]"
  // gives none.
  const char close = c.Peek() == '[' ? ']' : ')';
  ++c.pos;
  for (;;) {
    while (!c.AtEnd() && (IsVzBlank(c.Peek()) || c.Peek() == ',')) ++c.pos;
    if (c.AtEnd()) return kVzUnterminatedOutputs;
    const char ch = c.Peek();
    if (ch == close) {
      ++c.pos;
      break;
    }
    // A line end inside the list is refused here, while the separators after the list may run over
    // line ends before the "=".
    if (ch == ')' || ch == ']' || IsVzLineEnd(ch)) return kVzUnbalancedOutputs;
    VzSpan name;
    if (!ReadVzIdentifier(c, &name)) return kVzUnexpectedCharInOutputs;
    if (const int status = AddOutput(p, kind, payload, name)) return status;
  }
  SkipVzSeparators(c, false);
  if (c.Peek() != '=' || c.AtEnd()) return kVzMissingEqual;
  ++c.pos;
  SkipVzSeparators(c, false);
  return 0;
}

// The words are read again after each report: a callback may do anything
// that does not grow the block.
int ReportNames(VzParse& p, int32_t first, int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    const char* name = nullptr;
    // An ID without a name is passed over and does not end the reports.
    if (p.names.NameOf(FrameworkNameTable(p.ctx), AppRecordWords(p.ctx)[first + k], &name) != 0) continue;
    // The name is measured within kNameBytes, so it need not end in a zero byte when it fills its
    // slot.
    int32_t n = 0;
    while (n < kNameBytes && name[n] != '\0') ++n;
    // Any answer but 0 stops the reports and goes up as the result of the parse.
    if (const int answer = Notify(p, 132, 0, 1, name, n)) return answer;
  }
  return 0;
}

}  // namespace

int DeclareVariable(VzParse& p, const VzSpan& name, bool nondumpable, int32_t* id) {
  const int added = p.names.AddWithNewId(FrameworkNameTable(p.ctx), name.text, name.length, id);
  // A duplicate is no error: the name may already be in the table for another use, and *id is then
  // used to declare it for this instance.
  if (added != 0 && added != kVariableDuplicate) return added;
  // A name new to the table is new to the store as well.
  uint8_t* store = FrameworkVariableStore(p.ctx);
  const int status = added == 0 ? DeclareNewStoreVariable(store, p.instance, *id, nondumpable)
                                : DeclareStoreVariable(store, p.instance, *id, nondumpable);
  return status == kVariableDuplicate ? 0 : status;
}

namespace {

// The expression of a handler begins after the blanks and the line
// continuations that follow its "=": the expression compiler takes "..." as
// a continuation only after something it continues.
VzSpan SkipLeadingContinuations(VzSpan e) {
  // Each round drops blanks, line ends and one "..." with the rest of its line. From "... note", a
  // line end and "  x+1" there remains "x+1". A round that finds no dots returns, so the loop
  // ends.
  for (;;) {
    while (e.length > 0 && (IsVzBlank(*e.text) || IsVzLineEnd(*e.text))) {
      ++e.text;
      --e.length;
    }
    if (e.length < 3 || e.text[0] != '.' || e.text[1] != '.' || e.text[2] != '.') return e;
    while (e.length > 0 && !IsVzLineEnd(*e.text)) {
      ++e.text;
      --e.length;
    }
  }
}

}  // namespace

int ParseHandler(VzParse& p, int32_t recordAt, bool presetOutput) {
  VzCursor& c = p.cursor;
  const int32_t kind = AppRecordWords(p.ctx)[recordAt];
  // The payload starts at the present end of the records. It holds the input count, the output
  // count, the output IDs, the input IDs and then the code value. With payload 100 and two
  // outputs, the counts are at 100 and 101, the outputs at 102 and 103 and the inputs from 104.
  const int32_t payload = p.ctx->recordWords;
  const int32_t counts[2] = {0, 0};
  if (const int status = AppendWords(p, counts, 2)) return status;

  SkipVzSeparators(c, false);
  if (c.AtEnd()) return kVzMissingFunctionDeclaration;
  if (c.Peek() == '[' || c.Peek() == '(') {
    if (const int status = ReadOutputList(p, kind, payload)) return status;
  } else {
    // The probe reads ahead so that c stays put when the text is a plain expression. "x = y+1"
    // gives the output x; "plot(y)" has no "=" after its name and is compiled whole. With
    // presetOutput a leading name must be an output, and a missing "=" is an error.
    VzCursor probe = c;
    VzSpan name;
    if (ReadVzIdentifier(probe, &name) && (presetOutput || EqualFollows(probe))) {
      if (const int status = AddOutput(p, kind, payload, name)) return status;
      while (IsVzBlank(probe.Peek())) ++probe.pos;
      if (probe.Peek() != '=' || probe.AtEnd()) return kVzMissingEqual;
      ++probe.pos;
      while (IsVzBlank(probe.Peek())) ++probe.pos;
      c = probe;
    }
  }
  VzSpan expression;
  if (const int status = ReadVzExpression(c, &expression)) return status;
  expression = SkipLeadingContinuations(expression);
  // Must come before the compilation, which puts the code into p.library.
  if (const int status = EnsureLibrary(p)) return status;

  FrameworkContext* ctx = p.ctx;
  int32_t* words = AppRecordWords(ctx);
  words[p.header + 2] = p.instance;
  const int32_t outputs = words[payload + 1];
  InterpContext* ictx = FrameworkInterp(ctx);
  // While the expression compiles, the identifier hook appends the
  // application variables it names to the payload as its inputs.
  FindInstanceRecord(ctx, p.instance)->handlerPayload = payload + 1;
  SetCurrentFigureContext(ctx, p.instance, 0);
  int status = CompileToCodeValue(ictx, expression.text, expression.length, p.library, outputs);
  // Both settings are taken back before the status is looked at, so a failed compilation leaves
  // neither behind.
  FindInstanceRecord(ctx, p.instance)->handlerPayload = 0;
  SetCurrentFigureContext(ctx, -1, 0);
  if (status != 0) return status;
  words = AppRecordWords(ctx);
  const int32_t inputs = words[payload];
  // The inputs were written past recordWords without moving it, so their count is checked against
  // the room left before the end moves over them.
  if (inputs < 0 || inputs > p.capacity - ctx->recordWords) {
    DeleteValues(ictx, 0, 1);
    return kRecordsAreaTooSmall;
  }
  ctx->recordWords += inputs;

  int units = 0;
  status = GetValueCopySize(ictx, 0, &units);
  // A unit of the code value takes two words: 20 units need 40. The product is formed in 64 bits
  // so that a large size can't wrap around and pass.
  if (status == 0 && (units < 0 || 2 * int64_t{units} > p.capacity - ctx->recordWords))
    status = kRecordsAreaTooSmall;
  if (status == 0) status = CopyValueOut(ictx, 0, AppRecordWords(ctx) + ctx->recordWords);
  // The code value leaves the stack whether or not it was copied; the record keeps its own copy.
  DeleteValues(ictx, 0, 1);
  if (status != 0) return status;
  ctx->recordWords += 2 * units;

  // The reports come after the payload is complete. The input names go out one by one as 132 and
  // are closed by 130 with their count, then the output names in the same way, closed by 131.
  if (const int answer = ReportNames(p, payload + 2 + outputs, inputs)) return answer;
  if (const int answer = Notify(p, 130, inputs, 1, nullptr, 0)) return answer;
  if (const int answer = ReportNames(p, payload + 2, outputs)) return answer;
  return Notify(p, 131, outputs, 1, nullptr, 0);
}

}  // namespace oxe
