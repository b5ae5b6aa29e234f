#pragma once

// Whether the selection reader skips its clipboard and copy-keystroke fallbacks and reads the web
// area instead: the focused text field has nothing selected and the gesture happened outside it,
// so a copy keystroke would copy nothing or the wrong thing. Pure; safe from any thread.

#include "Base/Geometry.h"
#include "Platform/AccessibleRole.h"

#include <optional>

namespace velmo {

namespace SelectionGate {

// A point on the element frame's left or top edge is inside it, one on its right or bottom edge is
// not.
// Only text entries (`AccessibleRoles::isTextEntry`) count as the focused text field.
bool shouldSkipKeystrokeFallback(std::optional<Platform::AccessibleRole> role, bool selectedTextIsEmpty,
                                 std::optional<Point> gesturePoint, std::optional<Rect> elementFrame);

} // namespace SelectionGate

} // namespace velmo
