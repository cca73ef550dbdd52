// Decoding scalar functions and running their calls without frames (see
// scalar_calls.h).
#include "engine/scalar_calls.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "engine/code_layout.h"
#include "engine/frame_slots.h"
#include "engine/frames.h"
#include "engine/opcodes.h"
#include "engine/scalar_variables.h"
#include "engine/user_break.h"
#include "engine/values.h"
#include "engine/vm_internal.h"

namespace oxe {

namespace {

inline constexpr int kCallMaxWords = 256;   // from the header to the last instruction
inline constexpr int kCallMaxSteps = 64;
inline constexpr int kCallMaxLocals = 64;   // one bit each in the set of locals given a value
inline constexpr int kCallMaxRegisters = 8;
inline constexpr int kCallMaxConstants = 8;
inline constexpr int kCallMaxArguments = 16;  // as many as a plain frame takes
inline constexpr int kCallMaxDepth = 10000;
inline constexpr int kCallValueRoom = 1 << 18;

enum CallStepKind : uint8_t {
  kCallAdd,       // `target` = `left` op `right`
  kCallSubtract,
  kCallMultiply,
  kCallDivide,
  kCallNegate,    // `target` = -`left`
  kCallStore,     // local `target` = `left`
  kCallMove,      // register `target` = `left`
  kCallBranch,    // compare `left` and `right`; when the answer is `jumpWhenTrue`, go to step `to`
  kCallJump,      // go to step `to`
  kCallCall,      // `target` = the function `nameId` resolves to, on the `nin` values from `left` on
  kCallReturn,    // the output (local 0) is the result
  kCallSettle,    // ends a straight run of steps before an instruction a jump lands on
  kCallStepKinds
};

// A straight run of steps is checked and counted once, by the step that
// ends it (a branch, a jump, a call, a return or a settling step): nothing
// before it is visible, so a call abandoned there is as one abandoned
// where the instructions would have failed or polled.
constexpr bool EndsRun(uint8_t kind) {
  return kind == kCallBranch || kind == kCallJump || kind == kCallCall || kind == kCallReturn ||
         kind == kCallSettle;
}

struct CallStep {
  uint8_t kind = kCallJump;
  uint8_t target = 0;  // values: the locals, then the registers, then the literals
  uint8_t left = 0;
  uint8_t right = 0;
  uint16_t counted = 0;  // the instructions of the straight run it ends that count toward the poll
  uint8_t nin = 0;
  bool jumpWhenTrue = false;
  uint16_t comparison = 0;
  int16_t to = -1;
  int32_t nameId = 0;
  uint64_t reads = 0;   // the locals the run it ends loads before storing them: they must have values
  uint64_t stores = 0;  // the locals the run it ends stores
};

struct ScalarFunction {
  const int16_t* site = nullptr;  // the code header; null for an empty slot
  bool usable = false;
  // The words compared to find the code unchanged: the header's first
  // `prefixCount` (its counts and input slots) and the instructions, from
  // `bodyStart` to `bodyEnd`, kept one after the other. (The names of the
  // locals between them change nothing a call does.)
  int prefixCount = 0;
  int bodyStart = 0;
  int bodyEnd = 0;
  int inputCount = 0;
  int localCount = 0;
  int valueCount = 0;             // locals, registers and literals
  int constantCount = 0;
  int16_t inputSlots[kCallMaxArguments] = {};
  double constants[kCallMaxConstants] = {};
  int16_t words[kCallMaxWords] = {};
  CallStep steps[kCallMaxSteps];
};

// A decoded call in progress: its function, its values, the locals given a
// value so far, and where its caller goes on (the caller's call step).
struct Level {
  const ScalarFunction* function;
  double* values;
  uint64_t set;
  int owner;  // the library its calls resolve from
  const CallStep* resume;
};

}  // namespace

struct ScalarCallCache {
  static constexpr int kSlots = 64;
  ScalarFunction slots[kSlots];
  Level levels[kCallMaxDepth];
  double values[kCallValueRoom];
};

namespace {

thread_local bool gScalarCallsEnabled = true;

uint8_t ArithmeticKind(uint32_t opcode) {
  switch (opcode) {
    case OP_PLUS: return kCallAdd;
    case OP_MINUS: return kCallSubtract;
    case OP_MTIMES:
    case OP_TIMES: return kCallMultiply;
    // On two real scalars the matrix divisions are the plain quotients.
    case OP_RDIVIDE:
    case OP_MRDIVIDE:
    case OP_MLDIVIDE: return kCallDivide;
    default: return 0xFF;
  }
}

// Decodes the function whose header is at `header` (code up to `end`) into
// `f`, marked unusable when it is no scalar function.
class Decoder {
 public:
  Decoder(const int16_t* header, const int16_t* end, ScalarFunction* f) : header_(header), end_(end), f_(f) {
    std::fill(std::begin(stepAtWord_), std::end(stepAtWord_), int16_t{-1});
  }

