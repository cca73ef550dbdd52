// The window's text windows and dialogs on a running application: the help
// window (one window, brought to the front, its caption and text following
// the application), the About window, and the `dialog` builtin asking
// through the window host's prompt, answered through the dialogs' queue.
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <string>

#include "framework/instances/instance_texts.h"
#include "shell/platform/about_window.h"
#include "shell/platform/platform_dialogs.h"
#include "shell/platform/text_window.h"
#include "shell/window/text_windows.h"
#include "shell/window/vz_doc.h"
#include "shell/window/vz_main_frame.h"
#include "shell/window/vz_view.h"
#include "tools/window_runtime.h"

namespace oxe {
namespace {

constexpr char kHelpful[] =
    "title \"Sums\"\nhelp {@\nDrag the point.\n\tThen read the sum.\n@}\n"
    "figure \"Sum\"\ndraw plot(1, 1, 'o')\n";

// Two questions at the start: a value edited as source text, then a
// confirmation; each answer printed.
constexpr char kAsking[] =
    "title \"ask\"\nvariable x\ninit x = ask\n"
    "functions\n{@\n"
    "function x = ask\n"
    "  x = dialog('Value of x', 3);\n  fprintf('x=%g\\n', x);\n"
    "  ok = dialog('Continue?');\n  fprintf('ok=%d\\n', ok);\n"
    "@}\n";

void Collect(int, const char* bytes, int length, void* text) {
  static_cast<std::string*>(text)->append(bytes, static_cast<size_t>(length));
}

class TextWindowsTest : public testing::Test {
 protected:
  // The runtime on the application's text; its start's status.
  int Start(const char* application) {
    const QString path = folder_.filePath(QStringLiteral("text_windows.vz"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(application) < 0) return -1;
    file.close();
    file_ = QFile::encodeName(path).toStdString();
    runtime_ = std::make_unique<WindowRuntime>(QStringLiteral("vztextwindows_test"));
    WindowRunRequest request;
    request.file = file_.c_str();
    request.writer = &Collect;
    request.writerData = &output_;
    return runtime_->Start(request);
  }
  VZDoc& doc() { return *runtime_->app().doc(); }
  // The application's output without the stress mode's notes of growth.
  std::string Printed() const {
    std::string printed;
    for (size_t start = 0, end = 0; start < output_.size(); start = end + 1) {
      end = std::min(output_.find('\n', start), output_.size());
      if (output_.compare(start, 9, "VZ memory") != 0) printed.append(output_, start, end + 1 - start);
    }
    return printed;
  }

  QTemporaryDir folder_;
  std::string file_;
  std::string output_;
  std::unique_ptr<WindowRuntime> runtime_;
};

TEST_F(TextWindowsTest, HelpOpensOneWindowAndASecondUseBringsItToTheFront) {
  ASSERT_EQ(Start(kHelpful), 0);
  EXPECT_TRUE(doc().helpWindow().isNull());
  ShowApplicationHelp(doc());
  QPointer<shell::TextWindow> window = doc().helpWindow();
  ASSERT_FALSE(window.isNull());
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isWindow());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Sums Help"));
  EXPECT_EQ(window->CopyText(), QStringLiteral("Drag the point.\n\tThen read the sum.\n"));
  EXPECT_TRUE(window->control()->isReadOnly());

