/*
 * Compiles source text into a row of intermediate records, each a header of 32-bit words followed
 * by the statement's target text and expression text. A loop skips blanks and comments, dispatches
 * on the leading keyword, and treats whatever matches no keyword as an expression. Handlers open a
 * record at the end of the used space, copy text into it, commit it, and then enter its targets in
 * the variable table. Position, line and record count live in the shared CompilerState, so the
 * caller sees how far parsing got. When a function is expected, its header has to come before any
 * statement that produces a record.
 */
#include "compiler/statement_parser.h"

#include <cstring>

#include "compiler/parser_internal.h"
#include "compiler/compiler_state.h"
#include "compiler/scanner.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/status.h"

namespace oxe {

// --- Records -----------------------------------------------------------------

int BeginRecord(CompilerState& state, int32_t kind, int32_t line, RecordSlot* slot) {
  // Opens a record without reserving it: intermediateCount stays as it is until CommitRecord, so a
  // record abandoned on an error, or used as scratch space, is simply overwritten by the next one.
  const int32_t used = state.intermediateCount;
  // The sum is taken in 64 bits so that it cannot wrap around. Only the header is checked here;
  // the texts are limited by slot->room.
  if (int64_t{used} + kRecordHeaderWords > state.intermediateCapacity) return kCompilationOverflow;
  int32_t* header = state.intermediate + used;
  header[kRecordKind] = kind;
  header[kRecordLine] = line;
  header[kRecordTargetCount] = 0;
  header[kRecordLeftLength] = 0;
  header[kRecordRightLength] = 0;
  slot->header = header;
  slot->text = reinterpret_cast<char*>(header + kRecordHeaderWords);
  // Capacity and count are in 4-byte words, while room is in bytes.
  slot->room = 4 * (state.intermediateCapacity - used - kRecordHeaderWords);
  return kOk;
}

// Fixes the lengths and makes the record part of the output. The texts must already be in place,
// the right one starting at the first multiple of 4 at or after leftLength. With lengths 5 and 3,
// the left text fills bytes 0 to 4, bytes 5 to 7 become zero, the right text fills bytes 8 to 10,
// and byte 11 becomes zero.
void CommitRecord(CompilerState& state, const RecordSlot& slot, int targetCount, int leftLength,
                  int rightLength) {
  slot.header[kRecordTargetCount] = targetCount;
  slot.header[kRecordLeftLength] = leftLength;
  slot.header[kRecordRightLength] = rightLength;
  // Pad the texts with zeros so that the records are reproducible.
  const int leftEnd = 4 * TextWords(leftLength);
  for (int i = leftLength; i < leftEnd; ++i) slot.text[i] = '\0';
  for (int i = leftEnd + rightLength; i < leftEnd + 4 * TextWords(rightLength); ++i)
    slot.text[i] = '\0';
  // The size is worked out from the header, so the lengths have to be stored before this.
  state.intermediateCount += RecordWords(slot.header);
}

namespace {

// Skips a bracketed index or argument group (with the strings inside it)
// that starts at text[*p].
void SkipGroup(const char* text, int length, int* p) {
  // One counter serves all three bracket kinds. The opening bracket at text[*p] raises it to 1,
  // and the scan ends just past the bracket that brings it back to 0, or at the end of the text.
  int depth = 0;
  while (*p < length) {
    const char c = text[*p];
    const char previous = *p > 0 ? text[*p - 1] : '\0';
    ++*p;
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      // A quote after a name character, a dot or a closing bracket is an operator, as in a(b',1);
      // elsewhere it opens a string, whose brackets must not be counted. A quote preceded by a
      // backslash does not close the string. A doubled quote, as in 'it''s', closes one string and
      // at once opens another, so the scan still ends up in the right place.
      if (--depth <= 0) return;
    } else if (c == '\'' && !(previous == '.' || IsNameChar(previous) || previous == ']' ||
                              previous == ')' || previous == '}')) {
      while (*p < length && !(text[*p] == '\'' && text[*p - 1] != '\\')) ++*p;
      if (*p < length) ++*p;
    }
  }
}

// Passes over what follows a target's name: index groups, field names and
// the separators before the next target.
void SkipRestOfTarget(const char* text, int length, int* p) {
  // For "a(1,2).b, c" with *p just after the a, this passes the group, the field name, the comma
  // and the blank, and stops at c. Any other character, such as a closing ']', also stops it.
  while (*p < length) {
    const char c = text[*p];
    if (c == ' ' || c == ',') {
      ++*p;
    } else if (c == '.') {
      ++*p;
      *p += NameRunLength(text, length, *p);
    } else if (c == '(' || c == '{') {
      SkipGroup(text, length, p);
    } else {
      return;
    }
  }
}

}  // namespace

