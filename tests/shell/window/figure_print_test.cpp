// Printing and copying the figure: where the figure goes on a page, a page
// printed through a PDF printer (the path every printer takes) read back
// with poppler's tools, the print preview's page, the print dialog, and
// the picture that Copy puts on the clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTest>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "framework/figure/plot_choice.h"
#include "framework/instances/instance_records.h"
#include "shell/platform/painter_callbacks.h"
#include "shell/platform/painter_device.h"
#include "shell/window/command_ids.h"
#include "shell/window/figure_print.h"
#include "window_fixture.h"

namespace oxe {
namespace {

// A unit square with its ticks, a diagonal and a title: text in both
// axes' labels, a frame to find in pictures.
constexpr char kAxes[] =
    "title \"print\"\nvariable n\ninit n = start\n"
    "functions\n{@\n"
    "function n = start\n  n = 0;\n"
    "function show(n)\n  scale([0 1 0 1]);\n  plot([0 1], [0 1]);\n"
    "@}\n"
    "figure \"Page\"\ndraw show(n)\n";

constexpr QRgb kWindowGrey = qRgb(238, 238, 238);
constexpr double kPointsPerInch = 72.0;

TEST(FigurePagePlacement, FillsThePrintableAreaInTheViewsShape) {
  // A page of 7.5 by 10 printable inches at 1200 dpi under a 96 dpi
  // screen: 720 by 960 screen pixels of room.
  const QSize page(9000, 12000);
  const struct {
    const char* what;
    QSize view;
    QSize layout;
    double originX;
  } kCases[] = {
      {"a wide view fills the width, at the top", {640, 480}, {720, 540}, 0},
      {"a tall view fills the height, centred across", {300, 600}, {480, 960}, 1500},
      {"an empty view is one pixel square", {0, 0}, {720, 720}, 0},
  };
  for (const auto& c : kCases) {
    const FigurePagePlacement place = PlaceFigureOnPage(c.view, {96, 96}, page, {1200, 1200});
    EXPECT_EQ(place.layout, c.layout) << c.what;
    EXPECT_DOUBLE_EQ(place.scaleX, 12.5) << c.what;
    EXPECT_DOUBLE_EQ(place.scaleY, 12.5) << c.what;
    EXPECT_DOUBLE_EQ(place.origin.x(), c.originX) << c.what;
    EXPECT_DOUBLE_EQ(place.origin.y(), 0) << c.what;
  }
  // Unequal resolutions across and down keep the physical shape.
  const FigurePagePlacement place = PlaceFigureOnPage({640, 480}, {96, 96}, {4500, 6000}, {600, 600});
  EXPECT_EQ(place.layout, QSize(720, 540));
  const FigurePagePlacement skewed = PlaceFigureOnPage({640, 480}, {96, 96}, {4500, 3000}, {600, 300});
  EXPECT_EQ(skewed.layout, QSize(720, 540));
  EXPECT_DOUBLE_EQ(skewed.scaleY, 3.125);
}

// --- Reading PDF pages back ---------------------------------------------------------

struct Word {
  QString text;
  QRectF box;  // points, y downwards
};

QString Tool(const char* name) { return QStandardPaths::findExecutable(QLatin1String(name)); }

// The words of the first page with their boxes, as pdftotext lays them out.
std::vector<Word> PageWords(const QString& pdf) {
  QProcess process;
  process.start(Tool("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                    QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
  process.waitForFinished(60000);
  const QString html = QString::fromUtf8(process.readAllStandardOutput());
  static const QRegularExpression word(QStringLiteral(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  std::vector<Word> words;
  for (auto it = word.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
    const double x1 = m.captured(3).toDouble(), y1 = m.captured(4).toDouble();
    words.push_back({m.captured(5), QRectF(QPointF(x0, y0), QPointF(x1, y1))});
  }
  return words;
}

// The first page rendered at the given resolution.
QImage RenderPage(const QString& pdf, int dpi) {
  const QString prefix = pdf + QStringLiteral(".page");
  QProcess::execute(Tool("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                       QStringLiteral("-singlefile"), pdf, prefix});
  return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

int PageCount(const QString& pdf) {
  QFile file(pdf);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray bytes = file.readAll();
  static const QRegularExpression page(QStringLiteral(R"(/Type\s*/Page[^s])"));
  return int(QString::fromLatin1(bytes).count(page));
}

// The box of the pixels inside `within` that `ink` accepts.
QRect InkBox(const QImage& image, const QRect& within, const std::function<bool(QRgb)>& ink) {
  QRect box;
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x)
      if (ink(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

bool NotWhite(QRgb c) { return qRed(c) < 250 || qGreen(c) < 250 || qBlue(c) < 250; }
bool Dark(QRgb c) { return qGray(c) < 128; }
bool NearWindowGrey(QRgb c) {
  return std::abs(qRed(c) - qRed(kWindowGrey)) <= 3 && std::abs(qGreen(c) - qGreen(kWindowGrey)) <= 3 &&
         std::abs(qBlue(c) - qBlue(kWindowGrey)) <= 3;
}

// --- The window ---------------------------------------------------------------------

// Numeric texts the screen paints, with their anchors and alignment flags.
struct DrawnText {
  std::string text;
  double x, y;
  int flags;
};
std::vector<DrawnText>* drawnTexts = nullptr;

void RecordText(double x, double y, const char* text, int length, int flags, const uint32_t* color, void* user) {
  if (drawnTexts != nullptr) drawnTexts->push_back({std::string(text, size_t(length)), x, y, flags});
  shell::PainterText(x, y, text, length, flags, color, user);
}

bool IsNumber(const QString& text) {
  bool ok = false;
  text.toDouble(&ok);
  return ok;
}

class FigurePrintTest : public test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    if (Tool("pdftotext").isEmpty() || Tool("pdftoppm").isEmpty()) GTEST_SKIP() << "poppler-utils missing";
    ASSERT_TRUE(Start(kAxes));
  }

  // A PDF printer on the view's shared page settings.
  QPrinter& PdfPrinter(const QString& name) {
    QPrinter& printer = view()->printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder_.filePath(name));
    return printer;
  }

  // The texts the view paints on the screen, the view's own layout.
  std::vector<DrawnText> ScreenTexts() {
    std::vector<DrawnText> texts;
    DrawingCallbacks recorder = shell::ScreenDrawingCallbacks;
    recorder.Text = &RecordText;
    QImage picture(view()->size(), QImage::Format_RGB32);
    {
      shell::PainterDevice device(&picture);
      drawnTexts = &texts;
      host().SetDrawingCallbacks(&recorder);
      host().SetDrawingContext(device.user());
      host().PaintFigure(doc()->instance());
      host().SetDrawingContext(nullptr);
      drawnTexts = nullptr;
    }
    GdiRenderer(host());
    return texts;
  }

  double ScreenDpiX() { return view()->logicalDpiX(); }
  double ScreenDpiY() { return view()->logicalDpiY(); }
};

TEST_F(FigurePrintTest, APageOfTheViewsSizeReadsAsTheScreen) {
  // A page exactly the view's physical size, without margins: the figure
  // is laid out as on the screen, each screen pixel 1/96 inch of paper.
  view()->repaint();
  const std::vector<DrawnText> screen = ScreenTexts();
  QPrinter& printer = PdfPrinter(QStringLiteral("same.pdf"));
  const double toPointsX = kPointsPerInch / ScreenDpiX(), toPointsY = kPointsPerInch / ScreenDpiY();
  printer.setPageSize(QPageSize(QSizeF(view()->width() * toPointsX, view()->height() * toPointsY), QPageSize::Point,
                                QString(), QPageSize::ExactMatch));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
  ASSERT_TRUE(view()->PrintFigure(printer));
  EXPECT_EQ(PageCount(printer.outputFileName()), 1);
  const std::vector<Word> words = PageWords(printer.outputFileName());
  // The x axis' labels: centred texts on the screen, the lowest row on paper.
  double lowest = 0;
  for (const Word& w : words)
    if (IsNumber(w.text)) lowest = std::max(lowest, w.box.center().y());
  const QFontMetricsF metrics(view()->font());
  int matched = 0;
  for (const DrawnText& t : screen) {
    const QString text = QString::fromStdString(t.text);
    if (!IsNumber(text) || (t.flags & 3) != 0) continue;
    const Word* found = nullptr;
    for (const Word& w : words)
      if (w.text == text && std::abs(w.box.center().y() - lowest) < 2) found = &w;
    ASSERT_NE(found, nullptr) << t.text;
    EXPECT_NEAR(found->box.center().x(), t.x * toPointsX, 1.5) << t.text;
    // Text of the screen's size: the font's height in screen pixels.
    EXPECT_NEAR(found->box.height(), metrics.height() * toPointsY, 0.2 * metrics.height() * toPointsY) << t.text;
    ++matched;
  }
  EXPECT_GE(matched, 3);
  // The next screen paint lays the figure out for the view again.
  EXPECT_EQ(view()->lastWidth(), 1);
  view()->repaint();
  EXPECT_EQ(view()->lastWidth(), view()->width());
}

// The A4 page's figure: its ink box in page pixels, the page's picture.
struct PrintedPage {
  QImage picture;
  QRect ink;
};

PrintedPage ReadA4Page(const QString& pdf, int dpi) {
  PrintedPage page;
  page.picture = RenderPage(pdf, dpi);
  page.ink = InkBox(page.picture, page.picture.rect(), NotWhite);
  return page;
}

TEST_F(FigurePrintTest, AnA4PageKeepsTheViewsShapeWithoutTheWindowBackground) {
  view()->repaint();
  const QRect screenInk = InkBox(view()->StoredBuffer(), view()->rect(),
                                 [](QRgb c) { return NotWhite(c) && !NearWindowGrey(c); });
  for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
    QPrinter& printer = PdfPrinter(QStringLiteral("a4-%1.pdf").arg(int(orientation)));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(orientation);
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    ASSERT_TRUE(view()->PrintFigure(printer));
    constexpr int kDpi = 72;
    const PrintedPage page = ReadA4Page(printer.outputFileName(), kDpi);
    ASSERT_FALSE(page.picture.isNull());
    ASSERT_FALSE(page.ink.isEmpty());
    const QRect printable = printer.pageLayout().paintRectPixels(kDpi);
    // The figure fills the printable area in one direction, not stretched:
    // its ink has the shape of the ink on the screen.
    const double fill = std::max(double(page.ink.width()) / printable.width(),
                                 double(page.ink.height()) / printable.height());
    EXPECT_GT(fill, 0.9) << int(orientation);
    EXPECT_TRUE(printable.adjusted(-1, -1, 1, 1).contains(page.ink)) << int(orientation);
    const double screenShape = double(screenInk.width()) / screenInk.height();
    const double pageShape = double(page.ink.width()) / page.ink.height();
    EXPECT_NEAR(pageShape, screenShape, 0.05 * screenShape) << int(orientation);
    // No window background: hardly any pixel of the window's grey (only
    // where text edges blend into it).
    int grey = 0;
    for (int y = page.ink.top(); y <= page.ink.bottom(); ++y)
      for (int x = page.ink.left(); x <= page.ink.right(); ++x) grey += NearWindowGrey(page.picture.pixel(x, y));
    EXPECT_LT(grey, page.ink.width() * page.ink.height() / 100) << int(orientation);
    // Text of the screen's size.
    const QFontMetricsF metrics(view()->font());
    int labels = 0;
    for (const Word& w : PageWords(printer.outputFileName())) {
      if (!IsNumber(w.text)) continue;
      EXPECT_NEAR(w.box.height(), metrics.height() * kPointsPerInch / ScreenDpiY(),
                  0.2 * metrics.height() * kPointsPerInch / ScreenDpiY())
          << w.text.toStdString();
      ++labels;
    }
    EXPECT_GE(labels, 6);
  }
}

TEST_F(FigurePrintTest, ThePreviewShowsThePrintedPage) {
  QPrinter& printer = PdfPrinter(QStringLiteral("preview.pdf"));
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
  ASSERT_TRUE(view()->PrintFigure(printer));
  const PrintedPage printed = ReadA4Page(printer.outputFileName(), 72);
  const QSize pageSize = printed.picture.size();
  // The preview's page, grabbed from its widget while the dialog runs.
  QImage shown;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    if (preview == nullptr || preview->pageCount() < 1) return;
    preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    preview->fitInView();
    shown = preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
    dialog->reject();
  });
  poll.start(20);
  frame()->RunCommand(kCmdPrintPreview);
  poll.stop();
  ASSERT_FALSE(shown.isNull());
  // The page: the box of pure white; the figure: the ink inside it.
  const QRect pageBox = InkBox(shown, shown.rect(), [](QRgb c) { return c == qRgb(255, 255, 255); });
  ASSERT_GT(pageBox.width(), 100);
  const QRect ink = InkBox(shown, pageBox.adjusted(2, 2, -2, -2), NotWhite);
  ASSERT_FALSE(ink.isEmpty());
  // The same place on the page as in the printed PDF, within a few
  // percent of the page.
  const auto relative = [](const QRect& r, const QSize& page) {
    return QRectF(double(r.left()) / page.width(), double(r.top()) / page.height(), double(r.width()) / page.width(),
                  double(r.height()) / page.height());
  };
  const QRectF a = relative(printed.ink, pageSize);
  const QRectF b = relative(ink.translated(-pageBox.topLeft()), pageBox.size());
  EXPECT_NEAR(b.left(), a.left(), 0.03);
  EXPECT_NEAR(b.top(), a.top(), 0.03);
  EXPECT_NEAR(b.width(), a.width(), 0.03);
  EXPECT_NEAR(b.height(), a.height(), 0.03);
}

TEST_F(FigurePrintTest, ThePrintDialogPrintsOnePageToTheChosenFile) {
  // Without a printer the dialog offers the PDF file the printer names.
  QPrinter& printer = PdfPrinter(QStringLiteral("dialog.pdf"));
  int shownMin = 0, shownMax = 0;
  bool pageRange = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    shownMin = dialog->minPage();
    shownMax = dialog->maxPage();
    pageRange = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
    dialog->accept();
  });
  poll.start(20);
  frame()->RunCommand(kCmdPrint);
  poll.stop();
  EXPECT_EQ(shownMin, 1);
  EXPECT_EQ(shownMax, 1);
  EXPECT_TRUE(pageRange);
  EXPECT_EQ(PageCount(printer.outputFileName()), 1);
  EXPECT_FALSE(PageWords(printer.outputFileName()).empty());
  // Cancelled, nothing is written.
  QFile::remove(printer.outputFileName());
  poll.disconnect();
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) dialog->reject();
  });
  poll.start(20);
  frame()->RunCommand(kCmdPrint);
  poll.stop();
  EXPECT_FALSE(QFile::exists(printer.outputFileName()));
  // A file that cannot be written: nothing printed, the view unchanged.
  printer.setOutputFileName(folder_.filePath(QStringLiteral("missing/page.pdf")));
  EXPECT_FALSE(view()->PrintFigure(printer));
  EXPECT_EQ(view()->lastWidth(), view()->width());
}

