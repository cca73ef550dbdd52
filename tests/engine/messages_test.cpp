// The engine's message table: its records in order, look-up by code (short
// and detailed) and by identifier, the order of several tables, and what
// codes mean while no table is registered.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/context.h"
#include "engine/errors.h"
#include "engine/extensions.h"
#include "engine/messages.h"
#include "engine/status.h"
#include "support/test_host.h"

namespace oxe {
namespace {

// The table as the system defines it: 160 short messages, then 36 detailed
// templates.
const ErrMsgRecord kExpected[] = {
    {1, "OXE:stackOverflow", "Stack overflow"},
    {2, "OXE:stackOverflow", "Stack overflow"},
    {3, "OXE:dataOverflow", "Data stack overflow"},
    {4, "OXE:dataOverflow", "Data stack overflow"},
    {5, "OXE:varOverflow", "Variable overflow"},
    {6, "OXE:codeOverflow", "Code overflow"},
    {7, "OXE:symbTableTooLarge", "Symbol table too large"},
    {8, "OXE:outOfMem", "Not enough memory"},
    {9, "OXE:noConvergence", "Algorithm does not converge"},
    {10, "OXE:user", "User error"},
    {11, "OXE:unknown", "Unknown error"},
    {12, "OXE:illegal", "Illegal error"},
    {20, "OXE:incompSize", "Incompatible size"},
    {21, "OXE:badSize", "Bad size"},
    {22, "OXE:nonVector", "Non-vector array"},
    {23, "OXE:nonColumnVector", "Not a column vector"},
    {24, "OXE:nonRowVector", "Not a row vector"},
    {25, "OXE:nonMatrix", "Non-matrix array"},
    {26, "OXE:nonSquareSize", "Non-square matrix"},
    {27, "OXE:badIndexType", "Bad index type"},
    {28, "OXE:nonIntegerIndex", "Non-integer index"},
    {29, "OXE:indexOutOfRange", "Index out of range"},
    {30, "OXE:delMultipleDim", "Deleting elements along multiple dimensions"},
    {31, "OXE:badListIndex", "Bad list index"},
    {32, "OXE:wrongNumInd", "Wrong number of indices"},
    {33, "OXE:incompSize", "Incompatible size of selection array"},
    {34, "OXE:badDim", "Bad dimension"},
    {35, "OXE:wrongVarType", "Wrong variable type"},
    {36, "OXE:varargoutNotList", "Bad type for varargout"},
    {37, "OXE:wrongVarType", "Wrong variable type"},
    {38, "OXE:wrongVarType", "Wrong variable type"},
    {39, "OXE:undefField", "Undefined structure field"},
    {41, "OXE:invalidFieldAccess", "Invalid access to private field of object"},
    {42, "OXE:incompAsgnSize", "Incompatible size of right-hand side expression in assignment"},
    {43, "OXE:valueSeqAsgn", "Assignment to a value sequence"},
    {44, "OXE:wrongBoolType", "Wrong type for boolean value"},
    {45, "OXE:wrongType", "Wrong type"},
    {46, "OXE:wrongType", "Wrong type"},
    {47, "OXE:invalidMultiIn", "System with multiple inputs invalid"},
    {48, "OXE:invalidMIMO", "System with multiple inputs or outputs invalid"},
    {100, "OXE:invalidID", "Invalid ID"},
    {101, "OXE:semAlrdyUnlocked", "Semaphore already unlocked"},
    {102, "OXE:nonIntArg", "Non-integer argument"},
    {103, "OXE:outOfRangeArg", "Argument out of range"},
    {104, "OXE:nonScalarArg", "Non-scalar argument"},
    {105, "OXE:nonObjectArg", "Non-object argument"},
    {106, "OXE:nonPermutation", "Not a permutation of consecutive integers"},
    {107, "OXE:badArg", "Bad argument"},
    {108, "OXE:unknownOpt", "Unknown option"},
    {109, "OXE:objTooLarge", "Object too large"},
    {120, "OXE:undefVar", "Undefined variable"},
    {121, "OXE:undefFun", "Undefined function"},
    {122, "OXE:undefFunOrVar", "Undefined function or variable"},
    {123, "OXE:undefArgin", "Undefined input argument"},
    {124, "OXE:tooManyArgin", "Too many input arguments"},
    {125, "OXE:tooFewArgin", "Too few input arguments"},
    {126, "OXE:tooManyArgout", "Too many output arguments"},
    {127, "OXE:tooFewArgout", "Too few output arguments"},
    {128, "OXE:notEnoughVarargoutEl", "Not enough elements in varargout"},
    {129, "OXE:freeListAssignment", "Invalid assignment of multiple values"},
    {130, "OXE:unknownNamedArg", "Unknown named argument"},
    {131, "OXE:namedArgReassign", "Named argument reassignment"},
    {132, "OXE:illegalNamedArg", "Illegal named argument"},
    {133, "OXE:badIsDefArg", "Bad isdefined argument"},
    {134, "OXE:notInMethod", "Invalid outside a method"},
    {150, "OXE:syntaxErr", "Syntax error"},
    {151, "OXE:inline", "Inline function error"},
    {152, "OXE:missingFunName", "\"function\" keyword without function name"},
    {153, "OXE:badFunHeader", "Bad function header"},
    {154, "OXE:badDefinition", "Bad definition"},
    {155, "OXE:misplacedVarargin", "\"varargin\" not as the last input argument"},
    {156, "OXE:misplacedVarargout", "\"varargout\" not as the last input argument"},
    {157, "OXE:misplacedNamedargin", "\"namedargin\" not as the last input argument"},
    {158, "OXE:unexpectedPersistent", "Persistent variable declaration not in a function"},
    {159, "OXE:badLibName", "Bad library name in \"use\" statement"},
    {160, "OXE:includeNotPermitted", "\"include\" statement not permitted here"},
    {161, "OXE:badInlineDataType", "bad inline data type"},
    {162, "OXE:badBase64Data", "bad base64 data"},
    {163, "OXE:missingExpr", "Missing expression"},
    {164, "OXE:unexpectedExpr", "Unexpected expression"},
    {165, "OXE:incompleteExpr", "Incomplete expression"},
    {166, "OXE:badForAssignment", "\"for\" not followed by a single assignment"},
    {167, "OXE:badParforAssignment", "\"parfor\" not followed by a single assignment"},
    {168, "OXE:badVarName", "Bad variable name"},
    {169, "OXE:unterminatedString", "String without right quote"},
    {170, "OXE:unknownEscape", "Unknown escape character sequence"},
    {171, "OXE:unexpectedComma", "Unexpected comma"},
    {172, "OXE:unexpectedSemicolon", "Unexpected semicolon"},
    {173, "OXE:unexpectedRightPar", "Unexpected right parenthesis"},
    {174, "OXE:unexpectedRightBracket", "Unexpected right bracket"},
    {175, "OXE:unexpectedRightBrace", "Unexpected right brace"},
    {176, "OXE:unexpectedColon", "Unexpected colon"},
    {177, "OXE:misplacedListFlattening", "Misplaced list flattening"},
    {178, "OXE:unsupportedIntSize", "Unsupported literal integer size"},
    {179, "OXE:unrecognizedToken", "Unrecognized token"},
    {180, "OXE:misplacedEnd", "\"end\" not in an index expression"},
    {181, "OXE:misplacedBeginning", "\"beginning\" not in an index expression"},
    {182, "OXE:misplacedMatrixrow", "\"matrixrow\" not in an index expression"},
    {183, "OXE:misplacedMatrixcol", "\"matrixcol\" not in an index expression"},
    {184, "OXE:wrongIndex", "\"matrixrow\" or \"matrixcol\" used in the wrong index"},
    {185, "OXE:compOutOfMemory", "Compilation overflow"},
    {186, "OXE:tooManyNestedSubexpr", "Too many nested subexpressions"},
    {187, "OXE:varTableOverflow", "Variable table overflow"},
    {188, "OXE:exprTooLarge", "Expression too large"},
    {189, "OXE:tooManyNestedPar", "Too many nested (), [] and {}"},
    {190, "OXE:tooManyNestedBlocks", "Too many nested programming structures"},
    {191, "OXE:incorrectNargin", "Wrong number of input arguments"},
    {192, "OXE:incorrectNargout", "Wrong number of output arguments"},
    {193, "OXE:namedArg", "Named argument not accepted"},
    {194, "OXE:tooManyIndices", "Too many indices"},
    {195, "OXE:varNotFound", "Variable not found"},
    {196, "OXE:unboundedConstruct", "Unbounded language construct"},
    {197, "OXE:unexpectedEnd", "Unexpected \"end\""},
    {198, "OXE:unexpectedElse", "Unexpected \"else\""},
    {199, "OXE:unexpectedCase", "\"case\" or \"otherwise\" without matching \"switch\""},
    {200, "OXE:unexpectedCatch", "\"catch\" without matching \"try\""},
    {201, "OXE:unexpectedBreak", "\"break\" or \"continue\" not in a loop"},
    {202, "OXE:unexpectedUntil", "\"until\" without matching \"repeat\""},
    {203, "OXE:illegalParBreak", "illegal \"break\" or \"continue\" in \"parfor\" or \"spmd\""},
    {204, "OXE:reusedVarName", "Variable name reused"},
    {205, "OXE:tooManyUserFun", "Too many user functions"},
    {206, "OXE:funAlreadyDefined", "Attempt to redefine a function"},
    {207, "OXE:funNotFound", "Can't find function definition"},
    {208, "OXE:unknownFun", "Unknown variable or function"},
    {209, "OXE:unexpectedExprEnd", "Unexpected end of expression"},
    {210, "OXE:unexpectedStatement", "Unexpected statement"},
    {211, "OXE:nullName", "Null name"},
    {212, "OXE:nameTooLong", "Name too long"},
    {213, "OXE:badFunRef", "Bad function reference"},
    {214, "OXE:badAnonFun", "Bad anonymous function"},
    {215, "OXE:unexpectedFunHeader", "Unexpected function header"},
    {216, "OXE:unexpectedEndFunction", "Unexpected \"endfunction\""},
    {217, "OXE:unexpectedConstDef", "Unexpected constant definition"},
    {218, "OXE:expectedFunHeader", "Function header expected"},
    {219, "OXE:badAsgnVar", "Bad variable in the left part of an assignment"},
    {220, "OXE:badForVar", "Bad variable in a for loop"},
    {221, "OXE:badCatchVar", "Bad variable in a catch statement"},
    {222, "OXE:srcNotFound", "Source code not found"},
    {223, "OXE:libNotFound", "Library not found"},
    {224, "OXE:includeSyntax", "\"include\" not followed by a file name"},
    {225, "OXE:includeDepth", "Too many nested \"include\" statements"},
    {300, "OXE:fileNotFound", "File not found"},
    {301, "OXE:dirNotFound", "Directory not found"},
    {302, "OXE:badFileID", "Bad file ID"},
    {303, "OXE:ioErr", "Read/write error"},
    {304, "OXE:seekErr", "Bad seek"},
    {305, "OXE:tooManyOpenFiles", "Too many open files"},
    {306, "OXE:eof", "End of file"},
    {307, "OXE:timeout", "Timeout"},
    {308, "OXE:charset", "Unknown charset"},
    {309, "OXE:OS", "OS error"},
    {400, "OXE:badContext", "Bad context"},
    {401, "OXE:assert", "Assertion is false"},
    {403, "OXE:secViolation", "Security violation"},
    {404, "OXE:secViolationGlobal", "Security violation (global or persistent var)"},
    {500, "OXE:suspended", "Execution halted"},
    {501, "OXE:halted", "Execution halted"},
    {505, "OXE:debugging", "Execution suspended for debugging"},
    {600, "OXE:init", "Initialization error"},
    {1000, "OXE:notSupported", "Not supported"},
    {2, "OXE:stackOverflow", "Stack overflow for variable %v"},
    {4, "OXE:dataOverflow", "Data stack overflow for variable %v"},
    {5, "OXE:varOverflow", "Not enough memory for variable %v"},
    {27, "OXE:badIndexType", "Bad index type for variable %v"},
    {28, "OXE:indexOutOfRange", "Non-integer index for variable %v"},
    {29, "OXE:indexOutOfRange", "Index out of range (%i) for variable %v"},
    {31, "OXE:badListIndex", "Bad list index for variable %v"},
    {32, "OXE:wrongNumInd", "Wrong number of indices (%i) for variable %v"},
    {33, "OXE:incompSize", "Incompatible size of selection array for variable %v"},
    {34, "OXE:badDim", "Bad dimension (%i)"},
    {35, "OXE:wrongVarType", "Wrong type for variable %v"},
    {37, "OXE:wrongVarType", "Attempt to access field %f of non-struct variable %v"},
    {38, "OXE:wrongVarType", "Attempt to access to element %i of non-list variable %v"},
    {39, "OXE:undefField", "Undefined structure field %f"},
    {40, "OXE:invalidKey", "Invalid key ID"},
    {42, "OXE:incompAsgnSize",
     "Incompatible size of right-hand side expression in assignment to variable %v"},
    {120, "OXE:undefVar", "Undefined variable %v"},
    {120, "OXE:undefVar", "Undefined variable %n %v"},
    {121, "OXE:undefFun", "Undefined function %n"},
    {122, "OXE:undefFunOrVar", "Undefined function or variable %n"},
    {123, "OXE:undefArgin", "Undefined input argument %v"},
    {191, "OXE:incorrectNargin", "Wrong number of input arguments (%i) for function %n"},
    {192, "OXE:incorrectNargout", "Wrong number of output arguments (%i) for function %n"},
    {193, "OXE:namedArg", "Named argument not accepted by function %n"},
    {179, "OXE:unrecognizedToken", "Unrecognized token %c"},
    {195, "OXE:varNotFound", "Variable not found %S"},
    {196, "OXE:unboundedConstruct", "Unbounded language construct %s"},
    {206, "OXE:funAlreadyDefined", "Attempt to redefine function %f"},
    {207, "OXE:funNotFound", "Can't find function definition %f"},
    {208, "OXE:unknownFun", "Unknown variable or function %S"},
    {212, "OXE:nameTooLong", "Name too long %S"},
    {213, "OXE:badFunRef", "Bad function reference %c"},
    {222, "OXE:srcNotFound", "Source code not found %S"},
    {223, "OXE:libNotFound", "Library not found %S"},
    {224, "OXE:includeSyntax", "\"include\" not followed by a file name in %S"},
    {225, "OXE:includeDepth", "Too many nested \"include\" statements in %S"},
};
static_assert(sizeof kExpected / sizeof kExpected[0] == kEngineMessageCount);

std::string Text(const char* s) { return s != nullptr ? s : "(null)"; }

TEST(EngineMessageTable, HoldsEveryRecordInOrderAndEndsWithATerminator) {
  const ErrMsgRecord* table = EngineMessageTable();
  for (int i = 0; i < kEngineMessageCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table[i].code, kExpected[i].code);
    EXPECT_EQ(Text(table[i].identifier), kExpected[i].identifier);
    EXPECT_EQ(Text(table[i].message), kExpected[i].message);
  }
  EXPECT_EQ(table[kEngineMessageCount].message, nullptr);
}

TEST(EngineMessageTable, IsPublishedByOneHookRecord) {
  const ExtFunctionRecord* hooks = EngineMessageTableHooks();
  EXPECT_STREQ(hooks[0].name, "+errmsgtable");
  EXPECT_EQ(reinterpret_cast<const ErrMsgRecord*>(hooks[0].function), EngineMessageTable());
  EXPECT_EQ(hooks[1].name[0], '\0');
}

struct EngineMessages : ::testing::Test {
  test::TestEngine engine;
  InterpContext* ctx() { return engine.ctx(); }

