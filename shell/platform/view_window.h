// The platform's figure view: a child window that keeps a back buffer (an
// image of the view's size in logical pixels, kept between paints and
// recreated when the size changes) and copies it on every paint, opaque and
// without erasing. Mouse, wheel, key and timer events reach the derived
// view as plain calls in pixels of the view; the view sets its cursor by
// the framework's codes.
#pragma once

#include <QImage>
#include <QWidget>

namespace oxe::shell {

class ViewWindow : public QWidget {
 public:
  explicit ViewWindow(QWidget* parent = nullptr);

  // The buffer, of the view's current size (recreated, white, when the
  // size changed since it was made). `recreated` tells whether it was.
  QImage& BackBuffer(bool* recreated = nullptr);
  const QImage& StoredBuffer() const { return buffer_; }
  // Cursor codes 0 to 23 to shapes; any other code keeps the cursor.
  void SetCursorCode(int code);
  int cursorCode() const { return cursorCode_; }
  void StartTimer(int milliseconds);
  // Whether Shift is held now.
  static bool ShiftHeld();

 protected:
  // Brings the back buffer up to date before it is copied; the default
  // leaves it as it is.
  virtual void OnDraw() {}
  virtual void OnMouseDown(double x, double y, bool shift) { (void)x, (void)y, (void)shift; }
  // The middle button acts as the left one with Shift held.
  virtual void OnMiddleDown(double x, double y, bool shift) { (void)shift, OnMouseDown(x, y, true); }
  virtual void OnMouseMove(double x, double y, bool left, bool middle, bool shift) {
    (void)x, (void)y, (void)left, (void)middle, (void)shift;
  }
  virtual void OnMouseUp(double x, double y, bool shift) { (void)x, (void)y, (void)shift; }
  virtual void OnDoubleClick(double x, double y, bool shift) { (void)x, (void)y, (void)shift; }
  // The wheel's delta in eighths of a degree (120 a notch); true when used.
  virtual bool OnMouseWheel(int delta, double x, double y, bool shift) {
    (void)delta, (void)x, (void)y, (void)shift;
    return false;
  }
  virtual void OnContextMenu(double x, double y, const QPoint& globalPoint) { (void)x, (void)y, (void)globalPoint; }
  // An arrow key as 0xF700 (up) to 0xF703 (right).
  virtual void OnArrowKey(uint16_t code) { (void)code; }
  // One UTF-16 unit of typed text; true when it was used.
  virtual bool OnCharacter(uint16_t unit) {
    (void)unit;
    return false;
  }
  virtual void OnUpdateCursor() {}
  virtual void OnTimer() {}

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  QImage buffer_;
  int cursorCode_ = 0;
  int timerId_ = 0;
};

}  // namespace oxe::shell
