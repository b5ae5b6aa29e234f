#include "Selection/SelectionGate.h"

namespace velmo {

bool SelectionGate::shouldSkipKeystrokeFallback(std::optional<Platform::AccessibleRole> role,
                                                bool selectedTextIsEmpty, std::optional<Point> gesturePoint,
                                                std::optional<Rect> elementFrame) {
    if (!role || !selectedTextIsEmpty || !Platform::AccessibleRoles::isTextEntry(*role)) return false;
    if (!gesturePoint || !elementFrame) return false;
    return !elementFrame->contains(*gesturePoint);
}

} // namespace velmo