  void Decode() {
    if (end_ - header_ < kCodeHeaderWords) return;
    const int flags = header_[kHeaderFlags];
    const int locals = header_[kHeaderVariableCount];
    const int inputs = header_[kHeaderInputCount];
    const int outputs = header_[kHeaderOutputCount];
    if (flags & (kFlagVarargin | kFlagNamedargin | kFlagVarargout | kFlagDefinition)) return;
    if (locals < 1 || locals > kCallMaxLocals || outputs < 1 || outputs > locals || inputs < 0 ||
        inputs > kCallMaxArguments || end_ - header_ < kCodeHeaderWords + inputs)
      return;
    for (int i = 0; i < inputs; ++i) {
      const int slot = header_[kCodeHeaderWords + i];
      if (slot < 0 || slot >= locals) return;
      f_->inputSlots[i] = static_cast<int16_t>(slot);
    }
    locals_ = locals;
    const int first = HeaderWordsOf(header_);
    if (first >= kCallMaxWords || end_ - header_ < first) return;
    at_ = first;
    // Until a return past which no jump lands.
    for (;;) {
      if (!DecodeOne()) return;
      if (returned_ && !JumpsPast(at_)) break;
    }
    // Each jump goes forward to an instruction with nothing pending.
    for (int k = 0; k < steps_; ++k) {
      CallStep& step = f_->steps[k];
      if (step.kind != kCallBranch && step.kind != kCallJump) continue;
      const int word = exits_[k];
      if (word <= jumpFrom_[k] || word >= at_ || stepAtWord_[word] < 0) return;
      step.to = stepAtWord_[word];
    }
    f_->usable = true;
    KeepWords(kCodeHeaderWords + inputs, std::min(first, at_ - 4), at_);
    f_->inputCount = inputs;
    f_->localCount = locals;
    f_->constantCount = constants_;
    f_->valueCount = locals + kCallMaxRegisters + constants_;
    // The registers follow the locals, the literals the registers.
    for (int k = 0; k < steps_; ++k) {
      CallStep& step = f_->steps[k];
      for (uint8_t* value : {&step.target, &step.left, &step.right}) {
        if (*value >= kConstantMark) *value = static_cast<uint8_t>(*value - kConstantMark + locals + kCallMaxRegisters);
        else if (*value >= kRegisterMark) *value = static_cast<uint8_t>(*value - kRegisterMark + locals);
      }
    }
  }

 private:
  // While decoding, values above the locals stand for registers and
  // literals by number.
  static constexpr uint8_t kRegisterMark = 0x40;
  static constexpr uint8_t kConstantMark = 0x80;

 public:
  // Keeps the header's first `prefix` words and the words from `bodyStart`
  // to `bodyEnd` (at least four of each).
  void KeepWords(int prefix, int bodyStart, int bodyEnd) {
    f_->prefixCount = prefix;
    f_->bodyStart = bodyStart;
    f_->bodyEnd = bodyEnd;
    std::copy(header_, header_ + prefix, f_->words);
    std::copy(header_ + bodyStart, header_ + bodyEnd, f_->words + prefix);
  }

