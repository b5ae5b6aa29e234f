#include "Selection/EditableCheck.h"

#include <algorithm>
#include <array>

namespace velmo {

namespace EditableCheck {

namespace {

template <std::size_t N> bool among(const std::array<std::string_view, N>& roles, std::string_view role) {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

constexpr std::array<std::string_view, 4> textRoles = {"AXTextField", "AXTextArea", "AXComboBox",
                                                       "AXSearchField"};
constexpr std::array<std::string_view, 12> controlRoles = {
    "AXCheckBox", "AXRadioButton", "AXButton",      "AXLink",      "AXPopUpButton",        "AXMenuButton",
    "AXSlider",   "AXSwitch",      "AXIncrementor", "AXColorWell", "AXDisclosureTriangle", "AXMenuItem"};
constexpr std::array<std::string_view, 3> containerRoles = {"AXGroup", "AXWebArea", "AXStaticText"};

} // namespace

bool isTextRole(std::string_view role) {
    return among(textRoles, role);
}
bool isControlRole(std::string_view role) {
    return among(controlRoles, role);
}
bool isContainerRole(std::string_view role) {
    return among(containerRoles, role);
}

bool isEditable(const std::optional<std::string>& role, bool valueSettable, bool hasEditableAncestor) {
    if (role && isControlRole(*role)) return false;
    if (valueSettable || hasEditableAncestor) return true;
    return role && isTextRole(*role);
}

bool isTextInput(const std::optional<std::string>& role, bool hasEditableAncestor) {
    if (!role || isControlRole(*role)) return false;
    if (isTextRole(*role)) return true;
    return isContainerRole(*role) && hasEditableAncestor;
}

bool isClickedTextInput(const std::optional<std::string>& focusRole, bool focusEditableAncestor,
                        const std::optional<std::vector<std::optional<std::string>>>& hitRoles,
                        bool hitEditableAncestor) {
    if (!isTextInput(focusRole, focusEditableAncestor)) return false;
    // Nothing under the click speaks against the focused field.
    if (!hitRoles || hitRoles->empty()) return true;
    const auto& own = hitRoles->front();
    if (!own || isControlRole(*own)) return false;
    if (isTextRole(*own)) return true;
    if (isContainerRole(*own) && hitEditableAncestor) return true;
    // A label or group inside a field's own row: the nearest text or control ancestor decides.
    if ((*own == "AXStaticText" || *own == "AXGroup") && hitRoles->size() > 1) {
        for (auto entry = hitRoles->begin() + 1; entry != hitRoles->end(); ++entry) {
            if (!*entry) continue;
            if (isControlRole(**entry)) return false;
            if (isTextRole(**entry)) return true;
        }
    }
    return false;
}

} // namespace EditableCheck

} // namespace velmo
