// The builtin latex2mathml: TeX text to a MathML string, with "#1" ... "#9"
// in the formula replaced by the texts given after it.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

int Latex2MathMLBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

// The token writer of latex2mathml: the default one, except that a macro
// parameter #d is replaced by the d-th text after the formula, unchanged.
// The writer data is a TexParameterRecord.
struct TexParameterRecord {
  InterpContext* ctx;
  const int* textDepths;  // depths of the positional inputs, the formula first
  int inputs;             // their number
  int status;             // a status met while writing, 0 when none
};
int SubstituteTexParameter(int kind, int step, int childCount, int childIndex,
                           const uint16_t* text, int textLength, int font, bool sameColour,
                           uint32_t colour, uint16_t* output, int32_t room, int32_t* written,
                           void* writerData);

}  // namespace oxe
