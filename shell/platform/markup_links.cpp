#include "shell/platform/markup_links.h"

#include <string>

namespace oxe::shell {
namespace {

UrlLauncherFn linkLauncher = &OpenWithDesktopOpener;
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
  linkLauncher = launch != nullptr ? launch : &OpenWithDesktopOpener;
  linkLauncherData = data;
}

}  // namespace oxe::shell
