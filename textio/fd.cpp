#include "textio/fd.h"

#include <cstring>

#include "builtins/strings.h"
#include "engine/context.h"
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

// Offers the bytes to the "+write" hook records. No table registers one yet,
// so the standard descriptors swallow their output and the others answer
// that nobody took the request.
int OfferToWriteHooks(InterpContext*, int fd, const char*, int) {
  return fd >= kFdOutput && fd <= kFdPrompt ? kOk : kBadFileId;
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

  int target = fd;
  bool tee = false;
  if (fd == kFdOutput || fd == kFdError) {
    const int redirect = ctx->fdRedirect[fd - 1];
    if (redirect != fd) {
      if (ctx->fdRedirectTee[fd - 1]) tee = true;
      else target = redirect;
    }
  }
  const int status = target == kFdCapture ? AppendToCapture(ctx, bytes, length)
                                          : OfferToWriteHooks(ctx, target, bytes, length);
  if (status != kOk || !tee) return status;
  const int copyTarget = ctx->fdRedirect[fd - 1];
  return copyTarget == kFdCapture ? AppendToCapture(ctx, bytes, length)
                                  : OfferToWriteHooks(ctx, copyTarget, bytes, length);
}

}  // namespace oxe
