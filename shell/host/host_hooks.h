// The shell's two extension tables (the host table and the file table),
// owned by each host so that several hosts live in one process, and the
// hooks and callbacks they and start-up install: the standard descriptors,
// quit, the clock, and the figure-window requests over a view.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/library_path.h"
#include "engine/extensions/extensions.h"
#include "framework/framework_context.h"
#include "shell/host/host_builtins.h"
#include "shell/wide_strings.h"

namespace oxe {

class EngineHost;

// The window (or picture) that shows the figures.
class FigureView {
 public:
  virtual ~FigureView() = default;
  virtual void GetSize(int32_t* width, int32_t* height) = 0;
  virtual void Resize(int32_t width, int32_t height) = 0;
  virtual void SetTitle(const Utf16String& title) = 0;
  virtual void RepaintNow() = 0;
};

// A view without a window: a picture of a size, 640 by 480 until resized,
// and the titles it was given.
class PictureView : public FigureView {
 public:
  PictureView() = default;
  PictureView(int32_t width, int32_t height) : width_(width), height_(height) {}
  void GetSize(int32_t* width, int32_t* height) override {
    *width = width_;
    *height = height_;
  }
  void Resize(int32_t width, int32_t height) override {
    width_ = width;
    height_ = height;
  }
  void SetTitle(const Utf16String& title) override { titles_.push_back(title); }
  void RepaintNow() override { ++repaints_; }
  const std::vector<Utf16String>& titles() const { return titles_; }
  int repaints() const { return repaints_; }

 private:
  int32_t width_ = 640;
  int32_t height_ = 480;
  std::vector<Utf16String> titles_;
  int repaints_ = 0;
};

// What a program writes on descriptor 1 or 2.
using StandardWriter = void (*)(int fd, const char* bytes, int length, void* user);
using QuitFn = void (*)(void* user);

// Records in each table, and where the host table's records stand.
inline constexpr int kHostTableRecords = 46;
inline constexpr int kFileTableRecords = 9;

class HostHooks {
 public:
  struct Parts {
    StandardWriter writer = nullptr;  // null: what descriptors 1 and 2 receive is dropped
    void* writerData = nullptr;
    uint8_t newlineStyle = 1;         // 1 LF, 2 CR LF
    OpenLibraryFileFn libraryReader = nullptr;
    QuitFn quit = nullptr;
    void* quitData = nullptr;
    HostLibraryParts library;
  };

  // Fills both tables, registers the host table and then the file table in
  // front of it, then the figure callbacks (which put the figure table in
  // front of both); 0 or the failing status.
  int Install(EngineHost& host, const Parts& parts, CreateWindowFn create);

  const ExtFunctionRecord* hostTable() const { return hostTable_.data(); }
  const ExtFunctionRecord* fileTable() const { return fileTable_.data(); }
  HostLibraryState& library() { return library_; }
  // The raw clock values of the six timers (stride 8).
  int64_t* timerSlots() { return timers_; }

  // "+write": descriptors 1 and 2 to the writer, 3 dropped, others 302.
  static int WriteStandardOutput(InterpContext* ictx, int fd, const char* bytes, int length, intptr_t cookie);
  // "+iocbuffering": 1 to 3 accepted, others 302.
  static int AcceptStandardBuffering(InterpContext* ictx, int fd, uint8_t mode, intptr_t cookie);
  // "+iocontrol": 1 and 2 accepted, the value untouched; others 302.
  static int AcceptStandardIoControl(InterpContext* ictx, int fd, int code, int32_t* value, intptr_t cookie);
  // quit: asks the host to end after the current event.
  static int RequestQuit(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);

 private:
  void FillTables();

  Parts parts_;
  HostLibraryState library_;
  int64_t timers_[6] = {};
  std::vector<ExtFunctionRecord> hostTable_;
  std::vector<ExtFunctionRecord> fileTable_;
};

// The clock of the interpreter and of the framework's timers: seconds since
// the slot's reference (an int64 of nanoseconds) of processor time or of the
// monotonic clock; reset makes now the reference. 0.0 when the system's
// clock cannot be read, the slot unchanged.
double ReadClock(void* slot, bool cpuTime, bool reset);

// The figure-notification callback over the FigureView given as data:
// 'S' resize to values[0] by values[1] (held to kLargestPictureSide a
// side), 's' read the size, 't' title from
// UTF-8, 'u' repaint at once; true when served, false for any other code or
// a missing argument.
bool HandleFigureWindowRequest(FrameworkContext* ctx, int32_t instance, int code, const char* text,
                               int32_t* values, intptr_t window, void* view);

}  // namespace oxe
