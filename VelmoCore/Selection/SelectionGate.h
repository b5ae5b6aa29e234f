#pragma once

// Whether the selection reader skips its clipboard and copy-keystroke fallbacks and reads the web
// area instead: the focused text field has nothing selected and the gesture happened outside it,
// so a copy keystroke would copy nothing or the wrong thing. Pure; safe from any thread.

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace SelectionGate {

// Positions in accessibility screen coordinates (origin at the top left of the primary screen).
struct Point {
    double x = 0;
    double y = 0;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    // Half-open: a point on the left or top edge is inside, one on the right or bottom edge is not.
    // A negative width or height spans to the other side of the origin.
    bool contains(Point point) const;
};

// "AXTextField", "AXTextArea", "AXComboBox"; search fields are not among them.
bool isEditableTextRole(std::string_view role);

bool shouldSkipKeystrokeFallback(const std::optional<std::string>& role, bool selectedTextIsEmpty,
                                 std::optional<Point> gesturePoint, std::optional<Rect> elementFrame);

} // namespace SelectionGate

} // namespace velmo
