/*
 * Finds shared libraries in a folder or at a single path, opens them and registers the functions
 * they offer with the interpreter. Each library is tried under protocol 1, where it hands over its
 * own finished record table, and otherwise under protocol 2, where it returns entries that are
 * copied into the loader's shared table_. Records of protocol-2 libraries are registered together
 * as one run once the load call has gone through its files. Attach must come first for the
 * framework to reach the loader through the hooks, and shutdown must run before the destructor
 * closes the libraries.
 */
#include "shell/extensions/extension_loader.h"

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/api.h"
#include "engine/status.h"
#include "framework/framework_context.h"
#include "shell/extensions/extension_api.h"
#include "shell/host/file_reader.h"

namespace oxe {

// The public header's records are the engine's, field for field.
static_assert(sizeof(::ExtFunctionRecord) == sizeof(ExtFunctionRecord));
// One field, two names: selector in the public header is cookie in the engine. Offsets matter
// because protocol-1 libraries fill records of the public type that are then read here as the
// engine's type.
static_assert(offsetof(::ExtFunctionRecord, selector) == offsetof(ExtFunctionRecord, cookie));
static_assert(offsetof(::ExtFunctionRecord, classWord) == offsetof(ExtFunctionRecord, classWord));
static_assert(offsetof(::ExtFunctionRecord, name) == offsetof(ExtFunctionRecord, name));
static_assert(offsetof(::ExtFunctionRecord, maxOutputs) == offsetof(ExtFunctionRecord, maxOutputs));
// Slot numbers the public header gives extension writers.
constexpr bool SameSlot(int published, int engine) { return published == engine; }
static_assert(SameSlot(VZ_API_SLOT_COUNT, kApiSlotCount) && SameSlot(VZ_API_Reserved75, kApiReserved75) &&
              SameSlot(VZ_API_GetByteStringInPlace, kApiGetByteStringInPlace) &&
              SameSlot(VZ_API_WriteToFd, kApiWriteToFd) && SameSlot(VZ_API_PackDeferredCall, kApiPackDeferredCall));

namespace {

using Protocol1VersionFn = int (*)();
using Protocol1InstallFn = void (*)(void* ctx, int code, const ExtFunctionRecord** table);
using Protocol1ShutdownFn = void (*)(void* ctx);
using Protocol2InstallFn = int (*)(::ExtensionApi* api, ExtensionFunctionInfo** entries);
using Protocol2ShutdownFn = void (*)(::ExtensionApi* api);

constexpr int kUsableRecords = kExtensionTableRecords - 1;  // the last stays free for the closing record

// dlsym gives null for a missing symbol, so callers test the result; Entry<void*> serves purely as
// a presence check.
template <typename Fn>
Fn Entry(void* handle, const char* name) {
  return reinterpret_cast<Fn>(::dlsym(handle, name));
}

// A name held within its 32 bytes, not empty.
bool NameHolds(const char* name, size_t skip) {
  const void* end = std::memchr(name, '\0', kRecordNameBytes);
  // With skip 1, a lone "<" fails because its terminator sits at name + 1, while "<a" passes.
  return end != nullptr && static_cast<const char*>(end) > name + skip;
}

// The table a protocol-1 library hands over, walked before anything of it
// is believed: a terminator within 4096 records, names held within their
// bytes, minimum counts not above the maximum, class words the engine
// takes.
bool Protocol1TableHolds(const ExtFunctionRecord* table) {
  for (int i = 0; i < kLongestProtocol1Table; ++i) {
    const ExtFunctionRecord& r = table[i];
    // The terminator check comes first, so a name that fills its whole field is refused. The
    // record with the empty name ends the table, and its counts and class word are not examined.
    if (std::memchr(r.name, '\0', kRecordNameBytes) == nullptr) return false;
    if (r.name[0] == '\0') return true;
    if (r.minInputs > r.maxInputs || r.minOutputs > r.maxOutputs) return false;
    if (r.classWord < -127 || r.classWord > 127) return false;
  }
  return false;
}

// The upper bound of 255 is what lets LoadProtocol2 narrow the counts to uint8_t without loss.
bool CountsHold(int least, int most) { return least >= 0 && least <= most && most <= 255; }

bool Protocol2EntryHolds(const ExtensionFunctionInfo& e) {
  return NameHolds(e.name, e.name[0] == '<' ? 1 : 0) && e.function != nullptr &&
         CountsHold(e.minInputs, e.maxInputs) && CountsHold(e.minOutputs, e.maxOutputs);
}

// The file name after the last '/'.
const char* FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

std::vector<std::string> SharedObjectsIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  // A folder that can't be opened counts as an empty one, not as an error.
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const size_t n = std::strlen(entry->d_name);
    // The length test keeps the suffix pointer inside the name and also skips a file called just
    // ".so".
    if (n > 3 && std::strcmp(entry->d_name + n - 3, ".so") == 0) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  // The order of the records is part of every compiled call: never the
  // directory's own order.
  std::sort(names.begin(), names.end());
  return names;
}

// The user pointer is the loader that Attach passed along with the hooks, so it has to stay alive
// for as long as the framework may call them.
int LoadThroughFramework(FrameworkContext* ctx, int version, const char* folder, const char* singleFile,
                         const char* filter, int filterLength, ExtensionLoadedFn callback, void* data, void* user) {
  return static_cast<ExtensionLoader*>(user)->LoadExtensionLibraries(ctx, version, folder, singleFile, filter,
                                                                filterLength, callback, data);
}

void ShutdownThroughFramework(FrameworkContext* ctx, void* user) {
  static_cast<ExtensionLoader*>(user)->ShutdownExtensionLibraries(ctx);
}

const ExtensionLoaderHooks kLoaderHooks = {&LoadThroughFramework, &ShutdownThroughFramework};

}  // namespace

