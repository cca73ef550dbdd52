// Function and definition headers:
//   function [outputs =] name[::method] [(inputs)]
//   define name = expression
// The header is written at the start of the code buffer. While the body is
// parsed the variable table lives near the top of the buffer, after room for
// the input slots; when the body is done the names move down behind the
// actual input slots.

#include <algorithm>
#include <cstring>

#include "compiler/parser_internal.h"
#include "compiler/scanner.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/status.h"

namespace oxe {
namespace {

// Each name takes 16 words and one input slot may go with it.
constexpr int kWordsPerName = kVariableNameWords + 1;
// Reads one header from the shared compiler state, moving its position and line forward. A method
// that returns a status gives kOk on success, and callers pass on anything else at once, leaving
// `parsed` unset.
class HeaderParser {
 public:
  HeaderParser(CompilerState& state, HeaderState& header) : s_(state), h_(header) {}

  // Outputs are parsed before the name and the inputs, so they take the first variable slots;
  // NotifyHeader relies on that order.
  int Function() {
    h_.line = s_.line;
    if (Skip(true) == kStatementEnded) return kMissingFunName;
    const char c = Current();
    if (c == '[' || c == '(') {
      ++s_.position;
      if (const int status = OutputList(c == '[' ? ']' : ')')) return status;
      if (const int status = ExpectAssignment()) return status;
    } else if (IsNameStart(c)) {
      if (const int status = MaybeSingleOutput()) return status;
    } else {
      return kBadFunHeader;
    }
    if (const int status = Name()) return status;
    const int next = Skip(true);
    if (next != kStatementEnded) {
      if (Current() != '(') return kBadFunHeader;
      ++s_.position;
      if (const int status = InputList()) return status;
      if (Skip(true) != kStatementEnded) return kBadFunHeader;
    }
    h_.parsed = true;
    return kOk;
  }

  // Stops just behind the '=' and leaves the expression unread. No variable is added here.
  int Definition() {
    h_.line = s_.line;
    if (Skip(true) == kStatementEnded || !IsNameStart(Current())) return kBadDefinition;
    h_.nameStart = s_.position;
    h_.nameLength = NameRunLength(s_.source, s_.sourceLength, s_.position);
    s_.position += h_.nameLength;
    Skip(false);
    if (!AtAssignment()) return kBadDefinition;
    ++s_.position;
    h_.parsed = true;
    h_.definition = true;
    h_.flags = kFlagDefinition;
    return kOk;
  }

 private:
  // Also advances the line counter, so a caller that looks ahead must restore both position and
  // line.
  int Skip(bool separatorsEnd) {
    return SkipBlanksAndComments(s_.context, s_.source, s_.sourceLength, &s_.position, true,
                                 separatorsEnd, &s_.line);
  }
  bool AtEnd() const { return s_.position >= s_.sourceLength; }
  char Current() const { return AtEnd() ? '\0' : s_.source[s_.position]; }
  // A doubled '==' is a comparison and does not count as an assignment.
  bool AtAssignment() const {
    return Current() == '=' &&
           !(s_.position + 1 < s_.sourceLength && s_.source[s_.position + 1] == '=');
  }

  // `slot` receives the variable's index in the name table. The position is handed over by
  // address, and the list loops rely on it being moved past the name.
  int AddVariable(bool unique, int* slot, int* kind) {
    return FindOrAddVariable(s_.source, s_.sourceLength, &s_.position, s_.variableNames,
                             &s_.variableCount, s_.variableCapacity, unique, false, slot, kind,
                             s_.context, s_.variableIndex);
  }

  // "[a, b ~]" or "(a b)": outputs are unique; varargout only last.
  int OutputList(char close) {
    bool varargoutSeen = false;
    while (true) {
      if (Skip(false) == kStatementEnded) return kBadFunHeader;
      const char c = Current();
      if (c == close) {
        ++s_.position;
        break;
      }
      // Commas are plain separators here: blanks alone also divide outputs, and repeated commas
      // are accepted.
      if (c == ',') {
        ++s_.position;
        continue;
      }
      // Tested after the closing bracket and the comma, so '[a, varargout,]' passes while any
      // further name or '~' is refused.
      if (varargoutSeen) return kMisplacedVarargout;
      // A '~' takes no variable slot and is not included in outputCount.
      if (c == '~') {
        ++s_.position;
        continue;
      }
      if (!IsNameStart(c)) return kBadFunHeader;
      int kind = kPlainName;
      if (const int status = AddOutput(&kind)) return status;
      varargoutSeen = kind == kVarargout;
    }
    if (varargoutSeen) h_.flags |= kFlagVarargout;
    return kOk;
  }

