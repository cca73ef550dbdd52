// The library floor's installation of the engine's tables: every builtin
// family's function in its slot of the builtin table, and the engine
// operations built in other parts in the service table. Both tables are
// built here as constants and copied into the engine's tables once for the
// process, before the host creates its first context; the loop indexes them
// and never looks a function up by name. The same step gives the XML
// builtins the lookup of their class keys.
#include <initializer_list>

#include "builtins/arithmetic.h"
#include "builtins/concatenation.h"
#include "builtins/constructors.h"
#include "builtins/containers.h"
#include "builtins/elementary.h"
#include "builtins/error_builtins.h"
#include "builtins/flips.h"
#include "builtins/matrix_ops.h"
#include "builtins/random.h"
#include "builtins/reductions.h"
#include "builtins/relational.h"
#include "builtins/reshaping.h"
#include "builtins/set_operations.h"
#include "builtins/signal.h"
#include "builtins/size_queries.h"
#include "builtins/sorting.h"
#include "builtins/string_builtins.h"
#include "builtins/transposition.h"
#include "builtins/types.h"
#include "builtins/unary.h"
#include "compiler/calls_by_name.h"
#include "compiler/class_builtins.h"
#include "compiler/compiler.h"
#include "compiler/eval.h"
#include "compiler/inline_functions.h"
#include "compiler/stages.h"
#include "engine/code/builtin_table.h"
#include "engine/arguments/conversions.h"
#include "engine/extensions/extensions.h"
#include "engine/indexing/index_assign.h"
#include "engine/indexing/index_read.h"
#include "engine/indexing/references.h"
#include "engine/tasks/tasks.h"
#include "engine/vm/vm_calls.h"
#include "library/builtin_library.h"
#include "library/core_library_table.h"
#include "textio/descriptor_builtins.h"
#include "textio/dump.h"
#include "textio/scanf.h"
#include "textio/textio.h"

