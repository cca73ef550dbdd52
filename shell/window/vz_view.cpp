/*
 * Connects the widget to the framework: input goes in, and the figure is drawn to the screen, the
 * clipboard and the printer. Framework calls that handle input run inside Bound, which lends them
 * a drawing context on the back buffer and takes it back afterwards. A context must never outlive
 * its device, so each drawing path unbinds it before the device ends. The drawing metrics are
 * shared by all outputs; Copy changes them and GdiRenderer puts the screen's values back. Copying
 * and printing also lay the instance out anew, so each sees to it that the view's own layout
 * returns. Handlers leave at once while the framework is pumping events.
 */
#include "shell/window/vz_view.h"

#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QSvgGenerator>
#include <cmath>

#include "framework/events/menu_states.h"
#include "framework/events/mouse_cursor.h"
#include "framework/events/mouse_events.h"
#include "framework/figure/figure_painting.h"
#include "framework/figure/subplot_layout.h"
#include "shell/platform/painter_callbacks.h"
#include "shell/platform/painter_device.h"
#include "shell/platform/platform_dialogs.h"
#include "shell/platform/settings_store.h"
#include "shell/window/figure_print.h"
#include "shell/window/vz_doc.h"
#include "shell/window/vz_main_frame.h"
#include "shell/window/window_host.h"

