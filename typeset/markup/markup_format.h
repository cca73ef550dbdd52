// The output-format descriptor of the wiki-markup engine: everything that
// belongs to one output language (templates for the beginning and end of
// every block and inline element, a few numeric settings and optional hooks),
// so that the converter itself knows no output language. The fields keep the
// order of the descriptor's 88 words; a hook's data field is handed back to
// it unchanged.
#pragma once

#include <cstdint>

namespace oxe {

// The state of one running conversion; hooks reach it only through the
// services of markup_services.h.
struct MarkupState;

// Writes a link or image target.
using MarkupTargetFn = int (*)(const char* target, int length, MarkupState* state, void* data);
// Writes the character at *position of the source and advances *position
// past what it consumed (at least one byte).
using MarkupCharFn = int (*)(const char* source, int sourceLength, int* position,
                             MarkupState* state, void* data);
// 0: no break at this output index; 1: break here, the byte is replaced by
// the line end; 2: break after the byte, which stays.
using MarkupBreakFn = int (*)(const char* output, int outputLength, int index, MarkupState* state,
                              void* data);
using MarkupPositionFn = int (*)(int sourceOffset, MarkupState* state, void* data);
// Structure, block and inline events: 0 goes on, 3 ends the conversion
// successfully, anything else aborts it with that value.
using MarkupEventFn = int (*)(int level, int item, int begin, const char* markup, int sourceOffset,
                              int line, MarkupState* state, void* data);
// display: 0 for math inside running text, 1 for a block.
using MarkupMathFn = int (*)(const char* text, int length, int display, MarkupState* state,
                             void* data);
// Nonzero when it consumed source bytes and wrote replacement markup.
using MarkupTextHookFn = int (*)(const char* source, int sourceLength, int* position,
                                 MarkupState* state, void* data);
// The value of an upper-case template variable.
using MarkupVariableFn = int (*)(int letter, void* data);
using MarkupPluginFn = int (*)(const char* word, int wordLength, const char* content,
                               int contentLength, MarkupState* state, void* data);

// A character and the template that replaces it; a table ends with ch 0.
struct MarkupEscapePair {
  char ch;
  const char* replacement;
};

// A target prefix and the template written instead of it; a table ends
// with a null prefix.
struct MarkupTargetPrefix {
  const char* prefix;
  const char* replacement;
};

// Entry flags of a plug-in.
enum : int32_t {
  kPluginPrefixName = 0x1,
  kPluginOutputIsMarkup = 0x2,
  kPluginEndsBlock = 0x4,
  kPluginThreeBrackets = 0x8,
  kPluginKeepsBlockState = 0x10,
};

// A plug-in table ends with a null name.
struct MarkupPlugin {
  const char* name;
  int32_t flags;
  MarkupPluginFn function;
  void* data;
};

// A text-hook table ends with a null hook.
struct MarkupTextHook {
  MarkupTextHookFn hook;
  void* data;
};

// A null template writes nothing, like an empty one; only linkMiddle,
// imageMiddle and emptyTerm change what the engine does when they are null.
struct MarkupFormat {
  const char* space = "";            // a run of blanks in running text
  int32_t indentPerLevel = 0;        // indentation width = list depth x this
  int32_t defaultFontSize = 10;      // used when the caller passes a size below 1
  int32_t escapeChar = '%';          // template escape character (low byte)
  const char* documentBegin = "";
  const char* documentEnd = "";
  int32_t maxHeadingLevel = 4;
  const char* headingBegin = "";
  const char* headingEnd = "";
  const char* paragraphBegin = "";
  const char* paragraphEnd = "";
  const char* lineBreak = "";
  const char* preBegin = "";
  const char* preEnd = "";
  const char* preLineBegin = "";
  const char* preLineEnd = "";
  int32_t nestedLists = 0;  // nonzero: a deeper list is written inside the enclosing item
  const char* bulletListBegin = "";
  const char* bulletListEnd = "";
  const char* bulletItemBegin = "";
  const char* bulletItemEnd = "";
  const char* numberedListBegin = "";
  const char* numberedListEnd = "";
  const char* numberedItemBegin = "";
  const char* numberedItemEnd = "";
  const char* definitionListBegin = "";
  const char* definitionListEnd = "";
  const char* termBegin = "";
  const char* termEnd = "";
  const char* emptyTerm = nullptr;  // before a definition that follows no term
  const char* definitionBegin = "";
  const char* definitionEnd = "";
  const char* indentSectionBegin = "";
  const char* indentSectionEnd = "";
  const char* indentParagraphBegin = "";
  const char* indentParagraphEnd = "";
  const char* tableBegin = "";
  const char* tableEnd = "";
  const char* rowBegin = "";
  const char* rowEnd = "";
  const char* headerCellBegin = "";
  const char* headerCellEnd = "";
  const char* cellBegin = "";
  const char* cellEnd = "";
  const char* horizontalRule = "";
  const char* boldBegin = "";
  const char* boldEnd = "";
  const char* italicBegin = "";
  const char* italicEnd = "";
  const char* underlineBegin = "";
  const char* underlineEnd = "";
  const char* superscriptBegin = "";
  const char* superscriptEnd = "";
  const char* subscriptBegin = "";
  const char* subscriptEnd = "";
  const char* monospaceBegin = "";
  const char* monospaceEnd = "";
  const char* linkBegin = "";
  const char* linkEnd = "";
  // Null: a link writes neither its begin template, nor its target, nor
  // the middle, only its text and the end template.
  const char* linkMiddle = nullptr;
  int32_t linkTargetAfterText = 0;
  const char* imageBegin = "";
  const char* imageEnd = "";
  const char* imageMiddle = nullptr;  // null as for linkMiddle
  int32_t imageTargetAfterText = 0;
  int32_t imageTextPlain = 0;  // nonzero: style marks inside alternative text are dropped
  const MarkupTargetPrefix* targetPrefixes = nullptr;
  MarkupTargetFn targetHook = nullptr;
  void* targetHookData = nullptr;
  MarkupCharFn textCharHook = nullptr;
  void* textCharHookData = nullptr;
  MarkupCharFn preCharHook = nullptr;
  void* preCharHookData = nullptr;
  int32_t wrapWidth = 70;  // 0 or less never wraps
  MarkupBreakFn breakHook = nullptr;
  void* breakHookData = nullptr;
  MarkupPositionFn positionHook = nullptr;
  void* positionHookData = nullptr;
  MarkupEventFn structureHook = nullptr;
  MarkupEventFn blockHook = nullptr;
  MarkupEventFn inlineHook = nullptr;
  void* eventHookData = nullptr;  // of the structure, block and inline hooks
  const MarkupPlugin* plugins = nullptr;
  MarkupMathFn mathHook = nullptr;
  void* mathHookData = nullptr;
  const MarkupTextHook* textHooks = nullptr;
  MarkupVariableFn variableHook = nullptr;
  void* variableHookData = nullptr;
};

// The formats the engine carries.
extern const MarkupFormat kMarkupTextFormat;
extern const MarkupFormat kMarkupCompactTextFormat;
extern const MarkupFormat kMarkupDebugXmlFormat;
extern const MarkupFormat kMarkupNullFormat;
extern const MarkupFormat kMarkupMarkupFormat;
extern const MarkupFormat kMarkupHtmlFormat;
extern const MarkupFormat kMarkupRtfFormat;
extern const MarkupFormat kMarkupLatexFormat;
extern const MarkupFormat kMarkupManFormat;
extern const MarkupFormat kMarkupStyleRunFormat;

// The escape tables of the HTML and LaTeX formats (data of EscapeByTable).
extern const MarkupEscapePair kMarkupHtmlEscapes[];
extern const MarkupEscapePair kMarkupLatexEscapes[];

// The HTML document begin: a comment with the date and time of the build.
extern const char kMarkupHtmlDocumentBegin[];

}  // namespace oxe