TEST_F(FigurePrintTest, TheCopiedPictureIsTheFigureAtTheViewsSize) {
  view()->repaint();
  const QImage screen = view()->StoredBuffer().convertToFormat(QImage::Format_RGB32);
  frame()->RunCommand(kCmdCopy);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  const QImage png = qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(png.size(), view()->size());
  // The frame of the axes and the labels reach as near the right and
  // bottom edges as on the screen: no empty band there.
  const QRect screenInk = InkBox(screen, screen.rect(), Dark);
  const QRect copiedInk = InkBox(png, png.rect(), Dark);
  EXPECT_NEAR(copiedInk.right(), screenInk.right(), 3);
  EXPECT_NEAR(copiedInk.bottom(), screenInk.bottom(), 3);
  EXPECT_GT(copiedInk.right(), png.width() - 12);
  EXPECT_GT(copiedInk.bottom(), png.height() - 12);
}

TEST_F(FigurePrintTest, ASelectedSubplotIsCopiedAloneFillingThePicture) {
  // A 1 x 2 grid of the figure, the second subplot selected alone.
  frame()->RunCommand(10151);
  FindInstanceRecord(host().framework(), doc()->instance())->selection = 0x3;
  const int32_t plot = GetSubplotPlot(host().framework(), doc()->instance(), 0, 0);
  ASSERT_EQ(AssignPlot(host().framework(), doc()->instance(), -1, -1, plot, false), 0);
  ASSERT_EQ(host().RedrawInstance(doc()->instance()), 0);
  view()->repaint();
  FindInstanceRecord(host().framework(), doc()->instance())->selection = 0x2;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  host().GetViewLimits(doc()->instance(), &x0, &x1, &y0, &y1);
  const QSize subplot(int(x1 - x0), int(std::fabs(y1 - y0)));
  ASSERT_LT(subplot.width(), view()->width());
  frame()->RunCommand(kCmdCopy);
  const QImage png = qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData())
                         .convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(png.size(), subplot);
  // The subplot's axes and labels spread over the whole picture.
  const QRect ink = InkBox(png, png.rect(), Dark);
  EXPECT_GT(ink.right(), png.width() - 12);
  EXPECT_GT(ink.bottom(), png.height() - 12);
  EXPECT_LT(ink.left(), 40);
  EXPECT_LT(ink.top(), 24);
}

}  // namespace
}  // namespace oxe
