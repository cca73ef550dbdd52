// Copying one statement's text into an intermediate record: blanks and
// comments vanish, line breaks and blanks inside brackets become separators,
// an assignment is split into its targets and its expression, and a command
// ("format long g") becomes a call with string arguments.

#include <cstring>

#include "compiler/parser_internal.h"
#include "compiler/scanner.h"
#include "compiler/statement_parser.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/status.h"

namespace oxe {
namespace {

constexpr int kMaxBracketDepth = 30;

// A loop rather than strchr: the sets are short literals, unrolled in place.
inline bool IsOneOf(char c, const char* set) {
  for (; *set != '\0'; ++set)
    if (*set == c) return true;
  return false;
}

// Characters of a binary operator written between blanks inside brackets.
bool IsOperatorChar(char c) { return IsOneOf(c, "+-*/\\^.<>=~?:|&"); }

// A quote after one of these is a transpose, not the start of a string.
bool EndsOperand(char c) { return c == '.' || IsNameChar(c) || c == ']' || c == ')' || c == '}'; }

// A line break inside a block, as the block comment counts them: LF, or CR
// not followed by LF.
// Characters that CopyToken copies unchanged and that no blank, comment,
// continuation or separator begins with.
constexpr bool IsPlainCharacter(char c) {
  switch (c) {
    case ' ': case '\t': case '\n': case '\r': case '\v': case '\f': case '\0':
    case '%': case '/': case '.': case ',': case ';': case '\'': case '@':
    case '(': case '[': case '{': case ')': case ']': case '}': case '=':
      return false;
    default:
      return !IsBlank(c);
  }
}

bool CountsAsLineBreak(const char* text, int length, int i) {
  return text[i] == '\n' || (text[i] == '\r' && (i + 1 >= length || text[i + 1] != '\n'));
}

int MarkerLength(const char* marker) { return static_cast<int>(strnlen(marker, kVerbatimMarkers)); }

bool TextAt(const char* text, int length, int position, const char* what, int whatLength) {
  return whatLength > 0 && length - position >= whatLength &&
         std::memcmp(text + position, what, whatLength) == 0;
}

class StatementCopier {
 public:
  StatementCopier(InterpContext* ctx, const char* source, int length, int* position, int* line,
                  char* output, int room, const CopyOptions& options)
      : ctx_(ctx), src_(source), n_(length), pos_(*position), positionOut_(position),
        line_(line), out_(output), room_(room), options_(options) {}

  int Run(CopyResult* result) {
    int status = CopyUntilEnd();
    // Inside brackets a line break does not end the statement: one left open
    // takes the rest of the text.
    if (status == kOk && depth_ > 0) status = Unclosed();
    *positionOut_ = pos_;
    if (status != kOk) return status;
    // Separators inside a leading bracket count targets only when an "="
    // follows: `[p q]` alone is an expression.
    result->targetCount = split_ ? targets_ : 0;
    result->leftLength = split_ ? leftLength_ : 0;
    result->rightLength = len_ - segmentStart_;
    result->endedBy = endedBy_;
    return kOk;
  }

 private:
  int CopyUntilEnd() {
    // A character that can begin no comment, bracket, string, separator or
    // verbatim block is copied as it is: most of a statement is such runs.
    const char verbatimFirst =
        ctx_ != nullptr && ctx_->verbatimOpen[0] != '\0' ? ctx_->verbatimOpen[0] : '\0';
    while (pos_ < n_) {
      int end = pos_;
      while (end < n_ && IsPlainCharacter(src_[end]) && src_[end] != verbatimFirst) ++end;
      if (end > pos_)
        if (const int status = CopyRun(end - pos_)) return status;
      if (pos_ >= n_) break;
      const int skipped = SkipBlanksAndComments(ctx_, src_, n_, &pos_, true, false, line_);
      if (pos_ >= n_) break;
      if (skipped != kSkippedNothing) {
        bool ended = false;
        if (const int status = AfterBlanks(skipped, &ended)) return status;
        if (ended) break;
        continue;
      }
      bool ended = false;
      if (const int status = CopyToken(&ended)) return status;
      if (ended) break;
    }
    return kOk;
  }

