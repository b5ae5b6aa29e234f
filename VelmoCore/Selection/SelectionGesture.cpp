#include "Selection/SelectionGesture.h"

#include <cmath>

namespace velmo {

namespace SelectionGestures {

bool isDrag(double dx, double dy) {
    return std::hypot(dx, dy) > dragThreshold;
}

std::optional<SelectionGesture> classify(int clickCount, bool shift, bool dragged, bool option) {
    if (clickCount >= 2) return SelectionGesture::multiClick;
    if (shift) return SelectionGesture::shiftClick;
    if (dragged) return SelectionGesture::drag;
    if (clickCount == 1) return option ? SelectionGesture::optionClick : SelectionGesture::focusClick;
    return std::nullopt;
}

} // namespace SelectionGestures

} // namespace velmo
