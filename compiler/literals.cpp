// Operands that compile to constants: number literals (real, imaginary,
// single precision, integer classes), string literals with their escapes,
// verbatim text blocks, inline binary data and function references.

#include <cstdint>
#include <cstring>

#include "base/char_class.h"
#include "base/number_format.h"
#include "compiler/expression_parser.h"
#include "compiler/scanner.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "engine/code/opcodes.h"
#include "engine/status.h"

namespace oxe {

namespace {
// The builtins an anonymous function's making calls besides inline.
constexpr int kOpTrue = 13;
// ReduceAnonymousFunction emits this with two operands per captured variable, the name and then
// the value, so three captured variables make an operand count of 6.
constexpr int kOpStruct = 303;
}  // namespace
namespace {

// A string operand's length word holds at most this many characters.
constexpr int kMaxLiteralLength = INT16_MAX;

// The digit loops stop only through this test, so DigitValue has to give at least 16 for a
// character that is no digit in any base.
bool IsDigitOfBase(char c, int base) { return DigitValue(c) < base; }

// The base announced at text[q] ("0x", "0b", or '0' and a digit for octal)
// and the number of characters of the announcement; base 10 when none.
int NumberBase(const ExpressionParser& p, int q, int* prefixLength) {
  *prefixLength = 0;
  // A lone "0" at the end of the text and a "0" before '.', 'e' or a suffix are decimal; only a
  // following digit, 'x' or 'b' changes the base. The prefix letters are matched in lower case
  // only.
  if (p.text[q] != '0' || q + 1 >= p.end) return 10;
  const char next = p.text[q + 1];
  if (next == 'x') {
    *prefixLength = 2;
    return 16;
  }
  if (next == 'b') {
    *prefixLength = 2;
    return 2;
  }
  // Only the '0' is skipped here, so the digit just seen is the first one the caller reads: "017"
  // gives 1 * 8 + 7 = 15.
  if (IsDecimalDigit(next)) {
    *prefixLength = 1;
    return 8;
  }
  return 10;
}

// True when the literal's name characters hold "int" with a character after
// it: the literal has an integer class ("255uint8").
bool HasIntegerClass(const ExpressionParser& p) {
  // Stops at the first character that cannot be in a name, so "1.5single" ends the search at the
  // '.' and is left to CompileRealLiteral. "uint" needs no test of its own because it contains
  // "int".
  for (int q = p.pos; q < p.end && IsNameChar(p.text[q]); ++q) {
    if (p.end - q < 4) return false;
    if (p.text[q] == 'i' && p.text[q + 1] == 'n' && p.text[q + 2] == 't') return true;
  }
  return false;
}

// Writes no-operation words until the word after the next opcode lies on an
// 8-byte boundary of the code.
int AlignForDouble(ExpressionParser& p) {
  // Code words are 16 bits wide, so four of them make 8 bytes. From position 5 two no-operations
  // are written: 6 and 7 are not multiples of four but 8 is, which puts the opcode at 7 and the
  // double at 8.
  while ((p.codePosition() + 1) % 4 != 0)
    if (const int status = Emit(p, {OP_NOP})) return status;
  return kOk;
}

// Emits an opcode followed by a double in four code words. The alignment has to come first, since
// it may move the place where the opcode goes.
int EmitDoubleLiteral(ExpressionParser& p, int opcode, double value) {
  if (const int status = AlignForDouble(p)) return status;
  if (const int status = Emit(p, {opcode, 0, 0, 0, 0})) return status;
  // The four zero words just emitted are the room for the double. Emit has moved the position past
  // them, hence the step back by 4.
  std::memcpy(p.code() + p.codePosition() - 4, &value, sizeof value);
  return kOk;
}

// Reads digits, then "int" or "uint", then the size in bits, and picks the instruction from the
// size. A value too large for its class is not refused here; for 16, 32 and 64 bits the upper bits
// are dropped.
int CompileIntegerLiteral(ExpressionParser& p) {
  int q = p.pos;
  int prefix = 0;
  const int base = NumberBase(p, q, &prefix);
  q += prefix;
  uint64_t value = 0;  // wraps modulo 2^64
  for (; q < p.end && IsDigitOfBase(p.text[q], base); ++q)
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(DigitValue(p.text[q]));

  bool isUnsigned = false;
  // "uint" and "int" begin with different letters, so the order of the two tests does not matter.
  // HasIntegerClass only found "int" somewhere in the name characters; here it has to follow the
  // digits directly, otherwise the character in its place is reported.
  if (p.end - q >= 4 && std::memcmp(p.text + q, "uint", 4) == 0) {
    isUnsigned = true;
    q += 4;
  } else if (p.end - q >= 3 && std::memcmp(p.text + q, "int", 3) == 0) {
    q += 3;
  } else {
    p.pos = q;
    return RaiseCompileError(p.ctx, kUnrecognizedToken, 0,
                             q < p.end ? static_cast<unsigned char>(p.text[q]) : 0, nullptr);
  }
  int size = 0;
  // The bound keeps a long run of digits from overflowing: once size reaches 1000 further digits
  // are passed over without being added, and a size that large ends in the default case anyway.
  for (; q < p.end && IsDecimalDigit(p.text[q]); ++q)
    if (size < 1000) size = size * 10 + (p.text[q] - '0');
  // Set before the size is checked, so the position is already past the whole literal when
  // kUnsupportedIntSize is returned.
  p.pos = q;

  const auto low16 = static_cast<int16_t>(value & 0xFFFF);
  int status = kOk;
  switch (size) {
    case 8:
      status = Emit(p, {isUnsigned ? OP_PUSH_UINT8 : OP_PUSH_INT8, low16});
      break;
    case 16:
      status = Emit(p, {isUnsigned ? OP_PUSH_UINT16 : OP_PUSH_INT16, low16});
      break;
    case 32: {
      // The one-word form is chosen when the low 16 bits, extended with their sign, equal the
      // whole 32-bit value. 100int32 passes; 40000int32 does not, because its low word reads as
      // -25536, so it takes two words, low word first.
      const auto low32 = static_cast<int32_t>(static_cast<uint32_t>(value));
      if (low32 == low16)
        status = Emit(p, {isUnsigned ? OP_PUSH_UINT32_WORD : OP_PUSH_INT32_WORD, low16});
      else
        status = Emit(p, {isUnsigned ? OP_PUSH_UINT32 : OP_PUSH_INT32, low16,
                          static_cast<int16_t>(value >> 16)});
      break;
    }
    case 64:
      // Same test as for 32 bits, over the full 64-bit value; the long form stores four words,
      // lowest first.
      if (static_cast<int64_t>(value) == low16)
        status = Emit(p, {isUnsigned ? OP_PUSH_UINT64_WORD : OP_PUSH_INT64_WORD, low16});
      else
        status = Emit(p, {isUnsigned ? OP_PUSH_UINT64 : OP_PUSH_INT64, low16,
                          static_cast<int16_t>(value >> 16), static_cast<int16_t>(value >> 32),
                          static_cast<int16_t>(value >> 48)});
      break;
    default:
      return kUnsupportedIntSize;
  }
  if (status != kOk) return status;
  // Passes the first size / 8 bytes of value, which are its low-order bytes on a little-endian
  // machine.
  return Notify(p, isUnsigned ? 50 : 49, 0, 1, reinterpret_cast<const char*>(&value), size / 8);
}

// Reads the digits, then an optional 'i' or 'j', then an optional "single", in that order, and
// emits the shortest instruction that holds the value. A sign is not part of the literal.
int CompileRealLiteral(ExpressionParser& p) {
  int q = p.pos;
  int prefix = 0;
  const int base = NumberBase(p, q, &prefix);
  double value = 0;
  // Cleared by a decimal point or a negative exponent. It decides only whether the one-word form
  // may be used: 1e3 stays integral and is pushed as the word 1000, while 5.0 is stored as a
  // double.
  bool integral = true;
  if (base != 10) {
    q += prefix;
    for (; q < p.end && IsDigitOfBase(p.text[q], base); ++q)
      value = value * base + DigitValue(p.text[q]);
  } else {
    // digits may wrap on a long run, but it is used only for at most 15 digits with no point or
    // exponent; otherwise ParseNumber reads the text again from start.
    const int start = q;
    uint64_t digits = 0;
    while (q < p.end && IsDecimalDigit(p.text[q])) digits = digits * 10 + (p.text[q++] - '0');
    const int digitCount = q - start;
    // A '.' before an operator character belongs to the operator: 2./x.
    if (q < p.end && p.text[q] == '.' &&
        (q + 1 >= p.end || std::strchr("*/\\^", p.text[q + 1]) == nullptr)) {
      integral = false;
      ++q;
      while (q < p.end && IsDecimalDigit(p.text[q])) ++q;
    }
    if (q < p.end && (p.text[q] == 'e' || p.text[q] == 'E')) {
      ++q;
      if (q < p.end && (p.text[q] == '-' || p.text[q] == '+')) {
        if (p.text[q] == '-') integral = false;
        ++q;
      }
      while (q < p.end && IsDecimalDigit(p.text[q])) ++q;
    }
    // The nearest double to the decimal text, not a digit-by-digit sum; up
    // to 15 digits alone are exact as they are.
    if (q - start == digitCount && digitCount <= 15)
      value = static_cast<double>(digits);
    else
      ParseNumber(p.text + start, q - start, nullptr, &value);
  }
  // The suffixes are looked for after either kind of number, so a hexadecimal, binary or octal
  // literal can be imaginary or single too.
  bool imaginary = false;
  if (q < p.end && (p.text[q] == 'i' || p.text[q] == 'j')) {
    imaginary = true;
    ++q;
  }
  bool single = false;
  if (p.end - q >= 6 && std::memcmp(p.text + q, "single", 6) == 0) {
    single = true;
    q += 6;
  }
  p.pos = q;

  const char* bytes = reinterpret_cast<const char*>(&value);
  // Single precision skips the short forms below, even for 0 and 1, because the opcode is what
  // carries the class. The operand is still a full 8-byte double.
  if (single) {
    if (const int status =
            EmitDoubleLiteral(p, imaginary ? OP_PUSH_IMAGINARY_SINGLE : OP_PUSH_SINGLE, value))
      return status;
    return Notify(p, imaginary ? 54 : 55, 0, 1, bytes, sizeof value);
  }
  int status;
  if (value == 0) {
    // An imaginary zero is pushed as plain zero, and clearing the flag makes the notification
    // below report 56, the real kind, to match the code.
    imaginary = false;
    status = Emit(p, {OP_PUSH_ZERO});
  } else if (value == 1) {
    status = Emit(p, {imaginary ? OP_IMAGINARY_UNIT : OP_PUSH_ONE});
  } else if (integral && value >= INT16_MIN && value <= INT16_MAX) {
    status = Emit(p, {imaginary ? OP_PUSH_IMAGINARY_WORD : OP_PUSH_WORD,
                      static_cast<int16_t>(value)});
  } else {
    status = EmitDoubleLiteral(p, imaginary ? OP_PUSH_IMAGINARY_DOUBLE : OP_PUSH_DOUBLE, value);
  }
  if (status != kOk) return status;
  return Notify(p, imaginary ? 57 : 56, 0, 1, bytes, sizeof value);
}

// Reads up to maxDigits digits of `base` at *q; their value.
int ReadDigits(const ExpressionParser& p, int* q, int base, int maxDigits) {
  // With no digit at *q the result is 0 and *q stays put. Four hexadecimal digits, the longest run
  // asked for, give at most 65535, so the value cannot overflow.
  int value = 0;
  for (int n = 0; n < maxDigits && *q < p.end && IsDigitOfBase(p.text[*q], base); ++n, ++*q)
    value = value * base + DigitValue(p.text[*q]);
  return value;
}

// The character of the escape whose backslash is at *q; advances past it.
int ReadEscape(const ExpressionParser& p, int* q, int* character) {
  // The caller must have checked that a character follows the backslash.
  const char e = p.text[*q + 1];
  *q += 2;
  switch (e) {
    case '"': case '\'': case '\\': *character = e; return kOk;
    case 'a': *character = 7; return kOk;
    case 'b': *character = 8; return kOk;
    case 'f': *character = 12; return kOk;
    case 'n': *character = 10; return kOk;
    case 'r': *character = 13; return kOk;
    case 't': *character = 9; return kOk;
    case 'v': *character = 11; return kOk;
    case 'x': *character = ReadDigits(p, q, 16, 2); return kOk;
    case 'u': *character = ReadDigits(p, q, 16, 4); return kOk;
    default:
      if (e >= '0' && e <= '7') {
        // The first octal digit was already skipped as the escape letter, so step back to read it
        // with the rest: "\101" gives 64 + 0 + 1 = 65. The remainder keeps the result within a
        // byte, so "\400" gives 0.
        --*q;
        *character = ReadDigits(p, q, 8, 3) % 256;
        return kOk;
      }
      return kUnknownEscape;
  }
}

// --- Inline data ----------------------------------------------------------------------

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Line breaks count as blanks here, so the data may run over several lines, even in the middle of
// a group of four characters.
void SkipDataBlanks(const ExpressionParser& p, int* q) {
  while (*q < p.end && (IsBlank(p.text[*q]) || IsLineBreak(p.text[*q]))) ++*q;
}

// '@/base64' and the data: an array of unsigned bytes.
int CompileInlineData(ExpressionParser& p) {
  // Starts after the "@/". The length test below asks for one character more than "base64" itself.
  int q = p.pos + 2;
  SkipBlanksAndComments(p.ctx, p.text, p.end, &q, true, false, nullptr);
  if (p.end - q < 7 || std::memcmp(p.text + q, "base64", 6) != 0) return kBadInlineDataType;
  q += 6;
  // The opcode and two length words are emitted first, with the length left at zero. The bytes are
  // then written directly behind them without moving the code position, so the length and the
  // position are both set at the end.
  const int start = p.codePosition();
  if (const int status = Emit(p, {OP_PUSH_BYTE_ARRAY, 0, 0})) return status;
  int64_t count = 0;
  auto* bytes = reinterpret_cast<uint8_t*>(p.code() + start + 3);
  for (;;) {
    SkipDataBlanks(p, &q);
    // The first character outside the alphabet ends the data if it stands between groups. Within a
    // group it is an error, unless it is a '=' after at least two characters.
    if (q >= p.end || Base64Value(p.text[q]) < 0) break;
    // Room for the bytes so far, the length words and two more words.
    if (start + 3 + (count + 1) / 2 + 2 >= p.state.codeCapacity) return CodeBufferFull(p.state);
    uint32_t group = 0;
    int taken = 0;
    for (; taken < 4; ++taken) {
      SkipDataBlanks(p, &q);
      if (q >= p.end) return kBadBase64Data;
      const int v = Base64Value(p.text[q]);
      if (v < 0) {
        // Two characters hold 12 bits and so one whole byte, three hold two; a single character
        // holds none and cannot be padded.
        if (p.text[q] == '=' && taken >= 2) break;
        return kBadBase64Data;
      }
      group = group << 6 | static_cast<uint32_t>(v);
      ++q;
    }
    // A short group is shifted up as if it were full, so the bytes come out of the same places.
    // "QQ==" gives 16 * 64 + 16 = 1040, shifted by 12 bits to 0x410000, and the one byte taken is
    // 0x41.
    group <<= 6 * (4 - taken);
    for (int k = 0; k < taken - 1; ++k) bytes[count++] = static_cast<uint8_t>(group >> (16 - 8 * k));
    // A group cut short by '=' is the last one; the '=' characters are still unread and are
    // counted by the loop below.
    if (taken < 4) break;
  }
  // Padding brings the byte count up to a multiple of three.
  int64_t padding = 0;
  for (;;) {
    SkipDataBlanks(p, &q);
    if (q >= p.end || p.text[q] != '=') break;
    ++padding;
    ++q;
  }
  // "QQ==" gives one byte and two '=' and passes; "QQ=" would give 1 + 1 = 2 and is refused.
  if ((count + padding) % 3 != 0) return kBadBase64Data;
  // The code goes on at a whole word, so an odd count leaves half a word, which is set to zero.
  if (count % 2 != 0) bytes[count] = 0;
  // The count is split over two words, low half first: 70000 is stored as 4464 and 1.
  p.code()[start + 1] = static_cast<int16_t>(count & 0xFFFF);
  p.code()[start + 2] = static_cast<int16_t>(count >> 16);
  p.codePosition() = static_cast<int>(start + 3 + (count + 1) / 2);
  p.pos = q;
  p.expectOperand = false;
  return kOk;
}

}  // namespace

// The integer class is looked for first because it decides how the digits are gathered: in 64-bit
// integer arithmetic, or as a double, which cannot hold every integer above 2^53.
int CompileNumber(ExpressionParser& p) {
  return HasIntegerClass(p) ? CompileIntegerLiteral(p) : CompileRealLiteral(p);
}

// Decodes the string straight into the code buffer behind a provisional opcode and length. Both
// are written again at the end, when the width and the number of characters are known. p.pos must
// be on the opening quote.
int CompileString(ExpressionParser& p) {
  const int start = p.codePosition();
  if (const int status = Emit(p, {OP_PUSH_BYTE_STRING, 0})) return status;
  bool wide = p.ctx->wideStringLiterals != 0;
  int n = 0;
  int q = p.pos + 1;
  for (;;) {
    if (q >= p.end) return kUnterminatedString;
    const char c = p.text[q];
    int character = 0;
    // A backslash that is the last character of the text is taken as itself, and the next round
    // then reports the string as unterminated.
    if (c == '\\' && q + 1 < p.end) {
      if (const int status = ReadEscape(p, &q, &character)) return status;
    } else if (static_cast<unsigned char>(c) >= 0x80 && p.ctx->charDecoder != nullptr) {
      uint16_t decoded = 0;
      const int before = q;
      const bool ok = p.ctx->charDecoder(reinterpret_cast<const unsigned char*>(p.text), &decoded,
                                         &q, p.end);
      if (q <= before) q = before + 1;  // a decoder that does not advance drops one byte
      // A character the decoder refuses is left out of the string. The line above guarantees that
      // q has moved on, so this cannot loop forever.
      if (!ok) continue;
      character = decoded;
    } else if (c == '\'') {
      // A doubled quote stands for one quote character, so 'it''s' holds four letters and one
      // quote.
      if (q + 1 < p.end && p.text[q + 1] == '\'') {
        character = '\'';
        q += 2;
      } else {
        ++q;
        break;
      }
    } else {
      character = static_cast<unsigned char>(c);
      ++q;
    }
    if (n >= kMaxLiteralLength) return kExprTooLarge;
    // Counts the character about to be stored: with n = 3 a byte string needs (3 + 2) / 2 = 2
    // words and a wide one 4.
    const int64_t needed = int64_t{start} + 2 + (wide ? n + 1 : (n + 2) / 2);
    if (needed > p.state.codeCapacity) return CodeBufferFull(p.state);
    int16_t* words = p.code() + start + 2;
    auto* bytes = reinterpret_cast<uint8_t*>(words);
    if (!wide && character > 255) {
      // The first character beyond a byte turns the string into 16-bit
      // storage: the bytes so far are widened in place, last first.
      if (int64_t{start} + 2 + n + 1 > p.state.codeCapacity) return CodeBufferFull(p.state);
      // Word i covers bytes 2i and 2i + 1, neither of which lies before byte i. Going down, each
      // write therefore touches only bytes that have already been read; going up would destroy the
      // ones still to come.
      for (int i = n - 1; i >= 0; --i) words[i] = bytes[i];
      wide = true;
    }
    if (wide) words[n] = static_cast<int16_t>(character);
    else bytes[n] = static_cast<uint8_t>(character);
    ++n;
  }
  int16_t* words = p.code() + start + 2;
  if (!wide && n % 2 != 0) reinterpret_cast<uint8_t*>(words)[n] = 0;
  p.code()[start] = static_cast<int16_t>(wide ? OP_PUSH_WORD_STRING : OP_PUSH_BYTE_STRING);
  p.code()[start + 1] = static_cast<int16_t>(n);
  // For 'abc' n is 3: a zero byte fills the second word and the code goes on at start + 4. In wide
  // storage each character has a word of its own.
  p.codePosition() = start + 2 + (wide ? n : (n + 1) / 2);
  p.pos = q;
  p.expectOperand = false;
  if (wide) return Notify(p, 52, 0, 1, reinterpret_cast<const char*>(words), 2 * n);
  return Notify(p, 51, 0, 1, reinterpret_cast<const char*>(words), n);
}

// Stores the text as it stands, with no escapes and no character decoding. In wide mode each byte
// becomes one word with a zero upper half, but the notification still passes the original bytes.
int EmitStringLiteral(ExpressionParser& p, const char* text, int length, bool notify) {
  if (length > kMaxLiteralLength) return kExprTooLarge;
  const int start = p.codePosition();
  if (p.ctx->wideStringLiterals) {
    if (int64_t{start} + length + 2 > p.state.codeCapacity) return CodeBufferFull(p.state);
    int16_t* out = p.code() + start;
    out[0] = OP_PUSH_WORD_STRING;
    out[1] = static_cast<int16_t>(length);
    for (int i = 0; i < length; ++i) out[2 + i] = static_cast<unsigned char>(text[i]);
    p.codePosition() = start + 2 + length;
  } else {
    if (int64_t{start} + (length + 1) / 2 + 2 > p.state.codeCapacity) return CodeBufferFull(p.state);
    int16_t* out = p.code() + start;
    out[0] = OP_PUSH_BYTE_STRING;
    out[1] = static_cast<int16_t>(length);
    auto* bytes = reinterpret_cast<uint8_t*>(out + 2);
    std::memcpy(bytes, text, length);
    if (length % 2 != 0) bytes[length] = 0;
    p.codePosition() = start + 2 + (length + 1) / 2;
  }
  return notify ? Notify(p, 51, 0, 1, text, length) : kOk;
}

// ReduceAnonymousFunction asks this about the last instruction of a body. Extension functions and
// calls by name count as multi-output without a look at the descriptor table.
bool IsMultiOutputCall(int opcode) {
  if (opcode >= kFirstExtensionOpcode || opcode == OP_CALL_BY_NAME || opcode == OP_CALL_FEVAL)
    return true;
  // The caller passes -1 when the body produced no code, so this has to come before the table is
  // indexed.
  if (opcode < 0) return false;
  const int32_t arity = OpcodeDescriptors()[opcode].arity;
  return arity != kNoArity && (arity & 15) != 1;
}

// False means that no block starts here and *status is untouched. True means that the block was
// dealt with, and *status then tells whether that succeeded.
bool CompileVerbatim(ExpressionParser& p, int* status) {
  InterpContext* ctx = p.ctx;
  // The length is bounded because a marker may fill its array without a closing NUL. An empty
  // opening marker turns verbatim blocks off.
  const int openLength = static_cast<int>(strnlen(ctx->verbatimOpen, kVerbatimMarkers));
  if (openLength == 0 || p.end - p.pos < openLength ||
      std::memcmp(p.text + p.pos, ctx->verbatimOpen, openLength) != 0)
    return false;
  const int start = p.pos + openLength;
  const int closeLength = static_cast<int>(strnlen(ctx->verbatimClose, kVerbatimMarkers));
  // With no closing marker, in the settings or in the text, the block runs to the end of the text.
  // Otherwise the first closing marker ends it, so blocks do not nest.
  int contentEnd = p.end;
  int next = p.end;
  for (int q = start; closeLength > 0 && q + closeLength <= p.end; ++q) {
    if (std::memcmp(p.text + q, ctx->verbatimClose, closeLength) == 0) {
      contentEnd = q;
      next = q + closeLength;
      break;
    }
  }
  const bool output = ctx->verbatimIsOutput != 0;
  const int length = contentEnd - start;
  if (length > kMaxLiteralLength) {
    *status = kExprTooLarge;
    return true;
  }
  const int at = p.codePosition();
  if (int64_t{at} + (length + 1) / 2 + 2 > p.state.codeCapacity) {
    *status = CodeBufferFull(p.state);
    return true;
  }
  int16_t* out = p.code() + at;
  out[0] = static_cast<int16_t>(output ? OP_PRINT_BYTES : OP_PUSH_BYTE_STRING);
  out[1] = static_cast<int16_t>(length);
  auto* bytes = reinterpret_cast<uint8_t*>(out + 2);
  std::memcpy(bytes, p.text + start, length);
  if (length % 2 != 0) bytes[length] = 0;
  p.codePosition() = at + 2 + (length + 1) / 2;
  // A printed block leaves no value behind, while a block used as a string leaves one.
  p.results = output ? 0 : 1;
  p.expectOperand = false;
  p.pos = next;
  *status = kOk;
  if (!output || p.pos >= p.end) return true;
  // A hook named "?" whose operator text follows takes the value of what
  // comes next (its text is stored after the "?" and its NUL).
  int index = 0;
  for (const ExtFunctionRecord* record = FindExtensionRecord(ctx, "?", nullptr, 0, &index);
       record != nullptr; record = FindExtensionRecord(ctx, "?", record, 0, &index)) {
    const char* hookText = record->name + 2;
    const int hookLength = static_cast<int>(strnlen(hookText, kRecordNameBytes - 2));
    if (hookLength == 0 || p.end - p.pos < hookLength ||
        std::memcmp(p.text + p.pos, hookText, hookLength) != 0)
      continue;
    *status = PushEntry(p, 7, kExprVerbatimHook, index);
    // The parser now stands after the hook's text and expects an operand, which belongs to the
    // entry just pushed. Only the first matching hook is used.
    p.pos += hookLength;
    p.expectOperand = true;
    break;
  }
  return true;
}

// '@(' parameters ')': the body that follows is compiled to check it and to
// find the variables it reads; ReduceAnonymousFunction replaces that code.
int OpenAnonymousFunction(ExpressionParser& p) {
  // The parameter list ends at the first ')' and may not contain '='. At least one character has
  // to follow it as the body.
  const int parameters = p.pos + 2;
  int close = parameters;
  while (close < p.end && p.text[close] != ')') {
    if (p.text[close] == '=') return kBadAnonFun;
    ++close;
  }
  if (close >= p.end || close + 1 >= p.end) return kBadAnonFun;
  // The start of the parameter text is kept as the entry's target; ReduceAnonymousFunction finds
  // the names and the beginning of the body again from it.
  if (const int status = PushEntry(p, kLevelAnonymous, kExprAnonymous, parameters)) return status;
  p.Top().colonMask = p.codePosition();  // where the body's code starts
  if (const int status = Notify(p, 64, 0, 0)) return status;
  p.pos = close + 1;
  p.expectOperand = true;
  return kOk;
}

// Appends the replacement behind the body's code and slides it down at the end, because the body's
// instructions are needed until the captured variables are found. With a captured, @(x)x+a becomes
// the strings "x+a" and "x", then "a" with its value joined by kOpStruct, then OP_INLINE.
int ReduceAnonymousFunction(ExpressionParser& p, const ExprStackEntry& e, bool firstReduced) {
  const int bodyCode = e.colonMask;
  const int bodyCodeEnd = p.codePosition();
  const int parameters = e.target;
  int close = parameters;
  while (close < p.end && p.text[close] != ')') ++close;
  int bodyEnd = p.pos;
  // Only blanks at the end are cut off; those after the ')' stay in the body text.
  while (bodyEnd > close + 1 && (p.text[bodyEnd - 1] == ' ' || p.text[bodyEnd - 1] == '\t'))
    --bodyEnd;
  // The body text and the parameters' names, as strings.
  if (const int status = EmitStringLiteral(p, p.text + close + 1, bodyEnd - (close + 1), false))
    return status;
  int parameterCount = 0;
  // An empty list makes no round and gives no parameters. Blanks around a name are kept as part of
  // it.
  for (int q = parameters; q < close;) {
    const int start = q;
    while (q < close && p.text[q] != ',') ++q;
    if (const int status = EmitStringLiteral(p, p.text + start, q - start, false)) return status;
    if (const int status = Notify(p, 107, 0, 1, p.text + start, q - start)) return status;
    ++parameterCount;
    if (q < close) ++q;
  }
  if (const int status = Notify(p, 33, 0, 0)) return status;
  // The variables of the enclosing function that the body reads, in order
  // of first appearance, become the captured values.
  int lastOpcode = -1;
  int captured = 0;
  const int16_t* code = p.code();
  // The scan stops at bodyCodeEnd, so the OP_LOAD instructions appended in this loop are not taken
  // for reads of the body.
  for (int at = bodyCode; at < bodyCodeEnd;) {
    const int opcode = static_cast<uint16_t>(code[at]);
    const int length = GetInstructionLength(code + at);
    // A length of zero or less would keep the walk from advancing.
    if (length <= 0) return kIllegal;
    lastOpcode = opcode;
    const int variable = length > 1 ? code[at + 1] : -1;
    at += length;
    if ((opcode != OP_LOAD && opcode != OP_PUSH_REFERENCE) || variable < 0) continue;
    bool seen = false;
    // at has already moved on, so at - length is where the current instruction starts, and only
    // earlier ones are compared. A variable read three times is captured once.
    for (int before = bodyCode; before < at - length && !seen;) {
      const int o = static_cast<uint16_t>(code[before]);
      seen = (o == OP_LOAD || o == OP_PUSH_REFERENCE) && code[before + 1] == variable;
      before += GetInstructionLength(code + before);
    }
    if (seen || variable >= p.state.variableCount || p.state.variableNames == nullptr) continue;
    const char* name = p.state.variableNames + kVariableNameBytes * variable;
    const int nameLength = StoredNameLength(name);
    // Names for which the lookup answers -2 are not captured.
    if (FindAnonymousParameter(p, name, nameLength, true) == -2) continue;
    if (const int status = EmitStringLiteral(p, name, nameLength, false)) return status;
    if (const int status = Notify(p, 107, 0, 1, name, nameLength)) return status;
    if (const int status = Emit(p, {OP_LOAD, variable})) return status;
    if (const int status = Notify(p, 118, 0, 1, name, nameLength)) return status;
    code = p.code();
    ++captured;
  }
  if (captured > 0) {
    if (const int status = Emit(p, {kOpStruct, 2 * captured})) return status;
  }
  // A body that is one call passes all the outputs asked of it through.
  const bool allOutputs = firstReduced && IsMultiOutputCall(lastOpcode);
  // The flag is an extra input after the captured values, and it is left out altogether when it
  // does not apply.
  if (allOutputs) {
    if (const int status = Emit(p, {kOpTrue, 0})) return status;
    const char one = 1;
    if (const int status = Notify(p, 48, 0, 1, &one, 1)) return status;
  }
  // The captured names and values reach OP_INLINE as one struct, but the notification below counts
  // them singly. Two parameters, three captured variables and the flag make 1 + 2 + 1 + 1 = 5
  // inputs here and 1 + 2 + 6 + 1 = 10 there.
  const int inputs = 1 + parameterCount + (captured > 0 ? 1 : 0) + (allOutputs ? 1 : 0);
  if (const int status = Emit(p, {OP_INLINE, inputs})) return status;
  if (const int status = NotifyCall(p, "$makeAnonFun",
                                    1 + parameterCount + 2 * captured + (allOutputs ? 1 : 0), 1))
    return status;
  // The new code takes the place of the body's.
  int16_t* words = p.code();
  const int length = p.codePosition() - bodyCodeEnd;
  // The two ranges may overlap, which memmove allows. The moved code holds no double operands, so
  // the shift cannot upset the alignment made by AlignForDouble.
  std::memmove(words + bodyCode, words + bodyCodeEnd, 2 * size_t(length));
  p.codePosition() = bodyCode + length;
  p.expectOperand = false;
  p.results = 1;  // the function value, whatever the body gives
  return kOk;
}

// Sorts out the three uses of '@' by the next character: '/' for inline data, '(' for an anonymous
// function, and a name for a function reference. The name has to follow directly.
int CompileAtSign(ExpressionParser& p) {
  if (p.pos + 1 >= p.end) return kBadFunRef;
  const char next = p.text[p.pos + 1];
  if (next == '/') return CompileInlineData(p);
  if (next == '(') return OpenAnonymousFunction(p);
  if (!IsNameStart(next))
    return RaiseCompileError(p.ctx, kBadFunRef, 0, static_cast<unsigned char>(next), nullptr);
  const int start = p.pos + 1;
  const int length = NameRunLength(p.text, p.end, start);
  if (const int status = EmitStringLiteral(p, p.text + start, length, true)) return status;
  // The name was just pushed as a string; the instruction adds the index of the library being
  // compiled.
  if (const int status = Emit(p, {OP_FUNCTION_REFERENCE, p.state.libraryIndex})) return status;
  p.pos = start + length;
  p.expectOperand = false;
  return NotifyCall(p, "$funref", 1, 1);
}

}  // namespace oxe
