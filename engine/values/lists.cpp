/*
 * Builds, converts and reads list-family values on the interpreter's value stack. A value is an
 * entry on the type stack (flags, size, aux) and a payload of 8-byte units on the data stack; a
 * list's payload is a chain of element records, each a two-unit header followed by that element's
 * own payload. Cell arrays and structure arrays carry one more record in front, which holds their
 * dimensions. The builders check for room, shift units in place, then bring typeTop, dataUsed and
 * the list entry's size back into step, since a payload is found by counting sizes down from
 * dataUsed. The readers walk the chain from its start, mostly through DecodeListShape, and push
 * what they find as a copy on top.
 */
#include "engine/values/lists.h"

#include <cstring>

#include "base/strings.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/code/identifiers.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {


uint64_t* Units(InterpContext* ctx, int32_t unit) { return DataStack(ctx) + unit; }

// The header is built in a local and copied as bytes, so `at` needs no cast to a header pointer. A
// name of 0 marks a record without a field name.
void WriteHeader(unsigned char* at, int32_t flags, int32_t size, int32_t aux, int32_t name) {
  const ListElementHeader h{flags, size, aux, name};
  std::memcpy(at, &h, sizeof h);
}

// Advances over one element record.
bool HasRoomForEntries(InterpContext* ctx, int entries) {
  // The comparison is strict: entries that would fill the type stack exactly to its capacity are
  // refused.
  return ctx->typeTop + kEntryWords * entries < ctx->typeCapacity;
}

// Checks no room itself, so a caller must have done so. It leaves dataUsed alone too: the
// payload's units are counted by the caller, and until both are done the depths do not match the
// payloads.
void PushEntry(InterpContext* ctx, int32_t flags, int32_t size, int32_t aux) {
  auto* entry = reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop);
  *entry = {flags, size, aux};
  ctx->typeTop += kEntryWords;
}

// Drops trailing dimensions of 1 while more than two remain.
int TrimDims(int ndims, const int32_t* dims) {
  while (ndims > 2 && dims[ndims - 1] == 1) --ndims;
  // Dimensions 3, 4, 1, 1 give 2, while 3, 1, 4 stay 3 because the last one is not 1. The floor of
  // two keeps a 5-by-1 column two-dimensional.
  return ndims;
}

// Pushes a copy of `units` units found at data-stack unit `from` with the
// given entry. The source lies below the top, so the copy never overlaps it.
int PushCopy(InterpContext* ctx, int32_t flags, int32_t size, int32_t aux, int32_t from) {
  // Both checks come before the first write, so a failed push leaves the stack as it was.
  if (!HasRoomForEntries(ctx, 1)) return kStackOverflow;
  if (!HasDataRoom(ctx, size)) return LackOfDataRoom(ctx, size);
  // A scalar, the common element, without a call to copy one unit.
  if (size == 1) *Units(ctx, ctx->dataUsed) = *Units(ctx, from);
  else std::memcpy(Units(ctx, ctx->dataUsed), Units(ctx, from), 8 * size_t(size));
  ctx->dataUsed += size;
  PushEntry(ctx, flags, size, aux);
  return kOk;
}

// A negative length means that the name ends at its terminating zero.
int NameLength(const char* name, int length) { return length < 0 ? StringLength(name) : length; }

}  // namespace

// Units of a dimension element (header included) holding c values.
int DimensionElementUnits(int c) { return kElementHeaderUnits + 2 + (c + 1) / 2; }

// Writes a dimension element of c int32 values at `at`.
void WriteDimensionElement(unsigned char* at, int c, const int32_t* values) {
  // Two units hold the four int32 of the array header, and the values follow two to a unit,
  // rounded up. For c = 3 that is 2 + 2 = 4 units, or 6 with the element header.
  const int payloadUnits = 2 + (c + 1) / 2;
  // With an odd c the last unit is only half filled; clearing first gives its other half a fixed
  // value instead of whatever lay on the stack.
  std::memset(at, 0, 8 * (kElementHeaderUnits + payloadUnits));
  WriteHeader(at, VAL_BLOB, payloadUnits, BLOB_ARRAY, 0);
  // Element type, number of dimensions, rows, columns: the values form a 1-by-c int32 row.
  // DimensionElementValues reads c back from the fourth word.
  const int32_t header[4] = {ELEM_INT32, 2, 1, c};
  std::memcpy(at + 16, header, sizeof header);
  std::memcpy(at + 32, values, 4 * size_t(c));
}

// --- Building -------------------------------------------------------------------

int PushEmptyList(InterpContext* ctx) {
  if (!HasRoomForEntries(ctx, 1)) return kStackOverflow;
  PushEntry(ctx, VAL_LIST, 0, LIST_PLAIN);
  return kOk;
}

// A structure without fields has no payload units; only the aux of its entry tells it from an
// empty list.
int PushEmptyStruct(InterpContext* ctx) {
  if (!HasRoomForEntries(ctx, 1)) return kStackOverflow;
  PushEntry(ctx, VAL_LIST, 0, LIST_STRUCT);
  return kOk;
}

int PushNull(InterpContext* ctx) { return PushBlob(ctx, BLOB_NULL, 0, nullptr); }

