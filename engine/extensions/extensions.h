// engine/extensions/ keeps the registered extension tables and calls their
// records; this header is its entry. Also here: extension_index.h (the
// by-name index of the records), operator_records.h (library records of the
// matrix operators) and not_built.h (a record kept in place without its
// function).
//
// Extension tables: every library reaches the interpreter as a static table of
// function records. The engine keeps the ordered list of registered tables;
// compiled code calls a record by its global position over that list, the
// name resolver finds records by name, and records whose names begin with '+'
// are hooks through which libraries extend the engine itself (message tables,
// source readers, descriptor handlers, abort handlers).
//
// Hooks that run while the compiler works ("+readfn", "+readlib",
// "+convertcharset", "+genericFun" and "+genericFun0" when a name is
// resolved, "+errmsgtable" when an error is raised) must not push values,
// register tables or take extension storage: the compiler keeps its buffers
// in the free parts of the stacks, which a push overwrites, and
// AddExtensionTable and GetExtensionStorage move the data stack, where
// command-line and eval code is compiled. They answer through their own
// arguments only. (Extension functions and hooks called while code runs may
// do all of this: the virtual machine finds its code again after any call.)
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;
struct HookRecordMemory;

// Entry point of a callable record. Hooks keep their own signatures and are
// stored here cast to this type.
using ExtFn = int (*)(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);

inline constexpr int kRecordNameBytes = 32;
inline constexpr uint8_t kAnyCount = 0x40;        // '@': any number of inputs or outputs
inline constexpr uint8_t kAnyCountNamed = 0x41;   // 'A': any number, named arguments accepted

struct ExtFunctionRecord {
  ExtFn function;    // null for marker records
  intptr_t cookie;   // selector word or user data; 0 = the context's default cookie
  int32_t classWord; // 0 plain; n > 0 method of native class n; -n its constructor
  char name[kRecordNameBytes];
  uint8_t minInputs;
  uint8_t maxInputs;
  uint8_t minOutputs;
  uint8_t maxOutputs;
};

// A hook's function with its own signature. Hooks are stored cast to ExtFn;
// going through a generic function pointer states that the cast is meant.
template <typename Hook>
Hook HookFunction(const ExtFunctionRecord* record) {
  return reinterpret_cast<Hook>(reinterpret_cast<void (*)()>(record->function));
}
// The form in which a hook's function is stored in its record.
template <typename Hook>
ExtFn AsExtFn(Hook hook) {
  return reinterpret_cast<ExtFn>(reinterpret_cast<void (*)()>(hook));
}

// One registered table. `records` is the address of the caller's static
// records, or, when `copied` is set, the byte offset of their copy in the
// block (so that the copy moves with the block).
struct ExtensionTableEntry {
  intptr_t records;
  int32_t count;  // records before the terminator
  uint8_t flag;   // set by SetLibraryFlag
  uint8_t copied;
};

// Registers a table in front of the earlier ones (or after them). 600 for a
// table already registered or a class word outside -127..127; 3 when the data
// stack cannot give up the room. A null or empty table registers nothing.
int AddExtensionTable(InterpContext* ctx, const ExtFunctionRecord* records, bool atFront);
// Removes the table and every table before it (front) or after it; resets the
// engine, since extension opcodes change. An unregistered table is ignored.
void RemoveExtensionTable(InterpContext* ctx, const ExtFunctionRecord* records, bool front);
// Removes that table alone, wherever it stands (tables registered in front
// of it later stay); resets the engine. An unregistered table is ignored.
void RemoveOneExtensionTable(InterpContext* ctx, const ExtFunctionRecord* records);
void SetHookCookie(InterpContext* ctx, void* cookie);
void SetRecordSelector(InterpContext* ctx, ExtFn function, intptr_t value);
int SetLibraryFlag(InterpContext* ctx, const char* name, int flag);

// Number of registered tables and the records of table `index`.
int ExtensionTableCount(InterpContext* ctx);
const ExtFunctionRecord* ExtensionTableRecords(InterpContext* ctx, int index);
// Records of table `index` before its terminator (0 for no such table).
int ExtensionTableSize(InterpContext* ctx, int index);
// Whether table `index` is a copy kept in the block.
bool ExtensionTableCopied(InterpContext* ctx, int index);

// The record at global position `index` over all tables, or null.
const ExtFunctionRecord* GetExtensionRecordByIndex(InterpContext* ctx, int index);
// The same with its table: what a call of the record needs, in one walk.
struct RecordLocation {
  const ExtFunctionRecord* record = nullptr;  // null: no record at that position
  const ExtFunctionRecord* tableRecords = nullptr;
  int table = -1;
  int index = -1;  // within its table
};
RecordLocation LocateExtensionRecord(InterpContext* ctx, int index);
// The next record named `name` after `after` (null: the first), restricted to
// a native class key when classKey is not 0. *index counts the records
// visited (the total when nothing matches).
const ExtFunctionRecord* FindExtensionRecord(InterpContext* ctx, const char* name,
                                             const ExtFunctionRecord* after, int classKey,
                                             int* index);
// Fills `memory` with the positions of the records named `name` unless it
// is still valid; answers their count, or -1 when more than it holds exist.
int RememberHookRecords(InterpContext* ctx, const char* name, HookRecordMemory* memory);
const ExtFunctionRecord* FindLibraryMarker(InterpContext* ctx, const char* name);
const char* GetLibraryMarkerName(InterpContext* ctx, const ExtFunctionRecord* record);
const char* GetRecordLibrary(InterpContext* ctx, const ExtFunctionRecord* record);
bool HasExtensionLibrary(InterpContext* ctx, const char* name);
// Native class key of a record: 128 * table index + |class word| + 9; -1 when
// the record is not registered.
int NativeClassKey(InterpContext* ctx, const ExtFunctionRecord* record);

// The cookie a record's function is called with.
intptr_t RecordCookie(InterpContext* ctx, const ExtFunctionRecord* record);
// Calls the first hook named `name`, in list order, whose class word equals
// `key` and which has a function, as fn(ctx, argument, cookie), and answers
// its status; 208 when there is none.
int CallHookByKey(InterpContext* ctx, const char* name, int key, intptr_t argument);
// A named zero-filled block that lives as long as the context.
int GetExtensionStorage(InterpContext* ctx, const char* name, int bytes, void** data);

}  // namespace oxe

namespace oxe {

// --- Calling records -----------------------------------------------------------------

// The generic-function hooks ("+genericFun", "+genericFun0") are called with
// the function's name as their first input: fn(ctx, 0, 0, 0, 1, nin, nout, cookie).
using GenericFunctionHook = int (*)(InterpContext* ctx, intptr_t, intptr_t, intptr_t, int first,
                                    int nargin, int nargout, intptr_t cookie);

// The extension instruction (opcode 357 + global record index) on the top
// nargin values; the caller has stored the position after the instruction.
// 1000 for an opcode that names no record, 403 when a sandboxed frame calls a
// record outside a safe ("!") group, 46 for a method of a native class, 12
// for a marker or hook record; otherwise the callee's status.
int CallExtensionInstruction(InterpContext* ctx, int opcode, int nargin, int nargout);

// Calls the record of an extension opcode without any check (a frame that
// resumes its calling builtin re-runs the instruction this way). 12 when no
// record has that opcode.
int CallExtensionByOpcode(InterpContext* ctx, int opcode, int nargin, int nargout);

// Engine API slot 5: calls an extension function given by its address, with
// the class key and cookie of the first record that holds it (the default
// cookie when none does).
int CallExtensionFunction(InterpContext* ctx, ExtFn function, int nargin, int nargout);

}  // namespace oxe