 private:
  static_assert(kCallMaxLocals <= kRegisterMark);

  bool DecodeOne() {
    if (at_ >= kCallMaxWords) return false;
    const int16_t* p = header_ + at_;
    const int64_t room = end_ - p;
    if (room < 1) return false;
    // A jump may land only where nothing is pending, after the end of a
    // straight run.
    if (JumpsTo(at_)) {
      if (depth_ != 0) return false;
      if (steps_ > 0 && !EndsRun(f_->steps[steps_ - 1].kind)) {
        CallStep settle;
        settle.kind = kCallSettle;
        if (!Emit(settle)) return false;
      }
    }
    if (depth_ == 0) stepAtWord_[at_] = static_cast<int16_t>(steps_);
    const uint32_t opcode = Unsigned(p[0]);
    int length = 1;
    CallStep step;
    bool emits = true;
    bool returned = false;
    switch (opcode) {
      case OP_NOP:
        emits = false;
        break;
      case OP_LINE:
        // No frame, no line to note: nothing sees it unless the call is
        // abandoned, and then the instructions note it.
        if (depth_ != 0) return false;
        length = 3;
        emits = false;
        break;
      case OP_LOAD: {
        length = 2;
        if (room < 2 || !Local(p[1])) return false;
        reads_ |= uint64_t{1} << p[1];
        if (!Push(static_cast<uint8_t>(p[1]))) return false;
        weight_ += 1;
        emits = false;
        break;
      }
      case OP_PUSH_WORD:
      case OP_PUSH_DOUBLE:
      case OP_PUSH_ZERO:
      case OP_PUSH_ONE: {
        double x = 0;
        if (!ReadLiteralPush(p, room, &x, &length)) return false;
        const int constant = Constant(x);
        if (constant < 0 || !Push(static_cast<uint8_t>(kConstantMark + constant))) return false;
        // The pushes of zero and one do not count toward the poll.
        if (length > 1) weight_ += 1;
        emits = false;
        break;
      }
      case OP_UMINUS:
        if (depth_ < 1) return false;
        step.kind = kCallNegate;
        step.left = stack_[depth_ - 1];
        step.target = stack_[depth_ - 1] = Register(depth_ - 1);
        weight_ += 1;
        break;
      case OP_STORE:
        length = 2;
        if (room < 2 || depth_ < 1 || !Local(p[1])) return false;
        step.kind = kCallStore;
        step.target = static_cast<uint8_t>(p[1]);
        step.left = stack_[--depth_];
        // A value still pending that stands for this local would see the
        // new value instead of the one loaded.
        for (int k = 0; k < depth_; ++k)
          if (stack_[k] == step.target) return false;
        weight_ += 1;
        break;
      case OP_JUMP:
        length = 2;
        if (room < 2 || depth_ != 0) return false;
        step.kind = kCallJump;
        Exit(at_ + 2 + p[1]);
        break;
      case OP_CALL_BY_NAME: {
        length = 4;
        if (room < 4) return false;
        const int nin = p[2], nout = p[3];
        if (p[1] >= 0 || nout != 1 || nin < 0 || nin > kCallMaxArguments || nin > depth_) return false;
        step.kind = kCallCall;
        step.nameId = p[1];
        step.nin = static_cast<uint8_t>(nin);
        // The arguments move to the registers they stand at.
        const int base = depth_ - nin;
        for (int k = 0; k < nin; ++k) {
          if (!MoveToRegister(base + k)) return false;
        }
        depth_ = base;
        step.left = Register(base);
        if (!Push(Register(depth_))) return false;
        step.target = Register(depth_ - 1);
        weight_ += 1;
        break;
      }
      case OP_RETURN:
        if (depth_ != 0) return false;
        step.kind = kCallReturn;
        weight_ += 1;
        returned = true;
        break;
      default: {
        if (const uint8_t arithmetic = ArithmeticKind(opcode); arithmetic != 0xFF) {
          if (depth_ < 2) return false;
          step.kind = arithmetic;
          step.right = stack_[--depth_];
          step.left = stack_[depth_ - 1];
          // The left division divides its right operand by its left.
          if (opcode == OP_MLDIVIDE) std::swap(step.left, step.right);
          step.target = stack_[depth_ - 1] = Register(depth_ - 1);
          weight_ += 1;
          break;
        }
        // A comparison only when a conditional jump takes its answer and
        // nothing else is pending.
        if (!IsComparisonOpcode(opcode) || depth_ != 2 || room < 3) return false;
        const uint32_t jump = Unsigned(p[1]);
        if (jump != OP_JUMP_IF_TRUE && jump != OP_JUMP_IF_FALSE) return false;
        length = 3;
        step.kind = kCallBranch;
        step.comparison = static_cast<uint16_t>(opcode);
        step.jumpWhenTrue = jump == OP_JUMP_IF_TRUE;
        step.left = stack_[0];
        step.right = stack_[1];
        depth_ = 0;
        weight_ += 2;
        Exit(at_ + 3 + p[2]);
        break;
      }
    }
    if (at_ + length > kCallMaxWords || length > room) return false;
    if (emits && !Emit(step)) return false;
    at_ += length;
    returned_ = returned;
    return true;
  }

