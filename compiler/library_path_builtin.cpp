#include "compiler/library_path_builtin.h"

#include <cstring>

#include "compiler/library_path.h"
#include "engine/arguments/builtin_support.h"
#include "engine/context.h"
#include "engine/descriptors/fd.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

constexpr int kPathCapacity = 1023;  // characters the path holds

// The string at `depth` as bytes; 109 when it has more than `limit`.
int ReadPathText(InterpContext* ctx, int depth, char* buffer, int limit, int* length) {
  const int status = GetByteStringArg(ctx, depth, buffer, limit + 1, length);
  if (status == kObjectTooLarge || (status == kOk && *length > limit)) return kObjectTooLarge;
  if (status == kWrongType) return kWrongTypeBuiltin;
  return status;
}

int WriteEntries(InterpContext* ctx, const char* path, int length) {
  int start = 0;
  for (int i = 0; i <= length; ++i) {
    if (i < length && path[i] != ';') continue;
    // The text after the last ';' is an entry only when there is one.
    if (i == length && i == start && length > 0) break;
    if (const int status = WriteToFd(ctx, 1, path + start, i - start)) return status;
    if (const int status = WriteNewlineToFd(ctx, 1)) return status;
    start = i + 1;
  }
  return kOk;
}

}  // namespace

int LibraryPathBuiltin(InterpContext* ctx, int nargin, int nargout) {
  if (nargin < 0) return kIllegal;
  if (const int status = CheckArgCount(nargin, 0, 2)) return status;
  if (int64_t{kEntryWords} * nargin > ctx->typeTop) return kIllegal;
  char path[kPathCapacity + 2];
  if (nargin > 0) {
    // Both texts are read and checked before the path changes.
    int first = 0, second = 0;
    if (const int status = ReadPathText(ctx, nargin - 1, path, kPathCapacity - 1, &first))
      return status;
    if (first == 0 || path[first - 1] != ';') path[first++] = ';';
    if (nargin == 2) {
      const int room = kPathCapacity - 1 - first;  // keeps room for the final ';'
      if (room < 0) return kObjectTooLarge;
      if (const int status = ReadPathText(ctx, 0, path + first, room, &second)) return status;
      if (second == 0 || path[first + second - 1] != ';') path[first + second++] = ';';
    }
    SetLibraryPath(path, first + second);
  }
  const int length = GetLibraryPath(path, kPathCapacity);
  if (nargout <= 0 && nargin == 0) {
    if (const int status = WriteEntries(ctx, path, length)) return status;
  }
  // A change is made again alike when the push is refused and repeated.
  if (nargout >= 1) return ReplaceArgs(ctx, nargin, PushByteString(ctx, length, path));
  return EndWithoutResult(ctx, nargin, nargout);
}

}  // namespace oxe
