#include "shell/window/text_windows.h"

#include "shell/platform/about_window.h"
#include "shell/platform/text_window.h"
#include "shell/window/vz_doc.h"
#include "shell/window/vz_main_frame.h"
#include "shell/window/vz_view.h"
#include "shell/window/window_host.h"

namespace oxe {
namespace {

const QString kHelpWindowCaption = QStringLiteral("VZ File Help");
// The notice under the application's own text in the About window.
const QString kRuntimeNotice = QStringLiteral("Shown by the Vizimath Runtime");
// The help text as the application wrote it, without markup conversion.
constexpr char kHelpAsWritten = 'n';

QString HelpCaption(const VZDoc& doc) {
  return doc.title().isEmpty() ? kHelpWindowCaption : doc.title() + QStringLiteral(" Help");
}

// The window shows the help as plain text; without help it hides.
void FillHelpWindow(VZDoc& doc, shell::TextWindow& window) {
  const char* text = nullptr;
  int32_t length = 0;
  if (doc.host().GetInstanceHelp(doc.instance(), kHelpAsWritten, kHelpFontSize, &text, &length) == 0 &&
      text != nullptr)
    window.SetText(QString::fromUtf8(text, length), true);
  else
    window.HideTextWindow();
}

}  // namespace

void ShowApplicationHelp(VZDoc& doc) {
  QPointer<shell::TextWindow>& window = doc.helpWindow();
  if (window.isNull()) {
    shell::TextWindowStyle style;
    style.readOnly = style.formatted = style.wordWrap = style.topmost = true;
    style.maximizeBox = false;
    window = new shell::TextWindow(kHelpWindowCaption, style, doc.view());
    window->SetTitle(HelpCaption(doc));
    FillHelpWindow(doc, *window);
  }
  window->ShowAndActivate();
}

void RefreshHelpCaption(VZDoc& doc) {
  QPointer<shell::TextWindow>& window = doc.helpWindow();
  if (window.isNull()) return;
  window->SetTitle(HelpCaption(doc));
  FillHelpWindow(doc, *window);
}

void ShowAboutWindow(VZMainFrame& frame) {
  shell::AboutTexts texts;
  texts.footer = kRuntimeNotice;
  texts.body = QString::fromStdString(frame.host().applicationText());
  shell::ShowAboutWindowModal(texts, &frame);
}

}  // namespace oxe
