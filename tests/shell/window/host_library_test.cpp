// The host builtins that reach the user in the window: getfile and putfile
// ask through the window's file dialogs (answered through the dialogs'
// queue), launchurl starts the desktop's opener (a stand-in found first on
// PATH that records its arguments).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "shell/platform/platform_dialogs.h"
#include "window_fixture.h"

namespace oxe {
namespace {

// Three dialogs at the start, each answer shown between brackets.
constexpr char kAskingForFiles[] =
    "title \"files\"\nvariable f\ninit f = ask\n"
    "functions\n{@\n"
    "function f = ask\n"
    "  f = getfile('Pick a file', ['text/html' char(10) 'image/gif']);\n  disp(['[' f ']']);\n"
    "  g = putfile('Save it', 'out.txt');\n  disp(['[' g ']']);\n"
    "  h = getfile();\n  disp(['[' h ']']);\n"
    "@}\n";

class HostLibraryTest : public test::WindowFixture {
 protected:
  // The application's output without the stress mode's notes of growth.
  std::string Printed() const {
    std::string printed;
    for (size_t start = 0, end = 0; start < output_.size(); start = end + 1) {
      end = std::min(output_.find('\n', start), output_.size());
      if (output_.compare(start, 9, "VZ memory") != 0) printed.append(output_, start, end + 1 - start);
    }
    return printed;
  }
};

TEST_F(HostLibraryTest, FileDialogsAnswerTheChosenPathOrNothing) {
  shell::QueueDialogAnswer(QString::fromUtf8("/data/page \xC3\xA9.html"));
  shell::QueueDialogAnswer(QStringLiteral("/data/out.txt"));
  shell::QueueDialogAnswer(QString());  // cancelled
  ASSERT_TRUE(Start(kAskingForFiles));
  EXPECT_EQ(Printed(), "[/data/page \xC3\xA9.html]\n[/data/out.txt]\n[]\n");
}

TEST(FileDialogFilters, ThePairsInQtsForm) {
  struct Row {
    const char* pairs;
    const char* filter;
  };
  const Row rows[] = {
      {"html/gif|*.html;*.gif|All files|*.*||", "html/gif (*.html *.gif);;All files (*)"},
      {"txt|*.txt|All files|*.*||", "txt (*.txt);;All files (*)"},
      {"", ""},
  };
  for (const Row& row : rows)
    EXPECT_EQ(shell::QtFileFilter(QString::fromUtf8(row.pairs)), QString::fromUtf8(row.filter)) << row.pairs;
}

// The opener's stand-in: its arguments, one a line, into a file beside it.
class StandInOpener {
 public:
  StandInOpener() : path_(qgetenv("PATH")) {
    record_ = folder_.filePath(QStringLiteral("arguments.txt"));
    QFile script(folder_.filePath(QStringLiteral("xdg-open")));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record_.toStdString() +
                  ".part'\nmv '" + record_.toStdString() + ".part' '" + record_.toStdString() + "'\n")
                     .c_str());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", (folder_.path() + QLatin1Char(':')).toLocal8Bit() + path_);
  }
  ~StandInOpener() { qputenv("PATH", path_); }

  // What the opener received, once it has run (waits up to 5 s).
  QString Arguments() const {
    for (int waited = 0; waited < 5000 && !QFile::exists(record_); waited += 20) QTest::qWait(20);
    QFile file(record_);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("(not run)");
    return QString::fromUtf8(file.readAll());
  }

 private:
  QTemporaryDir folder_;
  QByteArray path_;
  QString record_;
};

TEST_F(HostLibraryTest, LaunchurlStartsTheDesktopOpenerWithTheUrlAsItsArgument) {
  StandInOpener opener;
  // Characters a shell would read are the address's own.
  ASSERT_TRUE(Start("title \"web\"\nvariable b\ninit b = go\nfunctions\n{@\n"
                    "function b = go\n  b = launchurl('https://example.org/a b?x=1&y=$HOME;`id`');\n"
                    "  fprintf('%d\\n', b);\n@}\n"));
  EXPECT_EQ(Printed(), "1\n");
  EXPECT_EQ(opener.Arguments(), QStringLiteral("https://example.org/a b?x=1&y=$HOME;`id`\n"));
}

TEST_F(HostLibraryTest, LaunchurlAnswersFalseWhenNoOpenerStarts) {
  const QByteArray path = qgetenv("PATH");
  QTemporaryDir empty;
  qputenv("PATH", empty.path().toLocal8Bit());
  const bool started = Start("title \"web\"\nvariable b\ninit b = go\nfunctions\n{@\n"
                             "function b = go\n  b = launchurl('https://example.org/');\n"
                             "  fprintf('%d %d\\n', b, launchurl('javascript:x'));\n@}\n");
  qputenv("PATH", path);
  ASSERT_TRUE(started);
  EXPECT_EQ(Printed(), "0 0\n");
}

}  // namespace
}  // namespace oxe
