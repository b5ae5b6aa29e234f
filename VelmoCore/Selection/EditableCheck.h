#pragma once

// Whether a selection lies in an element the user can edit, and whether a click went into a text
// input. The caller gathers the facts (accessibility roles, whether the value can be set, whether
// an editable ancestor exists); these tests only decide. A control role always rules a text input
// out, whatever else is known. Pure; safe from any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace EditableCheck {

// "AXTextField", "AXTextArea", "AXComboBox", "AXSearchField".
bool isTextRole(std::string_view role);
// Buttons, links, check boxes, sliders, menu items and the like.
bool isControlRole(std::string_view role);
// "AXGroup", "AXWebArea", "AXStaticText": text input only inside an editable ancestor.
bool isContainerRole(std::string_view role);

bool isEditable(const std::optional<std::string>& role, bool valueSettable, bool hasEditableAncestor);
bool isTextInput(const std::optional<std::string>& role, bool hasEditableAncestor);
// `hitRoles`: the clicked element's role, then its ancestors' nearest first (an absent entry where
// an element has no role); nothing when no element was found under the click.
bool isClickedTextInput(const std::optional<std::string>& focusRole, bool focusEditableAncestor,
                        const std::optional<std::vector<std::optional<std::string>>>& hitRoles,
                        bool hitEditableAncestor);

} // namespace EditableCheck

} // namespace velmo
