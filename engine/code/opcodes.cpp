/*
 * Builds the tables that describe the core opcodes and answers lookups in them by opcode or by
 * name. The builtin rows are written once, and the name records, the family rows, the descriptors,
 * the hash index and the instruction lengths are derived from them and from the instruction rows
 * at compile time, where static assertions check that they agree. The lookups read these constant
 * tables, and GetOpcodeName also draws on the operator and extension tables. The mutable state
 * defined here is the function slots, the two pointers to tables for the self check, and an
 * operator index filled on first use.
 */
#include "engine/code/opcodes.h"

#include <array>

#include "base/strings.h"
#include "engine/code/builtin_table.h"
#include "engine/extensions/extensions.h"
#include "engine/code/operator_table.h"
#include "engine/status.h"

namespace oxe {
namespace {

// --- The core builtin table ----------------------------------------------------

constexpr int kOpen = kSpecUnlimited;
// A variable count from `min` to `max`; VN also accepts named arguments.
constexpr int32_t V(int min, int max) { return kSpecVariable | min | (max << 7); }
// A count spec packs the minimum into the low seven bits and the maximum from bit 7 up, so V(1,
// 16) is kSpecVariable | 1 | 2048. A minimum therefore has to stay below 128, or it would run into
// the maximum.
constexpr int32_t VN(int min, int max) { return V(min, max) | kSpecNamed; }

// One builtin opcode's row: its name and counts, the family that runs it
// and the selector and variant that tell the family's members apart. An
// opcode with several names has one row per name, all with the same family.
struct BuiltinRow {
  // Copied into kBuiltinRecords, which is what the name lookups search; the other three fields go
  // to kBuiltinOpcodes.
  BuiltinRecord record;
  // Stays none for an instruction the interpreter loop runs itself, such as clear or error.
  BuiltinFamily family = BuiltinFamily::none;
  // Often a character, as in '+' for plus and '-' for minus, and sometimes a number, such as the
  // 1, 2, 4 or 8 of the integer conversions. It has meaning only within its family.
  int16_t selector = 0;
  // Separates members that share a selector: sec and cos are both F::sin with 'c', and the 1 here
  // marks sec.
  int16_t variant = 0;
};

using F = BuiltinFamily;

// {{opcode, inputs, outputs, name}, family, selector, variant}, in the order
// searches by name see them; a row without a family is an instruction the
// loop runs itself.
constexpr BuiltinRow kBuiltinRows[] = {
    {{132, 1, 1, "abs"}, F::abs},
    {{173, 1, 1, "acos"}, F::sin, 'C'},
    {{180, 1, 1, "acosh"}, F::sinh, 'C'},
    {{177, 1, 1, "acot"}, F::sin, 'T', 1},
    {{184, 1, 1, "acoth"}, F::sinh, 'T', 1},
    {{176, 1, 1, "acsc"}, F::sin, 'S', 1},
    {{183, 1, 1, "acsch"}, F::sinh, 'S', 1},
    {{264, 2, 1, "addpol"}, F::addpol},
    {{283, V(1, 2), 1, "all"}, F::any, 1},
    {{278, 2, 1, "and"}, F::and_, '&'},
    {{133, 1, 1, "angle"}, F::angle},
    {{282, V(1, 2), 1, "any"}, F::any},
    {{175, 1, 1, "asec"}, F::sin, 'C', 1},
    {{182, 1, 1, "asech"}, F::sinh, 'C', 1},
    {{172, 1, 1, "asin"}, F::sin, 'S'},
    {{179, 1, 1, "asinh"}, F::sinh, 'S'},
    {{355, V(1, kOpen), 0, "assert"}},
    {{174, 1, 1, "atan"}, F::sin, 'T'},
    {{178, 2, 1, "atan2"}, F::atan2},
    {{181, 1, 1, "atanh"}, F::sinh, 'T'},
    {{324, V(0, kOpen), V(0, kOpen), "builtin"}, F::feval, 1},
    {{57, V(1, 2), 1, "bwrite"}, F::fwrite, 'b'},
    {{234, 2, 1, "cast"}, F::cast},
    {{69, V(1, kOpen), 1, "cat"}, F::horzcat, -1},
    {{214, V(0, kOpen), 1, "char"}, F::setstr},
    {{150, 1, 1, "ceil"}, F::fix, 'c'},
    {{75, V(1, 16), 1, "cell"}, F::zeros, 'c'},
    {{306, V(2, 3), 1, "cell2struct"}, F::cell2struct},
    {{314, V(1, kOpen), 1, "class"}, F::class_},
    {{65, V(0, 1), 0, "clc"}, F::clc},
    {{95, V(0, kOpen), 0, "clear"}},
    {{91, V(2, 3), 1, "colon"}, F::colon},
    {{129, 2, 1, "complex"}, F::complex},
    {{128, 1, 1, "conj"}, F::conj},
    {{260, V(2, 3), 1, "conv"}, F::conv},
    {{261, V(2, 3), 1, "conv2"}, F::conv2},
    {{161, 1, 1, "cos"}, F::sin, 'c'},
    {{167, 1, 1, "cosh"}, F::sinh, 'c'},
    {{165, 1, 1, "cot"}, F::sin, 't', 1},
    {{171, 1, 1, "coth"}, F::sinh, 't', 1},
    {{198, V(1, 2), 1, "cov"}, F::cov},
    {{286, V(2, 3), 1, "cross"}, F::cross},
    {{164, 1, 1, "csc"}, F::sin, 's', 1},
    {{170, 1, 1, "csch"}, F::sinh, 's', 1},
    {{135, 1, 1, "ctranspose"}, F::ctranspose},
    {{200, V(1, 2), 1, "cumprod"}, F::cumsum, 1},
    {{199, V(1, 2), 1, "cumsum"}, F::cumsum},
    {{247, 1, 1, "deblank"}, F::deblank},
    {{262, 2, V(1, 2), "deconv"}, F::deconv},
    {{188, 1, 1, "det"}, F::det},
    {{201, V(1, 2), 1, "diag"}, F::diag},
    {{210, V(1, 3), 1, "diff"}, F::diff},
    {{44, VN(0, kOpen), 0, "disp"}, F::disp},
    {{287, V(2, 3), 1, "dot"}, F::dot},
    {{215, 1, 1, "double"}, F::double_},
    {{11, V(0, 1), 1, "eps"}, F::eps},
    {{269, 2, 1, "eq"}, F::eq, '='},
    {{346, VN(0, kOpen), 0, "error"}},
    {{322, 1, V(0, kOpen), "eval"}, F::eval},
    {{296, V(1, 2), 1, "exist"}, F::exist},
    {{153, 1, 1, "exp"}, F::exp, 'e'},
    {{154, 1, 1, "expm1"}, F::exp, 'E'},
    {{86, V(1, 3), 1, "eye"}, F::zeros, 'e'},
    {{14, V(0, 16), 1, "false"}, F::true_, 'f'},
    {{58, 1, 0, "fclose"}, F::fclose},
    {{64, 1, 1, "feof"}, F::feof},
    {{323, V(0, kOpen), V(0, kOpen), "feval"}, F::feval},
    {{60, 1, 0, "fflush"}, F::fflush},
    {{51, V(1, 2), 1, "fgetl"}, F::fgetl, 1},
    {{52, V(1, 2), 1, "fgets"}, F::fgetl},
    {{312, 1, 1, "fieldnames"}, F::fieldnames},
    {{263, V(3, 5), V(1, 2), "filter"}, F::filter},
    {{288, V(1, 3), V(1, 3), "find"}, F::find},
    {{293, 1, 1, "isfinite"}, F::isfinite, 'f'},
    {{148, 1, 1, "fix"}, F::fix, 't'},
    {{10, V(0, 1), 1, "flintmax"}, F::constant, 'f'},
    {{139, 2, 1, "flipdim"}, F::flipud},
    {{137, 1, 1, "fliplr"}, F::fliplr},
    {{138, 1, 1, "flipud"}, F::flipud, 1},
    {{149, 1, 1, "floor"}, F::fix, 'f'},
    {{46, V(0, 2), 0, "format"}, F::format},
    {{48, V(0, kOpen), V(0, 1), "fprintf"}, F::fprintf},
    {{53, V(1, 3), V(0, 2), "fread"}, F::fread},
    {{62, 1, 0, "frewind"}, F::fseek},
    {{50, V(1, 2), V(1, 2), "fscanf"}, F::fscanf},
    {{61, V(2, 3), V(0, 1), "fseek"}, F::fseek},
    {{63, 1, 1, "ftell"}, F::ftell},
    {{328, 1, 1, "fun2str"}, F::fun2str},
    {{55, V(2, 3), 1, "fwrite"}, F::fwrite, 'f'},
    {{277, 2, 1, "ge"}, F::eq, 'G'},
    {{309, 2, 1, "getfield"}, F::getfield},
    {{5, 0, 1, "goldenratio"}},
    {{275, 2, 1, "gt"}, F::eq, '>'},
    {{67, V(0, kOpen), 1, "horzcat"}, F::horzcat, 2},
    {{3, 0, 1, "i"}},
    {{131, 1, 1, "imag"}, F::imag},
    {{93, 2, V(1, 16), "ind2sub"}, F::ind2sub},
    {{6, V(0, 17), 1, "inf"}, F::constant, 'i'},
    {{6, V(0, 17), 1, "Inf"}, F::constant, 'i'},
    {{319, V(0, kOpen), 0, "inferiorto"}, F::inferiorto},
    {{354, 0, 1, "info"}},
    {{325, V(1, kOpen), 1, "inline"}, F::inline_},
    {{268, 1, 1, "inv"}, F::inv},
    {{218, 1, 1, "int16"}, F::integer, 2},
    {{219, 1, 1, "int32"}, F::integer, 4},
    {{223, 1, 1, "int64"}, F::integer, 8},
    {{217, 1, 1, "int8"}, F::integer, 1},
    {{144, 2, V(1, 3), "intersect"}, F::intersect},
    {{83, 2, 1, "ipermute"}, F::permute, 1},
    {{316, 2, 1, "isa"}, F::isa},
    {{301, 1, 1, "iscell"}, F::islist, 1},
    {{212, 1, 1, "ischar"}, F::ischar},
    {{230, 1, 1, "iscolumn"}, F::isvector, 'c'},
    {{237, 1, 1, "isdefined"}},
    {{238, 1, 1, "isdigit"}, F::isletter, 'd'},
    {{290, 1, 1, "isempty"}, F::isempty},
    {{273, V(1, kOpen), 1, "isequal"}, F::isequal},
    {{308, 2, 1, "isfield"}, F::isfield},
    {{329, 1, 1, "isfun"}, F::isfun},
    {{294, 1, 1, "isinf"}, F::isfinite, 'i'},
    {{236, 1, 1, "isletter"}, F::isletter, 'l'},
    {{300, 1, 1, "islist"}, F::islist},
    {{291, 1, 1, "islogical"}, F::islogical},
    {{147, 2, 1, "ismember"}, F::ismember},
    {{295, 1, 1, "isnan"}, F::isfinite, 'n'},
    {{321, 1, 1, "isnull"}, F::isnull},
    {{225, 1, 1, "isnumeric"}, F::isnumeric},
    {{226, 1, 1, "isfloat"}, F::isfloat},
    {{227, 1, 1, "isinteger"}, F::isinteger},
    {{232, 1, 1, "ismatrix"}, F::isvector, 'm'},
    {{315, 1, 1, "isobject"}, F::isobject},
    {{231, 1, 1, "isrow"}, F::isvector, 'r'},
    {{228, 1, 1, "isscalar"}, F::isscalar},
    {{239, 1, 1, "isspace"}, F::isletter, 's'},
    {{307, 1, 1, "isstruct"}, F::isstruct},
    {{229, 1, 1, "isvector"}, F::isvector, 'v'},
    {{3, 0, 1, "j"}},
    {{74, V(0, kOpen), 1, "join"}, F::join},
    {{211, 2, 1, "kron"}, F::kron},
    {{197, V(1, 2), 1, "kurtosis"}, F::sum, 'k'},
    {{349, 0, V(1, 2), "lasterr"}},
    {{350, 0, 1, "lasterror"}},
    {{257, 2, 1, "ldivide"}, F::plus, '\\'},
    {{276, 2, 1, "le"}, F::eq, 'L'},
    {{78, 1, 1, "length"}, F::length},
    {{207, V(2, 3), 1, "linspace"}, F::linspace},
    {{299, 1, 1, "list2num"}, F::list2num},
    {{155, 1, 1, "log"}, F::exp, 'l'},
    {{156, 1, 1, "log10"}, F::exp, '1'},
    {{157, 1, 1, "log1p"}, F::exp, 'L'},
    {{158, 1, 1, "log2"}, F::exp, '2'},
    {{292, 1, 1, "logical"}, F::not_},
    {{208, V(2, 3), 1, "logspace"}, F::linspace, 1},
    {{241, 1, 1, "lower"}, F::upper, 'l'},
    {{274, 2, 1, "lt"}, F::eq, '<'},
    {{90, 1, 1, "magic"}, F::magic},
    {{285, V(1, 3), V(1, 2), "max"}, F::min, 1},
    {{191, V(1, 2), 1, "mean"}, F::sum, 'm'},
    {{192, V(1, 2), 1, "median"}, F::sum, 'd'},
    {{206, V(1, 2), V(1, 2), "meshgrid"}, F::ndgrid, 1},
    {{317, 1, V(0, 1), "methods"}, F::methods},
    {{284, V(1, 3), V(1, 2), "min"}, F::min},
    {{251, 2, 1, "minus"}, F::plus, '-'},
    {{254, 2, 1, "mldivide"}, F::mldivide},
    {{259, 2, 1, "mod"}, F::plus, 'o'},
    {{195, V(2, 3), 1, "moment"}, F::sum, 'M'},
    {{265, 2, 1, "mpower"}, F::mpower},
    {{253, 2, 1, "mrdivide"}, F::mrdivide},
    {{252, 2, 1, "mtimes"}, F::mtimes},
    {{7, V(0, 17), 1, "nan"}, F::constant, 'n'},
    {{7, V(0, 17), 1, "NaN"}, F::constant, 'n'},
    {{122, V(0, 1), 1, "nargin"}, F::argcount},
    {{123, V(0, 1), 1, "nargout"}, F::argcount, 1},
    {{205, V(1, 16), V(1, 16), "ndgrid"}, F::ndgrid},
    {{124, V(0, kOpen), V(0, kOpen), "deal"}, F::deal},
    {{125, 0, 1, "variables"}, F::variables},
    {{76, 1, 1, "ndims"}, F::ndims},
    {{270, 2, 1, "ne"}, F::eq, '~'},
    {{289, 1, 1, "nnz"}, F::nnz},
    {{281, 1, 1, "not"}, F::not_, 1},
    {{12, 0, 1, "null"}},
    {{298, V(1, 2), 1, "num2cell"}, F::num2cell},
    {{297, V(1, 2), 1, "num2list"}, F::num2list},
    {{79, 1, 1, "numel"}, F::length, 1},
    {{85, V(1, 16), 1, "ones"}, F::zeros, 'o'},
    {{279, 2, 1, "or"}, F::and_, '|'},
    {{313, V(1, 2), V(1, 2), "orderfields"}, F::orderfields},
    {{82, 2, 1, "permute"}, F::permute},
    {{250, 2, 1, "plus"}, F::plus, '+'},
    {{4, 0, 1, "pi"}},
    {{266, 2, 1, "power"}, F::plus, '^'},
    {{190, V(1, 2), 1, "prod"}, F::sum, 'p'},
    {{87, V(0, 16), 1, "rand"}, F::rand, 'r'},
    {{89, V(1, 16), 1, "randi"}, F::randi},
    {{88, V(0, 16), 1, "randn"}, F::rand, 'n'},
    {{45, VN(0, kOpen), V(1, 2), "rat"}, F::rat},
    {{256, 2, 1, "rdivide"}, F::plus, '/'},
    {{130, 1, 1, "real"}, F::real},
    {{159, 1, 1, "reallog"}, F::reallog, 'l'},
    {{9, V(0, 17), 1, "realmax"}, F::constant, 'M'},
    {{8, V(0, 17), 1, "realmin"}, F::constant, 'm'},
    {{267, 2, 1, "realpow"}, F::plus, 'r'},
    {{187, 1, 1, "realsqrt"}, F::reallog, 's'},
    {{59, V(0, 3), V(0, 1), "redirect"}, F::redirect},
    {{258, 2, 1, "rem"}, F::plus, '%'},
    {{311, 2, 1, "rmfield"}, F::rmfield},
    {{302, 2, 1, "replist"}, F::replist},
    {{204, V(2, 3), 1, "repmat"}, F::repmat},
    {{80, V(1, 17), 1, "reshape"}, F::reshape},
    {{348, VN(0, kOpen), 0, "rethrow"}},
    {{140, V(1, 2), 1, "rot90"}, F::rot90},
    {{151, 1, 1, "round"}, F::fix, 'r'},
    {{152, 2, 1, "roundn"}, F::roundn},
    {{271, 2, 1, "same"}, F::same},
    {{163, 1, 1, "sec"}, F::sin, 'c', 1},
    {{169, 1, 1, "sech"}, F::sinh, 'c', 1},
    {{145, 2, V(1, 3), "setdiff"}, F::setdiff},
    {{310, 3, 1, "setfield"}, F::setfield},
    {{213, 1, 1, "setstr"}, F::setstr},
    {{146, 2, V(1, 3), "setxor"}, F::setxor},
    {{134, 1, 1, "sign"}, F::sign},
    {{160, 1, 1, "sin"}, F::sin, 's'},
    {{185, 1, 1, "sinc"}, F::sin, 'n'},
    {{216, 1, 1, "single"}, F::single},
    {{166, 1, 1, "sinh"}, F::sinh, 's'},
    {{77, V(1, 2), V(1, 16), "size"}, F::size},
    {{196, V(1, 2), 1, "skewness"}, F::sum, 'e'},
    {{141, V(1, 3), V(0, 2), "sort"}, F::sort},
    {{47, V(0, kOpen), 1, "sprintf"}, F::sprintf},
    {{186, 1, 1, "sqrt"}, F::exp, 's'},
    {{81, 1, 1, "squeeze"}, F::reshape, -1},
    {{54, V(1, 3), V(0, 2), "sread"}, F::fread, 1},
    {{49, 2, V(1, 3), "sscanf"}, F::sscanf},
    {{194, V(1, 3), 1, "std"}, F::sum, 't'},
    {{326, 1, 1, "str2fun"}, F::str2fun},
    {{242, V(2, 3), 1, "strcmp"}, F::strcmp},
    {{243, V(2, 3), 1, "strcmpi"}, F::strcmp, 1},
    {{244, 2, 1, "strfind"}, F::strfind},
    {{245, V(2, 3), 1, "strmatch"}, F::strmatch},
    {{246, 3, 1, "strrep"}, F::strrep},
    {{249, V(1, 2), V(1, 2), "strtok"}, F::strtok},
    {{248, 1, 1, "strtrim"}, F::deblank, 1},
    {{303, VN(0, kOpen), 1, "struct"}, F::struct_},
    {{305, 1, 1, "struct2cell"}, F::struct2cell},
    {{304, VN(0, kOpen), 1, "structarray"}, F::structarray},
    {{70, 2, 1, "structmerge"}, F::structmerge},
    {{92, V(0, kOpen), 1, "sub2ind"}, F::sub2ind},
    {{99, 3, 1, "subsasgn"}, F::subsasgn},
    {{97, 2, 1, "subsref"}, F::subsref},
    {{189, V(1, 2), 1, "sum"}, F::sum, 's'},
    // Twelve characters: the name fills its field without a NUL.
    {{318, 1, 1, {'s', 'u', 'p', 'e', 'r', 'c', 'l', 'a', 's', 's', 'e', 's'}}, F::superclasses},
    {{320, V(0, kOpen), 0, "superiorto"}, F::superiorto},
    {{233, 1, 1, "swapbytes"}, F::swapbytes},
    {{56, V(1, 2), 1, "swrite"}, F::fwrite, 's'},
    {{162, 1, 1, "tan"}, F::sin, 't'},
    {{168, 1, 1, "tanh"}, F::sinh, 't'},
    {{255, 2, 1, "times"}, F::plus, '*'},
    {{209, 1, 1, "trace"}, F::trace},
    {{136, 1, 1, "transpose"}, F::transpose},
    {{202, V(1, 2), 1, "tril"}, F::tril, 'l'},
    {{203, V(1, 2), 1, "triu"}, F::tril, 'u'},
    {{235, 2, 1, "typecast"}, F::cast, 1},
    {{13, V(0, 16), 1, "true"}, F::true_, 't'},
    {{221, 1, 1, "uint16"}, F::integer, 2, 1},
    {{222, 1, 1, "uint32"}, F::integer, 4, 1},
    {{224, 1, 1, "uint64"}, F::integer, 8, 1},
    {{220, 1, 1, "uint8"}, F::integer, 1, 1},
    {{127, 1, 1, "uminus"}, F::uminus},
    {{143, 2, V(1, 3), "union"}, F::union_},
    {{142, 1, V(1, 3), "unique"}, F::unique},
    {{272, 2, 1, "unsame"}, F::same, 1},
    {{126, 1, 1, "uplus"}, F::uplus},
    {{240, 1, 1, "upper"}, F::upper, 'u'},
    {{193, V(1, 3), 1, "var"}, F::sum, 'v'},
    {{68, V(0, kOpen), 1, "vertcat"}, F::horzcat, 1},
    {{347, V(1, kOpen), 0, "warning"}},
    {{280, 2, 1, "xor"}, F::and_, '^'},
    {{84, V(1, 16), 1, "zeros"}, F::zeros, 'z'},
};
// The loops below run to kBuiltinRecordCount, so a row added or removed needs that constant
// changed with it; otherwise the build stops here.
static_assert(std::size(kBuiltinRows) == kBuiltinRecordCount);

// The name records alone, then the terminator (opcode -1, empty name).
constexpr std::array<BuiltinRecord, kBuiltinRecordCount + 1> MakeRecords() {
  // One element more than there are rows, to hold the terminator.
  std::array<BuiltinRecord, kBuiltinRecordCount + 1> records{};
  for (int i = 0; i < kBuiltinRecordCount; ++i) records[i] = kBuiltinRows[i].record;
  // Walks that take only a pointer, such as CheckTables and BuildNameIndex, stop at the empty
  // name, so this element has to come last.
  records[kBuiltinRecordCount] = {-1, 0, 0, ""};
  return records;
}

// The lookups return pointers into this array. It has static storage, so they stay valid for the
// whole run and callers have nothing to release.
constexpr std::array<BuiltinRecord, kBuiltinRecordCount + 1> kBuiltinRecords = MakeRecords();
constexpr const BuiltinRecord* kBuiltins = kBuiltinRecords.data();

// The family rows by opcode, lists 71 and 73 added: they are instructions of
// their own but run as families.
constexpr BuiltinOpcodeTable MakeFamilyRows() {
  // Indexed directly by opcode. Where an opcode has several names the last row is the one that
  // stays, which makes no difference because NamesOfAnOpcodeAgree requires those rows to be equal.
  BuiltinOpcodeTable rows{};
  for (const BuiltinRow& r : kBuiltinRows) rows.of[r.record.opcode] = {r.family, r.selector, r.variant};
  // These two have no row in kBuiltinRows, since no builtin name leads to them, so the loop above
  // cannot supply their families.
  rows.of[OP_LIST_LITERAL] = {F::list_literal, 0, 0};
  rows.of[OP_JOIN_LIST] = {F::join_list, 0, 0};
  return rows;
}

// Every name of an opcode runs the same family member.
constexpr bool NamesOfAnOpcodeAgree() {
  // Compares each pair of rows, which costs nothing at run time. Opcode 6, for example, is named
  // both inf and Inf, and both rows have to say F::constant with 'i'. The input and output counts
  // are not compared.
  for (const BuiltinRow& a : kBuiltinRows)
    for (const BuiltinRow& b : kBuiltinRows)
      if (a.record.opcode == b.record.opcode &&
          (a.family != b.family || a.selector != b.selector || a.variant != b.variant))
        return false;
  return true;
}
static_assert(NamesOfAnOpcodeAgree());

}  // namespace

constexpr BuiltinOpcodeTable kBuiltinOpcodes = MakeFamilyRows();

// The function slots, empty (1000 "Not supported") until the library floor
// fills them.
constinit BuiltinFunctionTable builtinFunctionTable{};

namespace {

// --- The descriptor table ----------------------------------------------------------

// One row of the descriptor table written out: the instructions that are no
// builtin, and the builtins whose operands do not follow from their records.
struct Row {
  int16_t opcode;
  // One of the OPERANDS_ kinds, which sets how many words each operand takes.
  int32_t kind;
  // Number of operands of that kind, not of words: opcode 17 has one OPERANDS_DOUBLE operand,
  // which fills four words.
  int32_t count;
  // Inputs in the high four bits and outputs in the low four: 0x21 is two inputs and one output. A
  // nibble of 15 means the count comes from an operand word, and kNoArity means the table does not
  // give the counts.
  int32_t arity;
};

constexpr int32_t kVarVar = 0xFF;  // both counts from operand words

// The order of the rows does not matter, because BuildDescriptors places each one by its opcode.
// These rows are applied last and so win over a builtin record of the same opcode.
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
// The other 275 core opcodes get their rows from builtin records. A new instruction without a
// builtin name raises kCoreOpcodeCount together with this table; a new builtin opcode raises
// kCoreOpcodeCount and the 275.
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
  // For size, both counts vary, so it gets two operand words and both arity nibbles say
  // kCountFromOperand. For plus, with 2 and 1 fixed, there are no operands and the arity is 2 * 16
  // + 1, or 0x21.
  const bool varIn = IsVariableSpec(r.inSpec), varOut = IsVariableSpec(r.outSpec);
  const int32_t count = (varIn ? 1 : 0) + (varOut ? 1 : 0);
  const int32_t in = varIn ? kCountFromOperand : r.inSpec;
  const int32_t out = varOut ? kCountFromOperand : r.outSpec;
  // A fixed count has to stay below the value that marks a count from an operand, or the two could
  // not be told apart in the nibble. The flags are left 0 here and set by BuildDescriptors once
  // all rows are in place.
  return {r.opcode, count > 0 ? OPERANDS_WORDS : OPERANDS_NONE, count, in * 16 + out, 0};
}

// Fills the table in layers, each overwriting the one before: placeholders, rows implied by
// builtin records, the builtin exceptions, then the plain instructions. Changing that order would
// let an implied row replace a written one.
constexpr std::array<OpcodeDescriptor, kCoreOpcodeCount> BuildDescriptors() {
  std::array<OpcodeDescriptor, kCoreOpcodeCount> table{};
  // Kind -1 marks an opcode that nothing has described yet; EveryOpcodeHasARow looks for it
  // afterwards.
  for (int i = 0; i < kCoreOpcodeCount; ++i) table[i] = {static_cast<int16_t>(i), -1, 0, 0, 0};
  // Records in reverse, so that the first record of an opcode decides.
  for (int i = kBuiltinRecordCount - 1; i >= 0; --i) table[kBuiltins[i].opcode] = RowFromRecord(kBuiltins[i]);
  // Has to follow the records. The record of isdefined, with one input and one output, implies no
  // operand, while its instruction carries a variable index; the row here gives it one word and
  // keeps the arity 0x11.
  for (const Row& r : kBuiltinExceptions) table[r.opcode] = {r.opcode, r.kind, r.count, r.arity, 0};
  for (const Row& r : kInstructionRows) table[r.opcode] = {r.opcode, r.kind, r.count, r.arity, 0};
  // Runs after the rows are placed, since each row assignment above resets the flags to 0. An
  // opcode counts as free of side effects unless kWithSideEffects names it, so a new one that
  // changes other state has to be added there.
  for (OpcodeDescriptor& d : table) d.flags = kSideEffectFree;
  for (int16_t op : kWithSideEffects) table[op].flags = 0;
  return table;
}

// Indexed by opcode, from 0 to kCoreOpcodeCount - 1, with no terminator.
constexpr std::array<OpcodeDescriptor, kCoreOpcodeCount> kDescriptors = BuildDescriptors();

// Catches a gap in the numbering: an opcode below kCoreOpcodeCount that is in neither the builtin
// rows nor the instruction rows still has kind -1 and stops the build.
constexpr bool EveryOpcodeHasARow() {
  for (const OpcodeDescriptor& d : kDescriptors)
    if (d.operandKind < 0) return false;
  return true;
}
static_assert(EveryOpcodeHasARow());

// Returns kOk, or kInit at the first disagreement, without telling which row it was. The
// descriptors must have kCoreOpcodeCount rows and the records must end with an empty name. Being
// constexpr, it serves both the static assertion below and the check at run time.
constexpr int CheckTables(const OpcodeDescriptor* descriptors, const BuiltinRecord* records) {
  for (int i = 0; i < kCoreOpcodeCount; ++i) {
    const OpcodeDescriptor& d = descriptors[i];
    // Lookups index the table by opcode without comparing this field, so a row in the wrong place
    // would describe another instruction.
    if (d.opcode != i) return kInit;
    // The kind and the count have to agree on whether there are operands at all.
    if (d.operandKind == OPERANDS_NONE ? d.operandCount > 0 : d.operandCount == 0) return kInit;
  }
  for (const BuiltinRecord* r = records; r->name[0] != '\0'; ++r) {
    // Has to come before the row is fetched, since the record's opcode is the index. The
    // terminator's -1 never gets here because its empty name ends the loop.
    if (r->opcode < 0 || r->opcode >= kCoreOpcodeCount) return kInit;
    const OpcodeDescriptor& d = descriptors[r->opcode];
    // Nothing to compare: for error or clear the descriptor leaves the counts open, although the
    // record gives their limits.
    if (d.arity == kNoArity) continue;
    // Only fixed counts are compared with the nibbles. A variable one is covered by the operand
    // count below.
    if (!IsVariableSpec(r->inSpec) && r->inSpec != (d.arity >> 4)) return kInit;
    if (!IsVariableSpec(r->outSpec) && r->outSpec != (d.arity & 15)) return kInit;
    const int variable = (IsVariableSpec(r->inSpec) ? 1 : 0) + (IsVariableSpec(r->outSpec) ? 1 : 0);
    // Each variable count needs its own operand word. With none variable the operand count is not
    // questioned, because isdefined has fixed counts and still carries one operand.
    if (variable != 0 && variable != d.operandCount) return kInit;
  }
  return kOk;
}
static_assert(CheckTables(kDescriptors.data(), kBuiltins) == kOk);

// Null selects the compiled-in table. Only CheckOpcodeTable reads these two pointers; the lookups
// and the instruction lengths keep using the compiled-in tables whatever is set here.
const OpcodeDescriptor* gCheckedDescriptors = nullptr;
const BuiltinRecord* gCheckedRecords = nullptr;

// Length of a fixed-size name field up to its NUL.
constexpr int FieldLength(const char* field, int size) {
  // The bound is tested before the character, so a name that fills its field is measured without
  // reading past it: superclasses gives 12 although no NUL follows.
  int n = 0;
  while (n < size && field[n] != '\0') ++n;
  return n;
}

// The builtin records by name, each name keeping its first record: open
// addressing in a table of twice the records at least, filled at compile
// time.
constexpr int kNameSlots = 1024;
// With at least half of the slots empty, each probe sequence meets an empty slot. Both search
// loops rely on that to end.
static_assert(kNameSlots >= 2 * kBuiltinRecordCount);

// The 32-bit FNV-1a hash, cut to its low ten bits. The mask works only while kNameSlots is a power
// of two. For "i" the result is slot 452 and for "j" slot 637.
constexpr uint32_t NameHash(const char* name, int length) {
  uint32_t h = 2166136261u;
  // The cast gives the same hash whether plain char is signed or not. The product wraps modulo
  // 2^32, which is well defined for unsigned values.
  for (int i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(name[i])) * 16777619u;
  return h & (kNameSlots - 1);
}

// The lengths are compared first, so sin does not match sinh, and `name` needs no NUL. Case
// counts: inf and Inf are separate records.
constexpr bool SameName(const BuiltinRecord& r, const char* name, int length) {
  if (FieldLength(r.name, kBuiltinNameBytes) != length) return false;
  for (int i = 0; i < length; ++i)
    if (r.name[i] != name[i]) return false;
  return true;
}

struct NameIndex {
  // The added 1 lets a zero-initialized table start out empty, since record 0 is a real one (abs).
  int16_t slot[kNameSlots];  // record index + 1, 0 empty
};

// Inserts the records in table order with linear probing. FindBuiltinByName has to use the same
// hash and the same step, or it would miss names that were moved on by a collision.
constexpr NameIndex BuildNameIndex() {
  NameIndex index{};
  for (int r = 0; kBuiltins[r].name[0] != '\0'; ++r) {
    const int length = FieldLength(kBuiltins[r].name, kBuiltinNameBytes);
    uint32_t h = NameHash(kBuiltins[r].name, length);
    // Moves to the next slot while another name holds this one, and wraps from 1023 to 0. It stops
    // at an empty slot or at the same name.
    while (index.slot[h] != 0 && !SameName(kBuiltins[index.slot[h] - 1], kBuiltins[r].name, length))
      h = (h + 1) & (kNameSlots - 1);
    // A slot already taken holds the same name from an earlier record, which is left in place so
    // that the first one wins.
    if (index.slot[h] == 0) index.slot[h] = static_cast<int16_t>(r + 1);
  }
  return index;
}

constexpr NameIndex kNameIndex = BuildNameIndex();


}  // namespace

