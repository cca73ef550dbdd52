/*
 * Fits the view's shape into the printable area, measured in screen pixels, then gives the scales
 * and origin that carry it to the page.
 */
#include "shell/window/figure_print.h"

#include <algorithm>
#include <cmath>

namespace oxe {

FigurePagePlacement PlaceFigureOnPage(QSize view, QSizeF screenDpi, QSize printable, QSizeF pageDpi) {
  FigurePagePlacement place;
  const double viewWidth = std::max(1, view.width()), viewHeight = std::max(1, view.height());
  place.scaleX = screenDpi.width() > 0 ? pageDpi.width() / screenDpi.width() : 1.0;
  place.scaleY = screenDpi.height() > 0 ? pageDpi.height() / screenDpi.height() : 1.0;
  // Negated so that NaN also falls back to 1.
  if (!(place.scaleX > 0)) place.scaleX = 1.0;
  if (!(place.scaleY > 0)) place.scaleY = 1.0;
  // The printable area in screen pixels, and the view's shape fitted into it.
  const double roomWidth = std::max(1, printable.width()) / place.scaleX;
  const double roomHeight = std::max(1, printable.height()) / place.scaleY;
  // An 800 x 800 view on a printable area of 5000 x 2500 at scale 6.25 has room for 800 x 400: fit
  // is 0.5, the layout 400 x 400 and the origin 1250 across.
  const double fit = std::min(roomWidth / viewWidth, roomHeight / viewHeight);
  place.layout = QSize(std::max(1, int(std::floor(viewWidth * fit))), std::max(1, int(std::floor(viewHeight * fit))));
  place.origin = QPointF((printable.width() - place.layout.width() * place.scaleX) / 2, 0);
  return place;
}

}  // namespace oxe
