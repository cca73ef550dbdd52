// Status codes of the interpreter. Every engine operation returns one; 0 is
// success. The messages and identifiers live in the engine's message table.
#pragma once

namespace oxe {

enum Status : int {
  kOk = 0,
  // Memory exhaustion: the host grows the block and repeats the operation.
  kStackOverflow = 1,      // type stack
  kStackOverflow2 = 2,     // type stack (second form)
  kDataOverflow = 3,       // data stack
  kDataOverflow2 = 4,      // data stack (second form)
  kVarOverflow = 5,        // heap of variable cells
  kCodeOverflow = 6,       // code area or identifiers
  kSymbolTableTooLarge = 7,
  kIllegal = 12,
  kInvalidKey = 40,
  kWrongType = 45,         // a getter met a value of another kind
  kWrongTypeBuiltin = 46,  // the same, reported by a builtin
  kObjectTooLarge = 109,
  kUnknownFunction = 208,
  kNullName = 211,
  kNameTooLong = 212,
  kFileNotFound = 300,
  kBadFileId = 302,        // also: a hook passes the request on
  kSecurityViolation = 403,
  kSuspended = 500,
  kHalted = 501,
  kDebugging = 505,
  kInit = 600,
  kNotSupported = 1000,
};

// True for the statuses that the host answers by growing the block.
inline bool IsMemoryExhaustion(int status) { return status >= 1 && status <= 6; }

}  // namespace oxe