namespace oxe {
namespace {

using F = BuiltinFamily;

constexpr BuiltinFunctionTable InstalledBuiltins() {
  BuiltinFunctionTable table{};
  table[F::plus] = &PlusBuiltin;
  table[F::mtimes] = &MtimesBuiltin;
  table[F::mrdivide] = &MrdivideBuiltin;
  table[F::mldivide] = &MldivideBuiltin;
  table[F::mpower] = &MpowerBuiltin;
  table[F::inv] = &InvBuiltin;
  table[F::det] = &DetBuiltin;
  // Elementary, trigonometric and hyperbolic functions.
  table[F::abs] = &AbsBuiltin;
  table[F::angle] = &AngleBuiltin;
  table[F::sign] = &SignBuiltin;
  table[F::fix] = &FixBuiltin;
  table[F::roundn] = &RoundnBuiltin;
  table[F::exp] = &ExpBuiltin;
  table[F::reallog] = &ReallogBuiltin;
  table[F::sin] = &SinBuiltin;
  table[F::sinh] = &SinhBuiltin;
  table[F::atan2] = &Atan2Builtin;
  // Comparisons and truth values.
  table[F::eq] = &CompareBuiltin;
  table[F::and_] = &LogicalBuiltin;
  table[F::isfinite] = &ElementTestBuiltin;
  table[F::same] = &SameBuiltin;
  table[F::isequal] = &IsequalBuiltin;
  // Class and shape tests, class conversions.
  table[F::ischar] = &IscharBuiltin;
  table[F::islogical] = &IslogicalBuiltin;
  table[F::isnumeric] = &IsnumericBuiltin;
  table[F::isfloat] = &IsfloatBuiltin;
  table[F::isinteger] = &IsintegerBuiltin;
  table[F::isscalar] = &IsscalarBuiltin;
  table[F::isvector] = &ShapeTestBuiltin;
  table[F::double_] = &DoubleBuiltin;
  table[F::single] = &SingleBuiltin;
  table[F::setstr] = &CharBuiltin;
  table[F::not_] = &NotBuiltin;
  table[F::uplus] = &UplusBuiltin;
  table[F::swapbytes] = &SwapbytesBuiltin;
  table[F::cast] = &CastBuiltin;
  table[F::disp] = &DispBuiltin;
  table[F::rat] = &RatBuiltin;
  table[F::format] = &FormatBuiltin;
  table[F::sprintf] = &SprintfBuiltin;
  table[F::fprintf] = &FprintfBuiltin;
  table[F::variables] = &VariablesBuiltin;
  // Formatted input and line reading.
  table[F::sscanf] = &SscanfBuiltin;
  table[F::fscanf] = &FscanfBuiltin;
  table[F::fgetl] = &FgetlBuiltin;
  // Descriptor builtins.
  table[F::fread] = &FreadBuiltin;
  table[F::fwrite] = &FwriteBuiltin;
  table[F::fclose] = &FcloseBuiltin;
  table[F::redirect] = &RedirectBuiltin;
  table[F::fflush] = &FflushBuiltin;
  table[F::fseek] = &FseekBuiltin;
  table[F::ftell] = &FtellBuiltin;
  table[F::feof] = &FeofBuiltin;
  table[F::clc] = &ClcBuiltin;
  // Constructors and constants.
  table[F::constant] = &ConstantBuiltin;
  table[F::eps] = &EpsBuiltin;
  table[F::true_] = &TrueBuiltin;
  table[F::zeros] = &ZerosBuiltin;
  table[F::rand] = &RandBuiltin;
  table[F::randi] = &RandiBuiltin;
  table[F::magic] = &MagicBuiltin;
  table[F::colon] = &ColonBuiltin;
  table[F::complex] = &ComplexBuiltin;
  table[F::real] = &RealBuiltin;
  table[F::imag] = &ImagBuiltin;
  table[F::integer] = &IntegerTypeBuiltin;
  // Concatenation and list literals.
  table[F::horzcat] = &HorzcatBuiltin;
  table[F::structmerge] = &StructmergeBuiltin;
  table[F::list_literal] = &MakeListLiteral;
  table[F::join_list] = &JoinListWithValues;
  table[F::join] = &JoinBuiltin;
  // Sizes and shapes.
  table[F::ndims] = &NdimsBuiltin;
  table[F::size] = &SizeBuiltin;
  table[F::length] = &LengthBuiltin;
  table[F::isempty] = &IsEmptyBuiltin;
  // Reductions, statistics, minimum and maximum, find.
  table[F::any] = &AnyBuiltin;
  table[F::sum] = &SumBuiltin;
  table[F::cumsum] = &CumsumBuiltin;
  table[F::nnz] = &NnzBuiltin;
  table[F::cov] = &CovBuiltin;
  table[F::min] = &MinBuiltin;
  table[F::find] = &FindBuiltin;
  // Unary operators, convolution, polynomials and the filter.
  table[F::uminus] = &UminusBuiltin;
  table[F::conj] = &ConjBuiltin;
  table[F::conv] = &ConvBuiltin;
  table[F::conv2] = &Conv2Builtin;
  table[F::deconv] = &DeconvBuiltin;
  table[F::filter] = &FilterBuiltin;
  table[F::addpol] = &AddpolBuiltin;
  // Sorting, rearranging, reshaping, transposition and vector products.
  table[F::sort] = &SortBuiltin;
  // Unique and set operations.
  table[F::unique] = &UniqueBuiltin;
  table[F::union_] = &UnionBuiltin;
  table[F::intersect] = &IntersectBuiltin;
  table[F::setdiff] = &SetdiffBuiltin;
  table[F::setxor] = &SetxorBuiltin;
  table[F::ismember] = &IsmemberBuiltin;
  // Lists, cells and structures.
  table[F::num2list] = &Num2listBuiltin;
  table[F::num2cell] = &Num2cellBuiltin;
  table[F::list2num] = &List2numBuiltin;
  table[F::islist] = &IslistBuiltin;
  table[F::replist] = &ReplistBuiltin;
  table[F::struct_] = &StructBuiltin;
  table[F::structarray] = &StructarrayBuiltin;
  table[F::struct2cell] = &Struct2cellBuiltin;
  table[F::cell2struct] = &Cell2structBuiltin;
  table[F::isstruct] = &IsstructBuiltin;
  table[F::isfield] = &IsfieldBuiltin;
  table[F::getfield] = &GetfieldBuiltin;
  table[F::setfield] = &SetfieldBuiltin;
  table[F::rmfield] = &RmfieldBuiltin;
  table[F::fieldnames] = &FieldnamesBuiltin;
  table[F::orderfields] = &OrderfieldsBuiltin;
  table[F::fliplr] = &FliplrBuiltin;
  table[F::flipud] = &FlipudBuiltin;
  table[F::rot90] = &Rot90Builtin;
  table[F::tril] = &TrilBuiltin;
  table[F::diag] = &DiagBuiltin;
  table[F::diff] = &DiffBuiltin;
  table[F::kron] = &KronBuiltin;
  table[F::reshape] = &ReshapeBuiltin;
  table[F::permute] = &PermuteBuiltin;
  table[F::repmat] = &RepmatBuiltin;
  table[F::ndgrid] = &NdgridBuiltin;
  table[F::linspace] = &LinspaceBuiltin;
  table[F::sub2ind] = &Sub2indBuiltin;
  table[F::ind2sub] = &Ind2subBuiltin;
  table[F::transpose] = &TransposeBuiltin;
  table[F::ctranspose] = &CtransposeBuiltin;
  table[F::trace] = &TraceBuiltin;
  table[F::cross] = &CrossBuiltin;
  table[F::dot] = &DotBuiltin;
  // String builtins.
  table[F::isletter] = &IsletterBuiltin;
  table[F::upper] = &UpperBuiltin;
  table[F::strcmp] = &StrcmpBuiltin;
  table[F::strfind] = &StrfindBuiltin;
  table[F::strrep] = &StrrepBuiltin;
  table[F::strmatch] = &StrmatchBuiltin;
  table[F::deblank] = &DeblankBuiltin;
  table[F::strtok] = &StrtokBuiltin;
  // Calls of function values.
  table[F::feval] = &FevalBuiltin;
  table[F::str2fun] = &Str2funBuiltin;
  table[F::deal] = &DealBuiltin;
  table[F::eval] = &EvalBuiltin;
  table[F::fun2str] = &Fun2strBuiltin;
  table[F::isfun] = &IsfunBuiltin;
  table[F::argcount] = &ArgCountBuiltin;
  table[F::exist] = &ExistBuiltin;
  table[F::inline_] = &InlineBuiltin;
  // Indexing builtins and classes.
  table[F::subsref] = &subsref;
  table[F::subsasgn] = &subsasgn;
  table[F::class_] = &ClassBuiltin;
  table[F::isobject] = &IsObjectBuiltin;
  table[F::isa] = &IsaBuiltin;
  table[F::superclasses] = &SuperclassesBuiltin;
  table[F::methods] = &MethodsBuiltin;
  table[F::superiorto] = &SuperiortoBuiltin;
  table[F::inferiorto] = &InferiortoBuiltin;
  table[F::isnull] = &IsNullBuiltin;
  return table;
}

constexpr VmServiceFunctions InstalledServices() {
  VmServiceFunctions table{};
  table.ErrorBuiltin = &ErrorBuiltin;
  table.rethrow = &RethrowBuiltin;
  table.LastError = &LastErrorBuiltin;
  // Indexed reading and references.
  table.ReadField = &ReadField;
  table.ReadDynamicField = &ReadDynamicField;
  table.ReadIndexed = &ReadIndexed;
  table.StepIntoElement = &StepIntoElement;
  table.StepIntoDynamicField = &StepIntoDynamicField;
  table.PushIndexEnd = &PushIndexEnd;
  table.PushMatrixRowCol = &PushMatrixRowCol;
  table.PushReference = &PushReference;
  table.ResolveReference = &ResolveReference;
  table.ReadIndexedThroughReference = &ReadIndexedThroughReference;
  // Indexed assignment.
  table.StoreThroughReference = &StoreThroughReference;
  table.IndexedAssignThroughReference = &IndexedAssignThroughReference;
  // Calls and classes.
  table.CallFunctionByName = &CallFunctionByName;
  table.CallFunctionById = &CallFunctionById;
  table.CallExtensionInstruction = &CallExtensionInstruction;
  table.CallFunctionValue = &CallFunctionValue;
  table.CallFunctionArg = &CallFunctionArg;
  table.DispatchToClassMethod = &DispatchToClassMethod;
  // The compiler's services.
  table.LookupFunction = &LookupFunction;
  table.PrepareEvalText = &PrepareEvalText;
  table.DeleteFunctionCode = &DeleteFunctionCode;
  table.GetFunctionSourceText = &GetFunctionSourceText;
  // Literals and displays.
  table.PushIntegerLiteral = &PushIntegerLiteral;
  table.PushRangeLiteral = &PushRangeLiteral;
  table.DisplayNamedResult = &DisplayNamedResult;
  table.DisplayValue = &DisplayValue;
  table.FormatPrintf = &FormatPrintf;
  // Cooperative tasks.
  table.SwitchTask = &SwitchTask;
  table.EndTask = &EndTask;
  table.ChargeTaskTime = &ChargeTaskTime;
  return table;
}

}  // namespace

constexpr BuiltinFunctionTable kInstalledBuiltins = InstalledBuiltins();
constexpr VmServiceFunctions kInstalledServices = InstalledServices();

namespace {

// An instruction's arity of one input and one output, or two and one, fixed by
// its opcode.
constexpr int32_t kOneInOneOut = (1 << 4) | 1;
constexpr int32_t kTwoInOneOut = (2 << 4) | 1;

// Fills into `table` (zero, as static storage starts) the in-place forms of
// the builtins of one input and one output, without operands, that have one
// for a real scalar; where the table lies: one returned and copied cost more
// than the filling.
void InstallRealScalarKernels(RealScalarKernelTable& table) {
  const OpcodeDescriptor* const descriptors = OpcodeDescriptors();
  for (int opcode = 0; opcode < kCoreOpcodeCount; ++opcode) {
    const BuiltinOpcode& row = kBuiltinOpcodes.of[opcode];
    if (row.family == BuiltinFamily::none || descriptors[opcode].arity != kOneInOneOut ||
        descriptors[opcode].operandCount != 0)
      continue;
    const RealScalarKernelOf form = ElementaryRealScalarKernel(row.family, row.selector, row.variant);
    if (form.kernel != nullptr) table.of[opcode] = {kInstalledBuiltins[row.family], form.kernel, row.family, form.inside};
  }
}

// Fills into `table` the in-place forms of the builtins of two inputs and
// one output that have one for two real scalars: atan2, min and max given
// their counts of two inputs and one output as operands, rem, mod, ^ and
// .^; all but ^ element by element over arrays.
void InstallRealScalarBinaryKernels(RealScalarBinaryKernelTable& table) {
  const OpcodeDescriptor* const descriptors = OpcodeDescriptors();
  constexpr int32_t kCountsFromOperands = (kCountFromOperand << 4) | kCountFromOperand;
  for (int opcode = 0; opcode < kCoreOpcodeCount; ++opcode) {
    const BuiltinOpcode& row = kBuiltinOpcodes.of[opcode];
    const OpcodeDescriptor& d = descriptors[opcode];
    RealScalarBinaryKernel kernel = nullptr;
    if (row.family == BuiltinFamily::atan2 && d.arity == kTwoInOneOut && d.operandCount == 0)
      kernel = Atan2OfReals;
    else if (row.family == BuiltinFamily::min && d.arity == kCountsFromOperands && d.operandCount == 2)
      kernel = MinMaxRealScalarKernel(row.selector != 0);
    else if (row.family == BuiltinFamily::plus && d.arity == kTwoInOneOut && d.operandCount == 0 &&
             (row.selector == '%' || row.selector == 'o'))
      kernel = row.selector == '%' ? RemainderOfReals : ModulusOfReals;
    // a ^ b and a .^ b, where the answer is real.
    RealScalarBinaryDomain inside = nullptr;
    bool matrixPower = false;
    if (row.family == BuiltinFamily::mpower && d.arity == kTwoInOneOut && d.operandCount == 0)
      kernel = RealPowerOfReals, inside = HasRealPower, matrixPower = true;
    if (row.family == BuiltinFamily::plus && d.arity == kTwoInOneOut && d.operandCount == 0 && row.selector == '^')
      kernel = RealElementPowerOfReals, inside = HasRealElementPower;
    if (kernel != nullptr)
      table.of[opcode] = {kInstalledBuiltins[row.family], kernel, row.family, static_cast<int8_t>(d.operandCount),
                          inside, !matrixPower};
  }
}

// Fills into `table` the in-place forms of the builtins that reduce a real
// vector to one number: sum, prod and mean given their count of one input
// as operand, and min and max given their counts of one input and one
// output.
void InstallRealVectorReductions(RealVectorReductionTable& table) {
  const OpcodeDescriptor* const descriptors = OpcodeDescriptors();
  for (int opcode = 0; opcode < kCoreOpcodeCount; ++opcode) {
    const BuiltinOpcode& row = kBuiltinOpcodes.of[opcode];
    const OpcodeDescriptor& d = descriptors[opcode];
    RealVectorReduction kernel = nullptr;
    if (row.family == BuiltinFamily::sum && d.operandCount == 1)
      kernel = StatisticRealVectorKernel(static_cast<char>(row.selector));
    else if (row.family == BuiltinFamily::min && d.operandCount == 2)
      kernel = MinMaxRealVectorKernel(row.selector != 0);
    if (kernel != nullptr)
      table.of[opcode] = {kInstalledBuiltins[row.family], kernel, row.family, static_cast<int8_t>(d.operandCount)};
  }
}

// Fills into `table` the builtins whose answer the loop gives from a
// variable's shape: those of one input and one output without operands,
// and size, whose counts are its operands.
void InstallShapeQueries(ShapeQueryTable& table) {
  const OpcodeDescriptor* const descriptors = OpcodeDescriptors();
  for (int opcode = 0; opcode < kCoreOpcodeCount; ++opcode) {
    const BuiltinOpcode& row = kBuiltinOpcodes.of[opcode];
    const bool plain = descriptors[opcode].arity == kOneInOneOut && descriptors[opcode].operandCount == 0;
    ShapeQuery query = ShapeQuery::kNone;
    if (row.family == BuiltinFamily::size && descriptors[opcode].operandCount == 2) query = ShapeQuery::kDimension;
    else if (!plain) continue;
    else if (row.family == BuiltinFamily::length) query = row.selector != 0 ? ShapeQuery::kNumel : ShapeQuery::kLength;
    else if (row.family == BuiltinFamily::isempty) query = ShapeQuery::kIsEmpty;
    if (query != ShapeQuery::kNone) table.of[opcode] = {kInstalledBuiltins[row.family], row.family, query};
  }
}

// Fills into `plain` and `conjugate` the transpose and ctranspose builtins
// of one input and one output.
void InstallRealTransposes(RealTransposeForm& plain, RealTransposeForm& conjugate) {
  const OpcodeDescriptor* const descriptors = OpcodeDescriptors();
  for (int opcode = 0; opcode < kCoreOpcodeCount; ++opcode) {
    const BuiltinFamily family = kBuiltinOpcodes.of[opcode].family;
    if ((family != BuiltinFamily::transpose && family != BuiltinFamily::ctranspose) ||
        descriptors[opcode].operandCount != 0)
      continue;
    (family == BuiltinFamily::transpose ? plain : conjugate) = {kInstalledBuiltins[family], family,
                                                                 static_cast<uint32_t>(opcode)};
  }
}

// Fills into `form` the colon builtin whose only operand is its count of
// inputs, the instruction of a:b.
void InstallRangeSubscript(RangeSubscriptForm& form) {
  const OpcodeDescriptor* const descriptors = OpcodeDescriptors();
  for (int opcode = 0; opcode < kCoreOpcodeCount; ++opcode) {
    if (kBuiltinOpcodes.of[opcode].family == BuiltinFamily::colon && descriptors[opcode].operandCount == 1) {
      form = {kInstalledBuiltins[BuiltinFamily::colon], BuiltinFamily::colon, static_cast<uint32_t>(opcode)};
      return;
    }
  }
}

// Fills into `table` nargin and nargout: one output, the count of inputs
// their only operand.
void InstallFrameCounts(FrameCountTable& table) {
  const OpcodeDescriptor* const descriptors = OpcodeDescriptors();
  for (int opcode = 0; opcode < kCoreOpcodeCount; ++opcode) {
    const BuiltinOpcode& row = kBuiltinOpcodes.of[opcode];
    const OpcodeDescriptor& d = descriptors[opcode];
    if (row.family == BuiltinFamily::argcount && (d.arity >> 4) == kCountFromOperand && (d.arity & 15) == 1 &&
        d.operandCount == 1)
      table.of[opcode] = {kInstalledBuiltins[row.family], row.family, row.selector != 0 ? 'o' : 'i'};
  }
}

// Fills into `table` the type and shape tests whose answer is the same for
// every real double scalar, and `not`, `and` and `or`.
void InstallRealScalarPredicates(RealScalarPredicateTable& table) {
  const OpcodeDescriptor* const descriptors = OpcodeDescriptors();
  for (int opcode = 0; opcode < kCoreOpcodeCount; ++opcode) {
    const BuiltinOpcode& row = kBuiltinOpcodes.of[opcode];
    if (row.family == BuiltinFamily::and_ && descriptors[opcode].arity == kTwoInOneOut &&
        descriptors[opcode].operandCount == 0) {
      const RealScalarPredicate form{kInstalledBuiltins[row.family], row.family, 0};
      if (row.selector == '&') table.logicalAnd = form, table.andOpcode = opcode;
      if (row.selector == '|') table.logicalOr = form, table.orOpcode = opcode;
    }
    if (row.family == BuiltinFamily::true_) {
      const RealScalarPredicate form{kInstalledBuiltins[row.family], row.family, 0};
      if (row.selector == 't') table.logicalTrue = form, table.trueOpcode = opcode;
      if (row.selector == 'f') table.logicalFalse = form, table.falseOpcode = opcode;
    }
    if (descriptors[opcode].arity != kOneInOneOut || descriptors[opcode].operandCount != 0) continue;
    int answer = -1;
    switch (row.family) {
      // A double, 1 by 1: numeric, floating, a scalar, a vector, a row, a
      // column and a matrix.
      case BuiltinFamily::isnumeric:
      case BuiltinFamily::isfloat:
      case BuiltinFamily::isscalar:
      case BuiltinFamily::isvector: answer = 1; break;
      // Not empty, no text, logical, integer, list, cell or structure.
      case BuiltinFamily::isempty:
      case BuiltinFamily::ischar:
      case BuiltinFamily::islogical:
      case BuiltinFamily::isinteger:
      case BuiltinFamily::islist:
      case BuiltinFamily::isstruct: answer = 0; break;
      case BuiltinFamily::not_:
        if (row.selector == 1) {
          table.logicalNot = {kInstalledBuiltins[row.family], row.family, 0};
          table.notOpcode = opcode;
        }
        break;
      default: break;
    }
    if (answer >= 0) table.of[opcode] = {kInstalledBuiltins[row.family], row.family, static_cast<int8_t>(answer)};
  }
}

// Fills into `table` isnan, isinf and isfinite of one input and one output.
void InstallRealScalarTests(RealScalarTestTable& table) {
  const OpcodeDescriptor* const descriptors = OpcodeDescriptors();
  for (int opcode = 0; opcode < kCoreOpcodeCount; ++opcode) {
    const BuiltinOpcode& row = kBuiltinOpcodes.of[opcode];
    if (row.family != BuiltinFamily::isfinite || descriptors[opcode].arity != kOneInOneOut ||
        descriptors[opcode].operandCount != 0)
      continue;
    if (row.selector == 'n' || row.selector == 'i' || row.selector == 'f')
      table.of[opcode] = {kInstalledBuiltins[row.family], row.family, static_cast<char>(row.selector)};
  }
}

}  // namespace

void InstallBuiltinLibrary() {
  static const bool installed = [] {
    builtinFunctionTable = kInstalledBuiltins;
    InstallRealScalarKernels(realScalarKernels);
    InstallRealScalarBinaryKernels(realScalarBinaryKernels);
    InstallRealVectorReductions(realVectorReductions);
    InstallShapeQueries(shapeQueries);
    InstallFrameCounts(frameCounts);
    InstallRealScalarPredicates(realScalarPredicates);
    InstallRealScalarTests(realScalarTests);
    realJoin = {kInstalledBuiltins[BuiltinFamily::horzcat], BuiltinFamily::horzcat};
    InstallRangeSubscript(rangeSubscript);
    InstallRealTransposes(realTranspose, realConjugateTranspose);
    for (const uint32_t op : {OP_PLUS, OP_MINUS, OP_TIMES, OP_RDIVIDE, OP_MTIMES, OP_MRDIVIDE, OP_MLDIVIDE}) {
      const BuiltinFamily family = kBuiltinOpcodes.of[op].family;
      arrayArithmetic.of[op] = {kInstalledBuiltins[family], family};
    }
    // The program's static code is the host's to set, before or after.
    const int16_t* staticCode = vmServiceTable.staticCode;
    const int staticCodeWords = vmServiceTable.staticCodeWords;
    vmServiceTable = kInstalledServices;
    vmServiceTable.staticCode = staticCode;
    vmServiceTable.staticCodeWords = staticCodeWords;
    SetXmlClassKeyLookup(&CoreLibraryXmlClassKey);
    return true;
  }();
  (void)installed;
}

}  // namespace oxe