// Wraps the top n values as element records of a new list or, with append, of the list just below
// them. A non-null name makes a new list a structure, even when the name is empty, and the same
// name goes into each of the n records. With append the kind of the list below stays as it is.
int MakeList(InterpContext* ctx, int n, bool append, const char* name, int length) {
  const bool isStruct = name != nullptr;
  if (n == 0) {
    if (append) return kOk;
    return isStruct ? PushEmptyStruct(ctx) : PushEmptyList(ctx);
  }
  int id = 0;
  if (isStruct && NameLength(name, length) > 0) {
    // Interning comes before any unit moves, so a name that is refused leaves the n values on the
    // stack as they were.
    if (const int status = InternIdentifier(ctx, name, length, kMaxNameLength, &id)) return status;
  }
  if (!HasDataRoom(ctx, 2 * int64_t{n})) return LackOfDataRoom(ctx, 2 * int64_t{n});
  if (append && !IsListFamily(EntryAtDepth(ctx, n)->flags)) {
    // The n values are dropped although the append failed, which leaves the value that was no list
    // on top. A failure for lack of room, in contrast, leaves them in place.
    DeleteValues(ctx, 0, n);
    return kBadArg;
  }
  if (append && n == 1 && EntryAtDepth(ctx, 0)->size == 1) {
    // One scalar joins the list below it, the common append of a loop that
    // gathers results one by one: its unit moves up past its new header.
    const ValueEntry e = *EntryAtDepth(ctx, 0);
    uint64_t* at = Units(ctx, ctx->dataUsed - 1);
    // The scalar has to move before the header is written, as the header covers at[0] and at[1].
    at[2] = at[0];
    WriteHeader(reinterpret_cast<unsigned char*>(at), e.flags, 1, e.aux, id);
    ctx->typeTop -= kEntryWords;
    ctx->dataUsed += 2;
    // Two header units and the scalar itself. The scalar's entry is already popped, so depth 0 is
    // now the list.
    EntryAtDepth(ctx, 0)->size += 3;
    return kOk;
  }
  // From the top value down, each payload moves up to its final place (which
  // only ever lies above where it is now) and gets its element header in
  // front of it.
  // Each payload lies just below the one above it: walking down from the top
  // keeps the whole move linear in n.
  int64_t total = 0;
  for (int depth = 0; depth < n; ++depth) total += EntryAtDepth(ctx, depth)->size;
  const int32_t first = static_cast<int32_t>(ctx->dataUsed - total);
  // With sizes 1 and 3 starting at unit 10, total is 4 and end is 18. The top payload moves from
  // 11 to 15 with its header at 13; the lower one moves from 10 to 12 with its header at 10, so
  // end finishes at first and no gap remains.
  int64_t end = first + total + 2 * int64_t{n};
  int32_t source = ctx->dataUsed;
  for (int depth = 0; depth < n; ++depth) {
    const ValueEntry e = *EntryAtDepth(ctx, depth);
    source -= e.size;
    const int64_t target = end - e.size;
    // Source and target overlap when a payload is longer than its shift. Working from the top
    // down, the move and the header write only over units whose contents have already moved.
    std::memmove(Units(ctx, static_cast<int32_t>(target)), Units(ctx, source), 8 * size_t(e.size));
    WriteHeader(reinterpret_cast<unsigned char*>(Units(ctx, static_cast<int32_t>(target - 2))),
                e.flags, e.size, e.aux, id);
    end = target - 2;
  }
  ctx->typeTop -= kEntryWords * n;
  ctx->dataUsed = static_cast<int32_t>(first + total + 2 * int64_t{n});
  const int32_t grown = static_cast<int32_t>(total + 2 * int64_t{n});
  if (append) {
    // The appended payloads lay directly above the list's own, so raising its size is enough to
    // take the new records in.
    EntryAtDepth(ctx, 0)->size += grown;
    return kOk;
  }
  PushEntry(ctx, VAL_LIST, grown, isStruct ? LIST_STRUCT : LIST_PLAIN);
  return kOk;
}

// Takes the last n records off the list on top and leaves them above it as separate values, the
// last element topmost: the reverse of an append by MakeList, except that the field names are
// lost.
int TakeLastElements(InterpContext* ctx, int n) {
  if (n <= 0) return kOk;
  constexpr int kMostTaken = 256;
  // The headers are kept in an array of fixed length, so a larger n is refused with the same
  // status as a full stack.
  if (n > kMostTaken || !HasRoomForEntries(ctx, n)) return kStackOverflow;
  ValueEntry* list = EntryAtDepth(ctx, 0);
  if (!IsListFamily(list->flags)) return kBadArg;
  // The records of the list, to find where its last n begin.
  auto* payload = reinterpret_cast<unsigned char*>(Units(ctx, ctx->dataUsed - list->size));
  const unsigned char* end = payload + 8 * int64_t{list->size};
  int count = 0;
  // Records differ in length and hold no link backwards, so the last n can only be found by
  // counting from the front and then walking again over the first count - n.
  for (const unsigned char* r = payload; r < end; r = NextElementRecord(r)) ++count;
  if (count < n) return kBadArg;
  unsigned char* r = payload;
  for (int i = 0; i < count - n; ++i) r = const_cast<unsigned char*>(NextElementRecord(r));
  ListElementHeader headers[kMostTaken];
  const unsigned char* scan = r;
  // The headers are saved first because the payloads are about to slide down over them.
  for (int i = 0; i < n; ++i, scan = NextElementRecord(scan)) headers[i] = ReadElementHeader(scan);
  // Each payload moves down over the headers before it.
  unsigned char* to = r;
  const unsigned char* from = r;
  for (int i = 0; i < n; ++i) {
    const size_t bytes = 8 * size_t(headers[i].size);
    std::memmove(to, from + 8 * kElementHeaderUnits, bytes);
    from += 8 * kElementHeaderUnits + bytes;
    to += bytes;
  }
  // The two terms add up to the stretch from r to the old end: headers squeezed out plus payloads
  // given up. For two scalars the list shrinks by 4 + 2 = 6 units, while dataUsed falls by only 4,
  // as the payloads stay on the stack as values of their own.
  list->size -= static_cast<int32_t>((from - to) / 8 + (to - r) / 8);
  ctx->dataUsed -= static_cast<int32_t>((from - to) / 8);
  for (int i = 0; i < n; ++i) PushEntry(ctx, headers[i].flags, headers[i].size, headers[i].aux);
  return kOk;
}

