// The value cursor of formatted output: the arguments after a format, taken
// element by element in storage order, each argument opened when the one
// before it is used up. A plain matrix gives its real part; typed numeric,
// character and logical arrays their elements; other kinds cannot be
// formatted (45). Empty arguments are passed over.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

struct PrintfCursor {
  int argsLeft;    // arguments not yet opened; the next one lies at that depth
  int32_t code;    // element code of the current argument (64 for a plain matrix)
  const unsigned char* data;
  int count;       // elements of the current argument
  int index;       // the next of them
};

// One element, both as a number and as the integer the conversions take.
struct PrintfValue {
  double number;      // uint64 elements as high word x 2^32 + low word
  int64_t integer;    // 8- to 32-bit elements and uint32 as 32-bit values, 64-bit ones
                      // as they are, floating ones as floor(x + 0.5)
  bool is64;          // an int64 or uint64 element: `integer` holds its raw bits
  bool isUnsigned64;
  bool isFloating = false;  // a double or single element
};

// The cursor over the arguments at depths argsLeft .. 1 (the top value is the
// output buffer above them).
PrintfCursor StartPrintfCursor(int argsLeft);
// Opens the next argument; 29 when none remains, 45 for a kind that cannot be
// formatted.
int PrintfNextArg(InterpContext* ctx, PrintfCursor* cursor);
// The next element, opening arguments as needed; 29 when none remains.
int PrintfNextValue(InterpContext* ctx, PrintfCursor* cursor, PrintfValue* value);
// Elements left in the current argument, opening the next non-empty one when
// it is used up; 29 when none remains.
int PrintfCharsLeft(InterpContext* ctx, PrintfCursor* cursor, int* count);
// Whether a further pass of the format would find a value: elements left in
// the current argument, or a later argument that has some (or cannot be
// sized, so that the next pass reports it).
bool PrintfValuesRemain(InterpContext* ctx, const PrintfCursor& cursor);

}  // namespace oxe
