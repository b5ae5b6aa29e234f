#pragma once

// Whether a selection lies in an element the user can edit, and whether a click went into a text
// input. The caller gathers the facts (accessibility roles, whether the value can be set, whether
// an editable ancestor exists); these tests only decide. A control role always rules a text input
// out, whatever else is known. Pure; safe from any thread.

#include "Platform/AccessibleRole.h"

#include <optional>
#include <vector>

namespace velmo {

namespace EditableCheck {

using Role = Platform::AccessibleRole;
using Roles = std::vector<std::optional<Role>>;

// Text entries (`AccessibleRoles::isTextEntry`).
bool isTextRole(Role role);
// Buttons, links, check boxes, sliders, menu items and the like.
bool isControlRole(Role role);
// Groupings, web pages and static text: text input only inside an editable ancestor.
bool isContainerRole(Role role);

bool isEditable(std::optional<Role> role, bool valueSettable, bool hasEditableAncestor);
bool isTextInput(std::optional<Role> role, bool hasEditableAncestor);
// `hitRoles`: the clicked element's role, then its ancestors' nearest first (an absent entry where
// an element has no role); nothing when no element was found under the click.
bool isClickedTextInput(std::optional<Role> focusRole, bool focusEditableAncestor,
                        const std::optional<Roles>& hitRoles, bool hitEditableAncestor);

} // namespace EditableCheck

} // namespace velmo
