/*
 * Keeps the list of registered record tables at the bottom of the data-stack area and answers
 * lookups by position, name, marker or address. The array, copied records and named storage blocks
 * lie directly under the data stack, and their starts are computed downward from it using the
 * counts in the context. Registering a table or adding a storage block pushes the data stack up,
 * and dropping tables lets it down again. The counts must therefore describe the bytes as they lie
 * whenever a layout is computed, and change only around the move. Lookups walk the tables in list
 * order, or ask the by-name index where the tables allow one.
 */
#include "engine/extensions/extensions.h"

#include <cstring>

#include "base/strings.h"
#include "engine/context.h"
#include "engine/extensions/extension_index.h"
#include "engine/extensions/not_built.h"
#include "engine/status.h"

namespace oxe {
namespace {

// The extension area lies at the bottom of the data-stack area, below the data
// stack proper: the table array, the copied records, the storage blocks.
// Every piece is found from the data stack downward, so each stays where the
// others expect it whatever moves.

int64_t ArrayUnits(int tables) {
  // Sizes are in 8-byte units, and the extra unit covers any remainder of the division. With
  // 8-byte pointers an entry takes 16 bytes, so one table needs 3 units and two need 5. No tables
  // take no units at all, so the array then starts where the next piece does.
  return tables > 0 ? int64_t{tables} * int64_t{sizeof(ExtensionTableEntry)} / 8 + 1 : 0;
}
int64_t CopiedUnits(int records) {
  // The count includes the terminators of the copied tables. With 8-byte pointers a record takes
  // 56 bytes, so a copied table of two records and its terminator needs 3 * 7 + 1 = 22 units.
  return records > 0 ? int64_t{records} * int64_t{sizeof(ExtFunctionRecord)} / 8 + 1 : 0;
}

constexpr int kStorageHeaderUnits = 5;  // 32-byte name, unit count, zero word
constexpr int kDataStackReserve = 100;   // units the data stack always keeps

// Offset 0 stands for no array. The pointer is worked out from the block's base at each call, so
// it must not be kept across anything that may move the block.
ExtensionTableEntry* Entries(InterpContext* ctx) {
  return ctx->extTables ? reinterpret_cast<ExtensionTableEntry*>(BlockBase(ctx) + ctx->extTables)
                        : nullptr;
}

const ExtFunctionRecord* TableRecords(InterpContext* ctx, const ExtensionTableEntry& entry) {
  // A copied entry holds an offset and must be added to the block's present base; the others hold
  // a plain address.
  if (entry.copied)
    return reinterpret_cast<const ExtFunctionRecord*>(BlockBase(ctx) + entry.records);
  return reinterpret_cast<const ExtFunctionRecord*>(entry.records);
}

// Relies on the table ending in a record with an empty name, which is not counted. Without that
// record the loop would run past the table.
int CountRecords(const ExtFunctionRecord* records) {
  int n = 0;
  while (records[n].name[0] != '\0') ++n;
  return n;
}

// Moves `bytes` bytes from `from` to `to` (block offsets), overlap allowed.
void MoveBytes(InterpContext* ctx, BlockOffset to, BlockOffset from, int64_t bytes) {
  if (bytes > 0 && to != from) std::memmove(BlockBase(ctx) + to, BlockBase(ctx) + from, bytes);
}

// Where the pieces of the extension area start.
struct ExtensionLayout {
  // Byte offsets from the block's base, in ascending order. An empty piece starts where the next
  // one does.
  BlockOffset array, copied, storage, data;
};

// Reads the counts in the context, so it gives the true places only while those counts still match
// what lies in the block. Callers that change a count take the layout first.
ExtensionLayout CurrentLayout(InterpContext* ctx) {
  ExtensionLayout l;
  l.data = ctx->dataStack;
  l.storage = l.data - 8 * int64_t{ctx->extStorageUnits};
  l.copied = l.storage - 8 * CopiedUnits(ctx->copiedRecordCount);
  l.array = l.copied - 8 * ArrayUnits(ctx->extTableCount);
  return l;
}

// Re-lays the extension area for new piece sizes, moving the pieces and the
// data stack up (growth) or down (shrinking) in the order that never
// overwrites what is still to move. Capacity changes by the shift of the data
// stack.
void Relayout(InterpContext* ctx, int64_t arrayUnits, int64_t copiedUnits, int64_t storageUnits) {
  // The sizes in the context are still the old ones here; callers store the new counts only after
  // this returns. Otherwise the old places and the byte counts below would be wrong.
  const ExtensionLayout old = CurrentLayout(ctx);
  ExtensionLayout now;
  // The array's start is the fixed point: all growth goes upward into the room of the data stack.
  now.array = old.array;
  now.copied = now.array + 8 * arrayUnits;
  now.storage = now.copied + 8 * copiedUnits;
  now.data = now.storage + 8 * storageUnits;
  const int64_t copiedBytes = 8 * CopiedUnits(ctx->copiedRecordCount);
  const int64_t storageBytes = 8 * int64_t{ctx->extStorageUnits};
  const int64_t dataBytes = 8 * int64_t{ctx->dataUsed};
  // Registering a second static table grows the array from 3 to 5 units, so all pieces above it
  // move up 16 bytes. Moving the copied records first would overwrite the start of the storage
  // blocks, and moving those first would overwrite the start of the data stack.
  if (now.data >= old.data) {  // growing: move the top pieces first
    MoveBytes(ctx, now.data, old.data, dataBytes);
    MoveBytes(ctx, now.storage, old.storage, storageBytes);
    MoveBytes(ctx, now.copied, old.copied, copiedBytes);
  } else {
    MoveBytes(ctx, now.copied, old.copied, copiedBytes);
    MoveBytes(ctx, now.storage, old.storage, storageBytes);
    MoveBytes(ctx, now.data, old.data, dataBytes);
  }
  // The top of the data stack stays where it was, so each unit its start moves up is a unit of
  // capacity lost. A shift of 16 bytes takes 2 units.
  ctx->dataCapacity -= static_cast<int32_t>((now.data - old.data) / 8);
  ctx->dataStack = now.data;
  // Stays 0 until there is a storage block, because GetExtensionStorage reads 0 as having nothing
  // to search.
  ctx->extStorage = storageUnits > 0 || ctx->extStorage ? now.storage : 0;
  // Copied tables follow their records.
  const BlockOffset copiedShift = now.copied - old.copied;
  // The array itself has not moved, so its entries can be corrected in place. Static tables hold
  // addresses outside this layout and are left alone.
  if (ExtensionTableEntry* entries = Entries(ctx))
    for (int i = 0; i < ctx->extTableCount; ++i)
      if (entries[i].copied) entries[i].records += copiedShift;
  ctx->copiedRecords = ctx->copiedRecords ? now.copied : 0;
}

bool NameIs(const ExtFunctionRecord& record, const char* name) {
  // Most records differ in the first character: the compiler looks names up
  // in every table.
  return record.name[0] == name[0] && EqualStrings(record.name, -1, name, -1, false);
}

// A marker opens a group of records that runs on to the next marker, and its library's name
// follows the first character.
bool IsMarker(const ExtFunctionRecord& record) {
  return record.name[0] == '@' || record.name[0] == '!';
}

// Calls `visit(record, tableIndex, globalIndex)` on every registered record
// in list order until it answers true; answers the record it stopped at.
template <typename Visit>
const ExtFunctionRecord* VisitRecords(InterpContext* ctx, Visit visit, int* visited = nullptr) {
  // The array pointer is held for the whole walk, so `visit` must not add or drop tables or do
  // anything else that moves the block.
  const ExtensionTableEntry* entries = Entries(ctx);
  int global = 0;
  for (int t = 0; t < ctx->extTableCount; ++t) {
    const ExtFunctionRecord* records = TableRecords(ctx, entries[t]);
    for (int r = 0; r < entries[t].count; ++r, ++global) {
      if (visit(records[r], t, global)) {
        if (visited) *visited = global;
        return &records[r];
      }
    }
  }
  // With no match the position is one past the last record, which equals the total over all
  // tables.
  if (visited) *visited = global;
  return nullptr;
}

int TotalRecords(InterpContext* ctx) {
  const ExtensionTableEntry* entries = Entries(ctx);
  int total = 0;
  for (int t = 0; t < ctx->extTableCount; ++t) total += entries[t].count;
  return total;
}

int TableIndexOf(InterpContext* ctx, const ExtFunctionRecord* records) {
  const ExtensionTableEntry* entries = Entries(ctx);
  for (int t = 0; t < ctx->extTableCount; ++t)
    if (TableRecords(ctx, entries[t]) == records ||
        (!entries[t].copied && reinterpret_cast<const ExtFunctionRecord*>(entries[t].records) == records))
      return t;
  return -1;
}

}  // namespace

int ExtensionTableCount(InterpContext* ctx) { return ctx->extTableCount; }

const ExtFunctionRecord* ExtensionTableRecords(InterpContext* ctx, int index) {
  // Checked before the array is touched, since there is no array when no table is registered.
  if (index < 0 || index >= ctx->extTableCount) return nullptr;
  return TableRecords(ctx, Entries(ctx)[index]);
}

int ExtensionTableSize(InterpContext* ctx, int index) {
  if (index < 0 || index >= ctx->extTableCount) return 0;
  return Entries(ctx)[index].count;
}

bool ExtensionTableCopied(InterpContext* ctx, int index) {
  return index >= 0 && index < ctx->extTableCount && Entries(ctx)[index].copied != 0;
}

int AddExtensionTable(InterpContext* ctx, const ExtFunctionRecord* records, bool atFront) {
  if (records == nullptr || records[0].name[0] == '\0') return kOk;
  if (TableIndexOf(ctx, records) >= 0) return kInit;
  const int count = CountRecords(records);
  // The limit keeps the class keys of different tables apart. Table 0 has the keys 9 to 136 and
  // table 1 has 137 to 264, so a class word of 128 in table 0 would share a key with table 1. All
  // checks come before the first change, so a refused table leaves the context as it was.
  for (int i = 0; i < count; ++i)
    if (records[i].classWord > 127 || records[i].classWord < -127) return kInit;

  const int n = ctx->extTableCount;
  const int64_t arrayUnits = ArrayUnits(n + 1);
  // The terminator is copied too, hence the extra record. Without copying, only the array grows.
  const int copiedAfter = ctx->copyTables ? ctx->copiedRecordCount + count + 1 : ctx->copiedRecordCount;
  const int64_t copiedUnits = CopiedUnits(copiedAfter);
  const int64_t room = (arrayUnits - ArrayUnits(n)) + (copiedUnits - CopiedUnits(ctx->copiedRecordCount));
  // The values now on the data stack and 100 free units beyond them must still fit after the move.
  if (int64_t{ctx->dataCapacity} - ctx->dataUsed - kDataStackReserve < room) return kDataOverflow;

  // Taken before the move, while the counts are still the old ones. For the first table this is
  // the old start of the data stack, which becomes the start of the array.
  const BlockOffset arrayStart = CurrentLayout(ctx).array;
  Relayout(ctx, arrayUnits, copiedUnits, ctx->extStorageUnits);
  ctx->extTables = arrayStart;

  ExtensionTableEntry entry{reinterpret_cast<intptr_t>(records), count, 0, 0};
  if (ctx->copyTables) {
    const BlockOffset copiedStart = arrayStart + 8 * arrayUnits;
    ctx->copiedRecords = copiedStart;
    // The new copy goes behind the earlier ones, terminators included. Copies thus lie in order of
    // registration even when `atFront` puts the entry first in the list.
    const BlockOffset at = copiedStart + int64_t{ctx->copiedRecordCount} * sizeof(ExtFunctionRecord);
    std::memcpy(BlockBase(ctx) + at, records, (count + 1) * sizeof(ExtFunctionRecord));
    ctx->copiedRecordCount = copiedAfter;
    entry.records = at;
    entry.copied = 1;
  }
  ExtensionTableEntry* entries = Entries(ctx);
  // Relayout has already made room for one more entry. Placing the table in front raises the
  // global position of each earlier record by `count`.
  if (atFront) {
    std::memmove(entries + 1, entries, n * sizeof(ExtensionTableEntry));
    entries[0] = entry;
  } else {
    entries[n] = entry;
  }
  ctx->extTableCount = n + 1;
  // Positions found earlier by name may no longer hold. The by-name index and RememberHookRecords
  // compare the name generation to see whether they must look again.
  NoteNamesChanged(ctx);
  return kOk;
}

namespace {

// Takes the tables [from, to) out of the list; the copied-records area keeps
// its size. Resets the engine, since extension opcodes change.
void DropTables(InterpContext* ctx, int from, int to) {
  const int n = ctx->extTableCount;
  ExtensionTableEntry* entries = Entries(ctx);
  const int kept = n - (to - from);
  // The entries are closed up first, because the copied records then move down over the tail of
  // the array. Going from three tables to two shortens it from 7 units to 5.
  std::memmove(entries + from, entries + to, (n - to) * sizeof(ExtensionTableEntry));
  // The array shrinks first (its count decides the layout).
  const BlockOffset arrayStart = CurrentLayout(ctx).array;
  const int64_t copiedUnits = CopiedUnits(ctx->copiedRecordCount);
  // Must be taken before the table count changes, since it tells where the pieces still lie.
  const ExtensionLayout old = CurrentLayout(ctx);
  ctx->extTableCount = kept;
  NoteNamesChanged(ctx);
  // Relayout computes the old layout from the count, so restore it around the
  // move by moving the pieces explicitly.
  const BlockOffset newCopied = arrayStart + 8 * ArrayUnits(kept);
  const BlockOffset newStorage = newCopied + 8 * copiedUnits;
  const BlockOffset newData = newStorage + 8 * int64_t{ctx->extStorageUnits};
  // The pieces all move down here, so the lowest goes first and each lands on room already given
  // up.
  MoveBytes(ctx, newCopied, old.copied, 8 * copiedUnits);
  MoveBytes(ctx, newStorage, old.storage, 8 * int64_t{ctx->extStorageUnits});
  MoveBytes(ctx, newData, old.data, 8 * int64_t{ctx->dataUsed});
  ctx->dataCapacity += static_cast<int32_t>((old.data - newData) / 8);
  ctx->dataStack = newData;
  if (ctx->extStorage) ctx->extStorage = newStorage;
  if (ctx->copiedRecords) ctx->copiedRecords = newCopied;
  // The shift is zero or negative. It applies to copied tables only, whose entries hold offsets.
  for (int i = 0; i < kept; ++i)
    if (entries[i].copied) entries[i].records += newCopied - old.copied;
  if (kept == 0) ctx->extTables = 0;
  ResetEngine(ctx, false);
}

}  // namespace

// With tables A, B and C, removing B with `front` leaves C, and without it leaves A.
void RemoveExtensionTable(InterpContext* ctx, const ExtFunctionRecord* records, bool front) {
  const int index = TableIndexOf(ctx, records);
  if (index < 0) return;
  if (front) DropTables(ctx, 0, index + 1);
  else DropTables(ctx, index, ctx->extTableCount);
}

void RemoveOneExtensionTable(InterpContext* ctx, const ExtFunctionRecord* records) {
  const int index = TableIndexOf(ctx, records);
  if (index >= 0) DropTables(ctx, index, index + 1);
}

void SetHookCookie(InterpContext* ctx, void* cookie) { ctx->defaultCookie = cookie; }

void SetRecordSelector(InterpContext* ctx, ExtFn function, intptr_t value) {
  // Only copies in the block can be written; the caller's static tables are
  // const here, so their selector is set through the copy or not at all. A
  // selector may make a record stand for an operator: what was found of
  // the tables is found again.
  NoteNamesChanged(ctx);
  const ExtensionTableEntry* entries = Entries(ctx);
  for (int t = 0; t < ctx->extTableCount; ++t) {
    auto* records = const_cast<ExtFunctionRecord*>(TableRecords(ctx, entries[t]));
    for (int r = 0; r < entries[t].count; ++r)
      if (records[r].function == function) records[r].cookie = value;
  }
}

// A name that no marker bears changes nothing and still gives kOk.
int SetLibraryFlag(InterpContext* ctx, const char* name, int flag) {
  ExtensionTableEntry* entries = Entries(ctx);
  for (int t = 0; t < ctx->extTableCount; ++t) {
    const ExtFunctionRecord* records = TableRecords(ctx, entries[t]);
    for (int r = 0; r < entries[t].count; ++r) {
      const ExtFunctionRecord& record = records[r];
      if (!IsMarker(record) || !EqualStrings(record.name + 1, -1, name, -1, false)) continue;
      // Only libraries under a "!" marker can be flagged; an "@" marker of that name ends the walk
      // with a refusal.
      if (record.name[0] == '@') return kSecurityViolation;
      // The flag belongs to the whole table, not only to the group the marker opens.
      entries[t].flag = static_cast<uint8_t>(flag);
    }
  }
  return kOk;
}

const ExtFunctionRecord* GetExtensionRecordByIndex(InterpContext* ctx, int index) {
  return LocateExtensionRecord(ctx, index).record;
}

RecordLocation LocateExtensionRecord(InterpContext* ctx, int index) {
  if (index < 0) return {};
  const ExtensionTableEntry* entries = Entries(ctx);
  for (int t = 0; t < ctx->extTableCount; ++t) {
    // With tables of 10 and 5 records, position 12 passes the first table and becomes record 2 of
    // table 1. Position 15 runs off the end and gives an empty location.
    if (index < entries[t].count) {
      const ExtFunctionRecord* records = TableRecords(ctx, entries[t]);
      return {records + index, records, t, index};
    }
    index -= entries[t].count;
  }
  return {};
}

int NativeClassKey(InterpContext* ctx, const ExtFunctionRecord* record) {
  const ExtensionTableEntry* entries = Entries(ctx);
  for (int t = 0; t < ctx->extTableCount; ++t) {
    const ExtFunctionRecord* records = TableRecords(ctx, entries[t]);
    // The record is recognised by its address, so it must point into a registered table; a copy
    // held elsewhere gives -1.
    if (record >= records && record < records + entries[t].count) {
      const int word = record->classWord < 0 ? -record->classWord : record->classWord;
      // A constructor and the methods of its class share one key, because the sign is dropped. In
      // table 2, class words 3 and -3 both give 256 + 3 + 9 = 268.
      return 128 * t + word + 9;
    }
  }
  return -1;
}

const ExtFunctionRecord* FindExtensionRecord(InterpContext* ctx, const char* name,
                                             const ExtFunctionRecord* after, int classKey,
                                             int* index) {
  // While `passed` is false, matching records are skipped up to and including `after`, which lets
  // a caller step through the records of one name.
  bool passed = after == nullptr;
  bool indexed = false;
  const std::vector<int32_t>* positions = RecordPositionsNamed(ctx, name, &indexed);
  if (indexed) {
    // The records of that name only, in list order, judged as the scan below
    // judges them.
    if (positions != nullptr) {
      for (const int32_t position : *positions) {
        // The index gives positions over the whole list, so each is turned back into a table and a
        // place within it, as the class key depends on the table.
        int table = 0, within = position;
        const ExtensionTableEntry* entries = Entries(ctx);
        while (within >= entries[table].count) within -= entries[table++].count;
        const ExtFunctionRecord& record = TableRecords(ctx, entries[table])[within];
        // This filter runs before the test for `after`. A record of another class given as `after`
        // is never met, and the search then finds nothing.
        if (classKey != 0) {
          const int word = record.classWord < 0 ? -record.classWord : record.classWord;
          const int key = 128 * table + word + 9;
          if (key != classKey && key != -classKey) continue;
        }
        if (!passed) {
          passed = &record == after;
          continue;
        }
        if (index) *index = position;
        return &record;
      }
    }
    // The same value the scan leaves in `index` when it finds nothing.
    if (index) *index = TotalRecords(ctx);
    return nullptr;
  }
  // Reached when a table is a copy in the block. The steps must stay the same as in the indexed
  // search, so that both give the same record and position.
  return VisitRecords(
      ctx,
      [&](const ExtFunctionRecord& record, int table, int) {
        if (!NameIs(record, name)) return false;
        if (classKey != 0) {
          const int word = record.classWord < 0 ? -record.classWord : record.classWord;
          const int key = 128 * table + word + 9;
          if (key != classKey && key != -classKey) return false;
        }
        if (!passed) {
          passed = &record == after;
          return false;
        }
        return true;
      },
      index);
}

int RememberHookRecords(InterpContext* ctx, const char* name, HookRecordMemory* memory) {
  // Generation 0 marks a memory never filled. An answer of -1 is remembered like any other count,
  // so the search is not repeated for it either.
  if (memory->generation != 0 && memory->generation == ctx->nameGeneration) return memory->count;
  int count = 0, position = 0;
  for (const ExtFunctionRecord* record = FindExtensionRecord(ctx, name, nullptr, 0, &position);
       record != nullptr; record = FindExtensionRecord(ctx, name, record, 0, &position)) {
    // Tested before the store, so the array cannot overflow. One record more than it holds turns
    // the answer into -1, and the positions stored so far are then not the full list.
    if (count == kRememberedHookRecords) {
      count = -1;
      break;
    }
    memory->positions[count++] = position;
  }
  memory->count = count;
  memory->generation = ctx->nameGeneration;
  return count;
}

const ExtFunctionRecord* FindLibraryMarker(InterpContext* ctx, const char* name) {
  return VisitRecords(ctx, [&](const ExtFunctionRecord& record, int, int) {
    return IsMarker(record) && EqualStrings(record.name + 1, -1, name, -1, false);
  });
}

const char* GetLibraryMarkerName(InterpContext* ctx, const ExtFunctionRecord* record) {
  if (record == nullptr || ctx->extTableCount == 0 || !IsMarker(*record)) return nullptr;
  return record->name + 1;
}

// The marker is the last one before the record in list order, carried on from table to table. A
// marker given as the record yields the one before it, since the address is compared first.
const char* GetRecordLibrary(InterpContext* ctx, const ExtFunctionRecord* record) {
  const ExtFunctionRecord* marker = nullptr;
  const ExtFunctionRecord* found = VisitRecords(ctx, [&](const ExtFunctionRecord& r, int, int) {
    if (&r == record) return true;
    if (IsMarker(r)) marker = &r;
    return false;
  });
  return found && marker ? marker->name + 1 : nullptr;
}

bool HasExtensionLibrary(InterpContext* ctx, const char* name) {
  return VisitRecords(ctx, [&](const ExtFunctionRecord& record, int, int) {
           return record.name[0] == '=' && EqualStrings(record.name + 1, -1, name, -1, false);
         }) != nullptr;
}

intptr_t RecordCookie(InterpContext* ctx, const ExtFunctionRecord* record) {
  return record->cookie != 0 ? record->cookie : reinterpret_cast<intptr_t>(ctx->defaultCookie);
}

// The class word is compared with its sign, unlike in the class key searches, so key 5 does not
// match a class word of -5.
int CallHookByKey(InterpContext* ctx, const char* name, int key, intptr_t argument) {
  const ExtFunctionRecord* hook = VisitRecords(ctx, [&](const ExtFunctionRecord& record, int, int) {
    return record.function != nullptr && record.classWord == key && NameIs(record, name);
  });
  if (hook == nullptr) return kUnknownFunction;
  // The record stores only a cast function, so the hook must really take these three arguments.
  auto call = HookFunction<int (*)(InterpContext*, intptr_t, intptr_t)>(hook);
  return call(ctx, argument, RecordCookie(ctx, hook));
}

// A block that already bears the name is returned as it is, whatever size is asked for. The
// pointer leads into the engine's block, and registering or dropping a table can move the storage,
// so callers should ask again rather than keep it.
int GetExtensionStorage(InterpContext* ctx, const char* name, int bytes, void** data) {
  // Blocks: 32-byte name, 32-bit unit count, 32-bit zero, then the units.
  if (ctx->extStorage) {
    char* block = BlockBase(ctx) + ctx->extStorage;
    char* end = block + 8 * int64_t{ctx->extStorageUnits};
    while (block < end) {
      int32_t units;
      std::memcpy(&units, block + kRecordNameBytes, 4);
      if (EqualStrings(block, -1, name, -1, false)) {
        if (data) *data = block + 8 * kStorageHeaderUnits;
        return kOk;
      }
      // Each block's unit count leaves out its own header, so both are added to reach the next
      // block.
      block += 8 * (int64_t{kStorageHeaderUnits} + units);
    }
  }
  // Rounds up to whole units: 10 bytes give 2, and with the header the block takes 7. A negative
  // size counts as 0 and leaves just the header.
  const int64_t units = (int64_t{bytes < 0 ? 0 : bytes} + 7) / 8;
  if (int64_t{ctx->dataCapacity} - kDataStackReserve < units + kStorageHeaderUnits ||
      int64_t{ctx->dataCapacity} - ctx->dataUsed < units + kStorageHeaderUnits)
    return kInit;
  // Must be read before Relayout moves the data stack up; the new block takes the place where the
  // stack began.
  const BlockOffset blockAt = CurrentLayout(ctx).data;  // the end of the storage blocks
  Relayout(ctx, ArrayUnits(ctx->extTableCount), CopiedUnits(ctx->copiedRecordCount),
           ctx->extStorageUnits + units + kStorageHeaderUnits);
  if (ctx->extStorage == 0) ctx->extStorage = blockAt;
  // Raised only after the move, because Relayout reads the old value to find the pieces.
  ctx->extStorageUnits += static_cast<int32_t>(units + kStorageHeaderUnits);
  char* block = BlockBase(ctx) + blockAt;
  // This room held data-stack values until the move, so it is cleared before the header is
  // written.
  std::memset(block, 0, 8 * (units + kStorageHeaderUnits));
  CopyStringBounded(block, kRecordNameBytes - 1, name, -1);
  const int32_t unitCount = static_cast<int32_t>(units);
  std::memcpy(block + kRecordNameBytes, &unitCount, 4);
  if (data) *data = block + 8 * kStorageHeaderUnits;
  return kOk;
}

// Gives a record a function to call that only reports the missing support. Such a record keeps its
// place in the table, so the opcodes of those after it do not shift.
int NotBuiltExtension(InterpContext*, int, int, intptr_t) { return kNotSupported; }

}  // namespace oxe
