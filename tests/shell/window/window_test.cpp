// The runtime's window on the offscreen platform: settings and their
// clamps, the frame's placement, the view's events through the real widgets
// (QTest), the figure-window requests, printing, copying, Reset Data, quit
// and a corrupted image.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QSettings>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>
#include <string>

#include "shell/platform/platform_dialogs.h"
#include "shell/window/vz_doc.h"
#include "shell/window/vz_main_frame.h"
#include "shell/window/vz_settings.h"
#include "shell/window/vz_view.h"
#include "shell/window/window_host.h"
#include "tools/window_runtime.h"
#include "window_fixture.h"

namespace oxe {
namespace {

// The fixture's own name for the program, so that the values saved here and those the runtime
// under test reads lie in one settings file.
const QString& kProgram = test::kWindowTestProgram;

// A point at (1, 2) on a [0 5 0 5] scale: at pixel (155, 284) of a 640 by
// 480 view. The watch prints px, py and n after every change.
constexpr char kPoint[] =
    "title \"mouse\"\nvariable px py n\ninit (px, py, n) = start\n"
    "functions\n{@\n"
    "function [x, y, n] = start\n  x = 1; y = 2; n = 0;\n"
    "function show(x, y)\n  scale([0 5 0 5]);\n  plot(x, y, 'ro', 1);\n"
    "function [x, y] = dragto(mx, my)\n  x = mx; y = my;\n"
    "function n = count(n, d)\n  n = n + d;\n"
    "function m = hint(id)\n  m = sprintf('over %d', id);\n"
    "@}\n"
    "figure \"Point\"\ndraw show(px, py)\n"
    "mousedrag 1 (px, py) = dragto(_x1, _y1)\n"
    "mousescroll n = count(n, _dy)\n"
    "mouseover _msg = hint(_id)\n"
    "keydown \"q\" quit\n"
    "watch {px py n} fprintf('%.2f %.2f %g\\n', px, py, n)\n";

void ClearSettings() { test::ClearWindowSettings(); }

// Reads through a settings object of its own, so a test sees what was stored rather than what the
// frame still holds in memory. Keys lie under the 1.0 group, and a missing one gives an invalid
// QVariant.
QVariant SavedValue(const char* name) {
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Morvane"), kProgram);
  return settings.value(QStringLiteral("1.0/") + QLatin1String(name));
}

void SaveValue(const char* name, const QVariant& value) {
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Morvane"), kProgram);
  settings.setValue(QStringLiteral("1.0/") + QLatin1String(name), value);
  settings.sync();
}

class WindowTest : public test::WindowFixture {
 protected:
  bool Start(const char* text = kPoint) { return WindowFixture::Start(text); }
};

// Each row saves some values and names the settings expected from them. A limit out of range is
// clamped: MemMin 0x7FFFFFFF becomes 0x7FF00000 and lifts the default MemMax of 0x8000000 with it,
// as a saved MemMax of 0x900000 is lifted to a MemMin of 0x1000000. An unknown or empty format
// falls back to g, and an unknown symbol to j.
TEST(WindowSettings, ClampsAndDefaults) {
  const struct {
    const char* what;
    std::vector<std::pair<const char*, QVariant>> values;
    int memMin, memMax;
    char type, imaginary;
  } kCases[] = {
      {"nothing saved", {}, 0x800000, 0x8000000, 'g', 'j'},
      {"MemMin 0", {{"MemMin", 0}}, 0x800000, 0x8000000, 'g', 'j'},
      {"MemMin too large", {{"MemMin", 0x7FFFFFFF}}, 0x7FF00000, 0x7FF00000, 'g', 'j'},
      {"MemMax below MemMin", {{"MemMin", 0x1000000}, {"MemMax", 0x900000}}, 0x1000000, 0x1000000, 'g', 'j'},
      {"format e, symbol i", {{"FormatType", "e"}, {"FormatImagSymbol", "i"}}, 0x800000, 0x8000000, 'e', 'i'},
      {"format 3, symbol k", {{"FormatType", "3"}, {"FormatImagSymbol", "k"}}, 0x800000, 0x8000000, 'g', 'j'},
      {"empty format", {{"FormatType", ""}}, 0x800000, 0x8000000, 'g', 'j'},
  };
  for (const auto& c : kCases) {
    // The rows share one settings file, so a MemMin left by one row would otherwise reach the
    // next.
    ClearSettings();
    for (const auto& [name, value] : c.values) SaveValue(name, value);
    shell::SettingsStore store(kProgram);
    const AppSettings s = ReadAppSettings(store);
    EXPECT_EQ(s.memMin, c.memMin) << c.what;
    EXPECT_EQ(s.memMax, c.memMax) << c.what;
    EXPECT_EQ(s.formatType, c.type) << c.what;
    EXPECT_EQ(s.imaginarySymbol, c.imaginary) << c.what;
    EXPECT_EQ(s.bkColor, 0xE5E5E5u) << c.what;
  }
}

// After the first two, the numbers in saved are left, right, top and bottom. On an 800 by 600
// screen a left edge of 790 moves to 768, 32 pixels inside, and the right edge moves by the same
// 22 to 978, so the width of 210 stays; a top of 590 likewise becomes 568. A right edge of 1200,
// or missing edges of -1, refuse the whole placement.
TEST(WindowSettings, PlacementRule) {
  const struct {
    const char* what;
    shell::Placement saved;
    bool accepted;
    int left, right, top;
  } kCases[] = {
      {"inside", {0, 1, 100, 900, 100, 700}, true, 100, 900, 100},
      {"right edge 1200", {0, 1, 100, 1200, 100, 700}, false, 0, 0, 0},
      {"nothing saved", {0, 1, -1, -1, -1, -1}, false, 0, 0, 0},
      {"left beyond an 800 pixel screen", {0, 1, 790, 1000, 100, 500}, true, 768, 978, 100},
      {"top beyond a 600 pixel screen", {0, 1, 10, 300, 590, 800}, true, 10, 300, 568},
  };
  for (const auto& c : kCases) {
    shell::Placement p = c.saved;
    EXPECT_EQ(MendSavedPlacement(&p, 800, 600), c.accepted) << c.what;
    if (!c.accepted) continue;
    EXPECT_EQ(p.left, c.left) << c.what;
    EXPECT_EQ(p.right, c.right) << c.what;
    EXPECT_EQ(p.top, c.top) << c.what;
  }
}

TEST_F(WindowTest, StartsAt640By480AndKeepsAMinimum) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(view()->size(), QSize(640, 480));
  EXPECT_EQ(frame()->minimumSize(), QSize(320, 240));
  EXPECT_EQ(frame()->windowTitle(), QStringLiteral("mouse - Vizimath Runtime"));
  view()->repaint();
  EXPECT_EQ(view()->lastWidth(), 640);
  // The view shows the picture: the red point's pixels are there.
  const QImage& picture = view()->StoredBuffer();
  EXPECT_EQ(picture.pixelColor(155, 284).red(), 255);
}

// The four edges are saved before Start because the frame takes its place from them as it opens:
// left 100 and right 900 give a width of 800. Closing saves the right edge as left plus width, 120
// + 800 = 920, one more than QRect::right would give.
TEST_F(WindowTest, ClosingSavesPlacementBarsAndFormat) {
  SaveValue("WindowLeft", 100);
  SaveValue("WindowRight", 900);
  SaveValue("WindowTop", 100);
  SaveValue("WindowBottom", 700);
  ASSERT_TRUE(Start());
  EXPECT_EQ(frame()->geometry(), QRect(100, 100, 800, 600));
  frame()->setGeometry(120, 130, 800, 600);
  frame()->close();
  EXPECT_EQ(SavedValue("WindowLeft").toInt(), 120);
  EXPECT_EQ(SavedValue("WindowTop").toInt(), 130);
  EXPECT_EQ(SavedValue("WindowRight").toInt(), 920);
  EXPECT_FALSE(SavedValue("BarSettings").toByteArray().isEmpty());
  EXPECT_EQ(SavedValue("FormatType").toString(), QStringLiteral("g"));
  EXPECT_EQ(SavedValue("FormatNDigits").toInt(), 4);
}

// Highlighting begins on, so the first run of its command saves 0 and clears the check mark, and
// the second restores both. Thick lines begin off, so one run saves 1.
TEST_F(WindowTest, PreferenceCommandsWriteTheirSettings) {
  ASSERT_TRUE(Start());
  frame()->RunCommand(10108);
  EXPECT_EQ(SavedValue("InteractiveHilight").toInt(), 0);
  EXPECT_EQ(frame()->CommandStateOf(10108).check, 0);
  frame()->RunCommand(10108);
  EXPECT_EQ(SavedValue("InteractiveHilight").toInt(), 1);
  EXPECT_EQ(frame()->CommandStateOf(10108).check, 1);
  frame()->RunCommand(10109);
  EXPECT_EQ(SavedValue("ThickLines").toInt(), 1);

  // The answer must be queued before the command runs, because the command takes it in place of a
  // user's choice in the colour dialog.
  shell::QueueDialogAnswer(QStringLiteral("0x123456"));
  frame()->RunCommand(10111);
  EXPECT_EQ(SavedValue("BkColor").toInt(), 0x123456);
  shell::QueueDialogAnswer(QStringLiteral("-1"));
  // Saved behind the frame's back, after the cancel is queued and before the command: any colour
  // the command wrote would replace the 7.
  SaveValue("BkColor", 7);
  frame()->RunCommand(10111);
  EXPECT_EQ(SavedValue("BkColor").toInt(), 7) << "a cancelled colour writes nothing";
}

TEST_F(WindowTest, MouseEventsReachTheFigure) {
  ASSERT_TRUE(Start());
  view()->repaint();
  // A press beside the point starts no drag and repaints at once.
  const int paints = view()->paints();
  QTest::mousePress(view(), Qt::LeftButton, {}, QPoint(400, 100));
  EXPECT_FALSE(view()->dragging());
  EXPECT_GT(view()->paints(), paints);
  QTest::mouseRelease(view(), Qt::LeftButton, {}, QPoint(400, 100));

  // A press on the point drags it, grabbing the mouse until the release.
  QTest::mousePress(view(), Qt::LeftButton, {}, QPoint(155, 284));
  EXPECT_TRUE(view()->dragging());
  EXPECT_EQ(QWidget::mouseGrabber(), view());
  QTest::mouseMove(view(), QPoint(275, 196));
  QTest::mouseRelease(view(), Qt::LeftButton, {}, QPoint(275, 196));
  EXPECT_FALSE(view()->dragging());
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  // 120 pixels right and 88 up take the point from (1, 2) to about (1.97, 3.02) on the figure's
  // scale; n is still 0 since no wheel has turned.
  EXPECT_EQ(LastLine(), "1.97 3.02 0");

  // Two notches towards the user: the handler reads -2.
  QWheelEvent wheel(QPointF(300, 300), view()->mapToGlobal(QPointF(300, 300)), QPoint(), QPoint(0, 240),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  // sendEvent delivers the event before it returns, so the event may live on the stack. Its 240
  // units are two wheel steps of 120.
  QCoreApplication::sendEvent(view(), &wheel);
  // The wheel's handler runs without the watch: the next drag shows n.
  QTest::mousePress(view(), Qt::LeftButton, {}, QPoint(275, 196));
  QTest::mouseMove(view(), QPoint(155, 284));
  QTest::mouseRelease(view(), Qt::LeftButton, {}, QPoint(155, 284));
  const std::string last = LastLine();
  // Only the text after the last space is compared, which is n; the coordinates before it say
  // nothing about the wheel.
  EXPECT_EQ(last.substr(last.rfind(' ') + 1), "-2") << last;
}

TEST_F(WindowTest, MiddleButtonDragEndsOnItsRelease) {
  ASSERT_TRUE(Start());
  // In drag mode the middle button drags as the left one with Shift.
  frame()->RunCommand(10023);
  QTest::mousePress(view(), Qt::MiddleButton, {}, QPoint(300, 200));
  EXPECT_TRUE(view()->dragging());
  QTest::mouseMove(view(), QPoint(350, 200));
  QTest::mouseRelease(view(), Qt::MiddleButton, {}, QPoint(350, 200));
  EXPECT_FALSE(view()->dragging());
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(WindowTest, HoverHintsAndBusyStateInTheStatusBar) {
  ASSERT_TRUE(Start());
  view()->repaint();
  QTest::mouseMove(view(), QPoint(155, 284));
  EXPECT_EQ(frame()->PaneText(0), QStringLiteral("over 1"));
  runtime_->host().ShowBusy(true, 0.6);
  EXPECT_EQ(frame()->PaneText(1), QStringLiteral("Running"));
  runtime_->host().ShowBusy(false, 0);
  EXPECT_EQ(frame()->PaneText(1), QString());
}

TEST_F(WindowTest, TheStatusBarShowsTheHintOfTheCurrentModeElseReady) {
  ASSERT_TRUE(Start());
  view()->repaint();
  const QString drag = QStringLiteral("Drag (hold down the Shift key to drag along x axis)");
  // A move to where the pointer already is (after another test) is no move.
  QTest::mouseMove(view(), QPoint(300, 100));
  QTest::mouseMove(view(), QPoint(155, 284));
  EXPECT_EQ(frame()->PaneText(0), QStringLiteral("over 1"));
  // A change of mode or of layout says at once what the pointer would do.
  const struct {
    int command;
    QString pane;
  } kSteps[] = {
      {10023, drag},                         // drag mode
      {10020, QStringLiteral("over 1")},     // manipulate: the mouseover handler's message
      {10023, drag},
      {10153, QStringLiteral("Ready")},      // a 2 x 2 layout: an empty subplot under the pointer
      {10150, drag},                         // 1 x 1: the figure again
  };
  // The pointer rests at (155, 284) through all the steps, so each new text must come from the
  // command itself and not from a mouse move.
  for (const auto& step : kSteps) {
    frame()->RunCommand(step.command);
    EXPECT_EQ(frame()->PaneText(0), step.pane) << step.command;
  }
  // With the pointer gone from the view, nothing is under it.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(view(), &leave);
  // Choosing the manipulate mode again would bring back "over 1" if the view still went by the
  // pointer's last place.
  frame()->RunCommand(10020);
  EXPECT_EQ(frame()->PaneText(0), QStringLiteral("Ready"));
  // A menu item's prompt lasts as long as its menu.
  QMenu* figure = frame()->action(10020)->associatedObjects().value(0) != nullptr
                      ? qobject_cast<QMenu*>(frame()->action(10020)->associatedObjects().value(0))
                      : nullptr;
  ASSERT_NE(figure, nullptr);
  figure->popup(frame()->mapToGlobal(QPoint(10, 10)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(figure));
  // The signal is emitted directly, so no pointer has to move over the menu and the view gets no
  // mouse event that could change the pane.
  emit frame()->action(10023)->hovered();
  EXPECT_EQ(frame()->PaneText(0), QStringLiteral("Drags (shift to drag along the X axis)"));
  figure->hide();
  EXPECT_EQ(frame()->PaneText(0), QStringLiteral("Ready"));
}

TEST_F(WindowTest, CursorCode24KeepsTheCursor) {
  ASSERT_TRUE(Start());
  view()->SetCursorCode(3);
  view()->SetCursorCode(24);
  EXPECT_EQ(view()->cursorCode(), 3);
  EXPECT_EQ(view()->cursor().shape(), Qt::SizeHorCursor);
}

// Both cases run in one test with a window each. The option line goes before kPoint's title, and
// with nofigoptions and noplotchoice together a right click shows no menu.
TEST_F(WindowTest, ContextMenuFollowsTheFigureOptions) {
  const struct {
    const char* options;
    bool shown;
  } kCases[] = {{"", true}, {"userinterface nofigoptions noplotchoice\n", false}};
  for (const auto& c : kCases) {
    ASSERT_TRUE(Start((std::string(c.options) + kPoint).c_str()));
    view()->repaint();
    const qsizetype before = shell::ShownPopups().size();
    shell::QueueDialogAnswer(QStringLiteral("shown"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 200), view()->mapToGlobal(QPoint(300, 200)));
    QCoreApplication::sendEvent(view(), &event);
    EXPECT_EQ(shell::ShownPopups().size() > before, c.shown) << c.options;
    if (!c.shown) shell::OpenFileDialog(nullptr, QString());  // takes the unused answer
    // Destroys this case's window before the next Start makes another. The fixture's accessors go
    // through this pointer, so they must not be called until then.
    runtime_.reset();
  }
}

// The letter selects the request: S sets the view's size from the array, s reads it into the
// array, t sets the title from the text and u paints at once. The 500 by 400 is the size of the
// view itself, not of the frame with its bars.
TEST_F(WindowTest, FigureWindowRequests) {
  ASSERT_TRUE(Start());
  FigureView* figure = runtime_->app().figureView();
  int32_t size[2] = {500, 400};
  ASSERT_TRUE(HandleFigureWindowRequest(runtime_->host().framework(), doc()->instance(), 'S', nullptr, size, 0, figure));
  EXPECT_EQ(view()->size(), QSize(500, 400));
  int32_t read[2] = {0, 0};
  ASSERT_TRUE(HandleFigureWindowRequest(runtime_->host().framework(), doc()->instance(), 's', nullptr, read, 0, figure));
  EXPECT_EQ(read[0], 500);
  EXPECT_EQ(read[1], 400);
  ASSERT_TRUE(HandleFigureWindowRequest(runtime_->host().framework(), doc()->instance(), 't', "Other", nullptr, 0, figure));
  EXPECT_EQ(frame()->windowTitle(), QStringLiteral("Other - Vizimath Runtime"));
  const int paints = view()->paints();
  ASSERT_TRUE(HandleFigureWindowRequest(runtime_->host().framework(), doc()->instance(), 'u', nullptr, nullptr, 0, figure));
  EXPECT_GT(view()->paints(), paints);
  // The paint after the resize laid the figure out for the new size.
  EXPECT_EQ(view()->lastWidth(), 500);
}

TEST_F(WindowTest, AResizedViewRunsTheResizeHandlersBeforeItsPaint) {
  ASSERT_TRUE(Start("title \"r\"\nvariable a\ninit a = 0\nfigure \"A\"\ndraw plot(0:4, 0:4, 'r')\n"
                    "resize fprintf('resized\\n')\n"));
  // Drops what starting the window may have written, so that the comparison below finds exactly
  // one run of the handler.
  output_.clear();
  frame()->resize(frame()->width() + 40, frame()->height());
  view()->repaint();
  EXPECT_EQ(output_, "resized\n");
  EXPECT_EQ(view()->lastWidth(), 680);
}

TEST_F(WindowTest, ShortcutsChooseTheInteractionMode) {
  ASSERT_TRUE(Start());
  QTest::keyClick(view(), Qt::Key_2, Qt::ControlModifier);
  EXPECT_EQ(frame()->CommandStateOf(10021).check, 1);
  EXPECT_EQ(frame()->CommandStateOf(10020).check, 0);
  QTest::keyClick(view(), Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(frame()->CommandStateOf(10020).check, 1);
}

// The init function asks for the size, so the view already has 400 by 300 when Start returns, in
// place of the usual 640 by 480. The noresize option shows as equal minimum and maximum sizes of
// the frame.
TEST_F(WindowTest, ApplicationOptionsAndRequestedSize) {
  ASSERT_TRUE(Start("userinterface notoolbar noresize\n"
                    "title \"sized\"\nvariable a\ninit a = start\n"
                    "functions {@\nfunction a = start\n  vzwindowsize([400 300]);\n  a = 0;\n@}\n"
                    "figure \"A\"\ndraw plot(0:4, 0:4, 'r')\n"));
  EXPECT_FALSE(frame()->toolBar()->isVisibleTo(frame()));
  EXPECT_EQ(view()->size(), QSize(400, 300));
  EXPECT_EQ(frame()->minimumSize(), frame()->maximumSize());
}

TEST_F(WindowTest, ResetDataStartsAgainOrTellsWhy) {
  ASSERT_TRUE(Start());
  view()->repaint();
  QTest::mousePress(view(), Qt::LeftButton, {}, QPoint(155, 284));
  QTest::mouseMove(view(), QPoint(275, 196));
  QTest::mouseRelease(view(), Qt::LeftButton, {}, QPoint(275, 196));
  EXPECT_EQ(LastLine(), "1.97 3.02 0");
  EXPECT_TRUE(frame()->CommandStateOf(10002).enabled);
  frame()->RunCommand(10002);
  // The point is back where it started: a press there drags it.
  view()->repaint();
  QTest::mousePress(view(), Qt::LeftButton, {}, QPoint(155, 284));
  EXPECT_TRUE(view()->dragging());
  QTest::mouseRelease(view(), Qt::LeftButton, {}, QPoint(155, 284));
  // Without an instance the command is disabled and its message names the fault.
  frame()->close();
  // From here the fixture's view, frame and doc must not be called, since they go through the
  // pointer cleared here; the rest of the test uses the empty runtime's own app.
  runtime_.reset();
  WindowRuntime empty(kProgram);
  shell::QueueDialogAnswer(QString());  // the restore's dialog: cancelled
  WindowRunRequest request;
  request.executable = "/nonexistent";
  empty.Start(request);
  EXPECT_FALSE(empty.app().frame()->CommandStateOf(10002).enabled);
  shell::QueueDialogAnswer(QStringLiteral("ok"));
  const qsizetype before = shell::ShownMessages().size();
  // Calling the document directly goes round the disabled command, so that the message of
  // ResetData itself is reached.
  empty.app().doc()->ResetData();
  ASSERT_EQ(shell::ShownMessages().size(), before + 1);
  EXPECT_FALSE(shell::ShownMessages().back().isEmpty());
}

TEST_F(WindowTest, PrintsOnePageThenLaysOutForTheScreenAgain) {
  ASSERT_TRUE(Start());
  view()->repaint();
  const QString path = folder_.filePath(QStringLiteral("page.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  ASSERT_TRUE(view()->PrintFigure(printer));
  // Printing leaves a width that differs from the view's 640, so the next paint lays the figure
  // out anew instead of keeping the printer's layout.
  EXPECT_EQ(view()->lastWidth(), 1);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray pdf = file.readAll();
  EXPECT_TRUE(pdf.startsWith("%PDF"));
  // Each pattern includes the character after Page, so that the page tree's "/Type /Pages" is not
  // counted as a page.
  EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
  view()->repaint();
  EXPECT_EQ(view()->lastWidth(), 640);
}

TEST_F(WindowTest, CopyPutsSvgAndPngOnTheClipboard) {
  ASSERT_TRUE(Start());
  view()->repaint();
  frame()->RunCommand(57634);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  QSvgRenderer svg(data->data(QStringLiteral("image/svg+xml")));
  EXPECT_TRUE(svg.isValid());
  const QImage png = qvariant_cast<QImage>(data->imageData());
  EXPECT_EQ(png.size(), QSize(640, 480));
  // The view is back at its own layout.
  EXPECT_EQ(view()->lastWidth(), 640);
}

TEST_F(WindowTest, QuitFromAHandlerClosesTheWindowAfterIt) {
  ASSERT_TRUE(Start());
  QTest::keyClick(view(), 'q');
  EXPECT_TRUE(frame()->isVisible()) << "closes only after the handler";
  Pump(60);
  EXPECT_FALSE(frame()->isVisible());
}

TEST_F(WindowTest, BreakPollKeepsCtrlBreakAndDropsOtherInput) {
  ASSERT_TRUE(Start());
  const int paints = view()->paints();
  Pump(60);  // the queue is pumped at most every 50 ms
  // Posted and not sent, so that the key lies in the queue for the poll to find; the queue owns
  // the event and deletes it.
  QCoreApplication::postEvent(view(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q")));
  EXPECT_FALSE(PollCtrlBreak(nullptr));
  // Gives a surviving 'q' time to close the window, and lets the 50 ms pass again so that the next
  // poll looks at the queue.
  Pump(60);
  EXPECT_TRUE(frame()->isVisible()) << "the dropped 'q' ran no quit";
  QCoreApplication::postEvent(view(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Pause, Qt::ControlModifier));
  EXPECT_TRUE(PollCtrlBreak(nullptr));
  EXPECT_FALSE(PollCtrlBreak(nullptr)) << "once per break";
  // No wait comes before the next poll, so this break must be reported without regard to the 50 ms
  // between looks at the queue.
  RaiseBreak();
  EXPECT_TRUE(PollCtrlBreak(nullptr)) << "SIGINT's break";
  EXPECT_GE(view()->paints(), paints);
}

TEST_F(WindowTest, CorruptedImageAsksForAnotherExecutable) {
  const QString path = folder_.filePath(QStringLiteral("corrupt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // 64 filler bytes and a four-byte trailer, 8 in little-endian order, make a file of 68 bytes
  // that can be opened but holds no application.
  file.write(QByteArray(64, 'x'));
  const char trailer[4] = {8, 0, 0, 0};
  file.write(trailer, 4);
  file.close();
  runtime_ = std::make_unique<WindowRuntime>(kProgram);
  const std::string bytes = QFile::encodeName(path).toStdString();
  WindowRunRequest request;
  request.executable = bytes.c_str();
  shell::QueueDialogAnswer(QString());  // the dialog is cancelled
  // Cancelling the dialog does not count as a failed start: the result is 0, and the instance of
  // -1 tells that no application is loaded.
  EXPECT_EQ(runtime_->Start(request), 0);
  EXPECT_EQ(doc()->instance(), -1);
  EXPECT_TRUE(frame()->isVisible()) << "an empty window stays";
  // The runtime's start made its file types known to the desktop.
  const QString entries = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/");
  EXPECT_TRUE(QFile::exists(entries + QStringLiteral("Vizimath.VZFile.desktop")));
  EXPECT_TRUE(QFile::exists(entries + QStringLiteral("Vizimath.VZDFile.desktop")));
}

}  // namespace
}  // namespace oxe
