#include "shell/window/text_windows.h"

namespace oxe {

// Not built yet: the text window and the About window come with the dialogs.
void ShowApplicationHelp(VZDoc&) {}
void RefreshHelpCaption(VZDoc&) {}
void ShowAboutWindow(VZMainFrame&) {}

}  // namespace oxe
