#include "framework/data/data_import.h"

#include <cstring>

#include "compiler/calls_by_name.h"
#include "compiler/compiler.h"
#include "engine/arguments/args.h"
#include "engine/errors/errors.h"
#include "engine/frames/frames.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"
#include "figures/plot_memory.h"
#include "framework/figure/figure_builtins.h"
#include "framework/figure/subplot_builtins.h"
#include "framework/framework_hooks.h"
#include "framework/instances/app_records.h"
#include "framework/instances/handler_runner.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/text_buffer.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/name_table.h"
#include "framework/variables/standard_variables.h"
#include "framework/variables/variable_store.h"

namespace oxe {
namespace {

// Room the generated text needs beyond the data text.
constexpr int64_t kDataFunctionReserve = 1024;
constexpr int kStandardValueCount = 12;

constexpr char kStandardOutputs[] =
    "_plots,_plotprops,_plot3d,_plotsync,_plotpos,_plotsize,_plotspring,_plotparam,_title,_version,_help,_winsize)=";
// Every output has a value before the data text runs. The layout text is
// a string whenever a text gives it (saved files always do): its default []
// tells "not given" from a layout without plots.
constexpr char kStandardDefaults[] =
    "_plots=[];_plotprops=[];_plot3d=[];_plotsync=[];_plotpos=[];_plotsize=[];_plotspring=[];_plotparam={};"
    "_title=[];_version=[];_help=[];_winsize=[]; ";
// What a variable the data text leaves alone returns.
constexpr char kUndefinedMark[] = "_undef";

int32_t NameFieldLength(const char* name) {
  int32_t n = 0;
  while (n < kNameBytes && name[n] != '\0') ++n;
  return n;
}

// Calls visit(variable ID, name, length) for each dumpable application
// variable in declaration order.
template <class Visit>
void ForEachDumpableVariable(FrameworkContext* ctx, int32_t instance, Visit visit) {
  int32_t variable = 0;
  for (int32_t index = 0; FindApplicationVariable(FrameworkVariableStore(ctx), instance, index, true, &variable) == 0;
       ++index) {
    const char* name = nullptr;
    if (GetNameById(FrameworkNameTable(ctx), variable, &name) != 0) continue;
    visit(variable, name, NameFieldLength(name));
  }
}

int32_t CountDumpableVariables(FrameworkContext* ctx, int32_t instance) {
  int32_t count = 0;
  ForEachDumpableVariable(ctx, instance, [&](int32_t, const char*, int32_t) { ++count; });
  return count;
}

void WriteDataFunction(FrameworkContext* ctx, int32_t instance, const char* text, int32_t length, TextBuffer& out) {
  out.Add("function (");
  ForEachDumpableVariable(ctx, instance, [&](int32_t, const char* name, int32_t n) {
    out.Add(name, n);
    out.Add(",");
  });
  out.Add(kStandardOutputs);
  out.Add("f; ");
  ForEachDumpableVariable(ctx, instance, [&](int32_t, const char* name, int32_t n) {
    out.Add(name, n);
    out.Add("='");
    out.Add(kUndefinedMark);
    out.Add("'; ");
  });
  out.Add(kStandardDefaults);
  out.Add(text, length);
}

bool IsUndefinedMark(InterpContext* ictx) {
  if (!IsString(ictx, 0)) return false;
  char text[sizeof kUndefinedMark];
  int length = 0;
  return GetByteStringArg(ictx, 0, text, sizeof text, &length) == kOk &&
         length == static_cast<int>(sizeof kUndefinedMark - 1) && std::memcmp(text, kUndefinedMark, sizeof kUndefinedMark - 1) == 0;
}

// What the text left alone: an empty value that is no string.
bool IsDefaultValue(InterpContext* ictx) {
  int numel = 0;
  return !IsString(ictx, 0) && GetArraySize(ictx, 0, nullptr, nullptr, &numel) == kOk && numel == 0;
}

using SetterFn = int (*)(InterpContext*, int, int, intptr_t);

// The standard values on top (_plots first, then _plotprops, _plot3d,
// _plotsync, _plotpos, _plotsize, _plotspring, _plotparam, _title,
// _version, _help, _winsize) go to their setters. The positions, springs
// and size come before the props: a change of the layout computes fixed
// limits again from what they show, which would move the limits given.
int ApplyStandardValues(FrameworkContext* ctx, InterpContext* ictx) {
  const intptr_t cookie = reinterpret_cast<intptr_t>(&ctx->figureCall);
  // A text that does not set the layout leaves the figure its plots:
  // clearing every subplot for nothing would leave it empty.
  if (IsDefaultValue(ictx))
    DeleteValues(ictx, 0, 1);
  else if (const int status = SubplotsBuiltin(ictx, 1, 0, cookie))
    return status;
  // _plotpos, _plotsize and _plotspring to the top, _plotpos first.
  RollValues(ictx, 6, 3);
  if (const int status = SubplotposBuiltin(ictx, 1, 0, cookie)) return status;
  ReverseValues(ictx, 2);
  if (const int status = SubplotspringBuiltin(ictx, 1, 0, cookie)) return status;
  if (const int status = SubplotsizeBuiltin(ictx, 1, 0, cookie)) return status;
  // _plotprops above _plot3d: the call wants them the other way round.
  ReverseValues(ictx, 2);
  if (const int status = SubplotpropsBuiltin(ictx, 2, 0, cookie)) return status;
  if (const int status = SubplotsyncBuiltin(ictx, 1, 0, cookie)) return status;
  if (const int status = SubplotparamBuiltin(ictx, 1, 0, cookie)) return status;
  // A text the data left alone: storing [] would make the title, version
  // and help variables of their own that the next save writes, and a data
  // file saved again would not read back the same.
  const SetterFn texts[] = {&VztitleBuiltin, &VzversionBuiltin, &VzhelpBuiltin};
  for (SetterFn setter : texts) {
    if (IsDefaultValue(ictx))
      DeleteValues(ictx, 0, 1);
    else if (const int status = setter(ictx, 1, 0, cookie))
      return status;
  }
  return VzwindowsizeBuiltin(ictx, 1, 0, cookie);
}

// The outputs on top, first output on top: the variables keep what the
// text did not assign, then the standard values go to their builtins.
int ApplyResults(FrameworkContext* ctx, int32_t instance) {
  InterpContext* ictx = FrameworkInterp(ctx);
  const int32_t count = CountDumpableVariables(ctx, instance);
  int status = kOk;
  for (int32_t k = 0; k < count && status == kOk; ++k) {
    int32_t variable = 0;
    if (!IsUndefinedMark(ictx) &&
        FindApplicationVariable(FrameworkVariableStore(ctx), instance, k, true, &variable) == kOk) {
      status = SetInstanceVariable(ctx, instance, 0, variable, 0);
      if (status == kOk) FindInstanceRecord(ctx, instance)->changeFlags |= kChangeVariables;
    }
    if (status == kOk) DeleteValues(ictx, 0, 1);
  }
  if (status != kOk) return status;
  SetCurrentFigureContext(ctx, instance, 1);
  status = ApplyStandardValues(ctx, ictx);
  SetCurrentFigureContext(ctx, -1, 0);
  return status;
}

int ImportThroughInputHandler(FrameworkContext** holder, int32_t instance, int32_t handler, const char* text,
                              int32_t length) {
  FrameworkContext* ctx = *holder;
  SetInputDataText(ctx, text, length);
  HandlerRun run;
  run.instance = instance;
  run.handler = handler;
  run.eventKind = kRecordInput;
  run.descriptor = ctx->inputDataFd;
  run.name = "input";
  // The text is handed again at every attempt: the caller grows and repeats.
  run.retry = false;
  const int status = RunHandler(holder, run);
  SetInputDataText(*holder, nullptr, 0);
  return status;
}

// Below this a data text is imported as it comes: growing for it first
// would cost more than a repeat.
constexpr int32_t kLeastSizedText = 65536;

// The room an import of `length` bytes of data text takes beyond what is
// free, from what compiling and running a text of assignments of numbers in
// the shortest exact text takes (per text byte: one byte of compiler
// records on the data stack, about 0.9 bytes of code, half a byte for the
// values in the heap and as much in the store, and for a long row, whose
// values all wait on the stacks, 0.7 bytes of type stack), with a quarter
// more. A text of other shape may still need a growth on the way.
FrameworkRoom ImportRoom(FrameworkContext* ctx, int32_t instance, int32_t length) {
  const InterpContext* ictx = FrameworkInterp(ctx);
  const int64_t text = length;
  const int64_t generated = text + kDataFunctionReserve +
                            int64_t{CountDumpableVariables(ctx, instance)} * (2 * kNameBytes + 16);
  FrameworkRoom room;
  room.records = generated - (int64_t{ctx->areaSize[2]} - int64_t{ctx->recordWords} * 4);
  room.type = text - 4 * (int64_t{ictx->typeCapacity} - ictx->typeTop);
  room.data = text + text / 4 - 8 * (int64_t{ictx->dataCapacity} - ictx->dataUsed);
  room.code = text + text / 4 - 2 * (int64_t{ictx->codeSize} - ictx->codeEnd) - ictx->identifierFill;
  room.heap = (text - 8 * int64_t{ictx->heapCells}) / 2;
  room.store = (text - int64_t{ctx->areaSize[4]}) / 2;
  return room;
}

}  // namespace

int BuildDataFunction(FrameworkContext* ctx, int32_t instance, int library, const char* name, const char* text,
                      int32_t length) {
  // After the last record, else the largest free run of plot memory.
  char* buffer = reinterpret_cast<char*>(AppRecordWords(ctx) + ctx->recordWords);
  int64_t capacity = int64_t{ctx->areaSize[2]} - int64_t{ctx->recordWords} * 4;
  if (capacity < int64_t{length} + kDataFunctionReserve) {
    double* pm = FrameworkPlotMemory(ctx);
    int32_t data = 0;
    int64_t bytes = 0;
    GetLargestFreePlotBlock(pm, &data, &bytes);
    // The records area is asked to grow: where the text goes first.
    if (bytes < int64_t{length} + kDataFunctionReserve) return kRecordsAreaTooSmall;
    buffer = reinterpret_cast<char*>(PlotSlot(pm, data));
    capacity = bytes;
  }
  TextBuffer out{buffer, capacity};
  WriteDataFunction(ctx, instance, text, length, out);
  if (out.overflow || out.length > INT32_MAX) return kRecordsAreaTooSmall;
  InterpContext* ictx = FrameworkInterp(ctx);
  const FunctionTableMark mark = MarkFunctionTable(ictx);
  const int status = DefineFunction(ictx, name, nullptr, library, out.bytes, static_cast<int>(out.length), 1, true);
  // A text that ends the function early or does not compile leaves nothing.
  if (status != kOk) RestoreFunctionTable(ictx, mark);
  return status;
}

int RunDataFunction(FrameworkContext** holder, int32_t instance, const char* name, bool remove) {
  FrameworkContext* ctx = *holder;
  InterpContext* ictx = FrameworkInterp(ctx);
  const int status = LookupFunction(ictx, name, nullptr, 0, false, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (status == kUndefinedFunction || status == kUndefinedFunOrVar) return kOk;
  if (status != kOk) return status;
  const int32_t outputs = CountDumpableVariables(ctx, instance) + kStandardValueCount;
  const int32_t base = ictx->typeTop;
  int run = kOk;
  {
    // The text may name the function it runs in: a call of itself, by
    // whatever way, finds nothing, or the import would recurse until the
    // block is at its largest.
    const int32_t closedBefore = ictx->closedFunction;
    ictx->closedFunction = FindFunctionEntry(ictx, name, -1, nullptr, 0, 0, false, nullptr);
    // Whatever the instance's own state: the text comes from outside.
    run = RunFunctionByName(ictx, name, 0, 0, outputs, true, true);
    while (run == kSuspended) {
      if (ctx->cancelPoll != nullptr && ctx->cancelPoll(ctx->cancelUser)) break;
      run = ExecuteBytecode(ictx, true);
    }
    if (run == kSuspended) {
      RecordErrorLocation(ictx, run, -1);
      PrintError(ictx, run, true);
    }
    if (run != kOk) UnwindFrames(ictx, 0);
    ictx->closedFunction = closedBefore;
  }
  if (remove) RemoveLastFunction(ictx);
  int result = run;
  if (result == kOk) result = ApplyResults(ctx, instance);
  // What a failure left of the outputs goes.
  if (ictx->typeTop > base) DeleteValues(ictx, 0, (ictx->typeTop - base) / kEntryWords);
  return result;
}

int ImportDataText(FrameworkContext** holder, int32_t instance, const char* text, int32_t length) {
  FrameworkContext* ctx = *holder;
  int32_t input = -1;
  if (NextAppRecordOfKind(ctx, instance, &input, kRecordInput) == 0) {
    int32_t header = 0;
    if (const int status = FindInstanceHeaderRecord(ctx, instance, &header)) return status;
    return ImportThroughInputHandler(holder, instance, input + 2 - header, text, length);
  }
  InterpContext* ictx = FrameworkInterp(ctx);
  const FunctionTableMark mark = MarkFunctionTable(ictx);
  int status = BuildDataFunction(ctx, instance, 0, kDataFunctionName, text, length);
  if (status == kOk) status = RunDataFunction(holder, instance, kDataFunctionName, true);
  // The function goes on every path, also when something after its
  // definition failed.
  RestoreFunctionTable(FrameworkInterp(*holder), mark);
  return status;
}

int ImportInstanceData(FrameworkContext** holder, int32_t instance) {
  for (bool sized = false;; sized = true) {
    FrameworkContext* ctx = *holder;
    int32_t p = -1;
    if (NextAppRecordOfKind(ctx, instance, &p, kRecordData) != 0) return kOk;
    TextPart part{};
    if (!ReadTextPart(AppRecordWords(ctx) + p, AppRecordSizeAt(ctx, p), 2, &part)) return kOk;
    // A large text gets its room first: compiling it again after every
    // growth on the way would cost several times the import.
    int32_t input = -1;
    if (!sized && part.length >= kLeastSizedText && NextAppRecordOfKind(ctx, instance, &input, kRecordInput) != 0 &&
        GrowFrameworkMemoryFor(holder, ImportRoom(ctx, instance, part.length)))
      continue;
    const int status = ImportDataText(holder, instance, part.text, part.length);
    // Results are applied after the whole run: a repeat after growth is safe.
    if (!IsFrameworkMemoryStatus(status) || !GrowFrameworkMemory(holder, status)) return status;
  }
}

}  // namespace oxe
