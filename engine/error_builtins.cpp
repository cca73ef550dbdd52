#include "engine/error_builtins.h"

#include <cstring>

#include "engine/context.h"
#include "engine/errors.h"
#include "engine/heap.h"
#include "engine/identifiers.h"
#include "engine/lists.h"
#include "engine/stack_ops.h"
#include "engine/status.h"
#include "engine/text_args.h"

namespace oxe {
namespace {

// The code kept in the last error's block, or `otherwise` when there is none.
int LastErrorCode(InterpContext* ctx, int otherwise) {
  if (ctx->lastError <= 0) return otherwise;
  double code;
  std::memcpy(&code, GetHeapCell(ctx, ctx->lastError), sizeof code);
  return static_cast<int>(code);
}

// Pushes the message of the last error as a string.
int PushLastMessage(InterpContext* ctx) {
  int length = -1;
  char* buffer = nullptr;
  if (const int status = ReserveByteStringBuffer(ctx, &length, &buffer)) return status;
  int written = 0;
  // The buffer is a string's character area, twice its length in bytes; the
  // commit widens at most `length` of them, the text's NUL goes after.
  if (length > 0) GetErrorText(ctx, ctx->errorLocationCode, false, buffer, length + 1, &written);
  if (written > length) written = length;
  CommitByteStringBuffer(ctx, written);
  return kOk;
}

// Adds the top value to the structure below it as field `name`.
int AppendField(InterpContext* ctx, const char* name) {
  int id = 0;
  if (const int status = InternIdentifier(ctx, name, -1, kMaxNameLength, &id)) return status;
  return AppendStructField(ctx, id);
}

}  // namespace

int LastErrorBuiltin(InterpContext* ctx, int nargout, char selector) {
  const int top = ctx->typeTop;
  const int used = ctx->dataUsed;
  auto undo = [&](int status) {
    // A refusal leaves the stack as it was, so that the call can be repeated.
    ctx->typeTop = top;
    ctx->dataUsed = used;
    return status;
  };
  if (selector == 'l') {
    if (nargout > 1) {
      if (const int status = PushErrorIdentifier(ctx, ctx->errorLocationCode)) return undo(status);
    }
    if (const int status = PushLastMessage(ctx)) return undo(status);
    return kOk;
  }
  // lasterror: a structure {message, identifier}.
  if (const int status = PushEmptyStruct(ctx)) return undo(status);
  if (const int status = PushLastMessage(ctx)) return undo(status);
  if (const int status = AppendField(ctx, "message")) return undo(status);
  if (const int status = PushErrorIdentifier(ctx, LastErrorCode(ctx, ctx->errorLocationCode)))
    return undo(status);
  if (const int status = AppendField(ctx, "identifier")) return undo(status);
  return kOk;
}

}  // namespace oxe
