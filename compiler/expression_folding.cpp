// Constant folding over the code of one freshly compiled expression: a
// literal followed by a unary operation on it becomes one literal ('-5' runs
// as the literal -5, 'uint8(-1)' as 255). Up to the first jump the code is
// compacted; from there on every fold keeps its length so that jump offsets
// stay valid. A fold never swallows the target of a jump: in '-(c ? 5 : 6)'
// the negation is where the then-branch lands and stays a call.

#include <cmath>
#include <cstring>

#include "compiler/expression.h"
#include "engine/code/opcodes.h"

namespace oxe {
namespace {

constexpr int kUplus = 126;
constexpr int kUminus = 127;
constexpr int kConj = 128;
constexpr int kImag = 131;
constexpr int kAbs = 132;
constexpr int kSign = 134;
constexpr int kExp = 153;
constexpr int kSin = 160;
constexpr int kCos = 161;
constexpr int kTan = 162;
constexpr int kAtan = 174;
constexpr int kSqrt = 186;
constexpr int kDouble = 215;

bool IsJump(int opcode) {
  return opcode == OP_JUMP || opcode == OP_JUMP_IF_FALSE || opcode == OP_OR_ELSE ||
         opcode == OP_AND_THEN;
}

bool IsDoubleLiteral(int opcode) {
  return opcode >= OP_PUSH_DOUBLE && opcode <= OP_PUSH_IMAGINARY_SINGLE;
}

// The integer literal that a conversion of a small constant compiles to.
int IntegerLiteralOf(int conversion) {
  switch (conversion) {
    case 217: return OP_PUSH_INT8;
    case 218: return OP_PUSH_INT16;
    case 219: return OP_PUSH_INT32_WORD;
    case 220: return OP_PUSH_UINT8;
    case 221: return OP_PUSH_UINT16;
    case 222: return OP_PUSH_UINT32_WORD;
    case 223: return OP_PUSH_INT64_WORD;
    case 224: return OP_PUSH_UINT64_WORD;
    default: return -1;
  }
}

double ReadDouble(const int16_t* words) {
  double d;
  std::memcpy(&d, words, sizeof d);
  return d;
}

// The folded replacement of one sequence: up to five words, a double
// literal's value kept apart.
struct Folded {
  int words[5];
  int length = 0;
  bool isDouble = false;  // words[0] is 17 or 18, `value` its operand
  double value = 0;
};

Folded Words(std::initializer_list<int> words) {
  Folded f;
  for (const int w : words) f.words[f.length++] = w;
  return f;
}
Folded DoubleLiteral(int opcode, double value) {
  Folded f;
  f.words[0] = opcode;
  f.length = 5;
  f.isDouble = true;
  f.value = value;
  return f;
}

double ApplyElementary(int opcode, double d) {
  switch (opcode) {
    case kAbs: return std::fabs(d);
    case kExp: return d == INFINITY ? INFINITY : std::exp(d);
    case kSin: return std::sin(d);
    case kCos: return std::cos(d);
    case kTan: return std::tan(d);
    default: return std::atan(d);
  }
}

// Tries the patterns at `at` (an instruction boundary before `end`); the
// first that applies gives the replacement and the words it consumes.
bool MatchPattern(const int16_t* code, int at, int end, bool compacting, Folded* out,
                  int* consumed) {
  const int first = code[at];
  const int firstLength = GetInstructionLength(code + at);
  const int second = at + firstLength;
  if (second >= end) return false;
  const int op2 = code[second];
  const int secondLength = GetInstructionLength(code + second);
  *consumed = firstLength + secondLength;

  if ((first == kUminus || first == kUplus) && (op2 == kUminus || op2 == kUplus)) {
    *out = Words({first == op2 ? kUplus : kUminus});
    return true;
  }
  if (first == OP_PUSH_ONE && op2 == kUminus) {
    *out = Words({OP_PUSH_WORD, -1});
    return true;
  }
  if ((first == OP_PUSH_ZERO || first == OP_PUSH_ONE) && IntegerLiteralOf(op2) >= 0) {
    *out = Words({IntegerLiteralOf(op2), first == OP_PUSH_ONE ? 1 : 0});
    return true;
  }
  if (first == OP_PUSH_WORD) {
    const int n = code[at + 1];
    if (IntegerLiteralOf(op2) >= 0) {
      int value = n;
      if (op2 == 217) value = static_cast<int8_t>(n & 0xFF);
      if (op2 == 220) value = n & 0xFF;
      *out = Words({IntegerLiteralOf(op2), value});
      return true;
    }
    if (n == -1 && op2 == kSqrt) {
      *out = Words({OP_IMAGINARY_UNIT});
      return true;
    }
    if (op2 == kUplus || op2 == kDouble) {
      *out = Words({OP_PUSH_WORD, n});
      return true;
    }
    if (op2 == kUminus && n != INT16_MIN) {
      *out = Words({OP_PUSH_WORD, -n});
      return true;
    }
    if (op2 == kAbs && n != INT16_MIN) {
      *out = Words({OP_PUSH_WORD, n < 0 ? -n : n});
      return true;
    }
    if (op2 == kSign) {
      *out = Words({OP_PUSH_WORD, (n > 0) - (n < 0)});
      return true;
    }
    if (op2 == OP_IMAGINARY_UNIT) {
      const int third = second + secondLength;
      if (third < end && code[third] == OP_MTIMES) {
        *out = Words({OP_PUSH_IMAGINARY_WORD, n});
        *consumed += GetInstructionLength(code + third);
        return true;
      }
    }
    return false;
  }
  if (first == OP_PUSH_IMAGINARY_WORD && op2 == kUminus && code[at + 1] != INT16_MIN) {
    *out = Words({OP_PUSH_IMAGINARY_WORD, -code[at + 1]});
    return true;
  }
  if (first == OP_PUSH_DOUBLE) {
    const double d = ReadDouble(code + at + 1);
    switch (op2) {
      case kUminus: *out = DoubleLiteral(OP_PUSH_DOUBLE, -d); return true;
      case kConj: case OP_REAL: *out = DoubleLiteral(OP_PUSH_DOUBLE, d); return true;
      case kImag: *out = Words({OP_PUSH_ZERO}); return true;
      case kSign:
        *out = d > 0 ? Words({OP_PUSH_ONE}) : d == 0 ? Words({OP_PUSH_ZERO}) : Words({OP_PUSH_WORD, -1});
        return true;
      case kAbs: case kExp: case kSin: case kCos: case kTan: case kAtan:
        *out = DoubleLiteral(OP_PUSH_DOUBLE, ApplyElementary(op2, d));
        return true;
      default:
        return false;
    }
  }
  if (first == OP_PUSH_IMAGINARY_DOUBLE && op2 == kUminus && compacting) {
    *out = DoubleLiteral(OP_PUSH_IMAGINARY_DOUBLE, -ReadDouble(code + at + 1));
    return true;
  }
  if (first == OP_IMAGINARY_UNIT && op2 == OP_PUSH_WORD) {
    const int third = second + secondLength;
    if (third < end && code[third] == OP_MTIMES) {
      *out = Words({OP_PUSH_IMAGINARY_WORD, code[second + 1]});
      *consumed += GetInstructionLength(code + third);
      return true;
    }
  }
  return false;
}

// True when a jump written in [from, to) lands strictly inside the
// sequence that starts at read position `at` and is `length` words long;
// `shift` converts written positions into read positions.
bool JumpLandsInside(const int16_t* code, int from, int to, int shift, int at, int length) {
  for (int w = from; w < to; w += GetInstructionLength(code + w)) {
    if (!IsJump(code[w])) continue;
    const int target = w + 2 + code[w + 1] + shift;
    if (target > at && target < at + length) return true;
  }
  return false;
}

class FoldingPass {
 public:
  FoldingPass(int16_t* code, int start, int end, bool compacting)
      : code_(code), read_(start), write_(start), end_(end), compacting_(compacting),
        preservedFrom_(start) {}