  // Closed by its close box, the same window comes back with its text.
  window->close();
  EXPECT_FALSE(window->isVisible());
  ShowApplicationHelp(doc());
  EXPECT_EQ(doc().helpWindow(), window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->CopyText(), QStringLiteral("Drag the point.\n\tThen read the sum.\n"));
  int windows = 0;
  for (QObject* child : doc().view()->children()) windows += dynamic_cast<shell::TextWindow*>(child) != nullptr;
  EXPECT_EQ(windows, 1);
}

TEST_F(TextWindowsTest, TheHelpWindowFollowsTheApplicationsTitleAndHelp) {
  ASSERT_EQ(Start(kHelpful), 0);
  // Nothing to follow before the window exists: none is made.
  RefreshHelpCaption(doc());
  EXPECT_TRUE(doc().helpWindow().isNull());
  ShowApplicationHelp(doc());
  const std::string help = "Press a key.";
  ASSERT_EQ(SetInstanceHelp(doc().host().framework(), doc().instance(), help.data(), int32_t(help.size())), 0);
  doc().SetTitle(QStringLiteral("Products"));
  RefreshHelpCaption(doc());
  EXPECT_EQ(doc().helpWindow()->windowTitle(), QStringLiteral("Products Help"));
  EXPECT_EQ(doc().helpWindow()->CopyText(), QStringLiteral("Press a key."));
  doc().SetTitle(QString());
  RefreshHelpCaption(doc());
  EXPECT_EQ(doc().helpWindow()->windowTitle(), QStringLiteral("VZ File Help"));
}

TEST_F(TextWindowsTest, ALongTitleIsCutTo120Characters) {
  const std::string application =
      "title \"" + std::string(130, 'a') + "\"\nhelp {@\nh\n@}\nfigure \"F\"\ndraw plot(1, 1)\n";
  ASSERT_EQ(Start(application.c_str()), 0);
  EXPECT_EQ(doc().title(), QString(120, QLatin1Char('a')));
  ShowApplicationHelp(doc());
  EXPECT_EQ(doc().helpWindow()->windowTitle(), QString(120, QLatin1Char('a')) + QStringLiteral(" Help"));
}

TEST_F(TextWindowsTest, AboutShowsOurPictureAndTheRuntimesNotice) {
  ASSERT_EQ(Start(kHelpful), 0);
  const qsizetype shown = shell::ShownDialogs().size();
  shell::QueueDialogAnswer(QStringLiteral("x"));
  ShowAboutWindow(*runtime_->app().frame());
  ASSERT_EQ(shell::ShownDialogs().size(), shown + 1);
  const shell::ShownDialog& about = shell::ShownDialogs().last();
  EXPECT_EQ(about.caption, QStringLiteral("About This Application"));
  const QImage picture = about.picture.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(picture.size(), QSize(520, 355));
  // The notice is right-aligned on the footer's line: dark pixels end just
  // before x = 505.
  int right = -1;
  for (int y = 335; y < 352; ++y)
    for (int x = 0; x < 520; ++x)
      if (qGray(picture.pixel(x, y)) < 100) right = std::max(right, x);
  EXPECT_GE(right, 498);
  EXPECT_LE(right, 505);
}

TEST_F(TextWindowsTest, AboutShowsTheTitleOfAnApplicationLoadedFromItsText) {
  ASSERT_EQ(Start(kHelpful), 0);
  EXPECT_EQ(runtime_->host().applicationText(), "Sums\n");
  shell::QueueDialogAnswer(QStringLiteral("x"));
  ShowAboutWindow(*runtime_->app().frame());
  const QImage shown = shell::ShownDialogs().last().picture.convertToFormat(QImage::Format_RGB32);
  // The body's lines stand between the heading's place and the footer.
  auto bodyRows = [](const QImage& picture) { return picture.copy(0, 140, shell::kAboutWidth, 180); };
  auto painted = [&](const QString& body) {
    QImage picture(shown.size(), QImage::Format_RGB32);
    QPainter painter(&picture);
    shell::PaintAboutWindow(painter, shell::AboutPicture(), {QString(), body, QString()});
    return picture;
  };
  EXPECT_EQ(bodyRows(shown), bodyRows(painted(QStringLiteral("Sums\n"))));
  EXPECT_NE(bodyRows(shown), bodyRows(painted(QString())));
}

TEST_F(TextWindowsTest, DialogAsksThroughTheWindowsPrompt) {
  const qsizetype messages = shell::ShownMessages().size();
  shell::QueueDialogAnswer(QStringLiteral("41+1"));
  shell::QueueDialogAnswer(shell::CancelAnswer());
  ASSERT_EQ(Start(kAsking), 0);
  EXPECT_EQ(Printed(), "x=42\nok=0\n");
  ASSERT_EQ(shell::ShownMessages().size(), messages + 1);
  EXPECT_EQ(shell::ShownMessages().last(), QStringLiteral("Continue?"));
  EXPECT_EQ(shell::ShownDialogs().last().caption, QString());
}

}  // namespace
}  // namespace oxe
