// The profiler's counters and its report.
#include "compiler/profiler.h"

#include <cstring>

#include "base/number_format.h"
#include "compiler/debugger.h"
#include "compiler/source_lines.h"
#include "compiler/stages.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/descriptors/fd.h"
#include "engine/values/heap.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/tasks/user_break.h"

namespace oxe {
namespace {

constexpr int kLinesWithoutSource = 200;
constexpr int kReportBufferBytes = 128;
constexpr int kReportMinimumRoom = 20;  // the buffer is written out below this much room
// Widths and precisions of the report's conversions are bounded so that
// one field always fits the scratch it is formatted in.
constexpr int kLargestWidth = 100;
constexpr int kLargestPrecision = 30;
// The largest finite double has 309 digits before the point; with a sign, the point and 30
// decimals that is 341 characters, more than the largest width of 100 and still inside 512.
constexpr int kFieldBytes = 512;
constexpr int kDefaultSourcePrecision = 100000;

// The source of `function` read into `buffer`; false when it cannot be read
// (the error the reading raised is dropped: a missing source is no failure).
bool ReadFunctionSource(InterpContext* ctx, int function, char* buffer, int capacity, int* length,
                        int* firstLine) {
  if (capacity <= 0) return false;
  // Remembered so that the error is cleared only when the reading itself changed it; one that was
  // already pending stays.
  const int pending = ctx->pendingError;
  const int status = GetFunctionSourceText(ctx, function, buffer, capacity, length, firstLine);
  if (status != kOk && ctx->pendingError != pending) SetErrorMessage(ctx, 0, nullptr, 0, false);
  return status == kOk && *length >= 0 && *length <= capacity;
}

// Output of the report: a 128-byte buffer written to descriptor 1 whenever
// fewer than 20 bytes of room remain.
class ReportWriter {
 public:
  explicit ReportWriter(InterpContext* ctx) : ctx_(ctx) {}
  // The byte is stored first and the room tested after, so each call finds space: at 109 bytes
  // used, 19 remain and the buffer goes out, hence used_ is at most 108 on entry.
  void Put(char c) {
    buffer_[used_++] = c;
    if (kReportBufferBytes - used_ < kReportMinimumRoom) Flush();
  }
  void Put(const char* bytes, int n) {
    for (int i = 0; i < n; ++i) Put(bytes[i]);
  }
  void Flush() {
    if (used_ > 0) WriteToFd(ctx_, kFdOutput, buffer_, used_);
    used_ = 0;
  }
  void NewLine() {
    Flush();
    WriteNewlineToFd(ctx_, kFdOutput);
  }

