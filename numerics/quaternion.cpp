// Quaternion storage and conversions: the payload, the constructor, the
// display text, double, the size queries, indexed reading and assignment,
// roll-pitch-yaw angles, rotation matrices and the source text written by
// the value writer.
#include "numerics/quaternion.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/number_format.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/code/identifiers.h"
#include "engine/indexing/index_assign.h"
#include "engine/indexing/index_read.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"
#include "numerics/builtin_support.h"
#include "textio/dump.h"
#include "engine/descriptors/fd.h"

namespace oxe {
namespace {

// This bounds the sum of squares, not its root, so the smallest norm that can still be scaled is
// 2^-26.
constexpr double kTinyNorm = 2.220446049250313e-16;  // 2^-52

// Size of the header in 8-byte units: three counts and ndims dimensions of 4 bytes, rounded up so
// that the doubles start on a multiple of 8. Two dimensions need 20 bytes and take 3 units; three
// need 24 and also take 3.
int HeaderUnits(int ndims) { return (4 * ndims + 16) / 8; }

// Checks the payload against its own counts before handing out addresses:
// a value of the class whose layout does not add up is refused like any
// other value.
int ViewPayload(void* payload, int bytes, QuaternionArray* q) {
  // 24 bytes is the smallest header, that of two dimensions, so the 12-byte read of the counts
  // below stays inside the payload.
  if (bytes < 24) return kWrongType;
  int32_t head[3 + kMaxDims] = {};
  std::memcpy(head, payload, 12);
  const int ndims = head[0], numel = head[1], header = head[2];
  if (ndims < 2 || ndims > kMaxDims || numel < 0 || header != HeaderUnits(ndims)) return kWrongType;
  // The sum is formed in 64 bits so that a large numel cannot wrap. Passing it also proves that
  // the dimensions copied next lie within the payload, since the header covers them.
  if (8 * (int64_t{header} + 4 * int64_t{numel}) > bytes) return kWrongType;
  std::memcpy(head + 3, static_cast<const char*>(payload) + 12, 4 * size_t(ndims));
  int64_t product = 1;
  for (int k = 0; k < ndims; ++k) {
    if (head[3 + k] < 0) return kWrongType;
    product *= head[3 + k];
    // For a positive numel, stopping as soon as the product exceeds it keeps the next
    // multiplication within 64 bits. A later zero dimension could not rescue the value, as the
    // product would then be 0 and differ from numel.
    if (product > numel && numel > 0) return kWrongType;
  }
  if (product != numel) return kWrongType;
  q->ndims = ndims;
  std::memcpy(q->dims, head + 3, 4 * size_t(ndims));
  q->numel = numel;
  double* data = reinterpret_cast<double*>(static_cast<char*>(payload) + 8 * header);
  // The four components are separate planes of numel doubles, not interleaved, so one component
  // can be copied as a block.
  q->w = data;
  q->x = data + numel;
  q->y = data + 2 * int64_t{numel};
  q->z = data + 3 * int64_t{numel};
  return kOk;
}

bool SameShape(int ndimsA, const int32_t* a, int ndimsB, const int32_t* b) {
  return ndimsA == ndimsB && std::memcmp(a, b, 4 * size_t(ndimsA)) == 0;
}

// The text of field `id` ("type" or "subs") of the index structure at
// `depth`, as bytes.
int GetIndexField(InterpContext* ctx, int depth, int id, char* text, int size, int* length) {
  if (id == 0 || !IsStruct(ctx, depth)) return kWrongVarType;
  // A failure of type is reported as a wrong variable type, while other failures of the push pass
  // through unchanged.
  if (const int s = PushStructField(ctx, depth, id)) return s == kWrongType ? kWrongVarType : s;
  const int s = GetByteStringArg(ctx, 0, text, size, length);
  // The pushed field is removed whether or not its text could be read, so the caller's depths stay
  // valid on both paths.
  DeleteValues(ctx, 0, 1);
  return s == kOk ? kOk : kWrongVarType;
}

// Pushes the components, or the vector part ("v"), as `double` lays them
// out: a column array gives one row per element, a single quaternion a
// column, anything else its dimensions followed by one page per component.
int PushLaidOutComponents(InterpContext* ctx, int depth, int first, int count) {
  QuaternionArray q;
  if (const int s = GetQuaternionArg(ctx, depth, &q)) return s;
  // The general layout adds a dimension for the component, so an array already at the limit has no
  // room for it. The test comes before the column cases and applies to them too.
  if (q.ndims >= kMaxDims) return kObjectTooLarge;
  int32_t dims[kMaxDims];
  int ndims = 2;
  // With count 4, a 5-by-1 array gives 5-by-4, a single quaternion gives 4-by-1, and a 2-by-3
  // array gives 2-by-3-by-4.
  const bool column = q.ndims == 2 && q.dims[1] == 1;
  if (column && q.dims[0] == 1) {
    dims[0] = count;
    dims[1] = 1;
  } else if (column) {
    dims[0] = q.dims[0];
    dims[1] = count;
  } else {
    ndims = q.ndims + 1;
    std::memcpy(dims, q.dims, 4 * size_t(q.ndims));
    dims[q.ndims] = count;
  }
  double* out = nullptr;
  if (const int s = PushDoubleArray(ctx, ndims, dims, &out, nullptr)) return s;
  // The push put the result on top, so the source is now one deeper, and its plane addresses are
  // taken again instead of reusing the earlier ones.
  GetQuaternionArg(ctx, depth + 1, &q);
  const double* parts[4] = {q.w, q.x, q.y, q.z};
  if (column) {
    // Matrices are stored row by row, so the components of one element lie side by side: with
    // count 4, component 2 of element 1 goes to out[6]. For a single quaternion the same formula
    // fills the column.
    for (int i = 0; i < q.numel; ++i)
      for (int k = 0; k < count; ++k) out[int64_t{i} * count + k] = parts[first + k][i];
  } else {
    for (int k = 0; k < count; ++k)
      if (q.numel > 0) std::memcpy(out + int64_t{k} * q.numel, parts[first + k], 8 * size_t(q.numel));
  }
  return kOk;
}

// The two-input constructor quaternion(w, v): where the vector parts come
// from.
struct VectorSource {
  const double* v = nullptr;
  bool transposed = false;  // v has 3 columns: x, y, z are its columns
};

int ReadScalarAndVector(InterpContext* ctx, int* ndims, int32_t* dims, VectorSource* src) {
  int wNumel = 0, vNdims = 0, vNumel = 0;
  int32_t vDims[kMaxDims];
  double* re = nullptr;
  // The first argument lies deeper: w is at depth 1 and v at depth 0. The pointer re is shared by
  // both reads, so after the second it addresses v.
  if (const int s = GetDoubleArrayArg(ctx, 1, ndims, dims, &wNumel, &re, nullptr)) return s;
  if (const int s = GetDoubleArrayArg(ctx, 0, &vNdims, vDims, &vNumel, &re, nullptr)) return s;
  src->v = re;
  if (vNdims == 2) {
    // With a matrix v, w must be a column. A 5-by-1 w takes a 5-by-3 v, while a scalar w takes
    // three numbers as a row or as a column, because the row counts may differ only when w has one
    // row.
    if (*ndims != 2 || dims[1] != 1) return kIncompatibleSize;
    if (int64_t{vNumel} != 3 * int64_t{wNumel}) return kIncompatibleSize;
    if (dims[0] != vDims[0] && dims[0] != 1) return kIncompatibleSize;
    src->transposed = vDims[1] == 3;
    return kOk;
  }
  // Otherwise v has the dimensions of w followed by a 3, so a 2-by-4 w needs a 2-by-4-by-3 v,
  // whose pages are x, y and z.
  if (vNdims != *ndims + 1) return kIncompatibleSize;
  if (vDims[vNdims - 1] != 3) return kBadSize;
  if (std::memcmp(vDims, dims, 4 * size_t(*ndims)) != 0) return kIncompatibleSize;
  return kOk;
}

void FillFromVector(const QuaternionArray& q, const VectorSource& src) {
  double* parts[3] = {q.x, q.y, q.z};
  // For element 1 of 5, y is src.v[4] when v has 3 columns (1 * 3 + 1). When v is laid out in
  // pages, y comes from the second block of numel values.
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < q.numel; ++i) {
      // With 3 columns element i's vector is row i of v (stored row by row).
      parts[k][i] = src.transposed ? src.v[int64_t{i} * 3 + k] : src.v[int64_t{k} * q.numel + i];
    }
  }
}