const OpcodeDescriptor* OpcodeDescriptors() { return kDescriptors.data(); }
// Ends with a record of opcode -1 and an empty name, which callers can use to stop.
const BuiltinRecord* BuiltinRecords() { return kBuiltins; }

// Returns the record, or null when no builtin has the name. A negative length means the name ends
// with a NUL; otherwise exactly `length` characters are compared.
const BuiltinRecord* FindBuiltinByName(const char* name, int length) {
  // The compiler asks for every name it meets: a hash lookup.
  if (length < 0) length = StringLength(name);
  // There is no end condition because the table always has empty slots, and reaching one returns.
  for (uint32_t h = NameHash(name, length);; h = (h + 1) & (kNameSlots - 1)) {
    const int r = kNameIndex.slot[h] - 1;
    // An empty slot proves the name absent: BuildNameIndex would have put it here or earlier on
    // the same path.
    if (r < 0) return nullptr;
    if (SameName(kBuiltins[r], name, length)) return &kBuiltins[r];
  }
}

namespace {

// The first builtin record of every core opcode (-1 none), so that naming an
// opcode, which every refused instruction does, costs no search.
struct FirstRecordIndex {
  int16_t of[kCoreOpcodeCount];
};

// Walks the records backwards, so the one nearest the start is written last and stays. Opcode 3
// therefore ends up as i rather than j.
constexpr FirstRecordIndex MakeFirstRecordIndex() {
  FirstRecordIndex index{};
  // Zero cannot mean "none" here, since it is the index of the first record.
  for (int16_t& i : index.of) i = -1;
  for (int r = kBuiltinRecordCount - 1; r >= 0; --r) {
    const int opcode = kBuiltins[r].opcode;
    if (opcode >= 0 && opcode < kCoreOpcodeCount) index.of[opcode] = static_cast<int16_t>(r);
  }
  return index;
}

constexpr FirstRecordIndex kFirstRecord = MakeFirstRecordIndex();

}  // namespace