// The offset counts units from the start of the payload at `depth` and must point at a record's
// header, not at its contents.
int PushElementAt(InterpContext* ctx, int depth, int32_t offset) {
  return PushRecordCopy(ctx, PayloadUnitAtDepth(ctx, depth) + offset);
}

// Takes a unit counted from the bottom of the data stack. The header's flags, size and aux become
// the new entry; its name is not carried over, since a value on the stack has none.
int PushRecordCopy(InterpContext* ctx, int32_t unit) {
  const ListElementHeader h =
      ReadElementHeader(reinterpret_cast<const unsigned char*>(Units(ctx, unit)));
  return PushCopy(ctx, h.flags, h.size, h.aux, unit + kElementHeaderUnits);
}

// Turns the top value into a named record at the end of the list below it. It does the work of an
// append of one value in MakeList, for a name that is already an identifier number.
int AppendStructField(InterpContext* ctx, int name) {
  if (!HasDataRoom(ctx, kElementHeaderUnits)) return LackOfDataRoom(ctx, kElementHeaderUnits);
  if (!IsListFamily(EntryAtDepth(ctx, 1)->flags)) {
    DeleteValues(ctx, 0, 1);
    return kBadArg;
  }
  const ValueEntry top = *EntryAtDepth(ctx, 0);
  const int32_t source = ctx->dataUsed - top.size;
  // The payload shifts up by the two header units first, because the header is then written where
  // the payload began.
  std::memmove(Units(ctx, source + kElementHeaderUnits), Units(ctx, source), 8 * size_t(top.size));
  WriteHeader(reinterpret_cast<unsigned char*>(Units(ctx, source)), top.flags, top.size, top.aux,
              name);
  ctx->dataUsed += kElementHeaderUnits;
  ctx->typeTop -= kEntryWords;
  EntryAtDepth(ctx, 0)->size += top.size + kElementHeaderUnits;
  return kOk;
}

// Pushes a cell array filled with empty matrices. Null dims, no dimensions or an extent below 1
// give a 0-by-0 cell, and a single extent n gives n by n.
int PushCellArray(InterpContext* ctx, int ndims, const int32_t* dims) {
  int32_t shape[kMaxDims] = {0, 0};
  int c = 2;
  if (dims != nullptr && ndims > 0) {
    if (ndims > kMaxDims) return kOutOfRangeArg;
    bool empty = false;
    for (int i = 0; i < ndims; ++i) empty |= dims[i] < 1;
    if (!empty) {
      if (ndims == 1) {
        shape[0] = shape[1] = dims[0];
      } else {
        c = TrimDims(ndims, dims);
        std::memcpy(shape, dims, 4 * size_t(c));
      }
    }
  }
  int64_t numel = 1;
  for (int i = 0; i < c; ++i) {
    numel *= shape[i];
    // Checked after each factor, so the product going into the next multiplication fits 32 bits
    // and the 64-bit result cannot overflow.
    if (numel > INT32_MAX) return kObjectTooLarge;  // no data stack counts that many units
  }
  // An empty matrix is a bare header of two units. A 2-by-3 cell takes 5 units for its dimensions
  // and 12 for its records, 17 in all.
  const int64_t size = DimensionElementUnits(c) + 2 * numel;
  if (ctx->typeTop + kEntryWords > ctx->typeCapacity) return kStackOverflow;
  if (!HasDataRoom(ctx, size)) return LackOfDataRoom(ctx, size);
  auto* at = reinterpret_cast<unsigned char*>(Units(ctx, ctx->dataUsed));
  WriteDimensionElement(at, c, shape);
  at += 8 * DimensionElementUnits(c);
  std::memset(at, 0, 16 * size_t(numel));  // empty-matrix records {0, 0, 0, 0}
  ctx->dataUsed += static_cast<int32_t>(size);
  PushEntry(ctx, VAL_LIST, static_cast<int32_t>(size), LIST_CELL);
  return kOk;
}

// Replaces the dimension record in front of the list on top, or adds one where there is none; the
// element records only shift. A list becomes a cell array and a structure becomes a structure
// array. Null dims do the reverse for a cell array, which becomes a plain list.
int SetListDims(InterpContext* ctx, int ndims, const int32_t* dims) {
  if (ndims > kMaxDims) return kOutOfRangeArg;
  ListShape shape;
  if (const int status = GetListShapeArg(ctx, 0, '?', &shape)) return status;
  ValueEntry* entry = EntryAtDepth(ctx, 0);
  const int32_t start = ctx->dataUsed - entry->size;
  auto* payload = reinterpret_cast<unsigned char*>(Units(ctx, start));
  const bool hasDimension = entry->aux == LIST_CELL || entry->aux == LIST_STRUCT_ARRAY;
  // Plain lists and single structures have no dimension record, so their records start at the
  // payload itself and oldUnits is 0.
  const int oldUnits = hasDimension ? kElementHeaderUnits + ReadElementHeader(payload).size : 0;
  const int32_t recordUnits = entry->size - oldUnits;

  if (dims == nullptr) {
    if (entry->aux != LIST_CELL) return kOk;  // lists, structures, structure arrays stay
    std::memmove(payload, payload + 8 * oldUnits, 8 * size_t(recordUnits));
    ctx->dataUsed -= oldUnits;
    entry->size -= oldUnits;
    entry->aux = LIST_PLAIN;
    return kOk;
  }
  const bool structs = entry->aux == LIST_STRUCT || entry->aux == LIST_STRUCT_ARRAY;
  // Trailing ones go, as for every other value: indexing and display take the
  // count of stored dimensions for the value's own.
  const int kept = TrimDims(ndims < 0 ? 0 : ndims, dims);
  // One place more than kMaxDims, for the field count that follows a structure array's dimensions.
  int32_t values[kMaxDims + 1];
  std::memcpy(values, dims, 4 * size_t(kept));
  int c = kept;
  // A 2-by-3 structure array with four fields stores 2, 3, 4; DecodeListShape splits the last
  // value off again.
  if (structs) values[c++] = shape.fieldCount;
  const int newUnits = DimensionElementUnits(c);
  // Negative when the new shape has fewer dimensions: going from 2-by-3-by-4 to 6-by-4 in a cell
  // array takes the record from 6 units to 5, so growth is -1 and the elements move down.
  const int growth = newUnits - oldUnits;
  if (!HasDataRoom(ctx, growth)) return LackOfDataRoom(ctx, growth);
  // The elements must be out of the way before the dimension record is written, since a longer one
  // reaches into where they began.
  std::memmove(payload + 8 * newUnits, payload + 8 * oldUnits, 8 * size_t(recordUnits));
  WriteDimensionElement(payload, c, values);
  ctx->dataUsed += growth;
  entry->size += growth;
  entry->aux = structs ? LIST_STRUCT_ARRAY : LIST_CELL;
  return kOk;
}

