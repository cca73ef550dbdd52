// The loop of the virtual machine on arbitrary code made of the instructions
// of scalar loops (literals, loads and stores of the workspace's variables,
// the operators and comparisons done in place, jumps, range steps, line
// markers), with operands of every kind: variables that are scalars, rows,
// text or none, jumps in and out of the code, and a jump back at the end;
// and on loops as the compiler writes them, whose statements also read and
// write elements of matrices and fields of a structure, read ranges of
// elements of matrices, elements of a structure's fields and elements of a
// list and a cell array, by subscripts that may fall outside, call the function values two variables hold (with the
// count of arguments they take or another, and stored over by the loop),
// append to a vector (at its end and by joining, beside and below, with
// operands that call builtins among them), a text (joining pieces that
// sprintf makes among them), a field of a structure, a list, a cell array
// and a structure array (an element by two subscripts now and then, and a
// structure joined to the structure array) and write elements of the last
// three in place, delete the end of the list
// and the cell array, call the builtins max, mod, .^ and sqrt (and abs, sign,
// floor, round, sin, exp and atan, which the loop and the scalar tier
// compute in place on a real scalar and the loop over each element of a
// small real array, and numel,
// length, isempty and size of variables that are no scalars, which it
// answers from their values) and an extension record that now and then
// stores into the variables or fails, and call user functions: plain ones
// the loop calls and returns from on its own (some calling builtins, and a
// plain function, between the call and the return, some giving back a
// value in a block, handed to the store after the call), and ones that need
// more of their frame (two outputs, varargin, globals, a try block catching
// an error raised further down, an error nobody catches, recursion deeper
// than the loop remembers its callers), and ones that call code values,
// directly and per cell; and scalar functions, whose calls run without
// frames: nested, recursive, deeper than a frameless call goes, with an
// output some paths leave unset or a local read before it is set, one
// testing its value with isnan, isinf and isfinite into a flag. Each
// program runs three times in a fresh engine: its loops replayed
// as decoded runs and its scalar functions' calls without frames, one
// instruction at a time with the fast paths, and through the general path
// alone. Whatever the code, nothing may reach outside the code or the
// stacks, and all must end alike: the same status (a program still running
// at the break poll the input chooses is halted there), the host asked as
// often, the same line noted in the frame and the same variables, byte for
// byte.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/eval.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/code/identifiers.h"
#include "engine/code/opcodes.h"
#include "engine/values/push.h"
#include "engine/vm/scalar_calls.h"
#include "engine/vm/scalar_runs.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/variables.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"
#include "engine/vm/vm_calls.h"
#include "fuzz/value_bytes.h"
#include "library/builtin_library.h"

