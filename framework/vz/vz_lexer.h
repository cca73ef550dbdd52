// The lexical layer of VZ texts: separators (blanks, continuations,
// comments, line ends), keywords, identifiers, integers, strings, text
// blocks and the OXE expressions that handlers and flags hold.
//
// A VZ text comes from outside: every reader here stops at the end of the
// text, every loop advances, and an unterminated comment or block runs to
// the end and answers. CR LF counts as one line end.
#pragma once

#include <cstdint>

namespace oxe {

// Where a reader stands in the text, and the line it is on (1 first).
struct VzCursor {
  const char* text = nullptr;
  int32_t length = 0;
  int32_t pos = 0;
  int32_t line = 1;

  bool AtEnd() const { return pos >= length; }
  char Peek(int32_t ahead = 0) const {
    return pos + ahead < length ? text[pos + ahead] : '\0';
  }
};

// The statement keywords, in the order they are tried.
enum VzKeyword : int {
  kVzNone = -1,
  kVzVariable,
  kVzVariables,
  kVzFunction,
  kVzFunctions,
  kVzUse,
  kVzTitle,
  kVzVersion,
  kVzHelp,
  kVzUserInterface,
  kVzContents,
  kVzInit,
  kVzRestore,
  kVzBeforeDump,
  kVzTerminate,
  kVzInput,
  kVzOutput,
  kVzData,
  kVzExtension,
  kVzDocOpen,
  kVzDocSave,
  kVzEmbeddedFile,
  kVzDefine,
  kVzImport,
  kVzExport,
  kVzMake,
  kVzPublicHandler,
  kVzBeginLanguage,
  kVzEndLanguage,
  kVzHeader,
  kVzBeginMenu,
  kVzEndMenu,
  kVzBeginSubmenu,
  kVzEndSubmenu,
  kVzMenu,
  kVzFigure,
  kVzSeparator,
  kVzMouseDown,
  kVzMouseDrag,
  kVzMouseDragCont,
  kVzMouseUp,
  kVzMouseDoubleClick,
  kVzMouseOver,
  kVzMouseOut,
  kVzMouseScroll,
  kVzDragIn,
  kVzDragOut,
  kVzKeyDown,
  kVzIdle,
  kVzResize,
  kVzDraw,
  kVzFigHandler,
  kVzWatch,
  kVzKeywordCount,
};
const char* VzKeywordText(VzKeyword keyword);

inline bool IsVzBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsVzLineEnd(char c) { return c == '\r' || c == '\n'; }
inline bool IsVzLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsVzDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsVzNameChar(char c) { return IsVzLetter(c) || IsVzDigit(c) || c == '_'; }

// Passes one line end (CR LF together) and counts it; false when none is there.
bool PassLineEnd(VzCursor& c);

// Skips separators. With stopAtLineEnd a line end stops the skip without
// being taken (the statement ends there); otherwise it is passed like a blank.
void SkipVzSeparators(VzCursor& c, bool stopAtLineEnd);

// The keyword at the cursor (taken), or kVzNone with the cursor unmoved. An
// underscore after a keyword does not prevent it.
VzKeyword ReadVzKeyword(VzCursor& c);

// A slice of the text.
struct VzSpan {
  const char* text = nullptr;
  int32_t length = 0;
  bool Equals(const char* word) const;
};

// An identifier (taken); false, unmoved, when none begins here.
bool ReadVzIdentifier(VzCursor& c, VzSpan* name);
// Decimal digits with an optional '-' right before them; false, unmoved,
// when there are none.
bool ReadVzInteger(VzCursor& c, int64_t* value);
// A double-quoted string: 10020 when none begins here, 10022 when a line end
// or the end of the text comes first.
int ReadVzString(VzCursor& c, VzSpan* value);
// "{@" ... "@}": 10018 when none begins here, 10019 without its end.
// *firstLine is the line of the value's first character.
int ReadVzTextBlock(VzCursor& c, VzSpan* value, int32_t* firstLine);
// An OXE expression up to a line end or ';' at bracket depth 0 (neither
// taken) or the end of the text; 10013 for brackets that do not balance.
int ReadVzExpression(VzCursor& c, VzSpan* value);
// "(" ... ")" with its brackets; 10013 when it does not begin with "(" or
// does not close before the end of the text.
int ReadVzFlagExpression(VzCursor& c, VzSpan* value);

// Removes a "charset=" comment line from the first two lines of the text,
// with its line end; the rest moves up and *length shrinks.
void StripCharsetLine(char* text, int32_t* length);

}  // namespace oxe
