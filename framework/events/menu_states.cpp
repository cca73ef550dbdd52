/*
 * Works out which menu, import and export items are enabled or checked, by calling the
 * application's "_menuFlags" function and storing its three outputs in the instance record.
 * UpdateMenuStates answers from the stored states and has them recomputed when the variables
 * changed or the caller's key differs. RunMenuFlags leaves the three outputs on the interpreter's
 * stack, menu flags on top, and its caller must remove them. Flags belong to records by their
 * order within a kind, so storing and looking up must count records alike. Handlers that use
 * `_param` count as disabled unless one subplot is selected.
 */
#include "framework/events/menu_states.h"

#include <cstring>

#include "compiler/calls_by_name.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/extensions/extensions.h"
#include "engine/frames/frames.h"
#include "engine/code/opcodes.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/images/value_image.h"
#include "engine/values/text_args.h"
#include "framework/data/exchange_text.h"
#include "framework/events/menu_walk.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/subplot_layout.h"
#include "framework/figure/view_selection.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/standard_variable_builtins.h"
#include "framework/status.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/standard_variable_builtins.h"
#include "framework/variables/standard_variables.h"
#include "framework/variables/variable_store.h"

namespace oxe {
namespace {

constexpr char kMenuFlagsFunction[] = "_menuFlags";
// Capacity of each of the three state arrays in the instance record. The walks that fill them stop
// there.
constexpr int32_t kStoredStates = 64;
// Flags read per kind: two per stored menu state, and enough import
// records for 64 slots of alternatives.
constexpr int32_t kMostFlags = 1024;

// The flag output on top as truth bytes, in its storage order.
struct FlagBytes {
  // Bytes from count on are not set and may be left over from an output read before, so read them
  // through FlagAt.
  uint8_t bytes[kMostFlags];
  int32_t count = 0;  // elements of the output, read or not
};

// Removes the value only on success. After false it is still on the stack, converted or not, and
// the caller has to delete it together with the outputs below it.
bool ReadFlagsOnTop(FrameworkContext* ctx, FlagBytes* out) {
  InterpContext* ictx = FrameworkInterp(ctx);
  if (ConvertArgToLogical(ictx, 0) != 0) return false;
  int ndims = 0, numel = 0, size = 0;
  int32_t dims[16] = {};
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  if (GetIntegerArrayArg(ictx, 0, &ndims, dims, &numel, &size, &isUnsigned, &elements) != 0 || size != 1)
    return false;
  // At most 1024 elements are copied, but count keeps the full number. The copy must come before
  // DeleteValues, which gives up the array that elements points into.
  const int32_t n = numel < kMostFlags ? numel : kMostFlags;
  if (n > 0) std::memcpy(out->bytes, elements, static_cast<size_t>(n));
  out->count = numel;
  DeleteValues(ictx, 0, 1);
  return true;
}

// A flag that is absent or was not read counts as 0, which means disabled and unchecked.
uint8_t FlagAt(const FlagBytes& flags, int64_t k) { return k < kMostFlags && k < flags.count ? flags.bytes[k] : 0; }

// The handler of the record at absolute p uses `_param`.
bool RecordUsesParam(FrameworkContext* ctx, int32_t p, int32_t size) {
  HandlerPayload handler{};
  return ReadRecordHandler(AppRecordWords(ctx) + p, size, &handler) && HandlerUsesParam(ctx, handler);
}

// Menu item k takes elements 2k (enabled) and 2k + 1 (checked): the rows
// of "_menuFlags"'s two-column output, stored row by row.
void StoreMenuStates(FrameworkContext* ctx, int32_t id, int32_t header, const FlagBytes& flags, bool single) {
  // Only complete pairs count: 7 flags describe 3 items, and the third takes flags 4 and 5. Items
  // beyond them keep the state they had, because the walk stops before writing.
  const int64_t items = flags.count / 2;
  int32_t k = 0;
  ForEachInstanceRecord(ctx, header, [&](int32_t p, int32_t kind, int32_t size) {
    if (kind != kRecordMenu) return true;
    if (k >= kStoredStates || k >= items) return false;
    uint8_t enabled = FlagAt(flags, 2 * int64_t{k});
    uint8_t checked = FlagAt(flags, 2 * int64_t{k} + 1);
    // Without a single selected subplot `_param` has no one value, so the item is neither enabled
    // nor checked, whatever the function answered.
    if (!single && RecordUsesParam(ctx, p, size)) enabled = checked = 0;
    FindInstanceRecord(ctx, id)->menuStates[k] = static_cast<uint8_t>((enabled ? kItemEnabled : 0) |
                                                                      (checked ? kItemChecked : 0));
    ++k;
    return true;
  });
}

bool HasEmptyImportType(FrameworkContext* ctx, int32_t p, int32_t size) {
  TextPart part{};
  return ReadTextPart(AppRecordWords(ctx) + p, size, 4, &part) && part.length == 0;
}

// A typed import record (or the first) takes the next slot; one without a
// type is an alternative whose flag joins the slot before it.
void StoreImportStates(FrameworkContext* ctx, int32_t id, int32_t header, const FlagBytes& flags, bool single) {
  // k counts records and slot counts typed items. For a typed record, an untyped one and another
  // typed one with the flags 0, 1, 0, slot 0 becomes enabled through its alternative and slot 1
  // stays disabled.
  int32_t k = 0, slot = -1;
  ForEachInstanceRecord(ctx, header, [&](int32_t p, int32_t kind, int32_t size) {
    if (kind != kRecordImport) return true;
    const bool alternative = slot >= 0 && HasEmptyImportType(ctx, p, size);
    if (!alternative) ++slot;
    if (slot >= kStoredStates) return false;
    uint8_t enabled = k < flags.count ? FlagAt(flags, k) : 0;
    if (enabled && !single && RecordUsesParam(ctx, p, size)) enabled = 0;
    uint8_t& state = FindInstanceRecord(ctx, id)->importStates[slot];
    // A typed record starts its slot afresh, which discards the state of the previous computation;
    // an alternative only adds to what this pass has stored.
    state = static_cast<uint8_t>((alternative ? state : 0) | (enabled ? kItemEnabled : 0));
    ++k;
    return true;
  });
}

// Each export record has one flag and one state, with no alternatives. Unlike menu items, exports
// without a flag are stored as disabled.
void StoreExportStates(FrameworkContext* ctx, int32_t id, int32_t header, const FlagBytes& flags, bool single) {
  int32_t k = 0;
  ForEachInstanceRecord(ctx, header, [&](int32_t p, int32_t kind, int32_t size) {
    if (kind != kRecordExport) return true;
    if (k >= kStoredStates) return false;
    uint8_t enabled = FlagAt(flags, k);
    if (enabled && !single && RecordUsesParam(ctx, p, size)) enabled = 0;
    FindInstanceRecord(ctx, id)->exportStates[k] = enabled ? kItemEnabled : 0;
    ++k;
    return true;
  });
}

// False when "_menuFlags" failed: the stored states stay as they are.
bool RecomputeStates(FrameworkContext* ctx, int32_t id, int32_t key, const char* data, int32_t length) {
  InterpContext* ictx = FrameworkInterp(ctx);
  if (RunMenuFlags(ctx, id, data, length) != 0) return false;
  int32_t header = 0;
  FindInstanceHeaderRecord(ctx, id, &header);
  const bool single = GetSelectedSubplot(ctx, id) >= 0;
  // Outputs that are no truth arrays end the recomputation there; the
  // states stored before stay.
  using StoreStates = void (*)(FrameworkContext*, int32_t, int32_t, const FlagBytes&, bool);
  // The order follows the stack: each successful read removes the top output and uncovers the next
  // one.
  const StoreStates stores[3] = {&StoreMenuStates, &StoreImportStates, &StoreExportStates};
  FlagBytes flags;
  for (int k = 0; k < 3; ++k) {
    if (!ReadFlagsOnTop(ctx, &flags)) {
      // 3 - k outputs are left, the unreadable one included: a bad import output at k = 1 removes
      // two. The return skips the lines that mark the states as current, so the next query
      // computes them again.
      DeleteValues(ictx, 0, 3 - k);
      return true;
    }
    stores[k](ctx, id, header, flags, single);
  }
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  // Set only after all three kinds were stored. From now on the same key is answered from the
  // record until the variables change.
  record->changeFlags &= ~kChangeVariables;
  record->menuStateKey = key;
  return true;
}

// The stored state of the item, counted among the records of its kind as
// "_menuFlags" counts them: every language's.
uint8_t StoredState(FrameworkContext* ctx, int32_t id, int32_t item) {
  // An item that cannot be found, or whose record is of no kind with states, is reported as
  // enabled.
  int32_t header = 0;
  if (FindInstanceHeaderRecord(ctx, id, &header) != 0) return kItemEnabled;
  const int64_t wanted = int64_t{header} + item;
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  int32_t menus = 0, slot = -1, exports = 0;
  uint8_t state = kItemEnabled;
  ForEachInstanceRecord(ctx, header, [&](int32_t p, int32_t kind, int32_t size) {
    if (p > wanted) return false;
    int32_t index = -1;
    const uint8_t* states = nullptr;
    if (kind == kRecordMenu) {
      index = menus++;
      states = record->menuStates;
    } else if (kind == kRecordImport) {
      // The same slot rule as in StoreImportStates. If one of them changed alone, items would be
      // given the state of a neighbour.
      if (slot < 0 || !HasEmptyImportType(ctx, p, size)) ++slot;
      index = slot;
      states = record->importStates;
    } else if (kind == kRecordExport) {
      index = exports++;
      states = record->exportStates;
    }
    if (p == wanted && states != nullptr) {
      // Only 64 states are kept per kind: the items after them stay enabled.
      state = index < kStoredStates ? states[index] : kItemEnabled;
      return false;
    }
    return true;
  });
  return state;
}

}  // namespace

// Calls "_menuFlags" with the instance's variables, the offered data and the selected subplot's
// parameter, and asks for three outputs. On success these stay on the stack; on failure the stack
// and the frames are back where they were. The execution position is restored either way, so this
// may be called while other code is waiting.
int RunMenuFlags(FrameworkContext* ctx, int32_t id, const char* data, int32_t length) {
  InterpContext* ictx = FrameworkInterp(ctx);
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  const bool sandboxed = record->sandbox != 0;
  const int library = GetInstanceLibraryIndex(ctx, id);
  int index = -1;
  int32_t classKey = 0;
  int opcode = 0;
  if (ResolveFunctionName(ictx, kMenuFlagsFunction, library, -1, 3, &index, &classKey, nullptr, &opcode,
                          nullptr) != 0 ||
      index < 0)
    return kUndefinedFunction;

  // Marks the stack before the first input is pushed, so a failure halfway through the inputs
  // removes those already there.
  const StackMark mark(ictx);
  int32_t segment = 0, offset = 0;
  GetExecPosition(ictx, &segment, &offset);
  const int callerFrame = ictx->currentFrame;
  SetCurrentFigureContext(ctx, id, 1);
  int status = 0;
  int32_t inputs = 0;
  // Goes through the store by index until it has no further variable. Variables up to
  // kDataPathVariable are left out, and inputs counts only the values actually pushed.
  for (int32_t k = 0; status == 0; ++k) {
    int32_t variable = 0;
    if (GetStoreVariableId(FrameworkVariableStore(ctx), id, k, false, &variable) != 0) break;
    if (variable <= kDataPathVariable) continue;
    status = PushInstanceVariable(ctx, id, 0, variable);
    if (status == 0) ++inputs;
  }
  if (status == 0) {
    // Without data an empty text takes its place, so that the subplot parameter after it keeps its
    // position among the inputs.
    status = data != nullptr ? PushExchangeData(ictx, kExchangeTypeRequest, data, length)
                             : PushByteString(ictx, 0, "");
    if (status == 0) ++inputs;
  }
  if (status == 0) {
    status = GetSubplotParameter(ctx, id, GetSelectedSubplot(ctx, id), false);
    if (status == 0) ++inputs;
  }
  if (status == 0) status = RunFunctionByName(ictx, kMenuFlagsFunction, library, inputs, 3, sandboxed, false);
  // Reset on success and on failure alike, or later code would still run with this instance as its
  // current figure.
  SetCurrentFigureContext(ctx, -1, 0);
  if (status != 0) {
    // Only the frames of this run go; a command line waiting below keeps its own.
    while (ictx->currentFrame > callerFrame) {
      const int frame = ictx->currentFrame;
      AbortCall(ictx);
      // Stops when AbortCall did not lower the frame, which would otherwise repeat forever.
      if (ictx->currentFrame == frame) break;
    }
    mark.Restore(ictx);
  }
  SetExecPosition(ictx, segment, offset);
  return status;
}

// Stores the total number of elements in *count even when capacity is smaller, so callers must
// check an index against both. When false is returned, the value is still on the stack.
bool PopFlagBytes(FrameworkContext* ctx, uint8_t* flags, int32_t capacity, int32_t* count) {
  FlagBytes read;
  if (!ReadFlagsOnTop(ctx, &read)) return false;
  const int32_t n = read.count < capacity ? read.count : capacity;
  const int32_t copied = n < kMostFlags ? n : kMostFlags;
  if (copied > 0) std::memcpy(flags, read.bytes, static_cast<size_t>(copied));
  // Clears the part between the 1024 bytes that can be read and a larger capacity, so no byte
  // below both capacity and *count is left unset.
  if (n > copied) std::memset(flags + copied, 0, static_cast<size_t>(n - copied));
  *count = read.count;
  return true;
}

uint8_t UpdateMenuStates(FrameworkContext* ctx, int32_t id, int32_t item, int32_t key, const char* data,
                         int32_t length) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kItemEnabled;
  // Language items need no flags: they are all enabled, and the current language is checked.
  if (IsRecordOfKindAt(ctx, id, item, kRecordBeginLanguage))
    return record->currentLanguage == item ? kItemEnabled | kItemChecked : kItemEnabled;
  // Only the key is compared, not the data. A caller that offers other data must pass another key,
  // or it gets the states computed for the earlier data.
  if ((record->changeFlags & kChangeVariables) || key != record->menuStateKey)
    if (!RecomputeStates(ctx, id, key, data, length)) return kItemEnabled;
  return StoredState(ctx, id, item);
}

