// engine/errors/ holds errors and their messages; this header is its entry.
// Also here: messages.h (the message tables).
//
// Errors: what a status code means, the pending and the last error, where an
// error happened, and how it is printed.
//
// Every engine operation reports failure by returning a status code: 1 to 9999
// are the engine's codes, 10000 and above the host framework's, both with
// messages in tables published through "+errmsgtable" hooks (see messages.h);
// a negative code is a user error whose identifier no table knows, the code
// being the identifier's id. A raised error with a message of its own becomes
// the pending error (a heap block: the code as a double, then the NUL-
// terminated text); when it reaches the host it becomes the last error, which
// lasterr and lasterror read.
#pragma once

#include "engine/errors/messages.h"

namespace oxe {

struct InterpContext;

// --- Message tables -------------------------------------------------------

// The record of `code` in the first table, in hook order, that has the code:
// its first record, or with `detailed` the next record of that code in the
// same table when there is one. Null when no table has the code. With no
// table registered at all every code answers {"error", "Error"} (detailed:
// {"error", "Error %e"}).
const ErrMsgRecord* FindErrorRecord(InterpContext* ctx, int code, bool detailed);
// Code of the first record, over all tables in hook order, whose identifier
// is exactly `identifier` (length -1: NUL-terminated); 0 when none is.
int FindErrorCode(InterpContext* ctx, const char* identifier, int length);

// --- Raising --------------------------------------------------------------

// Replaces the pending error with `text` (length -1: NUL-terminated; null
// text: the code's short message) and records the location. With
// `withLocation` and a known line above 1, " (function;line)" is appended.
// Code 0 without text only drops the pending error. 5 when the heap has no
// room (the previous pending error is gone then). `text` must not lie in the
// heap.
int SetErrorMessage(InterpContext* ctx, int code, const char* text, int length,
                    bool withLocation);
// The pending error becomes the last error; no pending error remains.
void TakePendingError(InterpContext* ctx);
// Whether the last error was raised on behalf of a sandbox (see
// IsWithinSandbox): sandboxed code sees no error of its host.
bool LastErrorRaisedWithinSandbox(InterpContext* ctx);
// The code of the last error; 0 when there is none.
int LastErrorCode(InterpContext* ctx);
// Makes `text` (as for SetErrorMessage, without location suffix) the
// message of the last error, `code`. When the heap has no room for it, the
// older last error gives its block up first: the last error is never an
// older one. 5 when even then there was no room; the last error is none then.
int ReplaceLastError(InterpContext* ctx, int code, const char* text, int length);
// Raises `code` with its detailed template filled from the details given:
// variableIndex (a local of the current frame, < 0 none), identifierId (0
// none), number (< 0 none) and text (null none). Answers `code`.
int RaiseDetailedError(InterpContext* ctx, int code, int variableIndex, int identifierId,
                       int number, const char* text);
// Raises an error by identifier (null: the user error 10) with an optional
// message; an identifier no table knows is interned (at most 127 characters)
// and its id is the code. Answers the code, or the interning failure.
// Engine API slot 12.
int RaiseErrorById(InterpContext* ctx, const char* identifier, int idLength,
                   const char* message, int msgLength);

// --- Where it happened ------------------------------------------------------

// Records the innermost frame that runs named code (or, when the error is
// raised on behalf of the caller, the caller's) with `line` when above 0,
// else the frame's current line.
void RecordErrorLocation(InterpContext* ctx, int code, int line);
// Forgets the location: code 0, line 0, no function, no raiser name. Engine
// API slot 10.
void ClearErrorLocation(InterpContext* ctx);
// Writes the qualified name of the function where the error happened into
// nameBuffer ("(inline)" for inline code, empty for none) and the raiser's
// name into raiserBuffer; answers the line. Either buffer may be null; neither
// is written past its size.
int GetErrorLocation(InterpContext* ctx, char* nameBuffer, int nameSize, char* raiserBuffer,
                     int raiserSize);
// The raiser's name shown after the location (at most 68 characters; null
// empties it).
void SetErrorFunctionName(InterpContext* ctx, const char* name, int length);

// --- Function names -----------------------------------------------------------

// Name of function-table entry `index`: "(none)" for a negative index, the
// name of a function, the identifier a library (or variable) entry records,
// or "(base)". The text is not NUL-terminated. 121 beyond the table.
int GetFunctionName(InterpContext* ctx, int index, const char** text, int* length);
// "library/" (or "library/." when private), "Class::" and the function's
// name, each cut to the room left; NUL-terminated when size > 0.
void FormatFunctionName(InterpContext* ctx, int index, char* buffer, int size, int* length);
// Number of function entries in the function table.
int CountFunctions(InterpContext* ctx);
// Qualified name of the function entry that n + 1 function entries precede
// (n = -1: the first); 107 when there is none.
int GetFunctionNameByPosition(InterpContext* ctx, int n, char* buffer, int size);

// --- Reading and printing -------------------------------------------------------

// Copies the message of `code` (taking the pending error first when
// `takePending`, or reading the last error) into buffer: at most size - 1
// bytes and a NUL. Answers the end of the text, or null when the code has no
// message.
char* GetErrorText(InterpContext* ctx, int code, bool takePending, char* buffer, int size,
                   int* length);
// Writes the message of `code`, its location and its raiser on descriptor 2,
// after the host's prefix when it set one.
void PrintError(InterpContext* ctx, int code, bool takePending);
// Sets the text written before every message PrintError writes (null: none),
// such as the name of the file a runner runs. The host keeps the text alive.
void SetErrorMessagePrefix(InterpContext* ctx, const char* text);
// Pushes the identifier of `code` as a string: empty for 0 and for codes
// without one, the interned identifier for a negative code, the table's
// identifier otherwise. 1 or 3 when there is no room.
int PushErrorIdentifier(InterpContext* ctx, int code);

}  // namespace oxe
