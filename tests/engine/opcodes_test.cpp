// The instruction set: instruction lengths, the descriptor and builtin
// tables and their self-check, opcode names, the operator table, and the
// disassembler that tests use to show code.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/code/disassemble.h"
#include "engine/extensions/extensions.h"
#include "engine/code/identifiers.h"
#include "engine/code/opcodes.h"
#include "engine/code/operator_table.h"
#include "engine/status.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using test::TestEngine;

std::string Name(InterpContext* ctx, int opcode, bool useSymbol) {
  char name[32];
  std::memset(name, 'x', sizeof name);
  GetOpcodeName(ctx, opcode, useSymbol, name);
  return std::string(name, 32);
}

std::string Padded(const std::string& text) { return text + std::string(32 - text.size(), '\0'); }

TEST(InstructionLength, FollowsTheOperandKinds) {
  struct Case {
    std::vector<int16_t> words;
    int length;
  };
  const Case cases[] = {
      {{0}, 1},
      {{41}, 1},
      {{15, -3}, 2},
      {{17, 0, 0, 0, 0}, 5},           // a double
      {{27, 1, 0}, 3},                 // a 32-bit integer
      {{31, 1, 0, 0, 0}, 5},           // a 64-bit integer
      {{33, 1, 10, 1}, 4},             // three words
      {{34, 0}, 2},                    // byte string of 0 bytes
      {{34, 1, 'a'}, 3},               // 1 byte and its padding
      {{34, 2, 'a' | 'b' << 8}, 3},    // 2 bytes
      {{34, 3, 0, 0}, 4},
      {{35, 5}, 7},                    // five 16-bit characters
      {{36, -25536, 0}, 20003},        // 40000 bytes: the low word read unsigned
      {{36, 0, 1}, 32771},             // 65536 bytes
      {{341, -7, 2, 1}, 4},
      {{352, 5, 0}, 3},
      {{189, 2}, 2},                   // sum: its input count
      {{77, 1, 2}, 3},                 // size: input and output counts
      {{250}, 1},                      // plus: fixed counts
      {{95, 0}, 2},                    // clear: the input count
      {{350}, 1},                      // lasterror
      {{237, 4}, 2},                   // isdefined: a variable index
      {{357, 1, 1}, 3},                // an extension opcode
      {{-1, 1, 1}, 3},                 // a negative word counts as an extension opcode
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetInstructionLength(c.words.data()), c.length) << "opcode " << c.words[0];
}

TEST(OpcodeTables, DescriptorRowsFollowTheBuiltinRecordsAndTheInstructionList) {
  const OpcodeDescriptor* d = OpcodeDescriptors();
  for (int i = 0; i < kCoreOpcodeCount; ++i) EXPECT_EQ(d[i].opcode, i);
  struct Row {
    int opcode, kind, count, arity;
  };
  const Row rows[] = {
      {0, OPERANDS_NONE, 0, 0x00},   {1, OPERANDS_NONE, 0, 0x01},
      {17, OPERANDS_DOUBLE, 1, kNoArity}, {36, OPERANDS_LONG_STRING, 2, kNoArity},
      {41, OPERANDS_NONE, 0, 0x10},  {42, OPERANDS_WORDS, 2, 0xFF},
      {66, OPERANDS_NONE, 0, 0x00},  {71, OPERANDS_WORDS, 1, 0xF1},
      {95, OPERANDS_WORDS, 1, kNoArity},   // clear
      {189, OPERANDS_WORDS, 1, 0xF1},      // sum: inputs from an operand
      {77, OPERANDS_WORDS, 2, 0xFF},       // size
      {93, OPERANDS_WORDS, 1, 0x2F},       // ind2sub: outputs from an operand
      {250, OPERANDS_NONE, 0, 0x21},       // plus
      {3, OPERANDS_NONE, 0, 0x01},         // i
      {237, OPERANDS_WORDS, 1, 0x11},      // isdefined: a variable index, fixed arity
      {349, OPERANDS_WORDS, 1, kNoArity},  // lasterr: the output count
      {350, OPERANDS_NONE, 0, kNoArity},   // lasterror
      {355, OPERANDS_WORDS, 1, kNoArity},  // assert
      {327, OPERANDS_WORDS, 1, 0x11},      {343, OPERANDS_WORDS, 2, kNoArity},
      {322, OPERANDS_WORDS, 1, 0x1F},      // eval: the output count
  };
  for (const Row& r : rows) {
    EXPECT_EQ(d[r.opcode].operandKind, r.kind) << r.opcode;
    EXPECT_EQ(d[r.opcode].operandCount, r.count) << r.opcode;
    EXPECT_EQ(d[r.opcode].arity, r.arity) << r.opcode;
  }
  // Side effects: the listed opcodes, all others free of them.
  int free = 0;
  for (int i = 0; i < kCoreOpcodeCount; ++i) free += d[i].flags & kSideEffectFree;
  EXPECT_EQ(free, kCoreOpcodeCount - 60);
  for (int op : {39, 44, 98, 120, 319, 330, 338, 344, 345, 352, 356}) EXPECT_EQ(d[op].flags, 0) << op;
  for (int op : {0, 1, 96, 250, 337, 349, 350, 351, 353, 354, 355}) EXPECT_EQ(d[op].flags, 1) << op;
}

