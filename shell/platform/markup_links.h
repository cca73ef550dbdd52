// Links of the formatted text window: a click handler and the opener of a
// link's target. Nothing connects them to a window in this runtime; they
// are here for a text window that offers its links.
#pragma once

#include <QString>

#include "shell/launchable_urls.h"

namespace oxe::shell {

// A mouse event on a link, as a text widget reports it: whether the left
// button went down, and the link's text (the target, possibly followed by
// "|" and the text shown).
struct MarkupLinkNotice {
  bool leftButtonDown;
  QString linkText;
};

// Called with the target, as UTF-8, before it is opened.
using MarkupLinkCallback = void (*)(const char* target, void* data);

// On a left-button-down: the link's text up to its first "|" goes to the
// callback (when given) and is opened with OpenMarkupLink. *result (when
// given) becomes 0.
void OnMarkupLinkClick(const MarkupLinkNotice& notice, int* result, MarkupLinkCallback callback, void* data);

// Opens a document or address (UTF-8) through the URL launcher, after the
// same checks as launchurl: only its URL prefixes, no executable file.
// True when it was opened.
bool OpenMarkupLink(const char* target);

// The launcher of OpenMarkupLink: the desktop opener until set.
void SetMarkupLinkLauncher(UrlLauncherFn launch, void* data);

// The desktop opener: xdg-open started on the URL (UTF-8) as its one
// argument, without a shell and without waiting for it; true when the
// program could be started. Also the window's launcher of launchurl.
bool StartDesktopOpener(const char* url, void* data);

}  // namespace oxe::shell