  // One character or construct at the position, which is not blank.
  int CopyToken(bool* ended) {
    const char c = src_[pos_];
    if (VerbatimOpenerHere()) return CopyVerbatimBlock(ended);
    switch (c) {
      case '\'':
        // An anonymous function's body begins with an operand: a quote
        // right after its parameter list opens a string.
        if (EndsOperand(Last()) && len_ != anonymousBodyStart_) return CopyChar();  // transpose
        return CopyString();
      case '@':
        if (pos_ + 1 < n_ && src_[pos_ + 1] == '/') return CopyInlineData();
        return CopyChar();
      case '(':
      case '[':
      case '{':
        return OpenLevel(c);
      case ')':
      case ']':
      case '}':
        return CloseLevel(c, ended);
      case ',':
      case ';':
        return Separator(c, ended);
      case '=':
        if (SplitsAssignment()) {
          ++pos_;
          return Split();
        }
        return CopyChar();
      default:
        return CopyChar();
    }
  }

  // --- Output --------------------------------------------------------------

  // The last character of the text being copied (the expression after a
  // split); 0 when none.
  char Last() const { return len_ > segmentStart_ ? out_[len_ - 1] : '\0'; }

  int Put(char c) {
    if (len_ >= room_) return kCompilationOverflow;
    if (len_ == 0) first_ = c;
    out_[len_++] = c;
    return kOk;
  }

  int CopyChar() {
    const int status = Put(src_[pos_]);
    if (status == kOk) ++pos_;
    return status;
  }

  // The next `count` characters, as CopyChar one by one would: as many as
  // there is room for, then the overflow.
  int CopyRun(int count) {
    const int fits = count <= room_ - len_ ? count : room_ - len_;
    if (fits > 0) {
      if (len_ == 0) first_ = src_[pos_];
      std::memcpy(out_ + len_, src_ + pos_, static_cast<size_t>(fits));
      len_ += fits;
      pos_ += fits;
    }
    return fits < count ? kCompilationOverflow : kOk;
  }

  // --- Blanks and line breaks -------------------------------------------------

  bool InBracketLevel() const { return depth_ > 0 && opener_[depth_ - 1] == '['; }

  int AfterBlanks(int skipped, bool* ended) {
    if (skipped == kStatementEnded) {
      // A line break: the end of the statement at depth 0, a row separator
      // inside brackets, nothing inside parentheses and braces.
      if (depth_ == 0) {
        *ended = true;
        return kOk;
      }
      if (InBracketLevel() && !IsOneOf(Last(), ";[,")) return Put(';');
      return kOk;
    }
    const char next = src_[pos_];
    if (!InBracketLevel()) {
      if (IsNameChar(Last()) && IsNameChar(next)) return kSyntaxError;
      return kOk;
    }
    // Blanks inside brackets separate elements, unless they surround a binary
    // operator; before ']' or a separator they vanish.
    if (next == ']' || next == ',' || next == ';') return kOk;
    int run = 0;
    while (pos_ + run < n_ && IsOperatorChar(src_[pos_ + run])) ++run;
    if (run > 0 && pos_ + run < n_ && IsBlank(src_[pos_ + run])) {
      for (int i = 0; i < run; ++i)
        if (const int status = CopyChar()) return status;
      if (SkipBlanksAndComments(ctx_, src_, n_, &pos_, true, false, line_) == kStatementEnded)
        return kSyntaxError;
      return kOk;
    }
    if (IsOneOf(Last(), "[;,")) return kOk;
    if (options_.countTargets && depth_ == 1 && first_ == '[' && !split_) ++targets_;
    return Put(',');
  }

  // --- Brackets and separators ---------------------------------------------------

  int OpenLevel(char c) {
    if (depth_ >= kMaxBracketDepth) return kTooManyNestedPar;
    parameters_[depth_] = c == '(' && Last() == '@';
    if (const int status = CopyChar()) return status;
    openLine_[depth_] = line_ != nullptr ? *line_ : 0;
    opener_[depth_++] = c;
    if (c == '[') ++bracketLevels_;
    return kOk;
  }