TEST(OpcodeTables, BuiltinRecordsNameTheirOpcodes) {
  const BuiltinRecord* r = BuiltinRecords();
  int count = 0;
  std::set<int> opcodes;
  for (; r[count].name[0] != '\0'; ++count) opcodes.insert(r[count].opcode);
  EXPECT_EQ(count, kBuiltinRecordCount);
  EXPECT_EQ(opcodes.size(), 275u);
  EXPECT_EQ(r[count].opcode, -1);
  EXPECT_EQ(std::string(r[0].name), "abs");

  ASSERT_NE(FindBuiltinByName("superclasses", -1), nullptr);
  EXPECT_EQ(FindBuiltinByName("superclasses", -1)->opcode, 318);
  EXPECT_EQ(FindBuiltinByName("superclasse", -1), nullptr);
  EXPECT_EQ(FindBuiltinByName("sum", 3)->opcode, 189);
  EXPECT_EQ(FindBuiltinByName("Inf", -1)->opcode, 6);
  EXPECT_EQ(FindBuiltinByName("j", -1)->opcode, 3);
  EXPECT_EQ(FindBuiltinByName("nosuch", -1), nullptr);
  EXPECT_EQ(FindBuiltinByOpcode(7)->name[0], 'n');

  // The specifications as the language sees them.
  const BuiltinRecord* sum = FindBuiltinByName("sum", -1);
  EXPECT_TRUE(IsVariableSpec(sum->inSpec));
  EXPECT_EQ(SpecMinimum(sum->inSpec), 1);
  EXPECT_EQ(SpecMaximum(sum->inSpec), 2);
  EXPECT_EQ(sum->outSpec, 1);
  const BuiltinRecord* structure = FindBuiltinByName("struct", -1);
  EXPECT_TRUE(SpecAcceptsNamed(structure->inSpec));
  EXPECT_EQ(SpecMaximum(structure->inSpec), kSpecUnlimited);
  EXPECT_FALSE(SpecAcceptsNamed(FindBuiltinByName("horzcat", -1)->inSpec));
  EXPECT_EQ(FindBuiltinByName("atan2", -1)->inSpec, 2);
  EXPECT_EQ(CheckOpcodeTable(), kOk);
}

