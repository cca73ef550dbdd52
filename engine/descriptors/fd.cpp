#include "engine/descriptors/fd.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "base/number_format.h"
#include "base/strings.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/frames/frames.h"
#include "engine/status.h"

namespace oxe {
namespace {

constexpr char kWriteHook[] = "+write";
constexpr char kReadHook[] = "+read";
constexpr char kCloseHook[] = "+fclose";
constexpr char kIoControlHook[] = "+iocontrol";
constexpr char kBufferingHook[] = "+iocbuffering";

// Calls `ask` for every record named `name` that has a function, in list
// order, until it answers something other than 302; that answer, or 302 when
// every record passed the request on (or there is none).
template <typename Ask>
int AskHooksFrom(InterpContext* ctx, const char* name, const ExtFunctionRecord* after, Ask ask) {
  for (const ExtFunctionRecord* hook = FindExtensionRecord(ctx, name, after, 0, nullptr); hook;
       hook = FindExtensionRecord(ctx, name, hook, 0, nullptr)) {
    if (hook->function == nullptr) continue;
    const int status = ask(hook);
    if (status != kBadFileId) return status;
  }
  return kBadFileId;
}

template <typename Ask>
int AskHooks(InterpContext* ctx, const char* name, Ask ask) {
  return AskHooksFrom(ctx, name, nullptr, ask);
}

// The same for a hook asked at every write ("+write", "+iocbuffering"),
// whose records are remembered in the context between calls. A hook that
// changed the extension tables leaves the rest to the search.
template <typename Ask>
int AskRememberedHooks(InterpContext* ctx, const char* name, HookRecordMemory InterpContext::*memory,
                       Ask ask) {
  const int count = RememberHookRecords(ctx, name, &(ctx->*memory));
  if (count < 0) return AskHooks(ctx, name, ask);
  const uint32_t generation = (ctx->*memory).generation;
  for (int k = 0; k < count; ++k) {
    const ExtFunctionRecord* hook = GetExtensionRecordByIndex(ctx, (ctx->*memory).positions[k]);
    if (hook == nullptr || hook->function == nullptr) continue;
    const int status = ask(hook);
    if (status != kBadFileId) return status;
    if (ctx->nameGeneration != generation) return AskHooksFrom(ctx, name, hook, ask);
  }
  return kBadFileId;
}

template <typename Ask>
int AskWriteHooks(InterpContext* ctx, Ask ask) {
  return AskRememberedHooks(ctx, kWriteHook, &InterpContext::writeHooks, ask);
}

bool HasWriteHook(InterpContext* ctx) {
  return RememberHookRecords(ctx, kWriteHook, &ctx->writeHooks) != 0;
}

bool IsStandardOutput(int fd) { return fd == kFdOutput || fd == kFdError; }

// Sandboxed code reaches no descriptor but standard output and error: the
// numbers of open files are predictable, and a file is outside the sandbox.
bool SandboxRefuses(InterpContext* ctx, int fd) {
  return !IsStandardOutput(fd) && IsCurrentFrameSandboxed(ctx);
}
int TargetOf(InterpContext* ctx, int fd) { return ctx->fdRedirect[fd - 1]; }
bool CopiesTo(InterpContext* ctx, int fd) { return ctx->fdRedirectTee[fd - 1] != 0; }

// Output to 1 and 2 follows the redirection table: without the copy flag the
// request goes to the target instead; with it, to the descriptor itself and
// then, unless that pass failed, to the target. A target that copies back
// (1 and 2 copying to each other) gets no second pass, so nothing ping-pongs.
template <typename Pass>
int Redirected(InterpContext* ctx, int fd, Pass pass) {
  int current = fd;
  if (IsStandardOutput(current) && TargetOf(ctx, current) != current && !CopiesTo(ctx, current))
    current = TargetOf(ctx, current);
  const int status = pass(current);
  if (status != kOk && status != kBadFileId) return status;
  if (!IsStandardOutput(current) || !CopiesTo(ctx, current)) return status;
  const int target = TargetOf(ctx, current);
  if (target == current || (IsStandardOutput(target) && CopiesTo(ctx, target))) return status;
  return pass(target);
}

int AppendToCapture(InterpContext* ctx, const char* bytes, int length) {
  if (ctx->captureBuffer == nullptr || ctx->captureLength == nullptr) return kOk;
  const int64_t filled = *ctx->captureLength;
  if (filled < 0 || filled + length > ctx->captureCapacity) return kDataOverflow;
  if (length > 0) std::memcpy(ctx->captureBuffer + filled, bytes, length);
  *ctx->captureLength = static_cast<int>(filled + length);
  return kOk;
}

// The end of line a "+write" record asks for in its minimum-inputs byte.
const char* NewlineOfHook(const ExtFunctionRecord* hook) {
  switch (hook->minInputs) {
    case 1: return "\n";
    case 2: return "\r\n";
    default: return "\r";
  }
}

// One pass of output: the hooks are handed the bytes that `bytesFor` gives
// for their record. When no table has a "+write" record at all, the standard
// descriptors swallow their output.
template <typename BytesFor>
int WritePass(InterpContext* ctx, int fd, BytesFor bytesFor) {
  if (!HasWriteHook(ctx)) return fd >= kFdOutput && fd <= kFdPrompt ? kOk : kBadFileId;
  return AskWriteHooks(ctx, [&](const ExtFunctionRecord* hook) {
    const char* bytes = nullptr;
    int length = 0;
    bytesFor(hook, &bytes, &length);
    return HookFunction<WriteHookFn>(hook)(ctx, fd, bytes, length, RecordCookie(ctx, hook));
  });
}

// Asks a byte-wise "+read" hook for one line: the bytes up to and including
// its end (CR or LF, stored as LF), or up to the capacity.
int ReadLineByteWise(InterpContext* ctx, const ExtFunctionRecord* hook, int fd, char* buffer,
                     int capacity, int* count) {
  const ReadHookFn read = HookFunction<ReadHookFn>(hook);
  const intptr_t cookie = RecordCookie(ctx, hook);
  *count = 0;
  while (*count < capacity) {
    int delivered = 0;
    const int status = read(ctx, fd, buffer + *count, 1, &delivered, cookie);
    if (status == kBadFileId) return kBadFileId;
    if (status == kEndOfFile && *count > 0) return kOk;  // a last line without its end
    if (status != kOk) return status;
    if (delivered <= 0) return kWaiting;
    const char byte = buffer[*count];
    ++*count;
    if (byte == '\n' || byte == '\r') {
      buffer[*count - 1] = '\n';
      return kOk;
    }
  }
  return kOk;  // the rest of the line is left for the next read
}

}  // namespace

// --- Output ---------------------------------------------------------------------

int WriteToFd(InterpContext* ctx, int fd, const char* bytes, int length) {
  if (length < 0) length = StringLength(bytes);
  if (SandboxRefuses(ctx, fd)) return kSecurityViolation;
  if (fd == kFdCapture) return AppendToCapture(ctx, bytes, length);
  return Redirected(ctx, fd, [&](int target) -> int {
    if (target == kFdCapture) return AppendToCapture(ctx, bytes, length);
    return WritePass(ctx, target, [&](const ExtFunctionRecord*, const char** b, int* n) {
      *b = bytes;
      *n = length;
    });
  });
}

int WriteNewlineToFd(InterpContext* ctx, int fd) {
  if (SandboxRefuses(ctx, fd)) return kSecurityViolation;
  if (fd == kFdCapture) return AppendToCapture(ctx, "\n", 1);
  return Redirected(ctx, fd, [&](int target) -> int {
    if (target == kFdCapture) return AppendToCapture(ctx, "\n", 1);
    // Each record gets its own style, so the two passes of a copied
    // descriptor may end the line differently.
    return WritePass(ctx, target, [](const ExtFunctionRecord* hook, const char** b, int* n) {
      *b = NewlineOfHook(hook);
      *n = StringLength(*b);
    });
  });
}

int WriteNumberToFd(InterpContext* ctx, int fd, double x) {
  char text[79];  // at most 78 characters and the formatter's free last byte
  int length = 0;
  FormatReal(text, &length, x, ctx->displayDigits, 'g', 0, false, false, false, false, false,
             false, sizeof text);
  return WriteToFd(ctx, fd, text, length);
}

int SetFdBuffering(InterpContext* ctx, int fd, int mode) {
  if (fd == kFdCapture) return kOk;
  return Redirected(ctx, fd, [&](int target) -> int {
    if (target == kFdCapture) return kOk;
    const auto ask = [&](const ExtFunctionRecord* hook) {
      return HookFunction<BufferingHookFn>(hook)(ctx, target, static_cast<uint8_t>(mode),
                                                 RecordCookie(ctx, hook));
    };
    return AskRememberedHooks(ctx, kBufferingHook, &InterpContext::bufferingHooks, ask);
  });
}

void GetFdNewline(InterpContext* ctx, int fd, char out[3]) {
  // Where the first pass of a write would go: a redirected 1 or 2 without
  // the copy flag ends its lines as its target does.
  if (IsStandardOutput(fd) && TargetOf(ctx, fd) != fd && !CopiesTo(ctx, fd)) fd = TargetOf(ctx, fd);
  const char* newline = "\n";
  if (fd != kFdCapture) {
    AskWriteHooks(ctx, [&](const ExtFunctionRecord* hook) {
      const int status = HookFunction<WriteHookFn>(hook)(ctx, fd, "", 0, RecordCookie(ctx, hook));
      if (status == kOk) newline = NewlineOfHook(hook);
      return status;
    });
  }
  const int length = StringLength(newline);
  std::memcpy(out, newline, length + 1);
}

void GetStdoutNewline(InterpContext* ctx, char out[3]) { GetFdNewline(ctx, kFdOutput, out); }

int CheckDisplayFd(InterpContext* ctx, int fd) {
  if (SandboxRefuses(ctx, fd)) return kSecurityViolation;
  if (IsStandardOutput(fd) && TargetOf(ctx, fd) != fd && !CopiesTo(ctx, fd)) fd = TargetOf(ctx, fd);
  if (fd < 7) return kOk;
  // A write of nothing asks whether some hook owns the descriptor.
  const int status = AskWriteHooks(ctx, [&](const ExtFunctionRecord* hook) {
    return HookFunction<WriteHookFn>(hook)(ctx, fd, "", 0, RecordCookie(ctx, hook));
  });
  return status;
}

// --- Input, control and closing -------------------------------------------------

int ReadFromFd(InterpContext* ctx, int fd, char* buffer, int capacity, bool lineMode, int* count) {
  int local = 0;
  if (count == nullptr) count = &local;
  if (SandboxRefuses(ctx, fd)) return kSecurityViolation;
  const int status = AskHooks(ctx, kReadHook, [&](const ExtFunctionRecord* hook) {
    if (hook->minInputs != 0 || !lineMode)
      return HookFunction<ReadHookFn>(hook)(ctx, fd, buffer, capacity, count,
                                            RecordCookie(ctx, hook));
    return ReadLineByteWise(ctx, hook, fd, buffer, capacity, count);
  });
  if (status == kBadFileId && fd == kFdInput) return kEndOfFile;
  return status;
}

int CloseFd(InterpContext* ctx, int fd) {
  // Closing everything asks every hook, so that each library closes all of
  // its own descriptors; the answer is that of the last hook asked.
  // Sandboxed code closes nothing, not even standard output.
  if (IsCurrentFrameSandboxed(ctx)) return kSecurityViolation;
  int status = kBadFileId;
  for (const ExtFunctionRecord* hook = FindExtensionRecord(ctx, kCloseHook, nullptr, 0, nullptr);
       hook; hook = FindExtensionRecord(ctx, kCloseHook, hook, 0, nullptr)) {
    if (hook->function == nullptr) continue;
    status = HookFunction<CloseHookFn>(hook)(ctx, fd, RecordCookie(ctx, hook));
    if (status == kBadFileId || (status == kOk && fd == kFdAll)) continue;
    return status;
  }
  return status;
}

int IoControlFd(InterpContext* ctx, int fd, int code, int value, int* out, bool* atEnd) {
  if (SandboxRefuses(ctx, fd)) return kSecurityViolation;
  return AskHooks(ctx, kIoControlHook, [&](const ExtFunctionRecord* hook) {
    int32_t answer = value;  // a fresh copy for every hook
    const int status =
        HookFunction<IoControlHookFn>(hook)(ctx, fd, code, &answer, RecordCookie(ctx, hook));
    if (status == kBadFileId) return status;
    if (code == kIocAtEnd && atEnd) *atEnd = answer != 0;
    if ((code == kIocTell || code == kIocAvailable) && out) *out = answer;
    return status;
  });
}

// --- Settings ---------------------------------------------------------------------

int AllocateFds(InterpContext* ctx, int n) {
  const int first = ctx->nextFileId;
  // Numbers are never given back; the counter stops at the largest int
  // rather than wrapping into numbers already handed out.
  const int64_t next = int64_t{first} + (n > 0 ? n : 0);
  ctx->nextFileId = static_cast<int32_t>(next > INT_MAX ? INT_MAX : next);
  return first;
}

int SetFdRedirection(InterpContext* ctx, int fd, int target, bool copy) {
  if (!IsStandardOutput(fd)) return kBadFileId;
  ctx->fdRedirect[fd - 1] = target;
  ctx->fdRedirectTee[fd - 1] = copy ? 1 : 0;
  return kOk;
}

int SetOutputCapture(InterpContext* ctx, char* buffer, int capacity, int* length) {
  ctx->captureBuffer = buffer;
  ctx->captureCapacity = buffer ? capacity : 0;
  ctx->captureLength = buffer ? length : nullptr;
  return kOk;
}

}  // namespace oxe