// Matches without regard to ASCII case, and the filter must cover the whole name up to its end or
// a dot: "tools" with length 5 accepts "Tools.so" but not "tools2.so".
bool ExtensionNameMatches(const char* fileName, const char* filter, int filterLength) {
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
  for (int i = 0; i < filterLength; ++i) {
    if (fileName[i] == '\0') return false;
    if (fold(static_cast<unsigned char>(fileName[i])) != fold(static_cast<unsigned char>(filter[i]))) return false;
  }
  return fileName[filterLength] == '\0' || fileName[filterLength] == '.';
}

// Protocol-2 functions all share this one record function; the selector is the record's cookie, in
// which LoadProtocol2 stored the library's real function pointer.
int ExtensionFunctionTrampoline(InterpContext* ctx, int nargin, int nargout, intptr_t selector) {
  return CallExtensionFunction(ctx, reinterpret_cast<ExtensionFunction>(selector), nargin, nargout);
}

// Calls no shutdown functions and removes no tables. ShutdownExtensionLibraries has to run
// earlier, while the libraries' code is still mapped.
ExtensionLoader::~ExtensionLoader() {
  for (Slot& slot : slots_)
    if (slot.inUse) ::dlclose(slot.handle);
  for (auto it = handles_.rbegin(); it != handles_.rend(); ++it) ::dlclose(*it);
}

void ExtensionLoader::Attach(FrameworkContext* ctx) { SetExtensionLoader(ctx, &kLoaderHooks, this); }

int ExtensionLoader::LoadExtensionLibraries(FrameworkContext* ctx, int code, const char* folder, const char* singleFile,
                                       const char* filter, int filterLength, ExtensionLoadedFn notify, void* data) {
  // Everything written to table_ from this index on belongs to this call, which is how the run is
  // registered or taken back as a unit.
  const int first = tableCount_;
  int status = 0;
  if (singleFile != nullptr) {
    status = LoadExtensionLibrary(ctx, code, singleFile, filter, filterLength, notify, data);
  } else {
    const std::string dir = folder != nullptr && folder[0] != '\0' ? std::string(folder)
                                                                   : ExecutableDirectory() + "OXEExt";
    for (const std::string& name : SharedObjectsIn(dir)) {
      if (protocol1Count_ >= kLoaderListLength) break;
      // The status is dropped here, so one bad library neither stops the scan nor fails the call;
      // its failure shows only through notify.
      LoadExtensionLibrary(ctx, code, dir + "/" + name, filter, filterLength, notify, data);
    }
  }
  // Protocol-1 tables are registered on their own in LoadProtocol1, so a call that found only
  // those has nothing left to add.
  if (tableCount_ == first) return status;
  table_[tableCount_] = ExtFunctionRecord{};
  const int registered = AddExtensionTable(FrameworkInterp(ctx), &table_[first], true);
  if (registered != kOk) {
    // Nothing half-registered: the scan's records and their libraries go.
    TakeBackRecords(ctx, first);
    return registered;
  }
  runs_.push_back(first);
  return status;
}

