// Container builtins over element records: a result is assembled from copies
// of records pushed as values, packed into a list or structure, and given its
// dimensions last.
#include "builtins/containers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/concatenation.h"
#include "builtins/rearrange.h"
#include "base/sorts.h"
#include "engine/args.h"
#include "engine/builtin_support.h"
#include "engine/builtin_table.h"
#include "engine/conversions.h"
#include "engine/identifiers.h"
#include "engine/index_arith.h"
#include "engine/index_read.h"
#include "engine/lists.h"
#include "engine/push.h"
#include "engine/stack_ops.h"
#include "engine/status.h"
#include "engine/text_args.h"
#include "engine/values.h"

namespace oxe {
namespace {

ListElementHeader HeaderAt(InterpContext* ctx, int32_t unit) {
  ListElementHeader h;
  std::memcpy(&h, DataStack(ctx) + unit, sizeof h);
  return h;
}

// Data-stack units of the element records of a list-family value.
std::vector<int32_t> RecordUnits(InterpContext* ctx, const ListShape& shape) {
  std::vector<int32_t> units;
  const auto* base = reinterpret_cast<const unsigned char*>(DataStack(ctx));
  int32_t unit = static_cast<int32_t>((shape.first - base) / 8);
  for (int k = 0; k < shape.records; ++k) {
    units.push_back(unit);
    unit += kElementHeaderUnits + HeaderAt(ctx, unit).size;
  }
  return units;
}

// Pushes the value that the record at `unit` holds.
int PushRecordCopy(InterpContext* ctx, int32_t unit) {
  const ListElementHeader h = HeaderAt(ctx, unit);
  void* payload = nullptr;
  if (const int status = PushBlob(ctx, BLOB_WORK, 8 * h.size, &payload)) return status;
  std::memcpy(payload, DataStack(ctx) + unit + kElementHeaderUnits, 8 * size_t(h.size));
  ValueEntry* entry = EntryAtDepth(ctx, 0);
  entry->flags = h.flags;
  entry->aux = h.aux;
  return kOk;
}

// Pushes the records at `units` in order; on a refusal the copies go again.
int PushRecordCopies(InterpContext* ctx, const std::vector<int32_t>& units) {
  for (size_t k = 0; k < units.size(); ++k)
    if (const int status = PushRecordCopy(ctx, units[k])) {
      DeleteValues(ctx, 0, int(k));
      return status;
    }
  return kOk;
}

// Packs the top names.size() values into a structure whose fields carry
// those names; the values stay on a refusal.
int PackStruct(InterpContext* ctx, const std::vector<int32_t>& names) {
  const int n = int(names.size());
  if (n == 0) return PushEmptyStruct(ctx);
  if (const int status = MakeList(ctx, n, false, "", 0)) return status;
  auto* record = static_cast<unsigned char*>(PayloadAtDepth(ctx, 0));
  for (int k = 0; k < n; ++k) {
    ListElementHeader h;
    std::memcpy(&h, record, sizeof h);
    h.name = names[size_t(k)];
    std::memcpy(record, &h, sizeof h);
    record += 8 * (int64_t{kElementHeaderUnits} + h.size);
  }
  return kOk;
}

// Packs the top values (fields.size() per element, element by element) into
// a structure array of `dims` with those fields. On a refusal those values
// are gone.
int PackStructArray(InterpContext* ctx, const std::vector<int32_t>& fields, int64_t elements,
                    int nd, const int32_t* dims) {
  std::vector<int32_t> names;
  for (int64_t e = 0; e < elements; ++e) names.insert(names.end(), fields.begin(), fields.end());
  if (const int status = PackStruct(ctx, names)) {
    DeleteValues(ctx, 0, int(names.size()));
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
  const int32_t f = int32_t(fields.size());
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
  std::vector<uint16_t> copy(chars, chars + length);
  return NameFromChars(ctx, copy.data(), length, intern, id);
}

// The string held by a record, or false.
bool RecordString(InterpContext* ctx, int32_t unit, std::vector<uint16_t>* text) {
  const ListElementHeader h = HeaderAt(ctx, unit);
  ArrayView view;
  auto* payload = reinterpret_cast<unsigned char*>(DataStack(ctx) + unit + kElementHeaderUnits);
  if (DescribeArray(h.flags, h.size, h.aux, payload, &view) != kOk || view.kind != BLOB_CHAR ||
      view.nd != 2 || view.dims[0] > 1)
    return false;
  const auto* chars = reinterpret_cast<const uint16_t*>(view.re);
  text->assign(chars, chars + view.numel);
  return true;
}

// The names of a list or cell array of strings (45 for another element).
int NamesOfList(InterpContext* ctx, int depth, bool intern, std::vector<int32_t>* ids) {
  ListShape shape;
  if (GetListShapeArg(ctx, depth, 'c', &shape) != kOk) return kWrongTypeBuiltin;
  for (int32_t unit : RecordUnits(ctx, shape)) {
    std::vector<uint16_t> text;
    if (!RecordString(ctx, unit, &text)) return kWrongType;
    int id = 0;
    if (const int status = NameFromChars(ctx, text.data(), int(text.size()), intern, &id))
      return status;
    ids->push_back(id);
  }
  return kOk;
}

std::vector<int32_t> NamesOfRecords(InterpContext* ctx, const std::vector<int32_t>& units) {
  std::vector<int32_t> names;
  for (int32_t unit : units) names.push_back(HeaderAt(ctx, unit).name);
  return names;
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
  // Source position of element t of part c.
  std::vector<int64_t> source(size_t(a.numel));
  for (int64_t l = 0; l < a.numel; ++l) {
    int64_t cell = 0, within = 0;
    for (int k = 0; k < nd; ++k) {
      const int64_t sub = (l / strides[k]) % a.dims[k];
      if (spanned[k]) within += sub * innerStrides[k];
      else cell += sub * gridStrides[k];
    }
    source[size_t(cell * per + within)] = l;
  }
  const bool isDouble = a.code == ELEM_DOUBLE || a.code == ELEM_DOUBLE_COMPLEX;
  for (int64_t c = 0; c < cells; ++c) {
    ArrayView now;
    ReadArrayArg(ctx, depth + int(c), &now);
    const int w = now.width;
    bool complex = now.im != nullptr;
    if (complex && isDouble) {
      complex = false;
      for (int64_t t = 0; t < per; ++t) {
        double v = 0;
        std::memcpy(&v, now.im + source[size_t(c * per + t)] * w, 8);
        complex = complex || v != 0;
      }
    }
    ArrayView out;
    if (const int status = PushArrayLike(ctx, now, nd, inner, complex, &out)) {
      DeleteValues(ctx, 0, int(c));
      return status;
    }
    ReadArrayArg(ctx, depth + int(c) + 1, &now);
    for (int64_t t = 0; t < per; ++t) {
      const int64_t s = source[size_t(c * per + t)];
      std::memcpy(out.re + t * w, now.re + s * w, size_t(w));
      if (complex) std::memcpy(out.im + t * w, now.im + s * w, size_t(w));
    }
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
  if (const int status = PushLogicalScalar(ctx, truth)) return status;
  DeleteValues(ctx, 1, 1);
  return kOk;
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
  const std::vector<int32_t> records = RecordUnits(ctx, shape);
  std::vector<int32_t> all;
  for (int t = 0; t < times; ++t) all.insert(all.end(), records.begin(), records.end());
  if (const int status = PushRecordCopies(ctx, all)) return status;
  if (const int status = MakeList(ctx, int(all.size()), false, nullptr, 0)) {
    DeleteValues(ctx, 0, int(all.size()));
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
  std::vector<int32_t> names;
  for (int d = n - 1; d > 0; d -= 2) {
    int id = 0;
    if (IsNamedArgMarker(ctx, d)) {
      id = EntryAtDepth(ctx, d)->aux;
    } else if (const int status = NameArg(ctx, d, true, &id)) {
      return status;
    }
    names.push_back(id);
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
  std::vector<int32_t> names;
  std::vector<std::vector<int32_t>> cells;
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
    names.push_back(id);
    cells.push_back(RecordUnits(ctx, shape));
    // Dimensions that promise more elements than there are records.
    int64_t promised = 1;
    for (int d = 0; d < shape.ndims; ++d) promised *= shape.dims[d];
    if (int64_t(cells.back().size()) < promised) return kBadSize;
  }
  int64_t elements = 1;
  for (int k = 0; k < common.ndims; ++k) elements *= common.dims[k];
  std::vector<int32_t> order;
  for (int64_t e = 0; e < elements && pairs > 0; ++e)
    for (int k = 0; k < pairs; ++k) order.push_back(cells[size_t(k)][size_t(e)]);
  if (pairs == 0) elements = 0;
  if (const int status = PushRecordCopies(ctx, order)) return status;
  if (const int status = PackStructArray(ctx, names, elements, common.ndims, common.dims))
    return status;
  DeleteValues(ctx, 1, n);
  return kOk;
}

int Struct2cellBuiltin(InterpContext* ctx, BuiltinCall) {
  const int32_t kind = KindOfList(ctx, 0);
  if (!IsStructKind(kind)) return kWrongTypeBuiltin;
  ListShape shape;
  if (GetListShapeArg(ctx, 0, 's', &shape) != kOk) return kWrongTypeBuiltin;
  const std::vector<int32_t> records = RecordUnits(ctx, shape);
  int nd = 2;
  int32_t dims[kMaxDims + 1];
  std::vector<int32_t> order;
  if (kind == LIST_STRUCT) {
    dims[0] = int32_t(records.size());
    dims[1] = 1;
    order = records;
  } else {
    // Cell (f, i...) holds field f of element (i...).
    const int f = shape.fieldCount;
    if (f < 0 || int64_t(records.size()) != int64_t(f) * shape.numel) return kBadSize;
    nd = std::min(shape.ndims + 1, kMaxDims);
    dims[0] = f;
    std::copy(shape.dims, shape.dims + nd - 1, dims + 1);
    int64_t elementStrides[kMaxDims], cellStrides[kMaxDims];
    StorageStrides(nd - 1, shape.dims, elementStrides);
    StorageStrides(nd, dims, cellStrides);
    order.assign(records.size(), 0);
    for (int64_t e = 0; e < shape.numel; ++e) {
      int64_t at = 0;
      for (int k = 0; k < nd - 1; ++k)
        at += ((e / elementStrides[k]) % shape.dims[k]) * cellStrides[k + 1];
      for (int g = 0; g < f; ++g)
        order[size_t(at + g * cellStrides[0])] = records[size_t(e * f + g)];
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
  std::vector<int32_t> names;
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
  const std::vector<int32_t> records = RecordUnits(ctx, shape);
  int64_t cellCount = 1;
  for (int k = 0; k < nd; ++k) cellCount *= cdims[k];
  if (int64_t(records.size()) < cellCount) return kBadSize;
  std::vector<int32_t> order;
  const int nf = int(names.size());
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
      order.push_back(records[size_t(at)]);
    }
  }
  if (nf == 0) elements = 0;
  if (const int status = PushRecordCopies(ctx, order)) return status;
  if (const int status = PackStructArray(ctx, names, elements, rnd, rdims)) return status;
  DeleteValues(ctx, 1, n);
  return kOk;
}

int IsstructBuiltin(InterpContext* ctx, BuiltinCall) {
  const bool truth = IsStructKind(KindOfList(ctx, 0));
  if (const int status = PushLogicalScalar(ctx, truth)) return status;
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int IsfieldBuiltin(InterpContext* ctx, BuiltinCall) {
  if (CheckArgSignature(ctx, 2, "tS") != kOk) return kWrongTypeBuiltin;
  int id = 0;
  const bool named = NameArg(ctx, 0, false, &id) == kOk && id != 0;
  ListShape shape;
  GetListShapeArg(ctx, 1, 's', &shape);
  bool truth = false;
  for (int32_t unit : RecordUnits(ctx, shape)) truth = truth || (named && HeaderAt(ctx, unit).name == id);
  if (const int status = PushLogicalScalar(ctx, truth)) return status;
  DeleteValues(ctx, 1, 2);
  return kOk;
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
  const std::vector<int32_t> records = RecordUnits(ctx, shape);
  std::vector<int32_t> names = NamesOfRecords(ctx, records);
  // The new structure at the free end: the fields in place, v at its name's.
  bool found = false;
  int pushed = 0;
  auto undo = [&](int status) {
    DeleteValues(ctx, 0, pushed);
    return status;
  };
  for (size_t k = 0; k < records.size(); ++k) {
    const bool here = names[k] == id && !found;
    const int status = here ? DuplicateValues(ctx, pushed, 1) : PushRecordCopy(ctx, records[k]);
    if (status != kOk) return undo(status);
    found = found || here;
    ++pushed;
  }
  if (!found) {
    if (const int status = DuplicateValues(ctx, pushed, 1)) return undo(status);
    ++pushed;
    names.push_back(id);
  }
  if (const int status = PackStruct(ctx, names)) return undo(status);
  DeleteValues(ctx, 1, 3);
  return kOk;
}

int RmfieldBuiltin(InterpContext* ctx, BuiltinCall) {
  const int32_t kind = KindOfList(ctx, 1);
  if (!IsStructKind(kind)) return kWrongTypeBuiltin;
  std::vector<int32_t> gone;
  if (IsString(ctx, 0)) {
    int id = 0;
    if (NameArg(ctx, 0, false, &id) == kOk) gone.push_back(id);
  } else if (KindOfList(ctx, 0) == LIST_PLAIN || KindOfList(ctx, 0) == LIST_CELL) {
    ListShape names;
    GetListShapeArg(ctx, 0, 'c', &names);
    for (int32_t unit : RecordUnits(ctx, names)) {
      std::vector<uint16_t> text;
      if (!RecordString(ctx, unit, &text)) return kWrongType;
      int id = 0;
      // A name that was never used names no field.
      if (NameFromChars(ctx, text.data(), int(text.size()), false, &id) == kOk) gone.push_back(id);
    }
  } else {
    return kWrongType;
  }
  ListShape shape;
  GetListShapeArg(ctx, 1, 's', &shape);
  const std::vector<int32_t> records = RecordUnits(ctx, shape);
  const auto removed = [&](int32_t name) {
    return name != 0 && std::find(gone.begin(), gone.end(), name) != gone.end();
  };
  std::vector<int32_t> kept, keptNames;
  for (int32_t unit : records)
    if (!removed(HeaderAt(ctx, unit).name)) kept.push_back(unit), keptNames.push_back(HeaderAt(ctx, unit).name);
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
    const size_t f = keptNames.size() / size_t(shape.numel);
    const std::vector<int32_t> fields(keptNames.begin(), keptNames.begin() + long(f));
    status = PackStructArray(ctx, fields, shape.numel, shape.ndims, shape.dims);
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
  std::vector<int32_t> records = RecordUnits(ctx, shape);
  // A structure array tells its names by its first element; without elements
  // there is none to read.
  const size_t f = shape.numel == 0 ? 0 : size_t(std::max(shape.fieldCount, 0));
  if (KindOfList(ctx, 0) == LIST_STRUCT_ARRAY) records.resize(std::min(records.size(), f));
  const std::vector<int32_t> names = NamesOfRecords(ctx, records);
  for (size_t k = 0; k < names.size(); ++k) {
    const char* text = nullptr;
    int length = 0;
    if (names[k] == 0 || GetIdentifierText(ctx, names[k], &text, &length) != kOk) length = 0;
    const std::string copy(text ? text : "", size_t(length));
    if (const int status = PushByteString(ctx, length, copy.data())) {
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
int FieldOrder(InterpContext* ctx, int n, const std::vector<int32_t>& names,
               std::vector<int32_t>* order) {
  const int nf = int(names.size());
  order->assign(size_t(nf), 0);
  if (n < 2) {
    FieldNameOrder by{ctx, n - 1};
    if (nf > 0) ShellSortIndicesByCallback(nf, &CompareFieldNames, order->data(), &by, false);
    return kOk;
  }
  const int32_t kind = KindOfList(ctx, 0);
  std::vector<int32_t> wanted;  // names in the new order
  if (kind == LIST_STRUCT) {
    ListShape shape;
    GetListShapeArg(ctx, 0, 's', &shape);
    wanted = NamesOfRecords(ctx, RecordUnits(ctx, shape));
    if (int(wanted.size()) != nf) return kBadSize;
  } else if (kind == LIST_PLAIN) {
    ListShape shape;
    GetListShapeArg(ctx, 0, 'c', &shape);
    if (shape.records != nf) return kBadSize;
    for (int32_t unit : RecordUnits(ctx, shape)) {
      std::vector<uint16_t> text;
      int id = 0;
      if (!RecordString(ctx, unit, &text) ||
          NameFromChars(ctx, text.data(), int(text.size()), false, &id) != kOk || id == 0)
        return kBadArg;
      wanted.push_back(id);
    }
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
    std::vector<bool> seen(size_t(nf), false);
    for (int k = 0; k < nf; ++k) {
      const double v = re[k];
      if (v != static_cast<double>(static_cast<int64_t>(v))) return kNonIntArg;
    }
    for (int k = 0; k < nf; ++k) {
      const double v = re[k];
      if (v < 1 || v > nf || seen[size_t(v - 1)]) return kBadArg;
      seen[size_t(v - 1)] = true;
      (*order)[size_t(k)] = int32_t(v - 1);
    }
    return kOk;
  }
  // Every field named once, each naming a field of s.
  std::vector<bool> seen(size_t(nf), false);
  for (int k = 0; k < nf; ++k) {
    const auto at = std::find(names.begin(), names.end(), wanted[size_t(k)]);
    if (wanted[size_t(k)] == 0 || at == names.end() || seen[size_t(at - names.begin())])
      return kBadArg;
    seen[size_t(at - names.begin())] = true;
    (*order)[size_t(k)] = int32_t(at - names.begin());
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
  const std::vector<int32_t> records = RecordUnits(ctx, shape);
  const std::vector<int32_t> names = NamesOfRecords(ctx, records);
  std::vector<int32_t> order;
  if (const int status = FieldOrder(ctx, n, names, &order)) return status;
  int pushed = 0;
  if (m >= 2) {
    double* p = nullptr;
    const int nf = int(order.size());
    if (const int status = PushMatrix(ctx, nf, nf > 0 ? 1 : 0, &p, nullptr)) return status;
    for (int k = 0; k < nf; ++k) p[k] = order[size_t(k)] + 1;
    pushed = 1;
  }
  std::vector<int32_t> units, newNames;
  for (int32_t k : order) units.push_back(records[size_t(k)]), newNames.push_back(names[size_t(k)]);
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
