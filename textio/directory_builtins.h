// The current directory and directory listings for interpreted code. No
// table of the runtime names them; a host that registers them in one of its
// extension tables makes them callable under the names it gives. Paths and
// patterns are the UTF-8 of the string's characters and never reach a shell.
#pragma once

namespace oxe {

struct InterpContext;

// cd-like: with a directory argument changes to it (309 when that fails, the
// directory unchanged); without one returns the current directory, or prints
// it on its own line when no output is asked for.
int CurrentDirectoryFn(InterpContext* ctx, int nargin, int nargout);
// dir-like: the entries of a directory matching a pattern ("dir/*.txt", by
// default every entry), sorted by name; printed one per line, or returned as
// a structure array with the fields name, isdir, size ([] for directories)
// and altname (always empty here). 309 when nothing matches.
int DirectoryListFn(InterpContext* ctx, int nargin, int nargout);

}  // namespace oxe
