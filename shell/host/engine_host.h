// The engine host: the one owner of the framework's memory block and the
// shell's only path into the framework. The base obtains the block (halving
// the request until an allocation succeeds), initialises the framework in
// it and installs memory growth, the input prompt and the busy indication;
// the derived host sets UTF-8 source text and forwards the shell's requests,
// each answering a fixed value when no framework exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/images/engine_image.h"
#include "engine/extensions/extensions.h"
#include "framework/framework_context.h"
#include "shell/host/host_hooks.h"

namespace oxe {

// Where the block's memory comes from. resize keeps the contents, clears
// the room it adds and answers null (the old block untouched) on failure.
struct BlockMemory {
  void* (*allocate)(size_t bytes);
  void* (*resize)(void* block, size_t oldBytes, size_t newBytes);
  void (*release)(void* block);
};
// A mapping of its own: zeroed pages the system hands over on first touch,
// growing by remapping them (the block may move).
const BlockMemory& HeapBlockMemory();
// The process heap, every growth to a fresh allocation and the old one
// freed, so that a pointer kept across a growth is caught.
const BlockMemory& MovingBlockMemory();

// No request is halved below this; a block that small cannot hold a
// framework, so InitFramework's refusal is the answer then.
inline constexpr int64_t kSmallestBlockRequest = 8192;

// What a host may choose besides the sizes; the runtime takes the defaults.
struct EngineHostSettings {
  const BlockMemory* memory = nullptr;           // null: the process heap
  const ExtFunctionRecord* mainTable = nullptr;  // null: the framework's main table
  bool singleInstance = true;                    // the tests also run several instances
};

class EngineHostBase {
 public:
  EngineHostBase(int64_t memMin, int64_t memMax, const EngineHostSettings& settings = {});
  virtual bool PromptInput(InterpContext* ictx, const void* dialog);
  virtual void ShowBusy(bool on, double elapsed);
  virtual ~EngineHostBase();
  EngineHostBase(const EngineHostBase&) = delete;
  EngineHostBase& operator=(const EngineHostBase&) = delete;

  // The framework callback of memory growth: 1.5 times the block, or the
  // size the framework asks for, at most MemMax; false without asking for
  // memory when the block is that large.
  static bool GrowEngineMemory(void** block, int64_t* size, void* host);

  bool HasFramework() const { return block_ != nullptr; }
  int initStatus() const { return initStatus_; }
  // The context moves with the block: fetch it again after every growth.
  FrameworkContext* framework() const { return handle_; }
  FrameworkContext** handle() { return &handle_; }
  int64_t blockSize() const { return blockSize_; }
  int64_t memMax() const { return memMax_; }
  void setMemMax(int64_t bytes) { memMax_ = bytes; }
  int growths() const { return growths_; }
  int refusals() const { return refusals_; }

 private:
  static bool ForwardInputPrompt(InterpContext* ictx, const void* dialog, void* host);
  static void ForwardBusyState(int32_t on, double elapsed, void* host);

  int64_t blockSize_ = 0;
  void* block_ = nullptr;
  int64_t memMax_ = 0;
  bool copyTables_ = false;
  bool singleInstance_ = true;
  const char* charsetName_ = nullptr;
  int32_t lineEndMode_ = 1;  // LF
  int initStatus_ = 0;
  FrameworkContext* handle_ = nullptr;
  const BlockMemory* memory_;
  int growths_ = 0;
  int refusals_ = 0;
};

class EngineHost : public EngineHostBase {
 public:
  EngineHost(int64_t memMin, int64_t memMax, const EngineHostSettings& settings = {});

  // Runs op, growing the block and repeating while it answers a memory
  // status and the block grows; the last status (the init status without
  // a framework).
  template <typename Op>
  int Run(Op op) {
    if (!HasFramework()) return initStatus();
    for (;;) {
      const int status = op(framework());
      if (!IsFrameworkMemoryStatus(status) || !GrowFrameworkMemory(handle(), status)) return status;
    }
  }

  // The host's own copies of the host table and the file table.
  HostHooks& hooks() { return hooks_; }