  // Answers whether anything was folded; *end receives the new end.
  bool Run(int* end) {
    bool folded = false;
    while (read_ < end_) {
      const int opcode = code_[read_];
      if (compacting_ && opcode == OP_NOP) {
        ++read_;
        continue;
      }
      if (compacting_ && IsJump(opcode)) {
        // From here on the code keeps its place modulo 4 words, so that
        // double literals stay aligned and jump offsets stay valid.
        while ((read_ - write_) % 4 != 0) code_[write_++] = OP_NOP;
        compacting_ = false;
        preservedFrom_ = write_;
      }
      Folded result;
      int consumed = 0;
      if (MatchPattern(code_, read_, end_, compacting_, &result, &consumed) &&
          (compacting_ ||
           !JumpLandsInside(code_, preservedFrom_, write_, read_ - write_, read_, consumed))) {
        WriteFolded(result, consumed);
        folded = true;
        continue;
      }
      CopyInstruction();
    }
    *end = write_;
    return folded;
  }

 private:
  // Pads so that the double after the next opcode lies on an 8-byte
  // boundary, never into words not read yet.
  void Align() {
    while ((write_ + 1) % 4 != 0 && write_ < read_) code_[write_++] = OP_NOP;
  }

  void WriteFolded(const Folded& result, int consumed) {
    const int origin = write_;
    if (compacting_ && result.isDouble) Align();
    const int at = write_;
    for (int i = 0; i < result.length; ++i) code_[write_++] = static_cast<int16_t>(result.words[i]);
    if (result.isDouble) std::memcpy(code_ + at + 1, &result.value, sizeof result.value);
    read_ += consumed;
    if (!compacting_) {
      // Same length as what it replaces: the rest becomes no-operations.
      while (write_ < origin + consumed) code_[write_++] = OP_NOP;
    }
  }

  void CopyInstruction() {
    const int length = GetInstructionLength(code_ + read_);
    if (compacting_ && IsDoubleLiteral(code_[read_])) Align();
    if (write_ != read_) std::memmove(code_ + write_, code_ + read_, 2 * static_cast<size_t>(length));
    write_ += length;
    read_ += length;
  }

  int16_t* code_;
  int read_;
  int write_;
  int end_;
  bool compacting_;
  int preservedFrom_;  // first written word of the length-preserving part
};

// True for an instruction that some pattern above takes as its second (or,
// for the imaginary unit, as either), and for a no-operation, which the
// first pass drops: code without any of them comes out of a pass unchanged.
bool MayChange(int opcode) {
  switch (opcode) {
    case OP_NOP: case kUminus: case kUplus: case kSqrt: case kDouble: case kAbs: case kSign:
    case OP_IMAGINARY_UNIT: case kConj: case OP_REAL: case kImag: case kExp: case kSin:
    case kCos: case kTan: case kAtan:
      return true;
    default:
      return IntegerLiteralOf(opcode) >= 0;
  }
}

}  // namespace

void FoldConstants(int16_t* code, int start, int* codePosition) {
  // Most expressions hold nothing to fold: one walk over them says so.
  bool any = false;
  for (int at = start; at < *codePosition && !any; at += GetInstructionLength(code + at))
    any = MayChange(code[at]);
  if (!any) return;
  bool compacting = true;
  for (;;) {
    FoldingPass pass(code, start, *codePosition, compacting);
    const bool folded = pass.Run(codePosition);
    // Only the first pass compacts; later passes keep every length.
    compacting = false;
    if (!folded) return;
  }
}

}  // namespace oxe
