// A host of the framework without windows: the framework's callbacks over
// plain memory, for the headless runtime and the tests. The block grows up
// to a largest size (in stress mode by moving to a fresh allocation every
// time, so that a pointer kept across a growth is caught), the clock is the
// system's or a fake one the caller sets, creating a window is optional,
// and the figure notification answers a picture size.
//
// Start-up follows the runtime's order: the framework with its main table,
// then the host table and the file table in front of it, then the figure
// callbacks, which put the figure table in front of everything; the source
// character set is UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/extensions.h"
#include "framework/framework_context.h"

namespace oxe {

// Reads a library file for the file table's "+readlib" (the library search
// path's open callback): 0 read, 3 too large, 300 not there.
using HeadlessLibraryReader = int (*)(const char* candidate, uint8_t schemeFlag, char* buffer, int bufferSize,
                                      int* length);

struct HeadlessOptions {
  int64_t initialBytes = int64_t{8} << 20;
  int64_t largestBytes = int64_t{256} << 20;
  bool moveOnGrowth = false;  // stress: every growth moves the block
  bool realClock = false;     // else the fake clock of SetFakeTime
  bool createWindows = false; // vzload and figure may make windows
  int32_t pictureWidth = 560;
  int32_t pictureHeight = 420;
  bool singleInstance = true;
  uint8_t lineEnd = 1;        // of what descriptors 1 to 3 receive: 1 LF, 2 CR LF
  HeadlessLibraryReader libraryReader = nullptr;  // null: no library file is found
};

class HeadlessHost {
 public:
  // What the program writes on descriptors 1, 2 and 3.
  using OutputFn = std::function<void(int fd, const char* bytes, int length)>;

  explicit HeadlessHost(const HeadlessOptions& options);
  ~HeadlessHost();
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // The start-up sequence; 0 or the failing status.
  int Start();

  // The context moves with the block: fetch it again after every growth.
  FrameworkContext* ctx() const { return holder_; }
  FrameworkContext** holder() { return &holder_; }
  int64_t blockSize() const { return size_; }
  int growths() const { return growths_; }
  int refusals() const { return refusals_; }
  void setLargestBlock(int64_t bytes) { options_.largestBytes = bytes; }

  // Runs op, growing the block and repeating while it answers a memory
  // status and the block grows; the last status.
  int Run(const std::function<int(FrameworkContext*)>& op);

  void setOutput(OutputFn output) { output_ = std::move(output); }
  void setCancel(bool on) { cancel_ = on; }
  static void SetFakeTime(double now) { fakeNow_ = now; }
  bool quitRequested() const { return quit_; }
  // Windows created (instance IDs) and titles given ('t'), in order.
  const std::vector<int32_t>& windows() const { return windows_; }
  const std::vector<std::string>& titles() const { return titles_; }
  const std::vector<std::pair<int32_t, std::string>>& messages() const { return messages_; }

 private:
  static bool GrowBlock(void** block, int64_t* size, void* user);
  static double ReadClock(void* slot, bool cpuTime, bool restart);
  static bool PollCancel(void* user);
  static void RecordMessage(FrameworkContext* ctx, int32_t instance, const char* text, void* user);
  static bool CreateWindow(FrameworkContext* ctx, int32_t instance, intptr_t* window, void* user);
  static bool NotifyFigure(FrameworkContext* ctx, int32_t instance, int code, const char* text, int32_t* size,
                           intptr_t window, void* user);
  static int WriteHook(InterpContext* ictx, int fd, const char* bytes, int length, intptr_t cookie);
  static int BufferingHook(InterpContext* ictx, int fd, uint8_t mode, intptr_t cookie);
  static int IoControlHook(InterpContext* ictx, int fd, int code, int32_t* value, intptr_t cookie);
  static int QuitBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);
  void FillTables();

  HeadlessOptions options_;
  void* block_ = nullptr;
  int64_t size_ = 0;
  FrameworkContext* holder_ = nullptr;
  int growths_ = 0;
  int refusals_ = 0;
  bool cancel_ = false;
  bool quit_ = false;
  static inline double fakeNow_ = 0;
  double timers_[6] = {};
  OutputFn output_;
  std::vector<int32_t> windows_;
  std::vector<std::string> titles_;
  std::vector<std::pair<int32_t, std::string>> messages_;
  std::vector<ExtFunctionRecord> hostTable_;
  std::vector<ExtFunctionRecord> fileTable_;
};

// Records of the host table and of the file table, for the checks of their
// positions.
inline constexpr int kHeadlessHostTableRecords = 46;
inline constexpr int kHeadlessFileTableRecords = 9;

}  // namespace oxe
