#include "textio/descriptor_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "base/convert.h"
#include "engine/errors/errors.h"
#include "engine/frames/frames.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/descriptors/fd.h"

namespace oxe {
namespace {

// --- Precisions ---------------------------------------------------------------------

struct Precision {
  int size = 1;
  bool isUnsigned = true;
  bool bigEndian = false;
  bool isChar = false;
  bool isFloat = false;
  bool keepType = false;  // "*" before the name: the result keeps its class
};

struct PrecisionName {
  const char* name;
  int size;
  bool isUnsigned, isChar, isFloat;
};

constexpr PrecisionName kPrecisions[] = {
    {"int8", 1, false, false, false},   {"int16", 2, false, false, false},
    {"int32", 4, false, false, false},  {"int64", 8, false, false, false},
    {"uint8", 1, true, false, false},   {"uint16", 2, true, false, false},
    {"uint32", 4, true, false, false},  {"uint64", 8, true, false, false},
    {"char", 1, false, true, false},    {"uchar", 1, true, true, false},
    {"single", 4, false, false, true},  {"double", 8, false, false, true},
};

constexpr int kLongestPrecision = 11;

// The precision string at `depth`: 45 for no string, 109 for one longer than
// any name, 108 for an unknown one.
int ReadPrecision(InterpContext* ctx, int depth, bool allowKeepType, Precision* out) {
  uint16_t* chars = nullptr;
  int length = 0;
  if (!IsString(ctx, depth) || GetStringArg(ctx, depth, &chars, &length) != kOk) return kWrongType;
  if (length > kLongestPrecision) return kObjectTooLarge;
  char name[kLongestPrecision + 1] = {};
  for (int i = 0; i < length; ++i) {
    if (chars[i] == 0 || chars[i] > 127) return kUnknownOption;
    name[i] = static_cast<char>(chars[i]);
  }
  Precision p;
  const char* base = name;
  if (allowKeepType && base[0] == '*') {
    p.keepType = true;
    ++base;
  }
  const char* suffix = std::strchr(base, ';');
  const size_t baseLength = suffix ? static_cast<size_t>(suffix - base) : std::strlen(base);
  if (suffix && std::strcmp(suffix, ";l") != 0 && std::strcmp(suffix, ";b") != 0)
    return kUnknownOption;
  for (const PrecisionName& entry : kPrecisions) {
    if (std::strlen(entry.name) != baseLength || std::strncmp(entry.name, base, baseLength) != 0)
      continue;
    p.size = entry.size;
    p.isUnsigned = entry.isUnsigned;
    p.isChar = entry.isChar;
    p.isFloat = entry.isFloat;
    p.bigEndian = suffix && suffix[1] == 'b' && entry.size > 1;
    *out = p;
    return kOk;
  }
  return kUnknownOption;
}

void SwapElementBytes(unsigned char* data, int64_t count, int size) {
  if (size < 2) return;
  for (int64_t i = 0; i < count; ++i) std::reverse(data + i * size, data + (i + 1) * size);
}

// --- Reading ------------------------------------------------------------------------

// Rows (-1: as many as possible) and columns (-1: none given) of a size.
int ReadSize(InterpContext* ctx, int depth, int64_t* rows, int64_t* columns) {
  *rows = -1;
  *columns = -1;
  int r = 0, c = 0;
  double* re = nullptr;
  if (GetRealMatrixArg(ctx, depth, &r, &c, &re, nullptr) != kOk) return kWrongType;
  const int64_t count = int64_t{r} * c;
  if (count > 2) return kBadSize;
  const auto whole = [](double x) -> int64_t {
    if (std::isnan(x) || x >= 9.0e15) return -1;  // as many as possible
    return x <= 0 ? 0 : static_cast<int64_t>(x);
  };
  if (count >= 1) *rows = whole(re[0]);
  if (count == 2) {
    *columns = std::isnan(re[1]) || re[1] <= 0 ? 0 : static_cast<int64_t>(std::min(re[1], 9.0e15));
    if (*columns == 0) *rows = 0;
  }
  return kOk;
}

// The storage array of a precision with `rows` rows of `columns` elements,
// its elements left as they are; hands out where they begin.
int PushStorageArray(InterpContext* ctx, const Precision& p, int64_t rows, int64_t columns,
                     unsigned char** data) {
  if (rows > INT32_MAX || columns > INT32_MAX) return kObjectTooLarge;
  const int32_t dims[2] = {static_cast<int32_t>(rows), static_cast<int32_t>(columns)};
  void* elements = nullptr;
  int status = kOk;
  if (p.isFloat && p.size == 8) {
    double* re = nullptr;
    status = PushMatrix(ctx, dims[0], dims[1], &re, nullptr);
    elements = re;
  } else if (p.isFloat) {
    float* re = nullptr;
    status = PushSingleArray(ctx, 2, dims, &re, nullptr);
    elements = re;
  } else {
    status = PushIntegerArray(ctx, 2, dims, p.size, p.isUnsigned, &elements);
  }
  *data = static_cast<unsigned char*>(elements);
  return status;
}

// The array on top (of `numel` elements in storage order) as the result's
// class: double, or with the keep-type flag its own class, characters
// becoming a character array (one row when no column count was given).
int FinishReadResult(InterpContext* ctx, const Precision& p, int64_t rows, int64_t columns,
                     bool columnsGiven) {
  if (p.isChar && p.keepType) {
    const int64_t numel = rows * columns;
    int32_t dims[2] = {static_cast<int32_t>(rows), static_cast<int32_t>(columns)};
    if (!columnsGiven) {
      dims[0] = numel > 0 ? 1 : 0;
      dims[1] = static_cast<int32_t>(numel);
    }
    uint16_t* chars = nullptr;
    if (const int status = PushCharArray(ctx, 2, dims, &chars)) return status;
    int ndims = 0, count = 0, width = 0;
    int32_t shape[kMaxDims];
    uint8_t isUnsigned = 0;
    void* bytes = nullptr;
    GetIntegerArrayArg(ctx, 1, &ndims, shape, &count, &width, &isUnsigned, &bytes);
    const auto* in = static_cast<const unsigned char*>(bytes);
    // The signed "char" wraps into the top of the 16-bit range.
    for (int64_t i = 0; i < numel; ++i)
      chars[i] = p.isUnsigned ? in[i] : static_cast<uint16_t>(static_cast<int8_t>(in[i]));
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  if (p.keepType || (p.isFloat && p.size == 8)) return kOk;
  return ConvertArgToFloat(ctx, 0, false, nullptr);
}

// Reads into the byte array on top until `want` bytes arrived, the data
// ended or the descriptor has nothing more for now.
int ReadIntoTop(InterpContext* ctx, int fd, int64_t want, int64_t* got) {
  *got = 0;
  while (*got < want) {
    // Refetched for every call: a hook may use the stack above.
    unsigned char* data = static_cast<unsigned char*>(PayloadAtDepth(ctx, 0)) + 16;
    const int ask = static_cast<int>(std::min<int64_t>(want - *got, INT32_MAX));
    int count = 0;
    const int status = ReadFromFd(ctx, fd, reinterpret_cast<char*>(data + *got), ask, false, &count);
    count = std::clamp(count, 0, ask);
    *got += count;
    if (status == kWaiting) return kOk;  // the end of what is there now
    if (status == kEndOfFile) return *got > 0 ? kOk : kEndOfFile;
    if (status != kOk) return status;
    if (count == 0) return kOk;
  }
  return kOk;
}

// Where a failed read puts the descriptor back.
void SeekBack(InterpContext* ctx, int fd, int start) {
  if (start >= 0) IoControlFd(ctx, fd, kIocSeekStart, start, nullptr, nullptr);
}

// What a descriptor tells of the bytes before its end.
struct BytesAhead {
  int64_t count = -1;     // -1: it cannot tell
  bool atLeast = false;   // there may be more: the end lies past 2^31 - 1
};

// The bytes between the position and the end, from seeks: tell, seek to the
// end, tell, and back; the first failing step ends the sequence.
int BytesToEndFromSeeks(InterpContext* ctx, int fd, int* count) {
  int position = 0, end = 0;
  int status = IoControlFd(ctx, fd, kIocTell, 0, &position, nullptr);
  if (status == kOk) status = IoControlFd(ctx, fd, kIocSeekEnd, 0, nullptr, nullptr);
  if (status == kOk) status = IoControlFd(ctx, fd, kIocTell, 0, &end, nullptr);
  if (status == kOk) status = IoControlFd(ctx, fd, kIocSeekStart, position, nullptr, nullptr);
  *count = end - position;
  return status;
}

// The same for a read to the end, the position left to the caller when a
// step fails. A descriptor that told the position and reached the end but
// cannot tell where that is has its end past what a 32-bit position tells:
// at least the bytes up to there lie ahead.
BytesAhead BytesAheadFromSeeks(InterpContext* ctx, int fd) {
  int position = 0, end = 0;
  if (IoControlFd(ctx, fd, kIocTell, 0, &position, nullptr) != kOk || position < 0) return {};
  if (IoControlFd(ctx, fd, kIocSeekEnd, 0, nullptr, nullptr) != kOk) return {};
  if (IoControlFd(ctx, fd, kIocTell, 0, &end, nullptr) != kOk)
    return BytesAhead{int64_t{INT32_MAX} + 1 - position, true};
  if (IoControlFd(ctx, fd, kIocSeekStart, position, nullptr, nullptr) != kOk || end < position) return {};
  return BytesAhead{int64_t{end} - position, false};
}

// The bytes a read to the end will find, when the descriptor can tell them
// (control code 8, or seeks); the position is kept.
BytesAhead BytesLeft(InterpContext* ctx, int fd, int start) {
  int count = 0;
  if (IoControlFd(ctx, fd, kIocAvailable, 0, &count, nullptr) == kOk && count >= 0) return {count, false};
  const BytesAhead ahead = BytesAheadFromSeeks(ctx, fd);
  if (ahead.count < 0 || ahead.atLeast) SeekBack(ctx, fd, start);
  return ahead;
}

}  // namespace

int FreadBuiltin(InterpContext* ctx, BuiltinCall call) {
  int fromMemory = call.selector;
  int n = call.nargin;
  int m = call.nargout;
  if (const int status = CheckArgCount(n, 1, 3)) return status;
  if (m > 2) return kTooManyArgout;
  const int outputs = m < 1 ? 1 : m;
  Precision p;
  if (n == 3)
    if (const int status = ReadPrecision(ctx, 0, true, &p)) return status;
  int64_t rows = -1, columns = -1;
  if (n >= 2)
    if (const int status = ReadSize(ctx, n - 2, &rows, &columns)) return status;
  const bool columnsGiven = columns >= 0;
  const int64_t width = columnsGiven ? columns : 1;
  if (ctx->typeCapacity - ctx->typeTop < 3 * kEntryWords) return kStackOverflow;
  if (rows == 0 || width == 0) {
    if (outputs == 2)
      if (const int status = PushRealScalar(ctx, 0)) return status;
    if (const int status = PushEmptyMatrix(ctx)) {
      if (outputs == 2) DeleteValues(ctx, 0, 1);
      return status;
    }
    DeleteValues(ctx, outputs, n);
    return kOk;
  }
  const int64_t rowBytes = width * p.size;

  if (fromMemory) {
    const ValueEntry* source = EntryAtDepth(ctx, n - 1);
    int64_t available = 0;
    const bool isString = IsString(ctx, n - 1);
    if (isString) {
      uint16_t* chars = nullptr;
      int length = 0;
      GetStringArg(ctx, n - 1, &chars, &length);
      available = length;
    } else {
      int ndims = 0, numel = 0, size = 0;
      int32_t dims[kMaxDims];
      uint8_t isUnsigned = 0;
      void* elements = nullptr;
      if (!IsBlob(source->flags) || source->aux != BLOB_ARRAY ||
          GetIntegerArrayArg(ctx, n - 1, &ndims, dims, &numel, &size, &isUnsigned, &elements) != kOk ||
          size != 1)
        return kWrongType;
      available = numel;
    }
    const int64_t complete = available / rowBytes;
    if (rows < 0 || rows > complete) rows = complete;
    unsigned char* data = nullptr;
    if (const int status = PushStorageArray(ctx, p, rows, width, &data)) return status;
    const int64_t bytes = rows * rowBytes;
    if (isString) {
      uint16_t* chars = nullptr;
      int length = 0;
      GetStringArg(ctx, n, &chars, &length);
      for (int64_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(chars[i]);
    } else if (bytes > 0) {
      std::memcpy(data, static_cast<const unsigned char*>(PayloadAtDepth(ctx, n)) + 16, bytes);
    }
    if (p.bigEndian) SwapElementBytes(data, rows * width, p.size);
  } else {
    double fdValue = 0;
    if (GetRealScalarArg(ctx, n - 1, &fdValue) != kOk) return kWrongType;
    const int fd = DoubleToInt32(std::trunc(fdValue));
    int start = -1;
    IoControlFd(ctx, fd, kIocTell, 0, &start, nullptr);
    IoControlFd(ctx, fd, kIocBeforeBinaryRead, 0, nullptr, nullptr);
    int64_t want = 0;
    const BytesAhead ahead = rows >= 0 ? BytesAhead{} : BytesLeft(ctx, fd, start);
    const bool exact = rows < 0 && ahead.count >= 0 && !ahead.atLeast;
    if (rows >= 0) {
      want = rows * rowBytes;
      if (want > INT32_MAX || rows > kMaxIntegerElements) return kObjectTooLarge;
    } else if (ahead.count >= 0) {
      // To the end of what the descriptor holds: the bytes, and the result
      // laid over them, must find room, which is asked for whole (or
      // refused at once when no block could hold it). At the end one byte
      // is asked for, so that the read answers the end of the data.
      want = ahead.count > 0 ? ahead.count : 1;
      const int64_t elements = want / rowBytes * width;
      const int64_t resultBytes = elements * (p.keepType ? (p.isChar ? 2 : p.size) : 8);
      const int64_t units = TypedHeaderUnits(2) + (std::max(want, resultBytes) + 7) / 8;
      if (units > int64_t{ctx->dataCapacity} - ctx->dataUsed - 1) return LackOfDataRoom(ctx, units);
    }
    if (rows < 0 && !exact) {
      // As much as the free data space holds, as bytes of one column (once
      // it holds the least the descriptor told, when it told one).
      int freeBytes = 0;
      void* freeStart = nullptr;
      GetFreeDataSpace(ctx, &freeBytes, &freeStart);
      want = std::min<int64_t>(freeBytes - 64, kMaxIntegerElements);
      if (want <= 0) return kDataOverflow;
    }
    // The bytes are read into a byte array first and then laid out as the
    // storage array, which starts at the same place.
    const int32_t rawDims[2] = {1, static_cast<int32_t>(want)};
    void* raw = nullptr;
    if (const int status = PushIntegerArray(ctx, 2, rawDims, 1, true, &raw)) return status;
    int64_t got = 0;
    const int status = ReadIntoTop(ctx, fd, want, &got);
    if (status != kOk) {
      DeleteValues(ctx, 0, 1);
      if (status != kEndOfFile) SeekBack(ctx, fd, start);
      return status;
    }
    if (rows < 0 && !exact && got == want) {  // the free space may not have held it all
      DeleteValues(ctx, 0, 1);
      SeekBack(ctx, fd, start);
      return kDataOverflow;
    }
    rows = got / rowBytes;
    const unsigned char* from = static_cast<const unsigned char*>(PayloadAtDepth(ctx, 0)) + 16;
    DeleteValues(ctx, 0, 1);  // its bytes stay in place until they are moved
    unsigned char* data = nullptr;
    if (const int pushed = PushStorageArray(ctx, p, rows, width, &data)) {
      SeekBack(ctx, fd, start);
      return pushed;
    }
    if (rows > 0) std::memmove(data, from, static_cast<size_t>(rows * rowBytes));
    if (p.bigEndian) SwapElementBytes(data, rows * width, p.size);
    if (const int finished = FinishReadResult(ctx, p, rows, width, columnsGiven)) {
      DeleteValues(ctx, 0, 1);
      SeekBack(ctx, fd, start);
      return finished;
    }
    if (outputs == 2) {
      if (const int pushed = PushRealScalar(ctx, static_cast<double>(rows * width))) {
        DeleteValues(ctx, 0, 1);
        SeekBack(ctx, fd, start);
        return pushed;
      }
      RollValues(ctx, 2, 1);
    }
    DeleteValues(ctx, outputs, n);
    return kOk;
  }
  if (const int finished = FinishReadResult(ctx, p, rows, width, columnsGiven)) {
    DeleteValues(ctx, 0, 1);
    return finished;
  }
  if (outputs == 2) {
    if (const int pushed = PushRealScalar(ctx, static_cast<double>(rows * width))) {
      DeleteValues(ctx, 0, 1);
      return pushed;
    }
    RollValues(ctx, 2, 1);
  }
  DeleteValues(ctx, outputs, n);
  return kOk;
}

// --- Writing ------------------------------------------------------------------------

int FwriteBuiltin(InterpContext* ctx, BuiltinCall call) {
  char selector = static_cast<char>(call.selector);
  int n = call.nargin;
  const bool toFd = selector == 'f';
  const int least = toFd ? 2 : 1;
  if (const int status = CheckArgCount(n, least, least + 1)) return status;
  Precision p;
  const bool hasPrecision = n == least + 1;
  if (hasPrecision)
    if (const int status = ReadPrecision(ctx, 0, false, &p)) return status;
  const int dataDepth = hasPrecision ? 1 : 0;
  int fd = 0;
  if (toFd) {
    double fdValue = 0;
    if (GetRealScalarArg(ctx, n - 1, &fdValue) != kOk) return kWrongType;
    fd = DoubleToInt32(std::trunc(fdValue));
  }
  const ValueEntry* data = EntryAtDepth(ctx, dataDepth);
  const bool numeric = IsPlainNumeric(data->flags) ||
                       (IsBlob(data->flags) && (data->aux == BLOB_ARRAY || data->aux == BLOB_CHAR ||
                                                 data->aux == BLOB_LOGICAL));
  if (!numeric) return kWrongTypeBuiltin;
  // A copy is converted, so that a refusal leaves the data as it was.
  if (const int status = DuplicateValues(ctx, dataDepth, 1)) return status;
  int status = kOk;
  if (p.isFloat) {
    status = ConvertArgToFloat(ctx, 0, p.size == 4, nullptr);
    if (status == kOk) status = DropImaginaryPart(ctx);  // the real part is written
  } else {
    status = ConvertArgToInteger(ctx, 0, p.size, p.isUnsigned, false);
  }
  if (status != kOk) {
    DeleteValues(ctx, 0, 1);
    return status;
  }
  int numel = 0;
  GetArraySize(ctx, 0, nullptr, nullptr, &numel);
  const int64_t bytes = int64_t{numel} * p.size;
  auto* elements = static_cast<unsigned char*>(PayloadAtDepth(ctx, 0)) +
                   (IsPlainNumeric(EntryAtDepth(ctx, 0)->flags) ? 0 : 16);
  if (numel == 0) elements = nullptr;
  if (p.bigEndian && elements) SwapElementBytes(elements, numel, p.size);
  if (bytes > INT32_MAX) {
    DeleteValues(ctx, 0, 1);
    return kObjectTooLarge;
  }
  if (toFd) {
    status = bytes > 0 ? WriteToFd(ctx, fd, reinterpret_cast<const char*>(elements), static_cast<int>(bytes))
                       : WriteToFd(ctx, fd, "", 0);
    DeleteValues(ctx, 0, 1);
    if (status != kOk) return status;
    DeleteValues(ctx, 0, n);
    return PushRealScalar(ctx, numel);
  }
  if (selector == 's') {
    uint16_t* chars = nullptr;
    status = PushString(ctx, static_cast<int>(bytes), &chars);
    if (status == kOk) {
      const auto* from = static_cast<const unsigned char*>(PayloadAtDepth(ctx, 1)) +
                         (IsPlainNumeric(EntryAtDepth(ctx, 1)->flags) ? 0 : 16);
      for (int64_t i = 0; i < bytes; ++i) chars[i] = from[i];
    }
  } else {
    const int32_t dims[2] = {bytes > 0 ? 1 : 0, static_cast<int32_t>(bytes)};
    void* out = nullptr;
    status = PushIntegerArray(ctx, 2, dims, 1, true, &out);
    if (status == kOk && bytes > 0) {
      const auto* from = static_cast<const unsigned char*>(PayloadAtDepth(ctx, 1)) +
                         (IsPlainNumeric(EntryAtDepth(ctx, 1)->flags) ? 0 : 16);
      std::memcpy(out, from, static_cast<size_t>(bytes));
    }
  }
  if (status != kOk) {
    DeleteValues(ctx, 0, 1);
    return status;
  }
  DeleteValues(ctx, 1, 1 + n);
  return kOk;
}

// --- Closing, redirection and control requests ---------------------------------------

int FcloseBuiltin(InterpContext* ctx, BuiltinCall) {
  if (IsString(ctx, 0)) {
    uint16_t* chars = nullptr;
    int length = 0;
    GetStringArg(ctx, 0, &chars, &length);
    if (length != 3 || chars[0] != 'a' || chars[1] != 'l' || chars[2] != 'l') return kUnknownOption;
    if (const int status = CloseFd(ctx, kFdAll); status != kOk && status != kBadFileId) return status;
    DeleteValues(ctx, 0, 1);
    return kOk;
  }
  int32_t fd = 0;
  if (GetIntScalarArg(ctx, 0, false, &fd) != kOk) return kWrongTypeBuiltin;
  if (const int status = CloseFd(ctx, fd)) return status;
  DeleteValues(ctx, 0, 1);
  return kOk;
}

int RedirectBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  int m = call.nargout;
  // Standard output is the one descriptor sandboxed code reaches; a
  // redirection would send it into any file the host holds open.
  if (IsCurrentFrameSandboxed(ctx)) return kSecurityViolation;
  if (const int status = CheckArgCount(n, 0, 3)) return status;
  int32_t fd = 0, target = 0;
  uint8_t copy = 0;
  if (n >= 1 && GetIntScalarArg(ctx, n - 1, false, &fd) != kOk) return kWrongTypeBuiltin;
  if (n >= 2 && GetIntScalarArg(ctx, n - 2, false, &target) != kOk) return kWrongTypeBuiltin;
  if (n >= 3)
    if (const int status = GetConditionArg(ctx, 0, &copy)) return status;
  if (n >= 1 && fd != kFdOutput && fd != kFdError) return kBadFileId;
  if (ctx->typeCapacity - ctx->typeTop < kEntryWords) return kStackOverflow;
  if (n >= 2) {
    const bool pair = (fd == kFdOutput && target == kFdError) || (fd == kFdError && target == kFdOutput);
    if (pair && ctx->fdRedirect[target - 1] == fd)
      return RaiseErrorById(ctx, "OXE:redirectLoop", -1, "stdout <-> stderr redirection loop", -1);
    SetFdRedirection(ctx, fd, target, copy != 0);
  }
  const int first = n >= 1 ? fd : kFdOutput;
  const int last = n >= 1 ? fd : kFdError;
  if (m <= 0 && n <= 1) {
    static const char* const kNames[] = {"stdout", "stderr"};
    for (int d = first; d <= last; ++d) {
      int status = WriteToFd(ctx, kFdOutput, kNames[d - 1], -1);
      if (status == kOk) status = WriteToFd(ctx, kFdOutput, " (fd=", -1);
      if (status == kOk) status = WriteNumberToFd(ctx, kFdOutput, d);
      if (status == kOk) status = WriteToFd(ctx, kFdOutput, ") -> fd=", -1);
      if (status == kOk) status = WriteNumberToFd(ctx, kFdOutput, ctx->fdRedirect[d - 1]);
      if (status == kOk && ctx->fdRedirectTee[d - 1]) status = WriteToFd(ctx, kFdOutput, " copy", -1);
      if (status == kOk) status = WriteNewlineToFd(ctx, kFdOutput);
      if (status != kOk) return status;
    }
  }
  if (m >= 1) {
    double* re = nullptr;
    if (const int status = PushMatrix(ctx, last - first + 1, 2, &re, nullptr)) return status;
    for (int d = first; d <= last; ++d) {
      re[2 * (d - first)] = ctx->fdRedirect[d - 1];
      re[2 * (d - first) + 1] = ctx->fdRedirectTee[d - 1] ? 1 : 0;
    }
    DeleteValues(ctx, 1, n);
    return kOk;
  }
  DeleteValues(ctx, 0, n);
  if (m < 0) return PushVoid(ctx);
  return kOk;
}

int FflushBuiltin(InterpContext* ctx, BuiltinCall) {
  int32_t fd = 0;
  if (GetIntScalarArg(ctx, 0, false, &fd) != kOk) return kWrongTypeBuiltin;
  if (const int status = IoControlFd(ctx, fd, kIocFlush, 0, nullptr, nullptr)) return status;
  DeleteValues(ctx, 0, 1);
  return kOk;
}

int FseekBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  int m = call.nargout;
  if (const int status = CheckArgCount(n, 1, 3)) return status;
  int code = kIocSeekStart;
  if (n == 3) {
    uint16_t* chars = nullptr;
    int length = 0;
    if (!IsString(ctx, 0) || GetStringArg(ctx, 0, &chars, &length) != kOk) return kWrongTypeBuiltin;
    if (length == 0) return kUnknownOption;
    switch (chars[0]) {
      case 'b': code = kIocSeekStart; break;
      case 'c': code = kIocSeekCurrent; break;
      case 'e': code = kIocSeekEnd; break;
      default: return kUnknownOption;
    }
  }
  int32_t fd = 0, offset = 0;
  if (GetIntScalarArg(ctx, n - 1, false, &fd) != kOk) return kWrongTypeBuiltin;
  if (n >= 2 && GetIntScalarArg(ctx, n - 2, false, &offset) != kOk) return kWrongTypeBuiltin;
  if (ctx->typeCapacity - ctx->typeTop < kEntryWords) return kStackOverflow;
  const int status = IoControlFd(ctx, fd, code, offset, nullptr, nullptr);
  if (status != kOk && status != kReadWriteError) return status;
  DeleteValues(ctx, 0, n);
  if (m >= 1) return PushRealScalar(ctx, status == kOk ? 0 : -1);
  if (m < 0) return PushVoid(ctx);
  return kOk;
}

int FtellBuiltin(InterpContext* ctx, BuiltinCall) {
  int32_t fd = 0;
  if (GetIntScalarArg(ctx, 0, false, &fd) != kOk) return kWrongTypeBuiltin;
  int position = -1;
  const int status = IoControlFd(ctx, fd, kIocTell, 0, &position, nullptr);
  if (status != kOk && status != kReadWriteError) return status;
  DeleteValues(ctx, 0, 1);
  return PushRealScalar(ctx, status == kOk ? position : -1);
}

int FeofBuiltin(InterpContext* ctx, BuiltinCall) {
  int32_t fd = 0;
  if (GetIntScalarArg(ctx, 0, false, &fd) != kOk) return kWrongTypeBuiltin;
  bool atEnd = false;
  if (const int status = IoControlFd(ctx, fd, kIocAtEnd, 0, nullptr, &atEnd)) return status;
  DeleteValues(ctx, 0, 1);
  return PushLogicalScalar(ctx, atEnd);
}

int ClcBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  int32_t fd = kFdOutput;
  if (const int status = CheckArgCount(n, 0, 1)) return status;
  if (n == 1 && GetIntScalarArg(ctx, 0, false, &fd) != kOk) return kWrongTypeBuiltin;
  if (const int status = IoControlFd(ctx, fd, kIocClear, 0, nullptr, nullptr)) return status;
  DeleteValues(ctx, 0, n);
  return kOk;
}

int FionreadBuiltin(InterpContext* ctx, int nargin, int /*nargout*/, intptr_t /*cookie*/) {
  if (const int status = CheckArgCount(nargin, 1, 1)) return status;
  int32_t fd = 0;
  if (GetIntScalarArg(ctx, 0, false, &fd) != kOk) return kWrongTypeBuiltin;
  int available = 0;
  int status = IoControlFd(ctx, fd, kIocAvailable, 0, &available, nullptr);
  if (status == kNotSupported) status = BytesToEndFromSeeks(ctx, fd, &available);
  if (status != kOk && status != kReadWriteError) return status;
  DeleteValues(ctx, 0, 1);
  return PushRealScalar(ctx, status == kOk ? available : -1);
}

}  // namespace oxe
