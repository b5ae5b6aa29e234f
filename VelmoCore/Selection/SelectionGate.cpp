#include "Selection/SelectionGate.h"

#include <array>

namespace velmo {

bool SelectionGate::isEditableTextRole(std::string_view role) {
    static constexpr std::array<std::string_view, 3> roles = {"AXTextField", "AXTextArea", "AXComboBox"};
    for (std::string_view editable : roles) {
        if (role == editable) return true;
    }
    return false;
}

bool SelectionGate::shouldSkipKeystrokeFallback(const std::optional<std::string>& role,
                                                bool selectedTextIsEmpty, std::optional<Point> gesturePoint,
                                                std::optional<Rect> elementFrame) {
    if (!role || !selectedTextIsEmpty || !isEditableTextRole(*role)) return false;
    if (!gesturePoint || !elementFrame) return false;
    return !elementFrame->contains(*gesturePoint);
}

} // namespace velmo
