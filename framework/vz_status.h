// Status codes of the VZ text reader and of loading an application; the
// framework's message table gives their texts.
#pragma once

namespace oxe {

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

}  // namespace oxe
