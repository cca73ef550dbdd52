// The scalar tier's decoded code: one step set and one record for the two
// kinds of code it runs, the body of a scalar loop (scalar_runs.h) and the
// body of a scalar function (scalar_calls.h), kept in one cache per thread.
//
// A record is found again by the address of its code and is used only while
// the code there still reads word for word as it did when it was decoded,
// so code rewritten in place never runs from a stale decoding.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/code/builtin_table.h"
#include "engine/code/identifiers.h"
#include "engine/context.h"

namespace oxe {

// A loop's body: its words from the loop start, its steps and the values
// and containers they use.
inline constexpr int kRunMaxWords = 96;
inline constexpr int kRunMaxSteps = 48;
inline constexpr int kRunMaxRegisters = 8;
inline constexpr int kRunMaxVariables = 8;
inline constexpr int kRunMaxConstants = 8;
inline constexpr int kRunMaxContainers = 4;
inline constexpr int kRunMaxOperatorCalls = 4;

// A function's body: its words from the code header, its steps, its locals
// (one bit each in the set of locals given a value) and the arguments a
// plain frame takes.
inline constexpr int kBodyMaxWords = 256;
inline constexpr int kBodyMaxSteps = 64;
inline constexpr int kBodyMaxLocals = 64;
inline constexpr int kBodyMaxRegisters = 8;
inline constexpr int kBodyMaxConstants = 8;
inline constexpr int kBodyMaxArguments = 16;

inline constexpr int kScalarMaxWords = kBodyMaxWords > kRunMaxWords ? kBodyMaxWords : kRunMaxWords;
inline constexpr int kScalarMaxSteps = kBodyMaxSteps > kRunMaxSteps ? kBodyMaxSteps : kRunMaxSteps;
inline constexpr int kScalarMaxConstants = kBodyMaxConstants > kRunMaxConstants ? kBodyMaxConstants : kRunMaxConstants;

// The values a loop's step reads and writes are numbered in one space: the
// registers that stand for the stack, then the variables the run uses (kept
// in step with their blocks), then its literals. A function's are its
// locals, then its registers, then its literals. A load or a literal is no
// step of its own: the step that takes the value reads it where it is.
inline constexpr int kFirstVariableValue = kRunMaxRegisters;
inline constexpr int kFirstConstantValue = kFirstVariableValue + kRunMaxVariables;
inline constexpr int kRunValueCount = kFirstConstantValue + kRunMaxConstants;

enum ScalarStepKind : uint8_t {
  // Steps of both kinds of body.
  kStepAdd,       // `target` = `left` op `right` (a register, or the variable or local a store
                  // right after the step would have given the value)
  kStepSubtract,
  kStepMultiply,
  kStepDivide,
  kStepNegate,    // `target` = -`left`
  kStepStore,     // value `target` = `left`
  kStepMove,      // register `target` = `left`
  // Steps of a loop's body, whose poll count is known at each step.
  kStepRange,     // the range on top gives its next value into `target` (as kStepAdd's), or the
                  // run leaves at `exit`, having counted `resumeCounted`
  kStepLine,      // the frame notes `function` and `line`
  kStepBranch,    // compare `left` and `right`; when the answer is `jumpWhenTrue`, jump as
                  // kStepJump does
  kStepJump,      // go to step `to`; without one, back to the start (`exit` 0) while the poll
                  // allows, or leave at `exit`
  kStepRead,      // `target` = element (`left`) or (`left`, `right`) of matrix `container`, or
                  // the run leaves at `exit`, where the step's statement begins
  kStepWrite,     // element (`left`) or (`left`, `right`) of matrix `container` = `source`,
                  // appended to a vector within its spare room, or the run leaves at `exit`
  kStepReadField, // `target` = the field that is `container`
  kStepWriteField,// the field that is `container` = `source`
  kStepEnd,       // `target` = `end` of subscript `left` of `right` on matrix `container`
  kStepCall,      // `target` = extension instruction `comparison` (at word `exit`) on the
                  // `container` arguments `left`, `right`, `source`
  kStepBuiltin,   // the same for a builtin opcode of `line` words
  kStepScalarCall,// `target` = the scalar function that name `function` resolves to, on the
                  // `container` arguments `left`, `right`, `source` (the call at word `line`),
                  // run without a frame, or the run leaves at `exit`, where the step's
                  // statement begins; `comparison` values are pending below the arguments
  // Steps of a function's body, which counts toward the poll at the end of
  // each straight run of steps (see below).
  kStepSettle,    // ends a straight run before an instruction a jump lands on
  kStepBodyBranch,// compare `left` and `right`; when the answer is `jumpWhenTrue`, go to step `to`
  kStepBodyJump,  // go to step `to`
  kStepBodyCall,  // `target` = the scalar function that name `function` resolves to, on the
                  // `container` values from `left` on
  kStepReturn,    // the output (local 0) is the result
  // A loop's step again.
  kStepValueCall, // `target` = the scalar function that the function value held in `container`
                  // stands for, on `left` (and `right` unless it is kNoSubscript) (the call at
                  // word `line`), run without a frame, or the run leaves at `exit`, where the
                  // step's statement begins
  // A loop's jump back to its start (kStepJump without `to`, `exit` 0),
  // and the same where the loop starts with a range step, with one that
  // notes a line, or with a line marker (whose line it notes at once).
  kStepLoopBack,
  kStepLoopBackToRange,
  kStepLoopBackToRangeLine,
  kStepLoopBackToLine,
  // A range step with the line marker that follows it: after the range
  // gives its value, the frame notes `function` and `line`.
  kStepRangeLine,
  // Element `left` of the list or cell array `container` = the real
  // scalar `source` (c{i} = x, or c(i) = {x} when `jumpWhenTrue`), in place
  // where the record has room for it, or appended to a vector within the
  // cell's spare room; or the run leaves at `exit`, where the step's
  // statement begins.
  kStepWriteElement,
  // The same for field `function` of element `left` of the structure array
  // `container` (r(i).f = x).
  kStepWriteElementField,
  // `target` = the in-place form of builtin opcode `comparison` on `left`
  // (builtin_table.h), while the builtin's slot still holds that builtin and
  // `left` lies in the form's domain; otherwise a loop leaves at `exit`,
  // where the step's statement begins (kStepKernel), and a function's call
  // is abandoned (kStepBodyKernel).
  kStepKernel,
  kStepBodyKernel,
  // The same for builtin opcode `comparison` of two inputs, `left` and
  // `right`, and one output.
  kStepBinaryKernel,
  kStepBodyBinaryKernel,
  // `target` = the count of inputs the call was given (nargin) or of
  // outputs it asks for (nargout: a call from a step asks for one),
  // builtin opcode `comparison` asked without an input, while its slot still
  // holds that builtin; otherwise the call is abandoned.
  kStepBodyFrameCount,
  // The function's call is abandoned: the instructions from here on, up to
  // the first word a jump decoded before lands on, are none the tier runs
  // (a branch not taken that prints, raises an error, makes a matrix). The
  // instructions make the call.
  kStepBodyAbandon,
  // A condition on a builtin opcode `comparison` whose answer is the same
  // for every real scalar (builtin_table.h), negated by `container` calls of
  // `not`: go to step `to` when `jumpWhenTrue` (the jump the answer takes,
  // decided when the body is decoded), while the slots of the builtin and of
  // `not` still hold them; otherwise the call is abandoned.
  kStepBodyPredicate,
  // A comparison's `||` (`jumpWhenTrue`) or `&&`: when its answer decides
  // the condition, go to step `to` as kStepBodyBranch does, the conditional
  // jumps it lands on and passes counted too (`resumeCounted`).
  kStepBodyShortCircuit,
  // A loop's again: `target` = output `container` (its local) of the call
  // the steps before made (a call step asking for more than one output,
  // kStepScalarCallOutputs, then one of these for each output past the
  // first), or the run leaves at `exit`, where the step's statement begins,
  // when the callee has no such output or left it unset.
  kStepCallOutput,
  // A call step as kStepScalarCall, asking for the outputs its
  // kStepCallOutput steps and it take.
  kStepScalarCallOutputs,
  // A loop's comparison followed by `||` (`jumpWhenTrue`) or `&&`: when its
  // answer decides the condition, jump as kStepJump does to where the
  // conditional jumps it lands on take it, those it passes counted too
  // (`resumeCounted`).
  kStepShortCircuit,
  // A comparison whose answer a condition takes apart from a jump
  // (`if i > 2 & s < 9`, `if ~(i > 2)`): `target` = 1 when `left`
  // `comparison` `right` holds, else 0, a logical only the next two kinds
  // and a branch take.
  kStepCompareValue,
  // `target` = `left` & `right` of two such answers (`|` when
  // `jumpWhenTrue`), while the slot of the builtin still holds it;
  // otherwise the run leaves at `exit`, where the step's statement begins.
  kStepLogical,
  // `target` = ~`left` of such an answer, as kStepLogical checks the slot.
  kStepLogicalNot,
  // The same in a function's body, whose call is abandoned where the slot
  // holds a stand-in.
  kStepBodyLogical,
  kStepBodyLogicalNot,
  // `target` = `true` (1) or `false` (0, when not `jumpWhenTrue`) asked
  // without an input, a logical as such answers are, while the slot of the
  // builtin still holds it; otherwise the run leaves at `exit`, where the
  // step's statement begins.
  kStepLogicalConstant,
  // `target` = numel (`left` ShapeQuery::kNumel), length (kLength) or the
  // size along dimension `right` (kDimension) of the matrix `container`,
  // asked by builtin opcode `comparison`, while its slot still holds the
  // builtin; otherwise the run leaves at `exit`, where the step's statement
  // begins.
  kStepShape,
  // `target` = element `left` of the list or cell array `container`, when
  // the element is a real scalar; otherwise the run leaves at `exit`, where
  // the step's statement begins.
  kStepReadElement,
  // `target` = isnan, isinf or isfinite (builtin opcode `comparison`) of
  // `left`, a logical as a comparison's answer is, while the slot of the
  // builtin still holds it; otherwise the run leaves at `exit`, where the
  // step's statement begins.
  kStepValueTest,
  // kStepBinaryKernel and kStepBodyBinaryKernel of a form with a domain
  // (a power): outside it, the run leaves and the call is abandoned as for
  // a stand-in.
  kStepBinaryKernelInDomain,
  kStepBodyBinaryKernelInDomain,
  // kStepValueTest in a function's body, whose call is abandoned where the
  // builtin's slot holds a stand-in.
  kStepBodyValueTest,
  // `target` = element (`left`) or (`left`, `right`) of the real matrix
  // that input local `container` was given (a MatrixPlace), when the
  // subscripts are whole numbers within it; otherwise the call is
  // abandoned.
  kStepBodyElement,
  // `target` = numel (`left` ShapeQuery::kNumel), length (kLength) or the
  // size along dimension `right` (kDimension) of the matrix that input
  // local `container` was given, asked by builtin opcode `comparison`,
  // while its slot still holds the builtin; otherwise the call is
  // abandoned.
  kStepBodyShape,
  // `target` = `end` of subscript `left` of `right` on the matrix that
  // input local `container` was given.
  kStepBodyEnd,
  // `target` = the reduction of builtin opcode `comparison` (sum, prod,
  // mean, max, min: builtin_table.h) of the real vector that input local
  // `container` was given, while the builtin's slot still holds it;
  // otherwise, or for a matrix that is no vector with elements, the call
  // is abandoned.
  kStepBodyReduction,
  kStepKindCount
};
inline constexpr uint8_t kNoSubscript = 0xFF;
// A loop's call step argument that is the real matrix of container
// `value & ~kMatrixArgument`, given to an input the callee only reads
// elements of, rather than a value.
inline constexpr uint8_t kMatrixArgument = 0x80;
static_assert(kRunValueCount < kMatrixArgument && kRunMaxContainers < kMatrixArgument);
inline constexpr uint8_t kFirstCallOfStatement = 1;
inline constexpr uint8_t kAfterCallInStatement = 2;

// A function's straight run of steps is checked and counted once, by the
// step that ends it: nothing before it is visible, so a call abandoned
// there is as one abandoned where the instructions would have failed or
// polled.
constexpr bool EndsStraightRun(uint8_t kind) {
  return kind == kStepBodyBranch || kind == kStepBodyJump || kind == kStepBodyCall || kind == kStepReturn ||
         kind == kStepSettle || kind == kStepBodyAbandon || kind == kStepBodyPredicate ||
         kind == kStepBodyShortCircuit;
}

struct ScalarStep {
  uint8_t kind = kStepJump;
  uint8_t target = 0;        // values, numbered as above
  uint8_t left = 0;
  uint8_t right = 0;
  uint16_t comparison = 0;   // the comparison's opcode
  bool jumpWhenTrue = false;
  uint8_t container = 0;     // an element's or a field's variable, in the run's containers; a
                             // call's argument count
  uint16_t counted = 0;      // a loop: instructions counted toward the break poll up to here, in
                             // order; a function: those of the straight run the step ends
  int16_t to = -1;           // a jump's step inside the body
  int16_t function = 0;      // a line marker's words; a call's name
  int16_t line = 0;
  int32_t exit = 0;          // where a jump goes, in words from the run's first word; for an
                             // element's read or write, where the step's statement begins
  uint8_t source = 0;        // the value an element or a field is given
  // A loop's step in a statement that calls scalar functions or function
  // values: the first such call (kFirstCallOfStatement), or a step after
  // one (kAfterCallInStatement), which the pass goes back from to where the
  // statement began as it stood before the callees counted.
  uint8_t statementCalls = 0;
  uint16_t resumeCounted = 0;  // instructions counted up to the start of the step's statement; a
                               // function's `||` or `&&`: the jumps it passes when it decides
  // A function's step that ends a straight run: the locals the run loads
  // before storing them (they must have values) and those it stores. A
  // loop's call step: in `reads`, the arguments that are matrices
  // (kMatrixArgument), one bit each.
  uint64_t reads = 0;
  uint64_t stores = 0;
};
static_assert(sizeof(ScalarStep) == 40);

// A variable whose elements (a real matrix) or whose real scalar field
// (`field`, a structure) a loop's run reads or writes, whose function
// value it calls (`field` kCodeValueField), or whose list's, cell array's
// or structure array's elements it writes (`field` kElementsField; `end`
// reads its shape as a matrix's).
inline constexpr int32_t kCodeValueField = -1;
inline constexpr int32_t kElementsField = -2;
struct RunContainer {
  int16_t variable = 0;
  int32_t field = 0;  // 0: the elements of a matrix
};

// Where a real matrix's elements lie, one after another as a matrix stores
// them, and its shape. A scalar function's input that the body only reads
// elements of (`a(i)`, `a(i, j)`) is given one of these in place of a
// double: the matrix a loop's variable holds, read where it lies.
struct MatrixPlace {
  unsigned char* data;
  int64_t rows, columns;
};

// The element of `m` that subscripts `i` (and `j`, when `two`) name, as the
// indexing of a real matrix finds it: whole numbers within the matrix;
// -1 otherwise.
[[gnu::always_inline]] inline int64_t ElementOf(const MatrixPlace& m, double i, bool two, double j) {
  if (!two) {
    if (!(i >= 1 && i <= double(m.rows * m.columns))) return -1;
    const auto k = static_cast<int64_t>(i);
    return double(k) == i ? k - 1 : -1;
  }
  if (!(i >= 1 && i <= double(m.rows)) || !(j >= 1 && j <= double(m.columns))) return -1;
  const auto a = static_cast<int64_t>(i), b = static_cast<int64_t>(j);
  return double(a) == i && double(b) == j ? (a - 1) * m.columns + b - 1 : -1;
}

// numel, length or size along `dimension` (ShapeQuery::kDimension) of `m`.
[[gnu::always_inline]] inline double ShapeAnswer(const MatrixPlace& m, ShapeQuery query, int dimension) {
  const int64_t numel = m.rows * m.columns;
  return double(query == ShapeQuery::kNumel    ? numel
                : query == ShapeQuery::kLength ? (numel == 0 ? 0 : std::max(m.rows, m.columns))
                : dimension == 1               ? m.rows
                : dimension == 2               ? m.columns
                                               : 1);
}

// `end` of subscript k of n on `m`: the rows or the columns, or of one
// subscript the count of elements.
[[gnu::always_inline]] inline double EndOf(const MatrixPlace& m, int k, int n) {
  return double(k < n ? (k == 1 ? m.rows : m.columns) : (k == 1 ? m.rows * m.columns : m.columns));
}

// A decoded body: a loop's (its first word at `site`) or a function's (its
// code header at `site`).
struct ScalarRun {
  const int16_t* site = nullptr;  // null for an empty slot
  bool usable = false;            // false: the code at `site` makes no body worth running
  bool function = false;          // a function's body
  // A function's: the run of the executor (ScalarTier::runSerial) that last
  // found it, which may be running it or holding it for its calls.
  uint32_t foundBy = 0;
  // The words compared to find the code unchanged: the first `keptPrefix`
  // (a function's counts and input slots) and those from `bodyStart` to
  // `bodyEnd`, kept one after the other. (The names of a function's locals
  // between them change nothing a call does.) A body has at least four
  // words; a slot without one keeps the first four (none near the segment
  // end; a function's its header), so that new code at the same place is
  // decoded afresh.
  int16_t keptPrefix = 0;
  int16_t bodyStart = 0;
  int16_t bodyEnd = 0;
  int16_t words[kScalarMaxWords] = {};
  double constants[kScalarMaxConstants] = {};
  ScalarStep steps[kScalarMaxSteps];

