// The character, target and break hooks of the engine's formats.
#pragma once

#include "typeset/markup/markup_format.h"

namespace oxe {

// data: a MarkupEscapePair table. A byte of the table is written as its
// replacement template, any other byte as it is.
int EscapeByTable(const char* source, int sourceLength, int* position, MarkupState* state,
                  void* data);
// A target written byte by byte through EscapeByTable.
int EscapeTargetByTable(const char* target, int length, MarkupState* state, void* data);
// Writes "~" before a byte that would otherwise read as markup.
int EscapeMarkupChar(const char* source, int sourceLength, int* position, MarkupState* state,
                     void* data);
// RTF: "\", "{" and "}" escaped; UTF-8 characters as "\uN?" with N the
// signed 16-bit unit, a character beyond 16 bits as its surrogate pair.
int EscapeRtfChar(const char* source, int sourceLength, int* position, MarkupState* state,
                  void* data);
int EscapeRtfTarget(const char* target, int length, MarkupState* state, void* data);
int MarkupBreakHook(const char* output, int outputLength, int index, MarkupState* state,
                    void* data);
int RtfBreakHook(const char* output, int outputLength, int index, MarkupState* state, void* data);
int DiscardMarkupTarget(const char* target, int length, MarkupState* state, void* data);
int SkipMarkupChar(const char* source, int sourceLength, int* position, MarkupState* state,
                   void* data);

}  // namespace oxe