namespace oxe {
namespace {

// The screen's metrics, written again at every bind: the copy changes them.
const DrawingCallbacks& ScreenMetrics() {
  // The copy is taken at the first call, so that call must come before anything overwrites the
  // shared metrics.
  static const DrawingCallbacks metrics = shell::ScreenDrawingCallbacks;
  return metrics;
}

void WriteScreenMetrics(const double margins[4], const double sizes[2], const double units[2]) {
  DrawingCallbacks& screen = shell::ScreenDrawingCallbacks;
  for (int k = 0; k < 4; ++k) screen.MarginFactors[k] = margins[k];
  for (int k = 0; k < 2; ++k) screen.SizeFactors[k] = sizes[k], screen.LayoutUnit[k] = units[k];
}

// The family name is cut to 31 characters before it is resolved. Only the magnitude of the size is
// used: -11 and 11 both give 11 pixels, and 0 is read as 11.
QFont FigureFontFromSettings(shell::SettingsStore& store) {
  const QString name = store.ReadString("FigFontName", QStringLiteral("Arial"));
  const int size = store.ReadInt("FigFontSize", -11);
  QFont font(shell::ResolveFontFamily(name.left(31).toUtf8().constData()));
  // A negative size is the character height in pixels, a positive one the
  // cell height; both are pixels here.
  font.setPixelSize(std::max(1, std::abs(size != 0 ? size : 11)));
  return font;
}

}  // namespace

// Writes the kept screen values into the shared callbacks before handing them to the host, so
// metrics left by a copy can't reach a screen or printer drawing.
void GdiRenderer(WindowHost& host) {
  const DrawingCallbacks& m = ScreenMetrics();
  WriteScreenMetrics(m.MarginFactors, m.SizeFactors, m.LayoutUnit);
  host.SetDrawingCallbacks(&shell::ScreenDrawingCallbacks);
}

// The host holds the device's context from here on, so UnbindRenderer has to run before the device
// is destroyed.
void BindRendererToPainter(WindowHost& host, shell::PainterDevice& device) {
  GdiRenderer(host);
  host.SetDrawingContext(device.user());
}

void UnbindRenderer(WindowHost& host) { host.SetDrawingContext(nullptr); }

VZView::VZView(WindowHost& host, VZDoc& doc, shell::SettingsStore& store, QWidget* parent)
    : ViewWindow(parent), host_(host), doc_(doc), store_(store) {
  // The default font is set first because setFont reads it back, and Copy later measures with it.
  shell::SetDefaultFigureFont(FigureFontFromSettings(store_));
  setFont(shell::DefaultFigureFont());
  StartTimer(20);
}

VZView::~VZView() = default;

// Runs one framework call with the back buffer as its drawing target and returns its status. While
// the framework pumps events or another bound call is running, the event is not run and
// kNoDragFollows is returned. That keeps a second painter off the same image and calls from
// nesting.
template <typename Event>
int VZView::Bound(Event event) {
  if (PumpingInsideFramework() || inEvent_) return kNoDragFollows;
  inEvent_ = true;
  int status = 0;
  {
    // The inner block ends the device, and with it the painting on the buffer, before inEvent_
    // lets other drawing start.
    shell::PainterDevice device(&BackBuffer());
    BindRendererToPainter(host_, device);
    status = event();
    UnbindRenderer(host_);
  }
  inEvent_ = false;
  return status;
}

void VZView::PaintFigureView() {
  if (PumpingInsideFramework()) return;
  GdiRenderer(host_);
  const int width = this->width(), height = this->height();
  // The layout is redone only when the size differs from the last one painted. PrintFigure
  // overwrites the remembered size to force this branch.
  if (width != lastWidth_ || height != lastHeight_) {
    lastWidth_ = width;
    lastHeight_ = height;
    host_.ResizeInstanceView(doc_.instance(), 0, width, 0, height);
    host_.RedrawInstance(doc_.instance());
  }
  QImage& buffer = BackBuffer();
  shell::PainterDevice device(&buffer);
  host_.SetDrawingContext(device.user());
  shell::PrepareFigureDevice(device);
  host_.PaintFigure(doc_.instance());
  // The device ends with this paint: the framework must not keep it.
  UnbindRenderer(host_);
  ++paints_;
}

void VZView::OnDraw() {
  // During a bound call the back buffer already has a painter, so the figure isn't painted a
  // second time.
  if (!inEvent_) PaintFigureView();
}

// Paints into the back buffer and then has the widget repaint at once, where update() would only
// queue it.
void VZView::DrawNow() {
  PaintFigureView();
  repaint();
}

void VZView::OnMouseDown(double x, double y, bool shift) {
  const int id = doc_.instance();
  const int r = Bound([&] { return MouseDown(host_.handle(), id, x, y, shift); });
  // If the framework was already pumping, Bound did not run the press, so its result must not
  // change the drag state.
  if (PumpingInsideFramework()) return;
  // Status 0 means that a drag follows. The mouse is then grabbed so that moves outside the view
  // still arrive; any other status means a redraw.
  dragging_ = r == 0;
  if (r != 0) DrawNow();
  if (dragging_) grabMouse();
}

void VZView::OnMouseMove(double x, double y, bool left, bool middle, bool shift) {
  if (PumpingInsideFramework()) return;
  // Dragging with the middle button counts as dragging with the left button and Shift.
  if (middle) left = true, shift = true;
  const int id = doc_.instance();
  if (left && dragging_) {
    const int r = Bound([&] { return MouseDrag(host_.handle(), id, x, y, shift); });
    // A move that came too soon is dropped with the drag still on; the next test would otherwise
    // take its status for the end of the drag.
    if (r == kMouseEventTooSoon) return;
    dragging_ = r == 0;
    if (dragging_) {
      if (frame_ != nullptr) frame_->statusBar()->repaint();
      // The figure follows the pointer at this move, not at the next tick.
      doc_.UpdateViewsIfDirty();
      doc_.RefreshChangedViews();
    } else {
      releaseMouse();
    }
    if (r != 0) DrawNow();
    return;
  }
  pointerInside_ = true;
  // Remembered for HoverWherePointerIs, which has no mouse event to take a position from.
  pointerX_ = x, pointerY_ = y;
  Bound([&] { return MouseHover(host_.handle(), id, x, y, shift); });
  doc_.RefreshChangedViews();
  // A drag still marked here means that the left button is no longer down and the release was not
  // handled, so the grab is given back.
  if (dragging_) {
    releaseMouse();
    dragging_ = false;
  }
}

// Repeats the hover at the last known position, for when the hint changes though the mouse did not
// move. Shift is asked from the keyboard, as there is no event to carry it.
void VZView::HoverWherePointerIs() {
  if (!pointerInside_ || dragging_ || PumpingInsideFramework()) return;
  const bool shift = (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
  const int id = doc_.instance();
  Bound([&] { return MouseHover(host_.handle(), id, pointerX_, pointerY_, shift); });
  doc_.RefreshChangedViews();
}

void VZView::leaveEvent(QEvent* event) {
  // Stops later hint refreshes from using a position the pointer has left.
  pointerInside_ = false;
  shell::ViewWindow::leaveEvent(event);
}

void VZView::OnMouseUp(double, double, bool shift) {
  // A release matters only after a press that started a drag, and only then is there a grab to
  // release.
  if (!dragging_ || PumpingInsideFramework()) return;
  const int id = doc_.instance();
  const int r = Bound([&] { return MouseUp(host_.handle(), id, shift); });
  dragging_ = false;
  if (r != 0) DrawNow();
  releaseMouse();
}

void VZView::OnDoubleClick(double x, double y, bool shift) {
  if (PumpingInsideFramework()) return;
  const int id = doc_.instance();
  const int r = Bound([&] { return MouseDoubleClick(host_.handle(), id, x, y, shift); });
  dragging_ = false;
  if (r != 0) DrawNow();
}

bool VZView::OnMouseWheel(int delta, double x, double y, bool shift) {
  if (PumpingInsideFramework()) return false;
  const int id = doc_.instance();
  // One wheel notch is 120 in Qt and the sign is turned: a delta of 120 scrolls by -1.0, and -240
  // by 2.0.
  const int r = Bound([&] { return MouseScroll(host_.handle(), id, x, y, 0.0, delta / -120.0, shift); });
  if (r != 0) return false;
  doc_.RefreshChangedViews();
  return true;
}

void VZView::OnContextMenu(double x, double y, const QPoint& globalPoint) {
  if (PumpingInsideFramework() || frame_ == nullptr) return;
  const int id = doc_.instance();
  if (!IsUserInterfaceOptionEnabled(host_.framework(), id, 9)) return;
  // The subplot under the pointer is selected before the menu opens, so that the menu's commands
  // find it selected.
  Bound([&] { return SelectSubplotAtPoint(host_.handle(), id, x, y); });
  frame_->ShowFigureMenu(globalPoint, IsUserInterfaceOptionEnabled(host_.framework(), id, 8),
                         IsUserInterfaceOptionEnabled(host_.framework(), id, 7));
  doc_.RefreshChangedViews();
}

void VZView::OnArrowKey(uint16_t code) {
  if (PumpingInsideFramework()) return;
  const int id = doc_.instance();
  Bound([&] { return host_.HandleKeyDown(id, code); });
  doc_.RefreshChangedViews();
}

bool VZView::OnCharacter(uint16_t unit) {
  // True reports the character as handled, so it is swallowed while the framework is busy.
  if (PumpingInsideFramework()) return true;
  const int id = doc_.instance();
  const int r = Bound([&] { return host_.HandleKeyDown(id, unit); });
  // Any status but 0 means the framework had no use for the character, and the caller is told so.
  if (r != 0) return false;
  doc_.RefreshChangedViews();
  return true;
}

void VZView::OnUpdateCursor() {
  if (PumpingInsideFramework() || !host_.HasFramework()) return;
  const QPoint p = mapFromGlobal(QCursor::pos());
  if (!rect().contains(p)) return;
  const int id = doc_.instance();
  // Stays the cursor code when Bound declines to run the lambda, which sets it by reference.
  int32_t code = 24;
  Bound([&] {
    code = GetCursorAtPoint(host_.framework(), id, p.x(), p.y(), ShiftHeld());
    return 0;
  });
  SetCursorCode(code);
}

void VZView::OnTimer() {
  if (PumpingInsideFramework() || inEvent_) return;
  host_.OnIdleStep(doc_.instance());
  doc_.RefreshChangedViews();
}

void VZView::SelectAll() {
  const int id = doc_.instance();
  Bound([&] { return host_.SelectAllSubplots(id, true); });
  // Redraws directly, without waiting for the framework to report a changed instance as Undo does.
  DrawNow();
}

void VZView::Undo(bool redo) {
  const int id = doc_.instance();
  Bound([&] { return redo ? host_.RedoInstance(id) : host_.UndoInstance(id); });
  doc_.RefreshChangedViews();
}

void VZView::GetSize(int32_t* width, int32_t* height) {
  *width = this->width();
  *height = this->height();
}

void VZView::Resize(int32_t width, int32_t height) {
  // The view can't size itself as the central widget, so the frame is resized around it.
  if (frame_ != nullptr) frame_->FitViewTo(width, height);
}

void VZView::SetTitle(const Utf16String& title) {
  doc_.SetTitle(QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size())));
}

