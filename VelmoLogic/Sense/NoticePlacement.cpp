#include "VelmoLogic/Sense/NoticePlacement.h"

#include <algorithm>

namespace velmo::NoticePlacement {

Rect frame(Size size, const Rect& anchor, const Rect& visible) {
    double x = anchor.midX() - size.width / 2;
    double y = anchor.maxY() + 6;
    // Across, first right of the left bound, then left of the right one: the right bound wins.
    // Down, first above the bottom bound, then below the top one: the top bound wins.
    x = std::min(std::max(x, visible.minX() + 4), visible.maxX() - size.width - 4);
    y = std::max(std::min(y, visible.maxY() - size.height - 4), visible.minY() + 4);
    return {x, y, size.width, size.height};
}

} // namespace velmo::NoticePlacement
