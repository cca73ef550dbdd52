#include "render/depth_list.h"

namespace oxe {

DepthList* InitDepthList(double*, int64_t, bool) { return nullptr; }

}  // namespace oxe
