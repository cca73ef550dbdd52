// The framework test host: the runtime's engine host and start-up (a
// framework in a block of its own with the growth protocol, an operation
// that answers a memory status being repeated after the block has grown,
// up to a largest size), with capture of what is written on descriptors 1
// and 2, a fake clock, a cancel flag, a picture of 560 by 420 as the view,
// and callbacks that record what they are given.
//
// In stress mode (OXE_TEST_STRESS=1) every framework starts from the
// smallest block that initialises and every growth moves the block to a
// fresh allocation, freeing the old one, so that a pointer kept across a
// growth is caught by the address sanitizer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/extensions/extensions.h"
#include "framework/framework_context.h"
#include "shell/host/engine_host.h"

namespace oxe::test {

// The smallest block InitFramework accepts.
inline constexpr int64_t kSmallestFrameworkBlock = kFrameworkHeaderBytes + 53248;

class TestFramework {
 public:
  // size 0: 8 MiB, or the smallest block in stress mode.
  // createWindows: vzload and figure may make windows.
  explicit TestFramework(int64_t size = 0, bool singleInstance = true, bool createWindows = false);
  ~TestFramework();
  TestFramework(const TestFramework&) = delete;
  TestFramework& operator=(const TestFramework&) = delete;

  // The context moves with the block: fetch it again after every growth.
  FrameworkContext* ctx() const { return host_.framework(); }
  FrameworkContext** holder() { return host_.handle(); }
  int64_t blockSize() const { return host_.blockSize(); }
  int growths() const { return host_.growths(); }
  int refusals() const { return host_.refusals(); }
  EngineHost& host() { return host_; }
  PictureView& picture() { return picture_; }

  // Runs op, growing the block and repeating while it answers a memory status
  // and the block grows; answers the last status.
  int Run(const std::function<int(FrameworkContext*)>& op) { return host_.Run(op); }
  // Runs OXE text as a command line, with growth.
  int Eval(const std::string& text);

  void setLargestBlock(int64_t bytes) { host_.setMemMax(bytes); }
  void setCancel(bool on) { cancel_ = on; }
  static void setTime(double now) { fakeNow_ = now; }

  std::string out() const { return out_; }
  std::string err() const { return err_; }
  // err() without what growing the block wrote: the notices of the new
  // size and the memory statuses of the attempts that were repeated.
  std::string errWithoutGrowth() const;
  void clearOutput() { out_.clear(); err_.clear(); }
  // Texts given to the message callback, with their instance IDs.
  const std::vector<std::pair<int32_t, std::string>>& messages() const { return messages_; }

  // --- A host with a command window ------------------------------------------------
  // Installs the create-window and figure-notify callbacks, which registers
  // the figure table (figure, drawnow, currentfigure, figuretitle, vzload)
  // in front of the main table. Windows are numbered 100, 101, ... in the
  // order they are made.
  int EnableFigureWindows();
  // What the create-window callback answers (true at first).
  void setWindowAnswer(bool accept) { acceptWindows_ = accept; }
  // The size the notify callback reports for code 's'; false: it answers false.
  void setWindowSize(int32_t width, int32_t height, bool answer = true) {
    windowSize_[0] = width;
    windowSize_[1] = height;
    sizeAnswer_ = answer;
  }
  struct FigureNotice {
    int32_t instance;
    char code;
    std::string text;  // for 't'
    int32_t size[2];   // for 'S'
    intptr_t window;
  };
  const std::vector<FigureNotice>& notices() const { return notices_; }
  const std::vector<int32_t>& windowsMade() const { return windowsMade_; }
  // A command line run in the current figure, as the command window runs
  // it: the figure prepared, the line run, the list committed, with growth.
  int RunInFigure(const std::string& text);
  // The display lists of every figure as text (see framework/figure/figure_dump.h).
  std::string DumpFigures();

 private:
  static double FakeClock(void* slot, bool cpuTime, bool reset);
  static bool PollCancel(void* user);
  static bool NotifyPicture(FrameworkContext* ctx, int32_t instance, int code, const char* text,
                            int32_t* values, intptr_t window, void* user);
  static void Capture(int fd, const char* bytes, int length, void* user);
  static void RecordMessage(FrameworkContext* ctx, int32_t instance, const char* text, void* user);
  static bool MakeWindow(FrameworkContext* ctx, int32_t instance, intptr_t* window, void* user);
  static bool RecordNotice(FrameworkContext* ctx, int32_t instance, int code, const char* text,
                           int32_t* size, intptr_t window, void* user);

  EngineHost host_;
  PictureView picture_{560, 420};
  std::string out_, err_;
  bool cancel_ = false;
  static inline double fakeNow_ = 0;
  double timers_[6] = {};
  std::vector<std::pair<int32_t, std::string>> messages_;
  bool acceptWindows_ = true;
  int32_t windowSize_[2] = {640, 480};
  bool sizeAnswer_ = true;
  std::vector<FigureNotice> notices_;
  std::vector<int32_t> windowsMade_;
};

}  // namespace oxe::test