// Appends one component's text to the display text; after the first, each
// begins with its sign, a '+' put in front when the number has none (NaN).
void AppendComponent(char* text, int* length, int capacity, double value, char letter,
                     int digits, char suffix) {
  char number[80];
  int n = 0;
  FormatReal(number, &n, value, digits, letter, 0, true, false, *length > 0, false, false, false,
             int(sizeof number) - 1);
  const bool hasSign = n > 0 && (number[0] == '+' || number[0] == '-');
  // Both the sign and the digits stop at capacity - 1, so text that is too long is cut without an
  // error. No terminator is written; length alone marks the end.
  if (*length > 0 && !hasSign && *length < capacity - 1) text[(*length)++] = '+';
  for (int i = 0; i < n && *length < capacity - 1; ++i) text[(*length)++] = number[i];
  if (suffix && *length < capacity - 1) text[(*length)++] = suffix;
}

}  // namespace

// --- Storage ---------------------------------------------------------------------

// Pushes component k (0 w .. 3 z) of the quaternion or double array at
// `depth` as a double array; a double array gives its real part as w and
// zeros as x, y and z.
int PushQuaternionComponentOf(InterpContext* ctx, int depth, int k) {
  QuaternionArray q;
  // A failure here is not an error, it only means that the value is tried as a double array below.
  if (GetQuaternionArg(ctx, depth, &q) == kOk) {
    double* out = nullptr;
    if (const int s = PushDoubleArray(ctx, q.ndims, q.dims, &out, nullptr)) return s;
    // The source is one deeper after the push, so its planes are fetched again before the copy.
    GetQuaternionArg(ctx, depth + 1, &q);
    const double* parts[4] = {q.w, q.x, q.y, q.z};
    if (q.numel > 0) std::memcpy(out, parts[k], 8 * size_t(q.numel));
    return kOk;
  }
  int ndims = 0, numel = 0;
  int32_t dims[kMaxDims];
  double* re = nullptr;
  if (const int s = GetDoubleArrayArg(ctx, depth, &ndims, dims, &numel, &re, nullptr)) return s;
  double* out = nullptr;
  if (const int s = PushDoubleArray(ctx, ndims, dims, &out, nullptr)) return s;
  GetDoubleArrayArg(ctx, depth + 1, &ndims, dims, &numel, &re, nullptr);
  if (numel > 0) {
    if (k == 0)
      std::memcpy(out, re, 8 * size_t(numel));
    else
      std::memset(out, 0, 8 * size_t(numel));
  }
  return kOk;
}

