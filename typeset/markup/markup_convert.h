// Conversion of wiki markup into the output language of a MarkupFormat: a
// single pass with a tokenizer and a state machine of six states, all work
// done in one buffer the caller supplies.
#pragma once

#include <cstdint>

#include "typeset/markup/markup_format.h"

namespace oxe {

// Bits of the flags argument of ConvertMarkup.
enum : uint32_t {
  kMarkupNoDocument = 0x1,          // no document begin and end templates
  kMarkupSingleEqualsLevel2 = 0x4,  // a heading mark of one "=" makes a level-2 heading
  kMarkupNumberLevel1 = 0x8,
  kMarkupNumberLevel2 = 0x10,
  kMarkupNoDefinitionLists = 0x20,
  kMarkupNoIndentation = 0x40,
  kMarkupLinePerParagraph = 0x80,  // each line of a paragraph begins a new one
  kMarkupNoTildeEscape = 0x100,
  kMarkupNoRules = 0x200,
  kMarkupNoLinks = 0x400,
  kMarkupNoImages = 0x800,
  kMarkupNoTables = 0x1000,
  kMarkupNoUnderline = 0x2000,
  kMarkupNoMonospaceMark = 0x4000,  // "##" stays text; at a line start a list mark
  kMarkupNoScripts = 0x8000,
  kMarkupNoBoldMark = 0x10000,  // "**" stays text; at a line start a list mark
  kMarkupNoItalic = 0x20000,
  kMarkupNoPlugins = 0x40000,  // no plug-ins and no text hooks
  kMarkupShowNowiki = 0x100000,  // inline nowiki text in monospace
  kMarkupHeadingAnchors = 0x200000,
  kMarkupMath = 0x400000,
};

// Statuses of ConvertMarkup besides 0 and a hook's own answer.
enum : int {
  kMarkupBufferTooSmall = 1,
  kMarkupStopped = 3,  // a hook's answer that ends the conversion successfully
  kMarkupBadToken = 4,
};

// Converts `sourceLength` bytes of markup with the work buffer of
// `workSize` bytes: its first half takes a copy of the source, its second
// half the output. `newline` is the one- or two-byte line end; a null format
// means the text format; a font size below 1 means the format's default.
// 0: *outText points to the NUL-terminated output inside the work buffer,
// with its byte and character counts (each out may be null). 1: the source
// is longer than half the buffer or the output does not fit; the outs are
// not written. Otherwise the answer of a hook.
int ConvertMarkup(const char* source, int sourceLength, char* work, int workSize, uint32_t flags,
                  const char* newline, const MarkupFormat* format, int fontSize,
                  const char** outText, int* outLength, int* outChars);

}  // namespace oxe
