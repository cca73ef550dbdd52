// framework/variables/ keeps every instance's variables; this header is its
// entry. Beside the store: store_layout.h (its parts, for the store's own
// files), name_table.h (variable names and their IDs), standard_variables.h
// and standard_variable_builtins.h (the fixed `_` variables and the builtins
// that read and set them), instance_variables.h (values between the value
// stack and an instance's entry), generic_variable_hook.h (handler code
// naming the application's variables) and undo_redo.h (a step through the
// history).
//
// The variable store: the values of every instance's variables with a
// bounded undo and redo history, in one contiguous area that holds no
// address, so that the framework can move it, grow it and save it as bytes.
//
// The area starts with a StoreHeader and a directory of 32-bit words holding
// one entry per instance; the rest is a heap of 8-byte cells. An entry lists
// the instance's variables and, once its history is allocated, 16 rows, each
// an action code and one value handle per variable. A handle names a
// reference-counted heap block, or is one of the negative marks below. A
// snapshot copies the current row and shares its blocks; undo and redo only
// move the current row. The store treats values as opaque cells.
//
// Every operation takes the store (the start of its area) and an instance ID
// and returns a status unless said otherwise. A row offset `back` counts rows
// backwards from the current row. Addresses of value data handed out stay
// valid only until the next operation that can allocate or compact.
#pragma once

#include <cstddef>
#include <cstdint>

