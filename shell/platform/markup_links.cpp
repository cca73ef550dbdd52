#include "shell/platform/markup_links.h"

#include <QProcess>
#include <QStringList>
#include <string>

namespace oxe::shell {
namespace {

UrlLauncherFn linkLauncher = &StartDesktopOpener;
void* linkLauncherData = nullptr;

}  // namespace

void OnMarkupLinkClick(const MarkupLinkNotice& notice, int* result, MarkupLinkCallback callback, void* data) {
  if (result != nullptr) *result = 0;
  if (!notice.leftButtonDown) return;
  const int bar = notice.linkText.indexOf(QLatin1Char('|'));
  const QByteArray target = (bar >= 0 ? notice.linkText.left(bar) : notice.linkText).toUtf8();
  if (callback != nullptr) callback(target.constData(), data);
  OpenMarkupLink(target.constData());
}

bool OpenMarkupLink(const char* target) {
  // A help text is the application's, not the user's: its links open what
  // launchurl would, and never run a program.
  if (target == nullptr || !IsLaunchableUrl(std::string(target))) return false;
  return linkLauncher(target, linkLauncherData);
}

void SetMarkupLinkLauncher(UrlLauncherFn launch, void* data) {
  linkLauncher = launch != nullptr ? launch : &StartDesktopOpener;
  linkLauncherData = data;
}

bool StartDesktopOpener(const char* url, void*) {
  if (url == nullptr) return false;
  // The opener may keep running as long as what it opened does: it is not
  // waited for, and the address goes to it as an argument, never through a
  // shell.
  return QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{QString::fromUtf8(url)});
}

}  // namespace oxe::shell