  // What a look-up must answer, worked out from the expected table alone.
  static const ErrMsgRecord* FirstWithCode(int code) {
    for (const ErrMsgRecord& r : kExpected)
      if (r.code == code) return &r;
    return nullptr;
  }
  static const ErrMsgRecord* DetailedFor(int code) {
    const ErrMsgRecord* first = FirstWithCode(code);
    for (const ErrMsgRecord* r = first + 1; r < std::end(kExpected); ++r)
      if (r->code == code) return r;
    return first;
  }
  static int FirstCodeOf(const char* identifier) {
    for (const ErrMsgRecord& r : kExpected)
      if (std::strcmp(r.identifier, identifier) == 0) return r.code;
    return 0;
  }
};

TEST_F(EngineMessages, EveryCodeFindsItsShortAndDetailedRecord) {
  std::set<int> codes;
  for (const ErrMsgRecord& r : kExpected) codes.insert(r.code);
  for (int code : codes) {
    SCOPED_TRACE(code);
    const ErrMsgRecord* shortRecord = FindErrorRecord(ctx(), code, false);
    ASSERT_NE(shortRecord, nullptr);
    EXPECT_STREQ(shortRecord->message, FirstWithCode(code)->message);
    EXPECT_STREQ(shortRecord->identifier, FirstWithCode(code)->identifier);
    const ErrMsgRecord* detailed = FindErrorRecord(ctx(), code, true);
    ASSERT_NE(detailed, nullptr);
    EXPECT_STREQ(detailed->message, DetailedFor(code)->message);
    // With no last error the text of a code is its short message.
    char buffer[128];
    int length = -1;
    ASSERT_NE(GetErrorText(ctx(), code, false, buffer, sizeof buffer, &length), nullptr);
    EXPECT_STREQ(buffer, FirstWithCode(code)->message);
    EXPECT_EQ(length, static_cast<int>(std::strlen(buffer)));
  }
}

TEST_F(EngineMessages, EveryIdentifierFindsTheFirstCodeThatHasIt) {
  for (const ErrMsgRecord& r : kExpected) {
    SCOPED_TRACE(r.identifier);
    EXPECT_EQ(FindErrorCode(ctx(), r.identifier, -1), FirstCodeOf(r.identifier));
  }
}

TEST_F(EngineMessages, SpecialCasesOfTheTable) {
  // Identifiers shared by several codes map to the smallest of them; an
  // identifier that only a template carries still has its code.
  const struct {
    const char* identifier;
    int code;
  } shared[] = {{"OXE:stackOverflow", 1}, {"OXE:dataOverflow", 3}, {"OXE:incompSize", 20},
                {"OXE:wrongVarType", 35}, {"OXE:wrongType", 45},     {"OXE:indexOutOfRange", 29},
                {"OXE:invalidKey", 40},   {"OXE:nonIntegerIndex", 28}, {"OXE:badSize", 21}};
  for (const auto& s : shared)
    EXPECT_EQ(FindErrorCode(ctx(), s.identifier, -1), s.code) << s.identifier;
  // Exact comparison, with an explicit length.
  EXPECT_EQ(FindErrorCode(ctx(), "oxe:badsize", -1), 0);
  EXPECT_EQ(FindErrorCode(ctx(), "OXE:badSizeX", 11), 21);
  EXPECT_EQ(FindErrorCode(ctx(), "OXE:bad", -1), 0);
  EXPECT_EQ(FindErrorCode(ctx(), "", -1), 0);

  // Code 40 has only a template record; 120 has two templates and the first
  // one is the detailed message; codes without a record answer null.
  EXPECT_STREQ(FindErrorRecord(ctx(), 40, false)->message, "Invalid key ID");
  EXPECT_STREQ(FindErrorRecord(ctx(), 120, true)->message, "Undefined variable %v");
  EXPECT_STREQ(FindErrorRecord(ctx(), 28, true)->identifier, "OXE:indexOutOfRange");
  EXPECT_STREQ(FindErrorRecord(ctx(), 21, true)->message, "Bad size");
  for (int code : {0, 13, 402, 502, 999, 10000, -3})
    EXPECT_EQ(FindErrorRecord(ctx(), code, false), nullptr) << code;
}

TEST(MessageTableLookUp, FindErrorCodeInTable) {
  EXPECT_STREQ(FindErrorCodeInTable(120, EngineMessageTable()), "Undefined variable");
  EXPECT_STREQ(FindErrorCodeInTable(40, EngineMessageTable()), "Invalid key ID");
  EXPECT_EQ(FindErrorCodeInTable(13, EngineMessageTable()), nullptr);
  EXPECT_EQ(FindErrorCodeInTable(1, nullptr), nullptr);
}

// A host table in front of the engine's: it is asked first, a code's
// detailed record is taken from the table that has its short record, and
// identifiers are found in hook order.
const ErrMsgRecord kHostMessages[] = {
    {10000, "VZ:memory", "Not enough memory for the application"},
    {10001, "VZ:syntaxError", "Syntax error in %S"},
    {10001, "VZ:syntaxError", "Syntax error in %S on line %i"},
    {21, "VZ:badSize", "Size does not fit"},
    {30000, "OXE:badSize", "Host's own bad size"},
    {0, nullptr, nullptr},
};
const ErrMsgRecord kEmptyMessages[] = {{0, nullptr, nullptr}};

TEST(MessageTableLookUp, SeveralTablesAreAskedInHookOrder) {
  test::TestEngine engine;
  const auto publish = [](const ErrMsgRecord* table) {
    return ExtFunctionRecord{reinterpret_cast<ExtFn>(const_cast<ErrMsgRecord*>(table)), 0, 0,
                             "+errmsgtable", 0, 0, 0, 0};
  };
  const ExtFunctionRecord hostTable[] = {
      {nullptr, 0, 0, "hostfn", 0, 0, 0, 0}, publish(kEmptyMessages), publish(kHostMessages), {}};
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return AddExtensionTable(c, hostTable, true); }),
            kOk);
  InterpContext* ctx = engine.ctx();

  EXPECT_STREQ(FindErrorRecord(ctx, 10001, false)->message, "Syntax error in %S");
  EXPECT_STREQ(FindErrorRecord(ctx, 10001, true)->message, "Syntax error in %S on line %i");
  // 21 is in the host table without a template: the engine's table is not
  // consulted for it.
  EXPECT_STREQ(FindErrorRecord(ctx, 21, false)->message, "Size does not fit");
  EXPECT_STREQ(FindErrorRecord(ctx, 21, true)->message, "Size does not fit");
  // Codes only the engine knows still come from its table.
  EXPECT_STREQ(FindErrorRecord(ctx, 120, true)->message, "Undefined variable %v");
  EXPECT_EQ(FindErrorCode(ctx, "OXE:badSize", -1), 30000);
  EXPECT_EQ(FindErrorCode(ctx, "VZ:syntaxError", -1), 10001);
  EXPECT_EQ(FindErrorCode(ctx, "OXE:undefVar", -1), 120);
  EXPECT_EQ(FindErrorRecord(ctx, 10002, false), nullptr);
}