// Returns null for an opcode outside the core range and for a core instruction with no builtin
// name, such as 71. An opcode with several names gives the first one in table order.
const BuiltinRecord* FindBuiltinByOpcode(int opcode) {
  if (opcode < 0 || opcode >= kCoreOpcodeCount) return nullptr;
  const int r = kFirstRecord.of[opcode];
  return r < 0 ? nullptr : &kBuiltins[r];
}

namespace {

// Words of each opcode whose instructions all have the same length; 0 for
// those whose length is read from the instruction (strings). The compiler
// walks its code by this on every expression.
constexpr std::array<int32_t, kCoreOpcodeCount> BuildFixedLengths() {
  // Lengths are in 16-bit words and include the opcode word, so an instruction without operands
  // has length 1.
  std::array<int32_t, kCoreOpcodeCount> words{};
  for (int i = 0; i < kCoreOpcodeCount; ++i) {
    const OpcodeDescriptor& d = kDescriptors[i];
    const int64_t n = d.operandCount;
    int64_t length = 1;
    switch (d.operandKind) {
      case OPERANDS_WORDS: length = n + 1; break;
      case OPERANDS_VALUES32:
      case OPERANDS_INT32: length = 2 * n + 1; break;
      // Eight bytes fill four words, so the usual single operand gives 4 * 1 + 1 = 5 words. A
      // 32-bit operand takes two words and gives 3.
      case OPERANDS_INT64:
      case OPERANDS_DOUBLE: length = 4 * n + 1; break;
      case OPERANDS_BYTE_STRING:
      case OPERANDS_WORD_STRING:
      // 0 sends GetInstructionLength to the length stored in the instruction itself. No real
      // length is 0, so the two cannot be confused.
      case OPERANDS_LONG_STRING: length = 0; break;
      default: break;
    }
    words[i] = static_cast<int32_t>(length > INT32_MAX ? INT32_MAX : length);
  }
  return words;
}
constexpr std::array<int32_t, kCoreOpcodeCount> kFixedLengths = BuildFixedLengths();

}  // namespace

