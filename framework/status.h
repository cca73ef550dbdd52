// Status codes of the framework (10000 and above; plot memory's own two
// live with it in figures/plot_memory.h). Their identifiers read "VZ:" and a
// word; the framework's message table gives the texts.
#pragma once

namespace oxe {

enum FrameworkStatus : int {
  kTooSmallUndoBuffer = 10005,       // "VZ:tooSmallUndoBuf"
  kTooManyVariablesForUndo = 10008,  // "VZ:tooManyVarInUndoBuf": the store's directory is full
  kVariableTooLargeForUndo = 10009,  // "VZ:varTooLargeForUndo": the store's heap is full
  kVariableNotFound = 10010,         // "VZ:varNotFound"
  kVariableDuplicate = 10011,        // "VZ:varDuplicate"
  kNonexistentUndoSet = 10046,       // "VZ:nonexistentUndoSet"
  kCannotUndo = 10060,               // "VZ:cannotUndo"
  kCannotRedo = 10061,               // "VZ:cannotRedo"
};

}  // namespace oxe
