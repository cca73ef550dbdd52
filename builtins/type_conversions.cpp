// Conversions between classes. The one-argument conversions use the engine's
// conversions in place; char, cast and typecast decide every refusal before
// they change anything, then build their result above the arguments and
// remove the arguments below it.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "builtins/types.h"
#include "engine/arguments/args.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "base/convert.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {

// Turns stack arguments into values of another class and gives element codes their class names.
// ReadSource is the common entry for code that needs raw elements: it describes an argument as
// code, shape and data pointer, and CharCodeOf, Typecast and the byte swap work from that
// description. For cast and typecast, ReadClassName first turns the name on top into a target and
// an element width, then the selector picks value conversion or byte reinterpretation. Depths
// count from the top of the stack, so each push moves the arguments one deeper, and later reads
// and deletions must allow for it.
const char* ElementClassName(int32_t code) {
  switch (code) {
    case ELEM_INT8: return "int8";
    case ELEM_INT16: return "int16";
    case ELEM_INT32: return "int32";
    case ELEM_INT64: return "int64";
    case ELEM_UINT8: return "uint8";
    case ELEM_UINT16: return "uint16";
    case ELEM_UINT32: return "uint32";
    case ELEM_UINT64: return "uint64";
    case ELEM_DOUBLE: case ELEM_DOUBLE_COMPLEX: return "double";
    case ELEM_SINGLE: case ELEM_SINGLE_COMPLEX: return "single";
    default: return nullptr;
  }
}