namespace oxe {

// The first 28 bytes of the area; saved byte for byte in state images.
struct StoreHeader {
  int32_t size;               // bytes of the area
  int32_t depth;              // history rows per entry: always kHistoryDepth
  int32_t directoryCapacity;  // words available for entries
  int32_t entryCount;
  int32_t heapCells;
  int32_t heapStart;  // first heap cell, in cells from the start of the area
  uint8_t compact;    // 1: compacted, and no block released since
  uint8_t unused[3];
};
static_assert(sizeof(StoreHeader) == 28);
static_assert(offsetof(StoreHeader, heapStart) == 20 && offsetof(StoreHeader, compact) == 24);

// The first five words of an entry; the variable pairs follow, then, once
// allocated, kHistoryDepth rows of 1 + variableCount words.
struct StoreEntryHead {
  int32_t length;  // words of the entry
  int32_t instanceId;
  int32_t variableCount;
  int32_t rowsInUse;   // 0 before the history is allocated, then 1 to kHistoryDepth
  int32_t currentRow;  // 0 to rowsInUse - 1
};
static_assert(sizeof(StoreEntryHead) == 20);

struct StoreVariablePair {
  int32_t variableId;
  int32_t flags;  // kNondumpable
};
static_assert(sizeof(StoreVariablePair) == 8);
inline constexpr int32_t kNondumpable = 1;

// The header cell of a heap block; its data cells follow.
struct StoreBlockHeader {
  int32_t count;  // references; 0 or less marks a free block
  int32_t cells;  // data cells
};
static_assert(sizeof(StoreBlockHeader) == 8);

inline constexpr int32_t kHistoryDepth = 16;
inline constexpr int32_t kMinStoreBytes = 8192;

// Value handles below zero.
enum : int32_t {
  kEmptyValue = -1,   // a value of zero cells, no block
  kNoValue = -2,
  kMarkedValue = -3,  // no value, to be made again
};

// --- Store and entries --------------------------------------------------------------

int InitVariableStore(uint8_t* area, int32_t size);
// Spreads the store over a larger area; the heap moves to the area's end.
int ResizeVariableStore(uint8_t* store, int32_t newSize);
// The same, for a store copied from `from` to a larger area at `to` (which
// may overlap it, at or above it): the heap is copied once, straight to its
// new place, and the body of a free block that ends it is not copied.
int MoveVariableStore(const uint8_t* from, uint8_t* to, int32_t newSize);
int AddStoreEntry(uint8_t* store, int32_t id);
int RemoveStoreEntry(uint8_t* store, int32_t id);
int SetStoreEntryId(uint8_t* store, int32_t id, int32_t newId);
// An entry that is not the last grows by moving the entries after it.
int DeclareStoreVariable(uint8_t* store, int32_t id, int32_t variableId, bool nondumpable);
// The same for a variable ID the caller knows the store does not hold yet
// (one the name table has just given out): no search of the entry.
int DeclareNewStoreVariable(uint8_t* store, int32_t id, int32_t variableId, bool nondumpable);
bool StoreHasVariable(const uint8_t* store, int32_t id, int32_t variableId);
// The index-th variable in declaration order, or among the dumpable ones;
// kVariableNotFound past the last.
int GetStoreVariableId(const uint8_t* store, int32_t id, int32_t index, bool dumpableOnly, int32_t* variableId);
int FindStoreVariable(const uint8_t* store, int32_t id, int32_t variableId, int32_t* index);
int32_t StoreVariableCount(const uint8_t* store, int32_t id);  // -1 when there is no entry
int32_t StoreVariableIndex(const uint8_t* store, int32_t id, int32_t variableId);  // -1 when absent

// --- History -----------------------------------------------------------------------

// The action code an undo step carries: what opened it.
enum UndoAction : int32_t {
  kLayoutAction = 1,  // layout and plot choice
  kHostChangesAction = 2,
  kScaleAction = 3,  // scale and camera options
  kDisplayAction = 4,
  kKeysAction = 5,
  kMenuAction = 6,
  kImportAction = 7,
  kFirstMouseAction = 8,  // 8 to 13 the mouse actions
};

// Clears the history to one empty row, allocating the rows the first time.
int ResetHistory(uint8_t* store, int32_t id);
// Opens a new current row, a copy of the current one, with the action code.
int PushSnapshot(uint8_t* store, int32_t id, int32_t action);
int CollapseHistory(uint8_t* store, int32_t id);
void CollapseAllHistories(uint8_t* store);
int DropSnapshot(uint8_t* store, int32_t id);
// Removes the row k rows before the newest (k = 0 the newest).
int RemoveHistoryRow(uint8_t* store, int32_t id, int32_t k);
int32_t GetSnapshotAction(const uint8_t* store, int32_t id);
int32_t GetRedoAction(const uint8_t* store, int32_t id);
int StepHistoryBack(uint8_t* store, int32_t id);
int StepHistoryForward(uint8_t* store, int32_t id);
bool HistoryCanStepBack(const uint8_t* store, int32_t id);
bool HistoryCanStepForward(const uint8_t* store, int32_t id);

// --- Values (row current - back; only PutStoredValue takes a negative back,
// meaning row 0) ---------------------------------------------------------------------

int GetStoredValue(uint8_t* store, int32_t id, int32_t back, int32_t variableId, int32_t* cells, void** data);
// A fresh block of cells cells for the variable in the row; the caller fills
// *data. Room is found by giving up the oldest undo rows (never the row just
// before the target), then the redo rows. When even that is not enough the
// answer is kVariableTooLargeForUndo and nothing has changed: the variable
// keeps its value in every row.
int PutStoredValue(uint8_t* store, int32_t id, int32_t back, int32_t variableId, int32_t cells, void** data);
int MarkStoredValue(uint8_t* store, int32_t id, int32_t back, int32_t variableId, bool mark);
bool HasStoredValue(const uint8_t* store, int32_t id, int32_t back, int32_t variableId);
bool IsStoredValueMarked(const uint8_t* store, int32_t id, int32_t back, int32_t variableId);
int ClearStoredValueMarks(uint8_t* store, int32_t id, int32_t back);

// --- Heap --------------------------------------------------------------------------

int AllocateStoreBlock(uint8_t* store, int32_t cells, int32_t* handle);
void ReleaseStoreBlock(uint8_t* store, int32_t handle);
// Slides the used blocks down and rewrites the handles of every row, in time
// linear in blocks, handles and moved bytes.
void CompactStoreHeap(uint8_t* store);

// --- Saving and loading --------------------------------------------------------------

struct StoreImageSizes {
  int32_t headBytes;  // the header and every entry
  int32_t dataCells;  // the heap cells before the last free block
  int32_t entryCount;
};
// Compacts the heap first.
StoreImageSizes MeasureVariableStore(uint8_t* store);
using StoreWriter = bool (*)(const void* bytes, size_t count, void* user);
using StoreReader = bool (*)(void* bytes, size_t count, void* user);
int SaveVariableStore(uint8_t* store, const StoreImageSizes& sizes, StoreWriter writer, void* user);
// Reads a saved store into an area that holds an initialised store and
// spreads it over the area. Without a reader it only checks that the saved
// store fits (kVariableTooLargeForUndo otherwise). A store that does not
// read back whole and sound gives kInit, and the area holds an empty store.
int LoadVariableStore(uint8_t* area, const StoreImageSizes& sizes, StoreReader reader, void* user);

// Every invariant of the store: header and layout, entries and their rows,
// the heap's blocks, each handle naming a block in use whose count equals
// the handles naming it. Reads nothing outside the area; takes no memory
// from the process heap.
bool CheckVariableStore(const uint8_t* store);

// Whether every value the store holds is the image of one value laid out as
// its kind requires (ValueImageIsSound). The store keeps values as bytes it
// does not read; a store read from a state image holds bytes from outside,
// which the handlers would push as they are.
bool StoredValuesAreSound(const uint8_t* store);

}  // namespace oxe
