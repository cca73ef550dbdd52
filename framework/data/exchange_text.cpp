#include "framework/data/exchange_text.h"

#include <cstring>

#include "base/number_format.h"
#include "compiler/eval.h"
#include "engine/arguments/args.h"
#include "engine/values/charset.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/frames/frames.h"
#include "engine/code/safe_code.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/vm/vm.h"
#include "figures/plot_memory.h"
#include "framework/status.h"
#include "textio/dump.h"

namespace oxe {
namespace {

constexpr char kHeaderStart[] = "%VZ xdata \"";  // 10 bytes and the quote
constexpr int32_t kHeaderStartBytes = 11;
constexpr char kLinkTemplate[] = "%VZ link ## **";
constexpr int32_t kLinkTemplateBytes = 14;
// Room a number of the tab-separated form must find before it is written.
constexpr int32_t kNumberRoom = 50;
constexpr int kSourcePrecision = 15;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsTypedHeader(const char* text, int32_t length) {
  return length >= kHeaderStartBytes && std::memcmp(text, kHeaderStart, kHeaderStartBytes) == 0;
}

// The line end of the framework's mode: CR, LF or CR LF.
int32_t WriteLineEnd(int32_t mode, char* out) {
  if (mode == 0) {
    out[0] = '\r';
    return 1;
  }
  if (mode == 2) {
    out[0] = '\r';
    out[1] = '\n';
    return 2;
  }
  out[0] = '\n';
  return 1;
}
int32_t LineEndBytes(int32_t mode) { return mode == 2 ? 2 : 1; }

// Compiles and runs the body as one expression; the value is left on top.
// Every failure leaves the stacks and the execution position as they were.
int EvaluateBody(InterpContext* ictx, const char* body, int32_t length) {
  const StackMark mark(ictx);
  int32_t segment = 0, offset = 0;
  GetExecPosition(ictx, &segment, &offset);
  const bool sandboxed = IsCurrentFrameSandboxed(ictx);
  const int callerFrame = ictx->currentFrame;
  // Whatever the text left: its frames, then the values above the mark.
  auto undo = [&](int status) {
    while (ictx->currentFrame > callerFrame) {
      const int frame = ictx->currentFrame;
      AbortCall(ictx);
      if (ictx->currentFrame == frame) break;
    }
    SetExecPosition(ictx, segment, offset);
    return mark.Restore(ictx, status);
  };
  int count = 0;
  int status = PrepareEvalText(ictx, body, length, &count);
  if (status != kOk) return undo(status);
  if (sandboxed) SandboxCurrentFrame(ictx);
  if (count != 1) return undo(kTooManyArgin);
  if (!IsSafeCode(ictx)) return undo(kBadArg);
  ClearErrorLocation(ictx);
  status = ExecuteBytecode(ictx, false);
  if (status != kOk) return undo(status);
  SetExecPosition(ictx, segment, offset);
  return 0;
}

// The bytes of the string at the depth through the selected character set
// (line feeds kept) into out; false when they do not fit.
bool EncodeString(InterpContext* ictx, int depth, char* out, int32_t capacity, int32_t* written, int* status) {
  uint16_t* chars = nullptr;
  int n = 0;
  *status = GetStringArg(ictx, depth, &chars, &n);
  if (*status) return false;
  int length = 0;
  // The encoder ends its text with a NUL and wants a few bytes of slack.
  if (!EncodeOutputText(ictx, 1, chars, n, out, capacity, &length)) return false;
  *written = length;
  return true;
}

int WriteSourceText(FrameworkContext* ctx, const ExchangeBuffer& out, int depth) {
  InterpContext* ictx = FrameworkInterp(ctx);
  const int32_t used = *out.length;
  const int32_t room = out.capacity - used;
  int reserved = -1;
  uint16_t* chars = nullptr;
  if (ReserveWideStringBuffer(ictx, &reserved, &chars) != 0) return kExhaustedResources;
  DumpRequest request;
  request.buffer = chars;
  request.capacity = reserved < room ? reserved : room;
  request.precision = kSourcePrecision;
  request.bufferOnTop = true;
  int status = DumpValue(ictx, depth + 1, &request);
  int encoded = 0;
  if (status == 0 && !EncodeOutputText(ictx, ctx->lineEndMode, chars, static_cast<int>(request.position),
                                       out.bytes + used, room, &encoded))
    status = kExhaustedResources;
  CommitWideStringBuffer(ictx, 0);
  DeleteValues(ictx, 0, 1);
  if (status == kDataOverflow) status = kExhaustedResources;
  if (status) return status;
  int32_t length = used + encoded;
  if (out.capacity - length >= 2) length += WriteLineEnd(ctx->lineEndMode, out.bytes + length);
  *out.length = length;
  return 0;
}

int WriteMatrixRows(FrameworkContext* ctx, const ExchangeBuffer& out, int depth) {
  InterpContext* ictx = FrameworkInterp(ctx);
  int rows = 0, columns = 0;
  double* re = nullptr;
  double* im = nullptr;
  if (const int status = GetRealMatrixArg(ictx, depth, &rows, &columns, &re, &im)) return status;
  // The tab-separated form has no place for imaginary parts.
  if (im != nullptr) return kWrongType;
  int position = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (out.capacity - position < kNumberRoom) return kExhaustedResources;
      FormatReal(out.bytes, &position, re[int64_t{r} * columns + c], kSourcePrecision, 'g', 0, false, false, false,
                 false, false, false, out.capacity);
      if (c + 1 < columns) out.bytes[position++] = '\t';
    }
    if (out.capacity - position < 2) return kExhaustedResources;
    position += WriteLineEnd(ctx->lineEndMode, out.bytes + position);
  }
  *out.length = position;
  return 0;
}

}  // namespace