// Gives the value on top new dimensions without reordering its elements. It reads the old shape,
// settles the target shape, then rewrites only what stands in front of the data. Lists go to
// SetListDims; null dims turn an array into one column.
int ReshapeTop(InterpContext* ctx, int ndims, const int32_t* dims) {
  ValueEntry* entry = EntryAtDepth(ctx, 0);
  if (IsListFamily(entry->flags)) return SetListDims(ctx, ndims, dims);
  if (ndims > kMaxDims) return kOutOfRangeArg;
  int32_t arrayDims[kMaxDims];
  int arrayNdims = 0;
  int numel = 0;
  if (IsPlainNumeric(entry->flags)) {
    const int columns = entry->aux;
    // A complex matrix stores as many units again for its second plane, so half its size counts
    // the elements. A complex 2-by-3 matrix has 12 units: the plane is 6, and 6 / 3 columns gives
    // 2 rows.
    const int planeUnits = IsComplexFlag(entry->flags) ? entry->size / 2 : entry->size;
    numel = columns == 0 ? 0 : planeUnits;
    arrayNdims = 2;
    arrayDims[0] = columns == 0 ? 0 : planeUnits / columns;
    arrayDims[1] = columns;
  } else if (IsBlob(entry->flags) &&
             (entry->aux == BLOB_ARRAY || entry->aux == BLOB_CHAR || entry->aux == BLOB_LOGICAL)) {
    // A typed array keeps its shape in its payload: element code, number of dimensions, then the
    // extents. A plain matrix has only its column count, in the entry's aux.
    const auto* header = static_cast<const int32_t*>(PayloadAtDepth(ctx, 0));
    arrayNdims = header[1];
    std::memcpy(arrayDims, header + 2, 4 * size_t(arrayNdims));
    int64_t count = 1;
    for (int i = 0; i < arrayNdims; ++i) count *= arrayDims[i];
    numel = static_cast<int>(count);
  } else {
    return kWrongType;
  }

  int32_t target[kMaxDims];
  int targetNdims;
  if (dims == nullptr) {
    targetNdims = 2;
    target[0] = numel;
    target[1] = numel > 0 ? 1 : 0;
  } else {
    int64_t product = 1;
    for (int i = 0; i < ndims; ++i) {
      if (dims[i] < 0) return kBadSize;
      product *= dims[i];
      // Stopping as soon as the product passes numel also keeps it small enough that the next
      // multiplication cannot overflow.
      if (product > numel) return kBadSize;
    }
    if (ndims < 1 || product != numel) return kBadSize;
    // A single extent n means an n-by-1 column, so its second extent is filled in below.
    targetNdims = ndims == 1 ? 2 : TrimDims(ndims, dims);
    std::memcpy(target, dims, 4 * size_t(ndims));
    if (ndims == 1) target[1] = 1;
  }
  // Keep the normal form: an empty array is 0x0 whatever it was asked to be.
  if (numel == 0) {
    targetNdims = 2;
    target[0] = target[1] = 0;
  }

  const int32_t start = ctx->dataUsed - entry->size;
  auto* payload = reinterpret_cast<unsigned char*>(Units(ctx, start));
  const bool plain = IsPlainNumeric(entry->flags);
  // A plain matrix has no element code stored, so one is derived from its flags; a typed array has
  // it in the first word of its payload.
  const int32_t code = plain ? (IsComplexFlag(entry->flags) ? ELEM_DOUBLE_COMPLEX : ELEM_DOUBLE)
                             : reinterpret_cast<const int32_t*>(payload)[0];
  const bool isDouble = code == ELEM_DOUBLE || code == ELEM_DOUBLE_COMPLEX;
  const int oldHeader = plain ? 0 : TypedHeaderUnits(arrayNdims);
  const int32_t dataUnits = entry->size - oldHeader;

  // Doubles of two dimensions go back to the plain form: the typed header is squeezed out and the
  // column count moves to aux. For a value that was already plain, oldHeader is 0 and only the
  // entry changes.
  if (isDouble && targetNdims <= 2) {  // a plain matrix
    std::memmove(payload, payload + 8 * oldHeader, 8 * size_t(dataUnits));
    ctx->dataUsed -= oldHeader;
    // An empty result is stored as real, whatever the source was.
    const bool complex = code == ELEM_DOUBLE_COMPLEX && numel > 0;
    *entry = {complex ? VAL_COMPLEX : VAL_REAL, dataUnits, numel == 0 ? 0 : target[1]};
    if (numel == 0) {
      ctx->dataUsed -= dataUnits;
      entry->size = 0;
    }
    return kOk;
  }
  const int newHeader = TypedHeaderUnits(targetNdims);
  if (!HasDataRoom(ctx, newHeader - oldHeader)) return LackOfDataRoom(ctx, newHeader - oldHeader);
  // The data moves before the header is cleared and written, because a longer header covers the
  // data's old start. When the header shrinks, the same call moves the data down.
  std::memmove(payload + 8 * newHeader, payload + 8 * oldHeader, 8 * size_t(dataUnits));
  std::memset(payload, 0, 8 * size_t(newHeader));
  auto* header = reinterpret_cast<int32_t*>(payload);
  header[0] = code;
  header[1] = targetNdims;
  std::memcpy(header + 2, target, 4 * size_t(targetNdims));
  ctx->dataUsed += newHeader - oldHeader;
  // Text and logical arrays keep their kind; a plain matrix that gains a third dimension becomes a
  // typed array.
  const int32_t kind = plain ? BLOB_ARRAY : entry->aux;
  *entry = {VAL_BLOB, newHeader + dataUnits, kind};
  return kOk;
}

