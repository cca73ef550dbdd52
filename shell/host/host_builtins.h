// The host's builtins: hasfeature, the clock functions (clock, tic, toc),
// the file dialogs (getfile, putfile), launchurl and the environment
// (getenv, setenv, unsetenv). Their records carry the host's
// HostLibraryState as selector word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/extensions/extensions.h"
#include "shell/launchable_urls.h"

namespace oxe {

// A file dialog: open (save false) or save; the title, and the filter
// (open) or the default name (save). True with the chosen path, false when
// cancelled.
using FileDialogFn = bool (*)(bool save, const std::string& title, const std::string& filterOrName,
                              std::string* path, void* user);

struct HostLibraryParts {
  UrlLauncherFn launch = nullptr;  // null: WriteLaunchNotice
  void* launchData = nullptr;
  FileDialogFn dialog = nullptr;   // null: every dialog answers ""
  void* dialogData = nullptr;
};

struct HostLibraryState {
  HostLibraryParts parts;
  int64_t ticMoment = -1;  // monotonic nanoseconds; -1 until tic
};

// The headless launcher: writes "launchurl: URL" on standard error and
// opens nothing (the window's starts the desktop's opener).
bool WriteLaunchNotice(const char* url, void* user);

// The filter of an open-file dialog for MIME types, one per line (lines
// separated by control characters): "" when no type is known.
std::string BuildFileFilter(const std::string& mimeLines);

// Functions of the records.
int HasfeatureBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int ClockBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int TicBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int TocBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int GetfileBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int PutfileBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int LaunchurlBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int GetenvBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int SetenvBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);

// The records of the builtins above in the host table's groups, from
// "@OXE" before clock: the clock group, the dialog group, and after the
// "=lapack" library the launchurl and environment groups. Each needs its
// selector word set to the state.
void AppendClockAndDialogRecords(std::vector<ExtFunctionRecord>* table, HostLibraryState* state);
void AppendLaunchAndEnvironmentRecords(std::vector<ExtFunctionRecord>* table, HostLibraryState* state);

// A table of hasfeature and the records above, for the plain runner (which
// has no framework); built once over one process-wide state.
const ExtFunctionRecord* HostLibraryTable();

}  // namespace oxe