  bool Local(int index) const { return index >= 0 && index < locals_; }

  static uint8_t Register(int k) { return static_cast<uint8_t>(kRegisterMark + k); }

  // The value pending at depth k held in its own register: a call takes
  // its arguments from consecutive registers, so a load or a literal
  // pending as an argument is moved there by a step of its own.
  bool MoveToRegister(int k) {
    if (stack_[k] == Register(k)) return true;
    if (steps_ == kCallMaxSteps) return false;
    CallStep move;
    move.kind = kCallMove;
    move.target = Register(k);
    move.left = stack_[k];
    if (!Emit(move)) return false;
    stack_[k] = Register(k);
    return true;
  }

  // Appends `step`, gathering what the straight run it belongs to loads,
  // stores and counts into the step that ends the run.
  bool Emit(CallStep step) {
    if (steps_ == kCallMaxSteps) return false;
    run_.reads |= reads_ & ~run_.stores;
    if (step.kind == kCallStore) run_.stores |= uint64_t{1} << step.target;
    run_.weight += weight_;
    weight_ = 0;
    reads_ = 0;
    if (EndsRun(step.kind)) {
      if (run_.weight > UINT16_MAX) return false;
      step.reads = run_.reads;
      step.stores = run_.stores;
      step.counted = static_cast<uint16_t>(run_.weight);
      run_ = {};
    }
    jumpFrom_[steps_] = at_;
    f_->steps[steps_++] = step;
    return true;
  }

  bool Push(uint8_t value) {
    if (depth_ >= kCallMaxRegisters) return false;
    stack_[depth_++] = value;
    return true;
  }

  int Constant(double x) {
    for (int j = 0; j < constants_; ++j)
      if (std::memcmp(&f_->constants[j], &x, sizeof x) == 0) return j;
    if (constants_ == kCallMaxConstants) return -1;
    f_->constants[constants_] = x;
    return constants_++;
  }

  void Exit(int word) { exits_[steps_] = word; }

  bool JumpsTo(int word) const {
    for (int k = 0; k < steps_; ++k)
      if ((f_->steps[k].kind == kCallBranch || f_->steps[k].kind == kCallJump) && exits_[k] == word) return true;
    return false;
  }

  bool JumpsPast(int word) const {
    for (int k = 0; k < steps_; ++k)
      if ((f_->steps[k].kind == kCallBranch || f_->steps[k].kind == kCallJump) && exits_[k] >= word) return true;
    return false;
  }