// Replaces the list on top by its elements as separate values, the first one deepest. A dimension
// record is skipped and not pushed. An empty list leaves nothing behind and a count of 0.
int ExpandList(InterpContext* ctx, int* count) {
  // Copied by value, because the first element's entry is written over the list's own.
  const ValueEntry list = *EntryAtDepth(ctx, 0);
  if (!IsListFamily(list.flags)) return kWrongType;
  const int32_t start = ctx->dataUsed - list.size;
  const auto* payload = reinterpret_cast<const unsigned char*>(Units(ctx, start));
  const bool hasDimension = list.aux == LIST_CELL || list.aux == LIST_STRUCT_ARRAY;
  const unsigned char* record = payload;
  if (hasDimension) record = NextElementRecord(record);
  int n = 0;
  for (const unsigned char* r = record; r < payload + 8 * int64_t{list.size}; r = NextElementRecord(r)) ++n;
  // The list's entry is given up, so n elements need only n - 1 further entries.
  if (n > 0 && ctx->typeTop + kEntryWords * (n - 1) > ctx->typeCapacity) return kStackOverflow;
  // Each element's payload moves down over the headers before it; the moves
  // go upward through the area, so no payload is overwritten before it moves.
  ctx->typeTop -= kEntryWords;
  int32_t to = start;
  for (int i = 0; i < n; ++i) {
    const ListElementHeader h = ReadElementHeader(record);
    const unsigned char* body = record + 8 * kElementHeaderUnits;
    // The next record has to be found before the move. The first record of a plain list with 3
    // payload units moves from unit 2 to unit 0 and so writes over the very header that holds its
    // length.
    const unsigned char* next = NextElementRecord(record);
    std::memmove(Units(ctx, to), body, 8 * size_t(h.size));
    PushEntry(ctx, h.flags, h.size, h.aux);
    to += h.size;
    record = next;
  }
  ctx->dataUsed = to;
  if (count) *count = n;
  return kOk;
}

// Turns a list or cell array of structures into a numel-by-1 structure array. The elements must
// have the same field identifiers in the same order, because a structure array keeps plain runs of
// field records and finds an element by counting them. The checks finish before anything is
// written, so a refused list stays unchanged.
int ListToStructArray(InterpContext* ctx) {
  const ValueEntry* entry = EntryAtDepth(ctx, 0);
  if (!IsListFamily(entry->flags) || (entry->aux != LIST_PLAIN && entry->aux != LIST_CELL))
    return kWrongType;
  ListShape shape;
  if (const int status = GetListShapeArg(ctx, 0, 'c', &shape)) return status;
  // With no first element there are no fields to go by, so the result is a structure without
  // fields rather than an empty structure array.
  if (shape.numel == 0) {
    DeleteValues(ctx, 0, 1);
    return PushEmptyStruct(ctx);
  }
  // Every element must be a structure with the fields of the first, in the
  // same order: the result is one column of them.
  const unsigned char* firstStruct = shape.first;
  const ListElementHeader h0 = ReadElementHeader(firstStruct);
  if (h0.flags != VAL_LIST || h0.aux != LIST_STRUCT) return kWrongType;
  int fields = 0;
  // Field records start 16 bytes in, just past the structure's own header, and end where the next
  // element record begins.
  for (const unsigned char* f = firstStruct + 16; f < NextElementRecord(firstStruct); f = NextElementRecord(f))
    ++fields;
  const unsigned char* record = shape.first;
  for (int i = 0; i < shape.numel; ++i, record = NextElementRecord(record)) {
    const ListElementHeader h = ReadElementHeader(record);
    if (h.flags != VAL_LIST || h.aux != LIST_STRUCT) return kWrongType;
    const unsigned char* a = firstStruct + 16;
    const unsigned char* b = record + 16;
    int count = 0;
    for (; b < NextElementRecord(record); b = NextElementRecord(b), ++count) {
      // The count is tested first, so that `a` is not read beyond the first structure's fields
      // when a later one has more. One with fewer is caught after the loop.
      if (count >= fields || ReadElementHeader(a).name != ReadElementHeader(b).name) return kIncompatibleSize;
      a = NextElementRecord(a);
    }
    if (count != fields) return kIncompatibleSize;
  }
  // The result is built above the stack, then moved down over the list: a
  // dimension element (numel, 1, field count), then each structure's fields
  // without the structure's own header.
  const int dimUnits = DimensionElementUnits(3);
  ValueEntry* top = EntryAtDepth(ctx, 0);
  const int64_t resultUnits = int64_t{top->size} + dimUnits;  // an upper bound
  // Room is needed for a second copy above the list, as the new dimension record may be longer
  // than the headers that fall away.
  if (!HasDataRoom(ctx, resultUnits)) return LackOfDataRoom(ctx, resultUnits);
  auto* payload = static_cast<unsigned char*>(PayloadAtDepth(ctx, 0));
  auto* scratch = reinterpret_cast<unsigned char*>(Units(ctx, ctx->dataUsed));
  const int32_t values[3] = {shape.numel, 1, fields};
  WriteDimensionElement(scratch, 3, values);
  unsigned char* to = scratch + 8 * dimUnits;
  record = shape.first;
  for (int i = 0; i < shape.numel; ++i, record = NextElementRecord(record)) {
    const ListElementHeader h = ReadElementHeader(record);
    std::memcpy(to, record + 8 * kElementHeaderUnits, 8 * size_t(h.size));
    to += 8 * size_t(h.size);
  }
  const int32_t newSize = static_cast<int32_t>((to - scratch) / 8);
  // The result can be longer than the list and then reaches into the scratch area. One structure
  // with one scalar field takes 5 units as a list but 6 + 3 = 9 as a structure array, hence a move
  // that allows overlap.
  std::memmove(payload, scratch, 8 * size_t(newSize));
  // Uses the old size, so it has to come before the entry is overwritten.
  ctx->dataUsed += newSize - top->size;
  *top = {VAL_LIST, newSize, LIST_STRUCT_ARRAY};
  return kOk;
}

