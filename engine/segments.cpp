// Execution positions, and the instructions that drive switch and for
// statements: the case test, the two loop steps, making a range and taking
// its last value.
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/args.h"
#include "engine/context.h"
#include "engine/conversions.h"
#include "engine/lists.h"
#include "engine/push.h"
#include "engine/stack_ops.h"
#include "engine/status.h"
#include "engine/values.h"
#include "engine/vm.h"
#include "engine/vm_calls.h"
#include "engine/vm_internal.h"

namespace oxe {
namespace {

// The for-loop counter lives in bits 7 to 30 of the loop value's flags word;
// bits 0 to 6 keep the value's kind. A loop that would count past the field
// is refused rather than wrapped.
constexpr int32_t kKindBits = 0x7F;
constexpr int kCounterShift = 7;
// The count takes 24 bits, so the limit is 16777215; shifted left by 7 it fills bits 7 to 30 and
// leaves the sign bit of the flags word clear.
constexpr uint32_t kMaxLoopIterations = (1u << 24) - 1;

// Bit i set means that index i is a colon. Only bit 1 is clear, so of the 16 indices just the
// second takes a value from the stack: CountIndexValues(16, 0xFFFD) is 16 - 15 = 1.
constexpr int kAllColonsButSecond = 0xFFFD;
constexpr int kMaxIndices = 16;

struct Span {
  const int16_t* begin;
  // Counted in 16-bit instruction words, neither bytes nor 8-byte stack units.
  int64_t words;
};

Span SegmentCode(InterpContext* ctx) {
  // Stack and heap sizes are in 8-byte units, hence the factor 4 to get 16-bit words. The base is
  // looked up afresh on each call, so nothing here depends on an address kept from before. A null
  // begin means there is no code to run, and both callers test for it.
  switch (ctx->segmentKind) {
    case SEGMENT_CODE_AREA:
      return {reinterpret_cast<const int16_t*>(CodeArea(ctx)), ctx->codeSize};
    case SEGMENT_DATA_STACK:
      return {reinterpret_cast<const int16_t*>(DataStack(ctx)), 4 * int64_t{ctx->dataUsed}};
    case SEGMENT_HEAP:
      return {reinterpret_cast<const int16_t*>(HeapBase(ctx)), 4 * int64_t{ctx->heapCells}};
    case SEGMENT_STATIC:
      return {VmServices().staticCode, VmServices().staticCode ? VmServices().staticCodeWords : 0};
    default:
      return {nullptr, 0};
  }
}

// The element of a one-element typed or logical array as a double (the real
// part of a complex one).
double ElementAsDouble(const void* element, int32_t code) {
  switch (code) {
    case ELEM_INT8: return *static_cast<const int8_t*>(element);
    case ELEM_UINT8: return *static_cast<const uint8_t*>(element);
    case ELEM_INT16: { int16_t x; std::memcpy(&x, element, 2); return x; }
    case ELEM_UINT16: { uint16_t x; std::memcpy(&x, element, 2); return x; }
    case ELEM_INT32: { int32_t x; std::memcpy(&x, element, 4); return x; }
    case ELEM_UINT32: { uint32_t x; std::memcpy(&x, element, 4); return x; }
    // A 64-bit integer beyond 2^53 may round here: 9007199254740993 becomes 9007199254740992.
    case ELEM_INT64: { int64_t x; std::memcpy(&x, element, 8); return static_cast<double>(x); }
    case ELEM_UINT64: { uint64_t x; std::memcpy(&x, element, 8); return static_cast<double>(x); }
    case ELEM_SINGLE: case ELEM_SINGLE_COMPLEX: { float x; std::memcpy(&x, element, 4); return x; }
    default: { double x; std::memcpy(&x, element, 8); return x; }
  }
}

double LoadDouble(const void* at) {
  double x;
  std::memcpy(&x, at, 8);
  return x;
}

// The switch value reduced to what the case test compares.
struct SwitchValue {
  // When set, TestCase skips the comparison altogether, so number and chars need not be
  // meaningful.
  bool empty = false;
  bool isText = false;
  double number = 0;
  // Borrowed from GetStringArg and not freed here; length counts 16-bit characters, which is why
  // SameText compares twice that many bytes.
  const uint16_t* chars = nullptr;
  int length = 0;
};

int ReadSwitchValue(InterpContext* ctx, SwitchValue* s) {
  // The switch value lies at depth 1 because the case value is on top of it.
  const ValueEntry* e = EntryAtDepth(ctx, 1);
  if (IsPlainNumeric(e->flags)) {
    if (e->size == 0) s->empty = true;
    else if (e->flags != VAL_REAL || e->size != 1) return kWrongType;
    else s->number = LoadDouble(PayloadAtDepth(ctx, 1));
    return kOk;
  }
  if (!IsBlob(e->flags)) return kWrongType;
  if (e->aux == BLOB_CHAR) {
    uint16_t* chars = nullptr;
    if (const int status = GetStringArg(ctx, 1, &chars, &s->length)) return status;
    s->isText = true;
    s->chars = chars;
    s->empty = s->length == 0;  // an empty text, like any empty value, matches no case
    return kOk;
  }
  if (e->aux != BLOB_ARRAY && e->aux != BLOB_LOGICAL) return kWrongType;
  // {element code, dimension count, dimensions}, then the elements.
  const auto* payload = static_cast<const unsigned char*>(PayloadAtDepth(ctx, 1));
  int32_t words[4];
  std::memcpy(words, payload, sizeof words);
  // Just four header words were read, enough for two dimensions; an array with more is refused
  // before words[2] and words[3] are taken for its whole shape.
  if (words[1] != 2) return kBadSize;
  if (words[2] == 0 || words[3] == 0) {
    s->empty = true;
    return kOk;
  }
  if (words[2] != 1 || words[3] != 1) return kBadSize;
  s->number = ElementAsDouble(payload + 8 * TypedHeaderUnits(2), words[0]);
  return kOk;
}

bool SameText(InterpContext* ctx, int depth, const SwitchValue& s, bool* same) {
  uint16_t* chars = nullptr;
  int length = 0;
  // False means that the entry could not be read as text, and *same is then left as it was; a mere
  // difference between the texts returns true with *same false.
  if (GetStringArg(ctx, depth, &chars, &length) != kOk) return false;
  *same = length == s.length && (length == 0 || std::memcmp(chars, s.chars, 2 * size_t(length)) == 0);
  return true;
}

// A case list: the first element that matches ends the test.
int MatchCaseList(InterpContext* ctx, const SwitchValue& s, bool* match) {
  int count = 0;
  if (const int status = GetListArg(ctx, 0, &count, nullptr)) return status;
  for (int k = 1; k <= count && !*match; ++k) {
    // The copy of the element becomes depth 0 and pushes the list down to depth 1. It has to be
    // deleted before the next turn, on failure too, because the loop addresses the list as depth
    // 0.
    if (const int status = PushListElement(ctx, 0, k)) return status;
    const ValueEntry* e = EntryAtDepth(ctx, 0);
    int status = kOk;
    if (s.isText) {
      bool same = false;
      if (!SameText(ctx, 0, s, &same)) status = kWrongType;
      *match = same;
    } else if (IsBlob(e->flags) && (e->aux == BLOB_ARRAY || e->aux == BLOB_LOGICAL)) {
      // Typed and logical values are compared only when they are the case value itself, through
      // MatchTypedCase, not as elements of a list.
      status = kNotSupported;
    } else if (!IsPlainNumeric(e->flags)) {
      status = kWrongType;
    } else if (e->size > 1 || e->flags != VAL_REAL) {
      // An empty real element does not come here: it passes on to the last branch, where the size
      // test makes it a plain mismatch instead of an error.
      status = kBadSize;
    } else {
      *match = e->size == 1 && LoadDouble(PayloadAtDepth(ctx, 0)) == s.number;
    }
    DeleteValues(ctx, 0, 1);
    if (status != kOk) return status;
  }
  return kOk;
}

// A typed or logical case value: s == C, reshaped to a column, any. Works on
// a copy of C so that C stays in place when a step fails.
int MatchTypedCase(InterpContext* ctx, const SwitchValue& s, bool* match) {
  const CoreBuiltinFunctions& b = CoreBuiltins();
  if (!b.eq || !b.reshape || !b.any) return kNotSupported;
  // Everything above this mark is scratch. With s = 2 and C = [1 2 3], the steps leave [0 1 0],
  // then the same as a column, then a single true that PopBool removes.
  const int32_t mark = ctx->typeTop;
  int status = DuplicateValues(ctx, 0, 1);
  if (status == kOk) status = PushRealScalar(ctx, s.number);
  if (status == kOk) status = b.eq(ctx, '=');
  if (status == kOk) status = b.reshape(ctx, 1);
  if (status == kOk) status = b.any(ctx, 0, 1);
  uint8_t truth = 0;
  if (status == kOk) status = PopBool(ctx, &truth);
  // A step that failed may have left any number of its operands behind, so the count is worked out
  // from the mark, not assumed.
  if (ctx->typeTop > mark) DeleteValues(ctx, 0, (ctx->typeTop - mark) / kEntryWords);
  *match = truth != 0;
  return status;
}

int MatchCase(InterpContext* ctx, const SwitchValue& s, bool* match) {
  const ValueEntry* c = EntryAtDepth(ctx, 0);
  if (IsListFamily(c->flags)) {
    if (c->aux != LIST_PLAIN) return kWrongType;
    return MatchCaseList(ctx, s, match);
  }
  if (IsBlob(c->flags) && c->aux == BLOB_CHAR) {
    if (!s.isText) return kWrongType;
    SameText(ctx, 0, s, match);
    return kOk;
  }
  // A text switch value compares only with texts.
  if (s.isText) return kWrongType;
  if (IsBlob(c->flags) && (c->aux == BLOB_ARRAY || c->aux == BLOB_LOGICAL))
    return MatchTypedCase(ctx, s, match);
  if (!IsPlainNumeric(c->flags)) return kWrongType;
  const auto* values = static_cast<const unsigned char*>(PayloadAtDepth(ctx, 0));
  const bool complex = IsComplexFlag(c->flags);
  const int64_t numel = complex ? c->size / 2 : c->size;
  if (numel == 1) {
    *match = LoadDouble(values) == s.number;
    return kOk;
  }
  for (int64_t i = 0; i < c->size && !*match; ++i) *match = LoadDouble(values + 8 * i) == s.number;
  return kOk;
}

// --- For loops over arrays and lists ----------------------------------------------------

int PushColumn(InterpContext* ctx, const ValueEntry& v, int32_t column) {
  // Elements lie row by row, v.aux to a row, and a complex value has its whole real plane before
  // the imaginary one. For a real 2-by-3 value (size 6, aux 3) column 1 is cells 1 and 4; for a
  // complex one of that shape the imaginary parts are cells 7 and 10.
  const bool complex = IsComplexFlag(v.flags);
  const int64_t planeUnits = complex ? v.size / 2 : v.size;
  const int64_t rows = v.aux > 0 ? planeUnits / v.aux : 0;
  const int64_t units = complex ? 2 * rows : rows;
  // Both stacks are checked before anything is written, so a refusal leaves them as they were.
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity) return kStackOverflow;
  if (ctx->dataUsed + units >= ctx->dataCapacity) return kDataOverflow;
  // Has to be taken before the tops move: once the new entry is counted, depth 0 is the column and
  // no longer the array.
  const auto* from = reinterpret_cast<const unsigned char*>(PayloadAtDepth(ctx, 0));
  auto* to = reinterpret_cast<unsigned char*>(DataStack(ctx) + ctx->dataUsed);
  for (int64_t r = 0; r < rows; ++r) {
    std::memcpy(to + 8 * r, from + 8 * (r * v.aux + column), 8);
    if (complex) std::memcpy(to + 8 * (rows + r), from + 8 * (planeUnits + r * v.aux + column), 8);
  }
  ctx->dataUsed += static_cast<int32_t>(units);
  int32_t* entry = TypeStack(ctx) + ctx->typeTop;
  entry[0] = v.flags & kKindBits;
  entry[1] = static_cast<int32_t>(units);
  entry[2] = 1;
  ctx->typeTop += kEntryWords;
  return kOk;
}

// V(:, k, :, ...) of any other array through the indexed read; 29 ends the loop.
int PushIndexedColumn(InterpContext* ctx, uint32_t k, bool* done) {
  int numel = 0;
  if (const int status = GetArraySize(ctx, 0, nullptr, nullptr, &numel)) return status;
  // With no elements there is nothing to visit, so the loop ends here without asking the indexed
  // read.
  if (numel == 0) {
    *done = true;
    return kOk;
  }
  auto read = VmServices().ReadIndexed;
  if (read == nullptr) return kNotSupported;
  const int32_t mark = ctx->typeTop;
  int status = DuplicateValues(ctx, 0, 1);
  if (status == kOk) status = PushRealScalar(ctx, k);
  if (status == kOk) status = read(ctx, kMaxIndices, kAllColonsButSecond, false, 0, 1);
  if (status == kOk) return kOk;
  // The copy and the index go first, whatever the error, since StepForArray expects the loop value
  // back at depth 0 when it restores the flags.
  if (ctx->typeTop > mark) DeleteValues(ctx, 0, (ctx->typeTop - mark) / kEntryWords);
  // Running past the last column is the normal end of the loop, recognised by this one status; any
  // other is a real error.
  if (status != kIndexOutOfRange) return status;
  *done = true;
  return kOk;
}

// --- For loops over ranges --------------------------------------------------------------

// The next value of a double range; false when the loop is done. A step of 0
// ends the loop at once, where it would otherwise never end.
bool NextReal(const double* r, int n, double* next) {
  // The row is {current, end} or {current, step, end}, and its first element is the value about to
  // be delivered. For 1:2:4 the loop gets 1 and 3, then the stored 5 exceeds 4 and it ends. A NaN
  // makes the comparisons false, which ends the loop too.
  const double cur = r[0];
  if (n == 3) {
    const double step = r[1], end = r[2];
    if (step == 0 || !((step < 0 && end <= cur) || (step > 0 && cur <= end))) return false;
    *next = cur + step;
    return true;
  }
  if (!(cur <= r[1])) return false;
  *next = cur + 1;
  return true;
}

int StepDoubleRange(InterpContext* ctx, int n, bool* done) {
  double *re = nullptr, *im = nullptr;
  GetDoubleArrayArg(ctx, 0, nullptr, nullptr, nullptr, &re, &im);
  if (im == nullptr) {
    double next = 0;
    const double cur = re[0];
    if (!NextReal(re, n, &next)) {
      *done = true;
      return kOk;
    }
    if (const int status = PushRealScalar(ctx, cur)) return status;
    // The pushed value has moved the range to depth 1, so its elements are fetched again there.
    // Advancing only after a successful push means that no value is lost when the push fails.
    GetDoubleArrayArg(ctx, 1, nullptr, nullptr, nullptr, &re, nullptr);
    re[0] = next;
    return kOk;
  }
  const double curRe = re[0], curIm = im[0];
  if (n == 3) {
    const double stepRe = re[1], stepIm = im[1];
    // The remaining way to the end projected on the step; the loop goes on while it is not
    // negative. With step 1+1i and end 2+2i it is 4 at 0, 0 at 2+2i, which is still delivered, and
    // -2 at 3+3i, which stops.
    const double along = (re[2] - curRe) * stepRe + (im[2] - curIm) * stepIm;
    if ((stepRe == 0 && stepIm == 0) || !(along >= 0)) {
      *done = true;
      return kOk;
    }
  } else if (!(curRe <= re[1])) {
    *done = true;
    return kOk;
  }
  if (const int status = PushComplexScalar(ctx, curRe, curIm)) return status;
  GetDoubleArrayArg(ctx, 1, nullptr, nullptr, nullptr, &re, &im);
  if (n == 3) {
    re[0] += re[1];
    im[0] += im[1];
  } else {
    // Without a step only the real part counts up by 1; the imaginary part stays that of the
    // start.
    re[0] += 1;
  }
  return kOk;
}

int StepSingleRange(InterpContext* ctx, int n, bool* done) {
  float *re = nullptr, *im = nullptr;
  GetSingleArrayArg(ctx, 0, nullptr, nullptr, nullptr, &re, &im);
  const float curRe = re[0], curIm = im ? im[0] : 0.0f;
  bool goOn;
  if (im == nullptr) {
    // The end is the last element for both lengths, index 1 or 2, and a missing step counts as 1.
    const float step = n == 3 ? re[1] : 1.0f, end = re[n - 1];
    goOn = step != 0 && ((step < 0 && end <= curRe) || (step > 0 && curRe <= end));
  } else if (n == 3) {
    const float along = (re[2] - curRe) * re[1] + (im[2] - curIm) * im[1];
    goOn = (re[1] != 0 || im[1] != 0) && along >= 0;
  } else {
    goOn = curRe <= re[1];
  }
  if (!goOn) {
    *done = true;
    return kOk;
  }
  const int32_t dims[2] = {1, 1};
  float *pushRe = nullptr, *pushIm = nullptr;
  if (const int status = PushSingleArray(ctx, 2, dims, &pushRe, im ? &pushIm : nullptr)) return status;
  *pushRe = curRe;
  if (pushIm) *pushIm = curIm;
  GetSingleArrayArg(ctx, 1, nullptr, nullptr, nullptr, &re, &im);
  if (n == 3) {
    re[0] += re[1];
    if (im) im[0] += im[1];
  } else {
    re[0] += 1;
  }
  return kOk;
}

// An element of an integer range, widened; and stored back in its width.
int64_t LoadInteger(const unsigned char* at, int size, bool isUnsigned) {
  switch (size) {
    case 1: return isUnsigned ? int64_t{*at} : int64_t{static_cast<int8_t>(*at)};
    case 2: { uint16_t x; std::memcpy(&x, at, 2); return isUnsigned ? int64_t{x} : int64_t{static_cast<int16_t>(x)}; }
    case 4: { uint32_t x; std::memcpy(&x, at, 4); return isUnsigned ? int64_t{x} : int64_t{static_cast<int32_t>(x)}; }
    // Both 8-byte kinds come back as the bare bit pattern, so an unsigned value of 2^63 or more
    // reads as negative; StepIntegerRange casts it back to unsigned before comparing.
    default: { int64_t x; std::memcpy(&x, at, 8); return x; }
  }
}
void StoreInteger(unsigned char* at, int size, uint64_t x) {
  std::memcpy(at, &x, size);  // little-endian: the low bytes
}

int StepIntegerRange(InterpContext* ctx, int n, bool* done) {
  int size = 0;
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  if (const int status = GetIntegerArrayArg(ctx, 0, nullptr, nullptr, nullptr, &size, &isUnsigned, &elements))
    return status;
  const auto* r = static_cast<const unsigned char*>(elements);
  // The sums are taken on the unsigned 64-bit pattern, so that a 64-bit range
  // wraps as its own width does.
  const int64_t cur = LoadInteger(r, size, isUnsigned);
  const int64_t step = n == 3 ? LoadInteger(r + size, size, isUnsigned) : 1;
  const int64_t end = LoadInteger(r + size * (n - 1), size, isUnsigned);
  bool finished;
  if (isUnsigned) {
    const uint64_t ucur = static_cast<uint64_t>(cur), uend = static_cast<uint64_t>(end);
    // An unsigned step cannot be negative, so such a range only counts upwards and is done once
    // the end lies below the current value.
    finished = step == 0 || uend < ucur;
  } else {
    finished = step == 0 || (step > 0 && end < cur) || (step < 0 && cur < end);
  }
  if (finished) {
    *done = true;
    return kOk;
  }
  const int32_t dims[2] = {1, 1};
  void* pushed = nullptr;
  if (const int status = PushIntegerArray(ctx, 2, dims, size, isUnsigned, &pushed)) return status;
  StoreInteger(static_cast<unsigned char*>(pushed), size, static_cast<uint64_t>(cur));
  GetIntegerArrayArg(ctx, 1, nullptr, nullptr, nullptr, nullptr, nullptr, &elements);
  auto* w = static_cast<unsigned char*>(elements);
  StoreInteger(w, size, static_cast<uint64_t>(cur) + static_cast<uint64_t>(step));
  const int64_t next = LoadInteger(w, size, isUnsigned);
  // The sum is read back in the range's own width to see whether it passed the limit. For int8
  // with current 100 and step 50, 150 is stored as -106, which is below 100: without this test the
  // loop would start over from -106.
  const bool wrapped = isUnsigned ? static_cast<uint64_t>(next) < static_cast<uint64_t>(cur)
                                  : (step >= 0 ? next < cur : next > cur);
  if (wrapped) {
    // The range becomes [2 1] or [2 1 1], whose next step is done.
    StoreInteger(w, size, 2);
    StoreInteger(w + size, size, 1);
    if (n == 3) StoreInteger(w + 2 * size, size, 1);
  }
  return kOk;
}

// A range is a row of two or three elements.
int RangeLength(InterpContext* ctx, int* n) {
  int numel = 0;
  if (const int status = GetArraySize(ctx, 0, nullptr, nullptr, &numel)) return status;
  if (numel != 2 && numel != 3) return kBadSize;
  *n = numel;
  return kOk;
}

bool IsDoubleScalar(const ValueEntry* e) {
  // Size counts 8-byte units, so one complex number has size 2, its real and its imaginary part.
  return (e->flags == VAL_REAL && e->size == 1) || (e->flags == VAL_COMPLEX && e->size == 2 && e->aux == 1);
}

}  // namespace

