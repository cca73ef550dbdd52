// The display of values, piece by piece: the line buffer every display
// writes through, one displayer per kind of array, the one-line descriptions
// and summaries used inside containers, and numbers as fractions.
//
// A display reads the value where it lies on the stack and builds its text in
// the free part of the data stack, so nothing may be pushed while it runs.
// Numbers are formatted in the context's display format: letter, digit count,
// imaginary letter and loose flag.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// A display needs this much free data stack for its line buffer; with less it
// answers 3 before writing anything, so that the host grows the block.
inline constexpr int kMinimumLineBuffer = 128;

// The lines of one display on one descriptor. Text is appended at `pos`;
// whatever is there is written out when a piece would not fit, at the end of
// every line and at the end of the display. The user break is polled after
// every piece written. The first failure (a write that failed, or 501 for a
// break) is kept, and everything after it does nothing.
class LineBuffer {
 public:
  LineBuffer(InterpContext* ctx, int fd);

  InterpContext* ctx() const { return ctx_; }
  bool ok() const { return status_ == 0; }
  int status() const { return status_; }
  int size() const { return size_; }

  // The formatters append here directly: Text() at *Position(), never past
  // size() - 1.
  char* Text() { return text_; }
  int* Position() { return &pos_; }
  int Room() const { return size_ - 1 - pos_; }

  // Writes out what is there when fewer than n bytes are free.
  void Reserve(int n);
  void Append(const char* text);
  void Append(const char* text, int length);
  void Put(char c);
  // Writes out the text so far; the line goes on.
  void Flush();
  // Writes out the text so far and an end of line.
  void EndLine();

 private:
  void Write(const char* text, int length);
  void PollBreak();

  InterpContext* ctx_;
  int fd_;
  char* text_;
  int size_;
  int pos_ = 0;
  int status_ = 0;
};

// --- Arrays -------------------------------------------------------------------
// Two-dimensional arrays, row by row; `im` null for real values.
void DisplayDoubleMatrix(LineBuffer& line, int rows, int cols, const double* re, const double* im);
// withSuffix: "single" after each element; layout: a leading space, the field
// width and one line per row (clear inside containers).
void DisplaySingleMatrix(LineBuffer& line, int rows, int cols, const float* re, const float* im,
                         bool withSuffix, bool layout);
// withSuffix: the class ("int8" ... "uint64") after each element; signsOnly:
// '-', '+' or ' ' per element.
void DisplayIntegerArray(LineBuffer& line, int elementSize, bool isUnsigned, int rows, int cols,
                         const void* data, bool withSuffix, bool layout, bool signsOnly);
void DisplayCharMatrix(LineBuffer& line, int rows, int cols, const uint16_t* chars);
void DisplayLogicalArray(LineBuffer& line, bool signsOnly, int rows, int cols,
                         const uint8_t* bytes);

// Kinds of DescribeArray: element sizes 1, 2, 4, 8 for integers, and these.
enum DescribedKind : int {
  kDescribeDouble = 0,
  kDescribeSingle = -1,
  kDescribeCell = -2,
  kDescribeStruct = -3,
};
// Appends a description such as "2x3 int8 array", "2x2 cell array" or
// "1x3 struct array (2 fields)"; fieldCount -1 for values without fields.
// Writes nothing when fewer than 20 bytes of room remain.
void DescribeArray(char* buf, int bufSize, int* pos, int kind, bool isUnsigned, bool isComplex,
                   bool isLogical, bool isChar, int ndims, const int32_t* dims, int fieldCount);

// --- Containers ---------------------------------------------------------------
// Lists, structures, cell and structure arrays, objects of user classes and
// value sequences: the body of their display, the value at `depth`.
void DisplayListFamily(LineBuffer& line, int depth);

// --- Fractions ----------------------------------------------------------------
// The continued-fraction approximation of x: the first convergent within tol
// of |x| using at most maxTerms terms (scratch holds maxTerms doubles); p
// takes the sign of x. 0 gives 0/1; a non-finite x gives x/1.
void ApproximateRational(double x, double tol, double* p, double* q, double* scratch,
                         int maxTerms);
// A numerator or denominator: a whole number, or, beyond the 64-bit range or
// not finite, the number as the display writes it with its digit count.
void AppendFractionTerm(InterpContext* ctx, char* buf, int* pos, double x, bool space,
                        int bufSize);
// What one number adds to the sum whose millionth is the tolerance of
// fractions found without one: |x|, or nothing for infinity and NaN, which
// are written as they are. Counted in, an infinity would make the tolerance
// infinite and every other number of the sum its integer part.
double RationalToleranceShare(double x);
constexpr double kRationalRelativeTolerance = 1e-6;
// Appends re + im i as fractions ("1/2+1j/4"); tol < 0 means the relative
// tolerance of re and im together. With `space` a non-negative real numerator
// gets a space before it.
void FormatRational(InterpContext* ctx, char* buf, int* pos, double re, double im, double tol,
                    bool space, int bufSize);

}  // namespace oxe
