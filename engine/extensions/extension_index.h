// A by-name index of the registered extension records. The compiler looks
// every operator and name up among the records of all tables; scanning them
// each time cost more than the rest of compiling. The index is built once
// per set of registered tables and kept on the process side: the tables are
// the hosts' static records, so it holds no engine state.
#pragma once

#include <cstdint>
#include <vector>

namespace oxe {

struct InterpContext;

// The global positions (list order) of the records named `name` over the
// registered tables; null when no record has that name. *indexed is false
// when the tables cannot be indexed (copies in the block, which move with
// it): the caller scans them instead.
const std::vector<int32_t>* RecordPositionsNamed(InterpContext* ctx, const char* name,
                                                 bool* indexed);

}  // namespace oxe
