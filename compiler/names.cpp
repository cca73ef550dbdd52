// Names in expressions: named arguments, variables and their index chains,
// calls of generic-function hooks, user functions, extension functions and
// core builtins, calls by name, the index keywords, and the closing of
// parentheses, where every call's input and output counts are settled and
// checked against the callee's limits.

#include <bit>
#include <cstring>

#include "compiler/compiler.h"
#include "compiler/expression_parser.h"
#include "compiler/scanner.h"
#include "compiler/variable_index.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "engine/code/identifiers.h"
#include "engine/code/opcodes.h"
#include "engine/status.h"

namespace oxe {

// -2 when the name is a parameter of an anonymous function being compiled
// (allLevels: of any enclosing one; else not the innermost), else -1.
int FindAnonymousParameter(const ExpressionParser& p, const char* name, int length,
                           bool allLevels) {
  // With allLevels false the innermost anonymous entry is passed over once, and entries further
  // out are still searched.
  bool skip = !allLevels;
  for (int i = p.depth - 1; i >= 0; --i) {
    if (p.stack[i].kind != kExprAnonymous) continue;
    if (skip) {
      skip = false;
      continue;
    }
    // The target of an anonymous entry is the offset in the text where its parameter list starts,
    // so the parameters are read from the source again and no list of them is kept.
    int q = p.stack[i].target;
    while (q < p.end && p.text[q] != ')') {
      // Each piece between commas is compared byte for byte. In "x,yy)" the pieces are "x" and
      // "yy", and looking for "y" matches neither because the lengths differ.
      const int start = q;
      while (q < p.end && p.text[q] != ',' && p.text[q] != ')') ++q;
      // The -2 differs from the -1 of a failed search because CompileName hands it on to
      // CompileVariable, where it takes the place of a variable number.
      if (q - start == length && std::memcmp(p.text + start, name, length) == 0) return -2;
      if (q < p.end && p.text[q] == ',') ++q;
    }
  }
  return -1;
}

namespace {

// Extension-record counts of 64 and more mean "any number".
constexpr int kUnlimitedRecordCount = 64;

// The compile-time query of a generic-function hook: 0 when it takes the name.
using GenericFunctionHookFn = int (*)(InterpContext* ctx, const char* name, int length,
                                      int library, int calling, int, int, intptr_t cookie);

// A terminated copy of a name. Source text and record fields give a pointer and a length, while
// error and notification calls take a plain C string. It is passed by value, so it has no owner
// and stays usable after the stack entry it came from is popped.
struct NameText {
  char text[kMaxNameLength + 1];
  int length;
};

// A name longer than kMaxNameLength is cut to that length, which leaves the last byte of the
// buffer for the terminator. The length must not be negative, since it goes straight to memcpy.
NameText CopyName(const char* text, int length) {
  NameText name{};
  name.length = length < kMaxNameLength ? length : kMaxNameLength;
  std::memcpy(name.text, text, name.length);
  name.text[name.length] = '\0';
  return name;
}

// The number is the count that did not fit: inputs for kIncorrectNargin, outputs for
// kIncorrectNargout. It may be -1 where the output count was left optional.
int RaiseWithName(ExpressionParser& p, int code, int number, const char* name) {
  return RaiseCompileError(p.ctx, code, 0, number, name);
}

// Rows are what a kExprBuiltinCall entry keeps in its target. The row is not range checked, so it
// has to come from BuiltinRowOf.
const BuiltinRecord& BuiltinRow(int row) { return BuiltinRecords()[row]; }

// The inverse of BuiltinRow. The subtraction has meaning only for a pointer into the
// BuiltinRecords table, such as the one FindBuiltinByName gives CompileName.
int BuiltinRowOf(const BuiltinRecord* record) {
  return static_cast<int>(record - BuiltinRecords());
}

// The strnlen bound matters when a name fills its whole field and leaves no room for a terminator.
NameText BuiltinName(int row) {
  const BuiltinRecord& record = BuiltinRow(row);
  return CopyName(record.name, static_cast<int>(strnlen(record.name, kBuiltinNameBytes)));
}

// The extension record's counterpart of BuiltinName, with the same bound for a field without a
// terminator.
NameText RecordName(const ExtFunctionRecord* record) {
  return CopyName(record->name, static_cast<int>(strnlen(record->name, kRecordNameBytes)));
}

// Turns the unlimited mark into a number that comparisons such as maxOutputs >= 1 can use
// directly. The mark counts only in a variable spec; the same value in a fixed spec is returned as
// it stands.
int SpecMaximumCount(int32_t spec) {
  const int maximum = SpecMaximum(spec);
  return IsVariableSpec(spec) && maximum == kSpecUnlimited ? INT32_MAX : maximum;
}

// An unlimited maximum does not lift the minimum. With limits 1 and 64, a count of 100 is accepted
// and a count of 0 is refused.
bool RecordAccepts(int minimum, int maximum, int count) {
  return count >= minimum && (maximum >= kUnlimitedRecordCount || count <= maximum);
}

// -1 ("one if the callee gives one") counts as one result.
int AsResults(int outputs) { return outputs < 0 ? 1 : outputs; }

// Output count of a call by name with no argument list, or at its ')'.
int CallByNameOutputs(const ExpressionParser& p, bool nested) {
  // A nested call feeds the expression around it, so it is asked for exactly one value whatever
  // the statement wants.
  if (nested) return 1;
  if (p.wantedOutputs >= 1) return p.wantedOutputs;
  // With nothing wanted, -1 leaves it to the callee whether a result appears, while 0 asks for
  // none.
  return p.Has(kKeepOptionalResult) ? -1 : 0;
}

// The call being closed is still the top entry at depth - 1, so the entry around it is at depth -
// 2. The answer is wrong once the call has been popped.
bool EntryBelowIsAnonymous(const ExpressionParser& p) {
  return p.depth >= 2 && p.stack[p.depth - 2].kind == kExprAnonymous;
}

// Looks at the whole stack and not just the top, so it also holds deep inside calls and indexes
// within the body.
bool AnonymousBodyOpen(const ExpressionParser& p) {
  for (int i = 0; i < p.depth; ++i)
    if (p.stack[i].kind == kExprAnonymous) return true;
  return false;
}

// --- Finding names ----------------------------------------------------------------

int FindLocalVariable(const ExpressionParser& p, const char* name, int length) {
  // A name longer than kVariableNameBytes cannot be in the table, so it is answered as not found
  // without a search.
  const char* names = p.state.variableNames;
  if (names == nullptr || length < 0 || length > kVariableNameBytes) return -1;
  return FindIndexedName(p.state.variableIndex, names, p.state.variableCount, name, length);
}

// --- Output counts ------------------------------------------------------------------

// A call without an argument list counts as nested unless it completes the
// expression, or is the body of an anonymous function.
bool NoArgumentCallIsNested(const ExpressionParser& p, int after) {
  // At depth 0, "f" alone ends the text and is not nested, while in "f+1" the text goes on after
  // the name and the call must give one value.
  if (p.depth == 0) return after < p.end;
  return p.Top().kind != kExprAnonymous;
}

// Output count of a call at its ')' from the callee's limits.
int ClosingCallOutputs(const ExpressionParser& p, int minOutputs, int maxOutputs) {
  // Here p.pos is still on the ')', so the call completes the text when nothing follows that
  // character.
  const bool last = p.pos + 1 >= p.end;
  // The body of an anonymous function is compiled here only to find what it
  // captures; a call that gives nothing (`@() disp(x)`) is asked for
  // nothing, and the function's own code passes the outputs asked of it.
  if (EntryBelowIsAnonymous(p)) return maxOutputs >= 1 ? 1 : 0;
  // The depth still includes the call's own entry, so a depth above 1 means something encloses it.
  // This must therefore be asked before the caller pops the entry.
  if (p.depth > 1 || !last) return 1;
  return TopLevelOutputs(p, minOutputs, maxOutputs);
}

// --- Calls --------------------------------------------------------------------------

// A user function called through its name identifier.
int CompileCallByName(ExpressionParser& p, int nameId, const char* name, int length) {
  // With arguments, nothing is emitted yet: the entry keeps nameId as its target and CloseUserCall
  // emits the call at the ')'. Without arguments the call is emitted at once.
  const int after = p.pos + length;
  if (after < p.end && p.text[after] == '(' && !(after + 1 < p.end && p.text[after + 1] == ')')) {
    p.pos = after + 1;
    return PushEntry(p, kLevelCall, kExprUserCall, nameId);
  }
  // The position moves past the name and any "()" before the output count is chosen, because the
  // nested test looks at what follows. For "f()+1" it then sees the '+' and asks for one result.
  p.pos = after;
  // A '(' at this point can only start "()", since the branch above has returned for every other
  // '('.
  if (p.Peek() == '(') p.pos += 2;  // "()"
  const int outputs = CallByNameOutputs(p, p.pos < p.end || p.depth > 0);
  if (const int status = Emit(p, {OP_CALL_BY_NAME, nameId, 0, outputs})) return status;
  p.results = AsResults(outputs);
  // The call now stands as a finished operand, so an operator or a closing character is expected
  // next.
  p.expectOperand = false;
  return NotifyCall(p, CopyName(name, length).text, 0, outputs);
}

// A function name not followed by an argument list (or followed by "()").
// Consumes the "()"; answers the position after the name or "()".
int SkipEmptyArguments(ExpressionParser& p, int after) {
  // Only a '(' directly followed by ')' is consumed. Any other '(' stays in the text.
  if (after + 1 < p.end && p.text[after] == '(' && p.text[after + 1] == ')') return after + 2;
  return after;
}

// Settles inputs, outputs and code in one step, as no ')' will come back to this call. Nothing is
// emitted and p.pos does not move until both counts have been accepted.
int CompileExtensionCallWithoutArguments(ExpressionParser& p, int index,
                                         const ExtFunctionRecord* record, int length,
                                         bool isMethod) {
  const NameText name = RecordName(record);
  if (record->minInputs > 0) return RaiseWithName(p, kIncorrectNargin, 0, name.text);
  const int after = SkipEmptyArguments(p, p.pos + length);
  int outputs;
  if (NoArgumentCallIsNested(p, after)) {
    // Methods do not go through TopLevelOutputs when nothing is wanted: the result is left
    // optional only if the record allows both none and one, and otherwise none is asked for.
    outputs = 1;
  } else if (isMethod && p.wantedOutputs < 1) {
    outputs = p.Has(kKeepOptionalResult) && record->minOutputs == 0 && record->maxOutputs >= 1
                  ? -1
                  : 0;
  } else {
    outputs = TopLevelOutputs(p, record->minOutputs, record->maxOutputs);
  }
  // An optional result is checked as one, so -1 is held against the record's limits as a count of
  // 1.
  if (!RecordAccepts(record->minOutputs, record->maxOutputs, AsResults(outputs)))
    return RaiseWithName(p, kIncorrectNargout, outputs, name.text);
  // The opcode itself names the function. Callers have already checked that kFirstExtensionOpcode
  // + index does not exceed INT16_MAX.
  if (const int status = Emit(p, {kFirstExtensionOpcode + index, 0, outputs})) return status;
  p.pos = after;
  p.results = AsResults(outputs);
  p.expectOperand = false;
  return NotifyCall(p, name.text, 0, outputs);
}

// The output count is tried in order: one when nested, then the rule for anonymous bodies, then
// what the statement wants. Unlike an extension function, a builtin is never asked for an optional
// -1 because of kKeepOptionalResult.
int CompileBuiltinWithoutArguments(ExpressionParser& p, int row, int length) {
  const BuiltinRecord& record = BuiltinRow(row);
  const NameText name = BuiltinName(row);
  if (!SpecAccepts(record.inSpec, 0)) return RaiseWithName(p, kIncorrectNargin, 0, name.text);
  const int after = SkipEmptyArguments(p, p.pos + length);
  int outputs;
  if (NoArgumentCallIsNested(p, after)) {
    if (!SpecAccepts(record.outSpec, 1)) return RaiseWithName(p, kIncorrectNargout, 1, name.text);
    outputs = 1;
  } else if (AnonymousBodyOpen(p)) {
    // The whole body of an anonymous function (`@(t, y) false`), compiled
    // here only to find what it captures: the statement around it asks
    // nothing of it, and the function's own code asks what its caller asks.
    outputs = SpecAccepts(record.outSpec, 1) ? 1 : 0;
  } else if (SpecAccepts(record.outSpec, p.wantedOutputs)) {
    // The spec must take the wanted count as it is; a count the builtin cannot give ends in
    // kIncorrectNargout below, apart from the case of 0 that follows.
    outputs = p.wantedOutputs;
  } else if (p.wantedOutputs == 0 && SpecAccepts(record.outSpec, 1)) {
    // A builtin that must give one result can still stand as a statement. With 0 wanted and a spec
    // that takes only 1, it is asked for 1, and p.results records that value as left over.
    outputs = 1;
  } else {
    return RaiseWithName(p, kIncorrectNargout, p.wantedOutputs, name.text);
  }
  // Only a variable spec has its count written after the opcode, inputs before outputs. The
  // instruction is thus one to three words long, and a fixed count must not be emitted or it would
  // be taken for the next instruction.
  const bool countIn = IsVariableSpec(record.inSpec);
  const bool countOut = IsVariableSpec(record.outSpec);
  int status;
  if (countIn && countOut) status = Emit(p, {record.opcode, 0, outputs});
  else if (countIn) status = Emit(p, {record.opcode, 0});
  else if (countOut) status = Emit(p, {record.opcode, outputs});
  else status = Emit(p, {record.opcode});
  if (status != kOk) return status;
  p.pos = after;
  p.results = outputs;
  p.expectOperand = false;
  return NotifyCall(p, name.text, 0, outputs);
}

// A name that a generic-function hook takes: its call receives the name.
int CompileGenericCall(ExpressionParser& p, int index, const ExtFunctionRecord* record,
                       bool takesArguments, const char* name, int length) {
  // The name is emitted first because it is the call's first argument, ahead of those in the
  // parentheses.
  if (const int status = EmitStringLiteral(p, name, length, true)) return status;
  const int after = p.pos + length;
  // When the hook takes no arguments, a non-empty '(' stays in the text. The call is then compiled
  // as nested, because text follows it.
  const bool withArguments = takesArguments && after < p.end && p.text[after] == '(' &&
                             !(after + 1 < p.end && p.text[after + 1] == ')');
  if (withArguments) {
    p.pos = after + 1;
    // The entry starts with a count of 1 for the name already emitted. CloseExtensionCall adds one
    // for the last argument, so "foo(a)" is closed with two inputs.
    return PushEntry(p, kLevelCall, kExprNamedExtensionCall, index, 1);
  }
  const NameText text = CopyName(name, length);
  // The name itself satisfies a minimum of one input, so only a record that needs more is refused
  // here.
  if (record->minInputs > 1) return RaiseWithName(p, kIncorrectNargin, 0, text.text);
  const int end = SkipEmptyArguments(p, after);
  const int outputs = NoArgumentCallIsNested(p, end)
                          ? 1
                          : TopLevelOutputs(p, record->minOutputs, record->maxOutputs);
  if (!RecordAccepts(record->minOutputs, record->maxOutputs, AsResults(outputs)))
    return RaiseWithName(p, kIncorrectNargout, outputs, text.text);
  if (const int status = Emit(p, {kFirstExtensionOpcode + index, 1, outputs})) return status;
  p.pos = end;
  p.results = AsResults(outputs);
  p.expectOperand = false;
  return NotifyCall(p, "$generic", 1, outputs);
}

// Asks the generic-function hooks ("+genericFun0" first) whether one of
// them takes the name; *taken tells whether one did.
int TryGenericHooks(ExpressionParser& p, const char* name, int length, bool* taken) {
  *taken = false;
  // The order fixes which hook is asked first. The position also tells whether the taken name may
  // have arguments: only the second hook passes takesArguments as true.
  static const char* const kHooks[] = {"+genericFun0", "+genericFun"};
  for (int h = 0; h < 2; ++h) {
    int index = 0;
    // Passing the previous record continues the search after it, so every record registered under
    // the hook's name is asked until one accepts.
    for (const ExtFunctionRecord* record = FindExtensionRecord(p.ctx, kHooks[h], nullptr, 0, &index);
         record != nullptr; record = FindExtensionRecord(p.ctx, kHooks[h], record, 0, &index)) {
      if (record->function == nullptr) continue;
      const auto hook = HookFunction<GenericFunctionHookFn>(record);
      // A nonzero answer means the hook declines the name, and the search goes on.
      if (hook(p.ctx, name, length, p.state.libraryIndex, 0, 0, 0, RecordCookie(p.ctx, record)) != 0)
        continue;
      // The index becomes part of an opcode, and kFirstExtensionOpcode + index must fit in a
      // signed 16-bit word. The limit is applied only once a hook has taken the name.
      if (index > INT16_MAX - kFirstExtensionOpcode) return kNotSupported;
      *taken = true;
      return CompileGenericCall(p, index, record, h == 1, name, length);
    }
  }
  return kOk;
}

// --- Variables --------------------------------------------------------------------

int CompileVariable(ExpressionParser& p, int variable, const char* name, int length) {
  // Compiles either a plain load or the start of an index chain. A chain leaves an entry on the
  // stack for the steps that follow, while a plain variable is complete after one instruction.
  const char next = p.Peek(length);
  const char afterDot = p.Peek(length + 1);
  // A '.' starts a field step only before a name or a '('. In "x.*y" the dot belongs to the
  // operator, so x is a plain operand.
  const bool chain = next == '(' || next == '{' ||
                     (next == '.' && (IsNameStart(afterDot) || afterDot == '('));
  if (chain) {
    // A '{' or '.' step read directly inside a call makes that call a free-list call. This has to
    // come before the chain is pushed, while depth - 1 is still the enclosing entry. For a '('
    // step it is left to CloseParenIndex, which sees what follows the index.
    if (!p.Has(kAssignTarget) && (next == '{' || next == '.') && p.depth > 0)
      if (const int status = ConvertToFreeListCall(p, p.depth - 1)) return status;
    if (const int status = PushEntry(p, kLevelChain, kExprIndexChain, variable)) return status;
    // Only the outermost chain of an assignment target is written to. In "x(y(1))" the inner chain
    // for y is at a greater depth and stays a read.
    if (p.Has(kAssignTarget) && p.depth == 1) {
      // Taken before the Emit, so it points at the reference instruction itself and not behind it.
      p.targetInstruction = p.codePosition();
      p.Top().kind = kExprTargetChain;
      if (const int status = Emit(p, {OP_PUSH_TARGET_REFERENCE, variable})) return status;
    } else {
      if (const int status = Emit(p, {OP_PUSH_REFERENCE, variable})) return status;
      if (const int status = Notify(p, 103, 0, 0)) return status;
    }
    if (const int status = Notify(p, 86, 0, 1, name, length)) return status;
  } else {
    const bool endsHere = next == ',' || next == ')' || next == ']' || p.pos + length >= p.end;
    // Noted only for a bare name that makes up a whole target, one ended by ',', ')', ']' or the
    // end of the text.
    if (p.targetWanted && p.depth == 0 && endsHere) p.targetInstruction = p.codePosition();
    if (p.depth > 0 && p.Top().kind == kExprBuiltinCall &&
        BuiltinRow(p.Top().target).opcode == OP_ISDEFINED) {
      // isdefined(x) tests the variable without reading it.
      if (const int status = Emit(p, {OP_ISDEFINED, variable})) return status;
      p.isdefinedArgument = true;
      // CloseParenthesis compares this position with the one at the ')'. For "isdefined(x+1)" the
      // further code moves the position on, and the argument is refused.
      p.Top().positions = p.codePosition();  // the test must be the whole argument
      if (const int status = Notify(p, 86, 0, 1, name, length)) return status;
      if (const int status = NotifyCall(p, "isdefined", 1, 1)) return status;
    } else {
      if (const int status = Emit(p, {OP_LOAD, variable})) return status;
      const int event = p.Has(kAssignTarget) && p.depth == 0 ? 86 : 118;
      if (const int status = Notify(p, event, 0, 1, name, length)) return status;
    }
  }
  p.pos += length;
  p.expectOperand = false;
  return kOk;
}

// --- Index keywords ----------------------------------------------------------------

int CompileIndexKeyword(ExpressionParser& p, int which, int length) {
  // These three tables are indexed by the number IndexKeyword returns, so their order must match
  // its keyword list.
  static const int kMisplaced[] = {kMisplacedBeginning, kMisplacedEnd, kMisplacedMatrixrow,
                                   kMisplacedMatrixcol};
  static const int kOpcodes[] = {OP_INDEX_BEGINNING, OP_INDEX_END, OP_MATRIX_ROW, OP_MATRIX_COL};
  static const char* const kEvents[] = {"$beginning", "$end", "$matrixRow", "$matrixCol"};
  // Values pushed since the indexed value by the entries above the index.
  int above = 0;
  // The search goes outward through calls and operators to the nearest index. In "x(min(end,3))"
  // the keyword therefore belongs to x and not to the call of min.
  int i = p.depth - 1;
  for (; i >= 0; --i) {
    const ExprStackEntry& e = p.stack[i];
    if (e.kind == kExprIndexChain || e.kind == kExprTargetChain || e.kind == kExprParenIndex ||
        e.kind == kExprBraceIndex)
      break;
    // A range entry stands for one value more than its count, and a jump entry for none.
    if (e.kind == kExprRange) above += e.count + 1;
    else if (e.kind != kExprJump) above += e.count;
  }
  if (i < 0) return kMisplaced[which];
  const ExprStackEntry& index = p.stack[i];
  const int position = index.count;
  // With several positions, matrixrow is accepted only in the first and matrixcol only in the
  // second. With a single position both are allowed.
  if (index.positions > 1 && ((which == 2 && position != 0) || (which == 3 && position != 1)))
    return kWrongIndex;
  // Keeps the colons before the current position. Shifting a 32-bit value by 32 or more is
  // undefined, hence the separate case for high positions.
  const uint32_t colons =
      position >= 32 ? static_cast<uint32_t>(index.colonMask)
                     : static_cast<uint32_t>(index.colonMask) & ((1u << position) - 1);
  // Colon positions push no value. At the keyword in "x(2,end)" one value lies above x; in
  // "x(:,end)" the position is still the second, but 1 - 1 gives 0 values above.
  above += position - std::popcount(colons);
  if (above > kMaxValueCount) return kExprTooLarge;
  if (const int status = Emit(p, {kOpcodes[which], above, position + 1, index.positions}))
    return status;
  // The notifications present the keyword as two constants and a call with two inputs, although
  // the code holds a single instruction. Both numbers are sent as the raw bytes of a double.
  const double values[2] = {static_cast<double>(position + 1),
                            static_cast<double>(index.positions)};
  if (const int status = Notify(p, 56, 0, 1, reinterpret_cast<const char*>(&values[0]), 8))
    return status;
  if (const int status = Notify(p, 56, 0, 1, reinterpret_cast<const char*>(&values[1]), 8))
    return status;
  if (const int status = NotifyCall(p, kEvents[which], 2, 1)) return status;
  p.pos += length;
  p.expectOperand = false;
  return kOk;
}

// The whole name has to match, so "ends" is no keyword. CompileName asks this only after
// variables, hooks and user functions, any of which can take the name first.
int IndexKeyword(const char* name, int length) {
  static const char* const kKeywords[] = {"beginning", "end", "matrixrow", "matrixcol"};
  for (int k = 0; k < 4; ++k)
    if (static_cast<int>(std::strlen(kKeywords[k])) == length &&
        std::memcmp(kKeywords[k], name, length) == 0)
      return k;
  return -1;
}

// The name identifier a call by name uses, with its function entry marked
// pending when its source is known but not compiled.
int UserFunctionId(InterpContext* ctx, int entry) {
  int32_t* function = FunctionEntry(ctx, entry);
  if (function[kEntryCode] == kCodeKnown) function[kEntryCode] = kCodePending;
  // The key is the name's identifier and not the entry's index, since OP_CALL_BY_NAME carries a
  // name.
  return function[kEntryKey];
}

// Used where the function need not exist yet. No table entry is added here, but a full table is
// refused before the name is interned.
int InternLateName(ExpressionParser& p, const char* name, int length, int* id) {
  if (p.ctx->functionCount >= p.ctx->functionCapacity) return kTooManyUserFunctions;
  return InternCompilerName(p.state, name, length, id);
}

// --- Named arguments ----------------------------------------------------------------

// 'name=value' inside a call that accepts it: a marker, then the value.
// *handled is false when the name is not a named argument.
int CompileNamedArgument(ExpressionParser& p, const char* name, int length, bool* handled) {
  *handled = false;
  // The second test keeps a comparison apart from a named argument: "f(a==1)" passes a comparison,
  // "f(a=1)" a name and a value.
  if (p.Peek(length) != '=' || p.Peek(length + 1) == '=' || p.depth == 0) return kOk;
  const ExprStackEntry& top = p.Top();
  // Only the entry directly around the name counts. In "f((a=1))" that is a group, so the name is
  // not handled here and CompileName goes on to look it up.
  switch (top.kind) {
    case kExprUserCall: case kExprNamedExtensionCall: case kExprFreeListCall: case kExprListRow:
      break;
    case kExprBuiltinCall:
      if (!SpecAcceptsNamed(BuiltinRow(top.target).inSpec)) return kNamedArgNotAccepted;
      break;
    case kExprExtensionCall:
      return kNamedArgNotAccepted;
    default:
      return kOk;
  }
  *handled = true;
  int id = 0;
  if (const int status = InternCompilerName(p.state, name, length, &id)) return status;
  if (const int status = Emit(p, {OP_PUSH_NAMED_MARKER, id})) return status;
  // The marker counts as an input of its own. In "f(a=1)" the count is 1 after the marker and 2
  // once the ')' adds the value.
  ++p.Top().count;
  if (const int status = Notify(p, 107, 0, 1, name, length)) return status;
  // Skips the name and the '=', leaving the parser in front of the value. expectOperand is not
  // touched, as the marker is not an operand.
  p.pos += length + 1;
  return kOk;
}

// --- Closing parentheses --------------------------------------------------------------

int CloseBuiltinCall(ExpressionParser& p) {
  ExprStackEntry& top = p.Top();
  const BuiltinRecord& record = BuiltinRow(top.target);
  const NameText name = BuiltinName(top.target);
  // The count has left out the last argument until now. An empty "()" does not come here, because
  // the name's own compilation consumes it.
  const int count = ++top.count;
  // Must run while the call's entry is still on the stack, as the choice depends on the depth and
  // on the entry below.
  const int outputs = ClosingCallOutputs(p, SpecMinimum(record.outSpec),
                                         SpecMaximumCount(record.outSpec));
  if (!SpecAccepts(record.inSpec, count)) return RaiseWithName(p, kIncorrectNargin, count, name.text);
  if (!SpecAccepts(record.outSpec, AsResults(outputs)))
    return RaiseWithName(p, kIncorrectNargout, outputs, name.text);
  // Same layout as in CompileBuiltinWithoutArguments: a count is written only where the spec lets
  // it vary, so the two places must be changed together.
  const bool countIn = IsVariableSpec(record.inSpec);
  const bool countOut = IsVariableSpec(record.outSpec);
  int status;
  if (countIn && countOut) status = Emit(p, {record.opcode, count, outputs});
  else if (countIn) status = Emit(p, {record.opcode, count});
  else if (countOut) status = Emit(p, {record.opcode, outputs});
  else status = Emit(p, {record.opcode});
  if (status != kOk) return status;
  p.results = AsResults(outputs);
  --p.depth;
  return NotifyCall(p, name.text, count, outputs);
}

// Counts the record cannot take do not fail at once: the call may turn into a call by name to a
// user function with the record's name. The counts already settled are kept for that call.
int CloseExtensionCall(ExpressionParser& p) {
  ExprStackEntry& top = p.Top();
  const int index = top.target;
  const ExtFunctionRecord* record = GetExtensionRecordByIndex(p.ctx, index);
  if (record == nullptr) return kNotSupported;
  const NameText name = RecordName(record);
  const int count = ++top.count;
  const int outputs = ClosingCallOutputs(p, record->minOutputs,
                                         record->maxOutputs >= kUnlimitedRecordCount
                                             ? INT32_MAX
                                             : record->maxOutputs);
  const bool inputsFit = RecordAccepts(record->minInputs, record->maxInputs, count);
  // An outputs value of -1 needs no check, since TopLevelOutputs gives it only when the record
  // allows at least one result.
  const bool outputsFit =
      outputs < 0 || RecordAccepts(record->minOutputs, record->maxOutputs, outputs);
  int opcode = kFirstExtensionOpcode + index;
  int nameId = 0;
  if (!inputsFit || !outputsFit) {
    // A function of the record's name may take these counts.
    if (p.Has(kLateBinding)) {
      if (const int status = InternLateName(p, name.text, name.length, &nameId)) return status;
    } else {
      // The class length of -1 accepts a function with any qualifier, which is wider than the
      // first lookup in CompileName.
      const int entry = FindFunctionEntry(p.ctx, name.text, name.length, nullptr, -1,
                                          p.state.libraryIndex, true, nullptr);
      if (entry < 0)
        return inputsFit ? RaiseWithName(p, kIncorrectNargout, outputs, name.text)
                         : RaiseWithName(p, kIncorrectNargin, count, name.text);
      nameId = UserFunctionId(p.ctx, entry);
    }
    opcode = OP_CALL_BY_NAME;
  }
  // A call by name needs the identifier as an extra operand, four words against three, because its
  // opcode does not tell which function is meant.
  const int status = opcode == OP_CALL_BY_NAME ? Emit(p, {opcode, nameId, count, outputs})
                                               : Emit(p, {opcode, count, outputs});
  if (status != kOk) return status;
  p.results = AsResults(outputs);
  --p.depth;
  return NotifyCall(p, name.text, count, outputs);
}

// An identifier without text gives an empty name instead of an error, so callers need no failure
// path.
NameText IdentifierName(InterpContext* ctx, int id) {
  const char* text = nullptr;
  int length = 0;
  if (GetIdentifierText(ctx, id, &text, &length) != kOk) return CopyName("", 0);
  return CopyName(text, length);
}

// The counts are not held against any limits here; they travel with the instruction. The entry is
// copied because its target and count are still needed after the pop.
int CloseUserCall(ExpressionParser& p) {
  const ExprStackEntry top = p.Top();
  const bool nested = !(p.pos + 1 >= p.end && p.depth == 1);
  const int outputs = CallByNameOutputs(p, nested);
  if (const int status = Emit(p, {OP_CALL_BY_NAME, top.target, top.count + 1, outputs}))
    return status;
  p.results = AsResults(outputs);
  --p.depth;
  return NotifyCall(p, IdentifierName(p.ctx, top.target).text, top.count + 1, outputs);
}

// The callee's name is pushed after the arguments, and OP_CALL_FEVAL receives both.
int CloseFreeListCall(ExpressionParser& p) {
  const ExprStackEntry top = p.Top();
  const NameText name = IdentifierName(p.ctx, top.target);
  // A call of feval already has the function among its own arguments, so an empty matrix fills the
  // place of the name.
  if (std::strcmp(name.text, "feval") == 0) {
    if (const int status = Emit(p, {OP_EMPTY_MATRIX})) return status;
    if (const int status = NotifyCall(p, "$null", 0, 1)) return status;
  } else {
    if (const int status = EmitStringLiteral(p, name.text, name.length, true)) return status;
  }
  const bool nested = !(p.pos + 1 >= p.end && p.depth == 1);
  const int outputs = CallByNameOutputs(p, nested);
  // The 2 stands for the last argument, not yet counted, and the name or empty matrix pushed
  // above. For "f(c{1})" the count is 0 + 2 = 2.
  if (const int status = Emit(p, {OP_CALL_FEVAL, top.count + 2, outputs})) return status;
  p.results = AsResults(outputs);
  --p.depth;
  return NotifyCall(p, "$fevalFreeListArgs", top.count + 2, outputs);
}

// After an index's field step, the index entry either ends (a plain read)
// or goes back to being the chain it came from.
void EndIndexStep(ExpressionParser& p) {
  // The entry's target holds the opcode the index would have ended with, and that tells a plain
  // read from a step in a chain. The level is put back as well, so the entry again looks the way
  // CompileVariable pushed it.
  ExprStackEntry& top = p.Top();
  if (top.target == OP_READ_INDEXED) {
    --p.depth;
    return;
  }
  top.kind = top.target == OP_READ_INDEXED_REFERENCE ? kExprIndexChain : kExprTargetChain;
  top.level = kLevelChain;
}

// Converts the call that encloses the index just closed.
int ConvertEnclosingCall(ExpressionParser& p, int wasTarget) {
  // To be called after EndIndexStep. A plain read has been popped by then, so the enclosing entry
  // is on top; otherwise the chain is still on top and the enclosing entry is one below. With
  // nothing around it the number is negative, which ConvertToFreeListCall ignores.
  const int enclosing = wasTarget == OP_READ_INDEXED ? p.depth - 1 : p.depth - 2;
  return ConvertToFreeListCall(p, enclosing);
}

int CloseParenIndex(ExpressionParser& p) {
  ExprStackEntry& top = p.Top();
  const int count = ++top.count;
  const int after = p.pos + 1;
  if (after + 1 < p.end && p.text[after] == '.' && p.text[after + 1] == '(') {
    // No code is emitted yet. The entry stays with its count complete and its colon mask, and
    // CloseIndexDynamicField uses both once the field name has been computed.
    top.kind = kExprIndexDynamicField;
    p.pos = after + 2;
    p.expectOperand = true;
    return kOk;
  }
  if (after + 1 < p.end && p.text[after] == '.' && IsNameStart(p.text[after + 1])) {
    const int start = after + 1;
    const int length = NameRunLength(p.text, p.end, start);
    int id = 0;
    if (const int status = InternCompilerName(p.state, p.text + start, length, &id)) return status;
    if (const int status = Emit(p, {OP_STEP_PAREN_FIELD, count, top.colonMask, id})) return status;
    const int event = p.Has(kAssignTarget) && p.depth == 1 ? 72 : 104;
    if (const int status = Notify(p, event, count + 1, 1, p.text + start, length)) return status;
    // Saved first, because EndIndexStep may pop this entry and ConvertEnclosingCall needs to know
    // which way it went.
    const int target = top.target;
    EndIndexStep(p);
    if (const int status = ConvertEnclosingCall(p, target)) return status;
    p.pos = start + length;
    return kOk;
  }
  const ExprStackEntry index = top;
  // An assignment target is not asked for results, so its instruction carries no output count.
  const bool assignment = index.target == OP_ASSIGN_INDEXED_REFERENCE;
  if (const int status = Emit(p, {index.target, count, index.colonMask})) return status;
  const int event = p.Has(kAssignTarget) && p.depth == 1 ? 65 : 97;
  if (const int status = Notify(p, event, count + 1, 1)) return status;
  p.results = 1;
  if (!assignment) {
    // p.pos is still on the ')' and the entry still on the stack, as this test requires. "x(2)"
    // alone follows the statement's wanted outputs, while "x(2)+1" asks for one.
    const bool nested = !(p.pos + 1 >= p.end && p.depth == 1);
    const int outputs = CallByNameOutputs(p, nested);
    // Completes the instruction emitted above: the output count is its last word, so no other code
    // may come between the two.
    if (const int status = Emit(p, {outputs})) return status;
    p.results = AsResults(outputs);
    if (const int status = Notify(p, 71, 0, 0)) return status;
  }
  --p.depth;
  p.pos = after;
  return kOk;
}

// The entry is copied since EndIndexStep may pop it. Its count was completed at the index's own
// ')', so nothing is added here.
int CloseIndexDynamicField(ExpressionParser& p) {
  const ExprStackEntry top = p.Top();
  if (const int status = Emit(p, {OP_STEP_DYNAMIC_FIELD, top.count, top.colonMask}))
    return status;
  EndIndexStep(p);
  if (const int status = ConvertEnclosingCall(p, top.target)) return status;
  ++p.pos;
  return kOk;
}

}  // namespace

// The order of the tests matters. With nothing wanted, limits 1 to 3 give 1; limits 0 to 1 give -1
// under kKeepOptionalResult and 0 without it. A wanted count is returned unchecked, and callers
// compare it with the limits.
int TopLevelOutputs(const ExpressionParser& p, int minOutputs, int maxOutputs) {
  // An anonymous function's body is compiled here only to find what it
  // captures; its own code asks later what its caller asks. The statement
  // around it (`[x, f] = fzero(@(x) sin(x), 3)`) wants nothing of the body.
  if (AnonymousBodyOpen(p)) return maxOutputs >= 1 ? 1 : 0;
  if (p.wantedOutputs >= 1) return p.wantedOutputs;
  if (minOutputs >= 1) return 1;
  if (p.Has(kKeepOptionalResult) && maxOutputs >= 1) return -1;
  return 0;
}

// Expects the text just behind the opening bracket and stops at the bracket that closes it. For
// "1,f(2,3))" the first comma counts, the one inside f does not, and the answer is 2.
int CountIndexPositions(const char* text, int length) {
  int depth = 0;
  int count = 1;
  for (int i = 0; i < length; ++i) {
    const char c = text[i];
    // All three kinds of brackets share one depth, so a closing bracket of another kind also ends
    // a level.
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth < 0) return count;
    } else if (c == ',' && depth == 0) {
      ++count;
    } else if (c == '\'') {
      // After a name, a '.', a ']' or a ')' the quote is a transpose and opens no string. In
      // "a',b)" the comma after it counts, which gives 2.
      const char previous = i > 0 ? text[i - 1] : '\0';
      if (previous == '.' || IsNameChar(previous) || previous == ']' || previous == ')') continue;
      // Commas and brackets inside a string are skipped, and a backslash also skips the character
      // after it, so an escaped quote does not end the string.
      for (++i; i < length && text[i] != '\''; ++i)
        if (text[i] == '\\') ++i;
    }
  }
  // Without a closing bracket the commas found are disregarded and the list counts as one
  // position.
  return 1;
}

