// Container builtins over element records: a result is assembled from copies
// of records pushed as values, packed into a list or structure, and given its
// dimensions last.
#include "builtins/containers.h"

#include <algorithm>
#include <cstring>

#include "builtins/concatenation.h"
#include "builtins/rearrange.h"
#include "base/sorts.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/arguments/conversions.h"
#include "engine/code/identifiers.h"
#include "engine/indexing/index_arith.h"
#include "engine/indexing/index_read.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

ListElementHeader HeaderAt(InterpContext* ctx, int32_t unit) {
  ListElementHeader h;
  std::memcpy(&h, DataStack(ctx) + unit, sizeof h);
  return h;
}

using UnitList = HeldList<int32_t>;

// Calls visit(unit) with the data-stack unit of each element record of a
// list-family value on the stack, in order; stops at a non-zero answer and
// passes it on.
template <typename Visit>
int ForEachRecord(InterpContext* ctx, const ListShape& shape, Visit visit) {
  const auto* base = reinterpret_cast<const unsigned char*>(DataStack(ctx));
  int32_t unit = static_cast<int32_t>((shape.first - base) / 8);
  for (int k = 0; k < shape.records; ++k) {
    if (const int status = visit(unit)) return status;
    unit += kElementHeaderUnits + HeaderAt(ctx, unit).size;
  }
  return kOk;
}

// The units of the element records, held while copies of them are pushed.
int RecordUnits(InterpContext* ctx, const ListShape& shape, UnitList* units) {
  if (const int status = units->Reserve(shape.records)) return status;
  return ForEachRecord(ctx, shape, [&](int32_t unit) -> int {
    units->Append(unit);
    return kOk;
  });
}

// Pushes `count` records in order, the records at `units` over and over; on
// a refusal the copies go again.
int PushRecordCopies(InterpContext* ctx, const UnitList& units, int64_t count) {
  for (int64_t k = 0; k < count; ++k)
    if (const int status = PushRecordCopy(ctx, units[k % units.size()])) {
      DeleteValues(ctx, 0, int(k));
      return status;
    }
  return kOk;
}
int PushRecordCopies(InterpContext* ctx, const UnitList& units) {
  return PushRecordCopies(ctx, units, units.size());
}

// Packs the top n values into a structure whose fields carry the names
// `names` over and over (the first `period` of them); the values stay on a
// refusal.
int PackStruct(InterpContext* ctx, const UnitList& names, int64_t n, int64_t period) {
  if (n == 0) return PushEmptyStruct(ctx);
  if (const int status = MakeList(ctx, int(n), false, "", 0)) return status;
  auto* record = static_cast<unsigned char*>(PayloadAtDepth(ctx, 0));
  for (int64_t k = 0; k < n; ++k) {
    ListElementHeader h;
    std::memcpy(&h, record, sizeof h);
    h.name = names[k % period];
    std::memcpy(record, &h, sizeof h);
    record += 8 * (int64_t{kElementHeaderUnits} + h.size);
  }
  return kOk;
}
int PackStruct(InterpContext* ctx, const UnitList& names) {
  return PackStruct(ctx, names, names.size(), names.size());
}

// Packs the top values (`fields` per element, element by element) into a
// structure array of `dims` whose fields carry the first `fields` names. On
// a refusal those values are gone.
int PackStructArray(InterpContext* ctx, const UnitList& names, int64_t fields, int64_t elements,
                    int nd, const int32_t* dims) {
  const int64_t n = fields * elements;
  if (const int status = PackStruct(ctx, names, n, fields)) {
    DeleteValues(ctx, 0, int(n));
    return status;
  }
  if (const int status = SetListDims(ctx, nd, dims)) {
    DeleteValues(ctx, 0, 1);
    return status;
  }
  // The field count closes the dimension vector.
  auto* payload = static_cast<unsigned char*>(PayloadAtDepth(ctx, 0));
  int32_t c = 0;
  std::memcpy(&c, payload + 28, 4);
  const int32_t f = int32_t(fields);
  std::memcpy(payload + 32 + 4 * (c - 1), &f, 4);
  return kOk;
}

// A field name given as 16-bit characters: 211 empty, 212 longer than a
// name may be; characters above 255 name no field that can exist (107).
int NameFromChars(InterpContext* ctx, const uint16_t* chars, int length, bool intern, int* id) {
  if (length <= 0) return kNullName;
  if (length > kMaxNameLength) return kNameTooLong;
  char text[kMaxNameLength];
  for (int k = 0; k < length; ++k) {
    if (chars[k] == 0 || chars[k] > 255) return kBadArg;
    text[k] = static_cast<char>(chars[k]);
  }
  if (!intern) {
    *id = FindIdentifier(ctx, text, length);
    return kOk;
  }
  return InternIdentifier(ctx, text, length, kMaxNameLength, id);
}

int NameArg(InterpContext* ctx, int depth, bool intern, int* id) {
  uint16_t* chars = nullptr;
  int length = 0;
  if (GetStringArg(ctx, depth, &chars, &length) != kOk) return kWrongTypeBuiltin;
  return NameFromChars(ctx, chars, length, intern, id);
}

