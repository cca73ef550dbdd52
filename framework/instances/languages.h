// The languages of an application: its beginlanguage records, each with a
// code and a name ("code;name"), and the current one, whose sections are
// active together with the records outside every language section.
// Positions are counted in words from the instance's header record.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

struct LanguageNames {
  const char* code = "";
  int32_t codeLength = 0;
  const char* name = "";
  int32_t nameLength = 0;
};

// From *position -1, the next beginlanguage record whose name differs from
// the names of every earlier one; 10041 after the last, 10042 without
// instance.
int NextLanguageName(FrameworkContext* ctx, int32_t id, int32_t* position, LanguageNames* names);
// The code and name of the beginlanguage record at the position; empty
// texts for a negative position; 10041 when no such record is there.
int GetLanguageNames(FrameworkContext* ctx, int32_t id, int32_t position, LanguageNames* names);
// The current language's position (-2 none) and its names.
int GetCurrentLanguage(FrameworkContext* ctx, int32_t id, int32_t* position, LanguageNames* names);
// Makes the beginlanguage record at the position current; a change is
// flagged for the init handlers of the new language. 10041 for a position
// that holds no beginlanguage record.
int SetCurrentLanguage(FrameworkContext* ctx, int32_t id, int32_t position);
// The first language listed whose code or name equals the text, ASCII case
// ignored, becomes current; 10041 when none does.
int SelectLanguageByName(FrameworkContext* ctx, int32_t id, const char* text, int32_t length);

}  // namespace oxe