// The running class's key becomes the blob's kind, which GetObjectArg compares when the object is
// read back.
int PushObject(InterpContext* ctx, int bytes, void** payload) {
  return PushBlob(ctx, ctx->runningClassKey, bytes, payload);
}

// --- Reading --------------------------------------------------------------------

int DecodeListShape(const ValueEntry* entry, const void* payloadAddress, char letter,
                    ListShape* shape) {
  if (!IsListFamily(entry->flags)) return kWrongType;
  const int32_t kind = entry->aux;
  const bool structs = kind == LIST_STRUCT || kind == LIST_STRUCT_ARRAY;
  const bool cells = kind == LIST_PLAIN || kind == LIST_CELL;
  if (!structs && !cells) return kWrongType;
  if ((letter == 'c' && !cells) || (letter == 's' && !structs)) return kWrongType;
  const auto* payload = static_cast<const unsigned char*>(payloadAddress);
  const unsigned char* end = payload + 8 * int64_t{entry->size};
  const unsigned char* first = payload;
  // Stays -1 for lists and cell arrays, which have no fields.
  shape->fieldCount = -1;
  if (kind == LIST_CELL || kind == LIST_STRUCT_ARRAY) {
    int c = 0;
    const int32_t* values = DimensionElementValues(payload, &c);
    // A structure array's last stored value is its field count and not an extent.
    const int dims = kind == LIST_STRUCT_ARRAY ? c - 1 : c;
    shape->ndims = dims;
    for (int i = 0; i < dims && i < kMaxDims; ++i) shape->dims[i] = values[i];
    if (dims < 2) shape->dims[1] = dims == 1 ? 1 : 0;
    if (kind == LIST_STRUCT_ARRAY) shape->fieldCount = values[c - 1];
    first = NextElementRecord(payload);
  }
  int records = 0;
  // The walk costs time in proportion to the number of records, so a caller in a loop pays for it
  // on each call.
  for (const unsigned char* r = first; r < end; r = NextElementRecord(r)) ++records;
  shape->records = records;
  shape->first = first;
  switch (kind) {
    case LIST_PLAIN:
      shape->ndims = 1;
      // An empty list reads as 0 by 0, one with five elements as 1 by 5, though ndims is 1 in both
      // cases.
      shape->dims[0] = records > 0 ? 1 : 0;
      shape->dims[1] = records;
      shape->numel = records;
      break;
    case LIST_STRUCT:
      shape->ndims = 1;
      shape->dims[0] = shape->dims[1] = 1;
      shape->numel = 1;
      // In a single structure the records are its fields, so their number is the field count while
      // numel is 1.
      shape->fieldCount = records;
      break;
    case LIST_CELL:
      shape->numel = records;
      break;
    default: {
      const int f = shape->fieldCount;
      if (f > 0) {
        // The elements' fields lie one after another: 6 records with 3 fields each make 2
        // elements.
        shape->numel = records / f;
      } else {  // no records to count: the dimensions tell
        int64_t product = 1;
        for (int i = 0; i < shape->ndims; ++i) product *= shape->dims[i];
        shape->numel = static_cast<int>(product);
      }
    }
  }
  return kOk;
}

// The result points into the payload itself, so it must not be used after the value has been moved
// or overwritten.
const int32_t* DimensionElementValues(const void* payload, int* count) {
  // A row of 32-bit integers (WriteDimensionElement): its header, then the values.
  const auto* at = static_cast<const unsigned char*>(payload) + 8 * kElementHeaderUnits;
  int32_t header[4];
  std::memcpy(header, at, sizeof header);
  *count = header[3];
  return reinterpret_cast<const int32_t*>(at + sizeof header);
}

int StructArrayFieldCount(const void* payload) {
  // The dimension element's values end with the field count.
  int c = 0;
  const int32_t* values = DimensionElementValues(payload, &c);
  return c >= 1 ? values[c - 1] : 0;
}

// Counted in units from the payload's start. A two-dimensional structure array stores three
// values, so its first element begins at unit 6.
int32_t FirstStructArrayElement(const void* payload) {
  const auto* p = static_cast<const unsigned char*>(payload);
  return static_cast<int32_t>((NextElementRecord(p) - p) / 8);
}

// Tests for no end: at least n records must follow. An n of 0 returns the record itself.
const unsigned char* SkipElementRecords(const unsigned char* record, int64_t n) {
  for (int64_t i = 0; i < n; ++i) record = NextElementRecord(record);
  return record;
}

// Returns the same offset when there is no further element, so a caller sees the end by the offset
// not changing. An array without fields gives that answer at once, as no records are skipped.
int32_t NextStructArrayElement(const ValueEntry& entry, const void* payload, int32_t offset) {
  const auto* p = static_cast<const unsigned char*>(payload);
  const unsigned char* next = SkipElementRecords(p + 8 * int64_t{offset}, StructArrayFieldCount(payload));
  return next < p + 8 * int64_t{entry.size} ? static_cast<int32_t>((next - p) / 8) : offset;
}

