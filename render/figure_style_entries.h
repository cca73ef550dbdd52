// Positions of the named members in a figure's style table, in the order
// the table keeps them.
#pragma once

namespace oxe {

enum FigureStyleEntry : int {
  kStyleDraw = 0,
  kStyleWinbg,
  kStylePlotbg,
  kStyleControlbg,
  kStyleGrid,
  kStyleXygrid,
  kStyleFrame,
  kStyleHilight,
  kStyleLegend,
  kStyleScaleoverview,
};

enum FigureFontEntry : int {
  kFontTitle = 0,
  kFontLabel,
  kFontLegend,
  kFontFigure,
  kFontControl,
};

}  // namespace oxe