int ExtensionLoader::LoadExtensionLibrary(FrameworkContext* ctx, int code, const std::string& path, const char* filter,
                                      int filterLength, ExtensionLoadedFn notify, void* data) {
  const char* fileName = FileNameOf(path);
  // A file that the filter rules out returns 0 without being opened and without a notify call.
  if (filter != nullptr && filterLength > 0 && !ExtensionNameMatches(fileName, filter, filterLength)) return 0;
  // This stays the answer when dlopen fails or the library exports neither protocol.
  int status = kInit;
  // RTLD_NOW makes an unresolved symbol fail here instead of at a later call, and RTLD_LOCAL keeps
  // the identically named exports of different libraries apart.
  if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    const auto version = Entry<Protocol1VersionFn>(handle, "GetOXEExtensionsVersion");
    // The version function is called only once both exports are found. A library reporting another
    // version can still load through InstallFn.
    const bool protocol1 = version != nullptr && Entry<void*>(handle, "InstallOXEExtensions") != nullptr &&
                           version() == kProtocol1Version;
    if (protocol1) status = LoadProtocol1(ctx, code, handle);
    else if (Entry<void*>(handle, "InstallFn") != nullptr) status = LoadProtocol2(ctx, handle, fileName);
    // Accepted libraries stay open because registered records and stored shutdown pointers lead
    // into their code and data.
    if (status == kOk) KeepOpen(handle);
    else ::dlclose(handle);
  }
  if (notify != nullptr) notify(path.c_str(), status, data);
  return status;
}

int ExtensionLoader::LoadProtocol1(FrameworkContext* ctx, int code, void* handle) {
  // The list is checked before install runs, so a full list leaves nothing to undo.
  if (protocol1Count_ >= kLoaderListLength) return kInit;
  InterpContext* interp = FrameworkInterp(ctx);
  const auto shutdown = Entry<Protocol1ShutdownFn>(handle, "ShutdownOXEExtensions");
  const ExtFunctionRecord* table = nullptr;
  Entry<Protocol1InstallFn>(handle, "InstallOXEExtensions")(interp, code, &table);
  int status = kOk;
  // A null table is accepted: the library offers no functions but is still listed so that its
  // shutdown runs.
  if (table != nullptr) status = Protocol1TableHolds(table) ? AddExtensionTable(interp, table, true) : kInit;
  if (status != kOk) {
    // Install has already run, so the library gets its shutdown before the caller closes it.
    if (shutdown != nullptr) shutdown(interp);
    return status;
  }
  protocol1_[protocol1Count_++] = {table, shutdown};
  return kOk;
}

