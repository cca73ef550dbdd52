/*
 * Connects a runtime's engine to the files around it and gives its first view a size. Text files
 * are read whole, up to a limit, and a "+readfn" hook finds VZ files through the same reader.
 * Saved output goes to memory instead: the write, control and buffering hooks share one
 * process-wide sink and answer kBadFileId for descriptors other than its own.
 * RegisterRuntimeTables reserves that descriptor, so it has to run before anything is written to
 * the sink.
 */
#include "tools/runtime_start.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/extensions/extensions.h"
#include "engine/descriptors/fd.h"
#include "engine/status.h"
#include "framework/figure/subplot_layout.h"
#include "framework/framework_context.h"
#include "shell/extensions/runtime_extensions.h"
#include "shell/host/engine_host.h"
#include "shell/host/host_hooks.h"
#include "shell/host/picture_size.h"
#include "textio/posix_file.h"
#include "tools/host_files.h"

namespace oxe {
namespace {

constexpr int64_t kLargestText = int64_t{64} << 20;

// "+readfn" for the VZ file a data file names: NAME.vz beside the data file
// (the reference), and nothing else.
int ReadVzFileBeside(InterpContext*, const char* name, const char* suffix, const char* reference, char* buffer,
                     int bufferSize, int* length, int* firstLine, int* sandboxed, intptr_t) {
  if (suffix == nullptr || std::strcmp(suffix, ".vz") != 0 || reference == nullptr) return kFileNotFound;
  // Only a bare name may pass, since a separator, a colon or ".." could lead out of the
  // reference's directory. DirectoryOf keeps the trailing slash, so "fig" beside "data/a.bin"
  // becomes "data/fig.vz".
  if (name[0] == '\0' || std::strpbrk(name, "/\\:") != nullptr || std::strcmp(name, "..") == 0) return kFileNotFound;
  const std::string path = DirectoryOf(reference) + name + suffix;
  std::string text;
  if (!ReadApplicationFile(path.c_str(), &text)) return kFileNotFound;
  // A null buffer asks for the length alone. Otherwise one byte must stay free: a text of 100
  // bytes needs a bufferSize of at least 101.
  if (buffer != nullptr) {
    if (static_cast<int64_t>(text.size()) >= bufferSize) return kDataOverflow;
    std::memcpy(buffer, text.data(), text.size());
  }
  *length = static_cast<int>(text.size());
  if (firstLine != nullptr) *firstLine = 1;
  if (sandboxed != nullptr) *sandboxed = 0;
  return kOk;
}

SaveSink saveSink;

int WriteSaveSink(InterpContext*, int fd, const char* bytes, int length, intptr_t) {
  if (saveSink.fd < 0 || fd != saveSink.fd) return kBadFileId;
  saveSink.bytes.append(bytes, static_cast<size_t>(std::max(length, 0)));
  return kOk;
}

int ControlSaveSink(InterpContext*, int fd, int code, int32_t* value, intptr_t) {
  if (saveSink.fd < 0 || fd != saveSink.fd) return kBadFileId;
  switch (code) {
    case kIocTell:
      // The position is handed back in 32 bits, so a larger one is refused rather than wrapped.
      if (saveSink.bytes.size() > static_cast<size_t>(INT32_MAX)) return kNotSupported;
      *value = static_cast<int32_t>(saveSink.bytes.size());
      return kOk;
    case kIocSeekStart:
      if (*value < 0 || static_cast<size_t>(*value) > saveSink.bytes.size()) return kBadArg;
      // Seeking back drops what follows, which keeps the position equal to the size: after 10
      // bytes, a seek to 4 leaves 4 and the next write continues there. Seeking past the end is
      // refused above, so no gap arises.
      saveSink.bytes.resize(static_cast<size_t>(*value));
      return kOk;
    case kIocFlush:
      return kOk;
    default:
      return kNotSupported;
  }
}

int HoldSaveSink(InterpContext*, int fd, uint8_t, intptr_t) {
  return saveSink.fd >= 0 && fd == saveSink.fd ? kOk : kBadFileId;
}

// Saved files have CR LF line ends (the count byte 2).
const ExtFunctionRecord kVzFileTable[] = {
    {AsExtFn(&ReadVzFileBeside), 0, 0, "+readfn", 0, 0, 0, 0},
    {AsExtFn(&WriteSaveSink), 0, 0, "+write", 2, 0, 0, 0},
    {AsExtFn(&ControlSaveSink), 0, 0, "+iocontrol", 0, 0, 0, 0},
    {AsExtFn(&HoldSaveSink), 0, 0, "+iocbuffering", 0, 0, 0, 0},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

}  // namespace

bool ReadApplicationFile(const char* path, std::string* text) {
  // Only a regular file: opening a pipe or a device could wait for a
  // writer for ever, before any break is looked at.
  PosixFile in;
  if (!in.Open(path, FileOpenMode::kRead)) return false;
  char buffer[65536];
  int64_t n = 0;
  while ((n = in.Read(buffer, sizeof buffer)) > 0) {
    text->append(buffer, static_cast<size_t>(n));
    // The chunk that crosses the limit is already appended, so the size test below fails the read.
    // On failure the text keeps what was read so far.
    if (static_cast<int64_t>(text->size()) > kLargestText) break;
  }
  return n >= 0 && static_cast<int64_t>(text->size()) <= kLargestText;
}

std::string DirectoryOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? std::string(path, static_cast<size_t>(slash - path + 1)) : std::string();
}

SaveSink& RuntimeSaveSink() { return saveSink; }

int RegisterRuntimeTables(EngineHost& host) {
  AttachRuntimeExtensions(host);
  return host.Run([](FrameworkContext* c) {
    // Reserved before the table goes in, because its hooks know their stream by this number.
    saveSink.fd = AllocateFds(FrameworkInterp(c), 1);
    if (const int status = AddExtensionTable(FrameworkInterp(c), kVzFileTable, false)) return status;
    // Function files are found as the command-line runner finds them.
    return AddExtensionTable(FrameworkInterp(c), FunctionFileTable(), false);
  });
}

int LoadRequestedExtension(FrameworkContext* ctx, const char* name, int32_t length, void*) {
  return EngineHost::LoadListedExtension(ctx, name, length, nullptr);
}

void SizeFirstView(EngineHost& host, PictureView& picture, int32_t id) {
  int32_t width = 640, height = 480;
  picture.GetSize(&width, &height);
  double askedWidth = 0, askedHeight = 0;
  // The requested size counts only when both sides are at least 1; 0.5 by 300 leaves the picture's
  // own size in place. The cap is applied while the values are still doubles, since converting one
  // beyond the int32_t range is undefined.
  if (GetRequestedWindowSize(host.framework(), id, &askedWidth, &askedHeight) && askedWidth >= 1 &&
      askedHeight >= 1) {
    // A size restored from an image is held as a program's request is.
    width = static_cast<int32_t>(std::min<double>(askedWidth, kLargestPictureSide));
    height = static_cast<int32_t>(std::min<double>(askedHeight, kLargestPictureSide));
  }
  BoundPictureSize(&width, &height);
  ResizeInstanceView(host.handle(), id, 0, width, 0, height);
}

}  // namespace oxe
