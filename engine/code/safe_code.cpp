// The safe-code check. Data written as OXE text compiles to constants,
// constructors and a few arithmetic operators; anything that reads a
// variable, calls a function by name, jumps or could loop is refused, so
// that evaluating such a text can neither reach state nor run for long.

#include "engine/code/safe_code.h"

#include <cstring>

#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/code/opcodes.h"
#include "engine/vm/vm_internal.h"

namespace oxe {
namespace {

// Harmless core instructions: constants and literals held in the
// instruction, constructors of values, element-wise sign, transposition,
// plus, minus and products, references to functions (which run nothing by
// themselves), line markers and the end of code.
constexpr int kSafeOpcodes[] = {
    0,   1,   2,   3,   4,   5,   66,  216, 217, 218, 219, 220, 221, 222, 223, 224,
    68,  67,  91,  127, 135, 136, 250, 251, 255, 252, 326, 327, 292, 11,  6,   7,
    13,  14,  71,  15,  16,  21,  22,  23,  24,  25,  26,  29,  30,  325, 80,  69,
    70,  84,  85,  86,  201, 303, 304, 305, 306, 314, 17,  18,  19,  20,  34,  35,
    36,  345, 353, 356,
};

bool IsSafeCoreOpcode(int opcode) {
  for (const int safe : kSafeOpcodes)
    if (safe == opcode) return true;
  return false;
}

// The record of an extension opcode with the records of its own table.
struct TableRecord {
  const ExtFunctionRecord* records = nullptr;
  int index = -1;
};

TableRecord LocateExtension(InterpContext* ctx, int global) {
  const int tables = ExtensionTableCount(ctx);
  for (int t = 0; t < tables; ++t) {
    const ExtFunctionRecord* records = ExtensionTableRecords(ctx, t);
    int count = 0;
    while (records[count].name[0] != '\0') ++count;
    if (global < count) return TableRecord{records, global};
    global -= count;
  }
  return TableRecord{};
}

// A constructor of a native class is safe inside a safe ("!") group; any
// other record only when it stands for a harmless core builtin of the same
// name.
bool IsSafeExtension(InterpContext* ctx, int opcode) {
  const TableRecord at = LocateExtension(ctx, opcode - kFirstExtensionOpcode);
  if (at.records == nullptr) return false;
  const ExtFunctionRecord& record = at.records[at.index];
  if (record.classWord < 0) {
    bool safe = false;
    for (int r = 0; r < at.index; ++r) {
      if (at.records[r].name[0] == '!') safe = true;
      else if (at.records[r].name[0] == '@') safe = false;
    }
    return safe;
  }
  const int length = static_cast<int>(strnlen(record.name, kRecordNameBytes));
  const BuiltinRecord* builtin = FindBuiltinByName(record.name, length);
  return builtin != nullptr && IsSafeCoreOpcode(builtin->opcode);
}

}  // namespace

bool IsSafeCode(InterpContext* ctx) {
  const CodePosition position = ResolvePosition(ctx);
  if (position.ip == nullptr) return false;
  const int16_t* ip = position.ip;
  while (ip < position.end) {
    const int opcode = Unsigned(*ip);
    if (opcode >= kFirstExtensionOpcode) {
      if (!IsSafeExtension(ctx, opcode)) return false;
    } else if (!IsSafeCoreOpcode(opcode)) {
      return false;
    }
    if (opcode == OP_END) {
      ctx->segmentFlag = 1;
      return true;
    }
    const int length = GetInstructionLength(ip);
    // An instruction that would reach past its segment is no code at all.
    if (length <= 0 || length > position.end - ip) return false;
    ip += length;
  }
  return false;
}

bool IsRunningSafeCode(const InterpContext* ctx) { return ctx->segmentFlag != 0; }

}  // namespace oxe