int ExtensionLoader::LoadProtocol2(FrameworkContext* ctx, void* handle, const std::string& fileName) {
  if (protocol2Count_ >= kLoaderListLength) return kInit;
  const auto shutdown = Entry<Protocol2ShutdownFn>(handle, "ShutdownFn");
  ExtensionCall call;
  FillExtensionApi(FrameworkInterp(ctx), &call);
  ExtensionFunctionInfo* entries = nullptr;
  const int n = Entry<Protocol2InstallFn>(handle, "InstallFn")(&call.api, &entries);
  const int first = tableCount_;
  // Only the entries that find a record are read: the rest are dropped.
  const int used = n > 0 ? std::min(n, std::max(0, kUsableRecords - tableCount_ - 1)) : 0;
  bool holds = used == 0 || entries != nullptr;
  // All entries to be used are checked before the first record is written, so a refused library
  // leaves table_ unchanged.
  for (int i = 0; holds && i < used; ++i) holds = Protocol2EntryHolds(entries[i]);
  if (!holds) {
    if (shutdown != nullptr) {
      FillExtensionApi(FrameworkInterp(ctx), &call);
      shutdown(&call.api);
    }
    return kInit;
  }
  // One record goes to the library's own '@' entry, which is why used allows for one fewer. With 2
  // usable records left and n = 3, the '@' record and the first function fit.
  if (n > 0 && tableCount_ < kUsableRecords) {
    ExtFunctionRecord& library = table_[tableCount_++];
    library = ExtFunctionRecord{};
    library.name[0] = '@';
    // Stops at the first dot, so "tools.v2.so" becomes "@tools". Thirty characters plus '@' leave
    // the last of the 32 bytes zero.
    for (int i = 0; i < 30 && fileName[size_t(i)] != '\0' && fileName[size_t(i)] != '.'; ++i)
      library.name[i + 1] = fileName[size_t(i)];
  }
  for (int i = 0; i < used; ++i) {
    const ExtensionFunctionInfo& e = entries[i];
    ExtFunctionRecord& r = table_[tableCount_++];
    r = ExtFunctionRecord{};
    r.function = &ExtensionFunctionTrampoline;
    r.cookie = reinterpret_cast<intptr_t>(e.function);
    // A leading '<' is a marker, not part of the name: "<Size" is stored as "Size" with class word
    // 1, and a plain name gets -1.
    const bool method = e.name[0] == '<';
    r.classWord = method ? 1 : -1;
    std::strncpy(r.name, e.name + (method ? 1 : 0), kRecordNameBytes - 1);
    r.minInputs = static_cast<uint8_t>(e.minInputs);
    r.maxInputs = static_cast<uint8_t>(e.maxInputs);
    r.minOutputs = static_cast<uint8_t>(e.minOutputs);
    r.maxOutputs = static_cast<uint8_t>(e.maxOutputs);
  }
  protocol2_[protocol2Count_++] = {first, shutdown};
  return kOk;
}

void ExtensionLoader::TakeBackRecords(FrameworkContext* ctx, int first) {
  ExtensionCall call;
  // Entries lie in load order and their first index never falls, so walking from the back can stop
  // at the first smaller one. Protocol-1 libraries are not touched.
  while (protocol2Count_ > 0 && protocol2_[protocol2Count_ - 1].first >= first) {
    const Protocol2Entry& entry = protocol2_[--protocol2Count_];
    if (entry.shutdown != nullptr) {
      FillExtensionApi(FrameworkInterp(ctx), &call);
      entry.shutdown(&call.api);
    }
  }
  tableCount_ = first;
  table_[first] = ExtFunctionRecord{};
}

// Tables are taken out before the shutdown of the libraries they lead into, so the interpreter
// holds no record for a library already shut down. The libraries stay open until the destructor. A
// repeated call finds empty lists and does nothing.
void ExtensionLoader::ShutdownExtensionLibraries(FrameworkContext* ctx) {
  InterpContext* interp = FrameworkInterp(ctx);
  while (protocol1Count_ > 0) {
    const Protocol1Entry& entry = protocol1_[--protocol1Count_];
    // Only our own tables go: another caller may have put one in front since.
    if (entry.table != nullptr) RemoveOneExtensionTable(interp, entry.table);
    if (entry.shutdown != nullptr) entry.shutdown(interp);
  }
  // The table passed must be the same address that was registered, so runs_ keeps each run's
  // starting index.
  for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) RemoveOneExtensionTable(interp, &table_[*it]);
  runs_.clear();
  ExtensionCall call;
  while (protocol2Count_ > 0) {
    const Protocol2Entry& entry = protocol2_[--protocol2Count_];
    if (entry.shutdown == nullptr) continue;
    FillExtensionApi(interp, &call);
    entry.shutdown(&call.api);
  }
}

}  // namespace oxe
