// Status codes of the framework (10000 and above; plot memory's own two
// live with it in figures/plot_memory.h). Their identifiers read "VZ:" and a
// word; the framework's message table gives the texts.
#pragma once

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
  kUndefinedElement = 10041,         // "VZ:undefElement"
  kNonexistentInstance = 10042,      // "VZ:nonexistentInstance"
  kInvalidFigureId = 10045,          // "VZ:invalidFigureId"
  kNonexistentUndoSet = 10046,       // "VZ:nonexistentUndoSet"
  kSourceNotAvailable = 10059,       // "VZ:VZSrcNotAvailable"
  kCannotUndo = 10060,               // "VZ:cannotUndo"
  kCannotRedo = 10061,               // "VZ:cannotRedo"
};

}  // namespace oxe
