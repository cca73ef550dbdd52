// The template language of the markup formats: escaped expressions, text
// repeated or made conditional by an expression, the list-marker string, and
// the integer expression evaluator behind them.
#include <cstdint>
#include <cstring>

#include "base/number_format.h"
#include "typeset/markup/markup_services.h"
#include "typeset/markup/markup_state.h"

namespace oxe {
namespace {

// A larger repeat count is cut to this, not refused.
constexpr int kMaxRepeat = 100;
// Size of each of the two stacks; an expression that needs more pending values or operators, open
// parentheses included, counts as malformed.
constexpr int kEvalStackSize = 16;

// A higher number binds tighter; 0 means the byte is no operator, and Evaluate then treats the
// expression as malformed.
int Precedence(char op) {
  switch (op) {
    case '*':
    case '/':
      return 6;
    case '+':
    case '-':
      return 5;
    case '=':
    case '!':
    case '<':
    case '>':
      return 4;
    case '&':
      return 3;
    case '|':
      return 2;
    case '?':
    case ':':
      return 1;
    default:
      return 0;
  }
}

// 32-bit arithmetic that wraps instead of overflowing.
int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }

// The two stacks of Evaluate: an operator waits in ops until one that binds no tighter, a ")" or
// the end of the expression applies it to the topmost values. In 2+3*4 the "*" lies above the "+",
// so the end applies 3*4 first and then 2+12.
struct Evaluator {
  int32_t values[kEvalStackSize];
  int valueCount = 0;
  char ops[kEvalStackSize];  // '(' marks a parenthesis
  int opCount = 0;

  bool Push(int32_t v) {
    if (valueCount == kEvalStackSize) return false;
    values[valueCount++] = v;
    return true;
  }

  // Applies the operator on top of the stack; false when the expression is
  // malformed (too few values, division by zero, INT_MIN / -1).
  bool ApplyTop() {
    const char op = ops[--opCount];
    if (op == ':') {
      if (valueCount < 3) return false;
      // Values come off in reverse: the one after ":", the one after "?", then the condition, so
      // 0?5:7 gives 7. Both branches were worked out before this, so a division by zero in the
      // unused one still makes the expression malformed.
      const int32_t y = values[--valueCount], x = values[--valueCount], c = values[--valueCount];
      values[valueCount++] = c != 0 ? x : y;
      return true;
    }
    if (valueCount < 2) return false;
    const int32_t b = values[--valueCount], a = values[--valueCount];
    int32_t r = 0;
    switch (op) {
      case '*': r = Wrap(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); break;
      case '/':
        if (b == 0 || (a == INT32_MIN && b == -1)) return false;
        r = a / b;
        break;
      case '+': r = Wrap(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); break;
      case '-': r = Wrap(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); break;
      case '=': r = a == b; break;
      case '!': r = a != b; break;
      case '<': r = a < b; break;
      case '>': r = a > b; break;
      // The result is one of the operands, not a plain 0 or 1: 5&3 is 3 and 0&3 is 0, while 5|3 is
      // 5 and 0|3 is 3.
      case '&': r = a != 0 ? b : a; break;
      case '|': r = a != 0 ? a : b; break;
      case '?': r = a != 0 ? b : a; break;  // a "?" that found no ":"
      default: return false;
    }
    values[valueCount++] = r;
    return true;
  }