  // Forwarding operations: the framework operation of the same name, or
  // the fixed answer without a framework.
  int StartInstance(int32_t id);
  int CloseInstance(int32_t id);
  bool TakeRepaintRequest(int32_t id);
  int32_t NextInstanceNeedingRedraw(int32_t after);
  int32_t GetInstanceWindow(int32_t instance, int32_t* window);
  void SetInstanceWindow(int32_t instance, int32_t window);
  bool IsMenuChanged(int32_t id);
  void ClearMenuChanged(int32_t id);
  int32_t FindFirstAppInstance();
  int GetInstanceTitle(int32_t id, const char** text, int32_t* length);
  int GetInstanceVersion(int32_t id, char conversion, double fontSize, const char** text, int32_t* length);
  int GetInstanceHelp(int32_t id, char conversion, double fontSize, const char** text, int32_t* length);
  const char* GetFrameworkErrorText(int status);
  void GetNumberFormat(char* letter, int* digits, char* imaginaryLetter, bool* loose, int* width, bool* compact);
  void SetNumberFormat(char letter, int digits, char imaginaryLetter, bool loose, int width, bool compact);
  void SetCompilerOptions(int level, bool flag);
  void SetInteractiveHighlight(bool flag);
  void SetCharacterSet(char letter);
  void SetCancelCallback(CancelPollFn fn, void* user);
  void SetTimerCallback(ClockFn clock, void* data, int32_t stride);
  int SetFigureCallbacks(CreateWindowFn create, NotifyFigureFn notify, void* user);
  int CreateHostVariable(const char* name, int bytes, void** data);
  void SetDrawingCallbacks(const DrawingCallbacks* table);
  void SetDrawingContext(void* drawingContext);

  // Redraw, events and idle (without a framework: the init status, false,
  // -1 for subplots and idle values, limits 0 to 100).
  int RedrawInstance(int32_t id);
  int RunDrawHandlers(int32_t id);
  int RunWatchHandlers(int32_t id);
  void PaintFigure(int32_t id);
  void GetViewLimits(int32_t id, double* x0, double* x1, double* y0, double* y1);
  int SetViewLimits(int32_t id, double x0, double x1, double y0, double y1);
  int32_t GetSelectedSubplot(int32_t id);
  int SelectAllSubplots(int32_t id, bool select);
  bool CanSelectAll(int32_t id);
  int HandleKeyDown(int32_t id, uint16_t key);
  bool IsTextFieldFocused(int32_t id);
  int OnIdleStep(int32_t id);
  double GetIdleValue(int32_t id);
  int UndoInstance(int32_t id);
  int RedoInstance(int32_t id);
  bool CanUndo(int32_t id);
  bool CanRedo(int32_t id);
  int ProcessPendingUpdates();
  int SubmitCommandLine(const char* text, int32_t length);
  int ResumeExecution();
  void ShowCommandPrompt();
  bool IsDebugging();
  // The layout and plot commands of the menus.
  void ResizeInstanceView(int32_t id, double x0, double x1, double y0, double y1);
  int ChangeLayout(int32_t id, int32_t rows, int32_t columns);
  int ChoosePlot(int32_t id, int32_t plot);
  // The figure commands of the menus, tool bar and context menu, and the
  // mouse mode; without a framework: nothing, false, mode 1.
  int ExecuteFigureCommand(int32_t id, int32_t code);
  bool FigureCommandEnabled(int32_t id, int32_t code);
  bool FigureCommandChecked(int32_t id, int32_t code, bool* mixed);
  bool InstanceExists(int32_t id);
  bool HasFigureRecords(int32_t id);
  void SetInteractionMode(int32_t mode);
  int32_t GetInteractionMode();

  // Restores a state image read through the two callbacks (the image
  // stream's, over a file positioned at the image's first byte); the
  // restore's status. On success the host's maximum block becomes the
  // image's memory size, never more than it was, the image's text becomes
  // the about text and the application text is built for the first
  // application instance (its title and a line end when it has one, the
  // about text, then a line end and its version when it has one).
  int RestoreImage(ImageReaderFn read, ImageSeekFn seek, void* stream);
  // The application text built again as the restore builds it, for an
  // application loaded from its text (whose about text is empty).
  void BuildApplicationText();
  // The extension loader of the restore (and of an `extension` statement):
  // the name is recorded (when a host is given), and the platform's loader
  // is asked for the libraries of that name in the folder "VZRuntimeExt"
  // beside the executable. 0, or 600 when none is found, one is refused or
  // no loader is installed: the application's calls would reach other
  // records.
  static int LoadListedExtension(FrameworkContext* ctx, const char* name, int32_t length, void* host);
  const std::vector<std::string>& listedExtensions() const { return listedExtensions_; }
  const std::string& aboutText() const { return aboutText_; }
  const std::string& applicationText() const { return applicationText_; }

 private:
  HostHooks hooks_;
  std::vector<std::string> listedExtensions_;
  std::string aboutText_;
  std::string applicationText_;
};

}  // namespace oxe
