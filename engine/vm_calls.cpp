/*
 * Builds the two function-pointer tables through which the virtual machine reaches the builtins
 * and the engine services. Two constexpr builders each start from an all-null table, store
 * function addresses in it and return it by value, and the results initialize two process-wide
 * globals at compile time. At run time callers fetch these globals through CoreBuiltins() and
 * VmServices() and call through the entries. Where a function's signature does not fit its entry,
 * or one entry must serve two functions, a captureless lambda stands between them.
 */
#include "engine/vm_calls.h"

#include "builtins/arithmetic.h"
#include "builtins/elementary.h"
#include "builtins/matrix_ops.h"
#include "builtins/concatenation.h"
#include "builtins/constructors.h"
#include "builtins/containers.h"
#include "builtins/flips.h"
#include "builtins/size_queries.h"
#include "builtins/random.h"
#include "builtins/reductions.h"
#include "builtins/relational.h"
#include "builtins/signal.h"
#include "builtins/reshaping.h"
#include "builtins/set_operations.h"
#include "builtins/sorting.h"
#include "builtins/string_builtins.h"
#include "builtins/transposition.h"
#include "builtins/types.h"
#include "builtins/unary.h"
#include "compiler/calls_by_name.h"
#include "compiler/eval.h"
#include "compiler/inline_functions.h"
#include "engine/class_builtins.h"
#include "engine/error_builtins.h"
#include "engine/extensions.h"
#include "engine/index_assign.h"
#include "engine/index_read.h"
#include "engine/references.h"
#include "engine/tasks.h"
#include "textio/descriptor_builtins.h"
#include "textio/fd.h"
#include "textio/dump.h"
#include "textio/scanf.h"
#include "textio/textio.h"

