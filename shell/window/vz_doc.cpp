/*
 * Ties one loaded application instance to its view, frame, menus and help. LoadApplication
 * restores the instance from an image appended to an executable, and ApplyLoadedApplication then
 * makes it current; until then instance_ is -1. Menu ids arrive in OnCommand and OnUpdateCommand,
 * which act on instance_ through the host. Changes from the framework's side come back through
 * UpdateViewsIfDirty and RefreshChangedViews, which turn them into repaints and rebuilt menus.
 * Close ends the instance and saves the number format.
 */
#include "shell/window/vz_doc.h"

#include <QCoreApplication>
#include <QFile>
#include <QToolBar>

#include "framework/events/menu_states.h"
#include "framework/events/mouse_events.h"
#include "framework/figure/subplot_layout.h"
#include "shell/host/image_stream.h"
#include "shell/platform/platform_dialogs.h"
#include "shell/window/application_texts.h"
#include "shell/window/command_ids.h"
#include "shell/window/figure_menu_commands.h"
#include "shell/window/text_windows.h"
#include "shell/window/vz_main_frame.h"
#include "shell/window/vz_settings.h"
#include "shell/window/vz_view.h"
#include "shell/window/window_host.h"

namespace oxe {
namespace {

// The view's window as the framework records it: the one view.
constexpr int32_t kViewWindow = 1;

QString FromUtf8(const char* text, int32_t length) { return QString::fromUtf8(text, length); }

const QString kHelpItem = QStringLiteral("VZ File Help");
// The item keeps naming its key.
const QString kHelpKey = QStringLiteral("\tF1");

}  // namespace

// Host and store are kept as references, so both must outlive the document: Close still uses them.
VZDoc::VZDoc(WindowHost& host, shell::SettingsStore& store) : host_(host), store_(store), appMenus_(host) {}

bool VZDoc::LoadApplication(const QString& executable) {
  QString path = executable;
  // Each pass tries one file. A file that can't be opened or has no appended image ends the search
  // at once; only a restore that fails leads to the dialog and another pass.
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
  // Set before the steps below, because RefreshTitle and RebuildMenus read instance_ rather than
  // take the id.
  instance_ = id;
  // RefreshChangedViews skips instances whose window is 0, so without this record a redraw of this
  // instance would not reach the view that way.
  if (view_ != nullptr) host_.SetInstanceWindow(id, kViewWindow);
  RefreshTitle();
  RebuildMenus(true);
  if (frame_ != nullptr) {
    // The tool bar goes before the view is fitted, because FitViewTo measures the space the frame
    // needs around the view.
    if (!IsUserInterfaceOptionEnabled(host_.framework(), id, 11)) frame_->toolBar()->hide();
    double w = 0, h = 0;
    const bool sized = GetRequestedWindowSize(host_.framework(), id, &w, &h);
    if (sized) frame_->FitViewTo(static_cast<int>(w), static_cast<int>(h));
    if (!IsUserInterfaceOptionEnabled(host_.framework(), id, 12)) {
      // A fixed size: the frame keeps what it has now, maximising included.
      const bool shown = frame_->isVisible();
      // Comes after FitViewTo, so the size that gets fixed is the one the application asked for,
      // when it asked.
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
  // The tool bar's buttons follow every refresh.
  if (frame_ != nullptr) frame_->UpdateToolBarStates();
}

void VZDoc::Refresh() {
  UpdateAllViews();
  SetModifiedFlag(true);
}

void VZDoc::RebuildMenus(bool plots) {
  if (frame_ == nullptr || view_ == nullptr) return;
  appMenus_.Build(*frame_, instance_);
  if (plots) appMenus_.HideStandardMenus(*frame_, instance_);
}

void VZDoc::UpdateViewsIfDirty() {
  // The instance is redrawn only when a repaint was requested, and the views are updated only when
  // that redraw reports 0.
  if (host_.TakeRepaintRequest(instance_) && host_.RedrawInstance(instance_) == 0) UpdateAllViews();
}

void VZDoc::RefreshChangedViews() {
  // The search starts from -1 and goes on from the last id found; a negative id ends it.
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
    RefreshAfterMenuChange();
    // The mark is cleared only after the menus are rebuilt; left set, it would rebuild them at
    // every refresh.
    host_.ClearMenuChanged(instance_);
  }
}

void VZDoc::RefreshAfterMenuChange() {
  // With false the menus are built again, but the step that hides standard menus is left to the
  // load.
  RebuildMenus(false);
  RefreshTitle();
  SetModifiedFlag(true);
  RefreshHelpCaption(*this);
}

void VZDoc::RefreshTitle() {
  const char* text = nullptr;
  int32_t length = 0;
  // A failed call and a null text both count as no title, which SetTitle shows as the program's
  // name alone.
  const bool found = host_.GetInstanceTitle(instance_, &text, &length) == 0 && text != nullptr;
  SetTitle(found ? LeftCharacters(FromUtf8(text, length), kLongestCaption) : QString());
}

void VZDoc::SetTitle(const QString& title) {
  // Kept without the program's name, because HelpState builds its caption from it: a title "Demo"
  // gives the help item "Demo Help" followed by the key.
  title_ = title;
  if (frame_ != nullptr)
    frame_->setWindowTitle(title.isEmpty() ? QStringLiteral("Vizimath Runtime")
                                           : title + QStringLiteral(" - Vizimath Runtime"));
}

void VZDoc::ResetData() {
  // Status 0 means the instance started again; only then is it redrawn and the modified mark
  // dropped. On any other status the mark stays as it was and the error is shown.
  const int r = host_.StartInstance(instance_);
  if (r == 0) {
    host_.RedrawInstance(instance_);
    UpdateAllViews();
    SetModifiedFlag(false);
    return;
  }
  ShowError(r, QStringLiteral("Reset error"));
}

void VZDoc::ShowError(int status, const QString& fallback) {
  const QString text = QString::fromUtf8(host_.GetFrameworkErrorText(status));
  shell::MessageDialog(frame_, text.isEmpty() ? fallback : text);
}

void VZDoc::RunAppMenuCommand(int id) {
  const int r = appMenus_.RunCommand(instance_, id);
  if (r == 0) {
    // Pending updates run before the refresh, so that it can pick up the redraws and menu changes
    // they leave behind.
    host_.ProcessPendingUpdates();
    RefreshChangedViews();
    SetModifiedFlag(true);
    return;
  }
  ShowError(r, QStringLiteral("Menu error"));
}

bool VZDoc::OnCommand(int id) {
  if (id == kCmdResetData) {
    ResetData();
    return true;
  }
  if (id >= kCmdManipulate && id <= kCmdSelectMode) {
    // Modes count from 1 in the order of the command ids: kCmdManipulate gives 1 and the next id
    // gives 2. The ids must stay consecutive, and OnUpdateCommand uses the same formula for the
    // radio mark.
    host_.SetInteractionMode(id - kCmdManipulate + 1);
    return true;
  }
  // The figure commands get the id before the ranges below; only kNotMine lets it go on to them.
  switch (RunFigureMenuCommand(host_, instance_, id)) {
    case FigureMenuOutcome::kRefresh: Refresh(); return true;
    case FigureMenuOutcome::kDone: return true;
    case FigureMenuOutcome::kNotMine: break;
  }
  if (id == kCmdFileHelp) {
    ShowApplicationHelp(*this);
    return true;
  }
  if (id >= kFirstAppMenuCommand && id <= kLastAppMenuCommand) {
    RunAppMenuCommand(id);
    return true;
  }
  if (id == kRemovePlotCommand) {
    // An index of -1 stands for no plot, which is how the remove command shares the plots' id
    // range.
    host_.ChoosePlot(instance_, -1);
    Refresh();
    return true;
  }
  if (id > kRemovePlotCommand && id <= kLastPlotCommand) {
    appMenus_.RunPlotCommand(instance_, id);
    RefreshChangedViews();
    SetModifiedFlag(true);
    return true;
  }
  return false;
}

bool VZDoc::HelpState(shell::CommandState* state) {
  const char* text = nullptr;
  int32_t length = 0;
  // The help is fetched only to learn whether there is any; the text and its length are not used
  // here.
  state->enabled = host_.GetInstanceHelp(instance_, 'n', kHelpFontSize, &text, &length) == 0;
  state->text = (title_.isEmpty() ? kHelpItem : title_ + QStringLiteral(" Help")) + kHelpKey;
  return true;
}

bool VZDoc::OnUpdateCommand(int id, shell::CommandState* state) {
  if (id == kCmdResetData) {
    state->enabled = host_.InstanceExists(instance_);
    return true;
  }
  if (id >= kCmdManipulate && id <= kCmdSelectMode) {
    state->enabled = host_.HasFigureRecords(instance_);
    state->radio = true;
    state->check = host_.GetInteractionMode() == id - kCmdManipulate + 1 ? 1 : 0;
    return true;
  }
  if (FigureMenuCommandState(host_, instance_, id, state)) return true;
  if (id == kCmdFileHelp) return HelpState(state);
  if (id >= kFirstAppMenuCommand && id <= kLastAppMenuCommand) {
    appMenus_.UpdateItem(instance_, id, state);
    return true;
  }
  if (id >= kRemovePlotCommand && id <= kLastPlotCommand) {
    appMenus_.UpdatePlotItem(instance_, id, state);
    return true;
  }
  // False tells the frame that the id is not the document's, so the frame decides the state
  // itself.
  return false;
}

void VZDoc::Close() {
  // A second call does nothing, so the instance is closed and the format written once.
  if (closed_) return;
  closed_ = true;
  host_.CloseInstance(instance_);
  // These values are saved if GetNumberFormat leaves them unchanged. The format is read after the
  // instance is closed, so a change made during closing is saved too. Width and compact are
  // fetched but not stored.
  char letter = 'g', imaginary = 'j';
  int digits = 4, width = 24;
  bool loose = false, compact = false;
  host_.GetNumberFormat(&letter, &digits, &imaginary, &loose, &width, &compact);
  WriteNumberFormat(store_, letter, digits, imaginary, loose);
  store_.Flush();
}

}  // namespace oxe