// --- Positions ---------------------------------------------------------------------

CodePosition ResolvePosition(InterpContext* ctx) {
  const Span span = SegmentCode(ctx);
  const int64_t offset = ctx->execOffset;
  // The offset is in bytes while the span is in words: offset 6 is word 3. A negative, odd or too
  // large offset gives an empty position, whose ip is null.
  if (span.begin == nullptr || offset < 0 || offset % 2 != 0 || offset / 2 >= span.words) return {};
  return {span.begin + offset / 2, span.begin, span.begin + span.words};
}

const int16_t* GetInstructionPointer(InterpContext* ctx) { return ResolvePosition(ctx).ip; }

void SetInstructionPointer(InterpContext* ctx, const int16_t* address) {
  // The address must lie in the segment that is current now, because the offset is measured from
  // that segment's start; a change of segment has to come first.
  const Span span = SegmentCode(ctx);
  if (span.begin == nullptr) return;
  ctx->execOffset = static_cast<int32_t>(2 * (address - span.begin));
}

int CountIndexValues(int n, int mask) {
  if (n <= 0) return 0;
  // Shifting a 32-bit one by 32 is undefined, hence the separate case. Mask bits at n and above
  // are ignored: n = 3 with mask 5 has two colons and leaves one value.
  const uint32_t bits = n >= 32 ? ~0u : (1u << n) - 1;
  return n - std::popcount(static_cast<uint32_t>(mask) & bits);
}

