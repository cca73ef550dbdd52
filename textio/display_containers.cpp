// Lists, structures, cell and structure arrays and objects of user classes
// on screen. Their elements are not displayed in full: each one is summed up
// in a few words ("real 1x3", "'ab'", "2x2 cell array"), so that a container
// shows its shape at a glance however deep it is nested.
#include <cmath>
#include <cstring>

#include "base/number_format.h"
#include "base/strings.h"
#include "engine/context.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "textio/display.h"

namespace oxe {
namespace {

// Strings shown in full inside containers are at most this long.
constexpr int kShortStringLength = 20;
// Room asked for before one summary; a summary longer than the whole line
// buffer is cut.
constexpr int kSummaryRoom = 256;

// The element records of a list-family payload, in order. A record that
// would run past the end of the payload ends the walk.
class Records {
 public:
  Records(const unsigned char* first, const unsigned char* end) : at_(first), end_(end) {}
  bool Next(ListElementHeader* h, const unsigned char** payload) {
    if (end_ - at_ < 16) return false;
    *h = ReadElementHeader(at_);
    const int64_t bytes = 8 * (int64_t{kElementHeaderUnits} + h->size);
    if (h->size < 0 || bytes > end_ - at_) return false;
    *payload = at_ + 8 * kElementHeaderUnits;
    at_ += bytes;
    return true;
  }

