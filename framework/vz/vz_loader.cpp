// The load entries in front of the parser, the renaming of an instance
// and the recognition of a data file by its first line.
#include <cstring>

#include "engine/context.h"
#include "figures/plot_memory.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/variables/variable_store.h"
#include "framework/vz/vz_parser.h"

namespace oxe {
namespace {

// The loader's buffer for the VZ file name of a data file: any file name
// (at most 255 bytes) and its end.
constexpr int32_t kDataNameCapacity = 256;

bool EndsWithExtension(const char* name, int32_t length, const char* extension) {
  if (name == nullptr || extension == nullptr || *extension == '\0') return false;
  int32_t dot = -1;
  // The last dot decides: "a.b.c" has the extension "c". A name without a dot has none, and the
  // comparison minds upper and lower case.
  for (int32_t k = 0; k < length; ++k)
    if (name[k] == '.') dot = k;
  if (dot < 0) return false;
  const size_t n = std::strlen(extension);
  return static_cast<size_t>(length - dot - 1) == n && std::memcmp(name + dot + 1, extension, n) == 0;
}

// A plain file name: the data file may name the VZ file beside it, and
// nothing else (no directory, no scheme, no way up).
bool IsPlainFileName(const char* name, int32_t length) {
  // "demo.vz" passes; "..", "dir/demo.vz" and "c:demo.vz" do not. Both kinds of slash are refused
  // on every platform.
  if (length == 0) return false;
  if ((length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.')) return false;
  for (int32_t k = 0; k < length; ++k)
    if (name[k] == '/' || name[k] == '\\' || name[k] == ':') return false;
  return true;
}

}  // namespace

int ReadDataFileHeader(const char* text, int32_t length, char* name, int32_t capacity, int32_t* nameLength) {
  if (text == nullptr || length < 5 || std::memcmp(text, "%VZ ", 4) != 0) return kVzNotDataFile;
  // The name runs from after "%VZ " to the first blank, control character or line end: for "%VZ
  // demo.vz" the end is 11 and the name has 7 bytes. The unsigned comparison keeps bytes from 0x80
  // up, so UTF-8 names are read whole.
  int32_t end = 4;
  while (end < length && static_cast<unsigned char>(text[end]) >= '!') ++end;
  const int32_t n = end - 4;
  if (!IsPlainFileName(text + 4, n)) return kVzNotDataFile;
  // The zero byte needs room too, so a capacity of 256 takes 255 bytes. The status differs from
  // kVzNotDataFile so that the loader returns it instead of parsing the text as a VZ text.
  if (n >= capacity) return kExhaustedResources;
  std::memcpy(name, text + 4, static_cast<size_t>(n));
  name[n] = '\0';
  *nameLength = n;
  return 0;
}

int LoadAppOrDataText(FrameworkContext** holder, int32_t* instance, const char* name, int32_t nameLength,
                      const char* path, const char* text, int32_t textLength, bool keepSource,
                      bool* isDataFile, ExtensionRequestFn extension, void* user) {
  *isDataFile = false;
  // A negative length stands for a name that ends in a zero byte, and no name at all has length 0.
  if (nameLength < 0) nameLength = name != nullptr ? static_cast<int32_t>(std::strlen(name)) : 0;
  if (EndsWithExtension(name, nameLength, GetDefaultExtension(FrameworkInterp(*holder), 'l')))
    return kVzCannotOpenLibrary;
  // The name lives in this frame, which is enough because LoadAppText returns before the frame
  // ends.
  char vzName[kDataNameCapacity];
  int32_t vzNameLength = 0;
  const int header = ReadDataFileHeader(text, textLength, vzName, kDataNameCapacity, &vzNameLength);
  if (header == kVzNotDataFile)
    return LoadAppText(holder, instance, name, nameLength, path, text, textLength, nullptr, 0, keepSource,
                       extension, user);
  if (header != 0) return header;
  *isDataFile = true;
  // The contents go in as data and the VZ text is null; the name passed on is the one from the
  // header, not the caller's.
  return LoadAppText(holder, instance, vzName, vzNameLength, path, nullptr, 0, text, textLength, keepSource,
                     extension, user);
}

int LoadAppText(FrameworkContext** holder, int32_t* instance, const char* name, int32_t nameLength,
                const char* path, const char* text, int32_t textLength, const char* dataText,
                int32_t dataLength, bool keepSource, ExtensionRequestFn extension, void* user) {
  FrameworkContext* ctx = *holder;
  // With single instances the old application is closed before the new text is parsed, so a failed
  // load does not bring it back.
  if (ctx->singleInstance && ctx->instanceCount == 1) {
    int32_t only = -1;
    ListInstanceIds(ctx, &only);
    CloseInstance(holder, only);
  }
  for (;;) {
    // Closing and growing both take the holder, so the context is read from it anew in each round
    // and the request is built again around it.
    ctx = *holder;
    if (ctx->singleInstance)
      if (const int status = ResetFramework(ctx, false)) return status;
    ParseRequest request;
    request.context = ctx;
    request.instance = instance;
    request.name = name;
    request.nameLength = nameLength;
    request.path = path;
    request.text = text;
    request.textLength = textLength;
    request.dataText = dataText;
    request.dataLength = dataLength;
    request.keepSource = keepSource;
    request.extension = extension;
    request.user = user;
    const int status = ParseAppText(request);
    // A parse that ran out of memory starts over after the memory has grown. Other statuses,
    // success included, return at once, as does a failed growth, so the caller sees the parse's
    // own status.
    if (!IsFrameworkMemoryStatus(status) || !GrowFrameworkMemory(holder, status)) return status;
  }
}

int32_t RenameInstance(FrameworkContext* ctx, int32_t oldId, int32_t newId) {
  if (FindInstanceRecord(ctx, oldId) == nullptr) return -1;
  int32_t header = 0;
  // Returns the ID the instance has afterwards, so a refusal answers oldId: the same ID, one
  // already in use or an instance without a header record.
  if (oldId == newId || FindInstanceRecord(ctx, newId) != nullptr ||
      FindInstanceHeaderRecord(ctx, oldId, &header) != 0)
    return oldId;
  // The store goes first because it can still refuse, and until then nothing has changed.
  if (SetStoreEntryId(FrameworkVariableStore(ctx), oldId, newId) != 0) return oldId;
  AppRecordWords(ctx)[header + 2] = newId;
  // The record is found by its old ID, so this lookup must come before the ID in it changes.
  FindInstanceRecord(ctx, oldId)->id = newId;
  if (ctx->currentInstance == oldId) ctx->currentInstance = newId;
  return newId;
}

}  // namespace oxe