// --- Loop and switch instructions -------------------------------------------------------

int TestCase(InterpContext* ctx, bool* match) {
  *match = false;
  SwitchValue s;
  if (const int status = ReadSwitchValue(ctx, &s)) return status;
  if (!s.empty) {
    if (const int status = MatchCase(ctx, s, match)) return status;
  }
  // Only the case value goes, so the switch value is on top again for the next case. On an error
  // both stay.
  DeleteValues(ctx, 0, 1);
  return kOk;
}

int StepForArray(InterpContext* ctx, bool* done) {
  *done = false;
  ValueEntry* v = EntryAtDepth(ctx, 0);
  const int32_t saved = v->flags;
  const int32_t kind = saved & kKindBits;
  if (!IsPlainNumeric(kind) && !IsListFamily(kind) &&
      !(IsBlob(kind) && (v->aux == BLOB_ARRAY || v->aux == BLOB_CHAR || v->aux == BLOB_LOGICAL)))
    return kWrongTypeBuiltin;
  // The field holds the number of steps already made, zero for a fresh value, so the first step
  // gets k = 1. Columns and list elements are numbered from 1.
  const uint32_t k = (static_cast<uint32_t>(saved) >> kCounterShift) + 1;
  // The value is examined without its counter, so that every reader sees a
  // value of the normal form.
  v->flags = kind;
  const ValueEntry clean = *v;
  int status = kOk;
  if (IsListFamily(kind) && clean.aux == LIST_PLAIN) {
    int count = 0;
    status = GetListArg(ctx, 0, &count, nullptr);
    if (status == kOk && static_cast<uint32_t>(count) < k) *done = true;
    else if (status == kOk) status = PushListElement(ctx, 0, static_cast<int>(k));
  } else if (IsPlainNumeric(kind)) {
    // For plain matrices aux is the number of columns, so one without columns ends at the first
    // step.
    if (static_cast<uint32_t>(clean.aux) < k) *done = true;
    else status = PushColumn(ctx, clean, static_cast<int32_t>(k - 1));
  } else {
    // Typed arrays, texts and logicals come here, and so do members of the list family other than
    // plain lists.
    status = PushIndexedColumn(ctx, k, done);
  }
  // Tested only once the step has found another element, so a loop of exactly 16777215 turns still
  // ends normally; the element already pushed is taken off again.
  if (status == kOk && !*done && k > kMaxLoopIterations) {
    DeleteValues(ctx, 0, 1);
    status = kObjectTooLarge;
  }
  if (status != kOk || *done) {
    // Nothing is left above the loop value on these paths, so it is at depth 0 and gets its old
    // counter back.
    EntryAtDepth(ctx, 0)->flags = saved;
    return status;
  }
  // The new element is on top now and the loop value below it. After the third step the counter
  // adds 3 << 7 = 384 to the kind.
  EntryAtDepth(ctx, 1)->flags = kind | static_cast<int32_t>(k << kCounterShift);
  return kOk;
}