 private:
  const unsigned char* at_;
  const unsigned char* end_;
};

// A typed array read from its payload, with the checks of the engine's own
// getters: the header must describe exactly what the payload holds.
struct TypedPayload {
  int32_t code;
  int ndims;
  int32_t dims[kMaxDims];
  int64_t numel;
  const unsigned char* elements;
};

bool ReadTypedPayload(const ListElementHeader& h, const unsigned char* payload, TypedPayload* a) {
  if (h.size < 1) return false;
  int32_t head[2];
  std::memcpy(head, payload, sizeof head);
  const int ndims = head[1];
  if (ndims < 2 || ndims > kMaxDims || TypedHeaderUnits(ndims) > h.size) return false;
  a->code = head[0];
  a->ndims = ndims;
  std::memcpy(a->dims, payload + 8, sizeof(int32_t) * ndims);
  int64_t numel = 1;
  for (int i = 0; i < ndims && numel > 0; ++i) {
    numel *= a->dims[i] > 0 ? a->dims[i] : 0;
    if (numel > kMaxFloatElements) return false;
  }
  const int width = ElementWidth(a->code);
  if (width == 0) return false;
  const int64_t bytes = numel * width * (IsComplexElementCode(a->code) ? 2 : 1);
  if (8 * int64_t{TypedHeaderUnits(ndims)} + bytes > 8 * int64_t{h.size}) return false;
  a->numel = numel;
  a->elements = payload + 8 * TypedHeaderUnits(ndims);
  return true;
}

void AppendIdentifier(LineBuffer& line, int id) {
  const char* text = nullptr;
  int length = 0;
  if (GetIdentifierText(line.ctx(), id, &text, &length) == kOk) line.Append(text, length);
}

void AppendInt(LineBuffer& line, int64_t value) {
  FormatInt64Decimal(line.Text(), line.Position(), value, false, 0, false, false, false, 1,
                     line.size());
}

void AppendDescription(LineBuffer& line, int kind, bool isUnsigned, bool isComplex,
                       bool isLogical, bool isChar, int ndims, const int32_t* dims,
                       int fieldCount) {
  DescribeArray(line.Text(), line.size(), line.Position(), kind, isUnsigned, isComplex, isLogical,
                isChar, ndims, dims, fieldCount);
}

// A cell or structure array: its dimensions, and the field count.
void DescribeContainer(LineBuffer& line, const ListElementHeader& h,
                       const unsigned char* payload) {
  const ValueEntry entry{h.flags, h.size, h.aux};
  ListShape shape;
  if (DecodeListShape(&entry, payload, '?', &shape) != kOk) return;
  const bool structs = h.aux == LIST_STRUCT_ARRAY;
  AppendDescription(line, structs ? kDescribeStruct : kDescribeCell, false, false, false, false,
                    shape.ndims, shape.dims, structs ? shape.fieldCount : -1);
}

// A double scalar inside a container: the sign form, a fraction, or the
// number left-justified; 'f' drops the decimals of a whole number.
void SummarizeDoubleScalar(LineBuffer& line, double re, double im, bool complex) {
  InterpContext* ctx = line.ctx();
  const char letter = ctx->displayLetter;
  if (letter == '+') {
    line.Put(re != 0 || im != 0 ? '+' : ' ');
    return;
  }
  if (letter == '/') {
    FormatRational(ctx, line.Text(), line.Position(), re, im, -1, false, line.size());
    return;
  }
  int digits = ctx->displayDigits;
  if (letter == 'f' && std::floor(re) == re && std::floor(im) == im) digits = 0;
  if (complex) {
    FormatComplex(line.Text(), line.Position(), re, im, digits, letter, 0, true, false,
                  ctx->imaginaryLetter, false, false, false, line.size());
  } else {
    FormatReal(line.Text(), line.Position(), re, digits, letter, 0, true, false, false, false,
               false, false, line.size());
  }
}

void SummarizeDoubleMatrix(LineBuffer& line, const ListElementHeader& h,
                           const unsigned char* payload) {
  const bool complex = IsComplexFlag(h.flags);
  const int cols = h.aux;
  const int rows = cols > 0 ? h.size / (cols * (complex ? 2 : 1)) : 0;
  if (rows * cols == 0) {
    line.Append("[]");
    return;
  }
  if (rows * cols > 1) {
    line.Append(complex ? "complex " : "real ");
    AppendInt(line, rows);
    line.Put('x');
    AppendInt(line, cols);
    return;
  }
  double parts[2] = {0, 0};
  std::memcpy(parts, payload, complex ? 16 : 8);
  SummarizeDoubleScalar(line, parts[0], parts[1], complex);
}

// A short row of characters between quotes; control characters as '?'.
void SummarizeShortString(LineBuffer& line, const TypedPayload& a) {
  InterpContext* ctx = line.ctx();
  line.Put('\'');
  for (int64_t k = 0; k < a.numel && line.Room() > 2; ++k) {
    uint16_t c;
    std::memcpy(&c, a.elements + 2 * k, 2);
    if (c < 32) {
      line.Put('?');
    } else if (c < 0x80 || ctx->charEncoder == nullptr) {
      line.Put(static_cast<char>(c));
    } else {
      ctx->charEncoder(c, line.Text(), line.Position(), line.size() - 2);
    }
  }
  line.Put('\'');
}

void SummarizeTypedArray(LineBuffer& line, const ListElementHeader& h,
                         const unsigned char* payload) {
  TypedPayload a;
  if (!ReadTypedPayload(h, payload, &a)) return;
  const bool isChar = h.aux == BLOB_CHAR;
  const bool isLogical = h.aux == BLOB_LOGICAL;
  const bool scalar = a.ndims == 2 && a.numel == 1;
  if (isChar && a.ndims == 2 && a.dims[0] <= 1 && a.dims[1] <= kShortStringLength) {
    SummarizeShortString(line, a);
    return;
  }
  if (scalar && isLogical) {
    line.Append(a.elements[0] ? "true" : "false");
    return;
  }
  if (scalar && !isChar && IsIntegerElementCode(a.code)) {
    DisplayIntegerArray(line, a.code & 0x7F, (a.code & 0x80) != 0, 1, 1, a.elements, true, false,
                        false);
    return;
  }
  if (scalar && (a.code == ELEM_SINGLE || a.code == ELEM_SINGLE_COMPLEX)) {
    const auto* re = reinterpret_cast<const float*>(a.elements);
    DisplaySingleMatrix(line, 1, 1, re, a.code == ELEM_SINGLE_COMPLEX ? re + 1 : nullptr, true,
                        false);
    return;
  }
  if (scalar) {
    line.Append("scalar number");
    return;
  }
  int kind = kDescribeDouble;
  if (a.code == ELEM_SINGLE || a.code == ELEM_SINGLE_COMPLEX) {
    kind = kDescribeSingle;
  } else if (IsIntegerElementCode(a.code)) {
    kind = a.code & 0x7F;
  }
  AppendDescription(line, kind, (a.code & 0x80) != 0, IsComplexElementCode(a.code), isLogical,
                    isChar, a.ndims, a.dims, -1);
}

// One element inside a container, summed up in a few words.
void Summarize(LineBuffer& line, const ListElementHeader& h, const unsigned char* payload) {
  line.Reserve(kSummaryRoom);
  if (IsListFamily(h.flags)) {
    switch (h.aux) {
      case LIST_PLAIN:
      case LIST_FIELD_VALUES:
        line.Append(h.size > 0 ? "list" : "{}");
        return;
      case LIST_STRUCT:
        line.Append("struct");
        return;
      case LIST_CELL:
      case LIST_STRUCT_ARRAY:
        DescribeContainer(line, h, payload);
        return;
      default:  // an object of a user class
        AppendIdentifier(line, h.aux);
        line.Append(" object");
        return;
    }
  }
  if (IsPlainNumeric(h.flags)) {
    SummarizeDoubleMatrix(line, h, payload);
    return;
  }
  if (!IsBlob(h.flags)) return;
  switch (h.aux) {
    case BLOB_NULL:
      line.Append("null");
      return;
    case BLOB_INLINE:
      line.Append("inline");
      return;
    case BLOB_FUNCREF: {
      int16_t length = 0;
      if (h.size > 0) std::memcpy(&length, payload, 2);
      if (length < 0 || length > 8 * h.size - 4) length = 0;
      line.Put('@');
      line.Append(reinterpret_cast<const char*>(payload + 4), length);
      return;
    }
    case BLOB_ARRAY:
    case BLOB_CHAR:
    case BLOB_LOGICAL:
      SummarizeTypedArray(line, h, payload);
      return;
    default:  // a native object: its class, when a table names it
      if (const char* name = GetClassNameOfKind(line.ctx(), h.aux)) line.Append(name);
      return;
  }
}

// Elements on one line, separated by commas.
void DisplayElementsInline(LineBuffer& line, Records records) {
  ListElementHeader h;
  const unsigned char* payload = nullptr;
  bool first = true;
  while (line.ok() && records.Next(&h, &payload)) {
    if (!first) line.Put(',');
    first = false;
    Summarize(line, h, payload);
  }
}

// Fields one to a line: "name: summary".
void DisplayFields(LineBuffer& line, Records records) {
  ListElementHeader h;
  const unsigned char* payload = nullptr;
  while (line.ok() && records.Next(&h, &payload)) {
    line.Reserve(kSummaryRoom);
    if (h.name != 0) AppendIdentifier(line, h.name);
    line.Append(": ");
    Summarize(line, h, payload);
    line.EndLine();
  }
}

}  // namespace

void DisplayListFamily(LineBuffer& line, int depth) {
  InterpContext* ctx = line.ctx();
  const ValueEntry entry = *EntryAtDepth(ctx, depth);
  const auto* payload = static_cast<const unsigned char*>(PayloadAtDepth(ctx, depth));
  const unsigned char* end = payload + 8 * int64_t{entry.size};
  const int kind = entry.aux;
  const bool object = kind < LIST_PLAIN || kind > LIST_FIELD_VALUES;
  if (object) {
    line.Put(' ');
    AppendIdentifier(line, kind);
    line.Append(" object");
    line.EndLine();
    DisplayFields(line, Records(payload, end));
    return;
  }
  if (entry.size == 0) {
    if (kind == LIST_STRUCT) line.Append(" (empty struct)");
    if (kind != LIST_STRUCT && kind != LIST_FIELD_VALUES) line.Append(" {}");
    line.EndLine();
    return;
  }
  switch (kind) {
    case LIST_PLAIN:
      line.Append(" {");
      DisplayElementsInline(line, Records(payload, end));
      line.Put('}');
      line.EndLine();
      return;
    case LIST_FIELD_VALUES:
      DisplayElementsInline(line, Records(payload, end));
      line.EndLine();
      return;
    case LIST_STRUCT:
      DisplayFields(line, Records(payload, end));
      return;
    default: {  // cell and structure arrays: their description only
      const ListElementHeader h{entry.flags, entry.size, entry.aux, 0};
      line.Reserve(kSummaryRoom);
      DescribeContainer(line, h, payload);
      line.EndLine();
      return;
    }
  }
}

}  // namespace oxe