int NewQuaternionArray(InterpContext* ctx, int ndims, const int32_t* dims, QuaternionArray* q) {
  // The defaults make a missing dimension 1: no dimensions give a single quaternion and one
  // dimension gives a column. Trailing ones beyond the second are then dropped, so 2-by-3-by-1 is
  // stored as 2-by-3 and compares equal to it in SameShape.
  int32_t d[kMaxDims] = {1, 1};
  if (ndims > kMaxDims) return kBadDim;
  int n = ndims < 2 ? 2 : ndims;
  if (ndims == 1) d[0] = dims[0];
  if (ndims >= 2) std::memcpy(d, dims, 4 * size_t(ndims));
  while (n > 2 && d[n - 1] == 1) --n;
  int64_t numel = 1;
  for (int k = 0; k < n; ++k) {
    // A negative dimension counts as zero and gives an empty array. The limit is tested after each
    // factor, so the next product cannot leave 64 bits.
    if (d[k] < 0) d[k] = 0;
    numel *= d[k];
    if (numel > INT32_MAX) return kObjectTooLarge;
  }
  const int header = HeaderUnits(n);
  // A single quaternion takes 8 * (3 + 4) = 56 bytes. The byte count must itself fit an int, which
  // limits a two-dimensional array to 67108863 elements.
  const int64_t bytes = 8 * (header + 4 * numel);
  if (bytes > INT32_MAX) return kObjectTooLarge;
  void* payload = nullptr;
  if (const int s = PushObject(ctx, int(bytes), &payload)) return s;
  // Clearing everything means that components the caller does not fill are 0, as with w in
  // quaternion(x, y, z), and that header padding has a fixed value.
  std::memset(payload, 0, size_t(bytes));
  int32_t head[3] = {n, int32_t(numel), header};
  std::memcpy(payload, head, sizeof head);
  std::memcpy(static_cast<char*>(payload) + 12, d, 4 * size_t(n));
  QuaternionArray view;
  // The planes are located by the same routine that reads them later, so writer and reader share
  // one layout.
  ViewPayload(payload, int(bytes), &view);
  if (q) *q = view;
  return kOk;
}

int GetQuaternionArg(InterpContext* ctx, int depth, QuaternionArray* q) {
  int bytes = 0;
  void* payload = nullptr;
  if (const int s = GetObjectArg(ctx, depth, &bytes, &payload)) return s;
  QuaternionArray view;
  if (const int s = ViewPayload(payload, bytes, &view)) return s;
  // The caller's view is written only after the payload has passed the checks, and a null q turns
  // the call into a pure type test.
  if (q) *q = view;
  return kOk;
}

bool IsQuaternionArg(InterpContext* ctx, int depth) {
  return GetQuaternionArg(ctx, depth, nullptr) == kOk;
}

// --- Constructor -------------------------------------------------------------------

