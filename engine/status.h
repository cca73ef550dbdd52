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
  kUserError = 10,         // raised without identifier
  kIllegal = 12,
  kIncompatibleSize = 20,
  kBadSize = 21,
  kIndexOutOfRange = 29,
  kBadDim = 34,            // more dimensions than an array may have
  kUndefinedField = 39,
  kInvalidKey = 40,
  kWrongBoolType = 44,     // a value that cannot serve as a condition
  kWrongType = 45,         // a getter met a value of another kind
  kWrongTypeBuiltin = 46,  // the same, reported by a builtin
  kNonIntArg = 102,
  kOutOfRangeArg = 103,
  kNonScalarArg = 104,
  kBadArg = 107,
  kObjectTooLarge = 109,
  kUndefinedFunction = 121,
  kUndefinedFunOrVar = 122,
  kUnknownNamedArg = 130,
  // Compiler: statements, headers and the variable table.
  kSyntaxError = 150,
  kMissingFunName = 152,
  kBadFunHeader = 153,
  kBadDefinition = 154,
  kMisplacedVarargin = 155,
  kMisplacedVarargout = 156,
  kMisplacedNamedargin = 157,
  kUnexpectedPersistent = 158,
  kIncludeNotPermitted = 160,
  kMissingExpr = 163,
  kUnexpectedExpr = 164,
  kBadForAssignment = 166,
  kBadParforAssignment = 167,
  kBadVarName = 168,
  kUnterminatedString = 169,
  kUnexpectedRightPar = 173,
  kUnexpectedRightBracket = 174,
  kUnexpectedRightBrace = 175,
  kUnrecognizedToken = 179,
  kCompilationOverflow = 185,
  kVarTableOverflow = 187,
  kExprTooLarge = 188,
  kTooManyNestedPar = 189,
  kVarNotFound = 195,
  kReusedVarName = 204,
  // Code manager.
  kTooManyUserFunctions = 205,
  kFunctionAlreadyDefined = 206,
  kFunctionNotFound = 207,
  kUnknownFunction = 208,
  kNullName = 211,
  kNameTooLong = 212,
  kUnexpectedFunHeader = 215,
  kUnexpectedEndFunction = 216,
  kUnexpectedConstDef = 217,
  kExpectedFunHeader = 218,
  kSourceNotFound = 222,
  kFileNotFound = 300,
  kBadFileId = 302,        // also: a hook passes the request on
  kBadContext = 400,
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
