// The framework's own hooks and small builtins of its main table, its
// message table and the composition of its error texts.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;
struct FrameworkContext;
struct ErrMsgRecord;

inline constexpr int kFrameworkMessageCount = 63;  // codes 10000 to 10062
const ErrMsgRecord* FrameworkMessageTable();

// The text of a status, composed in one process-wide buffer of 512 bytes that
// every call overwrites (hosts call it on their one user-interface thread).
// ctx may be null. When the status is the one last named (below), the
// message is followed by what it was about, before its line.
const char* GetFrameworkErrorText(FrameworkContext* ctx, int status);

// What a failure with this status was about, quoted as the engine quotes a
// name: its message reads "TEXT 'NAME' (line N)", or "TEXT 'NAME' in
// 'WHERE'" with the place it was looked for. A length < 0 means a
// NUL-terminated name.
void NameFrameworkFailure(FrameworkContext* ctx, int status, const char* name, int32_t length,
                          const char* where = nullptr);
// The same with words of the caller's own: "TEXT: REASON (line N)".
void ExplainFrameworkFailure(FrameworkContext* ctx, int status, const char* reason);
// Forgets the name or reason, before an operation that may give another.
void ForgetFrameworkFailureDetail(FrameworkContext* ctx);

// "+read" for standard input (descriptor 0) of command lines: 400 unless a
// figure is addressed directly; 503 while no text has been handed over (the
// interpreter suspends the code), then the text, CR read as LF.
int StandardInputReadHook(InterpContext* ictx, int fd, char* buffer, int capacity, int* count,
                          intptr_t cookie);
// "+read" for the input data descriptor: the remaining input text, then 306.
int InputDataReadHook(InterpContext* ictx, int fd, char* buffer, int capacity, int* count,
                      intptr_t cookie);
// findstr: warns that it is obsolete, then does what strfind does.
int FindstrBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);

// True after a standard-input read answered 503 and until text is handed over.
bool IsStandardInputAwaited(const FrameworkContext* ctx);
// The command-line text the host submitted in answer; the host keeps it alive
// until the next read has taken it.
void SubmitStandardInput(FrameworkContext* ctx, const char* text, int32_t length);
// The text the input data descriptor serves; it lies in the block (the data
// section's reader places it there) and is kept as a position.
void SetInputDataText(FrameworkContext* ctx, const char* text, int32_t length);

}  // namespace oxe
