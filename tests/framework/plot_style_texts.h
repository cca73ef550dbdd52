// The style text a plot's dump shows for a line drawn with the default style.
#pragma once

#include <string>

namespace oxe::test {

inline const std::string kPlain =
    "width=0 line=_ flags=1 color=ff000000 fill=ff000000 size=0 marker=none edge=ff000000 "
    "face=ffffffff";

}  // namespace oxe::test