int QuaternionBuiltin(InterpContext* ctx, int n, int, intptr_t) {
  // A quaternion argument is already the result and stays where it is on the stack.
  if (n == 1 && IsQuaternionArg(ctx, 0)) return kOk;
  if (const int status = CheckArgCount(n, 0, 4)) return status;
  if (CheckArgSignature(ctx, n, "[AAAA") != kOk) return kWrongTypeBuiltin;
  int ndims = 2;
  int32_t dims[kMaxDims] = {1, 1};
  VectorSource vector;
  int numel = 0;
  double* re = nullptr;
  if (n == 1) {
    // With no argument the preset 1-by-1 dimensions remain and the result is the zero quaternion.
    // With one, a complex array supplies w from its real part and x from its imaginary part.
    GetDoubleArrayArg(ctx, 0, &ndims, dims, &numel, &re, nullptr);
  } else if (n == 2) {
    if (const int s = ReadScalarAndVector(ctx, &ndims, dims, &vector)) return s;
  } else if (n >= 3) {
    // For three and for four arguments alike this picks depth 2, which is x. The loop then
    // requires identical dimensions of all arguments, so a scalar is not expanded against an
    // array.
    GetDoubleArrayArg(ctx, n - (n == 4 ? 2 : 1), &ndims, dims, &numel, &re, nullptr);
    for (int depth = 0; depth < n; ++depth) {
      int nd = 0;
      int32_t dd[kMaxDims];
      GetDoubleArrayArg(ctx, depth, &nd, dd, &numel, &re, nullptr);
      if (!SameShape(nd, dd, ndims, dims)) return kIncompatibleSize;
    }
  }
  QuaternionArray q;
  if (const int s = NewQuaternionArray(ctx, ndims, dims, &q)) return s;
  // Depths are those from before the result was pushed, hence the + 1. A null plane copies nothing
  // and leaves the zeros, which is how a real argument gets x = 0.
  const auto copy = [&](int depth, double* to, bool imaginary) {
    double *r = nullptr, *im = nullptr;
    int nd = 0, count = 0;
    int32_t dd[kMaxDims];
    GetDoubleArrayArg(ctx, depth + 1, &nd, dd, &count, &r, &im);
    const double* from = imaginary ? im : r;
    if (from && count > 0) std::memcpy(to, from, 8 * size_t(count));
  };
  if (n == 1) {
    copy(0, q.w, false);
    copy(0, q.x, true);
  } else if (n == 2) {
    copy(1, q.w, false);
    int nd = 0, count = 0;
    int32_t dd[kMaxDims];
    double* v = nullptr;
    // The address found by ReadScalarAndVector dates from before the result was pushed, so v is
    // fetched again, now at depth 1. Only the transposed flag is kept from the first read.
    GetDoubleArrayArg(ctx, 1, &nd, dd, &count, &v, nullptr);
    vector.v = v;
    FillFromVector(q, vector);
  } else if (n >= 3) {
    double* parts[4] = {q.w, q.x, q.y, q.z};
    // Arguments fill the last n components: with three, argument 0 at depth 2 goes to parts[1], x.
    // With four, it is at depth 3 and goes to w.
    for (int k = 0; k < n; ++k) copy(n - 1 - k, parts[k + 4 - n], false);
  }
  DeleteValues(ctx, 1, n);
  return kOk;
}

int IsquaternionBuiltin(InterpContext* ctx, int, int, intptr_t) {
  const bool is = IsQuaternionArg(ctx, 0);
  if (const int s = PushLogicalScalar(ctx, is)) return s;
  DeleteValues(ctx, 1, 1);
  return kOk;
}

// --- Display -------------------------------------------------------------------------