// Rewrites an open call in place so that CloseFreeListCall finishes it. Entries that are not
// calls, and calls already converted, are left alone, so it may be applied for every such
// argument. The argument count so far is kept.
int ConvertToFreeListCall(ExpressionParser& p, int entry) {
  if (entry < 0 || entry >= p.depth) return kOk;
  ExprStackEntry& e = p.stack[entry];
  NameText name;
  switch (e.kind) {
    // A user call already has a name identifier as its target, so only the kind changes. The other
    // calls hold a row or an index, which must first be turned into a name.
    case kExprUserCall:
      e.kind = kExprFreeListCall;
      return kOk;
    case kExprBuiltinCall:
      name = BuiltinName(e.target);
      break;
    case kExprExtensionCall:
    case kExprNamedExtensionCall: {
      char text[kMaxNameLength];
      GetOpcodeName(p.ctx, kFirstExtensionOpcode + e.target, false, text);
      // The bound covers a name that fills the buffer without a terminator.
      name = CopyName(text, static_cast<int>(strnlen(text, kMaxNameLength)));
      break;
    }
    default:
      return kOk;
  }
  int id = 0;
  if (const int status = InternCompilerName(p.state, name.text, name.length, &id)) return status;
  e.kind = kExprFreeListCall;
  e.target = id;
  return kOk;
}

