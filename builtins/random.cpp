/*
 * Steps a pair of 32-bit words held in the context and turns the output into uniform, normal or
 * ranged integer values. NextUniformRandom is the one place where a draw advances those words, so
 * the number and order of its calls fix the sequence a program sees. The builtins read their
 * arguments from the value stack, where depth 0 is the last argument, push the result above them,
 * and delete the arguments last. A string as the first argument of RandBuiltin turns the call into
 * a query or setting of the state instead.
 */
#include "builtins/random.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "builtins/constructors.h"
#include "base/strings.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "base/convert.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"

namespace oxe {
namespace {

constexpr double kTwoPi = 6.283185307179586;

uint32_t* GeneratorOf(InterpContext* ctx, char selector) {
  return selector == 'n' ? ctx->randnState : ctx->randState;
}

double NextNormalRandom(uint32_t* generator) {
  // The first draw gives the radius and the second the angle. They stand in separate statements
  // because the order of two calls within one expression is unspecified, and swapping them would
  // change the sequence.
  const double u1 = NextUniformRandom(generator);
  const double u2 = NextUniformRandom(generator);
  return std::sqrt(-2.0 * std::log(u1)) * std::sin(kTwoPi * u2);
}

// A state element as a generator word: truncated toward zero and taken modulo
// 2^32, so that the words 2^31 .. 2^32-1 that the query reports come back
// unchanged and negative words wrap as two's complement.
uint32_t StateWord(double value) { return static_cast<uint32_t>(DoubleToInt64(value)); }

// The string query or setting of a generator's state.
int GeneratorState(InterpContext* ctx, char selector, int n) {
  uint32_t* generator = GeneratorOf(ctx, selector);
  if (const int status = CheckArgCount(n, 0, 2)) return status;
  if (n == 1) {
    double* column = nullptr;
    if (const int status = PushMatrix(ctx, 2, 1, &column, nullptr)) return status;
    // Each 32-bit word fits a double exactly, so the query loses nothing.
    column[0] = generator[0];
    column[1] = generator[1];
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  int rows = 0, columns = 0;
  double* re = nullptr;
  if (const int status = GetRealMatrixArg(ctx, 0, &rows, &columns, &re, nullptr)) return status;
  const int64_t count = int64_t{rows} * columns;
  if (count != 1 && count != 2) return kBadSize;
  // Both words are read before the push and stored only after it succeeds, so a failing call
  // leaves the generator as it was.
  const uint32_t c = StateWord(re[0]);
  const uint32_t x = count == 2 ? StateWord(re[1]) : (selector == 'n' ? 2u : 1u);
  if (const int status = PushEmptyMatrix(ctx)) return status;
  DeleteValues(ctx, 1, 2);
  generator[0] = c;
  generator[1] = x;
  return kOk;
}

// Checks `count` size arguments above depth `offset` and reads them.
int ReadSizes(InterpContext* ctx, int offset, int count, Sizes* s) {
  for (int k = 0; k < count; ++k)
    if (!IsPlainNumeric(ctx, offset + k)) return kWrongTypeBuiltin;
  return ReadSizeArguments(ctx, offset, count, s);
}

// The class of a randi result: kind 'd' double, 's' single, 'i' integer.
struct RandiClass {
  // The size and signedness matter only for kind 'i'; the defaults describe the double result of a
  // call without a class string.
  char kind = 'd';
  int elementSize = 8;
  bool isUnsigned = false;
};

int ReadRandiClass(InterpContext* ctx, int depth, RandiClass* cls) {
  uint16_t* chars = nullptr;
  int length = 0;
  GetStringArg(ctx, depth, &chars, &length);
  // An empty string keeps the double default. Leaving here also guarantees that chars[0] exists
  // below.
  if (length == 0 || EqualsAsciiWord(chars, length, "double")) return kOk;
  if (EqualsAsciiWord(chars, length, "single")) {
    cls->kind = 's';
    return kOk;
  }
  // A leading 'u' is split off and the rest matched against the signed names: "uint16" leaves
  // "int16", giving size 2 and unsigned.
  const bool isUnsigned = chars[0] == 'u';
  const uint16_t* rest = chars + (isUnsigned ? 1 : 0);
  const int restLength = length - (isUnsigned ? 1 : 0);
  static constexpr struct { const char* name; int size; } kIntegers[] = {
      {"int8", 1}, {"int16", 2}, {"int32", 4}, {"int64", 8}};
  for (const auto& integer : kIntegers) {
    if (EqualsAsciiWord(rest, restLength, integer.name)) {
      *cls = {'i', integer.size, isUnsigned};
      return kOk;
    }
  }
  return kUnknownOption;
}

}  // namespace

double NextUniformRandom(uint32_t* generator) {
  // Unsigned arithmetic wraps modulo 2^32, as the step requires. The three shifts below are
  // invertible, so a nonzero x never becomes zero.
  uint32_t c = generator[0] * 1664525u + 1013904223u;
  uint32_t x = generator[1];
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  generator[0] = c;
  generator[1] = x;
  // From {0, 1} the words become 1013904223 and 270369; their xor, 1013633918, gives about 0.236.
  // The largest xor, 2^32 - 1, still lies below 1.
  return static_cast<double>(c ^ x) / 4294967296.0;
}

double DrawRandomNumber(InterpContext* ctx, char selector) {
  return selector == 'n' ? NextNormalRandom(ctx->randnState) : NextUniformRandom(ctx->randState);
}

void SetRandomSeeds(InterpContext* ctx, char selector, uint32_t value) {
  uint32_t* generator = selector == 'r' ? ctx->randState : ctx->randnState;
  generator[0] = value;
  generator[1] = selector == 'r' ? 1u : 2u;
}

int RandBuiltin(InterpContext* ctx, BuiltinCall call) {
  char selector = static_cast<char>(call.selector);
  int n = call.nargin;
  if (const int status = CheckArgSignature(ctx, n, nullptr)) return status;
  if (n >= 1 && IsString(ctx, n - 1)) return GeneratorState(ctx, selector, n);
  Sizes s;
  if (const int status = ReadSizes(ctx, 0, n, &s)) return status;
  double* values = nullptr;
  int numel = 0;
  // An empty result leaves numel at 0, so neither loop runs and the generator does not advance.
  if (s.emptyAtOnce) {
    if (const int status = PushEmptyMatrix(ctx)) return status;
  } else {
    if (const int status = PushDoubleArray(ctx, s.ndims, s.dims, &values, nullptr)) return status;
    GetArraySize(ctx, 0, nullptr, nullptr, &numel);
  }
  uint32_t* generator = GeneratorOf(ctx, selector);
  if (selector == 'n') {
    // Each element costs two generator steps, so three normal numbers advance the state by six.
    for (int i = 0; i < numel; ++i) values[i] = NextNormalRandom(generator);
  } else {
    for (int i = 0; i < numel; ++i) values[i] = NextUniformRandom(generator);
  }
  DeleteValues(ctx, 1, n);
  return kOk;
}

int RandiBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  if (const int status = CheckArgCount(n, 1, kUnboundedArgs)) return status;
  if (CheckArgSignature(ctx, n, "R*") != kOk) return kWrongTypeBuiltin;
  RandiClass cls;
  // The class string is the last argument, at depth 0. A lone string is not taken for a class,
  // since the range must still be present.
  const bool hasClass = n >= 2 && IsString(ctx, 0);
  if (hasClass) {
    if (const int status = ReadRandiClass(ctx, 0, &cls)) return status;
  }
  const int offset = hasClass ? 1 : 0;
  Sizes s;
  // For randi(10, 2, 3, 'int8'), n is 4 and offset 1, so two sizes are read from depth 1 and the
  // range from depth 3.
  if (const int status = ReadSizes(ctx, offset, n - 1 - offset, &s)) return status;
  int rangeCount = 0;
  double* range = nullptr;
  GetDoubleArrayArg(ctx, n - 1, nullptr, nullptr, &rangeCount, &range, nullptr);
  if (rangeCount != 1 && rangeCount != 2) return kBadSize;
  // NaN is rejected here too, as it compares unequal to itself.
  for (int k = 0; k < rangeCount; ++k)
    if (range[k] != std::floor(range[k])) return kNonIntArg;
  const double low = rangeCount == 2 ? range[0] : 1;
  // The span counts the integers in the range: [3 7] gives low 3 and span 5, and a draw of 0.236
  // yields floor(1.18) + 3 = 4. A single bound of 10 gives 1 to 10.
  const double span = rangeCount == 2 ? range[1] - range[0] + 1 : range[0];