  // Applies everything down to the nearest parenthesis mark (or all of it),
  // dropping the marks passed.
  bool ApplyAll() {
    while (opCount > 0) {
      if (ops[opCount - 1] == '(') {
        --opCount;
        continue;
      }
      if (!ApplyTop()) return false;
    }
    return valueCount >= 1;
  }
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// 'L' is answered here before the range of capitals, so the variable hook is not asked for it; the
// other capitals give 0 without a hook. ok is written only on failure, so the caller must set it
// to true first.
int32_t Operand(char c, MarkupState* s, bool* ok) {
  switch (c) {
    case 'l': return s->varL;
    case 'i': return s->varI;
    case 's': return s->fontSize;
    case 'o': return s->offsetBase + s->position;
    case 'p': return s->outputLength;
    case 'L': return MarkupLineAt(*s, s->position);
    case 'x': return s->varX;
    default: break;
  }
  if (c >= 'A' && c <= 'Z') {
    const MarkupFormat& f = *s->format;
    return f.variableHook != nullptr ? f.variableHook(c, f.variableHookData) : 0;
  }
  *ok = false;
  return 0;
}

// Returns the value, or 1 when malformed, which a caller cannot tell from a true value of 1. Each
// round reads any "(", one operand, any ")" and one operator. An operand is a number or a letter,
// never signed: -1 is malformed, while 0-1 gives minus one.
int32_t Evaluate(const char* text, int length, MarkupState* s) {
  Evaluator e;
  int p = 0;
  auto skipBlanks = [&] {
    while (p < length && IsBlank(text[p])) ++p;
  };
  for (;;) {
    skipBlanks();
    while (p < length && text[p] == '(') {
      if (e.opCount == kEvalStackSize) return 1;
      e.ops[e.opCount++] = '(';
      ++p;
      skipBlanks();
    }
    if (p >= length) return 1;  // empty, or ends after an operator or "("
    int32_t value = 0;
    if (text[p] >= '0' && text[p] <= '9') {
      uint32_t n = 0;
      while (p < length && text[p] >= '0' && text[p] <= '9') n = n * 10u + static_cast<uint32_t>(text[p++] - '0');
      // Numbers too long for 32 bits wrap: 4294967297 becomes 1.
      value = Wrap(n);
    } else {
      bool ok = true;
      value = Operand(text[p++], s, &ok);
      if (!ok) return 1;
    }
    if (!e.Push(value)) return 1;
    skipBlanks();
    while (p < length && text[p] == ')') {
      for (;;) {
        if (e.opCount == 0) return 1;  // no matching "("
        if (e.ops[e.opCount - 1] == '(') break;
        if (!e.ApplyTop()) return 1;
      }
      --e.opCount;
      ++p;
      skipBlanks();
    }
    if (p >= length) {
      if (!e.ApplyAll()) return 1;
      return e.values[0];
    }
    const char op = text[p++];
    const int precedence = Precedence(op);
    if (precedence == 0) return 1;
    // Two-operand operators group from the left; the conditional, which
    // this never applies, from the right.
    while (e.opCount > 0) {
      const char top = e.ops[e.opCount - 1];
      // Equal precedence is applied too, which groups from the left: in 8-3-2 the second "-" first
      // turns 8-3 into 5, and the result is 3. Stopping at "?" and ":" makes 1?2:0?3:4 mean
      // 1?2:(0?3:4).
      if (top == '(' || top == '?' || top == ':' || Precedence(top) < precedence) break;
      if (!e.ApplyTop()) return 1;
    }
    if (op == ':') {
      if (e.opCount == 0 || e.ops[e.opCount - 1] != '?') return 1;
      // The "?" turns into the three-value operator in its own slot, and the next round reads the
      // last operand. The operators above the "?" were applied just before, so the middle value is
      // complete.
      e.ops[e.opCount - 1] = ':';
      continue;
    }
    if (e.opCount == kEvalStackSize) return 1;
    e.ops[e.opCount++] = op;
  }
}

int FindByte(const char* t, int from, int length, char c) {
  for (int k = from; k < length; ++k)
    if (t[k] == c) return k;
  return -1;
}

int FindPair(const char* t, int from, int length, char e) {
  for (int k = from; k + 1 < length; ++k)
    if (t[k] == e && t[k + 1] == e) return k;
  return -1;
}

// Expands t[0, length). Bodies of repeated text are expanded with
// allowBodies false: they cannot nest.
int Expand(const char* t, int length, int escape, MarkupState& s, bool allowBodies) {
  const bool hasEscape = escape != 0;
  const char e = static_cast<char>(escape);
  int k = 0;
  while (k < length) {
    const char c = t[k];
    if (c == '\n') {
      if (!MarkupHasRoom(s, s.indentation + s.newlineLength)) return 0;
      for (int n = 0; n < s.newlineLength; ++n) MarkupPutByte(s, s.newline[n]);
      s.column = s.indentation;
      ++k;
      continue;
    }
    if (hasEscape && c == e && k + 2 < length) {
      if (t[k + 1] == '{') {
        const int close = FindByte(t, k + 2, length, '}');
        if (close < 0) return 1;  // the rest of the template is ignored
        // Enough for the longest 32-bit value, the 11 characters of -2147483648.
        if (!MarkupHasRoom(s, 12)) return 0;
        char digits[kInt64DecimalLength];
        const int n = WriteDecimal(Evaluate(t + k + 2, close - k - 2, &s), digits);
        for (int d = 0; d < n; ++d) MarkupPutByte(s, digits[d]);
        s.column += n;
        k = close + 1;
        continue;
      }
      // With % as the escape character, "%%{3}ab%%c" writes "abababc": a count, the body up to the
      // next pair, then the text after the pair. Without a closing pair the body runs to the end
      // of the template.
      if (t[k + 1] == e && t[k + 2] == '{' && allowBodies) {
        const int close = FindByte(t, k + 3, length, '}');
        if (close < 0) return 1;
        int32_t count = Evaluate(t + k + 3, close - k - 3, &s);
        if (count > kMaxRepeat) count = kMaxRepeat;
        const int bodyStart = close + 1;
        int bodyEnd = FindPair(t, bodyStart, length, e);
        const int next = bodyEnd < 0 ? length : bodyEnd + 2;
        if (bodyEnd < 0) bodyEnd = length;
        if (count < 1) {  // a body written no times needs no room either
          k = next;
          continue;
        }
        // Expand once to learn the body's output, then take it out again.
        const int startLength = s.outputLength, startChars = s.outputChars, startColumn = s.column;
        // The body is expanded a single time and its bytes are then copied, so an expression
        // inside it, such as one using p, has the same value in every copy.
        if (Expand(t + bodyStart, bodyEnd - bodyStart, escape, s, false) == 0) return 0;
        const int bodyLength = s.outputLength - startLength;
        s.outputLength = startLength;
        s.outputChars = startChars;
        s.column = startColumn;
        if (bodyLength > 0) {
          // The output length was set back above, so this asks room for all copies, the first
          // included. The product is taken in 64 bits because a long body times 100 can pass the
          // range of int.
          if (static_cast<int64_t>(bodyLength) * count > s.capacity - s.outputLength) return 0;
          for (int r = 0; r < count; ++r) {
            // The first copy is still in place from the trial expansion and only has to be counted
            // again.
            if (r > 0) std::memcpy(s.output + s.outputLength, s.output + startLength, bodyLength);
            for (int b = 0; b < bodyLength; ++b)
              s.outputChars += MarkupCharWeight(static_cast<unsigned char>(s.output[s.outputLength + b]));
            s.outputLength += bodyLength;
            s.column += bodyLength;
          }
        }
        k = next;
        continue;
      }
      if (t[k + 1] == 'L') {
        if (!MarkupHasRoom(s, 8)) return 0;
        for (int d = 0; d < s.depth; ++d) MarkupPutByte(s, s.listMarkers[d]);
        s.column += s.depth;
        k += 2;
        continue;
      }
    }
    // Text up to the next line feed or escape character; when the output
    // is full, what fits is written.
    int run = k + 1;
    while (run < length && t[run] != '\n' && !(hasEscape && t[run] == e)) ++run;
    const int room = s.capacity - s.outputLength;
    const int bytes = run - k < room ? run - k : room;
    std::memcpy(s.output + s.outputLength, t + k, bytes);
    int chars = 0;
    for (int b = 0; b < bytes; ++b) chars += MarkupCharWeight(static_cast<unsigned char>(t[k + b]));
    s.outputLength += bytes;
    s.outputChars += chars;
    s.column += bytes;
    if (bytes < run - k) return 0;
    // The run holds at least the byte at k, so an escape character that begins nothing is written
    // as text and the loop still moves on.
    k = run;
  }
  return 1;
}

}  // namespace

int ExpandMarkupTemplate(const char* text, int length, int escape, MarkupState* state) {
  if (text == nullptr) return 1;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  // Only the low byte of escape is used; when it is 0, line feeds are all that is treated
  // specially.
  return Expand(text, length, escape & 0xFF, *state, true);
}

int EvalMarkupExpr(const char* text, int length, MarkupState* state) {
  if (text == nullptr) return 1;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  return Evaluate(text, length, state);
}

}  // namespace oxe
