// Indexed assignment and deletion: a(i, j) = v, c{i} = v, s(k).f = v,
// a(i) = [], x(end+1) = v, through a reference to a variable (the final
// instructions 120 and 121), the creation of what an assignment's index
// steps reach (open elements, new fields, grown containers), and subsasgn.
//
// Values are edited where they live, in the variable's heap cell
// (cell_edit.h). A failed assignment leaves the variable, the right-hand
// side, the reference and the indices as they were, so that the host can
// grow the memory block and repeat the instruction; a variable that the
// failing assignment would have created stays undefined.
#pragma once

#include <cstdint>

namespace oxe {

struct BuiltinCall;
struct InterpContext;

// 120: value, reference -> nothing. The value replaces the designated
// element whatever it is; 43 when a value sequence lies where the reference
// should be, 12 for anything else there.
int StoreThroughReference(InterpContext* ctx);
// 121: value, reference, n indices -> nothing.
int IndexedAssignThroughReference(InterpContext* ctx, int n, int mask);
// 99: subsasgn(a, s, b): a copy of a with the part described by s set to b.
int subsasgn(InterpContext* ctx, BuiltinCall call);

// --- On values on the stack -----------------------------------------------------------
// target(indices) = rhs for numeric, character and logical arrays (`tDepth`
// -1: no target, the result takes the right-hand side's class) and for lists
// and cell arrays; an empty right-hand side deletes. The m index values lie
// with the topmost at depth `idx`. The result is pushed; nothing else moves.
int AssignIndexedValue(InterpContext* ctx, int rDepth, int tDepth, int idx, int n, int mask,
                       int variable);

// --- Creation by the steps of an assignment target ---------------------------------------
// Before a field step through an assignment reference on top: an open
// element becomes an empty structure; a field missing from a structure, or
// from the part of an object that belongs to the running method's class
// `classKey`, is appended (open). *done tells the step that the reference
// now designates the field.
int PrepareFieldStep(InterpContext* ctx, int field, int classKey, bool* done);
// Before an element step (brace, or paren then field) through an assignment
// reference below its m index values: retypes an open element, grows the
// container to reach scalar subscripts, adds a missing field to a
// structure array.
int PrepareElementStep(InterpContext* ctx, bool fieldMode, int n, int mask, int field);
// A step or final instruction of an assignment failed: a variable that
// came to exist through the reference at `refDepth` becomes undefined again.
void ForgetCreatedVariable(InterpContext* ctx, int refDepth, int status);
// After a step through an assignment reference on top: the element reached
// is open when it has no data.
void MarkReachedElement(InterpContext* ctx, int depth);

}  // namespace oxe
