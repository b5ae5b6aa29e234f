#include "VelmoLogic/Sense/NoticePlacement.h"

#include <algorithm>

namespace velmo::NoticePlacement {

Rect frame(Size size, const Rect& anchor, const Rect& visible) {
    double x = anchor.midX() - size.width / 2;
    double y = anchor.minY() - size.height - 6;
    // First up to the lower bounds, then down to the upper ones: the upper bound wins.
    x = std::min(std::max(x, visible.minX() + 4), visible.maxX() - size.width - 4);
    y = std::min(std::max(y, visible.minY() + 4), visible.maxY() - size.height - 4);
    return {x, y, size.width, size.height};
}

} // namespace velmo::NoticePlacement