// Returns the length in words, opcode included. It has no end pointer: the caller must make sure
// code[0] can be read, for byte and word strings code[1] too, and for long strings code[2] as
// well. The result may reach past the end of the code, so it has to be compared with what is left
// before the operands are read.
int GetInstructionLength(const int16_t* code) {
  const uint32_t opcode = Unsigned(code[0]);
  // A negative word becomes a large number through Unsigned and is taken here too, so it never
  // indexes the tables.
  if (opcode >= kCoreOpcodeCount) return kExtensionInstructionWords;
  // The usual way out. Strings have 0 here and go on to have their length computed from the
  // instruction.
  if (const int32_t fixed = kFixedLengths[opcode]; fixed > 0) return fixed;
  const OpcodeDescriptor& d = kDescriptors[opcode];
  const int64_t n = d.operandCount;
  int64_t words = 1;
  switch (d.operandKind) {
    case OPERANDS_NONE: words = 1; break;
    case OPERANDS_WORDS: words = n + 1; break;
    case OPERANDS_VALUES32:
    case OPERANDS_INT32: words = 2 * n + 1; break;
    case OPERANDS_INT64:
    case OPERANDS_DOUBLE: words = 4 * n + 1; break;
    // Opcode, length word, then the bytes two to a word, rounded up: 5 bytes take 3 words and give
    // 5 in all, and an empty string gives 2.
    case OPERANDS_BYTE_STRING: words = (int64_t{Unsigned(code[1])} + 1) / 2 + 2; break;
    // Here code[1] counts words, so nothing is halved: 3 gives 5 words in all.
    case OPERANDS_WORD_STRING: words = int64_t{Unsigned(code[1])} + 2; break;
    case OPERANDS_LONG_STRING:
      // The byte count is split over two words, low one first. With 1 in both it is 65537 bytes,
      // which take 32769 words, and the opcode and the two count words make 32772.
      words = (int64_t{Unsigned(code[1])} + 65536 * int64_t{Unsigned(code[2])} + 1) / 2 + 3;
      break;
    default: words = 1; break;
  }
  // The largest 32-bit byte count would need 2147483651 words, more than an int holds; the limit
  // keeps the result positive.
  return words > INT32_MAX ? INT32_MAX : static_cast<int>(words);
}