namespace oxe {
namespace {

// The builtins the engine calls by opcode; an entry left empty answers
// "Not supported".
constexpr CoreBuiltinFunctions BuiltTable() {
  // The empty braces set every pointer to null, which is the state the callers test for. Without
  // them an entry left out below would hold an indeterminate value, and the constant
  // initialization would be rejected.
  CoreBuiltinFunctions table{};
  // An address can be stored only if the function's parameter and return types match the entry's,
  // so the compiler checks the shape but not the meaning. Two functions of equal shape, such as
  // those for mtimes and mpower, can be exchanged without any error.
  table.plus = &PlusBuiltin;
  table.mtimes = &MtimesBuiltin;
  table.mrdivide = &MrdivideBuiltin;
  table.mldivide = &MldivideBuiltin;
  table.mpower = &MpowerBuiltin;
  table.inv = &InvBuiltin;
  table.det = &DetBuiltin;
  // Elementary, trigonometric and hyperbolic functions.
  table.abs = &AbsBuiltin;
  table.angle = &AngleBuiltin;
  table.sign = &SignBuiltin;
  table.fix = &FixBuiltin;
  table.roundn = &RoundnBuiltin;
  table.exp = &ExpBuiltin;
  table.reallog = &ReallogBuiltin;
  // A call converts its arguments implicitly, which storing an address cannot do, so the wrapper
  // can present the entry's int flag to SinBuiltin. Having no captures, it converts to a plain
  // function pointer.
  table.sin = [](InterpContext* ctx, char sel, int reciprocal) {
    return SinBuiltin(ctx, sel, reciprocal);
  };
  table.sinh = [](InterpContext* ctx, char sel, int reciprocal) {
    return SinhBuiltin(ctx, sel, reciprocal);
  };
  table.atan2 = &Atan2Builtin;
  // Comparisons and truth values.
  table.eq = &CompareBuiltin;
  table.and_ = &LogicalBuiltin;
  // An entry is often named after one member of its family while the function carries a name for
  // the whole: this one answers opcodes 293, 294 and 295, told apart by the letter.
  table.isfinite = &ElementTestBuiltin;
  table.same = &SameBuiltin;
  table.isequal = &IsequalBuiltin;
  // Class and shape tests, class conversions.
  table.ischar = &IscharBuiltin;
  table.islogical = &IslogicalBuiltin;
  table.isnumeric = &IsnumericBuiltin;
  table.isfloat = &IsfloatBuiltin;
  table.isinteger = &IsintegerBuiltin;
  table.isscalar = &IsscalarBuiltin;
  table.isvector = &ShapeTestBuiltin;
  table.double_ = &DoubleBuiltin;
  table.single = &SingleBuiltin;
  table.setstr = &CharBuiltin;
  table.not_ = &NotBuiltin;
  table.uplus = &UplusBuiltin;
  table.swapbytes = &SwapbytesBuiltin;
  table.cast = &CastBuiltin;
  table.disp = &DispBuiltin;
  table.rat = &RatBuiltin;
  table.format = &FormatBuiltin;
  table.sprintf = &SprintfBuiltin;
  table.fprintf = &FprintfBuiltin;
  table.variables = &VariablesBuiltin;
  // Formatted input and line reading.
  table.sscanf = &SscanfBuiltin;
  table.fscanf = &FscanfBuiltin;
  table.fgetl = &FgetlBuiltin;
  // Descriptor builtins.
  table.fread = &FreadBuiltin;
  table.fwrite = &FwriteBuiltin;
  table.fclose = &FcloseBuiltin;
  table.redirect = &RedirectBuiltin;
  table.fflush = &FflushBuiltin;
  table.fseek = &FseekBuiltin;
  table.ftell = &FtellBuiltin;
  table.feof = &FeofBuiltin;
  table.clc = &ClcBuiltin;
  // Constructors and constants.
  table.Inf = &ConstantBuiltin;
  table.eps = &EpsBuiltin;
  table.true_ = &TrueBuiltin;
  table.PushIntegerLiteral = &PushIntegerLiteral;
  table.PushRangeLiteral = &PushRangeLiteral;
  // One entry serves two functions, and the letter decides. Opcode 87 arrives as 'r' and goes to
  // RandBuiltin, 84 arrives as 'z' and goes to ZerosBuiltin. The letter is passed on unchanged, so
  // RandBuiltin still has to tell 'r' from 'n'.
  table.zeros = [](InterpContext* ctx, char sel, int n) {
    return sel == 'r' || sel == 'n' ? RandBuiltin(ctx, sel, n) : ZerosBuiltin(ctx, sel, n);
  };
  table.randi = &RandiBuiltin;
  table.magic = &MagicBuiltin;
  table.colon = &ColonBuiltin;
  table.complex = &ComplexBuiltin;
  table.imag = &ImagBuiltin;
  // Concatenation and list literals.
  table.horzcat = &HorzcatBuiltin;
  table.structmerge = &StructmergeBuiltin;
  // The entry and its function have different names; a search for the code behind
  // AssembleMatrixLiteral leads to MakeListLiteral.
  table.AssembleMatrixLiteral = &MakeListLiteral;
  table.JoinListWithValues = &JoinListWithValues;
  table.join = &JoinBuiltin;
  // Sizes and shapes.
  table.ndims = &NdimsBuiltin;
  table.size = &SizeBuiltin;
  table.length = &LengthBuiltin;
  table.isempty = &IsEmptyBuiltin;
  // Reductions, statistics, minimum and maximum, find.
  table.any = &AnyBuiltin;
  table.sum = &SumBuiltin;
  table.cumsum = &CumsumBuiltin;
  table.nnz = &NnzBuiltin;
  table.cov = &CovBuiltin;
  table.min = &MinBuiltin;
  table.find = &FindBuiltin;
  // Unary operators, convolution, polynomials and the filter.
  table.uminus = &UminusBuiltin;
  table.conj = &ConjBuiltin;
  table.conv = &ConvBuiltin;
  table.conv2 = &Conv2Builtin;
  table.deconv = &DeconvBuiltin;
  table.filter = &FilterBuiltin;
  table.addpol = &AddpolBuiltin;
  // Sorting, rearranging, reshaping, transposition and vector products.
  table.sort = &SortBuiltin;
  // Unique and set operations.
  table.unique = &UniqueBuiltin;
  // The set operations have no selector, so the entry alone decides which one runs.
  table.union_ = &UnionBuiltin;
  table.intersect = &IntersectBuiltin;
  table.setdiff = &SetdiffBuiltin;
  table.setxor = &SetxorBuiltin;
  table.ismember = &IsmemberBuiltin;
  // Lists, cells and structures.
  table.num2list = &Num2listBuiltin;
  table.num2cell = &Num2cellBuiltin;
  table.list2num = &List2numBuiltin;
  table.islist = &IslistBuiltin;
  table.replist = &ReplistBuiltin;
  table.struct_ = &StructBuiltin;
  table.structarray = &StructarrayBuiltin;
  table.struct2cell = &Struct2cellBuiltin;
  table.cell2struct = &Cell2structBuiltin;
  table.isstruct = &IsstructBuiltin;
  table.isfield = &IsfieldBuiltin;
  table.getfield = &GetfieldBuiltin;
  table.setfield = &SetfieldBuiltin;
  table.rmfield = &RmfieldBuiltin;
  table.fieldnames = &FieldnamesBuiltin;
  table.orderfields = &OrderfieldsBuiltin;
  table.fliplr = &FliplrBuiltin;
  table.flipud = &FlipudBuiltin;
  table.rot90 = &Rot90Builtin;
  table.tril = &TrilBuiltin;
  table.diag = &DiagBuiltin;
  table.diff = &DiffBuiltin;
  table.kron = &KronBuiltin;
  table.reshape = &ReshapeBuiltin;
  table.permute = &PermuteBuiltin;
  table.repmat = &RepmatBuiltin;
  table.ndgrid = &NdgridBuiltin;
  table.linspace = &LinspaceBuiltin;
  table.sub2ind = &Sub2indBuiltin;
  table.ind2sub = &Ind2subBuiltin;
  table.transpose = &TransposeBuiltin;
  table.ctranspose = &CtransposeBuiltin;
  table.trace = &TraceBuiltin;
  table.cross = &CrossBuiltin;
  table.dot = &DotBuiltin;
  // String builtins.
  table.isletter = &IsletterBuiltin;
  table.upper = &UpperBuiltin;
  table.strcmp = &StrcmpBuiltin;
  table.strfind = &StrfindBuiltin;
  table.strrep = &StrrepBuiltin;
  table.strmatch = &StrmatchBuiltin;
  table.deblank = &DeblankBuiltin;
  table.strtok = &StrtokBuiltin;
  // Calls of function values.
  table.feval = &FevalBuiltin;
  table.str2fun = &Str2funBuiltin;
  table.deal = &DealBuiltin;
  table.eval = &EvalBuiltin;
  table.fun2str = &Fun2strBuiltin;
  table.isfun = &IsfunBuiltin;
  // The entry type carries only ints, so the flags become bools here. The values (variable, 0, 1)
  // turn into showObjects false and pop true, and any nonzero int counts as true.
  table.DisplayNamedResult = [](InterpContext* ctx, int variable, int showObjects, int pop) {
    return DisplayNamedResult(ctx, variable, showObjects != 0, pop != 0);
  };
  return table;
}

// Fills the service table in the same way. staticCode and staticCodeWords are not assigned here,
// so they start as null and 0, meaning no compiled-in code until both are set.
constexpr VmServiceFunctions BuiltServices() {
  VmServiceFunctions table{};
  table.ErrorBuiltin = &ErrorBuiltin;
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
  table.subsref = &subsref;
  // Indexed assignment.
  table.StoreThroughReference = &StoreThroughReference;
  table.IndexedAssignThroughReference = &IndexedAssignThroughReference;
  table.subsasgn = &subsasgn;
  table.rethrow = &RethrowBuiltin;
  table.CallFunctionByName = &CallFunctionByName;
  table.CallFunctionById = &CallFunctionById;
  // CallCoreBuiltin uses this entry for opcodes 122 and 123 only when the instruction has an
  // input; the count for the running frame bypasses the table.
  table.PushFunctionArgCount = &PushFunctionArgCount;
  table.CallExtensionInstruction = &CallExtensionInstruction;
  table.CallFunctionValue = &CallFunctionValue;
  table.exist = &ExistBuiltin;
  table.inline_ = &InlineBuiltin;
  // Classes.
  table.DispatchToClassMethod = &DispatchToClassMethod;
  table.class_ = &ClassBuiltin;
  table.isobject = &IsObjectBuiltin;
  table.isa = &IsaBuiltin;
  table.superclasses = &SuperclassesBuiltin;
  table.methods = &MethodsBuiltin;
  table.superiorto = &SuperiortoBuiltin;
  // Same signature as superiorto above but the opposite relation, so the pairing of entry and
  // function needs care.
  table.inferiorto = &InferiortoBuiltin;
  table.isnull = &IsNullBuiltin;
  // Cooperative tasks.
  table.SwitchTask = &SwitchTask;
  table.EndTask = &EndTask;
  table.ChargeTaskTime = &ChargeTaskTime;
  // The entry reports its flag through a uint8_t pointer and the function through a bool pointer.
  // These are unrelated pointer types, so the value travels through a local variable.
  table.IoControlFd = [](InterpContext* ctx, int fd, int code, int value, int* result,
                        uint8_t* flag) {
    // Starts as false so that the caller's flag gets a defined 0 even if the call returns without
    // setting it.
    bool atEnd = false;
    // A null flag stays null for the inner function, which therefore sees whether the caller wants
    // the answer.
    const int status = IoControlFd(ctx, fd, code, value, result, flag ? &atEnd : nullptr);
    // The copy does not depend on the status, so a non-null flag is overwritten with 0 or 1 on
    // failure too.
    if (flag) *flag = atEnd;
    return status;
  };
  return table;
}

}  // namespace

// constinit guarantees that the table is complete before any dynamic initialization, so
// constructors of other globals may already call through it. It is not const, because entries can
// be replaced at run time; nothing synchronizes such a write with readers on other threads.
constinit CoreBuiltinFunctions coreBuiltinTable = BuiltTable();
constinit VmServiceFunctions vmServiceTable = BuiltServices();

}  // namespace oxe
