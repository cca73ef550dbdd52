#include "textio/dump.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "builtins/types.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/arguments/conversions.h"
#include "engine/extensions/extensions.h"
#include "engine/context.h"
#include "engine/code/identifiers.h"
#include "engine/indexing/index_arith.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/tasks/user_break.h"
#include "engine/values/values.h"
#include "engine/descriptors/fd.h"

namespace oxe {
namespace {

constexpr int kMaxNesting = 30;
// A row is broken after the comma that follows this many characters.
constexpr int kRowBreakColumn = 59;

// Appends to the request's buffer; remembers running out of room instead of
// failing at every call, and where the current line of a row started.
class Writer {
 public:
  explicit Writer(DumpRequest* r) : r_(r) {}

  void Put(char c) {
    if (r_->position >= r_->capacity) {
      full_ = true;
      return;
    }
    r_->buffer[r_->position++] = static_cast<unsigned char>(c);
  }
  void Put16(uint16_t c) {
    if (r_->position >= r_->capacity) {
      full_ = true;
      return;
    }
    r_->buffer[r_->position++] = c;
  }
  void Put(const char* s) {
    while (*s) Put(*s++);
  }
  void Put(const char* s, int n) {
    for (int i = 0; i < n; ++i) Put(s[i]);
  }
  void PutInt(int64_t v) { PutDecimal(v, false); }
  void PutDecimal(int64_t v, bool isUnsigned) {
    char buf[24];
    const auto result = isUnsigned ? std::to_chars(buf, buf + sizeof buf, static_cast<uint64_t>(v))
                                   : std::to_chars(buf, buf + sizeof buf, v);
    Put(buf, static_cast<int>(result.ptr - buf));
  }
  void LineEnd() {
    Put('\n');
    MarkLine();
  }
  void MarkLine() { lineStart_ = r_->position; }
  int64_t LineLength() const { return r_->position - lineStart_; }
  bool OneLine() const { return r_->oneLine; }
  int Precision() const { return r_->precision; }
  int Status() const { return full_ ? kDataOverflow : kOk; }

