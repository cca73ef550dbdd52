/*
 * Runs the dialogs that the framework's code opens and polls for a break while that code works,
 * keeping the window's events from re-entering it. The dialogs set the shared pumping flag for the
 * length of their own loop; the poll sets it too and does not pump while it is already set. The
 * break and quit flags are raised in one place and taken in another by an exchange, which reads
 * and clears them in one step. The poll drops input and timers through an event filter that lives
 * for one pump.
 */
#include "shell/window/window_host.h"

#include <QApplication>
#include <atomic>
#include <QElapsedTimer>
#include <QKeyEvent>

#include "framework/instances/dialogs.h"
#include "shell/platform/frame_window.h"
#include "shell/platform/platform_dialogs.h"
#include "shell/window/prompt_input.h"

namespace oxe {
namespace {

std::atomic<bool> breakRequested{false};
bool pumping = false;
std::atomic<bool> quitRequested{false};

// Drops input and timer events while the queue is pumped inside the
// framework; keeps Ctrl+Break as the break.
class BreakFilter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Pause || key->key() == Qt::Key_Cancel) &&
            (key->modifiers() & Qt::ControlModifier) != 0)
          breakRequested = true;
        // The press is swallowed whether or not it was the break, so keys typed during the pump do
        // not reach the view.
        return true;
      }
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      // A timer event let through here would run idle processing inside the framework's code.
      case QEvent::Timer:
      case QEvent::Close:
        return true;
      default:
        return QObject::eventFilter(watched, event);
    }
  }
};

}  // namespace

bool WindowHost::PromptInput(InterpContext*, const void* dialog) {
  // The dialog's own loop pumps the queue from inside the framework: the
  // frame's and the view's events stay out of it meanwhile.
  const bool wasPumping = pumping;
  pumping = true;
  const bool answered = PromptForInput(*static_cast<const DialogPrompt*>(dialog), statusFrame_);
  pumping = wasPumping;
  return answered;
}

bool WindowHost::AskForFile(bool save, const std::string& title, const std::string& filterOrName, std::string* path,
                            void* host) {
  QWidget* owner = static_cast<WindowHost*>(host)->statusFrame_;
  const QString caption = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
  const QString second = QString::fromUtf8(filterOrName.data(), static_cast<qsizetype>(filterOrName.size()));
  const bool wasPumping = pumping;
  pumping = true;
  const QString chosen = save ? shell::SaveFileDialog(owner, caption, QString(), second)
                              : shell::OpenFileDialog(owner, caption, shell::QtFileFilter(second));
  pumping = wasPumping;
  // An empty name means that no file was chosen; *path then keeps its old value.
  if (chosen.isEmpty()) return false;
  *path = chosen.toStdString();
  return true;
}

void WindowHost::ShowBusy(bool on, double) {
  if (statusFrame_ != nullptr) statusFrame_->SetPaneText(1, on ? QStringLiteral("Running") : QString());
}

void RequestWindowQuit(void*) { quitRequested = true; }
bool TakeQuitRequest() { return quitRequested.exchange(false); }

bool PollCtrlBreak(void*) {
  static QElapsedTimer sincePump;
  // The first call pumps at once because the clock is not yet valid; a call 30 ms later skips the
  // pump and just reads the flag.
  if (QApplication::instance() != nullptr && !pumping && (!sincePump.isValid() || sincePump.elapsed() >= 50)) {
    sincePump.start();
    BreakFilter filter;
    QApplication::instance()->installEventFilter(&filter);
    pumping = true;
    QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    pumping = false;
    QApplication::instance()->removeEventFilter(&filter);
  }
  return breakRequested.exchange(false);
}

void RaiseBreak() { breakRequested = true; }
bool PumpingInsideFramework() { return pumping; }

}  // namespace oxe
