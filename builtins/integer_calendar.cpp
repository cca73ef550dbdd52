/*
 * Gives the limits of integer types, scales doubles onto an integer type's range, converts between
 * calendar dates and Julian dates, and joins and splits path names. The built-ins take their
 * arguments from the context's stack, where the last one is on top, and leave their results there
 * in place of them. Where a result is pushed before its source has been read to the end, the
 * source is fetched again one place deeper for each value pushed, and deleted from beneath the
 * results last. Integer values travel as 64-bit patterns, of which only the low bytes that the
 * type needs are stored.
 */
#include "builtins/integer_calendar.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/strings.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/context.h"
#include "base/convert.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

// Size in bytes and signedness. The defaults describe int32, which IntmaxBuiltin uses when no type
// name is given.
struct IntegerType {
  int size = 4;
  bool isUnsigned = false;
};

// "int8" .. "int64" with an optional leading 'u', exactly.
bool ReadIntegerTypeName(const uint16_t* chars, int length, IntegerType* type) {
  // Only one 'u' is taken off, so "uuint8" leaves "uint8", which is not in the table, and fails.
  const bool isUnsigned = length > 0 && chars[0] == 'u';
  const uint16_t* rest = chars + (isUnsigned ? 1 : 0);
  const int restLength = length - (isUnsigned ? 1 : 0);
  static constexpr struct { const char* name; int size; } kTypes[] = {
      {"int8", 1}, {"int16", 2}, {"int32", 4}, {"int64", 8}};
  for (const auto& t : kTypes) {
    if (EqualsAsciiWord(rest, restLength, t.name)) {
      *type = {t.size, isUnsigned};
      return true;
    }
  }
  // *type is untouched on failure.
  return false;
}

// bits holds the value in two's complement, and its upper bytes may hold anything. Copying from
// the start of the word relies on a little-endian machine, where the low bytes come first.
int PushIntegerScalar(InterpContext* ctx, const IntegerType& type, uint64_t bits) {
  const int32_t dims[2] = {1, 1};
  void* element = nullptr;
  if (const int status = PushIntegerArray(ctx, 2, dims, type.size, type.isUnsigned, &element))
    return status;
  std::memcpy(element, &bits, size_t(type.size));  // the low bytes
  return kOk;
}

// --- map2int -------------------------------------------------------------------------

// One element already clamped and scaled to v in [0, 1]; atTop when x = hi.
uint64_t MapToType(double v, bool atTop, const char* type) {
  // The factor just below 256 lets truncation give 255 for v = 1 and never 256, while the 256
  // results get nearly equal shares of the range. v = 0.5 gives 127.9995, stored as 127.
  if (std::strcmp(type, "uint8") == 0) return static_cast<uint64_t>(v * 255.999);
  if (std::strcmp(type, "uint16") == 0) return static_cast<uint64_t>(v * 65535.999);
  if (std::strcmp(type, "uint32") == 0) return static_cast<uint64_t>(v * 4294967295.999);
  // The signed types need floor, because a cast alone would round negative values up. v = 0.25
  // gives -64.00025 and so -65, which is the 63 of uint8 moved down by 128.
  if (std::strcmp(type, "int8") == 0)
    return static_cast<uint64_t>(static_cast<int64_t>(std::floor(v * 255.999 - 128)));
  if (std::strcmp(type, "int16") == 0)
    return static_cast<uint64_t>(static_cast<int64_t>(std::floor(v * 65535.999 - 32768)));
  if (std::strcmp(type, "int32") == 0)
    return static_cast<uint64_t>(static_cast<int64_t>(std::floor(v * 4294967295.999 - 2147483648.0)));
  // The 64-bit types: v x 2^64 as an unsigned word (the top kept below 2^64),
  // shifted by 2^63 for the signed type.
  const double scaled = v * 18446744073709551616.0;
  // A double of 2^64 or more must not be cast to a 64-bit word, so the top is chosen before the
  // cast.
  uint64_t word = atTop || scaled >= 18446744073709551616.0 ? UINT64_MAX : static_cast<uint64_t>(scaled);
  // The unsigned subtraction wraps on purpose: word 0 becomes 2^63, the bit pattern of the
  // smallest int64, and v = 0.5 gives exactly 0.
  if (std::strcmp(type, "int64") == 0) word = atTop ? uint64_t{INT64_MAX} : word - (uint64_t{1} << 63);
  return word;
}

