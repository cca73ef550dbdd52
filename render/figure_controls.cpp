#include "render/figure_controls.h"

namespace oxe {

void ControlMetricsTable(const ControlSkin*, const FontRecord*, double,
                         double metrics[kControlMetricsCount], const DrawingCallbacks*, void*) {
  for (int i = 0; i < kControlMetricsCount; ++i) metrics[i] = 0;
}

}  // namespace oxe
