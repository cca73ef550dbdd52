/*
 * Turns a run of code words into a text listing with one line per instruction: position, opcode,
 * name and operands. Disassemble walks the words, takes a name for each opcode, and has
 * ShowOperands append the operands to the one Listing that collects the whole text. The context
 * may be null; identifiers then appear as bare numbers and extension opcodes by their index. The
 * walk ends at the first instruction that reaches past the given count.
 */
#include "engine/code/disassemble.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "engine/extensions/extensions.h"
#include "engine/code/identifiers.h"
#include "engine/code/opcodes.h"

namespace oxe {
namespace {

// Counts source characters before escaping, so the shown text can be longer; for wide strings it
// limits 16-bit units, not bytes.
constexpr int kShownStringBytes = 60;

// Names of the instructions that are no builtin.
const char* InstructionName(int opcode) {
  // Null for an opcode not listed here sends OpcodeName on to its other sources.
  switch (opcode) {
    case 0: return "nop";
    case 1: return "push0";
    case 2: return "push1";
    case 15: return "pushw";
    case 16: return "pushiw";
    case 17: return "pushd";
    case 18: return "pushid";
    case 19: return "pushs";
    case 20: return "pushis";
    case 21: return "int8";
    case 22: return "int16";
    case 23: return "int32w";
    case 24: return "uint8";
    case 25: return "uint16";
    case 26: return "uint32w";
    case 27: return "int32";
    case 28: return "uint32";
    case 29: return "int64w";
    case 30: return "uint64w";
    case 31: return "int64";
    case 32: return "uint64";
    case 33: return "range";
    case 34: return "str";
    case 35: return "wstr";
    case 36: return "bytes";
    case 37: return "void";
    case 38: return "named";
    case 39: return "print";
    case 40: return "wprint";
    case 41: return "drop";
    case 42: return "dup";
    case 43: return "roll";
    case 66: return "empty";
    case 71: return "list";
    case 72: return "append";
    case 73: return "joinlist";
    case 94: return "declare";
    case 96: return "load";
    case 98: return "store";
    case 100: return "show";
    case 101: return "storeshow";
    case 102: return "showtop";
    case 103: return "incr";
    case 104: return "decr";
    case 105: return "clearvar";
    case 106: return "field";
    case 107: return "dynfield";
    case 108: return "index";
    case 109: return "bracestep";
    case 110: return "fieldstep";
    case 111: return "dynstep";
    case 112: return "beginning";
    case 113: return "endindex";
    case 114: return "matrixrow";
    case 115: return "matrixcol";
    case 116: return "ref";
    case 117: return "targetref";
    case 118: return "resolve";
    case 119: return "refindex";
    case 120: return "refstore";
    case 121: return "refassign";
    case 327: return "funref";
    case 330: return "jump";
    case 331: return "jumpif";
    case 332: return "jumpifnot";
    case 333: return "skip";
    case 334: return "case";
    case 335: return "forarray";
    case 336: return "forrange";
    case 337: return "makerange";
    case 338: return "rangelast";
    case 339: return "orelse";
    case 340: return "andthen";
    case 341: return "call";
    case 342: return "reserved";
    case 343: return "callfeval";
    case 344: return "return";
    case 345: return "endcode";
    case 351: return "lasterrorvalue";
    case 352: return "try";
    case 353: return "line";
    case 356: return "endtask";
    default: return nullptr;
  }
}

// True when the first operand word is a variable slot, shown as "v3". Opcode 94 belongs here too,
// but ShowOperands treats it earlier because it also has a flag word.
bool HasVariableOperand(int opcode) {
  return opcode == 94 || opcode == 96 || opcode == 98 || (opcode >= 100 && opcode <= 105) ||
         opcode == 116 || opcode == 117 || opcode == 237;
}

// Opcodes 337 and 338 lie between the jumps without being any. Opcode 352 is left out because its
// offset counts only when positive.
bool IsJump(int opcode) {
  return (opcode >= 330 && opcode <= 336) || opcode == 339 || opcode == 340;
}

class Listing {
 public:
  // snprintf returns the length the full text would have had, so a piece that overflows the buffer
  // is clipped to its first 159 characters, and a negative result adds nothing.
  void Append(const char* format, auto... args) {
    char text[160];
    const int n = std::snprintf(text, sizeof text, format, args...);
    if (n > 0) out_.append(text, n < static_cast<int>(sizeof text) ? n : sizeof text - 1);
  }
  // Anything outside printable ASCII is escaped, which keeps each instruction on one line. A
  // 75-byte string shows 60 bytes, then "...(75 bytes)" after the closing quote.
  void AppendQuoted(const unsigned char* bytes, int64_t length) {
    out_ += '"';
    for (int64_t i = 0; i < length && i < kShownStringBytes; ++i) {
      const unsigned char c = bytes[i];
      if (c == '"' || c == '\\') Append("\\%c", c);
      else if (c >= 32 && c < 127) out_ += static_cast<char>(c);
      else Append("\\x%02x", c);
    }
    out_ += '"';
    if (length > kShownStringBytes) Append("...(%" PRId64 " bytes)", length);
  }
  void AppendQuotedWide(const int16_t* chars, int64_t length) {
    out_ += '"';
    for (int64_t i = 0; i < length && i < kShownStringBytes; ++i) {
      const uint16_t c = static_cast<uint16_t>(chars[i]);
      if (c == '"' || c == '\\') Append("\\%c", c);
      else if (c >= 32 && c < 127) out_ += static_cast<char>(c);
      else Append("\\u%04x", c);
    }
    out_ += '"';
    if (length > kShownStringBytes) Append("...(%" PRId64 " characters)", length);
  }
  std::string& text() { return out_; }