  // A loop's body.
  bool hasLines = false;
  bool yields = false;            // has a backward jump that a yielding run must see
  bool calls = false;             // has call steps
  uint8_t variableCount = 0;
  uint8_t room = 0;               // scalars the stacks must have room for
  uint16_t mostCounted = 0;       // the instructions all steps count: at least any pass
  int32_t firstJump = 0;          // the lowest and highest jump exits
  int32_t lastJump = 0;
  int16_t variables[kRunMaxVariables] = {};
  bool storable[kRunMaxVariables] = {};  // the run stores into it
  bool logical[kRunMaxVariables] = {};   // it holds a logical scalar, as 0 or 1 in the run
  uint8_t containerCount = 0;
  RunContainer containers[kRunMaxContainers];
  // The extension instructions with two inputs and one output, and the
  // operator each stood for (0 for a call); a function's stand for
  // operators only.
  uint8_t operatorCallCount = 0;
  uint16_t operatorCalls[kRunMaxOperatorCalls] = {};
  uint16_t operatorOpcodes[kRunMaxOperatorCalls] = {};
  // A loop without calls that reaches the break poll goes on replaying
  // (watched): the poll is asked before the step within whose instructions
  // it falls, when all of them up to `pollSure` (counted as `counted` is)
  // surely complete once the step begins; a pass left there goes on from
  // the start of the step's statement (its word and count), which nothing
  // of the pass has changed yet. Not `watchable` when some statement stores
  // before its last step, nor when a line marker that only such a poll
  // would see is no step.
  bool watchable = false;
  uint16_t pollSure[kRunMaxSteps] = {};
  int16_t statementStart[kRunMaxSteps] = {};
  uint16_t statementCounted[kRunMaxSteps] = {};

