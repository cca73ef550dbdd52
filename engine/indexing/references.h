// engine/indexing/ reads and assigns parts of values; this header, the
// references that indexing a variable starts from, is its entry. Also here:
// index_arith.h (subscripts and positions), index_read.h and index_assign.h
// (indexed reading, assignment and deletion), indexed_steps.h (scalar
// subscripts in one step of the loop), cell_edit.h, cell_append.h and
// append_plans.h (editing and growing a value in its heap cell),
// array_view.h (one array where it lies) and index_description.h (the
// run-time index of subsref and subsasgn).
//
// References: a small value on the stacks that designates a variable, or an
// element nested inside a variable's heap cell, without copying it. The
// compiler pushes one when a variable is followed by an index, a brace or a
// field; the index steps move it down to the designated part, and a final
// instruction reads that part or stores into it.
//
// A reference holds no address: the variable's slot is named by its word
// offset from the type-stack base (or by a function-table entry for a global
// or persistent variable), the cell by its block index, the element by its
// offset in 8-byte units inside the cell. Every use finds the element again
// from these, so a reference survives growth and moves of the block.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// The eight payload words of a reference value {flags 8, size 4, aux 0}.
enum ReferenceWord : int {
  kRefCreate = 0,    // 1: an assignment target, which may create what it reaches
  kRefLocation = 1,  // kRefInTypeStack or kRefInFunctionEntry
  kRefSlot = 2,      // where the word naming the variable's block lies
  kRefBlock = 3,     // copy of the block index
  kRefOffset = 4,    // designated element record, in units from the cell start
  kRefOpen = 5,      // the designated element's type is not settled yet
  kRefVariable = 6,  // the variable's index in its frame, for messages
  kRefCreated = 7,   // the variable came to exist through this reference
};
inline constexpr int32_t kRefInFunctionEntry = 1;
inline constexpr int32_t kRefInTypeStack = 2;
inline constexpr int kReferenceUnits = 4;

// The element a reference designates, found again from its words: the record
// header's three words and the address of its payload. Valid only until the
// next operation that can change the heap or move the block.
struct Designated {
  int32_t flags = 0;
  int32_t size = 0;
  int32_t aux = 0;
  unsigned char* payload = nullptr;
  int32_t block = 0;     // the variable's cell
  int32_t offset = 0;    // the element record, in units from the cell start
  int variable = -1;     // for messages
};

bool IsReference(InterpContext* ctx, int depth);
// The element designated by the reference at `depth`; 12 for a reference
// that no longer names a live cell or whose offset lies outside it. An
// assignment reference to a variable not created yet designates an open
// empty list of block 0.
int FindDesignated(InterpContext* ctx, int depth, Designated* out);
// The word naming the variable's block (a frame slot or a function-table
// entry word); null when the reference names nothing valid.
int32_t* ReferenceBlockWord(InterpContext* ctx, int depth);
// Points the reference at `depth` to the element record at `record` inside
// the cell it designates.
void MoveReference(InterpContext* ctx, int depth, const Designated& cell,
                   const unsigned char* record);

// Opcodes 116 (read) and 117 (assignment target): pushes a reference to the
// variable. 120 for a read of an undefined variable; an assignment target
// that is undefined becomes an empty list and is open.
int PushReference(InterpContext* ctx, int variable, bool create);
// Opcode 118: replaces a reference on top by a copy of what it designates;
// any other value stays.
int ResolveReference(InterpContext* ctx);
// For the dispatch of indexing errors to class methods: the class of the
// object at `depth` (through a reference), 0 to 4 meaning none; and the blob
// kind of the value at `depth` (through a reference: of the designated
// element, 0 when it is no blob; otherwise the aux word).
int GetIndexedClassId(InterpContext* ctx, int depth);
int GetIndexedBlobKind(InterpContext* ctx, int depth);

}  // namespace oxe
