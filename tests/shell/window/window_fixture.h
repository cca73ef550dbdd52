// The runtime's window started on an application text for a test: the
// settings of the test program, the output of the application collected,
// the frame, view and document at hand.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "shell/window/vz_doc.h"
#include "shell/window/vz_main_frame.h"
#include "shell/window/vz_view.h"
#include "tools/window_runtime.h"

namespace oxe::test {

inline const QString kWindowTestProgram = QStringLiteral("vzwindow_test");

// The test program's saved settings removed.
void ClearWindowSettings();

class WindowFixture : public testing::Test {
 protected:
  void SetUp() override { ClearWindowSettings(); }

  // The runtime started on the application text and painted once, as a
  // window is before the mouse reaches it; false when it failed.
  bool Start(const char* text);

  VZView* view() { return runtime_->app().view(); }
  VZMainFrame* frame() { return runtime_->app().frame(); }
  VZDoc* doc() { return runtime_->app().doc(); }
  WindowHost& host() { return runtime_->host(); }
  // The last line the application wrote (the stress mode's notes of growth
  // skipped).
  std::string LastLine() const;
  // Events and timers for a while.
  static void Pump(int milliseconds);

  QTemporaryDir folder_;
  std::string pathBytes_;
  std::string output_;
  std::unique_ptr<WindowRuntime> runtime_;
};

}  // namespace oxe::test
