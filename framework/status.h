// Status codes of the framework (10000 and above; plot memory's own two
// live with it in figures/plot_memory.h). Their identifiers read "VZ:" and a
// word; the framework's message table gives the texts. The host-tick answers
// (10200 and above) have no text: the host reads them as "try again".
#pragma once

// 10041 and 10042 are answers of the record services that the embedded-file
// library reads too: named below the framework.
#include "textio/record_status.h"

namespace oxe {

enum FrameworkStatus : int {
  kTooSmallNameBuffer = 10002,       // "VZ:tooSmallNameBuf"
  kNoMoreNameSlot = 10003,           // "VZ:noMoreNameSlot"
  kTooSmallFrameworkBlock = 10004,   // "VZ:notEnoughMemForVZ"
  kTooSmallUndoBuffer = 10005,       // "VZ:tooSmallUndoBuf"
  kRecordsAreaTooSmall = 10006,      // "VZ:notEnoughMemForVZFile"
  kCircularMakeDependence = 10007,   // "VZ:circularMakeDep"
  kTooManyVariablesForUndo = 10008,  // "VZ:tooManyVarInUndoBuf": the store's directory is full
  kVariableTooLargeForUndo = 10009,  // "VZ:varTooLargeForUndo": the store's heap is full
  kVariableNotFound = 10010,         // "VZ:varNotFound"
  kVariableDuplicate = 10011,        // "VZ:varDuplicate"
  kInvalidFigureId = 10045,          // "VZ:invalidFigureId"
  kNonexistentUndoSet = 10046,       // "VZ:nonexistentUndoSet"
  kSourceNotAvailable = 10059,       // "VZ:VZSrcNotAvailable"
  kCannotUndo = 10060,               // "VZ:cannotUndo"
  kCannotRedo = 10061,               // "VZ:cannotRedo"
  kInstanceInitFailed = 10062,
};

// The VZ text reader and the loading of an application.
enum VzStatus : int {
  kVzUnexpectedStandardVariable = 10012,  // "VZ:unexpectedStdVar"
  kVzSyntaxError = 10013,                 // "VZ:syntaxError"
  kVzUnknownKeyword = 10014,              // "VZ:unknownKeyword"
  kVzUnknownUiOption = 10015,             // "VZ:unknownUIOption"
  kVzUnexpectedCharacter = 10016,         // "VZ:unexpectedChar"
  kVzEmptyString = 10017,                 // "VZ:emptyString"
  kVzBlockExpected = 10018,               // "VZ:blockExpected"
  kVzUnterminatedBlock = 10019,           // "VZ:unterminatedBlock"
  kVzStringExpected = 10020,              // "VZ:stringExpected"
  kVzCharacterExpected = 10021,           // "VZ:charExpected"
  kVzUnterminatedString = 10022,          // "VZ:unterminatedString"
  kVzBadVariableDeclaration = 10023,      // "VZ:badVarDecl"
  kVzBadDefinition = 10024,               // "VZ:badDef"
  kVzBadFunctionDeclaration = 10025,      // "VZ:badFunDef"
  kVzMissingFunctionDeclaration = 10026,  // "VZ:missingFunDecl"
  kVzBadUse = 10027,                      // "VZ:badUse"
  kVzUnterminatedOutputs = 10028,         // "VZ:unterminatedOutArgs"
  kVzUnexpectedCharInOutputs = 10030,     // "VZ:unexpectedCharOutArgs"
  kVzUnbalancedOutputs = 10031,           // "VZ:unbalancedParOutArgs"
  kVzMissingEqual = 10033,                // "VZ:missingEqualInFunDecl"
  kVzMissingVariableList = 10037,         // "VZ:missingListOfVar"
  kVzUnterminatedVariableList = 10038,    // "VZ:unterminatedListOfVar"
  kVzUnexpectedCharInVariableList = 10039,  // "VZ:unexpectedCharInListOfVar"
  kVzCreateFigureUnsupported = 10043,     // "VZ:createFigureUnsupported"
  kVzCannotCreateFigure = 10044,          // "VZ:cannotCreateFigure"
  kVzInvalidMultipleDeclaration = 10047,  // "VZ:invalidMultipleDecl"
  kVzDeclarationInvalidHere = 10048,      // "VZ:invalidDeclHere"
  kVzEndMenuMismatch = 10049,             // "VZ:menuendMismatch"
  kVzEndSubmenuMismatch = 10050,          // "VZ:submenuendMismatch"
  kVzNestedMenu = 10051,                  // "VZ:nestedMenu"
  kVzNestedSubmenu = 10052,               // "VZ:nestedSubmenu"
  kVzMissingEndMenu = 10053,              // "VZ:missingEndmenu"
  kVzMissingEndSubmenu = 10054,           // "VZ:missingEndsubmenu"
  kVzMenuOutsideBeginMenu = 10055,        // "VZ:menuOutsideBeginmenu"
  kVzExtensionAfterFunctions = 10056,     // "VZ:extAfterFunctions"
  kVzNotDataFile = 10057,                 // "VZ:notVZD"
  kVzCannotOpenLibrary = 10058,           // "VZ:cannotOpenLib"
};


// Answers to the host's ticks and mouse events. A text field with the focus
// and an idle handler not due share a number: the host does the same for
// both, it tries again at its next tick.
enum HostTickStatus : int {
  kNoDragFollows = 10200,
  kTextFieldHasFocus = 10201,
  kIdleNotDue = 10201,  // also while another handler runs
  kMouseEventTooSoon = 10202,
};

}  // namespace oxe