  int CloseLevel(char c, bool* ended) {
    if (depth_ == 0) {
      if (c == ')' && options_.stopAtClosingParen) {
        *ended = true;
        endedBy_ = c;
        return kOk;
      }
      return AtThisLine(Mismatch(c));
    }
    const char open = opener_[depth_ - 1];
    if (c == ']' && open != '[') return AtThisLine(kUnexpectedRightBracket);
    if (c != ']' && open == '[') return AtThisLine(Mismatch(c));
    if (c == ']' && (Last() == ',' || Last() == ';')) --len_;
    if (const int status = CopyChar()) return status;
    --depth_;
    if (parameters_[depth_]) anonymousBodyStart_ = len_;
    if (open == '[') --bracketLevels_;
    return kOk;
  }

  static int Mismatch(char c) {
    if (c == ')') return kUnexpectedRightPar;
    if (c == ']') return kUnexpectedRightBracket;
    return kUnexpectedRightBrace;
  }

  // An error found inside a statement that spans lines is located on the
  // line where it was found, not where the statement began.
  int AtThisLine(int status) {
    if (ctx_ != nullptr && line_ != nullptr) ctx_->errorLine = *line_;
    return status;
  }

  // The innermost bracket still open at the end of the text, named and
  // located where it was opened: what the statement swallowed after it
  // would only be a confusing error of its own.
  // An anonymous function's parameter list left open is the expression
  // compiler's to name (a bad anonymous function).
  int Unclosed() {
    if (parameters_[depth_ - 1]) return kOk;
    const char bracket[2] = {opener_[depth_ - 1], '\0'};
    if (ctx_ == nullptr) return kUnboundedConstruct;
    if (line_ != nullptr) ctx_->errorLine = openLine_[depth_ - 1];
    return RaiseCompileError(ctx_, kUnboundedConstruct, 0, -1, bracket);
  }

  int Separator(char c, bool* ended) {
    if (depth_ == 0) {
      *ended = true;
      endedBy_ = c;
      return kOk;
    }
    if (bracketLevels_ > 0) {
      // Inside brackets a run of separators counts once; a ';' wins.
      if (Last() == ';') {
        ++pos_;
        return kOk;
      }
      if (Last() == ',') {
        out_[len_ - 1] = c;
        ++pos_;
        return kOk;
      }
    }
    if (c == ',' && options_.countTargets && depth_ == 1 && (first_ == '(' || first_ == '[') &&
        !split_)
      ++targets_;
    return CopyChar();
  }

  // --- Assignments ---------------------------------------------------------------

  bool SplitsAssignment() const {
    if (!options_.countTargets || split_ || depth_ != 0 || Last() == '\0') return false;
    if (IsOneOf(Last(), "~<>=")) return false;
    return !(pos_ + 1 < n_ && src_[pos_ + 1] == '=');
  }

  // The text so far is the targets; the expression starts on the next word.
  int Split() {
    split_ = true;
    leftLength_ = len_;
    ++targets_;
    const int start = (len_ + 3) & ~3;
    if (start > room_) return kCompilationOverflow;
    while (len_ < start) out_[len_++] = '\0';
    segmentStart_ = len_;
    return kOk;
  }

  // --- Strings, inline data, verbatim blocks -------------------------------------

  // A quoted string, copied as it stands. A string runs to its closing quote
  // on the same line; a backslash keeps the character after it.
  int CopyString() {
    if (const int status = CopyChar()) return status;
    while (true) {
      if (pos_ >= n_ || IsLineBreak(src_[pos_])) return AtThisLine(kUnterminatedString);
      const char c = src_[pos_];
      if (const int status = CopyChar()) return status;
      if (c == '\'') return kOk;
      if (c == '\\' && pos_ < n_ && !IsLineBreak(src_[pos_]))
        if (const int status = CopyChar()) return status;
    }
  }