  // With the table empty at the start and names unique, output number i lies in slot i.
  int AddOutput(int* kind) {
    int slot = 0;
    if (const int status = AddVariable(true, &slot, kind)) return status;
    if (*kind == kVarargin) return kMisplacedVarargin;
    if (*kind == kNamedargin) return kMisplacedNamedargin;
    ++h_.outputCount;
    return kOk;
  }

  int ExpectAssignment() {
    if (Skip(false) == kStatementEnded || !AtAssignment()) return kBadFunHeader;
    ++s_.position;
    // A header that ends right after '=' gets the missing-name status instead of the general one.
    if (Skip(true) == kStatementEnded) return kMissingFunName;
    return kOk;
  }

  // "function y = f" declares the output y; "function f" names the function.
  int MaybeSingleOutput() {
    const int start = s_.position;
    const int startLine = s_.line;
    const int afterName = start + NameRunLength(s_.source, s_.sourceLength, start);
    // In 'function A::run' the '::' directly after the first name marks a class, so that name
    // cannot be an output.
    const bool qualified = afterName + 1 < s_.sourceLength && s_.source[afterName] == ':' &&
                           s_.source[afterName + 1] == ':';
    s_.position = afterName;
    const bool output = !qualified && Skip(false) != kStatementEnded && AtAssignment();
    // The look past the name was only a test. Both paths read the name again from its start, and
    // the skipped blanks may have crossed lines.
    s_.position = start;
    s_.line = startLine;
    if (!output) return kOk;
    int kind = kPlainName;
    if (const int status = AddOutput(&kind)) return status;
    if (kind == kVarargout) h_.flags |= kFlagVarargout;
    return ExpectAssignment();
  }

  // The function's name, possibly qualified by its class: "Class::method".
  int Name() {
    if (!IsNameStart(Current())) return kBadFunHeader;
    h_.nameStart = s_.position;
    s_.position += NameRunLength(s_.source, s_.sourceLength, s_.position);
    if (s_.position + 1 < s_.sourceLength && s_.source[s_.position] == ':' &&
        s_.source[s_.position + 1] == ':') {
      s_.position += 2;
      if (!IsNameStart(Current())) return kBadFunHeader;
      s_.position += NameRunLength(s_.source, s_.sourceLength, s_.position);
    }
    // The length spans class, '::' and method: 'A::run' gives 6. No blanks are skipped around the
    // '::'.
    h_.nameLength = s_.position - h_.nameStart;
    return kOk;
  }

  // "(a, ~, b = 2, varargin, namedargin)".
  int InputList() {
    if (Skip(false) == kStatementEnded) return kBadFunHeader;
    if (Current() == ')') {
      ++s_.position;
      return kOk;
    }
    bool varargin = false;
    bool namedargin = false;
    while (true) {
      if (Skip(false) == kStatementEnded) return kBadFunHeader;
      // Reaching this point again means a comma followed namedargin, which has to be the last
      // input.
      if (namedargin) return kMisplacedNamedargin;
      int slot = -1;
      int kind = kPlainName;
      if (Current() == '~') {
        ++s_.position;
      } else if (IsNameStart(Current())) {
        // Names need not be new here, so in 'function x = f(x)' the input shares slot 0 with the
        // output. Repeated inputs are caught in AddInputSlot.
        if (const int status = AddVariable(false, &slot, &kind)) return status;
      } else {
        return kBadFunHeader;
      }
      if (kind == kVarargout) return kMisplacedVarargout;
      // After varargin only namedargin may follow; a plain name, a '~' or a second varargin is
      // refused.
      if (varargin && kind != kNamedargin) return kMisplacedVarargin;
      if (kind == kVarargin) {
        varargin = true;
        h_.flags |= kFlagVarargin;
      }
      if (kind == kNamedargin) {
        namedargin = true;
        h_.flags |= kFlagNamedargin;
      }
      if (const int status = AddInputSlot(slot)) return status;

      if (Skip(false) == kStatementEnded) return kBadFunHeader;
      if (AtAssignment()) {
        // A '~' has no variable that a default could be assigned to.
        if (slot < 0) return kBadFunHeader;
        ++s_.position;
        if (const int status = DefaultValue(slot)) return status;
        if (Skip(false) == kStatementEnded) return kBadFunHeader;
      }
      if (Current() == ',') {
        // Another input must follow the comma, so '(a,)' fails on the next round.
        ++s_.position;
        continue;
      }
      if (Current() == ')') {
        ++s_.position;
        return kOk;
      }
      return kBadFunHeader;
    }
  }

