// Pieces of the statement parser shared by its three files: the statement
// copier (statement_copy.cpp), the function-header parser
// (function_header.cpp) and the statement loop (statement_parser.cpp).
#pragma once

#include <cstdint>

#include "compiler/compiler_state.h"

namespace oxe {

// --- Copying one statement ------------------------------------------------

struct CopyOptions {
  bool countTargets = false;   // split "targets = expression" and count the targets
  bool stopAtClosingParen = false;  // a ')' at depth 0 ends the text (a default value)
};

struct CopyResult {
  int leftLength = 0;   // 0 when no '=' split the statement
  int rightLength = 0;  // bytes of the expression, after the padded left text
  int targetCount = 0;
  char endedBy = 0;     // ',', ';' or ')' left at the position; 0 otherwise
};

// Copies the statement at *position into output (room bytes), normalising
// blanks, line breaks and separators; stops at its end with the position at
// the next token (a line break) or at the separator that ended it.
int CopyStatement(InterpContext* ctx, const char* source, int length, int* position, int* line,
                  char* output, int room, const CopyOptions& options, CopyResult* result);

// True when the statement at the position is written in command syntax
// ("hold on", "cd ../x").
bool IsCommandSyntax(InterpContext* ctx, const char* source, int length, int position);

// CommandSyntaxToCall that also tells which separator (',' or ';') ended the
// statement, 0 for a line break or the end of the text.
int CommandToCall(InterpContext* ctx, const char* source, int length, int* position, char* output,
                  int room, int* outLength, int* line, char* endedBy);

// --- Records -----------------------------------------------------------------

// A record being written: its header and the room for its texts.
struct RecordSlot {
  int32_t* header = nullptr;
  char* text = nullptr;
  int room = 0;  // bytes
};

// Starts a record of `kind` on `line`; 185 when its header does not fit.
int BeginRecord(CompilerState& state, int32_t kind, int32_t line, RecordSlot* slot);
// Completes it with its texts (already written at slot.text) and counts it.
void CommitRecord(CompilerState& state, const RecordSlot& slot, int targetCount, int leftLength,
                  int rightLength);

// Enters the targets of a committed record into the variable table.
int EnterRecordTargets(CompilerState& state, const int32_t* record);

// --- Function headers --------------------------------------------------------

struct HeaderState {
  bool parsed = false;
  bool definition = false;
  int16_t flags = 0;
  int inputCount = 0;
  int outputCount = 0;
  int highestInputSlot = -1;
  int slotCapacity = 0;  // room for input slots and names in the code buffer
  int nameStart = 0;     // the function's name (with its class) in the source
  int nameLength = 0;
  int line = 0;          // the header's line
  int firstLine = 0;     // the first line of the compiled text
};

// Sets up the variable table inside the code buffer; 6 when the buffer cannot
// hold a header with even one name.
int PrepareFunctionTable(CompilerState& state, HeaderState& header);
// The header after "function" (position just after the keyword).
int ParseFunctionHeader(CompilerState& state, HeaderState& header);
// The header after "define" (position just after the keyword).
int ParseDefinitionHeader(CompilerState& state, HeaderState& header);
// After the body: writes the header words, moves the names behind the input
// slots, sets codeLength and notifies the host.
int FinishFunctionHeader(CompilerState& state, HeaderState& header);

}  // namespace oxe