int QuaternionTextBuiltin(InterpContext* ctx, int, int nargout, intptr_t) {
  QuaternionArray q;
  if (const int s = GetQuaternionArg(ctx, 0, &q)) return AsBuiltinStatus(s);
  char text[400];
  int length = 0;
  if (q.numel == 0) {
    std::strcpy(text, "empty quaternion array");
    length = int(std::strlen(text));
  } else if (q.numel == 1) {
    char letter = 'g', imaginaryLetter = 'i';
    int digits = 4, width = 0;
    bool loose = false, flag = false;
    GetDisplayFormat(ctx, &letter, &digits, &imaginaryLetter, &loose, &width, &flag);
    const double w = q.w[0], x = q.x[0], y = q.y[0], z = q.z[0];
    const int capacity = int(sizeof text);
    // A zero w is left out unless the whole quaternion is zero, so that the text is not blank. NaN
    // differs from 0 and is therefore shown.
    if (w != 0 || (x == 0 && y == 0 && z == 0)) AppendComponent(text, &length, capacity, w, letter, digits, 0);
    if (x != 0) AppendComponent(text, &length, capacity, x, letter, digits, 'i');
    if (y != 0) AppendComponent(text, &length, capacity, y, letter, digits, 'j');
    if (z != 0) AppendComponent(text, &length, capacity, z, letter, digits, 'k');
  } else {
    for (int k = 0; k < q.ndims; ++k) {
      if (k) text[length++] = 'x';
      // to_chars writes no terminator; the strcpy after the loop supplies it. A 2-by-3 array reads
      // "2x3 quaternion array".
      length = int(std::to_chars(text + length, text + sizeof text, q.dims[k]).ptr - text);
    }
    std::strcpy(text + length, " quaternion array");
    length += int(std::strlen(" quaternion array"));
  }
  // With one output requested the text replaces the argument on the stack; otherwise it goes to
  // descriptor 1 and no value is left.
  if (nargout == 1) {
    if (const int s = PushByteString(ctx, length, text)) return s;
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  if (const int s = WriteToFd(ctx, 1, text, length)) return s;
  if (const int s = WriteNewlineToFd(ctx, 1)) return s;
  DeleteValues(ctx, 0, 1);
  return kOk;
}

// --- Conversions and sizes ------------------------------------------------------------

int QuaternionDoubleBuiltin(InterpContext* ctx, int, int, intptr_t) {
  if (const int s = PushLaidOutComponents(ctx, 0, 0, 4)) return s;
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int QuaternionCountBuiltin(InterpContext* ctx, int, int, intptr_t selector) {
  QuaternionArray q;
  if (const int s = GetQuaternionArg(ctx, 0, &q)) return s;
  double value = 0;
  // The selector picks the query: 'l' the largest dimension, 'd' the number of dimensions, 'e' the
  // number of elements.
  switch (selector) {
    case 'l':
      for (int k = 0; k < q.ndims; ++k)
        if (q.dims[k] > value) value = q.dims[k];
      break;
    case 'd': value = q.ndims; break;
    case 'e': value = q.numel; break;
    default: return kIllegal;
  }
  if (const int s = PushRealScalar(ctx, value)) return s;
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int QuaternionIsemptyBuiltin(InterpContext* ctx, int, int, intptr_t) {
  QuaternionArray q;
  if (const int s = GetQuaternionArg(ctx, 0, &q)) return s;
  if (const int s = PushLogicalScalar(ctx, q.numel == 0)) return s;
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int QuaternionSizeBuiltin(InterpContext* ctx, int n, int nargout, intptr_t) {
  QuaternionArray q;
  if (n == 2) {
    int32_t k = 0;
    if (const int s = GetIntScalarArg(ctx, 0, false, &k)) return s;
    if (k < 1) return kBadDim;
    if (const int s = GetQuaternionArg(ctx, 1, &q)) return s;
    const double value = k <= q.ndims ? q.dims[k - 1] : (q.dims[0] > 0 ? 1 : 0);
    if (const int s = PushRealScalar(ctx, value)) return s;
    DeleteValues(ctx, 1, 2);
    return kOk;
  }
  if (n != 1) return kIllegal;
  if (const int s = GetQuaternionArg(ctx, 0, &q)) return s;
  if (nargout == 2) {
    const StackMark mark(ctx);
    // The second dimension is pushed first so that dims[0] ends on top as the first output. If the
    // second push fails, the mark takes the first one back off.
    int s = PushRealScalar(ctx, q.dims[1]);
    if (s == kOk) s = PushRealScalar(ctx, q.dims[0]);
    if (s != kOk) return mark.Restore(ctx, s);
    DeleteValues(ctx, 2, 1);
    return kOk;
  }
  double* row = nullptr;
  if (const int s = PushMatrix(ctx, 1, q.ndims, &row, nullptr)) return s;
  for (int k = 0; k < q.ndims; ++k) row[k] = q.dims[k];
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int QuaternionIndexWordBuiltin(InterpContext* ctx, int, int, intptr_t selector) {
  if (selector != 'b' && selector != 'e') return kIllegal;
  double value = 1;
  if (selector == 'e') {
    int32_t count = 0, k = 0;
    if (const int s = GetIntScalarArg(ctx, 0, false, &count)) return s;
    if (const int s = GetIntScalarArg(ctx, 1, false, &k)) return s;
    QuaternionArray q;
    if (const int s = GetQuaternionArg(ctx, 2, &q)) return s;
    // A lone index runs over all elements, so for a 2-by-3 array its end is 6. With two indices
    // the second ends at 3, and an index past the stored dimensions ends at 1.
    if (count == 1) {
      value = q.numel;
    } else {
      if (k < 1) return kBadDim;
      value = k <= q.ndims ? q.dims[k - 1] : (q.numel > 0 ? 1 : 0);
    }
  }
  DeleteValues(ctx, 0, 3);
  return PushRealScalar(ctx, value);  // the room of the three inputs is free
}

// --- Indexing -----------------------------------------------------------------------------

int QuaternionSubsrefBuiltin(InterpContext* ctx, int, int, intptr_t) {
  char type[8];
  int typeLength = 0;
  // The size passed leaves one byte of the buffer free for the terminator set below.
  if (const int s = GetIndexField(ctx, 0, ctx->idType, type, sizeof type - 1, &typeLength)) return s;
  type[typeLength] = '\0';
  if (std::strcmp(type, "()") == 0) {
    if (GetQuaternionArg(ctx, 1, nullptr) != kOk) return kWrongType;
    const StackMark mark(ctx);
    for (int k = 0; k < 4; ++k) {
      // q, s and the components indexed so far lie below.
      int s = PushQuaternionComponentOf(ctx, 1 + k, k);
      if (s == kOk) s = DuplicateValues(ctx, 1 + k, 1);
      if (s == kOk) s = subsref(ctx, {.nargin = 2});
      if (s != kOk) return mark.Restore(ctx, s == kWrongTypeBuiltin ? kWrongType : s);
    }
    // The components were pushed w first, which is the argument order of the four-input
    // constructor. It also checks that their shapes agree.
    if (const int s = QuaternionBuiltin(ctx, 4, 1, 0)) return mark.Restore(ctx, s);
    DeleteValues(ctx, 1, 2);
    return kOk;
  }
  if (std::strcmp(type, ".") != 0) return kWrongVarType;
  char name[8];
  int nameLength = 0;
  if (const int s = GetIndexField(ctx, 0, ctx->idSubs, name, sizeof name - 1, &nameLength)) return s;
  name[nameLength] = '\0';
  QuaternionArray q;
  if (const int s = GetQuaternionArg(ctx, 1, &q)) return s;
  // The status starts as an unknown field and is replaced only when a name matches, so the result
  // of the push doubles as the test for a valid name.
  int s = kUndefinedField;
  static const char* const kParts[] = {"w", "x", "y", "z"};
  for (int k = 0; k < 4; ++k)
    if (std::strcmp(name, kParts[k]) == 0) s = PushQuaternionComponentOf(ctx, 1, k);
  if (std::strcmp(name, "v") == 0) s = PushLaidOutComponents(ctx, 1, 1, 3);
  if (s != kOk) return s;
  DeleteValues(ctx, 1, 2);
  return kOk;
}

int QuaternionSubsasgnBuiltin(InterpContext* ctx, int, int, intptr_t) {
  char type[8];
  int typeLength = 0;
  if (const int s = GetIndexField(ctx, 1, ctx->idType, type, sizeof type - 1, &typeLength)) return s;
  type[typeLength] = '\0';
  if (std::strcmp(type, "()") == 0) {
    // Each component of q is assigned the matching component of v (a real
    // v gives itself and zeros) under the same index; the four results make
    // the new quaternion.
    if (GetQuaternionArg(ctx, 2, nullptr) != kOk) return kWrongType;
    const StackMark mark(ctx);
    for (int k = 0; k < 4; ++k) {
      // q, s, v and the components assigned so far lie below.
      int s = PushQuaternionComponentOf(ctx, 2 + k, k);
      if (s == kOk) s = DuplicateValues(ctx, 2 + k, 1);
      if (s == kOk) s = PushQuaternionComponentOf(ctx, 2 + k, k);
      if (s == kOk) s = subsasgn(ctx, {.nargin = 3});
      if (s != kOk) return mark.Restore(ctx, s == kWrongTypeBuiltin ? kWrongType : s);
    }
    if (const int s = QuaternionBuiltin(ctx, 4, 1, 0)) return mark.Restore(ctx, s);
    // Removes v, the index structure and the old q from beneath the new quaternion.
    DeleteValues(ctx, 1, 3);
    return kOk;
  }
  if (std::strcmp(type, ".") != 0) return kWrongVarType;
  char name[8];
  int nameLength = 0;
  if (const int s = GetIndexField(ctx, 1, ctx->idSubs, name, sizeof name - 1, &nameLength)) return s;
  name[nameLength] = '\0';
  QuaternionArray q;
  if (const int s = GetQuaternionArg(ctx, 2, &q)) return s;
  double* parts[4] = {q.w, q.x, q.y, q.z};
  double* target = nullptr;
  static const char* const kParts[] = {"w", "x", "y", "z"};
  // Unlike reading, assignment knows only the four components; "v" ends as an undefined field.
  for (int k = 0; k < 4; ++k)
    if (std::strcmp(name, kParts[k]) == 0) target = parts[k];
  if (target == nullptr) return kUndefinedField;
  int ndims = 0, numel = 0;
  int32_t dims[kMaxDims];
  double* v = nullptr;
  if (const int s = GetDoubleArrayArg(ctx, 0, &ndims, dims, &numel, &v, nullptr)) return s;
  // The component is overwritten directly in q's payload. A single number fills the whole plane;
  // otherwise the shapes must match, and this is tested before anything is written.
  if (numel == 1) {
    for (int i = 0; i < q.numel; ++i) target[i] = v[0];
  } else {
    if (!SameShape(ndims, dims, q.ndims, q.dims)) return kIncompatibleSize;
    if (numel > 0) std::memcpy(target, v, 8 * size_t(numel));
  }
  // Dropping v and the index structure leaves the modified q on top as the result.
  DeleteValues(ctx, 0, 2);
  return kOk;
}

// --- Rotations ------------------------------------------------------------------------------

Quat RollPitchYawToQuaternion(double roll, double pitch, double yaw) {
  // Angles are in radians and halved, as a quaternion holds half the rotation angle. The product
  // applies roll first, then pitch, then yaw: a roll of pi alone gives w = 0 and x = 1, up to
  // rounding.
  const double r = roll / 2, p = pitch / 2, y = yaw / 2;
  const double sr = std::sin(r), cr = std::cos(r), sp = std::sin(p), cp = std::cos(p);
  const double sy = std::sin(y), cy = std::cos(y);
  return {sy * (sp * sr) + cy * (cp * cr), cy * (cp * sr) - sy * (sp * cr),
          sy * (cp * sr) + cy * (sp * cr), sy * (cp * cr) - cy * (sp * sr)};
}

namespace {

// q scaled to unit norm; false when it is too small for that.
bool Normalised(const Quat& q, Quat* u) {
  const double n = q.z * q.z + q.y * q.y + q.x * q.x + q.w * q.w;
  // Written as a negated comparison so that a NaN norm is refused too.
  if (!(n >= kTinyNorm)) return false;
  const double s = static_cast<double>(1.0L / std::sqrt(static_cast<long double>(n)));
  *u = {q.w * s, q.x * s, q.y * s, q.z * s};
  return true;
}

}  // namespace

void QuaternionToRollPitchYaw(const Quat& q, double* roll, double* pitch, double* yaw) {
  Quat u;
  if (!Normalised(q, &u)) {
    *roll = *pitch = *yaw = 0;
    return;
  }
  const double w = u.w, x = u.x, y = u.y, z = u.z;
  // This is minus the sine of the pitch, the same expression as m[6] of the rotation matrix.
  const double a = 2 * (x * z - w * y);
  // Near a pitch of 90 degrees either way, roll and yaw turn about the same axis and cannot be
  // told apart, so roll is set to 0 and yaw carries the whole turn. The bound also keeps rounding
  // from pushing the argument of asin past 1.
  if (std::fabs(a) <= 0.9999999) {
    *roll = std::atan2(2 * (w * x + y * z), w * w - x * x - y * y + z * z);
    *pitch = std::asin(-a);
    *yaw = std::atan2(2 * (w * z + x * y), w * w + x * x - y * y - z * z);
  } else {
    *roll = 0;
    *pitch = a < 0 ? M_PI / 2 : -M_PI / 2;
    *yaw = std::atan2(-2 * (x * y - w * z), -a * 2 * (w * y + x * z));
  }
}

void QuaternionToRotationMatrix(const Quat& q, double m[9]) {
  Quat u;
  if (!Normalised(q, &u)) {
    // A quaternion too small to scale counts as no rotation, in line with the zero angles of
    // QuaternionToRollPitchYaw.
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(m, identity, sizeof identity);
    return;
  }
  const double w = u.w, x = u.x, y = u.y, z = u.z;
  // Elements are stored row by row. For w = z = sqrt(1/2), a quarter turn about the third axis,
  // m[0] and m[4] are 0, m[1] is -1, m[3] is 1 and m[8] is 1.
  m[0] = ((x * x + w * w) - y * y) - z * z;
  m[1] = 2 * (x * y - w * z);
  m[2] = 2 * (x * z + w * y);
  m[3] = 2 * (x * y + w * z);
  m[4] = (y * y + (w * w - x * x)) - z * z;
  m[5] = 2 * (y * z - w * x);
  m[6] = 2 * (x * z - w * y);
  m[7] = 2 * (y * z + w * x);
  m[8] = z * z + ((w * w - x * x) - y * y);
}

int Rpy2qBuiltin(InterpContext* ctx, int, int, intptr_t) {
  ElementwiseOperands ops;
  if (const int s = GetElementwiseOperands(ctx, 3, &ops)) return AsBuiltinStatus(s);
  QuaternionArray q;
  if (const int s = NewQuaternionArray(ctx, ops.ndims, ops.dims, &q)) return s;
  // The result now lies on top of the three operands, so they are located again one deeper before
  // being read.
  RefetchOperands(ctx, 1, &ops);
  for (int i = 0; i < q.numel; ++i)
    StoreElement(q, i, RollPitchYawToQuaternion(ops.Arg(0, i), ops.Arg(1, i), ops.Arg(2, i)));
  DeleteValues(ctx, 1, 3);
  return kOk;
}

int Q2rpyBuiltin(InterpContext* ctx, int, int nargout, intptr_t) {
  QuaternionArray q;
  if (const int s = GetQuaternionArg(ctx, 0, &q)) return s;
  // At least one output is produced even when none is requested, and at most three.
  const int outputs = nargout < 1 ? 1 : (nargout > 3 ? 3 : nargout);
  const StackMark mark(ctx);
  for (int k = 0; k < outputs; ++k) {
    if (const int s = PushDoubleArray(ctx, q.ndims, q.dims, nullptr, nullptr)) return mark.Restore(ctx, s);
  }
  // All outputs are pushed before any address is taken, so no later push comes between fetching a
  // pointer and using it. The quaternion now lies below them, at depth outputs.
  GetQuaternionArg(ctx, outputs, &q);
  double* angles[3] = {};
  for (int k = 0; k < outputs; ++k) {
    int nd = 0, count = 0;
    int32_t dd[kMaxDims];
    // The output at depth k receives angle k, so roll is on top.
    GetDoubleArrayArg(ctx, k, &nd, dd, &count, &angles[k], nullptr);
  }
  for (int i = 0; i < q.numel; ++i) {
    double rpy[3];
    QuaternionToRollPitchYaw(ElementOf(q, i), &rpy[0], &rpy[1], &rpy[2]);
    for (int k = 0; k < outputs; ++k) angles[k][i] = rpy[k];
  }
  DeleteValues(ctx, outputs, 1);
  return kOk;
}

int Q2matBuiltin(InterpContext* ctx, int, int, intptr_t) {
  QuaternionArray q;
  if (const int s = GetQuaternionArg(ctx, 0, &q)) return s;
  if (q.numel != 1) return kBadSize;
  // The element is copied out by value, so q need not be fetched again after the matrix is pushed.
  const Quat value = ElementOf(q, 0);
  double* m = nullptr;
  if (const int s = PushMatrix(ctx, 3, 3, &m, nullptr)) return s;
  QuaternionToRotationMatrix(value, m);
  DeleteValues(ctx, 1, 1);
  return kOk;
}

// --- Source text ---------------------------------------------------------------------------

int QuaternionDumpHook(InterpContext* ctx, char* out, int capacity, int* count, intptr_t) {
  QuaternionArray q;
  if (const int s = GetQuaternionArg(ctx, 0, &q)) return s;
  *count = 0;
  int length = 0;
  const auto put = [&](const char* text) {
    const int n = int(std::strlen(text));
    // Text that does not fit is not written even in part, and the caller of put turns the false
    // into kDataOverflow.
    if (length + n > capacity) return false;
    std::memcpy(out + length, text, size_t(n));
    length += n;
    return true;
  };
  if (!put(q.numel == 1 ? "quaternion(" : "reshape(quaternion(")) return kDataOverflow;
  const double* parts[4] = {q.w, q.x, q.y, q.z};
  for (int k = 0; k < 4; ++k) {
    if (k && !put(",")) return kDataOverflow;
    // Each component is written as one row into the unused rest of the
    // area, in 16-bit characters, then narrowed onto the text.
    const int at = (length + 1) & ~1;
    if (at >= capacity) return kDataOverflow;
    DumpRequest request;
    request.buffer = reinterpret_cast<uint16_t*>(out + at);
    // Capacity is in 16-bit units, so while a component is being written it needs two bytes of
    // free room per character.
    request.capacity = (capacity - at) / 2;
    request.oneLine = true;  // the row stays one argument
    NumericArray row;
    row.data = parts[k];
    row.rows = q.numel > 0 ? 1 : 0;
    row.columns = q.numel;
    row.elementCode = ELEM_DOUBLE;
    if (const int s = DumpNumericArray(row, &request)) return s;
    // Narrowing in place works because the write position starts at or before the read position
    // and advances by one byte against two, so unread characters are not overwritten.
    for (int64_t i = 0; i < request.position; ++i) {
      uint16_t c;
      std::memcpy(&c, out + at + 2 * i, 2);
      out[length++] = static_cast<char>(c);
    }
  }
  if (q.numel == 1) {
    if (!put(")")) return kDataOverflow;
  } else {
    // Arrays are written as one long row per component and get their shape back from reshape, for
    // example reshape(quaternion(w,x,y,z),[2,3]).
    if (!put("),[")) return kDataOverflow;
    for (int k = 0; k < q.ndims; ++k) {
      char number[16];
      *std::to_chars(number, number + sizeof number - 1, q.dims[k]).ptr = '\0';
      if ((k && !put(",")) || !put(number)) return kDataOverflow;
    }
    if (!put("])")) return kDataOverflow;
  }
  *count = length;
  // The value is removed only on success. On overflow it stays on the stack and count remains 0.
  DeleteValues(ctx, 0, 1);
  return kOk;
}

}  // namespace oxe
