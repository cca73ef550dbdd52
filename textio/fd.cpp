#include "textio/fd.h"

#include <cstdint>
#include <cstring>

#include "builtins/strings.h"
#include "engine/context.h"
#include "engine/extensions.h"
#include "engine/status.h"

namespace oxe {
namespace {

int AppendToCapture(InterpContext* ctx, const char* bytes, int length) {
  if (ctx->captureBuffer == nullptr || ctx->captureLength == nullptr) return kOk;
  const int64_t filled = *ctx->captureLength;
  if (filled + length > ctx->captureCapacity) return kDataOverflow;
  std::memcpy(ctx->captureBuffer + filled, bytes, length);
  *ctx->captureLength = static_cast<int>(filled + length);
  return kOk;
}

using WriteHook = int (*)(InterpContext* ctx, int fd, const char* bytes, int length,
                         intptr_t cookie);

// Offers the bytes to the "+write" hook records in list order until one takes
// them. A hook answers 302 for a descriptor that is not its own. When no table
// has a "+write" record at all, the standard descriptors swallow their output.
int OfferToWriteHooks(InterpContext* ctx, int fd, const char* bytes, int length) {
  const ExtFunctionRecord* hook = FindExtensionRecord(ctx, "+write", nullptr, 0, nullptr);
  if (hook == nullptr) return fd >= kFdOutput && fd <= kFdPrompt ? kOk : kBadFileId;
  for (; hook; hook = FindExtensionRecord(ctx, "+write", hook, 0, nullptr)) {
    if (hook->function == nullptr) continue;
    const int status = HookFunction<WriteHook>(hook)(ctx, fd, bytes, length,
                                                                   RecordCookie(ctx, hook));
    if (status != kBadFileId) return status;
  }
  return kBadFileId;
}

// The end of line a "+write" record asks for in its minimum-inputs byte.
const char* NewlineOfHook(const ExtFunctionRecord* hook) {
  switch (hook->minInputs) {
    case 1: return "\n";
    case 2: return "\r\n";
    default: return "\r";
  }
}

// Writes one end of line to a descriptor after redirection, in the style of
// the first hook that accepts it.
int WriteNewlineTo(InterpContext* ctx, int fd) {
  if (fd == kFdCapture) return AppendToCapture(ctx, "\n", 1);
  const ExtFunctionRecord* hook = FindExtensionRecord(ctx, "+write", nullptr, 0, nullptr);
  if (hook == nullptr) return fd >= kFdOutput && fd <= kFdPrompt ? kOk : kBadFileId;
  for (; hook; hook = FindExtensionRecord(ctx, "+write", hook, 0, nullptr)) {
    if (hook->function == nullptr) continue;
    const char* newline = NewlineOfHook(hook);
    const int status = HookFunction<WriteHook>(hook)(
        ctx, fd, newline, StringLength(newline), RecordCookie(ctx, hook));
    if (status != kBadFileId) return status;
  }
  return kBadFileId;
}

// Output to 1 and 2 goes to its redirection target; with the tee flag set it
// goes to the descriptor itself and then to the target as well.
template <typename Write>
int Redirected(InterpContext* ctx, int fd, Write write) {
  if (fd != kFdOutput && fd != kFdError) return write(fd);
  const int target = ctx->fdRedirect[fd - 1];
  if (target == fd) return write(fd);
  if (!ctx->fdRedirectTee[fd - 1]) return write(target);
  const int status = write(fd);
  return status != kOk ? status : write(target);
}

}  // namespace

void SetCaptureBuffer(InterpContext* ctx, char* buffer, int capacity, int* length) {
  ctx->captureBuffer = buffer;
  ctx->captureCapacity = buffer ? capacity : 0;
  ctx->captureLength = buffer ? length : nullptr;
}

int WriteToFd(InterpContext* ctx, int fd, const char* bytes, int length) {
  if (length < 0) length = StringLength(bytes);
  if (fd == kFdCapture) return AppendToCapture(ctx, bytes, length);
  return Redirected(ctx, fd, [&](int target) {
    return target == kFdCapture ? AppendToCapture(ctx, bytes, length)
                                : OfferToWriteHooks(ctx, target, bytes, length);
  });
}

int WriteNewlineToFd(InterpContext* ctx, int fd) {
  if (fd == kFdCapture) return WriteNewlineTo(ctx, fd);
  return Redirected(ctx, fd, [&](int target) { return WriteNewlineTo(ctx, target); });
}

}  // namespace oxe
