// The control panel of a subplot laid out as rows from the top of the plot
// rectangle downwards (upwards in value with yAxisUp): label rows, slider
// rows, rows of push buttons, check boxes or radio buttons, pop-up menu rows
// and text-field rows. Columns come from tab positions (settabs) or from an
// even split of the plot width, at least 80 units apart. Each row operation
// draws through the control operations and reports the boxes of its active
// parts for the hit test.
#pragma once

#include <cstdint>

#include "render/figure_controls.h"

namespace oxe {

struct SubplotRecord;

// What the rows of one pass share.
struct ControlRows {
  ControlDevice device;
  const double* metrics = nullptr;  // kControlMetricsCount values
  double scale = 1;
  const FontRecord* font = nullptr;  // the figure's control font
  double x0 = 0, x1 = 0;             // the plot rectangle's edges
  int32_t columns = 1;
  const double* tabs = nullptr;  // distances from x0
  int32_t tabCount = 0;
};

double ControlColumnX(double x0, double x1, int32_t columns, const double* tabs, int32_t tabCount,
                      int32_t column);

// Pieces of the text at tabs go to columns 0, 1, ...; a line feed starts a
// row. `flags` and `color` as for DrawControlLabel.
void DrawLabelRow(const ControlRows& r, double* y, const char* text, int32_t length, int flags,
                  const uint32_t* color);
// out: track start and end x, centre y, half height.
void DrawSliderRow(const ControlRows& r, double* y, int32_t column, const double* values,
                   int32_t count, double minimum, double maximum, bool logarithmic,
                   const char* caption, int32_t captionLength, const double* thumbColors,
                   double out[4], bool noDraw);
// kind 'b', 'c' or 'r'; the text is the caption and the items, at tabs.
// out: column count, band top, band bottom.
void DrawButtonRow(const ControlRows& r, double* y, char kind, int32_t value, int32_t pressed,
                   const char* text, int32_t length, const uint32_t* color, double out[3],
                   bool noDraw);
// items separated by NULs; open -1 closed, else the highlighted item of the
// open list (whose box goes to out, and y stays). out: left, right, top,
// bottom.
void DrawPopupRow(const ControlRows& r, double* y, double menuX, const char* caption,
                  int32_t captionLength, const char* items, int32_t itemsLength, int32_t chosen,
                  int32_t open, const uint32_t* color, double charWidth, double out[4]);
// text: caption, NUL, value. out: field left, right, band top, bottom.
void DrawTextFieldRow(const ControlRows& r, double y, int32_t column, const char* text,
                      int32_t length, int32_t selectionStart, int32_t selectionEnd, double out[4],
                      bool noDraw);

// The start of the first row: a panel that fits is centred; a taller one
// makes the subplot scroll along y (x for vertical controls) by its own
// axis state, maximum and offset.
void PlaceControlPanel(bool vertical, SubplotRecord* s, double total, double* start);

}  // namespace oxe
