/*
 * Turns Qt's events into the plain virtual calls a derived view overrides, and keeps the image the
 * view is painted from. A paint first calls OnDraw, where the derived view can fetch BackBuffer
 * and draw into it, then copies the image to the widget. Mouse and key handlers pass on what they
 * do not use to QWidget, and mouse moves and keys end with OnUpdateCursor so that the cursor can
 * follow position and modifiers.
 */
#include "shell/platform/view_window.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QWheelEvent>

namespace oxe::shell {
namespace {

// The shapes of the framework's cursor codes: the arrow, the hand of a
// manipulated element, the lenses of zooming, the arrows of dragging and of
// resizing, the cross of a point.
Qt::CursorShape ShapeOfCode(int code) {
  static const Qt::CursorShape kShapes[24] = {
      Qt::ArrowCursor,        Qt::PointingHandCursor, Qt::CrossCursor,      Qt::SizeHorCursor,
      Qt::SizeVerCursor,      Qt::SizeAllCursor,      Qt::OpenHandCursor,   Qt::ClosedHandCursor,
      Qt::UpArrowCursor,      Qt::ArrowCursor,        Qt::SizeHorCursor,    Qt::SizeHorCursor,
      Qt::SizeVerCursor,      Qt::SizeVerCursor,      Qt::SizeFDiagCursor,  Qt::SizeBDiagCursor,
      Qt::SizeBDiagCursor,    Qt::SizeFDiagCursor,    Qt::SplitHCursor,     Qt::SplitHCursor,
      Qt::IBeamCursor,        Qt::DragMoveCursor,     Qt::WhatsThisCursor,  Qt::ForbiddenCursor,
  };
  // Indexes without a check: SetCursorCode lets only 0 to 23 through, which matches the 24
  // entries.
  return kShapes[code];
}

}  // namespace

ViewWindow::ViewWindow(QWidget* parent) : QWidget(parent) {
  // Painting covers the whole view: no erase before it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

QImage& ViewWindow::BackBuffer(bool* recreated) {
  const QSize size = this->size();
  const bool fresh = buffer_.size() != size;
  if (fresh) {
    // At least one pixel each way, since a QImage with a zero side is null and cannot be painted
    // on.
    buffer_ = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    buffer_.fill(Qt::white);
  }
  if (recreated != nullptr) *recreated = fresh;
  return buffer_;
}

void ViewWindow::SetCursorCode(int code) {
  if (code < 0 || code > 23) return;
  cursorCode_ = code;
  setCursor(ShapeOfCode(code));
}

void ViewWindow::StartTimer(int milliseconds) {
  // One timer at a time: starting again replaces the running one, and an ID of 0 means none has
  // been started.
  if (timerId_ != 0) killTimer(timerId_);
  timerId_ = startTimer(milliseconds);
}

bool ViewWindow::ShiftHeld() {
  // Asks for the keyboard's present state, not the one of the last event handled.
  return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
}

void ViewWindow::paintEvent(QPaintEvent*) {
  // Has to come before the copy, as BackBuffer may replace buffer_ when the size has changed.
  OnDraw();
  QPainter painter(this);
  painter.drawImage(0, 0, buffer_);
}

void ViewWindow::mousePressEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  if (event->button() == Qt::LeftButton) OnMouseDown(p.x(), p.y(), shift);
  else if (event->button() == Qt::MiddleButton) OnMiddleDown(p.x(), p.y(), shift);
  else QWidget::mousePressEvent(event);
}

void ViewWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  // A move event carries no button of its own, so the held ones are read from buttons().
  OnMouseMove(p.x(), p.y(), (event->buttons() & Qt::LeftButton) != 0, (event->buttons() & Qt::MiddleButton) != 0,
              shift);
  OnUpdateCursor();
}

void ViewWindow::mouseReleaseEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  // The middle button's drag ends on its own release too, with the
  // modifier it was dragged with.
  if (event->button() == Qt::LeftButton) OnMouseUp(p.x(), p.y(), shift);
  else if (event->button() == Qt::MiddleButton) OnMouseUp(p.x(), p.y(), true);
  else QWidget::mouseReleaseEvent(event);
}

void ViewWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  // QWidget's default handles a double click as a press, so a quick second click of the middle
  // button still arrives at OnMiddleDown.
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  const QPointF p = event->position();
  OnDoubleClick(p.x(), p.y(), (event->modifiers() & Qt::ShiftModifier) != 0);
}

void ViewWindow::wheelEvent(QWheelEvent* event) {
  const QPointF p = event->position();
  if (OnMouseWheel(event->angleDelta().y(), p.x(), p.y(), (event->modifiers() & Qt::ShiftModifier) != 0))
    event->accept();
  else
    event->ignore();
}

void ViewWindow::contextMenuEvent(QContextMenuEvent* event) {
  OnContextMenu(event->pos().x(), event->pos().y(), event->globalPos());
}

void ViewWindow::keyPressEvent(QKeyEvent* event) {
  uint16_t arrow = 0;
  switch (event->key()) {
    case Qt::Key_Up: arrow = 0xF700; break;
    case Qt::Key_Down: arrow = 0xF701; break;
    case Qt::Key_Left: arrow = 0xF702; break;
    case Qt::Key_Right: arrow = 0xF703; break;
    default: break;
  }
  if (arrow != 0) {
    OnArrowKey(arrow);
  } else {
    const QString text = event->text();
    bool used = !text.isEmpty();
    // Each nonzero unit is offered even after one was refused. A single refusal hands the whole
    // event to QWidget as well, and so does a key without text, such as a function key.
    for (QChar unit : text)
      if (unit.unicode() != 0 && !OnCharacter(unit.unicode())) used = false;
    if (!used) QWidget::keyPressEvent(event);
  }
  OnUpdateCursor();
}

void ViewWindow::keyReleaseEvent(QKeyEvent* event) {
  QWidget::keyReleaseEvent(event);
  OnUpdateCursor();
}

void ViewWindow::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timerId_) OnTimer();
  else QWidget::timerEvent(event);
}

}  // namespace oxe::shell
