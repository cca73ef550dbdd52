// Name completion for an interactive command line: a typed prefix is
// extended as far as every known name that begins with it agrees. Known
// names are the keywords, the workspace's variables, every interned
// identifier, the names of all extension records and the core builtins.
#pragma once

namespace oxe {

struct InterpContext;

// The answer being built: the first matching name, the length on which all
// matches so far agree, and whether only one name matched.
struct CompletionState {
  const char* answer = nullptr;  // not NUL-terminated
  int answerLength = 0;
  int commonLength = 0;
  bool unique = false;
};

// Folds one matching name into the state.
void MergeCompletionCandidate(CompletionState* state, const char* name, int nameLength);

// In: *prefix and *length the typed characters. When a name matches,
// *prefix becomes the first matching name (in the engine's storage or a
// static table; not NUL-terminated) and *length the length all matches
// share (at least the typed length, but never more than the first name's
// own length: a keyword or variable matched on its first 32 characters may
// be shorter than what was typed); true when exactly one name matched.
// With no match nothing changes and the answer is false.
bool CompleteIdentifier(InterpContext* ctx, const char** prefix, int* length);

}  // namespace oxe
