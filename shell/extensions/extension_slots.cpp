// The slot interface: a protocol-2 library opened by path into one of 16
// slots, its functions called by name, and the slot closed again. Nothing
// is registered with the interpreter.
#include <dlfcn.h>

#include <cstring>

#include "engine/arguments/args.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "shell/extensions/extension_api.h"
#include "shell/extensions/extension_loader.h"

namespace oxe {
namespace {

constexpr int kLongestPath = 4096;

using InstallFn = int (*)(::ExtensionApi* api, ExtensionFunctionInfo** entries);
using ShutdownFn = void (*)(::ExtensionApi* api);

// The slot number of the value at `depth`: a real scalar naming a slot in use.
int SlotNumberArg(InterpContext* ctx, int depth, int* slot, bool inUse) {
  double x = 0;
  if (const int status = GetRealScalarArg(ctx, depth, &x)) return AsBuiltinStatus(status);
  // The caller works out inUse, as this function cannot see slots_. The range test is negated so
  // that NaN fails too, and it precedes the cast, which a huge number would overflow: 3 gives slot
  // 3, while 3.5 and 16 give kBadArg.
  if (!(x >= 0 && x < kExtensionSlots) || x != static_cast<int>(x) || !inUse) return kBadArg;
  *slot = static_cast<int>(x);
  return kOk;
}

}  // namespace

int ExtensionLoader::OpenExtensionSlot(InterpContext* ctx, int nargin, int) {
  if (nargin != 1) return kIncorrectNargin;
  int free = 0;
  while (free < kExtensionSlots && slots_[free].inUse) ++free;
  if (free == kExtensionSlots) return kTooManyOpenFiles;
  char path[kLongestPath];
  int length = 0;
  if (const int status = GetPathStringArg(ctx, 0, path, sizeof path, &length)) return AsBuiltinStatus(status);
  if (length == 0) return kBadArg;
  // RTLD_NOW makes a library with unresolved functions fail here instead of in a later call;
  // RTLD_LOCAL keeps its symbols from serving libraries opened afterwards.
  void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
  const auto install = handle != nullptr ? reinterpret_cast<InstallFn>(::dlsym(handle, "InstallFn")) : nullptr;
  if (install == nullptr) {
    if (handle != nullptr) ::dlclose(handle);
    return kReadWriteError;
  }
  Slot& slot = slots_[free];
  // The handle is stored at once, but inUse waits until the number is on the stack:
  // CloseExtensionSlot goes by the handle, so it can undo a failed push.
  slot = Slot{handle, nullptr, 0, false};
  ExtensionCall call;
  FillExtensionApi(ctx, &call);
  slot.count = install(&call.api, &slot.entries);
  // A library that reports an error or hands over no array still opens; with a count of 0, calls
  // by name end in kUndefinedFunction.
  if (slot.count < 0 || (slot.count > 0 && slot.entries == nullptr)) slot.count = 0;
  DeleteValues(ctx, 0, 1);
  const int status = PushRealScalar(ctx, free);
  if (status != kOk) {
    CloseExtensionSlot(ctx, free);
    return status;
  }
  slot.inUse = true;
  return kOk;
}

// The shutdown entry must run before dlclose, while the library's code is still mapped. A slot
// without a handle is left alone, so a second close does nothing.
void ExtensionLoader::CloseExtensionSlot(InterpContext* ctx, int number) {
  Slot& slot = slots_[number];
  if (slot.handle == nullptr) return;
  if (const auto shutdown = reinterpret_cast<ShutdownFn>(::dlsym(slot.handle, "ShutdownFn"))) {
    ExtensionCall call;
    FillExtensionApi(ctx, &call);
    shutdown(&call.api);
  }
  ::dlclose(slot.handle);
  slot = Slot{};
}

int ExtensionLoader::CloseExtensionSlotArg(InterpContext* ctx, int nargin, int) {
  if (nargin != 1) return kIncorrectNargin;
  double x = -1;
  if (const int status = GetRealScalarArg(ctx, 0, &x)) return AsBuiltinStatus(status);
  // Tested before the subscript: for -1, 16 or NaN the && below stops before slots_ is read.
  const bool named = x >= 0 && x < kExtensionSlots && x == static_cast<int>(x);
  int slot = 0;
  if (const int status = SlotNumberArg(ctx, 0, &slot, named && slots_[static_cast<int>(x)].inUse)) return status;
  DeleteValues(ctx, 0, 1);
  CloseExtensionSlot(ctx, slot);
  return kOk;
}

int ExtensionLoader::CallExtensionSlotFunction(InterpContext* ctx, int nargin, int nargout) {
  if (nargin < 2) return kIncorrectNargin;
  // The slot number lies deepest, then the name, then the inputs: with nargin 5 they are at depths
  // 4, 3 and 2 to 0.
  const int slotDepth = nargin - 1;
  const int nameDepth = nargin - 2;
  double x = -1;
  if (const int status = GetRealScalarArg(ctx, slotDepth, &x)) return AsBuiltinStatus(status);
  const bool named = x >= 0 && x < kExtensionSlots && x == static_cast<int>(x);
  int number = 0;
  if (const int status = SlotNumberArg(ctx, slotDepth, &number, named && slots_[static_cast<int>(x)].inUse))
    return status;
  char name[kRecordNameBytes];
  int length = 0;
  // One byte stays free for the NUL. A name too long for the buffer counts as an unknown function,
  // not as a bad argument.
  if (const int status = GetByteStringArg(ctx, nameDepth, name, sizeof name - 1, &length))
    return status == kObjectTooLarge ? kUndefinedFunction : AsBuiltinStatus(status);
  name[length] = '\0';
  const Slot& slot = slots_[number];
  const ExtensionFunctionInfo* entry = nullptr;
  for (int i = 0; i < slot.count && entry == nullptr; ++i)
    if (std::strncmp(slot.entries[i].name, name, kRecordNameBytes) == 0) entry = &slot.entries[i];
  if (entry == nullptr) return kUndefinedFunction;
  const int inputs = nargin - 2;
  if (inputs < entry->minInputs || inputs > entry->maxInputs) return kIncorrectNargin;
  // A negative count asks for one result or none: the result it may take
  // counts against the minimum.
  if ((nargout < 0 ? 1 : nargout) < entry->minOutputs) return kIncorrectNargout;
  // Removed from under the inputs once the checks have passed; with nargin 5 the top 3 values stay
  // as the function's arguments.
  DeleteValues(ctx, inputs, 2);
  return CallExtensionFunction(ctx, entry->function, inputs, nargout);
}

}  // namespace oxe
