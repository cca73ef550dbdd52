/*
 * Serves text from the host to running code through read hooks, and keeps an obsolete builtin
 * working. Standard input is a handshake: a read without text raises the awaited flag and asks to
 * be run again, the host submits text, and later reads consume it. The input data descriptor
 * instead serves text inside the framework's block and ends with an end-of-file status. Both keep
 * their progress in the context, so a short read continues where the last one stopped.
 */
#include "framework/framework_hooks.h"

#include <algorithm>
#include <cstring>

#include "builtins/string_builtins.h"
#include "engine/code/builtin_table.h"
#include "engine/descriptors/fd.h"
#include "engine/status.h"
#include "framework/framework_context.h"

namespace oxe {
namespace {

const FigureCallRecord* CallRecord(intptr_t cookie) {
  return reinterpret_cast<const FigureCallRecord*>(cookie);
}

}  // namespace

bool IsStandardInputAwaited(const FrameworkContext* ctx) { return ctx->standardInputAwaited != 0; }

// An empty or negative length still counts as an answer: the next read succeeds with 0 bytes
// instead of waiting again.
void SubmitStandardInput(FrameworkContext* ctx, const char* text, int32_t length) {
  ctx->standardInputText = text;
  ctx->standardInputLength = std::max(length, 0);
  ctx->standardInputReady = 1;
  ctx->standardInputAwaited = 0;
}

void SetInputDataText(FrameworkContext* ctx, const char* text, int32_t length) {
  if (text == nullptr || length <= 0) {
    ctx->inputTextOffset = 0;
    ctx->inputTextLength = 0;
    return;
  }
  // Valid only for text inside the block: the offset is added to wherever the context then lies.
  ctx->inputTextOffset = text - reinterpret_cast<const char*>(ctx);
  ctx->inputTextLength = length;
}

int StandardInputReadHook(InterpContext*, int fd, char* buffer, int capacity, int* count,
                          intptr_t cookie) {
  if (fd != 0) return kBadFileId;
  const FigureCallRecord* call = CallRecord(cookie);
  // The flag is 1 while a command line runs, as its preparation sets it.
  if (call == nullptr || call->figureFlag == 0) return kBadContext;
  FrameworkContext* ctx = call->context;
  if (!ctx->standardInputReady) {
    ctx->standardInputAwaited = 1;
    return kRunAgain;
  }
  // What a read cannot take stays for the next one.
  const int n = std::min(std::max(capacity, 0), ctx->standardInputLength);
  // CR is replaced one for one, so the count stays n. With 10 bytes and a capacity of 4, three
  // reads return 4, 4 and 2.
  for (int k = 0; k < n; ++k) {
    const char c = ctx->standardInputText[k];
    buffer[k] = c == '\r' ? '\n' : c;
  }
  *count = n;
  ctx->standardInputText += n;
  ctx->standardInputLength -= n;
  // Dropping the pointer once all is taken ends the host's duty to keep the text alive; the next
  // read then waits for new text.
  if (ctx->standardInputLength == 0) {
    ctx->standardInputReady = 0;
    ctx->standardInputText = nullptr;
  }
  ctx->standardInputAwaited = 0;
  return kOk;
}

int InputDataReadHook(InterpContext*, int fd, char* buffer, int capacity, int* count,
                      intptr_t cookie) {
  const FigureCallRecord* call = CallRecord(cookie);
  if (call == nullptr) return kBadFileId;
  FrameworkContext* ctx = call->context;
  if (fd != ctx->inputDataFd) return kBadFileId;
  // Tested before copying, so the read that takes the last bytes still succeeds and only the
  // following one reports the end.
  if (ctx->inputTextLength <= 0) return kEndOfFile;
  const int n = std::min(std::max(capacity, 0), ctx->inputTextLength);
  std::memcpy(buffer, reinterpret_cast<const char*>(ctx) + ctx->inputTextOffset, n);
  *count = n;
  ctx->inputTextOffset += n;
  ctx->inputTextLength -= n;
  if (ctx->inputTextLength == 0) ctx->inputTextOffset = 0;
  return kOk;
}

// The warning goes to descriptor 2 on each call, its length leaving out the terminating NUL; the
// argument counts then pass unchanged to strfind.
int FindstrBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t) {
  static const char kWarning[] = "Warning: call to obsolete function findstr, replaced by strfind";
  WriteToFd(ictx, 2, kWarning, static_cast<int>(sizeof kWarning - 1));
  WriteNewlineToFd(ictx, 2);
  BuiltinCall call;
  call.nargin = nargin;
  call.nargout = nargout;
  return StrfindBuiltin(ictx, call);
}

}  // namespace oxe
