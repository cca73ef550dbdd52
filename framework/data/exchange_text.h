// Exchange texts: how applications hand data to the clipboard, to drops and
// to each other. A typed text starts with the line %VZ xdata "TYPE", may
// carry a link line %VZ link II NN naming the exporting instance and its
// link number, and holds one OXE expression that evaluates to the data; a
// text without that header is plain text of type "text".
//
// The texts come from other programs and are read as hostile input: the
// reader never looks past the length it is given, evaluates only code that
// passes the safe-code check and yields exactly one value, and leaves the
// interpreter's stacks as they were whenever it fails.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

struct InterpContext;

// Requests of PushExchangeData: the IDs of `_xdata` and `_xdatatype`.
inline constexpr int32_t kExchangeValueRequest = 38;
inline constexpr int32_t kExchangeTypeRequest = 39;
inline constexpr int kExchangeTypeBufferBytes = 32;

// Pushes the type or the value of the text (null or length <= 0: an empty
// string). 124 when the body is not exactly one expression, 107 when its
// code is not safe, else the status of the evaluation.
int PushExchangeData(InterpContext* ictx, int32_t request, const char* text, int32_t length);

// The double quote (34) when the text starts a typed header; otherwise
// copies "text" into the 32-byte buffer and answers the bytes copied.
int32_t CheckExchangeText(char* type, const char* text, int32_t length);

// The link line of an imported text (the line after the first, past its
// line ends) compared with "%VZ link ## **": true when the comparison did
// not stop at a mismatch; a number whose digits the text does not reach is
// -1.
bool ReadExchangeLink(const char* text, int32_t length, int32_t* instance, int32_t* number);

// The export buffer that `_xdata` and `_xdatatype` outputs write into.
struct ExchangeBuffer {
  char* bytes;
  int32_t capacity;
  int32_t* length;  // in/out: 0 before the first output
};

// Writes the value at the depth (which stays) into the buffer: as source
// text when the buffer holds text already or a type output follows, else a
// string as its encoded bytes, a real matrix as tab-separated rows. 10000
// when the text does not fit.
int WriteExchangeData(FrameworkContext* ctx, const ExchangeBuffer& out, int depth, bool typeFollows);
// Puts the header for the type at the depth (which stays), with a link
// line for a link number and instance ID from 0 to 99, in front of the
// buffer's text. 10000 when it does not fit.
int WriteExchangeType(FrameworkContext* ctx, const ExchangeBuffer& out, int depth, int32_t instance, int32_t link);

}  // namespace oxe