// Ties a type's name to its size and signedness: the name selects the formula in MapToType, the
// type the array to push.
struct Map2intType {
  const char* name;
  IntegerType type;
};
constexpr Map2intType kMap2intTypes[] = {
    {"uint8", {1, true}},  {"uint16", {2, true}}, {"uint32", {4, true}}, {"uint64", {8, true}},
    {"int8", {1, false}},  {"int16", {2, false}}, {"int32", {4, false}}, {"int64", {8, false}}};

// --- Calendar ---------------------------------------------------------------------------

struct CalendarDate {
  // Fields that the caller leaves out keep these values, so a year and a month alone mean midnight
  // at the start of the month's first day.
  int64_t year = 0, month = 0, day = 1, hour = 0, minute = 0;
  double second = 0;
};

// Uses integer division that truncates toward zero, so the order of the operations matters. For 1
// January 2000 at 12:00 the terms are 2483334 + 336 - 51 + 1 - 32075 = 2451545, and the result is
// 2451545.0.
double JulianDate(const CalendarDate& d) {
  // -1 for January and February, 0 for the later months. The first two months thus count at the
  // end of the previous year, which puts the leap day last.
  const int64_t a = (d.month - 14) / 12;
  const int64_t jdn = (1461 * (d.year + 4800 + a)) / 4 + (367 * (d.month - 2 - 12 * a)) / 12 -
                      (3 * ((d.year + 4900 + a) / 100)) / 4 + d.day - 32075;
  // Julian days begin at noon, so midnight lies half a day before the whole number.
  return static_cast<double>(jdn) - 0.5 +
         ((d.second / 60 + static_cast<double>(d.minute)) / 60 + static_cast<double>(d.hour)) / 24;
}

// Julian dates whose day number stays within this bound convert without any
// overflow in the integer steps; others give NaN fields.
constexpr double kDayLimit = 1099511627776.0;  // 2^40

// The inverse of JulianDate: fills year, month, day, hour, minute and second, in this order.
void CalendarOf(double jd, double fields[6]) {
  double j = std::floor(jd + 0.5);
  // Written as a negated comparison so that NaN takes this branch as well as infinity and huge
  // dates.
  if (!(std::fabs(j) < kDayLimit)) {
    for (int k = 0; k < 6; ++k) fields[k] = std::nan("");
    return;
  }
  // The time of day in ten-thousandths of a second, rounded once; a day
  // rounded up to its end carries into the date.
  int64_t ticks = static_cast<int64_t>(std::floor((jd - j + 0.5) * 86400.0 * 10000.0 + 0.5));
  constexpr int64_t kTicksPerDay = int64_t{86400} * 10000;
  // 86399.99996 seconds round to 864000000 ticks, a whole day. Without the carry the hour would
  // read 24. It must come before j enters the date steps below.
  if (ticks >= kTicksPerDay) {
    ticks -= kTicksPerDay;
    j += 1;
  }
  if (ticks < 0) ticks = 0;
  // For day number 2451545 the steps give n = 68, i = 99 and jj = 11, then day 1 and k = 1, so the
  // year is 100 * 19 + 99 + 1 = 2000 and the month 11 + 2 - 12 = 1.
  int64_t l = static_cast<int64_t>(j) + 68569;
  const int64_t n = (4 * l) / 146097;
  l = l - (146097 * n + 3) / 4;
  const int64_t i = (4000 * (l + 1)) / 1461001;
  l = l - (1461 * i) / 4 + 31;
  const int64_t jj = (80 * l) / 2447;
  const int64_t day = l - (2447 * jj) / 80;
  // 1 for January and February, which the steps above count with the previous year; it moves the
  // year on by one and the month back by twelve.
  const int64_t k = jj / 11;
  fields[0] = static_cast<double>(100 * (n - 49) + i + k);
  fields[1] = static_cast<double>(jj + 2 - 12 * k);
  fields[2] = static_cast<double>(day);
  // An hour has 36000000 ticks and a minute 600000. 452965000 ticks give hour 12, minute 754 % 60
  // = 34 and 565000 remaining ticks, which are 56.5 seconds.
  fields[3] = static_cast<double>(ticks / 36000000);
  fields[4] = static_cast<double>((ticks / 600000) % 60);
  fields[5] = static_cast<double>(ticks % 600000) * 0.0001;
}

}  // namespace