namespace {

// The operator row of every core opcode whose builtin name is an operator's
// function (-1 none), found once: every refused instruction is named.
const std::array<int8_t, kCoreOpcodeCount>& OperatorRowOfOpcode() {
  // Filled on the first call rather than at compile time. Initialization of a local static is
  // thread-safe, and later calls only read it.
  static const std::array<int8_t, kCoreOpcodeCount> rows = [] {
    std::array<int8_t, kCoreOpcodeCount> table{};
    table.fill(-1);
    for (int opcode = 0; opcode < kCoreOpcodeCount; ++opcode) {
      const BuiltinRecord* r = FindBuiltinByOpcode(opcode);
      if (r == nullptr) continue;
      // The length is passed along because a name that fills its field has no NUL to end it.
      const OperatorRecord* op = FindOperatorByFunction(r->name, FieldLength(r->name, kBuiltinNameBytes));
      // The row number is the distance from row 0, so the operator records have to lie in one
      // array. An int8_t holds rows up to 127.
      if (op != nullptr) table[opcode] = static_cast<int8_t>(op - GetOperatorRecord(0));
    }
    return table;
  }();
  return rows;
}

}  // namespace

// `name` must have room for 32 characters, and all of them are written. A shorter name is padded
// with NULs, but one of 32 characters has no terminator. An opcode without a name gives 32 NULs.
// With useSymbol, a function that stands for an operator is shown by the operator's symbol.
void GetOpcodeName(InterpContext* ctx, int opcode, bool useSymbol, char* name) {
  const char* text = nullptr;
  int length = 0;
  if (const BuiltinRecord* r = FindBuiltinByOpcode(opcode)) {
    text = r->name;
    length = FieldLength(r->name, kBuiltinNameBytes);
    if (useSymbol) {
      const int row = OperatorRowOfOpcode()[opcode];
      if (row >= 0) {
        const OperatorRecord* op = GetOperatorRecord(row);
        text = op->symbol;
        length = FieldLength(op->symbol, sizeof op->symbol);
      }
      // The row table has already settled whether there is a symbol, so the search by name further
      // down is skipped for core opcodes.
      useSymbol = false;
    }
  } else if (opcode >= kFirstExtensionOpcode) {
    // Extension opcodes are numbered from kFirstExtensionOpcode, so the difference is the record's
    // index. Without a record for it, the name stays empty.
    if (const ExtFunctionRecord* r = GetExtensionRecordByIndex(ctx, opcode - kFirstExtensionOpcode)) {
      text = r->name;
      length = FieldLength(r->name, kRecordNameBytes);
    }
  }
  if (text != nullptr && useSymbol) {
    // Reached only for extension functions: one that bears the name of an operator's function is
    // shown by that operator's symbol as well.
    if (const OperatorRecord* op = FindOperatorByFunction(text, length)) {
      text = op->symbol;
      length = FieldLength(op->symbol, sizeof op->symbol);
    }
  }
  if (length > 32) length = 32;
  for (int i = 0; i < 32; ++i) name[i] = i < length ? text[i] : '\0';
}

// Checks the tables it is given and leaves the ones chosen by SetSelfCheckTables alone.
int CheckOpcodeTables(const OpcodeDescriptor* descriptors, const BuiltinRecord* records) {
  return CheckTables(descriptors, records);
}

// Each table is chosen separately, so a replaced descriptor table can be checked against the
// compiled-in records, and the other way round.
int CheckOpcodeTable() {
  return CheckTables(gCheckedDescriptors ? gCheckedDescriptors : kDescriptors.data(),
                     gCheckedRecords ? gCheckedRecords : kBuiltins);
}

// Stores the pointers without copying, so the tables must live as long as CheckOpcodeTable may be
// called. Passing null for either one goes back to the compiled-in table. Nothing is checked at
// this point.
void SetSelfCheckTables(const OpcodeDescriptor* descriptors, const BuiltinRecord* records) {
  gCheckedDescriptors = descriptors;
  gCheckedRecords = records;
}

}  // namespace oxe
