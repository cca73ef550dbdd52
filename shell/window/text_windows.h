// The windows that show text over the main frame: the application's help in
// the text window, and the About window.
#pragma once

namespace oxe {

class VZDoc;
class VZMainFrame;

// The help query's size argument: the framework's own meaning.
inline constexpr double kHelpFontSize = 12;

// Opens the help window of the document's application, or brings it to the
// front when it is open already.
void ShowApplicationHelp(VZDoc& doc);
// After the application changed its title or menus: the open help window's
// caption follows.
void RefreshHelpCaption(VZDoc& doc);
// Shows the About window over the frame.
void ShowAboutWindow(VZMainFrame& frame);

}  // namespace oxe
