// Dialogs a handler shows through the host's input prompt: a message, a
// yes/no question, or values the user edits as OXE source text, which is
// compiled and evaluated back into values under the safe-code rules.
#pragma once

#include <cstdint>

#include "engine/options/options.h"

namespace oxe {

struct InterpContext;

// What the host's input prompt (InputPromptFn's `dialog`) receives. Texts
// are NUL-terminated bytes in the selected character set; null when absent.
// The host overwrites `editText` (capacity bytes, the terminator besides)
// and sets *editLength; it answers true for OK, false for Cancel or close.
struct DialogPrompt {
  const char* title;
  int32_t titleLength;
  const char* prompt;
  int32_t promptLength;
  char* editText;       // null for a message
  int32_t editCapacity; // 0 for a message
  int32_t* editLength;  // out: bytes of the edited text
  bool showCancel;
  bool okIsDefault;
  void* user;           // the callback's user data
};

// The options of `dialog` and `dialogset`, in the order shown.
const OptionDef* DialogOptionTable();

// dialog(prompt or options, x1, ..., xN [, named options]).
int DialogBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);
// dialogset(name/value pairs, named arguments [, options]).
int DialogsetBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);

}  // namespace oxe
