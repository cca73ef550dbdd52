#include "shell/window/vz_doc.h"

#include <QCoreApplication>
#include <QFile>
#include <QToolBar>

#include "framework/menu_states.h"
#include "framework/mouse_events.h"
#include "framework/subplot_layout.h"
#include "shell/host/image_stream.h"
#include "shell/platform/platform_dialogs.h"
#include "shell/window/application_texts.h"
#include "shell/window/command_ids.h"
#include "shell/window/vz_main_frame.h"
#include "shell/window/vz_settings.h"
#include "shell/window/vz_view.h"
#include "shell/window/window_host.h"

namespace oxe {
namespace {

// The view's window as the framework records it: the one view.
constexpr int32_t kViewWindow = 1;
constexpr int kLongestTitle = 120;

QString FromUtf8(const char* text, int32_t length) { return QString::fromUtf8(text, length); }

}  // namespace

bool VZDoc::LoadApplication(const QString& executable) {
  QString path = executable;
  for (;;) {
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (file == nullptr) return false;
    int64_t offset = 0;
    if (!FindAppendedImage(file, &offset)) {
      std::fclose(file);
      return false;
    }
    const int status = host_.RestoreImage(&ReadImageField, &SeekImageStream, file);
    std::fclose(file);
    if (status == 0) {
      ApplyLoadedApplication(host_.FindFirstAppInstance());
      return true;
    }
    path = shell::OpenFileDialog(frame_, QStringLiteral("Open"));
    if (path.isEmpty()) return false;
  }
}

void VZDoc::ApplyLoadedApplication(int32_t id) {
  instance_ = id;
  if (view_ != nullptr) host_.SetInstanceWindow(id, kViewWindow);
  RefreshTitle();
  if (frame_ != nullptr) {
    if (!IsUserInterfaceOptionEnabled(host_.framework(), id, 11)) frame_->toolBar()->hide();
    double w = 0, h = 0;
    const bool sized = GetRequestedWindowSize(host_.framework(), id, &w, &h);
    if (sized) frame_->FitViewTo(static_cast<int>(w), static_cast<int>(h));
    if (!IsUserInterfaceOptionEnabled(host_.framework(), id, 12)) {
      // A fixed size: the frame keeps what it has now, maximising included.
      const bool shown = frame_->isVisible();
      frame_->setFixedSize(frame_->size());
      frame_->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
      // New window flags hide a window.
      if (shown) frame_->show();
    }
  }
  UpdateAllViews();
}

void VZDoc::UpdateAllViews() {
  if (view_ != nullptr) view_->update();
}

void VZDoc::UpdateViewsIfDirty() {
  if (host_.TakeRepaintRequest(instance_) && host_.RedrawInstance(instance_) == 0) UpdateAllViews();
}

void VZDoc::RefreshChangedViews() {
  for (int32_t id = -1;;) {
    id = host_.NextInstanceNeedingRedraw(id);
    if (id < 0) break;
    int32_t window = 0;
    host_.GetInstanceWindow(id, &window);
    if (window == 0) continue;
    UpdateAllViews();
    if (frame_ != nullptr && frame_->isMinimized()) frame_->showNormal();
  }
  if (host_.IsMenuChanged(instance_)) {
    RefreshTitle();
    host_.ClearMenuChanged(instance_);
  }
}

void VZDoc::RefreshTitle() {
  const char* text = nullptr;
  int32_t length = 0;
  if (host_.GetInstanceTitle(instance_, &text, &length) == 0 && text != nullptr)
    SetTitle(LeftCharacters(FromUtf8(text, length), kLongestTitle));
}

void VZDoc::SetTitle(const QString& title) {
  title_ = title;
  if (frame_ != nullptr)
    frame_->setWindowTitle(title.isEmpty() ? QStringLiteral("Vizimath Runtime")
                                           : title + QStringLiteral(" - Vizimath Runtime"));
}

void VZDoc::ResetData() {
  const int r = host_.StartInstance(instance_);
  if (r == 0) {
    host_.RedrawInstance(instance_);
    UpdateAllViews();
    return;
  }
  QString text = QString::fromUtf8(host_.GetFrameworkErrorText(r));
  if (text.isEmpty()) text = QStringLiteral("Reset error");
  shell::MessageDialog(frame_, text);
}

bool VZDoc::OnCommand(int id) {
  if (id == kCmdResetData) {
    ResetData();
    return true;
  }
  if (id >= kCmdManipulate && id <= kCmdSelectMode) {
    SetInteractionMode(host_.framework(), id - kCmdManipulate + 1);
    return true;
  }
  return false;
}

bool VZDoc::OnUpdateCommand(int id, shell::CommandState* state) {
  if (id == kCmdResetData) {
    state->enabled = InstanceExists(host_.framework(), instance_);
    return true;
  }
  if (id >= kCmdManipulate && id <= kCmdSelectMode) {
    state->enabled = HasFigureRecords(host_.framework(), instance_);
    state->radio = true;
    state->check = GetInteractionMode(host_.framework()) == id - kCmdManipulate + 1 ? 1 : 0;
    return true;
  }
  return false;
}

void VZDoc::Close() {
  if (closed_) return;
  closed_ = true;
  host_.CloseInstance(instance_);
  char letter = 'g', imaginary = 'j';
  int digits = 4, width = 24;
  bool loose = false, compact = false;
  host_.GetNumberFormat(&letter, &digits, &imaginary, &loose, &width, &compact);
  WriteNumberFormat(store_, letter, digits, imaginary, loose);
  store_.Flush();
}

}  // namespace oxe
