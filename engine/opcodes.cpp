/*
 * Describes the engine's core opcodes in constant tables and answers questions about them: which
 * builtin a name or opcode means, how long an instruction is, and what to call it in a message.
 * The descriptor table is computed at compile time from the builtin records, then from the
 * exceptions and the plain instruction rows, which replace what the records implied. Static
 * assertions compare the result with the records, so tables that disagree do not build. The same
 * comparison can run later on tables set through SetSelfCheckTables, the one piece of state here
 * that callers can change. The indexes by name and by operator are built on first use.
 */
#include "engine/opcodes.h"

#include <array>
#include <string_view>
#include <unordered_map>

#include "base/strings.h"
#include "compiler/operator_table.h"
#include "engine/extensions.h"
#include "engine/status.h"

namespace oxe {
namespace {

// --- The core builtin table ----------------------------------------------------

constexpr int kOpen = kSpecUnlimited;
// A variable count from `min` to `max`; VN also accepts named arguments.
constexpr int32_t V(int min, int max) { return kSpecVariable | min | (max << 7); }
// Keeps the layout of V, with min in the low seven bits and max from bit 7 up: 1 and 2 give 1 |
// 256 = 257 before the flags are added.
constexpr int32_t VN(int min, int max) { return V(min, max) | kSpecNamed; }

// {opcode, inputs, outputs, name}, in the order searches by name see them.
constexpr BuiltinRecord kBuiltins[kBuiltinRecordCount + 1] = {
    {132, 1, 1, "abs"},
    {173, 1, 1, "acos"},
    {180, 1, 1, "acosh"},
    {177, 1, 1, "acot"},
    {184, 1, 1, "acoth"},
    {176, 1, 1, "acsc"},
    {183, 1, 1, "acsch"},
    {264, 2, 1, "addpol"},
    {283, V(1, 2), 1, "all"},
    {278, 2, 1, "and"},
    {133, 1, 1, "angle"},
    {282, V(1, 2), 1, "any"},
    {175, 1, 1, "asec"},
    {182, 1, 1, "asech"},
    {172, 1, 1, "asin"},
    {179, 1, 1, "asinh"},
    {355, V(1, kOpen), 0, "assert"},
    {174, 1, 1, "atan"},
    {178, 2, 1, "atan2"},
    {181, 1, 1, "atanh"},
    {324, V(0, kOpen), V(0, kOpen), "builtin"},
    {57, V(1, 2), 1, "bwrite"},
    {234, 2, 1, "cast"},
    {69, V(1, kOpen), 1, "cat"},
    {214, V(0, kOpen), 1, "char"},
    {150, 1, 1, "ceil"},
    {75, V(1, 16), 1, "cell"},
    {306, V(2, 3), 1, "cell2struct"},
    {314, V(1, kOpen), 1, "class"},
    {65, V(0, 1), 0, "clc"},
    {95, V(0, kOpen), 0, "clear"},
    {91, V(2, 3), 1, "colon"},
    {129, 2, 1, "complex"},
    {128, 1, 1, "conj"},
    {260, V(2, 3), 1, "conv"},
    {261, V(2, 3), 1, "conv2"},
    {161, 1, 1, "cos"},
    {167, 1, 1, "cosh"},
    {165, 1, 1, "cot"},
    {171, 1, 1, "coth"},
    {198, V(1, 2), 1, "cov"},
    {286, V(2, 3), 1, "cross"},
    {164, 1, 1, "csc"},
    {170, 1, 1, "csch"},
    {135, 1, 1, "ctranspose"},
    {200, V(1, 2), 1, "cumprod"},
    {199, V(1, 2), 1, "cumsum"},
    {247, 1, 1, "deblank"},
    {262, 2, V(1, 2), "deconv"},
    {188, 1, 1, "det"},
    {201, V(1, 2), 1, "diag"},
    {210, V(1, 3), 1, "diff"},
    {44, VN(0, kOpen), 0, "disp"},
    {287, V(2, 3), 1, "dot"},
    {215, 1, 1, "double"},
    {11, V(0, 1), 1, "eps"},
    {269, 2, 1, "eq"},
    {346, VN(0, kOpen), 0, "error"},
    {322, 1, V(0, kOpen), "eval"},
    {296, V(1, 2), 1, "exist"},
    {153, 1, 1, "exp"},
    {154, 1, 1, "expm1"},
    {86, V(1, 3), 1, "eye"},
    {14, V(0, 16), 1, "false"},
    {58, 1, 0, "fclose"},
    {64, 1, 1, "feof"},
    {323, V(0, kOpen), V(0, kOpen), "feval"},
    {60, 1, 0, "fflush"},
    {51, V(1, 2), 1, "fgetl"},
    {52, V(1, 2), 1, "fgets"},
    {312, 1, 1, "fieldnames"},
    {263, V(3, 5), V(1, 2), "filter"},
    {288, V(1, 3), V(1, 3), "find"},
    {293, 1, 1, "isfinite"},
    {148, 1, 1, "fix"},
    {10, V(0, 1), 1, "flintmax"},
    {139, 2, 1, "flipdim"},
    {137, 1, 1, "fliplr"},
    {138, 1, 1, "flipud"},
    {149, 1, 1, "floor"},
    {46, V(0, 2), 0, "format"},
    {48, V(0, kOpen), V(0, 1), "fprintf"},
    {53, V(1, 3), V(0, 2), "fread"},
    {62, 1, 0, "frewind"},
    {50, V(1, 2), V(1, 2), "fscanf"},
    {61, V(2, 3), V(0, 1), "fseek"},
    {63, 1, 1, "ftell"},
    {328, 1, 1, "fun2str"},
    {55, V(2, 3), 1, "fwrite"},
    {277, 2, 1, "ge"},
    {309, 2, 1, "getfield"},
    {5, 0, 1, "goldenratio"},
    {275, 2, 1, "gt"},
    {67, V(0, kOpen), 1, "horzcat"},
    {3, 0, 1, "i"},
    {131, 1, 1, "imag"},
    {93, 2, V(1, 16), "ind2sub"},
    {6, V(0, 17), 1, "inf"},
    {6, V(0, 17), 1, "Inf"},
    {319, V(0, kOpen), 0, "inferiorto"},
    {354, 0, 1, "info"},
    {325, V(1, kOpen), 1, "inline"},
    {268, 1, 1, "inv"},
    {218, 1, 1, "int16"},
    {219, 1, 1, "int32"},
    {223, 1, 1, "int64"},
    {217, 1, 1, "int8"},
    {144, 2, V(1, 3), "intersect"},
    {83, 2, 1, "ipermute"},
    {316, 2, 1, "isa"},
    {301, 1, 1, "iscell"},
    {212, 1, 1, "ischar"},
    {230, 1, 1, "iscolumn"},
    {237, 1, 1, "isdefined"},
    {238, 1, 1, "isdigit"},
    {290, 1, 1, "isempty"},
    {273, V(1, kOpen), 1, "isequal"},
    {308, 2, 1, "isfield"},
    {329, 1, 1, "isfun"},
    {294, 1, 1, "isinf"},
    {236, 1, 1, "isletter"},
    {300, 1, 1, "islist"},
    {291, 1, 1, "islogical"},
    {147, 2, 1, "ismember"},
    {295, 1, 1, "isnan"},
    {321, 1, 1, "isnull"},
    {225, 1, 1, "isnumeric"},
    {226, 1, 1, "isfloat"},
    {227, 1, 1, "isinteger"},
    {232, 1, 1, "ismatrix"},
    {315, 1, 1, "isobject"},
    {231, 1, 1, "isrow"},
    {228, 1, 1, "isscalar"},
    {239, 1, 1, "isspace"},
    {307, 1, 1, "isstruct"},
    {229, 1, 1, "isvector"},
    {3, 0, 1, "j"},
    {74, V(0, kOpen), 1, "join"},
    {211, 2, 1, "kron"},
    {197, V(1, 2), 1, "kurtosis"},
    {349, 0, V(1, 2), "lasterr"},
    {350, 0, 1, "lasterror"},
    {257, 2, 1, "ldivide"},
    {276, 2, 1, "le"},
    {78, 1, 1, "length"},
    {207, V(2, 3), 1, "linspace"},
    {299, 1, 1, "list2num"},
    {155, 1, 1, "log"},
    {156, 1, 1, "log10"},
    {157, 1, 1, "log1p"},
    {158, 1, 1, "log2"},
    {292, 1, 1, "logical"},
    {208, V(2, 3), 1, "logspace"},
    {241, 1, 1, "lower"},
    {274, 2, 1, "lt"},
    {90, 1, 1, "magic"},
    {285, V(1, 3), V(1, 2), "max"},
    {191, V(1, 2), 1, "mean"},
    {192, V(1, 2), 1, "median"},
    {206, V(1, 2), V(1, 2), "meshgrid"},
    {317, 1, V(0, 1), "methods"},
    {284, V(1, 3), V(1, 2), "min"},
    {251, 2, 1, "minus"},
    {254, 2, 1, "mldivide"},
    {259, 2, 1, "mod"},
    {195, V(2, 3), 1, "moment"},
    {265, 2, 1, "mpower"},
    {253, 2, 1, "mrdivide"},
    {252, 2, 1, "mtimes"},
    {7, V(0, 17), 1, "nan"},
    {7, V(0, 17), 1, "NaN"},
    {122, V(0, 1), 1, "nargin"},
    {123, V(0, 1), 1, "nargout"},
    {205, V(1, 16), V(1, 16), "ndgrid"},
    {124, V(0, kOpen), V(0, kOpen), "deal"},
    {125, 0, 1, "variables"},
    {76, 1, 1, "ndims"},
    {270, 2, 1, "ne"},
    {289, 1, 1, "nnz"},
    {281, 1, 1, "not"},
    {12, 0, 1, "null"},
    {298, V(1, 2), 1, "num2cell"},
    {297, V(1, 2), 1, "num2list"},
    {79, 1, 1, "numel"},
    {85, V(1, 16), 1, "ones"},
    {279, 2, 1, "or"},
    {313, V(1, 2), V(1, 2), "orderfields"},
    {82, 2, 1, "permute"},
    {250, 2, 1, "plus"},
    {4, 0, 1, "pi"},
    {266, 2, 1, "power"},
    {190, V(1, 2), 1, "prod"},
    {87, V(0, 16), 1, "rand"},
    {89, V(1, 16), 1, "randi"},
    {88, V(0, 16), 1, "randn"},
    {45, VN(0, kOpen), V(1, 2), "rat"},
    {256, 2, 1, "rdivide"},
    {130, 1, 1, "real"},
    {159, 1, 1, "reallog"},
    {9, V(0, 17), 1, "realmax"},
    {8, V(0, 17), 1, "realmin"},
    {267, 2, 1, "realpow"},
    {187, 1, 1, "realsqrt"},
    {59, V(0, 3), V(0, 1), "redirect"},
    {258, 2, 1, "rem"},
    {311, 2, 1, "rmfield"},
    {302, 2, 1, "replist"},
    {204, V(2, 3), 1, "repmat"},
    {80, V(1, 17), 1, "reshape"},
    {348, VN(0, kOpen), 0, "rethrow"},
    {140, V(1, 2), 1, "rot90"},
    {151, 1, 1, "round"},
    {152, 2, 1, "roundn"},
    {271, 2, 1, "same"},
    {163, 1, 1, "sec"},
    {169, 1, 1, "sech"},
    {145, 2, V(1, 3), "setdiff"},
    {310, 3, 1, "setfield"},
    {213, 1, 1, "setstr"},
    {146, 2, V(1, 3), "setxor"},
    {134, 1, 1, "sign"},
    {160, 1, 1, "sin"},
    {185, 1, 1, "sinc"},
    {216, 1, 1, "single"},
    {166, 1, 1, "sinh"},
    {77, V(1, 2), V(1, 16), "size"},
    {196, V(1, 2), 1, "skewness"},
    {141, V(1, 3), V(0, 2), "sort"},
    {47, V(0, kOpen), 1, "sprintf"},
    {186, 1, 1, "sqrt"},
    {81, 1, 1, "squeeze"},
    {54, V(1, 3), V(0, 2), "sread"},
    {49, 2, V(1, 3), "sscanf"},
    {194, V(1, 3), 1, "std"},
    {326, 1, 1, "str2fun"},
    {242, V(2, 3), 1, "strcmp"},
    {243, V(2, 3), 1, "strcmpi"},
    {244, 2, 1, "strfind"},
    {245, V(2, 3), 1, "strmatch"},
    {246, 3, 1, "strrep"},
    {249, V(1, 2), V(1, 2), "strtok"},
    {248, 1, 1, "strtrim"},
    {303, VN(0, kOpen), 1, "struct"},
    {305, 1, 1, "struct2cell"},
    {304, VN(0, kOpen), 1, "structarray"},
    {70, 2, 1, "structmerge"},
    {92, V(0, kOpen), 1, "sub2ind"},
    {99, 3, 1, "subsasgn"},
    {97, 2, 1, "subsref"},
    {189, V(1, 2), 1, "sum"},
    // Twelve characters: the name fills its field without a NUL.
    {318, 1, 1, {'s', 'u', 'p', 'e', 'r', 'c', 'l', 'a', 's', 's', 'e', 's'}},
    {320, V(0, kOpen), 0, "superiorto"},
    {233, 1, 1, "swapbytes"},
    {56, V(1, 2), 1, "swrite"},
    {162, 1, 1, "tan"},
    {168, 1, 1, "tanh"},
    {255, 2, 1, "times"},
    {209, 1, 1, "trace"},
    {136, 1, 1, "transpose"},
    {202, V(1, 2), 1, "tril"},
    {203, V(1, 2), 1, "triu"},
    {235, 2, 1, "typecast"},
    {13, V(0, 16), 1, "true"},
    {221, 1, 1, "uint16"},
    {222, 1, 1, "uint32"},
    {224, 1, 1, "uint64"},
    {220, 1, 1, "uint8"},
    {127, 1, 1, "uminus"},
    {143, 2, V(1, 3), "union"},
    {142, 1, V(1, 3), "unique"},
    {272, 2, 1, "unsame"},
    {126, 1, 1, "uplus"},
    {240, 1, 1, "upper"},
    {193, V(1, 3), 1, "var"},
    {68, V(0, kOpen), 1, "vertcat"},
    {347, V(1, kOpen), 0, "warning"},
    {280, 2, 1, "xor"},
    {84, V(1, 16), 1, "zeros"},
    {-1, 0, 0, ""},
};

// --- The descriptor table ----------------------------------------------------------

// One row of the descriptor table written out: the instructions that are no
// builtin, and the builtins whose operands do not follow from their records.
struct Row {
  int16_t opcode;
  // One of the OPERANDS_ kinds; it decides how many code words each operand takes.
  int32_t kind;
  // Counted in operands of that kind, not in code words: opcode 17 has count 1, yet its double
  // fills four words.
  int32_t count;
  // Inputs in the high nibble and outputs in the low one, so 0x21 is two in and one out; kNoArity
  // when the row states no counts.
  int32_t arity;
};

constexpr int32_t kVarVar = 0xFF;  // both counts from operand words

// These rows are applied last in BuildDescriptors, so a row given here for a builtin's opcode
// would silently replace what its record implies.
constexpr Row kInstructionRows[] = {
    {0, OPERANDS_NONE, 0, 0x00},   {1, OPERANDS_NONE, 0, 0x01},   {2, OPERANDS_NONE, 0, 0x01},
    {15, OPERANDS_WORDS, 1, kNoArity},   {16, OPERANDS_WORDS, 1, kNoArity},
    {17, OPERANDS_DOUBLE, 1, kNoArity},  {18, OPERANDS_DOUBLE, 1, kNoArity},
    {19, OPERANDS_DOUBLE, 1, kNoArity},  {20, OPERANDS_DOUBLE, 1, kNoArity},
    {21, OPERANDS_WORDS, 1, kNoArity},   {22, OPERANDS_WORDS, 1, kNoArity},
    {23, OPERANDS_WORDS, 1, kNoArity},   {24, OPERANDS_WORDS, 1, kNoArity},
    {25, OPERANDS_WORDS, 1, kNoArity},   {26, OPERANDS_WORDS, 1, kNoArity},
    {27, OPERANDS_INT32, 1, kNoArity},   {28, OPERANDS_INT32, 1, kNoArity},
    {29, OPERANDS_WORDS, 1, kNoArity},   {30, OPERANDS_WORDS, 1, kNoArity},
    {31, OPERANDS_INT64, 1, kNoArity},   {32, OPERANDS_INT64, 1, kNoArity},
    {33, OPERANDS_WORDS, 3, kNoArity},   {34, OPERANDS_BYTE_STRING, 1, kNoArity},
    {35, OPERANDS_WORD_STRING, 1, kNoArity}, {36, OPERANDS_LONG_STRING, 2, kNoArity},
    {37, OPERANDS_NONE, 0, kNoArity},    {38, OPERANDS_WORDS, 1, kNoArity},
    {39, OPERANDS_BYTE_STRING, 1, kNoArity}, {40, OPERANDS_WORD_STRING, 1, kNoArity},
    {41, OPERANDS_NONE, 0, 0x10},        {42, OPERANDS_WORDS, 2, kVarVar},
    {43, OPERANDS_WORDS, 2, kNoArity},   {66, OPERANDS_NONE, 0, 0x00},
    {71, OPERANDS_WORDS, 1, 0xF1},       {72, OPERANDS_NONE, 0, 0x21},
    {73, OPERANDS_WORDS, 1, 0xF1},       {94, OPERANDS_WORDS, 2, kNoArity},
    {96, OPERANDS_WORDS, 1, kNoArity},   {98, OPERANDS_WORDS, 1, kNoArity},
    {100, OPERANDS_WORDS, 1, kNoArity},  {101, OPERANDS_WORDS, 1, kNoArity},
    {102, OPERANDS_WORDS, 1, kNoArity},  {103, OPERANDS_WORDS, 1, kNoArity},
    {104, OPERANDS_WORDS, 1, kNoArity},  {105, OPERANDS_WORDS, 1, kNoArity},
    {106, OPERANDS_WORDS, 1, kNoArity},  {107, OPERANDS_NONE, 0, 0x21},
    {108, OPERANDS_WORDS, 3, kNoArity},  {109, OPERANDS_WORDS, 2, kNoArity},
    {110, OPERANDS_WORDS, 3, kNoArity},  {111, OPERANDS_WORDS, 2, kNoArity},
    {112, OPERANDS_WORDS, 3, kNoArity},  {113, OPERANDS_WORDS, 3, kNoArity},
    {114, OPERANDS_WORDS, 3, kNoArity},  {115, OPERANDS_WORDS, 3, kNoArity},
    {116, OPERANDS_WORDS, 1, kNoArity},  {117, OPERANDS_WORDS, 1, kNoArity},
    {118, OPERANDS_NONE, 0, kNoArity},   {119, OPERANDS_WORDS, 3, kNoArity},
    {120, OPERANDS_NONE, 0, kNoArity},   {121, OPERANDS_WORDS, 2, kNoArity},
    {327, OPERANDS_WORDS, 1, 0x11},
    {330, OPERANDS_WORDS, 1, kNoArity},  {331, OPERANDS_WORDS, 1, kNoArity},
    {332, OPERANDS_WORDS, 1, kNoArity},  {333, OPERANDS_WORDS, 1, kNoArity},
    {334, OPERANDS_WORDS, 1, kNoArity},  {335, OPERANDS_WORDS, 1, kNoArity},
    {336, OPERANDS_WORDS, 1, kNoArity},  {337, OPERANDS_WORDS, 1, kNoArity},
    {338, OPERANDS_NONE, 0, kNoArity},   {339, OPERANDS_WORDS, 1, kNoArity},
    {340, OPERANDS_WORDS, 1, kNoArity},  {341, OPERANDS_WORDS, 3, kNoArity},
    {342, OPERANDS_WORDS, 3, kNoArity},  {343, OPERANDS_WORDS, 2, kNoArity},
    {344, OPERANDS_NONE, 0, kNoArity},   {345, OPERANDS_NONE, 0, kNoArity},
    {351, OPERANDS_NONE, 0, kNoArity},   {352, OPERANDS_WORDS, 2, kNoArity},
    {353, OPERANDS_WORDS, 2, kNoArity},  {356, OPERANDS_NONE, 0, kNoArity},
};
// Adding or removing a row stops the build here until kCoreOpcodeCount or the number subtracted
// from it changes to match.
static_assert(std::size(kInstructionRows) == kCoreOpcodeCount - 275);

// Builtins whose counts are operands of their own kind: clear, error, warning,
// rethrow and assert take an input count; lasterr an output count; isdefined
// a variable index while its arity stays fixed.
constexpr Row kBuiltinExceptions[] = {
    {95, OPERANDS_WORDS, 1, kNoArity},  {346, OPERANDS_WORDS, 1, kNoArity},
    {347, OPERANDS_WORDS, 1, kNoArity}, {348, OPERANDS_WORDS, 1, kNoArity},
    {355, OPERANDS_WORDS, 1, kNoArity}, {349, OPERANDS_WORDS, 1, kNoArity},
    {350, OPERANDS_NONE, 0, kNoArity},  {237, OPERANDS_WORDS, 1, 0x11},
};

// Every opcode changes nothing but the value stacks, except these.
constexpr int16_t kWithSideEffects[] = {
    39,  40,  44,  46,  47,  48,  50,  51,  52,  53,  55,  58,  59,  60,  61,  62,  63,
    64,  65,  87,  88,  89,  94,  95,  98,  100, 101, 102, 103, 104, 105, 120, 121, 319,
    320, 322, 323, 324, 326, 327, 330, 331, 332, 333, 334, 335, 336, 338, 339, 340, 341,
    342, 343, 344, 345, 346, 347, 348, 352, 356,
};

// The row a builtin record implies: one operand word per variable count, the
// fixed counts in the arity nibbles.
constexpr OpcodeDescriptor RowFromRecord(const BuiltinRecord& r) {
  // For "atan2" (2 in, 1 out) this gives no operands and arity 0x21. For "size", where both counts
  // vary, it gives two operand words and kCountFromOperand in both nibbles.
  const bool varIn = IsVariableSpec(r.inSpec), varOut = IsVariableSpec(r.outSpec);
  const int32_t count = (varIn ? 1 : 0) + (varOut ? 1 : 0);
  // A fixed count goes into its nibble unchanged, so it has to stay below 16 and must not equal
  // the kCountFromOperand marker.
  const int32_t in = varIn ? kCountFromOperand : r.inSpec;
  const int32_t out = varOut ? kCountFromOperand : r.outSpec;
  return {r.opcode, count > 0 ? OPERANDS_WORDS : OPERANDS_NONE, count, in * 16 + out, 0};
}

// Fills the table in layers, each replacing whole rows of the one before: markers, builtin
// records, exceptions, instruction rows. The order matters, because a record applied after its
// exception would undo it.
constexpr std::array<OpcodeDescriptor, kCoreOpcodeCount> BuildDescriptors() {
  std::array<OpcodeDescriptor, kCoreOpcodeCount> table{};
  // The kind -1 marks a row that no source has described yet; EveryOpcodeHasARow looks for it.
  for (int i = 0; i < kCoreOpcodeCount; ++i) table[i] = {static_cast<int16_t>(i), -1, 0, 0, 0};
  // Records in reverse, so that the first record of an opcode decides.
  for (int i = kBuiltinRecordCount - 1; i >= 0; --i) table[kBuiltins[i].opcode] = RowFromRecord(kBuiltins[i]);
  // For example, the record of isdefined implies no operands and arity 0x11; its exception keeps
  // that arity but adds the one word for the variable index.
  for (const Row& r : kBuiltinExceptions) table[r.opcode] = {r.opcode, r.kind, r.count, r.arity, 0};
  for (const Row& r : kInstructionRows) table[r.opcode] = {r.opcode, r.kind, r.count, r.arity, 0};
  // Flags come last because the assignments above write whole rows with flags 0. A new opcode
  // therefore counts as free of side effects until it is added to kWithSideEffects.
  for (OpcodeDescriptor& d : table) d.flags = kSideEffectFree;
  for (int16_t op : kWithSideEffects) table[op].flags = 0;
  return table;
}

// Being evaluated by the compiler, an opcode outside the table in any of the source lists is a
// build error rather than a write past the end.
constexpr std::array<OpcodeDescriptor, kCoreOpcodeCount> kDescriptors = BuildDescriptors();

// Catches an opcode number that was counted in kCoreOpcodeCount but given neither a builtin record
// nor an instruction row.
constexpr bool EveryOpcodeHasARow() {
  for (const OpcodeDescriptor& d : kDescriptors)
    if (d.operandKind < 0) return false;
  return true;
}
static_assert(EveryOpcodeHasARow());

// Compares a descriptor table with a record table and answers kInit at the first disagreement. The
// descriptors must have kCoreOpcodeCount rows, and the records must end with one whose name is
// empty. It is constexpr so that the same rules serve the static assertion below and the checks
// made at run time.
constexpr int CheckTables(const OpcodeDescriptor* descriptors, const BuiltinRecord* records) {
  for (int i = 0; i < kCoreOpcodeCount; ++i) {
    const OpcodeDescriptor& d = descriptors[i];
    // Rows are found by using the opcode as the index, so a row out of place would describe
    // another instruction.
    if (d.opcode != i) return kInit;
    // A row without operands must have count 0 and any other kind a count other than 0;
    // GetInstructionLength computes from the two together.
    if (d.operandKind == OPERANDS_NONE ? d.operandCount > 0 : d.operandCount == 0) return kInit;
  }
  // The closing record with opcode -1 and an empty name ends the walk before its opcode could be
  // tested.
  for (const BuiltinRecord* r = records; r->name[0] != '\0'; ++r) {
    if (r->opcode < 0 || r->opcode >= kCoreOpcodeCount) return kInit;
    const OpcodeDescriptor& d = descriptors[r->opcode];
    // Such a row states no counts, as for "clear" or "error", so there is nothing to hold the
    // record against.
    if (d.arity == kNoArity) continue;
    // Only fixed counts can be compared with the nibbles. Records sharing an opcode, such as "i"
    // and "j", are each held against the same row and so have to agree with it.
    if (!IsVariableSpec(r->inSpec) && r->inSpec != (d.arity >> 4)) return kInit;
    if (!IsVariableSpec(r->outSpec) && r->outSpec != (d.arity & 15)) return kInit;
    // Each variable count takes one operand word: "size" has two, "cat" one. Records with none are
    // left out of the comparison, because isdefined has fixed counts and still carries an operand
    // word.
    const int variable = (IsVariableSpec(r->inSpec) ? 1 : 0) + (IsVariableSpec(r->outSpec) ? 1 : 0);
    if (variable != 0 && variable != d.operandCount) return kInit;
  }
  return kOk;
}
static_assert(CheckTables(kDescriptors.data(), kBuiltins) == kOk);

// Null stands for the tables of this module. Only CheckOpcodeTable reads these two pointers; the
// lookups and GetInstructionLength keep using the constant tables whatever is set here.
const OpcodeDescriptor* gCheckedDescriptors = nullptr;
const BuiltinRecord* gCheckedRecords = nullptr;

// Length of a fixed-size name field up to its NUL.
int FieldLength(const char* field, int size) {
  // The bound is needed because a name may fill its whole field and then has no NUL to stop at.
  int n = 0;
  while (n < size && field[n] != '\0') ++n;
  return n;
}

// Code words are signed, so a length of 40000 is stored as -25536. Going through uint16_t brings
// back 40000, where a direct conversion to 32 bits would extend the sign into a huge number.
uint32_t Unsigned(int16_t word) { return static_cast<uint16_t>(word); }

}  // namespace

const OpcodeDescriptor* OpcodeDescriptors() { return kDescriptors.data(); }
const BuiltinRecord* BuiltinRecords() { return kBuiltins; }

// Looks up the exact spelling, upper and lower case being distinct, which is why "inf" and "Inf"
// each have a record. A negative length means that the name ends with a NUL. Null when no builtin
// has the name.
const BuiltinRecord* FindBuiltinByName(const char* name, int length) {
  // The compiler asks for every name it meets: the table is hashed once, by
  // name, each name keeping its first record.
  static const std::unordered_map<std::string_view, const BuiltinRecord*> byName = [] {
    // The keys are views into the name fields of kBuiltins, which last as long as the program, so
    // no name is copied.
    std::unordered_map<std::string_view, const BuiltinRecord*> map;
    for (const BuiltinRecord* r = kBuiltins; r->name[0] != '\0'; ++r)
      map.emplace(std::string_view(r->name, FieldLength(r->name, kBuiltinNameBytes)), r);
    return map;
  }();
  if (length < 0) length = StringLength(name);
  const auto found = byName.find(std::string_view(name, static_cast<size_t>(length)));
  return found != byName.end() ? found->second : nullptr;
}

namespace {

// The first builtin record of every core opcode (-1 none), so that naming an
// opcode, which every refused instruction does, costs no search.
struct FirstRecordIndex {
  // Positions in kBuiltins, not opcodes.
  int16_t of[kCoreOpcodeCount];
};

// Walks the records backwards so that the lowest position is written last and stays. Opcode 6 is
// first given the record of "Inf" and then that of "inf", which is the name reported for it.
// BuildDescriptors goes the same way, so both take the same record for an opcode.
constexpr FirstRecordIndex MakeFirstRecordIndex() {
  FirstRecordIndex index{};
  for (int16_t& i : index.of) i = -1;
  for (int r = kBuiltinRecordCount - 1; r >= 0; --r) {
    const int opcode = kBuiltins[r].opcode;
    // The test lets a record without a valid opcode pass without touching the index.
    if (opcode >= 0 && opcode < kCoreOpcodeCount) index.of[opcode] = static_cast<int16_t>(r);
  }
  return index;
}

constexpr FirstRecordIndex kFirstRecord = MakeFirstRecordIndex();

}  // namespace

// Null for a number outside the core range and for a core instruction that is no builtin, such as
// 116.
const BuiltinRecord* FindBuiltinByOpcode(int opcode) {
  if (opcode < 0 || opcode >= kCoreOpcodeCount) return nullptr;
  const int r = kFirstRecord.of[opcode];
  return r < 0 ? nullptr : &kBuiltins[r];
}

// The length in 16-bit words, the opcode word included, which is the distance to the next
// instruction. For strings it also reads the length words after the opcode, so these must be
// present in the code.
int GetInstructionLength(const int16_t* code) {
  const uint32_t opcode = Unsigned(code[0]);
  // Read as unsigned, a negative opcode word is also a large number and lands here; extension
  // instructions share one fixed length.
  if (opcode >= kCoreOpcodeCount) return kExtensionInstructionWords;
  const OpcodeDescriptor& d = kDescriptors[opcode];
  const int64_t n = d.operandCount;
  int64_t words = 1;
  switch (d.operandKind) {
    case OPERANDS_NONE: words = 1; break;
    case OPERANDS_WORDS: words = n + 1; break;
    case OPERANDS_VALUES32:
    // Two words for each 32-bit value: opcode 27 with one operand is 3 words long.
    case OPERANDS_INT32: words = 2 * n + 1; break;
    case OPERANDS_INT64:
    // Four words for each 64-bit value: opcode 17 with one double is 5 words long.
    case OPERANDS_DOUBLE: words = 4 * n + 1; break;
    // The characters are packed two to a word and rounded up, after the opcode and the length
    // word: 5 bytes take 3 words, 5 in all.
    case OPERANDS_BYTE_STRING: words = (int64_t{Unsigned(code[1])} + 1) / 2 + 2; break;
    // Here each character has its own word, so a length of 5 makes 7 words.
    case OPERANDS_WORD_STRING: words = int64_t{Unsigned(code[1])} + 2; break;
    case OPERANDS_LONG_STRING:
      // The length is split over two words, the low half first, so three words precede the packed
      // bytes. With 1 in both halves it is 65537 bytes, which take 32769 words and make 32772 in
      // all.
      words = (int64_t{Unsigned(code[1])} + 65536 * int64_t{Unsigned(code[2])} + 1) / 2 + 3;
      break;
    default: words = 1; break;
  }
  // The longest string a two-word length can state would make 2147483651 words, just past the
  // range of int. The 64-bit sum holds it, and the result is capped instead of turning negative.
  return words > INT32_MAX ? INT32_MAX : static_cast<int>(words);
}

namespace {

// The operator row of every core opcode whose builtin name is an operator's
// function (-1 none), found once: every refused instruction is named.
const std::array<int8_t, kCoreOpcodeCount>& OperatorRowOfOpcode() {
  // Filled on the first call and kept. Only the first record of an opcode is tried, so an operator
  // function listed under a later name of the same opcode would not be found.
  static const std::array<int8_t, kCoreOpcodeCount> rows = [] {
    std::array<int8_t, kCoreOpcodeCount> table{};
    table.fill(-1);
    for (int opcode = 0; opcode < kCoreOpcodeCount; ++opcode) {
      const BuiltinRecord* r = FindBuiltinByOpcode(opcode);
      if (r == nullptr) continue;
      const OperatorRecord* op = FindOperatorByFunction(r->name, FieldLength(r->name, kBuiltinNameBytes));
      // The row is the distance from operator record 0, which relies on the records lying in one
      // array and on the row numbers fitting in eight bits, at most 127.
      if (op != nullptr) table[opcode] = static_cast<int8_t>(op - GetOperatorRecord(0));
    }
    return table;
  }();
  return rows;
}

}  // namespace

// Writes exactly 32 bytes to name, padded with NULs. A text of 32 characters leaves no terminator,
// so readers have to bound the length themselves. An opcode with neither a builtin nor an
// extension record gives 32 NULs. With useSymbol, a function that stands for an operator is named
// by the operator's symbol.
void GetOpcodeName(InterpContext* ctx, int opcode, bool useSymbol, char* name) {
  const char* text = nullptr;
  int length = 0;
  if (const BuiltinRecord* r = FindBuiltinByOpcode(opcode)) {
    text = r->name;
    length = FieldLength(r->name, kBuiltinNameBytes);
    if (useSymbol) {
      // Indexing by opcode is within bounds here, since FindBuiltinByOpcode finds a record only
      // for core opcodes.
      const int row = OperatorRowOfOpcode()[opcode];
      if (row >= 0) {
        const OperatorRecord* op = GetOperatorRecord(row);
        text = op->symbol;
        length = FieldLength(op->symbol, sizeof op->symbol);
      }
      // The cached row has settled the symbol for a builtin; clearing the flag keeps the search by
      // name below for extension functions alone.
      useSymbol = false;
    }
  } else if (opcode >= kFirstExtensionOpcode) {
    // When no extension record answers to the index, text stays null and length 0, so the name
    // comes out empty.
    if (const ExtFunctionRecord* r = GetExtensionRecordByIndex(ctx, opcode - kFirstExtensionOpcode)) {
      text = r->name;
      length = FieldLength(r->name, kRecordNameBytes);
    }
  }
  if (text != nullptr && useSymbol) {
    // An extension function that bears the name of an operator's function is shown by that
    // operator's symbol too.
    if (const OperatorRecord* op = FindOperatorByFunction(text, length)) {
      text = op->symbol;
      length = FieldLength(op->symbol, sizeof op->symbol);
    }
  }
  if (length > 32) length = 32;
  // A null text is not read, because its length is 0 and each position then takes the NUL.
  for (int i = 0; i < 32; ++i) name[i] = i < length ? text[i] : '\0';
}

// Checks the tables passed in, without regard to those set for the self-check.
int CheckOpcodeTables(const OpcodeDescriptor* descriptors, const BuiltinRecord* records) {
  return CheckTables(descriptors, records);
}

// Each table falls back to the constant one on its own, so a substitute for only one of them is
// checked against the other's regular counterpart.
int CheckOpcodeTable() {
  return CheckTables(gCheckedDescriptors ? gCheckedDescriptors : kDescriptors.data(),
                     gCheckedRecords ? gCheckedRecords : kBuiltins);
}

// Keeps the pointers and copies nothing, so the tables must outlive every later CheckOpcodeTable
// call or be replaced first. Passing null for either restores the regular table.
void SetSelfCheckTables(const OpcodeDescriptor* descriptors, const BuiltinRecord* records) {
  gCheckedDescriptors = descriptors;
  gCheckedRecords = records;
}

}  // namespace oxe
