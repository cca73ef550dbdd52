/*
 * Builds the window around the figure view and drives it. The constructor sets up menus and bars,
 * registers the frame for the framework's messages, then creates the view and hands it to the
 * document. Commands and their states are offered to the application object first, then to the
 * document, and only the rest are handled here. The timer resumes a run and repaints what it asked
 * for, unless it fires while the framework is itself pumping events. Closing saves the placement
 * and bars and then closes the document.
 */
#include "shell/window/vz_main_frame.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include "shell/host/picture_size.h"
#include "shell/platform/menu_items.h"
#include "shell/platform/platform_dialogs.h"
#include "shell/platform/settings_store.h"
#include "shell/window/command_ids.h"
#include "shell/window/menu_tables.h"
#include "shell/window/text_windows.h"
#include "shell/window/vz_app.h"
#include "shell/window/vz_doc.h"
#include "shell/window/vz_settings.h"
#include "shell/window/vz_view.h"
#include "shell/window/window_host.h"

namespace oxe {
namespace {

// Pane 0 shows the framework's messages: a handler's first line and the
// hover hints; an empty one leaves the idle text.
void ShowStatusMessage(FrameworkContext*, int32_t, const char* text, void* frame) {
  // The user pointer is the frame that the constructor stored in messageUser; the two must be set
  // and cleared together.
  auto* mainFrame = static_cast<VZMainFrame*>(frame);
  if (text == nullptr || text[0] == '\0') mainFrame->ShowIdleStatus();
  else mainFrame->SetPaneText(0, QString::fromUtf8(text));
}

// Commands after which the hint under the pointer is another: the mouse
// modes and the layouts.
bool ChangesTheHint(int id) {
  return (id >= kCmdManipulate && id <= kCmdSelectMode) || (id >= kCmdFirstLayout && id <= kCmdLastLayout);
}

// The view starts at vzrun's picture size unless a placement was saved.
constexpr int kFirstViewWidth = 640, kFirstViewHeight = 480;

}  // namespace

VZMainFrame::VZMainFrame(VZApp& app, WindowHost& host, shell::SettingsStore& store, VZDoc& doc)
    : app_(app), host_(host), store_(store), doc_(doc) {
  setWindowTitle(QStringLiteral("Vizimath Runtime"));
  int count = 0;
  const shell::CommandPrompt* prompts = CommandPrompts(&count);
  const MenuTable menu = MainMenu();
  // The prompts' count has to be used here, because the accelerator and button tables below write
  // their own counts into the same variable.
  BuildMenus(menu.rows, menu.count, prompts, count);
  const MenuTable context = FigureContextMenu();
  contextMenu_ = BuildPopup(context.rows, context.count, this);
  const shell::Accelerator* keys = MainAccelerators(&count);
  AddAccelerators(keys, count);
  const int* buttons = ToolBarButtons(&count);
  BuildToolBar(buttons, count);
  StartTimer(10);
  if (host_.HasFramework()) {
    host_.framework()->message = &ShowStatusMessage;
    host_.framework()->messageUser = this;
  }
  host_.SetStatusFrame(this);
  // Qt's restoreState applies only to bars that already exist, so it must follow BuildToolBar.
  restoreState(store_.ReadBytes("BarSettings"));

  view_ = new VZView(host_, doc_, store_, this);
  view_->SetFrame(this);
  // The main window owns its central widget from here on; the document only borrows the pointers
  // it gets below.
  setCentralWidget(view_);
  doc_.SetView(view_);
  doc_.SetFrame(this);
  FitViewTo(kFirstViewWidth, kFirstViewHeight);
}

VZMainFrame::~VZMainFrame() {
  // Host and framework would otherwise keep a pointer to a destroyed frame. The messageUser test
  // leaves alone a callback that was registered for some other receiver.
  host_.SetStatusFrame(nullptr);
  if (host_.HasFramework() && host_.framework()->messageUser == this) {
    host_.framework()->message = nullptr;
    host_.framework()->messageUser = nullptr;
  }
}

void VZMainFrame::FitViewTo(int width, int height) {
  // Pending layout changes, such as a tool bar just hidden, are applied first so that the sizes
  // measured next are current.
  if (layout() != nullptr) layout()->activate();
  // What the frame needs besides the view. With a frame of 516 by 470 around a view of 500 by 400
  // this is 16 by 70, so a request for 640 by 480 makes the frame 656 by 550.
  const int frameWidth = this->width() - view_->width(), frameHeight = this->height() - view_->height();
  // The window stays on its screen, whatever size the application asks for.
  if (const QScreen* shown = screen()) {
    const QSize room = shown->availableGeometry().size();
    BoundPictureSize(&width, &height, room.width() - frameWidth, room.height() - frameHeight);
  }
  // Equal limits mean that setFixedSize was used earlier. A plain resize would be held to the old
  // limits, so the fixed size itself is replaced.
  const bool fixed = minimumSize() == maximumSize();
  if (fixed) setFixedSize(width + frameWidth, height + frameHeight);
  else resize(width + frameWidth, height + frameHeight);
  // Gives the view its new size now instead of at the next pass of the event loop.
  if (layout() != nullptr) layout()->activate();
}

void VZMainFrame::RestorePlacement() {
  const shell::Placement current = GetPlacement();
  // The current placement supplies the flags and show command when none were saved; missing edges
  // come back as -1.
  shell::Placement saved = ReadPlacement(store_, current);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize size = screen != nullptr ? screen->geometry().size() : QSize(1024, 768);
  // Unusable edges leave the window where it is, flags and show command included.
  if (!MendSavedPlacement(&saved, size.width(), size.height())) return;
  SetPlacement(saved);
  if (layout() != nullptr) layout()->activate();
}

void VZMainFrame::SavePlacementAndBars() {
  store_.WriteBytes("BarSettings", saveState());
  WritePlacement(store_, GetPlacement());
  store_.Flush();
}

void VZMainFrame::ShowFigureMenu(const QPoint& globalPoint, bool figureOptions, bool plotChoice) {
  QMenu* plots = nullptr;
  QAction* separator = nullptr;
  if (plotChoice) {
    plots = NewCommandPopup(this);
    // When no plots menu can be built the empty popup is deleted, and plots goes back to null so
    // that the steps below leave it out.
    if (doc_.appMenus().BuildPlotsMenu(*this, doc_.instance(), plots, kRemovePlotCommand, kRemovePlotCommand + 1)) {
      separator = new QAction(contextMenu_);
      separator->setSeparator(true);
      // The separator goes in first at the top and the plots menu is then put above it, which
      // gives plots, separator, figure items.
      contextMenu_->insertAction(contextMenu_->actions().value(0), separator);
      shell::InsertPopupAt(contextMenu_, 0, plots, QStringLiteral("&Plots"));
    } else {
      delete plots;
      plots = nullptr;
    }
  }
  if (figureOptions) shell::TrackPopup(contextMenu_, globalPoint);
  else if (plots != nullptr) shell::TrackPopup(plots, globalPoint);
  // The context menu starts without plots at every use: they may change.
  if (plots == nullptr) return;
  // Both were put into the lasting context menu even when the plots were shown alone, so both come
  // out again. Left in, another plots menu would pile up at each use.
  contextMenu_->removeAction(plots->menuAction());
  contextMenu_->removeAction(separator);
  separator->deleteLater();
  plots->deleteLater();
}

void VZMainFrame::ShowCurrentHint() {
  // The idle text comes first, and the hover may then replace it through the message callback.
  // When the pointer is outside the view the hover does nothing and the idle text stays.
  ShowIdleStatus();
  if (view_ != nullptr) view_->HoverWherePointerIs();
}

void VZMainFrame::OnMenuClosed() { ShowCurrentHint(); }

void VZMainFrame::OnCommand(int id) {
  // The order matters: an id that the application object accepts never reaches the document, and
  // one that either accepts never reaches the switch.
  if (app_.OnCommand(id) || doc_.OnCommand(id)) {
    if (ChangesTheHint(id)) ShowCurrentHint();
    return;
  }
  switch (id) {
    case kCmdPrint: view_->Print(); break;
    case kCmdPrintPreview: view_->PrintPreview(); break;
    case kCmdPageSetup: view_->PageSetup(); break;
    case kCmdCopy: view_->Copy(); break;
    case kCmdSelectAll: view_->SelectAll(); break;
    case kCmdUndo: view_->Undo(false); break;
    case kCmdRedo: view_->Undo(true); break;
    case kCmdFigureFont: view_->ChooseFigureFont(); break;
    case kCmdExit: close(); break;
    case kCmdToolbar: toolBar()->setVisible(!toolBar()->isVisible()); break;
    case kCmdStatusBar: statusBar()->setVisible(!statusBar()->isVisible()); break;
    case kCmdAbout: ShowAboutWindow(*this); break;
    default: break;
  }
}

shell::CommandState VZMainFrame::OnUpdateCommand(int id) {
  shell::CommandState state;
  if (app_.OnUpdateCommand(id, &state) || doc_.OnUpdateCommand(id, &state)) return state;
  const int32_t instance = doc_.instance();
  switch (id) {
    case kCmdPrint: case kCmdPrintPreview: case kCmdPageSetup: case kCmdCopy: case kCmdFigureFont:
    case kCmdExit: case kCmdAbout:
      break;
    case kCmdSelectAll: state.enabled = host_.CanSelectAll(instance); break;
    case kCmdUndo: state.enabled = host_.CanUndo(instance); break;
    case kCmdRedo: state.enabled = host_.CanRedo(instance); break;
    // isVisibleTo ignores whether the frame itself is shown, so the mark is right even before the
    // window appears.
    case kCmdToolbar: state.check = toolBar()->isVisibleTo(this) ? 1 : 0; break;
    case kCmdStatusBar: state.check = statusBar()->isVisibleTo(this) ? 1 : 0; break;
    default:
      // A command nobody serves.
      state.enabled = false;
      break;
  }
  return state;
}

void VZMainFrame::OnTimer() {
  if (PumpingInsideFramework()) return;
  if (TakeQuitRequest()) {
    close();
    return;
  }
  // Runs before the repaint check, so that a repaint requested by the resumed run is served in the
  // same tick.
  host_.ResumeExecution();
  doc_.UpdateViewsIfDirty();
  // The tool bar's buttons follow the commands' states a few times a second.
  if (++ticks_ % 20 == 0) UpdateCommandStates();
}

bool VZMainFrame::OnClose() {
  // Placement and bars are stored before the document ends. Returning true lets the close go
  // ahead.
  SavePlacementAndBars();
  doc_.Close();
  return true;
}

}  // namespace oxe
