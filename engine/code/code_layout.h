// The layout of the code area: the function table at its base, compiled code,
// used-library records and class lists above it, identifiers growing down from
// its end. Everything is counted in 16-bit code words from the area's base;
// nothing stores an address. The engine reads and moves what lies there (frames,
// images, checks); the compiler fills it.
//
// A function-table entry is four signed 32-bit words {key, owner, code,
// qualifier}; the key tells its kind:
//   key < 0  function: key = name identifier, owner = flags | owning library,
//            code = -1 pending, 0 source known, > 0 word offset of its code,
//            qualifier = class identifier of a method, else 0
//   key = 0  library: owner = name identifier, code = -1 unread, 0 read,
//            > 0 word offset of its used-library record
//   key = 1  global or persistent variable: owner = name identifier,
//            code = heap cell (-1 none), qualifier = owning function or -1
//   key = 2  class precedence: owner = class identifier, code = word offset
//            of its class list, qualifier = 1 superior / 0 inferior
#pragma once

#include <cstdint>

#include "engine/context.h"
#include "engine/frames/frames.h"

namespace oxe {

// A code value's payload: {int16 code length, code, ...}; the length word in
// front of the code of an inline function value.
inline constexpr int kCodeLengthBytes = 2;

// --- Function-table entries ------------------------------------------------

inline constexpr int kFunctionEntryWords = 4;  // 32-bit words per entry
inline constexpr int kFunctionEntryBytes = 4 * kFunctionEntryWords;
inline constexpr int kEntryCodeUnits = kFunctionEntryBytes / 2;  // the same in code words

enum EntryWord : int { kEntryKey = 0, kEntryOwner = 1, kEntryCode = 2, kEntryQualifier = 3 };

inline constexpr int32_t kLibraryKey = 0;
inline constexpr int32_t kVariableKey = 1;
inline constexpr int32_t kPrecedenceKey = 2;

// Flags in the owner word of a function entry; bits 0-28 hold its library.
inline constexpr uint32_t kPrivateFunctionBit = 1u << 31;
inline constexpr uint32_t kSandboxedFunctionBit = 1u << 30;
inline constexpr uint32_t kHiddenFunctionBit = 1u << 29;
inline constexpr uint32_t kOwnerLibraryMask = (1u << 29) - 1;

// The code word of a function entry.
inline constexpr int32_t kCodePending = -1;  // referenced, or registered without source
inline constexpr int32_t kCodeKnown = 0;     // source known, not compiled

// Every code block starts on a multiple of this many code words.
inline constexpr int kCodeAlignment = 4;

inline bool IsFunctionEntry(const int32_t* entry) { return entry[kEntryKey] < 0; }
inline bool IsLibraryEntry(const int32_t* entry) { return entry[kEntryKey] == kLibraryKey; }
inline bool IsVariableEntry(const int32_t* entry) { return entry[kEntryKey] == kVariableKey; }
// Entries whose positive code word is an offset into the code area (a
// variable's code word is a heap cell instead).
inline bool OwnsCodeBlock(const int32_t* entry) {
  return entry[kEntryKey] != kVariableKey && entry[kEntryCode] > 0;
}
inline int OwnerLibrary(const int32_t* entry) {
  return static_cast<int>(static_cast<uint32_t>(entry[kEntryOwner]) & kOwnerLibraryMask);
}
inline bool HasOwnerFlag(const int32_t* entry, uint32_t flag) {
  return (static_cast<uint32_t>(entry[kEntryOwner]) & flag) != 0;
}

// Function-table entry i: four 32-bit words at the start of the code area.
inline int32_t* FunctionEntry(InterpContext* ctx, int index) {
  return reinterpret_cast<int32_t*>(CodeArea(ctx)) + kFunctionEntryWords * index;
}

// Entry `index` when it lies in the table, else null.
inline int32_t* FunctionEntryAt(InterpContext* ctx, int index) {
  if (index < 0 || index >= ctx->functionCount) return nullptr;
  return FunctionEntry(ctx, index);
}

// --- Room ------------------------------------------------------------------

// The first code word after the function table.
inline int32_t CodeStart(const InterpContext* ctx) {
  return kEntryCodeUnits * ctx->functionCapacity;
}

// Code words between the end of the code and the identifiers, less one word
// of margin. May be negative only when the code end was just aligned past the
// identifiers.
inline int32_t FreeCodeWords(const InterpContext* ctx) {
  return ctx->codeSize - ctx->codeEnd + ctx->identifierFill / 2 - 1;
}

inline int32_t AlignCodeWords(int32_t words) {
  return (words + kCodeAlignment - 1) & ~(kCodeAlignment - 1);
}

// --- Compiled functions ------------------------------------------------------
// A compiled function starts with its FunctionCodeHeader: five int16 words
// {flags, variables, inputs, outputs, first line}, the input slots from word
// kCodeHeaderWords on, then the 32-byte names of its variables unless flag
// kNoNameTable is set.

enum CodeHeaderWord : int {
  kHeaderFlags = 0,
  kHeaderVariableCount = 1,
  kHeaderInputCount = 2,
  kHeaderOutputCount = 3,
  kHeaderFirstLine = 4,
};

inline constexpr int kCodeHeaderWords = 5;
// The names are the local names a frame reads in place (frames.h).
inline constexpr int kVariableNameBytes = kLocalNameBytes;
inline constexpr int kVariableNameWords = kVariableNameBytes / 2;

enum CodeHeaderFlag : int16_t {
  kFlagVarargin = 1,
  kFlagNamedargin = 2,
  kFlagVarargout = 4,
  kFlagDefinition = 8,
  kFlagNoNameTable = 16,
  kFlagSandboxTrust = 0x20,
  kFlagSandboxed = 0x40,
  kFlagHidden = 0x80,
};

// Words of a function's code header before its first instruction.
inline int HeaderWordsOf(const int16_t* header) {
  int words = kCodeHeaderWords + header[kHeaderInputCount];
  if ((header[kHeaderFlags] & kFlagNoNameTable) == 0)
    words += kVariableNameWords * header[kHeaderVariableCount];
  return words;
}

// --- Used-library records -------------------------------------------------
// {int16 offset of the first slot, int16 slot count, reference text padded to
// whole words, int16 slots (library entry indexes, -1 empty)}.

inline constexpr int kUsedLibraryFirstSlotWord = 0;
inline constexpr int kUsedLibrarySlotCountWord = 1;

}  // namespace oxe
