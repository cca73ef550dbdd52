// Indexed reading as the virtual machine does it: a(i, j) on numeric,
// character and logical arrays, lists, cell arrays, structures and structure
// arrays; c{i} on lists and cell arrays; s.name and s.(expr); the index
// pseudo-values beginning, end, matrixrow and matrixcol; and subsref.
//
// Each read works on a value lying on the stacks or, for variables, through a
// reference (references.h), so that a.b{3}(2) copies only the final part.
// Errors met through a reference name the variable; errors on values use the
// plain messages. A failed read leaves the indexed value and the index values
// on the stack.
#pragma once

#include <cstdint>

namespace oxe {

struct BuiltinCall;
struct InterpContext;

// 106: value or reference -> field value, or the reference moved to the field.
int ReadField(InterpContext* ctx, int field, int classKey);
// 107: value, name string -> field value.
int ReadDynamicField(InterpContext* ctx, int classKey);
// The identifier (interned when new) of the field name on top, which stays
// there: text that is no name string names no field.
int FieldNameOnTop(InterpContext* ctx, int* id);
// 108: value, indices -> result. `callable`: a function value indexed without
// colon is called with the indices as arguments.
int ReadIndexed(InterpContext* ctx, int n, int mask, bool callable, int key, int nargout);
// 109 (brace) and 110 (paren then field `field`).
int StepIntoElement(InterpContext* ctx, bool fieldMode, int n, int mask, int field);
// 111: as 110 with the field name taken from the string on top.
int StepIntoDynamicField(InterpContext* ctx, int n, int mask);
// 112, 113: pushes beginning (1) or end of index position k (1-based) of n.
int PushIndexEnd(InterpContext* ctx, bool end, int depth, int k, int n);
// 114, 115: pushes the row or column numbers of the indexed value.
int PushMatrixRowCol(InterpContext* ctx, bool column, int depth, int n);
// 119: reference, indices -> result.
int ReadIndexedThroughReference(InterpContext* ctx, int n, int mask, int nargout, int key);
// 97: subsref(a, s).
int subsref(InterpContext* ctx, BuiltinCall call);

// --- Walking list-family data ---------------------------------------------------------------
// Element records in a payload of `size` units (a dims element counts as one).
int CountListElements(int32_t size, const unsigned char* payload);
// The part of an object's data (`units` units) that belongs to class
// `wanted`: the whole data for the object's own class, else the parent part
// found depth first. 45 for an object class of 0, 39 when there is none, 3
// when the nesting is too deep.
int LocateClassPart(const unsigned char* data, int64_t units, int32_t objectClass, int32_t wanted,
                    const unsigned char** part, int64_t* partUnits);
// The record of `field` in the data of a structure or object of kind `aux`;
// for an object of another class than `classKey`, only that class's part is
// searched (41 when there is no such part). 39 when the field is missing.
int FindField(const unsigned char* data, int64_t units, int32_t aux, int32_t field,
              int32_t classKey, const unsigned char** record);

}  // namespace oxe
