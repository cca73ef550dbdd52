// Moving and removing code in the code area: growing the function table,
// deleting a function's code, dropping the last function, clearing the table.
// Every move fixes the code words of the entries above the moved region.

#include <algorithm>
#include <cstring>

#include "base/strings.h"
#include "compiler/compiler.h"
#include "engine/frames/code_positions.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/code/identifiers.h"
#include "engine/status.h"

namespace oxe {
namespace {

// Adds `delta` to the code word of every entry whose block starts at or
// above `from` (variables keep their heap cells).
void ShiftCodeWords(InterpContext* ctx, int32_t from, int32_t delta) {
  for (int i = 0; i < ctx->functionCount; ++i) {
    int32_t* entry = FunctionEntry(ctx, i);
    if (OwnsCodeBlock(entry) && entry[kEntryCode] >= from) entry[kEntryCode] += delta;
  }
}

// Start of the first block above `start`, or the end of the code.
int32_t NextBlockStart(InterpContext* ctx, int32_t start) {
  int32_t end = ctx->codeEnd;
  for (int i = 0; i < ctx->functionCount; ++i) {
    const int32_t* entry = FunctionEntry(ctx, i);
    if (OwnsCodeBlock(entry) && entry[kEntryCode] > start) end = std::min(end, entry[kEntryCode]);
  }
  return end;
}

}  // namespace

int GrowFunctionTable(InterpContext* ctx) {
  // Moving code under an execution position or a frame would break it.
  if (ctx->segmentKind != 0 || CodeRangeInUse(ctx, CodeStart(ctx), ctx->codeEnd))
    return ctx->functionCapacity;
  const int32_t free = FreeCodeWords(ctx);
  int32_t grow = free / 256;
  if (grow < 2) grow = free >= 2 * kEntryCodeUnits ? 2 : 0;
  if (grow == 0) return ctx->functionCapacity;

  const int32_t shift = kEntryCodeUnits * grow;
  uint16_t* code = CodeArea(ctx);
  const int32_t start = CodeStart(ctx);
  std::memmove(code + start + shift, code + start, 2 * size_t(ctx->codeEnd - start));
  ShiftCodeWords(ctx, 1, shift);
  ctx->codeEnd += shift;
  ctx->functionCapacity += grow;
  NoteNamesChanged(ctx);
  return ctx->functionCapacity;
}

void DeleteFunctionCode(InterpContext* ctx, int index) {
  int32_t* entry = FunctionEntryAt(ctx, index);
  if (entry == nullptr || !IsFunctionEntry(entry)) return;
  NoteNamesChanged(ctx);
  const int32_t start = entry[kEntryCode];
  if (start <= 0) return;
  if (CodeRangeInUse(ctx, start, ctx->codeEnd)) {
    // The code (or code after it) is still executing: it stays where it is,
    // unused once its frames are gone, and the function compiles afresh.
    entry[kEntryCode] = kCodeKnown;
    return;
  }
  const int32_t end = NextBlockStart(ctx, start);
  const int32_t removed = end - start;
  uint16_t* code = CodeArea(ctx);
  std::memmove(code + start, code + end, 2 * size_t(ctx->codeEnd - end));
  ShiftCodeWords(ctx, end, -removed);
  ctx->codeEnd -= removed;
  FunctionEntry(ctx, index)[kEntryCode] = kCodeKnown;
}

void RemoveLastFunction(InterpContext* ctx) {
  const int last = ctx->functionCount - 1;
  if (last < 1) return;
  NoteNamesChanged(ctx);
  int32_t* entry = FunctionEntry(ctx, last);
  if (!IsFunctionEntry(entry)) return;
  const int32_t code = entry[kEntryCode];
  if (code > 0) {
    if (CodeRangeInUse(ctx, code, ctx->codeEnd)) return;
    // Only the last block can be given back: code compiled after this
    // function (while it was being defined) stays.
    if (NextBlockStart(ctx, code) == ctx->codeEnd) ctx->codeEnd = code;
  }
  ctx->functionCount = last;
}

FunctionTableMark MarkFunctionTable(InterpContext* ctx) {
  return FunctionTableMark{ctx->functionCount, ctx->codeEnd - CodeStart(ctx)};
}

bool RestoreFunctionTable(InterpContext* ctx, FunctionTableMark mark) {
  const int32_t codeEnd = CodeStart(ctx) + mark.codeWords;
  if (mark.count < 1 || mark.count > ctx->functionCount || codeEnd > ctx->codeEnd) return false;
  if (CodeRangeInUse(ctx, codeEnd, ctx->codeEnd)) return false;
  NoteNamesChanged(ctx);
  for (int i = 0; i < mark.count; ++i) {
    int32_t* entry = FunctionEntry(ctx, i);
    if (IsFunctionEntry(entry) && entry[kEntryCode] >= codeEnd) entry[kEntryCode] = kCodeKnown;
  }
  ctx->functionCount = mark.count;
  ctx->codeEnd = codeEnd;
  return true;
}

int ClearFunctionTable(InterpContext* ctx) {
  if (CodeRangeInUse(ctx, CodeStart(ctx), ctx->codeEnd)) return kBadContext;
  for (int i = 0; i < ctx->functionCount; ++i) FunctionEntry(ctx, i)[kEntryCode] = kCodePending;
  std::memset(FunctionEntry(ctx, 0), 0, kFunctionEntryBytes);
  ctx->functionCount = 1;
  ctx->codeEnd = CodeStart(ctx);
  NoteNamesChanged(ctx);
  return kOk;
}

void FirstUnresolvedFunctionName(InterpContext* ctx, char* buffer) {
  buffer[0] = '\0';
  for (int i = 0; i < ctx->functionCount; ++i) {
    const int32_t* entry = FunctionEntry(ctx, i);
    if (!IsFunctionEntry(entry) || entry[kEntryCode] != kCodePending) continue;
    const char* text = nullptr;
    int length = 0;
    if (GetIdentifierText(ctx, entry[kEntryKey], &text, &length) != kOk) return;
    const int copied = CopyStringBounded(buffer, 31, text, std::min(length, 31));
    buffer[copied] = '\0';
    return;
  }
}

}  // namespace oxe