// --- intmax and intmin ----------------------------------------------------------------

int IntmaxBuiltin(InterpContext* ctx, int nargin, int, intptr_t selector) {
  if (const int status = CheckArgCount(nargin, 0, 1)) return status;
  IntegerType type;
  if (nargin == 1) {
    uint16_t* chars = nullptr;
    int length = 0;
    if (GetStringArg(ctx, 0, &chars, &length) != kOk) return kWrongTypeBuiltin;
    // An empty name is accepted and leaves the int32 default.
    if (length > 0 && !ReadIntegerTypeName(chars, length, &type)) return kUnknownOption;
  }
  const bool max = selector == 'a';
  uint64_t bits = max ? UINT64_MAX : 0;
  if (!type.isUnsigned) {
    // A signed limit differs from the unsigned one in its top byte only. For int16 the maximum
    // becomes 0x7FFF and the minimum 0x8000 in the low two bytes; the bytes above are not stored.
    const uint64_t top = uint64_t{max ? 0x7Fu : 0x80u} << (8 * (type.size - 1));
    const uint64_t topMask = uint64_t{0xFF} << (8 * (type.size - 1));
    bits = (bits & ~topMask) | top;
  }
  return ReplaceArgs(ctx, nargin, PushIntegerScalar(ctx, type, bits));
}

// --- map2int ----------------------------------------------------------------------------

int Map2intBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = CheckArgCount(nargin, 1, 4)) return status;
  if (nargin == 2) return kTooFewArgin;  // a lower bound without the upper
  if (CheckArgSignature(ctx, nargin, "a[rrS") != kOk) return kWrongTypeBuiltin;
  double lo = 0, hi = 1;
  const char* typeName = "uint8";
  IntegerType type{1, true};
  if (nargin >= 3) {
    // The bounds are counted from the bottom, so they are found with or without a type name on
    // top: at depths 1 and 0 for three arguments, 2 and 1 for four.
    GetRealScalarArg(ctx, nargin - 2, &lo);
    GetRealScalarArg(ctx, nargin - 3, &hi);
  }
  if (nargin == 4) {
    uint16_t* chars = nullptr;
    int length = 0;
    GetStringArg(ctx, 0, &chars, &length);
    const Map2intType* found = nullptr;
    for (const Map2intType& t : kMap2intTypes)
      if (EqualsAsciiWord(chars, length, t.name)) found = &t;
    if (found == nullptr) return kUnknownOption;
    typeName = found->name;
    type = found->type;
  }
  int ndims = 0, numel = 0;
  int32_t dims[kMaxDims];
  double* x = nullptr;
  GetDoubleArrayArg(ctx, nargin - 1, &ndims, dims, &numel, &x, nullptr);
  void* elements = nullptr;
  if (const int status = PushIntegerArray(ctx, ndims, dims, type.size, type.isUnsigned, &elements))
    return status;
  GetDoubleArrayArg(ctx, nargin, nullptr, nullptr, &numel, &x, nullptr);
  // hi not above lo (or not a number) leaves no range to map from: every
  // element goes to the type's smallest value.
  const bool degenerate = !(hi > lo);
  const double scale = 1 / (hi - lo);
  for (int i = 0; i < numel; ++i) {
    double value = x[i];
    // The negated test also sends NaN elements to the lower bound.
    if (!(value >= lo)) value = lo;
    if (value > hi) value = hi;
    double v = degenerate ? 0 : (value - lo) * scale;
    // Catches NaN as well, which arises when lo is minus infinity: the scale is then 0 and the
    // difference infinite.
    if (!(v >= 0)) v = 0;
    if (v > 1) v = 1;
    // The top is recognized by the clamped value, not by v, which rounding can leave just under 1:
    // 49 * (1 / 49) does so in doubles. A 64-bit result would then miss its maximum.
    const uint64_t bits = MapToType(v, !degenerate && value == hi, typeName);
    std::memcpy(static_cast<unsigned char*>(elements) + int64_t{i} * type.size, &bits,
                size_t(type.size));
  }
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