bool HandlerUsesParam(FrameworkContext* ctx, const HandlerPayload& handler) {
  // The declared outputs and inputs are checked first, as they need no look at the code.
  for (int32_t k = 0; k < handler.outputs; ++k)
    if (handler.outputIds()[k] == kParamId) return true;
  for (int32_t k = 0; k < handler.inputs; ++k)
    if (handler.inputIds()[k] == kParamId) return true;
  // The code's calls of the `_param` builtin, found by walking its
  // instructions within the code's own words.
  InterpContext* ictx = FrameworkInterp(ctx);
  const StackMark mark(ictx);
  if (PushValueCopy(ictx, GetHandlerCode(handler.words)) != 0) return false;
  uint16_t* code = nullptr;
  bool found = false;
  if (GetInlineFunctionArg(ictx, 0, &code, nullptr, nullptr, nullptr) == 0) {
    int16_t words = 0;
    // The length of the code, in 16-bit words, is stored in the two bytes before its first
    // instruction. A negative length is treated as empty code.
    std::memcpy(&words, reinterpret_cast<const char*>(code) - 2, 2);
    const auto* ip = reinterpret_cast<const int16_t*>(code);
    const int16_t* end = ip + (words > 0 ? words : 0);
    // Compared by function address, so the builtin is recognised whatever index its extension
    // table has.
    const ExtFn param = &EventVariableBuiltin<kParamId>;
    while (!found && ip < end) {
      // Read as unsigned: a word with its top bit set would otherwise be negative and never reach
      // kFirstExtensionOpcode.
      const int opcode = static_cast<uint16_t>(*ip);
      if (opcode >= kFirstExtensionOpcode) {
        const ExtFunctionRecord* called = GetExtensionRecordByIndex(ictx, opcode - kFirstExtensionOpcode);
        found = called != nullptr && called->function == param;
      }
      const int length = GetInstructionLength(ip);
      // An instruction without a length, or one that runs past the end, stops the walk, so it
      // neither loops forever nor reads beyond the code.
      if (length <= 0 || length > end - ip) break;
      ip += length;
    }
  }
  mark.Restore(ictx);
  return found;
}