  // Appends to the slot list directly behind the header words. An ignored input is stored as -1
  // and skips the duplicate test, so several '~' may appear; slotCapacity keeps the list from
  // growing into the name table.
  int AddInputSlot(int slot) {
    int16_t* slots = s_.codeBuffer + kCodeHeaderWords;
    if (slot >= 0)
      for (int i = 0; i < h_.inputCount; ++i)
        if (slots[i] == slot) return kReusedVarName;
    if (h_.inputCount >= h_.slotCapacity) return kVarTableOverflow;
    slots[h_.inputCount++] = static_cast<int16_t>(slot);
    h_.highestInputSlot = std::max(h_.highestInputSlot, slot);
    return kOk;
  }

  // "name = expression" in the input list runs, before the body, as
  //   if ~isdefined(name); name = expression; end
  int DefaultValue(int slot) {
    const char* name = s_.variableNames + slot * kVariableNameBytes;
    const int nameLength = StoredNameLength(name);
    static constexpr char kTestStart[] = "~isdefined(";
    const int testStartLength = static_cast<int>(sizeof kTestStart) - 1;

    RecordSlot test;
    if (const int status = BeginRecord(s_, kStatementIf, h_.line, &test)) return status;
    // For an input b this is 11 + 1 + 1 = 13 characters, with the ')' at index 12.
    const int testLength = testStartLength + nameLength + 1;
    if (testLength > test.room) return kCompilationOverflow;
    std::memcpy(test.text, kTestStart, testStartLength);
    std::memcpy(test.text + testStartLength, name, nameLength);
    test.text[testLength - 1] = ')';
    CommitRecord(s_, test, 0, 0, testLength);

    RecordSlot assignment;
    if (const int status = BeginRecord(s_, kStatementSilent, h_.line, &assignment)) return status;
    // The name is padded with NULs to a multiple of four bytes, and the expression text starts
    // right after the padding. The record still gets the unpadded name length.
    const int leftEnd = 4 * TextWords(nameLength);
    if (leftEnd > assignment.room) return kCompilationOverflow;
    std::memcpy(assignment.text, name, nameLength);
    for (int i = nameLength; i < leftEnd; ++i) assignment.text[i] = '\0';
    CopyOptions options;
    // Without this the parenthesis that closes the input list would not end the last default.
    options.stopAtClosingParen = true;
    CopyResult value;
    if (const int status =
            CopyStatement(s_.context, s_.source, s_.sourceLength, &s_.position, &s_.line,
                          assignment.text + leftEnd, assignment.room - leftEnd, options, &value))
      return status;
    // An empty default, or one ended by anything but ',' or ')', is an error. InputList then looks
    // for that same character at the current position.
    if (value.rightLength == 0 || (value.endedBy != ',' && value.endedBy != ')'))
      return kBadFunHeader;
    CommitRecord(s_, assignment, 1, nameLength, value.rightLength);

    RecordSlot end;
    if (const int status = BeginRecord(s_, kStatementEnd, h_.line, &end)) return status;
    CommitRecord(s_, end, 0, 0, 0);
    return kOk;
  }