// --- Calendar ---------------------------------------------------------------------------

int Cal2julianBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = CheckArgCount(nargin, 1, 6)) return status;
  if (CheckArgSignature(ctx, nargin, nullptr) != kOk) return kWrongTypeBuiltin;
  CalendarDate date;
  if (nargin == 1) {
    int rows = 0, columns = 0;
    double *re = nullptr, *im = nullptr;
    if (GetRealMatrixArg(ctx, 0, &rows, &columns, &re, &im) != kOk || im != nullptr)
      return kWrongTypeBuiltin;
    const int64_t count = int64_t{rows} * columns;
    // Only the element count matters, so a row and a column are read alike.
    if (count < 3 || count > 6) return kBadSize;
    // Whole fields truncate toward zero as every conversion to a 32-bit
    // integer does; the second keeps its fraction.
    int64_t* whole[5] = {&date.year, &date.month, &date.day, &date.hour, &date.minute};
    for (int k = 0; k < 5 && k < count; ++k) *whole[k] = DoubleToInt32(re[k]);
    if (count == 6) date.second = re[5];
  } else {
    int64_t* whole[5] = {&date.year, &date.month, &date.day, &date.hour, &date.minute};
    for (int k = 0; k < 5 && k < nargin; ++k) {
      int32_t value = 0;
      // The first argument lies deepest, so field k is at nargin - 1 - k. Non-integer and
      // non-scalar errors are passed on as they are; the other failures end as kWrongTypeBuiltin.
      const int status = GetIntScalarArg(ctx, nargin - 1 - k, false, &value);
      if (status == kNonIntArg || status == kNonScalarArg) return status;
      // A plain matrix of several elements is read as no integer at all.
      if (status == kWrongType && IsPlainNumeric(ctx, nargin - 1 - k)) return kNonScalarArg;
      if (status != kOk) return kWrongTypeBuiltin;
      *whole[k] = value;
    }
    if (nargin == 6) {
      const int status = GetRealScalarArg(ctx, 0, &date.second);
      if (status == kNonScalarArg) return status;
      if (status != kOk) return kWrongTypeBuiltin;
    }
  }
  return ReplaceArgs(ctx, nargin, PushRealScalar(ctx, JulianDate(date)));
}

int Julian2calBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (const int status = CheckArgCount(nargin, 1, 1)) return status;
  if (nargout > 6) return kTooManyArgin;
  double jd = 0;
  if (GetRealScalarArg(ctx, 0, &jd) != kOk) return kWrongTypeBuiltin;
  double fields[6];
  CalendarOf(jd, fields);
  // With no or one output the six fields form one row; with more, each output is a scalar and the
  // fields beyond nargout are dropped.
  if (nargout <= 1) {
    double* row = nullptr;
    if (const int status = PushMatrix(ctx, 1, 6, &row, nullptr)) return status;
    std::memcpy(row, fields, sizeof fields);
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  // The first output ends on top: push from the last one.
  for (int k = nargout - 1; k >= 0; --k) {
    if (const int status = PushRealScalar(ctx, fields[k])) {
      // Removes the outputs pushed so far, so that the argument is on top again: with three
      // outputs, a failure at k = 0 removes two.
      DeleteValues(ctx, 0, nargout - 1 - k);
      return status;
    }
  }
  DeleteValues(ctx, nargout, 1);
  return kOk;
}

