// The compiler and code manager: the function table in the code area, the
// compilation of functions into it, and the look-up of functions and
// libraries by name. All operations take the context first; those that
// answer a status return 0 on success.
//
// Code already placed in the code area moves only when the function table
// grows or code is deleted. Neither happens under code that is still
// executing (frames_walk.h): the table does not grow while code runs, and the
// code of a function still in use is left where it is and only detached from
// its entry.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// --- Function table ------------------------------------------------------------

// Makes room for more entries by moving the code up (free words / 256 entries,
// at least 2 when 16 words are free); nothing while code is executing.
// Answers the capacity, grown or not.
int GrowFunctionTable(InterpContext* ctx);

// Adds a function to `library`, or updates its private and hidden bits when
// it is already there. A function not found there but in
// `alternativeLibrary` (-1: none) moves to `library` with its code, unless it
// is private. 205 when the table is full; 211/212/6/7 from interning the
// name or qualifier (at most 32 characters). *index may be null.
int RegisterFunction(InterpContext* ctx, const char* name, int nameLength, const char* qualifier,
                     int qualifierLength, int library, bool isPrivate, bool sandboxed, bool hidden,
                     int alternativeLibrary, int* index);

// Registers a function (NUL-terminated name and qualifier) and compiles it
// from `text`.
int DefineFunction(InterpContext* ctx, const char* name, const char* qualifier, int library,
                   const char* text, int textLength, int firstLine, bool sandboxed);

// Compiles registered function `index` from `text`, or from its source when
// text is null, and appends the code at the end of the code area. 206 when
// it is compiled already; 122 when its source is missing.
int CompileFunctionEntry(InterpContext* ctx, int index, const char* text, int textLength,
                         bool stopAtNextFunction, int firstLine, bool stripNames);

// Removes the code of function `index` and moves the later code down; the
// entry goes back to "source known". Code that is still executing is not
// moved: the entry is then only detached from its code, which stays in place
// unused.
void DeleteFunctionCode(InterpContext* ctx, int index);

// Drops the last entry when it is a function (a temporary one just run), and
// its code when that is the last block; nothing while that code executes.
void RemoveLastFunction(InterpContext* ctx);

// The function table and the code area as they stand, and the return to
// that state: a load that fails takes back every entry it added and every
// block of code it compiled. The code end is kept relative to the start of
// the code, which moves when the table grows.
struct FunctionTableMark {
  int32_t count;
  int32_t codeWords;
};
FunctionTableMark MarkFunctionTable(InterpContext* ctx);
// Entries from the mark on go, and so does the code compiled after it; an
// older entry whose code lay there goes back to "source known". False, with
// nothing changed, while code after the mark is executing.
bool RestoreFunctionTable(InterpContext* ctx, FunctionTableMark mark);

// Compiles every function entry still pending (code -1), and with
// alsoKnownSources those whose source is known (code 0). 207 when a source
// was missing (raised for each); a compile error is returned at once.
int LoadPendingFunctions(InterpContext* ctx, bool alsoKnownSources);

// Empties the table (identifiers stay). 400 while code is executing.
int ClearFunctionTable(InterpContext* ctx);

// The name (cut to 31 characters, NUL-terminated) of the first pending
// function, or "" when there is none; buffer holds at least 32 bytes.
void FirstUnresolvedFunctionName(InterpContext* ctx, char* buffer);

// --- Look-up by name -------------------------------------------------------------

// The entry of function `name` (its leading run of name characters) in
// `library` and, with searchUsed, in the libraries it uses (the last used
// first). With a class, only its methods; without one (classLength 0) plain
// functions and constructors, with classLength < 0 any. Private functions are
// visible only from their own library unless privateAccess is set. -1 when
// none; *qualifier receives the entry's class identifier.
int FindFunctionEntry(InterpContext* ctx, const char* name, int nameLength, const char* className,
                      int classLength, int library, bool searchUsed, int32_t* qualifier);

// "name" or "Class::name", searched in `library` and the libraries it uses;
// a single ':' finds nothing. A negative length means NUL-terminated.
int FindQualifiedFunction(InterpContext* ctx, const char* text, int length, int library);

// The library entry with name identifier `nameId`, or -1.
int FindLibraryEntry(InterpContext* ctx, int32_t nameId);

// The library named by the leading name characters of `name` (length -1:
// up to the first other character), added unread (or read with markRead)
// when missing. 205 when the table is full (it is not grown here).
int FindOrAddLibrary(InterpContext* ctx, const char* name, int nameLength, bool markRead,
                     int* index);

// --- Compiler ------------------------------------------------------------------------

// Compiles source text into codeBuffer (codeCapacity words); *codeLength
// receives the words written. compileMode: a function-table index (the text
// starts with its header), -1 script or eval text (compiled against the
// caller's variable table, to which new names are appended), -2 inline
// function, -3 one expression into a code value. Scratch space is the free
// space of the two value stacks; neither stack's top moves.
int CompileFunctionBody(InterpContext* ctx, int libraryIndex, const char* source,
                        int sourceLength, bool stopAtNextFunction, int16_t* codeBuffer,
                        int codeCapacity, int* codeLength, char* callerNames, int* callerCount,
                        int callerCapacity, int compileMode, int firstLine, int outputsWanted,
                        int* resultCount, bool ansMode, bool lateBinding, bool skipDefinitions,
                        bool stripNames);

}  // namespace oxe