  CompilerState& s_;
  HeaderState& h_;
};

// The pointer leads into the name table itself, so it holds only until the table moves.
const char* SlotName(const CompilerState& state, int slot, int* length) {
  const char* name = state.variableNames + slot * kVariableNameBytes;
  *length = StoredNameLength(name);
  return name;
}

// Reports the name first, then inputs, outputs and remaining variables. The first nonzero status
// from the host stops the sequence and is returned.
int NotifyHeader(CompilerState& state, const HeaderState& header) {
  InterpContext* ctx = state.context;
  if (ctx->hostNotify == nullptr) return kOk;
  if (const int status = NotifyHost(ctx, header.definition ? '<' : '{', 0, 0,
                                    state.source + header.nameStart, header.nameLength))
    return status;
  const int16_t* slots = state.codeBuffer + kCodeHeaderWords;
  int length = 0;
  for (int i = 0; i < header.inputCount; ++i) {
    // Negative slots have no table entry, so they must not reach SlotName.
    const char* name = slots[i] < 0 ? "~" : SlotName(state, slots[i], &length);
    if (slots[i] < 0) length = 1;
    if (const int status = NotifyHost(ctx, 'i', 0, 0, name, length)) return status;
  }
  for (int i = 0; i < header.outputCount; ++i) {
    const char* name = SlotName(state, i, &length);
    if (const int status = NotifyHost(ctx, 'o', 0, 0, name, length)) return status;
  }
  // Starts behind both outputs and inputs. In 'function y = f(a)' y is slot 0 and a is slot 1, so
  // a body variable in slot 2 is the first one reported here.
  for (int i = std::max(header.outputCount, header.highestInputSlot + 1); i < state.variableCount;
       ++i) {
    const char* name = SlotName(state, i, &length);
    if (const int status = NotifyHost(ctx, 'O', 0, 0, name, length)) return status;
  }
  return kOk;
}

}  // namespace

// Must run before a function header is parsed, since it sets up the name table and the input slot
// limit.
int PrepareFunctionTable(CompilerState& state, HeaderState& header) {
  // Room is a count of names. A capacity of 1700 words gives 1700 / 17 = 100, less
  // kCodeHeaderWords; header, slots and names together then always fit the buffer.
  const int room = std::min(state.codeCapacity / kWordsPerName - kCodeHeaderWords, kMaxHeaderCount);
  if (room < 1) return CodeBufferFull(state);
  header.slotCapacity = room;
  header.firstLine = state.line;
  // The table begins after the largest possible slot list, so inputs can be appended while names
  // are being added.
  state.variableNames = reinterpret_cast<char*>(state.codeBuffer + kCodeHeaderWords + room);
  state.variableCount = 0;
  state.variableCapacity = room;
  return kOk;
}

int ParseFunctionHeader(CompilerState& state, HeaderState& header) {
  return HeaderParser(state, header).Function();
}

int ParseDefinitionHeader(CompilerState& state, HeaderState& header) {
  return HeaderParser(state, header).Definition();
}

// Call this once no more variables will be added: it closes the table and sets codeLength to the
// first word behind it. With 2 inputs and 5 variables that is the header plus 2 + 80 words.
int FinishFunctionHeader(CompilerState& state, HeaderState& header) {
  int16_t* code = state.codeBuffer;
  const int inputs = header.inputCount;
  const int variables = state.variableCount;
  char* names = reinterpret_cast<char*>(code + kCodeHeaderWords + inputs);
  // Source and target may overlap: with room for 50 slots and 2 used, the names move 48 words,
  // less than the 80 words that five names occupy.
  std::memmove(names, state.variableNames, size_t{kVariableNameBytes} * variables);
  state.variableNames = names;
  // No spare entries remain, because the words behind the last name are now where code goes.
  state.variableCapacity = variables;
  code[kHeaderFlags] = header.flags;
  code[kHeaderVariableCount] = static_cast<int16_t>(variables);
  code[kHeaderInputCount] = static_cast<int16_t>(inputs);
  code[kHeaderOutputCount] = static_cast<int16_t>(header.outputCount);
  // Line numbers beyond the 16-bit range keep their low bits.
  code[kHeaderFirstLine] =
      static_cast<int16_t>(header.definition ? header.line : header.firstLine);
  state.codeLength = kCodeHeaderWords + inputs + kVariableNameWords * variables;
  // Comes last because the names are read through the updated table pointer; the move may have
  // overwritten the old place.
  return NotifyHeader(state, header);
}

}  // namespace oxe