  // "@/" and base64-like data; blanks and line breaks inside it vanish.
  int CopyInlineData() {
    for (int i = 0; i < 2; ++i)
      if (const int status = CopyChar()) return status;
    while (pos_ < n_) {
      const char c = src_[pos_];
      if (IsAsciiLetter(c) || IsDecimalDigit(c) || c == '+' || c == '/' || c == '=') {
        if (const int status = CopyChar()) return status;
      } else if (IsBlank(c)) {
        ++pos_;
      } else if (IsLineBreak(c)) {
        if (c == '\r' && pos_ + 1 < n_ && src_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        CountLine(line_);
      } else {
        break;
      }
    }
    return kOk;
  }

  bool VerbatimOpenerHere() const {
    return ctx_ != nullptr && ctx_->verbatimOpen[0] != '\0' &&
           TextAt(src_, n_, pos_, ctx_->verbatimOpen, MarkerLength(ctx_->verbatimOpen));
  }

  // A verbatim block is copied unchanged through its closing marker (or to
  // the end of the text). An output block ends the statement unless an
  // operator record of the extension tables continues it.
  int CopyVerbatimBlock(bool* ended) {
    const bool output = ctx_->verbatimIsOutput != 0;
    if (output && len_ > 0) {
      *ended = true;
      return kOk;
    }
    const int openLength = MarkerLength(ctx_->verbatimOpen);
    const int closeLength = MarkerLength(ctx_->verbatimClose);
    int end = pos_ + openLength;
    while (end < n_ && !TextAt(src_, n_, end, ctx_->verbatimClose, closeLength)) ++end;
    end = end < n_ ? end + closeLength : n_;
    for (int i = pos_; i < end; ++i)
      if (CountsAsLineBreak(src_, n_, i)) CountLine(line_);
    while (pos_ < end)
      if (const int status = CopyChar()) return status;
    if (!output) return kOk;
    for (const ExtFunctionRecord* record = FindExtensionRecord(ctx_, "?", nullptr, 0, nullptr);
         record != nullptr; record = FindExtensionRecord(ctx_, "?", record, 0, nullptr)) {
      const char* op = record->name + 2;
      const int opLength = static_cast<int>(strnlen(op, kRecordNameBytes - 2));
      if (TextAt(src_, n_, pos_, op, opLength)) {
        for (int i = 0; i < opLength; ++i)
          if (const int status = CopyChar()) return status;
        return kOk;
      }
    }
    *ended = true;
    return kOk;
  }

  InterpContext* ctx_;
  const char* src_;
  int n_;
  int pos_;
  int* positionOut_;
  int* line_;
  char* out_;
  int room_;
  CopyOptions options_;

  int len_ = 0;
  int segmentStart_ = 0;  // where the expression starts after a split
  char first_ = '\0';     // first character copied
  int depth_ = 0;
  // Written at depth_ as each level opens; read only below depth_.
  char opener_[kMaxBracketDepth];
  int openLine_[kMaxBracketDepth];  // where each level was opened
  bool parameters_[kMaxBracketDepth];  // the level is the '(' of '@('
  int anonymousBodyStart_ = -1;  // the output length right after the last '@(...)'
  int bracketLevels_ = 0;  // open levels opened by '['
  bool split_ = false;
  int leftLength_ = 0;
  int targets_ = 0;
  char endedBy_ = '\0';
};

// --- Command syntax --------------------------------------------------------------

class CommandWriter {
 public:
  CommandWriter(InterpContext* ctx, const char* source, int length, int* position, int* line,
                char* output, int room)
      : ctx_(ctx), src_(source), n_(length), pos_(*position), positionOut_(position),
        line_(line), out_(output), room_(room) {}

  int Run(int* outLength, char* endedBy) {
    const int status = Write(endedBy);
    *positionOut_ = pos_;
    *outLength = len_;
    return status;
  }

 private:
  // Every character written keeps room for the closing "')".
  static constexpr int kReserve = 5;

  int Emit(char c) {
    if (room_ - len_ < kReserve) return kCompilationOverflow;
    out_[len_++] = c;
    return kOk;
  }
  int Emit(const char* text) {
    for (; *text; ++text)
      if (const int status = Emit(*text)) return status;
    return kOk;
  }

  int Write(char* endedBy) {
    *endedBy = '\0';
    const int nameEnd = pos_ + NameRunLength(src_, n_, pos_);
    while (pos_ < nameEnd)
      if (const int status = Emit(src_[pos_++])) return status;
    bool inArguments = false;
    while (true) {
      const int skipped = SkipBlanksAndComments(ctx_, src_, n_, &pos_, true, false, line_);
      const bool separator = pos_ < n_ && (src_[pos_] == ',' || src_[pos_] == ';');
      if (pos_ >= n_ || skipped == kStatementEnded || separator) {
        if (separator) *endedBy = src_[pos_];
        if (!inArguments) return kOk;
        if (room_ - len_ < 2) return kCompilationOverflow;
        out_[len_++] = '\'';
        out_[len_++] = ')';
        return kOk;
      }
      if (skipped != kSkippedNothing || !inArguments) {
        if (const int status = Emit(inArguments ? "','" : "('")) return status;
        inArguments = true;
      }
      if (const int status = CopyArgument()) return status;
    }
  }

