// The loader of extension libraries: shared objects "*.so" in a folder
// (normally "VZRuntimeExt" beside the executable), recognised by their
// entry points as protocol 1 (a finished record table) or protocol 2 (a
// list of functions called through the ExtensionApi), and registered with
// the interpreter as extension tables. Also the shutdown of what was
// loaded and the slot interface, which opens a protocol-2 library and
// calls its functions by name without registering anything.
//
// Every host owns one loader (tests run several hosts at once); the loader
// outlives the host's framework. Libraries stay open until the loader goes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/extensions/extensions.h"
#include "framework/host_interface.h"
#include "shell/extensions/vzext.h"

namespace oxe {

struct FrameworkContext;
struct InterpContext;

inline constexpr int kLoaderListLength = 64;
inline constexpr int kExtensionTableRecords = 256;
inline constexpr int kExtensionSlots = 16;
inline constexpr int kLongestProtocol1Table = 4096;
inline constexpr int kProtocol1Version = VZEXT_PROTOCOL1_VERSION;

class ExtensionLoader {
 public:
  ExtensionLoader() = default;
  ~ExtensionLoader();
  ExtensionLoader(const ExtensionLoader&) = delete;
  ExtensionLoader& operator=(const ExtensionLoader&) = delete;

  // Makes this loader the one the framework's LoadExtensions and
  // ShutdownExtensions forward to.
  void Attach(FrameworkContext* ctx);

  // Loads the single file, or every "*.so" of the folder (in byte order of
  // their names) whose name passes the filter, and registers the records
  // of the protocol-2 libraries of the scan as one table. The single
  // file's status, or the registration's, or 0. `notify` hears of each
  // library that passed the filter, with its status.
  int LoadExtensionLibraries(FrameworkContext* ctx, int code, const char* folder, const char* singleFile,
                        const char* filter, int filterLength, ExtensionLoadedFn notify, void* data);
  // One library: 0 loaded (or skipped by the filter), 600 refused, the
  // library then closed and nothing of it registered.
  int LoadExtensionLibrary(FrameworkContext* ctx, int code, const std::string& path, const char* filter,
                       int filterLength, ExtensionLoadedFn notify, void* data);
  // Unregisters every table the loader registered, each once, and calls
  // the libraries' shutdown entries, newest first.
  void ShutdownExtensionLibraries(FrameworkContext* ctx);

  // The slot interface, called like builtins on the value stack.
  int OpenExtensionSlot(InterpContext* ctx, int nargin, int nargout);
  int CloseExtensionSlotArg(InterpContext* ctx, int nargin, int nargout);
  int CallExtensionSlotFunction(InterpContext* ctx, int nargin, int nargout);
  void CloseExtensionSlot(InterpContext* ctx, int slot);

  // What was built, for inspection.
  int tableCount() const { return tableCount_; }
  const ExtFunctionRecord* table() const { return table_.data(); }
  int protocol1Count() const { return protocol1Count_; }
  int protocol2Count() const { return protocol2Count_; }

 private:
  struct Protocol1Entry {
    const ExtFunctionRecord* table;
    void (*shutdown)(void* ctx);
  };
  struct Protocol2Entry {
    int first;  // the library's first record in table_
    void (*shutdown)(::ExtensionApi* api);
  };
  struct Slot {
    void* handle;
    ExtensionFunctionInfo* entries;
    int count;
    bool inUse;
  };

  int LoadProtocol1(FrameworkContext* ctx, int code, void* handle);
  int LoadProtocol2(FrameworkContext* ctx, void* handle, const std::string& fileName);
  // Takes back the records from `first` on and the protocol-2 libraries
  // that wrote them, running their shutdown entries.
  void TakeBackRecords(FrameworkContext* ctx, int first);
  void KeepOpen(void* handle) { handles_.push_back(handle); }

  std::array<ExtFunctionRecord, kExtensionTableRecords> table_{};
  int tableCount_ = 0;
  std::array<Protocol1Entry, kLoaderListLength> protocol1_{};
  int protocol1Count_ = 0;
  std::array<Protocol2Entry, kLoaderListLength> protocol2_{};
  int protocol2Count_ = 0;
  std::vector<int> runs_;  // first records of the registered runs, oldest first
  std::array<Slot, kExtensionSlots> slots_{};
  std::vector<void*> handles_;  // every library kept, closed with the loader
};

// The record function of every protocol-2 record: calls the library
// function held in the selector word.
int ExtensionFunctionTrampoline(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

// True when a file name passes the filter: its first filterLength bytes
// equal the filter's with ASCII letters folded, followed by the name's end
// or '.'.
bool ExtensionNameMatches(const char* fileName, const char* filter, int filterLength);

}  // namespace oxe