// The characters of the string a record holds, where they lie, or false.
bool RecordString(InterpContext* ctx, int32_t unit, const uint16_t** chars, int* length) {
  const ListElementHeader h = HeaderAt(ctx, unit);
  ArrayView view;
  auto* payload = reinterpret_cast<unsigned char*>(DataStack(ctx) + unit + kElementHeaderUnits);
  if (DescribeArray(h.flags, h.size, h.aux, payload, &view) != kOk || view.kind != BLOB_CHAR ||
      view.nd != 2 || view.dims[0] > 1)
    return false;
  *chars = reinterpret_cast<const uint16_t*>(view.re);
  *length = static_cast<int>(view.numel);
  return true;
}

// The name a record's string gives (NameFromChars), or 45 for a record that
// holds no string.
int RecordName(InterpContext* ctx, int32_t unit, bool intern, int* id) {
  const uint16_t* chars = nullptr;
  int length = 0;
  if (!RecordString(ctx, unit, &chars, &length)) return kWrongType;
  return NameFromChars(ctx, chars, length, intern, id);
}

// The names of a list or cell array of strings (45 for another element).
int NamesOfList(InterpContext* ctx, int depth, bool intern, UnitList* ids) {
  ListShape shape;
  if (GetListShapeArg(ctx, depth, 'c', &shape) != kOk) return kWrongTypeBuiltin;
  if (const int status = ids->Reserve(shape.records)) return status;
  return ForEachRecord(ctx, shape, [&](int32_t unit) -> int {
    int id = 0;
    if (const int status = RecordName(ctx, unit, intern, &id)) return status;
    ids->Append(id);
    return kOk;
  });
}

// The name of each record, with room for `extra` more.
int NamesOfRecords(InterpContext* ctx, const UnitList& units, UnitList* names, int extra = 0) {
  if (const int status = names->Reserve(units.size() + extra)) return status;
  for (int64_t k = 0; k < units.size(); ++k) names->Append(HeaderAt(ctx, units[k]).name);
  return kOk;
}

int32_t KindOfList(InterpContext* ctx, int depth) {
  const ValueEntry* e = EntryAtDepth(ctx, depth);
  return IsListFamily(e->flags) ? e->aux : -1;
}

bool IsStructKind(int32_t kind) { return kind == LIST_STRUCT || kind == LIST_STRUCT_ARRAY; }

// The shape of a list or cell array, a list counting as a 1-by-n row.
int CellShape(InterpContext* ctx, int depth, ListShape* shape) {
  if (GetListShapeArg(ctx, depth, 'c', shape) != kOk) return kWrongTypeBuiltin;
  if (shape->ndims < 2) {
    shape->ndims = 2;
    shape->dims[0] = 1;
    shape->dims[1] = shape->records;
  }
  return kOk;
}

// --- Array partitions ---------------------------------------------------------------

// Pushes a copy of the value on top, a part of one element of an array,
// with another element of that array in place of its own: `width` bytes
// from byte `from` of the data stack to byte `elementAt` of the copy's
// payload. False, nothing pushed, without the room: the general push then
// reports it.
bool CopyTopWithElement(InterpContext* ctx, int64_t elementAt, int width, int64_t from) {
  const ValueEntry top = *EntryAtDepth(ctx, 0);
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity || ctx->dataUsed + int64_t{top.size} >= ctx->dataCapacity)
    return false;
  uint64_t* to = DataStack(ctx) + ctx->dataUsed;
  // A few units each (a scalar, or a small header and its element): copied
  // in line rather than by a library call per element.
  for (int32_t u = 0; u < top.size; ++u) to[u] = to[u - top.size];
  unsigned char* at = reinterpret_cast<unsigned char*>(to) + elementAt;
  const unsigned char* element = reinterpret_cast<const unsigned char*>(DataStack(ctx)) + from;
  switch (width) {
    case 8: std::memcpy(at, element, 8); break;
    case 4: std::memcpy(at, element, 4); break;
    case 2: std::memcpy(at, element, 2); break;
    default: std::memcpy(at, element, size_t(width)); break;
  }
  ctx->dataUsed += top.size;
  *reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop) = top;
  ctx->typeTop += kEntryWords;
  return true;
}