namespace {

// The common range, a real double row on top, read and advanced in place.
bool StepRealRow(InterpContext* ctx, bool* done, int* status) {
  const ValueEntry* r = EntryAtDepth(ctx, 0);
  // Returning false means only that the general route must take over, with nothing changed. The
  // flags must be exactly those of a real matrix, and aux equal to size says there is a single
  // row.
  if (r->flags != VAL_REAL || r->aux != r->size || (r->size != 2 && r->size != 3)) return false;
  const int n = r->size;
  uint64_t* payload = DataStack(ctx) + ctx->dataUsed - n;
  double range[3];
  std::memcpy(range, payload, 8 * size_t(n));
  double next = 0;
  if (!NextReal(range, n, &next)) {
    *done = true;
    *status = kOk;
    return true;
  }
  // The value goes on top (the push does not move the stack), then the
  // range advances in place.
  *status = PushScalarInPlace(ctx, range[0]);
  if (*status == kOk) std::memcpy(payload, &next, 8);
  return true;
}

}  // namespace

int StepForRange(InterpContext* ctx, bool* done) {
  *done = false;
  int status = kOk;
  if (StepRealRow(ctx, done, &status)) return status;
  int n = 0;
  if (const int status = RangeLength(ctx, &n)) return status;
  // The types are told apart by trying: each reader is called without outputs just for its status.
  // Whatever is neither double nor single goes to the integer step, whose own reader reports a
  // wrong type.
  if (GetDoubleArrayArg(ctx, 0, nullptr, nullptr, nullptr, nullptr, nullptr) == kOk)
    return StepDoubleRange(ctx, n, done);
  if (GetSingleArrayArg(ctx, 0, nullptr, nullptr, nullptr, nullptr, nullptr) == kOk)
    return StepSingleRange(ctx, n, done);
  return StepIntegerRange(ctx, n, done);
}

