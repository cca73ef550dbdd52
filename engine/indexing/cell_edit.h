// Editing a variable's value where it lives: in its heap cell, through a
// reference (references.h). A cell is one heap block holding a tree of
// element records; every edit keeps three things consistent: the edited
// element's size word, the size word of every record that encloses it, and
// the block, which holds at least the root record (its size + 2 cells).
//
// A variable's block may keep spare room past the root record, so that
// growth at the end of the storage order (x(end+1) = k, a matrix gaining
// rows) appends in place: a block that must grow is replaced by one about
// half as large again as needed, which makes repeated appends amortised
// constant time. Every edit that fails (5 no heap block, 1 or 3 no room on
// the stacks) leaves the cell and the variable exactly as they were.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;
struct ValueEntry;

// Opens a gap of `n` units inside the element record at `offset` (units from
// the cell start) of the cell the reference at `refDepth` designates, at
// `gapAt` units into the element's data (-1: at its end). The element's
// size and every enclosing size grow by n; the block grows (moving to a new
// one, whose index goes to the variable's slot and the reference) when its
// spare room is short. The gap's content is left unset.
int GrowElementInCell(InterpContext* ctx, int refDepth, int32_t offset, int32_t n,
                      int32_t gapAt = -1);
// The same on the cell in heap block *block, whose index changes when the
// cell moves to a larger block (the caller points the variable at it).
int GrowRecordInBlock(InterpContext* ctx, int32_t* block, int32_t offset, int32_t n, int32_t gapAt);
// Moves the cell in heap block *block, unchanged, to a new block of at
// least `cells` cells, about half as large again as a growth to that many
// makes it (*block changes; the caller points the variable at it). 5 when
// the heap has no room, nothing changed.
int MoveCellToRoomierBlock(InterpContext* ctx, int32_t* block, int64_t cells);
// Adds delta to the size word of every record that encloses the record at
// `offset` (not to that record itself).
void AdjustEnclosingSizes(uint64_t* cell, int32_t offset, int32_t delta);
// Lets the block at `block` keep its first `cells` cells; the rest becomes a
// free block.
void ShrinkCellBlock(InterpContext* ctx, int32_t block, int32_t cells);

// Replaces the element the reference at `refDepth` designates by the value
// at `valueDepth` (flags, size, aux and data; the element's name word
// stays). A variable that the reference is to create gets its cell here.
// The value stays on the stack; the reference keeps designating the
// element, which is no longer open.
int ReplaceDesignated(InterpContext* ctx, int refDepth, int valueDepth);
// The same with the value {value, payload}, which must not lie in the heap.
int ReplaceDesignatedWith(InterpContext* ctx, int refDepth, const ValueEntry& value, const void* payload);

// The same for the record at `offset` of the cell in heap block *block
// (which changes when the cell moves) and a value {value, payload} that
// does not lie in the heap.
int ReplaceRecordInBlock(InterpContext* ctx, int32_t* block, int32_t offset, const ValueEntry& value,
                         const void* payload);

// The heap block of a variable's cell as a reference sees it: the cell's
// first unit and its block size in cells.
uint64_t* CellOf(InterpContext* ctx, int32_t block);
int64_t CellBlockCells(InterpContext* ctx, int32_t block);

}  // namespace oxe