 private:
  DumpRequest* r_;
  bool full_ = false;
  int64_t lineStart_ = 0;
};

bool IsNegativeZero(double x) { return x == 0 && std::signbit(x); }

void PutDouble(Writer& w, double x, int precision) {
  if (std::isnan(x)) return w.Put("NaN");
  if (std::isinf(x)) return w.Put(x < 0 ? "-Inf" : "Inf");
  char buf[64];
  const auto result = precision > 0
                          ? std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, precision)
                          : std::to_chars(buf, buf + sizeof buf, x);
  w.Put(buf, static_cast<int>(result.ptr - buf));
}

void PutSingle(Writer& w, float x) {
  if (std::isnan(x)) return w.Put("NaN");
  if (std::isinf(x)) return w.Put(x < 0 ? "-Inf" : "Inf");
  char buf[64];
  const auto result = std::to_chars(buf, buf + sizeof buf, x);
  w.Put(buf, static_cast<int>(result.ptr - buf));
}

// A complex element: re+imj, or complex(re,im) where that form would not
// read back (non-finite or negative-zero parts, and a zero imaginary part,
// which re+0j would lose: the sum is real).
void PutComplex(Writer& w, double re, double im, bool single, int precision) {
  const auto part = [&](double x) {
    if (single)
      PutSingle(w, static_cast<float>(x));
    else
      PutDouble(w, x, precision);
  };
  if (!std::isfinite(re) || !std::isfinite(im) || IsNegativeZero(re) || im == 0) {
    w.Put("complex(");
    part(re);
    w.Put(',');
    part(im);
    return w.Put(')');
  }
  part(re);
  if (!std::signbit(im)) w.Put('+');
  part(im);
  w.Put('j');
}

// The characters are 16-bit ones, or bytes standing for the characters of
// their codes.
template <typename Char>
void PutCharLiteralRow(Writer& w, const Char* chars, int n) {
  w.Put('\'');
  for (int i = 0; i < n; ++i) {
    const uint16_t c = chars[i];
    static constexpr char kEscapes[] = "abtnvfr";
    if (c >= 7 && c <= 13) {
      w.Put('\\');
      w.Put(kEscapes[c - 7]);
    } else if (c == '\'' || c == '\\') {
      w.Put('\\');
      w.Put(static_cast<char>(c));
    } else if (c < 32 || c == 127) {
      static constexpr char kHex[] = "0123456789abcdef";
      w.Put("\\x");
      w.Put(kHex[c >> 4]);
      w.Put(kHex[c & 15]);
    } else {
      w.Put16(c);
    }
  }
  w.Put('\'');
}

// Reads element i of an array as a double (real part), its imaginary part,
// or as an integer.
struct Elements {
  const NumericArray& a;
  int64_t numel;
  int width() const { return ElementWidth(a.elementCode); }
  bool isSingle() const { return a.elementCode == ELEM_SINGLE || a.elementCode == ELEM_SINGLE_COMPLEX; }
  bool isComplex() const { return IsComplexElementCode(a.elementCode); }
  double Re(int64_t i) const {
    if (isSingle()) return static_cast<const float*>(a.data)[i];
    return static_cast<const double*>(a.data)[i];
  }
  double Im(int64_t i) const {
    if (isSingle()) return static_cast<const float*>(a.data)[numel + i];
    return static_cast<const double*>(a.data)[numel + i];
  }
  int64_t Int(int64_t i) const {
    return LoadIntegerElement(static_cast<const unsigned char*>(a.data) + i * width(), width(),
                              (a.elementCode & 128) != 0);
  }
  uint8_t Bool(int64_t i) const { return static_cast<const uint8_t*>(a.data)[i]; }
  // Same stored bits: runs keep -0 and every NaN as they are.
  bool SameFloat(int64_t i, int64_t j) const {
    const double x = Re(i), y = Re(j);
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  bool IsPositiveZero(int64_t i) const {
    return Re(i) == 0 && !std::signbit(Re(i)) && (!isComplex() || (Im(i) == 0 && !std::signbit(Im(i))));
  }
};

void PutRun(Writer& w, const char* constructor, int64_t k) {
  w.Put(constructor);
  w.Put("(1,");
  w.PutInt(k);
  w.Put(')');
}

// Writes the element or run at column c of the row starting at `start` and
// answers the number of elements it consumed. `countingUntil` is the column
// where the last run of consecutive integers refused for the precision ends:
// a start inside it ends at the same value and is refused too, so it is not
// scanned again (scanning it at every element made a long one quadratic).
int64_t PutElementOrRun(Writer& w, const Elements& e, int64_t start, int64_t c, int64_t n,
                        bool suffix, int64_t& countingUntil) {
  const int64_t i = start + c;
  const int64_t left = n - c;
  const NumericArray& a = e.a;
  if (a.isLogical) {
    int64_t k = 1;
    while (c + k < n && (e.Bool(i + k) != 0) == (e.Bool(i) != 0)) ++k;
    w.Put(e.Bool(i) ? "true" : "false");
    if (k >= 2) {
      w.Put("(1,");
      w.PutInt(k);
      w.Put(')');
    }
    return k;
  }
  if (IsIntegerElementCode(a.elementCode)) {
    // 64-bit arrays have no class prefix to give a run its class.
    if (e.width() < 8) {
      int64_t k = 1;
      while (c + k < n && e.Int(i + k) == e.Int(i)) ++k;
      if (k >= 5) {
        const int64_t v = e.Int(i);
        if (v == 0) {
          PutRun(w, "zeros", k);
        } else {
          if (v != 1) {
            w.PutInt(v);
            w.Put('*');
          }
          PutRun(w, "ones", k);
        }
        return k;
      }
    }
    w.PutDecimal(e.Int(i), (a.elementCode & 128) != 0);
    if (suffix) w.Put(ElementClassName(a.elementCode));
    return 1;
  }
  // Floating point.
  if (left >= 6) {
    int64_t k = 0;
    while (c + k < n && e.IsPositiveZero(i + k)) ++k;
    if (k >= 5) {
      PutRun(w, "zeros", k);
      return k;
    }
  }
  if (!e.isComplex()) {
    const double x = e.Re(i);
    if (left >= 4 && e.SameFloat(i, i + 1)) {
      int64_t k = 1;
      while (c + k < n && e.SameFloat(i, i + k)) ++k;
      if (k >= 5 || (k >= 3 && x != 1)) {
        if (x == 0 && !std::signbit(x)) {
          PutRun(w, "zeros", k);
        } else if (x == 1) {
          PutRun(w, "ones", k);
        } else {
          if (e.isSingle())
            PutSingle(w, static_cast<float>(x));
          else
            PutDouble(w, x, w.Precision());
          w.Put('*');
          PutRun(w, "ones", k);
        }
        return k;
      }
    }
    if (left >= 3 && c >= countingUntil && std::fabs(x) * 2.220446049250313e-16 < 0.1 && !IsNegativeZero(x)) {
      int64_t k = 1;
      while (c + k < n && e.Re(i + k) == x + static_cast<double>(k)) ++k;
      countingUntil = c + k;
      // A precision that cannot tell the ends apart would not read back.
      if (k >= 3 && (w.Precision() == 0 || std::fabs(x + static_cast<double>(k)) < std::pow(10.0, w.Precision()))) {
        if (e.isSingle()) {
          PutSingle(w, static_cast<float>(x));
          w.Put(':');
          PutSingle(w, static_cast<float>(x + static_cast<double>(k - 1)));
        } else {
          PutDouble(w, x, w.Precision());
          w.Put(':');
          PutDouble(w, x + static_cast<double>(k - 1), w.Precision());
        }
        return k;
      }
    }
  }
  if (e.isComplex())
    PutComplex(w, e.Re(i), e.Im(i), e.isSingle(), w.Precision());
  else if (e.isSingle())
    PutSingle(w, static_cast<float>(e.Re(i)));
  else
    PutDouble(w, e.Re(i), w.Precision());
  return 1;
}

void PutDims(Writer& w, int ndims, const int32_t* dims) {
  w.Put(",[");
  for (int d = 0; d < ndims; ++d) {
    if (d) w.Put(',');
    w.PutInt(dims[d]);
  }
  w.Put("])");
}

}  // namespace

int DumpNumericArray(const NumericArray& a, DumpRequest* request) {
  Writer w(request);
  w.MarkLine();
  const int64_t numel = int64_t{a.rows} * a.columns;
  if (a.isChar) {
    const auto* chars = static_cast<const uint16_t*>(a.data);
    if (a.rows <= 1 || a.columns == 0) {
      PutCharLiteralRow(w, chars, a.rows == 1 ? a.columns : 0);
    } else {
      w.Put('[');
      for (int r = 0; r < a.rows; ++r) {
        if (r) {
          if (w.OneLine())
            w.Put("; ");
          else
            w.LineEnd();
        }
        PutCharLiteralRow(w, chars + int64_t{r} * a.columns, a.columns);
      }
      w.Put(']');
    }
    return w.Status();
  }
  const bool scalar = a.rows == 1 && a.columns == 1;
  const bool isInteger = !a.isLogical && IsIntegerElementCode(a.elementCode);
  const bool is64 = isInteger && ElementWidth(a.elementCode) == 8;
  const bool isSingle = !a.isLogical && (a.elementCode == ELEM_SINGLE || a.elementCode == ELEM_SINGLE_COMPLEX);
  const bool empty = numel == 0;
  bool prefix = false;
  if (!scalar || (isSingle && IsComplexElementCode(a.elementCode))) {
    if (isSingle) {
      w.Put("single(");
      prefix = true;
    } else if (a.isLogical && empty) {
      w.Put("logical(");
      prefix = true;
    } else if (isInteger && (!is64 || empty)) {
      w.Put(ElementClassName(a.elementCode));
      w.Put('(');
      prefix = true;
    }
  }
  {
    if (!scalar) w.Put('[');
    const Elements e{a, numel};
    const bool suffix = isInteger && (!prefix);
    for (int r = 0; r < a.rows && w.Status() == kOk; ++r) {
      if (r) {
        if (w.OneLine())
          w.Put("; ");
        else
          w.LineEnd();
      }
      const int64_t start = int64_t{r} * a.columns;
      int64_t countingUntil = 0;
      // Past the room, nothing more is written: the rest is not formatted.
      for (int64_t c = 0; c < a.columns && w.Status() == kOk;) {
        c += PutElementOrRun(w, e, start, c, a.columns, suffix, countingUntil);
        if (c < a.columns) {
          w.Put(',');
          if (!w.OneLine() && w.LineLength() > kRowBreakColumn) w.LineEnd();
        }
      }
    }
    if (!scalar) w.Put(']');
  }
  if (prefix) w.Put(')');
  if (scalar && isSingle && !prefix) w.Put("single");
  return w.Status();
}

namespace {

// One value as the walk meets it: its entry and its payload.
struct Node {
  ValueEntry entry;
  const unsigned char* payload;
};

int DumpNode(InterpContext* ctx, const Node& v, DumpRequest* request, int level);

int DumpArray(const NumericArray& a, int ndims, const int32_t* dims, DumpRequest* request) {
  if (ndims <= 2) return DumpNumericArray(a, request);
  // More than two dimensions: the elements in storage order as one row.
  Writer w(request);
  w.Put("reshape(");
  if (const int s = w.Status()) return s;
  NumericArray row = a;
  int64_t numel = 1;
  for (int d = 0; d < ndims; ++d) numel *= dims[d];
  row.rows = 1;
  row.columns = static_cast<int>(numel);
  if (const int s = DumpNumericArray(row, request)) return s;
  PutDims(w, ndims, dims);
  return w.Status();
}

void Separate(Writer& w) {
  w.Put(',');
  if (w.OneLine())
    w.Put(' ');
  else
    w.LineEnd();
}

// The element records of a list-family payload, written one after another.
int DumpRecords(InterpContext* ctx, const unsigned char* p, int records, DumpRequest* request,
                int level, bool withNames) {
  for (int k = 0; k < records; ++k) {
    ListElementHeader h;
    std::memcpy(&h, p, sizeof h);
    Writer w(request);
    if (k) Separate(w);
    if (withNames) {
      const char* text = nullptr;
      int length = 0;
      if (GetIdentifierText(ctx, h.name, &text, &length) != kOk) return kWrongTypeBuiltin;
      w.Put('\'');
      w.Put(text, length);
      w.Put("',");
    }
    if (const int s = w.Status()) return s;
    const Node inner{ValueEntry{h.flags, h.size, h.aux}, p + 16};
    if (const int s = DumpNode(ctx, inner, request, level)) return s;
    p += 8 * (kElementHeaderUnits + int64_t{h.size});
  }
  return kOk;
}

// "@name": the payload holds the name's length (16 bits), two spare bytes
// and the name.
int DumpFunctionReference(const ValueEntry& e, const unsigned char* payload, DumpRequest* request) {
  int16_t length = 0;
  if (e.size > 0) std::memcpy(&length, payload, 2);
  if (length <= 0 || length > 8 * int64_t{e.size} - 4) return kWrongTypeBuiltin;
  Writer w(request);
  w.Put('@');
  w.Put(reinterpret_cast<const char*>(payload + 4), length);
  return w.Status();
}

// "inline('text')" or "inline('text',data)": the payload holds the count of
// code words, the code, the text's length and the text (16 bits each but
// the text, padded to whole units), then the image of the saved value when
// there is one.
int DumpInlineFunction(InterpContext* ctx, const ValueEntry& e, const unsigned char* payload,
                       DumpRequest* request, int level) {
  const int64_t bytes = 8 * int64_t{e.size};
  int16_t codeWords = 0, textLength = 0;
  if (bytes < 4) return kWrongTypeBuiltin;
  std::memcpy(&codeWords, payload, 2);
  const int64_t textAt = 2 * (2 + int64_t{codeWords});
  if (codeWords < 0 || textAt > bytes) return kWrongTypeBuiltin;
  std::memcpy(&textLength, payload + textAt - 2, 2);
  if (textLength < 0 || textAt + textLength > bytes) return kWrongTypeBuiltin;
  const int64_t savedAt = (textAt + textLength + 7) / 8 * 8;
  Writer w(request);
  w.Put("inline(");
  PutCharLiteralRow(w, payload + textAt, textLength);
  if (savedAt + 16 <= bytes) {
    int32_t image[4];
    std::memcpy(image, payload + savedAt, sizeof image);
    if (image[1] < 0 || savedAt + 16 + 8 * int64_t{image[1]} > bytes) return kWrongTypeBuiltin;
    w.Put(',');
    if (const int s = w.Status()) return s;
    const Node saved{ValueEntry{image[0], image[1], image[2]}, payload + savedAt + 16};
    if (const int s = DumpNode(ctx, saved, request, level + 1)) return s;
  }
  w.Put(')');
  return w.Status();
}

// --- Native objects ------------------------------------------------------------------

using WideDumpHook = int (*)(InterpContext* ctx, uint16_t* area, int capacity, int* count,
                             intptr_t cookie);
using ByteDumpHook = int (*)(InterpContext* ctx, char* area, int capacity, int* count,
                             intptr_t cookie);

// Runs the hook on a copy of the object pushed on top; its text lands in
// the free space above that copy, within `limit` bytes of the area, and is
// appended to the request's buffer. With the buffer on top of the stack the
// text so far is committed first and the buffer reopened afterwards, in the
// same place.
int RunDumpHook(InterpContext* ctx, const ExtFunctionRecord* record, bool wide, const Node& v,
                DumpRequest* request) {
  const int64_t position = request->position;
  const int32_t savedKey = ctx->runningClassKey;
  if (request->bufferOnTop) CommitWideStringBuffer(ctx, static_cast<int>(position));
  const int32_t typeTop = ctx->typeTop, dataUsed = ctx->dataUsed;
  void* copy = nullptr;
  int status = PushBlob(ctx, v.entry.aux, 8 * v.entry.size, &copy);
  char* area = nullptr;
  int64_t count = 0;
  if (status == kOk) {
    std::memcpy(copy, v.payload, 8 * size_t(v.entry.size));
    int freeBytes = 0;
    void* freeAt = nullptr;
    GetFreeDataSpace(ctx, &freeBytes, &freeAt);
    area = static_cast<char*>(freeAt);
    // Room for the text once it is widened into the rest of the buffer; a
    // buffer on top is reopened over the same bytes, so the area must also
    // end before the buffer's last unit.
    int64_t limit = freeBytes;
    const int64_t charactersLeft = request->capacity - position;
    const int64_t bytesNeeded = wide ? 2 : 1;
    if (limit > charactersLeft * bytesNeeded) limit = charactersLeft * bytesNeeded;
    if (request->bufferOnTop) {
      const char* bufferEnd = reinterpret_cast<const char*>(request->buffer + request->capacity) - 8;
      if (limit > bufferEnd - area) limit = bufferEnd - area;
    }
    if (limit < 0) limit = 0;
    if (limit > INT32_MAX) limit = INT32_MAX;
    const int capacity = static_cast<int>(wide ? limit / 2 : limit);
    int written = 0;
    ctx->runningClassKey = v.entry.aux;
    const intptr_t cookie = RecordCookie(ctx, record);
    status = wide ? HookFunction<WideDumpHook>(record)(ctx, reinterpret_cast<uint16_t*>(area),
                                                        capacity, &written, cookie)
                  : HookFunction<ByteDumpHook>(record)(ctx, area, capacity, &written, cookie);
    ctx->runningClassKey = savedKey;
    count = written < 0 ? 0 : (written > capacity ? capacity : written);
  }
  // Whatever the hook left above the text so far goes.
  if (ctx->typeTop > typeTop) DeleteValues(ctx, 0, (ctx->typeTop - typeTop) / kEntryWords);
  if (ctx->typeTop != typeTop || ctx->dataUsed != dataUsed) return kIllegal;
  if (request->bufferOnTop) {
    int length = 0;
    uint16_t* buffer = nullptr;
    if (const int s = ReopenWideStringBuffer(ctx, &length, &buffer)) return s;
    request->buffer = buffer;
    request->capacity = length;
  }
  if (status != kOk) return status;
  uint16_t* to = request->buffer + position;
  if (wide) {
    std::memmove(to, area, 2 * size_t(count));
  } else {
    // The bytes lie at or above their place in the buffer: moved down
    // first, then widened from the end, no byte is overwritten unread.
    std::memmove(to, area, size_t(count));
    const auto* bytes = reinterpret_cast<const unsigned char*>(to);
    for (int64_t i = count - 1; i >= 0; --i) to[i] = bytes[i];
  }
  request->position = position + count;
  return kOk;
}

int DumpNativeObject(InterpContext* ctx, const Node& v, DumpRequest* request) {
  const int key = v.entry.aux;
  int index = 0;
  const ExtFunctionRecord* record = FindExtensionRecord(ctx, "+wdump", nullptr, key, &index);
  bool wide = record != nullptr && record->function != nullptr;
  if (!wide) record = FindExtensionRecord(ctx, "+dump", nullptr, key, &index);
  // Without a hook the object has no text: the getter's refusal stands.
  if (record == nullptr || record->function == nullptr) return kWrongTypeBuiltin;
  return RunDumpHook(ctx, record, wide, v, request);
}

// Objects of user classes are list-family values whose kind word is their
// class identifier instead of one of the container kinds.
bool IsObjectKind(int32_t flags, int32_t aux) {
  return flags == VAL_LIST && (aux < LIST_PLAIN || aux > LIST_FIELD_VALUES);
}

// Holds `units` units at the far end of the free data stack while the text
// goes on into the request's buffer. A buffer on top of the stack reaches to
// that end: the text so far is committed around the taking, and the buffer
// reopened in the same place over the room that remains.
int ReopenBuffer(InterpContext* ctx, DumpRequest* request) {
  int length = 0;
  uint16_t* buffer = nullptr;
  if (const int s = ReopenWideStringBuffer(ctx, &length, &buffer)) return s;
  request->buffer = buffer;
  request->capacity = length;
  return kOk;
}

int HoldBesideBuffer(InterpContext* ctx, DumpRequest* request, HeldScratch* held, int64_t units) {
  if (!request->bufferOnTop) return held->Take(units);
  CommitWideStringBuffer(ctx, static_cast<int>(request->position));
  // The text so far is pushed again in its place, and a push keeps one unit
  // free beyond its own: that unit stays out of the held area.
  const int status = HasFreeUnits(ctx, units + 1) ? held->Take(units) : LackOfDataRoom(ctx, units + 1);
  if (const int s = ReopenBuffer(ctx, request)) return s;
  return status;
}

// Gives the held units back to the buffer; passes `status` on.
int GiveBackBesideBuffer(InterpContext* ctx, DumpRequest* request, HeldScratch* held, int status) {
  if (!request->bufferOnTop) {
    held->GiveBack();
    return status;
  }
  CommitWideStringBuffer(ctx, static_cast<int>(request->position));
  held->GiveBack();
  const int reopened = ReopenBuffer(ctx, request);
  return status != kOk ? status : reopened;
}

// A structure array as cell2struct of its struct2cell form: the cell array
// of dimensions [F, D] whose cell (f, i...) is field f of element (i...).
// Without elements no record holds the field names: it is written with
// none.
int DumpStructArray(InterpContext* ctx, const Node& v, DumpRequest* request, int level) {
  ListShape shape;
  if (DecodeListShape(&v.entry, v.payload, 's', &shape) != kOk) return kWrongTypeBuiltin;
  const int fields = shape.records > 0 ? shape.fieldCount : 0;
  if (fields < 0 || (fields > 0 && shape.records % fields != 0) || shape.ndims + 1 > kMaxDims)
    return kWrongTypeBuiltin;
  // Where each record starts, in units from the payload: the cells are
  // written in another order than the records lie. A small array's table
  // fits a fixed buffer; a larger one is held beside the text.
  const int64_t recordCount = shape.records;
  constexpr int64_t kSmallTable = 64;
  int32_t small[kSmallTable];
  const bool held = recordCount > kSmallTable;
  HeldScratch table(ctx);
  if (held) {
    if (const int s = HoldBesideBuffer(ctx, request, &table, IntUnits(recordCount))) return s;
  }
  const auto places = [&] { return held ? table.Data<int32_t>() : small; };
  {
    int32_t* at = places();
    const unsigned char* r = shape.first;
    for (int64_t k = 0; k < recordCount; ++k, r = NextElementRecord(r))
      at[k] = static_cast<int32_t>((r - v.payload) / 8);
  }
  const auto record = [&](int64_t k) { return v.payload + 8 * int64_t{places()[k]}; };
  const auto finish = [&](int status) {
    return held ? GiveBackBesideBuffer(ctx, request, &table, status) : status;
  };
  int32_t cellDims[kMaxDims];
  cellDims[0] = fields;
  for (int d = 0; d < shape.ndims; ++d) cellDims[d + 1] = fields > 0 ? shape.dims[d] : 0;
  const int cellCount = shape.ndims + 1;
  Writer w(request);
  w.Put("cell2struct(reshape({");
  if (const int s = w.Status()) return finish(s);
  int32_t subscripts[kMaxDims];
  for (int64_t p = 0; p < recordCount; ++p) {
    LinearIndexToSubscripts(cellCount, cellDims, p, subscripts);
    const int64_t element = SubscriptsToLinearIndex(shape.ndims, shape.dims, shape.ndims, subscripts + 1);
    const int64_t k = element * fields + subscripts[0];
    if (k < 0 || k >= recordCount) return finish(kWrongTypeBuiltin);
    if (p) Separate(w);
    if (const int s = w.Status()) return finish(s);
    const ListElementHeader h = ReadElementHeader(record(k));
    const Node inner{ValueEntry{h.flags, h.size, h.aux}, record(k) + 16};
    if (const int s = DumpNode(ctx, inner, request, level + 1))
      return finish(s);
  }
  w.Put('}');
  PutDims(w, cellCount, cellDims);
  w.Put(",{");
  for (int f = 0; f < fields; ++f) {
    const ListElementHeader h = ReadElementHeader(record(f));
    const char* text = nullptr;
    int length = 0;
    if (GetIdentifierText(ctx, h.name, &text, &length) != kOk)
      return finish(kWrongTypeBuiltin);
    if (f) w.Put(',');
    w.Put('\'');
    w.Put(text, length);
    w.Put('\'');
  }
  w.Put("})");
  return finish(w.Status());
}

// An object of a user class: class(struct(fields), 'name'), followed by the
// parts of its parent objects, which it holds first as fields named after
// their classes.
int DumpObject(InterpContext* ctx, const Node& v, DumpRequest* request, int level) {
  const char* className = nullptr;
  int classLength = 0;
  if (GetIdentifierText(ctx, v.entry.aux, &className, &classLength) != kOk) return kWrongTypeBuiltin;
  const unsigned char* end = v.payload + 8 * int64_t{v.entry.size};
  const unsigned char* first = v.payload;
  int parents = 0, fields = 0;
  for (const unsigned char* r = v.payload; r + 16 <= end; r = NextElementRecord(r)) {
    const ListElementHeader h = ReadElementHeader(r);
    const bool parent = fields == 0 && h.name != 0 && h.name == h.aux && IsObjectKind(h.flags, h.aux);
    if (parent) {
      ++parents;
      first = NextElementRecord(r);
    } else {
      ++fields;
    }
  }
  Writer w(request);
  w.Put("class(struct(");
  if (const int s = w.Status()) return s;
  if (const int s = DumpRecords(ctx, first, fields, request, level + 1, true)) return s;
  w.Put("), '");
  w.Put(className, classLength);
  w.Put('\'');
  const unsigned char* r = v.payload;
  for (int k = 0; k < parents; ++k, r = NextElementRecord(r)) {
    Separate(w);
    if (const int s = w.Status()) return s;
    const ListElementHeader h = ReadElementHeader(r);
    const Node part{ValueEntry{h.flags, h.size, h.aux}, r + 16};
    if (const int s = DumpNode(ctx, part, request, level + 1)) return s;
  }
  w.Put(')');
  return w.Status();
}

int DumpNode(InterpContext* ctx, const Node& v, DumpRequest* request, int level) {
  const ValueEntry& e = v.entry;
  if (IsPlainNumeric(e.flags)) {
    NumericArray a;
    a.data = v.payload;
    a.columns = e.aux;
    a.rows = e.aux == 0 ? 0 : e.size / (e.aux * (IsComplexFlag(e.flags) ? 2 : 1));
    a.elementCode = IsComplexFlag(e.flags) ? ELEM_DOUBLE_COMPLEX : ELEM_DOUBLE;
    return DumpNumericArray(a, request);
  }
  if (e.flags == VAL_BLOB && (e.aux == BLOB_ARRAY || e.aux == BLOB_CHAR || e.aux == BLOB_LOGICAL)) {
    ArrayView t;
    if (DescribeArray(e.flags, e.size, e.aux, const_cast<unsigned char*>(v.payload), &t) != kOk)
      return kWrongTypeBuiltin;
    NumericArray a;
    a.data = t.re;
    a.rows = t.dims[0];
    a.columns = t.dims[1];
    a.isChar = e.aux == BLOB_CHAR;
    a.isLogical = e.aux == BLOB_LOGICAL;
    a.elementCode = e.aux == BLOB_ARRAY ? t.code : (a.isChar ? ELEM_UINT16 : ELEM_UINT8);
    return DumpArray(a, t.nd, t.dims, request);
  }
  Writer w(request);
  if (e.flags == VAL_BLOB && e.aux == BLOB_NULL) {
    w.Put("null");
    return w.Status();
  }
  if (e.flags == VAL_BLOB && e.aux == BLOB_FUNCREF) return DumpFunctionReference(e, v.payload, request);
  if (e.flags == VAL_BLOB && e.aux == BLOB_INLINE) return DumpInlineFunction(ctx, e, v.payload, request, level);
  if (e.flags == VAL_BLOB && e.aux >= BLOB_NATIVE_BASE) return DumpNativeObject(ctx, v, request);
  if (!IsListFamily(e.flags) || e.flags != VAL_LIST) return kWrongTypeBuiltin;
  if (e.aux == LIST_FIELD_VALUES) return kWrongTypeBuiltin;
  if (level >= kMaxNesting) return kObjectTooLarge;
  if (e.aux == LIST_STRUCT_ARRAY) return DumpStructArray(ctx, v, request, level);
  if (IsObjectKind(e.flags, e.aux)) return DumpObject(ctx, v, request, level);
  ListShape shape;
  if (DecodeListShape(&e, v.payload, '?', &shape) != kOk) return kWrongTypeBuiltin;
  if (e.aux == LIST_PLAIN) {
    w.Put('{');
    if (const int s = DumpRecords(ctx, shape.first, shape.records, request, level + 1, false)) return s;
    w.Put('}');
  } else if (e.aux == LIST_STRUCT) {
    w.Put("struct(");
    if (const int s = DumpRecords(ctx, shape.first, shape.records, request, level + 1, true)) return s;
    w.Put(')');
  } else {
    w.Put("reshape({");
    if (const int s = DumpRecords(ctx, shape.first, shape.records, request, level + 1, false)) return s;
    w.Put('}');
    PutDims(w, shape.ndims, shape.dims);
  }
  return w.Status();
}

}  // namespace

namespace {

// The text of a value given by its entry and payload (on the stack or in a
// variable's block), as an assignment when the request names it.
int DumpEntry(InterpContext* ctx, const ValueEntry& entry, const void* payload,
              DumpRequest* request) {
  Writer w(request);
  if (request->name) {
    const int n = request->nameLength >= 0 ? request->nameLength
                                           : static_cast<int>(std::strlen(request->name));
    w.Put(request->name, n);
    w.Put(" = ");
  }
  if (const int s = w.Status()) return s;
  const Node top{entry, static_cast<const unsigned char*>(payload)};
  if (const int s = DumpNode(ctx, top, request, 0)) return s;
  if (request->name) {
    w.Put(';');
    w.Put('\n');
  }
  return w.Status();
}

}  // namespace

int DumpValue(InterpContext* ctx, int depth, DumpRequest* request) {
  return DumpEntry(ctx, *EntryAtDepth(ctx, depth), PayloadAtDepth(ctx, depth), request);
}

namespace {

// Writes the bytes of the uint8 array on top to fd, in pieces copied out of
// the stack (a descriptor's hook may push); a user break is polled after
// every line end.
int WriteTopBytesToFd(InterpContext* ctx, int fd, int byteCount) {
  for (int at = 0; at < byteCount;) {
    int ndims = 0, numel = 0, width = 0;
    int32_t dims[16];
    uint8_t isUnsigned = 0;
    void* elements = nullptr;
    GetIntegerArrayArg(ctx, 0, &ndims, dims, &numel, &width, &isUnsigned, &elements);
    const char* text = static_cast<const char*>(elements) + at;
    int take = 0;
    char piece[4096];
    while (at + take < byteCount && take < int{sizeof piece} && text[take] != '\n') {
      piece[take] = text[take];
      ++take;
    }
    const bool lineEnd = at + take < byteCount && text[take] == '\n';
    if (take > 0)
      if (const int status = WriteToFd(ctx, fd, piece, take)) return status;
    at += take;
    if (lineEnd) {
      if (const int status = WriteNewlineToFd(ctx, fd)) return status;
      ++at;
      if (PollUserBreak(ctx)) return kHalted;
    }
  }
  return kOk;
}

// Writes the value's text into a wide string reserved on top, where it
// stays; a refusal takes the string away again.
int DumpOntoStack(InterpContext* ctx, const ValueEntry& entry, const void* payload,
                  const char* name, int nameLength, int precision) {
  int length = -1;
  uint16_t* buffer = nullptr;
  if (const int s = ReserveWideStringBuffer(ctx, &length, &buffer)) return s;
  DumpRequest request;
  request.buffer = buffer;
  request.capacity = length;
  request.precision = precision;
  request.bufferOnTop = true;
  request.name = name;
  request.nameLength = nameLength;
  if (const int status = DumpEntry(ctx, entry, payload, &request)) {
    DeleteValues(ctx, 0, 1);
    return status;
  }
  CommitWideStringBuffer(ctx, static_cast<int>(request.position));
  return kOk;
}

}  // namespace

int DumpvarBuiltin(InterpContext* ctx, int n, int m, intptr_t) {
  // Named arguments first: fd (only without an output) and NPrec.
  int fd = 1;
  int32_t precision = 0;
  int named = 0;
  for (int depth = n - 1; depth >= 1; --depth)
    if (IsNamedArgMarker(ctx, depth)) ++named, --depth;
  const int precisionId = FindIdentifier(ctx, "NPrec", -1);
  const int fdDepth = m == 1 ? -1 : FindNamedArg(ctx, n, ctx->idFd);
  const int precisionDepth = FindNamedArg(ctx, n, precisionId);
  if (named > (fdDepth >= 0 ? 1 : 0) + (precisionDepth >= 0 ? 1 : 0)) return kUnknownNamedArg;
  if (fdDepth >= 0) {
    int32_t value = 0;
    if (GetIntScalarArg(ctx, fdDepth, false, &value) != kOk) return kWrongTypeBuiltin;
    fd = value;
  }
  if (precisionDepth >= 0) {
    if (GetIntScalarArg(ctx, precisionDepth, false, &precision) != kOk) return kWrongTypeBuiltin;
    if (precision < 1) return kOutOfRangeArg;
    if (precision > 17) precision = 17;  // enough for every double
  }
  // The positional arguments lie below or among the named ones; find them.
  int positional[3];
  int count = 0;
  for (int depth = n - 1; depth >= 0; --depth) {
    if (depth >= 1 && IsNamedArgMarker(ctx, depth)) {
      --depth;
      continue;
    }
    if (count == 3) return kTooManyArgin;
    positional[count++] = depth;
  }
  if (const int status = CheckArgCount(count, 1, ((m == 1 || fdDepth >= 0) ? 2 : 3))) return status;
  if (count == 3) {
    int32_t value = 0;
    if (GetIntScalarArg(ctx, positional[0], false, &value) != kOk) return kWrongTypeBuiltin;
    fd = value;
  }
  const int valueDepth = positional[count - 1];
  char name[kMaxNameLength + 1];
  int nameLength = -1;
  if (count >= 2) {
    if (GetNameStringArg(ctx, positional[count - 2], nullptr, name, sizeof name, &nameLength) != kOk)
      return kWrongTypeBuiltin;
  }
  if (m != 1 && fd < 0) return kBadFileId;

  const ValueEntry& value = *EntryAtDepth(ctx, valueDepth);
  const void* payload = PayloadAtDepth(ctx, valueDepth);
  const char* given = nameLength >= 0 ? name : nullptr;
  if (m != 1) {
    if (const int status = DumpToFd(ctx, fd, value, payload, given, nameLength, precision))
      return status;
    return EndWithoutResult(ctx, n, m);
  }
  // The text is written into a string reserved above the arguments.
  return ReplaceArgs(ctx, n, DumpOntoStack(ctx, value, payload, given, nameLength, precision));
}

int DumpToFd(InterpContext* ctx, int fd, const ValueEntry& entry, const void* payload,
             const char* name, int nameLength, int precision) {
  // The text is written into a string reserved over the free space, above
  // the value.
  int status = DumpOntoStack(ctx, entry, payload, name, nameLength, precision);
  if (status != kOk) return status;
  // Onto the descriptor: the text through the source character set, each
  // line end as the descriptor's own, the whole held as one block of output.
  uint8_t* bytes = nullptr;
  int byteCount = 0;
  status = ConvertArgToByteString(ctx, 0, false, &bytes, &byteCount);
  if (status == kOk) {
    SetFdBuffering(ctx, fd, 1);
    status = WriteTopBytesToFd(ctx, fd, byteCount);
    SetFdBuffering(ctx, fd, 0);
  }
  DeleteValues(ctx, 0, 1);
  return status;
}

}  // namespace oxe