TEST(MessageTableLookUp, WithoutAnyTableEveryCodeIsError) {
  test::TestEngine engine(0, true, false);
  InterpContext* ctx = engine.ctx();
  for (int code : {1, 21, 10000, -7}) {
    SCOPED_TRACE(code);
    const ErrMsgRecord* shortRecord = FindErrorRecord(ctx, code, false);
    ASSERT_NE(shortRecord, nullptr);
    EXPECT_STREQ(shortRecord->identifier, "error");
    EXPECT_STREQ(shortRecord->message, "Error");
    EXPECT_STREQ(FindErrorRecord(ctx, code, true)->message, "Error %e");
  }
  EXPECT_EQ(FindErrorCode(ctx, "OXE:badSize", -1), 0);
  EXPECT_EQ(FindErrorCode(ctx, "error", -1), 0);

  // The detailed message fills in the code.
  RaiseDetailedError(ctx, 120, 0, 0, -1, nullptr);
  char buffer[32];
  GetErrorText(ctx, 120, true, buffer, sizeof buffer, nullptr);
  EXPECT_STREQ(buffer, "Error 120");
  GetErrorText(ctx, 21, true, buffer, sizeof buffer, nullptr);
  EXPECT_STREQ(buffer, "Error");
}

}  // namespace
}  // namespace oxe