// Reads the target count and left length from the record header, so the record must be committed
// first. A record with no targets leaves the variable table alone.
int EnterRecordTargets(CompilerState& state, const int32_t* record) {
  const int targets = record[kRecordTargetCount];
  const int length = record[kRecordLeftLength];
  const char* text = RecordLeftText(record);
  // Steps over the bracket that opens a target list such as "[a,b]", so that the first lookup
  // starts at a name.
  int p = length > 0 && (text[0] == '[' || text[0] == '(') ? 1 : 0;
  for (int i = 0; i < targets; ++i) {
    const int status =
        FindOrAddVariable(text, length, &p, state.variableNames, &state.variableCount,
                          state.variableCapacity, false, true, nullptr, nullptr, state.context,
                          state.variableIndex);
    if (status != kOk) return status;
    SkipRestOfTarget(text, length, &p);
  }
  return kOk;
}

// --- The statement loop ---------------------------------------------------------

namespace {

class StatementParser {
 public:
  StatementParser(CompilerState& state, bool functionExpected)
      : s_(state), ctx_(state.context), functionExpected_(functionExpected) {}

  int Run() {
    // A nonzero status is an error and ends the parse; kOk has to be zero for this form of test to
    // work.
    if (functionExpected_)
      if (const int status = PrepareFunctionTable(s_, header_)) return status;
    while (true) {
      SkipBlanksAndComments(ctx_, s_.source, s_.sourceLength, &s_.position, true, true, &s_.line);
      if (s_.position >= s_.sourceLength) break;
      // Remembered apart from s_.line, which moves on while a statement that spans several lines
      // is copied. Records and error reports thus carry the line on which the statement starts.
      statementLine_ = s_.line;
      ctx_->errorLine = statementLine_;
      const int start = s_.position;
      if (const int status = Statement()) return status;
      // Has to come before the progress check: MisplacedHeader puts the position back to the start
      // of the statement, which would otherwise be reported as a syntax error.
      if (ended_) break;
      // Every statement consumes text; this keeps a malformed one from
      // looping forever.
      if (s_.position <= start) return kSyntaxError;
    }
    if (!functionExpected_) return kOk;
    if (!header_.parsed) {
      ctx_->errorLine = s_.line;
      return kExpectedFunHeader;
    }
    return FinishFunctionHeader(s_, header_);
  }

 private:
  // A match moves the position past the keyword, so Statement saves the start beforehand for
  // handlers that may have to back up.
  bool Keyword(const char* keyword) {
    return MatchKeyword(s_.source, s_.sourceLength, &s_.position, keyword);
  }
  int Skip(bool separatorsEnd) {
    return SkipBlanksAndComments(ctx_, s_.source, s_.sourceLength, &s_.position, true,
                                 separatorsEnd, &s_.line);
  }
  bool AtEnd() const { return s_.position >= s_.sourceLength; }
  char Current() const { return s_.source[s_.position]; }

  // The letters that begin a keyword below: a statement starting with any
  // other character is tried against none of them.
  static bool MayBeginKeyword(char c) {
    // A keyword added to Statement with a new first letter must be listed here too, or it will be
    // parsed as an expression without ever being tried.
    switch (c) {
      case '_': case 'b': case 'c': case 'd': case 'e': case 'f': case 'g': case 'h':
      case 'i': case 'o': case 'p': case 'r': case 's': case 't': case 'u': case 'w':
        return true;
      default:
        return false;
    }
  }

