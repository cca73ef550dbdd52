/*
 * Owns the memory block a framework lives in and passes the host's calls on to that framework.
 * EngineHostBase allocates the block through a BlockMemory table, initialises the framework and
 * installs callbacks that carry the host as their user pointer, so the object must not move. When
 * the framework needs room, GrowEngineMemory resizes the block through the same table and records
 * its new address and size. EngineHost adds thin forwarding methods, which fall back to a neutral
 * answer or the start-up status when there is no framework.
 */
#include "shell/host/engine_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/figure/figure_command_line.h"
#include "framework/figure/figure_commands.h"
#include "framework/figure/figure_painting.h"
#include "framework/framework_context.h"
#include "framework/framework_hooks.h"
#include "framework/events/idle_handler.h"
#include "framework/host_interface.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/instances/instance_texts.h"
#include "framework/events/key_events.h"
#include "framework/events/mouse_events.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/redraw.h"
#include "framework/status.h"
#include "framework/figure/subplot_layout.h"
#include "framework/variables/undo_redo.h"
#include "framework/figure/view_selection.h"
#include "library/builtin_library.h"
#include "library/framework_main_table.h"
#include "shell/host/mapped_block.h"

namespace oxe {
namespace {

// The framework lays its areas out in 16-byte steps.
size_t Rounded(size_t bytes) { return (bytes + 15) & ~size_t{15}; }

// calloc's blocks are 16-byte aligned and zeroed; the moving memory of the
// stress mode takes its fresh blocks from it.
void* AllocateZeroed(size_t bytes) { return std::calloc(1, Rounded(bytes)); }

// The heap memory is a mapping of its own: the system hands its pages over
// zeroed on first touch, so neither the first block nor the room a growth
// adds is written before the engine uses it, and a growth remaps the pages
// instead of copying them. The mapping's size sits in front of the block,
// which keeps the framework's 16-byte steps.
constexpr size_t kMappingPrefix = 64;

// The size has to be stored with the mapping because release is given nothing but the block's
// address, while unmapping needs the length.
int64_t& MappedBytes(char* mapping) { return *reinterpret_cast<int64_t*>(mapping); }
// Valid only for blocks that AllocateMapped or ResizeMapped returned; any other pointer has no
// prefix in front of it.
char* MappingOf(void* block) { return static_cast<char*>(block) - kMappingPrefix; }

void* AllocateMapped(size_t bytes) {
  // The stored length includes the prefix: a request of 100 bytes is rounded to 112 and mapped as
  // 176.
  const int64_t mapped = static_cast<int64_t>(kMappingPrefix + Rounded(bytes));
  char* mapping = MapBlock(mapped);
  if (mapping == nullptr) return nullptr;
  MappedBytes(mapping) = mapped;
  return mapping + kMappingPrefix;
}

// The old size parameter is unused because the prefix already holds the exact mapped length,
// rounding included.
void* ResizeMapped(void* block, size_t, size_t newBytes) {
  char* mapping = MappingOf(block);
  const int64_t mapped = static_cast<int64_t>(kMappingPrefix + Rounded(newBytes));
  char* moved = RemapBlock(mapping, MappedBytes(mapping), mapped);
  // On null the caller goes on using the old block, so RemapBlock has to leave that one mapped
  // when it fails.
  if (moved == nullptr) return nullptr;
  // The prefix moved along with the pages and still holds the old length. It must be renewed, or
  // the next resize or release would work with the wrong size.
  MappedBytes(moved) = mapped;
  return moved + kMappingPrefix;
}

void ReleaseMapped(void* block) {
  // Null is caught first, because subtracting the prefix from it would give a meaningless address
  // to read the size from.
  if (block == nullptr) return;
  char* mapping = MappingOf(block);
  UnmapBlock(mapping, MappedBytes(mapping));
}

// A new block is allocated while the old one still exists, so the address changes on every resize.
// If the allocation fails the old block is left as it was.
void* ResizeByMoving(void* block, size_t oldBytes, size_t newBytes) {
  void* moved = AllocateZeroed(newBytes);
  if (moved == nullptr) return nullptr;
  // The smaller size bounds the copy, so shrinking works too; when growing, the rest is already
  // zero from calloc.
  std::memcpy(moved, block, std::min(oldBytes, newBytes));
  std::free(block);
  return moved;
}

// The three functions of a table belong together: a mapped block given to free, or a calloc block
// given to ReleaseMapped, would be taken for something it is not.
const BlockMemory kHeapMemory{&AllocateMapped, &ResizeMapped, &ReleaseMapped};
const BlockMemory kMovingMemory{&AllocateZeroed, &ResizeByMoving, &std::free};

}  // namespace

// Both tables have static storage, so a host can keep a plain pointer to one for its whole life.
const BlockMemory& HeapBlockMemory() { return kHeapMemory; }
const BlockMemory& MovingBlockMemory() { return kMovingMemory; }

// Failure is not thrown but left in initStatus_, so whoever constructs a host has to look at the
// status before relying on it.
EngineHostBase::EngineHostBase(int64_t memMin, int64_t memMax, const EngineHostSettings& settings)
    : blockSize_(memMin),
      memMax_(memMax),
      singleInstance_(settings.singleInstance),
      memory_(settings.memory != nullptr ? settings.memory : &HeapBlockMemory()) {
  InstallBuiltinLibrary();
  // Halving stops where no framework could live in the block: that request
  // is refused as too small instead of halving for ever.
  while (blockSize_ >= kSmallestBlockRequest) {
    // If 64 MiB cannot be had, 32 and then 16 are tried. blockSize_ is halved along with the
    // request, so it ends up as the size really obtained.
    block_ = memory_->allocate(static_cast<size_t>(blockSize_));
    if (block_ != nullptr) break;
    blockSize_ /= 2;
  }
  const ExtFunctionRecord* mainTable = settings.mainTable != nullptr ? settings.mainTable : FrameworkMainTable();
  // A null block means either that every attempt failed or that memMin was below
  // kSmallestBlockRequest and the loop never ran; both give the same status.
  initStatus_ = block_ == nullptr ? kTooSmallFrameworkBlock
                                  : InitFramework(&handle_, block_, blockSize_, copyTables_, singleInstance_,
                                                  charsetName_, lineEndMode_, mainTable);
  // The block is released here and its pointer cleared, so that the destructor does not release it
  // a second time. No callback is installed on this path.
  if (initStatus_ != 0) {
    if (block_ != nullptr) memory_->release(block_);
    block_ = nullptr;
    handle_ = nullptr;
    return;
  }
  SetMemoryGrowthCallback(handle_, &GrowEngineMemory, this);
  // A large value stored in a variable leaves the data stack page by page.
  SetRoomReleaseCallback(FrameworkInterp(handle_), [](void* start, int64_t bytes, void*) { ReleasePages(start, bytes); },
                         nullptr);
  SetInputCallback(handle_, &ForwardInputPrompt, this);
  SetBusyCallback(handle_, &ForwardBusyState, this);
}

EngineHostBase::~EngineHostBase() {
  if (block_ != nullptr) memory_->release(block_);
}

bool EngineHostBase::PromptInput(InterpContext*, const void*) { return false; }
void EngineHostBase::ShowBusy(bool, double) {}

bool EngineHostBase::GrowEngineMemory(void** block, int64_t* size, void* host) {
  auto* self = static_cast<EngineHostBase*>(host);
  // At or above the limit the growth is refused before the step is computed, which also covers a
  // memMin larger than memMax.
  if (*size >= self->memMax_) {
    ++self->refusals_;
    return false;
  }
  // In 64 bits: 1.5 times a block near 2 GiB does not fit 32. A request of
  // known size gets its room, and an eighth more, so that small requests in
  // a row still grow the block geometrically.
  const int64_t asked = FrameworkBlockWanted(static_cast<const FrameworkContext*>(*block));
  // In a block of 64 MiB, a wish for 65 gives 72 and a wish for 100 gives 100; without a known
  // wish the step is 96.
  const int64_t step = asked > 0 ? std::max(asked, *size + *size / 8) : *size + *size / 2;
  // The limit can cut the step below what was asked. The growth still succeeds, and the next call
  // is refused because the size has then reached memMax_.
  const int64_t wanted = std::min(step, self->memMax_);
  void* moved = self->memory_->resize(*block, static_cast<size_t>(*size), static_cast<size_t>(wanted));
  // Nothing has been recorded yet, so the host and the framework both keep the old block and size.
  if (moved == nullptr) {
    ++self->refusals_;
    return false;
  }
  // The framework's copies and the host's are set together; the destructor releases block_, so it
  // must never hold the address from before the resize.
  self->block_ = *block = moved;
  self->blockSize_ = *size = wanted;
  ++self->growths_;
  return true;
}

// The framework calls a plain function with a user pointer; this turns the pointer back into the
// host whose address the constructor registered.
bool EngineHostBase::ForwardInputPrompt(InterpContext* ictx, const void* dialog, void* host) {
  return static_cast<EngineHostBase*>(host)->PromptInput(ictx, dialog);
}

void EngineHostBase::ForwardBusyState(int32_t on, double elapsed, void* host) {
  static_cast<EngineHostBase*>(host)->ShowBusy(on != 0, elapsed);
}

EngineHost::EngineHost(int64_t memMin, int64_t memMax, const EngineHostSettings& settings)
    : EngineHostBase(memMin, memMax, settings) {
  // The method tests for a framework itself, so this is harmless after a failed start.
  SetCharacterSet('u');
}

// The oxe:: prefix is needed here and in the methods below: without it the name would find the
// member itself, which hides the free function. The constructor leaves no framework only together
// with a nonzero status, so the fallback cannot be read as success.
int EngineHost::StartInstance(int32_t id) { return HasFramework() ? oxe::StartInstance(handle(), id) : initStatus(); }
int EngineHost::CloseInstance(int32_t id) { return HasFramework() ? oxe::CloseInstance(handle(), id) : initStatus(); }
bool EngineHost::TakeRepaintRequest(int32_t id) {
  return HasFramework() && oxe::TakeRepaintRequest(framework(), id);
}
int32_t EngineHost::NextInstanceNeedingRedraw(int32_t after) {
  return HasFramework() ? oxe::NextInstanceNeedingRedraw(framework(), after) : -1;
}
// Without a framework *window is not written, so the caller has to check for -1 before using it.
int32_t EngineHost::GetInstanceWindow(int32_t instance, int32_t* window) {
  return HasFramework() ? oxe::GetInstanceWindow(framework(), instance, window) : -1;
}
// Setters like this one drop the call when there is no framework, and the value is not kept for
// later.
void EngineHost::SetInstanceWindow(int32_t instance, int32_t window) {
  if (HasFramework()) oxe::SetInstanceWindow(framework(), instance, window);
}
bool EngineHost::IsMenuChanged(int32_t id) { return HasFramework() && oxe::IsMenuChanged(framework(), id); }
void EngineHost::ClearMenuChanged(int32_t id) {
  if (HasFramework()) oxe::ClearMenuChanged(framework(), id);
}
int32_t EngineHost::FindFirstAppInstance() { return HasFramework() ? oxe::FindFirstAppInstance(framework()) : -1; }
// The text and length are left unwritten when the start-up status is returned, so they may be read
// only after success.
int EngineHost::GetInstanceTitle(int32_t id, const char** text, int32_t* length) {
  return HasFramework() ? oxe::GetInstanceTitle(framework(), id, text, length) : initStatus();
}
int EngineHost::GetInstanceVersion(int32_t id, char conversion, double fontSize, const char** text,
                                   int32_t* length) {
  return HasFramework() ? oxe::GetInstanceVersion(handle(), id, conversion, fontSize, text, length)
                        : initStatus();
}
int EngineHost::GetInstanceHelp(int32_t id, char conversion, double fontSize, const char** text, int32_t* length) {
  return HasFramework() ? oxe::GetInstanceHelp(handle(), id, conversion, fontSize, text, length)
                        : initStatus();
}
const char* EngineHost::GetFrameworkErrorText(int status) {
  return HasFramework() ? oxe::GetFrameworkErrorText(framework(), status) : "";
}
// Without a framework letter, digits and loose get 'g', 4 and false, while the other three outputs
// keep what the caller had in them.
void EngineHost::GetNumberFormat(char* letter, int* digits, char* imaginaryLetter, bool* loose, int* width,
                                 bool* compact) {
  if (HasFramework()) {
    oxe::GetNumberFormat(framework(), letter, digits, imaginaryLetter, loose, width, compact);
    return;
  }
  *letter = 'g';
  *digits = 4;
  *loose = false;
}
void EngineHost::SetNumberFormat(char letter, int digits, char imaginaryLetter, bool loose, int width,
                                 bool compact) {
  if (HasFramework()) oxe::SetNumberFormat(framework(), letter, digits, imaginaryLetter, loose, width, compact);
}
void EngineHost::SetCompilerOptions(int level, bool flag) {
  if (HasFramework()) oxe::SetCompilerOptions(framework(), level, flag);
}
void EngineHost::SetInteractiveHighlight(bool flag) {
  if (HasFramework()) oxe::SetInteractiveHighlight(framework(), flag);
}
void EngineHost::SetCharacterSet(char letter) {
  if (HasFramework()) oxe::SetCharacterSet(framework(), letter);
}
void EngineHost::SetCancelCallback(CancelPollFn fn, void* user) {
  if (HasFramework()) oxe::SetCancelCallback(framework(), fn, user);
}
void EngineHost::SetTimerCallback(ClockFn clock, void* data, int32_t stride) {
  if (HasFramework()) oxe::SetTimerCallback(framework(), clock, data, stride);
}
// The lambda uses the context handed to it and captures none from outside, because a growth can
// move the context along with the block.
int EngineHost::SetFigureCallbacks(CreateWindowFn create, NotifyFigureFn notify, void* user) {
  return Run([&](FrameworkContext* c) { return oxe::SetFigureCallbacks(c, create, notify, user); });
}
int EngineHost::CreateHostVariable(const char* name, int bytes, void** data) {
  return Run([&](FrameworkContext* c) { return oxe::CreateHostVariable(c, name, bytes, data); });
}
void EngineHost::SetDrawingCallbacks(const DrawingCallbacks* table) {
  if (HasFramework()) oxe::SetDrawingCallbacks(framework(), table);
}
void EngineHost::SetDrawingContext(void* drawingContext) {
  if (HasFramework()) oxe::SetDrawingContext(framework(), drawingContext);
}

int EngineHost::RedrawInstance(int32_t id) {
  return HasFramework() ? oxe::RedrawInstance(handle(), id) : initStatus();
}
int EngineHost::RunDrawHandlers(int32_t id) {
  return HasFramework() ? oxe::RunDrawHandlers(handle(), id) : initStatus();
}
int EngineHost::RunWatchHandlers(int32_t id) {
  return HasFramework() ? oxe::RunWatchHandlers(handle(), id) : initStatus();
}
void EngineHost::PaintFigure(int32_t id) {
  if (HasFramework()) oxe::PaintFigure(framework(), id);
}
// The fallback is 0 to 100 on both axes, so a caller that divides by the width or height of the
// view does not meet an empty range.
void EngineHost::GetViewLimits(int32_t id, double* x0, double* x1, double* y0, double* y1) {
  if (HasFramework()) {
    oxe::GetViewLimits(framework(), id, x0, x1, y0, y1);
    return;
  }
  *x0 = *y0 = 0;
  *x1 = *y1 = 100;
}
int EngineHost::SetViewLimits(int32_t id, double x0, double x1, double y0, double y1) {
  return HasFramework() ? oxe::SetViewLimits(handle(), id, x0, x1, y0, y1) : initStatus();
}
int32_t EngineHost::GetSelectedSubplot(int32_t id) {
  return HasFramework() ? oxe::GetSelectedSubplot(framework(), id) : -1;
}
int EngineHost::SelectAllSubplots(int32_t id, bool select) {
  return HasFramework() ? oxe::SelectAllSubplots(framework(), id, select) : initStatus();
}
bool EngineHost::CanSelectAll(int32_t id) { return HasFramework() && oxe::CanSelectAll(framework(), id); }
int EngineHost::HandleKeyDown(int32_t id, uint16_t key) {
  return HasFramework() ? oxe::HandleKeyDown(handle(), id, key) : initStatus();
}
bool EngineHost::IsTextFieldFocused(int32_t id) {
  return HasFramework() && oxe::IsTextFieldFocused(framework(), id);
}
int EngineHost::OnIdleStep(int32_t id) { return HasFramework() ? oxe::OnIdleStep(handle(), id) : initStatus(); }
double EngineHost::GetIdleValue(int32_t id) { return HasFramework() ? oxe::GetIdleValue(framework(), id) : -1; }
int EngineHost::UndoInstance(int32_t id) { return HasFramework() ? oxe::UndoInstance(handle(), id) : initStatus(); }
int EngineHost::RedoInstance(int32_t id) { return HasFramework() ? oxe::RedoInstance(handle(), id) : initStatus(); }
bool EngineHost::CanUndo(int32_t id) { return HasFramework() && oxe::CanUndo(framework(), id); }
bool EngineHost::CanRedo(int32_t id) { return HasFramework() && oxe::CanRedo(framework(), id); }
int EngineHost::ProcessPendingUpdates() { return HasFramework() ? oxe::ProcessPendingUpdates(handle()) : initStatus(); }
int EngineHost::SubmitCommandLine(const char* text, int32_t length) {
  return HasFramework() ? oxe::SubmitCommandLine(handle(), text, length) : initStatus();
}
int EngineHost::ResumeExecution() { return HasFramework() ? oxe::ResumeExecution(framework()) : initStatus(); }
void EngineHost::ShowCommandPrompt() {
  if (HasFramework()) oxe::ShowCommandPrompt(framework());
}
bool EngineHost::IsDebugging() { return HasFramework() && oxe::IsDebugging(framework()); }
// There is no status to return, so a caller cannot tell from this call whether the view was
// resized.
void EngineHost::ResizeInstanceView(int32_t id, double x0, double x1, double y0, double y1) {
  if (HasFramework()) oxe::ResizeInstanceView(handle(), id, x0, x1, y0, y1);
}
int EngineHost::ChangeLayout(int32_t id, int32_t rows, int32_t columns) {
  return HasFramework() ? oxe::ChangeLayout(handle(), id, rows, columns) : initStatus();
}
int EngineHost::ChoosePlot(int32_t id, int32_t plot) {
  return HasFramework() ? oxe::ChoosePlot(handle(), id, plot) : initStatus();
}
int EngineHost::ExecuteFigureCommand(int32_t id, int32_t code) {
  return HasFramework() ? oxe::ExecuteFigureCommand(framework(), id, code) : initStatus();
}
bool EngineHost::FigureCommandEnabled(int32_t id, int32_t code) {
  return HasFramework() && oxe::FigureCommandEnabled(framework(), id, code);
}
bool EngineHost::FigureCommandChecked(int32_t id, int32_t code, bool* mixed) {
  // Cleared before the framework test, so the caller gets a defined value even when the && below
  // skips the call. A null pointer is allowed here and passed on as it is.
  if (mixed != nullptr) *mixed = false;
  return HasFramework() && oxe::FigureCommandChecked(framework(), id, code, mixed);
}
bool EngineHost::InstanceExists(int32_t id) { return HasFramework() && oxe::InstanceExists(framework(), id); }
bool EngineHost::HasFigureRecords(int32_t id) { return HasFramework() && oxe::HasFigureRecords(framework(), id); }
void EngineHost::SetInteractionMode(int32_t mode) {
  if (HasFramework()) oxe::SetInteractionMode(framework(), mode);
}
// The mode is kept by the framework and not by the host: without one, this answers 1 even after
// SetInteractionMode(3).
int32_t EngineHost::GetInteractionMode() { return HasFramework() ? oxe::GetInteractionMode(framework()) : 1; }

}  // namespace oxe