  // True when the scanner would skip something at the position: a blank, a
  // comment, a continuation or a line break ends an unquoted argument.
  bool ArgumentEndsHere() const {
    int probe = pos_;
    return SkipBlanksAndComments(ctx_, src_, n_, &probe, true, false, nullptr) != kSkippedNothing ||
           probe != pos_;
  }

  int CopyArgument() {
    if (src_[pos_] == '\'') {
      // Quoted: copied with its escapes, without its own quotes.
      ++pos_;
      while (true) {
        if (pos_ >= n_ || IsLineBreak(src_[pos_])) {
          if (ctx_ != nullptr && line_ != nullptr) ctx_->errorLine = *line_;
          return kUnterminatedString;
        }
        const char c = src_[pos_];
        if (c == '\'') {
          ++pos_;
          break;
        }
        if (c == '\\' && pos_ + 1 < n_ && !IsLineBreak(src_[pos_ + 1])) {
          if (const int status = Emit(c)) return status;
          ++pos_;
        }
        if (const int status = Emit(src_[pos_++])) return status;
      }
    }
    while (pos_ < n_) {
      const char c = src_[pos_];
      if (c == ',' || c == ';' || ArgumentEndsHere()) break;
      int status = kOk;
      if (c == '\\')
        status = Emit("\\\\");
      else if (c == '\'')
        status = Emit("\\'");
      else
        status = Emit(c);
      if (status != kOk) return status;
      ++pos_;
    }
    return kOk;
  }

  InterpContext* ctx_;
  const char* src_;
  int n_;
  int pos_;
  int* positionOut_;
  int* line_;
  char* out_;
  int room_;
  int len_ = 0;
};

}  // namespace

int CopyStatement(InterpContext* ctx, const char* source, int length, int* position, int* line,
                  char* output, int room, const CopyOptions& options, CopyResult* result) {
  StatementCopier copier(ctx, source, length, position, line, output, room, options);
  return copier.Run(result);
}

bool IsCommandSyntax(InterpContext* ctx, const char* source, int length, int position) {
  if (position >= length || !IsNameStart(source[position])) return false;
  int p = position + NameRunLength(source, length, position);
  if (SkipBlanksAndComments(ctx, source, length, &p, true, false, nullptr) != kSkippedBlanks)
    return false;
  const char c = source[p];
  const bool ascii = static_cast<unsigned char>(c) < 128;
  if (ascii && !IsNameChar(c) && !IsOneOf(c, "'./-:*")) return false;
  if (c == '\'') return true;
  // "x -1" and "cd ../x" are commands, "x - 1" is not: what decides is
  // whether a name character comes before the next blank.
  for (; p < length; ++p) {
    const char d = source[p];
    if (IsBlank(d)) return false;
    if (IsNameChar(d) || static_cast<unsigned char>(d) >= 128) return true;
  }
  return false;
}

int CommandToCall(InterpContext* ctx, const char* source, int length, int* position, char* output,
                  int room, int* outLength, int* line, char* endedBy) {
  CommandWriter writer(ctx, source, length, position, line, output, room);
  return writer.Run(outLength, endedBy);
}

int CopyStatementText(InterpContext* ctx, const char* source, int length, int* position,
                      char* output, int room, int* rightLength, int* targetCount, int* leftLength,
                      int* line) {
  CopyOptions options;
  options.countTargets = targetCount != nullptr && leftLength != nullptr;
  CopyResult result;
  const int status = CopyStatement(ctx, source, length, position, line, output, room, options, &result);
  if (status != kOk) return status;
  *rightLength = result.rightLength;
  if (targetCount) *targetCount = result.targetCount;
  if (leftLength) *leftLength = result.leftLength;
  return kOk;
}

int CommandSyntaxToCall(InterpContext* ctx, const char* source, int length, int* position,
                        char* output, int room, int* outLength, int* line) {
  char endedBy = '\0';
  return CommandToCall(ctx, source, length, position, output, room, outLength, line, &endedBy);
}

}  // namespace oxe
