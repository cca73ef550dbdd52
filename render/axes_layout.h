// Room for the axes' text: the margins of a framed 2-D subplot are what its
// figure style asks for, grown where tick labels, their offsets or axis
// titles would reach beyond the subplot's rectangle, so that no text of the
// axes is cut at the picture's edge.
#pragma once

namespace oxe {

struct DrawingCallbacks;
struct FontRecord;
struct SubplotRecord;

// Lays the plot area out from the subplot's margins, measures the text the
// axes would draw (with the label font and the tick formats DrawAxes takes)
// and widens the margins for this layout as far as that text needs. The
// stored margins do not change; the plot area and the transforms do, as on
// a resize. Nothing happens without the margin option or a textExtent slot.
void FitPlotAreaToAxes(SubplotRecord* s, const FontRecord* labelFont,
                       const char* const* formats, const int* formatLengths,
                       const DrawingCallbacks* callbacks, void* user);

}  // namespace oxe