// Pushes the parts of the array at `depth` that span the dimensions marked in
// `spanned`, one per position of the other dimensions, in storage order of
// those positions; each keeps the array's class. *parts receives their count
// and `grid` the dimensions of the positions.
int PushPartition(InterpContext* ctx, int depth, const bool* spanned, int* parts, int* gridNd,
                  int32_t* grid) {
  ArrayView a;
  if (ReadArrayArg(ctx, depth, &a) != kOk) return kWrongTypeBuiltin;
  const int nd = a.nd;
  int32_t inner[kMaxDims];
  for (int k = 0; k < nd; ++k) {
    grid[k] = spanned[k] ? 1 : a.dims[k];
    inner[k] = spanned[k] ? a.dims[k] : 1;
  }
  *gridNd = nd;
  int64_t strides[kMaxDims], gridStrides[kMaxDims], innerStrides[kMaxDims];
  StorageStrides(nd, a.dims, strides);
  StorageStrides(nd, grid, gridStrides);
  StorageStrides(nd, inner, innerStrides);
  int64_t cells = 1, per = 1;
  for (int k = 0; k < nd; ++k) cells *= grid[k], per *= inner[k];
  // Source position of element t of part c, held while the parts are pushed.
  HeldList<int32_t> source(ctx);
  if (const int status = source.Reserve(a.numel)) return status;
  source.Resize(a.numel);
  // Parts of one element each are the elements in storage order.
  for (int64_t l = 0; l < a.numel && per == 1; ++l) source[l] = int32_t(l);
  for (int64_t l = 0; l < a.numel && per != 1; ++l) {
    int64_t cell = 0, within = 0;
    for (int k = 0; k < nd; ++k) {
      const int64_t sub = (l / strides[k]) % a.dims[k];
      if (spanned[k]) within += sub * innerStrides[k];
      else cell += sub * gridStrides[k];
    }
    source[cell * per + within] = int32_t(l);
  }
  const bool isDouble = a.code == ELEM_DOUBLE || a.code == ELEM_DOUBLE_COMPLEX;
  // The array stays where it is while the parts are pushed above it: its
  // payload is found again from its first unit, not by walking down past
  // every part pushed so far.
  const ValueEntry entry = *EntryAtDepth(ctx, depth);
  const int32_t unit = PayloadUnitAtDepth(ctx, depth);
  auto describe = [&](ArrayView* view) {
    DescribeArray(entry.flags, entry.size, entry.aux, reinterpret_cast<unsigned char*>(DataStack(ctx) + unit),
                  view);
  };
  // Where a part of one element keeps its element, in bytes from its payload
  // (-1 until the first such part is pushed), and where the array's
  // elements begin, in bytes from the data stack's base.
  int64_t elementAt = -1;
  ArrayView placed;
  describe(&placed);
  const int64_t elementsAt = placed.re - reinterpret_cast<const unsigned char*>(DataStack(ctx));
  for (int64_t c = 0; c < cells; ++c) {
    if (elementAt >= 0 && CopyTopWithElement(ctx, elementAt, a.width, elementsAt + c * a.width))
      continue;
    ArrayView now;
    describe(&now);
    const int w = now.width;
    bool complex = now.im != nullptr;
    if (complex && isDouble) {
      complex = false;
      for (int64_t t = 0; t < per; ++t) {
        double v = 0;
        std::memcpy(&v, now.im + int64_t{source[c * per + t]} * w, 8);
        complex = complex || v != 0;
      }
    }
    ArrayView out;
    if (const int status = PushArrayLike(ctx, now, nd, inner, complex, &out)) {
      DeleteValues(ctx, 0, int(c));
      return status;
    }
    describe(&now);
    for (int64_t t = 0; t < per; ++t) {
      const int64_t s = source[c * per + t];
      std::memcpy(out.re + t * w, now.re + s * w, size_t(w));
      if (complex) std::memcpy(out.im + t * w, now.im + s * w, size_t(w));
    }
    // Every later part of one real element is this one with another
    // element (the parts follow the elements' storage order): a copy of
    // it, patched.
    if (per == 1 && now.im == nullptr)
      elementAt = out.re - reinterpret_cast<unsigned char*>(PayloadAtDepth(ctx, 0));
  }
  *parts = int(cells);
  return kOk;
}

// The parts of the array on top as a list (a cell array of `grid` when
// `asCell`) replacing it.
int PartitionTop(InterpContext* ctx, const bool* spanned, bool asCell, int keepBelow) {
  int parts = 0, nd = 0;
  int32_t grid[kMaxDims];
  if (const int status = PushPartition(ctx, keepBelow, spanned, &parts, &nd, grid)) return status;
  if (const int status = MakeList(ctx, parts, false, nullptr, 0)) {
    DeleteValues(ctx, 0, parts);
    return status;
  }
  if (asCell) {
    if (const int status = SetListDims(ctx, nd, grid)) {
      DeleteValues(ctx, 0, 1);
      return status;
    }
  }
  return kOk;
}

}  // namespace

// --- Lists and cells -------------------------------------------------------------------

int Num2listBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  const int a = n - 1;  // depth of the array
  ArrayView view;
  if (ReadArrayArg(ctx, a, &view) != kOk) return kWrongTypeBuiltin;
  bool spanned[kMaxDims] = {};
  if (n >= 2) {
    int32_t dim = 0;
    ArrayView given;
    if (ReadArrayArg(ctx, 0, &given) == kOk && given.numel != 1) return kNonScalarArg;
    if (const int status = GetIntScalarArg(ctx, 0, false, &dim)) return status;
    if (dim < 1) return kBadDim;
    if (view.nd > kMaxDims) return kOutOfRangeArg;
    if (view.numel == 0) return ReplaceArgs(ctx, n, PushEmptyList(ctx));
    if (dim > view.nd) {
      // The whole array is the one slice.
      if (const int status = DuplicateValues(ctx, a, 1)) return status;
      if (const int status = MakeList(ctx, 1, false, nullptr, 0)) {
        DeleteValues(ctx, 0, 1);
        return status;
      }
      DeleteValues(ctx, 1, n);
      return kOk;
    }
    for (int k = 0; k < view.nd; ++k) spanned[k] = k != dim - 1;
  }
  if (view.numel == 0) return ReplaceArgs(ctx, n, PushEmptyList(ctx));
  if (const int status = PartitionTop(ctx, spanned, false, a)) return status;
  DeleteValues(ctx, 1, n);
  return kOk;
}