  const int16_t* const header_;
  const int16_t* const end_;
  ScalarFunction* const f_;
  int locals_ = 0;
  int at_ = 0;  // words from the header
  int steps_ = 0;
  int constants_ = 0;
  int depth_ = 0;
  int weight_ = 0;     // counted instructions folded into the next step
  uint64_t reads_ = 0;  // locals loaded for the next step
  struct {
    uint64_t reads = 0, stores = 0;
    int weight = 0;
  } run_;  // the straight run of steps not yet ended
  bool returned_ = false;  // the last instruction decoded returns
  uint8_t stack_[kCallMaxRegisters] = {};
  int16_t stepAtWord_[kCallMaxWords];
  int exits_[kCallMaxSteps] = {};
  int jumpFrom_[kCallMaxSteps] = {};
};

// The differences between `n` (at least four) words at `a` and at `b`,
// compared four at a time, the last four overlapping the ones before, and
// gathered to be looked at once.
[[gnu::always_inline]] inline uint64_t Differences(const int16_t* a, const int16_t* b, int n) {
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

[[gnu::noinline]] void DecodeFunction(ScalarFunction* f, const int16_t* header, const int16_t* end) {
  *f = ScalarFunction{};
  f->site = header;
  Decoder decoder(header, end, f);
  decoder.Decode();
  // A slot without a function keeps the header's words, which tell new
  // code at the same place.
  if (!f->usable) decoder.KeepWords(kCodeHeaderWords, 0, kCodeHeaderWords);
}

// The decoded function whose code header is at `header`: decoded on first
// sight or when the words there changed; null when it is no scalar function.
[[gnu::always_inline]] inline const ScalarFunction* FindFunction(ScalarCallCache* cache, const int16_t* header,
                                                                 const int16_t* end) {
  ScalarFunction& f = cache->slots[(reinterpret_cast<uintptr_t>(header) >> 3) & (ScalarCallCache::kSlots - 1)];
  // A function found to be no scalar function is taken as none while its
  // header reads the same: at worst a function rewritten in place into a
  // scalar one runs with a frame.
  if (f.site == header && !f.usable && f.bodyEnd <= end - header && Differences(header, f.words, 4) == 0)
    return nullptr;
  if (f.site != header || f.bodyEnd > end - header ||
      (Differences(header, f.words, f.prefixCount) |
       Differences(header + f.bodyStart, f.words + f.prefixCount, f.bodyEnd - f.bodyStart)) != 0)
    DecodeFunction(&f, header, end);
  return f.usable ? &f : nullptr;
}

// The scalar function name `nameId` resolves to from library `library`, as
// EnterRememberedFunction resolves it; *owner is the library its own calls
// resolve from.
[[gnu::always_inline]] inline const ScalarFunction* Resolve(InterpContext* ctx, ScalarCallCache* cache, int nameId, int library, int* owner) {
  const int index = RememberedFunction(ctx, nameId, library);
  if (index < 0) return nullptr;
  const int32_t* entry = FunctionEntry(ctx, index);
  const int32_t code = entry[kEntryCode];
  if (code <= 0 || code >= ctx->codeEnd) return nullptr;
  *owner = OwnerLibrary(entry);
  const auto* base = reinterpret_cast<const int16_t*>(CodeArea(ctx));
  return FindFunction(cache, base + code, base + ctx->codeEnd);
}

// At least the type-stack words and the data units a frame of a scalar
// function and the values its instructions push take.
constexpr int64_t kTypeWordsPerLevel = SlotOffset(kCallMaxLocals) + kEntryWords * (kCallMaxRegisters + 2);
constexpr int64_t kDataUnitsPerLevel = kCallMaxLocals + kCallMaxRegisters + 2;

// What a host's answer to the poll may have changed: a decoded call goes on
// only when all of it is as it was.
struct Watched {
  BlockOffset typeStack, dataStack, heap, codeArea;
  int32_t codeEnd, functionCount;
  uint32_t nameGeneration;
  int32_t typeTop, dataUsed, currentFrame;

  static Watched Of(const InterpContext* ctx) {
    return {ctx->typeStack, ctx->dataStack,    ctx->heap,           ctx->codeArea, ctx->codeEnd,
            ctx->functionCount, ctx->nameGeneration, ctx->typeTop, ctx->dataUsed, ctx->currentFrame};
  }
  bool operator==(const Watched&) const = default;
};

}  // namespace

void SetScalarCallsEnabled(bool enabled) { gScalarCallsEnabled = enabled; }
bool ScalarCallsEnabled() { return gScalarCallsEnabled; }

ScalarCallCache* ThisThreadScalarCalls() {
  thread_local std::unique_ptr<ScalarCallCache> cache;
  if (cache == nullptr) cache.reset(new ScalarCallCache);
  return cache.get();
}

namespace {

// The checks every call made without a frame begins with: the scalar
// function the name resolves to (*owner the library its calls resolve
// from), or null with the reason it is not tried.
[[gnu::always_inline]] inline const ScalarFunction* Admit(InterpContext* ctx, ScalarCallCache* cache, int nameId, int nin, int pollCount,
                            int skipLimit, int* owner, ScalarCallResult* refusal) {
  *refusal = ScalarCallResult::kNotTried;
  if (nin < 0 || nin > kCallMaxArguments || skipLimit < 0 || pollCount > skipLimit) return nullptr;
  // (Answers still to replay belong to a call the instructions run again.)
  if (ctx->deferredCount > 0 || ctx->taskList != 0 || ctx->pendingError > 0 || ctx->breakAnswersToReplay > 0)
    return nullptr;
  // The frame a call would push notes lines only when its caller's does
  // not step into calls.
  int library = 0;
  if (ctx->currentFrame >= 0) {
    const int32_t* caller = FrameAt(ctx, ctx->currentFrame);
    if (caller[kFrameDebugState] != 0) return nullptr;
    library = std::max(caller[kFrameLibraryKey], 0);
  }
  *owner = -1;  // set once the name resolves
  const ScalarFunction* function = Resolve(ctx, cache, nameId, library, owner);
  if (function == nullptr) {
    if (*owner >= 0) *refusal = ScalarCallResult::kNoScalarFunction;
    return nullptr;
  }
  return nin > function->inputCount ? nullptr : function;
}

// Runs `function` on the `nin` doubles at `from`, the call's own
// instruction counted at `pollCount`; the end holds its result when it is
// done. `pushed` is how many of the arguments the stacks do not hold yet,
// whose room the instructions would take first. Without `mayPoll`, a poll
// it would ask abandons it instead, the host asked nothing. (Made twice:
// each copy keeps what it knows out of the steps' registers.)
template <bool mayPoll>
ScalarCallEnd Execute(InterpContext* ctx, ScalarCallCache* cache, const ScalarFunction* function, int owner,
                      const void* from, int nin, int pushed, int pollCount, int skipLimit) {
  // The levels whose frames, and the values their instructions push, the
  // stacks surely have room for. Deeper, the instructions might fail for
  // lack of room, and a call run without frames must not succeed where
  // they fail (nor ask the host a question they never reach): it is
  // abandoned before it enters a level beyond them, and the instructions
  // find out. (After a host refuses to grow the block, the call that ran
  // out of room runs anew, and its callee might need no level more.)
  const int64_t levelsWithRoom =
      std::min((ctx->typeCapacity - int64_t{ctx->typeTop} - int64_t{kEntryWords} * pushed) / kTypeWordsPerLevel,
               (ctx->dataCapacity - int64_t{ctx->dataUsed} - pushed) / kDataUnitsPerLevel);
  if (levelsWithRoom < 1) return {ScalarCallResult::kAbandoned, pollCount};
  int answers = 0;  // the host's answers to polls, all no but perhaps the last
  bool lastAnswer = false;
  int counted = pollCount;
  // The instructions a step counts, one by one toward the poll as the
  // loop counts them: straight on up to the limit; past it, a poll after
  // the instruction. False when the call must be abandoned.
  // Nothing changes between polls but the call's own doubles: the state
  // before the poll is the state at the start.
  auto poll = [&]() __attribute__((noinline)) -> bool {
    if constexpr (!mayPoll) return false;
    const Watched watched = Watched::Of(ctx);
    if (ctx->breakPoll != nullptr) {
      ++answers;
      lastAnswer = ctx->breakPoll(ctx->breakPollData);
      if (lastAnswer) return false;
    }
    return ctx->deferredCount <= 0 && ctx->taskList == 0 && ctx->pendingError <= 0 && PlainLines(ctx) &&
           Watched::Of(ctx) == watched;
  };
  auto count = [&](int n) __attribute__((always_inline)) -> bool {
    if (counted + n <= skipLimit + 1) {
      counted += n;
      return true;
    }
    for (int k = 0; k < n; ++k) {
      if (counted <= skipLimit) {
        ++counted;
        continue;
      }
      if (!poll()) return false;
      counted = 0;
    }
    return true;
  };

  Level* level = cache->levels;
  Level* const deepest = cache->levels + (std::min<int64_t>(kCallMaxDepth, levelsWithRoom) - 1);
  double* const valuesEnd = cache->values + kCallValueRoom;
  // Enters `f` with its first `n` inputs taken from `from`, at `at`.
  auto enter = [&](const ScalarFunction* f, int fOwner, const void* from, int n, double* at)
                   __attribute__((always_inline)) {
    double* const constants = at + f->localCount + kCallMaxRegisters;
    for (int k = 0; k < f->constantCount; ++k) constants[k] = f->constants[k];
    uint64_t set = 0;
    for (int k = 0; k < n; ++k) {
      std::memcpy(&at[f->inputSlots[k]], static_cast<const char*>(from) + 8 * k, sizeof(double));
      set |= uint64_t{1} << f->inputSlots[k];
    }
    level->function = f;
    level->values = at;
    level->owner = fOwner;
    return set;
  };
  // The call itself counts first; the caller made sure it goes straight on.
  counted += 1;
  uint64_t set = enter(function, owner, from, nin, cache->values);
  const CallStep* step = function->steps;
  double* v = level->values;
  double returned = 0;  // the last callee's result (kept out of memory while the call goes on)
  // The end of a straight run: the locals it loads have values, its stores
  // give them, its instructions count.
  auto endRun = [&]() __attribute__((always_inline)) {
    if ((step->reads & ~set) != 0) return false;
    set |= step->stores;
    return true;
  };
  static const void* const kSteps[kCallStepKinds] = {&&add,    &&subtract, &&multiply, &&divide,
                                                     &&negate, &&store,    &&move,     &&branch,
                                                     &&jump,   &&call,     &&ret,      &&settle};
#define OXE_STEP() goto* kSteps[step->kind]
#define OXE_NEXT_STEP() \
  ++step;               \
  OXE_STEP()
  OXE_STEP();
add:
  v[step->target] = v[step->left] + v[step->right];
  OXE_NEXT_STEP();
subtract:
  v[step->target] = v[step->left] - v[step->right];
  OXE_NEXT_STEP();
multiply:
  v[step->target] = v[step->left] * v[step->right];
  OXE_NEXT_STEP();
divide:
  v[step->target] = v[step->left] / v[step->right];
  OXE_NEXT_STEP();
negate:
  v[step->target] = -v[step->left];
  OXE_NEXT_STEP();
store:
move:
  v[step->target] = v[step->left];
  OXE_NEXT_STEP();
settle:
  if (!endRun() || !count(step->counted)) goto abandon;
  OXE_NEXT_STEP();
branch:
  if (!endRun() || !count(step->counted)) goto abandon;
  if (CompareReals(step->comparison, v[step->left], v[step->right]) != step->jumpWhenTrue) {
    OXE_NEXT_STEP();
  }
  step = level->function->steps + step->to;
  OXE_STEP();
jump:
  if (!endRun() || !count(step->counted)) goto abandon;
  step = level->function->steps + step->to;
  OXE_STEP();
call: {
  // The arguments' instructions come before the call's.
  if (!endRun() || !count(step->counted - 1)) goto abandon;
  int calleeOwner = 0;
  const ScalarFunction* callee = Resolve(ctx, cache, step->nameId, level->owner, &calleeOwner);
  if (callee == nullptr || step->nin > callee->inputCount || level == deepest) goto abandon;
  double* const at = v + level->function->valueCount;
  if (at + callee->valueCount > valuesEnd || !count(1)) goto abandon;
  level->resume = step;
  level->set = set;
  ++level;
  set = enter(callee, calleeOwner, v + step->left, step->nin, at);
  v = at;
  step = callee->steps;
  OXE_STEP();
}
ret:
  // The output must have a value.
  if (!endRun() || (set & 1) == 0 || !count(step->counted)) goto abandon;
  returned = v[0];
  if (level == cache->levels) goto done;
  --level;
  v = level->values;
  set = level->set;
  step = level->resume;
  v[step->target] = returned;
  OXE_NEXT_STEP();
#undef OXE_NEXT_STEP
#undef OXE_STEP
done:
  return {ScalarCallResult::kDone, counted, returned};
abandon:
  if (answers > 0) {
    ctx->breakAnswersToReplay = answers;
    ctx->lastBreakAnswer = lastAnswer;
    HoldDueWork(ctx);
  }
  return {ScalarCallResult::kAbandoned, pollCount};
}

}  // namespace

ScalarCallEnd RunScalarCall(InterpContext* ctx, ScalarCallCache* cache, int nameId, int nin, int nout,
                            int pollCount, int skipLimit) {
  constexpr ScalarCallEnd kNotTried{};
  if (nout != 1) return kNotTried;
  int owner = -1;
  ScalarCallResult refusal;
  const ScalarFunction* function = Admit(ctx, cache, nameId, nin, pollCount, skipLimit, &owner, &refusal);
  if (function == nullptr) return {refusal};
  const int32_t* const types = TypeStack(ctx);
  const int32_t firstArgument = ctx->typeTop - kEntryWords * nin;
  for (int k = 0; k < nin; ++k)
    if (!IsRealScalarRecord(types + firstArgument + kEntryWords * k)) return kNotTried;
  // Room for the result where no argument leaves any.
  if (nin == 0 && !RoomForScalars(ctx, 1)) return kNotTried;
  const ScalarCallEnd end = Execute<true>(ctx, cache, function, owner, DataStack(ctx) + ctx->dataUsed - nin, nin, 0,
                                          pollCount, skipLimit);
  if (end.result == ScalarCallResult::kDone) {
    ctx->typeTop = firstArgument;
    ctx->dataUsed -= nin;
    PushScalarInPlace(ctx, end.value);
  }
  return end;
}

ScalarCallEnd RunScalarCallOnValues(InterpContext* ctx, ScalarCallCache* cache, int nameId, const double* arguments,
                                    int nin, int pollCount, int pollLimit) {
  if (!gScalarCallsEnabled) return {};
  int owner = -1;
  ScalarCallResult refusal;
  const ScalarFunction* function = Admit(ctx, cache, nameId, nin, pollCount, pollLimit, &owner, &refusal);
  if (function == nullptr) return {refusal};
  // The instructions would push the arguments and make room for the result.
  if (!RoomForScalars(ctx, std::max(nin, 1))) return {};
  return Execute<false>(ctx, cache, function, owner, arguments, nin, nin, pollCount, pollLimit);
}

ScalarCallee CalleeOfCall(InterpContext* ctx, int nameId, int nin) {
  if (!gScalarCallsEnabled || nin < 0 || nin > kCallMaxArguments) return ScalarCallee::kOther;
  int library = 0;
  if (ctx->currentFrame >= 0) library = std::max(FrameAt(ctx, ctx->currentFrame)[kFrameLibraryKey], 0);
  int owner = -1;
  const ScalarFunction* function = Resolve(ctx, ThisThreadScalarCalls(), nameId, library, &owner);
  if (function != nullptr) return nin <= function->inputCount ? ScalarCallee::kScalar : ScalarCallee::kOther;
  return owner < 0 ? ScalarCallee::kUnknown : ScalarCallee::kOther;
}

}  // namespace oxe
