// The colours the tests look for in vzrun's pictures: a pixel that is
// plainly red or plainly blue, not one that the smoothing of an edge mixed.
#pragma once

#include <QColor>

namespace oxe::test {

inline bool IsRed(QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; }
inline bool IsBlue(QRgb c) { return qBlue(c) > 180 && qRed(c) < 90 && qGreen(c) < 90; }

}  // namespace oxe::test