// The library floor fills the slot of every family a builtin opcode names,
// so that no named builtin answers "Not supported"; the opcodes without a
// family are the ones the loop runs itself.
TEST(OpcodeTables, EveryBuiltinFamilyHasItsFunction) {
  int families = 0;
  for (int opcode = 0; opcode < kCoreOpcodeCount; ++opcode) {
    const BuiltinOpcode& row = kBuiltinOpcodes.of[opcode];
    if (row.family == BuiltinFamily::none) continue;
    ++families;
    EXPECT_NE(BuiltinFunctions()[row.family], nullptr) << "opcode " << opcode;
  }
  EXPECT_GT(families, 250);
  EXPECT_EQ(BuiltinFunctions()[BuiltinFamily::none], nullptr);
  // The names of the loop's own instructions run no family.
  for (const char* name : {"clear", "error", "warning", "rethrow", "assert", "lasterr", "pi"})
    EXPECT_EQ(kBuiltinOpcodes.of[FindBuiltinByName(name, -1)->opcode].family, BuiltinFamily::none)
        << name;
}

TEST(OpcodeNames, BuiltinsExtensionsAndOperatorSymbols) {
  TestEngine engine;
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(Name(ctx, 3, false), Padded("i"));
  EXPECT_EQ(Name(ctx, 6, false), Padded("inf"));
  EXPECT_EQ(Name(ctx, 7, false), Padded("nan"));
  EXPECT_EQ(Name(ctx, 250, true), Padded("+"));
  EXPECT_EQ(Name(ctx, 250, false), Padded("plus"));
  EXPECT_EQ(Name(ctx, 251, true), Padded("-"));
  EXPECT_EQ(Name(ctx, 135, true), Padded("'"));
  EXPECT_EQ(Name(ctx, 136, true), Padded(".'"));
  EXPECT_EQ(Name(ctx, 189, true), Padded("sum"));
  // Twelve characters and no byte of the following record.
  EXPECT_EQ(Name(ctx, 318, false), Padded("superclasses"));
  EXPECT_EQ(Name(ctx, 15, false), std::string(32, '\0'));

  // Extension opcodes count the records of the registered tables in order;
  // the engine's message table is registered first by the test host.
  static const ExtFunctionRecord kTable[] = {
      {nullptr, 0, 0, "first", 0, 0, 0, 0},
      {nullptr, 0, 0, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p',
                       'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '0', '1', '2', '3', '4', '5'},
       0, 0, 0, 0},
      {nullptr, 0, 0, "", 0, 0, 0, 0},
  };
  ASSERT_EQ(engine.Run([](InterpContext* c) { return AddExtensionTable(c, kTable, true); }), kOk);
  ctx = engine.ctx();
  EXPECT_EQ(Name(ctx, kFirstExtensionOpcode, false), Padded("first"));
  EXPECT_EQ(Name(ctx, kFirstExtensionOpcode + 1, true), "abcdefghijklmnopqrstuvwxyz012345");
  EXPECT_EQ(Name(ctx, kFirstExtensionOpcode + 1000, false), std::string(32, '\0'));
  EXPECT_EQ(Name(ctx, -5, false), std::string(32, '\0'));
}