namespace {

// A numeric, character or logical argument as the conversions read it: its
// element code (the real code of a complex one), shape and real plane.
struct ConversionSource {
  // For an integer source this is the element width in bytes, with 128 added when unsigned, so 130
  // means two unsigned bytes.
  int32_t code;
  int ndims;
  int32_t dims[kMaxDims];
  int numel;
  // Points at the argument's own elements, not at a copy; swapbytes relies on this to write its
  // result in place.
  const unsigned char* re;
  bool complex;
};

// Tries the double, single and integer getters in turn; the first that accepts the argument
// decides the code. Characters and logical values pass through the integer getter, and its status
// is the one returned when none accepts. On failure the fields of s must not be used.
int ReadSource(InterpContext* ctx, int depth, ConversionSource* s) {
  double *dre = nullptr, *dim = nullptr;
  if (GetDoubleArrayArg(ctx, depth, &s->ndims, s->dims, &s->numel, &dre, &dim) == kOk) {
    s->code = ELEM_DOUBLE;
    s->re = reinterpret_cast<const unsigned char*>(dre);
    s->complex = dim != nullptr;
    return kOk;
  }
  float *fre = nullptr, *fim = nullptr;
  if (GetSingleArrayArg(ctx, depth, &s->ndims, s->dims, &s->numel, &fre, &fim) == kOk) {
    s->code = ELEM_SINGLE;
    s->re = reinterpret_cast<const unsigned char*>(fre);
    s->complex = fim != nullptr;
    return kOk;
  }
  int size = 0;
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  if (const int status = GetIntegerArrayArg(ctx, depth, &s->ndims, s->dims, &s->numel, &size,
                                            &isUnsigned, &elements))
    return status;
  s->code = size | (isUnsigned ? 128 : 0);
  s->re = static_cast<const unsigned char*>(elements);
  s->complex = false;
  return kOk;
}

// Element k of a source as a 16-bit character code: a floating value
// truncated through a 64-bit integer, an integer's low 16 bits.
uint16_t CharCodeOf(const ConversionSource& s, int64_t k) {
  // 65.9 gives 65, and -1.0 gives 65535 because only the low 16 bits of the 64-bit integer are
  // kept.
  if (s.code == ELEM_DOUBLE) {
    double x;
    std::memcpy(&x, s.re + 8 * k, 8);
    return static_cast<uint16_t>(DoubleToInt64(x));
  }
  if (s.code == ELEM_SINGLE) {
    float x;
    std::memcpy(&x, s.re + 4 * k, 4);
    return static_cast<uint16_t>(DoubleToInt64(x));
  }
  // Splits the code ReadSource built: the low seven bits are the width, bit 128 the signedness.
  // Code 130 steps two bytes per element and loads without sign extension.
  const int width = s.code & 0x7F;
  return static_cast<uint16_t>(LoadIntegerElement(s.re + width * k, width, (s.code & 128) != 0));
}

// --- Class names ---------------------------------------------------------------------

enum class Target { kDouble, kSingle, kChar, kLogical, kInteger };

struct ConversionClassName {
  Target target;
  int width;  // bytes of one element
  bool isUnsigned;
};

// Compares the whole suffix, so "int", "int08" and "int8x" are refused; width is written only on a
// match.
bool ParseIntegerSuffix(const char* suffix, int* width) {
  if (std::strcmp(suffix, "8") == 0) *width = 1;
  else if (std::strcmp(suffix, "16") == 0) *width = 2;
  else if (std::strcmp(suffix, "32") == 0) *width = 4;
  else if (std::strcmp(suffix, "64") == 0) *width = 8;
  else return false;
  return true;
}

// Reads the class name on top; 108 for anything but the twelve names, exactly
// written (a character beyond 7-bit text names no class).
int ReadClassName(InterpContext* ctx, ConversionClassName* name) {
  uint16_t* chars = nullptr;
  int length = 0;
  if (GetStringArg(ctx, 0, &chars, &length) != kOk) return kWrongTypeBuiltin;
  // The longest name, "logical", has seven characters and just fits with its terminator; the
  // length test below must stay ahead of the copy.
  char text[8];
  if (length >= static_cast<int>(sizeof text)) return kUnknownOption;
  for (int i = 0; i < length; ++i) {
    // An embedded zero would end the comparisons early, making "char" followed by a zero and more
    // text pass as "char".
    if (chars[i] == 0 || chars[i] > 127) return kUnknownOption;
    text[i] = static_cast<char>(chars[i]);
  }
  text[length] = '\0';
  name->width = 0;
  name->isUnsigned = false;
  if (std::strcmp(text, "double") == 0) name->target = Target::kDouble, name->width = 8;
  else if (std::strcmp(text, "single") == 0) name->target = Target::kSingle, name->width = 4;
  else if (std::strcmp(text, "char") == 0) name->target = Target::kChar, name->width = 2;
  else if (std::strcmp(text, "logical") == 0) name->target = Target::kLogical, name->width = 1;
  else if (std::strncmp(text, "int", 3) == 0 && ParseIntegerSuffix(text + 3, &name->width))
    name->target = Target::kInteger;
  else if (std::strncmp(text, "uint", 4) == 0 && ParseIntegerSuffix(text + 4, &name->width))
    name->target = Target::kInteger, name->isUnsigned = true;
  else
    return kUnknownOption;
  return kOk;
}

// x below a class name: a double, single, integer, character or logical
// array, and a string.
int CheckCastArguments(InterpContext* ctx) {
  // The signatures are alternatives: the first accepted one ends the search, and if none fits the
  // caller gets the status of the last.
  int status = CheckArgSignature(ctx, 2, "AS");
  if (status != kOk) status = CheckArgSignature(ctx, 2, "BS");
  if (status != kOk) status = CheckArgSignature(ctx, 2, "jS");
  return status;
}

// Converts x in place while the name still lies above it, which is why x is at depth 1 throughout.
// The name is removed only after success, so a refusal leaves both arguments on the stack.
int Cast(InterpContext* ctx, const ConversionClassName& name) {
  int status = kOk;
  switch (name.target) {
    case Target::kDouble:
    case Target::kSingle:
      status = ConvertArgToFloat(ctx, 1, name.target == Target::kSingle, nullptr);
      break;
    case Target::kLogical:
      status = ConvertArgToLogical(ctx, 1);
      break;
    case Target::kChar:
    case Target::kInteger: {
      // Characters are unsigned 16-bit integers under another kind.
      const bool isUnsigned = name.isUnsigned || name.target == Target::kChar;
      status = ConvertArgToInteger(ctx, 1, name.width, isUnsigned, false);
      if (status == kOk && name.target == Target::kChar) EntryAtDepth(ctx, 1)->aux = BLOB_CHAR;
      break;
    }
  }
  if (status != kOk) return status;
  // Removes the name on top, leaving the converted x as the result.
  DeleteValues(ctx, 0, 1);
  return kOk;
}

// Copies x's real plane unchanged into a new array of the named class. The checks on size come
// before the push, and x stays on the stack until its bytes have been copied.
int Typecast(InterpContext* ctx, const ConversionClassName& name) {
  ConversionSource x;
  if (const int status = ReadSource(ctx, 1, &x)) return AsBuiltinStatus(status);
  const int64_t bytes = int64_t{x.numel} * ElementWidth(x.code);
  // Three uint8 elements cannot become uint16, since 3 % 2 is 1. The width is never zero here
  // because ReadClassName sets it for each name it accepts.
  if (bytes % name.width != 0) return kBadSize;
  const int64_t n = bytes / name.width;
  // Tested on the 64-bit count, before it is narrowed to an int32 dimension.
  if (n > kMaxFloatElements) return kObjectTooLarge;
  int32_t dims[2] = {static_cast<int32_t>(n), 1};
  // A 1-by-3 double holds 24 bytes and becomes a 1-by-6 int32; a 3-by-1 or 2-by-2 source gives a
  // column.
  if (x.ndims == 2 && x.dims[0] == 1) std::swap(dims[0], dims[1]);
  // A source with no rows gives 0-by-0 rather than the 0-by-1 set above.
  if (x.dims[0] == 0) dims[0] = dims[1] = 0;
  void* out = nullptr;
  int status = kOk;
  switch (name.target) {
    case Target::kDouble: {
      double* re = nullptr;
      status = PushDoubleArray(ctx, 2, dims, &re, nullptr);
      out = re;
      break;
    }
    case Target::kSingle: {
      float* re = nullptr;
      status = PushSingleArray(ctx, 2, dims, &re, nullptr);
      out = re;
      break;
    }
    case Target::kChar: {
      uint16_t* chars = nullptr;
      status = PushCharArray(ctx, 2, dims, &chars);
      out = chars;
      break;
    }
    case Target::kLogical: {
      uint8_t* bits = nullptr;
      status = PushLogicalArray(ctx, 2, dims, &bits);
      out = bits;
      break;
    }
    case Target::kInteger:
      status = PushIntegerArray(ctx, 2, dims, name.width, name.isUnsigned, &out);
      break;
  }
  if (status != kOk) return status;
  // The bytes as they lie, in the machine's (little-endian) order; a logical
  // result may hold bytes other than 0 and 1.
  if (bytes > 0) std::memcpy(out, x.re, static_cast<size_t>(bytes));
  // The result is at depth 0, the name at 1 and x at 2, so two values go from depth 1.
  DeleteValues(ctx, 1, 2);
  return kOk;
}

}  // namespace