// The order of the lookups is the language's order of precedence: variables hide functions, user
// functions hide extension functions, and those hide builtins. Moving a step changes what existing
// programs call.
int CompileName(ExpressionParser& p) {
  InterpContext* ctx = p.ctx;
  const char* name = p.text + p.pos;
  const int length = NameRunLength(p.text, p.end, p.pos);
  if (length > kMaxNameLength) return kNameTooLong;

  bool handled = false;
  if (const int status = CompileNamedArgument(p, name, length, &handled)) return status;
  if (handled) return kOk;

  // A parameter of an anonymous function hides a variable of the same name
  // of the function around it (the generated function's output "y" too).
  int variable = FindAnonymousParameter(p, name, length, true);
  if (variable == -1) variable = FindLocalVariable(p, name, length);
  // Tests for -1 and not for a negative number, because -2 stands for a parameter of an anonymous
  // function.
  if (variable != -1) return CompileVariable(p, variable, name, length);

  bool taken = false;
  if (const int status = TryGenericHooks(p, name, length, &taken)) return status;
  if (taken) return kOk;

  // The class length of 0 limits the search to plain functions and constructors. Methods of other
  // classes are considered only in the last lookup, which passes -1.
  const int entry =
      FindFunctionEntry(ctx, name, length, nullptr, 0, p.state.libraryIndex, true, nullptr);
  if (entry >= 0) return CompileCallByName(p, UserFunctionId(ctx, entry), name, length);

  const int keyword = IndexKeyword(name, length);
  if (keyword >= 0) return CompileIndexKeyword(p, keyword, length);

  const NameText text = CopyName(name, length);
  const int after = p.pos + length;
  const bool withArguments = after < p.end && p.text[after] == '(' &&
                             !(after + 1 < p.end && p.text[after + 1] == ')');
  // Extension functions; a method of a native class only when nothing else
  // of that name exists.
  const ExtFunctionRecord* method = nullptr;
  int methodIndex = 0;
  int index = 0;
  for (const ExtFunctionRecord* record = FindExtensionRecord(ctx, text.text, nullptr, 0, &index);
       record != nullptr; record = FindExtensionRecord(ctx, text.text, record, 0, &index)) {
    if (record->classWord >= 1) {
      // Kept for later while the search goes on. If several methods share the name, the last one
      // found is used.
      method = record;
      methodIndex = index;
      continue;
    }
    if (index > INT16_MAX - kFirstExtensionOpcode) return kNotSupported;
    if (!withArguments) return CompileExtensionCallWithoutArguments(p, index, record, length, false);
    p.pos = after + 1;
    // The kind records whether the function takes named arguments, which CompileNamedArgument
    // checks when it meets "name=".
    return PushEntry(p, kLevelCall,
                     record->maxInputs == kAnyCountNamed ? kExprNamedExtensionCall
                                                         : kExprExtensionCall,
                     index);
  }

  if (const BuiltinRecord* builtin = FindBuiltinByName(name, length)) {
    const int row = BuiltinRowOf(builtin);
    if (!withArguments) return CompileBuiltinWithoutArguments(p, row, length);
    p.pos = after + 1;
    return PushEntry(p, kLevelCall, kExprBuiltinCall, row);
  }

  // Reached only when no plain extension function and no builtin has the name.
  if (method != nullptr) {
    if (methodIndex > INT16_MAX - kFirstExtensionOpcode) return kNotSupported;
    if (!withArguments) return CompileExtensionCallWithoutArguments(p, methodIndex, method, length, true);
    p.pos = after + 1;
    return PushEntry(p, kLevelCall,
                     method->maxInputs == kAnyCountNamed ? kExprNamedExtensionCall
                                                         : kExprExtensionCall,
                     methodIndex);
  }

  if (p.Has(kLateBinding)) {
    int id = 0;
    if (const int status = InternLateName(p, name, length, &id)) return status;
    return CompileCallByName(p, id, name, length);
  }
  // Inside an anonymous function's body the name is resolved when the
  // function is built from its text; this code only checks the syntax.
  if (AnonymousBodyOpen(p)) return CompileCallByName(p, 0, name, length);

  // The last attempt, with any qualifier accepted. It comes after late binding and anonymous
  // bodies, which have both returned by now.
  const int qualified =
      FindFunctionEntry(ctx, name, length, nullptr, -1, p.state.libraryIndex, true, nullptr);
  if (qualified >= 0) return CompileCallByName(p, UserFunctionId(ctx, qualified), name, length);
  return RaiseCompileError(ctx, kUnknownFunction, 0, length, name);
}