void VZView::RepaintNow() { repaint(); }

void VZView::Copy() {
  const int id = doc_.instance();
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  host_.GetViewLimits(id, &x0, &x1, &y0, &y1);
  // The y limits may run in either direction, hence the absolute value: x from 100 to 420 and y
  // from 300 to 60 give 320 by 240. The floor of 1 keeps an empty extent from making an empty
  // image.
  const int width = std::max(1, static_cast<int>(x1 - x0)), height = std::max(1, static_cast<int>(std::fabs(y1 - y0)));
  QBuffer svgBytes;
  QSvgGenerator svg;
  svg.setOutputDevice(&svgBytes);
  svg.setSize(QSize(width, height));
  svg.setViewBox(QRect(0, 0, width, height));
  svg.setDescription(QStringLiteral("Vizimath"));
  QImage png(width, height, QImage::Format_RGB32);
  // A new QImage has undefined pixels, so the background is filled before anything is drawn.
  png.fill(Qt::white);
  {
    shell::PainterDevice svgDevice(&svg);
    const int h = QFontMetrics(shell::DefaultFigureFont(), &svg).boundingRect(QStringLiteral("0")).height();
    const double margins[4] = {5.0, 0.5, 1.5, 1.3}, sizes[2] = {1.0, 1.0};
    // The halving is done in whole numbers: a digit 13 high gives a unit of 6.0.
    const double units[2] = {double(h / 2), double(h / 2)};
    WriteScreenMetrics(margins, sizes, units);
    host_.SetDrawingCallbacks(&shell::ScreenDrawingCallbacks);
    host_.SetDrawingContext(svgDevice.user());
    // Laid out at the view's size, the figure fills the picture, which is
    // the figure's (or the selected subplot's) extent in the view.
    host_.ResizeInstanceView(id, 0, lastWidth_, 0, lastHeight_);
    host_.RedrawInstance(id);
    // Moves the extent to the origin, so that a selected subplot starts at the picture's corner
    // and not at its place in the view.
    host_.SetViewLimits(id, 0, x1 - x0, 0, std::fabs(y1 - y0));
    host_.PaintFigure(id);
    // Ends the painter, which makes the generator complete the SVG before its bytes are read
    // below.
    svgDevice.finish();
    shell::PainterDevice pngDevice(&png);
    host_.SetDrawingContext(pngDevice.user());
    host_.PaintFigure(id);
    host_.SetDrawingContext(nullptr);
  }
  auto* data = new QMimeData;
  data->setData(QStringLiteral("image/svg+xml"), svgBytes.data());
  data->setImageData(png);
  // The clipboard takes ownership of the data object, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
  // Undoes the copy's metrics, layout and limits; without this the view would keep the picture's
  // arrangement.
  GdiRenderer(host_);
  host_.ResizeInstanceView(id, 0, lastWidth_, 0, lastHeight_);
  host_.RedrawInstance(id);
  DrawNow();
}

