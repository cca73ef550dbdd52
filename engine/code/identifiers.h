// The identifier table: names the engine keeps (functions, variables, fields,
// named arguments, error identifiers, classes) interned once and referred to
// by a small negative id, the position of the entry's length byte counted from
// the end of the code area. 0 means "no identifier".
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// Largest total size of the table: every id must fit a signed 16-bit operand.
inline constexpr int kIdentifierTableLimit = 32766;
// Maximum lengths the callers pass.
inline constexpr int kMaxNameLength = 32;
// A buffer for such a name and its NUL.
inline constexpr int kNameBufferBytes = kMaxNameLength + 1;
inline constexpr int kMaxErrorIdLength = 127;

// Id of an interned name, 0 when absent. A negative length means NUL-terminated.
int FindIdentifier(InterpContext* ctx, const char* name, int length);
// Finds the name or adds it; stores its id in *id when id is not null.
int InternIdentifier(InterpContext* ctx, const char* name, int length, int maxLength,
                     int* id);
// Whether `id` names an entry that lies wholly inside the table. Ids come
// from code, and code may come from outside: every id read from an operand
// is checked before its entry is read.
bool IsIdentifier(InterpContext* ctx, int id);
// Text (not NUL-terminated) and length of an identifier; 40 for id 0 and for
// any id that is not one (see IsIdentifier).
int GetIdentifierText(InterpContext* ctx, int id, const char** text, int* length);
// Id of the entry n places above the most recent one; 0 when there is none.
int GetNthIdentifier(InterpContext* ctx, int n);

// The place among 2^bits that identifier `id` picks in a small table kept by
// name: identifiers are offsets of names of every length in one table, so
// their bits are mixed (Fibonacci hashing) before the top ones pick it.
inline uint32_t IdentifierPlace(int id, int bits) {
  constexpr uint32_t kGoldenRatio32 = 0x9E3779B9u;
  return (static_cast<uint32_t>(id) * kGoldenRatio32) >> (32 - bits);
}

}  // namespace oxe
