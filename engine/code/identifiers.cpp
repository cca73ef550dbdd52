#include "engine/code/identifiers.h"

#include <cstring>

#include "base/strings.h"
#include "engine/context.h"
#include "engine/status.h"

namespace oxe {

// Entries are packed back to back below the end of the code area, newest at
// the lowest address: one length byte, then the name without terminator.

int FindIdentifier(InterpContext* ctx, const char* name, int length) {
  if (length < 0) length = StringLength(name);
  const unsigned char* end = CodeAreaEnd(ctx);
  for (int pos = ctx->identifierFill; pos < 0;) {
    const int entryLength = end[pos];
    if (entryLength == length && std::memcmp(end + pos + 1, name, length) == 0) return pos;
    pos += entryLength + 1;
  }
  return 0;
}

int InternIdentifier(InterpContext* ctx, const char* name, int length, int maxLength,
                     int* id) {
  if (length < 0) length = StringLength(name);
  if (length <= 0) return kNullName;
  if (length > maxLength) return kNameTooLong;
  if (const int found = FindIdentifier(ctx, name, length)) {
    if (id) *id = found;
    return kOk;
  }
  // A length byte holds at most 255; longer names cannot be stored.
  if (length > 255) return kNameTooLong;
  const int used = -ctx->identifierFill;
  if (used + length + 1 > kIdentifierTableLimit) return kSymbolTableTooLarge;
  const int64_t freeBytes = 2 * int64_t{ctx->codeSize - ctx->codeEnd} + ctx->identifierFill;
  if (freeBytes < length + 1) return kCodeOverflow;

  ctx->identifierFill -= length + 1;
  unsigned char* entry = CodeAreaEnd(ctx) + ctx->identifierFill;
  entry[0] = static_cast<unsigned char>(length);
  std::memcpy(entry + 1, name, length);
  if (id) *id = ctx->identifierFill;
  return kOk;
}

bool IsIdentifier(InterpContext* ctx, int id) {
  if (id >= 0 || id < ctx->identifierFill) return false;
  const unsigned char* entry = CodeAreaEnd(ctx) + id;
  return id + 1 + int{entry[0]} <= 0;  // its text ends inside the table
}

int GetIdentifierText(InterpContext* ctx, int id, const char** text, int* length) {
  if (!IsIdentifier(ctx, id)) return kInvalidKey;
  const unsigned char* entry = CodeAreaEnd(ctx) + id;
  if (text) *text = reinterpret_cast<const char*>(entry + 1);
  if (length) *length = entry[0];
  return kOk;
}

int GetNthIdentifier(InterpContext* ctx, int n) {
  if (n < 0) return 0;
  const unsigned char* end = CodeAreaEnd(ctx);
  int pos = ctx->identifierFill;
  for (; pos < 0 && n > 0; --n) pos += end[pos] + 1;
  return pos < 0 ? pos : 0;
}

}  // namespace oxe