QPrinter& VZView::printer() {
  // Made on first use and then kept, so choices from the page setup also hold for the preview and
  // the printing.
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

bool VZView::PrintFigure(QPrinter& target) {
  const int id = doc_.instance();
  const FigurePagePlacement place =
      PlaceFigureOnPage(size(), QSizeF(logicalDpiX(), logicalDpiY()), QSize(target.width(), target.height()),
                        QSizeF(target.logicalDpiX(), target.logicalDpiY()));
  {
    shell::PainterDevice device(&target);
    QPainter& painter = device.painter();
    // False here means the printer or its output file could not be started; Print turns that into
    // a message.
    if (!painter.isActive()) return false;
    // Screen pixels on the page: the figure is laid out with the view's own
    // metrics and font, so that it reads as it does on the screen.
    painter.translate(place.origin);
    painter.scale(place.scaleX, place.scaleY);
    // Set after the scaling, so the rectangle is in layout pixels and not in printer dots.
    painter.setClipRect(QRect(QPoint(0, 0), place.layout));
    GdiRenderer(host_);
    host_.SetDrawingContext(device.user());
    InvalidateSubplots(host_.framework(), id);
    // The next screen paint lays the instance out for the view again.
    lastWidth_ = lastHeight_ = 1;
    host_.ResizeInstanceView(id, 0, place.layout.width(), 0, place.layout.height());
    host_.RedrawInstance(id);
    InvalidateSubplots(host_.framework(), id);
    // Paper is not a window: the figure's parts without the frame in the
    // window style (nor the marks of a selection) that the screen paints.
    if (host_.HasFramework()) {
      int32_t index = 0;
      // Each call draws and moves index forward itself, so the body is empty; a false result ends
      // the loop.
      while (DrawSubplotItems(host_.framework(), id, &index, false, &shell::ScreenDrawingCallbacks, device.user())) {
      }
    }
    InvalidateSubplots(host_.framework(), id);
    host_.SetDrawingContext(nullptr);
  }
  // Queues a screen paint, which finds a different remembered size and restores the view's layout.
  update();
  return true;
}

void VZView::Print() {
  QPrinter& target = printer();
  QPrintDialog dialog(&target, this);
  // The figure is one page.
  dialog.setMinMax(1, 1);
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                    QAbstractPrintDialog::PrintShowPageSize);
  // Cancelling is not an error and ends without a message.
  if (dialog.exec() != QDialog::Accepted) return;
  if (PrintFigure(target)) return;
  const QString file = target.outputFileName();
  shell::MessageDialog(this, file.isEmpty() ? QStringLiteral("Cannot print to '%1'").arg(target.printerName())
                                            : QStringLiteral("Cannot write '%1'").arg(file));
}

void VZView::PrintPreview() {
  QPrintPreviewDialog preview(&printer(), this);
  // The preview asks for the page whenever it needs it, so PrintFigure may run several times for
  // one dialog.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                   [this](QPrinter* target) { PrintFigure(*target); });
  preview.exec();
}

void VZView::PageSetup() {
  QPageSetupDialog dialog(&printer(), this);
  dialog.exec();
}

void VZView::ChooseFigureFont() {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, shell::DefaultFigureFont(), this);
  if (!ok) return;
  // The shared default is what Copy measures digits with, so it changes together with the widget's
  // own font.
  shell::SetDefaultFigureFont(chosen);
  setFont(chosen);
  store_.WriteString("FigFontName", chosen.family());
  // A pixel size is stored negative, 14 as -14, and FigureFontFromSettings reads it back as 14.
  store_.WriteInt("FigFontSize", chosen.pixelSize() > 0 ? -chosen.pixelSize() : -11);
  update();
}

}  // namespace oxe