// A table whose rows the self-check must refuse, each with InitEngine.
TEST(OpcodeTables, TheSelfCheckRefusesTablesThatDisagree) {
  std::vector<OpcodeDescriptor> rows(OpcodeDescriptors(), OpcodeDescriptors() + kCoreOpcodeCount);
  const BuiltinRecord* records = BuiltinRecords();
  struct Case {
    const char* what;
    void (*spoil)(std::vector<OpcodeDescriptor>&);
  };
  const Case cases[] = {
      {"one variable count, two operands", [](std::vector<OpcodeDescriptor>& t) { t[189].operandCount = 2; }},
      {"a row out of place", [](std::vector<OpcodeDescriptor>& t) { t[12].opcode = 13; }},
      {"operands without a kind", [](std::vector<OpcodeDescriptor>& t) { t[0].operandCount = 1; }},
      {"a kind without operands", [](std::vector<OpcodeDescriptor>& t) { t[96].operandCount = 0; }},
      {"fixed inputs that differ", [](std::vector<OpcodeDescriptor>& t) { t[250].arity = 0x31; }},
      {"fixed outputs that differ", [](std::vector<OpcodeDescriptor>& t) { t[132].arity = 0x12; }},
  };
  for (const Case& c : cases) {
    std::vector<OpcodeDescriptor> spoiled = rows;
    c.spoil(spoiled);
    EXPECT_EQ(CheckOpcodeTables(spoiled.data(), records), kInit) << c.what;
  }
  // A row without arity is not compared with its record.
  std::vector<OpcodeDescriptor> skipped = rows;
  skipped[95].operandCount = 1;
  skipped[95].arity = kNoArity;
  EXPECT_EQ(CheckOpcodeTables(skipped.data(), records), kOk);

  // The engine refuses to start, and writes nothing into the block.
  std::vector<OpcodeDescriptor> spoiled = rows;
  spoiled[189].operandCount = 2;
  SetSelfCheckTables(spoiled.data(), nullptr);
  std::vector<char> block(kMinimumBlockSize, 'z');
  InterpContext* ctx = nullptr;
  EXPECT_EQ(InitEngine(block.data(), kMinimumBlockSize, &ctx), kInit);
  void* blocks[] = {block.data()};
  const int64_t sizes[] = {kMinimumBlockSize};
  int used = 0;
  EXPECT_EQ(InitEngineInBlocks(blocks, sizes, 1, &ctx, &used), kInit);
  SetSelfCheckTables(nullptr, nullptr);
  EXPECT_EQ(std::string(block.begin(), block.end()), std::string(block.size(), 'z'));
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(InitEngine(block.data(), kMinimumBlockSize, &ctx), kOk);
}

TEST(OperatorTable, SymbolsMatchInTableOrder) {
  constexpr uint32_t kBinary = 1u << kOperatorBinary, kPrefix = 1u << kOperatorPrefix,
                     kPostfix = 1u << kOperatorPostfix, kJump = 1u << kOperatorJump;
  struct Case {
    const char* text;
    uint32_t kinds;
    int row;  // -1: no match
  };
  const Case cases[] = {
      {"~==b", kBinary, 14}, {"~=b", kBinary, 15},  {"~b", kPrefix, 26},   {"~b", kBinary, -1},
      {"||x", kJump | kBinary, 4}, {"|x", kJump | kBinary, 6}, {"<=3", kBinary, 8}, {"<3", kBinary, 9},
      {"===", kBinary, 12}, {"==", kBinary, 13},  {".\\y", kBinary, 23}, {"\\y", kBinary, 20},
      {".'", kPostfix, 30}, {"'", kPostfix, 29},  {"-x", kPrefix, 27},   {"-x", kBinary, 17},
      {"!", kBinary | kPrefix, -1},
  };
  for (const Case& c : cases) {
    const OperatorRecord* row = FindOperatorBySymbol(c.text, static_cast<int>(std::strlen(c.text)), c.kinds);
    const int found = row ? static_cast<int>(row - OperatorTable()) : -1;
    EXPECT_EQ(found, c.row) << c.text;
  }
  // A symbol longer than the text does not match.
  EXPECT_EQ(FindOperatorBySymbol("~==", 2, kBinary) - OperatorTable(), 15);
}

TEST(OperatorTable, FunctionNamesGiveTheirFirstRow) {
  EXPECT_STREQ(FindOperatorByFunction("minus", -1)->symbol, "-");
  EXPECT_EQ(FindOperatorByFunction("minus", -1)->kind, kOperatorBinary);
  EXPECT_STREQ(FindOperatorByFunction("ctranspose", -1)->symbol, "'");
  EXPECT_STREQ(FindOperatorByFunction("transpose", -1)->symbol, ".'");
  EXPECT_EQ(FindOperatorByFunction("***", -1) - OperatorTable(), 3);
  EXPECT_EQ(FindOperatorByFunction("sum", -1), nullptr);
  EXPECT_EQ(FindOperatorByFunction("plusx", 4)->precedence, 20);
  ASSERT_NE(GetOperatorRecord(30), nullptr);
  EXPECT_EQ(GetOperatorRecord(31), nullptr);
  EXPECT_EQ(GetOperatorRecord(-1), nullptr);
  EXPECT_EQ(OperatorTable()[kOperatorCount].kind, kOperatorEnd);
}

