// Presentation MathML of numbers, complex numbers, matrices and polynomials,
// written as 16-bit characters into a buffer of fixed size (the reserved
// string that becomes the result, so nothing is copied or decoded). Numbers
// are formatted by FormatReal with a conversion letter and a precision.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// An output buffer with a running length. A text that does not fit is not
// cut: `full` is set and the caller reports the lack of room.
struct MathMLText {
  uint16_t* buffer;
  int32_t capacity;
  int32_t length;
  bool full;
};

void AppendMathML(MathMLText* text, const char* s);
void AppendMathML(MathMLText* text, const char* s, int32_t n);
void AppendMathMLChars(MathMLText* text, const uint16_t* chars, int32_t n);

// One real number; true when its text is exactly "1" or "-1".
bool MathMLReal(MathMLText* text, double x, char letter, int precision);
// One complex number; with `isSigned` a term after another one, its sign
// written as an operator. Answers MathMLReal's answer when im is 0.
bool MathMLComplex(MathMLText* text, double re, double im, char letter, int precision,
                   bool isSigned);
// The plain double matrix at `depth`: a number, a table, or "r x c matrix"
// when a side exceeds maxSize. 46 when the value is no plain double matrix.
int MathMLMatrix(InterpContext* ctx, int depth, bool wrap, char letter, int precision,
                 int32_t maxSize, MathMLText* text);

// The polynomial with coefficients re/im (im may be null) highest power
// first, in the variable (UTF-16, "x" when null); powers, when given, hold one
// power per coefficient.
void MathMLPolynomial(MathMLText* text, const double* re, const double* im, int32_t n,
                      const double* powers, const uint16_t* variable, int32_t variableLength,
                      bool wrap, char letter, int precision);

// The builtins `mathml` and `mathmlpoly`, as library record functions.
int MathMLBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int MathMLPolyBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace oxe
