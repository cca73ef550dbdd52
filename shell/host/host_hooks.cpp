/*
 * Builds the two extension tables of a host and holds the hooks their records call. Install stores
 * the parts, fills the tables from them and registers both; a hook called later gets its record's
 * cookie, which leads back to the HostHooks object. Since cookies are plain addresses, the object
 * must stay in place while the tables are in use. ReadClock and HandleFigureWindowRequest stand
 * outside the tables and work on the slot or view handed to them.
 */
#include "shell/host/host_hooks.h"

#include <cstring>
#include <ctime>

#include "engine/descriptors/fd.h"
#include "engine/status.h"
#include "shell/host/engine_host.h"
#include "shell/host/file_reader.h"
#include "shell/host/host_records.h"
#include "shell/host/lapack_records.h"
#include "shell/host/picture_size.h"
#include "framework/host_interface.h"
#include "textio/charsets.h"
#include "textio/file_library.h"

namespace oxe {
namespace {

ExtFunctionRecord Record(const char* name, ExtFn function = nullptr, intptr_t cookie = 0, uint8_t minIn = 0,
                         uint8_t maxIn = 0, uint8_t minOut = 0, uint8_t maxOut = 0) {
  return MakeHostRecord(name, function, cookie, minIn, maxIn, minOut, maxOut);
}

// Valid only for records whose cookie is the `self` of FillTables; the clock and dialog builtins
// work on &library_ instead, which must not be read this way.
HostHooks& HooksOf(intptr_t cookie) { return *reinterpret_cast<HostHooks*>(cookie); }

}  // namespace

// Reads parts_, so Install has to set it first. Appending may move a vector's storage, so data()
// is taken only once both tables are complete.
void HostHooks::FillTables() {
  const auto self = reinterpret_cast<intptr_t>(this);
  const auto state = reinterpret_cast<intptr_t>(&library_);
  hostTable_.clear();
  hostTable_.push_back(Record("!OXE"));
  // The "+write" record's first count byte is the end of line written for it.
  hostTable_.push_back(Record("+write", AsExtFn(&WriteStandardOutput), self, parts_.newlineStyle));
  hostTable_.push_back(Record("+iocbuffering", AsExtFn(&AcceptStandardBuffering), self));
  hostTable_.push_back(Record("+iocontrol", AsExtFn(&AcceptStandardIoControl), self));
  hostTable_.push_back(Record("@OXE"));
  hostTable_.push_back(Record("@Vizimath"));
  hostTable_.push_back(Record("quit", &RequestQuit, self));
  hostTable_.push_back(Record("hasfeature", &HasfeatureBuiltin, state, 1, 1, 1, 1));
  AppendClockAndDialogRecords(&hostTable_, &library_);
  AppendLapackRecords(&hostTable_);
  AppendLaunchAndEnvironmentRecords(&hostTable_, &library_);
  hostTable_.push_back(ExtFunctionRecord{});

  fileTable_.clear();
  fileTable_.push_back(Record("@OXE"));
  fileTable_.push_back(Record("=fileio"));
  fileTable_.push_back(Record("fopen", &FopenBuiltin, 0, 1, 2, 1, 1));
  fileTable_.push_back(Record("+read", AsExtFn(&FileReadHook)));
  // Files are written with LF line ends; text mode makes them CR LF.
  fileTable_.push_back(Record("+write", AsExtFn(&FileWriteHook), 0, 1));
  fileTable_.push_back(Record("+fclose", AsExtFn(&FileCloseHook)));
  fileTable_.push_back(Record("+iocontrol", AsExtFn(&FileIoControlHook)));
  // This cookie is the address of a function, not of a HostHooks object; without a reader in the
  // parts it is ReadLibraryFileOrUrl.
  const OpenLibraryFileFn reader = parts_.libraryReader != nullptr ? parts_.libraryReader : &ReadLibraryFileOrUrl;
  fileTable_.push_back(Record("+readlib", AsExtFn(&ReadLibraryFromPath), reinterpret_cast<intptr_t>(reader)));
  fileTable_.push_back(Record("+convertcharset", AsExtFn(&ConvertCharsetHook)));
  // The zeroed record ends the table and is not among the nine that kFileTableRecords counts.
  fileTable_.push_back(ExtFunctionRecord{});
}

int HostHooks::Install(EngineHost& host, const Parts& parts, CreateWindowFn create) {
  parts_ = parts;
  library_.parts = parts.library;
  FillTables();
  if (const int status = host.Run([&](FrameworkContext* c) { return RegisterExtensionTable(c, hostTable_.data()); }))
    return status;
  if (const int status = host.Run([&](FrameworkContext* c) { return RegisterExtensionTable(c, fileTable_.data()); }))
    return status;
  // Without a create-window callback installed before, this puts the
  // figure table in front of both.
  return host.SetFigureCallbacks(create, nullptr, nullptr);
}

int HostHooks::WriteStandardOutput(InterpContext*, int fd, const char* bytes, int length, intptr_t cookie) {
  if (fd < kFdOutput || fd > kFdPrompt) return kBadFileId;
  const Parts& parts = HooksOf(cookie).parts_;
  // Text for the prompt descriptor, an empty write and a missing writer are all dropped and still
  // answer kOk, so the program sees no error.
  if (fd != kFdPrompt && parts.writer != nullptr && length > 0) parts.writer(fd, bytes, length, parts.writerData);
  return kOk;
}

int HostHooks::AcceptStandardBuffering(InterpContext*, int fd, uint8_t, intptr_t) {
  return fd >= kFdOutput && fd <= kFdPrompt ? kOk : kBadFileId;
}

int HostHooks::AcceptStandardIoControl(InterpContext*, int fd, int, int32_t*, intptr_t) {
  return fd == kFdOutput || fd == kFdError ? kOk : kBadFileId;
}

int HostHooks::RequestQuit(InterpContext*, int, int, intptr_t cookie) {
  const Parts& parts = HooksOf(cookie).parts_;
  if (parts.quit != nullptr) parts.quit(parts.quitData);
  return kOk;
}

// The old reference is read before a reset replaces it, so a resetting call still returns the time
// since the previous one. With a reference of 2000000000 and a clock at 3500000000 it returns 1.5;
// a slot still at zero gives the clock's raw value in seconds.
double ReadClock(void* slot, bool cpuTime, bool reset) {
  timespec now{};
  if (clock_gettime(cpuTime ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_MONOTONIC, &now) != 0) return 0.0;
  const int64_t nanos = int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
  int64_t reference = 0;
  std::memcpy(&reference, slot, sizeof reference);
  if (reset) std::memcpy(slot, &nanos, sizeof nanos);
  return 1e-9 * static_cast<double>(nanos - reference);
}

bool HandleFigureWindowRequest(FrameworkContext*, int32_t, int code, const char* text, int32_t* values, intptr_t,
                               void* data) {
  // The data must have been a FigureView* when it became void*: a pointer to a derived view is
  // converted to FigureView* first, since this cast cannot adjust it.
  auto* view = static_cast<FigureView*>(data);
  if (view == nullptr) return false;
  switch (code) {
    case 'S':
      if (values == nullptr) return false;
      // What a program asks for is held to what a picture can be.
      BoundPictureSize(&values[0], &values[1]);
      view->Resize(values[0], values[1]);
      return true;
    case 's':
      if (values == nullptr) return false;
      view->GetSize(&values[0], &values[1]);
      return true;
    case 't':
      if (text == nullptr) return false;
      view->SetTitle(Utf8zToWide(text));
      return true;
    case 'u':
      view->RepaintNow();
      return true;
    default:
      return false;
  }
}

}  // namespace oxe
