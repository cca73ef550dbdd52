// The statements of a VZ text, read one at a time by the parser.
#pragma once

#include <cstdint>

#include "framework/vz/vz_lexer.h"

namespace oxe {

struct VzParse;

// The statement after its keyword, which began at statementStart. A
// function statement without a text block before the instance exists sets
// *libraryText: the whole text is an OXE library.
int ReadStatement(VzParse& p, VzKeyword keyword, int32_t statementStart, bool* libraryText);
// A statement whose payload ends with a handler; word is its keyword.
int ReadHandlerStatement(VzParse& p, int32_t kind, const char* word);

}  // namespace oxe
