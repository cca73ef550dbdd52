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
  kNoConvergence = 9,      // an iteration gave up
  kUserError = 10,         // raised without identifier
  kIllegal = 12,
  kIncompatibleSize = 20,
  kBadSize = 21,
  kNonColumnVector = 23,  // a column vector was expected
  kNonSquare = 26,         // a square-only operation met another shape
  kBadIndexType = 27,      // an index of a kind that cannot index
  kNonIntegerIndex = 28,   // an index that is not a whole number
  kIndexOutOfRange = 29,
  kWrongNumInd = 32,       // more indices than the value has dimensions
  kSelectionSize = 33,     // a logical selection that does not fit the array
  kBadDim = 34,            // more dimensions than an array may have
  kWrongVarType = 35,      // a variable of a kind the operation does not take
  kVarargoutNotList = 36,
  kElementOfNonList = 38,  // an element of a value that is no list
  kUndefinedField = 39,
  kInvalidKey = 40,
  kWrongBoolType = 44,     // a value that cannot serve as a condition
  kWrongType = 45,         // a getter met a value of another kind
  kWrongTypeBuiltin = 46,  // the same, reported by a builtin
  kNonIntArg = 102,
  kOutOfRangeArg = 103,
  kNonScalarArg = 104,
  kBadArg = 107,
  kUnknownOption = 108,
  kObjectTooLarge = 109,
  kUndefinedVariable = 120,
  kUndefinedFunction = 121,
  kUndefinedFunOrVar = 122,
  kUndefinedInputArgument = 123,
  kTooManyArgin = 124,
  kTooFewArgin = 125,
  kTooManyArgout = 126,
  kTooFewArgout = 127,
  kNotEnoughVarargout = 128,
  kFreeListAssignment = 129,  // a value sequence of other than one value stored
  kUnknownNamedArg = 130,
  kNamedArgReassign = 131,
  kBadIsDefArg = 133,
  // Compiler: statements, headers and the variable table.
  kSyntaxError = 150,
  kMissingFunName = 152,
  kBadFunHeader = 153,
  kBadDefinition = 154,
  kMisplacedVarargin = 155,
  kMisplacedVarargout = 156,
  kMisplacedNamedargin = 157,
  kUnexpectedPersistent = 158,
  kBadLibName = 159,
  kIncludeNotPermitted = 160,
  kBadInlineDataType = 161,
  kBadBase64Data = 162,
  kMissingExpr = 163,
  kUnexpectedExpr = 164,
  kIncompleteExpr = 165,
  kBadForAssignment = 166,
  kBadParforAssignment = 167,
  kBadVarName = 168,
  kUnterminatedString = 169,
  kUnknownEscape = 170,
  kUnexpectedComma = 171,
  kUnexpectedSemicolon = 172,
  kUnexpectedRightPar = 173,
  kUnexpectedRightBracket = 174,
  kUnexpectedRightBrace = 175,
  kUnexpectedColon = 176,
  kUnsupportedIntSize = 178,
  kUnrecognizedToken = 179,
  kMisplacedEnd = 180,
  kMisplacedBeginning = 181,
  kMisplacedMatrixrow = 182,
  kMisplacedMatrixcol = 183,
  kWrongIndex = 184,
  kCompilationOverflow = 185,
  kTooManyNestedSubexpr = 186,
  kVarTableOverflow = 187,
  kExprTooLarge = 188,
  kTooManyNestedPar = 189,
  kTooManyNestedBlocks = 190,
  kIncorrectNargin = 191,
  kIncorrectNargout = 192,
  kNamedArgNotAccepted = 193,
  kVarNotFound = 195,
  kUnboundedConstruct = 196,
  kUnexpectedEnd = 197,
  kUnexpectedElse = 198,
  kUnexpectedCase = 199,
  kUnexpectedCatch = 200,
  kUnexpectedBreak = 201,
  kUnexpectedUntil = 202,
  kIllegalParBreak = 203,
  kReusedVarName = 204,
  // Code manager.
  kTooManyUserFunctions = 205,
  kFunctionAlreadyDefined = 206,
  kFunctionNotFound = 207,
  kUnknownFunction = 208,
  kUnexpectedExprEnd = 209,
  kUnexpectedStatement = 210,
  kNullName = 211,
  kNameTooLong = 212,
  kBadFunRef = 213,
  kBadAnonFun = 214,
  kUnexpectedFunHeader = 215,
  kUnexpectedEndFunction = 216,
  kUnexpectedConstDef = 217,
  kExpectedFunHeader = 218,
  kBadAsgnVar = 219,
  kBadForVar = 220,
  kBadCatchVar = 221,
  kSourceNotFound = 222,
  kLibraryNotFound = 223,
  kIncludeSyntax = 224,
  kIncludeDepth = 225,
  kFileNotFound = 300,
  kBadFileId = 302,        // also: a hook passes the request on
  kReadWriteError = 303,
  kTooManyOpenFiles = 305,
  kEndOfFile = 306,
  kBadContext = 400,
  kAssertionFailed = 401,
  kQuietStop = 402,        // an error that is neither printed nor traced back
  kSecurityViolation = 403,
  kSecurityViolationGlobal = 404,
  kSuspended = 500,
  kHalted = 501,
  kWaiting = 502,          // a builtin must wait: it is called again later
  kRunAgain = 503,         // an instruction must run again once the host has what it waits for
  kYieldSlice = 504,       // done; the running task gives up the rest of its time slice
  kDebugging = 505,
  kInit = 600,
  kNotSupported = 1000,
};

// True for the statuses that the host answers by growing the block and
// repeating the operation: the areas of the block (1 to 6), the compiler's
// scratch in the free parts of the two stacks (185) and the function table
// (205).
inline bool IsMemoryExhaustion(int status) {
  return (status >= 1 && status <= 6) || status == kCompilationOverflow ||
         status == kTooManyUserFunctions;
}

// A getter's "wrong type" (45) as a builtin's answer (46), so that class
// dispatch applies; other statuses pass unchanged.
inline int AsBuiltinStatus(int status) {
  return status == kWrongType ? kWrongTypeBuiltin : status;
}

}  // namespace oxe