int CloseParenthesis(ExpressionParser& p) {
  // Operators still waiting inside the parentheses are finished first, so that the top entry is
  // the one the ')' has to match.
  if (const int status = ReduceOperatorStack(p, kLevelGroup)) return status;
  if (p.depth == 0) return kUnexpectedExprEnd;
  ExprStackEntry& top = p.Top();
  switch (top.kind) {
    case kExprBuiltinCall: {
      const int opcode = BuiltinRow(top.target).opcode;
      if (opcode == OP_ASSERT && p.ctx->hostFlag && p.depth == 1) {
        // The host drops assertions: the whole expression compiles to nothing.
        p.codePosition() = p.entryCode;
        --p.depth;
        p.results = 0;
        break;
      }
      if (opcode == OP_ISDEFINED) {
        // The argument must have been exactly one plain variable.
        if (!p.isdefinedArgument || top.positions != p.codePosition()) return kBadIsDefArg;
        p.isdefinedArgument = false;
        p.results = 1;
        --p.depth;
        break;
      }
      if (const int status = CloseBuiltinCall(p)) return status;
      break;
    }
    case kExprGroup:
      --p.depth;
      break;
    case kExprExtensionCall:
    case kExprNamedExtensionCall:
      if (const int status = CloseExtensionCall(p)) return status;
      break;
    case kExprUserCall:
      // Makes sure of room for the four words of a call by name before the entry is touched.
      if (p.codePosition() + 4 >= p.state.codeCapacity) return CodeBufferFull(p.state);
      if (const int status = CloseUserCall(p)) return status;
      break;
    case kExprFreeListCall:
      if (const int status = CloseFreeListCall(p)) return status;
      break;
    case kExprParenIndex:
      // Returns directly because the index code has already moved p.pos, and the increment at the
      // end would skip a character.
      return CloseParenIndex(p);
    case kExprDynamicField: {
      if (const int status = Emit(p, {OP_READ_DYNAMIC_FIELD})) return status;
      // Chosen before the pop: a depth of 2 means this field entry and the one chain below it, the
      // outermost target.
      const int event = p.Has(kAssignTarget) && p.depth == 2 ? 70 : 102;
      --p.depth;
      if (const int status = Notify(p, event, 2, 1)) return status;
      break;
    }
    case kExprIndexDynamicField:
      return CloseIndexDynamicField(p);
    default:
      return kUnexpectedRightPar;
  }
  // The closing functions above rely on p.pos being on the ')' while they choose output counts, so
  // it moves on only now.
  ++p.pos;
  return kOk;
}

}  // namespace oxe