int DoubleBuiltin(InterpContext* ctx, BuiltinCall) {
  return AsBuiltinStatus(ConvertArgToFloat(ctx, 0, false, nullptr));
}

int SingleBuiltin(InterpContext* ctx, BuiltinCall) {
  return AsBuiltinStatus(ConvertArgToFloat(ctx, 0, true, nullptr));
}

// Works in passes: check the types, measure the rows, then push and fill. The early passes only
// read, so a refusal there leaves the stack untouched.
int CharBuiltin(InterpContext* ctx, BuiltinCall call) {
  int nargin = call.nargin;
  if (nargin <= 0) return PushString(ctx, 0, nullptr);
  if (const int status = CheckArgSignature(ctx, nargin, nullptr)) return status;
  // Every argument is read before anything changes, the first one first.
  int rows = 0, width = 0;
  for (int depth = nargin - 1; depth >= 0; --depth) {
    ConversionSource s;
    if (ReadSource(ctx, depth, &s) != kOk) return depth == 0 ? kWrongTypeBuiltin : kWrongType;
  }
  // Skipped for a single argument, which may have more than two dimensions because it keeps its
  // shape.
  for (int depth = nargin - 1; depth >= 0 && nargin > 1; --depth) {
    ConversionSource s;
    ReadSource(ctx, depth, &s);
    if (s.ndims != 2) return kBadSize;
    // Empty arguments add neither a row nor width: "ab", "" and "cde" make a 2-by-3 result. The
    // dimension test comes first, so an empty array with three dimensions is still refused.
    if (s.numel == 0) continue;
    rows += s.dims[0];
    width = std::max(width, static_cast<int>(s.dims[1]));
  }
  if (nargin == 1) {
    ConversionSource s;
    ReadSource(ctx, 0, &s);
    ValueEntry* entry = EntryAtDepth(ctx, 0);
    // Already characters, so the argument itself is the result.
    if (IsBlob(entry->flags) && entry->aux == BLOB_CHAR) return kOk;
    uint16_t* chars = nullptr;
    if (const int status = PushCharArray(ctx, s.ndims, s.dims, &chars)) return status;
    for (int k = 0; k < s.numel; ++k) chars[k] = CharCodeOf(s, k);
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  // The product is formed in 64 bits so that it cannot wrap before the comparison.
  if (int64_t{rows} * width > kMaxIntegerElements) return kObjectTooLarge;
  const int32_t dims[2] = {rows, width};
  uint16_t* chars = nullptr;
  if (const int status = PushCharArray(ctx, 2, dims, &chars)) return status;
  // The arguments lie below the result now, one deeper each.
  int row = 0;
  // Starts at nargin, where the first argument now lies, so rows come out in argument order.
  for (int depth = nargin; depth >= 1; --depth) {
    ConversionSource s;
    ReadSource(ctx, depth, &s);
    // The numel test matters for a 1-by-0 argument: it has one row by its dimensions, but the
    // measuring pass reserved none for it.
    for (int r = 0; r < (s.numel > 0 ? s.dims[0] : 0); ++r, ++row) {
      uint16_t* line = chars + int64_t{row} * width;
      // Elements lie row by row, so element (r, c) is at r * dims[1] + c. With width 3, "ab" is
      // written as a, b, space.
      for (int c = 0; c < width; ++c)
        line[c] = c < s.dims[1] ? CharCodeOf(s, int64_t{r} * s.dims[1] + c) : uint16_t{' '};
    }
  }
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

int NotBuiltin(InterpContext* ctx, BuiltinCall call) {
  int negate = call.selector;
  if (const int status = ConvertArgToLogical(ctx, 0)) return AsBuiltinStatus(status);
  // The value is a logical array by now, so its bytes can be flipped in place. Testing for nonzero
  // turns any such byte into 0; a 7, which typecast can leave in a logical array, negates like a
  // 1.
  if (negate) {
    int numel = 0;
    void* elements = nullptr;
    GetIntegerArrayArg(ctx, 0, nullptr, nullptr, &numel, nullptr, nullptr, &elements);
    auto* bits = static_cast<uint8_t*>(elements);
    for (int k = 0; k < numel; ++k) bits[k] = bits[k] ? 0 : 1;
  }
  return kOk;
}

int UplusBuiltin(InterpContext* ctx, BuiltinCall) {
  ValueEntry* entry = EntryAtDepth(ctx, 0);
  if (IsPlainNumeric(entry->flags)) return kOk;
  if (IsBlob(entry->flags)) {
    switch (entry->aux) {
      case BLOB_ARRAY: return kOk;
      // The elements are uint16 and uint8 already: only the kind changes.
      case BLOB_CHAR:
      case BLOB_LOGICAL: {
        // The description is not used further; the read only confirms that the elements are
        // accessible before the kind is changed.
        ConversionSource s;
        if (ReadSource(ctx, 0, &s) != kOk) return kWrongTypeBuiltin;
        entry->aux = BLOB_ARRAY;
        return kOk;
      }
      default: break;
    }
  }
  return kWrongTypeBuiltin;
}

int SwapbytesBuiltin(InterpContext* ctx, BuiltinCall) {
  ConversionSource s;
  if (ReadSource(ctx, 0, &s) != kOk) return kWrongTypeBuiltin;
  if (s.code == ELEM_DOUBLE || s.code == ELEM_SINGLE) {
    if (const int status = DropImaginaryPart(ctx)) return AsBuiltinStatus(status);
    // Read again because the earlier description was taken before the imaginary part was dropped.
    ReadSource(ctx, 0, &s);
  }
  const int width = ElementWidth(s.code);
  // Writes straight into the argument, so nothing is pushed and its class and shape stay. A uint16
  // 0x0102 becomes 0x0201; one-byte elements do not change.
  auto* p = const_cast<unsigned char*>(s.re);
  for (int k = 0; k < s.numel; ++k, p += width) std::reverse(p, p + width);
  return kOk;
}

int CastBuiltin(InterpContext* ctx, BuiltinCall call) {
  int reinterpret = call.selector;
  // Signature and name are both settled before either conversion runs, so a bad name is reported
  // with x still unconverted.
  if (const int status = CheckCastArguments(ctx)) return status;
  ConversionClassName name;
  if (const int status = ReadClassName(ctx, &name)) return status;
  return reinterpret ? Typecast(ctx, name) : Cast(ctx, name);
}

}  // namespace oxe