// A structure's payload is nothing but its field records, so the element's run is copied unchanged
// and only needs an entry of its own.
int PushStructArrayElementAt(InterpContext* ctx, int depth, int32_t offset) {
  const int32_t start = PayloadUnitAtDepth(ctx, depth);
  const auto* payload = reinterpret_cast<const unsigned char*>(Units(ctx, start));
  const unsigned char* group = payload + 8 * int64_t{offset};
  const unsigned char* end = SkipElementRecords(group, StructArrayFieldCount(payload));
  return PushCopy(ctx, VAL_LIST, static_cast<int32_t>((end - group) / 8), LIST_STRUCT, start + offset);
}

int GetListShapeArg(InterpContext* ctx, int depth, char letter, ListShape* shape) {
  return DecodeListShape(EntryAtDepth(ctx, depth), PayloadAtDepth(ctx, depth), letter, shape);
}

// Counts the records as they lie, so the dimension record of a cell array or structure array is
// included, unlike in DecodeListShape.
int GetListArg(InterpContext* ctx, int depth, int* count, void** payload) {
  const ValueEntry* entry = EntryAtDepth(ctx, depth);
  if (!IsListFamily(entry->flags)) return kWrongType;
  auto* data = static_cast<unsigned char*>(PayloadAtDepth(ctx, depth));
  int n = 0;
  for (const unsigned char* r = data; r < data + 8 * int64_t{entry->size}; r = NextElementRecord(r)) ++n;
  if (count) *count = n;
  if (payload) *payload = data;
  return kOk;
}

int GetCellShapeArg(InterpContext* ctx, int depth, int* ndims, int32_t* dims, int* numel,
                    void** first) {
  ListShape shape;
  if (const int status = GetListShapeArg(ctx, depth, 'c', &shape)) return status;
  if (ndims) *ndims = shape.ndims;
  // Two extents are copied even when ndims is 1, as for a plain list, so dims must have room for
  // at least two.
  if (dims) std::memcpy(dims, shape.dims, 4 * size_t(shape.ndims < 2 ? 2 : shape.ndims));
  if (numel) *numel = shape.numel;
  if (first) *first = const_cast<unsigned char*>(shape.first);
  return kOk;
}

// Pushes a copy of element n, counted from 1. A single structure counts as its own only element.
int PushListElement(InterpContext* ctx, int depth, int n) {
  const ValueEntry entry = *EntryAtDepth(ctx, depth);
  if (!IsListFamily(entry.flags) || entry.aux < LIST_PLAIN || entry.aux > LIST_STRUCT_ARRAY)
    return kWrongType;
  if (n < 1) return kIndexOutOfRange;
  const int32_t start = PayloadUnitAtDepth(ctx, depth);
  if (entry.aux == LIST_STRUCT) {
    if (n != 1) return kIndexOutOfRange;
    return PushCopy(ctx, entry.flags, entry.size, entry.aux, start);
  }
  ListShape shape;
  if (const int status = GetListShapeArg(ctx, depth, '?', &shape)) return status;
  const auto* base = reinterpret_cast<const unsigned char*>(Units(ctx, 0));
  if (entry.aux == LIST_STRUCT_ARRAY) {
    const int f = shape.fieldCount;
    if (n > shape.numel || f <= 0) return kIndexOutOfRange;
    const unsigned char* group = shape.first;
    // Element 3 of an array with two fields begins after (3 - 1) * 2 = 4 records; the next two
    // records are its own.
    for (int i = 0; i < (n - 1) * f; ++i) group = NextElementRecord(group);
    const unsigned char* end = group;
    for (int i = 0; i < f; ++i) end = NextElementRecord(end);
    const int32_t from = static_cast<int32_t>((group - base) / 8);
    return PushCopy(ctx, VAL_LIST, static_cast<int32_t>((end - group) / 8), LIST_STRUCT, from);
  }
  if (n > shape.records) return kIndexOutOfRange;
  const unsigned char* record = shape.first;
  for (int i = 1; i < n; ++i) record = NextElementRecord(record);
  const ListElementHeader h = ReadElementHeader(record);
  // PushCopy wants a unit index rather than an address, and the payload begins just past the
  // record's header.
  const int32_t from = static_cast<int32_t>((record - base) / 8) + kElementHeaderUnits;
  return PushCopy(ctx, h.flags, h.size, h.aux, from);
}

namespace {

// Finds field `name` among `count` records from `record`; null when absent.
const unsigned char* FindFieldRecord(const unsigned char* record, const unsigned char* end, int name) {
  // An identifier of 0 stands for no name, so it must not match the records that carry none.
  if (name == 0) return nullptr;
  for (; record < end; record = NextElementRecord(record))
    if (ReadElementHeader(record).name == name) return record;
  return nullptr;
}

int PushFieldRecord(InterpContext* ctx, const unsigned char* record) {
  const auto* base = reinterpret_cast<const unsigned char*>(Units(ctx, 0));
  const ListElementHeader h = ReadElementHeader(record);
  return PushCopy(ctx, h.flags, h.size, h.aux,
                  static_cast<int32_t>((record - base) / 8) + kElementHeaderUnits);
}

}  // namespace

int PushStructField(InterpContext* ctx, int depth, int name) {
  const ValueEntry* entry = EntryAtDepth(ctx, depth);
  if (entry->flags != VAL_LIST || entry->aux != LIST_STRUCT) return kWrongType;
  const auto* payload = static_cast<const unsigned char*>(PayloadAtDepth(ctx, depth));
  const unsigned char* field = FindFieldRecord(payload, payload + 8 * int64_t{entry->size}, name);
  if (field == nullptr) return kUndefinedField;
  return PushFieldRecord(ctx, field);
}

