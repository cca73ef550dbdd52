/*
 * Runs the runtime's window on an application text saved in a temporary folder, with a callback
 * that appends the application's output to the string that LastLine searches.
 */
#include "window_fixture.h"

#include <QFile>
#include <QSettings>
#include <QTest>

namespace oxe::test {
namespace {

void CollectOutput(int, const char* bytes, int length, void* user) {
  static_cast<std::string*>(user)->append(bytes, static_cast<size_t>(length));
}

}  // namespace

void ClearWindowSettings() {
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Morvane"), kWindowTestProgram);
  settings.clear();
  settings.sync();
}

bool WindowFixture::Start(const char* text) {
  const QString path = folder_.filePath(QStringLiteral("app.vz"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(text);
  file.close();
  runtime_ = std::make_unique<WindowRuntime>(kWindowTestProgram);
  // The request holds a bare pointer, so the string it points into is a member and outlives this
  // call.
  pathBytes_ = QFile::encodeName(path).toStdString();
  WindowRunRequest request;
  request.file = pathBytes_.c_str();
  request.writer = &CollectOutput;
  request.writerData = &output_;
  if (runtime_->Start(request) != 0) return false;
  // The comma repaints only once the window is exposed, so the paint count is read after that
  // paint.
  return QTest::qWaitForWindowExposed(frame()) && (view()->repaint(), view()->paints() > 0);
}

std::string WindowFixture::LastLine() const {
  std::string last;
  size_t start = 0;
  while (start < output_.size()) {
    size_t end = output_.find('\n', start);
    // Text after the final newline counts as a line too.
    if (end == std::string::npos) end = output_.size();
    const std::string line = output_.substr(start, end - start);
    if (!line.empty() && line.rfind("VZ memory", 0) != 0) last = line;
    start = end + 1;
  }
  return last;
}

void WindowFixture::Pump(int milliseconds) { QTest::qWait(milliseconds); }

}  // namespace oxe::test