  // A function's body.
  uint8_t inputCount = 0;
  uint8_t outputCount = 0;
  uint8_t localCount = 0;
  uint8_t constantCount = 0;
  uint8_t valueCount = 0;         // locals, registers and literals
  int16_t inputSlots[kBodyMaxArguments] = {};
  // The inputs the body only reads elements of, one bit each by their place
  // in the call: a call gives each a MatrixPlace, and only a loop's call
  // step can.
  uint32_t matrixArguments = 0;
  uint16_t abandoned = 0;         // calls abandoned by its kStepBodyAbandon steps
};

// Which of the first `n` arguments of a call function `f` takes as
// matrices (MatrixPlace), one bit each.
[[gnu::always_inline]] inline uint32_t MatrixArgumentsOf(const ScalarRun& f, int n) {
  static_assert(kBodyMaxArguments < 32);
  return f.matrixArguments & ((1u << n) - 1);
}

// The differences between `n` (at least four) words at `a` and at `b`,
// compared four at a time, the last four overlapping the ones before, and
// gathered to be looked at once.
[[gnu::always_inline]] inline uint64_t WordDifferences(const int16_t* a, const int16_t* b, int n) {
  auto differs = [&](int at) {
    uint64_t x, y;
    std::memcpy(&x, a + at, sizeof x);
    std::memcpy(&y, b + at, sizeof y);
    return x ^ y;
  };
  uint64_t difference = differs(n - 4);
  for (int at = 0; at + 4 < n; at += 4) difference |= differs(at);
  return difference;
}

// Whether the code at `site` still reads as the body's kept words: a
// function's (`kFunction`) keep a prefix, a loop's are the first ones.
template <bool kFunction>
[[gnu::always_inline]] inline bool SameWords(const ScalarRun& run, const int16_t* site, const int16_t* end) {
  if (end - site < run.bodyEnd) return false;
  if constexpr (!kFunction) return WordDifferences(site, run.words, run.bodyEnd) == 0;
  // A function that is none keeps no prefix, only the words that decided it.
  const uint64_t prefix = run.keptPrefix > 0 ? WordDifferences(site, run.words, run.keptPrefix) : 0;
  return (prefix | WordDifferences(site + run.bodyStart, run.words + run.keptPrefix, run.bodyEnd - run.bodyStart)) == 0;
}

// A function's call in progress: its body, its values, the locals given a
// value so far, the library its calls resolve from, the counts of inputs it
// was given and of outputs it is asked for, and where its caller goes on
// (the caller's call step).
struct ScalarLevel {
  const ScalarRun* function;
  double* values;
  uint64_t set;
  int owner;
  int nargin;
  int nargout;
  const ScalarStep* resume;
};

// The scalar function a call last resolved to in one run of the executor,
// and what it was resolved from. While the run calls nothing but scalar
// functions, nothing can change a name's function, its code or the
// operators it calls: the next call of the same name from the same library
// takes it without looking it up and comparing its words again. A call out
// of the run (a builtin's, an extension's, the host's poll) forgets it.
//
// A call made by the instruction loop keeps what it resolved to the same
// way, in the tier, for the next call of the name from the loop; between
// two such calls anything may have run, so that one checks more
// (ResolveKept, scalar_call_resolution.h): the engine, the function's
// entry and its words, besides the name generation.
struct ResolvedCall {
  const ScalarRun* function = nullptr;
  const int16_t* site = nullptr;  // the function's header when it was resolved
  int nameId = 0, library = 0, owner = 0;
  uint32_t generation = 0;
  uint64_t engine = 0;  // the engine's serial
  int index = 0;        // the function's entry
};

inline constexpr int kScalarMaxDepth = 10000;
inline constexpr int kScalarValueRoom = 1 << 18;

// The calling thread's decoded bodies, keyed by code address and checked
// against the words, so one cache serves every context of the thread; and
// the levels and values of the calls it runs. Loops and functions keep to
// slots of their own: a loop's decoding looks its calls up, which must not
// take the slot of the loop being decoded.
struct ScalarTier {
  static constexpr int kLoopSlots = 256;
  static constexpr int kFunctionSlots = 64;
  ScalarRun slots[kLoopSlots + kFunctionSlots];
  // Advanced by each run of the executor that may call functions: a
  // function's slot that the present run found is not decoded anew for
  // another function sharing it (a level in progress runs its steps, a
  // loop holds it for the calls of a function value).
  uint32_t runSerial = 0;
  // What the calls made by the instruction loop last resolved to, one
  // place for each name (a name sharing it takes it over).
  static constexpr int kKeptCallBits = 6;
  ResolvedCall keptCalls[1 << kKeptCallBits];
  ScalarLevel levels[kScalarMaxDepth];
  double values[kScalarValueRoom];