// Pushes field `name` of element n. A single structure is treated as an array of one, so callers
// need not tell the two apart.
int PushStructArrayField(InterpContext* ctx, int depth, int n, int name) {
  const ValueEntry* entry = EntryAtDepth(ctx, depth);
  if (entry->flags == VAL_LIST && entry->aux == LIST_STRUCT) {
    if (n != 1) return kIndexOutOfRange;
    return PushStructField(ctx, depth, name);
  }
  if (entry->flags != VAL_LIST || entry->aux != LIST_STRUCT_ARRAY) return kWrongType;
  ListShape shape;
  if (const int status = GetListShapeArg(ctx, depth, 's', &shape)) return status;
  if (n < 1 || n > shape.numel) return kIndexOutOfRange;
  const unsigned char* group = shape.first;
  for (int i = 0; i < (n - 1) * shape.fieldCount; ++i) group = NextElementRecord(group);
  const unsigned char* end = group;
  for (int i = 0; i < shape.fieldCount; ++i) end = NextElementRecord(end);
  // The search ends with this element's records. The other elements use the same field
  // identifiers, so going on past `end` would return a neighbour's value.
  const unsigned char* field = FindFieldRecord(group, end, name);
  if (field == nullptr) return kUndefinedField;
  return PushFieldRecord(ctx, field);
}

int GetStructFieldId(InterpContext* ctx, int depth, int n, int* name) {
  const ValueEntry* entry = EntryAtDepth(ctx, depth);
  if (!IsListFamily(entry->flags) || entry->aux == LIST_PLAIN || entry->aux == LIST_CELL ||
      entry->aux == LIST_FIELD_VALUES)
    return kWrongType;
  const auto* payload = static_cast<const unsigned char*>(PayloadAtDepth(ctx, depth));
  const unsigned char* end = payload + 8 * int64_t{entry->size};
  const unsigned char* record = payload;
  int fields = -1;
  if (entry->aux == LIST_STRUCT_ARRAY) {
    ListShape shape;
    DecodeListShape(entry, payload, 's', &shape);
    record = shape.first;
    // Limits n to the first element's fields, as the records that follow belong to later elements.
    // A single structure keeps -1 and is limited by the end of its payload.
    fields = shape.fieldCount;
  }
  if (n < 1 || (fields >= 0 && n > fields)) return kIndexOutOfRange;
  for (int i = 1; i < n && record < end; ++i) record = NextElementRecord(record);
  // Also reached by a structure array that has a field count but no elements: there is no record
  // to read the name from.
  if (record >= end) return kIndexOutOfRange;
  if (name) *name = ReadElementHeader(record).name;
  return kOk;
}

int GetStructFieldName(InterpContext* ctx, int depth, int n, const char** text, int* length) {
  int name = 0;
  if (const int status = GetStructFieldId(ctx, depth, n, &name)) return status;
  // A record without a name is no error: the call succeeds with null text and length 0.
  if (name == 0) {
    if (text) *text = nullptr;
    if (length) *length = 0;
    return kOk;
  }
  return GetIdentifierText(ctx, name, text, length);
}

int GetBlobArg(InterpContext* ctx, int depth, int* kind, int* bytes, void** payload) {
  const ValueEntry* entry = EntryAtDepth(ctx, depth);
  if (!IsBlob(entry->flags)) return kWrongType;
  if (kind) *kind = entry->aux;
  // The size in whole units, so it is a multiple of 8 and can exceed the bytes the blob's contents
  // use.
  if (bytes) *bytes = 8 * entry->size;
  if (payload) *payload = PayloadAtDepth(ctx, depth);
  return kOk;
}

// Gives out an object's payload only while the class that it belongs to is running; an object of
// another class counts as a wrong type.
int GetObjectArg(InterpContext* ctx, int depth, int* bytes, void** payload) {
  const ValueEntry* entry = EntryAtDepth(ctx, depth);
  if (!IsBlob(entry->flags) || entry->aux < BLOB_NATIVE_BASE || entry->aux != ctx->runningClassKey)
    return kWrongType;
  return GetBlobArg(ctx, depth, nullptr, bytes, payload);
}

const char* GetClassNameOfKind(InterpContext* ctx, int kind) {
  if (kind <= 0) return nullptr;
  for (int t = 0; t < ExtensionTableCount(ctx); ++t) {
    // A record with an empty name ends each table.
    for (const ExtFunctionRecord* r = ExtensionTableRecords(ctx, t); r->name[0]; ++r) {
      const int word = r->classWord < 0 ? -r->classWord : r->classWord;
      // The kind combines table number and class word, the word's sign ignored: table 2 with word
      // 3 gives 256 + 3 + 9 = 268. Functions with a word of 0 belong to no class, and a leading
      // '^' is not part of the name.
      if (word != 0 && 128 * t + word + 9 == kind) return r->name[0] == '^' ? r->name + 1 : r->name;
    }
  }
  return nullptr;
}

bool IsListOrCell(InterpContext* ctx, int depth) {
  const ValueEntry* e = EntryAtDepth(ctx, depth);
  return IsListFamily(e->flags) && (e->aux == LIST_PLAIN || e->aux == LIST_CELL);
}

bool IsStruct(InterpContext* ctx, int depth) {
  const ValueEntry* e = EntryAtDepth(ctx, depth);
  return IsListFamily(e->flags) && (e->aux == LIST_STRUCT || e->aux == LIST_STRUCT_ARRAY);
}

bool IsObject(InterpContext* ctx, int depth) {
  const ValueEntry* e = EntryAtDepth(ctx, depth);
  // A list-family kind outside the built-in range marks an object.
  return IsListFamily(e->flags) && (e->aux < 0 || e->aux > LIST_FIELD_VALUES);
}

bool IsNull(InterpContext* ctx, int depth) {
  const ValueEntry* e = EntryAtDepth(ctx, depth);
  return IsBlob(e->flags) && e->aux == BLOB_NULL;
}

}  // namespace oxe
