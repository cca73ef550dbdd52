// Lists, structures, cell arrays, structure arrays, blobs and native objects:
// building them by packing values already on the stack, reading their shape
// and elements, and the native objects through which an extension class keeps
// its own data on the value stacks.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;
struct ValueEntry;

// --- Building -----------------------------------------------------------------
// Packs the top n values, deepest first, into a list, or into a structure
// whose fields all carry `name` when a name is given (length -1:
// NUL-terminated); with `append` they go at the end of the list-family value
// below them instead.
int MakeList(InterpContext* ctx, int n, bool append, const char* name, int length);
int PushEmptyList(InterpContext* ctx);
int PushEmptyStruct(InterpContext* ctx);
// Moves the top value into the list-family value below it as a last field.
int AppendStructField(InterpContext* ctx, int name);
// Undoes MakeList(n, append): the last n elements of the list on top become
// values on top again, in order. The type stack has room for them when
// nothing was pushed since the append.
int TakeLastElements(InterpContext* ctx, int n);
// Pushes a copy of the element whose record lies `offset` units into the
// payload of the list-family value at `depth` (no check of the offset).
int PushElementAt(InterpContext* ctx, int depth, int32_t offset);
// Pushes a copy of the element whose record starts at data-stack unit
// `unit` (no check): a record below the top stays at its unit while values
// are pushed above it, so many can be copied without finding their list
// again.
int PushRecordCopy(InterpContext* ctx, int32_t unit);
// The values of the dimension element that starts the payload of a cell
// array or a structure array (its dimensions; a structure array's field
// count after them), their count in *count.
const int32_t* DimensionElementValues(const void* payload, int* count);
// The record `n` element records after `record` (no check of the end).
const unsigned char* SkipElementRecords(const unsigned char* record, int64_t n);
// A struct array's elements in order, for loops that walk them without
// finding each element again from the first: the fields each element has
// (0 for none, where elements cannot be told apart by their records); the
// offset in units from the payload of the first element's records; the
// offset of the element after the one at `offset`, or `offset` again when
// that one is the last; the push of the element at `offset`, a structure.
int StructArrayFieldCount(const void* payload);
int32_t FirstStructArrayElement(const void* payload);
int32_t NextStructArrayElement(const ValueEntry& entry, const void* payload, int32_t offset);
int PushStructArrayElementAt(InterpContext* ctx, int depth, int32_t offset);
// A cell array of empty matrices; no dimensions or one below 1 give 0x0, one
// dimension d gives d-by-d.
int PushCellArray(InterpContext* ctx, int ndims, const int32_t* dims);
// New dimensions for the top list-family value: a list becomes a cell array,
// a structure a structure array; null dims turn a cell array back into a list.
// Trailing dimensions of 1 are dropped down to two.
int SetListDims(InterpContext* ctx, int ndims, const int32_t* dims);
// New dimensions with the same element count for the top value of any array
// kind; null dims mean a column.
int ReshapeTop(InterpContext* ctx, int ndims, const int32_t* dims);
// Turns the top list or cell array of structures into a column structure array.
int ListToStructArray(InterpContext* ctx);
// Replaces the top list-family value by its elements, pushed in order.
int ExpandList(InterpContext* ctx, int* count);
int PushNull(InterpContext* ctx);
// The dimension element that opens a cell array or structure array: its
// length in units (header included) for c values, and writing it at `at`.
int DimensionElementUnits(int c);
void WriteDimensionElement(unsigned char* at, int c, const int32_t* values);
// A native object of the class of the running extension function.
int PushObject(InterpContext* ctx, int bytes, void** payload);

// --- Reading --------------------------------------------------------------------
// Shape of a list-family value. `letter`: 'c' lists and cell arrays, 's'
// structures and structure arrays, '?' all four. dims needs room for 16 values
// and receives at least two. fieldCount is -1 for lists and cells; `first` is
// the first element record after any dimension element.
struct ListShape {
  int ndims;
  int32_t dims[16];
  int numel;
  int fieldCount;
  int records;  // element records after the dimension element
  const unsigned char* first;
};
int DecodeListShape(const ValueEntry* entry, const void* payload, char letter, ListShape* shape);
int GetListShapeArg(InterpContext* ctx, int depth, char letter, ListShape* shape);
int GetListArg(InterpContext* ctx, int depth, int* count, void** payload);
int GetCellShapeArg(InterpContext* ctx, int depth, int* ndims, int32_t* dims, int* numel,
                    void** first);
int PushListElement(InterpContext* ctx, int depth, int n);
int PushStructField(InterpContext* ctx, int depth, int name);
int PushStructArrayField(InterpContext* ctx, int depth, int n, int name);
int GetStructFieldId(InterpContext* ctx, int depth, int n, int* name);
int GetStructFieldName(InterpContext* ctx, int depth, int n, const char** text, int* length);
int GetBlobArg(InterpContext* ctx, int depth, int* kind, int* bytes, void** payload);
int GetObjectArg(InterpContext* ctx, int depth, int* bytes, void** payload);
const char* GetClassNameOfKind(InterpContext* ctx, int kind);

bool IsListOrCell(InterpContext* ctx, int depth);
bool IsStruct(InterpContext* ctx, int depth);
bool IsObject(InterpContext* ctx, int depth);
bool IsNull(InterpContext* ctx, int depth);

}  // namespace oxe