namespace {

using namespace oxe;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The workspace's slots: "ans" first (the command line makes it the first
// variable), then a..h, t, x, s, l, m, n, o, r, made by the command line
// below in that order; the setting checks that they lie there.
constexpr int kFirstVariable = 1;
constexpr char kWorkspaceNames[] = "abcdefghtxslmnor";
constexpr int kVariables = kFirstVariable + 16;
constexpr int kMaxOpcode = 285, kSqrtOpcode = 186;  // the builtins max and sqrt
constexpr int kModOpcode = 259;  // mod, whose counts the opcode fixes
constexpr int kSumOpcode = 189;  // sum, its count of inputs its operand
constexpr int kSprintfOpcode = 47;
constexpr int kAndOpcode = 278, kOrOpcode = 279, kNotOpcode = 281;  // &, | and ~
constexpr int kTrueOpcode = 13, kFalseOpcode = 14;  // asked without an input: one operand, 0
constexpr int kMpowerOpcode = 265, kPowerOpcode = 266;  // ^ and .^
// Builtins of one value that the loop computes in place on a real scalar:
// abs, sign, floor, round, sin, exp and atan; and isfinite, isinf and isnan,
// whose answers are logicals.
constexpr int kInPlaceOpcodes[] = {132, 134, 149, 151, 160, 153, 174, 293, 294, 295};
// Builtins the loop answers from a variable's shape: numel, length, isempty,
// and size, asked one dimension.
constexpr int kShapeOpcodes[] = {79, 78, 290};
constexpr int kSizeOpcode = 77;
constexpr int kColonOpcode = 91;  // a:b, its count of inputs its operand
constexpr int kRow = kFirstVariable + 6;          // g, a row of four
constexpr int kMatrix = kFirstVariable + 7;       // h, 3-by-2
constexpr int kStructure = kFirstVariable + 8;    // t, fields p (a scalar) and q
constexpr int kVector = kFirstVariable + 9;       // x, [] growing
constexpr int kText = kFirstVariable + 10;        // s, 'ab'
constexpr int kList = kFirstVariable + 11;        // l, {1, 2}
constexpr int kValueOfOne = kFirstVariable + 12;  // m, @(v) v * 2 + 1
constexpr int kValueOfTwo = kFirstVariable + 13;  // n, @(v, w) v - w * 3
constexpr int kCellArray = kFirstVariable + 14;   // o, a 1-by-4 cell array: [], text, [] and a cell
constexpr int kStructArray = kFirstVariable + 15; // r, a 1-by-2 structure array, fields p and q
// The real scalars a..d.
constexpr int kScalars = 4;

// The extension record oddsum(x, y): x + y, except that for some x it
// first stores into a variable the loop may hold (a real scalar, a logical
// or a row) or fails; the same in every way of running a program.
int OddSum(InterpContext* ctx, int nargin, int, intptr_t) {
  double x = 0, y = 0;
  if (nargin != 2 || GetRealScalarArg(ctx, 1, &x) != kOk || GetRealScalarArg(ctx, 0, &y) != kOk) return kWrongType;
  DeleteValues(ctx, 0, 2);
  const int odd = std::isfinite(x) && std::fabs(x) < 1e6 ? static_cast<int>(std::fabs(x)) % 8 : 0;
  int status = kOk;
  switch (odd) {
    case 3:
      if ((status = PushRealScalar(ctx, x * y)) == kOk) status = StoreVariable(ctx, 1);
      break;
    case 5:
      if ((status = PushLogicalScalar(ctx, true)) == kOk) status = StoreVariable(ctx, 2);
      break;
    case 6: {
      double* re = nullptr;
      if ((status = PushMatrix(ctx, 1, 2, &re, nullptr)) == kOk) {
        re[0] = 1;
        re[1] = 2;
        status = StoreVariable(ctx, 0);
      }
      break;
    }
    case 7: return kWrongType;
    default: break;
  }
  return status != kOk ? status : PushRealScalar(ctx, x + y);
}
const ExtFunctionRecord kOddSumRecords[] = {
    {nullptr, 0, 0, "!fuzz", 0, 0, 0, 0}, {&OddSum, 0, 0, "oddsum", 2, 2, 1, 1}, {}};
constexpr int kOddSumOpcode = kFirstExtensionOpcode + 1;

// Identifiers the engine gave the functions and the field names.
struct Names {
  int inc = 0;
  int pair = 0;   // [a, b] = pair(x)
  int many = 0;   // n = many(varargin)
  int keep = 0;   // through globals
  int safe = 0;   // catches what risky raises
  int risky = 0;  // raises for x > 2 (a scalar function whose calls are abandoned there)
  int down = 0;   // recursion up to 80 deep, with frames (its first statement is none the scalar tier runs)
  int viaValue = 0;  // through code values, one with a saved value
  int perCell = 0;   // through cellfun
  int inCells = 0;   // scalar locals read and written every other way
  int viaBuiltins = 0;  // builtins between the plain call and its return
  int viaLibrary = 0;   // builtins no fast path computes (the loop knows its callers after them)
  int mixed = 0;        // a builtin, then a plain call, in a plain call
  int fib = 0;       // scalar functions: recursive
  int deep = 0;      // recursive, deeper than a frameless call goes
  int unset = 0;     // its output unset for some inputs
  int early = 0;     // a local read before it is set for some inputs
  int nest = 0;      // calls of scalar functions of two inputs, one given one (a default then),
                     // a statement the tier cannot run in a branch, a type test
  int inPlace = 0;   // builtins computed in place
  int echo = 0;      // gives back its argument (a row, a text, a list): the block its output holds
  int stack = 0;     // a matrix made afresh in a local, grown and given back
  int tail = 0;      // its last statement hands a local's block to its output
  int both = 0;      // its last statement copies its input, also its second output
  int tests = 0;     // a scalar function asking isnan, isinf and isfinite
  int sel = 0;       // reads elements, shape and a reduction of its input (a matrix a loop gives it
                     // is read where it lies)
  int p = 0;
  int q = 0;
};
Names gNames;

// The functions of one output and one input, for calls inside expressions.
int OneInOneOut(uint8_t b) {
  const int ids[] = {gNames.inc,   gNames.inPlace, gNames.keep,     gNames.safe,   gNames.risky,
                     gNames.down,  gNames.viaValue, gNames.perCell, gNames.inCells, gNames.fib,
                     gNames.deep,  gNames.unset, gNames.early,    gNames.nest,   gNames.fib,
                     gNames.viaBuiltins, gNames.mixed, gNames.echo, gNames.stack, gNames.tests,
                     gNames.tail,  gNames.both,    gNames.sel,     gNames.viaLibrary};
  return ids[b % (sizeof ids / sizeof ids[0])];
}

// The code: three bytes per instruction, an opcode chosen from those of
// scalar loops and its operands drawn small so that most of them mean
// something (a variable of the workspace, a jump to another instruction,
// now and then one outside the code). Jumps land on instructions only, so
// that nothing but these opcodes runs.
struct Program {
  std::vector<int16_t> words;
  std::vector<int> starts;   // each instruction's first word
  std::vector<int> targets;  // a jump's instruction, -1 none, -2 outside the code
};

Program Assemble(const uint8_t* data, size_t size) {
  static const int kOpcodes[] = {OP_NOP,    OP_PUSH_ZERO,  OP_PUSH_ONE,    OP_PUSH_WORD, OP_PUSH_DOUBLE,
                                 OP_LOAD,   OP_STORE,      OP_PLUS,        OP_MINUS,     OP_MTIMES,
                                 OP_TIMES,  OP_RDIVIDE,    OP_UMINUS,      OP_EQ,        OP_NE,
                                 OP_LT,     OP_GT,         OP_LE,          OP_GE,        OP_JUMP,
                                 OP_JUMP_IF_TRUE, OP_JUMP_IF_FALSE, OP_FOR_RANGE, OP_MAKE_RANGE, OP_LINE,
                                 OP_DROP,   OP_LOAD,       OP_STORE,       OP_JUMP,      OP_END_TASK,
                                 OP_MRDIVIDE, OP_MLDIVIDE};
  static const double kDoubles[] = {0.0, -0.0, 0.5, -1.5, 3.0, 1e300, NAN, INFINITY, -INFINITY, 1e-310};
  Program p;
  const int count = static_cast<int>(size / 3);
  for (int n = 0; n < count; ++n) {
    const uint8_t* in = data + 3 * n;
    const int opcode = kOpcodes[in[0] % (sizeof kOpcodes / sizeof kOpcodes[0])];
    p.starts.push_back(static_cast<int>(p.words.size()));
    p.targets.push_back(-1);
    p.words.push_back(static_cast<int16_t>(opcode));
    switch (opcode) {
      case OP_PUSH_WORD: p.words.push_back(static_cast<int16_t>(static_cast<int8_t>(in[1]) * 3)); break;
      case OP_PUSH_DOUBLE: {
        int16_t parts[4];
        const double x = kDoubles[in[2] % (sizeof kDoubles / sizeof kDoubles[0])];
        std::memcpy(parts, &x, sizeof x);
        p.words.insert(p.words.end(), parts, parts + 4);
        break;
      }
      case OP_LOAD:
      case OP_STORE: p.words.push_back(static_cast<int16_t>(in[1] % (kVariables + 2) - 1)); break;
      case OP_JUMP:
      case OP_JUMP_IF_TRUE:
      case OP_JUMP_IF_FALSE:
      case OP_FOR_RANGE: {
        // Mostly an instruction near this one; one in sixteen outside.
        const int to = n + static_cast<int8_t>(in[1]) / 8;
        p.targets.back() = (in[2] & 15) == 0 ? -2 : to < 0 ? 0 : to > count ? count : to;
        p.words.push_back(0);  // set below
        break;
      }
      case OP_MAKE_RANGE: p.words.push_back(static_cast<int16_t>(2 + (in[1] & 1))); break;
      case OP_LINE:
        p.words.push_back(-1);
        p.words.push_back(static_cast<int16_t>(in[1]));
        break;
      default: break;
    }
  }
  // A jump back to the instruction the first byte names makes a loop.
  if (count > 0) {
    p.starts.push_back(static_cast<int>(p.words.size()));
    p.targets.push_back(data[0] % count);
    p.words.push_back(OP_JUMP);
    p.words.push_back(0);
  }
  p.starts.push_back(static_cast<int>(p.words.size()));  // the closing instruction
  p.targets.push_back(-1);
  p.words.push_back(OP_END_TASK);
  for (size_t n = 0; n + 1 < p.starts.size(); ++n) {
    if (p.targets[n] == -1) continue;
    const int after = p.starts[n] + 2;
    const int target = p.targets[n] == -2 ? static_cast<int>(p.words.size()) + 3 : p.starts[p.targets[n]];
    p.words[p.starts[n] + 1] = static_cast<int16_t>(target - after);
  }
  return p;
}

// The other way to make code: a loop as the compiler writes one, a while
// loop or a for loop over a range, whose body is statements of scalar
// arithmetic on the variables (assignments of expression trees, a
// comparison leaving the loop, a line marker, now and then an instruction
// no run holds), so that most bodies are replayed.
class LoopWriter {
 public:
  LoopWriter(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  Program Write() {
    const bool forLoop = Byte() & 1;
    for (int n = Byte() % 3; n > 0; --n) Assignment();
    int head = 0;
    if (forLoop) {
      Constant();
      Constant();
      Op(OP_MAKE_RANGE, {2});
      head = Here();
      Jump(OP_FOR_RANGE, kExit);
      Op(OP_STORE, {Variable()});
    } else {
      head = Here();
    }
    Statements(1 + Byte() % 6, 2);
    Jump(OP_JUMP, head);
    const int exit = Here();
    if (forLoop) Op(OP_DROP);
    Op(OP_END_TASK);
    for (size_t n = 0; n < p_.targets.size(); ++n) {
      if (p_.targets[n] == -1) continue;
      const int target = p_.targets[n] == kExit ? exit : p_.targets[n];
      p_.targets[n] = target;
      p_.words[p_.starts[n] + 1] = static_cast<int16_t>(p_.starts[target] - (p_.starts[n] + 2));
    }
    return p_;
  }

 private:
  static constexpr int kExit = -3;
  static constexpr int kComparisons[6] = {OP_EQ, OP_NE, OP_LT, OP_GT, OP_LE, OP_GE};

  void Statements(int count, int depth) {
    for (int n = count; n > 0; --n) {
      switch (Byte() % 16) {
        case 10:
          // h(i, j) = v, g(i) = v
          Expression(2);
          Subscripted(OP_PUSH_TARGET_REFERENCE);
          break;
        case 11: {
          // x(end+1) = v, or x(1, end+1) = v
          Expression(2);
          Op(OP_PUSH_TARGET_REFERENCE, {kVector});
          const bool two = Byte() & 1;
          if (two) {
            Op(OP_PUSH_ONE);
            Op(OP_INDEX_END, {1, 2, 2});
            Op(OP_PUSH_ONE);
            Op(OP_PLUS);
          } else {
            EndPlusOne();
          }
          Op(OP_ASSIGN_INDEXED_REFERENCE, {two ? 2 : 1, 0});
          break;
        }
        case 12:
          // t.p = v, t.q = v
          Expression(2);
          Op(OP_PUSH_TARGET_REFERENCE, {kStructure});
          Op(OP_READ_FIELD, {Byte() & 1 ? gNames.q : gNames.p});
          Op(OP_STORE_THROUGH_REFERENCE);
          break;
        case 13: {
          // s = [s 'z' ...] and s = [s sprintf('%d', e) ...], x = [x v ...]
          // and x = [x; v ...] (each v a variable, a literal number, a small
          // expression, which the join computes when it can, or a call of
          // max, sqrt or the extension record, which run before the join;
          // the operands of a join below are joined beside first, as the
          // compiler writes it), the same on the matrix h below and on t.p
          // or t.q; o = [o {v}], or r = [r t]
          const int kind = Byte();
          const bool text = kind & 1;
          const bool below = !text && (kind & 6) == 6;
          const bool field = !text && (kind & 8);
          const bool boxed = !text && !below && !field && (kind & 32);
          const int name = kind & 16 ? gNames.q : gNames.p;
          const int joined = text    ? kText
                             : field ? kStructure
                             : boxed ? kCellArray
                             : below && (kind & 32) ? kMatrix
                                                    : kVector;
          if (boxed && (Byte() & 1)) {
            // r = [r t]: the structure joined as the structure array's next
            // element (its fields are the array's, in their order)
            Op(OP_LOAD, {kStructArray});
            Op(OP_LOAD, {kStructure});
            Op(OP_HORZCAT, {2});
            Op(OP_STORE, {kStructArray});
            break;
          }
          const int operands = boxed ? 1 : 1 + (kind >> 6);
          if (field) {
            Op(OP_PUSH_REFERENCE, {joined});
            Op(OP_READ_FIELD, {name});
            Op(OP_RESOLVE_REFERENCE);
          } else {
            Op(OP_LOAD, {joined});
          }
          if (below) Op(OP_HORZCAT, {1});
          for (int i = 0; i < operands; ++i) {
            const int operand = Byte();
            if (text && (operand & 1)) {
              Op(OP_PUSH_BYTE_STRING, {2, '%' | 'd' << 8});
              Expression(1);
              Op(kSprintfOpcode, {2});
            } else if (text) {
              Op(OP_PUSH_BYTE_STRING, {1, 'z'});
            } else if ((operand & 12) == 12) {
              Expression(1);
              Expression(1);
              Op(operand & 16 ? kMaxOpcode : kOddSumOpcode, {2, 1});
            } else if ((operand & 12) == 8) {
              Expression(1);
              Op(kSqrtOpcode);
            } else if (operand & 1) Op(OP_LOAD, {Variable()});
            else if (operand & 2) Expression(1);
            else Constant();
          }
          if (boxed) Op(OP_LIST_LITERAL, {1});
          if (below) {
            Op(OP_HORZCAT, {operands});
            Op(OP_VERTCAT, {2});
          } else {
            Op(OP_HORZCAT, {operands + 1});
          }
          if (field) {
            Op(OP_PUSH_TARGET_REFERENCE, {joined});
            Op(OP_READ_FIELD, {name});
            Op(OP_STORE_THROUGH_REFERENCE);
          } else {
            Op(OP_STORE, {joined});
          }
          break;
        }
        case 14: {
          // l{end+1} = v, l{i} = v, and the same on the cell array o, whose
          // elements are also given as cells of one: o(i) = {v}, and rows:
          // o(i, :) = {...}; one time in four instead l(end) = [] or
          // l(i:end) = [], the same on o
          const int kind = Byte();
          const bool cellArray = kind & 1;
          if ((kind & 6) == 6) {
            Op(OP_EMPTY_MATRIX);
            Op(OP_PUSH_TARGET_REFERENCE, {cellArray ? kCellArray : kList});
            if (Byte() & 1) {
              Subscript();
              Op(OP_INDEX_END, {1, 1, 1});
              Op(OP_MAKE_RANGE, {2});
            } else {
              Op(OP_INDEX_END, {0, 1, 1});
            }
            Op(OP_ASSIGN_INDEXED_REFERENCE, {1, 0});
            break;
          }
          if (cellArray && (kind & 8)) {
            // o(end+1, :) = {v, w, x, y} or o(i, :) = {...}: a row of the
            // cell array's four columns (or of two, which it refuses)
            const int count = kind & 16 ? 2 : 4;
            for (int i = 0; i < count; ++i) Expression(1);
            Op(OP_LIST_LITERAL, {count});
            Op(OP_PUSH_TARGET_REFERENCE, {kCellArray});
            if (Byte() & 1) {
              Op(OP_INDEX_END, {0, 1, 2});
              Op(OP_PUSH_ONE);
              Op(OP_PLUS);
            } else {
              Subscript();
            }
            Op(OP_ASSIGN_INDEXED_REFERENCE, {2, 2});
            break;
          }
          // (one time in four by two subscripts, one of them 1)
          const bool boxed = cellArray && (Byte() & 1);
          Expression(2);
          if (boxed) Op(OP_LIST_LITERAL, {1});
          Op(OP_PUSH_TARGET_REFERENCE, {cellArray ? kCellArray : kList});
          const int subscripts = OneOrTwoSubscripts();
          if (boxed) {
            Op(OP_ASSIGN_INDEXED_REFERENCE, {subscripts, 0});
          } else {
            Op(OP_STEP_BRACE, {subscripts, 0});
            Op(OP_STORE_THROUGH_REFERENCE);
          }
          // now and then, r(i).p = v or r(end+1).q = v on the structure array
          if ((Byte() & 3) == 0) {
            Expression(2);
            Op(OP_PUSH_TARGET_REFERENCE, {kStructArray});
            const int count = OneOrTwoSubscripts();
            Op(OP_STEP_PAREN_FIELD, {count, 0, Byte() & 1 ? gNames.q : gNames.p});
            Op(OP_STORE_THROUGH_REFERENCE);
          }
          break;
        }
        case 15:
          switch (const int call = Byte() % 7; call) {
            case 4:
            case 6:
              // v = max(v, w) or v = mod(v, w), v = oddsum(v, w): builtin
              // calls and an extension call, steps of a scalar run
              Expression(1);
              if (call == 4 && (Byte() & 7) == 7) {
                // or v = max(x) and v = sum(x) of the vector, the matrix or
                // a variable, reduced where they lie
                const int reduced = Byte();
                Op(OP_LOAD, {reduced & 1 ? kVector : reduced & 2 ? kMatrix : Variable()});
                Op(reduced & 4 ? kMaxOpcode : kSumOpcode, reduced & 4 ? std::initializer_list<int>{1, 1}
                                                                      : std::initializer_list<int>{1});
                Op(OP_PLUS);
                Op(OP_STORE, {Variable()});
                break;
              }
              // (now and then max(v, g), mod(v, h) or v .^ x with the
              // row, the matrix or the vector second: element by element)
              if (const int over = Byte(); call == 4 && (over & 3) == 0)
                Op(OP_LOAD, {over & 4 ? kRow : over & 8 ? kMatrix : kVector});
              else
                Expression(1);
              if (const int which = Byte(); call == 4 && (which & 1) != 0)
                Op(which & 2 ? kPowerOpcode : kModOpcode);
              else
                Op(call == 4 ? kMaxOpcode : kOddSumOpcode, {2, 1});
              Op(OP_STORE, {Variable()});
              break;
            case 5: {
              // v = sqrt(v), complex for a negative v; or v = abs(v) and the
              // like, done in place on a real scalar; now and then the same
              // of the row, the matrix or the vector, over each element
              if (const int over = Byte(); (over & 3) == 0)
                Op(OP_LOAD, {over & 4 ? kRow : over & 8 ? kMatrix : kVector});
              else
                Expression(2);
              const int which = Byte() % (std::size(kInPlaceOpcodes) + 1);
              Op(which == 0 ? kSqrtOpcode : kInPlaceOpcodes[which - 1]);
              Op(OP_STORE, {Variable()});
              break;
            }
            case 0:
              // [v, w] = pair(v), or both(v), whose second output is its input
              Expression(2);
              Op(OP_CALL_BY_NAME, {Byte() % 2 == 0 ? gNames.pair : gNames.both, 1, 2});
              Op(OP_STORE, {Variable()});
              Op(OP_STORE, {Variable()});
              break;
            case 1:
              // v = many(v, w)
              Expression(1);
              Expression(1);
              Op(OP_CALL_BY_NAME, {gNames.many, 2, 1});
              Op(OP_STORE, {Variable()});
              break;
            default:
              // v = f(v)
              Expression(2);
              Op(OP_CALL_BY_NAME, {OneInOneOut(Byte()), 1, 1});
              Op(OP_STORE, {Variable()});
              break;
          }
          break;
        case 5:
        case 6:
          Expression(2);
          Expression(2);
          Op(kComparisons[Byte() % 6]);
          Jump(Byte() & 1 ? OP_JUMP_IF_TRUE : OP_JUMP_IF_FALSE, kExit);
          break;
        case 7: Op(OP_LINE, {-1, Line()}); break;
        case 8:
          if (Byte() & 1) {
            Op(OP_NOP);
          } else {
            Op(OP_PUSH_ONE);
            Op(OP_DROP);
          }
          break;
        case 9: {
          // if ... [else ...] end, as the compiler lays it out. The
          // condition may join up to three terms by || and &&, each
          // landing where the compiler lands it: on the next joining
          // instruction (a || b || c) or on the jump that takes the answer
          // (a || b && c); a term is a comparison or two joined by & or |,
          // each now and then negated.
          if (depth == 0) break;
          const int comparisons = 1 + Byte() % 3;
          int joins[2];
          for (int k = 0; k < comparisons; ++k) {
            Term();
            if (k + 1 == comparisons) break;
            joins[k] = Here();
            Jump(Byte() & 1 ? OP_OR_ELSE : OP_AND_THEN, 0);
          }
          const int test = Here();
          for (int k = 0; k + 1 < comparisons; ++k)
            p_.targets[joins[k]] = k + 2 < comparisons && (Byte() & 1) ? joins[k + 1] : test;
          Jump(OP_JUMP_IF_FALSE, 0);
          Statements(1 + Byte() % 3, depth - 1);
          if (Byte() & 1) {
            const int over = Here();
            Jump(OP_JUMP, 0);
            p_.targets[test] = Here();
            Statements(1 + Byte() % 3, depth - 1);
            p_.targets[over] = Here();
          } else {
            p_.targets[test] = Here();
          }
          if (Byte() & 1) Op(OP_LINE, {-1, Line()});  // where the jumps land
          break;
        }
        default: Assignment(); break;
      }
    }
  }

  // A comparison, or two joined by & or |, each now and then negated; now
  // and then a variable in place of a comparison, a flag a statement set.
  void Term() {
    auto comparison = [&] {
      if ((Byte() & 7) == 0) {
        Op(OP_LOAD, {Variable()});
      } else {
        Expression(2);
        Expression(2);
        Op(kComparisons[Byte() % 6]);
      }
      if ((Byte() & 7) == 0) Op(kNotOpcode);
    };
    comparison();
    const int joined = Byte();
    if (joined & 1) {
      comparison();
      Op(joined & 2 ? kAndOpcode : kOrOpcode);
      if (joined & 4) Op(kNotOpcode);
    }
  }

  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // A line of a few, so that markers of the line noted already are common.
  int Line() { return Byte() % 3; }
  int Here() const { return static_cast<int>(p_.starts.size()); }
  // Mostly a real scalar of the workspace (a..d), now and then a row, text
  // or a slot that is no variable.
  int Variable() {
    const int b = Byte();
    return b < 224 ? kFirstVariable + b % kScalars : b % (kVariables + 2) - 1;
  }

  void Op(int opcode, std::initializer_list<int> operands = {}) {
    p_.starts.push_back(static_cast<int>(p_.words.size()));
    p_.targets.push_back(-1);
    p_.words.push_back(static_cast<int16_t>(opcode));
    for (const int w : operands) p_.words.push_back(static_cast<int16_t>(w));
  }
  void Jump(int opcode, int target) {
    Op(opcode, {0});
    p_.targets.back() = target;
  }

  void Constant() {
    static const double kDoubles[] = {0.0, -0.0, 0.5, -1.5, 3.0, 1e300, NAN, INFINITY, -INFINITY, 1e-310};
    switch (Byte() % 4) {
      case 0: Op(OP_PUSH_ZERO); break;
      case 1: Op(OP_PUSH_ONE); break;
      case 2: Op(OP_PUSH_WORD, {static_cast<int8_t>(Byte())}); break;
      default: {
        if (Byte() & 1) Op(OP_NOP);  // the compiler's padding
        int16_t parts[4];
        const double x = kDoubles[Byte() % (sizeof kDoubles / sizeof kDoubles[0])];
        std::memcpy(parts, &x, sizeof x);
        Op(OP_PUSH_DOUBLE, {parts[0], parts[1], parts[2], parts[3]});
      }
    }
  }

  // A subscript: mostly a small literal or a scalar variable, that
  // variable with a literal added or taken away, now and then a computed
  // one (out of range, or no whole number).
  void Subscript() {
    const int b = Byte();
    if (b < 128) {
      Op(OP_PUSH_WORD, {b % 6 - 1});
    } else if (b < 208) {
      Op(OP_LOAD, {kFirstVariable + b % kScalars});
    } else if (b < 224) {
      Op(OP_LOAD, {kFirstVariable + b % kScalars});
      if (b & 1) Op(OP_PUSH_ONE);
      else Op(OP_PUSH_WORD, {b % 3});
      Op(b & 2 ? OP_PLUS : OP_MINUS);
    } else {
      Expression(1);
    }
  }

  // The range lo:hi as the only subscript of the row g or the matrix h
  // (bounds that may fall outside, be no whole numbers or be end).
  void RangeRead() {
    Op(OP_PUSH_REFERENCE, {Byte() & 1 ? kRow : kMatrix});
    if ((Byte() & 7) == 0) Op(OP_INDEX_END, {0, 1, 1});
    else Subscript();
    if ((Byte() & 3) == 0) Op(OP_INDEX_END, {1, 1, 1});
    else Subscript();
    Op(kColonOpcode, {2});
    Op(OP_READ_INDEXED_REFERENCE, {1, 0, 1});
  }

  // An element of the list l or the cell array o read: c{i}.
  void ElementRead() {
    Op(OP_PUSH_REFERENCE, {Byte() & 1 ? kList : kCellArray});
    if ((Byte() & 7) == 0) Op(OP_INDEX_END, {0, 1, 1});
    else Subscript();
    Op(OP_STEP_BRACE, {1, 0});
    Op(OP_RESOLVE_REFERENCE);
  }

  // The one subscript end+1, which appends.
  void EndPlusOne() {
    Op(OP_INDEX_END, {0, 1, 1});
    Op(OP_PUSH_ONE);
    Op(OP_PLUS);
  }

  // end+1 or a subscript, even odds.
  void AppendingOrSubscript() {
    if (Byte() & 1) EndPlusOne();
    else Subscript();
  }

  // One subscript (AppendingOrSubscript), or one time in four two of which
  // one is 1: (1, end+1), (1, i), (end+1, 1) or (i, 1). Their count.
  int OneOrTwoSubscripts() {
    const int b = Byte();
    if ((b & 3) != 0) {
      AppendingOrSubscript();
      return 1;
    }
    const bool rowFirst = b & 4;
    if (rowFirst) Op(OP_PUSH_ONE);
    if (b & 8) {
      Op(OP_INDEX_END, {rowFirst ? 1 : 0, rowFirst ? 2 : 1, 2});
      Op(OP_PUSH_ONE);
      Op(OP_PLUS);
    } else {
      Subscript();
    }
    if (!rowFirst) Op(OP_PUSH_ONE);
    return 2;
  }

  // A reference to g (one subscript) or h (two), its subscripts, and the
  // read or the assignment.
  void Subscripted(int reference) {
    const bool matrix = Byte() & 1;
    Op(reference, {matrix ? kMatrix : kRow});
    const int n = matrix ? 2 : 1;
    for (int k = 0; k < n; ++k) {
      if ((Byte() & 7) == 0) Op(OP_INDEX_END, {k, k + 1, n});
      else Subscript();
    }
    if (reference == OP_PUSH_REFERENCE) Op(OP_READ_INDEXED_REFERENCE, {n, 0, 1});
    else Op(OP_ASSIGN_INDEXED_REFERENCE, {n, 0});
  }

  // A call of the value m or n holds (unless the loop stored over it),
  // mostly with the arguments it takes, now and then with one more or less.
  void ValueCall() {
    const bool two = Byte() & 1;
    Op(OP_PUSH_REFERENCE, {two ? kValueOfTwo : kValueOfOne});
    const int n = (Byte() & 3) != 0 ? (two ? 2 : 1) : (two ? 1 : 2);
    for (int k = 0; k < n; ++k) {
      if ((Byte() & 15) == 0) Op(OP_INDEX_END, {k, k + 1, n});
      else Subscript();
    }
    Op(OP_READ_INDEXED_REFERENCE, {n, 0, 1});
  }

  void Expression(int depth) {
    const int kind = Byte() % 9;
    if (depth > 0 && kind == 6) {
      const int which = Byte() & 7;
      if (which < 2) ValueCall();
      else if (which < 4) ElementRead();
      else if (which < 5) RangeRead();
      else Subscripted(OP_PUSH_REFERENCE);
    } else if (depth > 0 && kind == 7) {
      Op(OP_PUSH_REFERENCE, {kStructure});
      Op(OP_READ_FIELD, {Byte() & 1 ? gNames.q : gNames.p});
      // The field, or an element of it (of the scalar p, or of the text q).
      if (Byte() & 3) {
        Op(OP_RESOLVE_REFERENCE);
      } else {
        if ((Byte() & 3) == 0) Op(OP_INDEX_END, {0, 1, 1});
        else Subscript();
        Op(OP_READ_INDEXED_REFERENCE, {1, 0, 1});
      }
    } else if (depth > 0 && kind == 8) {
      Expression(depth - 1);
      Op(OP_CALL_BY_NAME, {OneInOneOut(Byte()), 1, 1});
    } else if (depth == 0 || kind < 2 || kind > 5) {
      Op(OP_LOAD, {Variable()});
    } else if (kind == 2) {
      Constant();
    } else if (kind == 3) {
      // -e, or abs(e) and the like: on a loaded variable, fused with what
      // follows it; or numel(v) and the like of a variable that is no scalar
      const int unary = Byte() % (std::size(kInPlaceOpcodes) + 2);
      if (unary == std::size(kInPlaceOpcodes) + 1) {
        static const int kShaped[] = {kRow, kMatrix, kStructure, kVector, kText, kList, kCellArray, kStructArray};
        Op(OP_LOAD, {kShaped[Byte() % std::size(kShaped)]});
        // size(v, k): k pushed as one (not counted toward the poll) or as a
        // word, 0 among them.
        const int shape = Byte() % (std::size(kShapeOpcodes) + 2);
        if (shape < static_cast<int>(std::size(kShapeOpcodes))) {
          Op(kShapeOpcodes[shape]);
        } else {
          if (shape == std::size(kShapeOpcodes)) Op(OP_PUSH_ONE);
          else Op(OP_PUSH_WORD, {Byte() % 4});
          Op(kSizeOpcode, {2, 1});
        }
      } else {
        Expression(depth - 1);
        Op(unary == 0 ? OP_UMINUS : kInPlaceOpcodes[unary - 1]);
      }
    } else {
      static const int kOperators[] = {OP_PLUS,    OP_MINUS,    OP_MTIMES,  OP_TIMES,
                                       OP_RDIVIDE, OP_MRDIVIDE, OP_MLDIVIDE, kMpowerOpcode, kPowerOpcode};
      Expression(depth - 1);
      Expression(depth - 1);
      Op(kOperators[Byte() % std::size(kOperators)]);
    }
  }

  // v = e; now and then v given a logical instead: a condition's term,
  // true or false, so that variables hold flags the conditions read.
  void Assignment() {
    const int kind = Byte();
    if ((kind & 7) == 0) {
      Term();
    } else if ((kind & 15) == 1) {
      Op(kind & 16 ? kTrueOpcode : kFalseOpcode, {0});
    } else {
      Expression(3);
    }
    Op(OP_STORE, {Variable()});
  }

  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  Program p_;
};

// Whether some way round the code passes only instructions that count
// toward nothing (no-ops, line markers, jumps, the pushes of zero and one,
// drops): without a yield such a loop never reaches a break poll, by design
// of the loop, so it is no program to run here.
bool LoopsWithoutCounting(const Program& p) {
  const int n = static_cast<int>(p.starts.size());
  auto uncounted = [&](int i) {
    const int op = p.words[p.starts[i]];
    return op == OP_NOP || op == OP_LINE || op == OP_JUMP || op == OP_PUSH_ZERO || op == OP_PUSH_ONE ||
           op == OP_DROP;
  };
  auto next = [&](int i) { return p.words[p.starts[i]] == OP_JUMP ? p.targets[i] : i + 1; };
  for (int start = 0; start < n; ++start) {
    int at = start;
    for (int steps = 0; steps <= n; ++steps) {
      if (at < 0 || at >= n || !uncounted(at)) break;
      at = next(at);
      if (at == start) return true;
    }
  }
  return false;
}

int gPolls = 0;
int gPollLimit = 10;

// How a program runs.
enum class Mode { kReplayed, kFastPaths, kGeneral };

// The sizes of block a program runs in, in words: the first, and the larger
// ones a program that ran short of room runs in again.
constexpr size_t kBlockWords[] = {64 * 1024, 512 * 1024, 2 * 1024 * 1024};  // 512 KiB to 16 MiB

struct Outcome {
  int status = kOk;
  int polls = 0;  // the host's polls until it stopped
  std::string text;
  // A variable the comparison could not push for want of room: a way that
  // grows its values in place leaves the heap otherwise than one that
  // pushes copies, and so the stacks with other room.
  bool shortToCompare = false;
};

// Runs the code in the workspace of a fresh engine in a block of
// `blockWords`; the outcome: the status, and as text the status and each
// variable (a real scalar's bits, every NaN alike, or the bytes of its
// value).
Outcome RunCode(const std::vector<int16_t>& words, Mode mode, size_t blockWords) {
  // The engine with its variables is made once per size and its block
  // copied back before each run: everything of the engine lives in the
  // block.
  struct Engine {
    std::vector<uint64_t> block, fresh;
  };
  static Engine engines[std::size(kBlockWords)];
  const size_t which = static_cast<size_t>(std::find(std::begin(kBlockWords), std::end(kBlockWords), blockWords) -
                                           std::begin(kBlockWords));
  Check(which < std::size(kBlockWords));
  std::vector<uint64_t>& block = engines[which].block;
  std::vector<uint64_t>& fresh = engines[which].fresh;
  if (block.empty()) block.resize(blockWords);
  InterpContext* ctx = reinterpret_cast<InterpContext*>(block.data());
  if (fresh.empty()) {
    static const bool installed = (InstallBuiltinLibrary(), true);
    (void)installed;
    VmServices().CallExtensionInstruction = &CallExtensionInstruction;
    Check(InitEngine(block.data(), 8 * int64_t(block.size()), &ctx) == kOk);
    Check(ResetToBaseFrame(ctx) == kOk);
    Check(AddExtensionTable(ctx, kOddSumRecords, true) == kOk);
    static const char kLine[] =
        "a = 1; b = 2.5; c = -3; d = 0; e = [1 2]; f = 'x'; g = [1 2 3 4]; h = [1 2; 3 4; 5 6]; "
        "t.p = 1; t.q = 's'; x = []; s = 'ab'; l = {1, 2}; m = @(v) v * 2 + 1; n = @(v, w) v - w * 3; "
        "o = cell(1, 4); o{2} = 'text'; o{4} = {5}; r(2).p = 1; r(1).q = 's';";
    int made = ExecuteCommandLine(ctx, kLine, static_cast<int>(sizeof kLine - 1), true);
    while (made == kSuspended) made = ExecuteBytecode(ctx, false);
    Check(made == kOk);
    const int32_t* const workspace = TypeStack(ctx) + ctx->currentFrame;
    Check(ctx->currentFrame >= 0 && workspace[kFrameLocalCount] == kVariables);
    const auto* names = reinterpret_cast<const char*>(workspace + SlotOffset(workspace[kFrameInlineNameCount]));
    Check(std::strcmp(names, "ans") == 0);
    for (int v = kFirstVariable; v < kVariables; ++v) {
      const char* name = names + kLocalNameBytes * v;
      Check(name[0] == kWorkspaceNames[v - kFirstVariable] && name[1] == '\0');
    }
    struct Function {
      const char* name;
      const char* text;
      int* id;
    };
    const Function functions[] = {
        {"inc", "function y = inc(x)\n  y = x + 1;\n", &gNames.inc},
        {"pair", "function [a, b] = pair(x)\n  a = x * 2;\n  b = x - 1;\n", &gNames.pair},
        {"many", "function n = many(varargin)\n  n = numel(varargin);\n", &gNames.many},
        // A global stored, and another joined to and asked about where it
        // lies, through the links of the frame.
        {"keep", "function y = keep(x)\n  global gk gj\n  gk = x;\n  gj = [gj x];\n"
                 "  if numel(gj) > 40, gj = gj(2:end); end\n  y = gk + size(gj, 2);\n",
         &gNames.keep},
        {"safe", "function y = safe(x)\n  try\n    y = risky(x);\n  catch e\n    y = -1;\n  end\n",
         &gNames.safe},
        {"risky", "function y = risky(x)\n  if x > 2\n    error('big');\n  end\n  y = x * 3;\n",
         &gNames.risky},
        {"down", "function r = down(n)\n  n = n + numel(n) - 1;\n  if n > 0 && n < 80\n    r = down(n - 1) + 1;\n"
                 "  else\n    r = 0;\n  end\n", &gNames.down},
        {"viavalue", "function y = viavalue(x)\n  f = @(v) v * 2 + 1;\n  k = 3;\n  g = @(v) v + k;\n"
                     "  y = g(f(x));\n", &gNames.viaValue},
        // Real results gathered beside a complex one, and joined to the list
        // of results one by one; real ones run in one repeated frame until a
        // complex one hands over, and per element of a row, with a saved value.
        {"percell", "function y = percell(x)\n  y = abs(sum(cellfun(@(v) v - 1, {x, 2i, 3})));\n"
                    "  y = y + abs(sum(cellfun(@(v) v - 1, {x, 2, 3, 4, 2i, 5})));\n"
                    "  y = y + sum(arrayfun(@(v) v * x, 1:4));\n",
         &gNames.perCell},
        // A scalar input grown by an indexed store, a local cleared and
        // stored again, one changed through a reference, one stored by eval,
        // one declared global after it was stored.
        {"incells", "function y = incells(x)\n  x(2) = x + 1;\n  y = x(1) + x(2);\n  clear x\n"
                    "  x = y * 2;\n  w = x;\n  w(1) = w + 1;\n  v = 0;\n  eval('v = w + 3;');\n  gcells = v;\n"
                    "  global gcells\n  gcells = w;\n  y = gcells + x + v;\n",
         &gNames.inCells},
        {"viabuiltins", "function y = viabuiltins(x)\n  y = max(abs(x), 1) + floor(x / 2);\n", &gNames.viaBuiltins},
        {"vialibrary", "function y = vialibrary(x)\n  y = gamma(mod(abs(x), 5) + 1) + bitand(mod(floor(abs(x)), 64), 5);\n"
                       "  if x > 3, y = [y erf(x)]; end\n", &gNames.viaLibrary},
        {"mixed", "function y = mixed(x)\n  y = inc(abs(x)) - viabuiltins(x) * sqrt(2);\n", &gNames.mixed},
        {"inplace", "function y = inplace(x)\n  y = abs(x - 2) + floor(x / 3) * sign(x) - round(sin(x) * 4);\n"
                    "  if x < 700, y = y + exp(-abs(x)) - atan(inc(x)); end\n", &gNames.inPlace},
        {"sfib", "function r = sfib(n)\n  r = -n;\n  if n >= 2\n    if n <= 12\n"
                 "      r = sfib(n - 1) + sfib(n - 2);\n    end\n  end\n", &gNames.fib},
        {"sdeep", "function r = sdeep(n)\n  if n < 1\n    r = n * 2;\n  elseif n > 12000\n    r = n * 2;\n"
                  "  else\n    r = sdeep(n - 1) + 0.5;\n  end\n", &gNames.deep},
        {"sunset", "function y = sunset(x)\n  if x > 0\n    y = x / 3;\n  end\n", &gNames.unset},
        {"searly", "function y = searly(x)\n  if x ~= 1\n    t = x * x;\n  end\n  y = t - x;\n", &gNames.early},
        {"stwo", "function z = stwo(a, b)\n  if nargin < 2 && a > 5, b = nargout + 1; end\n"
                 "  if a < 0 | ~(b > 2) & a > -9, z = a - b; else, z = -a * b; end\n", nullptr},
        {"echo", "function y = echo(x)\n  y = x;\n", &gNames.echo},
        {"sel", "function y = sel(v)\n  y = v(2) * 3 + v(1, 1) - v(end) + numel(v) * size(v, 2) + max(v);\n",
         &gNames.sel},
        {"stests", "function y = stests(x)\n  odd = isnan(x) | isinf(x);\n  if x > 4, odd = x; end\n"
                   "  if odd || x < -3, y = -1; else, y = x + ~isfinite(x / 3); end\n"
                   "  y = y * 2 + isnan(x * 0) + odd;\n", &gNames.tests},
        {"stack", "function y = stack(x)\n  t = [x; x];\n  y = t;\n  y(end + 1, :) = x;\n", &gNames.stack},
        // Ending in a store from a local: its block handed to the output,
        // unless the local is an output the return hands back as well.
        {"tail", "function y = tail(x)\n  y = [x 1];\n  t = [x; x];\n  y = t;\n", &gNames.tail},
        {"both", "function [y, v] = both(v)\n  y = v;\n", &gNames.both},
        {"snest", "function y = snest(x)\n  y = stwo(sfib(x), x) + inc(x) * sunset(x + 2);\n"
                  "  if x > 3, y = y + stwo(x); end\n  if x > 9, y = y + numel([x x]); end\n"
                  "  if ~isscalar(x), y = -y; end\n", &gNames.nest},
    };
    for (const Function& f : functions) {
      const int length = static_cast<int>(std::strlen(f.name));
      Check(DefineFunction(ctx, f.name, nullptr, 0, f.text, static_cast<int>(std::strlen(f.text)), 1, false) ==
            kOk);
      int id = 0;
      Check(InternIdentifier(ctx, f.name, length, kMaxNameLength, &id) == kOk);
      if (f.id != nullptr) *f.id = id;
    }
    Check(InternIdentifier(ctx, "p", 1, kMaxNameLength, &gNames.p) == kOk);
    Check(InternIdentifier(ctx, "q", 1, kMaxNameLength, &gNames.q) == kOk);
    fresh = block;
  }
  std::memcpy(block.data(), fresh.data(), 8 * block.size());
  // The copy brings back the engine's serial and list generation of an
  // earlier run, which what the thread remembers of lists outside the block
  // (list_memory.cpp) would take for its own: each run is another engine.
  static uint64_t runs = 0;
  ctx->engineSerial = (uint64_t{1} << 40) + ++runs;
  int status = kOk;
  // Every poll counts; a program still running at the limit is halted.
  gPolls = 0;
  SetBreakPollCallback(ctx, [](void*) { return ++gPolls > gPollLimit; }, nullptr);
  VmServices().staticCode = words.data();
  VmServices().staticCodeWords = static_cast<int>(words.size());
  SetExecPosition(ctx, SEGMENT_STATIC, 0);
  SetScalarRunsEnabled(mode == Mode::kReplayed);
  SetScalarCallsEnabled(mode == Mode::kReplayed);
  SetFastPathsEnabled(mode != Mode::kGeneral);
  // The general path keeps its scalars in blocks: the two forms meet.
  SetScalarsHeldInCells(mode != Mode::kGeneral);
  status = ExecuteBytecode(ctx, false);
  while (status == kSuspended) status = ExecuteBytecode(ctx, false);
  SetScalarRunsEnabled(true);
  SetScalarCallsEnabled(true);
  SetFastPathsEnabled(true);
  SetScalarsHeldInCells(true);
  std::string outcome = "status " + std::to_string(status) + " polls " + std::to_string(gPolls);
  // The line the frame notes where the program stopped.
  if (ctx->currentFrame >= 0) {
    const int32_t* frame = TypeStack(ctx) + ctx->currentFrame;
    outcome += " line " + std::to_string(frame[kFrameFunctionIndex]) + ":" + std::to_string(frame[kFrameCurrentLine]);
  }
  VmServices().staticCode = nullptr;
  VmServices().staticCodeWords = 0;
  UnwindFrames(ctx, 0);
  bool shortToCompare = false;
  for (int v = 0; v < kVariables; ++v) {
    if (const int loaded = LoadVariable(ctx, v); loaded != kOk) {
      shortToCompare = shortToCompare || IsMemoryExhaustion(loaded);
      outcome += " ?";
      continue;
    }
    double x = 0;
    if (GetRealScalarArg(ctx, 0, &x) == kOk) {
      uint64_t bits;
      std::memcpy(&bits, &x, sizeof bits);
      outcome += " " + std::to_string(std::isnan(x) ? 1 : bits);  // every NaN alike
    } else {
      const ValueEntry v = *EntryAtDepth(ctx, 0);
      outcome += " [" + std::to_string(v.flags) + " " + std::to_string(v.size) + " " + std::to_string(v.aux);
      fuzz::AppendPayload(outcome, v.flags, static_cast<const unsigned char*>(PayloadAtDepth(ctx, 0)), v.size);
      outcome += "]";
    }
    DeleteValues(ctx, 0, 1);
  }
  return {status, gPolls, outcome, shortToCompare};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 3 * 4000) return 0;
  if (size < 1) return 0;
  const Program program = data[0] & 1 ? LoopWriter(data + 1, size - 1).Write() : Assemble(data + 1, size - 1);
  if (LoopsWithoutCounting(program)) return 0;
  // The break comes at a poll the input chooses.
  gPollLimit = 1 + (data[0] >> 1) % 16;
  // A program that runs short of room stops where its way of running
  // first needs more: the general path pushes copies that the steps in
  // place do without, and so runs short of another area, or sooner. A host
  // grows its block then and goes on; here the three runs start again in a
  // larger one. A program short of room in the largest (its values grow
  // without bound, as a cell array that holds itself doubles each pass)
  // must be short of it in every way of running, or else have gone on to
  // the break no sooner than a way short of room stopped: a way that needs
  // less room may reach the break first.
  for (const size_t blockWords : kBlockWords) {
    const Outcome replayed = RunCode(program.words, Mode::kReplayed, blockWords);
    const Outcome fast = RunCode(program.words, Mode::kFastPaths, blockWords);
    const Outcome general = RunCode(program.words, Mode::kGeneral, blockWords);
    if (replayed.text == fast.text && replayed.text == general.text) return 0;
    const Outcome* const ways[] = {&replayed, &fast, &general};
    auto isShort = [](const Outcome* way) { return IsMemoryExhaustion(way->status) || way->shortToCompare; };
    Check(std::any_of(std::begin(ways), std::end(ways), isShort));
    if (blockWords == std::end(kBlockWords)[-1]) {
      int shortAt = 0;  // the latest poll a way short of room stopped at
      for (const Outcome* way : ways)
        if (isShort(way)) shortAt = std::max(shortAt, way->polls);
      for (const Outcome* way : ways) Check(isShort(way) || (way->status == kHalted && way->polls >= shortAt));
    }
  }
  return 0;
}