 private:
  InterpContext* ctx_;
  char buffer_[kReportBufferBytes];
  int used_ = 0;
};

// The caller keeps i in [0, profileLineCount). The block is looked up by its index on each call,
// so no pointer into the heap is kept.
double Counter(InterpContext* ctx, int i) {
  double value;
  std::memcpy(&value, GetHeapCell(ctx, ctx->profileCounters) + i, sizeof value);
  return value;
}

// A fixed-point field, right-aligned in the width.
void PutFixed(ReportWriter& out, double x, int precision, int width) {
  char field[kFieldBytes];
  int pos = 0;
  FormatReal(field, &pos, x, precision, 'f', width, false, false, false, false, false, false,
             kFieldBytes);
  out.Put(field, pos);
}

struct Conversion {
  int width = -1;
  int precision = -1;
  uint16_t letter = 0;
  int next = 0;  // the format position after it
};

// "%", width digits, "." and precision digits, a letter; at format[at] = '%'.
Conversion ReadConversion(const uint16_t* format, int length, int at) {
  // For "%9.3t" at 0 the width is 9, the precision 3, the letter 't' and next 5. A number not
  // given stays -1, and a format that ends early leaves the letter 0.
  Conversion c;
  int i = at + 1;
  auto digits = [&](int* value) {
    while (i < length && format[i] >= '0' && format[i] <= '9') {
      // The first digit turns the -1 into 0 before it is added. Capping each step at 100000 keeps
      // the next product at 1000009 at most, so a long row of digits cannot overflow.
      const int next = (*value < 0 ? 0 : *value) * 10 + (format[i++] - '0');
      *value = next < kDefaultSourcePrecision ? next : kDefaultSourcePrecision;
    }
  };
  digits(&c.width);
  if (i < length && format[i] == '.') {
    ++i;
    c.precision = 0;
    digits(&c.precision);
  }
  if (i < length) c.letter = format[i++];
  c.next = i;
  // Only the width is bounded here: the precision of %s is a byte count and may exceed 30, so the
  // numeric conversions limit theirs through Bounded.
  if (c.width > kLargestWidth) c.width = kLargestWidth;
  return c;
}

int Bounded(int precision, int fallback) {
  if (precision < 0) return fallback;
  return precision > kLargestPrecision ? kLargestPrecision : precision;
}

}  // namespace

int CountSourceLines(InterpContext* ctx, int function, int* firstLine, int* count) {
  int bytes = 0;
  void* space = nullptr;
  GetFreeDataSpace(ctx, &bytes, &space);
  char* text = static_cast<char*>(space);
  int length = 0, first = 1;
  if (!ReadFunctionSource(ctx, function, text, bytes, &length, &first)) return kSourceNotFound;
  int lines = 1;
  for (int at = NextSourceLineStart(text, length, 0); at < length;
       at = NextSourceLineStart(text, length, at)) {
    if (BeginsNextFunction(ctx, text, length, at, false) || PollUserBreak(ctx)) break;
    ++lines;
  }
  *firstLine = first;
  *count = lines;
  return kOk;
}

int StartProfiler(InterpContext* ctx, const char* name, int nameLength) {
  if (ctx->clock == nullptr || !ctx->profilingAllowed) return kInit;
  ctx->profileLine = -1;
  int function = -1;
  if (const int status = FindDebugTarget(ctx, name, nameLength, &function, nullptr)) return status;
  int first = 1, count = 0;
  if (CountSourceLines(ctx, function, &first, &count) != kOk) {
    WriteToFd(ctx, kFdError, "Source code not available.", -1);
    WriteNewlineToFd(ctx, kFdError);
    first = 1;
    count = kLinesWithoutSource;
  }
  int32_t counters = 0;
  if (const int status = AllocHeapCells(ctx, count, &counters)) return status;
  std::memset(GetHeapCell(ctx, counters), 0, 8 * size_t(count));
  // The counters of an earlier run go only now that the new ones exist.
  if (ctx->profileCounters > 0) FreeHeapCell(ctx, ctx->profileCounters);
  // These fields describe one block and change together, after every step that can fail, so an
  // early return leaves the earlier block, its line count and its function matching.
  ctx->profileCounters = counters;
  ctx->profileLineCount = count;
  ctx->profiledFirstLine = first;
  ctx->profiledFunction = function;
  ctx->profilingOn = 1;
  return kOk;
}

// profileLineCount keeps its old value, so the -1 in profileCounters is what tells
// ClearProfileCounters and ProfileReport that there is no block.
void StopProfiler(InterpContext* ctx) {
  ctx->profiledFunction = -1;
  if (ctx->profileCounters > 0) FreeHeapCell(ctx, ctx->profileCounters);
  ctx->profileCounters = -1;
  ctx->profileLine = -1;
}

void ForgetProfiledFunction(InterpContext* ctx) { ctx->profiledFunction = -1; }

void ClearProfileCounters(InterpContext* ctx) {
  if (ctx->profileCounters > 0 && ctx->profileLineCount > 0)
    std::memset(GetHeapCell(ctx, ctx->profileCounters), 0, 8 * size_t(ctx->profileLineCount));
}

int ProfileReport(InterpContext* ctx, const uint16_t* format, int formatLength, double threshold) {
  if (ctx->profileCounters <= 0 || ctx->profileLineCount <= 0) {
    WriteToFd(ctx, kFdOutput, "No profile data is available.", -1);
    WriteNewlineToFd(ctx, kFdOutput);
    return kOk;
  }
  uint16_t fallback[sizeof kDefaultProfileFormat];
  if (format == nullptr || formatLength <= 0) {
    formatLength = static_cast<int>(sizeof kDefaultProfileFormat) - 1;
    for (int i = 0; i < formatLength; ++i) fallback[i] = static_cast<unsigned char>(kDefaultProfileFormat[i]);
    format = fallback;
  }

  // The source in the free part of the type stack; nothing below pushes.
  const int64_t freeBytes = 4 * (int64_t{ctx->typeCapacity} - ctx->typeTop);
  char* source = reinterpret_cast<char*>(TypeStack(ctx) + ctx->typeTop);
  int sourceLength = 0, sourceFirst = 1;
  const bool haveSource =
      ctx->profiledFunction >= 0 &&
      ReadFunctionSource(ctx, ctx->profiledFunction, source,
                         freeBytes > INT32_MAX ? INT32_MAX : static_cast<int>(freeBytes), &sourceLength,
                         &sourceFirst);
  // Without source, zero counters at the end are left out, though one line stays: with 200
  // counters and the last time at index 41, 42 lines are printed. The total is unaffected.
  int lines = ctx->profileLineCount;
  if (!haveSource)
    while (lines > 1 && Counter(ctx, lines - 1) == 0) --lines;
  double total = 0;
  for (int i = 0; i < lines; ++i) total += Counter(ctx, i);

  // Set to 1 for the whole listing and back to 0 at the end; a return added in between would have
  // to restore it.
  SetFdBuffering(ctx, kFdOutput, 1);
  ReportWriter out(ctx);
  int at = 0;  // position in the source
  for (int i = 0; i < lines; ++i) {
    const double seconds = Counter(ctx, i);
    // Set when %p printed blanks, so that a following %% prints a blank too and the columns stay
    // aligned. With a threshold of 1, a share of 0.5 per cent under "%6.1p%%" gives seven blanks.
    // Other conversions, and text other than blanks and tabs, clear it.
    bool percentBlank = false;
    for (int f = 0; f < formatLength;) {
      const uint16_t c = format[f];
      if (c == '\n') {
        out.NewLine();
        ++f;
        continue;
      }
      if (c != '%') {
        if (c >= 0x80 && ctx->charEncoder != nullptr) {
          char bytes[8];
          int n = 0;
          if (ctx->charEncoder(c, bytes, &n, static_cast<int>(sizeof bytes))) out.Put(bytes, n);
        } else {
          out.Put(static_cast<char>(c & 0xFF));
        }
        if (c != ' ' && c != '\t') percentBlank = false;
        ++f;
        continue;
      }
      if (f + 1 >= formatLength) {  // a '%' that ends the format
        out.Put('%');
        break;
      }
      if (format[f + 1] == '%') {
        out.Put(percentBlank ? ' ' : '%');
        f += 2;
        continue;
      }
      const Conversion conv = ReadConversion(format, formatLength, f);
      f = conv.next;
      const int width = conv.width < 0 ? 0 : conv.width;
      switch (conv.letter) {
        case 'l':
          PutFixed(out, double(ctx->profiledFirstLine) + i, Bounded(conv.precision, 0), width);
          percentBlank = false;
          break;
        case 't':
          PutFixed(out, seconds, Bounded(conv.precision, 3), width);
          percentBlank = false;
          break;
        case 'p': {
          const double share = total > 0 ? seconds / total : 0;
          // A share equal to the threshold is blank as well: at threshold 1, exactly 0.01 is not
          // shown.
          percentBlank = !(share > threshold / 100);
          if (percentBlank) {
            for (int k = 0; k < width; ++k) out.Put(' ');
          } else {
            PutFixed(out, 100 * share, Bounded(conv.precision, 1), width);
          }
          break;
        }
        case 's':
          if (haveSource) {
            const int end = SourceLineEnd(source, sourceLength, at);
            const int limit = conv.precision < 0 ? kDefaultSourcePrecision : conv.precision;
            // The width has no effect on %s; the precision cuts the line to that many bytes, and
            // the position still moves on to the next whole line.
            const int shown = end - at < limit ? end - at : limit;
            out.Put(source + at, shown);
            at = NextSourceLineStart(source, sourceLength, at);
          }
          percentBlank = false;
          break;
        // An unknown letter, or the 0 of a format that ended early, prints nothing and its
        // characters are skipped.
        default:
          break;
      }
    }
    out.Flush();
    // The source can run out before the counters do, and the listing ends with it.
    if (haveSource && at >= sourceLength) break;
  }
  out.NewLine();
  SetFdBuffering(ctx, kFdOutput, 0);
  return kOk;
}

}  // namespace oxe
