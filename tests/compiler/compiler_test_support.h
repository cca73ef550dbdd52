// Helpers of the compiler tests: the code-area invariants, which every test
// checks after each operation, and running the statement parser on a text
// with its records read back as plain values.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "compiler/compiler_state.h"
#include "support/test_host.h"

namespace oxe::test {

// The code word of a function's closing return, as compiled code ends.
constexpr int16_t kReturnInstruction = 344;

// Opcodes of builtins that the expected code of more than one file names.
constexpr int kUminus = 127;
constexpr int kGt = 275;

// The code as the disassembler lists it, on lines of its own, for the
// message of a failed comparison.
std::string Show(const std::vector<int16_t>& code);

// The function table, the code blocks and the identifiers are consistent:
// entry 0 is the root library, every entry's words fit its kind, code blocks
// start on multiples of 4 inside the code and do not overlap, the code ends
// below the identifiers, and the identifier entries tile their area exactly.
::testing::AssertionResult CodeAreaIsConsistent(InterpContext* ctx);

struct RecordView {
  int kind = 0;
  int line = 0;
  int targets = 0;
  std::string left;
  std::string right;
  bool operator==(const RecordView&) const = default;
};
std::ostream& operator<<(std::ostream& out, const RecordView& r);

struct ParseSetup {
  bool function = false;  // a function header is expected
  bool stopAtNextFunction = false;
  bool skipDefinitions = false;
  int firstLine = 1;
  int intermediateWords = 0;  // > 0: a scratch area of this size instead of the data stack
  int codeWords = 4096;       // code buffer of a function
  std::vector<std::string> callerNames;  // the table of a script
  int callerCapacity = 32;
};

struct ParseOutcome {
  int status = 0;
  int errorLine = 0;
  int position = 0;
  int line = 0;
  std::vector<RecordView> records;
  std::vector<int16_t> code;  // codeLength words of a function's header
  std::vector<std::string> names;
};

// Parses `text` in the engine's context (growing its data stack first so
// that the scratch area is not the limit).
ParseOutcome ParseText(TestEngine& engine, const std::string& text, const ParseSetup& setup = {});

// Makes sure the data stack has `units` free units and the type stack
// `words` free words, growing the block as a host would.
void EnsureScratch(TestEngine& engine, int units, int words);

}  // namespace oxe::test