// [start end] or [start step end] of real double scalars, the common case,
// is built here without the concatenation builtin.
int MakeDoubleRange(InterpContext* ctx, int n) {
  double values[3];
  // The last operand is on top, so the order is turned round: for 1:2:9 depth 0 holds 9, which
  // goes to values[2].
  for (int depth = 0; depth < n; ++depth)
    values[n - 1 - depth] = *static_cast<const double*>(PayloadAtDepth(ctx, depth));
  double* row = nullptr;
  if (const int status = PushMatrix(ctx, 1, n, &row, nullptr)) return status;
  for (int i = 0; i < n; ++i) row[i] = values[i];
  // The operands now lie under the new row. They are removed only after the push succeeded, so a
  // failed push leaves them in place.
  DeleteValues(ctx, 1, n);
  return kOk;
}

int MakeRange(InterpContext* ctx, int n) {
  if (n != 2 && n != 3) return kIllegal;
  bool realDoubles = true;
  for (int depth = 0; depth < n; ++depth) {
    const ValueEntry* e = EntryAtDepth(ctx, depth);
    realDoubles &= e->flags == VAL_REAL && e->size == 1;
  }
  if (realDoubles) return MakeDoubleRange(ctx, n);
  auto horzcat = CoreBuiltins().horzcat;
  if (horzcat == nullptr) return kNotSupported;
  const int status = ConvertArgsToCommonType(ctx, n);
  if (status != kOk) return status == kWrongType ? kWrongTypeBuiltin : status;
  const bool doubles = IsDoubleScalar(EntryAtDepth(ctx, 0)) && IsDoubleScalar(EntryAtDepth(ctx, 1)) &&
                       (n == 2 || IsDoubleScalar(EntryAtDepth(ctx, 2)));
  // Operands that are all double scalars need no further check; for the others each one must have
  // exactly one element, or the joined row would not be a range of n elements.
  if (!doubles) {
    for (int depth = 0; depth < n; ++depth) {
      int numel = 0;
      if (const int s = GetArraySize(ctx, depth, nullptr, nullptr, &numel)) return s;
      if (numel != 1) return kNonScalarArg;
    }
  }
  return horzcat(ctx, n, 2);
}

