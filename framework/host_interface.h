// The operations through which the host installs its callbacks and changes
// settings. Each takes the framework context first; those that forward pass
// their arguments to the interpreter in area 0.
#pragma once

#include <cstdint>

#include "engine/extensions/extensions.h"
#include "framework/framework_context.h"

namespace oxe {

void SetMemoryGrowthCallback(FrameworkContext* ctx, MemoryGrowthFn fn, void* user);
void SetVariablesChangedCallback(FrameworkContext* ctx, VariablesChangedFn fn, void* user);
// Also the interpreter's user-break poll.
void SetCancelCallback(FrameworkContext* ctx, CancelPollFn fn, void* user);
void SetMessageCallback(FrameworkContext* ctx, MessageFn fn, void* user);
void SetInputCallback(FrameworkContext* ctx, InputPromptFn fn, void* user);
void SetBusyCallback(FrameworkContext* ctx, BusyFn fn, void* user);
// Registers the figure table in front of the others unless a create-window
// callback was installed before or the table is there already, then
// installs both callbacks; the registration's status (0 when nothing was
// registered).
int SetFigureCallbacks(FrameworkContext* ctx, CreateWindowFn create, NotifyFigureFn notify,
                       void* user);
// The clock of the interpreter and of the framework's three timers (at the
// data + 3, 4 and 5 x stride), which restart here.
void SetTimerCallback(FrameworkContext* ctx, ClockFn clock, void* data, int32_t stride);
// Seconds on framework timer 0, 1 or 2; restart sets it going again.
double ReadFrameworkTimer(FrameworkContext* ctx, int timer, bool restart);

void SetDrawingCallbacks(FrameworkContext* ctx, const DrawingCallbacks* table);
void SetDrawingContext(FrameworkContext* ctx, void* drawingContext);
void* GetDrawingContext(const FrameworkContext* ctx);
void SetDefaultSandbox(FrameworkContext* ctx, bool flag);
bool GetDefaultSandbox(const FrameworkContext* ctx);
// The instance's handlers run sandboxed; a change asks for the menu states
// again (change flag 0x04). Nothing, and false, for an unknown instance.
void SetInstanceSandbox(FrameworkContext* ctx, int32_t instance, bool flag);
bool GetInstanceSandbox(FrameworkContext* ctx, int32_t instance);
// The host's own index of the window that shows the instance (never an
// address); nothing for an unknown instance.
void SetInstanceWindow(FrameworkContext* ctx, int32_t instance, int32_t window);
// instance -1 is the current instance, and in single-instance mode the one
// instance answers whatever is asked. The instance's ID with its window,
// or -1 (window untouched) when there is no such instance.
int32_t GetInstanceWindow(FrameworkContext* ctx, int32_t instance, int32_t* window);
FigureStyleTable* GetDefaultFigureStyle(FrameworkContext* ctx);
void SetInteractiveHighlight(FrameworkContext* ctx, bool flag);
void SetMouseEventInterval(FrameworkContext* ctx, double seconds);

// Forwarders.
int RegisterExtensionTable(FrameworkContext* ctx, const ExtFunctionRecord* table);
void SetExtensionSelector(FrameworkContext* ctx, ExtFn function, intptr_t selector);
void SetCharacterSet(FrameworkContext* ctx, char letter);
void SetCompilerOptions(FrameworkContext* ctx, int level, bool flag);
void SetPrivateFunctionAccess(FrameworkContext* ctx, bool flag);
void SetNumberFormat(FrameworkContext* ctx, char letter, int digits, char imaginaryLetter,
                     bool loose, int width, bool compact);
void GetNumberFormat(FrameworkContext* ctx, char* letter, int* digits, char* imaginaryLetter,
                     bool* loose, int* width, bool* compact);
int ReserveFileDescriptors(FrameworkContext* ctx, int count);
// A named zero-filled persistent block; 600 when there is no room.
int CreateHostVariable(FrameworkContext* ctx, const char* name, int bytes, void** data);
int DumpVariables(FrameworkContext* ctx, int fd, bool mark, bool globalsOnly, int precision);
int GetFrameworkErrorLocation(FrameworkContext* ctx, char* name, int nameSize, char* raiser,
                              int raiserSize);
// The extension-library loader is the host's: both forward to the one it
// installed, and answer 1000 ("Not supported") without one.
using ExtensionLoadedFn = void (*)(const char* file, int status, void* data);
struct ExtensionLoaderHooks {
  int (*load)(FrameworkContext* ctx, int version, const char* folder, const char* singleFile,
              const char* filter, int filterLength, ExtensionLoadedFn callback, void* data, void* user);
  void (*shutdown)(FrameworkContext* ctx, void* user);
};
void SetExtensionLoader(FrameworkContext* ctx, const ExtensionLoaderHooks* hooks, void* user);
int LoadExtensions(FrameworkContext* ctx, int version, const char* folder, const char* singleFile,
                   const char* filter, int filterLength, ExtensionLoadedFn callback, void* data);
int ShutdownExtensions(FrameworkContext* ctx);

}  // namespace oxe