  // An empty result is pushed as 0 by 0 through the same switch, so it keeps the requested class.
  const int ndims = s.emptyAtOnce ? 2 : s.ndims;
  const int32_t emptyDims[2] = {0, 0};
  const int32_t* dims = s.emptyAtOnce ? emptyDims : s.dims;
  void* elements = nullptr;
  int status = kOk;
  switch (cls.kind) {
    case 'd': status = PushDoubleArray(ctx, ndims, dims, reinterpret_cast<double**>(&elements), nullptr); break;
    case 's': status = PushSingleArray(ctx, ndims, dims, reinterpret_cast<float**>(&elements), nullptr); break;
    default: status = PushIntegerArray(ctx, ndims, dims, cls.elementSize, cls.isUnsigned, &elements);
  }
  if (status != kOk) return status;
  int numel = 0;
  GetArraySize(ctx, 0, nullptr, nullptr, &numel);
  uint32_t* generator = ctx->randState;
  for (int i = 0; i < numel; ++i) {
    const double value = std::floor(span * NextUniformRandom(generator)) + low;
    switch (cls.kind) {
      case 'd': static_cast<double*>(elements)[i] = value; break;
      case 's': static_cast<float*>(elements)[i] = static_cast<float>(value); break;
      default: {
        // The low bytes of the truncated value, as every conversion to an
        // integer class keeps them.
        const int64_t word = DoubleToIntegerClass(value, cls.elementSize, cls.isUnsigned);
        // Copying from the start of the word takes its low bytes only on a little-endian machine.
        std::memcpy(static_cast<unsigned char*>(elements) + int64_t{i} * cls.elementSize, &word,
                    size_t(cls.elementSize));
      }
    }
  }
  DeleteValues(ctx, 1, n);
  return kOk;
}

}  // namespace oxe