  int Statement() {
    const int start = s_.position;
    if (!AtEnd() && !MayBeginKeyword(Current())) {
      if (functionExpected_ && !header_.parsed) return kExpectedFunHeader;
      return Expression();
    }
    if (Keyword("function")) return FunctionKeyword(start);
    if (Keyword("endfunction")) return EndFunction();
    if (Keyword("define")) return DefineKeyword(start);
    if (Keyword("_pragma")) return Pragma();
    // The keywords tested above are the ones that may come before the header; anything else there
    // is an error. The early exit for non-keyword characters makes the same check.
    if (functionExpected_ && !header_.parsed) return kExpectedFunHeader;
    if (Keyword("use") || Keyword("useifexists")) {
      // Applied by the code manager when it reads the library.
      while (!AtEnd() && Current() != ';' && !IsLineBreak(Current())) ++s_.position;
      return kOk;
    }
    if (Keyword("include") || Keyword("includeifexists")) return kIncludeNotPermitted;
    // These write no record. Text after the keyword is parsed as the next statement.
    if (Keyword("public") || Keyword("private") || Keyword("hideimplementation")) return kOk;

    if (Keyword("if")) return Condition(kStatementIf);
    if (Keyword("elseif")) return Condition(kStatementElseif);
    if (Keyword("else")) return Bare(kStatementElse, false);
    if (Keyword("end")) return Bare(kStatementEnd, true);
    if (Keyword("switch")) return Condition(kStatementSwitch);
    if (Keyword("case")) return Condition(kStatementCase);
    if (Keyword("otherwise")) return Bare(kStatementOtherwise, false);
    if (Keyword("while")) return Condition(kStatementWhile);
    if (Keyword("break")) return Bare(kStatementBreak, true);
    if (Keyword("continue")) return Bare(kStatementContinue, true);
    if (Keyword("for")) return Loop(kStatementFor);
    if (Keyword("parfor")) return Loop(kStatementParfor);
    if (Keyword("repeat")) return Bare(kStatementRepeat, false);
    if (Keyword("until")) return Condition(kStatementUntil);
    if (Keyword("spmd")) return Bare(kStatementSpmd, true);
    if (Keyword("return")) return Bare(kStatementReturn, true);
    if (Keyword("try")) return Bare(kStatementTry, false);
    if (Keyword("catch")) return Catch();
    if (Keyword("global")) return Declaration(kStatementGlobal);
    if (Keyword("persistent")) return Declaration(kStatementPersistent);
    return Expression();
  }

  // --- Headers and directives ------------------------------------------------------

  // A header that comes where none may: the end of the text being compiled
  // when the caller asked for that, else an error.
  int MisplacedHeader(int start, int status) {
    if (!s_.stopAtNextFunction) return status;
    // Back to the first character of the header keyword, so that the caller can start the next
    // compilation from state.position.
    s_.position = start;
    ended_ = true;
    return kOk;
  }

  bool HeaderAllowed() const {
    return functionExpected_ && !header_.parsed && s_.intermediateCount == 0;
  }

  int FunctionKeyword(int start) {
    if (s_.skipDefinitions) return SkipDefinitionBlock();
    if (!HeaderAllowed()) return MisplacedHeader(start, kUnexpectedFunHeader);
    return ParseFunctionHeader(s_, header_);
  }

  // A definition inside a script that is compiled separately: everything up
  // to the line that starts with "endfunction" (or the end of the text).
  int SkipDefinitionBlock() {
    // Blocks are not nested: a further "function" line is passed over like any other, and the
    // first line starting with "endfunction" ends the skip.
    const char* text = s_.source;
    const int n = s_.sourceLength;
    int& pos = s_.position;
    while (pos < n && !IsLineBreak(text[pos])) ++pos;
    while (pos < n) {
      // "\r\n" is one line break and must be counted once.
      if (text[pos] == '\r' && pos + 1 < n && text[pos + 1] == '\n') ++pos;
      ++pos;
      CountLine(&s_.line);
      while (pos < n && IsBlank(text[pos])) ++pos;
      if (Keyword("endfunction")) return kOk;
      while (pos < n && !IsLineBreak(text[pos])) ++pos;
    }
    return kOk;
  }

  int EndFunction() {
    if (!functionExpected_) return kUnexpectedEndFunction;
    if (Skip(true) != kStatementEnded) return kSyntaxError;
    // Ends the loop in Run, so text after "endfunction" is left unread.
    ended_ = true;
    return kOk;
  }