int Num2cellBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  const int a = n - 1;
  ArrayView view;
  if (ReadArrayArg(ctx, a, &view) != kOk) return kWrongTypeBuiltin;
  bool spanned[kMaxDims] = {};
  if (n >= 2) {
    ArrayView dims;
    if (ReadArrayArg(ctx, 0, &dims) != kOk || (dims.code != ELEM_DOUBLE) ) return kWrongTypeBuiltin;
    for (int64_t k = 0; k < dims.numel; ++k) {
      double d = 0;
      std::memcpy(&d, dims.re + 8 * k, 8);
      if (!(d >= 1)) return kBadDim;
      // A dimension listed twice counts once.
      if (d <= view.nd) spanned[int(d) - 1] = true;
    }
  }
  if (view.numel == 0) return ReplaceArgs(ctx, n, PushEmptyList(ctx));
  if (const int status = PartitionTop(ctx, spanned, true, a)) return status;
  DeleteValues(ctx, 1, n);
  return kOk;
}

int List2numBuiltin(InterpContext* ctx, BuiltinCall) {
  if (KindOfList(ctx, 0) != LIST_PLAIN && KindOfList(ctx, 0) != LIST_CELL) return kWrongType;
  if (const int status = DuplicateValues(ctx, 0, 1)) return status;
  int count = 0;
  if (const int status = ExpandList(ctx, &count)) {
    DeleteValues(ctx, 0, 1);
    return status;
  }
  const int status = count == 0 ? PushEmptyMatrix(ctx) : ConcatenateTop(ctx, count, 2);
  if (status != kOk) {
    DeleteValues(ctx, 0, count);
    return status;
  }
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int IslistBuiltin(InterpContext* ctx, BuiltinCall call) {
  int cell = call.selector;
  const int32_t kind = KindOfList(ctx, 0);
  const bool truth = kind == LIST_PLAIN || (cell != 0 && kind == LIST_CELL);
  return ReplaceArgs(ctx, 1, PushLogicalScalar(ctx, truth));
}

int ReplistBuiltin(InterpContext* ctx, BuiltinCall) {
  if (CheckArgSignature(ctx, 2, "li") != kOk) return kWrongTypeBuiltin;
  int32_t times = 0;
  if (const int status = GetIntScalarArg(ctx, 0, false, &times)) return status;
  if (times < 1) return ReplaceArgs(ctx, 2, PushEmptyList(ctx));
  ListShape shape;
  GetListShapeArg(ctx, 1, 'c', &shape);
  if (shape.records == 0) return ReplaceArgs(ctx, 2, PushEmptyList(ctx));
  const int64_t units = int64_t{EntryAtDepth(ctx, 1)->size} * times;
  if (units > ctx->dataCapacity - ctx->dataUsed) return kDataOverflow;
  UnitList records(ctx);
  if (const int status = RecordUnits(ctx, shape, &records)) return status;
  const int64_t count = records.size() * times;
  if (const int status = PushRecordCopies(ctx, records, count)) return status;
  if (const int status = MakeList(ctx, int(count), false, nullptr, 0)) {
    DeleteValues(ctx, 0, int(count));
    return status;
  }
  DeleteValues(ctx, 1, 2);
  return kOk;
}

// --- Structures --------------------------------------------------------------------------

int StructBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  if (n == 0) return PushEmptyStruct(ctx);
  if (n == 1) {
    // An object of a user class becomes a plain structure of its content.
    if (!IsObject(ctx, 0) || !IsListFamily(EntryAtDepth(ctx, 0)->flags)) return kWrongTypeBuiltin;
    EntryAtDepth(ctx, 0)->aux = LIST_STRUCT;
    return kOk;
  }
  if (n % 2 != 0) return kTooFewArgin;
  UnitList names(ctx);
  if (const int status = names.Reserve(n / 2)) return status;
  for (int d = n - 1; d > 0; d -= 2) {
    int id = 0;
    if (IsNamedArgMarker(ctx, d)) {
      id = EntryAtDepth(ctx, d)->aux;
    } else if (const int status = NameArg(ctx, d, true, &id)) {
      return status;
    }
    names.Append(id);
  }
  const int pairs = n / 2;
  for (int k = 0; k < pairs; ++k)
    if (const int status = DuplicateValues(ctx, n - 2 - 2 * k + k, 1)) {
      DeleteValues(ctx, 0, k);
      return status;
    }
  if (const int status = PackStruct(ctx, names)) {
    DeleteValues(ctx, 0, pairs);
    return status;
  }
  DeleteValues(ctx, 1, n);
  return kOk;
}

int StructarrayBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  if (n % 2 != 0) return kTooFewArgin;
  const int pairs = n / 2;
  UnitList names(ctx);
  if (const int status = names.Reserve(pairs)) return status;
  ListShape common;
  common.ndims = 2;
  common.dims[0] = common.dims[1] = 0;
  for (int k = 0; k < pairs; ++k) {
    const int nameDepth = n - 1 - 2 * k, cellDepth = nameDepth - 1;
    int id = 0;
    if (IsNamedArgMarker(ctx, nameDepth)) {
      id = EntryAtDepth(ctx, nameDepth)->aux;
    } else if (!IsString(ctx, nameDepth)) {
      return kWrongTypeBuiltin;
    } else if (const int status = NameArg(ctx, nameDepth, true, &id)) {
      return status;
    }
    ListShape shape;
    if (const int status = CellShape(ctx, cellDepth, &shape)) return status;
    if (k > 0 && shape.ndims != common.ndims) return kBadSize;
    if (k > 0 && !std::equal(shape.dims, shape.dims + shape.ndims, common.dims))
      return kIncompatibleSize;
    if (k == 0) common = shape;
    names.Append(id);
    // Dimensions that promise more elements than there are records.
    int64_t promised = 1;
    for (int d = 0; d < shape.ndims; ++d) promised *= shape.dims[d];
    if (shape.records < promised) return kBadSize;
  }
  int64_t elements = 1;
  for (int k = 0; k < common.ndims; ++k) elements *= common.dims[k];
  if (pairs == 0) elements = 0;
  // Element e takes record e of each cell array, field by field.
  UnitList order(ctx);
  if (const int status = order.Reserve(elements * pairs)) return status;
  order.Resize(elements * pairs);
  for (int k = 0; k < pairs; ++k) {
    ListShape shape;
    CellShape(ctx, n - 2 - 2 * k, &shape);
    UnitList records(ctx);
    if (const int status = RecordUnits(ctx, shape, &records)) return status;
    for (int64_t e = 0; e < elements; ++e) order[e * pairs + k] = records[e];
  }
  if (const int status = PushRecordCopies(ctx, order)) return status;
  if (const int status = PackStructArray(ctx, names, pairs, elements, common.ndims, common.dims))
    return status;
  DeleteValues(ctx, 1, n);
  return kOk;
}

int Struct2cellBuiltin(InterpContext* ctx, BuiltinCall) {
  const int32_t kind = KindOfList(ctx, 0);
  if (!IsStructKind(kind)) return kWrongTypeBuiltin;
  ListShape shape;
  if (GetListShapeArg(ctx, 0, 's', &shape) != kOk) return kWrongTypeBuiltin;
  UnitList records(ctx);
  if (const int status = RecordUnits(ctx, shape, &records)) return status;
  int nd = 2;
  int32_t dims[kMaxDims + 1];
  UnitList order(ctx);
  if (const int status = order.Reserve(records.size())) return status;
  order.Resize(records.size());
  if (kind == LIST_STRUCT) {
    dims[0] = int32_t(records.size());
    dims[1] = 1;
    for (int64_t k = 0; k < records.size(); ++k) order[k] = records[k];
  } else {
    // Cell (f, i...) holds field f of element (i...).
    const int f = shape.fieldCount;
    if (f < 0 || records.size() != int64_t(f) * shape.numel) return kBadSize;
    nd = std::min(shape.ndims + 1, kMaxDims);
    dims[0] = f;
    std::copy(shape.dims, shape.dims + nd - 1, dims + 1);
    int64_t elementStrides[kMaxDims], cellStrides[kMaxDims];
    StorageStrides(nd - 1, shape.dims, elementStrides);
    StorageStrides(nd, dims, cellStrides);
    for (int64_t e = 0; e < shape.numel; ++e) {
      int64_t at = 0;
      for (int k = 0; k < nd - 1; ++k)
        at += ((e / elementStrides[k]) % shape.dims[k]) * cellStrides[k + 1];
      for (int g = 0; g < f; ++g) order[at + g * cellStrides[0]] = records[e * f + g];
    }
  }
  if (order.empty()) return ReplaceArgs(ctx, 1, PushEmptyList(ctx));
  if (const int status = PushRecordCopies(ctx, order)) return status;
  int status = MakeList(ctx, int(order.size()), false, nullptr, 0);
  if (status != kOk) {
    DeleteValues(ctx, 0, int(order.size()));
    return status;
  }
  if ((status = SetListDims(ctx, nd, dims)) != kOk) {
    DeleteValues(ctx, 0, 1);
    return status;
  }
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int Cell2structBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  if (CheckArgSignature(ctx, n, "EE[i") != kOk) return kWrongTypeBuiltin;
  const int c = n - 1, f = n - 2;
  int32_t dim = 1;
  if (n >= 3) {
    if (const int status = GetIntScalarArg(ctx, 0, false, &dim)) return status;
    if (dim < 1) return kBadDim;
  }
  ListShape shape;
  if (const int status = CellShape(ctx, c, &shape)) return status;
  UnitList names(ctx);
  if (const int status = NamesOfList(ctx, f, true, &names)) return status;
  // No array has more dimensions than kMaxDims.
  if (dim > kMaxDims) return kBadDim;
  const int nd = std::max(shape.ndims, int(dim));
  int32_t cdims[kMaxDims];
  for (int k = 0; k < nd; ++k) cdims[k] = k < shape.ndims ? shape.dims[k] : 1;
  if (cdims[dim - 1] != int32_t(names.size())) return kIncompatibleSize;
  // The result's dimensions: c's without dim, a column when two remain.
  int32_t rdims[kMaxDims];
  int rnd = 0;
  for (int k = 0; k < nd; ++k)
    if (k != dim - 1) rdims[rnd++] = cdims[k];
  if (rnd < 2) rdims[rnd++] = 1;
  if (nd == 2) rdims[0] = cdims[dim == 1 ? 1 : 0], rdims[1] = 1;
  int64_t elements = 1;
  for (int k = 0; k < rnd; ++k) elements *= rdims[k];
  int64_t cellStrides[kMaxDims], resultStrides[kMaxDims];
  StorageStrides(nd, cdims, cellStrides);
  StorageStrides(rnd, rdims, resultStrides);
  UnitList records(ctx);
  if (const int status = RecordUnits(ctx, shape, &records)) return status;
  int64_t cellCount = 1;
  for (int k = 0; k < nd; ++k) cellCount *= cdims[k];
  if (records.size() < cellCount) return kBadSize;
  const int nf = int(names.size());
  UnitList order(ctx);
  if (const int status = order.Reserve(elements * nf)) return status;
  for (int64_t e = 0; e < elements; ++e) {
    int32_t subs[kMaxDims] = {};
    if (nd == 2) {
      subs[dim == 1 ? 1 : 0] = int32_t(e);
    } else {
      int r = 0;
      for (int k = 0; k < nd; ++k)
        if (k != dim - 1) {
          subs[k] = int32_t((e / resultStrides[r]) % rdims[r]);
          ++r;
        }
    }
    for (int g = 0; g < nf; ++g) {
      subs[dim - 1] = g;
      int64_t at = 0;
      for (int k = 0; k < nd; ++k) at += subs[k] * cellStrides[k];
      order.Append(records[at]);
    }
  }
  if (nf == 0) elements = 0;
  if (const int status = PushRecordCopies(ctx, order)) return status;
  if (const int status = PackStructArray(ctx, names, nf, elements, rnd, rdims)) return status;
  DeleteValues(ctx, 1, n);
  return kOk;
}

