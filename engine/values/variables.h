// Variables. A call frame keeps one cell per local variable
// (frame_slots.h): undefined, a real double scalar held in the cell itself,
// or the index of a heap block of the variable's own holding its value
// record {flags, size, aux, 0} and the payload. A local declared
// global or persistent holds a link block instead, a reference naming the
// function-table entry that holds the shared value. Values are copied at
// every boundary: a load pushes a copy, a store copies the top value in.
//
// The variable index is the operand of the instruction; an index outside the
// frame's variables is refused with 12, so that code from outside cannot
// reach past the slots.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;
struct ValueEntry;

// The frame whose slots the variables are: the current frame, or the nearest
// one below it that has variables (code compiled from text runs in frames
// without variables of their own).
int VariableFrame(InterpContext* ctx);

// The slot word of variable `index`, or, following a link, the word of the
// function-table entry that holds the shared value's block. Null when the
// index lies outside the frame's variables or a link is malformed.
int32_t* FindVariableSlot(InterpContext* ctx, int index, bool followLinks);

// Gives a slot word that holds its real scalar in the cell (-2) a heap block
// of that value instead, for the readers that hand a block onward
// (references, the edits in place). 5 when the heap has no room, the cell
// unchanged; kOk, nothing done, for any other word.
int MaterializeCell(InterpContext* ctx, int32_t* word);

// For checks of the fast paths against the general path: off, the general
// store takes a heap block for a real scalar too, as the fast paths' blocks
// are compared with cells. On by default.
void SetScalarsHeldInCells(bool held);

// Pushes a copy; 120 "Undefined variable", 2 or 4 when the stacks are full
// (the messages name the variable).
int LoadVariable(InterpContext* ctx, int index);
// Pops the top value into the variable. A void value is popped and nothing
// is stored; a value sequence must hold exactly one value (129). When no
// block can be had (5) the variable keeps its old value and the value stays
// on the stack.
int StoreVariable(InterpContext* ctx, int index);
// Makes the local undefined; clearing a declared global clears the global.
int ClearVariable(InterpContext* ctx, int index);
// Pushes logical true when the variable (links followed) is defined.
int IsVariableDefined(InterpContext* ctx, int index);
// Adds `step` in place to every element of a real or complex double matrix
// (the real plane); 120 undefined, 35 another kind.
int StepVariable(InterpContext* ctx, int index, double step);
// Links the local to the global (key -1) or to the persistent variable of
// function `key` of its name; a variable that never had a value becomes [].
// 12 when the name or the entry is missing; on any failure nothing changes.
int DeclareGlobalVariable(InterpContext* ctx, int index, int key);

// The builtin clear (opcode 95): no argument clears every variable; "-f"
// alone discards all compiled code (400 inside a function); otherwise each
// argument names a variable to clear. The arguments leave the stack.
int clear(InterpContext* ctx, int nargin);

// The 32-byte names of the variables that name queries see, and their count
// (null and 0 when there are none).
void GetVariableTable(InterpContext* ctx, const char** names, int* count);
// The aux word of a list-family value, the kind of a blob; 0 otherwise or
// when the variable is undefined.
int GetVariableListKind(InterpContext* ctx, int index);
// What the variable listing and isglobal see of variable `index`: 0 when it
// has no value, 1 when it is linked to a global or persistent variable, 2
// when it holds a value, whose entry goes to *entry and the address of whose
// payload goes to *payload (both may be null; the address is good until the
// next allocation, and for a scalar held in its cell, a copy, until the next
// call).
int InspectVariable(InterpContext* ctx, int index, ValueEntry* entry,
                    const unsigned char** payload);
int GetVariableBlobKind(InterpContext* ctx, int index);

// Writes the message of an uncaught error and the chain of calls that led to
// it on descriptor 2.
void PrintTraceback(InterpContext* ctx, int status);

}  // namespace oxe