 private:
  std::string out_;
};

// The name an opcode is shown under.
void OpcodeName(InterpContext* ctx, int opcode, char* name) {
  // The caller's buffer must hold 33 bytes. Clearing it first guarantees the terminator, since
  // strncpy writes none when a name fills all 32.
  std::memset(name, 0, 33);
  if (const char* own = InstructionName(opcode)) {
    std::strncpy(name, own, 32);
    return;
  }
  // Extension names come from the context, so without one only the index can be shown: the first
  // extension opcode gives "ext#0".
  if (opcode >= kFirstExtensionOpcode && ctx == nullptr) {
    std::snprintf(name, 33, "ext#%d", opcode - kFirstExtensionOpcode);
    return;
  }
  GetOpcodeName(ctx, opcode, false, name);
  if (name[0] == '\0') std::snprintf(name, 33, "op%d", opcode);
}

void ShowIdentifier(Listing& out, InterpContext* ctx, int id) {
  const char* text = nullptr;
  int length = 0;
  // The length bounds the printing, so the text need not end in a zero byte.
  if (ctx != nullptr && GetIdentifierText(ctx, id, &text, &length) == 0)
    out.Append("%d (%.*s)", id, length, text);
  else
    out.Append("%d", id);
}

void ShowCounts(Listing& out, const int16_t* operands, const OpcodeDescriptor& d) {
  // The arity holds inputs above its low four bits and outputs in them. Input counts come first
  // among the operands, so the output count is word 1 when both are operands and word 0 when it
  // stands alone.
  const bool in = (d.arity >> 4) == kCountFromOperand, outCount = (d.arity & 15) == kCountFromOperand;
  if (in) out.Append("%d in", operands[0]);
  if (outCount) out.Append("%s%d out", in ? ", " : "", operands[in ? 1 : 0]);
}

void ShowOperands(Listing& out, InterpContext* ctx, int at, int opcode, const int16_t* w, int length) {
  // Must come before the descriptor lookup, whose table covers core opcodes only.
  if (opcode >= kFirstExtensionOpcode) {
    out.Append("%d in, %d out", w[0], w[1]);
    return;
  }
  const OpcodeDescriptor& d = OpcodeDescriptors()[opcode];
  if (IsJump(opcode)) {
    // Offsets count from the end of the instruction: a two-word jump at 10 with offset -6 shows
    // "-> 6".
    out.Append("-> %d", at + length + w[0]);
    return;
  }
  switch (opcode) {
    case 352:
      // Zero or a negative offset names no handler, so no target is worked out for it.
      if (w[0] > 0) out.Append("-> %d, keep %d", at + length + w[0], w[1]);
      else out.Append("off, keep %d", w[1]);
      return;
    case 94:
      out.Append("v%d %s", w[0], w[1] ? "persistent" : "global");
      return;
    case 341:
      ShowIdentifier(out, ctx, w[0]);
      out.Append(", %d in, %d out", w[1], w[2]);
      return;
    case 38:
    case 106:
      ShowIdentifier(out, ctx, w[0]);
      return;
    case 110:
      out.Append("%d, mask %d, ", w[0], w[1]);
      ShowIdentifier(out, ctx, w[2]);
      return;
    case 353:
      out.Append("function %d, line %d", w[0], w[1]);
      return;
    default:
      break;
  }
  if (HasVariableOperand(opcode)) {
    out.Append("v%d", w[0]);
    return;
  }
  switch (d.operandKind) {
    case OPERANDS_NONE: return;
    case OPERANDS_WORDS:
      // A builtin whose counts are both fixed gets no operand text at all.
      if (d.arity != kNoArity && FindBuiltinByOpcode(opcode) != nullptr) {
        ShowCounts(out, w, d);
        return;
      }
      for (int i = 0; i < d.operandCount; ++i) out.Append("%s%d", i ? ", " : "", w[i]);
      return;
    case OPERANDS_VALUES32:
    case OPERANDS_INT32: {
      int32_t x;
      // Operands are aligned to 16-bit words only, so wider values are copied out rather than read
      // through a cast pointer.
      std::memcpy(&x, w, 4);
      // The same bits read differently by opcode: all ones is 4294967295 for opcode 28 and -1 for
      // the others.
      if (opcode == 28) out.Append("%" PRIu32, static_cast<uint32_t>(x));
      else out.Append("%" PRId32, x);
      return;
    }
    case OPERANDS_INT64: {
      int64_t x;
      std::memcpy(&x, w, 8);
      if (opcode == 32) out.Append("%" PRIu64, static_cast<uint64_t>(x));
      else out.Append("%" PRId64, x);
      return;
    }
    case OPERANDS_DOUBLE: {
      double x;
      std::memcpy(&x, w, 8);
      // Seventeen significant digits are enough to read back exactly the same double.
      out.Append("%.17g", x);
      return;
    }
    case OPERANDS_BYTE_STRING:
      out.AppendQuoted(reinterpret_cast<const unsigned char*>(w + 1), Unsigned(w[0]));
      return;
    case OPERANDS_WORD_STRING:
      out.AppendQuotedWide(w + 1, Unsigned(w[0]));
      return;
    case OPERANDS_LONG_STRING:
      // The low length word comes first: words 5 and 1 mean 5 + 65536 = 65541 bytes, and the text
      // starts after both.
      out.AppendQuoted(reinterpret_cast<const unsigned char*>(w + 2),
                       int64_t{Unsigned(w[0])} + 65536 * int64_t{Unsigned(w[1])});
      return;
    default:
      return;
  }
}

}  // namespace

std::string Disassemble(const int16_t* code, int count, InterpContext* ctx) {
  Listing out;
  int at = 0;
  while (at < count) {
    const int opcode = Unsigned(code[at]);
    const int remaining = count - at;
    // The length words of a string must be there before the length is read.
    int needed = 1;
    if (opcode < kCoreOpcodeCount) {
      const int kind = OpcodeDescriptors()[opcode].operandKind;
      needed = kind == OPERANDS_LONG_STRING ? 3 : kind >= OPERANDS_BYTE_STRING ? 2 : 1;
    }
    // When the length words themselves are missing, the needed count stands in for the length. It
    // exceeds what remains, so the branch below ends the listing: a long string with two words
    // left reports "2 of 3 words".
    const int length = needed <= remaining ? GetInstructionLength(code + at) : needed;
    char name[33];
    OpcodeName(ctx, opcode, name);
    out.Append("%5d  %3d %-12s ", at, opcode, name);
    // This test has to precede ShowOperands, which reads operand words without any bounds check of
    // its own.
    if (length > remaining) {
      out.Append("<cut short: %d of %d words>\n", remaining, length);
      break;
    }
    // Refers to the listing's own buffer, so it includes what ShowOperands appends. The name
    // column ends in padding, which is trimmed when an instruction shows no operands.
    std::string& text = out.text();
    ShowOperands(out, ctx, at, opcode, code + at + 1, length);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    text += '\n';
    at += length;
  }
  return out.text();
}

}  // namespace oxe