// --- Path names -------------------------------------------------------------------------

namespace {

bool IsSeparator(uint16_t c) { return c == '\\' || c == '/'; }

}  // namespace

// Works in two passes, the first adding up the length and the second copying. "a", "b\" and "c"
// give a\b\c. Empty parts add neither text nor a separator.
int JoinPathParts(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = CheckArgCount(nargin, 0, kUnboundedArgs)) return status;
  if (CheckArgSignature(ctx, nargin, nullptr) != kOk) return kWrongTypeBuiltin;
  int64_t total = 0;
  for (int k = 0; k < nargin; ++k) {
    uint16_t* chars = nullptr;
    int length = 0;
    if (GetStringArg(ctx, nargin - 1 - k, &chars, &length) != kOk) return kWrongTypeBuiltin;
    total += length;
    // The copying pass must repeat this condition exactly, or it would write more or fewer
    // characters than were allocated.
    if (k < nargin - 1 && length > 0 && !IsSeparator(chars[length - 1])) ++total;
  }
  if (total > INT32_MAX / 2) return kDataOverflow;
  uint16_t* out = nullptr;
  if (const int status = PushString(ctx, static_cast<int>(total), &out)) return status;
  for (int k = 0; k < nargin; ++k) {
    uint16_t* chars = nullptr;
    int length = 0;
    // One place deeper than in the first pass, because the output string now lies on top.
    GetStringArg(ctx, nargin - k, &chars, &length);
    if (length > 0) std::memcpy(out, chars, sizeof(uint16_t) * size_t(length));
    out += length;
    if (k < nargin - 1 && length > 0 && !IsSeparator(chars[length - 1])) *out++ = '\\';
  }
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

// Splits a path into directory, name and extension, which together give back the whole text. The
// directory keeps its last separator and the extension its dot.
int SplitPathName(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (const int status = CheckArgCount(nargin, 1, 1)) return status;
  if (nargout > 3) return kTooManyArgout;
  uint16_t* path = nullptr;
  int length = 0;
  if (GetStringArg(ctx, 0, &path, &length) != kOk) return kWrongTypeBuiltin;
  int nameStart = length;
  while (nameStart > 0 && !IsSeparator(path[nameStart - 1])) --nameStart;
  int extensionStart = length;
  // Stops before nameStart, so a name that begins with its only dot, such as .profile, has no
  // extension.
  for (int i = length - 1; i > nameStart; --i) {
    if (path[i] == '.') {
      extensionStart = i;
      break;
    }
  }
  // Piece k runs from bounds[k] up to bounds[k + 1]. For C:\dir\a.b.txt the bounds are 0, 7, 10
  // and 14, giving C:\dir\, a.b and .txt.
  const int bounds[4] = {0, nameStart, extensionStart, length};
  const int outputs = nargout < 1 ? 1 : nargout;
  // Pushed from the last piece to the first, which leaves the directory on top as the first
  // output.
  for (int k = outputs - 1; k >= 0; --k) {
    // The path lies below the pieces pushed so far.
    const int depth = outputs - 1 - k;
    uint16_t* out = nullptr;
    const int pieceLength = bounds[k + 1] - bounds[k];
    if (const int status = PushString(ctx, pieceLength, &out)) {
      DeleteValues(ctx, 0, depth);
      return status;
    }
    GetStringArg(ctx, depth + 1, &path, &length);
    if (pieceLength > 0) std::memcpy(out, path + bounds[k], sizeof(uint16_t) * size_t(pieceLength));
  }
  DeleteValues(ctx, outputs, 1);
  return kOk;
}

int GetPathSeparator(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = CheckArgCount(nargin, 0, 0)) return status;
  uint16_t* out = nullptr;
  if (const int status = PushString(ctx, 1, &out)) return status;
  // The same separator that JoinPathParts puts between parts.
  out[0] = '\\';
  return kOk;
}

}  // namespace oxe
