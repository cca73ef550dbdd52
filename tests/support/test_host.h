// The engine test host: an interpreter in a block of its own, with the growth
// protocol a real host follows (an operation that runs out of room is repeated
// after the block has grown), capture of what the engine writes, a fake clock
// and a user-break flag.
//
// Stress mode (environment OXE_TEST_STRESS=1) starts every engine from the
// smallest block and moves the block to a fresh allocation at every growth,
// freeing the old one, so that a pointer kept across a growth is caught by the
// address sanitizer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/context.h"
#include "engine/extensions/extensions.h"

namespace oxe::test {

bool StressMode();

class TestEngine {
 public:
  // A block of `size` bytes; 0 takes the default (1 MiB, or the minimum in
  // stress mode). The base frame is written unless `withBaseFrame` is false.
  // The engine's message table is registered ("+errmsgtable") unless
  // `withMessageTable` is false.
  explicit TestEngine(int64_t size = 0, bool withBaseFrame = true, bool withMessageTable = true);
  ~TestEngine();
  TestEngine(const TestEngine&) = delete;
  TestEngine& operator=(const TestEngine&) = delete;

  // The context. It moves when the block grows: fetch it again after Run.
  InterpContext* ctx() const { return ctx_; }
  int64_t blockSize() const { return size_; }
  int growths() const { return growths_; }

  // Runs `op` and repeats it after growing the block for as long as it answers
  // a memory-exhaustion status; answers its last status. When the block
  // cannot grow any more, or a growth left the sizes of the areas as they
  // were, `op` runs once more with growth refused, so that it reports the
  // status as an error.
  int Run(const std::function<int(InterpContext*)>& op);
  // Grows the block by half (at least to `minimum` bytes, and to the size a
  // request of known size asked for), giving the new room to the area that
  // `status` names; false when the block cannot grow.
  bool Grow(int status, int64_t minimum = 0);
  // The largest block Grow makes (256 MiB unless set); the engine is told,
  // so that it refuses at once what could never fit.
  void setLargestBlock(int64_t bytes) {
    largest_ = bytes;
    SetLargestBlock(ctx_, bytes);
  }

  // What the engine wrote to the capture descriptor 6.
  std::string captured() const { return std::string(capture_, captureLength_); }
  void clearCaptured() { captureLength_ = 0; }

  // Fake clock: both the wall and the CPU clock read `now` seconds. The time
  // is the process's: every engine reads the same fake clock.
  static void setTime(double now) { now_ = now; }
  // User break: the break poll answers this flag.
  void setBreak(bool on) { break_ = on; }
  // A break poll of the test's own in place of that flag's, installed again
  // whenever the block grows (which installs the host's callbacks anew).
  void setBreakPoll(BreakPollFn poll, void* data);

  // In-memory sources, served through "+readfn" (function files) and
  // "+readlib" (library texts) hooks registered at the first call. A
  // source's first line is 1.
  void addFunctionSource(const std::string& name, const std::string& text);
  void addLibrarySource(const std::string& name, const std::string& text);

 private:
  static double ReadClock(void* state, bool cpuTime, bool restart);
  static int ReadSource(InterpContext* ctx, const char* name, const char* suffix,
                        const char* reference, char* buffer, int bufferSize, int* length,
                        int* firstLine, int* sandboxed, intptr_t cookie);
  void RegisterSourceHooks();
  static bool PollBreak(void* data);
  void InstallHostCallbacks();

  char* block_ = nullptr;
  int64_t size_ = 0;
  InterpContext* ctx_ = nullptr;
  int growths_ = 0;
  int64_t largest_;
  static constexpr int kCaptureCapacity = 1 << 16;
  char capture_[kCaptureCapacity];
  int captureLength_ = 0;
  static inline double now_ = 0;
  double clockState_[2] = {};
  bool break_ = false;
  BreakPollFn breakPoll_ = nullptr;
  void* breakPollData_ = nullptr;
  std::map<std::string, std::string> functionSources_;
  std::map<std::string, std::string> librarySources_;
  ExtFunctionRecord sourceHooks_[3] = {};
  bool sourceHooksRegistered_ = false;
};

}  // namespace oxe::test
