// Which addresses the shell may hand to an opener, and the opener's type:
// launchurl of the host and the links of the text window both open through
// it, so that a link never opens what launchurl would refuse.
#pragma once

#include <string>

namespace oxe {

// Opens a URL that passed IsLaunchableUrl; true when it was opened.
using UrlLauncherFn = bool (*)(const char* url, void* user);

// Whether the URL may be opened: one of the opener's prefixes, exactly; a
// "file:" URL naming an executable file is refused.
bool IsLaunchableUrl(const std::string& url);

}  // namespace oxe
