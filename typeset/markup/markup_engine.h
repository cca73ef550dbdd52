// What the parts of the markup converter share: template writing with the
// template variables, the hook calls, the writer of one character of running
// text, wrapping, the block operations and the inline operations.
#pragma once

#include "typeset/markup/markup_state.h"
#include "typeset/markup/markup_tokenizer.h"

namespace oxe {

// Every operation answers 0 to go on, or the status that ends the
// conversion (1 when the output is full, or a hook's answer).

// Writes a template with the template variables l and i set.
int WriteMarkupTemplate(MarkupState& s, const char* text, int l = 0, int i = 0);
// Structure, block and inline hook calls with the offset of the source
// position `at`.
int MarkupStructureEvent(MarkupState& s, const char* markup, bool begin, int level, int at);
int MarkupBlockEvent(MarkupState& s, const char* markup, bool begin, int level, int item, int at);
int MarkupInlineEvent(MarkupState& s, const char* markup, bool begin, int at);
// The character at the position, source bytes up to `end`: the position
// hook, then the text character hook or a copy. Moves past it.
int WriteMarkupChar(MarkupState& s, int end);
// Breaks the output line at its last break point once it reaches the wrap width.
int WrapMarkupLine(MarkupState& s);

// Ends the current paragraph or the deepest level's item; with `all`
// closes every level too.
int EndMarkupBlock(MarkupState& s, bool all, int at);
// Closes the deepest level (its list, indentation section or table).
int CloseMarkupLevel(MarkupState& s, int at);
int BeginMarkupHeading(MarkupState& s, int level, int at);
int OpenMarkupLevels(MarkupState& s, const MarkupToken& t);
int ChangeMarkupLevels(MarkupState& s, const MarkupToken& t);
// Begins the item of the deepest level: block hook and item template.
int BeginMarkupItem(MarkupState& s, int at);
void PushMarkupLevel(MarkupState& s, MarkupLevelKind kind);
void SetMarkupLevelKind(MarkupState& s, int index, MarkupLevelKind kind);
const char* MarkupCellMarkup(MarkupLevelKind kind);

int ToggleInlineStyle(MarkupState& s, MarkupInline element, int at);
int CloseInlineStyles(MarkupState& s, int at);
int BeginLinkOrImage(MarkupState& s, bool image, int at);
int WriteLinkTarget(MarkupState& s, int position, int length);
int ConvertMarkupMath(MarkupState& s, bool display);
// A plug-in call "<<word content>>" after its opening marks.
int CallMarkupPlugin(MarkupState& s, const MarkupToken& t);

}  // namespace oxe