  ScalarRun& LoopSlot(const int16_t* site) {
    return slots[(reinterpret_cast<uintptr_t>(site) >> 1) & (kLoopSlots - 1)];
  }
  // The place of calls of name identifier `nameId`.
  ResolvedCall& KeptCallOf(int nameId) { return keptCalls[IdentifierPlace(nameId, kKeptCallBits)]; }
  // A function's decoding takes either of a pair of slots, so that two
  // functions whose headers pick the same pair can both stay decoded.
  ScalarRun* FunctionPair(const int16_t* header) {
    return &slots[kLoopSlots + 2 * ((reinterpret_cast<uintptr_t>(header) >> 3) & (kFunctionSlots / 2 - 1))];
  }
  // Which slot of its pair, neither holding it, the decoding of the function
  // at `header` takes: an empty one, else the one found longer ago. A slot
  // that the present run found is left as it is (a call in progress runs
  // its steps, a loop holds it for a function value's calls): with both so,
  // null, and the function is not run without a frame this time.
  ScalarRun* PlaceForFunction(const int16_t* header) {
    ScalarRun* const pair = FunctionPair(header);
    for (int k = 0; k < 2; ++k)
      if (pair[k].site == nullptr) return &pair[k];
    const uint32_t age0 = runSerial - pair[0].foundBy, age1 = runSerial - pair[1].foundBy;
    if (age0 == 0 && age1 == 0) return nullptr;
    return age0 >= age1 ? &pair[0] : &pair[1];
  }
};

ScalarTier* ThisThreadScalarTier();

// Whether the calling thread replays loops and runs calls of scalar
// functions without frames (SetScalarRunsEnabled, SetScalarCallsEnabled),
// as the executor reads it.
extern constinit thread_local bool gScalarRunsEnabled;
extern constinit thread_local bool gScalarCallsEnabled;

// Decodes the loop body starting at `site` into `run` (marked unusable when
// the code there makes none); extension instructions are read in `ctx`'s
// tables, calls by name resolved as they are now, and an indexing of a
// variable of `variableFrame` that holds a function value now decoded as a
// call of that value.
void DecodeScalarRun(InterpContext* ctx, const int16_t* site, const int16_t* end, ScalarRun* run,
                     int variableFrame = -1);

// Decodes the function whose code header is at `header` into `run`; a
// library's record of an operator is taken for the operator it stands for
// in `ctx` now, which each call checks again.
void DecodeScalarFunction(InterpContext* ctx, const int16_t* header, const int16_t* end, ScalarRun* run);

}  // namespace oxe
