// Values written back as source text that rebuilds them: numbers read back
// as the same numbers, arrays keep their class and shape, containers are
// written with the constructors that rebuild them.
//
// Without a precision a double is written with the shortest text that reads
// back to the same double and a single with the shortest for a single; with
// one, that many significant digits, correctly rounded. -0, NaN and +-Inf
// read back as themselves; a complex value always shows both parts.
// Containers nest to 30 levels; deeper ones give 109 and no text.
#pragma once

#include <cstdint>

namespace oxe {

struct BuiltinCall;
struct InterpContext;
struct ValueEntry;

struct DumpRequest {
  uint16_t* buffer = nullptr;  // output, `capacity` characters
  int64_t capacity = 0;
  int64_t position = 0;        // characters already in the buffer; advanced
  const char* name = nullptr;  // when given: name = text; and a line end
  int nameLength = -1;         // -1: NUL-terminated
  bool oneLine = false;        // ", " and "; " instead of line ends
  int precision = 0;           // significant digits of doubles; 0: shortest
  // The buffer is the payload of a string reserved on top of the value
  // stack (ReserveWideStringBuffer): a native object's hook is then run
  // above the text committed so far, which is reopened afterwards.
  bool bufferOnTop = false;
};

// Writes the text of the value at `depth` into the request's buffer; the
// value stays. 3 when the buffer runs short, 109 for containers nested too
// deep, 46 for a kind that has no source text here (bound calls, native
// objects of a class without a "+wdump" or "+dump" hook). A native object's
// text is its class's hook's: the object is pushed, the class key of the
// running extension set to its class, and the hook called as
// fn(ctx, area, capacity, &count, cookie) with the rest of the buffer as its
// area (16-bit characters for "+wdump", bytes for "+dump"); it removes the
// object. Structure arrays are written as cell2struct of their struct2cell
// form, objects of user classes as class(struct(...), 'name', parents...).
int DumpValue(InterpContext* ctx, int depth, DumpRequest* request);

// The text of a value given by its entry and payload (which must not lie in
// the free data space) onto fd, as an assignment when `name` is given (length
// -1: NUL-terminated): through the source character set, with fd's line ends,
// held as one block of output, polling the user break at every line end
// (501). precision 0 is the shortest exact text.
int DumpToFd(InterpContext* ctx, int fd, const ValueEntry& entry, const void* payload,
             const char* name, int nameLength, int precision);

// Writes variables as assignments on fd, held as one block of output: the
// variables of the innermost frame that has variables (a declared global or
// persistent one with its shared value; with `mark` preceded by the line
// "global NAME" or "persistant NAME"), or, with `globalsOnly`, every global
// variable that has a value (with `mark` preceded by "global NAME"). 302 for
// a negative descriptor.
int DumpVariablesToFd(InterpContext* ctx, int fd, bool mark, bool globalsOnly, int precision);

// The text of one 2-D numeric, character or logical array given its storage
// (row by row; an imaginary plane after the real one) and element code
// (values.h codes; 0 for characters, 1 with `logical` for logical arrays).
struct NumericArray {
  const void* data = nullptr;
  int rows = 0, columns = 0;
  int32_t elementCode = 64;  // ELEM_* code
  bool isChar = false, isLogical = false;
};
int DumpNumericArray(const NumericArray& array, DumpRequest* request);

// dumpvar(value), dumpvar(name, value), dumpvar(fd, name, value), with the
// named arguments fd (no output only) and NPrec. With one output (nargout =
// 1) the text is returned as a string; otherwise it is written on the
// descriptor (1 by default) and, when nargout < 0, the void value is pushed.
// A library record's function.
int DumpvarBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

// The variables builtin (opcode 125): a structure with one field per variable
// of the calling frame that has a value (declared globals and persistents
// through their shared value), in the frame's order.
int VariablesBuiltin(InterpContext* ctx, BuiltinCall call);

}  // namespace oxe