// item is relative to the header, while the record functions take absolute positions, hence the
// sum. An item of another kind answers false before the header is needed.
bool MenuItemUsesParam(FrameworkContext* ctx, int32_t id, char kind, int32_t item) {
  if (!IsRecordOfKindAt(ctx, id, item, MenuItemRecordKind(kind))) return false;
  int32_t header = 0;
  FindInstanceHeaderRecord(ctx, id, &header);
  const int32_t p = header + item;
  return RecordUsesParam(ctx, p, AppRecordSizeAt(ctx, p));
}

// Moves *position on to the next real item, passing over separators and the headings of menus and
// submenus. False also means that no item is left, so the result alone does not show the end of
// the menu.
bool NextItemUsesParam(FrameworkContext* ctx, int32_t id, char kind, int32_t* position) {
  for (;;) {
    MenuWalkStep step;
    if (NextMenuItem(ctx, id, kind, position, &step, false, false) != 0) return false;
    if (step.title != nullptr && !step.menu && !step.submenu) return MenuItemUsesParam(ctx, id, kind, *position);
  }
}

bool IsUserInterfaceOptionEnabled(FrameworkContext* ctx, int32_t id, int32_t option) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return false;
  const int32_t bits = record->userInterfaceOptions;
  // A set bit switches its options off, so with no bits set each known option is enabled.
  auto clear = [bits](int32_t mask) { return (bits & mask) == 0; };
  switch (option) {
    case 1: case 2: case 3: case 5: case 6: return clear(0x20);
    case 4: return clear(0x02);
    case 7: return clear(0x01);
    case 8: return clear(0x10);
    // Disabled only when both bits are set: 0x10 alone leaves option 9 enabled through the second
    // test, while 0x11 disables it.
    case 9: return clear(0x10) || clear(0x01);
    case 10: return clear(0x08);
    case 11: return clear(0x40);
    case 12: return clear(0x80);
    default: return false;
  }
}

