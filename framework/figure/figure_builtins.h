// The builtins that act on a whole figure or instance rather than append
// graphics: plain figures (figure, currentfigure, drawnow, figuretitle),
// clearing and redrawing (clf, redraw), ending a handler (cancel), the
// instance's texts and window size (vztitle, vzversion, vzhelp, vzfilepath,
// vzwindowsize), its idle processing (idlestate) and its language
// (vzcurrentlanguage). Each receives the
// figure-call record as its cookie and acts on the instance it names.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

int FigureBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int CurrentfigureBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int DrawnowBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int FiguretitleBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int ClfBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int RedrawBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int CancelBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int VztitleBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int VzversionBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int VzhelpBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int VzfilepathBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int VzwindowsizeBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int IdlestateBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
// vzcurrentlanguage([name]) -> [name [, display name]]: selects a language by
// its name or display name and answers the current one.
int VzcurrentlanguageBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);

}  // namespace oxe
