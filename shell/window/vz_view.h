// The figure view: the frame's client window in which the document's
// instance is painted (through the screen drawing callbacks into the kept
// back buffer) and through which the mouse, the wheel and the keys reach
// the framework, each event with the renderer bound to the view. It also
// serves the figure-window requests of the application ('s', 'S', 't',
// 'u'), copies the figure to the clipboard, prints it and runs the idle
// processing on its 20 ms timer.
#pragma once

#include <cstdint>
#include <memory>

#include "shell/host/host_hooks.h"
#include "shell/platform/view_window.h"

class QPrinter;

namespace oxe {

class VZDoc;
class VZMainFrame;
class WindowHost;

namespace shell {
class PainterDevice;
class SettingsStore;
}  // namespace shell

// The screen record's metrics written again and the record installed as
// the framework's drawing callbacks.
void GdiRenderer(WindowHost& host);
// The renderer over a device for one event; UnbindRenderer clears the
// device again.
void BindRendererToPainter(WindowHost& host, shell::PainterDevice& device);
void UnbindRenderer(WindowHost& host);

class VZView : public shell::ViewWindow, public FigureView {
 public:
  VZView(WindowHost& host, VZDoc& doc, shell::SettingsStore& store, QWidget* parent);
  ~VZView() override;

  // The figure painted into the back buffer (the instance resized first
  // when the view's size changed); nothing is painted while the framework
  // runs code, so a paint then shows the stored buffer.
  void PaintFigureView();
  // Repaints the buffer and the window at once.
  void DrawNow();

  // Commands.
  void SelectAll();
  void Undo(bool redo);
  void Copy();
  // The print dialog, then the figure on one page of the chosen printer
  // (or PDF file).
  void Print();
  void PrintPreview();
  void PageSetup();
  // The figure on one page of the printer, as in the view at the page's
  // physical size; false when the printer cannot be painted on. The next
  // screen paint lays the instance out for the view again.
  bool PrintFigure(QPrinter& printer);
  // The printer that page setup, print preview and print share.
  QPrinter& printer();
  void ChooseFigureFont();

  // FigureView: what the application's figure-window requests act on.
  void GetSize(int32_t* width, int32_t* height) override;
  void Resize(int32_t width, int32_t height) override;
  void SetTitle(const Utf16String& title) override;
  void RepaintNow() override;

  void SetFrame(VZMainFrame* frame) { frame_ = frame; }
  // The hover run again where the pointer last moved over the view (after
  // a change of mode or layout, for the status bar's hint); nothing when
  // it has left the view or a drag is on.
  void HoverWherePointerIs();
  bool dragging() const { return dragging_; }
  int paints() const { return paints_; }
  int lastWidth() const { return lastWidth_; }

 protected:
  void OnDraw() override;
  void OnMouseDown(double x, double y, bool shift) override;
  void OnMouseMove(double x, double y, bool left, bool middle, bool shift) override;
  void OnMouseUp(double x, double y, bool shift) override;
  void OnDoubleClick(double x, double y, bool shift) override;
  bool OnMouseWheel(int delta, double x, double y, bool shift) override;
  void OnContextMenu(double x, double y, const QPoint& globalPoint) override;
  void OnArrowKey(uint16_t code) override;
  bool OnCharacter(uint16_t unit) override;
  void OnUpdateCursor() override;
  void OnTimer() override;
  void leaveEvent(QEvent* event) override;

 private:
  // Runs an event with the renderer bound to the back buffer.
  template <typename Event>
  int Bound(Event event);

  WindowHost& host_;
  VZDoc& doc_;
  shell::SettingsStore& store_;
  VZMainFrame* frame_ = nullptr;
  int lastWidth_ = 0;
  int lastHeight_ = 0;
  bool dragging_ = false;
  // Where the pointer last moved over the view, while it is there.
  bool pointerInside_ = false;
  double pointerX_ = 0, pointerY_ = 0;
  int paints_ = 0;
  bool inEvent_ = false;
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace oxe