uint8_t GetPlotMenuState(FrameworkContext* ctx, int32_t id, int32_t plot) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return 0;
  int32_t rows = 0, columns = 0;
  GetSubplotGrid(ctx, id, &rows, &columns);
  bool anchored = false, proportional = false;
  const bool free = GetFreeLayoutState(ctx, id, &anchored, &proportional);
  const bool anySelected = record->selection != 0;
  // Choosing a plot needs a place for it: a selected subplot, the only subplot of a 1 x 1 grid, or
  // room for one more in a free layout. A fixed 2 x 2 grid with nothing selected offers no plot.
  const bool enabled = anySelected || (rows == 1 && columns == 1) ||
                       (free && int64_t{rows} * columns < kInstanceSubplots && plot != kUnknownPlot);
  const uint8_t state = enabled ? kItemEnabled : 0;
  // With nothing selected in a free layout, no subplot is there to compare with, so no plot is
  // checked.
  if (free && !anySelected) return state;
  // The check mark needs a single selected subplot; with several selected none is shown, even if
  // they all show this plot.
  if (GetSelectedSubplot(ctx, id) >= 0 && GetSubplotPlot(ctx, id, -1, -1) == plot)
    return static_cast<uint8_t>(state | kItemChecked);
  return state;
}

}  // namespace oxe
