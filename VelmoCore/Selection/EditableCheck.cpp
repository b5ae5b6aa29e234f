#include "Selection/EditableCheck.h"

namespace velmo {

namespace EditableCheck {

using namespace Platform::AccessibleRoles;

bool isTextRole(Role role) {
    return isTextEntry(role);
}

bool isControlRole(Role role) {
    using enum Platform::AccessibleRole;
    return isButton(role) || isMenuItem(role) || role == checkBox || role == radioButton || role == link ||
           role == slider || role == switchButton || role == spinButton || role == colorChooser;
}

bool isContainerRole(Role role) {
    return isGrouping(role) || isStaticText(role) || role == Role::documentWeb;
}

bool isEditable(std::optional<Role> role, bool valueSettable, bool hasEditableAncestor) {
    if (role && isControlRole(*role)) return false;
    if (valueSettable || hasEditableAncestor) return true;
    return role && isTextRole(*role);
}

bool isTextInput(std::optional<Role> role, bool hasEditableAncestor) {
    if (!role || isControlRole(*role)) return false;
    if (isTextRole(*role)) return true;
    return isContainerRole(*role) && hasEditableAncestor;
}

bool isClickedTextInput(std::optional<Role> focusRole, bool focusEditableAncestor,
                        const std::optional<Roles>& hitRoles, bool hitEditableAncestor) {
    if (!isTextInput(focusRole, focusEditableAncestor)) return false;
    // Nothing under the click speaks against the focused field.
    if (!hitRoles || hitRoles->empty()) return true;
    const auto& own = hitRoles->front();
    if (!own || isControlRole(*own)) return false;
    if (isTextRole(*own)) return true;
    if (isContainerRole(*own) && hitEditableAncestor) return true;
    // A label or group inside a field's own row: the nearest text or control ancestor decides.
    if ((isStaticText(*own) || isGrouping(*own)) && hitRoles->size() > 1) {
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
