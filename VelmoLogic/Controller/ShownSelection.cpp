// The record of the selection shown now, and where notices about it hang.

#include "VelmoLogic/Controller/ShownSelection.h"

#include "VelmoLogic/Controller/RoadPorts.h"

#include <algorithm>

namespace velmo {

Rect ShownSelection::noticeAnchor(const BarPresenter& bar, Point mouse) const {
    if (bar.isVisible()) {
        const Rect frame = bar.frame();
        const Rect selection = bar.selection();
        // A selection without any extent adds nothing to the frame; one with just a width or a
        // height still counts.
        if (selection.width <= 0 && selection.height <= 0) return frame;
        const double left = std::min(frame.minX(), selection.minX());
        const double top = std::min(frame.minY(), selection.minY());
        // The smallest rectangle around both: x from 10 to 110 and from 40 to 200 gives left 10,
        // width 190.
        return {left, top, std::max(frame.maxX(), selection.maxX()) - left,
                std::max(frame.maxY(), selection.maxY()) - top};
    }
    if (summon) return summon->first;
    // An empty rectangle marks the pointer's position.
    return Rect{mouse.x, mouse.y, 0, 0};
}

} // namespace velmo
