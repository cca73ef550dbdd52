/*
 * Owns the settings, the document and the main frame, and carries the application from start to
 * end. ConfigureHost passes the stored settings to the host, CreateMainWindow builds the window,
 * and Run holds the event loop until it ends. Commands that change a setting apply it, store it
 * and repaint the view. ViewProxy looks the view up at each call, so it can be used with no window
 * open.
 */
#include "shell/window/vz_app.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include "shell/platform/painter_device.h"
#include "shell/platform/platform_dialogs.h"
#include "shell/window/command_ids.h"
#include "shell/window/menu_tables.h"
#include "shell/window/vz_doc.h"
#include "shell/window/vz_main_frame.h"
#include "shell/window/vz_view.h"
#include "shell/window/window_host.h"

namespace oxe {

// The settings are read from store_, so store_ must be declared before settings_ in the class.
VZApp::VZApp(const QString& programName) : store_(programName), settings_(ReadAppSettings(store_)) {
  shell::SetBackgroundColor(settings_.bkColor);
}

VZApp::~VZApp() { DestroyWindow(); }

// The frame was built on the document and so goes first. Run may have closed the document already,
// so Close must bear a second call.
void VZApp::DestroyWindow() {
  if (doc_ != nullptr) doc_->Close();
  frame_.reset();
  doc_.reset();
}

void VZApp::ConfigureHost(WindowHost& host) {
  host_ = &host;
  // Any nonzero codeOptimization gives 4, while discardAssert counts by its low byte only.
  host.SetCompilerOptions(settings_.codeOptimization != 0 ? 4 : 0, (settings_.discardAssert & 0xFF) != 0);
  host.SetInteractiveHighlight((settings_.interactiveHilight & 0xFF) != 0);
  shell::SetThickLines(settings_.thickLines != 0);
  host.SetNumberFormat(settings_.formatType, settings_.formatDigits, settings_.imaginarySymbol,
                       settings_.formatLoose != 0, 24, false);
}

void VZApp::CreateMainWindow(WindowHost& host) {
  host_ = &host;
  doc_ = std::make_unique<VZDoc>(host, store_);
  frame_ = std::make_unique<VZMainFrame>(*this, host, store_, *doc_);
  frame_->RestorePlacement();
  // A session that ends saves what closing would have saved.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, frame_.get(),
                   [this](QSessionManager&) { frame_->SavePlacementAndBars(); });
  frame_->show();
}

// Null before CreateMainWindow and after DestroyWindow, so callers check it.
VZView* VZApp::view() const { return frame_ != nullptr ? frame_->view() : nullptr; }

int VZApp::Run() {
  const int status = QApplication::exec();
  // The document ends with the frame even when the loop ended otherwise.
  if (doc_ != nullptr) doc_->Close();
  return status;
}

bool VZApp::OnCommand(int id) {
  switch (id) {
    case kCmdInteractiveHighlight:
      settings_.interactiveHilight = settings_.interactiveHilight != 0 ? 0 : 1;
      if (host_ != nullptr) host_->SetInteractiveHighlight(settings_.interactiveHilight != 0);
      store_.WriteInt("InteractiveHilight", settings_.interactiveHilight);
      break;
    case kCmdThickLines:
      settings_.thickLines = settings_.thickLines != 0 ? 0 : 1;
      shell::SetThickLines(settings_.thickLines != 0);
      store_.WriteInt("ThickLines", settings_.thickLines);
      break;
    case kCmdBackgroundColor: {
      uint32_t color = shell::GetBackgroundColor();
      // A cancelled choice is still a handled command, but nothing is stored or repainted.
      if (!shell::ChooseColorDialog(frame_.get(), &color)) return true;
      shell::SetBackgroundColor(color);
      // Read back, so that the store gets the color the shell now holds.
      store_.WriteInt("BkColor", static_cast<int>(shell::GetBackgroundColor()));
      break;
    }
    case kCmdWebSite:
      QDesktopServices::openUrl(QUrl(QString::fromLatin1(kMakerHomePage)));
      return true;
    default:
      return false;
  }
  // Reached only after a setting was written; the web page and a cancelled color dialog return
  // earlier.
  store_.Flush();
  if (view() != nullptr) view()->update();
  return true;
}

bool VZApp::OnUpdateCommand(int id, shell::CommandState* state) {
  switch (id) {
    case kCmdInteractiveHighlight: state->check = settings_.interactiveHilight != 0 ? 1 : 0; return true;
    case kCmdThickLines: state->check = settings_.thickLines != 0 ? 1 : 0; return true;
    case kCmdBackgroundColor: case kCmdWebSite: return true;
    default: return false;
  }
}

void VZApp::ViewProxy::GetSize(int32_t* width, int32_t* height) {
  // Without a view the size is given as 640 x 480, while the other proxy calls do nothing.
  if (VZView* view = app_.view()) return view->GetSize(width, height);
  *width = 640;
  *height = 480;
}

void VZApp::ViewProxy::Resize(int32_t width, int32_t height) {
  if (VZView* view = app_.view()) view->Resize(width, height);
}

void VZApp::ViewProxy::SetTitle(const Utf16String& title) {
  if (VZView* view = app_.view()) view->SetTitle(title);
}

void VZApp::ViewProxy::RepaintNow() {
  if (VZView* view = app_.view()) view->RepaintNow();
}

}  // namespace oxe
