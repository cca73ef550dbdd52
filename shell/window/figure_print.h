// Where the figure goes on a printed page. The figure is laid out in screen
// pixels, as in the view, over a rectangle of the view's shape that fills
// the page's printable area; the painter then scales screen pixels to the
// page's device pixels, so that text, lines and the room between ticks have
// the physical size they have on the screen.
#pragma once

#include <QPointF>
#include <QSize>
#include <QSizeF>

namespace oxe {

struct FigurePagePlacement {
  // The layout rectangle in screen pixels (origin at 0, 0).
  QSize layout;
  // The page's device pixels per screen pixel, across and down.
  double scaleX = 1.0, scaleY = 1.0;
  // The layout's top-left corner in the page's device pixels, relative to
  // the printable area: centred across, at the top.
  QPointF origin;
};

// view: the view's client size in screen pixels; screenDpi: the screen's
// dots per inch across and down; printable: the printable area in the page's
// device pixels; pageDpi: the page's dots per inch. An empty view is taken
// as one pixel square.
FigurePagePlacement PlaceFigureOnPage(QSize view, QSizeF screenDpi, QSize printable, QSizeF pageDpi);

}  // namespace oxe