int32_t CheckExchangeText(char* type, const char* text, int32_t length) {
  if (text != nullptr && StartsTypedHeader(text, length)) return '"';
  std::memset(type, 0, kExchangeTypeBufferBytes);
  std::memcpy(type, "text", 4);
  return 4;
}

int PushExchangeData(InterpContext* ictx, int32_t request, const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return PushByteString(ictx, 0, "");
  const bool type = request == kExchangeTypeRequest;
  if (!StartsTypedHeader(text, length))
    return type ? PushByteString(ictx, -1, "text") : PushCharsetString(ictx, length, text);
  int32_t end = kHeaderStartBytes;
  while (end < length && text[end] != '"' && !IsLineEnd(text[end])) ++end;
  if (type) return PushCharsetString(ictx, end - kHeaderStartBytes, text + kHeaderStartBytes);
  // A type that runs to the end has no terminator to skip.
  int32_t body = end < length ? end + 1 : end;
  while (body < length && IsLineEnd(text[body])) ++body;
  // A link line starts with "%": a comment of the expression.
  return EvaluateBody(ictx, text + body, length - body);
}

bool ReadExchangeLink(const char* text, int32_t length, int32_t* instance, int32_t* number) {
  int32_t p = 0;
  while (p < length && !IsLineEnd(text[p])) ++p;
  while (p < length && IsLineEnd(text[p])) ++p;
  int32_t digits[2] = {0, 0};
  int32_t counted[2] = {0, 0};
  for (int32_t t = 0; t < kLinkTemplateBytes && p < length; ++t, ++p) {
    const char want = kLinkTemplate[t];
    const char c = text[p];
    if (want == '#' || want == '*') {
      if (!IsDigit(c)) return false;
      const int which = want == '#' ? 0 : 1;
      digits[which] = digits[which] * 10 + (c - '0');
      ++counted[which];
    } else if (c != want && !IsDigit(c)) {
      return false;
    }
  }
  // A number counts once both its digits were read.
  *instance = counted[0] == 2 ? digits[0] : -1;
  *number = counted[1] == 2 ? digits[1] : -1;
  return true;
}

int WriteExchangeData(FrameworkContext* ctx, const ExchangeBuffer& out, int depth, bool typeFollows) {
  InterpContext* ictx = FrameworkInterp(ctx);
  // The text goes behind what the buffer holds: a type written first gives
  // the same text as a type written after the data.
  if (*out.length > 0 || typeFollows) return WriteSourceText(ctx, out, depth);
  if (!IsString(ictx, depth)) return WriteMatrixRows(ctx, out, depth);
  int status = 0;
  int32_t written = 0;
  if (!EncodeString(ictx, depth, out.bytes, out.capacity, &written, &status))
    return status ? status : kExhaustedResources;
  *out.length = written;
  return 0;
}

int WriteExchangeType(FrameworkContext* ctx, const ExchangeBuffer& out, int depth, int32_t instance, int32_t link) {
  InterpContext* ictx = FrameworkInterp(ctx);
  // The type is encoded into the free data space, which nothing here uses.
  int freeBytes = 0;
  void* free = nullptr;
  GetFreeDataSpace(ictx, &freeBytes, &free);
  char* type = static_cast<char*>(free);
  int32_t typeLength = 0;
  int status = 0;
  if (!EncodeString(ictx, depth, type, freeBytes, &typeLength, &status)) return status ? status : kExhaustedResources;
  // A quote would end the type early, a line end the header.
  for (int32_t k = 0; k < typeLength; ++k) {
    if (type[k] == '"') type[k] = '\'';
    else if (IsLineEnd(type[k])) type[k] = ' ';
  }
  const int32_t mode = ctx->lineEndMode;
  const int32_t lineEnd = LineEndBytes(mode);
  const bool linked = link >= 0 && link <= 99 && instance >= 0 && instance <= 99;
  const int64_t header = int64_t{kHeaderStartBytes} + typeLength + 1 + lineEnd +
                         (linked ? kLinkTemplateBytes + lineEnd : 0);
  const int32_t used = *out.length;
  if (header + used > out.capacity) return kExhaustedResources;
  const auto h = static_cast<int32_t>(header);
  std::memmove(out.bytes + h, out.bytes, static_cast<size_t>(used));
  char* at = out.bytes;
  std::memcpy(at, kHeaderStart, kHeaderStartBytes);
  at += kHeaderStartBytes;
  std::memcpy(at, type, static_cast<size_t>(typeLength));
  at += typeLength;
  *at++ = '"';
  at += WriteLineEnd(mode, at);
  if (linked) {
    const char line[kLinkTemplateBytes] = {'%', 'V', 'Z', ' ', 'l', 'i', 'n', 'k', ' ',
                                           static_cast<char>('0' + instance / 10),
                                           static_cast<char>('0' + instance % 10), ' ',
                                           static_cast<char>('0' + link / 10), static_cast<char>('0' + link % 10)};
    std::memcpy(at, line, kLinkTemplateBytes);
    at += kLinkTemplateBytes;
    at += WriteLineEnd(mode, at);
  }
  *out.length = used + h;
  return 0;
}

}  // namespace oxe
