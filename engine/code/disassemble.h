// A developer's view of compiled code: one instruction per line with its
// word offset, opcode, name and operands. Tests print it when code differs
// from what they expect; the oxe-disasm tool prints it for words read from a
// file. Not used by the interpreter itself.
#pragma once

#include <cstdint>
#include <string>

namespace oxe {

struct InterpContext;

// The instructions of `count` words. Jump targets are shown as word offsets,
// variable operands as v<index>, strings quoted. With a context, extension
// opcodes and called identifiers are shown by name. No word past `count` is
// read: an instruction cut short by the end is reported and ends the listing.
std::string Disassemble(const int16_t* code, int count, InterpContext* ctx = nullptr);

}  // namespace oxe
