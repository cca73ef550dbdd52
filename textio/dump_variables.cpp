// The variables of a frame as a structure (the variables builtin) or as
// assignments written on a descriptor.
#include <algorithm>
#include <cstring>

#include "engine/code/builtin_table.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/descriptors/fd.h"
#include "engine/frames/frame_slots.h"
#include "engine/values/heap.h"
#include "engine/values/values.h"

#include "engine/arguments/args.h"
#include "engine/frames/frames.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/variables.h"
#include "textio/dump.h"

namespace oxe {

int VariablesBuiltin(InterpContext* ctx, BuiltinCall) {
  const char* names = nullptr;
  int count = 0;
  GetVariableTable(ctx, &names, &count);
  if (const int status = PushEmptyStruct(ctx)) return status;
  for (int i = 0; i < count; ++i) {
    // The name is copied before anything is pushed.
    GetVariableTable(ctx, &names, &count);
    char name[kLocalNameBytes + 1] = {};
    std::memcpy(name, names + static_cast<int64_t>(i) * kLocalNameBytes, kLocalNameBytes);
    const int length = StoredNameLength(name);
    // Asked first, so that a variable without a value raises nothing.
    int status = IsVariableDefined(ctx, i);
    uint8_t defined = 0;
    if (status == kOk) {
      GetBoolArg(ctx, 0, &defined);
      DeleteValues(ctx, 0, 1);
    }
    if (status == kOk && !defined) continue;
    int id = 0;
    if (status == kOk) status = InternIdentifier(ctx, name, length, kMaxNameLength, &id);
    if (status == kOk) status = LoadVariable(ctx, i);
    if (status == kOk) {
      status = AppendStructField(ctx, id);
      if (status != kOk) DeleteValues(ctx, 0, 1);
    }
    if (status != kOk) {
      DeleteValues(ctx, 0, 1);
      return status;
    }
  }
  return kOk;
}

}  // namespace oxe

namespace oxe {
namespace {

// The value record a variable's heap block starts with; the payload follows.
constexpr int kRecordCells = 2;

// The value of a variable's block, when it holds one whole inside the heap.
bool BlockValue(InterpContext* ctx, int32_t block, ValueEntry* entry, const void** payload) {
  if (block <= 0 || block >= ctx->heapCells - kRecordCells) return false;
  const uint64_t* cells = GetHeapCell(ctx, block);
  int32_t record[4];
  std::memcpy(record, cells, sizeof record);
  if (record[1] < 0 || int64_t{block} + kRecordCells + record[1] > ctx->heapCells) return false;
  *entry = ValueEntry{record[0], record[1], record[2]};
  *payload = cells + kRecordCells;
  return true;
}

// The value a variable's word names: a real scalar held in its cell (copied
// to `scalar`, since the cell's double is only 4-byte aligned), or the value
// of its block.
bool VariableValue(InterpContext* ctx, const int32_t* word, ValueEntry* entry, const void** payload,
                   uint64_t* scalar) {
  if (*word == kSlotHeldScalar) {
    std::memcpy(scalar, HeldScalarBytes(word), sizeof *scalar);
    *entry = ValueEntry{VAL_REAL, 1, 1};
    *payload = scalar;
    return true;
  }
  return BlockValue(ctx, *word, entry, payload);
}

int WriteLine(InterpContext* ctx, int fd, const char* word, const char* name, int length) {
  int status = WriteToFd(ctx, fd, word, -1);
  if (status == kOk) status = WriteToFd(ctx, fd, name, length);
  if (status == kOk) status = WriteNewlineToFd(ctx, fd);
  return status;
}

int DumpLocals(InterpContext* ctx, int fd, bool mark, int precision) {
  const char* names = nullptr;
  int count = 0;
  GetVariableTable(ctx, &names, &count);
  for (int i = 0; i < count; ++i) {
    GetVariableTable(ctx, &names, &count);  // again after every write
    char name[kLocalNameBytes + 1] = {};
    std::memcpy(name, names + static_cast<int64_t>(i) * kLocalNameBytes, kLocalNameBytes);
    const int length = StoredNameLength(name);
    const int32_t* own = FindVariableSlot(ctx, i, false);
    const int32_t* shared = FindVariableSlot(ctx, i, true);
    ValueEntry entry{};
    const void* payload = nullptr;
    uint64_t scalar = 0;
    if (own == nullptr || shared == nullptr || !VariableValue(ctx, shared, &entry, &payload, &scalar)) continue;
    if (mark && own != shared) {
      // A link names the code word of a variable entry: the global has no
      // owning function.
      const int32_t* variable = shared - kEntryCode;
      const bool global = variable[kEntryQualifier] == -1;
      if (const int s = WriteLine(ctx, fd, global ? "global " : "persistant ", name, length)) return s;
      shared = FindVariableSlot(ctx, i, true);
      if (shared == nullptr || !VariableValue(ctx, shared, &entry, &payload, &scalar)) continue;
    }
    if (const int s = DumpToFd(ctx, fd, entry, payload, name, length, precision)) return s;
  }
  return kOk;
}

int DumpGlobals(InterpContext* ctx, int fd, bool mark, int precision) {
  for (int index = 0; index < ctx->functionCount; ++index) {
    const int32_t* variable = FunctionEntryAt(ctx, index);
    if (variable == nullptr || !IsVariableEntry(variable) || variable[kEntryQualifier] != -1) continue;
    ValueEntry entry{};
    const void* payload = nullptr;
    if (!BlockValue(ctx, variable[kEntryCode], &entry, &payload)) continue;
    const char* text = nullptr;
    int length = 0;
    if (GetIdentifierText(ctx, variable[kEntryOwner], &text, &length) != kOk) continue;
    char name[kMaxNameLength + 1] = {};
    length = std::min(length, kMaxNameLength);
    std::memcpy(name, text, static_cast<size_t>(length));
    if (mark) {
      if (const int s = WriteLine(ctx, fd, "global ", name, length)) return s;
      variable = FunctionEntryAt(ctx, index);
      if (variable == nullptr || !BlockValue(ctx, variable[kEntryCode], &entry, &payload)) continue;
    }
    if (const int s = DumpToFd(ctx, fd, entry, payload, name, length, precision)) return s;
  }
  return kOk;
}

}  // namespace

int DumpVariablesToFd(InterpContext* ctx, int fd, bool mark, bool globalsOnly, int precision) {
  if (fd < 0) return kBadFileId;
  SetFdBuffering(ctx, fd, 1);
  const int status = globalsOnly ? DumpGlobals(ctx, fd, mark, precision) : DumpLocals(ctx, fd, mark, precision);
  SetFdBuffering(ctx, fd, 0);
  return status;
}

}  // namespace oxe
