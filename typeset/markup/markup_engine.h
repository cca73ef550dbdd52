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
// A plug-in call "<<word content>>" as read after its opening marks: the
// entry that answers it (null: the call vanishes with its content), the
// word, the content, and where the markup goes on after it.
struct MarkupPluginCall {
  const MarkupPlugin* entry;
  const char* word;
  int wordLength;
  const char* content;
  int contentLength;
  int after;
  int level;  // of plug-in output converted again that the call lies in
};
// Reads the call whose marks the token holds; the position stays.
void ReadMarkupPluginCall(MarkupState& s, const MarkupToken& t, MarkupPluginCall* call);
// The first entry of the format's table for the word: index, or -1.
int FindMarkupPlugin(const MarkupState& s, bool threeBrackets, const char* word, int wordLength);
// Moves past the call and calls its entry (the caller has changed the block
// state for it); output that is markup is converted again.
int RunMarkupPlugin(MarkupState& s, const MarkupPluginCall& call);
// The output from `before` on is read next as markup, followed by the rest
// of the source; the output goes back to `before`, its column to `column`.
// 1 when the new source does not fit. `level` is how deep in plug-in output
// converted again the new markup lies (0: not at all).
int ReparseMarkupOutput(MarkupState& s, int before, int column, int level);
// Offers the position to the format's text hooks (the main loop does,
// before each token outside preformatted lines).
int OfferMarkupTextHooks(MarkupState& s);

}  // namespace oxe