int IsstructBuiltin(InterpContext* ctx, BuiltinCall) {
  const bool truth = IsStructKind(KindOfList(ctx, 0));
  return ReplaceArgs(ctx, 1, PushLogicalScalar(ctx, truth));
}

int IsfieldBuiltin(InterpContext* ctx, BuiltinCall) {
  if (CheckArgSignature(ctx, 2, "tS") != kOk) return kWrongTypeBuiltin;
  int id = 0;
  const bool named = NameArg(ctx, 0, false, &id) == kOk && id != 0;
  ListShape shape;
  GetListShapeArg(ctx, 1, 's', &shape);
  bool truth = false;
  const unsigned char* record = shape.first;
  for (int k = 0; k < shape.records; ++k, record = NextElementRecord(record))
    truth = truth || (named && ReadElementHeader(record).name == id);
  return ReplaceArgs(ctx, 2, PushLogicalScalar(ctx, truth));
}

int GetfieldBuiltin(InterpContext* ctx, BuiltinCall) {
  if (CheckArgSignature(ctx, 2, "tS") != kOk) return kWrongTypeBuiltin;
  int id = 0;
  const int named = NameArg(ctx, 0, false, &id);
  if (named == kNullName || named == kNameTooLong) return named;
  if (named != kOk || id == 0) return kUndefinedField;
  // The same field access as s.name.
  RollValues(ctx, 2, 1);
  if (const int status = ReadField(ctx, id, 0)) {
    RollValues(ctx, 2, 1);
    return status;
  }
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int SetfieldBuiltin(InterpContext* ctx, BuiltinCall) {
  if (CheckArgSignature(ctx, 3, "tS?") != kOk) return kWrongTypeBuiltin;
  int id = 0;
  if (const int status = NameArg(ctx, 1, true, &id)) return status;
  ListShape shape;
  GetListShapeArg(ctx, 2, 's', &shape);
  UnitList records(ctx);
  if (const int status = RecordUnits(ctx, shape, &records)) return status;
  UnitList names(ctx);
  if (const int status = NamesOfRecords(ctx, records, &names, 1)) return status;
  // The new structure at the free end: the fields in place, v at its name's.
  bool found = false;
  int pushed = 0;
  auto undo = [&](int status) {
    DeleteValues(ctx, 0, pushed);
    return status;
  };
  for (int64_t k = 0; k < records.size(); ++k) {
    const bool here = names[k] == id && !found;
    const int status = here ? DuplicateValues(ctx, pushed, 1) : PushRecordCopy(ctx, records[k]);
    if (status != kOk) return undo(status);
    found = found || here;
    ++pushed;
  }
  if (!found) {
    if (const int status = DuplicateValues(ctx, pushed, 1)) return undo(status);
    ++pushed;
    names.Append(id);
  }
  if (const int status = PackStruct(ctx, names)) return undo(status);
  DeleteValues(ctx, 1, 3);
  return kOk;
}

int RmfieldBuiltin(InterpContext* ctx, BuiltinCall) {
  const int32_t kind = KindOfList(ctx, 1);
  if (!IsStructKind(kind)) return kWrongTypeBuiltin;
  UnitList gone(ctx);
  if (IsString(ctx, 0)) {
    if (const int status = gone.Reserve(1)) return status;
    int id = 0;
    if (NameArg(ctx, 0, false, &id) == kOk) gone.Append(id);
  } else if (KindOfList(ctx, 0) == LIST_PLAIN || KindOfList(ctx, 0) == LIST_CELL) {
    ListShape names;
    GetListShapeArg(ctx, 0, 'c', &names);
    if (const int status = gone.Reserve(names.records)) return status;
    const int status = ForEachRecord(ctx, names, [&](int32_t unit) -> int {
      int id = 0;
      // A name that was never used names no field.
      const int named = RecordName(ctx, unit, false, &id);
      if (named == kOk) gone.Append(id);
      return named == kWrongType ? kWrongType : kOk;
    });
    if (status != kOk) return status;
  } else {
    return kWrongType;
  }
  ListShape shape;
  GetListShapeArg(ctx, 1, 's', &shape);
  UnitList records(ctx);
  if (const int status = RecordUnits(ctx, shape, &records)) return status;
  const auto removed = [&](int32_t name) {
    const int32_t* first = gone.Data();
    const int32_t* end = first + gone.size();
    return name != 0 && std::find(first, end, name) != end;
  };
  UnitList kept(ctx), keptNames(ctx);
  if (const int status = kept.Reserve(records.size())) return status;
  if (const int status = keptNames.Reserve(records.size())) return status;
  for (int64_t k = 0; k < records.size(); ++k) {
    const int32_t name = HeaderAt(ctx, records[k]).name;
    if (removed(name)) continue;
    kept.Append(records[k]);
    keptNames.Append(name);
  }
  if (kind == LIST_STRUCT_ARRAY && shape.numel == 0) {
    // No element tells the names: the value stays as it is.
    DeleteValues(ctx, 0, 1);
    return kOk;
  }
  if (const int status = PushRecordCopies(ctx, kept)) return status;
  int status = kOk;
  if (kind == LIST_STRUCT) {
    status = PackStruct(ctx, keptNames);
  } else {
    const int64_t f = keptNames.size() / shape.numel;
    status = PackStructArray(ctx, keptNames, f, shape.numel, shape.ndims, shape.dims);
  }
  if (status != kOk) {
    if (kind == LIST_STRUCT) DeleteValues(ctx, 0, int(kept.size()));
    return status;
  }
  DeleteValues(ctx, 1, 2);
  return kOk;
}

int FieldnamesBuiltin(InterpContext* ctx, BuiltinCall) {
  if (!IsStructKind(KindOfList(ctx, 0))) return kWrongTypeBuiltin;
  ListShape shape;
  GetListShapeArg(ctx, 0, 's', &shape);
  UnitList records(ctx);
  if (const int status = RecordUnits(ctx, shape, &records)) return status;
  // A structure array tells its names by its first element; without elements
  // there is none to read.
  const int64_t f = shape.numel == 0 ? 0 : std::max(shape.fieldCount, 0);
  if (KindOfList(ctx, 0) == LIST_STRUCT_ARRAY) records.Resize(std::min(records.size(), f));
  UnitList names(ctx);
  if (const int status = NamesOfRecords(ctx, records, &names)) return status;
  for (int64_t k = 0; k < names.size(); ++k) {
    const char* text = nullptr;
    int length = 0;
    if (names[k] == 0 || GetIdentifierText(ctx, names[k], &text, &length) != kOk) length = 0;
    // An identifier's length is one byte: the copy outlives the push.
    char copy[255];
    if (length > 0) std::memcpy(copy, text, size_t(length));
    if (const int status = PushByteString(ctx, length, copy)) {
      DeleteValues(ctx, 0, int(k));
      return status;
    }
  }
  if (const int status = MakeList(ctx, int(names.size()), false, nullptr, 0)) {
    DeleteValues(ctx, 0, int(names.size()));
    return status;
  }
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int CompareFieldNames(int a, int b, void* userData) {
  const auto* order = static_cast<const FieldNameOrder*>(userData);
  const char *x = nullptr, *y = nullptr;
  int nx = 0, ny = 0;
  if (GetStructFieldName(order->ctx, order->depth, a + 1, &x, &nx) != kOk ||
      GetStructFieldName(order->ctx, order->depth, b + 1, &y, &ny) != kOk)
    return 0;
  for (int k = 0; k < nx && k < ny; ++k) {
    const auto p = static_cast<signed char>(x[k]), q = static_cast<signed char>(y[k]);
    if (p != q) return p < q ? -1 : 1;
  }
  return nx < ny ? -1 : nx > ny ? 1 : 0;
}

namespace {

// The new order of an orderfields call as 0-based positions in s.
// `order` is held for the caller with room for the names.
int FieldOrder(InterpContext* ctx, int n, const UnitList& names, UnitList* order) {
  const int nf = int(names.size());
  order->Resize(nf);
  for (int k = 0; k < nf; ++k) (*order)[k] = 0;
  if (n < 2) {
    FieldNameOrder by{ctx, n - 1};
    if (nf > 0) ShellSortIndicesByCallback(nf, &CompareFieldNames, order->Data(), &by, false);
    return kOk;
  }
  const int32_t kind = KindOfList(ctx, 0);
  UnitList wanted(ctx);  // names in the new order
  HeldList<uint8_t> seen(ctx);
  if (kind == LIST_STRUCT) {
    ListShape shape;
    GetListShapeArg(ctx, 0, 's', &shape);
    if (const int status = wanted.Reserve(shape.records)) return status;
    ForEachRecord(ctx, shape, [&](int32_t unit) -> int {
      wanted.Append(HeaderAt(ctx, unit).name);
      return kOk;
    });
    if (int(wanted.size()) != nf) return kBadSize;
  } else if (kind == LIST_PLAIN) {
    ListShape shape;
    GetListShapeArg(ctx, 0, 'c', &shape);
    if (shape.records != nf) return kBadSize;
    if (const int status = wanted.Reserve(nf)) return status;
    const int status = ForEachRecord(ctx, shape, [&](int32_t unit) -> int {
      int id = 0;
      if (RecordName(ctx, unit, false, &id) != kOk || id == 0) return kBadArg;
      wanted.Append(id);
      return kOk;
    });
    if (status != kOk) return status;
  } else if (kind >= 0) {
    return kWrongType;
  } else {
    double* re = nullptr;
    double* im = nullptr;
    int nd = 0, numel = 0;
    int32_t dims[kMaxDims];
    if (!IsPlainNumeric(ctx, 0) ||
        GetDoubleArrayArg(ctx, 0, &nd, dims, &numel, &re, &im) != kOk || im != nullptr)
      return kWrongType;
    if (numel != nf) return kBadSize;
    for (int k = 0; k < nf; ++k) {
      const double v = re[k];
      if (v != static_cast<double>(static_cast<int64_t>(v))) return kNonIntArg;
    }
    if (const int status = seen.Reserve(nf)) return status;
    GetDoubleArrayArg(ctx, 0, nullptr, nullptr, nullptr, &re, nullptr);
    for (int k = 0; k < nf; ++k) seen.Append(0);
    for (int k = 0; k < nf; ++k) {
      const double v = re[k];
      if (v < 1 || v > nf || seen[int64_t(v - 1)]) return kBadArg;
      seen[int64_t(v - 1)] = 1;
      (*order)[k] = int32_t(v - 1);
    }
    return kOk;
  }
  // Every field named once, each naming a field of s.
  if (const int status = seen.Reserve(nf)) return status;
  for (int k = 0; k < nf; ++k) seen.Append(0);
  const int32_t* first = names.Data();
  const int32_t* end = first + nf;
  for (int k = 0; k < nf; ++k) {
    const int32_t* at = std::find(first, end, wanted[k]);
    if (wanted[k] == 0 || at == end || seen[at - first]) return kBadArg;
    seen[at - first] = 1;
    (*order)[k] = int32_t(at - first);
  }
  return kOk;
}

}  // namespace

int OrderfieldsBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  int m = call.nargout;
  if (n < 1 || CheckArgSignature(ctx, n, "t*") != kOk) return kWrongTypeBuiltin;
  const int s = n - 1;
  ListShape shape;
  GetListShapeArg(ctx, s, 's', &shape);
  UnitList records(ctx);
  if (const int status = RecordUnits(ctx, shape, &records)) return status;
  UnitList names(ctx);
  if (const int status = NamesOfRecords(ctx, records, &names)) return status;
  UnitList order(ctx);
  if (const int status = order.Reserve(names.size())) return status;
  if (const int status = FieldOrder(ctx, n, names, &order)) return status;
  UnitList units(ctx), newNames(ctx);
  if (const int status = units.Reserve(order.size())) return status;
  if (const int status = newNames.Reserve(order.size())) return status;
  for (int64_t k = 0; k < order.size(); ++k) {
    units.Append(records[order[k]]);
    newNames.Append(names[order[k]]);
  }
  int pushed = 0;
  if (m >= 2) {
    double* p = nullptr;
    const int nf = int(order.size());
    if (const int status = PushMatrix(ctx, nf, nf > 0 ? 1 : 0, &p, nullptr)) return status;
    for (int k = 0; k < nf; ++k) p[k] = order[k] + 1;
    pushed = 1;
  }
  if (const int status = PushRecordCopies(ctx, units)) {
    DeleteValues(ctx, 0, pushed);
    return status;
  }
  if (const int status = PackStruct(ctx, newNames)) {
    DeleteValues(ctx, 0, pushed + int(units.size()));
    return status;
  }
  DeleteValues(ctx, 1 + pushed, n);
  return kOk;
}

}  // namespace oxe