  int DefineKeyword(int start) {
    if (s_.skipDefinitions) {
      // Copied to scratch space after the records, only to find its end.
      RecordSlot scratch;
      // This record is never committed, so intermediateCount does not change and the next
      // statement reuses the space. The definition must still fit in the free space, since it is
      // really copied.
      if (const int status = BeginRecord(s_, kStatementSilent, statementLine_, &scratch))
        return status;
      CopyResult result;
      return CopyStatement(ctx_, s_.source, s_.sourceLength, &s_.position, &s_.line, scratch.text,
                           scratch.room, CopyOptions{}, &result);
    }
    if (!HeaderAllowed()) return MisplacedHeader(start, kUnexpectedConstDef);
    if (const int status = ParseDefinitionHeader(s_, header_)) return status;
    // The expression is left for the next pass of the loop in Run; the flag tells Expression that
    // it belongs to the definition.
    definitionExpressionNext_ = true;
    return kOk;
  }

  // "_pragma word ...": "_pragma line N" numbers the next line N + 1; other
  // pragmas are ignored. A pragma without a word is an error (it used to end
  // the compilation of the rest of the text silently).
  int Pragma() {
    const char* text = s_.source;
    const int n = s_.sourceLength;
    int& pos = s_.position;
    while (pos < n && IsBlank(text[pos])) ++pos;
    if (pos >= n || IsLineBreak(text[pos])) return kUnrecognizedToken;
    if (!IsNameStart(text[pos])) {
      return RaiseCompileError(ctx_, kUnrecognizedToken, 0,
                                static_cast<unsigned char>(text[pos]), nullptr);
    }
    const int wordStart = pos;
    if (Keyword("line")) {
      while (pos < n && IsBlank(text[pos])) ++pos;
      if (pos < n && IsDecimalDigit(text[pos])) {
        int64_t number = 0;
        for (; pos < n && IsDecimalDigit(text[pos]); ++pos)
          if (number < INT32_MAX) number = number * 10 + (text[pos] - '0');
        s_.line = number < INT32_MAX ? static_cast<int>(number) : INT32_MAX;
      }
    }
    while (pos < n && !IsLineBreak(text[pos])) ++pos;
    if (pos >= n) return NotifyHost(ctx_, '#', 0, 0, text + wordStart, n - wordStart);
    return kOk;
  }

  // --- Statements ------------------------------------------------------------------

  // Keywords that take no text. Those that end their statement must be
  // followed by nothing else; the others may be followed by a statement on
  // the same line.
  int Bare(StatementKind kind, bool mustEnd) {
    // For the other keywords the position stays right after the word, so in "else x=1" the
    // assignment is read as the next statement.
    if (mustEnd && Skip(true) != kStatementEnded) return kUnexpectedExpr;
    RecordSlot slot;
    if (const int status = BeginRecord(s_, kind, statementLine_, &slot)) return status;
    CommitRecord(s_, slot, 0, 0, 0);
    return kOk;
  }

  int Condition(StatementKind kind) {
    if (Skip(true) == kStatementEnded) return kMissingExpr;
    RecordSlot slot;
    if (const int status = BeginRecord(s_, kind, statementLine_, &slot)) return status;
    CopyResult result;
    if (const int status = Copy(slot, CopyOptions{}, &result)) return status;
    // The condition is not split into targets and expression: the whole text is stored as the
    // right text, with an empty left one.
    CommitRecord(s_, slot, 0, 0, result.rightLength);
    return kOk;
  }

  int Loop(StatementKind kind) {
    RecordSlot slot;
    if (const int status = BeginRecord(s_, kind, statementLine_, &slot)) return status;
    CopyOptions options;
    options.countTargets = true;
    CopyResult result;
    if (const int status = Copy(slot, options, &result)) return status;
    // "for k=1:10" has the single target k and the expression "1:10". With any other number of
    // targets the function returns before the commit, and the record is dropped.
    if (result.targetCount != 1)
      return kind == kStatementFor ? kBadForAssignment : kBadParforAssignment;
    CommitRecord(s_, slot, 1, result.leftLength, result.rightLength);
    return EnterRecordTargets(s_, slot.header);
  }

  int Catch() {
    const bool bare = Skip(true) == kStatementEnded;
    RecordSlot slot;
    if (const int status = BeginRecord(s_, kStatementCatch, statementLine_, &slot)) return status;
    if (bare) {
      CommitRecord(s_, slot, 0, 0, 0);
      return kOk;
    }
    CopyResult result;
    if (const int status = Copy(slot, CopyOptions{}, &result)) return status;
    // Without target counting the copied text starts at slot.text and its length comes back as
    // rightLength. It is committed as the left text, so for "catch err" the record has one target,
    // left length 3 and right length 0, and EnterRecordTargets finds the name.
    CommitRecord(s_, slot, 1, result.rightLength, 0);
    return EnterRecordTargets(s_, slot.header);
  }

