// Library and function sources. Source text never lives in the engine: it
// is fetched on demand through the "+readfn" and "+readlib" hooks into
// scratch space, scanned for function headers and directives, and only the
// function entries, library entries and compiled code are kept.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// Suffix lists: NUL-terminated strings ended by an empty one.
inline constexpr char kFunctionFileSuffixes[] = ".m\0";

// The "+readfn"/"+readlib" hook: 0 read, 300 not here (the next suffix or
// hook is asked), anything else a failure. A null buffer asks whether the
// source exists. firstLine and sandboxed may be null.
using ReadSourceHookFn = int (*)(InterpContext* ctx, const char* name, const char* suffix,
                                 const char* reference, char* buffer, int bufferSize,
                                 int* length, int* firstLine, int* sandboxed, intptr_t cookie);

// Reads the source of function or library `name` into buffer (null: only
// whether it exists). With includeDepth >= 0 a final line break is added
// and "include" directives are expanded, at most that many levels deep.
// 222 / 223 when no hook provides it, 3 when the buffer is too small.
int ReadSource(InterpContext* ctx, const char* name, int nameLength, const char* suffixes,
               bool isLibrary, const char* reference, int includeDepth, bool convertCharset,
               char* buffer, int bufferSize, int* length, int* firstLine, int* sandboxed);

// Finds the next function or definition header from *position (-1 the first
// time): *position is then the header's keyword and *line its line; name
// and class point into the text (class null when unqualified). Directives
// update *isPrivate and *hidden. 306 at the end of the text; 218 for a
// statement outside a function when headers are required.
int ScanFunctionHeader(InterpContext* ctx, const char* text, int length, int* position,
                       int* line, const char** name, int* nameLength, const char** className,
                       int* classLength, int* isPrivate, int* hidden, bool headersRequired,
                       bool quiet);

// True when `library` lists `used` among the libraries it uses.
bool LibraryUsesLibrary(InterpContext* ctx, int used, int library);

// Applies the "use" and "useifexists" lines of the text to `library`. With
// reloadUsed the code of the used libraries is discarded (and, for a top
// text, they are read again).
int ApplyUseDirectives(InterpContext* ctx, int library, const char* text, int length,
                       const char* reference, int firstLine, bool reloadUsed, bool isTopText);

// Registers the functions of the text in `library`, then those of every
// library that is still unread, reading their texts through the hooks.
int RegisterLibrarySource(InterpContext* ctx, int library, const char* text, int length,
                          const char* reference, int firstLine, bool reloadUsed,
                          bool headersRequired);

// Registers and compiles every function of the text, then the functions its
// code refers to. allowStatements: statements outside functions are passed
// over instead of refused.
int LoadLibraryText(InterpContext* ctx, int library, const char* text, int length,
                    const char* reference, int firstLine, bool sandboxed, bool deleteOldCode,
                    bool allowStatements);

}  // namespace oxe

namespace oxe {

// True when, after its leading use and include lines, the text does not
// begin with a function header or a directive of a library text.
bool IsPlainScriptText(InterpContext* ctx, const char* text, int length);

// Makes `library` use the library `name` (cut at its first '.', at most 31
// characters); *index receives the used library's entry.
int UseLibraryByName(InterpContext* ctx, const char* name, int nameLength, int library,
                     int* index);

// The name (not NUL-terminated) of the library owning function entry
// `index`; 222 for a function of no library.
int GetFunctionLibraryName(InterpContext* ctx, int index, const char** name, int* nameLength);

}  // namespace oxe