int ReplaceRangeByLast(InterpContext* ctx) {
  int n = 0;
  if (const int status = RangeLength(ctx, &n)) return status;
  double r[3] = {};
  double* re = nullptr;
  if (GetDoubleArrayArg(ctx, 0, nullptr, nullptr, nullptr, &re, nullptr) == kOk) {
    for (int i = 0; i < n; ++i) r[i] = re[i];
  } else if (float* single = nullptr;
             GetSingleArrayArg(ctx, 0, nullptr, nullptr, nullptr, &single, nullptr) == kOk) {
    for (int i = 0; i < n; ++i) r[i] = single[i];
  } else {
    int size = 0;
    uint8_t isUnsigned = 0;
    void* elements = nullptr;
    if (const int status = GetIntegerArrayArg(ctx, 0, nullptr, nullptr, nullptr, &size, &isUnsigned, &elements))
      return status;
    for (int i = 0; i < n; ++i)
      r[i] = static_cast<double>(LoadInteger(static_cast<const unsigned char*>(elements) + i * size, size, isUnsigned));
  }
  // Whole steps from the start that fit before the end: 1:4.5 gives 1 + floor(3.5) = 4, and 1:3:9
  // gives 1 + floor(8 / 3) * 3 = 7.
  const double last = n == 2 ? r[0] + std::floor(r[1] - r[0]) : r[0] + std::floor((r[2] - r[0]) / r[1]) * r[1];
  // The result is a real double whatever the type of the range, and the range stays on the stack
  // if this push fails.
  if (const int status = PushRealScalar(ctx, last)) return status;
  DeleteValues(ctx, 1, 1);
  return kOk;
}

}  // namespace oxe