TEST(Disassemble, ShowsEveryOperandKind) {
  const int16_t ab = 'a' | 'b' << 8;
  const std::vector<int16_t> code = {
      2,                      // push1
      15, -7,                 // pushw
      17, 0, 0, 0, 0x4004,    // pushd 2.5
      34, 3, ab, 'c',         // str "abc"
      96, 3,                  // load v3
      250,                    // plus
      189, 2,                 // sum, 2 in
      77, 1, 2,               // size
      336, 2,                 // forrange -> 24
      330, -4,                // jump -> 20
      352, 3, 1,              // try -> 30, keep 1
      94, 1, 1,               // declare v1 persistent
      357, 2, 1,              // an extension opcode
      345,
  };
  const std::string expected =
      "    0    2 push1\n"
      "    1   15 pushw        -7\n"
      "    3   17 pushd        2.5\n"
      "    8   34 str          \"abc\"\n"
      "   12   96 load         v3\n"
      "   14  250 plus\n"
      "   15  189 sum          2 in\n"
      "   17   77 size         1 in, 2 out\n"
      "   20  336 forrange     -> 24\n"
      "   22  330 jump         -> 20\n"
      "   24  352 try          -> 30, keep 1\n"
      "   27   94 declare      v1 persistent\n"
      "   30  357 ext#0        2 in, 1 out\n"
      "   33  345 endcode\n";
  EXPECT_EQ(Disassemble(code.data(), static_cast<int>(code.size())), expected);
}

TEST(Disassemble, StopsAtAnInstructionCutShort) {
  // A string that claims more bytes than there are words, and a double
  // without its last words: nothing past the end is read.
  const std::vector<int16_t> longString = {2, 34, 1000, 'a'};
  EXPECT_EQ(Disassemble(longString.data(), 4),
            "    0    2 push1\n    1   34 str          <cut short: 3 of 502 words>\n");
  const std::vector<int16_t> shortDouble = {17, 0, 0};
  EXPECT_EQ(Disassemble(shortDouble.data(), 3), "    0   17 pushd        <cut short: 3 of 5 words>\n");
  const std::vector<int16_t> bareLong = {36};
  EXPECT_EQ(Disassemble(bareLong.data(), 1), "    0   36 bytes        <cut short: 1 of 3 words>\n");
  EXPECT_EQ(Disassemble(nullptr, 0), "");
}

TEST(Disassemble, NamesExtensionsAndIdentifiersFromAContext) {
  TestEngine engine;
  static const ExtFunctionRecord kTable[] = {
      {nullptr, 0, 0, "mylib_fn", 0, 0, 0, 0},
      {nullptr, 0, 0, "", 0, 0, 0, 0},
  };
  ASSERT_EQ(engine.Run([](InterpContext* c) { return AddExtensionTable(c, kTable, true); }), kOk);
  int id = 0;
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return InternIdentifier(c, "callee", -1, 32, &id); }), kOk);
  const std::vector<int16_t> code = {357, 1, 0, 341, static_cast<int16_t>(id), 2, 1};
  const std::string listing = Disassemble(code.data(), static_cast<int>(code.size()), engine.ctx());
  EXPECT_NE(listing.find("357 mylib_fn     1 in, 0 out"), std::string::npos) << listing;
  EXPECT_NE(listing.find("(callee), 2 in, 1 out"), std::string::npos) << listing;
}

}  // namespace
}  // namespace oxe
