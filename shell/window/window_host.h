// The window's engine host: the engine host with the busy indication shown
// in the frame's status bar ("Running" in pane 1 while a handler runs), the
// interpreter's input requests asked in the prompt dialog or a message box
// over the frame, the
// window's hooks (quit closes the frame after the running handler; the
// break poll looks at the window's queue) and the guard that keeps events
// out of the framework while its code runs.
#pragma once

#include <string>

#include "shell/host/engine_host.h"

namespace oxe {

namespace shell {
class FrameWindow;
}

class WindowHost : public EngineHost {
 public:
  using EngineHost::EngineHost;

  // `dialog` is the framework's DialogPrompt; the framework waits while
  // the dialog runs, its windows' events held as during the break poll.
  bool PromptInput(InterpContext* ictx, const void* dialog) override;
  void ShowBusy(bool on, double elapsed) override;
  // The frame whose status bar shows the busy state and which owns the
  // message boxes and file dialogs; null: none.
  void SetStatusFrame(shell::FrameWindow* frame) { statusFrame_ = frame; }

  // The file dialogs of getfile and putfile (the host library's dialog
  // hook; data: the WindowHost): the open dialog with the filter, the save
  // dialog with the initial name, both over the frame and held from the
  // framework's events as the prompt is. True with the chosen path.
  static bool AskForFile(bool save, const std::string& title, const std::string& filterOrName, std::string* path,
                         void* host);

 private:
  shell::FrameWindow* statusFrame_ = nullptr;
};

// The quit callback of the host hooks (data: none): the main window closes
// at the frame's next timer tick, after the running handler (timers are
// held while the framework's code runs). The frame takes the request.
void RequestWindowQuit(void* data);
bool TakeQuitRequest();
// The break poll of a running program: at most every 50 ms the window's
// queue is pumped with input dropped and timers held, a Ctrl+Break
// (Ctrl+Pause) sets the break; SIGINT sets it too. True once per break.
bool PollCtrlBreak(void* data);
// Sets the break from a signal handler.
void RaiseBreak();
// While the queue is pumped from inside the framework: a paint then only
// copies the stored buffer.
bool PumpingInsideFramework();

}  // namespace oxe