  // "global a b" and "persistent a b": names separated by blanks, up to the
  // end of the statement.
  int Declaration(StatementKind kind) {
    if (kind == kStatementPersistent) {
      if (!functionExpected_) return kUnexpectedPersistent;
      if (!ctx_->profilingAllowed) return kNotSupported;
    }
    RecordSlot slot;
    if (const int status = BeginRecord(s_, kind, statementLine_, &slot)) return status;
    int count = 0;
    int length = 0;
    while (Skip(true) != kStatementEnded) {
      const char c = Current();
      if (!IsNameStart(c))
        return RaiseCompileError(ctx_, kUnrecognizedToken, 0, static_cast<unsigned char>(c),
                                  nullptr);
      const int run = NameRunLength(s_.source, s_.sourceLength, s_.position);
      const int comma = length > 0 ? 1 : 0;
      // Checked before anything is written, and with the comma included, so the copy below stays
      // within the slot.
      if (int64_t{length} + comma + run > slot.room) return kCompilationOverflow;
      // The blanks between names are not copied, so a comma takes their place, which
      // SkipRestOfTarget passes over. "global ab c" gives the text "ab,c", length 4 and two
      // targets. With no names at all, an empty record is committed.
      if (comma) slot.text[length++] = ',';
      std::memcpy(slot.text + length, s_.source + s_.position, run);
      length += run;
      s_.position += run;
      ++count;
    }
    CommitRecord(s_, slot, count, length, 0);
    return EnterRecordTargets(s_, slot.header);
  }

  int Expression() {
    const bool definition = definitionExpressionNext_;
    // Cleared at once so that it applies to this one expression.
    definitionExpressionNext_ = false;
    RecordSlot slot;
    if (const int status = BeginRecord(s_, kStatementDisplayed, statementLine_, &slot))
      return status;
    // A definition's value is never read as a command, even if its text looks like one.
    if (!definition && IsCommandSyntax(ctx_, s_.source, s_.sourceLength, s_.position)) {
      int length = 0;
      char endedBy = '\0';
      if (const int status = CommandToCall(ctx_, s_.source, s_.sourceLength, &s_.position,
                                           slot.text, slot.room, &length, &s_.line, &endedBy))
        return status;
      if (endedBy == ';') slot.header[kRecordKind] = kStatementSilent;
      // The rewritten call has no targets, so it is stored as the right text and no variables are
      // entered.
      CommitRecord(s_, slot, 0, 0, length);
      return kOk;
    }
    CopyOptions options;
    options.countTargets = true;
    CopyResult result;
    if (const int status = Copy(slot, options, &result)) return status;
    // A definition's expression always gives its value.
    if (result.endedBy == ';' && !definition) slot.header[kRecordKind] = kStatementSilent;
    // The kind may still be changed up to this point, since it sits in the slot's header. An
    // expression without targets is stored with a target count of zero, and the call below then
    // adds nothing.
    CommitRecord(s_, slot, result.targetCount, result.leftLength, result.rightLength);
    return EnterRecordTargets(s_, slot.header);
  }

  int Copy(const RecordSlot& slot, const CopyOptions& options, CopyResult* result) {
    return CopyStatement(ctx_, s_.source, s_.sourceLength, &s_.position, &s_.line, slot.text,
                         slot.room, options, result);
  }

  CompilerState& s_;
  InterpContext* ctx_;
  const bool functionExpected_;
  // Filled in stages: prepared before the loop, parsed by the header keywords, and finished by Run
  // after the last statement.
  HeaderState header_;
  int statementLine_ = 0;
  // Set by "endfunction" and by a header at which the caller asked to stop.
  bool ended_ = false;
  bool definitionExpressionNext_ = false;
};

}  // namespace

// The parser object lasts for one call, so its flags start afresh each time, while the position,
// line and records stay in state for the caller.
int ParseStatements(CompilerState& state, bool functionExpected) {
  StatementParser parser(state, functionExpected);
  return parser.Run();
}

}  // namespace oxe
